#pragma once
// What the drawing of display-list records shares (DOV_zodoza_render.cpp and the dense-run
// units DOV_zodoza_dense.cpp, DOV_zodoza_passes.cpp, DOV_zodoza_columns.cpp,
// DOV_zodoza_decode.cpp): pixel limits and rounding, coordinate roles, column reduction, the
// pixel span of a stretch of the index, and the steps a dense run takes per record (inline: the
// runs, the index passes and the decoded records all take them).
//
// Contract: every helper here answers as the plain path (DrawItemOnCanvas) would for the same
// record, pixel for pixel; the dense steps change the run's state exactly as drawing the record
// the plain way changes the plain state (DOV_zodoza_dense.cpp says how the two map).
#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "DOV_zodoza.h"
#include "Threads.h"

namespace ZOdozaRender {
constexpr TColor kBlack = 0x000000;
constexpr TColor kSilver = 0xC0C0C0;
constexpr TColor kWhite = 0xFFFFFF;
constexpr Integer kMaxDrawPixel = 30000;
constexpr Double kArrowBarbAngle = 0.3490658503988659;  // 20 degrees
constexpr Double kArcAngleUnit = 1e-8;                  // radian per unit of Param1/Param2
constexpr Double kArcRayLength = 1e8;                   // pixels
constexpr Integer kEBarTickHalf = 3;
constexpr Double kMaxTextOffs = 2147483647.0;
constexpr Double kTextReach = 15000;

// A whole pixel offset limited as ToPixel limits a position (an integer's limiting needs no
// rounding: the 80-bit path would cost more than the pixel's own conversion).
[[gnu::always_inline]] inline Integer ClampPixel(long long v) {
  return static_cast<Integer>(std::clamp<long long>(v, -kMaxDrawPixel, kMaxDrawPixel));
}

// Halves to even; values beyond the int range end at the clamp.
inline long long RoundToPixel(Double v) {
  return v == v ? ZOdozaMath::ToPixel<long long>(v, -4e18, 4e18) : 0;
}

[[gnu::always_inline]] inline TPoint Clamped(long long x, long long y) { return Point(ClampPixel(x), ClampPixel(y)); }

inline bool InRange(Double v, Double a, Double b) {
  return a <= b ? (v >= a && v <= b) : (v >= b && v <= a);
}

inline bool Overlaps(Double lo, Double hi, Double a, Double b) {
  return hi >= std::min(a, b) && lo <= std::max(a, b);
}

inline bool IsTextKind(TrcItem k) { return k == tkText || k == tkTextOfs; }

// The kinds that make up a line point by point.
inline bool IsLineKind(TrcItem k) {
  return k == tkLineto || k == tkLineRelPix || k == tkMoveTo || k == tkMoveRelPix ||
         k == tkLineRelPixOrig;
}

// Whether every coordinate the kind reads is a finite number. A record with one that is not
// (a missing value) is not drawn; within a line it leaves a gap.
inline bool HasFiniteCoordinates(const TrcChartItem& it) {
  const auto ok = [](Double v) { return std::isfinite(v); };
  switch (it.ItemKind) {
    case tkCursorVert: return ok(it.x);
    case tkCursorHoriz: return ok(it.y);
    case tkLine:
    case tkRect:
    case tkRectFrame:
    case tk3DBar:
    case tkTextOfs:
    case tkEllipse:
    case tkArc:
    case tkArrow:
    case tkDoubleArrow:
    case tkMarkEBar:
    case tkLineOffs:
    case tkLineRelPixOrig: return ok(it.x) && ok(it.y) && ok(it.x2) && ok(it.y2);
    default: return ok(it.x) && ok(it.y);
  }
}

// A layer's ranges with their ends sorted, into Out's XMin, XMax, YMin and YMax.
template <class T>
void PutSortedRange(const TScaleProps& X, const TScaleProps& Y, T& Out) {
  Out.XMin = std::min(X.RangeLow(), X.RangeHigh());
  Out.XMax = std::max(X.RangeLow(), X.RangeHigh());
  Out.YMin = std::min(Y.RangeLow(), Y.RangeHigh());
  Out.YMax = std::max(Y.RangeLow(), Y.RangeHigh());
}

// The line's start after a gap: the next point of the line begins it anew.
constexpr Integer kNoLineStart = std::numeric_limits<Integer>::min();

// Records are read ahead of use: at 104 bytes each, a machine whose own prefetching does not
// keep up waits for memory on nearly every record otherwise (twice as slow on one core).
constexpr Integer kPrefetchAhead = 16;
// A block over neighbouring pixel columns is taken in at most this many pieces of one column:
// records that go back and forth between the columns make many small pieces, which cost more
// than the records.
constexpr Integer kMaxPieces = 4;

// S's line and bounds emptied, its pen kept: what a piece of S's line points is summed up into.
inline TItemStretch NoLinePoints(const TItemStretch& S) {
  TItemStretch empty = S;
  empty.Stamp = 0;
  empty.Items = empty.Lines = 0;
  empty.XMin = empty.YMin = empty.LineYMin = empty.XPos = empty.YPos = TItemStretch::kNone;
  empty.XMax = empty.YMax = empty.LineYMax = -TItemStretch::kNone;
  return empty;
}

// The pixels (offset by Off and limited) of a stretch's values from Min to Max on axis A, Pos the
// least of them above 0, into Lo ... Hi: false where its bounds do not tell them. On a linear
// axis and above a logarithmic axis' floor the pixels of the ends bound those between; values at
// or below the floor lie on its pixel.
inline bool PixelSpan(const TCustomZOdoza::TPixelAxis& A, Double Min, Double Pos, Double Max,
               long long Off, Integer& Lo, Integer& Hi) {
  long long a = 0, b = 0;
  if (A.Orders(Min)) {
    a = A.Pixel(Min);
    b = A.Pixel(Max);
  } else if (!(Max > 0) || Pos == TItemStretch::kNone) {
    a = b = A.Floor;
  } else {
    if (!A.Orders(Pos)) return false;
    const long long p = A.Pixel(Pos), q = A.Pixel(Max);
    a = std::min({p, q, static_cast<long long>(A.Floor)});
    b = std::max({p, q, static_cast<long long>(A.Floor)});
  }
  Lo = ClampPixel(std::min(a, b) + Off);
  Hi = ClampPixel(std::max(a, b) + Off);
  return true;
}

// Whether values lie on pixel P, where the pixels follow the values (every value asked for
// lies above a logarithmic axis' floor: TPixelAxis::Orders), PixelOf a value's pixel and Start
// a value on P: the values on P make one span, so a value inside the span of those seen on P
// is on it, and one at or beyond a value seen off P (away from P's) is off it; only the
// others' pixels are worked out. Where more is known, OnLo to OnHi lie on P (a span of values),
// and values at or below OffLo or at or above OffHi off it.
template <class TPixelOf>
class TOnPixel {
 public:
  TOnPixel(const TPixelOf& PixelOf, Integer P, Double Start)
      : FPixelOf(PixelOf), FP(P), FOnLo(Start), FOnHi(Start) {}
  TOnPixel(const TPixelOf& PixelOf, Integer P, Double OnLo, Double OnHi, Double OffLo,
           Double OffHi)
      : FPixelOf(PixelOf), FP(P), FOnLo(OnLo), FOnHi(OnHi), FOffLo(OffLo), FOffHi(OffHi) {}
  bool operator()(Double V) {
    if (V >= FOnLo && V <= FOnHi) return true;
    if (V <= FOffLo || V >= FOffHi) return false;
    const bool on = FPixelOf(V) == FP;
    if (on) {
      FOnLo = std::min(FOnLo, V);
      FOnHi = std::max(FOnHi, V);
    } else if (V < FOnLo) {
      FOffLo = V;
    } else {
      FOffHi = V;
    }
    return on;
  }

