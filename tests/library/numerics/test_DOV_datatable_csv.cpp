#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "DOV_datatable.h"
#include "DOV_math1.h"
#include "DOV_stringl.h"
#include "NumberFields.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "TextFile.h"
#include "PeakMemory.h"

namespace fs = std::filesystem;
using testsupport::TempDir;

// ---- memory held ---------------------------------------------------------------------------
// Every allocation through operator new is counted: the bytes held now and the most held at
// once since a test set the mark.

namespace {

std::atomic<std::size_t> gHeld{0};
std::atomic<std::size_t> gPeak{0};

void* Counted(void* p) {
  if (p == nullptr) throw std::bad_alloc();
  const std::size_t held = gHeld += malloc_usable_size(p);
  for (std::size_t peak = gPeak; held > peak && !gPeak.compare_exchange_weak(peak, held);) {}
  return p;
}

void Uncounted(void* p) {
  if (p == nullptr) return;
  gHeld -= malloc_usable_size(p);
  std::free(p);
}

}  // namespace

// ---- a system that does not tell which pages were written --------------------------------
// The program runs as in a sandbox without mincore: every call answers ENOSYS and is counted.
// The table has to know by itself what it holds.

namespace {
std::atomic<int> gMincoreCalls{0};
}  // namespace

extern "C" int mincore(void*, std::size_t, unsigned char*) noexcept {
  ++gMincoreCalls;
  errno = ENOSYS;
  return -1;
}

