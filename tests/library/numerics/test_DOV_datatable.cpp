/*
 * Checks the behaviour of the data table, its cell-state store and its numeric matrix by driving
 * them through their public calls and comparing what they give back. EventLog hooks every table
 * event, so most tests read the exact order of events a call raises. TCellStates is checked
 * against a map-based model in a randomized property test, and the table against a hand-kept map
 * in a large fixed test. Further tests build tables from registered class factories and from a
 * text window description, and check that a correlation computation gives the same result when the
 * columns are offset or scaled.
 */
#include "DOV_datatable.h"
#include "SysUtils.h"
#include "FormLoader.h"
#include "CorrelationSample.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Records every event of a table, in order, as short words.
struct EventLog {
  // Event names in the order the table raised them, so a test can compare the whole sequence
  // against an expected vector.
  std::vector<std::string> events;
  // One tuple (old columns, old rows, new columns, new rows) per OnResize, in the order the events
  // came.
  std::vector<std::tuple<int, int, int, int>> resizes;
  // Replaces all six handlers on the table. Tests attach only after their setup calls, so the log
  // holds just the events of the calls under test.
  void Attach(TDataTable& t) {
    t.OnChange = [this](TObject*) { events.push_back("Change"); };
    t.OnChangeSetup = [this](TObject*) { events.push_back("Setup"); };
    t.OnChangeNames = [this](TObject*) { events.push_back("Names"); };
    t.OnChangeCellState = [this](TObject*) { events.push_back("CellState"); };
    t.OnChangeAttrib = [this](TObject*) { events.push_back("Attrib"); };
    t.OnResize = [this](TObject*, Integer oc, Integer orr, Integer nc, Integer nr) {
      events.push_back("Resize");
      resizes.emplace_back(oc, orr, nc, nr);
    };
  }
  // Counts exact matches, so a test can check one kind of event while ignoring how others are
  // interleaved.
  int Count(const std::string& e) const {
    int n = 0;
    for (const auto& x : events) n += x == e ? 1 : 0;
    return n;
  }
  // Empties both records together, so events and resizes stay in step for the next step of a test.
  void Clear() {
    events.clear();
    resizes.clear();
  }
};

// Concatenates n copies; for example, Repeat("abcde", 11) is 55 characters, five more than the
// fifty at which names are cut.
String Repeat(const String& s, int n) {
  String r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

}  // namespace

// A table built without an owner already holds one numeric interval cell with default names, zero
// attributes and its own matrix of the same size.
TEST(TDataTableModel, NewTableIsOneByOne) {
  TDataTable t(nullptr);
  EXPECT_EQ(t.NrOfColumns(), 1);
  EXPECT_EQ(t.NrOfRows(), 1);
  EXPECT_EQ(t.Elem(1, 1), 0.0);
  EXPECT_TRUE(t.IsNumber(1, 1));
  EXPECT_EQ(t.ColName(1), "C-1");
  EXPECT_EQ(t.RowName(1), "R-1");
  EXPECT_EQ(t.MScaleType(1), stInterval);
  EXPECT_EQ(t.ColAttrib(1), 0);
  EXPECT_EQ(t.RowAttrib(1), 0);
  ASSERT_NE(t.NumericData, nullptr);
  EXPECT_EQ(t.NumericData->NrOfColumns(), 1);
  EXPECT_EQ(t.NumericData->NrOfRows(), 1);
  EXPECT_EQ(t.ClassName(), "TDataTable");
}

// Growing the column count raises only a Resize event, with no Change or Names events. Setting a
// count the table already has raises nothing at all.
TEST(TDataTableModel, ColumnCountGivesDefaultNamesAndOnlyResizeEvent) {
  TDataTable t(nullptr);
  EventLog log;
  log.Attach(t);
  t.SetNrCols(3);
  EXPECT_EQ(t.ColName(1), "C-1");
  EXPECT_EQ(t.ColName(2), "C-2");
  EXPECT_EQ(t.ColName(3), "C-3");
  EXPECT_EQ(t.Elem(3, 1), 0.0);
  EXPECT_TRUE(t.IsNumber(3, 1));
  EXPECT_EQ(t.MScaleType(3), stInterval);
  EXPECT_EQ(log.events, std::vector<std::string>{"Resize"});
  // The first resize tuple reads (1, 1, 3, 1): the table went from one column and one row to three
  // columns and one row.
  EXPECT_EQ(log.resizes[0], std::make_tuple(1, 1, 3, 1));
  t.SetNrCols(3);
  EXPECT_EQ(log.events.size(), 1u);
  // Growing rows keeps the column count in the tuple (3, 1, 3, 12) and resizes the bound matrix to
  // the same 12 rows.
  t.SetNrRows(12);
  EXPECT_EQ(t.RowName(12), "R-12");
  EXPECT_EQ(log.resizes[1], std::make_tuple(3, 1, 3, 12));
  EXPECT_EQ(t.NumericData->NrOfRows(), 12);
}

// The cell, its state, its name and its attribute are set before the log is attached, so the log
// sees only the Resize event.
TEST(TDataTableModel, ResizeKeepsSurvivingNamesAndValues) {
  TDataTable t(nullptr);
  t.SetColName(1, "Flux");
  t.SetElem(1, 1, 4.5);
  t.SetCellState(1, 1, 0x20);
  t.SetColAttrib(1, 9);
  EventLog log;
  log.Attach(t);
  t.Resize(4, 2);
  EXPECT_EQ(t.ColName(1), "Flux");
  EXPECT_EQ(t.ColName(2), "C-2");
  EXPECT_EQ(t.ColName(4), "C-4");
  EXPECT_EQ(t.RowName(1), "R-1");
  EXPECT_EQ(t.RowName(2), "R-2");
  EXPECT_EQ(t.Elem(1, 1), 4.5);
  EXPECT_EQ(t.CellState(1, 1), 0x20);
  EXPECT_EQ(t.ColAttrib(1), 9);
  EXPECT_EQ(log.events, std::vector<std::string>{"Resize"});
  EXPECT_EQ(log.resizes[0], std::make_tuple(1, 1, 4, 2));
  // The same 4 x 2 size again adds no event, so the size check happens before anything is
  // reported.
  t.Resize(4, 2);
  EXPECT_EQ(log.events.size(), 1u);
  // Negative counts are taken as 0.
  t.Resize(-1, -5);
  // After the negative resize, both the table and its numeric matrix report zero columns.
  EXPECT_EQ(t.NrOfColumns(), 0);
  EXPECT_EQ(t.NrOfRows(), 0);
  EXPECT_EQ(t.NumericData->NrOfColumns(), 0);
  t.SetNrRows(-3);
  EXPECT_EQ(t.NrOfRows(), 0);
}

