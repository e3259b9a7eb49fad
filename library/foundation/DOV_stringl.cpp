/*
 * A string toolkit over byte strings that hold UTF-8 text. Public positions are 1-based Integers
 * with 0 meaning "not found", while the internal helpers use 0-based size_t indices.
 * Character-aware functions decode code points with utf8::NextChar and re-encode them with
 * AppendChar; the rest work byte by byte. The scramble pair shares two namespace-level tables that
 * InitScramble fills and Scramble and DeScramble then read. Number formatting builds on Str: strff
 * adds the exponent and zero-padding rules, and FormatData, SigDigStr, AutoFormatData and the
 * parameter lists build on strff.
 */
#include "DOV_stringl.h"

#include <algorithm>
#include <cmath>

#include "RtlRandom.h"
#include "SysUtils.h"
#include "DOV_utf8.h"

namespace {

// ---- UTF-8 characters ----------------------------------------------------------------------
using utf8::AppendChar;
using utf8::NextChar;

// Case mapping of the Western 8-bit code page's letters (ASCII, Latin-1 and the few extra
// letters of that code page), standing in for the platform's locale-aware functions.
char32_t AnsiUpper(char32_t c) {
  // ASCII letters and the range 0xE0..0xFE (except 0xF7) move down by 32. The four switch cases
  // pair code points across the 255 boundary, so an upper-cased 0xFF comes back as 0x178, a code
  // point above 255.
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  switch (c) {
    case 0xFF: return 0x178;
    case 0x153: return 0x152;
    case 0x161: return 0x160;
    case 0x17E: return 0x17D;
    default: return c;
  }
}

// The exact inverse of AnsiUpper: the range 0xC0..0xDE (except 0xD7) moves up by 32, and the same
// four pairs map back.
char32_t AnsiLower(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  switch (c) {
    case 0x178: return 0xFF;
    case 0x152: return 0x153;
    case 0x160: return 0x161;
    case 0x17D: return 0x17E;
    default: return c;
  }
}

// Decodes each character, maps it and re-encodes it, so the result stays valid UTF-8 even where a
// mapped code point needs a different number of bytes.
String AnsiLowerString(const String& s) {
  String out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) AppendChar(out, AnsiLower(NextChar(s, i)));
  return out;
}

// 0-based find of sub in s from byte index from; npos when absent or sub empty.
size_t FindFrom(const String& s, const String& sub, size_t from) {
  // Guards both an empty needle and a start past the end, so callers can pass found + size without
  // checking it first.
  if (sub.empty() || from > s.size()) return String::npos;
  return s.find(sub, from);
}

// Only the space character counts; tabs and other control characters are not blanks.
bool IsBlank(char c) { return c == ' '; }

// Used for non-finite values; the sign of Width (the zero-padding request elsewhere) is dropped
// here.
String SpecialText(Extended x, Integer Width) { return Str(x, std::abs(Width), 0); }

// ---- scrambler tables -----------------------------------------------------------------
Byte ScrambleTab[256];
Byte DeScrambleTab[256];

}  // namespace

// Built once at start-up; each listed byte is set in a 256-bit membership set.
const std::bitset<256> WordSeps = [] {
  std::bitset<256> set;
  // The explicit length 26 is needed because the literal begins with a NUL; without it the string
  // would end at that NUL and the set would stay empty.
  for (unsigned char c : String("\0\n\r \"#%'()*+,-./:;<=>[\\]{}", 26)) set.set(c);
  return set;
}();

// ---- extraction and search --------------------------------------------------------------

String ExtractSubString(const String& Instring, Integer ix, const String& Delimiter) {
  // ix is a 0-based field number, so ix 0 is the text before the first delimiter; an empty input
  // or delimiter gives an empty result.
  if (ix < 0 || Instring.empty() || Delimiter.empty()) return String();
  size_t pos = 0;  // 0-based start of the field
  for (Integer k = 0; k < ix; ++k) {
    const size_t found = FindFrom(Instring, Delimiter, pos);
    if (found == String::npos) return String();
    pos = found + Delimiter.size();
    if (pos >= Instring.size()) return String();
  }
  // The search for the field's end starts one byte past its start, so a delimiter at the very
  // start of the field is not taken as its end.
  const size_t end = FindFrom(Instring, Delimiter, pos + 1);
  const String field = Instring.substr(pos, end == String::npos ? String::npos : end - pos);
  // A field that begins with the delimiter counts as empty. For example, in "a;;c" with ";" and ix
  // 1 the field is ";c" and the result is empty.
  if (EqualAnsiStrings(field.substr(0, Delimiter.size()), Delimiter)) return String();
  return field;
}

String ExtractParam(const String& ParamName, Integer StartPos, char AssignChar, char SepChar,
                    const String& ParamList) {
  String name, value;
  // States are 0 reading a name, 1 a quoted name, 2 a value, 3 a quoted value and 4 just after a
  // value ended. In a quoted part the separator and assign characters are plain text.
  int state = 0;
  size_t i = StartPos < 1 ? 0 : static_cast<size_t>(StartPos - 1);
  bool stopped = false;
  for (; i < ParamList.size() && !stopped; ++i) {
    const char c = ParamList[i];
    switch (state) {
      case 0:
        if (c == '"')
          state = 1;
        else if (c == SepChar) {
          // A separator before any assign character drops the name read so far, so a bare flag
          // never becomes a match.
          name.clear();
          value.clear();
        } else if (c == AssignChar)
          state = 2;
        else
          name += c;
        break;
      case 1:
        if (c == '"')
          state = 0;
        else
          name += c;
        break;
      case 2:
        if (c == '"')
          state = 3;
        else if (c == SepChar || c == AssignChar)
          state = 4;
        else
          value += c;
        break;
      case 3:
        if (c == '"')
          state = 2;
        else
          value += c;
        break;
      // State 4 handles the first character after the character that ended the value, so the
      // finished name and value are checked here before that character starts the next pair.
      default:  // 4: a value has ended
        if (SameText(name, ParamName)) {
          stopped = true;
          break;
        }
        name.clear();
        value.clear();
        if (c == '"')
          state = 1;
        else if (c == SepChar || c == AssignChar)
          state = 0;
        else {
          name += c;
          state = 0;
        }
        break;
    }
  }
  // Also catches a match that runs to the end of ParamList. For example, "a=1,b=2" with ParamName
  // "b" ends with name "b" and value "2" and returns "2". The name is compared with SameText.
  return SameText(name, ParamName) ? value : String();
}

