// TMat3D: storage, access, fills, searches, percentiles, layer copies, digest and XML.

#include "DOV_matrix3d.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "DOV_math1.h"
#include "DOV_matrix_common.h"
#include "DOV_matrix_io.h"
#include "DOV_matrix_window.h"
#include "DOV_matrix_xml.h"
#include "DOV_progress.h"
#include "DOV_univconst.h"
#include "DOV_xmlenvelope.h"
#include "RtlRandom.h"
#include "SysUtils.h"
#include "TextFile.h"

using namespace dov_matrix;

namespace {
// Version text written into the head of every document that XmlDocument builds.
constexpr const char* kVersion = "6.0";
// Number of axes. It goes to the document head, to TakeAnnouncedSize and to the shared XML
// readers, so three sizes are written and expected.
constexpr Integer kDim = 3;
}  // namespace

TMat3D::TMat3D(TComponent* AOwner) : TComponent(AOwner) {
  try {
    FData.assign(1, 0.0);
  } catch (const std::bad_alloc&) {
    RaiseNoMemory();
  }
}

TMat3D::~TMat3D() = default;

// Both allocation failures end here: bad_alloc, and length_error from an oversized request. Each
// becomes one matrix error that names this component.
void TMat3D::RaiseNoMemory() const {
  throw ESDLMatrixError(ComponentErrorMessage(this, "not enough memory on heap"));
}

void TMat3D::Changed() {
  if (OnChange) OnChange(this);
}

// Counts below 1 become 1, so each setter asks Resize for a real shape and keeps the other two
// sizes.
void TMat3D::SetNCols(Integer Count) { Resize(std::max<Integer>(Count, 1), FNumY, FNumZ); }
void TMat3D::SetNRows(Integer Count) { Resize(FNumX, std::max<Integer>(Count, 1), FNumZ); }
void TMat3D::SetNLayers(Integer Count) { Resize(FNumX, FNumY, std::max<Integer>(Count, 1)); }

// Sizes below 1, or the current shape, return true with nothing done and no notification. Elements
// keep their place where the old and new shapes overlap, and new ones are 0. For example, going
// from 2x3x4 to 3x2x5 keeps columns 1-2, rows 1-2 and layers 1-4.
bool TMat3D::Resize(Integer Nc, Integer Nr, Integer Nl) {
  if (Nc <= 0 || Nr <= 0 || Nl <= 0) return true;
  if (Nc == FNumX && Nr == FNumY && Nl == FNumZ) return true;
  std::vector<double> fresh;
  // The new buffer is built before the old one is touched, so a failed allocation throws with the
  // matrix unchanged.
  try {
    fresh.assign(
        static_cast<std::size_t>(Nc) * static_cast<std::size_t>(Nr) * static_cast<std::size_t>(Nl),
        0.0);
  } catch (const std::bad_alloc&) {
    RaiseNoMemory();
  } catch (const std::length_error&) {
    RaiseNoMemory();
  }
  // Layers are contiguous in storage, so each overlapping (column, row) pair moves as one run of
  // kz values. The target offset ((x-1)*Nr+(y-1))*Nl is the same layout worked out for the new
  // sizes.
  const Integer kx = std::min(Nc, FNumX), ky = std::min(Nr, FNumY), kz = std::min(Nl, FNumZ);
  for (Integer x = 1; x <= kx; ++x)
    for (Integer y = 1; y <= ky; ++y) {
      const double* from = &FData[Index(x, y, 1)];
      double* to = &fresh[(static_cast<std::size_t>(x - 1) * Nr + (y - 1)) * Nl];
      std::copy(from, from + kz, to);
    }
  // The buffers are swapped and the sizes updated only after all copying, so Index keeps
  // addressing the old buffer during the loop.
  FData.swap(fresh);
  FNumX = Nc;
  FNumY = Nr;
  FNumZ = Nl;
  Changed();
  return true;
}

// Resize notifies only when the shape changes. The clearing that follows sends no notification of
// its own.
bool TMat3D::ResizeAndClear(Integer Nc, Integer Nr, Integer Nl) {
  const bool r = Resize(Nc, Nr, Nl);
  Fill(0);
  return r;
}

// Sends no change notification.
void TMat3D::Fill(double Value) { std::fill(FData.begin(), FData.end(), Value); }

// Sets only the main diagonal, up to the smallest size. For 4x3x5 that is (1,1,1) to (3,3,3), and
// every other element keeps its value.
void TMat3D::FillDiag(double Value) {
  const Integer n = std::min({FNumX, FNumY, FNumZ});
  for (Integer i = 1; i <= n; ++i) FData[Index(i, i, i)] = Value;
  Changed();
}

