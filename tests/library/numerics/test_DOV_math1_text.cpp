// Number text conversion of DOV_math1: scanners, validity tests, formatters and bit patterns.

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>
#include <clocale>
#include <locale.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <typeinfo>

#include "Classes.h"
#include "DOV_math1.h"
#include "DOV_streams.h"
#include "SysUtils.h"

namespace {

// ---- ScanFPNum ---------------------------------------------------------------------------

struct ScanCase {
  // One table row: the text, whether an exponent may be read, the separator mode, the 1-based
  // start position, the value expected and the position expected after the scan.
  const char* text;
  bool allowExp;
  // As the rows show it, mode 1 takes only '.', mode 2 only ',', mode 3 either, and 0, 7 or any
  // other value takes no separator, so "3.25" in mode 0 stops at the dot with 3.
  Integer mode;
  Integer start;
  double value;
  Integer end;
};

TEST(Math1ScanFPNum, ValuesAndEndPositions) {
  // Positions are 1-based and land on the first character not used: in "  -12.5e3xyz" the blanks
  // are skipped and 'x' is the tenth character, so the end is 10, while a number that runs to the
  // end of "12" leaves the position at length + 1 = 3.
  const ScanCase cases[] = {
      // the position rests on the character that ended the number
      {"  -12.5e3xyz", true, 1, 1, -12500, 10},
      {"1,5", true, 3, 1, 1.5, 4},
      {"1,5", true, 1, 1, 1, 2},
      {".5", true, 1, 1, 0.5, 3},
      {"5.", true, 1, 1, 5, 3},
      {"abc", true, 1, 1, 0, 1},
      {"12", true, 1, 1, 12, 3},
      {"1.5E3", false, 1, 1, 1.5, 4},
      {"1.5E3", true, 1, 1, 1500, 6},
      {"1e-3;", true, 1, 1, 0.001, 5},
      {"  7", true, 1, 1, 7, 4},
      {"ab3.25;x", true, 1, 3, 3.25, 7},
      {"0.1", true, 1, 1, 0.1, 4},
      {"-.5", true, 1, 1, -0.5, 4},
      {"+2", true, 1, 1, 2, 3},
      // separator modes: 0 (and anything else) accepts none, 2 only ","
      {"3.25", true, 0, 1, 3, 2},
      {"3.25", true, 7, 1, 3, 2},
      {"3,25", true, 2, 1, 3.25, 5},
      {"3.25", true, 2, 1, 3, 2},
      {"3.2,5", true, 3, 1, 0, 4},
      // errors give 0 with the position on the offending character
      {"+", true, 1, 1, 0, 2},
      {"- 5", true, 1, 1, 0, 2},
      {"1.2.3", true, 1, 1, 0, 4},
      {"", true, 1, 1, 0, 1},
      {"12", true, 1, 5, 0, 5},
      {"1e 5", true, 1, 1, 0, 3},
      // an exponent letter without digits is not part of the value
      {"1.5E", true, 1, 1, 1.5, 5},
      {"1.5e+;", true, 1, 1, 1.5, 6},
      // out of range: clamped, or gone below the smallest double
      {"1e5000", true, 1, 1, 1.7e308, 7},
      {"-1e5000", true, 1, 1, -1.7e308, 8},
      {"1e4200", true, 1, 1, 1.7e308, 7},
      {"1e-5000", true, 1, 1, 0, 8},
      {"2e308", true, 1, 1, 1.7e308, 6},
      {"1.6e308", true, 1, 1, 1.6e308, 8},
      // the nearest double to the digits (an extended value rounded again is one unit off)
      {"2.387155225747177e+174", true, 1, 1, 2.3871552257471772e174, 23},
      {"-0", true, 1, 1, -0.0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << '"' << c.text << "\" mode " << c.mode);
    Integer pos = c.start;
    // The position is passed by reference and is the only way the caller learns where the number
    // stopped.
    const double got = ScanFPNum(c.text, c.allowExp, c.mode, pos);
    EXPECT_EQ(got, c.value);
    // Needed because -0.0 == 0.0, so EXPECT_EQ alone cannot tell whether "-0" kept its sign.
    EXPECT_EQ(std::signbit(got), std::signbit(c.value));
    EXPECT_EQ(pos, c.end);
  }
}

TEST(Math1ScanFPNum, ConvertsToTheNearestDouble) {
  Integer pos = 1;
  // 2^53 + 1 + 1e-10 lies above the midpoint 2^53 + 1, so the nearest double is 2^53 + 2 (in
  // 80 bits it would be 2^53 + 1, which then rounds to even: 2^53).
  EXPECT_EQ(ScanFPNum("9007199254740993.0000000001", true, 1, pos), 9007199254740994.0);
  pos = 1;
  // The extended reader keeps 2^53 + 1 exactly, since its 64-bit mantissa holds every integer up
  // to 2^64.
  EXPECT_EQ(ScanFPNumExtended("9007199254740993.0000000001", true, 1, pos), 9007199254740993.0L);
  pos = 1;
  // Unlike ScanFPNum, which clamps to 1.7e308 as the table shows, the unclamped reader returns
  // infinity for an overflowing text.
  EXPECT_EQ(ScanFPNumUnclamped("1e309", true, 1, pos), HUGE_VAL);
  pos = 1;
  // Thirty digits overflow any 64-bit integer, yet the result is still the nearest double.
  EXPECT_EQ(ScanFPNum("123456789012345678901234567890", true, 1, pos), 1.2345678901234568e29);
  pos = 1;
  // The smallest normal double must survive without being flushed or rounded to a neighbour.
  EXPECT_EQ(ScanFPNum("2.2250738585072014e-308", true, 1, pos), 2.2250738585072014e-308);
  // Long digit strings are converted whole, not cut.
  const String big = "1" + String(400, '0');
  pos = 1;
  EXPECT_EQ(ScanFPNum(big, true, 1, pos), 1.7e308);
  // The text has 401 characters, so the position after the last digit is 402.
  EXPECT_EQ(pos, 402);
  const String tiny = "0." + String(400, '0') + "1";
  pos = 1;
  // The single 1 after 400 zeros is far below the smallest subnormal, so the value underflows to
  // 0.
  EXPECT_EQ(ScanFPNum(tiny, true, 1, pos), 0);
  pos = 1;
  // An exponent of thirty nines exceeds any integer type, and the value still clamps to 1.7e308.
  EXPECT_EQ(ScanFPNum("1e" + String(30, '9'), true, 1, pos), 1.7e308);
}

// Every double written with 17 significant digits, or with its shortest exact digits, reads
// back as itself through each of the number readers (ScanFPNum, the table field reader, the
// stream scanner). Random bit patterns cover the whole range; values between 1e-20 and 1e20
// take the field reader's shortcut for short plain numbers.
TEST(Math1ScanFPNum, DoublesWrittenExactlyReadBackAsThemselves) {
  // The fixed seed makes every run draw the same values, so a failure can be repeated.
  std::mt19937_64 gen(2026);
  std::uniform_real_distribution<double> mantissa(1, 10);
  std::uniform_int_distribution<int> decade(-20, 20);
  int wrong = 0;
  // Stopping after ten wrong values keeps the failure output short.
  for (int i = 0; i < 100000 && wrong < 10; ++i) {
    double x;
    // Even steps use raw bit patterns; the loop rejects NaN, infinities and anything above
    // 1.7e308, since those would come back clamped as the table test shows for "2e308".
    if (i % 2 == 0) {
      do {
        const std::uint64_t bits = gen();
        std::memcpy(&x, &bits, sizeof x);
      } while (!(std::fabs(x) <= 1.7e308));
    } else {
      // Odd steps draw 1 to 10 times a power of ten from 1e-20 to 1e20, the range the field reader
      // handles by its shortcut.
      x = mantissa(gen) * std::pow(10.0, decade(gen));
    }
    char seventeen[40], shortest[40];
    // "%.16e" gives one digit before the point plus sixteen after, seventeen significant digits in
    // all.
    std::snprintf(seventeen, sizeof seventeen, "%.16e", x);
    *std::to_chars(shortest, shortest + sizeof shortest - 1, x).ptr = 0;
    for (const char* text : {seventeen, shortest}) {
      Integer pos = 1;
      const double scanned = ScanFPNum(text, true, 1, pos);
      double field = 0;
      const bool isField = ReadNumberField(text, field);
      TStringStream stream(text);
      const double streamed = ScanStreamFPNum(stream, true, dsDot);
      EXPECT_TRUE(isField) << text;
      // Comparing bits rather than values makes -0 against 0 count as wrong.
      if (std::memcmp(&scanned, &x, sizeof x) != 0 || std::memcmp(&field, &x, sizeof x) != 0 ||
          std::memcmp(&streamed, &x, sizeof x) != 0) {
        ++wrong;
        ADD_FAILURE() << text << " read as " << scanned << ", " << field << ", " << streamed;
      }
    }
  }
}

// A field of plain decimal digits (leading zeros, more digits than 64 bits hold, a separator
// of either kind behind integer digits, an exponent) reads as the double the C library's strtod
// gives for it.
RC_GTEST_PROP(Math1ScanFPNum, PlainDecimalFieldsReadAsStrtodReadsThem, ()) {
  // Leading zeros are drawn from 0, 0, 1, 3 or 20, so none is the likeliest; then 0 to 25 digits
  // follow, since inRange excludes its upper bound.
  auto digitRun = [] {
    const int zeros = *rc::gen::element(0, 0, 1, 3, 20);
    std::string run(static_cast<std::size_t>(zeros), '0');
    const int n = *rc::gen::inRange(0, 26);
    for (int i = 0; i < n; ++i) run += static_cast<char>('0' + *rc::gen::inRange(0, 10));
    return run;
  };
  // Zero to two leading blanks, which the field reader must skip.
  std::string field(static_cast<std::size_t>(*rc::gen::inRange(0, 3)), ' ');
  field += *rc::gen::element<std::string>("", "-", "+");
  const std::string whole = digitRun();
  // A zero character stands for "no separator", so the field then has no fraction part.
  const char separator = *rc::gen::element('\0', '.', ',');
  const std::string fraction = separator != 0 ? digitRun() : std::string();
  // Fields without any digit are dropped, and so is a bare comma with no integer digits before it,
  // a form the validity table rejects for ",5" under dsDot.
  RC_PRE(!whole.empty() || (separator == '.' && !fraction.empty()));
  field += whole;
  if (separator != 0) field += separator + fraction;
  // Half the fields get an exponent from 0 to 30, written with e, E- or e+.
  if (*rc::gen::arbitrary<bool>())
    field +=
        *rc::gen::element<std::string>("e", "E-", "e+") + std::to_string(*rc::gen::inRange(0, 31));
  std::string c = field;
  // strtod in the C locale knows only '.', so a comma separator is swapped before the reference
  // value is taken.
  std::replace(c.begin(), c.end(), ',', '.');
  // A fixed C locale keeps the reference independent of the process locale; static makes it
  // created once for all generated cases.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  const double expected = strtod_l(c.c_str(), nullptr, cLocale);
  double v = 0;
  // The three-argument form also reports the separator it met; its value is not checked here.
  char sep = 'x';
  RC_ASSERT(ReadNumberField(field, v, sep));
  // Bitwise equality, so sign of zero and every mantissa bit must match strtod.
  RC_ASSERT(std::memcmp(&v, &expected, sizeof v) == 0);
}

TEST(Math1ScanFPNum, ReadsSuccessiveFieldsOfALine) {
  // Positions: the first ';' is 4, the second 9, the blank 10, the third ';' 15 and 'x' 16.
  const String line = "1.5;-2e2; 3,25;x";
  Integer pos = 1;
  EXPECT_EQ(ScanFPNum(line, true, 3, pos), 1.5);
  // The position is 1-based, so one is taken off to index the string.
  EXPECT_EQ(line[static_cast<size_t>(pos - 1)], ';');
  // The scanner stops on the ';' and does not step over it; the caller moves past the separator
  // before the next field.
  ++pos;
  EXPECT_EQ(ScanFPNum(line, true, 3, pos), -200);
  ++pos;
  EXPECT_EQ(ScanFPNum(line, true, 3, pos), 3.25);
  ++pos;
  // 'x' starts no number, so the result is 0 and the position stays on it at 16.
  EXPECT_EQ(ScanFPNum(line, true, 3, pos), 0);
  EXPECT_EQ(pos, 16);
}

// ---- validity tests ----------------------------------------------------------------------

TEST(Math1Validity, IsValidDouble) {
  struct Case {
    const char* text;
    bool allowExp;
    TDecPSep sep;
    bool valid;
  };
  // IsValidDouble accepts a number followed by any text ("12abc", "3.5 x", "12,5" under dsDot) and
  // leading blanks, and only rejects when no number starts the text; exponents up to 4200 pass,
  // 4201 either way does not.
  const Case cases[] = {
      {"12abc", true, dsDot, true},    {".", true, dsDot, true},
      {"12,5", true, dsDot, true},     {"", true, dsDot, false},
      {"3.5 x", true, dsDot, true},    {"abc", true, dsDot, false},
      {"-", true, dsDot, false},       {"E5", true, dsDot, false},
      {"1.2.3", true, dsDot, false},   {"1e5000", true, dsDot, false},
      {"1e4200", true, dsDot, true},   {"1e4201", true, dsDot, false},
      {"1e-4201", true, dsDot, false}, {"1.5E", true, dsDot, true},
      {"1e5", false, dsDot, true},     {" 12", true, dsDot, true},
      {",5", true, dsDot, false},      {",5", true, dsComma, true},
      {",5", true, dsBoth, true},      {".5", true, dsComma, false},
      {"1,5", true, dsComma, true},    {"  ", true, dsDot, false},
      {"1e+", true, dsDot, true},      {"1e 5", true, dsDot, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << '"' << c.text << "\" sep " << c.sep);
    // The case's sep argument picks which decimal separator counts, like the scan modes above.
    EXPECT_EQ(IsValidDouble(c.text, c.allowExp, c.sep), c.valid);
  }
}

TEST(Math1Validity, SystemSeparatorFollowsFormatSettings) {
  // FormatSettings is global; the old separator is saved and put back at the end so later tests
  // see it unchanged, and the non-fatal EXPECT checks always let the restore run.
  const char saved = FormatSettings.DecimalSeparator;
  FormatSettings.DecimalSeparator = ',';
  EXPECT_TRUE(IsValidDouble(",5", true, dsSystem));
  EXPECT_FALSE(IsValidDouble(".5", true, dsSystem));
  EXPECT_TRUE(IsValidFPNum("1,5", dsSystem));
  EXPECT_FALSE(IsValidFPNum("1.5", dsSystem));
  FormatSettings.DecimalSeparator = '.';
  EXPECT_FALSE(IsValidDouble(",5", true, dsSystem));
  EXPECT_TRUE(IsValidDouble(".5", true, dsSystem));
  EXPECT_TRUE(IsValidFPNum("1.5", dsSystem));
  FormatSettings.DecimalSeparator = saved;
}

TEST(Math1Validity, IsValidFPNum) {
  struct Case {
    const char* text;
    TDecPSep sep;
    bool valid;
  };
  // IsValidFPNum is stricter: the whole text must be a plain number without exponent or blanks,
  // though a lone sign or a lone point is accepted.
  const Case cases[] = {
      {"+", dsDot, true},     {"1e5", dsDot, false},   {" 1", dsDot, false},
      {".", dsDot, true},     {"12.", dsDot, true},    {"-.5", dsDot, true},
      {"", dsDot, false},     {"1.2.3", dsDot, false}, {"1,5", dsDot, false},
      {"1,5", dsComma, true}, {"1.5", dsBoth, true},   {"--1", dsDot, false},
      {"12a", dsDot, false},  {"-12.75", dsDot, true}, {"1.", dsComma, false},
      {"1 ", dsDot, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << '"' << c.text << "\" sep " << c.sep);
    EXPECT_EQ(IsValidFPNum(c.text, c.sep), c.valid);
  }
}

TEST(Math1Validity, IntegerTexts) {
  struct Case {
    const char* text;
    bool dec, hex, oct, bin;
  };
  // Only the decimal test allows a sign; none allows blanks or a '$' prefix, and an empty text is
  // valid for none.
  const Case cases[] = {
      {"", false, false, false, false},    {"5", true, true, true, false},
      {"-", false, false, false, false},   {"+5", true, false, false, false},
      {"-12", true, false, false, false},  {"1-2", false, false, false, false},
      {" 1", false, false, false, false},  {"aF09", false, true, false, false},
      {"$1F", false, false, false, false}, {"1G", false, false, false, false},
      {"0101", true, true, true, true},    {"8", true, true, false, false},
      {"2", true, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsValidDecInt(c.text), c.dec);
    EXPECT_EQ(IsValidHex(c.text), c.hex);
    EXPECT_EQ(IsValidOct(c.text), c.oct);
    EXPECT_EQ(IsValidBin(c.text), c.bin);
  }
}

// ---- integer scanners --------------------------------------------------------------------

TEST(Math1IntegerScanners, ScanDecimal) {
  struct Case {
    const char* text;
    Integer start, value, end;
  };
  // Values wrap modulo 2^32: 2147483648 becomes the smallest Integer and 4294967297 becomes 1; an
  // all-blank text leaves the position on its last blank, and start 0 reads as if from 1.
  const Case cases[] = {
      {"  -42;", 1, -42, 6},
      {"   ", 1, 0, 3},
      {"", 1, 0, 1},
      {"", 4, 0, 4},
      {"+7", 1, 7, 3},
      {"2147483648", 1, -2147483647 - 1, 11},
      {"4294967297", 1, 1, 11},
      {"x 5", 2, 5, 4},
      {"x12", 1, 0, 1},
      {"12 ", 1, 12, 3},
      {"  ", 1, 0, 2},
      {"- 3", 1, 0, 2},
      {"12", 0, 12, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << '"' << c.text << "\" from " << c.start);
    Integer pos = c.start;
    EXPECT_EQ(ScanDecimal(c.text, pos), c.value);
    EXPECT_EQ(pos, c.end);
  }
}

TEST(Math1IntegerScanners, HexOctalBinary) {
  struct Case {
    // The three scanners share one signature, so a single table can drive them.
    Integer (*scan)(const String&, Integer&);
    const char* text;
    Integer start, value, end;
  };
  // '$' is taken only as the text's first character: after a blank or from position 2 it ends the
  // scan with 0; values also wrap modulo 2^32, so "100000001" gives 1.
  const Case cases[] = {
      {ScanHex, "$1F", 1, 31, 4},      {ScanHex, " $1F", 1, 0, 2}, {ScanHex, "ff", 1, 255, 3},
      {ScanHex, "FFFFFFFF", 1, -1, 9}, {ScanHex, "1g", 1, 1, 2},   {ScanHex, "x$1F", 2, 0, 2},
      {ScanHex, "  aB;", 1, 171, 5},   {ScanHex, "", 1, 0, 1},     {ScanHex, "100000001", 1, 1, 10},
      {ScanOctal, "17", 1, 15, 3},     {ScanOctal, "18", 1, 1, 2}, {ScanOctal, " 777", 1, 511, 5},
      {ScanBin, "1011", 1, 11, 5},     {ScanBin, "102", 1, 2, 3},  {ScanBin, "  1", 1, 1, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << '"' << c.text << "\" from " << c.start);
    Integer pos = c.start;
    EXPECT_EQ(c.scan(c.text, pos), c.value);
    EXPECT_EQ(pos, c.end);
  }
}

TEST(Math1IntegerScanners, StrToIntDefault) {
  // The default comes back for empty text, a non-digit, a decimal point and a value beyond 32
  // bits.
  EXPECT_EQ(StrToIntDefault("", -7), -7);
  EXPECT_EQ(StrToIntDefault("12", -7), 12);
  EXPECT_EQ(StrToIntDefault("-12", -7), -12);
  EXPECT_EQ(StrToIntDefault("x", -7), -7);
  EXPECT_EQ(StrToIntDefault("1.5", -7), -7);
  EXPECT_EQ(StrToIntDefault("99999999999", -7), -7);
}

// ---- formatters --------------------------------------------------------------------------

TEST(Math1Formatters, FixedDigitTexts) {
  struct Case {
    String (*fmt)(Cardinal, Byte);
    Cardinal value;
    Byte digits;
    const char* text;
  };
  // The digit count keeps the low digits ("BCD" from 0x1234ABCD), pads with zeros, treats 0 as 1
  // and is capped at 8 hex, 11 octal and 32 binary digits.
  const Case cases[] = {
      {Hex, static_cast<Cardinal>(-1), 8, "FFFFFFFF"},
      {Hex, 255, 0, "F"},
      {Hex, 255, 12, "000000FF"},
      {Hex, 0x1234ABCD, 3, "BCD"},
      {Octal, 8, 3, "010"},
      {Octal, 0xFFFFFFFF, 11, "37777777777"},
      {Octal, 0xFFFFFFFF, 40, "37777777777"},
      {Bin, 5, 0, "1"},
      {Bin, 5, 6, "000101"},
      {Bin, 0x80000001, 40, "10000000000000000000000000000001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.fmt(c.value, c.digits), c.text);
  }
  struct DecCase {
    Integer value;
    Byte digits;
    const char* text;
  };
  // Decimal counts digits without the sign, so -5 with 3 gives "-005", and it keeps only the low
  // digits, so 67890 with 3 gives "890".
  const DecCase decs[] = {
      {-5, 3, "-005"},   {67890, 3, "890"}, {0, 0, "0"},
      {7, 0, "7"},       {123, 0, "3"},     {-2147483647 - 1, 10, "-2147483648"},
      {42, 6, "000042"},
  };
  for (const auto& c : decs) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Decimal(c.value, c.digits), c.text);
  }
}

