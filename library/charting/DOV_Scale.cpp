// The axis control's core (DOV_Scale.h): the range rules every axis shares, the control's life
// cycle and settings, the transform between values and pixels, and the painting: into the
// control's image or onto a foreign canvas, the base line, the caption and each tick. Which
// ticks an axis has and what they say is the other parts' job: the ticks of linear and seconds
// axes (DOV_Scale_ticks.cpp), logarithmic axes (DOV_Scale_logarithmic.cpp), date/time axes
// (DOV_Scale_datetime.cpp), the forms of the labels (DOV_Scale_labels.cpp) and where they stand
// (DOV_Scale_placing.cpp); the mouse pans and zooms in DOV_Scale_mouse.cpp. What the parts
// share is in DOV_Scale_internal.h.
//
// Contract: a setter that changes what is shown paints at once unless SuppressPaint is set
// (one that moves the range's ends or the axis' length adjusts the transform first); a range
// is taken only where UsableRange holds and, on a logarithmic axis, neither end lies below the
// floor; R2M reckons each pixel from the range's ends, not from the rounded k and d, clamped
// to the 32-bit range (a NaN to 0); a tick beyond the control along the axis is neither drawn
// nor reported.
#include "DOV_Scale.h"

#include <algorithm>
#include <cmath>

#include "DOV_Scale_internal.h"
#include "DOV_zodoza_clip.h"

namespace {

constexpr Double kMaxPixel = 2147483647.0;  // pixels are clamped to the 32-bit range
constexpr Integer kLongTickY = 6, kLongTickX = 7, kShortTick = 4;

// A NaN pixel (a transform without a usable scale) rounds to 0.
Integer RoundPixel(Double p) { return p != p ? 0 : ZOdozaMath::ToPixel(p, -kMaxPixel, kMaxPixel); }

}  // namespace

// ---- range rules -------------------------------------------------------------------------------
bool UsableRange(Double Low, Double High) { return std::isfinite(High - Low); }

bool LogarithmicAllowed(Double Low, Double High, TFigType LabelType, bool Loading) {
  if (Loading) {
    const auto tooSmall = [](Double v) { return v > 0 && v < kLogFloor; };
    return !tooSmall(Low) && !tooSmall(High);
  }
  return Low >= kLogFloor && High >= kLogFloor && LabelType != ftDateTime;
}

// ---- TScale: life cycle ------------------------------------------------------------------------
TScale::TScale(TComponent* AOwner) : TCustomControl(AOwner) { Init(); }

TScale::TScale(TComponent* AOwner, THelper) : TCustomControl(AOwner, TNoWidget{}) { Init(); }

void TScale::Init() {
  FSuppressPaint = true;
  FDTFormat = std::make_unique<TDTLabel>();
  TCustomControl::SetBounds(Left(), Top(), 400, 400);
  ResetComp();
}

TScale::~TScale() { FDTFormat->OnChange = nullptr; }

void TScale::ResetComp() {
  FSuppressPaint = true;
  FScaleType = sctXB;
  FRangeLow = 0;
  FRangeHigh = 100;
  FAxLog = false;
  FTransf_k = 1;
  FTransf_d = 0;
  FMarginTop = FMarginBottom = FMarginLeft = FMarginRight = 20;
  FNumTicks = 3;
  FTickCount = 0;
  FScaleTickPos.assign(MaxTickPos, 0);
  FShortTicks = true;
  FDecPlaces = -2;
  FLabelType = ftNum;
  FUserTicktext.clear();
  FUnitLabel.clear();
  FLblPosX = FLblPosY = 4;
  FLblAlign = taCenter;
  FLblAnchor = uaSclTopLft;
  FDrawBaseLine = true;
  FTransparent = false;
  FColorFG = clBlack;
  FColorBG = clBtnFace;
  FFrameStyle = fsLowered;
  FColorScheme = csBWG;
  FColBlackLine = clBlack;
  FColGrayLine = 0x808080;
  FColWhiteLine = 0xFFFFFF;
  FMouseAction = maNone;
  FMAnchorX = FMAnchorY = 0;
  FMAnchorWorldLow = FMAnchorWorldHigh = 0;
  FLButtonWasDown = false;
  FIsHelper = false;
  FForCvPosX = FForCvPosY = 0;
  FDTFormat->OnChange = nullptr;
  FDTFormat->SetTimeFormat(tfHHMMSS);
  FDTFormat->SetDateSeparator('-');
  FDTFormat->SetTimeSeparator(':');
  FDTFormat->SetYearLength(ylYYYY);
  FDTFormat->SetMonthName(true);
  FDTFormat->SetDateForTime(dtOnePerDay);
  FDTFormat->SetDAteOrder(doDDMMYY);
  FDTFormat->OnChange = [this](TObject* Sender) { Changed(Sender); };
  AdjustScalePars();
}

