#pragma once
// Grid locators worked out in whole numbers, as the tests judge the program's against.

#include <cstdint>
#include <string>

// The locator of a cell pair (43200 cells of 1/120 degree of longitude and of 1/240 degree of
// latitude each way), built symbol by symbol.
inline std::string LocatorOfCells(std::int64_t Lon, std::int64_t Lat) {
  const int radix[4] = {18, 10, 24, 10};
  const std::int64_t per[4] = {2400, 240, 10, 1};
  const char first[4] = {'A', '0', 'A', '0'};
  std::string s;
  for (int p = 0; p < 4; ++p) {
    s += static_cast<char>(first[p] + Lon / per[p] % radix[p]);
    s += static_cast<char>(first[p] + Lat / per[p] % radix[p]);
  }
  return s;
}
