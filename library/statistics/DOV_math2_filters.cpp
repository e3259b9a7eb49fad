// Smoothing, derivative and FIR/IIR filters on sample vectors.

#include "DOV_math2_filters.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>
#include <numbers>
#include <vector>

#include "DOV_matrix.h"
#include "DOV_vector.h"

// Savitzky-Golay smoothing weights, one row per half-width h = 2..12 (row h - 2, window 2h + 1).
// GolaySum reads column 0 as the divisor and column k + 1 as the weight shared by offsets +k and
// -k; entries past column h + 1 are zero and never read. Example for h = 2: (17 x0 + 12 (x1 + x-1)
// - 3 (x2 + x-2)) / 35, whose weights sum to 17 + 24 - 6 = 35, so a constant passes through
// unchanged.
const Integer GolayPoly[GolayRows][GolayCols] = {
    {35, 17, 12, -3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {21, 7, 6, 3, -2, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {231, 59, 54, 39, 14, -21, 0, 0, 0, 0, 0, 0, 0, 0},
    {429, 89, 84, 69, 44, 9, -36, 0, 0, 0, 0, 0, 0, 0},
    {143, 25, 24, 21, 16, 9, 0, -11, 0, 0, 0, 0, 0, 0},
    {1105, 167, 162, 147, 122, 87, 42, -13, -78, 0, 0, 0, 0, 0},
    {323, 43, 42, 39, 34, 27, 18, 7, -6, -21, 0, 0, 0, 0},
    {2261, 269, 264, 249, 224, 189, 144, 89, 24, -51, -136, 0, 0, 0},
    {3059, 329, 324, 309, 284, 249, 204, 149, 84, 9, -76, -171, 0, 0},
    {805, 79, 78, 75, 70, 63, 54, 43, 30, 15, -2, -21, -42, 0},
    {5175, 467, 462, 447, 422, 387, 342, 287, 222, 147, 62, -33, -138, -253},
};

// Second-derivative weights in the same layout as GolayPoly, giving the result per squared sample
// spacing. Example for h = 2 on x = k^2: -2*0 - (1 + 1) + 2 (4 + 4) = 14, and 14 / 7 = 2, the
// second derivative of k^2. The weights of each row sum to zero, so a constant gives 0.
const Integer Golay2ndDeriv[GolayRows][GolayCols] = {
    {7, -2, -1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {42, -4, -3, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {462, -20, -17, -8, 7, 28, 0, 0, 0, 0, 0, 0, 0, 0},
    {429, -10, -9, -6, -1, 6, 15, 0, 0, 0, 0, 0, 0, 0},
    {1001, -14, -13, -10, -5, 2, 11, 22, 0, 0, 0, 0, 0, 0},
    {6188, -56, -53, -44, -29, -8, 19, 52, 91, 0, 0, 0, 0, 0},
    {3876, -24, -23, -20, -15, -8, 1, 12, 25, 40, 0, 0, 0, 0},
    {6783, -30, -29, -26, -21, -14, -5, 6, 19, 34, 51, 0, 0, 0},
    {33649, -110, -107, -98, -83, -62, -35, -2, 37, 82, 133, 190, 0, 0},
    {17710, -44, -43, -40, -35, -28, -19, -8, 5, 20, 37, 56, 77, 0},
    {26910, -52, -51, -48, -43, -36, -27, -16, -3, 12, 29, 48, 69, 92},
};

namespace {

// m(m + 1)(2m + 1) / 3 for m = 2..12: the sum of k^2 over -m..m.
constexpr Integer FirstDerivNorm[GolayRows] = {10,  28,  60,  110,  182, 280,
                                               408, 570, 770, 1012, 1300};

// The Golay tables cover half-widths 2..12, so window lengths 5..25; h - 2 is the row index that
// the derivative and polynomial routines use.
constexpr Integer GolayMinLeng = 5;
constexpr Integer GolayMaxLeng = 25;
// The plain windows need at least one neighbour on each side; NoMaxLeng leaves them bounded only
// by the range check.
constexpr Integer SmoothMinLeng = 3;
constexpr Integer NoMaxLeng = std::numeric_limits<Integer>::max();

// The messages of one moving-window routine.
struct TWindowTexts {
  // Thrown for a null source or destination.
  const char* Missing;
  // Thrown when the clamped range is shorter than the window.
  const char* Range;
  // Thrown when the length lies outside the routine's minimum and maximum.
  const char* OutOfRange;
  // Thrown for an even length, which has no centre sample.
  const char* Even;
};

// One text set per routine, passed to CheckWindow so that each routine reports under its own name.
constexpr TWindowTexts MovAvgTexts = {
    "MovingAverageSmooth: either SourceVec or DestVec is undefined",
    "MovingAverageSmooth: specified range for smoothing is smaller than the length of the "
    "smoothing windows",
    "MovingAverageSmooth: length of smoothing window is out of range",
    "MovingAverageSmooth: length of smoothing window must be odd"};
constexpr TWindowTexts MovMedTexts = {
    "MovingMedianSmooth: either SourceVec or DestVec is undefined",
    "MovingMedianSmooth: specified range for smoothing is smaller than the length of the "
    "smoothing windows",
    "MovingMedianSmooth: length of smoothing window is out of range",
    "MovingMedianSmooth: length of smoothing window must be odd"};
constexpr TWindowTexts WeightAvgTexts = {
    "WeightedAverageSmooth: either SourceVec or DestVec is undefined",
    "WeightedAverageSmooth: specified range for smoothing is smaller than the length of the "
    "smoothing windows",
    "WeightedAverageSmooth: length of smoothing window is out of range",
    "WeightedAverageSmooth: length of smoothing window must be odd"};
constexpr TWindowTexts PolyTexts = {
    "PolynomialSmooth: either SourceVec or DestVec is undefined",
    "PolynomialSmooth: specified range for smoothing is smaller than the length of the "
    "polynomial",
    "PolynomialSmooth: length of polynomial is out of range",
    "PolynomialSmooth: length of polynomial must be odd"};
constexpr TWindowTexts Deriv2Texts = {
    "SecondDeriv: either SourceVec or DestVec is undefined",
    "SecondDeriv: specified range for smoothing is smaller than the length of the polynomial",
    "SecondDeriv: length of polynomial is out of range",
    "SecondDeriv: length of polynomial must be odd"};
constexpr TWindowTexts Deriv1Texts = {
    "FirstDeriv: either SourceVec or DestVec is undefined",
    "FirstDeriv: specified range for calculation is smaller than the length of the polynomial",
    "FirstDeriv: length of polynomial is out of range",
    "FirstDeriv: length of polynomial must be odd"};

// Clamps both bounds into 1..n and puts them in order.
void ClampRange(const TVector* Vec, Integer& First, Integer& Last) {
  const Integer n = Vec->NrOfElem();
  // Example: First 0 and Last 99 on a 10-element vector become 1..10; First 8 and Last 3 become
  // 3..8.
  First = std::clamp<Integer>(First, 1, n);
  Last = std::clamp<Integer>(Last, 1, n);
  if (Last < First) std::swap(First, Last);
}

// The checks every moving-window routine makes, in their order.
void CheckWindow(const TVector* Source, Integer& First, Integer& Last, const TVector* Dest,
                 Integer Leng, Integer MinLeng, Integer MaxLeng, const TWindowTexts& Texts) {
  // Tested first because ClampRange dereferences Source.
  if (Source == nullptr || Dest == nullptr) throw ESDLMath2Error(Texts.Missing);
  // First and Last are references, so the caller goes on with the clamped, ordered range.
  ClampRange(Source, First, Last);
  // A range exactly one window long has one centre: its value fills the range.
  if (Last - First + 1 < Leng) throw ESDLMath2Error(Texts.Range);
  // Because the range test comes first, a window longer than the range reports the range text even
  // when its length is also out of bounds. Zero and negative lengths end here, before the odd
  // test.
  if (Leng < MinLeng || Leng > MaxLeng) throw ESDLMath2Error(Texts.OutOfRange);
  // An odd Leng puts h = Leng / 2 samples on each side of the centre.
  if (Leng % 2 == 0) throw ESDLMath2Error(Texts.Even);
}

// Either allocation failure, too little memory or a size beyond the vector's maximum, reaches the
// caller as the library's error naming the routine.
std::vector<double> WorkBuffer(std::size_t n, const char* Routine) {
  try {
    return std::vector<double>(n);
  } catch (const std::bad_alloc&) {
    throw ESDLMath2Error(String(Routine) + ": not enough memory on heap");
  } catch (const std::length_error&) {
    throw ESDLMath2Error(String(Routine) + ": not enough memory on heap");
  }
}

// Runs the window over the checked range: Result(x, i) gives the value at centre i, where x
// points at the source's element 1 (x[i - 1] is element i). The edges repeat the first and last
// computed values, then the result goes to the destination's positions 1..count at once.
template <class F>
void RunWindow(const TVector* Source, Integer First, Integer Last, TVector* Dest, Integer Leng,
               const char* Routine, F Result) {
  const Integer h = Leng / 2;
  // At least Leng, as CheckWindow ensures, so there is at least one centre.
  const Integer count = Last - First + 1;
  std::vector<double> out = WorkBuffer(static_cast<std::size_t>(count), Routine);
  const double* x = Source->DataPtr();
  // Only centres with h neighbours inside the range are computed, stored at offset i - First.
  // Example: First 1, Last 10, Leng 5 gives centres 3..8 in out[2..7].
  for (Integer i = First + h; i <= Last - h; ++i) out[i - First] = Result(x, i);
  // The h leading slots take out[h], the first computed centre; with count == Leng there is one
  // centre and every slot takes its value.
  std::fill(out.begin(), out.begin() + h, out[h]);
  // out[count - h - 1] belongs to centre Last - h, the last one computed.
  std::fill(out.end() - h, out.end(), out[count - h - 1]);
  // The result lands at the destination's start, not at First: range 5..14 goes to destination
  // 1..10, and a shorter destination keeps only its first elements. The source is read in full
  // before anything is written, so source and destination may be the same vector.
  const Integer n = std::min(count, Dest->NrOfElem());
  std::copy(out.begin(), out.begin() + n, Dest->DataPtr());
  Dest->SetIsEmpty(false);
  Dest->Changed();
}

// The centred weighted sum of a Savitzky-Golay row: (c_0 x[i] + sum c_k (x[i+k] + x[i-k])) / N.
double GolaySum(const Integer (&Row)[GolayCols], const double* x, Integer i, Integer h) {
  // x is 0-based while i is 1-based, hence the -1 on every index; the sum stays in Extended and is
  // divided by Row[0] once at the end.
  Extended s = static_cast<Extended>(Row[1]) * x[i - 1];
  for (Integer k = 1; k <= h; ++k)
    s += static_cast<Extended>(Row[k + 1]) * (static_cast<Extended>(x[i + k - 1]) + x[i - k - 1]);
  return static_cast<double>(s / Row[0]);
}

}  // namespace

// ---- moving windows --------------------------------------------------------------------------

void MovingAverageSmooth(const TVector* SourceVec, Integer FirstElem, Integer LastElem,
                         TVector* DestVec, Integer WinLeng) {
  CheckWindow(SourceVec, FirstElem, LastElem, DestVec, WinLeng, SmoothMinLeng, NoMaxLeng,
              MovAvgTexts);
  const Integer h = WinLeng / 2;
  RunWindow(SourceVec, FirstElem, LastElem, DestVec, WinLeng, "MovingAverageSmooth",
            [&](const double* x, Integer i) {
              // Summed in Extended so that a long window loses fewer digits before the single
              // division by WinLeng.
              Extended s = 0;
              for (Integer k = -h; k <= h; ++k) s += x[i + k - 1];
              return static_cast<double>(s / WinLeng);
            });
}

void MovingMedianSmooth(const TVector* SourceVec, Integer FirstElem, Integer LastElem,
                        TVector* DestVec, Integer WinLeng) {
  CheckWindow(SourceVec, FirstElem, LastElem, DestVec, WinLeng, SmoothMinLeng, NoMaxLeng,
              MovMedTexts);
  const Integer h = WinLeng / 2;
  // One buffer serves every centre: nth_element reorders this copy, never the source.
  std::vector<double> work = WorkBuffer(static_cast<std::size_t>(WinLeng), "MovingMedianSmooth");
  // For an odd count the vector's interpolated second quartile is the middle sorted value; a
  // partial selection finds it. Values that are not numbers go to the top, so the selection
  // always has an order to work with.
  const auto less = [](double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); };
  RunWindow(SourceVec, FirstElem, LastElem, DestVec, WinLeng, "MovingMedianSmooth",
            [&](const double* x, Integer i) {
              // Copies source elements i - h .. i + h, which are x[i - h - 1] .. x[i + h - 1].
              std::copy(x + (i - h - 1), x + (i + h), work.begin());
              // Puts the (h + 1)-th smallest at work[h]: the 3rd of 5 for WinLeng 5.
              std::nth_element(work.begin(), work.begin() + h, work.end(), less);
              return work[h];
            });
}

void WeightedAverageSmooth(const TVector* SourceVec, Integer FirstElem, Integer LastElem,
                           TVector* DestVec, Integer WinLeng) {
  CheckWindow(SourceVec, FirstElem, LastElem, DestVec, WinLeng, SmoothMinLeng, NoMaxLeng,
              WeightAvgTexts);
  const Integer h = WinLeng / 2;
  // The triangular weights h + 1 - |k| sum to (h + 1)^2, and norm = (2h + 2)^2 = 4 (h + 1)^2, so 4
  // s / norm divides by the weight sum. Example WinLeng 3: weights 1, 2, 1 sum to 4, norm is 16,
  // and 4 s / 16 = s / 4.
  const Extended norm = static_cast<Extended>(WinLeng + 1) * (WinLeng + 1);
  RunWindow(SourceVec, FirstElem, LastElem, DestVec, WinLeng, "WeightedAverageSmooth",
            [&](const double* x, Integer i) {
              Extended s = 0;
              for (Integer k = -h; k <= h; ++k)
                s += static_cast<Extended>(h + 1 - std::abs(k)) * x[i + k - 1];
              return static_cast<double>(4 * s / norm);
            });
}

void PolynomialSmooth(const TVector* SourceVec, Integer FirstElem, Integer LastElem,
                      TVector* DestVec, Integer PolyLeng) {
  CheckWindow(SourceVec, FirstElem, LastElem, DestVec, PolyLeng, GolayMinLeng, GolayMaxLeng,
              PolyTexts);
  const Integer h = PolyLeng / 2;
  // CheckWindow has limited PolyLeng to 5..25, so h - 2 stays within rows 0..10.
  const auto& row = GolayPoly[h - 2];
  RunWindow(SourceVec, FirstElem, LastElem, DestVec, PolyLeng, "PolynomialSmooth",
            [&](const double* x, Integer i) { return GolaySum(row, x, i, h); });
}

void SecondDeriv(const TVector* SourceVec, Integer FirstElem, Integer LastElem, TVector* DestVec,
                 Integer PolyLeng) {
  CheckWindow(SourceVec, FirstElem, LastElem, DestVec, PolyLeng, GolayMinLeng, GolayMaxLeng,
              Deriv2Texts);
  const Integer h = PolyLeng / 2;
  // The same half-width row selection as PolynomialSmooth, from the second-derivative table.
  const auto& row = Golay2ndDeriv[h - 2];
  RunWindow(SourceVec, FirstElem, LastElem, DestVec, PolyLeng, "SecondDeriv",
            [&](const double* x, Integer i) { return GolaySum(row, x, i, h); });
}

void FirstDeriv(const TVector* SourceVec, Integer FirstElem, Integer LastElem, TVector* DestVec,
                Integer PolyLeng) {
  CheckWindow(SourceVec, FirstElem, LastElem, DestVec, PolyLeng, GolayMinLeng, GolayMaxLeng,
              Deriv1Texts);
  const Integer h = PolyLeng / 2;
  // The sum of k^2 over the window, so s / norm is the least-squares slope per sample. Example h =
  // 2 on x = k: sum k * k = 10, and 10 / 10 = 1.
  const Extended norm = FirstDerivNorm[h - 2];
  RunWindow(SourceVec, FirstElem, LastElem, DestVec, PolyLeng, "FirstDeriv",
            [&](const double* x, Integer i) {
              Extended s = 0;
              for (Integer k = -h; k <= h; ++k) s += static_cast<Extended>(k) * x[i + k - 1];
              return static_cast<double>(s / norm);
            });
}

// ---- windowed-sinc kernels -------------------------------------------------------------------

namespace {

// Any other Window value leaves the sinc taps unweighted.
constexpr Integer WindowHamming = 1;
constexpr Integer WindowBlackman = 2;

// The 0-based index of the centre tap.
std::size_t CentreTap(Integer NTaps) { return static_cast<std::size_t>(NTaps / 2); }

TDoubleArray LowPassTaps(Integer NTaps, double fc, Integer Window) {
  // With no taps the result is empty, and the TVector overloads leave their kernel untouched.
  if (NTaps < 1) return {};
  constexpr double pi = std::numbers::pi;
  // fc is in cycles per sample, so 0.5 is the Nyquist frequency.
  fc = std::clamp(fc, 0.0, 0.5);
  TDoubleArray k(static_cast<std::size_t>(NTaps));
  // The 1-based centre tap: 3 for NTaps 5, and for an even count the upper of the two middle taps.
  // It is the same tap that CentreTap gives 0-based.
  const Integer c = NTaps / 2 + 1;
  for (Integer t = 1; t <= NTaps; ++t) {
    // At the centre, sin(2 pi fc n) / n has the limit 2 pi fc as n goes to 0.
    double v = (t == c) ? 2 * pi * fc : std::sin(2 * pi * fc * (t - c)) / (t - c);
    // t runs 1..NTaps over a period of NTaps + 1, so the window is evaluated strictly inside its
    // period.
    const double phase = 2 * pi * t / (NTaps + 1);
    if (Window == WindowHamming)
      v *= 0.54 - 0.46 * std::cos(phase);
    else if (Window == WindowBlackman)
      v *= 0.42 - 0.5 * std::cos(phase) + 0.08 * std::cos(2 * phase);
    k[t - 1] = v;
  }
  // Scaling to unit sum gives unity gain at zero frequency and removes the common factor of the
  // sinc. For fc = 0 every tap is 0, the sum is 0, and the zeros stay.
  double sum = 0;
  for (double v : k) sum += v;
  if (sum != 0)
    for (double& v : k) v /= sum;
  return k;
}

// Spectral inversion: the negated kernel plus 1 at the centre tap.
void Invert(TDoubleArray& k) {
  // Without taps there is no centre to add to.
  if (k.empty()) return;
  for (double& v : k) v = -v;
  // The unit-sum low-pass subtracted from a unit impulse leaves taps that sum to 0, so the gain at
  // zero frequency is 0.
  k[CentreTap(static_cast<Integer>(k.size()))] += 1;
}

TDoubleArray HighPassTaps(Integer NTaps, double fc, Integer Window) {
  TDoubleArray k = LowPassTaps(NTaps, fc, Window);
  Invert(k);
  return k;
}

TDoubleArray BandStopTaps(Integer NTaps, double f1, double f2, Integer Window) {
  // min and max make the order of f1 and f2 irrelevant: the low-pass takes the lower edge and the
  // high-pass the upper one.
  TDoubleArray k = LowPassTaps(NTaps, std::min(f1, f2), Window);
  // Built with the same NTaps, so hp has as many taps as k.
  const TDoubleArray hp = HighPassTaps(NTaps, std::max(f1, f2), Window);
  for (std::size_t t = 0; t < k.size(); ++t) k[t] += hp[t];
  return k;
}

TDoubleArray BandPassTaps(Integer NTaps, double f1, double f2, Integer Window) {
  // Inverting the band-stop kernel passes what lies between the two edges.
  TDoubleArray k = BandStopTaps(NTaps, f1, f2, Window);
  Invert(k);
  return k;
}

void ToVector(const TDoubleArray& Taps, Integer NTaps, TVector* Kernel) {
  // A null kernel, or a tap count below 1, leaves the vector as it was.
  if (Kernel == nullptr || NTaps < 1) return;
  Kernel->Resize(NTaps);
  std::copy(Taps.begin(), Taps.end(), Kernel->DataPtr());
  Kernel->SetIsEmpty(false);
  Kernel->Changed();
}

}  // namespace

// Each filter type has two overloads that build the same taps: the array form assigns them, empty
// for NTaps below 1, and the TVector form resizes the vector and copies them in.
void CalcSincLPKernel(Integer NTaps, double fc, Integer Window, TDoubleArray& Kernel) {
  Kernel = LowPassTaps(NTaps, fc, Window);
}
void CalcSincLPKernel(Integer NTaps, double fc, Integer Window, TVector* Kernel) {
  ToVector(LowPassTaps(NTaps, fc, Window), NTaps, Kernel);
}
void CalcSincHPKernel(Integer NTaps, double fc, Integer Window, TDoubleArray& Kernel) {
  Kernel = HighPassTaps(NTaps, fc, Window);
}
void CalcSincHPKernel(Integer NTaps, double fc, Integer Window, TVector* Kernel) {
  ToVector(HighPassTaps(NTaps, fc, Window), NTaps, Kernel);
}
void CalcSincBSKernel(Integer NTaps, double f1, double f2, Integer Window, TDoubleArray& Kernel) {
  Kernel = BandStopTaps(NTaps, f1, f2, Window);
}
void CalcSincBSKernel(Integer NTaps, double f1, double f2, Integer Window, TVector* Kernel) {
  ToVector(BandStopTaps(NTaps, f1, f2, Window), NTaps, Kernel);
}
void CalcSincBPKernel(Integer NTaps, double f1, double f2, Integer Window, TDoubleArray& Kernel) {
  Kernel = BandPassTaps(NTaps, f1, f2, Window);
}
void CalcSincBPKernel(Integer NTaps, double f1, double f2, Integer Window, TVector* Kernel) {
  ToVector(BandPassTaps(NTaps, f1, f2, Window), NTaps, Kernel);
}

void MovingKernelFilter(const TVector* SourceVec, Integer FirstElem, Integer LastElem,
                        TVector* DestVec, const TVector* FilterKernel) {
  // Tested before ClampRange, which dereferences SourceVec.
  if (SourceVec == nullptr || DestVec == nullptr || FilterKernel == nullptr)
    throw ESDLMath2Error("MovingKernelfilter: SourceVec, DestVec and/or FilterKernel is undefined");
  ClampRange(SourceVec, FirstElem, LastElem);
  const Integer K = FilterKernel->NrOfElem();
  // With h = K / 2, kernel tap j (1-based) weighs the sample at offset j - 1 - h, so tap h + 1 is
  // the centre, as in the sinc kernels.
  const Integer h = K / 2;
  // The range must hold the whole kernel, just as a window must fit its range in the moving-window
  // routines.
  if (LastElem - FirstElem + 1 < K)
    throw ESDLMath2Error(
        "MovingKernelfilter: specified range for smoothing is smaller than the length of the "
        "kernel");
  const Integer count = LastElem - FirstElem + 1;
  std::vector<double> out = WorkBuffer(static_cast<std::size_t>(count), "MovingKernelfilter");
  const double* x = SourceVec->DataPtr();
  const double* kern = FilterKernel->DataPtr();
  for (Integer i = FirstElem; i <= LastElem; ++i) {
    Extended s = 0;
    for (Integer j = 1; j <= K; ++j) {
      // Reaches past the range are clamped to First or Last, so the edge samples repeat. Example:
      // i = First with h = 2 and j = 1 gives position First - 2, which becomes First. Unlike
      // RunWindow, every position in the range gets its own sum.
      const Integer p = std::clamp<Integer>(i - h + j - 1, FirstElem, LastElem);
      s += static_cast<Extended>(kern[j - 1]) * x[p - 1];
    }
    out[i - FirstElem] = static_cast<double>(s);
  }
  // Resized only now: the source may be the destination.
  DestVec->Resize(SourceVec->NrOfElem());
  // As in RunWindow, the result fills destination positions 1..count.
  std::copy(out.begin(), out.begin() + std::min(count, DestVec->NrOfElem()), DestVec->DataPtr());
  DestVec->SetIsEmpty(false);
  DestVec->Changed();
}

// ---- recursive Chebyshev filters -------------------------------------------------------------

namespace {

// The cascade holds 23 places: 20 coefficients, plus the constant term, plus the two leading
// places the shift needs.
constexpr Integer ChebMaxPoles = 20;
constexpr std::size_t ChebCascadeLen = ChebMaxPoles + 3;
// Ripple is in percent (see 100 / (100 - Ripple) below). The square root of 1 / es^2 - 1 in
// PolePairSection is real only while es <= 1, that is while (100 / (100 - Ripple))^2 <= 2, which
// holds up to about 29.3.
constexpr double ChebMaxRipple = 29;

// The biquad of one pole pair, in the z-plane, transformed to the cutoff.
struct TBiquad {
  // The numerator is a0 + a1 z^-1 + a2 z^-2 and the denominator 1 - b1 z^-1 - b2 z^-2, the signs
  // under which the cascade combines them.
  double a0, a1, a2, b1, b2;
};

TBiquad PolePairSection(Integer p, Integer NPoles, bool HighPass, double fc, double Ripple) {
  constexpr double pi = std::numbers::pi;
  // Pole pair p of NPoles on the left half of the unit circle. Example NPoles 2, p 1: the angle is
  // pi / 4, so rp = -0.707 and ip = 0.707.
  const double angle = pi / (2.0 * NPoles) + (p - 1) * pi / NPoles;
  double rp = -std::cos(angle);
  double ip = std::sin(angle);
  // With Ripple 0, es would be 0 and 1 / es infinite, so the circle is left as it is.
  if (Ripple != 0) {
    // Warp the circle of poles into an ellipse.
    const double es = std::sqrt(std::pow(100 / (100 - Ripple), 2) - 1);
    const double vx = std::log(1 / es + std::sqrt(1 / (es * es) + 1)) / NPoles;
    double kx = std::log(1 / es + std::sqrt(1 / (es * es) - 1)) / NPoles;
    kx = std::cosh(kx);
    rp = rp * std::sinh(vx) / kx;
    ip = ip * std::cosh(vx) / kx;
  }
  // s-plane to z-plane (bilinear transform).
  const double t = 2 * std::tan(0.5);
  const double m = rp * rp + ip * ip;
  double d = 4 - 4 * rp * t + m * t * t;
  const double x0 = t * t / d;
  const double x1 = 2 * t * t / d;
  const double x2 = x0;
  const double y1 = (8 - 2 * m * t * t) / d;
  const double y2 = (-4 - 4 * rp * t - m * t * t) / d;
  // Low-pass of cutoff 1/(2 pi) to the wanted low- or high-pass.
  const double w = 2 * pi * fc;
  // The frequency transform pairs the wanted half-angle w / 2 with the prototype's 0.5, in its
  // low-pass or high-pass form.
  const double k = HighPass ? -std::cos(w / 2 + 0.5) / std::cos(w / 2 - 0.5)
                            : std::sin(0.5 - w / 2) / std::sin(w / 2 + 0.5);
  d = 1 + y1 * k - y2 * k * k;
  TBiquad q;
  q.a0 = (x0 - x1 * k + x2 * k * k) / d;
  q.a1 = (-2 * x0 * k + x1 + x1 * k * k - 2 * x2 * k) / d;
  q.a2 = (x0 * k * k - x1 * k + x2) / d;
  q.b1 = (2 * k + y1 + y1 * k * k - 2 * y2 * k) / d;
  q.b2 = (-k * k - y1 * k + y2) / d;
  // The high-pass form of the transform negates the terms of odd lag.
  if (HighPass) {
    q.a1 = -q.a1;
    q.b1 = -q.b1;
  }
  return q;
}

}  // namespace

void CalcChebFilterCoeffs(Integer NPoles, bool HighPass, double fc, double Ripple, double& a0,
                          TMatrix* Coeffs) {
  // Oddness is tested before the range, so NPoles 3 reports "even", while NPoles 0 passes this
  // test and fails the range test.
  if (NPoles % 2 != 0) throw ESDLMath2Error("CalcChebFilterCoeffs: NPoles must be even");
  // The cascade below holds the polynomials of at most 20 poles.
  if (NPoles < 2 || NPoles > ChebMaxPoles)
    throw ESDLMath2Error("CalcChebFilterCoeffs: NPoles must be in the range 2..20");
  // Written as a negated range test so that a NaN Ripple is refused too; the same holds for fc
  // below.
  if (!(Ripple >= 0 && Ripple <= ChebMaxRipple))
    throw ESDLMath2Error("CalcChebFilterCoeffs: invalid Ripple value");
  if (!(fc >= 0 && fc <= 0.5))
    throw ESDLMath2Error("CalcChebFilterCoeffs: invalid cutoff frequency");
  if (Coeffs == nullptr)
    throw ESDLMath2Error("CalcChebFilterCoeffs: coefficient matrix is undefined");

  // Numerator (A) and denominator (B) polynomials, shifted by two places so that the
  // cascade may read two places below each coefficient.
  double A[ChebCascadeLen] = {};
  double B[ChebCascadeLen] = {};
  // A and B start as the constant polynomial 1 at the shifted place 2.
  A[2] = 1;
  B[2] = 1;
  // Each pass multiplies A by one section's numerator and B by its denominator, so the cascade
  // holds the products of all NPoles / 2 sections.
  for (Integer p = 1; p <= NPoles / 2; ++p) {
    const TBiquad q = PolePairSection(p, NPoles, HighPass, fc, Ripple);
    double TA[ChebCascadeLen], TB[ChebCascadeLen];
    std::copy(std::begin(A), std::end(A), TA);
    std::copy(std::begin(B), std::end(B), TB);
    // Places 0 and 1 stay zero, so the terms at i - 1 and i - 2 read zeros below the lowest power.
    for (std::size_t i = 2; i < ChebCascadeLen; ++i) {
      A[i] = q.a0 * TA[i] + q.a1 * TA[i - 1] + q.a2 * TA[i - 2];
      B[i] = TB[i] - q.b1 * TB[i - 1] - q.b2 * TB[i - 2];
    }
  }
  // The leading 1 of B is cleared so that, after the shift, B[0] is 0: the recursion has no
  // feedback at lag 0.
  B[2] = 0;
  for (std::size_t i = 0; i + 2 < ChebCascadeLen; ++i) {
    A[i] = A[i + 2];
    // The negation turns B into coefficients that are added to the output, y += B[k] y[n - k],
    // which is how ChebychevFilter uses them.
    B[i] = -B[i + 2];
  }
  // Unity gain at zero frequency (low-pass) or at the Nyquist frequency (high-pass).
  double sa = 0, sb = 0;
  for (std::size_t i = 0; i + 2 < ChebCascadeLen; ++i) {
    // The low-pass gain is taken at z = 1, a plain sum; the high-pass gain at z = -1, where odd
    // powers change sign.
    const double sign = (HighPass && i % 2 == 1) ? -1.0 : 1.0;
    sa += A[i] * sign;
    sb += B[i] * sign;
  }
  // The gain of a recursive filter: the numerator sum over one minus the feedback sum.
  const double gain = sa / (1 - sb);
  // Only A is scaled; scaling B would change the poles.
  for (std::size_t i = 0; i + 2 < ChebCascadeLen; ++i) A[i] /= gain;

  a0 = A[0];
  // Column 1, row k holds A[k], and column 2, row k holds B[k], for k = 1..NPoles; the constant
  // term goes back through a0.
  Coeffs->Resize(2, NPoles);
  for (Integer k = 1; k <= NPoles; ++k) {
    Coeffs->SetVal(1, k, A[k]);
    Coeffs->SetVal(2, k, B[k]);
  }
}

void ChebychevFilter(const TVector* SourceVec, Integer FirstElem, Integer LastElem,
                     TVector* DestVec, double a0, const TMatrix* Coeffs) {
  // Null arguments and a LastElem below 1 return without touching the destination.
  if (SourceVec == nullptr || DestVec == nullptr || Coeffs == nullptr || LastElem < 1) return;
  // A matrix without the second column holds no recursion to apply.
  if (Coeffs->NrOfColumns() < 2) return;
  const Integer p = Coeffs->NrOfRows();
  // o = p + 1 is the shift the forward pass puts between input and output positions; output
  // position e corresponds to input position e - o.
  const Integer o = p + 1;
  const Integer n = SourceVec->NrOfElem();
  // Guards the addition below against overflowing Integer.
  if (LastElem > std::numeric_limits<Integer>::max() - 2 * o)
    throw ESDLMath2Error("ChebychevFilter: not enough memory on heap");
  const Integer len = LastElem + 2 * o;
  const double* x = SourceVec->DataPtr();
  const double* A = Coeffs->ColumnPtr(1);
  const double* B = Coeffs->ColumnPtr(2);
  // Reads outside the source give 0, so the forward pass starts from silence before element 1.
  auto src = [&](Integer pos) { return (pos >= 1 && pos <= n) ? x[pos - 1] : 0.0; };
  // Positions 1..len, with p zeros of margin on both sides for the recursions' reach.
  std::vector<double> T1 = WorkBuffer(static_cast<std::size_t>(len) + 2 * p + 1, "ChebychevFilter");
  std::vector<double> T2 = WorkBuffer(T1.size(), "ChebychevFilter");
  auto at = [p](std::vector<double>& T, Integer pos) -> double& { return T[pos + p]; };
  // Forward pass: input at e - o and e - k - o, output feedback at e - k.
  for (Integer e = 1; e <= len; ++e) {
    double y = a0 * src(e - o);
    for (Integer k = 1; k <= p; ++k) y += A[k - 1] * src(e - k - o) + B[k - 1] * at(T1, e - k);
    at(T1, e) = y;
  }
  // Running the same recursion backward over the forward result cancels the phase delay of the
  // forward pass, so the output lines up with the input while the magnitude response is applied
  // twice.
  for (Integer e = len; e >= 1; --e) {
    double y = a0 * at(T1, e);
    for (Integer k = 1; k <= p; ++k) y += A[k - 1] * at(T1, e + k) + B[k - 1] * at(T2, e + k);
    at(T2, e) = y;
  }
  // Positions before 1 lie outside the destination.
  for (Integer i = std::max<Integer>(FirstElem, 1); i <= LastElem; ++i)
    DestVec->SetVal(i, at(T2, i + o));
}