void* operator new(std::size_t n) { return Counted(std::malloc(n == 0 ? 1 : n)); }
void* operator new[](std::size_t n) { return Counted(std::malloc(n == 0 ? 1 : n)); }
void operator delete(void* p) noexcept { Uncounted(p); }
void operator delete[](void* p) noexcept { Uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { Uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { Uncounted(p); }

namespace {

struct Imported {
  Integer result;
};

Integer Import(TDataTable& t, const TempDir& dir, const std::string& bytes,
               TCSVDelimiters d = csvUnknown, bool colHeaders = true, bool rowHeaders = false) {
  const fs::path p = dir.write("in.csv", bytes);
  return t.ImportFromCSV(p.string(), d, colHeaders, rowHeaders);
}

String Repeat(const String& s, int n) {
  String r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

std::vector<std::string> SplitFields(const std::string& line, char d) {
  std::vector<std::string> out;
  std::string cur;
  for (char ch : line) {
    if (ch == d) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += ch;
    }
  }
  out.push_back(cur);
  return out;
}

}  // namespace

// ---- import ------------------------------------------------------------------------------

// The fields a short line leaves out and the cells of a blank line hold no number (as
// Python's csv module and pandas read them): the means are those of the numbers written.
TEST(TDataTableCSVImport, ShortAndBlankLinesLeaveEmptyCells) {
  struct Case {
    const char* Name;
    std::string Bytes;
    Integer Rows;
    std::vector<double> Means;  // by column
  };
  const Case cases[] = {
      {"a short line", "a,b,c\n1,2\n4,5,6\n7,8,9\n", 3, {4, 5, 7.5}},
      {"blank lines", "a,b\n1,2\n\n3,4\n\n", 4, {2, 3}},
      {"a blank line with CR LF", "a,b\r\n1,2\r\n\r\n3,4\r\n", 3, {2, 3}},
      {"the widest line last", "a,b,c\n1\n2,3,4\n", 2, {1.5, 3, 4}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Name);
    TempDir dir;
    TDataTable t(nullptr);
    EXPECT_EQ(Import(t, dir, k.Bytes, csvComma), 0);
    ASSERT_EQ(t.NrOfColumns(), static_cast<Integer>(k.Means.size()));
    ASSERT_EQ(t.NrOfRows(), k.Rows);
    for (Integer c = 1; c <= t.NrOfColumns(); ++c) {
      double mean = 0, variance = 0;
      t.MeanVarOfNumCells(c, 1, c, t.NrOfRows(), mean, variance);
      EXPECT_DOUBLE_EQ(mean, k.Means[static_cast<std::size_t>(c - 1)]) << c;
      EXPECT_EQ(t.MScaleType(c), stInterval);
      for (Integer r = 1; r <= t.NrOfRows(); ++r)
        EXPECT_TRUE(t.IsNumber(c, r) || t.IsEmpty(c, r)) << c << "," << r;
    }
  }
}

TEST(TDataTableCSVImport, TrailingDelimiterGivesAnEmptyLastColumn) {
  TempDir dir;
  TDataTable t(nullptr);
  String header, row;
  for (int k = 1; k <= 11; ++k) {
    header += "h" + std::to_string(k) + ";";
    row += std::to_string(k) + ";";
  }
  EXPECT_EQ(Import(t, dir, header + "\n" + row + "\n" + row + "\n", csvSemicolon), 0);
  ASSERT_EQ(t.NrOfColumns(), 12);
  ASSERT_EQ(t.NrOfRows(), 2);
  EXPECT_EQ(t.ColName(11), "h11");
  EXPECT_EQ(t.ColName(12), "");
  for (int r = 1; r <= 2; ++r) {
    EXPECT_EQ(t.CellState(12, r), 0x02);
    EXPECT_TRUE(t.IsEmpty(12, r));
    EXPECT_EQ(t.Elem(11, r), 11);
  }
}

TEST(TDataTableCSVImport, HeaderLineWithoutDelimiterNamesColumnOne) {
  TempDir dir;
  TDataTable t(nullptr);
  const String title = Repeat("Catalogue Version: 1.66 ", 3);  // 72 characters
  Import(t, dir, title + "\n1;2\n", csvSemicolon);
  EXPECT_EQ(t.ColName(1), title.substr(0, 50));
  EXPECT_EQ(t.ColName(2), "C-2");
  EXPECT_EQ(t.NrOfRows(), 1);
}

TEST(TDataTableCSVImport, DelimiterDetection) {
  struct Case {
    const char* name;
    std::string bytes;
    int columns;
  };
  const Case cases[] = {
      {"ties go to the semicolon", "a,b;c\n1;2,3\n", 2},
      {"commas win by count", "a,b,c;d\n1,2,3;4\n", 3},
      {"tabs", "a\tb\tc\n1\t2\t3\n", 3},
      {"colons", "a:b\n1:2\n", 2},
      {"no delimiter at all", "alpha beta\ngamma\n", 1},
      {"decimal commas with semicolons", "x;y\n1,5;2,5\n3,5;4,5\n", 2},
      {"decimal commas, no names", "1,5;2,5\n3,5;4,5\n", 2},
      {"decimal commas beside text", "abc:1,5\ndef:2,25\n", 2},
      {"quoted commas do not count", "\"a,b,c\";\"d,e\"\n1;2\n", 2},
      {"a title line above", "Catalogue Version: 1.66\n#;NAME;P0\n1;J0002;0,1\n2;J0006;0,7\n", 3},
  };
  for (const auto& k : cases) {
    TempDir dir;
    TDataTable t(nullptr);
    Import(t, dir, k.bytes, csvUnknown, false, false);
    EXPECT_EQ(t.NrOfColumns(), k.columns) << k.name;
    EXPECT_EQ(t.NrOfRows(), static_cast<Integer>(std::count(k.bytes.begin(), k.bytes.end(), '\n')))
        << k.name;
  }
  TempDir dir;
  TDataTable t(nullptr);
  Import(t, dir, "alpha beta\ngamma\n", csvUnknown, false, false);
  EXPECT_EQ(t.GetElemNominal(1, 1), "alpha beta");
  EXPECT_EQ(t.GetElemNominal(1, 2), "gamma");
}

// Files of numbers, with a dot or a decimal comma, text, empty fields and names that hold the
// other candidates in quotes, with any of the four delimiters: detected, the file reads as
// written with its delimiter named.
RC_GTEST_PROP(TDataTableCSVDelimiter, LinesSplitWhereTheirFieldsReadAsNumbers, ()) {
  const char d = *rc::gen::element(';', ',', ':', '\t');
  const char decimal = d == ',' ? '.' : *rc::gen::element('.', ',');
  const int nc = *rc::gen::inRange(2, 9);
  const int nr = *rc::gen::inRange(1, 30);
  const bool names = *rc::gen::arbitrary<bool>();
  // Each field as written and as the generator meant it: a number's value, else its text.
  struct TField {
    std::string text;
    bool number = false;
    double value = 0;
  };
  auto quoted = [](const std::string& s) {
    return s.find_first_of(";,:\t\"") == std::string::npos
               ? s
               : "\"" + ReplaceStringInString(s, "\"", "\"\"", false) + "\"";
  };
  std::vector<std::string> nameTexts;
  std::vector<std::vector<TField>> rowsOf;
  std::string file;
  if (names) {
    for (int c = 0; c < nc; ++c) {
      nameTexts.push_back(*rc::gen::element<std::string>("x", "flux, 400 MHz", "P0 (s)", "a;b",
                                                         "t:1", "say \"x\"", "DM") +
                          std::to_string(c));
      file += (c > 0 ? std::string(1, d) : "") + quoted(nameTexts.back());
    }
    file += "\n";
  }
  for (int r = 0; r < nr; ++r) {
    std::vector<TField> row;
    for (int c = 0; c < nc; ++c) {
      TField f;
      const int kind = *rc::gen::inRange(0, 10);
      if (kind == 0) {
        f.text = *rc::gen::element<std::string>("J0002+6216", "low", "a, b", "", "12:30 h");
      } else {
        std::string digits = std::to_string(*rc::gen::inRange(0, 100000));
        if (kind > 3) digits += "." + std::to_string(*rc::gen::inRange(0, 1000));
        if (kind == 9) digits += "E" + std::to_string(*rc::gen::inRange(-300, 300));
        if (*rc::gen::inRange(0, 4) == 0) digits = "-" + digits;
        f.number = true;
        f.value = std::strtod(digits.c_str(), nullptr);
        std::replace(digits.begin(), digits.end(), '.', decimal);
        f.text = digits;
      }
      file += (c > 0 ? std::string(1, d) : "") + (f.number ? f.text : quoted(f.text));
      row.push_back(f);
    }
    file += "\n";
    rowsOf.push_back(row);
  }
  TempDir dir;
  for (const TCSVDelimiters read : {csvUnknown, ResolveCSVDelimiter(d)}) {
    TDataTable t(nullptr);
    RC_ASSERT(Import(t, dir, file, read, names, false) == 0);
    RC_ASSERT(t.NrOfColumns() == nc);
    RC_ASSERT(t.NrOfRows() == nr);
    for (int c = 1; c <= nc; ++c) {
      if (names) RC_ASSERT(t.ColName(c) == nameTexts[static_cast<std::size_t>(c - 1)]);
      for (int r = 1; r <= nr; ++r) {
        const TField& f = rowsOf[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)];
        if (f.number)
          RC_ASSERT(t.Elem(c, r) == f.value);
        else if (f.text.empty())
          RC_ASSERT(t.IsEmpty(c, r));
        else
          RC_ASSERT(t.ElemNominal(c, r) == f.text.substr(0, 10));
      }
    }
  }
}

TEST(TDataTableCSVImport, QuotedFields) {
  struct Case {
    const char* name;
    std::string line;
    std::vector<std::string> fields;  // as nominal texts of row 1
  };
  const Case cases[] = {
      {"delimiter inside quotes", "\"a;b\";x", {"a;b", "x"}},
      {"doubled quote", "\"say \"\"hi\"\"\";x", {"say \"hi\"", "x"}},
      {"quote then other text", "\"ab\"cd;x", {"abcd", "x"}},
      {"line break in quotes", "\"a\nb\";x", {"a\nb", "x"}},
      {"CR LF in quotes", "\"a\r\nb\";x", {"a\r\nb", "x"}},
      {"empty quoted", "\"\";x", {"", "x"}},
  };
  for (const auto& k : cases) {
    TempDir dir;
    TDataTable t(nullptr);
    Import(t, dir, k.line + "\n", csvSemicolon, false, false);
    ASSERT_EQ(t.NrOfColumns(), static_cast<int>(k.fields.size())) << k.name;
    for (int c = 1; c <= t.NrOfColumns(); ++c) {
      const std::string& want = k.fields[static_cast<size_t>(c - 1)];
      if (want.empty()) {
        EXPECT_TRUE(t.IsEmpty(c, 1)) << k.name;
      } else {
        // Identifiers are cut to 10 characters; compare what fits.
        EXPECT_EQ(t.GetElemNominal(c, 1), want.substr(0, 10)) << k.name << " field " << c;
      }
    }
  }
  // Quoted names are not cut to ten.
  TempDir dir;
  TDataTable t(nullptr);
  Import(t, dir, "\"Flux; 400 MHz\";b\n1;2\n", csvSemicolon);
  EXPECT_EQ(t.ColName(1), "Flux; 400 MHz");
  EXPECT_EQ(t.Elem(1, 1), 1);
}

TEST(TDataTableCSVImport, TextFieldsBecomeIdentifiersOfTheirColumn) {
  TempDir dir;
  TDataTable t(nullptr);
  EXPECT_EQ(Import(t, dir, "x;y\n  ;1.5\nN/A;2\n  ;n/a\nN/A;3\n", csvSemicolon), 0);
  EXPECT_EQ(t.MScaleType(1), stNominal);
  EXPECT_EQ(t.NominalID(1, 1), "  ");
  EXPECT_EQ(t.NominalID(1, 2), "N/A");
  EXPECT_EQ(t.NumericData->GetVal(1, 1), 1);
  EXPECT_EQ(t.NumericData->GetVal(1, 2), 2);
  EXPECT_EQ(t.NumericData->GetVal(1, 3), 1);
  EXPECT_EQ(t.NumericData->GetVal(1, 4), 2);
  // Beside numbers "n/a" is a missing value: the column keeps its numbers and its scale.
  EXPECT_EQ(t.MScaleType(2), stInterval);
  EXPECT_EQ(t.NumericData->GetVal(2, 1), 1.5);
  EXPECT_EQ(t.CellState(2, 3), csNoNumber);
  EXPECT_EQ(t.NumericData->GetVal(2, 4), 3);
}

// The marks of a missing value that others write, and the infinities earlier exports wrote,
// in a column of numbers; beside other text a mark is an identifier like that text, in the
// order of the rows, and a quoted mark is always text.
TEST(TDataTableCSVImport, MissingValueMarksKeepTheColumnsNumbers) {
  struct Case {
    const char* name;
    std::string column;  // the column's fields, one a line
    TMScaleType scale;
    std::vector<std::string> cells;  // a number, "?" for no number, else the identifier
  };
  const Case cases[] = {
      {"every mark",
       "1\nNA\nn/a\nN/A\n-\n?\nnull\n#N/A\n NULL \nnan\n3.7\n",
       stInterval,
       {"1", "?", "?", "?", "?", "?", "?", "?", "?", "?", "3.7"}},
      {"infinities", "Inf\n+inf\n-INF\n2\n", stInterval, {"inf", "inf", "-inf", "2"}},
      {"text after marks", "NA\n1\n-\nlow\nNA\n", stNominal, {"NA", "1", "-", "low", "NA"}},
      {"text before marks", "low\nnull\n2.5\n", stNominal, {"low", "null", "2.5"}},
      {"quoted mark", "\"NA\"\n1\n", stNominal, {"NA", "1"}},
      {"nan stays no number beside text", "low\nNaN\n", stNominal, {"low", "?"}},
  };
  for (const auto& k : cases) {
    TempDir dir;
    TDataTable t(nullptr);
    ASSERT_EQ(Import(t, dir, k.column, csvSemicolon, false, false), 0) << k.name;
    ASSERT_EQ(t.NrOfColumns(), 1) << k.name;
    ASSERT_EQ(t.NrOfRows(), static_cast<Integer>(k.cells.size())) << k.name;
    EXPECT_EQ(t.MScaleType(1), k.scale) << k.name;
    for (Integer r = 1; r <= t.NrOfRows(); ++r) {
      const std::string& want = k.cells[static_cast<std::size_t>(r - 1)];
      double v;
      if (want == "?") {
        EXPECT_EQ(t.CellState(1, r), csNoNumber) << k.name << " row " << r;
      } else if (want == "inf" || want == "-inf") {
        EXPECT_EQ(t.CellState(1, r), 0) << k.name << " row " << r;
        EXPECT_EQ(t.NumericData->GetVal(1, r), want == "inf" ? HUGE_VAL : -HUGE_VAL) << k.name;
      } else if (ReadNumberField(want, v)) {
        EXPECT_EQ(t.CellState(1, r), 0) << k.name << " row " << r;
        EXPECT_EQ(t.NumericData->GetVal(1, r), v) << k.name << " row " << r;
      } else {
        EXPECT_EQ(t.CellState(1, r), 0) << k.name << " row " << r;
        EXPECT_EQ(t.GetElemNominal(1, r), want) << k.name << " row " << r;
      }
    }
  }
  // The identifiers take their slots in the order of the rows.
  TempDir dir;
  TDataTable t(nullptr);
  ASSERT_EQ(Import(t, dir, "NA\n1\n-\nlow\nNA\n", csvSemicolon, false, false), 0);
  EXPECT_EQ(t.NominalID(1, 1), "NA");
  EXPECT_EQ(t.NominalID(1, 2), "-");
  EXPECT_EQ(t.NominalID(1, 3), "low");
}

namespace {

// A field of a generated column and what it stands for.
struct TGenField {
  enum Kind { Number, Mark, Infinity, Empty, Text } kind = Number;
  double value = 0;  // a number's value, an infinity's sign
  std::string text;  // as written in the file (a mark or text: unquoted)
  bool quoted = false;
};

bool FoldedEqual(const String& a, const String& b) { return LowerCase(a) == LowerCase(b); }

// The table read holds what the generator wrote: every number as itself (also beside text,
// where no identifier of the column reads as it), every infinity, every empty field; a mark
// is a cell without a number unless the column holds other text (an identifier then), and
// the text is the identifier it names.
void RequireColumnsAsWritten(const TDataTable& t, const std::vector<std::vector<TGenField>>& cols) {
  RC_ASSERT(t.NrOfColumns() == static_cast<Integer>(cols.size()));
  RC_ASSERT(t.NrOfRows() == static_cast<Integer>(cols[0].size()));
  for (Integer c = 1; c <= t.NrOfColumns(); ++c) {
    const auto& col = cols[static_cast<std::size_t>(c - 1)];
    const bool text = std::any_of(col.begin(), col.end(), [](const TGenField& f) {
      return f.kind == TGenField::Text || (f.kind == TGenField::Mark && f.quoted);
    });
    RC_ASSERT(t.MScaleType(c) == (text ? stNominal : stInterval));
    for (Integer r = 1; r <= t.NrOfRows(); ++r) {
      const TGenField& f = col[static_cast<std::size_t>(r - 1)];
      switch (f.kind) {
        case TGenField::Number:
        case TGenField::Infinity: {
          RC_ASSERT(t.CellState(c, r) == 0);
          const double got = t.Elem(c, r);
          RC_ASSERT(std::memcmp(&got, &f.value, sizeof got) == 0);
          for (Integer k = 1; text && k <= MaxNominalIDs; ++k)
            if (!t.NominalID(c, k).empty())
              RC_ASSERT(!FoldedEqual(t.ElemNominal(c, r), t.NominalID(c, k)));
          break;
        }
        case TGenField::Empty: RC_ASSERT(t.CellState(c, r) == csEmpty); break;
        case TGenField::Mark:
          if (!text) {
            RC_ASSERT(t.CellState(c, r) == csNoNumber);
            break;
          }
          [[fallthrough]];
        case TGenField::Text:
          RC_ASSERT(t.CellState(c, r) == 0);
          RC_ASSERT(FoldedEqual(t.ElemNominal(c, r), f.text));
          break;
      }
    }
  }
}

}  // namespace

// Columns as others write them, numbers beside the marks of a missing value, infinities,
// empty fields and text, in any mix: each field reads as what it stands for, and the table's
// export reads back as the same table (one that holds an infinity is refused, naming it).
RC_GTEST_PROP(TDataTableCSVMarks, NumbersStayThemselvesBesideMarksAndText, ()) {
  static const std::vector<std::string> kMarks = {"NA", "na",   "N/A",  "n/a",  "-",
                                                  "?",  "null", "NULL", "#N/A", " NA "};
  static const std::vector<std::string> kTexts = {
      "low", "J0002+6216", "a b", "x;y", "Ab", "ab", "1.5 mm", "\xC3\xA9", "  ", "say \"hi\""};
  const int nc = *rc::gen::inRange(1, 12);
  const int nr = *rc::gen::inRange(1, 40);
  std::vector<std::vector<TGenField>> cols(static_cast<std::size_t>(nc));
  for (auto& col : cols) {
    // The kinds this column may hold besides numbers.
    const int kinds = *rc::gen::inRange(0, 16);
    std::vector<TGenField::Kind> allowed = {TGenField::Number, TGenField::Number};
    if (kinds & 1) allowed.push_back(TGenField::Mark);
    if (kinds & 2) allowed.push_back(TGenField::Text);
    if (kinds & 4) allowed.push_back(TGenField::Empty);
    if ((kinds & 8) && *rc::gen::inRange(0, 4) == 0) allowed.push_back(TGenField::Infinity);
    for (int r = 0; r < nr; ++r) {
      TGenField f;
      f.kind = *rc::gen::elementOf(allowed);
      switch (f.kind) {
        case TGenField::Number:
          f.value = *rc::gen::oneOf(
              rc::gen::map(rc::gen::inRange(0, 12), [](int k) { return k / 2.0; }),
              rc::gen::element(3.7, -0.0, 150.0, 151.0, 1e300, 4.9e-324),
              rc::gen::map(rc::gen::arbitrary<std::uint64_t>(), [](std::uint64_t bits) {
                double v;
                std::memcpy(&v, &bits, sizeof v);
                return std::isfinite(v) ? v : 1.0;
              }));
          f.text = RoundTripFloatText(f.value);
          break;
        case TGenField::Mark:
          f.text = *rc::gen::elementOf(kMarks);
          f.quoted = *rc::gen::inRange(0, 5) == 0;
          break;
        case TGenField::Infinity:
          f.value = *rc::gen::element(HUGE_VAL, -HUGE_VAL);
          f.text = f.value > 0 ? *rc::gen::element<std::string>("Inf", "+inf", "INF")
                               : *rc::gen::element<std::string>("-Inf", "-INF");
          break;
        case TGenField::Empty: break;
        case TGenField::Text: f.text = *rc::gen::elementOf(kTexts); break;
      }
      col.push_back(f);
    }
  }
  std::string file;
  for (int c = 1; c <= nc; ++c) file += (c > 1 ? ";c" : "c") + std::to_string(c);
  file += "\n";
  for (int r = 0; r < nr; ++r) {
    for (int c = 0; c < nc; ++c) {
      const TGenField& f = cols[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)];
      if (c > 0) file += ';';
      const bool quote = f.quoted || f.text.find_first_of(";\"") != std::string::npos;
      file += quote ? "\"" + ReplaceStringInString(f.text, "\"", "\"\"", false) + "\"" : f.text;
    }
    file += "\n";
  }
  TempDir dir;
  TDataTable t(nullptr);
  RC_ASSERT(Import(t, dir, file, csvSemicolon) == 0);
  RequireColumnsAsWritten(t, cols);

  const String failure =
      t.ExportAsCSV((dir.path() / "out.csv").string(), 17, csvSemicolon, true, false);
  bool infinite = false;
  for (const auto& col : cols)
    for (const TGenField& f : col) infinite = infinite || f.kind == TGenField::Infinity;
  if (infinite) {
    RC_ASSERT(failure.find("not a finite number") != String::npos);
    return;
  }
  RC_ASSERT(failure.empty());
  TDataTable back(nullptr);
  RC_ASSERT(back.ImportFromCSV((dir.path() / "out.csv").string(), csvSemicolon, true, false) == 0);
  RequireColumnsAsWritten(back, cols);
}

