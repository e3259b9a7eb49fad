#pragma once
// Cutting the chart's figures to the picture (namespace ZOdozaMath): the geometry by which a
// line, an arc or a filled ellipse whose ends or size lie far beyond the canvas draws the part
// of it that lies in the picture, in its true place, with work that follows the pixels drawn.
// The chart draws its lines, line-to runs, arrows, ellipses, arcs and mouse trace through it
// (DOV_zodoza_render.cpp, DOV_zodoza_paint.cpp), the Smith chart its grid (DOV_smith.cpp).
//
// Coordinates are canvas pixels, x to the right and y downwards. A TClipBox holds the
// positions Left ... Right, Top ... Bottom, its edges included (one with Right < Left holds
// nothing). The chart cuts lines to a box a few pixels larger than its data area, so that
// wide pens and line ends beyond the edge still draw as they would on a larger canvas.
//
// Far ends: a chart zoomed into a small window puts the ends of its lines up to about 1e310
// pixels away (a world coordinate of 1e300 at 1e10 pixels per unit). No double holds such a
// position, and none holds one 1e20 pixels away to the pixel. An end is therefore given as a
// TLinePoint, K * U + D per axis, where U and V are the end's coordinates before the transform
// (world, or their logarithm on a logarithmic axis), kept as they came; a near end is its
// pixel (K = 1, D = 0). The line through two ends under one transform is found from U and V.
//
// What the routines promise:
//  - ClipSegment cuts the segment A-B to the box along itself: the cut points lie in the box,
//    From on A's side, and off the line through the ends (as their transform places them) by
//    no more than the rounding of an 80-bit number the size of the cut's distance from the
//    transform's offset D, the precision to which the transform places any single point. That
//    is a small part of a pixel however far either or both ends lie; B-A gives A-B's cut
//    reversed. Ends under two transforms (two layers) meet as 80-bit canvas positions: exact
//    near the picture, that precision of their distance far away. An end that is not finite
//    shows nothing.
//  - SegmentHeading gives the direction from A to B without overflow, for ends at any
//    distance (an arrow's head points along its shaft however far its tail lies).
//  - ClippedArc and ClippedDisc draw only pixels of the picture, the disc those whose centres
//    lie inside the ellipse or on it, decided exactly for the centre and half axes as they
//    came (a far figure's before the transform: no float holds its centre's place on the
//    canvas to the pixel), the arc the pixels its outline passes through, on the fill's edge
//    at any size and distance; their work is bounded by the picture's size, not by the
//    ellipse's, and nothing when the ellipse lies wholly outside. Both find the outline from
//    the picture's rows and columns, never from angles along it: an ellipse 1e300 pixels
//    across has no angle that tells one of the picture's pixels from the next.
//  - ToPixel is the one conversion of a canvas position held as a floating-point number to an
//    int: every position these routines and the Smith grid hand to the canvas goes through
//    it, held to a box around the picture first, so that no position, however far or
//    undefined, becomes an int it does not fit; drawing code elsewhere that holds positions as
//    floating-point numbers is meant to use it too.
//
// Why exact sums: the crossing of a line with an edge, worked out the usual way (one end plus
// a part of the difference), carries the rounding of a number the size of the ends' distance:
// several pixels for ends 1e20 pixels away in 80 bits, anything at all for ends 1e300 away.
// Here its numerator is summed as an exact expansion, whose rounding is a small part of the
// result rather than of the ends.

#include <limits>

#include "DOV_sdlbase.h"

class TCanvas;