// Columns come and go at the end of the table (the CSV import widens it one column at a time):
// the columns that stay keep everything, and a column that comes back after a shrink starts
// fresh, without the values, states, names or identifiers of the one that was dropped.
TEST(TDataTableModel, ColumnsAddedAndDroppedAtTheEnd) {
  // The two columns get distinct names, attributes, identifiers, values (column times 100 plus
  // row) and states (0x10 times row), so a misplaced cell would show up.
  TDataTable t(nullptr);
  t.Resize(2, 3);
  for (int c = 1; c <= 2; ++c) {
    t.SetColName(c, "col" + std::to_string(c));
    t.SetColAttrib(c, 10 * c);
    t.AddNominalID(c, "id" + std::to_string(c));
    for (int r = 1; r <= 3; ++r) {
      t.SetElem(c, r, c * 100 + r);
      t.SetCellState(c, r, static_cast<Byte>(0x10 * r));
    }
  }
  // Adds one column at a time, from 3 to 40, as the import does.
  for (int n = 3; n <= 40; ++n) t.SetNrCols(n);
  for (int c = 1; c <= 2; ++c) {
    EXPECT_EQ(t.ColName(c), "col" + std::to_string(c));
    EXPECT_EQ(t.ColAttrib(c), 10 * c);
    EXPECT_EQ(t.NominalID(c, 1), "id" + std::to_string(c));
    for (int r = 1; r <= 3; ++r) {
      EXPECT_EQ(t.NumericData->GetVal(c, r), c * 100 + r);
      EXPECT_EQ(t.CellState(c, r), 0x10 * r);
    }
  }
  EXPECT_EQ(t.ColName(40), "C-40");
  // The shrink to one column and the regrow to two must give column 2 default content rather than
  // the values from before the shrink.
  t.Resize(1, 3);
  t.Resize(2, 3);
  EXPECT_EQ(t.ColName(1), "col1");
  EXPECT_EQ(t.NumericData->GetVal(1, 3), 103);
  EXPECT_EQ(t.ColName(2), "C-2");
  EXPECT_EQ(t.ColAttrib(2), 0);
  EXPECT_EQ(t.MScaleType(2), stInterval);
  // The column must be made nominal first, because identifiers are read only from nominal columns;
  // the empty result shows the old "id2" is gone.
  t.SetMScaleType(2, stNominal);
  EXPECT_EQ(t.NominalID(2, 1), "");
  for (int r = 1; r <= 3; ++r) {
    EXPECT_EQ(t.NumericData->GetVal(2, r), 0) << r;
    EXPECT_EQ(t.CellState(2, r), 0) << r;
  }
  EXPECT_EQ(t.NumericData->NrOfColumns(), 2);
}

// Cell states keep their places through every way of resizing (columns or rows appended,
// both at once, fewer of either), wherever they stand: in long columns, at both ends of wide
// rows, on either side of the places where the storage splits rows and pages. A state that a
// shrink dropped does not come back when the table grows again.
// The cell states read as a grid of cells would: a state set stays until set again or taken
// off by a resize, a row's closing run (the missing fields of a short line; one a row, as the
// import gives them) covers its cells up to its end also as the table grows back to there,
// and rows are given runs in any order, alike or not, in stretches or apart.
RC_GTEST_PROP(TCellStatesGrid, StatesReadAsAGridOfCells, ()) {
  // A row's closing run: columns from From up to, but not including, End all hold Value.
  struct TRun {
    std::size_t From, End;
    Byte Value;
  };
  // rapidcheck's inRange excludes its upper bound, so the table starts with 1 to 11 columns and 1
  // to 39 rows.
  std::size_t cols = *rc::gen::inRange<std::size_t>(1, 12);
  std::size_t rows = *rc::gen::inRange<std::size_t>(1, 40);
  // Cells set one by one. These override the row's run where both apply.
  std::map<std::pair<std::size_t, std::size_t>, Byte> set;  // (column, row) -> state
  // At most one run per row, keyed by row.
  std::map<std::size_t, TRun> runs;                         // row -> its run
  TCellStates states;
  states.Resize(cols, rows);
  // The expected state of a 0-based cell: 0 outside the current size, then a state set directly,
  // then the row's run if the column lies in [From, End), else 0.
  auto model = [&](std::size_t c, std::size_t r) -> Byte {
    if (c >= cols || r >= rows) return 0;
    if (const auto it = set.find({c, r}); it != set.end()) return it->second;
    const auto run = runs.find(r);
    return run != runs.end() && c >= run->second.From && c < run->second.End ? run->second.Value
                                                                             : 0;
  };
  // The states drawn for single cells and records include 0, so setting a cell to zero is also
  // tried.
  const auto state = rc::gen::element<Byte>(0, 1, 2, 4);
  const int steps = *rc::gen::inRange(1, 80);
  for (int step = 0; step < steps; ++step) {
    // Values 1 and 2 both give a run, so runs are drawn twice as often as each other kind of step.
    switch (*rc::gen::inRange(0, 5)) {
      case 0: {  // a cell
        const std::size_t c = *rc::gen::inRange<std::size_t>(0, cols);
        const std::size_t r = *rc::gen::inRange<std::size_t>(0, rows);
        const Byte v = *state;
        states.Set(c, r, v);
        RC_LOG() << "Set " << c << " " << r << " " << int(v) << "\n";
        set[{c, r}] = v;
        break;
      }
      case 1:
      case 2: {  // a run, in order of the rows or not, often like the row before's
        // Half the time, the row just after the highest row with a run is picked instead, clipped
        // to the last row, which builds stretches of consecutive runs.
        std::size_t r = *rc::gen::inRange<std::size_t>(0, rows);
        if (*rc::gen::arbitrary<bool>() && !runs.empty())
          r = std::min(runs.rbegin()->first + 1, rows - 1);
        // A row that already has a run is skipped, because the model keeps one run per row.
        if (runs.count(r) != 0) break;
        // From can equal cols, and End reaches up to From + 2·cols − 1, so runs may start at the
        // edge or reach past it. For example, with cols 3, From 2 and an added 5 give End 7.
        TRun run{*rc::gen::inRange<std::size_t>(0, cols + 1), 0, *rc::gen::element<Byte>(1, 2)};
        run.End = run.From + *rc::gen::inRange<std::size_t>(0, 2 * cols);
        // Sometimes the previous row's run is copied whole, so neighbouring rows get identical
        // runs.
        if (*rc::gen::arbitrary<bool>() && r > 0 && runs.count(r - 1) != 0) run = runs[r - 1];
        states.SetTail(r, run.From, run.End, run.Value);
        RC_LOG() << "SetTail " << r << " " << run.From << " " << run.End << " " << int(run.Value)
                 << "\n";
        // A run replaces the single states in its range, but only those inside the current width
        // are erased from the model.
        for (std::size_t c = run.From; c < std::min(run.End, cols); ++c) set.erase({c, r});
        runs[r] = run;
        break;
      }
      case 3: {  // a record's states
        const std::size_t r = *rc::gen::inRange<std::size_t>(0, rows);
        // The record may be shorter than the row, down to no values at all, leaving the rest of
        // the row untouched.
        std::vector<Byte> values(*rc::gen::inRange<std::size_t>(0, cols + 1));
        for (Byte& v : values) v = *state;
        states.SetRow(r, values.data(), values.size());
        RC_LOG() << "SetRow " << r << " n " << values.size() << "\n";
        // Only nonzero values enter the model, so a zero in a record leaves whatever the cell held
        // before.
        for (std::size_t c = 0; c < values.size(); ++c)
          if (values[c] != 0) set[{c, r}] = values[c];
        break;
      }
      default: {  // a resize
        // The new size may reach 0 or exceed the starting ranges, so both shrinking to nothing and
        // growing past them are tried.
        const std::size_t nc = *rc::gen::inRange<std::size_t>(0, 14);
        const std::size_t nr = *rc::gen::inRange<std::size_t>(0, 45);
        states.Resize(nc, nr);
        RC_LOG() << "Resize " << nc << " " << nr << "\n";
        std::erase_if(set, [&](const auto& cell) {
          return cell.first.first >= nc || cell.first.second >= nr;
        });
        // Runs in dropped rows go away entirely.
        std::erase_if(runs, [&](const auto& run) { return run.first >= nr; });
        // A column shrink cuts each run's End to the new width. A later regrow therefore does not
        // bring back the cut part, while a run that still ends beyond the width covers the regrown
        // columns up to its End.
        if (nc < cols)
          for (auto& [r, run] : runs) run.End = std::min(run.End, nc);
        cols = nc;
        rows = nr;
      }
    }
    // After every step, the whole grid plus two columns and two rows beyond its edge is compared,
    // so reads outside the size must give 0.
    for (std::size_t r = 0; r < rows + 2; ++r)
      for (std::size_t c = 0; c < cols + 2; ++c) RC_ASSERT(states.Get(c, r) == model(c, r));
  }
}

