#include "ZeroedArray.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

// An entry of /proc/self/pagemap: bit 63 the page is in memory, bit 62 it is swapped out.
constexpr std::uint64_t HeldBits = std::uint64_t{3} << 62;

class TPageMapFile {
public:
  TPageMapFile() : FFd(::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC)) {}
  ~TPageMapFile() {
    if (FFd >= 0) ::close(FFd);
  }
  TPageMapFile(const TPageMapFile&) = delete;
  TPageMapFile& operator=(const TPageMapFile&) = delete;
  bool Open() const { return FFd >= 0; }
  // Count entries from page First on; false unless all of them were read.
  bool Read(std::uintptr_t First, std::size_t Count, std::uint64_t* To) const {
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
  int FFd;
};

}  // namespace

TWrittenPages::TWrittenPages(const void* Begin, std::size_t Bytes) {
  if (Bytes < MapFromBytes) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(Begin);
  const std::uintptr_t first = begin / PageBytes;
  const std::size_t pages = (begin + Bytes - 1) / PageBytes - first + 1;
  const TPageMapFile map;
  if (!map.Open()) return;
  // The first page is read here, so the table must show it in memory; a table that does not
  // (a system that fills the file with zeros) tells nothing.
  (void)*static_cast<const volatile unsigned char*>(Begin);
  constexpr std::size_t Step = 65536;  // entries read at once
  std::vector<std::uint64_t> bits, entries;
  try {
    bits.assign((pages + 63) / 64, 0);
    entries.resize(std::min(Step, pages));
  } catch (const std::bad_alloc&) {
    return;
  }
  for (std::size_t at = 0; at < pages; at += Step) {
    const std::size_t n = std::min(Step, pages - at);
    if (!map.Read(first + at, n, entries.data())) return;
    for (std::size_t i = 0; i < n; ++i)
      if (entries[i] & HeldBits) bits[(at + i) / 64] |= std::uint64_t{1} << ((at + i) % 64);
  }
  if ((bits[0] & 1) == 0) return;
  FKnown = true;
  FFirstPage = first;
  FPages = pages;
  FBits.swap(bits);
}
