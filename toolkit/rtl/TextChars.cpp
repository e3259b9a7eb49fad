/*
 * Decodes UTF-8 text leniently and re-encodes it for the screen. NextChar reads one character per
 * call and falls back to a single raw byte where no well-formed sequence starts. ShownTextUnits
 * walks a text with NextChar, passes each such lone byte at 0x80 or above through Windows1252Char,
 * and appends every result as UTF-16 with AppendUtf16. CutBytes shortens UTF-8 by byte count on a
 * character boundary.
 */
#include "TextChars.h"

namespace utf8 {

char32_t NextChar(std::string_view s, size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  // Gives the payload bits of the byte k places past i, or -1 when that byte lies past the end or
  // is not a continuation byte; either case makes a cut sequence fall back to one byte.
  auto cont = [&](size_t k) -> int {
    if (i + k >= s.size()) return -1;
    const auto b = static_cast<unsigned char>(s[i + k]);
    return (b & 0xC0) == 0x80 ? (b & 0x3F) : -1;
  };
  // 0xC0 and 0xC1 are left out because they could only start overlong forms. For example, 0xC3
  // 0xBC gives (0x03 << 6) | 0x3C = 0xFC.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    const int c1 = cont(1);
    if (c1 >= 0) {
      i += 2;
      return static_cast<char32_t>(((b0 & 0x1F) << 6) | c1);
    }
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    const int c1 = cont(1), c2 = c1 >= 0 ? cont(2) : -1;
    if (c2 >= 0) {
      const char32_t cp = static_cast<char32_t>(((b0 & 0x0F) << 12) | (c1 << 6) | c2);
      // Rejects overlong three-byte forms: 0xE0 0x80 0x80 gives 0, which falls through to the
      // one-byte return of 0xE0.
      if (cp >= 0x800) {
        i += 3;
        return cp;
      }
    }
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    const int c1 = cont(1), c2 = c1 >= 0 ? cont(2) : -1, c3 = c2 >= 0 ? cont(3) : -1;
    if (c3 >= 0) {
      const char32_t cp = static_cast<char32_t>(((b0 & 0x07) << 18) | (c1 << 12) | (c2 << 6) | c3);
      // Rejects overlong forms and values past U+10FFFF: 0xF4 0x90 0x80 0x80 gives 0x110000.
      if (cp >= 0x10000 && cp <= 0x10FFFF) {
        i += 4;
        return cp;
      }
    }
  }
  ++i;
  return b0;
}

std::string CutBytes(const std::string& s, size_t MaxBytes) {
  if (s.size() <= MaxBytes) return s;
  size_t n = MaxBytes;
  // Step back while the byte behind the cut continues a character.
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

void AppendUtf16(std::u16string& Out, char32_t Cp) {
  if (Cp >= 0x10000) {
    Cp -= 0x10000;
    // For example, 0x1F600 becomes 0xF600, which gives 0xD800 + 0x3D and 0xDC00 + 0x200.
    Out.push_back(static_cast<char16_t>(0xD800 + (Cp >> 10)));
    Out.push_back(static_cast<char16_t>(0xDC00 + (Cp & 0x3FF)));
  } else {
    Out.push_back(static_cast<char16_t>(Cp));
  }
}

}  // namespace utf8

char32_t Windows1252Char(unsigned char Byte) {
  // 0x80 to 0x9F; 0 where the code page holds no character (0x81, 0x8D, 0x8F, 0x90, 0x9D).
  static constexpr char16_t High[32] = {
      0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  if (Byte >= 0x80 && Byte <= 0x9F && High[Byte - 0x80] != 0) return High[Byte - 0x80];
  return Byte;
}

std::u16string ShownTextUnits(std::string_view Text) {
  std::u16string out;
  out.reserve(Text.size());
  for (size_t i = 0; i < Text.size();) {
    const size_t at = i;
    char32_t cp = utf8::NextChar(Text, i);
    // A byte that starts no sequence comes back as itself, one byte on.
    if (i == at + 1 && cp >= 0x80) cp = Windows1252Char(static_cast<unsigned char>(cp));
    utf8::AppendUtf16(out, cp);
  }
  return out;
}