TEST(TDataTableModel, StatesKeepTheirPlacesThroughEveryResize) {
  TDataTable t(nullptr);
  // The expected states in 1-based (column, row) positions. A missing entry means 0.
  std::map<std::pair<Integer, Integer>, Byte> model;  // (column, row) -> state
  // The states are nonzero and spread over 1 to 255. For example, column 3, row 4096 gives (21 +
  // 4096) % 255 + 1 = 38.
  auto mark = [](Integer c, Integer r) { return static_cast<Byte>((c * 7 + r) % 255 + 1); };
  auto set = [&](Integer c, Integer r) {
    t.SetCellState(c, r, mark(c, r));
    model[{c, r}] = mark(c, r);
  };
  // Resizes the table and drops from the model every cell now outside it, since those states must
  // not come back when the table grows again.
  auto resize = [&](Integer cols, Integer rows) {
    t.Resize(cols, rows);
    std::erase_if(model,
                  [&](const auto& e) { return e.first.first > cols || e.first.second > rows; });
  };
  auto expectModel = [&](const char* step) {
    for (Integer c = 1; c <= t.NrOfColumns(); ++c)
      for (Integer r = 1; r <= t.NrOfRows(); ++r) {
        const auto it = model.find({c, r});
        ASSERT_EQ(t.CellState(c, r), it == model.end() ? 0 : it->second)
            << step << ": " << c << "," << r;
      }
  };
  // 9000 rows, so the set rows can sit on both sides of 4096 and 8192 and in the last few rows.
  resize(3, 9000);
  for (Integer c = 1; c <= 3; ++c)
    for (Integer r : {1, 2, 4, 5, 4096, 4097, 8192, 8997, 8998, 8999, 9000}) set(c, r);
  for (Integer n = 4; n <= 40; ++n) t.SetNrCols(n);
  expectModel("columns appended one by one");
  for (Integer c : {40, 39, 17}) set(c, 2);  // a row grows wide after its neighbours
  set(40, 8999);
  expectModel("wide rows");
  // Drops rows 8999 and 9000 along with their marks, including the one at column 40.
  resize(40, 8998);  // part of the last rows' group goes
  expectModel("fewer rows");
  resize(40, 12000);
  expectModel("rows appended");
  resize(20, 12000);
  expectModel("fewer columns");
  resize(45, 12000);
  expectModel("columns appended");
  resize(2, 8500);
  expectModel("fewer of both");
  resize(5, 13000);
  expectModel("more of both");
}

// A resize the memory cannot hold throws an error naming the component, and leaves the size and
// values as they were.
TEST(TDataTableModel, FailedResizeRaisesAndKeepsTheTable) {
  TDataTable t(nullptr);
  t.SetName("DB_Base");
  t.Resize(2, 2);
  t.SetElem(2, 2, 7);
  try {
    t.Resize(INT_MAX, INT_MAX);
    FAIL() << "no exception";
  } catch (const ESDLDataTableError& e) {
    EXPECT_STREQ(e.what(), "Component \"DB_Base\": not enough memory on heap");
  }
  EXPECT_EQ(t.NrOfColumns(), 2);
  EXPECT_EQ(t.NrOfRows(), 2);
  EXPECT_EQ(t.Elem(2, 2), 7);
  // The matrix is still bound to the table.
  int changes = 0;
  // One Change after a direct matrix write shows that the failed resize kept the matrix bound to
  // the table.
  t.OnChange = [&](TObject*) { ++changes; };
  t.NumericData->SetVal(1, 1, 3);
  EXPECT_EQ(changes, 1);
}

// Sizes that the memory cannot hold: refused before anything is filled, not by the kernel
// ending the process once the per-column arrays have taken the memory.
TEST(TDataTableModel, SizesBeyondTheObtainableMemoryRaiseBeforeAllocating) {
  // wideColumns is just over obtainable / 9000. For example, 9e9 obtainable bytes give 1000002
  // columns of 1000 rows. It is capped at 2e9 so it still fits in an int.
  const double obtainable = static_cast<double>(ObtainableMemoryBytes());
  const int wideColumns = static_cast<int>(std::min(obtainable / 9 / 1000 + 2, 2.0e9));
  // The sizes either overflow plain arithmetic (INT_MAX in one dimension), or exceed memory
  // through area (3e6 squared) or width (wideColumns).
  struct Case {
    int Cols, Rows;
  } cases[] = {{3000000, 3000000}, {INT_MAX, 2}, {2, INT_MAX}, {wideColumns, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Cols) + " x " + std::to_string(c.Rows));
    EXPECT_FALSE(TDataTable::SizeFitsInMemory(c.Cols, c.Rows));
    TDataTable t(nullptr);
    t.SetName("DB_Base");
    t.Resize(2, 3);
    t.SetElem(2, 3, 7);
    try {
      t.Resize(c.Cols, c.Rows);
      ADD_FAILURE() << "no exception";
    } catch (const ESDLDataTableError& e) {
      EXPECT_STREQ(e.what(), "Component \"DB_Base\": not enough memory on heap");
    }
    EXPECT_EQ(t.NrOfColumns(), 2);
    EXPECT_EQ(t.NrOfRows(), 3);
    EXPECT_EQ(t.Elem(2, 3), 7);
  }
  // A size of 11 x 5000, as the window description uses, must pass the check.
  EXPECT_TRUE(TDataTable::SizeFitsInMemory(11, 5000));
}

// One SetElem gives two Change events, while a cell state set twice to the same value gives one
// CellState event.
TEST(TDataTableModel, CellAccessAndEvents) {
  TDataTable t(nullptr);
  t.Resize(2, 2);
  EventLog log;
  log.Attach(t);
  t.SetElem(2, 1, 1.25);
  EXPECT_EQ(t.NumericData->GetVal(2, 1), 1.25);
  EXPECT_EQ(log.events, (std::vector<std::string>{"Change", "Change"}));
  log.Clear();

  t.SetCellState(2, 1, 0x01);
  t.SetCellState(2, 1, 0x01);
  EXPECT_EQ(log.events, std::vector<std::string>{"CellState"});
  EXPECT_FALSE(t.IsNumber(2, 1));
  log.Clear();

  // Marking a cell empty gives the state 0x02 and raises CellState, then Change.
  t.SetIsEmpty(1, 1, true);
  EXPECT_TRUE(t.IsEmpty(1, 1));
  EXPECT_EQ(log.events, (std::vector<std::string>{"CellState", "Change"}));
  log.Clear();
  // With the state unchanged, no CellState event is raised.
  t.SetIsEmpty(1, 1, true);  // already empty: OnChange all the same
  EXPECT_EQ(log.events, std::vector<std::string>{"Change"});
  // SetIsImputed adds 0x20 to the empty state 0x02, making 0x22. Clearing emptiness later leaves
  // 0x20, which still counts as a number.
  t.SetIsImputed(1, 1, true);
  EXPECT_EQ(t.CellState(1, 1), 0x22);
  EXPECT_TRUE(t.IsImputed(1, 1));
  t.SetIsEmpty(1, 1, false);
  EXPECT_EQ(t.CellState(1, 1), 0x20);
  EXPECT_TRUE(t.IsNumber(1, 1));
}