String ExtractWordFromString(const String& S, Integer Pos, Integer& WordStart, Integer& WordEnd) {
  if (Pos < 1 || Pos > static_cast<Integer>(S.size())) {
    WordStart = WordEnd = 0;
    return String();
  }
  Integer a = Pos, b = Pos;
  // When Pos is on a separator, the "word" is that single character: WordStart and WordEnd both
  // equal Pos.
  if (!IsWordSep(S[Pos - 1])) {
    while (a > 1 && !IsWordSep(S[a - 2])) --a;
    while (b < static_cast<Integer>(S.size()) && !IsWordSep(S[b])) ++b;
  }
  WordStart = a;
  WordEnd = b;
  return S.substr(a - 1, b - a + 1);
}

String ExtractWordFromString(const String& S, Integer Pos) {
  Integer a, b;
  return ExtractWordFromString(S, Pos, a, b);
}

namespace {

// Caps the splits, so at most 1000 tokens come out and everything after the last split stays in
// the final token.
constexpr int MaxTokenSplits = 999;

// Splits at Delimiter; with an escape character an occurrence directly behind it is skipped.
Integer SplitTokens(const String& S, const String& Delimiter, bool UseEscape, char EscapeChar,
                    TStrArray& Tokens) {
  Tokens.clear();
  if (Delimiter.empty()) {
    Tokens.push_back(S);
    return 1;
  }
  size_t start = 0, search = 0;
  int splits = 0;
  // Escaped hits do not count toward the cap; only real splits do.
  while (splits < MaxTokenSplits) {
    const size_t found = FindFrom(S, Delimiter, search);
    if (found == String::npos) break;
    if (UseEscape && found > 0 && S[found - 1] == EscapeChar) {
      // An escaped occurrence is text: the search goes on behind the whole of it, so a
      // delimiter that overlaps itself ("--" in "\---") is not found again inside it.
      search = found + Delimiter.size();
      continue;
    }
    Tokens.push_back(S.substr(start, found - start));
    start = search = found + Delimiter.size();
    ++splits;
  }
  // The text after the last delimiter is always added, so n delimiters give n+1 tokens, including
  // empty ones, and an empty S gives one empty token.
  Tokens.push_back(S.substr(start));
  return static_cast<Integer>(Tokens.size());
}

}  // namespace

Integer Tokenize(const String& S, const String& Delimiter, TStrArray& Tokens) {
  return SplitTokens(S, Delimiter, false, '\0', Tokens);
}

Integer Tokenize(const String& S, const String& Delimiter, char EscapeChar, TStrArray& Tokens) {
  const Integer n = SplitTokens(S, Delimiter, true, EscapeChar, Tokens);
  // Unescaping runs after the split. A doubled escape becomes one escape character first, then an
  // escape plus delimiter becomes the delimiter. For example, "a\;b;c" with ";" and "\" gives
  // "a;b" and "c".
  const String esc(1, EscapeChar);
  for (String& t : Tokens) {
    t = ReplaceStringInString(t, esc + esc, esc, false);
    if (!Delimiter.empty()) t = ReplaceStringInString(t, esc + Delimiter, Delimiter, false);
  }
  return n;
}

Integer NumberedPos(const String& SubStr, const String& S, Integer StartAt, Integer Num,
                    bool IgnoreCase) {
  // Num is 1-based; a Num below 1 or an empty SubStr returns 0 at once.
  if (Num < 1 || SubStr.empty()) return 0;
  const String sub = IgnoreCase ? LowerCase(SubStr) : SubStr;
  const String txt = IgnoreCase ? LowerCase(S) : S;
  size_t from = StartAt < 1 ? 0 : static_cast<size_t>(StartAt - 1);
  // Occurrences do not overlap because each search resumes behind the previous hit; the result is
  // that hit's 1-based position, or 0 when fewer than Num occurrences exist.
  for (Integer k = 1;; ++k) {
    const size_t found = FindFrom(txt, sub, from);
    if (found == String::npos) return 0;
    if (k == Num) return static_cast<Integer>(found + 1);
    from = found + sub.size();
  }
}

Integer PosLast(const String& SubStr, const String& S) {
  if (SubStr.empty()) return 0;
  Integer sum = 0;
  size_t restStart = 0;
  for (;;) {
    const size_t found = FindFrom(S, SubStr, restStart);
    if (found == String::npos) return sum;
    // Adds each hit's 1-based position within the rest of the text left after the previous hit.
    // For example, "abcabc" with "bc" adds 2 and then 2, giving 4.
    sum += static_cast<Integer>(found - restStart + 1);
    restStart = found + SubStr.size();
  }
}

Integer CountStringInString(const String& SubStr, const String& S, bool CaseSensitive) {
  if (SubStr.empty()) return 0;
  const String sub = CaseSensitive ? SubStr : LowerCase(SubStr);
  const String txt = CaseSensitive ? S : LowerCase(S);
  Integer n = 0;
  // Counts non-overlapping hits, so "aaaa" holds "aa" twice, not three times.
  for (size_t p = FindFrom(txt, sub, 0); p != String::npos; p = FindFrom(txt, sub, p + sub.size()))
    ++n;
  return n;
}

