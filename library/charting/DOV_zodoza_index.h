#pragma once
// The display list's index: for every block of kBlock consecutive items, for every group of
// kFanOut blocks and every group of kFanOut groups, what its items hold (TItemStretch). Painting
// asks it which stretches of a dense run lie beyond the picture or inside one pixel column, and
// draws or passes those without their records (DOV_zodoza_render.cpp).
//
// The container of the records (TRcItemContainer, DOV_zodoza_items.h) keeps the index: an appended item
// is folded into its block at once; any other write through the container marks what it may have
// changed stale (one item's block and group, or everything), and a stale summary is worked out
// again from the records when it is next asked for. Summaries are asked for and worked out on the
// painting thread only.
//
// Contract:
//  - A summary describes exactly the items it covers (Items), the first Count items of the list
//    as the caller gives Count; one that covers another number is worked out again.
//  - Every summary worked out or changed gets a new Stamp when it is next asked for: a stamp is
//    never given twice in the process, so a cache of what was drawn from a summary (the chart's
//    mark rows) is valid exactly while the stamp it kept is the summary's.
//  - A summary handed out stays in place while other summaries of the same items are asked for;
//    a change of the items may move it.
//  - The extents of a block's sub-blocks (kSub items each: the bounds of the points of their
//    line-to items with finite coordinates) are worked out when first asked for (Extents) and
//    kept for the block's summary as it was then (its stamp), each block's on its own, taken
//    as first needed: a paint asks for those of few blocks (those over more than one pixel
//    column, and those with gaps it cannot pass from their summaries), so a long list keeps
//    few. An append that completes a block of one plot's line gives its summary a stamp
//    (Finish).
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "Graphics.h"
#include "System.h"

struct TrcChartItem;
class TItemView;

// What a stretch of consecutive items holds. Plot: every item is a line-to, a move or a mark in
// world coordinates, with one layer, class, colour and pen width; the line-to items with finite
// coordinates with one pen style and fill colour, the marks with finite coordinates one mark code. A mark
// without finite coordinates draws nothing and changes nothing: it counts nowhere. A move, or a
// line-to or move without finite coordinates (a gap), breaks the line: a move starts it anew at
// its point, after a gap the next line point starts it. The fields after Plot hold only for a
// stretch that is a plot.
struct TItemStretch {
  static constexpr Double kNone = std::numeric_limits<Double>::infinity();
  // (Laid out without holes: a list keeps one for every 64 items. The flags are bits.)
  std::uint64_t Stamp = 0;  // 0: changed since it was last asked for
  Integer Items = 0;        // the items covered
  bool Valid : 1 = false;   // false: to be worked out again
  bool Plot : 1 = true;
  bool HasLine : 1 = false, HasMark : 1 = false;
  bool EndsWithMark : 1 = false;  // the last line-to or mark with finite coordinates is a mark
  bool TailStarts : 1 = false;    // (with the moves and gaps, below)
  bool Recolored : 1 = false, LeadMove : 1 = false;  // (with the curves fed in pieces, below)
  Byte Class = 0, MarkCode = 0;
  TPenStyle PenStyle = psSolid;
  Integer Layer = 0, LWid = 0, Lines = 0;
  TColor Color = 0, Fill = 0;
  TColor TailColor = 0;  // (with the curves fed in pieces, below)
  Integer Breaks = 0, HeadLines = 0;  // (with the moves and gaps, below)
  // Where the line last starts, as the item's place in the stretch (0: its first item): the
  // first line point where there are no breaks (and a line), else the start after the last
  // break (where TailStarts). A record's own point, read from the records where it is asked for.
  Integer StartAt = 0;
  Integer LastMarkAt = 0;  // the last mark's place in the stretch (where HasMark)
  // The bounds of the points of the line-to items, moves and marks (kNone, -kNone when none),
  // and the least of their X and Y above 0 (kNone when none): on a logarithmic axis the values at
  // or below its floor lie on one pixel, the others' pixels follow them.
  Double XMin = kNone, XMax = -kNone, YMin = kNone, YMax = -kNone;
  Double XPos = kNone, YPos = kNone;
  // The first and the last line point; the extent in Y of the line points before the last.
  Double FirstX = 0, FirstY = 0, LastX = 0, LastY = 0;
  Double LineYMin = kNone, LineYMax = -kNone;
  // Moves and gaps. Where there are any: the line points before the first (HeadLines); whether
  // the line has a start after the last (TailStarts: a move, or a line point after a gap), at
  // StartAt. The bounds hold the moves' points too, and LastX, LastY is the last point of the
  // line, a move's or a line point's (the line's first and last points above stand for
  // stretches without breaks). Breaks counts them.
  // Curves fed in pieces: a move (with finite coordinates) may bring another colour, which the
  // items after it up to the next such move keep (a move draws nothing; the plain path takes
  // the colour at the next item, after the line was started anew). Color is then the first
  // keyed item's colour, TailColor the last one's; LeadMove: the first keyed item is such a
  // move; Recolored: the stretch holds another colour than its first. A recoloured stretch
  // always has breaks, so it passes beyond the picture only.
  // Whether the stretch holds an item that sets the layer, class, colour and width (a line-to,
  // move, gap or mark with finite coordinates; the pen style and fill are the line points' own:
  // a move or a gap draws nothing in them).
  bool Keyed() const { return HasLine || HasMark || Breaks > 0; }

