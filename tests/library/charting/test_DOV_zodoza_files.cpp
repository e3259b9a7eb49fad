// Chart files: the exact bytes of a data file, save/load round trips of both lists, damaged
// files (each must leave the chart as it was and report -1 or -2), the listing and the copy of
// annotations between charts.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>

#include "DOV_math1.h"
#include "DOV_zodoza.h"
#include "DOV_zodoza_files.h"
#include "TestSupport.h"

namespace {
namespace fs = std::filesystem;

// Size of one chart record. The file offsets in these tests count whole records, with the header
// record first. The byte offsets used below reach past 100 within a record, so kRec is larger than
// 100.
constexpr size_t kRec = sizeof(TrcChartItem);
// The data file puts this after each long text, and the listing puts it after each item block.
const String kCrLf = "\r\n";

// A fresh folder of its own (a parameterised test's name holds a "/", so names are not made
// from it), removed with everything in it.
using testsupport::TempDir;

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string.
std::string ReadBytes(const String& name) {
  std::ifstream f(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Replaces any file of this name with exactly these bytes. It is used to plant damaged files and
// prior content.
void WriteBytes(const String& name, const std::string& bytes) {
  std::ofstream f(name, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Turns each byte into two upper-case hex digits, in file order, so the whole header can be
// compared with kEmptyDataHeader in one step.
std::string Hex(const std::string& b) {
  static const char* d = "0123456789ABCDEF";
  std::string s;
  for (unsigned char c : b) {
    s += d[c >> 4];
    s += d[c & 15];
  }
  return s;
}

// Starts from the defaults that CleazOdozaItem sets, so kind and the four coordinates are the only
// fields that differ. The byte-for-byte checks rely on every other field staying at those
// defaults.
TrcChartItem Item(TrcItem Kind, Double x, Double y, Double x2, Double y2) {
  TrcChartItem it;
  CleazOdozaItem(it);
  it.ItemKind = Kind;
  it.x = x;
  it.y = y;
  it.x2 = x2;
  it.y2 = y2;
  return it;
}

// The record's raw bytes, padding included. Comparing these is stricter than comparing fields one
// by one.
std::string Bytes(const TrcChartItem& it) {
  return std::string(reinterpret_cast<const char*>(&it), kRec);
}

template <class T>
void Put(std::string& bytes, size_t Offset, T Value) {
  // Writes sizeof(T) bytes at Offset in host byte order. Every caller keeps Offset + sizeof(T)
  // inside the string, which the resizes before these calls ensure.
  std::memcpy(bytes.data() + Offset, &Value, sizeof Value);
}

// Header of an empty data file: neutral record, "[DATAFORMAT]", LWid -2, 0 items, 0 texts.
const std::string kEmptyDataHeader =
    "0000000000000000"
    "0000000000000000"
    "0000000000000000"
    "0000000000000000"  // x y x2 y2
    "00000000"
    "FFFFFF00"
    "80808000"
    "FFFFFF00"  // colours
    "00"
    "000000"
    "00000000"
    "FEFFFFFF"  // pen, tag, LWid
    "00"
    "00"
    "0000"
    "01000000"
    "00"
    "00"  // class .. frame
    "0C"
    "5B44415441464F524D41545D"
    "0000000000"  // "[DATAFORMAT]"
    "00000000"
    "00000000"
    "00000000"
    "00"
    "000000";  // params, mode

struct Chart {
  // Each test builds its own Chart, so no chart state passes from one test to the next.
  TCustomZOdoza c{nullptr};
  // A data item with a long text (20 characters) among two plain ones.
  void ThreeItemsOneLongText() {
    c.AppendItem(Item(tkLine, 1, 2, 3, 4));
    TrcChartItem t = Item(tkText, 5, 6, 0, 0);
    c.AppendItem(t);
    // Gives item 1, the text item, a 20-character long text. The saved data file then ends with
    // those 20 bytes and a CR LF.
    c.SetDataLongText(1, "ABCDEFGHIJKLMNOPQRST");
    c.AppendItem(Item(tkMarkAt, 7, 8, 0, 0));
  }
};

TEST(ChartFileBytes, EmptyChartIsOneHeaderRecord) {
  TempDir t;
  Chart ch;
  ch.c.SaveData((t.path() / "e.dat").string());
  EXPECT_EQ(Hex(ReadBytes((t.path() / "e.dat").string())), kEmptyDataHeader);
  // Loading back the header-only file reports 0 items.
  EXPECT_EQ(ch.c.LoadData((t.path() / "e.dat").string(), false), 0);
  EXPECT_EQ(ch.c.NumItems(), 0);
}

TEST(ChartFileBytes, ItemsFollowTheHeaderAndLongTextsEndWithCrLf) {
  TempDir t;
  Chart ch;
  ch.ThreeItemsOneLongText();
  ch.c.SaveData((t.path() / "d.dat").string());
  const std::string b = ReadBytes((t.path() / "d.dat").string());
  // One header record, three item records, the 20 text bytes and the CR LF.
  ASSERT_EQ(b.size(), 4 * kRec + 20 + 2);
  Integer n = 0, l = 0;
  // Inside the header, offset 88 holds the item count and offset 92 the long-text count; here they
  // read 3 and 1.
  std::memcpy(&n, b.data() + 88, 4);
  std::memcpy(&l, b.data() + 92, 4);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(l, 1);
  // Records follow the header in chart order, so item i sits at record i + 1.
  EXPECT_EQ(b.substr(kRec, kRec), Bytes(ch.c.GetChartItem(0)));
  EXPECT_EQ(b.substr(3 * kRec, kRec), Bytes(ch.c.GetChartItem(2)));
  EXPECT_EQ(b.substr(4 * kRec), "ABCDEFGHIJKLMNOPQRST\r\n");
}

TEST(ChartFileBytes, AnnotationFileNamesItsFormat) {
  TempDir t;
  Chart ch;
  ch.c.SaveAnno((t.path() / "a.ann").string());
  // Byte 70 holds the name's length (0x0C is 12) and the name follows it. This name is where an
  // annotation file differs from a data file.
  EXPECT_EQ(ReadBytes((t.path() / "a.ann").string()).substr(70, 13), "\x0C[ANNOFORMAT]");
}

TEST(ChartFileBytes, CleazKeepsPaddingAndTextBytes) {
  TrcChartItem it;
  // Every byte is set to 0x55 so that any byte the clear leaves untouched shows up. Padding and
  // text characters keep 0x55, while the length, shadow colour and layer get their defaults.
  std::memset(static_cast<void*>(&it), 0x55, sizeof it);
  CleazOdozaItem(it);
  EXPECT_EQ(it.Pad49[0], 0x55);
  EXPECT_EQ(it.TextChars[0], 0x55);
  EXPECT_EQ(it.TextLength, 0);
  EXPECT_EQ(it.ShadowColor, 0x808080);
  EXPECT_EQ(it.Layer, 1);
}

// ---- round trips --------------------------------------------------------------------------
struct RoundTrip {
  // Used as the test-name suffix. anno picks the annotation list over the data list, and the first
  // longTexts of the items are text items that carry long texts.
  const char* name;
  bool anno;
  int items;
  int longTexts;
};

class ChartFileRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(ChartFileRoundTrip, LoadGivesBackWhatWasSaved) {
  const RoundTrip& p = GetParam();
  TempDir t;
  Chart src;
  // The mode decides which list AppendItem and the long-text setters work on, as the destination
  // set-up below also relies on.
  src.c.SetAnnoMode(p.anno);
  for (int i = 0; i < p.items; ++i) {
    // The 1e300 in y2 and the negative y values check that large and signed doubles survive the
    // file unchanged.
    TrcChartItem it = Item(i < p.longTexts ? tkText : tkRect, i, -i, 2.5 * i, 1e300);
    it.Tag = i * 7;
    it.ItemClass = static_cast<Byte>(i);
    src.c.AppendItem(it);
    if (i < p.longTexts) {
      // Ends in a two-byte UTF-8 sequence, so non-ASCII bytes must come back unchanged too.
      const String text = "long text number " + std::to_string(i) + " \xC3\xBC";
      if (p.anno)
        src.c.SetAnnoLongText(i, text);
      else
        src.c.SetDataLongText(i, text);
    }
  }
  const String name = (t.path() / "f").string();
  p.anno ? src.c.SaveAnno(name) : src.c.SaveData(name);
  Chart dst;
  // The destination holds one item in each list beforehand. An append, or a load into the wrong
  // list, would leave a count off by one.
  dst.c.AppendItem(Item(tkMarkAt, 9, 9, 0, 0));  // replaced: not an append
  dst.c.SetAnnoMode(true);
  dst.c.AppendItem(Item(tkMarkAt, 9, 9, 0, 0));
  const Integer r = p.anno ? dst.c.LoadAnno(name, false) : dst.c.LoadData(name, false);
  EXPECT_EQ(r, p.items);
  ASSERT_EQ(p.anno ? dst.c.NumAnnos() : dst.c.NumItems(), p.items);
  for (int i = 0; i < p.items; ++i) {
    const TrcChartItem a = p.anno ? src.c.GetAnnoItem(i) : src.c.GetChartItem(i);
    const TrcChartItem b = p.anno ? dst.c.GetAnnoItem(i) : dst.c.GetChartItem(i);
    // Whole records are compared, so padding and unused text bytes must survive the round trip as
    // well.
    EXPECT_EQ(Bytes(a), Bytes(b)) << "item " << i;
    EXPECT_EQ(p.anno ? dst.c.GetAnnoLongText(i) : dst.c.GetDataLongText(i),
              p.anno ? src.c.GetAnnoLongText(i) : src.c.GetDataLongText(i));
  }
}

// Each name becomes its test's name. DataFullTable uses 50 long texts, the most the append test
// below shows a chart keeping.
INSTANTIATE_TEST_SUITE_P(Lists, ChartFileRoundTrip,
                         ::testing::Values(RoundTrip{"EmptyData", false, 0, 0},
                                           RoundTrip{"DataNoTexts", false, 5, 0},
                                           RoundTrip{"DataWithTexts", false, 6, 3},
                                           RoundTrip{"DataFullTable", false, 60, 50},
                                           RoundTrip{"AnnoWithTexts", true, 4, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChartFileLoad, AppendRenumbersLongTextsAfterThoseInUse) {
  TempDir t;
  Chart src;
  src.ThreeItemsOneLongText();
  src.c.SaveData((t.path() / "d").string());
  Chart dst;
  dst.c.AppendItem(Item(tkText, 0, 0, 0, 0));
  dst.c.SetDataLongText(0, "first long text here");
  dst.c.AppendItem(Item(tkText, 0, 0, 0, 0));
  dst.c.SetDataLongText(1, "second long text here");
  // The loaded items land at indices 2 to 4. The text item, now at index 3, gets LWid 3, the next
  // number after the two long texts already in use, and the existing texts stay as they were.
  EXPECT_EQ(dst.c.LoadData((t.path() / "d").string(), true), 3);
  EXPECT_EQ(dst.c.NumItems(), 5);
  EXPECT_EQ(dst.c.GetChartItem(3).LWid, 3);
  EXPECT_EQ(dst.c.GetDataLongText(3), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(dst.c.GetDataLongText(0), "first long text here");
}

TEST(ChartFileLoad, AppendBeyondTheTableKeepsFiftyLongTexts) {
  TempDir t;
  Chart src;
  for (int i = 0; i < 30; ++i) {
    src.c.AppendItem(Item(tkText, i, 0, 0, 0));
    src.c.SetDataLongText(i, "a long text of item " + std::to_string(i));
  }
  src.c.SaveData((t.path() / "d").string());
  Chart dst;
  // The first load replaces the chart's items, and the second appends another 30 of them.
  EXPECT_EQ(dst.c.LoadData((t.path() / "d").string(), false), 30);
  EXPECT_EQ(dst.c.LoadData((t.path() / "d").string(), true), 30);
  EXPECT_EQ(dst.c.NumItems(), 60);
  // Appended item i lands at 30 + i. Item 19 takes the fiftieth long-text number; item 20, at
  // index 50, finds none left, so its LWid is 0 and only 15 characters of its text come back.
  EXPECT_EQ(dst.c.GetChartItem(49).LWid, 50);
  EXPECT_EQ(dst.c.GetDataLongText(49), "a long text of item 19");
  EXPECT_EQ(dst.c.GetChartItem(50).LWid, 0);
  EXPECT_EQ(dst.c.GetDataLongText(50), "a long text of ");  // its 15 characters
}

// ---- damaged files ------------------------------------------------------------------------
struct Damage {
  const char* name;
  // Edits the saved bytes of the three-item file with one long text; result is what LoadData must
  // return for the edited file.
  std::function<void(std::string&)> spoil;
  Integer result;
};

class ChartFileDamaged : public ::testing::TestWithParam<Damage> {};

TEST_P(ChartFileDamaged, IsRefusedWithoutHarm) {
  TempDir t;
  Chart src;
  src.ThreeItemsOneLongText();
  src.c.SaveData((t.path() / "good").string());
  std::string bytes = ReadBytes((t.path() / "good").string());
  // Every damage starts from the same valid file, so each case checks exactly one kind of fault.
  GetParam().spoil(bytes);
  WriteBytes((t.path() / "bad").string(), bytes);

  // Each load goes into a chart holding one text item with a long text: a failed load leaves
  // it as it was, an append adds what was read and a plain load replaces it.
  for (const bool append : {true, false}) {
    SCOPED_TRACE(append ? "append" : "replace");
    Chart dst;
    dst.c.AppendItem(Item(tkText, 1, 1, 0, 0));
    dst.c.SetDataLongText(0, "a long text that was there");
    const Integer r = dst.c.LoadData((t.path() / "bad").string(), append);
    EXPECT_EQ(r, GetParam().result);
    // A negative result must leave the chart untouched in both modes. Otherwise the count shows
    // whether the load replaced or appended.
    if (r < 0) {
      ASSERT_EQ(dst.c.NumItems(), 1);
      EXPECT_EQ(dst.c.GetChartItem(0).ItemKind, tkText);
      EXPECT_EQ(dst.c.GetDataLongText(0), "a long text that was there");
    } else {
      EXPECT_EQ(dst.c.NumItems(), (append ? 1 : 0) + r);
    }
  }
}

// The offsets target single fields. Byte 70 is the name's length and 71 onward is the name itself;
// 88 and 92 are the two counts; a byte inside the first, second or third item record is set to a
// value outside its kind, frame, coordinate-mode or pen range. A name or count that does not match
// is -2 or -1 as listed, while text-line contents and extra lines still give 3.
INSTANTIATE_TEST_SUITE_P(
    Files, ChartFileDamaged,
    ::testing::Values(
        Damage{"Empty", [](std::string& b) { b.clear(); }, -1},
        Damage{"HeaderOnly",
               [](std::string& b) {
                 // Cuts the file to its header and zeroes both counts. The result is a valid empty
                 // file that loads as 0 items, so the existing item is kept on append and dropped
                 // on replace.
                 b.resize(kRec);
                 Put<Integer>(b, 88, 0);
                 Put<Integer>(b, 92, 0);
               },
               0},
        Damage{"HalfAHeader", [](std::string& b) { b.resize(50); }, -1},
        Damage{"AnnotationFile", [](std::string& b) { b.replace(71, 12, "[ANNOFORMAT]"); }, -2},
        Damage{"LowerCaseName", [](std::string& b) { b[72] = 'd'; }, -2},
        Damage{"LongerName", [](std::string& b) { b[70] = 13; }, -2},
        Damage{"PositiveLWid", [](std::string& b) { Put<Integer>(b, 56, 2); }, -2},
        Damage{"RecordCut", [](std::string& b) { b.resize(3 * kRec + 10); }, -1},
        Damage{"ClaimsMoreItems", [](std::string& b) { Put<Integer>(b, 88, 4); }, -1},
        Damage{"ClaimsHugeCount", [](std::string& b) { Put<Integer>(b, 88, 0x7FFFFFFF); }, -1},
        Damage{"NegativeCount", [](std::string& b) { Put<Integer>(b, 88, -5); }, -1},
        Damage{"UnknownKind", [](std::string& b) { b[kRec + 61] = 24; }, -1},
        Damage{"UnknownFrameStyle", [](std::string& b) { b[2 * kRec + 69] = 6; }, -1},
        Damage{"UnknownCoordMode", [](std::string& b) { b[3 * kRec + 100] = 6; }, -1},
        Damage{"UnknownPenStyle", [](std::string& b) { b[kRec + 48] = 9; }, -1},
        // Fewer complete text lines than the header announces: the file was cut.
        Damage{"TextLineCut", [](std::string& b) { b.resize(b.size() - 5); }, -1},
        Damage{"ClaimsHugeTextCount", [](std::string& b) { Put<Integer>(b, 92, 0x7FFFFFFF); }, -1},
        Damage{"NegativeTextCount", [](std::string& b) { Put<Integer>(b, 92, -1); }, -1},
        // What a text line holds is no damage, nor are lines beyond those announced.
        Damage{"TextLineNotUtf8", [](std::string& b) { b.replace(4 * kRec, 4, "\xFF\xFE\xC3("); },
               3},
        Damage{"ExtraTextLine", [](std::string& b) { b += "one more\r\n"; }, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChartFileLoad, MissingFileGivesMinusOne) {
  TempDir t;
  Chart ch;
  ch.c.AppendItem(Item(tkLine, 1, 1, 2, 2));
  // A file that cannot be opened gives -1 for both lists.
  EXPECT_EQ(ch.c.LoadData((t.path() / "none").string(), false), -1);
  EXPECT_EQ(ch.c.LoadAnno((t.path() / "none").string(), false), -1);
}

// A file whose last text line lost anything from its last byte to the whole line is damaged,
// in both lists; the chart keeps what it held.
TEST(ChartFileLoad, LastTextLineCutAnywhereIsDamage) {
  TempDir t;
  const String text(300, 'x');
  for (const bool anno : {false, true}) {
    SCOPED_TRACE(anno ? "annotations" : "data");
    Chart src;
    src.c.SetAnnoMode(anno);
    src.c.AppendItem(Item(tkLine, 1, 2, 3, 4));
    src.c.AppendItem(Item(tkText, 5, 6, 0, 0));
    anno ? src.c.SetAnnoLongText(1, text) : src.c.SetDataLongText(1, text);
    const String name = (t.path() / "f").string();
    anno ? src.c.SaveAnno(name) : src.c.SaveData(name);
    const std::string whole = ReadBytes(name);
    // Header, two records, then the 300 characters and a CR LF: 302 bytes of text line.
    ASSERT_EQ(whole.size(), 3 * kRec + 302);
    // Nothing cut; the LF, the CR LF, a character more, half the text, all but its first
    // character, the whole line.
    for (const size_t cut : {0, 1, 2, 3, 152, 301, 302}) {
      // The same saved file is rewritten shorter by cut bytes for each case. A cut of 152 drops
      // the CR LF and 150 characters.
      WriteBytes(name, whole.substr(0, whole.size() - cut));
      Chart dst;
      dst.c.SetAnnoMode(anno);
      dst.c.AppendItem(Item(tkMarkAt, 9, 9, 0, 0));
      const Integer r = anno ? dst.c.LoadAnno(name, false) : dst.c.LoadData(name, false);
      // Only the uncut file loads, giving both items and the full 300-character text back.
      if (cut == 0) {
        EXPECT_EQ(r, 2);
        EXPECT_EQ(anno ? dst.c.GetAnnoLongText(1) : dst.c.GetDataLongText(1), text);
        continue;
      }
      EXPECT_EQ(r, -1) << "cut by " << cut;
      // After any cut, the list still holds just its single marker.
      ASSERT_EQ(anno ? dst.c.NumAnnos() : dst.c.NumItems(), 1);
      EXPECT_EQ((anno ? dst.c.GetAnnoItem(0) : dst.c.GetChartItem(0)).ItemKind, tkMarkAt);
    }
  }
}

TEST(ChartFileSave, FailureRaisesAndLeavesWhatWasThere) {
  TempDir t;
  Chart ch;
  ch.ThreeItemsOneLongText();
  // A path inside a missing folder cannot be created, so the save raises.
  EXPECT_ANY_THROW(ch.c.SaveData((t.path() / "no_such_dir/f").string()));
  fs::create_directory(t.path() / "folder");
  // The target here is an existing folder. Afterwards the folder stays, and the temp folder holds
  // only it, so neither save left a file behind.
  EXPECT_ANY_THROW(ch.c.SaveAnno((t.path() / "folder").string()));
  EXPECT_TRUE(fs::is_directory(t.path() / "folder"));
  EXPECT_EQ(std::distance(fs::directory_iterator(t.path()), fs::directory_iterator()), 1);
}

// Each save on a disk that fills up halfway raises, keeps the file it was to replace and
// leaves nothing beside it.
TEST(ChartFileSave, FullDiskRaisesAndLeavesWhatWasThere) {
  TempDir t;
  Chart ch;
  ch.c.SetAnnoMode(true);
  // 2000 records per list, each larger than 100 bytes, so each file would pass the 100000-byte
  // limit partway through.
  for (int i = 0; i < 2000; ++i) ch.c.AppendItem(Item(tkRect, i, i, i + 1, i + 1));
  ch.c.SetAnnoMode(false);
  for (int i = 0; i < 2000; ++i) ch.c.AppendItem(Item(tkRect, i, i, i + 1, i + 1));
  const struct {
    const char* what;
    std::function<void(const String&)> save;
  } saves[] = {
      {"data", [&](const String& n) { ch.c.SaveData(n); }},
      {"annotations", [&](const String& n) { ch.c.SaveAnno(n); }},
      {"listing", [&](const String& n) { ch.c.SaveDataASC(n); }},
  };
  const String name = (t.path() / "f").string();
  for (const auto& s : saves) {
    SCOPED_TRACE(s.what);
    WriteBytes(name, "what was there");
    {
      // The limit is scoped to this block, and the file is read back only after the block ends.
      const testsupport::FileSizeLimit disk(100000);
      EXPECT_ANY_THROW(s.save(name));
    }
    EXPECT_EQ(ReadBytes(name), "what was there");
    // Only "f" remains in the folder, so no partial or temporary file is left next to it.
    EXPECT_EQ(std::distance(fs::directory_iterator(t.path()), fs::directory_iterator()), 1);
  }
}

// ---- listing ------------------------------------------------------------------------------
TEST(ChartItemDescription, PartsFollowTheFlags) {
  const TrcChartItem line = Item(tkLine, 1, 2.5, 3, 4);
  // The flags pick parts. 1 gives the kind line, 2 gives the point lines with a leading CR LF, and
  // 3 gives both. 31 adds tag, colour, pen style and class, and -1 adds the rest.
  EXPECT_EQ(ItemDescription(line, 3),
            "elemtype: tkLine\r\n startpnt: [1.0000/2.5000]\r\n endpoint: [3.0000/4.0000]");
  EXPECT_EQ(ItemDescription(line, 2),
            "\r\n startpnt: [1.0000/2.5000]\r\n endpoint: [3.0000/4.0000]");
  TrcChartItem r = Item(tkRect, 0, 0, 1, 1);
  // A tag of -1 lists as eight hex digits, FFFFFFFF, while the class lists in decimal. cmAllScreen
  // marks the start point as screen coordinates.
  r.Tag = -1;
  r.Color = 0xFF;
  r.ItemClass = 7;
  r.CoordMode = cmAllScreen;
  EXPECT_EQ(
      ItemDescription(r, 31),
      "elemtype: tkRect\r\n startpnt: [0.0000/0.0000] (screen coords)\r\n endpoint: [1.0000/1.0000]"
      "\r\n      tag: FFFFFFFF\r\n    color: 000000FF\r\n penstyle: 00\r\n classnum: 7");
  EXPECT_EQ(ItemDescription(r, -1),
            ItemDescription(r, 31) +
                "\r\nlinewidth: 0\r\n   corner: [1.0000/1.0000]\r\nfillcolor: 00FFFFFF\r\n  "
                "transp.: FALSE");
  // The listing spells this kind tkLineTo.
  EXPECT_EQ(ItemDescription(Item(tkLineto, 0, 0, 0, 0), 1), "elemtype: tkLineTo");
  // A vertical cursor lists one position value instead of a start point.
  EXPECT_EQ(ItemDescription(Item(tkCursorVert, 1.25, 9, 0, 0), 2),
            "\r\n position: [1.2500]\r\n endpoint: [0.0000/0.0000]");
}

// Every number of the listing reads back (ScanRoundTripFloat, the library's reader of the
// numbers it writes) as a finite number of the value's sign, nonzero where the value is, within
// the significant digits its field keeps: five for positions, one for pixel offsets. Where that
// form cannot hold the value (an exponent of three digits, -0, a small offset) the shortest
// exact digits stand.
TEST(ChartItemDescription, NumbersReadBackAsTheValues) {
  const double max = std::numeric_limits<double>::max();
  // The values cover the largest and a subnormal double, -0.0, values with large and small
  // exponents, and a nine-digit integer.
  const double values[] = {2.5,  -1420.4057, 3.5e-26, 1.380649e-23, 1.2345678e40, max,
                           -max, 4.9e-324,   -0.0,    0.4,          -1e-5,        123456789};
  // The number after Label in the text, up to one of Ends.
  auto numberAfter = [](const String& text, const String& label, const char* ends) {
    const size_t at = text.find(label);
    // A label that is missing gives a marker string, so the failure message says what was absent.
    if (at == String::npos) return String("(no " + label + ")");
    const size_t from = at + label.size();
    // The number runs up to the first end character. If none is found, the rest of the text is
    // taken.
    return text.substr(from, text.find_first_of(ends, from) - from);
  };
  for (const double v : values) {
    SCOPED_TRACE(v);
    TrcChartItem t = Item(tkTextOfs, v, 1, v, 0);
    const String text = ItemDescription(t, -1);
    const struct {
      String number;
      int digits;
    } fields[] = {{numberAfter(text, " startpnt: [", "/"), 5},
                  {numberAfter(text, " offset x: '", "'"), 1}};
    for (const auto& [number, digits] : fields) {
      double back = 0;
      // A field that does not read as a number is a failure of its own, and the checks on its
      // value are skipped.
      if (!ScanRoundTripFloat(number, back)) {
        ADD_FAILURE() << "'" << number << "' is no number, in\n" << text;
        continue;
      }
      EXPECT_TRUE(std::isfinite(back)) << number;
      EXPECT_EQ(std::signbit(back), std::signbit(v)) << number;
      EXPECT_EQ(back == 0, v == 0) << number;
      // The tolerance is half a unit in the last digit kept, relative to the value. For 2.5 at
      // five digits that is 0.000125; for one digit it is half the value. For -0.0 the bound is
      // zero, so the value must read back exactly.
      EXPECT_LE(std::fabs(back - v), 0.5 * std::pow(10.0, 1 - digits) * std::fabs(v)) << number;
    }
  }
}

TEST(ChartItemDescription, TextShowsOnlyLettersAndDigits) {
  TrcChartItem t = Item(tkText, 0, 0, 0, 0);
  // Characters other than letters and digits appear as underscores in the listing, so this text
  // lists as "a_b_C9".
  t.SetText("a b-C9");
  t.LWid = 2;
  t.Param1 = 12;
  // Cuts off the part that flag 31 already gives, leaving only the text, size (from Param1) and
  // alignment lines.
  EXPECT_EQ(ItemDescription(t, -1).substr(ItemDescription(t, 31).size()),
            "\r\n     text: \"a_b_C9\" (abbrev.)\r\n     size: 12\r\n    align: 0");
}

TEST(ChartListing, OneBlockPerItem) {
  TempDir t;
  Chart ch;
  ch.c.AppendItem(Item(tkMarkAt, 1, 2, 0, 0));
  ch.c.AppendItem(Item(tkLine, 1, 2, 3, 4));
  ch.c.SaveDataASC((t.path() / "l.txt").string());
  const TrcChartItem m = ch.c.GetChartItem(0);
  const TrcChartItem l = ch.c.GetChartItem(1);
  // Each item gets a block: a CR LF, a numbered heading line, two spaces, its full description,
  // then a CR LF.
  EXPECT_EQ(ReadBytes((t.path() / "l.txt").string()), "\r\n------ item 0 ------\r\n  " + ItemDescription(m, -1) +
                                            kCrLf + "\r\n------ item 1 ------\r\n  " +
                                            ItemDescription(l, -1) + kCrLf);
  // A file that cannot be opened raises EInOutError.
  EXPECT_THROW(ch.c.SaveDataASC((t.path() / "no_such_dir/l.txt").string()), EInOutError);
}

// ---- copying annotations ------------------------------------------------------------------
struct AnnoChart : Chart {
  // Four annotations. The odd indices are class-3 text items with long texts, and the even ones
  // are class-5 lines.
  AnnoChart() {
    c.SetAnnoMode(true);
    for (int i = 0; i < 4; ++i) {
      TrcChartItem it = Item(i % 2 ? tkText : tkLine, i, i, 0, 0);
      it.ItemClass = static_cast<Byte>(i % 2 ? 3 : 5);
      c.AppendItem(it);
      if (i % 2) c.SetAnnoLongText(i, "annotation text " + std::to_string(i));
    }
  }
};

TEST(ChartCopyAnno, EmptyFilterCopiesAll) {
  AnnoChart src;
  Chart dst;
  // An empty class list copies every annotation, texts included, into the empty destination.
  dst.c.CopyAnnoFrom(&src.c, {}, false);
  ASSERT_EQ(dst.c.NumAnnos(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Bytes(dst.c.GetAnnoItem(i)), Bytes(src.c.GetAnnoItem(i)));
    EXPECT_EQ(dst.c.GetAnnoLongText(i), src.c.GetAnnoLongText(i));
  }
}

TEST(ChartCopyAnno, FilterByClassRenumbersTexts) {
  AnnoChart src;
  AnnoChart dst;
  // Appends only the two class-3 items, taking it from 4 to 6. The copy of source item 1 gets
  // long-text number 3, after the destination's own two, and the copy of item 3 keeps its text.
  dst.c.CopyAnnoFrom(&src.c, {3}, true);
  ASSERT_EQ(dst.c.NumAnnos(), 6);
  EXPECT_EQ(dst.c.GetAnnoItem(4).LWid, 3);
  EXPECT_EQ(dst.c.GetAnnoLongText(5), "annotation text 3");
  EXPECT_EQ(dst.c.NumAllocAnno(), 6);
  // Replacing leaves the two class-3 items. Listing the class twice reports an allocation of 4 for
  // them.
  dst.c.CopyAnnoFrom(&src.c, {3, 3}, false);  // a class listed twice reserves twice
  EXPECT_EQ(dst.c.NumAnnos(), 2);
  EXPECT_EQ(dst.c.NumAllocAnno(), 4);
}

TEST(ChartCopyAnno, FromItself) {
  AnnoChart a;
  // An append from itself copies each of the four annotations once, so the copy of item 3 lands at
  // index 7.
  a.c.CopyAnnoFrom(&a.c, {}, true);
  ASSERT_EQ(a.c.NumAnnos(), 8);
  EXPECT_EQ(a.c.GetAnnoLongText(7), "annotation text 3");
  // With source and target the same list, a replace leaves no annotations.
  a.c.CopyAnnoFrom(&a.c, {}, false);
  EXPECT_EQ(a.c.NumAnnos(), 0);
}
}  // namespace