Integer CountCharInString(char Ch, const String& S, bool CaseSensitive) {
  Integer n = 0;
  // Without case sensitivity both sides pass through UpperCaseChar one byte at a time.
  const char c = CaseSensitive ? Ch : UpperCaseChar(Ch);
  for (char x : S)
    if ((CaseSensitive ? x : UpperCaseChar(x)) == c) ++n;
  return n;
}

// Returns the 1-based index of the first equal entry, or 0 when none matches; SameText handles the
// case-insensitive test.
Integer StringIx(const String& S, bool CaseSensitive, const std::vector<String>& Strings) {
  for (size_t i = 0; i < Strings.size(); ++i)
    if (CaseSensitive ? Strings[i] == S : SameText(Strings[i], S))
      return static_cast<Integer>(i + 1);
  return 0;
}

Integer StringIx(const String& S, const std::vector<String>& Strings) {
  return StringIx(S, true, Strings);
}

Integer CountWords(const String& S) {
  // A word is a run of at least two non-separator bytes, and it is counted only when a separator
  // ends it. For example, "ab c de" counts "ab" only: "c" is too short and "de" has no separator
  // behind it.
  Integer words = 0, run = 0;
  for (char c : S) {
    if (IsWordSep(c)) {
      if (run >= 2) ++words;
      run = 0;
    } else {
      ++run;
    }
  }
  return words;
}

String ReadLnString(const String& S, Integer& Pos, bool& EndOfString, Integer Mode) {
  EndOfString = false;
  if (Pos < 1) Pos = 1;
  String line;
  char prev = '\0';
  for (;;) {
    if (Pos > static_cast<Integer>(S.size())) {
      EndOfString = true;
      return line;
    }
    const char c = S[Pos - 1];
    ++Pos;
    // Control characters are left out of the line but are still tested below as line ends.
    if (static_cast<unsigned char>(c) >= 32) line += c;
    bool ends = false;
    switch (Mode) {
      case 0: ends = c == '\n'; break;
      case 1: ends = c == '\r'; break;
      case 2: ends = c == '\n' || c == '\r'; break;
      // Modes 3 and 4 end only on a two-character pair, checked through prev; any other Mode never
      // ends a line, so the rest of S comes back with EndOfString set.
      case 3: ends = c == '\r' && prev == '\n'; break;
      case 4: ends = c == '\n' && prev == '\r'; break;
      default: break;
    }
    // Pos already points past the terminator, so the next call starts on the next line. A line
    // whose terminator is the last character returns with EndOfString still false; the following
    // call returns an empty line with it set.
    if (ends) return line;
    prev = c;
  }
}

void TextLineCoords(const String& S, Integer Pos, Integer& Column, Integer& Line) {
  if (Pos < 1 || Pos > static_cast<Integer>(S.size())) {
    Column = Line = -1;
    return;
  }
  Line = 0;
  Column = 0;
  for (Integer i = 0; i < Pos; ++i) {
    const auto c = static_cast<unsigned char>(S[i]);
    if (c == '\n') {
      ++Line;
      Column = 0;
    } else if (c >= 32) {
      ++Column;
    }
  }
}

// Takes one character per call and returns true when a blank (any byte up to 32) ends a name. The
// caller must feed a final blank to finish the last name. Quotes are removed and a doubled quote
// stands for one quote, so the input "a""b" followed by a blank yields a"b.
bool ParseQuotedName(char Ch, char QuoteChar, String& Name, TQuotedStrState& State) {
  const bool blank = static_cast<unsigned char>(Ch) <= 32;
  switch (State) {
    case vsStart:
      if (blank) {
      } else if (Ch == QuoteChar) {
        State = vs1stQuote;
      } else {
        Name += Ch;
        State = vsNormal;
      }
      break;
    case vs1stQuote:
      // A second quote is a doubled one; anything else is the first character of a quoted part.
      Name += Ch;
      State = Ch == QuoteChar ? vsNormal : vsQuote;
      break;
    case vsQuote:
      if (Ch == QuoteChar)
        State = vsQuoteInQuote;
      else
        Name += Ch;
      break;
    case vsQuoteInQuote:
      // A doubled quote inside the quoted part, or the part's end.
      if (Ch == QuoteChar) {
        Name += Ch;
        State = vsQuote;
      } else if (blank) {
        State = vsEnd;
      } else {
        Name += Ch;
        State = vsNormal;
      }
      break;
    case vsNormal:
      if (blank)
        State = vsEnd;
      else if (Ch == QuoteChar)
        State = vs1stQuote;
      else
        Name += Ch;
      break;
    // The state is reset to vsStart on every return that reports a finished name, so the caller
    // clears Name before the next name.
    case vsEnd: State = vsStart; break;
  }
  if (State == vsEnd) {
    State = vsStart;
    return true;
  }
  return false;
}

Integer FindFirstNonBlank(const String& S) {
  for (size_t i = 0; i < S.size(); ++i)
    if (!IsBlank(S[i])) return static_cast<Integer>(i + 1);
  return 0;
}

Integer FindFirstDigit(const String& S) {
  for (size_t i = 0; i < S.size(); ++i)
    if (IsDigit(S[i])) return static_cast<Integer>(i + 1);
  return 0;
}

// ---- editing ----------------------------------------------------------------------------

String StripLTBlanks(const String& S) {
  const size_t a = S.find_first_not_of(' ');
  if (a == String::npos) return String();
  const size_t b = S.find_last_not_of(' ');
  return S.substr(a, b - a + 1);
}

