// The data table's XML document: writers to a stream, an open text file and a named file;
// readers from a stream, a string and a text file. The tag readers compare only the tail of
// the text they collect with the closing tag, and a section is read only where it belongs (in
// the document, once), so reading is linear in the document's size.

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "DOV_datatable.h"
#include "DOV_math1.h"
#include "DOV_matrix_common.h"
#include "DOV_matrix_xml.h"
#include "DOV_streams.h"
#include "DOV_textsave.h"
#include "DOV_stringl.h"
#include "DOV_utf8.h"
#include "DOV_xmlenvelope.h"
#include "SysUtils.h"
#include "TextFile.h"

namespace {

constexpr const char* kRootTag = "datatable";
constexpr const char* kVersion = "1.0";

// The readers' tags, indexed by their position; the last entry is the sentinel.
enum TDTxmlTag {
  xmlDataTableId,
  xmlDataTableEndId,
  xmlComment,
  xmlSize,
  xmlColNames,
  xmlRowNames,
  xmlColAttrib,
  xmlRowAttrib,
  xmlColId,
  xmlRowId,
  xmlDataCells,
  xmlCellID,
  xmlVarType,
  xmlVarIdentifier,
  xmlDTInvalid
};
const TStrArray TDTxmlTags = {"datatable", "/datatable", "comment",   "size", "colnames",
                              "rownames",  "colattrib",  "rowattrib", "col",  "row",
                              "datacells", "cell",       "vardef",    "idf",  "invalid"};

// Enclosing contexts of a tag; a positive context is the column of a vardef.
constexpr Integer kInDocument = 0;
constexpr Integer kInColNames = -1;
constexpr Integer kInRowNames = -2;
constexpr Integer kInColAttrib = -3;
constexpr Integer kInRowAttrib = -4;
constexpr Integer kInDataCells = -5;

// An integer attribute by the strict conversion (EConvertError for anything else); Absent
// when the attribute is missing and a default is allowed.
Integer IntAttr(const String& Attribs, const char* Name) {
  return StrToInt(ScanForXMLAttrib(Attribs, Name));
}

String Lower(const char* s) { return LowerCase(s); }

// A text element's contents as the writer had them: UTF-8 (a stream written by an earlier
// version holds Latin-1 bytes, which read as their characters), escapes turned back.
String TextOfContents(const String& Contents) { return XMLTextValue(utf8::FromBytes(Contents)); }

}  // namespace

// ---- writing -------------------------------------------------------------------------------

