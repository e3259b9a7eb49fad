#include "GridLocator.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "InputNumbers.h"
#include "SysUtils.h"

namespace {

// The grid in extended squares, the finest cells a locator names: 1/120 degree of longitude by
// 1/240 degree of latitude, 43200 of them each way. A cell's index holds the four pairs' symbols
// as mixed-radix digits: fields A..R, squares 0..9, subsquares A..X, extended squares 0..9.
constexpr int CellsPerDegreeLongitude = 120, CellsPerDegreeLatitude = 240;
constexpr int CellsEachWay = 43200;
constexpr int PairRadix[4] = {18, 10, 24, 10};
constexpr int CellsPerSymbol[4] = {2400, 240, 10, 1};
constexpr int SecondsPerDegree = 3600;

bool InRange(char C, char First, char Last) { return C >= First && C <= Last; }

// The decimal digits of a whole number.
std::string DecimalDigits(unsigned __int128 Value) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(Value % 10)));
    Value /= 10;
  } while (Value != 0);
  return digits;
}

// A coordinate in seconds, exactly: the sum of the decimals typed (their sizes), each times the
// seconds of its unit. Every cell's edge lies on a whole second (a cell is 30 seconds of
// longitude by 15 of latitude), so the whole seconds and whether a fraction follows them decide
// the cell, whatever digits the fraction has.
class TExactSeconds {
public:
  explicit TExactSeconds(bool Negative) : FNegative(Negative) {}

  // Adds the size of Part (a decimal as typed: the shortest digits that read back as it) times
  // UnitSeconds; false for a NaN.
  bool Add(double Part, int UnitSeconds) {
    if (std::isnan(Part)) return false;
    const double size = std::fabs(Part);
    // Beyond the grid whatever the other parts add (an infinity too): its edge decides.
    if (!(size * UnitSeconds <= 1e7)) {
      FBeyond = true;
      return true;
    }
    TTypedDecimal d;
    TypedDecimalOf(size, d);
    // Digits x UnitSeconds x 10^Exponent seconds: at most 17 digits times 3600.
    std::string digits = DecimalDigits(static_cast<unsigned __int128>(d.Digits) * UnitSeconds);
    if (d.Exponent >= 0) {
      digits.append(static_cast<size_t>(d.Exponent), '0');  // below 1e7: eight digits at most
      FWhole += std::stoll(digits);
      return true;
    }
    const auto places = static_cast<size_t>(-d.Exponent);
    if (digits.size() <= places) digits.insert(0, places + 1 - digits.size(), '0');
    FWhole += std::stoll(digits.substr(0, digits.size() - places));
    AddFraction(digits.substr(digits.size() - places));
    return true;
  }

  // The cell of the coordinate, counted from -Offset degrees in cells of CellSeconds. The edge
  // of the grid (the pole, the date line) and whatever lies beyond it stay in the last cell;
  // below the grid, the first.
  int Cell(int Offset, int CellSeconds) const {
    const std::int64_t origin = std::int64_t{Offset} * SecondsPerDegree;
    const bool fraction = FFraction.find_first_not_of('0') != std::string::npos;
    std::int64_t from = 0;  // whole seconds from the grid's start
    if (!FNegative) {
      if (FBeyond || FWhole >= origin) return CellsEachWay - 1;
      from = origin + FWhole;
    } else {
      if (FBeyond || FWhole > origin || (FWhole == origin && fraction)) return 0;
      // A fraction below a whole second lies in the second before it.
      from = origin - FWhole - (fraction ? 1 : 0);
    }
    return static_cast<int>(from / CellSeconds);
  }

private:
  // Adds the digits after a point, carrying into the whole seconds.
  void AddFraction(std::string Digits) {
    if (Digits.size() < FFraction.size()) Digits.resize(FFraction.size(), '0');
    FFraction.resize(Digits.size(), '0');
    int carry = 0;
    for (size_t i = Digits.size(); i-- > 0;) {
      const int sum = (FFraction[i] - '0') + (Digits[i] - '0') + carry;
      FFraction[i] = static_cast<char>('0' + sum % 10);
      carry = sum / 10;
    }
    FWhole += carry;
  }

