// Changing the layers' ranges as a whole: forcing with joint layers and confinement, the
// user-level range setter, equal ranges and the automatic fit to the data items.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "DOV_zodoza.h"

namespace {
constexpr Double kLogFloor = 1e-100;
constexpr long double kLogZeroSpanFactor = 1.1L;

bool IsPanX(TMouseActMode m) { return m == maPan || m == maPanHoriz || m == maPanGrid; }
bool IsPanY(TMouseActMode m) { return m == maPan || m == maPanVert || m == maPanGrid; }

// Confinement of one axis: a pan keeps the span and shifts the window back, a zoom cuts it.
void Confine(long double& lo, long double& hi, long double cLo, long double cHi, bool pan) {
  const long double d = hi - lo;
  if (lo < cLo) {
    if (pan) {
      hi = cLo + d;
      lo = cLo;
    } else
      lo = cLo;
  }
  if (lo > cHi) {
    if (pan) {
      hi = cHi + d;
      lo = cHi;
    } else
      lo = cHi;
  }
  if (hi < cLo) {
    if (pan) {
      hi = cLo;
      lo = cLo - d;
    } else
      hi = cLo;
  }
  if (hi > cHi) {
    if (pan) {
      hi = cHi;
      lo = cHi - d;
    } else
      hi = cHi;
  }
}

struct TExtent {
  Double lo = 0, hi = 0;
};

// A logarithmic axis shows nothing below its floor: an extent that reaches above it but starts
// below it is cut at the floor, so that the axis takes the part of the data it can show.
void CutAtLogFloor(Double& lo, Double& hi, bool Log) {
  const Double floor = static_cast<Double>(kLogFloor);
  if (Log && hi >= floor && lo > 0 && lo < floor) lo = floor;
}

// The data's extent on a logarithmic or linear axis widened by Margin percent and to MinRange
// percent of its middle (ZOdozaMath::WidenExtent), cut at the floor before and after.
void FitExtent(Double& lo, Double& hi, bool Log, Double Margin, Double MinRange,
               bool BothEndsPositive) {
  CutAtLogFloor(lo, hi, Log);
  ZOdozaMath::WidenExtent(lo, hi, Log, Margin, MinRange, BothEndsPositive);
  CutAtLogFloor(lo, hi, Log);
}
}  // namespace

bool TCustomZOdoza::PlanRange(Integer Layer, long double LoX, long double LoY, long double HiX,
                              long double HiY, bool Confine_, std::array<Double, 4>& Out) const {
  if (Layer < 1 || Layer > kNumLayers) return false;
  const bool confined =
      FZoomRange[0] != 0 || FZoomRange[1] != 0 || FZoomRange[2] != 0 || FZoomRange[3] != 0;
  if (Confine_ && confined) {
    Confine(LoX, HiX, FZoomRange[0], FZoomRange[2], IsPanX(RcMouseAction));
    Confine(LoY, HiY, FZoomRange[1], FZoomRange[3], IsPanY(RcMouseAction));
  }
  // Both ends of an axis are judged together as the axis keeps them (doubles): an end it
  // refuses refuses the range, and a range either axis refuses refuses the call.
  const auto Takes = [](const TScaleProps* p, long double lo, long double hi, Double& dLo,
                        Double& dHi) {
    dLo = static_cast<Double>(lo);
    dHi = static_cast<Double>(hi);
    // (A logarithmic axis shows no end below its floor, while its chart reads its form too.)
    if (p->Logarithmic() && !(dLo >= kLogFloor && dHi >= kLogFloor)) return false;
    return p->Takes(dLo, dHi);
  };
  return Takes(FScalePropsX[Layer].get(), LoX, HiX, Out[0], Out[2]) &&
         Takes(FScalePropsY[Layer].get(), LoY, HiY, Out[1], Out[3]);
}

