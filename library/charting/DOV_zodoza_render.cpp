// Drawing one display-list record onto a canvas: the coordinate modes, the 24 kinds, the render
// cache (canvas attributes set only on change), the 200-point polyline batch with its reduced
// columns, lines cut to a box around the data area, texts and the duplicate-mark map. Runs of
// line points and marks are handed to the dense run (DOV_zodoza_dense.cpp) where it takes them.
//
// Contract: DrawItemOnCanvas draws a record as its kind, coordinate mode and the layer's
// transform say, and leaves the plain state (pen, batch, line end) for the next; with the
// drawing shortcuts on, every record the dense run takes paints what this path would.
#include "DOV_zodoza_render.h"

// ---- render cache
// --------------------------------------------------------------------------------
void TCustomZOdoza::CachePenColor(TCanvas* Canvas, TColor Color) {
  // A change of pen colour first flushes the batched polyline, because its points were collected
  // under the old colour and are drawn by the next Polyline call with whatever pen is then
  // current. An unchanged colour costs nothing.
  if (Color == FLastPenCol) return;
  FinishPolyLine(Canvas);
  Canvas->Pen()->SetColor(Color);
  FLastPenCol = Color;
}

// As for the colour: pending polyline points are drawn with the old style before the canvas style
// changes. The cached value is what later comparisons use.
void TCustomZOdoza::CachePenStyle(TCanvas* Canvas, TPenStyle Style) {
  if (Style == FLastPenStyle) return;
  FinishPolyLine(Canvas);
  Canvas->Pen()->SetStyle(Style);
  FLastPenStyle = Style;
}

// The brush colour is cached the same way. The batch is flushed first so that every canvas change
// lands after the points collected before it.
void TCustomZOdoza::CacheBrushColor(TCanvas* Canvas, TColor Color) {
  if (Color == FLastBrushCol) return;
  FinishPolyLine(Canvas);
  Canvas->Brush()->SetColor(Color);
  FLastBrushCol = Color;
}

// Repaints only on a real change, so setting the same value twice causes no redraw.
void TCustomZOdoza::SetAvoidDupMarks(bool Value) {
  if (Value == FAvoidDupMarks) return;
  FAvoidDupMarks = Value;
  Paint();
}

void TCustomZOdoza::SetDupMarksMinD(Integer Value) {
  if (Value == FDupMarksMinD) return;
  // The stored distance is clamped into 1 ... 3, so 0 becomes 1 and 7 becomes 3. The comparison
  // above uses the unclamped value.
  FDupMarksMinD = std::clamp(Value, 1, 3);
  Paint();
}

// ---- polyline batch --------------------------------------------------------------------------
void TCustomZOdoza::EnterPolyline(Integer x, Integer y, TCanvas* Canvas) {
  // A fresh batch begins at the last move position. For example, after a move to (10,20) and a
  // point (30,40), the batch holds (10,20),(30,40), which forms one segment.
  if (FNumPPa == 0) FPPa[FNumPPa++] = Point(FLastMoveToX, FLastMoveToY);
  FPPa[FNumPPa++] = Point(x, y);
  // A full batch is drawn at once. FinishPolyLine empties it and the same point is entered again
  // as the first point of the next batch, so consecutive batches join without a gap.
  if (FNumPPa == kPolylineBatch) {
    FinishPolyLine(Canvas);
    FPPa[FNumPPa++] = Point(x, y);
  }
}

void TCustomZOdoza::FinishPolyLine(TCanvas* Canvas) {
  // An open dense run is closed before anything else is drawn, so its output precedes the batched
  // points. This also happens when the batch is empty.
  if (FDense.Open) CloseDenseRun(Canvas);
  if (FNumPPa == 0) return;
  // Whether the points may be thinned to columns is decided at flush time, from the pen and canvas
  // as they are now.
  DrawLinePoints(Canvas, FPPa.data(), FNumPPa, LineIsReducible(Canvas));
  // The canvas pen and the remembered move point are set to the last point drawn. A later
  // EnterPolyline on an empty batch therefore continues from there.
  const TPoint last = FPPa[FNumPPa - 1];
  Canvas->MoveTo(last.X, last.Y);
  FLastMoveToX = last.X;
  FLastMoveToY = last.Y;
  FNumPPa = 0;
}

bool TCustomZOdoza::LineIsReducible(TCanvas* Canvas) const {
  // Reduction needs the dense shortcuts on and a pen that PenIsReducible accepts. The canvas must
  // also answer a pixel read at (0,0) with something other than CLR_INVALID.
  return FDense.On && PenIsReducible(*Canvas->Pen()) && Canvas->GetPixel(0, 0) != CLR_INVALID;
}

void TCustomZOdoza::DrawLinePoints(TCanvas* Canvas, const TPoint* Pts, Integer Count,
                                   bool Reducible) {
  // Unreducible pens, reduction switched off, and runs of one or two points are drawn exactly as
  // given.
  if (!Reducible || !FDense.Reduce || Count < 3) {
    Canvas->Polyline(Pts, Count);
    return;
  }
  // The scratch vector is reused across flushes. It is sized to Count, which is the room
  // ReduceColumns is given to write into.
  std::vector<TPoint>& out = FDense.Scratch;
  out.resize(static_cast<size_t>(Count));
  Integer n = ReduceColumns(Pts, Count, out.data());
  // When reduction leaves a single point, it is repeated so the one Polyline call still receives
  // two points.
  if (n < 2) out[static_cast<size_t>(n++)] = out[0];  // still one call, as for the points
  Canvas->Polyline(out.data(), n);
}

// ---- lines cut to the picture --------------------------------------------------------------
ZOdozaMath::TClipBox TCustomZOdoza::LineClipBox(Integer OrigX, Integer OrigY,
                                                Integer PenWidth) const {
  // Wide pens reach half their width beside the line and (square ends, joins) beyond its end.
  const Double margin = 2.0 * std::max(PenWidth, 1) + 2;
  // The box covers the data area from the origin, DataWidth+1 by DataHeight+1 pixels, with a
  // negative size counted as 0. The margin is 2*max(width,1)+2, so a 3-pixel pen gets 8 pixels and
  // pens 0 and 1 get 4.
  return ZOdozaMath::TClipBox::Around(OrigX, OrigY, std::max(0, DataWidth()) + 1.0,
                                      std::max(0, DataHeight()) + 1.0, margin);
}

