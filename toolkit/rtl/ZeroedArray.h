#pragma once
// TZeroedArray: a growable block of numbers that start as zeros, for tables that are made large
// and filled later (or never). The memory comes from calloc, which hands out large blocks as
// fresh pages without writing them: a block nobody fills costs neither time nor memory, where
// a std::vector would write every zero first.
//
// Everything between size() and the block's capacity is zero at all times (a shrink clears what
// it drops, a growth inside the capacity therefore finds zeros). Callers write only inside
// size(). A failed allocation throws std::bad_alloc and leaves the array as it was.
//
// The block keeps its own record of the pages it has handed out for writing, one bit a page of
// the system's size: a page never handed out holds zeros and is never looked at. A copy into a
// fresh block (a growth beyond the capacity, a copy of the array, CopyFrom) and the clearing of
// a shrink (Clear) therefore read only the recorded pages, and write a page of the target only
// where its piece holds something that is not zero: a large block that holds few values costs,
// when it moves, the pages of those values, not the whole block, on any system (reading a page
// nobody wrote takes memory where the system has no shared page of zeros). Nothing asks the
// system which pages were written.
//
// What hands out a page for writing: operator[] and Writable(At, Count) on a non-const array
// record the pages of those values, data() and begin() on a non-const array the whole block;
// the const forms record nothing. A thread that writes the block at the same time as another
// takes its pointer (data(), Writable) before the threads start, since the record itself is
// written by the calls that hand out.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace zeroed_array {

// The size of the system's memory pages (asked once), and its base-2 logarithm.
std::size_t PageBytes();
unsigned PageShift();

// Whether the n bytes at p are all zero.
inline bool AllZero(const unsigned char* p, std::size_t n) {
  // A piece of a dense block mostly tells at its first word.
  std::uint64_t head = 0;
  std::memcpy(&head, p, std::min(n, sizeof head));
  if (head != 0) return false;
  static const unsigned char zeros[4096] = {};
  for (std::size_t at = 0; at < n; at += sizeof zeros)
    if (std::memcmp(p + at, zeros, std::min(sizeof zeros, n - at)) != 0) return false;
  return true;
}

// Calls Run(offset, bytes) for the stretches of the Bytes bytes at To made of pieces for which
// Held(offset, bytes) is true. The pieces are split at To's page boundaries, so that a page of
// the target is written only when its own piece is held; a stretch goes up to MaxRunBytes, so
// that a dense block is copied in few calls while the pieces just looked at are still cached.
constexpr std::size_t MaxRunBytes = std::size_t{1} << 20;
template <class H, class R>
void ForEachHeldRun(const void* To, std::size_t Bytes, H Held, R Run) {
  const std::size_t page = PageBytes();
  const auto start = reinterpret_cast<std::uintptr_t>(To);
  std::size_t at = 0, runAt = 0, runBytes = 0;
  while (at < Bytes) {
    const std::size_t n = std::min(page - (start + at) % page, Bytes - at);
    const bool held = Held(at, n);
    if (runBytes > 0 && (!held || runBytes >= MaxRunBytes)) {
      Run(runAt, runBytes);
      runBytes = 0;
    }
    if (held) {
      if (runBytes == 0) runAt = at;
      runBytes += n;
    }
    at += n;
  }
  if (runBytes > 0) Run(runAt, runBytes);
}

