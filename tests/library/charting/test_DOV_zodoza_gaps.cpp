// Lines between gaps in a dense run (DOV_zodoza_columns.cpp): short lines, each ended by a gap,
// are drawn from the extremes of their values in each pixel column they enter. In a thin solid
// pen a segment paints from its start up to, not including, its end, so the row of a line's
// last point is painted only where a segment leaves it: the fast picture must be the plain one
// (SetDrawShortcutsForTesting(false)) pixel for pixel, for lines that turn inside a column, end
// on their lowest or highest row (alone there, after standing still there, or after passing it
// before), cross a column's edge and come back, and for lines whose rows lines before them in
// the column painted already.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <limits>
#include <string>
#include <vector>

#include "DOV_zodoza.h"
#include "support_dense.h"

using namespace rendertest;

namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// A point in pixels from a line's start: X in columns (0.3 of a column or less stays in the
// start's column), Y in rows (down).
struct TGapPoint {
  double X;
  int Y;
};

}  // namespace

// One line shape, repeated along the picture, each copy in its own columns and ended by a gap
// (many blocks of the index, every one with gaps close together). Where the shape leaves its
// last row unpainted or painted, the plain picture shows it, and so must the fast one.
TEST(ChartGapLines, LinesBetweenGapsPaintThePlainPicture) {
  struct Case {
    const char* Name;
    std::vector<TGapPoint> Points;
    bool LastPainted;  // the last point's pixel, in the plain picture
    int Gaps = 1;      // after each copy
  } cases[] = {
      {"turns inside a column, ends alone on its lowest", {{0, 0}, {0, -10}, {0, -5}, {0, 10}}, false},
      {"turns inside a column, ends alone on its highest", {{0, 0}, {0, 10}, {0, 5}, {0, -10}}, false},
      {"ends on its lowest, which it left before", {{0, 10}, {0, -10}, {0, 0}, {0, 10}}, true},
      {"ends standing still on its lowest", {{0, 0}, {0, -10}, {0, 10}, {0, 10}}, false},
      {"ends inside its span", {{0, 10}, {0, -10}, {0, 0}}, true},
      {"ends beyond the row of the others", {{0, 0}, {0.1, 0}, {0.2, 10}}, false},
      {"all on one row", {{0, 0}, {0.1, 0}, {0.2, 0}}, false},
      {"one point", {{0, 0}}, false},
      {"ends on its lowest, one row away", {{0, 0}, {0, -1}, {0, 0}, {0, 1}}, false},
      {"crosses a column edge and comes back", {{0, 0}, {1.2, -10}, {0.1, 10}, {0.2, 5}}, true},
      {"leaves the column from its lowest", {{0, 0}, {0, 10}, {1.5, -5}}, false},
      {"crosses two columns and ends there alone", {{0, 0}, {2.1, -5}, {2.2, -15}, {2.3, -10}}, true},
      // Sixteen points and sixteen gaps: each copy's line is a whole sub-block of the index,
      // its last point alone beyond the others' row, or on it after leaving it.
      {"a whole sub-block ending beyond the row of the others",
       {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
        {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0.2, 10}}, false, 16},
      {"a whole sub-block ending on its lowest, which it left before",
       {{0, 10}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
        {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0.2, 10}}, true, 16},
  };
  constexpr int kCopies = 40;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    // Copies 7 columns apart, around row 120.
    Chart probe(0, 100);
    const auto World = [&](int Copy, const TGapPoint& Q) {
      const Integer column = 10 + 7 * Copy, row = 120 + Q.Y;
      double x0 = 0, x1 = 0, y = 0, unused = 0;
      probe.c.M2R(1, probe.c.LRim() + column, probe.c.TRim() + row, x0, y);
      probe.c.M2R(1, probe.c.LRim() + column + 1, probe.c.TRim() + row, x1, unused);
      return std::pair<double, double>{x0 + Q.X * (x1 - x0), y};
    };
    const Pictures p = PaintBothWays([&](TCustomZOdoza& c) {
      for (int n = 0; n < kCopies; ++n) {
        for (size_t i = 0; i < k.Points.size(); ++i) {
          const auto [x, y] = World(n, k.Points[i]);
          if (n == 0 && i == 0)
            c.MoveTo(x, y);
          else
            c.DrawTo(x, y);
        }
        for (int g = 0; g < k.Gaps; ++g) c.DrawTo(World(n, k.Points[0]).first, kNan);
      }
    });
    EXPECT_EQ(FirstDifference(p), "");
    // The fixture shows what it is meant to: the last point's pixel of a copy in the middle.
    const auto [x, y] = World(kCopies / 2, k.Points.back());
    const TPoint f = probe.G(x, y);
    const TPoint blank = probe.G(x, 10);
    const auto At = [&](TPoint q) { return p.Plain[static_cast<size_t>(q.Y * p.Width + q.X)]; };
    EXPECT_EQ(At(f) != At(blank), k.LastPainted);
  }
}

