// Canvas text: shaping, measuring and drawing a text on a canvas.
//
// Text takes the same pixels on every machine, whatever fonts it has: no Qt font merging
// (characters the face lacks come from TFont::FallbackFamily, DejaVu Sans or Sans Mono, on the
// same baseline) and fixed hinting. A text is shaped by Qt's text layout (right-to-left
// reading, joined letters, marks), then placed glyph by glyph at whole pixels, keeping the
// width TextWidth gives: each face run's kerned advances rounded once, what the window layouts
// were measured with; a run with formatting characters is measured as the text layout lays it
// out, under the embeddings, overrides and isolates in force there.
//
// Invisible formatting characters (direction marks, joiners, zero-width blanks, a soft hyphen
// inside the text...; those the face has not laid out as zero-width ones of their direction
// class) are shaped as glyphs of no width that are not drawn, and move no other glyph; such a
// character goes with the text around it (the run before it, or the joining letter after it
// where only that joins), so it never splits a word. A soft hyphen that ends a text is drawn
// as a hyphen and counts in TextWidth. A tab is a blank filling its room up to the line's next
// tab stop, which TextWidth counts. UndrawableCharacters tells which characters would show as
// a box.
//
// On a device the same layout is handed over (CanvasTextLayout, CanvasDevice.h): a metafile
// writes one record per visual run (one face, one direction) with its characters as typed and
// their advances in that layout (the soft hyphen at the end as "-"); a page draws the text with
// the canvas's glyphs at the canvas's places, scaled.
//
// The canvas keeps the Qt fonts of its font, and the texts already shaped in them, while the
// font stays (TCanvas::Impl::FontCache in CanvasState.h): labels are measured and written by
// the hundred per repaint.

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <tuple>
#include <vector>

#include "CanvasDevice.h"
#include "CanvasState.h"
#include "GraphicsQt.h"
#include "TextQt.h"

using gfx::NormBox;
using gfx::PrepareImagePainter;
using gfx::TShapedLine;

namespace {
// A canvas font's face as TextRuns shapes and draws it: without hinting or kerning.
QFont OutlineFont(QFont Font) {
  Font.setHintingPreference(QFont::PreferNoHinting);
  Font.setKerning(false);
  return Font;
}
}  // namespace

const TCanvas::Impl::FontCache& TCanvas::Impl::TextFont() const {
  FontCache& c = Cached;
  if (!c.Metrics || c.Name != Font.Name() || c.Height != Font.Height() ||
      c.Style != Font.Style().Bits()) {
    c.Name = Font.Name();
    c.Height = Font.Height();
    c.Style = Font.Style().Bits();
    c.Font = ToQFont(Font);
    c.Metrics.emplace(c.Font);
    c.Fallback = FallbackQFont(Font);
    c.FallbackMetrics.emplace(c.Fallback);
    c.Outline = OutlineFont(c.Font);
    c.FallbackOutline = OutlineFont(c.Fallback);
    c.Raw = QRawFont::fromFont(c.Outline);
    c.FallbackRaw = QRawFont::fromFont(c.FallbackOutline);
    c.Lines.clear();
  }
  return c;
}

std::vector<QTextLine> LayOutUnwrapped(QTextLayout& Layout) {
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setFlags(QTextOption::IncludeTrailingSpaces);
  Layout.setTextOption(option);
  const int columns = static_cast<int>(Layout.text().size());
  std::vector<QTextLine> lines;
  Layout.beginLayout();
  for (QTextLine line = Layout.createLine(); line.isValid(); line = Layout.createLine()) {
    line.setNumColumns(columns);
    lines.push_back(line);
  }
  Layout.endLayout();
  return lines;
}