  bool FNegative;
  bool FBeyond = false;
  std::int64_t FWhole = 0;
  std::string FFraction;  // the digits after the point
};

// The locator of a longitude's and a latitude's cells.
String LocatorOfCells(int LongitudeCell, int LatitudeCell) {
  String locator = "AA00AA00";
  for (int pair = 0; pair < 4; ++pair) {
    const auto at = static_cast<size_t>(2 * pair);
    locator[at] =
        static_cast<char>(locator[at] + LongitudeCell / CellsPerSymbol[pair] % PairRadix[pair]);
    locator[at + 1] =
        static_cast<char>(locator[at + 1] + LatitudeCell / CellsPerSymbol[pair] % PairRadix[pair]);
  }
  return locator;
}

String LocatorOf(const TExactSeconds& Latitude, const TExactSeconds& Longitude) {
  return LocatorOfCells(Longitude.Cell(180, SecondsPerDegree / CellsPerDegreeLongitude),
                        Latitude.Cell(90, SecondsPerDegree / CellsPerDegreeLatitude));
}

// The first cell of the square a locator's symbols name, one way (Offset 0: longitude, the
// even symbols; 1: latitude), for its first Pairs pairs.
int FirstCellOf(const String& S, int Offset, int Pairs) {
  const char first[4] = {'A', '0', 'A', '0'};
  int cell = 0;
  for (int pair = 0; pair < Pairs; ++pair)
    cell += (S[static_cast<size_t>(2 * pair + Offset)] - first[pair]) * CellsPerSymbol[pair];
  return cell;
}

}  // namespace

String LatLonToLocator(double Latitude, double Longitude) {
  TExactSeconds lat(std::signbit(Latitude)), lon(std::signbit(Longitude));
  if (!lat.Add(Latitude, SecondsPerDegree) || !lon.Add(Longitude, SecondsPerDegree))
    return String();
  return LocatorOf(lat, lon);
}

String DmsToLocator(const TDmsCoordinate& Latitude, const TDmsCoordinate& Longitude) {
  TExactSeconds lat(Latitude.SouthOrWest), lon(Longitude.SouthOrWest);
  for (const auto& [to, from] : {std::pair{&lat, &Latitude}, {&lon, &Longitude}})
    if (!to->Add(from->Degrees, SecondsPerDegree) || !to->Add(from->Minutes, 60) ||
        !to->Add(from->Seconds, 1))
      return String();
  return LocatorOf(lat, lon);
}

bool LocatorToLatLon(const String& Locator, double& Latitude, double& Longitude) {
  String s = UpperCase(Locator);
  if (s.size() == 4) s += "IL";
  if (s.size() != 6 && s.size() != 8) return false;
  if (!InRange(s[0], 'A', 'R') || !InRange(s[1], 'A', 'R') || !InRange(s[2], '0', '9') ||
      !InRange(s[3], '0', '9') || !InRange(s[4], 'A', 'X') || !InRange(s[5], 'A', 'X'))
    return false;
  if (s.size() == 8 && (!InRange(s[6], '0', '9') || !InRange(s[7], '0', '9'))) return false;

  // The centre of the square in half cells: of the extended square, or of a subsquare's ten.
  const int pairs = s.size() == 8 ? 4 : 3;
  const int halves = pairs == 4 ? 1 : 10;
  Longitude = (2.0 * FirstCellOf(s, 0, pairs) + halves) / (2 * CellsPerDegreeLongitude) - 180.0;
  Latitude = (2.0 * FirstCellOf(s, 1, pairs) + halves) / (2 * CellsPerDegreeLatitude) - 90.0;
  return true;
}