// Columns 0 and 3, rows 0 and 4, and a negative column all lie outside a 2 x 3 table.
TEST(TDataTableModel, OutsideTheTableNothingHappens) {
  TDataTable t(nullptr);
  t.Resize(2, 3);
  EventLog log;
  log.Attach(t);
  // Writes to these cells are dropped, and reads give zero values, zero states and empty text.
  const std::vector<std::pair<int, int>> outside = {{0, 1}, {3, 1}, {1, 0}, {1, 4}, {-2, 9}};
  for (auto [c, r] : outside) {
    t.SetElem(c, r, 5);
    t.SetCellState(c, r, 0x80);
    t.SetIsEmpty(c, r, true);
    t.SetElemNominal(c, r, "x");
    EXPECT_EQ(t.Elem(c, r), 0.0);
    EXPECT_EQ(t.CellState(c, r), 0);
    EXPECT_TRUE(t.IsNumber(c, r));  // the state reads 0 there
    EXPECT_FALSE(t.IsEmpty(c, r));
    EXPECT_EQ(t.GetElemNominal(c, r), "");
  }
  for (int i : {0, 4, -1}) {  // outside both the 2 columns and the 3 rows
    t.SetColName(i, "n");
    t.SetRowName(i, "n");
    t.SetRowAttrib(i, 1);
    t.SetColAttrib(i, 1);
    t.SetMScaleType(i, stRatio);
    t.ClearNominalIDs(i);
    EXPECT_EQ(t.ColName(i), "");
    EXPECT_EQ(t.ColAttrib(i), 0);
    // A column outside the table reads as stUnknown, not the stInterval of a new column.
    EXPECT_EQ(t.MScaleType(i), stUnknown);
    // An ordinal of 0 means no identifier was stored.
    EXPECT_EQ(t.AddNominalID(i, "x"), 0);
    EXPECT_FALSE(t.IfColHasCellState(i, 0xFF));
    EXPECT_EQ(t.CountMarkedCellsInColumn(i, 0xFF), 0);
  }
  EXPECT_EQ(t.RowName(4), "");
  EXPECT_EQ(t.RowAttrib(4), 0);
  EXPECT_TRUE(log.events.empty());
}

// Elem on a nominal column rounds to the nearest integer, halves to even (2.5 → 2, 3.5 → 4), while
// the matrix keeps the exact value.
TEST(TDataTableModel, NominalColumnsReadRoundedValues) {
  TDataTable t(nullptr);
  t.Resize(1, 4);
  t.SetMScaleType(1, stNominal);
  t.SetElem(1, 1, 2.5);
  t.SetElem(1, 2, 3.5);
  EXPECT_EQ(t.Elem(1, 1), 2.0);
  EXPECT_EQ(t.Elem(1, 2), 4.0);
  EXPECT_EQ(t.NumericData->GetVal(1, 1), 2.5);
  EXPECT_EQ(t.NumericData->GetVal(1, 2), 3.5);
  t.SetMScaleType(1, stRatio);
  EXPECT_EQ(t.Elem(1, 1), 2.5);
}

// A cell of a nominal column that holds a number gives that number, never an identifier's
// ordinal or text; SetElemNominal makes it an identifier again, SetElem keeps its kind.
TEST(TDataTableModel, NumbersBesideIdentifiersStayNumbers) {
  TDataTable t(nullptr);
  t.Resize(1, 3);
  t.SetMScaleType(1, stNominal);
  t.SetElemNominal(1, 1, "NA");
  t.SetElem(1, 2, 1);
  t.SetHoldsNumber(1, 2, true);
  t.SetElem(1, 3, 3.7);
  t.SetHoldsNumber(1, 3, true);
  // The "NA" cell stores its ordinal, so Elem reads 1.
  EXPECT_EQ(t.Elem(1, 1), 1);
  EXPECT_EQ(t.ElemNominal(1, 1), "NA");
  EXPECT_EQ(t.Elem(1, 2), 1);
  // Row 2 also holds 1, but its number flag makes the text "1" instead of the identifier "NA" in
  // slot 1.
  EXPECT_EQ(t.ElemNominal(1, 2), "1");
  EXPECT_EQ(t.Elem(1, 3), 3.7);
  EXPECT_EQ(t.ElemNominal(1, 3), "3.7");
  // SetElem on a number cell keeps the flag, so the new value reads back as 2.5, unrounded.
  t.SetElem(1, 3, 2.5);
  EXPECT_TRUE(t.HoldsNumber(1, 3));
  EXPECT_EQ(t.Elem(1, 3), 2.5);
  // Storing an identifier clears the flag, and Elem returns its ordinal, 1.
  t.SetElemNominal(1, 3, "NA");
  EXPECT_FALSE(t.HoldsNumber(1, 3));
  EXPECT_EQ(t.Elem(1, 3), 1);
  EXPECT_FALSE(t.HoldsNumber(0, 1));
  EXPECT_FALSE(t.HoldsNumber(1, 4));
  t.SetHoldsNumber(2, 1, true);  // outside: nothing
  // Clear drops every number flag.
  t.Clear();
  EXPECT_FALSE(t.HoldsNumber(1, 2));
}

// AddNominalID on a new column makes it nominal and fills slots 1 and 2.
TEST(TDataTableModel, ElementAsNominalText) {
  TDataTable t(nullptr);
  t.Resize(1, 4);
  EXPECT_EQ(t.AddNominalID(1, "low"), 1);
  EXPECT_EQ(t.AddNominalID(1, "high"), 2);
  struct Case {
    double value;
    String text;
  };
  // Each value maps to text: 0 and 151 lie outside slots 1–150 and read as numbers; 3 is an empty
  // slot and reads ""; 1.4 rounds to slot 1; the large negative value reads as its number text,
  // cut to ten characters.
  const Case cases[] = {{0, "0"},    {151, "151"}, {3, ""},
                        {2, "high"}, {1.4, "low"}, {-12345678901.0, "-123456789"}};
  for (const auto& k : cases) {
    t.SetElem(1, 1, k.value);
    EXPECT_EQ(t.GetElemNominal(1, 1), k.text) << k.value;
    EXPECT_EQ(t.ElemNominal(1, 1), k.text) << k.value;
  }
  t.SetMScaleType(1, stInterval);
  EXPECT_EQ(t.GetElemNominal(1, 1), "");
}

// AddNominalID on a new column makes it nominal and raises one Setup event.
TEST(TDataTableModel, AddNominalIDFoldsCaseAndCutsToTen) {
  TDataTable t(nullptr);
  EventLog log;
  log.Attach(t);
  EXPECT_EQ(t.AddNominalID(1, "Abc"), 1);
  EXPECT_EQ(t.MScaleType(1), stNominal);
  EXPECT_EQ(log.events, std::vector<std::string>{"Setup"});
  // A match that ignores case returns the existing ordinal, keeps the stored spelling and raises
  // no event.
  EXPECT_EQ(t.AddNominalID(1, "ABC"), 1);
  EXPECT_EQ(t.NominalID(1, 1), "Abc");
  EXPECT_EQ(log.events.size(), 1u);
  // Identifiers are cut to ten characters before they are stored.
  EXPECT_EQ(t.AddNominalID(1, "ABCDEFGHIJK"), 2);
  EXPECT_EQ(t.NominalID(1, 2), "ABCDEFGHIJ");
  // This longer text, cut to ten characters, matches slot 2 when case is ignored, so no new slot
  // is used.
  EXPECT_EQ(t.AddNominalID(1, "abcdefghijXYZ"), 2);
  // The third argument true makes the search ignore case, so "abc" finds "Abc" only then. An empty
  // text is never found.
  EXPECT_EQ(t.OrdinalOfNominalID(1, "abc", false), 0);
  EXPECT_EQ(t.OrdinalOfNominalID(1, "abc", true), 1);
  EXPECT_EQ(t.OrdinalOfNominalID(1, "Abc", false), 1);
  EXPECT_EQ(t.OrdinalOfNominalID(1, "", true), 0);

  // An empty identifier names the first free slot and leaves it free.
  TDataTable u(nullptr);
  // The returned ordinal 1 is still free afterwards, so the next real identifier also gets 1.
  EXPECT_EQ(u.AddNominalID(1, ""), 1);
  EXPECT_EQ(u.MScaleType(1), stNominal);
  EXPECT_EQ(u.NominalID(1, 1), "");
  EXPECT_EQ(u.AddNominalID(1, "x"), 1);

  // An ordinal column becomes nominal when it gets a new identifier.
  TDataTable o(nullptr);
  o.SetMScaleType(1, stOrdinal);
  EXPECT_EQ(o.AddNominalID(1, "first"), 1);
  EXPECT_EQ(o.MScaleType(1), stNominal);
}