// Unlike StripLTBlanks, a string made only of blanks becomes a single blank rather than an empty
// string; StripTrailingBlanks does the same.
String StripLeadingBlanks(const String& S) {
  if (S.empty()) return S;
  const size_t a = S.find_first_not_of(' ');
  if (a == String::npos) return " ";
  return S.substr(a);
}

String StripTrailingBlanks(const String& S) {
  if (S.empty()) return S;
  const size_t b = S.find_last_not_of(' ');
  if (b == String::npos) return " ";
  return S.substr(0, b + 1);
}

String StripLeadingChars(char Ch, const String& S) {
  size_t a = 0;
  while (a < S.size() && S[a] == Ch) ++a;
  return S.substr(a);
}

String StripTrailingChars(char Ch, const String& S) {
  // The n > 1 bound keeps the first character, so "xxx" stripped of 'x' leaves "x", while
  // StripLeadingChars can return an empty string.
  size_t n = S.size();
  while (n > 1 && S[n - 1] == Ch) --n;
  return S.substr(0, n);
}

String RemoveControlChars(const String& S) {
  String out;
  out.reserve(S.size());
  for (char c : S)
    if (static_cast<unsigned char>(c) >= 32) out += c;
  return out;
}

String RemoveCharInString(const String& S, char Ch) {
  String out;
  out.reserve(S.size());
  for (char c : S)
    if (c != Ch) out += c;
  return out;
}

// A byte equal to Ch is dropped only when the byte before it is also Ch, so each run of Ch
// collapses to one.
String RemoveMultiChars(const String& S, char Ch) {
  String out;
  out.reserve(S.size());
  for (size_t i = 0; i < S.size(); ++i)
    if (!(S[i] == Ch && i > 0 && S[i - 1] == Ch)) out += S[i];
  return out;
}

String ReplaceCharInString(const String& S, char OldCh, char NewCh) {
  String out = S;
  std::replace(out.begin(), out.end(), OldCh, NewCh);
  return out;
}

// Hits are found in the lower-cased copy when IgnoreCase is set but copied from S. Hits are taken
// left to right without overlap, and inserted text is never searched again.
String ReplaceStringInString(const String& S, const String& SearchStr, const String& ReplaceStr,
                             bool IgnoreCase) {
  if (SearchStr.empty()) return S;
  const String txt = IgnoreCase ? LowerCase(S) : S;
  const String sub = IgnoreCase ? LowerCase(SearchStr) : SearchStr;
  String out;
  out.reserve(S.size());
  size_t from = 0;
  for (;;) {
    const size_t found = txt.find(sub, from);
    if (found == String::npos) break;
    out.append(S, from, found - from);
    out += ReplaceStr;
    from = found + sub.size();
  }
  out.append(S, from, String::npos);
  return out;
}

String EnsureTrailingChar(char Ch, const String& S) {
  // An empty string stays empty; nothing is added to it.
  if (S.empty() || S.back() == Ch) return S;
  return S + Ch;
}

String EnsureTrailingBkSlash(const String& S) { return EnsureTrailingChar('\\', S); }

String EnsureLeadingChar(char Ch, const String& S) {
  if (S.empty() || S.front() == Ch) return S;
  return Ch + S;
}

// Widths and lengths count characters: a UTF-8 sequence is one character, and a cut never
// splits one.
String LeftString(const String& S, Byte Width) {
  const size_t n = utf8::CharCount(S);
  if (n >= Width) return S.substr(0, utf8::BytesOfChars(S, Width));
  return S + String(Width - n, ' ');
}

String RightString(const String& S, Byte Width) {
  const size_t n = utf8::CharCount(S);
  if (n >= Width) return S.substr(0, utf8::BytesOfChars(S, Width));
  return String(Width - n, ' ') + S;
}

String CenterString(const String& S, Byte Width) {
  const size_t n = utf8::CharCount(S);
  if (n >= Width) return S.substr(0, utf8::BytesOfChars(S, Width));
  // When the padding is odd, the extra blank goes behind the text. For example, width 6 with 3
  // characters gives 1 blank in front and 2 behind.
  const size_t front = (Width - n) / 2;
  return String(front, ' ') + S + String(Width - n - front, ' ');
}

String AbbrevString(const String& S, Integer MaxLen) {
  if (static_cast<Integer>(utf8::CharCount(S)) <= MaxLen) return S;
  // Keeps MaxLen-2 characters and adds "..", so "abcdef" with MaxLen 4 gives "ab.."; a MaxLen
  // below 2 keeps no characters.
  return S.substr(0, utf8::BytesOfChars(S, static_cast<size_t>(std::max(MaxLen - 2, 0)))) + "..";
}

// Pads in front so that the decimal character lands at 1-based column Pos. For example, "3.14"
// with Pos 4 gets two blanks. Text with no decimal character gets Pos blanks in front, and text
// whose decimal character already lies at or past Pos is returned trimmed only.
String SortableNumericString(const String& S, char DecimalChar, Integer Pos) {
  const String t = StripLTBlanks(S);
  const size_t p = t.find(DecimalChar);
  if (p == String::npos) return String(static_cast<size_t>(std::max(Pos, 0)), ' ') + t;
  const Integer at = static_cast<Integer>(p + 1);
  if (at < Pos) return String(static_cast<size_t>(Pos - at), ' ') + t;
  return t;
}

String MultiChar(char Ch, Integer Count) {
  // The count is clamped to 1..255, so 0 or a negative count still gives one character.
  return String(static_cast<size_t>(std::clamp(Count, 1, 255)), Ch);
}

String ReverseString(const String& S) {
  std::vector<char32_t> chars;
  // Reverses code points rather than bytes, so each multi-byte sequence stays whole and in order.
  for (size_t i = 0; i < S.size();) chars.push_back(NextChar(S, i));
  String out;
  out.reserve(S.size());
  for (auto it = chars.rbegin(); it != chars.rend(); ++it) AppendChar(out, *it);
  return out;
}