void TCustomZOdoza::ForceRngIntern(Integer Layer, long double LoX, long double LoY, long double HiX,
                                   long double HiY, bool StoreZoom, bool Confine_) {
  if (Layer < 1 || Layer > kNumLayers) return;
  std::array<Double, 4> ends{};
  const bool stored = PlanRange(Layer, LoX, LoY, HiX, HiY, Confine_, ends);
  // A helper last set from its settings as they are is set again only where that changes it:
  // where its logarithmic switch has yet to follow them (refused while the helper still had
  // its former label type).
  const auto SetHelper = [this](TScale* s, TScaleProps* p, std::uint32_t bit, const Double* was) {
    const Double now[2] = {p->FRangeLow, p->FRangeHigh};
    if ((FHelpersCurrent & bit) != 0 && std::memcmp(was, now, sizeof(now)) == 0 &&
        s->Logarithmic() == p->Logarithmic())
      return;
    SetScaleProps(s, p);
  };
  TScaleProps* px = FScalePropsX[Layer].get();
  TScaleProps* py = FScalePropsY[Layer].get();
  const Double wasX[2] = {px->FRangeLow, px->FRangeHigh}, wasY[2] = {py->FRangeLow, py->FRangeHigh};
  if (stored) {
    px->FRangeLow = ends[0];
    py->FRangeLow = ends[1];
    px->FRangeHigh = ends[2];
    py->FRangeHigh = ends[3];
  }
  {
    TPaintsHeld held(FSuppressPaint);  // the helpers only take the values here
    SetHelper(FScalesX[Layer], px, std::uint32_t{1} << (2 * Layer - 2), wasX);
    SetHelper(FScalesY[Layer], py, std::uint32_t{1} << (2 * Layer - 1), wasY);
  }
  if (StoreZoom && stored) ZoomStateOnStack();
  AdjustScaling();
}

void TCustomZOdoza::ForceRange(Integer Layer, long double LoX, long double LoY, long double HiX,
                               long double HiY, bool StoreZoom, bool Confine_) {
  if (Layer < 1 || Layer > kNumLayers) return;
  TPaintsHeld held(FSuppressPaint);
  const bool saved = held.Saved();
  if (FJointLayers->GetControlledLayerX(Layer) != Layer) {
    LoX = FScalePropsX[Layer]->RangeLow();
    HiX = FScalePropsX[Layer]->RangeHigh();
  }
  if (FJointLayers->GetControlledLayerY(Layer) != Layer) {
    LoY = FScalePropsY[Layer]->RangeLow();
    HiY = FScalePropsY[Layer]->RangeHigh();
  }
  ForceRngIntern(Layer, LoX, LoY, HiX, HiY, StoreZoom, Confine_);
  for (Integer i = 1; i <= kNumLayers; ++i) {
    if (i == Layer) continue;
    const Integer mx = FJointLayers->GetControlledLayerX(i);
    const Integer my = FJointLayers->GetControlledLayerY(i);
    if (mx != Layer && my != Layer) continue;
    const TScaleProps* px = FScalePropsX[mx].get();
    const TScaleProps* py = FScalePropsY[my].get();
    ForceRngIntern(i, px->RangeLow(), py->RangeLow(), px->RangeHigh(), py->RangeHigh(), true,
                   false);
  }
  FSuppressPaint = !saved;  // so that restoring is a change exactly when it should paint
  SetSuppressPaint(saved);
}

long double TCustomZOdoza::IsoHalfHeight(long double SpanX) const {
  // The pixels the transforms spread the spans over (AdjustScaling).
  const long double w = DataWidth(), h = DataHeight();
  if (w <= 0 || Fxasp == 0) return 0;
  return SpanX * h / w * Fyasp / Fxasp / 2;
}

