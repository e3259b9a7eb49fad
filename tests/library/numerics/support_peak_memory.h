#pragma once
// What a call costs in memory, measured as the pages the process touched rather than by time:
// Linux keeps the peak resident size as VmHWM, and writing 5 to /proc/self/clear_refs sets it
// back to the present resident size.

#include <malloc.h>

#include <cstddef>
#include <fstream>
#include <string>

namespace peak_memory {

// A size of /proc/self/status ("VmHWM", "VmRSS") in bytes; 0 when it cannot be read.
inline std::size_t StatusBytes(const std::string& Field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, Field.size() + 1, Field + ":") == 0)
      return std::stoull(line.substr(Field.size() + 1)) * 1024;
  return 0;
}

// Sets the peak back to the present resident size; false where the process may not, and
// under the address sanitizer, whose allocator writes the memory it hands out (so the pages a
// call touches say nothing of what it would cost in the program).
inline bool Reset() {
#if defined(__SANITIZE_ADDRESS__)
  return false;
#endif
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