TEST(TDataTableCSVImport, NumbersAcceptDotOrCommaAndExponents) {
  TempDir dir;
  TDataTable t(nullptr);
  Import(t, dir, "-12.5e3;3.06e+05;.5;7.;  42\n", csvSemicolon, false, false);
  const double want[] = {-12500, 306000, 0.5, 7, 42};
  for (int c = 1; c <= 5; ++c) EXPECT_EQ(t.NumericData->GetVal(c, 1), want[c - 1]) << c;
  for (int c = 1; c <= 5; ++c) EXPECT_EQ(t.MScaleType(c), stInterval) << c;
}

TEST(TDataTableCSVImport, RowHeaders) {
  TempDir dir;
  TDataTable t(nullptr);
  Import(t, dir, "corner;a;b\nfirst;1;2\nsecond;3;4\n", csvSemicolon, true, true);
  ASSERT_EQ(t.NrOfColumns(), 2);
  ASSERT_EQ(t.NrOfRows(), 2);
  EXPECT_EQ(t.ColName(1), "a");
  EXPECT_EQ(t.ColName(2), "b");
  EXPECT_EQ(t.RowName(1), "first");
  EXPECT_EQ(t.RowName(2), "second");
  EXPECT_EQ(t.Elem(2, 2), 4);
}

TEST(TDataTableCSVImport, ByteOrderMarkDoesNotReachTheFirstName) {
  const std::string plain = "Name;Flux\nx;1.25\ny;2\n";
  TempDir dir;
  TDataTable a(nullptr), b(nullptr);
  Import(a, dir, plain, csvUnknown);
  Import(b, dir, "\xEF\xBB\xBF" + plain, csvUnknown);
  EXPECT_EQ(b.ColName(1), "Name");
  EXPECT_EQ(a.CRCofNamesAndAttributes(), b.CRCofNamesAndAttributes());
  EXPECT_EQ(a.NumericData->CRCofData(), b.NumericData->CRCofData());
  EXPECT_EQ(a.CRCofCellStates(), b.CRCofCellStates());
}

// A catalogue saved with CR LF line ends, or with a lone CR inside a line, reads as the LF one.
TEST(TDataTableCSVImport, LineEndsDoNotReachTheFields) {
  TempDir dir;
  TDataTable a(nullptr), b(nullptr);
  Import(a, dir, "Name;Flux;\nx;1.25;\ny;2;\n", csvSemicolon);
  Import(b, dir, "Name;Flux;\r\nx;1.25;\r\ny;2\r;\r\n", csvSemicolon);
  ASSERT_EQ(b.NrOfRows(), 2);
  ASSERT_EQ(b.NrOfColumns(), 3);
  EXPECT_EQ(a.CRCofNamesAndAttributes(), b.CRCofNamesAndAttributes());
  EXPECT_EQ(a.NumericData->CRCofData(), b.NumericData->CRCofData());
  EXPECT_EQ(a.CRCofCellStates(), b.CRCofCellStates());
  EXPECT_TRUE(b.IsEmpty(3, 2));
}

// Every character of a two-byte file, beyond Latin-1 and beyond the first 65,536 too, and one
// whose unit holds the byte of a line feed or a carriage return.
TEST(TDataTableCSVImport, TwoByteFilesReadAsTheirCharacters) {
  const std::u16string units = u"a;\u00E9\u2013\U0001F600\u0A0A\u0D0D\n1;\u00E9\n";
  for (bool littleEndian : {true, false}) {
    std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (const char16_t u : units) {
      const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
      bytes += littleEndian ? lo : hi;
      bytes += littleEndian ? hi : lo;
    }
    TempDir dir;
    TDataTable t(nullptr);
    Import(t, dir, bytes, csvUnknown);
    ASSERT_EQ(t.NrOfColumns(), 2) << littleEndian;
    ASSERT_EQ(t.NrOfRows(), 1) << littleEndian;
    EXPECT_EQ(t.ColName(1), "a");
    EXPECT_EQ(t.ColName(2), "\u00E9\u2013\U0001F600\u0A0A\u0D0D");
    EXPECT_EQ(t.Elem(1, 1), 1);
    EXPECT_EQ(t.GetElemNominal(2, 1), "\u00E9");
  }
}

TEST(TDataTableCSVImport, ProgressEveryStepLines) {
  std::string bytes;
  for (int i = 1; i <= 250; ++i) bytes += std::to_string(i) + "\n";
  TempDir dir;
  TDataTable t(nullptr);
  std::vector<int> percents;
  t.OnPercentDone = [&](TObject* s, Integer p) {
    EXPECT_EQ(s, &t);
    percents.push_back(p);
  };
  Import(t, dir, bytes, csvSemicolon, false, false);
  ASSERT_EQ(percents.size(), 125u);
  for (size_t i = 0; i < percents.size(); ++i) {
    const int l = static_cast<int>(2 * (i + 1));
    EXPECT_EQ(percents[i], static_cast<int>(std::nearbyint(100.0 * l / 250))) << l;
  }
  EXPECT_EQ(t.NrOfRows(), 250);
  EXPECT_EQ(t.Elem(1, 250), 250);
}

// The block that held a file's bytes serves the thread's next import: an import run from the
// progress handler of another, and a later import of a shorter file, each read their own file
// and nothing of another's bytes.
TEST(TDataTableCSVImport, ImportsInsideAndAfterAnotherReadTheirOwnBytes) {
  std::string outer = "v\n";
  for (int i = 1; i <= 300; ++i) outer += std::to_string(i) + ".5\n";
  TempDir dir;
  const fs::path outerFile = dir.write("outer.csv", outer);
  const fs::path innerFile = dir.write("inner.csv", "w;x\n7;8\n");
  TDataTable t(nullptr), inner(nullptr);
  int nested = 0;
  t.OnPercentDone = [&](TObject*, Integer) {
    if (nested++ == 0) {
      EXPECT_EQ(inner.ImportFromCSV(innerFile.string(), csvSemicolon, true, false), 0);
    }
  };
  ASSERT_EQ(t.ImportFromCSV(outerFile.string(), csvSemicolon, true, false), 0);
  ASSERT_EQ(t.NrOfRows(), 300);
  for (Integer r = 1; r <= 300; ++r) EXPECT_EQ(t.Elem(1, r), r + 0.5) << r;
  ASSERT_EQ(inner.NrOfColumns(), 2);
  ASSERT_EQ(inner.NrOfRows(), 1);
  EXPECT_EQ(inner.Elem(2, 1), 8);
  // The shorter file after the longer one: the block's older bytes beyond it are not read.
  TDataTable after(nullptr);
  ASSERT_EQ(Import(after, dir, "a\n1\n2", csvSemicolon), 0);
  ASSERT_EQ(after.NrOfRows(), 2);
  EXPECT_EQ(after.Elem(1, 2), 2);
}

TEST(TDataTableCSVImport, EventsDuringAndAfterTheImport) {
  TempDir dir;
  TDataTable t(nullptr);
  std::vector<std::string> log;
  t.OnChange = [&](TObject*) { log.push_back("Change"); };
  t.OnChangeSetup = [&](TObject*) { log.push_back("Setup"); };
  t.OnChangeNames = [&](TObject*) { log.push_back("Names"); };
  t.OnChangeCellState = [&](TObject*) { log.push_back("CellState"); };
  t.OnChangeAttrib = [&](TObject*) { log.push_back("Attrib"); };
  t.OnResize = [&](TObject*, Integer, Integer, Integer, Integer) { log.push_back("Resize"); };
  Import(t, dir, "a;b\n1;\nx;2\n", csvSemicolon);
  // The rows grow by up to 1000 at a time, never beyond those the file holds: no trim at the end.
  const std::vector<std::string> want = {"Names",               // a
                                         "Resize",    "Names",  // column 2, b
                                         "Resize",              // room for the file's 2 rows
                                         "CellState",           // the empty field
                                         "Change",    "CellState", "Attrib", "Names", "Setup"};
  EXPECT_EQ(log, want);
  // The held-back handlers are back.
  log.clear();
  t.SetElem(1, 1, 3);
  t.SetMScaleType(1, stRatio);
  EXPECT_EQ(log, (std::vector<std::string>{"Change", "Change", "Setup"}));
}

TEST(TDataTableCSVImport, ReimportShrinksWithoutClearingTheFirstCell) {
  TempDir dir;
  TDataTable t(nullptr);
  Import(t, dir, "a;b;c\n1;2;3\n4;5;6\n", csvSemicolon, false, false);
  t.SetCellState(1, 1, 0x20);
  Import(t, dir, "7\n", csvSemicolon, false, false);
  EXPECT_EQ(t.NrOfColumns(), 1);
  EXPECT_EQ(t.NrOfRows(), 1);
  EXPECT_EQ(t.Elem(1, 1), 7);
  EXPECT_EQ(t.CellState(1, 1), 0x20);  // no state is ever reset by the import
}

