/*
 * Tests two stream engines. SearchAndReplace copies an input TMemoryStream to an output stream and
 * rewrites each regular-expression match through a template of @ tokens, with optional conditions
 * and a callback for unknown tags. ExtractFromStream runs a script, one command per TStringList
 * line, that moves a position and marks over the source and inserts or copies bytes into the
 * output. The Replace suite is parameterised over ReplaceCase rows, and RunScript wraps the script
 * engine for the table tests. A seeded random test drives both engines with arbitrary input to
 * check that every call returns.
 */
#include <gtest/gtest.h>

#include "Classes.h"
#include "DOV_streams.h"
#include "DOV_stringl.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "support_shown.h"

namespace {

// Takes exactly Size() bytes from the stream's memory, so zero bytes inside the output are kept.
std::string Bytes(TMemoryStream& s) {
  return std::string(s.Memory(), static_cast<size_t>(s.Size()));
}

// Clears first so the stream holds only these bytes; the write leaves the position at their end.
void Load(TMemoryStream& s, const std::string& bytes) {
  s.Clear();
  s.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
}

// The condition fields and ignoreCase default to off, so most rows give only source, pattern,
// template and expected output.
struct ReplaceCase {
  const char* source;
  const char* regexp;
  const char* tmpl;
  const char* want;
  Integer condToken = 0;
  Integer condMode = 0;
  const char* condText = "";
  bool ignoreCase = false;
};

// Test names show the pattern and the template, bytes above 127 as hexadecimal.
using foundationtest::Shown;

// gtest finds PrintTo through argument-dependent lookup, so it must stay in the namespace of
// ReplaceCase.
void PrintTo(const ReplaceCase& c, std::ostream* os) {
  *os << Shown(c.regexp) << " -> " << Shown(c.tmpl);
}

class Replace : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(Replace, BuildsTheOutput) {
  const ReplaceCase& c = GetParam();
  TMemoryStream in, out;
  Load(in, c.source);
  // The output starts non-empty to show that SearchAndReplace replaces its contents rather than
  // appending to them.
  Load(out, "stale");
  SearchAndReplace(in, out, c.regexp, c.tmpl, c.ignoreCase, c.condToken, c.condMode, c.condText);
  EXPECT_EQ(Bytes(out), c.want) << c.regexp << " / " << c.tmpl;
}

// Tokens are the pattern's parts numbered from 1: in "=[0-9]+" token 1 is "=" and token 2 the
// digits, so "=@I@2" turns "09" into "10" and "99" into "00" at the same width. In the two
// condition rows only one of the matches "ax" and "bx" passes the test of token 1 against the
// condition text.
INSTANTIATE_TEST_SUITE_P(
    Templates, Replace,
    ::testing::Values(ReplaceCase{"xa1ya2", "a[0-9]", "<@2>", "x<1>y<2>"},
                      ReplaceCase{"v09;", "v[0-9][0-9]", "@I@2@3", "19;"},  // token 2 is one digit
                      ReplaceCase{"n=09.", "=[0-9]+", "=@I@2", "n=10."},
                      ReplaceCase{"n=99.", "=[0-9]+", "=@I@2", "n=00."},
                      ReplaceCase{"n=-05.", "=[\\-0-9]+", "=@D@2", "n=-06."},
                      ReplaceCase{"n=12.", "=[0-9]+", "=@B@2|@i@x", "n=24|."},
                      ReplaceCase{"ab", "b", "@@\\#41", "a@A"},
                      ReplaceCase{"axbx", "[ab]x", "Y", "Ybx", 1, 1, "b"},
                      ReplaceCase{"axbx", "[ab]x", "Y", "axY", 1, 3, "a"},
                      ReplaceCase{"abcz", "b", "-", "a-cz"},  // the unmatched tail is kept
                      ReplaceCase{"abc", "^", "X", "Xabc"},   // an anchor replaces no character
                      ReplaceCase{"Hello", "hello", "@U@1", "HELLO", 0, 0, "", true},
                      ReplaceCase{"k=ab", "=[a-z]+", "=@u@2", "k=AB"},
                      ReplaceCase{"xyz", "y", "[@tag", "x[z"},  // an unclosed tag inserts nothing
                      ReplaceCase{"a\xFC"
                                  "b",
                                  "\xFC", "<@1>", "a<\xFC>b"},  // bytes pass as they are
                      // an empty match steps over a whole character
                      ReplaceCase{"\xC3\xBC"
                                  "a",
                                  "x?", "-", "-\xC3\xBC-a"}));

TEST(SearchAndReplace, EmptyMatchesAdvance) {
  TMemoryStream in, out;
  Load(in, "abc");
  // "x?" matches the empty text everywhere; each empty match copies one byte.
  EXPECT_TRUE(SearchAndReplace(in, out, "bx?", "[@1]", false, 0, 0, ""));
  EXPECT_EQ(Bytes(out), "a[b]c");
}

// The empty pattern and the pattern without a match both return false, and after the unmatched
// search the output holds the input unchanged. A pattern that opens with a quantifier raises
// ESDLStringlError.
TEST(SearchAndReplace, ResultAndErrors) {
  TMemoryStream in, out;
  Load(in, "abc");
  EXPECT_FALSE(SearchAndReplace(in, out, "", "x", false, 0, 0, ""));
  EXPECT_FALSE(SearchAndReplace(in, out, "q", "x", false, 0, 0, ""));
  EXPECT_EQ(Bytes(out), "abc");
  EXPECT_THROW(SearchAndReplace(in, out, "*a", "x", false, 0, 0, ""), ESDLStringlError);
}

// "@num" is no built-in tag, so its name and the text of token 2 go to the callback, and the text
// it leaves is inserted: "7" becomes "<7>".
TEST(SearchAndReplace, UserTagsGoThroughTheCallback) {
  TMemoryStream in, out;
  Load(in, "id=7;");
  String seenTag;
  auto proc = [&](const String& tag, String& text) {
    seenTag = tag;
    text = "<" + text + ">";
  };
  SearchAndReplace(in, out, "=[0-9]", "=@num@2", false, 0, 0, "", proc);
  EXPECT_EQ(seenTag, "num");
  EXPECT_EQ(Bytes(out), "id=<7>;");
}

// ---- extraction scripts ----

std::string RunScript(const std::string& source, std::initializer_list<const char*> lines) {
  TMemoryStream in, out;
  Load(in, source);
  // Load leaves the position at the end, and the script works from the current position, so the
  // source is rewound first.
  in.SetPosition(0);
  TStringList script;
  for (const char* l : lines) script.Add(l);
  ExtractFromStream(in, out, script);
  EXPECT_EQ(out.Position(), 0);
  return Bytes(out);
}

// find leaves the position just past its match: "find <b>" gives 4, so mark 0 is 4; "find </b>"
// gives 12 and "incpos -5" gives 7 for mark 1; copyabs then copies 4 to 7 with both ends included,
// "bold". find ignores case ("Find ABC" leaves 5, the "z"). "$0D" in insert text stands for that
// byte, dellast never removes more than the output holds, insertbyte 300 is ignored, "#" starts a
// comment line, and "findwithin 3 5" looks for "5" only within the next 3 bytes.
TEST(ExtractFromStream, ScriptsOfTheLanguage) {
  EXPECT_EQ(RunScript("x<b>bold</b>", {"find <b>", "setmark 0", "find </b>", "incpos -5",
                                       "setmark 1", "copyabs 0 1"}),
            "bold");
  EXPECT_EQ(RunScript("", {"insert AB$0D$0A"}), "AB\r\n");
  EXPECT_EQ(RunScript("abc", {"makeupper", "copyall"}), "ABC");
  EXPECT_EQ(RunScript("AbC", {"makelower", "convertbyte 98 120", "copyall"}), "axc");
  EXPECT_EQ(RunScript("xyabcz0", {"Find ABC", "copyrel 1"}), "z");
  EXPECT_EQ(RunScript("aaab", {"find aab", "iffound", "insert F", "endif", "ifnotfound", "insert N",
                               "endif"}),
            "N");  // a mismatch does not test its byte again
  EXPECT_EQ(RunScript("abcdef", {"insert 123", "dellast 2"}), "1");
  EXPECT_EQ(RunScript("abcdef", {"insert 1", "dellast 5", "insert Z"}), "Z");
  EXPECT_EQ(RunScript("abc", {"insertbyte 65", "insertbyte 300", "# insert x"}), "A");
  EXPECT_EQ(RunScript("0123456789", {"findwithin 3 5", "iffound", "insert in", "endif",
                                     "findwithin 9 5", "iffound", "insert found", "endif"}),
            "found");
}

TEST(ExtractFromStream, PositionsStayInsideTheSource) {
  // 'incpos -100' at position 3 gives 0; 'incpos 100' on ten bytes gives 9.
  EXPECT_EQ(RunScript("0123456789", {"incpos 3", "incpos -100", "copyrel 1"}), "0");
  EXPECT_EQ(RunScript("0123456789", {"incpos 100", "setmark 2", "copyabs 2 2"}), "9");
  // On an empty source nothing moves below 0 and nothing is copied.
  EXPECT_EQ(RunScript("", {"endpos", "incpos 5", "copyall", "copyrel 4", "insert ok"}), "ok");
}

// "loop m n" jumps back to label m, or to the first line if there is none, for n passes in all.
// With n = 0 it repeats only while a pass moves the position forward, not past the source's last
// byte. A mark that is not a single digit makes the loop command do nothing.
TEST(ExtractFromStream, LoopsRunTheirBodyCountedTimes) {
  struct Case {
    const char* what;
    std::string source;
    std::initializer_list<const char*> script;
    std::string out;
  };
  const Case cases[] = {
      {"three passes", "0123456789", {"label 0", "insert x", "loop 0 3"}, "xxx"},
      {"no count: up to the source's last byte",
       "0123",
       {"label 1", "copyrel 1", "loop 1 0"},
       "012"},
      {"no label: back to the first line",
       "0123",
       {"insert a", "label x", "insert b", "loop 0 2"},
       "abab"},
      {"a mark that is no number", "0123", {"insert a", "loop x 3"}, "a"},
      {"a mark beyond 9", "0123", {"insert a", "loop 12 3"}, "a"},
      {"a mark with more than digits", "0123", {"insert a", "loop 0x 3"}, "a"},
      {"no count and no move: one pass", "0123", {"label 0", "insert a", "loop 0 0"}, "a"},
      {"no count, no label and no move", "0123", {"insert a", "loop 0 0"}, "a"},
      {"no count: on while a pass moves", "0123123", {"find 1", "insert a", "loop 0 0"}, "aaa"},
      {"no count: a pass that moves back ends it",
       "0123456",
       {"incpos 3", "label 0", "copyrel 1", "incpos -2", "loop 0 0"},
       "3"},
      {"an inner loop without a count in every outer pass",
       "a1a2zz",
       {"label 1", "resetpos", "label 0", "find a", "iffound", "copyrel 1", "endif", "loop 0 0",
        "insert |", "loop 1 2"},
       "12|12|"},
  };
  for (const Case& c : cases) EXPECT_EQ(RunScript(c.source, c.script), c.out) << c.what;
}

// A mark or a byte is a word of its own; a command whose mark or byte is another word does
// nothing, and the next number is read from the next word.
TEST(ExtractFromStream, MarksAndBytesAreWholeWords) {
  struct Case {
    const char* what;
    std::initializer_list<const char*> script;
    std::string out;
  };
  const Case cases[] = {
      {"setmark x",
       {"incpos 3", "setmark 0", "incpos 3", "setmark x", "moveto 0", "copyrel 1"},
       "3"},
      {"moveto 0x", {"incpos 2", "setmark 0", "incpos 5", "moveto 0x", "copyrel 1"}, "7"},
      {"copyabs x 1", {"incpos 4", "setmark 0", "setmark 1", "copyabs x 1"}, ""},
      {"copyabs 0 1", {"incpos 4", "setmark 0", "incpos 1", "setmark 1", "copyabs 0 1"}, "45"},
      {"insertbyte x", {"insertbyte x", "insertbyte 65"}, "A"},
      {"convertbyte 50 x",
       {"convertbyte 50 x", "convertbyte 51x 65", "incpos 2", "copyrel 2"},
       "23"},
  };
  for (const Case& c : cases) EXPECT_EQ(RunScript("0123456789", c.script), c.out) << c.what;
}

TEST(ExtractFromStream, HexEscapesAtTheLineEndDoNotReadPastIt) {
  EXPECT_EQ(RunScript("", {"insert a$4"}), std::string("a\0", 2));
  EXPECT_EQ(RunScript("", {"insert a$2441"}), "aA");  // "$24" is "$", decoded again
}

// The first 16 rows give all 256 entries, each byte mapped to itself except 0x61, which becomes
// 0x62; rows 16 to 19 lie beyond the table. A file that cannot be opened leaves the bytes as they
// are, and a mixed-case name is opened as given.
TEST(ExtractFromStream, ConversionTableFromAFile) {
  testsupport::TempDir dir;
  std::string table;
  for (int row = 0; row < 20; ++row) {  // more rows than the table holds
    for (int i = 0; i < 16; ++i) table += " " + IntToHex(row < 16 ? row * 16 + i : 0x2A, 2);
    table += "\n";
  }
  table.replace(table.find(" 61"), 3, " 62");  // "a" becomes "b"
  const String name = (dir.path() / "conv.txt").string();
  dir.write("conv.txt", table);
  EXPECT_EQ(RunScript("abc", {("loadconvtab " + name).c_str(), "copyall"}), "bbc");
  EXPECT_EQ(RunScript("abc", {"loadconvtab /no/such/file", "copyall"}), "abc");
  dir.write("Conv.TXT", table);
  const String mixed = "loadconvtab " + (dir.path() / "Conv.TXT").string();
  EXPECT_EQ(RunScript("abc", {mixed.c_str(), "copyall"}), "bbc");
}

// The clock function returns seconds since 1970; resetting it with nullptr at the end keeps the
// fixed time out of later tests.
TEST(ExtractFromStream, InsertDateUsesTheClock) {
  SetClockForTesting([] { return 86400.0 * 365 + 43200; });  // 1 January 1971, noon UTC
  EXPECT_EQ(RunScript("", {"insertdate yyyy-mm-dd"}), "1971-01-01");
  SetClockForTesting(nullptr);
}

}  // namespace

