#pragma once
// The one conversion of the numbers a user types into the main window or keeps in its
// configuration file. The field checks, the configuration reader, CALCULATE and SAVE all read
// through it, so a text that one of them refuses is refused by every one: a text that is no
// finite number of the program's range never reaches a computation or the file.

#include <cstdint>
#include <limits>

#include "System.h"

enum class TNumberCheck {
  Valid,
  NotANumber,  // no number at all ("1,5", "", "3 kHz", "inf", "nan")
  NotFinite,   // written as a number, but too large for the program ("1e400", 9000 digits)
  OutOfRange,  // a finite number outside the field's range
  NotWhole     // a number with a fraction where a whole number is asked for ("1.5", "1,5")
};

// Closed range, or open at Low (a dish diameter must be more than 0).
struct TNumberRange {
  double Low = std::numeric_limits<double>::lowest();
  double High = std::numeric_limits<double>::max();
  bool LowIncluded = true;
  bool Contains(double Value) const {
    return (LowIncluded ? Value >= Low : Value > Low) && Value <= High;
  }
};

inline constexpr TNumberRange AnyFiniteNumber{};

// What a field says of a number typed with a decimal comma, the usual slip, after its name.
inline constexpr const char* UseDecimalPointText = "Please use . as decimal separator";
inline constexpr TNumberRange PositiveNumber{0.0, std::numeric_limits<double>::max(), false};

// Text to a finite double within Range: "." as decimal separator whatever the locale, an
// exponent allowed. White space of any kind around the text (blanks, tabs, line breaks, the
// Unicode spaces, a byte-order mark) is no part of it: every routine here, the messages
// included, takes the text without it. Value is set only when the result is Valid.
TNumberCheck CheckNumberText(const String& Text, double& Value,
                             const TNumberRange& Range = AnyFiniteNumber);

// Text to a whole number (an int) within Range, through the same conversion: the number may be
// written in any way CheckNumberText takes ("30", " 3e1 ", "30.0"); one with a fraction, by
// point or by decimal comma, is NotWhole, one beyond the int range OutOfRange.
TNumberCheck CheckWholeNumberText(const String& Text, int& Value,
                                  const TNumberRange& Range = AnyFiniteNumber);

// The same, raising EConvertError with a message that names what was read (a field, or a
// file and its line): "Frequency: '1e400' is too large a number".
double NumberFromText(const String& Text, const String& What,
                      const TNumberRange& Range = AnyFiniteNumber);

// The same, raising EConvertError as NumberFromText does ("Minimum elevation of sector 3: '1.5'
// is not a whole number").
int WholeNumberFromText(const String& Text, const String& What,
                        const TNumberRange& Range = AnyFiniteNumber);

// A text that is no number yet but still becomes one as more is typed: empty or blanks, a sign
// or a point alone ("-", "+", ".", "-."), a number whose exponent has no digit yet ("2e",
// "2.5e-"). A field being typed waits on such a text; once its value is used, the text is
// refused like any other that is no number.
bool IncompleteNumberText(const String& Text);

// A number typed with a decimal comma: the text has a digit, and with its one comma made a point
// it is a number, or still becomes one ("1,5", "-31,", ",5"; not "," or "-,").
bool DecimalCommaText(const String& Text);

// A text the user typed (or a file holds) as a message quotes it: in single quotes, whole when
// it has at most QuotedTextChars characters, else its first QuotedTextChars characters marked
// as cut ("'1,00000000...'"), so that a pasted page never makes a message box of its own size.
// A character that a message cannot show (a line break, a tab, any control character, the line
// and paragraph separators, and every invisible formatting character: direction marks and
// overrides, joiners, zero-width blanks, a soft hyphen, ...) is written as its C escape ("\n",
// "\r", "\t", "\x1B", "\u2028", "\u202E", "\U000E0041"): a message never shows a raw line
// break, nor a text that reads otherwise than it was typed.
inline constexpr size_t QuotedTextChars = 40;
String QuotedText(const String& Text);
// A text as every window shows one the user typed or a file holds (a name in a list or a
// label): whole and unquoted, with each character a message cannot show written as its C
// escape, as QuotedText writes it.
String ShownText(const String& Text);

// The message of a refused text, as NumberFromText raises it, naming what is wrong with it; it
// quotes the text without the white space around it, as QuotedText does. An incomplete text is
// named as such ("Latitude: '-' is an incomplete number", "Latitude: the number is missing"); a
// text that is no number says so, with a hint at the decimal point only where the text is a number
// written with a decimal comma ("Latitude: 'abc' is not a number", "Latitude: '1,5' is not a number
// (use . as decimal separator)"); a number beyond the double range is too large ("Latitude: '1e400'
// is too large a number"); a fraction where a whole number is asked for is "not a whole number";
// one outside Range names the range.
String NumberTextMessage(TNumberCheck Check, const String& Text, const String& What,
                         const TNumberRange& Range = AnyFiniteNumber);

// What a number field shows for a text its check refused (Check), naming the field: for a
// number typed with a decimal comma "ERROR: ", What and UseDecimalPointText ("ERROR: Latitude:
// Please use . as decimal separator"), else "ERROR: " and NumberTextMessage ("ERROR: Dish
// diameter: 'abc' is not a number").
String NumberFieldMessage(TNumberCheck Check, const String& Text, const String& What,
                          const TNumberRange& Range = AnyFiniteNumber);

// The decimal a user typed that reads as Value: the shortest digits that read back as it (the
// text typed, for a text of at most 15 significant digits), |Value| = Digits x 10^Exponent with
// Digits free of trailing zeros (0 for a zero, of either sign). Figures the user thinks of in
// decimals (the square of a locator, the seconds of a position) are taken from it, never from
// the binary value a hair beside it. False, with Decimal untouched, for a value that is not
// finite.
struct TTypedDecimal {
  bool Negative = false;
  std::uint64_t Digits = 0;
  int Exponent = 0;
};
bool TypedDecimalOf(double Value, TTypedDecimal& Decimal);
