// The chart's grouped settings: per-layer axis settings, layer coupling, background picture.
#include <algorithm>
#include <cmath>
#include <functional>
#include <typeinfo>

#include "SysUtils.h"

#include "DOV_zodoza.h"

namespace {
// Smallest value an end of a logarithmic range may take; SetMinRngDiff also requires a MinRange
// above it.
constexpr Double kLogFloor = 1e-100;
}

// ---- TScaleProps -----------------------------------------------------------------------------
TScaleProps::TScaleProps() { ResetComp(); }

TScaleProps::~TScaleProps() {
  // The font's handler captures this object, so it is cleared to keep the font from calling back
  // while this object is destroyed.
  if (FFont) FFont->OnChange = nullptr;
}

// The DT format and font are created only on the first call, so a later reset keeps the same
// objects and only restores their settings. Defaults include a hidden scale, range 0..1 and
// MinRange 1e-10.
void TScaleProps::ResetComp() {
  FCaption.clear();
  FCaptionPosX = FCaptionPosY = 0;
  FCaptAlign = taCenter;
  FCaptAnchor = uaSclTopLft;
  FColorScale = 0;
  if (!FDTFormat) FDTFormat = std::make_unique<TDTLabel>();
  FDTFormat->SetTimeFormat(tfHHMMSS);
  FDTFormat->SetDateSeparator('-');
  FDTFormat->SetTimeSeparator(':');
  FDTFormat->SetYearLength(ylYYYY);
  FDTFormat->SetMonthName(true);
  FDTFormat->SetDateForTime(dtOnePerDay);
  FDTFormat->SetDAteOrder(doDDMMYY);
  FDTFormat->OnChange = nullptr;
  FDecPlaces = -2;
  if (!FFont) FFont = std::make_unique<TFont>();
  // Routes every edit of the font to Changed, so the owner hears of font changes too.
  FFont->OnChange = [this](TObject*) { Changed(); };
  FLogAx = false;
  FLabelType = ftNum;
  FMinTicks = 3;
  FMinRngDiff = 1e-10;
  FMouseAction = maNone;
  FRangeLow = 0;
  FRangeHigh = 1;
  FShortTicks = true;
  FScaleInscript.clear();
  FScalePosX = FScalePosY = 0;
  FUserTickText.clear();
  FVisible = false;
  FScaleType = sctXT;
}

void TScaleProps::Changed() {
  if (OnChange) OnChange(this);
}

// Without an owner handler the change is just applied. With one, a snapshot is taken, the change
// applied and the owner notified. If the owner throws, the snapshot is restored, the owner
// notified again, and the original exception is rethrown. A second exception is swallowed.
void TScaleProps::Change(const std::function<void()>& Set) {
  if (!OnChange) {
    Set();
    return;
  }
  // The snapshot gets its own font and DT format objects from its constructor; Assign copies only
  // their settings.
  TScaleProps before;
  before.Assign(this);
  Set();
  try {
    Changed();
  } catch (...) {
    // Refused by the owner (the chart raises): the settings as they were, and the owner told
    // of them again, so that it shows them as before.
    Assign(&before);
    try {
      Changed();
    } catch (...) {  // settings the owner refused already before: its first error counts
    }
    throw;
  }
}

// Each generated setter does its assignment inside Change, so a value the owner refuses is rolled
// back.
#define KESTAL_PROPS_SETTER(Setter, Type, Field) \
  void TScaleProps::Setter(Type Value) {         \
    Change([&] { Field = Value; });              \
  }
