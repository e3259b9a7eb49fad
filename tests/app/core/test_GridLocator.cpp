// Grid locators both ways.
#include "GridLocator.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "support_gridcells.h"

TEST(GridLocator, PositionToLocator) {
  struct Case {
    double lat, lon;
    const char* locator;
  };
  const Case cases[] = {
      {0.0, 0.0, "JJ00AA00"},
      {-90.0, -180.0, "AA00AA00"},
      {51.4792, -1.2917, "IO91IL45"},
      {52.8105, 6.3961, "JO32ET74"},
      {-33.8688, 151.2093, "QF56OD51"},
      // The pole and the date line lie on the grid's edge: they take its last square, not a
      // letter past R.
      {90.0, 0.0, "JR09AX09"},
      {90.0, 180.0, "RR99XX99"},
      {-90.0, 180.0, "RA90XA90"},
      // Typed on a square's edge: the square that starts there, though the nearest double of
      // the decimal lies a hair below the edge.
      {52.1, 5.2, "JO22OC44"},
      {51.5, -0.1, "IO91WM80"},
      {-0.25, -0.5, "II99SS00"},
      // Beyond the grid: its edge squares.
      {1e300, -1e300, "AR09AX09"},
      {-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
       "RA90XA90"},
      // Closer to 0 than a millionth of a degree: the square on its side of 0.
      {-1e-300, 5e-324, "JI09AX09"},
      {0.0, -0.0, "JJ00AA00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locator);
    EXPECT_EQ(LatLonToLocator(c.lat, c.lon), c.locator);
    double lat = 0, lon = 0;
    EXPECT_TRUE(LocatorToLatLon(c.locator, lat, lon));
  }
}

// Degrees, minutes and seconds: the locator of the exact value of the parts typed, which the
// same position typed in decimals shares.
TEST(GridLocator, PositionInDegreesMinutesSecondsToLocator) {
  struct Case {
    TDmsCoordinate lat, lon;
    const char* locator;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      // On the edges of a square south and west: the square that starts there.
      {{33, 52, 0, true}, {70, 0, 0, true}, "FF56AD02"},
      // A hundred-thousandth of a second short of the edges north and east.
      {{45, 14, 59.99999, false}, {7, 29, 59.99999, false}, "JN35RF99"},
      // 45 30' 36" is 45.51 exactly.
      {{45, 30, 36, false}, {6, 23, 45, false}, "JN35EM72"},
      {{0, 0, 0, true}, {0, 0, 0, true}, "JJ00AA00"},
      // Fractions of degrees and minutes count with the seconds: 0.25 degree and 15 minutes.
      {{0.25, 0, 0, true}, {0, 15, 0, false}, "JI09DS00"},
      // A fraction far below the precision of any sum in doubles still leaves the edge.
      {{0, 0, 15, true}, {0, 0, 1e-300, true}, "II99XX99"},
      {{0, 0, 5e-324, true}, {0, 0, 0, false}, "JI09AX09"},
      // The grid's edges and beyond; a minus typed on a part is no hemisphere.
      {{90, 0, 0, false}, {180, 0, 0, false}, "RR99XX99"},
      {{90, 0, 0, true}, {180, 0, 0, true}, "AA00AA00"},
      {{89, 60, 0.5, false}, {-1e300, 0, 0, false}, "RR99XX99"},
      {{0, 0, inf, true}, {0, -inf, 0, true}, "AA00AA00"},
      {{-45, -14, -59.99999, false}, {-7, -29, -59.99999, false}, "JN35RF99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locator);
    EXPECT_EQ(DmsToLocator(c.lat, c.lon), c.locator);
  }
  EXPECT_EQ(DmsToLocator({45, nan, 0, false}, {7, 0, 0, false}), "");
  EXPECT_EQ(DmsToLocator({45, 0, 0, false}, {7, 0, nan, false}), "");
}

TEST(GridLocator, APositionThatIsNoNumberHasNoLocator) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(LatLonToLocator(nan, 5), "");
  EXPECT_EQ(LatLonToLocator(52, nan), "");
}

TEST(GridLocator, LocatorToCentreOfItsSquare) {
  struct Case {
    const char* locator;
    double lat, lon;
  };
  const Case cases[] = {
      {"IO91IL", 51.479167, -1.291667},
      {"IO91IL55", 51.48125, -1.2875},
      {"io91", 51.479167, -1.291667},  // upper-cased and completed with IL
      {"IO91", 51.479167, -1.291667},
      {"io91il55", 51.48125, -1.2875},
      {"AA00AA", -90.0 + 5 * 0.0041666666666667, -180.0 + 5 * 0.0083333333333333},
      {"RR99XX99", 89.997917, 179.995833},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locator);
    double lat = 0;
    double lon = 0;
    ASSERT_TRUE(LocatorToLatLon(c.locator, lat, lon));
    EXPECT_NEAR(lat, c.lat, 5e-7);
    EXPECT_NEAR(lon, c.lon, 5e-7);
  }
}

