#include "DOV_Scale.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "DOV_Scale_internal.h"
#include "DOV_math1.h"
#include "DOV_zodoza_clip.h"
#include "SysUtils.h"

namespace {

constexpr Double kMaxPixel = 2147483647.0;  // pixels are clamped to the 32-bit range
constexpr Integer kLongTickY = 6, kLongTickX = 7, kShortTick = 4;
// Tick loops stop at these counts whatever the range: more long ticks than this are far
// denser than any axis can show (such an axis gets none), and a logarithmic axis spans at
// most the decades from 1e-100 to the largest double.
constexpr Double kMaxLongTicks = 10000;
constexpr Integer kMaxDecades = 410;

// A NaN pixel (a transform without a usable scale) rounds to 0.
Integer RoundPixel(Double p) { return p != p ? 0 : ZOdozaMath::ToPixel(p, -kMaxPixel, kMaxPixel); }

// The seconds-based tick steps with their subdivisions (index 1 ... 28).
struct TTimeStep {
  Double step;
  Integer sub;
};
constexpr TTimeStep kTimeSteps[29] = {
    {0, 0},    {0.001, 5}, {0.002, 4}, {0.005, 5}, {0.01, 5}, {0.02, 4}, {0.05, 5}, {0.1, 5},
    {0.2, 4},  {0.5, 5},   {1, 5},     {2, 4},     {5, 5},    {10, 5},   {20, 4},   {30, 6},
    {60, 6},   {120, 6},   {180, 6},   {300, 5},   {600, 5},  {1200, 6}, {1800, 6}, {3600, 6},
    {7200, 4}, {14400, 4}, {21600, 6}, {43200, 6}, {86400, 6}};
constexpr Integer kLastUsableTimeStep = 27;
constexpr Integer kLastMillisecondStep = 9;  // steps of 0.5 s and less show milliseconds

String Fixed(Double Value, Integer Decimals) {
  char buf[512];
  auto r = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::fixed, Decimals);
  return String(buf, r.ptr);
}

// " 1.2E+0003": sign character, mantissa with Digits decimals, four exponent digits.
String ExponentForm(Double Value, Integer Digits) {
  char buf[64];
  auto r =
      std::to_chars(buf, buf + sizeof buf, std::fabs(Value), std::chars_format::scientific, Digits);
  String s(buf, r.ptr);
  const size_t e = s.find('e');
  String mant = s.substr(0, e);
  const char esign = s[e + 1];
  String edigits = s.substr(e + 2);
  while (edigits.size() < 4) edigits = "0" + edigits;
  mant = UpperCase(mant);
  return String(Value < 0 ? "-" : " ") + mant + "E" + esign + edigits;
}

// Whether Text reads as Value within Tolerance.
bool ReadsAs(const String& Text, Double Value, Double Tolerance) {
  return std::fabs(LabelValue(Text) - Value) <= Tolerance;
}

// f times ten to the e, the nearest double where the powers of ten are exact.
Double DecadeValue(Integer f, Integer e) {
  if (e >= 0 && e <= 22) return f * std::pow(10.0, e);
  if (e < 0 && e >= -22) return f / std::pow(10.0, -e);
  return f * std::pow(10.0, e);
}

// The multiple of Step that the linear tick First is, where that is an exact integer; else 0
// (the ticks are then counted from the first).
long long FirstOrdinal(Double First, Double Step) {
  const Double k = std::nearbyint(First / Step);
  return std::fabs(k) < 4503599627370496.0 ? static_cast<long long>(k) : 0;
}

}  // namespace

namespace ScaleInternal {

String ExponentLabel(Double Value, Integer Decimals) {
  String s = ScaleText::FormatTickNumber(7 + Decimals, -1, Value);
  return s.empty() || s[0] != '*' ? s : ExponentForm(Value, Decimals);
}

}  // namespace ScaleInternal

