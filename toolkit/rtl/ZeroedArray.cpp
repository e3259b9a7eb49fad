#include "ZeroedArray.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

namespace {

// An entry of /proc/self/pagemap: bit 63 the page is in memory, bit 62 it is swapped out.
constexpr std::uint64_t HeldBits = std::uint64_t{3} << 62;

class TPageMapFile {
public:
  TPageMapFile() = default;
  ~TPageMapFile() {
    if (FFd >= 0) ::close(FFd);
  }
  TPageMapFile(const TPageMapFile&) = delete;
  TPageMapFile& operator=(const TPageMapFile&) = delete;
  // Count entries from page First on; false unless all of them were read.
  bool Read(std::uintptr_t First, std::size_t Count, std::uint64_t* To) {
    if (FFd < 0) FFd = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (FFd < 0) return false;
    auto* at = reinterpret_cast<char*>(To);
    std::size_t left = Count * sizeof(std::uint64_t);
    off_t offset = static_cast<off_t>(First * sizeof(std::uint64_t));
    while (left > 0) {
      const ssize_t n = ::pread(FFd, at, left, offset);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      at += n;
      left -= static_cast<std::size_t>(n);
      offset += n;
    }
    return true;
  }

private:
  int FFd = -1;
};

}  // namespace

// The pages in memory come from mincore, which is quick; a page not in memory is either never
// written or swapped out, which only the page table tells (slower per page, so it is asked
// only about those pages).
TWrittenPages::TWrittenPages(const void* Begin, std::size_t Bytes) {
  // The page table counts pages of the system's size; another size than PageBytes tells nothing
  // here.
  if (Bytes < MapFromBytes || ::sysconf(_SC_PAGESIZE) != static_cast<long>(PageBytes)) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(Begin);
  const std::uintptr_t first = begin / PageBytes;
  const std::size_t pages = (begin + Bytes - 1) / PageBytes - first + 1;
  // The first page is read here, so it must show as in memory; a system that does not show it
  // so tells nothing.
  (void)*static_cast<const volatile unsigned char*>(Begin);
  constexpr std::size_t Step = 65536;  // pages asked about at once
  std::vector<std::uint64_t> bits;
  std::vector<unsigned char> inMemory;
  std::vector<std::uint64_t> entries;
  try {
    bits.assign((pages + 63) / 64, 0);
    inMemory.resize(std::min(Step, pages));
  } catch (const std::bad_alloc&) {
    return;
  }
  TPageMapFile table;
  for (std::size_t at = 0; at < pages; at += Step) {
    const std::size_t n = std::min(Step, pages - at);
    void* const from = reinterpret_cast<void*>((first + at) * PageBytes);
    if (::mincore(from, n * PageBytes, inMemory.data()) != 0) return;
    if (at == 0 && (inMemory[0] & 1) == 0) return;
    for (std::size_t i = 0; i < n;) {
      if (inMemory[i] & 1) {
        bits[(at + i) / 64] |= std::uint64_t{1} << ((at + i) % 64);
        ++i;
        continue;
      }
      std::size_t end = i + 1;
      while (end < n && (inMemory[end] & 1) == 0) ++end;
      try {
        if (entries.size() < end - i) entries.resize(std::min(Step, pages));
      } catch (const std::bad_alloc&) {
        return;
      }
      if (!table.Read(first + at + i, end - i, entries.data())) return;
      for (std::size_t k = i; k < end; ++k)
        if (entries[k - i] & HeldBits) bits[(at + k) / 64] |= std::uint64_t{1} << ((at + k) % 64);
      i = end;
    }
  }
  FKnown = true;
  FFirstPage = first;
  FPages = pages;
  FBits.swap(bits);
}
