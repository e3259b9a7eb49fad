// The data table's XML document of an 11 x 5000 table (every cell written): reading it from a
// stream, from a string and writing it. The readers must stay linear in the document's size:
// the datacells element alone holds 55,000 cell lines; the 20,000-row case shows the time
// growing with the size, not its square, and so must a document of nested sections.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "Classes.h"
#include "DOV_datatable.h"
#include "PeakMemory.h"
#include "RtlRandom.h"

namespace {

constexpr Integer kCols = 11;
constexpr Integer kRows = 5000;

std::unique_ptr<TDataTable> BandSizedTable(Integer Rows = kRows) {
  InitRandomGenerator(2024);
  auto t = std::make_unique<TDataTable>(nullptr);
  t->Resize(kCols, Rows);
  for (Integer c = 1; c <= kCols; ++c) {
    double* col = t->NumericData->ColumnPtr(c);
    for (Integer r = 0; r < Rows; ++r) col[r] = 1 + static_cast<double>(RandomReal()) * 1000;
  }
  return t;
}

String Document(Integer Rows = kRows) {
  auto t = BandSizedTable(Rows);
  TStringStream s("");
  t->WriteToXMLStream(s, true, 4, "bench");
  return s.DataString();
}

void BM_DataTableXmlReadStream(benchmark::State& state) {
  const String doc = Document(static_cast<Integer>(state.range(0)));
  for (auto _ : state) {
    TStringStream s(doc);
    TDataTable t(nullptr);
    if (!t.ReadFromXMLStream(s, "bench")) state.SkipWithError("not read");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(doc.size()));
}

void BM_DataTableXmlReadString(benchmark::State& state) {
  const String doc = Document();
  for (auto _ : state) {
    Integer at = 1;
    TDataTable t(nullptr);
    if (!t.ReadFromXMLString(doc, at, "bench")) state.SkipWithError("not read");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(doc.size()));
}

void BM_DataTableXmlWrite(benchmark::State& state) {
  auto t = BandSizedTable();
  for (auto _ : state) {
    TStringStream s("");
    t->WriteToXMLStream(s, true, 4, "bench");
    benchmark::DoNotOptimize(s.Size());
  }
}

// A wide table (1600 columns, N rows, every cell written) saved as a file: the writer writes in
// pieces, so "peak MB" (what the writing added to the resident size) stays that of a piece
// while "file MB" grows with N (the whole document in one string took 9.5 GB for a 3.1 GB
// file).
void BM_DataTableXmlSaveWide(benchmark::State& state) {
  const auto rows = static_cast<Integer>(state.range(0));
  TDataTable t(nullptr);
  t.Resize(1600, rows);
  for (Integer c = 1; c <= 1600; ++c) {
    double* col = t.NumericData->ColumnPtr(c);
    for (Integer r = 0; r < rows; ++r) col[r] = c + r / 7.0;
  }
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / "kestal_bench_wide_table.xml";
  double peakBytes = 0;
  for (auto _ : state) {
    const peak_memory::TPeakAbove peak;
    t.SaveAsXMLFile(file.string(), 6, "bench");
    peakBytes = std::max(peakBytes, static_cast<double>(peak.Bytes()));
  }
  state.counters["peak MB"] = peakBytes / (1 << 20);
  state.counters["file MB"] = static_cast<double>(std::filesystem::file_size(file)) / (1 << 20);
  std::filesystem::remove(file);
}

// A small hostile document: N nested <rownames default=""> sections, none closed (21 bytes
// each). A section stands only in the document, so the nested ones are dropped unread: the
// time per byte stays the same from 21 KB to 1.3 MB (reading every level again made it
// quadratic: 11.6 s at 88 KB).
void BM_DataTableXmlNestedSections(benchmark::State& state) {
  TDataTable source(nullptr);
  TStringStream s("");
  source.WriteToXMLStream(s, true, 3, "bench");
  const String whole = s.DataString();
  String doc = whole.substr(0, whole.find("<colnames"));
  for (int64_t i = 0; i < state.range(0); ++i) doc += "<rownames default=\"\">";
  doc += "</datatable>\r\n";
  for (auto _ : state) {
    TStringStream in(doc);
    TDataTable t(nullptr);
    benchmark::DoNotOptimize(t.ReadFromXMLStream(in, "bench"));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(doc.size()));
}

}  // namespace

BENCHMARK(BM_DataTableXmlNestedSections)
    ->Arg(1000)
    ->Arg(8000)
    ->Arg(64000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataTableXmlReadStream)->Arg(kRows)->Arg(4 * kRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataTableXmlReadString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataTableXmlWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataTableXmlSaveWide)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
