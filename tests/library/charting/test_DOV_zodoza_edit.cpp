// Reading, changing, searching and removing data items of a chart after they were appended.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <array>
#include <cmath>
#include <tuple>
#include <vector>

#include "DOV_zodoza.h"
#include "support_chart.h"

namespace {

constexpr Double kNoneFound = 1.3038404810405297e154;

// 400 x 300, margins 50/10/20/30, axes 0 ... 10; items: a move, two marks, a line.
struct Items {
  TCustomZOdoza c{nullptr};
  Items() {
    LayOutTestChart(c);
    c.MoveTo(1.0, 1.0);          // 0
    c.MarkAt(3.0, 3.0, 10);      // 1
    c.MarkAt(5.0, 3.0, 10);      // 2
    c.Line(2.0, 8.0, 4.0, 9.0);  // 3
  }
};

TEST(ChartItemSearch, NearestItemRules) {
  Items t;
  Double d = 0;
  // Equal distance: the lower index.
  EXPECT_EQ(t.c.FindNearestItemReal(4, 3, tkEverything, 255, d), 1);
  EXPECT_DOUBLE_EQ(d, 1);
  // tkNotMoveTo never gives the move; tkNone nothing.
  EXPECT_EQ(t.c.FindNearestItemReal(1, 1, tkNotMoveTo, 255, d), 1);
  EXPECT_EQ(t.c.FindNearestItemReal(1, 1, tkNone, 255, d), -1);
  EXPECT_DOUBLE_EQ(d, kNoneFound);
  EXPECT_EQ(t.c.FindNearestItemReal(1, 1, tkLine, 255, d), 3);
  // A class that no item has.
  EXPECT_EQ(t.c.FindNearestItemReal(1, 1, tkEverything, 7, d), -1);
  // Hidden layers are skipped only when asked.
  t.c.SetLayerVisib(1, false);
  EXPECT_EQ(t.c.FindNearestItemReal(1, 1, tkEverything, 255, true, d), -1);
  EXPECT_EQ(t.c.FindNearestItemReal(1, 1, tkEverything, 255, false, d), 0);
  // In pixels: the axes are 340 x 250 pixels for 10 units, so (5, 3) is nearer along Y.
  t.c.SetLayerVisib(1, true);
  EXPECT_EQ(t.c.FindNearestItemScreen(4.9, 3.0, tkMarkAt, 255, d), 2);
  EXPECT_EQ(t.c.FindNearestItemAlongAxis(2.9, atXAxis, tkEverything, 255, d), 1);
  EXPECT_EQ(t.c.FindNearestItemAlongAxis(8.5, atYAxis, tkEverything, 255, d), 3);
  EXPECT_EQ(t.c.FindNearestItemAlongAxis(8.5, atZAxis, tkEverything, 255, d), -1);
}

TEST(ChartItemEdit, ClassesColoursScalingAndParams) {
  Items t;
  EXPECT_EQ(t.c.MarkItemsInWindow(6, 4, 2, 2, tkMarkAt, 5), 2);  // bounds put in order
  EXPECT_EQ(t.c.MarkItemsInWindow(0, 0, 10, 10, tkMarkAt, 255), 0);
  t.c.NewColorOfClassItems(0x00FF00, 5);
  EXPECT_EQ(t.c.GetItemParams(1).Color, 0x00FF00);
  EXPECT_NE(t.c.GetItemParams(3).Color, 0x00FF00);
  t.c.MarkAllItems(tkNotMoveTo, 9);
  EXPECT_EQ(t.c.GetItemParams(0).ItemClass, 0);
  EXPECT_EQ(t.c.GetItemParams(3).ItemClass, 9);

  t.c.ScaleAllItems(2, 1, 3, -1);
  EXPECT_DOUBLE_EQ(t.c.GetItemParams(1).x, 7);
  EXPECT_DOUBLE_EQ(t.c.GetItemParams(1).y, 8);
  EXPECT_DOUBLE_EQ(t.c.GetItemParams(3).x2, 9);  // a line's second point too
  EXPECT_DOUBLE_EQ(t.c.GetItemParams(3).y2, 26);

  TrcChartItem it = t.c.GetItemParams(0);
  it.ItemKind = tkMarkAt;
  t.c.SetItemParams(0, it);
  EXPECT_EQ(t.c.GetItemCount(tkMarkAt), 3);
  EXPECT_EQ(t.c.GetItemCount(tkMoveTo), 0);
  it.ItemKind = tkEverything;  // refused
  t.c.SetItemParams(0, it);
  EXPECT_EQ(t.c.GetItemParams(0).ItemKind, tkMarkAt);
  // Outside the items: an empty record, no change.
  EXPECT_EQ(t.c.GetItemParams(4).ItemKind, tkNone);
  t.c.SetItemParams(-1, it);
  t.c.SetItemParams(4, it);
  EXPECT_EQ(t.c.NumItems(), 4);
}

TEST(ChartItemEdit, Removal) {
  Items t;
  t.c.RemoveItem(4);  // out of range: nothing
  t.c.RemoveItem(-1);
  EXPECT_EQ(t.c.NumItems(), 4);
  t.c.RemoveItem(1);
  EXPECT_EQ(t.c.NumItems(), 3);
  EXPECT_DOUBLE_EQ(t.c.GetItemParams(1).x, 5);
  EXPECT_EQ(t.c.GetItemCount(tkMarkAt), 1);
  EXPECT_EQ(t.c.GetTypeOfFirstItem(), tkMoveTo);
  EXPECT_EQ(t.c.GetTypeOfLastItem(), tkLine);
  t.c.RemoveLastItem();
  EXPECT_EQ(t.c.GetTypeOfLastItem(), tkMarkAt);
  t.c.RemoveFirstItem();
  t.c.RemoveFirstItem();
  EXPECT_EQ(t.c.NumItems(), 0);
  EXPECT_EQ(t.c.NumAllocData(), 0);
  EXPECT_EQ(t.c.GetTypeOfFirstItem(), tkNone);
  t.c.RemoveLastItem();  // empty: nothing

  Items u;
  TrcChartItem it = u.c.GetItemParams(2);
  it.Layer = 2;
  u.c.SetItemParams(2, it);
  EXPECT_EQ(u.c.RemoveItemsByLayer(2), 1);
  EXPECT_EQ(u.c.NumItems(), 3);
  u.c.MarkAllItems(tkMarkAt, 4);
  EXPECT_EQ(u.c.RemoveItemsByClass(4), 1);
  EXPECT_EQ(u.c.GetTypeOfFirstItem(), tkMoveTo);
  EXPECT_EQ(u.c.GetTypeOfLastItem(), tkLine);
  EXPECT_EQ(u.c.GetItemCount(tkMarkAt), 0);
}

}  // namespace