void TScale::CreateWnd() {
  TCustomControl::CreateWnd();
  FSuppressPaint = false;
  Invalidate();  // the new window shows the scale as soon as it is painted
}

void TScale::Loaded() {
  TCustomControl::Loaded();
  AdjustScalePars();
  TriggerPaint();
}

void TScale::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  AdjustScalePars();
  TriggerPaint();
}

void TScale::AssignTo(TPersistent* Dest) {
  if (auto* d = dynamic_cast<TScale*>(Dest))
    d->Assign(this);
  else
    TCustomControl::AssignTo(Dest);
}

void TScale::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TScale*>(Source);
  if (s == nullptr) {
    TCustomControl::Assign(Source);
    return;
  }
  FFrameStyle = s->FFrameStyle;
  FColorBG = s->FColorBG;
  FColorFG = s->FColorFG;
  FColBlackLine = s->FColBlackLine;
  FColGrayLine = s->FColGrayLine;
  FColWhiteLine = s->FColWhiteLine;
  FColorScheme = s->FColorScheme;
  OnScaleTickDrawn = s->OnScaleTickDrawn;
  OnBeforeTickLabel = s->OnBeforeTickLabel;
  FAxLog = s->FAxLog;
  FTransf_k = s->FTransf_k;
  FTransf_d = s->FTransf_d;
  FRangeHigh = s->FRangeHigh;
  FRangeLow = s->FRangeLow;
  FShortTicks = s->FShortTicks;
  FTickCount = s->FTickCount;
  FNumTicks = s->FNumTicks;
  FDecPlaces = s->FDecPlaces;
  FDrawBaseLine = s->FDrawBaseLine;
  FTransparent = s->FTransparent;
  FLabelType = s->FLabelType;
  FDTFormat->Assign(s->FDTFormat.get());
  FMarginTop = s->FMarginTop;
  FMarginBottom = s->FMarginBottom;
  FMarginLeft = s->FMarginLeft;
  FMarginRight = s->FMarginRight;
  FLblPosX = s->FLblPosX;
  FLblPosY = s->FLblPosY;
  FUserTicktext = s->FUserTicktext;
  FScaleInscript = s->FScaleInscript;
  FScaleTickPos = s->FScaleTickPos;
  FUnitLabel = s->FUnitLabel;
  FLblAnchor = s->FLblAnchor;
  FLblAlign = s->FLblAlign;
  FForCvPosX = s->FForCvPosX;
  FForCvPosY = s->FForCvPosY;
  FScaleType = s->FScaleType;
  FIsHelper = s->FIsHelper;
  OnBeforeScaleRendered = s->OnBeforeScaleRendered;
  OnAfterScaleRendered = s->OnAfterScaleRendered;
  FSuppressPaint = s->FSuppressPaint;
  TriggerPaint();
}

