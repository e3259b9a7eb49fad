#pragma once
// The chart's display list: the fixed 104-byte drawing records (TrcChartItem, the same bytes in
// memory and in chart files), the container that keeps them with the list's index
// (DOV_zodoza_index.h), the view the drawing units read them through (TItemView), and the
// list a chart shares with the charts displaying its data (TChartDataList, TSharedDataList).
// The container's growth and storage are in DOV_zodoza_list.cpp.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>

#include "DOV_sdlbase.h"
#include "DOV_zodoza_index.h"

// ---- the drawing record ----------------------------------------------------------------------
enum TrcItem : Byte {
  tkNone,
  tkMarkAt,
  tkLine,
  tkLineto,
  tkRect,
  tkRectFrame,
  tk3DBar,
  tkText,
  tkMoveTo,
  tkEllipse,
  tkEverything,
  tkNotMoveTo,
  tkMoveRelPix,
  tkLineRelPix,
  tkArrow,
  tkDoubleArrow,
  tkTextOfs,
  tkRectRelPix,
  tkMarkEBar,
  tkLineOffs,
  tkArc,
  tkLineRelPixOrig,
  tkCursorVert,
  tkCursorHoriz
};
constexpr int kNumItemKinds = 24;

enum TCoordMode : Byte {
  cmAllWorld,
  cmAllScreen,
  cmWorldMainScreenSec,
  cmScreenMainWorldSec,
  cmXScreenYWorld,
  cmXWorldYScreen
};

// One drawing record, laid out byte for byte as in the chart files (little-endian, padding 0
// in records built from nothing). Text is a short string: a length byte and 17 bytes of which
// the setters use at most 15.
struct TrcChartItem {
  static constexpr int MaxShortText = 15;

  Double x = 0, y = 0, x2 = 0, y2 = 0;
  TColor Color = 0, FillColor = 0, ShadowColor = 0, HiLightColor = 0;
  TPenStyle PenStyle = psSolid;
  Byte Pad49[3] = {};
  Integer Tag = 0;
  Integer LWid = 0;  // pen width; for tkText / tkTextOfs the long-text number (0 = none)
  Byte ItemClass = 0;
  TrcItem ItemKind = tkNone;
  Byte Pad62[2] = {};
  Integer Layer = 1;
  Byte Transp = 0;
  Byte FrameStyle = fsNone;  // a TFrameStyle ordinal
  Byte TextLength = 0;
  char TextChars[17] = {};
  Integer Param1 = 0, Param2 = 0, Param3 = 0;
  TCoordMode CoordMode = cmAllWorld;
  Byte Pad101[3] = {};

  // Texts are 8-bit characters (Latin-1): SetText keeps the first 15 characters.
  String Text() const;
  void SetText(const String& Value);
  // Whether SetText keeps Value whole: at most 15 characters, none beyond Latin-1. A text
  // item whose text it would not keep draws it from its long text.
  static bool KeepsWhole(const String& Value);
};
static_assert(sizeof(TrcChartItem) == 104);
static_assert(offsetof(TrcChartItem, Color) == 32 && offsetof(TrcChartItem, PenStyle) == 48);
static_assert(offsetof(TrcChartItem, Tag) == 52 && offsetof(TrcChartItem, ItemClass) == 60);
static_assert(offsetof(TrcChartItem, Layer) == 64 && offsetof(TrcChartItem, TextLength) == 70);
static_assert(offsetof(TrcChartItem, Param1) == 88 && offsetof(TrcChartItem, CoordMode) == 100);

// Read-only access to a display list's records by number, from a given record on: what the
// drawing units and the index read the list through, so that how the container keeps its
// records stays its own business. A record read is a value that lives as long as the
// expression (bound to a const reference, as long as the reference); X, Y and Kind read one
// field; Prefetch asks for record I's point to be read into the cache, PrefetchRecord for all
// of it (any I: one beyond the records is not read). Reading through views is safe from
// several threads at once while nobody writes.
class TItemView {
public:
  TItemView() = default;
  explicit TItemView(const TrcChartItem* Items) : FItems(Items) {}
  const TrcChartItem& operator[](Integer I) const { return FItems[I]; }
  Double X(Integer I) const { return FItems[I].x; }
  Double Y(Integer I) const { return FItems[I].y; }
  TrcItem Kind(Integer I) const { return FItems[I].ItemKind; }
  void Prefetch(Integer I) const { __builtin_prefetch(FItems + I); }
  // Asks for all of record I, not only its point.
  void PrefetchRecord(Integer I) const {
    __builtin_prefetch(FItems + I);
    __builtin_prefetch(reinterpret_cast<const char*>(FItems + I) + 64);
  }
  // The view from record N of this one on.
  TItemView operator+(Integer N) const { return TItemView(FItems + N); }

private:
  const TrcChartItem* FItems = nullptr;
};

// The records of a display list, with the list's index (DOV_zodoza_index.h). Reading through a
// const container leaves the index alone; every non-const access marks what it may change stale
// (an element: its block; iterators, the data pointer and changes of the whole: everything), so
// the index stays right whoever writes the records. What a non-const access hands out is for
// writing there and then, not to be kept across a paint.
class TRcItemContainer {
public:
  using value_type = TrcChartItem;
  using iterator = TrcChartItem*;
  using const_iterator = const TrcChartItem*;

