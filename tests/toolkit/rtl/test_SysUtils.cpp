// Number and text conversion, text helpers and files of the run-time.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "SysUtils.h"
#include "TestSupport.h"

namespace {

// One row of a FormatFloat table: the pattern, the value and the exact text expected.
struct FmtCase {
  const char* pattern;
  long double value;
  const char* expected;
};

// Halves are decided by the exact decimal value of the binary number, rounded away from zero.
TEST(FormatFloat, PatternsRoundHalfAwayOnTheDecimalValue) {
  // A '0' place always prints a digit, while a '#' place prints only digits that count. So
  // "###.00" on 0.5 prints no integer digit at all, and "00" on 7 gives 07.
  const FmtCase cases[] = {
      {"#0.00", 19.625, "19.63"},  // (5/2)^2 * 3.14 lands exactly on this tie
      {"#0.00", 0.125, "0.13"},    // exact binary tie
      {"#0.00", 2.675, "2.67"},    // the double is 2.67499999999999982...
      {"#0.00", 1.005, "1.00"},    // 1.00499999999999989...
      {"#0.00", -19.625, "-19.63"},
      {"0.00", -0.005, "-0.01"},  // -0.005000000000000000104...
      {"00.00", 5.5, "05.50"},
      {"00.0000", 3.14159265, "03.1416"},
      {"#0.0000", 52.52, "52.5200"},
      {"#00.0000", 7.25, "07.2500"},
      {"###0", 1234.5, "1235"},
      {"###0", 2.5, "3"},
      {"###0", -2.5, "-3"},
      {"###0", 0, "0"},
      {"##0", 0.4, "0"},
      {"##0.00", 123.456, "123.46"},
      {"###.00", 0.5, ".50"},
      {"##.00", 0.25, ".25"},
      {"#0.0", 0.05, "0.1"},  // 0.05000000000000000277
      {"#0.00000", 0.0000049, "0.00000"},
      {"###0.00000000", 1.123456785, "1.12345678"},  // 1.12345678499999990...
      {"###0.00000000", 1.123456786, "1.12345679"},
      {"00", 7, "07"},
      {"0", 0.5, "1"},
      {"0", -0.5, "-1"},
      // Just below a tie, closer to it than the 18th significant digit: one rounding on the
      // exact value, never 18 digits first (that would carry these up to the tie).
      {"0.000000", 1.4693425, "1.469342"},                     // 1.469342499999999999580779...
      {"0.000000", 0.2041375, "0.204137"},                     // 0.204137499999999999511501...
      {"00.0000", -3987663418196.444, "-3987663418196.4438"},  // -3987663418196.44384765625
  };
  // Casting to double lets the failure message show which row failed.
  for (const auto& c : cases)
    EXPECT_EQ(FormatFloat(c.pattern, c.value), c.expected) << c.pattern << " " << (double)c.value;
}

// A '#' left of the point prints nothing for a zero integer part. '#' decimals drop trailing
// zeros, so "##.##" on 12.1 gives 12.1, not 12.10.
TEST(FormatFloat, OptionalDigitsAndZero) {
  const FmtCase cases[] = {
      {"#", 0, ""},  // all "#" on zero prints nothing
      {"#.##", 0, ""},
      {"##.##", 0, ""},
      {"#.##", 0.5, ".5"},  // no leading zero
      {"#.##", 3, "3"},     // no decimals left: no point either
      {"##.##", 12.346, "12.35"},
      {"##.##", 12.1, "12.1"},
      {"0.###", 2, "2"},
      {"0.###", 2.5, "2.5"},
      {"#.##", 0.001, ""},  // rounds to zero
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatFloat(c.pattern, c.value), c.expected) << c.pattern << " " << (double)c.value;
}

// A negative value that rounds to zero at the pattern's precision prints without a minus. At two
// decimals -0.001 gives 0.00, and a negative zero does the same.
TEST(FormatFloat, NegativeValueRoundingToZeroHasNoSign) {
  EXPECT_EQ(FormatFloat("0.00", -0.001), "0.00");
  EXPECT_EQ(FormatFloat("#0.0", -0.04), "0.0");
  EXPECT_EQ(FormatFloat("###0", -0.4), "0");
  EXPECT_EQ(FormatFloat("0.00", -0.0), "0.00");
}

TEST(FormatFloat, ThousandsExponentSectionsAndLiterals) {
  const FmtCase cases[] = {
      {",0", 13.54, "14"},
      {",0", 1234567.4, "1,234,567"},
      {"#,##0.00", 1234.5, "1,234.50"},
      {"#,##0", -1234567, "-1,234,567"},
      {"0.00e+00", 12345, "1.23e+04"},
      {"0.00e+00", 0.000123456, "1.23e-04"},
      {"0.00e+00", 0, "0.00e+00"},
      {"0.00e+00", -999.99, "-1.00e+03"},
      {"0.00E+00", 9.995, "9.99E+00"},  // 9.99499999999999921840...
      {"0.00e+00", 9.9951, "1.00e+01"},
      {"0.00E-00", 1234, "1.23E03"},  // "-" writes only a minus
      {"0.00E+000", 1e-100, "1.00E-100"},
      {"00.0E+0", 12345, "12.3E+3"},
      {"0.00;(0.00)", -1.5, "(1.50)"},
      {"0.00;(0.00);'zero'", 0, "zero"},
      {"0.00;(0.00);'zero'", 0.001, "zero"},  // rounds to zero
      {"0.00;;'zero'", -1.5, "-1.50"},        // empty negative section: the first, with a minus
      {"'T='0.0", 2.25, "T=2.3"},
      {"0.0 \"dB\"", 3.14, "3.1 dB"},
      {"0.0 K", 3.14, "3.1 K"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatFloat(c.pattern, c.value), c.expected) << c.pattern << " " << (double)c.value;
}

TEST(FormatFloat, SpecialValuesAndHugeValues) {
  EXPECT_EQ(FormatFloat("0.00", std::numeric_limits<double>::infinity()), "INF");
  EXPECT_EQ(FormatFloat("0.00", -std::numeric_limits<double>::infinity()), "-INF");
  EXPECT_EQ(FormatFloat("0.00", std::nan("")), "NAN");
  EXPECT_EQ(FormatFloat("0.00", 1e20), "1E20");  // beyond the fixed range: general text
  // An empty pattern gives general text, the same as FloatToStr(2.5).
  EXPECT_EQ(FormatFloat("", 2.5), "2.5");
}

// FloatToStr rounds to 15 significant digits and drops trailing zeros. Plain text holds from
// 0.0001 up to 1e14; 1E-5 and 1E15 take an exponent with no sign or padding for a positive one.
TEST(FloatToStr, FifteenSignificantDigitsShortestText) {
  // At 15 digits 0.30000000000000004 rounds to 0.3 and 2/3 ends in 7. A float's 0.1 lies farther
  // from a tenth than the double does, so its error shows.
  const std::pair<long double, const char*> cases[] = {
      {2460324.5, "2460324.5"},
      {2460324.5f, "2460324.5"},  // a 32-bit Julian day
      {1e-5, "1E-5"},
      {0.0001, "0.0001"},
      {1e15, "1E15"},
      {1e16, "1E16"},
      {1e14, "100000000000000"},
      {123456789012345.0, "123456789012345"},
      {0.1, "0.1"},
      {0.1f, "0.100000001490116"},
      {1.0 / 3.0, "0.333333333333333"},
      {2.0 / 3.0, "0.666666666666667"},
      {-1.5, "-1.5"},
      {0, "0"},
      {100, "100"},
      {1296, "1296"},
      {1.2345678e23, "1.2345678E23"},
      {-2.5e-7, "-2.5E-7"},
      {0.30000000000000004, "0.3"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.first), c.second) << (double)c.first;
  EXPECT_EQ(FloatToStr(std::numeric_limits<double>::infinity()), "INF");
}

TEST(FloatToStrF, Formats) {
  // Precision counts significant digits and Digits counts decimals. ffNumber adds thousands
  // separators. In ffExponent Digits is the exponent's least width, so 1234.5678 at Precision 4
  // gives 1.235E+03.
  EXPECT_EQ(FloatToStrF(1234.5678, ffFixed, 15, 2), "1234.57");
  EXPECT_EQ(FloatToStrF(1234.5678, ffNumber, 15, 2), "1,234.57");
  EXPECT_EQ(FloatToStrF(1234.5678, ffExponent, 4, 2), "1.235E+03");
  EXPECT_EQ(FloatToStrF(0.000012345, ffGeneral, 15, 0), "1.2345E-5");
  // As in FormatFloat, -0.001 rounding to zero at two decimals prints without a sign.
  EXPECT_EQ(FloatToStrF(-0.001, ffFixed, 15, 2), "0.00");
  EXPECT_EQ(FloatToStrF(2.5, ffFixed, 15, 0), "3");
  EXPECT_EQ(FloatToStrF(1.23456789, ffFixed, 4, 6), "1.235000");  // digits past Precision are zeros
  EXPECT_EQ(FloatToStrF(123456.0, ffFixed, 4, 1), "1.235E+005");  // too many integer digits
  // 0.12499999999999998612...: rounded once at the second decimal, not at 15 digits first.
  EXPECT_EQ(FloatToStrF(0.12499999999999999, ffFixed, 15, 2), "0.12");
}

// One row for Str: the value, the width, the decimals (-1 for the exponent form) and the exact
// text.
struct StrCase {
  long double x;
  int w, d;
  const char* expected;
};

TEST(Str, FixedAndExponentForms) {
  // The exponent form is a sign place (a blank when positive), one digit, the point, width minus 9
  // decimals, and E with a signed four-digit exponent. Width 12 gives 12 - 9 = 3 decimals, "
  // 1.000E+0002". Above 26 the decimals stop at 17 and the rest is blanks.
  const StrCase cases[] = {
      {100, 12, -1, " 1.000E+0002"},
      {-12.3456789L, 25, -1, "-1.2345678900000000E+0001"},
      {1.5, 12, -1, " 1.500E+0000"},
      {0, 10, -1, " 0.0E+0000"},
      {0, 0, -1, " 0.0E+0000"},                         // width below 10 counts as 10
      {9.9999, 10, -1, " 1.0E+0001"},                   // rounding carries into the exponent
      {1.5, 30, -1, "     1.50000000000000000E+0000"},  // above 26: 18 digits, blanks in front
      {-1e-300L, 12, -1, "-1.000E-0300"},
      {1.5, 0, 1, "1.5"},
      {-1.5, 7, 1, "   -1.5"},
      {2.25, 0, 1, "2.3"},   // exact tie, away from zero
      {2.35L, 0, 1, "2.4"},  // 2.3499999999999999999 is 2.35000000000000000 in 18 digits
      {0.5, 0, 0, "1"},
      {-0.5, 0, 0, "-1"},
      {-0.001, 0, 2, "0.00"},
      {123.456, 10, 0, "       123"},
      {1.0 / 3.0, 0, 20, "0.33333333333333331500"},  // zeros beyond the 18th digit
      {1e36L, 0, 2, " 1.0E+0036"},                   // too large for the fixed form
      {1e-40L, 0, 2, " 1.0E-0040"},                  // exponent too small for the fixed form
      {1e35L, 0, 0, "100000000000000000000000000000000000"},
      {12.5, 3, 2, "12.50"},  // never cut
  };
  // A zero or positive d gives the fixed form with d decimals, right-aligned in the width.
  for (const auto& c : cases)
    EXPECT_EQ(Str(c.x, c.w, c.d), c.expected) << (double)c.x << ":" << c.w << ":" << c.d;
}

TEST(Str, SpecialValuesAndShortForms) {
  const long double inf = std::numeric_limits<long double>::infinity();
  // Infinities print as "+Inf" and "-Inf" and NaN as "Nan", right-aligned in the width, with no
  // padding at width 0.
  EXPECT_EQ(Str(inf, 6, 2), "  +Inf");
  EXPECT_EQ(Str(-inf, 0, 2), "-Inf");
  EXPECT_EQ(Str(std::numeric_limits<long double>::quiet_NaN(), 5, -1), "  Nan");
  // With no width the exponent form has 14 decimals, 23 characters in all, as width 23 would give.
  EXPECT_EQ(Str(12.5L), " 1.25000000000000E+0001");
  EXPECT_EQ(Str(12.5L, 12), " 1.250E+0001");
}

TEST(StrToFloat, AcceptsPointOnly) {
  const std::pair<const char*, long double> ok[] = {
      {"1.5", 1.5}, {" 1.5 ", 1.5}, {"-2", -2}, {"+3.25", 3.25}, {"1e3", 1000},  {"1.5E-2", 0.015L},
      {".5", 0.5},  {"5.", 5},      {"0", 0},   {"\t7\t", 7},    {"1e-5000", 0},
  };
  // Accepted text may have blanks and tabs around it. It must be one decimal number with '.' as
  // its only point. An underflow such as 1e-5000 reads as 0, while the overflow 1e5000 is refused.
  for (const auto& c : ok) {
    long double v = -99;
    EXPECT_TRUE(TryStrToFloat(c.first, v)) << c.first;
    EXPECT_EQ(v, c.second) << c.first;
    EXPECT_EQ(StrToFloat(c.first), c.second) << c.first;
  }
  const char* bad[] = {"",     " ",   "1,5", "1.2.3", "abc", "1e", "inf",   "nan",
                       "0x10", "1 2", "--1", "1.5x",  ".",   "e5", "1e5000"};
  for (const char* s : bad) {
    double v = 42;
    EXPECT_FALSE(TryStrToFloat(s, v)) << s;
    EXPECT_EQ(v, 42) << "a failed conversion leaves the value";
    EXPECT_THROW(StrToFloat(s), EConvertError) << s;
  }
  // StrToFloatDef returns the default where StrToFloat would raise.
  EXPECT_EQ(StrToFloatDef("x", 2.5), 2.5L);
}

TEST(StrToFloat, DoubleOverloadIsCorrectlyRounded) {
  double v;
  // The double overload rounds the decimal text straight to the nearest double, so it equals the
  // compiler's own literal for 0.1 and 2.675.
  ASSERT_TRUE(TryStrToFloat("0.1", v));
  EXPECT_EQ(v, 0.1);
  ASSERT_TRUE(TryStrToFloat("2.675", v));
  EXPECT_EQ(v, 2.675);
  EXPECT_EQ(StrToFloat("0.1"), 0.1L);  // the extended value, not the double
  // TryStrToDouble takes what the extended conversion takes, rounded once; beyond the double
  // range it gives an infinity, beyond the extended range it fails.
  const std::pair<const char*, double> wide[] = {{"2.387155225747177e+174", 2.3871552257471772e174},
                                                 {"+9007199254740993.0000000001", 9007199254740994.0},
                                                 {" -1e400 ", -HUGE_VAL},
                                                 {"1e-400", 0}};
  // 9007199254740993 lies exactly halfway between the doubles 9007199254740992 and
  // 9007199254740994. The tail .0000000001 tips it to the upper one. Compare the plain halfway
  // value in the DecimalToNearestDouble check below.
  for (const auto& [text, want] : wide) {
    v = 42;
    EXPECT_TRUE(TryStrToDouble(text, v)) << text;
    EXPECT_EQ(v, want) << text;
  }
  v = 42;
  EXPECT_FALSE(TryStrToDouble("1e5000", v));
  EXPECT_FALSE(TryStrToDouble("1,5", v));
  EXPECT_EQ(v, 42);
  // NearestDoubleOfText reads the longest leading number and ignores the rest: the trailing x, and
  // in "1e" the e with no digits. Beyond the double range it gives HUGE_VAL rather than failing.
  EXPECT_EQ(NearestDoubleOfText(" -2.387155225747177e+174x"), -2.3871552257471772e174);
  EXPECT_EQ(NearestDoubleOfText("1e"), 1);
  EXPECT_EQ(NearestDoubleOfText("1e400"), HUGE_VAL);
  // DecimalToNearestDouble takes the digits as an integer and a power of ten: 2387155225747177 ×
  // 10^159 is 2.387155225747177e174.
  EXPECT_EQ(DecimalToNearestDouble(2387155225747177, 159), 2.3871552257471772e174);
  // 17 digits: beyond the one-operation shortcut, still the nearest double
  EXPECT_EQ(DecimalToNearestDouble(12345678901234567, -16), 1.2345678901234567);
  // The exact halfway value with nothing after it gives 9007199254740992, not the 9007199254740994
  // that the longer text reached.
  EXPECT_EQ(DecimalToNearestDouble(9007199254740993, 0), 9007199254740992.0);
}

// The user's locale (which the GUI library installs) must not change number text.
TEST(StrToFloat, IndependentOfTheCLocale) {
  // UseCommaDecimalLocale sets the C locale to one whose decimal point is ','. An empty result
  // means none could be made.
  if (testsupport::UseCommaDecimalLocale().empty())
    GTEST_SKIP() << "no comma-decimal locale can be made";
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  EXPECT_EQ(StrToFloat("1.5"), 1.5L);
  EXPECT_THROW(StrToFloat("1,5"), EConvertError);
  EXPECT_EQ(FormatFloat("#0.00", 19.625), "19.63");
  EXPECT_EQ(FloatToStr(2.5), "2.5");
  EXPECT_EQ(Format("%12.4f", 52.5), "     52.5000");
  EXPECT_EQ(Str(1.5, 0, 1), "1.5");
  // Putting back the C locale keeps ',' from reaching later tests.
  std::setlocale(LC_ALL, "C");
}

TEST(Integers, ParseAndFormat) {
  // StrToInt takes a leading blank and a sign, and '$' or "0x" for hexadecimal. Eight hexadecimal
  // digits fill the 32-bit width, so $FFFFFFFF is -1.
  const std::pair<const char*, Integer> ok[] = {{"12", 12},
                                                {" 12", 12},
                                                {"-5", -5},
                                                {"+7", 7},
                                                {"$FF", 255},
                                                {"0x1f", 31},
                                                {"2147483647", 2147483647},
                                                {"-2147483648", INT32_MIN},
                                                {"$FFFFFFFF", -1}};
  for (const auto& c : ok) EXPECT_EQ(StrToInt(c.first), c.second) << c.first;
  // Refused: a trailing blank, a point, 2147483648 (one past the largest Integer), nine
  // hexadecimal digits, and a lone '$' or '-'.
  const char* bad[] = {"", "12 ", "1.5", "2147483648", "abc", "$", "$FFFFFFFFF", "-", "1e3"};
  for (const char* s : bad) {
    Integer v = 9;
    EXPECT_FALSE(TryStrToInt(s, v)) << s;
    EXPECT_THROW(StrToInt(s), EConvertError) << s;
    // StrToIntDef returns the default for each text StrToInt refuses.
    EXPECT_EQ(StrToIntDef(s, -3), -3);
  }
  EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
  EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
  // Hexadecimal fills the type's unsigned width; a sign in front negates that bit pattern.
  EXPECT_EQ(StrToInt("-$10"), -16);
  EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1);
  EXPECT_EQ(StrToInt64("-$8000000000000000"), INT64_MIN);
  EXPECT_EQ(IntToStr(-42), "-42");
  EXPECT_EQ(IntToStr(Int64{1} << 40), "1099511627776");
  // IntToHex pads with zeros to the digits asked and never cuts, so 0x12345678 keeps all 8 digits
  // though 6 were asked. A negative shows all the bits of its own type: 8 digits for Integer, 16
  // for Int64.
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  EXPECT_EQ(IntToHex(Integer{-1}, 8), "FFFFFFFF");
  EXPECT_EQ(IntToHex(Int64{-1}, 8), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(IntToHex(0x12345678u, 6), "12345678");
}

TEST(Rounding, HalvesToEvenAndTruncation) {
  const std::pair<long double, Int64> round[] = {{0.5, 0},   {1.5, 2}, {2.5, 2}, {-2.5, -2},
                                                 {-3.5, -4}, {2.6, 3}, {-0.4, 0}};
  // Round sends exact halves to the even integer, 2.5 to 2 and -3.5 to -4. FormatFloat and Str
  // send them away from zero instead.
  for (const auto& c : round) EXPECT_EQ(Round(c.first), c.second) << (double)c.first;
  // Trunc, Frac and Int all cut toward zero, so -2.7 gives -2 and -2.75 leaves -0.75.
  EXPECT_EQ(Trunc(-2.7), -2);
  EXPECT_EQ(Trunc(2.7), 2);
  EXPECT_EQ(Frac(-2.75L), -0.75L);
  EXPECT_EQ(Int(-2.7L), -2.0L);
  // NaN, or a value such as 1e30 beyond the Int64 range, raises EInvalidOp.
  EXPECT_THROW(Round(std::nan("")), EInvalidOp);
  EXPECT_THROW(Trunc(1e30), EInvalidOp);
}

TEST(Format, PrintfSubsetInTheCLocale) {
  EXPECT_EQ(Format("%-16s%12.4f%12.4f", "Home", 52.5, -1.25),
            "Home                 52.5000     -1.2500");
  // A width pads but never cuts a longer string.
  EXPECT_EQ(Format("%-16s|", "AVeryLongLocationName"), "AVeryLongLocationName|");
  EXPECT_EQ(Format("%d items", 5), "5 items");
  EXPECT_EQ(Format("%5d|%-5d|", 42, 42), "   42|42   |");
  EXPECT_EQ(Format("%x %X %u", 255, 255, 7u), "ff FF 7");
  EXPECT_EQ(Format("%.2f", 2.675), "2.67");
  EXPECT_EQ(Format("%.1f", 0.25), "0.2");  // C rounds the binary value, ties to even
  EXPECT_EQ(Format("%.0f", 13.0), "13");
  EXPECT_EQ(Format("%e", 1234.5), "1.234500e+03");
  EXPECT_EQ(Format("%g %g %g", 0.0001, 1e-5, 123456789.0), "0.0001 1e-05 1.23457e+08");
  EXPECT_EQ(Format("%g", 1420.0), "1420");
  EXPECT_EQ(Format("%5.1f%%", 12.34), " 12.3%");
  // %s also prints numbers as text.
  EXPECT_EQ(Format("%s/%s", 42, 1.5), "42/1.5");
  // The 0 flag pads after the sign, and %+d prints the sign of a positive number.
  EXPECT_EQ(Format("%05d %+d", -42, 5), "-0042 +5");
  EXPECT_EQ(Format("%*d", 4, 7), "   7");
  EXPECT_EQ(Format("%c%c", 'o', 'k'), "ok");
  EXPECT_EQ(Format("%.3s", "abcdef"), "abc");
  // The arguments may also come as one braced list.
  EXPECT_EQ(Format("%d-%d", {1, 2}), "1-2");
  // A string for %d, too few arguments or an unknown conversion letter each raise EConvertError.
  EXPECT_THROW(Format("%d", "x"), EConvertError);
  EXPECT_THROW(Format("%d %d", 1), EConvertError);
  EXPECT_THROW(Format("%q", 1), EConvertError);
}

TEST(TextHelpers, PositionsCountFromOne) {
  // Positions count from 1, and 0 means not found; an empty needle is never found. PosEx starts
  // its search at the given position, and position 6 is past "hello".
  EXPECT_EQ(Pos("lo", "hello"), 4);
  EXPECT_EQ(Pos("x", "hello"), 0);
  EXPECT_EQ(Pos("", "hello"), 0);
  EXPECT_EQ(PosEx("l", "hello", 4), 4);
  EXPECT_EQ(PosEx("l", "hello", 6), 0);
  // Copy treats a start below 1 as 1 and stops at the end. A start past the end or a negative
  // count gives "".
  EXPECT_EQ(Copy("hello", 0, 2), "he");
  EXPECT_EQ(Copy("hello", 4, 10), "lo");
  EXPECT_EQ(Copy("hello", 6, 1), "");
  EXPECT_EQ(Copy("hello", 2, -1), "");
  String s = "hello";
  // Delete removes 2 characters from position 2 of "hello", leaving "hlo". A start past the end
  // changes nothing.
  Delete(s, 2, 2);
  EXPECT_EQ(s, "hlo");
  Delete(s, 9, 1);
  EXPECT_EQ(s, "hlo");
  // Insert puts the text before the given position; a position past the end appends.
  Insert("el", s, 2);
  EXPECT_EQ(s, "hello");
  Insert("!", s, 99);
  EXPECT_EQ(s, "hello!");
  EXPECT_EQ(StringReplace("a.b.c", ".", ",", rfReplaceAll), "a,b,c");
  // Without rfReplaceAll only the first match is replaced.
  EXPECT_EQ(StringReplace("a.b.c", ".", ",", 0), "a,b.c");
  EXPECT_EQ(StringReplace("Ab ab AB", "ab", "x", rfReplaceAll | rfIgnoreCase), "x x x");
  // QuotedStr doubles each single quote inside and wraps the whole text in single quotes.
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  EXPECT_EQ(Trim("\t a b \r\n"), "a b");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a "), "  a");
  EXPECT_EQ(UpperCase("abc\xC3\xA4z"), "ABC\xC3\xA4Z");  // only ASCII letters change
  EXPECT_EQ(LowerCase("ABC"), "abc");
  EXPECT_EQ(LowerCase("@AZ[`az{\xC3\x84"), "@az[`az{\xC3\x84");  // the letters and only they
  EXPECT_TRUE(SameText("PSR", "psr"));
  EXPECT_FALSE(SameText("PSR", "psr2"));
  EXPECT_LT(CompareText("abc", "ABD"), 0);
  EXPECT_EQ(CompareText("abc", "ABC"), 0);
  // CompareStr compares bytes with case counting, so "ABC" sorts before "abc". CompareText ignores
  // case.
  EXPECT_LT(CompareStr("ABC", "abc"), 0);
  EXPECT_EQ(StringOfChar('*', 3), "***");
  EXPECT_EQ(StringOfChar('*', -1), "");
}

TEST(DateTime, EncodeDecode) {
  // A TDateTime counts days from 1899-12-30 as day 0, with the time of day as the fraction, so
  // 12:00 is 0.5. 2000-01-01 is day 36526.
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(EncodeDate(2000, 1, 1), 36526.0);
  EXPECT_EQ(EncodeDate(2024, 1, 15), 45306.0);
  // An impossible date or time raises EConvertError, year 0 included. 2024 is a leap year, so its
  // 29 February passes.
  EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
  EXPECT_THROW(EncodeDate(2023, 13, 1), EConvertError);
  EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
  EXPECT_NO_THROW(EncodeDate(2024, 2, 29));
  EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
  // Every day from 1890 to 2110 decodes to itself.
  for (double d = EncodeDate(1890, 1, 1); d <= EncodeDate(2110, 12, 31); d += 1) {
    Word y, m, dd;
    // The loop steps one day at a time across 1890 to 2110 and demands that decoding and encoding
    // again give back the same number.
    DecodeDate(d, y, m, dd);
    ASSERT_EQ(EncodeDate(y, m, dd), d);
  }
  Word y, m, d, h, n, s, ms;
  DecodeDateTime(EncodeDate(2024, 3, 5) + EncodeTime(23, 59, 59, 999), y, m, d, h, n, s, ms);
  EXPECT_EQ((std::vector<int>{y, m, d, h, n, s, ms}),
            (std::vector<int>{2024, 3, 5, 23, 59, 59, 999}));
  // Before 1899-12-30 the fraction still counts forward from midnight.
  TDateTime early = EncodeDateTime(1899, 12, 29, 6, 0, 0, 0);
  // The day part keeps the sign and the time is added away from zero. Day -1 at 06:00 is -(1 +
  // 0.25) = -1.25, which still decodes to 06:00.
  EXPECT_EQ(early, -1.25);
  DecodeDateTime(early, y, m, d, h, n, s, ms);
  EXPECT_EQ((std::vector<int>{y, m, d, h}), (std::vector<int>{1899, 12, 29, 6}));
  // DayOfWeek counts Sunday as 1 through Saturday as 7 and ignores the time, so Sunday 2024-01-14
  // at 0.9 is still 1.
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 1, 15)), 2);  // Monday
  EXPECT_EQ(DayOfWeek(0), 7);                        // Saturday
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 1, 14) + 0.9), 1);
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_EQ(DaysInAMonth(2024, 2), 29);
  // MonthDays takes 1 for a leap year and 0 otherwise, then the month from 1.
  EXPECT_EQ(MonthDays[1][2], 29);
  EXPECT_EQ(MonthDays[0][2], 28);
}