// ---- transform -------------------------------------------------------------------------------
void TScale::AdjustScalePars() {
  if (IsLoading() || FRangeHigh == FRangeLow) return;
  const bool horiz = Horizontal();
  const Double L =
      horiz ? Width() - FMarginLeft - FMarginRight - 1 : Height() - FMarginTop - FMarginBottom - 1;
  if (L <= 0) {
    FTransf_k = 0;
    FTransf_d = (horiz ? Width() : Height()) / 2;
    return;
  }
  Double lo = FRangeLow, hi = FRangeHigh;
  if (FAxLog) {
    if (lo <= 0 || hi <= 0) return;  // no logarithm: the old transform stays
    lo = std::log(lo);
    hi = std::log(hi);
  }
  if (horiz) {
    FTransf_k = L / (hi - lo);
    FTransf_d = FMarginLeft - FTransf_k * lo;
  } else {
    FTransf_k = L / (lo - hi);
    FTransf_d = FMarginTop - FTransf_k * hi;
  }
}

Integer TScale::R2M(Double Value) const {
  Double p;
  if (!FAxLog || Value >= kLogFloor) {  // the floor itself is on the scale
    // Reckoned from the range's ends: k * v + d takes the rounding of k * v, pixels off on a
    // range a few units of the last place wide, and overflows on one near the smallest
    // doubles. The transform serves where the range has no scale of its own (a logarithmic
    // axis loaded over a range reaching 0 keeps the one before).
    Double a = FRangeLow, b = FRangeHigh, v = Value;
    if (FAxLog && std::fabs(b - a) <= 0.5 * std::min(a, b)) {
      // A range of less than a factor of 1.5 from its low end: the logarithms' difference
      // would lose the digits the ends differ by, log1p keeps them.
      v = std::log1p((v - a) / a);
      b = std::log1p((b - a) / a);
      a = 0;
    } else if (FAxLog) {
      a = std::log(a);
      b = std::log(b);
      v = std::log(v);
    }
    const Double length = Horizontal() ? Width() - FMarginLeft - FMarginRight - 1
                                       : Height() - FMarginTop - FMarginBottom - 1;
    if (!(length > 0 && std::isfinite(b - a) && a != b))
      p = FTransf_k * v + FTransf_d;
    else if (Horizontal())
      p = FMarginLeft + (v - a) / (b - a) * length;
    else
      p = FMarginTop + (b - v) / (b - a) * length;
  } else if (Horizontal()) {
    p = FRangeHigh >= FRangeLow ? 0 : Width();
  } else {
    p = FRangeHigh >= FRangeLow ? Height() : 0;
  }
  return RoundPixel(p);
}

Double TScale::M2R(Integer Pixel) const {
  if (FTransf_k == 0) return Center();
  const Double u = (Pixel - FTransf_d) / FTransf_k;
  return FAxLog ? std::exp(u) : u;
}

Double TScale::GetTickPos(Integer ix) const {
  if (ix < 1 || ix > FTickCount) return 0;
  return FScaleTickPos[static_cast<size_t>(ix - 1)];
}

// ---- setters ---------------------------------------------------------------------------------
void TScale::SetMarginTop(Integer Value) {
  FMarginTop = std::max(Value, 0);
  AdjustScalePars();
  TriggerPaint();
}

void TScale::SetMarginBottom(Integer Value) {
  FMarginBottom = std::max(Value, 0);
  AdjustScalePars();
  TriggerPaint();
}

void TScale::SetMarginLeft(Integer Value) {
  FMarginLeft = std::max(Value, 0);
  AdjustScalePars();
  TriggerPaint();
}

void TScale::SetMarginRight(Integer Value) {
  FMarginRight = std::max(Value, 0);
  AdjustScalePars();
  TriggerPaint();
}

void TScale::SetScaleType(TScaleType Value) {
  if (Value == FScaleType) return;
  FScaleType = Value;
  AdjustScalePars();
  TriggerPaint();
}

void TScale::SetRangeLow(Double Value) {
  if (Value == FRangeHigh)
    StoreRange(Value, Value + 1);
  else
    StoreRange(Value, FRangeHigh);
}

void TScale::SetRangeHigh(Double Value) {
  if (Value == FRangeLow)
    StoreRange(Value - 1, Value);
  else
    StoreRange(FRangeLow, Value);
}

