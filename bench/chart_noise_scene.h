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
// at every sample, a scatter of marks without a line and a random walk of ten million samples.
// A scene's samples go on past its length (Curve) for the appends.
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

// The chart's frame, grid and fixed Y range, ready for the records of Count items.
inline void SetUpChart(TCustomZOdoza& Chart, int Count) {
  Chart.SetBounds(0, 0, kWidth, kHeight);
  Chart.SetLRim(55);
  Chart.SetRRim(5);
  Chart.SetTRim(25);
  Chart.SetBRim(25);
  Chart.SetF3DRim(4);
  Chart.SetGridStyle(gsHorizDotLines);
  Chart.SetGridCol(0x008080);
  Chart.SetAllocSize(2 * Count);
}

inline void BuildChart(TCustomZOdoza& Chart, int Count = kSamples) {
  SetUpChart(Chart, Count);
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
  int TotalSamples() const { return Curves * Samples; }
};

inline constexpr std::array<TScene, 7> kScenes{{
    {"noise", TShape::Noise, 1, kMillionSamples, true, true},
    {"walk", TShape::Walk, 1, kMillionSamples, true, false},
    {"sine", TShape::Sine, 1, kMillionSamples, true, false},
    {"four_walks", TShape::Walk, 4, 250000, true, false},
    {"walk_marks", TShape::Walk, 1, kMillionSamples, true, true},
    {"scatter", TShape::Noise, 1, 200000, false, true},
    {"walk_10M", TShape::Walk, 1, 10 * kMillionSamples, true, false},
}};

// The curves' colours (the chart's 0xBBGGRR).
inline constexpr std::array<TColor, 4> kCurveColors{0x000080, 0x800000, 0x008000, 0x808000};

// Samples From ... From + Count - 1 of curve Curve of the scene: X is the sample's number; Y
// stays inside the Y range.
inline void SceneSamples(const TScene& S, int Curve, int From, int Count, std::vector<double>& X,
                         std::vector<double>& Y) {
  X.resize(static_cast<size_t>(Count));
  Y.resize(static_cast<size_t>(Count));
  const double centre = S.Curves == 1 ? 50 : 20 + 60.0 * Curve / (S.Curves - 1);
  const double spread = S.Curves == 1 ? 20 : 8;
  std::uint32_t s = 12345u + 7919u * static_cast<std::uint32_t>(Curve);
  double walk = centre;
  // A walk and the noise are the same sequence from sample 0 on.
  const int start = S.Shape == TShape::Sine ? From : 0;
  for (int i = start; i < From + Count; ++i) {
    s = s * 1664525u + 1013904223u;
    const double u = (s >> 8) / double(1u << 24);  // 0 ... 1
    double y = 0;
    switch (S.Shape) {
      case TShape::Noise: y = centre - spread + 2 * spread * u; break;
      case TShape::Walk:
        // Steps of up to a twentieth of a pixel's height, drawn back towards the centre.
        walk += 0.2 * (u - 0.5) + 2e-5 * (centre - walk);
        walk = std::clamp(walk, centre - 2 * spread, centre + 2 * spread);
        y = walk;
        break;
      case TShape::Sine:
        y = centre + spread * std::sin(2 * M_PI * 3.0 * i / S.Samples);
        break;
    }
    if (i >= From) {
      X[static_cast<size_t>(i - From)] = i;
      Y[static_cast<size_t>(i - From)] = y;
    }
  }
}

// Samples From ... From + Count - 1 of every curve appended: each curve's records come as one
// stretch of the list; an appended line goes on from the curve's sample before From.
inline void AppendScene(TCustomZOdoza& Chart, const TScene& S, int From, int Count) {
  std::vector<double> x, y;
  const int before = From > 0 && S.Line ? 1 : 0;
  for (int c = 0; c < S.Curves; ++c) {
    SceneSamples(S, c, From - before, Count + before, x, y);
    Chart.SetDataCol(kCurveColors[static_cast<size_t>(c) % kCurveColors.size()]);
    if (S.Line) Chart.MoveTo(x[0], y[0]);
    for (size_t k = 0; k < x.size(); ++k) {
      if (S.Line && k > 0) Chart.DrawTo(x[k], y[k]);
      if (S.Marks && k >= static_cast<size_t>(before))
        Chart.MarkAt(x[k], y[k], static_cast<Byte>(kOpenSquareMark));
    }
  }
}

inline void BuildScene(TCustomZOdoza& Chart, const TScene& S) {
  SetUpChart(Chart, S.TotalSamples() * ((S.Line ? 1 : 0) + (S.Marks ? 1 : 0)));
  Chart.ForceRange(1, 0, kLowY, S.Samples - 1, kHighY);
  AppendScene(Chart, S, 0, S.Samples);
}

}  // namespace bench_scene