namespace {

TEST(ChartAnnoSearch, ScreenCoordinatesFollowTheCoordinateMode) {
  Items t;
  TrcChartItem it;
  it.x = 5, it.y = 5, it.x2 = 10, it.y2 = 20;
  Integer wx = 0, wy = 0, wx2 = 0, wy2 = 0;
  t.c.R2M(1, 5, 5, wx, wy);
  t.c.R2M(1, 10, 20, wx2, wy2);
  struct Case {
    TCoordMode Mode;
    Integer x1, y1, x2, y2;
  };
  const Case cases[] = {
      {cmAllWorld, wx, wy, wx2, wy2},         {cmAllScreen, 55, 25, 60, 40},
      {cmWorldMainScreenSec, wx, wy, 60, 40}, {cmScreenMainWorldSec, 55, 25, wx2, wy2},
      {cmXScreenYWorld, 55, wy, 60, wy2},     {cmXWorldYScreen, wx, 25, wx2, 40},
  };
  for (const Case& k : cases) {
    it.CoordMode = k.Mode;
    Integer x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    t.c.ConvertToScreenCoords(it, x1, y1, x2, y2);
    EXPECT_EQ((std::array<Integer, 4>{x1, y1, x2, y2}),
              (std::array<Integer, 4>{k.x1, k.y1, k.x2, k.y2}))
        << int(k.Mode);
  }
}

TEST(ChartAnnoSearch, EachKindIsMeasuredByItsShape) {
  Items t;
  t.c.SetAnnoMode(true);
  t.c.MarkAt(1.0, 1.0, 10);           // 0
  t.c.Line(2.0, 8.0, 8.0, 8.0);       // 1: a horizontal segment
  t.c.Rectangle(6.0, 2.0, 9.0, 4.0);  // 2
  t.c.CursorVert(0.5);                // 3
  t.c.MoveTo(5.0, 5.0);               // 4: never found
  Double d = 0;
  EXPECT_EQ(t.c.FindNearestAnnoElem(5, 8.2, tkEverything, 255, false, d), 1);  // over the line
  EXPECT_EQ(t.c.FindNearestAnnoElem(7, 3, tkEverything, 255, false, d), 2);    // inside: 0
  EXPECT_EQ(d, 0);
  EXPECT_EQ(t.c.FindNearestAnnoElem(0.6, 5, tkEverything, 255, false, d), 3);  // the cursor
  EXPECT_EQ(t.c.FindNearestAnnoElem(1.1, 1.1, tkMarkAt, 255, false, d), 0);
  EXPECT_EQ(t.c.FindNearestAnnoElem(5, 5, tkMoveTo, 255, false, d), -1);
  EXPECT_DOUBLE_EQ(d, kNoneFound);
  t.c.SetLayerVisib(1, false);
  EXPECT_EQ(t.c.FindNearestAnnoElem(7, 3, tkEverything, 255, true, d), -1);
}

// A control-pixel position far beyond the picture: up to 2^1000 (1e301) pixels away on either
// side, a whole multiple of 2^32 pixels away (where a conversion that wraps lands back on the
// picture), or at the limits of the ints and doubles that hold pixels.
rc::Gen<Double> FarPosition() {
  return rc::gen::oneOf(
      rc::gen::element(536870913.0, -536870913.0, 2147483647.0, -2147483647.0, 2147483648.0,
                       -2147483648.0, 9007199254740992.0, -9007199254740992.0),
      rc::gen::map(rc::gen::tuple(rc::gen::inRange(12, 1000), rc::gen::inRange(0, 1000),
                                  rc::gen::element(-1.0, 1.0)),
                   [](std::tuple<int, int, Double> t) {
                     return std::get<2>(t) *
                            std::ldexp(1 + std::get<1>(t) / 1000.0, std::get<0>(t));
                   }),
      rc::gen::map(rc::gen::pair(rc::gen::inRange(-4, 5), rc::gen::inRange(0, 400)),
                   [](std::pair<int, int> p) {
                     return (p.first == 0 ? 1 : p.first) * 4294967296.0 + p.second;
                   }));
}

// A chart the pointer moves over with its left button down.
struct TPointerChart : TCustomZOdoza {
  TPointerChart() : TCustomZOdoza(nullptr) {}
  void Drag(int X, int Y) { MouseMove(ssLeft, X, Y); }
};

// What the pointer finds is what is drawn where it points: with one annotation and one text
// label on the picture and one of each far off it (placed in control pixels or in world
// units, beyond an int's range, or whole turns of 2^32 pixels away), a click anywhere on the
// data area finds the annotation drawn there, at its distance from the click within a pixel
// and a half, and a drag from there takes the label drawn there.
RC_GTEST_PROP(ChartAnnotations, TheClickFindsWhatIsDrawnWhereverTheOthersLie, ()) {
  TPointerChart c;
  LayOutTestChart(c);
  c.SetAnnoMode(true);
  const Double ax = *rc::gen::inRange(0, 1001) / 100.0, ay = *rc::gen::inRange(0, 1001) / 100.0;
  c.MarkAt(ax, ay, 10);
  // The far one: a mark, a line or a rectangle, in control pixels, world units or both.
  const int kind = *rc::gen::inRange(0, 3);
  const auto mode = *rc::gen::element(cmAllScreen, cmAllWorld, cmXScreenYWorld, cmXWorldYScreen);
  const Double fx = *FarPosition(), fy = *FarPosition();
  const Double dx = *rc::gen::inRange(0, 50), dy = *rc::gen::inRange(0, 50);
  if (kind == 0)
    c.MarkAt(1.0, 1.0, 10);
  else if (kind == 1)
    c.Line(1.0, 1.0, 2.0, 2.0);
  else
    c.Rectangle(1.0, 1.0, 2.0, 2.0);
  TrcChartItem far = c.GetAnnoItem(1);
  far.CoordMode = mode;
  // World units give the same pixels: 34 per unit across, 25 upwards.
  const bool worldX = mode == cmAllWorld || mode == cmXWorldYScreen,
             worldY = mode == cmAllWorld || mode == cmXScreenYWorld;
  far.x = worldX ? fx / 34 : fx;
  far.y = worldY ? -fy / 25 : fy;
  far.x2 = far.x + (worldX ? dx / 34 : dx);
  far.y2 = far.y + (worldY ? -dy / 25 : dy);
  c.SetAnnoItem(1, far);
  RC_LOG() << "far " << far.x << ", " << far.y << " mode " << int(mode) << " kind " << kind;
  const Integer px = *rc::gen::inRange(50, 391), py = *rc::gen::inRange(20, 271);
  Double mx = 0, my = 0;
  c.M2R(1, px, py, mx, my);
  Double dist = 0;
  RC_ASSERT(c.FindNearestAnnoElem(mx, my, tkNotMoveTo, 255, false, dist) == 0);
  long double ex = 0, ey = 0;
  c.R2MExact(1, ax, ay, ex, ey);
  Integer cx = 0, cy = 0;
  c.R2M(1, mx, my, cx, cy);
  RC_ASSERT(std::fabs(dist - std::hypot(static_cast<Double>(ex) - cx,
                                        static_cast<Double>(ey) - cy)) <= 1.5);
  // The labels: the near one beside the pointer, the far one placed as the far annotation.
  const Integer lx = px + *rc::gen::inRange(-60, 61), ly = py + *rc::gen::inRange(-60, 61);
  RC_ASSERT(c.AddTextLabel(lx, ly, 0, "near", 0) == 1);
  RC_ASSERT(c.AddTextLabel(far.x, far.y, 0, "far", 0) == 2);
  c.TextLabel(1)->SetTxtLblScreenPos(tlamNone);
  c.TextLabel(2)->SetTxtLblScreenPos(worldX && worldY ? tlamBoth
                                     : worldX         ? tlamXOnly
                                     : worldY         ? tlamYOnly
                                                      : tlamNone);
  c.SetMouseAction(maDragLabel);
  c.Drag(px, py);
  c.Drag(px + 1, py + 1);
  RC_ASSERT(c.TextLabel(1)->PosX() == px + 1);
  RC_ASSERT(c.TextLabel(2)->PosX() == far.x);
}

// What the chart draws, what its hit test measures and where its axes stand agree, also at
// the far end and at the edges. A line annotation from the picture to anywhere (in control
// pixels or world units, beyond an int's range or whole turns of 2^32 pixels away): a click on
// any pixel drawn of it finds it within a pixel, as far as the drawn line is concerned, and a
// mark far off the picture is measured at its true distance. A data line from the picture to
// a point near or far on either axis: a click on any pixel drawn of it measures that point at
// its true distance, in the plane and along each axis. On any axis of layer 2 (linear or
// logarithmic, from the logarithmic floor, either way round), marks at the range's ends stand
// on the data area's edges, where the helper axes put those ends, and are drawn there.
RC_GTEST_PROP(ChartAnnotations, TheClickMeasuresWhatIsDrawnAndTheAxesMeetEveryEdge, ()) {
  constexpr TColor kLineColour = 0x0000FF, kMarkColour = 0xFF0000, kDataColour = 0x00C000;
  TPointerChart c;
  LayOutTestChart(c);
  // The data line on layer 1 (items 0 and 1), under the marks of layer 2.
  const Double sx = *rc::gen::inRange(60, 381), sy = *rc::gen::inRange(30, 261);
  const auto AnyPosition = [](int Lo, int Hi) {
    return *rc::gen::oneOf(FarPosition(), rc::gen::cast<Double>(rc::gen::inRange(Lo, Hi)));
  };
  const Double qx = AnyPosition(-200, 600), qy = AnyPosition(-200, 500);
  RC_LOG() << "data line to " << qx << ", " << qy << "\n";
  c.SetDataCol(kDataColour);
  c.MoveTo((sx - 50) / 34, (270 - sy) / 25);
  c.DrawTo((qx - 50) / 34, (270 - qy) / 25);
  // The edges: layer 2's ends.
  const auto Range = [](bool Log, Double& Lo, Double& Hi) {
    if (Log) {
      Lo = *rc::gen::element(1e-100, 1e-100, 1e-7, 1.0, 350.0);
      Hi = std::min(Lo * std::pow(10.0, *rc::gen::inRange(1, 250)), 1e300);
    } else {
      Lo = *rc::gen::inRange(-1000, 1000) / 10.0;
      Hi = Lo + *rc::gen::inRange(1, 1000) / 10.0;
    }
    if (*rc::gen::inRange(0, 4) == 0) std::swap(Lo, Hi);
  };
  const bool logX = *rc::gen::arbitrary<bool>(), logY = *rc::gen::arbitrary<bool>();
  Double xLo = 0, xHi = 0, yLo = 0, yHi = 0;
  Range(logX, xLo, xHi);
  Range(logY, yLo, yHi);
  c.GetScalePropsX(2)->SetMinRngDiff(1.1e-100);  // spans down to a decade above the floor
  c.GetScalePropsY(2)->SetMinRngDiff(1.1e-100);
  c.ForceRange(2, xLo, yLo, xHi, yHi);
  c.GetScalePropsX(2)->SetLogAx(logX);
  c.GetScalePropsY(2)->SetLogAx(logY);
  RC_LOG() << "layer 2: " << xLo << " .. " << xHi << (logX ? " log" : "") << ", " << yLo << " .. "
           << yHi << (logY ? " log" : "") << "\n";
  c.SetActiveLayer(2);
  c.SetDataCol(kMarkColour);
  for (const Double x : {xLo, xHi})
    for (const Double y : {yLo, yHi}) c.MarkAt(x, y, 7);
  c.SetActiveLayer(1);
  // The annotations: a line from the picture to anywhere, a mark far off it.
  c.SetAnnoMode(true);
  c.SetDataCol(kLineColour);
  const Double ax = *rc::gen::inRange(10, 991) / 100.0, ay = *rc::gen::inRange(10, 991) / 100.0;
  c.Line(ax, ay, ax, ay);
  c.MarkAt(1.0, 1.0, 10);
  const auto mode = *rc::gen::element(cmAllWorld, cmXScreenYWorld, cmXWorldYScreen);
  const bool worldX = mode != cmXScreenYWorld, worldY = mode != cmXWorldYScreen;
  const bool farLine = *rc::gen::arbitrary<bool>();
  const Double fx = farLine ? *FarPosition() : *rc::gen::inRange(-200, 600),
               fy = farLine ? *FarPosition() : *rc::gen::inRange(-200, 500);
  // World units give the same pixels: 34 per unit across from 50, 25 upwards from 270.
  TrcChartItem line = c.GetAnnoItem(0);
  line.CoordMode = mode;
  if (!worldX) line.x = ax * 34;
  if (!worldY) line.y = 250 - ay * 25;
  line.x2 = worldX ? (fx - 50) / 34 : fx - 50;
  line.y2 = worldY ? (270 - fy) / 25 : fy - 20;
  c.SetAnnoItem(0, line);
  const Double mx = *FarPosition(), my = *FarPosition();
  TrcChartItem mark = c.GetAnnoItem(1);
  mark.CoordMode = cmAllScreen;
  mark.x = mx;
  mark.y = my;
  c.SetAnnoItem(1, mark);
  RC_LOG() << "line to " << fx << ", " << fy << " mode " << int(mode) << ", mark at " << mx << ", "
           << my << "\n";
  c.SetAnnoBelow(true);  // the marks at the ends on top of the line
  c.SetSuppressPaint(false);

  // Layer 2's ends on the data area's edges (RangeLow at the left and bottom), by the chart,
  // by its helper axes and in the picture.
  TBitmap* g = c.GrafBmp();
  for (const Double x : {xLo, xHi})
    for (const Double y : {yLo, yHi}) {
      const Integer ex = x == c.GetScalePropsX(2)->RangeLow() ? 50 : 390;
      const Integer ey = y == c.GetScalePropsY(2)->RangeLow() ? 270 : 20;
      Integer px = 0, py = 0;
      c.R2M(2, x, y, px, py);
      RC_LOG() << "end " << x << ", " << y << " at " << px << ", " << py << "\n";
      RC_ASSERT(px == ex);
      RC_ASSERT(py == ey);
      RC_ASSERT(c.HelperScaleX(2)->R2M(x) == ex);
      RC_ASSERT(c.HelperScaleY(2)->R2M(y) == ey);
      // The mark's square (3 x 3 pixels) beside the frame.
      RC_ASSERT(g->Canvas()->GetPixel(ex - 50 + (ex == 50 ? 1 : -1),
                                      ey - 20 + (ey == 20 ? 1 : -1)) == kMarkColour);
    }
  // A pixel drawn in the colour, in control pixels.
  const auto DrawnPixel = [g](TColor Colour) {
    std::vector<TPoint> drawn;
    for (Integer y = 0; y < g->Height(); ++y)
      for (Integer x = 0; x < g->Width(); ++x)
        if (g->Canvas()->GetPixel(x, y) == Colour) drawn.push_back(Point(x + 50, y + 20));
    RC_ASSERT(!drawn.empty());
    return drawn[static_cast<size_t>(*rc::gen::inRange<size_t>(0, drawn.size()))];
  };
  // Every pixel drawn of the line is found within a pixel of it.
  const TPoint at = DrawnPixel(kLineColour);
  Double wx = 0, wy = 0, dist = 0;
  c.M2R(1, at.X, at.Y, wx, wy);
  RC_LOG() << "click at " << at.X << ", " << at.Y << "\n";
  RC_ASSERT(c.FindNearestAnnoElem(wx, wy, tkLine, 255, false, dist) == 0);
  RC_ASSERT(dist <= 1.0);
  // The far mark at its true distance.
  RC_ASSERT(c.FindNearestAnnoElem(wx, wy, tkMarkAt, 255, false, dist) == 1);
  const Double truth = std::hypot(mx + 50 - at.X, my + 20 - at.Y);
  RC_ASSERT(std::fabs(dist - truth) <= 1.5 + 1e-12 * truth);

  // The data line's far point at its true distance from a pixel drawn of the line.
  const TPoint on = DrawnPixel(kDataColour);
  c.M2R(1, on.X, on.Y, wx, wy);
  RC_LOG() << "click on the data line at " << on.X << ", " << on.Y << "\n";
  const Double dataTruth = std::hypot(qx - on.X, qy - on.Y);
  RC_ASSERT(c.FindNearestItemScreen(wx, wy, tkLineto, 255, dist) == 1);
  RC_ASSERT(std::fabs(dist - dataTruth) <= 1.0 + 1e-12 * dataTruth);
  RC_ASSERT(c.FindNearestItemAlongAxis(wx, atXAxis, tkLineto, 255, dist) == 1);
  RC_ASSERT(std::fabs(dist - std::fabs(qx - on.X)) <= 0.5 + 1e-12 * std::fabs(qx));
  RC_ASSERT(c.FindNearestItemAlongAxis(wy, atYAxis, tkLineto, 255, dist) == 1);
  RC_ASSERT(std::fabs(dist - std::fabs(qy - on.Y)) <= 0.5 + 1e-12 * std::fabs(qy));
}

}  // namespace
