// The chart's mouse handling: window zoom, rubber band and rectangle selection, panning, drag
// zoom, dragging cross hairs and text labels, the freehand trace, axis drags, the double click
// on an axis, the modal mouse box and the mouse-move report.

#include <algorithm>
#include <cmath>
#include <memory>

#include "DOV_zodoza.h"
#include "DOV_zodoza_clip.h"
#include "Forms.h"

namespace {

// Width in pixels of the band past each axis line where AxisDrag rescales that axis. AxisDrag uses
// it for both the X and the Y axes.
constexpr Integer kAxisDragZone = 50;

// These four actions draw a figure from an anchor to a moving corner. MouseDown starts them and
// MouseUp ends them through EndWindow.
bool IsWindowMode(TMouseActMode m) {
  return m == maRubberBand || m == maZoomWind || m == maZoomWindPos || m == maSelectRect;
}
// MouseUp calls ZoomStateOnStack once per release for these actions and for maZoomDrag, not once
// per move.
bool IsPanMode(TMouseActMode m) {
  return m == maPan || m == maPanHoriz || m == maPanVert || m == maPanGrid;
}
// Truncates toward zero to a multiple of Step, then adds Offset. For example, v = 7.3, Step = 2,
// Offset = 0.5 gives trunc(3.65) = 3, so 6.5. v = -7.3 gives -5.5, not -7.5. A Step of zero or
// less returns v unchanged.
Double Snap(Double v, Double Step, Double Offset) {
  return Step <= 0 ? v : std::trunc(v / Step) * Step + Offset;
}
// The pair in the axis' direction: ascending for a normal axis, descending for a reversed one.
void InAxisDirection(Double& a, Double& b, Double Low, Double High) {
  // Swaps when the pair's order disagrees with the axis. For example, Low = 10, High = 0, a = 2, b
  // = 8 becomes a = 8, b = 2. Equal ends count as ascending.
  if ((Low <= High) != (a <= b)) std::swap(a, b);
}

}  // namespace

// Both ends are inside: the data-area frame sits on the area's last column and row, and a
// pointer on it still reads out the data.
bool TCustomZOdoza::InDataArea(Integer X, Integer Y) const {
  // The right and bottom limits subtract the 3D shadow rim as well as the margin, the same bounds
  // ClampToData uses.
  return X >= RcLRim && X <= Width() - RcRRim - F3DRim && Y >= RcTRim &&
         Y <= Height() - RcBRim - F3DRim;
}

void TCustomZOdoza::ClampToData(Integer& X, Integer& Y) const {
  // std::max keeps the upper bound no lower than the lower one, as std::clamp requires. On a
  // control narrower than its rims, the point goes to the left or top rim.
  X = std::clamp(X, RcLRim, std::max(RcLRim, Width() - RcRRim - F3DRim));
  Y = std::clamp(Y, RcTRim, std::max(RcTRim, Height() - RcBRim - F3DRim));
}

// Pan, drag zoom and axis drag compute every new range from these anchors and the pointer's total
// offset from the anchor pixel, not step by step from the previous move. Layers are indexed 1 to
// kNumLayers.
void TCustomZOdoza::StoreAnchors(Integer X, Integer Y) {
  FMAnchorScrX = X;
  FMAnchorScrY = Y;
  for (Integer l = 1; l <= kNumLayers; ++l) {
    FMAnchorRcLoX[l] = FScalePropsX[l]->RangeLow();
    FMAnchorRcHiX[l] = FScalePropsX[l]->RangeHigh();
    FMAnchorRcLoY[l] = FScalePropsY[l]->RangeLow();
    FMAnchorRcHiY[l] = FScalePropsY[l]->RangeHigh();
  }
}

