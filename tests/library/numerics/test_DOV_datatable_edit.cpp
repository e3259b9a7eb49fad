// Data table statistics, editing, copying and sorting.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "DOV_datatable.h"
#include "DOV_sdlbase.h"
#include "DOV_univconst.h"
#include "DOV_vector.h"

namespace {

// Builds a one-column table whose rows 1..n hold the values in order. Resize takes columns, then
// rows, and SetVal takes column, then row; both count from 1.
std::unique_ptr<TDataTable> Column(const std::vector<double>& values) {
  auto t = std::make_unique<TDataTable>(nullptr);
  t->Resize(1, static_cast<Integer>(values.size()));
  for (size_t r = 0; r < values.size(); ++r)
    t->NumericData->SetVal(1, static_cast<Integer>(r + 1), values[r]);
  return t;
}

// Collects the row names top to bottom, so a test can compare the whole order at once.
std::vector<String> RowNames(const TDataTable& t) {
  std::vector<String> v;
  for (Integer r = 1; r <= t.NrOfRows(); ++r) v.push_back(t.GetRowName(r));
  return v;
}

std::vector<String> ColNames(const TDataTable& t) {
  std::vector<String> v;
  for (Integer c = 1; c <= t.NrOfColumns(); ++c) v.push_back(t.GetColName(c));
  return v;
}

}  // namespace

// Zeros for the four range arguments select the whole table here, so all five values count. The
// sample variance divides by n-1: squared deviations 4+1+0+1+4 = 10, divided by 4, gives 2.5.
TEST(DataTableStats, MeanVarianceQuartilesPercentiles) {
  auto t = Column({1, 2, 3, 4, 5});
  double mean, var, q1, q2, q3;
  Integer n;
  EXPECT_EQ(t->MeanVarOfNumCells(0, 0, 0, 0, mean, var), 5);
  EXPECT_EQ(mean, 3);
  EXPECT_EQ(var, 2.5);
  EXPECT_TRUE(t->QuartilesOfNumCells(0, 0, 0, 0, q1, q2, q3, n));
  EXPECT_EQ(q1, 1.5);
  EXPECT_EQ(q2, 3);
  EXPECT_EQ(q3, 4.5);
  EXPECT_EQ(t->PercentileOfNumCells(50, 0, 0, 0, 0, n), 3);
  // A percent of 150, past 100, gives the maximum, just as 100 does.
  EXPECT_EQ(t->PercentileOfNumCells(100, 0, 0, 0, 0, n), 5);
  EXPECT_EQ(t->PercentileOfNumCells(150, 0, 0, 0, 0, n), 5);
  // Small counts: Q3 never falls below Q2.
  auto three = Column({1, 2, 3});
  three->QuartilesOfNumCells(0, 0, 0, 0, q1, q2, q3, n);
  // Packs the three quartiles into one number, so 123 means q1 = 1, q2 = 2 and q3 = 3.
  EXPECT_EQ(q1 * 100 + q2 * 10 + q3, 123);
  auto two = Column({1, 3});
  // Values 1 and 3: the mean is 2, the squared deviations sum to 2, and dividing by n-1 = 1 gives
  // 1.
  two->MeanVarOfNumCells(0, 0, 0, 0, mean, var);
  EXPECT_EQ(mean, 2);
  EXPECT_EQ(var, 1);
  // An offset common to all values costs no digits, and standardizing sees the spread.
  auto offset = Column({1e9 + 1, 1e9 + 2, 1e9 + 3, 1e9 + 4});
  // Deviations from 1e9+2.5 are ±1.5 and ±0.5, whose squares sum to 5; divided by 3 that gives
  // 5/3, and the test expects it exactly.
  offset->MeanVarOfNumCells(0, 0, 0, 0, mean, var);
  EXPECT_EQ(mean, 1e9 + 2.5);
  EXPECT_EQ(var, 5.0 / 3);
  // Marks rows 1 and 4, the two outermost values, for the marked-cell statistics.
  offset->SetCellState(1, 1, csMarkA);
  offset->SetCellState(1, 4, csMarkA);
  offset->MeanVarOfMarkedCells(0, 0, 0, 0, csMarkA, mean, var);
  EXPECT_EQ(var, 1);  // two values: the rule's 1
  // A percent that is NaN counts as 0; a value that is NaN has no order.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Percent 0 selects the smallest value, 1.
  EXPECT_EQ(t->PercentileOfNumCells(nan, 0, 0, 0, 0, n), 1);
  // A NaN in row 3 makes the percentile NaN, and QuartilesOfNumCells reports false with q2 left
  // NaN.
  t->NumericData->SetVal(1, 3, nan);
  EXPECT_TRUE(std::isnan(t->PercentileOfNumCells(50, 0, 0, 0, 0, n)));
  EXPECT_FALSE(t->QuartilesOfNumCells(0, 0, 0, 0, q1, q2, q3, n));
  EXPECT_TRUE(std::isnan(q2));
}

