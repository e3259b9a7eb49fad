// The files a user keeps, at their largest: a noise database of 50 MB (682,893 records as the
// sun-noise window saves them) started in the window (read and loaded into the grid and the
// samples) and one record saved to it; and files of 63 MB of line feeds, the size limit of the
// reader almost reached, as each of the files whose first lines the program reads
// (NoiseMeasurements.txt, KestalDB.txt after its locations heading, Kestal_horizon.txt).
// Each reports the peak resident memory of the process while it ran (peak_MiB) beside what the
// process held before (base_MiB).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchSupport.h"
#include "Dialogs.h"
#include "Forms.h"
#include "NoiseDatabase.h"
#include "Planning.h"
#include "SysUtils.h"
#include "Unit1Config.h"
#include "Unit35.h"

namespace {

namespace fs = std::filesystem;

// Resident memory of the process (VmRSS) and its peak (VmHWM), in MiB; the peak is reset
// through clear_refs.
double StatusMiB(const char* Field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(Field, 0) == 0) return std::atof(line.c_str() + std::strlen(Field)) / 1024.0;
  return 0;
}

struct TMemoryWatch {
  explicit TMemoryWatch(benchmark::State& State) : FState(State) {
    std::ofstream("/proc/self/clear_refs") << "5";
    FBase = StatusMiB("VmRSS:");
  }
  ~TMemoryWatch() {
    FState.counters["base_MiB"] = FBase;
    FState.counters["peak_MiB"] = StatusMiB("VmHWM:");
  }
  benchmark::State& FState;
  double FBase = 0;
};

// A working folder of its own, removed at the end.
struct TFolder {
  fs::path dir, previous = fs::current_path();
  TFolder() {
    char tmpl[] = "/tmp/kestal-bench-XXXXXX";
    dir = mkdtemp(tmpl);
    fs::current_path(dir);
  }
  ~TFolder() {
    fs::current_path(previous);
    fs::remove_all(dir);
  }
};

void WriteBytes(const String& FileName, const String& Bytes) {
  std::ofstream(FileName, std::ios::binary) << Bytes;
}

constexpr int GenuineRecords = 682893;

// A database as years of measurements leave it: the usual bands, the dates and hours of the
// sessions, gains, system temperatures and fluxes that vary, now and then a comment. Made once
// into a file of its own (so that its text is no part of any benchmark's memory) and copied.
fs::path gDatabaseFolder;  // empty until the database is made

const fs::path& GenuineDatabase() {
  static const fs::path file = [] {
    char tmpl[] = "/tmp/kestal-bench-db-XXXXXX";
    gDatabaseFolder = mkdtemp(tmpl);
    String s;
    s.reserve(size_t{52} << 20);
    std::uint32_t seed = 20240517;
    const auto next = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return seed >> 8;
    };
    const double bands[] = {144, 432, 1296, 1420.4058, 2320, 3400, 5760, 10368};
    const char* comments[] = {"clear sky", "rain", "dish at 35 deg", "new LNA", "wind"};
    TDateTime day = EncodeDate(2019, 1, 1);
    for (int n = 1; n <= GenuineRecords; ++n) {
      if (next() % 64 == 0) day += 1;
      const std::uint32_t r = next();
      const double expected = 5 + (r % 2000) / 100.0;
      const float measured = static_cast<float>(expected - (r % 300) / 100.0);
      const TDateTime at = day + (r % 86400) / 86400.0;
      for (const String& line : NewNoiseRecord(
               n, DateToStr(at), TimeToStr(at), bands[r % 8], 20 + (r % 2000) / 100.0, 50 + r % 250,
               40000 + (r % 3000000), expected, measured, r % 16 == 0 ? comments[r % 5] : ""))
        s += line + "\r\n";
    }
    WriteBytes((gDatabaseFolder / kNoiseDatabaseFile).string(), s);
    return gDatabaseFolder / kNoiseDatabaseFile;
  }();
  return file;
}

// The database copied into the working folder and on the disk, so that no benchmark pays for
// writing it out.
void CopyGenuineDatabase() {
  fs::copy_file(GenuineDatabase(), kNoiseDatabaseFile, fs::copy_options::overwrite_existing);
  const int fd = ::open(kNoiseDatabaseFile, O_RDONLY);
  ::fsync(fd);
  ::close(fd);
}

