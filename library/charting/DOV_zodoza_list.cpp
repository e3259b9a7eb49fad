// The chart's display list: containers, long texts, counts, searches and extents.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include <sys/mman.h>

#include "DOV_streams.h"
#include "DOV_zodoza.h"

namespace {
// Every minimum scan starts at +1.7e308 and every maximum scan at -1.7e308, so the first point
// counted replaces both bounds.
constexpr Double kNoExtent = 1.7e308;  // start of every minimum / maximum scan
// An ItemClass of 255 given to a count or search matches records of every class (see Matches).
constexpr Integer kAnyClass = 255;
// The largest logical growth step SetAllocSize accepts.
constexpr Integer kMaxAllocSize = 1000000;
// The flag GetMTracePoint puts on the point it returns for an index outside 1 ... FNumMTrace.
constexpr Word kNoTracePoint = 0xFFFF;

// Kinds whose x2, y2 is a second world point: the extent and min/max scans and ScaleItem take it
// in as well. Ellipses and arcs are handled apart, because LLCalcExtents uses their x2, y2 as
// half-widths around x, y.
bool HasSecondPoint(TrcItem k) {
  switch (k) {
    case tkLine:
    case tkRect:
    case tkRectFrame:
    case tk3DBar:
    case tkArrow:
    case tkDoubleArrow:
    case tkLineOffs: return true;
    default: return false;
  }
}

// These items are placed by a pixel offset from the previous position, so their x, y are not world
// coordinates and the extent scans skip them.
bool IsRelativePixelItem(TrcItem k) { return k == tkMoveRelPix || k == tkLineRelPix; }

// Only these kinds may take their text from the long-text table through LWid.
bool IsTextItem(TrcItem k) { return k == tkText || k == tkTextOfs; }

// A record matches when it agrees with Tag on the TagMask bits (mask 0: any tag), its kind is
// ItemKind (tkEverything: any kind) and its class is ItemClass (kAnyClass: any class). Example:
// Tag 0x12 with TagMask 0x0F matches a record tagged 0x32, since both give 0x02.
bool Matches(const TrcChartItem& it, Integer Tag, Integer TagMask, Integer ItemClass,
             TrcItem ItemKind) {
  return (TagMask == 0 || (it.Tag & TagMask) == (Tag & TagMask)) &&
         (ItemKind == tkEverything || it.ItemKind == ItemKind) &&
         (ItemClass == kAnyClass || it.ItemClass == ItemClass);
}

// The accessors return this for an index out of range: a default record of kind tkNone, which a
// caller can test for.
TrcChartItem NoItem() {
  TrcChartItem r;
  r.ItemKind = tkNone;
  return r;
}
}  // namespace

// The short text holds 8-bit characters, as the chart files do: each character's code (a
// character beyond 255 keeps its low byte).
void TrcChartItem::SetText(const String& Value) {
  // Only the first 15 bytes are kept. The rest of TextChars is zeroed so that a record's bytes
  // depend only on its text, because Alike compares those bytes word by word.
  const std::string bytes = LowBytesOfString(Value);
  const size_t n = std::min<size_t>(bytes.size(), MaxShortText);
  std::memset(TextChars, 0, sizeof TextChars);
  std::memcpy(TextChars, bytes.data(), n);
  TextLength = static_cast<Byte>(n);
}

String TrcChartItem::Text() const {
  // TextLength is clamped to the 17-byte array, so a length byte above 17 read from a file cannot
  // reach past TextChars.
  return StringOfLowBytes(TextChars, std::min<size_t>(TextLength, sizeof TextChars));
}

bool TrcChartItem::KeepsWhole(const String& Value) {
  const std::string bytes = LowBytesOfString(Value);
  // Whole means at most 15 bytes, and a round trip through the low bytes gives Value back, so no
  // character was beyond 255.
  return bytes.size() <= static_cast<size_t>(MaxShortText) && StringOfLowBytes(bytes) == Value;
}

