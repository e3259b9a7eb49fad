// The zero-initialised number block: what a sequence of size changes keeps and what it gives as
// new values, copies, and a failed allocation.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <new>
#include <string>
#include <vector>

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
// A block beyond TWrittenPages::MapFromBytes moves and shrinks by the pages that hold values:
// every value must still arrive in its place, wherever it lies against the page boundaries.
// The blocks are larger than 32 MB, so that the C library hands them out as fresh pages
// whatever blocks were freed before.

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
    for (std::size_t k = 1; k < c.Sizes.size(); ++k) {
      a.resize(c.Sizes[k]);
      std::erase_if(expected, [&](const auto& e) { return e.first >= c.Sizes[k]; });
    }
    EXPECT_EQ(Misplaced(a, expected), std::vector<std::size_t>{});
    if (c.Copy) {
      const TZeroedArray<double> copy(a);
      EXPECT_EQ(Misplaced(copy, expected), std::vector<std::size_t>{});
    }
  }
}

// Where the process can read its page table, a page of a fresh block that nobody wrote counts
// as holding nothing, and one written does; a small block is looked at whole.
TEST(ZeroedArray, WrittenPagesFollowTheWrites) {
  TZeroedArray<double> a(kLarge);
  a[100000] = 1;
  const TWrittenPages pages(a.data(), kLarge * sizeof(double));
  EXPECT_TRUE(pages.Written(&a[100000], sizeof(double)));
  EXPECT_TRUE(pages.Written(&a[99000], 2000 * sizeof(double)));  // a range over that page
  const auto end = reinterpret_cast<std::uintptr_t>(a.data() + kLarge);
  EXPECT_TRUE(pages.Written(reinterpret_cast<const void*>(end + 8192), 8));  // beyond the map
  const TWrittenPages small(a.data(), TWrittenPages::MapFromBytes - 1);
  EXPECT_TRUE(small.Written(&a[600000], sizeof(double)));
  if (::access("/proc/self/pagemap", R_OK) != 0) GTEST_SKIP() << "no page table to read here";
  EXPECT_FALSE(pages.Written(&a[600000], 1000 * sizeof(double)));
}

// The peak resident size a call adds (Linux's VmHWM, set back through /proc/self/clear_refs);
// false when it cannot be measured here, or would not tell: under the address sanitizer the
// allocator writes shadow memory of an eighth of every large block it hands out or takes back.
bool PeakAdded(const std::function<void()>& Call, std::size_t& Bytes) {
#if defined(__SANITIZE_ADDRESS__)
  (void)Call;
  (void)Bytes;
  return false;
#else
  auto status = [](const char* field) -> std::size_t {
    std::ifstream f("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(f, line))
      if (line.compare(0, key.size(), key) == 0) return std::stoull(line.substr(key.size())) * 1024;
    return 0;
  };
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.close();
  if (clear.fail() || status("VmHWM") == 0) return false;
  const std::size_t start = status("VmRSS");
  Call();
  const std::size_t peak = status("VmHWM");
  Bytes = peak > start ? peak - start : 0;
  return true;
#endif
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
    std::size_t added = 0;
    if (!PeakAdded([&] { c.Change(a, copy); }, added))
      GTEST_SKIP() << "the peak resident size cannot be reset here";
    EXPECT_LT(added, std::size_t{16} << 20) << added / 1024 << " KB";
    EXPECT_EQ(a[0], 1);
    if (!copy.empty()) {
      EXPECT_EQ(copy[n - 1], -1);
    }
  }
}

}  // namespace
