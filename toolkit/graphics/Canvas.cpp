// The canvas: pixel-exact drawing onto a QImage.
//
// Thin lines go through our own rasteriser, because the end-pixel rule and the pen modes need
// control of every pixel; fills, curves, wide pens and text go through QPainter with
// antialiasing off (a wide pen's line in copy mode is written from probes of QPainter's stroke
// of its segments: the same pixels). A figure drawn in a pen mode other than copy is first drawn into a
// scratch mask and then combined with the surface, so that every pixel it covers is combined
// exactly once (an XOR figure drawn twice restores the picture).

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygon>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <numbers>
#include <numeric>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_map>

#include "CanvasDevice.h"
#include "GraphicsPrivate.h"
#include "TextQt.h"

using gfx::Rgb;
using gfx::Surface;

namespace {
struct TShapedLine;

// A canvas font's face as TextRuns shapes and draws it: without hinting or kerning.
QFont OutlineFont(QFont Font) {
  Font.setHintingPreference(QFont::PreferNoHinting);
  Font.setKerning(false);
  return Font;
}
}  // namespace

struct TCanvas::Impl {
  QImage* Image = nullptr;
  // Makes the pixels of Image before they are first drawn on or read (a bitmap allocates
  // them only then).
  std::function<void()> MakePixels;
  TCanvasDevice* Device = nullptr;  // when set, drawing goes there instead of to Image
  TCanvasMapping Mapping;
  TRect DeviceClip;
  TPen Pen;
  TBrush Brush;
  TFont Font;
  TPoint PenPos;
  TCopyMode CopyMode = SRCCOPY;
  bool HasClip = false;
  QRect Clip;

  // The Qt fonts of the last text call, kept while the canvas font draws the same: labels are
  // measured and written by the hundred per repaint.
  struct FontCache {
    String Name;
    int Height = 0;
    Byte Style = 0;
    QFont Font, Fallback;
    std::optional<QFontMetrics> Metrics, FallbackMetrics;
    // The two faces as shaped and drawn by TextRuns.
    QFont Outline, FallbackOutline;
    QRawFont Raw, FallbackRaw;
    // Texts already shaped in these faces.
    mutable std::unordered_map<String, std::shared_ptr<const TShapedLine>> Lines;
  };
  mutable FontCache Cached;
  const FontCache& TextFont() const {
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

  bool Drawable() const {
    if (MakePixels) MakePixels();
    return Image && !Image->isNull() && Image->width() > 0 && Image->height() > 0;
  }
  // The pixels drawing may touch.
  QRect Area() const {
    if (!Drawable()) return QRect();
    QRect r = Image->rect();
    return HasClip ? r.intersected(Clip) : r;
  }
};

namespace {

std::uint32_t Rop2(TPenMode m, std::uint32_t d, std::uint32_t p) {
  std::uint32_t r;
  switch (m) {
    case pmBlack: r = 0; break;
    case pmWhite: r = 0xFFFFFF; break;
    case pmNop: r = d; break;
    case pmNot: r = ~d; break;
    case pmCopy: r = p; break;
    case pmNotCopy: r = ~p; break;
    case pmMergePenNot: r = p | ~d; break;
    case pmMaskPenNot: r = p & ~d; break;
    case pmMergeNotPen: r = ~p | d; break;
    case pmMaskNotPen: r = ~p & d; break;
    case pmMerge: r = p | d; break;
    case pmNotMerge: r = ~(p | d); break;
    case pmMask: r = p & d; break;
    case pmNotMask: r = ~(p & d); break;
    case pmXor: r = p ^ d; break;
    case pmNotXor: r = ~(p ^ d); break;
    default: r = p; break;
  }
  return r & 0xFFFFFFu;
}

// Dash patterns of thin pens, as alternating on/off runs in pixels.
struct Pattern {
  const int* Runs = nullptr;
  int Count = 0;
  int Period = 0;
  bool On(long long step) const {
    if (!Runs) return true;
    long long k = step % Period;
    for (int i = 0; i < Count; ++i) {
      if (k < Runs[i]) return (i % 2) == 0;
      k -= Runs[i];
    }
    return true;
  }
};
constexpr int kDash[] = {18, 6};
constexpr int kDot[] = {3, 3};
constexpr int kDashDot[] = {9, 6, 3, 6};
constexpr int kDashDotDot[] = {9, 3, 3, 3, 3, 3};
constexpr int kAlternate[] = {1, 1};

template <std::size_t N>
Pattern MakePattern(const int (&runs)[N]) {
  int p = 0;
  for (int r : runs) p += r;
  return Pattern{runs, static_cast<int>(N), p};
}

Pattern PatternOf(TPenStyle s) {
  switch (s) {
    case psDash: return MakePattern(kDash);
    case psDot: return MakePattern(kDot);
    case psDashDot: return MakePattern(kDashDot);
    case psDashDotDot: return MakePattern(kDashDotDot);
    case psAlternate: return MakePattern(kAlternate);
    default: return Pattern{};
  }
}

bool ThinPen(const TPen& p) { return p.Width() <= 1; }

// a * b / c for non-negative distances of up to 33 bits: in 64 bits when the product fits
// (the common case; a 128-bit division costs as much as drawing a short segment).
constexpr long long kSmallFactor = 1LL << 30;
inline long long MulDiv(long long a, long long b, long long c) {
  if (a < kSmallFactor && b < kSmallFactor) return a * b / c;
  return static_cast<long long>(__int128(a) * b / c);
}

// Rasterises the segment a..b without its end point, calling plot(x, y) for every pixel
// inside area whose pattern step is on. Steps are counted from *step, which advances by the
// segment's length, so a dash pattern runs on along a polyline. The minor coordinate at
// step k along the major axis is round-half-up(k * dminor / dmajor), computed incrementally
// from the first step that can reach the area, so far-off end points cost nothing.
template <class Plot>
void ThinSegment(TPoint a, TPoint b, const QRect& area, const Pattern& pat, long long* step,
                 Plot&& plot) {
  long long dx = static_cast<long long>(b.X) - a.X, dy = static_cast<long long>(b.Y) - a.Y;
  long long adx = std::llabs(dx), ady = std::llabs(dy);
  long long n = std::max(adx, ady);  // pixels painted: steps 0 .. n-1
  long long base = *step;
  *step += n;
  if (n == 0 || area.isEmpty()) return;
  bool xMajor = adx >= ady;
  long long D = n, dm = xMajor ? ady : adx;
  int sMaj = (xMajor ? dx : dy) > 0 ? 1 : -1;
  int sMin = (xMajor ? dy : dx) > 0 ? 1 : -1;
  long long maj0 = xMajor ? a.X : a.Y, min0 = xMajor ? a.Y : a.X;
  long long lo = xMajor ? area.left() : area.top(), hi = xMajor ? area.right() : area.bottom();
  long long mlo = xMajor ? area.top() : area.left(), mhi = xMajor ? area.bottom() : area.right();
  // Steps whose major coordinate lies inside the area.
  long long k0, k1;
  if (sMaj > 0) {
    k0 = lo - maj0;
    k1 = hi - maj0;
  } else {
    k0 = maj0 - hi;
    k1 = maj0 - lo;
  }
  k0 = std::max(k0, 0LL);
  k1 = std::min(k1, n - 1);
  if (k0 > k1) return;
  // Also bound by the minor axis where the line is not parallel to it (with a step of slack).
  if (dm > 0) {
    long long mFirst = sMin > 0 ? mlo - min0 : min0 - mhi;  // minor distance to enter
    long long mLast = sMin > 0 ? mhi - min0 : min0 - mlo;   // minor distance to leave
    if (mLast < 0) return;
    if (mFirst > 0) k0 = std::max(k0, MulDiv(2 * mFirst - 1, D, 2 * dm) - 1);
    k1 = std::min<long long>(k1, MulDiv(2 * mLast + 1, D, 2 * dm) + 1);
    k0 = std::max(k0, 0LL);
    k1 = std::min(k1, n - 1);
    if (k0 > k1) return;
  }
  if (dm == 0) {
    // Parallel to an axis (most segments of a dense plot): no minor steps to follow.
    if (min0 < mlo || min0 > mhi) return;
    const int mn = static_cast<int>(min0);
    // The pattern's runs followed step by step (a dotted grid line is hundreds of steps).
    int run = 0;
    long long left = 1;
    if (pat.Runs != nullptr) {
      left = (base + k0) % pat.Period;
      while (left >= pat.Runs[run]) left -= pat.Runs[run++];
      left = pat.Runs[run] - left;
    }
    for (long long k = k0; k <= k1; ++k) {
      if (run % 2 == 0) {
        const int maj = static_cast<int>(maj0 + sMaj * k);
        if (xMajor)
          plot(maj, mn);
        else
          plot(mn, maj);
      }
      if (pat.Runs != nullptr && --left == 0) {
        if (++run == pat.Count) run = 0;
        left = pat.Runs[run];
      }
    }
    return;
  }
  long long twoD = 2 * D;
  long long off, rem;
  if (k0 < kSmallFactor && dm < kSmallFactor && D < kSmallFactor) {
    const long long num = 2 * k0 * dm + D;
    off = num / twoD;
    rem = num % twoD;
  } else {
    const __int128 num = __int128(2) * k0 * dm + D;
    off = static_cast<long long>(num / twoD);
    rem = static_cast<long long>(num % twoD);
  }
  for (long long k = k0; k <= k1; ++k) {
    long long maj = maj0 + sMaj * k, mn = min0 + sMin * off;
    if (mn >= mlo && mn <= mhi && pat.On(base + k)) {
      if (xMajor)
        plot(static_cast<int>(maj), static_cast<int>(mn));
      else
        plot(static_cast<int>(mn), static_cast<int>(maj));
    }
    rem += 2 * dm;
    if (rem >= twoD) {
      rem -= twoD;
      ++off;
    }
  }
}

QPolygon ToQPolygon(const TPoint* pts, int n) {
  QPolygon poly(n);
  for (int i = 0; i < n; ++i) poly[i] = QPoint(pts[i].X, pts[i].Y);
  return poly;
}

Qt::BrushStyle QtBrushStyle(TBrushStyle s) {
  switch (s) {
    case bsSolid: return Qt::SolidPattern;
    case bsClear: return Qt::NoBrush;
    case bsHorizontal: return Qt::HorPattern;
    case bsVertical: return Qt::VerPattern;
    case bsFDiagonal: return Qt::FDiagPattern;
    case bsBDiagonal: return Qt::BDiagPattern;
    case bsCross: return Qt::CrossPattern;
    case bsDiagCross: return Qt::DiagCrossPattern;
  }
  return Qt::SolidPattern;
}

QBrush QtBrush(const TBrush& b) {
  if (b.Style() == bsClear) return QBrush(Qt::NoBrush);
  return QBrush(ToQColor(b.Color()), QtBrushStyle(b.Style()));
}

// The pen QPainter draws curves and wide lines with.
QPen QtPen(const TPen& p, Qt::PenJoinStyle join = Qt::RoundJoin) {
  if (p.Style() == psClear) return QPen(Qt::NoPen);
  QPen pen(ToQColor(p.Color()));
  if (p.Width() <= 1) {
    pen.setWidth(1);
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::FlatCap);
    Pattern pat = PatternOf(p.Style());
    if (pat.Runs) {
      QList<qreal> dashes;
      for (int i = 0; i < pat.Count; ++i) dashes << pat.Runs[i];
      pen.setDashPattern(dashes);
    }
  } else {
    // Wide pens draw solid whatever the style, with round ends.
    pen.setWidth(p.Width());
    pen.setCapStyle(Qt::RoundCap);
  }
  pen.setJoinStyle(join);
  return pen;
}

void PrepareImagePainter(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, false);
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
}

}  // namespace

