// The numbers of the library's tables as their readers take them: the delimited text and the
// ASC and XML forms of the data table, the curve fit's ASC points and the positions of a text
// label. A field is a number
// exactly when it is a finite one in the form the reader reads; anything else (trailing text,
// hexadecimal digits, digits beyond the double range, the spellings of the infinities and of
// NaN) is never taken as one.

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Classes.h"
#include "DOV_datatable.h"
#include "DOV_math2.h"
#include "DOV_textlabel.h"
#include "NumberFields.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "TextFile.h"

namespace {

using number_fields::NumberInForm;
using TNumberForm = number_fields::TNumberForm;

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Texts near numbers: digits, both separators, signs, exponents small and beyond the double
// range, blanks, hexadecimal prefixes and the spellings of the non-finite values.
rc::Gen<String> GenNumberText() {
  static const std::vector<String> kPieces = {
      "0", "1", "7", "9", "12", "00", "5e", "e", "E", "+", "-", ".", ",", "400", "308", "4200",
      "-324", "x", "0x", "10", "inf", "INF", "Infinity", "nan", "NAN", " ", "\t", "1.5", "e-5",
      "1.7976931348623157e308", "1.8e308"};
  return rc::gen::map(rc::gen::resize(6, rc::gen::nonEmpty(rc::gen::container<std::vector<String>>(
                                              rc::gen::elementOf(kPieces)))),
                      [](const std::vector<String>& pieces) {
                        String s;
                        for (const String& p : pieces) s += p;
                        return s;
                      });
}

// Every reader's verdict on one text.
void CheckEveryReader(const String& text, const testsupport::TempDir& dir) {
  const bool blank = text.find_first_of(" \t") != String::npos;
  double want = 0;

  // Delimited text: "." or "," behind digits, the system's separator alone; blanks around.
  for (const char system : {'.', ','}) {
    const char kept = FormatSettings.DecimalSeparator;
    FormatSettings.DecimalSeparator = system;
    TDataTable t(nullptr);
    const Integer status = t.ImportFromCSVBytes(text + "\n", csvSemicolon, false, false);
    FormatSettings.DecimalSeparator = kept;
    RC_ASSERT(status == 0);
    const String infinity = LowerCase(Trim(text));
    const String unsigned_ = infinity.substr(!infinity.empty() && (infinity[0] == '+' ||
                                                                    infinity[0] == '-'));
    if (NumberInForm(text, {".,", system, true}, want)) {
      RC_ASSERT(t.GetCellState(1, 1) == 0);
      RC_ASSERT(SameBits(t.NumericData->GetVal(1, 1), want));
    } else if (unsigned_ == "inf" || unsigned_ == "infinity") {
      // The infinities as Python's float() spells them read as themselves.
      RC_ASSERT(t.GetCellState(1, 1) == 0);
      RC_ASSERT(t.NumericData->GetVal(1, 1) == (infinity[0] == '-' ? -HUGE_VAL : HUGE_VAL));
    } else {
      RC_ASSERT(!t.IsNumber(1, 1) || t.GetMScaleType(1) == stNominal);
    }
  }

  // ASC: the file takes ".", the stream and the clipboard "," too; items hold no blanks.
  if (!blank) {
    const String asc = "c\r\n1\tx\r\n1\tx\r\nFALSE FALSE FALSE FALSE\r\n" + text + "\r\n";
    const String file = dir.write("n.asc", asc).string();
    for (int reader = 0; reader < 3; ++reader) {
      TDataTable t(nullptr);
      t.Resize(1, 1);
      TStringStream s(asc);
      const Integer status = reader == 0   ? t.ImportASC(file)
                             : reader == 1 ? t.ImportASC(s)
                                           : t.ReadFromASC(s, 1, 1, true);
      const TNumberForm form =
          reader == 0 ? TNumberForm{".", '.', false} : TNumberForm{".,", ',', false};
      if (NumberInForm(text, form, want) ||
          (reader > 0 && NumberInForm(text, {".,", '.', false}, want))) {
        RC_ASSERT(status == 0);
        RC_ASSERT(t.GetCellState(1, 1) == 0);
        RC_ASSERT(SameBits(t.GetElem(1, 1), want));
      } else {
        RC_ASSERT(status != 0 || t.GetCellState(1, 1) == csNoNumber);
      }
    }
  }

  // The curve fit's ASC points, as the data table's file.
  if (!blank) {
    const String file = dir.write("fit.asc", "c\r\n2\t;\r\n1\t;\r\nFALSE FALSE FALSE FALSE\r\n1\t" +
                                                  text + "\r\n")
                            .string();
    TCurveFit fit(nullptr);
    const Integer status = fit.ImportASC(file);
    if (NumberInForm(text, {".", '.', false}, want)) {
      RC_ASSERT(status == 0);
      RC_ASSERT(SameBits(fit.DataY(1), want));
    } else {
      RC_ASSERT(status == -6);
    }
  }

  // XML: the cell's contents, blanks around them allowed.
  {
    TDataTable w(nullptr);
    w.Resize(1, 1);
    w.SetElem(1, 1, 7);
    TStringStream out("");
    w.WriteToXMLStream(out, false, 3, "");
    String doc = out.DataString();
    const size_t at = doc.find('>', doc.find("<cell col=\"1\" row=\"1\"")) + 1;
    doc.replace(at, doc.find("</cell>", at) - at, text);
    TStringStream in(doc);
    TDataTable t(nullptr);
    bool read = false;
    try {
      read = t.ReadFromXMLStream(in, "");
    } catch (const EConvertError&) {
    }
    if (NumberInForm(text, {".", '.', true}, want)) {
      RC_ASSERT(read);
      RC_ASSERT(SameBits(t.GetElem(1, 1), want));
    } else {
      RC_ASSERT(!read);
    }
  }

  // Label positions: as the delimited text; a text that is no number leaves the position
  // where it was.
  if (!blank) {
    TCustomTextLabel l;
    l.SetTxtLblPosX(3.25);
    l.SetTxtLblPosY(-4.5);
    const String file = (dir.path() / "l.xml").string();
    {
      TTextFile f(file);
      f.Rewrite();
      l.WriteToOpenXMLFile(f, false, "", 1);
      f.CloseFile();
    }
    String doc = dir.read("l.xml");
    const size_t x = doc.find("<posxy x=") + 9;
    doc.replace(x, doc.find(" y=", x) - x, text);
    dir.write("l.xml", doc);
    TCustomTextLabel back;
    back.SetTxtLblPosX(11);
    TTextFile f(file);
    f.Reset();
    RC_ASSERT(back.ReadFromOpenXMLFile(f, ""));
    f.CloseFile();
    RC_ASSERT(SameBits(back.PosX(), NumberInForm(text, {".,", '.', false}, want) ? want
                                                                                          : 11.0));
    RC_ASSERT(back.PosY() == -4.5);
  }
}

}  // namespace

// A few texts a case: the members of the family lie thin among the texts drawn.
RC_GTEST_PROP(TableNumbers, AFieldIsANumberOnlyWhereItIsAFiniteOne, ()) {
  const testsupport::TempDir dir;
  for (const String& text : *rc::gen::container<std::vector<String>>(4, GenNumberText()))
    CheckEveryReader(text, dir);
}