// ---- storage -----------------------------------------------------------------------------------
namespace {
constexpr size_t kRecordBytes = sizeof(TrcChartItem);
constexpr size_t kPageItems = TItemView::kPageItems;
// 64 points of x and y: 1024 bytes.
constexpr size_t kPackedPoints = kPageItems * 2 * sizeof(Double);
// A packed page: its points, and the record they share in a block of its own (counted: pages
// after each other alike share it); a paired page: its points, then the two records they take
// in turn. A page of whole records: its records.
constexpr size_t kPackedPageBytes = TItemPageStore::kPackedBytes;
constexpr size_t kWholePageBytes = TItemPageStore::kWholeBytes;
// Block sizes stay multiples of 64, so blocks carved one after another from a 64-aligned slab each
// start on a cache-line bound.
static_assert(kPackedPageBytes == kPackedPoints && kPackedPageBytes % 64 == 0);
static_assert(TItemPageStore::kPairedBytes >= kPackedPoints + 2 * kRecordBytes &&
              TItemPageStore::kPairedBytes % 64 == 0);
// A shared record's holders are counted after it.
using THolders = std::uint64_t;
// A shared block holds the record followed by its 8-byte holder count, which must fit in
// kSharedBytes and be aligned after the record.
static_assert(TItemPageStore::kSharedBytes >= kRecordBytes + sizeof(THolders) &&
              TItemPageStore::kSharedBytes % 64 == 0 && kRecordBytes % alignof(THolders) == 0);
// The number of packed pages reading this shared record.
THolders& HoldersOf(char* Shared) { return *reinterpret_cast<THolders*>(Shared + kRecordBytes); }
static_assert(kWholePageBytes == kPageItems * kRecordBytes && kWholePageBytes % 64 == 0);
}  // namespace

// Slabs grow with the store, from 16 KiB to 32 MiB (from 1 MiB on to 2 MiB at once); from 2 MiB
// on they are mappings of their own on huge-page bounds, asked to be backed by huge pages
// (faulting in hundreds of megabytes in 4 KiB pages costs more than writing them).
char* TItemPageStore::Take(int Kind) {
  // A block that was given back is reused first: Give chains free blocks through their first
  // pointer-sized bytes, with one list per kind.
  if (char* const b = FFree[Kind]) {
    FFree[Kind] = *reinterpret_cast<char**>(b);
    return b;
  }
  static constexpr std::array<size_t, 4> kBytes{kPackedBytes, kWholeBytes, kPairedBytes,
                                                kSharedBytes};
  const size_t bytes = kBytes[static_cast<size_t>(Kind)];
  // When the current slab cannot hold the block, the slab's tail is left unused and a new slab is
  // started.
  if (static_cast<size_t>(FEnd - FNext) < bytes) {
    constexpr size_t kHuge = size_t{2} << 20;
    // The new slab is as large as all slabs so far, clamped to 16 KiB ... 32 MiB, so the total
    // about doubles each time: slabs of 16, 16, 32, 64 KiB and so on.
    size_t size = std::clamp<size_t>(FTotal, size_t{16} << 10, size_t{32} << 20);
    // A slab of half a huge page or more takes a whole one: appends to a list of a megabyte
    // or two would otherwise fault in a 4 KiB page every few hundred points.
    if (size >= kHuge / 2 && size < kHuge) size = kHuge;
    // Room in FSlabs is made before the memory is taken, so the push_back below cannot throw after
    // the allocation and lose the slab.
    FSlabs.reserve(FSlabs.size() + 1);
    TSlab slab{nullptr, size, 0};
    if (size >= kHuge) {
      slab.Data = static_cast<char*>(ZOdozaIndexStorage::MapHugeAligned(size));
      slab.Mapped = size;
    } else {
      slab.Data = static_cast<char*>(std::aligned_alloc(64, size));
      // aligned_alloc needs a size that is a multiple of the alignment; every size here is a
      // multiple of 16 KiB.
      if (slab.Data == nullptr) throw std::bad_alloc();
    }
    FSlabs.push_back(slab);
    FTotal += size;
    FNext = slab.Data;
    FEnd = slab.Data + size;
  }
  // Bump allocation: blocks are handed out in order from the current slab.
  char* const b = FNext;
  FNext += bytes;
  return b;
}

// Mapped slabs are unmapped with their mapped length and heap slabs are freed. The free lists
// point into the slabs, so they are emptied too.
void TItemPageStore::Clear() {
  for (const TSlab& s : FSlabs) {
    if (s.Mapped > 0)
      munmap(s.Data, s.Mapped);
    else
      std::free(s.Data);
  }
  FSlabs.clear();
  FNext = FEnd = nullptr;
  FFree = {};
  FTotal = 0;
}

// The slabs' total less the unused tail of the current slab; blocks sitting on the free lists
// still count.
size_t TItemPageStore::Bytes() const { return FTotal - static_cast<size_t>(FEnd - FNext); }

