#pragma once
// Maidenhead (QRA) grid locators: pairs of symbols, longitude before latitude in each pair,
// from the 20 x 10 degree field down to the extended square of 0.5 x 0.25 minutes.

#include "System.h"

// The eight-character locator of a position in degrees (north and east positive): that of the
// decimal position the user typed (the shortest digits that read back as each value), worked
// out exactly, so that a position typed on a square's edge lies in the square that starts
// there (52.1 N 5.2 E is "JO22OC44"). The pole and the date line, and anything beyond the grid,
// take the grid's last square ("RR99XX99" at 90 N 180 E); anything below it, the first. A NaN
// has no locator: the empty text.
String LatLonToLocator(double Latitude, double Longitude);

// A latitude or longitude typed in degrees, minutes and seconds: each part as the decimal the
// user typed (its size: the hemisphere gives the sign), and the hemisphere (south or west).
struct TDmsCoordinate {
  double Degrees = 0, Minutes = 0, Seconds = 0;
  bool SouthOrWest = false;
};

// The eight-character locator of a position typed in degrees, minutes and seconds: that of the
// exact value degrees + minutes / 60 + seconds / 3600 of the decimals typed, so that it equals
// the locator of the same position typed in decimal degrees, and a position on a square's edge
// lies in the square that starts there (33 52' 0" S 70 0' 0" W is "FF56AD02"). The grid's
// edges and what lies beyond them, and a NaN part, as for LatLonToLocator.
String DmsToLocator(const TDmsCoordinate& Latitude, const TDmsCoordinate& Longitude);

// The centre of the square a locator of 4, 6 or 8 characters names (any case; four characters
// are read as the subsquare "IL" of that square); a locator of 8 characters reads back from its
// centre. False, with the outputs untouched, for any
// other length or a symbol out of range.
bool LocatorToLatLon(const String& Locator, double& Latitude, double& Longitude);
