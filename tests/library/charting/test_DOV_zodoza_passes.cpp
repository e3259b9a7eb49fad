// Stretches of a dense run passed by the display list's index (DOV_zodoza_passes.cpp): a million
// samples seen whole, zoomed and panned, and edited; summaries and marks' rows kept from the
// paint before following their changed points; the marks of a column stretch drawn in their own
// shape, and the pieces of a block over two pixel columns in the block's pen and mark. Every
// picture must be the plain one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>

#include "DOV_zodoza.h"
#include "support_dense.h"

using namespace rendertest;

// A line with a mark at every point, most of its blocks over two pixel columns, painted, then
// every few points moved to heights of their own (in place, or by an append to the last block):
// what was kept of the blocks from their points before (their sub-blocks, their marks' rows)
// is not what the next paint draws from.
TEST(ChartDensePlot, KeptBlocksFollowTheirPointsWhenTheyChange) {
  for (const bool append : {false, true}) {
    SCOPED_TRACE(append ? "points appended" : "points moved");
    Chart ch(0, 100);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0, 1);
    double y = 50;
    const int n = 8000 - (append ? 7 : 0);  // the last block then takes the appended points
    for (int i = 0; i < n; ++i) {
      y = std::clamp(y + (u(rng) - 0.5), 5.0, 95.0);
      const double x = i * 100.0 / 8000;
      if (i == 0) ch.c.MoveTo(x, y);
      else ch.c.DrawTo(x, y);
      ch.c.MarkAt(x, y, static_cast<Byte>(10));
    }
    ch.Show();
    ch.c.SetSuppressPaint(true);
    if (append) {
      for (int i = n; i < 8000; ++i) {
        ch.c.DrawTo(i * 100.0 / 8000, 20 + 60 * u(rng));
        ch.c.MarkAt(i * 100.0 / 8000, 20 + 60 * u(rng), static_cast<Byte>(10));
      }
    } else {
      for (Integer i = 100; i < ch.c.NumItems(); i += 7) {
        TrcChartItem it = ch.c.GetChartItem(i);
        it.y = 20 + 60 * u(rng);
        ch.c.SetChartItem(i, it);
      }
    }
    ch.c.SetSuppressPaint(false);
    EXPECT_EQ(FirstDifference(ThenPlain(ch.c)), "");
  }
}

