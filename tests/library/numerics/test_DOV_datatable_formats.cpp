// The data table's XML document and ASC text format.

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Classes.h"
#include "Clipbrd.h"
#include "DOV_datatable.h"
#include "DOV_math1.h"
#include "DOV_matrix_xml.h"
#include "DOV_stringl.h"
#include "DOV_utf8.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "TextFile.h"
#include "PeakMemory.h"

using testsupport::TempDir;

namespace {

// 2 columns x 3 rows: values 10 r + c, named, with attributes, a nominal second column and
// one empty, one "no number" and one imputed cell.
std::unique_ptr<TDataTable> Sample() {
  auto t = std::make_unique<TDataTable>(nullptr);
  t->Resize(2, 3);
  for (Integer c = 1; c <= 2; ++c)
    for (Integer r = 1; r <= 3; ++r) t->NumericData->SetVal(c, r, 10 * r + c);
  t->SetColName(1, "Flux density");
  t->SetColName(2, "Kind");
  t->SetRowName(1, "");
  t->SetRowName(2, "B\"x");
  t->SetRowAttrib(3, -7);
  t->SetColAttrib(2, 300);
  t->SetMScaleType(2, stNominal);
  t->SetNominalID(2, 1, "a");
  t->SetNominalID(2, 2, "b");
  t->SetCellState(1, 2, csEmpty);
  t->SetCellState(1, 3, csNoNumber);
  t->SetCellState(2, 3, csImputed);
  t->SetFComment("first\nsecond");
  return t;
}

void ExpectSameContent(TDataTable& a, TDataTable& b) {
  ASSERT_EQ(a.NrOfColumns(), b.NrOfColumns());
  ASSERT_EQ(a.NrOfRows(), b.NrOfRows());
  EXPECT_EQ(a.CRCofNamesAndAttributes(), b.CRCofNamesAndAttributes());
  EXPECT_EQ(a.CRCofCellStates(), b.CRCofCellStates());
  for (Integer c = 1; c <= a.NrOfColumns(); ++c) {
    EXPECT_EQ(a.GetMScaleType(c), b.GetMScaleType(c)) << c;
    for (Integer k = 1; k <= 3; ++k) EXPECT_EQ(a.GetNominalID(c, k), b.GetNominalID(c, k));
    for (Integer r = 1; r <= a.NrOfRows(); ++r) {
      if (a.IsNumber(c, r)) {
        EXPECT_EQ(a.GetElem(c, r), b.GetElem(c, r)) << c << "," << r;
      }
    }
  }
}

class DataTableFiles : public ::testing::Test {
protected:
  TempDir dir;
  String Name(const char* n) const { return (dir.path() / n).string(); }
};

}  // namespace

TEST_F(DataTableFiles, XmlGoldenDocument) {
  TDataTable t(nullptr);
  t.Resize(2, 2);
  t.SetColName(1, " A ");
  t.SetColName(2, "   ");
  t.SetRowName(1, "a<b & c>d");
  t.SetCellState(1, 1, csEmpty);
  t.SetFComment("x y");
  TStringStream s("");
  t.WriteToXMLStream(s, true, 3, "T1");
  EXPECT_EQ(t.Comment(), "x y");
  EXPECT_EQ(
      s.DataString(),
      "<?xml version=\"1.0\"?>\r\n\r\n<datatable sig=\"ZUDUZidad\" vers=\"1.0\" id=\"T1\">\r\n"
      "<!-- TDataTable / RIZ Ovavavude Rarev -->\r\n<comment>x y</comment>\r\n"
      "<size cols=\"2\" rows=\"2\" />\r\n<colnames default=\"\">\r\n<col ix=\"1\"> A </col>\r\n"
      "<col ix=\"2\">   </col>\r\n</colnames>\r\n<rownames default=\"\">\r\n"
      "<row ix=\"1\">a&lt;b &amp; c&gt;d</row>\r\n"
      "<row ix=\"2\">R-2</row>\r\n</rownames>\r\n<colattrib default=\"0\">\r\n</colattrib>\r\n"
      "<rowattrib default=\"0\">\r\n</rowattrib>\r\n<datacells default=\"0\">\r\n"
      "<cell col=\"1\" row=\"1\" state=\"2\">       0.000</cell>\r\n</datacells>\r\n"
      "</datatable>\r\n");
  TDataTable back(nullptr);
  back.SetCellState(1, 1, csMarkA);
  s.SetPosition(0);
  EXPECT_TRUE(back.ReadFromXMLStream(s, ""));
  EXPECT_EQ(back.GetColName(2), "   ");
  EXPECT_EQ(back.GetRowName(1), "a<b & c>d");
  EXPECT_EQ(back.GetCellState(1, 1), csEmpty);
  EXPECT_EQ(back.NrOfRows(), 2);
}

TEST_F(DataTableFiles, XmlRoundTripsFindsByIdAndFiresOnceAtTheEnd) {
  auto t = Sample();
  TStringStream s("");
  TDataTable other(nullptr);
  other.WriteToXMLStream(s, false, 2, "T1");
  t->WriteToXMLStream(s, false, 6, "T2");
  const String text = s.DataString();
  EXPECT_NE(text.find("<vardef col=\"1\" type=\"interval\">\r\n</vardef>"), String::npos);
  EXPECT_NE(text.find("<vardef col=\"2\" type=\"nominal\">\r\n<idf ix=\"1\">a</idf>"),
            String::npos);
  TDataTable back(nullptr);
  std::vector<std::string> events;
  back.OnChange = [&](TObject*) { events.push_back("Change"); };
  back.OnChangeNames = [&](TObject*) { events.push_back("Names"); };
  s.SetPosition(0);
  EXPECT_TRUE(back.ReadFromXMLStream(s, "t2"));
  EXPECT_EQ(events, (std::vector<std::string>{"Change", "Names"}));
  ExpectSameContent(*t, back);
  Integer at = 1;
  TDataTable fromString(nullptr);
  EXPECT_TRUE(fromString.ReadFromXMLString(text, at, "T2"));
  ExpectSameContent(*t, fromString);
  EXPECT_FALSE(fromString.ReadFromXMLString(text, at, "T2"));  // nothing after it

  t->SaveAsXMLFile(Name("t.xml"), 4, "");
  TDataTable fromFile(nullptr);
  EXPECT_TRUE(fromFile.LoadFromXMLFile(Name("t.xml"), ""));
  ExpectSameContent(*t, fromFile);
  EXPECT_FALSE(fromFile.LoadFromXMLFile(Name("t.xml"), "nope"));
}

TEST_F(DataTableFiles, XmlDamagedDocuments) {
  auto t = Sample();
  TStringStream s("");
  t->WriteToXMLStream(s, false, 2, "");
  const String text = s.DataString();
  // Cut short: what was read stays, the result is false.
  TStringStream cut(text.substr(0, text.find("</datacells>")));
  TDataTable a(nullptr);
  EXPECT_FALSE(a.ReadFromXMLStream(cut, ""));
  EXPECT_EQ(a.NrOfColumns(), 2);
  // Items outside the table are dropped; nothing is written beyond its arrays.
  String outside = text;
  outside.replace(outside.find("<col ix=\"1\">"), 12, "<col ix=\"9\">");
  outside.replace(outside.find("<cell col=\"1\" row=\"1\""), 21, "<cell col=\"7\" row=\"-4\"");
  outside.replace(outside.find("<row ix=\"3\">-7"), 14, "<row ix=\"0\">-7");
  TStringStream o(outside);
  TDataTable b(nullptr);
  EXPECT_TRUE(b.ReadFromXMLStream(o, ""));
  EXPECT_EQ(b.GetColName(1), "");
  // A text where an integer belongs raises the conversion error; OnChange is bound again.
  String bad = text;
  bad.replace(bad.find("cols=\"2\""), 8, "cols=\"x\"");
  TStringStream bs(bad);
  TDataTable c(nullptr);
  bool fired = false;
  c.OnChange = [&](TObject*) { fired = true; };
  EXPECT_THROW(c.ReadFromXMLStream(bs, ""), EConvertError);
  EXPECT_TRUE(static_cast<bool>(c.OnChange));
  // A size whose table would cost more than a document may is refused before anything is
  // allocated: far too many cells, or as many as a matrix document may hold in one column, whose
  // rows' names and attributes the table keeps besides.
  for (const char* size : {"cols=\"90000\" rows=\"90000\"", "cols=\"1\" rows=\"67108864\""}) {
    String huge = text;
    huge.replace(huge.find("cols=\"2\" rows=\"3\""), 17, size);
    TStringStream hs(huge);
    peak_memory::TPeakAbove peak;
    EXPECT_FALSE(c.ReadFromXMLStream(hs, "")) << size;
    // The refusal says why, with the bound.
    EXPECT_NE(c.XMLReadReport().find("beyond the 512 MiB"), String::npos) << c.XMLReadReport();
    if (peak.Measured()) {
      EXPECT_LT(peak.Bytes(), 16u << 20) << size;
    }
    EXPECT_EQ(c.NrOfColumns(), 1);
  }
  dir.write("bad.xml", bad);
  EXPECT_FALSE(c.LoadFromXMLFile(Name("bad.xml"), ""));
  // A cell whose text is no number (the asterisks a full exponent field once gave) is refused,
  // not read as 0.
  String stars = text;
  const size_t cell = stars.find('>', stars.find("<cell col=\"2\" row=\"1\"")) + 1;
  stars.replace(cell, stars.find("</cell>", cell) - cell, "************");
  TStringStream ss(stars);
  EXPECT_THROW(c.ReadFromXMLStream(ss, ""), EConvertError);
  dir.write("stars.xml", stars);
  EXPECT_FALSE(c.LoadFromXMLFile(Name("stars.xml"), ""));
  EXPECT_FALSE(c.LoadFromXMLFile(Name("missing.xml"), ""));
  EXPECT_NE(c.XMLReadReport(), "");
  TStringStream other(text);
  EXPECT_FALSE(c.ReadFromXMLStream(other, "elsewhere"));
  EXPECT_EQ(c.XMLReadReport(), "no <datatable> document with the id \"elsewhere\"");
  TStringStream whole(text);
  EXPECT_TRUE(c.ReadFromXMLStream(whole, ""));
  EXPECT_EQ(c.XMLReadReport(), "");
}