// Lines between gaps of a few points each (some of a few dozen), over a few pixel columns,
// their values on a few rows (ties, and a last point on the lowest or highest row, alone or not, are common), some
// close together in one column (the rows painted by lines before count), some far apart (a
// line's own rows alone show), seen whole and zoomed in: the fast picture is the plain one.
RC_GTEST_PROP(ChartGapLines, RandomLinesBetweenGapsPaintThePlainPicture, ()) {
  const int lines = *rc::gen::inRange(20, 300);
  // The line's start moves on by this many columns (a column is about 0.3 wide) from line to
  // line: 0 keeps the lines in one column.
  const std::vector<double> steps = *rc::gen::container<std::vector<double>>(
      1 + static_cast<size_t>(*rc::gen::inRange(0, 4)), rc::gen::element(0.0, 0.0, 0.3, 1.0, 3.0));
  const double width = *rc::gen::element(0.0, 0.0, 0.2, 0.5, 1.5);  // a line's columns
  const double rowsApart = *rc::gen::element(0.4, 0.4, 0.2, 1.0);   // its values' steps
  struct View {
    double XLo, XHi;
  };
  std::vector<View> views{View{0, 100}};
  if (*rc::gen::arbitrary<bool>()) {
    const double w = *rc::gen::element(2.0, 10.0, 30.0), lo = *rc::gen::inRange(0, 70);
    views.push_back(View{lo, lo + w});
  }
  Chart ch(0, 100);
  double x = 1, base = 50;
  bool first = true;
  for (int n = 0; n < lines; ++n) {
    x += steps[static_cast<size_t>(n) % steps.size()] * 0.3;
    if (x > 99) x = 1;
    // Its rows those of the line before half the time (lines before in the column painted
    // them: whole sub-blocks of a long line are passed).
    if (*rc::gen::arbitrary<bool>())
      base = std::clamp(base + rowsApart * *rc::gen::inRange(-3, 4), 5.0, 95.0);
    // A few points, or a few dozen (whole sub-blocks of the index between gaps).
    const int points = *rc::gen::element(0, 0, 0, 1) == 1 ? *rc::gen::inRange(16, 80)
                                                          : *rc::gen::inRange(1, 9);
    for (int i = 0; i < points; ++i) {
      const double px = x + width * 0.3 * *rc::gen::inRange(0, 5) / 4;
      const double py = base + rowsApart * *rc::gen::inRange(-2, 3);
      if (first)
        ch.c.MoveTo(px, py);
      else
        ch.c.DrawTo(px, py);
      first = false;
    }
    // A gap, sometimes a run of them, now and then over a whole sub-block of the index (one
    // with gaps and no point, passed where the line before it is covered).
    for (int g = *rc::gen::element(1, 1, 1, 1, 2, 3, 17); g > 0; --g) ch.c.DrawTo(x, kNan);
  }
  ch.Show();
  for (const View& v : views) {
    ch.c.SetDrawShortcutsForTesting(true);
    ch.c.SetSuppressPaint(true);
    ch.c.ForceRange(1, v.XLo, 0, v.XHi, 100);
    ch.c.SetSuppressPaint(false);
    const std::string differ = FirstDifference(ThenPlain(ch.c));
    RC_ASSERT(differ == "");
  }
}

