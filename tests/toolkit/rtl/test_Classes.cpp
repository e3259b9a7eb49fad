// Streams and string lists.
#include <gtest/gtest.h>

#include "Classes.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace {

// SaveToFile ends each line with the default CR LF break, the last line and the empty middle line
// included. LoadFromFile reads those three lines back unchanged, so the empty line is kept as its
// own entry.
TEST(StringList, FileRoundTripWritesCrLf) {
  testsupport::TempDir dir;
  TStringList list;
  list.Add("first");
  list.Add("");
  list.Add("third; with text");
  list.SaveToFile("list.txt");
  EXPECT_EQ(dir.read("list.txt"), "first\r\n\r\nthird; with text\r\n");
  TStringList back;
  back.LoadFromFile("list.txt");
  EXPECT_EQ(back.ToVector(), list.ToVector());

  // LineBreak decides only what SaveToFile puts after each line; loading "lf.txt" would not depend
  // on it.
  list.LineBreak = "\n";
  list.SaveToFile("lf.txt");
  EXPECT_EQ(dir.read("lf.txt"), "first\n\nthird; with text\n");

  // One file mixes CR LF, a lone LF and a lone CR, and each counts as a break. The expected four
  // lines show that the \x1a byte and every byte after it are not read.
  dir.write("mixed.txt",
            "a\r\nb\nc\rd\x1a"
            "ignored");
  back.LoadFromFile("mixed.txt");
  EXPECT_EQ(back.ToVector(), (std::vector<String>{"a", "b", "c", "d"}));
  // A file that cannot be opened raises EFOpenError on load. A path through folders that do not
  // exist raises EFCreateError on save.
  EXPECT_THROW(back.LoadFromFile("missing.txt"), EFOpenError);
  EXPECT_THROW(list.SaveToFile("no/such/dir/x.txt"), EFCreateError);
}

TEST(StringList, EditingAndIndexErrors) {
  TStringList l;
  l.Add("b");
  l.Insert(0, "a");
  l.Add("c");
  EXPECT_EQ(l.Count(), 3);
  EXPECT_EQ(l[0], "a");
  EXPECT_EQ(l.Strings(2), "c");
  // Put replaces "b" with "B" at index 1, so the later IndexOf("b") finds it only while case is
  // ignored.
  l.Put(1, "B");
  EXPECT_EQ(l.IndexOf("b"), 1);  // ignores case by default
  l.SetCaseSensitive(true);
  EXPECT_EQ(l.IndexOf("b"), -1);
  l.Delete(0);
  EXPECT_EQ(l.ToVector(), (std::vector<String>{"B", "c"}));
  // Exchange swaps the two entries. Move(0, 1) then lifts the entry at 0 and puts it at 1, which
  // with two entries undoes the swap.
  l.Exchange(0, 1);
  EXPECT_EQ(l.ToVector(), (std::vector<String>{"c", "B"}));
  l.Move(0, 1);
  EXPECT_EQ(l.ToVector(), (std::vector<String>{"B", "c"}));
  // Indices count from zero. With Count 2, Get(2), Delete(-1) and Insert(5, ...) each raise
  // EListError.
  EXPECT_THROW(l.Get(2), EListError);
  EXPECT_THROW(l.Delete(-1), EListError);
  EXPECT_THROW(l.Insert(5, "x"), EListError);
  // Ref gives a reference into the stored string, so "+=" edits the entry in place.
  l.Ref(0) += "!";
  EXPECT_EQ(l[0], "B!");
  // Text ends every line with CR LF, the last one too. SetText splits on LF and adds no empty
  // entry for the missing final break.
  EXPECT_EQ(l.Text(), "B!\r\nc\r\n");
  l.SetText("x\ny");
  EXPECT_EQ(l.ToVector(), (std::vector<String>{"x", "y"}));
  l.Clear();
  EXPECT_EQ(l.Count(), 0);
}