// ---- helpers with access to the canvas state ----------------------------------------------
namespace {

// Runs draw(painter) for a figure whose pixels lie within bounds: straight onto the surface
// in copy mode, else through a mask combined with the pen mode.
void PaintFigure(TCanvas::Impl& d, const QRect& bounds, TPenMode mode,
                 const std::function<void(QPainter&)>& draw) {
  QRect area = d.Area();
  QRect box = bounds.intersected(area);
  if (box.isEmpty() || mode == pmNop) return;
  if (mode == pmCopy) {
    QPainter p(d.Image);
    PrepareImagePainter(p);
    p.setClipRect(area);
    draw(p);
    return;
  }
  QImage mask(box.size(), QImage::Format_ARGB32);
  mask.fill(0);
  {
    QPainter p(&mask);
    PrepareImagePainter(p);
    p.translate(-box.topLeft());
    draw(p);
  }
  Surface s(*d.Image);
  for (int y = 0; y < box.height(); ++y) {
    const QRgb* m = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
    for (int x = 0; x < box.width(); ++x) {
      if (qAlpha(m[x]) < 128) continue;
      int px = box.left() + x, py = box.top() + y;
      s.Write(px, py, Rop2(mode, s.Read(px, py), m[x] & 0xFFFFFFu));
    }
  }
}

// Fills the pixels of r (inclusive rectangle) with the brush, combined by the pen mode.
void BrushFill(TCanvas::Impl& d, const QRect& r, TPenMode mode) {
  if (d.Brush.Style() == bsClear || r.isEmpty()) return;
  QRect box = r.intersected(d.Area());
  if (box.isEmpty()) return;
  if (d.Brush.Style() == bsSolid && mode != pmCopy) {
    Surface s(*d.Image);
    std::uint32_t c = Rgb(d.Brush.Color());
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left(); x <= box.right(); ++x) s.Write(x, y, Rop2(mode, s.Read(x, y), c));
    return;
  }
  PaintFigure(d, box, mode, [&](QPainter& p) { p.fillRect(r, QtBrush(d.Brush)); });
}

// Draws the thin-pen path through pts (closed: back to the first point) onto the surface.
void ThinPath(TCanvas::Impl& d, const TPoint* pts, int n, bool closed) {
  if (d.Pen.Style() == psClear || n < 2) return;
  QRect area = d.Area();
  if (area.isEmpty()) return;
  Pattern pat = PatternOf(d.Pen.Style());
  long long step = 0;
  std::uint32_t c = Rgb(d.Pen.Color());
  TPenMode mode = d.Pen.Mode();
  const QImage::Format fmt = d.Image->format();
  if (mode == pmCopy && (fmt == QImage::Format_RGB32 || fmt == QImage::Format_ARGB32 ||
                         fmt == QImage::Format_ARGB32_Premultiplied)) {
    // The common case of a copying pen on a 32-bit image (a dotted grid too): straight word
    // writes.
    auto* bits = reinterpret_cast<std::uint32_t*>(d.Image->bits());
    const qsizetype stride = d.Image->bytesPerLine() / 4;
    const std::uint32_t word = 0xFF000000u | c;
    auto put = [&](int x, int y) { bits[static_cast<qsizetype>(y) * stride + x] = word; };
    for (int i = 0; i + 1 < n; ++i) ThinSegment(pts[i], pts[i + 1], area, pat, &step, put);
    if (closed) ThinSegment(pts[n - 1], pts[0], area, pat, &step, put);
    return;
  }
  Surface s(*d.Image);
  auto plot = [&](int x, int y) {
    s.Write(x, y, mode == pmCopy ? c : Rop2(mode, s.Read(x, y), c));
  };
  for (int i = 0; i + 1 < n; ++i) ThinSegment(pts[i], pts[i + 1], area, pat, &step, plot);
  if (closed) ThinSegment(pts[n - 1], pts[0], area, pat, &step, plot);
}