namespace {

// The memory the readers take for the document of the table (what XmlMayAllocate counts): the
// table's storage, the comment's text, the names beyond their fixed size and the identifiers.
long double ReadingBytes(const TDataTable& T, const String& Comment);

// The text of a cell, or empty where the writer cannot write it (a number cell whose value is
// not finite).
String CellText(const TDataTable& T, Integer c, Integer r, Integer Precision) {
  const double v = T.GetElem(c, r);
  const Byte state = T.GetCellState(c, r);
  // In the run-time's form where that holds the value, else in its shortest exact digits.
  String text = TableFloatText(v, 12, Precision);
  // A number that is not finite has no text here; a cell that holds no number keeps what it
  // has in the exact form, which the reader takes.
  if (text.empty() && (state & (csNoNumber | csEmpty)) != 0) text = RoundTripFloatText(v);
  return text;
}

// What the writers refuse, before they write a byte: a number cell whose value is not finite,
// and a table whose reading would take more than a document may make its reader take.
void CheckWritable(TDataTable& T, const String& Comment) {
  const Integer nc = T.NrOfColumns(), nr = T.NrOfRows();
  const long double bytes = ReadingBytes(T, Comment);
  if (bytes > static_cast<long double>(MaxXmlDocumentBytes))
    throw ESDLDataTableError(ComponentErrorMessage(
        &T, "cannot write the table of " + IntToStr(nc) + " columns and " + IntToStr(nr) +
                " rows as an XML document: reading it back would take " +
                IntToStr(static_cast<Int64>(std::ceil(bytes / (1 << 20)))) +
                " MiB, beyond the " + IntToStr(MaxXmlDocumentBytes >> 20) +
                " MiB a document may make its reader take"));
  for (Integer r = 1; r <= nr; ++r)
    for (Integer c = 1; c <= nc; ++c)
      if ((T.GetCellState(c, r) & (csNoNumber | csEmpty)) == 0 && !std::isfinite(T.GetElem(c, r)))
        throw ESDLDataTableError(
            ComponentErrorMessage(&T, "cannot write cell (column " + IntToStr(c) + ", row " +
                                          IntToStr(r) + "): its value is not a finite number"));
}

// Writes the document in pieces of about ChunkBytes through Write: the memory taken is that of
// one piece, whatever the table's size.
void WriteDocument(TDataTable& T, bool CreateHeader, Integer Precision, const String& DataID,
                   const String& Comment, const std::function<void(const String&)>& Write) {
  constexpr std::size_t ChunkBytes = 1 << 20;
  String doc;
  auto flush = [&](bool Always) {
    if (doc.size() >= ChunkBytes || (Always && !doc.empty())) {
      Write(doc);
      doc.clear();
    }
  };
  if (CreateHeader) doc += String(XMLDeclarationLine) + "\r\n";
  doc += "\r\n" + XMLRootLine(kRootTag, kVersion, 0, DataID) + "\r\n";
  doc += XMLCommentLine("TDataTable") + "\r\n";
  doc += "<comment>" + XMLText(Comment) + "</comment>\r\n";
  const Integer nc = T.NrOfColumns(), nr = T.NrOfRows();
  doc += "<size cols=\"" + IntToStr(nc) + "\" rows=\"" + IntToStr(nr) + "\" />\r\n";
  doc += "<colnames default=\"\">\r\n";
  for (Integer c = 1; c <= nc; ++c, flush(false))
    if (const String& n = T.GetColName(c); !n.empty())
      doc += "<col ix=\"" + IntToStr(c) + "\">" + XMLText(n) + "</col>\r\n";
  doc += "</colnames>\r\n<rownames default=\"\">\r\n";
  for (Integer r = 1; r <= nr; ++r, flush(false))
    if (const String& n = T.GetRowName(r); !n.empty())
      doc += "<row ix=\"" + IntToStr(r) + "\">" + XMLText(n) + "</row>\r\n";
  doc += "</rownames>\r\n<colattrib default=\"0\">\r\n";
  for (Integer c = 1; c <= nc; ++c, flush(false))
    if (T.GetColAttrib(c) != 0)
      doc += "<col ix=\"" + IntToStr(c) + "\">" + IntToStr(T.GetColAttrib(c)) + "</col>\r\n";
  doc += "</colattrib>\r\n<rowattrib default=\"0\">\r\n";
  for (Integer r = 1; r <= nr; ++r, flush(false))
    if (T.GetRowAttrib(r) != 0)
      doc += "<row ix=\"" + IntToStr(r) + "\">" + IntToStr(T.GetRowAttrib(r)) + "</row>\r\n";
  doc += "</rowattrib>\r\n<datacells default=\"0\">\r\n";
  for (Integer r = 1; r <= nr; ++r)
    for (Integer c = 1; c <= nc; ++c, flush(false)) {
      const double v = T.GetElem(c, r);
      const Byte state = T.GetCellState(c, r);
      if (v == 0 && !std::signbit(v) && state == 0) continue;  // the reader starts from +0
      doc += "<cell col=\"" + IntToStr(c) + "\" row=\"" + IntToStr(r) + "\"";
      if (state != 0) doc += " state=\"" + IntToStr(state) + "\"";
      // A number beside the identifiers of its column.
      if (T.HoldsNumber(c, r) &&
          (T.GetMScaleType(c) == stNominal || T.GetMScaleType(c) == stOrdinal))
        doc += " kind=\"number\"";
      doc += ">" + CellText(T, c, r, Precision) + "</cell>\r\n";
    }
  doc += "</datacells>\r\n";
  bool allInterval = true;
  for (Integer c = 1; c <= nc; ++c) allInterval = allInterval && T.GetMScaleType(c) == stInterval;
  if (!allInterval)
    for (Integer c = 1; c <= nc; ++c, flush(false)) {
      const TMScaleType t = T.GetMScaleType(c);
      doc += "<vardef col=\"" + IntToStr(c) + "\" type=\"" + Lower(MScaleTypeNames[t]) + "\">\r\n";
      if (t == stUnknown || t == stNominal || t == stOrdinal)
        for (Integer k = 1; k <= MaxNominalIDs; ++k)
          if (const String id = T.GetNominalID(c, k); !id.empty())
            doc += "<idf ix=\"" + IntToStr(k) + "\">" + XMLText(id) + "</idf>\r\n";
      doc += "</vardef>\r\n";
    }
  doc += "</datatable>\r\n";
  flush(true);
}

String CommentWithoutLineFeeds(const String& C) {
  String s = C;
  for (auto& ch : s)
    if (ch == '\n') ch = ' ';
  return s;
}
}  // namespace