// A quote left open to the end of the file is refused, naming its line; the table ends before
// its record.
TEST(TDataTableCSVImport, AQuoteOpenToTheEndIsRefusedNamingItsLine) {
  TempDir dir;
  TDataTable t(nullptr);
  EXPECT_EQ(Import(t, dir, "a;b\n1;2\n3;\"4\n5;6\n", csvSemicolon), -2);
  EXPECT_EQ(t.NrOfRows(), 1);
  EXPECT_EQ(t.Elem(2, 1), 2);
  EXPECT_NE(t.CSVImportReport().find("line 3:"), String::npos) << t.CSVImportReport();
  EXPECT_EQ(Import(t, dir, "a;b\n1;2\n", csvSemicolon), 0);
  EXPECT_EQ(t.CSVImportReport(), "");
}

TEST(TDataTableCSVImport, EmptyFileLeavesNoRows) {
  TempDir dir;
  TDataTable t(nullptr);
  t.Resize(3, 3);
  EXPECT_EQ(Import(t, dir, "", csvSemicolon, true, false), 0);
  EXPECT_EQ(t.NrOfRows(), 0);
  EXPECT_EQ(t.NumericData->NrOfRows(), 0);
  Import(t, dir, "only the header\n", csvSemicolon, true, false);
  EXPECT_EQ(t.NrOfRows(), 0);
  EXPECT_EQ(t.ColName(1), "only the header");
}

TEST(TDataTableCSVImport, MissingFileRaisesAndKeepsTheHandlers) {
  TempDir dir;
  TDataTable t(nullptr);
  int changes = 0, setups = 0;
  t.OnChange = [&](TObject*) { ++changes; };
  t.OnChangeSetup = [&](TObject*) { ++setups; };
  EXPECT_THROW(t.ImportFromCSV("ATNF.csv", csvSemicolon, true, false), EInOutError);
  t.SetElem(1, 1, 1);
  t.SetFComment("x");
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(setups, 1);
}

// A line of delimiters that would widen the table beyond the memory the process can have
// fails at once with the table's own error, before the columns are added one by one, whether
// or not the table is watched growing.
TEST(TDataTableCSVImport, ATableBeyondTheObtainableMemoryRaisesBeforeGrowing) {
  TempDir dir;
  const int lines = 2000;
  const double obtainable = static_cast<double>(ObtainableMemoryBytes());
  const std::size_t delimiters = static_cast<std::size_t>(obtainable / 9 / lines) + 1000;
  std::string text = "a;b\n1;2\n" + std::string(delimiters, ';') + "\n";
  for (int i = 3; i < lines; ++i) text += "3;4\n";
  for (const bool watched : {false, true}) {
    SCOPED_TRACE(watched ? "watched" : "unwatched");
    TDataTable t(nullptr);
    t.SetName("DB_Base");
    Integer widest = 0;
    if (watched)
      t.OnResize = [&](TObject*, Integer, Integer, Integer nc, Integer) {
        widest = std::max(widest, nc);
      };
    try {
      Import(t, dir, text, csvSemicolon);
      ADD_FAILURE() << "no exception";
    } catch (const ESDLDataTableError& e) {
      EXPECT_STREQ(e.what(), "Component \"DB_Base\": not enough memory on heap");
    }
    EXPECT_LT(t.NrOfColumns(), 10);
    EXPECT_LT(widest, 10);
  }
}

// A wide file takes memory by what it holds: a header of 100,000 empty names, or a line with
// one text in each of as many columns, costs a few hundred bytes a column, not the room for
// 150 identifiers in every column.
TEST(TDataTableCSVImport, AWideFileTakesMemoryByWhatItHolds) {
  constexpr Integer columns = 100000;
  const std::string header(columns - 1, '\t');
  std::string texts;
  for (Integer c = 1; c <= columns; ++c) texts += c < columns ? "a\t" : "a";
  for (const std::string& bytes : {header + "\n", header + "\n" + texts + "\n"}) {
    TDataTable t(nullptr);
    gPeak = gHeld.load();
    const std::size_t before = gPeak;
    ASSERT_EQ(t.ImportFromCSVBytes(bytes, csvTab, true, false), 0);
    const std::size_t peak = gPeak - before;
    ASSERT_EQ(t.NrOfColumns(), columns);
    EXPECT_LT(peak, 1000u * columns) << peak / columns << " bytes a column";
  }
}

// The memory an import takes is a small multiple of the file, plus the names and attributes
// the table keeps for each of its rows and columns, plus the pages its values need where they
// end. Files that announce a large table with few cells cost no page per empty field, whether
// the empty fields run along a row or down a column, nor a page per value of a line because
// the table is tall; a watched table, which grows as the lines arrive, costs no more. Every
// shape is read on a system that does not tell which pages were written (mincore answers
// ENOSYS): the import must not ask.
TEST(TDataTableCSVImport, MemoryFollowsTheFileWhateverItsShape) {
  const std::string header(65536, ';');  // 65,537 empty names
  std::string values;  // one line of 65,537 values
  for (int c = 0; c < 65537; ++c) values += c == 0 ? "1.5" : ";1.5";
  auto lines = [](int n, const std::string& line) {
    std::string text;
    for (int k = 0; k < n; ++k) text += line;
    return text;
  };
  struct TCell {
    Integer Column, Row;
    Byte State;
    double Value;
  };
  struct TShape {
    const char* What;
    std::string Bytes;
    bool Headers;
    Integer Columns, Rows;
    std::size_t Values;        // fields that hold a number (they lie together in the table)
    std::vector<TCell> Cells;  // some cells as they must end
  };
  const TShape shapes[] = {
      {"a wide header, a line of empty fields, lines of one value",
       header + "\n" + header + "\n" + lines(19999, "1\n"), true, 65537, 20000, 19999,
       {{1, 1, csEmpty, 0}, {65537, 1, csEmpty, 0}, {1, 20000, 0, 1}, {65537, 20000, csEmpty, 0}}},
      {"a wide header, lines of one value and an empty field",
       header + "\n" + lines(20000, "1;\n"), true, 65537, 20000, 20000,
       {{2, 1, csEmpty, 0}, {2, 20000, csEmpty, 0}, {3, 20000, csEmpty, 0}, {1, 20000, 0, 1}}},
      {"a wide header, one line of values", header + "\n" + values + "\n", true, 65537, 1,
       65537, {{1, 1, 0, 1.5}, {65537, 1, 0, 1.5}}},
      {"one line of values", values + "\n", false, 65537, 1, 65537,
       {{1, 1, 0, 1.5}, {65537, 1, 0, 1.5}}},
      {"a narrow header, 200,000 lines of one value", "a\n" + lines(200000, "1\n"), true, 1,
       200000, 200000, {{1, 1, 0, 1}, {1, 200000, 0, 1}}},
  };
  // Under the address sanitizer every large block costs a shadow write of an eighth of its size
  // where it is taken and given back (a table of 1.3 billion cells, minutes on a busy machine),
  // and memory is not measured there: this test is the plain build's.
  if (peak_memory::kShadowMemory) GTEST_SKIP() << "memory is not measured under the sanitizer";
  TempDir dir;
  for (const TShape& shape : shapes) {
    const String file = dir.write("shape.csv", shape.Bytes).string();
    for (const bool watched : {false, true}) {
      SCOPED_TRACE(std::string(shape.What) + (watched ? ", watched" : ""));
      TDataTable t(nullptr);
      Integer resizes = 0;
      if (watched) t.OnResize = [&](TObject*, Integer, Integer, Integer, Integer) { ++resizes; };
      gMincoreCalls = 0;
      const peak_memory::TPeakAbove peak;
      ASSERT_EQ(t.ImportFromCSV(file, csvSemicolon, shape.Headers, false), 0);
      // The per-row and per-column part: a name, an attribute (and a column's scale), about
      // 70 bytes, given twice that.
      const std::size_t bound = 4 * shape.Bytes.size() +
                                128 * static_cast<std::size_t>(shape.Columns + shape.Rows) +
                                sizeof(double) * shape.Values + (std::size_t{4} << 20);
      if (peak.Measured()) {
        EXPECT_LT(peak.Bytes(), bound) << peak.Bytes() / 1024 << " KB";
      }
      EXPECT_EQ(gMincoreCalls.load(), 0);
      ASSERT_EQ(t.NrOfColumns(), shape.Columns);
      ASSERT_EQ(t.NrOfRows(), shape.Rows);
      if (watched) {
        EXPECT_GE(resizes, shape.Columns - 1);  // it grew as the lines arrived
      }
      for (const TCell& cell : shape.Cells) {
        EXPECT_EQ(t.CellState(cell.Column, cell.Row), cell.State) << cell.Column << "," << cell.Row;
        EXPECT_EQ(t.NumericData->GetVal(cell.Column, cell.Row), cell.Value)
            << cell.Column << "," << cell.Row;
      }
      t.SetCellState(shape.Columns, shape.Rows, csMarkA);
      EXPECT_EQ(t.CellState(shape.Columns, shape.Rows), csMarkA);
    }
  }
}

// More distinct texts in a column than it has identifier slots: the import goes on, the
// numbers of every column arrive, and the result tells that some texts found no slot.
TEST(TDataTableCSVImport, ColumnWithMoreThan150NamesKeepsTheOtherNumbers) {
  std::string bytes = "Catalogue Version: 9.99\n#;NAME;P0;\n ; ;(s);\n";
  for (int i = 1; i <= 200; ++i)
    bytes += std::to_string(i) + ";PSR" + std::to_string(i) + ";" + std::to_string(i) + ".25;\n";
  TempDir dir;
  TDataTable t(nullptr);
  t.SetName("DB_Base");
  EXPECT_EQ(Import(t, dir, bytes, csvSemicolon), -1);
  ASSERT_EQ(t.NrOfRows(), 202);
  ASSERT_EQ(t.NrOfColumns(), 4);
  EXPECT_EQ(t.ColName(1), "Catalogue Version: 9.99");
  for (int c = 1; c <= 3; ++c) EXPECT_EQ(t.MScaleType(c), stNominal) << c;
  EXPECT_EQ(t.MScaleType(4), stInterval);  // only empty fields after the last ";"
  for (int i = 1; i <= 200; ++i) {
    EXPECT_EQ(t.NumericData->GetVal(1, i + 2), i);
    EXPECT_EQ(t.NumericData->GetVal(3, i + 2), i + 0.25);
  }
  // Slots 1 and 2 hold the header and unit texts, 3..150 the first 148 names.
  EXPECT_EQ(t.NumericData->GetVal(2, 3), 3);
  EXPECT_EQ(t.GetElemNominal(2, 150), "PSR148");
  EXPECT_EQ(t.NumericData->GetVal(2, 151), 0);  // no slot left: the cell keeps its 0
  EXPECT_EQ(t.NominalID(2, 150), "PSR148");
}

// ---- the import's reading rules, whichever way the table grows ----------------------------

