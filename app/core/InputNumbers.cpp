#include "InputNumbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <utility>

#include "DOV_utf8.h"
#include "SysUtils.h"
#include "WhiteSpace.h"

namespace {

bool Digit(char C) { return C >= '0' && C <= '9'; }

// The invisible formatting characters: every format character and every other one a text shows
// as nothing (direction marks, embeddings, overrides and isolates, joiners, zero-width blanks,
// the soft hyphen, the Arabic and Egyptian format marks, variation selectors, Hangul fillers,
// tags and the code points kept for more of them), as Unicode 15 lists them.
constexpr std::pair<char32_t, char32_t> InvisibleFormatting[] = {
    {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x0600, 0x0605},   {0x061C, 0x061C},
    {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},
    {0x115F, 0x1160},   {0x17B4, 0x17B5},   {0x180B, 0x180F},   {0x200B, 0x200F},
    {0x202A, 0x202E},   {0x2060, 0x206F},   {0x3164, 0x3164},   {0xFE00, 0xFE0F},
    {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
    {0xE0000, 0xE0FFF}};

// A character a message cannot show as it is: it would break the message's line (control
// characters, the line and paragraph separators), or show as nothing while it turns the text
// around it (a right-to-left override makes "42" read "24") or hides in it (a soft hyphen in
// "12").
bool Unshowable(char32_t C) {
  if (C < 0x20 || (C >= 0x7F && C <= 0x9F) || C == 0x2028 || C == 0x2029) return true;
  const auto* after = std::upper_bound(
      std::begin(InvisibleFormatting), std::end(InvisibleFormatting), C,
      [](char32_t Value, const std::pair<char32_t, char32_t>& Run) { return Value < Run.first; });
  return after != std::begin(InvisibleFormatting) && C <= (after - 1)->second;
}

// The text without the white space around it, which is no part of what was typed.
std::string_view Core(std::string_view Text) {
  size_t begin = 0, end = 0;
  for (size_t i = 0; i < Text.size();) {
    const size_t at = i;
    if (!IsWhiteSpaceChar(utf8::NextChar(Text, i))) {
      if (end == 0) begin = at;
      end = i;
    }
  }
  return Text.substr(begin, end - begin);
}

// How far a text follows the number grammar: a whole number, the start of one that lacks only
// digits, or neither.
enum class TNumberShape { Number, Incomplete, Other };

// The grammar is the run-time's (sign, digits with at most one point, an exponent with a sign
// and digits) on the text without the white space around it; a prefix of it that lacks only
// digits (nothing at all included) is incomplete.
TNumberShape ShapeOfNumberText(std::string_view Text) {
  const std::string_view t = Core(Text);
  size_t i = 0;
  const size_t n = t.size();
  if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
  size_t digits = 0;
  for (; i < n && Digit(t[i]); ++i) ++digits;
  if (i < n && t[i] == '.')
    for (++i; i < n && Digit(t[i]); ++i) ++digits;
  if (i == n) return digits == 0 ? TNumberShape::Incomplete : TNumberShape::Number;
  if (digits == 0) return TNumberShape::Other;
  if (t[i] == 'e' || t[i] == 'E') {
    ++i;
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    if (i == n) return TNumberShape::Incomplete;
    while (i < n && Digit(t[i])) ++i;
    return i == n ? TNumberShape::Number : TNumberShape::Other;
  }
  return TNumberShape::Other;
}

// The part of Range an int can hold.
TNumberRange WholeNumbersOf(const TNumberRange& Range) {
  constexpr double lowest = std::numeric_limits<int>::min(),
                   highest = std::numeric_limits<int>::max();
  if (Range.Low < lowest) return {lowest, std::min(Range.High, highest), true};
  return {Range.Low, std::min(Range.High, highest), Range.LowIncluded};
}

}  // namespace

TNumberCheck CheckNumberText(const String& Text, double& Value, const TNumberRange& Range) {
  const String core(Core(Text));
  double v = 0;
  if (!TryStrToFloat(core, v)) {
    // The run-time refuses a number beyond the double range, however many digits it has: such
    // a text is a number, only too large (or too small, which reads as the nearest double, 0
    // or a subnormal), and deserves a message that says so.
    if (ShapeOfNumberText(core) != TNumberShape::Number) return TNumberCheck::NotANumber;
    v = NearestDoubleOfText(core.c_str());
  }
  if (!std::isfinite(v)) return TNumberCheck::NotFinite;
  if (!Range.Contains(v)) return TNumberCheck::OutOfRange;
  Value = v;
  return TNumberCheck::Valid;
}

TNumberCheck CheckWholeNumberText(const String& Text, int& Value, const TNumberRange& Range) {
  double v = 0;
  TNumberCheck check = CheckNumberText(Text, v);
  // A fraction written with a decimal comma is as far from a whole number as one with a point.
  if (check == TNumberCheck::NotANumber && DecimalCommaText(Text)) return TNumberCheck::NotWhole;
  if (check != TNumberCheck::Valid) return check;
  if (v != std::trunc(v)) return TNumberCheck::NotWhole;
  if (!WholeNumbersOf(Range).Contains(v)) return TNumberCheck::OutOfRange;
  Value = static_cast<int>(v);
  return TNumberCheck::Valid;
}

bool IncompleteNumberText(const String& Text) {
  return ShapeOfNumberText(Text) == TNumberShape::Incomplete;
}

bool DecimalCommaText(const String& Text) {
  String core(Core(Text));
  const size_t comma = core.find(',');
  if (comma == String::npos || core.find(',', comma + 1) != String::npos) return false;
  // A comma with no digit beside it ("," "-,") is no number of any kind.
  if (std::none_of(core.begin(), core.end(), Digit)) return false;
  core[comma] = '.';
  return ShapeOfNumberText(core) != TNumberShape::Other;
}

String ShownText(const String& Text) {
  String shown;
  shown.reserve(Text.size());
  for (size_t end = 0; end < Text.size();) {
    const size_t at = end;
    const char32_t c = utf8::NextChar(Text, end);
    if (!Unshowable(c)) {
      shown.append(Text, at, end - at);
      continue;
    }
    // Shown as a C escape: a pasted line break names itself instead of breaking the message.
    switch (c) {
      case '\n': shown += "\\n"; break;
      case '\r': shown += "\\r"; break;
      case '\t': shown += "\\t"; break;
      default: {
        char code[16];
        std::snprintf(code, sizeof code,
                      c < 0x100     ? "\\x%02X"
                      : c < 0x10000 ? "\\u%04X"
                                    : "\\U%08X",
                      static_cast<unsigned>(c));
        shown += code;
      }
    }
  }
  return shown;
}

String QuotedText(const String& Text) {
  size_t end = 0;
  for (size_t n = 0; n < QuotedTextChars && end < Text.size(); ++n) utf8::NextChar(Text, end);
  return "'" + ShownText(Text.substr(0, end)) + (end < Text.size() ? "...'" : "'");
}

String NumberTextMessage(TNumberCheck Check, const String& Text, const String& What,
                         const TNumberRange& Range) {
  // The white space around a text is no part of it, in a message too.
  const String core(Core(Text));
  const String quoted = QuotedText(core);
  switch (Check) {
    case TNumberCheck::Valid: return String();
    case TNumberCheck::NotANumber:
      if (IncompleteNumberText(core))
        return What + (core.empty() ? String(": the number is missing")
                                    : ": " + quoted + " is an incomplete number");
      // The hint only where the text is a number written with a decimal comma.
      return What + ": " + quoted + " is not a number" +
             (DecimalCommaText(core) ? " (use . as decimal separator)" : "");
    case TNumberCheck::NotFinite: return What + ": " + quoted + " is too large a number";
    case TNumberCheck::NotWhole: return What + ": " + quoted + " is not a whole number";
    case TNumberCheck::OutOfRange: break;
  }
  const bool high = Range.High < std::numeric_limits<double>::max();
  const bool low = Range.Low > std::numeric_limits<double>::lowest();
  const String lowText = (Range.LowIncluded ? ">=" : ">") + FloatToStr(Range.Low);
  const String highText = "<=" + FloatToStr(Range.High);
  const String rule = high && low ? lowText + " and " + highText : high ? highText : lowText;
  return What + ": " + quoted + " is out of range (the value must be " + rule + ")";
}

double NumberFromText(const String& Text, const String& What, const TNumberRange& Range) {
  double v = 0;
  const TNumberCheck check = CheckNumberText(Text, v, Range);
  if (check != TNumberCheck::Valid)
    throw EConvertError(NumberTextMessage(check, Text, What, Range));
  return v;
}

int WholeNumberFromText(const String& Text, const String& What, const TNumberRange& Range) {
  int v = 0;
  const TNumberCheck check = CheckWholeNumberText(Text, v, Range);
  if (check != TNumberCheck::Valid)
    throw EConvertError(NumberTextMessage(check, Text, What, WholeNumbersOf(Range)));
  return v;
}

String NumberFieldMessage(TNumberCheck Check, const String& Text, const String& What,
                          const TNumberRange& Range) {
  if (Check == TNumberCheck::NotANumber && DecimalCommaText(Text))
    return "ERROR: " + What + ": " + UseDecimalPointText;
  return "ERROR: " + NumberTextMessage(Check, Text, What, Range);
}

bool TypedDecimalOf(double Value, TTypedDecimal& Decimal) {
  if (!std::isfinite(Value)) return false;
  TTypedDecimal d;
  d.Negative = std::signbit(Value);
  if (Value != 0) {
    // "d.ddde+XX": the shortest digits that read back as the value, at most 17 of them.
    char text[40];
    const auto r = std::to_chars(text, text + sizeof text, std::fabs(Value),
                                 std::chars_format::scientific);
    int fraction = 0;
    const char* p = text;
    for (; p < r.ptr && *p != 'e'; ++p) {
      if (*p == '.') continue;
      if (p > text) ++fraction;
      d.Digits = d.Digits * 10 + static_cast<std::uint64_t>(*p - '0');
    }
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), r.ptr, exponent);
    d.Exponent = exponent - fraction;
    for (; d.Digits % 10 == 0; d.Digits /= 10) ++d.Exponent;
  }
  Decimal = d;
  return true;
}