KESTAL_PROPS_SETTER(SetCaption, const String&, FCaption)
KESTAL_PROPS_SETTER(SetCaptionPosX, Integer, FCaptionPosX)
KESTAL_PROPS_SETTER(SetCaptionPosY, Integer, FCaptionPosY)
KESTAL_PROPS_SETTER(SetCaptAlign, TAlignment, FCaptAlign)
KESTAL_PROPS_SETTER(SetCaptAnchor, TScaleUnitAnchor, FCaptAnchor)
KESTAL_PROPS_SETTER(SetColorScale, TColor, FColorScale)
KESTAL_PROPS_SETTER(SetMinTicks, Integer, FMinTicks)
KESTAL_PROPS_SETTER(SetShortTicks, bool, FShortTicks)
KESTAL_PROPS_SETTER(SetScaleInscript, const String&, FScaleInscript)
KESTAL_PROPS_SETTER(SetScaleType, TScaleType, FScaleType)
KESTAL_PROPS_SETTER(SetUserTickText, const String&, FUserTickText)
KESTAL_PROPS_SETTER(SetVisible, bool, FVisible)
#undef KESTAL_PROPS_SETTER

void TScaleProps::SetScaleFont(TFont* Value) {
  FFont->Assign(Value);  // the font's own change event reports it
  Changed();
}

void TScaleProps::SetDTFormat(TDTLabel* Value) {
  // Keeps this object's handler on the DT format, whatever Assign does to OnChange.
  auto handler = FDTFormat->OnChange;
  FDTFormat->Assign(Value);
  FDTFormat->OnChange = handler;
  Changed();
}

void TScaleProps::SetScalePos(Integer Value) {
  // An X-type scale stores its position in FScalePosY, any other scale in FScalePosX.
  Change([&] { (IsXType() ? FScalePosY : FScalePosX) = Value; });
}

void TScaleProps::SetDecPlaces(Integer Value) {
  // The value is clamped to -3..12: 20 becomes 12, and -5 becomes -3.
  Change([&] { FDecPlaces = std::clamp(Value, -3, 12); });
}

void TScaleProps::SetLabelType(TFigType Value) {
  // Both side effects happen inside the same Change, so a refusal restores the label type, the log
  // switch and the decimal places together.
  Change([&] {
    FLabelType = Value;
    if (Value == ftDateTime) FLogAx = false;
    if (Value == ftTime) FDecPlaces = 4;
  });
}

void TScaleProps::SetLogAx(bool Value) {
  // Switching off is always taken. Switching on needs LogarithmicAllowed for the current range and
  // label type; otherwise the switch stays and the unchanged state is reported.
  Change([&] {
    if (!Value || LogarithmicAllowed(FRangeLow, FRangeHigh, FLabelType, Loading()))
      FLogAx = Value;
  });
}

void TScaleProps::SetRangeLow(Double Value) {
  // A low end within MinRange of the high end moves the high end: with high 1, MinRange 1e-10 and
  // Value 1, the call becomes SetRange(1, StepAway(1, 1e-10)). A low end below the floor on a log
  // axis is refused.
  if (std::fabs(FRangeHigh - Value) < FMinRngDiff)
    SetRange(Value, ZOdozaMath::StepAway(Value, FMinRngDiff));
  else if (!(FLogAx && Value < kLogFloor))
    SetRange(Value, FRangeHigh);
  else
    Change([] {});  // refused, and reported as before
}

void TScaleProps::SetRangeHigh(Double Value) {
  // This mirrors SetRangeLow, moving the low end down from Value when the two ends come too close.
  if (std::fabs(FRangeLow - Value) < FMinRngDiff)
    SetRange(ZOdozaMath::StepAway(Value, -FMinRngDiff), Value);
  else if (!(FLogAx && Value < kLogFloor))
    SetRange(FRangeLow, Value);
  else
    Change([] {});
}

// Refuses non-finite ends, equal ends and anything UsableRange rejects. Otherwise the span must be
// at least 0.99 × MinRange: with 1e-10, a span of 0.995e-10 is taken and 0.98e-10 is refused.
bool TScaleProps::Takes(Double Low, Double High) const {
  // A span a rounding below MinRange still counts as MinRange (an end set MinRange from the
  // other and rounded).
  constexpr Double kMinRangeSlack = 0.99;
  if (!std::isfinite(Low) || !std::isfinite(High) || !UsableRange(Low, High) || Low == High)
    return false;
  // While Loading() the floor test is skipped.
  if (FLogAx && !Loading() && !(Low >= kLogFloor && High >= kLogFloor)) return false;
  return !(kMinRangeSlack * FMinRngDiff > std::fabs(High - Low));
}

