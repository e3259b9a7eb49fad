// Changing the layers' ranges as a whole (DOV_zodoza_ranges.cpp): the automatic fit to the data
// with its margin and minimum range, unusable ranges and logarithmic ends below the floor
// refused (the chart still painting its axes), joined layers, zero spans widened, and the
// confinement that pans back or cuts.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "DOV_zodoza.h"
#include "support_render.h"

using namespace rendertest;

// ---- ranges and automatic scaling --------------------------------------------------------------
namespace {
struct Ranges {
  Double xLo, xHi, yLo, yHi;
};
Ranges RangesOf(const TCustomZOdoza& c, Integer Layer) {
  return {c.GetScalePropsX(Layer)->RangeLow(), c.GetScalePropsX(Layer)->RangeHigh(),
          c.GetScalePropsY(Layer)->RangeLow(), c.GetScalePropsY(Layer)->RangeHigh()};
}
}  // namespace

TEST(ChartRanges, AutoRangeFitsTheDataWithMarginAndMinimumRange) {
  {
    Chart ch;
    ch.c.Line(1.0, 5.0, 10.0, 50.0);
    ch.c.AutoRange(1, 0);
    const Ranges r = RangesOf(ch.c, 1);
    EXPECT_DOUBLE_EQ(r.xLo, 1);
    EXPECT_DOUBLE_EQ(r.xHi, 10);
    EXPECT_DOUBLE_EQ(r.yLo, 5);
    EXPECT_DOUBLE_EQ(r.yHi, 50);
    ch.c.AutoRange(1, 10);
    const Ranges m = RangesOf(ch.c, 1);
    EXPECT_NEAR(m.xLo, 0.1, 1e-12);
    EXPECT_NEAR(m.xHi, 10.9, 1e-12);
    EXPECT_NEAR(m.yLo, 0.5, 1e-12);
    EXPECT_NEAR(m.yHi, 54.5, 1e-12);
  }
  {
    Chart ch;
    ch.c.MarkAt(3.0, 7.0, 1);
    ch.c.AutoRange(1, 0);
    const Ranges r = RangesOf(ch.c, 1);
    EXPECT_EQ(r.xLo, 2);
    EXPECT_EQ(r.xHi, 4);
    EXPECT_EQ(r.yLo, 6);
    EXPECT_EQ(r.yHi, 8);
  }
  {
    Chart ch(1, 10);
    ch.c.AutoRange(1, 0);  // empty layer
    EXPECT_EQ(RangesOf(ch.c, 1).xLo, -1);
    EXPECT_EQ(RangesOf(ch.c, 1).yHi, 1);
  }
  {
    Chart ch(1, 100);
    ch.c.GetScalePropsX(1)->SetLogAx(true);
    ch.c.Line(1.0, 1.0, 100.0, 2.0);
    ch.c.AutoRange(1, 10);
    EXPECT_NEAR(RangesOf(ch.c, 1).xLo, 0.631, 1e-3);
    EXPECT_NEAR(RangesOf(ch.c, 1).xHi, 158.5, 0.1);
  }
  {
    Chart ch;
    ch.c.Line(100.0, 100.0, 101.0, 101.0);
    ch.c.AutoRange(1, 0, 10);
    EXPECT_NEAR(RangesOf(ch.c, 1).xLo, 89.95, 1e-9);
    EXPECT_NEAR(RangesOf(ch.c, 1).xHi, 111.05, 1e-9);
  }
  {
    Chart ch;
    ch.c.Line(1.0, 5.0, 10.0, 50.0);
    ch.c.AutoRangeXOnly(1, 0);
    EXPECT_EQ(RangesOf(ch.c, 1).yLo, 0);
    EXPECT_EQ(RangesOf(ch.c, 1).yHi, 10);
    EXPECT_EQ(RangesOf(ch.c, 1).xHi, 10);
    EXPECT_EQ(RangesOf(ch.c, 1).xLo, 1);
  }
}

