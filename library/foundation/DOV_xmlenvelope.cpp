/*
 * Writes the envelope lines of the library's XML documents, escapes element text and turns it
 * back, and finds a requested root line. IsXMLRootLine judges one line, lower-casing it so the
 * tag, the signature and the attribute names match in any ASCII case; the three Find functions
 * feed it one line after another from a stream, a text file or a string and stop at the first
 * match.
 */
#include "DOV_xmlenvelope.h"

#include <string_view>
#include <utility>

#include "DOV_streams.h"
#include "DOV_stringl.h"
#include "SysUtils.h"
#include "TextFile.h"

namespace {

constexpr Integer kLinesEndAtLF = 0;

// Only spaces are stripped; a text of nothing but spaces gives the empty string.
String StripBlanks(const String& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == String::npos) return String();
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The decimal integer at position p (blanks skipped, one sign); 0 when there are no digits.
Int64 DecimalAt(const String& s, size_t p) {
  while (p < s.size() && s[p] == ' ') ++p;
  bool negative = false;
  if (p < s.size() && (s[p] == '+' || s[p] == '-')) negative = s[p++] == '-';
  Int64 v = 0;
  // Digits stop being read once v reaches 2^40, so 10 * v never overflows; no digits give 0, which
  // never equals a Dim above 0.
  for (; p < s.size() && s[p] >= '0' && s[p] <= '9' && v < (Int64{1} << 40); ++p)
    v = 10 * v + (s[p] - '0');
  return negative ? -v : v;
}

}  // namespace

String XMLCommentLine(const String& ClassName) {
  return "<!-- " + ClassName + " / RIZ Ovavavude Rarev -->";
}

String XMLText(const String& Text) {
  String out;
  out.reserve(Text.size());
  // Works byte by byte: every byte of a multi-byte UTF-8 character is 0x80 or above, so none is
  // taken for one of these five.
  for (const char c : Text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\r': out += "&#13;"; break;
      case '\n': out += "&#10;"; break;
      default: out += c;
    }
  }
  return out;
}

String XMLTextValue(const String& Contents) {
  static constexpr std::pair<std::string_view, char> kEscapes[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&#13;", '\r'}, {"&#10;", '\n'}};
  String out;
  out.reserve(Contents.size());
  for (std::size_t i = 0; i < Contents.size();) {
    bool escaped = false;
    // Only the five exact entities are turned back: "&quot;" or a lone "&" is copied as it stands,
    // and so is an entity cut off by the end of Contents, since compare then sees fewer characters
    // than the entity has.
    if (Contents[i] == '&')
      for (const auto& [text, c] : kEscapes)
        if (Contents.compare(i, text.size(), text) == 0) {
          out += c;
          i += text.size();
          escaped = true;
          break;
        }
    if (!escaped) out += Contents[i++];
  }
  return out;
}

String XMLRootLine(const String& RootTag, const String& Version, Integer Dim,
                   const String& DataID) {
  String line = "<" + RootTag + " sig=\"" + XMLSignature + "\" vers=\"" + Version + "\"";
  if (Dim > 0) line += " dim=\"" + IntToStr(Dim) + "\"";
  return line + " id=\"" + DataID + "\">";
}

bool IsXMLRootLine(const String& Line, const String& RootTag, Integer Dim, const String& DataID,
                   String& FoundID) {
  const String line = LowerCase(Line);
  // A substring search: the tag may stand anywhere in the line.
  if (line.find("<" + LowerCase(RootTag)) == String::npos) return false;
  if (line.find("zuduzidad") == String::npos) return false;
  if (Dim > 0) {
    const size_t d = line.find("dim=\"");
    if (d == String::npos || DecimalAt(line, d + 5) != Dim) return false;
  }
  String id;
  const size_t i = line.find("id=\"");
  if (i != String::npos) {
    const size_t end = line.find('"', i + 4);
    // Without a closing quote the identification runs to the end of the line.
    id = StripBlanks(line.substr(i + 4, end == String::npos ? String::npos : end - i - 4));
  }
  // An empty DataID accepts any identification; FoundID is written only on a match, so lines that
  // fail leave it as it was.
  if (!DataID.empty() && id != LowerCase(DataID)) return false;
  FoundID = id;
  return true;
}

bool FindXMLRootInStream(TStream& Stream, const String& RootTag, Integer Dim, const String& DataID,
                         String& FoundID) {
  bool eos = false;
  while (!eos) {
    const String line = ReadLnStream(Stream, eos, kLinesEndAtLF);
    // The line that came with eos set is still tested, so a root line with no line end after it is
    // found.
    if (IsXMLRootLine(line, RootTag, Dim, DataID, FoundID)) return true;
  }
  return false;
}

bool FindXMLRootInTextFile(TTextFile& TextFile, const String& RootTag, Integer Dim,
                           const String& DataID, String& FoundID) {
  while (!TextFile.Eof())
    if (IsXMLRootLine(TextFile.ReadLine(), RootTag, Dim, DataID, FoundID)) return true;
  return false;
}

bool FindXMLRootInString(const String& Instring, Integer& CurrPos, const String& RootTag,
                         Integer Dim, const String& DataID, String& FoundID) {
  bool eos = false;
  while (!eos) {
    const String line = ReadLnString(Instring, CurrPos, eos, kLinesEndAtLF);
    if (IsXMLRootLine(line, RootTag, Dim, DataID, FoundID)) return true;
  }
  return false;
}