// The thin-pen path through pts drawn in the pen colour onto the mask a PaintFigure callback
// paints on (its painter is translated to the mask's origin).
void ThinPathOnMask(QPainter& p, const TPen& pen, const TPoint* pts, int n, bool closed) {
  if (pen.Style() == psClear || n < 2) return;
  QImage* dev = static_cast<QImage*>(p.device());
  Surface s(*dev);
  QPoint off = p.transform().map(QPoint(0, 0));
  QRect area(0, 0, dev->width(), dev->height());
  std::uint32_t c = Rgb(pen.Color());
  Pattern pat = PatternOf(pen.Style());
  long long step = 0;
  auto plot = [&](int x, int y) { s.Write(x, y, c); };
  auto at = [&](int i) { return TPoint{pts[i].X + off.x(), pts[i].Y + off.y()}; };
  for (int i = 0; i + 1 < n; ++i) ThinSegment(at(i), at(i + 1), area, pat, &step, plot);
  if (closed) ThinSegment(at(n - 1), at(0), area, pat, &step, plot);
}

QRect BoundsOf(const TPoint* pts, int n, int margin) {
  long long x0 = pts[0].X, x1 = pts[0].X, y0 = pts[0].Y, y1 = pts[0].Y;
  for (int i = 1; i < n; ++i) {
    x0 = std::min<long long>(x0, pts[i].X);
    x1 = std::max<long long>(x1, pts[i].X);
    y0 = std::min<long long>(y0, pts[i].Y);
    y1 = std::max<long long>(y1, pts[i].Y);
  }
  auto clamp = [](long long v) {
    return static_cast<int>(std::clamp<long long>(v, INT_MIN / 2, INT_MAX / 2));
  };
  return QRect(QPoint(clamp(x0 - margin), clamp(y0 - margin)),
               QPoint(clamp(x1 + margin), clamp(y1 + margin)));
}

// ---- wide lines --------------------------------------------------------------------------
// A wide pen strokes a polyline with round ends and joins, so the stroke is the union of its
// segments' strokes (a join lies inside the round ends of the two segments meeting there, and a
// segment without length paints nothing), and a segment's stroke has the same pixels wherever
// it lies, moved by whole pixels. In copy mode on a 32-bit image a segment's pixels are taken
// from a probe, QPainter's stroke of the segment drawn once per pen width and vector, and
// written wherever the segment lies: a short one's as the probe's runs per pixel row; an
// axis-parallel one of any length as the runs along it of a probe in its direction, their far
// ends moved by the length. The others are stroked by QPainter one by one.
constexpr int kStampAlong = 2048;        // a segment nearly along an axis is probed up to this long
constexpr int kStampAcross = 2;          // where it reaches at most this far across
constexpr int kStampSquare = 32;         // the others, up to this far both ways
constexpr int kStampPenMax = 64;         // wider pens are stroked by QPainter
constexpr int kStampCoordMax = 1 << 14;  // a line with a point farther out, too
constexpr std::size_t kStampRowsKept = std::size_t{1} << 21;  // probe rows kept per width

struct TWideStamp {
  bool Usable = false;
  int Top = 0;  // the first row's offset from the segment's start
  // Per row from Top: the columns [first, last] from the start (first > last: none).
  std::vector<std::pair<std::int16_t, std::int16_t>> Rows;
};

// An axis-parallel segment's stroke: per offset across it, from Across on, the offsets along it
// [first, Length + last].
struct TAxisStamp {
  bool Probed = false, Usable = false;
  int Across = 0;
  std::vector<std::pair<int, int>> Runs;
};

// The four directions along the axes: down, up, right, left.
constexpr int kAlongX[4] = {0, 0, 1, -1}, kAlongY[4] = {1, -1, 0, 0};

// The probes of one pen width.
struct TStampCache {
  std::unordered_map<std::uint64_t, TWideStamp> Segments;
  std::size_t Rows = 0;
  TAxisStamp Axis[4];
};

// The pixels QPainter's stroke of the segment from (0, 0) to (Dx, Dy) paints in Pen, as offsets
// from the start in a black-on-white probe; empty when it reaches the probe's border.
std::vector<QPoint> StrokeProbe(const QPen& Pen, int Dx, int Dy) {
  const int reach = Pen.width() + 3;
  const QPoint start(reach + std::max(0, -Dx), reach + std::max(0, -Dy));
  QImage probe(std::abs(Dx) + 2 * reach + 1, std::abs(Dy) + 2 * reach + 1, QImage::Format_RGB32);
  probe.fill(0xFFFFFFFFu);
  {
    QPainter p(&probe);
    PrepareImagePainter(p);
    p.setPen(Pen);
    p.setBrush(Qt::NoBrush);
    const QPoint ends[2] = {start, start + QPoint(Dx, Dy)};
    p.drawPolyline(ends, 2);
  }
  std::vector<QPoint> pixels;
  for (int y = 0; y < probe.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(probe.constScanLine(y));
    for (int x = 0; x < probe.width(); ++x) {
      if ((row[x] & 0xFFFFFFu) == 0xFFFFFFu) continue;
      if (x == 0 || y == 0 || x == probe.width() - 1 || y == probe.height() - 1) return {};
      pixels.push_back(QPoint(x, y) - start);
    }
  }
  return pixels;
}

TWideStamp SegmentStamp(const QPen& Pen, int Dx, int Dy) {
  TWideStamp st;
  const std::vector<QPoint> px = StrokeProbe(Pen, Dx, Dy);
  if (px.empty()) {
    // Nothing painted, or the probe was too small: a segment without length paints nothing.
    st.Usable = Dx == 0 && Dy == 0;
    return st;
  }
  st.Top = px.front().y();
  st.Rows.assign(static_cast<std::size_t>(px.back().y() - st.Top + 1), {1, 0});
  std::vector<int> counts(st.Rows.size(), 0);
  for (const QPoint& q : px) {
    const std::size_t r = static_cast<std::size_t>(q.y() - st.Top);
    auto& run = st.Rows[r];
    const auto x = static_cast<std::int16_t>(q.x());
    if (counts[r]++ == 0) run = {x, x};
    run.first = std::min(run.first, x);
    run.second = std::max(run.second, x);
  }
  // Every row one run.
  for (std::size_t r = 0; r < st.Rows.size(); ++r)
    if (counts[r] != 0 && counts[r] != st.Rows[r].second - st.Rows[r].first + 1) return st;
  st.Usable = true;
  return st;
}

// The runs along a segment in direction Dir, from probes of two lengths that must agree.
TAxisStamp AxisStamp(const QPen& Pen, int Dir) {
  TAxisStamp st;
  st.Probed = true;
  std::vector<std::pair<int, int>> runs[2];
  int across[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    const int length = 8 + k;
    const std::vector<QPoint> px = StrokeProbe(Pen, kAlongX[Dir] * length, kAlongY[Dir] * length);
    if (px.empty()) return st;
    // Offsets along (a) and across (c) the segment.
    const auto along = [&](QPoint q) { return q.x() * kAlongX[Dir] + q.y() * kAlongY[Dir]; };
    const auto side = [&](QPoint q) { return kAlongX[Dir] != 0 ? q.y() : q.x(); };
    int c0 = INT_MAX, c1 = INT_MIN;
    for (const QPoint& q : px) {
      c0 = std::min(c0, side(q));
      c1 = std::max(c1, side(q));
    }
    across[k] = c0;
    std::vector<std::pair<int, int>>& r = runs[k];
    r.assign(static_cast<std::size_t>(c1 - c0 + 1), {INT_MAX, INT_MIN});
    std::vector<int> counts(r.size(), 0);
    for (const QPoint& q : px) {
      const std::size_t c = static_cast<std::size_t>(side(q) - c0);
      ++counts[c];
      r[c].first = std::min(r[c].first, along(q));
      r[c].second = std::max(r[c].second, along(q));
    }
    for (std::size_t c = 0; c < r.size(); ++c) {
      if (counts[c] == 0 || counts[c] != r[c].second - r[c].first + 1) return st;
      r[c].second -= length;
    }
  }
  if (across[0] != across[1] || runs[0] != runs[1]) return st;
  st.Usable = true;
  st.Across = across[0];
  st.Runs = std::move(runs[0]);
  return st;
}