// A column holds 150 identifiers. The 150th add must return 150 before the full-column case is
// checked.
TEST(TDataTableModel, FullColumnTakesNoMoreIdentifiers) {
  TDataTable t(nullptr);
  t.SetName("DB_Base");
  for (int k = 1; k <= 150; ++k) ASSERT_EQ(t.AddNominalID(1, "N" + std::to_string(k)), k);
  const String before = t.CRCofNamesAndAttributes();
  EventLog log;
  log.Attach(t);
  // With no free slot, a new identifier returns 0 and changes neither the fingerprint nor the
  // events.
  EXPECT_EQ(t.AddNominalID(1, "J0002+6216"), 0);
  // "n77" still finds "N77" by ignoring case.
  EXPECT_EQ(t.AddNominalID(1, "n77"), 77);  // known ones are still found
  EXPECT_EQ(t.CRCofNamesAndAttributes(), before);
  EXPECT_TRUE(log.events.empty());

  // SetElemNominal with a new identifier on a full column throws and leaves the old value 5 in
  // place. A known identifier is still stored as its ordinal.
  t.SetElem(1, 1, 5);
  try {
    t.SetElemNominal(1, 1, "new");
    FAIL() << "no exception";
  } catch (const ESDLDataTableError& e) {
    EXPECT_STREQ(e.what(), "Component \"DB_Base\": number of available nominal values exceeded");
  }
  EXPECT_EQ(t.NumericData->GetVal(1, 1), 5);
  t.SetElemNominal(1, 1, "N9");
  EXPECT_EQ(t.NumericData->GetVal(1, 1), 9);
}

// Slots freed between held ones, and one text in two slots (set directly): a new identifier
// takes the lowest free slot, a look-up answers the lowest slot that holds the text.
TEST(TDataTableModel, IdentifiersTakeTheLowestFreeSlotAndAnswerTheLowestHolder) {
  using TSlots = std::vector<std::pair<int, std::string>>;
  TSlots allButLast;  // slots 1 .. 148 hold other texts, 149 "dup", 150 is free
  for (int k = 1; k <= 149; ++k)
    allButLast.emplace_back(k, k == 149 ? "dup" : "n" + std::to_string(k));
  struct Case {
    const char* what;
    TSlots slots;
    int added;   // the slot AddNominalID and SetElemNominal take for a new text
    int folded;  // OrdinalOfNominalID("dup", true)
    int exact;   // OrdinalOfNominalID("dup", false)
  };
  // Each case fixes the slot a new text must take and the lowest slot holding "dup", with and
  // without case, for example slots 3 "DUP" and 4 "dup" giving 3 and 4.
  const Case cases[] = {
      {"none held", {}, 1, 0, 0},
      {"gap at the front", {{2, "a"}, {3, "DUP"}, {4, "dup"}}, 1, 3, 4},
      {"gap in the middle", {{1, "a"}, {2, "b"}, {4, "dup"}, {7, "Dup"}}, 3, 4, 4},
      {"held up to the last slot", {{1, "a"}, {2, "dup"}, {150, "dup"}}, 3, 2, 2},
      {"the last slot alone free", allButLast, 150, 149, 149},
  };
  for (const auto& k : cases) {
    // Builds a fresh table per use, so AddNominalID and SetElemNominal each start from the same
    // slots and are not affected by each other.
    auto table = [&k] {
      auto t = std::make_unique<TDataTable>(nullptr);
      t->Resize(1, 1);
      t->SetMScaleType(1, stNominal);
      for (const auto& [slot, text] : k.slots) t->SetNominalID(1, slot, text);
      return t;
    };
    const auto t = table();
    EXPECT_EQ(t->OrdinalOfNominalID(1, "dup", true), k.folded) << k.what;
    EXPECT_EQ(t->OrdinalOfNominalID(1, "dup", false), k.exact) << k.what;
    EXPECT_EQ(t->AddNominalID(1, "new"), k.added) << k.what;
    EXPECT_EQ(t->NominalID(1, k.added), "new") << k.what;
    // SetElemNominal must choose the same slot as AddNominalID and store it as the cell's value.
    const auto u = table();
    u->SetElemNominal(1, 1, "new");
    EXPECT_EQ(u->NumericData->GetVal(1, 1), k.added) << k.what;
  }
}

// "RED" reuses ordinal 1 by ignoring case, and reads back in its stored spelling "red". Every call
// raises one Change.
TEST(TDataTableModel, SetElemNominalStoresTheOrdinal) {
  TDataTable t(nullptr);
  t.Resize(1, 3);
  t.SetMScaleType(1, stNominal);
  int changes = 0;
  t.OnChange = [&](TObject*) { ++changes; };
  t.SetElemNominal(1, 1, "red");
  t.SetElemNominal(1, 2, "green");
  t.SetElemNominal(1, 3, "RED");
  EXPECT_EQ(t.NumericData->GetVal(1, 1), 1);
  EXPECT_EQ(t.NumericData->GetVal(1, 2), 2);
  EXPECT_EQ(t.NumericData->GetVal(1, 3), 1);
  EXPECT_EQ(t.GetElemNominal(1, 3), "red");
  EXPECT_EQ(changes, 3);
}

// SetNominalID stores only into nominal columns. Emptying a slot works for any type, and slots
// outside 1–150 are ignored without an event.
TEST(TDataTableModel, SetNominalIDRules) {
  TDataTable t(nullptr);
  EventLog log;
  log.Attach(t);
  t.SetNominalID(1, 5, "x");  // interval column: nothing stored, the event all the same
  EXPECT_EQ(log.events, std::vector<std::string>{"Setup"});
  t.SetMScaleType(1, stNominal);
  EXPECT_EQ(t.NominalID(1, 5), "");
  t.SetNominalID(1, 5, "x");
  EXPECT_EQ(t.NominalID(1, 5), "x");
  t.SetMScaleType(1, stRatio);
  t.SetNominalID(1, 5, "");  // emptying works whatever the type
  t.SetMScaleType(1, stNominal);
  EXPECT_EQ(t.NominalID(1, 5), "");
  log.Clear();
  t.SetNominalID(1, 0, "y");
  t.SetNominalID(1, 151, "y");
  EXPECT_TRUE(log.events.empty());
  // As with AddNominalID, text is cut to ten characters.
  t.SetNominalID(1, 150, "0123456789AB");
  EXPECT_EQ(t.NominalID(1, 150), "0123456789");
  // Emptying all identifiers keeps the column nominal.
  t.ClearNominalIDs(1);
  EXPECT_EQ(t.NominalID(1, 150), "");
  EXPECT_EQ(t.MScaleType(1), stNominal);
}

