#pragma once
// White space of any kind, as a text a user types or pastes (a spreadsheet cell, a terminal
// line, a web page) may carry around what it means: the Unicode white-space characters (line
// breaks, tabs, the spaces of every width, the no-break ones) and the invisible zero-width
// space and byte-order mark. The number fields and their readers take a text without it.

inline constexpr bool IsWhiteSpaceChar(char32_t C) {
  return (C >= 0x09 && C <= 0x0D) || C == 0x20 || C == 0x85 || C == 0xA0 || C == 0x1680 ||
         (C >= 0x2000 && C <= 0x200B) || C == 0x2028 || C == 0x2029 || C == 0x202F || C == 0x205F ||
         C == 0x3000 || C == 0xFEFF;
}
