// The catalogue import at start-up and the sort of a band table, the two data-table and matrix
// operations the program runs on its main road.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BandTable.h"
#include "PeakMemory.h"
#include "BenchRatios.h"
#include "DOV_datatable.h"
#include "DOV_matrix.h"
#include "TextFile.h"
#include "Unit1Catalogue.h"
#include "Unit1Config.h"
#include "ZeroedArray.h"

namespace {

// The bytes of the catalogue file, read once.
std::string CatalogueBytes() {
  std::ifstream in(String(KESTAL_TESTDATA) + "/atnf/ATNF_v1.66.csv", std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The catalogue's import as the program runs it: the catalogue reading hands the bytes it
// holds to the table (ImportFromCSVBytes), the same bytes in memory that the strtod pass
// below reads. FromFile: the import from the file instead, the file's reading added.
void ImportCatalogue(benchmark::State& state, bool FromFile) {
  const String file = String(KESTAL_TESTDATA) + "/atnf/ATNF_v1.66.csv";
  const std::string bytes = CatalogueBytes();
  TDataTable table(nullptr);
  for (auto _ : state) {
    // The table as the main window's description leaves it: 11 columns, 5000 rows. Setting
    // it up is the window's work, not the import's.
    state.PauseTiming();
    table.Resize(11, 5000);
    state.ResumeTiming();
    benchmark::DoNotOptimize(FromFile ? table.ImportFromCSV(file, csvSemicolon, true, false)
                                      : table.ImportFromCSVBytes(bytes, csvSemicolon, true, false));
  }
  state.counters["rows"] = table.NrOfRows();
}
void BM_ImportCatalogue(benchmark::State& state) { ImportCatalogue(state, false); }
BENCHMARK(BM_ImportCatalogue)->Unit(benchmark::kMillisecond);
void BM_ImportCatalogueFile(benchmark::State& state) { ImportCatalogue(state, true); }
BENCHMARK(BM_ImportCatalogueFile)->Unit(benchmark::kMillisecond);

// The catalogue's way at start-up as the main window goes it: the file read, its lines up to
// the catalogue's end split and checked, the data table filled and both band tables built
// from it.
void BM_CatalogueToBandTables(benchmark::State& state) {
  const String file = String(KESTAL_TESTDATA) + "/atnf/ATNF_v1.66.csv";
  TDataTable table(nullptr);
  TMatrix m400(nullptr), m1400(nullptr);
  int count1400 = 0;
  for (auto _ : state) {
    // The tables as the main window's description leaves them.
    state.PauseTiming();
    table.Resize(11, 5000);
    m400.Resize(11, 5000);
    m1400.Resize(11, 5000);
    state.ResumeTiming();
    String bytes;
    ReadUserFile(file, bytes);
    const TCatalogueReading reading = ReadCatalogue(bytes, table, m400, m1400);
    if (!reading.Usable()) std::abort();
    count1400 = reading.Bands.Count1400;
    benchmark::DoNotOptimize(count1400);
  }
  state.counters["count1400"] = count1400;
}
BENCHMARK(BM_CatalogueToBandTables)->Unit(benchmark::kMillisecond);

// The yardstick of the import: the C library's strtod over every field of the same file, the
// bytes already in memory. An import cannot be much faster than reading its numbers.
void BM_StrtodOverCatalogueFields(benchmark::State& state) {
  const std::string bytes = CatalogueBytes();
  std::size_t fields = 0;
  for (auto _ : state) {
    double sum = 0;
    fields = 0;
    const char* p = bytes.c_str();
    const char* const end = p + bytes.size();
    while (p < end) {
      // An empty field holds no number: strtod would pass over the line end and read the
      // next line's first field instead.
      if (*p != ';' && *p != '\n') {
        char* stop = nullptr;
        sum += std::strtod(p, &stop);
      }
      ++fields;
      while (p < end && *p != ';' && *p != '\n') ++p;  // the rest of the field
      ++p;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["fields"] = static_cast<double>(fields);
}
BENCHMARK(BM_StrtodOverCatalogueFields)->Unit(benchmark::kMillisecond);

// A file of 1000 columns and 500 rows: the table widens one column per field of the header
// line, which must not cost a copy of every column for every new one.
void BM_ImportWideTable(benchmark::State& state) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / "kestal_bench_wide_table.csv";
  {
    std::ofstream out(file, std::ios::binary);
    unsigned seed = 4711;
    for (int r = 0; r <= 500; ++r) {
      std::string line;
      for (int c = 1; c <= 1000; ++c) {
        if (c > 1) line += ';';
        if (r == 0) {
          line += "col" + std::to_string(c);
        } else {
          seed = seed * 134775813u + 1u;
          line += std::to_string(seed >> 20) + "." + std::to_string((seed >> 8) % 100);
        }
      }
      out << line << '\n';
    }
  }
  TDataTable table(nullptr);
  for (auto _ : state) {
    table.Resize(1, 1);
    benchmark::DoNotOptimize(table.ImportFromCSV(file.string(), csvSemicolon, true, false));
  }
  state.counters["columns"] = table.NrOfColumns();
  std::filesystem::remove(file);
}
BENCHMARK(BM_ImportWideTable)->Unit(benchmark::kMillisecond);

// Files of unusual shapes, each read as is (argument 2 = 0) and with the table watched (1: a
// resize handler, so that the table grows as the lines arrive). "peak MB" is the peak resident
// size the import added, "file KB" the file's size. Time and memory follow the file (and the
// names every row and column of the table keeps), not the cells the table announces:
//   0: a header of N empty names, a line of N empty fields, 19,999 lines of one value
//      (167 KB at N = 65,537 for a table of 65,537 x 20,000);
//   1: a header of N empty names and one line of N values (320 KB at 65,537);
//   2: a header of N empty names and 20,000 lines of one value and an empty field;
//   3: a header and N lines of one value (a tall narrow table).
void BM_ImportShapes(benchmark::State& state) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / "kestal_bench_import_shape.csv";
  const auto n = static_cast<std::size_t>(state.range(1));
  {
    std::ofstream out(file, std::ios::binary);
    const std::string header(n - 1, ';');
    switch (state.range(0)) {
      case 0:
        out << header << '\n' << header << '\n';
        for (int r = 0; r < 19999; ++r) out << "1\n";
        break;
      case 1:
        out << header << '\n';
        for (std::size_t c = 0; c < n; ++c) out << (c == 0 ? "1.5" : ";1.5");
        out << '\n';
        break;
      case 2:
        out << header << '\n';
        for (int r = 0; r < 20000; ++r) out << "1;\n";
        break;
      default:
        out << "a\n";
        for (std::size_t r = 0; r < n; ++r) out << "1\n";
    }
  }
  double peakBytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto table = std::make_unique<TDataTable>(nullptr);
    if (state.range(2) != 0) table->OnResize = [](TObject*, Integer, Integer, Integer, Integer) {};
    const peak_memory::TPeakAbove peak;
    state.ResumeTiming();
    benchmark::DoNotOptimize(table->ImportFromCSV(file.string(), csvSemicolon, true, false));
    state.PauseTiming();
    peakBytes = std::max(peakBytes, static_cast<double>(peak.Bytes()));
    table.reset();
    state.ResumeTiming();
  }
  state.counters["peak MB"] = peakBytes / (1 << 20);
  state.counters["file KB"] = static_cast<double>(std::filesystem::file_size(file)) / 1024;
  std::filesystem::remove(file);
}
BENCHMARK(BM_ImportShapes)
    ->ArgNames({"shape", "n", "watched"})
    ->ArgsProduct({{0, 1, 2}, {8193, 65537}, {0, 1}})
    ->ArgsProduct({{3}, {1000000, 2000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// One line of N values read into a watched table (a resize handler), which grows a column per
// field as the line arrives: the time per column stays the same over the widths (the
// complexity fit is linear), as it does unwatched.
void BM_ImportWideLineWatched(benchmark::State& state) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / "kestal_bench_wide_line.csv";
  const auto n = static_cast<std::size_t>(state.range(0));
  {
    std::ofstream out(file, std::ios::binary);
    for (std::size_t c = 0; c < n; ++c) out << (c == 0 ? "2.5" : ";2.5");
    out << '\n';
  }
  std::int64_t resizes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto table = std::make_unique<TDataTable>(nullptr);
    table->OnResize = [&resizes](TObject*, Integer, Integer, Integer, Integer) { ++resizes; };
    state.ResumeTiming();
    benchmark::DoNotOptimize(table->ImportFromCSV(file.string(), csvSemicolon, false, false));
    state.PauseTiming();
    table.reset();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
  state.counters["resizes"] = static_cast<double>(resizes) / static_cast<double>(state.iterations());
  std::filesystem::remove(file);
}
BENCHMARK(BM_ImportWideLineWatched)
    ->ArgName("columns")
    ->Arg(250000)
    ->Arg(500000)
    ->Arg(1000000)
    ->Arg(1500000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// Ordinary resizes of a dense 1000 x 1000 matrix, whose time is the move of its values to a
// new block: one row more and back (argument 0: every column moves), one column more and back
// (argument 1: the block grows beyond its room, then is rebuilt at its old size).
void BM_ResizeDenseMatrix(benchmark::State& state) {
  constexpr Integer n = 1000;
  TMatrix m(nullptr);
  m.Resize(n, n);
  unsigned seed = 4711;
  for (Integer c = 1; c <= n; ++c) {
    double* col = m.ColumnPtr(c);
    for (Integer r = 0; r < n; ++r) {
      seed = seed * 134775813u + 1u;
      col[r] = static_cast<double>(seed >> 8) / 16777216.0 - 0.5;
    }
  }
  const bool rows = state.range(0) == 0;
  for (auto _ : state) {
    m.Resize(rows ? n : n + 1, rows ? n + 1 : n);
    m.Resize(n, n);
    benchmark::DoNotOptimize(m.ColumnPtr(n)[n - 1]);
  }
}
BENCHMARK(BM_ResizeDenseMatrix)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A block of 8 MB of values grown by one beyond its room: every value moves to a block twice
// the size.
void BM_GrowZeroedArray(benchmark::State& state) {
  constexpr std::size_t n = 1 << 20;
  TZeroedArray<double> source(n);
  for (std::size_t i = 0; i < n; ++i) source[i] = static_cast<double>(i % 977) - 488.25;
  for (auto _ : state) {
    state.PauseTiming();
    TZeroedArray<double> a(source);
    state.ResumeTiming();
    a.resize(n + 1);
    benchmark::DoNotOptimize(a[n - 1]);
  }
}
BENCHMARK(BM_GrowZeroedArray)->Unit(benchmark::kMicrosecond);

// 11 x 5000 with keys in a scrambled order and many ties, sorted by one column, descending,
// as the program sorts its band tables by expected S/N.
void BM_SortRows11x5000(benchmark::State& state) {
  TMatrix source(nullptr);
  source.Resize(11, 5000);
  unsigned seed = 12345;
  for (int r = 1; r <= 5000; ++r) {
    for (int c = 1; c <= 11; ++c) {
      seed = seed * 134775813u + 1u;
      source.SetVal(c, r, static_cast<double>(seed >> 16) / 65536.0);
    }
    source.SetVal(9, r, static_cast<double>((seed >> 8) % 700));
  }
  TMatrix m(nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    m.Assign(&source);
    state.ResumeTiming();
    m.SortRows(9, false, 1, 1, 11, 5000);
    benchmark::DoNotOptimize(m.GetVal(bcExpectedSN, 1));
  }
}
BENCHMARK(BM_SortRows11x5000)->Unit(benchmark::kMicrosecond);


}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench_support::RatioReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  // The medians where the runs were repeated: on a shared machine single runs scatter widely.
  const bool medians = rep.times.count("BM_ImportCatalogue_median") != 0;
  const auto import = rep.times.find(medians ? "BM_ImportCatalogue_median" : "BM_ImportCatalogue");
  const auto yardstick = rep.times.find(medians ? "BM_StrtodOverCatalogueFields_median"
                                                : "BM_StrtodOverCatalogueFields");
  if (import != rep.times.end() && yardstick != rep.times.end())
    std::printf("\nImport of the catalogue / strtod over its fields: %.2f\n",
                import->second / yardstick->second);
  benchmark::Shutdown();
  return 0;
}