TEST(Math1Formatters, Roman) {
  // Only 1 to 29999 are written; 0, negatives and 30000 give an empty text.
  EXPECT_EQ(Roman(0), "");
  EXPECT_EQ(Roman(-1), "");
  EXPECT_EQ(Roman(30000), "");
  EXPECT_EQ(Roman(1994), "MCMXCIV");
  EXPECT_EQ(Roman(4), "IV");
  EXPECT_EQ(Roman(3888), "MMMDCCCLXXXVIII");
  // Thousands are written as repeated M, here 29 of them.
  EXPECT_EQ(Roman(29999), String(29, 'M') + "CMXCIX");
}

TEST(Math1Formatters, EngineeringNotation) {
  struct Case {
    double value;
    Integer digits;
    const char* text;
  };
  // A positive digit count is the significant digits with a prefix letter after; a negative one
  // puts the letter in place of the point (4k7); T and a are the largest and smallest prefixes, so
  // 1e15 gives 1000T and 1e-20 gives 0.010a; 12 digits asked for 330 give nine shown.
  const Case cases[] = {
      {4700, 2, "4.7k"},       {4700, -2, "4k7"},   {0.000123, 3, "123u"}, {-12, 2, "-12"},
      {-4700, -2, "-4k7"},     {0, 2, "0.0"},       {0, 1, "0"},           {1234.56, 4, "1.235k"},
      {1e15, 2, "1000T"},      {2.2e6, 3, "2.20M"}, {47e-9, 2, "47n"},     {1e-20, 2, "0.010a"},
      {330, 12, "330.000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.value << " " << c.digits);
    EXPECT_EQ(EEngStr(c.value, c.digits), c.text);
  }
  // Non-finite values get fixed words instead of digits.
  EXPECT_EQ(EEngStr(INFINITY, 2), "+Inf");
  EXPECT_EQ(EEngStr(NAN, 2), "Nan");
}

TEST(Math1Formatters, strf) {
  struct Case {
    double value;
    Integer width, decimals;
    const char* text;
  };
  // Negative decimals give the exponent form: -2 a two-digit exponent, -1 a four-digit one; a text
  // that overflows the width, as 1e150 would with two exponent digits, becomes all stars; 2.5 with
  // 0 decimals gives "3".
  const Case cases[] = {
      {1.5, 10, -2, " 1.500E+00"},
      {1e150, 10, -2, "**********"},
      {-1.5e-7, 10, -2, "-1.500E-07"},
      {3.14159, 8, 2, "    3.14"},
      {-2.5, 0, 1, "-2.5"},
      {100, 12, -1, " 1.000E+0002"},
      {2.5, 1, 0, "3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(strf(c.value, c.width, c.decimals), c.text);
  }
  EXPECT_EQ(strf(INFINITY, 6, -2), "  +Inf");
}

TEST(Math1Formatters, MakeEFormat) {
  struct Case {
    double value;
    Integer width, digits;
    String text;
  };
  // The mantissa is written as 0.dddd; 9.9996 at four digits rounds up to 0.1000E+02, carrying
  // into the exponent; a digit count below two still shows two, a short width still leaves one
  // leading blank, and width 50 yields forty characters.
  const Case cases[] = {
      {1250, 12, 4, "  0.1250E+04"},
      {0, 10, 3, " 0.000E+00"},
      {-0.5, 12, 3, "  -0.500E+00"},
      {9.9996, 10, 4, " 0.1000E+02"},
      {1250, 4, 4, " 0.1250E+04"},
      {0.00123, 8, 1, " 0.12E-02"},
      {1, 50, 2, String(31, ' ') + " 0.10E+01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(MakeEFormat(c.value, c.width, c.digits), c.text);
  }
}

// ---- bit patterns ------------------------------------------------------------------------

TEST(Math1BitPatterns, MemoryImages) {
  // The bit pattern is written most significant byte first; the overload is chosen by type, giving
  // 16 hex digits for a double, 20 for the 80-bit extended and 8 for a single.
  EXPECT_EQ(FPNumToHex(1.0), "3FF0000000000000");
  EXPECT_EQ(FPNumToHex(-2.0), "C000000000000000");
  EXPECT_EQ(FPNumToHex(1.0L), "3FFF8000000000000000");
  EXPECT_EQ(FPNumToHex(1.0f), "3F800000");
  // Lowercase hex digits are accepted on reading.
  EXPECT_EQ(HexToDouble("3ff0000000000000"), 1.0);
  EXPECT_EQ(HexToExtended("3fff8000000000000000"), 1.0L);
  EXPECT_EQ(HexToSingle("3F800000"), 1.0f);
  // Includes a subnormal, 5e-324, whose bits must pass through unchanged.
  for (double x : {0.1, -123.456e-300, 6.02214076e23, 5e-324}) {
    EXPECT_EQ(HexToDouble(FPNumToHex(x)), x);
  }
  // -1e4000L lies outside the double range, so only the extended image holds it.
  for (long double x : {0.1L, -1e4000L, 3.0L}) {
    EXPECT_EQ(HexToExtended(FPNumToHex(x)), x);
  }
}

TEST(Math1BitPatterns, InvalidHexTextRaisesBaseError) {
  struct Case {
    int kind;  // 0 double, 1 extended, 2 single
    String text;
    const char* message;
  };
  // Any text of the wrong length, including an empty one or one with a leading blank, or one with
  // a non-hex character, raises an error whose message names the function and quotes the text.
  const Case cases[] = {
      {0, "abc", "HexToDouble: invalid hex string \"abc\""},
      {0, "3FF000000000000G", "HexToDouble: invalid hex string \"3FF000000000000G\""},
      {1, "", "HexToExtended: invalid hex string \"\""},
      {1, "3FF0000000000000", "HexToExtended: invalid hex string \"3FF0000000000000\""},
      {2, "3F80000", "HexToSingle: invalid hex string \"3F80000\""},
      {2, " 3F80000", "HexToSingle: invalid hex string \" 3F80000\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      if (c.kind == 0) HexToDouble(c.text);
      if (c.kind == 1) HexToExtended(c.text);
      if (c.kind == 2) HexToSingle(c.text);
      // Reached only when the call returned instead of raising.
      ADD_FAILURE() << "no error";
    } catch (const ESDLError& e) {
      // The typeid check requires exactly ESDLError, not a type derived from it.
      EXPECT_EQ(typeid(e), typeid(ESDLError));
      EXPECT_EQ(e.Message, c.message);
    }
  }
}

}  // namespace

TEST(RoundTripFloat, TextAndBackKeepTheDouble) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  // Readable texts include NaN and Inf in any case and surrounding blanks; for each failing text
  // the output stays at the 7 it held before.
  const Case reads[] = {
      {"NAN", true, nan},
      {"Nan", true, nan},
      {"+Inf", true, HUGE_VAL},
      {"-INF", true, -HUGE_VAL},
      {"-0", true, -0.0},
      {" 2.5 ", true, 2.5},
      {"0.30000000000000004", true, 0.1 + 0.2},
      {"5e-324", true, 4.9406564584124654e-324},
      {"abc", false, 7},
      {"", false, 7},
      {"1x", false, 7},
      {"\xFF", false, 7},
  };
  for (const Case& c : reads) {
    double v = 7;
    EXPECT_EQ(ScanRoundTripFloat(c.text, v), c.ok) << c.text;
    // NaN never equals itself, so it is checked with isnan; other values also must keep their
    // sign.
    EXPECT_TRUE((std::isnan(v) && std::isnan(c.value)) ||
                (v == c.value && std::signbit(v) == std::signbit(c.value)))
        << c.text << " read as " << v;
  }
  // Every listed value, NaN and both infinities included, must survive being written and read
  // back.
  for (double x :
       {0.1 + 0.2, -0.0, 1e300, -2.5e-300, 4.9406564584124654e-324, nan, HUGE_VAL, -HUGE_VAL}) {
    double back = 0;
    ASSERT_TRUE(ScanRoundTripFloat(RoundTripFloatText(x), back)) << RoundTripFloatText(x);
    EXPECT_TRUE((std::isnan(x) && std::isnan(back)) ||
                (x == back && std::signbit(x) == std::signbit(back)))
        << RoundTripFloatText(x);
  }
  EXPECT_EQ(RoundTripFloatText(-HUGE_VAL), "-INF");
  // The writer gives the shortest exact digits, so 0.1 is "0.1" rather than seventeen digits.
  EXPECT_EQ(RoundTripFloatText(0.1), "0.1");
}

// The text every writer with a width and decimals puts in its files: the run-time's form where
// that holds the value, else the shortest exact digits. Each text reads back as a finite
// number, never 0 for a value that is not, with the sign of -0, and as the value itself where
// the form promises every digit.
TEST(RoundTripFloat, TableTextHoldsTheValue) {
  const double dmax = std::numeric_limits<double>::max();
  struct Case {
    double x;
    Integer width, decimals;
    const char* text;
  };
  // Arguments follow strf: width, then decimals, negative for the exponent forms; when the
  // run-time form would drop the value to 0 or lose its digits, the shortest exact digits are
  // written instead, and non-finite values give an empty text.
  const Case cases[] = {
      // The usual output.
      {1.5, 12, 3, "       1.500"},
      {-2, 1, 2, "-2.00"},
      {0, 12, 3, "       0.000"},
      {0.0016, 1, 3, "0.002"},
      {1234.56789, 1, 3, "1234.568"},
      {123.456, 12, -1, " 1.235E+0002"},
      {123.456, 12, -2, " 1.23456E+02"},
      {1.5e300, 12, 3, " 1.500E+0300"},
      {1.23456789e-40, 12, 3, " 1.235E-0040"},
      {0.1, 1, 17, "0.10000000000000001"},
      {120, 1, -1, " 1.2E+0002"},
      // -0 keeps its sign in the field.
      {-0.0, 12, 3, "      -0.000"},
      {-0.0, 1, 2, "-0.00"},
      // A nonzero value the fixed form would show as 0.
      {3.5e-26, 1, 15, "3.5e-26"},
      {1.380649e-23, 12, 6, "1.380649e-23"},
      {0.0004, 1, 3, "4e-04"},
      {-0.0004, 1, 3, "-4e-04"},
      // Beyond the fixed form's range: the decimals asked for, a large value as itself.
      {1.2345678e40, 12, 10, " 1.2345678000E+0040"},
      {1.2345678901234e40, 12, 3, "1.2345678901234e+40"},
      {1.23456789e-40, 1, 6, " 1.234568E-0040"},
      {dmax, 12, 3, "1.7976931348623157e+308"},
      {dmax, 12, 6, "1.7976931348623157e+308"},
      {-dmax, 12, 10, "-1.7976931348623157e+308"},
      // Seventeen decimals promise every digit.
      {1.2345678901234567e-5, 1, 17, "1.2345678901234568e-05"},
      // Three exponent digits in the two-digit form, the largest doubles, the smallest.
      {dmax, 12, -2, "1.7976931348623157e+308"},
      {-dmax, 12, -2, "-1.7976931348623157e+308"},
      {1e-300, 12, -2, "1e-300"},
      {-2.5e-300, 12, -2, "-2.5e-300"},
      {4.9e-324, 12, -2, "5e-324"},
      // A width below the exponent form's least asks for no digits.
      {123.456, 1, -1, "123.456"},
      {123.456, 1, -2, "123.456"},
      // Not finite: no text.
      {HUGE_VAL, 12, 3, ""},
      {-HUGE_VAL, 1, -1, ""},
      {std::numeric_limits<double>::quiet_NaN(), 12, 3, ""},
  };
  for (const Case& c : cases) {
    const String t = TableFloatText(c.x, c.width, c.decimals);
    EXPECT_EQ(t, c.text) << c.x << " " << c.width << ":" << c.decimals;
    double back = 0;
    // An empty text stands for a non-finite value and has nothing to read back.
    if (t.empty()) continue;
    ASSERT_TRUE(ScanRoundTripFloat(t, back)) << t;
    EXPECT_TRUE(std::isfinite(back)) << t;
    EXPECT_EQ(std::signbit(back), std::signbit(c.x)) << t;
    // A nonzero value must never read back as 0, and a zero must stay zero.
    EXPECT_EQ(back == 0, c.x == 0) << t;
  }
  // A writer's own form under the same rule.
  EXPECT_EQ(TableFloatText(0.04, "    0.0", false), "0.04");
  EXPECT_EQ(TableFloatText(-0.0, "      0", false), "     -0");
  EXPECT_EQ(TableFloatText(0.25, "0.3", false), "0.3");
  // With the flag set the text is the exact 0.25 instead of the sample's one-decimal 0.3.
  EXPECT_EQ(TableFloatText(0.25, "0.3", true), "0.25");
  // A sample of stars, the overflow form, gives way to the shortest exact digits.
  EXPECT_EQ(TableFloatText(1e300, "******", false), "1e+300");
}