namespace {
QString Q(const String& s) { return QStr(s); }

constexpr char16_t kSoftHyphen = 0x00AD;

// Whether the character at a unit shows nothing: an invisible formatting character (a
// direction mark, an embedding, an isolate, a joiner, a zero-width blank...), and a soft hyphen
// inside the text (at its end the line shows it as a hyphen).
bool InvisibleAt(const QString& Text, qsizetype Unit) {
  const std::optional<char32_t> c = CodePointAt(Text, Unit);
  return c && QChar::category(*c) == QChar::Other_Format &&
         (*c != kSoftHyphen || Unit + 1 < Text.size());
}

// A face run as the layouts shape it: an invisible formatting character that its face lacks
// (the layout would give its missing-glyph box a width) becomes, unit by unit, one of no width
// of its direction class (a zero-width blank, or a left-to-right, right-to-left or Arabic
// letter mark).
QString LaidOut(const QString& Text, const QFontMetrics& Face) {
  static const std::map<QChar::Direction, char16_t> kInvisible = {
      {QChar::DirBN, 0x200B}, {QChar::DirL, 0x200E}, {QChar::DirR, 0x200F}, {QChar::DirAL, 0x061C}};
  QString out = Text;
  for (qsizetype u = 0; u < Text.size(); ++u) {
    const std::optional<char32_t> c = CodePointAt(Text, u);
    if (!c || QChar::category(*c) != QChar::Other_Format || Face.inFontUcs4(*c)) continue;
    const auto blank = kInvisible.find(QChar::direction(*c));
    if (blank == kInvisible.end()) continue;
    out[u] = QChar(blank->second);
    if (*c > 0xFFFF) out[u + 1] = QChar(blank->second);
  }
  return out;
}

// The whole text so, each face run with its own face.
QString LaidOut(const std::vector<TFaceRun>& Faces, const QFontMetrics& Face,
                const QFontMetrics& Fallback) {
  QString out;
  for (const TFaceRun& r : Faces) out += LaidOut(r.Text, r.Fallback ? Fallback : Face);
  return out;
}

// Each face run's width in whole pixels, as the window layouts measure it: its advances in
// fractions of a pixel, kerned, rounded once. A run is measured under the embeddings,
// overrides and isolates the text opened before it and has not closed (an override sets
// joining letters apart), and a soft hyphen that ends the text is the hyphen the line shows.
// A run with formatting characters is measured as the text layout lays it out (the font
// metrics' own measure may join letters across a change of direction that the layout keeps
// apart); a tab takes the room up to the line's next tab stop.
std::vector<int> FaceRunWidths(const std::vector<TFaceRun>& Faces, const QFont& Face,
                               const QFontMetrics& FaceMetrics, const QFont& Fallback,
                               const QFontMetrics& FallbackMetrics) {
  std::vector<int> widths;
  widths.reserve(Faces.size());
  QString open;  // the explicit formatting in force, outermost first
  for (std::size_t r = 0; r < Faces.size(); ++r) {
    // (Soft hyphens in a run that the text goes on after show nothing.)
    QString text = LaidOut(Faces[r].Text, Faces[r].Fallback ? FallbackMetrics : FaceMetrics);
    if (r + 1 < Faces.size()) text.remove(QChar(kSoftHyphen));
    const auto Measure = [&](const QString& Piece) {
      const QString measured = open.isEmpty() ? Piece : open + Piece;
      if (std::none_of(measured.begin(), measured.end(),
                       [](QChar c) { return c.category() == QChar::Other_Format; }))
        return (Faces[r].Fallback ? FallbackMetrics : FaceMetrics).horizontalAdvance(Piece);
      QTextLayout layout(measured, Faces[r].Fallback ? Fallback : Face);
      double width = 0;
      for (const QTextLine& line : LayOutUnwrapped(layout)) width += line.naturalTextWidth();
      return qRound(width);
    };
    const int before = std::accumulate(widths.begin(), widths.end(), 0);
    // (The room of a tab at the start: the distance of the tab stops.)
    const int stop =
        text.contains(QChar('\t')) ? FaceMetrics.horizontalAdvance(QStringLiteral("\t")) : 0;
    if (before > 0 && stop > 0) {
      // A tab reaches the next tab stop from the text's start, as the line lays it out, not
      // from the run's.
      double pen = before;
      const QStringList pieces = text.split(QChar('\t'));
      for (qsizetype k = 0; k < pieces.size(); ++k) {
        if (k > 0) pen = stop * (std::floor(pen / stop + 1e-9) + 1);
        pen += Measure(pieces[k]);
      }
      widths.push_back(qRound(pen) - before);
    } else {
      widths.push_back(Measure(text));
    }
    for (const QChar c : Faces[r].Text) {
      const char16_t u = c.unicode();
      if ((u >= 0x202A && u <= 0x202E && u != 0x202C) || (u >= 0x2066 && u <= 0x2068)) {
        open += c;
      } else if (u == 0x202C) {  // closes the last embedding or override inside its isolate
        if (!open.isEmpty() && open.back().unicode() >= 0x202A && open.back().unicode() <= 0x202E)
          open.chop(1);
      } else if (u == 0x2069) {  // closes the last isolate, if any, and what it holds
        const auto isolate = std::find_if(open.rbegin(), open.rend(), [](QChar o) {
          return o.unicode() >= 0x2066 && o.unicode() <= 0x2068;
        });
        if (isolate != open.rend())
          open.truncate(static_cast<qsizetype>(open.rend() - isolate) - 1);
      } else if (u == 0x2029) {
        open.clear();
      }
    }
  }
  return widths;
}

}  // namespace

// Text in the canvas font: the runs its face lacks come from the fallback face, on the same
// baseline, so every glyph comes from one of the program's own font files. The text is shaped
// as Qt's text layout shapes it, so right-to-left scripts read from the right and joining
// letters take their joined forms; then the layout's positions are put on whole pixels. Each
// glyph that moves the pen on starts at a whole pixel and advances by a whole number of pixels:
// its advance rounded, except that where the rounding of a run's glyphs adds up to more or less
// than the run's own width (its advances in fractions of a pixel, kerned, rounded once: what the
// window layouts were measured with), the glyphs rounded furthest give back or take the
// difference, one pixel each. A glyph that does not move the pen (a mark above or below a
// letter) keeps its offset from the letter it belongs to, rounded. So letters keep even gaps,
// every copy of a glyph takes the same pixels and a text keeps its width. Glyphs are drawn from
// their outlines without hinting: the faces' own monochrome hinting widens round letters to
// their whole advance at small sizes (adjacent zeros would touch).
struct gfx::TShapedLine {
  using FontCache = TCanvas::Impl::FontCache;
  struct Run {
    bool Fallback;
    QList<quint32> Glyphs;
    QList<QPointF> At;  // each glyph's origin from the text's, at whole pixels
  };
  // One run for each stretch of the line that one face run fills (a face run that the
  // reading order splits takes several stretches).
  std::vector<Run> Runs;
  int Advance = 0;