// Names are cut to 50 bytes and raise one Names event.
TEST(TDataTableModel, NamesAreCutToFiftyAndFoundIgnoringBlanksAndCase) {
  TDataTable t(nullptr);
  t.Resize(3, 2);
  EventLog log;
  log.Attach(t);
  // 55 characters in, the first 50 kept.
  t.SetColName(1, Repeat("abcde", 11));
  EXPECT_EQ(t.ColName(1), Repeat("abcde", 10));
  EXPECT_EQ(log.events, std::vector<std::string>{"Names"});
  // A cut never splits a multi-byte character.
  t.SetRowName(1, Repeat("x", 49) + "\xC3\xA9z");
  // 49 x's plus a two-byte character is 51 bytes. A cut at 50 would split the character, so the
  // whole character is dropped and 49 bytes remain.
  EXPECT_EQ(t.RowName(1), Repeat("x", 49));
  EXPECT_EQ(t.MaxColNameLength(), 50);
  EXPECT_EQ(t.MaxRowNameLength(), 49);
  // Look-ups trim blanks and ignore case, and an unknown name gives 0.
  EXPECT_EQ(t.FindColIndex(" c-2 "), 2);
  EXPECT_EQ(t.FindColIndex("X"), 0);
  EXPECT_EQ(t.FindRowIndex("r-2"), 2);
  TDataTable empty(nullptr);
  empty.Resize(0, 0);
  EXPECT_EQ(empty.MaxColNameLength(), 0);
  EXPECT_EQ(empty.MaxRowNameLength(), 0);
}

// The mask picks which bits change: (old & ~mask) | (value & mask). For example, 0x13 with value 5
// and mask 0x0F gives 0x10 | 0x05 = 0x15.
TEST(TDataTableModel, AttributesWithMasks) {
  TDataTable t(nullptr);
  t.Resize(2, 3);
  t.SetColAttrib(1, 0xF0);
  t.SetColAttrib(2, 0x13);
  EventLog log;
  log.Attach(t);
  t.SetColAttributes(5, 0x0F);
  EXPECT_EQ(t.ColAttrib(1), 0xF5);
  EXPECT_EQ(t.ColAttrib(2), 0x15);
  // Without a mask all bits are set, so every row becomes -1.
  t.SetRowAttributes(-1);
  EXPECT_EQ(t.RowAttrib(3), -1);
  // Only the top bit is cleared, giving 0x7FFFFFFF from -1.
  t.SetRowAttributes(0, 0x80000000u);
  EXPECT_EQ(t.RowAttrib(2), 0x7FFFFFFF);
  // Each bulk call raises a single Attrib event, three in all.
  EXPECT_EQ(log.Count("Attrib"), 3);
}

// With all columns stUnknown, the highest level found is stNominal and the lowest stUnknown.
TEST(TDataTableModel, ScaleLevels) {
  TDataTable t(nullptr);
  t.Resize(4, 1);
  for (int c = 1; c <= 4; ++c) t.SetMScaleType(c, stUnknown);
  EXPECT_EQ(t.FindHighestMLevel(0, 0), stNominal);
  EXPECT_EQ(t.FindLowestMLevel(0, 0), stUnknown);
  t.SetMScaleType(2, stRatio);
  t.SetMScaleType(3, stOrdinal);
  t.SetMScaleType(4, stNominal);
  EXPECT_EQ(t.FindHighestMLevel(0, 0), stRatio);
  // The range may be given in reverse: columns 3 to 4 (ordinal and nominal) give stOrdinal as the
  // highest.
  EXPECT_EQ(t.FindHighestMLevel(4, 3), stOrdinal);
  EXPECT_EQ(t.FindLowestMLevel(2, 3), stOrdinal);
  // Only ordinal and nominal columns count as categorical.
  EXPECT_EQ(t.ListOfCategorialVars(), (TIntArray{3, 4}));
  EXPECT_STREQ(MScaleTypeNames[stOrdinal], "Ordinal");
}

// Bulk state calls each raise one CellState event.
TEST(TDataTableModel, BulkCellStates) {
  TDataTable t(nullptr);
  t.Resize(2, 2);
  t.SetCellState(1, 1, 0x41);
  t.SetCellState(2, 1, 0xC0);
  t.SetCellState(1, 2, 0xE2);
  EventLog log;
  log.Attach(t);
  // Bits 0x40 and 0x80 are swapped only where exactly one of them is set: 0x41 becomes 0x81, while
  // 0xC0 and 0xE2 stay.
  t.ExchangeMarkings();
  EXPECT_EQ(t.CellState(1, 1), 0x81);
  EXPECT_EQ(t.CellState(2, 1), 0xC0);
  EXPECT_EQ(t.CellState(1, 2), 0xE2);  // both markings set: nothing to exchange
  // Both bits are cleared from every cell: 0xE2 → 0x22, 0xC0 → 0, 0x81 → 0x01.
  t.UnmarkAllCells();
  EXPECT_EQ(t.CellState(1, 2), 0x22);
  EXPECT_EQ(t.CellState(2, 1), 0x00);
  EXPECT_TRUE(t.IfRowHasCellState(2, 0x20));
  EXPECT_FALSE(t.IfRowHasCellState(1, 0x20));
  EXPECT_TRUE(t.IfColHasCellState(1, 0x01));
  EXPECT_EQ(t.CountMarkedCellsInRow(1, 0x01), 1);
  EXPECT_EQ(t.CountMarkedCellsInColumn(1, 0x23), 2);
  // XOR with 0x03: 0x01 → 0x02, 0x00 → 0x03, 0x22 → 0x21.
  t.InvertCellStates(0x03);
  EXPECT_EQ(t.CellState(1, 1), 0x02);
  EXPECT_EQ(t.CellState(2, 2), 0x03);
  EXPECT_EQ(log.Count("CellState"), 3);
  log.Clear();
  // States now: (1, 1) 02, (2, 1) 03, (1, 2) 21, (2, 2) 03.
  EXPECT_EQ(t.FillMarkedCells(9.5, 0x01), 3);
  // The three cells holding bit 0x01 are filled with one Change event. A mask that no cell matches
  // fills none and raises nothing.
  EXPECT_EQ(t.Elem(2, 1), 9.5);
  EXPECT_EQ(t.Elem(1, 2), 9.5);
  EXPECT_EQ(t.Elem(1, 1), 0.0);
  EXPECT_EQ(log.events, std::vector<std::string>{"Change"});
  EXPECT_EQ(t.FillMarkedCells(1, 0x80), 0);
  EXPECT_EQ(log.events.size(), 1u);
  t.SetAllCellStates(0x10);
  EXPECT_EQ(t.CellState(2, 2), 0x10);
}

// Clear keeps the size but restores default names, values, states, attributes, types, identifiers
// and the comment, raising events in a fixed order.
TEST(TDataTableModel, ClearResetsContentAndKeepsSize) {
  TDataTable t(nullptr);
  t.Resize(2, 2);
  t.SetColName(1, "a");
  t.SetRowName(2, "b");
  t.SetElem(2, 2, 4);
  t.SetCellState(1, 1, 0x02);
  t.SetRowAttrib(1, 3);
  t.AddNominalID(2, "x");
  t.SetFComment("note");
  EventLog log;
  log.Attach(t);
  t.Clear();
  EXPECT_EQ(t.NrOfColumns(), 2);
  EXPECT_EQ(t.ColName(1), "C-1");
  EXPECT_EQ(t.RowName(2), "R-2");
  EXPECT_EQ(t.Elem(2, 2), 0.0);
  EXPECT_EQ(t.CellState(1, 1), 0);
  EXPECT_EQ(t.RowAttrib(1), 0);
  EXPECT_EQ(t.MScaleType(2), stInterval);
  t.SetMScaleType(2, stNominal);
  EXPECT_EQ(t.NominalID(2, 1), "");
  EXPECT_EQ(t.Comment(), "");
  EXPECT_EQ(log.events,
            (std::vector<std::string>{"Change", "Names", "Attrib", "CellState", "Setup", "Setup"}));
}

