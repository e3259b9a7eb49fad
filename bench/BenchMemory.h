#pragma once
// Memory of a benchmark process: its resident size (VmRSS) and peak (VmHWM) from
// /proc/self/status; writing 5 to /proc/self/clear_refs sets the peak back to the resident size.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace bench_memory {

// A size of /proc/self/status ("VmRSS:", "VmHWM:") in MiB; 0 when it cannot be read.
inline double StatusMiB(const char* Field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(Field, 0) == 0) return std::atof(line.c_str() + std::strlen(Field)) / 1024.0;
  return 0;
}
inline void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Reports the resident size at its start (base_MiB) and the peak at its end (peak_MiB).
struct TMemoryWatch {
  explicit TMemoryWatch(benchmark::State& State) : FState(State) {
    ResetPeak();
    FBase = StatusMiB("VmRSS:");
  }
  ~TMemoryWatch() {
    FState.counters["base_MiB"] = FBase;
    FState.counters["peak_MiB"] = StatusMiB("VmHWM:");
  }
  benchmark::State& FState;
  double FBase = 0;
};

}  // namespace bench_memory
