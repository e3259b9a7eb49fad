#pragma once
// The chart's display list: the fixed 104-byte drawing records (TrcChartItem, the same bytes in
// memory and in chart files), the container that keeps them with the list's index
// (DOV_zodoza_index.h), the view the drawing units read them through (TItemView), and the
// list a chart shares with the charts displaying its data (TChartDataList, TSharedDataList).
// Runs of records alike but for their points are kept as their points only (TRcItemContainer);
// the container's storage is in DOV_zodoza_list.cpp.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>
#include <algorithm>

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

// Where the records of one page of a display list lie (TRcItemContainer keeps kPageItems
// records a page). Record j of a page has its point (x, y) at Points + j * PointStride and the
// rest at Records + (j & RecordMask) * RecordStride. A page of whole records has both strides
// sizeof(TrcChartItem), both pointers at its records and the mask kPageItems - 1; a packed page
// (records alike but for their points) has its points at Points with stride 16 and its shared
// records at Records, whose own points are 0: one record (stride 0; pages after each other
// alike in it share one copy of it), or two that the records take in turn, the even ones the
// first (stride sizeof(TrcChartItem), mask 1: a line with a mark at every point). So X, Y and
// Kind read every form the same way, without a branch.
struct TItemPage {
  char* Points = nullptr;
  char* Records = nullptr;
  std::uint16_t PointStride = 0, RecordStride = 0;
  std::uint16_t RecordMask = 63;  // kPageItems - 1, or 1 for a packed page of two records
  bool Packed() const { return Points != Records; }
  // The kind of block the page lies in (TItemPageStore::TBlock).
  int Block() const { return !Packed() ? 1 : RecordStride == 0 ? 0 : 2; }
  // The fields of the page's record J (its point not among them).
  const char* FieldsAt(std::size_t J) const { return Records + (J & RecordMask) * RecordStride; }
  // Record J's point (x, then y), its coordinates and its kind.
  const Double* PointAt(std::size_t J) const {
    return reinterpret_cast<const Double*>(Points + J * PointStride);
  }
  // Asks for the points of records From to From + Count - 1 to be read into the cache.
  void PrefetchPoints(std::size_t From, std::size_t Count) const {
    const char* const first = Points + From * PointStride;
    for (std::size_t at = 0; at < Count * PointStride; at += 64) __builtin_prefetch(first + at);
  }
  Double X(std::size_t J) const { return PointAt(J)[0]; }
  Double Y(std::size_t J) const { return PointAt(J)[1]; }
  TrcItem Kind(std::size_t J) const {
    return reinterpret_cast<const TrcChartItem*>(FieldsAt(J))->ItemKind;
  }
};
// (A list keeps one for every 64 records.)
static_assert(sizeof(TItemPage) <= 24 && sizeof(TrcChartItem) <= 0xFFFF);

// Read-only access to a display list's records by number, from a given record on: what the
// drawing units and the index read the list through, so that how the container keeps its
// records stays its own business. A record read is a value that lives as long as the
// expression (bound to a const reference, as long as the reference); X, Y and Kind read one
// field, Fields all of a record but its point (its x and y are not the record's: read those
// with X and Y); Prefetch asks for record I's point to be read into the cache, PrefetchRecord
// for all of it (any I: one beyond the records is not read). Reading through views is safe
// from several threads at once while nobody writes; a view is valid until the list is next
// written.
class TItemView {
public:
  static constexpr std::size_t kPageItems = 64;  // records a page (a power of two)
  static constexpr int kPageShift = 6;
  static_assert(std::size_t{1} << kPageShift == kPageItems);