 private:
  const TPixelOf& FPixelOf;
  Integer FP;
  Double FOnLo, FOnHi;  // seen on P
  Double FOffLo = -TItemStretch::kNone, FOffHi = TItemStretch::kNone;  // seen off P, below, above
};

// Coordinate roles of a kind in a mode: which coordinates of the first and second point are
// world coordinates.
struct TRoles {
  bool x1 = true, y1 = true, x2 = true, y2 = true;
};

inline TRoles RolesOf(TrcItem Kind, TCoordMode Mode) {
  TRoles r;
  const auto both = [&](bool w1, bool w2) {
    r.x1 = r.y1 = w1;
    r.x2 = r.y2 = w2;
  };
  switch (Kind) {
    case tkLine:
    case tkRect:
    case tkRectFrame:
    case tkArrow:
    case tkDoubleArrow:
    case tkLineto:
    case tkText:
    case tkMoveTo:
    case tkCursorVert:
    case tkCursorHoriz:
      switch (Mode) {
        case cmAllWorld: both(true, true); break;
        case cmAllScreen: both(false, false); break;
        case cmWorldMainScreenSec: both(true, false); break;
        case cmScreenMainWorldSec: both(false, true); break;
        case cmXScreenYWorld:
          r.x1 = r.x2 = false;
          r.y1 = r.y2 = true;
          break;
        case cmXWorldYScreen:
          r.x1 = r.x2 = true;
          r.y1 = r.y2 = false;
          break;
      }
      // A single point is world in the "world main" mode, screen in the other.
      if (Kind == tkLineto || Kind == tkText || Kind == tkMoveTo || Kind == tkCursorVert ||
          Kind == tkCursorHoriz) {
        r.x2 = r.x1;
        r.y2 = r.y1;
      }
      break;
    case tkMarkAt: both(Mode == cmAllWorld, Mode == cmAllWorld); break;
    default: break;  // always world
  }
  return r;
}

// The two corners sorted, the larger moved out by one so that both belong to the shape.
inline TRect InclusiveBox(TPoint a, TPoint b) {
  return Rect(std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X) + 1,
              std::max(a.Y, b.Y) + 1);
}

