#pragma once
// What a reader of a table's numbers should take from a field, worked out apart from the
// library: a finite number as a whole, in the form the reader reads, with strtod's value.

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

namespace number_fields {

// The separators a form takes behind integer digits, the one it takes without them, and
// whether blanks and tabs around the number belong to the field.
struct TNumberForm {
  std::string BehindDigits;
  char Leading;
  bool Blanks;
};

// True, with the nearest double to its digits ("." for the separator), where Text is a
// finite number in the form: a sign, digits with one separator, an exponent; false for
// anything else (trailing text, hexadecimal digits, digits beyond the double range, the
// spellings of the non-finite values).
inline bool NumberInForm(const std::string& Text, const TNumberForm& Form, double& Value) {
  std::string t = Text;
  if (Form.Blanks) {
    const std::size_t first = t.find_first_not_of(" \t");
    if (first == std::string::npos) return false;
    t = t.substr(first, t.find_last_not_of(" \t") + 1 - first);
  }
  auto digits = [&](std::size_t& i) {
    const std::size_t from = i;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
    return i > from;
  };
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  const bool intDigits = digits(i);
  bool fracDigits = false;
  if (i < t.size() && (t[i] == '.' || t[i] == ',')) {
    if (intDigits ? Form.BehindDigits.find(t[i]) == std::string::npos : t[i] != Form.Leading)
      return false;
    t[i++] = '.';
    fracDigits = digits(i);
  }
  if (!intDigits && !fracDigits) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (!digits(i)) return false;
  }
  if (i != t.size()) return false;
  Value = std::strtod(t.c_str(), nullptr);
  return std::isfinite(Value);
}

}  // namespace number_fields