TEST(DateTime, FormatDateTime) {
  TDateTime t = EncodeDateTime(2024, 3, 5, 19, 8, 9, 45);
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", t), "2024-03-05 19:08:09");
  EXPECT_EQ(FormatDateTime("yyyy-MM-dd hh:mm:ss", t),
            "2024-03-05 19:08:09");  // mm after hh: minutes
  EXPECT_EQ(FormatDateTime("d.m.yy", t), "5.3.24");
  // "/" prints the date separator, here '-', not a slash.
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy", t), "05-03-2024");  // "/" is the date separator
  EXPECT_EQ(FormatDateTime("dddd d mmmm, ddd mmm", t), "Tuesday 5 March, Tue Mar");
  // am/pm switches "h" to the 12-hour clock, so 19:08 becomes 7:08, and prints "pm" in the case
  // written.
  EXPECT_EQ(FormatDateTime("h:nn am/pm", t), "7:08 pm");
  EXPECT_EQ(FormatDateTime("'at' hh 'h'", t), "at 19 h");
  EXPECT_EQ(FormatDateTime("ss.zzz", t), "09.045");
  // With no "h" before it, "mm" is the month.
  EXPECT_EQ(FormatDateTime("mmddyy", t), "030524");
  EXPECT_EQ(DateTimeToStr(t), "2024-03-05 19:08:09");
  // DateTimeToStr leaves out the time when it is exactly midnight.
  EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5)), "2024-03-05");
}