String ChangeCase(const String& S) {
  String out;
  out.reserve(S.size());
  for (size_t i = 0; i < S.size();) {
    const char32_t c = NextChar(S, i);
    // A character that AnsiUpper leaves unchanged is lower-cased instead; characters without case
    // pass through both mappings unchanged.
    AppendChar(out, AnsiUpper(c) == c ? AnsiLower(c) : AnsiUpper(c));
  }
  return out;
}

String CapitalizeString(const String& S) {
  String out = S;
  bool inWord = false;
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes above 127 count as letters, so the bytes of a UTF-8 sequence continue a word. A digit
    // neither starts nor ends a word, so "a2b" keeps its "b" while "2nd" becomes "2Nd".
    if (IsLetter(c) || u > 127) {
      if (!inWord) c = UpperCaseChar(c);
      inWord = true;
    } else if (!IsDigit(c)) {
      inWord = false;
    }
  }
  return out;
}

String ExpandDiphthongs(const String& S) {
  String out;
  out.reserve(S.size() + 8);
  for (size_t i = 0; i < S.size();) {
    const char32_t c = NextChar(S, i);
    // Looks at the next byte only, and true only for a lower-case ASCII letter.
    const bool lowerNext = i < S.size() && S[i] >= 'a' && S[i] <= 'z';
    switch (c) {
      case 0xE4: out += "ae"; break;
      case 0xF6: out += "oe"; break;
      case 0xFC: out += "ue"; break;
      case 0xDF: out += "ss"; break;
      case 0xB5: out += "u"; break;
      // For 0xC4, 0xD6 and 0xDC the second letter is lower case only when lowerNext holds. For
      // example, 0xC4 before "r" gives "Aer", and 0xC4 at the end gives "AE".
      case 0xC4: out += lowerNext ? "Ae" : "AE"; break;
      case 0xD6: out += lowerNext ? "Oe" : "OE"; break;
      case 0xDC: out += lowerNext ? "Ue" : "UE"; break;
      default: AppendChar(out, c); break;
    }
  }
  return out;
}

namespace {

// Each decoded code point, not each byte, becomes one output byte, so a multi-byte character turns
// into a single '_'.
template <class Keep>
String ReduceChars(const String& S, Keep keep) {
  String out;
  out.reserve(S.size());
  for (size_t i = 0; i < S.size();) {
    const char32_t c = NextChar(S, i);
    out += (c < 128 && keep(static_cast<char>(c))) ? static_cast<char>(c) : '_';
  }
  return out;
}

}  // namespace

String ReduceStringToAZ09(const String& S) {
  return ReduceChars(S, [](char c) { return IsDigitLetter(c); });
}

String ReduceStringToFN83CompliantChars(const String& S) {
  static const String extra = "!#$%&'()-.@^_`{}~";
  return ReduceChars(S, [](char c) { return IsDigitLetter(c) || extra.find(c) != String::npos; });
}

String ProcessHexChars(const String& S) {
  String out;
  out.reserve(S.size());
  size_t i = 0;
  while (i < S.size()) {
    // A doubled backslash stands for one literal backslash, which is how a "\#" that is meant as
    // text gets written.
    if (S[i] == '\\' && i + 1 < S.size() && S[i + 1] == '\\') {
      out += '\\';
      i += 2;
    } else if (S[i] == '\\' && i + 3 < S.size() && S[i + 1] == '#') {
      const char h1 = S[i + 2], h2 = S[i + 3];
      unsigned code = 0;
      if (IsHexChar(h1) && IsHexChar(h2)) {
        auto val = [](char h) -> unsigned {
          return IsDigit(h) ? unsigned(h - '0') : unsigned(LowerCaseChar(h) - 'a' + 10);
        };
        code = val(h1) * 16 + val(h2);
      }
      // The code is appended as a UTF-8 character, so "\#E9" becomes two bytes in the output.
      AppendChar(out, code);
      i += 4;
    } else {
      out += S[i];
      ++i;
    }
  }
  return out;
}

// ---- tests --------------------------------------------------------------------------------

bool IsDigit(char Ch) { return Ch >= '0' && Ch <= '9'; }
bool IsLetter(char Ch) { return (Ch >= 'A' && Ch <= 'Z') || (Ch >= 'a' && Ch <= 'z'); }
bool IsDigitLetter(char Ch) { return IsDigit(Ch) || IsLetter(Ch); }
bool IsHexChar(char Ch) {
  return IsDigit(Ch) || (Ch >= 'A' && Ch <= 'F') || (Ch >= 'a' && Ch <= 'f');
}

bool IsUmlaut(char32_t Ch) {
  switch (Ch) {
    case 0xE4:
    case 0xF6:
    case 0xFC:
    case 0xC4:
    case 0xD6:
    case 0xDC:
    case 0xDF: return true;
    default: return false;
  }
}

// True when the longest run of capitals has at least 2 letters and is longer than the count of
// lower-case letters and digits. For example, "NASAgov" gives 4 against 3 (true), and "ABcde"
// gives 2 against 3 (false).
bool IsAbbreviation(const String& S) {
  Integer longest = 0, run = 0, others = 0;
  for (char c : S) {
    if (c >= 'A' && c <= 'Z') {
      longest = std::max(longest, ++run);
    } else {
      run = 0;
      if ((c >= 'a' && c <= 'z') || IsDigit(c)) ++others;
    }
  }
  return longest >= 2 && longest > others;
}

// An empty string gives false, not the vacuous true.
bool TestAllChar(const String& S, char Ch) {
  if (S.empty()) return false;
  for (char c : S)
    if (c != Ch) return false;
  return true;
}

