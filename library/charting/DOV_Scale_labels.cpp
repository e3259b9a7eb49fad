// The forms of the tick labels: the texts of numbers, clock times in seconds and user fields
// (ScaleText), and the choice of a linear axis' labels: the form the range's span gives or the
// one the user set; where that cannot keep the placing rules (DOV_Scale_placing.cpp) on two
// ticks, the fixed and then the exponent form with the digits the ticks' distance needs, each
// on every n-th tick with n as small as it can be; a lone label that reads right as the last
// resort. A repaint of an unchanged axis draws the plan made before.
//
// Contract: the labels chosen keep the placing rules, on as few ticks as the first form that
// keeps them on two needs; the user's decimals or exponent form stand as chosen (a fixed label
// longer than 14 characters takes fewer decimals, rounded, never cut); where no form keeps the
// rules on two ticks, one tick carries a label that reads within half the range, where one
// fits. A plan is reused only where everything it was made from (ticks, step, settings,
// transform, size, font) is the same bit for bit.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "DOV_Scale_internal.h"
#include "SysUtils.h"

namespace {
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