namespace {

// The file's characters as two-byte units behind their byte-order mark.
std::string TwoByte(const std::string& text, bool littleEndian, bool withMark = true) {
  std::string bytes = withMark ? (littleEndian ? "\xFF\xFE" : "\xFE\xFF") : "";
  for (char ch : text) {
    if (!littleEndian) bytes += '\0';
    bytes += ch;
    if (littleEndian) bytes += '\0';
  }
  return bytes;
}

// A table that has been used before: the import keeps its first cell, the first column's
// name and identifiers (its scale turns interval) and the first row's name.
void UseBefore(TDataTable& t) {
  t.Resize(4, 3);
  t.SetColName(1, "kept");
  t.SetRowName(1, "first");
  t.SetElem(1, 1, 9);
  t.SetCellState(1, 1, csMarkA);
  t.SetMScaleType(1, stNominal);
  t.SetNominalID(1, 1, "X");
  t.SetNominalID(1, 3, "old");  // slot 2 stays free
  t.SetElem(2, 2, 5);
}

struct TableFacts {
  Integer result, columns, rows;
  String names, data, states;
  bool operator==(const TableFacts&) const = default;
};

TableFacts Facts(const TDataTable& t, Integer result) {
  return {result,
          t.NrOfColumns(),
          t.NrOfRows(),
          t.CRCofNamesAndAttributes(),
          t.NumericData->CRCofData(),
          t.CRCofCellStates()};
}

std::string ManyNames() {
  std::string s = "id;name\n";
  for (int i = 1; i <= 200; ++i) s += std::to_string(i) + ";PSR" + std::to_string(i) + "\n";
  return s;
}

}  // namespace

// A table that nobody watches takes its size once from a first look at the file; one whose
// size, names or cell states are watched grows line by line, and one with a progress handler
// looks its identifiers up slot by slot. All three must hold the same table in the end, and
// the lines must be those the text-file reader sees.
TEST(TDataTableCSVImport, EveryWayOfGrowingReadsTheSameTable) {
  struct Case {
    const char* name;
    std::string bytes;
    TCSVDelimiters delimiter;
    bool colHeaders, rowHeaders;
    Integer rows, columns;
  };
  const Case cases[] = {
      {"no line end after the last line", "a;b\n1;2\n3;4", csvSemicolon, true, false, 2, 2},
      {"ragged last line", "a;b;c\n1;2;3\n4", csvSemicolon, true, false, 2, 3},
      {"widest line last", "a\n1\n2;3;4;5\n", csvSemicolon, true, false, 2, 4},
      {"widest line without line end", "a\n1\n2;3;4;5", csvSemicolon, true, false, 2, 4},
      {"quoted delimiters do not widen", "a;b\n\"x;y;z\";1\n", csvSemicolon, true, false, 1, 2},
      {"unterminated quote", "a;b\n1;2\n\"x;1\n2;3\n", csvSemicolon, true, false, 1, 2},
      {"line breaks in quotes", "a;b\n\"x\n;\n\";1\n2;3\n", csvSemicolon, true, false, 2, 2},
      {"blank lines are rows", "a;b\n\n1;2\n\n", csvSemicolon, true, false, 3, 2},
      {"byte 26 ends the text",
       "a;b\n1;2\n\x1A"
       "3;4;5\n",
       csvSemicolon, true, false, 1, 2},
      {"lone CRs are dropped", "a;b\r1;2\r", csvSemicolon, true, false, 0, 3},
      {"CR LF", "a;b\r\n1;2\r\n3;4\r\n", csvSemicolon, true, false, 2, 2},
      {"two-byte LE with CR LF", TwoByte("a;b\r\n1;2\r\n", true), csvSemicolon, true, false, 1, 2},
      {"two-byte LE, odd length", TwoByte("a;b\n1;2", true) + "3", csvUnknown, true, false, 1, 2},
      {"two-byte BE", TwoByte("a;b\n1;2\n", false), csvUnknown, true, false, 1, 2},
      {"UTF-8 mark only", "\xEF\xBB\xBF", csvSemicolon, false, false, 0, 1},
      {"empty file", "", csvSemicolon, false, false, 0, 1},
      {"only a header", "h1;h2\n", csvSemicolon, true, false, 0, 2},
      {"row headers", "corner\nr1;1;2\nr2;3\n", csvSemicolon, true, true, 2, 2},
      {"row headers, no column headers", "r1;1\nr2;2;3\n", csvSemicolon, false, true, 2, 2},
      {"blank lines with row headers", "corner;a\n\nr1;1\n\n", csvSemicolon, true, true, 3, 1},
      {"identifiers against kept slots", "OLD;1\nold;x\nX;2\nnew;\nlonger than ten;X\n",
       csvSemicolon, false, false, 5, 2},
      {"non-finite and huge texts", "a;b\nNaN;inf\n-INF;1e5000\n1e4200;-1e-4200\n", csvSemicolon,
       true, false, 3, 2},
      {"more names than slots", ManyNames(), csvSemicolon, true, false, 200, 2},
      {"detected delimiter", "a,b,c;d\n1,2,3\n", csvUnknown, true, false, 1, 3},
  };
  for (const auto& k : cases) {
    TempDir dir;
    const fs::path p = dir.write("in.csv", k.bytes);
    TDataTable quiet(nullptr), progress(nullptr), watched(nullptr);
    progress.OnPercentDone = [](TObject*, Integer) {};
    int resizes = 0;
    watched.OnResize = [&](TObject*, Integer, Integer, Integer, Integer) { ++resizes; };
    std::vector<TableFacts> facts;
    for (TDataTable* t : {&quiet, &progress, &watched}) {
      UseBefore(*t);
      const Integer result = t->ImportFromCSV(p.string(), k.delimiter, k.colHeaders, k.rowHeaders);
      facts.push_back(Facts(*t, result));
    }
    EXPECT_EQ(facts[0].rows, k.rows) << k.name;
    EXPECT_EQ(facts[0].columns, k.columns) << k.name;
    EXPECT_TRUE(facts[0] == facts[1]) << k.name << ": the progress handler changed the table";
    EXPECT_TRUE(facts[0] == facts[2]) << k.name << ": growing line by line changed the table";
    EXPECT_GT(resizes, 1) << k.name;
  }
}

namespace {

// A file of ragged lines of numbers with either separator, texts (more than a column has
// identifier slots, now and then), marks and empty fields.
std::string ArbitraryCSV() {
  const int nc = *rc::gen::inRange(1, 9);
  const int nr = *rc::gen::inRange(0, 40);
  const bool manyTexts = *rc::gen::inRange(0, 4) == 0;
  std::string s;
  for (int r = 0; r < nr; ++r) {
    const int fields = *rc::gen::inRange(0, nc + 1);
    for (int f = 0; f < fields; ++f) {
      if (f > 0) s += ';';
      switch (*rc::gen::inRange(0, 6)) {
        case 0: s += std::to_string(*rc::gen::inRange(-50, 50)); break;
        case 1:
          s += std::to_string(*rc::gen::inRange(0, 99)) + "." +
               std::to_string(*rc::gen::inRange(0, 9));
          break;
        case 2:
          s += std::to_string(*rc::gen::inRange(0, 99)) + "," +
               std::to_string(*rc::gen::inRange(1, 9));
          break;
        case 3:
          s += manyTexts ? "t" + std::to_string(r) + "x" + std::to_string(f)
                         : *rc::gen::element<std::string>("a", "B", "b", "NA", "nan");
          break;
        case 4: break;
        default: s += *rc::gen::element<std::string>("-0", "1e5", "inf", "?");
      }
    }
    s += '\n';
  }
  if (manyTexts)  // one column with more texts than slots
    for (int r = 0; r < 160; ++r) s += "name" + std::to_string(r) + "\n";
  return s;
}

// Everything a reader of the table can see of it.
struct TWholeTable {
  TableFacts facts;
  std::vector<bool> holdsNumber;
  String report;
  bool operator==(const TWholeTable&) const = default;
};

TWholeTable WholeTable(const TDataTable& t, Integer result) {
  TWholeTable w{Facts(t, result), {}, t.CSVImportReport()};
  for (Integer c = 1; c <= t.NrOfColumns(); ++c)
    for (Integer r = 1; r <= t.NrOfRows(); ++r) w.holdsNumber.push_back(t.HoldsNumber(c, r));
  return w;
}

}  // namespace

// An import keeps of the table it fills only the first column's name, attribute and type, the
// first row's name and attribute and the first cell; the rest is read as into a new table, and
// what earlier imports of the thread read (wider, with texts lost, with mixed separators) does
// not count. Judged against a new table, on a thread of its own, given only those first items.
RC_GTEST_PROP(TDataTableCSVImport, AnImportReadsAsIntoANewTableKeepingOnlyTheFirstCell, ()) {
  const std::string before = ArbitraryCSV();
  const std::string file = ArbitraryCSV();
  const bool colHeaders = *rc::gen::arbitrary<bool>();
  const bool rowHeaders = *rc::gen::inRange(0, 4) == 0;
  TDataTable used(nullptr);
  used.ImportFromCSVBytes(before, csvSemicolon, false, false);
  used.Resize(*rc::gen::inRange(1, 12), *rc::gen::inRange(1, 50));
  for (Integer c = 1; c <= used.NrOfColumns(); ++c) {
    used.SetColName(c, "c" + std::to_string(*rc::gen::inRange(0, 99)));
    used.SetColAttrib(c, *rc::gen::inRange(0, 8));
    if (*rc::gen::arbitrary<bool>()) {
      used.SetMScaleType(c, stNominal);
      used.SetNominalID(c, *rc::gen::inRange(1, 151),
                        *rc::gen::element<std::string>("a", "X", "old"));
    }
  }
  for (Integer r = 1; r <= used.NrOfRows(); ++r) {
    used.SetRowName(r, "r" + std::to_string(*rc::gen::inRange(0, 99)));
    used.SetRowAttrib(r, *rc::gen::inRange(0, 8));
    for (Integer c = 1; c <= used.NrOfColumns(); ++c) {
      if (*rc::gen::inRange(0, 3) == 0) continue;
      used.SetElem(c, r, *rc::gen::element(-0.0, 2.5, 7.0));
      used.SetCellState(c, r, *rc::gen::element<Byte>(0, csEmpty, csNoNumber, csMarkA));
      used.SetHoldsNumber(c, r, *rc::gen::arbitrary<bool>());
    }
  }
  TDataTable model(nullptr);  // 1 x 1
  model.SetColName(1, used.GetColName(1));
  model.SetRowName(1, used.GetRowName(1));
  model.SetColAttrib(1, used.GetColAttrib(1));
  model.SetRowAttrib(1, used.GetRowAttrib(1));
  model.SetMScaleType(1, used.GetMScaleType(1));
  for (Integer k = 1; k <= MaxNominalIDs; ++k) model.SetNominalID(1, k, used.GetNominalID(1, k));
  model.NumericData->SetVal(1, 1, used.NumericData->GetVal(1, 1));
  model.SetCellState(1, 1, used.GetCellState(1, 1));
  model.SetHoldsNumber(1, 1, used.HoldsNumber(1, 1));

  const Integer result = used.ImportFromCSVBytes(file, csvSemicolon, colHeaders, rowHeaders);
  TWholeTable expected;
  std::thread([&] {
    const Integer r = model.ImportFromCSVBytes(file, csvSemicolon, colHeaders, rowHeaders);
    expected = WholeTable(model, r);
  }).join();
  RC_ASSERT(WholeTable(used, result) == expected);
}

