// Dense runs (DOV_zodoza_dense.cpp): with the drawing shortcuts on, a chart must paint the plain
// picture (SetDrawShortcutsForTesting(false)) pixel for pixel: scenes of many points per pixel
// column, the stretches of one pixel column, and random scenes of every shape, view and edit,
// which take the index's passes, the column runs and decoding ahead with them; and the shortcuts
// must really be taken. A thin pen with a pattern lays it along the reduced line instead: its
// picture lies within the solid pen's, and is the plain one where nothing is reduced.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>

#include "DOV_zodoza.h"
#include "support_dense.h"

using namespace rendertest;

TEST(ChartDensePlot, ShortcutsPaintThePlainPicture) {
  struct Case {
    const char* Name;
    std::function<void(TCustomZOdoza&, std::mt19937&)> Build;
  } cases[] = {
      {"line and open squares",
       [](TCustomZOdoza& c, std::mt19937& r) { DenseSeries(c, r, 20000, true, 10); }},
      {"line alone", [](TCustomZOdoza& c, std::mt19937& r) { DenseSeries(c, r, 20000, true, -1); }},
      {"zoomed in: the line leaves the picture and comes back",
       [](TCustomZOdoza& c, std::mt19937& r) {
         DenseSeries(c, r, 20000, true, 10);
         c.ForceRange(1, 40, 45, 44, 55);
       }},
      {"marks alone, masks and filled squares",
       [](TCustomZOdoza& c, std::mt19937& r) {
         DenseSeries(c, r, 5000, false, 1);
         DenseSeries(c, r, 5000, false, 8);
       }},
      {"several series and mark shapes",
       [](TCustomZOdoza& c, std::mt19937& r) {
         const TColor cols[] = {kRed, kBlue, kGreen, kTeal};
         const int marks[] = {10, 16, 14, 29, 5, 0};
         for (int k = 0; k < 6; ++k) {
           c.SetDataCol(cols[k % 4]);
           DenseSeries(c, r, 3000, k % 3 != 2, marks[k]);
         }
       }},
      {"pen width 2 beside width 1",
       [](TCustomZOdoza& c, std::mt19937& r) {
         c.SetLineWid(2);
         DenseSeries(c, r, 3000, true, 10);
         c.SetLineWid(1);
         c.SetDataCol(kRed);
         DenseSeries(c, r, 3000, true, 12);
       }},
      {"dashed line and a character mark",
       [](TCustomZOdoza& c, std::mt19937& r) {
         c.SetPenStyle(psDash);
         DenseSeries(c, r, 3000, true, 10);
         c.SetPenStyle(psSolid);
         DenseSeries(c, r, 2000, true, 65);
       }},
      {"near duplicates thinned",
       [](TCustomZOdoza& c, std::mt19937& r) {
         c.SetAvoidDupMarks(true);
         DenseSeries(c, r, 8000, true, 10);
       }},
      {"walks fed in turns over the same pixel columns",
       [](TCustomZOdoza& c, std::mt19937& r) {
         // A chunk of each after the other, each going on from its last point with a move in
         // its colour; a chunk spans two or three columns, so blocks of the index hold the end
         // of one walk and the start of the next.
         std::uniform_real_distribution<double> u(0, 1);
         const TColor cols[] = {kRed, kBlue, kGreen, kTeal};
         constexpr int kCount = 20000, kChunk = 128;
         double lastX[4] = {}, lastY[4] = {30, 40, 50, 60};
         for (int from = 0; from < kCount; from += kChunk)
           for (int k = 0; k < 4; ++k) {
             c.SetDataCol(cols[k]);
             for (int i = from; i < std::min(from + kChunk, kCount); ++i) {
               const double x = 100.0 * i / kCount, y = std::clamp(lastY[k] + u(r) - 0.5, 5.0, 95.0);
               if (i == 0) c.MoveTo(x, y);
               else if (i == from) c.MoveTo(lastX[k], lastY[k]);
               if (i > 0) c.DrawTo(x, y);
               lastX[k] = x;
               lastY[k] = y;
             }
           }
       }},
      {"relative pixel items after marks",
       [](TCustomZOdoza& c, std::mt19937& r) {
         // These start where the last mark or the last point left the pen.
         for (int k = 0; k < 40; ++k) {
           DenseSeries(c, r, 300 + 50 * k, true, k % 2 == 0 ? 10 : 1);
           if (k % 4 == 0) c.DrawToRelPix(7, -5);
           if (k % 4 == 1) c.MoveToRelPix(4, 9);
           if (k % 4 == 2) c.DrawToRelPix(50.0, 50.0, 6, 6);
           c.DrawTo(60.0 + k * 0.1, 40.0);
         }
       }},
      {"invisible class and annotations in world coordinates",
       [](TCustomZOdoza& c, std::mt19937& r) {
         DenseSeries(c, r, 3000, true, 10);
         c.SetClassDefault(7);
         c.SetDataCol(kRed);
         DenseSeries(c, r, 3000, true, 10);
         c.SetClassVisib(7, false);
         c.SetClassDefault(0);
         c.SetAnnoMode(true);
         c.SetDataCol(kGreen);
         DenseSeries(c, r, 2000, true, 11);
         c.SetAnnoMode(false);
       }},
      {"layers in turn, one of them hidden",
       [](TCustomZOdoza& c, std::mt19937& r) {
         // A run meets records of other layers (other transforms) and of a hidden one.
         c.ForceRange(2, -50, 0, 150, 200);
         c.ForceRange(3, 0, 40, 60, 70);
         for (int k = 0; k < 30; ++k) {
           c.SetActiveLayer(1 + k % 3);
           DenseSeries(c, r, 200 + 37 * k, k % 2 == 0, k % 5 == 0 ? -1 : 10);
         }
         c.SetActiveLayer(1);
         c.SetLayerVisib(3, false);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    const Pictures p = PaintBothWays([&](TCustomZOdoza& c) {
      std::mt19937 rng(20240611);
      k.Build(c, rng);
    });
    EXPECT_EQ(FirstDifference(p), "");
  }
}

// One pixel column: the vertical stretches whose reduction is easy to get wrong (the exit at
// either extreme, the entry at one and the exit at the other, repeated points at the end).
TEST(ChartDensePlot, ColumnStretchesKeepTheirEnds) {
  const std::vector<std::vector<double>> columns = {
      {50, 20, 80, 80},     {50, 20, 80, 20},     {20, 80, 50, 80},    {80, 20, 50, 20},
      {50, 50, 50},         {50, 30, 60, 30, 60}, {20, 80, 20, 80},    {50, 49, 51, 50, 50},
      {50, 20, 80, 50, 90}, {50, 80, 20, 50, 10}, {60, 40, 60, 40, 40}};
  for (const auto& ys : columns) {
    for (const bool leave : {false, true}) {
      SCOPED_TRACE(::testing::PrintToString(ys) + (leave ? " and on" : ""));
      const Pictures p = PaintBothWays([&](TCustomZOdoza& c) {
        c.MoveTo(40.0, 30.0);
        for (const double y : ys) c.DrawTo(50.0, y);  // x 50 is one pixel column
        if (leave) c.DrawTo(51.0, 35.0);
      });
      EXPECT_EQ(FirstDifference(p), "");
    }
  }
}

TEST(ChartDensePlot, ShortcutsDrawFarFewerFigures) {
  // The shortcuts must really be taken, or the comparisons above would compare the plain
  // picture with itself.
  Chart ch(0, 100);
  std::mt19937 rng(7);
  DenseSeries(ch.c, rng, 20000, true, 10);
  ch.Show();
  TBitmap bmp;
  bmp.SetSize(ch.c.GrafBmp()->Width(), ch.c.GrafBmp()->Height());
  int figures = 0;
  bmp.Canvas()->OnChange = [&](TObject*) { ++figures; };
  ch.c.ConstructDataBmp(&bmp, 0, 0, false, 0);
  const int fast = figures;
  ch.c.SetDrawShortcutsForTesting(false);
  figures = 0;
  ch.c.ConstructDataBmp(&bmp, 0, 0, false, 0);
  EXPECT_LT(fast * 2, figures) << fast << " against " << figures;
}

// The random numbers a scene is built from, drawn by RapidCheck in batches as the scene asks
// for them (at the full size, so that the first cases are as varied as the last). A failing
// scene shrinks to its least data (fewer curves, points, views and edits, simpler shapes): the
// numbers themselves are kept while it does, since trying each of thousands on its own would
// take hours. Serves std::uniform_real_distribution as a generator.
struct TDrawnNumbers {
  using result_type = std::uint32_t;
  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return std::numeric_limits<result_type>::max(); }
  result_type operator()() {
    if (Next == Batch.size()) {
      Batch = *rc::gen::noShrink(rc::gen::resize(
          rc::kNominalSize,
          rc::gen::container<std::vector<result_type>>(64, rc::gen::arbitrary<result_type>())));
      Next = 0;
    }
    return Batch[Next++];
  }
  std::vector<result_type> Batch;
  size_t Next = 0;
};

// Random scenes painted with the shortcuts and without must be the same picture: curves of any
// shape (noise, slow walks and sines whose blocks end at their lowest or highest point, steps
// that stand still for many points), lines and marks alone or together, a curve's line going on
// in the next curve's pen, curves fed in turns a chunk at a time, gaps, spikes far beyond
// the picture, x going back and forth, from right to left and in steps of different lengths
// (the pieces of a block over two pixel columns are found from probes of its records), lines
// ending on a slope inside one pixel column, pens
// of widths 1 to 5 (the wide ones solid, dashed or dotted), viewed whole, zoomed in by up to a
// million in x (and some in y) and panned. Each view is painted with the shortcuts after the
// one before, so what the index and the mark rows kept from it is used. Then the list changes
// (points moved, points appended to the last curve's end, or the last items removed) and is
// painted again whole: what the index kept must follow.
RC_GTEST_PROP(ChartDensePlot, RandomScenesPaintThePlainPicture, ()) {
  enum { kNoise, kWalk, kSine, kSteps };
  struct Curve {
    int Shape, Count, Mark, Width, Ramp, Chunk;
    bool Line, Joined, Reverse, Uneven, Stray;
    double Gaps, Spikes, Back;
    // Where the gaps fall: at random (a share Gaps of the samples), every GapEvery samples, on
    // the last item of a block of the index (or of a group), or in runs of up to GapRun.
    int GapLayout, GapEvery, GapRun;
    TPenStyle Style;
    TColor Color;
  };
  constexpr int kRandomGaps = 0, kGapsEvery = 1, kGapsOnBlockEnds = 2, kGapsOnGroupEnds = 3,
                kGapRuns = 4;
  const int curves = *rc::gen::inRange(1, 4);
  std::vector<Curve> spec;
  for (int k = 0; k < curves; ++k) {
    Curve c{};
    c.Shape = *rc::gen::inRange(0, 4);
    c.Count = *rc::gen::inRange(50, 6000 / curves);
    c.Line = *rc::gen::arbitrary<bool>();
    c.Mark = c.Line && *rc::gen::arbitrary<bool>() ? -1 : *rc::gen::element(10, 1, 8, 65);
    c.Width = *rc::gen::element(1, 1, 1, 2, 3, 5);
    // A pattern in a wide pen only: a thin one's is laid along the reduced line (the property
    // below).
    c.Style = c.Width > 1 ? *rc::gen::element(psSolid, psSolid, psSolid, psDash, psDot) : psSolid;
    c.GapLayout = std::max(kRandomGaps, *rc::gen::inRange(-1, kGapRuns + 1));  // random: twice
    c.Gaps = c.GapLayout == kRandomGaps ? *rc::gen::element(0.0, 0.0, 1e-3, 1e-2, 2e-2, 5e-2)
                                        : *rc::gen::element(1e-3, 1e-2, 5e-2);
    c.GapEvery = *rc::gen::element(2, 3, 10, 30, 63, 64, 65, 100, 127, 128, 300, 1000);
    c.GapRun = *rc::gen::element(2, 5, 16, 70, 200);
    c.Spikes = *rc::gen::element(0.0, 0.0, 1e-3, 2e-2, 0.2);
    c.Back = *rc::gen::element(0.0, 0.0, 1e-2, 0.3);
    c.Color = *rc::gen::element(kBlue, kRed, kTeal);
    c.Ramp = *rc::gen::element(0, -1, 1);
    // Its points from right to left; its steps in x of different lengths.
    c.Reverse = *rc::gen::element(false, false, true);
    c.Uneven = *rc::gen::arbitrary<bool>();
    // Fed in chunks: each chunk's line goes on from the chunk before with a move to its last
    // point (0: built whole).
    c.Chunk = *rc::gen::element(0, 0, 7, 100, 1000);
    // Its line goes on from the curve before's, in its own pen.
    c.Joined = k > 0 && c.Line && spec.back().Line && *rc::gen::arbitrary<bool>();
    // Its end followed by a mark of another shape (below).
    c.Stray = *rc::gen::element(false, false, true);
    spec.push_back(c);
  }
  // Several curves fed in turns, a chunk of each after the other (as a recorder appends them):
  // every chunk's line goes on from its curve's last point with a move, in the curve's pen.
  const bool interleave = curves > 1 && *rc::gen::element(false, false, true);
  if (interleave)
    for (Curve& c : spec) {
      c.Joined = false;
      if (c.Line && c.Chunk == 0) c.Chunk = *rc::gen::element(7, 100, 1000);
    }
  struct View {
    double XLo, XHi, YLo, YHi;
  };
  std::vector<View> views;
  const int nViews = *rc::gen::inRange(1, 3);
  for (int v = 0; v < nViews; ++v) {
    // Whole in X (most blocks then lie in one or two pixel columns), its rows zoomed or not.
    const bool whole = *rc::gen::inRange(0, 3) == 0;
    const double zoomX = whole ? 1 : std::pow(10.0, -*rc::gen::inRange(1, 61) / 10.0);
    const double zoomY = *rc::gen::element(1.0, 1.0, 0.2, 0.01);
    const double cx = *rc::gen::inRange(0, 1001) / 10.0, cy = *rc::gen::inRange(0, 1001) / 10.0;
    const double w = 100 * zoomX, h = 100 * zoomY;
    views.push_back(View{whole ? 0 : cx - w / 2, whole ? 100 : cx + w / 2,
                         zoomY == 1 ? 0 : cy - h / 2, zoomY == 1 ? 100 : cy + h / 2});
    if (*rc::gen::arbitrary<bool>()) {  // and a pan step of 1 % of the view
      const View& last = views.back();
      views.push_back(View{last.XLo + w / 100, last.XHi + w / 100, last.YLo, last.YHi});
    }
  }
  // Logarithmic axes (values at or below the floor among the spikes), and rims so narrow that
  // the floor's pixels lie inside the box lines are cut to.
  const bool logX = *rc::gen::element(false, false, true), logY = *rc::gen::element(false, true);
  const bool narrowRims = *rc::gen::element(false, false, true);
  // A view on a logarithmic axis starts above 0, at a part of its high end: where that part is
  // large, the pixels of small values lie beyond the floor's.
  const double logLow = *rc::gen::element(0.01, 0.3);
  const auto OnAxes = [&](View v) {
    if (logX && v.XLo <= 0) v.XLo = v.XHi > 0 ? v.XHi * logLow : 0.5;
    if (logX && v.XHi <= v.XLo) v.XHi = v.XLo * 2;
    if (logY && v.YLo <= 0) v.YLo = v.YHi > 0 ? v.YHi * logLow : 0.5;
    if (logY && v.YHi <= v.YLo) v.YHi = v.YLo * 2;
    return v;
  };
  enum { kNoEdit, kMove, kAppend, kRemove };
  const int edit = *rc::gen::element<int>(kNoEdit, kMove, kMove, kAppend, kRemove);
  const int edits = *rc::gen::inRange(1, 200);

  Chart ch(0, 100);
  TDrawnNumbers rng;
  std::uniform_real_distribution<double> u(0, 1);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Spikes far beyond the picture, beyond the box lines are cut to, and just beyond the range.
  constexpr std::array<double, 7> kSpikes{1e300, -1e300, 1e7, -30, 104, 100.8, -0.8};
  double lastX = 0, lastY = 0, lastDx = 0;  // where the last curve ends and its step in x
  std::vector<std::pair<Integer, Integer>> lineAlone;  // the items of curves drawn as lines alone
  struct Fed {
    int Kind;  // 0 move, 1 line, 2 mark
    double X, Y;
    Byte Mark;
  };
  std::vector<std::vector<Fed>> fed(spec.size());  // interleaved: each curve's items, in order
  for (const Curve& c : spec) {
    std::vector<Fed>& mine = fed[static_cast<size_t>(&c - spec.data())];
    const auto MoveTo = [&](double x, double y) {
      if (interleave) mine.push_back(Fed{0, x, y, 0});
      else ch.c.MoveTo(x, y);
    };
    const auto DrawTo = [&](double x, double y) {
      if (interleave) mine.push_back(Fed{1, x, y, 0});
      else ch.c.DrawTo(x, y);
    };
    const auto MarkAt = [&](double x, double y, Byte m) {
      if (interleave) mine.push_back(Fed{2, x, y, m});
      else ch.c.MarkAt(x, y, m);
    };
    // A line going on in another pen starts at a block's edge half the time: the curve before
    // stands still until there.
    if (c.Joined && rng() % 2 == 0)
      while (ch.c.NumItems() % TItemIndex::kBlock != 0) ch.c.DrawTo(lastX, lastY);
    const Integer begin = ch.c.NumItems();
    ch.c.SetDataCol(c.Color);
    ch.c.SetLineWid(c.Width);
    ch.c.SetPenStyle(c.Style);
    // Over a span of x from a tenth of a pixel column's worth per point to the whole width.
    const double span = std::pow(10.0, -1 + 3 * u(rng));
    double x = c.Joined ? lastX : (100 - span) * u(rng) + (c.Reverse ? span : 0),
           walk = 20 + 60 * u(rng), step = 20 + 60 * u(rng);
    const double room = c.Reverse ? x : 100 - x;
    const double dx = (c.Reverse ? -1 : 1) * std::min(span, room) / c.Count,
                 freq = 0.5 + 3 * u(rng);
    double chunkX = x, chunkY = 0;  // the point a chunk's line goes on from
    const int gapPhase = static_cast<int>(rng() % static_cast<unsigned>(c.GapEvery));
    int gapRun = 0;  // the gaps of the run under way still to come
    // Whether sample I, whose line item is to be item Item of the list, is a gap (S: its draw
    // for random gaps).
    const auto Gap = [&](int I, Integer Item, double S) {
      switch (c.GapLayout) {
        case kGapsEvery: return (I + gapPhase) % c.GapEvery == 0;
        case kGapsOnBlockEnds:
          return Item % TItemIndex::kBlock == TItemIndex::kBlock - 1 && S < 20 * c.Gaps;
        case kGapsOnGroupEnds: {
          const Integer group = TItemIndex::Span(1);
          return Item % group == group - 1 ||
                 (Item % TItemIndex::kBlock == TItemIndex::kBlock - 1 && S < c.Gaps);
        }
        case kGapRuns:
          if (gapRun == 0 && S < c.Gaps / c.GapRun) gapRun = 1 + static_cast<int>(rng() % c.GapRun);
          return gapRun > 0 && gapRun-- > 0;
        default: return S < c.Gaps;
      }
    };
    for (int i = 0; i < c.Count; ++i) {
      const double r = u(rng);
      x += r < c.Back ? -3 * dx * u(rng) : c.Uneven ? dx * (0.25 + 1.5 * u(rng)) : dx;
      double y = 0;
      switch (c.Shape) {
        case kNoise: y = 20 + 60 * u(rng); break;
        case kWalk: y = walk = std::clamp(walk + 0.2 * (u(rng) - 0.5), 5.0, 95.0); break;
        case kSine: y = 50 + 35 * std::sin(freq * x / span); break;
        default:
          if (u(rng) < 0.01) step = 20 + 60 * u(rng);
          y = step;
      }
      const double s = u(rng);
      // The item the sample's line item will be (fed in turns: its place among its own).
      const Integer item = (interleave ? static_cast<Integer>(mine.size()) : ch.c.NumItems()) +
                           (c.Line && c.Chunk > 0 && i > 0 && i % c.Chunk == 0 ? 1 : 0);
      if (Gap(i, item, s)) y = nan;
      else if (s < c.Gaps + c.Spikes) y = kSpikes[rng() % kSpikes.size()];
      if (c.Line) {
        if (c.Chunk > 0 && i > 0 && i % c.Chunk == 0) MoveTo(chunkX, chunkY);
        chunkX = x;
        chunkY = y;
        if (i == 0 && !c.Joined) MoveTo(x, y);
        else DrawTo(x, y);
        if (std::isfinite(y)) lastY = y;
      }
      if (c.Mark >= 0) MarkAt(u(rng) < c.Gaps ? nan : x, y, static_cast<Byte>(c.Mark));
    }
    if (c.Line && c.Ramp != 0) {
      // The curve ends going up or down in one pixel column, several points to a pixel: its
      // last point is an extreme only the points at its own pixel reach.
      const int n = 64 + static_cast<int>(rng() % 300);
      const double y0 = 20 + 60 * u(rng), slope = c.Ramp * (1 + 3 * u(rng)) / 100;
      for (int i = 0; i < n; ++i) DrawTo(x, std::clamp(y0 + slope * i, 1.0, 99.0));
      // Sometimes it then stands still there for a few blocks of points.
      const int hold = rng() % 2 == 0 ? 0 : static_cast<int>(rng() % 400);
      lastY = std::clamp(y0 + slope * (n - 1), 1.0, 99.0);
      for (int i = 0; i < hold; ++i) DrawTo(x, lastY);
    }
    if (c.Line && c.Mark >= 0 && c.Stray) {
      // Line points in the last point's column, then a mark of another shape there (taken from
      // its record while the column's marks may wait to be drawn) and the line on to a column
      // beside.
      for (int i = static_cast<int>(rng() % 48); i > 0; --i)
        DrawTo(x, lastY = std::clamp(lastY + 0.3 * (u(rng) - 0.5), 1.0, 99.0));
      if (rng() % 2 == 0) DrawTo(x, nan);  // a gap: the block is read record by record
      MarkAt(x, 20 + 60 * u(rng), static_cast<Byte>(c.Mark == 8 ? 10 : 8));
      DrawTo(x + (c.Reverse ? 1 : -1) * 0.4, lastY = 20 + 60 * u(rng));
    }
    lastX = x;
    lastDx = dx;
    if (c.Line && c.Mark < 0 && !interleave) lineAlone.emplace_back(begin, ch.c.NumItems());
  }
  // In turns: each curve's chunk runs up to its next move.
  std::vector<size_t> at(spec.size(), 0);
  for (bool left = interleave; left;) {
    left = false;
    for (size_t k = 0; k < spec.size(); ++k) {
      const std::vector<Fed>& mine = fed[k];
      if (at[k] == mine.size()) continue;
      ch.c.SetDataCol(spec[k].Color);
      ch.c.SetLineWid(spec[k].Width);
      ch.c.SetPenStyle(spec[k].Style);
      do {
        const Fed& f = mine[at[k]];
        if (f.Kind == 0) ch.c.MoveTo(f.X, f.Y);
        else if (f.Kind == 1) ch.c.DrawTo(f.X, f.Y);
        else ch.c.MarkAt(f.X, f.Y, f.Mark);
      } while (++at[k] < mine.size() && mine[at[k]].Kind != 0);
      left = left || at[k] < mine.size();
    }
  }
  ch.c.SetLineWid(1);
  ch.c.SetPenStyle(psSolid);
  if (narrowRims) {
    ch.c.SetLRim(1);
    ch.c.SetBRim(1);
    ch.c.SetF3DRim(0);
  }
  if (logX || logY) {
    const View v = OnAxes(View{0, 100, 0, 100});
    ch.c.ForceRange(1, v.XLo, v.YLo, v.XHi, v.YHi);
    ch.c.Scale1X()->SetLogAx(logX);
    ch.c.Scale1Y()->SetLogAx(logY);
    RC_ASSERT(ch.c.Scale1X()->Logarithmic() == logX);
    RC_ASSERT(ch.c.Scale1Y()->Logarithmic() == logY);
  }
  ch.Show();
  // The data area's rows as they are stored (read pixel by pixel, the sanitizers' build would
  // spend most of its time here).
  const auto Rows = [&ch] {
    TBitmap* g = ch.c.GrafBmp();
    const size_t row = static_cast<size_t>(g->Width()) * (g->PixelFormat() == pf24bit ? 3 : 4);
    std::vector<std::uint8_t> bytes(row * static_cast<size_t>(g->Height()));
    for (Integer y = 0; y < g->Height(); ++y)
      std::memcpy(bytes.data() + row * static_cast<size_t>(y), g->ScanLine(y), row);
    return bytes;
  };
  const auto Compare = [&](const char* What) {
    const std::vector<std::uint8_t> fast = Rows();
    ch.c.SetDrawShortcutsForTesting(false);
    ch.c.Repaint();
    if (Rows() != fast) {
      ch.c.SetDrawShortcutsForTesting(true);
      ch.c.Repaint();
      RC_FAIL(std::string(What) + ": " + FirstDifference(ThenPlain(ch.c)));
    }
  };
  for (const View& shown : views) {
    const View v = OnAxes(shown);
    ch.c.SetDrawShortcutsForTesting(true);
    ch.c.SetSuppressPaint(true);
    ch.c.ForceRange(1, v.XLo, v.YLo, v.XHi, v.YHi);
    ch.c.SetSuppressPaint(false);
    Compare("a view");
  }
  if (edit == kNoEdit) return;
  ch.c.SetDrawShortcutsForTesting(true);
  ch.c.SetSuppressPaint(true);
  if (edit == kMove) {
    // Points in a row moved in y to about one height (so that the extent of what they were
    // is no longer theirs), in a curve drawn as a line alone where there is one.
    const auto [from, to] = lineAlone.empty() ? std::pair<Integer, Integer>{0, ch.c.NumItems()}
                                              : lineAlone[rng() % lineAlone.size()];
    const Integer k = from + static_cast<Integer>(rng() % static_cast<std::uint32_t>(to - from));
    const double y = 20 + 60 * u(rng);
    for (Integer i = k; i < std::min<Integer>(k + 1 + edits % 64, to); ++i) {
      TrcChartItem it = ch.c.GetChartItem(i);
      it.y = y + 0.3 * u(rng);
      ch.c.SetChartItem(i, it);
    }
  } else if (edit == kAppend) {
    // On from the last curve's end, mostly in the same pixel columns.
    double y = 20 + 60 * u(rng);
    for (int i = 1; i <= edits; ++i)
      ch.c.DrawTo(lastX + i * lastDx, y = std::clamp(y + (u(rng) - 0.5), 1.0, 99.0));
  } else {
    for (int i = 0; i < edits && ch.c.NumItems() > 1; ++i) ch.c.RemoveLastItem();
  }
  // Seen whole, where most blocks lie in one or a few pixel columns.
  const View whole = OnAxes(View{0, 100, 0, 100});
  ch.c.ForceRange(1, whole.XLo, whole.YLo, whole.XHi, whole.YHi);
  ch.c.SetSuppressPaint(false);
  Compare(edit == kMove ? "points moved" : edit == kAppend ? "points appended" : "items removed");
}

// A thin pen with a pattern (dashed, dotted, dash-dotted, ...: any style but solid) draws its
// line column-reduced as a solid pen does, the pattern laid along the reduced line. Its picture
// lies within the solid pen's picture of the same records (which is the plain one: the property
// above), or the plain picture's (a mark is drawn in the pen's pattern). Seen whole where its
// points swing over most of the height hundreds of times in every pixel column, it shows the
// pattern: the reduced line's long strokes leave more of the solid picture unpainted than the
// plain path, whose pattern runs over every swing (restarting every batch of points), leaves.
// Zoomed in until no pixel column holds two consecutive points (nothing to reduce), x going one
// way, it is the plain picture. Lines of any shape, with gaps, moves, spikes beyond the picture,
// going back, from right to left, with and without marks.
RC_GTEST_PROP(ChartDensePlot, ThinPatternedPensLayThePatternAlongTheReducedLine, ()) {
  const TPenStyle style = *rc::gen::element(psDash, psDot, psDashDot, psDashDotDot, psAlternate,
                                            psInsideFrame, psUserStyle, psClear);
  const bool patterned = style == psDash || style == psDot || style == psDashDot ||
                         style == psDashDotDot || style == psAlternate;
  // Dense: over the whole width, hundreds of points per pixel column (swinging: noise, a line
  // alone without breaks, going one way or nearly); else zoomed in until consecutive points lie
  // more than a pixel column apart.
  const bool dense = *rc::gen::arbitrary<bool>();
  const bool swing = dense && *rc::gen::element(true, true, false);
  const int shape = swing ? 0 : *rc::gen::inRange(0, 4);
  const int count = dense ? *rc::gen::inRange(30000, 80000) : *rc::gen::inRange(20, 3000);
  const int mark = swing ? -1 : *rc::gen::element(-1, -1, 10, 1, 8, 65);
  const double gaps = swing ? 0 : *rc::gen::element(0.0, 0.0, 1e-3, 2e-2);
  const double spikes = *rc::gen::element(0.0, 0.0, 1e-3, 2e-2);
  // Going back: where a sparse line goes back and forth at the picture's edge, several of its
  // points in a row lie on the edge of the box lines are cut to, and reducing them there moves
  // the pattern along the rest of the line.
  const double back = swing    ? *rc::gen::element(0.0, 1e-2)
                      : dense ? *rc::gen::element(0.0, 0.0, 1e-2, 0.3)
                              : 0.0;
  const int chunk = swing ? 0 : *rc::gen::element(0, 0, 7, 100, 1000);
  const bool reverse = *rc::gen::element(false, false, true);
  const bool uneven = *rc::gen::arbitrary<bool>();
  const double pixels = dense ? 0 : 1.2 + 4 * *rc::gen::inRange(0, 101) / 100.0;  // per step
  std::mt19937 rng(*rc::gen::arbitrary<std::uint32_t>());
  std::uniform_real_distribution<double> u(0, 1);
  const double nan = std::numeric_limits<double>::quiet_NaN();

  // The items, the same for every chart: 0 move, 1 line point, 2 mark.
  struct Fed {
    int Kind;
    double X, Y;
  };
  std::vector<Fed> fed;
  const double dx = (reverse ? -1 : 1) * (dense ? 100.0 / count : 1.0);
  double x = reverse ? 100 : 0, walk = 50, level = 50, chunkX = x, chunkY = 50;
  const double freq = 0.5 + 3 * u(rng);
  for (int i = 0; i < count; ++i) {
    // Steps back as long as one forward step or more, uneven ones of 1 to 1.75 steps.
    const double r = u(rng);
    x += r < back ? -dx * (1 + 2 * u(rng)) : uneven ? dx * (1 + 0.75 * u(rng)) : dx;
    double y = 0;
    switch (shape) {
      case 0: y = 20 + 60 * u(rng); break;
      case 1: y = walk = std::clamp(walk + (dense ? 0.2 : 3) * (u(rng) - 0.5), 5.0, 95.0); break;
      case 2: y = 50 + 35 * std::sin(freq * x / (dense ? 10 : 0.5)); break;
      default:
        if (u(rng) < (dense ? 0.01 : 0.2)) level = 20 + 60 * u(rng);
        y = level;
    }
    const double s = u(rng);
    if (s < gaps) y = nan;
    else if (s < gaps + spikes) y = u(rng) < 0.5 ? 1e7 : -30;
    if (chunk > 0 && i > 0 && i % chunk == 0) fed.push_back(Fed{0, chunkX, chunkY});
    fed.push_back(Fed{i == 0 ? 0 : 1, x, y});
    chunkX = x;
    chunkY = y;
    if (mark >= 0) fed.push_back(Fed{2, u(rng) < gaps ? nan : x, y});
  }
  const auto [lowest, highest] = std::minmax_element(
      fed.begin(), fed.end(), [](const Fed& a, const Fed& b) { return a.X < b.X; });
  const auto Build = [&](Chart& ch, TPenStyle Style) {
    ch.c.SetAllocSize(static_cast<Integer>(fed.size()) + 16);
    ch.c.SetDataCol(kBlue);
    ch.c.SetPenStyle(Style);
    for (const Fed& f : fed) {
      if (f.Kind == 0) ch.c.MoveTo(f.X, f.Y);
      else if (f.Kind == 1) ch.c.DrawTo(f.X, f.Y);
      else ch.c.MarkAt(f.X, f.Y, static_cast<Byte>(mark));
    }
    ch.c.SetPenStyle(psSolid);
  };
  Chart patternedChart(0, 100), solidChart(0, 100);
  Build(patternedChart, style);
  Build(solidChart, psSolid);
  // The views: dense, the whole line first, then parts of it; else, from about the line's
  // start on, so wide that a step of x is Pixels pixel columns.
  struct View {
    double XLo, XHi;
  };
  std::vector<View> views;
  if (dense) {
    views.push_back(View{lowest->X, highest->X});
    const int more = *rc::gen::inRange(0, 3);
    for (int v = 0; v < more; ++v) {
      const double w = 100 * std::pow(10.0, -*rc::gen::inRange(1, 31) / 10.0);
      const double cx = *rc::gen::inRange(0, 1001) / 10.0;
      views.push_back(View{cx - w / 2, cx + w / 2});
    }
  } else {
    const double perUnit = (patternedChart.G(100, 0).X - patternedChart.G(0, 0).X) / 100.0;
    const double w = 100 * perUnit / pixels;  // a view this wide puts a step on Pixels columns
    const double from = fed.front().X + (reverse ? -w : 0) * *rc::gen::element(0.0, 0.5, 1.0);
    views.push_back(View{from, from + w});
  }
  for (const View& v : views) {
    for (Chart* ch : {&patternedChart, &solidChart}) {
      ch->c.SetDrawShortcutsForTesting(ch == &patternedChart);
      ch->c.SetSuppressPaint(true);
      ch->c.ForceRange(1, v.XLo, 0, v.XHi, 100);
      ch->c.SetSuppressPaint(false);
    }
    Pictures p;
    p.Fast = Grab(patternedChart.c);
    p.Width = patternedChart.c.GrafBmp()->Width();
    p.Height = patternedChart.c.GrafBmp()->Height();
    const std::vector<TColor> solid = Grab(solidChart.c);
    patternedChart.c.SetDrawShortcutsForTesting(false);
    patternedChart.c.Repaint();
    p.Plain = Grab(patternedChart.c);
    const std::string view = "view " + std::to_string(v.XLo) + " ... " + std::to_string(v.XHi);
    size_t outside = 0, first = 0;
    for (size_t i = 0; i < p.Fast.size(); ++i)
      if (p.Fast[i] == kBlue && solid[i] != kBlue && p.Plain[i] != kBlue && outside++ == 0)
        first = i;
    if (outside > 0)
      RC_FAIL(view + ": " + std::to_string(outside) +
              " pixels outside the solid picture, first at (" +
              std::to_string(first % static_cast<size_t>(p.Width)) + ", " +
              std::to_string(first / static_cast<size_t>(p.Width)) + ")");
    if (swing && patterned && &v == &views.front()) {
      const auto Unpainted = [&solid](const std::vector<TColor>& P) {
        size_t n = 0;
        for (size_t i = 0; i < P.size(); ++i) n += solid[i] == kBlue && P[i] != kBlue ? 1 : 0;
        return n;
      };
      const size_t fast = Unpainted(p.Fast), plain = Unpainted(p.Plain);
      if (!(fast > plain))
        RC_FAIL(view + ": the pattern leaves " + std::to_string(fast) +
                " pixels of the solid picture unpainted, the plain path " + std::to_string(plain));
    }
    if (!dense && !FirstDifference(p).empty())
      RC_FAIL(view + ", nothing to reduce: " + FirstDifference(p));
  }
}
