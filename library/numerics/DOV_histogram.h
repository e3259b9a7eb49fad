#pragma once
// The bin layout shared by the histograms of vectors and matrices. Internal to the numerics
// library.

#include <cmath>

#include "DOV_vector.h"

namespace dov_histogram {

// The most bins a histogram may have.
inline constexpr double kMaxBins = 500;

// Checks the bin layout, sizes Histo to one counter a bin (FirstBin..LastBin in steps of
// BinWidth, both ends included, the count rounded to the nearest), clears it and zeroes the
// counts. False, with nothing changed, for no vector, a width that is not positive, or too
// many bins.
inline bool Start(TIntVector* Histo, double FirstBin, double LastBin, double BinWidth,
                  Integer& Underflow, Integer& Overflow, Integer& MaxCnt) {
  if (Histo == nullptr || !(BinWidth > 0)) return false;
  const double bins = std::nearbyint(std::fabs(LastBin - FirstBin) / BinWidth) + 1;
  if (!(bins <= kMaxBins)) return false;
  const auto NE = static_cast<Integer>(bins);
  if (Histo->NrOfElem() != NE) Histo->Resize(NE);
  Histo->Clear();
  Underflow = Overflow = MaxCnt = 0;
  return true;
}

// The bin of value V among NE bins of BinWidth from FirstBin: 1 .. NE, 0 for the underflow
// (below FirstBin) and NE + 1 for the overflow (from the last bin's upper edge,
// FirstBin + NE * BinWidth, on; NaN too). Bin k takes [FirstBin + (k - 1) BinWidth,
// FirstBin + k BinWidth), by the same division for every value, so each value is counted once:
// in a bin, the underflow or the overflow.
inline Integer BinOf(double V, double FirstBin, double BinWidth, Integer NE) {
  if (V < FirstBin) return 0;
  const double b = std::floor((V - FirstBin) / BinWidth) + 1;
  return b <= NE ? static_cast<Integer>(b) : NE + 1;
}

// The bins of a histogram: Histo[BinOf(v)] counted, and the underflow and the overflow.
class TBinCounter {
public:
  TBinCounter(TIntVector* Histo, double FirstBin, double BinWidth, Integer& Underflow,
              Integer& Overflow, Integer& MaxCnt)
      : FHisto(Histo),
        FFirst(FirstBin),
        FWidth(BinWidth),
        FNE(Histo->NrOfElem()),
        FUnder(Underflow),
        FOver(Overflow),
        FMax(MaxCnt) {}
  void Add(double V) {
    const Integer bin = BinOf(V, FFirst, FWidth, FNE);
    if (bin == 0) {
      ++FUnder;
    } else if (bin > FNE) {
      ++FOver;
    } else {
      const Integer cnt = FHisto->GetVal(bin) + 1;
      FHisto->SetVal(bin, cnt);
      if (cnt > FMax) FMax = cnt;
    }
  }

private:
  TIntVector* FHisto;
  double FFirst, FWidth;
  Integer FNE;
  Integer& FUnder;
  Integer& FOver;
  Integer& FMax;
};

}  // namespace dov_histogram