void TDataTable::WriteToXMLStream(TStream& OutStream, bool CreateHeader, Integer Precision,
                                  const String& DataID) {
  FComment = CommentWithoutLineFeeds(FComment);
  CheckWritable(*this, FComment);
  // The same bytes as the file forms: the text's UTF-8.
  WriteDocument(*this, CreateHeader, Precision, DataID, FComment,
                [&](const String& Piece) { OutStream.WriteString(Piece); });
}

void TDataTable::WriteToOpenXMLFile(TTextFile& TextFile, bool CreateHeader, Integer Precision,
                                    const String& DataID) {
  FComment = CommentWithoutLineFeeds(FComment);
  CheckWritable(*this, FComment);
  WriteDocument(*this, CreateHeader, Precision, DataID, FComment,
                [&](const String& Piece) { TextFile.Write(Piece); });
}

void TDataTable::SaveAsXMLFile(const String& FName, Integer Precision, const String& DataID) {
  FComment = CommentWithoutLineFeeds(FComment);
  CheckWritable(*this, FComment);
  SaveTextFileReplacing(FName, [&](TTextFile& f) {
    WriteDocument(*this, true, Precision, DataID, FComment,
                  [&](const String& Piece) { f.Write(Piece); });
  });
}

// ---- reading -------------------------------------------------------------------------------

namespace {
// The memory a text takes beyond its string (none while it fits in the string itself), with the
// allocator's own share.
long double HeldTextBytes(const String& Text) {
  return Text.size() <= String().capacity() ? 0.0L : static_cast<long double>(Text.size()) + 17;
}

long double ReadingBytes(const TDataTable& T, const String& Comment) {
  long double bytes = TDataTable::StorageBytes(T.NrOfColumns(), T.NrOfRows()) +
                      static_cast<long double>(XMLText(Comment).size());
  for (Integer c = 1; c <= T.NrOfColumns(); ++c) {
    bytes += HeldTextBytes(T.GetColName(c));
    const TMScaleType t = T.GetMScaleType(c);
    if (t == stNominal || t == stOrdinal)
      for (Integer k = 1; k <= MaxNominalIDs; ++k)
        if (!T.GetNominalID(c, k).empty()) bytes += TNominalIDSlots::SlotBytes;
  }
  for (Integer r = 1; r <= T.NrOfRows(); ++r) bytes += HeldTextBytes(T.GetRowName(r));
  return bytes;
}

String MiB(long double Bytes) { return IntToStr(static_cast<Int64>(std::ceil(Bytes / (1 << 20)))); }

String BeyondBound() {
  return " MiB, beyond the " + IntToStr(MaxXmlDocumentBytes >> 20) +
         " MiB a document may make its reader take";
}
}  // namespace

bool TDataTable::XmlMayAllocate(long double Bytes) {
  const long double total = StorageBytes(FNrOfCols, FNrOfRows) + FXmlAllocated + Bytes;
  if (total > MaxXmlDocumentBytes) {
    FXmlReadReport = "the document's table with its texts would take " + MiB(total) + BeyondBound();
    return false;
  }
  FXmlAllocated += Bytes;
  return true;
}