// The figure goes onto the control over a fresh copy of the cached picture, never into
// GrafBmp: each move wipes the last figure, and the data area needs no repaint.
void TCustomZOdoza::DrawRubberFigure(Integer X1, Integer Y1, Integer X2, Integer Y2, bool Line) {
  // With painting suppressed or while loading, no figure is drawn at all.
  if (FSuppressPaint || IsLoading()) return;
  ShowLastPaint();
  TCanvas* c = Canvas();
  c->Pen()->SetColor(clBlack);
  c->Pen()->SetStyle(psDot);
  c->Pen()->SetWidth(1);
  c->MoveTo(X1, Y1);
  // Line draws only the anchor-to-corner diagonal used by the rubber band. Otherwise a closed
  // rectangle is drawn back to the start.
  if (Line) {
    c->LineTo(X2, Y2);
  } else {
    c->LineTo(X2, Y1);
    c->LineTo(X2, Y2);
    c->LineTo(X1, Y2);
    c->LineTo(X1, Y1);
  }
  // Resets the dotted pen so later drawing on the control's canvas does not inherit it.
  c->Pen()->SetStyle(psSolid);
  ShowImage();
}

// ---- mouse down --------------------------------------------------------------------------------
void TCustomZOdoza::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // DblClick sets this flag. The next MouseDown or MouseUp, whichever comes first, clears it and
  // returns without calling the base class, so the double click starts no gesture.
  if (FWasDblClk) {
    FWasDblClk = false;
    return;
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
  // MouseBox sets msFirstCorner. A right click cancels, which ends MouseBox's loop with false. Any
  // other button records the first corner and lets HandleMouseMove draw the rectangle.
  if (FMouseBoxState == msFirstCorner) {
    if (Button == mbRight) {
      FMouseBoxState = msNormal;
    } else {
      MouseBoxX1 = WindOldCornerX = X;
      MouseBoxY1 = WindOldCornerY = Y;
      FMouseBoxState = msRectDraw;
    }
  }
  // A window starts only with the left button inside the data area and no window already being
  // drawn. Anchor and corner both start at the press point, so a release without a move leaves a
  // zero-size window that EndWindow ignores.
  if (IsWindowMode(RcMouseAction) && FZoomState == zsNormal && Button == mbLeft &&
      InDataArea(X, Y)) {
    FZoomState = zsDrawWin;
    WindAnchorX = WindOldCornerX = X;
    WindAnchorY = WindOldCornerY = Y;
  }
}

// ---- mouse move --------------------------------------------------------------------------------
// Every mouse move arrives here. A move that arrives while the previous one is still being
// handled (an event handler that processes messages) is dropped, so read-out handlers never
// nest; a handler that throws does not leave the chart deaf to later moves. The report gives
// the active layer's world position whether the pointer is inside the data area or not.
void TCustomZOdoza::WMMouseMoveInChart(TShiftState Shift, Integer X, Integer Y) {
  // Drops a move that arrives while another is still being handled.
  if (MouseMoveActive) return;
  MouseMoveActive = true;
  try {
    HandleMouseMove(Shift, X, Y);
    Double x = 0, y = 0;
    M2R(FActiveLayer, X, Y, x, y);
    MouseMoveInChart(InDataArea(X, Y), Shift, x, y);
  } catch (...) {
    MouseMoveActive = false;
    throw;
  }
  MouseMoveActive = false;
}

// The control's own mouse move takes the same guarded path as the chart's report.
void TCustomZOdoza::MouseMove(TShiftState Shift, int X, int Y) { WMMouseMoveInChart(Shift, X, Y); }