TEST(StringList, SortedWithDuplicates) {
  TStringList l;
  // Once sorted, Add places each string in case-insensitive order and returns its index.
  // Duplicates decides what a string equal to an entry does: dupIgnore returns the existing index
  // without adding, dupError raises EListError, and dupAccept adds it.
  l.SetSorted(true);
  l.Add("pear");
  l.Add("Apple");
  l.Add("fig");
  EXPECT_EQ(l.Add("apple"), 0);  // dupIgnore: the existing index
  EXPECT_EQ(l.ToVector(), (std::vector<String>{"Apple", "fig", "pear"}));
  // A sorted list refuses Insert at a chosen index.
  EXPECT_THROW(l.Insert(0, "x"), EListError);
  l.Duplicates = dupError;
  EXPECT_THROW(l.Add("FIG"), EListError);
  l.Duplicates = dupAccept;
  l.Add("FIG");
  // The accepted "FIG" sits after the equal "fig" already there.
  EXPECT_EQ(l.ToVector(), (std::vector<String>{"Apple", "fig", "FIG", "pear"}));
  int idx = -1;
  // Find matches ignoring case and gives the first equal entry, index 1. On a miss it returns
  // false with idx set to where the string would go: "kiwi" falls after "FIG" and before "pear",
  // so idx is 3.
  EXPECT_TRUE(l.Find("Fig", idx));
  EXPECT_EQ(idx, 1);
  EXPECT_FALSE(l.Find("kiwi", idx));
  EXPECT_EQ(idx, 3);

  TStringList u;
  u.Add("b2");
  u.Add("a");
  u.Add("B1");
  // CustomSort orders by the callback's result. CompareStr is case-sensitive, so uppercase "B1"
  // comes before lowercase "a".
  u.CustomSort([](TStringList* s, int i, int j) { return CompareStr(s->Get(i), s->Get(j)); });
  EXPECT_EQ(u.ToVector(), (std::vector<String>{"B1", "a", "b2"}));
}

TEST(StringList, DelimitedCommaTextAndValues) {
  TStringList l;
  // The blank after "a," is skipped, and quotes keep "b c" as one field. A doubled quote inside
  // quotes stands for one quote, and ",," makes an empty field.
  l.SetCommaText("a, \"b c\",\"d\"\"e\",,last");
  EXPECT_EQ(l.ToVector(), (std::vector<String>{"a", "b c", "d\"e", "", "last"}));
  // CommaText quotes only the fields that need it: "b c" for its blank, and d"e with its quote
  // doubled again.
  EXPECT_EQ(l.CommaText(), "a,\"b c\",\"d\"\"e\",,last");
  TStringList d;
  d.Delimiter = ';';
  // With StrictDelimiter only ';' splits, so "x y" stays whole. The trailing ';' adds an empty
  // last entry.
  d.StrictDelimiter = true;
  d.SetDelimitedText("x y;z;");
  EXPECT_EQ(d.ToVector(), (std::vector<String>{"x y", "z", ""}));
  TStringList v;
  v.Add("Name=Kestal");
  v.Add("Mode=1");
  // Values looks up the part before '=' ignoring case, so "mode" finds "Mode=1".
  EXPECT_EQ(v.Values("mode"), "1");
  EXPECT_EQ(v.Names(0), "Name");
  // SetValue replaces the value of an existing name in place and appends "New=x" for a name not
  // yet there.
  v.SetValue("Mode", "2");
  v.SetValue("New", "x");
  EXPECT_EQ(v.ToVector(), (std::vector<String>{"Name=Kestal", "Mode=2", "New=x"}));
  // Setting an empty value removes the whole entry, so IndexOfName no longer finds the name.
  v.SetValue("Name", "");
  EXPECT_EQ(v.IndexOfName("Name"), -1);
}

