// The metafile canvas: what is drawn on it becomes a well-formed EMF file that an independent
// reader (libemf2svg) turns into the same lines, shapes and texts; the mapping and the clip
// reach the file in the units the format defines.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <tuple>
#include <string>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QGlyphRun>
#include <QFontMetrics>
#include <QString>
#include <QTextLayout>

#include "ClipboardPictures.h"
#include "Clipbrd.h"
#include "DocumentReaders.h"
#include "GraphicsQt.h"
#include "Metafile.h"
#include "TestSupport.h"

namespace {

std::uint32_t U32(const String& b, size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
std::int32_t I32(const String& b, size_t at) { return static_cast<std::int32_t>(U32(b, at)); }

struct Record {
  std::uint32_t type;
  size_t offset, size;
};

// The records of a file, checking the framing every reader relies on: sizes that are
// multiples of 4 and add up to the header's byte count, the record count, EOF last.
std::vector<Record> Records(const String& emf) {
  std::vector<Record> out;
  EXPECT_GE(emf.size(), 108u);
  if (emf.size() < 108) return out;
  EXPECT_EQ(U32(emf, 0), 1u);            // header first
  EXPECT_EQ(U32(emf, 40), 0x464D4520u);  // " EMF"
  EXPECT_EQ(U32(emf, 48), emf.size());   // bytes
  for (size_t at = 0; at + 8 <= emf.size();) {
    const std::uint32_t type = U32(emf, at), size = U32(emf, at + 4);
    EXPECT_EQ(size % 4, 0u) << "record " << type;
    if (size < 8 || at + size > emf.size()) {
      ADD_FAILURE() << "record " << type << " at " << at << " overruns the file";
      break;
    }
    out.push_back({type, at, size});
    at += size;
  }
  EXPECT_EQ(U32(emf, 52), out.size());  // records
  EXPECT_FALSE(out.empty() || out.back().type != 14) << "EOF last";
  return out;
}

std::vector<const Record*> OfType(const std::vector<Record>& rs, std::uint32_t type) {
  std::vector<const Record*> out;
  for (const Record& r : rs)
    if (r.type == type) out.push_back(&r);
  return out;
}

// A text record as a reader takes it: the face of the font selected for it, its options, its
// reference point, its rectangle, its characters and their advances.
struct TextRecord {
  std::string face;
  std::uint32_t options;
  TPoint at;
  TRect box;
  std::u16string chars;
  std::vector<std::int32_t> advances;
  int width() const {
    int w = 0;
    for (const std::int32_t a : advances) w += a;
    return w;
  }
};
std::vector<TextRecord> TextRecords(const String& emf) {
  std::map<std::uint32_t, std::string> fonts;
  std::string face;
  std::vector<TextRecord> out;
  for (const Record& r : Records(emf)) {
    const size_t at = r.offset;
    if (r.type == 82) {  // a font: its handle, then the logical font with the face at byte 28
      std::u16string name;
      for (size_t i = 0; i < 32; ++i) {
        std::uint16_t u = 0;
        std::memcpy(&u, emf.data() + at + 12 + 28 + 2 * i, 2);
        if (u == 0) break;
        name += static_cast<char16_t>(u);
      }
      fonts[U32(emf, at + 8)] = QString::fromStdU16String(name).toStdString();
    }
    if (r.type == 37 && fonts.count(U32(emf, at + 8))) face = fonts[U32(emf, at + 8)];
    if (r.type != 84) continue;
    TextRecord t{face,
                 U32(emf, at + 52),
                 TPoint{I32(emf, at + 36), I32(emf, at + 40)},
                 TRect{I32(emf, at + 56), I32(emf, at + 60), I32(emf, at + 64), I32(emf, at + 68)},
                 {},
                 {}};
    const std::uint32_t n = U32(emf, at + 44);
    for (std::uint32_t i = 0; i < n; ++i) {
      std::uint16_t u = 0;
      std::memcpy(&u, emf.data() + at + U32(emf, at + 48) + 2 * i, 2);
      t.chars += static_cast<char16_t>(u);
      t.advances.push_back(I32(emf, at + U32(emf, at + 72) + 4 * i));
    }
    out.push_back(t);
  }
  return out;
}

// The header's bounds (device units, inclusive).
TRect Bounds(const String& emf) {
  return TRect{I32(emf, 8), I32(emf, 12), I32(emf, 16), I32(emf, 20)};
}

void DrawScene(TCanvas* c) {
  c->Pen()->SetColor(clRed);
  c->MoveTo(10, 10);
  c->LineTo(190, 10);
  const TPoint zigzag[4] = {{10, 90}, {60, 40}, {110, 90}, {160, 40}};
  c->Polyline(zigzag, 4);
  c->Pen()->SetColor(clBlue);
  c->Brush()->SetColor(clYellow);
  c->Rectangle(20, 100, 80, 140);
  c->Ellipse(100, 100, 160, 140);
  const TPoint triangle[3] = {{170, 100}, {195, 140}, {170, 140}};
  c->Polygon(triangle, 3);
  c->Brush()->SetStyle(bsClear);
  c->Font()->SetColor(clGreen);
  c->TextOut(20, 150, "Flux 42");
  c->SetPixel(5, 5, clBlack);
}

}  // namespace

TEST(Metafile, TheReaderRedrawsLinesShapesAndTexts) {
  TMetafile mf;
  {
    TMetafileCanvas c(&mf);
    DrawScene(&c);
  }
  const std::vector<Record> rs = Records(mf.Data());
  EXPECT_EQ(OfType(rs, 87).size(), 2u);  // the line and the zigzag as polylines
  EXPECT_EQ(OfType(rs, 86).size(), 1u);  // the triangle
  EXPECT_EQ(OfType(rs, 43).size(), 1u);
  EXPECT_EQ(OfType(rs, 42).size(), 1u);
  ASSERT_EQ(OfType(rs, 84).size(), 1u);
  // From the pixel to the triangle's corner and the text cell's bottom.
  TBitmap probe(1, 1);
  const TSize cell = probe.Canvas()->TextExtent("Flux 42");
  EXPECT_EQ(Bounds(mf.Data()), (TRect{5, 5, 195, 150 + cell.cy - 1}));

  const std::string svg = testsupport::EmfToSvg(mf.Data());
  ASSERT_FALSE(svg.empty());
  EXPECT_NE(svg.find("Flux 42"), std::string::npos) << svg;
  EXPECT_NE(svg.find("M 10.0000,10.0000 L 190.0000,10.0000"), std::string::npos) << svg;
  EXPECT_NE(svg.find("L 60.0000,40.0000 L 110.0000,90.0000 L 160.0000,40.0000"), std::string::npos);
  EXPECT_EQ(testsupport::CountOf(svg, "stroke=\"#FF0000\""), 2);
  EXPECT_EQ(testsupport::CountOf(svg, "<rect"), 1);
  EXPECT_EQ(testsupport::CountOf(svg, "<ellipse"), 1);
  EXPECT_EQ(testsupport::CountOf(svg, "fill=\"#FFFF00\""), 3) << "rectangle, ellipse, triangle";
}

// A text becomes one record per stretch that one face draws on the screen in one direction,
// left to right, each naming its face (the font's, or its fallback face for the characters the
// font lacks) and starting where the one before it ends, so that a reader draws every
// character with a face that has it, where the screen shows it. A record's advances are those
// of the text as the screen draws it: in the text's own order, one per UTF-16 unit; together
// they add up to the width the screen gives the text, for right-to-left and joining scripts
// too. A record that reads right to left says so and runs from a right-to-left letter to one;
// what the screen draws beside such letters in their direction (blanks, punctuation) stands in
// records of its own. The reader keeps the characters as typed, at their place.
TEST(Metafile, TextAdvancesAreThoseOfTheShapedText) {
  struct Stretch {
    const char* face;
    const char* text;
    bool rightToLeft = false;
  };
  struct Case {
    const char* what;
    const char* text;
    std::vector<Stretch> stretches;  // left to right
    const char* name = "Arial";
    int size = 8;
  };
  const char* sans = "Liberation Sans";
  const char* dejaVu = "DejaVu Sans";
  const Case cases[] = {
      {"latin", "Flux 42", {{sans, "Flux 42"}}},
      {"hebrew", "\u05D0\u05D5", {{sans, "\u05D0\u05D5", true}}},
      {"arabic, joined", "\u0628\u0628\u0628", {{dejaVu, "\u0628\u0628\u0628", true}}},
      {"arabic word", "\u0633\u0644\u0627\u0645", {{dejaVu, "\u0633\u0644\u0627\u0645", true}}},
      {"mixed directions",
       "S \u05D0\u05D1\u05D2 42 \u0628\u0628 end",
       {{sans, "S "},
        {dejaVu, "\u0628\u0628", true},
        {sans, " "},
        {sans, "42"},
        {sans, " "},
        {sans, "\u05D0\u05D1\u05D2", true},
        {sans, " end"}}},
      {"beyond 16 bits", "a\U0001F600b", {{sans, "a"}, {dejaVu, "\U0001F600"}, {sans, "b"}}},
      {"composed mark", "a\u0301b", {{sans, "a\u0301b"}}},
      {"arabic from the fallback face, 20 pt",
       "\u0633\u0633\u0633",
       {{dejaVu, "\u0633\u0633\u0633", true}},
       "Arial",
       20},
      {"arabic word, 20 pt",
       "\u0633\u0644\u0627\u0645",
       {{dejaVu, "\u0633\u0644\u0627\u0645", true}},
       "Arial",
       20},
      {"arabic marks",
       "\u0628\u064E\u0628\u0650",
       {{dejaVu, "\u0628\u064E\u0628\u0650", true}},
       "Arial",
       16},
      {"a symbol from the fallback face",
       "x \u2245 y",
       {{"Liberation Serif", "x "}, {dejaVu, "\u2245"}, {"Liberation Serif", " y"}},
       "Times New Roman",
       14},
      {"hebrew first, then a number",
       "\u05E9\u05DC\u05D5\u05DD, 42",
       {{sans, "42"}, {sans, " "}, {sans, ","}, {sans, "\u05E9\u05DC\u05D5\u05DD", true}},
       "Arial",
       12},
      // The year in Arabic and in Arabic-Indic digits: the number at the left end, the word
      // for "year" at the right; the letters and the Arabic-Indic digits from the fallback face.
      {"arabic with both kinds of digits",
       "\u0633\u0646\u0629 \u0662\u0660\u0662\u0664 \u0648 2025",
       {{sans, "2025"},
        {sans, " "},
        {dejaVu, "\u0648", true},
        {sans, " "},
        {dejaVu, "\u0662\u0660\u0662\u0664"},
        {sans, " "},
        {dejaVu, "\u0633\u0646\u0629", true}},
       "Arial",
       12},
      {"a monospaced text",
       "x \u2245 0",
       {{"Liberation Mono", "x "}, {"DejaVu Sans Mono", "\u2245"}, {"Liberation Mono", " 0"}},
       "Courier New",
       10},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TBitmap screen(1, 1);
    TMetafile mf;
    {
      TMetafileCanvas c(&mf);
      for (TCanvas* cv : {static_cast<TCanvas*>(&c), screen.Canvas()}) {
        cv->Font()->SetName(k.name);
        cv->Font()->SetSize(k.size);
      }
      c.Brush()->SetStyle(bsClear);
      c.TextOut(10, 20, k.text);
    }
    const String& emf = mf.Data();
    const std::vector<TextRecord> texts = TextRecords(emf);
    EXPECT_EQ(texts.size(), k.stretches.size());
    const std::string svg = testsupport::EmfToSvg(emf);
    int x = 10;
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < std::min(texts.size(), k.stretches.size()); ++i) {
      SCOPED_TRACE(i);
      const TextRecord& t = texts[i];
      const Stretch& want = k.stretches[i];
      EXPECT_EQ(t.face, want.face);
      // The characters themselves, in the order typed.
      EXPECT_EQ(t.chars, QString::fromUtf8(want.text).toStdU16String());
      EXPECT_EQ(t.options & 0x80u, want.rightToLeft ? 0x80u : 0u) << "right-to-left reading";
      EXPECT_EQ(t.at, (TPoint{x, 20}));
      for (const std::int32_t dx : t.advances) EXPECT_GE(dx, 0);
      EXPECT_EQ(t.box, (TRect{x, 20, x + t.width(), 20 + screen.Canvas()->TextHeight(k.text)}));
      x += t.width();
      sum += t.width();
      const std::string at = "x=\"" + std::to_string(t.at.X) + ".0000\"";
      const std::regex element("<text[^>]*font-family=\"" + std::string(want.face) + "\"[^>]*" +
                               at + "[^>]*><!\\[CDATA\\[" + want.text + "\\]\\]>");
      EXPECT_TRUE(std::regex_search(svg, element)) << svg;
    }
    if (texts.size() == k.stretches.size()) {
      EXPECT_EQ(sum, screen.Canvas()->TextWidth(k.text));
    }
  }
}