void TCustomZOdoza::AxisDrag(Integer X, Integer Y) {
  // The first left-button move over an axis zone (DetectScale not zero) only stores anchors and
  // arms the drag. Later moves test each layer's axis band again.
  if (!FAxisDragOn) {
    if (DetectScale(X, Y) != 0) {
      StoreAnchors(X, Y);
      FAxisDragOn = true;
    }
    return;
  }
  bool changed = false;
  for (Integer l = 1; l <= kNumLayers; ++l) {
    const TScaleProps* px = FScalePropsX[l].get();
    const TScaleProps* py = FScalePropsY[l].get();
    const Integer sx = px->ScalePos(), sy = py->ScalePos();
    // For sctXT the band is the 50 rows below Height() - RcBRim, shifted by ScalePos. For example,
    // Height 400, RcBRim 40, ScalePos 0 gives Y in (360, 410). Other types use the 50 rows before
    // RcTRim - ScalePos.
    const bool inX = px->ScaleType() == sctXT
                         ? Height() + sx - RcBRim < Y && Y < Height() + sx - RcBRim + kAxisDragZone
                         : RcTRim - sx - kAxisDragZone < Y && Y < RcTRim - sx;
    Double lo = 0, hi = 0;
    // Rescale runs only when the cheaper tests pass and no window is being drawn. It works from
    // the anchor range, and its lo and hi are applied only when it returns true.
    if (px->MouseAction() != maNone && inX && RcLRim < X && X < Width() - RcRRim &&
        FZoomState != zsDrawWin &&
        Rescale(X, Y, FMAnchorScrX, FMAnchorScrY, Width(), Height(), RcLRim, RcRRim, RcTRim, RcBRim,
                FMAnchorRcLoX[l], FMAnchorRcHiX[l], px->MouseAction(), px->ScaleType(),
                px->Logarithmic(), px->RangeLow(), px->RangeHigh(), lo, hi)) {
      // Arguments run low X, low Y, high X, high Y. The Y range is passed as it is now.
      ForceRange(l, lo, py->RangeLow(), hi, py->RangeHigh(), false, true);
      changed = true;
    }
    const bool inY = py->ScaleType() == sctYL
                         ? Width() + sy - RcRRim < X && X < Width() + sy - RcRRim + kAxisDragZone
                         : RcLRim - sy - kAxisDragZone < X && X < RcLRim - sy;
    if (py->MouseAction() != maNone && inY && RcTRim < Y && Y < Height() - RcBRim &&
        FZoomState != zsDrawWin &&
        Rescale(X, Y, FMAnchorScrX, FMAnchorScrY, Width(), Height(), RcLRim, RcRRim, RcTRim, RcBRim,
                FMAnchorRcLoY[l], FMAnchorRcHiY[l], py->MouseAction(), py->ScaleType(),
                py->Logarithmic(), py->RangeLow(), py->RangeHigh(), lo, hi)) {
      ForceRange(l, px->RangeLow(), lo, px->RangeHigh(), hi, false, true);
      changed = true;
    }
  }
  // Fires one event per move, however many layers changed.
  if (changed) DoZoomPanEvent();
}

