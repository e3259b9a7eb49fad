// Cutting the chart's figures to the picture: see DOV_zodoza_clip.h.
#include "DOV_zodoza_clip.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "Graphics.h"

namespace {
constexpr Double kTwoPi = 6.283185307179586476925;
}  // namespace

namespace ZOdozaMath {

namespace {
// Error-free steps in 80 bits: a + b = s + e and a * b = p + e exactly (Knuth, Dekker).
void TwoSum(long double a, long double b, long double& s, long double& e) {
  s = a + b;
  const long double bb = s - a;
  e = (a - (s - bb)) + (b - bb);
}

void TwoProduct(long double a, long double b, long double& p, long double& e) {
  constexpr long double kSplit = 4294967297.0L;  // 2^32 + 1: halves of 32 bits
  const auto Split = [](long double v, long double& hi, long double& lo) {
    const long double c = kSplit * v;
    hi = c - (c - v);
    lo = v - hi;
  };
  long double ah = 0, al = 0, bh = 0, bl = 0;
  Split(a, ah, al);
  Split(b, bh, bl);
  p = a * b;
  e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}

// The N terms as one exact expansion in Parts (room for N): parts in order of size, none
// overlapping and none 0, their sum the terms' sum exactly; returns how many. The largest part
// (the last) carries the sum's sign.
int Expansion(const long double* Terms, int N, long double* Parts) {
  int m = 0;
  for (int i = 0; i < N; ++i) {
    long double q = Terms[i];
    int k = 0;
    for (int j = 0; j < m; ++j) {
      long double s = 0, e = 0;
      TwoSum(q, Parts[j], s, e);
      if (e != 0) Parts[k++] = e;
      q = s;
    }
    if (q != 0) Parts[k++] = q;
    m = k;
  }
  return m;
}

// The sum of N terms (no more than 64) as one exact expansion, then added up from the smallest
// part: correct to the last bits whatever cancels.
long double ExactSum(const long double* Terms, int N) {
  long double parts[64];
  const int m = Expansion(Terms, N, parts);
  long double sum = 0;
  for (int j = 0; j < m; ++j) sum += parts[j];
  return sum;
}

// The second coordinate of the line through (au, av) and (bu, bv) where the first is x
// (au != bu): (av (bu - x) + bv (x - au)) / (bu - au), the numerator summed exactly. Its error
// is a small part of the result, not of the ends: it holds for ends 1e300 apart.
long double LineAt(long double au, long double av, long double bu, long double bv,
                   long double x) {
  long double s1 = 0, s2 = 0, t1 = 0, t2 = 0;
  TwoSum(bu, -x, s1, s2);
  TwoSum(x, -au, t1, t2);
  long double terms[8];
  TwoProduct(av, s1, terms[0], terms[1]);
  TwoProduct(av, s2, terms[2], terms[3]);
  TwoProduct(bv, t1, terms[4], terms[5]);
  TwoProduct(bv, t2, terms[6], terms[7]);
  return ExactSum(terms, 8) / (bu - au);
}
}  // namespace

bool ClipSegment(const TLinePoint& A, const TLinePoint& B, const TClipBox& Box,
                 TPointDouble& From, TPointDouble& To) {
  // Ends under two transforms (two layers) meet on the canvas.
  if (!A.SameTransform(B)) {
    const TLinePoint a{A.X(), A.Y(), 1, 0, 1, 0}, b{B.X(), B.Y(), 1, 0, 1, 0};
    return ClipSegment(a, b, Box, From, To);
  }
  const long double ax = A.X(), ay = A.Y(), bx = B.X(), by = B.Y();
  if (!(std::isfinite(ax) && std::isfinite(ay) && std::isfinite(bx) && std::isfinite(by)))
    return false;
  // Both ends beyond one edge: nothing shows.
  if ((ax < Box.Left && bx < Box.Left) || (ax > Box.Right && bx > Box.Right) ||
      (ay < Box.Top && by < Box.Top) || (ay > Box.Bottom && by > Box.Bottom))
    return false;
  // The points where the segment is in the box: its ends inside, and where it crosses an edge
  // within the box. The crossing is worked out in the ends' own coordinates, so that neither
  // end's distance nor their order limits its accuracy.
  struct TCut {
    long double X, Y;
  } cuts[6];
  int n = 0;
  const auto Inside = [&](long double x, long double y) {
    return x >= Box.Left && x <= Box.Right && y >= Box.Top && y <= Box.Bottom;
  };
  if (Inside(ax, ay)) cuts[n++] = {ax, ay};
  if (Inside(bx, by)) cuts[n++] = {bx, by};
  if (n < 2) {
    for (const Double edge : {Box.Left, Box.Right}) {
      if (A.U == B.U || edge < std::min(ax, bx) || edge > std::max(ax, bx)) continue;
      const long double u = (edge - A.DX) / A.KX;
      const long double y = A.KY * LineAt(A.U, A.V, B.U, B.V, u) + A.DY;
      if (y >= Box.Top && y <= Box.Bottom) cuts[n++] = {edge, y};
    }
    for (const Double edge : {Box.Top, Box.Bottom}) {
      if (A.V == B.V || edge < std::min(ay, by) || edge > std::max(ay, by)) continue;
      const long double v = (edge - A.DY) / A.KY;
      const long double x = A.KX * LineAt(A.V, A.U, B.V, B.U, v) + A.DX;
      if (x >= Box.Left && x <= Box.Right) cuts[n++] = {x, edge};
    }
  }
  if (n == 0) return false;
  // The outermost two along the segment, in the direction from A to B.
  const bool alongX = std::fabs(bx - ax) >= std::fabs(by - ay);
  const long double sign = (alongX ? bx - ax : by - ay) < 0 ? -1 : 1;
  const auto Key = [&](const TCut& c) { return sign * (alongX ? c.X : c.Y); };
  int first = 0, last = 0;
  for (int k = 1; k < n; ++k) {
    if (Key(cuts[k]) < Key(cuts[first])) first = k;
    if (Key(cuts[k]) > Key(cuts[last])) last = k;
  }
  From = {static_cast<Double>(cuts[first].X), static_cast<Double>(cuts[first].Y)};
  To = {static_cast<Double>(cuts[last].X), static_cast<Double>(cuts[last].Y)};
  return true;
}

bool ClipSegment(TPointDouble& A, TPointDouble& B, const TClipBox& Box) {
  TPointDouble from{}, to{};
  if (!ClipSegment(TLinePoint::At(A), TLinePoint::At(B), Box, from, to)) return false;
  A = from;
  B = to;
  return true;
}

TPointDouble SegmentHeading(const TLinePoint& A, const TLinePoint& B) {
  // Under one transform the difference comes from U and V, so that the offsets D, which may
  // be far larger than the line's length on the canvas, do not blur it. 80 bits hold the
  // product of any two doubles: nothing overflows before the scaling.
  long double dx = 0, dy = 0;
  if (A.SameTransform(B)) {
    dx = A.KX * (B.U - A.U);
    dy = A.KY * (B.V - A.V);
  } else {
    dx = B.X() - A.X();
    dy = B.Y() - A.Y();
  }
  if (!(std::isfinite(dx) && std::isfinite(dy)) || (dx == 0 && dy == 0)) return {0, 0};
  const int e = std::ilogb(std::max(std::fabs(dx), std::fabs(dy)));
  return {static_cast<Double>(std::scalbn(dx, -e)), static_cast<Double>(std::scalbn(dy, -e))};
}

namespace {
// Where the ellipse of centre C and half axis A (along one axis of the canvas) meets the line
// S across that axis: Q = sqrt(1 - t^2) and G = 1 - Q for t = (S - C) / A; false when the line
// misses it. Near an end of the axis (|t| close to 1) 1 - |t| is taken from that end's
// position C +- A and S, not from the difference of two numbers the size of the axis, and G
// is formed as t^2 / (1 + Q): each is then as exact as C and A themselves, however large the
// ellipse and wherever its centre lies.
bool Across(long double S, long double C, long double A, long double& Q, long double& G) {
  const long double d = S - C, t = d / A;
  long double rest = 1 - std::fabs(t);  // 1 - |t|
  if (!(std::fabs(t) <= 0.5L)) rest = (d > 0 ? (C + A) - S : S - (C - A)) / A;
  if (!(rest >= 0)) return false;
  Q = std::sqrt(std::min<long double>(1, rest * (2 - rest)));
  G = t * t / (1 + Q);
  return true;
}

// C + Side * A * Q (Side +-1), the edge of the ellipse on the other axis: from the centre where
// the edge lies nearer to it than to the axis's end, else from that end (C + Side * A) back by
// A * G, so that an edge near the picture keeps its place when centre and half axis are huge.
long double EdgeAt(long double C, long double A, int Side, long double Q, long double G) {
  return Q <= 0.5L ? C + Side * A * Q : (C + Side * A) - Side * A * G;
}

// The whole positions in Lo ... Hi that lie in From ... To (whole numbers), as ints First ...
// Last; false, with First > Last, when there are none.
bool WholeSpan(long double Lo, long double Hi, Double From, Double To, Integer& First,
               Integer& Last) {
  First = 0;
  Last = -1;
  if (!(std::ceil(Lo) <= To && std::floor(Hi) >= From && std::ceil(Lo) <= std::floor(Hi)))
    return false;
  First = ToPixel(std::ceil(Lo), From, To);
  Last = ToPixel(std::floor(Hi), From, To);
  return true;
}
}  // namespace

// Whether a point lies in an ellipse, decided exactly: the fill's test of each pixel, and the
// outline's of the places where it crosses the picture's rows and columns.
namespace {
// One axis of the ellipse on the canvas: its centre K U + D and half axis K H, each held as an
// exact expansion (a far centre's place on the canvas takes more bits than any float has),
// and their rounded values for the estimates.
struct TDiscAxis {
  long double C[3];  // the centre: D + K U exactly, parts in order of size
  int NC = 0;
  long double A[2];  // the half axis: K H exactly (its sign does not count)
  long double c = 0, a = 0;  // the centre, and the half axis' size, rounded
};

bool MakeDiscAxis(long double K, long double U, long double D, long double H, TDiscAxis& Out) {
  long double terms[3];
  terms[0] = D;
  TwoProduct(K, U, terms[1], terms[2]);
  TwoProduct(K, H, Out.A[0], Out.A[1]);
  if (!(std::isfinite(terms[0]) && std::isfinite(terms[1]) && std::isfinite(terms[2]) &&
        std::isfinite(Out.A[0]) && std::isfinite(Out.A[1])))
    return false;
  Out.NC = Expansion(terms, 3, Out.C);
  Out.c = 0;
  for (int j = 0; j < Out.NC; ++j) Out.c += Out.C[j];
  Out.a = std::fabs(Out.A[0]);
  return Out.a > 0;
}

// The exact product of the expansions X (Nx parts) and Y (Ny parts) as an expansion in Out
// (room for 2 Nx Ny); returns its parts.
int Times(const long double* X, int Nx, const long double* Y, int Ny, long double* Out) {
  long double terms[32];  // Nx <= 4, Ny <= 2
  int n = 0;
  for (int i = 0; i < Nx; ++i)
    for (int j = 0; j < Ny; ++j, n += 2) TwoProduct(X[i], Y[j], terms[n], terms[n + 1]);
  return Expansion(terms, n, Out);
}

// The square of the expansion X (N parts) as N (N + 1) terms, each negated when Minus, in Out;
// returns how many.
int SquareTerms(const long double* X, int N, bool Minus, long double* Out) {
  int n = 0;
  for (int i = 0; i < N; ++i)
    for (int j = i; j < N; ++j, n += 2)
      TwoProduct(i == j ? X[i] : 2 * X[i], X[j], Out[n], Out[n + 1]);
  if (Minus)
    for (int k = 0; k < n; ++k) Out[k] = -Out[k];
  return n;
}

// Whether the point (X, Y) lies in the ellipse or on it: dx^2 Ay^2 + dy^2 Ax^2 <= Ax^2 Ay^2 for
// dx = X - Cx, dy = Y - Cy, decided exactly. The test in 80 bits, u^2 + v^2 - 1 for
// u = dx / Ax, v = dy / Ay, errs by no more than a few roundings of u^2 + v^2 + 1 and of the
// rounded centre; where it lies closer to 0 than that (for an ellipse 1e20 pixels across, a
// hundred pixels from its edge) the sum is formed exactly from the error-free parts of dx Ay,
// dy Ax and Ax Ay.
bool InDisc(long double X, long double Y, const TDiscAxis& Ex, const TDiscAxis& Ey) {
  const long double u = (X - Ex.c) / Ex.a, v = (Y - Ey.c) / Ey.a, size = u * u + v * v;
  const long double g = size - 1,
                    bound = 0x1p-58L * (size + 1) +
                            0x1p-60L * (std::fabs(u) * (std::fabs(Ex.c) + std::fabs(X)) / Ex.a +
                                        std::fabs(v) * (std::fabs(Ey.c) + std::fabs(Y)) / Ey.a);
  if (g > bound) return false;
  if (g < -bound) return true;
  const auto Offset = [](long double S, const TDiscAxis& E, long double* Out) {
    long double terms[4];
    terms[0] = S;
    for (int j = 0; j < E.NC; ++j) terms[j + 1] = -E.C[j];
    return Expansion(terms, E.NC + 1, Out);
  };
  long double dx[4], dy[4], m[16], n[16], p[8], terms[616], parts[616];
  const int ndx = Offset(X, Ex, dx), ndy = Offset(Y, Ey, dy);
  const int nm = Times(dx, ndx, Ey.A, 2, m), nn = Times(dy, ndy, Ex.A, 2, n),
            np = Times(Ex.A, 2, Ey.A, 2, p);
  int k = SquareTerms(m, nm, false, terms);
  k += SquareTerms(n, nn, false, terms + k);
  k += SquareTerms(p, np, true, terms + k);
  const int count = Expansion(terms, k, parts);
  return count == 0 || parts[count - 1] < 0;
}

// The first (Side < 0) or last (Side > 0) whole position from In towards Out (Out excluded)
// for which Inside holds, given that it holds at In and not at Out; Guess, where the edge
// probably lies, is tried first.
template <class F>
Integer EdgeSearch(Integer In, Integer Out, Integer Guess, F Inside) {
  const auto Between = [&](Integer v) { return In < Out ? v > In && v < Out : v < In && v > Out; };
  const Integer step = In < Out ? 1 : -1;
  for (const Integer g : {Guess, Guess + step}) {
    if (!Between(g)) continue;
    if (Inside(g))
      In = g;
    else
      Out = g;
  }
  while (In + step != Out) {
    const Integer mid = In + (Out - In) / 2;
    if (Inside(mid))
      In = mid;
    else
      Out = mid;
  }
  return In;
}
}  // namespace

// The ellipse (X0 + Rx cos t, Y0 + Ry sin t) in canvas pixels, t from T0 to T0 + Sweep
// (0 < Sweep <= 2 pi), drawn as polylines through the points where it crosses the picture's
// columns and rows, a quarter at a time: along a quarter both coordinates change one way, so
// its part in the picture is one piece, and its points in the order along it are those in the
// order of a sum of the coordinates. Consecutive points lie within a pixel of each other.
namespace {
// The end of the ellipse's axis on Side (+-1) of its centre, C + Side |A|, rounded once.
long double AxisEnd(const TDiscAxis& E, int Side) {
  long double terms[5];
  int n = 0;
  for (int j = 0; j < E.NC; ++j) terms[n++] = E.C[j];
  const int s = E.A[0] < 0 ? -Side : Side;
  terms[n++] = s * E.A[0];
  terms[n++] = s * E.A[1];
  return ExactSum(terms, n);
}

void ArcOf(TCanvas* Canvas, const TClipBox& Pic, const TDiscAxis& Ex, const TDiscAxis& Ey, int Sx,
           int Sy, Double T0, Double Sweep) {
  const long double X0 = Ex.c, Y0 = Ey.c, ax = Ex.a, ay = Ey.a, Rx = Sx * ax, Ry = Sy * ay;
  if (!(std::isfinite(X0) && std::isfinite(Y0) && std::isfinite(ax) && std::isfinite(ay) &&
        ax > 0 && ay > 0 && std::isfinite(T0) && Sweep > 0))
    return;
  // Where the 80-bit estimates of the outline may err by a part of a pixel (an ellipse more
  // than about 1e17 pixels across or away), its crossings with the picture's rows and columns
  // are found with the exact test, to the half pixel.
  const long double blur = 0x1p-60L * (std::fabs(X0) + ax + std::fabs(Y0) + ay);
  const bool fuzzy = blur > 0.0625L;
  // Pixel centres round into the picture within half a pixel of its edges.
  const long double L = Pic.Left - 0.5L, R = Pic.Right + 0.5L, T = Pic.Top - 0.5L,
                    B = Pic.Bottom + 0.5L;
  if (X0 + ax + blur < L || X0 - ax - blur > R || Y0 + ay + blur < T || Y0 - ay - blur > B)
    return;
  const bool whole = Sweep >= kTwoPi;
  const int sx = Sx, sy = Sy;
  // The place of the outline on Side of the centre across the row (Row) or column at At, its
  // estimate Est: exact to the half pixel within a pixel of the picture, beyond it where it
  // lies beyond.
  Integer rowHint = 0, columnHint = 0;
  const auto Crossing = [&](bool Row, long double At, long double Est, int Side) -> long double {
    if (!fuzzy) return Est;
    const Integer lo = static_cast<Integer>(Row ? Pic.Left : Pic.Top) - 1,
                  hi = static_cast<Integer>(Row ? Pic.Right : Pic.Bottom) + 1;
    const auto In = [&](Integer v) { return Row ? InDisc(v, At, Ex, Ey) : InDisc(At, v, Ex, Ey); };
    // Where the estimate holds to the pixel, or the crossing lies beside the one found on the
    // line before, two tests tell.
    Integer& hint = Row ? rowHint : columnHint;
    const auto Holds = [&](Integer g) {
      return g > lo && g < hi && g + Side > lo && g + Side < hi && In(g) && !In(g + Side);
    };
    for (const Integer g : {ToPixel(Est, lo, hi), hint})
      if (Holds(g)) {
        hint = g;
        return g + Side * 0.5L;
      }
    const long double c = Row ? X0 : Y0;
    const Integer mid = ToPixel(c, lo, hi);
    Integer in = 0;
    bool found = false;
    for (const Integer v : {mid, std::max(lo, mid - 1), std::min(hi, mid + 1), lo, hi})
      if (!found && In(v)) {
        found = true;
        in = v;
      }
    if (!found) {  // the outline meets this line beside the picture, or not at all
      if (c > hi) return std::max<long double>(Est, hi + 1);
      if (c < lo) return std::min<long double>(Est, lo - 1);
      return Est;
    }
    const Integer out = Side > 0 ? hi : lo;
    if (In(out))
      return Side > 0 ? std::max<long double>(Est, hi + 1) : std::min<long double>(Est, lo - 1);
    const Integer edge = EdgeSearch(in, out, ToPixel(Est, lo, hi), In);
    hint = edge;
    return edge + Side * 0.5L;
  };
  struct TSample {  // a point of the outline near the picture, where a double holds it
    Double X, Y, Key;
    bool End;  // an end of the arc: in it, whatever its angle gives
  };
  std::vector<TSample> samples;
  std::vector<TPoint> line;
  const auto Within = [&](long double x, long double y) {
    return x >= L && x <= R && y >= T && y <= B;
  };
  // The quarter q holds t from q pi / 2 to (q + 1) pi / 2: cos t has the sign cs, sin t ss.
  for (int q = 0; q < 4; ++q) {
    const int cs = q == 0 || q == 3 ? 1 : -1, ss = q < 2 ? 1 : -1;
    const int hx = cs * sx, hy = ss * sy;  // the quarter's side of the centre on the canvas
    // Along growing t: x moves by -Rx sin t, y by Ry cos t.
    const long double kx = -sx * ss, ky = sy * cs;
    samples.clear();
    const auto Add = [&](long double x, long double y, bool End) {
      if (Within(x, y))
        samples.push_back({static_cast<Double>(x), static_cast<Double>(y),
                           static_cast<Double>(kx * x + ky * y), End});
    };
    // The quarter's part in the picture is one piece: its columns are those between where it
    // meets the picture's top and bottom (or its own ends), its rows those between where it
    // meets the picture's sides. A point in each of them, so that consecutive points lie
    // within a pixel of each other and the work follows the piece's length.
    const long double qxLo = hx > 0 ? X0 : X0 - ax, qxHi = hx > 0 ? X0 + ax : X0,
                      qyLo = hy > 0 ? Y0 : Y0 - ay, qyHi = hy > 0 ? Y0 + ay : Y0;
    long double Q = 0, G = 0;
    const auto XAt = [&](long double y) {
      return Crossing(true, y, Across(y, Y0, ay, Q, G) ? EdgeAt(X0, ax, hx, Q, G) : X0 + hx * ax,
                      hx);
    };
    const auto YAt = [&](long double x) {
      return Crossing(false, x,
                      Across(x, X0, ax, Q, G) ? EdgeAt(Y0, ay, hy, Q, G) : Y0 + hy * ay, hy);
    };
    // Each in the order along the quarter, which the columns and the rows each follow one way.
    Integer first = 0, last = 0;
    if (qyLo <= B && qyHi >= T) {
      const long double a = XAt(std::max(T, qyLo)), b = XAt(std::min(B, qyHi));
      if (WholeSpan(std::min(a, b), std::max(a, b), Pic.Left, Pic.Right, first, last))
        for (Integer i = 0; i <= last - first; ++i) {
          const Integer x = kx > 0 ? first + i : last - i;
          Add(x, YAt(x), false);
        }
    }
    const auto rows = static_cast<std::ptrdiff_t>(samples.size());
    if (qxLo <= R && qxHi >= L) {
      const long double a = YAt(std::max(L, qxLo)), b = YAt(std::min(R, qxHi));
      if (WholeSpan(std::min(a, b), std::max(a, b), Pic.Top, Pic.Bottom, first, last))
        for (Integer i = 0; i <= last - first; ++i) {
          const Integer y = ky > 0 ? first + i : last - i;
          Add(XAt(y), y, false);
        }
    }
    const auto ends = static_cast<std::ptrdiff_t>(samples.size());
    // The quarter's ends on the axes, and the arc's ends in this quarter.
    Add(AxisEnd(Ex, hx), Y0, false);
    Add(X0, AxisEnd(Ey, hy), false);
    if (!whole) {
      for (const Double t : {T0, T0 + Sweep}) {
        Double a = std::fmod(t, kTwoPi);
        if (a < 0) a += kTwoPi;
        if (std::min(3, static_cast<int>(a / (kTwoPi / 4))) == q)
          Add(X0 + Rx * std::cos(a), Y0 + Ry * std::sin(a), true);
      }
    }
    if (samples.empty()) continue;
    const auto ByKey = [](const TSample& a, const TSample& b) { return a.Key < b.Key; };
    const auto at = samples.begin();
    std::inplace_merge(at, at + rows, at + ends, ByKey);
    std::sort(at + ends, samples.end(), ByKey);
    std::inplace_merge(at, at + ends, samples.end(), ByKey);
    // The runs of points on the arc, each one polyline. Along the piece a point leaves or
    // joins the arc only at an end of it, which lies among the points: between two ends (and
    // before the first, after the last) the point in the middle tells by its angle.
    const Double qFrom = q * (kTwoPi / 4), qTo = (q + 1) * (kTwoPi / 4);
    const auto OnArc = [&](const TSample& p) {
      Double a = std::atan2((p.Y - Y0) / Ry, (p.X - X0) / Rx);
      // Taken within the quarter (atan2 answers -pi ... pi; the end at 2 pi comes as 0).
      if (a < qFrom - kTwoPi / 2) a += kTwoPi;
      a = std::clamp(a, qFrom, qTo);
      Double from = std::fmod(a - T0, kTwoPi);
      if (from < 0) from += kTwoPi;
      return from <= Sweep;
    };
    line.clear();
    const auto Enter = [&](const TSample& p) {
      const TPoint px = ToPixel(Pic, p.X, p.Y);
      if (line.empty() || !(line.back() == px)) line.push_back(px);
    };
    const auto Flush = [&] {
      if (line.size() >= 2) Canvas->Polyline(line);
      line.clear();
    };
    for (size_t i = 0; i < samples.size();) {
      if (samples[i].End) {  // where a run ends or starts: in both
        Enter(samples[i++]);
        continue;
      }
      size_t j = i;
      while (j < samples.size() && !samples[j].End) ++j;
      if (whole || OnArc(samples[(i + j) / 2])) {
        for (; i < j; ++i) Enter(samples[i]);
      } else {
        // Off the arc: a run before ends at the end just passed, one after starts at the next.
        Flush();
        i = j;
      }
    }
    Flush();
  }
}

}  // namespace

void ClippedArc(TCanvas* Canvas, const TClipBox& Pic, long double X0, long double Y0,
                long double Rx, long double Ry, Double T0, Double Sweep) {
  TDiscAxis ex, ey;
  if (MakeDiscAxis(1, X0, 0, Rx, ex) && MakeDiscAxis(1, Y0, 0, Ry, ey))
    ArcOf(Canvas, Pic, ex, ey, Rx > 0 ? 1 : -1, Ry > 0 ? 1 : -1, T0, Sweep);
}

void ClippedArc(TCanvas* Canvas, const TClipBox& Pic, const TLinePoint& Centre, long double HalfU,
                long double HalfV, int SignX, int SignY, Double T0, Double Sweep) {
  TDiscAxis ex, ey;
  if (MakeDiscAxis(Centre.KX, Centre.U, Centre.DX, HalfU, ex) &&
      MakeDiscAxis(Centre.KY, Centre.V, Centre.DY, HalfV, ey))
    ArcOf(Canvas, Pic, ex, ey, SignX, SignY, T0, Sweep);
}

// The filled inside of the ellipse: the pixels of the picture whose centres lie inside it, row
// by row (equal rows one after the other as one rectangle), with the canvas's brush.
// Row by row: the ellipse holds whole runs of a row's pixels, and the run holds the row's
// pixel nearest the centre's column if any pixel at all (one of the two beside the centre, when
// it lies in the picture's columns). The edges are found where the 80-bit arithmetic puts them,
// then checked (and, where it erred, searched) with the exact test.
void ClippedDisc(TCanvas* Canvas, const TClipBox& Pic, const TLinePoint& Centre, long double HalfU,
                 long double HalfV) {
  TDiscAxis ex, ey;
  if (!MakeDiscAxis(Centre.KX, Centre.U, Centre.DX, HalfU, ex) ||
      !MakeDiscAxis(Centre.KY, Centre.V, Centre.DY, HalfV, ey))
    return;
  // The rows and columns the ellipse spans, within the picture and widened by the rounding
  // of its ends; none when it lies beside the picture.
  const long double x0 = ex.c, y0 = ey.c, rx = ex.a, ry = ey.a;
  const long double slackX = 2 + 0x1p-60L * (std::fabs(x0) + rx),
                    slackY = 2 + 0x1p-60L * (std::fabs(y0) + ry);
  Integer top = 0, bottom = -1, left = 0, right = -1;
  if (!WholeSpan(x0 - rx - slackX, x0 + rx + slackX, Pic.Left, Pic.Right, left, right) ||
      !WholeSpan(y0 - ry - slackY, y0 + ry + slackY, Pic.Top, Pic.Bottom, top, bottom))
    return;
  // The column nearest the centre's, and its neighbours: the rounded centre lies within half a
  // pixel of the exact one wherever that lies among the picture's columns.
  const Integer middle = ToPixel(x0, left, right);
  const Integer near[3] = {middle, std::max(left, middle - 1), std::min(right, middle + 1)};
  const bool fuzzy = 0x1p-60L * (std::fabs(x0) + rx + std::fabs(y0) + ry) > 0.0625L;
  Integer runTop = 0, runLeft = 0, runRight = -1;
  const auto Flush = [&](Integer y) {
    if (runRight >= runLeft) Canvas->FillRect(Rect(runLeft, runTop, runRight + 1, y));
  };
  for (Integer y = top; y <= bottom; ++y) {
    const auto Inside = [&](Integer x) { return InDisc(x, y, ex, ey); };
    Integer l = 0, r = -1, in = 0;
    bool any = false;
    for (const Integer x : near)
      if (!any && Inside(x)) {
        any = true;
        in = x;
      }
    if (any) {
      long double Q = 0, G = 0;
      // Where the 80-bit estimates may miss by a pixel or more, the edges of the row before,
      // which lie near, are tried first.
      Integer guessL = in, guessR = in;
      if (fuzzy) {
        if (runRight >= runLeft) {
          guessL = runLeft;
          guessR = runRight;
        }
      } else if (Across(y, y0, ry, Q, G)) {
        const long double el = std::ceil(EdgeAt(x0, rx, -1, Q, G)),
                          er = std::floor(EdgeAt(x0, rx, 1, Q, G));
        guessL = ToPixel(el, left - 1, right + 1);
        guessR = ToPixel(er, left - 1, right + 1);
      }
      l = in == left || Inside(left) ? left : EdgeSearch(in, left, guessL, Inside);
      r = in == right || Inside(right) ? right : EdgeSearch(in, right, guessR, Inside);
    }
    if (l == runLeft && r == runRight) continue;
    Flush(y);
    runTop = y;
    runLeft = l;
    runRight = r;
  }
  Flush(bottom + 1);
}

TPointDouble OntoBox(const TClipBox& Box, TPointDouble P) {
  TPointDouble q{std::clamp(P.X, Box.Left, Box.Right), std::clamp(P.Y, Box.Top, Box.Bottom)};
  if (Box.Holds(P.X, P.Y)) {  // inside: to the nearest edge
    const Double dl = P.X - Box.Left, dr = Box.Right - P.X, dt = P.Y - Box.Top,
                 db = Box.Bottom - P.Y, m = std::min({dl, dr, dt, db});
    if (m == dl)
      q.X = Box.Left;
    else if (m == dr)
      q.X = Box.Right;
    else if (m == dt)
      q.Y = Box.Top;
    else
      q.Y = Box.Bottom;
  }
  return q;
}

int BoxDetour(const TClipBox& Box, TPointDouble From, TPointDouble To, TPointDouble* Corners) {
  // Positions along the edge, clockwise from the top-left corner.
  const Double W = Box.Right - Box.Left, H = Box.Bottom - Box.Top, round = 2 * (W + H);
  const auto Along = [&](TPointDouble P) {
    const Double dl = std::fabs(P.X - Box.Left), dr = std::fabs(Box.Right - P.X),
                 dt = std::fabs(P.Y - Box.Top), db = std::fabs(Box.Bottom - P.Y),
                 m = std::min({dl, dr, dt, db});
    if (m == dt) return std::clamp(P.X - Box.Left, 0.0, W);
    if (m == dr) return W + std::clamp(P.Y - Box.Top, 0.0, H);
    if (m == db) return W + H + std::clamp(Box.Right - P.X, 0.0, W);
    return 2 * W + H + std::clamp(Box.Bottom - P.Y, 0.0, H);
  };
  if (!(round > 0)) return 0;
  const Double a = Along(From), b = Along(To);
  Double ahead = std::fmod(b - a, round);
  if (ahead < 0) ahead += round;
  const bool clockwise = ahead <= round / 2;
  const Double span = clockwise ? ahead : round - ahead;
  const TPointDouble corner[4] = {
      {Box.Left, Box.Top}, {Box.Right, Box.Top}, {Box.Right, Box.Bottom}, {Box.Left, Box.Bottom}};
  const Double at[4] = {0, W, W + H, 2 * W + H};
  // The corners in the order met, with their distance from From along the way.
  int n = 0;
  Double dist[4];
  for (int k = 0; k < 4; ++k) {
    Double d = clockwise ? at[k] - a : a - at[k];
    d = std::fmod(d, round);
    if (d < 0) d += round;
    if (d > 0 && d < span) {
      int i = n++;
      for (; i > 0 && dist[i - 1] > d; --i) {
        dist[i] = dist[i - 1];
        Corners[i] = Corners[i - 1];
      }
      dist[i] = d;
      Corners[i] = corner[k];
    }
  }
  return n;
}

}  // namespace ZOdozaMath