Integer TDataTable::ProcessXmlTag(Integer xmlTag, const String& Attribs, const String& Contents,
                                  const String& Default, Integer Context) {
  auto readInner = [&](Integer inner) {
    Integer pos = 1;
    String a, c;
    while (ProcessXmlTag(ReadNextTagInString(Contents, pos, TDTxmlTags, a, c), a, c,
                         ScanForXMLAttrib(a, "default"), inner) == 0) {}
  };
  // The document's own elements stand in the document, each section once. One inside a
  // section is dropped unread (its contents were collected once, by the tag reader); a
  // section met again ends the reading. So every byte is read a bounded number of times, and
  // no section sets the whole table more than once.
  if ((xmlTag >= xmlComment && xmlTag <= xmlRowAttrib) || xmlTag == xmlDataCells ||
      xmlTag == xmlVarType) {
    if (Context != kInDocument) return 0;
    if (xmlTag != xmlComment && xmlTag != xmlVarType) {
      const unsigned bit = 1u << xmlTag;
      if ((FXmlSectionsRead & bit) != 0) {
        FXmlReadReport = "the section <" + TDTxmlTags[static_cast<std::size_t>(xmlTag)] +
                         "> comes a second time";
        return -1;
      }
      FXmlSectionsRead |= bit;
    }
  }
  switch (xmlTag) {
    case xmlDataTableId: return 0;
    case xmlDataTableEndId: return 1;
    case xmlComment:
      if (!XmlMayAllocate(static_cast<long double>(Contents.size()))) return -1;
      FComment = TextOfContents(Contents);
      return 0;
    case xmlSize: {
      const Integer cols = IntAttr(Attribs, "cols"), rows = IntAttr(Attribs, "rows");
      // The table announced is weighed whole (its values and what every row and column
      // keeps) before anything is allocated: a few bytes must not ask for gigabytes.
      const long double bytes = StorageBytes(cols, rows) + FXmlAllocated;
      const String table = "the document announces a table of " + IntToStr(cols) +
                           " columns and " + IntToStr(rows) + " rows, which takes " + MiB(bytes);
      if (bytes > MaxXmlDocumentBytes) {
        FXmlReadReport = table + BeyondBound();
        return -1;
      }
      if (!SizeFitsInMemory(cols, rows)) {
        FXmlReadReport = table + " MiB, more memory than the program can have";
        return -1;
      }
      Resize(cols, rows);
      return 0;
    }
    case xmlColNames:
    case xmlRowNames: {
      const bool cols = xmlTag == xmlColNames;
      auto& names = cols ? FColName : FRowName;
      const String d = utf8::CutBytes(Default, MaxDTNameLength);
      // The default goes into every name: beyond the size a name holds in itself, each copy
      // takes memory of its own.
      if (!XmlMayAllocate(static_cast<long double>(names.size()) * HeldTextBytes(d))) return -1;
      for (auto& n : names) n = d;
      readInner(cols ? kInColNames : kInRowNames);
      return 0;
    }
    case xmlColAttrib:
    case xmlRowAttrib: {
      const bool cols = xmlTag == xmlColAttrib;
      const Integer d = StrToInt(Default);
      for (auto& a : cols ? FColAtt : FRowAtt) a = d;
      readInner(cols ? kInColAttrib : kInRowAttrib);
      return 0;
    }
    case xmlColId:
    case xmlRowId: {
      const bool cols = xmlTag == xmlColId;
      const Integer ix = IntAttr(Attribs, "ix");
      if (!(cols ? InsideCol(ix) : InsideRow(ix))) return 0;  // nothing outside the table
      const std::size_t i = static_cast<std::size_t>(ix - 1);
      if (Context == (cols ? kInColNames : kInRowNames)) {
        String n = utf8::CutBytes(TextOfContents(Contents), MaxDTNameLength);
        if (!XmlMayAllocate(HeldTextBytes(n))) return -1;
        (cols ? FColName : FRowName)[i] = std::move(n);
      } else if (Context == (cols ? kInColAttrib : kInRowAttrib))
        (cols ? FColAtt : FRowAtt)[i] = StrToInt(Contents);
      return 0;
    }
    case xmlDataCells: {
      // Every cell starts from the section's default, without a state; a default of 0 (the
      // writer's) takes no memory for the cells the document leaves out.
      NumericData->Fill(StrToInt(Default));
      FCState.Fill(0);
      FNumberCells.Fill(0);
      readInner(kInDataCells);
      return 0;
    }
    case xmlCellID: {
      const Integer c = IntAttr(Attribs, "col");
      const Integer r = IntAttr(Attribs, "row");
      const String st = ScanForXMLAttrib(Attribs, "state");
      const Integer state = st.empty() ? 0 : StrToInt(st);
      // Every value the writers write comes back as it was; any other text is no number. A
      // number cell takes what the writer writes of one, a finite number (ScanTableFloat); a
      // cell that holds no number may keep any value in its exact form.
      double v = 0;
      const bool number = (state & (csNoNumber | csEmpty)) == 0;
      if (!(number ? ScanTableFloat(Contents, v) : ScanRoundTripFloat(Contents, v)))
        throw EConvertError("'" + utf8::CutBytes(Contents, 40) + "' is not a " +
                            (number ? "finite" : "valid") + " number (cell at column " +
                            IntToStr(c) + ", row " + IntToStr(r) + ")");
      if (InsideCell(c, r)) {
        NumericData->ColumnPtr(c)[r - 1] = v;
        FCState[static_cast<std::size_t>(c - 1)][static_cast<std::size_t>(r - 1)] =
            static_cast<Byte>(state);
        SetHoldsNumber(c, r, ScanForXMLAttrib(Attribs, "kind") == "number");
      }
      return 0;
    }
    case xmlVarType: {
      const Integer c = IntAttr(Attribs, "col");
      const String t = LowerCase(ScanForXMLAttrib(Attribs, "type"));
      TMScaleType scale = stUnknown;
      if (t == "ratio")
        scale = stRatio;
      else if (t == "interval")
        scale = stInterval;
      else if (t == "nominal")
        scale = stNominal;
      else if (t == "ordinal")
        scale = stOrdinal;
      SetMScaleType(c, scale);
      if ((scale == stNominal || scale == stOrdinal) && InsideCol(c)) readInner(c);
      return 0;
    }
    case xmlVarIdentifier:
      if (Context > 0) {
        if (!XmlMayAllocate(TNominalIDSlots::SlotBytes)) return -1;
        SetNominalID(Context, IntAttr(Attribs, "ix"), TextOfContents(Contents));
      }
      return 0;
    default: return -1;  // the end of the text read (of a section's, or of the document)
  }
}

