// TIntMatrix files: text window, 4-byte stream, block file of 1024 integers to a block, XML.
// Every reader checks what a header claims against what the source can still hold before it
// sizes the matrix; every file is closed on every path.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "DOV_intmatrix.h"
#include "DOV_matrix_common.h"
#include "DOV_matrix_io.h"
#include "DOV_matrix_xml.h"
#include "DOV_streams.h"
#include "DOV_textio.h"
#include "DOV_xmlenvelope.h"
#include "SysUtils.h"
#include "TextFile.h"

using namespace dov_matrix;

namespace {

// The version and kDim go into every XML document head; kDim also tells the shared XML readers how
// many announced sizes to expect.
constexpr const char* kVersion = "6.0";
constexpr Integer kDim = 2;

}  // namespace

// ---- text file -----------------------------------------------------------------------------

bool TIntMatrix::StoreOnFile(Integer LoC, Integer LoR, Integer HiC, Integer HiR,
                             const String& FileName) const {
  // Clamping comes before the header, so the header names the window whose values actually follow.
  MakeValidColRange(LoC, HiC);
  MakeValidRowRange(LoR, HiR);
  String text =
      IntToStr(LoR) + " " + IntToStr(HiR) + "\r\n" + IntToStr(LoC) + " " + IntToStr(HiC) + "\r\n";
  // Value lines are written only for a window starting at index 1 or above; otherwise the file
  // holds just the two bound lines.
  if (LoC >= 1 && LoR >= 1)
    for (Integer r = LoR; r <= HiR; ++r) {
      for (Integer c = LoC; c <= HiC; ++c) text += IntToStr(GetVal(c, r)) + " ";
      text += "\r\n";
    }
  return WriteFileReplacing(FileName, text);
}

bool TIntMatrix::LoadFromFile(const String& FileName, bool AdjustMatrixSize) {
  return LoadWindowText<Integer>(*this, FileName, AdjustMatrixSize, dov_textio::ReadInteger);
}

// ---- stream --------------------------------------------------------------------------------

void TIntMatrix::SaveToStream(TMemoryStream*& OutStream, Integer LoC, Integer LoR, Integer HiC,
                              Integer HiR) const {
  // A null pointer gets a new stream that the caller then owns, which is why the pointer is passed
  // by reference.
  if (OutStream == nullptr) OutStream = new TMemoryStream();
  MakeValidColRange(LoC, HiC);
  MakeValidRowRange(LoR, HiR);
  // The bytes are gathered in memory and written with one WriteBuffer call: four bounds, then the
  // window row by row. For example, a 2-column, 3-row window takes 16 + 24 = 40 bytes.
  std::string bytes;
  auto put = [&](Integer v) {
    unsigned char b[4];
    PutInt32(b, v);
    bytes.append(reinterpret_cast<const char*>(b), 4);
  };
  put(LoR);
  put(HiR);
  put(LoC);
  put(HiC);
  for (Integer r = LoR; r <= HiR; ++r)
    for (Integer c = LoC; c <= HiC; ++c) put(GetVal(c, r));
  OutStream->WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
}

void TIntMatrix::SaveToStream(TFileStream* OutStream, Integer LoC, Integer LoR, Integer HiC,
                              Integer HiR) const {
  // A null file stream writes nothing. Otherwise the bytes are built through the memory-stream
  // overload and copied across, and the temporary stream is deleted on both the normal and the
  // exception path.
  if (OutStream == nullptr) return;
  TMemoryStream* mem = new TMemoryStream();
  try {
    SaveToStream(mem, LoC, LoR, HiC, HiR);
    OutStream->WriteBuffer(mem->Memory(), mem->Size());
  } catch (...) {
    delete mem;
    throw;
  }
  delete mem;
}

bool TIntMatrix::LoadFromStream(TStream* InStream, bool AdjustMatrixSize) {
  constexpr std::size_t kLongintBytes = 4;
  // The 4-byte width and the two read callbacks let the shared window reader parse the layout
  // SaveToStream writes. A null stream gives false without reading.
  return InStream != nullptr && LoadWindowStream(*this, *InStream, kLongintBytes, AdjustMatrixSize,
                                                 ReadLongintBound, ReadLongintFromStream);
}