namespace {
// The pieces captions are made of: Latin letters (some with a mark), digits, blanks, brackets,
// Hebrew and Arabic letters (some with a vowel mark), and the invisible formatting characters.
const std::vector<std::u32string>& CaptionPieces() {
  static const std::vector<std::u32string> out = [] {
    std::vector<std::u32string> v;
    for (const char32_t c :
         std::u32string(U"Fluxy 012 ()[]\u05E9\u05DE\u05D0\u0628\u0633\u0644\u0627"))
      v.push_back(std::u32string(1, c));
    // Joiners join letters and soft hyphens split words: they stand after letters (and, as
    // typed, anywhere: below).
    for (const char32_t* p : {U"e\u0301", U"\u05D1\u05B8", U"\u0628\u064E", U"y\u200D",
                              U"\u0633\u200C", U"\u05E9\u200D", U"\u0644\u200D", U"n\u00AD"})
      v.push_back(p);
    // Characters of several code points that show several glyphs where no face joins them:
    // sequences joined by ZWJ, flags, keycaps; and a mark after a tab, which stands on the
    // tab's room.
    for (const char32_t* p : {U"\U0001F3F3\uFE0F\u200D\U0001F308", U"\U0001F469\u200D\U0001F4BB",
                              U"\U0001F1E9\U0001F1EA", U"\U0001F1FA\U0001F1F8", U"1\uFE0F\u20E3",
                              U"#\u20E3", U"\t\u0301", U"\t"})
      v.push_back(p);
    // Those that stand before a number and span it are signs, drawn: not formatting.
    const auto sign = [](char32_t c) {
      return (c >= 0x0600 && c <= 0x0605) || c == 0x06DD || c == 0x070F || c == 0x0890 ||
             c == 0x0891 || c == 0x08E2 || c == 0x110BD || c == 0x110CD;
    };
    // Each also stands alone, after anything (a joiner after a blank or a bracket, a soft
    // hyphen at the text's end, an override turning letters against their direction).
    for (char32_t c = 1; c <= QChar::LastValidCodePoint; ++c)
      if (QChar::category(c) == QChar::Other_Format && !sign(c)) v.push_back(std::u32string(1, c));
    return v;
  }();
  return out;
}

bool Invisible(char32_t c) { return QChar::category(c) == QChar::Other_Format; }
bool Joining(char32_t c) { return c >= 0x0600 && c < 0x0700 && !Invisible(c); }

// Where each record's characters stand in the text: each unit in one record at most, a
// bracket read right to left mirrored, the soft hyphen that ends the text as the hyphen shown;
// records that take room stand in the order Line (Qt's layout of the text) shows their
// characters in. Empty when they do not.
std::vector<int> RecordStarts(const QString& Text, const std::vector<TextRecord>& Records,
                              const QTextLine& Line) {
  const auto Middle = [&](int At, const TextRecord& r) {
    double sum = 0;
    for (int u = At; u < At + static_cast<int>(r.chars.size()); ++u)
      sum += Line.cursorToX(u, QTextLine::Leading) + Line.cursorToX(u, QTextLine::Trailing);
    return sum / (2.0 * static_cast<double>(std::max<std::size_t>(r.chars.size(), 1)));
  };
  bool ordering = true;  // (dropped when no placement keeps the order)
  const auto Holds = [&](const TextRecord& r, int At) {
    if (At + static_cast<int>(r.chars.size()) > Text.size()) return false;
    for (std::size_t k = 0; k < r.chars.size(); ++k) {
      const int u = At + static_cast<int>(k);
      const char16_t c = Text.at(u).unicode(), held = r.chars[k];
      const bool hyphen = c == 0xAD && u + 1 == Text.size() && held == u'-';
      if (held != c && held != QChar::mirroredChar(c) && !hyphen) return false;
    }
    return true;
  };
  std::vector<int> starts(Records.size(), -1);
  std::vector<bool> taken(static_cast<std::size_t>(Text.size()), false);
  int steps = 0;
  const std::function<bool(std::size_t)> Place = [&](std::size_t k) {
    if (k == Records.size()) return true;
    const int n = static_cast<int>(Records[k].chars.size());
    for (int at = 0; at + n <= Text.size() && ++steps < 100000; ++at) {
      if (std::any_of(taken.begin() + at, taken.begin() + at + n, [](bool t) { return t; }) ||
          !Holds(Records[k], at))
        continue;
      bool ordered = true;
      for (std::size_t j = 0; ordering && j < k && ordered && Records[k].width() > 0; ++j)
        if (Records[j].width() > 0 && Records[j].box.Left != Records[k].box.Left)
          ordered = (Records[j].box.Left < Records[k].box.Left) ==
                    (Middle(starts[j], Records[j]) < Middle(at, Records[k]));
      if (!ordered) continue;
      std::fill(taken.begin() + at, taken.begin() + at + n, true);
      starts[k] = at;
      if (Place(k + 1)) return true;
      std::fill(taken.begin() + at, taken.begin() + at + n, false);
    }
    return false;
  };
  if (Place(0)) return starts;
  ordering = false;
  steps = 0;
  std::fill(taken.begin(), taken.end(), false);
  return Place(0) ? starts : std::vector<int>{};
}

// How a reader that takes a text record's advances (as some do) draws the text otherwise than
// the screen (nothing when it draws it alike). It draws each character alone: reading left to
// right at the sum of the advances before it, reading right to left ending there, counted from
// the record's right end (and mirrored, as a bracket reads there). Joining letters take their
// forms from their neighbours, so it draws those of a record that has them as Qt lays the whole
// text out in the record's one face, each character's glyphs at the character's place. Its
// picture is the screen's, give or take a pixel: every dark pixel of either has one of the
// other within a pixel along its row. Invisible formatting characters (direction marks,
// embeddings, overrides and isolates, joiners, zero-width blanks, soft hyphens, invisible
// operators, the byte order mark...) draw nothing and move nothing, after a letter as after a
// blank, a digit or a bracket; the soft hyphen that ends a text is the hyphen the screen
// shows. A letter with its marks is drawn as one.
std::string ReaderDifference(const std::u32string& chars, const char* face, int size) {
  const QString q = QString::fromUcs4(chars.data(), static_cast<qsizetype>(chars.size()));
  const String text = q.toStdString();
  const int X = 20, Y = 10;
  const auto Blank = [&](TBitmap& b) {
    b.SetPixelFormat(pf32bit);
    b.Canvas()->Font()->SetName(face);
    b.Canvas()->Font()->SetSize(size);
    const TSize cell = b.Canvas()->TextExtent(text);
    b.SetSize(cell.cx + 2 * X, cell.cy + 2 * Y);
    b.Canvas()->Brush()->SetStyle(bsSolid);
    b.Canvas()->Brush()->SetColor(clWhite);
    b.Canvas()->FillRect(TRect{0, 0, b.Width(), b.Height()});
    b.Canvas()->Brush()->SetStyle(bsClear);
  };
  TBitmap screen, reader;
  Blank(screen);
  Blank(reader);
  screen.Canvas()->TextOut(X, Y, text);
  TMetafile mf;
  {
    TMetafileCanvas c(&mf);
    c.Font()->SetName(face);
    c.Font()->SetSize(size);
    c.Brush()->SetStyle(bsClear);
    c.TextOut(X, Y, text);
  }
  const std::vector<TextRecord> records = TextRecords(mf.Data());
  // Qt's layout of the whole text in one face (a record's), unhinted as the canvas draws, on
  // one line.
  const QFont font = ToQFont(*reader.Canvas()->Font());
  const int baseline = Y + QFontMetrics(font).ascent();
  std::map<std::string, std::unique_ptr<QTextLayout>> layouts;
  const auto LaidOutIn = [&](const std::string& Face) -> const QTextLayout& {
    auto& layout = layouts[Face];
    if (!layout) {
      QFont f = font;
      f.setFamilies({QString::fromStdString(Face)});
      f.setHintingPreference(QFont::PreferNoHinting);
      // An invisible formatting character the face lacks stands there as one of no width of
      // its direction class, which the face has (Qt would show its missing-glyph box).
      const QFontMetrics metrics(f);
      QString laid = q;
      for (qsizetype u = 0; u < q.size(); ++u) {
        const char32_t c = q.mid(u, 2).toUcs4().front();
        if (q.at(u).isLowSurrogate() || !Invisible(c) || metrics.inFontUcs4(c)) continue;
        const QChar::Direction d = QChar::direction(c);
        const char16_t blank = d == QChar::DirL    ? 0x200E
                               : d == QChar::DirR  ? 0x200F
                               : d == QChar::DirAL ? 0x061C
                               : d == QChar::DirBN ? 0x200B
                                                   : 0;
        if (blank == 0) continue;  // (an embedding, an override or an isolate: Qt applies it)
        laid[u] = QChar(blank);
        if (c > 0xFFFF) laid[u + 1] = QChar(blank);
      }
      layout = std::make_unique<QTextLayout>(laid, f);
      QTextOption option;
      option.setWrapMode(QTextOption::NoWrap);
      option.setFlags(QTextOption::IncludeTrailingSpaces);
      layout->setTextOption(option);
      layout->beginLayout();
      layout->createLine();
      layout->endLayout();
    }
    return *layout;
  };
  const std::vector<int> starts =
      records.empty() ? std::vector<int>{}
                      : RecordStarts(q, records, LaidOutIn(records.front().face).lineAt(0));
  const bool joins = std::any_of(records.begin(), records.end(), [](const TextRecord& r) {
    return std::any_of(r.chars.begin(), r.chars.end(), [](char16_t c) { return Joining(c); });
  });
  if (joins && starts.empty()) return "the records do not hold the text";
  // The characters that show something in records with joining letters: their glyphs that
  // show something in Qt's layout, and where its letter (the widest of them) stands there and
  // in the reader's picture.
  struct TGlyph {
    QRawFont font;
    quint32 index;
    QPointF at;
  };
  struct TPlace {
    std::vector<TGlyph> glyphs;
    double qtX;
    int left, advance;
  };
  std::vector<TPlace> places;
  for (std::size_t n = 0; n < records.size(); ++n) {
    const TextRecord& r = records[n];
    const bool rightToLeft = (r.options & 0x80u) != 0;
    // (Read as stored: a byte order mark at the start is a character of the text.)
    const QString s(reinterpret_cast<const QChar*>(r.chars.data()),
                    static_cast<qsizetype>(r.chars.size()));
    std::u32string units;
    for (const char32_t c : s.toUcs4()) units += c;
    const bool joining = std::any_of(units.begin(), units.end(), Joining);
    // Letters with their marks, in the record's order, each from its first unit's place.
    int before = 0;
    for (qsizetype k = 0; k < s.size();) {
      qsizetype next = k + (s.at(k).isHighSurrogate() ? 2 : 1);
      while (next < s.size() && QChar::isMark(s.at(next).unicode())) ++next;
      int advance = 0;
      for (qsizetype u = k; u < next; ++u) advance += r.advances[static_cast<std::size_t>(u)];
      if (advance < 0) return "an advance of " + std::to_string(advance);
      QString cluster = s.mid(k, next - k);
      const bool invisible = std::ranges::all_of(cluster.toUcs4(), Invisible);
      if (joining && invisible && advance != 0)
        return "an invisible character advances by " + std::to_string(advance);
      if (rightToLeft) cluster[0] = QChar(QChar::mirroredChar(cluster.at(0).unicode()));
      const int left = rightToLeft ? r.box.Right - before - advance : r.at.X + before;
      if (joining && !invisible) {
        // The character's glyphs in Qt's layout, with those of the invisible characters after
        // it (Qt may give a mark to a joiner after it, or, under an override, the letter; the
        // soft hyphen that ends the text shows, in its own record).
        const QTextLine line = LaidOutIn(r.face).lineAt(0);
        int to = starts[n] + static_cast<int>(next);
        while (to < q.size() && Invisible(q.mid(to, 2).toUcs4().front()) &&
               !(to + 1 == q.size() && q.at(to) == QChar(0xAD)))
          to += q.at(to).isHighSurrogate() ? 2 : 1;
        const int from = starts[n] + static_cast<int>(k);
        TPlace place{{}, 0, left, advance};
        double widest = -1;
        for (const QGlyphRun& run : line.glyphRuns(from, to - from)) {
          const QList<quint32> indexes = run.glyphIndexes();
          const QList<QPointF> positions = run.positions();
          const QList<QPointF> advances = run.rawFont().advancesForGlyphIndexes(indexes);
          for (qsizetype g = 0; g < std::min({indexes.size(), positions.size(), advances.size()});
               ++g) {
            if (run.rawFont().boundingRect(indexes[g]).isEmpty()) continue;
            place.glyphs.push_back(
                {run.rawFont(), indexes[g],
                 QPointF(positions[g].x(), positions[g].y() - line.y() - line.ascent())});
            if (advances[g].x() > widest) {
              widest = advances[g].x();
              place.qtX = positions[g].x();
            }
          }
        }
        places.push_back(std::move(place));
      } else if (!invisible) {
        // In the record's face, on the text's baseline.
        TFont* f = reader.Canvas()->Font();
        f->SetName(r.face);
        reader.Canvas()->TextOut(left, baseline - QFontMetrics(ToQFont(*f)).ascent(),
                                 cluster.toStdString());
        f->SetName(face);
      }
      before += advance;
      k = next;
    }
  }
  // Each glyph once (a ligature of two characters), from the place of a character it is drawn
  // for that the record gives room (the first such).
  std::map<std::tuple<QString, quint32, long>, std::size_t> owner;
  std::vector<std::tuple<QString, quint32, long>> order;
  for (std::size_t k = 0; k < places.size(); ++k)
    for (const TGlyph& g : places[k].glyphs) {
      const auto key = std::tuple(g.font.familyName(), g.index, std::lround(g.at.x() * 64));
      const auto [it, added] = owner.emplace(key, k);
      if (added)
        order.push_back(key);
      else if (places[it->second].advance == 0 && places[k].advance > 0)
        it->second = k;
    }
  std::vector<TGlyph> joined;
  for (const auto& key : order) {
    const TPlace& p = places[owner[key]];
    for (const TGlyph& g : p.glyphs)
      if (std::tuple(g.font.familyName(), g.index, std::lround(g.at.x() * 64)) == key) {
        joined.push_back(
            {g.font, g.index,
             QPointF(p.left + std::round(g.at.x() - p.qtX), baseline + std::round(g.at.y()))});
        break;
      }
  }
  const QImage& a = BitmapImage(&screen);
  QImage drawnB = BitmapImage(&reader).copy();
  {
    QPainter painter(&drawnB);
    painter.setPen(Qt::black);
    for (const TGlyph& j : joined) {
      QGlyphRun glyph;
      glyph.setRawFont(j.font);
      glyph.setGlyphIndexes({j.index});
      glyph.setPositions({j.at});
      painter.drawGlyphRun(QPointF(0, 0), glyph);
    }
  }
  const QImage& b = drawnB;
  const auto Dark = [](const QImage& I, int x, int y) {
    return x >= 0 && x < I.width() && qGray(I.pixel(x, y)) < 128;
  };
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      for (const auto& [one, other] : {std::pair(&a, &b), std::pair(&b, &a)}) {
        if (!Dark(*one, x, y)) continue;
        if (!Dark(*other, x - 1, y) && !Dark(*other, x, y) && !Dark(*other, x + 1, y))
          return std::string(one == &a ? "screen" : "reader") + " pixel " + std::to_string(x) +
                 ", " + std::to_string(y) + " alone";
      }
  return {};
}
}  // namespace

