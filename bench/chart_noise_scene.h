#pragma once
// The pictures of the chart benchmarks, on an 800 x 500 chart with the plot window's margins and
// a dotted horizontal grid.
//
// The noise plot: a number of samples (50,000 as the plot window holds them, or a million)
// drawn as a line with an open 3 x 3 square at every sample. The samples are the same for every
// benchmark that compares; a longer run starts with the shorter one.
//
// The scene family (kScenes): signals of other shapes drawn the same way, as lines, marks or
// both: uniform noise, a random walk, a slow sine, four random walks, a random walk with a mark
// at every sample, a scatter of marks without a line and a random walk of ten million samples;
// then scenes of few samples per pixel column: a sine of 100,000 samples, eight sines, ten random
// walks and a random walk of 200,000 samples. Then the pens, axes and feeds a programmer's charts
// use: logarithmic axes, pens 2 to 5 pixels wide and dashed or dotted, a gap in the line every
// 1,000 samples, curves fed in chunks of 1,000 samples each (every chunk's line goes on from the
// chunk before with a move; a fast sine fed so too), marks with a wide pen, other chart sizes and up to twenty million
// samples; then the family of gap layouts (GapScene) and thirty million samples. The curves'
// colours cycle.
// A scene's samples go on past its length (TCurveSamples) for the appends.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "DOV_zodoza.h"

