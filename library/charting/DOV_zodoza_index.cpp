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

void TItemStretch::Fold(const TrcChartItem& It) {
  ++Items;
  Stamp = 0;
  if (!Plot) return;
  const TrcItem kind = It.ItemKind;
  if ((kind != tkLineto && kind != tkMarkAt) || It.CoordMode != cmAllWorld) {
    Plot = false;
    return;
  }
  const Double x = It.x, y = It.y;
  if (!std::isfinite(x) || !std::isfinite(y)) {
    // A line-to without a point ends the line; a mark without one is passed over.
    if (kind == tkLineto) Plot = false;
    return;
  }
  if (!HasLine && !HasMark) {
    Layer = It.Layer;
    Class = It.ItemClass;
    Color = It.Color;
    LWid = It.LWid;
  } else if (It.Layer != Layer || It.ItemClass != Class || It.Color != Color || It.LWid != LWid) {
    Plot = false;
    return;
  }
  if (kind == tkLineto) {
    if (!HasLine) {
      HasLine = true;
      PenStyle = It.PenStyle;
      Fill = It.FillColor;
      FirstX = x;
      FirstY = y;
    } else if (It.PenStyle != PenStyle || It.FillColor != Fill) {
      Plot = false;
      return;
    } else {
      LineYMin = std::min(LineYMin, LastY);
      LineYMax = std::max(LineYMax, LastY);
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
}

void TItemStretch::Join(const TItemStretch& Next) {
  Items += Next.Items;
  Stamp = 0;
  if (!Next.Plot) Plot = false;
  if (!Plot || (!Next.HasLine && !Next.HasMark)) return;
  if (!HasLine && !HasMark) {
    const Integer items = Items;
    *this = Next;
    Items = items;
    Stamp = 0;
    return;
  }
  if (Next.Layer != Layer || Next.Class != Class || Next.Color != Color || Next.LWid != LWid ||
      (HasLine && Next.HasLine && (Next.PenStyle != PenStyle || Next.Fill != Fill)) ||
      (HasMark && Next.HasMark && Next.MarkCode != MarkCode)) {
    Plot = false;
    return;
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
    LastX = Next.LastX;
    LastY = Next.LastY;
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
}

void TItemIndex::Appended(const TrcChartItem* Items, Integer At) {
  const size_t b = static_cast<size_t>(At / kBlock);
  if (b / kGroup < FGroups.size()) FGroups[b / kGroup].Valid = false;
  if (b == FBlocks.size() && At % kBlock == 0) {
    FBlocks.emplace_back();
    FBlocks.back().Fold(Items[At]);
    FBlocks.back().Valid = true;
    return;
  }
  if (b >= FBlocks.size()) return;
  TItemStretch& s = FBlocks[b];
  if (s.Valid && s.Items == At % kBlock)
    s.Fold(Items[At]);
  else
    s.Valid = false;
}

const TItemStretch& TItemIndex::Block(const TrcChartItem* Items, Integer Count, Integer B) {
  // Room for every block at once: a summary handed out stays where it is while the others of
  // the list are asked for.
  const size_t b = static_cast<size_t>(B), blocks = static_cast<size_t>((Count - 1) / kBlock + 1);
  if (FBlocks.size() < blocks) FBlocks.resize(blocks);
  TItemStretch& s = FBlocks[b];
  const Integer first = B * kBlock, n = std::min(kBlock, Count - first);
  if (!s.Valid || s.Items != n) {
    s = TItemStretch();
    for (Integer i = first; i < first + n; ++i) s.Fold(Items[i]);
    s.Valid = true;
  }
  if (s.Stamp == 0) s.Stamp = NewStamp();
  return s;
}

const TItemStretch& TItemIndex::Group(const TrcChartItem* Items, Integer Count, Integer G) {
  constexpr Integer span = kBlock * kGroup;
  const size_t g = static_cast<size_t>(G), groups = static_cast<size_t>((Count - 1) / span + 1);
  if (FGroups.size() < groups) FGroups.resize(groups);
  const Integer first = G * span, n = std::min(span, Count - first);
  if (!FGroups[g].Valid || FGroups[g].Items != n) {
    TItemStretch s;
    const Integer blocks = (n + kBlock - 1) / kBlock;
    for (Integer k = 0; k < blocks; ++k) s.Join(Block(Items, Count, G * kGroup + k));
    s.Valid = true;
    FGroups[g] = s;
  }
  TItemStretch& s = FGroups[g];
  if (s.Stamp == 0) s.Stamp = NewStamp();
  return s;
}