// A table whose document its reader would refuse (its storage beyond what a document may make
// the reader take) is refused by every writer before a byte is written, the message naming the
// size and the bound.
TEST_F(DataTableFiles, XmlWritersRefuseWhatTheReaderWouldRefuse) {
  TDataTable t(nullptr);
  t.Resize(9000, 9000);  // 648 MB of values, never written
  t.NumericData->SetVal(1, 1, 2.5);
  auto refused = [](const std::function<void()>& Write) {
    try {
      Write();
    } catch (const ESDLDataTableError& e) {
      return e.Message;
    }
    return String();
  };
  TStringStream s("");
  const String message = refused([&] { t.WriteToXMLStream(s, true, 6, "T"); });
  EXPECT_NE(message.find("MiB, beyond the 512 MiB a document may make its reader take"),
            String::npos)
      << message;
  EXPECT_EQ(s.DataString(), "");
  EXPECT_NE(refused([&] { t.SaveAsXMLFile(Name("big.xml"), 6, "T"); }), "");
  EXPECT_FALSE(std::filesystem::exists(Name("big.xml")));
  // Within the bound the same writer writes, and the reader reads it.
  t.Resize(3000, 3000);
  TStringStream small("");
  EXPECT_EQ(refused([&] { t.WriteToXMLStream(small, true, 6, "T"); }), "");
  TDataTable back(nullptr);
  TStringStream in(small.DataString());
  EXPECT_TRUE(back.ReadFromXMLStream(in, "T")) << back.XMLReadReport();
  EXPECT_EQ(back.NrOfColumns(), 3000);
  EXPECT_EQ(back.GetElem(1, 1), 2.5);
}

// The document's elements stand in the document, each section once: a section inside another
// is dropped unread and a section met again ends the reading. So 4,000 nested sections (88 KB)
// cost about what the document does (every level read again cost 700 MB and seconds).
TEST_F(DataTableFiles, XmlSectionsOutOfPlaceCostNoMoreThanTheDocument) {
  TDataTable t(nullptr);
  t.Resize(2, 2);
  t.SetElem(1, 1, 5);
  TStringStream s("");
  t.WriteToXMLStream(s, false, 3, "");
  const String doc = s.DataString();
  const String head = doc.substr(0, doc.find("<colnames"));
  for (const auto& [open, close] : {std::pair{"<rownames default=\"\">", "</rownames>"},
                                    std::pair{"<colnames default=\"\">", "</colnames>"}}) {
    SCOPED_TRACE(open);
    String nested = head, closed = head;
    for (int i = 0; i < 4000; ++i) nested += open;
    nested += "</datatable>\r\n";
    for (int i = 0; i < 4000; ++i) closed += open;
    for (int i = 0; i < 4000; ++i) closed += close;
    closed += "</datatable>\r\n";
    for (const String& text : {nested, closed}) {
      TDataTable back(nullptr);
      TStringStream in(text);
      peak_memory::TPeakAbove peak;
      EXPECT_FALSE(back.ReadFromXMLStream(in, ""));
      if (peak.Measured()) {
        EXPECT_LT(peak.Bytes(), 16u << 20) << peak.Bytes() / 1024 << " KB";
      }
      EXPECT_EQ(back.NrOfColumns(), 2);
      Integer at = 1;
      EXPECT_FALSE(back.ReadFromXMLString(text, at, ""));
    }
  }
  // A section met a second time ends the reading; sizes, names and values are not set twice.
  for (const char* section :
       {"<size cols=\"900\" rows=\"900\" />\r\n", "<datacells default=\"7\">\r\n</datacells>\r\n",
        "<rownames default=\"x\">\r\n</rownames>\r\n"}) {
    String twice = doc;
    twice.insert(twice.find("</datatable>"), section);
    TDataTable back(nullptr);
    TStringStream in(twice);
    EXPECT_FALSE(back.ReadFromXMLStream(in, "")) << section;
    EXPECT_EQ(back.NrOfColumns(), 2) << section;
    EXPECT_EQ(back.GetElem(1, 1), 5) << section;
  }
}

TEST_F(DataTableFiles, AscGoldenStreamOfANewTable) {
  TDataTable t(nullptr);
  TStringStream s("");
  EXPECT_EQ(t.ExportAsASC(s, 3), "");
  EXPECT_EQ(s.DataString(),
            "Exported by DOV DataTable component\r\n1\t;nr. of columns\r\n1\t;nr. of rows\r\n"
            "TRUE TRUE TRUE FALSE\t;row attributes, column names, row names, nominal variables\r\n"
            "\tC-1\r\n0\tR-1\t       0.000\r\n");
}

TEST_F(DataTableFiles, AscFileRoundTrip) {
  auto t = Sample();
  t->SetColAttrib(2, 0);  // the format carries no column attributes
  EXPECT_EQ(t->ExportAsASC(Name("t.asc"), 3), "");
  const std::string text = dir.read("t.asc");
  EXPECT_NE(text.find("\t(      32.000)\r\n"), std::string::npos);  // the imputed cell
  EXPECT_NE(text.find("\t\"Flux density\"\tKind\r\n"), std::string::npos);
  EXPECT_NE(text.find("0\t(.;#;.)\t      11.000"), std::string::npos);
  EXPECT_NE(text.find("0\tB\"\"x\t###"), std::string::npos);
  EXPECT_NE(text.find("<VARTYPES>\r\n2 Nominal <1=a><2=b>\r\n</VARTYPES>\r\n"), std::string::npos);
  TDataTable back(nullptr);
  std::vector<std::string> events;
  back.OnResize = [&](TObject*, Integer, Integer, Integer nc, Integer nr) {
    events.push_back("Resize " + std::to_string(nc) + "x" + std::to_string(nr));
  };
  EXPECT_EQ(back.ImportASC(Name("t.asc")), 0);
  EXPECT_EQ(events, (std::vector<std::string>{"Resize 2x3"}));
  ExpectSameContent(*t, back);
  EXPECT_EQ(back.GetRowName(1), "");
  EXPECT_EQ(back.GetRowName(2), "B\"x");
  EXPECT_EQ(back.Comment(), t->Comment());
  EXPECT_EQ(back.ImportASC(Name("missing.asc")), -8);
}

TEST_F(DataTableFiles, AscImportStopsAtAnUnreadableCell) {
  TDataTable back(nullptr);
  dir.write("kind.asc",
            "c\r\n1\tx\r\n3\tx\r\nTRUE TRUE TRUE TRUE\r\n\tA\r\n0\tR1\t1\r\n0\tR2\tabc\r\n"
            "0\tR3\t3\r\n<VARTYPES>\r\n1 Nominal <1=a>\r\n</VARTYPES>\r\n");
  EXPECT_EQ(back.ImportASC(Name("kind.asc")), -6);
  EXPECT_EQ(back.NrOfRows(), 2);
  EXPECT_EQ(back.GetMScaleType(1), stNominal);  // the block is read all the same
  dir.write("open.asc",
            "c\r\n1\tx\r\n3\tx\r\nTRUE TRUE TRUE FALSE\r\n\tA\r\n0\tR1\t1\r\n0\tR2\t(   2\r\n"
            "0\tR3\t3\r\n");
  EXPECT_EQ(back.ImportASC(Name("open.asc")), -6);  // the parenthesis is never closed
  EXPECT_EQ(back.NrOfRows(), 2);
  dir.write("abc.asc",
            "c\r\n1\tx\r\n5\tx\r\nTRUE TRUE TRUE FALSE\r\n\tA\r\n0\tR1\t1\r\n0\tR2\t2\r\n"
            "0\tR3\tabc\r\n0\tR4\t4\r\n0\tR5\t5\r\n");
  EXPECT_EQ(back.ImportASC(Name("abc.asc")), -6);
  EXPECT_EQ(back.NrOfRows(), 3);
  EXPECT_EQ(back.GetElem(1, 2), 2);
  dir.write("attr.asc",
            "c\r\n1\tx\r\n2\tx\r\nTRUE TRUE TRUE FALSE\r\n\tA\r\n0\tR1\t1\r\nq\tR2\t2\r\n");
  EXPECT_EQ(back.ImportASC(Name("attr.asc")), -5);
  // A header that promises a billion rows in a few bytes allocates nothing of the kind.
  dir.write("huge.asc",
            "c\r\n2\tx\r\n1000000000\tx\r\nTRUE TRUE TRUE FALSE\r\n\tA\tB\r\n0\tR\t1\t2\r\n");
  EXPECT_EQ(back.ImportASC(Name("huge.asc")), -5);  // the second row's attribute is missing
  EXPECT_EQ(back.NrOfRows(), 2);
  dir.write("wide.asc", "c\r\n1000000000\tx\r\n1\tx\r\nTRUE TRUE TRUE FALSE\r\n\tA\r\n");
  EXPECT_EQ(back.ImportASC(Name("wide.asc")), -1);  // more columns than the file could hold
  EXPECT_EQ(back.NrOfColumns(), 2);                 // as the last import left it
  // Bytes that are no UTF-8 make no number: the cell is unreadable like any other word.
  dir.write("bytes.asc",
            "c\r\n1\tx\r\n2\tx\r\nTRUE TRUE TRUE FALSE\r\n\tA\r\n0\tR1\t1\r\n"
            "0\tR2\t\xFF\xFE\r\n");
  EXPECT_EQ(back.ImportASC(Name("bytes.asc")), -6);
  EXPECT_EQ(back.GetElem(1, 1), 1);
}

TEST_F(DataTableFiles, AscImportLeavesAnExternalMatrixAlone) {
  TMatrix external(nullptr);
  external.Resize(1, 1);
  external.SetVal(1, 1, 42);
  TDataTable t(nullptr);
  t.AssignAnotherDataMatrix(&external);
  auto src = Sample();
  EXPECT_EQ(src->ExportAsASC(Name("t.asc"), 3), "");
  EXPECT_EQ(t.ImportASC(Name("t.asc")), 0);
  EXPECT_NE(t.NumericData, &external);
  EXPECT_EQ(t.NrOfColumns(), 2);
  EXPECT_EQ(t.GetElem(1, 1), 11);
  EXPECT_EQ(external.NrOfColumns(), 1);
  EXPECT_EQ(external.NrOfRows(), 1);
  EXPECT_EQ(external.GetVal(1, 1), 42);
  int changes = 0;
  t.OnChange = [&](TObject*) { ++changes; };
  external.SetVal(1, 1, 43);  // no longer the table's values
  EXPECT_EQ(changes, 0);
  t.NumericData->SetVal(1, 1, 5);
  EXPECT_EQ(changes, 1);
}

