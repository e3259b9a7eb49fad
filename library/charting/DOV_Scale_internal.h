#pragma once
// What the parts of the axis control (DOV_Scale.h) share among themselves: the floor of a
// logarithmic axis and the tolerance of ticks met by rounding, the longest number label, the
// exponent form of a label, the reading of a label's number and the counts by which labels are
// thinned. Not for use outside the control's own files.
//
// Contract: each of these rules stands here once; the parts (DOV_Scale.cpp, _ticks, _logarithmic,
// _labels, _placing) take it from here and keep no copy of their own.
#include <charconv>
#include <limits>
#include <system_error>

#include "DOV_Scale.h"

namespace ScaleInternal {

constexpr Double kLogFloor = 1e-100;     // smallest value a logarithmic axis shows
constexpr Double kLogTol = 0.999999999;  // multiplicative tolerance of decade ticks
constexpr Integer kMaxLabelLength = 14;

// The exponent form with Decimals mantissa decimals: two exponent digits (" 1.42E+03") where
// they hold the exponent, else four (" 1.42E+0150"), never the asterisks of FormatTickNumber.
String ExponentLabel(Double Value, Integer Decimals);

// The value a label's number reads as (blanks around it ignored); NaN for a text that is none.
inline Double LabelValue(const String& Text) {
  const size_t from = Text.find_first_not_of(' ');
  if (from == String::npos) return std::numeric_limits<Double>::quiet_NaN();
  const size_t to = Text.find_last_not_of(' ') + 1;
  Double v = 0;
  const auto r = std::from_chars(Text.data() + from, Text.data() + to, v);
  return r.ec == std::errc() && r.ptr == Text.data() + to
             ? v
             : std::numeric_limits<Double>::quiet_NaN();
}

// Labels stand on every n-th tick, n one of 1, 2, 5, 10, 20, 50, ...: the n after the given
// one.
constexpr long long kMostEvery = 1000000000000000000;
inline long long NextEvery(long long n) {
  long long decade = 1;
  while (decade <= n / 10) decade *= 10;
  const long long leading = n / decade;
  return leading == 1 ? 2 * decade : leading == 2 ? 5 * decade : 10 * decade;
}

}  // namespace ScaleInternal

using namespace ScaleInternal;
