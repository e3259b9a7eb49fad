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
// Copies into a fresh block and the clearing of a shrink write only the pages that hold
// something (CopyHeldValues, ClearHeldValues): a large block that holds few values costs, when
// it moves, the pages of those values, not the whole block. Pages never written are not even
// read (TWrittenPages): on a system without a shared page of zeros, reading one would take it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// The pages of a block of the process's own memory (never a file's) that have ever been
// written, as the system tells: in memory (mincore) or swapped out (the page table of the
// process, /proc/self/pagemap, asked only about the pages not in memory). A page that is
// neither reads as zeros. Where the system cannot tell or cannot be trusted (the page the
// constructor reads must show as in memory), and for blocks below MapFromBytes, every page
// counts as written: its bytes are then looked at.
class TWrittenPages {
public:
  static constexpr std::size_t PageBytes = 4096;
  static constexpr std::size_t MapFromBytes = std::size_t{1} << 20;
  TWrittenPages(const void* Begin, std::size_t Bytes);
  // True when a page of [At, At + Bytes) may hold a byte that is not zero.
  bool Written(const void* At, std::size_t Bytes) const {
    if (!FKnown || Bytes == 0) return true;
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(At) / PageBytes;
    const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(At) + Bytes - 1) / PageBytes;
    if (first < FFirstPage || last - FFirstPage >= FPages) return true;
    for (std::uintptr_t p = first - FFirstPage; p <= last - FFirstPage; ++p)
      if ((FBits[p / 64] >> (p % 64)) & 1) return true;
    return false;
  }

private:
  bool FKnown = false;
  std::uintptr_t FFirstPage = 0;
  std::size_t FPages = 0;
  std::vector<std::uint64_t> FBits;  // one bit a page from FFirstPage on
};

namespace zeroed_array {

inline bool AllZero(const unsigned char* p, std::size_t n) {
  // A piece of a dense block mostly tells at its first word.
  std::uint64_t head = 0;
  std::memcpy(&head, p, std::min(n, sizeof head));
  if (head != 0) return false;
  static const unsigned char zeros[TWrittenPages::PageBytes] = {};
  return std::memcmp(p, zeros, n) == 0;
}

// Calls Run(offset, bytes) for the stretches of the Bytes bytes at To made of pieces for which
// Held(offset, bytes) is true. The pieces are split at To's page boundaries, so that a page of
// the target is written only when its own piece is held; a stretch goes up to MaxRunBytes, so
// that a dense block is copied in few calls while the pieces just looked at are still cached.
constexpr std::size_t MaxRunBytes = std::size_t{1} << 20;
template <class H, class R>
void ForEachHeldRun(const void* To, std::size_t Bytes, H Held, R Run) {
  const auto start = reinterpret_cast<std::uintptr_t>(To);
  std::size_t at = 0, runAt = 0, runBytes = 0;
  while (at < Bytes) {
    const std::size_t n =
        std::min(TWrittenPages::PageBytes - (start + at) % TWrittenPages::PageBytes, Bytes - at);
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

}  // namespace zeroed_array

// Copies Count values from From to To, where To holds zeros (a fresh block of zeroed pages):
// the stretches of From that lie in pages never written, or whose bytes are all zero, are left
// out, so a page of To that would get nothing but zeros is never written. Every value arrives
// in its place (-0 too: its bytes are not all zero). FromPages must have been taken of a block
// that holds From's values, after its last write.
template <class T>
void CopyHeldValues(const T* From, T* To, std::size_t Count, const TWrittenPages& FromPages) {
  static_assert(std::is_trivially_copyable_v<T>);
  const auto* from = reinterpret_cast<const unsigned char*>(From);
  auto* to = reinterpret_cast<unsigned char*>(To);
  zeroed_array::ForEachHeldRun(
      To, Count * sizeof(T),
      [&](std::size_t At, std::size_t N) {
        return FromPages.Written(from + At, N) && !zeroed_array::AllZero(from + At, N);
      },
      [&](std::size_t At, std::size_t N) { std::memcpy(to + At, from + At, N); });
}
template <class T>
void CopyHeldValues(const T* From, T* To, std::size_t Count) {
  CopyHeldValues(From, To, Count, TWrittenPages(From, Count * sizeof(T)));
}

// Sets Count values at To to zero, writing only the pages that hold a byte that is not zero.
// ToPages, where given, must have been taken of a block that holds To's values, after its last
// write.
template <class T>
void ClearHeldValues(T* To, std::size_t Count, const TWrittenPages& ToPages) {
  static_assert(std::is_trivially_copyable_v<T>);
  auto* to = reinterpret_cast<unsigned char*>(To);
  zeroed_array::ForEachHeldRun(
      To, Count * sizeof(T),
      [&](std::size_t At, std::size_t N) {
        return ToPages.Written(to + At, N) && !zeroed_array::AllZero(to + At, N);
      },
      [&](std::size_t At, std::size_t N) { std::memset(to + At, 0, N); });
}
template <class T>
void ClearHeldValues(T* To, std::size_t Count) {
  ClearHeldValues(To, Count, TWrittenPages(To, Count * sizeof(T)));
}

template <class T>
class TZeroedArray {
  static_assert(std::is_arithmetic_v<T>, "all-zero bytes must be the value zero");

public:
  TZeroedArray() = default;
  explicit TZeroedArray(std::size_t Count) : FData(Allocate(Count)), FSize(Count), FCapacity(Count) {}
  TZeroedArray(const TZeroedArray& Other)
      : FData(Allocate(Other.FSize)), FSize(Other.FSize), FCapacity(Other.FSize) {
    if (FSize > 0) CopyHeldValues(Other.FData, FData, FSize);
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
  }

  std::size_t size() const { return FSize; }
  bool empty() const { return FSize == 0; }
  T* data() { return FData; }
  const T* data() const { return FData; }
  T& operator[](std::size_t I) { return FData[I]; }
  const T& operator[](std::size_t I) const { return FData[I]; }
  T* begin() { return FData; }
  T* end() { return FData + FSize; }
  const T* begin() const { return FData; }
  const T* end() const { return FData + FSize; }

  // Keeps the first min(size, Count) values; new ones are zero. A growth beyond the capacity
  // takes at least twice the old size, so an array grown step by step copies rarely.
  void resize(std::size_t Count) {
    if (Count <= FSize) {
      if (Count < FSize) ClearHeldValues(FData + Count, FSize - Count);
    } else if (Count > FCapacity) {
      const std::size_t capacity = Count < 2 * FSize ? 2 * FSize : Count;
      T* fresh = Allocate(capacity);
      if (FSize > 0) CopyHeldValues(FData, fresh, FSize);
      std::free(FData);
      FData = fresh;
      FCapacity = capacity;
    }
    FSize = Count;
  }

private:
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
};
