#pragma once
// UTF-8 decoding and encoding shared by the string and stream units. A byte that does not
// start a valid sequence stands for itself (as its Latin-1 character), so any byte string
// survives a round trip and no input is ever lost.

#include <string>
#include <string_view>

#include "System.h"
#include "TextChars.h"

namespace utf8 {

// NextChar, the decoder (the character at byte index i, i advanced past it), is the run-time's
// (TextChars.h).

// Appends cp to out as UTF-8.
void AppendChar(String& out, char32_t cp);

// The number of characters of s, each as NextChar steps over it.
size_t CharCount(std::string_view s);

// The bytes the first n characters of s take (all of s when it has fewer).
size_t BytesOfChars(std::string_view s, size_t n);

// CutBytes (s cut to at most MaxBytes bytes, never inside a character) is the run-time's too.

// s as UTF-16 code units, characters above U+FFFF as surrogate pairs, each character as
// NextChar decodes it (a byte that starts no valid sequence is one unit of its own value).
std::u16string ToUtf16(std::string_view s);

// The text of bytes that may be UTF-8 or 8-bit Latin-1: each character as NextChar decodes it,
// written as UTF-8. Valid UTF-8 comes back unchanged; a byte that starts no valid sequence
// becomes its Latin-1 character ("\xFC" gives "\xC3\xBC").
String FromBytes(std::string_view s);

// The text of two- or four-byte characters (UnitBytes 2 or 4; UTF-16 or UTF-32 in the byte
// order BigEndian tells), written as UTF-8: a unit that is no character (a lone surrogate, a
// value beyond U+10FFFF) becomes U+FFFD, and so do the bytes of a last character cut short.
// A byte-order mark among the bytes is decoded as any character (U+FEFF).
String FromWideBytes(std::string_view Bytes, size_t UnitBytes, bool BigEndian);

}  // namespace utf8
