// Typed numbers that are not finished yet, and decimal commas: what a field waits on, what it
// refuses, and the message that names the fault.
#include "InputNumbers.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>
#include <unicode/uchar.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "DOV_utf8.h"

TEST(TypedNumbers, UnfinishedTextsAndDecimalCommas) {
  struct Case {
    const char* text;
    bool incomplete;    // still becomes a number as more is typed
    bool decimalComma;  // a number (or the start of one) written with a comma
    const char* message;
  };
  // A message quotes at most 40 characters of what was typed (or pasted), marked when cut,
  // never cutting a character in two.
  const std::string pasted = "1," + std::string(9000, '0');
  const std::string pastedQuoted =
      "Latitude: '1," + std::string(38, '0') + "...' is not a number (use . as decimal separator)";
  const std::string forty = "1," + std::string(38, '5');
  const std::string fortyQuoted =
      "Latitude: '" + forty + "' is not a number (use . as decimal separator)";
  std::string degrees;
  for (int i = 0; i < 41; ++i) degrees += "\u00b0";
  const std::string degreesQuoted = "Latitude: '" + degrees.substr(0, 80) + "...' is not a number";
  const Case cases[] = {
      {pasted.c_str(), false, true, pastedQuoted.c_str()},
      {forty.c_str(), false, true, fortyQuoted.c_str()},
      {degrees.c_str(), false, false, degreesQuoted.c_str()},
      {"", true, false, "Latitude: the number is missing"},
      {" \t ", true, false, "Latitude: the number is missing"},
      {"-", true, false, "Latitude: '-' is an incomplete number"},
      {"+", true, false, "Latitude: '+' is an incomplete number"},
      {".", true, false, "Latitude: '.' is an incomplete number"},
      {" -.", true, false, "Latitude: '-.' is an incomplete number"},
      {"2e", true, false, "Latitude: '2e' is an incomplete number"},
      {"-2.5E+", true, false, "Latitude: '-2.5E+' is an incomplete number"},
      // White space around a text is no part of it; an exponent needs digits before it; one
      // sign, one point.
      {"- ", true, false, "Latitude: '-' is an incomplete number"},
      {"- 5", false, false, "Latitude: '- 5' is not a number"},
      {"e5", false, false, "Latitude: 'e5' is not a number"},
      {".e", false, false, "Latitude: '.e' is not a number"},
      {"--", false, false, "Latitude: '--' is not a number"},
      {"1..", false, false, "Latitude: '1..' is not a number"},
      {"nan", false, false, "Latitude: 'nan' is not a number"},
      {"1,5", false, true, "Latitude: '1,5' is not a number (use . as decimal separator)"},
      {"-31,", false, true, "Latitude: '-31,' is not a number (use . as decimal separator)"},
      {",", false, false, "Latitude: ',' is not a number"},
      {"-,", false, false, "Latitude: '-,' is not a number"},
      {"1,5,2", false, false, "Latitude: '1,5,2' is not a number"},
      {"1.5,", false, false, "Latitude: '1.5,' is not a number"},
      {"a,b", false, false, "Latitude: 'a,b' is not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text).substr(0, 50));
    double value = 7;
    ASSERT_EQ(CheckNumberText(c.text, value), TNumberCheck::NotANumber);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(IncompleteNumberText(c.text), c.incomplete);
    EXPECT_EQ(DecimalCommaText(c.text), c.decimalComma);
    EXPECT_EQ(NumberTextMessage(TNumberCheck::NotANumber, c.text, "Latitude"), c.message);
    try {
      NumberFromText(c.text, "Latitude");
      ADD_FAILURE() << "converted";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.what(), std::string(c.message));
    }
  }
  // Numbers are neither.
  for (const char* number : {"0", "-1.", "+.5", " 2e-3 ", "1e400"}) {
    SCOPED_TRACE(number);
    EXPECT_FALSE(IncompleteNumberText(number));
    EXPECT_FALSE(DecimalCommaText(number));
  }
}