void TRcItemContainer::PushSlow(const TrcChartItem& It) {
  const size_t j = FSize & (kPageItems - 1);
  // A flat list doubles its array (to at least one page) when full, and adds a page entry pointing
  // into the array at every 64th record.
  if (FFlat != nullptr) {
    if (FSize == FFlatCapacity) GrowFlat(std::max(2 * FFlatCapacity, kPageItems));
    if (j == 0)
      FPages.push_back({reinterpret_cast<char*>(FFlat + FSize),
                        reinterpret_cast<char*>(FFlat + FSize), kRecordBytes, kRecordBytes});
    FFlat[FSize++] = It;
    return;
  }
  // The page table doubles (to at least 4 entries) so that adding pages stays amortised.
  if (FPages.size() == FPages.capacity()) FPages.reserve(std::max<size_t>(2 * FPages.size(), 4));
  // A new page starts whole after a whole one whose first four records would not fit a packed
  // page (records that take turns three ways or more would turn every packed page whole at
  // once).
  const auto fits = [](const char* R) {
    // fits: records 2 and 3 of the previous whole page repeat records 0 and 1 in everything but
    // their points, so that page's start could have been packed or paired.
    return Alike(*reinterpret_cast<const TrcChartItem*>(R + 2 * kRecordBytes), R) &&
           Alike(*reinterpret_cast<const TrcChartItem*>(R + 3 * kRecordBytes), R + kRecordBytes);
  };
  // A new page starts whole only after a whole page that failed fits. The first page, and any page
  // after a packed one, starts packed.
  if (!FPages.empty() && !FPages.back().Packed() && !fits(FPages.back().Records)) {
    char* const w = FStore.Take(TItemPageStore::kWhole);
    std::memcpy(w, &It, kRecordBytes);
    FPages.push_back({w, w, kRecordBytes, kRecordBytes});
    ++FSize;
    return;
  }
  // A new page, packed: its shared record is It with the point 0.
  char* const shared = HoldShared(It);
  // Only record 0's point is written now; the points that follow are written by later appends.
  char* const b = FStore.Take(TItemPageStore::kPacked);
  std::memcpy(b, &It, kPointBytes);
  // RecordStride 0 makes every record of the page read the one shared record, so the default mask
  // of 63 has no effect.
  FPages.push_back({b, shared, kPointBytes, 0});
  ++FSize;
}

char* TRcItemContainer::HoldShared(const TrcChartItem& It) {
  // Pages that follow one another in the same run reuse the last shared record with one more
  // holder, so a long run of alike records keeps a single copy.
  if (FLastShared != nullptr && Alike(It, FLastShared)) {
    ++HoldersOf(FLastShared);
    return FLastShared;
  }
  char* const r = FStore.Take(TItemPageStore::kShared);
  std::memcpy(r, &It, kRecordBytes);
  // Unpack and Flatten copy a record's fields and then write its point over them, so this zeroed
  // point is never read as any record's.
  std::memset(r, 0, kPointBytes);
  HoldersOf(r) = 1;
  FLastShared = r;
  return r;
}

void TRcItemContainer::LetGo(char* Shared) {
  // The block goes back only when its last holder lets go. FLastShared is cleared so that
  // HoldShared never hands out a block that is on the free list.
  if (--HoldersOf(Shared) > 0) return;
  if (Shared == FLastShared) FLastShared = nullptr;
  FStore.Give(Shared, TItemPageStore::kShared);
}

void TRcItemContainer::Drop(const TItemPage& P) {
  // The points block's kind follows from the page's form. Only a single-record packed page has a
  // separate shared record to let go; a paired page's records lie in its own block.
  const int kind = P.Block();
  FStore.Give(P.Points, kind);
  if (kind == TItemPageStore::kPacked) LetGo(P.Records);
}

void TRcItemContainer::PushSecond(TItemPage& P, const TrcChartItem& It) {
  // A single-record packed page moves to a paired block: its first point and shared record are
  // copied in, then the old points block and its hold on the shared record are given up.
  if (P.RecordStride == 0) {
    // Moved to a block with room for two shared records.
    char* const b = FStore.Take(TItemPageStore::kPaired);
    std::memcpy(b, P.Points, kPointBytes);
    std::memcpy(b + kPackedPoints, P.Records, kRecordBytes);
    Drop(P);
    // Mask 1: even records read the first shared record and odd records the second.
    P = {b, b + kPackedPoints, static_cast<std::uint16_t>(kPointBytes),
         static_cast<std::uint16_t>(kRecordBytes), 1};
  }
  // The second record's fields go to the second slot and its point to point 1; from here on,
  // PushBack checks each record against its turn's record (j & 1).
  char* const second = P.Records + kRecordBytes;
  std::memcpy(second, &It, kRecordBytes);
  std::memset(second, 0, kPointBytes);
  std::memcpy(P.Points + kPointBytes, &It, kPointBytes);
  ++FSize;
}