void TCustomZOdoza::ClippedSegment(TCanvas* Canvas, const ZOdozaMath::TLinePoint& A,
                                   const ZOdozaMath::TLinePoint& B,
                                   const ZOdozaMath::TClipBox& Box) {
  TPointDouble from{}, to{};
  // When no part of A–B lies in the box, nothing is drawn and the canvas pen is left where it was.
  if (!ZOdozaMath::ClipSegment(A, B, Box, from, to)) return;
  // The clipped ends are exact values, and they are turned back into canvas pixels here. The
  // segment is drawn directly, not through the batch; non-line kinds have already flushed the
  // batch before reaching this point.
  const TPoint a = ZOdozaMath::ToPixel(Box, from.X, from.Y), b = ZOdozaMath::ToPixel(Box, to.X, to.Y);
  Canvas->MoveTo(a.X, a.Y);
  Canvas->LineTo(b.X, b.Y);
}

void TCustomZOdoza::LineStart(TCanvas* Canvas, const ZOdozaMath::TLinePoint& P,
                              const ZOdozaMath::TClipBox& Box, bool MoveCanvas) {
  const TPointDouble at = P.Position();
  // LineStart resets the line state for a new start point. It records whether P lies beyond the
  // box, P's exact position, and the bit set of box sides it lies beyond. It also drops any end
  // deferred by an earlier tkLineto.
  FLineEndOut = !Box.Holds(at.X, at.Y);
  FLineEndAt = P;
  FLineEndSide = ZOdozaMath::SideOfBox(Box, at);
  FLineEndPending = false;
  // Beyond the box the line waits on its edge, at the point nearest to P.
  if (FLineEndOut) FLineStandIn = ZOdozaMath::OntoBox(Box, at);
  const TPointDouble q = FLineEndOut ? FLineStandIn : at;
  const TPoint p = ZOdozaMath::ToPixel(Box, q.X, q.Y);
  // tkLineRelPixOrig passes false here: the canvas pen stays put while the batch start is still
  // set.
  if (MoveCanvas) Canvas->MoveTo(p.X, p.Y);
  FLastMoveToX = p.X;
  FLastMoveToY = p.Y;
}

void TCustomZOdoza::LinePointTo(TCanvas* Canvas, const ZOdozaMath::TLinePoint& P,
                                const ZOdozaMath::TClipBox& Box) {
  const TPointDouble at = P.Position();
  const bool inside = Box.Holds(at.X, at.Y);
  // This is the common case. When the previous end and P both lie in the box, P's pixel simply
  // joins the batch, with no clipping.
  if (!FLineEndOut && inside) {
    const TPoint p = ZOdozaMath::ToPixel(Box, at.X, at.Y);
    EnterPolyline(p.X, p.Y, Canvas);
    return;
  }
  // A tkLineto skipped beyond an edge only stored its record. Its exact position is needed now as
  // the start of the segment.
  ResolveLineEnd();
  ZOdozaMath::TLinePoint start = FLineEndAt;
  // From an inside end, the segment starts at the pixel actually entered last, either the batch
  // end or the move point. This keeps the clipped piece joined to what is already batched.
  if (!FLineEndOut) {
    const TPoint end = FNumPPa > 0 ? FPPa[FNumPPa - 1] : Point(FLastMoveToX, FLastMoveToY);
    start = ZOdozaMath::TLinePoint::At({static_cast<Double>(end.X), static_cast<Double>(end.Y)});
  }
  TPointDouble from{}, to{};
  const bool shows = ZOdozaMath::ClipSegment(start, P, Box, from, to);
  const auto Enter = [&](TPointDouble Q) {
    const TPoint q = ZOdozaMath::ToPixel(Box, Q.X, Q.Y);
    EnterPolyline(q.X, q.Y, Canvas);
  };
  if (shows && FLineEndOut) {
    // Back into the box: round along its edge from where the line left it.
    TPointDouble corners[4];
    const int n = ZOdozaMath::BoxDetour(Box, FLineStandIn, from, corners);
    for (int k = 0; k < n; ++k) Enter(corners[k]);
    Enter(from);
  }
  if (shows) {
    Enter(to);
    if (!inside) FLineStandIn = to;
  }
  // The state is updated whether or not anything showed. An invisible segment still moves the
  // line's far end to P.
  FLineEndOut = !inside;
  FLineEndAt = P;
  FLineEndSide = ZOdozaMath::SideOfBox(Box, at);
}

void TCustomZOdoza::ResolveLineEnd() {
  // An end is only pending when a tkLineto was skipped beyond an edge. Each pending end is
  // resolved at most once.
  if (!FLineEndPending) return;
  FLineEndPending = false;
  if (!FLineEndOut) return;
  const TPendingEnd& e = FLineEndItem;
  // Both axes are taken as world coordinates, measured from the stored origin. This matches how
  // the skipped record would have been placed.
  FLineEndAt = ItemPosition(e.Layer, e.X, e.Y, true, true, false, e.OrigX, e.OrigY);
}

Integer TCustomZOdoza::CalcTextExtents(const String& Text, TCanvas* Canvas, Integer& Width,
                                       Integer& TotalHeight, Integer& LineHeight) const {
  // The text is split at '\n'. The width is that of the widest line, and the line count is one
  // more than the number of line feeds.
  Integer lines = 1;
  Width = 0;
  size_t start = 0;
  for (;;) {
    const size_t lf = Text.find('\n', start);
    const String line = Text.substr(start, lf == String::npos ? String::npos : lf - start);
    Width = std::max(Width, Canvas->TextWidth(line));
    if (lf == String::npos) break;
    ++lines;
    start = lf + 1;
  }
  // If every line measures zero wide, the whole text is measured instead.
  if (Width == 0) Width = Canvas->TextWidth(Text);
  // The line height is the whole text's height plus one pixel. For "ab\ncd" at height 13 this
  // gives 2 lines, LineHeight 14 and TotalHeight 28.
  LineHeight = Canvas->TextHeight(Text) + 1;
  TotalHeight = lines * LineHeight;
  return lines;
}