// ---- label texts -----------------------------------------------------------------------------
namespace ScaleText {

String FormatTickNumber(Integer Width, Integer Decimals, Double Value) {
  const Integer field = std::max(Width + 2, 10);
  if (Decimals >= 0) {
    const Double a = std::fabs(Value);
    if (a > 6.64613997892457936e35 || (a != 0 && a < 1e-35)) return ExponentForm(Value, field - 9);
    String s = Fixed(Value, Decimals);
    if (static_cast<Integer>(s.size()) < Width)
      s.insert(0, static_cast<size_t>(Width) - s.size(), ' ');
    return s;
  }
  String s = ExponentForm(Value, field - 9);
  const size_t digits = s.size() - 4;  // the four exponent digits end the text
  if (s.compare(digits, 2, "00") == 0) return s.erase(digits, 2);
  s.erase(digits, 2);
  return String(s.size(), '*');
}

Integer AutoDecPlacesLin(Integer DecPlaces, Extended a, Extended b) {
  if (DecPlaces != -2 && DecPlaces != -3) return DecPlaces;
  const Extended s = std::fabs(a - b);
  if (s >= 1000000 || s <= 0.0001) return -1;
  if (s >= 100) return 0;
  return 2 - static_cast<Integer>(std::nearbyint(std::log(static_cast<Double>(s)) / 2.5));
}

Integer AutoExponentDecimals(Extended Step, Extended a, Extended b) {
  const Double top = static_cast<Double>(std::max(std::fabs(a), std::fabs(b)));
  const Double step = std::fabs(static_cast<Double>(Step));
  if (!(top > 0 && step > 0) || !std::isfinite(top)) return 1;
  // Steps are 1, 2 or 5 times a power of ten: one digit at the step's decade tells them apart.
  const Double d = std::floor(std::log10(top)) - std::floor(std::log10(step) + 1e-9);
  // Beyond 7 no label tells its neighbours apart: the short form then keeps them from running
  // into each other.
  constexpr Double MostDecimals = 7;
  if (d > MostDecimals) return 1;
  return static_cast<Integer>(std::max(d, 1.0));
}

Integer AutoDecPlacesLog(Integer DecPlaces, Extended a, Extended b) {
  if (DecPlaces != -2) return DecPlaces;
  const Extended lo = std::min(a, b), hi = std::max(a, b);
  if (hi - lo >= 1000000 || hi - lo <= 0.0001) return -1;
  if (lo >= 1) return 0;
  // A low end at or below the floor (a range made non-positive after the axis became
  // logarithmic) counts as the floor: nothing below it is on the scale.
  const Double low = std::max(std::fabs(static_cast<Double>(lo)), kLogFloor);
  return 1 - static_cast<Integer>(std::nearbyint(std::log10(low)));
}

String SecondsTickText(bool WithMilliseconds, Double Seconds) {
  // Rounded to the last unit shown before it is split: 0.9996 s is 00:00:01.000.
  const Double units = WithMilliseconds ? 1000 : 1;
  const Double total = std::nearbyint(std::fabs(Seconds) * units);
  const String sign = Seconds < 0 && total > 0 ? "-" : " ";
  const Double whole = std::floor(total / units);
  const Double ms = total - whole * units;
  const Double h = std::floor(whole / 3600);
  const Double m = std::floor((whole - 3600 * h) / 60);
  const Double s = whole - 3600 * h - 60 * m;
  auto two = [](Double v) {
    String t = Fixed(v, 0);
    return t.size() < 2 ? "0" + t : t;
  };
  String text = sign + two(h) + ":" + two(m) + ":" + two(s);
  if (WithMilliseconds) {
    String z = Fixed(ms, 0);
    while (z.size() < 3) z = "0" + z;
    text += "." + z;
  }
  return text;
}

String ExtractUserText(const String& Text, Integer ix) {
  if (ix <= 0 || Text.empty()) return "";
  size_t start = 0;
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != '|') continue;
    --ix;
    if (ix <= 0) return Text.substr(start, i - start);
    start = i + 1;
  }
  return Text.substr(start);
}

String AddScaleInscription(const String& Value, const String& Inscription) {
  if (Value.empty()) return "";
  const size_t amp = Inscription.find('&');
  if (amp == String::npos) return Inscription + Value;
  return Inscription.substr(0, amp) + Value + Inscription.substr(amp + 1);
}

}  // namespace ScaleText

// ---- range rules -------------------------------------------------------------------------------
bool UsableRange(Double Low, Double High) { return std::isfinite(High - Low); }

bool LogarithmicAllowed(Double Low, Double High, TFigType LabelType, bool Loading) {
  if (Loading) {
    const auto tooSmall = [](Double v) { return v > 0 && v < kLogFloor; };
    return !tooSmall(Low) && !tooSmall(High);
  }
  return Low >= kLogFloor && High >= kLogFloor && LabelType != ftDateTime;
}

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