namespace {

// The characters of codes 0 ... 255 that CharSet names. CharSet is decoded as characters, so
// that a letter such as "é" names that letter and not the bytes of its UTF-8 form (which it
// shares with other letters); characters beyond 255 are never members.
std::bitset<256> ExpandCharSet(const String& CharSet) {
  std::u32string set;
  for (size_t i = 0; i < CharSet.size();) set += NextChar(CharSet, i);
  struct Shorthand {
    const char32_t* name;
    char32_t lo, hi;
  };
  static const Shorthand shorthands[] = {{U"//dig", '0', '9'},
                                         {U"//lc", 'a', 'z'},
                                         {U"//uc", 'A', 'Z'},
                                         {U"//31dwn", 0, 31},
                                         {U"//128up", 128, 255}};
  // Replaces one occurrence of each shorthand per pass and repeats until a pass finds none, so
  // every occurrence is expanded. For example, "//dig_" becomes the ten digits plus "_".
  for (bool again = true; again;) {
    again = false;
    for (const Shorthand& sh : shorthands) {
      const size_t p = set.find(sh.name);
      if (p == std::u32string::npos) continue;
      std::u32string chars;
      for (char32_t c = sh.lo; c <= sh.hi; ++c) chars += c;
      set.replace(p, std::char_traits<char32_t>::length(sh.name), chars);
      again = true;
    }
  }
  std::bitset<256> bits;
  for (char32_t c : set)
    if (c <= 255) bits.set(c);
  return bits;
}

}  // namespace

bool StringContains(const String& S, const String& CharSet) {
  const auto bits = ExpandCharSet(CharSet);
  for (size_t i = 0; i < S.size();) {
    const char32_t c = NextChar(S, i);
    if (c <= 255 && bits.test(c)) return true;
  }
  return false;
}

bool StringContainsOtherThan(const String& S, const String& CharSet) {
  const auto bits = ExpandCharSet(CharSet);
  for (size_t i = 0; i < S.size();) {
    const char32_t c = NextChar(S, i);
    // Any code point above 255 counts as outside the set.
    if (c > 255 || !bits.test(c)) return true;
  }
  return false;
}

bool EqualAnsiStrings(const String& S1, const String& S2) {
  // Both sides go through the per-character mapping, so strings that differ only in the case of
  // the mapped letters compare equal.
  return AnsiLowerString(S1) == AnsiLowerString(S2);
}

// ---- codes ----------------------------------------------------------------------------------

String UUEncodeStr(const String& S) {
  // The first character carries the byte count plus 32, so at most 95 bytes fit; a longer input
  // gives an empty result.
  if (S.size() >= 96) return String();
  String out(1, static_cast<char>(S.size() + 32));
  unsigned acc = 0;
  int bits = 0;
  // A zero group is written as '`' instead of a blank; UUDecodeStr reads '`' back as value 0.
  auto put = [&out](unsigned g) { out += g == 0 ? '`' : static_cast<char>(g + 32); };
  for (char c : S) {
    acc = (acc << 8) | static_cast<unsigned char>(c);
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      put((acc >> bits) & 0x3F);
    }
    acc &= (1u << bits) - 1;
  }
  // Leftover bits are padded with zeros on the right, and no output is padded to whole three-byte
  // groups. For example, "A" encodes as "!00".
  if (bits > 0) put((acc << (6 - bits)) & 0x3F);
  return out;
}

String UUDecodeStr(const String& S) {
  if (S.size() < 2) return String();
  // Stops after count bytes, so extra trailing groups are ignored. Decoding "!00" gives 16 and 16,
  // combined into 1040, and the top 8 of its 12 bits give 65, "A".
  const int count = static_cast<unsigned char>(S[0]) - 32;
  String out;
  unsigned acc = 0;
  int bits = 0;
  for (size_t i = 1; i < S.size() && static_cast<int>(out.size()) < count; ++i) {
    // A blank and '`' both decode to 0, because only the low six bits of the character minus 32
    // are kept.
    const char c = S[i] == '`' ? ' ' : S[i];
    acc = (acc << 6) | ((static_cast<unsigned char>(c) - 32u) & 0x3Fu);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
      acc &= (1u << bits) - 1;
    }
  }
  return out;
}

void InitScramble(Cardinal Seed) {
  InitRandomGenerator(Seed);
  std::fill(std::begin(ScrambleTab), std::end(ScrambleTab), Byte(0));
  std::fill(std::begin(DeScrambleTab), std::end(DeScrambleTab), Byte(0));
  // Builds a permutation of 1..255 along with its inverse; slot 0 is never assigned and keeps 0,
  // so byte 0 maps to itself. These are the tables Scramble and DeScramble read, so this must run
  // first.
  for (int i = 1; i <= 255; ++i) {
    int v;
    // A nonzero DeScrambleTab entry marks a value already taken, so draws repeat until a free
    // value comes up.
    do {
      v = Random(255) + 1;
    } while (DeScrambleTab[v] != 0);
    ScrambleTab[i] = static_cast<Byte>(v);
    DeScrambleTab[v] = static_cast<Byte>(i);
  }
}

String Scramble(const String& S) {
  String out = S;
  // Maps each byte through the table; DeScramble applies the inverse table, so
  // DeScramble(Scramble(S)) returns S after the same InitScramble call.
  for (char& c : out) c = static_cast<char>(ScrambleTab[static_cast<unsigned char>(c)]);
  return out;
}

String DeScramble(const String& S) {
  String out = S;
  for (char& c : out) c = static_cast<char>(DeScrambleTab[static_cast<unsigned char>(c)]);
  return out;
}

// ---- number and value formatting ------------------------------------------------------------