TEST_F(DataTableFiles, AscStreamRoundTrip) {
  auto t = Sample();
  t->SetCellState(1, 2, 0);
  t->SetCellState(1, 3, 0);
  t->SetColAttrib(2, 0);
  TStringStream s("");
  t->ExportAsASC(s, 3);
  EXPECT_NE(s.DataString().find("(      32.000)"), String::npos);  // the imputed cell
  s.SetPosition(0);
  TDataTable back(nullptr);
  EXPECT_EQ(back.ImportASC(s), 0);
  ExpectSameContent(*t, back);
}

// Every file the writers call written reads back through its own reader, each value equal to
// its text (TableFloatText): the run-time's form where that holds the value, else the
// shortest exact digits (rounded beyond the largest double, asterisks for three exponent
// digits in the two-digit form of precision -2, a nonzero value shown as 0, a value beyond
// the fixed form's range that would lose the digits asked for); -0 keeps its sign. A number
// cell no text of the file holds writes nothing, in the ASC and the XML forms alike.
TEST_F(DataTableFiles, NumbersReadBack) {
  const double inf = std::numeric_limits<double>::infinity();
  const double dmax = std::numeric_limits<double>::max();
  const std::string notFinite =
      "Cannot write cell (column 1, row 2): its value is not a finite number";
  struct Case {
    double value;
    Integer precision;
    std::string text;  // the cell's text, or the failure
    bool fails = false;
  };
  for (const Case& c : std::vector<Case>{
           {1.5, 3, "       1.500"},
           {dmax, 3, "1.7976931348623157e+308"},
           {-dmax, 3, "-1.7976931348623157e+308"},
           {dmax, 6, "1.7976931348623157e+308"},
           {1.7976e308, 0, "1.7976e+308"},
           {dmax, -2, "1.7976931348623157e+308"},
           {-dmax, -2, "-1.7976931348623157e+308"},
           {1e-300, -2, "1e-300"},
           {2.5e-300, -2, "2.5e-300"},
           {-2.5e-300, -2, "-2.5e-300"},
           {4.9e-324, -2, "5e-324"},
           {-1.5e300, -2, "-1.5e+300"},
           {3.5e-26, 15, "3.5e-26"},
           {1.380649e-23, 6, "1.380649e-23"},
           {1.2345678e40, 10, " 1.2345678000E+0040"},
           {-0.0, 3, "      -0.000"},
           {inf, 3, notFinite, true},
           {-std::numeric_limits<double>::quiet_NaN(), 3, notFinite, true},
       }) {
    SCOPED_TRACE(c.text + " at " + std::to_string(c.precision));
    TDataTable t(nullptr);
    t.Resize(1, 2);
    t.SetElem(1, 1, 1);
    t.SetElem(1, 2, c.value);
    std::filesystem::remove(dir.path() / "t.asc");
    std::filesystem::remove(dir.path() / "t.xml");
    const String reason = t.ExportAsASC(Name("t.asc"), c.precision);
    TStringStream s("");
    const String streamReason = t.ExportAsASC(s, c.precision);
    TStringStream xml("");
    if (c.fails) {
      EXPECT_EQ(reason, c.text);
      EXPECT_FALSE(std::filesystem::exists(dir.path() / "t.asc"));
      EXPECT_EQ(streamReason, c.text);
      EXPECT_EQ(s.DataString(), "");
      for (int form = 0; form < 2; ++form) {
        try {
          if (form == 0)
            t.WriteToXMLStream(xml, true, c.precision, "");
          else
            t.SaveAsXMLFile(Name("t.xml"), c.precision, "");
          ADD_FAILURE() << "written";
        } catch (const ESDLDataTableError& e) {
          EXPECT_NE(std::string(e.what()).find("cell (column 1, row 2): its value is not a finite"),
                    std::string::npos)
              << e.what();
        }
      }
      EXPECT_EQ(xml.DataString(), "");
      EXPECT_FALSE(std::filesystem::exists(dir.path() / "t.xml"));
      continue;
    }
    auto expectValue = [&](TDataTable& back, const char* form) {
      EXPECT_EQ(back.GetElem(1, 2), c.value) << form;
      EXPECT_EQ(std::signbit(back.GetElem(1, 2)), std::signbit(c.value)) << form;
      EXPECT_EQ(back.GetElem(1, 1), 1) << form;
    };
    ASSERT_EQ(reason, "");
    EXPECT_NE(dir.read("t.asc").find("\tR-2\t" + c.text + "\r\n"), std::string::npos);
    TDataTable back(nullptr);
    ASSERT_EQ(back.ImportASC(Name("t.asc")), 0);
    expectValue(back, "ASC file");
    ASSERT_EQ(streamReason, "");
    s.SetPosition(0);
    TDataTable fromStream(nullptr);
    ASSERT_EQ(fromStream.ImportASC(s), 0);
    expectValue(fromStream, "ASC stream");

    const String cell = "<cell col=\"1\" row=\"2\">" + c.text + "</cell>\r\n";
    t.WriteToXMLStream(xml, true, c.precision, "");
    EXPECT_NE(xml.DataString().find(cell), std::string::npos) << xml.DataString();
    xml.SetPosition(0);
    TDataTable fromXml(nullptr);
    ASSERT_TRUE(fromXml.ReadFromXMLStream(xml, ""));
    expectValue(fromXml, "XML stream");
    t.SaveAsXMLFile(Name("t.xml"), c.precision, "");
    TDataTable fromXmlFile(nullptr);
    ASSERT_TRUE(fromXmlFile.LoadFromXMLFile(Name("t.xml"), ""));
    expectValue(fromXmlFile, "XML file");
  }
}

// A number cell's text is read by the conversion the writers check their texts with: a text
// whose value the writers refuse to write (not finite) is refused by every reader, the XML
// reader naming the cell, the ASC readers with the cell's status; the largest and the
// smallest double are taken. A cell that holds no number keeps any value in the XML document,
// as its writer writes it.
TEST_F(DataTableFiles, ReadersRefuseTheCellsTheWritersRefuse) {
  struct Case {
    const char* text;
    bool refused;
  };
  for (const Case& c : std::vector<Case>{{"INF", true},
                                         {"-INF", true},
                                         {"+inf", true},
                                         {"Infinity", true},
                                         {"NAN", true},
                                         {"-nan", true},
                                         {"1e400", true},
                                         {"-1.8e308", true},
                                         {"1.7976931348623157e308", false},
                                         {"-4.9406564584124654e-324", false}}) {
    SCOPED_TRACE(c.text);
    double value = 0;
    ASSERT_TRUE(ScanRoundTripFloat(c.text, value));
    TDataTable t(nullptr);
    t.Resize(2, 1);
    t.SetElem(1, 1, 5);
    t.SetElem(2, 1, value);
    // The writers' verdict on the cell's value.
    TStringStream asc(""), xml("");
    EXPECT_EQ(t.ExportAsASC(asc, 3).empty(), !c.refused);
    bool written = true;
    try {
      t.WriteToXMLStream(xml, false, 3, "");
    } catch (const ESDLDataTableError&) {
      written = false;
    }
    EXPECT_EQ(written, !c.refused);

    // The readers' verdict on the cell's text.
    t.SetElem(2, 1, 7);
    t.WriteToXMLStream(xml, false, 3, "");
    String doc = xml.DataString();
    const size_t at = doc.find('>', doc.find("<cell col=\"2\" row=\"1\"")) + 1;
    doc.replace(at, doc.find("</cell>", at) - at, c.text);
    dir.write("t.xml", doc);
    const std::vector<std::pair<const char*, std::function<bool(TDataTable&)>>> xmlReaders = {
        {"stream",
         [&](TDataTable& b) {
           TStringStream s(doc);
           return b.ReadFromXMLStream(s, "");
         }},
        {"string",
         [&](TDataTable& b) {
           Integer pos = 1;
           return b.ReadFromXMLString(doc, pos, "");
         }},
        {"open file",
         [&](TDataTable& b) {
           TTextFile f(Name("t.xml"));
           f.Reset();
           return b.ReadFromOpenXMLFile(f, "");
         }},
    };
    for (const auto& [form, read] : xmlReaders) {
      TDataTable back(nullptr);
      try {
        EXPECT_TRUE(read(back)) << form;
        EXPECT_FALSE(c.refused) << form;
        EXPECT_EQ(back.GetElem(2, 1), value) << form;
      } catch (const EConvertError& e) {
        EXPECT_TRUE(c.refused) << form;
        EXPECT_EQ(std::string(e.what()),
                  std::string("'") + c.text + "' is not a finite number (cell at column 2, row 1)")
            << form;
      }
    }
    TDataTable fromFile(nullptr);
    EXPECT_EQ(fromFile.LoadFromXMLFile(Name("t.xml"), ""), !c.refused);

    const std::string ascText =
        "c\r\n2\t;c\r\n1\t;r\r\nFALSE FALSE FALSE FALSE\r\n5\t" + std::string(c.text) + "\r\n";
    dir.write("t.asc", ascText);
    // "NAN" is the ASC text's own mark of a cell without a number, which the table takes as
    // such, merging too.
    const bool mark = std::string(c.text) == "NAN";
    for (const bool merge : {false, true}) {
      TDataTable a(nullptr), b(nullptr);
      a.Resize(2, 1);
      b.Resize(2, 1);
      TStringStream s(ascText);
      const Integer status = c.refused && !mark ? -6 : 0;
      EXPECT_EQ(merge ? a.ReadFromASC(Name("t.asc"), 1, 1, false) : a.ImportASC(Name("t.asc")),
                status)
          << "file, merge " << merge;
      EXPECT_EQ(merge ? b.ReadFromASC(s, 1, 1, false) : b.ImportASC(s), status)
          << "stream, merge " << merge;
      for (TDataTable* back : {&a, &b}) {
        if (!c.refused) {
          EXPECT_EQ(back->GetElem(2, 1), value);
        } else if (status == 0) {
          EXPECT_EQ(back->GetCellState(2, 1), csNoNumber);
        }
      }
    }
  }
  // A cell that holds no number: its value in the exact form, which the reader takes.
  TDataTable t(nullptr);
  t.Resize(1, 1);
  t.SetElem(1, 1, -std::numeric_limits<double>::infinity());
  t.SetCellState(1, 1, csNoNumber);
  TStringStream xml("");
  t.WriteToXMLStream(xml, false, 3, "");
  EXPECT_NE(xml.DataString().find("state=\"1\">-INF</cell>"), String::npos);
  xml.SetPosition(0);
  TDataTable back(nullptr);
  EXPECT_TRUE(back.ReadFromXMLStream(xml, ""));
  EXPECT_EQ(back.GetElem(1, 1), -std::numeric_limits<double>::infinity());
}