RC_GTEST_PROP(Metafile, AReaderOfTheAdvancesDrawsTheTextWhereTheScreenDoes, ()) {
  const auto length = *rc::gen::inRange(1, 20);
  const auto pieces = *rc::gen::container<std::vector<std::u32string>>(
      static_cast<std::size_t>(length), rc::gen::elementOf(CaptionPieces()));
  std::u32string chars;
  for (const std::u32string& p : pieces) chars += p;
  // (Not yet: characters of several code points, or a mark after a tab, in a text that reads
  // right to left anywhere, or that has directional formatting or annotation marks. The face
  // lacks their glyphs, and where the screen shows the boxes right to left, a reader draws a
  // letter with its marks left to right as one whatever the advances say.)
  const bool several = std::ranges::any_of(pieces, [](const std::u32string& p) {
    return p.size() > 1 && (p[0] == U'\t' || p[0] > 0xFFFF || p.back() == U'\u20E3');
  });
  RC_PRE(!several || std::none_of(chars.begin(), chars.end(), [](char32_t c) {
    const QChar::Direction d = QChar::direction(c);
    return d == QChar::DirR || d == QChar::DirAL || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069) || (c >= 0xFFF9 && c <= 0xFFFB);
  }));
  const auto face =
      *rc::gen::elementOf(std::vector<const char*>{"Arial", "Times New Roman", "DejaVu Sans"});
  const auto size = *rc::gen::inRange(6, 36);
  for (const char32_t c : chars) RC_LOG() << std::hex << static_cast<unsigned>(c) << " ";
  RC_LOG() << std::dec << face << " " << size << "\n";
  const std::string difference = ReaderDifference(chars, face, size);
  RC_LOG() << difference;
  RC_ASSERT(difference.empty());
}