void TMat3D::FillRandomUniform(double RangeLow, double RangeHigh) {
  // Values are drawn in storage order, one RandomReal per element.
  for (auto& v : FData) v = UniformBetween(RangeLow, RangeHigh, static_cast<double>(RandomReal()));
  Changed();
}

void TMat3D::FillRandomGauss(double Mean, double StdDev) {
  for (auto& v : FData) v = GRandom() * StdDev + Mean;
  Changed();
}

void TMat3D::MakeValidColRange(Integer& Low, Integer& High) const {
  MakeValidRange(FNumX, Low, High);
}
void TMat3D::MakeValidRowRange(Integer& Low, Integer& High) const {
  MakeValidRange(FNumY, Low, High);
}
void TMat3D::MakeValidLayerRange(Integer& Low, Integer& High) const {
  MakeValidRange(FNumZ, Low, High);
}

void TMat3D::Find(Integer LowCol, Integer HighCol, Integer LowRow, Integer HighRow,
                  Integer LowLayer, Integer HighLayer, double Value, Integer& ColIx, Integer& RowIx,
                  Integer& LayerIx) const {
  // Finds the element nearest to Value inside the clamped window. The strict comparison keeps the
  // first hit in column, row, layer order on ties. An element whose distance is NaN never wins,
  // and if no element beats the start value all three indices stay 0.
  ColIx = RowIx = LayerIx = 0;
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  MakeValidLayerRange(LowLayer, HighLayer);
  double best = static_cast<double>(uc_MaxDouble);
  for (Integer x = LowCol; x <= HighCol; ++x)
    for (Integer y = LowRow; y <= HighRow; ++y)
      for (Integer z = LowLayer; z <= HighLayer; ++z) {
        const double d = std::fabs(FData[Index(x, y, z)] - Value);
        if (d < best) {
          best = d;
          ColIx = x;
          RowIx = y;
          LayerIx = z;
        }
      }
}

void TMat3D::MinMax(Integer LowCol, Integer HighCol, Integer LowRow, Integer HighRow,
                    Integer LowLayer, Integer HighLayer, double& Minimum, double& Maximum) const {
  // Both bounds start at opposite extremes, so the first visited element replaces them.
  Minimum = static_cast<double>(uc_MaxReal);
  Maximum = -static_cast<double>(uc_MaxReal);
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  MakeValidLayerRange(LowLayer, HighLayer);
  // Progress is counted per (column, row) pair, not per element. With 250 pairs the step is 3, and
  // ProgressStep fires 83 times.
  const Int64 pairs = static_cast<Int64>(HighCol - LowCol + 1) * (HighRow - LowRow + 1);
  const Int64 step = pairs / 100 + 1;
  Int64 count = 0;
  for (Integer x = LowCol; x <= HighCol; ++x)
    for (Integer y = LowRow; y <= HighRow; ++y) {
      for (Integer z = LowLayer; z <= HighLayer; ++z) {
        const double v = FData[Index(x, y, z)];
        if (v < Minimum) Minimum = v;
        if (v > Maximum) Maximum = v;
      }
      if (++count % step == 0) ProgressStep();
    }
}

// Expects ranges that are already clamped. It collects the window with columns outermost and
// layers innermost. It reserves the exact count first, so an allocation failure comes out as the
// matrix error.
std::vector<double> TMat3D::WindowValues(Integer lc, Integer hc, Integer lr, Integer hr, Integer ll,
                                         Integer hl) const {
  std::vector<double> x;
  try {
    x.reserve(static_cast<std::size_t>(hc - lc + 1) * (hr - lr + 1) * (hl - ll + 1));
  } catch (const std::bad_alloc&) {
    RaiseNoMemory();
  }
  for (Integer c = lc; c <= hc; ++c)
    for (Integer r = lr; r <= hr; ++r)
      for (Integer z = ll; z <= hl; ++z) x.push_back(FData[Index(c, r, z)]);
  return x;
}

double TMat3D::Percentile(double prob, Integer LowCol, Integer HighCol, Integer LowRow,
                          Integer HighRow, Integer LowLayer, Integer HighLayer) const {
  // The exact percentile copies every element of the clamped window before ranking, so memory
  // grows with the window.
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  MakeValidLayerRange(LowLayer, HighLayer);
  std::vector<double> x = WindowValues(LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer);
  return RankPercentile(x.data(), static_cast<Int64>(x.size()), prob);
}