// The page stays packed only when It is alike the record that slot reads.
void TRcItemContainer::Set(size_t I, const TrcChartItem& It) {
  TItemPage& p = FPages[I / kPageItems];
  const size_t j = I & (kPageItems - 1);
  if (p.Packed()) {
    if (!Alike(It, p.FieldsAt(j))) {
      // A page of this one record takes It's fields; any other turns whole.
      if (FSize - (I - j) > 1) {
        Unpack(p);
        std::memcpy(p.Records + j * kRecordBytes, &It, kRecordBytes);
        return;
      }
      if (p.RecordStride == 0) {
        // Its shared record may be other pages' too.
        char* const shared = HoldShared(It);
        LetGo(p.Records);
        p.Records = shared;
      } else {
        // With a single record on the page, only the first slot is read.
        std::memcpy(p.Records, &It, kRecordBytes);
        std::memset(p.Records, 0, kPointBytes);
      }
    }
    std::memcpy(p.Points + j * kPointBytes, &It, kPointBytes);
    return;
  }
  std::memcpy(p.Records + j * kRecordBytes, &It, kRecordBytes);
}

// For each slot, the fields are copied and the point is then written over the copy's zeroed point;
// all 64 slots are copied, used or not.
void TRcItemContainer::Unpack(TItemPage& P) {
  char* const b = FStore.Take(TItemPageStore::kWhole);
  for (size_t j = 0; j < kPageItems; ++j) {
    std::memcpy(b + j * kRecordBytes, P.FieldsAt(j), kRecordBytes);
    std::memcpy(b + j * kRecordBytes, P.Points + j * kPointBytes, kPointBytes);
  }
  // The old blocks are given back only after the copy, because the copy reads from them.
  Drop(P);
  P = {b, b, kRecordBytes, kRecordBytes};
}

void TRcItemContainer::Flatten() {
  if (FFlat != nullptr) return;
  // Capacity is whole pages (at least one), so page entries can point into the array 64 records
  // apart.
  const size_t capacity = std::max<size_t>(FPages.size(), 1) * kPageItems;
  auto* const flat =
      static_cast<TrcChartItem*>(ZOdozaIndexStorage::Allocate(capacity * kRecordBytes));
  for (size_t k = 0; k < FPages.size(); ++k) {
    TItemPage& p = FPages[k];
    char* const to = reinterpret_cast<char*>(flat + k * kPageItems);
    if (p.Packed()) {
      for (size_t j = 0; j < kPageItems; ++j) {
        std::memcpy(to + j * kRecordBytes, p.FieldsAt(j), kRecordBytes);
        std::memcpy(to + j * kRecordBytes, p.Points + j * kPointBytes, kPointBytes);
      }
    } else {
      std::memcpy(to, p.Records, kWholePageBytes);
    }
    p = {to, to, kRecordBytes, kRecordBytes};
  }
  // Once every page points into the array, all store blocks are freed at once, and FLastShared,
  // which pointed into them, is cleared.
  FStore.Clear();
  FLastShared = nullptr;
  FFlat = flat;
  FFlatCapacity = capacity;
}

void TRcItemContainer::GrowFlat(size_t Capacity) {
  // Refuses a capacity whose byte size could overflow.
  if (Capacity > std::numeric_limits<size_t>::max() / kRecordBytes / 2) throw std::bad_alloc();
  FFlat = static_cast<TrcChartItem*>(
      ZOdozaIndexStorage::Reallocate(FFlat, FFlatCapacity * kRecordBytes,
                                     std::min(FSize, Capacity) * kRecordBytes,
                                     Capacity * kRecordBytes));
  FFlatCapacity = Capacity;
  // Only min(FSize, Capacity) records are carried over. The page entries are repointed because the
  // array may have moved.
  for (size_t k = 0; k < FPages.size(); ++k) {
    char* const at = reinterpret_cast<char*>(FFlat + k * kPageItems);
    FPages[k] = {at, at, kRecordBytes, kRecordBytes};
  }
}

// Frees the flat array with its byte size, every block, the page entries and the size; the index
// is not touched here.
void TRcItemContainer::Release() {
  ZOdozaIndexStorage::Free(FFlat, FFlatCapacity * kRecordBytes);
  FStore.Clear();
  FLastShared = nullptr;
  FPages.clear();
  FFlat = nullptr;
  FFlatCapacity = 0;
  FSize = 0;
}

