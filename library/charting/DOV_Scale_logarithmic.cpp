// Logarithmic axes: long ticks on the powers of ten and, where MinTicks asks for more ticks
// than the range spans decades, on their 2 and 5 multiples too, with short ticks on the other
// multiples (ShortTicks); the labels of the long ticks, 1, 2 and 5 times powers of ten written
// exactly, and their thinning. A range of less than a decade takes the linear axis' ticks
// (DOV_Scale_ticks.cpp) on its logarithmic transform.
//
// Contract: no tick lies below the floor of 1e-100, and the ticks span at most the decades
// from there to the largest double, each decade's power of ten taken on its own (no running
// product that overflows). Automatic decimals give way to the exponent form for every label
// where the fixed one cannot write each of them exactly within 14 characters; the user's
// decimals give way only for the labels they cannot write. Where the labels do not keep the
// placing rules (DOV_Scale_placing.cpp), those of the 2 and 5 ticks go first, then the decades
// are thinned.
#include <algorithm>
#include <cmath>
#include <vector>

#include "DOV_Scale_internal.h"

namespace {
// A logarithmic axis spans at most the decades from 1e-100 to the largest double: its tick
// loop stops at this count whatever the range.
constexpr Integer kMaxDecades = 410;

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

}  // namespace

// ---- label numbers -----------------------------------------------------------------------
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