TEST(TDataTableModel, CommentLosesControlCharacters) {
  TDataTable t(nullptr);
  EventLog log;
  log.Attach(t);
  t.SetFComment("line 1\r\nline\t2");
  // Control characters are removed, not replaced: "\r\n" and "\t" vanish, so "line" and "2" join.
  EXPECT_EQ(t.Comment(), "line 1line2");
  EXPECT_EQ(log.events, std::vector<std::string>{"Setup"});
}

// The fingerprints are fixed strings that must not change for the same content.
TEST(TDataTableModel, Fingerprints) {
  TDataTable t(nullptr);
  EXPECT_EQ(t.CRCofNamesAndAttributes(),
            "000000002F407EE0242C1465D65A157700000000000000000000000000000000");
  t.Resize(2, 1);
  t.SetFComment("Flux");
  t.SetColName(1, "Freq");
  t.SetColName(2, "S");
  // Attribute 0x105 is used so that the fingerprint depends on the low byte only.
  t.SetColAttrib(1, 0x105);  // only the low byte counts
  t.SetColAttrib(2, 7);
  t.SetRowAttrib(1, -1);
  t.AddNominalID(2, "a");
  t.AddNominalID(2, "bc");
  EXPECT_EQ(t.CRCofNamesAndAttributes(),
            "00000000A749B9412D043184E42FEC71813DA0AB000000000000000000000000");

  TDataTable s8(nullptr), s9(nullptr);
  s8.Resize(1, 8);
  s9.Resize(1, 9);
  // Eight and nine rows give fingerprints of the same length, and only the second eight-character
  // group differs.
  EXPECT_EQ(s8.CRCofCellStates(), Repeat("D202EF8D", 8));
  EXPECT_EQ(s9.CRCofCellStates(), "D202EF8D41D912FF" + Repeat("D202EF8D", 6));
}

TEST(TDataTableModel, OwnMatrixChangesReachTheTable) {
  TDataTable t(nullptr);
  t.Resize(3, 4);
  EventLog log;
  log.Attach(t);
  // Both a single write and a fill on the table's own matrix raise one Change each.
  t.NumericData->SetVal(1, 1, 2);
  t.NumericData->Fill(1);
  EXPECT_EQ(log.Count("Change"), 2);
}

// Sorting keys 3, 1, 2 ascending moves rows to the order 2, 3, 1, and the states of column 2
// (0x10, 0x20, 0x30) move with them.
TEST(TDataTableModel, CellStatesFollowASortOfTheValues) {
  TDataTable t(nullptr);
  t.Resize(2, 3);
  const double key[] = {3, 1, 2};
  for (int r = 1; r <= 3; ++r) {
    t.SetElem(1, r, key[r - 1]);
    t.SetCellState(2, r, static_cast<Byte>(0x10 * r));
    t.SetRowName(r, "row" + std::to_string(r));
  }
  std::vector<int> seen;
  t.OnSortExchange = [&](TObject* s, Byte w, Integer, Integer, Integer, Integer) {
    EXPECT_EQ(s, &t);
    seen.push_back(w);
  };
  // The sort is started on the matrix, so the table learns of the row swaps only through its link
  // to it, as OnSortExchange with the table as sender.
  t.NumericData->SortRows(1, true, 0, 0, 0, 0);
  EXPECT_EQ(t.Elem(1, 1), 1);
  EXPECT_EQ(t.CellState(2, 1), 0x20);
  EXPECT_EQ(t.CellState(2, 2), 0x30);
  EXPECT_EQ(t.CellState(2, 3), 0x10);
  EXPECT_EQ(t.RowName(1), "row1");  // names stay unless a table sort asks for them
  EXPECT_FALSE(seen.empty());
}

// A matrix handed in from outside becomes NumericData, and the table takes its size from it.
TEST(TDataTableModel, ExternalMatrixIsUsedButNeverReleased) {
  auto ext = std::make_unique<TMatrix>(nullptr);
  ext->Resize(3, 2);
  ext->SetVal(3, 2, 6.5);
  auto t = std::make_unique<TDataTable>(nullptr);
  t->SetMScaleType(1, stNominal);
  t->SetColName(1, "kept");
  EventLog log;
  log.Attach(*t);
  // The table takes the 3 x 2 size from the matrix. The name of the surviving column stays, its
  // type resets to stInterval, and the log shows two Resize events, then Change, Setup, Names,
  // Attrib and CellState.
  t->AssignAnotherDataMatrix(ext.get());
  EXPECT_EQ(t->NumericData, ext.get());
  EXPECT_EQ(t->NrOfColumns(), 3);
  EXPECT_EQ(t->NrOfRows(), 2);
  EXPECT_EQ(t->Elem(3, 2), 6.5);
  EXPECT_EQ(t->ColName(1), "kept");
  EXPECT_EQ(t->MScaleType(1), stInterval);
  EXPECT_EQ(t->ColName(3), "C-3");
  EXPECT_EQ(log.events, (std::vector<std::string>{"Resize", "Resize", "Change", "Setup", "Names",
                                                  "Attrib", "CellState"}));
  EXPECT_EQ(log.resizes.back(), std::make_tuple(1, 1, 3, 2));
  log.Clear();
  ext->SetVal(1, 1, 1);
  EXPECT_EQ(log.Count("Change"), 1);

  // A second external matrix replaces the first, which then no longer reports to the table
  // and keeps its size and values.
  auto ext2 = std::make_unique<TMatrix>(nullptr);
  ext2->Resize(1, 5);
  // The first matrix keeps its 3 x 2 size and values, and writes to it no longer reach the table.
  t->AssignAnotherDataMatrix(ext2.get());
  EXPECT_EQ(ext->NrOfColumns(), 3);
  EXPECT_EQ(ext->GetVal(3, 2), 6.5);
  log.Clear();
  ext->SetVal(1, 1, 2);
  EXPECT_TRUE(log.events.empty());
  EXPECT_EQ(t->NrOfRows(), 5);

  // Destroying the table leaves ext2 usable, and its writes go unreported.
  t.reset();
  // Still ours to use, and silent.
  ext2->SetVal(1, 5, 3);
  EXPECT_EQ(ext2->GetVal(1, 5), 3);
}

// Assign between two tables throws EAssignError with the message shown.
TEST(TDataTableModel, AssignIsTheToolkitDefault) {
  TDataTable a(nullptr), b(nullptr);
  try {
    a.Assign(&b);
    FAIL() << "no exception";
  } catch (const EAssignError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TDataTable to a TDataTable");
  }
}

// ---- window descriptions -----------------------------------------------------------------

namespace {
// Wraps an integer in the property value form that SetDescribedProperty takes.
TPropValue IntProp(Int64 v) {
  TPropValue p;
  p.kind = TPropValue::Kind::Integer;
  p.i = v;
  return p;
}
}  // namespace

