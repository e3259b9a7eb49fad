// Cutting figures to the picture: segments cut to a box (ends as pixels or under a transform,
// near, far and both far, given either end first), the direction of a segment whose ends lie
// beyond any double, boxes, and arcs and discs cut to the picture. The expected values are
// worked out by hand: the far ends are chosen so that the line through them is known exactly
// (powers of two, or ends on a line through the origin).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "DOV_zodoza_clip.h"
#include "Graphics.h"

namespace {

using ZOdozaMath::TClipBox;
using ZOdozaMath::TLinePoint;

constexpr Double kInf = std::numeric_limits<Double>::infinity();
constexpr Double kNan = std::numeric_limits<Double>::quiet_NaN();
constexpr TColor kWhite = 0xFFFFFF, kBlack = 0, kRed = 0x0000FF;

// 2^n as an 80-bit number, exact.
long double Pow2(int n) { return std::ldexp(1.0L, n); }

TLinePoint At(Double x, Double y) { return TLinePoint::At({x, y}); }

// A chart zoomed 2^28 pixels per unit on both axes (y upwards) with the world point (5, 5)
// on pixel (50, 25): X = 2^28 (U - 5) + 50, Y = -2^28 (V - 5) + 25.
TLinePoint Zoomed(long double U, long double V) {
  const long double k = Pow2(28);
  return {U, V, k, -5 * k + 50, -k, 5 * k + 25};
}

// Y = V + 20, X = U: a line through far ends keeps an offset no double at their size holds.
TLinePoint Raised(long double U, long double V) { return {U, V, 1, 0, 1, 20}; }

}  // namespace