double TMat3D::Percentile(double prob, Integer LowCol, Integer HighCol, Integer LowRow,
                          Integer HighRow, Integer LowLayer, Integer HighLayer,
                          Integer SampleSize) const {
  // The bounds are clamped on copies, so the fallback call below gets the caller's original bounds
  // and clamps them itself.
  Integer lc = LowCol, hc = HighCol, lr = LowRow, hr = HighRow, ll = LowLayer, hl = HighLayer;
  MakeValidColRange(lc, hc);
  MakeValidRowRange(lr, hr);
  MakeValidLayerRange(ll, hl);
  const Int64 n = static_cast<Int64>(hc - lc + 1) * (hr - lr + 1) * (hl - ll + 1);
  // A SampleSize that is not positive, or not smaller than the window, falls back to ranking the
  // whole window.
  if (SampleSize <= 0 || SampleSize >= n)
    return Percentile(prob, LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer);
  // Each draw picks column, row and layer independently, so the same element can be drawn more
  // than once. RankPercentile then ranks SampleSize draws.
  std::vector<double> draws = DrawSample(this, SampleSize, [&] {
    const Integer c = lc + Random(hc - lc + 1);
    const Integer r = lr + Random(hr - lr + 1);
    const Integer z = ll + Random(hl - ll + 1);
    return FData[Index(c, r, z)];
  });
  return RankPercentile(draws.data(), SampleSize, prob);
}

void TMat3D::CopyLayerToMatrix(TMatrix* DestMat, Integer LowCol, Integer HighCol, Integer LowRow,
                               Integer HighRow, Integer Layer) const {
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  // The layer is checked before DestMat, so a bad layer throws even when the destination is null.
  // Column and row bounds are clamped rather than checked.
  if (Layer < 1 || Layer > FNumZ)
    throw ESDLMatrixError(ComponentErrorMessage(this, "specified layer beyond data range"));
  if (DestMat == nullptr) return;
  // The destination takes the size of the window and is filled starting at (1,1).
  DestMat->Resize(HighCol - LowCol + 1, HighRow - LowRow + 1);
  for (Integer c = LowCol; c <= HighCol; ++c)
    for (Integer r = LowRow; r <= HighRow; ++r)
      DestMat->SetVal(c - LowCol + 1, r - LowRow + 1, FData[Index(c, r, Layer)]);
}

void TMat3D::CopyMatrixToLayer(const TMatrix* SrcMat, Integer SrcLowCol, Integer SrcHighCol,
                               Integer SrcLowRow, Integer SrcHighRow, Integer Layer,
                               Integer LayLowCol, Integer LayLowRow) {
  if (Layer < 1 || Layer > FNumZ)
    throw ESDLMatrixError(ComponentErrorMessage(this, "specified layer beyond data range"));
  if (SrcMat == nullptr) return;
  // Source bounds are used as given. Each source cell is shifted by (LayLowCol-SrcLowCol,
  // LayLowRow-SrcLowRow), and cells that land outside this matrix are dropped.
  for (Integer c = SrcLowCol; c <= SrcHighCol; ++c)
    for (Integer r = SrcLowRow; r <= SrcHighRow; ++r) {
      // The offsets are summed in Int64, so extreme positions cannot overflow Integer before the
      // range test.
      const Int64 x = Int64{c} + LayLowCol - SrcLowCol;
      const Int64 y = Int64{r} + LayLowRow - SrcLowRow;
      if (x >= 1 && x <= FNumX && y >= 1 && y <= FNumY)
        FData[Index(static_cast<Integer>(x), static_cast<Integer>(y), Layer)] =
            SrcMat->GetVal(c, r);
    }
}

void TMat3D::Clone(const TMat3D* MatSource) {
  // A null source or a self-clone does nothing and sends no notification.
  if (MatSource == nullptr || MatSource == this) return;
  {
    // OnChange is silenced only for the Resize. The single Changed after the data copy then
    // reports the finished clone.
    TSilentEvent<TNotifyEvent> silent(OnChange);
    Resize(MatSource->FNumX, MatSource->FNumY, MatSource->FNumZ);
  }
  FData = MatSource->FData;
  Changed();
}

String TMat3D::CRCofData() const {
  TLaneDigest<8> d;
  // Only the element values are fed in, in storage order, and the sizes are not. Two shapes
  // holding the same values in the same order give the same text.
  for (double v : FData) d.Add(v);
  return d.Text();
}

// ---- XML -----------------------------------------------------------------------------------

String TMat3D::XmlDocument(bool CreateHeader, const String& DataID) const {
  // Cells are written with columns innermost and layers outermost. Cells that IsOmittedCell
  // rejects produce no line. A non-empty DataID overrides FDataID for this document only.
  const Integer sizes[3] = {FNumX, FNumY, FNumZ};
  String doc = XmlDocumentHead(CreateHeader, "TMat3D", kVersion, kDim,
                               DataID.empty() ? FDataID : DataID, sizes);
  for (Integer z = 1; z <= FNumZ; ++z)
    for (Integer y = 1; y <= FNumY; ++y)
      for (Integer x = 1; x <= FNumX; ++x) {
        const double v = FData[Index(x, y, z)];
        if (IsOmittedCell(v)) continue;
        doc += "<cell ix=\"" + IntToStr(x) + "\" iy=\"" + IntToStr(y) + "\" iz=\"" + IntToStr(z) +
               "\">" + MatrixCellText(v) + "</cell>\r\n";
      }
  return doc + kXmlDocumentEnd;
}