// The factories are looked up by class name and given the form as owner. Both the table and the
// matrix accept NrOfColumns and NrOfRows.
TEST(TDataTableDescription, RegisteredClassesTakeTheirSizesFromTheDescription) {
  RegisterNumericsClasses();
  TComponent form(nullptr);

  const TComponentFactory* tableFactory = FindComponentClass("TDataTable");
  ASSERT_NE(tableFactory, nullptr);
  auto* table = dynamic_cast<TDataTable*>((*tableFactory)(&form));
  ASSERT_NE(table, nullptr);
  EventLog log;
  log.Attach(*table);
  EXPECT_TRUE(table->SetDescribedProperty("NrOfColumns", IntProp(11)));
  EXPECT_TRUE(table->SetDescribedProperty("NrOfRows", IntProp(5000)));
  // A name that is not a described property returns false.
  EXPECT_FALSE(table->SetDescribedProperty("Elem", IntProp(1)));
  EXPECT_EQ(table->NrOfColumns(), 11);
  EXPECT_EQ(table->NrOfRows(), 5000);
  EXPECT_EQ(table->NumericData->NrOfColumns(), 11);
  EXPECT_EQ(table->NumericData->NrOfRows(), 5000);
  EXPECT_EQ(table->RowName(5000), "R-5000");
  // Each property raises its own resize, first columns then rows, and no Change.
  EXPECT_EQ(log.resizes,
            (std::vector<std::tuple<int, int, int, int>>{{1, 1, 11, 1}, {11, 1, 11, 5000}}));
  EXPECT_EQ(log.Count("Change"), 0);

  const TComponentFactory* matFactory = FindComponentClass("TMatrix");
  ASSERT_NE(matFactory, nullptr);
  auto* mat = dynamic_cast<TMatrix*>((*matFactory)(&form));
  ASSERT_NE(mat, nullptr);
  EXPECT_TRUE(mat->SetDescribedProperty("NrOfColumns", IntProp(11)));
  EXPECT_TRUE(mat->SetDescribedProperty("NrOfRows", IntProp(5000)));
  EXPECT_EQ(mat->NrOfColumns(), 11);
  EXPECT_EQ(mat->NrOfRows(), 5000);
  // Both created components end up on the form.
  EXPECT_EQ(form.ComponentCount(), 2);
}

namespace {
// A window that offers one handler by name, as the description loader asks for it.
class TTestForm : public TComponent {
public:
  using TComponent::TComponent;
  // Counts how often the handler returned for "DB_BaseChange" was called.
  int calls = 0;
  // Other names give nullptr, so binding fails for them.
  TNotifyEvent FindNotifyHandler(const String& HandlerName) override {
    if (HandlerName == "DB_BaseChange") return [this](TObject*) { ++calls; };
    return nullptr;
  }
};
}  // namespace

TEST(TDataTableDescription, NotifyEventsBindToTheWindowsHandlers) {
  TTestForm form(nullptr);
  auto* table = new TDataTable(&form);
  EXPECT_TRUE(table->SetDescribedEvent("OnChangeNames", "DB_BaseChange", &form));
  // An unknown event name returns false. The bound OnChangeNames fires on SetColName and a matrix
  // OnChange fires on SetVal, counting 1 then 2.
  EXPECT_FALSE(table->SetDescribedEvent("OnWhatever", "DB_BaseChange", &form));
  table->SetColName(1, "x");
  EXPECT_EQ(form.calls, 1);
  auto* mat = new TMatrix(&form);
  EXPECT_TRUE(mat->SetDescribedEvent("OnChange", "DB_BaseChange", &form));
  mat->SetVal(1, 1, 1);
  EXPECT_EQ(form.calls, 2);
}

// The main window's description gives its catalogue table and band matrices their sizes
// before the window's own code runs.
TEST(TDataTableDescription, LoadedFromAWindowDescription) {
  // The classes must be registered before loading, so the description's class names can be built.
  RegisterNumericsClasses();
  TComponent form(nullptr);
  // The last argument is the name the text was loaded from.
  LoadDescriptionInto(&form,
                      "object Form1: TComponent\n"
                      "  object DB_Base: TDataTable\n"
                      "    NrOfColumns = 11\n"
                      "    NrOfRows = 5000\n"
                      "  end\n"
                      "  object Matrix_DB_400Mhz: TMatrix\n"
                      "    NrOfColumns = 11\n"
                      "    NrOfRows = 5000\n"
                      "  end\n"
                      "end\n",
                      "Unit1.form");
  // The components are found by the names given in the description, and already hold the sizes set
  // there.
  auto* table = dynamic_cast<TDataTable*>(form.FindComponent("DB_Base"));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->NrOfColumns(), 11);
  EXPECT_EQ(table->NrOfRows(), 5000);
  EXPECT_EQ(table->NumericData->NrOfRows(), 5000);
  EXPECT_EQ(table->ColName(11), "C-11");
  auto* band = dynamic_cast<TMatrix*>(form.FindComponent("Matrix_DB_400Mhz"));
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(band->NrOfColumns(), 11);
  EXPECT_EQ(band->NrOfRows(), 5000);
}

// ---- statistics ------------------------------------------------------------------------------

TEST(DataTableStats, CorrelationsOfOffsetAndScaledColumns) {
  // Columns A, B and D of 30 rows in steps of 1/1024 (A and D drawn from N(0, 1), B = 0.6 A +
  // 0.8 N(0, 1)), C = 0.1 throughout, then offset or scaled. Pearson's r of A, B and D by exact
  // rational arithmetic (the square roots with mpmath at 50 digits): an offset or a scale
  // changes none of them, and C, without spread, correlates with nothing.
  const auto& kA = correlation_sample::A;
  const auto& kB = correlation_sample::B;
  const auto& kD = correlation_sample::D;
  using correlation_sample::rAB, correlation_sample::rAD, correlation_sample::rBD;
  // The expected correlations of columns A, B and D. Their diagonal is 1.
  const double corr[3][3] = {{1, rAB, rAD}, {rAB, 1, rBD}, {rAD, rBD, 1}};
  // The table columns holding A, B and D. Column 3 holds the constant C.
  const Integer col[3] = {1, 2, 4};
  // Each case applies offset + scale · x to every cell. Offsets up to 1e12 and scales from 1e-300
  // to 1e200 must not change the result beyond 1e-13.
  const struct {
    double offset, scale;
  } cases[] = {{0, 1}, {1e6, 1}, {1e8, 1}, {1e12, 1}, {0, 1e-170}, {0, 1e-300}, {0, 1e200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << " + " << c.scale << " x");
    TDataTable t(nullptr);
    t.Resize(4, 30);
    for (Integer r = 1; r <= 30; ++r) {
      t.NumericData->SetVal(1, r, c.offset + c.scale * (kA[r - 1] / 1024.0));
      t.NumericData->SetVal(2, r, c.offset + c.scale * (kB[r - 1] / 1024.0));
      // Column 3 is constant in every case, so it has no spread.
      t.NumericData->SetVal(3, r, c.offset + c.scale * 0.1);
      t.NumericData->SetVal(4, r, c.offset + c.scale * (kD[r - 1] / 1024.0));
    }
    TMatrix m(nullptr);
    m.Resize(4, 4);
    // Mode 2 must give r and mode 3 must give r², for example rAB and rAB².
    for (Integer mode : {2, 3}) {
      SCOPED_TRACE(mode);
      EXPECT_TRUE(t.CalcCovar(&m, 1, 4, 1, 30, mode));
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
          EXPECT_NEAR(m.GetVal(col[i], col[j]), mode == 2 ? corr[i][j] : corr[i][j] * corr[i][j],
                      1e-13)
              << i << " " << j;
      // The constant column must correlate to 0 with every other column, in both its row and its
      // column of the result.
      for (Integer k : {1, 2, 4}) {
        EXPECT_EQ(m.GetVal(3, k), 0) << k;
        EXPECT_EQ(m.GetVal(k, 3), 0) << k;
      }
    }
  }
}
