#include "ZeroedArray.h"

#include <unistd.h>

namespace {

// The page size as a power of two. A system that will not tell, or tells something else, gets
// the smallest size pages have: the record then keeps pieces of pages, which serves as well.
unsigned AskPageShift() {
  const long n = ::sysconf(_SC_PAGESIZE);
  if (n <= 0 || (n & (n - 1)) != 0) return 12;
  unsigned shift = 0;
  while ((std::size_t{1} << shift) < static_cast<std::size_t>(n)) ++shift;
  return shift;
}

}  // namespace

unsigned zeroed_array::PageShift() {
  static const unsigned shift = AskPageShift();
  return shift;
}

std::size_t zeroed_array::PageBytes() { return std::size_t{1} << PageShift(); }