// ---- the noise database of 50 MB ---------------------------------------------------------

// The window's start with the database: read, then the grid and the samples filled.
void BM_NoiseWindowStart(benchmark::State& state) {
  TFolder folder;
  CopyGenuineDatabase();
  TScopedDialogScript dialogs;
  int rows = 0;
  {
    TMemoryWatch memory(state);
    for (auto _ : state) {
      Form35 = new TForm35(nullptr);
      rows = NoiseRecordCount;
      state.PauseTiming();
      delete Form35;
      Form35 = nullptr;
      state.ResumeTiming();
    }
  }
  state.counters["records"] = rows;
  state.counters["file_MiB"] = static_cast<double>(fs::file_size(kNoiseDatabaseFile)) / (1 << 20);
}
BENCHMARK(BM_NoiseWindowStart)->Unit(benchmark::kMillisecond)->Iterations(3);

// The database's reading alone.
void BM_NoiseDatabaseRead(benchmark::State& state) {
  TFolder folder;
  CopyGenuineDatabase();
  size_t records = 0;
  {
    TMemoryWatch memory(state);
    for (auto _ : state) records = ReadNoiseDatabase().Records.size();
  }
  state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_NoiseDatabaseRead)->Unit(benchmark::kMillisecond)->Iterations(3);

// One more record saved to the database the window has read, and one more after it.
void BM_NoiseRecordSave(benchmark::State& state) {
  TFolder folder;
  CopyGenuineDatabase();
  const TNoiseLines record = NewNoiseRecord(GenuineRecords + 1, "2026-12-08", "10:15:00", 1296,
                                            34.5678, 120, 1234567, 12.345678, 10.2F, "clear sky");
  ReadNoiseDatabase();
  {
    TMemoryWatch memory(state);
    for (auto _ : state) AppendNoiseRecord(record);
  }
}
BENCHMARK(BM_NoiseRecordSave)->Unit(benchmark::kMillisecond)->Iterations(10);

// ---- 63 MB of line feeds ----------------------------------------------------------------

String LineFeeds(const String& Head) {
  String s = Head;
  s.resize(size_t{63} << 20, '\n');
  return s;
}

// 0: NoiseMeasurements.txt (the database's reading), 1: KestalDB.txt after its locations
// heading (the start-up's reading of the configuration), 2: Kestal_horizon.txt (the planners'
// reading of the radio horizon), 3: KestalDB.txt as 1 (a save's reading of the saved
// locations it keeps).
void BM_LineFeeds(benchmark::State& state) {
  TFolder folder;
  const int kind = static_cast<int>(state.range(0));
  String config = String(ConfigHeader) + "\nHome\n";
  for (int n = 3; n <= 29; ++n) config += "1\n";
  config += String(LocationsHeading) + "\n";
  if (kind == 0) WriteBytes(kNoiseDatabaseFile, LineFeeds(""));
  if (kind == 1 || kind == 3) WriteBytes(ConfigFileName, LineFeeds(config));
  if (kind == 2) WriteBytes("Kestal_horizon.txt", LineFeeds(""));
  {
    TMemoryWatch memory(state);
    for (auto _ : state) {
      if (kind == 0) benchmark::DoNotOptimize(ReadNoiseDatabase().Problems.size());
      if (kind == 1) {
        TKestalConfig c;
        benchmark::DoNotOptimize(ReadConfigFile(ConfigFileName, c));
      }
      if (kind == 2) benchmark::DoNotOptimize(ReadHorizonFile("Kestal_horizon.txt").FromFile);
      if (kind == 3) benchmark::DoNotOptimize(ReadSavedLocationText(ConfigFileName).size());
    }
  }
}
BENCHMARK(BM_LineFeeds)
    ->ArgName("noise0_config1_horizon2_locations3")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  const int rc = bench_support::RunAppBenchmarks(argc, argv);
  std::error_code ignored;
  if (!gDatabaseFolder.empty()) fs::remove_all(gDatabaseFolder, ignored);
  return rc;
}