namespace {

// Width < 0 asks for zero padding: leading blanks become "0" and a "-" behind them moves to
// the front.
String ZeroPad(String s) {
  size_t n = 0;
  while (n < s.size() && s[n] == ' ') ++n;
  // Text with no leading blank is returned unchanged, so a value that fills the width gets no
  // zeros.
  if (n == 0) return s;
  for (size_t i = 0; i < n; ++i) s[i] = '0';
  // A sign behind the padding moves to the front. For example, "   -5" becomes "000-5" and then
  // "-0005".
  if (n < s.size() && s[n] == '-') {
    s.erase(n, 1);
    s.insert(s.begin(), '-');
  }
  return s;
}

}  // namespace

String strff(Extended x, Integer Width, Integer Decimals) {
  if (!std::isfinite(x)) return SpecialText(x, Width);
  const Integer w = std::abs(Width);
  String s;
  // Decimals -2 asks for exponent form with two fewer exponent digits. The field is made two wider
  // first, so the result keeps width w.
  if (Decimals == -2) {
    s = Str(x, w + 2, -1);
    // The exponent is the last four characters; it keeps two digits when it can.
    const size_t e = s.size() - 4;
    const bool fits = s[e] == '0' && s[e + 1] == '0';
    s.erase(e, 2);
    // When the two dropped exponent digits are not both zero, the whole field turns into '*' of
    // the same length.
    if (!fits) s.assign(s.size(), '*');
  } else {
    s = Str(x, w, Decimals);
  }
  if (Width < 0) s = ZeroPad(s);
  return s;
}

String strffForcePlus(Extended x, Integer Width, Integer Decimals) {
  String s = strff(x, Width, Decimals);
  // Only finite, non-negative values get a sign; NaN fails the x >= 0 test and is returned as it
  // is.
  if (!std::isfinite(x) || !(x >= 0) || s.empty()) return s;
  const size_t first = s.find_first_not_of(' ');
  // The blank just before the first non-blank becomes '+'. For example, "   5" becomes "  +5".
  if (first != String::npos && first > 0) {
    s[first - 1] = '+';
  } else if (s[0] == '0' && !(s.size() > 1 && s[1] == '.')) {
    s[0] = '+';
  } else {
    s.insert(s.begin(), '+');
  }
  return s;
}

String FormatData(Extended x, Integer Width, Integer Decimals) {
  if (!std::isfinite(x)) return SpecialText(x, Width);
  // The bounds hold for the exact value of x: a double such as 1e-7 lies just below 10^-7 and
  // takes the exponent form, as 9.9999999 (just above its limit) does.
  static const Extended limits[9] = {999999999.0L, 9999999.9L, 999999.99L, 99999.999L, 9999.9999L,
                                     999.99999L,   99.999999L, 9.9999999L, 0.99999999L};
  static const Extended lows[9] = {1.0L, 1e-1L, 1e-2L, 1e-3L, 1e-4L, 1e-5L, 1e-6L, 1e-7L, 1e-8L};
  // Fixed notation is used only for Decimals 0..8 and a magnitude inside that row's bounds. For
  // example, with 2 decimals 123.45 stays fixed while 0.001 falls below 0.01 and goes to exponent
  // form.
  if (Decimals >= 0 && Decimals <= 8) {
    const Extended a = std::fabs(x);
    if (x == 0 || (a >= lows[Decimals] && a <= limits[Decimals])) return Str(x, Width, Decimals);
  }
  // The exponent form gets six more characters of width than the fixed form would have.
  return strff(x, Width + 6, -2);
}

String SigDigStr(Extended x, Integer Width, Integer SigDigits) {
  if (!std::isfinite(x)) return SpecialText(x, Width);
  if (x == 0) return Str(x, Width, SigDigits - 1);
  // e is the number of digits before the decimal point: 1234.5 gives 4, and 0.012 gives -1.
  const Extended e = std::floor(std::log10(std::fabs(x)) + 1);
  const Integer m = std::max(Width, SigDigits + 6);
  if (e > SigDigits) {
    if (e > Width - 1) return strff(x, m, -2);
    return Str(x, Width, 0);
  }
  // Small numbers go to exponent form once the leading zeros leave no room. For example, 0.012
  // with 3 digits and width 10 compares -1 against -4, stays fixed and gets 3-(-1) = 4 decimals,
  // "0.0120".
  if (e < SigDigits - Width + 3) return strff(x, m, -2);
  return Str(x, Width, SigDigits - static_cast<Integer>(e));
}

String SigDigStr(Extended x, Integer Width, Integer SigDigits, bool Trim) {
  const String s = SigDigStr(x, Width, SigDigits);
  return Trim ? StripLTBlanks(s) : s;
}

String AutoFormatData(Extended x, Integer SigDigits) {
  // SigDigits is clamped to 2..16 before use.
  SigDigits = std::clamp(SigDigits, 2, 16);
  String s;
  if (!std::isfinite(x)) {
    s = SpecialText(x, 1);
  } else if (x == 0) {
    s = strff(0, 1, SigDigits - 1);
  } else {
    const Extended lg = std::log10(std::fabs(x));
    // Fixed form is used while log10|x| lies between -1 and SigDigits-1. For example, 12.5 with 4
    // digits has a log of about 1.1 and gets 4-1-1 = 2 decimals, "12.50". For 0.5 the truncated
    // log is 0, giving 3 decimals.
    if (lg > -1 && lg < SigDigits - 1)
      s = strff(x, 1, SigDigits - static_cast<Integer>(std::trunc(lg)) - 1);
    else
      s = strff(x, SigDigits + 6, -2);
  }
  return StripLTBlanks(s);
}

String AutoFormatData(Extended x, Integer SigDigits, bool UseComma) {
  const String s = AutoFormatData(x, SigDigits);
  return UseComma ? ReplaceCharInString(s, '.', ',') : s;
}