TEST(DataTableStats, SelectionsFollowStatesAndScales) {
  // Row 1 is empty, row 2 is marked A, row 3 is imputed and row 4 is plain. Imputed cells still
  // count as numeric and empty ones do not, hence 3 and a minimum of 2 rather than 1.
  auto t = Column({1, 2, 3, 4});
  t->SetCellState(1, 1, csEmpty);
  t->SetCellState(1, 2, csMarkA);
  t->SetCellState(1, 3, csImputed);
  double lo, hi, mean, var;
  Integer n;
  EXPECT_EQ(t->CountNumCells(0, 0, 0, 0), 3);
  EXPECT_EQ(t->CountEmptyCells(0, 0, 0, 0), 1);
  EXPECT_EQ(t->CountImputedCells(0, 0, 0, 0), 1);
  // Only row 2 carries mark A, so the sum is its value, 2, and no cell carries mark B.
  EXPECT_EQ(t->SumOfMarkedCells(0, 0, 0, 0, csMarkA, n), 2);
  EXPECT_EQ(t->SumOfMarkedCells(0, 0, 0, 0, csMarkB, n), 0);
  EXPECT_EQ(t->MinMaxOfNumCells(0, 0, 0, 0, lo, hi), 3);
  EXPECT_EQ(lo, 2);
  // With the column nominal, the numeric statistics find no cells. MinMax then leaves its starting
  // bounds, lo at uc_MaxReal and hi at its negative, and returns 0.
  t->SetMScaleType(1, stNominal);
  EXPECT_EQ(t->CountNumCells(0, 0, 0, 0), 0);
  EXPECT_EQ(t->MeanVarOfNumCells(0, 0, 0, 0, mean, var), 0);
  EXPECT_EQ(mean, 0);
  EXPECT_EQ(t->MinMaxOfNumCells(0, 0, 0, 0, lo, hi), 0);
  EXPECT_EQ(lo, static_cast<double>(uc_MaxReal));
  EXPECT_EQ(hi, -static_cast<double>(uc_MaxReal));
  // MinMaxOfValidCells ignores the scale type and still finds the three non-empty cells.
  EXPECT_EQ(t->MinMaxOfValidCells(0, 0, 0, 0, lo, hi), 3);
  EXPECT_EQ(t->GeometricMeanOfNumCells(0, 0, 0, 0, n), 0);  // nothing counts: 0, not 0 / 0
  EXPECT_EQ(n, 0);
}

