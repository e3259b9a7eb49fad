#pragma once
// What a call costs in memory, measured as the pages the process touched rather than by time:
// Linux keeps the peak resident size as VmHWM, and writing 5 to /proc/self/clear_refs sets it
// back to the present resident size. The one measurement of the tests and the benchmarks
// (bench/BenchMemory.h reports it).

#include <malloc.h>

#include <cstddef>
#include <fstream>
#include <string>

namespace peak_memory {

// Under the address sanitizer the allocator writes shadow memory of an eighth of the size of
// every large block it hands out or takes back: the peak then tells nothing about the code.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kShadowMemory = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kShadowMemory = true;
#else
inline constexpr bool kShadowMemory = false;
#endif
#else
inline constexpr bool kShadowMemory = false;
#endif

// A size of /proc/self/status ("VmHWM", "VmRSS") in bytes; 0 when it cannot be read.
inline std::size_t StatusBytes(const std::string& Field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, Field.size() + 1, Field + ":") == 0)
      return std::stoull(line.substr(Field.size() + 1)) * 1024;
  return 0;
}

// Sets the peak back to the present resident size; false where the process may not, or where
// the peak would not tell (kShadowMemory).
inline bool Reset() {
  if (kShadowMemory) return false;
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.close();
  return !clear.fail() && StatusBytes("VmHWM") > 0;
}

// The most the process held resident since it was made: its peak above the resident size
// at that moment. The memory freed before is given back to the system first, so that what
// the measured call takes shows even where it reuses freed room.
class TPeakAbove {
public:
  TPeakAbove() {
    malloc_trim(0);
    FReset = Reset();
    FStart = StatusBytes("VmRSS");
  }
  bool Measured() const { return FReset; }
  std::size_t Bytes() const {
    const std::size_t peak = StatusBytes("VmHWM");
    return peak > FStart ? peak - FStart : 0;
  }

private:
  bool FReset = false;
  std::size_t FStart = 0;
};

}  // namespace peak_memory