// The page table's capacity, plus either the flat array or the store's slabs.
size_t TRcItemContainer::Bytes() const {
  size_t bytes = FPages.capacity() * sizeof(TItemPage);
  if (FFlat != nullptr) return bytes + FFlatCapacity * kRecordBytes;
  return bytes + FStore.Bytes();
}

void TRcItemContainer::reserve(size_t Size) {
  // Room is rounded up to whole pages. Example: Size 100 reserves 2 page entries and, when the
  // list is flat, room for 128 records.
  FPages.reserve((Size + kPageItems - 1) / kPageItems);
  if (FFlat != nullptr && Size > FFlatCapacity)
    GrowFlat((Size + kPageItems - 1) / kPageItems * kPageItems);
}

void TRcItemContainer::resize(size_t Size) {
  // Shrinking marks the index stale from Size, gives back the blocks of pages wholly past Size (a
  // flat list keeps its array) and cuts the table. Records past Size on the last page stay in its
  // blocks, unread.
  if (Size < FSize) {
    FIndex.StaleFrom(Size);
    if (Size == 0) return Release();
    const size_t pages = (Size + kPageItems - 1) / kPageItems;
    if (FFlat == nullptr)
      for (size_t k = pages; k < FPages.size(); ++k) Drop(FPages[k]);
    FPages.resize(pages);
    FSize = Size;
    return;
  }
  // Growing appends default records through PushBack, so they pack.
  const TrcChartItem none{};
  reserve(Size);
  while (FSize < Size) PushBack(none);
}

void TRcItemContainer::Splice(size_t At, size_t N, const TrcChartItem* Items, size_t Count) {
  // At and N are clamped to the list; nothing happens when nothing is taken out or put in.
  At = std::min(At, FSize);
  N = std::min(N, FSize - At);
  if (N == 0 && Count == 0) return;
  // The pages from At's on are written anew, packed where they can be.
  const size_t keep = At / kPageItems * kPageItems, size = FSize;
  TRcItemContainer tail;
  tail.reserve(size - keep);
  const TItemView from = View();
  for (size_t i = keep; i < size; ++i) tail.PushBack(from[static_cast<Integer>(i)]);
  resize(keep);
  const TItemView rest = tail.View();
  for (size_t i = keep; i < At; ++i) PushBack(rest[static_cast<Integer>(i - keep)]);
  for (size_t k = 0; k < Count; ++k) PushBack(Items[k]);
  for (size_t i = At + N; i < size; ++i) PushBack(rest[static_cast<Integer>(i - keep)]);
}

// Leaves one default record (kind tkNone) in the container while Count is 0; ResetDisplayList
// counts that record under tkNone.
void TCustomZOdoza::EmptyContainer(TRcItemContainer& C, Integer& Count, Integer& Alloc) {
  Count = 0;
  Alloc = 0;
  C.assign(1, TrcChartItem());
  C.shrink_to_fit();
}

void TCustomZOdoza::ResetDisplayList() {
  EmptyContainer(FData->Container, FData->Count, FData->Alloc);
  EmptyContainer(FAnnoContainer, FNumAnnoItems, FNumAllocAnno);
  FData->LongTexts.fill("");
  FLongTextsAnno.fill("");
  FData->NumLongTexts = FNumLongTextsAnno = 0;
  FData->ItemCount.fill(0);
  FData->ItemCount[tkNone] = 1;
  // The settings that shape the list (AllocSize, class visibility, annotation mode, data tag)
  // are TZOdozaSettings' own: ResetComp has assigned their defaults before emptying the list.
}

// In annotation mode it appends to the annotation list; otherwise to the data list the charts
// share.
void TCustomZOdoza::AppendItem(const TrcChartItem& Item) {
  TRcItemContainer& c = FAnnoMode ? FAnnoContainer : FData->Container;
  Integer& count = FAnnoMode ? FNumAnnoItems : FData->Count;
  Integer& alloc = FAnnoMode ? FNumAllocAnno : FData->Alloc;
  // Example: AllocSize 100 with count and alloc both 100: alloc becomes 200, and Reserve asks for
  // at least 4 pages while at least doubling the page table.
  if (count >= alloc) {
    // The logical size grows by AllocSize; the storage below it grows geometrically, so many
    // appends cost few copies whatever AllocSize is.
    alloc += FAllocSize;
    c.Reserve(static_cast<size_t>(std::max(alloc, 1)));
  }
  // Records past the count (left by removing the last ones) go before the list grows again.
  if (c.size() != static_cast<size_t>(count)) c.resize(static_cast<size_t>(count));
  // count now equals the size, so Append appends and folds the item into the index.
  c.Append(count, Item);
  ++count;
  // Kinds are counted for the data list only; a kind byte beyond the enum is not counted.
  if (!FAnnoMode && Item.ItemKind < kNumItemKinds) ++FData->ItemCount[Item.ItemKind];
}