// Whether a segment of this vector is probed.
bool Stamped(int Dx, int Dy) {
  const int ax = std::abs(Dx), ay = std::abs(Dy);
  return (ax <= kStampAcross && ay <= kStampAlong) || (ay <= kStampAcross && ax <= kStampAlong) ||
         (ax <= kStampSquare && ay <= kStampSquare);
}

// Draws the wide-pen polyline through pts (copy mode, 32-bit image) from the probes; false
// where it is left to QPainter whole.
bool StampedPolyline(TCanvas::Impl& d, const TPoint* pts, int n) {
  const int width = d.Pen.Width();
  if (width > kStampPenMax || d.Pen.Mode() != pmCopy) return false;
  const QImage::Format fmt = d.Image->format();
  if (fmt != QImage::Format_RGB32 && fmt != QImage::Format_ARGB32 &&
      fmt != QImage::Format_ARGB32_Premultiplied)
    return false;
  for (int i = 0; i < n; ++i)
    if (std::abs(pts[i].X) > kStampCoordMax || std::abs(pts[i].Y) > kStampCoordMax) return false;
  const QRect area = d.Area();
  if (area.isEmpty()) return true;
  thread_local std::unique_ptr<TStampCache> caches[kStampPenMax + 1];
  if (!caches[width]) caches[width] = std::make_unique<TStampCache>();
  TStampCache& cache = *caches[width];
  QPen pen = QtPen(d.Pen);
  pen.setColor(Qt::black);
  auto* const bits = reinterpret_cast<std::uint32_t*>(d.Image->bits());
  const qsizetype stride = d.Image->bytesPerLine() / 4;
  const std::uint32_t word = 0xFF000000u | Rgb(d.Pen.Color());
  const int L = area.left(), R = area.right(), T = area.top(), B = area.bottom();
  // Pixels [x0, x1] of row y, cut to the area.
  const auto Row = [&](int y, int x0, int x1) {
    if (y < T || y > B) return;
    x0 = std::max(x0, L);
    x1 = std::min(x1, R);
    if (x0 > x1) return;
    std::fill_n(bits + static_cast<qsizetype>(y) * stride + x0, x1 - x0 + 1, word);
  };
  // Pixels [y0, y1] of column x, cut to the area.
  const auto Column = [&](int x, int y0, int y1) {
    if (x < L || x > R) return;
    y0 = std::max(y0, T);
    y1 = std::min(y1, B);
    for (int y = y0; y <= y1; ++y) bits[static_cast<qsizetype>(y) * stride + x] = word;
  };
  const int reach = width + 3;  // beyond which no probe paints
  std::vector<QPoint> others;   // segments stroked by QPainter, as pairs of ends
  for (int i = 0; i + 1 < n; ++i) {
    const int x = pts[i].X, y = pts[i].Y, dx = pts[i + 1].X - x, dy = pts[i + 1].Y - y;
    if (std::min(x, x + dx) - reach > R || std::max(x, x + dx) + reach < L ||
        std::min(y, y + dy) - reach > B || std::max(y, y + dy) + reach < T)
      continue;  // no pixel of the area
    if ((dx == 0) != (dy == 0)) {
      const int dir = dx == 0 ? (dy > 0 ? 0 : 1) : (dx > 0 ? 2 : 3);
      TAxisStamp& ax = cache.Axis[dir];
      if (!ax.Probed) ax = AxisStamp(pen, dir);
      if (ax.Usable) {
        const int length = std::abs(dx + dy);
        for (std::size_t k = 0; k < ax.Runs.size(); ++k) {
          const int c = ax.Across + static_cast<int>(k);
          const int a0 = ax.Runs[k].first, a1 = length + ax.Runs[k].second;
          switch (dir) {
            case 0: Column(x + c, y + a0, y + a1); break;
            case 1: Column(x + c, y - a1, y - a0); break;
            case 2: Row(y + c, x + a0, x + a1); break;
            default: Row(y + c, x - a1, x - a0); break;
          }
        }
        continue;
      }
    }
    if (Stamped(dx, dy)) {
      const std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(dx)) << 32) |
                                static_cast<std::uint32_t>(dy);
      auto at = cache.Segments.find(key);
      if (at == cache.Segments.end()) {
        if (cache.Rows > kStampRowsKept) {
          cache.Segments.clear();
          cache.Rows = 0;
        }
        at = cache.Segments.emplace(key, SegmentStamp(pen, dx, dy)).first;
        cache.Rows += at->second.Rows.size() + 1;
      }
      const TWideStamp& st = at->second;
      if (st.Usable) {
        for (std::size_t r = 0; r < st.Rows.size(); ++r)
          Row(y + st.Top + static_cast<int>(r), x + st.Rows[r].first, x + st.Rows[r].second);
        continue;
      }
    }
    others.push_back(QPoint(x, y));
    others.push_back(QPoint(x + dx, y + dy));
  }
  if (!others.empty()) {
    QPainter p(d.Image);
    PrepareImagePainter(p);
    p.setClipRect(area);
    p.setPen(QtPen(d.Pen));
    p.setBrush(Qt::NoBrush);
    for (std::size_t k = 0; k < others.size(); k += 2) p.drawPolyline(&others[k], 2);
  }
  return true;
}

// Normalises a box given by two corners; false when it has no extent.
bool NormBox(int& x1, int& y1, int& x2, int& y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  return x2 > x1 && y2 > y1;
}

}  // namespace

// ---- TCanvas -----------------------------------------------------------------------------
// OnChange fires for drawing only, not for pen, brush or font changes: a control repaints
// its window from it.
TCanvas::TCanvas() : d(std::make_unique<Impl>()) {}

TCanvas::~TCanvas() = default;

TPen* TCanvas::Pen() const { return &d->Pen; }
TBrush* TCanvas::Brush() const { return &d->Brush; }
TFont* TCanvas::Font() const { return &d->Font; }

void TCanvas::Changed() {
  if (OnChange) OnChange(this);
}

TPoint TCanvas::PenPos() const { return d->PenPos; }
void TCanvas::SetPenPos(TPoint Value) { d->PenPos = Value; }
void TCanvas::MoveTo(int X, int Y) { d->PenPos = TPoint{X, Y}; }

void TCanvas::LineTo(int X, int Y) {
  TPoint pts[2] = {d->PenPos, TPoint{X, Y}};
  d->PenPos = pts[1];
  Polyline(pts, 2);
}

void TCanvas::Polyline(const TPoint* Points, int Count) {
  if (d->Device && Count >= 2) {
    d->Device->Poly(*this, Points, Count, false);
    Changed();
    return;
  }
  if (!d->Drawable() || Count < 2 || d->Pen.Style() == psClear) return;
  if (ThinPen(d->Pen)) {
    ThinPath(*d, Points, Count, false);
  } else if (!StampedPolyline(*d, Points, Count)) {
    QPolygon poly = ToQPolygon(Points, Count);
    QPen pen = QtPen(d->Pen);
    PaintFigure(*d, BoundsOf(Points, Count, d->Pen.Width() + 2), d->Pen.Mode(), [&](QPainter& p) {
      p.setPen(pen);
      p.setBrush(Qt::NoBrush);
      p.drawPolyline(poly);
    });
  }
  Changed();
}