  // With Characters, also where the line puts each unit and its visual runs (see
  // CanvasTextLayout).
  TShapedLine(const FontCache& F, const String& Text, TCanvasTextLayout* Characters = nullptr) {
    const QString text = Q(Text);
    const std::vector<TFaceRun> faces = SplitByFace(text, *F.Metrics, *F.FallbackMetrics);
    const std::vector<int> widths =
        FaceRunWidths(faces, F.Font, *F.Metrics, F.Fallback, *F.FallbackMetrics);
    Advance = std::accumulate(widths.begin(), widths.end(), 0);
    std::vector<int> starts;
    int start = 0;
    QList<QTextLayout::FormatRange> formats;
    for (const TFaceRun& r : faces) {
      const auto length = static_cast<int>(r.Text.size());
      starts.push_back(start);
      if (r.Fallback) {
        QTextLayout::FormatRange range;
        range.start = start;
        range.length = length;
        range.format.setFont(F.FallbackOutline);
        formats.push_back(range);
      }
      start += length;
    }
    if (faces.empty()) return;

    // Stretches of the other direction than the paragraph's keep their own order within it.
    QTextLayout layout(LaidOut(faces, *F.Metrics, *F.FallbackMetrics), F.Outline);
    layout.setFormats(formats);
    const std::vector<QTextLine> lines = LayOutUnwrapped(layout);

    // Each face run's blank glyph (looked up when asked for).
    std::vector<quint32> blanks;
    const auto Blanks = [&]() -> const std::vector<quint32>& {
      for (std::size_t r = blanks.size(); r < faces.size(); ++r) {
        const QList<quint32> blank =
            (faces[r].Fallback ? F.FallbackRaw : F.Raw).glyphIndexesForString(QStringLiteral(" "));
        blanks.push_back(blank.isEmpty() ? 0 : blank.front());
      }
      return blanks;
    };
    const auto FaceOf = [&](int Unit) {
      std::size_t r = 0;
      while (r + 1 < faces.size() && starts[r + 1] <= Unit) ++r;
      return r;
    };

    // The lines follow one another on the one line a canvas draws.
    std::vector<TShapedGlyph> glyphs;
    std::vector<TGlyphSpan> spans;
    // The layout gives a tab no glyph, only the room up to its tab stop: a blank of its face
    // run fills that room, so that what follows stands where the width counts it. (Apart from
    // the layout's glyphs until their characters are found.)
    std::vector<TShapedGlyph> tabs;
    std::vector<int> tabUnits;
    double lineStart = 0;
    for (std::size_t l = 0; l < lines.size(); ++l) {
      const QTextLine& line = lines[l];
      const std::size_t first = glyphs.size();
      const int from = line.textStart(), to = from + line.textLength();
      for (std::size_t r = 0; r < faces.size(); ++r) {
        const int runFrom = std::max(from, starts[r]);
        const int runTo = std::min(to, starts[r] + static_cast<int>(faces[r].Text.size()));
        if (runFrom >= runTo) continue;
        const QRawFont& raw = faces[r].Fallback ? F.FallbackRaw : F.Raw;
        for (const QGlyphRun& run : line.glyphRuns(runFrom, runTo - runFrom)) {
          const QList<quint32> indexes = run.glyphIndexes();
          const QList<QPointF> positions = run.positions();
          const QList<QPointF> advances = raw.advancesForGlyphIndexes(indexes);
          const qsizetype n = std::min({indexes.size(), positions.size(), advances.size()});
          // A run lists its glyphs in reading order, so a mark follows the letter it is on
          // (but see below for a run shaped against its direction).
          std::ptrdiff_t base = -1;
          for (qsizetype i = 0; i < n; ++i) {
            TShapedGlyph g;
            g.Face = r;
            g.Index = indexes[i];
            g.X = positions[i].x();
            g.Y = positions[i].y() - line.y() - line.ascent();
            g.Advance = std::max(advances[i].x(), 0.0);
            g.Line = l;
            g.LayoutX = positions[i].x();
            g.RightToLeft = run.isRightToLeft();
            if (g.Advance > 1e-6 || base < 0)
              base = static_cast<std::ptrdiff_t>(glyphs.size());
            else
              g.Base = base;
            glyphs.push_back(g);
          }
          spans.push_back({l, glyphs.size() - static_cast<std::size_t>(n), glyphs.size(),
                           run.isRightToLeft(), run.rawFont()});
        }
      }
      const std::size_t firstTab = tabs.size();
      for (int u = from; u < to; ++u) {
        if (text.at(u) != QChar('\t') || !line.glyphRuns(u, 1).isEmpty()) continue;
        const double a = line.cursorToX(u), b = line.cursorToX(u + 1);
        TShapedGlyph g;
        g.Face = FaceOf(u);
        g.Index = Blanks()[g.Face];
        g.X = g.LayoutX = std::min(a, b);
        g.Advance = std::abs(b - a);
        g.RightToLeft = b < a;  // a tab in a right-to-left stretch reads that way
        g.Line = l;
        tabs.push_back(g);
        tabUnits.push_back(u);
      }
      if (first == glyphs.size() && firstTab == tabs.size()) continue;
      double left = first < glyphs.size() ? glyphs[first].X : tabs[firstTab].X, right = left;
      const auto Extend = [&](const TShapedGlyph& g) {
        left = std::min(left, g.X);
        right = std::max(right, g.X + g.Advance);
      };
      for (std::size_t i = first; i < glyphs.size(); ++i) Extend(glyphs[i]);
      for (std::size_t i = firstTab; i < tabs.size(); ++i) Extend(tabs[i]);
      for (std::size_t i = first; i < glyphs.size(); ++i) glyphs[i].X += lineStart - left;
      for (std::size_t i = firstTab; i < tabs.size(); ++i) tabs[i].X += lineStart - left;
      lineStart += right - left;
    }
    std::vector<bool> unitFallback;
    for (const TFaceRun& r : faces)
      unitFallback.insert(unitFallback.end(), r.Text.size(), r.Fallback);
    // An invisible formatting character (a direction mark, a joiner, a zero-width blank...)
    // is shaped as a glyph the layout gives no width, often the blank's: neither its face's
    // advance nor its place moves the glyphs around it, and it is not drawn. (Looked for only in
    // texts that have such characters: a page of text has none.)
    std::vector<TCharacter> chars;
    std::vector<std::ptrdiff_t> owners;
    std::vector<bool> hidden;
    bool invisible = false;
    for (qsizetype u = 0; u < text.size() && !invisible; ++u) invisible = InvisibleAt(text, u);
    if (Characters != nullptr || invisible) {
      FindOwners(text, layout, lines, glyphs, spans, Blanks(), chars, owners, hidden);
      // A tab's blank is its own.
      glyphs.insert(glyphs.end(), tabs.begin(), tabs.end());
      tabs.clear();
      for (const int u : tabUnits) {
        const auto c = std::find_if(chars.begin(), chars.end(),
                                    [&](const TCharacter& k) { return k.From <= u && u < k.To; });
        owners.push_back(c != chars.end() ? c - chars.begin() : -1);
        hidden.push_back(false);
      }
      for (std::size_t g = 0; g < glyphs.size(); ++g)
        if (hidden[g]) {
          glyphs[g].Hidden = true;
          glyphs[g].Advance = 0;
        }
      // A mark belongs to a letter of its own character: a run shaped against its direction
      // (under an override) lists the mark before its letter.
      for (std::size_t m = 0; m < glyphs.size(); ++m) {
        TShapedGlyph& g = glyphs[m];
        const bool mark = g.Base >= 0 || g.Advance <= 1e-6;
        if (!mark || g.Hidden || owners[m] < 0 ||
            (g.Base >= 0 && owners[static_cast<std::size_t>(g.Base)] == owners[m]))
          continue;
        for (std::size_t b = 0; b < glyphs.size(); ++b)
          if (owners[b] == owners[m] && glyphs[b].Base < 0 && !glyphs[b].Hidden &&
              glyphs[b].Advance > 1e-6) {
            g.Base = static_cast<std::ptrdiff_t>(b);
            break;
          }
      }
    }
    glyphs.insert(glyphs.end(), tabs.begin(), tabs.end());
    Place(glyphs, widths);
    if (Characters != nullptr)
      LayOutCharacters(text, glyphs, Blanks(), chars, owners, unitFallback, *Characters);
    for (std::size_t s = 0; s < StretchFace.size(); ++s) {
      Run run{faces[StretchFace[s]].Fallback, {}, {}};
      for (const TShapedGlyph& g : glyphs)
        if (g.Stretch == s && !g.Hidden) {
          run.Glyphs.push_back(g.Index);
          run.At.push_back(QPointF(g.PixelX, g.PixelY));
        }
      Runs.push_back(std::move(run));
    }
  }

private:
  // A glyph of the shaped line: where the layout put it, in fractions of a pixel from the
  // text's origin on its baseline, and where it is drawn.
  struct TShapedGlyph {
    std::size_t Face = 0;  // its face run
    quint32 Index = 0;
    double X = 0, Y = 0;
    double Advance = 0;        // the face's own advance of the glyph
    std::ptrdiff_t Base = -1;  // a glyph that does not move the pen on: the one it belongs to
    std::size_t Stretch = 0;
    int PixelX = 0, PixelY = 0;
    int Whole = 0;  // the whole pixels it moves the pen on
    std::size_t Line = 0;
    double LayoutX = 0;  // its position as the layout gave it
    bool RightToLeft = false;
    bool Hidden = false;  // shaped for invisible formatting characters alone: not drawn
  };