void TCustomZOdoza::PanStep(Integer X, Integer Y) {
  if (!FActDragOn) {
    StoreAnchors(X, Y);
    FActDragOn = true;
    return;
  }
  // Moves outside the data area are ignored but the drag stays armed, so coming back resumes from
  // the same anchors.
  if (!InDataArea(X, Y)) return;
  const bool grid = RcMouseAction == maPanGrid;
  const Double w = Width() - RcLRim - RcRRim - F3DRim, h = Height() - RcTRim - RcBRim - F3DRim;
  const bool saved = FSuppressPaint;
  // The layers' changes are not painted one by one. SetSuppressPaint puts the saved state back
  // afterwards.
  FSuppressPaint = true;
  for (Integer l = 1; l <= kNumLayers; ++l) {
    if (!GetMAffLayer(l)) continue;
    const TScaleProps* px = FScalePropsX[l].get();
    const TScaleProps* py = FScalePropsY[l].get();
    const Double loX = px->RangeLow(), hiX = px->RangeHigh();
    const Double loY = py->RangeLow(), hiY = py->RangeHigh();
    Double nLoX = loX, nHiX = hiX, nLoY = loY, nHiY = hiY;
    // A grid pan leaves a layer with any logarithmic axis completely still.
    if (grid && (px->Logarithmic() || py->Logarithmic())) continue;
    if (RcMouseAction != maPanVert) {
      if (px->Logarithmic()) {
        // Shifts by a ratio. For example, range 1..100, w = 400, pointer 200 px left of the
        // anchor: m = exp(ln 100 × 0.5) = 10, so the anchors 1..100 become 10..1000.
        const Double m = std::exp(std::log(hiX / loX) * (FMAnchorScrX - X) / w);
        nLoX = FMAnchorRcLoX[l] * m;
        nHiX = FMAnchorRcHiX[l] * m;
      } else {
        // For example, range 0..10, w = 500, pointer 100 px right of the anchor: m = 2, so the
        // range becomes -2..8.
        const Double m = (X - FMAnchorScrX) * (hiX - loX) / w;
        nLoX = FMAnchorRcLoX[l] - m;
        nHiX = FMAnchorRcHiX[l] - m;
        if (grid) {
          // The low end snaps, and the high end moves by the same amount, keeping the anchor
          // width. For example, with Dx = 1 and offset 0, low -2.4 becomes -2 and high 10 becomes
          // 8.
          nLoX = Snap(nLoX, FPanGridDx, FPanGridOffsX);
          nHiX = FMAnchorRcHiX[l] - (FMAnchorRcLoX[l] - nLoX);
        }
      }
    }
    if (RcMouseAction != maPanHoriz) {
      if (py->Logarithmic()) {
        // Y uses the pixel offset with the opposite sign from X, since screen rows count downward.
        const Double t = std::exp(std::log(hiY / loY) * (Y - FMAnchorScrY) / h);
        nLoY = FMAnchorRcLoY[l] * t;
        nHiY = FMAnchorRcHiY[l] * t;
      } else {
        const Double t = (Y - FMAnchorScrY) * (hiY - loY) / h;
        nLoY = FMAnchorRcLoY[l] + t;
        nHiY = FMAnchorRcHiY[l] + t;
        if (grid) {
          nLoY = Snap(nLoY, FPanGridDy, FPanGridOffsY);
          nHiY = FMAnchorRcHiY[l] - (FMAnchorRcLoY[l] - nLoY);
        }
      }
    }
    ForceRange(l, nLoX, nLoY, nHiX, nHiY, false, true);
  }
  SetSuppressPaint(saved);
  DoZoomPanEvent();
}

void TCustomZOdoza::ZoomDragStep(Integer X, Integer Y) {
  if (!FActDragOn) {
    StoreAnchors(X, Y);
    FActDragOn = true;
    return;
  }
  if (!InDataArea(X, Y)) return;
  const bool saved = FSuppressPaint;
  FSuppressPaint = true;
  // Dividing by the whole control width: with Width 500, a pointer 100 px right of the anchor
  // gives fx = 0.8, so anchors 0..10 become 1..9 about centre 5. Moving left widens. For Y, moving
  // down widens. Isometric charts scale Y by fx too.
  const Double fx = 1 - Double(X - FMAnchorScrX) / Width();
  const Double fy = FIsometric ? fx : 1 + Double(Y - FMAnchorScrY) / Height();
  for (Integer l = 1; l <= kNumLayers; ++l) {
    if (!GetMAffLayer(l)) continue;
    const Double cx = (FMAnchorRcLoX[l] + FMAnchorRcHiX[l]) / 2;
    const Double cy = (FMAnchorRcLoY[l] + FMAnchorRcHiY[l]) / 2;
    const Double sx = (FMAnchorRcHiX[l] - FMAnchorRcLoX[l]) * fx / 2;
    const Double sy = (FMAnchorRcHiY[l] - FMAnchorRcLoY[l]) * fy / 2;
    ForceRange(l, cx - sx, cy - sy, cx + sx, cy + sy, false, true);
  }
  SetSuppressPaint(saved);
  DoZoomPanEvent();
}

