/*
 * Checks the matrix XML writer and reader: the exact text the writer produces, how the reader
 * picks a document out of a stream by id and dimension, how it applies cells and fires OnChange,
 * and that values survive a trip through a string stream, an open text file or a named file.
 * SetAll and the round-trip test fill matrices column by column, and Written captures what one
 * write produces. Each read that follows a write into the same stream first sets the position back
 * to 0, since writing leaves it at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Classes.h"
#include "DOV_matrix.h"
#include "DOV_matrix_xml.h"
#include "DOV_streams.h"
#include "TestSupport.h"
#include "TextFile.h"

namespace {

// The same value: equal with the same sign (so -0 is not 0), or both NaN.
bool Same(double a, double b) {
  // NaN is tested first because NaN == NaN is false; signbit then separates -0 from 0, which ==
  // treats as equal.
  return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

// Index (c - 1) * nr + r - 1 walks colMajor column by column: for nc = nr = 2 and {0, 2, 1.5, 0},
// element (1,2) gets 2 and (2,1) gets 1.5. colMajor must hold at least nc * nr values.
void SetAll(TMatrix& m, Integer nc, Integer nr, const std::vector<double>& colMajor) {
  m.Resize(nc, nr);
  for (Integer c = 1; c <= nc; ++c)
    for (Integer r = 1; r <= nr; ++r)
      m.SetVal(c, r, colMajor[static_cast<size_t>((c - 1) * nr + r - 1)]);
}

// Each call writes into a fresh stream, so the result holds exactly one document.
String Written(TMatrix& m, bool header, const String& id = "") {
  TStringStream s;
  m.WriteToXMLStream(s, header, id);
  return s.DataString();
}

}  // namespace

TEST(MatrixXml, WriterLayout) {
  TMatrix m(nullptr);
  SetAll(m, 2, 2, {0, 2, 1.5, 0});
  m.SetDataID("M1");
  // Only nonzero cells are written, ix naming the column and iy the row, and they come row by row:
  // (2,1) = 1.5 precedes (1,2) = 2, although column order would put it after.
  EXPECT_EQ(Written(m, true),
            "<?xml version=\"1.0\"?>\r\n"
            "\r\n"
            "<!-- TMatrix / RIZ Ovavavude Rarev -->\r\n"
            "<matrix sig=\"ZUDUZidad\" vers=\"6.0\" dim=\"2\" id=\"M1\">\r\n"
            "<numcols>2</numcols>\r\n"
            "<numrows>2</numrows>\r\n"
            "<cell ix=\"2\" iy=\"1\">1.5</cell>\r\n"
            "<cell ix=\"1\" iy=\"2\">2</cell>\r\n"
            "</matrix>\r\n");
  // Without the header the text starts with a bare line break instead of the declaration, and the
  // id argument, not DataID, goes into the id attribute.
  EXPECT_EQ(Written(m, false, "other").substr(0, 2), "\r\n");
  EXPECT_NE(Written(m, false, "other").find("id=\"other\""), String::npos);
}

TEST(MatrixXml, FindsTheDocumentByIdAndDimension) {
  TMatrix a(nullptr), b(nullptr);
  SetAll(a, 1, 1, {1});
  SetAll(b, 1, 1, {2});
  TStringStream s;
  // Three documents in one stream: one with dim="3" and id B, then A written with the header, then
  // "  B " written without it.
  s.WriteString(
      "<matrix sig=\"ZUDUZidad\" vers=\"6.0\" dim=\"3\" id=\"B\">\r\n"
      "<numcols>1</numcols><cell ix=\"1\" iy=\"1\">3</cell></matrix>\r\n");
  a.WriteToXMLStream(s, true, "A");
  b.WriteToXMLStream(s, false, "  B ");
  TMatrix m(nullptr);
  s.SetPosition(0);
  // "b" matches "  B ": ids are compared without case or surrounding spaces, and the earlier B of
  // dimension 3 is skipped.
  ASSERT_TRUE(m.ReadFromXMLStream(s, "b"));
  EXPECT_EQ(m.Elem(1, 1), 2);  // the dim="3" document was passed over
  // DataID takes the found document's id trimmed and lower-cased, as the empty search below also
  // shows with "a" from "A".
  EXPECT_EQ(m.DataID(), "b");
  s.SetPosition(0);
  // An empty id takes the first document of dimension 2.
  ASSERT_TRUE(m.ReadFromXMLStream(s, ""));
  EXPECT_EQ(m.Elem(1, 1), 1);
  EXPECT_EQ(m.DataID(), "a");
  // Then the next document follows in the same stream.
  ASSERT_TRUE(m.ReadFromXMLStream(s, ""));
  EXPECT_EQ(m.Elem(1, 1), 2);

  int fired = 0;
  m.OnChange = [&](TObject*) { ++fired; };
  s.SetPosition(0);
  // No matching document: false, the handler stays silent and DataID keeps the id of the previous
  // read.
  EXPECT_FALSE(m.ReadFromXMLStream(s, "C"));
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(m.DataID(), "b");
}

TEST(MatrixXml, ReadingAppliesCellsAndFiresOnce) {
  struct Case {
    String content;
    bool ok;
    Integer nc, nr;
    std::vector<double> values;  // column-major, after reading into a fresh 1 x 1 matrix
    const char* why;
    Integer heldNc = 0, heldNr = 0;  // else into a matrix of that size holding 7 everywhere
  };
  const Case cases[] = {
      {"<numcols>2</numcols><numrows>1</numrows></matrix>",
       true,
       2,
       1,
       {0, 0},
       "no cells: the announced size"},
      {"<numcols>2</numcols><numrows>1</numrows><cell ix=\"3\" iy=\"1\">9</cell>"
       "<cell ix=\"2\" iy=\"1\">-2.5e-3</cell></matrix>",
       true,
       2,
       1,
       {0, -0.0025},
       "a cell beyond numcols is ignored"},
      {"<numcols>2</numcols><numrows>1</numrows><cell ix=\"1\" iy=\"1\">4</cell><cell ix=\"2\"",
       false,
       2,
       1,
       {4, 0},
       "cut short: what was read is kept"},
      {"<numcols>1</numcols><numrows>1</numrows><cell ix=\"1\" iy=\"1\">4</cell><foo/>"
       "<cell ix=\"1\" iy=\"1\">5</cell></matrix>",
       false,
       1,
       1,
       {4},
       "an unknown tag stops"},
      {"<numcols>1</numcols><numrows>2</numrows><cell ix=\"1\" iy=\"2\">1x5</cell></matrix>",
       true,
       1,
       2,
       {0, 1},
       "a malformed number reads up to its end"},
      {"<numcols>-3</numcols><numrows>0</numrows><cell ix=\"1\" iy=\"1\">7</cell></matrix>",
       true,
       1,
       1,
       {7},
       "counts below 1 read as 1"},
      {"<numcols>5</numcols><numrows>1</numrows><cell ix=\"1\" iy=\"1\">NAN</cell>"
       "<cell ix=\"2\" iy=\"1\">+Inf</cell><cell ix=\"3\" iy=\"1\">-INF</cell>"
       "<cell ix=\"4\" iy=\"1\">-0</cell><cell ix=\"5\" iy=\"1\">0.30000000000000004</cell>"
       "</matrix>",
       true,
       5,
       1,
       {std::numeric_limits<double>::quiet_NaN(), HUGE_VAL, -HUGE_VAL, -0.0, 0.1 + 0.2},
       "non-finite spellings, -0 and all digits of a double"},
      {"<numcols>2</numcols><numrows>1</numrows><cell ix=\"1\" iy=\"1\">\xFF\xFE</cell>"
       "<cell ix=\"2\" iy=\"1\">\xC3</cell></matrix>",
       true,
       2,
       1,
       {0, 0},
       "bytes that are no UTF-8 read as no number"},
      {"<numcols>2</numcols><numrows>2</numrows><cell ix=\"2\" iy=\"1\">1.5</cell></matrix>",
       true,
       2,
       2,
       {0, 0, 1.5, 0},
       "into a matrix that held values: 0 wherever the document has no cell",
       3,
       3},
      {"<numcols>3</numcols><numrows>1</numrows><cell ix=\"3\" iy=\"1\">-1</cell></matrix>",
       true,
       3,
       1,
       {0, 0, -1},
       "into a matrix of the same extent that held values",
       3,
       1},
      {"<numcols>4</numcols><numrows>2</numrows></matrix>",
       true,
       4,
       2,
       {0, 0, 0, 0, 0, 0, 0, 0},
       "no cells, into a matrix that held values: all zeros",
       2,
       3},
      {"<numcols>0</numcols><numrows>2</numrows></matrix>",
       true,
       0,
       2,
       {},
       "no columns, into a matrix that held values",
       2,
       2},
      {"<numcols>2</numcols><numrows>1</numrows><cell ix=\"2\" iy=\"1\">4</cell><cell ix=\"1\"",
       false,
       2,
       1,
       {0, 4},
       "cut short, into a matrix that held values: what was read, zeros elsewhere",
       2,
       2},
  };
  for (const Case& c : cases) {
    // Every case reads after the same opening tag with id x, so content starts at the count
    // elements.
    TStringStream s("<matrix sig=\"ZUDUZidad\" vers=\"6.0\" dim=\"2\" id=\"x\">\r\n" + c.content);
    TMatrix m(nullptr);
    // A held size fills the target with 7 first, so the expected zeros show that the reader clears
    // every cell the document leaves out.
    if (c.heldNc > 0) {
      m.Resize(c.heldNc, c.heldNr);
      m.Fill(7);
    }
    int fired = 0;
    m.OnChange = [&](TObject*) { ++fired; };
    EXPECT_EQ(m.ReadFromXMLStream(s, "x"), c.ok) << c.why;
    // OnChange fires exactly once per read, also when the read fails or stops early.
    EXPECT_EQ(fired, 1) << c.why;
    EXPECT_EQ(m.NrOfColumns(), c.nc) << c.why;
    EXPECT_EQ(m.NrOfRows(), c.nr) << c.why;
    for (Integer col = 1; col <= c.nc; ++col)
      for (Integer r = 1; r <= c.nr; ++r)
        EXPECT_PRED2(Same, m.GetVal(col, r),
                     c.values[static_cast<size_t>((col - 1) * c.nr + r - 1)])
            << c.why << " " << col << "," << r;
  }
}

TEST(MatrixXml, AnAbsurdSizeIsRefused) {
  const String doc =
      "<matrix sig=\"ZUDUZidad\" vers=\"6.0\" dim=\"2\" id=\"x\">\r\n"
      "<numcols>2000000000</numcols><numrows>2000000</numrows><cell ix=\"1\" iy=\"1\">1</cell>"
      "</matrix>\r\n";
  TStringStream s(doc);
  TMatrix m(nullptr);
  m.SetName("Mat");
  int fired = 0;
  m.OnChange = [&](TObject*) { ++fired; };
  // 2000000000 x 2000000 cells: the single column stays, yet OnChange fires once, as in every case
  // of the previous test.
  EXPECT_FALSE(m.ReadFromXMLStream(s, ""));  // refused before anything is allocated
  EXPECT_EQ(m.NrOfColumns(), 1);
  EXPECT_EQ(fired, 1);
  m.SetVal(1, 1, 3);
  EXPECT_EQ(fired, 2);  // the handler is back in place
  testsupport::TempDir dir;
  dir.write("big.xml", doc);
  // The same document from a file is refused too, as is a file that does not exist.
  EXPECT_FALSE(m.LoadFromXMLFile("big.xml", ""));
  EXPECT_FALSE(m.LoadFromXMLFile("missing.xml", ""));
}

// ---- round trips
// ---------------------------------------------------------------------------------

enum class Medium { Stream, OpenFile, NamedFile };

// values is cycled with k % size, so an empty list is only valid where the matrix has no elements,
// as in the 0 x 3 case.
struct RoundTripCase {
  Medium medium;
  Integer nc, nr;
  std::vector<double> values;  // repeated to fill the matrix column by column
  Integer heldNc = 0, heldNr = 0;  // else the reader held 7 everywhere at that size before
};

class MatrixXmlRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(MatrixXmlRoundTrip, ValuesComeBack) {
  const RoundTripCase p = GetParam();
  TMatrix m(nullptr);
  m.Resize(p.nc, p.nr);
  size_t k = 0;
  for (Integer c = 1; c <= p.nc; ++c)
    for (Integer r = 1; r <= p.nr; ++r) m.SetVal(c, r, p.values[k++ % p.values.size()]);
  TMatrix back(nullptr);
  if (p.heldNc > 0) {
    back.Resize(p.heldNc, p.heldNr);
    back.Fill(7);
  }
  testsupport::TempDir dir;
  // Stream writes with the header and searches "rt" against "RT"; OpenFile writes without it into
  // a text file that is rewritten, closed and reopened with Reset before reading; NamedFile saves
  // and loads by name.
  switch (p.medium) {
    case Medium::Stream: {
      TStringStream s;
      m.WriteToXMLStream(s, true, "RT");
      s.SetPosition(0);
      ASSERT_TRUE(back.ReadFromXMLStream(s, "rt"));
      break;
    }
    case Medium::OpenFile: {
      TTextFile f("m.xml");
      f.Rewrite();
      m.WriteToOpenXMLFile(f, false, "RT");
      f.CloseFile();
      f.Reset();
      ASSERT_TRUE(back.ReadFromOpenXMLFile(f, "RT"));
      f.CloseFile();
      break;
    }
    case Medium::NamedFile:
      m.SaveAsXMLFile("m.xml", "RT");
      ASSERT_TRUE(back.LoadFromXMLFile("m.xml", "RT"));
      break;
  }
  // The written id "RT" comes back lower-cased whichever medium carried it.
  EXPECT_EQ(back.DataID(), "rt");
  ASSERT_EQ(back.NrOfColumns(), p.nc);
  ASSERT_EQ(back.NrOfRows(), p.nr);
  // Same rather than ==, so -0, NaN and the infinities of kExact only pass when sign and NaN-ness
  // match as well.
  for (Integer c = 1; c <= p.nc; ++c)
    for (Integer r = 1; r <= p.nr; ++r)
      ASSERT_PRED2(Same, back.GetVal(c, r), m.GetVal(c, r)) << c << "," << r;
}

const std::vector<double> kValues = {
    0, 1.5, -2, 1e-300, 6.02214076e23, -123456789012345, 0.1, 1e15, 3.14159265358979};
// Every double comes back bit for bit: all 17 digits, the extremes, -0 and the non-finite.
const std::vector<double> kExact = {0.1 + 0.2,
                                    -0.0,
                                    std::numeric_limits<double>::quiet_NaN(),
                                    HUGE_VAL,
                                    -HUGE_VAL,
                                    std::numeric_limits<double>::denorm_min(),
                                    std::numeric_limits<double>::max(),
                                    -std::numeric_limits<double>::min(),
                                    1.0 / 3,
                                    0};

// The held sizes cover a reader that was smaller, larger, of the same size, and one given no
// columns; {0, 0, 7} leaves most cells zero so the writer omits them, and 11 x 500 makes a large
// file.
INSTANTIATE_TEST_SUITE_P(Media, MatrixXmlRoundTrip,
                         ::testing::Values(RoundTripCase{Medium::Stream, 3, 4, kValues},
                                           RoundTripCase{Medium::OpenFile, 3, 4, kValues},
                                           RoundTripCase{Medium::NamedFile, 3, 4, kValues},
                                           RoundTripCase{Medium::Stream, 1, 1, {0}, 1, 1},
                                           RoundTripCase{Medium::Stream, 3, 4, kValues, 3, 4},
                                           RoundTripCase{Medium::OpenFile, 3, 4, kValues, 5, 9},
                                           RoundTripCase{Medium::NamedFile, 3, 4, kValues, 2, 2},
                                           RoundTripCase{Medium::NamedFile, 0, 3, {}, 4, 4},
                                           RoundTripCase{Medium::Stream, 5, 1, {0, 0, 7}},
                                           RoundTripCase{Medium::NamedFile, 11, 500, kValues},
                                           RoundTripCase{Medium::Stream, 2, 5, kExact},
                                           RoundTripCase{Medium::OpenFile, 2, 5, kExact},
                                           RoundTripCase{Medium::NamedFile, 2, 5, kExact}));
