/*
 * Exercises the four-dimensional matrix type TMat4D, with some checks on TMat3D, TMatrix and the
 * free array-copy routines, through GoogleTest cases. The helpers build matrices whose element
 * values encode their own position, catch the matrix error message, and give each file test a
 * fresh temporary directory. The cases cover resizing, the linear addresses, window copies and
 * their range errors, Assign versus Clone, and XML and binary files, including damaged headers.
 * They also cover the threaded layer reductions, reshaping and the window statistics. Several
 * cases count OnChange or OnReadElement calls to show which operations notify and which stay
 * silent.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "DOV_matrix.h"
#include "DOV_matrix3d.h"
#include "DOV_matrix4d.h"
#include "DOV_univconst.h"
#include "TestSupport.h"
#include "TextFile.h"

using testsupport::TempDir;

namespace {

// Element (x, y, z, t) holds 1000 t + 100 z + 10 y + x: a misplaced value shows its origin.
std::unique_ptr<TMat4D> Coded(Integer X, Integer Y, Integer Z, Integer T) {
  auto m = std::make_unique<TMat4D>(nullptr);
  m->Resize(X, Y, Z, T);
  for (Integer x = 1; x <= X; ++x)
    for (Integer y = 1; y <= Y; ++y)
      for (Integer z = 1; z <= Z; ++z)
        for (Integer t = 1; t <= T; ++t) m->SetVal(x, y, z, t, 1000 * t + 100 * z + 10 * y + x);
  return m;
}

// Returns the message of an ESDLMatrixError thrown by f, or an empty string when f throws nothing,
// so the find checks below fail unless the expected error occurs; other exception types pass
// through to the test.
String ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const ESDLMatrixError& e) {
    return e.Message;
  }
  return "";
}

// Each test gets its own TempDir, and Name builds a full path inside it, so file names may repeat
// across tests without clashing.
class Mat4DFiles : public ::testing::Test {
protected:
  TempDir dir;
  String Name(const char* n) const { return (dir.path() / n).string(); }
};

}  // namespace

// One notification arrives over SetNLayers(0) and the first Resize together, a zero size is raised
// to one, and enlarging keeps the old values in place while new cells read as 0.
TEST(Mat4D, SizesNeverBelowOneAndResizeKeepsValues) {
  TMat4D m(nullptr);
  int changes = 0;
  m.OnChange = [&](TObject*) { ++changes; };
  m.SetNLayers(0);
  EXPECT_EQ(m.NrOfLayers(), 1);
  EXPECT_TRUE(m.Resize(2, 1, 1, 1));
  m.SetVal(1, 1, 1, 1, 5);
  m.SetVal(2, 1, 1, 1, 6);
  EXPECT_EQ(changes, 1);  // SetVal is silent
  // A zero size does not make Resize fail, and the values set above survive until the later Resize
  // reads them back.
  EXPECT_TRUE(m.Resize(2, 2, 0, 3));
  EXPECT_EQ(m.NrOfRows(), 1);
  m.Resize(3, 2, 2, 2);
  EXPECT_EQ(m.GetVal(1, 1, 1, 1), 5);
  EXPECT_EQ(m.GetVal(2, 1, 1, 1), 6);
  // All-zero bounds select the whole matrix, so the sum is 5 + 6 = 11.
  EXPECT_EQ(m.Sum(0, 0, 0, 0, 0, 0, 0, 0), 11);
  // A column beyond the matrix reads as 0, and a write at column 0 leaves the sum unchanged.
  EXPECT_EQ(m.GetVal(4, 1, 1, 1), 0);
  m.SetVal(0, 1, 1, 1, 9);  // ignored
  EXPECT_EQ(m.Sum(0, 0, 0, 0, 0, 0, 0, 0), 11);
}

TEST(Mat4D, LinearAddressesAndMemory) {
  TMat4D m(nullptr);
  m.Resize(3, 2, 4, 1);
  // The expected addresses fit (z-1) + Z(x-1) + XZ(y-1) with X=3, Y=2, Z=4: (2,1,1) gives 4 and
  // (1,2,3) gives 2 + 0 + 12 = 14, while column 4 lies outside and gives -1.
  EXPECT_EQ(m.Lin3DAddr(1, 1, 1), 0);
  EXPECT_EQ(m.Lin3DAddr(2, 1, 1), 4);
  EXPECT_EQ(m.Lin3DAddr(1, 2, 3), 14);
  EXPECT_EQ(m.Lin3DAddr(4, 1, 1), -1);
  Integer x = 0, y = 0, z = 0;
  EXPECT_TRUE(m.ConvertLinTo3DAddr(14, x, y, z));
  EXPECT_EQ(x * 100 + y * 10 + z, 123);
  // Address 24 equals X*Y*Z, one past the last cell, so the conversion fails.
  EXPECT_FALSE(m.ConvertLinTo3DAddr(24, x, y, z));
  m.Resize(1024, 1024, 1, 1);
  // 1024 * 1024 doubles of 8 bytes each come to 8 when counted in units of 2^20 bytes.
  EXPECT_DOUBLE_EQ(m.MemoryConsumed(), 8);
}

TEST(Mat4D, CopiesValidateLayerBeforeTimeSlot) {
  auto m = Coded(2, 2, 4, 2);
  TMatrix dest(nullptr);
  // With both layer 0 and slot 9 out of range, the layer error is the one reported.
  EXPECT_NE(ErrorOf([&] {
              m->CopyLayerToMatrix(&dest, 0, 0, 0, 0, 0, 9);
            }).find("specified layer beyond data range"),
            String::npos);
  EXPECT_NE(ErrorOf([&] {
              m->CopyLayerToMatrix(&dest, 0, 0, 0, 0, 1, 9);
            }).find("specified time slot beyond data range"),
            String::npos);
  // Columns 2..2, all rows, layer 3 and slot 2 give a one-column result whose row 2 holds 2000 +
  // 300 + 20 + 2 = 2322.
  m->CopyLayerToMatrix(&dest, 2, 2, 0, 0, 3, 2);
  EXPECT_EQ(dest.NrOfColumns(), 1);
  EXPECT_EQ(dest.GetVal(1, 2), 2322);

  TDoubleArray five = {1, 2, 3, 4, 5};
  // Starting at layer 3 of 4, only the first two of the five values fit, and they land in layers 3
  // and 4.
  m->Copy1DArrayToPixel(five, 1, 1, 3, 1);
  EXPECT_EQ(m->GetVal(1, 1, 3, 1), 1);
  EXPECT_EQ(m->GetVal(1, 1, 4, 1), 2);
  EXPECT_EQ(m->GetVal(1, 1, 2, 1), 1211);  // untouched
  // A start layer of 5 is beyond the 4 layers and a column of 3 beyond the 2 columns, so both
  // copies throw.
  EXPECT_NE(ErrorOf([&] {
              m->Copy1DArrayToPixel(five, 1, 1, 5, 1);
            }).find("specified layer beyond data range"),
            String::npos);
  EXPECT_NE(ErrorOf([&] {
              m->Copy1DArrayToPixel(five, 3, 1, 1, 1);
            }).find("specified column beyond data range"),
            String::npos);
}

TEST(Mat4D, CopiesIntoLayersAreSilentAndSkipWhatArraysLack) {
  TMat4D m(nullptr);
  m.Resize(3, 3, 1, 1);
  int changes = 0;
  m.OnChange = [&](TObject*) { ++changes; };
  // A ragged array: the second column is shorter than the first.
  TDouble2DArray ragged = {{1, 2, 3}, {4}};
  // The outer index runs over columns from column 2, so {1,2,3} fills column 2 and {4} fills only
  // row 1 of column 3, leaving row 2 there at 0; no OnChange fires.
  m.CopyArrayToLayer(ragged, 2, 1, 1, 1);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(m.GetVal(2, 3, 1, 1), 3);
  EXPECT_EQ(m.GetVal(3, 1, 1, 1), 4);
  EXPECT_EQ(m.GetVal(3, 2, 1, 1), 0);
  TMat4D other(nullptr);
  // This CopyFrom runs before the handler is attached, so it is not counted.
  other.CopyFrom(&m, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1);
  int otherChanges = 0;
  other.OnChange = [&](TObject*) { ++otherChanges; };
  other.Resize(3, 3, 1, 1);
  // The window covers columns 2..3, row 1 and all layers and slots, and it is placed from
  // (1,1,1,1): other(1) = m(2) = 1 and other(2) = m(3) = 4.
  other.CopyFrom(&m, 2, 3, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1);
  EXPECT_EQ(otherChanges, 2);  // Resize, then CopyFrom once
  EXPECT_EQ(other.GetVal(1, 1, 1, 1), 1);
  EXPECT_EQ(other.GetVal(2, 1, 1, 1), 4);
}

TEST(Mat4D, AssignCopiesHandlersCloneDoesNot) {
  auto m = Coded(2, 1, 1, 2);
  int calls = 0;
  m->OnChange = [&](TObject*) { ++calls; };
  m->SetDataID("src");
  TMat4D a(nullptr), c(nullptr);
  // Assign carries over the data, the DataID and the OnChange handler.
  a.Assign(m.get());
  EXPECT_EQ(a.DataID(), "src");
  EXPECT_EQ(a.GetVal(2, 1, 1, 2), 2112);
  EXPECT_TRUE(static_cast<bool>(a.OnChange));
  // Clone carries over the data only, which the equal CRCs confirm, and leaves the handler empty
  // and the DataID empty.
  c.Clone(m.get());
  EXPECT_FALSE(static_cast<bool>(c.OnChange));
  EXPECT_EQ(c.DataID(), "");
  EXPECT_EQ(c.CRCofData(), m->CRCofData());
  TMatrix plain(nullptr);
  // Assigning from a plain two-dimensional TMatrix is refused with EAssignError.
  EXPECT_THROW(a.Assign(&plain), EAssignError);
}

TEST(Mat4D, FreeArrayRoutinesReadOnlyWhatTheArrayHas) {
  TDouble3DArray arr = {{{1, 2}, {3, 4}}, {{5, 6}}};  // [x][y][layer], x = 1 lacks y = 1
  TDouble2DArray out;
  // X 0..1, y 0..1 and layer 1 give out[x][y] = arr[x][y][1]; arr[1] has no second y, so out[1][1]
  // stays 0 and nothing out of range is read.
  CopyArr3DLayerToArr2D(arr, out, 0, 1, 0, 1, 1);
  EXPECT_EQ(out[0][0], 2);
  EXPECT_EQ(out[0][1], 4);
  EXPECT_EQ(out[1][0], 6);
  EXPECT_EQ(out[1][1], 0);
  TMatrix mat(nullptr);
  // Layer 0 goes into the 1-based matrix, so cell (2,1) takes arr[1][0][0] = 5.
  CopyArr3DLayerToMatrix(arr, &mat, 0, 1, 0, 1, 0);
  EXPECT_EQ(mat.GetVal(2, 1), 5);
  // Columns 1..2 and rows 1..3 give two outer entries, and row 3, which the two-row matrix lacks,
  // is written as 0.
  CopyMatrixToArray(&mat, out, 1, 2, 1, 3);
  EXPECT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1][2], 0);  // row 3 lies outside the matrix
}

TEST_F(Mat4DFiles, XmlHoldsOnlyNonZeroCellsAndReadsBack) {
  TMat4D m(nullptr);
  m.Resize(1, 1, 1, 2);
  m.SetVal(1, 1, 1, 2, 2.5);
  // Only the single non-zero cell should appear; the second search for "<cell" must find nothing.
  m.SaveAsXMLFile(Name("m.xml"), "Q");
  const std::string text = dir.read("m.xml");
  EXPECT_NE(text.find("<matrix sig=\"ZUDUZidad\" vers=\"1.0\" dim=\"4\" id=\"Q\">"),
            std::string::npos);
  EXPECT_NE(text.find("<numtimeslots>2</numtimeslots>\r\n<cell ix=\"1\" iy=\"1\" il=\"1\" "
                      "it=\"2\">2.5</cell>\r\n</matrix>"),
            std::string::npos);
  EXPECT_EQ(text.find("<cell", text.find("<cell") + 1), std::string::npos);
  TMat4D back(nullptr);
  int changes = 0;
  back.OnChange = [&](TObject*) { ++changes; };
  // The id "q" matches the stored "Q", so the id comparison ignores case, and one OnChange fires
  // for the whole load.
  EXPECT_TRUE(back.LoadFromXMLFile(Name("m.xml"), "q"));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(back.NrOfTimeSlots(), 2);
  EXPECT_EQ(back.GetVal(1, 1, 1, 2), 2.5);
  EXPECT_FALSE(back.LoadFromXMLFile(Name("m.xml"), "other"));
  // Without its closing tag the document is rejected.
  dir.write("cut.xml", text.substr(0, text.find("</matrix>")));
  EXPECT_FALSE(back.LoadFromXMLFile(Name("cut.xml"), ""));
  std::string huge = text;
  // Both replacements keep the tag length of 20, and the document then asks for 90000 x 90000
  // cells, which the load refuses while the matrix keeps its single column.
  huge.replace(huge.find("<numcols>1</numcols>"), 20, "<numcols>90000</numcols>");
  huge.replace(huge.find("<numrows>1</numrows>"), 20, "<numrows>90000</numrows>");
  dir.write("huge.xml", huge);
  EXPECT_FALSE(back.LoadFromXMLFile(Name("huge.xml"), ""));  // refused, not allocated
  EXPECT_EQ(back.NrOfColumns(), 1);
  TMat3D cube(nullptr);
  // A three-dimensional document asking for 5000^3 cells is refused in the same way, and the cube
  // keeps its size.
  TStringStream s3(
      "<matrix sig=\"ZUDUZidad\" vers=\"6.0\" dim=\"3\" id=\"\">\r\n<numcols>5000</numcols>\r\n"
      "<numrows>5000</numrows>\r\n<numplanes>5000</numplanes>\r\n<cell ix=\"1\" iy=\"1\" "
      "iz=\"1\">1</cell>\r\n");
  EXPECT_FALSE(cube.ReadFromXMLStream(s3, ""));
  EXPECT_EQ(cube.NrOfLayers(), 1);
}

// The XML of the 3-D and 4-D matrices keeps every double: all digits, -0 and the non-finite.
TEST_F(Mat4DFiles, XmlKeepsEveryDouble) {
  const double values[] = {0.1 + 0.2, -0.0,      std::numeric_limits<double>::quiet_NaN(),
                           HUGE_VAL,  -HUGE_VAL, std::numeric_limits<double>::denorm_min(),
                           1.0 / 3,   0};
  // Treats any two NaNs as equal and tells -0 from +0, so the check also covers the sign of zero.
  auto same = [](double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
  };
  const Integer n = static_cast<Integer>(std::size(values));
  TMat4D m4(nullptr);
  TMat3D m3(nullptr);
  // The values go into time slot 2, or layer 2 for the cube, so the first slot or layer is all
  // zero and is left out of the files.
  m4.Resize(n, 1, 1, 2);
  m3.Resize(n, 1, 2);
  for (Integer x = 1; x <= n; ++x) {
    m4.SetVal(x, 1, 1, 2, values[x - 1]);
    m3.SetVal(x, 1, 2, values[x - 1]);
  }
  m4.SaveAsXMLFile(Name("m4.xml"), "");
  m3.SaveAsXMLFile(Name("m3.xml"), "");
  TMat4D back4(nullptr);
  TMat3D back3(nullptr);
  ASSERT_TRUE(back4.LoadFromXMLFile(Name("m4.xml"), ""));
  ASSERT_TRUE(back3.LoadFromXMLFile(Name("m3.xml"), ""));
  for (Integer x = 1; x <= n; ++x) {
    EXPECT_PRED2(same, back4.GetVal(x, 1, 1, 2), values[x - 1]) << x;
    EXPECT_PRED2(same, back3.GetVal(x, 1, 2), values[x - 1]) << x;
  }
  // The file is written beside and renamed over: a folder that is missing leaves nothing.
  EXPECT_THROW(m4.SaveAsXMLFile(Name("missing/m4.xml"), ""), EInOutError);
}

// A document read into a 3-D or 4-D matrix that held values gives the document's size and 0
// wherever it has no cell (the writers leave zeros out), whatever the matrix held before.
TEST_F(Mat4DFiles, XmlReadGivesTheDocumentsSizeAndZerosWhereItHasNoCell) {
  using Sizes = std::array<Integer, 4>;
  struct Case {
    const char* what;
    Sizes written;             // the writer's sizes (a 3-D matrix takes the first three)
    std::vector<Sizes> cells;  // where the writer holds a value (x + 10 y + 100 z + 1000 t)
    Sizes held;                // the reader's sizes before, 7 everywhere
  };
  const Case cases[] = {
      {"smaller than the reader", {2, 2, 2, 2}, {{1, 2, 1, 2}}, {3, 3, 3, 3}},
      {"the reader's size", {2, 3, 2, 2}, {{2, 3, 2, 2}, {1, 1, 1, 1}}, {2, 3, 2, 2}},
      {"larger than the reader", {3, 2, 2, 2}, {{3, 2, 2, 2}}, {1, 1, 1, 1}},
      {"no cells", {2, 2, 1, 2}, {}, {2, 2, 2, 2}},
  };
  // Encodes a position as x + 10y + 100z + 1000t, so every written cell is non-zero and appears in
  // the file.
  auto code = [](const Sizes& p) { return p[0] + 10.0 * p[1] + 100.0 * p[2] + 1000.0 * p[3]; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [X, Y, Z, T] = c.written;
    TMat4D w4(nullptr), r4(nullptr);
    TMat3D w3(nullptr), r3(nullptr);
    w4.Resize(X, Y, Z, T);
    w3.Resize(X, Y, Z);
    for (const Sizes& p : c.cells) {
      w4.SetVal(p[0], p[1], p[2], p[3], code(p));
      w3.SetVal(p[0], p[1], p[2], code(p));
    }
    r4.Resize(c.held[0], c.held[1], c.held[2], c.held[3]);
    // Filling the readers with 7 makes any cell that the load fails to clear differ from the
    // writer's 0.
    r4.Fill(7);
    r3.Resize(c.held[0], c.held[1], c.held[2]);
    r3.Fill(7);
    w4.SaveAsXMLFile(Name("m4.xml"), "");
    w3.SaveAsXMLFile(Name("m3.xml"), "");
    ASSERT_TRUE(r4.LoadFromXMLFile(Name("m4.xml"), ""));
    ASSERT_TRUE(r3.LoadFromXMLFile(Name("m3.xml"), ""));
    EXPECT_EQ((Sizes{r4.NrOfColumns(), r4.NrOfRows(), r4.NrOfLayers(), r4.NrOfTimeSlots()}),
              c.written);
    EXPECT_EQ((std::array<Integer, 3>{r3.NrOfColumns(), r3.NrOfRows(), r3.NrOfLayers()}),
              (std::array<Integer, 3>{X, Y, Z}));
    Integer differ4 = 0, differ3 = 0;
    // The comparison runs over the written sizes, which the readers must now have.
    for (Integer x = 1; x <= X; ++x)
      for (Integer y = 1; y <= Y; ++y)
        for (Integer z = 1; z <= Z; ++z) {
          differ3 += r3.GetVal(x, y, z) != w3.GetVal(x, y, z);
          for (Integer t = 1; t <= T; ++t)
            differ4 += r4.GetVal(x, y, z, t) != w4.GetVal(x, y, z, t);
        }
    EXPECT_EQ(differ4, 0);
    EXPECT_EQ(differ3, 0);
  }
}

TEST_F(Mat4DFiles, BlockFileSizesAndTimeSlotRule) {
  struct Case {
    Integer X, Y, Z, T, Start, End;
    std::uintmax_t Bytes;
  };
  // Start and End pick the time slots to save, with 0 meaning the first or last slot; each row
  // gives the expected file size in bytes.
  const Case cases[] = {{1, 1, 1, 1, 0, 0, 8192},
                        {16, 16, 2, 1, 0, 0, 8192},
                        {16, 16, 2, 2, 0, 0, 12288},
                        {1, 1, 1, 5, 3, 0, 8192},
                        {16, 16, 2, 5, 2, 3, 12288}};
  for (const auto& c : cases) {
    auto m = Coded(c.X, c.Y, c.Z, c.T);
    m->SaveBinary(Name("b.dat"), c.Start, c.End);
    EXPECT_EQ(std::filesystem::file_size(dir.path() / "b.dat"), c.Bytes) << c.X << " " << c.T;
  }
  auto m = Coded(2, 2, 1, 5);
  m->SetDataID("block");
  // Saving slots 2..3 of five writes a header announcing two slots, and the DataID is stored with
  // it.
  m->SaveBinary(Name("b.dat"), 2, 3);
  Integer X, Y, Z, T;
  String id;
  EXPECT_TRUE(m->ReadBinaryHeader(Name("b.dat"), X, Y, Z, T, id));
  EXPECT_EQ(T, 2);
  EXPECT_EQ(id, "block");
  // Slots 6..9 of a five-slot matrix throw, and no file is created.
  EXPECT_NE(ErrorOf([&] {
              m->SaveBinary(Name("c.dat"), 6, 9);
            }).find("specified time slot beyond data range"),
            String::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "c.dat"));
}

TEST_F(Mat4DFiles, LoadPartsStreamLayersAndAppend) {
  auto m = Coded(3, 2, 4, 3);
  m->SaveBinary(Name("b.dat"), 0, 0);
  TMat4D one(nullptr);
  // Loading only slot 2 gives a one-slot matrix whose cell (3,2,4) holds 2000 + 400 + 20 + 3 =
  // 2423.
  one.LoadBinary(Name("b.dat"), 2, 2);
  EXPECT_EQ(one.NrOfTimeSlots(), 1);
  EXPECT_EQ(one.GetVal(3, 2, 4, 1), 2423);

  std::vector<Integer> slots;
  Integer count = 0;
  one.OnReadElement = [&](TObject*, Integer, Integer, Integer, Integer it, double) {
    if (slots.empty() || slots.back() != it) slots.push_back(it);
    ++count;
  };
  // Slots 2..3 are reported to OnReadElement as 1 and 2, so slot numbers count from the start
  // slot, and all 3*2*4*2 = 48 elements are reported.
  one.ReadBinary(Name("b.dat"), 2, 3);
  EXPECT_EQ(count, 3 * 2 * 4 * 2);
  EXPECT_EQ(slots, (std::vector<Integer>{1, 2}));

  TMat4D layer(nullptr);
  layer.Resize(3, 2, 4, 3);
  // Only layer 2 of slot 3 is read: (3,2,2,3) = 3223, while layer 1 stays 0.
  layer.ReadLayer(Name("b.dat"), 2, 3);
  EXPECT_EQ(layer.GetVal(3, 2, 2, 3), 3223);
  EXPECT_EQ(layer.GetVal(3, 2, 1, 3), 0);
  TDouble2DArray data;
  // The array form is indexed [x-1][y-1], so data[2][1] is (3,2,4,1) = 1000 + 400 + 20 + 3 = 1423.
  layer.ReadLayer(Name("b.dat"), 4, 1, data);
  EXPECT_EQ(data[2][1], 1423);
  // The matrix must hold what the file's layer would write.
  TMat4D small(nullptr);
  small.Resize(2, 2, 4, 3);
  // A matrix of 2 columns cannot take the file's 3-column layer, and slot 4 is beyond the file's 3
  // slots.
  EXPECT_NE(ErrorOf([&] { small.ReadLayer(Name("b.dat"), 1, 1); }).find("column"), String::npos);
  EXPECT_NE(ErrorOf([&] { layer.ReadLayer(Name("b.dat"), 1, 4); }).find("time slot"), String::npos);
}

TEST_F(Mat4DFiles, AppendEqualsSavingTheJoinedData) {
  // 513 values in a file of one time slot: appending completes the second block.
  for (Integer X : {512, 513}) {
    auto all = Coded(X, 1, 1, 2);
    all->SaveBinary(Name("joined.dat"), 0, 0);
    // Saving slot 1 and appending slot 2 must give the same data as saving both at once, for
    // either column count.
    all->SaveBinary(Name("grown.dat"), 1, 1);
    all->AppendToBinaryFile(Name("grown.dat"), 2, 2);
    TMat4D a(nullptr), b(nullptr);
    a.LoadBinary(Name("joined.dat"), 0, 0);
    b.LoadBinary(Name("grown.dat"), 0, 0);
    EXPECT_EQ(b.NrOfTimeSlots(), 2);
    EXPECT_EQ(a.CRCofData(), b.CRCofData()) << X;
    EXPECT_EQ(b.CRCofData(), all->CRCofData());
  }
  auto other = Coded(512, 1, 2, 1);
  // The appended matrix has 2 layers where the file has 1, so the append throws.
  EXPECT_NE(ErrorOf([&] {
              other->AppendToBinaryFile(Name("grown.dat"), 0, 0);
            }).find("X,Y,Z of matrices do not match"),
            String::npos);
}

TEST_F(Mat4DFiles, DamagedFilesEndInTheLoadError) {
  auto m = Coded(2, 2, 2, 2);
  m->SaveBinary(Name("b.dat"), 0, 0);
  std::string bytes = dir.read("b.dat");
  auto damaged = [&](const std::string& b) {
    dir.write("d.dat", b);
    TMat4D t(nullptr);
    return ErrorOf([&] { t.LoadBinary(Name("d.dat"), 0, 0); });
  };
  std::string huge = bytes;
  // The header holds X, Y, Z and T as four-byte little-endian integers from byte 0; these bytes
  // set X to 0x3fffffff.
  huge[0] = '\xff';
  huge[1] = '\xff';
  huge[2] = '\xff';
  huge[3] = '\x3f';  // a billion columns
  EXPECT_NE(damaged(huge).find("cannot resize, memory low"), String::npos);
  // Files cut short after 4096 or 100 bytes end in the same load error.
  EXPECT_NE(damaged(bytes.substr(0, 4096)).find("cannot resize, memory low"), String::npos);
  EXPECT_NE(damaged(bytes.substr(0, 100)).find("cannot resize, memory low"), String::npos);
  std::string negative = bytes;
  // Bytes 8..11 all 0xff make Z negative when read as a signed value.
  negative[8] = '\xff';
  negative[9] = '\xff';
  negative[10] = '\xff';
  negative[11] = '\xff';
  EXPECT_NE(damaged(negative).find("cannot resize, memory low"), String::npos);

  // Sizes whose products lie beyond 64 bits are refused before any product is formed, by
  // every reader of the file, and nothing is read.
  auto sized = [&](std::array<std::uint32_t, 4> s) {
    // Writes each size little-endian into the four header fields and keeps the remaining bytes.
    std::string b = bytes;
    for (std::size_t k = 0; k < 4; ++k)
      for (std::size_t i = 0; i < 4; ++i) b[4 * k + i] = static_cast<char>(s[k] >> (8 * i));
    return b;
  };
  for (const std::array<std::uint32_t, 4>& sizes :
       {std::array<std::uint32_t, 4>{2147483647, 2147483647, 2147483647, 1},
        std::array<std::uint32_t, 4>{65536, 65536, 65536, 65536},
        std::array<std::uint32_t, 4>{2, 2, 2147483647, 2147483647}}) {
    SCOPED_TRACE(sizes[0]);
    EXPECT_NE(damaged(sized(sizes)).find("cannot resize, memory low"), String::npos);
    TMat4D t(nullptr);
    t.Resize(2, 2, 2, 2);
    Integer read = 0;
    t.OnReadElement = [&](TObject*, Integer, Integer, Integer, Integer, double) { ++read; };
    // ReadBinary throws EInOutError for these headers before it reports any element, whether
    // reading all slots or one.
    EXPECT_THROW(t.ReadBinary(Name("d.dat"), 0, 0), EInOutError);
    EXPECT_THROW(t.ReadBinary(Name("d.dat"), 1, 1), EInOutError);
    EXPECT_EQ(read, 0);
    TDouble2DArray data;
    // ReadLayer throws as well and leaves the array empty.
    EXPECT_THROW(t.ReadLayer(Name("d.dat"), static_cast<Integer>(sizes[2]), 1, data), EInOutError);
    EXPECT_TRUE(data.empty());
  }
  // A layer the matrix can take, far into a file that ends at once.
  dir.write("d.dat", sized({2, 2, 2147483647, 2147483647}));
  TMat4D t(nullptr);
  t.Resize(2, 2, 2, 2);
  // The header's X and Y match the matrix, but the file holds no data for layer 2 of slot 2, so
  // the read throws and the cell stays 0.
  EXPECT_THROW(t.ReadLayer(Name("d.dat"), 2, 2), EInOutError);
  EXPECT_EQ(t.GetVal(1, 1, 2, 2), 0);
  // Appending to a file whose header announces time slots it does not hold is refused before
  // anything is written.
  auto slot = Coded(2, 2, 2, 1);
  dir.write("d.dat", sized({2, 2, 2, 1073741824}));
  // The header announces 2^30 slots that the file does not hold, and the append throws while the
  // file keeps its size.
  EXPECT_THROW(slot->AppendToBinaryFile(Name("d.dat"), 0, 0), EInOutError);
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "d.dat"), bytes.size());
}

TEST(Mat4DReductions, SameResultForAnyThreadCountAndSpecifiedValues) {
  auto m = std::make_unique<TMat4D>(nullptr);
  m->Resize(37, 5, 3, 4);
  m->FillRandomGauss(1, 3);
  using Fn = void (TMat4D::*)(TMatrix*, Integer, Integer, Integer, Integer, Integer, Integer,
                              Integer, Integer, Integer);
  // All four reductions share one signature: the result matrix, eight window bounds, then the
  // thread count.
  const Fn reductions[] = {&TMat4D::MeanOfLayersToMatrix, &TMat4D::MaximumOfLayersToMatrix,
                           &TMat4D::MinimumOfLayersToMatrix, &TMat4D::StdDevOfLayersToMatrix};
  for (Fn f : reductions) {
    TMatrix r1(nullptr), r2(nullptr), r8(nullptr), r0(nullptr);
    (m.get()->*f)(&r1, 2, 36, 0, 0, 1, 2, 2, 4, 1);
    (m.get()->*f)(&r2, 2, 36, 0, 0, 1, 2, 2, 4, 2);
    (m.get()->*f)(&r8, 2, 36, 0, 0, 1, 2, 2, 4, 8);
    (m.get()->*f)(&r0, 2, 36, 0, 0, 1, 2, 2, 4, 0);
    EXPECT_EQ(r1.NrOfColumns(), 35);
    EXPECT_EQ(r1.CRCofData(), r2.CRCofData());
    EXPECT_EQ(r1.CRCofData(), r8.CRCofData());
    // With 0 threads the result still has 35 columns, but its sum is 0.
    EXPECT_EQ(r0.NrOfColumns(), 35);
    EXPECT_EQ(r0.Sum(0, 0, 0, 0), 0);
  }
  // ProcStat: one step per second cell of the 37 x 5 window on one thread (185 / 2 = 92
  // steps); 100 / 37 per column on the workers, 100 in all.
  for (Integer threads : {1, 3, 8}) {
    TMatrix r(nullptr);
    const double before = ProcStat.load();
    m->MeanOfLayersToMatrix(&r, 0, 0, 0, 0, 0, 0, 0, 0, threads);
    EXPECT_NEAR(ProcStat.load() - before, threads == 1 ? 92 : 100, 1e-9) << threads;
  }
  TMat4D two(nullptr);
  two.Resize(1, 1, 2, 1);
  two.SetVal(1, 1, 1, 1, 1);
  two.SetVal(1, 1, 2, 1, 3);
  TMatrix r(nullptr);
  // The values 1 and 3 give a standard deviation of 1, the root of ((1-2)^2 + (3-2)^2) / 2, so the
  // sum of squares is divided by n.
  two.StdDevOfLayersToMatrix(&r, 0, 0, 0, 0, 0, 0, 0, 0, 2);
  EXPECT_EQ(r.GetVal(1, 1), 1);
  two.MeanOfLayersToMatrix(&r, 0, 0, 0, 0, 0, 0, 0, 0, 1);
  EXPECT_EQ(r.GetVal(1, 1), 2);
  two.SetVal(1, 1, 1, 1, -1e39);
  two.SetVal(1, 1, 2, 1, -2e39);
  // Both values lie below -1e39, and the maximum is expected as -uc_MaxReal rather than either
  // value.
  two.MaximumOfLayersToMatrix(&r, 0, 0, 0, 0, 0, 0, 0, 0, 3);
  EXPECT_EQ(r.GetVal(1, 1), -static_cast<double>(uc_MaxReal));
}

TEST(Mat4DReductions, AFailingResultHandlerJoinsEveryWorker) {
  auto m = std::make_unique<TMat4D>(nullptr);
  m->Resize(64, 8, 2, 2);
  TMatrix r(nullptr);
  std::atomic<int> calls{0};
  r.OnChange = [&](TObject*) {
    // The 100th notification throws from inside a worker.
    if (++calls == 100) throw ESDLMatrixError("handler failed");
  };
  // The exception reaches the caller, and the later count check shows that no worker keeps
  // notifying once the call has returned.
  EXPECT_THROW(m->MeanOfLayersToMatrix(&r, 0, 0, 0, 0, 0, 0, 0, 0, 8), ESDLMatrixError);
  const int after = calls.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(calls.load(), after);  // nothing runs on behind the caller's back
  r.OnChange = nullptr;
  m->MeanOfLayersToMatrix(&r, 0, 0, 0, 0, 0, 0, 0, 0, 8);  // the next one runs normally
}

TEST(Mat4DReshape, CutResampleTransposeMirror) {
  auto m = Coded(4, 2, 1, 1);
  // Keeping columns 2..3 turns the old (2,2) into (1,2) = 1122 and the old (3,1) into (2,1) =
  // 1113.
  m->Cut(2, 3, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(m->NrOfColumns(), 2);
  EXPECT_EQ(m->GetVal(1, 2, 1, 1), 1122);
  EXPECT_EQ(m->GetVal(2, 1, 1, 1), 1113);

  struct Case {
    Integer Offset;
    bool Average;
    std::vector<double> Want;
  };
  // With divisor 2 on five columns 1..5, sampling keeps 1, 3 and 5, while averaging gives (1+2)/2,
  // (3+4)/2 and 5/2, so the last group is divided by 2 even though it holds only one value; offset
  // 3 keeps columns 2 and 4.
  const Case cases[] = {{0, false, {1, 3, 5}}, {0, true, {1.5, 3.5, 2.5}}, {3, false, {2, 4}}};
  for (const auto& c : cases) {
    TMat4D row(nullptr);
    row.Resize(5, 1, 1, 1);
    for (Integer x = 1; x <= 5; ++x) row.SetVal(x, 1, 1, 1, x);
    row.Resample(2, c.Offset, 1, 0, 1, 0, 1, 0, c.Average);
    ASSERT_EQ(row.NrOfColumns(), static_cast<Integer>(c.Want.size()));
    for (Integer x = 1; x <= row.NrOfColumns(); ++x)
      EXPECT_EQ(row.GetVal(x, 1, 1, 1), c.Want[x - 1]);
  }
  TMat4D guard(nullptr);
  guard.Resize(3, 1, 1, 1);
  // A divisor of 0 and a negative one are treated as 1, so the size does not change.
  guard.Resample(0, -4, -1, 0, 1, 0, 1, 0, true);  // divisors below 1 count as 1
  EXPECT_EQ(guard.NrOfColumns(), 3);

  auto t = Coded(3, 2, 1, 2);
  // Columns and rows swap, so the old 3x2 becomes 2x3.
  EXPECT_TRUE(t->Transpose());
  EXPECT_EQ(t->NrOfColumns(), 2);
  EXPECT_EQ(t->NrOfRows(), 3);
  EXPECT_EQ(t->GetVal(1, 3, 1, 2), 2113);  // the old (3, 1, 1, 2)
  AbortMathProc = true;
  // With AbortMathProc set, Transpose returns false.
  EXPECT_FALSE(t->Transpose());
  AbortMathProc = false;
  EXPECT_EQ(t->NrOfColumns(), 3);  // sizes exchanged all the same

  auto l = Coded(1, 1, 3, 1);
  l->MirrorLayers();
  // Mirroring three layers swaps the outer layers, so layer 1 holds 1311, the old layer 3, while
  // layer 2 stays in place.
  EXPECT_EQ(l->GetVal(1, 1, 1, 1), 1311);
  EXPECT_EQ(l->GetVal(1, 1, 2, 1), 1211);
  auto c = Coded(3, 1, 1, 2);
  c->MirrorTimeSlots();
  // With two slots, slot 1 at column 3 receives 2113, the old slot 2.
  EXPECT_EQ(c->GetVal(3, 1, 1, 1), 2113);
}

TEST(Mat4DStats, WindowStatistics) {
  TMat4D m(nullptr);
  m.Resize(3, 1, 1, 1);
  for (Integer x = 1; x <= 3; ++x) m.SetVal(x, 1, 1, 1, x);
  double mean, var, lo, hi;
  // The values 1, 2 and 3 give mean 2 and variance 1 = ((1-2)^2 + 0 + (3-2)^2) / 2, so the
  // variance divides by n-1.
  m.MeanVar(0, 0, 0, 0, 0, 0, 0, 0, mean, var);
  EXPECT_EQ(mean, 2);
  EXPECT_EQ(var, 1);
  m.MeanVar(1, 2, 0, 0, 0, 0, 0, 0, mean, var);
  EXPECT_EQ(var, 1);
  TMat4D offset(nullptr);
  offset.Resize(2, 1, 2, 1);
  for (Integer x = 1; x <= 2; ++x)
    for (Integer z = 1; z <= 2; ++z) offset.SetVal(x, 1, z, 1, 1e9 + 2 * (x - 1) + z);
  offset.MeanVar(0, 0, 0, 0, 0, 0, 0, 0, mean, var);
  EXPECT_EQ(mean, 1e9 + 2.5);
  EXPECT_EQ(var, 5.0 / 3);  // the offset costs no digits
  // Counts the values lying in [2,2], which is only the one at column 2; the squared sum is 1 + 4
  // + 9 = 14.
  EXPECT_EQ(m.CountValues(0, 0, 0, 0, 0, 0, 0, 0, 2, 2), 1);
  EXPECT_EQ(m.SquaredSum(0, 0, 0, 0, 0, 0, 0, 0), 14);
  m.MinMax(0, 0, 0, 0, 0, 0, 0, 0, lo, hi);
  EXPECT_EQ(lo * 10 + hi, 13);
  Integer cx, cy, cz, ct;
  m.Find(0, 0, 0, 0, 0, 0, 0, 0, 2.5, cx, cy, cz, ct);
  EXPECT_EQ(cx, 2);
}

TEST(Mat4DStats, PercentileIsExactEvenWhenProbesMiss) {
  TMat4D m(nullptr);
  m.Resize(200, 1, 1, 1);
  // The values run from 999 down to 800, so percentile 0 is 800 and percentile 100 is 999; the
  // repetition would show a result that varied between calls.
  for (Integer x = 1; x <= 200; ++x) m.SetVal(x, 1, 1, 1, 1000 - x);
  for (int rep = 0; rep < 20; ++rep) {
    EXPECT_EQ(m.Percentile(0, 0, 0, 0, 0, 0, 0, 0, 0), 800);
    EXPECT_EQ(m.Percentile(100, 0, 0, 0, 0, 0, 0, 0, 0), 999);
  }
  m.Fill(7);
  for (double p : {0.0, 37.0, 100.0}) EXPECT_EQ(m.Percentile(p, 0, 0, 0, 0, 0, 0, 0, 0), 7);
  // Mostly equal values with a few lower ones: the common value must not answer rank 0.
  for (Integer x = 1; x <= 3; ++x) m.SetVal(x, 1, 1, 1, x);
  EXPECT_EQ(m.Percentile(0, 0, 0, 0, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(m.Percentile(50, 0, 0, 0, 0, 0, 0, 0, 0), 7);
  EXPECT_EQ(m.Percentile(50, 0, 0, 0, 0, 0, 0, 0, 0, 1000), 7);  // sample size >= n: exact
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(m.Percentile(nan, 0, 0, 0, 0, 0, 0, 0, 0), 1);  // a percent that is NaN counts as 0
  // A sample size of 10 may pick any cells, so the result is only checked to lie between the
  // minimum and maximum.
  const double sampled = m.Percentile(nan, 0, 0, 0, 0, 0, 0, 0, 0, 10);
  EXPECT_TRUE(sampled >= 1 && sampled <= 7);
  // A single NaN value makes every percentile NaN.
  m.SetVal(100, 1, 1, 1, nan);  // a value without order: no percentile
  for (double p : {0.0, 50.0, 100.0})
    EXPECT_TRUE(std::isnan(m.Percentile(p, 0, 0, 0, 0, 0, 0, 0, 0))) << p;
}

TEST(Mat4DStats, DigestSamplesLayers) {
  // The sampled digests must match even though the two matrices differ in cells (1,1,1,1) and
  // (2,1,3,1), while the full digests differ; the digest is a 64-character string.
  auto four = Coded(2, 1, 4, 1);
  auto even = Coded(2, 1, 4, 1);
  even->SetVal(1, 1, 1, 1, -1);  // layer 1 is not sampled with Sample 2
  even->SetVal(2, 1, 3, 1, -1);
  EXPECT_EQ(four->CRCofData(3), even->CRCofData(2));
  EXPECT_NE(four->CRCofData(), even->CRCofData());
  EXPECT_EQ(four->CRCofData().size(), 64u);
}

TEST(Mat3D, CoreCopiesAndXml) {
  TMat3D m(nullptr);
  int changes = 0;
  m.OnChange = [&](TObject*) { ++changes; };
  // A zero row count is accepted by Resize, and SetNRows(0) gives one row.
  EXPECT_TRUE(m.Resize(3, 0, 2));
  EXPECT_EQ(m.NrOfColumns(), 1);
  m.SetNRows(0);
  EXPECT_EQ(m.NrOfRows(), 1);
  m.Resize(2, 2, 2);
  changes = 0;
  // SetVal and Fill fire no OnChange, but FillDiag fires once.
  m.SetVal(1, 2, 2, 5);
  m.Fill(3);
  EXPECT_EQ(changes, 0);
  m.FillDiag(1);
  EXPECT_EQ(changes, 1);
  // ResizeAndClear leaves every cell at 0, so the maximum is 0.
  m.ResizeAndClear(2, 2, 2);
  double lo, hi;
  m.MinMax(0, 0, 0, 0, 0, 0, lo, hi);
  EXPECT_EQ(hi, 0);
  m.SetVal(1, 2, 2, 5);

  TMatrix layer(nullptr);
  // Layer 0 throws; layer 2 gives a 2x2 matrix whose (1,2) cell holds the 5 set above.
  EXPECT_THROW(m.CopyLayerToMatrix(&layer, 0, 0, 0, 0, 0), ESDLMatrixError);
  m.CopyLayerToMatrix(&layer, 0, 0, 0, 0, 2);
  EXPECT_EQ(layer.NrOfColumns(), 2);
  EXPECT_EQ(layer.GetVal(1, 2), 5);
  TMatrix src(nullptr);
  src.Resize(2, 1);
  src.SetVal(1, 1, 7);
  src.SetVal(2, 1, 8);
  // Target column 0 sends source column 1 outside the layer, so only column 2 (value 8) lands at
  // column 1, and column 2 stays 0.
  m.CopyMatrixToLayer(&src, 1, 2, 1, 1, 1, 0, 1);  // target column 0 drops the first column
  EXPECT_EQ(m.GetVal(1, 1, 1), 8);
  EXPECT_EQ(m.GetVal(2, 1, 1), 0);
  EXPECT_EQ(m.Percentile(100, 0, 0, 0, 0, 0, 0), 8);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A NaN percent counts as 0, giving the smallest value, which is 0 among the zero cells.
  EXPECT_EQ(m.Percentile(nan, 0, 0, 0, 0, 0, 0), 0);  // a percent that is NaN counts as 0
  const double sampled = m.Percentile(nan, 0, 0, 0, 0, 0, 0, 3);
  EXPECT_TRUE(sampled == 0 || sampled == 5 || sampled == 8);

  // With (1,1,1) set to 0, the stream holds just the cell at (1,2,2).
  m.SetVal(1, 1, 1, 0);
  TStringStream s("");
  m.WriteToXMLStream(s, false, "");
  const String text = s.DataString();
  EXPECT_NE(
      text.find(
          "<numplanes>2</numplanes>\r\n<cell ix=\"1\" iy=\"2\" iz=\"2\">5</cell>\r\n</matrix>"),
      String::npos);
  TMat3D back(nullptr);
  s.SetPosition(0);
  EXPECT_TRUE(back.ReadFromXMLStream(s, ""));
  EXPECT_EQ(back.CRCofData(), m.CRCofData());
  TMat3D copy(nullptr);
  copy.Clone(&m);
  EXPECT_EQ(copy.CRCofData(), m.CRCofData());
  // The test expects Assign between these two TMat3D objects to throw EAssignError.
  EXPECT_THROW(copy.Assign(&m), EAssignError);
}