// ---- pasted texts: white space around a text, line breaks in it ------------------------------

namespace {

// The white space a paste may bring around a number: line ends of every kind, tabs, the
// Unicode spaces, a byte-order mark.
const char* const kWhiteSpace[] = {" ",      "\t",     "\r",     "\n",     "\r\n",   "\v",
                                   "\f",     "\u0085", "\u00a0", "\u1680", "\u2000", "\u2003",
                                   "\u2007", "\u2009", "\u200a", "\u200b", "\u2028", "\u2029",
                                   "\u202f", "\u205f", "\u3000", "\ufeff"};

rc::Gen<std::string> WhiteSpaceRun() {
  return rc::gen::map(rc::gen::container<std::vector<int>>(rc::gen::inRange(0, 22)),
                      [](const std::vector<int>& Picks) {
                        std::string s;
                        for (int p : Picks) s += kWhiteSpace[p];
                        return s;
                      });
}

// What the text between the white space is, and what a field must make of it.
enum class TTyped { Number, DecimalComma, CommaWithoutDigit, Unfinished, NoNumber };

struct TTypedText {
  TTyped Kind;
  std::string Core;
  double Value = 0;  // of a Number
};

void showValue(const TTypedText& T, std::ostream& Os) {
  Os << static_cast<int>(T.Kind) << " '" << T.Core << "'";
}

std::string Printed(const char* Format, double V) {
  char text[64];
  std::snprintf(text, sizeof text, Format, V);
  return text;
}

// A finite double written as a user or another program writes it.
rc::Gen<TTypedText> Numbers() {
  const rc::Gen<double> values = rc::gen::oneOf(
      rc::gen::suchThat(rc::gen::arbitrary<double>(), [](double v) { return std::isfinite(v); }),
      rc::gen::map(rc::gen::inRange(-100000, 100000), [](int v) { return v / 8.0; }));
  return rc::gen::apply(
      [](double v, int form, bool plus) {
        std::string text = form == 0   ? Printed("%.17g", v)
                           : form == 1 ? Printed("%.16e", v)
                           : form == 2 ? Printed("%.3f", v)
                                       : Printed("%.17G", v);
        v = std::strtod(text.c_str(), nullptr);  // what the text says (%.3f rounds)
        if (plus && text[0] != '-') text = "+" + text;
        return TTypedText{TTyped::Number, text, v};
      },
      values, rc::gen::inRange(0, 4), rc::gen::arbitrary<bool>());
}

rc::Gen<std::string> Digits() {
  return rc::gen::map(rc::gen::container<std::vector<int>>(rc::gen::inRange(0, 10)),
                      [](const std::vector<int>& D) {
                        std::string s;
                        for (int d : D) s += static_cast<char>('0' + d);
                        return s;
                      });
}

rc::Gen<std::string> Sign() { return rc::gen::element<std::string>("", "-", "+"); }

rc::Gen<std::string> Exponent() {
  return rc::gen::apply([](const std::string& e, const std::string& sign,
                           const std::string& d) { return e + sign + d; },
                        rc::gen::element<std::string>("e", "E"), Sign(),
                        rc::gen::nonEmpty(Digits()));
}

// A number written with a decimal comma: digits on one side of the comma at least.
rc::Gen<TTypedText> DecimalCommas() {
  return rc::gen::apply(
      [](const std::string& sign, const std::string& whole, const std::string& fraction,
         bool digitBefore, const std::string& exponent) {
        std::string before = whole, after = fraction;
        if (before.empty() && after.empty()) (digitBefore ? before : after) = "7";
        return TTypedText{TTyped::DecimalComma, sign + before + "," + after + exponent};
      },
      Sign(), Digits(), Digits(), rc::gen::arbitrary<bool>(),
      rc::gen::oneOf(rc::gen::just(std::string()), Exponent()));
}

// The parts of numbers: a comma without a digit (", " "-,"), or a sign, point or exponent still
// waiting for its digits ("-", ".", "1e", "2.5E-", nothing at all).
rc::Gen<TTypedText> Parts() {
  return rc::gen::oneOf(
      rc::gen::apply(
          [](const std::string& sign, bool point) {
            return TTypedText{TTyped::CommaWithoutDigit, sign + (point ? ".," : ",")};
          },
          Sign(), rc::gen::arbitrary<bool>()),
      rc::gen::apply(
          [](const std::string& sign, bool point) {
            return TTypedText{TTyped::Unfinished, sign + (point ? "." : "")};
          },
          Sign(), rc::gen::arbitrary<bool>()),
      rc::gen::apply(
          [](const std::string& sign, const std::string& digits, const std::string& e,
             const std::string& expSign) {
            return TTypedText{TTyped::Unfinished, sign + digits + e + expSign};
          },
          Sign(), rc::gen::nonEmpty(Digits()), rc::gen::element<std::string>("e", "E"), Sign()));
}

// Texts that hold no number: a number with a word or unit, two numbers on two lines, words,
// the run-time's other spellings.
rc::Gen<TTypedText> NoNumbers() {
  const rc::Gen<std::string> word =
      rc::gen::element<std::string>("abc", "kHz", "dB", "inf", "nan", "x", "0x1F", "$10", "e5",
                                    "--", "1..2", "#", "\u00b0", "1,5,2");
  const rc::Gen<std::string> inside = rc::gen::element<std::string>(
      " ", "\n", "\r\n", "\t", "\u2028", "\u00a0", "", "\x1b", "\x7f");
  return rc::gen::apply(
      [](const TTypedText& number, std::string between, const std::string& w, int form) {
        // Nothing between would make one number of two, or of a number and "e5".
        if (between.empty() && (form == 2 || w[0] == 'e')) between = " ";
        const std::string text = form == 0   ? number.Core + between + w
                                 : form == 1 ? w + between + number.Core
                                 : form == 2 ? number.Core + between + number.Core
                                             : w;
        return TTypedText{TTyped::NoNumber, text};
      },
      Numbers(), inside, word, rc::gen::inRange(0, 4));
}

bool HasRawLineBreak(const std::string& Message) {
  for (const char* breakChar : {"\n", "\r", "\v", "\f", "\u0085", "\u2028", "\u2029"})
    if (Message.find(breakChar) != std::string::npos) return true;
  return false;
}

// The fields' ranges: any number, more than 0 (a dish diameter), at most 100 (an efficiency).
const TNumberRange kFieldRanges[] = {
    AnyFiniteNumber, PositiveNumber, {std::numeric_limits<double>::lowest(), 100}};

}  // namespace