TEST(StringList, ChangeEventsAndAssign) {
  TStringList l;
  int changes = 0;
  // OnChange counts one call per change. The three edits between BeginUpdate and EndUpdate are
  // held back and reported as one change when EndUpdate runs.
  l.OnChange = [&](TObject*) { ++changes; };
  l.Add("a");
  EXPECT_EQ(changes, 1);
  l.BeginUpdate();
  l.Add("b");
  l.Add("c");
  l.Delete(0);
  EXPECT_EQ(changes, 1);
  l.EndUpdate();
  EXPECT_EQ(changes, 2);
  // SetText adds three lines but reports a single change.
  l.SetText("1\n2\n3");
  EXPECT_EQ(changes, 3);

  TStringList copy;
  copy.Add("old");
  // Assign replaces the copy's old contents rather than appending to them. A plain TPersistent
  // source raises EAssignError.
  copy.Assign(&l);
  EXPECT_EQ(copy.ToVector(), (std::vector<String>{"1", "2", "3"}));
  TPersistent other;
  EXPECT_THROW(copy.Assign(&other), EAssignError);
}

TEST(StringList, OwnedObjectsAreFreed) {
  static int alive = 0;
  struct Counted : TObject {
    Counted() { ++alive; }
    ~Counted() override { --alive; }
  };
  {
    TStringList l;
    // With OwnsObjects set, the list frees an entry's object when the entry is deleted, and frees
    // the rest when the list goes out of scope. The alive counter tracks both.
    l.OwnsObjects = true;
    l.AddObject("a", new Counted);
    l.AddObject("b", new Counted);
    EXPECT_EQ(alive, 2);
    EXPECT_EQ(l.IndexOfObject(l.Objects(1)), 1);
    l.Delete(0);
    EXPECT_EQ(alive, 1);
  }
  EXPECT_EQ(alive, 0);
}

TEST(FileStream, BufferedByteAccessReadsBackWhatWasWritten) {
  testsupport::TempDir dir;
  {
    TFileStream f("s.bin", fmCreate);
    // 200000 single-byte writes go through the stream. Size and Position must already count all of
    // them while the stream is open, and the file holds them all once the block closes it.
    for (int i = 0; i < 200000; ++i) {
      Byte b = static_cast<Byte>(i * 7);
      f.WriteBuffer(&b, 1);
    }
    EXPECT_EQ(f.Size(), 200000);
    EXPECT_EQ(f.Position(), 200000);
  }
  EXPECT_EQ(testsupport::ReadFileBytes("s.bin").size(), 200000u);
  TFileStream f("s.bin", fmOpenRead | fmShareDenyWrite);
  for (int i = 0; i < 200000; ++i) {
    Byte b = 0;
    ASSERT_EQ(f.Read(&b, 1), 1);
    ASSERT_EQ(b, static_cast<Byte>(i * 7));
  }
  Byte b;
  EXPECT_EQ(f.Read(&b, 1), 0);  // a short read at the end, no exception
  // ReadBuffer demands the full count and raises EReadError where Read would return a short count.
  EXPECT_THROW(f.ReadBuffer(&b, 1), EReadError);
  // soFromEnd counts back from the size: 200000 - 3 = 199997.
  f.Seek(-3, soFromEnd);
  EXPECT_EQ(f.Position(), 199997);
  f.ReadBuffer(&b, 1);
  EXPECT_EQ(b, static_cast<Byte>(199997 * 7));
  // soFromCurrent adds to the position: 10 + 5 = 15, so the byte read is 15 * 7.
  f.Seek(10, soFromBeginning);
  f.Seek(5, soFromCurrent);
  f.ReadBuffer(&b, 1);
  EXPECT_EQ(b, static_cast<Byte>(15 * 7));
  // A position before the start raises EReadError.
  EXPECT_THROW(f.Seek(-1, soFromBeginning), EReadError);
  // On a stream opened read-only, Write returns 0, and WriteBuffer raises EWriteError.
  EXPECT_EQ(f.Write(&b, 1), 0);  // read-only
  EXPECT_THROW(f.WriteBuffer(&b, 1), EWriteError);
}