TEST(GridLocator, InvalidLocatorsLeaveTheOutputsAlone) {
  for (const char* bad : {"", "IO9", "IO91I", "IO91IL5", "IO91IL555", "IS91IL", "SO91IL", "IOA1IL",
                          "IO91YL", "IO91IY", "IO91ILA5", "IO91IL5X", "IO 1IL",
                          "I\xC3\xA9"
                          "91"}) {
    SCOPED_TRACE(bad);
    double lat = 12.5;
    double lon = -7.25;
    EXPECT_FALSE(LocatorToLatLon(bad, lat, lon));
    EXPECT_EQ(lat, 12.5);
    EXPECT_EQ(lon, -7.25);
  }
}

// Any position maps to the centre of the extended square that holds it: at most half a square
// away in each direction, and the centre maps back to the same locator.
TEST(GridLocator, RoundTripGivesTheCentreOfTheExtendedSquare) {
  for (double lat = -89.9; lat < 90.0; lat += 7.31) {
    for (double lon = -179.9; lon < 180.0; lon += 11.17) {
      const String locator = LatLonToLocator(lat, lon);
      double clat = 0;
      double clon = 0;
      ASSERT_TRUE(LocatorToLatLon(locator, clat, clon)) << locator;
      EXPECT_LE(std::abs(clat - lat), 0.0041666666666667 / 2 + 1e-9) << locator;
      EXPECT_LE(std::abs(clon - lon), 0.0083333333333333 / 2 + 1e-9) << locator;
      EXPECT_EQ(LatLonToLocator(clat, clon), locator);
    }
  }
}

namespace {

// The cell of a decimal Units / 10^Places counted from -Offset degrees in cells of 1/Scale
// degree, in whole numbers: floor((Units + Offset 10^Places) Scale / 10^Places), the grid's last
// cell for its far edge.
std::int64_t CellOfDecimal(std::int64_t Units, int Places, std::int64_t Offset, std::int64_t Scale) {
  std::int64_t power = 1;
  for (int i = 0; i < Places; ++i) power *= 10;
  return std::min<std::int64_t>((Units + Offset * power) * Scale / power, 43199);
}

// A decimal of Places places as typed: "-0.050", "12.5".
std::string DecimalText(std::int64_t Units, int Places) {
  std::string digits = std::to_string(std::llabs(Units));
  if (digits.size() <= static_cast<size_t>(Places))
    digits.insert(0, static_cast<size_t>(Places) + 1 - digits.size(), '0');
  digits.insert(digits.size() - static_cast<size_t>(Places), ".");
  return (Units < 0 ? "-" : "") + digits;
}

}  // namespace

// The locator of a position is that of the decimals the user typed: any latitude and longitude
// of 1 to 6 decimal places, read as the program reads a typed number, gives the locator exact
// rational arithmetic gives those decimals, edges included. And the centre of every square reads
// back as its locator (eight characters), or as one inside its subsquare (six).
RC_GTEST_PROP(GridLocator, TheLocatorOfATypedPositionIsThatOfItsDecimals, ()) {
  const int places = *rc::gen::inRange(1, 7).as("places");
  std::int64_t power = 1;
  for (int i = 0; i < places; ++i) power *= 10;
  // Whole squares and their edges turn up often: a multiple of a cell, or any decimal.
  const auto decimal = [&](std::int64_t Limit) {
    return *rc::gen::oneOf(rc::gen::inRange(-Limit * power, Limit * power + 1),
                           rc::gen::map(rc::gen::inRange(-Limit * 2400, Limit * 2400 + 1),
                                        [&](std::int64_t Edge) { return Edge * power / 2400; }));
  };
  const std::int64_t lat = decimal(90), lon = decimal(180);
  const std::string latText = DecimalText(lat, places), lonText = DecimalText(lon, places);
  RC_LOG() << latText << " " << lonText << "\n";
  const std::string expected =
      LocatorOfCells(CellOfDecimal(lon, places, 180, 120), CellOfDecimal(lat, places, 90, 240));
  RC_ASSERT(LatLonToLocator(std::strtod(latText.c_str(), nullptr),
                            std::strtod(lonText.c_str(), nullptr)) == expected);

  const std::string square = LocatorOfCells(*rc::gen::inRange(0, 43200).as("longitude cell"),
                                            *rc::gen::inRange(0, 43200).as("latitude cell"));
  for (const std::string& named : {square, square.substr(0, 6)}) {
    double clat = 0, clon = 0;
    RC_ASSERT(LocatorToLatLon(named, clat, clon));
    RC_ASSERT(LatLonToLocator(clat, clon).substr(0, named.size()) == named);
  }
}
