// The display list's index: summaries of blocks and groups of items (contract in the header).
#include "DOV_zodoza_index.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "DOV_zodoza.h"

namespace {
std::uint64_t NewStamp() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

void TItemStretch::Fold(const TrcChartItem& It) { Fold(It, It.x, It.y); }

void TItemStretch::Fold(const TrcChartItem& It, Double x, Double y) {
  ++Items;
  Stamp = 0;
  if (!Plot) return;
  const TrcItem kind = It.ItemKind;
  const bool finite = std::isfinite(x) && std::isfinite(y);
  // A line kind without a point is a gap, in whatever coordinates.
  const bool gap = (kind == tkLineto || kind == tkMoveTo) && !finite;
  if ((kind != tkLineto && kind != tkMarkAt && kind != tkMoveTo) ||
      (!gap && It.CoordMode != cmAllWorld)) {
    Plot = false;
    return;
  }
  if (kind == tkMarkAt && !finite) return;  // a mark without a point is passed over
  const bool move = kind == tkMoveTo && !gap;
  if (!Keyed()) {
    Layer = It.Layer;
    Class = It.ItemClass;
    Color = TailColor = It.Color;
    LWid = It.LWid;
    LeadMove = move;
  } else if (It.Layer != Layer || It.ItemClass != Class || It.LWid != LWid ||
             (It.Color != TailColor && !move)) {
    Plot = false;
    return;
  } else if (It.Color != TailColor) {
    TailColor = It.Color;
    Recolored = true;
  }
  if (kind == tkLineto && finite) {
    if (!HasLine) {
      PenStyle = It.PenStyle;
      Fill = It.FillColor;
    } else if (It.PenStyle != PenStyle || It.FillColor != Fill) {
      Plot = false;
      return;
    }
  }
  if (gap || kind == tkMoveTo) {
    if (Breaks++ == 0) HeadLines = Lines;
    TailStarts = !gap;
    EndsWithMark = false;
    if (gap) return;
    StartX = LastX = x;
    StartY = LastY = y;
  } else if (kind == tkLineto) {
    if (!HasLine) {
      HasLine = true;
      FirstX = x;
      FirstY = y;
    } else if (Breaks == 0) {
      LineYMin = std::min(LineYMin, LastY);
      LineYMax = std::max(LineYMax, LastY);
    }
    if (Breaks > 0 && !TailStarts) {
      TailStarts = true;
      StartX = x;
      StartY = y;
    }
    LastX = x;
    LastY = y;
    ++Lines;
    EndsWithMark = false;
  } else {
    const Byte code = static_cast<Byte>(It.Param3);
    if (!HasMark) {
      HasMark = true;
      MarkCode = code;
    } else if (code != MarkCode) {
      Plot = false;
      return;
    }
    LastMarkX = x;
    LastMarkY = y;
    EndsWithMark = true;
  }
  XMin = std::min(XMin, x);
  XMax = std::max(XMax, x);
  YMin = std::min(YMin, y);
  YMax = std::max(YMax, y);
  if (x > 0) XPos = std::min(XPos, x);
  if (y > 0) YPos = std::min(YPos, y);
}

void TItemStretch::Join(const TItemStretch& Next) {
  Items += Next.Items;
  Stamp = 0;
  if (!Next.Plot) Plot = false;
  if (!Plot || !Next.Keyed()) return;
  if (!Keyed()) {
    const Integer items = Items;
    *this = Next;
    Items = items;
    Stamp = 0;
    return;
  }
  if (Next.Layer != Layer || Next.Class != Class || Next.LWid != LWid ||
      (Next.Color != TailColor && !Next.LeadMove) ||
      (HasLine && Next.HasLine && (Next.PenStyle != PenStyle || Next.Fill != Fill)) ||
      (HasMark && Next.HasMark && Next.MarkCode != MarkCode)) {
    Plot = false;
    return;
  }
  Recolored = Recolored || Next.Recolored || Next.Color != TailColor;
  TailColor = Next.TailColor;
  if (Next.Breaks > 0) {
    if (Breaks == 0) HeadLines = Lines + Next.HeadLines;
    Breaks += Next.Breaks;
    TailStarts = Next.TailStarts;
    StartX = Next.StartX;
    StartY = Next.StartY;
    LastX = Next.LastX;
    LastY = Next.LastY;
  } else if (Breaks > 0 && Next.HasLine) {
    if (!TailStarts) {
      TailStarts = true;
      StartX = Next.FirstX;
      StartY = Next.FirstY;
    }
    LastX = Next.LastX;
    LastY = Next.LastY;
  }
  if (Next.HasLine) {
    if (HasLine) {
      LineYMin = std::min({LineYMin, LastY, Next.LineYMin});
      LineYMax = std::max({LineYMax, LastY, Next.LineYMax});
    } else {
      HasLine = true;
      PenStyle = Next.PenStyle;
      Fill = Next.Fill;
      FirstX = Next.FirstX;
      FirstY = Next.FirstY;
      LineYMin = Next.LineYMin;
      LineYMax = Next.LineYMax;
    }
    if (Breaks == 0) {
      LastX = Next.LastX;
      LastY = Next.LastY;
    }
    Lines += Next.Lines;
  }
  if (Next.HasMark) {
    HasMark = true;
    MarkCode = Next.MarkCode;
    LastMarkX = Next.LastMarkX;
    LastMarkY = Next.LastMarkY;
  }
  EndsWithMark = Next.EndsWithMark;
  XMin = std::min(XMin, Next.XMin);
  XMax = std::max(XMax, Next.XMax);
  YMin = std::min(YMin, Next.YMin);
  YMax = std::max(YMax, Next.YMax);
  XPos = std::min(XPos, Next.XPos);
  YPos = std::min(YPos, Next.YPos);
}

const TItemIndex::TExtent* TItemIndex::Extents(const TItemView& Items, Integer B,
                                               const TItemStretch& S, unsigned& OneWay,
                                               unsigned& Up) {
  const size_t c = static_cast<size_t>(B / kChunkBlocks), k = static_cast<size_t>(B % kChunkBlocks);
  if (FExtents.size() <= c) FExtents.resize(c + 1);
  if (!FExtents[c]) FExtents[c] = std::make_unique<TExtentChunk>();
  TExtentChunk& chunk = *FExtents[c];
  TExtent* const e = chunk.Extents.data() + k * kSubs;
  if (chunk.Stamps[k] != S.Stamp || S.Stamp == 0) {
    std::fill_n(e, kSubs, TExtent{});
    const Integer first = B * kBlock, end = first + S.Items;
    std::uint8_t oneWay = 0, goesUp = 0;
    for (Integer a = first; a < end; a += kSub) {
      const Integer b = std::min(a + kSub, end);
      TExtent& s = e[(a - first) / kSub];
      bool up = true, down = true;
      for (Integer i = a; i < b; ++i) {
        const Double x = Items.X(i), y = Items.Y(i);
        if (i + 1 < b) {
          up = up && x <= Items.X(i + 1);
          down = down && x >= Items.X(i + 1);
        }
        if (Items.Kind(i) != tkLineto || !std::isfinite(x) || !std::isfinite(y)) continue;
        s.XMin = std::min(s.XMin, x);
        s.XMax = std::max(s.XMax, x);
        s.YMin = std::min(s.YMin, y);
        s.YMax = std::max(s.YMax, y);
      }
      // A sub-block of one item: its X goes one way where it is a number.
      if ((up || down) && !std::isnan(Items.X(a))) {
        oneWay |= static_cast<std::uint8_t>(1u << ((a - first) / kSub));
        if (up) goesUp |= static_cast<std::uint8_t>(1u << ((a - first) / kSub));
      }
    }
    chunk.OneWay[k] = oneWay;
    chunk.Up[k] = goesUp;
    chunk.Stamps[k] = S.Stamp;
  }
  OneWay = chunk.OneWay[k];
  Up = chunk.Up[k];
  return e;
}

const TItemStretch& TItemIndex::Stretch(const TItemView& Items, Integer Count, int Level,
                                        Integer N) {
  // Room for every stretch of the level at once: a summary handed out stays where it is while
  // the others of the list are asked for.
  std::vector<TItemStretch>& level = FLevels[static_cast<size_t>(Level)];
  const Integer span = Span(Level);
  const size_t all = static_cast<size_t>((Count - 1) / span + 1), n = static_cast<size_t>(N);
  if (level.size() < all) level.resize(all);
  const Integer first = N * span, items = std::min(span, Count - first);
  if (!level[n].Valid || level[n].Items != items) {
    TItemStretch s;
    if (Level == 0) {
      for (Integer i = first; i < first + items; ++i) s.Fold(Items.Fields(i), Items.X(i), Items.Y(i));
    } else {
      const Integer below = Span(Level - 1), parts = (items + below - 1) / below;
      for (Integer k = 0; k < parts; ++k) s.Join(Stretch(Items, Count, Level - 1, N * kFanOut + k));
    }
    s.Valid = true;
    level[n] = s;
  }
  TItemStretch& s = level[n];
  if (s.Stamp == 0) s.Stamp = NewStamp();
  return s;
}