// ---- positions -------------------------------------------------------------------------------
ZOdozaMath::TLinePoint TCustomZOdoza::ItemPosition(Integer Layer, Double x, Double y, bool XWorld,
                                                   bool YWorld, bool ScreenFromOrigin,
                                                   Integer OrigX, Integer OrigY) const {
  // The clamped pixel is computed first. Only a pixel that hit the limit needs the exact
  // transform.
  const TPoint p = ItemPixel(Layer, x, y, XWorld, YWorld, ScreenFromOrigin, OrigX, OrigY);
  // A position the pixel was limited at keeps its exact transform, on both axes alike, so that
  // the line between two such ends is found from their world coordinates.
  const bool limited = p.X == -kMaxDrawPixel || p.X == kMaxDrawPixel || p.Y == -kMaxDrawPixel ||
                       p.Y == kMaxDrawPixel;
  // An unlimited pixel is returned as an exact point with no further transform.
  if (!limited)
    return ZOdozaMath::TLinePoint::At({static_cast<Double>(p.X), static_cast<Double>(p.Y)});
  ZOdozaMath::TLinePoint at;
  // R2MTransform fills the layer's linear mapping for the world axes, so that the position is K U
  // + D per axis.
  if (XWorld || YWorld) R2MTransform(Layer, x, y, at);
  if (XWorld) {
    // The world offset is moved onto the canvas the same way ItemPixel does it: minus the left
    // rim, plus the origin.
    at.DX += OrigX - RcLRim;
  } else {
    // A screen axis keeps the raw value, plus the origin when ScreenFromOrigin is set. K=1 and D=0
    // make the position equal to that value.
    at.U = static_cast<long double>(x) + (ScreenFromOrigin ? OrigX : 0);
    at.KX = 1;
    at.DX = 0;
  }
  if (YWorld) {
    at.DY += OrigY - RcTRim;
  } else {
    at.V = static_cast<long double>(y) + (ScreenFromOrigin ? OrigY : 0);
    at.KY = 1;
    at.DY = 0;
  }
  return at;
}

TPoint TCustomZOdoza::ItemPixel(Integer Layer, Double x, Double y, bool XWorld, bool YWorld,
                                bool ScreenFromOrigin, Integer OrigX, Integer OrigY) const {
  // The values are held as long long, so that adding rims and origin to an extreme R2M result
  // cannot overflow before Clamped limits them.
  long long px = 0, py = 0;
  if (XWorld || YWorld) {
    TLastPixel& last = FLastPixel;
    // A one-entry cache keyed by layer, x and y. Repeated lookups of the same point, as in P1
    // followed by Pos1, call R2M once.
    if (!last.Valid || last.Layer != Layer || last.x != x || last.y != y) {
      R2M(Layer, x, y, last.px, last.py);
      last = {true, Layer, x, y, last.px, last.py};
    }
    const Integer wx = last.px, wy = last.py;
    px = static_cast<long long>(wx) - RcLRim + OrigX;
    py = static_cast<long long>(wy) - RcTRim + OrigY;
  }
  // Screen axes are rounded and offset by the origin only for kinds that measure from it. This
  // also overrides the world value computed above for that axis.
  if (!XWorld) px = RoundToPixel(x) + (ScreenFromOrigin ? OrigX : 0);
  if (!YWorld) py = RoundToPixel(y) + (ScreenFromOrigin ? OrigY : 0);
  return Clamped(px, py);
}

bool TCustomZOdoza::MarkIsDuplicate(Integer px, Integer py, Integer Code) {
  // FPixMap is a grid of mark codes indexed [column][row]. Cells outside it are neither tested nor
  // written.
  const Integer d = FDupMarksMinD;
  const Integer cols = static_cast<Integer>(FPixMap.size());
  const auto cell = [&](Integer cx, Integer cy) -> Integer* {
    if (cx < 0 || cx >= cols) return nullptr;
    auto& column = FPixMap[cx];
    if (cy < 0 || cy >= static_cast<Integer>(column.size())) return nullptr;
    return &column[cy];
  };
  // Only the centre of the square a mark would stamp is tested. With d=2, a mark at (10,10) tests
  // (12,12) and stamps 10..14 on both axes. A later mark with the same code at 8..12 on both axes
  // then finds its centre stamped and is dropped.
  if (const Integer* c = cell(px + d, py + d); c != nullptr && *c == Code) return true;
  // A different code, or a mark not found, overwrites the square. The last mark drawn therefore
  // owns those cells.
  for (Integer cx = px; cx <= px + 2 * d; ++cx)
    for (Integer cy = py; cy <= py + 2 * d; ++cy)
      if (Integer* c = cell(cx, cy)) *c = Code;
  return false;
}