  // A character: its units, line, leftmost glyph and direction (those of a character without
  // a glyph of its own are the neighbour's it stands with).
  struct TCharacter {
    int From, To;
    std::size_t Line;
    double X;
    bool RightToLeft, Placed;
  };
  // The glyphs the layout shapes together (one face, one script, one direction) on one line:
  // Glyphs[From ... To - 1], in the layout's order, the glyphs of each character next to each
  // other and the characters in the text's order.
  struct TGlyphSpan {
    std::size_t Line, From, To;
    bool RightToLeft;
    QRawFont Font;
  };

  // The text's characters, as the cursor steps over them (a letter with its marks and the
  // joiners after it is one, as a surrogate pair is); for each glyph the character it is drawn
  // for (its index in Chars; -1 for none); and whether it is hidden: shaped for an invisible
  // formatting character (see InvisibleAt), which the layout shapes as a blank of no width.
  //
  // The layout gives a character's glyphs when asked for its units, but at places that a soft
  // hyphen before or after them may shift by its width, and with the glyphs it shares with the
  // character before (a ligature, a cluster of the layout that holds both; those the two have
  // less those they have together), which stay with the one that took them. Within a span the
  // characters take their glyphs one after another: a character's are the next ones in a span
  // that has them where the layout gives them, else in the span the character before took
  // from, else in the nearest. Glyphs that no span has next (several invisible characters'
  // blanks at one place, in spans of their own) are taken from those left, the nearest first.
  //
  // A character that shows nothing has its glyphs hidden; of a character that shows something
  // with joiners, as many of its blanks as it has joiners (first those at another glyph's
  // place).
  static void FindOwners(const QString& Text, const QTextLayout& Layout,
                         const std::vector<QTextLine>& Lines,
                         const std::vector<TShapedGlyph>& Glyphs,
                         const std::vector<TGlyphSpan>& Spans,
                         const std::vector<quint32>& FaceBlanks, std::vector<TCharacter>& Chars,
                         std::vector<std::ptrdiff_t>& Owners, std::vector<bool>& Hidden) {
    constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
    Owners.assign(Glyphs.size(), -1);
    Hidden.assign(Glyphs.size(), false);
    Chars.clear();
    const int n = static_cast<int>(Text.size());
    std::vector<std::size_t> next;  // each span's first glyph no character has taken
    for (const TGlyphSpan& s : Spans) next.push_back(s.From);
    std::size_t current = none;  // the span the last glyphs were taken from
    std::ptrdiff_t taker = -1;   // the character that took them
    struct TLeft {               // glyphs a character did not find next in any span
      std::ptrdiff_t Char;
      std::size_t Line;
      quint32 Index;
      double X;
      bool RightToLeft;
      QRawFont Font;
    };
    std::vector<TLeft> left;
    const auto Count = [](const QList<QGlyphRun>& Runs) {
      qsizetype count = 0;
      for (const QGlyphRun& r : Runs)
        count += std::min(r.glyphIndexes().size(), r.positions().size());
      return count;
    };
    for (std::size_t l = 0; l < Lines.size(); ++l) {
      const QTextLine& line = Lines[l];
      const int end = std::min(n, line.textStart() + line.textLength());
      int previous = -1;  // where the character before starts
      qsizetype had = 0;  // the glyphs the layout gives for it
      for (int from = line.textStart(); from < end;) {
        int to = from + 1;
        while (to < end && !Layout.isValidCursorPosition(to)) ++to;
        const auto c = static_cast<std::ptrdiff_t>(Chars.size());
        Chars.push_back({from, to, l, std::numeric_limits<double>::infinity(), false, false});
        const QList<QGlyphRun> runs = line.glyphRuns(from, to - from);
        const qsizetype count = Count(runs);
        qsizetype shared =
            previous < 0 ? 0 : had + count - Count(line.glyphRuns(previous, to - previous));
        previous = from;
        had = count;
        for (const QGlyphRun& run : runs) {
          const QList<quint32> indexes = run.glyphIndexes();
          const QList<QPointF> positions = run.positions();
          const auto size = static_cast<std::size_t>(std::min(indexes.size(), positions.size()));
          if (size == 0) continue;
          struct TPick {
            std::size_t Span, Taken;
            bool Current;
            double Distance;
          };
          std::optional<TPick> pick;
          // The run's first glyphs may be those shared, taken already (the run of another
          // direction beside them is not).
          const auto most = static_cast<std::size_t>(std::clamp<qsizetype>(shared, 0, size));
          for (const std::size_t taken : {most, std::size_t{0}}) {
            for (std::size_t s = 0; s < Spans.size(); ++s) {
              const std::size_t first = next[s] - taken;
              if (Spans[s].Line != l || Spans[s].RightToLeft != run.isRightToLeft() ||
                  Spans[s].Font != run.rawFont() || next[s] < Spans[s].From + taken ||
                  first + size > Spans[s].To)
                continue;
              bool same = true;
              for (std::size_t k = 0; k < size && same; ++k)
                same = Glyphs[first + k].Index == indexes[static_cast<qsizetype>(k)] &&
                       (k >= taken || Owners[first + k] == taker);
              if (!same) continue;
              const TPick p{s, taken, s == current,
                            std::abs(Glyphs[first].LayoutX - positions[0].x())};
              const auto Rank = [](const TPick& q) {
                return std::tuple(q.Distance > 1e-6, !q.Current, q.Distance);
              };
              if (!pick || Rank(p) < Rank(*pick)) pick = p;
            }
            if (pick || most == 0) break;
          }
          if (!pick) {
            for (std::size_t k = most; k < size; ++k)
              left.push_back({c, l, indexes[static_cast<qsizetype>(k)],
                              positions[static_cast<qsizetype>(k)].x(), run.isRightToLeft(),
                              run.rawFont()});
            shared -= static_cast<qsizetype>(most);
            continue;
          }
          shared -= static_cast<qsizetype>(pick->Taken);
          if (pick->Taken == size) continue;
          for (std::size_t g = next[pick->Span]; g < next[pick->Span] + size - pick->Taken; ++g)
            Owners[g] = c;
          next[pick->Span] += size - pick->Taken;
          current = pick->Span;
          taker = c;
        }
        from = to;
      }
    }
    for (const TLeft& t : left) {
      std::size_t best = none;
      const auto Rank = [&](std::size_t g) {
        const TGlyphSpan* s = nullptr;
        for (const TGlyphSpan& span : Spans)
          if (g >= span.From && g < span.To) s = &span;
        const bool alike = s != nullptr && s->RightToLeft == t.RightToLeft && s->Font == t.Font;
        return std::tuple(!alike, std::abs(Glyphs[g].LayoutX - t.X));
      };
      for (std::size_t g = 0; g < Glyphs.size(); ++g)
        if (Owners[g] == -1 && Glyphs[g].Line == t.Line && Glyphs[g].Index == t.Index &&
            (best == none || Rank(g) < Rank(best)))
          best = g;
      if (best != none) Owners[best] = t.Char;
    }

    const auto AtAnother = [&](std::size_t g) {
      for (std::size_t h = 0; h < Glyphs.size(); ++h)
        if (h != g && Glyphs[h].Line == Glyphs[g].Line &&
            std::abs(Glyphs[h].LayoutX - Glyphs[g].LayoutX) < 1e-6)
          return true;
      return false;
    };
    std::vector<std::vector<std::size_t>> own(Chars.size());
    for (std::size_t g = 0; g < Glyphs.size(); ++g)
      if (Owners[g] >= 0) own[static_cast<std::size_t>(Owners[g])].push_back(g);
    for (std::size_t c = 0; c < Chars.size(); ++c) {
      int joiners = 0, shown = 0, blanks = 0;
      for (int u = Chars[c].From; u < Chars[c].To; ++u) {
        if (InvisibleAt(Text, u))
          ++joiners;
        else if (CodePointAt(Text, u))
          ++shown;
        if (QChar::category(Text.at(u).unicode()) == QChar::Separator_Space) ++blanks;
      }
      if (shown == 0) {
        for (const std::size_t g : own[c]) Hidden[g] = true;
      } else if (joiners > 0) {
        std::vector<std::size_t> spare;  // the character's blanks
        for (const std::size_t g : own[c])
          if (Glyphs[g].Index == FaceBlanks[Glyphs[g].Face]) spare.push_back(g);
        std::stable_sort(spare.begin(), spare.end(), [&](std::size_t a, std::size_t b) {
          return AtAnother(a) && !AtAnother(b);
        });
        const auto hide = std::min<std::size_t>(
            static_cast<std::size_t>(joiners),
            spare.size() - std::min(spare.size(), static_cast<std::size_t>(blanks)));
        for (std::size_t k = 0; k < hide; ++k) Hidden[spare[k]] = true;
      }
    }
  }