  TItemView() = default;
  TItemView(const TItemPage* Pages, std::size_t NumPages, std::size_t Base = 0)
      : FPages(Pages), FNumPages(NumPages), FBase(Base) {}
  TrcChartItem operator[](Integer I) const {
    TrcChartItem r = Fields(I);
    r.x = X(I);
    r.y = Y(I);
    return r;
  }
  Double X(Integer I) const { return *reinterpret_cast<const Double*>(Point(I)); }
  Double Y(Integer I) const { return *reinterpret_cast<const Double*>(Point(I) + sizeof(Double)); }
  TrcItem Kind(Integer I) const { return Fields(I).ItemKind; }
  const TrcChartItem& Fields(Integer I) const {
    const std::size_t k = FBase + static_cast<std::size_t>(I);
    const TItemPage& p = FPages[k >> kPageShift];
    return *reinterpret_cast<const TrcChartItem*>(p.FieldsAt(k & (kPageItems - 1)));
  }
  void Prefetch(Integer I) const {
    const std::size_t k = FBase + static_cast<std::size_t>(I);
    if ((k >> kPageShift) < FNumPages) __builtin_prefetch(Point(I));
  }
  // Asks for all of record I, not only its point.
  void PrefetchRecord(Integer I) const {
    const std::size_t k = FBase + static_cast<std::size_t>(I);
    if ((k >> kPageShift) >= FNumPages) return;
    const TItemPage& p = FPages[k >> kPageShift];
    const char* const r = p.FieldsAt(k & (kPageItems - 1));
    __builtin_prefetch(r);
    __builtin_prefetch(r + 64);
    if (p.Packed()) __builtin_prefetch(Point(I));
  }
  // The page that holds record I (a copy: reading through it is not reloaded after stores
  // elsewhere), and I's place in it.
  TItemPage PageOf(Integer I, std::size_t& At) const {
    const std::size_t k = FBase + static_cast<std::size_t>(I);
    At = k & (kPageItems - 1);
    return FPages[k >> kPageShift];
  }
  // The view from record N of this one on.
  TItemView operator+(Integer N) const {
    return TItemView(FPages, FNumPages, FBase + static_cast<std::size_t>(N));
  }

private:
  const char* Point(Integer I) const {
    const std::size_t k = FBase + static_cast<std::size_t>(I);
    const TItemPage& p = FPages[k >> kPageShift];
    return p.Points + (k & (kPageItems - 1)) * p.PointStride;
  }
  const TItemPage* FPages = nullptr;
  std::size_t FNumPages = 0;
  std::size_t FBase = 0;
};

// Where a display list keeps its pages (blocks of kPackedBytes, kWholeBytes, kPairedBytes or
// kSharedBytes, TBlock): taken in turn
// from slabs that grow with the list (from 2 MB on mapped by themselves and asked to be backed
// by huge pages), a block given back being taken again first. A store is one list's.
class TItemPageStore {
public:
  static constexpr std::size_t kPackedBytes = 1024;  // 64 points
  static constexpr std::size_t kWholeBytes = 6656;   // 64 records
  static constexpr std::size_t kPairedBytes = 1280;  // 64 points and two shared records
  static constexpr std::size_t kSharedBytes = 128;   // a record shared by packed pages, counted
  enum TBlock { kPacked, kWhole, kPaired, kShared };
  TItemPageStore() = default;
  TItemPageStore(const TItemPageStore&) = delete;
  TItemPageStore& operator=(const TItemPageStore&) = delete;
  ~TItemPageStore() { Clear(); }
  char* Take(int Kind);
  void Give(char* Block, int Kind) {
    *reinterpret_cast<char**>(Block) = FFree[Kind];
    FFree[Kind] = Block;
  }
  // Every block freed.
  void Clear();
  // The bytes of the slabs taken up to now.
  std::size_t Bytes() const;
  void Swap(TItemPageStore& Other) noexcept {
    FSlabs.swap(Other.FSlabs);
    std::swap(FNext, Other.FNext);
    std::swap(FEnd, Other.FEnd);
    std::swap(FFree, Other.FFree);
    std::swap(FTotal, Other.FTotal);
  }

private:
  struct TSlab {
    char* Data;
    std::size_t Bytes, Mapped;  // Mapped: the mapping's bytes at Data, or 0 (from the heap)
  };
  std::vector<TSlab> FSlabs;
  char* FNext = nullptr;
  char* FEnd = nullptr;
  std::array<char*, 4> FFree{};
  std::size_t FTotal = 0;
};