// ---- one record --------------------------------------------------------------------------------
void TCustomZOdoza::DrawItemOnCanvas(TCanvas* Canvas, const TrcChartItem& Item, Integer Index,
                                     bool IsAnnotation, const TLongTextArray& LongTexts,
                                     bool BlackWhite, Integer OrigX, Integer OrigY) {
  // Line points, marks and moves are offered to the dense run first. If it takes one, this record
  // is finished.
  if (FDense.On &&
      (Item.ItemKind == tkLineto || Item.ItemKind == tkMarkAt || Item.ItemKind == tkMoveTo) &&
      StartDenseItem(Canvas, Item, BlackWhite, OrigX, OrigY)) {
    return;
  }
  // Anything else may change the canvas, the transforms or the ranges: a run ends here.
  if (FDense.Open) CloseDenseRun(Canvas);
  // Every record the dense run did not take clears its ready flag.
  FDense.Ready = false;
  const TrcChartItem it = Item;
  const TrcItem kind = it.ItemKind;
  // A record with non-finite coordinates draws nothing. For line kinds it also breaks the line:
  // the batch is flushed and the start is reset, so the next tkLineto begins a new line instead of
  // joining across the gap.
  if (!HasFiniteCoordinates(it)) {
    if (IsLineKind(kind)) {
      FinishPolyLine(Canvas);
      FLastMoveToX = kNoLineStart;
      FLineEndOut = false;
    }
    return;
  }
  // In black-and-white mode, pens are black, text backgrounds white and fills silver.
  const TColor penCol = BlackWhite ? kBlack : it.Color;
  const TColor textBack = BlackWhite ? kWhite : it.FillColor;
  const TColor fillCol = BlackWhite ? kSilver : it.FillColor;
  // Texts never change the pen width. For other kinds, a width change flushes the batch first.
  // FLastLWidth also sets the clip margin of LineClipBox.
  if (it.LWid != FLastLWidth && !IsTextKind(kind)) {
    FinishPolyLine(Canvas);
    Canvas->Pen()->SetWidth(it.LWid);
    FLastLWidth = it.LWid;
  }
  // The roles say, per coordinate, whether it is in world units or pixels. They depend on the kind
  // and the record's coordinate mode.
  const TRoles roles = RolesOf(kind, it.CoordMode);
  // Only these three kinds measure their pixel coordinates from OrigX/OrigY; other kinds use pixel
  // values as they stand.
  const bool fromOrigin = kind == tkMarkAt || kind == tkLine || kind == tkRectFrame;
  const auto P1 = [&] {
    return ItemPixel(it.Layer, it.x, it.y, roles.x1, roles.y1, fromOrigin, OrigX, OrigY);
  };
  const auto P2 = [&] {
    return ItemPixel(it.Layer, it.x2, it.y2, roles.x2, roles.y2, fromOrigin, OrigX, OrigY);
  };
  const auto World = [&](Double x, Double y) {
    return ItemPixel(it.Layer, x, y, true, true, false, OrigX, OrigY);
  };
  // Unlimited positions, for lines: they are cut to a box around the data area instead.
  const auto Pos1 = [&] {
    return ItemPosition(it.Layer, it.x, it.y, roles.x1, roles.y1, fromOrigin, OrigX, OrigY);
  };
  const auto Pos2 = [&] {
    return ItemPosition(it.Layer, it.x2, it.y2, roles.x2, roles.y2, fromOrigin, OrigX, OrigY);
  };
  const auto WorldPos = [&](Double x, Double y) {
    return ItemPosition(it.Layer, x, y, true, true, false, OrigX, OrigY);
  };
  // The shift is added to the D terms, so it acts in pixels after the transform, whatever the axis
  // scale.
  const auto Offset = [](ZOdozaMath::TLinePoint p, Double dx, Double dy) {
    p.DX += dx;
    p.DY += dy;
    return p;
  };
  // Ends are compared by exact position. Two distant points limited to the same pixel therefore
  // still count as different.
  const auto Same = [](const ZOdozaMath::TLinePoint& a, const ZOdozaMath::TLinePoint& b) {
    return a.X() == b.X() && a.Y() == b.Y();
  };
  const auto Limited = [](const ZOdozaMath::TLinePoint& p) {
    const TPointDouble q = p.Position();
    return Clamped(RoundToPixel(q.X), RoundToPixel(q.Y));
  };
  // Pen, style and brush of the outline-and-fill kinds.
  const auto ShapeStyle = [&](TColor Fill, bool Hollow) {
    CachePenColor(Canvas, penCol);
    CachePenStyle(Canvas, it.PenStyle);
    CacheBrushColor(Canvas, Fill);
    // The brush style is set every time, not cached. Box resets it to solid after drawing.
    Canvas->Brush()->SetStyle(Hollow ? bsClear : bsSolid);
  };
  // Figures whose corners coincide paint this single pixel in the cached pen colour.
  const auto Dot = [&](TPoint p) { Canvas->SetPixel(p.X, p.Y, FLastPenCol); };
  const auto Segment = [&](TPoint a, TPoint b) {
    Canvas->MoveTo(a.X, a.Y);
    Canvas->LineTo(b.X, b.Y);
  };
  const auto Box = [&](TPoint a, TPoint b, bool Hollow) {
    ShapeStyle(fillCol, Hollow);
    if (a.X == b.X && a.Y == b.Y) {
      Dot(a);
    } else {
      const TRect r = InclusiveBox(a, b);
      Canvas->Rectangle(r.Left, r.Top, r.Right, r.Bottom);
    }
    Canvas->Brush()->SetStyle(bsSolid);
  };

  // Figures that reach beyond the picture: a position limited to -30000 ... 30000 is worked
  // out again and cut to the box around the data area (widened by Reach), which keeps the
  // part of the figure inside the picture where it is.
  const auto IsLimited = [](TPoint p) {
    return std::abs(p.X) == kMaxDrawPixel || std::abs(p.Y) == kMaxDrawPixel;
  };
  // Where a move or line in pixels starts: the pen's pixel, but while the line's end lies beyond
  // the box and the pen waits for it on the box's edge, the far point itself.
  const auto RelativeStart = [&]() -> ZOdozaMath::TLinePoint {
    const TPoint pos = Canvas->PenPos();
    if (FLineEndOut) {
      const ZOdozaMath::TClipBox box = LineClipBox(OrigX, OrigY, FLastLWidth);
      if (ZOdozaMath::ToPixel(box, FLineStandIn.X, FLineStandIn.Y) == pos) {
        ResolveLineEnd();
        return FLineEndAt;
      }
    }
    return {static_cast<Double>(pos.X), static_cast<Double>(pos.Y)};
  };
  const auto OntoPicture = [&](const ZOdozaMath::TLinePoint& p, Double ReachX, Double ReachY) {
    // The exact point is placed on the clip box grown by Reach on each side. A figure part
    // reaching Reach beyond its limited corner therefore still lands in the same place.
    const ZOdozaMath::TClipBox pic = LineClipBox(OrigX, OrigY, FLastLWidth);
    return ZOdozaMath::ToPixel({pic.Left - ReachX, pic.Top - ReachY, pic.Right + ReachX,
                                pic.Bottom + ReachY},
                               p.X(), p.Y());
  };
  const auto Corner = [&](TPoint p, const ZOdozaMath::TLinePoint& exact, Double ReachX,
                          Double ReachY) {
    // Only a corner that hit the limit is worked out again; any other pixel is used as it is.
    return IsLimited(p) ? OntoPicture(exact, ReachX, ReachY) : p;
  };

  // Lines, relative lines and relative moves keep the batch open, so successive points join one
  // Polyline call. Every other kind flushes it before drawing.
  if (kind != tkLineto && kind != tkLineRelPix && kind != tkMoveRelPix) FinishPolyLine(Canvas);

  switch (kind) {
    case tkNone:
    case tkEverything:
    case tkNotMoveTo: break;

    case tkMarkAt: {
      bool inside;
      // A world mark is inside when both values lie in the layer's axis ranges. A pixel mark is
      // inside when it lies within the data area, which is the control size minus the rims.
      if (roles.x1) {
        const TScaleProps* sx = FScalePropsX[ClampLayer(it.Layer)].get();
        const TScaleProps* sy = FScalePropsY[ClampLayer(it.Layer)].get();
        inside = InRange(it.x, sx->RangeLow(), sx->RangeHigh()) &&
                 InRange(it.y, sy->RangeLow(), sy->RangeHigh());
      } else {
        inside = it.x >= 0 && it.x <= Width() - RcRRim - RcLRim && it.y >= 0 &&
                 it.y <= Height() - RcBRim - RcTRim;
      }
      if (!inside) break;
      const TPoint p = P1();
      // Duplicates are keyed by mark code, so two different marks at one spot both draw.
      if (FAvoidDupMarks && MarkIsDuplicate(p.X, p.Y, it.Param3)) break;
      CachePenColor(Canvas, penCol);
      DrawMarkOnCanvas(Canvas, static_cast<Byte>(it.Param3), p.X, p.Y);
      break;
    }

    case tkLine:
    case tkLineOffs: {
      CachePenColor(Canvas, penCol);
      CachePenStyle(Canvas, it.PenStyle);
      CacheBrushColor(Canvas, it.FillColor);
      ZOdozaMath::TLinePoint a, b;
      // tkLineOffs takes both ends as world points and shifts them by Param1/Param2 pixels. tkLine
      // follows the roles of its coordinates.
      if (kind == tkLine) {
        a = Pos1();
        b = Pos2();
      } else {
        a = Offset(WorldPos(it.x, it.y), it.Param1, it.Param2);
        b = Offset(WorldPos(it.x2, it.y2), it.Param1, it.Param2);
      }
      // A line whose two ends are the same point paints one pixel instead of a zero-length line.
      if (Same(a, b))
        Dot(Limited(a));
      else
        ClippedSegment(Canvas, a, b, LineClipBox(OrigX, OrigY, FLastLWidth));
      break;
    }

    case tkLineto:
    case tkLineRelPix: {
      CachePenColor(Canvas, penCol);
      CachePenStyle(Canvas, it.PenStyle);
      CacheBrushColor(Canvas, it.FillColor);
      // A skip is possible only while a line is started, its previous end lies beyond the box, and
      // the new point is world on both axes.
      if (kind == tkLineto && FLineEndOut && FLastMoveToX != kNoLineStart && roles.x1 && roles.y1) {
        // Beyond an edge the line's end lies beyond as well: nothing shows (the limited pixel
        // lies beyond the edges its point lies beyond).
        const TPoint q = P1();
        const int side =
            ZOdozaMath::SideOfBox(LineClipBox(OrigX, OrigY, FLastLWidth),
                                  {static_cast<Double>(q.X), static_cast<Double>(q.Y)});
        // Side codes are bit sets, so a shared bit means both points lie beyond the same edge.
        if ((side & FLineEndSide) != 0) {
          FLineEndPending = true;
          // Only the record is kept. ResolveLineEnd works out its exact position when a later
          // point or relative step needs it.
          FLineEndItem = {it.Layer, it.x, it.y, OrigX, OrigY};
          FLineEndSide = side;
          break;
        }
      }
      ZOdozaMath::TLinePoint p;
      if (kind == tkLineto) {
        p = Pos1();
      } else {
        // A relative step adds the rounded pixel offsets to the pen's position, or to the far
        // point the pen waits for.
        p = Offset(RelativeStart(), static_cast<Double>(RoundToPixel(it.x)),
                   static_cast<Double>(RoundToPixel(it.y)));
      }
      const ZOdozaMath::TClipBox box = LineClipBox(OrigX, OrigY, FLastLWidth);
      // With no line started yet, this point only starts one and nothing is drawn.
      if (FLastMoveToX == kNoLineStart) {
        LineStart(Canvas, p, box, true);
        break;
      }
      LinePointTo(Canvas, p, box);
      break;
    }

    case tkMoveTo:
    case tkMoveRelPix: {
      ZOdozaMath::TLinePoint p;
      if (kind == tkMoveTo) {
        p = Pos1();
      } else {
        p = Offset(RelativeStart(), static_cast<Double>(RoundToPixel(it.x)),
                   static_cast<Double>(RoundToPixel(it.y)));
        // A relative move ends the batch, after its start has been taken from the pen.
        FinishPolyLine(Canvas);
      }
      LineStart(Canvas, p, LineClipBox(OrigX, OrigY, FLastLWidth), true);
      break;
    }

    case tkLineRelPixOrig: {
      CachePenColor(Canvas, penCol);
      CachePenStyle(Canvas, it.PenStyle);
      CacheBrushColor(Canvas, it.FillColor);
      // The world point starts the line without moving the canvas pen. The single segment then
      // goes to that point shifted by (x2,y2) rounded pixels.
      const ZOdozaMath::TLinePoint s = WorldPos(it.x, it.y);
      const ZOdozaMath::TClipBox box = LineClipBox(OrigX, OrigY, FLastLWidth);
      LineStart(Canvas, s, box, false);
      LinePointTo(Canvas,
                  Offset(s, static_cast<Double>(RoundToPixel(it.x2)),
                         static_cast<Double>(RoundToPixel(it.y2))),
                  box);
      break;
    }

    // The corners follow the roles. A nonzero Transp leaves the box hollow.
    case tkRect: Box(Corner(P1(), Pos1(), 0, 0), Corner(P2(), Pos2(), 0, 0), it.Transp != 0); break;

    case tkEllipse:
    case tkArc: {
      // The record holds the centre (x,y) and the half axes (x2,y2) in world units. Corner a is
      // the top-left on the canvas, because world y grows upward.
      const TPoint a = World(it.x - it.x2, it.y + it.y2);
      const TPoint b = World(it.x + it.x2, it.y - it.y2);
      // Arcs are always drawn hollow. Ellipses are hollow only when Transp is nonzero.
      if (kind == tkEllipse)
        ShapeStyle(fillCol, it.Transp != 0);
      else
        ShapeStyle(fillCol, true);
      if (IsLimited(a) || IsLimited(b)) {
        // Larger than the canvas takes: the part in the picture, from the centre and half axes
        // as they came, under the layer's transform. On a logarithmic axis the figure is not
        // K U + D around its centre: there its centre and half axis on the canvas come from the
        // corners.
        ZOdozaMath::TLinePoint centre;
        // The centre is held as an exact transform in canvas coordinates, like ItemPosition gives
        // for world points.
        R2MTransform(it.Layer, it.x, it.y, centre);
        centre.DX += OrigX - RcLRim;
        centre.DY += OrigY - RcTRim;
        long double hu = it.x2, hv = it.y2;
        const ZOdozaMath::TLinePoint pa = WorldPos(it.x - it.x2, it.y + it.y2),
                                     pb = WorldPos(it.x + it.x2, it.y - it.y2);
        if (FScalePropsX[ClampLayer(it.Layer)]->Logarithmic()) {
          centre.U = (pa.X() + pb.X()) / 2;
          centre.KX = 1;
          centre.DX = 0;
          hu = std::fabs(pb.X() - pa.X()) / 2;
        }
        if (FScalePropsY[ClampLayer(it.Layer)]->Logarithmic()) {
          centre.V = (pa.Y() + pb.Y()) / 2;
          centre.KY = 1;
          centre.DY = 0;
          hv = std::fabs(pb.Y() - pa.Y()) / 2;
        }
        // The half axes in pixels are |K| times the world half axes. On a logarithmic axis K is 1
        // and hu already holds pixels.
        const long double x0 = centre.X(), y0 = centre.Y(), rx = std::fabs(centre.KX * hu),
                          ry = std::fabs(centre.KY * hv);
        const ZOdozaMath::TClipBox pic = LineClipBox(OrigX, OrigY, FLastLWidth);
        // For example, rx 0.3 draws the single line from (x0-0.3, y0-ry) to (x0+0.3, y0+ry).
        if (!(rx >= 0.5 && ry >= 0.5)) {  // flat: the line across it
          ClippedSegment(Canvas, {x0 - rx, y0 - ry, 1, 0, 1, 0}, {x0 + rx, y0 + ry, 1, 0, 1, 0},
                         pic);
          Canvas->Brush()->SetStyle(bsSolid);
          break;
        }
        // A whole ellipse starts at angle 0 and sweeps a full turn.
        Double t0 = 0, sweep = 2 * M_PI;
        if (kind == tkArc) {
          // The angles of the rays through the ends, as the canvas takes them: on the ellipse
          // stretched to a circle.
          const Double a1 = it.Param1 * kArcAngleUnit, a2 = it.Param2 * kArcAngleUnit;
          const auto Angle = [&](Double a) {
            const Double t = static_cast<Double>(std::atan2(std::sin(a) / std::max(ry, 0.5L),
                                                            std::cos(a) / std::max(rx, 0.5L)));
            return t < 0 ? t + 2 * M_PI : t;
          };
          t0 = Angle(a1);
          // The sweep runs from start to end, counterclockwise, within (0, 2π). Start 350° and end
          // 10° give 20°. Equal angles fall through to a full turn.
          sweep = std::fmod(Angle(a2) - t0 + 4 * M_PI, 2 * M_PI);
          if (!(sweep > 0)) sweep = 2 * M_PI;
        } else if (it.Transp == 0) {
          // A filled ellipse has its clipped disc painted before the outline.
          ZOdozaMath::ClippedDisc(Canvas, pic, centre, hu, hv);
        }
        // With psClear nothing outlines the figure.
        if (it.PenStyle != psClear)
          ZOdozaMath::ClippedArc(Canvas, pic, centre, hu, hv, 1, -1, t0, sweep);
        Canvas->Brush()->SetStyle(bsSolid);
        break;
      }
      if (a.X == b.X && a.Y == b.Y) {
        Dot(a);
      } else {
        const TRect r = InclusiveBox(a, b);
        if (kind == tkEllipse) {
          Canvas->Ellipse(r.Left, r.Top, r.Right, r.Bottom);
        } else {
          // Canvas Arc takes two ray end points. Each lies kArcRayLength pixels from the centre
          // along a stored angle, with y subtracted because canvas y grows downward.
          const TPoint c = World(it.x, it.y);
          const Double a1 = it.Param1 * kArcAngleUnit, a2 = it.Param2 * kArcAngleUnit;
          Canvas->Arc(r.Left, r.Top, r.Right, r.Bottom,
                      c.X + static_cast<int>(RoundToPixel(std::cos(a1) * kArcRayLength)),
                      c.Y - static_cast<int>(RoundToPixel(std::sin(a1) * kArcRayLength)),
                      c.X + static_cast<int>(RoundToPixel(std::cos(a2) * kArcRayLength)),
                      c.Y - static_cast<int>(RoundToPixel(std::sin(a2) * kArcRayLength)));
        }
      }
      Canvas->Brush()->SetStyle(bsSolid);
      break;
    }

    case tkRectRelPix: {
      // The world centre is spread by Param1 and Param2 pixels to each side. The corners are
      // clamped after adding, using long long.
      const TPoint c = World(it.x, it.y);
      Box(Clamped(static_cast<long long>(c.X) - it.Param1, static_cast<long long>(c.Y) - it.Param2),
          Clamped(static_cast<long long>(c.X) + it.Param1, static_cast<long long>(c.Y) + it.Param2),
          it.Transp != 0);
      break;
    }

    case tkRectFrame: {
      const TPoint a = Corner(P1(), Pos1(), 0, 0), b = Corner(P2(), Pos2(), 0, 0);
      // The face is painted in the fill colour, with a pen of the same colour, so it has no
      // outline of its own.
      const TColor frameFill = BlackWhite ? kSilver : it.FillColor;
      CachePenColor(Canvas, frameFill);
      CachePenStyle(Canvas, psSolid);
      CacheBrushColor(Canvas, frameFill);
      Canvas->Brush()->SetStyle(bsSolid);
      if (a.X == b.X && a.Y == b.Y) {
        Dot(a);
        break;
      }
      // The corners are sorted so that x1,y1 is top-left whatever order they came in.
      const Integer x1 = std::min(a.X, b.X), x2 = std::max(a.X, b.X);
      const Integer y1 = std::min(a.Y, b.Y), y2 = std::max(a.Y, b.Y);
      Canvas->Rectangle(x1, y1, x2, y2);
      const auto Edges = [&](TColor Col, std::initializer_list<TPoint> pts) {
        CachePenColor(Canvas, Col);
        const TPoint* p = pts.begin();
        Canvas->MoveTo(p->X, p->Y);
        for (++p; p != pts.end(); ++p) Canvas->LineTo(p->X, p->Y);
      };
      const TColor sh = it.ShadowColor, hi = it.HiLightColor;
      const auto Outlines = [&](TColor First, TColor Second) {
        // There are two outlines one pixel apart: the first shifted right and down, the second at
        // the top-left.
        Edges(First, {Point(x1 + 1, y2), Point(x1 + 1, y1 + 1), Point(x2, y1 + 1), Point(x2, y2),
                      Point(x1 + 1, y2)});
        Edges(Second, {Point(x1, y2 - 1), Point(x1, y1), Point(x2 - 1, y1), Point(x2 - 1, y2 - 1),
                       Point(x1, y2 - 1)});
      };
      switch (static_cast<TFrameStyle>(it.FrameStyle)) {
        // Lowered puts shadow on the left and top and highlight on the right and bottom; raised
        // reverses this. Any other style keeps only the flat face.
        case fsLowered:
          Edges(sh, {Point(x1, y2), Point(x1, y1), Point(x2, y1)});
          Edges(hi, {Point(x2, y1), Point(x2, y2), Point(x1, y2)});
          break;
        case fsRaised:
          Edges(hi, {Point(x1, y2), Point(x1, y1), Point(x2, y1)});
          Edges(sh, {Point(x2, y1), Point(x2, y2), Point(x1, y2)});
          break;
        case fsEmbossed: Outlines(sh, hi); break;
        case fsEngraved: Outlines(hi, sh); break;
        default: break;
      }
      break;
    }

    case tk3DBar: {
      const Double ang = it.Param1 * M_PI / 180.0;
      // Param1 is the depth angle in degrees and Param2 the depth in pixels. Param1 45 with Param2
      // 10 gives ox = oy = 7.
      const Integer ox = ClampPixel(RoundToPixel(std::cos(ang) * it.Param2));
      const Integer oy = ClampPixel(RoundToPixel(std::sin(ang) * it.Param2));
      // Cut with room for the slanted faces, which then stay whole in the picture.
      const Double reachX = std::abs(ox) + 1.0, reachY = std::abs(oy) + 1.0;
      const TPoint a = Corner(World(it.x, it.y), WorldPos(it.x, it.y), reachX, reachY),
                   b = Corner(World(it.x2, it.y2), WorldPos(it.x2, it.y2), reachX, reachY);
      Integer left = std::min(a.X, b.X), right = std::max(a.X, b.X);
      const Integer top = std::min(a.Y, b.Y), bottom = std::max(a.Y, b.Y);
      // Beyond 90 degrees ox is negative, so the depth goes left. The swap puts the side face on
      // the left edge.
      if (it.Param1 > 90) std::swap(left, right);
      ShapeStyle(fillCol, false);
      // The back edges lie (ox, -oy) from the front ones, so the depth goes up the canvas.
      const TPoint topFace[4] = {Point(left, top), Point(left + ox, top - oy),
                                 Point(right + ox, top - oy), Point(right, top)};
      Canvas->Polygon(topFace, 4);
      const TPoint side[4] = {Point(right + ox, top - oy), Point(right, top), Point(right, bottom),
                              Point(right + ox, bottom - oy)};
      Canvas->Polygon(side, 4);
      const TRect front = InclusiveBox(Point(left, top), Point(right, bottom));
      // A front face of one pixel in size paints one dot.
      if (front.Right - front.Left == 1 && front.Bottom - front.Top == 1)
        Dot(Point(left, top));
      else
        Canvas->Rectangle(front.Left, front.Top, front.Right, front.Bottom);
      break;
    }

    case tkText:
    case tkTextOfs: {
      TPoint p;
      if (kind == tkText) {
        // A text reaches this far beside its anchor at most: one anchored farther out of the
        // picture does not show, wherever it is put beyond.
        p = Corner(P1(), Pos1(), kTextReach, kTextReach);
      } else {
        // tkTextOfs anchors at a world point shifted by (x2,y2) pixels.
        Integer wx = 0, wy = 0;
        R2M(it.Layer, it.x, it.y, wx, wy);
        Double sx = static_cast<Double>(wx) - RcLRim + OrigX + it.x2;
        Double sy = static_cast<Double>(wy) - RcTRim + OrigY + it.y2;
        // The pixel sum is limited to ±kMaxTextOffs before rounding.
        sx = std::clamp(sx, -kMaxTextOffs, kMaxTextOffs);
        sy = std::clamp(sy, -kMaxTextOffs, kMaxTextOffs);
        p = Clamped(RoundToPixel(sx), RoundToPixel(sy));
        // When the sum was limited, or R2M gave an extreme integer, the anchor is worked out from
        // the exact position and offset instead. It is then cut to the picture grown by
        // kTextReach.
        if (IsLimited(p) || std::abs(wx) == std::numeric_limits<Integer>::max() ||
            std::abs(wy) == std::numeric_limits<Integer>::max()) {
          ZOdozaMath::TLinePoint at = WorldPos(it.x, it.y);
          at.DX += it.x2;
          at.DY += it.y2;
          p = OntoPicture(at, kTextReach, kTextReach);
        }
      }
      // The font colour has its own cache. Texts leave the pen cache untouched.
      if (penCol != FLastFontCol) {
        Canvas->Font()->SetColor(penCol);
        FLastFontCol = penCol;
      }
      DrawItemText(Canvas, it, p, Index, IsAnnotation, LongTexts, textBack);
      break;
    }

    case tkArrow:
    case tkDoubleArrow: {
      const ZOdozaMath::TLinePoint pa = Pos1(), pb = Pos2();
      const TPoint a = Limited(pa), b = Limited(pb);
      CachePenColor(Canvas, penCol);
      CachePenStyle(Canvas, it.PenStyle);
      CacheBrushColor(Canvas, fillCol);
      if (Same(pa, pb)) {
        Dot(a);
        break;
      }
      const ZOdozaMath::TClipBox box = LineClipBox(OrigX, OrigY, FLastLWidth);
      ClippedSegment(Canvas, pa, pb, box);
      // Param1 is the head length in pixels. Below 1 only the shaft is drawn.
      if (it.Param1 < 1) break;
      // The heads point along the shaft, wherever its far end lies: the direction comes from
      // the ends' exact positions, scaled into range.
      const TPointDouble heading = ZOdozaMath::SegmentHeading(pa, pb);
      const Double dx = heading.X, dy = heading.Y;
      Double dir;
      // A shaft pointing right, heading (1,0), gives dir = π/2. Each barb is then tip.x - H, tip.y
      // at the barb angle off the shaft, so both barbs lie H pixels back along it.
      if (dx == 0)
        dir = dy < 0 ? 2 * M_PI : M_PI;
      else if (dx < 0)
        dir = std::atan(dy / dx) + 3 * M_PI / 2;
      else
        dir = std::atan(dy / dx) + M_PI / 2;
      const Double H = it.Param1;
      const auto Head = [&](TPoint tip, const ZOdozaMath::TLinePoint& exact, Double sign) {
        // A head whose tip lies farther beyond the box than its length shows nothing (its
        // limited tip would put it elsewhere).
        const long double x = exact.X(), y = exact.Y();
        // The test uses the tip's exact position against the box widened by H.
        if (!(x >= box.Left - H && x <= box.Right + H && y >= box.Top - H && y <= box.Bottom + H))
          return;
        TPoint barb[2];
        for (int k = 0; k < 2; ++k) {
          const Double t = dir + (k == 0 ? kArrowBarbAngle : -kArrowBarbAngle);
          barb[k] = Clamped(tip.X - sign * RoundToPixel(std::sin(t) * H),
                            tip.Y + sign * RoundToPixel(std::cos(t) * H));
        }
        // A nonzero Transp draws two barb lines. Otherwise a filled triangle is drawn.
        if (it.Transp) {
          Segment(tip, barb[0]);
          Segment(tip, barb[1]);
        } else {
          Canvas->Brush()->SetStyle(bsSolid);
          const TPoint tri[3] = {tip, barb[0], barb[1]};
          Canvas->Polygon(tri, 3);
        }
      };
      // The head at b points forward. The second head of a double arrow sits at a with sign -1, so
      // it points back.
      Head(b, pb, 1);
      if (kind == tkDoubleArrow) Head(a, pa, -1);
      break;
    }

    case tkMarkEBar: {
      const TScaleProps* sx = FScalePropsX[ClampLayer(it.Layer)].get();
      const TScaleProps* sy = FScalePropsY[ClampLayer(it.Layer)].get();
      // x2 is the lower and y2 the upper error, both taken as magnitudes. The bar is skipped when
      // x-lo..x+hi misses the x range or y-lo..y+hi misses the y range.
      const Double lo = std::fabs(it.x2), hi = std::fabs(it.y2);
      if (!Overlaps(it.x - lo, it.x + hi, sx->RangeLow(), sx->RangeHigh()) ||
          !Overlaps(it.y - lo, it.y + hi, sy->RangeLow(), sy->RangeHigh()))
        break;
      CachePenColor(Canvas, penCol);
      CachePenStyle(Canvas, it.PenStyle);
      CacheBrushColor(Canvas, it.FillColor);
      const TPoint p = World(it.x, it.y);
      // Param1 zero gives a bar along y. Any other value gives one along x.
      const bool vertical = it.Param1 == 0;
      // Each end gets a cross tick. LineTo leaves out its last pixel, so the +1 makes the tick
      // 2*kEBarTickHalf+1 pixels, centred on the end.
      for (const Double end : {-lo, hi}) {
        const TPoint q = vertical ? World(it.x, it.y + end) : World(it.x + end, it.y);
        Segment(p, q);
        if (vertical)
          Segment(Point(q.X - kEBarTickHalf, q.Y), Point(q.X + kEBarTickHalf + 1, q.Y));
        else
          Segment(Point(q.X, q.Y - kEBarTickHalf), Point(q.X, q.Y + kEBarTickHalf + 1));
      }
      // The mark is drawn last, over the bar's centre.
      DrawMarkOnCanvas(Canvas, static_cast<Byte>(it.Param3), p.X, p.Y);
      break;
    }

    case tkCursorVert:
    case tkCursorHoriz: {
      // The pen and brush are set without the cache tests and then recorded. The cache stays in
      // step with the canvas.
      Canvas->Pen()->SetColor(penCol);
      Canvas->Pen()->SetStyle(it.PenStyle);
      Canvas->Brush()->SetColor(it.FillColor);
      FLastPenCol = penCol;
      FLastPenStyle = it.PenStyle;
      FLastBrushCol = it.FillColor;
      const TPoint p = P1();
      // The cursor spans the data area's full height or width from the origin.
      if (kind == tkCursorVert)
        Segment(Point(p.X, OrigY), Point(p.X, OrigY + Height() - RcTRim - RcBRim));
      else
        Segment(Point(OrigX, p.Y), Point(OrigX + Width() - RcLRim - RcRRim, p.Y));
      break;
    }
  }
}