TEST(ChartDensePlot, AColumnsMarksKeepTheirShapeWhateverMarkFollows) {
  // A block of line points and marks about one pixel column, a block starting with a point and
  // a mark in it and going on with line points (its marks wait to be drawn with the column's
  // until a mark follows), then at the list's end a mark of another shape, taken from its
  // record, and a line point in another column: the column's marks are drawn in their own
  // shape, whatever mark the run took since.
  constexpr Integer B = TItemIndex::kBlock;
  const struct Case {
    const char* Name;
    Byte First, Then;  // the marks' codes
    double ThenX, ThenY;  // where the last mark lies
  } cases[] = {
      {"a smaller shape after, in the column", 8, 10, 47.11, 77.4},
      {"a larger shape after, in the column", 10, 8, 47.11, 77.4},
      {"another shape in the column beside", 8, 10, 47.6, 60.0},
      {"another shape beyond the range", 8, 10, 47.11, 150.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    const Pictures p = PaintBothWays([&](TCustomZOdoza& c) {
      c.SetDataCol(kTeal);
      for (Integer i = 0; c.NumItems() < B; ++i) {
        const double x = 47.1377 + i * 2.342e-3, y = 25.0 + (i * 37) % 55;
        c.DrawTo(x, y);
        c.MarkAt(x, y, k.First);
      }
      c.DrawTo(47.2127, 75.47);
      c.MarkAt(47.2127, 75.47, k.First);
      for (Integer i = 0; c.NumItems() < 2 * B; ++i) c.DrawTo(47.2127, 58.9 - i * 0.02);
      c.DrawTo(47.2127, 57.1);
      c.MarkAt(k.ThenX, k.ThenY, k.Then);
      c.DrawTo(47.01, 24.5);
    });
    EXPECT_EQ(FirstDifference(p), "");
  }
}

TEST(ChartDensePlot, APieceStartingWithASubBlockOfOneKindKeepsTheBlocksPenAndMark) {
  // A block over two pixel columns whose first sub-block lies in one column whole and holds
  // line points only or marks only, then in that column a point of the other kind, then a line
  // point in the column beside: the piece in the first column starts from the sub-block kept
  // and goes on with the other records, in the block's pen and mark.
  constexpr Integer B = TItemIndex::kBlock, Sub = TItemIndex::kSub;
  const struct Case {
    const char* Name;
    bool LinesFirst;  // the first sub-block: line points (else marks)
    Integer Width;
    TPenStyle Style;
    Byte Mark;
  } cases[] = {
      {"line points, then a mark", true, 1, psSolid, 10},
      {"line points, then a filled mark", true, 1, psSolid, 8},
      {"line points, then a mark, a wide pen", true, 2, psSolid, 10},
      {"marks, then line points", false, 1, psSolid, 10},
      {"marks, then line points, a dashed pen", false, 1, psDash, 10},
      {"marks, then line points, a wide dashed pen", false, 3, psDash, 10},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    const Pictures p = PaintBothWays([&](TCustomZOdoza& c) {
      c.SetLineWid(k.Width);
      c.SetPenStyle(k.Style);
      constexpr double x = 4.5523743794631164;
      for (Integer i = 0; c.NumItems() < B; ++i) c.DrawTo(x, 31.07 + 0.0258 * i);
      for (Integer i = 0; i < Sub; ++i) {
        if (k.LinesFirst)
          c.DrawTo(x, 32.7 + 0.0258 * i);
        else
          c.MarkAt(x, 20.0 + 3.0 * i, k.Mark);
      }
      if (k.LinesFirst) {
        c.MarkAt(x, 30.2, k.Mark);
      } else {
        c.DrawTo(x, 33.5);
        c.DrawTo(x, 36.0);
      }
      c.DrawTo(4.15, 78.0);
    });
    EXPECT_EQ(FirstDifference(p), "");
  }
}

// The display list's index lets a dense run pass the stretches of a long series that lie beyond
// the picture and draw those that lie in one pixel column without their records. On a million
// samples of the noise plot (a line and an open square at each), whatever part is in view and
// after items the index knows are moved, deleted or added, the picture must be the plain one.
// Each case paints with the shortcuts first (the index and the marks' rows are then worked out
// for the view), makes its change, and compares.
TEST(ChartDensePlot, IndexedPaintFollowsViewsAndEdits) {
  constexpr int kSamples = 1000000;
  Chart ch(0, 100);
  ch.c.SetAllocSize(2 * kSamples);
  std::uint32_t s = 12345;
  const auto Noise = [&s] {
    s = s * 1664525u + 1013904223u;
    return 30 + 40.0 * (s >> 8) / double(1u << 24);
  };
  const auto Sample = [&](double x) {
    const double y = Noise();
    if (x == 0)
      ch.c.MoveTo(x, y);
    else
      ch.c.DrawTo(x, y);
    ch.c.MarkAt(x, y, static_cast<Byte>(10));
  };
  for (int i = 0; i < kSamples; ++i) Sample(i);
  ch.Show();

  struct View {
    double XLo, XHi, YLo, YHi;
  };
  const double last = kSamples - 1, mid = last / 2;
  // The edits are looked at in a tenth of the series (still some 300 samples per pixel column),
  // where the plain picture takes a tenth of the time.
  const View whole{0, last, 0, 100}, tenth{mid - last / 20, mid + last / 20, 0, 100},
      narrow{mid - 0.5, mid + 0.5, 0, 100}, end{last - last / 20, last + 5000, 0, 100};
  // A line point (even index) and a mark (odd index) in the middle of the series.
  const Integer point = kSamples, mark = kSamples + 41;
  const struct Case {
    const char* Name;
    View V;
    std::function<void(TCustomZOdoza&)> Edit;
  } cases[] = {
      {"the whole series", whole, nullptr},
      {"panned by 1 %", {last / 100, last * 1.01, 0, 100}, nullptr},
      {"zoomed to a tenth", tenth, nullptr},
      {"zoomed to a thousandth", {mid - last / 2000, mid + last / 2000, 0, 100}, nullptr},
      {"zoomed to a millionth", narrow, nullptr},
      {"zoomed to a millionth and panned", {mid + 0.3, mid + 1.3, 0, 100}, nullptr},
      {"zoomed in Y as well", {mid - 200, mid + 200, 49, 51}, nullptr},
      {"the series below the view", {0, last, 75, 100}, nullptr},
      {"the series starting inside the view", {-last / 100, last / 50, 0, 100}, nullptr},
      {"a line point moved", tenth,
       [&](TCustomZOdoza& c) {
         TrcChartItem it = c.GetChartItem(point);
         it.y = 95;
         c.SetChartItem(point, it);
       }},
      {"a mark moved", tenth,
       [&](TCustomZOdoza& c) {
         TrcChartItem it = c.GetItemParams(mark);
         it.y = 5;
         c.SetItemParams(mark, it);
       }},
      {"a point moved beyond the view", narrow,
       [&](TCustomZOdoza& c) { c.ScaleItem(point + 2, 1, -mid / 2, 1, 0); }},
      {"a point moved into the view", narrow,
       [&](TCustomZOdoza& c) { c.ScaleItem(point / 2, 1, mid / 2, 1, 0); }},
      {"the moved line point removed", tenth, [&](TCustomZOdoza& c) { c.RemoveItem(point); }},
      {"the last item removed", end, [](TCustomZOdoza& c) { c.RemoveLastItem(); }},
      {"an item in another colour", tenth,
       [&](TCustomZOdoza& c) {
         TrcChartItem it = c.GetChartItem(point + 100);
         it.Color = kRed;
         c.SetChartItem(point + 100, it);
       }},
      {"items put into a hidden class", tenth,
       [&](TCustomZOdoza& c) {
         c.SetClassVisib(7, false);
         c.MarkItemsInWindow(mid - 30000, 0, mid + 30000, 100, tkEverything, 7);
       }},
      {"samples added", end,
       [&](TCustomZOdoza&) {
         for (int i = 0; i < 5000; ++i) Sample(kSamples + i);
       }},
      {"a relative line after a column's last line points", end,
       [&](TCustomZOdoza& c) {
         // In one pixel column, a block of the index that ends with two line points after its
         // last mark (one that leaves the pen where it is); the relative line starts the next
         // block from where the line point before that mark left the pen.
         const double x = last + 4990;
         const Byte cross = 1;
         if (c.NumItems() % 2 != 0) c.MarkAt(x, 40.0, cross);
         for (int k = 0; k < 128 || c.NumItems() % TItemIndex::kBlock != TItemIndex::kBlock - 2;
              ++k) {
           c.DrawTo(x, k % 2 == 0 ? 40.0 : 60.0);
           c.MarkAt(x, k % 2 == 0 ? 40.0 : 60.0, cross);
         }
         c.DrawTo(x, 50.0);
         c.DrawTo(x, 45.0);
         c.DrawToRelPix(-40, -30);
       }},
      {"a line alone added, then a relative line", {last, last + 120000, 0, 100},
       [&](TCustomZOdoza& c) {
         // Its batches of points restart in the middle of blocks; the relative line starts
         // where the last restart left the pen.
         for (int i = 0; i < 300000; ++i) c.DrawTo(last + 10000 + i / 3.0, Noise());
         c.DrawToRelPix(20, 60);
       }},
      {"every item scaled", tenth, [](TCustomZOdoza& c) { c.ScaleAllItems(1, 0, 0.5, 25); }},
      {"the items of another chart copied in", tenth,
       [&](TCustomZOdoza& c) {
         Chart other(0, 100);
         for (int i = 0; i < 100000; ++i) {
           other.c.DrawTo(static_cast<double>(i), 0.5 * Noise() + 10);
           other.c.MarkAt(static_cast<double>(i), 40.0, static_cast<Byte>(10));
         }
         other.c.ForceRange(1, 0, 0, last, 100);
         c.Assign(&other.c);
         c.SetSuppressPaint(false);  // the copy paints as its never shown source does not
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    ch.c.SetDrawShortcutsForTesting(true);
    ch.c.SetSuppressPaint(true);
    ch.c.ForceRange(1, k.V.XLo, k.V.YLo, k.V.XHi, k.V.YHi);
    ch.c.SetSuppressPaint(false);
    if (k.Edit) {
      k.Edit(ch.c);
      ch.c.Repaint();
    }
    EXPECT_EQ(FirstDifference(ThenPlain(ch.c)), "");
  }
}