// ---- numbers ---------------------------------------------------------------------------------
String TScale::NumberLabel(Double v, TLabelForm Form) const {
  if (Form.Exponent) return ExponentLabel(v, Form.Decimals);
  String text = ScaleText::FormatTickNumber(1, Form.Decimals, v);
  if (text.size() <= kMaxLabelLength || IsAutomaticLabel()) return text;
  // Decimals set by the user that the length does not hold: as many as it holds, rounded;
  // where not even the integer digits fit, the exponent form.
  for (Integer d = Form.Decimals - 1; d >= 0; --d) {
    text = ScaleText::FormatTickNumber(1, d, v);
    if (text.size() <= kMaxLabelLength) return text;
  }
  return ExponentLabel(v, std::clamp<Integer>(Form.Decimals, 1, 7));
}

String TScale::LinearNumber(Double& v, TLabelForm Form) const {
  if (std::fabs(v / (FRangeHigh - FRangeLow)) >= 1e-14) return NumberLabel(v, Form);
  v = 0;
  return ScaleText::FormatTickNumber(1, Form.Exponent ? -1 : Form.Decimals, 0);
}

String TScale::UserLabel(Integer LabelNo) const {
  const Integer fields =
      static_cast<Integer>(std::count(FUserTicktext.begin(), FUserTicktext.end(), '|')) + 1;
  return LabelNo <= fields ? ScaleText::ExtractUserText(FUserTicktext, LabelNo) : String();
}

TScale::TTickLabels TScale::LinearLabels(const std::vector<Double>& Ticks,
                                         const std::vector<size_t>& On, TLabelForm Form) const {
  TTickLabels labels;
  for (const size_t j : On) {
    TTickLabel label{j, Ticks[j], R2M(Ticks[j]), String(), 0};
    const String number = LinearNumber(label.Value, Form);
    if (FLabelType == ftUserText) {
      label.Text = UserLabel(static_cast<Integer>(j) + 1);
    } else {
      label.Text = ScaleText::AddScaleInscription(number, FScaleInscript);
      label.Numeric = true;
      label.Reads = LabelValue(number);
    }
    if (!label.Text.empty()) labels.push_back(std::move(label));
  }
  return labels;
}

bool TScale::LabelsFit(TCanvas* Canvas, const std::vector<Double>& Ticks, TLabelForm Form,
                       const std::vector<size_t>& On, bool CheckLength, TTickLabels& Labels) const {
  if (On.empty()) return false;
  if (CheckLength)
    for (const size_t j : On) {
      Double v = Ticks[j];
      if (LinearNumber(v, Form).size() > kMaxLabelLength) return false;
    }
  Labels = LinearLabels(Ticks, On, Form);
  if (FittingLabelsMeet(Canvas, Labels)) return false;
  Labels = FittingLabels(Canvas, Labels);
  return !Labels.empty() && LabelsKeepRules(Canvas, Labels);
}