void TCanvas::Polygon(const TPoint* Points, int Count) {
  if (d->Device && Count >= 2) {
    d->Device->Poly(*this, Points, Count, true);
    Changed();
    return;
  }
  if (!d->Drawable() || Count < 2) return;
  QPolygon poly = ToQPolygon(Points, Count);
  TPenMode mode = d->Pen.Mode();
  bool thin = ThinPen(d->Pen);
  bool fill = d->Brush.Style() != bsClear && Count >= 3;
  QRect bounds = BoundsOf(Points, Count, d->Pen.Width() + 2);
  if (thin) {
    // Fill first, the outline over it; in other pen modes both go through one mask so that
    // the pixels they share are combined once.
    if (mode == pmCopy) {
      if (fill)
        PaintFigure(*d, bounds, pmCopy, [&](QPainter& p) {
          p.setPen(Qt::NoPen);
          p.setBrush(QtBrush(d->Brush));
          p.drawPolygon(poly, Qt::OddEvenFill);
        });
      ThinPath(*d, Points, Count, true);
    } else {
      PaintFigure(*d, bounds, mode, [&](QPainter& p) {
        if (fill) {
          p.setPen(Qt::NoPen);
          p.setBrush(QtBrush(d->Brush));
          p.drawPolygon(poly, Qt::OddEvenFill);
        }
        ThinPathOnMask(p, d->Pen, Points, Count, true);  // the same pixels as in copy mode
      });
    }
  } else {
    QPen pen = QtPen(d->Pen);
    PaintFigure(*d, bounds, mode, [&](QPainter& p) {
      p.setPen(pen);
      p.setBrush(fill ? QtBrush(d->Brush) : QBrush(Qt::NoBrush));
      p.drawPolygon(poly, Qt::OddEvenFill);
    });
  }
  Changed();
}

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
  if (d->Device) {
    if (NormBox(X1, Y1, X2, Y2))
      d->Device->Shape(*this, TCanvasDevice::TShape::Rectangle, TRect{X1, Y1, X2, Y2}, TSize{});
    Changed();
    return;
  }
  if (!d->Drawable() || !NormBox(X1, Y1, X2, Y2)) return;
  TPenMode mode = d->Pen.Mode();
  if (d->Pen.Style() == psClear) {
    BrushFill(*d, QRect(QPoint(X1, Y1), QPoint(X2 - 2, Y2 - 2)), mode);
  } else if (ThinPen(d->Pen)) {
    BrushFill(*d, QRect(QPoint(X1 + 1, Y1 + 1), QPoint(X2 - 2, Y2 - 2)), mode);
    if (X2 - X1 == 1 || Y2 - Y1 == 1) {
      // One pixel across: a single line, so that no pixel is painted twice.
      TPoint pts[2] = {{X1, Y1}, X2 - X1 == 1 ? TPoint{X1, Y2} : TPoint{X2, Y1}};
      ThinPath(*d, pts, 2, false);
    } else {
      TPoint pts[4] = {{X1, Y1}, {X2 - 1, Y1}, {X2 - 1, Y2 - 1}, {X1, Y2 - 1}};
      ThinPath(*d, pts, 4, true);
    }
  } else {
    int w = d->Pen.Width();
    QRect box(QPoint(X1, Y1), QPoint(X2 - 1, Y2 - 1));
    if (d->Pen.Style() == psInsideFrame) box.adjust(w / 2, w / 2, -((w - 1) / 2), -((w - 1) / 2));
    QPen pen = QtPen(d->Pen, Qt::MiterJoin);
    QBrush brush = QtBrush(d->Brush);
    PaintFigure(*d, QRect(QPoint(X1 - w, Y1 - w), QPoint(X2 + w, Y2 + w)), mode, [&](QPainter& p) {
      p.setPen(pen);
      p.setBrush(brush);
      p.drawRect(box.adjusted(0, 0, -1, -1));
    });
  }
  Changed();
}

namespace {

// Draws a curve figure with QPainter in the box x1..x2-1: wide pens only, whose pixels no
// caller probes.
void CurveFigure(TCanvas::Impl& d, int X1, int Y1, int X2, int Y2, bool filled,
                 const std::function<void(QPainter&, const QRect&)>& shape) {
  int w = std::max(1, d.Pen.Width());
  QRect box(QPoint(X1, Y1), QPoint(X2 - 1, Y2 - 1));
  if (d.Pen.Style() == psInsideFrame) box.adjust(w / 2, w / 2, -((w - 1) / 2), -((w - 1) / 2));
  QPen pen = QtPen(d.Pen);
  QBrush brush = filled ? QtBrush(d.Brush) : QBrush(Qt::NoBrush);
  PaintFigure(d, QRect(QPoint(X1 - w, Y1 - w), QPoint(X2 + w, Y2 + w)), d.Pen.Mode(),
              [&](QPainter& p) {
                p.setPen(pen);
                p.setBrush(brush);
                shape(p, box.adjusted(0, 0, -1, -1));
              });
}

// Rows of a convex shape in a w x h box: the pixels whose centres lie inside an ellipse of
// ew x eh pixels, split at its middle and pulled apart to the box's corners (ew = w and
// eh = h: an ellipse; ew = 0: a rectangle; else a rounded rectangle). Row y covers
// Inset(y) .. w-1-Inset(y), the shape being symmetric. Rows are worked out when asked for, so
// a shape reaching far beyond the surface costs only the rows drawn.
class TShapeRows {
public:
  TShapeRows(int w, int h, int ew, int eh) : w(w), h(h), ew(ew), eh(eh) {}
  int Inset(int y) const {
    if (ew <= 0 || eh <= 0) return 0;
    int ey;
    if (y < eh / 2)
      ey = y;
    else if (y >= h - eh / 2)
      ey = y - (h - eh);
    else
      return 0;
    // The widest rows reach the box's sides even for very flat shapes.
    if (ey == (eh - 1) / 2 || ey == eh / 2) return 0;
    double dy = (ey + 0.5) - eh / 2.0;
    double t = 1.0 - (dy * dy) / ((eh / 2.0) * (eh / 2.0));
    double half = ew / 2.0 * std::sqrt(std::max(t, 0.0));
    int l = static_cast<int>(std::ceil(ew / 2.0 - half - 0.5));
    if (l > (ew - 1) / 2) l = (ew - 1) / 2;  // at least the middle pixel(s)
    return std::max(l, 0);
  }
  int w, h;

private:
  int ew, eh;
};

thread_local std::uint64_t CurveWork = 0;  // see gfx::CurveWorkDone

// Splits the rows into outline (connected, one pixel thick) and interior pixels, box-relative.
// Only rows and pixels inside Shown (box-relative) are visited, so the work follows the pixels
// drawn; with WholeOutline every outline pixel is reported (a dash pattern counts them all),
// which costs the outline's length. Inside pixels are reported only with WithInside.
template <class Outline, class Inside>
void ShapePixels(const TShapeRows& rows, const QRect& Shown, bool WholeOutline, bool WithInside,
                 Outline&& outline, Inside&& inside) {
  const int w = rows.w, h = rows.h;
  const int y0 = WholeOutline ? 0 : std::max(0, Shown.top());
  const int y1 = WholeOutline ? h - 1 : std::min(h - 1, Shown.bottom());
  for (int y = y0; y <= y1; ++y) {
    ++CurveWork;
    const bool rowShown = y >= Shown.top() && y <= Shown.bottom();
    // Pixels a .. b of the row: those shown, or all of them when whole.
    auto run = [&](int a, int b, auto& f, bool whole) {
      if (!whole) {
        if (!rowShown) return;
        a = std::max(a, Shown.left());
        b = std::min(b, Shown.right());
      }
      if (b >= a) CurveWork += static_cast<std::uint64_t>(b - a + 1);
      for (int x = a; x <= b; ++x) f(x, y);
    };
    int l = rows.Inset(y), r = w - 1 - l;
    int leftEnd = l, rightStart = r;
    for (int n : {y - 1, y + 1}) {
      if (n < 0 || n >= h) {
        leftEnd = r;
        rightStart = l;
        break;
      }
      int nl = rows.Inset(n), nr = w - 1 - nl;
      leftEnd = std::max(leftEnd, nl - 1);
      rightStart = std::min(rightStart, nr + 1);
    }
    leftEnd = std::min(leftEnd, r);
    rightStart = std::max(rightStart, l);
    if (leftEnd + 1 >= rightStart) {
      run(l, r, outline, WholeOutline);
      continue;
    }
    run(l, leftEnd, outline, WholeOutline);
    if (WithInside) run(leftEnd + 1, rightStart - 1, inside, false);
    run(rightStart, r, outline, WholeOutline);
  }
}

// Parametric angle (0 .. 2 pi, counter-clockwise on screen) of a point seen from the centre of
// the box, the box scaled to a circle.
double BoxAngle(double x, double y, int X1, int Y1, int X2, int Y2) {
  double cx = (X1 + X2) / 2.0, cy = (Y1 + Y2) / 2.0;
  double rx = std::max((X2 - X1) / 2.0, 0.5), ry = std::max((Y2 - Y1) / 2.0, 0.5);
  double a = std::atan2(-(y - cy) / ry, (x - cx) / rx);
  return a < 0 ? a + 2 * std::numbers::pi : a;
}

// A thin-pen curve: the shape's outline in the pen colour (only the part from angle a0 over
// span when partial), its inside in the brush colour when filled, each pixel combined once
// with the pen mode. A dash pattern runs along the outline counter-clockwise from a0.
// The outline takes the brush colour instead for the pen-less fill.
void ThinCurve(TCanvas::Impl& d, int X1, int Y1, int X2, int Y2, int ew, int eh, bool filled,
               bool partial = false, double a0 = 0, double span = 0, bool brushOnly = false) {
  TShapeRows rows(X2 - X1, Y2 - Y1, ew, eh);
  QRect area = d.Area();
  Surface s(*d.Image);
  TPenMode mode = d.Pen.Mode();
  std::uint32_t bc = Rgb(d.Brush.Color()), pc = brushOnly ? bc : Rgb(d.Pen.Color());
  auto put = [&](int x, int y, std::uint32_t c) {
    if (area.contains(x, y)) s.Write(x, y, mode == pmCopy ? c : Rop2(mode, s.Read(x, y), c));
  };
  bool fill = filled && d.Brush.Style() != bsClear;
  bool hatched = fill && d.Brush.Style() != bsSolid;
  std::vector<TPoint> hatchRows;
  Pattern pat = brushOnly ? Pattern{} : PatternOf(d.Pen.Style());
  bool needOrder = partial || pat.Runs;
  struct Px {
    double a;
    int x, y;
  };
  std::vector<Px> ring;
  auto angleOf = [&](int x, int y) {
    double a = BoxAngle(X1 + x + 0.5, Y1 + y + 0.5, X1, Y1, X2, Y2) - a0;
    return a < 0 ? a + 2 * std::numbers::pi : a;
  };
  ShapePixels(
      rows, area.translated(-X1, -Y1), pat.Runs != nullptr, fill,
      [&](int x, int y) {
        if (needOrder)
          ring.push_back(Px{angleOf(x, y), x, y});
        else
          put(X1 + x, Y1 + y, pc);
      },
      [&](int x, int y) {
        if (hatched)
          hatchRows.push_back(TPoint{X1 + x, Y1 + y});
        else
          put(X1 + x, Y1 + y, bc);
      });
  if (!hatchRows.empty()) {
    // Hatch lines: the brush pattern of a full-surface fill, kept to the inside pixels.
    QRect hb = BoundsOf(hatchRows.data(), static_cast<int>(hatchRows.size()), 0);
    QImage hatch(hb.size(), QImage::Format_ARGB32);
    hatch.fill(0);
    {
      QPainter p(&hatch);
      PrepareImagePainter(p);
      p.setBrushOrigin(-hb.topLeft());  // the pattern's phase as on the surface
      p.fillRect(hatch.rect(), QtBrush(d.Brush));
    }
    for (const TPoint& q : hatchRows) {
      QRgb m = hatch.pixel(q.X - hb.left(), q.Y - hb.top());
      if (qAlpha(m) >= 128) put(q.X, q.Y, m & 0xFFFFFFu);
    }
  }
  if (!needOrder) return;
  std::sort(ring.begin(), ring.end(), [](const Px& a, const Px& b) { return a.a < b.a; });
  long long step = 0;
  for (const Px& q : ring) {
    if (partial && q.a > span + 1e-9) break;
    if (pat.On(step++)) put(X1 + q.x, Y1 + q.y, pc);
  }
}

bool CurvePenIsThin(const TPen& p) { return p.Width() <= 1 || p.Style() == psClear; }

}  // namespace

