// World-to-pixel transforms of the chart's layers and the unit's small numeric helpers.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "DOV_zodoza.h"

namespace {
constexpr Double kLogFloor = 1e-100;
constexpr Double kMaxPixel = 2147483647.0;
constexpr Integer kMaxDrawPixel = 30000;
const char* const kNegativeLogAxis = "Logarithmic axis must not be negative.";

// Nearest integer, halves to even, held to the int range; a position that is not a number
// gives pixel 0.
Integer RoundPixel(long double p) {
  return p != p ? 0 : ZOdozaMath::ToPixel(p, -kMaxPixel, kMaxPixel);
}
}  // namespace

namespace ZOdozaMath {

bool ClampPixelPair(Integer& x, Integer& y) {
  const Integer cx = std::clamp(x, -kMaxDrawPixel, kMaxDrawPixel);
  const Integer cy = std::clamp(y, -kMaxDrawPixel, kMaxDrawPixel);
  const bool changed = cx != x || cy != y;
  x = cx;
  y = cy;
  return changed;
}

Double StepAway(Double v, Double d) {
  const Double away = d > 0 ? std::numeric_limits<Double>::infinity()
                            : -std::numeric_limits<Double>::infinity();
  Double r = v + d;
  // The sum rounded towards v lies a part of a unit of the last place short: a few steps on.
  for (int k = 0; k < 8 && d != 0 && std::fabs(r - v) < std::fabs(d); ++k)
    r = std::nextafter(r, away);
  return r;
}

Double MaxDouble(Double a, Double b) { return a > b ? a : b; }
Double MinDouble(Double a, Double b) { return a < b ? a : b; }

Integer RoundUp(Double x) {
  Integer r = static_cast<Integer>(std::nearbyint(x));
  if (r < x) ++r;
  return r;
}

Integer RoundDown(Double x) {
  Integer r = static_cast<Integer>(std::nearbyint(x));
  if (r > x) --r;
  return r;
}

String FixedWidthNumber(Double x, Integer w, Integer d) {
  // The tick formatter writes the same two forms; only the field width differs here.
  if (d >= 0) return ScaleText::FormatTickNumber(w, d, x);
  return ScaleText::FormatTickNumber(w, -1, x);
}

}  // namespace ZOdozaMath

void TCustomZOdoza::AdjustScaling() {
  if (IsLoading()) return;
  FLastPixel.Valid = false;
  FDense.Ready = false;
  const Integer W = DataWidth(), H = DataHeight();
  // A range change forces the transforms of every layer again and again (each forced layer
  // and each joined one): a layer whose inputs have not changed keeps the transform it has.
  const std::array<Integer, 7> geometry = {Width(), Height(), RcLRim, RcRRim,
                                           RcTRim,  RcBRim,   F3DRim};
  if (geometry != FScalingGeometry) {
    for (auto& in : FScalingInputs) in.Valid = false;
    FScalingGeometry = geometry;
  }
  for (Integer n = 1; n <= kNumLayers; ++n) {
    const TScaleProps* px = FScalePropsX[n].get();
    const TScaleProps* py = FScalePropsY[n].get();
    TScalingInputs& last = FScalingInputs[n];
    const std::array<Double, 4> ranges = {px->RangeLow(), px->RangeHigh(), py->RangeLow(),
                                          py->RangeHigh()};
    const bool logX = px->Logarithmic(), logY = py->Logarithmic();
    if (last.Valid && last.LogX == logX && last.LogY == logY &&
        std::memcmp(last.Ranges.data(), ranges.data(), sizeof(ranges)) == 0)
      continue;
    last.Valid = false;  // until both axes are worked out (a logarithmic one may throw)
    if (W > 0) {
      long double a = px->RangeLow(), b = px->RangeHigh();
      if (px->Logarithmic()) {
        if (a <= 0 || b <= 0) throw ESDLZOdozaError(kNegativeLogAxis);
        a = std::log(a);
        b = std::log(b);
      }
      Cpkx[n] = W / (b - a);
      Cpdx[n] = (RcLRim * b - static_cast<long double>(Width() - RcRRim - F3DRim) * a) / (b - a);
    } else {
      Cpkx[n] = 0;
      Cpdx[n] = Width() / 2;
    }
    if (H > 0) {
      long double a = py->RangeLow(), b = py->RangeHigh();
      if (py->Logarithmic()) {
        if (a <= 0 || b <= 0) throw ESDLZOdozaError(kNegativeLogAxis);
        a = std::log(a);
        b = std::log(b);
      }
      Cpky[n] = -H / (b - a);
      Cpdy[n] = (static_cast<long double>(Height() - RcBRim - F3DRim) * b - RcTRim * a) / (b - a);
    } else {
      Cpky[n] = 0;
      Cpdy[n] = Height() / 2;
    }
    last = {ranges, logX, logY, true};
  }
}