// A text goes through every conversion of a field (the check as typed, the value for
// CALCULATE and SAVE, the whole-number fields): with white space of any kind around it, it is
// what it is without: a number with the same value, anything else refused with the same
// message, which names the fault and never shows a raw line break.
RC_GTEST_PROP(PastedNumbers, WhiteSpaceAroundATextIsNoPartOfItAndNoMessageBreaksALine, ()) {
  const TTypedText typed =
      *rc::gen::oneOf(Numbers(), DecimalCommas(), Parts(), NoNumbers()).as("typed");
  const std::string text = *WhiteSpaceRun() + typed.Core + *WhiteSpaceRun();
  RC_TAG(static_cast<int>(typed.Kind));
  const std::string What = "Field";
  for (const TNumberRange& range : kFieldRanges) {
    double value = 0, bare = 0;
    const TNumberCheck check = CheckNumberText(text, value, range);
    RC_ASSERT(check == CheckNumberText(typed.Core, bare, range));
    const std::string message = NumberTextMessage(check, text, What, range);
    const std::string field = NumberFieldMessage(check, text, What, range);
    RC_ASSERT(message == NumberTextMessage(check, typed.Core, What, range));
    RC_ASSERT(!HasRawLineBreak(message));
    RC_ASSERT(!HasRawLineBreak(field));
    if (typed.Kind == TTyped::Number) {
      RC_ASSERT(check ==
                (range.Contains(typed.Value) ? TNumberCheck::Valid : TNumberCheck::OutOfRange));
      if (check == TNumberCheck::Valid) RC_ASSERT(value == typed.Value);
      if (check == TNumberCheck::Valid) RC_ASSERT(NumberFromText(text, What, range) == typed.Value);
      continue;
    }
    RC_ASSERT(check == TNumberCheck::NotANumber);
    RC_ASSERT(IncompleteNumberText(text) == (typed.Kind == TTyped::Unfinished));
    RC_ASSERT(DecimalCommaText(text) == (typed.Kind == TTyped::DecimalComma));
    RC_ASSERT((field == "ERROR: " + What + ": " + UseDecimalPointText) ==
              (typed.Kind == TTyped::DecimalComma));
    const std::string quoted = QuotedText(typed.Core);
    switch (typed.Kind) {
      case TTyped::DecimalComma:
        RC_ASSERT(message ==
                  What + ": " + quoted + " is not a number (use . as decimal separator)");
        break;
      case TTyped::Unfinished:
        RC_ASSERT(message == (typed.Core.empty()
                                  ? What + ": the number is missing"
                                  : What + ": " + quoted + " is an incomplete number"));
        break;
      default: RC_ASSERT(message == What + ": " + quoted + " is not a number"); break;
    }
    try {
      NumberFromText(text, What, range);
      RC_FAIL("converted");
    } catch (const EConvertError& e) {
      RC_ASSERT(e.Message == message);
    }
  }
  // The whole-number fields read through the same conversion.
  int whole = 0;
  const TNumberCheck wholeCheck = CheckWholeNumberText(text, whole);
  if (typed.Kind == TTyped::Number) {
    const bool isWhole = typed.Value == std::trunc(typed.Value);
    const bool fits = typed.Value >= std::numeric_limits<int>::min() &&
                      typed.Value <= std::numeric_limits<int>::max();
    RC_ASSERT(wholeCheck == (!isWhole ? TNumberCheck::NotWhole
                             : !fits  ? TNumberCheck::OutOfRange
                                      : TNumberCheck::Valid));
    if (wholeCheck == TNumberCheck::Valid) RC_ASSERT(whole == static_cast<int>(typed.Value));
  } else {
    RC_ASSERT(wholeCheck == (typed.Kind == TTyped::DecimalComma ? TNumberCheck::NotWhole
                                                                : TNumberCheck::NotANumber));
  }
  if (wholeCheck != TNumberCheck::Valid) {
    try {
      WholeNumberFromText(text, What);
      RC_FAIL("converted");
    } catch (const EConvertError& e) {
      RC_ASSERT(!HasRawLineBreak(e.Message));
      int bare = 0;
      RC_ASSERT(wholeCheck == CheckWholeNumberText(typed.Core, bare));
    }
  }
}

