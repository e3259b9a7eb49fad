#pragma once
// The characters of text bytes. Text is UTF-8 throughout the program, but files that editors
// and older versions left, and servers, may hold 8-bit text (Windows-1252: "Z\xFCrich",
// "\x93strong\x94", "20\xB0"). The one decoder here takes every valid UTF-8 sequence as its
// character and every other byte on its own; the library's UTF-8 unit (DOV_utf8.h) builds on
// it.

#include <string>
#include <string_view>

namespace utf8 {

// Decodes the character at byte index i and advances i past it. A byte that does not start a
// valid sequence (a stray continuation byte, an overlong or cut sequence, a surrogate, a value
// beyond U+10FFFF) stands for itself: it is returned as its value (its Latin-1 character) and
// i moves one byte on.
char32_t NextChar(std::string_view s, size_t& i);

// Appends Cp to Out as UTF-16: one unit, or a surrogate pair above U+FFFF.
void AppendUtf16(std::u16string& Out, char32_t Cp);

// s cut to at most MaxBytes bytes, never leaving part of a multi-byte sequence behind: a cut
// inside one drops the whole sequence.
std::string CutBytes(const std::string& s, size_t MaxBytes);

}  // namespace utf8

// The Windows-1252 character of a byte: the byte's Latin-1 character, but for 0x80 to 0x9F,
// which hold the typographic quotes, dashes, the euro sign and more (the five bytes that hold
// none there keep their Latin-1 control character).
char32_t Windows1252Char(unsigned char Byte);

// Text as the screen shows it, as UTF-16 units: every valid UTF-8 sequence as its character,
// every byte that starts none as its Windows-1252 character. The one conversion of every text
// the toolkit hands to the screen (labels, fields, lists, grids, what a canvas draws), so text
// a file holds in 8-bit form shows as its editor showed it; the bytes stay as they are.
std::u16string ShownTextUnits(std::string_view Text);
