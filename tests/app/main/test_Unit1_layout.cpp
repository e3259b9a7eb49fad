// The layouts with the installed fonts: every label and button caption of the main window, the
// full list and the sort dialog fits its control, no two of their controls on screen overlap
// (one inside the other, a frame around its fields, is fine), and the full list's headers and
// cells fit their columns.

#include <algorithm>
#include <string>
#include <vector>

#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Graphics.h"
#include "StdCtrls.h"
#include "Unit30.h"
#include "Unit42.h"
#include "CaptionFit.h"
#include "support_mainwin.h"

namespace {

using testsupport::CaptionsTooWide;
using testsupport::ControlsOnWindow;
using testsupport::TextWidthIn;

// Room a list column's header and cells take besides the text (the style's margins).
constexpr int ColumnPadding = 12;

bool Inside(const TRect& Inner, const TRect& Outer) {
  return Inner.Left >= Outer.Left && Inner.Top >= Outer.Top && Inner.Right <= Outer.Right &&
         Inner.Bottom <= Outer.Bottom;
}

bool Intersect(const TRect& A, const TRect& B) {
  return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

// Pairs of sibling controls that partly cover each other.
std::vector<std::string> Overlaps(TForm* Form) {
  std::vector<std::string> faults;
  const std::vector<TControl*> all = ControlsOnWindow(Form);
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t j = i + 1; j < all.size(); ++j) {
      TControl* a = all[i];
      TControl* b = all[j];
      if (a->Parent() != b->Parent() || a->Width() == 0 || b->Width() == 0) continue;
      const TRect ra = a->BoundsRect(), rb = b->BoundsRect();
      if (Intersect(ra, rb) && !Inside(ra, rb) && !Inside(rb, ra))
        faults.push_back(a->Name() + " and " + b->Name());
    }
  return faults;
}

}  // namespace

class MainWindowLayoutTest : public MainWindowTest {
protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    StartThreeMetreDishAt1420WithTheRealCatalogue();
  }
};

TEST_F(MainWindowLayoutTest, TheFamiliesTheLayoutWasMeasuredWithAreInstalled) {
  for (TControl* c : ControlsOnWindow(Form1)) {
    const String family = TFont::DrawnFamily(c->Font()->Name());
    ASSERT_TRUE(FontFamilyInstalled(family))
        << family << " (for " << c->Name() << ") is not installed: run scripts/setup.sh";
  }
}

TEST_F(MainWindowLayoutTest, CaptionsFitAndNothingOverlapsInEveryMode) {
  const std::vector<std::string> none;
  Form1->Button1Click(Form1->Button1);
  ASSERT_TRUE(Boxes().empty()) << BoxTexts()[0];
  EXPECT_EQ(CaptionsTooWide(Form1), none) << "pulsar mode";
  EXPECT_EQ(Overlaps(Form1), none) << "pulsar mode";

  Form1->Button43Click(Form1->Button43);
  EXPECT_EQ(CaptionsTooWide(Form1), none) << "evaluation mode";
  EXPECT_EQ(Overlaps(Form1), none) << "evaluation mode";
}

TEST_F(MainWindowLayoutTest, TheListAndSortWindowsCaptionsFitAndNothingOverlaps) {
  const std::vector<std::string> none;
  Form1->Button1Click(Form1->Button1);
  Form1->Button28Click(Form1->Button28);
  for (TForm* form : {static_cast<TForm*>(Form30), static_cast<TForm*>(Form42)}) {
    EXPECT_EQ(CaptionsTooWide(form), none) << form->Name();
    EXPECT_EQ(Overlaps(form), none) << form->Name();
  }
}

TEST_F(MainWindowLayoutTest, TheFullListsHeadersAndCellsFitTheirColumns) {
  Form1->Button1Click(Form1->Button1);
  Form1->Button28Click(Form1->Button28);
  TListView* list = Form30->ListView1;
  ASSERT_GT(list->Items()->Count(), 1000);
  std::vector<std::string> faults;
  for (int c = 1; c < list->Columns()->Count(); ++c) {
    TListColumn* column = list->Columns()->Items(c);
    std::string widest = column->Caption();
    int need = TextWidthIn(list, widest);
    for (int i = 0; i < list->Items()->Count(); ++i) {
      const std::string cell = list->Items()->Item(i)->SubItems()->Strings(c - 1);
      if (const int w = TextWidthIn(list, cell); w > need) {
        need = w;
        widest = cell;
      }
    }
    if (need + ColumnPadding > column->Width())
      faults.push_back("'" + widest + "' needs " + std::to_string(need + ColumnPadding) +
                       " px, has " + std::to_string(column->Width()));
  }
  EXPECT_EQ(faults, std::vector<std::string>{});
}