namespace bench_scene {

constexpr int kSamples = 50000;
constexpr int kMillionSamples = 1000000;
constexpr int kWidth = 800, kHeight = 500;
constexpr int kOpenSquareMark = 10;
constexpr double kLowY = 0, kHighY = 100;

// Deterministic noise around 50 (a linear congruential sequence, no library state).
inline void Samples(int Count, std::vector<double>& X, std::vector<double>& Y) {
  X.resize(static_cast<size_t>(Count));
  Y.resize(static_cast<size_t>(Count));
  std::uint32_t s = 12345;
  for (int i = 0; i < Count; ++i) {
    s = s * 1664525u + 1013904223u;
    X[static_cast<size_t>(i)] = i;
    Y[static_cast<size_t>(i)] = 30 + 40.0 * (s >> 8) / double(1u << 24);
  }
}

// The chart's frame and grid; the list grows in steps of AllocSize records (0: the default).
inline void SetUpChart(TCustomZOdoza& Chart, int AllocSize = 0) {
  Chart.SetBounds(0, 0, kWidth, kHeight);
  Chart.SetLRim(55);
  Chart.SetRRim(5);
  Chart.SetTRim(25);
  Chart.SetBRim(25);
  Chart.SetF3DRim(4);
  Chart.SetGridStyle(gsHorizDotLines);
  Chart.SetGridCol(0x008080);
  if (AllocSize > 0) Chart.SetAllocSize(AllocSize);
}

inline void BuildChart(TCustomZOdoza& Chart, int Count = kSamples) {
  SetUpChart(Chart, 2 * Count);
  Chart.ForceRange(1, 0, kLowY, Count - 1, kHighY);
  std::vector<double> x, y;
  Samples(Count, x, y);
  Chart.SetDataCol(0x000080);
  Chart.MoveTo(x[0], y[0]);
  for (int i = 0; i < Count; ++i) {
    if (i > 0) Chart.DrawTo(x[static_cast<size_t>(i)], y[static_cast<size_t>(i)]);
    Chart.MarkAt(x[static_cast<size_t>(i)], y[static_cast<size_t>(i)],
                 static_cast<Byte>(kOpenSquareMark));
  }
  Chart.CrossHairSetPos(1, Count / 2.0, 50);
}

// ---- the scene family ------------------------------------------------------------------------
enum class TShape { Noise, Walk, Sine };

struct TScene {
  const char* Name;
  TShape Shape;
  int Curves;   // curves side by side over the same X span, each of Samples samples
  int Samples;  // per curve
  bool Line, Marks;
  int Pen = 1;                     // the pen's width in pixels
  TPenStyle Style = psSolid;       // the line's style
  bool LogX = false, LogY = false;  // logarithmic axes
  int GapEvery = 0;                // a sample without a value (a gap in the line) every so many
  int Chunk = 0;                   // fed in chunks of so many samples per curve (0: whole)
  int Width = kWidth, Height = kHeight;
  double Periods = 3;  // a sine's periods over the scene's samples
  // Gaps at random: a share GapShare of the samples (0: none), in runs of GapRun gaps (a run
  // starts at random, or every GapEvery samples where that is set).
  double GapShare = 0;
  int GapRun = 1;
  int TotalSamples() const { return Curves * Samples; }
  // The Y range: a logarithmic axis starts above 0.
  double LowY() const { return LogY ? 5 : kLowY; }
  // The X range's low end: the first sample is at 0, on the floor of a logarithmic axis.
  double LowX() const { return LogX ? 1 : 0; }
};

// A random walk of Samples samples (a million unless given) with gaps in the line: every Every
// samples (sample Every - 1 first: every 64 or 128 samples a gap is the last item of a block of
// the display list's index, every 4,096 of a group), a share Share of the samples at random, in
// runs of Run gaps.
constexpr TScene GapScene(const char* Name, int Every, double Share = 0, int Run = 1,
                          int Samples = kMillionSamples) {
  TScene s{Name, TShape::Walk, 1, Samples, true, false};
  s.GapEvery = Every;
  s.GapShare = Share;
  s.GapRun = Run;
  return s;
}

inline constexpr std::array<TScene, 54> kScenes{{
    {"noise", TShape::Noise, 1, kMillionSamples, true, true},
    {"walk", TShape::Walk, 1, kMillionSamples, true, false},
    {"sine", TShape::Sine, 1, kMillionSamples, true, false},
    {"four_walks", TShape::Walk, 4, 250000, true, false},
    {"walk_marks", TShape::Walk, 1, kMillionSamples, true, true},
    {"scatter", TShape::Noise, 1, 200000, false, true},
    {"walk_10M", TShape::Walk, 1, 10 * kMillionSamples, true, false},
    // Few samples per pixel column: a column holds only a few blocks of the index.
    {"sine_100k", TShape::Sine, 1, 100000, true, false},
    {"eight_sines", TShape::Sine, 8, 125000, true, false},
    {"ten_walks", TShape::Walk, 10, 100000, true, false},
    {"walk_200k", TShape::Walk, 1, 200000, true, false},
    // Other axes.
    {"walk_logy", TShape::Walk, 1, kMillionSamples, true, false, 1, psSolid, false, true},
    {"walk_logx", TShape::Walk, 1, kMillionSamples, true, false, 1, psSolid, true, false},
    {"walk_logxy", TShape::Walk, 1, kMillionSamples, true, false, 1, psSolid, true, true},
    {"noise_logy", TShape::Noise, 1, kMillionSamples, true, false, 1, psSolid, false, true},
    // Other pens.
    {"walk_pen2", TShape::Walk, 1, kMillionSamples, true, false, 2},
    {"walk_pen3", TShape::Walk, 1, kMillionSamples, true, false, 3},
    {"walk_pen5", TShape::Walk, 1, kMillionSamples, true, false, 5},
    {"noise_pen3", TShape::Noise, 1, kMillionSamples, true, false, 3},
    {"walk_dash", TShape::Walk, 1, kMillionSamples, true, false, 1, psDash},
    {"walk_dot", TShape::Walk, 1, kMillionSamples, true, false, 1, psDot},
    {"walk_dashdot", TShape::Walk, 1, kMillionSamples, true, false, 1, psDashDot},
    {"walk_pen3_dash", TShape::Walk, 1, kMillionSamples, true, false, 3, psDash},
    {"walk_pen3_logy", TShape::Walk, 1, kMillionSamples, true, false, 3, psSolid, false, true},
    // Gaps and feeds.
    {"walk_gaps", TShape::Walk, 1, kMillionSamples, true, false, 1, psSolid, false, false, 1000},
    {"four_walks_chunks", TShape::Walk, 4, 250000, true, false, 1, psSolid, false, false, 0,
     1000},
    {"walk_gaps_logy", TShape::Walk, 1, kMillionSamples, true, false, 1, psSolid, false, true,
     1000},
    // A sine of many rows a pixel column, its extremes mostly off the column's last point.
    {"sine_fast_chunks", TShape::Sine, 1, kMillionSamples, true, false, 1, psSolid, false, false,
     0, 1000, kWidth, kHeight, 30},
    // Marks at every sample, with a thin and with a wide pen.
    {"three_marks", TShape::Walk, 3, 100000, true, true},
    {"three_marks_pen3", TShape::Walk, 3, 100000, true, true, 3},
    // Other sizes.
    {"walk_1080", TShape::Walk, 1, kMillionSamples, true, false, 1, psSolid, false, false, 0, 0,
     1920, 1080},
    {"walk_600", TShape::Walk, 1, kMillionSamples, true, false, 1, psSolid, false, false, 0, 0,
     600, 400},
    {"walk_pen3_1080", TShape::Walk, 1, kMillionSamples, true, false, 3, psSolid, false, false,
     0, 0, 1920, 1080},
    // Ten and twenty million samples.
    {"walk_pen3_10M", TShape::Walk, 1, 10 * kMillionSamples, true, false, 3},
    {"walk_20M", TShape::Walk, 1, 20 * kMillionSamples, true, false},
    // The family of gap layouts: spacings from 10 to 10,000 samples, gaps on the ends of
    // blocks and groups of the index, random shares of 0.1 to 5 %, runs of gaps; at ten and
    // twenty million samples for the zoomed paint's cost.
    GapScene("gaps_10", 10),
    GapScene("gaps_30", 30),
    GapScene("gaps_64", 64),
    GapScene("gaps_100", 100),
    GapScene("gaps_127", 127),
    GapScene("gaps_128", 128),
    GapScene("gaps_300", 300),
    GapScene("gaps_1024", 1024),
    GapScene("gaps_4096", 4096),
    GapScene("gaps_10000", 10000),
    GapScene("gaps_r0.1", 0, 0.001),
    GapScene("gaps_r1", 0, 0.01),
    GapScene("gaps_r5", 0, 0.05),
    GapScene("gaps_runs8", 0, 0.01, 8),
    GapScene("gaps_runs200", 0, 0.01, 200),
    GapScene("gaps_100_10M", 100, 0, 1, 10 * kMillionSamples),
    GapScene("gaps_128_20M", 128, 0, 1, 20 * kMillionSamples),
    GapScene("gaps_r1_20M", 0, 0.01, 1, 20 * kMillionSamples),
    {"walk_30M", TShape::Walk, 1, 30 * kMillionSamples, true, false},
}};

// The curves' colours (the chart's 0xBBGGRR).
inline constexpr std::array<TColor, 4> kCurveColors{0x000080, 0x800000, 0x008000, 0x808000};

// The samples of curve Curve of a scene, one after the other from sample 0 on: X is the
// sample's number; Y stays inside the Y range.
class TCurveSamples {
public:
  TCurveSamples(const TScene& S, int Curve)
      : FScene(S),
        FCentre(S.Curves == 1 ? 50 : 20 + 60.0 * Curve / (S.Curves - 1)),
        FSpread(S.Curves == 1 ? 20 : 8),
        FState(12345u + 7919u * static_cast<std::uint32_t>(Curve)),
        FWalk(FCentre) {}
  int Taken() const { return FNext; }
  double LastX() const { return FLastX; }
  double LastY() const { return FLastY; }
  void Next(double& X, double& Y) {
    FState = FState * 1664525u + 1013904223u;
    const double u = (FState >> 8) / double(1u << 24);  // 0 ... 1
    switch (FScene.Shape) {
      case TShape::Noise: Y = FCentre - FSpread + 2 * FSpread * u; break;
      case TShape::Walk:
        // Steps of up to a twentieth of a pixel's height, drawn back towards the centre.
        FWalk += 0.2 * (u - 0.5) + 2e-5 * (FCentre - FWalk);
        FWalk = std::clamp(FWalk, FCentre - 2 * FSpread, FCentre + 2 * FSpread);
        Y = FWalk;
        break;
      case TShape::Sine:
        Y = FCentre + FSpread * std::sin(2 * M_PI * FScene.Periods * FNext / FScene.Samples);
        break;
    }
    X = FNext++;
    if (FGapLeft > 0) {
      --FGapLeft;
      Y = std::nan("");
    } else if (FScene.GapEvery > 0 ? FNext % FScene.GapEvery == 0 : FScene.GapShare > 0 && GapDrawn()) {
      FGapLeft = FScene.GapRun - 1;
      Y = std::nan("");
    }
    FLastX = X;
    FLastY = Y;
  }
  // The next Count samples.
  void Take(int Count, std::vector<double>& X, std::vector<double>& Y) {
    X.resize(static_cast<size_t>(Count));
    Y.resize(static_cast<size_t>(Count));
    for (size_t k = 0; k < X.size(); ++k) Next(X[k], Y[k]);
  }

private:
  // Whether a run of gaps starts at random here (a sequence of its own: the values stay those
  // of the scene without gaps).
  bool GapDrawn() {
    FGapState = FGapState * 22695477u + 1u;
    return (FGapState >> 8) / double(1u << 24) < FScene.GapShare / FScene.GapRun;
  }
  const TScene& FScene;
  double FCentre, FSpread;
  std::uint32_t FState, FGapState = 987654321u;
  int FGapLeft = 0;
  double FWalk;
  int FNext = 0;
  double FLastX = 0, FLastY = 0;
};

inline std::vector<TCurveSamples> SceneCurves(const TScene& S) {
  std::vector<TCurveSamples> curves;
  for (int c = 0; c < S.Curves; ++c) curves.emplace_back(S, c);
  return curves;
}

// The next Count samples of every curve appended: each curve's records come as one stretch of
// the list; an appended line goes on from the curve's sample before.
inline void AppendScene(TCustomZOdoza& Chart, const TScene& S, std::vector<TCurveSamples>& Curves,
                        int Count) {
  Chart.SetLineWid(S.Pen);
  Chart.SetPenStyle(S.Style);
  for (size_t c = 0; c < Curves.size(); ++c) {
    TCurveSamples& curve = Curves[c];
    Chart.SetDataCol(kCurveColors[c % kCurveColors.size()]);
    const bool goesOn = curve.Taken() > 0;
    if (S.Line && goesOn) Chart.MoveTo(curve.LastX(), curve.LastY());
    for (int i = 0; i < Count; ++i) {
      double x = 0, y = 0;
      curve.Next(x, y);
      if (S.Line) {
        if (i == 0 && !goesOn)
          Chart.MoveTo(x, y);
        else
          Chart.DrawTo(x, y);
      }
      if (S.Marks) Chart.MarkAt(x, y, static_cast<Byte>(kOpenSquareMark));
    }
  }
}

// The list grows as the program's lists do, in steps of the default AllocSize; a scene fed in
// chunks takes them in turn, a chunk of every curve after the other.
inline void BuildScene(TCustomZOdoza& Chart, const TScene& S, std::vector<TCurveSamples>& Curves) {
  SetUpChart(Chart);
  Chart.SetBounds(0, 0, S.Width, S.Height);
  Chart.ForceRange(1, S.LowX(), S.LowY(), S.Samples - 1, kHighY);
  Chart.Scale1X()->SetLogAx(S.LogX);
  Chart.Scale1Y()->SetLogAx(S.LogY);
  Chart.ForceRange(1, S.LowX(), S.LowY(), S.Samples - 1, kHighY);
  for (int done = 0; done < S.Samples;) {
    const int n = S.Chunk > 0 ? std::min(S.Chunk, S.Samples - done) : S.Samples;
    AppendScene(Chart, S, Curves, n);
    done += n;
  }
}

}  // namespace bench_scene