TEST_F(DataTableFiles, AscMergeIntoATable) {
  TDataTable src(nullptr);
  src.Resize(2, 2);
  for (Integer c = 1; c <= 2; ++c)
    for (Integer r = 1; r <= 2; ++r) src.NumericData->SetVal(c, r, 10 * c + r);
  src.SetMScaleType(2, stRatio);
  src.ExportAsASC(Name("b.asc"), 2);
  TDataTable t(nullptr);
  t.Resize(3, 3);
  t.SetMScaleType(3, stOrdinal);
  EXPECT_EQ(t.ReadFromASC(Name("b.asc"), 3, 1, false), 0);
  EXPECT_EQ(t.GetElem(3, 1), 11);
  EXPECT_EQ(t.GetElem(3, 2), 12);
  EXPECT_EQ(t.GetElem(2, 1), 0);
  EXPECT_EQ(t.NrOfColumns(), 3);
  t.SetMScaleType(1, stNominal);
  EXPECT_EQ(t.ReadFromASC(Name("b.asc"), 1, 1, true), 0);
  EXPECT_EQ(t.GetMScaleType(1), stInterval);
  EXPECT_EQ(t.GetMScaleType(2), stRatio);
  EXPECT_EQ(t.GetMScaleType(3), stOrdinal);
  EXPECT_EQ(t.GetColName(1), "C-1");
  EXPECT_EQ(t.ReadFromASC(Name("b.asc"), -5, -5, true), 0);  // targets before 1 are dropped
  TStringStream s("");
  src.ExportAsASC(s, 2);
  s.SetPosition(0);
  t.Resize(2, 2);
  t.Clear();
  EXPECT_EQ(t.ReadFromASC(s, 2, 2, false), 0);
  EXPECT_EQ(t.GetElem(2, 2), 11);
  EXPECT_EQ(t.ReadFromASC(Name("missing.asc"), 1, 1, false), -8);
}

// Merging reads no more than the input holds: a header that promises more columns or rows
// than the rest of the input could hold is the header error at once, with the table as it
// was, and an input that ends early stops at the missing item with its status, the values
// read before it kept, from a file and a stream alike. Replacing the table refuses such
// columns and counts below 0 alike, with the table as it was.
TEST_F(DataTableFiles, AscMergeBelievesTheHeaderOnlyAsFarAsTheInputGoes) {
  auto file = [](const char* cols, const char* rows, const char* flags, const char* rest) {
    return std::string("x\r\n") + cols + "\t;c\r\n" + rows + "\t;r\r\n" + flags + "\t;a\r\n" + rest;
  };
  const char* none = "FALSE FALSE FALSE FALSE";
  // Blanks give room for four rows, but only one value follows.
  const std::string early = file("1", "4", none, "5          ");
  struct Case {
    bool stream;
    std::string text;
    Integer posY, status;
    std::vector<double> column1;  // of the 3 x 3 table after the merge
    bool replace = false;         // ImportASC instead of ReadFromASC
  };
  std::vector<Case> cases;
  for (const bool stream : {false, true}) {
    const std::vector<Case> both = {
        {stream, file("2147483647", "1", none, "1 2\r\n"), 1, -1, {11, 21, 31}},
        {stream, file("100000000", "1", none, "1 2\r\n1 2\r\n"), 1, -1, {11, 21, 31}},
        {stream, file("100000000", "0", "FALSE TRUE FALSE FALSE", "a b\r\n"), 1, -1, {11, 21, 31}},
        {stream, file("1", "2147483647", none, "1 2\r\n"), 1, -2, {11, 21, 31}},
        {stream, file("0", "2147483647", "TRUE FALSE FALSE FALSE", "1 2\r\n"), 1, -2, {11, 21, 31}},
        // Rows without items read nothing, however many there are.
        {stream, file("0", "2147483647", none, "\r\n"), 1, 0, {11, 21, 31}},
        {stream, file("1", "2", none, "5 6\r\n"), 2, 0, {11, 5, 6}},
        // a value is the nearest double to its digits
        {stream,
         file("1", "1", none, "2.387155225747177e+174\r\n"),
         1,
         0,
         {2.3871552257471772e174, 21, 31}},
    };
    cases.insert(cases.end(), both.begin(), both.end());
  }
  // Both forms stop where the input ends.
  cases.push_back({false, early, 1, -6, {5, 21, 31}});
  cases.push_back({true, early, 1, -6, {5, 21, 31}});
  cases.push_back({true, early, -1000000000, -6, {11, 21, 31}});
  for (const bool stream : {false, true}) {
    const std::vector<Case> replacing = {
        {stream, file("2147483647", "1", none, "1 2\r\n"), 1, -1, {11, 21, 31}, true},
        {stream, file("-5", "-2147483648", none, "1 2\r\n"), 1, -1, {11, 21, 31}, true},
        {stream, file("1", "-1", none, "1 2\r\n"), 1, -2, {11, 21, 31}, true},
        {stream, file("0", "2147483647", none, "\r\n"), 1, -2, {11, 21, 31}, true},
    };
    cases.insert(cases.end(), replacing.begin(), replacing.end());
  }
  for (const Case& c : cases) {
    TDataTable t(nullptr);
    t.Resize(3, 3);
    for (Integer col = 1; col <= 3; ++col)
      for (Integer r = 1; r <= 3; ++r) t.NumericData->SetVal(col, r, 10 * r + col);
    Integer status;
    if (c.stream) {
      TStringStream s(c.text);
      status = c.replace ? t.ImportASC(s) : t.ReadFromASC(s, 1, c.posY, true);
    } else {
      dir.write("m.asc", c.text);
      status =
          c.replace ? t.ImportASC(Name("m.asc")) : t.ReadFromASC(Name("m.asc"), 1, c.posY, true);
    }
    EXPECT_EQ(status, c.status) << c.stream << " " << c.text;
    for (Integer r = 1; r <= 3; ++r)
      EXPECT_EQ(t.GetElem(1, r), c.column1[static_cast<std::size_t>(r - 1)])
          << c.stream << " " << c.text;
    EXPECT_EQ(t.NrOfColumns(), 3);
    EXPECT_EQ(t.NrOfRows(), 3);
    EXPECT_EQ(t.Comment(), "") << c.stream << " " << c.text;  // the file's "x" is not taken
  }
}

// Texts as the writers wrote them before: names unquoted with doubled quotes or in quotes,
// an imputed value with blanks inside its parentheses, a stream in Latin-1; each reads as
// the table that was written.
TEST_F(DataTableFiles, AscTextsOfEarlierWritersReadAsWritten) {
  const std::string header = "c\r\n2\t;nr. of columns\r\n1\t;nr. of rows\r\n"
                             "TRUE TRUE TRUE FALSE\t;row attributes, column names, row names\r\n";
  const std::string file =
      header + "\t\"Flux density\"\tB\"\"x\r\n-3\t(.;#;.)\t(   -2.000000)\tNAN\r\n";
  const std::string stream = header + "\t\xFCmlaut\tb\r\n0\tR\t       1.500\t###\r\n";
  dir.write("old.asc", file);
  TDataTable t(nullptr);
  ASSERT_EQ(t.ImportASC(Name("old.asc")), 0);
  EXPECT_EQ(t.GetColName(1), "Flux density");
  EXPECT_EQ(t.GetColName(2), "B\"x");
  EXPECT_EQ(t.GetRowName(1), "");
  EXPECT_EQ(t.GetRowAttrib(1), -3);
  EXPECT_EQ(t.GetElem(1, 1), -2);
  EXPECT_EQ(t.GetCellState(1, 1), csImputed);
  EXPECT_EQ(t.GetCellState(2, 1), csNoNumber);
  TStringStream s(stream);
  ASSERT_EQ(t.ImportASC(s), 0);
  EXPECT_EQ(t.GetColName(1), "\u00FCmlaut");
  EXPECT_EQ(t.GetElem(1, 1), 1.5);
  EXPECT_EQ(t.GetCellState(2, 1), csEmpty);
}

TEST_F(DataTableFiles, AscFromTheClipboard) {
  String text;
  TClipboard::TProvider p;
  bool hasText = false;
  p.HasText = [&] { return hasText; };
  p.GetText = [&] { return text; };
  const TClipboard::TProvider saved = SetClipboardProvider(p);
  TDataTable t(nullptr);
  t.Resize(2, 2);
  EXPECT_EQ(t.ImportASC(Clipboard()), -7);  // a picture, no text: nothing changes
  EXPECT_EQ(t.ReadFromASC(Clipboard(), 1, 1, false), -7);
  EXPECT_EQ(t.NrOfColumns(), 2);
  TDataTable src(nullptr);
  src.Resize(3, 1);
  src.NumericData->SetVal(3, 1, 2.5);
  TStringStream s("");
  src.ExportAsASC(s, 2);
  text = s.DataString();
  hasText = true;
  EXPECT_EQ(t.ImportASC(Clipboard()), 0);
  EXPECT_EQ(t.NrOfColumns(), 3);
  EXPECT_EQ(t.GetElem(3, 1), 2.5);
  EXPECT_EQ(t.ReadFromASC(Clipboard(), 2, 1, false), 0);
  EXPECT_EQ(t.GetElem(3, 1), 0);  // the block's second column lands in column 3
  SetClipboardProvider(saved);
}

// ---- what a document may cost ----------------------------------------------------------------