void TCustomZOdoza::SetAllocSize(Integer Value) {
  // Values outside 1 ... kMaxAllocSize are ignored and the previous step stays.
  if (Value >= 1 && Value <= kMaxAllocSize) FAllocSize = Value;
}

// ---- accessors ---------------------------------------------------------------------------------
TrcChartItem TCustomZOdoza::GetChartItem(Integer idx) const {
  // Indices at or beyond Count are out of range even where the container holds more records.
  if (idx < 0 || idx >= FData->Count) return NoItem();
  return FData->Container[static_cast<size_t>(idx)];
}

void TCustomZOdoza::SetChartItem(Integer idx, const TrcChartItem& Item) {
  if (idx < 0 || idx >= FData->Count) return;
  // The non-const element turns its page whole and marks its index block stale before the write.
  FData->Container[static_cast<size_t>(idx)] = Item;
}

TrcChartItem TCustomZOdoza::GetAnnoItem(Integer idx) const {
  if (idx < 0 || idx >= FNumAnnoItems) return NoItem();
  return FAnnoContainer[static_cast<size_t>(idx)];
}

void TCustomZOdoza::SetAnnoItem(Integer idx, const TrcChartItem& Item) {
  if (idx < 0 || idx >= FNumAnnoItems) return;
  FAnnoContainer[static_cast<size_t>(idx)] = Item;
}

String TCustomZOdoza::GetLongText(const TRcItemContainer& C, Integer Count,
                                  const TLongTextArray& Table, Integer idx) const {
  // LWid 1 ... 50 names a table entry (1-based). Any other LWid falls back to the short text; a
  // non-text item gives "".
  if (idx < 0 || idx >= Count) return "";
  const TrcChartItem& it = C[static_cast<size_t>(idx)];
  if (!IsTextItem(it.ItemKind)) return "";
  if (it.LWid > 0 && it.LWid <= kMaxLongTexts) return Table[static_cast<size_t>(it.LWid - 1)];
  return it.Text();
}

void TCustomZOdoza::SetLongText(TRcItemContainer& C, Integer Count, TLongTextArray& Table,
                                Integer& Used, Integer idx, const String& Text) {
  // The short text always takes the first 15 characters; the table is used only when that would
  // lose some. An item reuses its own entry, otherwise the next free entry is taken.
  if (idx < 0 || idx >= Count) return;
  TrcChartItem& it = C[static_cast<size_t>(idx)];
  if (!IsTextItem(it.ItemKind)) return;
  it.SetText(Text);
  if (TrcChartItem::KeepsWhole(Text)) {
    it.LWid = 0;  // an entry it had stays in the table, no longer referenced
    return;
  }
  if (it.LWid > 0 && it.LWid <= kMaxLongTexts) {
    Table[static_cast<size_t>(it.LWid - 1)] = Text;
  } else if (Used < kMaxLongTexts) {
    ++Used;
    Table[static_cast<size_t>(Used - 1)] = Text;
    it.LWid = Used;
  } else {
    it.LWid = 0;  // the table is full: the first 15 characters remain
  }
}

String TCustomZOdoza::GetDataLongText(Integer idx) const {
  return GetLongText(FData->Container, FData->Count, FData->LongTexts, idx);
}

void TCustomZOdoza::SetDataLongText(Integer idx, const String& Text) {
  SetLongText(FData->Container, FData->Count, FData->LongTexts, FData->NumLongTexts, idx, Text);
}

String TCustomZOdoza::GetAnnoLongText(Integer idx) const {
  return GetLongText(FAnnoContainer, FNumAnnoItems, FLongTextsAnno, idx);
}

void TCustomZOdoza::SetAnnoLongText(Integer idx, const String& Text) {
  SetLongText(FAnnoContainer, FNumAnnoItems, FLongTextsAnno, FNumLongTextsAnno, idx, Text);
}

void TCustomZOdoza::SetClassVisib(Integer cnum, bool Value) {
  bool& f = FItClassVisib[static_cast<Byte>(cnum)];
  // Repaints only on a change.
  if (f == Value) return;
  f = Value;
  Paint();
}