TEST(DateTime, InjectedClock) {
  // SetClockForTesting replaces the clock CurrentUnixTime reads. Passing nullptr gives back the
  // system clock.
  SetClockForTesting([] { return 1719835200.25; });  // 2024-07-01 12:00:00.25 UTC
  EXPECT_EQ(CurrentUnixTime(), 1719835200.25);
  EXPECT_EQ(UnixToDateTime(1719835200.0), EncodeDate(2024, 7, 1) + 0.5);
  EXPECT_EQ(DateTimeToUnix(EncodeDate(2024, 7, 1) + 0.5), 1719835200.0);
  // Unix time 0 is day 25569. Going back 25570 days reaches day -1, and 21600 s is 0.25 day, so
  // the result is 06:00 on day -1, -1.25.
  EXPECT_EQ(UnixToDateTime(-86400.0 * 25570 + 21600), -1.25);
  SetClockForTesting(nullptr);
  EXPECT_GT(CurrentUnixTime(), 1.7e9);
}

// ---- files ----
TEST(Files, RenameRefusesAnExistingTarget) {
  testsupport::TempDir dir;
  dir.write("old.txt", "old contents");
  dir.write("new.txt", "new contents");
  // RenameFile refuses an existing target and leaves both files as they were. A missing source
  // fails as well.
  EXPECT_FALSE(RenameFile("new.txt", "old.txt"));
  EXPECT_EQ(dir.read("old.txt"), "old contents");
  EXPECT_EQ(dir.read("new.txt"), "new contents");
  EXPECT_TRUE(RenameFile("new.txt", "moved.txt"));
  EXPECT_FALSE(FileExists("new.txt"));
  EXPECT_EQ(dir.read("moved.txt"), "new contents");
  EXPECT_FALSE(RenameFile("missing.txt", "other.txt"));
}

