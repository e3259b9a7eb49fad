// The ticks of linear axes and of time axes in seconds. A linear axis steps as CalcScalePars
// lays out MinTicks intervals over the range (MinTicks 0: by one, where such ticks lie on the
// axis at least a pixel apart; else as MinTicks 2 does), with ShortTicks its subdivisions
// between; its labels are planned by DOV_Scale_labels.cpp. A time axis (labels hh:mm:ss, below
// a second .zzz) steps by the first of its steps from 1 ms to 12 h that MinTicks intervals of
// the range reach; with MinTicks 0, or where no such step fits, it takes the linear ticks.
//
// Contract: every loop ends by count as well as by the range (a step below the resolution of
// the values never reaches the end; an axis that would have more than 10000 long ticks gets
// none); only long ticks on the axis (OnAxis) carry labels; the ticks drawn are recorded for
// GetTickPos, the short ones where ShortTicks is set, else the long ones.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "DOV_Scale_internal.h"
#include "DOV_math1.h"

namespace {
// Tick loops stop at this count whatever the range: more long ticks than this are far denser
// than any axis can show (such an axis gets none).
constexpr Double kMaxLongTicks = 10000;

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

}  // namespace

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
