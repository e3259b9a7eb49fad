// Scalar routines of DOV_math1: rounding, tick layout, elementary functions, interpolation,
// integers, bits, random numbers and compensated summation.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "DOV_math1.h"
#include "DOV_stringl.h"
#include "RtlRandom.h"

namespace {

// ---- rounding ----------------------------------------------------------------------------

TEST(Math1Rounding, IntPosIntNegSignum) {
  struct Case {
    double x;
    // From the cases, IntPos rounds up and IntNeg rounds down: -2.5 gives -2 and -3, and 2.0000001
    // gives 3 and 2. Signum treats 0 and -0.0 as positive, and values past the Integer range clamp
    // to its ends.
    Integer pos, neg, sign;
  };
  const Case cases[] = {
      {-2.5, -2, -3, -1},
      {3, 3, 3, 1},
      {0, 0, 0, 1},
      {-0.0, 0, 0, 1},
      {2.0000001, 3, 2, 1},
      {-1e-300, 0, -1, -1},
      {1e12, 2147483647, 2147483647, 1},
      {-1e12, -2147483647 - 1, -2147483647 - 1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(IntPos(c.x), c.pos);
    EXPECT_EQ(IntNeg(c.x), c.neg);
    EXPECT_EQ(Signum(c.x), c.sign);
  }
  // NaN has no defined rounding; IntPos maps it to 0.
  EXPECT_EQ(IntPos(std::nan("")), 0);
}

TEST(Math1Rounding, RoundLimitRoundsHalvesToEvenThenClamps) {
  struct Case {
    double x;
    Int64 lo, hi, expected;
  };
  // Halves go to the even neighbour (2.5 to 2, 3.5 to 4, -1.5 to -2) before clamping, so 7.5
  // rounds to 8 and is then clamped to 5.
  const Case cases[] = {
      {7.5, 0, 5, 5},    {2.5, 0, 5, 2},  {3.5, 0, 5, 4},      {-0.5, -5, 5, 0},
      {-1.5, -5, 5, -2}, {-9, -5, 5, -5}, {1e30, 0, 100, 100}, {-1e30, 0, 100, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(RoundLimit(c.x, c.lo, c.hi), c.expected);
  }
}

TEST(Math1Rounding, OneTwoFiveSequence) {
  struct Case {
    double x, nearest, down, up;
  };
  // down and up bracket the value from the 1-2-5 series, and nearest picks from the series; values
  // already on it (1000, -1, 0.001, 0) return themselves from all three. Negatives mirror: down of
  // -7 is -10 and up is -5.
  const Case cases[] = {
      {0.14, 0.1, 0.1, 0.2},    {2.9, 2, 2, 5},    {7.9, 5, 5, 10},
      {8, 10, 5, 10},           {-3, -5, -5, -2},  {3, 5, 2, 5},
      {1000, 1000, 1000, 1000}, {0, 0, 0, 0},      {1.5, 2, 1, 2},
      {-1, -1, -1, -1},         {-7, -5, -10, -5}, {0.001, 0.001, 0.001, 0.001},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_DOUBLE_EQ(Round125(c.x), c.nearest);
    EXPECT_DOUBLE_EQ(RoundNeg125(c.x), c.down);
    EXPECT_DOUBLE_EQ(RoundPos125(c.x), c.up);
  }
}

// ---- tick layout -------------------------------------------------------------------------

TEST(Math1ScalePars, TickLayouts) {
  struct Case {
    Integer n;
    long double lo, hi;
    long double first, dist;
    Word sub;
  };
  // first is the first tick at or after the low bound as a multiple of dist: dist 20 from 1245
  // gives 1260, and dist 0.2 from -0.33 gives -0.2. A reversed range gives a negative distance,
  // and equal bounds give distance 0 with one subtick.
  const Case cases[] = {
      {5, 0, 7, 0, 1, 5},          {5, 0, 30, 0, 5, 5},          {5, 0, 12, 0, 2, 4},
      {4, 10, 0, 10, -2, 4},       {5, 0, 10, 0, 1, 5},          {5, 4, 4, 4, 0, 1},
      {0, 0.5L, 8, 1, 1, 5},       {0, 0, 50, 0, 1, 1},          {5, -0.33L, 0.77L, -0.2L, 0.2L, 4},
      {10, 0, 1e-6L, 0, 1e-7L, 5}, {3, 1250, 1300, 1250, 10, 5}, {3, 1245, 1345, 1260, 20, 4},
      {0, 8, 0.5L, 8, -1, 5},  // unit steps on a reversed range go down
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.n << " " << static_cast<double>(c.lo) << " " << static_cast<double>(c.hi));
    // Outputs are preset to -99 and 99 so that a case whose outputs were never set fails instead
    // of passing on leftover values.
    Extended first = -99, dist = -99;
    Word sub = 99;
    CalcScalePars(c.n, c.lo, c.hi, first, dist, sub);
    EXPECT_NEAR(static_cast<double>(dist), static_cast<double>(c.dist),
                1e-12 * std::fabs(static_cast<double>(c.dist)));
    EXPECT_NEAR(static_cast<double>(first), static_cast<double>(c.first),
                1e-9 * std::fabs(static_cast<double>(c.dist)) + 1e-300);
    EXPECT_EQ(sub, c.sub);
  }
}

TEST(Math1ScalePars, NegativeCountAndTinyDistanceStayBounded) {
  Extended first, dist;
  Word sub;
  // A negative count is taken by its magnitude instead of a logarithm of a negative number.
  CalcScalePars(-5, 0, 30, first, dist, sub);
  EXPECT_EQ(dist, 5);
  EXPECT_EQ(first, 0);
  // A distance below the resolution of Low must not keep the first-tick loop running forever.
  const long double lo = 1e30L;
  // hi is the next long double after lo, so hi - lo is one unit in the last place of lo.
  const long double hi = std::nextafter(lo, 2e30L);
  CalcScalePars(1000, lo, hi, first, dist, sub);
  EXPECT_GT(dist, 0);
}

// ---- elementary functions ----------------------------------------------------------------

TEST(Math1Functions, LogarithmsAndTheirArgumentError) {
  // lg is the base-10 logarithm and ld the base-2 one.
  EXPECT_DOUBLE_EQ(lg(1000), 3);
  EXPECT_DOUBLE_EQ(lg(0.01), -2);
  EXPECT_DOUBLE_EQ(ld(8), 3);
  EXPECT_DOUBLE_EQ(ld(0.25), -2);
  for (double bad : {0.0, -1.0}) {
    for (auto f : {&lg, &ld}) {
      // try and catch are used instead of EXPECT_THROW so the message text is checked as well;
      // zero and negative arguments give the same message from both functions.
      try {
        f(bad);
        ADD_FAILURE() << "no error for " << bad;
      } catch (const EMathError& e) {
        EXPECT_EQ(e.Message, "logarithm: invalid argument");
      }
    }
  }
}

TEST(Math1Functions, HyperbolicAndTangent) {
  for (double x : {-3.0, -0.5, 0.25, 1.0, 2.0}) {
    SCOPED_TRACE(x);
    // The library's own sinh and cosh are named with DOV_math1:: so std's versions are not picked;
    // the tolerance scales with cosh because both grow with |x|.
    EXPECT_NEAR(DOV_math1::sinh(x), std::sinh(x), 1e-14 * std::cosh(x));
    EXPECT_NEAR(DOV_math1::cosh(x), std::cosh(x), 1e-14 * std::cosh(x));
    EXPECT_NEAR(tgh(x), std::tanh(x), 1e-15);
    EXPECT_NEAR(tg(x), std::tan(x), 1e-13 * (1 + std::fabs(std::tan(x))));
    EXPECT_NEAR(cot(x), 1 / std::tan(x), 1e-13 * (1 + std::fabs(1 / std::tan(x))));
  }
  // For large arguments tgh returns exactly 1 or -1.
  EXPECT_EQ(tgh(1000), 1);
  EXPECT_EQ(tgh(-1000), -1);
  try {
    cot(0);
    ADD_FAILURE() << "cot(0) did not raise";
  } catch (const EMathError& e) {
    EXPECT_EQ(e.Message, "cotangens overflow");
  }
}

TEST(Math1Functions, Polynomials) {
  const TDoubleArray c = {1, 2, 3};
  // The coefficients are c0 + c1 x + c2 x^2, and order selects how many are used: at x = 2, order
  // 2 gives 1 + 4 + 12 = 17, order 1 gives 1 + 4 = 5, and order 0 gives 1.
  EXPECT_EQ(Polynomial(c, 2, 2), 17);
  EXPECT_EQ(Polynomial(c, 1, 2), 5);
  EXPECT_EQ(Polynomial(c, 0, 2), 1);
  EXPECT_EQ(CenteredPolynomial(c, 2, 1, 3), 17);  // (b - a) = 2
  EXPECT_EQ(CenteredPolynomial(c, 2, 3, 1), 9);   // (b - a) = -2: 1 - 4 + 12
  // An order above the last index (2) or below 0 throws; so does order 0 on an empty array.
  for (Integer order : {3, -1}) {
    SCOPED_TRACE(order);
    try {
      Polynomial(c, order, 2);
      ADD_FAILURE();
    } catch (const ESDLMath1Error& e) {
      EXPECT_EQ(e.Message, "Polynomial: invalid order of polynomial");
    }
    try {
      CenteredPolynomial(c, order, 0, 2);
      ADD_FAILURE();
    } catch (const ESDLMath1Error& e) {
      EXPECT_EQ(e.Message, "Polynomial: invalid order of polynomial");
    }
  }
  EXPECT_THROW(Polynomial(TDoubleArray{}, 0, 1), ESDLMath1Error);
}

// ---- interpolation -----------------------------------------------------------------------

TEST(Math1Interpolation, XYTable) {
  // The first row holds the abscissas 1, 2, 3 and the second the ordinates 10, 20, 40. Outside the
  // range the nearest segment is extended: 4 gives 40 + 20 = 60 and 0 gives 10 - 10 = 0.
  const TDouble2DArray t = {{1, 2, 3}, {10, 20, 40}};
  struct Case {
    double x, y;
  };
  const Case cases[] = {{1, 10}, {2.5, 30}, {4, 60}, {0, 0}, {2, 20}, {1.5, 15}, {3, 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_DOUBLE_EQ(InterpolXYTable(c.x, t), c.y);
  }
  // NaN is not rejected but passes through to the result.
  EXPECT_TRUE(std::isnan(InterpolXYTable(std::nan(""), t)));
}

TEST(Math1Interpolation, XYTableErrors) {
  struct Case {
    TDouble2DArray table;
    const char* message;
  };
  const Case cases[] = {
      {{}, "InterpolXYTable: pivot array must contain at least 2 rows"},
      {{{1}, {2}}, "InterpolXYTable: pivot array must contain at least 2 rows"},
      {{{1, 2}}, "InterpolXYTable: pivot array must contain 2 columns"},
      {{{1, 2}, {1, 2}, {1, 2}}, "InterpolXYTable: pivot array must contain 2 columns"},
      // fewer ordinates than abscissas: never read beyond the ordinates
      {{{1, 2, 3}, {5}}, "InterpolXYTable: pivot array must contain at least 2 rows"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      InterpolXYTable(1, c.table);
      ADD_FAILURE();
    } catch (const ESDLMath1Error& e) {
      EXPECT_EQ(e.Message, c.message);
    }
  }
  // With a short ordinate array only the pivots both arrays hold take part.
  EXPECT_DOUBLE_EQ(InterpolXYTable(4, {{1, 2, 3}, {10, 20}}), 40);
}

TEST(Math1Interpolation, EquallySpacedTable) {
  const TDoubleArray v = {0, 10, 20, 30};
  const TIntArray vi = {0, 10, 20, 30};
  struct Case {
    double x, x0, x1, y;
  };
  // The values are spread evenly from x0 to x1: over 0..6 each step is 2 units, so 1 is index 0.5,
  // giving 5. Reversed bounds count from the other end: with 3..0, 4 is index -1, giving -10.
  const Case cases[] = {
      {2.5, 0, 3, 25}, {4, 0, 3, 40},  {0.5, 3, 0, 25}, {0, 0, 3, 0},  {3, 0, 3, 30},
      {-1, 0, 3, -10}, {4, 3, 0, -10}, {1, 0, 6, 5},    {6, 0, 6, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << " " << c.x0 << " " << c.x1);
    EXPECT_DOUBLE_EQ(InterpolTable(c.x, c.x0, c.x1, v), c.y);
    EXPECT_DOUBLE_EQ(InterpolTable(c.x, c.x0, c.x1, vi), c.y);
  }
  try {
    InterpolTable(1, 0, 1, TDoubleArray{5});
    ADD_FAILURE();
  } catch (const ESDLMath1Error& e) {
    EXPECT_EQ(e.Message, "InterpolTable: pivot array must contain at least 2 values");
  }
  try {
    // Equal bounds make the range zero, which is refused instead of dividing by it.
    InterpolTable(1, 2, 2, TIntArray{1, 2});
    ADD_FAILURE();
  } catch (const ESDLMath1Error& e) {
    EXPECT_EQ(e.Message, "InterpolTable: specified range of pivot array is zero");
  }
}

TEST(Math1Interpolation, RectangleAndHistogramBins) {
  // At the centre the result is the mean of the four corners, 15; at (0, 0) and (1, 1) it is the
  // first and last corner.
  EXPECT_DOUBLE_EQ(InterpolZofXYRect(0, 10, 20, 30, 0.5, 0.5), 15);
  EXPECT_DOUBLE_EQ(InterpolZofXYRect(1, 2, 3, 4, 0, 0), 1);
  EXPECT_DOUBLE_EQ(InterpolZofXYRect(1, 2, 3, 4, 1, 1), 4);
  struct Case {
    double x, ref, width, edge, offset;
  };
  // Bins of the given width start at ref + k x width; the result is the lower edge of the bin
  // holding x, and offset is x minus that edge. For example, 7.5 with ref 1 and width 2 lies in
  // the bin 7..9, so the offset is 0.5.
  const Case cases[] = {
      {7.5, 1, 2, 7, 0.5}, {-0.5, 0, 1, -1, 0.5}, {3, 3, 0.5, 3, 0},
      {10, 0, 2.5, 10, 0}, {5, 0, 0, 0, 5},  // zero width: no bin to count, the reference itself
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    double offset = -1;
    EXPECT_DOUBLE_EQ(HistoBinRef(c.x, c.ref, c.width, offset), c.edge);
    EXPECT_DOUBLE_EQ(offset, c.offset);
  }
}

// ---- integers ----------------------------------------------------------------------------

TEST(Math1Integers, Factorial) {
  EXPECT_EQ(Factorial(0), 1);
  EXPECT_EQ(Factorial(1), 1);
  EXPECT_EQ(Factorial(5), 120);
  // The comparison with a long double literal shows Factorial returns long double; 20! has 19
  // digits, more than a double's mantissa holds exactly.
  EXPECT_EQ(Factorial(20), 2432902008176640000.0L);  // exact only with a 64-bit mantissa
  // ln(1000!) is about 5912.128; arguments are accepted up to 1000, with 1001 the first refused.
  EXPECT_NEAR(static_cast<double>(std::log(Factorial(1000))), 5912.12817848816, 1e-9);
  try {
    Factorial(-1);
    ADD_FAILURE();
  } catch (const ESDLMath1Error& e) {
    EXPECT_EQ(e.Message, "Factorial: negative argument");
  }
  try {
    Factorial(1001);
    ADD_FAILURE();
  } catch (const ESDLMath1Error& e) {
    EXPECT_EQ(e.Message, "Factorial: argument too big");
  }
}

TEST(Math1Integers, PrimeTable) {
  // The index is 1-based: ListOfPrimes(1) is 2 and 4792 is the last entry. Indices of 0 or less,
  // or past 4792, give 0.
  EXPECT_EQ(ListOfPrimes(1), 2);
  EXPECT_EQ(ListOfPrimes(2), 3);
  EXPECT_EQ(ListOfPrimes(10), 29);
  EXPECT_EQ(ListOfPrimes(4792), 46337);
  EXPECT_EQ(ListOfPrimes(0), 0);
  EXPECT_EQ(ListOfPrimes(4793), 0);
  EXPECT_EQ(ListOfPrimes(-3), 0);
  struct Case {
    Integer n;
    bool prime;
  };
  // 0, 1 and -1 count as prime, and negatives are judged by magnitude; the Integer minimum is not
  // prime. 46337 x 46337 = 2147117569 fits an Integer and is composite.
  const Case cases[] = {
      {0, true},
      {1, true},
      {-1, true},
      {2, true},
      {4, false},
      {97, true},
      {-97, true},
      {91, false},
      {46337, true},
      {2147483647, true},
      {2147483646, false},
      {46337 * 46337, false},
      {-2147483647 - 1, false},
      {25, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(IsPrime(c.n), c.prime);
  }
}

TEST(Math1Integers, PrimeFactors) {
  struct Case {
    Integer n;
    TIntArray factors;
  };
  // Values below 2 have no factors listed; otherwise factors come in ascending order, each
  // repeated as often as it divides.
  const Case cases[] = {
      {1, {}},
      {0, {}},
      {-12, {}},
      {2, {2}},
      {12, {2, 2, 3}},
      {97, {97}},
      {2147483647, {2147483647}},
      {2147483646, {2, 3, 3, 7, 11, 31, 151, 331}},
      {46337 * 46337, {46337, 46337}},
      {1024, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(FindPrimeFactors(c.n), c.factors);
  }
}

TEST(Math1Integers, CancelFraction) {
  struct Case {
    Integer n, d, n2, d2;
  };
  // Both parts are divided by their common divisor, and the signs stay where they were: 6/-4
  // becomes 3/-2 and -10/-15 becomes -2/-3. A zero part leaves the fraction as it was.
  const Case cases[] = {
      {6, -4, 3, -2},     {0, 5, 0, 5}, {5, 0, 5, 0},
      {-10, -15, -2, -3}, {7, 3, 7, 3}, {-2147483647 - 1, 2, -1073741824, 1},
      {12, 12, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.n << "/" << c.d);
    Integer n = c.n, d = c.d;
    CancelFraction(n, d);
    EXPECT_EQ(n, c.n2);
    EXPECT_EQ(d, c.d2);
  }
}

// ---- bits and bytes ----------------------------------------------------------------------

TEST(Math1Bits, BitRoutines) {
  // EncodeLong gives the position of the lowest set bit (8 gives 3, 12 gives 2); 0 gives 31, like
  // the Integer minimum.
  EXPECT_EQ(EncodeLong(0), 31);
  EXPECT_EQ(EncodeLong(8), 3);
  EXPECT_EQ(EncodeLong(12), 2);
  EXPECT_EQ(EncodeLong(-2147483647 - 1), 31);
  EXPECT_EQ(EncodeLong(1), 0);
  // DecodeBit sets one bit of a byte, so 8 and -1 fall outside and give 0. DecodeLong does the
  // same over 32 bits, with 31 the sign bit and 32 giving 0.
  EXPECT_EQ(DecodeBit(8), 0);
  EXPECT_EQ(DecodeBit(7), 128);
  EXPECT_EQ(DecodeBit(-1), 0);
  EXPECT_EQ(DecodeLong(0), 1);
  EXPECT_EQ(DecodeLong(30), 1073741824);
  EXPECT_EQ(DecodeLong(31), -2147483647 - 1);
  EXPECT_EQ(DecodeLong(32), 0);
  // Gray code is n xor (n >> 1): 2 xor 1 = 3, and 0xFFFF xor 0x7FFF = 0x8000.
  EXPECT_EQ(GrayCode(2), 3);
  EXPECT_EQ(GrayCode(0xFFFF), 0x8000);
  EXPECT_EQ(BitReversal(1), 128);
  // The 8 bits are mirrored: 11000100 becomes 00100011, which is 0x23.
  EXPECT_EQ(BitReversal(0xC4), 0x23);
  EXPECT_EQ(CountBits(0), 0);
  EXPECT_EQ(CountBits(0xFF), 8);
  EXPECT_EQ(CountBits(0x52), 3);
  // 0 passes the power-of-two check along with 1 and the top bit.
  EXPECT_TRUE(CheckPowerOfTwo(0));
  EXPECT_TRUE(CheckPowerOfTwo(1));
  EXPECT_TRUE(CheckPowerOfTwo(0x80000000u));
  EXPECT_FALSE(CheckPowerOfTwo(6));
}

TEST(Math1Bits, ConvertEndianReversesBytes) {
  // Word{} and Integer{} choose the overload, so the bytes are swapped over the intended width.
  EXPECT_EQ(ConvertEndian(Word{0x1234}), 0x3412);
  EXPECT_EQ(ConvertEndian(Integer{0x01020304}), 0x04030201);
  EXPECT_EQ(ConvertEndian(Integer{-1}), -1);
  // 1.0 is 3FF0000000000000; reversed it is the pattern 000000000000F03F.
  const double d = ConvertEndian(1.0);
  std::uint64_t bits;
  std::memcpy(&bits, &d, 8);
  EXPECT_EQ(bits, 0xF03Full);
  // Swapping twice restores the original bits exactly.
  EXPECT_EQ(ConvertEndian(ConvertEndian(123.456)), 123.456);
  const float f = ConvertEndian(1.0f);  // 3F800000
  std::uint32_t fb;
  std::memcpy(&fb, &f, 4);
  EXPECT_EQ(fb, 0x0000803Fu);
}

// ---- random numbers ----------------------------------------------------------------------

// The run-time generator's next uniform draw from a given seed.
double NextDraw(Cardinal& seed) {
  // Cardinal arithmetic wraps modulo 2^32, and dividing by 2^32 maps the new seed into [0, 1).
  seed = seed * 134775813u + 1u;
  return seed / 4294967296.0;
}

TEST(Math1Random, StartUpSeedsLongRandFromThreeDraws) {
  InitRandomGenerator(4711);
  MathFeedBackProc = [](Double) {};
  // The start-up clears MathFeedBackProc and takes three uniform draws, each scaled by 990000 and
  // rounded, as the seeds of LongRand's three generators.
  DOV_math1_Init();
  EXPECT_EQ(MathFeedBackProc, nullptr);
  Cardinal seed = 4711;
  long long s[3];
  for (auto& v : s) v = std::llrint(NextDraw(seed) * 990000.0);
  EXPECT_EQ(RandSeed, seed);  // exactly three draws
  // LongRand(0) continues from the start-up seeds.
  const long long t1 = s[0] * 1187 % 1001003, t2 = s[1] * 983 % 990923, t3 = s[2] * 1283 % 1400423;
  // Each seed is stepped by its own multiplier and modulus, and the three fractions are added;
  // LongRand returns the fractional part of the sum.
  const double r = t1 / 1001003.0 + t2 / 990923.0 + t3 / 1400423.0;
  EXPECT_DOUBLE_EQ(LongRand(0), r - std::trunc(r));
}

TEST(Math1Random, LibraryStartUpIsReproducible) {
  InitLibrary();
  DOV_math1_Init();
  const double l = LongRand(0);
  const double g = GRandom();
  InitLibrary();
  DOV_math1_Init();
  EXPECT_EQ(LongRand(0), l);
  EXPECT_EQ(GRandom(), g);
}

// One call starts the library: InitLibrary seeds LongRand as the explicit start-up does, and a
// program that still calls DOV_math1_Init after it keeps the very same sequences.
TEST(Math1Random, InitLibraryAloneSeedsLongRand) {
  auto sequence = [] {
    std::vector<double> v;
    for (int i = 0; i < 3; ++i) v.push_back(LongRand(0));
    v.push_back(GRandom());
    v.push_back(static_cast<double>(RandSeed));
    return v;
  };
  InitScramble(8053);  // what InitLibrary seeds, then the unit's own start-up
  MathFeedBackProc = [](Double) {};
  DOV_math1_Init();
  const std::vector<double> twoStep = sequence();
  // A non-zero first value that differs from the next gives the later comparisons something to
  // catch.
  EXPECT_NE(twoStep[0], 0.0);
  EXPECT_NE(twoStep[0], twoStep[1]);
  struct Case {
    const char* Name;
    std::function<void()> Start;
  } cases[] = {
      {"InitLibrary alone", [] { InitLibrary(); }},
      {"InitLibrary, then DOV_math1_Init",
       [] {
         InitLibrary();
         DOV_math1_Init();
       }},
      {"LongRand drawn between",
       [] {
         InitLibrary();
         LongRand(5);
         DOV_math1_Init();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    MathFeedBackProc = [](Double) {};
    c.Start();
    EXPECT_EQ(MathFeedBackProc, nullptr);
    // Every start-up order must leave LongRand, GRandom and RandSeed exactly where the two-step
    // start-up left them.
    EXPECT_EQ(sequence(), twoStep);
  }
  // A draw between the two calls: the unit's start-up draws again, as it always did.
  InitLibrary();
  const Cardinal afterLibrary = RandSeed;
  Random(10);
  DOV_math1_Init();
  Cardinal seed = afterLibrary;
  // One draw by Random(10) and the three start-up draws make four steps from the seed InitLibrary
  // left.
  for (int i = 0; i < 4; ++i) NextDraw(seed);
  EXPECT_EQ(RandSeed, seed);
}

TEST(Math1Random, LongRandSequences) {
  // Hand-computed from the three multiplicative generators.
  EXPECT_DOUBLE_EQ(LongRand(12345), 0.9918772283555497);
  EXPECT_DOUBLE_EQ(LongRand(0), 0.7858948414495446);
  EXPECT_DOUBLE_EQ(LongRand(0), 0.2971496983237336);
  EXPECT_DOUBLE_EQ(LongRand(-777), 0.45186175426028696);
  // Reseeding repeats the sequence; the generator draws nothing from the run-time's.
  const Cardinal before = RandSeed;
  double first[20];
  first[0] = LongRand(99991);
  for (int i = 1; i < 20; ++i) first[i] = LongRand(0);
  EXPECT_EQ(LongRand(99991), first[0]);
  for (int i = 1; i < 20; ++i) {
    const double v = LongRand(0);
    EXPECT_EQ(v, first[i]);
    EXPECT_GE(v, 0);
    EXPECT_LT(v, 1);
  }
  EXPECT_EQ(RandSeed, before);
  // Seeds at the ends of the 32-bit range.
  for (Integer seed : {2147483647, -2147483647 - 1, 990923, 1}) {
    const double v = LongRand(seed);
    EXPECT_GE(v, 0);
    EXPECT_LT(v, 1);
  }
}

TEST(Math1Random, GRandomPolarMethodAndSpare) {
  InitRandomGenerator(2024);
  DOV_math1_Init();
  Cardinal seed = RandSeed;
  double u, v, s;
  do {
    u = 2 * NextDraw(seed) - 1;
    v = 2 * NextDraw(seed) - 1;
    s = u * u + v * v;
  } while (!(s < 1 && s > 0));
  const double f = std::sqrt(-2 * std::log(s) / s);
  EXPECT_DOUBLE_EQ(GRandom(), v * f);
  EXPECT_EQ(RandSeed, seed);
  // The second value of the pair is kept as a spare and returned without a draw, so RandSeed does
  // not move.
  EXPECT_DOUBLE_EQ(GRandom(), u * f);  // the spare, without a draw
  EXPECT_EQ(RandSeed, seed);
  // The start-up empties the spare.
  GRandom();
  DOV_math1_Init();
  const Cardinal afterInit = RandSeed;
  // After the start-up discards the spare, the next GRandom has to draw again, so RandSeed
  // changes.
  GRandom();
  EXPECT_NE(RandSeed, afterInit);
}

TEST(Math1Random, GRandomIsStandardNormal) {
  InitRandomGenerator(8053);
  double sum = 0, sq = 0;
  // With 200000 values the mean's standard error is about 0.0022 and that of the mean square about
  // 0.0032, so the tolerances of 0.01 and 0.02 sit far outside chance.
  const int n = 200000;
  for (int i = 0; i < n; ++i) {
    const double g = GRandom();
    sum += g;
    sq += g * g;
  }
  EXPECT_NEAR(sum / n, 0, 0.01);
  EXPECT_NEAR(sq / n, 1, 0.02);
}

TEST(Math1Random, BRandomAndCRandomDraws) {
  InitRandomGenerator(77);
  EXPECT_TRUE(BRandom(1));
  EXPECT_TRUE(BRandom(5));
  // For p of 1 or more BRandom returns true without a draw.
  EXPECT_EQ(RandSeed, 77u);  // no draw for p >= 1
  Cardinal seed = 77;
  const double d1 = NextDraw(seed);
  EXPECT_EQ(BRandom(0.5), d1 < 0.5);
  // p of 0 or below gives false, yet each of these calls still takes one draw, as the two NextDraw
  // steps show.
  EXPECT_FALSE(BRandom(0));
  EXPECT_FALSE(BRandom(-1));
  NextDraw(seed);
  NextDraw(seed);
  EXPECT_EQ(RandSeed, seed);  // one draw per call below 1
  const double d4 = NextDraw(seed);
  // CRandom shifts and scales the tangent of a uniform draw: location 3, scale 2.
  EXPECT_NEAR(CRandom(3, 2), 3 + 2 * std::tan(M_PI * (d4 - 0.5)), 1e-9);
  EXPECT_EQ(RandSeed, seed);
}

// ---- TKahanSum ---------------------------------------------------------------------------

TEST(Math1KahanSum, CompensatesTinyAdditions) {
  TKahanSum k(nullptr);
  EXPECT_EQ(k.Sum, 0);
  EXPECT_EQ(k.cps, 0);
  k.Add(1.0);
  double plain = 1.0;
  for (int i = 0; i < 10000000; ++i) {
    // 1e-16 is below half the spacing of doubles near 1.0, so the plain sum never moves; the
    // compensated sum gathers 10^7 x 10^-16 = 10^-9 through the correction term cps.
    k.Add(1e-16);
    plain += 1e-16;
  }
  EXPECT_EQ(plain, 1.0);
  EXPECT_GT(k.Sum, 1.0);
  EXPECT_NEAR(k.Sum, 1.000000001, 1e-14);
  // Reset clears both the sum and the compensation.
  k.Reset();
  EXPECT_EQ(k.Sum, 0);
  EXPECT_EQ(k.cps, 0);
}

TEST(Math1KahanSum, IsOwnedComponent) {
  TComponent owner(nullptr);
  // Created with an owner, the sum registers as its component and is freed with it, so no delete
  // is needed.
  auto* k = new TKahanSum(&owner);
  EXPECT_EQ(owner.ComponentCount(), 1);
  EXPECT_EQ(k->ClassName(), "TKahanSum");
  k->Add(2.5);
  EXPECT_EQ(k->Sum, 2.5);
}  // the owner frees it

}  // namespace
