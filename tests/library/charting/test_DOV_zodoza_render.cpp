// Rendering the chart: items of every kind and coordinate mode, the render cache and polyline
// batch, the data area (grid, order), painting (cross hairs, caption, shadow), the axis hit
// test and the drawing primitives. Pictures go to charting_pictures/ for people to look at;
// the tests check probe pixels.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <regex>
#include <string>

#include "DOV_streams.h"
#include "DOV_zodoza.h"
#include "DOV_zodozaPub.h"
#include "Dialogs.h"
#include "DocumentReaders.h"
#include "Metafile.h"
#include "TestSupport.h"

namespace {

constexpr TColor kWhite = 0xFFFFFF, kBlack = 0, kRed = 0x0000FF, kGreen = 0x00FF00,
                 kBlue = 0xFF0000, kSilver = 0xC0C0C0, kTeal = 0x808000, kOlive = 0x008080;

// A chart 400 x 300 with margins 50/10/20/30 (data area 340 x 250), both axes 0 ... 10.
struct Chart {
  TCustomZOdoza c{nullptr};
  static constexpr Integer W = 400, H = 300;
  explicit Chart(Double lo = 0, Double hi = 10) {
    c.SetBounds(0, 0, W, H);
    c.SetLRim(50);
    c.SetRRim(10);
    c.SetTRim(20);
    c.SetBRim(30);
    c.ForceRange(1, lo, lo, hi, hi);
  }
  void Show() { c.SetSuppressPaint(false); }
  // Pixel of a world point on the data-area bitmap.
  TPoint G(Double x, Double y, Integer Layer = 1) const {
    Integer px = 0, py = 0;
    c.R2M(Layer, x, y, px, py);
    return Point(px - c.LRim(), py - c.TRim());
  }
  TColor At(TPoint p) const { return c.GrafBmp()->Canvas()->GetPixel(p.X, p.Y); }
  TColor At(Integer x, Integer y) const { return c.GrafBmp()->Canvas()->GetPixel(x, y); }
  TColor Screen(Integer x, Integer y) const { return c.ChartBmp()->Canvas()->GetPixel(x, y); }
};

std::filesystem::path PictureFolder() {
  const auto out = std::filesystem::current_path() / "charting_pictures";
  std::filesystem::create_directories(out);
  return out;
}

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

// ---- the data area -----------------------------------------------------------------------------
namespace {
// Columns of the data-area row that hold the grid colour.
std::vector<Integer> GridColumns(Chart& ch, Integer row) {
  std::vector<Integer> cols;
  for (Integer x = 1; x < ch.c.GrafBmp()->Width() - 1; ++x)
    if (ch.At(x, row) == kOlive) cols.push_back(x);
  return cols;
}
}  // namespace

TEST(ChartDataArea, GridStepsOnLinearAndLogarithmicAxes) {
  struct Case {
    Double lo, hi, dx;
    bool log;
    std::vector<Double> at;
  };
  std::vector<Double> minus3;
  for (Double v : {0.7, 0.8, 0.9}) minus3.push_back(v);
  for (int k = 1; k <= 9; ++k) minus3.push_back(k);
  for (int k = 1; k <= 9; ++k) minus3.push_back(10 * k);
  minus3.push_back(100);
  const Case cases[] = {
      {0, 1, 0.25, false, {0, 0.25, 0.5, 0.75}},
      {0.7, 120, -1, true, {1, 10, 100}},
      {0.7, 120, -2, true, {1, 2, 5, 10, 20, 50, 100}},
      {0.7, 120, -3, true, minus3},
  };
  for (const Case& k : cases) {
    Chart ch;
    ch.c.ForceRange(1, k.lo, 0, k.hi, 10);
    ch.c.GetScalePropsX(1)->SetLogAx(k.log);
    ch.c.SetGridCol(kOlive);
    ch.c.SetGridStyle(gsVertLines);
    ch.c.SetGridDx(k.dx);
    ch.Show();
    std::vector<Integer> expected;
    for (Double v : k.at) {
      const Integer x = ch.G(v, 5).X;
      if (x > 0 && (expected.empty() || expected.back() != x)) expected.push_back(x);
    }
    EXPECT_EQ(GridColumns(ch, 100), expected) << k.dx;
  }
}

TEST(ChartDataArea, GridFollowsTheAxisTicksAndStopsAfter1000Lines) {
  Chart ch(0, 20);
  ch.c.GetScalePropsX(1)->SetVisible(true);
  ch.c.SetGridCol(kOlive);
  ch.c.SetGridStyle(gsLines);
  ch.Show();
  const TScale* sx = ch.c.HelperScaleX(1);
  ASSERT_GT(sx->NumTicks(), 1);
  for (Integer i = 1; i <= sx->NumTicks(); ++i) {
    const Integer x = ch.G(sx->GetTickPos(i), 5).X;
    if (x > 0 && x < ch.c.GrafBmp()->Width() - 1) {
      EXPECT_EQ(ch.At(x, 100), kOlive) << i;
    }
  }
  ch.c.SetGridDx(1e-9);  // would be 2e10 lines: the first 1000 lie within the first pixel
  ch.c.SetGridStyle(gsVertLines);
  EXPECT_EQ(GridColumns(ch, 100), std::vector<Integer>{});
}

TEST(ChartDataArea, AnnotationOrderAndVisibility) {
  // Data over annotations with AnnoBelowChart; annotation texts over annotation shapes.
  Chart ch;
  ch.c.SetDataCol(kRed);
  ch.c.Line(0.0, 5.0, 10.0, 5.0);
  ch.c.SetAnnoMode(true);
  ch.c.SetFillCol(kGreen);
  ch.c.SetDataCol(kGreen);
  ch.c.Rectangle(4.0, 4.0, 6.0, 6.0);
  ch.c.SetAnnoMode(false);
  ch.c.SetClassDefault(7);
  ch.c.SetDataCol(kBlue);
  ch.c.Line(0.0, 2.0, 10.0, 2.0);
  ch.c.SetClassVisib(7, false);
  int offered = 0;
  ch.c.OnBeforeRendezOdozaItem = [&](TObject*, TrcChartItem&, Integer, bool) { ++offered; };
  ch.Show();
  const TPoint mid = ch.G(5.0, 5.0);
  EXPECT_EQ(ch.At(mid), kGreen);
  EXPECT_EQ(ch.At(ch.G(5.0, 2.0)), kWhite);  // invisible class: not drawn, not offered
  ch.c.SetAnnoBelow(true);
  ch.c.Repaint();
  EXPECT_EQ(ch.At(mid), kRed);
  EXPECT_EQ(offered % 2, 0);
  EXPECT_GT(offered, 0);
}

// ---- painting: frame, shadow, caption, cross hairs ---------------------------------------------
TEST(ChartPaint, CrossHairsStopShortOfTheFrameAndNumberOneLiesOnTop) {
  Chart ch;
  ch.c.SetChartCaption("");
  ch.Show();
  ch.c.CrossHairSetup(2, kRed, chBoth, psSolid, 1);
  ch.c.CrossHairSetup(1, kTeal, chBoth, psSolid, 1);
  ch.c.CrossHairSetPos(2, 5.0, 5.0);
  ch.c.CrossHairSetPos(1, 5.0, 5.0);
  ch.c.CrossHairSetPos(5, 1.0, 1.0);  // no such cross hair: nothing
  Integer px = 0, py = 0;
  ch.c.R2M(1, 5.0, 5.0, px, py);
  EXPECT_EQ(ch.Screen(ch.c.LRim() + 1, py), kTeal);
  EXPECT_EQ(ch.Screen(ch.c.LRim(), py), kBlack);  // the frame
  EXPECT_EQ(ch.Screen(px, py), kTeal);
  EXPECT_EQ(ch.Screen(px, ch.c.TRim() + 1), kTeal);
  // The data-area bitmap keeps no cross hair, so moving one leaves no trace.
  EXPECT_EQ(ch.At(px - ch.c.LRim(), py - ch.c.TRim()), kWhite);
  ch.c.CrossHairSetPos(1, 2.0, 2.0);
  ch.c.CrossHairSetPos(2, 2.0, 2.0);
  EXPECT_EQ(ch.Screen(px, py + 3), kWhite);
  // On the data area's edge a horizontal line is not drawn.
  ch.c.CrossHairSetPos(1, 5.0, 10.0);
  ch.c.CrossHairSetPos(2, 5.0, 10.0);
  EXPECT_EQ(ch.Screen(ch.c.LRim() + 5, ch.c.TRim()), kBlack);
  EXPECT_EQ(ch.Screen(ch.c.LRim() + 5, ch.c.TRim() + 1), kWhite);
  EXPECT_TRUE(SaveBitmapAsPNG(ch.c.ChartBmp(), (PictureFolder() / "chart_crosshair.png").string()));
}

TEST(ChartPaint, ShadowCornersAndTrimmedCaption) {
  TCustomZOdoza c{nullptr};
  c.SetBounds(0, 0, 280, 200);
  c.SetF3DRim(4);
  c.SetShadowStyle(ssFlying);
  c.SetShadowBakColor(kGreen);
  c.SetShadowColor(kRed);
  c.SetChartCaption(String(80, 'W'));
  c.SetCaptTrim(50);
  String drawn;
  c.SetSuppressPaint(false);
  TCanvas* cv = c.ChartBmp()->Canvas();
  EXPECT_EQ(cv->GetPixel(279, 0), kGreen);
  EXPECT_EQ(cv->GetPixel(278, 1), kGreen);
  EXPECT_EQ(cv->GetPixel(0, 199), kGreen);
  EXPECT_EQ(cv->GetPixel(278, 100), kRed);
  EXPECT_EQ(cv->GetPixel(100, 198), kRed);
  // The caption, right-aligned at the data area's right edge, is cut to at most
  // round(206 * 0.5) = 103 pixels (eight letters and "...").
  const Integer right = 280 - c.RRim() - 4;
  const Integer row = c.TRim() - 15 + cv->TextHeight("W") / 2;
  Integer leftmost = right;
  for (Integer x = 1; x < right; ++x)
    for (Integer y = row - 3; y <= row + 3; ++y)
      if (cv->GetPixel(x, y) == kBlack && x < leftmost) leftmost = x;
  EXPECT_LE(right - leftmost, 103);
  EXPECT_GE(right - leftmost, 80);
  EXPECT_TRUE(
      SaveBitmapAsPNG(c.ChartBmp(), (PictureFolder() / "chart_shadow_caption.png").string()));
  EXPECT_EQ(c.CaptionTrim(), 50);
  c.SetCaptTrim(3);
  EXPECT_EQ(c.CaptionTrim(), 5);
  c.SetCaptTrim(0);
  EXPECT_EQ(c.CaptionTrim(), 0);
  c.SetGridDx(-3);
  c.SetGridDx(-3.5);
  EXPECT_EQ(c.GridDx(), -3);
}

TEST(ChartPaint, DetectScaleFindsTheAxisBesideTheDataArea) {
  Chart ch;
  ch.c.Scale1Y()->SetVisible(true);
  ch.c.Scale1X()->SetVisible(true);
  const Integer midY = 150, midX = 200;
  EXPECT_EQ(ch.c.DetectScale(ch.c.LRim() - 20, midY), 1);
  EXPECT_EQ(ch.c.DetectScale(ch.c.LRim() - 60, midY), 0);
  EXPECT_EQ(ch.c.DetectScale(midX, Chart::H - ch.c.BRim() + 10), -1);
  EXPECT_EQ(ch.c.DetectScale(midX, midY), 0);
  ch.c.Scale1Y()->SetVisible(false);
  EXPECT_EQ(ch.c.DetectScale(ch.c.LRim() - 20, midY), 0);
}

TEST(ChartPaint, SuppressedPaintDrawsNothingUntilReleased) {
  Chart ch;
  int rendered = 0;
  ch.c.OnDataRendered = [&](TObject*, TCanvas*, Integer, Integer) { ++rendered; };
  ch.c.SetChartCol(kRed);
  EXPECT_EQ(rendered, 0);
  ch.Show();
  EXPECT_EQ(rendered, 1);
  EXPECT_EQ(ch.At(5, 5), kRed);
}

// ---- primitives --------------------------------------------------------------------------------
TEST(ChartPrimitives, RecordsAndCoordinateModes) {
  TCustomZOdoza c{nullptr};
  c.MoveTo(1, 5.0);
  c.DrawTo(2, 7.0);
  EXPECT_EQ(c.GetChartItem(0).CoordMode, cmAllWorld);
  EXPECT_EQ(c.GetChartItem(1).x, 2.0);
  EXPECT_EQ(c.GetItemCount(tkMoveTo), 1);
  EXPECT_EQ(c.GetItemCount(tkLineto), 1);
  c.SetAnnoMode(true);
  c.MoveTo(1, 5.0);
  c.MarkAt(10, 20, 3);
  EXPECT_EQ(c.GetAnnoItem(0).CoordMode, cmXScreenYWorld);
  EXPECT_EQ(c.GetAnnoItem(1).CoordMode, cmAllScreen);
  EXPECT_EQ(c.GetItemCount(tkMoveTo), 1);
  c.SetAnnoMode(false);
  c.MarkAt(10, 20, 3);
  EXPECT_EQ(c.GetChartItem(2).CoordMode, cmAllWorld);
  c.Bar3D(0, 0, 1, 1, 5, 200);
  c.Bar3D(0, 0, 1, 1, 5, -10);
  EXPECT_EQ(c.GetChartItem(3).Param1, 180);
  EXPECT_EQ(c.GetChartItem(4).Param1, 0);
  c.Arc(0, 0, 1, 1, 4.0, -1.0);
  EXPECT_EQ(c.GetChartItem(5).Param1, 314159265);
  EXPECT_EQ(c.GetChartItem(5).Param2, -100000000);
  c.SetLineWid(3);
  c.RectFrame(0.0, 0.0, 1.0, 1.0, fsLowered, 0, 0);
  EXPECT_EQ(c.GetChartItem(6).LWid, 1);
  c.CursorVert(3.0);
  c.CursorHoriz(2);
  EXPECT_EQ(c.GetChartItem(7).x, 3.0);
  EXPECT_EQ(c.GetChartItem(7).y, 0.0);
  EXPECT_EQ(c.GetChartItem(8).y, 2.0);
  c.Text(0.0, 0.0, 8, "abc", 0, 0, taCenter);
  c.Text(0.0, 0.0, 8, "abc", 3, 0, taCenter);
  EXPECT_EQ(c.GetChartItem(9).ItemKind, tkText);
  EXPECT_EQ(c.GetChartItem(10).ItemKind, tkTextOfs);
  EXPECT_EQ(c.GetChartItem(10).x2, 3.0);
  for (int i = 0; i < 51; ++i) c.Text(0.0, 0.0, 8, "sixteen chars ok");
  EXPECT_EQ(c.GetChartItem(11).LWid, 1);
  EXPECT_EQ(c.GetChartItem(11).Text(), "sixteen chars o");
  EXPECT_EQ(c.GetChartItem(60).LWid, 50);
  EXPECT_EQ(c.GetChartItem(61).LWid, 0);
  EXPECT_EQ(c.GetDataLongText(11), "sixteen chars ok");  // by item index
  EXPECT_EQ(c.GetDataLongText(61), "sixteen chars o");
}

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

// ---- charts sharing one data list --------------------------------------------------------------
TEST(ChartSharing, UsersShowTheOwnersItemsAndRefusalsAreReported) {
  TScopedDialogScript dialogs;
  TCustomZOdoza a{nullptr}, b{nullptr}, c{nullptr};
  b.SetUseDataOf(&a);
  b.MarkAt(1.0, 1.0, 1);
  EXPECT_EQ(a.NumItems(), 1);
  EXPECT_EQ(b.NumItems(), 1);
  EXPECT_EQ(a.GetItemCount(tkMarkAt), 1);
  c.SetUseDataOf(&b);  // b is a user: c attaches to a
  EXPECT_EQ(c.UseDataOf(), &a);
  EXPECT_EQ(a.DataUsersNum(), 2);
  // Appends through any chart reach one list, however far it grows.
  for (int i = 0; i < 2500; ++i) c.DrawTo(i * 1.0, 2.0);
  EXPECT_EQ(a.NumItems(), 2501);
  EXPECT_EQ(b.GetChartItem(2500).x, 2499.0);
  TCustomZOdoza d{nullptr}, e{nullptr}, f{nullptr};
  d.SetUseDataOf(&a);
  e.SetUseDataOf(&a);
  f.SetUseDataOf(&a);  // a fifth user
  a.SetUseDataOf(nullptr);
  a.SetUseDataOf(&a);
  ASSERT_EQ(dialogs->Boxes().size(), 3u);
  EXPECT_EQ(dialogs->Boxes()[0].Text, "ZOdoza: Max. number of data shares exceeded");
  EXPECT_EQ(dialogs->Boxes()[1].Text,
            "ZOdoza: Cannot use foreign data. Other ZOdozas are using my own data.");
  EXPECT_EQ(dialogs->Boxes()[2].Text, "ZOdoza: Cannot share data with myself");
  // A detached chart keeps what it showed, apart from the owner's later changes.
  b.SetUseDataOf(nullptr);
  a.MarkAt(2.0, 2.0, 1);
  EXPECT_EQ(b.NumItems(), 2501);
  EXPECT_EQ(a.NumItems(), 2502);
  EXPECT_EQ(a.DataUsersNum(), 3);
}

TEST(ChartSharing, DestroyingAnOwnerLeavesItsUsersTheirData) {
  TCustomZOdoza b{nullptr};
  {
    TCustomZOdoza a{nullptr};
    b.SetUseDataOf(&a);
    a.MarkAt(1.0, 1.0, 1);
  }
  EXPECT_EQ(b.UseDataOf(), nullptr);
  EXPECT_EQ(b.NumItems(), 1);
  b.MarkAt(2.0, 2.0, 1);
  EXPECT_EQ(b.NumItems(), 2);
  {
    TCustomZOdoza user{nullptr};
    user.SetUseDataOf(&b);
    EXPECT_EQ(b.DataUsersNum(), 1);
  }
  EXPECT_EQ(b.DataUsersNum(), 0);
}

// ---- text labels -------------------------------------------------------------------------------
TEST(ChartLabels, HandedOutFromOneFreedByClearingAndDrawnOnTop) {
  Chart ch;
  for (Integer n = 1; n <= 30; ++n) EXPECT_EQ(ch.c.AddTextLabel(1.0, 1.0, kBlack, "x", 0), n);
  EXPECT_EQ(ch.c.AddTextLabel(1.0, 1.0, kBlack, "x", 0), 0);
  ch.c.HideAllTextLabels();
  EXPECT_EQ(ch.c.AddTextLabel(1.0, 1.0, kBlack, "x", 0), 0);
  ch.c.ClearAllTextLabels();
  EXPECT_EQ(ch.c.AddTextLabel(5.0, 5.0, kRed, "one\ntwo", 5), 1);  // template 5 is free
  EXPECT_EQ(ch.c.TextLabel(1)->Mode(), tlsimple);
  EXPECT_THROW(ch.c.GetFTextLabel(31), ESDLZOdozaError);
  ch.c.TextLabel(1)->SetTxtLblColorBkg(kGreen);
  ch.c.TextLabel(1)->SetTxtLblVertAlignment(vaBottom);
  ch.Show();
  EXPECT_TRUE(SaveBitmapAsPNG(ch.c.ChartBmp(), (PictureFolder() / "chart_label.png").string()));
  // The box's bottom edge lies 2 pixels below the data point's row, filled with the background.
  const TPoint p = ch.G(5.0, 5.0);
  EXPECT_EQ(ch.At(p.X, p.Y + 1), kGreen);
  EXPECT_EQ(ch.At(p.X, p.Y + 2), kWhite);
  // A label on a hidden layer is not drawn.
  ch.c.SetLayerVisib(1, false);
  ch.c.Repaint();
  EXPECT_EQ(ch.At(p.X, p.Y + 1), kWhite);
}

// ---- the plot window's picture
// -------------------------------------------------------------------
TEST(ChartPaint, PlotSceneLineMarksGridAndCrossHair) {
  TCustomZOdoza c{nullptr};
  c.SetBounds(0, 0, 400, 300);
  c.SetLRim(55);
  c.SetRRim(5);
  c.SetTRim(25);
  c.SetBRim(25);
  c.SetF3DRim(4);
  c.SetGridStyle(gsHorizDotLines);
  c.SetGridCol(kOlive);
  c.SetGridDy(10);
  c.ForceRange(1, 0, 0, 10, 50);
  const Double ys[] = {12, 30, 25, 41, 18, 22};
  c.SetDataCol(kBlue);
  c.MoveTo(1.0, ys[0]);
  for (int i = 0; i < 6; ++i) {
    if (i > 0) c.DrawTo(1.0 + i * 1.5, ys[i]);
    c.MarkAt(1.0 + i * 1.5, ys[i], 10);
  }
  c.SetSuppressPaint(false);
  c.CrossHairSetup(1, kTeal, chBoth, psSolid, 1);
  c.CrossHairSetPos(1, 1.0 + 3 * 1.5, ys[3]);
  TCanvas* cv = c.ChartBmp()->Canvas();
  EXPECT_TRUE(SaveBitmapAsPNG(c.ChartBmp(), (PictureFolder() / "chart_plot_scene.png").string()));
  for (int i = 0; i < 6; ++i) {
    Integer px = 0, py = 0;
    c.R2M(1, 1.0 + i * 1.5, ys[i], px, py);
    if (i == 3) continue;  // under the cross hair
    // The open square's outline around the sample.
    for (const TPoint d : {Point(-1, -1), Point(0, -1), Point(1, -1), Point(-1, 0), Point(1, 0),
                           Point(-1, 1), Point(0, 1), Point(1, 1)})
      EXPECT_EQ(cv->GetPixel(px + d.X, py + d.Y), kBlue) << i;
    // The centre: line colour where a segment starts there, background at the last sample.
    EXPECT_EQ(cv->GetPixel(px, py), i < 5 ? kBlue : kWhite) << i;
  }
  // Frame on the data-area edges; the cross hair stops one pixel short of it.
  Integer hx = 0, hy = 0;
  c.R2M(1, 1.0 + 3 * 1.5, ys[3], hx, hy);
  EXPECT_EQ(cv->GetPixel(c.LRim(), 100), kBlack);
  EXPECT_EQ(cv->GetPixel(c.LRim(), hy), kBlack);
  EXPECT_EQ(cv->GetPixel(c.LRim() + 1, hy), kTeal);
  EXPECT_EQ(cv->GetPixel(400 - c.RRim() - 4 - 1, hy), kTeal);
  // Dotted grid rows at the multiples of GridDy.
  Integer gx = 0, gy = 0;
  c.R2M(1, 0.3, 10, gx, gy);
  bool dotted = false;
  for (Integer x = c.LRim() + 1; x < c.LRim() + 8; ++x)
    dotted = dotted || cv->GetPixel(x, gy) == kOlive;
  EXPECT_TRUE(dotted);
}

TEST(ChartPrimitives, LongTextsCountCharactersNotBytes) {
  TCustomZOdoza c{nullptr};
  c.Text(0.0, 0.0, 8,
         "Temp \xc2\xb0"
         "C \xc2\xb5V");  // 10 characters, 12 bytes
  EXPECT_EQ(c.GetChartItem(0).LWid, 0);
  c.Text(0.0, 0.0, 8, "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9");  // 8
  EXPECT_EQ(c.GetChartItem(1).LWid, 0);
}

TEST(ChartPaint, SettingACrossHairCopiesValuesAndKeepsTheChartRepainting) {
  Chart ch;
  int rendered = 0;
  ch.c.OnDataRendered = [&](TObject*, TCanvas*, Integer, Integer) { ++rendered; };
  ch.Show();
  TCrossHair given;
  int foreign = 0;
  given.OnChange = [&](TObject*) { ++foreign; };
  given.SetCrossHColor(kRed);
  foreign = 0;
  ch.c.SetCrossHair(2, &given);
  EXPECT_EQ(ch.c.CrossHair(2)->Color(), kRed);
  rendered = 0;
  ch.c.CrossHair(2)->SetCrossHMode(chBoth);
  EXPECT_EQ(rendered, 1);
  EXPECT_EQ(foreign, 0);
}

// ---- standard layouts
// ----------------------------------------------------------------------------
TEST(ChartLayouts, MarginsAxesAndOnePaint) {
  TCustomZOdoza c{nullptr};
  c.SetBounds(0, 0, 500, 300);
  c.SetSuppressPaint(false);
  int paints = 0;
  c.OnScalesRendered = [&](TObject*, TCanvas*, Integer, Integer) { ++paints; };
  c.SetStdLayout(rcl_X1Bottom_Y2Left);
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(c.StandardLayout(), rcl_X1Bottom_Y2Left);
  EXPECT_EQ(c.LRim(), 100);
  EXPECT_EQ(c.RRim(), 20);
  EXPECT_EQ(c.TRim(), 24);
  EXPECT_EQ(c.BRim(), 40);
  for (Integer n = 1; n <= kNumLayers; ++n) {
    EXPECT_EQ(c.GetScalePropsY(n)->Visible(), n <= 2) << n;
    EXPECT_EQ(c.GetScalePropsX(n)->Visible(), n == 1) << n;
  }
  EXPECT_EQ(c.GetScalePropsY(2)->ScalePos(), 50);
  c.SetStdLayout(rcl_X2Both_Y2Both);
  EXPECT_EQ(c.GetScalePropsX(2)->ScaleType(), sctXB);  // the top side
  EXPECT_EQ(c.GetScalePropsY(2)->ScaleType(), sctYL);  // the right side
  c.SetStdLayout(rcl_X1Bottom_Y2Both);
  for (Integer n = 1; n <= 4; ++n) EXPECT_EQ(c.GetScalePropsX(n)->ScaleType(), sctXT) << n;
  EXPECT_EQ(c.GetScalePropsX(0), c.Scale1X());
  EXPECT_EQ(c.GetScalePropsX(17), c.Scale1X());
}

TEST(ChartAppearance, IsometricRecentresYAndShadowWidthResizesTheDataArea) {
  TCustomZOdoza c{nullptr};
  c.SetBounds(0, 0, 50 + 20 + 400, 20 + 40 + 200);  // data area 400 x 200 with the layout
  c.ForceRange(1, 0, 0, 100, 10);
  c.SetIsoMetric(true);
  EXPECT_NEAR(c.Scale1Y()->RangeLow(), 5 - 100.0 * 200 / 400 / 2, 1e-9);
  EXPECT_NEAR(c.Scale1Y()->RangeHigh(), 5 + 100.0 * 200 / 400 / 2, 1e-9);
  const Integer w = c.GrafBmp()->Width(), h = c.GrafBmp()->Height();
  c.SetF3DRim(40);
  EXPECT_EQ(c.ShadowWidth(), 32);
  EXPECT_EQ(c.GrafBmp()->Width(), w - 32);
  EXPECT_EQ(c.GrafBmp()->Height(), h - 32);
  c.SetLRim(2000);
  EXPECT_EQ(c.GrafBmp()->Width(), 0);
}

TEST(ChartDataArea, BackgroundPictureTilesAndAMissingOneIsDropped) {
  const auto file = PictureFolder() / "background_tile.png";
  TBitmap tile;
  tile.SetSize(10, 10);
  tile.Canvas()->Brush()->SetColor(kRed);
  tile.Canvas()->FillRect(Rect(0, 0, 10, 10));
  tile.Canvas()->Pixels[9][9] = kGreen;
  ASSERT_TRUE(SaveBitmapAsPNG(&tile, file.string()));
  Chart ch;
  ch.c.BackGroundImg()->SetIncldPath(true);
  ch.c.BackGroundImg()->SetFillMode(bfTile);
  ch.c.BackGroundImg()->SetName(file.string());
  ch.Show();
  EXPECT_EQ(ch.At(5, 5), kRed);
  EXPECT_EQ(ch.At(29, 39), kGreen);  // the tile repeats from (0, 0)
  ch.c.BackGroundImg()->SetName((PictureFolder() / "no_such_picture.png").string());
  ch.c.Repaint();
  EXPECT_EQ(ch.c.BackGroundImg()->Name(), "");
  EXPECT_EQ(ch.At(5, 5), kWhite);
}

TEST(ChartDataArea, ColouredAreaModes) {
  Chart ch;
  ch.c.BackGroundImg()->SetAreaColor(kGreen);
  ch.c.BackGroundImg()->SetAreaLeft(2);
  ch.c.BackGroundImg()->SetAreaRight(4);
  ch.c.BackGroundImg()->SetAreaTop(8);
  ch.c.BackGroundImg()->SetAreaBottom(6);
  ch.c.BackGroundImg()->SetAreaMode(bamRect);
  ch.Show();
  EXPECT_EQ(ch.At(ch.G(3, 7)), kGreen);
  EXPECT_EQ(ch.At(ch.G(5, 7)), kWhite);
  ch.c.BackGroundImg()->SetAreaMode(bamRectInv);
  ch.c.Repaint();
  EXPECT_EQ(ch.At(ch.G(3, 7)), kWhite);
  EXPECT_EQ(ch.At(ch.G(5, 7)), kGreen);
  EXPECT_EQ(ch.At(ch.G(3, 9)), kGreen);
  ch.c.BackGroundImg()->SetAreaMode(bamVStripe);
  ch.c.Repaint();
  EXPECT_EQ(ch.At(ch.G(3, 1)), kGreen);
  EXPECT_EQ(ch.At(ch.G(1, 1)), kWhite);
}

// ---- dense plots: every shortcut must paint the plain picture ---------------------------------
namespace {

// The data-area picture of a chart painted with the drawing shortcuts on and off.
struct Pictures {
  std::vector<TColor> Fast, Plain;
  Integer Width = 0, Height = 0;
};

std::vector<TColor> Grab(TCustomZOdoza& c) {
  TBitmap* g = c.GrafBmp();
  std::vector<TColor> px;
  for (Integer y = 0; y < g->Height(); ++y)
    for (Integer x = 0; x < g->Width(); ++x) px.push_back(g->Canvas()->GetPixel(x, y));
  return px;
}

// The chart's picture as painted, then painted again without the shortcuts.
Pictures ThenPlain(TCustomZOdoza& c) {
  Pictures p;
  p.Fast = Grab(c);
  c.SetDrawShortcutsForTesting(false);
  c.Repaint();
  p.Plain = Grab(c);
  p.Width = c.GrafBmp()->Width();
  p.Height = c.GrafBmp()->Height();
  return p;
}

Pictures PaintBothWays(const std::function<void(TCustomZOdoza&)>& Build) {
  Chart ch(0, 100);
  Build(ch.c);
  ch.Show();
  return ThenPlain(ch.c);
}

// Where the two pictures first differ, or "" when they are the same.
std::string FirstDifference(const Pictures& p) {
  if (p.Fast.size() != p.Plain.size()) return "sizes differ";
  Integer differ = 0;
  std::string first;
  for (size_t i = 0; i < p.Fast.size(); ++i) {
    if (p.Fast[i] == p.Plain[i]) continue;
    if (differ++ == 0)
      first = "at (" + std::to_string(i % static_cast<size_t>(p.Width)) + ", " +
              std::to_string(i / static_cast<size_t>(p.Width)) + ")";
  }
  return differ == 0 ? "" : std::to_string(differ) + " pixels differ, first " + first;
}

// A noisy series over 0 ... 100 with many points per pixel column, some missing (NaN), some
// beyond the range (also far beyond, where pixels are clamped), and stretches that stand still
// in x (vertical runs).
void DenseSeries(TCustomZOdoza& c, std::mt19937& rng, int Count, bool Line, int Mark) {
  std::uniform_real_distribution<double> u(0, 1);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  double x = 0;
  bool first = true;
  for (int i = 0; i < Count; ++i) {
    const double r = u(rng);
    if (r > 0.02) x += 100.0 / Count;  // else a vertical run goes on
    double y = 20 + 60 * u(rng);
    if (r < 0.005) y = nan;
    else if (r < 0.01) y = -30;
    else if (r < 0.012) y = 1e7;
    else if (r > 0.995) y = 100 + 5 * u(rng);
    if (Line) {
      if (first) c.MoveTo(x, y);
      else c.DrawTo(x, y);
    }
    first = false;
    if (Mark >= 0) c.MarkAt(x, y, static_cast<Byte>(Mark));
  }
}

}  // namespace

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

// A block of the index in one pixel column whose last point is its lowest or highest, reached
// only by the last two: that pixel is painted only where the line goes on from it to another
// pixel. The
// block after it ends the line (a gap or a move) after none, some or all of its points on that
// pixel, or goes on elsewhere first.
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

// Long runs are decoded ahead on other threads in blocks. Small blocks put block boundaries
// everywhere (between a line point and its mark, inside a stretch of one pixel column, just
// before a record that ends the run); whatever the threads and blocks, the picture must be the
// plain one.
TEST(ChartDensePlot, DecodingAheadPaintsThePlainPicture) {
  struct Scene {
    const char* Name;
    std::function<void(TCustomZOdoza&, std::mt19937&)> Build;
  } scenes[] = {
      {"line and open squares",
       [](TCustomZOdoza& c, std::mt19937& r) { DenseSeries(c, r, 6000, true, 10); }},
      {"records that end the run every few points: colours, width, text, relative point",
       [](TCustomZOdoza& c, std::mt19937& r) {
         const TColor cols[] = {kRed, kBlue, kGreen};
         for (int k = 0; k < 60; ++k) {
           c.SetDataCol(cols[k % 3]);
           c.SetFillCol(k % 6 == 5 ? kTeal : kWhite);
           c.SetLineWid(k % 7 == 6 ? 2 : 1);
           DenseSeries(c, r, 13 + 11 * k, true, k % 4 == 0 ? 1 : 10);
           if (k % 5 == 1) c.Text(50.0, 50.0, 8, "t");
           if (k % 5 == 2) c.DrawToRelPix(3, -4);
           if (k % 5 == 3) c.MarkAt(40.0, 40.0, static_cast<Byte>(65));  // character mark
         }
       }},
      {"hidden layer, hidden class and layers in turn",
       [](TCustomZOdoza& c, std::mt19937& r) {
         // The hidden records come inside runs: marks alone, and line points that go on
         // without a move.
         c.ForceRange(2, -50, 0, 150, 200);
         c.ForceRange(3, 0, 40, 60, 70);
         DenseSeries(c, r, 100, true, 10);
         for (int k = 0; k < 24; ++k) {
           c.SetActiveLayer(1 + k % 3);
           c.SetClassDefault(k % 4 == 3 ? 7 : 0);
           DenseSeries(c, r, 150 + 29 * k, k % 3 == 0, 10);
           for (int j = 0; j < 40; ++j) c.DrawTo(30.0 + j, 45.0 + (j * 7) % 20);
         }
         c.SetActiveLayer(1);
         c.SetClassDefault(0);
         c.SetClassVisib(7, false);
         c.SetLayerVisib(3, false);
       }},
      {"missing and infinite values inside the run",
       [](TCustomZOdoza& c, std::mt19937& r) {
         const double inf = std::numeric_limits<double>::infinity();
         DenseSeries(c, r, 2000, true, 10);
         for (int k = 0; k < 200; ++k) {
           const double x = 10 + 0.4 * k, y = k % 9 == 0 ? inf : 30 + (k * 37) % 40;
           if (k % 13 == 5)
             c.DrawTo(-inf, 50.0);
           else
             c.DrawTo(x, y);
           c.MarkAt(k % 11 == 0 ? inf : x, y, static_cast<Byte>(10));
         }
         DenseSeries(c, r, 2000, true, 10);
       }},
      {"zoomed in far: most of the line lies beyond the picture",
       [](TCustomZOdoza& c, std::mt19937& r) {
         DenseSeries(c, r, 6000, true, 10);
         c.ForceRange(1, 40, 45, 40.5, 55);
       }},
      {"logarithmic axes",
       [](TCustomZOdoza& c, std::mt19937& r) {
         c.ForceRange(1, 1, 1, 100, 100);
         c.GetScalePropsX(1)->SetLogAx(true);
         c.GetScalePropsY(1)->SetLogAx(true);
         DenseSeries(c, r, 4000, true, 10);
       }},
      {"near duplicates thinned",
       [](TCustomZOdoza& c, std::mt19937& r) {
         c.SetAvoidDupMarks(true);
         DenseSeries(c, r, 4000, true, 10);
       }},
      {"marks drawn again where they are, then items placed from the pen",
       [](TCustomZOdoza& c, std::mt19937& r) {
         // A repeated mark draws nothing, but where it leaves the pen counts for the relative
         // items after the run; so does the line point before it, at its pixel or elsewhere.
         // The relative items are red, the rest blue.
         for (int k = 0; k < 12; ++k) {
           const Byte mark = static_cast<Byte>(k % 3 == 2 ? 1 : 10);
           c.SetDataCol(kBlue);
           DenseSeries(c, r, 150, true, mark);
           const double y = 10 + 7 * k;
           for (int j = 0; j < 30; ++j) {
             const double x = 50 + (k % 2 == 0 ? 0 : j % 3);
             c.DrawTo(x, y);
             c.MarkAt(50.0, y, mark);
           }
           c.SetDataCol(kRed);
           if (k % 4 == 0) c.DrawToRelPix(7, -5);
           if (k % 4 == 1) c.MoveToRelPix(4, 9);
           if (k % 4 == 2) c.DrawToRelPix(-6, 8);
           c.DrawToRelPix(3, 3);
         }
       }},
  };
  const struct {
    Integer Threads, Block;
  } settings[] = {{1, 1}, {1, 7}, {2, 1}, {3, 5}, {4, 64}, {2, 2048}, {0, 0}};
  for (const Scene& s : scenes) {
    SCOPED_TRACE(s.Name);
    Chart ch(0, 100);
    std::mt19937 rng(20240612);
    s.Build(ch.c, rng);
    ch.c.SetDrawShortcutsForTesting(false);
    ch.Show();
    Pictures p;
    p.Plain = Grab(ch.c);
    p.Width = ch.c.GrafBmp()->Width();
    p.Height = ch.c.GrafBmp()->Height();
    ch.c.SetDrawShortcutsForTesting(true);
    for (const auto& set : settings) {
      SCOPED_TRACE(::testing::Message() << set.Threads << " threads, blocks of " << set.Block);
      ch.c.SetDenseDecodeForTesting(set.Threads, set.Block);
      ch.c.Repaint();
      p.Fast = Grab(ch.c);
      EXPECT_EQ(FirstDifference(p), "");
    }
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