TEST(Files, CopyDeleteAndFolders) {
  testsupport::TempDir dir;
  String bytes("a\0b\r\n\x1a end", 10);
  dir.write("src.bin", bytes);
  // CopyFileBytes copies every byte, the NUL, CR LF and \x1a bytes included.
  EXPECT_TRUE(CopyFileBytes("src.bin", "dst.bin"));
  EXPECT_EQ(dir.read("dst.bin"), bytes);
  dir.write("dst.bin", "keep");
  // With the third argument true, an existing target is kept and the copy fails. A failed copy
  // from a missing source makes no target.
  EXPECT_FALSE(CopyFileBytes("src.bin", "dst.bin", true));
  EXPECT_EQ(dir.read("dst.bin"), "keep");
  EXPECT_FALSE(CopyFileBytes("missing.bin", "x.bin"));
  EXPECT_FALSE(FileExists("x.bin"));
  EXPECT_EQ(FileSizeOf("src.bin"), 10);
  // FileSizeOf gives -1 for a missing file. DeleteFile fails once the file is gone.
  EXPECT_EQ(FileSizeOf("missing.bin"), -1);
  EXPECT_TRUE(DeleteFile("src.bin"));
  EXPECT_FALSE(DeleteFile("src.bin"));
  EXPECT_TRUE(ForceDirectories("a/b/c"));
  EXPECT_TRUE(DirectoryExists("a/b/c"));
  EXPECT_FALSE(FileExists("a/b"));
  // CreateDir fails on a folder that exists, and RemoveDir fails on one that is not empty.
  EXPECT_FALSE(CreateDir("a/b"));
  EXPECT_FALSE(RemoveDir("a"));  // not empty
  EXPECT_TRUE(RemoveDir("a/b/c"));
  EXPECT_EQ(GetCurrentDir(), dir.path().string());
  EXPECT_TRUE(SetCurrentDir("a"));
  EXPECT_EQ(ExtractFileName(GetCurrentDir()), "a");
  // Going back up makes the test folder current again.
  EXPECT_TRUE(SetCurrentDir(".."));
}