namespace {

// An extent a document may announce: a few; one of a table that is read in a moment (below
// 2^ReadableBits), or a count no document of a few bytes can mean (from 2^24 on, up to the
// largest 32-bit integer), each chosen by its bit length, so that every order of magnitude comes
// up as often; or any 32-bit integer.
rc::Gen<Integer> FewExtent() { return rc::gen::inRange<Integer>(-1, 4); }
rc::Gen<Integer> OfBits(int Lowest, int Highest) {
  // At every size: a hostile count is no large input to make.
  return rc::gen::resize(rc::kNominalSize, rc::gen::mapcat(rc::gen::inRange(Lowest, Highest + 1),
                                                          [](int bits) {
    const Integer lo = bits == 0 ? 0 : Integer{1} << (bits - 1);
    const Integer hi = bits == 31 ? std::numeric_limits<Integer>::max() : (Integer{1} << bits);
    return rc::gen::inRange<Integer>(lo, hi);
  }));
}
rc::Gen<Integer> ReadableOrHostile(int ReadableBits) {
  return rc::gen::oneOf(OfBits(0, ReadableBits), OfBits(25, 31));
}

}  // namespace

namespace {

// The document (also in the file Name) read by form: the XML stream, string, open text file
// and file readers (0 to 3), the ASC file and stream imports (4, 5).
bool ReadDocument(TDataTable& t, int Form, const std::string& Doc, const String& Name) {
  switch (Form) {
    case 0: {
      TStringStream in(Doc);
      return t.ReadFromXMLStream(in, "T");
    }
    case 1: {
      Integer at = 1;
      return t.ReadFromXMLString(Doc, at, "T");
    }
    case 2: {
      TTextFile in(Name);
      in.Reset();
      return t.ReadFromOpenXMLFile(in, "T");
    }
    case 3: return t.LoadFromXMLFile(Name, "T");
    case 4: return t.ImportASC(Name) == 0;
    default: {
      TStringStream in(Doc);
      return t.ImportASC(in) == 0;
    }
  }
}

// A 2 x 2 table after reading the document by form, and the memory the reading took.
struct TMeasuredReading {
  std::unique_ptr<TDataTable> Table;
  bool Ok = false;
  bool Measured = false;
  double Bytes = 0;
};

TMeasuredReading ReadMeasured(int Form, const std::string& Doc) {
  TempDir dir;
  const String name = dir.write("t.doc", Doc).string();
  TMeasuredReading reading;
  reading.Table = std::make_unique<TDataTable>(nullptr);
  reading.Table->Resize(2, 2);
  peak_memory::TPeakAbove peak;
  reading.Ok = ReadDocument(*reading.Table, Form, Doc, name);
  reading.Bytes = static_cast<double>(peak.Bytes());
  reading.Measured = peak.Measured();
  return reading;
}

}  // namespace

// A tiny document may announce any table. Its reader refuses (false, the table as it was, next
// to no memory taken) or reads it: then the table has the size announced, its getters work, and
// it took no more memory than a small multiple of the announced values and never more than a
// document may cost.
RC_GTEST_PROP(DataTableXml, ATinyDocumentCostsAtMostTheTableItAnnounces, ()) {
  const auto [cols, rows] = *rc::gen::oneOf(
      rc::gen::tuple(FewExtent(), ReadableOrHostile(16)),
      rc::gen::tuple(ReadableOrHostile(16), FewExtent()),
      rc::gen::tuple(ReadableOrHostile(10), ReadableOrHostile(10)),
      rc::gen::resize(rc::kNominalSize, rc::gen::arbitrary<std::tuple<Integer, Integer>>()));
  const int form = *rc::gen::inRange(0, 4);  // stream, string, open text file, named file

  TDataTable one(nullptr);
  one.Resize(1, 1);
  one.NumericData->SetVal(1, 1, 2.5);
  TStringStream out("");
  one.WriteToXMLStream(out, true, 17, "T");
  std::string doc = out.DataString();
  const std::string size = "cols=\"1\" rows=\"1\"";
  doc.replace(doc.find(size), size.size(),
              "cols=\"" + std::to_string(cols) + "\" rows=\"" + std::to_string(rows) + "\"");
  const TMeasuredReading reading = ReadMeasured(form, doc);
  const TDataTable& t = *reading.Table;
  const bool ok = reading.Ok;
  const double bytes = reading.Bytes;
  constexpr double kMiB = 1 << 20;
  RC_TAG(ok ? "read" : "refused");
  if (!ok) {
    RC_ASSERT(t.NrOfColumns() == 2);
    RC_ASSERT(t.NrOfRows() == 2);
    if (reading.Measured) RC_ASSERT(bytes < 16 * kMiB);
    return;
  }
  const Integer nc = std::max<Integer>(cols, 0), nr = std::max<Integer>(rows, 0);
  RC_ASSERT(t.NrOfColumns() == nc);
  RC_ASSERT(t.NrOfRows() == nr);
  RC_ASSERT(t.GetElem(1, 1) == (nc >= 1 && nr >= 1 ? 2.5 : 0.0));
  RC_ASSERT(t.GetElem(nc, nr) == (nc == 1 && nr == 1 ? 2.5 : 0.0));
  // The document names the first column and row; the others keep its default, no name.
  RC_ASSERT(t.GetColName(nc) == (nc == 1 ? one.GetColName(1) : String()));
  RC_ASSERT(t.GetRowName(nr) == (nr == 1 ? one.GetRowName(1) : String()));
  RC_ASSERT(t.GetRowAttrib(nr) == 0);
  if (reading.Measured) {
    const double values = static_cast<double>(std::max<Integer>(nc, 1)) *
                          static_cast<double>(std::max<Integer>(nr, 1)) * sizeof(double);
    RC_ASSERT(bytes <= 16 * values + 16 * kMiB);
    RC_ASSERT(bytes <= static_cast<double>(MaxXmlDocumentBytes) + 16 * kMiB);
  }
}

// A document made of sections of any size: a comment, the size, names under defaults of any
// length, cells, and the scale types of many columns with identifiers at any slot; XML read
// from a stream, a string, an open text file and a named file, or the same table's ASC text
// from a file and a stream. The reader refuses it (taking next to no memory) or reads it; what
// the reading takes is then a small multiple of what the document holds (its bytes, the
// table it announces, the default names in every name) and never beyond what a document may
// cost.
RC_GTEST_PROP(DataTableDocuments, CostAtMostWhatTheyHoldWithinTheBound, ()) {
  const int form =
      *rc::gen::inRange(0, 6);  // XML: stream, string, open file, file; ASC: file, stream
  const bool asc = form >= 4;
  // Small, wide (many columns, few rows) or long (XML: few columns, millions of rows).
  const int shape = *rc::gen::inRange(0, asc ? 2 : 3);
  const Integer cols =
      shape == 0 ? *rc::gen::inRange<Integer>(0, 40)
      : shape == 1
          ? (*rc::gen::inRange(0, 8) == 0 ? 200000 : *rc::gen::inRange<Integer>(1000, 30000))
          : *rc::gen::inRange<Integer>(1, 3);
  const Integer rows = shape == 0   ? *rc::gen::inRange<Integer>(0, 40)
                       : shape == 1 ? *rc::gen::inRange<Integer>(0, 3)
                                    : *rc::gen::oneOf(rc::gen::inRange<Integer>(100000, 3000000),
                                                      rc::gen::just<Integer>(11900000));
  const std::size_t colDefault = *rc::gen::inRange<std::size_t>(0, 51);
  const std::size_t rowDefault = *rc::gen::inRange<std::size_t>(0, 51);
  // The columns that get a scale type, and the slots of their identifiers.
  const Integer typed = *rc::gen::arbitrary<bool>()
                            ? cols
                            : std::min<Integer>(cols, *rc::gen::inRange<Integer>(0, 20));
  const int slot = *rc::gen::oneOf(rc::gen::inRange(1, 151), rc::gen::just(150));
  const int perColumn = *rc::gen::inRange(1, 3);
  const std::string comment(*rc::gen::inRange<std::size_t>(0, 100000), 'c');

  std::string doc;
  if (!asc) {
    TDataTable one(nullptr);
    TStringStream out("");
    one.WriteToXMLStream(out, true, 3, "T");
    const std::string written = out.DataString();
    doc = written.substr(0, written.find("<comment>"));
    doc += "<comment>" + comment + "</comment>\r\n";
    doc +=
        "<size cols=\"" + std::to_string(cols) + "\" rows=\"" + std::to_string(rows) + "\" />\r\n";
    doc += "<colnames default=\"" + std::string(colDefault, 'n') + "\">\r\n";
    if (cols > 0) doc += "<col ix=\"1\">first</col>\r\n";
    doc += "</colnames>\r\n<rownames default=\"" + std::string(rowDefault, 'r') + "\">\r\n";
    if (rows > 0) doc += "<row ix=\"" + std::to_string(rows) + "\">last</row>\r\n";
    doc += "</rownames>\r\n<datacells default=\"0\">\r\n";
    if (cols > 0 && rows > 0) doc += "<cell col=\"1\" row=\"1\">2.5</cell>\r\n";
    doc += "</datacells>\r\n";
    for (Integer c = 1; c <= typed; ++c) {
      doc += "<vardef col=\"" + std::to_string(c) + "\" type=\"nominal\">";
      for (int k = 0; k < perColumn; ++k)
        doc += "<idf ix=\"" + std::to_string(slot - k) + "\">x</idf>";
      doc += "</vardef>\r\n";
    }
    doc += "</datatable>\r\n";
  } else {
    doc = comment + "\r\n" + std::to_string(cols) + "\t;nr. of columns\r\n" + std::to_string(rows) +
          "\t;nr. of rows\r\n" +
          "TRUE TRUE TRUE TRUE\t;row attributes, column names, row names, nominal variables\r\n";
    for (Integer c = 1; c <= cols; ++c) doc += "\tn";
    doc += "\r\n";
    for (Integer r = 1; r <= rows; ++r) {
      doc += "0\tr";
      for (Integer c = 1; c <= cols; ++c) doc += "\t1";
      doc += "\r\n";
    }
    doc += "<VARTYPES>\r\n";
    for (Integer c = 1; c <= typed; ++c) {
      doc += std::to_string(c) + " Nominal ";
      for (int k = 0; k < perColumn; ++k) doc += "<" + std::to_string(slot - k) + "=x>";
      doc += "\r\n";
    }
    doc += "</VARTYPES>\r\n";
  }
  const TMeasuredReading reading = ReadMeasured(form, doc);
  const TDataTable& t = *reading.Table;
  const bool ok = reading.Ok;
  const double bytes = reading.Bytes;
  constexpr double kMiB = 1 << 20;
  RC_TAG(ok ? "read" : "refused", asc ? "ASC" : "XML", shape);
  if (!reading.Measured) return;
  if (!ok) {
    RC_ASSERT(bytes < 16 * kMiB);
    return;
  }
  RC_ASSERT(t.NrOfColumns() == cols);
  RC_ASSERT(t.NrOfRows() == rows);
  if (typed > 0) RC_ASSERT(t.GetNominalID(typed, slot) == "x");
  const double holds = static_cast<double>(doc.size()) +
                       static_cast<double>(TDataTable::StorageBytes(cols, rows)) +
                       static_cast<double>(cols) * static_cast<double>(colDefault) +
                       static_cast<double>(rows) * static_cast<double>(rowDefault);
  RC_ASSERT(bytes <= 4 * holds + 16 * kMiB);
  RC_ASSERT(bytes <= static_cast<double>(MaxXmlDocumentBytes) + 16 * kMiB);
}