// One bit per page of a block: the pages handed out for writing.
class TPageRecord {
public:
  TPageRecord() = default;
  // For the Bytes bytes at Begin, nothing recorded. std::bad_alloc when the record cannot be had.
  TPageRecord(const void* Begin, std::size_t Bytes) {
    if (Bytes == 0) return;
    FShift = PageShift();
    const auto begin = reinterpret_cast<std::uintptr_t>(Begin);
    FFirst = begin >> FShift;
    FPages = ((begin + Bytes - 1) >> FShift) - FFirst + 1;
    FBits.assign((FPages + 63) / 64, 0);
  }
  void swap(TPageRecord& Other) noexcept {
    std::swap(FShift, Other.FShift);
    std::swap(FFirst, Other.FFirst);
    std::swap(FPages, Other.FPages);
    FBits.swap(Other.FBits);
  }
  // Records the pages of [At, At + Bytes) (inside the block).
  void Mark(const void* At, std::size_t Bytes) {
    if (Bytes == 0) return;
    std::size_t first, last;
    Pages(At, Bytes, first, last);
    if (first == last) {
      FBits[first / 64] |= std::uint64_t{1} << (first % 64);
      return;
    }
    SetBits(first, last, true);
  }
  void MarkAll() {
    if (FPages > 0) SetBits(0, FPages - 1, true);
  }
  // Forgets the pages that lie wholly in [At, At + Bytes) (they hold zeros now).
  void Forget(const void* At, std::size_t Bytes) {
    const auto begin = reinterpret_cast<std::uintptr_t>(At);
    const std::uintptr_t firstWhole = (begin + (std::uintptr_t{1} << FShift) - 1) >> FShift;
    const std::uintptr_t endWhole = (begin + Bytes) >> FShift;
    if (endWhole <= firstWhole) return;
    SetBits(firstWhole - FFirst, endWhole - 1 - FFirst, false);
  }
  // Whether a page of [At, At + Bytes) (inside the block) was handed out.
  bool Held(const void* At, std::size_t Bytes) const {
    if (Bytes == 0) return false;
    std::size_t first, last;
    Pages(At, Bytes, first, last);
    for (std::size_t p = first; p <= last; ++p)
      if ((FBits[p / 64] >> (p % 64)) & 1) return true;
    return false;
  }

private:
  void Pages(const void* At, std::size_t Bytes, std::size_t& First, std::size_t& Last) const {
    const auto at = reinterpret_cast<std::uintptr_t>(At);
    First = (at >> FShift) - FFirst;
    Last = ((at + Bytes - 1) >> FShift) - FFirst;
  }
  void SetBits(std::size_t First, std::size_t Last, bool On) {
    for (std::size_t w = First / 64; w <= Last / 64; ++w) {
      const std::size_t lo = w == First / 64 ? First % 64 : 0;
      const std::size_t hi = w == Last / 64 ? Last % 64 : 63;
      const std::uint64_t bits = (~std::uint64_t{0} >> (63 - hi)) & (~std::uint64_t{0} << lo);
      if (On)
        FBits[w] |= bits;
      else
        FBits[w] &= ~bits;
    }
  }
  unsigned FShift = 12;       // pages of 1 << FShift bytes
  std::uintptr_t FFirst = 0;  // the first page's number
  std::size_t FPages = 0;
  std::vector<std::uint64_t> FBits;
};

}  // namespace zeroed_array

template <class T>
class TZeroedArray {
  static_assert(std::is_arithmetic_v<T>, "all-zero bytes must be the value zero");

public:
  TZeroedArray() = default;
  explicit TZeroedArray(std::size_t Count) : TZeroedArray(Count, Count) {}
  TZeroedArray(const TZeroedArray& Other) : TZeroedArray(Other.FSize, Other.FSize) {
    CopyFrom(Other, 0, 0, FSize);
  }
  TZeroedArray(TZeroedArray&& Other) noexcept { swap(Other); }
  TZeroedArray& operator=(const TZeroedArray& Other) {
    if (this != &Other) {
      TZeroedArray copy(Other);
      swap(copy);
    }
    return *this;
  }
  TZeroedArray& operator=(TZeroedArray&& Other) noexcept {
    TZeroedArray taken(std::move(Other));
    swap(taken);
    return *this;
  }
  ~TZeroedArray() { std::free(FData); }

  void swap(TZeroedArray& Other) noexcept {
    std::swap(FData, Other.FData);
    std::swap(FSize, Other.FSize);
    std::swap(FCapacity, Other.FCapacity);
    FRecord.swap(Other.FRecord);
  }

