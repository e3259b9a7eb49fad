// Column runs (DOV_zodoza_columns.cpp): a line's stretch in one pixel column, of a few points,
// a block or many blocks, ending before a gap or a move keeps its last point, found from the
// stretch's own points alone. Every picture must be the plain one.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>

#include "DOV_zodoza.h"
#include "support_dense.h"

using namespace rendertest;

// A block of the index in one pixel column whose last point is its lowest or highest, reached
// only by the last two: that pixel is painted only where the line goes on from it to another
// pixel. The
// block after it ends the line (a gap or a move) after none, some or all of its points on that
// pixel, or goes on elsewhere first.
TEST(ChartDensePlot, ColumnStretchesBeforeABreakKeepTheirLastPoint) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct Case {
    const char* Name;
    std::function<void(TCustomZOdoza&, double)> After;  // given the last point's y
  } cases[] = {
      {"a gap", [&](TCustomZOdoza& c, double) { c.DrawTo(50.0, nan); }},
      {"the same pixel, then a gap",
       [&](TCustomZOdoza& c, double y) {
         c.DrawTo(50.0, y);
         c.DrawTo(50.0, y);
         c.DrawTo(50.0, nan);
       }},
      {"a mark and the same pixel, then a gap",
       [&](TCustomZOdoza& c, double y) {
         c.MarkAt(50.0, y, static_cast<Byte>(10));
         c.DrawTo(50.0, y);
         c.DrawTo(50.0, nan);
       }},
      {"a move", [](TCustomZOdoza& c, double) { c.MoveTo(60.0, 50.0); }},
      {"the same pixel, then a move",
       [](TCustomZOdoza& c, double y) {
         c.DrawTo(50.0, y);
         c.MoveTo(60.0, 50.0);
       }},
      {"the same pixel, another one, then a gap",
       [&](TCustomZOdoza& c, double y) {
         c.DrawTo(50.0, y);
         c.DrawTo(52.0, y + 3);
         c.DrawTo(50.0, nan);
       }},
      {"another pixel in the same column, then a gap",
       [&](TCustomZOdoza& c, double y) {
         c.DrawTo(50.0, y + 4);
         c.DrawTo(50.0, nan);
       }},
      // A curve fed in pieces: the line starts again where it ended.
      {"a move to the last point, the line going on",
       [&](TCustomZOdoza& c, double y) {
         c.MoveTo(50.0, y);
         c.DrawTo(50.0, y);
         c.DrawTo(50.0, y + 4);
       }},
      {"a move to the last point, the line staying on it, then a gap",
       [&](TCustomZOdoza& c, double y) {
         c.MoveTo(50.0, y);
         c.DrawTo(50.0, y);
         c.DrawTo(50.0, nan);
       }},
      {"a move to the last point, the line staying on it long, then a gap",
       [&](TCustomZOdoza& c, double y) {
         c.MoveTo(50.0, y);
         for (int i = 0; i < 40; ++i) c.DrawTo(50.0, y);
         c.DrawTo(50.0, nan);
       }},
      {"a move to the last point, then a gap",
       [&](TCustomZOdoza& c, double y) {
         c.MoveTo(50.0, y);
         c.DrawTo(50.0, nan);
       }},
      {"a move to the last point, the line staying on it to its block's end, then a gap",
       [&](TCustomZOdoza& c, double y) {
         c.MoveTo(50.0, y);
         while (c.NumItems() % TItemIndex::kBlock != 0) c.DrawTo(50.0, y);
         c.DrawTo(50.0, nan);
       }},
      {"a move to the last point, the line staying on it, a gap, then points elsewhere",
       [&](TCustomZOdoza& c, double y) {
         c.MoveTo(50.0, y);
         for (int i = 0; i < 20; ++i) c.DrawTo(50.0, y);
         c.DrawTo(50.0, nan);
         for (int i = 0; i < 40; ++i) c.DrawTo(52.0, y + 4);
       }},
  };
  for (const Case& k : cases) {
    for (const bool lowest : {true, false})
    for (const bool near : {false, true}) {
      SCOPED_TRACE(std::string(k.Name) + (lowest ? ", after its lowest" : ", after its highest") +
                   (near ? ", the line then going on in the next columns" : ""));
      const Pictures p = PaintBothWays([&](TCustomZOdoza& c) {
        c.MoveTo(40.0, 50.0);
        while (c.NumItems() % TItemIndex::kBlock != 0) c.DrawTo(45.0, 45.0 + c.NumItems() % 9);
        // A block in column 50 swinging between 45 and 60, its last two points beyond both
        // (the segment between them paints nothing).
        for (Integer i = 0; i + 2 < TItemIndex::kBlock; ++i) c.DrawTo(50.0, i % 2 == 0 ? 45.0 : 60.0);
        const double last = lowest ? 35.0 : 70.0;
        c.DrawTo(50.0, last);
        c.DrawTo(50.0, last);
        k.After(c, last);
        // The block holding the break over a few pixel columns, or over many.
        for (int i = 0; near && c.NumItems() % TItemIndex::kBlock != 0; ++i)
          c.DrawTo(50.0 + i * 0.01, 40.0 + i % 5);
        c.DrawTo(70.0, 40.0);
        for (int i = 0; i < 200; ++i) c.DrawTo(70.0 + i * 0.1, 40.0 + i % 5);
      });
      EXPECT_EQ(FirstDifference(p), "");
    }
  }
}