TEST(Files, WriteReplacingSwapsTheWholeFileOrNothing) {
  testsupport::TempDir dir;
  EXPECT_TRUE(WriteFileReplacing("conf.txt", "first\n"));
  EXPECT_EQ(dir.read("conf.txt"), "first\n");
  // The whole contents land, the NUL byte included.
  EXPECT_TRUE(WriteFileReplacing("conf.txt", String("second\0\n", 8)));
  EXPECT_EQ(dir.read("conf.txt"), String("second\0\n", 8));
  // A target that cannot be replaced keeps what it was, and no half-written file is left.
  ASSERT_TRUE(ForceDirectories("folder/inside"));
  EXPECT_FALSE(WriteFileReplacing("folder", "text"));
  EXPECT_TRUE(DirectoryExists("folder/inside"));
  EXPECT_FALSE(WriteFileReplacing("missing/conf.txt", "text"));
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  // After the two refusals the folder holds only the two names made on purpose, so no file beside
  // them was left.
  EXPECT_EQ(names, (std::vector<std::string>{"conf.txt", "folder"}));
}

// Names up to the file-name limit (255 bytes) are written and copied whole: the temporary
// file beside them, named after them, must not pass the limit itself.
TEST(Files, NamesUpToTheLimitKeepTheirTemporariesWithinIt) {
  testsupport::TempDir dir;
  const std::string e = "\xc3\xa9";  // two bytes of one character
  for (const size_t length : {size_t(200), size_t(236), size_t(244), size_t(255)}) {
    for (const bool wide : {false, true}) {
      std::string name;
      while (name.size() + (wide ? 2 : 1) <= length) name += wide ? e : "n";
      // The loop fills the name up to the length with one- or two-byte characters; resize then
      // tops up an odd remainder with 'n'.
      name.resize(length, 'n');
      SCOPED_TRACE(std::to_string(length) + (wide ? " bytes of two-byte characters" : " bytes"));
      EXPECT_TRUE(WriteFileReplacing(name, "new")) << "written";
      EXPECT_EQ(dir.read(name), "new");
      EXPECT_TRUE(WriteFileReplacing(name, "newer")) << "replaced";
      EXPECT_EQ(dir.read(name), "newer");
      ASSERT_TRUE(std::filesystem::remove(name));
      dir.write("short", "copied");
      EXPECT_TRUE(CopyFileBytes("short", name)) << "copied";
      EXPECT_EQ(dir.read(name), "copied");
      // TemporaryNameBeside keeps the folder part and holds the last part within 255 bytes.
      const String temp = TemporaryNameBeside("folder/" + name, ".kestal-write-4194304");
      EXPECT_EQ(temp.rfind("folder/", 0), 0u);
      // Subtracting 7 drops the "folder/" prefix from the count.
      EXPECT_LE(temp.size() - 7, 255u);
      // A cut name keeps whole characters.
      if (const size_t tilde = temp.find('~', 7); tilde != String::npos) {
        const String kept = temp.substr(7, tilde - 7);
        EXPECT_EQ(name.compare(0, kept.size(), kept), 0);
        if (wide) {
          EXPECT_EQ(kept.size() % 2, 0u) << kept.size();
        }
      } else {
        EXPECT_EQ(temp, "folder/" + name + ".kestal-write-4194304");
      }
      std::filesystem::remove(name);
      std::filesystem::remove("short");
    }
  }
  // Two long names that share their start get different temporaries; short ones keep theirs.
  const String a(250, 'a');
  // Names cut to the same leading part must still get different temporaries.
  EXPECT_NE(TemporaryNameBeside(a + "1", ".saving"), TemporaryNameBeside(a + "2", ".saving"));
  EXPECT_EQ(TemporaryNameBeside("dir/conf.txt", ".saving"), "dir/conf.txt.saving");
  // Each write and copy above must have removed its temporary.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "no temporary left behind";
}

