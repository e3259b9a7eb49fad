#pragma once
// The tag list of the matrix classes' XML readers (TMatrix::ProcessXmlTag takes one of these).

#include <cmath>
#include <initializer_list>

#include "DOV_sdlbase.h"

enum TMatXmlTag {
  xmlMatNumCols,
  xmlMatNumRows,
  xmlMatNumLayers,
  xmlMatNumTimeSlots,
  xmlMatCell,
  xmlMatBegin,
  xmlMatEnd,
  xmlInvalid
};
// Indexed by TMatXmlTag; the last entry is the tag readers' sentinel.
extern const TStrArray MatXmlTags;

// What a document may cost. A document's reader weighs the object the document announces
// before it sizes anything: a matrix document may announce at most MaxXmlMatrixElements
// elements, and no document may make its reader take more than MaxXmlDocumentBytes (512 MiB,
// the values of the largest matrix) beyond the text it holds. A reader refuses a larger one
// with its failure status (false) before it sizes anything.
inline constexpr Int64 MaxXmlMatrixElements = Int64{1} << 26;
inline constexpr Int64 MaxXmlDocumentBytes = MaxXmlMatrixElements * Int64{sizeof(double)};

// True when the extents of a matrix a document announces (each at least 1) make no more than
// MaxXmlMatrixElements elements; any 32-bit extents, without overflow.
inline bool XmlElementsFit(std::initializer_list<Integer> Extents) {
  long double n = 1;
  for (const Integer e : Extents) n *= e;
  return n <= static_cast<long double>(MaxXmlMatrixElements);
}

// The cell values of the matrix documents. A document lists every value but +0 (the readers
// start from zeros), so -0 is written too; values are written in their exact text
// (RoundTripFloatText: NaN and the infinities included) and read back bit for bit. A cell whose
// text is no such value is read as the decimal scanner reads it (leading number, else 0).
inline bool IsOmittedCell(double v) { return v == 0 && !std::signbit(v); }
String MatrixCellText(double v);
double MatrixCellValue(const String& Contents);
