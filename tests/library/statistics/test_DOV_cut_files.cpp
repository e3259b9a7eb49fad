// Every file the library writes in a format of its own that announces what follows (a count of
// rows or values in its header, a closing line or tag, a block's size), cut at every length:
// the reader refuses the cut (its failure status, false, or an exception of the kind it
// documents) or reads back exactly what was written. A cut is never taken short: not the last
// value cut inside its digits, not a section without its closing line.
//
// Each format's reader turns what it read into one comparable text (values by their bits,
// names, scale types, identifiers), and so does the object that was written. The CSV export
// and the matrix's header-less text (AutoDetect) announce nothing: a cut of them is another
// file of the same form, so they are not in the sweep.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes.h"
#include "DOV_datatable.h"
#include "DOV_dstruct.h"
#include "DOV_dstruct_typed.h"
#include "DOV_intmatrix.h"
#include "DOV_math2.h"
#include "DOV_matrix.h"
#include "DOV_matrix3d.h"
#include "DOV_matrix4d.h"
#include "DOV_statis_pls.h"
#include "DOV_vector.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "TextFile.h"

namespace {

// Infinities, a NaN and the smallest positive subnormal double go into the written data, so a
// writer or reader that loses or rounds special values shows up in the bit-by-bit comparison.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kSubnormal = 4.9406564584124654e-324;

// A value by its bits (every NaN alike: the formats keep no payload).
std::string Bits(double v) {
  // Every NaN maps to the same text, so a NaN that comes back with another sign or payload does
  // not count as a difference.
  if (std::isnan(v)) return "nan ";
  std::uint64_t u = 0;
  // Copying the bytes into an integer reads the bit pattern without breaking aliasing rules, so
  // -0.0 (8000000000000000) and 0.0 (0000000000000000) give different text.
  std::memcpy(&u, &v, sizeof u);
  char buf[24];
  // Sixteen hex digits and a space, plus the terminator, need 18 bytes, which fits in the 24-byte
  // buffer; the trailing space keeps values apart when texts are joined.
  std::snprintf(buf, sizeof buf, "%016llx ", static_cast<unsigned long long>(u));
  return buf;
}

// The bytes a writer puts into the memory stream it creates.
template <class Save>
std::string MemoryStreamBytes(Save save) {
  // The callback gets this pointer by reference and is expected to set it to a stream it
  // allocates; after its Size bytes are copied out of Memory, this function deletes the stream.
  TMemoryStream* s = nullptr;
  save(s);
  std::string bytes(s->Memory(), static_cast<std::size_t>(s->Size()));
  delete s;
  return bytes;
}

// ---- the data table ----------------------------------------------------------------------

struct TTableForm {
  // A default-built form ({}) compares cell states and the comment but not column attributes; this
  // is the form the ASC readers are checked with.
  bool States = true;       // cell states travel
  bool ColAttribs = false;  // column attributes travel (the XML document)
  bool Comment = true;      // the comment travels (not in an ASC merge)
};

// 3 columns x 4 rows: names with a blank and a quote, row attributes, a nominal and an
// ordinal column with identifiers, a ratio column of 0.1, 1e300, -0 and a subnormal last
// cell; with States an empty, a no-number, an imputed and a marked cell.
std::unique_ptr<TDataTable> SweepTable(bool States) {
  auto t = std::make_unique<TDataTable>(nullptr);
  // The first argument is columns and the second rows, matching values[c - 1][r - 1] below, where
  // each inner array holds one column's four rows.
  t->Resize(3, 4);
  const double values[3][4] = {{1, 2, 1, 2}, {1, 3, 3, 1}, {0.1, 1e300, -0.0, kSubnormal}};
  for (Integer c = 1; c <= 3; ++c)
    for (Integer r = 1; r <= 4; ++r) t->NumericData->SetVal(c, r, values[c - 1][r - 1]);
  t->SetColName(1, "Kind");
  t->SetColName(2, "Rank");
  t->SetColName(3, "Flux density");
  t->SetRowName(1, "R one");
  // An empty row name checks that a blank field does not shift the fields after it; the quote in
  // row 3 tests quoting in the written text.
  t->SetRowName(2, "");
  t->SetRowName(3, "B\"x");
  t->SetRowName(4, "last");
  // Zero and a negative attribute are both included, so a reader that drops signs or skips zero
  // fields reads back different text.
  const Integer attribs[4] = {0, 12, -7, 3};
  for (Integer r = 1; r <= 4; ++r) t->SetRowAttrib(r, attribs[r - 1]);
  t->SetMScaleType(1, stNominal);
  t->SetNominalID(1, 1, "a");
  t->SetNominalID(1, 2, "b b");
  t->SetMScaleType(2, stOrdinal);
  // The ordinal column sets identifiers 1 and 3 and leaves 2 empty, so a reader that renumbers
  // identifiers or fills the gap changes the text.
  t->SetNominalID(2, 1, "low");
  t->SetNominalID(2, 3, "high");
  t->SetMScaleType(3, stRatio);
  // Only column 2 gets an attribute, and only the XML form compares column attributes.
  t->SetColAttrib(2, 300);
  t->SetFComment("sweep table");
  if (States) {
    // Cell states are addressed as (column, row), like the values.
    t->SetCellState(1, 2, csEmpty);
    t->SetCellState(2, 3, csNoNumber);
    t->SetCellState(3, 1, csImputed);
    t->SetCellState(2, 2, csMarkA);
  }
  return t;
}

std::string TableText(const TDataTable& t, TTableForm Form) {
  // The size comes first, so a cut that drops whole rows or columns gives a different header even
  // if the remaining cells match.
  std::string s = std::to_string(t.NrOfColumns()) + "x" + std::to_string(t.NrOfRows()) + "\n";
  if (Form.Comment) s += "comment " + t.Comment() + "\n";
  for (Integer c = 1; c <= t.NrOfColumns(); ++c) {
    s += "col " + t.GetColName(c) + " type " + std::to_string(t.GetMScaleType(c));
    if (Form.ColAttribs) s += " attrib " + std::to_string(t.GetColAttrib(c));
    // Identifiers are listed with their index and only when non-empty, so a reader that puts one
    // at another index gives a different text.
    for (Integer k = 1; k <= MaxNominalIDs; ++k)
      if (const String id = t.GetNominalID(c, k); !id.empty())
        s += " <" + std::to_string(k) + "=" + id + ">";
    s += "\n";
  }
  for (Integer r = 1; r <= t.NrOfRows(); ++r) {
    s += "row " + t.GetRowName(r) + " attrib " + std::to_string(t.GetRowAttrib(r)) + ":";
    for (Integer c = 1; c <= t.NrOfColumns(); ++c) {
      // Each state is written before its value, so a cell whose state is lost differs even if its
      // number survives.
      if (Form.States) s += std::to_string(t.GetCellState(c, r)) + "/";
      // Cells that are not numbers show as "-", so whatever number such a cell holds internally is
      // not compared.
      s += t.IsNumber(c, r) ? Bits(t.GetElem(c, r)) : "- ";
    }
    s += "\n";
  }
  return s;
}

// ---- the sweep ---------------------------------------------------------------------------

// One writer and its reader. Write gives the file's bytes and the text of what was written;
// Read takes a file's bytes and gives the text of what it read, or nothing where it refused.
// Read catches the failures its reader documents and no others.
struct TFormat {
  // The name goes into SCOPED_TRACE so each failure report says which writer and reader pair it
  // came from.
  std::string Name;
  // Write fills its argument with the text of the written object and returns the file's bytes; the
  // test calls it once per format.
  std::function<std::string(std::string& Written)> Write;
  // Read returns std::nullopt for a refusal; any exception it lets through is counted by the test
  // as a failure it was not meant to have.
  std::function<std::optional<std::string>(const std::string& Bytes)> Read;
};

class CutFiles : public ::testing::Test {
protected:
  // All files for a run live in this temporary directory, so every format can reuse the same short
  // file names.
  testsupport::TempDir dir;
  String Path(const char* name) const { return (dir.path() / name).string(); }
  // A new file holding Bytes, by its name (a new file each time: a file emptied and written
  // again may be flushed to the disk at once).
  String Cut(const std::string& Bytes) const {
    std::filesystem::remove(dir.path() / "cut");
    return dir.write("cut", Bytes).string();
  }
  // Reads back the whole file a writer just produced in the temporary directory.
  std::string Bytes(const char* name) const { return dir.read(name); }