// A configuration kept elsewhere (a synchronised folder, say) and linked into the working
// folder: the save replaces the file the link points to and keeps the link.
TEST(Files, WriteReplacingThroughASymbolicLinkReplacesItsTarget) {
  namespace fs = std::filesystem;
  struct Case {
    const char* Name;
    // Links are made in the listed order, so in the chain sync/link2 exists before conf.txt points
    // to it.
    std::vector<std::pair<std::string, std::string>> Links;  // link -> target, in order made
    std::string WrittenFile;                                 // where the bytes must land
  } cases[] = {
      {"relative target in another folder", {{"conf.txt", "sync/conf.txt"}}, "sync/conf.txt"},
      {"absolute target", {{"conf.txt", "ABS:sync/conf.txt"}}, "sync/conf.txt"},
      {"chain of two links",
       {{"sync/link2", "conf.txt"}, {"conf.txt", "sync/link2"}},
       "sync/conf.txt"},
      {"link to a missing file", {{"conf.txt", "sync/new.txt"}}, "sync/new.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    testsupport::TempDir dir;
    ASSERT_TRUE(ForceDirectories("sync"));
    dir.write("sync/conf.txt", "old\n");
    for (const auto& [link, target] : c.Links) {
      // The "ABS:" prefix marks a target to be made absolute inside the test folder.
      const std::string t =
          target.rfind("ABS:", 0) == 0 ? (dir.path() / target.substr(4)).string() : target;
      fs::create_symlink(t, link);
    }
    EXPECT_TRUE(WriteFileReplacing("conf.txt", "new\n"));
    // The save wrote through the link, so conf.txt is still a link.
    EXPECT_TRUE(fs::is_symlink(dir.path() / "conf.txt"));
    EXPECT_EQ(dir.read(c.WrittenFile), "new\n");
    EXPECT_EQ(dir.read("conf.txt"), "new\n");
    // SymbolicLinkTarget follows the whole chain to the file the bytes landed in.
    EXPECT_EQ(fs::weakly_canonical(SymbolicLinkTarget("conf.txt")),
              fs::weakly_canonical(dir.path() / c.WrittenFile));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path() / "sync"))
      names.push_back(e.path().filename().string());
    // No temporary may be left in the target's folder.
    for (const auto& n : names) EXPECT_EQ(n.find(".kestal-"), std::string::npos) << n;
  }
  // A loop of links is no file to replace.
  testsupport::TempDir dir;
  fs::create_symlink("b", "a");
  fs::create_symlink("a", "b");
  // For a loop of links SymbolicLinkTarget gives back the name it was given.
  EXPECT_EQ(SymbolicLinkTarget("a"), "a");
  EXPECT_FALSE(WriteFileReplacing("a", "x"));
  EXPECT_EQ(errno, ELOOP);
  EXPECT_TRUE(fs::is_symlink(dir.path() / "a"));
}