  // Each unit's advance: the whole pixels of the glyphs drawn for the character, on its first
  // unit that shows something (a letter, not the joiner after it); the other units and a
  // character drawn with no glyph that moves the pen on (a direction mark, a joiner, a soft
  // hyphen inside the text) take none. The advances add up to the line's width. Then the visual
  // runs: the characters ordered by where their glyphs stand, cut where the face, the direction or
  // the reading order changes.
  void LayOutCharacters(const QString& Text, const std::vector<TShapedGlyph>& Glyphs,
                        const std::vector<quint32>& FaceBlanks, std::vector<TCharacter> chars, const std::vector<std::ptrdiff_t>& Owners,
                        const std::vector<bool>& UnitFallback, TCanvasTextLayout& Out) const {
    std::vector<int>& advances = Out.Advances;
    advances.assign(static_cast<std::size_t>(Text.size()), 0);
    int total = 0;
    // The glyphs that move the pen on, each character's in the order they stand.
    std::vector<std::vector<std::size_t>> pen(chars.size());
    for (std::size_t g = 0; g < Glyphs.size(); ++g)
      // A glyph that does not move the pen on places no character of its own.
      if (Owners[g] >= 0 && Glyphs[g].Base < 0 && !Glyphs[g].Hidden)
        pen[static_cast<std::size_t>(Owners[g])].push_back(g);
    for (std::size_t k = 0; k < chars.size(); ++k) {
      TCharacter& c = chars[k];
      std::vector<std::size_t>& own = pen[k];
      if (own.empty()) continue;
      std::stable_sort(own.begin(), own.end(), [&](std::size_t a, std::size_t b) {
        return Glyphs[a].PixelX < Glyphs[b].PixelX;
      });
      // The code points that show a glyph of their own (not a mark, not an invisible
      // character), each at its first unit. Where the character shows one glyph for each of
      // them (a sequence joined by ZWJ, a flag, that no face draws as one), each takes its
      // glyph's advance, so that a reader that draws the code points one by one puts each
      // where the screen does; else the first that shows something takes them all.
      std::vector<int> bases;
      bool others = false;  // marks or invisible characters
      for (int u = c.From; u < c.To; ++u) {
        const std::optional<char32_t> cp = CodePointAt(Text, u);
        if (!cp) continue;
        if (!InvisibleAt(Text, u) && !QChar::isMark(*cp))
          bases.push_back(u);
        else
          others = true;
      }
      // The blank the layout shapes a variation selector or a joiner as goes with the glyph
      // before it.
      std::vector<bool> starts(own.size(), true);
      std::size_t count = 0;
      for (std::size_t i = 0; i < own.size(); ++i) {
        const TShapedGlyph& g = Glyphs[own[i]];
        starts[i] = i == 0 || !others || g.Index != FaceBlanks[g.Face];
        count += starts[i];
      }
      const bool each = bases.size() > 1 && bases.size() == count;
      if (each && Glyphs[own.front()].RightToLeft) {
        std::reverse(own.begin(), own.end());
        std::reverse(starts.begin(), starts.end());
      }
      int shown = c.From;
      while (shown + 1 < c.To && (InvisibleAt(Text, shown) || !CodePointAt(Text, shown))) ++shown;
      std::size_t next = 0;  // the code points of its own that took a glyph
      for (std::size_t i = 0; i < own.size(); ++i) {
        const TShapedGlyph& g = Glyphs[own[i]];
        c.X = std::min<double>(c.X, g.PixelX);
        c.RightToLeft = g.RightToLeft;
        c.Placed = true;
        if (each && starts[i] && next < bases.size()) ++next;
        const int unit = each ? bases[std::max<std::size_t>(next, 1) - 1] : shown;
        advances[static_cast<std::size_t>(unit)] += g.Whole;
        total += g.Whole;
      }
    }
    if (chars.empty()) return;
    for (std::size_t k = 0; k < chars.size(); ++k) {
      if (chars[k].Placed) continue;
      const TCharacter* with = k > 0 ? &chars[k - 1] : nullptr;
      for (std::size_t m = k + 1; with == nullptr && m < chars.size(); ++m)
        if (chars[m].Placed) with = &chars[m];
      if (with == nullptr) continue;
      chars[k].X = with->X;
      chars[k].RightToLeft = with->RightToLeft;
      chars[k].Line = with->Line;
    }
    // Characters at the same place (those of one glyph, one without a glyph of its own) stand
    // in reading order.
    std::stable_sort(chars.begin(), chars.end(), [](const TCharacter& a, const TCharacter& b) {
      if (a.Line != b.Line) return a.Line < b.Line;
      if (a.X != b.X) return a.X < b.X;
      if (a.RightToLeft != b.RightToLeft) return b.RightToLeft;
      return a.RightToLeft ? a.From > b.From : a.From < b.From;
    });
    // Width no glyph took (a face run that draws none) stands at the text's right end.
    advances[static_cast<std::size_t>(chars.back().From)] += Advance - total;
    int left = 0;
    for (std::size_t k = 0; k < chars.size(); ++k) {
      const TCharacter& c = chars[k];
      const bool fallback = UnitFallback[static_cast<std::size_t>(c.From)];
      int width = 0;
      for (int u = c.From; u < c.To; ++u) width += advances[static_cast<std::size_t>(u)];
      TCanvasTextLayout::TRun* run = Out.Runs.empty() ? nullptr : &Out.Runs.back();
      // A mark after a tab stands on its own where the screen puts it: in the tab's run a
      // reader would lay it out on the tab, whose room it reckons anew.
      const auto MarkAfterTab = [&](int u) {
        const std::optional<char32_t> cp = u < Text.size() ? CodePointAt(Text, u) : std::nullopt;
        return u > 0 && Text.at(u - 1) == QChar('\t') && cp && QChar::isMark(*cp);
      };
      const bool follows = run != nullptr && chars[k - 1].Line == c.Line &&
                           run->Fallback == fallback && run->RightToLeft == c.RightToLeft &&
                           (c.RightToLeft ? c.To == run->From && !MarkAfterTab(c.To)
                                          : c.From == run->To && !MarkAfterTab(c.From));
      if (follows) {
        run->From = std::min(run->From, c.From);
        run->To = std::max(run->To, c.To);
        run->Width += width;
      } else {
        Out.Runs.push_back({c.From, c.To, fallback, c.RightToLeft, left, width});
      }
      left += width;
    }
  }

