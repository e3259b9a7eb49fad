// Text files: the line rules shared by every reader, token reads, writing; block files.
#include <rapidcheck/gtest.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "Classes.h"
#include "TestSupport.h"
#include "TextFile.h"

namespace {

struct LinesCase {
  std::string bytes;
  std::vector<String> lines;
};

const std::vector<LinesCase>& LineCases() {
  static const std::vector<LinesCase> cases = {
      {"a\r\nb\r\n", {"a", "b"}},  // written on the CR LF platform
      {"a\nb\n", {"a", "b"}},      // written here
      {"a\rb\r", {"a", "b"}},      // written by an older Macintosh editor
      {"a\nb", {"a", "b"}},        // no final line end
      {"a\rb\n", {"a", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},  // a CR alone, then a CR LF
      {"x\r", {"x"}},
      {"a\n\r", {"a", ""}},
      {"\r", {""}},
      {"\r\r", {"", ""}},
      {"a\nb\rc\r", {"a", "b", "c"}},
      {"a\n\rb", {"a", "", "b"}},
      {std::string("a\nb\x1a\nc\n"), {"a", "b"}},  // byte 26 ends the file
      {std::string("a\rb\x1a\rc\r"), {"a", "b"}},
      {std::string("\x1a"
                   "abc"),
       {}},
      {"", {}},
      {"\n", {""}},
      {"\n\n", {"", ""}},
      {"\r\n", {""}},
      {"one;two;\r\n\r\nlast", {"one;two;", "", "last"}},
  };
  return cases;
}

TEST(TextLines, SplitterFollowsTheReadingRules) {
  for (const auto& c : LineCases())
    EXPECT_EQ(SplitTextLines(c.bytes), c.lines) << testing::PrintToString(c.bytes);
}

TEST(TextLines, TextFileReadsTheSameLines) {
  testsupport::TempDir dir;
  for (const auto& c : LineCases()) {
    dir.write("in.txt", c.bytes);
    TTextFile f("in.txt");
    f.Reset();
    std::vector<String> got;
    while (!f.Eof()) got.push_back(f.ReadLine());
    f.CloseFile();
    EXPECT_EQ(got, c.lines) << testing::PrintToString(c.bytes);
  }
}

// A text as editors write it: lines of any bytes but line ends and byte 26, each ended by LF,
// CR LF or a CR alone (one kind for the whole text, or all mixed), the last one with or without
// its line end. Every line reader of the toolkit gives the lines the generator wrote, TTextLines
// each with its line end as written, and counting the line ends in pieces cut anywhere gives the
// lines that have one.
RC_GTEST_PROP(TextLines, EveryReaderGivesTheLinesWrittenWithAnyLineEnds, ()) {
  const auto lineText = rc::gen::container<std::string>(rc::gen::suchThat(
      rc::gen::character<char>(), [](char c) { return c != '\r' && c != '\n' && c != 26; }));
  const std::vector<std::string> lines = *rc::gen::container<std::vector<std::string>>(
      rc::gen::oneOf(lineText, rc::gen::element<std::string>("", " ", "KESTAL LOCATIONS :", "7")));
  const int kind = *rc::gen::inRange(0, 4);
  const bool lastEnded = *rc::gen::arbitrary<bool>();
  std::string text;
  std::vector<std::string> ends;
  for (size_t i = 0; i < lines.size(); ++i) {
    text += lines[i];
    std::string end;
    if (i + 1 < lines.size() || lastEnded || lines[i].empty()) {
      end = kind == 0   ? "\n"
            : kind == 1 ? "\r\n"
            : kind == 2 ? "\r"
                        : *rc::gen::element<std::string>("\n", "\r\n", "\r");
      // A CR alone before an empty line ended by a LF would be a CR LF: no editor writes that.
      if (end == "\r" && i + 1 < lines.size() && lines[i + 1].empty()) end = "\r\n";
    }
    ends.push_back(end);
    text += end;
  }
  RC_LOG() << ::testing::PrintToString(text) << "\n";
  std::vector<String> expected(lines.begin(), lines.end());

  RC_ASSERT(SplitTextLines(text) == expected);
  TStringList list;
  list.SetText(text);
  RC_ASSERT(list.ToVector() == expected);
  std::vector<String> walked;
  std::string again;
  size_t ended = 0;
  for (TTextLines walk(text); walk.Next();) {
    RC_ASSERT(walk.LineEnd() == ends[walked.size()]);
    RC_ASSERT(walk.HasLineEnd() == !ends[walked.size()].empty());
    walked.emplace_back(walk.Line());
    again += walk.LineBytes();
    ended += walk.HasLineEnd() ? 1 : 0;
  }
  RC_ASSERT(walked == expected);
  RC_ASSERT(again == text);
  size_t counted = 0;
  bool afterCR = false;
  for (size_t at = 0; at < text.size();) {
    const size_t piece = *rc::gen::inRange<size_t>(1, text.size() - at + 1);
    counted += CountLineEnds(std::string_view(text).substr(at, piece), afterCR);
    at += piece;
  }
  RC_ASSERT(counted == ended);
  // The whole lines of a part end where a line of the generator's ends, and only a CR that
  // ends the part is left to the next one.
  const size_t cut = *rc::gen::inRange<size_t>(0, text.size() + 1);
  const size_t whole = WholeLinesLength(std::string_view(text).substr(0, cut));
  size_t boundary = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const size_t next = boundary + lines[i].size() + ends[i].size();
    const bool complete = !ends[i].empty() && (next < cut || (next == cut && ends[i] != "\r"));
    if (!complete) break;
    boundary = next;
  }
  RC_ASSERT(whole == boundary);

  const testsupport::TempDir dir;
  dir.write("in.txt", text);
  TTextFile f("in.txt");
  f.Reset();
  std::vector<String> read;
  while (!f.Eof()) read.push_back(f.ReadLine());
  RC_ASSERT(read == expected);
}

TEST(TextFile, CharactersComeAsTheyAre) {
  testsupport::TempDir dir;
  dir.write("in.txt", "a\r\nb");
  TTextFile f("in.txt");
  f.Reset();
  EXPECT_FALSE(f.Eoln());
  EXPECT_EQ(f.ReadChar(), 'a');
  EXPECT_TRUE(f.Eoln());
  EXPECT_EQ(f.ReadChar(), '\r');
  EXPECT_EQ(f.ReadChar(), '\n');
  EXPECT_EQ(f.ReadChar(), 'b');
  EXPECT_TRUE(f.Eof());
  EXPECT_EQ(f.ReadChar(), '\x1a');  // at the end
  EXPECT_EQ(f.ReadLine(), "");
}

TEST(TextFile, ReadStopsAtTheLineEnd) {
  testsupport::TempDir dir;
  dir.write("in.txt", "ab\r\ncd\nlast");
  TTextFile f("in.txt");
  f.Reset();
  String s;
  f.Read(s);
  EXPECT_EQ(s, "ab");
  EXPECT_TRUE(f.Eoln());
  f.Read(s);
  EXPECT_EQ(s, "");  // still at the line end
  f.ReadLn();
  f.Read(s);
  EXPECT_EQ(s, "cd");
  f.ReadLn();
  f.Read(s);
  EXPECT_EQ(s, "last");
  EXPECT_TRUE(f.Eof());
}

TEST(TextFile, IntegerAndRealTokens) {
  testsupport::TempDir dir;
  dir.write("n.txt", "  12\t-7\r\n$1F +3\n");
  TTextFile f("n.txt");
  f.Reset();
  EXPECT_EQ(f.ReadInteger(), 12);
  EXPECT_EQ(f.ReadInteger(), -7);
  EXPECT_EQ(f.ReadInteger(), 31);
  EXPECT_EQ(f.ReadInteger(), 3);
  EXPECT_EQ(f.ReadInteger(), 0);  // end of file
  f.CloseFile();

  dir.write("r.txt", "1.5 abc\r\n 2e3 1,5 -0.25");
  f.AssignFile("r.txt");
  f.Reset();
  EXPECT_EQ(f.ReadReal(), 1.5L);
  EXPECT_THROW(f.ReadReal(), EInOutError);  // the bad token is consumed...
  EXPECT_EQ(f.ReadReal(), 2000.0L);         // ...and reading goes on
  Extended v = 9;
  EXPECT_FALSE(f.TryReadReal(v));  // "," is not a decimal separator
  EXPECT_TRUE(f.TryReadReal(v));
  EXPECT_EQ(v, -0.25L);
  EXPECT_TRUE(f.SeekEof());
  EXPECT_EQ(f.ReadReal(), 0.0L);

  dir.write("bad.txt", "abc");
  f.AssignFile("bad.txt");
  f.Reset();
  EXPECT_THROW(f.ReadInteger(), EInOutError);
}

TEST(TextFile, WritesCrLfAndAppends) {
  testsupport::TempDir dir;
  TTextFile f("out.txt");
  f.Rewrite();
  f.WriteLn("first");
  f.Write("sec");
  f.Write('o');
  f.WriteLn("nd");
  f.CloseFile();
  EXPECT_EQ(dir.read("out.txt"), "first\r\nsecond\r\n");
  f.Append();
  f.WriteLn("third");
  f.CloseFile();
  EXPECT_EQ(dir.read("out.txt"), "first\r\nsecond\r\nthird\r\n");
  f.LineBreak = "\n";
  f.Rewrite();
  f.WriteLn("lf");
  f.CloseFile();
  EXPECT_EQ(dir.read("out.txt"), "lf\n");
}

// An append that fails (here past a file-size limit) is cut back to the length the file had:
// nothing of it stays, whether it failed at a write, a flush or the close.
TEST(TextFile, AFailedAppendLeavesTheFileAsItWas) {
  testsupport::TempDir dir;
  const std::string old = "kept\rlines\r";
  for (const char* step : {"write", "flush", "close"}) {
    SCOPED_TRACE(step);
    dir.write("out.txt", old);
    TTextFile f("out.txt");
    f.Append();
    bool failed = false;
    {
      const testsupport::FileSizeLimit limit(old.size() + 5);
      try {
        f.WriteLn("a line longer than the room left");
        if (std::string(step) == "write") f.Write(std::string(1 << 17, 'x'));
        if (std::string(step) == "flush") f.Flush();
        f.CloseFile();
      } catch (const EInOutError& e) {
        failed = true;
        EXPECT_NE(e.Message.find("out.txt"), std::string::npos) << e.Message;
      }
    }
    EXPECT_TRUE(failed);
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(dir.read("out.txt"), old);
  }
}

TEST(TextFile, FailuresRaiseInOutError) {
  testsupport::TempDir dir;
  TTextFile f("missing.txt");
  EXPECT_THROW(f.Reset(), EInOutError);
  EXPECT_THROW(f.Append(), EInOutError);  // Append does not create
  EXPECT_FALSE(std::filesystem::exists("missing.txt"));
  TTextFile g("no/such/folder/x.txt");
  EXPECT_THROW(g.Rewrite(), EInOutError);
  TTextFile h("x.txt");
  EXPECT_THROW(h.ReadLine(), EInOutError);  // not open
  h.Rewrite();
  EXPECT_THROW(h.ReadLine(), EInOutError);  // open for output
  h.CloseFile();
  try {
    f.Reset();
  } catch (const EInOutError& e) {
    EXPECT_NE(e.Message.find("missing.txt"), std::string::npos);
  }
}

TEST(TextFile, PositionAndSize) {
  testsupport::TempDir dir;
  dir.write("p.txt", "ab\ncd\n");
  TTextFile f("p.txt");
  f.Reset();
  EXPECT_EQ(f.FileSize(), 6);
  f.ReadLn();
  EXPECT_EQ(f.FilePos(), 3);
  f.Reset();  // again from the start
  EXPECT_EQ(f.ReadLine(), "ab");
}

TEST(BinaryFile, BlocksAndRecords) {
  testsupport::TempDir dir;
  TBinaryFile f("b.bin");
  f.Rewrite(4);
  const char data[] = "abcdefghijkl";
  f.BlockWrite(data, 3);
  EXPECT_EQ(f.FileSize(), 3);
  f.Seek(1);
  char rec[5] = {};
  EXPECT_EQ(f.BlockRead(rec, 1), 1);
  EXPECT_STREQ(rec, "efgh");
  f.CloseFile();

  f.Reset(1);
  char buf[20] = {};
  EXPECT_EQ(f.BlockRead(buf, 20), 12);  // a short read reports the count
  EXPECT_TRUE(f.Eof());
  EXPECT_THROW(f.BlockWrite(buf, 1), EInOutError);  // opened read-only
  f.CloseFile();

  TBinaryFile m("missing.bin");
  EXPECT_THROW(m.Reset(), EInOutError);
  EXPECT_THROW(m.BlockRead(buf, 1), EInOutError);
}

}  // namespace