TScale::TTickLabels TScale::PlanLinearLabels(TCanvas* Canvas, const std::vector<Double>& Ticks,
                                             Double Step, Integer dp) const {
  if (Ticks.empty()) return {};
  const bool automatic = IsAutomaticLabel() && FLabelType != ftUserText;
  // The form the range's span gives (DecPlaces -2, -3) or the one the user set. The automatic
  // exponent form carries the digits that tell neighbouring ticks apart; an exponent form set
  // by the user has one decimal, and more only where that tells no two ticks apart.
  TLabelForm given{dp < 0, dp < 0 ? 1 : dp};
  const bool userExponent = !automatic && FLabelType != ftUserText && dp < 0;
  if (dp < 0 && automatic)
    given.Decimals = ScaleText::AutoExponentDecimals(Step, FRangeLow, FRangeHigh);
  // The ticks on the multiples of n steps, so that n ticks in a row hold one label.
  const long long first = FirstOrdinal(Ticks[0], Step);
  auto on = [&](long long n) {
    std::vector<size_t> r;
    for (size_t j = 0; j < Ticks.size(); ++j)
      if ((first + static_cast<long long>(j)) % n == 0) r.push_back(j);
    return r;
  };
  // The given form, on every tick where the labels keep the rules, else on every n-th, n as
  // small as it can be. With automatic decimals, where the given form cannot keep them on two
  // ticks or more, the fixed form and then the exponent form with the digits that distance
  // needs take its place (for the user's exponent form, only the latter). A lone label is the
  // last resort: in the given form where that reads right, else the shortest that does.
  Double top = 0;
  for (const Double v : Ticks) top = std::max(top, std::fabs(v));
  const Integer topDecade = top > 0 ? static_cast<Integer>(std::floor(std::log10(top))) : 0;
  enum TFormKind { fkGiven, fkFixed, fkExponent };
  auto formOf = [&](TFormKind kind, long long n) {
    if (kind == fkGiven) return given;
    // The fixed or the exponent form with the digits that labels n steps apart need.
    const Double distance = static_cast<Double>(n) * std::fabs(Step);
    const Integer decade = static_cast<Integer>(std::floor(std::log10(distance) + 1e-9));
    return kind == fkExponent ? TLabelForm{true, std::max(topDecade - decade, 1)}
                              : TLabelForm{false, std::max(-decade, 0)};
  };
  TTickLabels labels, lone;
  std::vector<size_t> before;  // the last ticks of the given form's labels
  for (const TFormKind kind : {fkGiven, fkFixed, fkExponent}) {
    if (kind == fkFixed && !automatic) continue;
    if (kind == fkExponent && !automatic && !userExponent) continue;
    std::vector<size_t> set;
    for (long long n = 1; n <= kMostEvery; n = NextEvery(n)) {
      std::vector<size_t> next = on(n);
      // Once a count labels one tick, greater ones label that one or none.
      if (next.empty() || next == set || (kind != fkGiven && next.size() < 2)) break;
      set = std::move(next);
      if (kind == fkGiven) before = set;
      const TLabelForm form = formOf(kind, n);
      if (form.Decimals > 16) continue;  // far beyond what the length holds
      const bool fits = LabelsFit(Canvas, Ticks, form, set, automatic, labels);
      if (fits && labels.size() >= 2) return labels;
      if (fits && set.size() < 2) {
        lone = labels;
        break;
      }
    }
  }
  if (!lone.empty()) return lone;
  if (!automatic) {
    // The first tick, of the last count's and then of the others, whose label in the user's
    // form reads right and fits.
    std::vector<size_t> order = before;
    for (size_t j = 0; j < Ticks.size(); ++j)
      if (std::find(before.begin(), before.end(), j) == before.end()) order.push_back(j);
    lone = LoneTicksLabels(Canvas, LinearLabels(Ticks, order, given));
    if (!lone.empty() || FLabelType == ftUserText) return lone;
  }
  return ShortestReadableLabel(Canvas, Ticks, userExponent);
}

// A copy: a handler of the drawing may repaint the axis while its labels are drawn.
TScale::TTickLabels TScale::LinearLabelPlan(TCanvas* Canvas, const std::vector<Double>& Ticks,
                                            Double Step, Integer dp) {
  const TFont* font = Canvas->Font();
  std::vector<Double> numbers = Ticks;
  for (const Double v :
       {Step, static_cast<Double>(dp), FRangeLow, FRangeHigh, FTransf_k, FTransf_d,
        static_cast<Double>(FAxLog), static_cast<Double>(FScaleType),
        static_cast<Double>(FLabelType), static_cast<Double>(FDecPlaces),
        static_cast<Double>(Width()), static_cast<Double>(Height()),
        static_cast<Double>(font->Height()), static_cast<Double>(font->PixelsPerInch()),
        static_cast<Double>(font->Style().Bits()), static_cast<Double>(Ticks.size())})
    numbers.push_back(v);
  std::vector<String> texts{FScaleInscript, FUserTicktext, font->Name()};
  const auto bits = [](Double v) { return std::bit_cast<std::uint64_t>(v); };
  TLinearPlan& plan = FLinearPlan;
  if (plan.Valid && texts == plan.Texts &&
      std::equal(numbers.begin(), numbers.end(), plan.Numbers.begin(), plan.Numbers.end(),
                 [&](Double a, Double b) { return bits(a) == bits(b); }))
    return plan.Labels;
  plan.Labels = PlanLinearLabels(Canvas, Ticks, Step, dp);
  plan.Numbers = std::move(numbers);
  plan.Texts = std::move(texts);
  plan.Valid = true;
  return plan.Labels;
}

