// Cutting figures to the picture: segments cut to a box (ends as pixels or under a transform,
// near, far and both far, given either end first), the direction of a segment whose ends lie
// beyond any double, boxes, and arcs and discs cut to the picture. The expected values are
// worked out by hand: the far ends are chosen so that the line through them is known exactly
// (powers of two, or ends on a line through the origin).
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <boost/multiprecision/cpp_int.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "DOV_smith.h"
#include "DOV_zodoza.h"
#include "DOV_zodoza_clip.h"
#include "DocumentReaders.h"
#include "Graphics.h"
#include "Metafile.h"
#include "TestSupport.h"
#include "support_chart.h"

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

// Ellipses of every size and distance whose edge runs through the picture: the half axes
// A 2^k, B 2^k and the centre (ox, oy) - (X, Y) 2^k, with (X / A)^2 + (Y / B)^2 = 1, so the
// edge passes through the pixel (ox, oy), for k from 0 (a few pixels across) to 990 (1e298).
// A pixel (ox + x, oy + y) lies inside or on it exactly when, divided by 2^2k,
// x^2 B^2 + y^2 A^2 + 2^(k+1) (x X B^2 + y Y A^2) <= 0, worked out here in whole numbers
// (beyond k = 40 the last term alone decides where it is not 0). The disc fills exactly the
// pixels of the picture that lie inside, however far its centre and however large the
// ellipse: no double holds its edge's place, but the fill finds it.
RC_GTEST_PROP(ClippedFigures, HugeDiscsFillExactlyThePixelsInsideThem, ()) {
  // A rational point of the unit circle, ((q^2 - p^2), 2 p q) / (q^2 + p^2), stretched.
  const int p = *rc::gen::inRange(0, 7), q = *rc::gen::inRange(1, 7);
  const int a = *rc::gen::inRange(1, 9), b = *rc::gen::inRange(1, 9);
  const int sx = *rc::gen::element(-1, 1), sy = *rc::gen::element(-1, 1);
  const std::int64_t n = q * q + p * p, A = n * a, B = n * b, X = sx * a * (q * q - p * p),
                     Y = sy * b * 2 * p * q;
  const int k = *rc::gen::oneOf(rc::gen::inRange(0, 41), rc::gen::inRange(41, 991));
  const Integer W = *rc::gen::inRange(1, 40), H = *rc::gen::inRange(1, 40);
  // The edge's pixel anywhere in the picture while the centre's place is a double; at its
  // corner beyond.
  const Integer ox = k <= 40 ? *rc::gen::inRange(0, W) : 0;
  const Integer oy = k <= 40 ? *rc::gen::inRange(0, H) : 0;
  const Double x0 = ox - std::ldexp(static_cast<Double>(X), k),
               y0 = oy - std::ldexp(static_cast<Double>(Y), k),
               ax = std::ldexp(static_cast<Double>(A), k),
               ay = std::ldexp(static_cast<Double>(B), k);
  const auto Inside = [&](Integer px, Integer py) {
    const __int128 x = px - ox, y = py - oy;
    const __int128 L = x * X * B * B + y * Y * A * A;
    const __int128 Q = x * x * B * B + y * y * A * A;
    if (k > 40) return L != 0 ? L < 0 : Q == 0;
    return Q + (static_cast<__int128>(L) << (k + 1)) <= 0;
  };
  TBitmap bmp;
  bmp.SetSize(W, H);
  TCanvas* c = bmp.Canvas();
  c->Brush()->SetColor(kWhite);
  c->FillRect(Rect(0, 0, W, H));
  c->Brush()->SetColor(kRed);
  ZOdozaMath::ClippedDisc(c, {0, 0, static_cast<Double>(W - 1), static_cast<Double>(H - 1)}, x0, y0,
                          ax, ay);
  for (Integer y = 0; y < H; ++y)
    for (Integer x = 0; x < W; ++x) {
      if ((c->GetPixel(x, y) == kRed) != Inside(x, y))
        RC_LOG() << "pixel " << x << ", " << y << " should be " << (Inside(x, y) ? "red" : "white");
      RC_ASSERT((c->GetPixel(x, y) == kRed) == Inside(x, y));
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

// ---- figures of a chart far beyond its picture ---------------------------------------------
namespace {

constexpr TColor kPen = 0x2060E0, kFill = 0x40C020, kSilver = 0xC0C0C0;

// "#RRGGBB" of a colour, as SVG writes it.
std::string SvgColour(TColor c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  return text;
}

// The elements of an SVG picture drawn in one of Colours (fill, stroke) whose extent meets
// Area (left, top inclusive; right, bottom exclusive): a path's points, a rectangle's or an
// ellipse's box, a text's anchor with 64 pixels around it. Read by hand: the sanitizer build
// runs a regular expression over a picture hundreds of times slower.
std::vector<std::string> ElementsShownIn(const std::string& Svg,
                                         const std::vector<TColor>& Colours, const TRect& Area) {
  std::vector<std::string> out;
  for (size_t open = Svg.find('<'); open != std::string::npos; open = Svg.find('<', open + 1)) {
    const size_t close = Svg.find('>', open);
    if (close == std::string::npos) break;
    const std::string tag = Svg.substr(open, close - open + 1);
    const std::string kind = tag.substr(1, tag.find_first_of(" />") - 1);
    static const std::set<std::string> kinds = {"path", "rect",    "ellipse", "text",
                                                "polyline", "polygon", "line"};
    if (!kinds.count(kind)) continue;
    std::map<std::string, std::string> at;  // name="value"
    for (size_t q = tag.find("=\""); q != std::string::npos; q = tag.find("=\"", q + 2)) {
      const size_t nameFrom = tag.find_last_of(" \t\n", q) + 1, valueTo = tag.find('"', q + 2);
      if (valueTo == std::string::npos) break;
      at[tag.substr(nameFrom, q - nameFrom)] = tag.substr(q + 2, valueTo - q - 2);
      q = valueTo - 1;
    }
    bool ours = false;
    for (const TColor c : Colours)
      ours = ours || at["fill"] == SvgColour(c) || at["stroke"] == SvgColour(c);
    if (!ours) continue;
    const auto Num = [&](const char* n) { return at.count(n) ? std::stod(at[n]) : 0.0; };
    double l = 0, t = 0, r = 0, b = 0;
    if (kind == "rect") {
      l = Num("x"), t = Num("y"), r = l + Num("width"), b = t + Num("height");
    } else if (kind == "ellipse") {
      l = Num("cx") - Num("rx"), r = Num("cx") + Num("rx");
      t = Num("cy") - Num("ry"), b = Num("cy") + Num("ry");
    } else if (kind == "text") {
      l = Num("x") - 64, r = Num("x") + 64, t = Num("y") - 64, b = Num("y") + 64;
    } else if (kind == "line") {
      l = std::min(Num("x1"), Num("x2")), r = std::max(Num("x1"), Num("x2"));
      t = std::min(Num("y1"), Num("y2")), b = std::max(Num("y1"), Num("y2"));
    } else {
      // The points a path draws through: a move counts once a line or an arc starts from it;
      // an arc (radii rx, ry) stays within twice its radii of its ends.
      l = t = HUGE_VAL;
      r = b = -HUGE_VAL;
      const auto Take = [&](double x, double y, double rx, double ry) {
        l = std::min(l, x - 2 * rx), r = std::max(r, x + 2 * rx);
        t = std::min(t, y - 2 * ry), b = std::max(b, y + 2 * ry);
      };
      std::string d = at.count("d") ? at["d"] : "M " + at["points"];
      std::replace(d.begin(), d.end(), ',', ' ');
      std::istringstream tokens(d);
      char command = 'M';
      double px = 0, py = 0;
      bool moved = false;
      std::vector<double> v;
      for (std::string token; tokens >> token;) {
        if (std::isalpha(static_cast<unsigned char>(token[0]))) {
          command = token[0];
          v.clear();
          continue;
        }
        v.push_back(std::stod(token));
        if (v.size() < (command == 'A' ? 7u : 2u)) continue;
        const double x = v[v.size() - 2], y = v.back();
        if (command == 'M') {
          px = x, py = y, moved = true;
          if (kind == "polyline" || kind == "polygon") command = 'L';
        } else {
          if (moved) Take(px, py, 0, 0);
          moved = false;
          Take(x, y, command == 'A' ? v[0] : 0, command == 'A' ? v[1] : 0);
          if (command == 'A') Take(px, py, v[0], v[1]);
          px = x, py = y;
        }
        v.clear();
      }
      if (!(l <= r)) continue;
    }
    if (r >= Area.Left && l < Area.Right && b >= Area.Top && t < Area.Bottom) out.push_back(tag);
  }
  return out;
}

// A picture of a chart's data area, drawn on a bitmap the way the screen's is, and on a
// metafile the way a device copy is (the background, then the items, each clipped to the data
// area's rectangle).
struct DataAreaCopies {
  TBitmap Bitmap;
  std::vector<const Byte*> Rows;
  std::string Svg;
  DataAreaCopies(TCustomZOdoza& C, Integer W, Integer H, bool WithMetafile = true) {
    Bitmap.SetPixelFormat(pf32bit);
    Bitmap.SetSize(W, H);
    C.InitGraf(Bitmap.Canvas(), 0, 0, W, H);
    C.ConstructDataBmp(&Bitmap, 0, 0, false, 0);
    for (Integer y = 0; y < H; ++y) Rows.push_back(static_cast<const Byte*>(Bitmap.ScanLine(y)));
    if (!WithMetafile) return;
    TMetafile metafile;
    {
      TMetafileCanvas canvas(&metafile);
      const TRect area = Rect(C.LRim(), C.TRim(), C.LRim() + W, C.TRim() + H);
      canvas.SetClipRect(area);
      C.InitGraf(&canvas, C.LRim(), C.TRim(), W, H);
      canvas.SetClipRect(area);
      C.ConstructDataBmpCanvas(&canvas, C.LRim(), C.TRim(), false, 0);
    }
    Svg = testsupport::EmfToSvg(metafile.Data());
  }
  // The colour of pixel (x, y) of the bitmap (rows B, G, R, X).
  TColor At(Integer x, Integer y) const {
    const Byte* p = Rows[static_cast<size_t>(y)] + 4 * x;
    return p[2] | p[1] << 8 | p[0] << 16;
  }
  // Pixels that differ from those of Other's bitmap (of the same size).
  Integer Differing(const DataAreaCopies& Other) const {
    Integer n = 0;
    const Integer w = static_cast<Integer>(Bitmap.Width());
    for (size_t y = 0; y < Rows.size(); ++y)
      for (Integer x = 0; x < w; ++x)
        n += std::memcmp(Rows[y] + 4 * x, Other.Rows[y] + 4 * x, 3) != 0;
    return n;
  }
};


// The distances beyond the picture's edge, in pixels; 3e9 lies beyond an int's range.
const Double kFar[] = {1e3, 1e5, 1e8, 3e9, 1e12, 1e20, 1e50, 1e100, 1e200, 1e300};

}  // namespace

// Every kind of figure put far beyond one edge of the picture, 1e3 ... 1e300 pixels away, shows
// nothing and costs nothing: the data area's pixels are those of the empty chart, and a
// metafile copy draws nothing in the figure's colours over the data area. A position once
// reached the canvas as an int it does not fit: a filled ellipse 3e9 pixels below the picture
// hung a paint for minutes in a loop over 2^31 rows (the sanitizer build reports any such
// conversion).
TEST(FarFigures, FiguresBeyondThePictureDrawNothingThere) {
  constexpr Double h = 0.5;  // half a figure's size, in units
  struct Figure {
    const char* Name;
    std::function<void(TCustomZOdoza&, Double, Double)> Draw;  // around the world point x, y
  } figures[] = {
      {"line", [](TCustomZOdoza& c, Double x, Double y) { c.Line(x - h, y - h, x + h, y + h); }},
      {"polyline",
       [](TCustomZOdoza& c, Double x, Double y) {
         c.MoveTo(x - h, y);
         c.DrawTo(x, y + h);
         c.DrawTo(x + h, y - h);
         c.DrawTo(x - h, y - h);
       }},
      {"line with an offset",
       [](TCustomZOdoza& c, Double x, Double y) { c.LineOffset(x - h, y, x + h, y, 3, 3); }},
      {"line in pixels from a point",
       [](TCustomZOdoza& c, Double x, Double y) { c.DrawToRelPix(x, y, 15, 15); }},
      // The pen's pixels count from the far point itself, not from where the line waits for it
      // on the box's edge.
      {"lines in pixels after a move to a far point",
       [](TCustomZOdoza& c, Double x, Double y) {
         c.MoveTo(x, y);
         c.DrawToRelPix(10, -10);
         c.DrawToRelPix(-10, -10);
       }},
      {"lines in pixels after a line to a far point",
       [](TCustomZOdoza& c, Double x, Double y) {
         c.MoveTo(x - h, y - h);
         c.DrawTo(x, y);
         c.MoveToRelPix(8, 8);
         c.DrawToRelPix(10, -10);
       }},
      {"rectangle",
       [](TCustomZOdoza& c, Double x, Double y) { c.Rectangle(x - h, y - h, x + h, y + h); }},
      {"hollow rectangle",
       [](TCustomZOdoza& c, Double x, Double y) {
         c.SetTranspItems(true);
         c.Rectangle(x - h, y - h, x + h, y + h);
         c.SetTranspItems(false);
       }},
      {"rectangle in pixels",
       [](TCustomZOdoza& c, Double x, Double y) { c.RectangleRelPix(x, y, 6, 4); }},
      {"frame",
       [](TCustomZOdoza& c, Double x, Double y) {
         c.RectFrame(x - h, y - h, x + h, y + h, fsRaised, kPen, kFill);
       }},
      {"3-D bar",
       [](TCustomZOdoza& c, Double x, Double y) { c.Bar3D(x - h, y - h, x + h, y + h, 8, 30); }},
      {"filled ellipse", [](TCustomZOdoza& c, Double x, Double y) { c.Ellipse(x, y, h, h); }},
      {"ellipse outline",
       [](TCustomZOdoza& c, Double x, Double y) {
         c.SetTranspItems(true);
         c.Ellipse(x, y, h, h);
         c.SetTranspItems(false);
       }},
      {"arc", [](TCustomZOdoza& c, Double x, Double y) { c.Arc(x, y, h, h, 0, 2); }},
      {"arrow", [](TCustomZOdoza& c, Double x, Double y) { c.Arrow(x - h, y, x + h, y, 8); }},
      {"double arrow",
       [](TCustomZOdoza& c, Double x, Double y) { c.DoubleArrow(x, y - h, x, y + h, 8); }},
      {"text", [](TCustomZOdoza& c, Double x, Double y) { c.Text(x, y, 9, "far"); }},
      {"text beside its anchor",
       [](TCustomZOdoza& c, Double x, Double y) { c.Text(x, y, 9, "far", 10, -5, taCenter); }},
      {"mark", [](TCustomZOdoza& c, Double x, Double y) { c.MarkAt(x, y, 10); }},
      {"error bar",
       [](TCustomZOdoza& c, Double x, Double y) { c.MarkErrorBar(x, y, h, h, orVert, 10); }},
  };
  // The chart of LayOutTestChart: the edge's middle, and units per pixel beyond it.
  struct Side {
    const char* Name;
    Double X, Y, PerPixelX, PerPixelY;
  } sides[] = {{"left", 0, 5, -1 / 34.0, 0},
               {"right", 10, 5, 1 / 34.0, 0},
               {"top", 5, 10, 0, 1 / 25.0},
               {"bottom", 5, 0, 0, -1 / 25.0}};
  TCustomZOdoza c(nullptr);
  LayOutTestChart(c);
  c.SetDataCol(kPen);
  c.SetFillCol(kFill);
  c.SetTextBkStyle(tbSolid);
  const Integer W = 341, H = 251;  // the data-area bitmap, frame included
  const TRect area = Rect(c.LRim(), c.TRim(), c.LRim() + W, c.TRim() + H);
  DataAreaCopies empty(c, W, H);
  for (const Figure& f : figures)
    for (const Side& s : sides)
      for (const Double d : kFar) {
        SCOPED_TRACE(testing::Message() << f.Name << ", " << d << " pixels beyond the " << s.Name);
        c.ClearGraf();
        f.Draw(c, s.X + d * s.PerPixelX, s.Y + d * s.PerPixelY);
        DataAreaCopies copies(c, W, H);
        EXPECT_EQ(copies.Differing(empty), 0);
        EXPECT_EQ(ElementsShownIn(copies.Svg, {kPen, kFill}, area), std::vector<std::string>{});
      }
}

// A Smith chart zoomed onto a view far beyond its unit circle, 1e3 ... 1e15 pixels from it on
// each side (a view a millionth of a unit wide; farther views no double tells apart), shows
// none of its grid, and its grid costs nothing there: no pixel and no metafile element over
// the data area in the grid's colours. The unit disc's fill once ran through 2^31 rows for a
// view 4.6e9 pixels above it.
TEST(FarFigures, ASmithChartFarFromItsGridShowsNoneOfIt) {
  constexpr TColor kDiagram = 0x30F0F0, kLight = 0xF030F0, kDark = 0x3030F0, kLabels = 0xF0F030;
  constexpr Double kWidth = 1e-6;
  const Double far[] = {1e3, 1e5, 1e8, 3e9, 1e12, 1e15};
  struct Side {
    const char* Name;
    Double X, Y;  // direction from the centre of the diagram
  } sides[] = {{"above", 0, 1}, {"below", 0, -1}, {"left", -1, 0}, {"right", 1, 0}};
  TSmithChart s(nullptr);
  LayOutTestChart(s);
  s.SetDiagramColor(kDiagram);
  s.SetGridColorLight(kLight);
  s.SetGridColorDark(kDark);
  s.Font()->SetColor(kLabels);
  const Integer W = 341, H = 251;
  const TRect area = Rect(s.LRim(), s.TRim(), s.LRim() + W, s.TRim() + H);
  for (const Side& side : sides)
    for (const Double d : far) {
      SCOPED_TRACE(testing::Message() << d << " pixels " << side.Name << " the unit circle");
      // The view's near edge d pixels (d * kWidth / 340 units) beyond the circle.
      const Double c = 1 + d * kWidth / 340 + kWidth / 2;
      s.SetRange(side.X * c - kWidth / 2, side.Y * c - kWidth / 2, side.X * c + kWidth / 2,
                 side.Y * c + kWidth / 2);
      DataAreaCopies copies(s, W, H);
      Integer grid = 0;
      for (Integer y = 0; y < H; ++y)
        for (Integer x = 0; x < W; ++x) {
          const TColor p = copies.At(x, y);
          grid += p == kDiagram || p == kLight || p == kDark || p == kLabels;
        }
      EXPECT_EQ(grid, 0);
      EXPECT_EQ(ElementsShownIn(copies.Svg, {kDiagram, kLight, kDark, kLabels}, area),
                std::vector<std::string>{});
    }
}

// Ellipses and arcs of any size show the part of their outline that crosses the picture where
// the geometry puts it, as their fill does. On the test chart the ellipse centred 5 units
// high, r / 2 to the left, with half axes r across and 2 upwards, crosses the picture in a band
// between its edges y = 5 +- 2 sqrt(1 - u^2), u = (x + r / 2) / r, which run along the
// picture's columns; the same ellipse turned upright crosses it between two edges that run
// along its rows. For r from 1e2 to 1e300 units (3.4e3 ... 3.4e301 pixels across, 2.5e3 ...
// 2.5e301 upright), in every column (row) within the frame: each pixel in the pen lies within
// a pixel of an edge the figure has, one does at each of them, fill lies between the edges and
// background outside. The arc from the rays at 0 and 2 radians keeps its ellipse's upper half:
// lying, the upper edge alone; upright, both. The outline once came from angles along the
// ellipse, which no double tells apart once an axis passes about 1e16 pixels: it thinned out
// and was gone from about 1e17 pixels on, while the fill was drawn.
TEST(FarFigures, OutlinesOfHugeEllipsesFollowTheirGeometry) {
  struct Shape {
    const char* Name;
    bool Upright, IsArc, Hollow;
  } shapes[] = {{"ellipse", false, false, false},
                {"upright ellipse", true, false, false},
                {"ellipse outline", false, false, true},
                {"arc", false, true, true},
                {"upright arc", true, true, true}};
  const Double sizes[] = {1e2,  1e4,  1e8,  1e12, 1e14,  2e14,  2e15, 2e16,
                          2e17, 1e20, 1e30, 1e50, 1e100, 1e200, 1e300};
  TCustomZOdoza c(nullptr);
  LayOutTestChart(c);
  c.SetDataCol(kPen);
  c.SetFillCol(kSilver);
  Double kx = 0, dx = 0, ky = 0, dy = 0;
  c.GetTransformParams(1, kx, dx, ky, dy);
  for (const Shape& k : shapes)
    for (const Double r : sizes) {
      SCOPED_TRACE(testing::Message() << k.Name << ", r = " << r);
      c.ClearGraf();
      c.SetTranspItems(k.Hollow);
      if (k.Upright && k.IsArc)
        c.Arc(5.0, -r / 2, 2.0, r, 0, 2);
      else if (k.Upright)
        c.Ellipse(5.0, -r / 2, 2.0, r);
      else if (k.IsArc)
        c.Arc(-r / 2, 5.0, r, 2.0, 0, 2);
      else
        c.Ellipse(-r / 2, 5.0, r, 2.0);
      DataAreaCopies g(c, 341, 251, false);
      // The edges across bitmap column (row) i, lower position first. u runs from 0.5 to 0.6
      // for r = 100 and lies within a double's rounding of 0.5 for the largest.
      const auto Edges = [&](Integer i) {
        const Double a = k.Upright ? (i + 20 - dy) / ky : (i + 50 - dx) / kx;
        const Double u = (a + r / 2) / r, half = 2 * std::sqrt(1 - u * u);
        if (k.Upright) return std::pair{(5 - half) * kx + dx - 50, (5 + half) * kx + dx - 50};
        return std::pair{(5 + half) * ky + dy - 20, (5 - half) * ky + dy - 20};
      };
      // The lying arc keeps the upper edge (the lower row) alone.
      const bool hasLo = true, hasHi = !k.IsArc || k.Upright;
      const Integer along = k.Upright ? 251 : 341, across = k.Upright ? 341 : 251;
      Integer wrong = 0, missing = 0;
      for (Integer i = 1; i < along - 1; ++i) {
        const auto [lo, hi] = Edges(i);
        bool atLo = false, atHi = false;
        for (Integer j = 1; j < across - 1; ++j) {
          const TColor p = k.Upright ? g.At(j, i) : g.At(i, j);
          if (p == kPen) {
            const bool nearLo = hasLo && std::fabs(j - lo) <= 1,
                       nearHi = hasHi && std::fabs(j - hi) <= 1;
            atLo = atLo || nearLo;
            atHi = atHi || nearHi;
            wrong += !(nearLo || nearHi);
          } else if (j > lo + 1 && j < hi - 1) {
            wrong += p != (k.Hollow ? kWhite : kSilver);
          } else if (j < lo - 1 || j > hi + 1) {
            wrong += p != kWhite;
          }
        }
        missing += (hasLo && !atLo) + (hasHi && !atHi);
      }
      EXPECT_EQ(wrong, 0);
      EXPECT_EQ(missing, 0);
    }
}

namespace {
// A number M 2^E held exactly: every float is one, and so are their sums and products.
struct Dyadic {
  boost::multiprecision::cpp_int M = 0;
  int E = 0;
};
Dyadic ExactOf(long double v) {
  int e = 0;
  const long double m = std::ldexp(std::frexp(v, &e), 64);  // a whole number below 2^64
  Dyadic d{boost::multiprecision::cpp_int(static_cast<unsigned long long>(std::fabs(m))), e - 64};
  if (m < 0) d.M = -d.M;
  return d;
}
Dyadic operator*(const Dyadic& a, const Dyadic& b) { return {a.M * b.M, a.E + b.E}; }
Dyadic operator-(const Dyadic& a) { return {-a.M, a.E}; }
Dyadic operator+(const Dyadic& a, const Dyadic& b) {
  if (a.E > b.E) return b + a;
  return {a.M + (b.M << (b.E - a.E)), a.E};
}
Dyadic operator-(const Dyadic& a, const Dyadic& b) { return a + -b; }

// The pixels of the data area (its frame aside) that do not show the chart's ellipse Ellipse(cx,
// cy, bx, by) as its exact geometry does, painted in kFill on white, with the pen kPen or none;
// Filled counts the pixels filled. A pixel's centre lies in the ellipse under the chart's
// transform when (px - Cx)^2 By^2 + (py - Cy)^2 Bx^2 <= Bx^2 By^2, the centre C = K c + D and
// half axes Bx, By = K b of the world values c, b with the chart's K and D, decided in whole
// numbers. The centre's column must lie beyond the picture: a row's inside is then a run from
// the end nearer it, found by halving. A filled pixel lies inside, one in the background
// outside; with the pen, a pixel in it lies within 1.5 pixels of the edge (among its
// neighbours lie pixels inside and outside), and one lies beside each inside pixel next to an
// outside one.
Integer WronglyFilled(TCustomZOdoza& c, Double cx, Double cy, Double bx, Double by, bool Pen,
                      Integer& Filled, std::string& First) {
  c.ClearGraf();
  c.SetPenStyle(Pen ? psSolid : psClear);
  c.SetDataCol(kPen);
  c.SetFillCol(kFill);
  c.Ellipse(cx, cy, bx, by);
  // The data area's bitmap, its frame included.
  const Integer W = c.Width() - c.LRim() - c.RRim() + 1, H = c.Height() - c.TRim() - c.BRim() + 1;
  DataAreaCopies g(c, W, H, false);
  // The bitmap's pixels under the chart's transform (its origin at the data area's corner).
  TLinePoint t;
  c.R2MTransform(1, cx, cy, t);
  t.DX += 0 - c.LRim();
  t.DY += 0 - c.TRim();
  const Dyadic Cx = ExactOf(t.KX) * ExactOf(t.U) + ExactOf(t.DX),
               Cy = ExactOf(t.KY) * ExactOf(t.V) + ExactOf(t.DY),
               Bx = ExactOf(t.KX) * ExactOf(bx), By = ExactOf(t.KY) * ExactOf(by),
               Bx2 = Bx * Bx, By2 = By * By;
  const bool fromLeft = Cx.M < 0;
  EXPECT_TRUE(fromLeft || (ExactOf(W) - Cx).M < 0);
  // The last pixel of each row's run from the end nearer the centre (the one before it when
  // the run is empty). The edge moves little from row to row: each search starts from the
  // row before's, in steps that double, then halves.
  std::vector<Integer> last(static_cast<size_t>(H));
  const Integer nearEnd = fromLeft ? 0 : W - 1, farEnd = fromLeft ? W - 1 : 0,
                step = fromLeft ? 1 : -1;
  Integer guess = nearEnd;
  for (Integer y = 0; y < H; ++y) {
    const Dyadic dy = ExactOf(y) - Cy, row = Bx2 * (dy * dy - By2);
    const auto In = [&](Integer x) {
      const Dyadic dx = ExactOf(x) - Cx, f = By2 * (dx * dx) + row;
      return f.M <= 0;
    };
    // in: inside, or before the row; out: outside, or beyond it.
    Integer in = nearEnd - step, out = farEnd + step;
    const auto Between = [&](Integer x) { return (x - in) * step > 0 && (out - x) * step > 0; };
    if (In(guess)) {
      in = guess;
      for (Integer d = 1; Between(in + step * d); d *= 2) {
        if (!In(in + step * d)) {
          out = in + step * d;
          break;
        }
        in += step * d;
      }
    } else {
      out = guess;
      for (Integer d = 1; Between(out - step * d); d *= 2) {
        if (In(out - step * d)) {
          in = out - step * d;
          break;
        }
        out -= step * d;
      }
    }
    while (in + step != out) {
      const Integer mid = in + (out - in) / 2;
      (In(mid) ? in : out) = mid;
    }
    last[static_cast<size_t>(y)] = in;
    guess = std::clamp(in, std::min(nearEnd, farEnd), std::max(nearEnd, farEnd));
  }
  const auto Inside = [&](Integer x, Integer y) {
    const Integer end = last[static_cast<size_t>(y)];
    return fromLeft ? x <= end : x >= end;
  };
  // Whether the 3 x 3 pixels around (x, y) hold one that is inside, one that is outside, and
  // one in the pen.
  const auto Around = [&](Integer x, Integer y, bool& In, bool& Out, bool& InPen) {
    In = Out = InPen = false;
    for (Integer j = std::max(0, y - 1); j <= std::min(H - 1, y + 1); ++j)
      for (Integer i = std::max(0, x - 1); i <= std::min(W - 1, x + 1); ++i) {
        (Inside(i, j) ? In : Out) = true;
        InPen = InPen || g.At(i, j) == kPen;
      }
  };
  Integer wrong = 0;
  Filled = 0;
  First.clear();
  const auto Wrong = [&](bool Fault, Integer x, Integer y, const char* What) {
    if (Fault && wrong++ == 0)
      First = "pixel " + std::to_string(x) + ", " + std::to_string(y) + ": " + What;
  };
  for (Integer y = 1; y < H - 1; ++y)
    for (Integer x = 1; x < W - 1; ++x) {
      const TColor px = g.At(x, y);
      const bool inside = Inside(x, y);
      Filled += px == kFill;
      bool in = false, out = false, inPen = false;
      Around(x, y, in, out, inPen);
      if (px == kPen && Pen)
        Wrong(!(in && out), x, y, "in the pen, not beside the edge");
      else
        Wrong(px != (inside ? kFill : kWhite), x, y, inside ? "not filled" : "filled");
      // An inside pixel beside an outside one: the outline passes between them (beside the
      // frame, it may run on the frame).
      const auto OutAt = [&](Integer i, Integer j) {
        return i > 0 && i < W - 1 && j > 0 && j < H - 1 && !Inside(i, j);
      };
      if (Pen && inside &&
          (OutAt(x - 1, y) || OutAt(x + 1, y) || OutAt(x, y - 1) || OutAt(x, y + 1)))
        Wrong(!inPen, x, y, "beside the edge, no pen near");
    }
  return wrong;
}
}  // namespace

// The ellipses of the report, on 0 ... 10 axes (X either way round): one 1e20 pixels across
// whose edge passes 68 ... 480 pixels beyond the picture's corners, one 1e50 pixels across
// whose edge lies 1.6e32 pixels beyond the picture. Their centres' places on the canvas took
// more bits than a double has, and the first filled the whole picture, the second none of it.
TEST(FarFigures, FarDiagonalEllipsesFillAsTheirGeometry) {
  struct Case {
    Double X, Y, Bx, By;
    bool Filled;
  } cases[] = {
      {-1.915273280613625e18, -3.0356489571005553e18, 2.9411764705882353e18, 4e18, false},
      {1.3981739588027754e48, 3.519124135474666e48, 2.941176470588235e48, 4e48, true},
  };
  TCustomZOdoza c(nullptr);
  LayOutTestChart(c);
  for (const bool reversed : {false, true}) {
    if (reversed) c.ForceRange(1, 10, 0, 0, 10);
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << k.X << (reversed ? ", X reversed" : ""));
      Integer filled = 0;
      std::string first;
      EXPECT_EQ(WronglyFilled(c, k.X, k.Y, k.Bx, k.By, false, filled, first), 0) << first;
      EXPECT_EQ(filled, k.Filled ? 339 * 249 : 0);
    }
  }
}