void TScaleProps::SetRange(Double Low, Double High) {
  Change([&] {
    // A refused range leaves both ends as they are, but Change still reports the call to the
    // owner.
    if (!Takes(Low, High)) return;
    FRangeLow = Low;
    FRangeHigh = High;
  });
}

void TScaleProps::SetMinRngDiff(Double Value) {
  // Values that are not above the floor are rejected, which also catches NaN, and so are infinite
  // values; none of these is reported.
  if (!(Value > kLogFloor) || !std::isfinite(Value)) return;
  const Double c = (FRangeLow + FRangeHigh) / 2;
  // Range 0..1e-11 with Value 1e-10 is recentred: c = 5e-12, and the ends become about -4.5e-11
  // and 5.5e-11.
  const bool recentre = std::fabs(FRangeHigh - FRangeLow) < Value;
  // In the range's own direction, its ends apart as doubles.
  const Double half = std::copysign(Value / 2, FRangeHigh - FRangeLow);
  const Double lo = ZOdozaMath::StepAway(c, -half), hi = ZOdozaMath::StepAway(c, half);
  // A recentred range that is unusable, not finite or below the floor on a log axis cancels the
  // call with no report.
  if (recentre && (!UsableRange(lo, hi) || !std::isfinite(lo) || !std::isfinite(hi) ||
                   (FLogAx && std::min(lo, hi) < kLogFloor)))
    return;
  // Reported either way: the owner checks its other settings against it (an isometric chart
  // that a larger MinRange kept from its span takes it again).
  Change([&] {
    FMinRngDiff = Value;
    if (!recentre) return;
    FRangeLow = lo;
    FRangeHigh = hi;
  });
}

// Copies every setting and OnChange, but keeps this object's own handlers on its font and DT
// format. The font handler is detached while the font is copied, so Changed does not fire partway
// through.
void TScaleProps::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TScaleProps*>(Source);
  if (s == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  FCaption = s->FCaption;
  FCaptionPosX = s->FCaptionPosX;
  FCaptionPosY = s->FCaptionPosY;
  FCaptAlign = s->FCaptAlign;
  FCaptAnchor = s->FCaptAnchor;
  FColorScale = s->FColorScale;
  // After this, the object reports to the source's handler; Change relies on this when it restores
  // its snapshot.
  OnChange = s->OnChange;
  auto dtHandler = FDTFormat->OnChange;
  FDTFormat->Assign(s->FDTFormat.get());
  FDTFormat->OnChange = dtHandler;
  FDecPlaces = s->FDecPlaces;
  FLogAx = s->FLogAx;
  FLabelType = s->FLabelType;
  auto fontHandler = FFont->OnChange;
  FFont->OnChange = nullptr;
  FFont->Assign(s->FFont.get());
  FFont->OnChange = fontHandler;
  FMinTicks = s->FMinTicks;
  FRangeLow = s->FRangeLow;
  FRangeHigh = s->FRangeHigh;
  FShortTicks = s->FShortTicks;
  FScaleInscript = s->FScaleInscript;
  FScaleType = s->FScaleType;
  FScalePosX = s->FScalePosX;
  FScalePosY = s->FScalePosY;
  FMinRngDiff = s->FMinRngDiff;
  FUserTickText = s->FUserTickText;
  FVisible = s->FVisible;
}

void TScaleProps::AssignTo(TPersistent* Dest) {
  // Only an exact match of dynamic type is copied here. A horizontal or vertical scale and the
  // base class fall through to TPersistent::AssignTo.
  if (Dest != nullptr && typeid(*Dest) == typeid(*this))
    Dest->Assign(this);
  else
    TPersistent::AssignTo(Dest);
}

void TScalePropsHoriz::ResetComp() {
  FScaleLoc = slBottom;
  TScaleProps::ResetComp();
}

