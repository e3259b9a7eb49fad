/*
 * Implements the 1-based vector store TVectorStore<T> for double and integer elements, and on top
 * of it TVector and TIntVector with statistics, search, integration, text files and binary
 * streams. Element arithmetic goes through the Plus/Minus/Times/Magnitude overloads, so integer
 * results wrap in 32 bits instead of overflowing. Range arguments follow MakeValidElemRange: (0,
 * 0) means the whole vector, anything else is clamped into 1..FNElem and put in order. Most
 * methods that change values end with Changed(), which fires OnChange. Text files and streams
 * share one layout: the bounds Low and High first, then the values Low..High.
 */
#include "DOV_vector.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "DOV_dstruct.h"
#include "DOV_histogram.h"
#include "DOV_math1.h"
#include "DOV_matrix_io.h"
#include "DOV_streams.h"
#include "DOV_stringl.h"
#include "DOV_textio.h"
#include "RtlRandom.h"
#include "SysUtils.h"

namespace {

// The arithmetic each element type is specified with: doubles as they are, integers in 32
// bits with wrap-around (formed unsigned, so that an overflow is defined).
inline Double Plus(Double a, Double b) { return a + b; }
inline Double Minus(Double a, Double b) { return a - b; }
inline Double Times(Double a, Double b) { return a * b; }
inline Double Magnitude(Double a) { return std::fabs(a); }
// Wraps instead of overflowing: Plus(2147483647, 1) comes back as -2147483648.
inline Integer Plus(Integer a, Integer b) {
  return static_cast<Integer>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline Integer Minus(Integer a, Integer b) {
  return static_cast<Integer>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
inline Integer Times(Integer a, Integer b) {
  return static_cast<Integer>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
// The negation is done unsigned, so Magnitude(-2147483648) yields -2147483648 again rather than
// overflowing.
inline Integer Magnitude(Integer a) {
  return a < 0 ? static_cast<Integer>(0u - static_cast<std::uint32_t>(a)) : a;
}

// MinMax start values: the double vector starts at +-1.7e308, the integer one at
// 2147483647 and -2147483647 (so -2147483648 is never a maximum).
inline void MinMaxStart(Double& Min, Double& Max) {
  Min = static_cast<Double>(uc_MaxDouble);
  Max = -static_cast<Double>(uc_MaxDouble);
}
inline void MinMaxStart(Integer& Min, Integer& Max) {
  Min = INT_MAX;
  Max = -INT_MAX;
}

inline void SortAscending(TDoubleArray& a) {
  SortArray(a.data(), static_cast<Integer>(a.size()) - 1, true);
}
inline void SortAscending(TIntArray& a) {
  SortArray(a.data(), static_cast<Integer>(a.size()) - 1, true);
}

// Shrinks the comb-sort gap by the factor 1.3, truncated, never below 1: a start of 9 gives 6, 4,
// 3, 2, 1, and 1 stays 1.
inline Integer NextCombGap(Integer gap) {
  gap = static_cast<Integer>(static_cast<long double>(gap) / 1.3L);
  return gap == 0 ? 1 : gap;
}

}  // namespace

// ---- core --------------------------------------------------------------------------------

template <class T>
TVectorStore<T>::TVectorStore(TComponent* AOwner) : TComponent(AOwner) {
  // An allocation failure is turned into the component's vector error, so callers see one
  // exception type.
  try {
    FVec.assign(1, T(0));
  } catch (const std::bad_alloc&) {
    throw ESDLVectorError(ComponentErrorMessage(this, "not enough memory on heap"));
  }
}

template <class T>
bool TVectorStore<T>::Resize(Integer NE) {
  // Same size is a no-op without Changed(); sizes below 1 are refused with false. Existing values
  // are kept and new elements start at zero.
  if (NE == FNElem) return true;
  if (NE < 1) return false;
  try {
    FVec.resize(static_cast<std::size_t>(NE), T(0));
  } catch (const std::bad_alloc&) {
    throw ESDLVectorError(ComponentErrorMessage(this, "not enough memory"));
  } catch (const std::length_error&) {
    throw ESDLVectorError(ComponentErrorMessage(this, "not enough memory"));
  }
  FNElem = NE;
  Changed();
  return true;
}

template <class T>
void TVectorStore<T>::Changed() {
  if (OnChange) OnChange(this);
}

template <class T>
void TVectorStore<T>::MakeValidElemRange(Integer& LowElem, Integer& HighElem) const {
  // (0, 0) selects the whole vector; otherwise both ends are clamped and swapped if reversed, e.g.
  // (5, -3) on 4 elements becomes 1..4.
  if (LowElem == 0 && HighElem == 0) {
    LowElem = 1;
    HighElem = FNElem;
    return;
  }
  LowElem = std::clamp<Integer>(LowElem, 1, FNElem);
  HighElem = std::clamp<Integer>(HighElem, 1, FNElem);
  if (HighElem < LowElem) std::swap(LowElem, HighElem);
}

template <class T>
void TVectorStore<T>::RaiseDimensions() const {
  throw ESDLVectorError(ComponentErrorMessage(this, "vectors have different dimensions"));
}

// ---- copies ------------------------------------------------------------------------------

template <class T>
void TVectorStore<T>::Assign(TPersistent* Source) {
  // Only a store of the same element type is copied here; anything else goes to the TComponent
  // fallback.
  auto* src = dynamic_cast<TVectorStore<T>*>(Source);
  if (src == nullptr) {
    TComponent::Assign(Source);
    return;
  }
  if (src == this) return;
  // The source is copied into a temporary first and only then swapped in, so a failed allocation
  // leaves this vector unchanged.
  TArray copy;
  try {
    copy = src->FVec;
  } catch (const std::bad_alloc&) {
    throw ESDLVectorError(ComponentErrorMessage(this, "not enough memory"));
  }
  FVec.swap(copy);
  FNElem = src->FNElem;
  FIsEmpty = src->FIsEmpty;
  // The event handlers travel with the data, and no Changed() is fired by the copy.
  OnChange = src->OnChange;
  OnSortExchange = src->OnSortExchange;
}

template <class T>
void TVectorStore<T>::AssignTo(TPersistent* Dest) {
  // A store of the same type is handed to Dest->Assign, so the copy logic lives in one place.
  if (dynamic_cast<TVectorStore<T>*>(Dest) != nullptr) {
    Dest->Assign(this);
    return;
  }
  TComponent::AssignTo(Dest);
}

template <class T>
void TVectorStore<T>::Clone(const TVectorStore* VecSource) {
  if (VecSource == nullptr) return;
  // Copies through SetVal rather than the raw array, so whatever SetVal does per element also
  // applies here.
  Resize(VecSource->FNElem);
  for (Integer i = 1; i <= FNElem; ++i) SetVal(i, VecSource->GetVal(i));
  Changed();
}

template <class T>
void TVectorStore<T>::CopyFrom(const TVectorStore* VecSource, Integer SourceElemLo,
                               Integer SourceElemHi, Integer DestElem) {
  if (VecSource == nullptr) return;
  SourceElemLo = std::clamp<Integer>(SourceElemLo, 1, VecSource->FNElem);
  SourceElemHi = std::clamp<Integer>(SourceElemHi, 1, VecSource->FNElem);
  if (SourceElemHi < SourceElemLo) std::swap(SourceElemLo, SourceElemHi);
  // Copied first, so that a copy within the same vector reads the values as they were.
  const TArray part(VecSource->FVec.begin() + (SourceElemLo - 1),
                    VecSource->FVec.begin() + SourceElemHi);
  // The offset is 64-bit so an extreme DestElem cannot overflow. Example: source 2..5 with
  // DestElem 0 gives offset -2; element 2 would land at 0 and is skipped, 3..5 go to 1..3.
  const Int64 offset = static_cast<Int64>(DestElem) - SourceElemLo;
  for (Integer i = SourceElemLo; i <= SourceElemHi; ++i) {
    const Int64 dest = i + offset;
    if (dest >= 1 && dest <= FNElem)
      SetVal(static_cast<Integer>(dest), part[static_cast<std::size_t>(i - SourceElemLo)]);
  }
  Changed();
}

template <class T>
void TVectorStore<T>::CopyToArray(TArray& DestArray, Integer LowElem, Integer HighElem) const {
  MakeValidElemRange(LowElem, HighElem);
  DestArray.assign(FVec.begin() + (LowElem - 1), FVec.begin() + HighElem);
}

template <class T>
void TVectorStore<T>::CopyFromArray(const TArray& SrcArray, Integer Elem) {
  // Targets below 1 are skipped and the loop stops past the end: Elem -1 with four values writes
  // only values 3 and 4, into elements 1 and 2.
  for (std::size_t j = 0; j < SrcArray.size(); ++j) {
    const Int64 dest = static_cast<Int64>(Elem) + static_cast<Int64>(j);
    if (dest > FNElem) break;
    if (dest >= 1) SetVal(static_cast<Integer>(dest), SrcArray[j]);
  }
}

template <class T>
String TVectorStore<T>::CRCofData() const {
  // One CRC-32 lane per byte position of an element: lane k runs over byte k of every element in
  // turn, starting from all ones.
  constexpr int W = sizeof(T);
  std::uint32_t lane[W];
  for (auto& l : lane) l = 0xFFFFFFFFu;
  for (Integer i = 0; i < FNElem; ++i) {
    unsigned char bytes[W];
    std::memcpy(bytes, &FVec[static_cast<std::size_t>(i)], W);
    for (int k = 0; k < W; ++k) lane[k] = CalcNextCRC32(bytes[k], lane[k]);
  }
  String result;
  // Each lane is complemented and written as 8 hex digits, so the text is 8 digits per element
  // byte, lanes in byte order.
  for (auto l : lane) result += Hex(~l, 8);
  return result;
}

// ---- whole-vector operations -------------------------------------------------------------

template <class T>
void TVectorStore<T>::Fill(T Value) {
  std::fill(FVec.begin(), FVec.end(), Value);
  // A fill with any value, zero included, marks the vector as not empty; only Clear sets the flag.
  FIsEmpty = false;
  Changed();
}

template <class T>
void TVectorStore<T>::Clear() {
  std::fill(FVec.begin(), FVec.end(), T(0));
  FIsEmpty = true;
  Changed();
}

template <class T>
void TVectorStore<T>::Add(const TVectorStore* OtherVec) {
  if (OtherVec == nullptr) return;
  // A size mismatch throws before any element is touched; a null vector is silently ignored.
  if (OtherVec->FNElem != FNElem) RaiseDimensions();
  for (Integer i = 0; i < FNElem; ++i) FVec[i] = Plus(FVec[i], OtherVec->FVec[i]);
  Changed();
}

template <class T>
void TVectorStore<T>::Subtract(const TVectorStore* OtherVec) {
  if (OtherVec == nullptr) return;
  if (OtherVec->FNElem != FNElem) RaiseDimensions();
  for (Integer i = 0; i < FNElem; ++i) FVec[i] = Minus(FVec[i], OtherVec->FVec[i]);
  Changed();
}

template <class T>
void TVectorStore<T>::SMult(T Scalar) {
  // Integer products wrap in 32 bits like all integer element arithmetic.
  for (auto& x : FVec) x = Times(x, Scalar);
  Changed();
}

template <class T>
void TVectorStore<T>::AbsVal() {
  for (auto& x : FVec) x = Magnitude(x);
  Changed();
}

template <class T>
void TVectorStore<T>::Mirror() {
  std::reverse(FVec.begin(), FVec.end());
  Changed();
}

template <class T>
void TVectorStore<T>::ShuffleElems() {
  Randomize();
  // Makes FNElem swaps of two positions drawn independently; a pair may coincide, which leaves
  // that step without effect.
  for (Integer n = 0; n < FNElem; ++n) {
    const Integer a = Random(FNElem);
    const Integer b = Random(FNElem);
    std::swap(FVec[a], FVec[b]);
  }
}

template <class T>
void TVectorStore<T>::SortElems(bool Ascending, Integer RangeFirst, Integer RangeLast) {
  if (RangeFirst == 0 && RangeLast == 0) {
    RangeFirst = 1;
    RangeLast = FNElem;
  } else {
    if (RangeLast < RangeFirst) std::swap(RangeFirst, RangeLast);
    RangeFirst = std::clamp<Integer>(RangeFirst, 1, FNElem);
    RangeLast = std::clamp<Integer>(RangeLast, 1, FNElem);
  }
  // The gap starts at the range's span and is shrunk before its first pass, so a range of two
  // elements compares them with gap 1.
  Integer gap = RangeLast - RangeFirst;
  if (gap < 1) return;
  // Shifting the pointer down by one lets a[i] use the store's 1-based indices directly.
  T* a = FVec.data() - 1;  // 1-based view
  bool swapped;
  // The comb passes repeat until a pass with gap 1 makes no exchange, which means the range is in
  // order.
  do {
    gap = NextCombGap(gap);
    swapped = false;
    for (Integer i = RangeFirst; i + gap <= RangeLast; ++i) {
      // Strict both ways: a NaN is never out of order, so the sort always ends.
      if (Ascending ? (a[i] > a[i + gap]) : (a[i] < a[i + gap])) {
        std::swap(a[i], a[i + gap]);
        swapped = true;
        // Reports each exchange with its two 1-based positions, so a listener can repeat the same
        // exchange elsewhere.
        if (OnSortExchange) OnSortExchange(this, 0, i, i + gap, 0, 0);
      }
    }
  } while (gap != 1 || swapped);
  Changed();
}

// ---- products, distances, searches -------------------------------------------------------

template <class T>
double TVectorStore<T>::CalcVecLeng() const {
  // Doubles go through RootSumSquares, fed each element through the visitor; integers square and
  // sum directly.
  if constexpr (std::is_same_v<T, Double>) {
    return RootSumSquares([this](auto f) {
      for (T x : FVec) f(x);
    });
  } else {
    double s = 0;  // integer squares wrap in 32 bits, as all integer element arithmetic
    // A square past 2147483647 wraps first: 50000 squared enters the sum as -1794967296.
    for (T x : FVec) s += static_cast<double>(Times(x, x));
    return std::sqrt(s);
  }
}

template <class T>
T TVectorStore<T>::DotProduct(const TVectorStore* OtherVec) const {
  // A null vector gives 0; different sizes throw.
  if (OtherVec == nullptr) return T(0);
  if (OtherVec->FNElem != FNElem) RaiseDimensions();
  T s = T(0);
  for (Integer i = 0; i < FNElem; ++i) s = Plus(s, Times(FVec[i], OtherVec->FVec[i]));
  return s;
}

template <class T>
double TVectorStore<T>::EuclideanDistance(const TVectorStore* OtherVec) const {
  if (OtherVec == nullptr) return 0.0;
  // The mismatch message here is plain, without the component name the other checks add.
  if (OtherVec->FNElem != FNElem)
    throw ESDLVectorError("EuclideanDistance: dimensions of vectors do not match");
  if constexpr (std::is_same_v<T, Double>) {
    return RootSumSquares([&](auto f) {
      for (Integer i = 0; i < FNElem; ++i) f(FVec[i] - OtherVec->FVec[i]);
    });
  } else {
    double s = 0;
    for (Integer i = 0; i < FNElem; ++i) {
      const T d = Minus(FVec[i], OtherVec->FVec[i]);
      s += static_cast<double>(Times(d, d));
    }
    return std::sqrt(s);
  }
}

template <class T>
T TVectorStore<T>::Correlate(const TVectorStore* OtherVec, Integer ElemShift) const {
  if (OtherVec == nullptr) return T(0);
  T s = T(0);
  // Sums products of element i with element i + ElemShift of the other vector, skipping pairs
  // outside it; sizes may differ. Example: three elements each, shift 1, pairs (1,2) and (2,3)
  // only.
  for (Integer i = 1; i <= FNElem; ++i) {
    const Int64 j = static_cast<Int64>(i) + ElemShift;
    if (j >= 1 && j <= OtherVec->FNElem)
      s = Plus(s, Times(FVec[i - 1], OtherVec->FVec[static_cast<std::size_t>(j - 1)]));
  }
  return s;
}

template <class T>
double TVectorStore<T>::PearsonCorrCoeff(const TVectorStore* OtherVec) const {
  // Null or differently sized vectors yield 0 instead of throwing; both sides are passed as
  // doubles.
  if (OtherVec == nullptr || OtherVec->FNElem != FNElem) return 0.0;
  return CorrelationOf(
      [&](auto f) {
        for (Integer i = 0; i < FNElem; ++i)
          f(static_cast<double>(FVec[i]), static_cast<double>(OtherVec->FVec[i]));
      },
      2);
}

template <class T>
Integer TVectorStore<T>::Find(Integer LowElem, Integer HighElem, T Value) const {
  MakeValidElemRange(LowElem, HighElem);
  // Returns the index of the value nearest Value; the strict comparison keeps the first of equally
  // near elements, and 0 comes back when no difference is below the start value, e.g. all NaN.
  double best = static_cast<double>(uc_MaxDouble);
  Integer ix = 0;
  for (Integer i = LowElem; i <= HighElem; ++i) {
    const double d = std::fabs(static_cast<double>(FVec[i - 1]) - static_cast<double>(Value));
    if (d < best) {
      best = d;
      ix = i;
    }
  }
  return ix;
}

template <class T>
Integer TVectorStore<T>::FindInSortedVector(bool Ascending, T Value) const {
  const T* a = FVec.data() - 1;
  Integer lo = 1, hi = FNElem;
  // Narrows a bracket lo..hi until the two are adjacent, returning early on an exact hit. Example:
  // ascending 1, 3, 5, 7 and Value 4 ends with lo 2, hi 3.
  while (hi - lo > 1) {
    const Integer mid = (lo + hi) / 2;
    if (a[mid] == Value) return mid;
    if ((Value > a[mid]) == Ascending)
      lo = mid;
    else
      hi = mid;
  }
  // The nearer of the two bracket ends wins; on a tie hi wins, so the example above returns 3.
  const double dlo = std::fabs(static_cast<double>(a[lo]) - static_cast<double>(Value));
  const double dhi = std::fabs(static_cast<double>(a[hi]) - static_cast<double>(Value));
  return dlo < dhi ? lo : hi;
}

// ---- statistics --------------------------------------------------------------------------

template <class T>
T TVectorStore<T>::Sum(Integer LowElem, Integer HighElem) const {
  MakeValidElemRange(LowElem, HighElem);
  T s = T(0);
  // Integer sums wrap in 32 bits.
  for (Integer i = LowElem; i <= HighElem; ++i) s = Plus(s, FVec[i - 1]);
  return s;
}

template <class T>
void TVectorStore<T>::MeanVar(Integer LowElem, Integer HighElem, double& Mean,
                              double& Variance) const {
  MakeValidElemRange(LowElem, HighElem);
  MeanVarOf(Window(LowElem, HighElem), Mean, Variance);
}

template <class T>
void TVectorStore<T>::MinMax(Integer LowElem, Integer HighElem, T& Minimum, T& Maximum) const {
  Integer a, b;
  MinMax(LowElem, HighElem, Minimum, Maximum, a, b);
}

template <class T>
void TVectorStore<T>::MinMax(Integer LowElem, Integer HighElem, T& Minimum, T& Maximum,
                             Integer& MinIx, Integer& MaxIx) const {
  // If no element beats the start values, e.g. all NaN, both indices stay 0 and the outputs keep
  // the start values.
  MinMaxStart(Minimum, Maximum);
  MinIx = MaxIx = 0;
  MakeValidElemRange(LowElem, HighElem);
  for (Integer i = LowElem; i <= HighElem; ++i) {
    const T x = FVec[i - 1];
    if (x < Minimum) {
      Minimum = x;
      MinIx = i;
    }
    if (x > Maximum) {
      Maximum = x;
      MaxIx = i;
    }
  }
}

template <class T>
double TVectorStore<T>::GeometricMean(Integer LowElem, Integer HighElem) const {
  MakeValidElemRange(LowElem, HighElem);
  bool zero = false;
  long double s = 0;
  for (Integer i = LowElem; i <= HighElem; ++i) {
    const double x = static_cast<double>(FVec[i - 1]);
    // A negative element throws even when a zero came earlier, because the zero only sets a flag
    // and the scan goes on.
    if (x < 0)
      throw ESDLVectorError(
          ComponentErrorMessage(this, "negative argument passed to GeometricMean"));
    if (x == 0)
      zero = true;
    else
      s += std::log(x);
  }
  // Otherwise the mean of the logarithms is raised back: 1 and 4 give logs 0 and 1.386, mean
  // 0.693, result 2.
  if (zero) return 0.0;
  return static_cast<double>(std::exp(s / (HighElem - LowElem + 1)));
}

template <class T>
double TVectorStore<T>::HarmonicMean(Integer LowElem, Integer HighElem) const {
  MakeValidElemRange(LowElem, HighElem);
  double s = 0;
  for (Integer i = LowElem; i <= HighElem; ++i) {
    const double x = static_cast<double>(FVec[i - 1]);
    // The negated test also rejects NaN, which a plain x <= 0 would let through.
    if (!(x > 0))
      throw ESDLVectorError(
          ComponentErrorMessage(this, "negative or zero argument passed to HarmonicMean"));
    s += 1.0 / x;
  }
  // Count over the sum of reciprocals: 1 and 4 give 2 / 1.25 = 1.6.
  return (HighElem - LowElem + 1) / s;
}

template <class T>
typename TVectorStore<T>::TArray TVectorStore<T>::SortedCopy(Integer LowElem,
                                                             Integer HighElem) const {
  MakeValidElemRange(LowElem, HighElem);
  TArray s;
  try {
    // The range always holds at least one element once FNElem is at least 1, so callers such as
    // Mode can read s[0].
    s.assign(FVec.begin() + (LowElem - 1), FVec.begin() + HighElem);
  } catch (const std::bad_alloc&) {
    throw ESDLVectorError(ComponentErrorMessage(this, "not enough memory on heap"));
  }
  SortAscending(s);
  return s;
}

template <class T>
std::vector<double> TVectorStore<T>::SortedValues(Integer LowElem, Integer HighElem) const {
  MakeValidElemRange(LowElem, HighElem);
  std::vector<double> s;
  try {
    // The values are converted to double before sorting, so the percentile helpers get doubles for
    // either element type.
    s.assign(FVec.begin() + (LowElem - 1), FVec.begin() + HighElem);
  } catch (const std::bad_alloc&) {
    throw ESDLVectorError(ComponentErrorMessage(this, "not enough memory on heap"));
  }
  SortArray(s.data(), static_cast<Integer>(s.size()) - 1, true);
  return s;
}

template <class T>
T TVectorStore<T>::Mode(Integer LowElem, Integer HighElem) const {
  const TArray s = SortedCopy(LowElem, HighElem);
  // Finds the longest run of equal values in the sorted copy; strict > keeps the smaller value on
  // a tie, so 3, 1, 3, 2, 1 gives 1.
  T best = s[0];
  Integer bestRun = 1, run = 1;
  for (std::size_t i = 1; i < s.size(); ++i) {
    run = (s[i] == s[i - 1]) ? run + 1 : 1;
    if (run > bestRun) {
      bestRun = run;
      best = s[i];
    }
  }
  return best;
}

template <class T>
double TVectorStore<T>::Percentile(double prob, Integer LowElem, Integer HighElem) const {
  const std::vector<double> s = SortedValues(LowElem, HighElem);
  return PercentileOfSorted(s.data(), static_cast<Int64>(s.size()), prob);
}

template <class T>
bool TVectorStore<T>::Quartiles(Integer LowElem, Integer HighElem, double& Q1, double& Q2,
                                double& Q3) const {
  const std::vector<double> s = SortedValues(LowElem, HighElem);
  return QuartilesOfSorted(s.data(), static_cast<Int64>(s.size()), Q1, Q2, Q3);
}

template <class T>
void TVectorStore<T>::SkewKurt(Integer LowElem, Integer HighElem, double& Skewness,
                               double& Kurtosis) const {
  Skewness = Kurtosis = 0;
  MakeValidElemRange(LowElem, HighElem);
  // Fewer than four elements leave both results at 0.
  if (HighElem - LowElem + 1 < 4) return;
  SkewKurtOf(Window(LowElem, HighElem), Skewness, Kurtosis);
}

template <class T>
void TVectorStore<T>::SkewKurtSample(Integer LowElem, Integer HighElem, double& Skewness,
                                     double& Kurtosis) const {
  Skewness = Kurtosis = 0;
  MakeValidElemRange(LowElem, HighElem);
  // No minimum count here; SampleSkewKurtOf gets the window as it is.
  SampleSkewKurtOf(Window(LowElem, HighElem), Skewness, Kurtosis);
}

// The template's members are defined in this file, so only these two element types can be used.
template class TVectorStore<Double>;
template class TVectorStore<Integer>;

// ---- TVector -----------------------------------------------------------------------------

void TVector::SetVecSize(Integer NE) {
  // Sizes of 0 or below are ignored rather than refused.
  if (NE > 0 && NE != FNElem) Resize(NE);
}

void TVector::SetVecLeng(double Value) {
  // Rescales every element so the length becomes Value: 3, 4 has length 5, and Value 10 gives 6,
  // 8; a negative Value also reverses the direction.
  const double len = CalcVecLeng();
  if (len == 0) throw ESDLVectorError(ComponentErrorMessage(this, "vector has zero length"));
  for (auto& x : FVec) x = x * Value / len;
  Changed();
}

void TVector::FillRandomUniform(double RangeLow, double RangeHigh) {
  // Each element gets its own RandomReal draw, mapped by UniformBetween into the range.
  for (auto& x : FVec) x = UniformBetween(RangeLow, RangeHigh, static_cast<double>(RandomReal()));
  FIsEmpty = false;
  Changed();
}

void TVector::FillRandomGauss(double Mean, double StdDev) {
  // Each element is a GRandom draw scaled by StdDev and shifted by Mean.
  for (auto& x : FVec) x = GRandom() * StdDev + Mean;
  FIsEmpty = false;
  Changed();
}

bool TVector::Histogram(Integer FirstElem, Integer LastElem, double FirstBin, double LastBin,
                        double BinWidth, TIntVector* Histo, Integer& Underflow, Integer& Overflow,
                        Integer& MaxCnt) const {
  // Start validates the bins and resets the counters; false from it means nothing is counted.
  if (!dov_histogram::Start(Histo, FirstBin, LastBin, BinWidth, Underflow, Overflow, MaxCnt))
    return false;
  dov_histogram::TBinCounter bins(Histo, FirstBin, BinWidth, Underflow, Overflow, MaxCnt);
  // A 64-bit index keeps the loop finite even when LastElem is the largest Integer.
  for (Int64 i = FirstElem; i <= LastElem; ++i) bins.Add(GetVal(static_cast<Integer>(i)));
  return true;
}

double TVector::MeanCenter() {
  double mean, var;
  // Centres the whole vector on its mean and returns that mean.
  MeanVar(0, 0, mean, var);
  for (auto& x : FVec) x -= mean;
  return mean;
}

void TVector::Standardize(double& Mean, double& StdDev) {
  double var;
  MeanVar(0, 0, Mean, var);
  StdDev = std::sqrt(var);
  // With a zero spread the values stay as they are, while Mean and StdDev are still reported.
  if (StdDev > 0)
    for (auto& x : FVec) x = (x - Mean) / StdDev;
}

void TVector::QNormalize(double RefQuant, double& Median, double& QuantDiff) {
  // Median and the distance to the RefQuant percentile are both taken over the whole vector.
  Median = Percentile(50, 0, 0);
  const double q = Percentile(RefQuant, 0, 0);
  QuantDiff = std::fabs(Median - q);
  if (QuantDiff > 0)
    for (auto& x : FVec) x = (x - Median) / QuantDiff;
}

double TVector::Integrate(double BoundLow, double BoundHigh, TIntegMethod Method) const {
  // Positions are element indices: sample i sits at x = i. NaN bounds give 0.
  if (std::isnan(BoundLow) || std::isnan(BoundHigh)) return 0.0;
  const double N = FNElem;
  // Both bounds are clamped into 1..N and ordered, so the integral never extends past the samples.
  double lo = std::clamp(BoundLow, 1.0, N);
  double hi = std::clamp(BoundHigh, 1.0, N);
  if (hi < lo) std::swap(lo, hi);
  const double w = hi - lo;
  // k0 is the first whole sample at or above lo and k1 the last at or below hi; when both bounds
  // lie within one interval, k1 < k0.
  const auto k0 = static_cast<Integer>(std::ceil(lo));
  const auto k1 = static_cast<Integer>(std::floor(hi));
  auto y = [&](Integer i) { return FVec[static_cast<std::size_t>(i - 1)]; };
  // The straight line through the two samples around x.
  auto yAt = [&](double x) {
    const auto i = static_cast<Integer>(std::floor(x));
    // At x = N there is no next sample, so the last value is returned as it is.
    if (i >= FNElem) return y(FNElem);
    return y(i) + (y(i + 1) - y(i)) * (x - i);
  };
  // The partial intervals lo..k0 and k1..hi are taken as trapezoids using the interpolated values
  // at the bounds.
  auto endPieces = [&] {
    return (yAt(lo) + y(k0)) / 2 * (k0 - lo) + (yAt(hi) + y(k1)) / 2 * (hi - k1);
  };
  auto trapezoids = [&](Integer from, Integer to) {
    double s = 0;
    for (Integer i = from; i < to; ++i) s += (y(i) + y(i + 1)) / 2;
    return s;
  };
  switch (Method) {
    // Width times the mean of the whole samples inside; when none lies inside, the mean of the two
    // neighbours.
    case imSimple: {
      if (k1 < k0) return w * (y(k1) + y(k0)) / 2;
      double s = 0;
      for (Integer i = k0; i <= k1; ++i) s += y(i);
      return w * s / (k1 - k0 + 1);
    }
    // Example with y = 1..5, lo 1.5, hi 3.5: end pieces 0.875 and 1.625 plus the middle 2.5 give
    // 5, the exact integral of the line.
    case imTrapezoidal:
      if (k1 < k0) return w * (yAt(lo) + yAt(hi)) / 2;
      return endPieces() + trapezoids(k0, k1);
    case imSimpson: {
      // m counts the whole intervals between k0 and k1; the fixed rules cover up to four, larger m
      // uses end-corrected weights.
      const Integer m = k1 - k0;
      if (m < 0) return w * (yAt(lo) + yAt(hi)) / 2;
      double core = 0;
      switch (m) {
        case 0: break;
        case 1: core = (y(k0) + y(k0 + 1)) / 2; break;
        case 2: core = (y(k0) + 4 * y(k0 + 1) + y(k0 + 2)) / 3; break;
        case 3: core = 3.0 / 8 * (y(k0) + 3 * y(k0 + 1) + 3 * y(k0 + 2) + y(k0 + 3)); break;
        case 4:
          core = 2.0 / 45 *
                 (7 * y(k0) + 32 * y(k0 + 1) + 12 * y(k0 + 2) + 32 * y(k0 + 3) + 7 * y(k0 + 4));
          break;
        // The end weights sum to 5 and each inner sample adds 1, so the weights always total m and
        // a constant is integrated exactly.
        default:
          core = 3.0 / 8 * y(k0) + 7.0 / 6 * y(k0 + 1) + 23.0 / 24 * y(k0 + 2) +
                 23.0 / 24 * y(k1 - 2) + 7.0 / 6 * y(k1 - 1) + 3.0 / 8 * y(k1);
          for (Integer i = k0 + 3; i <= k1 - 3; ++i) core += y(i);
      }
      return endPieces() + core;
    }
  }
  // Reached only for a method outside the three handled.
  return 0.0;
}

// ---- TVector files -----------------------------------------------------------------------

namespace {

// Width and decimals of a value line: -1 and -2 select the exponent form in 13 and 26
// characters; below -2 counts as 2, above 20 as 20.
void VectorValueFormat(Integer Precision, int& Width, int& Decimals) {
  if (Precision < -2) Precision = 2;
  if (Precision > 20) Precision = 20;
  Decimals = Precision;
  Width = Precision == -2 ? 26 : Precision == -1 ? 13 : 1;
}

// Clamps a store window the way both vector writers do.
void StoreWindow(Integer N, Integer& FirstElem, Integer& LastElem) {
  // Unlike MakeValidElemRange, (0, 0) does not mean the whole vector: it becomes 1..0, a header
  // with no values after it.
  if (LastElem < FirstElem) std::swap(FirstElem, LastElem);
  if (FirstElem < 1) FirstElem = 1;
  if (LastElem > N) LastElem = N;
}

// Opens FileName and reads the "Low High" header; false when either fails. A header that
// promises more values than the file has bytes is damaged, and so is one that would size the
// vector far beyond them.
bool OpenWithHeader(TTextFile& F, const String& FileName, bool Adjust, Integer& Low,
                    Integer& High) {
  F.AssignFile(FileName);
  F.Reset();
  Integer h[2];
  if (!dov_textio::ReadHeader(F, h, 2)) return false;
  Low = h[0];
  High = h[1];
  // Each value needs at least one byte of text, so a count larger than the bytes left cannot be
  // genuine.
  const Int64 count = static_cast<Int64>(High) - Low + 1;
  if (count > dov_textio::BytesLeft(F)) return false;
  // With Adjust the vector grows to High, so elements below Low that the file does not fill are
  // limited by MaxElementsBeyondFile.
  return !Adjust || High - std::max<Int64>(count, 0) <= dov_textio::MaxElementsBeyondFile;
}

// The "Low High" file: the header, the vector resized to High when Adjust, then the values
// Low..High through store(i, value) (which may refuse a value by ignoring it). False when the
// file or its header cannot be read, the vector is too small (nothing read) or the values end
// early (those read stay); a token that is not a number leaves its element. OnChange at the end
// once the header was read.
template <class Vector, class Store>
bool LoadVectorFile(Vector& Vec, const String& FileName, bool Adjust, Store store) {
  TTextFile F;
  Integer low, high;
  if (!OpenWithHeader(F, FileName, Adjust, low, high)) return false;
  if (Adjust) Vec.Resize(high);
  // Without Adjust a vector shorter than High reads nothing and the result is false.
  bool complete = Vec.NrOfElem() >= high;
  if (complete) {
    for (Int64 i = low; i <= high; ++i) {
      long double v;
      const auto tok = dov_textio::ReadNumber(F, v);
      if (tok == dov_textio::TToken::End) {
        complete = false;
        break;
      }
      // A token that is not a number leaves its element as it was, and the index still advances.
      if (tok == dov_textio::TToken::Number) store(static_cast<Integer>(i), v);
    }
    // Reaching the end of the file inside a token counts as an incomplete read even when every
    // value was taken.
    complete = complete && !(F.Eof() && dov_matrix::FileEndsInsideAToken(FileName));
  }
  F.CloseFile();
  Vec.Changed();
  return complete;
}

}  // namespace

bool TVector::StoreOnFile(Integer FirstElem, Integer LastElem, Integer Precision,
                          const String& FileName) const {
  StoreWindow(FNElem, FirstElem, LastElem);
  int width, decimals;
  VectorValueFormat(Precision, width, decimals);
  // The header repeats the clamped window, so LoadFromFile reads back exactly these bounds.
  String text = IntToStr(FirstElem) + " " + IntToStr(LastElem) + "\r\n";
  for (Integer i = FirstElem; i <= LastElem; ++i) {
    // Str's form where that holds the value (TableFloatText; every negative number of
    // decimals is Str's exponent form), Str's texts for the values that are not finite.
    const double v = FVec[i - 1];
    const String t = TableFloatText(v, width, decimals < 0 ? -1 : decimals);
    text += t.empty() ? Str(v, width, decimals) : t;
    text += "\r\n";
  }
  // The text is assembled in full first and handed over in one call.
  return WriteFileReplacing(FileName, text);
}

bool TVector::LoadFromFile(const String& FileName, bool AdjustVectorSize) {
  // File and vector errors, including a failed resize, are reported as false instead of escaping.
  try {
    return LoadVectorFile(*this, FileName, AdjustVectorSize, [this](Integer i, long double v) {
      SetVal(i, static_cast<double>(v));
    });
  } catch (const EInOutError&) {
    return false;
  } catch (const ESDLVectorError&) {
    return false;
  }
}

bool TVector::LoadFromFile(const String& FileName, bool AdjustVectorSize, bool AutoDetect) {
  if (!AutoDetect) return LoadFromFile(FileName, AdjustVectorSize);
  try {
    TTextFile F(FileName);
    F.Reset();
    Integer lines = 0;
    // The first pass counts lines that contain at least one digit; that count is the new size.
    while (!F.Eof()) {
      const String line = F.ReadLine();
      if (std::any_of(line.begin(), line.end(), [](char c) { return IsDigit(c); })) ++lines;
    }
    // When no line holds a digit, Resize(0) refuses and the size stays.
    if (AdjustVectorSize) Resize(lines);
    F.Reset();
    // The second pass reads values from the start with no header, stopping at the end of the text
    // or of the vector.
    for (Integer i = 1; i <= FNElem; ++i) {
      long double v;
      const auto tok = dov_textio::ReadNumber(F, v);
      if (tok == dov_textio::TToken::End) break;
      if (tok == dov_textio::TToken::Number) SetVal(i, static_cast<double>(v));
    }
    F.CloseFile();
    Changed();
    // True even when the text ran out early; the elements not reached keep their values.
    return true;
  } catch (const EInOutError&) {
    return false;
  } catch (const ESDLVectorError&) {
    return false;
  }
}

// ---- TIntVector --------------------------------------------------------------------------

void TIntVector::SetIntVecSize(Integer NE) {
  // Sizes of 0 or below are ignored rather than refused.
  if (NE > 0 && NE != FNElem) Resize(NE);
}

Integer TIntVector::FindExact(Integer LowElem, Integer HighElem, Integer Value) const {
  MakeValidElemRange(LowElem, HighElem);
  // Returns the first index holding exactly Value, or 0 when none does.
  for (Integer i = LowElem; i <= HighElem; ++i)
    if (FVec[i - 1] == Value) return i;
  return 0;
}

bool TIntVector::Histogram(Integer FirstElem, Integer LastElem, Integer FirstBin, Integer LastBin,
                           Integer BinWidth, TIntVector* Histo, Integer& Underflow,
                           Integer& Overflow, Integer& MaxCnt) const {
  // A width of 0 or below counts as 1.
  if (BinWidth <= 0) BinWidth = 1;
  const Int64 NE = std::llabs(static_cast<Int64>(LastBin) - FirstBin) / BinWidth + 1;
  // The bin count is checked before Histo, so a bad count throws even when no histogram vector is
  // given.
  if (NE <= 0 || NE > 500) {
    String name = Name() + ".Histogram";
    throw ESDLVectorError("Component \"" + name + "\": invalid number of bins");
  }
  if (Histo == nullptr) return false;
  if (Histo->NrOfElem() != NE) Histo->Resize(static_cast<Integer>(NE));
  Histo->Clear();
  Underflow = Overflow = MaxCnt = 0;
  // Bin k takes FirstBin + (k - 1) BinWidth .. FirstBin + k BinWidth - 1; from the last bin's
  // upper edge on a value is overflow.
  const Int64 top = static_cast<Int64>(FirstBin) + NE * BinWidth;
  for (Int64 i = FirstElem; i <= LastElem; ++i) {
    const Int64 v = GetVal(static_cast<Integer>(i));
    if (v < FirstBin) {
      ++Underflow;
    } else if (v < top) {
      // With FirstBin 10, LastBin 19 and width 5 there are 2 bins and top is 20: 14 goes to bin 1,
      // 15 to bin 2, 20 is overflow.
      const auto bin = static_cast<Integer>((v - FirstBin) / BinWidth + 1);
      const Integer cnt = Histo->GetVal(bin) + 1;
      Histo->SetVal(bin, cnt);
      MaxCnt = std::max(MaxCnt, cnt);
    } else {
      ++Overflow;
    }
  }
  return true;
}

bool TIntVector::StoreOnFile(Integer FirstElem, Integer LastElem, const String& FileName) const {
  StoreWindow(FNElem, FirstElem, LastElem);
  String text = IntToStr(FirstElem) + " " + IntToStr(LastElem) + "\r\n";
  // Same layout as the double writer, with one integer per line.
  for (Integer i = FirstElem; i <= LastElem; ++i) text += IntToStr(FVec[i - 1]) + "\r\n";
  return WriteFileReplacing(FileName, text);
}

bool TIntVector::LoadFromFile(const String& FileName, bool AdjustVectorSize) {
  try {
    return LoadVectorFile(*this, FileName, AdjustVectorSize, [this](Integer i, long double v) {
      // Rounds to the nearest integer under the current rounding mode; values outside the 32-bit
      // range are dropped and leave their element.
      const long double r = std::nearbyint(v);
      if (r >= INT_MIN && r <= INT_MAX) SetVal(i, static_cast<Integer>(r));
    });
  } catch (const EInOutError&) {
    return false;
  } catch (const ESDLVectorError&) {
    return false;
  }
}

// ---- streams -----------------------------------------------------------------------------

namespace {

// Reads the two bounds of a vector stream and decides whether the values may follow: false
// (nothing changed) for a short or damaged header, and for one that would size the vector far
// beyond the values the stream still holds.
template <class ReadItem>
bool ReadStreamBounds(TStream& S, ReadItem readBound, std::size_t ItemSize, bool Adjust,
                      Integer& Low, Integer& High) {
  // The bounds are read in the stream's value format by the given reader.
  if (!readBound(S, Low) || !readBound(S, High)) return false;
  // How many whole values the stream still holds, used to limit the size Adjust may create.
  const Int64 left = (S.Size() - S.Position()) / static_cast<Int64>(ItemSize);
  return !Adjust || High <= left + dov_textio::MaxElementsBeyondFile;
}

using dov_matrix::ReadExtendedBound;
using dov_matrix::ReadLongintBound;

// Stream sizes of one extended value and one longint value, used to count the values left.
constexpr std::size_t kExtendedItemBytes = 10;
constexpr std::size_t kLongintItemBytes = 4;

// Reads the bounds, then the values into Vec (resized first when Adjust). False for a damaged
// header, a vector too short for the bounds, or a value the stream no longer holds; a failed
// read stops there, as every later one would fail as well.
template <class Vector, class ReadBound, class ReadValue>
bool LoadVectorStream(Vector& Vec, TStream& S, ReadBound readBound, std::size_t ItemSize,
                      bool Adjust, ReadValue readValue) {
  Integer low, high;
  if (!ReadStreamBounds(S, readBound, ItemSize, Adjust, low, high)) return false;
  // With Adjust the vector is sized to High before reading, so every index up to High exists.
  if (Adjust) Vec.Resize(high);
  bool ok = Vec.NrOfElem() >= high;
  if (ok) {
    for (Int64 i = low; i <= high; ++i) {
      bool error = false;
      const auto x = readValue(S, error);
      if (error) {
        ok = false;
        break;
      }
      Vec.SetVal(static_cast<Integer>(i), x);
    }
  }
  // Fired once the header was accepted, whether or not all values arrived.
  Vec.Changed();
  return ok;
}

void WriteVectorStream(TStream& S, const TVector& V, Integer LowElem, Integer HighElem) {
  V.MakeValidElemRange(LowElem, HighElem);
  // The bounds are written in the value format, so both readers can read them with their bound
  // readers.
  WriteExtendedToStream(S, LowElem);
  WriteExtendedToStream(S, HighElem);
  for (Integer i = LowElem; i <= HighElem; ++i) WriteExtendedToStream(S, V.GetVal(i));
}

void WriteVectorStream(TStream& S, const TIntVector& V, Integer LowElem, Integer HighElem) {
  V.MakeValidElemRange(LowElem, HighElem);
  WriteLongintToStream(S, LowElem);
  WriteLongintToStream(S, HighElem);
  for (Integer i = LowElem; i <= HighElem; ++i) WriteLongintToStream(S, V.GetVal(i));
}

}  // namespace

void TVector::SaveToStream(TMemoryStream*& OutStream, Integer LowElem, Integer HighElem) const {
  // When no stream is given a new memory stream is created and handed back through OutStream.
  if (OutStream == nullptr) OutStream = new TMemoryStream();
  WriteVectorStream(*OutStream, *this, LowElem, HighElem);
}

void TVector::SaveToStream(TFileStream* OutStream, Integer LowElem, Integer HighElem) const {
  // A null file stream writes nothing.
  if (OutStream != nullptr) WriteVectorStream(*OutStream, *this, LowElem, HighElem);
}

bool TVector::LoadFromStream(TStream* InStream, bool AdjustVectorSize) {
  auto readValue = [](TStream& S, bool& error) {
    return static_cast<double>(ReadExtendedFromStream(S, error));
  };
  // A null stream is refused with false.
  return InStream != nullptr && LoadVectorStream(*this, *InStream, ReadExtendedBound,
                                                 kExtendedItemBytes, AdjustVectorSize, readValue);
}

void TIntVector::SaveToStream(TMemoryStream*& OutStream, Integer LowElem, Integer HighElem) const {
  if (OutStream == nullptr) OutStream = new TMemoryStream();
  WriteVectorStream(*OutStream, *this, LowElem, HighElem);
}

void TIntVector::SaveToStream(TFileStream* OutStream, Integer LowElem, Integer HighElem) const {
  if (OutStream != nullptr) WriteVectorStream(*OutStream, *this, LowElem, HighElem);
}

bool TIntVector::LoadFromStream(TStream* InStream, bool AdjustVectorSize) {
  return InStream != nullptr &&
         LoadVectorStream(*this, *InStream, ReadLongintBound, kLongintItemBytes, AdjustVectorSize,
                          ReadLongintFromStream);
}