// A short line's missing fields are cells without a number also where the table, watched, grows
// to them only after the line, and a wider table before kept states in those columns.
TEST(TDataTableCSVImport, AShortLineStaysShortInAWatchedTableThatWasWider) {
  for (const bool watched : {false, true}) {
    SCOPED_TRACE(watched ? "watched" : "unwatched");
    TDataTable t(nullptr);
    t.Resize(12, 3);
    for (Integer c = 1; c <= 12; ++c) t.SetCellState(c, 1, csMarkA);
    if (watched) t.OnResize = [](TObject*, Integer, Integer, Integer, Integer) {};
    ASSERT_EQ(t.ImportFromCSVBytes("h\n1\n2;3;4\n", csvSemicolon, true, false), 0);
    ASSERT_EQ(t.NrOfColumns(), 3);
    EXPECT_FALSE(t.GetIsEmpty(1, 1));
    EXPECT_TRUE(t.GetIsEmpty(2, 1));
    EXPECT_TRUE(t.GetIsEmpty(3, 1));
    EXPECT_FALSE(t.GetIsEmpty(3, 2));
  }
}

// The bytes of a file handed over read as the file itself: the same type by the byte-order
// mark (whose four-byte forms need four bytes), the same lines, fields and identifiers, and the
// same notices once the table is filled.
TEST(TDataTableCSVImport, BytesAlreadyReadGiveWhatTheFileGives) {
  const std::pair<const char*, std::string> cases[] = {
      {"plain", "a;b\n1;2\nx;\n"},
      {"CR LF and byte 26", "a;b\r\n1;2\r\n\x1A" "3;4\n"},
      {"UTF-8 mark", "\xEF\xBB\xBF" "a;b\n1;2\n"},
      {"UTF-8 mark cut short", "\xEF\xBB" "a;b\n1;2\n"},
      {"two-byte LE", TwoByte("a;b\r\n1;2\r\n", true)},
      {"two-byte BE", TwoByte("a,b\n1,2\n", false)},
      {"two-byte LE mark alone", "\xFF\xFE"},
      {"three bytes: no four-byte mark", std::string("\xFF\xFE\0", 3)},
      {"one byte of a mark", "\xFF"},
      {"four-byte LE mark", std::string("\xFF\xFE\0\0" "a;b\n1;2\n", 12)},
      {"four-byte BE mark", std::string("\0\0\xFE\xFF" "a;b\n1;2\n", 12)},
      {"rich text", "{\\rtf1;2\n3;4\n"},
      {"empty", ""},
      {"more names than slots", ManyNames()},
  };
  for (const auto& [name, bytes] : cases) {
    for (const TCSVDelimiters d : {csvSemicolon, csvUnknown}) {
      SCOPED_TRACE(std::string(name) + (d == csvUnknown ? ", delimiter detected" : ""));
      TempDir dir;
      const fs::path p = dir.write("in.csv", bytes);
      TDataTable fromFile(nullptr), fromBytes(nullptr);
      std::vector<std::string> fileLog, bytesLog;
      for (auto [t, log] : {std::pair{&fromFile, &fileLog}, std::pair{&fromBytes, &bytesLog}}) {
        UseBefore(*t);
        t->OnChange = [log](TObject*) { log->push_back("Change"); };
        t->OnChangeSetup = [log](TObject*) { log->push_back("Setup"); };
        t->OnChangeNames = [log](TObject*) { log->push_back("Names"); };
      }
      const Integer fileResult = fromFile.ImportFromCSV(p.string(), d, true, false);
      const Integer bytesResult = fromBytes.ImportFromCSVBytes(bytes, d, true, false);
      EXPECT_TRUE(Facts(fromFile, fileResult) == Facts(fromBytes, bytesResult));
      EXPECT_EQ(bytesLog, fileLog);
    }
  }
}

// Kept identifiers, the first slot of a text, the ten-character cut and the case rule hold
// for the indexed look-up as for AddNominalID.
TEST(TDataTableCSVImport, TextsFindTheSlotsAddNominalIDWouldGive) {
  TempDir dir;
  TDataTable t(nullptr);
  UseBefore(t);
  EXPECT_EQ(Import(t, dir, "OLD;1\nold;x\nX;2\nnew;\nlonger than ten;X\nLONGER THAN;3\n",
                   csvSemicolon, false, false),
            0);
  // Column 1 was made interval, so "OLD" found no slot and took the free slot 2; from then on
  // the column is nominal and "old" is slot 2, ahead of the kept slot 3.
  EXPECT_EQ(t.MScaleType(1), stNominal);
  const double want[] = {2, 2, 1, 4, 5, 5};
  for (int r = 1; r <= 6; ++r) EXPECT_EQ(t.NumericData->GetVal(1, r), want[r - 1]) << r;
  EXPECT_EQ(t.NominalID(1, 2), "OLD");
  EXPECT_EQ(t.NominalID(1, 3), "old");
  EXPECT_EQ(t.NominalID(1, 5), "longer tha");
  EXPECT_EQ(t.NumericData->GetVal(2, 2), 1);  // "x", first text of column 2
  EXPECT_EQ(t.NumericData->GetVal(1, 6), 5);  // "LONGER THA" is "longer tha"
  EXPECT_EQ(t.NumericData->GetVal(2, 5), 1);  // "X" is "x": A-Z case is ignored
}

namespace {

// Sets the system's decimal separator for the life of the object.
class TSystemSeparator {
public:
  explicit TSystemSeparator(char sep) : FKept(FormatSettings.DecimalSeparator) {
    FormatSettings.DecimalSeparator = sep;
  }
  ~TSystemSeparator() { FormatSettings.DecimalSeparator = FKept; }

private:
  char FKept;
};

// Number-like texts: plain short numbers mostly, with long digit runs, both separators, big
// and dangling exponents, blanks and stray characters mixed in.
std::vector<std::string> NumberLikeTexts() {
  std::vector<std::string> out = {
      "0", "-0", "+0.0", "-0.000e7", "1", "-999.99", "3.06e+05", "0.742375", "62.269278",
      "1500.00", ".5", ",5", "-.5", "5.", "-5,", ".", "-.", "+", "-", "e5", "1e", "1e+", "1.5E-3",
      "  42", "42 ", " -7.25", "1.2.3", "1,2.3", "1.2,3", "12abc", "1e4200", "1e4201", "1e-4200",
      "9999999999999999999", "18446744073709551615", "18446744073709551616",
      "12345678901234567890123", "0.00000000000000000000000000123", "1e27", "1e28", "1e-27",
      "1e-28", "123456789012345678.9e9", "4.9406564584124654e-324", "1.7976931348623157e308",
      "1.8e308", "2.2250738585072011e-308", "0.1", "0.3", "9007199254740993",
      "9007199254740993e-5", "1e0005", "1e00005", "1E5", "00000000000000000000001.5", "\t1",
      "1\t", "nan", "inf"};
  for (const char* infinity : {" -INF", "+Inf"}) out.push_back(infinity);
  std::mt19937 gen(20240611);
  auto pick = [&](int n) { return static_cast<int>(gen() % static_cast<unsigned>(n)); };
  const char junk[] = "eE+-.,x ";
  for (int i = 0; i < 3000; ++i) {
    std::string s;
    if (pick(10) == 0) s += std::string(static_cast<std::size_t>(pick(3)), ' ');
    if (pick(3) == 0) s += pick(2) ? '-' : '+';
    const int digits = pick(8) == 0 ? 1 + pick(24) : 1 + pick(9);
    const int point = pick(4) == 0 ? -1 : pick(digits + 1);
    for (int d = 0; d < digits; ++d) {
      if (d == point) s += pick(5) ? '.' : ',';
      s += static_cast<char>('0' + pick(10));
    }
    if (point == digits) s += '.';
    if (pick(4) == 0) {
      s += pick(2) ? 'e' : 'E';
      if (pick(2)) s += pick(2) ? '-' : '+';
      const int expDigits = pick(10) == 0 ? pick(6) : 1 + pick(2);
      for (int d = 0; d < expDigits; ++d) s += static_cast<char>('0' + pick(10));
    }
    if (pick(25) == 0) s.insert(static_cast<std::size_t>(pick(static_cast<int>(s.size()) + 1)),
                                1, junk[pick(static_cast<int>(sizeof junk) - 1)]);
    out.push_back(s);
  }
  return out;
}

}  // namespace

// A field is a number exactly when it is a finite one as a whole: blanks around it, a sign,
// digits with "." or "," behind them (without integer digits only the system's separator), an
// exponent; its value the nearest double to the last bit (-0 included). Trailing text, digits
// beyond the double range and the spellings of the infinities make a text field.
static bool FieldIsNumber(const std::string& s, char system, double& value) {
  return number_fields::NumberInForm(s, {".,", system, true}, value);
}

TEST(TDataTableCSVImport, NumbersAreReadAsTheGeneralScannerReadsThem) {
  const std::vector<std::string> texts = NumberLikeTexts();
  for (const char sep : {'.', ','}) {
    TSystemSeparator system(sep);
    // One text per row; the texts that are no number become identifiers of the column, and
    // only as many distinct ones are taken as the column has slots.
    std::vector<std::string> rows;
    std::set<std::string> identifiers;
    for (const auto& s : texts) {
      double v;
      // A column's numbers take one separator: the texts that are numbers only with the other
      // one stay out (the column with both is read apart).
      if (FieldIsNumber(s, sep, v) &&
          !number_fields::NumberInForm(s, {std::string(1, sep), sep, true}, v) &&
          !number_fields::NumberInForm(s, {"", sep, true}, v))
        continue;
      if (!s.empty() && !FieldIsNumber(s, sep, v) && UpperCase(Trim(s)) != "NAN") {
        const std::string key = UpperCase(s.substr(0, 10));
        if (!identifiers.count(key) && identifiers.size() >= 140) continue;
        identifiers.insert(key);
      }
      rows.push_back(s);
    }
    std::string file;
    for (const auto& s : rows) file += s + "\n";
    TempDir dir;
    TDataTable t(nullptr);
    ASSERT_EQ(Import(t, dir, file, csvSemicolon, false, false), 0) << sep;
    ASSERT_EQ(t.NrOfRows(), static_cast<Integer>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const std::string& s = rows[i];
      const Integer r = static_cast<Integer>(i + 1);
      double want = 0;
      if (s.empty()) {
        EXPECT_TRUE(t.IsEmpty(1, r)) << s;
      } else if (s == "nan") {
        EXPECT_EQ(t.CellState(1, r), csNoNumber) << s;
      } else if (const String inf = LowerCase(Trim(s));
                 inf == "inf" || inf == "+inf" || inf == "-inf") {
        // Earlier exports wrote the infinities so: numbers, also beside text.
        EXPECT_EQ(t.NumericData->GetVal(1, r), inf[0] == '-' ? -HUGE_VAL : HUGE_VAL) << s;
        EXPECT_EQ(t.CellState(1, r), 0) << s;
      } else if (FieldIsNumber(s, sep, want)) {
        const double got = t.NumericData->GetVal(1, r);
        EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0)
            << "\"" << s << "\" with '" << sep << "': " << got << " instead of " << want;
        EXPECT_EQ(t.CellState(1, r), 0) << s;
      } else {
        EXPECT_TRUE(SameText(t.GetElemNominal(1, r), s.substr(0, 10)))
            << "\"" << s << "\" with '" << sep << "' became " << t.NumericData->GetVal(1, r);
      }
    }
  }
}