// With OnChange detached, SetScaleType applies directly, and the single Changed afterwards reports
// both fields. slTop maps to sctXB and any other location to sctXT.
void TScalePropsHoriz::SetScaleLoc(TScaleLocationHoriz Value) {
  FScaleLoc = Value;
  auto handler = OnChange;
  OnChange = nullptr;  // one change for both
  SetScaleType(Value == slTop ? sctXB : sctXT);
  OnChange = handler;
  Changed();
}

void TScalePropsVert::ResetComp() {
  FScaleLoc = slLeft;
  TScaleProps::ResetComp();
}

// slLeft maps to sctYR and any other location to sctYL; the single notification follows as in the
// horizontal case.
void TScalePropsVert::SetScaleLoc(TScaleLocationVert Value) {
  FScaleLoc = Value;
  auto handler = OnChange;
  OnChange = nullptr;
  SetScaleType(Value == slLeft ? sctYR : sctYL);
  OnChange = handler;
  Changed();
}

// ---- TJointLayers ----------------------------------------------------------------------------
TJointLayers::TJointLayers(TCustomZOdoza* AOwner) : FOwner(AOwner) { ResetComp(); }

void TJointLayers::ResetComp() {
  // A layer whose master is itself is not joined, so this reset unjoins every layer. Index 0 is
  // set too.
  for (Integer i = 0; i <= kNumLayers; ++i) FMasterLayerX[i] = FMasterLayerY[i] = i;
}

Integer TJointLayers::GetControlledLayerX(Integer Index) const {
  // An index outside 1..kNumLayers reads as 0.
  return Index >= 1 && Index <= kNumLayers ? FMasterLayerX[Index] : 0;
}

Integer TJointLayers::GetControlledLayerY(Integer Index) const {
  return Index >= 1 && Index <= kNumLayers ? FMasterLayerY[Index] : 0;
}

void TJointLayers::SetControlledLayerX(Integer Index, Integer Master) {
  SetControlled(FMasterLayerX, true, Index, Master);
}

void TJointLayers::SetControlledLayerY(Integer Index, Integer Master) {
  SetControlled(FMasterLayerY, false, Index, Master);
}

// Master must be 1..kNumLayers, otherwise an exception is thrown, while an out-of-range Index is
// ignored. Master equal to Index unjoins the layer. A master that is itself joined is refused, so
// joins never chain. A layer that others follow cannot be joined: joining 3 to 1 while 4 follows 3
// throws "Layer 3 is joined by other layers (4)".
void TJointLayers::SetControlled(std::array<Integer, kNumLayers + 1>& Table, bool IsX,
                                 Integer Index, Integer Master) {
  if (Master < 1 || Master > kNumLayers)
    throw ESDLZOdozaError("Destination layer " + IntToStr(Master) + " is out of range");
  if (Index < 1 || Index > kNumLayers) return;
  if (Master == Index) {
    Table[Index] = Index;
    return;
  }
  if (Table[Master] != Master)
    throw ESDLZOdozaError("Destination layer " + IntToStr(Master) + " is already joined");
  String joined;
  for (Integer i = 1; i <= kNumLayers; ++i) {
    if (i == Index || Table[i] != Index) continue;
    joined += (joined.empty() ? "" : ", ") + IntToStr(i);
  }
  if (!joined.empty())
    throw ESDLZOdozaError("Layer " + IntToStr(Index) + " is joined by other layers (" + joined +
                          ")");
  // The joined layer takes the master's range on the joined axis and keeps its own range on the
  // other. Neither a zoom state is stored nor confinement applied.
  Table[Index] = Master;
  if (FOwner != nullptr) {
    TScaleProps* mx = FOwner->GetScalePropsX(Master);
    TScaleProps* my = FOwner->GetScalePropsY(Master);
    TScaleProps* ox = FOwner->GetScalePropsX(Index);
    TScaleProps* oy = FOwner->GetScalePropsY(Index);
    if (IsX)
      FOwner->ForceRngIntern(Index, mx->RangeLow(), oy->RangeLow(), mx->RangeHigh(),
                             oy->RangeHigh(), false, false);
    else
      FOwner->ForceRngIntern(Index, ox->RangeLow(), my->RangeLow(), ox->RangeHigh(),
                             my->RangeHigh(), false, false);
  }
  Changed();
}

