// The zero-initialised number block: what a sequence of size changes keeps and what it gives as
// new values, copies, and a failed allocation.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "PeakMemory.h"
#include "ZeroedArray.h"

namespace {

// The values as a vector, to compare whole contents.
std::vector<double> Values(const TZeroedArray<double>& A) { return {A.begin(), A.end()}; }

// Fills the array with 1, 2, 3, ...
void Number(TZeroedArray<double>& A) {
  for (std::size_t i = 0; i < A.size(); ++i) A[i] = static_cast<double>(i + 1);
}

TEST(ZeroedArray, SizeChangesKeepTheCommonPartAndGiveZerosElsewhere) {
  struct TCase {
    const char* What;
    std::vector<std::size_t> Sizes;  // numbered after the first size, then resized in turn
    std::vector<double> Expected;
  };
  const TCase cases[] = {
      {"fresh block", {4}, {1, 2, 3, 4}},
      {"growth beyond the capacity", {2, 5}, {1, 2, 0, 0, 0}},
      {"shrink", {4, 2}, {1, 2}},
      // The values a shrink dropped must not come back when the array grows into its spare room.
      {"shrink, then growth inside the capacity", {4, 1, 4}, {1, 0, 0, 0}},
      {"to nothing and back", {3, 0, 3}, {0, 0, 0}},
      {"growth step by step", {1, 2, 3, 4, 5}, {1, 0, 0, 0, 0}},
      {"empty", {0}, {}},
  };
  for (const TCase& c : cases) {
    TZeroedArray<double> a(c.Sizes.front());
    Number(a);
    for (std::size_t k = 1; k < c.Sizes.size(); ++k) a.resize(c.Sizes[k]);
    EXPECT_EQ(Values(a), c.Expected) << c.What;
    EXPECT_EQ(a.empty(), c.Expected.empty()) << c.What;
  }
}

TEST(ZeroedArray, CopiesAreIndependentAndMovesLeaveTheSourceEmpty) {
  TZeroedArray<double> a(3);
  Number(a);
  TZeroedArray<double> b(a);
  b[0] = 9;
  TZeroedArray<double> c;
  c = a;
  c.resize(1);
  c.resize(3);
  EXPECT_EQ(Values(a), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(Values(b), (std::vector<double>{9, 2, 3}));
  EXPECT_EQ(Values(c), (std::vector<double>{1, 0, 0}));

  TZeroedArray<double> d(std::move(b));
  EXPECT_EQ(Values(d), (std::vector<double>{9, 2, 3}));
  EXPECT_TRUE(b.empty());  // NOLINT(bugprone-use-after-move): the moved-from state is defined
  a = std::move(d);
  EXPECT_EQ(Values(a), (std::vector<double>{9, 2, 3}));
}

TEST(ZeroedArray, AFailedAllocationThrowsAndLeavesTheArrayAsItWas) {
  TZeroedArray<double> a(2);
  Number(a);
  const std::size_t huge = std::numeric_limits<std::size_t>::max() / 4;
  EXPECT_THROW(a.resize(huge), std::bad_alloc);
  EXPECT_EQ(Values(a), (std::vector<double>{1, 2}));
  EXPECT_THROW(TZeroedArray<double>{huge}, std::bad_alloc);
}

// ---- large blocks that hold few values -------------------------------------------------------
// A large block moves and shrinks by the pages that hold values: every value must still arrive
// in its place, wherever it lies against the page boundaries. The blocks are larger than 32 MB,
// so that the C library hands them out as fresh pages whatever blocks were freed before.

constexpr std::size_t kLarge = std::size_t{5} << 20;  // 40 MB of doubles

// Values at the ends, on both sides of page boundaries (the block's start is not page aligned,
// so some of them straddle one) and -0, whose bytes are not all zero.
const std::map<std::size_t, double> kFew = {
    {0, 1.5},    {1, -0.0},       {510, 2},        {511, std::numeric_limits<double>::denorm_min()},
    {512, -3},   {1023, 4},       {1024, -0.0},    {131071, 5},
    {131072, 6}, {kLarge / 2, 7}, {kLarge - 2, 8}, {kLarge - 1, -0.0}};

// The same bits: -0 is not 0.
bool SameBits(double a, double b) { return a == b && std::signbit(a) == std::signbit(b); }

// The indexes where A holds a value whose bits are not those of Expected (0 elsewhere).
std::vector<std::size_t> Misplaced(const TZeroedArray<double>& A,
                                   const std::map<std::size_t, double>& Expected) {
  std::vector<std::size_t> wrong;
  for (std::size_t i = 0; i < A.size(); ++i) {
    const auto it = Expected.find(i);
    if (!SameBits(A[i], it == Expected.end() ? 0.0 : it->second)) wrong.push_back(i);
  }
  return wrong;
}

// Makes the pages of A that hold none of Written unreadable (the page of A's start excepted,
// where the C library keeps its own record of the block), until Release: the block must never
// read a page it did not hand out for writing, whether the system would tell or not.
class TUnreadablePages {
public:
  TUnreadablePages(const TZeroedArray<double>& A, const std::map<std::size_t, double>& Written) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(A.data());
    const std::uintptr_t end = (begin + A.size() * sizeof(double)) / page * page;
    std::uintptr_t from = (begin / page + 1) * page;
    auto protect = [&](std::uintptr_t to) {
      if (to <= from) return;
      if (::mprotect(reinterpret_cast<void*>(from), to - from, PROT_NONE) == 0)
        FRuns.emplace_back(from, to - from);
    };
    for (const auto& written : Written) {
      const auto at = reinterpret_cast<std::uintptr_t>(A.data() + written.first);
      protect(std::min(at / page * page, end));
      from = std::max(from, (at + sizeof(double) + page - 1) / page * page);
    }
    protect(end);
  }
  ~TUnreadablePages() { Release(); }
  // Makes the pages readable again (those of a block freed meanwhile are gone already).
  void Release() {
    for (const auto& [at, bytes] : FRuns)
      ::mprotect(reinterpret_cast<void*>(at), bytes, PROT_READ | PROT_WRITE);
    FRuns.clear();
  }
  bool Any() const { return !FRuns.empty(); }

private:
  std::vector<std::pair<std::uintptr_t, std::size_t>> FRuns;
};

// Every size change and the copy read only the pages that were written: the others are
// unreadable while they run.
TEST(ZeroedArray, ALargeBlockKeepsItsFewValuesThroughEverySizeChange) {
  struct TCase {
    const char* What;
    std::vector<std::size_t> Sizes;  // kLarge first, then resized in turn
    bool Copy;                       // a copy of the result is checked too
  };
  const TCase cases[] = {
      {"growth beyond the capacity", {kLarge, 3 * kLarge}, false},
      {"growth by one beyond the capacity, then inside it",
       {kLarge, kLarge + 1, kLarge + 7},
       false},
      {"shrink, then growth inside the capacity", {kLarge, kLarge / 2 + 1, kLarge}, false},
      {"shrink to a small block, then growth beyond", {kLarge, 600, 3 * kLarge}, false},
      {"to nothing and back", {kLarge, 0, kLarge}, false},
      {"copy", {kLarge}, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TZeroedArray<double> a(kLarge);
    std::map<std::size_t, double> expected = kFew;
    for (const auto& [i, v] : kFew) a[i] = v;
    TUnreadablePages unreadable(a, kFew);
    ASSERT_TRUE(unreadable.Any());
    for (std::size_t k = 1; k < c.Sizes.size(); ++k) {
      a.resize(c.Sizes[k]);
      std::erase_if(expected, [&](const auto& e) { return e.first >= c.Sizes[k]; });
    }
    const TZeroedArray<double> copy(c.Copy ? a : TZeroedArray<double>());
    unreadable.Release();
    EXPECT_EQ(Misplaced(a, expected), std::vector<std::size_t>{});
    if (c.Copy) {
      EXPECT_EQ(Misplaced(copy, expected), std::vector<std::size_t>{});
    }
  }
}

// A block of 256 MB that holds a few values moves, shrinks and is copied at the cost of the
// pages of those values, not of the block.
TEST(ZeroedArray, ALargeBlockWithFewValuesMovesByThePagesItHolds) {
  constexpr std::size_t n = std::size_t{32} << 20;
  struct TCase {
    const char* What;
    std::function<void(TZeroedArray<double>& A, TZeroedArray<double>& Copy)> Change;
  };
  const TCase cases[] = {
      {"growth beyond the capacity", [](auto& a, auto&) { a.resize(n + 1); }},
      {"shrink", [](auto& a, auto&) { a.resize(1000); }},
      {"copy", [](auto& a, auto& copy) { copy = a; }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TZeroedArray<double> a(n), copy;
    for (std::size_t i = 0; i < n; i += n / 16) a[i] = static_cast<double>(i + 1);
    a[n - 1] = -1;
    const peak_memory::TPeakAbove peak;
    if (!peak.Measured()) GTEST_SKIP() << "the peak resident size cannot be reset here";
    c.Change(a, copy);
    EXPECT_LT(peak.Bytes(), std::size_t{16} << 20) << peak.Bytes() / 1024 << " KB";
    EXPECT_EQ(a[0], 1);
    if (!copy.empty()) {
      EXPECT_EQ(copy[n - 1], -1);
    }
  }
}

}  // namespace