void TScale::SetRange(Double LowVal, Double HighVal) {
  StoreRange(LowVal, LowVal == HighVal ? LowVal + 1 : HighVal);
}

void TScale::StoreRange(Double Low, Double High) {
  // A logarithmic axis shows nothing below its floor: such an end is refused as the switch to
  // a logarithmic axis over it is (while loading, the switch may have come first).
  if (!UsableRange(Low, High) ||
      (FAxLog && !IsLoading() && !(Low >= kLogFloor && High >= kLogFloor)))
    return;
  FRangeLow = Low;
  FRangeHigh = High;
  AdjustScalePars();
  TriggerPaint();
}

void TScale::SetLogarithmic(bool Value) {
  if (!Value || LogarithmicAllowed(FRangeLow, FRangeHigh, FLabelType, IsLoading())) FAxLog = Value;
  AdjustScalePars();
  TriggerPaint();
}

void TScale::SetDecPlaces(Integer Value) {
  FDecPlaces = std::clamp(Value, -3, 12);
  AdjustScalePars();
  TriggerPaint();
}

void TScale::SetLabelType(TFigType Value) {
  FLabelType = Value;
  if (Value == ftDateTime) {
    FAxLog = false;
    AdjustScalePars();
  }
  if (Value == ftTime) FDecPlaces = 4;
  TriggerPaint();
}

void TScale::SetMinTicks(Integer Value) {
  FNumTicks = Value == 0 ? 0 : std::clamp(Value, 2, 10);
  TriggerPaint();
}

void TScale::SetShortTicks(bool Value) {
  if (Value == FShortTicks) return;
  FShortTicks = Value;
  TriggerPaint();
}

void TScale::SetColorScale(TColor Value) {
  if (Value == FColorFG) return;
  FColorFG = Value;
  TriggerPaint();
}

void TScale::SetColorBackGnd(TColor Value) {
  if (Value == FColorBG) return;
  FColorBG = Value;
  TriggerPaint();
}

void TScale::SetIsHelperComponent(bool Value) {
  if (Value == FIsHelper) return;
  FIsHelper = Value;
  TriggerPaint();
}

void TScale::SetFrameStyle(TFrameStyle Value) {
  if (Value == FFrameStyle) return;
  FFrameStyle = Value;
  TriggerPaint();
}

void TScale::SetColorScheme(TColorScheme Value) {
  if (Value == FColorScheme) return;
  FColorScheme = Value;
  FColGrayLine = Value == csSystem ? clBtnShadow : 0x808080;
  FColWhiteLine = Value == csSystem ? clBtnHighlight : 0xFFFFFF;
  TriggerPaint();
}

void TScale::SetDateFormat(TDTLabel* Value) {
  FDTFormat->Assign(Value);
  TriggerPaint();
}

#define KESTAL_STORE_AND_PAINT(Setter, Type, Field) \
  void TScale::Setter(Type Value) {                 \
    Field = Value;                                  \
    TriggerPaint();                                 \
  }
KESTAL_STORE_AND_PAINT(SetCaption, const String&, FUnitLabel)
KESTAL_STORE_AND_PAINT(SetCaptionPosX, Integer, FLblPosX)
KESTAL_STORE_AND_PAINT(SetCaptionPosY, Integer, FLblPosY)
KESTAL_STORE_AND_PAINT(SetCaptionAlignment, TAlignment, FLblAlign)
KESTAL_STORE_AND_PAINT(SetCaptionAnchor, TScaleUnitAnchor, FLblAnchor)
KESTAL_STORE_AND_PAINT(SetShowBaseLine, bool, FDrawBaseLine)
KESTAL_STORE_AND_PAINT(SetTransparent, bool, FTransparent)
KESTAL_STORE_AND_PAINT(SetUserTickText, const String&, FUserTicktext)
KESTAL_STORE_AND_PAINT(SetScaleInscript, const String&, FScaleInscript)
KESTAL_STORE_AND_PAINT(SetForeignCanvasPosX, Integer, FForCvPosX)
KESTAL_STORE_AND_PAINT(SetForeignCanvasPosY, Integer, FForCvPosY)
#undef KESTAL_STORE_AND_PAINT