String BoolToStr(bool b, Integer Style) {
  static const char* const texts[8][2] = {{"FALSE", "TRUE"}, {"F", "T"},     {".F.", ".T."},
                                          {"0", "1"},        {"0", "-1"},    {"00", "FF"},
                                          {"NO", "YES"},     {"BAD", "GOOD"}};
  // A Style outside 0..7 falls back to the "FALSE"/"TRUE" row.
  if (Style < 0 || Style > 7) Style = 0;
  return texts[Style][b ? 1 : 0];
}

String BinString(bool b, const String& TrueText, const String& FalseText) {
  return b ? TrueText : FalseText;
}

TTriState StrToTriState(const String& S) {
  const String t = LowerCase(StripLTBlanks(S));
  if (t == "true" || t == "1" || t == "+1" || t == "yes") return tsTrue;
  // Only these words count. Note that "-1" means false here, while "0" and anything unknown give
  // tsUndefined.
  if (t == "false" || t == "-1" || t == "no") return tsFalse;
  return tsUndefined;
}

String TriStateToStr(TTriState t, Integer Mode) {
  const int k = t == tsFalse ? 0 : t == tsTrue ? 1 : 2;
  static const char* const mode1[3] = {"-1", "1", "0"};
  static const char* const mode2[3] = {"no", "yes", "unknown"};
  static const char* const other[3] = {"false", "true", ""};
  // In mode 1 the undefined state is written as "0", which StrToTriState reads back as
  // tsUndefined, so all three states round-trip. Modes other than 1 and 2 write nothing for
  // undefined.
  if (Mode == 1) return mode1[k];
  if (Mode == 2) return mode2[k];
  return other[k];
}

namespace {

// A whole non-negative number with at least two characters, padded in front with Pad.
String TwoChars(Extended v, char Pad) {
  // Values below 1e18 go through Int64; larger ones fall back to Str. Only one Pad character is
  // ever added, so single digits become two characters.
  String s = v < 1e18L ? IntToStr(static_cast<Int64>(v)) : StripLTBlanks(Str(v, 0, 0));
  if (s.size() < 2) s.insert(s.begin(), Pad);
  return s;
}

}  // namespace

String TimeString(Extended Seconds, Integer Format) {
  // Negative (and non-finite) times count as 0.
  if (!(Seconds >= 0) || !std::isfinite(Seconds)) Seconds = 0;
  // The hour count wraps at 65536, while minutes and seconds come from the remainder. For example,
  // 3725.5 gives h 1, m 2, s 5 and c 50, which prints "01:02:05.50" in format 0.
  const Extended h = std::fmod(std::trunc(Seconds / 3600), 65536.0L);  // the hour wraps at 16 bits
  const Extended r = Seconds - 3600 * h;
  const Extended m = std::trunc(r / 60);
  const Extended s = std::trunc(r - 60 * m);
  // Hundredths are truncated from the fractional part, not rounded.
  const Extended c = std::trunc((Seconds - std::trunc(Seconds)) * 100);
  switch (Format) {
    case 0:
      return TwoChars(h, '0') + ":" + TwoChars(m, '0') + ":" + TwoChars(s, '0') + "." +
             TwoChars(c, '0');
    case 1: return TwoChars(h, '0') + ":" + TwoChars(m, '0') + ":" + TwoChars(s, '0');
    case 2: return TwoChars(h, ' ') + "h" + TwoChars(m, '0');
    case 3: return TwoChars(h, ' ') + "h" + TwoChars(m, '0') + "'" + TwoChars(s, '0') + "\"";
    case 4: return TwoChars(h, '0') + ":" + TwoChars(m, '0');
    case 5: {
      // Format 5 is a 12-hour clock: hour 0 shows as 12, hours 13 and up lose 12, and the suffix
      // is "a" before noon and "p" from 12 on. For example, 3725.5 gives " 1:02a".
      Extended hour = h;
      if (h == 0)
        hour = 12;
      else if (h >= 13)
        hour = h - 12;
      return TwoChars(hour, ' ') + ":" + TwoChars(m, '0') + (h < 12 ? "a" : "p");
    }
    default: return String();
  }
}

namespace {

template <class T, class Fmt>
String ParList(const T* data, size_t n, bool AddComma, Integer MaxElems, Fmt fmt) {
  size_t take = n;
  // A MaxElems of 0 or less means no limit; otherwise the list is cut and "..." marks the elements
  // left out.
  if (MaxElems > 0 && static_cast<size_t>(MaxElems) < n) take = static_cast<size_t>(MaxElems);
  String s = "[";
  for (size_t i = 0; i < take; ++i) s += fmt(data[i]) + ",";
  if (take < n) s += "...,";
  // The comma after the last item (or after "...") is overwritten with the closing bracket. For
  // example, {1,2,3} with MaxElems 2 gives "[1,2,...]".
  s.back() = ']';
  if (AddComma) s += ",";
  return s;
}

}  // namespace

String CreateParList(const TIntArray& IntArray, bool AddComma, Integer MaxElems) {
  return ParList(IntArray.data(), IntArray.size(), AddComma, MaxElems,
                 [](Integer v) { return IntToStr(v); });
}

String CreateParList(std::initializer_list<Integer> Ints, bool AddComma) {
  return ParList(Ints.begin(), Ints.size(), AddComma, 0, [](Integer v) { return IntToStr(v); });
}

String CreateParList(const TDoubleArray& DoubleArray, bool AddComma, Integer MaxElems,
                     Integer SigDigits) {
  return ParList(DoubleArray.data(), DoubleArray.size(), AddComma, MaxElems,
                 [SigDigits](Double v) { return AutoFormatData(v, SigDigits); });
}

String CreateParList(std::initializer_list<Double> Doubles, bool AddComma) {
  return ParList(Doubles.begin(), Doubles.size(), AddComma, 0,
                 [](Double v) { return AutoFormatData(v, 3); });
}