std::uint64_t gfx::CurveWorkDone() { return CurveWork; }

void TCanvas::Ellipse(int X1, int Y1, int X2, int Y2) {
  if (d->Device) {
    if (NormBox(X1, Y1, X2, Y2))
      d->Device->Shape(*this, TCanvasDevice::TShape::Ellipse, TRect{X1, Y1, X2, Y2}, TSize{});
    Changed();
    return;
  }
  if (!d->Drawable() || !NormBox(X1, Y1, X2, Y2)) return;
  if (d->Pen.Style() == psClear) {
    // The brush alone covers one pixel less to the right and bottom, as for rectangles.
    if (X2 - X1 > 1 && Y2 - Y1 > 1 && d->Brush.Style() != bsClear) {
      ThinCurve(*d, X1, Y1, X2 - 1, Y2 - 1, X2 - X1 - 1, Y2 - Y1 - 1, true, false, 0, 0, true);
    }
  } else if (CurvePenIsThin(d->Pen)) {
    ThinCurve(*d, X1, Y1, X2, Y2, X2 - X1, Y2 - Y1, true);
  } else {
    CurveFigure(*d, X1, Y1, X2, Y2, true, [](QPainter& p, const QRect& r) { p.drawEllipse(r); });
  }
  Changed();
}

void TCanvas::RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3) {
  if (d->Device) {
    if (NormBox(X1, Y1, X2, Y2))
      d->Device->Shape(*this, TCanvasDevice::TShape::RoundRect, TRect{X1, Y1, X2, Y2},
                       TSize{std::abs(X3), std::abs(Y3)});
    Changed();
    return;
  }
  if (!d->Drawable() || !NormBox(X1, Y1, X2, Y2)) return;
  int ew = std::min(std::abs(X3), X2 - X1), eh = std::min(std::abs(Y3), Y2 - Y1);
  if (d->Pen.Style() == psClear) {
    if (X2 - X1 > 1 && Y2 - Y1 > 1 && d->Brush.Style() != bsClear) {
      ThinCurve(*d, X1, Y1, X2 - 1, Y2 - 1, std::min(ew, X2 - X1 - 1), std::min(eh, Y2 - Y1 - 1),
                true, false, 0, 0, true);
    }
  } else if (CurvePenIsThin(d->Pen)) {
    ThinCurve(*d, X1, Y1, X2, Y2, ew, eh, true);
  } else {
    double rx = ew / 2.0, ry = eh / 2.0;
    CurveFigure(*d, X1, Y1, X2, Y2, true, [&](QPainter& p, const QRect& r) {
      p.drawRoundedRect(r, std::min(rx, r.width() / 2.0), std::min(ry, r.height() / 2.0),
                        Qt::AbsoluteSize);
    });
  }
  Changed();
}

void TCanvas::Arc(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) {
  if (d->Device) {
    if (NormBox(X1, Y1, X2, Y2) && d->Pen.Style() != psClear)
      d->Device->Arc(*this, TRect{X1, Y1, X2, Y2}, TPoint{X3, Y3}, TPoint{X4, Y4});
    Changed();
    return;
  }
  if (!d->Drawable() || !NormBox(X1, Y1, X2, Y2) || d->Pen.Style() == psClear) return;
  double a0 = BoxAngle(X3, Y3, X1, Y1, X2, Y2), a1 = BoxAngle(X4, Y4, X1, Y1, X2, Y2);
  double span = std::fmod(a1 - a0 + 4 * std::numbers::pi, 2 * std::numbers::pi);
  bool full = span <= 0;
  if (full) span = 2 * std::numbers::pi;
  if (CurvePenIsThin(d->Pen)) {
    // The arc is the part of the ellipse outline Ellipse would draw in the same box.
    ThinCurve(*d, X1, Y1, X2, Y2, X2 - X1, Y2 - Y1, false, !full, a0, span);
  } else {
    int start16 = static_cast<int>(std::nearbyint(a0 * 180 / std::numbers::pi * 16));
    int span16 = static_cast<int>(std::nearbyint(span * 180 / std::numbers::pi * 16));
    CurveFigure(*d, X1, Y1, X2, Y2, false,
                [&](QPainter& p, const QRect& r) { p.drawArc(r, start16, span16); });
  }
  Changed();
}