// A replaced file keeps its permissions, whichever writer fills the file beside it (by its
// bytes, or by its name); one the user may not write is refused, and so is a loop of links.
TEST(Files, ReplacingKeepsThePermissionsAndRefusesWhatTheUserMayNotWrite) {
  namespace fs = std::filesystem;
  const auto byDescriptor = [](const String& Name, const String& Bytes) {
    // This writer fills the file beside through the descriptor it is handed and reports a short
    // write as failure.
    return ReplaceFileWith(Name, [&Bytes](int Fd) {
      return ::write(Fd, Bytes.data(), Bytes.size()) == static_cast<ssize_t>(Bytes.size());
    });
  };
  const auto byBytes = [](const String& Name, const String& Bytes) {
    return WriteFileReplacing(Name, Bytes);
  };
  const std::function<bool(const String&, const String&)> writers[] = {byBytes, byDescriptor};
  for (const auto& write : writers) {
    for (const mode_t mode : {0600, 0640, 0604, 0664, 0444}) {
      SCOPED_TRACE(mode);
      testsupport::TempDir dir;
      dir.write("conf.txt", "old\n");
      ::chmod("conf.txt", mode);
      // The owner's write bit decides, unless the test runs as root, who may write regardless.
      const bool mayWrite = (mode & S_IWUSR) != 0 || ::geteuid() == 0;
      errno = 0;
      EXPECT_EQ(write("conf.txt", "new\n"), mayWrite);
      EXPECT_EQ(dir.read("conf.txt"), mayWrite ? "new\n" : "old\n");
      if (!mayWrite) {
        EXPECT_EQ(errno, EACCES);
      }
      struct stat st {};
      ::stat("conf.txt", &st);
      // The mode is the same afterwards whether the file was replaced or refused, and only one
      // entry remains in the folder.
      EXPECT_EQ(st.st_mode & 07777, mode);
      EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    }
    testsupport::TempDir dir;
    fs::create_symlink("b", "a");
    fs::create_symlink("a", "b");
    EXPECT_FALSE(write("a", "x"));
    EXPECT_EQ(errno, ELOOP);
  }
}