void TCustomZOdoza::CrossHairDragStep(Integer X, Integer Y) {
  if (!InDataArea(X, Y)) return;
  if (!FActDragOn) {
    Double best = -1;
    CHNext = 1;
    Integer bx = 0, by = 0;
    // Measures only the lines a mode shows: the squared column distance to a vertical line and the
    // squared row distance to a horizontal one. Modes other than chHoriz and chVert count both.
    // Ties keep the lower number, and CHNext stays 1 when every cross hair is off.
    for (Integer ch = 1; ch <= kNumCrossHairs; ++ch) {
      const TCrossHair* c = FCrossHair[ch].get();
      if (c->Mode() == chOff) continue;
      Integer px = 0, py = 0;
      R2M(c->Layer(), c->PosX(), c->PosY(), px, py);
      const bool vert = c->Mode() != chHoriz, horiz = c->Mode() != chVert;
      for (int line = 0; line < 2; ++line) {
        if ((line == 0 && !vert) || (line == 1 && !horiz)) continue;
        const Double d = line == 0 ? Double(px - X) * (px - X) : Double(py - Y) * (py - Y);
        if (best < 0 || d < best) {
          best = d;
          CHNext = ch;
          bx = px;
          by = py;
        }
      }
    }
    if (OnBeforeCrossHairMove) {
      bool allow = true;
      // The handler gets the chosen index and the pointer's pixel offset from its position.
      // Refusing leaves the drag unarmed, so the next move asks again.
      OnBeforeCrossHairMove(this, CHNext, X - bx, Y - by, allow);
      if (!allow) return;
    }
    StoreAnchors(X, Y);
    FActDragOn = true;
    return;
  }
  TCrossHair* c = FCrossHair[CHNext].get();
  Double x = 0, y = 0;
  // Later moves put the cross hair at the pointer's world position on its own layer, then repaint
  // the whole control.
  M2R(c->Layer(), X, Y, x, y);
  c->SetPos(x, y);
  Paint();
  DoCrossHMoveEvent(CHNext);
}

void TCustomZOdoza::LabelDragStep(Integer X, Integer Y) {
  // Unlike the cross-hair drag, the drag arms before choosing and has no data-area test. The
  // nearest visible label by squared pixel distance wins, ties keep the lowest index, and TLNext
  // stays 1 when none is visible.
  if (!FActDragOn) {
    StoreAnchors(X, Y);
    FActDragOn = true;
    Double best = -1;
    TLNext = 1;
    for (Integer i = 1; i <= kNumTextLabels; ++i) {
      const TTextLabel* t = FTextLabels[i].get();
      if (!t->Visible() || t->Mode() == tlOff) continue;
      long double wx = 0, wy = 0;
      R2MExact(t->Layer(), t->PosX(), t->PosY(), wx, wy);
      const bool worldX = t->AttachToData() == tlamXOnly || t->AttachToData() == tlamBoth;
      const bool worldY = t->AttachToData() == tlamYOnly || t->AttachToData() == tlamBoth;
      // An axis not attached to data holds a pixel position already, so it is used directly.
      const Integer px = ZOdozaMath::ControlPixel(worldX ? wx : t->PosX()),
                    py = ZOdozaMath::ControlPixel(worldY ? wy : t->PosY());
      const Double d = (Double(px) - X) * (Double(px) - X) + (Double(py) - Y) * (Double(py) - Y);
      if (best < 0 || d < best) {
        best = d;
        TLNext = i;
      }
    }
    return;
  }
  TTextLabel* t = FTextLabels[TLNext].get();
  Double x = 0, y = 0;
  M2R(t->Layer(), X, Y, x, y);
  const bool worldX = t->AttachToData() == tlamXOnly || t->AttachToData() == tlamBoth;
  const bool worldY = t->AttachToData() == tlamYOnly || t->AttachToData() == tlamBoth;
  // Axes not attached to data store the raw control pixel.
  t->SetTxtLblPosX(worldX ? x : X);
  t->SetTxtLblPosY(worldY ? y : Y);
  Paint();
  DoTxtLblMoveEvent(TLNext);
}