// ---- the decimal behind a value ---------------------------------------------------------------

// The decimal a value was typed as: the shortest digits that read back as it, trailing zeros
// dropped, with its sign; nothing for a value that is not finite.
TEST(TypedDecimal, TheShortestDigitsThatReadBackAsTheValue) {
  struct Case {
    double value;
    bool negative;
    std::uint64_t digits;
    int exponent;
  };
  const Case cases[] = {
      {52.1, false, 521, -1},
      {-0.1, true, 1, -1},
      {1200, false, 12, 2},
      {51.4792, false, 514792, -4},
      {0.30000000000000004, false, 30000000000000004, -17},
      {std::numeric_limits<double>::max(), false, 17976931348623157, 292},
      {std::numeric_limits<double>::denorm_min(), false, 5, -324},
      {0.0, false, 0, 0},
      {-0.0, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    TTypedDecimal d;
    ASSERT_TRUE(TypedDecimalOf(c.value, d));
    EXPECT_EQ(d.Negative, c.negative);
    EXPECT_EQ(d.Digits, c.digits);
    EXPECT_EQ(d.Exponent, c.exponent);
  }
  for (double v : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN()}) {
    TTypedDecimal d{true, 7, 3};
    EXPECT_FALSE(TypedDecimalOf(v, d));
    EXPECT_EQ(d.Digits, 7u);
  }
}

