#include "GridLocator.h"

#include <algorithm>
#include <cctype>
#include <cmath>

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

bool InRange(char C, char First, char Last) { return C >= First && C <= Last; }

// The cell of a coordinate, counted from -Offset degrees in cells of 1/Scale degree: that of the
// decimal the value was typed as (TypedDecimalOf), worked out exactly, so that a position typed
// on a square's edge lies in the square that starts there. The edge of the grid (the pole, the
// date line) and whatever lies beyond it stay in the last cell; below the grid, the first.
int CellOf(double Value, int Offset, int Scale) {
  if (!(Value > -Offset)) return 0;
  if (Value >= Offset) return CellsEachWay - 1;
  const __int128 origin = __int128{Offset} * Scale;  // the cell that starts at 0 degrees
  // Closer to 0 than a millionth of a degree: within the cell on its side of 0.
  if (std::fabs(Value) < 1e-6) return static_cast<int>(origin) - (Value < 0 ? 1 : 0);
  TTypedDecimal d;
  TypedDecimalOf(Value, d);
  const __int128 digits = d.Negative ? -__int128(d.Digits) : __int128(d.Digits);
  __int128 power = 1;
  for (int e = 0; e < std::abs(d.Exponent); ++e) power *= 10;
  // (Value + Offset) * Scale, rounded down: with Value = digits x 10^Exponent, at most 17 digits
  // and an exponent no lower than -22, every product here stays far inside 128 bits. The sum is
  // positive, so the division rounds down.
  const __int128 cell = d.Exponent >= 0 ? (digits * power + Offset) * Scale
                                        : (digits + Offset * power) * Scale / power;
  return static_cast<int>(std::clamp<__int128>(cell, 0, CellsEachWay - 1));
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
  if (std::isnan(Latitude) || std::isnan(Longitude)) return String();
  const int lonCell = CellOf(Longitude, 180, CellsPerDegreeLongitude);
  const int latCell = CellOf(Latitude, 90, CellsPerDegreeLatitude);
  String locator = "AA00AA00";
  for (int pair = 0; pair < 4; ++pair) {
    const auto at = static_cast<size_t>(2 * pair);
    locator[at] = static_cast<char>(locator[at] + lonCell / CellsPerSymbol[pair] % PairRadix[pair]);
    locator[at + 1] =
        static_cast<char>(locator[at + 1] + latCell / CellsPerSymbol[pair] % PairRadix[pair]);
  }
  return locator;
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