  TRcItemContainer() = default;
  explicit TRcItemContainer(size_t Size) { resize(Size); }
  TRcItemContainer(const TRcItemContainer& Other) { assign(Other.begin(), Other.end()); }
  TRcItemContainer(TRcItemContainer&& Other) noexcept { swap(Other); }
  TRcItemContainer& operator=(TRcItemContainer Other) noexcept {
    swap(Other);
    return *this;
  }
  ~TRcItemContainer() { Grow(0); }

  size_t size() const { return FSize; }
  size_t capacity() const { return FCapacity; }
  bool empty() const { return FSize == 0; }
  const TrcChartItem& operator[](size_t I) const { return FItems[I]; }
  TrcChartItem& operator[](size_t I) {
    FIndex.Stale(I);
    return FItems[I];
  }
  const TrcChartItem* data() const { return FItems; }
  // The records, for reading (TItemView).
  TItemView View() const { return TItemView(FItems); }
  TrcChartItem* data() {
    FIndex.AllStale();
    return FItems;
  }
  const_iterator begin() const { return FItems; }
  const_iterator end() const { return FItems + FSize; }
  iterator begin() {
    FIndex.AllStale();
    return FItems;
  }
  iterator end() {
    FIndex.AllStale();
    return FItems + FSize;
  }
  void reserve(size_t Size) {
    if (Size > FCapacity) Grow(Size);
  }
  // Room for at least Needed records, the capacity at least doubled so that appending stays
  // amortised whatever the logical growth step is; large storage is asked to be backed by huge
  // pages (DOV_zodoza_list.cpp). The records and the index stay as they are.
  void Reserve(size_t Needed);
  // New records are default ones.
  void resize(size_t Size);
  void assign(size_t Size, const TrcChartItem& Value) {
    FIndex.AllStale();
    FSize = 0;
    reserve(Size);
    std::uninitialized_fill_n(FItems, Size, Value);
    FSize = Size;
  }
  template <class It>
  void assign(It First, It Last) {
    FIndex.AllStale();
    FSize = 0;
    insert(end(), First, Last);
  }
  template <class It>
  iterator insert(const_iterator At, It First, It Last) {
    FIndex.AllStale();
    const size_t at = static_cast<size_t>(At - FItems);
    const size_t n = static_cast<size_t>(std::distance(First, Last));
    if (n == 0) return FItems + at;
    reserve(FSize + n);
    std::memmove(static_cast<void*>(FItems + at + n), FItems + at,
                 (FSize - at) * sizeof(TrcChartItem));
    std::uninitialized_copy(First, Last, FItems + at);
    FSize += n;
    return FItems + at;
  }
  void shrink_to_fit() {
    if (FCapacity > FSize) Grow(FSize);
  }
  void swap(TRcItemContainer& Other) noexcept {
    std::swap(FItems, Other.FItems);
    std::swap(FSize, Other.FSize);
    std::swap(FCapacity, Other.FCapacity);
    std::swap(FMappedBytes, Other.FMappedBytes);
    FIndex.Swap(Other.FIndex);
  }
  // Item at At, after the At items before it (the storage holds it already): written and folded
  // into the index.
  void Append(Integer At, const TrcChartItem& Item) {
    FItems[static_cast<size_t>(At)] = Item;
    FIndex.Appended(Item, At);
  }
  // The index, worked out where stale as it is asked (on the painting thread).
  TItemIndex& Index() const { return FIndex; }

private:
  // Room for Capacity records (at least; 0 frees the storage), the records kept. A large
  // storage's pages are moved, not copied, so that a growing list never holds two copies of
  // itself (DOV_zodoza_list.cpp).
  static_assert(std::is_trivially_copyable_v<TrcChartItem>);
  void Grow(size_t Capacity);
  TrcChartItem* FItems = nullptr;
  size_t FSize = 0, FCapacity = 0;
  size_t FMappedBytes = 0;  // a mapping of its own, or 0: from the heap
  mutable TItemIndex FIndex;
};
constexpr int kMaxLongTexts = 50;
using TLongTextArray = std::array<String, kMaxLongTexts>;

// The data items of a chart with what belongs to them. One object is shared by a chart and
// the charts displaying its data, so an append through any of them is seen by all.
struct TChartDataList {
  TRcItemContainer Container;
  Integer Count = 0;
  Integer Alloc = 0;
  TLongTextArray LongTexts;
  Integer NumLongTexts = 0;
  std::array<Integer, kNumItemKinds> ItemCount{};
  Integer LastElemOnShow = 0;
};

// A chart's hold on its data list (shared with the charts sharing its data) that hands out a
// const list to a const chart, so that reading items there leaves the list's index alone.
class TSharedDataList {
public:
  TSharedDataList() : FList(std::make_shared<TChartDataList>()) {}
  TSharedDataList& operator=(std::shared_ptr<TChartDataList> List) {
    FList = std::move(List);
    return *this;
  }
  TChartDataList* operator->() { return FList.get(); }
  const TChartDataList* operator->() const { return FList.get(); }
  TChartDataList& operator*() { return *FList; }
  const TChartDataList& operator*() const { return *FList; }

private:
  std::shared_ptr<TChartDataList> FList;
};