void TCustomZOdoza::TraceStep(Integer X, Integer Y) {
  // Trace points are kept inside the data area. Past kMaxMouseTrace, moves add nothing.
  ClampToData(X, Y);
  if (FNumMTrace >= kMaxMouseTrace) return;
  Double x = 0, y = 0;
  M2R(FActiveLayer, X, Y, x, y);
  // Grows the store only when the next slot does not exist, so slots from a cleared trace are
  // reused.
  if (static_cast<Integer>(FMTrace.size()) <= FNumMTrace) FMTrace.resize(FNumMTrace + 1);
  TColoredPoint& p = FMTrace[FNumMTrace];
  p.X = x;
  p.Y = y;
  p.Color = static_cast<Cardinal>(FColorMTrace);
  // Bit 2 marks an XOR segment. MouseUp sets bit 1 on a stroke's last point.
  p.Flag = FMTraceInvert ? 2 : 0;
  ++FNumMTrace;
  // Skips the segment when the previous point ends a stroke, so separate strokes are not joined.
  // DrawMouseTrace redraws all segments on a paint.
  if (FNumMTrace >= 2 && (FMTrace[FNumMTrace - 2].Flag & 1) == 0) {
    Integer px = 0, py = 0;
    R2M(FActiveLayer, FMTrace[FNumMTrace - 2].X, FMTrace[FNumMTrace - 2].Y, px, py);
    TCanvas* c = Canvas();
    c->Pen()->SetColor(FColorMTrace);
    // Drawing the same XOR segment twice restores the pixels. The pen is set back to copy mode
    // afterwards.
    c->Pen()->SetMode(FMTraceInvert ? pmXor : pmCopy);
    c->MoveTo(px, py);
    c->LineTo(X, Y);
    c->Pen()->SetMode(pmCopy);
    ShowImage();
  }
}

void TCustomZOdoza::WindowStep(Integer X, Integer Y) {
  if (FZoomState != zsDrawWin) return;
  if (RcMouseAction == maRubberBand) {
    ClampToData(X, Y);
    DrawRubberFigure(WindAnchorX, WindAnchorY, X, Y, true);
  } else {
    Integer unusedY = RcTRim;
    // Only X is clamped here; the dummy row takes the Y clamp.
    ClampToData(X, unusedY);
    if (FIsometric && (RcMouseAction == maZoomWind || RcMouseAction == maZoomWindPos)) {
      const Integer dx = X - WindAnchorX;
      // Makes the square side |dx|, on the side the pointer is on. For example, anchor (100,100)
      // with pointer (160,130) gives Y = 160, and with pointer (160,70) gives Y = 40. Y is clamped
      // afterwards, so near an edge the height can come out smaller.
      Y = Double(Y - WindAnchorY) * dx >= 1 ? WindAnchorY + dx : WindAnchorY - dx;
    }
    Integer unusedX = RcLRim;
    ClampToData(unusedX, Y);
    DrawRubberFigure(WindAnchorX, WindAnchorY, X, Y, false);
  }
  // EndWindow reads this corner, after clamping and squaring.
  WindOldCornerX = X;
  WindOldCornerY = Y;
}

void TCustomZOdoza::HandleMouseMove(TShiftState Shift, int X, int Y) {
  // DblClick has no coordinates and uses these.
  LastMouseX = X;
  LastMouseY = Y;
  TCustomControl::MouseMove(Shift, X, Y);
  if (FMouseBoxState == msRectDraw) {
    ClampToData(X, Y);
    DrawRubberFigure(MouseBoxX1, MouseBoxY1, X, Y, false);
    WindOldCornerX = X;
    WindOldCornerY = Y;
  }
  const bool left = (Shift & ssLeft) != 0;
  // A held left button tries an axis drag on every move, whatever the action. Releasing disarms
  // it.
  if (left)
    AxisDrag(X, Y);
  else
    FAxisDragOn = FLButtonWasDown = false;
  // The trace mode keeps FActDragOn as it is. Every other action disarms its drag when the button
  // is up.
  if (!left && RcMouseAction != maDrawMTrace) FActDragOn = false;
  switch (RcMouseAction) {
    case maPan:
    case maPanHoriz:
    case maPanVert:
    case maPanGrid:
      if (left) PanStep(X, Y);
      break;
    case maZoomDrag:
      if (left) ZoomDragStep(X, Y);
      break;
    case maDragCrossH:
      if (left) CrossHairDragStep(X, Y);
      break;
    case maDragLabel:
      if (left) LabelDragStep(X, Y);
      break;
    case maDrawMTrace:
      // No trace is drawn while a window is being drawn.
      if (left && FZoomState == zsNormal) TraceStep(X, Y);
      break;
    case maRubberBand:
    case maZoomWind:
    case maZoomWindPos:
    case maSelectRect:
      WindowStep(X, Y);
      // the clamped point stays for the later steps
      if (FZoomState == zsDrawWin) {
        X = WindOldCornerX;
        Y = WindOldCornerY;
      }
      break;
    default: break;
  }
  // Outside the data area, FMousePosX and FMousePosY keep the last position read inside it.
  const bool inside = InDataArea(X, Y);
  if (inside) {
    Double x = 0, y = 0;
    M2R(FActiveLayer, X, Y, x, y);
    FMousePosX = x;
    FMousePosY = y;
  }
  if (Screen == nullptr) return;
  if (!inside || FMCurFixed) {
    Screen->SetCursor(crDefault);
    return;
  }
  switch (RcMouseAction) {
    case maNone: Screen->SetCursor(crCross); break;
    case maPan:
    case maPanHoriz:
    case maPanVert:
    case maPanGrid: Screen->SetCursor(1); break;
    case maZoomWind: Screen->SetCursor(2); break;
    case maZoomDrag: Screen->SetCursor(3); break;
    case maZoomWindPos: Screen->SetCursor(4); break;
    case maRubberBand:
    case maDragCrossH:
    case maDragLabel:
    case maSelectRect: Screen->SetCursor(crDefault); break;
    default: break;
  }
}