  // Whole-pixel advances for glyphs of advances Exact (left to right) that together take Width
  // pixels.
  static std::vector<int> WholeAdvances(const std::vector<double>& Exact, int Width) {
    const std::size_t n = Exact.size();
    std::vector<int> whole(n);
    int sum = 0;
    // The last glyph keeps the whole of its advance, so that its ink stays inside the text's
    // cell as far as its side bearing says.
    for (std::size_t i = 0; i < n; ++i)
      sum += whole[i] =
          i + 1 == n ? static_cast<int>(std::ceil(Exact[i] - 1e-6)) : qRound(Exact[i]);
    // The glyphs rounded up the most give a pixel back first (those rounded down the most
    // take one first).
    std::vector<std::size_t> order(n > 0 ? n - 1 : 0);
    std::iota(order.begin(), order.end(), std::size_t{0});
    const int sign = sum > Width ? 1 : -1;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return sign * (whole[a] - Exact[a]) > sign * (whole[b] - Exact[b]);
    });
    for (std::size_t k = 0; k < order.size() && sum != Width; ++k) {
      int& w = whole[order[k]];
      if (sign > 0 && w == 0) continue;
      w -= sign;
      sum -= sign;
    }
    if (n > 0) whole[n - 1] += Width - sum;  // what none could take
    return whole;
  }

  // Puts the glyphs on whole pixels. The glyphs that move the pen, left to right, form
  // stretches of one face run each; a face run's width is shared among its stretches by their
  // widths in the layout.
  void Place(std::vector<TShapedGlyph>& Glyphs, const std::vector<int>& FaceWidths) {
    std::vector<std::size_t> pen;  // the glyphs that move the pen on, left to right
    for (std::size_t i = 0; i < Glyphs.size(); ++i)
      if (Glyphs[i].Base < 0 && !Glyphs[i].Hidden) pen.push_back(i);
    std::stable_sort(pen.begin(), pen.end(),
                     [&](std::size_t a, std::size_t b) { return Glyphs[a].X < Glyphs[b].X; });
    struct Stretch {
      std::size_t From, To;  // in pen
      double Left, Right;
      int Width = 0;
    };
    std::vector<Stretch> stretches;
    for (std::size_t k = 0; k < pen.size(); ++k) {
      TShapedGlyph& g = Glyphs[pen[k]];
      if (stretches.empty() || Glyphs[pen[k - 1]].Face != g.Face) {
        stretches.push_back({k, k, g.X, g.X});
        StretchFace.push_back(g.Face);
      }
      Stretch& s = stretches.back();
      s.To = k + 1;
      s.Right = std::max(s.Right, g.X + g.Advance);
      g.Stretch = stretches.size() - 1;
    }
    for (std::size_t face = 0; face < FaceWidths.size(); ++face) {
      double whole = 0;
      for (std::size_t s = 0; s < stretches.size(); ++s)
        if (StretchFace[s] == face) whole += stretches[s].Right - stretches[s].Left;
      const auto share = [&](double Part) {
        return static_cast<int>(std::lround(FaceWidths[face] * Part / whole));
      };
      double before = 0;
      bool first = true;
      for (std::size_t s = 0; s < stretches.size(); ++s) {
        if (StretchFace[s] != face) continue;
        const double after = before + stretches[s].Right - stretches[s].Left;
        // The first stretch takes the whole width when the layout gives the run none.
        stretches[s].Width =
            whole > 0 ? share(after) - share(before) : (first ? FaceWidths[face] : 0);
        before = after;
        first = false;
      }
    }
    int left = 0;
    for (const Stretch& s : stretches) {
      // Each glyph's advance is the distance to the next glyph's pen position; where that is
      // the glyph's own advance, give or take the layout's 1/64 pixel steps, the face's value
      // counts.
      std::vector<double> exact;
      for (std::size_t k = s.From; k < s.To; ++k) {
        const TShapedGlyph& g = Glyphs[pen[k]];
        double advance = (k + 1 < s.To ? Glyphs[pen[k + 1]].X : s.Right) - g.X;
        if (std::abs(advance - g.Advance) < 1.0 / 32) advance = g.Advance;
        exact.push_back(std::max(advance, 0.0));
      }
      const std::vector<int> whole = WholeAdvances(exact, s.Width);
      int x = left;
      for (std::size_t k = s.From; k < s.To; ++k) {
        TShapedGlyph& g = Glyphs[pen[k]];
        g.PixelX = x;
        g.PixelY = qRound(g.Y);
        g.Whole = whole[k - s.From];
        x += g.Whole;
      }
      left += s.Width;
    }
    // A hidden glyph stands off the nearest glyph of its line as in the layout (the marks
    // on it too).
    for (TShapedGlyph& g : Glyphs) {
      if (!g.Hidden) continue;
      const TShapedGlyph* nearest = nullptr;
      for (const std::size_t p : pen)
        if (Glyphs[p].Line == g.Line &&
            (nearest == nullptr || std::abs(Glyphs[p].X - g.X) < std::abs(nearest->X - g.X)))
          nearest = &Glyphs[p];
      g.Stretch = nearest != nullptr ? nearest->Stretch : 0;
      g.PixelX = nearest != nullptr ? nearest->PixelX + qRound(g.X - nearest->X) : qRound(g.X);
      g.PixelY = qRound(g.Y);
    }
    for (TShapedGlyph& g : Glyphs)
      if (g.Base >= 0 && !g.Hidden) {
        const TShapedGlyph& base = Glyphs[static_cast<std::size_t>(g.Base)];
        g.Stretch = base.Stretch;
        g.PixelX = base.PixelX + qRound(g.X - base.X);
        g.PixelY = qRound(g.Y);
      }
  }
  std::vector<std::size_t> StretchFace;  // each stretch's face run
};

