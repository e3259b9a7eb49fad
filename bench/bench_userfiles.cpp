// The files a user keeps, at their largest: a noise database of 50 MB (682,893 records as the
// sun-noise window saves them) started in the window (read and loaded into the grid and the
// samples) and one record saved to it, by itself and through the window's Save; and files of
// 63 MB of line feeds, the size limit of the reader almost reached, as each of the files the
// program reads line by line (NoiseMeasurements.txt, KestalDB.txt after its locations heading,
// Kestal_horizon.txt, Kestal_captured.txt, SunFlowNoaa.txt).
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

#include "BenchMemory.h"
#include "BenchSupport.h"
#include "Dialogs.h"
#include "Forms.h"
#include "MainWindow.h"
#include "NoiseDatabase.h"
#include "Planning.h"
#include "SunFluxDownload.h"
#include "SunFluxList.h"
#include "SysUtils.h"
#include "Unit1Config.h"
#include "Unit35.h"
#include "Unit4.h"

namespace {

namespace fs = std::filesystem;

using bench_memory::TMemoryWatch;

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

String ReadBytes(const std::string& FileName) {
  std::ifstream in(FileName, std::ios::binary);
  return String(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The main window as the other windows see it: the receiving system of a 10 m2 aperture with
// Tsys 100 K at 1415 MHz, and calls that do nothing.
struct TBenchMainWindow : TMainWindow {
  TBenchMainWindow() {
    Receiver.Frequency = 1415;
    Figures.EffectiveAperture = 10;
    Figures.Tsys = 100;
    Figures.AntennaGain = 30.5;
  }
  void ShowMainWindow() override {}
  void HideMainWindow() override {}
  void PlanNeedsCalculate() override {}
  void SaveSettings(bool) override {}
  void LocationChosen() override {}
  void LocationConfirmed() override {}
  void EnableSetLocation() override {}
};

// The day's flux list the sun-noise window calculates from.
String RealFluxList() {
  return ReadBytes(KESTAL_TESTDATA "/noaa_rstn/rad_txt_layout_assembled_2025-02-20_21.txt");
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

// The window's whole Save of one measurement, the database loaded in it: the record appended,
// then the grid and the plot's samples as a reload would show them.
void BM_NoiseWindowSave(benchmark::State& state) {
  TFolder folder;
  CopyGenuineDatabase();
  WriteBytes(kSunFluxListFile, RealFluxList());
  TScopedDialogScript dialogs;
  TBenchMainWindow main;
  MainWindow = &main;
  Form35 = new TForm35(nullptr);
  Form35->Button4Click(Form35->Button4);  // the calculation a save needs
  Form35->Edit4->SetText("10.5");
  {
    TMemoryWatch memory(state);
    for (auto _ : state) Form35->Button5Click(Form35->Button5);
  }
  state.counters["records"] = NoiseRecordCount;
  state.counters["boxes"] = static_cast<double>(dialogs->Boxes().size());
  delete Form35;
  Form35 = nullptr;
  MainWindow = nullptr;
}
BENCHMARK(BM_NoiseWindowSave)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- 63 MB of line feeds ----------------------------------------------------------------

String LineFeeds(const String& Head) {
  String s = Head;
  s.resize(size_t{63} << 20, '\n');
  return s;
}

// 0: NoiseMeasurements.txt (the database's reading), 1: KestalDB.txt after its locations
// heading (the start-up's reading of the configuration), 2: Kestal_horizon.txt (the planners'
// reading of the radio horizon), 3: KestalDB.txt as 1 (a save's reading of the saved
// locations it keeps), 4: KestalDB.txt as 1 (the location dialog's list, made at start-up),
// 5: KestalDB.txt as 1 (a saved location chosen from the list), 6: Kestal_captured.txt (the
// planners' reading of the observation notes), 7: Kestal_captured.txt (one note recorded),
// 8: SunFlowNoaa.txt after the day's list (the sun-noise window's calculation reading it).
// The configuration holds one saved location before the line feeds.
void BM_LineFeeds(benchmark::State& state) {
  TFolder folder;
  const int kind = static_cast<int>(state.range(0));
  String config = String(ConfigHeader) + "\nHome\n";
  for (int n = 3; n <= 29; ++n) config += "1\n";
  config += String(LocationsHeading) + "\n";
  config += "Home                 51.4791     -0.0015\n51\n28\n45\nN\n0\n0\n5\nW\nIO91XL00\n";
  if (kind == 0) WriteBytes(kNoiseDatabaseFile, LineFeeds(""));
  if (kind == 1 || kind == 3 || kind == 4 || kind == 5)
    WriteBytes(ConfigFileName, LineFeeds(config));
  if (kind == 2) WriteBytes("Kestal_horizon.txt", LineFeeds(""));
  if (kind == 6 || kind == 7) WriteBytes(NotesFileName, LineFeeds(""));
  if (kind == 8) WriteBytes(kSunFluxListFile, LineFeeds(RealFluxList()));
  TBenchMainWindow main;
  MainWindow = &main;
  // The location dialog, made before the measurement for the choice from its list.
  TForm4* dialog = kind == 5 ? new TForm4(nullptr) : nullptr;
  if (dialog != nullptr) dialog->ListBox1->SetItemIndex(0);
  {
    TMemoryWatch memory(state);
    for (auto _ : state) {
      if (kind == 0) benchmark::DoNotOptimize(ReadNoiseDatabase().Problems.size());
      if (kind == 1) {
        TKestalConfig c;
        benchmark::DoNotOptimize(ReadConfigFile(ConfigFileName, c));
      }
      if (kind == 2) benchmark::DoNotOptimize(ReadHorizonFile("Kestal_horizon.txt").FromFile);
      if (kind == 3) benchmark::DoNotOptimize(ReadConfigKept(ConfigFileName).Locations.size());
      if (kind == 4) {
        TForm4 made(nullptr);
        state.counters["listed"] = made.ListBox1->Count();
      }
      if (kind == 5) dialog->ListBox1Click(dialog->ListBox1);
      if (kind == 6) benchmark::DoNotOptimize(ReadNotes(NotesFileName).size());
      if (kind == 7) AppendNote(NotesFileName, "J0332+5434", "seen at 10:15");
      if (kind == 8) {
        String text;
        ReadUserFile(kSunFluxListFile, text);
        benchmark::DoNotOptimize(ParseSunFluxList(text).UsableReadings());
      }
    }
  }
  if (kind == 5) state.counters["chosen"] = main.Location.Latitude;
  delete dialog;
  MainWindow = nullptr;
}
BENCHMARK(BM_LineFeeds)
    ->ArgName("noise0_config1_horizon2_locations3_list4_choice5_notes6_note7_flux8")
    ->DenseRange(0, 8)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  const int rc = bench_support::RunAppBenchmarks(argc, argv);
  std::error_code ignored;
  if (!gDatabaseFolder.empty()) fs::remove_all(gDatabaseFolder, ignored);
  return rc;
}