TEST(ChartRanges, UnusableRangesAndLogarithmicEndsBelowTheFloorAreRefused) {
  constexpr Double nan = std::numeric_limits<Double>::quiet_NaN();
  constexpr Double inf = std::numeric_limits<Double>::infinity();
  // Y logarithmic over 1 ... 100, a line down to 1e-120, AutoRange of Layer with a 5 % margin.
  const auto AutoRangeBelowTheFloor = [](Integer Layer) {
    return [Layer](TCustomZOdoza& c) {
      c.ForceRange(1, 0, 1, 10, 100);
      c.GetScalePropsY(1)->SetLogAx(true);
      c.Line(0.0, 1e-120, 10.0, 1.0);
      c.AutoRange(Layer, 5);
    };
  };
  // Each action on a chart with both axes 0 ... 10: an end that is not finite or a span that
  // overflows leaves that axis as it was, and the chart still paints its axes.
  struct Case {
    const char* Name;
    std::function<void(TCustomZOdoza&)> Act;
    Ranges Want;
    bool LogY = false;
  } cases[] = {
      // (A call an axis refuses sets neither axis.)
      {"ForceRange NaN", [](TCustomZOdoza& c) { c.ForceRange(1, nan, 2, 10, 8); }, {0, 10, 0, 10}},
      {"ForceRange infinite",
       [](TCustomZOdoza& c) { c.ForceRange(1, 0, 0, inf, 10); },
       {0, 10, 0, 10}},
      {"span overflows",
       [](TCustomZOdoza& c) { c.SetRange(1, -1e308, 0, 1e308, 10); },
       {0, 10, 0, 10}},
      {"RangeHigh NaN",
       [](TCustomZOdoza& c) { c.GetScalePropsX(1)->SetRangeHigh(nan); },
       {0, 10, 0, 10}},
      {"RangeLow infinite",
       [](TCustomZOdoza& c) { c.GetScalePropsX(1)->SetRangeLow(-inf); },
       {0, 10, 0, 10}},
      {"MinRange infinite",
       [](TCustomZOdoza& c) { c.GetScalePropsX(1)->SetMinRngDiff(inf); },
       {0, 10, 0, 10}},
      {"AutoRange over an infinite value",
       [](TCustomZOdoza& c) {
         c.Line(1.0, 1.0, inf, 5.0);
         c.AutoRange(1, 0);
       },
       {0, 10, 1, 5}},
      {"AutoRange margin overflows",
       [](TCustomZOdoza& c) {
         c.Line(-1e308, 1.0, 1e308, 5.0);
         c.AutoRange(1, 10);
       },
       {0, 10, 0.6, 5.4}},
      {"AutoRange of all layers",
       [](TCustomZOdoza& c) {
         c.Line(-1e308, 1.0, 1e308, 5.0);
         c.AutoRange(0, 10);
       },
       {0, 10, 0.6, 5.4}},
      // A logarithmic axis cannot show an end below 1e-100, even before loading has ended.
      {"logarithmic below the floor",
       [](TCustomZOdoza& c) {
         c.ForceRange(1, 0, 1e-300, 10, 1e300);
         c.GetScalePropsY(1)->SetLogAx(true);
       },
       {0, 10, 1e-300, 1e300}},
      {"logarithmic above the floor",
       [](TCustomZOdoza& c) {
         c.ForceRange(1, 0, 1e-100, 10, 1e300);
         c.GetScalePropsY(1)->SetLogAx(true);
       },
       {0, 10, 1e-100, 1e300},
       true},
      // The automatic range takes what it can of data below the floor: down to the floor.
      {"logarithmic AutoRange over data below the floor",
       AutoRangeBelowTheFloor(1),
       {-0.5, 10.5, 1e-100, 1e5},
       true},
      {"logarithmic AutoRange of all layers over data below the floor",
       AutoRangeBelowTheFloor(0),
       {-0.5, 10.5, 1e-100, 1e5},
       true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    Chart ch;
    ch.c.SetStdLayout(rcl_X1Bottom_Y1Left);
    ch.c.ForceRange(1, 0, 0, 10, 10);
    k.Act(ch.c);
    ch.Show();
    const Ranges r = RangesOf(ch.c, 1);
    EXPECT_EQ(r.xLo, k.Want.xLo);
    EXPECT_EQ(r.xHi, k.Want.xHi);
    EXPECT_NEAR(r.yLo, k.Want.yLo, 1e-12 * std::fabs(k.Want.yLo));
    EXPECT_NEAR(r.yHi, k.Want.yHi, 1e-12 * std::fabs(k.Want.yHi));
    EXPECT_EQ(ch.c.GetScalePropsY(1)->Logarithmic(), k.LogY);
    EXPECT_EQ(ch.c.HelperScaleX(1)->RangeHigh(), k.Want.xHi);
  }
}

TEST(ChartRanges, AllLayersPoolJoinedExtentsIntoTheirMasters) {
  Chart ch;
  ch.c.Line(0.0, 0.0, 10.0, 1.0);
  ch.c.SetActiveLayer(2);
  ch.c.Line(20.0, 0.0, 30.0, 1.0);
  ch.c.SetLayerVisib(2, true);
  ch.c.JointLayers()->SetControlledLayerX(2, 1);
  ch.c.AutoRange(0, 5);
  const Ranges a = RangesOf(ch.c, 1), b = RangesOf(ch.c, 2);
  EXPECT_DOUBLE_EQ(a.xLo, -1.5);
  EXPECT_DOUBLE_EQ(a.xHi, 31.5);
  EXPECT_EQ(b.xLo, a.xLo);
  EXPECT_EQ(b.xHi, a.xHi);
}

TEST(ChartRanges, SetRangeWidensZeroSpansAndKeepsJoinedAxes) {
  Chart ch;
  ch.c.SetRange(1, 0, 0, 0, 0);
  EXPECT_DOUBLE_EQ(RangesOf(ch.c, 1).xLo, -5e-11);
  EXPECT_DOUBLE_EQ(RangesOf(ch.c, 1).yHi, 5e-11);
  ch.c.SetRange(1, 0, 0, 10, 10);
  ch.c.JointLayers()->SetControlledLayerX(2, 1);
  ch.c.SetRange(2, 50, 50, 60, 60);
  EXPECT_EQ(RangesOf(ch.c, 2).xLo, 0);
  EXPECT_EQ(RangesOf(ch.c, 2).xHi, 10);
  EXPECT_EQ(RangesOf(ch.c, 2).yLo, 50);
  EXPECT_EQ(RangesOf(ch.c, 2).yHi, 60);
}

TEST(ChartRanges, ConfinementPansBackOrCuts) {
  for (const TMouseActMode mode : {maPan, maZoom}) {
    Chart ch;
    ch.c.SetMouseAction(mode);
    ch.c.ConfineZoomRange(0, 0, 100, 100);
    ch.c.ForceRange(1, -10, 10, 40, 20, false, true);
    EXPECT_EQ(RangesOf(ch.c, 1).xLo, 0) << mode;
    EXPECT_EQ(RangesOf(ch.c, 1).xHi, mode == maPan ? 50 : 40) << mode;
  }
}