TEST(ClipSegment, CutsAlongTheLineWhereverItsEndsLie) {
  const TClipBox box{0, 0, 100, 50};
  struct Case {
    const char* What;
    TClipBox Box;
    TLinePoint A, B;
    std::optional<std::pair<TPointDouble, TPointDouble>> Cut;  // none: nothing shows
  } cases[] = {
      {"inside, untouched", box, At(10, 10), At(90, 40), {{{10, 10}, {90, 40}}}},
      {"out through the right edge", box, At(50, 20), At(250, 120), {{{50, 20}, {100, 45}}}},
      {"in from 1e300 to the left, level", box, At(-1e300, 20), At(40, 20),
       {{{0, 20}, {40, 20}}}},
      {"vertical, both ends 1e300 away", box, At(40, -1e300), At(40, 1e300),
       {{{40, 0}, {40, 50}}}},
      // 1e20 and 5e19 are doubles exactly: the line is y = x / 2.
      {"both ends 1e20 away, through two corners", box, At(-1e20, -5e19), At(1e20, 5e19),
       {{{0, 0}, {100, 50}}}},
      // -1e300 and 1e300 are each other's negative: the line is y = x.
      {"both ends 1e300 away, across a box around the origin", {-10, -20, 30, 40},
       At(-1e300, -1e300), At(1e300, 1e300), {{{-10, -10}, {30, 30}}}},
      // (-a, -2a) and (c, 2c) for a = 1e300, c = 3e300 lie on y = 2 x: doubling is exact.
      {"ends 1e300 and 3e300 away on y = 2 x", box, At(-1e300, -2e300), At(3e300, 6e300),
       {{{0, 0}, {25, 50}}}},
      {"both ends 2^1000 away on y = x / 2 + 20, unequally far", box,
       Raised(-Pow2(1000), -Pow2(999)), Raised(3 * Pow2(1000), 3 * Pow2(999)),
       {{{0, 20}, {60, 50}}}},
      // From (50, 25) down to the left at 45 degrees, to a pixel about -2^1028.
      {"zoomed: the tail 2^1000 units (2^1028 pixels) away, one transform", box,
       Zoomed(5, 5), Zoomed(-Pow2(1000), -Pow2(1000)), {{{50, 25}, {25, 50}}}},
      {"zoomed: the same tail from a near end given as its pixel", box, At(50, 25),
       Zoomed(-Pow2(1000), -Pow2(1000)), {{{50, 25}, {25, 50}}}},
      {"a line y = x - 100 touching a corner only", box, At(90, -10), At(110, 10),
       {{{100, 0}, {100, 0}}}},
      {"a line y = x - 110 passing beside a corner", box, At(90, -20), At(130, 20), {}},
      {"both ends beyond the top", box, At(-50, -10), At(500, -1), {}},
      {"both ends 1e300 away, missing the box", {10, -20, 30, -5}, At(-1e300, -1e300),
       At(1e300, 1e300), {}},
      {"a point inside", box, At(5, 5), At(5, 5), {{{5, 5}, {5, 5}}}},
      {"a point outside", box, At(-5, 5), At(-5, 5), {}},
      {"an end infinite", box, At(5, 5), At(kInf, 5), {}},
      {"an end not a number", box, At(5, 5), At(5, kNan), {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.What);
    for (const bool reversed : {false, true}) {
      SCOPED_TRACE(reversed ? "B to A" : "A to B");
      TPointDouble from{-1, -1}, to{-1, -1};
      const bool shows = reversed ? ZOdozaMath::ClipSegment(k.B, k.A, k.Box, from, to)
                                  : ZOdozaMath::ClipSegment(k.A, k.B, k.Box, from, to);
      ASSERT_EQ(shows, k.Cut.has_value());
      if (!shows) continue;
      TPointDouble first = k.Cut->first, last = k.Cut->second;
      if (reversed) std::swap(first, last);
      EXPECT_NEAR(from.X, first.X, 1e-9);
      EXPECT_NEAR(from.Y, first.Y, 1e-9);
      EXPECT_NEAR(to.X, last.X, 1e-9);
      EXPECT_NEAR(to.Y, last.Y, 1e-9);
    }
  }
  // The form for two pixels cuts them in place, and leaves them alone when nothing shows.
  TPointDouble a{50, 20}, b{250, 120};
  EXPECT_TRUE(ZOdozaMath::ClipSegment(a, b, box));
  EXPECT_EQ(a.X, 50);
  EXPECT_EQ(b.X, 100);
  EXPECT_EQ(b.Y, 45);
  TPointDouble c{-50, -10}, d{500, -1};
  EXPECT_FALSE(ZOdozaMath::ClipSegment(c, d, box));
  EXPECT_EQ(c.X, -50);
  EXPECT_EQ(d.Y, -1);
}

TEST(ClipSegment, HeadingHasNoOverflow) {
  struct Case {
    const char* What;
    TLinePoint A, B;
    TPointDouble Heading;
  } cases[] = {
      {"near pixels: (3, -4) scaled by 1/4", At(0, 0), At(3, -4), {0.75, -1}},
      {"one pixel", At(5, 5), At(5, 5), {0, 0}},
      {"an end infinite", At(0, 0), At(kInf, 0), {0, 0}},
      // B - A = (-2^1028 - 5 * 2^28, 2^1028 + 5 * 2^28): beyond any double.
      {"to a tail 2^1028 pixels away down left", At(50, 25), Zoomed(-Pow2(1000), -Pow2(1000)),
       {-1, 1}},
      // One transform: (2^28 * 2^1001, -2^28 * 2^1002) = (2^1029, -2^1030).
      {"between two far ends", Zoomed(-Pow2(1000), -Pow2(1000)),
       Zoomed(Pow2(1000), 3 * Pow2(1000)), {0.5, -1}},
      {"the same, the other way", Zoomed(Pow2(1000), 3 * Pow2(1000)),
       Zoomed(-Pow2(1000), -Pow2(1000)), {-0.5, 1}},
  };
  for (const Case& k : cases) {
    const TPointDouble h = ZOdozaMath::SegmentHeading(k.A, k.B);
    EXPECT_EQ(h.X, k.Heading.X) << k.What;
    EXPECT_EQ(h.Y, k.Heading.Y) << k.What;
  }
}

TEST(ClipBox, PicturesMarginsSidesAndTheWayRound) {
  // The picture x 10 ... 14, y 20 ... 22 with 2 pixels around it.
  const TClipBox around = TClipBox::Around(10, 20, 5, 3, 2);
  EXPECT_EQ(around.Left, 8);
  EXPECT_EQ(around.Top, 18);
  EXPECT_EQ(around.Right, 16);
  EXPECT_EQ(around.Bottom, 24);
  EXPECT_TRUE(around.Holds(8, 18));  // edges included
  EXPECT_TRUE(around.Holds(16, 24));
  EXPECT_FALSE(around.Holds(7.9, 20));
  EXPECT_FALSE(around.Holds(12, 24.1));
  EXPECT_FALSE(TClipBox{}.Holds(0, 0));  // an empty box holds nothing

  const TClipBox box{0, 0, 100, 50};
  struct Place {
    TPointDouble P;
    int Side;
    TPointDouble Onto;
  } places[] = {
      {{-30, 70}, 1 | 8, {0, 50}},    // beyond a corner: the corner
      {{101, -1}, 2 | 4, {100, 0}},
      {{150, 20}, 2, {100, 20}},
      {{10, 30}, 0, {0, 30}},         // inside: the nearest edge, the left one
      {{60, 45}, 0, {60, 50}},        // the bottom one
  };
  for (const Place& p : places) {
    EXPECT_EQ(ZOdozaMath::SideOfBox(box, p.P), p.Side) << p.P.X << ", " << p.P.Y;
    const TPointDouble q = ZOdozaMath::OntoBox(box, p.P);
    EXPECT_EQ(q.X, p.Onto.X) << p.P.X << ", " << p.P.Y;
    EXPECT_EQ(q.Y, p.Onto.Y) << p.P.X << ", " << p.P.Y;
  }

  // The corners on the shorter way along the edge (the edge is 300 pixels round).
  struct Way {
    const char* What;
    TPointDouble From, To;
    std::vector<std::pair<Double, Double>> Corners;
  } ways[] = {
      {"along one edge", {10, 0}, {60, 0}, {}},
      {"round the bottom-left corner", {0, 40}, {20, 50}, {{0, 50}}},
      {"top to bottom, the left way (70 against 230)", {10, 0}, {10, 50}, {{0, 0}, {0, 50}}},
      {"left to right, over the top (140 against 160)", {0, 20}, {100, 20},
       {{0, 0}, {100, 0}}},
      {"right to left, over the top", {100, 20}, {0, 20}, {{100, 0}, {0, 0}}},
      {"left to right, under the bottom (160 against 140)", {0, 30}, {100, 30},
       {{0, 50}, {100, 50}}},
  };
  for (const Way& w : ways) {
    TPointDouble corners[4];
    const int n = ZOdozaMath::BoxDetour(box, w.From, w.To, corners);
    std::vector<std::pair<Double, Double>> got;
    for (int i = 0; i < n; ++i) got.emplace_back(corners[i].X, corners[i].Y);
    EXPECT_EQ(got, w.Corners) << w.What;
  }
}

namespace {
// A white 12 x 12 bitmap, black pen, red brush.
struct Picture {
  TBitmap Bmp;
  Picture() {
    Bmp.SetSize(12, 12);
    TCanvas* c = Bmp.Canvas();
    c->Brush()->SetColor(kWhite);
    c->FillRect(Rect(0, 0, 12, 12));
    c->Pen()->SetColor(kBlack);
    c->Pen()->SetWidth(1);
    c->Brush()->SetColor(kRed);
  }
  TColor At(Integer x, Integer y) { return Bmp.Canvas()->GetPixel(x, y); }
};
}  // namespace

TEST(ClippedFigures, DiscsFillThePixelsOfThePictureInsideThem) {
  // Each pixel of the bitmap is red exactly when it lies in the picture and its centre lies in
  // the ellipse or on it; that test is written in whole numbers.
  struct Case {
    const char* What;
    TClipBox Pic;
    Double X0, Y0, Ax, Ay;
    std::function<bool(std::int64_t, std::int64_t)> Inside;
  } cases[] = {
      {"a disc of radius 3", {0, 0, 11, 11}, 5, 5, 3, 3,
       [](std::int64_t x, std::int64_t y) { return (x - 5) * (x - 5) + (y - 5) * (y - 5) <= 9; }},
      // ((x - 5.5) / 4.5)^2 + ((y - 4) / 2)^2 <= 1; (1, 4) and (10, 4) lie on it.
      {"an ellipse 9 x 4 centred between pixels", {0, 0, 11, 11}, 5.5, 4, 4.5, 2,
       [](std::int64_t x, std::int64_t y) {
         return 4 * (2 * x - 11) * (2 * x - 11) + 81 * (y - 4) * (y - 4) <= 324;
       }},
      {"larger than the picture: the picture", {2, 3, 9, 8}, 5, 5, 100, 100,
       [](std::int64_t, std::int64_t) { return true; }},
      // Its top at (5, 3); one row down it is 2,828 pixels wide.
      {"a disc two million pixels across, its top in the picture", {0, 0, 11, 11}, 5,
       1000003, 1e6, 1e6,
       [](std::int64_t x, std::int64_t y) {
         return (x - 5) * (x - 5) + (y - 1000003) * (y - 1000003) <= 1000000000000;
       }},
      // Its right edge at x = 6.5, within 1e-13 pixels of it on every row.
      {"a centre a billion pixels to the left", {0, 0, 11, 11}, -1e9, 5, 1e9 + 6.5, 1e12,
       [](std::int64_t x, std::int64_t) { return x <= 6; }},
      {"beside the picture", {0, 0, 11, 11}, -20, 5, 10, 10,
       [](std::int64_t, std::int64_t) { return false; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.What);
    Picture p;
    ZOdozaMath::ClippedDisc(p.Bmp.Canvas(), k.Pic, k.X0, k.Y0, k.Ax, k.Ay);
    Integer wrong = 0;
    for (Integer y = 0; y < 12; ++y)
      for (Integer x = 0; x < 12; ++x) {
        const bool red = k.Pic.Holds(x, y) && k.Inside(x, y);
        if ((p.At(x, y) == kRed) != red) {
          ++wrong;
          ADD_FAILURE() << "pixel " << x << ", " << y << " should be " << (red ? "red" : "white");
        }
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(ClippedFigures, ArcsDrawTheirPartInThePicture) {
  // Circles a million pixels in radius are straight within 2e-5 pixels across the picture.
  struct Case {
    const char* What;
    Double X0, Y0, R, T0, Sweep;
    std::function<bool(Integer, Integer)> MayBeBlack, MustBeBlack;
  } cases[] = {
      // The circle's left side (t = pi) is the column x = 5.
      {"a whole circle's left side", 5 + 1e6, 5, 1e6, 0, 2 * M_PI,
       [](Integer x, Integer) { return x == 5; },
       [](Integer x, Integer y) { return x == 5 && y >= 1 && y <= 10; }},
      // Its top (t = 3 pi / 2) at (5, 5); the arc from its left point ends there.
      {"an arc ending at the top of a circle", 5, 5 + 1e6, 1e6, M_PI, M_PI / 2,
       [](Integer x, Integer y) { return y == 5 && x <= 5; },
       [](Integer x, Integer y) { return y == 5 && x <= 4; }},
      {"the other half of the top", 5, 5 + 1e6, 1e6, 3 * M_PI / 2, M_PI / 2,
       [](Integer x, Integer y) { return y == 5 && x >= 5; },
       [](Integer x, Integer y) { return y == 5 && x >= 5 && x <= 10; }},
      {"a circle round the picture", 5, 5, 100, 0, 2 * M_PI,
       [](Integer, Integer) { return false; }, [](Integer, Integer) { return false; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.What);
    Picture p;
    ZOdozaMath::ClippedArc(p.Bmp.Canvas(), {0, 0, 11, 11}, k.X0, k.Y0, k.R, k.R, k.T0, k.Sweep);
    for (Integer y = 0; y < 12; ++y)
      for (Integer x = 0; x < 12; ++x) {
        const bool black = p.At(x, y) == kBlack;
        EXPECT_TRUE(!black || k.MayBeBlack(x, y)) << "pixel " << x << ", " << y << " drawn";
        EXPECT_TRUE(black || !k.MustBeBlack(x, y)) << "pixel " << x << ", " << y << " missing";
      }
  }
}
