/*
 * Tests for TCustomTextLabel: its defaults, which setters raise OnChange, Assign, and the layout
 * of the XML it writes. They also check that positions and every other property survive a write
 * and read, how reading chooses among several labels by id, and how damaged elements are handled.
 * A closing property test writes arbitrary texts through a label's caption and a TStringArray cell
 * and reads them back. Each file goes through Write and Read, which open and close a TTextFile per
 * call, so nothing is left open between a write and the read after it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DOV_textlabel.h"
#include "TestSupport.h"
#include "TextFile.h"

namespace {

// Append keeps labels already in the file so several can share one document, as the id test needs;
// otherwise Rewrite empties the file first. Closing flushes the file before any test reads it.
void Write(TCustomTextLabel& l, const String& file, bool header, const String& id, Integer indent,
           bool append = false) {
  TTextFile f(file);
  if (append)
    f.Append();
  else
    f.Rewrite();
  l.WriteToOpenXMLFile(f, header, id, indent);
  f.CloseFile();
}

// Reset reads from the start, so the reader scans every label in the file for the id. The file is
// closed whichever verdict the reader returns.
bool Read(TCustomTextLabel& l, const String& file, const String& id) {
  TTextFile f(file);
  f.Reset();
  const bool ok = l.ReadFromOpenXMLFile(f, id);
  f.CloseFile();
  return ok;
}

std::vector<String> Lines(const String& text) { return SplitTextLines(text); }

}  // namespace

// The values a label has before any setter is called.
TEST(TextLabel, Defaults) {
  TCustomTextLabel l;
  EXPECT_EQ(l.PosX(), 100);
  EXPECT_EQ(l.PosY(), 10);
  EXPECT_EQ(l.Layer(), 1);
  EXPECT_EQ(l.ColorShadow(), 0x808080);
  EXPECT_EQ(l.Alignment(), taCenter);
  EXPECT_EQ(l.VerticalAlignment(), vaBottom);
  EXPECT_EQ(l.ColorBkg(), 0xC0C0C0);
  EXPECT_EQ(l.Mode(), tlsimple);
  EXPECT_TRUE(l.Visible());
  EXPECT_FALSE(l.Transparent());
  EXPECT_EQ(l.Font()->Color(), clBlack);
}

TEST(TextLabel, SettersFireAndCheckWhatTheyMust) {
  TCustomTextLabel l;
  int fired = 0;
  l.OnChange = [&](TObject* s) {
    EXPECT_EQ(s, &l);
    ++fired;
  };
  // Layers 0 and 17 lie outside 1..16, so both calls are rejected without firing, and the layer
  // stays at its default of 1.
  l.SetTxtLblLayer(0);
  l.SetTxtLblLayer(17);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(l.Layer(), 1);
  l.SetTxtLblLayer(16);
  EXPECT_EQ(l.Layer(), 16);
  // Setting the position to the value it already has still fires, so the count is 2: one for layer
  // 16 and one here.
  l.SetTxtLblPosX(l.PosX());
  EXPECT_EQ(fired, 2);
  // Tabs and carriage returns become blanks, while line feeds stay as line breaks.
  l.SetTxtLblCaption("a\tb\nc\rd");
  EXPECT_EQ(l.Caption(), "a b\nc d");
  TFont f;
  f.SetName("DejaVu Serif");
  f.SetSize(14);
  TFont* own = l.Font();
  // The label copies the font's properties into its own font object and does not take the pointer,
  // so the object's address is unchanged. The caption and the font each fire once, bringing the
  // count to 4.
  l.SetTxtLblFont(&f);
  EXPECT_EQ(l.Font(), own);  // the label keeps its font object
  EXPECT_EQ(own->Size(), 14);
  EXPECT_EQ(fired, 4);
}

TEST(TextLabel, AssignCopiesTheHandler) {
  TCustomTextLabel a, b;
  int firedA = 0;
  a.OnChange = [&](TObject*) { ++firedA; };
  a.SetTxtLblCaption("x");
  a.SetTxtLblScreenPos(tlamBoth);
  firedA = 0;
  // Assign copies the OnChange handler along with the properties. Assign itself fires nothing, but
  // a later change to b runs a's handler.
  b.Assign(&a);
  EXPECT_EQ(firedA, 0);
  EXPECT_EQ(b.Caption(), "x");
  EXPECT_EQ(b.AttachToData(), tlamBoth);
  b.SetTxtLblVisible(false);
  EXPECT_EQ(firedA, 1);
  TFont font;
  EXPECT_THROW(b.Assign(&font), EAssignError);
}

// The expected lines show the layout: each element on its own line, children indented two blanks
// deeper than the label tag, and lines ending in CR LF. The style set is written in a fixed order,
// however it was built.
TEST(TextLabel, WriterLayout) {
  testsupport::TempDir dir;
  TCustomTextLabel l;
  l.SetTxtLblPosX(123.456);
  l.SetTxtLblPosY(-0.5);
  l.SetTxtLblColorBrd(static_cast<TColor>(0x00FF8040));
  l.SetTxtLblColorBkg(clBtnFace);
  l.SetTxtLblCaption("Hi");
  l.Font()->SetStyle(TFontStyles{fsUnderline, fsBold});
  Write(l, "l.xml", true, "Lbl1", 0);
  const std::vector<String> expected = {
      " <?xml version=\"1.0\"?>",
      "",
      " <!-- TCustomTextLabel / RIZ Ovavavude Rarev -->",
      " <custtextlbl sig=\"ZUDUZidad\" vers=\"1.0\" id=\"Lbl1\">",
      "   <posxy x=123.456 y=-5.000E-0001 />",
      "   <caption>Hi</caption>",
      "   <colors brd=$FF8040 bg=$00000F shdw=$808080 />",
      "   <shadowofs dx=0 dy=0 />",
      "   <layer val=1 />",
      "   <transparent val=0 />",
      "   <visible val=1 />",
      "   <alignment horiz=taCenter vert=vaBottom />",
      "   <attachmode val=tlamNone />",
      "   <font name=\"MS Sans Serif\" size=8 color=$000000 style=\"fsBold fsUnderline\" />",
      "   <style val=tlsimple />",
      " </custtextlbl>"};
  EXPECT_EQ(Lines(dir.read("l.xml")), expected);
  EXPECT_NE(dir.read("l.xml").find("\r\n"), String::npos);
  // An indent of 400 yields only 255 leading blanks, so the writer caps the indent.
  Write(l, "l.xml", false, "x", 400);
  EXPECT_EQ(Lines(dir.read("l.xml"))[1].find_first_not_of(' '), 255u);
}

// A position is written in the 12-character exponent form where that reads back as the value
// itself, else as its shortest exact digits, and read back as it was: a label keeps its place
// at any zoom, near the ends of the double range and at -0.
TEST(TextLabel, PositionsComeBackExactly) {
  struct Case {
    double x;
    // Positive values in exponent form carry a leading blank in the sign's place.
    const char* text;  // as the file holds it
  };
  const double max = std::numeric_limits<double>::max();
  const Case cases[] = {
      {100, " 1.000E+0002"},
      {-0.5, "-5.000E-0001"},
      {123.456, "123.456"},
      {1420.4057, "1420.4057"},
      {3.5e-26, " 3.500E-0026"},
      {1.380649e-23, "1.380649e-23"},
      {1.2345678e40, "1.2345678e+40"},
      {max, "1.7976931348623157e+308"},
      {-max, "-1.7976931348623157e+308"},
      {4.9e-324, " 4.941E-0324"},
      {-0.0, "-0.000E+0000"},
  };
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TCustomTextLabel l, back;
    l.SetTxtLblPosX(c.x);
    // Y takes the negated value so each case also tests the opposite sign, including +0 against
    // -0.
    l.SetTxtLblPosY(-c.x);
    Write(l, "l.xml", false, "", 2);
    EXPECT_NE(dir.read("l.xml").find(String("<posxy x=") + c.text + " y="), String::npos)
        << dir.read("l.xml");
    ASSERT_TRUE(Read(back, "l.xml", ""));
    EXPECT_EQ(back.PosX(), c.x);
    // EXPECT_EQ treats 0.0 and -0.0 as equal, so the sign bit is compared separately.
    EXPECT_EQ(std::signbit(back.PosX()), std::signbit(c.x));
    EXPECT_EQ(back.PosY(), -c.x);
    EXPECT_EQ(std::signbit(back.PosY()), !std::signbit(c.x));
  }
}

TEST(TextLabel, ReadsTheLabelWithTheRightId) {
  testsupport::TempDir dir;
  TCustomTextLabel one, two;
  one.SetTxtLblCaption("first");
  two.SetTxtLblCaption("second");
  Write(one, "l.xml", true, "Lbl1", 1);
  Write(two, "l.xml", false, "LBL2", 1, true);
  TCustomTextLabel l;
  // Ids match without regard to case: "Lbl2" finds the label written as "LBL2".
  ASSERT_TRUE(Read(l, "l.xml", "Lbl2"));
  EXPECT_EQ(l.Caption(), "second");
  // An empty id takes the first label in the file.
  ASSERT_TRUE(Read(l, "l.xml", ""));
  EXPECT_EQ(l.Caption(), "first");
  int fired = 0;
  l.OnChange = [&](TObject*) { ++fired; };
  // When no label carries the id, Read returns false and does not fire OnChange. A successful read
  // fires exactly once.
  EXPECT_FALSE(Read(l, "l.xml", "Lbl3"));
  EXPECT_EQ(fired, 0);
  ASSERT_TRUE(Read(l, "l.xml", "lbl1"));
  EXPECT_EQ(fired, 1);
}

TEST(TextLabel, DamagedElements) {
  testsupport::TempDir dir;
  // The head's id "a" matches the "A" passed to Read. Each body completes or damages the element
  // after it.
  const String head = "<custtextlbl sig=\"ZUDUZidad\" vers=\"1.0\" id=\"a\">\r\n";
  struct Case {
    String body;
    bool ok;
    String caption;
    Integer layer;
    const char* why;
  };
  const Case cases[] = {
      {"<caption>a > b</caption>\r\n<colors brd=$0000FF bg=$00FF00 shdw=$FF0000 />\r\n"
       "</custtextlbl>\r\n",
       true, "a > b", 1, "a greater-than sign in the caption keeps what follows"},
      {"<layer val=40 />\r\n<caption>x</caption></custtextlbl>", true, "x", 1,
       "a layer outside 1..16 is ignored"},
      {"<layer val=7 />\r\n<caption>cut", false, "old", 1, "cut short: nothing changes"},
      {"<layer val=7 />\r\n", false, "old", 1, "no closing tag"},
      {"<!-- note --><unknown a=1 /><layer val=3 /></custtextlbl>", true, "old", 3,
       "unknown tags are passed over"},
  };
  for (const Case& c : cases) {
    dir.write("d.xml", head + c.body);
    TCustomTextLabel l;
    // Every case starts from caption "old" and the default layer 1, so a result that still shows
    // them proves nothing was taken over.
    l.SetTxtLblCaption("old");
    // In the cut-short cases the layer 7 that was read is not applied either. A label changes only
    // when its closing tag is reached.
    EXPECT_EQ(Read(l, "d.xml", "A"), c.ok) << c.why;
    EXPECT_EQ(l.Caption(), c.caption) << c.why;
    EXPECT_EQ(l.Layer(), c.layer) << c.why;
  }
  // The first case is read again to check that its three colours arrive as the TColor constants
  // the file spells.
  dir.write("d.xml", head + cases[0].body);
  TCustomTextLabel l;
  ASSERT_TRUE(Read(l, "d.xml", ""));
  EXPECT_EQ(l.ColorBorder(), clRed);
  EXPECT_EQ(l.ColorBkg(), clLime);
  EXPECT_EQ(l.ColorShadow(), clBlue);
}

// ---- round trips
// ---------------------------------------------------------------------------------

struct LabelCase {
  // One value per label property. Each is set through its setter and compared after the round
  // trip.
  Double x, y;
  Integer layer, dx, dy;
  TColor shadow, bkg, border, fontColor;
  TAlignment align;
  TVerticalAlignment valign;
  TTxtLblAttachMode attach;
  bool transparent, visible;
  String caption, fontName;
  Integer fontSize;
  TFontStyles style;
  TTxtLblMode mode;
};

class TextLabelRoundTrip : public ::testing::TestWithParam<LabelCase> {};

TEST_P(TextLabelRoundTrip, EveryPropertyComesBack) {
  const LabelCase c = GetParam();
  TCustomTextLabel l;
  l.SetTxtLblPosX(c.x);
  l.SetTxtLblPosY(c.y);
  l.SetTxtLblLayer(c.layer);
  l.SetTxtLblShadowDx(c.dx);
  l.SetTxtLblShadowDy(c.dy);
  l.SetTxtLblColorShadow(c.shadow);
  l.SetTxtLblColorBkg(c.bkg);
  l.SetTxtLblColorBrd(c.border);
  l.SetTxtLblAlignment(c.align);
  l.SetTxtLblVertAlignment(c.valign);
  l.SetTxtLblScreenPos(c.attach);
  l.SetTxtLblTranspar(c.transparent);
  l.SetTxtLblVisible(c.visible);
  l.SetTxtLblCaption(c.caption);
  l.Font()->SetName(c.fontName);
  l.Font()->SetSize(c.fontSize);
  l.Font()->SetColor(c.fontColor);
  l.Font()->SetStyle(c.style);
  l.SetTxtLblMode(c.mode);
  testsupport::TempDir dir;
  // The label is written with a header, id "RT" and indent 3, then read back with the id in
  // another case.
  Write(l, "rt.xml", true, "RT", 3);
  TCustomTextLabel b;
  ASSERT_TRUE(Read(b, "rt.xml", "rt"));
  EXPECT_EQ(b.PosX(), c.x);
  EXPECT_EQ(b.PosY(), c.y);
  EXPECT_EQ(b.Layer(), c.layer);
  EXPECT_EQ(b.ShadowDx(), c.dx);
  EXPECT_EQ(b.ShadowDy(), c.dy);
  EXPECT_EQ(b.ColorShadow(), c.shadow);
  EXPECT_EQ(b.ColorBkg(), c.bkg);
  EXPECT_EQ(b.ColorBorder(), c.border);
  EXPECT_EQ(b.Alignment(), c.align);
  EXPECT_EQ(b.VerticalAlignment(), c.valign);
  EXPECT_EQ(b.AttachToData(), c.attach);
  EXPECT_EQ(b.Transparent(), c.transparent);
  EXPECT_EQ(b.Visible(), c.visible);
  EXPECT_EQ(b.Caption(), c.caption);
  EXPECT_EQ(b.Font()->Name(), c.fontName);
  EXPECT_EQ(b.Font()->Size(), c.fontSize);
  EXPECT_EQ(b.Font()->Color(), c.fontColor);
  // The style sets are compared with == inside EXPECT_TRUE, not with EXPECT_EQ.
  EXPECT_TRUE(b.Font()->Style() == c.style);
  EXPECT_EQ(b.Mode(), c.mode);
}

// Positions of four significant digits and colours without a high byte survive exactly.
INSTANTIATE_TEST_SUITE_P(
    Labels, TextLabelRoundTrip,
    ::testing::Values(LabelCase{100, 10, 1, 0, 0, 0x808080, 0xC0C0C0, 0, 0, taCenter, vaBottom,
                                tlamNone, false, true, "", "DejaVu Sans", 8, TFontStyles{},
                                tlsimple},
                      LabelCase{-2.5e-7, 1.25e300, 16, -3, 4, 0x123456, 0xFEDCBA, 0x0000FF,
                                0x00FF00, taRightJustify, vaTop, tlamBoth, true, false,
                                "Two\nlines <b> & \"q\"", "DejaVu Serif", 12,
                                TFontStyles{fsBold, fsItalic, fsUnderline, fsStrikeOut}, tlShadow},
                      LabelCase{0, -1, 7, 2, -2, 0, 0xFFFFFF, 0x808080, 0xABCDEF, taLeftJustify,
                                vaCenter, tlamYOnly, true, true,
                                "\xC3\xBC"
                                "ber 5 > 3",
                                "DejaVu Sans Mono", 20, TFontStyles{fsItalic}, tlBox}));

// ---- texts in the library's documents ------------------------------------------------------

#include <rapidcheck/gtest.h>

#include "DOV_dstruct.h"

// A text a document holds as an element's contents (a label's caption, a string array's cell)
// comes back as written, whatever it holds: the tag scanner's own marks ("<", ">", "&", a
// closing tag, an escape written out), line feeds, blanks at either end, any script.
RC_GTEST_PROP(DocumentTexts, ComeBackAsWritten, ()) {
  // The pieces include the scanner's own marks, escapes written out literally, the closing tags of
  // both element kinds, multi-byte UTF-8 and a line feed.
  static const std::vector<String> kPieces = {
      "a", "7", " ", "  ", "<", ">", "&", "&amp;", "&#10;", "&lt", "</caption>", "</cell>",
      "<cell ix=\"1\" iy=\"1\">", "\"", "ü", "–", "日本", "😀", "\n", "=", "/>"};
  // inRange excludes its upper end, so a text joins one to seven pieces.
  const auto pieces = *rc::gen::container<std::vector<String>>(
      static_cast<std::size_t>(*rc::gen::inRange(1, 8)), rc::gen::elementOf(kPieces));
  String text;
  for (const String& p : pieces) text += p;
  testsupport::TempDir dir;
  const String file = (dir.path() / "doc.xml").string();

  TCustomTextLabel label;
  label.SetTxtLblCaption(text);
  Write(label, file, true, "L", 0);
  TCustomTextLabel back;
  RC_ASSERT(Read(back, file, "L"));
  // The comparison uses the caption the setter stored, not the raw text, so only the writer and
  // reader are under test.
  RC_ASSERT(back.Caption() == label.Caption());

  TStringArray strings(nullptr);
  // Only cell (1,2) receives the text, and the other cells stay empty around it.
  strings.Resize(2, 2);
  strings.SetString(1, 2, text);
  // The array's document overwrites the label's file, so the load reads only the array.
  strings.SaveAsXMLFile(file, "S");
  TStringArray read(nullptr);
  RC_ASSERT(read.LoadFromXMLFile(file, "S"));
  RC_ASSERT(read.GetString(1, 2) == strings.GetString(1, 2));
}
