// Our chart beside the comparison plot library on the noise plot's picture (a line and a 3 x 3
// square at each sample, 800 x 500 pixels) with 50,000 and with a million samples: a full paint
// and one pan step of each, the same zoomed in to a millionth of the samples' X span (around
// their middle), run in one process, then the ratios. After them the scene family
// (bench_scene::kScenes, or those named by KESTAL_SCENES=name,name; KESTAL_SCENES_ONLY=1 leaves
// the noise plot's ratios out): per scene the building of
// the chart (time and peak memory per sample; the bytes the display list takes as it keeps its
// records, runs of alike ones packed, and its index after the appends), a full paint, a pan step of a view 0.9 of the
// span wide, paints and pan steps zoomed in to a thousandth and to a millionth of the span, and
// appending 1,000 samples per curve with the paint after, each the median CPU time (all threads
// of the process) of a few runs, the two libraries' runs taken in turns, and a summary line of ratios per scene (ours / theirs with the
// comparison library's adaptive sampling). Both libraries take a scene's samples from the same
// generator, each its cheapest way. Run it on one core (taskset -c N). KESTAL_FRESH=name,name
// adds, for those scenes, the first build in fresh processes (this program run again for each
// library alone, three times each in turns): its time and the memory per sample, medians; KESTAL_FRESH_MAPS=1 has those processes
// tell where their memory lies at the start, after the build and after the first paint. The
// comparison library is used here and nowhere else.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <malloc.h>
#include <time.h>

#include "Forms.h"
#include "../chart_noise_scene.h"
#include "PeakMemory.h"
#include "qcp_scene.h"