// A dense plot puts hundreds of consecutive points into one pixel column. With a thin solid
// copying pen, whose segments each paint from their start up to but not including their end,
// the vertical segments of such a stretch paint the span of every value but the last (each
// of those starts a segment that paints it) plus the last segment's way towards the exit:
// entry, lowest, highest and exit paint the same pixels, provided the extreme visited last
// differs from the exit (else the run would stop short of it). Equal consecutive points paint
// nothing and are dropped. Out needs room for Count points; returns the number written.
inline Integer ReduceColumns(const TPoint* Pts, Integer Count, TPoint* Out) {
  Integer n = 0;
  Integer i = 0;
  while (i < Count) {
    const Integer x = Pts[i].X, entry = Pts[i].Y;
    Integer last = entry, lo = 0, hi = 0;
    bool settled = false;  // lo and hi hold every value before the trailing equal ones
    Integer j = i + 1;
    for (; j < Count && Pts[j].X == x; ++j) {
      const Integer y = Pts[j].Y;
      if (y == last) continue;
      if (!settled) {
        lo = hi = last;
        settled = true;
      } else {
        lo = std::min(lo, last);
        hi = std::max(hi, last);
      }
      last = y;
    }
    const auto Put = [&](Integer y) {
      if (n == 0 || Out[n - 1].X != x || Out[n - 1].Y != y) Out[n++] = Point(x, y);
    };
    Put(entry);
    if (settled) {
      // Towards the extreme that is not the exit first when the entry is the other one.
      if (entry == lo && last != hi) {
        Put(hi);
      } else if (entry == hi && last != lo) {
        Put(lo);
      } else if (last == hi) {
        Put(hi);
        Put(lo);
      } else {
        Put(lo);
        Put(hi);
      }
      Put(last);
    }
    i = j;
  }
  return n;
}