// ---- block file ----------------------------------------------------------------------------

void TIntMatrix::SaveBinary(const String& FName) {
  std::string bytes = NewBlockMatrixBytes<Integer>(this, FNCol, FNRow, FDataID);
  // Negative sizes count as 0. With total 0 the loop never runs, so the percentage division never
  // sees 0. With 250 elements, step is 2 and PercDone fires at every second element with
  // llround(count * 100 / 250).
  const Int64 total = static_cast<Int64>(std::max<Integer>(FNCol, 0)) * std::max<Integer>(FNRow, 0);
  const Int64 step = std::max<Int64>(1, total / 100);
  Int64 count = 0;
  // Values start after the first block, which the header occupies, and go column by column.
  auto* at = reinterpret_cast<unsigned char*>(bytes.data()) + kBlockSize;
  for (Integer c = 1; c <= FNCol; ++c)
    for (Integer r = 1; r <= FNRow; ++r) {
      PutInt32(at, GetVal(c, r));
      at += 4;
      if (++count % step == 0)
        PercDone(this,
                 static_cast<Integer>(std::llround(static_cast<double>(count) * 100 / total)));
    }
  // A failed write raises EInOutError instead of returning a result.
  if (!WriteFileReplacing(FName, bytes)) throw EInOutError("Cannot write file " + FName);
}

void TIntMatrix::LoadBinary(const String& FName) {
  TBlockHeader h;
  const std::vector<Integer> data = ReadBlockMatrix<Integer>(this, FName, h);
  // The matrix takes the header's size, then the values are set in the same column-outer order
  // SaveBinary wrote them, so data[i] lines up with (c, r).
  Resize(h.Word[0], h.Word[1]);
  FDataID = h.ID;
  const Int64 total = static_cast<Int64>(h.Word[0]) * h.Word[1];
  const Int64 step = std::max<Int64>(1, total / 100);
  Int64 count = 0;
  std::size_t i = 0;
  for (Integer c = 1; c <= h.Word[0]; ++c)
    for (Integer r = 1; r <= h.Word[1]; ++r) {
      SetVal(c, r, data[i++]);
      if (++count % step == 0)
        PercDone(this,
                 static_cast<Integer>(std::llround(static_cast<double>(count) * 100 / total)));
    }
}

bool TIntMatrix::ReadBinaryHeader(const String& FName, Integer& NrColumns, Integer& NrRows,
                                  String& DataID) const {
  return ReadBlockHeader2D(FName, NrColumns, NrRows, DataID);
}

// ---- XML -----------------------------------------------------------------------------------

String TIntMatrix::XmlDocument(bool CreateHeader, const String& DataID) const {
  const Integer sizes[2] = {FNCol, FNRow};
  String doc = XmlDocumentHead(CreateHeader, "TIntMatrix", kVersion, kDim,
                               DataID.empty() ? FDataID : DataID, sizes);
  auto cell = [&](Integer c, Integer r, Integer v) {
    doc += "<cell ix=\"" + IntToStr(c) + "\" iy=\"" + IntToStr(r) + "\">" + IntToStr(v) +
           "</cell>\r\n";
  };
  if (FSparse) {
    // The stored elements in the document's order: rows outer, columns inner.
    std::vector<TSpMatElemInt> e = SparseEntries();
    // A sorted copy is used because the store keeps column-major order, while the document lists
    // rows outer and columns inner, as the dense branch does.
    std::sort(e.begin(), e.end(), [](const TSpMatElemInt& a, const TSpMatElemInt& b) {
      return a.rowidx < b.rowidx || (a.rowidx == b.rowidx && a.colidx < b.colidx);
    });
    // Only non-zero values inside the current size become cells; the reader restores 0 everywhere
    // else.
    for (const auto& x : e)
      if (x.value != 0 && x.colidx <= FNCol && x.rowidx <= FNRow) cell(x.colidx, x.rowidx, x.value);
  } else {
    for (Integer r = 1; r <= FNRow; ++r)
      for (Integer c = 1; c <= FNCol; ++c)
        if (const Integer v = GetVal(c, r); v != 0) cell(c, r, v);
  }
  return doc + kXmlDocumentEnd;
}