std::array<long double, 4> TCustomZOdoza::SetRangeInputs(Integer Layer, long double LoX,
                                                         long double LoY, long double HiX,
                                                         long double HiY) const {
  // Equal ends apart by MinRange (by a factor on a logarithmic axis), worked out in the doubles
  // the axis keeps, so that they stay apart at every magnitude.
  const auto Widen = [](const TScaleProps* p, long double& lo, long double& hi) {
    if (hi != lo) return;
    const Double v = static_cast<Double>(lo);
    if (p->Logarithmic()) {
      hi = v * static_cast<Double>(kLogZeroSpanFactor);
      lo = v / static_cast<Double>(kLogZeroSpanFactor);
    } else {
      hi = ZOdozaMath::StepAway(v, p->MinRange() / 2);
      lo = ZOdozaMath::StepAway(v, -p->MinRange() / 2);
    }
  };
  const TScaleProps* px = GetScalePropsX(Layer);
  const TScaleProps* py = GetScalePropsY(Layer);
  Widen(px, LoX, HiX);
  Widen(py, LoY, HiY);
  if (FIsometric) {
    const long double c = (HiY + LoY) / 2,
                      h = std::copysign(IsoHalfHeight(std::fabs(HiX - LoX)), HiY - LoY);
    HiY = c + h;
    LoY = c - h;
  }
  if (FJointLayers->GetControlledLayerX(Layer) != Layer) {
    LoX = px->RangeLow();
    HiX = px->RangeHigh();
  }
  if (FJointLayers->GetControlledLayerY(Layer) != Layer) {
    LoY = py->RangeLow();
    HiY = py->RangeHigh();
  }
  return {LoX, LoY, HiX, HiY};
}

void TCustomZOdoza::SetRangeIntern(Integer Layer, long double LoX, long double LoY, long double HiX,
                                   long double HiY, bool StoreZoom, bool Confine_) {
  const auto in = SetRangeInputs(Layer, LoX, LoY, HiX, HiY);
  ForceRange(Layer, in[0], in[1], in[2], in[3], StoreZoom, Confine_);
}

void TCustomZOdoza::SetRange(Integer Layer, long double LoX, long double LoY, long double HiX,
                             long double HiY) {
  if (Layer < 0 || Layer > kNumLayers) return;
  // Every layer the call sets takes its ranges, or none does.
  for (Integer n = 1; n <= kNumLayers; ++n) {
    if (Layer != 0 && n != Layer) continue;
    const auto in = SetRangeInputs(n, LoX, LoY, HiX, HiY);
    std::array<Double, 4> ends{};
    if (!PlanRange(n, in[0], in[1], in[2], in[3], false, ends)) return;
  }
  {
    TPaintsHeld held(FSuppressPaint);
    for (Integer n = 1; n <= kNumLayers; ++n)
      if (Layer == 0 || n == Layer) SetRangeIntern(n, LoX, LoY, HiX, HiY, true, false);
  }
  if ((FAutoRedraw || (ComponentState() & csDesigning) != 0) && !IsLoading()) Paint();
}

void TCustomZOdoza::EqualRange(const std::vector<Integer>& Layers, bool DoX, bool DoY) {
  std::vector<Integer> set;
  for (const Integer n : Layers)
    if (n >= 1 && n <= kNumLayers) set.push_back(n);
  if (set.empty()) return;
  Double xLo = 1.7e308, yLo = 1.7e308, xHi = -1.7e308, yHi = -1.7e308;
  for (const Integer n : set) {
    xLo = std::min(xLo, FScalePropsX[n]->RangeLow());
    xHi = std::max(xHi, FScalePropsX[n]->RangeHigh());
    yLo = std::min(yLo, FScalePropsY[n]->RangeLow());
    yHi = std::max(yHi, FScalePropsY[n]->RangeHigh());
  }
  for (const Integer n : set) {
    const TScaleProps* px = FScalePropsX[n].get();
    const TScaleProps* py = FScalePropsY[n].get();
    SetRangeIntern(n, DoX ? xLo : px->RangeLow(), DoY ? yLo : py->RangeLow(),
                   DoX ? xHi : px->RangeHigh(), DoY ? yHi : py->RangeHigh(), true, false);
  }
}