  // Builds the full list of writer and reader pairs; the lambdas capture this, so the list must
  // not outlive the fixture.
  std::vector<TFormat> Formats();
  // The files of a 2-D matrix class (TMatrix, TIntMatrix) holding what make() gives: the text
  // of its window, its stream, its block file with its identification and its XML documents;
  // value(m, c, r) is the text of one element.
  template <class Make, class Value>
  void AddMatrixFormats(std::vector<TFormat>& f, const std::string& Kind, Make make, Value value);
  // The XML documents of a matrix class, from a named file and, where the class has one, a
  // stream; text(m) is the text of what m holds.
  template <class Make, class Text>
  void AddXmlFormats(std::vector<TFormat>& f, const std::string& Kind, Make make, Text text);
};

template <class Make, class Text>
void CutFiles::AddXmlFormats(std::vector<TFormat>& f, const std::string& Kind, Make make,
                             Text text) {
  using Mat = typename decltype(make())::element_type;
  // The writer saves under root tag "M" and the reader asks for the same tag, so a cut that loses
  // the tag or its end must fail.
  f.push_back({Kind + " XML, named file",
               [=, this](std::string& w) {
                 auto m = make();
                 m->SaveAsXMLFile(Path("m.xml"), "M");
                 w = text(*m);
                 return Bytes("m.xml");
               },
               [=, this](const std::string& b) -> std::optional<std::string> {
                 // Each read starts from a new matrix, so nothing from the written object or an
                 // earlier cut can fill in for missing data.
                 Mat m(nullptr);
                 if (!m.LoadFromXMLFile(Cut(b), "M")) return std::nullopt;
                 return text(m);
               }});
  // The stream form is added only when the class has ReadFromXMLStream taking a TStream and a
  // name; for other classes the check is false at compile time and nothing is added.
  if constexpr (requires(Mat m, TStream & st) { m.ReadFromXMLStream(st, ""); })
    f.push_back({Kind + " XML, stream",
                 [=](std::string& w) {
                   auto m = make();
                   // The stream starts empty, and DataString afterwards holds exactly the document
                   // written.
                   TStringStream s("");
                   m->WriteToXMLStream(s, true, "M");
                   w = text(*m);
                   return std::string(s.DataString());
                 },
                 [=](const std::string& b) -> std::optional<std::string> {
                   TStringStream s(b);
                   Mat m(nullptr);
                   if (!m.ReadFromXMLStream(s, "M")) return std::nullopt;
                   return text(m);
                 }});
}

template <class Make, class Value>
void CutFiles::AddMatrixFormats(std::vector<TFormat>& f, const std::string& Kind, Make make,
                                Value value) {
  using Mat = typename decltype(make())::element_type;
  // The text is the size followed by every element row by row: a 3x2 matrix gives "3x2:" then
  // columns 1 to 3 of row 1, then of row 2.
  auto text = [value](const Mat& m) {
    std::string s = std::to_string(m.NrOfColumns()) + "x" + std::to_string(m.NrOfRows()) + ":";
    for (Integer r = 1; r <= m.NrOfRows(); ++r)
      for (Integer c = 1; c <= m.NrOfColumns(); ++c) s += value(m, c, r);
    return s;
  };
  f.push_back({Kind + " text",
               [=, this](std::string& w) {
                 auto m = make();
                 // A failed store is recorded with EXPECT_TRUE but does not stop the test; the
                 // bytes found on disk are still swept.
                 EXPECT_TRUE(m->StoreOnFile(0, 0, 0, 0, Path("m.txt")));
                 w = text(*m);
                 return Bytes("m.txt");
               },
               [=, this](const std::string& b) -> std::optional<std::string> {
                 Mat m(nullptr);
                 // A false return is a refusal; a reader that returns true on a cut must give back
                 // the exact text.
                 if (!m.LoadFromFile(Cut(b), true)) return std::nullopt;
                 return text(m);
               }});
  f.push_back({Kind + " stream",
               [=](std::string& w) {
                 auto m = make();
                 w = text(*m);
                 return MemoryStreamBytes(
                     [&](TMemoryStream*& s) { m->SaveToStream(s, 0, 0, 0, 0); });
               },
               [=](const std::string& b) -> std::optional<std::string> {
                 // The stream reader takes a pointer to a string stream over the cut bytes, so its
                 // reads end exactly at the cut.
                 TStringStream s(b);
                 Mat m(nullptr);
                 if (!m.LoadFromStream(&s, true)) return std::nullopt;
                 return text(m);
               }});
  f.push_back({Kind + " block file",
               [=, this](std::string& w) {
                 auto m = make();
                 // The identifier is written into the block file, and both texts end with it ("M"
                 // written, DataID read), so a cut that loses the identifier differs.
                 m->SetDataID("M");
                 m->SaveBinary(Path("m.bin"));
                 w = text(*m) + "M";
                 return Bytes("m.bin");
               },
               [=, this](const std::string& b) -> std::optional<std::string> {
                 Mat m(nullptr);
                 // Only ESDLMatrixError counts as a refusal here; any other exception goes up to
                 // the test loop and is counted as raised.
                 try {
                   m.LoadBinary(Cut(b));
                 } catch (const ESDLMatrixError&) {
                   return std::nullopt;
                 }
                 return text(m) + m.DataID();
               }});
  // The XML forms reuse the same make and text, so both compare the same fields.
  AddXmlFormats(f, Kind, make, text);
}

std::vector<TFormat> CutFiles::Formats() {
  std::vector<TFormat> f;

  // -- the data table's ASC text: the file writers, the stream writer; replacing and merging
  auto ascFileRead = [this](const std::string& b) -> std::optional<std::string> {
    TDataTable t(nullptr);
    if (t.ImportASC(Cut(b)) != 0) return std::nullopt;
    return TableText(t, {});
  };
  f.push_back({"data table ASC, named file",
               [=, this](std::string& w) {
                 auto t = SweepTable(true);
                 // The writer is expected to return an empty string when it succeeds; a message
                 // would show up as an expectation failure.
                 EXPECT_EQ(t->ExportAsASC(Path("t.asc"), 17), "");
                 w = TableText(*t, {});
                 return Bytes("t.asc");
               },
               ascFileRead});
  f.push_back({"data table ASC, open text file",
               [=, this](std::string& w) {
                 auto t = SweepTable(true);
                 // The text file is rewritten and then closed before its bytes are read, so the
                 // whole file is on disk when it is swept.
                 TTextFile out(Path("t.asc"));
                 out.Rewrite();
                 EXPECT_EQ(t->ExportAsASC(out, 17), "");
                 out.CloseFile();
                 w = TableText(*t, {});
                 return Bytes("t.asc");
               },
               ascFileRead});
  // Kept as a named lambda because the merge-stream format reuses its bytes.
  auto ascStream = [=](std::string& w) {
    auto t = SweepTable(true);
    TStringStream s("");
    EXPECT_EQ(t->ExportAsASC(s, 17), "");
    w = TableText(*t, {});
    return std::string(s.DataString());
  };
  f.push_back(
      {"data table ASC, stream", ascStream, [](const std::string& b) -> std::optional<std::string> {
         TStringStream s(b);
         TDataTable t(nullptr);
         if (t.ImportASC(s) != 0) return std::nullopt;
         return TableText(t, {});
       }});
  // Merging into a table of the same size takes names, attributes, values, cell states and
  // scale types.
  auto mergeText = [](TDataTable& t) { return TableText(t, {true, false, false}); };
  auto ascMergeStream = [=](std::string& w) {
    // The stream writer sets w to the full-form text, so it is replaced with the merge form of a
    // new table built the same way.
    const std::string bytes = ascStream(w);
    w = mergeText(*SweepTable(true));
    return bytes;
  };
  f.push_back({"data table ASC merge, named file",
               [=, this](std::string& w) {
                 auto t = SweepTable(true);
                 EXPECT_EQ(t->ExportAsASC(Path("t.asc"), 17), "");
                 w = mergeText(*t);
                 return Bytes("t.asc");
               },
               [=, this](const std::string& b) -> std::optional<std::string> {
                 TDataTable t(nullptr);
                 // The target gets the written size before merging, because a merge fills a table
                 // of the same size.
                 t.Resize(3, 4);
                 if (t.ReadFromASC(Cut(b), 1, 1, true) != 0) return std::nullopt;
                 return mergeText(t);
               }});
  f.push_back({"data table ASC merge, stream", ascMergeStream,
               [=](const std::string& b) -> std::optional<std::string> {
                 TStringStream s(b);
                 TDataTable t(nullptr);
                 t.Resize(3, 4);
                 if (t.ReadFromASC(s, 1, 1, true) != 0) return std::nullopt;
                 return mergeText(t);
               }});

  // -- the data table's XML document: the reader's failures are false and the conversion
  // error of a damaged number
  const TTableForm xmlForm{true, true};
  // Takes any callable that reads into a fresh table; a false return or a conversion error on a
  // damaged number counts as a refusal, and anything else propagates.
  auto xmlRead = [=](auto read) -> std::optional<std::string> {
    TDataTable t(nullptr);
    try {
      if (!read(t)) return std::nullopt;
    } catch (const EConvertError&) {
      return std::nullopt;
    }
    return TableText(t, xmlForm);
  };
  auto xmlStream = [=](std::string& w) {
    auto t = SweepTable(true);
    TStringStream s("");
    t->WriteToXMLStream(s, true, 17, "T");
    w = TableText(*t, xmlForm);
    return std::string(s.DataString());
  };
  // The stream and the string readers are checked against the same bytes from one stream writer.
  f.push_back({"data table XML, stream", xmlStream, [=](const std::string& b) {
                 return xmlRead([&](TDataTable& t) {
                   TStringStream s(b);
                   return t.ReadFromXMLStream(s, "T");
                 });
               }});
  f.push_back({"data table XML, string", xmlStream, [=](const std::string& b) {
                 return xmlRead([&](TDataTable& t) {
                   // Reading starts at position 1, the first character of the string.
                   Integer at = 1;
                   return t.ReadFromXMLString(b, at, "T");
                 });
               }});
  f.push_back({"data table XML, named file",
               [=, this](std::string& w) {
                 auto t = SweepTable(true);
                 t->SaveAsXMLFile(Path("t.xml"), 17, "T");
                 w = TableText(*t, xmlForm);
                 return Bytes("t.xml");
               },
               [=, this](const std::string& b) {
                 return xmlRead([&](TDataTable& t) { return t.LoadFromXMLFile(Cut(b), "T"); });
               }});
  f.push_back({"data table XML, open text file",
               [=, this](std::string& w) {
                 auto t = SweepTable(true);
                 TTextFile out(Path("t.xml"));
                 out.Rewrite();
                 t->WriteToOpenXMLFile(out, true, 17, "T");
                 out.CloseFile();
                 w = TableText(*t, xmlForm);
                 return Bytes("t.xml");
               },
               [=, this](const std::string& b) {
                 return xmlRead([&](TDataTable& t) {
                   // The cut file is opened for reading with Reset before the reader gets it.
                   TTextFile in(Cut(b));
                   in.Reset();
                   return t.ReadFromOpenXMLFile(in, "T");
                 });
               }});

  // -- TMatrix and TIntMatrix: text window, stream, block file, XML
  AddMatrixFormats(
      f, "matrix",
      [] {
        // A 3x2 matrix holds six values, so every special value is stored once.
        auto m = std::make_unique<TMatrix>(nullptr);
        m->Resize(3, 2);
        const double v[6] = {-0.0, kInf, 1e300, kNaN, 0.1, kSubnormal};
        // Element i goes to column i % 3 + 1 and row i / 3 + 1: i = 4 gives column 2, row 2, which
        // holds 0.1.
        for (Integer i = 0; i < 6; ++i) m->SetVal(i % 3 + 1, i / 3 + 1, v[i]);
        // Whatever this setting does to the written text, the whole-file check still compares
        // every element by its bits.
        m->SetFPrecis(2, 3);
        return m;
      },
      [](const TMatrix& m, Integer c, Integer r) { return Bits(m.GetVal(c, r)); });
  AddMatrixFormats(
      f, "integer matrix",
      [] {
        auto m = std::make_unique<TIntMatrix>(nullptr);
        m->Resize(3, 2);
        // The 32-bit limits are included; the minimum is written as -2147483647 - 1 because
        // 2147483648 does not fit in an int literal.
        const Integer v[6] = {0, -7, 2147483647, -2147483647 - 1, 12, 123456};
        for (Integer i = 0; i < 6; ++i) m->SetVal(i % 3 + 1, i / 3 + 1, v[i]);
        return m;
      },
      [](const TIntMatrix& m, Integer c, Integer r) {
        // The trailing space separates values, so 1 then 23 cannot read the same as 12 then 3.
        return std::to_string(m.GetVal(c, r)) + " ";
      });

  // -- TMat3D and TMat4D: XML; the 4-D block file read whole, value by value and by layer
  auto mat3D = [] {
    auto m = std::make_unique<TMat3D>(nullptr);
    m->Resize(2, 2, 2);
    const double v[8] = {-0.0, 1e300, kNaN, 0.1, -kInf, 3, 123456.789, kSubnormal};
    // Value i goes to x = i % 2 + 1, y = i / 2 % 2 + 1 and z = i / 4 + 1: i = 6 gives (1, 2, 2),
    // which holds 123456.789.
    for (Integer i = 0; i < 8; ++i) m->SetVal(i % 2 + 1, i / 2 % 2 + 1, i / 4 + 1, v[i]);
    return m;
  };
  auto mat3DText = [](const TMat3D& m) {
    // Layers are the outer loop and columns the inner one; the three sizes come first.
    std::string s = std::to_string(m.NrOfColumns()) + "x" + std::to_string(m.NrOfRows()) + "x" +
                    std::to_string(m.NrOfLayers()) + ":";
    for (Integer z = 1; z <= m.NrOfLayers(); ++z)
      for (Integer y = 1; y <= m.NrOfRows(); ++y)
        for (Integer x = 1; x <= m.NrOfColumns(); ++x) s += Bits(m.GetVal(x, y, z));
    return s;
  };
  AddXmlFormats(f, "3-D matrix", mat3D, mat3DText);
  auto mat4D = [] {
    auto m = std::make_unique<TMat4D>(nullptr);
    // The row count is 1 and the other three dimensions are 2, so the eight values fill the matrix
    // once.
    m->Resize(2, 1, 2, 2);
    const double v[8] = {-0.0, 1e300, kNaN, 0.1, -kInf, 3, 123456.789, kSubnormal};
    // Value i goes to column i % 2 + 1, layer i / 2 % 2 + 1 and time slot i / 4 + 1: i = 5 gives
    // column 2, layer 1, slot 2, which holds 3.
    for (Integer i = 0; i < 8; ++i) m->SetVal(i % 2 + 1, 1, i / 2 % 2 + 1, i / 4 + 1, v[i]);
    m->SetDataID("Q");
    return m;
  };
  auto mat4DText = [](const TMat4D& m) {
    std::string s = std::to_string(m.NrOfColumns()) + "x" + std::to_string(m.NrOfRows()) + "x" +
                    std::to_string(m.NrOfLayers()) + "x" + std::to_string(m.NrOfTimeSlots()) + ":";
    for (Integer t = 1; t <= m.NrOfTimeSlots(); ++t)
      for (Integer z = 1; z <= m.NrOfLayers(); ++z)
        for (Integer y = 1; y <= m.NrOfRows(); ++y)
          for (Integer x = 1; x <= m.NrOfColumns(); ++x) s += Bits(m.GetVal(x, y, z, t));
    return s;
  };
  AddXmlFormats(f, "4-D matrix", mat4D, mat4DText);
  // All three block-file readers are checked against the same saved bytes.
  auto mat4DBlock = [=, this](std::string& w) {
    auto m = mat4D();
    m->SaveBinary(Path("q.bin"), 0, 0);
    w = mat4DText(*m);
    return Bytes("q.bin");
  };
  // The block file's readers fail with the matrix error or, reading past the end, the file's.
  auto mat4DRead = [=, this](auto read) {
    return [=, this](const std::string& b) -> std::optional<std::string> {
      TMat4D m(nullptr);
      // The matrix gets the written shape before reading, because the element callback and the
      // layer reader write into it with SetVal.
      m.Resize(2, 1, 2, 2);
      try {
        read(m, Cut(b));
      } catch (const EInOutError&) {
        return std::nullopt;
      } catch (const ESDLMatrixError&) {
        return std::nullopt;
      }
      return mat4DText(m);
    };
  };
  f.push_back({"4-D matrix block file", mat4DBlock,
               mat4DRead([](TMat4D& m, const String& name) { m.LoadBinary(name, 0, 0); })});
  f.push_back({"4-D matrix block file, value by value", mat4DBlock,
               mat4DRead([](TMat4D& m, const String& name) {
                 // Each element the reader delivers is stored by its four coordinates; the
                 // callback captures m by reference and m outlives the read.
                 m.OnReadElement = [&m](TObject*, Integer x, Integer y, Integer z, Integer t,
                                        double v) { m.SetVal(x, y, z, t, v); };
                 m.ReadBinary(name, 0, 0);
               })});
  f.push_back({"4-D matrix block file, layer by layer", mat4DBlock,
               mat4DRead([](TMat4D& m, const String& name) {
                 // Four layer reads cover every (layer, time slot) pair, so a cut fails in
                 // whichever layer it reaches.
                 for (Integer t = 1; t <= 2; ++t)
                   for (Integer z = 1; z <= 2; ++z) m.ReadLayer(name, z, t);
               })});

  // -- the curve fit's ASC table
  auto pointsText = [](const TCurveFit& c) {
    // The point count comes first, then each x and y by their bits.
    std::string s = std::to_string(c.NumData()) + ":";
    for (Integer i = 1; i <= c.NumData(); ++i) s += Bits(c.DataX(i)) + Bits(c.DataY(i)) + "; ";
    return s;
  };
  f.push_back({"curve fit ASC",
               [=, this](std::string& w) {
                 TCurveFit c(nullptr);
                 for (const auto& [x, y] :
                      {std::pair{1.5, -0.0}, std::pair{1e300, 0.1}, std::pair{-3.0, kSubnormal}})
                   c.EnterStatValue(x, y);
                 EXPECT_EQ(c.ExportAsASC(Path("p.asc"), "points", 17), "");
                 w = pointsText(c);
                 return Bytes("p.asc");
               },
               [=, this](const std::string& b) -> std::optional<std::string> {
                 TCurveFit c(nullptr);
                 try {
                   // A non-zero return and ESDLMath2Error both count as refusals.
                   if (c.ImportASC(Cut(b)) != 0) return std::nullopt;
                 } catch (const ESDLMath2Error&) {
                   return std::nullopt;
                 }
                 return pointsText(c);
               }});

  // -- the feature matrix's text and the associative array's document
  auto featText = [](const TFeatureMatrix& m) {
    // Feature properties are compared along with the values, and values are compared as
    // GetFeatValStr gives them rather than by bits.
    std::string s = std::to_string(m.NFeatures()) + "x" + std::to_string(m.NObjects()) + "\n";
    for (Integer fx = 1; fx <= m.NFeatures(); ++fx) {
      const TFeatProps p = m.GetFeatProps(fx);
      // The sorted flag adds a word only when set, so losing it changes the text.
      s += std::to_string(p.FeatNum) + " " + p.FeatName + " " + std::to_string(p.FeatKind) + " " +
           p.Comment + "|" + p.PresetValues + "|" + (p.Sorted ? "sorted" : "") + ":";
      for (Integer o = 1; o <= m.NObjects(); ++o) s += m.GetFeatValStr(fx, o) + ";";
      s += "\n";
    }
    return s;
  };
  f.push_back({"feature matrix",
               [=, this](std::string& w) {
                 TFeatureMatrix m(nullptr);
                 m.Resize(2, 2);
                 // The same properties record is reused, so feature 2 keeps the comment "in Jy"
                 // from feature 1 and both features have a comment.
                 TFeatProps p;
                 p.FeatNum = 7;
                 p.FeatName = "flux";
                 p.FeatKind = fkDouble;
                 p.Comment = "in Jy";
                 m.SetFeatProps(1, p);
                 p.FeatNum = 8;
                 p.FeatName = "name";
                 p.FeatKind = fkString;
                 p.PresetValues = "a,b";
                 p.Sorted = true;
                 m.SetFeatProps(2, p);
                 m.SetFeatValDouble(1, 1, 1e300);
                 m.SetFeatValDouble(1, 2, kSubnormal);
                 m.SetFeatValStr(2, 1, "first one");
                 m.SetFeatValStr(2, 2, "last words");
                 m.Save(Path("f.txt"));
                 w = featText(m);
                 return Bytes("f.txt");
               },
               [=, this](const std::string& b) -> std::optional<std::string> {
                 TFeatureMatrix m(nullptr);
                 // Load returns 0 on success; any other value counts as a refusal.
                 if (m.Load(Cut(b)) != 0) return std::nullopt;
                 return featText(m);
               }});
  auto assocText = [](const TAssocArray& a) {
    std::string s = std::to_string(a.NumEntries()) + ":";
    for (Integer i = 1; i <= a.NumEntries(); ++i) {
      // Each entry shows its variant type, so a value read back as another type differs; doubles
      // are compared by their bits and all other types through VarToStr.
      const Variant v = a.Values(i);
      s += a.Keys(i) + "=" + std::to_string(v.VarType()) + "/" +
           (v.VarType() == varDouble ? Bits(v.AsDouble()) : VarToStr(v)) + ";";
    }
    return s;
  };
  f.push_back({"associative array XML",
               [=](std::string& w) {
                 TAssocArray a(nullptr);
                 // The four entries cover a double, a string with a blank, an integer and a
                 // subnormal.
                 a.Add("flux", Variant(1e300));
                 a.Add("name", Variant(String("Crab pulsar")));
                 a.Add("count", Variant(Integer{123456}));
                 a.Add("tiny", Variant(kSubnormal));
                 TStringStream s("");
                 a.WriteToXMLStream(s, true, "A");
                 w = assocText(a);
                 return std::string(s.DataString());
               },
               [=](const std::string& b) -> std::optional<std::string> {
                 TStringStream s(b);
                 TAssocArray a(nullptr);
                 try {
                   if (!a.ReadFromXMLStream(s, "A")) return std::nullopt;
                 } catch (const EConvertError&) {
                   return std::nullopt;
                 }
                 return assocText(a);
               }});

  // -- the vectors: text and stream
  auto vecText = [](const TVector& v) {
    std::string s = std::to_string(v.NrOfElem()) + ":";
    for (Integer i = 1; i <= v.NrOfElem(); ++i) s += Bits(v.GetVal(i));
    return s;
  };
  auto vector = [] {
    auto v = std::make_unique<TVector>(nullptr);
    v->Resize(4);
    const double x[4] = {-0.0, 1e300, kNaN, kSubnormal};
    for (Integer i = 1; i <= 4; ++i) v->SetVal(i, x[i - 1]);
    return v;
  };
  // The vector holds negative zero, a large value, a NaN and a subnormal.
  f.push_back({"vector stream",
               [=](std::string& w) {
                 auto v = vector();
                 w = vecText(*v);
                 return MemoryStreamBytes([&](TMemoryStream*& s) { v->SaveToStream(s, 1, 4); });
               },
               [=](const std::string& b) -> std::optional<std::string> {
                 TStringStream s(b);
                 TVector v(nullptr);
                 if (!v.LoadFromStream(&s, true)) return std::nullopt;
                 return vecText(v);
               }});
  f.push_back({"integer vector stream",
               [=](std::string& w) {
                 TIntVector v(nullptr);
                 v.Resize(3);
                 v.SetVal(1, -7);
                 v.SetVal(3, 123456);
                 // Element 2 is never set, so the written text expects 0 there; this format's text
                 // has no count prefix and joins values with single spaces.
                 w = "-7 0 123456";
                 return MemoryStreamBytes([&](TMemoryStream*& s) { v.SaveToStream(s, 1, 3); });
               },
               [=](const std::string& b) -> std::optional<std::string> {
                 TStringStream s(b);
                 TIntVector v(nullptr);
                 if (!v.LoadFromStream(&s, true)) return std::nullopt;
                 std::string t;
                 // Values are joined the same way the hand-written text is.
                 for (Integer i = 1; i <= v.NrOfElem(); ++i)
                   t += (i > 1 ? " " : "") + std::to_string(v.GetVal(i));
                 return t;
               }});

  // -- the vectors' and the sparse integer matrix's text files
  f.push_back({"vector text",
               [=, this](std::string& w) {
                 auto v = vector();
                 // The store's result is checked without stopping the test; the bytes on disk are
                 // swept either way.
                 EXPECT_TRUE(v->StoreOnFile(1, 4, 3, Path("v.txt")));
                 w = vecText(*v);
                 return Bytes("v.txt");
               },
               [=, this](const std::string& b) -> std::optional<std::string> {
                 TVector v(nullptr);
                 if (!v.LoadFromFile(Cut(b), true)) return std::nullopt;
                 return vecText(v);
               }});
  // Like the double vector's text, but the integers are written in decimal.
  auto intVecText = [](const TIntVector& v) {
    std::string s = std::to_string(v.NrOfElem()) + ":";
    for (Integer i = 1; i <= v.NrOfElem(); ++i) s += std::to_string(v.GetVal(i)) + " ";
    return s;
  };
  f.push_back({"integer vector text",
               [=, this](std::string& w) {
                 TIntVector v(nullptr);
                 v.Resize(3);
                 v.SetVal(1, -7);
                 v.SetVal(2, 0);
                 v.SetVal(3, 123456);
                 EXPECT_TRUE(v.StoreOnFile(1, 3, Path("iv.txt")));
                 w = intVecText(v);
                 return Bytes("iv.txt");
               },
               [=, this](const std::string& b) -> std::optional<std::string> {
                 TIntVector v(nullptr);
                 if (!v.LoadFromFile(Cut(b), true)) return std::nullopt;
                 return intVecText(v);
               }});
  auto sparse = [this](std::string& w) {
    // The matrix is created by CreateSparse and owned by the unique_ptr.
    std::unique_ptr<TIntMatrix> m(TIntMatrix::CreateSparse(nullptr, 4));
    m->SetVal(2, 1, 5);
    m->SetVal(1, 3, -7);
    m->SetVal(3, 2, 123456);
    EXPECT_TRUE(m->StoreSparseMat(Path("s.txt")));
    // Only the three cells that were set are compared.
    w = std::to_string(m->GetVal(2, 1)) + " " + std::to_string(m->GetVal(1, 3)) + " " +
        std::to_string(m->GetVal(3, 2));
    return Bytes("s.txt");
  };
  f.push_back({"sparse integer matrix", sparse,
               [=, this](const std::string& b) -> std::optional<std::string> {
                 std::unique_ptr<TIntMatrix> m(TIntMatrix::CreateSparse(nullptr, 4));
                 if (!m->LoadSparseMat(Cut(b))) return std::nullopt;
                 return std::to_string(m->GetVal(2, 1)) + " " + std::to_string(m->GetVal(1, 3)) +
                        " " + std::to_string(m->GetVal(3, 2));
               }});

  // -- the PLS model file: statistics and names of the variables, coefficients, thresholds
  auto modelText = [](const TPLSModel& m, const String& Comment) {
    // The text covers the comment, the factor count, the discriminant flag, three matrices row by
    // row, the predictor and response names and the classification thresholds.
    std::string s = Comment + " factors " + std::to_string(m.Factors()) +
                    (m.IsDiscriminantModel ? " discriminant\n" : "\n");
    // RegCoeff is compared by its bits along with the data matrices, so a cut inside any
    // coefficient gives different text.
    for (const TMatrix* x : {m.XMat(), m.YMat(), m.RegCoeff()}) {
      for (Integer r = 1; r <= x->NrOfRows(); ++r)
        for (Integer c = 1; c <= x->NrOfColumns(); ++c) s += Bits(x->GetVal(c, r));
      s += "\n";
    }
    for (Integer c = 1; c <= m.XMat()->NrOfColumns(); ++c) s += m.GetPredName(c) + ";";
    for (Integer c = 1; c <= m.YMat()->NrOfColumns(); ++c) s += m.GetRespoName(c) + ";";
    for (Integer i = 1; i <= m.ClassifThreshold()->NrOfElem(); ++i)
      s += Bits(m.ClassifThreshold()->GetVal(i));
    return s;
  };
  f.push_back({"PLS model",
               [=, this](std::string& w) {
                 // X has 2 columns and 6 rows; Y is 1 for rows 1 to 3 and -1 after that, giving
                 // two classes for the discriminant model.
                 TMatrix X(nullptr), Y(nullptr);
                 X.Resize(2, 6);
                 Y.Resize(1, 6);
                 for (Integer r = 1; r <= 6; ++r) {
                   X.SetVal(1, r, r * 1.5);
                   X.SetVal(2, r, std::sin(r) + 0.25 * r);
                   Y.SetVal(1, r, r <= 3 ? 1 : -1);
                 }
                 TPLSModel model(nullptr);
                 model.SetXMat(&X);
                 model.SetYMat(&Y);
                 model.SetNFactors(2);
                 model.IsDiscriminantModel = true;
                 model.SetPredName(1, "flux");
                 model.SetPredName(2, "spectral index");
                 model.SetRespoName(1, "member");
                 // The model is calculated before it is saved, so the file holds coefficients and
                 // thresholds.
                 model.CalculateModel();
                 model.SaveModelCoefficients(Path("m.pls"), "model");
                 // The written text comes from reloading the saved file, so the whole-file check
                 // compares one read with another rather than with the model in memory.
                 TPLSModel loaded(nullptr);
                 String comment;
                 // A failed reload is recorded here; the sweep then compares cuts with whatever
                 // text that reload produced.
                 EXPECT_EQ(loaded.LoadModelCoefficients(Path("m.pls"), comment), 0);
                 w = modelText(loaded, comment);  // the statistics the file keeps of the data
                 return Bytes("m.pls");
               },
               [=, this](const std::string& b) -> std::optional<std::string> {
                 TPLSModel m(nullptr);
                 String comment;
                 if (m.LoadModelCoefficients(Cut(b), comment) != 0) return std::nullopt;
                 return modelText(m, comment);
               }});

  auto strText = [](const TStringArray& a) {
    std::string s = std::to_string(a.NrOfColumns()) + "x" + std::to_string(a.NrOfRows()) + ":";
    for (Integer r = 1; r <= a.NrOfRows(); ++r)
      for (Integer c = 0; c <= a.NrOfColumns(); ++c) s += a.GetString(c, r) + "|";
    return s;
  };
  f.push_back({"string array XML",
               [=, this](std::string& w) {
                 TStringArray a(nullptr);
                 a.Resize(2, 2);
                 // Only three cells are set; the others stay empty and are still compared as empty
                 // fields.
                 a.SetString(0, 1, "head");
                 a.SetString(1, 1, "a b");
                 a.SetString(2, 2, "last words");
                 a.SaveAsXMLFile(Path("s.xml"), "S");
                 w = strText(a);
                 return Bytes("s.xml");
               },
               [=, this](const std::string& b) -> std::optional<std::string> {
                 TStringArray a(nullptr);
                 if (!a.LoadFromXMLFile(Cut(b), "S")) return std::nullopt;
                 return strText(a);
               }});
  return f;
}

}  // namespace