TEST(DataTableStats, GeometricHarmonicAndVector) {
  auto t = Column({2, 0, 8});
  Integer n;
  // The zero value makes the geometric mean 0 while n reports 2.
  EXPECT_EQ(t->GeometricMeanOfNumCells(0, 0, 0, 0, n), 0);
  EXPECT_EQ(n, 2);
  // A negative value makes both the geometric and the harmonic mean throw ESDLMatrixError.
  t->NumericData->SetVal(1, 2, -1);
  EXPECT_THROW(t->GeometricMeanOfNumCells(0, 0, 0, 0, n), ESDLMatrixError);
  EXPECT_THROW(t->HarmonicMeanOfNumCells(0, 0, 0, 0, n), ESDLMatrixError);
  TDataTable six(nullptr);
  six.Resize(2, 3);
  for (Integer c = 1; c <= 2; ++c)
    for (Integer r = 1; r <= 3; ++r) six.NumericData->SetVal(c, r, 10 * c + r);
  TVector v(nullptr);
  // Copies column by column, so element 3 is column 1 row 3 (13) and element 4 is column 2 row 1
  // (21).
  EXPECT_EQ(six.CopyCellsToVector(0, 0, 0, 0, 255, &v), 6);
  EXPECT_EQ(v.GetVal(3), 13);
  EXPECT_EQ(v.GetVal(4), 21);
}

TEST(DataTableStats, Covariance) {
  TDataTable t(nullptr);
  t.Resize(2, 3);
  for (Integer r = 1; r <= 3; ++r) {
    // Column 2 is exactly twice column 1, a perfect linear relation.
    t.NumericData->SetVal(1, r, r);
    t.NumericData->SetVal(2, r, 2 * r);
  }
  TMatrix m(nullptr);
  // One entry for each pair of the two columns; the result is symmetric, so entries (1,2) and
  // (2,1) agree.
  m.Resize(2, 2);
  EXPECT_TRUE(t.CalcCovar(&m, 1, 2, 1, 3, 2));
  EXPECT_DOUBLE_EQ(m.GetVal(1, 2), 1);
  EXPECT_DOUBLE_EQ(m.GetVal(2, 1), 1);
  // A constant column 2 varies with nothing, giving 0 for the pair.
  for (Integer r = 1; r <= 3; ++r) t.NumericData->SetVal(2, r, 2);
  EXPECT_TRUE(t.CalcCovar(&m, 1, 2, 1, 3, 2));
  EXPECT_EQ(m.GetVal(1, 2), 0);
  EXPECT_EQ(m.GetVal(2, 2), 1);
  EXPECT_TRUE(t.CalcCovar(&m, 1, 2, 3, 3, 1));  // one usable row: 0, no division by 0
  EXPECT_EQ(m.GetVal(1, 1), 0);
  // An unsized matrix has no room for the result, and CalcCovar returns false.
  TMatrix small(nullptr);
  EXPECT_FALSE(t.CalcCovar(&small, 1, 2, 1, 3, 0));
}

TEST(DataTableStats, AttributesAndColumnTests) {
  TDataTable t(nullptr);
  t.Resize(3, 3);
  const Integer first[] = {5, 3, 5}, second[] = {3, 5, 7};
  Integer row;
  for (Integer r = 1; r <= 3; ++r) t.SetRowAttrib(r, first[r - 1]);
  // The maximum 5 appears in rows 1 and 3, so the reported row is 0. In the second set, 7 is
  // unique and row 3 is reported.
  EXPECT_EQ(t.MaxRowAttrib(0, 0, row), 5);
  EXPECT_EQ(row, 0);
  for (Integer r = 1; r <= 3; ++r) t.SetRowAttrib(r, second[r - 1]);
  EXPECT_EQ(t.MaxRowAttrib(0, 0, row), 7);
  EXPECT_EQ(row, 3);
  t.SetColAttrib(1, 1);
  t.SetColAttrib(2, 1);
  t.SetColAttrib(3, 2);
  // Attributes 1, 1 and 2 give two distinct levels.
  EXPECT_EQ(t.ColAttribLevels(), 2);
  t.SetRowAttrib(1, 256);  // beyond the counted levels: not another value's level
  t.SetRowAttrib(2, -1);
  t.SetRowAttrib(3, 0);
  EXPECT_EQ(t.RowAttribLevels(), 1);
  double v1, v2;
  // Three distinct values and a single repeated value both fail. Exactly two values pass, with v2
  // receiving 1.
  EXPECT_FALSE(Column({0, 1, 2})->CheckDichotomousColumn(1, v1, v2));
  EXPECT_FALSE(Column({4, 4, 4})->CheckDichotomousColumn(1, v1, v2));
  EXPECT_TRUE(Column({0, 1, 0, 1})->CheckDichotomousColumn(1, v1, v2));
  EXPECT_EQ(v2, 1);
  EXPECT_TRUE(Column({4, 4})->IsConstantColumn(1));
  // Column 2 does not exist in a one-column table, so the result is false.
  EXPECT_FALSE(Column({4, 4})->IsConstantColumn(2));
}