void TJointLayers::Changed() {
  if (OnChange) OnChange(this);
}

void TJointLayers::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TJointLayers*>(Source);
  if (s == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  FMasterLayerX = s->FMasterLayerX;
  FMasterLayerY = s->FMasterLayerY;
  OnChange = s->OnChange;
  // The owner and handler are copied along with both tables.
  FOwner = s->FOwner;
}

void TJointLayers::AssignTo(TPersistent* Dest) {
  if (auto* d = dynamic_cast<TJointLayers*>(Dest))
    d->Assign(this);
  else
    TPersistent::AssignTo(Dest);
}

// ---- TBakGndImg ------------------------------------------------------------------------------
namespace {
// The file-name part of a path written with either kind of separator.
String FileNamePart(const String& Path) {
  // Either separator counts: "a\b/c.png" gives "c.png", and a name with no separator is returned
  // whole.
  const size_t cut = Path.find_last_of("/\\");
  return cut == String::npos ? Path : Path.substr(cut + 1);
}
}  // namespace

TBakGndImg::TBakGndImg(TComponent* AOwner) : FOwner(AOwner) { ResetComp(); }

void TBakGndImg::ResetComp() {
  FName.clear();
  FIncldPath = false;
  FFillMode = bfStretch;
  FBGAreaMode = bamNone;
  // The default area spans -1..1 on both axes.
  FBGAreaColor = 0xDDDDDD;
  FAreaLeft = -1;
  FAreaRight = 1;
  FAreaTop = 1;
  FAreaBottom = -1;
}

void TBakGndImg::Changed() {
  if (OnChange) OnChange(this);
}

void TBakGndImg::SetName(const String& Value) {
  // Without IncldPath only the file name is kept: "img/bg.png" is stored as "bg.png".
  FName = FIncldPath ? Value : FileNamePart(Value);
  Changed();
}

void TBakGndImg::SetIncldPath(bool Value) {
  FIncldPath = Value;
  // Switching the path back on does not restore a path already stripped.
  if (!Value) FName = FileNamePart(FName);
  Changed();
}

// These setters assign and then notify, with no rollback if the owner refuses.
#define KESTAL_BG_SETTER(Setter, Type, Field) \
  void TBakGndImg::Setter(Type Value) {       \
    Field = Value;                            \
    Changed();                                \
  }
KESTAL_BG_SETTER(SetFillMode, TBkgFill, FFillMode)
KESTAL_BG_SETTER(SetAreaMode, TBGAreaMode, FBGAreaMode)
KESTAL_BG_SETTER(SetAreaColor, TColor, FBGAreaColor)
KESTAL_BG_SETTER(SetAreaLeft, Double, FAreaLeft)
KESTAL_BG_SETTER(SetAreaRight, Double, FAreaRight)
KESTAL_BG_SETTER(SetAreaTop, Double, FAreaTop)
KESTAL_BG_SETTER(SetAreaBottom, Double, FAreaBottom)
#undef KESTAL_BG_SETTER

void TBakGndImg::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TBakGndImg*>(Source);
  if (s == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  // The owner and handler are copied along with the image settings.
  FOwner = s->FOwner;
  FName = s->FName;
  FIncldPath = s->FIncldPath;
  FFillMode = s->FFillMode;
  FBGAreaMode = s->FBGAreaMode;
  FBGAreaColor = s->FBGAreaColor;
  FAreaLeft = s->FAreaLeft;
  FAreaRight = s->FAreaRight;
  FAreaTop = s->FAreaTop;
  FAreaBottom = s->FAreaBottom;
  OnChange = s->OnChange;
}

void TBakGndImg::AssignTo(TPersistent* Dest) {
  if (auto* d = dynamic_cast<TBakGndImg*>(Dest))
    d->Assign(this);
  else
    TPersistent::AssignTo(Dest);
}