template <class ReadTag>
bool TDataTable::ReadXmlDocument(ReadTag readTag, const std::function<Integer()>& Percent) {
  Integer r = 0;
  {
    // The table's own change event waits for the end; it comes back on every path.
    dov_matrix::TSilentEvent<TNotifyEvent> silent(OnChange);
    FXmlSectionsRead = 0;
    FXmlAllocated = 0;
    FXmlReadReport.clear();
    String attribs, contents;
    try {
      do {
        PercDone(this, Percent());
        const Integer tag = readTag(attribs, contents);
        r = ProcessXmlTag(tag, attribs, contents, ScanForXMLAttrib(attribs, "default"),
                          kInDocument);
      } while (r == 0);
    } catch (const ESDLDataTableError& e) {
      r = -1;  // the memory for the table announced could not be had after all
      FXmlReadReport = e.Message;
    }
    if (r != 1 && FXmlReadReport.empty()) FXmlReadReport = "the document ends before </datatable>";
  }
  ChangedData();
  ChangedSetup();
  ChangedNames();
  ChangedAttrib();
  ChangedCellStates();
  return r == 1;
}

namespace {
Integer PercentOf(Int64 Pos, Int64 Size) {
  return Size <= 0 ? 100
                   : static_cast<Integer>(std::llround(100.0 * static_cast<double>(Pos) /
                                                       static_cast<double>(Size)));
}
}  // namespace

bool TDataTable::ReadFromXMLStream(TStream& InStream, const String& DataID) {
  String id;
  PercDone(this, PercentOf(InStream.Position(), InStream.Size()));
  if (!FindXMLRootInStream(InStream, kRootTag, 0, DataID, id)) return NoDocument(DataID);
  return ReadXmlDocument(
      [&](String& a, String& c) { return ReadNextTagInStream(InStream, TDTxmlTags, a, c); },
      [&] { return PercentOf(InStream.Position(), InStream.Size()); });
}

bool TDataTable::ReadFromXMLString(const String& InString, Integer& StartAt, const String& DataID) {
  String id;
  const Int64 size = static_cast<Int64>(InString.size());
  PercDone(this, PercentOf(StartAt, size));
  if (!FindXMLRootInString(InString, StartAt, kRootTag, 0, DataID, id)) return NoDocument(DataID);
  return ReadXmlDocument(
      [&](String& a, String& c) {
        return ReadNextTagInString(InString, StartAt, TDTxmlTags, a, c);
      },
      [&] { return PercentOf(StartAt, size); });
}

bool TDataTable::ReadFromOpenXMLFile(TTextFile& TextFile, const String& DataID) {
  String id;
  PercDone(this, PercentOf(TextFile.FilePos(), TextFile.FileSize()));
  if (!FindXMLRootInTextFile(TextFile, kRootTag, 0, DataID, id)) return NoDocument(DataID);
  return ReadXmlDocument(
      [&](String& a, String& c) { return ReadNextTagInTextFile(TextFile, TDTxmlTags, a, c); },
      [&] { return PercentOf(TextFile.FilePos(), TextFile.FileSize()); });
}

bool TDataTable::LoadFromXMLFile(const String& FName, const String& DataID) {
  try {
    TTextFile f(FName);
    f.Reset();
    return ReadFromOpenXMLFile(f, DataID);
  } catch (const Exception& e) {
    FXmlReadReport = e.Message;
    return false;
  }
}

bool TDataTable::NoDocument(const String& DataID) {
  FXmlReadReport = DataID.empty() ? String("no <datatable> document")
                                  : "no <datatable> document with the id \"" + DataID + "\"";
  return false;
}