TEST(DataTableStats, StandardizingRowsRefusesCategories) {
  TDataTable t(nullptr);
  t.Resize(2, 2);
  t.SetMScaleType(2, stOrdinal);
  // One ordinal column is enough to refuse the whole operation; FAIL is reached only if nothing is
  // thrown.
  try {
    t.StandardizeNumCellRows(nullptr, nullptr);
    FAIL();
  } catch (const ESDLDataTableError& e) {
    EXPECT_EQ(e.Message,
              "standardization of rows is not possible with nominal or ordinal variables");
  }
  auto c = Column({1, 2, 3});
  TVector means(nullptr), sds(nullptr);
  // Column 1,2,3 has mean 2 and sample standard deviation 1, so row 3 becomes (3-2)/1 = 1.
  c->StandardizeNumCellColumns(&means, &sds);
  EXPECT_EQ(means.GetVal(1), 2);
  EXPECT_EQ(c->GetElem(1, 3), 1);
}

TEST(DataTableEdit, InsertAndRemove) {
  TDataTable t(nullptr);
  t.Resize(2, 2);
  t.NumericData->SetVal(1, 2, 7);
  // Inserting at one past the last row appends a row with an empty name. Position 5 lies further
  // out, and nothing happens.
  t.InsertRow(3);
  EXPECT_EQ(t.NrOfRows(), 3);
  EXPECT_EQ(t.GetRowName(3), "");
  t.InsertRow(5);
  EXPECT_EQ(t.NrOfRows(), 3);
  // Inserting at row 1 pushes every row down: the 7 moves from row 2 to row 3, and the old row 1's
  // name "R-1" to row 2.
  t.InsertRow(1);
  EXPECT_EQ(t.GetElem(1, 3), 7);
  EXPECT_EQ(t.GetRowName(2), "R-1");
  TDataTable one(nullptr);
  // Removing the only row of a fresh table still leaves NrOfRows at 1.
  one.RemoveRow(1);
  EXPECT_EQ(one.NrOfRows(), 1);
  t.SetRowName(1, "A");
  t.SetRowName(2, "B");
  t.SetRowName(3, "C");
  t.RemoveRow(5);  // beyond the rows: nothing
  // The table has four rows here. Removing row 1 shifts B and C up, and the third name is the
  // empty one of the row appended earlier.
  t.RemoveRow(1);
  EXPECT_EQ(RowNames(t), (std::vector<String>{"B", "C", ""}));
  t.SetMScaleType(1, stNominal);
  t.SetNominalID(1, 1, "x");
  // The nominal column shifts to column 2 with its scale type and identifiers. The new column 1 is
  // interval with an empty name, and removing it brings the identifier back to column 1.
  t.InsertColumn(1);
  EXPECT_EQ(t.GetMScaleType(2), stNominal);
  EXPECT_EQ(t.GetNominalID(2, 1), "x");
  EXPECT_EQ(t.GetMScaleType(1), stInterval);
  EXPECT_EQ(t.GetColName(1), "");
  t.RemoveColumn(1);
  EXPECT_EQ(t.GetNominalID(1, 1), "x");
}