  std::size_t size() const { return FSize; }
  bool empty() const { return FSize == 0; }
  const T* data() const { return FData; }
  const T& operator[](std::size_t I) const { return FData[I]; }
  const T* begin() const { return FData; }
  const T* end() const { return FData + FSize; }
  // Access for writing, recorded (see the head of this file).
  T* data() {
    FRecord.MarkAll();
    return FData;
  }
  T& operator[](std::size_t I) {
    FRecord.Mark(FData + I, sizeof(T));
    return FData[I];
  }
  T* begin() { return data(); }
  T* end() { return FData + FSize; }
  // The Count values from At on, for writing (what lies beyond the block is not recorded).
  T* Writable(std::size_t At, std::size_t Count) {
    if (At < FCapacity) FRecord.Mark(FData + At, std::min(Count, FCapacity - At) * sizeof(T));
    return FData + At;
  }

  // Copies Count values of From, from FromAt on, to At on; the target values must be zero. Only
  // the pages From recorded are read, and a page of the target is written (and recorded) only
  // where its piece holds a byte that is not zero. Every value arrives in its place (-0 too:
  // its bytes are not all zero).
  void CopyFrom(const TZeroedArray& From, std::size_t FromAt, std::size_t At, std::size_t Count) {
    const auto* from = reinterpret_cast<const unsigned char*>(From.FData + FromAt);
    auto* to = reinterpret_cast<unsigned char*>(FData + At);
    zeroed_array::ForEachHeldRun(
        to, Count * sizeof(T),
        [&](std::size_t Off, std::size_t N) {
          return From.FRecord.Held(from + Off, N) && !zeroed_array::AllZero(from + Off, N);
        },
        [&](std::size_t Off, std::size_t N) {
          std::memcpy(to + Off, from + Off, N);
          FRecord.Mark(to + Off, N);
        });
  }
  // Sets Count values from At on to zero, reading and writing only the recorded pages that hold
  // a byte that is not zero.
  void Clear(std::size_t At, std::size_t Count) {
    auto* to = reinterpret_cast<unsigned char*>(FData + At);
    zeroed_array::ForEachHeldRun(
        to, Count * sizeof(T),
        [&](std::size_t Off, std::size_t N) {
          return FRecord.Held(to + Off, N) && !zeroed_array::AllZero(to + Off, N);
        },
        [&](std::size_t Off, std::size_t N) { std::memset(to + Off, 0, N); });
    FRecord.Forget(to, Count * sizeof(T));
  }

  // Keeps the first min(size, Count) values; new ones are zero. A growth beyond the capacity
  // takes at least twice the old size, so an array grown step by step copies rarely.
  void resize(std::size_t Count) {
    if (Count <= FSize) {
      if (Count < FSize) Clear(Count, FSize - Count);
    } else if (Count > FCapacity) {
      TZeroedArray fresh(Count, Count < 2 * FSize ? 2 * FSize : Count);
      fresh.CopyFrom(*this, 0, 0, FSize);
      swap(fresh);
    }
    FSize = Count;
  }

private:
  TZeroedArray(std::size_t Count, std::size_t Capacity)
      : FData(Allocate(Capacity)), FSize(Count), FCapacity(Capacity) {
    try {
      zeroed_array::TPageRecord(FData, Capacity * sizeof(T)).swap(FRecord);
    } catch (...) {
      std::free(FData);
      throw;
    }
  }
  static T* Allocate(std::size_t Count) {
    if (Count == 0) return nullptr;
    if (Count > static_cast<std::size_t>(PTRDIFF_MAX) / sizeof(T)) throw std::bad_alloc();
    auto* p = static_cast<T*>(std::calloc(Count, sizeof(T)));
    if (p == nullptr) throw std::bad_alloc();
    return p;
  }

  T* FData = nullptr;
  std::size_t FSize = 0;
  std::size_t FCapacity = 0;
  zeroed_array::TPageRecord FRecord;
};