// Texts whose characters' glyphs are easily mistaken for one another's: an isolate, a blank and
// a soft hyphen before a pointed letter, reading right to left; a joiner, an invisible operator
// and a blank at one place before a soft hyphen. And texts as typed in captions.
TEST(Metafile, AReaderOfTheAdvancesDrawsTheseTextsWhereTheScreenDoes) {
  const struct {
    std::u32string chars;
    const char* face;
    int size;
  } cases[] = {
      {U"\u05D0\u2068 \u00AD\u05D1\u05B8u\u05DE", "Arial", 8},
      {U"\u05E9\u200D\u2062 \u202C\u00ADu", "Times New Roman", 8},
      // An Arabic word with a soft hyphen, a joiner and a zero-width blank inside it, joined as
      // if they were not there; a soft hyphen at the end, a hyphen; a leading tab's room.
      {U"\u0627\u0644\u00AD\u0642\u200D\u062F\u200B\u0631\u0629", "Arial", 20},
      {U"Flux\u00AD", "Arial", 20},
      {U"\tdB", "Arial", 20},
      // Each emoji of a joined sequence where the screen draws it, and the letter after it; a
      // mark after a tab in the middle of a text.
      {U"a\U0001F3F3\uFE0F\u200D\U0001F308b", "Arial", 20},
      {U"a\t\u0301b", "Arial", 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(
        QString::fromUcs4(c.chars.data(), static_cast<qsizetype>(c.chars.size())).toStdString());
    EXPECT_EQ(ReaderDifference(c.chars, c.face, c.size), "");
  }
}

namespace {
// The dark pixels of a picture.
struct Ink {
  int width = 0, height = 0;
  std::vector<bool> dark;
  explicit Ink(const QImage& Picture) : width(Picture.width()), height(Picture.height()) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) dark.push_back(qGray(Picture.pixel(x, y)) < 128);
  }
  bool at(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height &&
           dark[static_cast<std::size_t>(y) * width + x];
  }
  int count() const { return static_cast<int>(std::count(dark.begin(), dark.end(), true)); }
  // How many of these dark pixels have one of Other's within two pixels (the two pictures
  // place glyphs at whole and at fractional pixels, and round their outlines apart).
  int near(const Ink& Other) const {
    int n = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        if (!at(x, y)) continue;
        bool found = false;
        for (int dy = -2; dy <= 2 && !found; ++dy)
          for (int dx = -2; dx <= 2 && !found; ++dx) found = Other.at(x + dx, y + dy);
        n += found;
      }
    return n;
  }
};