// Every edit moves a cell's number beside identifiers with its value and state: the numbers
// of a nominal column (3.7 beside the identifier at ordinal 4) are never read as ordinals.
TEST(DataTableEdit, NumbersBesideIdentifiersFollowTheirCells) {
  // Two nominal columns share identifier "four" at ordinal 4. Row 1 holds that identifier, while
  // rows 2 and 3 hold plain numbers flagged by SetHoldsNumber.
  auto make = [] {
    auto t = std::make_unique<TDataTable>(nullptr);
    t->Resize(2, 3);
    for (Integer c = 1; c <= 2; ++c) {
      t->SetMScaleType(c, stNominal);
      t->SetNominalID(c, 4, "four");
      t->SetElem(c, 1, 4);  // the identifier
      t->SetElem(c, 2, 3.7);
      t->SetHoldsNumber(c, 2, true);
      t->SetElem(c, 3, 3.5);
      t->SetHoldsNumber(c, 3, true);
    }
    return t;
  };
  // What each cell should read after the edit: an identifier's text, or a number.
  struct Case {
    const char* name;
    std::function<void(TDataTable&)> edit;
    std::vector<std::vector<String>> cells;  // by column, then row
  };
  // Expected content of a column that an edit leaves intact.
  const std::vector<String> column = {"four", "3.7", "3.5"};
  const Case cases[] = {
      {"insert row",
       [](TDataTable& t) { t.InsertRow(1); },
       {{"", "four", "3.7", "3.5"}, {"", "four", "3.7", "3.5"}}},
      {"remove row", [](TDataTable& t) { t.RemoveRow(1); }, {{"3.7", "3.5"}, {"3.7", "3.5"}}},
      {"insert column", [](TDataTable& t) { t.InsertColumn(1); }, {{"", "", ""}, column, column}},
      {"remove column", [](TDataTable& t) { t.RemoveColumn(1); }, {column}},
      {"exchange rows",
       [](TDataTable& t) { t.ExchangeRows(1, 2); },
       {{"3.7", "four", "3.5"}, {"3.7", "four", "3.5"}}},
      {"mirror rows",
       [](TDataTable& t) { t.MirrorRows(); },
       {{"3.5", "3.7", "four"}, {"3.5", "3.7", "four"}}},
      {"sort rows",
       [](TDataTable& t) { t.SortRows(1, true, 1, 1, 2, 3, false); },
       {{"3.5", "3.7", "four"}, {"3.5", "3.7", "four"}}},
      {"copy a block",
       [](TDataTable& t) { t.CopyFrom(&t, 1, 2, 1, 3, 2, 1); },
       {column, {"3.7", "3.5", "3.5"}}},
      {"copy the contents",
       [](TDataTable& t) {
         TDataTable other(nullptr);
         other.CopyContentsFrom(&t);
         // Shrinking t before copying back checks that CopyContentsFrom restores the size as well
         // as the cells.
         t.Resize(1, 1);
         t.CopyContentsFrom(&other);
       },
       {column, column}},
  };
  // Each case starts from a fresh table. Numbers are compared by value, identifiers by HoldsNumber
  // and their text, and empty cells only by not holding a number.
  for (const Case& k : cases) {
    auto t = make();
    k.edit(*t);
    ASSERT_EQ(t->NrOfColumns(), static_cast<Integer>(k.cells.size())) << k.name;
    for (Integer c = 1; c <= t->NrOfColumns(); ++c) {
      const auto& want = k.cells[static_cast<std::size_t>(c - 1)];
      ASSERT_EQ(t->NrOfRows(), static_cast<Integer>(want.size())) << k.name;
      for (Integer r = 1; r <= t->NrOfRows(); ++r) {
        const String& w = want[static_cast<std::size_t>(r - 1)];
        if (w == "3.7" || w == "3.5") {
          EXPECT_EQ(t->Elem(c, r), std::stod(w)) << k.name << " " << c << "," << r;
        } else if (!w.empty()) {
          EXPECT_FALSE(t->HoldsNumber(c, r)) << k.name << " " << c << "," << r;
          EXPECT_EQ(t->ElemNominal(c, r), w) << k.name << " " << c << "," << r;
        } else {
          EXPECT_FALSE(t->HoldsNumber(c, r)) << k.name << " " << c << "," << r;
        }
      }
    }
  }
}