// ---- characters a message cannot show ---------------------------------------------------------

namespace {

// What Unicode's character data (ICU's) says breaks a line or shows as nothing: control
// characters, the line and paragraph separators, format characters and every other
// default-ignorable one.
bool BreaksOrHides(char32_t C) {
  const auto type = static_cast<UCharCategory>(u_charType(static_cast<UChar32>(C)));
  return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR || type == U_LINE_SEPARATOR ||
         type == U_PARAGRAPH_SEPARATOR ||
         u_hasBinaryProperty(static_cast<UChar32>(C), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

std::string Utf8(char32_t C) {
  String s;
  utf8::AppendChar(s, C);
  return s;
}

// The C escape a message writes for a character: "\n", "\x1B", "\u202E", "\U000E0041".
std::string Escape(char32_t C) {
  if (C == '\n') return "\\n";
  if (C == '\r') return "\\r";
  if (C == '\t') return "\\t";
  char code[16];
  std::snprintf(code, sizeof code, C < 0x100 ? "\\x%02X" : C < 0x10000 ? "\\u%04X" : "\\U%08X",
                static_cast<unsigned>(C));
  return code;
}

}  // namespace

// Any character pasted into a number, anywhere in the code space (more often where the
// formatting characters lie): one that breaks a line or shows as nothing is quoted as its
// escape, every other as it is, so a message reads as the text was typed. A text shown whole
// (a name in a list) is written with the same escapes, unquoted and never cut.
RC_GTEST_PROP(MessageText, ACharacterThatBreaksALineOrShowsNothingIsQuotedAsItsEscape, ()) {
  const auto c = static_cast<char32_t>(*rc::gen::suchThat(
      rc::gen::oneOf(rc::gen::inRange(0, 0x110000), rc::gen::inRange(0, 0x3200),
                     rc::gen::inRange(0xFE00, 0x10000), rc::gen::inRange(0x11000, 0x1E000),
                     rc::gen::inRange(0xE0000, 0xE1000)),
      [](int C) { return C < 0xD800 || C > 0xDFFF; }));
  RC_LOG() << std::hex << "U+" << static_cast<unsigned>(c) << "\n";
  const std::string before = *rc::gen::element<std::string>("", "1", "-4", "12");
  const std::string after = *rc::gen::element<std::string>("", "2", ".5");
  const std::string quoted = QuotedText(before + Utf8(c) + after);
  const std::string shown = before + (BreaksOrHides(c) ? Escape(c) : Utf8(c)) + after;
  RC_ASSERT(quoted == "'" + shown + "'");
  const std::string tail(QuotedTextChars, 'x');
  RC_ASSERT(ShownText(before + Utf8(c) + after + tail) == shown + tail);
}

// A field names a pasted character that turns or hides what was typed.
TEST(MessageText, FormattingCharactersInATypedNumberAreNamed) {
  const std::pair<const char*, const char*> cases[] = {
      {"\u202E42", "T sky: '\\u202E42' is not a number"},
      {"12\u00AD", "T sky: '12\\xAD' is not a number"},
      {"1\u200D2", "T sky: '1\\u200D2' is not a number"},
      {"\u2066" "7\u2069", "T sky: '\\u20667\\u2069' is not a number"},
      {"3\U000E0041", "T sky: '3\\U000E0041' is not a number"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(message);
    double v = 0;
    const TNumberCheck check = CheckNumberText(text, v);
    EXPECT_EQ(check, TNumberCheck::NotANumber);
    EXPECT_EQ(NumberTextMessage(check, text, "T sky"), message);
  }
}