// A text of the SVG picture drawn as an SVG viewer draws it: its characters laid out left to
// right from the left end of its baseline (the picture gives no other direction), in its face
// at its size, unsmoothed.
QImage DrawSvgText(const testsupport::SvgText& Text, QSize Size) {
  QImage picture(Size, QImage::Format_RGB32);
  picture.fill(Qt::white);
  QFont font(QString::fromStdString(Text.family));
  font.setPixelSize(static_cast<int>(std::lround(Text.size)));
  font.setStyleStrategy(QFont::NoAntialias);
  font.setHintingPreference(QFont::PreferNoHinting);
  QTextLayout layout(QString::fromStdString(Text.text), font);
  QTextOption option;
  option.setTextDirection(Qt::LeftToRight);
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  layout.endLayout();
  QPainter painter(&picture);
  painter.setPen(Qt::black);
  layout.draw(&painter, QPointF(Text.x, Text.y - line.ascent()));
  return picture;
}
}  // namespace

// A text that mixes reading directions is written as the screen lays it out: one record for
// each of the screen's visual runs (the letters of one direction, the numbers and words of the
// other embedded in them, brackets taking the direction of what they enclose, the blanks where
// the screen puts them), each at the place the screen draws it. A reader lays each record out
// from its characters alone, here left to right whatever the record asks: every record's ink
// falls on the screen's, and the records together draw all of it.
TEST(Metafile, MixedDirectionTextsStandWhereTheScreenDrawsThem) {
  struct Case {
    const char* text;
    const char* name = "Arial";
    int size = 20;
  };
  const Case cases[] = {
      {"\u0627\u0644\u0642\u062F\u0631\u0629 dB"},                  // unit after an Arabic word
      {"\u0634\u0645\u0633 (Sun) 1420 MHz"},                        // brackets, digits, unit
      {"Flux \u05E9\u05DE\u05E9 \u0634\u0645\u0633 2024"},          // Latin first, digits last
      {" \u05E9\u05DE\u05E9 21 cm "},                               // blanks at both ends
      {"Tsys (\u0627\u0644\u0634\u0645\u0633) = 120 K "},           // Arabic in brackets
      {"[\u0642\u062F\u0631\u0629] -3.5 dB"},                       // brackets at the start
      {"\u05EA\u05D3\u05E8: 1420.4 MHz (H I)"},                     // Latin in brackets at the end
      {"\u0633\u0646\u0629 \u0662\u0660\u0662\u0664 \u0648 2025"},  // both kinds of digits
      {"\u05E9\u05DE\u05E9  \u05D9\u05E8\u05D7   ", "Times New Roman", 16},  // runs of blanks
      {"S/N (\u05E9\u05DE\u05E9) 12 dB", "Courier New", 12},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    TBitmap screen;
    screen.SetPixelFormat(pf32bit);
    TMetafile mf;
    {
      TMetafileCanvas c(&mf);
      for (TCanvas* cv : {static_cast<TCanvas*>(&c), screen.Canvas()}) {
        cv->Font()->SetName(k.name);
        cv->Font()->SetSize(k.size);
        cv->Brush()->SetStyle(bsClear);
      }
      const TSize cell = c.TextExtent(k.text);
      screen.SetSize(cell.cx + 40, cell.cy + 20);
      screen.Canvas()->Brush()->SetStyle(bsSolid);
      screen.Canvas()->Brush()->SetColor(clWhite);
      screen.Canvas()->FillRect(TRect{0, 0, screen.Width(), screen.Height()});
      screen.Canvas()->Brush()->SetStyle(bsClear);
      screen.Canvas()->TextOut(20, 10, k.text);
      c.TextOut(20, 10, k.text);
    }
    const Ink shown(BitmapImage(&screen));
    ASSERT_GT(shown.count(), 0);
    const std::string svg = testsupport::EmfToSvg(mf.Data());
    const std::vector<testsupport::SvgText> texts = testsupport::SvgTexts(svg);
    ASSERT_FALSE(texts.empty()) << svg;
    QImage read(BitmapImage(&screen).size(), QImage::Format_RGB32);
    read.fill(Qt::white);
    for (const testsupport::SvgText& t : texts) {
      const QImage one = DrawSvgText(t, read.size());
      const Ink ink(one);
      EXPECT_GE(ink.near(shown), ink.count() * 9 / 10)
          << "\"" << t.text << "\" at " << t.x << ": " << ink.near(shown) << " of " << ink.count();
      QPainter together(&read);
      together.setCompositionMode(QPainter::CompositionMode_Darken);
      together.drawImage(0, 0, one);
    }
    const Ink all(read);
    EXPECT_GE(shown.near(all), shown.count() * 95 / 100)
        << shown.near(all) << " of " << shown.count() << "\n"
        << svg;
  }
}