TScale::TTickLabels TScale::ShortestReadableLabel(TCanvas* Canvas, const std::vector<Double>& Ticks,
                                                  bool ExponentOnly) const {
  const Double half = std::fabs(FRangeHigh - FRangeLow) / 2;
  struct TCandidate {
    size_t Tick;
    TLabelForm Form;
    size_t Length;
    Double Miss;
  };
  std::vector<TCandidate> candidates;
  for (size_t j = 0; j < Ticks.size(); ++j)
    for (const bool exponent : {false, true})
      // Each form's labels grow with their decimals: the first that reads is its shortest.
      for (Integer d = exponent ? 1 : 0; d <= 16 && (exponent || !ExponentOnly); ++d) {
        Double v = Ticks[j];
        const String text = LinearNumber(v, TLabelForm{exponent, d});
        const Double miss = std::fabs(LabelValue(text) - v);
        if (!(miss <= half)) continue;
        candidates.push_back({j, TLabelForm{exponent, d}, text.size(), miss});
        break;
      }
  // The shortest, the nearest among those as long; the first of them that fits.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const TCandidate& a, const TCandidate& b) {
                     return a.Length < b.Length || (a.Length == b.Length && a.Miss < b.Miss);
                   });
  for (const TCandidate& c : candidates) {
    TTickLabels label = FittingLabels(Canvas, LinearLabels(Ticks, {c.Tick}, c.Form));
    if (!label.empty()) return label;
  }
  return {};
}