[[gnu::always_inline]] inline void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// A point in one store: a mark that follows reads the line's last point back whole at once,
// which has to wait when the point went out in two halves.
[[gnu::always_inline]] inline void StoreWhole(TPoint* To, TPoint P) {
  static_assert(sizeof(TPoint) == sizeof(std::uint64_t) && offsetof(TPoint, Y) == 4);
  const std::uint64_t v = static_cast<std::uint32_t>(P.X) |
                          static_cast<std::uint64_t>(static_cast<std::uint32_t>(P.Y)) << 32;
  std::memcpy(static_cast<void*>(To), &v, sizeof v);
}

// Dense runs keep this many line points before they draw (the plain batch is its tail).
constexpr size_t kDenseLineCapacity = 4096;
// Stamped mark pixels gathered before one SetPixels call.
constexpr size_t kMarkPixelBatch = 8192;
// How long the painting thread waits for a block a worker has taken before it decodes the
// block itself (a worker takes some 0.1 ms for a block).
constexpr auto kWorkerGrace = std::chrono::microseconds(50);
// Marks are stamped from a probe this many pixels around the centre; a mark reaching its
// border is drawn the plain way.
constexpr Integer kStampReach = 12;
// Margin of the duplicate-mark map around the data area: the centres of drawn marks lie within
// the layer's range and round to at most one pixel beyond it.
constexpr Integer kMarkMapMargin = 2;
constexpr std::uint32_t kLastGeneration = 0xFFFFFF;

// Reduced columns paint what the canvas's line rules paint only on a canvas of pixels (a device
// keeps the figures, and a metafile's or printer's scale would show the difference) with a
// copying pen: one pixel wide and solid, whose segments each paint from their start up to but
// not including their end, or wider, which draws solid whatever its style with round ends and
// joins, so that the points of a column paint the span of their extremes and the way on, as
// their reduced path does. A thin pen with a pattern (dashed, dotted, dash-dotted) is reduced
// too: its pattern is laid along the reduced path, each call's from its start, so its pixels
// are some of those the solid pen paints along that path, which are the solid pen's picture.
inline bool PenIsReducible(const TPen& Pen) { return Pen.Mode() == pmCopy; }

// A thin pen whose line shows a pattern, which starts anew with every call: anything but solid
// (a pen that draws nothing, or solid under another name, is taken as one too, which only
// costs calls).
inline bool PenIsPatterned(const TPen& Pen) {
  return Pen.Width() <= 1 && Pen.Style() != psSolid;
}

// The edges of the box a pixel lies beyond: 1 left, 2 right, 4 top, 8 bottom.
[[gnu::always_inline]] inline int SideOf(long long x, long long y, long long L, long long T,
                                         long long R, long long B) {
  return (x < L ? 1 : 0) | (x > R ? 2 : 0) | (y < T ? 4 : 0) | (y > B ? 8 : 0);
}
}  // namespace ZOdozaRender

using namespace ZOdozaRender;

// ---- the dense run's steps --------------------------------------------------------------
[[gnu::always_inline]] inline TPoint TCustomZOdoza::DensePixel(Integer Layer, Double x, Double y) {
  TLastPixel& last = FLastPixel;
  if (!last.Valid || last.Layer != Layer || last.x != x || last.y != y) {
    const TDenseRun& d = FDense;
    last = {true, Layer, x, y, d.X.Pixel(x), d.Y.Pixel(y)};
  }
  return Clamped(static_cast<long long>(last.px) - RcLRim + FDense.OrigX,
                 static_cast<long long>(last.py) - RcTRim + FDense.OrigY);
}

