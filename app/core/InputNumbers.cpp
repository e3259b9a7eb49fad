#include "InputNumbers.h"

#include <cmath>

#include "DOV_utf8.h"
#include "SysUtils.h"

namespace {

bool Digit(char C) { return C >= '0' && C <= '9'; }
bool Blank(char C) { return C == ' ' || C == '\t'; }

// How far a text follows the number grammar: a whole number, the start of one that lacks only
// digits, or neither.
enum class TNumberShape { Number, Incomplete, Other };

// The grammar is the run-time's (blanks, sign, digits with at most one point, an exponent with
// a sign and digits, blanks); a prefix of it that lacks only digits is incomplete. Trailing
// blanks end a number, so they count only in a text of blanks alone.
TNumberShape ShapeOfNumberText(const String& Text) {
  size_t i = 0;
  const size_t n = Text.size();
  while (i < n && Blank(Text[i])) ++i;
  if (i == n) return TNumberShape::Incomplete;
  if (Text[i] == '+' || Text[i] == '-') ++i;
  size_t digits = 0;
  for (; i < n && Digit(Text[i]); ++i) ++digits;
  if (i < n && Text[i] == '.')
    for (++i; i < n && Digit(Text[i]); ++i) ++digits;
  if (i == n) return digits == 0 ? TNumberShape::Incomplete : TNumberShape::Number;
  if (digits == 0) return TNumberShape::Other;
  if (Text[i] == 'e' || Text[i] == 'E') {
    ++i;
    if (i < n && (Text[i] == '+' || Text[i] == '-')) ++i;
    if (i == n) return TNumberShape::Incomplete;
    size_t exponentDigits = 0;
    for (; i < n && Digit(Text[i]); ++i) ++exponentDigits;
    if (exponentDigits == 0) return TNumberShape::Other;
  }
  while (i < n && Blank(Text[i])) ++i;
  return i == n ? TNumberShape::Number : TNumberShape::Other;
}

}  // namespace

TNumberCheck CheckNumberText(const String& Text, double& Value, const TNumberRange& Range) {
  double v = 0;
  if (!TryStrToFloat(Text, v)) {
    // The run-time refuses a number beyond the double range, however many digits it has: such
    // a text is a number, only too large (or too small, which reads as the nearest double, 0
    // or a subnormal), and deserves a message that says so.
    if (ShapeOfNumberText(Text) != TNumberShape::Number) return TNumberCheck::NotANumber;
    v = NearestDoubleOfText(Text.c_str());
  }
  if (!std::isfinite(v)) return TNumberCheck::NotFinite;
  if (!Range.Contains(v)) return TNumberCheck::OutOfRange;
  Value = v;
  return TNumberCheck::Valid;
}

bool IncompleteNumberText(const String& Text) {
  return ShapeOfNumberText(Text) == TNumberShape::Incomplete;
}

bool DecimalCommaText(const String& Text) {
  const size_t comma = Text.find(',');
  if (comma == String::npos || Text.find(',', comma + 1) != String::npos) return false;
  String pointed = Text;
  pointed[comma] = '.';
  return ShapeOfNumberText(pointed) != TNumberShape::Other;
}

String QuotedText(const String& Text) {
  size_t end = 0;
  for (size_t n = 0; n < QuotedTextChars && end < Text.size(); ++n) utf8::NextChar(Text, end);
  return end < Text.size() ? "'" + Text.substr(0, end) + "...'" : "'" + Text + "'";
}

String NumberTextMessage(TNumberCheck Check, const String& Text, const String& What,
                         const TNumberRange& Range) {
  const String quoted = QuotedText(Text);
  switch (Check) {
    case TNumberCheck::Valid: return String();
    case TNumberCheck::NotANumber:
      if (IncompleteNumberText(Text))
        return What + (Text.find_first_not_of(" \t") == String::npos
                           ? String(": the number is missing")
                           : ": " + quoted + " is an incomplete number");
      // The hint only where the text is a number written with a decimal comma.
      return What + ": " + quoted + " is not a number" +
             (DecimalCommaText(Text) ? " (use . as decimal separator)" : "");
    case TNumberCheck::NotFinite: return What + ": " + quoted + " is too large a number";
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

String NumberFieldMessage(TNumberCheck Check, const String& Text, const String& What,
                          const TNumberRange& Range) {
  if (Check == TNumberCheck::NotANumber && DecimalCommaText(Text)) return UseDecimalPointText;
  return "ERROR: " + NumberTextMessage(Check, Text, What, Range);
}