TEST(DataTableEdit, ExchangeAndMirror) {
  TDataTable t(nullptr);
  t.Resize(3, 2);
  t.SetRowAttrib(1, 300);
  t.SetRowAttrib(2, 5);
  // Attributes travel with their rows, including 300.
  t.ExchangeRows(1, 2);
  EXPECT_EQ(t.GetRowAttrib(1), 5);
  EXPECT_EQ(t.GetRowAttrib(2), 300);
  // Row 9 is outside the table, so the exchange does nothing.
  t.ExchangeRows(1, 9);  // outside: nothing
  t.SetColName(1, "A");
  t.SetColName(2, "B");
  t.SetColName(3, "C");
  t.MirrorColumns();
  EXPECT_EQ(ColNames(t), (std::vector<String>{"C", "B", "A"}));
  TDataTable one(nullptr);
  std::vector<std::string> events;
  one.OnChange = [&](TObject*) { events.push_back("Change"); };
  one.OnChangeCellState = [&](TObject*) { events.push_back("CellState"); };
  one.OnChangeAttrib = [&](TObject*) { events.push_back("Attrib"); };
  one.OnChangeNames = [&](TObject*) { events.push_back("Names"); };
  one.OnChangeSetup = [&](TObject*) { events.push_back("Setup"); };
  // A single MirrorColumns fires each handler once, in the order Change, CellState, Attrib, Names,
  // Setup.
  one.MirrorColumns();
  EXPECT_EQ(events, (std::vector<std::string>{"Change", "CellState", "Attrib", "Names", "Setup"}));
}

TEST(DataTableEdit, Copies) {
  TDataTable src(nullptr), dst(nullptr);
  src.Resize(3, 3);
  dst.Resize(3, 3);
  for (Integer c = 1; c <= 3; ++c)
    for (Integer r = 1; r <= 3; ++r) src.NumericData->SetVal(c, r, 10 * c + r);
  src.SetCellState(2, 2, csMarkB);
  // The 99 bounds are cut to the source size, and the block lands from (2,2): src (1,1) goes to
  // (2,2) and src (2,2), with its mark B, to (3,3). Anything that would fall past column 3 or row
  // 3 is dropped, and dst (1,1) stays 0.
  dst.CopyFrom(&src, 0, 0, 99, 99, 2, 2);
  EXPECT_EQ(dst.GetElem(2, 2), 11);
  EXPECT_EQ(dst.GetElem(3, 3), 22);
  EXPECT_EQ(dst.GetCellState(3, 3), csMarkB);
  EXPECT_EQ(dst.GetElem(1, 1), 0);
  TDataTable other(nullptr);
  // other keeps its default size, unlike src's 3x3, and the copy of cell states is refused.
  EXPECT_FALSE(other.CopyCellStatesFrom(&src));
  EXPECT_TRUE(dst.CopyCellStatesFrom(&src));
  EXPECT_EQ(dst.GetCellState(2, 2), csMarkB);
  src.SetFComment("c");
  // CopyContentsFrom carries over size, comment and cell states, so the state checksums match.
  other.CopyContentsFrom(&src);
  EXPECT_EQ(other.NrOfColumns(), 3);
  EXPECT_EQ(other.Comment(), "c");
  EXPECT_EQ(other.CRCofCellStates(), src.CRCofCellStates());
}