// ---- the real catalogue --------------------------------------------------------------------

namespace {

// The test-data folder the environment names, or else the one beside this source file.
fs::path Catalogue(const char* name) {
  const fs::path named = fs::absolute(testsupport::TestDataDir()) / "atnf" / name;
  if (fs::exists(named)) return named;
  return fs::path(__FILE__).parent_path().parent_path().parent_path() / "data" / "atnf" / name;
}

// Every number of the file as the table should hold it: file line k is table row k - 1.
void ExpectEveryNumberOfTheFile(const TDataTable& t, const fs::path& file) {
  TTextFile f(file.string());
  f.Reset();
  String line;
  int lineNo = 0;
  int checked = 0;
  while (!f.Eof()) {
    f.ReadLn(line);
    ++lineNo;
    if (lineNo < 4) continue;
    const auto fields = SplitFields(line, ';');
    for (size_t k = 0; k < fields.size(); ++k) {
      if (k == 1 || fields[k].empty()) continue;
      const int c = static_cast<int>(k + 1);
      const double want = std::strtod(fields[k].c_str(), nullptr);
      ASSERT_EQ(t.NumericData->GetVal(c, lineNo - 1), want)
          << "line " << lineNo << " field " << fields[k];
      ++checked;
    }
  }
  EXPECT_GT(checked, 9 * (lineNo - 3) - 1);
}

}  // namespace

TEST(TDataTableCSVCatalogue, Version166AsTheProgramImportsIt) {
  const fs::path file = Catalogue("ATNF_v1.66.csv");
  TDataTable t(nullptr);
  t.SetName("DB_Base");
  t.Resize(11, 5000);  // as the main window's description leaves it
  const Integer result = t.ImportFromCSV(file.string(), csvSemicolon, true, false);
  EXPECT_EQ(result, -1);  // the names outnumber the identifier slots
  ASSERT_EQ(t.NrOfColumns(), 12);
  ASSERT_EQ(t.NrOfRows(), 3284);
  EXPECT_EQ(t.ColName(1), "Catalogue Version: 1.66");

  struct Row {
    int row;
    double v[11];  // columns 1 and 3..11; v[1] (the name) unused
  };
  const Row rows[] = {
      // first pulsar, file line 4
      {3, {1, 0, 0.742375, 62.269278, 0.115364, 218.60, -999.99, -999.99, 0.02, 6.36, 3.06e+05}},
      // B0329+54, file line 142
      {141,
       {139, 0, 53.247540, 54.578702, 0.714520, 26.76, 6.600, 1500.00, 203.00, 1.69, 5.53e+06}},
      // last pulsar, file line 3285
      {3284,
       {3282, 0, 358.957500, 22.771389, 1.840986, 23.10, 68.000, 0.90, -999.99, 2.16, 7.72e+06}},
  };
  for (const auto& r : rows)
    for (int c = 1; c <= 11; ++c) {
      if (c == 2) continue;
      EXPECT_EQ(t.NumericData->GetVal(c, r.row), r.v[c - 1]) << "row " << r.row << " col " << c;
      EXPECT_TRUE(t.IsNumber(c, r.row));
    }
  // The line ends with ";": an empty twelfth column.
  EXPECT_TRUE(t.IsEmpty(12, 3));
  EXPECT_TRUE(t.IsEmpty(12, 3284));
  // Header and units lines are identifiers; the running number reads 0 beyond the data.
  EXPECT_EQ(t.NominalID(3, 1), "RAJD");
  EXPECT_EQ(t.NominalID(3, 2), "(deg)");
  EXPECT_EQ(t.NumericData->GetVal(1, 3285), 0);
  ExpectEveryNumberOfTheFile(t, file);
}

TEST(TDataTableCSVCatalogue, Version159) {
  const fs::path file = Catalogue("ATNF_v1.59.csv");
  TDataTable t(nullptr);
  t.Resize(11, 5000);
  t.ImportFromCSV(file.string(), csvSemicolon, true, false);
  ASSERT_EQ(t.NrOfRows(), 2661);
  EXPECT_EQ(t.ColName(1), "Catalogue Version: 1.59");
  // B0329+54, file line 117.
  EXPECT_EQ(t.NumericData->GetVal(1, 116), 114);
  EXPECT_EQ(t.NumericData->GetVal(3, 116), 53.247367);
  EXPECT_EQ(t.NumericData->GetVal(4, 116), 54.578769);
  EXPECT_EQ(t.NumericData->GetVal(8, 116), 1500.00);
  EXPECT_EQ(t.NumericData->GetVal(1, 2661), 2659);
  ExpectEveryNumberOfTheFile(t, file);
}

// ---- export ------------------------------------------------------------------------------

TEST(TDataTableCSVExport, HeadersAndNumbers) {
  TempDir dir;
  TDataTable t(nullptr);
  t.Resize(2, 1);
  t.SetElem(1, 1, 1.5);
  t.SetElem(2, 1, -2);
  EXPECT_EQ(t.ExportAsCSV("out.csv", 3, csvComma, true, true), "");
  EXPECT_EQ(dir.read("out.csv"), ",C-1,C-2\r\nR-1,     1.50,    -2.00\r\n");
}

TEST(TDataTableCSVExport, CellKindsAndQuoting) {
  TempDir dir;
  TDataTable t(nullptr);
  t.Resize(4, 3);
  t.SetColName(1, "plain");
  t.SetColName(2, "with;semicolon");
  t.SetColName(3, "say \"x\"");
  t.SetRowName(2, "r;2");
  t.SetRowAttrib(3, -7);
  t.SetFComment("exported");
  t.AddNominalID(2, "a;b");
  t.AddNominalID(2, "q\"t");
  t.SetMScaleType(4, stOrdinal);
  t.SetElem(1, 1, 12345.678);
  t.SetCellState(1, 2, 0x01);  // no valid number
  t.SetCellState(1, 3, 0x02);  // empty
  t.SetElem(2, 1, 1);
  t.SetElem(2, 2, 2);
  t.SetElem(2, 3, 0);
  t.SetElem(3, 1, 0.000123);
  t.SetElem(4, 1, 3);
  t.SetElem(4, 2, 2.5);
  EXPECT_EQ(t.ExportAsCSV("out.csv", 4, csvSemicolon, true, true, true, true), "");
  // Numbers take 4 significant digits in 10 characters: 12345.678 has more integer digits
  // than that and is rounded to a whole number; 0.000123 gets 4 - (-3) = 7 decimals; 0 gets 3.
  const std::string want =
      "exported\r\n"
      ";;plain;\"with;semicolon\";\"say \"\"x\"\"\";C-4\r\n"
      "R-1;0;     12346;\"a;b\"; 0.0001230;Ordinal-3\r\n"
      "\"r;2\";0;NAN;\"q\"\"t\";     0.000;Ordinal-2\r\n"
      "R-3;-7;;Nominal-0;     0.000;Ordinal-0\r\n";
  EXPECT_EQ(dir.read("out.csv"), want);
}

// Names and identifiers come back as themselves, whatever quotes, delimiters and marks they
// hold; an identifier that would come back as a number or as a cell without one is refused.
TEST(TDataTableCSVExport, EveryTextReadsBackAsItself) {
  TempDir dir;
  const String texts[] = {"a\"b", "\"abc", "abc\"", "\"", "a;b", ";",    "\";\"",
                          "NA",   "-",     " n/a ", "x",  "  ",  "#N/A", "a,b"};
  for (const TCSVDelimiters d : {csvSemicolon, csvComma}) {
    for (const String& text : texts) {
      TDataTable t(nullptr);
      t.Resize(3, 2);
      t.SetColName(2, text);
      t.SetRowName(2, text);
      t.SetMScaleType(2, stNominal);
      t.SetElemNominal(2, 1, text);
      t.SetElemNominal(2, 2, "other");
      t.SetElem(3, 1, 1.5);
      ASSERT_EQ(t.ExportAsCSV("q.csv", 6, d, true, true), "") << text;
      TDataTable back(nullptr);
      ASSERT_EQ(back.ImportFromCSV("q.csv", d, true, true), 0) << text;
      ASSERT_EQ(back.NrOfColumns(), 3) << text << "\n" << dir.read("q.csv");
      ASSERT_EQ(back.NrOfRows(), 2) << text << "\n" << dir.read("q.csv");
      EXPECT_EQ(back.ColName(2), text);
      EXPECT_EQ(back.RowName(2), text);
      EXPECT_EQ(back.GetElemNominal(2, 1), text) << dir.read("q.csv");
      EXPECT_EQ(back.GetElemNominal(2, 2), "other");
      EXPECT_EQ(back.Elem(3, 1), 1.5) << text;
    }
  }
  for (const char* text : {"12", " 1e3", "NAN", "-inf", "Inf"}) {
    TDataTable t(nullptr);
    t.Resize(1, 2);
    t.SetMScaleType(1, stNominal);
    t.SetElemNominal(1, 2, "a");
    t.SetElemNominal(1, 1, text);
    EXPECT_EQ(t.ExportAsCSV("q.csv", 6, csvSemicolon, false, false),
              "Cannot write the identifier 2 of column 1: it reads back as a number or a cell "
              "without one")
        << text;
  }
}

TEST(TDataTableCSVExport, ProgressEveryStepRows) {
  TempDir dir;
  TDataTable t(nullptr);
  t.Resize(1, 250);
  std::vector<int> percents;
  t.OnPercentDone = [&](TObject* s, Integer p) {
    EXPECT_EQ(s, &t);
    percents.push_back(p);
  };
  ASSERT_EQ(t.ExportAsCSV("out.csv", 2, csvSemicolon, false, false), "");
  ASSERT_EQ(percents.size(), 125u);
  for (size_t i = 0; i < percents.size(); ++i) {
    const int r = static_cast<int>(2 * (i + 1));
    EXPECT_EQ(percents[i], static_cast<int>(std::nearbyint(100.0 * r / 250))) << r;
  }
}

TEST(TDataTableCSVExport, UnknownDelimiterMeansComma) {
  TempDir dir;
  TDataTable t(nullptr);
  t.Resize(2, 1);
  t.ExportAsCSV("out.csv", 1, csvUnknown, false, false);
  EXPECT_EQ(dir.read("out.csv"), "      0,      0\r\n");
}