// ---- every table comes back as written ---------------------------------------------------

namespace {

// Texts of any script and character: blanks and tabs anywhere, quotes, the delimiters, the
// cells' and the missing values' marks, numbers, ">", the byte-order mark, any code point;
// now and then a line break, which no writer can put on its line (the writer then refuses the
// table, naming what it cannot write).
rc::Gen<String> GenText(bool lineBreaks, int pieces) {
  static const std::vector<String> kPieces = {
      "a", "Z",  "7",   " ",   "  ",      "\t", "\"",   "\"\"", "ü",   "–",    "日本",
      "😀", ",",  ";",   ":",   "(.;#;.)", "<",  ">",    "=",    "NAN", "NA",   "-",
      "?", "12", "Inf", "###", "(",       ")",  "\x01", "\x7F", "C-1", "-0.5", "\xEF\xBB\xBF"};
  const auto piece = rc::gen::oneOf(
      rc::gen::elementOf(kPieces),
      rc::gen::map(rc::gen::inRange<std::uint32_t>(1, 0x110000), [](std::uint32_t cp) {
        String s;
        utf8::AppendChar(s, cp >= 0xD800 && cp <= 0xDFFF ? cp - 0x800 : cp);
        return s;
      }));
  return rc::gen::map(rc::gen::pair(rc::gen::container<std::vector<String>>(
                                        static_cast<std::size_t>(pieces), piece),
                                    rc::gen::inRange(0, lineBreaks ? 40 : 1)),
                      [](const std::pair<std::vector<String>, int>& p) {
                        // The line break goes between two pieces: a name is text, never half a
                        // character.
                        String s;
                        for (std::size_t i = 0; i < p.first.size(); ++i) {
                          if (p.second == 1 && i == p.first.size() / 2) s += "\n";
                          s += p.first[i];
                        }
                        if (p.second == 1 && p.first.empty()) s += "\n";
                        if (p.second == 2) s += "\r";
                        return s;
                      });
}

// Any double; with Infinities now and then an infinity, which no writer writes in a number cell.
rc::Gen<double> GenValue(bool Infinities) {
  return rc::gen::oneOf(
      rc::gen::element(0.0, -0.0, 1.5, -2.25, 1e300, -1.7976931348623157e308, 4.9e-324,
                       2.2250738585072014e-308, 0.1, 123456789.125, 1.0, 2.0, 3.5),
      rc::gen::map(rc::gen::arbitrary<std::uint64_t>(),
                   [](std::uint64_t bits) {
                     double v;
                     std::memcpy(&v, &bits, sizeof v);
                     return std::isfinite(v) ? v : 0.0;
                   }),
      rc::gen::map(rc::gen::inRange(0, 30), [Infinities](int k) {
        return Infinities && k == 0   ? HUGE_VAL
               : Infinities && k == 1 ? -HUGE_VAL
                                      : static_cast<double>(k % 4);
      }));
}

// A text the CSV import reads as a number or a cell without one, however quoted: a number, or
// a spelling of a value that is not finite Python's float() reads.
bool ReadsAsNumberOrNone(const String& s) {
  double v;
  String m = LowerCase(Trim(s));
  if (!m.empty() && (m[0] == '+' || m[0] == '-')) m.erase(0, 1);
  return ReadNumberField(s, v) || m == "nan" || m == "inf" || m == "infinity";
}

enum TFormat { kAsc, kCsv, kXml };

// A table the library can hold, of tens of columns and rows, any cell state among them; in a
// nominal or ordinal column a cell holds an identifier's ordinal or a number (HoldsNumber).
// CSV keeps names, numbers, empty cells, cells without a number and the identifiers cells
// show: Csv gives a table of interval and nominal columns whose cells show identifiers that
// are there.
std::unique_ptr<TDataTable> GenTable(TFormat Format) {
  const bool Csv = Format == kCsv;
  auto t = std::make_unique<TDataTable>(nullptr);
  const int cols = *rc::gen::inRange(Csv ? 1 : 0, 25);
  const int rows = *rc::gen::inRange(0, 41);
  // One table in four may hold what a writer refuses: line breaks, infinities, identifiers
  // that the writer's reader would not read back.
  const bool breaks = *rc::gen::inRange(0, 4) == 0;
  const bool infinities = breaks && *rc::gen::arbitrary<bool>();
  t->Resize(cols, rows);
  for (int c = 1; c <= cols; ++c) {
    t->SetColName(c, *GenText(breaks, *rc::gen::inRange(0, 5)));
    const auto type = Csv ? *rc::gen::element(stInterval, stInterval, stNominal)
                          : static_cast<TMScaleType>(*rc::gen::inRange(0, 5));
    t->SetMScaleType(c, type);
    std::vector<Integer> shown;  // the ordinals a cell may show
    if (type == stNominal || type == stOrdinal)
      for (int k = 1; k <= 3; ++k) {
        t->SetNominalID(
            c, k,
            *rc::gen::suchThat(
                GenText(breaks, *rc::gen::inRange(Csv ? 1 : 0, 3)), [&](const String& id) {
                  return breaks || Format == kXml ||
                         (Csv ? !ReadsAsNumberOrNone(id) : id.find('>') == String::npos);
                }));
        if (!Csv || !t->GetNominalID(c, k).empty()) shown.push_back(k);
      }
    for (int r = 1; r <= rows; ++r) {
      const bool identifier = !shown.empty() && *rc::gen::arbitrary<bool>();
      if (identifier) {
        t->NumericData->SetVal(c, r, *rc::gen::elementOf(shown));
      } else {
        t->NumericData->SetVal(c, r, *GenValue(infinities));
        if (!shown.empty()) t->SetHoldsNumber(c, r, true);
      }
      if (Csv)
        t->SetCellState(c, r, *rc::gen::element<Byte>(0, 0, 0, csNoNumber, csEmpty));
      else
        t->SetCellState(c, r, *rc::gen::oneOf(rc::gen::element<Byte>(0, 0, csNoNumber, csEmpty,
                                                                      csImputed),
                                               rc::gen::arbitrary<Byte>()));
    }
  }
  for (int r = 1; r <= rows; ++r) {
    t->SetRowName(r, *GenText(breaks, *rc::gen::inRange(0, 5)));
    if (!Csv)
      t->SetRowAttrib(r, *rc::gen::oneOf(rc::gen::arbitrary<Integer>(),
                                         rc::gen::element(std::numeric_limits<Integer>::min(),
                                                          std::numeric_limits<Integer>::max())));
  }
  if (!Csv) t->SetFComment("c" + *GenText(false, *rc::gen::inRange(0, 4)));
  return t;
}

bool HoldsLineBreak(const String& s) {
  return s.find_first_of(String("\r\n\x1A", 3)) != String::npos;
}

// What a format cannot put in a field: CSV quotes line breaks, and only character 26 (which
// ends a text file) is left; the line-based ASC text takes neither.
bool Unfit(const String& s, TFormat Format) {
  return Format == kCsv ? s.find('\x1A') != String::npos : HoldsLineBreak(s);
}

bool Categorial(const TDataTable& t, Integer c) {
  return t.GetMScaleType(c) == stNominal || t.GetMScaleType(c) == stOrdinal;
}

// The cell shows the identifier of its ordinal (a number cell of a nominal or ordinal column
// that holds no number).
bool ShowsIdentifier(const TDataTable& t, Integer c, Integer r) {
  return t.GetIsNumber(c, r) && Categorial(t, c) && !t.HoldsNumber(c, r);
}

// Everything a writer of the format cannot write, as its message names it; empty when it
// writes the table.
std::vector<String> Unwritable(const TDataTable& t, TFormat Format, bool ColNames, bool RowNames) {
  std::vector<String> what;
  const bool csv = Format == kCsv;
  if (csv && t.NrOfRows() == 0 && !ColNames) what.push_back("a table without rows");
  // The ASC writer makes the comment's line ends blanks.
  if (Format == kAsc && t.Comment().find('\x1A') != String::npos) what.push_back("the comment");
  for (Integer c = 1; c <= t.NrOfColumns(); ++c) {
    if (Format != kXml && (!csv || ColNames) && Unfit(t.GetColName(c), Format))
      what.push_back("the name of column " + IntToStr(c));
    for (Integer k = 1; Format != kXml && k <= MaxNominalIDs; ++k) {
      const String id = t.GetNominalID(c, k);
      if (Unfit(id, Format) || (Format == kAsc && id.find('>') != String::npos))
        what.push_back("the identifier " + IntToStr(k) + " of column " + IntToStr(c));
    }
    for (Integer r = 1; r <= t.NrOfRows(); ++r) {
      if (!t.GetIsNumber(c, r)) continue;
      if (csv && ShowsIdentifier(t, c, r)) {
        const double k = std::nearbyint(t.NumericData->GetVal(c, r));
        if (ReadsAsNumberOrNone(t.GetNominalID(c, static_cast<Integer>(k))))
          what.push_back("the identifier " + IntToStr(static_cast<Integer>(k)) + " of column " +
                         IntToStr(c));
      } else if (!std::isfinite(t.GetElem(c, r))) {
        what.push_back("cell (column " + IntToStr(c) + ", row " + IntToStr(r) + ")");
      }
    }
  }
  for (Integer r = 1; Format != kXml && r <= t.NrOfRows(); ++r)
    if ((!csv || RowNames) && Unfit(t.GetRowName(r), Format))
      what.push_back("the name of row " + IntToStr(r));
  return what;
}

// The writer refused, naming one of the things it cannot write, exactly where there are any.
void RequireRefusalAsDue(const String& Failure, const std::vector<String>& Unwritable) {
  RC_TAG(Failure.empty() ? String("written") : Failure.substr(0, 28));
  RC_ASSERT(Failure.empty() == Unwritable.empty());
  if (Failure.empty()) return;
  RC_ASSERT(std::any_of(Unwritable.begin(), Unwritable.end(),
                        [&](const String& w) { return Failure.find(w) != String::npos; }));
}

// The same cell: the bits of its state the format keeps, and a number's value bit for bit.
bool SameCell(const TDataTable& a, const TDataTable& b, Integer c, Integer r, Byte Kept) {
  if ((a.GetCellState(c, r) & Kept) != (b.GetCellState(c, r) & Kept)) return false;
  if (!a.GetIsNumber(c, r)) return true;
  const double x = a.GetElem(c, r), y = b.GetElem(c, r);
  return std::memcmp(&x, &y, sizeof x) == 0;
}

// The ASC text's table: cells, names, row attributes, scale types and identifiers, and (not
// for a merge) the comment.
void RequireSameAscTable(const TDataTable& a, const TDataTable& b, bool Comment) {
  RC_ASSERT(b.NrOfColumns() == a.NrOfColumns());
  RC_ASSERT(b.NrOfRows() == a.NrOfRows());
  if (Comment) RC_ASSERT(b.Comment() == a.Comment());
  for (Integer c = 1; c <= a.NrOfColumns(); ++c) {
    RC_ASSERT(b.GetColName(c) == a.GetColName(c));
    RC_ASSERT(b.GetMScaleType(c) == a.GetMScaleType(c));
    for (Integer k = 1; k <= 3; ++k) RC_ASSERT(b.GetNominalID(c, k) == a.GetNominalID(c, k));
    for (Integer r = 1; r <= a.NrOfRows(); ++r) {
      RC_ASSERT(SameCell(a, b, c, r, 0xFF));
      if (a.GetIsNumber(c, r)) RC_ASSERT(b.GetElemNominal(c, r) == a.GetElemNominal(c, r));
    }
  }
  for (Integer r = 1; r <= a.NrOfRows(); ++r) {
    RC_ASSERT(b.GetRowName(r) == a.GetRowName(r));
    RC_ASSERT(b.GetRowAttrib(r) == a.GetRowAttrib(r));
  }
}

String WithLfOnly(const String& s) { return ReplaceStringInString(s, "\r\n", "\n", true); }

// The text as two-byte characters behind their byte-order mark.
String AsUtf16(const String& s, bool BigEndian) {
  String out = BigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t u : utf8::ToUtf16(s)) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += BigEndian ? hi : lo;
    out += BigEndian ? lo : hi;
  }
  return out;
}