  // The stretch followed by It / by the record with It's fields at X, Y / by Next.
  void Fold(const TrcChartItem& It);
  void Fold(const TrcChartItem& It, Double X, Double Y);
  void Join(const TItemStretch& Next);
  // The finite point X, Y of a line point (Line) or a mark taken into the line, the marks and
  // the bounds, once it is known to belong to the stretch's plot: the point of the item at place
  // At in the stretch (Items is the caller's).
  void FoldPoint(bool Line, Double X, Double Y, Integer At) {
    if (Line) {
      if (!HasLine) {
        HasLine = true;
        FirstX = X;
        FirstY = Y;
        if (Breaks == 0) StartAt = At;
      } else if (Breaks == 0) {
        LineYMin = std::min(LineYMin, LastY);
        LineYMax = std::max(LineYMax, LastY);
      }
      if (Breaks > 0 && !TailStarts) {
        TailStarts = true;
        StartAt = At;
      }
      LastX = X;
      LastY = Y;
      ++Lines;
      EndsWithMark = false;
    } else {
      HasMark = true;
      LastMarkAt = At;
      EndsWithMark = true;
    }
    Bound(X, Y);
  }
  // The finite point X, Y taken into the bounds.
  void Bound(Double X, Double Y) {
    XMin = std::min(XMin, X);
    XMax = std::max(XMax, X);
    YMin = std::min(YMin, Y);
    YMax = std::max(YMax, Y);
    if (X > 0) XPos = std::min(XPos, X);
    if (Y > 0) YPos = std::min(YPos, Y);
  }
};
static_assert(sizeof(TItemStretch) <= 152, "a stretch of the index keeps its fields without holes");

// Storage for the index's levels and the list's table of pages and contiguous records: from
// 2 MiB on a mapping of its own on huge-page bounds, asked to be backed by huge pages (a growing
// list's summaries would otherwise fault in a 4 KiB page every few appends, and each fault costs
// more than folding the items it holds); from 64 KiB on a mapping of its own in small pages;
// smaller from the heap. A mapping grows in place or moves its pages (mremap): growing never
// holds the old and the new copy at once but where it turns to huge pages, the room not yet
// written takes no memory, and a mapping given back leaves nothing resident behind (a growing
// array in the heap would leave every block it outgrew). The last huge page being written is
// faulted whole (up to 2 MiB an array beyond what it holds): in small pages the writing would
// cost several times more.
namespace ZOdozaIndexStorage {
// Bytes (whole pages) mapped from a huge page's boundary on and advised for huge pages; given
// back with munmap.
void* MapHugeAligned(std::size_t Bytes);
void* Allocate(std::size_t Bytes);
void Free(void* Data, std::size_t Bytes) noexcept;
// Data, of Bytes of which the first Used are kept, as a block of NewBytes (Free's to give back).
void* Reallocate(void* Data, std::size_t Bytes, std::size_t Used, std::size_t NewBytes);

// A growing array of trivially copyable values in that storage (what the index and the list
// ask of a vector). New values are T's defaults; room grows at least twofold.
template <class T>
class TArray {
  static_assert(std::is_trivially_copyable_v<T>);

public:
  TArray() = default;
  TArray(const TArray&) = delete;
  TArray& operator=(const TArray&) = delete;
  ~TArray() { Free(FData, FCapacity * sizeof(T)); }
  std::size_t size() const { return FSize; }
  std::size_t capacity() const { return FCapacity; }
  bool empty() const { return FSize == 0; }
  T* data() { return FData; }
  const T* data() const { return FData; }
  T& operator[](std::size_t I) { return FData[I]; }
  const T& operator[](std::size_t I) const { return FData[I]; }
  T& back() { return FData[FSize - 1]; }
  T* begin() { return FData; }
  T* end() { return FData + FSize; }
  void reserve(std::size_t N) {
    if (N > FCapacity) Move(N);
  }
  void resize(std::size_t N) {
    if (N > FCapacity) Move(std::max(N, 2 * FCapacity));
    for (std::size_t i = FSize; i < N; ++i) ::new (static_cast<void*>(FData + i)) T();
    FSize = N;
  }
  T& emplace_back() {
    resize(FSize + 1);
    return back();
  }
  void push_back(const T& V) {
    const T v = V;  // V may be one of the values
    if (FSize == FCapacity) Move(std::max<std::size_t>(2 * FCapacity, 4));
    FData[FSize++] = v;
  }
  void clear() { FSize = 0; }
  void shrink_to_fit() {
    if (FSize < FCapacity) Move(FSize);
  }
  void swap(TArray& Other) noexcept {
    std::swap(FData, Other.FData);
    std::swap(FSize, Other.FSize);
    std::swap(FCapacity, Other.FCapacity);
  }
  friend void swap(TArray& A, TArray& B) noexcept { A.swap(B); }

private:
  // Room for Capacity values (at least FSize).
  void Move(std::size_t Capacity) {
    if (Capacity > std::numeric_limits<std::size_t>::max() / sizeof(T) / 2) throw std::bad_alloc();
    FData = static_cast<T*>(
        Reallocate(FData, FCapacity * sizeof(T), FSize * sizeof(T), Capacity * sizeof(T)));
    FCapacity = Capacity;
  }
  T* FData = nullptr;
  std::size_t FSize = 0, FCapacity = 0;
};
}  // namespace ZOdozaIndexStorage