void TCustomZOdoza::SetAnnoClassVisib(Integer cnum, bool Value) {
  bool& f = FAnnoClassVisib[static_cast<Byte>(cnum)];
  if (f == Value) return;
  f = Value;
  Paint();
}

TColoredPoint TCustomZOdoza::GetMTracePoint(Integer idx) const {
  // Trace points are numbered from 1.
  if (idx < 1 || idx > FNumMTrace) {
    TColoredPoint p;
    p.Flag = kNoTracePoint;
    return p;
  }
  return FMTrace[static_cast<size_t>(idx - 1)];
}

void TCustomZOdoza::SetAnnoMode(bool Value) {
  FAnnoMode = Value;
  Paint();
}

void TCustomZOdoza::SetAnnoBelow(bool Value) {
  FAnnoBelowChart = Value;
  Paint();
}

void TCustomZOdoza::SetAnnoTextOnTop(bool Value) {
  FAnnoTextOnTop = Value;
  Paint();
}

void TCustomZOdoza::SetAnnosVisible(bool Value) {
  FAnnosVisible = Value;
  // The data bitmap is marked invalid before painting.
  FInvalidDataBmp = true;
  Paint();
}

// ---- counting and searching --------------------------------------------------------------------
Integer TCustomZOdoza::CountAnnos(Integer Tag, Integer TagMask, Integer ItemClass,
                                  TrcItem ItemKind) const {
  // The const element read leaves pages packed and the index untouched.
  Integer n = 0;
  for (Integer i = 0; i < FNumAnnoItems; ++i)
    if (Matches(FAnnoContainer[static_cast<size_t>(i)], Tag, TagMask, ItemClass, ItemKind)) ++n;
  return n;
}

Integer TCustomZOdoza::CountAnnoByClass(const std::vector<Byte>& ClList) const {
  // Classes are counted in one pass and the listed ones summed; a class listed twice counts twice.
  std::array<Integer, 256> perClass{};
  for (Integer i = 0; i < FNumAnnoItems; ++i)
    ++perClass[FAnnoContainer[static_cast<size_t>(i)].ItemClass];
  Integer n = 0;
  for (Byte c : ClList) n += perClass[c];
  return n;
}

Integer TCustomZOdoza::SearchAnnoItem(Integer StartIx, Integer Tag, Integer TagMask,
                                      Integer ItemClass, TrcItem ItemKind) const {
  // Returns the first match at or after StartIx, or -1, which is also the answer for a negative
  // StartIx.
  if (StartIx < 0) return -1;
  for (Integer i = StartIx; i < FNumAnnoItems; ++i)
    if (Matches(FAnnoContainer[static_cast<size_t>(i)], Tag, TagMask, ItemClass, ItemKind))
      return i;
  return -1;
}

Integer TCustomZOdoza::SearchDataItem(Integer StartIx, Integer Tag, Integer TagMask,
                                      Integer ItemClass, TrcItem ItemKind) const {
  if (StartIx < 0) return -1;
  for (Integer i = StartIx; i < FData->Count; ++i)
    if (Matches(FData->Container[static_cast<size_t>(i)], Tag, TagMask, ItemClass, ItemKind))
      return i;
  return -1;
}

unsigned TCustomZOdoza::FindUsedLayers() const {
  // Bit l is set for each layer l in 1 ... kNumLayers that a data item uses; bit 0 stays clear.
  unsigned set = 0;
  for (Integer i = 0; i < FData->Count; ++i) {
    const Integer l = FData->Container[static_cast<size_t>(i)].Layer;
    if (l >= 1 && l <= kNumLayers) set |= 1u << l;
  }
  return set;
}

// ---- extents -----------------------------------------------------------------------------------
void TCustomZOdoza::LLCalcExtents(Integer Layer, Double Margin, Double MinRange, Double& xmin,
                                  Double& ymin, Double& xmax, Double& ymax) const {
  xmin = ymin = kNoExtent;
  xmax = ymax = -kNoExtent;
  auto widen = [&](Double x, Double y) {
    if (x < xmin) xmin = x;
    if (x > xmax) xmax = x;
    if (y < ymin) ymin = y;
    if (y > ymax) ymax = y;
  };
  // Only items on Layer count. Relative-pixel items add no point; ellipses and arcs add the box x
  // ± x2, y ± y2.
  bool any = false;
  for (Integer i = 0; i < FData->Count; ++i) {
    const TrcChartItem& it = FData->Container[static_cast<size_t>(i)];
    if (it.Layer != Layer) continue;
    any = true;
    if (!IsRelativePixelItem(it.ItemKind)) widen(it.x, it.y);
    if (HasSecondPoint(it.ItemKind)) widen(it.x2, it.y2);
    if (it.ItemKind == tkEllipse || it.ItemKind == tkArc) {
      widen(it.x - it.x2, it.y - it.y2);
      widen(it.x + it.x2, it.y + it.y2);
    }
  }
  // With no item on the layer every bound is 0 and no margin is applied.
  if (!any) {
    xmin = ymin = xmax = ymax = 0;
    return;
  }
  ZOdozaMath::WidenExtent(xmin, xmax, GetScalePropsX(Layer)->Logarithmic(), Margin, MinRange,
                          false);
  ZOdozaMath::WidenExtent(ymin, ymax, GetScalePropsY(Layer)->Logarithmic(), Margin, MinRange,
                          false);
}

