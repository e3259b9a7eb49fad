// Panning and zooming an axis with the mouse: a drag with the left button inside the axis'
// length pans or zooms the range as MouseAction says, reckoned from the point and the range the
// drag began with; a double click switches between panning and zooming. Rescale holds the
// arithmetic for every axis area (the chart's layers take it too).
//
// Contract: a drag changes the range only through SetRange, whose rules refuse an unusable
// range, paints once per move and then fires OnZoomPan; Rescale reads nothing but its
// arguments, so the chart and the control pan and zoom alike.
#include <cmath>

#include "DOV_Scale.h"

// ---- pan and zoom arithmetic -------------------------------------------------------------------
bool Rescale(Integer X, Integer Y, Integer AnchorX, Integer AnchorY, Integer Width, Integer Height,
             Integer MarginLeft, Integer MarginRight, Integer MarginTop, Integer MarginBottom,
             Double AnchorLow, Double AnchorHigh, TMouseActMode MouseAction, TScaleType ScaleType,
             bool Logarithmic, Double RangeLow, Double RangeHigh, Double& NewLow, Double& NewHigh) {
  if (MouseAction != maPan && MouseAction != maZoom && MouseAction != maZoomDrag) return false;
  if (ScaleType != sctXB && ScaleType != sctXT && ScaleType != sctYL && ScaleType != sctYR)
    return true;
  const bool horiz = ScaleType == sctXB || ScaleType == sctXT;
  const Double AL = AnchorLow, AH = AnchorHigh, Lo = RangeLow, Hi = RangeHigh;
  const Double Lh = Width - MarginLeft - MarginRight;
  const Double Lv = Height - MarginTop - MarginBottom;
  const Double G = Logarithmic ? std::sqrt(AL * AH) : 0;
  NewLow = AL;
  NewHigh = AH;
  switch (MouseAction) {
    case maPan:
      if (horiz) {
        if (!Logarithmic) {
          const Double s = (X - AnchorX) * (Hi - Lo) / Lh;
          NewLow = AL - s;
          NewHigh = AH - s;
        } else {
          const Double q = std::exp(std::log(Hi / Lo) * (AnchorX - X) / Lh);
          NewLow = AL * q;
          NewHigh = AH * q;
        }
      } else if (!Logarithmic) {
        const Double s = (Y - AnchorY) * (Hi - Lo) / Lv;
        NewLow = AL + s;
        NewHigh = AH + s;
      } else {
        const Double q = std::exp(std::log(Hi / Lo) * (Y - AnchorY) / Lv);
        NewLow = AL * q;
        NewHigh = AH * q;
      }
      break;
    case maZoom:
      if (horiz) {
        if (AnchorX < Lh / 2 + MarginLeft) {  // the high end stays
          if (!Logarithmic)
            NewLow = AH - (AH - AL) * (Width - AnchorX - MarginRight) / (Width - X - MarginRight);
          else
            NewLow = G / std::exp(std::log(AH / G) * (1 + (X - AnchorX) / Lh));
        } else if (!Logarithmic) {
          NewHigh = AL + (AH - AL) * (AnchorX - MarginLeft) / (X - MarginLeft);
        } else {
          NewHigh = G * std::exp(std::log(AH / G) * (1 + (AnchorX - X) / Lh));
        }
      } else if (AnchorY > Lv / 2 + MarginTop) {  // lower half: the high end stays
        if (!Logarithmic)
          NewLow = AH - (AH - AL) * (AnchorY - MarginTop) / (Y - MarginTop);
        else
          NewLow = G / std::exp(std::log(AH / G) * (1 + (AnchorY - Y) / Lv));
      } else if (!Logarithmic) {
        NewHigh = AL + (AH - AL) * (Height - AnchorY - MarginBottom) / (Height - Y - MarginBottom);
      } else {
        NewHigh = G * std::exp(std::log(AH / G) * (1 + (Y - AnchorY) / Lv));
      }
      break;
    default: {  // maZoomDrag: symmetric about the centre of the anchor range
      const Double K = horiz ? 1 + static_cast<Double>(AnchorX - X) / Width
                             : 1 + static_cast<Double>(Y - AnchorY) / Height;
      if (!Logarithmic) {
        const Double c = (AL + AH) / 2, w = (AH - AL) * K / 2;
        NewLow = c - w;
        NewHigh = c + w;
      } else {
        const Double q = std::exp(std::log(AH / G) * K);
        NewLow = G / q;
        NewHigh = G * q;
      }
    }
  }
  return true;
}

// ---- mouse -----------------------------------------------------------------------------------
void TScale::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if ((Shift & ssLeft) == 0) return;
  const bool inside = Horizontal()
                          ? FMarginLeft < X && X < Width() - FMarginRight && 0 < Y && Y < Height()
                          : 0 < X && X < Width() && FMarginTop < Y && Y < Height() - FMarginBottom;
  if (!inside) return;
  if (!FLButtonWasDown) {
    FMAnchorX = X;
    FMAnchorY = Y;
    FMAnchorWorldLow = FRangeLow;
    FMAnchorWorldHigh = FRangeHigh;
  } else {
    Double lo = FRangeLow, hi = FRangeHigh;
    if (Rescale(X, Y, FMAnchorX, FMAnchorY, Width(), Height(), FMarginLeft, FMarginRight,
                FMarginTop, FMarginBottom, FMAnchorWorldLow, FMAnchorWorldHigh, FMouseAction,
                FScaleType, FAxLog, FRangeLow, FRangeHigh, lo, hi)) {
      const bool saved = FSuppressPaint;
      FSuppressPaint = true;
      SetRange(lo, hi);
      SetSuppressPaint(saved);
      if (OnZoomPan) OnZoomPan(this);
    }
  }
  FLButtonWasDown = true;
}

void TScale::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  FLButtonWasDown = false;
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TScale::DblClick() {
  if (FMouseAction == maPan)
    FMouseAction = maZoom;
  else if (FMouseAction == maZoom)
    FMouseAction = maPan;
  TCustomControl::DblClick();
}