namespace {

// Random templates and scripts on random sources: nothing reads outside the source, the
// template or the script line, and every script ends (loops and labels with numbers, words
// and marks beyond 9 among them).
TEST(StreamTextEngines, RandomInputStayInsideTheirBounds) {
  // A fixed seed and a linear congruential step make every round repeat; the shift drops the low
  // bits, whose cycles are short in such a generator.
  std::uint32_t seed = 777;
  auto next = [&](std::uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  const std::string tmplChars = "@@@IDBZVYLUx0123$\\#4";
  // Entries ending in a blank take the next random word as their text, and label and loop appear
  // twice so that jumps come often.
  const char* const commands[] = {
      "incpos",  "resetpos", "find ",       "findwithin ", "insert ",    "insertbyte",
      "dellast", "copyrel",  "endpos",      "setmark",     "moveto",     "makeupper",
      "copyabs", "copyall",  "convertbyte", "iffound",     "ifnotfound", "endif",
      "label",   "insert $", "$",           "loop",        "loop",       "label"};
  const char* const words[] = {"x", "3x", "-", "12", "0", "1"};
  for (int round = 0; round < 1000; ++round) {
    std::string source;
    for (std::uint32_t i = 0, n = next(30); i < n; ++i) source += "ab1 \xFC"[next(5)];
    String tmpl;
    for (std::uint32_t i = 0, n = next(10); i < n; ++i) tmpl += tmplChars[next(tmplChars.size())];
    TMemoryStream in, out;
    Load(in, source);
    SearchAndReplace(in, out, "[a1]b?", tmpl, next(2) == 1, static_cast<Integer>(next(4)),
                     static_cast<Integer>(next(5)), "a");

    TStringList script;
    // With chance 2 in 8 a fixed odd word, else a number from -numbers/2 to numbers/2 - 1, so
    // word(40) gives -20 to 19.
    auto word = [&](Integer numbers) {
      const std::uint32_t w = next(8);
      return w < 2 ? String(words[next(std::size(words))])
                   : IntToStr(static_cast<Integer>(next(numbers)) - numbers / 2);
    };
    for (std::uint32_t i = 0, n = next(8); i < n; ++i)
      script.Add(String(commands[next(std::size(commands))]) + " " + word(40) + " " +
                 IntToStr(next(12)));
    // The start can lie past the source's end: up to 39 on at most 29 bytes.
    in.SetPosition(next(40));
    ExtractFromStream(in, out, script);
    EXPECT_EQ(out.Position(), 0);
  }
}

}  // namespace