namespace {

// A text in the canvas font, shaped and placed once while the font stays: a chart writes the
// same labels at every repaint.
struct TextRuns {
  using FontCache = TCanvas::Impl::FontCache;
  const FontCache& Fonts;
  std::shared_ptr<const TShapedLine> Line;

  TextRuns(const FontCache& F, const String& Text) : Fonts(F) {
    auto& lines = F.Lines;
    if (const auto known = lines.find(Text); known != lines.end()) {
      Line = known->second;
      return;
    }
    Line = std::make_shared<const TShapedLine>(F, Text);
    if (Text.size() > 256) return;  // a label, not a page
    if (lines.size() >= 512) lines.clear();
    lines.emplace(Text, Line);
  }
  int Width() const { return Line->Advance; }
  // Draws in the painter's pen colour.
  void Draw(QPainter& P, int X, int Y) const {
    const QPointF origin(X, Y + Fonts.Metrics->ascent());
    for (const TShapedLine::Run& r : Line->Runs) {
      QGlyphRun glyphs;
      glyphs.setRawFont(r.Fallback ? Fonts.FallbackRaw : Fonts.Raw);
      glyphs.setGlyphIndexes(r.Glyphs);
      glyphs.setPositions(r.At);
      glyphs.setUnderline(Fonts.Font.underline());
      glyphs.setStrikeOut(Fonts.Font.strikeOut());
      P.drawGlyphRun(origin, glyphs);
    }
  }
};
}  // namespace