namespace ZOdozaMath {

// The pixel coordinate of the canvas position V: V held to Lo ... Hi (whole numbers an int
// holds: the edges of a box around the picture), then rounded to the nearest whole number,
// halves to even. A position that is not a number gives Lo. This is the one conversion from a
// position held as a floating-point number to an int for everything the library draws and
// every pointer position it compares with what it drew (the chart, its axes, colour scale,
// exports and annotations): a position beyond an int's range, converted any other way, is
// undefined or wraps round. scripts/check_layers.sh refuses the library's other ways to an
// int (lround, lrint). Positions that take 64 bits (pixel offsets far beyond the picture, kept
// to carry a direction) ask for Int = long long, with Lo and Hi within +-2^62.
template <class Int = Integer>
inline Int ToPixel(long double V, Double Lo, Double Hi) {
  if (!(V > Lo)) return static_cast<Int>(Lo);  // below, or not a number
  if (V >= Hi) return static_cast<Int>(Hi);
  // Adding and taking away 1.5 * 2^63 leaves the rounding of the 80-bit sum to the FPU (|V| is
  // below 2^62 here), as nearbyint would in the default rounding mode, without the library
  // call that saves and restores the floating-point environment. An int's whole number then
  // goes to it by way of a double, which holds it exactly: an 80-bit number's own conversion
  // switches the FPU's rounding mode to and fro.
  static_assert(std::numeric_limits<long double>::digits == 64);
  constexpr long double kRoundMagic = 0x1.8p63L;
  const long double whole = (V + kRoundMagic) - kRoundMagic;
  if constexpr (sizeof(Int) <= 4)
    return static_cast<Int>(static_cast<double>(whole));
  else
    return static_cast<Int>(whole);
}

// The control pixel of a position the pointer is compared with (a text label, an annotation's
// rectangle or text): its ToPixel held to +-2^29, far beyond any picture and with room to add
// offsets to it, so that a position off the picture stays off it; one that is not a number
// gives 0. Held per coordinate, it would bend a line: annotation lines are measured cut to the
// picture (ClipSegment) and points at their exact distance instead.
constexpr Double kFarPixel = 536870912.0;
inline Integer ControlPixel(long double V) {
  return V != V ? 0 : ToPixel(V, -kFarPixel, kFarPixel);
}

// A box of canvas positions, Left ... Right, Top ... Bottom (inclusive). Lines drawn on a
// picture are cut to a box a margin larger than the picture: far ends (a zoomed chart puts
// them millions of pixels away) then reach the canvas as nearby points on the same line.
struct TClipBox {
  Double Left = 0, Top = 0, Right = -1, Bottom = -1;
  bool Holds(Double x, Double y) const {
    return x >= Left && x <= Right && y >= Top && y <= Bottom;
  }
  // The picture Left ... Left + Width - 1, Top ... Top + Height - 1 and Margin around it.
  static TClipBox Around(Double Left, Double Top, Double Width, Double Height, Double Margin) {
    return {Left - Margin, Top - Margin, Left + Width - 1 + Margin, Top + Height - 1 + Margin};
  }
};
// The pixel of the canvas position (X, Y), held to Box (see ToPixel).
inline TPoint ToPixel(const TClipBox& Box, long double X, long double Y) {
  return Point(ToPixel(X, Box.Left, Box.Right), ToPixel(Y, Box.Top, Box.Bottom));
}
// Cuts the segment A-B to its part inside Box (the ends move along the segment, so it keeps
// its place and direction); false, with A and B unchanged, when no part of it lies inside or
// an end is not a number.
bool ClipSegment(TPointDouble& A, TPointDouble& B, const TClipBox& Box);
// An end of a line on the canvas as K * U + D per axis. A far end keeps the coordinates it had
// before the transform (world, or their logarithm): no float holds a position 1e20 pixels
// away to the pixel, but the line through two such ends is found from them exactly. A near
// end is its pixel (K = 1, D = 0).
struct TLinePoint {
  long double U = 0, V = 0, KX = 1, DX = 0, KY = 1, DY = 0;
  static TLinePoint At(TPointDouble P) { return {P.X, P.Y, 1, 0, 1, 0}; }
  long double X() const { return KX * U + DX; }
  long double Y() const { return KY * V + DY; }
  TPointDouble Position() const {  // to double: exact only near the picture
    return {static_cast<Double>(X()), static_cast<Double>(Y())};
  }
  bool SameTransform(const TLinePoint& P) const {
    return KX == P.KX && DX == P.DX && KY == P.KY && DY == P.DY;
  }
};
// The part of the segment A-B inside Box, into From and To (From on A's side); false when none
// is. Where it is cut, the cut point lies within a small part of a pixel of the true line
// however far away both ends lie and in whichever order they come.
bool ClipSegment(const TLinePoint& A, const TLinePoint& B, const TClipBox& Box,
                 TPointDouble& From, TPointDouble& To);
// The direction from A to B on the canvas, B - A scaled by a power of two (which keeps the
// ratio of its parts exact) so that the larger part's size lies in [1, 2); {0, 0} when the
// ends coincide or one is not finite.
TPointDouble SegmentHeading(const TLinePoint& A, const TLinePoint& B);
// The corners of Box passed on the shorter way along its edge from From to To (both on the
// edge); returns how many it wrote to Corners. A line that leaves the box and comes back goes
// this way round, outside the picture, and stays one polyline.
int BoxDetour(const TClipBox& Box, TPointDouble From, TPointDouble To, TPointDouble* Corners);
// The edges of Box that P lies beyond: 1 left, 2 right, 4 top, 8 bottom.
inline int SideOfBox(const TClipBox& Box, TPointDouble P) {
  return (P.X < Box.Left ? 1 : 0) | (P.X > Box.Right ? 2 : 0) | (P.Y < Box.Top ? 4 : 0) |
         (P.Y > Box.Bottom ? 8 : 0);
}
// P moved onto the box's edge (its nearest point when P lies outside).
TPointDouble OntoBox(const TClipBox& Box, TPointDouble P);
// The ellipse (X0 + Rx cos t, Y0 + Ry sin t) in canvas pixels, t from T0 to T0 + Sweep
// (0 < Sweep <= 2 pi), as polylines in the pen of the parts that lie in Pic; and the pixels of
// Pic inside the ellipse centred on (X0, Y0) with half axes ax, ay, filled with the brush.
// Pic's edges are whole numbers. The work follows the pixels drawn, however large the ellipse;
// one that is not finite draws nothing. Which part of the outline the arc takes is told by
// the angle of its pixels seen from the centre (on the ellipse stretched to a circle), as
// for the canvas's own arcs.
void ClippedArc(TCanvas* Canvas, const TClipBox& Pic, long double X0, long double Y0,
                long double Rx, long double Ry, Double T0, Double Sweep);
// The same for the ellipse of ClippedDisc below, Rx = SignX |KX HalfU|, Ry = SignY |KY HalfV|:
// its outline lies where the disc's fill ends, to the half pixel, at any size and distance.
void ClippedArc(TCanvas* Canvas, const TClipBox& Pic, const TLinePoint& Centre, long double HalfU,
                long double HalfV, int SignX, int SignY, Double T0, Double Sweep);
// The filled ellipse whose centre is Centre (K * U + D per axis) and whose half axes are
// KX * HalfU and KY * HalfV: a far figure's centre and size as they came before the transform,
// so that each pixel is decided exactly for them, wherever the centre lies and however large
// the ellipse.
void ClippedDisc(TCanvas* Canvas, const TClipBox& Pic, const TLinePoint& Centre, long double HalfU,
                 long double HalfV);
inline void ClippedDisc(TCanvas* Canvas, const TClipBox& Pic, Double X0, Double Y0, Double ax,
                        Double ay) {
  ClippedDisc(Canvas, Pic, TLinePoint::At({X0, Y0}), ax, ay);
}

}  // namespace ZOdozaMath
