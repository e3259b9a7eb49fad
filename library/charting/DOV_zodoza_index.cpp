// The display list's index: summaries of blocks and groups of items (contract in the header).
#include "DOV_zodoza_index.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include <sys/mman.h>

#include "DOV_zodoza.h"
#include "DOV_zodoza_items.h"

namespace {
std::uint64_t NewStamp() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// From this size on a block is a mapping of its own: growing it moves its pages (mremap) rather
// than copying them, and giving it back returns its memory at once (a freed heap block of this
// size stays resident in the heap, and a growing array frees one at every step).
constexpr std::size_t kMappedBytes = std::size_t{64} << 10;
constexpr std::size_t kSmallPage = std::size_t{4} << 10;

bool Mapped(std::size_t Bytes) { return Bytes >= kMappedBytes; }
// The bytes mapped for a block of Bytes of its own: whole huge pages from one huge page on,
// else whole small pages.
std::size_t MappedBytes(std::size_t Bytes) {
  const std::size_t page = Bytes >= kHugePage ? kHugePage : kSmallPage;
  return (Bytes + page - 1) / page * page;
}
}  // namespace

void* ZOdozaIndexStorage::MapHugeAligned(std::size_t Bytes) {
  // Mapped a huge page larger and cut to its bounds.
  const std::size_t mapped = Bytes + kHugePage;
  void* const m = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) throw std::bad_alloc();
  const auto at = reinterpret_cast<std::uintptr_t>(m);
  const std::uintptr_t aligned = (at + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > at) munmap(m, aligned - at);
  const std::uintptr_t end = at + mapped, used = aligned + Bytes;
  if (end > used) munmap(reinterpret_cast<void*>(used), end - used);
  void* const data = reinterpret_cast<void*>(aligned);
  madvise(data, Bytes, MADV_HUGEPAGE);  // refusal changes nothing but speed
  return data;
}

void* ZOdozaIndexStorage::Allocate(std::size_t Bytes) {
  if (!Mapped(Bytes)) return ::operator new(Bytes);
  if (Bytes >= kHugePage) return MapHugeAligned(MappedBytes(Bytes));
  void* const m =
      mmap(nullptr, MappedBytes(Bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) throw std::bad_alloc();
  return m;
}

void ZOdozaIndexStorage::Free(void* Data, std::size_t Bytes) noexcept {
  if (Data == nullptr) return;
  if (!Mapped(Bytes))
    ::operator delete(Data);
  else
    munmap(Data, MappedBytes(Bytes));
}

void* ZOdozaIndexStorage::Reallocate(void* Data, std::size_t Bytes, std::size_t Used,
                                     std::size_t NewBytes) {
  // A mapping stays one while it keeps its kind of pages; one that turns to huge pages is
  // mapped afresh on their bounds.
  if (Data != nullptr && Mapped(Bytes) && Mapped(NewBytes) &&
      (Bytes >= kHugePage) == (NewBytes >= kHugePage)) {
    const std::size_t from = MappedBytes(Bytes), to = MappedBytes(NewBytes);
    if (from == to) return Data;
    void* const moved = mremap(Data, from, to, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) throw std::bad_alloc();
    if (to > from && NewBytes >= kHugePage)
      madvise(moved, to, MADV_HUGEPAGE);  // refusal changes nothing but speed
    return moved;
  }
  void* const fresh = NewBytes > 0 ? Allocate(NewBytes) : nullptr;
  if (Used > 0) std::memcpy(fresh, Data, std::min(Used, NewBytes));
  Free(Data, Bytes);
  return fresh;
}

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
    StartAt = Items - 1;
    LastX = x;
    LastY = y;
    Bound(x, y);
    return;
  }
  if (kind == tkMarkAt) {
    const Byte code = static_cast<Byte>(It.Param3);
    if (!HasMark) {
      MarkCode = code;
    } else if (code != MarkCode) {
      Plot = false;
      return;
    }
  }
  FoldPoint(kind == tkLineto, x, y, Items - 1);
}