class TItemIndex {
public:
  static constexpr Integer kBlock = 64;   // items per block (level 0)
  static constexpr Integer kSub = 16;     // items per sub-block
  static constexpr Integer kSubs = kBlock / kSub;
  struct TExtent {
    Double XMin = TItemStretch::kNone, XMax = -TItemStretch::kNone;
    Double YMin = TItemStretch::kNone, YMax = -TItemStretch::kNone;
  };
  using TLevel = ZOdozaIndexStorage::TArray<TItemStretch>;
  static constexpr Integer kFanOut = 64;  // stretches of a level per stretch of the next
  static constexpr int kLevels = 3;       // blocks, groups of blocks, groups of groups
  // The items per stretch of Level.
  static constexpr Integer Span(int Level) {
    Integer span = kBlock;
    for (int l = 0; l < Level; ++l) span *= kFanOut;
    return span;
  }

  // Item I may have changed.
  void Stale(size_t I) {
    for (int l = 0; l < kLevels; ++l) Stale(l, I);
  }
  // Any item from I on may have changed.
  void StaleFrom(size_t I) {
    for (int l = 0; l < kLevels; ++l) {
      TLevel& level = FLevels[static_cast<size_t>(l)];
      for (size_t n = I / static_cast<size_t>(Span(l)); n < level.size(); ++n)
        level[n].Valid = false;
    }
  }
  // Any item may have changed.
  void AllStale() {
    for (auto& level : FLevels) level.clear();
    FExtents.clear();
  }
  // Item, just written at At after the At items before it, folded into its block. True where
  // that completes a block that is one plot's line (Finish is then to be called).
  bool Appended(const TrcChartItem& Item, Integer At) {
    for (int l = 1; l < kLevels && !FLevels[l].empty(); ++l) Stale(l, At);
    TLevel& blocks = FLevels[0];
    const size_t b = static_cast<size_t>(At / kBlock);
    if (b == blocks.size() && At % kBlock == 0) {
      blocks.emplace_back();
      blocks.back().Fold(Item);
      blocks.back().Valid = true;
      return false;
    }
    if (b >= blocks.size()) return false;
    TItemStretch& s = blocks[b];
    if (!s.Valid || s.Items != At % kBlock) {
      s.Valid = false;
      return false;
    }
    s.Fold(Item);
    return s.Items == kBlock && s.Plot && s.HasLine && !s.HasMark;
  }
  // Block B of the items at Items, just completed by an append: its summary takes its stamp,
  // and its extents are worked out while its records are at hand where its chunk is kept
  // (blocks beside it had theirs asked for: a recorder's view at its end asks at every paint).
  void Finish(const TItemView& Items, Integer B);
  // The summary of stretch N of Level of the Count items at Items.
  const TItemStretch& Stretch(const TItemView& Items, Integer Count, int Level, Integer N);
  const TItemStretch& Block(const TItemView& Items, Integer Count, Integer B) {
    return Stretch(Items, Count, 0, B);
  }
  // The extents of the sub-blocks (kSubs) of block B of the items at Items, whose summary S was
  // just asked for; OneWay gets a bit per sub-block (1 << k) whose items' X go one way, never
  // down or never up (none is NaN), and Up one per sub-block among those whose X never goes
  // down; Broken (where given) one per sub-block holding an item that is not a line-to with
  // finite coordinates (a gap, a move, a mark), and LastBreaks (where given) the place of the
  // last such item in each of those sub-blocks, kBreakBits bits per sub-block (sub-block k's at
  // bit k * kBreakBits; 0 for a sub-block without breaks). What it hands out stays in place
  // until extents are next asked for or an append completes a block; asking for those of the
  // same block or an earlier one moves none.
  static constexpr int kBreakBits = 4;
  static_assert(kSub <= (1 << kBreakBits) && kSubs * kBreakBits <= 32,
                "a block's last breaks are kept in 32 bits");
  // The place in sub-block K of its last break, from Extents' LastBreaks.
  static Integer LastBreakIn(unsigned LastBreaks, Integer K) {
    return static_cast<Integer>(LastBreaks >> (K * kBreakBits) & ((1u << kBreakBits) - 1));
  }
  const TExtent* Extents(const TItemView& Items, Integer B, const TItemStretch& S,
                         unsigned& OneWay, unsigned& Up, unsigned* Broken = nullptr,
                         unsigned* LastBreaks = nullptr);
  // Asks for the extents kept for block B to be read into the cache, ahead of Extents.
  void PrefetchExtents(Integer B) const {
    const TBlockExtents* const k = Kept(B);
    if (k == nullptr) return;
    const char* const e = reinterpret_cast<const char*>(k);
    __builtin_prefetch(e);
    __builtin_prefetch(e + 64);
    __builtin_prefetch(e + sizeof(TBlockExtents) - 1);
  }
  // Asks for the records of the sub-blocks of block B of the items at Items that hold breaks,
  // as its kept extents tell (none where none are kept): read ahead of the block, they would
  // otherwise each wait for memory.
  template <class TView>
  void PrefetchBroken(const TView& Items, Integer B) const {
    const TBlockExtents* const k = Kept(B);
    if (k == nullptr || k->Stamp == 0) return;
    for (unsigned bits = k->Broken; bits != 0; bits &= bits - 1) {
      const Integer a = B * kBlock + std::countr_zero(bits) * kSub;
      for (Integer j = a; j < a + kSub; j += 4) Items.Prefetch(j);
    }
  }
  // The sub-blocks of block B holding breaks as its kept extents tell (Extents' Broken), or 0
  // where none are kept: a guess at what the block holds, not worked out.
  unsigned KeptBroken(Integer B) const {
    const TBlockExtents* const k = Kept(B);
    return k != nullptr && k->Stamp != 0 ? k->Broken : 0;
  }
  // The bytes the index takes (its summaries, the extents kept and their table; the room its
  // levels hold for more is not written and takes none), for measuring.
  std::size_t Bytes() const;
  // The blocks whose extents are kept.
  std::size_t KeptBlocks() const;
  void Swap(TItemIndex& Other) {
    FLevels.swap(Other.FLevels);
    FExtents.swap(Other.FExtents);
  }

private:
  void Stale(int Level, size_t I) {
    const size_t n = I / static_cast<size_t>(Span(Level));
    if (n < FLevels[Level].size()) FLevels[Level][n].Valid = false;
  }
  std::array<TLevel, kLevels> FLevels;
  // The extents kept per block, with the stamp of the summary they were worked out for (0:
  // none), each taken when first asked for and kept until everything is stale (144 bytes a
  // block, about 2.3 bytes an item where all are kept; they never move), found through chunks
  // of kChunkBlocks pointers. A paint of a long line asks for those of the blocks over two
  // pixel columns, and of blocks with gaps that it cannot pass from their summaries alone.
  struct TBlockExtents {
    std::array<TExtent, kSubs> Subs;
    std::uint64_t Stamp = 0;
    std::uint8_t OneWay = 0, Up = 0, Broken = 0;
    std::uint32_t LastBreaks = 0;  // (in the room the bytes above leave)
  };
  static_assert(sizeof(TBlockExtents) == kSubs * sizeof(TExtent) + 16,
                "a block's extents keep their bits in the room after the stamp");
  static_assert(kSubs <= 8, "a block's one-way bits are kept in a byte");
  static constexpr size_t kChunkBlocks = 8;
  using TChunk = std::array<std::unique_ptr<TBlockExtents>, kChunkBlocks>;
  // Block B's kept extents (worked out or not), or null where they were never taken.
  const TBlockExtents* Kept(Integer B) const {
    const size_t c = static_cast<size_t>(B) / kChunkBlocks;
    if (B < 0 || c >= FExtents.size() || FExtents[c] == nullptr) return nullptr;
    return (*FExtents[c])[static_cast<size_t>(B) % kChunkBlocks].get();
  }
  // Block B's extents, taken where they were not.
  TBlockExtents& Keep(Integer B);
  // Block B's extents worked out from the records (its summary S).
  void Work(const TItemView& Items, Integer B, const TItemStretch& S, TBlockExtents& E);
  std::vector<std::unique_ptr<TChunk>> FExtents;
};