void TIntMatrix::WriteToXMLStream(TStream& OutStream, bool CreateHeader, const String& DataID) {
  WriteStringStream(OutStream, XmlDocument(CreateHeader, DataID));
}

void TIntMatrix::WriteToOpenXMLFile(TTextFile& TextFile, bool CreateHeader, const String& DataID) {
  TextFile.Write(XmlDocument(CreateHeader, DataID));
}

void TIntMatrix::SaveAsXMLFile(const String& FName, const String& DataID) {
  // The file form always carries the header; the stream and open-file forms leave that choice to
  // the caller.
  SaveXmlDocument(FName, XmlDocument(true, DataID));
}

Integer TIntMatrix::ProcessXmlTag(Integer xmlTag, const String& Attribs, const String& Contents) {
  // Tags that TakeAnnouncedSize handles only record the announced size in FXmlSize and return 0.
  if (TakeAnnouncedSize(xmlTag, Contents, FXmlSize, kDim)) return 0;
  // The document's matrix has the size it announces and 0 wherever it has no cell: that size
  // is taken, every element 0 (a sparse matrix emptied), at the first cell. Cells are checked
  // against it, not against NrOfColumns/NrOfRows, which a sparse matrix keeps at the highest
  // cell set so far.
  const Integer nc = std::max<Integer>(FXmlSize[0], FSparse ? 0 : 1);
  const Integer nr = std::max<Integer>(FXmlSize[1], FSparse ? 0 : 1);
  // A dense matrix needs at least 1 x 1, so an announced 0 becomes 1 for it, while a sparse one
  // may stay 0. For example, an announced 0 x 5 gives dense 1 x 5 and sparse 0 x 5.
  auto takeSize = [&] {
    Resize(nc, nr);
    Fill(0);
  };
  switch (xmlTag) {
    case xmlMatBegin: return 0;
    case xmlMatCell: {
      if (FirstCell) {
        FirstCell = false;
        // If XmlElementsFit rejects the size, -1 ends the read before anything is resized.
        if (!FSparse && !XmlElementsFit({nc, nr})) return -1;
        takeSize();
      }
      const Integer c = IntAfter(Attribs, "ix=\"");
      const Integer r = IntAfter(Attribs, "iy=\"");
      // Cells outside the announced size are skipped, and 0 lets the read go on.
      if (c < 1 || c > nc || r < 1 || r > nr) return 0;
      SetVal(c, r, LeadingInteger(Contents));
      return 0;
    }
    case xmlMatEnd:
      // When cells were seen, only a sparse matrix still needs the announced size, since SetVal
      // raised its sizes only to the highest cell. When none were seen, a dense matrix takes zeros
      // only if the announced size is at least 1 x 1. A return of 1 marks the document's end.
      if (!FirstCell) {
        if (FSparse) Resize(nc, nr);  // the announced size, beyond the highest cell
      } else if (FSparse || (FXmlSize[0] >= 1 && FXmlSize[1] >= 1)) {
        if (!FSparse && !XmlElementsFit({nc, nr})) return -1;
        takeSize();  // a document without cells: a matrix of zeros
      }
      return 1;
    // Any other tag returns -1.
    default: return -1;
  }
}

void TIntMatrix::StartXmlDocument(const String& ID) {
  FDataID = ID;
  // FXmlSize starts at the present size, so a document that announces no size keeps it.
  FXmlSize[0] = FNCol;
  FXmlSize[1] = FNRow;
}

bool TIntMatrix::ReadFromXMLStream(TStream& InStream, const String& DataID) {
  // TMatrixAccess is a friend, so the shared readers can reach the matrix's private XML state.
  return TMatrixAccess::ReadXmlStream(*this, InStream, kDim, DataID);
}

bool TIntMatrix::ReadFromOpenXMLFile(TTextFile& TextFile, const String& DataID) {
  return TMatrixAccess::ReadXmlTextFile(*this, TextFile, kDim, DataID);
}

bool TIntMatrix::LoadFromXMLFile(const String& FName, const String& DataID) {
  return TMatrixAccess::LoadXmlFile(*this, FName, kDim, DataID);
}
