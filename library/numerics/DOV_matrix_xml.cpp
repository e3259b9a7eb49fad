// The XML document of TMatrix: the envelope with dim="2", numcols, numrows and one cell element
// per non-zero value, rows outer and columns inner.

#include "DOV_math1.h"
#include "DOV_matrix.h"
#include "DOV_matrix_io.h"
#include "DOV_matrix_xml.h"
#include "DOV_streams.h"
#include "DOV_xmlenvelope.h"
#include "SysUtils.h"
#include "TextFile.h"

const TStrArray MatXmlTags = {"numcols", "numrows", "numplanes", "numtimeslots",
                              "cell",    "matrix",  "/matrix",   "invalidtag"};

using namespace dov_matrix;

namespace {

constexpr const char* kVersion = "6.0";
constexpr Integer kDim = 2;
constexpr Integer kDotOnly = 1;  // ScanFPNum's decimal separator "."

}  // namespace

String MatrixCellText(double v) { return RoundTripFloatText(v); }

double MatrixCellValue(const String& Contents) {
  double v = 0;
  if (ScanRoundTripFloat(Contents, v)) return v;
  Integer pos = 1;
  return ScanFPNum(Contents, true, kDotOnly, pos);
}

String TMatrix::XmlDocument(bool CreateHeader, const String& DataID) const {
  const Integer sizes[2] = {FNCol, FNRow};
  String doc = XmlDocumentHead(CreateHeader, "TMatrix", kVersion, kDim,
                               DataID.empty() ? FDataID : DataID, sizes);
  for (Integer r = 1; r <= FNRow; ++r)
    for (Integer c = 1; c <= FNCol; ++c) {
      const double v = GetVal(c, r);
      if (IsOmittedCell(v)) continue;
      doc += "<cell ix=\"" + IntToStr(c) + "\" iy=\"" + IntToStr(r) + "\">" + MatrixCellText(v) +
             "</cell>\r\n";
    }
  return doc + kXmlDocumentEnd;
}

void TMatrix::WriteToXMLStream(TStream& OutStream, bool CreateHeader, const String& DataID) {
  WriteStringStream(OutStream, XmlDocument(CreateHeader, DataID));
}

void TMatrix::WriteToOpenXMLFile(TTextFile& TextFile, bool CreateHeader, const String& DataID) {
  TextFile.Write(XmlDocument(CreateHeader, DataID));
}

void TMatrix::SaveAsXMLFile(const String& FName, const String& DataID) {
  SaveXmlDocument(FName, XmlDocument(true, DataID));
}

Integer TMatrix::ProcessXmlTag(Integer xmlTag, const String& Attribs, const String& Contents) {
  if (TakeAnnouncedSize(xmlTag, Contents, FXmlSize, kDim)) return 0;
  // The document's matrix has the size it announces and 0 wherever it has no cell (the writer
  // leaves zeros out): that size is taken, every element 0, at the first cell. Resize keeps the
  // values inside both extents and gives zeros elsewhere, so only those values are cleared,
  // page by page where they are held.
  auto takeSize = [&](Integer nc, Integer nr) {
    const Integer keptCols = std::min(nc, FNCol), keptRows = std::min(nr, FNRow);
    Resize(nc, nr);
    if (keptCols < 1 || keptRows < 1) return;
    for (std::size_t c = 0; c < static_cast<std::size_t>(keptCols); ++c)
      FData.Clear(c * FAllocRows, static_cast<std::size_t>(keptRows));
  };
  switch (xmlTag) {
    case xmlMatBegin: return 0;
    case xmlMatCell: {
      if (FirstCell) {
        FirstCell = false;
        const Integer nc = std::max<Integer>(FXmlSize[0], 1);
        const Integer nr = std::max<Integer>(FXmlSize[1], 1);
        if (!XmlElementsFit({nc, nr})) return -1;
        takeSize(nc, nr);
      }
      const Integer c = IntAfter(Attribs, "ix=\"");
      const Integer r = IntAfter(Attribs, "iy=\"");
      if (c < 1 || c > FNCol || r < 1 || r > FNRow) return 0;
      ColumnPtr(c)[r - 1] = MatrixCellValue(Contents);
      return 0;
    }
    case xmlMatEnd:
      // A document without cells still gives the matrix its announced size, all zeros (a
      // matrix without columns or rows, as the writer writes one, included).
      if (FirstCell) {
        const Integer nc = std::max<Integer>(FXmlSize[0], 0);
        const Integer nr = std::max<Integer>(FXmlSize[1], 0);
        // The block of a matrix without columns or rows still holds one of each.
        if (!XmlElementsFit({std::max<Integer>(nc, 1), std::max<Integer>(nr, 1)})) return -1;
        takeSize(nc, nr);
      }
      return 1;
    default: return -1;
  }
}

void TMatrix::StartXmlDocument(const String& ID) {
  FDataID = ID;
  FXmlSize[0] = FNCol;
  FXmlSize[1] = FNRow;
}

bool TMatrix::ReadFromXMLStream(TStream& InStream, const String& DataID) {
  return TMatrixAccess::ReadXmlStream(*this, InStream, kDim, DataID);
}

bool TMatrix::ReadFromOpenXMLFile(TTextFile& TextFile, const String& DataID) {
  return TMatrixAccess::ReadXmlTextFile(*this, TextFile, kDim, DataID);
}

bool TMatrix::LoadFromXMLFile(const String& FName, const String& DataID) {
  return TMatrixAccess::LoadXmlFile(*this, FName, kDim, DataID);
}
