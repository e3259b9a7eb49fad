/*
 * Encodes code points as UTF-8 and builds character counts, byte offsets and conversions on the
 * run-time decoder NextChar: each loop hands it a byte index that it moves past the character it
 * returns.
 */
#include "DOV_utf8.h"

namespace utf8 {

void AppendChar(String& out, char32_t cp) {
  // The byte count follows the range: U+00FC takes the second branch, 0xC0|(0xFC>>6) = 0xC3 and
  // 0x80|(0xFC&0x3F) = 0xBC.
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

size_t CharCount(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++n) NextChar(s, i);
  return n;
}

size_t BytesOfChars(std::string_view s, size_t n) {
  size_t i = 0;
  for (size_t k = 0; k < n && i < s.size(); ++k) NextChar(s, i);
  return i;
}

std::u16string ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) AppendUtf16(out, NextChar(s, i));
  return out;
}

String FromBytes(std::string_view s) {
  String out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) AppendChar(out, NextChar(s, i));
  return out;
}

String FromWideBytes(std::string_view Bytes, size_t UnitBytes, bool BigEndian) {
  // Any UnitBytes but 4 reads two-byte units; at assembles one unit most significant byte first,
  // so the little-endian bytes FF FE give 0xFEFF.
  const bool four = UnitBytes == 4;
  const size_t unit = four ? 4 : 2;
  const auto at = [&](size_t i) {
    char32_t v = 0;
    for (size_t k = 0; k < unit; ++k)
      v = (v << 8) | static_cast<unsigned char>(Bytes[i + (BigEndian ? k : unit - 1 - k)]);
    return v;
  };
  String out;
  out.reserve(Bytes.size() / unit + 8);
  constexpr char32_t Replacement = 0xFFFD;
  size_t i = 0;
  for (; i + unit <= Bytes.size(); i += unit) {
    char32_t cp = at(i);
    // A high surrogate followed by a low one is joined: D83D DE00 gives 0x10000 + (0x3D << 10) +
    // 0x200 = U+1F600, and the low unit is skipped.
    if (!four && cp >= 0xD800 && cp <= 0xDBFF && i + 2 * unit <= Bytes.size()) {
      const char32_t low = at(i + unit);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        i += unit;
      }
    }
    // Reached by a high surrogate with no low one after it, a lone low surrogate, or in UTF-32 any
    // surrogate or a value above U+10FFFF.
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = Replacement;
    AppendChar(out, cp);
  }
  if (i < Bytes.size()) AppendChar(out, Replacement);
  return out;
}

}  // namespace utf8
