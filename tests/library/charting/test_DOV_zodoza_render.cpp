// Drawing the chart's records (DOV_zodoza_render.cpp): items of every kind and coordinate mode,
// lines and figures whose ends lie far beyond the picture or are not finite, arrow heads, marks
// within the layer's range and the duplicate-mark map, the polyline batch, and texts on screen,
// in bitmaps and in metafiles. Pictures go to charting_pictures/ for people to look at; the
// tests check probe pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <regex>
#include <string>

#include "DOV_streams.h"
#include "DOV_zodoza.h"
#include "DOV_zodozaPub.h"
#include "DocumentReaders.h"
#include "Metafile.h"
#include "TestSupport.h"
#include "support_render.h"

using namespace rendertest;

namespace {

// Every kind of item, the coordinate modes of lines and arrows, frames, bars, texts.
void BuildGallery(TCustomZOdoza& c) {
  c.SetDataCol(kBlue);
  c.SetFillCol(kSilver);
  c.MoveTo(0.5, 0.5);
  for (int i = 1; i <= 8; ++i) c.DrawTo(0.5 + i * 0.25, 0.5 + (i % 2) * 0.5);
  c.SetDataCol(kRed);
  c.MarkAt(0.5, 2.0, 10);
  c.MarkAt(1.0, 2.0, 1);
  c.MarkErrorBar(1.7, 2.0, 0.4, 0.6, orVert, 10);
  c.MarkErrorBar(2.6, 2.0, 0.3, 0.3, orHoriz, 2);
  c.SetFillCol(0x80FFFF);
  c.Rectangle(3.5, 0.5, 4.5, 1.5);
  c.SetTranspItems(true);
  c.Rectangle(4.8, 0.5, 5.8, 1.5);
  c.Ellipse(6.8, 1.0, 0.6, 0.4);
  c.SetTranspItems(false);
  c.Ellipse(8.5, 1.0, 0.6, 0.4);
  c.Arc(6.8, 2.5, 0.6, 0.6, 0, 2.0);
  c.Bar3D(3.5, 2.5, 4.0, 4.0, 8, 30);
  c.Bar3D(5.0, 2.5, 5.5, 4.0, 8, 150);
  const TFrameStyle frames[4] = {fsLowered, fsRaised, fsEmbossed, fsEngraved};
  for (int k = 0; k < 4; ++k)
    c.RectFrame(0.3 + k * 0.8, 5.5, 0.9 + k * 0.8, 6.5, frames[k], 0x808080, kWhite);
  c.SetDataCol(kBlack);
  c.Arrow(7.0, 4.0, 8.5, 4.0, 8);  // right
  c.Arrow(7.0, 4.5, 5.9, 4.5, 8);  // left
  c.Arrow(9.0, 3.0, 9.0, 5.0, 8);  // up
  c.Arrow(9.5, 5.0, 9.5, 3.0, 8);  // down
  c.SetTranspItems(true);
  c.DoubleArrow(6.0, 5.5, 8.5, 6.5, 7);
  c.SetTranspItems(false);
  c.LineOffset(6.0, 7.0, 8.0, 7.0, 0, 3);
  c.MoveTo(6.0, 8.0);
  c.DrawToRelPix(10, -10);
  c.DrawToRelPix(20, 0);
  c.DrawToRelPix(8.0, 8.0, 15, 15);
  c.MoveToRelPix(5, 5);
  c.RectangleRelPix(9.0, 8.0, 6, 4);
  c.SetDataCol(kGreen);
  c.CursorVert(9.8);
  c.CursorHoriz(9.8);
  c.SetDataCol(kBlack);
  c.SetTextBkStyle(tbSolid);
  c.SetFillCol(0xE0E0FF);
  c.Text(0.3, 8.5, 9, "left", 0, 0, taLeftJustify);
  c.Text(2.5, 8.5, 9, "centre", 0, 0, taCenter);
  c.Text(5.0, 8.5, 9, "right", 0, 0, taRightJustify);
  c.Text(1.5, 7.4, 8, "two\nlines", 0, 0, taCenter);
  c.Text(4.0, 7.3, 8, "offset", 10, -5, taLeftJustify);
  // Annotations in the screen modes.
  c.SetAnnoMode(true);
  c.SetDataCol(kTeal);
  c.Line(200, 10, 330, 40);        // both screen
  c.Line(5.0, 5.0, 330, 60);       // world then screen
  c.Arrow(200, 5.0, 260, 6.0, 6);  // x screen, y world
  c.MarkAt(320, 100, 10);
  c.SetAnnoMode(false);
}

}  // namespace