TEST_F(CutFiles, EveryCutIsRefusedOrReadsBackWhole) {
  // Each format gets a full sweep, and a failure in one does not stop the rest.
  for (const TFormat& format : Formats()) {
    SCOPED_TRACE(format.Name);
    std::string written;
    // The written text is filled in by the same call that produces the bytes.
    const std::string bytes = format.Write(written);
    // An empty file would make the sweep trivial, so the format is dropped from further checks if
    // it has no bytes.
    ASSERT_FALSE(bytes.empty());
    std::vector<std::size_t> taken, raised;  // cuts read as something else, foreign failures
    std::string first, firstRaised;
    // The lengths run from 0 (an empty file) to the full size inclusive, so the last pass reads
    // the whole file.
    for (std::size_t n = 0; n <= bytes.size(); ++n) {
      std::optional<std::string> read;
      try {
        // Any exception Read does not catch is foreign to its reader's documented failures; it is
        // recorded and the next length is tried.
        read = format.Read(bytes.substr(0, n));
      } catch (const std::exception& e) {
        if (raised.empty()) firstRaised = e.what();
        raised.push_back(n);
        continue;
      }
      // The whole file must read back exactly; a refusal there shows as "(refused)" in the failure
      // report.
      if (n == bytes.size()) {
        EXPECT_EQ(read.value_or("(refused)"), written) << "the whole file";
      } else if (read && *read != written) {
        if (taken.empty()) first = *read;
        taken.push_back(n);
      }
    }
    // Reports how many lengths raised an exception, the first such length and its message.
    EXPECT_TRUE(raised.empty()) << "raised at " << raised.size() << " of " << bytes.size()
                                << " lengths, first at " << (raised.empty() ? 0 : raised[0]) << ": "
                                << firstRaised;
    // Reports how many cuts were taken as something else, the first such length, what it read as
    // and the text that was written.
    EXPECT_TRUE(taken.empty()) << "taken at " << taken.size() << " of " << bytes.size()
                               << " lengths, first at " << (taken.empty() ? 0 : taken[0]) << " as\n"
                               << first << "\nfor\n"
                               << written;
  }
}