String TScale::LogNumber(Integer f, Integer e, Integer dp, bool Exponent) const {
  if (dp == -3) return f == 1 ? ScaleText::FormatTickNumber(1, 0, e) : "";
  const Double v = DecadeValue(f, e);
  if (dp == -1 || Exponent) return ExponentLabel(v, 1);
  String text = NumberLabel(v, TLabelForm{false, dp});
  // A decade the user's decimals cannot write (0.000 for 1e-6) in the exponent form, exact.
  if (!ReadsAs(text, v, 1e-9 * std::fabs(v))) return ExponentLabel(v, 1);
  if (FDecPlaces == -2 && text.find('.') != String::npos &&
      text.find_first_of("eE") == String::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  return text;
}

// ---- ticks -------------------------------------------------------------------------------------
void TScale::DrawLinearTicks(TCanvas* Canvas, Integer Base) {
  Extended first = 0, step = 0;
  Word nsub = 1;
  CalcScalePars(FNumTicks, FRangeLow, FRangeHigh, first, step, nsub);
  const Double dir = FRangeHigh > FRangeLow ? 1 : -1;
  // MinTicks 0 steps by one; where no such step lies on the axis, or they would stand closer
  // than a pixel apart, the axis takes the steps of the fewest ticks there can be otherwise.
  // The closest two steps stand where the transform packs the values tightest: anywhere on a
  // linear axis, at the high end of a logarithmic one (a span of less than a decade).
  if (FNumTicks == 0) {
    const bool none =
        !OnAxis(static_cast<Double>(first)) && !OnAxis(static_cast<Double>(first + step));
    Double apart = std::fabs(FTransf_k);
    if (FAxLog) {
      const Double top = std::floor(std::max(FRangeLow, FRangeHigh));
      if (top - 1 >= std::min(FRangeLow, FRangeHigh))
        apart *= std::log(top / (top - 1));
      else
        apart = std::numeric_limits<Double>::infinity();  // one step at most
    }
    if (none || !(apart >= 1)) CalcScalePars(2, FRangeLow, FRangeHigh, first, step, nsub);
  }
  const Double First = static_cast<Double>(first), Step = static_cast<Double>(step);
  if (Step == 0 || !std::isfinite(First) || !std::isfinite(Step)) return;
  const Integer subs = nsub == 0 ? 1 : nsub;
  const Double SubStep = Step / subs;
  // The loops below also end by count: a step below the resolution of the values would
  // otherwise never reach RangeHigh.
  const Double longTicks = std::floor((FRangeHigh - First) / Step) + 2;
  if (!(longTicks <= kMaxLongTicks)) return;
  const Integer lastLong = static_cast<Integer>(longTicks);
  if (FShortTicks) {
    for (Integer i = 0; i <= (lastLong + 1) * subs; ++i) {
      const Double v = (First - Step) + i * SubStep;
      if (dir * (v - FRangeHigh) > 0.001 * std::fabs(SubStep)) break;
      if (dir * v < dir * FRangeLow) continue;
      RecordTick(v);
      DrawTick(Canvas, Base, v, false);
    }
  }
  std::vector<Double> ticks;
  for (Integer j = 0; j <= lastLong; ++j) {
    const Double v = First + j * Step;
    if (dir * (v - FRangeHigh) > 0.001 * std::fabs(Step)) break;
    if (OnAxis(v)) ticks.push_back(v);
  }
  const Integer dp = ScaleText::AutoDecPlacesLin(FDecPlaces, FRangeHigh, FRangeLow);
  const TTickLabels labels =
      FLabelType == ftNoFigs ? TTickLabels{} : LinearLabelPlan(Canvas, ticks, Step, dp);
  size_t next = 0;
  for (size_t j = 0; j < ticks.size(); ++j) {
    const Double v = ticks[j];
    if (!FShortTicks) RecordTick(v);
    DrawTick(Canvas, Base, v, true);
    if (FLabelType != ftNoFigs) DrawTickLabels(Canvas, Base, labels, next, j, R2M(v), v);
  }
}

void TScale::DrawLogTicks(TCanvas* Canvas, Integer Base) {
  const Double decades = std::log10(FRangeHigh / FRangeLow);
  if (std::fabs(decades) < 1) {
    DrawLinearTicks(Canvas, Base);
    return;
  }
  const bool many = FNumTicks > std::fabs(decades) + 0.5;
  const Double lo = std::min(FRangeLow, FRangeHigh), hi = std::max(FRangeLow, FRangeHigh);
  const Integer dp = ScaleText::AutoDecPlacesLog(FDecPlaces, lo, hi);
  // Values below 1e-100 all lie on the axis' end: no tick goes below that.
  const Double from = std::max(lo, kLogFloor);
  struct TLogTick {
    Double v;
    Integer f, e;
    bool isLong;
  };
  std::vector<TLogTick> ticks;
  {
    // Each decade's power of ten taken on its own: a running product overflows long before
    // the largest doubles and ended the ticks there.
    Integer e = static_cast<Integer>(std::floor(std::log10(from * kLogTol)));
    Integer decadesDone = 0;
    auto tick = [&](Integer f, bool isLong) {
      const Double v = f * std::pow(10.0, e);
      if (from * kLogTol < v && v < hi / kLogTol) ticks.push_back({v, f, e, isLong});
    };
    do {
      tick(1, true);
      if (many) {
        for (Integer f = 2; f <= 9; ++f) {
          const bool isLong = f == 2 || f == 5;
          if (isLong || FShortTicks) tick(f, isLong);
        }
      }
      ++e;
    } while (!(hi < kLogTol * std::pow(10.0, e)) && ++decadesDone < kMaxDecades);
  }
  // The labels of the long ticks (user texts numbered in drawing order). Automatic decimals
  // that cannot write every label of the axis within the length, exactly, give way to the
  // exponent form for all of them.
  std::vector<String> texts(ticks.size());
  std::vector<Double> reads(ticks.size());  // what the numbers read as
  if (FLabelType != ftNoFigs) {
    bool exponent = false;
    auto numbers = [&] {
      for (size_t i = 0; i < ticks.size(); ++i)
        if (ticks[i].isLong) texts[i] = LogNumber(ticks[i].f, ticks[i].e, dp, exponent);
    };
    numbers();
    if (FDecPlaces == -2 && dp >= 0)
      for (size_t i = 0; i < ticks.size() && !exponent; ++i) {
        const Double v = DecadeValue(ticks[i].f, ticks[i].e);
        exponent = ticks[i].isLong && (texts[i].size() > kMaxLabelLength ||
                                       !ReadsAs(texts[i], v, 1e-9 * std::fabs(v)));
      }
    if (exponent) numbers();
    Integer n = 0;
    for (size_t i = 0; i < ticks.size(); ++i) {
      if (!ticks[i].isLong) continue;
      ++n;
      // DecPlaces -3 writes the decade's exponent.
      reads[i] = dp == -3 ? std::pow(10.0, LabelValue(texts[i])) : LabelValue(texts[i]);
      texts[i] = FLabelType == ftUserText
                     ? UserLabel(n)
                     : ScaleText::AddScaleInscription(texts[i], FScaleInscript);
    }
  }
  // All long ticks' labels where they keep the rules; else without those of the 2 and 5 ticks,
  // on every n-th decade; where no decade has a label (user texts past their last field), one
  // of the others alone.
  auto labelsOn = [&](bool all, long long every) {
    TTickLabels labels;
    for (size_t i = 0; i < ticks.size(); ++i)
      if (!texts[i].empty() && OnAxis(ticks[i].v) &&
          (all || (ticks[i].f == 1 && ticks[i].e % every == 0)))
        labels.push_back(
            {i, ticks[i].v, R2M(ticks[i].v), texts[i], 0, FLabelType != ftUserText, reads[i]});
    return labels;
  };
  const TTickLabels all = labelsOn(true, 1);
  TTickLabels labels;
  if (!FittingLabelsMeet(Canvas, all)) labels = FittingLabels(Canvas, all);
  if (labels.empty() || !LabelsKeepRules(Canvas, labels)) {
    labels = ThinnedLabels(Canvas, [&](long long every) { return labelsOn(false, every); });
    if (labels.empty()) labels = LoneTicksLabels(Canvas, all);
  }
  size_t next = 0;
  for (size_t i = 0; i < ticks.size(); ++i) {
    const TLogTick& t = ticks[i];
    RecordTick(t.v);
    DrawTick(Canvas, Base, t.v, t.isLong);
    if (!t.isLong || FLabelType == ftNoFigs) continue;
    DrawTickLabels(Canvas, Base, labels, next, i, R2M(t.v), t.v);
  }
}

bool TScale::DrawTimeTicks(TCanvas* Canvas, Integer Base) {
  if (FNumTicks == 0) return false;
  const Double q = std::fabs(FRangeHigh - FRangeLow) / FNumTicks;
  Integer idx = 28;
  while (idx >= 1 && kTimeSteps[idx].step > q) --idx;
  if (idx < 1 || idx > kLastUsableTimeStep) return false;
  const Double dir = FRangeHigh > FRangeLow ? 1 : -1;
  const Double Step = dir * kTimeSteps[idx].step;
  const Double SubStep = Step / kTimeSteps[idx].sub;
  const Integer count = static_cast<Integer>(std::trunc((FRangeHigh - FRangeLow) / SubStep)) + 5;
  const Double First = std::floor(FRangeLow / Step / kLogTol) * Step;
  const Double lowLim = FRangeLow >= 0 ? FRangeLow * kLogTol : FRangeLow / kLogTol;
  const Double highLim = FRangeHigh > 0 ? FRangeHigh / kLogTol : FRangeHigh * kLogTol;
  auto inside = [&](Double v) { return dir * lowLim <= dir * v && dir * v <= dir * highLim; };
  if (FShortTicks) {
    for (Integer k = 0; k <= count; ++k) {
      const Double v = First + k * SubStep;
      if (!inside(v)) continue;
      RecordTick(v);
      DrawTick(Canvas, Base, v, false);
    }
  }
  // The long ticks with their multiples of the step.
  std::vector<Double> ticks;
  std::vector<long long> multiples;
  for (Integer k = 0; k <= count; ++k) {
    const Double v = First + k * SubStep;
    const Double r = v / Step;
    if (std::fabs(r - std::round(r)) >= 0.01 || !inside(v) || !OnAxis(v)) continue;
    ticks.push_back(v);
    multiples.push_back(std::llround(r));
  }
  const bool milliseconds = idx <= kLastMillisecondStep;
  const TTickLabels labels = ThinnedLabels(Canvas, [&](long long every) {
    TTickLabels on;
    for (size_t i = 0; i < ticks.size(); ++i)
      if (multiples[i] % every == 0)
        on.push_back(
            {i, ticks[i], R2M(ticks[i]), ScaleText::SecondsTickText(milliseconds, ticks[i]), 0});
    return on;
  });
  size_t next = 0;
  for (size_t i = 0; i < ticks.size(); ++i) {
    if (!FShortTicks) RecordTick(ticks[i]);
    DrawTick(Canvas, Base, ticks[i], true);
    DrawTickLabels(Canvas, Base, labels, next, i, R2M(ticks[i]), ticks[i]);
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