void TCustomZOdoza::DrawItemText(TCanvas* Canvas, const TrcChartItem& It, TPoint P, Integer Index,
                                 bool IsAnnotation, const TLongTextArray& LongTexts,
                                 TColor Background) {
  TFont* font = Canvas->Font();
  // Style and name come from FTextFont each time, while the size comes from Param1.
  font->SetStyle(FTextFont->Style());
  font->SetName(FTextFont->Name());
  SetCanvasFontSizeScaled(Canvas, It.Param1);
  CacheBrushColor(Canvas, Background);
  const bool opaque = It.Param2 != 0;
  Canvas->Brush()->SetStyle(opaque ? bsSolid : bsClear);
  // An LWid from 1 to kMaxLongTexts picks LongTexts[LWid-1], so LWid 2 takes entry 1. Any other
  // value uses the record's own text.
  String text = It.LWid >= 1 && It.LWid <= kMaxLongTexts ? LongTexts[It.LWid - 1] : It.Text();
  // The handler may change the text, and the measuring below uses the changed text.
  if (OnBeforeRenderText) OnBeforeRenderText(this, text, Index, IsAnnotation);
  Integer width = 0, total = 0, lineH = 0;
  const Integer lines = CalcTextExtents(text, Canvas, width, total, lineH);
  // The anchor sits on the middle of the first line. Param3 aligns horizontally: right alignment
  // moves left by the full width, centring by half.
  Integer x = P.X, y = P.Y - lineH / 2;
  const auto align = static_cast<TAlignment>(It.Param3);
  if (align == taRightJustify)
    x -= width;
  else if (align == taCenter)
    x -= width / 2;
  if (lines == 1) {
    Canvas->TextOut(x, y, text);
  } else {
    // An opaque multi-line text gets one background box with margins of 4 pixels across and 2
    // down. The pen in the background colour leaves no visible frame.
    if (opaque) {
      CachePenColor(Canvas, Background);
      Canvas->Rectangle(x - 4, y - 2, x + width + 4, y + lines * lineH + 2);
    }
    size_t start = 0;
    for (Integer k = 0; k < lines; ++k) {
      const size_t lf = text.find('\n', start);
      const String line = text.substr(start, lf == String::npos ? String::npos : lf - start);
      const Integer lw = Canvas->TextWidth(line);
      Integer indent = 0;
      // Each line is aligned within the widest line's width.
      if (align == taRightJustify)
        indent = width - lw;
      else if (align == taCenter)
        indent = (width - lw) / 2;
      Canvas->TextOut(x + indent, y + k * lineH, line);
      start = lf == String::npos ? text.size() : lf + 1;
    }
  }
  // The brush goes back to solid, as the figure kinds also leave it.
  Canvas->Brush()->SetStyle(bsSolid);
}