namespace ZOdozaMath {
void WidenExtent(Double& lo, Double& hi, bool Log, Double Margin, Double MinRange,
                 bool BothEndsPositive) {
  // Margin and MinRange are percentages. Linear: each end moves out by Margin% of the span; lo 0,
  // hi 10, Margin 5 gives -0.5 ... 10.5.
  const Double m = Margin / 100;
  if (!Log) {
    const Double g = m * (hi - lo);
    lo -= g;
    hi += g;
  } else if (hi > 0 && (lo > 0 || !BothEndsPositive)) {
    // A span in decades needs positive ends; without them the margin is left out.
    const Double r = lo > 0 ? hi / lo : hi;
    const Double h = std::log(r);
    hi *= std::exp(m * h);
    lo *= std::exp(-m * h);
  }
  // A span narrower than MinRange% of the midpoint is widened by that amount at both ends.
  // Example: lo 99, hi 101, MinRange 5: c is 5 > 2, giving 94 ... 106.
  const Double c = MinRange * ((hi + lo) / 2) / 100;
  if (c > std::fabs(hi - lo)) {
    lo -= c;
    hi += c;
  }
}
}  // namespace ZOdozaMath

void TCustomZOdoza::LLCalcMinMax(Integer Layer, Double RangeLoX, Double RangeLoY, Double RangeHiX,
                                 Double RangeHiY, Double& MinX, Double& MinY, Double& MaxX,
                                 Double& MaxY) const {
  // Layer 0 means every layer. Only points strictly inside the open ranges count; when none do,
  // the minimum stays at +1.7e308 and the maximum at -1.7e308.
  MinX = MinY = kNoExtent;
  MaxX = MaxY = -kNoExtent;
  auto count = [&](Double x, Double y) {
    if (!(RangeLoX < x && x < RangeHiX && RangeLoY < y && y < RangeHiY)) return;
    if (x < MinX) MinX = x;
    if (x > MaxX) MaxX = x;
    if (y < MinY) MinY = y;
    if (y > MaxY) MaxY = y;
  };
  for (Integer i = 0; i < FData->Count; ++i) {
    const TrcChartItem& it = FData->Container[static_cast<size_t>(i)];
    if (Layer != 0 && it.Layer != Layer) continue;
    if (!IsRelativePixelItem(it.ItemKind)) count(it.x, it.y);
    if (HasSecondPoint(it.ItemKind)) count(it.x2, it.y2);
  }
}

// ---- transforming stored items -----------------------------------------------------------------
void TCustomZOdoza::ScaleItem(Integer Item, Double kx, Double dx, Double ky, Double dy) {
  // Maps x to kx·x + dx and y to ky·y + dy (kx 2, dx 1: x 3 becomes 7), applying it also to x2, y2
  // for the kinds listed. Writing through the non-const element marks the item's index block
  // stale.
  if (Item < 0 || Item >= FData->Count) return;
  TrcChartItem& it = FData->Container[static_cast<size_t>(Item)];
  it.x = kx * it.x + dx;
  it.y = ky * it.y + dy;
  if (HasSecondPoint(it.ItemKind) || it.ItemKind == tkEllipse || it.ItemKind == tkArc) {
    it.x2 = kx * it.x2 + dx;
    it.y2 = ky * it.y2 + dy;
  }
}

void TCustomZOdoza::ScaleSelectedItems(Double kx, Double dx, Double ky, Double dy,
                                       Integer ClassNumber) {
  // The class is read through std::as_const, so the scan unpacks no pages and leaves the index
  // alone; only the items ScaleItem writes are affected.
  for (Integer i = 0; i < FData->Count; ++i)
    if (std::as_const(FData->Container)[static_cast<size_t>(i)].ItemClass == ClassNumber)
      ScaleItem(i, kx, dx, ky, dy);
}