// A line point of the open run at pixel P.
[[gnu::always_inline]] inline void TCustomZOdoza::DenseLinePoint(TCanvas* Canvas, TPoint P) {
  TDenseRun& d = FDense;
  TPoint* const line = d.Line.data();
  size_t n = d.LineNum;
  if (n == 0) {
    ResolveRestart();
    line[n++] = Point(FLastMoveToX, FLastMoveToY);
  }
  StoreWhole(line + n++, P);
  d.LineNum = n;
  // The plain batch as EnterPolyline keeps it (its count; the points are the line's tail,
  // a batch restarting at the line's last point); when full it is drawn and restarts at P.
  Integer plain = d.PlainNum == 0 ? 2 : d.PlainNum + 1;
  if (plain == kPolylineBatch) {
    // Without marks in between, the line is that batch: drawn now, call for call.
    if (n == kPolylineBatch) {
      DrawLinePoints(Canvas, line, kPolylineBatch, true);
      line[0] = P;
      d.LineNum = 1;
    }
    d.PlainPen = P;
    d.Restart.Pending = false;
    FLastMoveToX = P.X;
    FLastMoveToY = P.Y;
    plain = 1;
  }
  d.PlainNum = plain;
  if (d.LineNum == kDenseLineCapacity) DrawDenseLine(Canvas);
}

[[gnu::always_inline]] inline void TCustomZOdoza::DenseLinePointAt(TCanvas* Canvas, TPoint P,
                                                                   Integer Layer, Double x,
                                                                   Double y) {
  const TDenseRun& d = FDense;
  const bool inside = P.X >= d.BoxL && P.X <= d.BoxR && P.Y >= d.BoxT && P.Y <= d.BoxB;
  if (inside && !FLineEndOut)
    DenseLinePoint(Canvas, P);
  else
    DenseLineTo(Canvas, P, !inside, Layer, x, y);
}

[[gnu::always_inline]] inline void TCustomZOdoza::DenseLineItem(TCanvas* Canvas, Integer Layer,
                                                                Double x, Double y) {
  if (Layer != FDense.Layer) LoadDenseLayer(Layer);
  DenseLinePointAt(Canvas, DensePixel(Layer, x, y), Layer, x, y);
}

// Whether the run takes a mark of Code; when it does, the plain batch ends as the plain path
// would end it before drawing the mark.
[[gnu::always_inline]] inline bool TCustomZOdoza::DenseMarkTaken(Byte Code) {
  TDenseRun& d = FDense;
  if (Code != d.StampCode) {
    const TMarkStamp& st = MarkStamp(Code);
    if (!st.Usable) return false;
    d.StampCode = Code;
    d.Stamp = &st;
  }
  EndPlainBatch();
  return true;
}

// The plain path draws its open batch before every mark, drawn or not.
[[gnu::always_inline]] inline void TCustomZOdoza::EndPlainBatch() {
  TDenseRun& d = FDense;
  if (d.Restart.Pending) ResolveRestart();  // marks may move the pen after
  if (d.PlainNum > 0) {
    const TPoint last = d.Line[d.LineNum - 1];
    d.PlainPen = last;
    FLastMoveToX = last.X;
    FLastMoveToY = last.Y;
    d.PlainNum = 0;
    // A patterned line is drawn here, as the plain path draws its batch (the pattern starts
    // anew with every call): where nothing is reduced, call for call the plain picture.
    if (d.Patterned && d.LineNum >= 2) {
      DrawLinePoints(d.Canvas, d.Line.data(), static_cast<Integer>(d.LineNum), true);
      d.Line[0] = last;
      d.LineNum = 1;
    }
  }
}

// A mark outside its layer's range, in the run's pen width: the plain path draws nothing for it,
// whatever its colour and shape, and only ends its batch.
[[gnu::always_inline]] inline void TCustomZOdoza::DenseMarkOut(Byte Code) {
  if (!DenseMarkTaken(Code)) EndPlainBatch();
}