// The records of a display list, with the list's index (DOV_zodoza_index.h). The records are
// kept in pages of kPageItems: a page whose records are alike but for their points (x, y), or
// whose even records are alike and odd records are alike, keeps those points (16 bytes a
// record) and the rest once (twice); any other page keeps whole records. Appends pack where
// they can (a new page starts packed, takes a second shared record at a second record that is
// not alike the first, and turns whole at the first record that is not alike its turn's);
// every other write sees whole records: a non-const element turns its
// page whole first, the data pointer and non-const iterators turn the whole list into one
// contiguous array of whole records (which stays so until it is cleared or assigned anew).
// Reading through a const container leaves the index alone; every non-const access marks what
// it may change stale (an element: its block; iterators, the data pointer and changes of the
// whole: everything; cutting or inserting: from there on), so the index stays right whoever
// writes the records. What a non-const access hands out is for writing there and then, not to
// be kept across a paint or another write.
class TRcItemContainer {
public:
  using value_type = TrcChartItem;
  using iterator = TrcChartItem*;
  static constexpr std::size_t kPageItems = TItemView::kPageItems;

  TRcItemContainer() = default;
  explicit TRcItemContainer(size_t Size) { resize(Size); }
  TRcItemContainer(const TRcItemContainer& Other) {
    reserve(Other.size());
    for (size_t i = 0; i < Other.size(); ++i) PushBack(Other[i]);
  }
  TRcItemContainer(TRcItemContainer&& Other) noexcept { swap(Other); }
  TRcItemContainer& operator=(TRcItemContainer Other) noexcept {
    swap(Other);
    return *this;
  }
  ~TRcItemContainer() { Release(); }