TEST(DataTableEdit, Serialize) {
  TDataTable t(nullptr);
  t.Resize(2, 3);
  t.SetColName(1, "a");
  t.SetColName(2, "b");
  for (Integer c = 1; c <= 2; ++c)
    for (Integer r = 1; r <= 3; ++r) t.NumericData->SetVal(c, r, 10 * c + r);
  // The 2x3 table becomes one row per cell, column by column: 6 rows and 4 columns. Column 1 is
  // nominal, its number is the source column index and its identifier is "index:name", as in
  // "2:b".
  t.Serialize(true, true);
  EXPECT_EQ(t.NrOfColumns(), 4);
  EXPECT_EQ(t.NrOfRows(), 6);
  EXPECT_EQ(ColNames(t),
            (std::vector<String>{"(column)", "(col. index)", "(row index)", "(data)"}));
  const double col[] = {1, 1, 1, 2, 2, 2}, row[] = {1, 2, 3, 1, 2, 3},
               data[] = {11, 12, 13, 21, 22, 23};
  for (Integer s = 1; s <= 6; ++s) {
    EXPECT_EQ(t.NumericData->GetVal(1, s), col[s - 1]);
    EXPECT_EQ(t.GetElem(2, s), col[s - 1]);
    EXPECT_EQ(t.GetElem(3, s), row[s - 1]);
    EXPECT_EQ(t.GetElem(4, s), data[s - 1]);
  }
  EXPECT_EQ(t.GetMScaleType(1), stNominal);
  EXPECT_EQ(t.GetNominalID(1, 2), "2:b");
}

TEST(DataTableEdit, Sorts) {
  TDataTable t(nullptr);
  t.Resize(2, 3);
  const char* names[] = {"B", "a", "C"};
  const double keys[] = {3, 1, 2};
  for (Integer r = 1; r <= 3; ++r) {
    t.SetRowName(r, names[r - 1]);
    t.SetRowAttrib(r, r);
    t.NumericData->SetVal(2, r, keys[r - 1]);
    t.NumericData->SetVal(1, r, 10 * r);
  }
  t.SetCellState(2, 1, csMarkA);
  // Ascending by column 2 (keys 3,1,2) orders old rows 2,3,1. With the last flag true, names move
  // too; attributes and the mark on (2,1) follow their rows, the mark ending at (2,3).
  t.SortRows(2, true, 0, 0, 0, 0, true);
  EXPECT_EQ(RowNames(t), (std::vector<String>{"a", "C", "B"}));
  EXPECT_EQ(t.GetRowAttrib(1), 2);
  EXPECT_EQ(t.GetCellState(2, 3), csMarkA);
  // Column 1 now reads 20,30,10, so old row 3 rises to row 1 and carries its mark to (2,1).
  t.SortRows(1, true, 0, 0, 0, 0, false);  // names stay, values and states move
  EXPECT_EQ(RowNames(t), (std::vector<String>{"a", "C", "B"}));
  EXPECT_EQ(t.GetCellState(2, 1), csMarkA);
  // With the extra flag the order ignores case (a, B, C). Without it, capitals sort before
  // lowercase (B, C, a).
  t.SortRowNames(true, true, 0, 0, 0, 0);
  EXPECT_EQ(RowNames(t), (std::vector<String>{"a", "B", "C"}));
  t.SortRowNames(true, 0, 0, 0, 0);
  EXPECT_EQ(RowNames(t), (std::vector<String>{"B", "C", "a"}));
  t.SetRowAttrib(1, 1);
  t.SetRowAttrib(2, 300);
  t.SetRowAttrib(3, 2);
  // Descending attributes 300,2,1 pack to 3000000+20+1 = 3000021, and the names C, a, B follow
  // their attributes.
  t.SortRowAttributes(false, 0, 0, 0, 0);
  EXPECT_EQ(t.GetRowAttrib(1) * 10000 + t.GetRowAttrib(2) * 10 + t.GetRowAttrib(3), 3000021);
  EXPECT_EQ(RowNames(t), (std::vector<String>{"C", "a", "B"}));
}