// ---- files of other writers --------------------------------------------------------------

// A cell as another program's writer meant it.
struct TMeant {
  enum TKind { IsNumber, IsEmpty, IsNoNumber, IsText } Kind = IsEmpty;
  double Value = 0;
  String Text;
};

// How a writer of another program writes a table: Python's csv module (minimal quoting, CR LF;
// it writes the rows it is given, so short rows and empty rows too), pandas' to_csv (the index
// as a first column under an empty name, minimal quoting, LF, a missing value as an empty
// field) and R's write.csv (row names, every text and name in quotes, NA for a missing number,
// 15 significant digits).
enum TForeignStyle { kPythonCsv, kPandas, kRWriteCsv };

// A text of another program's table: a letter first (no number, no mark), then letters,
// blanks, delimiters, quotes, line breaks, characters beyond ASCII.
rc::Gen<String> GenForeignText() {
  static const std::vector<String> kPieces = {"a", "Z", " ", ",", ";", "\t", ":", "\"",
                                              "\"\"", "\n", "\r\n", "ü", "日本", "NA", "7"};
  return rc::gen::map(rc::gen::pair(rc::gen::elementOf(std::vector<String>{"a", "b", "Q", "x"}),
                                    rc::gen::container<std::vector<String>>(
                                        static_cast<std::size_t>(*rc::gen::inRange(0, 4)),
                                        rc::gen::elementOf(kPieces))),
                      [](const std::pair<String, std::vector<String>>& p) {
                        String s = p.first;
                        for (const String& piece : p.second) s += piece;
                        return s;
                      });
}

// The field as the style writes it.
String ForeignField(const String& Text, bool IsText, TForeignStyle Style, char D) {
  const bool quote = Style == kRWriteCsv ? IsText
                                         : Text.find_first_of(String{D, '"', '\r', '\n'}) !=
                                               String::npos;
  if (!quote) return Text;
  String q = "\"";
  for (const char ch : Text) {
    if (ch == '"') q += '"';
    q += ch;
  }
  return q + "\"";
}

// A number as the style writes it: Python and pandas the shortest digits that read back (as
// repr), R 15 significant digits; the infinities and NaN in each one's spelling.
String ForeignNumber(double v, TForeignStyle Style) {
  if (std::isinf(v))
    return Style == kRWriteCsv ? (v > 0 ? "Inf" : "-Inf") : (v > 0 ? "inf" : "-inf");
  char buf[64];
  if (Style == kRWriteCsv) {
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
  }
  const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  return String(buf, static_cast<std::size_t>(end - buf));
}

// Writes a table of numbers, texts and missing values as one of the styles would, ragged and
// blank rows among Python's, then reads it through the import with the style's delimiter (and
// detected, where no other candidate occurs and every line splits) and requires every cell
// and name as the writer meant it.
void RequireForeignFileReadAsWritten() {
  const auto style = *rc::gen::element(kPythonCsv, kPandas, kRWriteCsv);
  RC_TAG(style);
  const char delim = style == kRWriteCsv ? ',' : *rc::gen::element(',', ';', '\t');
  const bool rowNames = style != kPythonCsv;
  const int cols = *rc::gen::inRange(1, 6);
  const int rows = *rc::gen::inRange(0, 13);
  const String eol = style == kPythonCsv ? "\r\n" : "\n";
  std::vector<String> names;
  for (int c = 0; c < cols; ++c) names.push_back(*GenForeignText());
  std::vector<bool> textColumn;
  for (int c = 0; c < cols; ++c) textColumn.push_back(*rc::gen::arbitrary<bool>());
  // The cells meant, and the fields each row is written with (a short row leaves the rest out).
  std::vector<std::vector<TMeant>> meant(static_cast<std::size_t>(rows),
                                         std::vector<TMeant>(static_cast<std::size_t>(cols)));
  String bytes;
  std::vector<int> fieldsOfLine;  // the fields of every line after the names
  {
    String line = rowNames ? ForeignField("", true, style, delim) : String();
    for (int c = 0; c < cols; ++c) {
      if (c > 0 || rowNames) line += delim;
      line += ForeignField(names[static_cast<std::size_t>(c)], true, style, delim);
    }
    bytes += line + eol;
  }
  for (int r = 0; r < rows; ++r) {
    // Python's writer writes the rows it is given: now and then a short one or an empty one.
    int written = cols;
    if (style == kPythonCsv) {
      const int k = *rc::gen::inRange(0, 6);
      written = k == 0 ? 0 : k == 1 ? *rc::gen::inRange(0, cols + 1) : cols;
    }
    String line;
    if (rowNames) line += ForeignField(IntToStr(r + 1), style == kRWriteCsv, style, delim);
    for (int c = 0; c < written; ++c) {
      TMeant& m = meant[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      const int k = *rc::gen::inRange(0, 10);
      String field;
      if (textColumn[static_cast<std::size_t>(c)] && k < 5) {
        m.Kind = TMeant::IsText;
        m.Text = *GenForeignText();
        field = ForeignField(m.Text, true, style, delim);
      } else if (k < 8) {
        m.Kind = TMeant::IsNumber;
        const double v = *rc::gen::oneOf(
            rc::gen::map(rc::gen::arbitrary<std::uint64_t>(),
                         [](std::uint64_t bits) {
                           double x;
                           std::memcpy(&x, &bits, sizeof x);
                           return std::isfinite(x) ? x : 0.5;
                         }),
            rc::gen::element(0.0, -0.0, 0.1, 2.5, -1e-5, 1e16, 123456.789, HUGE_VAL, -HUGE_VAL));
        field = ForeignNumber(v, style);
        m.Value = std::isinf(v) ? v : std::strtod(field.c_str(), nullptr);
      } else if (textColumn[static_cast<std::size_t>(c)] || k == 8 || style == kPandas) {
        // An empty text, or a missing value pandas writes as an empty field.
        m.Kind = TMeant::IsEmpty;
        field = textColumn[static_cast<std::size_t>(c)] ? ForeignField("", true, style, delim)
                                                        : String();
      } else {
        m.Kind = TMeant::IsNoNumber;  // Python's float nan, R's NA
        field = style == kRWriteCsv ? "NA" : "nan";
      }
      if (c > 0 || rowNames) line += delim;
      line += field;
    }
    // Python's writer marks a row of one empty field so that it is no blank line.
    if (!rowNames && written == 1 && line.empty()) line = "\"\"";
    fieldsOfLine.push_back(written + (rowNames ? 1 : 0));
    bytes += line + eol;
  }
  bool detectable = true;
  for (const char d : {';', ',', ':', '\t'})
    if (d != delim && bytes.find(d) != String::npos) detectable = false;
  for (const int n : fieldsOfLine)
    if (n == 1 && cols + (rowNames ? 1 : 0) > 1) detectable = false;
  for (const TCSVDelimiters read : {ResolveCSVDelimiter(delim), csvUnknown}) {
    if (read == csvUnknown && !detectable) continue;
    TDataTable back(nullptr);
    RC_ASSERT(back.ImportFromCSVBytes(bytes, read, true, rowNames) == 0);
    RC_ASSERT(back.NrOfColumns() == cols);
    RC_ASSERT(back.NrOfRows() == rows);
    for (Integer c = 1; c <= cols; ++c) {
      RC_ASSERT(back.GetColName(c) == names[static_cast<std::size_t>(c - 1)]);
      bool texts = false;
      for (Integer r = 1; r <= rows; ++r) {
        const TMeant& m = meant[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)];
        texts = texts || m.Kind == TMeant::IsText;
        switch (m.Kind) {
          case TMeant::IsNumber: {
            RC_ASSERT(back.GetIsNumber(c, r));
            const double got = back.GetElem(c, r);
            RC_ASSERT(std::memcmp(&got, &m.Value, sizeof got) == 0);
            break;
          }
          case TMeant::IsEmpty: RC_ASSERT(back.GetCellState(c, r) == csEmpty); break;
          case TMeant::IsNoNumber: RC_ASSERT(back.GetCellState(c, r) == csNoNumber); break;
          case TMeant::IsText:
            RC_ASSERT(back.GetIsNumber(c, r));
            RC_ASSERT(LowerCase(back.GetElemNominal(c, r)) ==
                      LowerCase(utf8::CutBytes(m.Text, MaxNominalIDLength)));
            break;
        }
      }
      RC_ASSERT(back.GetMScaleType(c) == (texts ? stNominal : stInterval));
    }
    for (Integer r = 1; rowNames && r <= rows; ++r) RC_ASSERT(back.GetRowName(r) == IntToStr(r));
  }
}

}  // namespace