void TMat3D::WriteToXMLStream(TStream& OutStream, bool CreateHeader, const String& DataID) {
  WriteStringStream(OutStream, XmlDocument(CreateHeader, DataID));
}

void TMat3D::WriteToOpenXMLFile(TTextFile& TextFile, bool CreateHeader, const String& DataID) {
  TextFile.Write(XmlDocument(CreateHeader, DataID));
}

void TMat3D::SaveAsXMLFile(const String& FName, const String& DataID) {
  SaveXmlDocument(FName, XmlDocument(true, DataID));
}

Integer TMat3D::ProcessXmlTag(Integer xmlTag, const String& Attribs, const String& Contents) {
  // Returns 0 to go on, 1 at the matrix end tag, and -1 for an unknown tag or an announced size
  // that does not fit. The size tag is consumed here before the switch.
  if (TakeAnnouncedSize(xmlTag, Contents, FXmlSize, kDim)) return 0;
  // The document's matrix has the size it announces (below 1 read as 1) and 0 wherever it has
  // no cell (the writer leaves zeros out): that size is taken, every element 0, at the first
  // cell, or at the end of a document without cells.
  const Integer nx = std::max<Integer>(FXmlSize[0], 1);
  const Integer ny = std::max<Integer>(FXmlSize[1], 1);
  const Integer nz = std::max<Integer>(FXmlSize[2], 1);
  // fits is worked out for every tag but only checked before the one resize.
  const bool fits = XmlElementsFit({nx, ny, nz});
  switch (xmlTag) {
    case xmlMatBegin: return 0;
    case xmlMatCell: {
      if (FirstCell) {
        FirstCell = false;
        if (!fits) return -1;
        ResizeAndClear(nx, ny, nz);
      }
      // Indices come from the ix, iy and iz attributes that XmlDocument writes.
      SetVal(IntAfter(Attribs, "ix=\""), IntAfter(Attribs, "iy=\""), IntAfter(Attribs, "iz=\""),
             MatrixCellValue(Contents));
      return 0;
    }
    case xmlMatEnd:
      if (FirstCell) {
        if (!fits) return -1;
        ResizeAndClear(nx, ny, nz);
      }
      return 1;
    default: return -1;
  }
}

void TMat3D::StartXmlDocument(const String& ID) {
  // Seeds the expected size with the present shape. A document without a size tag therefore keeps
  // that shape, though it is still cleared at the first cell or at the end tag. FirstCell is not
  // reset here.
  FDataID = ID;
  FXmlSize[0] = FNumX;
  FXmlSize[1] = FNumY;
  FXmlSize[2] = FNumZ;
}

bool TMat3D::ReadFromXMLStream(TStream& InStream, const String& DataID) {
  // kDim tells the shared reader to expect three sizes.
  return TMatrixAccess::ReadXmlStream(*this, InStream, kDim, DataID);
}

bool TMat3D::ReadFromOpenXMLFile(TTextFile& TextFile, const String& DataID) {
  return TMatrixAccess::ReadXmlTextFile(*this, TextFile, kDim, DataID);
}

bool TMat3D::LoadFromXMLFile(const String& FName, const String& DataID) {
  return TMatrixAccess::LoadXmlFile(*this, FName, kDim, DataID);
}

// ---- TMatrix from one layer of a 3-D matrix ------------------------------------------------

void TMatrix::CopyFrom(const TMat3D* MatSource, Integer SourceColLo, Integer SourceRowLo,
                       Integer SourceColHi, Integer SourceRowHi, Integer SourceLayer,
                       Integer DestCol, Integer DestRow) {
  // A null source copies nothing.
  if (MatSource == nullptr) return;
  // The layer is clamped instead of checked. Layer 0 reads layer 1, and layer 9 on a source with 4
  // layers reads layer 4.
  const Integer layer = std::min(std::max<Integer>(SourceLayer, 1), MatSource->NrOfLayers());
  // Clipping and placement of the window are left to CopyWindowInto. The lambda reads single
  // elements from the chosen layer.
  CopyWindowInto(*this, MatSource->NrOfColumns(), MatSource->NrOfRows(), SourceColLo, SourceRowLo,
                 SourceColHi, SourceRowHi, DestCol, DestRow,
                 [MatSource, layer](Integer c, Integer r) { return MatSource->GetVal(c, r, layer); });
}
