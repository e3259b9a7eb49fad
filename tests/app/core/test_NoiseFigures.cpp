// The numbers the measurement grid (and so the export) shows: each the value of its line rounded
// to the places shown, whatever the line's magnitude or form.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "NoiseDatabase.h"

namespace {

// The unit of the last digit a number text shows: 10^-decimals, times 10^exponent in the
// exponent form.
double LastPlace(const std::string& Text) {
  const size_t e = Text.find_first_of("eE");
  const std::string mantissa = Text.substr(0, e);
  const size_t point = mantissa.find('.');
  const int decimals = point == std::string::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
  const int exponent = e == std::string::npos ? 0 : std::atoi(Text.c_str() + e + 1);
  return std::pow(10.0, exponent - decimals);
}

// A line as a user or the program may have written it: the program's "%g", the shortest exact
// text, or a fixed or exponent form of 0 to 12 digits.
rc::Gen<std::string> LineText(double Value) {
  return rc::gen::mapcat(rc::gen::inRange(0, 4), [Value](int Form) {
    return rc::gen::map(rc::gen::inRange(0, 13), [Value, Form](int Digits) {
      char b[512];
      switch (Form) {
        case 0: return std::string(NoiseNumberText(Value));
        case 1: std::snprintf(b, sizeof b, "%.17g", Value); break;
        case 2: std::snprintf(b, sizeof b, "%.*f", Digits, Value); break;
        default: std::snprintf(b, sizeof b, "%.*e", Digits, Value); break;
      }
      return std::string(b);
    });
  });
}

}  // namespace

RC_GTEST_PROP(NoiseGrid, EveryNumberShownIsItsValueRoundedToThePlacesShown, ()) {
  // Values of every magnitude a sample holds, either sign, and 0.
  const auto value = [] {
    const double mantissa = *rc::gen::inRange(-999999, 1000000) / 100000.0;
    const int exponent = *rc::gen::inRange(-44, 38);
    const double v = mantissa * std::pow(10.0, exponent);
    RC_PRE(std::fabs(v) <= FLT_MAX);
    return v;
  };
  TNoiseLines lines = NewNoiseRecord(1, "2026-12-08", "10:00:00", 1296, 0, 0, 0, 0, 0, "c");
  for (const int l : {nlGain, nlTsys, nlFlux, nlExpected, nlMeasured, nlDelta}) {
    lines[static_cast<size_t>(l)] = *LineText(value());
    RC_PRE(std::fabs(std::strtod(lines[static_cast<size_t>(l)].c_str(), nullptr)) <= FLT_MAX);
  }
  String file;
  for (const auto& l : lines) file += l + "\r\n";
  const TNoiseDatabase db = ParseNoiseDatabase(file);
  RC_ASSERT(db.Records.size() == 1u);
  const auto shown = NoiseGridTexts(db.Records.at(0));

  for (const int l : {nlGain, nlTsys, nlFlux, nlExpected, nlMeasured, nlDelta}) {
    const std::string& line = lines[static_cast<size_t>(l)];
    const std::string& text = shown[static_cast<size_t>(l)];
    RC_LOG() << "line '" << line << "' shown '" << text << "'\n";
    char* end = nullptr;
    const double r = std::strtod(text.c_str(), &end);
    RC_ASSERT(!text.empty());
    RC_ASSERT(*end == '\0');  // the whole text is the number: no blanks, nothing cut off
    const double x = std::strtod(line.c_str(), nullptr);
    // Half a unit of the last place, and the rounding of the two conversions.
    const double half = (l == nlFlux ? 1.0 : LastPlace(text)) / 2;
    RC_ASSERT(std::fabs(r - x) <= half * (1 + 1e-9) + 1e-15 * std::fabs(x));
  }
}