// ---- mouse up ----------------------------------------------------------------------------------
void TCustomZOdoza::EndWindow(TMouseButton Button) {
  // Drawing ends first, so cancels and zero-size windows also stop the figure.
  FZoomState = zsNormal;
  if (Button == mbRight) {
    RefreshCrossHairs();  // the figure goes
    return;
  }
  // Other buttons, and windows with no width or no height, change no range.
  if (Button != mbLeft || WindOldCornerX == WindAnchorX || WindOldCornerY == WindAnchorY) return;
  const bool saved = FSuppressPaint;
  FSuppressPaint = true;
  for (Integer l = 1; l <= kNumLayers; ++l) {
    if (!GetMAffLayer(l)) continue;
    Double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // Each layer converts the corners with its own scaling.
    M2R(l, WindAnchorX, WindAnchorY, x1, y1);
    M2R(l, WindOldCornerX, WindOldCornerY, x2, y2);
    // The rubber band keeps the drawing order, start to end, for its event. The other actions
    // order the ends along each axis.
    if (RcMouseAction != maRubberBand) {
      InAxisDirection(x1, x2, FScalePropsX[l]->RangeLow(), FScalePropsX[l]->RangeHigh());
      InAxisDirection(y1, y2, FScalePropsY[l]->RangeLow(), FScalePropsY[l]->RangeHigh());
    }
    // The ordinary gesture runs from top left to bottom right; a zoom window drawn the other
    // way along an axis (right to left, bottom to top) turns that axis round.
    if (RcMouseAction == maZoomWind) {
      // For example, on an X axis 0..10, a window drawn right to left gives 6,2, which is ordered
      // to 2,6 and then swapped to 6..2, a reversed axis.
      if (WindOldCornerX < WindAnchorX) std::swap(x1, x2);
      if (WindOldCornerY < WindAnchorY) std::swap(y1, y2);
    }
    if (RcMouseAction == maRubberBand)
      DoRubberBandEvent(l, x1, y1, x2, y2);
    else if (RcMouseAction == maSelectRect)
      DoSelectRectEvent(l, x1, y1, x2, y2);
    else {
      if (FIsometric) {  // X spans the window, Y stands on its middle
        const long double c = (static_cast<long double>(y1) + y2) / 2;
        // Y's own direction, turned by a window drawn bottom to top (the window's Y ends may
        // be one value on a range a few units of the last place wide).
        const Double way = (FScalePropsY[l]->RangeHigh() - FScalePropsY[l]->RangeLow()) *
                           (WindOldCornerY < WindAnchorY ? -1 : 1);
        const long double h = std::copysign(
            IsoHalfHeight(std::fabs(static_cast<long double>(x2) - x1)), way);
        y1 = static_cast<Double>(c - h);
        y2 = static_cast<Double>(c + h);
      }
      ForceRange(l, x1, y1, x2, y2, true, false);
    }
  }
  DoZoomPanEvent();
  SetSuppressPaint(saved);
  // The figure is wiped here only for the rubber band and rectangle selection, and only when
  // painting was not suppressed on entry.
  if (!saved && RcMouseAction != maZoomWind && RcMouseAction != maZoomWindPos) RefreshCrossHairs();
}