void TCustomZOdoza::AutoRangeAxes(Integer Layer, Double Margin, Double MinRange, bool DoX,
                                  bool DoY) {
  if (Layer < 0 || Layer > kNumLayers) return;
  // A fit each axis makes to the data on its own: an axis that cannot take its extent (one
  // reaching an infinite value) keeps its range, and the other still fits.
  const auto OrKept = [](const TScaleProps* p, Double& lo, Double& hi) {
    if (p->Takes(lo, hi)) return;
    lo = p->RangeLow();
    hi = p->RangeHigh();
  };
  const auto ZeroSpan = [](Double& lo, Double& hi) {
    if (lo == hi) {
      lo -= 1;
      hi += 1;
    }
  };
  if (Layer > 0) {
    Double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    LLCalcExtents(Layer, 0, 0, x0, y0, x1, y1);
    const TScaleProps* px = FScalePropsX[Layer].get();
    const TScaleProps* py = FScalePropsY[Layer].get();
    FitExtent(x0, x1, px->Logarithmic(), Margin, MinRange, false);
    FitExtent(y0, y1, py->Logarithmic(), Margin, MinRange, false);
    ZeroSpan(x0, x1);
    ZeroSpan(y0, y1);
    if (!(DoX && DoY)) FIsometric = false;
    if (FIsometric) {
      const Double c = (y1 + y0) / 2, h = static_cast<Double>(IsoHalfHeight(x1 - x0));
      y0 = c - h;
      y1 = c + h;
    }
    OrKept(px, x0, x1);
    OrKept(py, y0, y1);
    ForceRange(Layer, DoX ? x0 : px->RangeLow(), DoY ? y0 : py->RangeLow(),
               DoX ? x1 : px->RangeHigh(), DoY ? y1 : py->RangeHigh(), true, false);
  } else {
    std::array<TExtent, kNumLayers + 1> ex{}, ey{};
    for (Integer n = 1; n <= kNumLayers; ++n)
      LLCalcExtents(n, 0, 0, ex[n].lo, ey[n].lo, ex[n].hi, ey[n].hi);
    for (Integer j = 1; j <= kNumLayers; ++j) {
      if (!FLayerVisib[j]) continue;
      const Integer kx = FJointLayers->GetControlledLayerX(j);
      const Integer ky = FJointLayers->GetControlledLayerY(j);
      if (kx != j) {
        ex[kx].lo = std::min(ex[kx].lo, ex[j].lo);
        ex[kx].hi = std::max(ex[kx].hi, ex[j].hi);
      }
      if (ky != j) {
        ey[ky].lo = std::min(ey[ky].lo, ey[j].lo);
        ey[ky].hi = std::max(ey[ky].hi, ey[j].hi);
      }
    }
    for (Integer n = 1; n <= kNumLayers; ++n) {
      ZeroSpan(ex[n].lo, ex[n].hi);
      ZeroSpan(ey[n].lo, ey[n].hi);
      if (Margin > 0) {
        FitExtent(ex[n].lo, ex[n].hi, FScalePropsX[n]->Logarithmic(), Margin, MinRange, true);
        FitExtent(ey[n].lo, ey[n].hi, FScalePropsY[n]->Logarithmic(), Margin, MinRange, true);
      } else {
        CutAtLogFloor(ex[n].lo, ex[n].hi, FScalePropsX[n]->Logarithmic());
        CutAtLogFloor(ey[n].lo, ey[n].hi, FScalePropsY[n]->Logarithmic());
      }
    }
    for (Integer n = 1; n <= kNumLayers; ++n) {
      const Integer mx = FJointLayers->GetControlledLayerX(n);
      const Integer my = FJointLayers->GetControlledLayerY(n);
      const TScaleProps* px = FScalePropsX[n].get();
      const TScaleProps* py = FScalePropsY[n].get();
      TExtent x = ex[mx], y = ey[my];
      OrKept(px, x.lo, x.hi);
      OrKept(py, y.lo, y.hi);
      ForceRngIntern(n, DoX ? x.lo : px->RangeLow(), DoY ? y.lo : py->RangeLow(),
                     DoX ? x.hi : px->RangeHigh(), DoY ? y.hi : py->RangeHigh(), false, true);
    }
  }
  if (FAutoRedraw || (ComponentState() & csDesigning) != 0) Paint();
}