namespace {

struct Ours {
  TCustomZOdoza chart{nullptr};
  explicit Ours(int Samples) {
    bench_scene::BuildChart(chart, Samples);
    chart.SetSuppressPaint(false);
  }
  void Pan(double Low, double High) {
    chart.SetSuppressPaint(true);
    chart.Scale1X()->SetRangeLow(Low);
    chart.Scale1X()->SetRangeHigh(High);
    chart.SetSuppressPaint(false);
  }
};

struct Theirs {
  qcp_scene::Plot* plot;
  Theirs(int Samples, bool Adaptive) {
    std::vector<double> x, y;
    bench_scene::Samples(Samples, x, y);
    plot = qcp_scene::Create(x.data(), y.data(), Samples, bench_scene::kWidth,
                             bench_scene::kHeight, bench_scene::kLowY, bench_scene::kHighY,
                             Adaptive);
    qcp_scene::Paint(plot);
  }
  ~Theirs() { qcp_scene::Destroy(plot); }
  Theirs(const Theirs&) = delete;
  Theirs& operator=(const Theirs&) = delete;
};

int SamplesOf(const benchmark::State& State, int Index) {
  return static_cast<int>(State.range(Index));
}

// The zoomed X range: a millionth of the samples' span, around their middle.
struct Zoom {
  double Low, Width;
};
Zoom ZoomOf(int Samples) {
  const double span = Samples - 1, width = span * 1e-6;
  return {span / 2 - width / 2, width};
}

// Argument: the number of samples.
void OursFullPaint(benchmark::State& State) {
  Ours o(SamplesOf(State, 0));
  for (auto _ : State) o.chart.Repaint();
}
BENCHMARK(OursFullPaint)
    ->Arg(bench_scene::kSamples)
    ->Arg(bench_scene::kMillionSamples)
    ->Unit(benchmark::kMillisecond);

// Arguments: 1 with the comparison library's adaptive sampling (its default), 0 without; the
// number of samples.
void TheirsFullPaint(benchmark::State& State) {
  Theirs t(SamplesOf(State, 1), State.range(0) != 0);
  for (auto _ : State) qcp_scene::Paint(t.plot);
}
BENCHMARK(TheirsFullPaint)
    ->ArgsProduct({{1, 0}, {bench_scene::kSamples, bench_scene::kMillionSamples}})
    ->Unit(benchmark::kMillisecond);

void OursPanStep(benchmark::State& State) {
  Ours o(SamplesOf(State, 0));
  const double span = SamplesOf(State, 0) - 1;
  double shift = 0;
  for (auto _ : State) {
    shift = shift == 0 ? span / 100 : 0;
    o.Pan(shift, shift + span);
  }
}
BENCHMARK(OursPanStep)
    ->Arg(bench_scene::kSamples)
    ->Arg(bench_scene::kMillionSamples)
    ->Unit(benchmark::kMillisecond);

void TheirsPanStep(benchmark::State& State) {
  Theirs t(SamplesOf(State, 1), State.range(0) != 0);
  const double span = SamplesOf(State, 1) - 1;
  double shift = 0;
  for (auto _ : State) {
    shift = shift == 0 ? span / 100 : 0;
    qcp_scene::Pan(t.plot, shift, shift + span);
  }
}
BENCHMARK(TheirsPanStep)
    ->ArgsProduct({{1, 0}, {bench_scene::kSamples, bench_scene::kMillionSamples}})
    ->Unit(benchmark::kMillisecond);

// Zoomed in (ZoomOf): a paint, and a pan step of 1 % of the zoomed span. Arguments as above.
void OursZoomedPaint(benchmark::State& State) {
  Ours o(SamplesOf(State, 0));
  const Zoom z = ZoomOf(SamplesOf(State, 0));
  o.Pan(z.Low, z.Low + z.Width);
  for (auto _ : State) o.chart.Repaint();
}
BENCHMARK(OursZoomedPaint)
    ->Arg(bench_scene::kSamples)
    ->Arg(bench_scene::kMillionSamples)
    ->Unit(benchmark::kMillisecond);

void TheirsZoomedPaint(benchmark::State& State) {
  Theirs t(SamplesOf(State, 1), State.range(0) != 0);
  const Zoom z = ZoomOf(SamplesOf(State, 1));
  qcp_scene::Pan(t.plot, z.Low, z.Low + z.Width);
  for (auto _ : State) qcp_scene::Paint(t.plot);
}
BENCHMARK(TheirsZoomedPaint)
    ->ArgsProduct({{1, 0}, {bench_scene::kSamples, bench_scene::kMillionSamples}})
    ->Unit(benchmark::kMillisecond);

void OursZoomedPanStep(benchmark::State& State) {
  Ours o(SamplesOf(State, 0));
  const Zoom z = ZoomOf(SamplesOf(State, 0));
  double shift = 0;
  for (auto _ : State) {
    shift = shift == 0 ? z.Width / 100 : 0;
    o.Pan(z.Low + shift, z.Low + shift + z.Width);
  }
}
BENCHMARK(OursZoomedPanStep)
    ->Arg(bench_scene::kSamples)
    ->Arg(bench_scene::kMillionSamples)
    ->Unit(benchmark::kMillisecond);

void TheirsZoomedPanStep(benchmark::State& State) {
  Theirs t(SamplesOf(State, 1), State.range(0) != 0);
  const Zoom z = ZoomOf(SamplesOf(State, 1));
  double shift = 0;
  for (auto _ : State) {
    shift = shift == 0 ? z.Width / 100 : 0;
    qcp_scene::Pan(t.plot, z.Low + shift, z.Low + shift + z.Width);
  }
}
BENCHMARK(TheirsZoomedPanStep)
    ->ArgsProduct({{1, 0}, {bench_scene::kSamples, bench_scene::kMillionSamples}})
    ->Unit(benchmark::kMillisecond);

void OursCrossHairOnly(benchmark::State& State) {
  Ours o(bench_scene::kSamples);
  o.chart.SetAutoRedraw(false);
  double x = 1000;
  for (auto _ : State) {
    x = x == 1000 ? 2000 : 1000;
    o.chart.CrossHairSetPos(1, x, 40);
  }
}
BENCHMARK(OursCrossHairOnly)->Unit(benchmark::kMicrosecond);

// Median of a few timed runs, for the ratio lines printed after the benchmarks.
double MedianMs(const std::function<void()>& Work) {
  std::vector<double> t;
  for (int i = 0; i < 9; ++i) {
    const auto a = std::chrono::steady_clock::now();
    Work();
    t.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count());
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

void PrintRatios(int Samples) {
  Ours o(Samples);
  Theirs adaptive(Samples, true), full(Samples, false);
  const double span = Samples - 1;
  const double ours = MedianMs([&] { o.chart.Repaint(); });
  const double theirsA = MedianMs([&] { qcp_scene::Paint(adaptive.plot); });
  const double theirsF = MedianMs([&] { qcp_scene::Paint(full.plot); });
  double shift = 0;
  const double oursPan = MedianMs([&] {
    shift = shift == 0 ? span / 100 : 0;
    o.Pan(shift, shift + span);
  });
  const double theirsPanA = MedianMs([&] {
    shift = shift == 0 ? span / 100 : 0;
    qcp_scene::Pan(adaptive.plot, shift, shift + span);
  });
  const double theirsPanF = MedianMs([&] {
    shift = shift == 0 ? span / 100 : 0;
    qcp_scene::Pan(full.plot, shift, shift + span);
  });
  std::printf(
      "\n%d samples\nfull paint: ours %.2f ms, comparison %.2f ms (adaptive sampling) / %.2f ms "
      "(every point); ratio ours/comparison %.2f / %.2f\n",
      Samples, ours, theirsA, theirsF, ours / theirsA, ours / theirsF);
  std::printf("pan step:   ours %.2f ms, comparison %.2f ms / %.2f ms; ratio %.2f / %.2f\n",
              oursPan, theirsPanA, theirsPanF, oursPan / theirsPanA, oursPan / theirsPanF);
  const auto folder = std::filesystem::current_path() / "charting_pictures";
  std::filesystem::create_directories(folder);
  const std::string suffix = Samples == bench_scene::kSamples ? "" : "_" + std::to_string(Samples);
  SaveBitmapAsPNG(o.chart.ChartBmp(), (folder / ("bench_noise_ours" + suffix + ".png")).string());
  qcp_scene::SavePng(full.plot,
                     (folder / ("bench_noise_comparison" + suffix + ".png")).string().c_str());

  const Zoom z = ZoomOf(Samples);
  o.Pan(z.Low, z.Low + z.Width);
  qcp_scene::Pan(adaptive.plot, z.Low, z.Low + z.Width);
  qcp_scene::Pan(full.plot, z.Low, z.Low + z.Width);
  const double oursZoomed = MedianMs([&] { o.chart.Repaint(); });
  const double theirsZoomedA = MedianMs([&] { qcp_scene::Paint(adaptive.plot); });
  const double theirsZoomedF = MedianMs([&] { qcp_scene::Paint(full.plot); });
  const auto ZoomedPan = [&](const std::function<void(double, double)>& Pan) {
    shift = 0;
    return MedianMs([&] {
      shift = shift == 0 ? z.Width / 100 : 0;
      Pan(z.Low + shift, z.Low + shift + z.Width);
    });
  };
  const double oursZoomedPan = ZoomedPan([&](double Lo, double Hi) { o.Pan(Lo, Hi); });
  const double theirsZoomedPanA =
      ZoomedPan([&](double Lo, double Hi) { qcp_scene::Pan(adaptive.plot, Lo, Hi); });
  const double theirsZoomedPanF =
      ZoomedPan([&](double Lo, double Hi) { qcp_scene::Pan(full.plot, Lo, Hi); });
  std::printf(
      "zoomed paint: ours %.3f ms, comparison %.3f ms / %.3f ms; ratio ours/comparison %.2f / "
      "%.2f\n",
      oursZoomed, theirsZoomedA, theirsZoomedF, oursZoomed / theirsZoomedA,
      oursZoomed / theirsZoomedF);
  std::printf("zoomed pan step: ours %.3f ms, comparison %.3f ms / %.3f ms; ratio %.2f / %.2f\n",
              oursZoomedPan, theirsZoomedPanA, theirsZoomedPanF, oursZoomedPan / theirsZoomedPanA,
              oursZoomedPan / theirsZoomedPanF);
}

// ---- the scene family ----------------------------------------------------------------------
double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
}

bool SceneWanted(const bench_scene::TScene& S) {
  const char* names = std::getenv("KESTAL_SCENES");
  if (names == nullptr || *names == 0) return true;
  const std::string list = std::string(",") + names + ",";
  return list.find(std::string(",") + S.Name + ",") != std::string::npos;
}

struct TSceneOurs {
  TCustomZOdoza chart{nullptr};
  std::vector<bench_scene::TCurveSamples> curves;
  explicit TSceneOurs(const bench_scene::TScene& S) : curves(bench_scene::SceneCurves(S)) {}
  void Build(const bench_scene::TScene& S) { bench_scene::BuildScene(chart, S, curves); }
  void Range(double Low, double High) {
    chart.SetSuppressPaint(true);
    chart.Scale1X()->SetRangeLow(Low);
    chart.Scale1X()->SetRangeHigh(High);
    chart.SetSuppressPaint(false);  // one paint
  }
};

struct TSceneTheirs {
  qcp_scene::Plot* plot = nullptr;
  std::vector<bench_scene::TCurveSamples> curves;
  explicit TSceneTheirs(const bench_scene::TScene& S) : curves(bench_scene::SceneCurves(S)) {
    plot = qcp_scene::CreateEmpty(S.Width, S.Height, S.LowY(), bench_scene::kHighY);
    qcp_scene::SetLogAxes(plot, S.LogX, S.LogY);
    // Fed as ours is, from the same generator, whole or a chunk of every curve after the
    // other: each library takes the samples its cheapest way.
    for (int done = 0; done < S.Samples;) {
      const int n = S.Chunk > 0 ? std::min(S.Chunk, S.Samples - done) : S.Samples;
      for (int c = 0; c < S.Curves; ++c) {
        const qcp_scene::TNextSample next = Next(c);
        const size_t colour = static_cast<size_t>(c) % bench_scene::kCurveColors.size();
        if (done > 0) {
          qcp_scene::AppendFrom(plot, c, n, next);
          continue;
        }
        qcp_scene::AddCurveFrom(plot, n, next, bench_scene::kCurveColors[colour], S.Line,
                                S.Marks, true);
        qcp_scene::SetCurvePen(plot, c, bench_scene::kCurveColors[colour], S.Pen,
                               static_cast<int>(S.Style));
      }
      done += n;
    }
    qcp_scene::SetXRange(plot, S.LowX(), S.Samples - 1);
  }
  // Curve C's generator.
  qcp_scene::TNextSample Next(int C) {
    bench_scene::TCurveSamples& curve = curves[static_cast<size_t>(C)];
    return [&curve](double& X, double& Y) { curve.Next(X, Y); };
  }
  ~TSceneTheirs() { qcp_scene::Destroy(plot); }
  TSceneTheirs(const TSceneTheirs&) = delete;
  TSceneTheirs& operator=(const TSceneTheirs&) = delete;
};

struct TCosts {
  double Build = 0, Bytes = 0, List = 0, Index = 0, Full = 0, Pan = 0, Zoom3 = 0, ZoomPan3 = 0, Zoom6 = 0,
         ZoomPan6 = 0, Append = 0;
};

// Median CPU times of Runs runs of OursWork and of TheirsWork, run in turns: a machine whose
// speed drifts (other work on it, its clock) slows both alike, so that their ratio holds.
void PairedMedianCpuMs(const std::function<void()>& OursWork,
                       const std::function<void()>& TheirsWork, double& OursMs,
                       double& TheirsMs, int Runs = 9) {
  std::vector<double> ours, theirs;
  for (int i = 0; i < Runs; ++i) {
    double a = CpuMs();
    OursWork();
    ours.push_back(CpuMs() - a);
    a = CpuMs();
    TheirsWork();
    theirs.push_back(CpuMs() - a);
  }
  std::sort(ours.begin(), ours.end());
  std::sort(theirs.begin(), theirs.end());
  OursMs = ours[ours.size() / 2];
  TheirsMs = theirs[theirs.size() / 2];
}

// One library's view of a scene: Range sets the X range and paints, Paint paints again.
struct TViewSide {
  std::function<void(double, double)> Range;
  std::function<void()> Paint;
  double Shift = 0;  // of the pan step under way
};

// The view steps of a scene of Samples samples per curve, both libraries in the same view,
// each step of one taken in turns with the other's.
void ViewCosts(const bench_scene::TScene& S, TViewSide& Ours, TViewSide& Theirs,
               TCosts& OursCosts, TCosts& TheirsCosts) {
  const double span = S.Samples - 1;
  for (TViewSide* side : {&Ours, &Theirs}) side->Range(S.LowX(), span);
  PairedMedianCpuMs(Ours.Paint, Theirs.Paint, OursCosts.Full, TheirsCosts.Full);
  const auto Pan = [](TViewSide& Side, double Low, double Width) {
    Side.Shift = Side.Shift == 0 ? Width / 100 : 0;
    Side.Range(Low + Side.Shift, Low + Side.Shift + Width);
  };
  Ours.Shift = Theirs.Shift = 0;
  PairedMedianCpuMs([&] { Pan(Ours, 0.05 * span, 0.9 * span); },
                    [&] { Pan(Theirs, 0.05 * span, 0.9 * span); }, OursCosts.Pan,
                    TheirsCosts.Pan);
  const auto Zoomed = [&](double Part, double TCosts::*PaintMs, double TCosts::*PanMs) {
    const double width = span * Part, low = span / 2 - width / 2;
    for (TViewSide* side : {&Ours, &Theirs}) side->Range(low, low + width);
    PairedMedianCpuMs(Ours.Paint, Theirs.Paint, OursCosts.*PaintMs, TheirsCosts.*PaintMs);
    Ours.Shift = Theirs.Shift = 0;
    PairedMedianCpuMs([&] { Pan(Ours, low, width); }, [&] { Pan(Theirs, low, width); },
                      OursCosts.*PanMs, TheirsCosts.*PanMs);
  };
  Zoomed(1e-3, &TCosts::Zoom3, &TCosts::ZoomPan3);
  Zoomed(1e-6, &TCosts::Zoom6, &TCosts::ZoomPan6);
}

// A scene on both libraries, side by side in memory: each is built alone (its time and the
// memory it takes above what the process held), then every step is taken by one and the other
// in turns.
void RunScene(const bench_scene::TScene& S) {
  constexpr int kAppend = 1000, kAppends = 5;
  TCosts ours, theirs;
  TSceneOurs o(S);
  {
    peak_memory::TPeakAbove peak;
    const double a = CpuMs();
    o.Build(S);
    ours.Build = CpuMs() - a;
    ours.Bytes = static_cast<double>(peak.Bytes());
  }
  {
    // The list's bytes: the chart's records appended to a list of their own, which keeps
    // them as the chart's list does.
    TRcItemContainer list;
    for (Integer i = 0; i < o.chart.NumItems(); ++i) list.Append(i, o.chart.GetChartItem(i));
    ours.List = static_cast<double>(list.Bytes());
    ours.Index = static_cast<double>(list.Index().Bytes());
  }
  o.chart.SetSuppressPaint(false);
  std::unique_ptr<TSceneTheirs> made;
  {
    peak_memory::TPeakAbove peak;
    const double a = CpuMs();
    made = std::make_unique<TSceneTheirs>(S);
    theirs.Build = CpuMs() - a;
    theirs.Bytes = static_cast<double>(peak.Bytes());
  }
  TSceneTheirs& t = *made;
  TViewSide oursView{[&](double Lo, double Hi) { o.Range(Lo, Hi); }, [&] { o.chart.Repaint(); }};
  TViewSide theirsView{[&](double Lo, double Hi) { qcp_scene::Pan(t.plot, Lo, Hi); },
                       [&] { qcp_scene::Paint(t.plot); }};
  ViewCosts(S, oursView, theirsView, ours, theirs);
  int oursSamples = S.Samples, theirsSamples = S.Samples;
  PairedMedianCpuMs(
      [&] {
        o.chart.SetSuppressPaint(true);
        bench_scene::AppendScene(o.chart, S, o.curves, kAppend);
        oursSamples += kAppend;
        o.Range(S.LowX(), oursSamples - 1);
      },
      [&] {
        for (int c = 0; c < S.Curves; ++c) qcp_scene::AppendFrom(t.plot, c, kAppend, t.Next(c));
        theirsSamples += kAppend;
        qcp_scene::Pan(t.plot, S.LowX(), theirsSamples - 1);
      },
      ours.Append, theirs.Append, kAppends);
  const auto folder = std::filesystem::current_path() / "charting_pictures";
  std::filesystem::create_directories(folder);
  o.Range(S.LowX(), S.Samples - 1);
  SaveBitmapAsPNG(o.chart.ChartBmp(),
                  (folder / ("bench_scene_" + std::string(S.Name) + "_ours.png")).string());
  qcp_scene::Pan(t.plot, S.LowX(), S.Samples - 1);
  qcp_scene::SavePng(
      t.plot,
      (folder / ("bench_scene_" + std::string(S.Name) + "_comparison.png")).string().c_str());
  const double n = S.TotalSamples();
  std::printf(
      "\nscene %s: %d curve(s) x %d samples%s%s, pen %d style %d%s%s, %d x %d\n"
      "  build       ours %9.1f ms  comparison %9.1f ms  ratio %.2f\n"
      "  memory      ours %9.1f B/sample  comparison %9.1f B/sample (peak above the start); "
      "ours: the list %.1f B/sample, its index %.1f, peak / list %.2f\n",
      S.Name, S.Curves, S.Samples, S.Line ? ", line" : "", S.Marks ? ", marks" : "", S.Pen,
      static_cast<int>(S.Style), S.LogX ? ", log X" : "", S.LogY ? ", log Y" : "", S.Width,
      S.Height, ours.Build,
      theirs.Build, ours.Build / theirs.Build, ours.Bytes / n, theirs.Bytes / n, ours.List / n,
      ours.Index / n, ours.Bytes / ours.List);
  const auto Row = [](const char* Name, double Ours, double Theirs) {
    std::printf("  %-11s ours %9.3f ms  comparison %9.3f ms  ratio %.2f\n", Name, Ours, Theirs,
                Ours / Theirs);
  };
  Row("full paint", ours.Full, theirs.Full);
  Row("pan 0.9", ours.Pan, theirs.Pan);
  Row("zoom 1e-3", ours.Zoom3, theirs.Zoom3);
  Row("zoompan 1e-3", ours.ZoomPan3, theirs.ZoomPan3);
  Row("zoom 1e-6", ours.Zoom6, theirs.Zoom6);
  Row("zoompan 1e-6", ours.ZoomPan6, theirs.ZoomPan6);
  Row("append 1000", ours.Append, theirs.Append);
  std::printf(
      "summary %-10s full %.2f  pan %.2f  zoom %.2f / %.2f  zoomed pan %.2f / %.2f  append %.2f  "
      "build %.2f  memory %.2f  peak/list %.2f\n",
      S.Name, ours.Full / theirs.Full, ours.Pan / theirs.Pan, ours.Zoom3 / theirs.Zoom3,
      ours.Zoom6 / theirs.Zoom6, ours.ZoomPan3 / theirs.ZoomPan3, ours.ZoomPan6 / theirs.ZoomPan6,
      ours.Append / theirs.Append, ours.Build / theirs.Build, ours.Bytes / theirs.Bytes,
      ours.Bytes / ours.List);
  std::fflush(stdout);
}

// ---- the first build in a fresh process ------------------------------------------------------
// With KESTAL_FRESH_MAPS set, a fresh child tells on its standard error where its memory lies at
// Phase: every mapping of a megabyte or more resident, its size, what of it is resident and
// what in huge pages, and the process's totals with the heap's (what its blocks hold, what it
// keeps free, what it mapped for large blocks).
void PrintMaps(const char* Phase) {
  if (std::getenv("KESTAL_FRESH_MAPS") == nullptr) return;
  std::ifstream smaps("/proc/self/smaps");
  std::string line, range;
  double size = 0, rss = 0, huge = 0, allRss = 0, allHuge = 0;
  const auto Flush = [&] {
    if (!range.empty() && rss >= 1024)
      std::fprintf(stderr, "  %-6s %s size %8.0f KiB rss %8.0f KiB huge %8.0f KiB\n", Phase,
                   range.c_str(), size, rss, huge);
    allRss += rss;
    allHuge += huge;
  };
  while (std::getline(smaps, line)) {
    double v = 0;
    if (std::sscanf(line.c_str(), "Size: %lf", &v) == 1) {
      size = v;
    } else if (std::sscanf(line.c_str(), "Rss: %lf", &v) == 1) {
      rss = v;
    } else if (std::sscanf(line.c_str(), "AnonHugePages: %lf", &v) == 1) {
      huge = v;
    } else {
      const std::string first = line.substr(0, line.find(' '));
      if (first.find('-') != std::string::npos &&
          first.find_first_not_of("0123456789abcdef-") == std::string::npos) {
        Flush();
        range = first;
        size = rss = huge = 0;
      }
    }
  }
  Flush();
  const struct mallinfo2 heap = mallinfo2();
  std::fprintf(stderr,
               "  %-6s all rss %.0f KiB huge %.0f KiB; heap in use %zu KiB, free %zu KiB, "
               "mapped blocks %zu KiB\n",
               Phase, allRss, allHuge, heap.uordblks >> 10, heap.fordblks >> 10,
               heap.hblkhd >> 10);
}

// A scene built by one library alone, as the first thing a process does (KESTAL_FRESH_SIDE ours
// or comparison, KESTAL_FRESH_SCENE its name): its CPU time from creating the chart to the last
// sample taken, and its peak memory above the start, after the build and after the first full
// paint; printed as one line for the parent (FreshBuilds).
int FreshChild(const char* Side, const char* Name) {
  const bench_scene::TScene* scene = nullptr;
  for (const bench_scene::TScene& s : bench_scene::kScenes)
    if (std::string_view(s.Name) == Name) scene = &s;
  if (scene == nullptr) return 2;
  const bench_scene::TScene& S = *scene;
  PrintMaps("start");
  peak_memory::TPeakAbove peak;
  double build = 0, built = 0, painted = 0;
  if (std::string_view(Side) == "ours") {
    const double a = CpuMs();
    TSceneOurs o(S);
    o.Build(S);
    build = CpuMs() - a;
    built = static_cast<double>(peak.Bytes());
    PrintMaps("built");
    o.chart.SetSuppressPaint(false);
    o.chart.Repaint();
    painted = static_cast<double>(peak.Bytes());
    PrintMaps("shown");
  } else {
    const double a = CpuMs();
    TSceneTheirs t(S);
    build = CpuMs() - a;
    built = static_cast<double>(peak.Bytes());
    qcp_scene::Paint(t.plot);
    painted = static_cast<double>(peak.Bytes());
  }
  std::printf("fresh %.3f %.0f %.0f %.0f\n", build, built, painted,
              static_cast<double>(peak_memory::StatusBytes("VmHWM")));
  return 0;
}

struct TFresh {
  bool Ok = false;
  double Build = 0, Built = 0, Painted = 0, Process = 0;
};

// Scene Name built by Side in a process of its own (this program again, on the same cores).
TFresh FreshRun(const char* Side, const std::string& Name) {
  TFresh f;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string command = "KESTAL_FRESH_SIDE=" + std::string(Side) +
                              " KESTAL_FRESH_SCENE='" + Name + "' '" + self + "'";
  FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return f;
  char line[512];
  while (std::fgets(line, sizeof line, child) != nullptr)
    if (std::sscanf(line, "fresh %lf %lf %lf %lf", &f.Build, &f.Built, &f.Painted, &f.Process) ==
        4)
      f.Ok = true;
  f.Ok = pclose(child) == 0 && f.Ok;
  return f;
}

// The median of each figure of a few fresh runs.
TFresh MedianOf(std::vector<TFresh> Runs) {
  TFresh m;
  m.Ok = true;
  const auto Median = [&Runs](double TFresh::*Figure) {
    std::vector<double> v;
    for (const TFresh& r : Runs) v.push_back(r.*Figure);
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  m.Build = Median(&TFresh::Build);
  m.Built = Median(&TFresh::Built);
  m.Painted = Median(&TFresh::Painted);
  m.Process = Median(&TFresh::Process);
  return m;
}

// The first build of the scenes named in KESTAL_FRESH (name,name), each library in fresh
// processes, three of each taken in turns: time, and memory per sample as the peak above the
// start (after the build, after the first paint) and the process's whole peak, each the median
// of the three, with the ratios ours / comparison.
void FreshBuilds(const char* Names) {
  const std::string list = std::string(Names) + ",";
  for (size_t at = 0, comma = 0; (comma = list.find(',', at)) != std::string::npos;
       at = comma + 1) {
    const std::string name = list.substr(at, comma - at);
    const bench_scene::TScene* scene = nullptr;
    for (const bench_scene::TScene& s : bench_scene::kScenes)
      if (name == s.Name) scene = &s;
    if (scene == nullptr) continue;
    constexpr int kRuns = 3;
    std::vector<TFresh> oursRuns, theirsRuns;
    bool failed = false;
    for (int r = 0; r < kRuns && !failed; ++r) {
      oursRuns.push_back(FreshRun("ours", name));
      theirsRuns.push_back(FreshRun("comparison", name));
      failed = !oursRuns.back().Ok || !theirsRuns.back().Ok;
    }
    if (failed) {
      std::printf("\nfresh %s: a child process failed\n", name.c_str());
      continue;
    }
    const TFresh ours = MedianOf(oursRuns), theirs = MedianOf(theirsRuns);
    const double n = scene->TotalSamples();
    std::printf(
        "\nfresh %s (%.0f samples): first build ours %.1f ms, comparison %.1f ms, ratio %.2f\n"
        "  peak above the start after the build: ours %.1f B/sample, comparison %.1f, ratio %.2f\n"
        "  after the first paint: ours %.1f B/sample, comparison %.1f, ratio %.2f\n"
        "  the process's peak: ours %.0f MB, comparison %.0f MB, ratio %.2f\n",
        name.c_str(), n, ours.Build, theirs.Build, ours.Build / theirs.Build, ours.Built / n,
        theirs.Built / n, ours.Built / theirs.Built, ours.Painted / n, theirs.Painted / n,
        ours.Painted / theirs.Painted, ours.Process / 1e6, theirs.Process / 1e6,
        ours.Process / theirs.Process);
    std::printf("summary fresh %-12s build %.2f  memory %.2f  after paint %.2f  process %.2f\n",
                name.c_str(), ours.Build / theirs.Build, ours.Built / theirs.Built,
                ours.Painted / theirs.Painted, ours.Process / theirs.Process);
    std::fflush(stdout);
  }
}

// A scene of the family built and shown (argument 0: its place in kScenes), for profiling our
// side alone.
struct TShownScene : TSceneOurs {
  const bench_scene::TScene& scene;
  explicit TShownScene(benchmark::State& State)
      : TSceneOurs(bench_scene::kScenes[static_cast<size_t>(State.range(0))]),
        scene(bench_scene::kScenes[static_cast<size_t>(State.range(0))]) {
    Build(scene);
    chart.SetSuppressPaint(false);
    State.SetLabel(scene.Name);
  }
};

// Its full paint.
void OursScenePaint(benchmark::State& State) {
  TShownScene o(State);
  for (auto _ : State) o.chart.Repaint();
}
BENCHMARK(OursScenePaint)
    ->DenseRange(0, bench_scene::kScenes.size() - 1)
    ->Unit(benchmark::kMillisecond);

// Its pan step, as the ratio lines take it: a view 0.9 of the span wide moved by a hundredth.
void OursScenePan(benchmark::State& State) {
  TShownScene o(State);
  const double span = o.scene.Samples - 1;
  double shift = 0;
  for (auto _ : State) {
    shift = shift == 0 ? span / 100 : 0;
    o.Range(0.05 * span + shift, 0.95 * span + shift);
  }
}
BENCHMARK(OursScenePan)
    ->DenseRange(0, bench_scene::kScenes.size() - 1)
    ->Unit(benchmark::kMillisecond);

// Its paint zoomed in to a thousandth of the span around its middle.
void OursSceneZoomedPaint(benchmark::State& State) {
  TShownScene o(State);
  const double span = o.scene.Samples - 1, width = span * 1e-3;
  o.Range(span / 2 - width / 2, span / 2 + width / 2);
  for (auto _ : State) o.chart.Repaint();
}
BENCHMARK(OursSceneZoomedPaint)
    ->DenseRange(0, bench_scene::kScenes.size() - 1)
    ->Unit(benchmark::kMillisecond);

// Appending 1,000 samples per curve to it and painting it whole, five times as the ratio lines
// take it, then (untimed) the scene built again, so that it keeps its size however long it runs.
void OursSceneAppend(benchmark::State& State) {
  std::unique_ptr<TShownScene> o = std::make_unique<TShownScene>(State);
  int appends = 0;
  for (auto _ : State) {
    if (appends++ == 5) {
      State.PauseTiming();
      o.reset();
      o = std::make_unique<TShownScene>(State);
      appends = 1;
      State.ResumeTiming();
    }
    o->chart.SetSuppressPaint(true);
    bench_scene::AppendScene(o->chart, o->scene, o->curves, 1000);
    o->Range(o->scene.LowX(), o->curves[0].Taken() - 1);
  }
}
BENCHMARK(OursSceneAppend)
    ->DenseRange(0, bench_scene::kScenes.size() - 1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  Application->Initialize(argc, argv);
  if (const char* side = std::getenv("KESTAL_FRESH_SIDE")) {
    const char* scene = std::getenv("KESTAL_FRESH_SCENE");
    const int result = FreshChild(side, scene != nullptr ? scene : "");
    Application->DestroyComponents();
    return result;
  }
  ::benchmark::Initialize(&argc, argv);
  if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ::benchmark::RunSpecifiedBenchmarks();
  if (std::getenv("KESTAL_SCENES_ONLY") == nullptr) {
    PrintRatios(bench_scene::kSamples);
    PrintRatios(bench_scene::kMillionSamples);
  }
  for (const bench_scene::TScene& s : bench_scene::kScenes)
    if (SceneWanted(s)) RunScene(s);
  if (const char* fresh = std::getenv("KESTAL_FRESH")) FreshBuilds(fresh);
  ::benchmark::Shutdown();
  Application->DestroyComponents();
  return 0;
}
