#pragma once
// The comparison plot library behind plain functions, so that the benchmark's own file sees
// neither Qt nor the comparison library: one plot of curves drawn into an image.
#include <functional>

namespace qcp_scene {
struct Plot;
// An empty plot of Width x Height pixels, no antialiasing, a dotted horizontal grid, the Y
// range LowY ... HighY.
Plot* CreateEmpty(int Width, int Height, double LowY, double HighY);
// The samples as they come from a generator: Next(X, Y) gives the next one. The library takes
// them its cheapest way, as its own point records in one array that it keeps (no copy of
// coordinate arrays).
using TNextSample = std::function<void(double& X, double& Y)>;
// A curve of Count samples from Next in Color (as the chart's colours: 0xBBGGRR) as a line, a
// 3 x 3 square at every point or both. AdaptiveSampling lets the library thin the points it
// draws (its default).
void AddCurveFrom(Plot* P, int Count, const TNextSample& Next, unsigned Color, bool Line,
                  bool Marks, bool AdaptiveSampling);
// Count samples from Next added at the end of curve Curve.
void AppendFrom(Plot* P, int Curve, int Count, const TNextSample& Next);
// The pen of curve Curve: Width pixels, Style as the chart's pen styles (0 solid, 1 dash, 2 dot,
// 3 dash-dot, 4 dash-dot-dot).
void SetCurvePen(Plot* P, int Curve, unsigned Color, int Width, int Style);
// Logarithmic X and Y axes.
void SetLogAxes(Plot* P, bool X, bool Y);
// Line plus a 3 x 3 square at every sample, the X range the samples' own.
Plot* Create(const double* X, const double* Y, int Count, int Width, int Height, double LowY,
             double HighY, bool AdaptiveSampling);
void Paint(Plot* P);                           // the whole plot into its image
void SetXRange(Plot* P, double LowX, double HighX);
void Pan(Plot* P, double LowX, double HighX);  // new X range, then the whole plot
void Destroy(Plot* P);
bool SavePng(Plot* P, const char* FileName);
}  // namespace qcp_scene