void TCanvas::FillRect(const TRect& R) {
  int x1 = R.Left, y1 = R.Top, x2 = R.Right, y2 = R.Bottom;
  if (d->Device) {
    if (NormBox(x1, y1, x2, y2) && d->Brush.Style() != bsClear)
      d->Device->Fill(*this, TRect{x1, y1, x2, y2});
    Changed();
    return;
  }
  if (!d->Drawable() || !NormBox(x1, y1, x2, y2)) return;
  BrushFill(*d, QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)), pmCopy);
  Changed();
}

void TCanvas::FrameRect(const TRect& R) {
  int x1 = R.Left, y1 = R.Top, x2 = R.Right, y2 = R.Bottom;
  if (d->Device) {
    // Four one-unit strips in the brush colour, the pixels the bitmap form paints.
    if (NormBox(x1, y1, x2, y2) && d->Brush.Style() != bsClear) {
      d->Device->Fill(*this, TRect{x1, y1, x2, y1 + 1});
      d->Device->Fill(*this, TRect{x1, y2 - 1, x2, y2});
      d->Device->Fill(*this, TRect{x1, y1, x1 + 1, y2});
      d->Device->Fill(*this, TRect{x2 - 1, y1, x2, y2});
    }
    Changed();
    return;
  }
  if (!d->Drawable() || !NormBox(x1, y1, x2, y2) || d->Brush.Style() == bsClear) return;
  QRect area = d->Area();
  Surface s(*d->Image);
  std::uint32_t c = Rgb(d->Brush.Color());
  auto put = [&](int x, int y) {
    if (area.contains(x, y)) s.Write(x, y, c);
  };
  for (int x = std::max(x1, area.left()); x <= std::min(x2 - 1, area.right()); ++x) {
    put(x, y1);
    put(x, y2 - 1);
  }
  for (int y = std::max(y1, area.top()); y <= std::min(y2 - 1, area.bottom()); ++y) {
    put(x1, y);
    put(x2 - 1, y);
  }
  Changed();
}

TColor TCanvas::GetPixel(int X, int Y) const {
  if (!d->Drawable() || !d->Image->rect().contains(X, Y)) return CLR_INVALID;
  Surface s(*d->Image);
  std::uint32_t c = s.Read(X, Y);
  return RGB(static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF),
             static_cast<int>(c & 0xFF));
}

void TCanvas::SetPixel(int X, int Y, TColor Color) {
  if (d->Device) {
    const TPoint p{X, Y};
    d->Device->Pixels(&p, 1, Color);
    Changed();
    return;
  }
  if (!d->Area().contains(X, Y)) return;
  Surface s(*d->Image);
  s.Write(X, Y, Rgb(Color));
  Changed();
}

void TCanvas::SetPixels(const TPoint* Points, int Count, TColor Color) {
  if (d->Device) {
    if (Count > 0) d->Device->Pixels(Points, Count, Color);
    Changed();
    return;
  }
  const QRect area = d->Area();
  if (area.isEmpty() || Count <= 0) return;
  Surface s(*d->Image);
  const auto rgb = Rgb(Color);
  const int x0 = area.left(), x1 = area.right(), y0 = area.top(), y1 = area.bottom();
  for (int i = 0; i < Count; ++i) {
    const int x = Points[i].X, y = Points[i].Y;
    if (x >= x0 && x <= x1 && y >= y0 && y <= y1) s.Write(x, y, rgb);
  }
  Changed();
}

TCanvasPixels::Ref::operator TColor() const { return FCanvas->GetPixel(FX, FY); }
TCanvasPixels::Ref& TCanvasPixels::Ref::operator=(TColor C) {
  FCanvas->SetPixel(FX, FY, C);
  return *this;
}

// ---- text --------------------------------------------------------------------------------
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
struct TShapedLine {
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

// ---- copies ------------------------------------------------------------------------------
TCopyMode TCanvas::CopyMode() const { return d->CopyMode; }
void TCanvas::SetCopyMode(TCopyMode Value) { d->CopyMode = Value; }

void gfx::Blit(TCanvas* Dest, const TRect& DestRect, const QImage& Src, const TRect& SrcRect,
               TCopyMode Rop, bool Transparent, std::uint32_t TransparentRgb) {
  TCanvas::Impl& d = *Dest->Internal();
  if (d.Device) {
    // Raster operations mean nothing to a vector device: the picture is copied.
    if (DestRect.Right != DestRect.Left && DestRect.Bottom != DestRect.Top &&
        SrcRect.Right != SrcRect.Left && SrcRect.Bottom != SrcRect.Top)
      d.Device->Image(Src, SrcRect, DestRect);
    return;
  }
  long long dw = static_cast<long long>(DestRect.Right) - DestRect.Left;
  long long dh = static_cast<long long>(DestRect.Bottom) - DestRect.Top;
  long long sw = static_cast<long long>(SrcRect.Right) - SrcRect.Left;
  long long sh = static_cast<long long>(SrcRect.Bottom) - SrcRect.Top;
  if (dw == 0 || dh == 0 || sw == 0 || sh == 0 || !d.Drawable()) return;
  // A reversed extent on one side mirrors the picture.
  bool mirrorX = (dw < 0) != (sw < 0), mirrorY = (dh < 0) != (sh < 0);
  long long dx0 = std::min<long long>(DestRect.Left, DestRect.Right),
            dy0 = std::min<long long>(DestRect.Top, DestRect.Bottom);
  long long sx0 = std::min<long long>(SrcRect.Left, SrcRect.Right),
            sy0 = std::min<long long>(SrcRect.Top, SrcRect.Bottom);
  dw = std::llabs(dw);
  dh = std::llabs(dh);
  sw = std::llabs(sw);
  sh = std::llabs(sh);
  QRect area = d.Area();
  long long x0 = std::max<long long>(dx0, area.left()),
            x1 = std::min<long long>(dx0 + dw - 1, area.right());
  long long y0 = std::max<long long>(dy0, area.top()),
            y1 = std::min<long long>(dy0 + dh - 1, area.bottom());
  if (x0 > x1 || y0 > y1) return;
  // Plain copies of the same size from inside the source: row copies (a chart copies whole
  // bitmaps on every repaint).
  bool plain = ((static_cast<std::uint32_t>(Rop) >> 16) & 0xFF) == 0xCC && !Transparent &&
               sw == dw && sh == dh && !mirrorX && !mirrorY;
  if (plain && &Src != d.Image) {
    QRect srcPart(static_cast<int>(sx0 + (x0 - dx0)), static_cast<int>(sy0 + (y0 - dy0)),
                  static_cast<int>(x1 - x0 + 1), static_cast<int>(y1 - y0 + 1));
    if (Src.rect().contains(srcPart)) {
      QImage::Format df = d.Image->format(), sf = Src.format();
      bool rgb32 = [](QImage::Format f) {
        return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
               f == QImage::Format_ARGB32_Premultiplied;
      }(df);
      if ((df == sf && (rgb32 || df == QImage::Format_BGR888)) ||
          (rgb32 && sf == QImage::Format_RGB32)) {
        int bytesPerPixel = d.Image->depth() / 8;
        std::size_t n = static_cast<std::size_t>(srcPart.width()) * bytesPerPixel;
        uchar* const bits = d.Image->bits();  // detached once, not per row
        const qsizetype stride = d.Image->bytesPerLine();
        for (int r = 0; r < srcPart.height(); ++r) {
          uchar* out = bits + (y0 + r) * stride + x0 * bytesPerPixel;
          const uchar* in = Src.constScanLine(srcPart.top() + r) + srcPart.left() * bytesPerPixel;
          std::memcpy(out, in, n);
          if (rgb32 && sf != QImage::Format_RGB32)
            for (int i = 0; i < srcPart.width(); ++i)
              reinterpret_cast<std::uint32_t*>(out)[i] |= 0xFF000000u;
        }
      } else {
        QPainter p(d.Image);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPoint(static_cast<int>(x0), static_cast<int>(y0)),
                    Src.copy(srcPart).convertToFormat(QImage::Format_RGB32));
      }
      return;
    }
  }
  // The source is read through an RGB32 copy when it is the destination itself (overlapping
  // copies) or of a format without a fast path.
  QImage srcCopy;
  const QImage* src = &Src;
  if (&Src == d.Image) {
    srcCopy = Src.copy();
    src = &srcCopy;
  }
  const Surface in = Surface::ForReading(*src);
  Surface out(*d.Image);
  QRect srcBounds = Src.rect();
  std::uint32_t pat = Rgb(d.Brush.Color());
  // Nearest source pixel for each destination column.
  std::vector<long long> col(static_cast<std::size_t>(x1 - x0 + 1));
  for (long long x = x0; x <= x1; ++x) {
    long long i = x - dx0;
    if (mirrorX) i = dw - 1 - i;
    col[static_cast<std::size_t>(x - x0)] =
        sx0 + (sw == dw ? i : static_cast<long long>(__int128(2 * i + 1) * sw / (2 * dw)));
  }
  for (long long y = y0; y <= y1; ++y) {
    long long j = y - dy0;
    if (mirrorY) j = dh - 1 - j;
    long long sy =
        sy0 + (sh == dh ? j : static_cast<long long>(__int128(2 * j + 1) * sh / (2 * dh)));
    bool rowIn = sy >= srcBounds.top() && sy <= srcBounds.bottom();
    for (long long x = x0; x <= x1; ++x) {
      long long sx = col[static_cast<std::size_t>(x - x0)];
      std::uint32_t s = (rowIn && sx >= srcBounds.left() && sx <= srcBounds.right())
                            ? in.Read(static_cast<int>(sx), static_cast<int>(sy))
                            : 0;
      if (Transparent && s == TransparentRgb) continue;
      int px = static_cast<int>(x), py = static_cast<int>(y);
      std::uint32_t r = ((static_cast<std::uint32_t>(Rop) >> 16) & 0xFF) == 0xCC
                            ? s
                            : gfx::Rop3(static_cast<std::uint32_t>(Rop), pat, s, out.Read(px, py));
      out.Write(px, py, r);
    }
  }
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source) {
  if (!Canvas || !Canvas->d->Drawable()) return;  // a device keeps no pixels to copy from
  gfx::Blit(this, Dest, *Canvas->d->Image, Source, d->CopyMode, false, 0);
  Changed();
}