// ---- the gallery
// ---------------------------------------------------------------------------------
TEST(ChartRender, GalleryInColourAndBlackAndWhite) {
  Chart ch;
  BuildGallery(ch.c);
  ch.Show();
  EXPECT_TRUE(SaveBitmapAsPNG(ch.c.ChartBmp(), (PictureFolder() / "chart_items.png").string()));

  // A filled rectangle includes both corners; its outline is the pen colour.
  const TPoint a = ch.G(3.5, 1.5), b = ch.G(4.5, 0.5);
  EXPECT_EQ(ch.At(a), kRed);
  EXPECT_EQ(ch.At(b), kRed);
  EXPECT_EQ(ch.At(b.X + 1, b.Y), kWhite);
  EXPECT_EQ(ch.At((a.X + b.X) / 2, (a.Y + b.Y) / 2), 0x80FFFF);
  // A hollow rectangle keeps the background inside.
  const TPoint t = ch.G(5.3, 1.0);
  EXPECT_EQ(ch.At(t), kWhite);
  // Cursors span the data area.
  const TPoint cv = ch.G(9.8, 5.0);
  EXPECT_EQ(ch.At(cv.X, 1), kGreen);
  EXPECT_EQ(ch.At(cv.X, ch.c.Height() - ch.c.TRim() - ch.c.BRim() - 1), kGreen);
  // A screen-mode annotation line starts at its pixel of the data area.
  EXPECT_EQ(ch.At(200, 10), kTeal);

  // The same scene in black and white: outlines black, fills silver, text background white.
  TBitmap bw;
  bw.SetSize(ch.c.GrafBmp()->Width(), ch.c.GrafBmp()->Height());
  ch.c.InitGraf(bw.Canvas(), 0, 0, bw.Width(), bw.Height());
  ch.c.ConstructDataBmp(&bw, 0, 0, true, 0);
  EXPECT_TRUE(SaveBitmapAsPNG(&bw, (PictureFolder() / "chart_items_bw.png").string()));
  EXPECT_EQ(bw.Canvas()->GetPixel(a.X, a.Y), kBlack);
  EXPECT_EQ(bw.Canvas()->GetPixel((a.X + b.X) / 2, (a.Y + b.Y) / 2), kSilver);
  EXPECT_EQ(bw.Canvas()->GetPixel(200, 10), kBlack);
}

// ---- geometry of single items
// --------------------------------------------------------------------
TEST(ChartRender, DegenerateShapesAreOnePixelAndLinesLeaveTheirEnd) {
  Chart ch;
  ch.c.SetDataCol(kRed);
  ch.c.Rectangle(5.0, 5.0, 5.001, 5.001);  // both corners round to one pixel
  ch.c.Line(1.0, 1.0, 3.0, 1.0);
  ch.Show();
  const TPoint p = ch.G(5.0, 5.0);
  EXPECT_EQ(ch.At(p), kRed);
  EXPECT_EQ(ch.At(p.X + 1, p.Y), kWhite);
  EXPECT_EQ(ch.At(p.X, p.Y + 1), kWhite);
  EXPECT_EQ(ch.At(ch.G(1.0, 1.0)), kRed);
  const TPoint end = ch.G(3.0, 1.0);
  EXPECT_EQ(ch.At(end.X - 1, end.Y), kRed);
  EXPECT_EQ(ch.At(end), kWhite);
}