TEST(TDataTableCSVExport, CreationFailureIsReturnedAsText) {
  TempDir dir;
  TDataTable t(nullptr);
  const String bad = (dir.path() / "no such folder" / "out.csv").string();
  String expected;
  try {
    TTextFile f(bad);
    f.Rewrite();
  } catch (const Exception& e) {
    expected = e.Message;
  }
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(t.ExportAsCSV(bad, 3, csvComma, true, false), expected);
}

TEST(TDataTableCSVExport, RoundTrip) {
  TempDir dir;
  // Column 1 also holds values whose exponent has three digits: the fixed-width form has no
  // room for them, so they are written in their exact text and come back as they were, the
  // largest doubles included, in a column that stays numeric. -0 keeps its sign.
  constexpr int rows = 12;
  const double values[3][rows] = {{1.5, -2.25, 1e-3, 123456.0, 1e300, -2.5e-300, 6.02214076e-200,
                                   DBL_MAX, -DBL_MAX, 4.9e-324, -1e-310, -0.0},
                                  {0, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17},
                                  {3, 1, 2, 1, 2, 3, 1, 2, 3, 1, 2, 3}};
  for (const char sep : {'.', ','}) {
    TSystemSeparator system(sep);
    TDataTable t(nullptr);
    t.Resize(3, rows);
    for (int c = 1; c <= 3; ++c)
      for (int r = 1; r <= rows; ++r) t.SetElem(c, r, values[c - 1][r - 1]);
    t.SetColName(1, "flux, 400 MHz");
    t.SetColName(2, "period");
    t.SetRowName(3, "B0329+54");
    t.AddNominalID(3, "low");
    t.AddNominalID(3, "mid");
    t.AddNominalID(3, "high");
    t.SetCellState(2, 1, 0x02);
    ASSERT_EQ(t.ExportAsCSV("round.csv", 8, csvComma, true, true), "");

    TDataTable back(nullptr);
    EXPECT_EQ(back.ImportFromCSV("round.csv", csvComma, true, true), 0);
    ASSERT_EQ(back.NrOfColumns(), 3);
    ASSERT_EQ(back.NrOfRows(), rows);
    EXPECT_EQ(back.GetMScaleType(1), stInterval) << sep;
    EXPECT_EQ(back.ColName(1), "flux, 400 MHz");
    EXPECT_EQ(back.RowName(3), "B0329+54");
    for (int r = 1; r <= rows; ++r) {
      if (r <= 4)
        EXPECT_NEAR(back.Elem(1, r), values[0][r - 1], 1e-9 * std::fabs(values[0][r - 1])) << r;
      else
        EXPECT_EQ(back.NumericData->GetVal(1, r), values[0][r - 1]) << r << sep;
      EXPECT_EQ(std::signbit(back.NumericData->GetVal(1, r)), std::signbit(values[0][r - 1]))
          << r << sep;
      EXPECT_EQ(back.CellState(1, r), 0) << r;
      EXPECT_EQ(back.GetElemNominal(3, r), t.GetElemNominal(3, r)) << r;
    }
    EXPECT_TRUE(back.IsEmpty(2, 1));
    EXPECT_EQ(back.Elem(2, 4), 9);
  }
  // No field reads back as an infinity: the writer refuses it, naming the cell, and writes
  // nothing; a cell without a number is "NAN", which comes back as one.
  TDataTable t(nullptr);
  t.Resize(2, 2);
  t.SetElem(2, 2, -HUGE_VAL);
  EXPECT_EQ(t.ExportAsCSV("inf.csv", 8, csvComma, false, false),
            "Cannot write cell (column 2, row 2): its value is not a finite number");
  EXPECT_FALSE(FileExists("inf.csv"));
  t.SetCellState(2, 2, csNoNumber);
  ASSERT_EQ(t.ExportAsCSV("inf.csv", 8, csvComma, false, false), "");
  TDataTable back(nullptr);
  EXPECT_EQ(back.ImportFromCSV("inf.csv", csvComma, false, false), 0);
  EXPECT_EQ(back.CellState(2, 2), csNoNumber);
  EXPECT_EQ(back.GetMScaleType(2), stInterval);
}

// Each number is written with Precision significant digits in Precision + 6 characters where
// that holds it (TableFloatText), else in its shortest exact digits: a nonzero value never
// comes back as 0 (a precision of 0 or below leaves no digit for 0.04), nor beyond the
// largest double; -0 keeps its sign.
TEST(TDataTableCSVExport, NumbersAtAnyPrecisionReadBack) {
  TempDir dir;
  struct Case {
    double value;
    Integer precision;
    const char* text;
    double back;
  };
  const Case cases[] = {
      {1.5, 3, "     1.50", 1.5},
      {12345.678, 4, "     12346", 12346},
      {0.04, 0, "0.04", 0.04},
      {-0.04, -1, "-0.04", -0.04},
      {123.456, -1, "  123", 123},
      {3.5e-26, 15, " 3.50000000000000E-26", 3.5e-26},
      {1.380649e-23, 6, " 1.38065E-23", 1.38065e-23},
      {1.2345678e40, 10, " 1.234567800E+40", 1.2345678e40},
      {DBL_MAX, 3, "1.7976931348623157e+308", DBL_MAX},
      {DBL_MAX, 6, "1.7976931348623157e+308", DBL_MAX},
      {-0.0, 3, "    -0.00", -0.0},
  };
  for (const Case& c : cases) {
    TDataTable t(nullptr);
    t.Resize(1, 1);
    t.SetElem(1, 1, c.value);
    ASSERT_EQ(t.ExportAsCSV("out.csv", c.precision, csvSemicolon, false, false), "");
    EXPECT_EQ(dir.read("out.csv"), std::string(c.text) + "\r\n") << c.value;
    TDataTable back(nullptr);
    ASSERT_EQ(back.ImportFromCSV("out.csv", csvSemicolon, false, false), 0);
    EXPECT_EQ(back.NumericData->GetVal(1, 1), c.back) << c.text;
    EXPECT_EQ(std::signbit(back.NumericData->GetVal(1, 1)), std::signbit(c.back)) << c.text;
  }
}

// ---- what a writer meant -------------------------------------------------------------------

namespace {

// A cell as the file's writer meant it: a number, a text, or no number (empty or NaN).
struct TWant {
  enum { Number, Text, Empty, NoNumber } Kind;
  double Value = 0;
  const char* Id = "";
};
TWant Num(double v) { return {TWant::Number, v, ""}; }
TWant Txt(const char* s) { return {TWant::Text, 0, s}; }
const TWant kEmpty{TWant::Empty, 0, ""};
const TWant kNaN{TWant::NoNumber, 0, ""};

}  // namespace

// A column's one decimal separator (grouped digits in a comma file are text), the delimiter
// under which names and lines split steadily (one column too; clock times keep their colons),
// and Python's spellings of NaN and the infinities.
TEST(TDataTableCSVImport, FieldsReadAsTheirWritersMeantThem) {
  const double inf = HUGE_VAL;
  struct Case {
    const char* Name;
    std::string Bytes;
    TCSVDelimiters Delimiter;
    bool Names;
    std::vector<std::vector<TWant>> Rows;
  };
  const Case cases[] = {
      {"grouped digits beside point decimals", "a,b\n\"1,234\",2.5\n3.75,4\n", csvComma, true,
       {{Txt("1,234"), Num(2.5)}, {Num(3.75), Num(4)}}},
      {"grouped digits in a comma file", "a\n\"12,500\"\n7\n", csvComma, true,
       {{Txt("12,500")}, {Num(7)}}},
      {"decimal commas in a semicolon file", "a;b\n1,5;2\n-0,25;3,5\n", csvSemicolon, true,
       {{Num(1.5), Num(2)}, {Num(-0.25), Num(3.5)}}},
      {"the other separator in a column of decimal commas", "a\n1,5\n2.5\n3,5\n", csvSemicolon,
       true, {{Num(1.5)}, {Txt("2.5")}, {Num(3.5)}}},
      {"one column of decimal commas, detected", "v\n1,5\n2,5\n3,5\n", csvUnknown, true,
       {{Num(1.5)}, {Num(2.5)}, {Num(3.5)}}},
      {"clock times, detected", "1.5,12:30:00\n2.5,13:00:00\n", csvUnknown, false,
       {{Num(1.5), Txt("12:30:00")}, {Num(2.5), Txt("13:00:00")}}},
      {"Python's spellings", "v\nnan\n-nan\ninf\n-inf\nInfinity\n+infinity\n\"NaN\"\n",
       csvComma, true,
       {{kNaN}, {kNaN}, {Num(inf)}, {Num(-inf)}, {Num(inf)}, {Num(inf)}, {kNaN}}},
      {"an empty quoted field", "a,b\n\"\",1\n", csvComma, true, {{kEmpty, Num(1)}}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Name);
    TempDir dir;
    TDataTable t(nullptr);
    EXPECT_EQ(Import(t, dir, k.Bytes, k.Delimiter, k.Names), 0);
    ASSERT_EQ(t.NrOfRows(), static_cast<Integer>(k.Rows.size()));
    ASSERT_EQ(t.NrOfColumns(), static_cast<Integer>(k.Rows[0].size()));
    for (Integer r = 1; r <= t.NrOfRows(); ++r)
      for (Integer c = 1; c <= t.NrOfColumns(); ++c) {
        const TWant& w = k.Rows[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)];
        SCOPED_TRACE("column " + std::to_string(c) + ", row " + std::to_string(r));
        switch (w.Kind) {
          case TWant::Number:
            EXPECT_TRUE(t.IsNumber(c, r));
            EXPECT_EQ(t.Elem(c, r), w.Value);
            break;
          case TWant::Text:
            EXPECT_EQ(t.MScaleType(c), stNominal);
            EXPECT_FALSE(t.HoldsNumber(c, r));
            EXPECT_EQ(t.ElemNominal(c, r), w.Id);
            break;
          case TWant::Empty: EXPECT_EQ(t.CellState(c, r), csEmpty); break;
          case TWant::NoNumber: EXPECT_EQ(t.CellState(c, r), csNoNumber); break;
        }
      }
  }
}

// Beyond the 150 identifiers a column holds, a text is a cell without a number (never the
// ordinal 0), and the import says which column lost how many.
TEST(TDataTableCSVImport, TextsBeyondTheIdentifierSlotsAreNamedNotZero) {
  std::string file = "date;v\n";
  for (int i = 1; i <= 160; ++i) file += "d" + std::to_string(i) + ";" + std::to_string(i) + "\n";
  TempDir dir;
  TDataTable t(nullptr);
  EXPECT_EQ(Import(t, dir, file, csvSemicolon), -1);
  ASSERT_EQ(t.NrOfRows(), 160);
  for (Integer r = 1; r <= 160; ++r) {
    if (r <= MaxNominalIDs) {
      EXPECT_EQ(t.ElemNominal(1, r), "d" + std::to_string(r));
    } else {
      EXPECT_EQ(t.CellState(1, r), csNoNumber) << r;
    }
    EXPECT_EQ(t.Elem(2, r), r);
  }
  EXPECT_EQ(t.CSVImportReport(),
            "column 1 (\"date\"): 10 texts beyond the 150 identifiers a column holds read as "
            "cells without a number");
}