void TCustomZOdoza::R2MTransform(Integer Layer, Double xin, Double yin,
                                 ZOdozaMath::TLinePoint& Out) const {
  const Integer n = ClampLayer(Layer);
  const TScaleProps* px = FScalePropsX[n].get();
  const TScaleProps* py = FScalePropsY[n].get();
  Out.KX = Cpkx[n];
  Out.DX = Cpdx[n];
  Out.KY = Cpky[n];
  Out.DY = Cpdy[n];
  if (!px->Logarithmic()) {
    Out.U = xin;
  } else if (xin >= kLogFloor) {  // the floor itself is on the scale, as on the axes
    Out.U = std::log(static_cast<long double>(xin));
  } else {
    Out.U = px->RangeHigh() >= px->RangeLow() ? 0 : Width();
    Out.KX = 1;
    Out.DX = 0;
  }
  if (!py->Logarithmic()) {
    Out.V = yin;
  } else if (yin >= kLogFloor) {
    Out.V = std::log(static_cast<long double>(yin));
  } else {
    Out.V = py->RangeHigh() >= py->RangeLow() ? Height() : 0;
    Out.KY = 1;
    Out.DY = 0;
  }
}

void TCustomZOdoza::R2MExact(Integer Layer, Double xin, Double yin, long double& xout,
                             long double& yout) const {
  ZOdozaMath::TLinePoint p;
  R2MTransform(Layer, xin, yin, p);
  xout = p.X();
  yout = p.Y();
}

void TCustomZOdoza::R2M(Integer Layer, Double xin, Double yin, Integer& xout, Integer& yout) const {
  long double px = 0, py = 0;
  R2MExact(Layer, xin, yin, px, py);
  xout = RoundPixel(px);
  yout = RoundPixel(py);
}

void TCustomZOdoza::M2R(Integer Layer, Integer xin, Integer yin, Double& xout, Double& yout) const {
  const Integer n = ClampLayer(Layer);
  const TScaleProps* px = FScalePropsX[n].get();
  const TScaleProps* py = FScalePropsY[n].get();
  // Without a data area the factor is 0: every pixel stands for the range's low end.
  if (Cpkx[n] == 0) {
    xout = px->RangeLow();
  } else {
    const long double u = (xin - Cpdx[n]) / Cpkx[n];
    xout = static_cast<Double>(px->Logarithmic() ? std::exp(u) : u);
  }
  if (Cpky[n] == 0) {
    yout = py->RangeLow();
  } else {
    const long double v = (yin - Cpdy[n]) / Cpky[n];
    yout = static_cast<Double>(py->Logarithmic() ? std::exp(v) : v);
  }
}

void TCustomZOdoza::GetTransformParams(Integer Layer, Double& kx, Double& dx, Double& ky,
                                       Double& dy) const {
  const Integer n = ClampLayer(Layer);
  kx = static_cast<Double>(Cpkx[n]);
  dx = static_cast<Double>(Cpdx[n]);
  ky = static_cast<Double>(Cpky[n]);
  dy = static_cast<Double>(Cpdy[n]);
}

Integer TCustomZOdoza::TPixelAxis::ExactPixel(Double v) const {
  if (Linear) return RoundPixel(K * v + D);
  ZOdozaMath::TLinePoint p;
  Chart->R2MTransform(Layer, v, v, p);
  return RoundPixel(IsX ? p.X() : p.Y());
}

void TCustomZOdoza::PixelAxes(Integer Layer, TPixelAxis& X, TPixelAxis& Y) const {
  const Integer n = ClampLayer(Layer);
  X.Linear = !FScalePropsX[n]->Logarithmic();
  X.K = Cpkx[n];
  X.D = Cpdx[n];
  Y.Linear = !FScalePropsY[n]->Logarithmic();
  Y.K = Cpky[n];
  Y.D = Cpdy[n];
  for (TPixelAxis* a : {&X, &Y}) {
    a->k = static_cast<double>(a->K);
    a->d = static_cast<double>(a->D);
    a->Chart = this;
    a->Layer = n;
    a->IsX = a == &X;
    // Well clear of the floor, whichever side of it the floor itself counts to.
    a->LogAbove = 2 * kLogFloor;
    a->Floor = a->Linear ? 0 : a->ExactPixel(0);
    a->Spans = {};
  }
}

void TCustomZOdoza::TPixelAxis::KeepNewSpan(Integer P, Integer Other) {
  const auto Holds = [this, Other](int K) { return Spans[K].Set && Spans[K].P == Other; };
  const int to = Holds(0) ? 1 : Holds(1) ? 0 : (Spans[1] = Spans[0], 0);
  Spans[to] = TValueSpan{1, 0, P, true};  // none, unless its ends check
  // A thousandth of a pixel inside its edges: the rounding of the way back stays well inside.
  constexpr double kInside = 1e-3;
  const double p = static_cast<double>(P);
  double lo = (p - 0.5 + kInside - d) / k, hi = (p + 0.5 - kInside - d) / k;
  if (!Linear) {
    lo = std::exp(lo);
    hi = std::exp(hi);
  }
  if (lo > hi) std::swap(lo, hi);
  // Not where the transform gives no numbers (k of 0, a range beyond the doubles).
  if (!(std::isfinite(lo) && std::isfinite(hi) && lo <= hi)) return;
  // On a linear axis with the pixel and the offset below 1e8 the way back and forth (a sum,
  // a quotient, a product and a sum, each rounded) is off by less than 1e-6 of a pixel, far
  // less than the thousandth inside the edges and far from the half pixels where Pixel asks
  // the exact transform: both ends lie on P without asking. Elsewhere they are asked.
  const bool sure = Linear && std::fabs(p) < 1e8 && std::fabs(d) < 1e8;
  if (!sure && (Pixel(lo) != P || Pixel(hi) != P || !Orders(lo))) return;
  Spans[to] = TValueSpan{lo, hi, P, true};
}