// Every writer's text, as it is, with LF line ends, behind a byte-order mark (and, for CSV, as
// two-byte characters), reads back through every reader of its format as the table written:
// ASC from the file, the open text file and the stream writer, through ImportASC and a merge
// (ReadFromASC) from a file, a stream and the clipboard; CSV with each delimiter (also
// detected where no other candidate occurs) and headers through the file and the bytes. A
// table holding what a writer cannot write is refused with a message naming it. And the files
// Python's csv module, pandas and R write (ragged and blank rows, quoted delimiters, quotes
// and line breaks, their spellings of the missing and infinite values) read as they meant them.
RC_GTEST_PROP(DataTableRoundTrip, EveryWriterReadsBackThroughEveryReader, ()) {
  if (*rc::gen::inRange(0, 4) == 0) {
    RequireForeignFileReadAsWritten();
    return;
  }
  TempDir dir;
  const String file = (dir.path() / "t.asc").string();
  const auto format = static_cast<TFormat>(*rc::gen::inRange(0, 3));
  const bool csv = format == kCsv;
  auto t = GenTable(format);
  if (format == kXml) {
    // XML: the file, the open text file and the stream writers, each read by the file, the
    // open text file, the stream and the string readers, with LF line ends too.
    const std::vector<String> unwritable = Unwritable(*t, kXml, true, true);
    const int writer = *rc::gen::inRange(0, 3);
    String failure;
    try {
      if (writer == 0) {
        t->SaveAsXMLFile(file, 17, "T");
      } else if (writer == 1) {
        TTextFile f(file);
        f.Rewrite();
        t->WriteToOpenXMLFile(f, true, 17, "T");
        f.CloseFile();
      } else {
        TStringStream s("");
        t->WriteToXMLStream(s, true, 17, "T");
        dir.write("t.asc", s.DataString());
      }
    } catch (const ESDLDataTableError& e) {
      failure = e.Message;
    }
    RequireRefusalAsDue(failure, unwritable);
    if (!failure.empty()) return;
    const String written = dir.read("t.asc");
    for (const String& text : {written, WithLfOnly(written)}) {
      dir.write("r.xml", text);
      const String r = (dir.path() / "r.xml").string();
      for (int reader = 0; reader < 4; ++reader) {
        TDataTable back(nullptr);
        bool read = false;
        if (reader == 0) {
          read = back.LoadFromXMLFile(r, "T");
        } else if (reader == 1) {
          TTextFile f(r);
          f.Reset();
          read = back.ReadFromOpenXMLFile(f, "T");
          f.CloseFile();
        } else if (reader == 2) {
          TStringStream s(text);
          read = back.ReadFromXMLStream(s, "T");
        } else {
          Integer at = 1;
          read = back.ReadFromXMLString(text, at, "T");
        }
        RC_ASSERT(read);
        RequireSameAscTable(*t, back, true);
      }
    }
    return;
  }
  const bool colNames = *rc::gen::arbitrary<bool>(), rowNames = *rc::gen::arbitrary<bool>();
  std::vector<String> texts;
  if (!csv) {
    const std::vector<String> unwritable = Unwritable(*t, format, colNames, rowNames);
    const int writer = *rc::gen::inRange(0, 3);
    String failure;
    if (writer == 0) {
      failure = t->ExportAsASC(file, 17);
      if (failure.empty()) texts.push_back(dir.read("t.asc"));
    } else if (writer == 1) {
      TTextFile f(file);
      f.Rewrite();
      failure = t->ExportAsASC(f, 17);
      f.CloseFile();
      if (failure.empty()) texts.push_back(dir.read("t.asc"));
    } else {
      TStringStream s("");
      failure = t->ExportAsASC(s, 17);
      if (failure.empty()) texts.push_back(s.DataString());
    }
    RequireRefusalAsDue(failure, unwritable);
    if (!failure.empty()) return;
    texts.push_back(WithLfOnly(texts[0]));
    texts.push_back("\xEF\xBB\xBF" + texts[1]);
    String clip;
    TClipboard::TProvider p;
    p.HasText = [] { return true; };
    p.GetText = [&] { return clip; };
    const TClipboard::TProvider saved = SetClipboardProvider(p);
    for (const String& text : texts) {
      dir.write("r.asc", text);
      clip = text;
      const String r = (dir.path() / "r.asc").string();
      for (int reader = 0; reader < 6; ++reader) {
        TDataTable back(nullptr);
        TStringStream s(text);
        const bool merge = reader >= 3;
        if (merge) back.Resize(t->NrOfColumns(), t->NrOfRows());
        const Integer status =
            reader == 0   ? back.ImportASC(r)
            : reader == 1 ? back.ImportASC(s)
            : reader == 2 ? back.ImportASC(Clipboard())
            : reader == 3 ? back.ReadFromASC(r, 1, 1, true)
            : reader == 4 ? back.ReadFromASC(s, 1, 1, true)
                          : back.ReadFromASC(Clipboard(), 1, 1, true);
        RC_ASSERT(status == 0);
        RequireSameAscTable(*t, back, !merge);
      }
    }
    SetClipboardProvider(saved);
    return;
  }
  const auto delimiter = static_cast<TCSVDelimiters>(*rc::gen::inRange(1, 5));
  // Written and read with either decimal separator of the system.
  struct TSeparator {
    explicit TSeparator(char Sep) : Kept(FormatSettings.DecimalSeparator) {
      FormatSettings.DecimalSeparator = Sep;
    }
    ~TSeparator() { FormatSettings.DecimalSeparator = Kept; }
    char Kept;
  } separator(*rc::gen::element('.', ','));
  // What reads back as a number depends on the separator: judged under the one written with.
  const String failure = t->ExportAsCSV(file, 17, delimiter, colNames, rowNames);
  RequireRefusalAsDue(failure, Unwritable(*t, format, colNames, rowNames));
  if (!failure.empty()) return;
  const String text = dir.read("t.asc");
  // The delimiter is detected where no other candidate occurs (a table of one column too).
  bool detectable = true;
  for (int d = 1; d < 5; ++d)
    if (d != delimiter && text.find(CSVDelimiters[d]) != String::npos) detectable = false;
  // A CR LF written inside a quoted text is the text's own: the copy with LF line ends is read
  // only where no text holds a CR.
  bool crText = false;
  for (Integer c = 1; c <= t->NrOfColumns(); ++c) {
    crText = crText || (colNames && t->GetColName(c).find('\r') != String::npos);
    for (Integer k = 1; k <= 3; ++k) crText = crText || t->GetNominalID(c, k).find('\r') != String::npos;
  }
  for (Integer r = 1; rowNames && r <= t->NrOfRows(); ++r)
    crText = crText || t->GetRowName(r).find('\r') != String::npos;
  // A column comes back nominal where a cell shows an identifier, else interval.
  std::vector<TMScaleType> scales;
  for (Integer c = 1; c <= t->NrOfColumns(); ++c) {
    bool shows = false;
    for (Integer r = 1; r <= t->NrOfRows(); ++r) shows = shows || ShowsIdentifier(*t, c, r);
    scales.push_back(shows ? stNominal : stInterval);
  }
  std::vector<String> variants = {text, "\xEF\xBB\xBF" + text, AsUtf16(text, false)};
  if (!crText) {
    variants.push_back(WithLfOnly(text));
    variants.push_back(AsUtf16(WithLfOnly(text), true));
  }
  for (const String& bytes : variants) {
    for (const TCSVDelimiters read : {delimiter, csvUnknown}) {
      if (read == csvUnknown && !detectable) continue;
      for (const bool fromFile : {false, true}) {
        TDataTable back(nullptr);
        dir.write("r.csv", bytes);
        const Integer status =
            fromFile ? back.ImportFromCSV((dir.path() / "r.csv").string(), read, colNames, rowNames)
                     : back.ImportFromCSVBytes(bytes, read, colNames, rowNames);
        RC_ASSERT(status == 0);
        RC_ASSERT(back.NrOfColumns() == t->NrOfColumns());
        RC_ASSERT(back.NrOfRows() == t->NrOfRows());
        for (Integer c = 1; c <= t->NrOfColumns(); ++c) {
          if (colNames) RC_ASSERT(back.GetColName(c) == t->GetColName(c));
          RC_ASSERT(back.GetMScaleType(c) == scales[static_cast<std::size_t>(c - 1)]);
          for (Integer r = 1; r <= t->NrOfRows(); ++r) {
            // Identifiers are found ignoring the case of A-Z.
            if (ShowsIdentifier(*t, c, r))
              RC_ASSERT(LowerCase(back.GetElemNominal(c, r)) == LowerCase(t->GetElemNominal(c, r)));
            else
              RC_ASSERT(SameCell(*t, back, c, r, csNoNumber | csEmpty));
          }
        }
        for (Integer r = 1; rowNames && r <= t->NrOfRows(); ++r)
          RC_ASSERT(back.GetRowName(r) == t->GetRowName(r));
      }
    }
  }
}