void TItemStretch::Join(const TItemStretch& Next) {
  const Integer before = Items;  // Next's places in the stretch lie after these
  Items += Next.Items;
  Stamp = 0;
  if (!Next.Plot) Plot = false;
  if (!Plot || !Next.Keyed()) return;
  if (!Keyed()) {
    const Integer items = Items;
    *this = Next;
    Items = items;
    Stamp = 0;
    StartAt += before;
    LastMarkAt += before;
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
    StartAt = before + Next.StartAt;
    LastX = Next.LastX;
    LastY = Next.LastY;
  } else if (Breaks > 0 && Next.HasLine) {
    if (!TailStarts) {
      TailStarts = true;
      StartAt = before + Next.StartAt;  // Next's first line point, Next having no breaks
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
      if (Breaks == 0) StartAt = before + Next.StartAt;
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
    LastMarkAt = before + Next.LastMarkAt;
  }
  EndsWithMark = Next.EndsWithMark;
  XMin = std::min(XMin, Next.XMin);
  XMax = std::max(XMax, Next.XMax);
  YMin = std::min(YMin, Next.YMin);
  YMax = std::max(YMax, Next.YMax);
  XPos = std::min(XPos, Next.XPos);
  YPos = std::min(YPos, Next.YPos);
}

void TItemIndex::Work(const TItemView& Items, Integer B, const TItemStretch& S,
                      TBlockExtents& E) {
  E.Subs.fill(TExtent{});
  const Integer first = B * kBlock;
  std::uint8_t oneWay = 0, goesUp = 0, broken = 0;
  std::uint32_t lastBreaks = 0;
  // Each sub-block's bounds and whether its X goes one way, the records read through Point
  // and Kind (item I of the block).
  const auto Scan = [&](const auto& Point, const auto& Kind) {
    for (Integer a = 0; a < S.Items; a += kSub) {
      const Integer b = std::min(a + kSub, S.Items);
      TExtent& s = E.Subs[static_cast<size_t>(a / kSub)];
      bool up = true, down = true;
      Double before = 0;
      Integer last = -1;  // the last break's place in the sub-block
      for (Integer i = a; i < b; ++i) {
        const Double* const p = Point(i);
        const Double x = p[0], y = p[1];
        if (i > a) {
          up = up && before <= x;
          down = down && before >= x;
        }
        before = x;
        if (Kind(i) != tkLineto || !std::isfinite(x) || !std::isfinite(y)) {
          last = i - a;
          continue;
        }
        s.XMin = std::min(s.XMin, x);
        s.XMax = std::max(s.XMax, x);
        s.YMin = std::min(s.YMin, y);
        s.YMax = std::max(s.YMax, y);
      }
      if (last >= 0) {
        broken |= static_cast<std::uint8_t>(1u << (a / kSub));
        lastBreaks |= static_cast<std::uint32_t>(last) << (a / kSub * kBreakBits);
      }
      // A sub-block of one item: its X goes one way where it is a number.
      if ((up || down) && !std::isnan(Point(a)[0])) {
        oneWay |= static_cast<std::uint8_t>(1u << (a / kSub));
        if (up) goesUp |= static_cast<std::uint8_t>(1u << (a / kSub));
      }
    }
  };
  // A block of a view from a page's start is a page: read from the page itself, its points
  // asked for at once.
  static_assert(kBlock == static_cast<Integer>(TItemView::kPageItems));
  std::size_t at = 0;
  const TItemPage page = Items.PageOf(first, at);
  if (at == 0) {
    if (page.Packed())
      for (std::size_t j = 0; j < static_cast<std::size_t>(S.Items); j += 4)
        __builtin_prefetch(page.PointAt(j));
    Scan(
        [&](Integer I) { return page.PointAt(static_cast<std::size_t>(I)); },
        [&](Integer I) { return page.Kind(static_cast<std::size_t>(I)); });
  } else {
    Double point[2];
    Scan(
        [&](Integer I) {
          point[0] = Items.X(first + I);
          point[1] = Items.Y(first + I);
          return static_cast<const Double*>(point);
        },
        [&](Integer I) { return Items.Kind(first + I); });
  }
  E.OneWay = oneWay;
  E.Up = goesUp;
  E.Broken = broken;
  E.LastBreaks = lastBreaks;
  E.Stamp = S.Stamp;
}

const TItemIndex::TExtent* TItemIndex::Extents(const TItemView& Items, Integer B,
                                               const TItemStretch& S, unsigned& OneWay,
                                               unsigned& Up, unsigned* Broken,
                                               unsigned* LastBreaks) {
  TBlockExtents& e = Keep(B);
  if (e.Stamp != S.Stamp || S.Stamp == 0) Work(Items, B, S, e);
  OneWay = e.OneWay;
  Up = e.Up;
  if (Broken != nullptr) *Broken = e.Broken;
  if (LastBreaks != nullptr) *LastBreaks = e.LastBreaks;
  return e.Subs.data();
}

TItemIndex::TBlockExtents& TItemIndex::Keep(Integer B) {
  const size_t c = static_cast<size_t>(B) / kChunkBlocks;
  if (FExtents.size() <= c) FExtents.resize(c + 1);
  if (FExtents[c] == nullptr) FExtents[c] = std::make_unique<TChunk>();
  std::unique_ptr<TBlockExtents>& e = (*FExtents[c])[static_cast<size_t>(B) % kChunkBlocks];
  if (e == nullptr) e = std::make_unique<TBlockExtents>();
  return *e;
}

std::size_t TItemIndex::Bytes() const {
  std::size_t bytes = FExtents.capacity() * sizeof(FExtents[0]);
  for (const TLevel& level : FLevels) bytes += level.size() * sizeof(TItemStretch);
  for (const auto& chunk : FExtents)
    if (chunk != nullptr) bytes += sizeof(TChunk);
  return bytes + KeptBlocks() * sizeof(TBlockExtents);
}

std::size_t TItemIndex::KeptBlocks() const {
  std::size_t kept = 0;
  for (const auto& chunk : FExtents)
    if (chunk != nullptr)
      for (const auto& e : *chunk) kept += e != nullptr;
  return kept;
}

void TItemIndex::Finish(const TItemView& Items, Integer B) {
  TItemStretch& s = FLevels[0][static_cast<size_t>(B)];
  s.Stamp = NewStamp();
  if (Kept(B) != nullptr) Work(Items, B, s, Keep(B));
}

const TItemStretch& TItemIndex::Stretch(const TItemView& Items, Integer Count, int Level,
                                        Integer N) {
  // Room for every stretch of the level at once: a summary handed out stays where it is while
  // the others of the list are asked for.
  TLevel& level = FLevels[static_cast<size_t>(Level)];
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