// A long walk with gaps among its points (1 or 3 % of them, some in runs), tens of blocks of
// the index to a pixel column: a paint passes most blocks from their summaries and keeps the
// extents of few (those over two columns, and those whose values reach beyond the rows the lines
// before them painted), where it used to keep those of about half the blocks it met, and of
// all where the lines between gaps went on through them. The fast picture stays the plain one.
// The walk wanders back and forth: it takes the steps generated and then
// the same steps back, a block's worth of them in turns with each block's drift, the drifts of
// a period and then the same back, and the gaps start where generated; all repeat every few
// dozen blocks, so that a case shrinks to a few steps and gaps. (A curve that keeps climbing
// reaches rows no line painted before in every block: those keep their extents.)
RC_GTEST_PROP(ChartGapLines, ALongCurveWithGapsKeepsTheExtentsOfFewBlocks, ()) {
  const double share = *rc::gen::element(0.01, 0.03);
  const int run = *rc::gen::element(1, 1, 3);
  const Integer blocks = *rc::gen::inRange<Integer>(2000, 4000);
  const Integer n = blocks * TItemIndex::kBlock;
  // The steps in hundredths of a unit (a row is about one unit), each block's drift in tenths,
  // and the places in the period where runs of gaps start.
  const Integer half = *rc::gen::inRange<Integer>(20, 80);
  const Integer period = 2 * half, samples = period * TItemIndex::kBlock;
  auto steps = *rc::gen::container<std::vector<int>>(static_cast<size_t>(TItemIndex::kBlock / 2),
                                                     rc::gen::inRange(-10, 11));
  auto drifts =
      *rc::gen::container<std::vector<int>>(static_cast<size_t>(half), rc::gen::inRange(-5, 6));
  for (auto* back : {&steps, &drifts})
    for (size_t m = back->size(); m-- > 0;) back->push_back(-(*back)[m]);
  auto starts = *rc::gen::container<std::vector<Integer>>(
      static_cast<size_t>(share / run * static_cast<double>(samples)),
      rc::gen::inRange<Integer>(0, samples));
  std::sort(starts.begin(), starts.end());
  Chart ch(0, 100);
  ch.c.SetBounds(0, 0, 120, 150);  // 60 pixel columns: 30 to 70 blocks each
  ch.c.ForceRange(1, 0, 0, static_cast<Double>(n - 1), 100);
  double y = 50;
  size_t next = 0;  // the next run of gaps in the period
  int gapLeft = 0;
  for (Integer i = 0; i < n; ++i) {
    const Integer b = i / TItemIndex::kBlock % period, k = i % TItemIndex::kBlock;
    if (i % samples == 0) next = 0;
    const int step = steps[static_cast<size_t>((k + 7 * b) % TItemIndex::kBlock)];
    y = std::clamp(y + 0.01 * step + 0.1 * drifts[static_cast<size_t>(b)] / TItemIndex::kBlock,
                   10.0, 90.0);
    for (; next < starts.size() && starts[next] <= i % samples; ++next) gapLeft = run;
    const double v = i > 0 && gapLeft > 0 ? kNan : y;
    if (gapLeft > 0) --gapLeft;
    if (i == 0)
      ch.c.MoveTo(0, v);
    else
      ch.c.DrawTo(static_cast<Double>(i), v);
  }
  ch.Show();
  RC_LOG() << ch.c.KeptExtentsForTesting() << " of " << blocks << " blocks keep extents";
  RC_ASSERT(ch.c.KeptExtentsForTesting() <= blocks / 2);
  RC_ASSERT(FirstDifference(ThenPlain(ch.c)) == "");
}