// Filled ellipses on ordinary axes, with centres far off the diagonal and 1e4 ... 1e300 pixels
// away: the ellipse's edge runs through the world origin (the centre lies (X, Y) 2^k units from
// it, the half axes are A 2^k and B 2^k units, and (X / A)^2 + (Y / B)^2 = 1), and the axes put
// the origin up to 80 pixels inside or outside a corner of the data area, X either way round.
// The picture then lies inside, outside or across the edge, its corners a few pixels from it.
// Each pixel of the data area (its frame aside) shows the fill exactly when its centre lies in
// the ellipse under the chart's transform, decided in whole numbers; drawn with its outline,
// the outline runs along the fill's edge, within 1.5 pixels of it, and the rest is as exact.
RC_GTEST_PROP(FarFigures, HugeFilledEllipsesFillExactlyThePixelsInsideThem, ()) {
  const int p = *rc::gen::inRange(1, 8), q = *rc::gen::inRange(p + 1, p + 9);
  const int a = *rc::gen::inRange(1, 10), b = *rc::gen::inRange(1, 10);
  const int sx = *rc::gen::element(-1, 1), sy = *rc::gen::element(-1, 1);
  const long long n = q * q + p * p, X = sx * a * (q * q - p * p), Y = sy * b * 2 * p * q;
  // From 2^10 on (at least 70,000 pixels across) a corner of the ellipse's box lies beyond what
  // the canvas takes, and the chart fills it itself.
  const int k = *rc::gen::inRange(10, 990);
  const int lx = *rc::gen::inRange(-48, 49), ly = *rc::gen::inRange(-64, 65);
  const int spanX = *rc::gen::inRange(5, 21), spanY = *rc::gen::inRange(5, 21);
  const bool reversed = *rc::gen::arbitrary<bool>(), pen = *rc::gen::arbitrary<bool>();
  const Double loX = lx / 16.0, loY = ly / 16.0, hiX = loX + spanX, hiY = loY + spanY;
  // A small chart keeps the cases quick: a data area of 140 x 90 pixels.
  TCustomZOdoza c(nullptr);
  LayOutTestChart(c);
  c.SetBounds(0, 0, 200, 140);
  if (reversed)
    c.ForceRange(1, hiX, loY, loX, hiY);
  else
    c.ForceRange(1, loX, loY, hiX, hiY);
  Integer filled = 0;
  std::string first;
  const Integer wrong = WronglyFilled(c, -std::ldexp(static_cast<Double>(X), k),
                                      -std::ldexp(static_cast<Double>(Y), k),
                                      std::ldexp(static_cast<Double>(n * a), k),
                                      std::ldexp(static_cast<Double>(n * b), k), pen, filled,
                                      first);
  RC_LOG() << wrong << " pixels wrong, first " << first;
  RC_TAG(filled == 0 ? "none" : filled == 139 * 89 ? "all" : "across");
  RC_ASSERT(wrong == 0);
}