TEST(ChartDensePlot, ALongColumnStretchBeforeABreakFindsItsLastPointFromItsOwnPointsAlone) {
  // A line in one pixel column for a few blocks or many, swinging between two rows, then a
  // sub-block ending at F (its lowest or highest row), then a gap: F is painted where one of the
  // stretch's points before the last ones on F lies on F. The stretch starts in a block's first
  // sub-block (the points before lie in the column beside, the first of them on F's row) and
  // ends with a whole sub-block; its pieces are judged from their bounds (many pieces are
  // merged two by two), the one holding the end of its last points on F from its records.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  using TSpans = std::vector<std::pair<Integer, Integer>>;
  constexpr Integer B = TItemIndex::kBlock;
  const struct Case {
    const char* Name;
    Integer Blocks;   // the whole blocks after the first one
    TSpans OnF;       // the places on F before the last sub-block (from the first block's start)
    const char* Tail;  // the last sub-block: F on F, s swinging
  } cases[] = {
      {"none on F (one in the column beside, in the stretch's first block)", 2, {},
       "ssssssssssssssFF"},
      {"its first point", 2, {{8, 9}}, "ssssssssssssssFF"},
      {"the last point of a sub-block in its first block", 2, {{47, 48}}, "ssssssssssssssFF"},
      {"its first block's last point", 2, {{63, 64}}, "ssssssssssssssFF"},
      {"a point in a whole block", 2, {{B + 30, B + 31}}, "ssssssssssssssFF"},
      {"a whole block on F before one off it, its last sub-block on F", 2, {{B, 2 * B}},
       "FFFFFFFFFFFFFFFF"},
      {"its last sub-block ending on F, on F before too", 2, {}, "FFFFFFsFFFFFFFFF"},
      {"its last sub-block on F whole", 2, {}, "FFFFFFFFFFFFFFFF"},
      {"the point before the last of the block before its last sub-block", 2,
       {{3 * B - 2, 3 * B - 1}}, "FFFFFFFFFFFFFFFF"},
      {"on F from within its first piece's second sub-block to the end", 2, {{20, 3 * B}},
       "FFFFFFFFFFFFFFFF"},
      {"many pieces, on F from within merged ones to the end, and before", 40,
       {{30 * B + 20, 30 * B + 21}, {30 * B + 51, 41 * B}}, "FFFFFFFFFFFFFFFF"},
      {"many pieces, none on F", 40, {}, "FFFFFFFFFFFFFFFF"},
  };
  for (const Case& k : cases) {
    for (const bool lowest : {true, false}) {
      SCOPED_TRACE(std::string(k.Name) + (lowest ? ", F its lowest" : ", F its highest"));
      const double f = lowest ? 35.0 : 70.0;
      const auto OnF = [&](Integer At) {
        return std::any_of(k.OnF.begin(), k.OnF.end(),
                           [&](const auto& Span) { return At >= Span.first && At < Span.second; });
      };
      const Pictures p = PaintBothWays([&](TCustomZOdoza& c) {
        c.MoveTo(40.0, 50.0);
        while (c.NumItems() % B != 0) c.DrawTo(45.0, 45.0 + c.NumItems() % 9);
        for (Integer i = 0; i < 8; ++i) c.DrawTo(49.0, i == 0 ? f : 52.0);
        for (Integer i = 8; i < (k.Blocks + 1) * B; ++i)
          c.DrawTo(50.0, OnF(i) ? f : i % 2 == 0 ? 45.0 : 60.0);
        for (Integer i = 0; i < TItemIndex::kSub; ++i)
          c.DrawTo(50.0, k.Tail[i] == 'F' ? f : i % 2 == 0 ? 45.0 : 60.0);
        c.DrawTo(50.0, nan);
        // The block holding the gap lies over a few columns: it is taken in pieces.
        for (int i = 0; c.NumItems() % B != 0; ++i) c.DrawTo(50.0 + i * 0.01, 40.0 + i % 5);
        c.DrawTo(70.0, 40.0);
        for (int i = 0; i < 200; ++i) c.DrawTo(70.0 + i * 0.1, 40.0 + i % 5);
      });
      EXPECT_EQ(FirstDifference(p), "");
    }
  }
}