TEST(ChartRender, FarAwayPointsKeepTheLineInPlace) {
  // Lines whose ends lie far outside the picture (far out in the data, or a chart zoomed in):
  // each probe, a world point on the true line, is drawn (within a pixel up or down); the
  // points off the line stay empty.
  struct Case {
    const char* Name;
    Double Lo, Hi;  // both axes
    std::function<void(TCustomZOdoza&)> Draw;
    std::vector<TPointDouble> OnTheLine, OffTheLine = {};
  } cases[] = {
      {"far right, horizontal", 0, 10, [](TCustomZOdoza& c) { c.Line(5.0, 5.0, 1e12, 5.0); },
       {{6, 5}, {9, 5}, {9.97, 5}}},
      {"far below, vertical", 0, 10, [](TCustomZOdoza& c) { c.Line(5.0, 5.0, 5.0, -1e15); },
       {{5, 4}, {5, 1}, {5, 0.03}}},
      {"a line from -1000 to 1000", 0, 10,
       [](TCustomZOdoza& c) { c.Line(-1000.0, -1000.0, 1000.0, 1000.0); },
       {{0.5, 0.5}, {2, 2}, {5, 5}, {8, 8}, {9.9, 9.9}}},
      {"a line drawn to, zoomed 500 times onto its middle", 4.99, 5.01,
       [](TCustomZOdoza& c) {
         c.MoveTo(0.0, 0.0);
         c.DrawTo(10.0, 10.0);
       },
       {{4.991, 4.991}, {4.995, 4.995}, {5, 5}, {5.005, 5.005}, {5.0099, 5.0099}}},
      {"zoomed 1e9 times: the ends lie beyond the int range", 5 - 5e-9, 5 + 5e-9,
       [](TCustomZOdoza& c) {
         c.MoveTo(0.0, 0.0);
         c.DrawTo(10.0, 10.0);
       },
       {{5 - 4e-9, 5 - 4e-9}, {5, 5}, {5 + 4e-9, 5 + 4e-9}}},
      {"a polyline that leaves the picture and comes back", 0, 10,
       [](TCustomZOdoza& c) {
         c.MoveTo(2.0, 2.0);
         c.DrawTo(1e6, 1e6 + 3);
         c.DrawTo(8.0, 2.0);
         c.DrawTo(9.0, 2.0);
       },
       {{3, 3}, {5, 5}, {7, 7}, {8.5, 2.5}, {9.5, 3.5}, {8.5, 2}}},
      {"a polyline that leaves at the top and comes back from the bottom", 0, 10,
       [](TCustomZOdoza& c) {
         c.MoveTo(5.0, 5.0);
         c.DrawTo(5.0, 1e6);
         c.DrawTo(1e6, 1e6);
         c.DrawTo(1e6, -1e6);
         c.DrawTo(6.0, -1e6);
         c.DrawTo(6.0, 5.0);
       },
       {{5, 6}, {5, 9.9}, {6, 0.1}, {6, 4}},
       {{5.5, 5}, {5.25, 7.5}, {5.75, 2.5}, {5.5, 9.9}, {5.5, 0.1}}},
      {"an arrow from far away", 0, 10,
       [](TCustomZOdoza& c) { c.Arrow(-1e6, -2e6 + 5, 5.0, 5.0, 8); },
       {{4, 3}, {3, 1}, {2.6, 0.2}}},
      {"far end first, horizontal", 0, 10, [](TCustomZOdoza& c) { c.Line(1e25, 5.0, 5.0, 5.0); },
       {{6, 5}, {9, 5}, {9.97, 5}}, {{4, 5}, {1, 5}}},
      {"far end first, rising to the right", 0, 10,
       [](TCustomZOdoza& c) { c.Line(1e25, 1e25, 5.0, 2.0); },
       {{6, 3}, {8, 5}, {9.9, 6.9}}, {{4, 1}, {3, 5}, {1, 8}}},
      {"both ends far: a reference line across", 0, 10,
       [](TCustomZOdoza& c) { c.Line(-1e30, 5.0, 1e30, 5.0); },
       {{0.03, 5}, {3, 5}, {7, 5}, {9.97, 5}}},
      {"both ends 1e20 away", 0, 10, [](TCustomZOdoza& c) { c.Line(1e20, 5.0, -1e20, 5.0); },
       {{0.03, 5}, {5, 5}, {8, 5}, {9.97, 5}}},
      {"both ends far, through the middle at a slant", -5, 5,
       [](TCustomZOdoza& c) { c.Line(-1e30, -2e30, 1e30, 2e30); },
       {{-2.4, -4.8}, {-1, -2}, {0, 0}, {1.5, 3}, {2.4, 4.8}}, {{1, 1}, {-1, -1}}},
      {"both ends 1e20 pixels away at a slant", -5, 5,
       [](TCustomZOdoza& c) { c.Line(-3e18, -1e18, 3e18, 1e18); },
       {{-4.5, -1.5}, {0, 0}, {3, 1}, {4.8, 1.6}}, {{0, 1}, {0, -1}}},
      {"a line drawn between two far points", -5, 5,
       [](TCustomZOdoza& c) {
         c.MoveTo(1e30, 2e30);
         c.DrawTo(-1e30, -2e30);
       },
       {{-2.4, -4.8}, {-1, -2}, {0, 0}, {1.5, 3}, {2.4, 4.8}}, {{1, 1}, {-1, -1}}},
      {"zoomed 1e9 times onto a line with both ends far", 5 - 5e-9, 5 + 5e-9,
       [](TCustomZOdoza& c) { c.Line(-1e6, -1e6, 1e6, 1e6); },
       {{5 - 4.9e-9, 5 - 4.9e-9}, {5 - 2e-9, 5 - 2e-9}, {5, 5}, {5 + 3e-9, 5 + 3e-9},
        {5 + 4.9e-9, 5 + 4.9e-9}},
       {{5 - 3e-9, 5 + 3e-9}, {5 + 3e-9, 5 - 3e-9}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    Chart ch(k.Lo, k.Hi);
    ch.c.SetDataCol(kRed);
    k.Draw(ch.c);
    ch.Show();
    const auto n = static_cast<int>(&k - cases);
    SaveBitmapAsPNG(ch.c.ChartBmp(),
                    (PictureFolder() / ("chart_far_lines_" + std::to_string(n) + ".png")).string());
    for (const TPointDouble& w : k.OnTheLine) {
      const TPoint p = ch.G(w.X, w.Y);
      EXPECT_TRUE(ch.At(p.X, p.Y - 1) == kRed || ch.At(p) == kRed || ch.At(p.X, p.Y + 1) == kRed)
          << "(" << w.X << ", " << w.Y << ") at pixel " << p.X << ", " << p.Y;
    }
    for (const TPointDouble& w : k.OffTheLine)
      EXPECT_EQ(ch.At(ch.G(w.X, w.Y)), kWhite) << "(" << w.X << ", " << w.Y << ") off the line";
  }
}

TEST(ChartRender, ZoomedEllipsesAndArcsShowTheirVisiblePartInPlace) {
  // A circle of radius 1 around the origin (silver inside, red outline) or an arc of it, seen
  // through a square window on its edge: pixels more than 1.5 pixels inside the circle are
  // silver (an ellipse) or white (an arc), those as far outside white; the outline is drawn
  // and every red pixel lies within 1.5 pixels of the circle (and for an arc, on its angles,
  // which are those of rays on the canvas, as for an arc of usual size).
  constexpr Double kArcEnd = -1;  // the window centred on the arc's end
  struct Case {
    const char* Name;
    Double At, Width;  // window centre on the circle (radian) and width
    bool IsArc;
    Double From = 0, To = 0;  // the arc's angles
  } cases[] = {
      {"ellipse, 1e-2 wide at 45 degrees", M_PI / 4, 1e-2, false},
      {"ellipse, 1e-6 wide at 45 degrees", M_PI / 4, 1e-6, false},
      {"ellipse, 1e-9 wide at 30 degrees", M_PI / 6, 1e-9, false},
      {"arc 0 ... 2 rad, seen at 0.79 rad, 1e-2 wide", 0.79, 1e-2, true, 0, 2},
      {"arc 0 ... 2 rad, seen at 1.0 rad, 1e-5 wide", 1.0, 1e-5, true, 0, 2},
      {"arc 0 ... 2 rad, seen at its end, 1e-4 wide", kArcEnd, 1e-4, true, 0, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    // The data area is 340 x 250 pixels: a ray at angle a meets the circle at angle t.
    const Double t =
        k.At != kArcEnd ? k.At : std::atan2(std::sin(k.To) / 250, std::cos(k.To) / 340);
    const Double cx = std::cos(t), cy = std::sin(t);
    Chart ch;
    ch.c.ForceRange(1, cx - k.Width / 2, cy - k.Width / 2, cx + k.Width / 2, cy + k.Width / 2);
    ch.c.SetDataCol(kRed);
    ch.c.SetFillCol(kSilver);
    if (k.IsArc)
      ch.c.Arc(0.0, 0.0, 1.0, 1.0, k.From, k.To);
    else
      ch.c.Ellipse(0.0, 0.0, 1.0, 1.0);
    ch.Show();
    Double kx = 0, dx = 0, ky = 0, dy = 0;
    ch.c.GetTransformParams(1, kx, dx, ky, dy);
    const TBitmap* g = ch.c.GrafBmp();
    Integer wrong = 0, red = 0;
    for (Integer y = 1; y < g->Height() - 1; ++y)  // within the frame
      for (Integer x = 1; x < g->Width() - 1; ++x) {
        Double wx = 0, wy = 0;
        ch.c.M2R(1, x + ch.c.LRim(), y + ch.c.TRim(), wx, wy);
        // Distance from the circle in pixels (the window is far smaller than the circle).
        const Double r = std::hypot(wx, wy);
        const Double d = (r - 1) / std::hypot(wx / (r * kx), wy / (r * ky));
        Double angle = std::atan2(-ky * wy, kx * wx);
        if (angle < 0) angle += 2 * M_PI;
        const bool onArc = !k.IsArc || (angle >= k.From && angle <= k.To);
        const TColor c = ch.At(x, y);
        if (c == kRed) {
          ++red;
          wrong += std::fabs(d) > 1.5 || !onArc;
        } else if (d < -1.5) {
          wrong += c != (k.IsArc ? kWhite : kSilver);
        } else if (d > 1.5) {
          wrong += c != kWhite;
        }
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(red, 100);
  }
}

TEST(ChartRender, NonFiniteCoordinatesLeaveAGap) {
  constexpr Double nan = std::numeric_limits<Double>::quiet_NaN();
  constexpr Double inf = std::numeric_limits<Double>::infinity();
  // A line along y = 5 with a missing point between x = 3 and x = 5 (or a missing move there):
  // nothing is drawn between those two, the line goes on from the next point.
  struct Gap {
    const char* Name;
    Double X, Y;   // the third point
    bool MoveToo;  // a move to a missing point follows it
  } gaps[] = {{"x infinite", inf, 5.0, false},
              {"y NaN", 4.0, nan, false},
              {"both", -inf, nan, false},
              {"a missing move", 4.0, 5.0, true}};
  for (const Gap& k : gaps) {
    SCOPED_TRACE(k.Name);
    Chart ch;
    ch.c.SetDataCol(kRed);
    ch.c.MoveTo(1.0, 5.0);
    ch.c.DrawTo(3.0, 5.0);
    ch.c.DrawTo(k.X, k.Y);
    if (k.MoveToo) ch.c.MoveTo(nan, 5.0);
    ch.c.DrawTo(5.0, 5.0);
    ch.c.DrawTo(7.0, 5.0);
    ch.Show();
    EXPECT_EQ(ch.At(ch.G(2.0, 5.0)), kRed);
    EXPECT_EQ(ch.At(ch.G(4.5, 5.0)), kWhite);
    EXPECT_EQ(ch.At(ch.G(6.0, 5.0)), kRed);
    EXPECT_NE(ch.At(ch.G(4.0, 0.0).X, 0), kRed);  // nothing spikes to the top
  }
  // Any other item with a coordinate that is not finite is left out whole.
  const std::function<void(TCustomZOdoza&)> items[] = {
      [](TCustomZOdoza& c) { c.Line(1.0, 1.0, inf, 5.0); },
      [](TCustomZOdoza& c) { c.Line(nan, 1.0, 5.0, 5.0); },
      [](TCustomZOdoza& c) { c.Rectangle(1.0, 1.0, 5.0, nan); },
      [](TCustomZOdoza& c) { c.Ellipse(5.0, 5.0, inf, 1.0); },
      [](TCustomZOdoza& c) { c.Arrow(1.0, 1.0, -inf, 5.0, 8); },
      [](TCustomZOdoza& c) { c.MarkErrorBar(5.0, 5.0, inf, 1.0, orVert, 1); },
  };
  for (size_t i = 0; i < std::size(items); ++i) {
    SCOPED_TRACE("item " + std::to_string(i));
    Chart ch;
    ch.c.SetDataCol(kRed);
    items[i](ch.c);
    ch.Show();
    const TBitmap* g = ch.c.GrafBmp();
    Integer red = 0;
    for (Integer y = 0; y < g->Height(); ++y)
      for (Integer x = 0; x < g->Width(); ++x) red += ch.At(x, y) == kRed;
    EXPECT_EQ(red, 0);
  }
}

TEST(ChartRender, ArrowHeadsPointAlongTheShaft) {
  // Heads whose tip is on the picture; the direction on the canvas is worked out by hand:
  // the data area is 340 x 250 pixels and every window is square, so a world direction
  // (wx, wy) is the pixel direction (340 wx, -250 wy). The head's barbs lie H pixels back from
  // the tip, 20 degrees either side of the shaft; a point 0.7 H back on the shaft lies inside
  // the solid head (fill colour), one 4 pixels ahead of the tip on nothing. Checked on the
  // screen's bitmap along both paint paths and on a metafile.
  struct Case {
    const char* Name;
    Double Lo, Hi;  // both axes
    std::function<void(TCustomZOdoza&)> Draw;
    TPointDouble Tip;    // world
    TPointDouble Ahead;  // pixel direction the head points to
    Double H;
  } cases[] = {
      {"the tail 1e300 away, seen through a 1e-6 window", 5 - 5e-7, 5 + 5e-7,
       [](TCustomZOdoza& c) { c.Arrow(-1e300, -1e300, 5.0, 5.0, 12); }, {5, 5}, {340, -250}, 12},
      {"a steep tail 3e300 away below right", 5 - 5e-7, 5 + 5e-7,
       [](TCustomZOdoza& c) { c.Arrow(1e300, -3e300, 5.0, 5.0, 12); }, {5, 5}, {-340, -750}, 12},
      {"a double arrow, its other end 1e300 away", 5 - 5e-7, 5 + 5e-7,
       [](TCustomZOdoza& c) { c.DoubleArrow(5.0, 5.0, 1e300, 1e300, 12); }, {5, 5}, {-340, 250},
       12},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    Chart ch(k.Lo, k.Hi);
    ch.c.SetDataCol(kBlack);
    ch.c.SetFillCol(kRed);
    k.Draw(ch.c);
    ch.Show();
    const TPoint tip = ch.G(k.Tip.X, k.Tip.Y);
    const Double len = std::hypot(k.Ahead.X, k.Ahead.Y), ux = k.Ahead.X / len, uy = k.Ahead.Y / len;
    const auto Back = [&](Double d, Double Turn) {  // d pixels back, turned by Turn
      const Double c = std::cos(Turn), s = std::sin(Turn);
      return Point(tip.X - static_cast<Integer>(std::nearbyint(d * (c * ux - s * uy))),
                   tip.Y - static_cast<Integer>(std::nearbyint(d * (s * ux + c * uy))));
    };
    constexpr Double kBarb = 20 * M_PI / 180;
    const auto Near = [](const auto& At, TPoint p, TColor Colour) {  // within a pixel
      for (Integer d = 0; d < 9; ++d)
        if (At(p.X - 1 + d % 3, p.Y - 1 + d / 3) == Colour) return true;
      return false;
    };
    const auto Check = [&](const std::function<TColor(Integer, Integer)>& At, const char* Where) {
      SCOPED_TRACE(Where);
      for (const Double turn : {kBarb, -kBarb})
        EXPECT_TRUE(Near(At, Back(k.H, turn), kBlack)) << "barb at " << turn;
      const TPoint inside = Back(0.7 * k.H, 0), ahead = Back(-4, 0);
      EXPECT_EQ(At(inside.X, inside.Y), kRed) << inside.X << ", " << inside.Y;
      EXPECT_EQ(At(ahead.X, ahead.Y), kWhite) << ahead.X << ", " << ahead.Y;
    };
    Check([&](Integer x, Integer y) { return ch.At(x, y); }, "with shortcuts");
    ch.c.SetDrawShortcutsForTesting(false);
    ch.c.Repaint();
    Check([&](Integer x, Integer y) { return ch.At(x, y); }, "item by item");
    // On a device the head is one filled figure: the tip, then the barbs.
    TMetafile metafile;
    {
      TMetafileCanvas canvas(&metafile);
      ch.c.ConstructDataBmpCanvas(&canvas, 0, 0, false, 0);
    }
    const std::string svg = testsupport::EmfToSvg(metafile.Data());
    static const std::regex head(R"re(<path d="M ([-0-9.]+),([-0-9.]+) L ([-0-9.]+),([-0-9.]+))re"
                                 R"re( L ([-0-9.]+),([-0-9.]+) Z"[^>]*fill="#FF0000")re");
    std::vector<TPointDouble> heads;
    for (auto m = std::sregex_iterator(svg.begin(), svg.end(), head); m != std::sregex_iterator();
         ++m)
      for (int v = 0; v < 3; ++v)
        heads.push_back({std::stod((*m)[1 + 2 * v]), std::stod((*m)[2 + 2 * v])});
    EXPECT_EQ(heads.size(), 3u) << svg;
    if (heads.size() != 3u) continue;
    EXPECT_EQ(heads[0].X, tip.X);
    EXPECT_EQ(heads[0].Y, tip.Y);
    for (const Double turn : {kBarb, -kBarb}) {
      const TPoint b = Back(k.H, turn);
      const auto Close = [&](TPointDouble q) {
        return std::fabs(q.X - b.X) <= 1 && std::fabs(q.Y - b.Y) <= 1;
      };
      EXPECT_TRUE(Close(heads[1]) || Close(heads[2])) << "barb at " << turn << "\n" << svg;
    }
  }
  // A head whose tip lies farther beyond the picture than its length shows nothing, however
  // long it is (3.4e6 and 3.4e301 pixels away, a head of 1e5 pixels).
  for (const Double far : {1e5, 1e300}) {
    SCOPED_TRACE(far);
    Chart ch;
    ch.c.SetDataCol(kBlack);
    ch.c.SetFillCol(kRed);
    ch.c.Arrow(5.0, 5.0, far, far, 100000);
    ch.Show();
    const TBitmap* g = ch.c.GrafBmp();
    Integer red = 0;
    for (Integer y = 0; y < g->Height(); ++y)
      for (Integer x = 0; x < g->Width(); ++x) red += ch.At(x, y) == kRed;
    EXPECT_EQ(red, 0);
    EXPECT_EQ(ch.At(ch.G(8, 8)), kBlack);  // the shaft
  }
  // An arrow of usual size, to the pixel.
  Chart ch;
  ch.c.SetDataCol(kBlack);
  ch.c.SetFillCol(kRed);
  ch.c.Arrow(5.0, 8.0, 5.0, 2.0, 10);  // pointing down
  ch.c.Arrow(2.0, 2.0, 2.0, 2.0, 10);  // zero length: one pixel
  ch.Show();
  const TPoint tip = ch.G(5.0, 2.0);
  // Barbs at tip.y - round(cos(20 deg) * 10) = tip.y - 9, x -+ 3: above the tip.
  EXPECT_EQ(ch.At(tip.X - 3, tip.Y - 9), kBlack);
  EXPECT_EQ(ch.At(tip.X + 3, tip.Y - 9), kBlack);
  EXPECT_EQ(ch.At(tip.X - 2, tip.Y - 6), kBlack);  // on the head's edge
  EXPECT_EQ(ch.At(tip.X, tip.Y - 5), kRed);        // inside the solid head
  EXPECT_EQ(ch.At(tip.X, tip.Y + 9), kWhite);
  const TPoint dot = ch.G(2.0, 2.0);
  EXPECT_EQ(ch.At(dot), kBlack);
  EXPECT_EQ(ch.At(dot.X, dot.Y - 1), kWhite);
}

TEST(ChartRender, MarksOnlyInsideTheLayersRangeWhicheverWayItRuns) {
  for (const bool reversed : {false, true}) {
    Chart ch;
    if (reversed) ch.c.ForceRange(1, 10, 0, 0, 10);
    ch.c.SetDataCol(kRed);
    ch.c.MarkAt(0.0, 5.0, 10);    // on the range's end: drawn (an open 3 x 3 square)
    ch.c.MarkAt(-0.01, 3.0, 10);  // just outside, on the same pixel column: not drawn
    ch.Show();
    const TPoint on = ch.G(0.0, 5.0), off = ch.G(-0.01, 3.0);
    const Integer inward = reversed ? -1 : 1;  // the frame covers the end column itself
    EXPECT_EQ(on.X, off.X);
    EXPECT_EQ(ch.At(on.X + inward, on.Y), kRed) << reversed;
    EXPECT_EQ(ch.At(off.X + inward, off.Y), kWhite) << reversed;
  }
}

TEST(ChartRender, DuplicateMarksAreSkippedOnlyForTheSameCodeNearby) {
  Chart ch(0, 340);  // one world unit per pixel across
  ch.c.SetAvoidDupMarks(true);
  EXPECT_TRUE(ch.c.AvoidDuplicateMarks());
  ch.c.SetDupMarksMinD(7);
  EXPECT_EQ(ch.c.MinDupMarkDist(), 3);
  ch.c.SetDupMarksMinD(1);
  int drawn = 0;
  TBitmap bmp;
  ch.c.Show();
  bmp.SetSize(ch.c.GrafBmp()->Width(), ch.c.GrafBmp()->Height());
  bmp.Canvas()->OnChange = [&](TObject*) { ++drawn; };
  ch.c.MarkAt(100.0, 100.0, 1);
  ch.c.MarkAt(101.0, 100.0, 1);  // 1 pixel away, same code: skipped
  ch.c.MarkAt(102.0, 100.0, 1);  // 2 pixels from the first: drawn
  ch.c.MarkAt(200.0, 100.0, 1);
  ch.c.MarkAt(202.0, 100.0, 1);  // 2 pixels away: drawn
  ch.c.MarkAt(100.0, 100.0, 2);  // another code at the same place: drawn
  drawn = 0;
  ch.c.ConstructDataBmp(&bmp, 0, 0, false, 0);
  // One change per mark drawn (pixel masks) plus the frame.
  EXPECT_EQ(drawn, 5 + 1);
}

TEST(ChartRender, LineToItemsBecomeOnePolylineCallPer200Points) {
  Chart ch(0, 1000);
  ch.Show();
  TBitmap bmp;
  bmp.SetSize(ch.c.GrafBmp()->Width(), ch.c.GrafBmp()->Height());
  std::vector<TrcChartItem> items;
  TrcChartItem it;
  it.ItemKind = tkMoveTo;
  it.x = 10;
  it.y = 500;
  it.LWid = 1;
  items.push_back(it);
  for (int i = 1; i <= 450; ++i) {
    it.ItemKind = tkLineto;
    it.x = 10 + i * 2;
    it.y = 500 + (i % 2) * 100;
    items.push_back(it);
  }
  int calls = 0;
  bmp.Canvas()->OnChange = [&](TObject*) { ++calls; };
  TLongTextArray texts;
  for (size_t i = 0; i < items.size(); ++i)
    ch.c.DrawContainerItemOnCanvas(bmp.Canvas(), items[i], static_cast<Integer>(i), false, texts,
                                   false, 0, 0);
  ch.c.FinishPolyLine(bmp.Canvas());
  EXPECT_EQ(calls, 3);
  // The line runs on without a gap across the batch boundaries (items 199/200 and 398/399).
  for (const int i : {199, 200, 398, 399}) {
    const TPoint p = ch.G(10 + i * 2, 500 + (i % 2) * 100);
    EXPECT_EQ(bmp.Canvas()->GetPixel(p.X, p.Y), kBlack) << i;
  }
  // A colour change ends the polyline and the next one starts at the last point drawn.
  calls = 0;
  it.Color = kRed;
  it.x = 1000;
  it.y = 500;
  ch.c.DrawContainerItemOnCanvas(bmp.Canvas(), it, 0, false, texts, false, 0, 0);
  ch.c.FinishPolyLine(bmp.Canvas());
  EXPECT_EQ(calls, 1);
  const TPoint last = ch.G(10 + 900, 500);
  EXPECT_EQ(bmp.Canvas()->GetPixel(last.X, last.Y), kRed);
}

TEST(ChartRender, TextsUseLongTextsAlignmentAndOpaqueBoxes) {
  Chart ch;
  ch.c.SetDataCol(kBlack);
  ch.c.SetTextBkStyle(tbSolid);
  ch.c.SetFillCol(kGreen);
  ch.c.Text(5.0, 5.0, 10, "one\nlonger line", 0, 0, taLeftJustify);
  String seen;
  ch.c.OnBeforeRenderText = [&](TObject*, String& Text, Integer, bool) { seen = Text; };
  ch.Show();
  EXPECT_EQ(seen, "one\nlonger line");  // the long text, not its first 15 characters
  TCanvas* cv = ch.c.GrafBmp()->Canvas();
  cv->Font()->SetSize(10);
  const Integer width = cv->TextWidth("longer line");
  const TPoint p = ch.G(5.0, 5.0);
  const Integer lineH = cv->TextHeight(seen) + 1;
  const Integer top = p.Y - lineH / 2;
  // The box reaches 4 pixels beyond the widest line on both sides: 8 pixels wider.
  EXPECT_EQ(ch.At(p.X - 4, top), kGreen);
  EXPECT_EQ(ch.At(p.X - 5, top), kWhite);
  EXPECT_EQ(ch.At(p.X + width + 3, top), kGreen);
  EXPECT_EQ(ch.At(p.X + width + 4, top), kWhite);
}

// Text items draw the characters given, whatever their code, on screen, in bitmaps and in
// metafiles; the record's 8-bit text keeps what it can (and the chart files hold).
TEST(ChartRender, TextsDrawEveryCharacterGiven) {
  struct Case {
    const char* text;
    bool longText;
  };
  const Case cases[] = {
      {"\u03A9", true},                        // Omega, whose low byte is the copyright sign
      {"R = 50 \u03A9", true},                 // inside a short text
      {"a\U0001F600b", true},                  // beyond the 16-bit range
      {"gr\u00FCn", false},                    // Latin-1 fits the record
      {"sixteen chars \u00FC!", true},         // too long for the record
      {"longer \u03A9 text than fits", true},  // both
  };
  testsupport::TempDir dir;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    // The chart of the text, and the chart of what the text's low bytes would show.
    auto draw = [&](const String& text, const String& wmf) {
      auto c = std::make_unique<TZOdoza>(nullptr);
      c->SetBounds(0, 0, 200, 100);
      c->ForceRange(1, 0, 0, 10, 10);
      c->SetDataCol(kBlack);
      c->Text(5.0, 5.0, 14, text);
      c->SetSuppressPaint(false);
      c->CopyToWMF((dir.path() / wmf).string(), false);
      return c;
    };
    const std::string bytes = LowBytesOfString(k.text);
    const String lowBytes = StringOfLowBytes(bytes.data(), bytes.size());
    auto chart = draw(k.text, "given");
    auto lossy = draw(lowBytes, "low");
    EXPECT_EQ(chart->GetChartItem(0).LWid != 0, k.longText);
    EXPECT_EQ(chart->GetDataLongText(0), k.text);
    String seen;
    chart->OnBeforeRenderText = [&](TObject*, String& Text, Integer, bool) { seen = Text; };
    TBitmap copy, lossyCopy;
    chart->CopyToBitmap(&copy, false);
    lossy->CopyToBitmap(&lossyCopy, false);
    EXPECT_EQ(seen, k.text);
    // Screen and bitmap: the pixels differ from those of the low bytes where the texts do.
    const bool differs = lowBytes != k.text;
    auto samePixels = [](TBitmap* a, TBitmap* b) {
      for (Integer y = 0; y < a->Height(); ++y)
        for (Integer x = 0; x < a->Width(); ++x)
          if (a->Canvas()->GetPixel(x, y) != b->Canvas()->GetPixel(x, y)) return false;
      return true;
    };
    EXPECT_EQ(!samePixels(chart->ChartBmp(), lossy->ChartBmp()), differs);
    EXPECT_EQ(!samePixels(&copy, &lossyCopy), differs);
    // The metafile's text records hold the characters themselves (one record per stretch that
    // one face draws, so the text is their characters joined).
    const std::string svg = testsupport::EmfToSvg(dir.read("given.wmf"));
    ASSERT_FALSE(svg.empty());
    std::string texts;
    static const std::regex cdata(R"(<!\[CDATA\[([^\]]*)\]\]>)");
    for (auto m = std::sregex_iterator(svg.begin(), svg.end(), cdata); m != std::sregex_iterator();
         ++m)
      texts += (*m)[1];
    EXPECT_NE(texts.find(k.text), std::string::npos) << svg;
  }
}