void TScale::SetSuppressPaint(bool Value) {
  if (Value == FSuppressPaint) return;
  FSuppressPaint = Value;
  if (!Value) TriggerPaint();
}

void TScale::UseForeignCanvas(TCanvas* ForeignCv, Integer x, Integer y) {
  FForeignCv = ForeignCv;
  FForCvPosX = x;
  FForCvPosY = y;
}

void TScale::ForcePaint() {
  const bool saved = FSuppressPaint;
  FSuppressPaint = false;
  TriggerPaint();
  FSuppressPaint = saved;
}

void TScale::Changed(TObject*) { TriggerPaint(); }

void TScale::TriggerPaint() {
  if (FTransparent && !FIsHelper)
    Invalidate();
  else
    Repaint();
}

// ---- painting --------------------------------------------------------------------------------
void TScale::Paint() {
  if (!Visible() || IsLoading() || FSuppressPaint) return;
  TCanvas* target = FForeignCv != nullptr ? FForeignCv : Canvas();
  const Integer offX = FForeignCv != nullptr ? FForCvPosX : 0;
  const Integer offY = FForeignCv != nullptr ? FForCvPosY : 0;
  target->SetFont(Font());
  if (OnBeforeScaleRendered) OnBeforeScaleRendered(this, target);
  if (FTransparent) {
    target->Pen()->SetColor(FColorFG);
    RenderOnto(target, offX, offY);
    if (OnAfterScaleRendered) OnAfterScaleRendered(this, target);
    return;
  }
  TBitmap bmp(Width(), Height());
  TCanvas* cv = bmp.Canvas();
  cv->SetFont(Font());
  cv->Pen()->SetColor(FColorBG);
  cv->Brush()->SetColor(FColorBG);
  cv->Brush()->SetStyle(bsSolid);
  cv->Rectangle(0, 0, Width(), Height());
  cv->Pen()->SetColor(FColorFG);
  RenderOnto(cv, 0, 0);
  if (OnAfterScaleRendered) OnAfterScaleRendered(this, cv);
  DrawFrame(cv, FFrameStyle, 0, 0, Width() - 1, Height() - 1, FColWhiteLine, 0xC0C0C0, FColGrayLine,
            FColBlackLine, FColBlackLine);
  target->Draw(FForeignCv != nullptr ? FForCvPosX : 0, FForeignCv != nullptr ? FForCvPosY : 0,
               &bmp);
}

void TScale::RenderOnto(TCanvas* Canvas, Integer OffX, Integer OffY) {
  const Integer first = FScaleType == sctXB || FScaleType == sctXT ? FMarginLeft : FMarginTop;
  const Integer last = Horizontal() ? Width() - FMarginRight - 1 : Height() - FMarginBottom - 1;
  Integer base = 0;
  switch (FScaleType) {
    case sctXB: base = OffY + Height() - FMarginBottom - 1; break;
    case sctXT: base = OffY + FMarginTop; break;
    case sctYL: base = OffX + FMarginLeft; break;
    case sctYR: base = OffX + Width() - FMarginRight - 1; break;
  }
  if (Horizontal())
    DrawXScale(Canvas, base);
  else
    DrawYScale(Canvas, base);
  if (!FDrawBaseLine) return;
  if (Horizontal()) {
    Canvas->MoveTo(first, base);
    Canvas->LineTo(last, base);
  } else {
    Canvas->MoveTo(base, first);
    Canvas->LineTo(base, last);
  }
}

// ---- drawing the ticks -----------------------------------------------------------------------
void TScale::DrawYScale(TCanvas* Canvas, Integer x) { DrawScale(Canvas, x); }

void TScale::DrawXScale(TCanvas* Canvas, Integer y) {
  if (FNumTicks != 0) FNumTicks = std::clamp(FNumTicks, 2, 20);
  DrawScale(Canvas, y);
}