void DrawCanvasText(QPainter& Painter, const TCanvas& Canvas, int X, int Y, const String& Text) {
  TextRuns(Canvas.Internal()->TextFont(), Text).Draw(Painter, X, Y);
}

TCanvasTextLayout CanvasTextLayout(const TCanvas& Canvas, const String& Text) {
  TCanvasTextLayout layout;
  TShapedLine(Canvas.Internal()->TextFont(), Text, &layout);
  return layout;
}

int TCanvas::TextWidth(const String& Text) const { return TextExtent(Text).cx; }
int TCanvas::TextHeight(const String& Text) const { return TextExtent(Text).cy; }

// The width TextRuns lays a text out in, without placing its glyphs: each face's run keeps the
// width its metrics give it. Labels are measured by the hundred per repaint.
TSize TCanvas::TextExtent(const String& Text) const {
  const Impl::FontCache& fonts = d->TextFont();
  const std::vector<int> widths =
      FaceRunWidths(SplitByFace(Q(Text), *fonts.Metrics, *fonts.FallbackMetrics), fonts.Font,
                    *fonts.Metrics, fonts.Fallback, *fonts.FallbackMetrics);
  return TSize{std::accumulate(widths.begin(), widths.end(), 0), fonts.Metrics->height()};
}

void TCanvas::TextOut(int X, int Y, const String& Text) {
  if (d->Device) {
    d->Device->Text(*this, X, Y, Text, nullptr);
    Changed();
    return;
  }
  if (!d->Drawable()) return;
  const TextRuns text(d->TextFont(), Text);
  QPainter p(d->Image);
  PrepareImagePainter(p);
  p.setClipRect(d->Area());
  if (d->Brush.Style() != bsClear)
    p.fillRect(QRect(X, Y, text.Width(), text.Fonts.Metrics->height()), ToQColor(d->Brush.Color()));
  p.setPen(ToQColor(d->Font.Color()));
  text.Draw(p, X, Y);
  p.end();
  Changed();
}

void TCanvas::TextRect(const TRect& R, int X, int Y, const String& Text) {
  int x1 = R.Left, y1 = R.Top, x2 = R.Right, y2 = R.Bottom;
  if (d->Device) {
    if (NormBox(x1, y1, x2, y2)) {
      const TRect box{x1, y1, x2, y2};
      d->Device->Text(*this, X, Y, Text, &box);
    }
    Changed();
    return;
  }
  if (!d->Drawable()) return;
  if (!NormBox(x1, y1, x2, y2)) return;
  QRect box = QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)).intersected(d->Area());
  if (box.isEmpty()) return;
  QPainter p(d->Image);
  PrepareImagePainter(p);
  p.setClipRect(box);
  if (d->Brush.Style() != bsClear) p.fillRect(box, ToQColor(d->Brush.Color()));
  p.setPen(ToQColor(d->Font.Color()));
  TextRuns(d->TextFont(), Text).Draw(p, X, Y);
  p.end();
  Changed();
}