TEST(Memory, ObtainableMemoryIsWhatTheSystemCanGive) {
  const std::uint64_t bytes = ObtainableMemoryBytes();
  // The value must exceed 64 MiB (64 << 20 bytes) and stay below 2^50 bytes.
  EXPECT_GT(bytes, std::uint64_t(64) << 20);
  EXPECT_LT(bytes, std::uint64_t(1) << 50);  // no machine of this century has a petabyte
}

TEST(Files, NameParts) {
  EXPECT_EQ(ExtractFileName("/data/ATNF.csv"), "ATNF.csv");
  // ExtractFilePath keeps the trailing '/' and ExtractFileDir drops it.
  EXPECT_EQ(ExtractFilePath("/data/ATNF.csv"), "/data/");
  EXPECT_EQ(ExtractFileDir("/data/ATNF.csv"), "/data");
  EXPECT_EQ(ExtractFileExt("/data/ATNF.csv"), ".csv");
  // The extension comes from the last part of the path only, so the dot in the folder "da.ta" is
  // not one.
  EXPECT_EQ(ExtractFileExt("/da.ta/ATNF"), "");
  EXPECT_EQ(ChangeFileExt("/data/ATNF.csv", ".bak"), "/data/ATNF.bak");
  EXPECT_EQ(ChangeFileExt("/da.ta/ATNF", ".bak"), "/da.ta/ATNF.bak");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/data"), "/data/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/data/"), "/data/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/data/"), "/data");
  // ExpandFileName resolves "." and ".." in the text itself.
  EXPECT_EQ(ExpandFileName("/a/b/../c/./d.txt"), "/a/c/d.txt");
}

}  // namespace