void TScale::DrawScale(TCanvas* Canvas, Integer Base) {
  Canvas->Brush()->SetStyle(FTransparent ? bsClear : bsSolid);
  FTickCount = 0;
  FScaleTickPos.assign(MaxTickPos, 0);
  if (FLabelType == ftDateTime) {
    DrawDateTimeTicks(Canvas, Base);
  } else if (FLabelType != ftTime || !DrawTimeTicks(Canvas, Base)) {
    if (FAxLog)
      DrawLogTicks(Canvas, Base);
    else
      DrawLinearTicks(Canvas, Base);
  }
  DrawCaption(Canvas, Base);
}

void TScale::DrawCaption(TCanvas* Canvas, Integer Base) {
  if (FUnitLabel.empty()) return;
  Integer ax, ay;
  if (Horizontal()) {
    Integer b = FMarginLeft;
    if (FLblAnchor == uaSclCenter) b = FMarginLeft + (Width() - FMarginLeft - FMarginRight) / 2;
    if (FLblAnchor == uaSclBotRgt) b = Width() - FMarginRight;
    ax = FLblPosX + b;
    ay = Base + FLblPosY;
  } else {
    Integer a = FMarginTop;
    if (FLblAnchor == uaSclCenter) a = FMarginTop + (Height() - FMarginTop - FMarginBottom) / 2;
    if (FLblAnchor == uaSclBotRgt) a = Height() - FMarginBottom;
    ax = Base + FLblPosX;
    ay = FLblPosY + a;
  }
  const Integer w = LabelWidth(Canvas, FUnitLabel);
  if (FLblAlign == taRightJustify) ax -= w;
  if (FLblAlign == taCenter) ax -= w / 2;
  Canvas->TextOut(ax, ay, FUnitLabel);
}

bool TScale::OnAxis(Double v) const {
  // Less than half a pixel beyond either end, reckoned from the range (the transform of a
  // range a few units of the last place wide does not hold a double).
  const Double length = Horizontal() ? Width() - FMarginLeft - FMarginRight - 1
                                     : Height() - FMarginTop - FMarginBottom - 1;
  if (length < 0) return false;
  Double a = FRangeLow, b = FRangeHigh;
  if (FAxLog) {
    if (!(a > 0 && b > 0 && v > 0)) return false;
    a = std::log(a);
    b = std::log(b);
    v = std::log(v);
  }
  const Double along = (v - a) / (b - a) * length;  // pixels from RangeLow's end
  return along > -0.5 && along < length + 0.5;
}

void TScale::RecordTick(Double v) {
  if (FTickCount >= MaxTickPos) return;
  FScaleTickPos[static_cast<size_t>(FTickCount)] = v;
  ++FTickCount;
}

void TScale::DrawTick(TCanvas* Canvas, Integer Base, Double v, bool Long) {
  const Integer p = R2M(v);
  // A range a few units of the last place wide has ticks a pixel beyond its ends.
  if (p < 0 || p >= (Horizontal() ? Width() : Height())) return;
  const Integer len = !Long ? kShortTick : Horizontal() ? kLongTickX : kLongTickY;
  switch (FScaleType) {
    case sctYL:
      Canvas->MoveTo(Base, p);
      Canvas->LineTo(Base + len, p);
      break;
    case sctYR:
      Canvas->MoveTo(Base, p);
      Canvas->LineTo(Base - len, p);
      break;
    case sctXT:
      Canvas->MoveTo(p, Base);
      Canvas->LineTo(p, Base + len);
      break;
    case sctXB:
      Canvas->MoveTo(p, Base);
      Canvas->LineTo(p, Base - len);
      break;
  }
  if (!OnScaleTickDrawn) return;
  if (Horizontal())
    OnScaleTickDrawn(this, Canvas, FScaleType, v, p, Base);
  else
    OnScaleTickDrawn(this, Canvas, FScaleType, v, Base, p);
}