  size_t size() const { return FSize; }
  bool empty() const { return FSize == 0; }
  TrcChartItem operator[](size_t I) const { return View()[static_cast<Integer>(I)]; }
  TrcChartItem& operator[](size_t I) {
    FIndex.Stale(I);
    TItemPage& p = FPages[I >> TItemView::kPageShift];
    if (p.Packed()) Unpack(p);
    return reinterpret_cast<TrcChartItem*>(p.Records)[I & (kPageItems - 1)];
  }
  // The records, for reading (TItemView).
  TItemView View() const { return TItemView(FPages.data(), FPages.size()); }
  // The records as one array of whole records (the list turned so), for writing.
  TrcChartItem* data() {
    FIndex.AllStale();
    Flatten();
    return FFlat;
  }
  iterator begin() { return data(); }
  iterator end() { return data() + FSize; }
  // The bytes the records take (pages, their table, the contiguous array), for measuring.
  size_t Bytes() const;
  // Room for Size records in the table of pages (and in the contiguous array, where the list is
  // one).
  void reserve(size_t Size);
  // Room for at least Needed records, the room at least doubled so that appending stays
  // amortised whatever the logical growth step is.
  void Reserve(size_t Needed) {
    const size_t pages = (Needed + kPageItems - 1) / kPageItems;
    if (pages > FPages.capacity()) reserve(std::max(pages, 2 * FPages.capacity()) * kPageItems);
  }
  // New records are default ones; cut records are gone.
  void resize(size_t Size);
  void clear() { resize(0); }
  void assign(size_t Size, const TrcChartItem& Value) {
    const TrcChartItem v = Value;  // Value may be one of the records
    clear();
    reserve(Size);
    for (size_t i = 0; i < Size; ++i) PushBack(v);
  }
  template <class It>
  void assign(It First, It Last) {
    const std::vector<TrcChartItem> items(First, Last);  // the range may lie in the records
    clear();
    reserve(items.size());
    for (const TrcChartItem& it : items) PushBack(it);
  }
  // The records of First ... Last inserted before record At; returns At.
  template <class It>
  size_t insert(size_t At, It First, It Last) {
    const std::vector<TrcChartItem> items(First, Last);
    Splice(At, 0, items.data(), items.size());
    return At;
  }
  // N records from At on taken out, those after them moved up.
  void erase(size_t At, size_t N) { Splice(At, N, nullptr, 0); }
  void shrink_to_fit() {
    if (FFlat == nullptr) FPages.shrink_to_fit();
  }
  void swap(TRcItemContainer& Other) noexcept {
    FPages.swap(Other.FPages);
    std::swap(FSize, Other.FSize);
    std::swap(FFlat, Other.FFlat);
    std::swap(FFlatCapacity, Other.FFlatCapacity);
    std::swap(FLastShared, Other.FLastShared);
    FStore.Swap(Other.FStore);
    FIndex.Swap(Other.FIndex);
  }
  // Item at At, after the At items before it: written (At is at most the size; at the size it
  // is appended) and folded into the index.
  void Append(Integer At, const TrcChartItem& Item) {
    const size_t at = static_cast<size_t>(At);
    if (at == FSize)
      PushBack(Item);
    else
      Set(at, Item);
    if (FIndex.Appended(Item, At)) FIndex.Finish(View(), At / TItemIndex::kBlock);
  }
  // The index, worked out where stale as it is asked (on the painting thread).
  TItemIndex& Index() const { return FIndex; }

private:
  static_assert(std::is_trivially_copyable_v<TrcChartItem>);
  static constexpr size_t kPointBytes = 2 * sizeof(Double);
  // Whether It equals the record at Shared in everything but its point.
  // (Word by word and inline: an append of a plain line point is little more than this.)
  static bool Alike(const TrcChartItem& It, const char* Shared) {
    static_assert((sizeof(TrcChartItem) - kPointBytes) % sizeof(std::uint64_t) == 0);
    const char* const a = reinterpret_cast<const char*>(&It) + kPointBytes;
    const char* const b = Shared + kPointBytes;
    std::uint64_t differ = 0;
    for (size_t k = 0; k < sizeof(TrcChartItem) - kPointBytes; k += sizeof(std::uint64_t)) {
      std::uint64_t u, v;
      std::memcpy(&u, a + k, sizeof u);
      std::memcpy(&v, b + k, sizeof v);
      differ |= u ^ v;
    }
    return differ == 0;
  }
  // It appended, packed where its page allows.
  void PushBack(const TrcChartItem& It) {
    const size_t j = FSize & (kPageItems - 1);
    if (j == 0 || FFlat != nullptr) return PushSlow(It);
    TItemPage& p = FPages.back();
    if (p.Packed()) {
      if (Alike(It, p.FieldsAt(j))) {
        std::memcpy(p.Points + j * kPointBytes, &It, kPointBytes);
        ++FSize;
        return;
      }
      if (j == 1) return PushSecond(p, It);
      Unpack(p);
    }
    std::memcpy(p.Records + j * sizeof(TrcChartItem), &It, sizeof(TrcChartItem));
    ++FSize;
  }
  void PushSlow(const TrcChartItem& It);
  // It appended as the second record of packed page P, not alike its first: the page's
  // records take turns from here on.
  void PushSecond(TItemPage& P, const TrcChartItem& It);
  // Record I (below the size) becomes It; its page stays packed when It is alike.
  void Set(size_t I, const TrcChartItem& It);
  // The page of whole records.
  void Unpack(TItemPage& P);
  // A shared record (TItemPageStore::kShared, its point 0) with It's fields, held once more:
  // the last one taken where It is alike, else a new one.
  char* HoldShared(const TrcChartItem& It);
  // Shared record Shared held once less, given back when nobody holds it.
  void LetGo(char* Shared);
  // Page P's blocks given back (its shared record let go).
  void Drop(const TItemPage& P);
  // The list as one contiguous array of whole records.
  void Flatten();
  // Room for Capacity records in the contiguous array (a multiple of kPageItems).
  void GrowFlat(size_t Capacity);
  // Records from At on: N taken out, Count records from Items put in their place.
  void Splice(size_t At, size_t N, const TrcChartItem* Items, size_t Count);
  // The storage freed.
  void Release();
  ZOdozaIndexStorage::TArray<TItemPage> FPages;
  size_t FSize = 0;
  // The contiguous array once the list is one (the pages then point into it), else null.
  TrcChartItem* FFlat = nullptr;
  size_t FFlatCapacity = 0;
  TItemPageStore FStore;    // the pages, while the list is not one array
  char* FLastShared = nullptr;  // the shared record taken last, while a page holds it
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