void TCanvas::Draw(int X, int Y, TGraphic* Graphic) {
  if (!Graphic || Graphic->Empty()) return;
  Graphic->Draw(this, TRect{X, Y, X + Graphic->Width(), Y + Graphic->Height()});
  Changed();
}

void TCanvas::StretchDraw(const TRect& R, TGraphic* Graphic) {
  if (!Graphic || Graphic->Empty()) return;
  Graphic->Draw(this, R);
  Changed();
}

// ---- clipping ----------------------------------------------------------------------------
TRect TCanvas::ClipRect() const {
  if (d->Device) return d->HasClip ? d->DeviceClip : TRect{};
  QRect a = d->Area();
  if (a.isEmpty()) return TRect{};
  return TRect{a.left(), a.top(), a.right() + 1, a.bottom() + 1};
}

void TCanvas::SetClipRect(const TRect& R) {
  d->HasClip = true;
  int x1 = R.Left, y1 = R.Top, x2 = R.Right, y2 = R.Bottom;
  if (d->Device) {
    // An empty rectangle clips everything away, as on a bitmap.
    if (!NormBox(x1, y1, x2, y2)) x2 = x1, y2 = y1;
    d->DeviceClip = TRect{x1, y1, x2, y2};
    d->Device->SetClip(&d->DeviceClip);
    return;
  }
  d->Clip = NormBox(x1, y1, x2, y2) ? QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)) : QRect();
}

void TCanvas::ResetClipRect() {
  d->HasClip = false;
  d->Clip = QRect();
  if (d->Device) d->Device->SetClip(nullptr);
}

// ---- resolution and mapping ----------------------------------------------------------------
int TCanvas::PixelsPerInchX() const {
  return d->Device ? d->Device->PixelsPerInchX() : ScreenPixelsPerInch;
}
int TCanvas::PixelsPerInchY() const {
  return d->Device ? d->Device->PixelsPerInchY() : ScreenPixelsPerInch;
}

TCanvasMapping TCanvas::Mapping() const { return d->Mapping; }

namespace {
// The canvas's own units per inch, which its font's Size (points) is measured against: a
// bitmap's pixels are the screen's; on a device the device's units, divided by the mapping's
// scale (the vertical one: the font's size is a height). Kept within what a font's height in
// those units can hold.
int FontPixelsPerInch(const TCanvas::Impl& D) {
  if (!D.Device) return ScreenPixelsPerInch;
  double sx = 1, sy = 1;
  MappingScale(D.Mapping, sx, sy);
  const double ppi = D.Device->PixelsPerInchY() / std::fabs(sy);
  return static_cast<int>(std::nearbyint(std::clamp(ppi, 1.0, 16777216.0)));
}
}  // namespace

void TCanvas::SetMapping(const TCanvasMapping& Value) {
  if (Value.WindowExt.cx == 0 || Value.WindowExt.cy == 0 || Value.ViewportExt.cx == 0 ||
      Value.ViewportExt.cy == 0)
    throw EInvalidGraphicOperation("A canvas mapping needs extents other than 0");
  if (!d->Device) {
    double sx = 1, sy = 1;
    MappingScale(Value, sx, sy);
    if (sx != 1 || sy != 1 || Value.ViewportOrg != TPoint{})
      throw EInvalidGraphicOperation("A bitmap canvas draws in pixels and cannot be mapped");
  } else {
    d->Device->SetMapping(Value);
  }
  d->Mapping = Value;
  // The font keeps its height in the canvas's units, so the mapping scales text as it scales
  // figures; its Size now reads, and sets, points on the page.
  d->Font.SetPixelsPerInch(FontPixelsPerInch(*d));
}

void MappingScale(const TCanvasMapping& M, double& Sx, double& Sy) {
  const double rx = static_cast<double>(M.ViewportExt.cx) / M.WindowExt.cx;
  const double ry = static_cast<double>(M.ViewportExt.cy) / M.WindowExt.cy;
  const double s = std::min(std::fabs(rx), std::fabs(ry));
  Sx = rx < 0 ? -s : s;
  Sy = ry < 0 ? -s : s;
}

void SetCanvasDevice(TCanvas* Canvas, TCanvasDevice* Device) {
  TCanvas::Impl& d = *Canvas->Internal();
  d.Device = Device;
  d.Mapping = TCanvasMapping{};
  d.HasClip = false;
  d.Clip = QRect();
  d.DeviceClip = TRect{};
  // The font keeps its Size in points at the new device's resolution.
  const int size = d.Font.Size();
  d.Font.SetPixelsPerInch(FontPixelsPerInch(d));
  d.Font.SetSize(size);
}

// ---- bridge ------------------------------------------------------------------------------
void SetCanvasImage(TCanvas* Canvas, QImage* Image) { Canvas->Internal()->Image = Image; }
QImage* CanvasImage(const TCanvas* Canvas) {
  if (Canvas->Internal()->MakePixels) Canvas->Internal()->MakePixels();
  return Canvas->Internal()->Image;
}
void gfx::SetCanvasPixelMaker(TCanvas* Canvas, std::function<void()> MakePixels) {
  Canvas->Internal()->MakePixels = std::move(MakePixels);
}