// A taken mark inside the range, centred on P. While records are decoded ahead its pixels
// wait in MarkPixels (the whole run paints one colour, so when they are set does not matter
// within it).
[[gnu::always_inline]] inline void TCustomZOdoza::DenseMarkAt(TCanvas* Canvas, TPoint P, Byte Code,
                                                              Integer Param3) {
  TDenseRun& d = FDense;
  if (FAvoidDupMarks && MarkIsDuplicate(P.X, P.Y, Param3)) return;
  const TMarkStamp& st = *d.Stamp;
  if (st.MovesPen) d.PlainPen = Point(P.X + st.PenOffset.X, P.Y + st.PenOffset.Y);
  const Integer mx = P.X - d.MapX0, my = P.Y - d.MapY0;
  if (mx >= 0 && mx < d.MapW && my >= 0 && my < d.MapH) {
    std::uint32_t& cell = d.Marks[static_cast<size_t>(mx) * static_cast<size_t>(d.MapH) +
                                  static_cast<size_t>(my)];
    const std::uint32_t key = d.Generation << 8 | Code;
    if (cell == key) return;  // the same mark in the same colour is there already
    cell = key;
  }
  const size_t count = st.Pixels.size();
  if (count == 0) return;
  TPoint* const out = MarkPixelRoom(Canvas, count);
  const TPoint* const px = st.Pixels.data();
  for (size_t k = 0; k < count; ++k) out[k] = Point(P.X + px[k].X, P.Y + px[k].Y);
  d.MarkPixelNum += count;
  if (!d.BatchMarks) FlushDenseMarks(Canvas);
}

// One line-to or mark item of the open run (its fields from It, its point (X, Y)); false, with
// nothing changed, when the run cannot take it.
[[gnu::always_inline]] inline bool TCustomZOdoza::DenseStep(TCanvas* Canvas, const TrcChartItem& It, Double X,
                                                                 Double Y, bool BlackWhite) {
  TDenseRun& d = FDense;
  const TrcItem kind = It.ItemKind;
  if (kind == tkLineto || kind == tkMoveTo) {
    if (!std::isfinite(X) || !std::isfinite(Y)) {
      DenseGap(Canvas);
      return true;
    }
    if (It.CoordMode != cmAllWorld || It.LWid != FLastLWidth) return false;
    if (kind == tkMoveTo) {
      DenseBreak(Canvas);
      DenseStart(Canvas, It.Layer, X, Y);
      return true;
    }
    if ((BlackWhite ? kBlack : It.Color) != FLastPenCol || It.PenStyle != FLastPenStyle ||
        It.FillColor != FLastBrushCol)
      return false;
    if (FLastMoveToX == kNoLineStart)
      DenseStart(Canvas, It.Layer, X, Y);
    else
      DenseLineItem(Canvas, It.Layer, X, Y);
    return true;
  }
  if (kind != tkMarkAt || It.CoordMode != cmAllWorld) return false;
  if (!std::isfinite(X) || !std::isfinite(Y)) return true;  // the plain path skips it
  if (It.LWid != FLastLWidth) return false;
  const Byte code = static_cast<Byte>(It.Param3);
  if (It.Layer != d.Layer) LoadDenseLayer(It.Layer);
  if (!(X >= d.XMin && X <= d.XMax && Y >= d.YMin && Y <= d.YMax)) {
    DenseMarkOut(code);
    return true;
  }
  if ((BlackWhite ? kBlack : It.Color) != FLastPenCol || !DenseMarkTaken(code)) return false;
  DenseMarkAt(Canvas, DensePixel(It.Layer, X, Y), code, It.Param3);
  return true;
}

[[gnu::always_inline]] inline bool TCustomZOdoza::DenseStep(TCanvas* Canvas, const TrcChartItem& It, bool BlackWhite) {
  return DenseStep(Canvas, It, It.x, It.y, BlackWhite);
}
