#pragma once
// Memory of a benchmark: the resident size at its start and the peak at its end, measured as
// the tests measure it (tests/support/PeakMemory.h).

#include <benchmark/benchmark.h>

#include "PeakMemory.h"

namespace bench_memory {

// Reports the resident size at its start (base_MiB) and the peak at its end (peak_MiB).
struct TMemoryWatch {
  explicit TMemoryWatch(benchmark::State& State) : FState(State) {
    peak_memory::Reset();
    FBase = MiB(peak_memory::StatusBytes("VmRSS"));
  }
  ~TMemoryWatch() {
    FState.counters["base_MiB"] = FBase;
    FState.counters["peak_MiB"] = MiB(peak_memory::StatusBytes("VmHWM"));
  }
  static double MiB(std::size_t Bytes) { return static_cast<double>(Bytes) / (1 << 20); }
  benchmark::State& FState;
  double FBase = 0;
};

}  // namespace bench_memory