void TCustomZOdoza::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (FWasDblClk) {
    FWasDblClk = false;
    return;
  }
  // Every drag is disarmed on any release.
  FLButtonWasDown = FAxisDragOn = FActDragOn = false;
  if (FMouseBoxState == msRectDraw) {
    if (Button == mbRight) {
      FMouseBoxState = msNormal;
    } else {
      // The second corner is the raw release point, not clamped. msFinished ends MouseBox's loop.
      MouseBoxX2 = X;
      MouseBoxY2 = Y;
      FMouseBoxState = msFinished;
    }
    RefreshCrossHairs();
  }
  // Marks the stroke end that TraceStep and DrawMouseTrace do not join across.
  if (RcMouseAction == maDrawMTrace && FNumMTrace > 0) FMTrace[FNumMTrace - 1].Flag |= 1;
  if (IsWindowMode(RcMouseAction) && FZoomState == zsDrawWin) EndWindow(Button);
  if (IsPanMode(RcMouseAction) || RcMouseAction == maZoomDrag) ZoomStateOnStack();
  // Called last, after the gesture's state changes.
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TCustomZOdoza::DblClick() {
  FWasDblClk = true;
  // Positive is a Y axis's layer, negative an X axis's, zero no axis.
  const Integer s = DetectScale(LastMouseX, LastMouseY);
  if (s != 0) {
    TScaleProps* p = s > 0 ? static_cast<TScaleProps*>(FScalePropsY[s].get())
                           : static_cast<TScaleProps*>(FScalePropsX[-s].get());
    // Only maPan and maZoom swap. Any other axis action is left as it is.
    if (p->MouseAction() == maPan)
      p->SetMouseAction(maZoom);
    else if (p->MouseAction() == maZoom)
      p->SetMouseAction(maPan);
  }
  TCustomControl::DblClick();
}

// ---- the modal mouse box -----------------------------------------------------------------------
bool TCustomZOdoza::MouseBox(Double& xLo, Double& yLo, Double& xHi, Double& yHi) {
  // The events handled while waiting may hide or destroy the chart; once destroyed, nothing of
  // it may be touched any more.
  const std::weak_ptr<int> alive = FLifeToken;
  // A chart that was already hidden on entry is not taken as being hidden while waiting.
  const bool wasShowing = Showing();
  FMouseBoxState = msFirstCorner;
  // Handles one message per pass until MouseUp finishes the box, or a right click or MouseBoxAbort
  // sets msNormal.
  while (FMouseBoxState != msFinished && FMouseBoxState != msNormal) {
    if (!Visible() || (wasShowing && !Showing()) || Application == nullptr ||
        !Application->HandleMessage()) {
      FMouseBoxState = msNormal;
      break;
    }
    // Checked after each message. A destroyed chart returns at once without touching members.
    if (alive.expired()) return false;
  }
  const bool done = FMouseBoxState == msFinished;
  FMouseBoxState = msNormal;
  // On cancel the output arguments are left untouched.
  if (!done) return false;
  Double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  M2R(FActiveLayer, MouseBoxX1, MouseBoxY1, x1, y1);
  M2R(FActiveLayer, MouseBoxX2, MouseBoxY2, x2, y2);
  // Ordered by value, whatever the drag direction or axis orientation.
  xLo = std::min(x1, x2);
  xHi = std::max(x1, x2);
  yLo = std::min(y1, y2);
  yHi = std::max(y1, y2);
  return true;
}

void TCustomZOdoza::MouseBoxAbort() {
  // The next pass of MouseBox's loop then returns false. This also ends a window being drawn,
  // without zooming.
  FMouseBoxState = msNormal;
  FZoomState = zsNormal;
}