TEST(FileStream, MixedReadWriteSeekAndSize) {
  testsupport::TempDir dir;
  dir.write("m.bin", "0123456789");
  TFileStream f("m.bin", fmOpenReadWrite);
  char buf[4] = {};
  // Reads and writes share one position. After "012" the write replaces "34" with "ab" at position
  // 3, so the next read gives "56".
  f.ReadBuffer(buf, 3);
  EXPECT_EQ(String(buf, 3), "012");
  f.WriteString("ab");  // at position 3
  f.ReadBuffer(buf, 2);
  EXPECT_EQ(String(buf, 2), "56");
  f.Seek(0, soFromEnd);
  f.WriteString("XY");
  EXPECT_EQ(f.Size(), 12);
  // Shrinking below the position pulls the position back to the new end, 4. The bytes left are
  // "012a".
  f.SetSize(4);
  EXPECT_EQ(f.Position(), 4);
  f.SetPosition(0);
  EXPECT_EQ(f.ReadString(100), "012a");
  // After Flush another reader of the file sees the same four bytes.
  f.Flush();
  EXPECT_EQ(dir.read("m.bin"), "012a");

  EXPECT_THROW(TFileStream("missing.bin", fmOpenRead), EFOpenError);
  EXPECT_THROW(TFileStream("no/dir/x.bin", fmCreate), EFCreateError);
  // fmCreate empties a file that already exists.
  TFileStream c("m.bin", fmCreate);  // truncates
  EXPECT_EQ(c.Size(), 0);
}

TEST(MemoryStream, ReadWriteCopyAndFiles) {
  testsupport::TempDir dir;
  TMemoryStream m;
  m.WriteString("hello");
  EXPECT_EQ(m.Size(), 5);
  m.SetPosition(1);
  char buf[8] = {};
  // Read returns how many bytes it got: 4 of the 8 asked, from position 1 to the end.
  EXPECT_EQ(m.Read(buf, 8), 4);
  EXPECT_EQ(String(buf, 4), "ello");
  m.Seek(7, soFromBeginning);
  m.WriteString("!");  // beyond the end: zero-filled gap
  EXPECT_EQ(String(m.Memory(), 8), String("hello\0\0!", 8));
  // Cutting the size to 5 pulls the position, 8 after the write, back to 5.
  m.SetSize(5);
  EXPECT_EQ(m.Position(), 5);
  m.SaveToFile("mem.bin");
  EXPECT_EQ(dir.read("mem.bin"), "hello");

  TStringStream s("abc");
  TMemoryStream copy;
  // A count of 0 copies the whole source, 3 bytes. From position 1 only 2 bytes remain, so asking
  // for 5 raises EReadError.
  EXPECT_EQ(copy.CopyFrom(s, 0), 3);
  EXPECT_EQ(String(copy.Memory(), 3), "abc");
  s.SetPosition(1);
  EXPECT_THROW(copy.CopyFrom(s, 5), EReadError);
  TMemoryStream loaded;
  loaded.LoadFromFile("mem.bin");
  EXPECT_EQ(loaded.Size(), 5);
  // LoadFromFile leaves the position at the start.
  EXPECT_EQ(loaded.Position(), 0);
  loaded.Clear();
  EXPECT_EQ(loaded.Size(), 0);

  TStringStream out;
  out.WriteString("x=");
  out.WriteString("1");
  EXPECT_EQ(out.DataString(), "x=1");
}

TEST(StringList, StreamsFromThePosition) {
  TStringStream s("skip\nline1\nline2");
  // LoadFromStream reads from the current position on. Starting after the 5 bytes of "skip\n"
  // leaves two lines, and SaveToStream ends each with CR LF.
  s.SetPosition(5);
  TStringList l;
  l.LoadFromStream(s);
  EXPECT_EQ(l.ToVector(), (std::vector<String>{"line1", "line2"}));
  TStringStream out;
  l.SaveToStream(out);
  EXPECT_EQ(out.DataString(), "line1\r\nline2\r\n");
}

}  // namespace
