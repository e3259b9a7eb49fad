// Partial least squares models.

#include "DOV_statis_pls.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "DOV_math1.h"
#include "DOV_statis_crossval.h"
#include "DOV_streams.h"
#include "DOV_stringl.h"
#include "SysUtils.h"
#include "TextFile.h"

namespace {

using TColumn = std::vector<double>;

// Raises ProcStat, tells MathFeedBackProc, and says whether an abort was asked for.
bool ProgressStepAborted() {
  // fetch_add returns the count before the increment, so one is added to pass the new total to the
  // callback.
  const Double now = ProcStat.fetch_add(1.0, std::memory_order_relaxed) + 1.0;
  if (MathFeedBackProc != nullptr) MathFeedBackProc(now);
  return AbortMathProc.load(std::memory_order_relaxed);
}

// The length comes from a, so b must be at least as long; every caller here passes vectors of
// equal length.
double Dot(const TColumn& a, const TColumn& b) {
  double s = 0;
  for (std::size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
  return s;
}

// Columns are 1-based and stored contiguously, so the copy runs from ColumnPtr(c) over NrOfRows()
// values.
TColumn Column(const TMatrix* m, Integer c) {
  return TColumn(m->ColumnPtr(c), m->ColumnPtr(c) + m->NrOfRows());
}

void SetColumn(TMatrix* m, Integer c, const TColumn& v) {
  std::copy(v.begin(), v.end(), m->ColumnPtr(c));
}

// Centres every column (and scales it to unit sample deviation when Scale and the deviation
// is not 0); the means and deviations go to the vectors.
void CentreColumns(TMatrix* m, bool Scale, TColumn& Means, TColumn& Devs) {
  const Integer n = m->NrOfRows();
  Means.assign(std::size_t(m->NrOfColumns()), 0);
  Devs.assign(Means.size(), 0);
  for (Integer c = 1; c <= m->NrOfColumns(); ++c) {
    double* a = m->ColumnPtr(c);
    long double sum = 0;
    for (Integer r = 0; r < n; ++r) sum += a[r];
    const double mean = double(sum / n);
    long double ss = 0;
    for (Integer r = 0; r < n; ++r) ss += (a[r] - mean) * (a[r] - mean);
    // Sample deviation divides by n - 1; a single row gives 0, and the divisor below then falls
    // back to 1, so that column is only centred.
    const double dev = n > 1 ? double(std::sqrt(ss / (n - 1))) : 0;
    const double divisor = Scale && dev > 0 ? dev : 1;
    for (Integer r = 0; r < n; ++r) a[r] = (a[r] - mean) / divisor;
    // Devs holds the real deviation even when Scale is false; SimPLS reads xDevs only when it
    // standardized.
    Means[std::size_t(c - 1)] = mean;
    Devs[std::size_t(c - 1)] = dev;
  }
  // Called after writing through the raw column pointers, like every writer in this file that
  // bypasses SetVal.
  m->Changed();
}

double SumOfSquares(const TMatrix* m) {
  double s = 0;
  for (Integer c = 1; c <= m->NrOfColumns(); ++c)
    for (Integer r = 0; r < m->NrOfRows(); ++r) s += m->ColumnPtr(c)[r] * m->ColumnPtr(c)[r];
  return s;
}

}  // namespace

void SimPLS(const TMatrix* X, const TMatrix* Y, Integer NFact, bool Standardize, TMatrix* ScoreX,
            TMatrix* ScoreY, TMatrix* LoadX, TMatrix* LoadY, TMatrix* WgtX, TMatrix* OrthoLd,
            TVector* VarX, TVector* VarY, TMatrix* RegCoeff) {
  AbortMathProc = false;
  const Integer n = X->NrOfRows(), nx = X->NrOfColumns(), ny = Y->NrOfColumns();
  // Each factor needs an independent score and loading, so NFact may not exceed the smaller of the
  // row and predictor counts; with 10 rows and 25 predictors at most 10 factors are accepted.
  const Integer maxFactors = std::min(n, nx);
  if (NFact > maxFactors)
    throw ESDLMath2Error("number of factors too high (max=" + IntToStr(maxFactors) + ")");
  // A cell without a finite number would reach the decomposition and be told as a singular
  // matrix: it is named instead.
  for (const auto& [m, name] : {std::pair{X, "X"}, std::pair{Y, "Y"}})
    for (Integer c = 1; c <= m->NrOfColumns(); ++c)
      for (Integer r = 1; r <= m->NrOfRows(); ++r)
        if (!std::isfinite(m->ColumnPtr(c)[r - 1]))
          throw ESDLMath2Error(String("SIMPLS: cell (") + IntToStr(c) + ", " + IntToStr(r) +
                               ") of " + name + " is not a finite number");
  // The work is done on copies, so X and Y keep their values.
  TMatrix X0(nullptr), Y0(nullptr);
  X0.Clone(X);
  Y0.Clone(Y);
  TColumn xMeans, xDevs, yMeans, yDevs;
  CentreColumns(&X0, Standardize, xMeans, xDevs);
  // Responses are centred but never scaled, so LoadY, VarY and the coefficients stay in Y's own
  // units.
  CentreColumns(&Y0, false, yMeans, yDevs);
  ScoreX->ResizeAndClear(NFact, n);
  ScoreY->ResizeAndClear(NFact, n);
  LoadX->ResizeAndClear(NFact, nx);
  WgtX->ResizeAndClear(NFact, nx);
  OrthoLd->ResizeAndClear(NFact, nx);
  LoadY->ResizeAndClear(NFact, ny);
  VarX->Resize(NFact);
  VarY->Resize(NFact);
  VarX->Fill(0);
  VarY->Fill(0);

  // S = X0^T Y0: ny columns x nx rows.
  TMatrix S(nullptr);
  // The cross-product is held with one column per response, each nx long, so a column of U from
  // the decomposition is a weight vector over the predictors.
  S.ResizeAndClear(ny, nx);
  for (Integer k = 1; k <= ny; ++k)
    for (Integer i = 1; i <= nx; ++i) S.ColumnPtr(k)[i - 1] = Dot(Column(&X0, i), Column(&Y0, k));
  S.Changed();

  // Progress is reported about once per 1000th of the NFact * nx deflation rows: with 5 factors
  // and 400 predictors the step is 2, giving 1000 reports.
  const Integer step = std::max<Integer>(1, NFact * nx / 1000);
  Integer rowsDone = 0;
  bool aborted = false;
  for (Integer a = 1; a <= NFact && !aborted; ++a) {
    TMatrix U(nullptr), V(nullptr);
    TVector W(nullptr);
    U.Clone(&S);
    V.Resize(ny, ny);
    W.Resize(ny);
    // The decomposition moves ProcStat itself; restoring it keeps progress counting only the
    // deflation rows.
    const Double saved = ProcStat.load(std::memory_order_relaxed);
    const bool decomposed = SingValDecomp(&U, &V, &W);
    ProcStat.store(saved, std::memory_order_relaxed);
    // An abort asked for during the decomposition is an abort, not a singular matrix.
    if (!decomposed && AbortMathProc.load(std::memory_order_relaxed)) break;
    if (!decomposed) throw ESDLMath2Error("near singular covariance matrix");
    // The dominant singular direction gives this factor's weights; on equal singular values the
    // first one is kept.
    Integer best = 1;
    for (Integer j = 2; j <= ny; ++j)
      if (W.GetVal(j) > W.GetVal(best)) best = j;
    TColumn r = Column(&U, best);
    r.resize(std::size_t(nx), 0.0);  // a padded decomposition gives U the rows of S
    TColumn q(std::size_t(ny), 0.0), t(std::size_t(n), 0.0), p(std::size_t(nx), 0.0),
        u(std::size_t(n), 0.0);
    // q = S^T r, the response loadings for weight r.
    for (Integer k = 1; k <= ny; ++k) q[std::size_t(k - 1)] = Dot(Column(&S, k), r);
    // t = X0 r, the scores of every row on this factor.
    for (Integer i = 1; i <= nx; ++i) {
      const double* xi = X0.ColumnPtr(i);
      for (Integer o = 0; o < n; ++o) t[std::size_t(o)] += xi[o] * r[std::size_t(i - 1)];
    }
    // A zero score vector means r gives no variation in X0, so the factor cannot be normalised.
    const double normt = std::sqrt(Dot(t, t));
    if (normt == 0) throw ESDLVectorError("SimPLS: vector has zero length");
    for (double& v : t) v /= normt;
    for (Integer i = 1; i <= nx; ++i) p[std::size_t(i - 1)] = Dot(Column(&X0, i), t);
    // r and q are divided by the same norm as t so that t = X0 r still holds with the unit-length
    // t.
    for (double& v : r) v /= normt;
    for (double& v : q) v /= normt;
    // u = Y0 q, the response scores.
    for (Integer k = 1; k <= ny; ++k) {
      const double* yk = Y0.ColumnPtr(k);
      for (Integer o = 0; o < n; ++o) u[std::size_t(o)] += yk[o] * q[std::size_t(k - 1)];
    }
    // v is p made orthogonal to the earlier orthonormal loadings, and u to the earlier scores, in
    // one Gram-Schmidt pass.
    TColumn v = p;
    for (Integer j = 1; j < a; ++j) {
      const TColumn vj = Column(OrthoLd, j), tj = Column(ScoreX, j);
      const double dv = Dot(vj, v), du = Dot(tj, u);
      for (std::size_t i = 0; i < v.size(); ++i) v[i] -= vj[i] * dv;
      for (std::size_t i = 0; i < u.size(); ++i) u[i] -= tj[i] * du;
    }
    const double normv = std::sqrt(Dot(v, v));
    if (normv == 0) throw ESDLMath2Error("SIMPLS: orthogonal loadings are all zero");
    for (double& x : v) x /= normv;
    // Deflation S := S - v (v^T S), row by row.
    TColumn vS(std::size_t(ny), 0.0);
    for (Integer k = 1; k <= ny; ++k) vS[std::size_t(k - 1)] = Dot(v, Column(&S, k));
    for (Integer i = 1; i <= nx; ++i) {
      for (Integer k = 1; k <= ny; ++k)
        S.ColumnPtr(k)[i - 1] -= v[std::size_t(i - 1)] * vS[std::size_t(k - 1)];
      // An abort leaves the row loop; this factor is still stored, the outer loop then stops, and
      // later factors keep the zeros from ResizeAndClear.
      if (++rowsDone % step == 0 && ProgressStepAborted()) {
        aborted = true;
        break;
      }
    }
    SetColumn(WgtX, a, r);
    SetColumn(ScoreY, a, u);
    SetColumn(LoadY, a, q);
    SetColumn(ScoreX, a, t);
    SetColumn(LoadX, a, p);
    SetColumn(OrthoLd, a, v);
    // Raw sums of squares of the loadings; they become fractions once divided by the totals below.
    VarX->SetVal(a, Dot(p, p));
    VarY->SetVal(a, Dot(q, q));
  }
  // X0 and Y0 are never deflated, so these are the total sums of squares of the centred data; with
  // ssx = 200 and p.p = 50 the factor explains 0.25 of X.
  const double ssx = SumOfSquares(&X0), ssy = SumOfSquares(&Y0);
  for (Integer a = 1; a <= NFact; ++a) {
    if (ssx != 0) VarX->SetVal(a, VarX->GetVal(a) / ssx);
    if (ssy != 0) VarY->SetVal(a, VarY->GetVal(a) / ssy);
  }
  // One column per response with nx + 1 rows: a slope per predictor, then the intercept in the
  // last row.
  RegCoeff->ResizeAndClear(ny, nx + 1);
  for (Integer k = 1; k <= ny; ++k) {
    double intercept = yMeans[std::size_t(k - 1)];
    for (Integer i = 1; i <= nx; ++i) {
      double b = 0;
      // b = sum over factors of r times q, so the fitted response is X0 times these slopes.
      for (Integer a = 1; a <= NFact; ++a) b += WgtX->GetVal(a, i) * LoadY->GetVal(a, k);
      const double dev = xDevs[std::size_t(i - 1)];
      // Slopes found on standardized predictors are divided by the deviation to apply to raw
      // values; the intercept then absorbs the means: with b = 2, dev = 4, x mean 10 and y mean 3
      // the slope is 0.5 and the intercept 3 - 5 = -2.
      if (Standardize && dev != 0) b /= dev;
      RegCoeff->SetVal(k, i, b);
      intercept -= b * xMeans[std::size_t(i - 1)];
    }
    RegCoeff->SetVal(k, nx + 1, intercept);
  }
  for (TMatrix* m : {ScoreX, ScoreY, LoadX, LoadY, WgtX, OrthoLd}) m->Changed();
}

// ---- the model ---------------------------------------------------------------------------

namespace {

std::unique_ptr<TMatrix> NewMatrix() { return std::make_unique<TMatrix>(nullptr); }
std::unique_ptr<TVector> NewVector() { return std::make_unique<TVector>(nullptr); }

// 8-bit characters, at most PLSMaxNameLength of them.
String EightBitName(const String& Value) {
  // The limit counts bytes after reduction to 8-bit characters, not characters of the original
  // string.
  std::string bytes = LowBytesOfString(Value);
  if (bytes.size() > std::size_t(PLSMaxNameLength)) bytes.resize(std::size_t(PLSMaxNameLength));
  return StringOfLowBytes(bytes);
}

String NameAt(const std::vector<String>& names, Integer ix, Integer columns) {
  // An index beyond the current columns, or beyond a shorter names list, gives an empty name.
  if (ix < 1 || ix > columns || ix > Integer(names.size())) return String();
  return names[std::size_t(ix - 1)];
}

void SetNameAt(std::vector<String>& names, Integer ix, Integer columns, const String& Value) {
  if (ix < 1 || ix > columns) return;
  // The list is brought to the current column count first, dropping or adding names as the column
  // count changed.
  if (Integer(names.size()) != columns) names.resize(std::size_t(columns));
  names[std::size_t(ix - 1)] = EightBitName(Value);
}

struct TColumnStats {
  double min, max, mean, dev;
};

TColumnStats StatsOf(const TMatrix* m, Integer c) {
  TColumnStats s{};
  // Each statistic covers one whole column, rows 1 to NrOfRows.
  m->MinMax(c, 1, c, m->NrOfRows(), s.min, s.max);
  double var;
  m->MeanVar(c, 1, c, m->NrOfRows(), s.mean, var);
  s.dev = std::sqrt(var);
  return s;
}

// The run-time's exponent form with two exponent digits where that holds the value, else
// the shortest exact digits (TableFloatText); the run-time's texts for a value that is not
// finite.
String Real(double x) {
  const String t = TableFloatText(x, 16, -2);
  return t.empty() ? strff(x, 16, -2) : t;
}

}  // namespace

TPLSModel::TPLSModel(TComponent* AOwner)
    : TComponent(AOwner),
      FXMat(NewMatrix()),
      FYMat(NewMatrix()),
      FScoreX(NewMatrix()),
      FScoreY(NewMatrix()),
      FLoadX(NewMatrix()),
      FLoadY(NewMatrix()),
      FWgtX(NewMatrix()),
      FOrthoLd(NewMatrix()),
      FRegCoeffs(NewMatrix()),
      FVarX(NewVector()),
      FVarY(NewVector()),
      FCvdRmsEP(NewVector()),
      FCvdFPRate(NewVector()),
      FCvdTPRate(NewVector()),
      FCfThresh(NewVector()) {
  // -1 marks a cross-validation result not yet computed; CrossValidateModel refills them the same
  // way before it runs.
  for (TVector* v : {FCvdRmsEP.get(), FCvdFPRate.get(), FCvdTPRate.get()}) v->Fill(-1);
}

TPLSModel::~TPLSModel() = default;

void TPLSModel::SetXMat(const TMatrix* Value) { FXMat->Clone(Value); }
void TPLSModel::SetYMat(const TMatrix* Value) { FYMat->Clone(Value); }

// After LoadModelCoefficients, FXMat holds four statistic rows per predictor, so this is then
// min(nx, 4).
Integer TPLSModel::MaxFactors() const { return std::min(FXMat->NrOfColumns(), FXMat->NrOfRows()); }

String TPLSModel::GetPredName(Integer ix) const {
  return NameAt(FXNames, ix, FXMat->NrOfColumns());
}
String TPLSModel::GetRespoName(Integer ix) const {
  return NameAt(FYNames, ix, FYMat->NrOfColumns());
}
void TPLSModel::SetPredName(Integer ix, const String& Value) {
  SetNameAt(FXNames, ix, FXMat->NrOfColumns(), Value);
}
void TPLSModel::SetRespoName(Integer ix, const String& Value) {
  SetNameAt(FYNames, ix, FYMat->NrOfColumns(), Value);
}

// Thresholds are cleared to 0 for every response and set from the training fit only for a
// discriminant model.
void TPLSModel::CalculateModel() {
  SimPLS(FXMat.get(), FYMat.get(), FNFact, ScalingMode == scmStandardize, FScoreX.get(),
         FScoreY.get(), FLoadX.get(), FLoadY.get(), FWgtX.get(), FOrthoLd.get(), FVarX.get(),
         FVarY.get(), FRegCoeffs.get());
  FCfThresh->Resize(FYMat->NrOfColumns());
  FCfThresh->Fill(0);
  if (IsDiscriminantModel) {
    TMatrix fitted(nullptr);
    Predict(FXMat.get(), &fitted);
    SetCFThresholds(&fitted);
  }
}

void TPLSModel::Predict(const TMatrix* XData, TMatrix* YHat) const {
  // The coefficient matrix fixes the shapes: one response per column and one predictor per row,
  // the last row being the intercept, so XData must have at least nx columns.
  const Integer ny = FRegCoeffs->NrOfColumns(), nx = FRegCoeffs->NrOfRows() - 1;
  YHat->ResizeAndClear(ny, XData->NrOfRows());
  for (Integer k = 1; k <= ny; ++k)
    for (Integer r = 1; r <= XData->NrOfRows(); ++r) {
      double y = FRegCoeffs->GetVal(k, nx + 1);
      for (Integer i = 1; i <= nx; ++i) y += XData->GetVal(i, r) * FRegCoeffs->GetVal(k, i);
      YHat->SetVal(k, r, y);
    }
}

// Inputs beyond nx are ignored and a shorter array simply drops the missing terms, giving
// intercept plus the available products.
void TPLSModel::Predict(const TDoubleArray& XData, TDoubleArray& YHat) const {
  const Integer ny = FRegCoeffs->NrOfColumns(), nx = FRegCoeffs->NrOfRows() - 1;
  YHat.assign(std::size_t(ny), 0.0);
  for (Integer k = 1; k <= ny; ++k) {
    double y = FRegCoeffs->GetVal(k, nx + 1);
    for (Integer i = 0; i < nx && i < Integer(XData.size()); ++i)
      y += XData[std::size_t(i)] * FRegCoeffs->GetVal(k, i + 1);
    YHat[std::size_t(k - 1)] = y;
  }
}

// For each response the rows are sorted by fitted value and the cut that best separates actual
// positives from the rest is kept; with sorted fits -0.8(neg), -0.2(neg), 0.3(pos), 0.9(pos) the
// separation peaks at 1 after row 2, giving the mean of rows 1 to 3, about -0.233.
void TPLSModel::SetCFThresholds(const TMatrix* YHat) {
  const Integer ny = FYMat->NrOfColumns(), n = std::min(YHat->NrOfRows(), FYMat->NrOfRows());
  FCfThresh->Resize(ny);
  for (Integer k = 1; k <= ny; ++k) {
    TMatrix pairs(nullptr);  // column 1 fitted, column 2 actual
    pairs.Resize(2, n);
    Integer positives = 0, negatives = 0;
    for (Integer r = 1; r <= n; ++r) {
      pairs.SetVal(1, r, YHat->GetVal(k, r));
      pairs.SetVal(2, r, FYMat->GetVal(k, r));
      (FYMat->GetVal(k, r) > 0 ? positives : negatives) += 1;
    }
    pairs.SortRows(1, true, 1, 1, 2, n);
    double best = 0, threshold = 0;
    Integer fp = 0, fn = 0;
    for (Integer r = 1; r <= n; ++r) {
      (pairs.GetVal(2, r) > 0 ? fp : fn) += 1;
      const double fracP = positives ? double(fp) / positives : 0;
      const double fracN = negatives ? double(fn) / negatives : 0;
      // When one class is absent, the fraction of the other alone measures the split.
      const double separation = positives == 0   ? fracN
                                : negatives == 0 ? fracP
                                                 : std::fabs(fracP - fracN);
      if (separation > best) {
        best = separation;
        // The neighbours that exist (a missing one would pull the threshold toward 0).
        double sum = 0;
        Integer count = 0;
        for (Integer q = std::max<Integer>(1, r - 1); q <= std::min(n, r + 1); ++q, ++count)
          sum += pairs.GetVal(1, q);
        threshold = sum / count;
      }
    }
    // No separation at all, as with a single row, leaves the threshold at 0.
    FCfThresh->SetVal(k, best > 0 ? threshold : 0);
  }
}

// Returns the mean RMSEP over all responses, or -1 when the validator fails, filling the
// per-response RMSEP, false-positive and true-positive rates.
double TPLSModel::CrossValidateModel(Integer SizeTestSet) {
  const Integer ny = FYMat->NrOfColumns();
  for (TVector* v : {FCvdRmsEP.get(), FCvdFPRate.get(), FCvdTPRate.get()}) {
    v->Resize(ny);
    v->Fill(-1);
  }
  TCrossValidator cv(nullptr);
  cv.XMat = FXMat.get();
  cv.YMat = FYMat.get();
  cv.SetTestSize(SizeTestSet);
  cv.CountByClass = IsDiscriminantModel;
  cv.OnModelCreateRequest = [this](TObject*, Integer percent, const TIntArray& list, bool& ok) {
    // Progress restarts for each fold's fit.
    ProcStat = 0;
    try {
      TMatrix x(nullptr), y(nullptr);
      x.Resize(FXMat->NrOfColumns(), Integer(list.size()));
      y.Resize(FYMat->NrOfColumns(), Integer(list.size()));
      for (std::size_t r = 0; r < list.size(); ++r) {
        for (Integer c = 1; c <= FXMat->NrOfColumns(); ++c)
          x.SetVal(c, Integer(r + 1), FXMat->GetVal(c, list[r]));
        for (Integer c = 1; c <= FYMat->NrOfColumns(); ++c)
          y.SetVal(c, Integer(r + 1), FYMat->GetVal(c, list[r]));
      }
      // Each fold is fitted into the model's own result matrices, so after validation they hold
      // the last fold's fit rather than the full-data one.
      SimPLS(&x, &y, FNFact, ScalingMode == scmStandardize, FScoreX.get(), FScoreY.get(),
             FLoadX.get(), FLoadY.get(), FWgtX.get(), FOrthoLd.get(), FVarX.get(), FVarY.get(),
             FRegCoeffs.get());
      ok = true;
    } catch (...) {
      ok = false;
    }
    // Thresholds are set from predictions for all rows of FXMat, not only the fold's training
    // rows.
    if (ok && IsDiscriminantModel) {
      TMatrix fitted(nullptr);
      Predict(FXMat.get(), &fitted);
      SetCFThresholds(&fitted);
    }
    if (OnPercentDone) OnPercentDone(this, percent);
  };
  cv.OnModelApplyRequest = [this](TObject*, Integer percent, const TDoubleArray& x,
                                  TDoubleArray& y) {
    TDoubleArray yhat;
    Predict(x, yhat);
    for (std::size_t k = 0; k < y.size() && k < yhat.size(); ++k)
      y[k] = IsDiscriminantModel ? (FCfThresh->GetVal(Integer(k + 1)) > yhat[k] ? -1 : 1) : yhat[k];
    if (OnPercentDone) OnPercentDone(this, percent);
  };
  cv.OnCheckAbort = [this](TObject*, bool& abort) {
    if (OnCheckCVDAbort) OnCheckCVDAbort(this, abort);
  };
  if (!cv.Execute()) return -1;
  double sum = 0;
  for (Integer k = 1; k <= ny; ++k) {
    FCvdRmsEP->SetVal(k, cv.GetRMSEP(k));
    FCvdFPRate->SetVal(k, cv.GetFPRate(k));
    FCvdTPRate->SetVal(k, cv.GetTPRate(k));
    sum += cv.GetRMSEP(k);
  }
  return sum / ny;
}

// ---- files -------------------------------------------------------------------------------

void TPLSModel::SaveModelCoefficients(const String& FileName, const String& Comment) const {
  // The whole file is built in memory and then written in one call, so a failure before the write
  // leaves any existing file as it was.
  TMemoryStream* out = new TMemoryStream();
  std::unique_ptr<TMemoryStream> owner(out);
  const Integer nx = FXMat->NrOfColumns(), ny = FYMat->NrOfColumns();
  // Layout: id line, version, nx, ny, factor count, comment, then per variable a name and four
  // extended statistics, coefficients, discriminant flag and thresholds.
  WriteLnStream(*out, PLSModelFileId);
  WriteLongintToStream(*out, PLSModelFileVersion);
  WriteLongintToStream(*out, nx);
  WriteLongintToStream(*out, ny);
  WriteLongintToStream(*out, FNFact);
  WriteLnStream(*out, Comment);
  auto variables = [&](const TMatrix* m, Integer count, auto name) {
    for (Integer c = 1; c <= count; ++c) {
      WriteLnStream(*out, name(c));
      const TColumnStats s = StatsOf(m, c);
      for (double v : {s.min, s.max, s.mean, s.dev}) WriteExtendedToStream(*out, v);
    }
  };
  variables(FXMat.get(), nx, [&](Integer c) { return GetPredName(c); });
  variables(FYMat.get(), ny, [&](Integer c) { return GetRespoName(c); });
  // Saved over the full range, columns 1 to ny and rows 1 to nx + 1.
  FRegCoeffs->SaveToStream(out, 1, 1, FRegCoeffs->NrOfColumns(), FRegCoeffs->NrOfRows());
  WriteLongintToStream(*out, IsDiscriminantModel ? 1 : 0);
  FCfThresh->SaveToStream(out, 1, FCfThresh->NrOfElem());
  if (!WriteFileReplacing(FileName, String(out->Memory(), std::size_t(out->Size()))))
    throw EInOutError("Cannot write the model file \"" + FileName + "\"");
}

namespace {

// Each extended number takes 10 bytes, so one variable's statistics take 40; with 3 predictors and
// 1 response at least 160 bytes must remain.
constexpr Integer kStatBytes = 4 * 10;  // four extended numbers per variable

// Items 1 .. 6; 0, or the load codes -2 / -3.
Integer ReadModelHead(TStream& in, Integer& version, Integer& nx, Integer& ny, Integer& nfact,
                      String& Comment) {
  bool end = false, error = false;
  // -2 means the first line is not the model id; -3 means the numbers or the comment line run out.
  if (ReadLnStream(in, end, 0) != PLSModelFileId) return -2;
  version = ReadLongintFromStream(in, error);
  nx = ReadLongintFromStream(in, error);
  ny = ReadLongintFromStream(in, error);
  // Version 1 files carry no factor count; it reads as 0.
  nfact = version > 1 ? ReadLongintFromStream(in, error) : 0;
  if (error) return -3;
  Comment = ReadLnStream(in, end, 0);
  if (end) return -3;
  return 0;
}

std::unique_ptr<TFileStream> OpenModelFile(const String& FileName) {
  try {
    // A missing or unopenable file gives nullptr, which callers turn into -1.
    if (!FileExists(FileName)) return nullptr;
    return std::make_unique<TFileStream>(FileName, fmOpenRead);
  } catch (const Exception&) {
    return nullptr;
  }
}

}  // namespace

Integer LoadPLSModelComment(const String& FileName, String& Comment) {
  auto in = OpenModelFile(FileName);
  if (!in) return -1;
  Integer version, nx, ny, nfact;
  try {
    return ReadModelHead(*in, version, nx, ny, nfact, Comment);
  } catch (const Exception&) {
    return -1;
  }
}

Integer TPLSModel::LoadModelCoefficients(const String& FileName, String& Comment) {
  // Reset first, so every failed load leaves a non-discriminant model with no factors.
  FNFact = 0;
  IsDiscriminantModel = false;
  auto in = OpenModelFile(FileName);
  if (!in) return -1;
  try {
    Integer version, nx, ny, nfact;
    const Integer head = ReadModelHead(*in, version, nx, ny, nfact, Comment);
    if (head != 0) return head;
    FNFact = std::max<Integer>(0, nfact);
    // Counts a damaged file cannot hold are refused before anything is sized.
    const Int64 left = in->Size() - in->Position();
    // The check only bounds the statistics; names and coefficients need further bytes that the
    // reads themselves test.
    if (nx < 1 || ny < 1 || (Int64(nx) + ny) * kStatBytes > left) return -1;
    bool error = false, end = false;
    auto variables = [&](TMatrix* m, Integer count, std::vector<String>& names) {
      // The data matrices are replaced by four rows per variable (min, max, mean, dev), the
      // statistics the file holds, not the original data.
      m->ResizeAndClear(count, 4);
      names.assign(std::size_t(count), String());
      for (Integer c = 1; c <= count; ++c) {
        const String name = ReadLnStream(*in, end, 0);
        // Names are kept only while reading still succeeds; after a failure the rest stay empty
        // and the load returns -1.
        if (!error && !end) names[std::size_t(c - 1)] = EightBitName(name);
        for (Integer r = 1; r <= 4; ++r)
          m->SetVal(c, r, double(ReadExtendedFromStream(*in, error)));
      }
    };
    variables(FXMat.get(), nx, FXNames);
    variables(FYMat.get(), ny, FYNames);
    if (error || end) return -1;
    if (!FRegCoeffs->LoadFromStream(in.get(), true)) return -1;
    // Only version 3 and later hold the discriminant flag and thresholds; older files leave the
    // model non-discriminant.
    if (version > 2) {
      const Integer flag = ReadLongintFromStream(*in, error);
      if (error) return -1;
      IsDiscriminantModel = flag == 1;
      if (!FCfThresh->LoadFromStream(in.get(), true)) return -1;
    }
    return 0;
  } catch (const Exception&) {
    return -1;
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

// Writes a text form of the same model: tagged header lines, one line per variable with index,
// min, max, mean, deviation and name, then thresholds and coefficients.
void TPLSModel::AppendModelParamsToFile(TTextFile& F, const String& Comment) const {
  const Integer nx = FXMat->NrOfColumns(), ny = FYMat->NrOfColumns();
  F.WriteLn("#COMMENT " + Comment);
  F.WriteLn("#VERSION " + IntToStr(PLSModelFileVersion));
  F.WriteLn("#NFACT " + IntToStr(FNFact));
  auto variables = [&](const char* head, const TMatrix* m, Integer count, auto name) {
    F.WriteLn(head + IntToStr(count));
    for (Integer c = 1; c <= count; ++c) {
      const TColumnStats s = StatsOf(m, c);
      String line = Decimal(c, 4) + " ";
      for (double v : {s.min, s.max, s.mean, s.dev}) line += Real(v) + " ";
      F.WriteLn(line + name(c));
    }
  };
  variables("#XVARS ", FXMat.get(), nx, [&](Integer c) { return GetPredName(c); });
  variables("#YVARS ", FYMat.get(), ny, [&](Integer c) { return GetRespoName(c); });
  if (IsDiscriminantModel) {
    F.WriteLn("#ISDISCRIM TRUE");
    F.WriteLn("#CFTHRESH " + IntToStr(ny));
    for (Integer k = 1; k <= ny; ++k) F.WriteLn(Real(FCfThresh->GetVal(k)));
  } else {
    F.WriteLn("#ISDISCRIM FALSE");
  }
  // The header gives the response count, then the row count; each following line is one
  // coefficient row, the last being the intercepts.
  F.WriteLn("#COEFFS " + IntToStr(FRegCoeffs->NrOfColumns()) + " " +
            IntToStr(FRegCoeffs->NrOfRows()));
  for (Integer r = 1; r <= FRegCoeffs->NrOfRows(); ++r) {
    String line;
    for (Integer c = 1; c <= FRegCoeffs->NrOfColumns(); ++c)
      line += Real(FRegCoeffs->GetVal(c, r)) + " ";
    F.WriteLn(line);
  }
}