// A text on a brush fills its cell (or, drawn into a rectangle, that rectangle) once, before
// its first stretch: a reader that filled it again for each stretch would paint over the
// stretches drawn before. Drawn into a rectangle, every stretch is cut to it.
TEST(Metafile, AnOpaqueTextIsFilledOnceAndEveryStretchIsClipped) {
  struct Case {
    const char* what;
    const char* text;
    bool intoRectangle;
    std::size_t stretches;
  };
  const char* latin = "Flux 42";
  const char* mixed = "x \u2245 y \u0662\u0660";
  const Case cases[] = {
      {"one face", latin, false, 1},
      {"one face, into a rectangle", latin, true, 1},
      {"three faces", mixed, false, 4},
      {"three faces, into a rectangle", mixed, true, 4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const TRect rect{12, 18, 40, 30};
    TMetafile mf;
    TSize cell;
    {
      TMetafileCanvas c(&mf);
      c.Brush()->SetColor(clYellow);
      cell = c.TextExtent(k.text);
      if (k.intoRectangle)
        c.TextRect(rect, 10, 20, k.text);
      else
        c.TextOut(10, 20, k.text);
    }
    const String& emf = mf.Data();
    const std::vector<TextRecord> texts = TextRecords(emf);
    ASSERT_EQ(texts.size(), k.stretches);
    EXPECT_EQ(OfType(Records(emf), 25).size(), 1u) << "one background colour";
    for (std::size_t i = 0; i < texts.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ((texts[i].options & 0x2u) != 0, i == 0) << "opaque";
      EXPECT_EQ((texts[i].options & 0x4u) != 0, k.intoRectangle) << "clipped";
      // The first stretch's rectangle is what it fills.
      const TRect fill = k.intoRectangle ? rect : TRect{10, 20, 10 + cell.cx, 20 + cell.cy};
      if (i == 0 || k.intoRectangle) {
        EXPECT_EQ(texts[i].box, fill);
      }
    }
  }
}

TEST(Metafile, MappingAndClipReachTheFileInItsUnits) {
  // 192 device units per inch; logical units are screen pixels (96 per inch).
  TMetafile mf;
  {
    TMetafileCanvas c(&mf, 192);
    EXPECT_EQ(c.PixelsPerInchX(), 192);
    c.SetMapping(TCanvasMapping{TPoint{0, 0}, TSize{96, 96}, TSize{192, 400}});  // isotropic: 2
    c.SetClipRect(TRect{20, 20, 120, 60});
    c.MoveTo(0, 0);
    c.LineTo(100, 50);
    c.ResetClipRect();
  }
  const String& emf = mf.Data();
  const std::vector<Record> rs = Records(emf);
  // The picture is what shows through the clip: the line's box cut to 20 ... 119, 20 ... 59.
  EXPECT_EQ(Bounds(emf), (TRect{20, 20, 119, 59}));
  ASSERT_EQ(OfType(rs, 17).size(), 1u);
  EXPECT_EQ(U32(emf, OfType(rs, 17)[0]->offset + 8), 7u);  // isotropic
  // Set: the default clip again (a region record without a region, copy mode), then the
  // rectangle in device units, written under a mapping of one unit to one; removed: the
  // default clip again.
  const auto resets = OfType(rs, 75);
  ASSERT_EQ(resets.size(), 2u);
  for (const Record* r : resets) {
    EXPECT_EQ(U32(emf, r->offset + 8), 0u);
    EXPECT_EQ(U32(emf, r->offset + 12), 5u);
  }
  const auto rects = OfType(rs, 30);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(I32(emf, rects[0]->offset + 8), 20);
  EXPECT_EQ(I32(emf, rects[0]->offset + 12), 20);
  EXPECT_EQ(I32(emf, rects[0]->offset + 16), 120);
  EXPECT_EQ(I32(emf, rects[0]->offset + 20), 60);
  EXPECT_FALSE(testsupport::EmfToSvg(emf).empty());
}

namespace {
// The clip each drawing record of a file is drawn with, as the readers replay it (device
// units, right and bottom excluded; none where there is no clip): a region record without a
// region in copy mode brings the default clip back, a clip rectangle is mapped to device
// units with the mapping then in force and cuts the clip down. Any other clip record counts
// as one the readers do not apply.
struct ReplayedClips {
  std::vector<std::optional<TRect>> drawn;
  int unapplied = 0;
  explicit ReplayedClips(const String& emf) {
    TSize window{1, 1}, viewport{1, 1};
    TPoint origin;
    std::optional<TRect> clip;
    for (const Record& r : Records(emf)) {
      const size_t at = r.offset;
      switch (r.type) {
        case 9: window = TSize{I32(emf, at + 8), I32(emf, at + 12)}; break;
        case 11: viewport = TSize{I32(emf, at + 8), I32(emf, at + 12)}; break;
        case 12: origin = TPoint{I32(emf, at + 8), I32(emf, at + 12)}; break;
        case 75:
          if (U32(emf, at + 8) == 0 && U32(emf, at + 12) == 5)
            clip.reset();
          else
            ++unapplied;
          break;
        case 30: {
          // Isotropic: the smaller scale serves both axes.
          const double sx = double(viewport.cx) / window.cx, sy = double(viewport.cy) / window.cy;
          const double scale = std::min(std::fabs(sx), std::fabs(sy));
          const auto X = [&](int v) {
            return int(std::lround(origin.X + v * std::copysign(scale, sx)));
          };
          const auto Y = [&](int v) {
            return int(std::lround(origin.Y + v * std::copysign(scale, sy)));
          };
          TRect c{X(I32(emf, at + 8)), Y(I32(emf, at + 12)), X(I32(emf, at + 16)),
                  Y(I32(emf, at + 20))};
          if (clip)
            c = TRect{std::max(c.Left, clip->Left), std::max(c.Top, clip->Top),
                      std::min(c.Right, clip->Right), std::min(c.Bottom, clip->Bottom)};
          clip = c;
          break;
        }
        case 43: drawn.push_back(clip); break;
        default: break;
      }
    }
  }
};

// The clip paths of the filled rectangles of libemf2svg's picture, in order (none for a
// rectangle drawn without one).
std::vector<std::optional<TRect>> SvgRectangleClips(const std::string& svg) {
  std::map<std::string, TRect> paths;
  static const std::regex path(
      R"re(<clipPath id="([^"]+)"><path d="M ([-0-9.]+),([-0-9.]+) L ([-0-9.]+),([-0-9.]+) L ([-0-9.]+),([-0-9.]+) L)re");
  for (auto m = std::sregex_iterator(svg.begin(), svg.end(), path); m != std::sregex_iterator();
       ++m) {
    const auto V = [&](int i) { return int(std::lround(std::stod((*m)[i]))); };
    paths[(*m)[1]] = TRect{V(2), V(3), V(6), V(7)};
  }
  std::vector<std::optional<TRect>> out;
  static const std::regex rect(R"re(<rect ([^>]*)/>)re");
  static const std::regex clipPath(R"re(clip-path="url\(#([^)]+)\)")re");
  for (auto m = std::sregex_iterator(svg.begin(), svg.end(), rect); m != std::sregex_iterator();
       ++m) {
    const std::string attrs = (*m)[1];
    std::smatch id;
    if (std::regex_search(attrs, id, clipPath) && paths.count(id[1]))
      out.push_back(paths[id[1]]);
    else
      out.push_back(std::nullopt);
  }
  return out;
}
}  // namespace

// Every clip call keeps its meaning in the file as the readers replay it: a clip replaces the
// one before (a smaller one inside it, the outer one again, one beside it), removing it brings
// back the whole picture, a clip stays where it was set in device units when the mapping
// changes, and an empty clip shows nothing. Only clip records both readers apply are written.
TEST(Metafile, ClipsAreReplayedAsTheCanvasSetsThem) {
  using Step = std::function<void(TCanvas&)>;
  const auto Clip = [](TRect R) { return Step([R](TCanvas& c) { c.SetClipRect(R); }); };
  const Step none = [](TCanvas& c) { c.ResetClipRect(); };
  struct Case {
    const char* what;
    TCanvasMapping mapping;
    std::vector<Step> steps;  // each followed by a fill of the whole picture
  };
  const TCanvasMapping one{TPoint{}, TSize{96, 96}, TSize{96, 96}};
  const TCanvasMapping twoWithOrigin{TPoint{7, 3}, TSize{96, 96}, TSize{192, 192}};
  const Case cases[] = {
      {"a clip, then none", one, {Clip({10, 20, 60, 70}), none}},
      {"a smaller clip inside, then the outer one again",
       one,
       {Clip({10, 10, 190, 190}), Clip({50, 60, 100, 110}), Clip({10, 10, 190, 190}), none}},
      {"a clip beside the one before", one, {Clip({10, 10, 50, 50}), Clip({100, 100, 150, 150})}},
      {"an empty clip, then another clip",
       one,
       {Clip({10, 10, 50, 50}), Clip({30, 30, 30, 80}), Clip({20, 20, 40, 40}), none}},
      {"two device units to the logical one, with an origin",
       twoWithOrigin,
       {Clip({11, 21, 151, 181}), Clip({40, 40, 41, 43}), none}},
      {"the mapping changed after the clip",
       twoWithOrigin,
       {Clip({11, 21, 151, 181}), [one](TCanvas& c) { c.SetMapping(one); }, Clip({5, 5, 77, 99})}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TMetafile mf;
    std::vector<std::optional<TRect>> want;
    {
      TMetafileCanvas c(&mf, 192);
      c.SetMapping(k.mapping);
      c.Brush()->SetColor(clRed);
      for (const Step& step : k.steps) {
        step(c);
        const TRect clip = c.ClipRect();
        const bool clipped = clip != TRect{};
        if (clipped && (clip.Left == clip.Right || clip.Top == clip.Bottom)) {
          c.FillRect(TRect{0, 0, 200, 200});  // draws nothing
          continue;
        }
        want.push_back(clipped ? std::optional<TRect>(clip) : std::nullopt);
        c.FillRect(TRect{0, 0, 200, 200});
      }
    }
    const ReplayedClips replayed(mf.Data());
    EXPECT_EQ(replayed.unapplied, 0);
    EXPECT_EQ(replayed.drawn, want);
    EXPECT_EQ(SvgRectangleClips(testsupport::EmfToSvg(mf.Data())), want);
  }
}

TEST(Metafile, TheExtentIsWhatShowsThroughTheClip) {
  // Each figure drawn through the clip 100 ... 199, 50 ... 149 at 192 units per inch (two
  // units per logical pixel), beside a pixel at (150, 100) drawn without a clip.
  struct Case {
    const char* what;
    std::function<void(TCanvas*)> draw;
    TRect bounds;  // device units, inclusive
  };
  const Case cases[] = {
      {"a line far beyond the clip",
       [](TCanvas* c) {
         c->MoveTo(-1000, -1000);
         c->LineTo(1000, 1000);
       },
       {100, 50, 199, 149}},
      {"a polyline reaching out to the right",
       [](TCanvas* c) {
         const TPoint p[3] = {{60, 40}, {80, 60}, {5000, 60}};
         c->Polyline(p, 3);
       },
       {120, 80, 199, 120}},
      {"a rectangle partly inside",
       [](TCanvas* c) { c->Rectangle(90, 60, 120, 200); },
       {150, 100, 199, 149}},
      {"an ellipse wholly outside",
       [](TCanvas* c) { c->Ellipse(0, 0, 20, 20); },
       {150, 100, 150, 100}},
      {"a text running out of the clip",
       [](TCanvas* c) { c->TextOut(90, 70, "Flux 42"); },
       {150, 100, 199, 149}},
      {"pixels inside and outside",
       [](TCanvas* c) {
         c->SetPixel(60, 60, clRed);
         c->SetPixel(500, 60, clRed);
       },
       {120, 100, 150, 120}},
      {"a bitmap over the clip's corner",
       [](TCanvas* c) {
         TBitmap pic(4, 4);
         c->StretchDraw(TRect{40, 20, 80, 60}, &pic);
       },
       {100, 50, 158, 118}},
  };
  for (const Case& k : cases) {
    TMetafile mf;
    {
      TMetafileCanvas c(&mf, 192);
      c.SetMapping(TCanvasMapping{TPoint{0, 0}, TSize{96, 96}, TSize{192, 192}});
      c.SetPixel(75, 50, clBlack);
      c.SetClipRect(TRect{100, 50, 200, 150});
      k.draw(&c);
      c.ResetClipRect();
    }
    EXPECT_EQ(Bounds(mf.Data()), k.bounds) << k.what;
  }
}

TEST(Metafile, MappingsThatCannotBeHadAreRefused) {
  struct Case {
    const char* what;
    bool onBitmap;
    TCanvasMapping mapping;
  };
  const Case cases[] = {
      {"zero window extent", false, {TPoint{}, TSize{0, 96}, TSize{96, 96}}},
      {"zero viewport extent", false, {TPoint{}, TSize{96, 96}, TSize{96, 0}}},
      {"a scale on a bitmap", true, {TPoint{}, TSize{96, 96}, TSize{192, 192}}},
      {"an origin on a bitmap", true, {TPoint{5, 0}, TSize{96, 96}, TSize{96, 96}}},
  };
  for (const Case& k : cases) {
    TMetafile mf;
    TMetafileCanvas mc(&mf);
    TBitmap bmp(10, 10);
    TCanvas* c = k.onBitmap ? bmp.Canvas() : &mc;
    EXPECT_THROW(c->SetMapping(k.mapping), EInvalidGraphicOperation) << k.what;
    EXPECT_EQ(c->Mapping(), TCanvasMapping{}) << k.what;
  }
  TBitmap bmp(10, 10);
  EXPECT_NO_THROW(bmp.Canvas()->SetMapping(TCanvasMapping{TPoint{}, TSize{96, 96}, TSize{96, 96}}));
}

TEST(Metafile, BitmapsGoInAsPicturesAndEmptyOnesAreKeptOffTheClipboard) {
  TBitmap pic(3, 2);
  pic.Canvas()->SetPixel(0, 0, clRed);
  pic.Canvas()->SetPixel(2, 1, clBlue);
  TMetafile mf;
  {
    TMetafileCanvas c(&mf);
    c.StretchDraw(TRect{10, 10, 16, 14}, &pic);
  }
  const String& emf = mf.Data();
  const std::vector<Record> records = Records(emf);
  const auto dib = OfType(records, 81);
  ASSERT_EQ(dib.size(), 1u);
  // A bottom-up 24-bit bitmap: the first row stored is the picture's last (blue at x = 2).
  const size_t bits = dib[0]->offset + 120;
  EXPECT_EQ(static_cast<unsigned char>(emf[bits + 6]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(emf[bits + 8]), 0x00);
  EXPECT_FALSE(testsupport::EmfToSvg(emf).empty());

  TMetafile empty;
  EXPECT_TRUE(empty.Empty());
  EXPECT_THROW(ClipboardSetMetafile(empty), EInvalidGraphicOperation);
  TBitmap none;
  EXPECT_THROW(ClipboardSetBitmap(&none), EInvalidGraphicOperation);
}

TEST(Metafile, FilesAreWrittenWholeOrNotAtAll) {
  testsupport::TempDir dir;
  TMetafile mf;
  {
    TMetafileCanvas c(&mf);
    DrawScene(&c);
  }
  mf.SaveToFile("picture.wmf");
  EXPECT_EQ(dir.read("picture.wmf"), mf.Data());
  EXPECT_THROW(mf.SaveToFile("no-such-folder/picture.wmf"), EFCreateError);
}

TEST(ClipboardPictures, PicturesGoToTheClipboardUnderTheirMediaTypes) {
  std::map<String, String> board;
  TClipboard::TProvider p;
  p.SetFormats = [&](const std::vector<TClipboardFormat>& f) {
    board.clear();
    for (const auto& x : f) board[x.MediaType] = x.Data;
  };
  p.HasFormat = [&](const String& t) { return board.count(t) > 0; };
  p.GetFormat = [&](const String& t) { return board.count(t) ? board[t] : String(); };
  const TClipboard::TProvider previous = SetClipboardProvider(p);

  TBitmap pic(4, 3);
  pic.Canvas()->SetPixel(1, 2, 0x123456);
  ClipboardSetBitmap(&pic);
  EXPECT_EQ(board.count("image/png"), 1u);
  EXPECT_EQ(board.count("image/bmp"), 1u);
  TBitmap back;
  ASSERT_TRUE(ClipboardGetBitmap(&back));
  ASSERT_EQ(back.Width(), 4);
  EXPECT_EQ(back.Canvas()->GetPixel(1, 2), 0x123456);

  TMetafile mf;
  {
    TMetafileCanvas c(&mf);
    DrawScene(&c);
  }
  ClipboardSetMetafile(mf);
  for (const char* type : MetafileMediaTypes) EXPECT_EQ(board[type], mf.Data()) << type;
  EXPECT_EQ(ClipboardMetafileData(), mf.Data());
  EXPECT_FALSE(ClipboardHasBitmap());

  SetClipboardProvider({});
  EXPECT_THROW(ClipboardSetBitmap(&pic), EClipboardException);
  EXPECT_FALSE(ClipboardGetBitmap(&back));
  SetClipboardProvider(previous);
}
