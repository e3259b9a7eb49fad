// The planning windows from the main window: the PLAN grid with the horizon the user entered
// and a day forward or back, notes recorded and shown, the drift-scan positions, a tracking
// plan over chosen dates and interval, the next culminations.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "../main/support_mainwin.h"
#include "ExtCtrls.h"
#include "SysUtils.h"
#include "Unit34.h"
#include "Unit38.h"
#include "Unit40.h"
#include "Unit41.h"
#include "UserTyping.h"

namespace {

// Two catalogue rows that OpenPlan writes to ATNF.csv; the plan lists them after its fixed rows,
// at rows 12 and 13, in an order the tests do not rely on.
const std::vector<std::string> Pulsars = {
    "J0332+5434;53.247;54.579;0.714520;26.76;6.6;1500;203;1.0;5.53e+06;",
    "J1935+1616;293.949;16.278;0.358738;158.52;8.1;242;42;3.7;9.47e+05;",
};

// Adds to the main-window fixture the steps that open the plan window and reach its grid; each
// test here calls OpenPlan before anything else.
class PlanWindowTest : public MainWindowTest {
protected:
  // The main window at 1303 MHz with two pulsars, CALCULATE pressed, the plan opened (the clock
  // stands at 15 January 2024 12:00 UTC, the zone is UTC).
  void OpenPlan() {
    // The catalogue and the configuration are written before Start, so they are already there when
    // the main window starts.
    dir.write("ATNF.csv", CatalogueText(Pulsars));
    dir.write("KestalDB.txt", ConfigText(ConfigLines()));
    Start();
    Form1->Button1Click(Form1->Button1);
    Form1->Button33Click(Form1->Button33);
  }
  // Every test reads the plan through this grid, which belongs to Form38.
  TStringGrid* Grid() const { return Form38->StringGrid1; }
  // Releases the mouse over cell (Col, Row) of the plan grid.
  void ClickPlanCell(int Col, int Row) {
    // Scans a 600 x 400 area in steps of 5 pixels across and 1 pixel down, asks the grid which
    // cell each point falls in, and releases the mouse at the first point inside the wanted cell.
    for (int y = 0; y < 400; ++y)
      for (int x = 0; x < 600; x += 5) {
        // Starting at -1 means a point that falls in no cell matches nothing.
        int c = -1, r = -1;
        Grid()->MouseToCell(x, y, c, r);
        if (c == Col && r == Row) {
          Form38->StringGrid1MouseUp(Grid(), mbLeft, {}, x, y);
          return;
        }
      }
    // FAIL records a fatal failure and returns from this helper only, so the calling test carries
    // on without the click.
    FAIL() << "no cell " << Col << ", " << Row;
  }
};

}  // namespace

TEST_F(PlanWindowTest, PlanOfTheDayAndTheDayButtons) {
  OpenPlan();
  EXPECT_TRUE(Form38->Visible());
  EXPECT_EQ(Form38->Label1->Caption(), "1303");
  EXPECT_EQ(Form38->Edit1->Text(), "1/15/2024");
  EXPECT_EQ(Form38->Label8->Caption(), "local time (UTC+00:00)");
  // 14 rows: the header, the fixed objects from Moon (row 1) to SGR 1935+2154 (row 11), then the
  // two pulsars.
  ASSERT_EQ(Grid()->RowCount(), 14);
  // Three text columns, then one column per hour: columns 3 to 26 hold hours 00 to 23.
  EXPECT_EQ(Grid()->ColCount(), 27);
  EXPECT_EQ(Grid()->Cells(0, 0), "Object");
  EXPECT_EQ(Grid()->Cells(1, 0), "Detection");
  EXPECT_EQ(Grid()->Cells(2, 0), "S/N");
  EXPECT_EQ(Grid()->Cells(3, 0), "   00");
  EXPECT_EQ(Grid()->Cells(26, 0), "   23");
  EXPECT_EQ(Grid()->ColWidths(0), 90);
  EXPECT_EQ(Grid()->ColWidths(26), 40);
  EXPECT_EQ(Grid()->Cells(0, 1), "Moon");
  EXPECT_EQ(Grid()->Cells(0, 11), "SGR 1935+2154");
  std::set<std::string> pulsars = {Grid()->Cells(0, 12), Grid()->Cells(0, 13)};
  EXPECT_EQ(pulsars, (std::set<std::string>{"J0332+5434", "J1935+1616"}));
  EXPECT_TRUE(std::regex_match(Grid()->Cells(2, 12), std::regex("[0-9]+")));
  // J0332+5434 is circumpolar at 52 N: every hour is filled.
  const int circumpolar = Grid()->Cells(0, 12) == "J0332+5434" ? 12 : 13;
  for (int c = 3; c < 27; ++c)
    EXPECT_TRUE(std::regex_match(Grid()->Cells(c, circumpolar), std::regex("[0-9]+:[0-9]+")));

  // Row 2500 lies far beyond the 14 rows, so an empty cell there after the day changes shows that
  // the whole grid is cleared, not only the rows that are filled again.
  Grid()->SetCells(5, 2500, "left over");
  Form38->Button4Click(Form38->Button4);
  EXPECT_EQ(Form38->Edit1->Text(), "1/16/2024");
  EXPECT_EQ(Grid()->Cells(5, 2500), "");
  // Going back twice from 1/16 gives 1/14, one day before the clock's date.
  Form38->Button6Click(Form38->Button6);
  Form38->Button6Click(Form38->Button6);
  EXPECT_EQ(Form38->Edit1->Text(), "1/14/2024");

  // Closing resets DayOffset to 0, although the day buttons had moved it, and shows no message
  // box.
  Form38->Button3Click(Form38->Button3);
  EXPECT_FALSE(Form38->Visible());
  EXPECT_EQ(Form38->DayOffset, 0);
  EXPECT_FALSE(Form1->Button33->Enabled());
  EXPECT_FALSE(Form1->Button28->Enabled());
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(PlanWindowTest, TheHorizonEnteredTakesEffectAndIsSaved) {
  OpenPlan();
  // Twelve sectors of 30 degrees each, from 0 up to 360; sector 11 runs from 330 to 360.
  EXPECT_EQ(Form38->SectorStart[0]->Text(), "0");
  EXPECT_EQ(Form38->SectorEnd[11]->Text(), "360");
  EXPECT_EQ(Form38->SectorStart[11]->Text(), "330");
  // A minimum of 90 in every sector means no object ever stands high enough, so recomputing leaves
  // every hour cell of every row empty.
  for (TEdit* e : Form38->SectorMinimum) e->SetText("90");
  Form38->Button1Click(Form38->Button1);
  for (int r = 1; r < Grid()->RowCount(); ++r)
    for (int c = 3; c < 27; ++c) EXPECT_EQ(Grid()->Cells(c, r), "") << c << " " << r;

  // Button5 saves the horizon; the file must equal the default profile with all twelve minima set
  // to 90.
  Form38->Button5Click(Form38->Button5);
  THorizonProfile saved = THorizonProfile::Defaults();
  saved.MinEl.fill(90);
  EXPECT_EQ(dir.read("Kestal_horizon.txt"), HorizonFileText(saved));

  // An empty minimum stops both actions with its sector named; the file stays as it was.
  Form38->SectorMinimum[2]->SetText("");
  // The inner try checks the message and then rethrows, so EXPECT_THROW still sees the exception
  // type.
  EXPECT_THROW(
      {
        try {
          Form38->Button5Click(Form38->Button5);
        } catch (const EConvertError& e) {
          // Sectors are numbered from 1 in messages: index 2 is sector 3.
          EXPECT_EQ(e.Message, "Minimum elevation of sector 3: the number is missing");
          throw;
        }
      },
      EConvertError);
  // Recomputing refuses the empty field too, and the file is left untouched.
  EXPECT_THROW(Form38->Button1Click(Form38->Button1), EConvertError);
  EXPECT_EQ(dir.read("Kestal_horizon.txt"), HorizonFileText(saved));
  // The fields read as every number field does: white space around a number is no part of it,
  // a fraction is named as such.
  for (const char* fraction : {"2.5", "2,5"}) {
    Form38->SectorMinimum[2]->SetText(fraction);
    try {
      Form38->Button5Click(Form38->Button5);
      ADD_FAILURE() << fraction << " was taken";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message,
                "Minimum elevation of sector 3: '" + String(fraction) + "' is not a whole number");
    }
  }
  EXPECT_EQ(dir.read("Kestal_horizon.txt"), HorizonFileText(saved));
  // An elevation beyond the zenith or the nadir is named with the range.
  for (const char* beyond : {"99", "-91", "1e9"}) {
    Form38->SectorMinimum[2]->SetText(beyond);
    try {
      Form38->Button5Click(Form38->Button5);
      ADD_FAILURE() << beyond << " was taken";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message, "Minimum elevation of sector 3: '" + String(beyond) +
                               "' is out of range (the value must be >=-90 and <=90)");
    }
  }
  EXPECT_THROW(Form38->Button1Click(Form38->Button1), EConvertError);
  EXPECT_EQ(dir.read("Kestal_horizon.txt"), HorizonFileText(saved));
  // A non-breaking space, a blank and a trailing CR LF around the number are all stripped.
  Form38->SectorMinimum[2]->SetText("\u00a0 5\r\n");
  // HorizonFromFields reads the fields directly, without saving and without recomputing.
  EXPECT_EQ(Form38->HorizonFromFields().MinEl[2], 5);
  // A pasted page is quoted by its first characters only.
  Form38->SectorMinimum[2]->SetText("1," + String(9000, '7'));
  try {
    Form38->Button5Click(Form38->Button5);
    ADD_FAILURE() << "a pasted page was taken";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message, "Minimum elevation of sector 3: '1," + String(38, '7') +
                             "...' is not a whole number");
  }
  EXPECT_EQ(dir.read("Kestal_horizon.txt"), HorizonFileText(saved));

  // The next start shows the saved horizon.
  delete Form38;
  // A new form stands in for the next start; it shows what the file holds, not the defaults.
  Form38 = new TForm38(nullptr);
  EXPECT_EQ(Form38->SectorMinimum[11]->Text(), "90");
  EXPECT_EQ(Form38->HorizonProfile, saved);
}

// A minimum elevation takes its whole range as the user types it, below the horizon too; one
// beyond the range is kept as typed and refused naming the sector and the range.
TEST_F(PlanWindowTest, MinimumElevationsTakeTheirWholeRangeAsTyped) {
  OpenPlan();
  const std::array<const char*, HorizonSectors> typed = {"-5", "-90", "90", "0",  "-1",  "45",
                                                         "12", "-45", "3",  "89", "-89", "7"};
  THorizonProfile expected = THorizonProfile::Defaults();
  for (size_t k = 0; k < HorizonSectors; ++k) {
    // TypeOver enters the text keystroke by keystroke, so a leading minus sign has to survive
    // typing.
    usertyping::TypeOver(Form38->SectorMinimum[k], typed[k]);
    EXPECT_EQ(Form38->SectorMinimum[k]->Text(), typed[k]);
    // atoi gives the same whole number the form is expected to read from each text.
    expected.MinEl[k] = std::atoi(typed[k]);
  }
  Form38->Button5Click(Form38->Button5);
  EXPECT_EQ(dir.read("Kestal_horizon.txt"), HorizonFileText(expected));
  // Recomputing takes the fields into HorizonProfile.
  Form38->Button1Click(Form38->Button1);
  EXPECT_EQ(Form38->HorizonProfile, expected);

  // A value of -100 stays in the field as typed; only saving refuses it.
  usertyping::TypeOver(Form38->SectorMinimum[0], "-100");
  EXPECT_EQ(Form38->SectorMinimum[0]->Text(), "-100");
  try {
    Form38->Button5Click(Form38->Button5);
    ADD_FAILURE() << "-100 was taken";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message,
              "Minimum elevation of sector 1: '-100' is out of range (the value must "
              "be >=-90 and <=90)");
  }
  EXPECT_EQ(dir.read("Kestal_horizon.txt"), HorizonFileText(expected));
}

TEST_F(PlanWindowTest, ADamagedHorizonFileGivesTheDefaultsAndOneNotice) {
  std::string beyondZenith;
  for (int az = 0; az <= 360; az += 30) beyondZenith += std::to_string(az) + "\n";
  beyondZenith += "99\n";
  // Eleven further zeros make twelve minima in all.
  for (int k = 1; k < 12; ++k) beyondZenith += "0\n";
  const std::pair<std::string, std::string> cases[] = {
      {"0\n30\nsixty\n", "Kestal_horizon.txt, line 3: 'sixty' is not a whole number"},
      {beyondZenith,
       "Kestal_horizon.txt, line 14: '99' is out of range (the value must be >=-90 and <=90)"},
  };
  for (const auto& [file, problem] : cases) {
    SCOPED_TRACE(problem);
    // Clearing the dialog log first means the single notice counted afterwards belongs to this
    // case.
    dialogs->Clear();
    dir.write("Kestal_horizon.txt", file);
    OpenPlan();
    EXPECT_EQ(Form38->HorizonProfile, THorizonProfile::Defaults());
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], problem + "; the default radio horizon is used.");
    // Recomputing with the defaults shows no second notice.
    Form38->Button1Click(Form38->Button1);
    EXPECT_EQ(BoxTexts().size(), 1u);
    // Tearing down and setting up again gives each case a fresh main window.
    TearDown();
    SetUp();
  }
}

TEST_F(PlanWindowTest, NotesAreRecordedShownAndDeleted) {
  OpenPlan();
  // Until a cell is chosen, the note field and both note buttons are off.
  EXPECT_FALSE(Form38->Edit39->Enabled());
  EXPECT_FALSE(Form38->Button8->Enabled());
  EXPECT_FALSE(Form38->Button9->Enabled());
  // Column 1 of row 2 is the Sun's Detection cell; the object's name appears in Edit38.
  ClickPlanCell(1, 2);
  EXPECT_EQ(Form38->Edit38->Text(), "Sun");
  EXPECT_EQ(Form38->Edit39->Text(), "Enter note here");
  EXPECT_TRUE(Form38->Button8->Enabled());
  Form38->Button8Click(Form38->Button8);  // the prompt itself
  EXPECT_EQ(Grid()->Cells(1, 2), "Enter note here");
  Form38->Edit39->SetText("seen");
  Form38->Button8Click(Form38->Button8);
  EXPECT_EQ(Grid()->Cells(1, 2), "seen");
  // Each note is appended to the file as two lines, the object and then the text, each ending in
  // CR LF; the grid shows the latest note.
  EXPECT_EQ(dir.read("Kestal_captured.txt"), "Sun\r\nEnter note here\r\nSun\r\nseen\r\n");
  Form38->Button4Click(Form38->Button4);  // notes do not depend on the day
  EXPECT_EQ(Grid()->Cells(1, 2), "seen");

  // An hour cell picks no object, so there is nothing to delete.
  ClickPlanCell(5, 2);
  EXPECT_EQ(Form38->Edit38->Text(), "");
  EXPECT_FALSE(Form38->Button9->Enabled());

  ClickPlanCell(1, 3);
  // The first answer is No: the question is asked with No as the default button, and the file
  // stays.
  dialogs->Answer(IDNO);
  Form38->Button9Click(Form38->Button9);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Text, "Are you sure that you want to delete all notes ?");
  EXPECT_EQ(Boxes()[0].Title, "Pls confirm");
  EXPECT_EQ(Boxes()[0].DefaultButton, IDNO);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "Kestal_captured.txt"));
  dialogs->Answer(IDYES);
  Form38->Button9Click(Form38->Button9);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "Kestal_captured.txt"));
  EXPECT_EQ(Grid()->Cells(1, 2), "");

  // A notes file that cannot be written is said so; the plan goes on.
  std::filesystem::create_directory(dir.path() / "Kestal_captured.txt");
  Form38->Button8Click(Form38->Button8);
  // The last message names the file.
  EXPECT_NE(BoxTexts().back().find("Kestal_captured.txt"), std::string::npos);
  EXPECT_EQ(Grid()->Cells(0, 1), "Moon");
}

TEST_F(PlanWindowTest, DriftScanFromThePlan) {
  OpenPlan();
  Form38->Button2Click(Form38->Button2);
  EXPECT_TRUE(Form40->Visible());
  TStringGrid* g = Form40->StringGrid1;
  EXPECT_EQ(g->Cells(0, 0), "Object");
  EXPECT_EQ(g->Cells(0, 1), "Moon");
  EXPECT_EQ(g->Cells(0, 6), "Sagittarius-A");
  // Each column heading gives the offset in minutes from the clock's 12:00 together with the
  // resulting time.
  EXPECT_EQ(g->Cells(1, 0), "+10min.(12:10:00)");
  EXPECT_EQ(g->Cells(6, 0), "+120min.(14:00:00)");
  // Cassiopeia is circumpolar at 52 N.
  EXPECT_TRUE(
      std::regex_match(g->Cells(3, 5), std::regex("[0-9]{3}\\.[0-9]{2} : [0-9]{2}\\.[0-9]{2}")));

  // Button2 hides the main window and changes its own caption; Button1 is off until the main
  // window is shown again.
  Form40->Button2Click(Form40->Button2);
  EXPECT_FALSE(Form1->Visible());
  EXPECT_EQ(Form40->Button2->Caption(), "Show main screen");
  EXPECT_FALSE(Form40->Button1->Enabled());
  Form40->Button2Click(Form40->Button2);
  EXPECT_TRUE(Form1->Visible());
  EXPECT_TRUE(Form40->Button1->Enabled());
  Form40->Button1Click(Form40->Button1);
  EXPECT_FALSE(Form40->Visible());
}

TEST_F(PlanWindowTest, TrackingPlanStepByStep) {
  OpenPlan();
  Form38->Button7Click(Form38->Button7);
  EXPECT_TRUE(Form41->Visible());
  // The table stays hidden until it is computed, and only the start-date picker is usable at
  // first.
  EXPECT_FALSE(Form41->StringGrid1->Visible());
  EXPECT_TRUE(Form41->CalendarPicker1->Enabled());
  EXPECT_FALSE(Form41->CalendarPicker2->Enabled());
  EXPECT_FALSE(Form41->ComboBox1->Enabled());
  EXPECT_FALSE(Form41->Button1->Enabled());

  // Sets the date and then calls the change handler, just as the picker's change event would.
  auto pick = [](TCalendarPicker* Picker, int Y, int M, int D, void (TForm41::*Handler)(TObject*)) {
    Picker->SetDate(EncodeDate(Y, M, D));
    (Form41->*Handler)(Picker);
  };
  pick(Form41->CalendarPicker1, 2024, 1, 15, &TForm41::CalendarPicker1Change);
  EXPECT_FALSE(Form41->CalendarPicker1->Enabled());
  EXPECT_TRUE(Form41->CalendarPicker2->Enabled());
  // A stop date before the start date is refused, and the form returns to picking a start date.
  pick(Form41->CalendarPicker2, 2024, 1, 14, &TForm41::CalendarPicker2Change);
  EXPECT_EQ(BoxTexts().back(), " ERROR : Stop Date must be after Start date");
  EXPECT_TRUE(Form41->CalendarPicker1->Enabled());
  EXPECT_FALSE(Form41->ComboBox1->Enabled());

  pick(Form41->CalendarPicker1, 2024, 1, 1, &TForm41::CalendarPicker1Change);
  pick(Form41->CalendarPicker2, 2024, 12, 31, &TForm41::CalendarPicker2Change);  // 366 days
  EXPECT_EQ(BoxTexts().back(), " ERROR : Max 1 year time window allowed");

  pick(Form41->CalendarPicker1, 2024, 1, 15, &TForm41::CalendarPicker1Change);
  // A start and stop on the same day is accepted and opens the interval choice.
  pick(Form41->CalendarPicker2, 2024, 1, 15, &TForm41::CalendarPicker2Change);
  EXPECT_TRUE(Form41->ComboBox1->Enabled());
  // Item 0 is refused with a message, and the choice stays open.
  Form41->ComboBox1->SetItemIndex(0);
  Form41->ComboBox1Change(Form41->ComboBox1);
  EXPECT_EQ(BoxTexts().back(), "ERROR: Please use dropdown menu");
  EXPECT_TRUE(Form41->ComboBox1->Enabled());
  // Item 5 means 60 minutes: one day at one row per hour gives 24 rows.
  Form41->ComboBox1->SetItemIndex(5);
  Form41->ComboBox1Change(Form41->ComboBox1);
  EXPECT_EQ(Form41->IntervalMinutes, 60);
  EXPECT_EQ(Form41->RowCount, 24);
  EXPECT_TRUE(Form41->Button1->Enabled());
  EXPECT_FALSE(Form41->ComboBox1->Enabled());

  Form41->Button1Click(Form41->Button1);
  TStringGrid* g = Form41->StringGrid1;
  EXPECT_TRUE(g->Visible());
  // 25 rows: the header and the 24 hours from 00:00 to 23:00.
  ASSERT_EQ(g->RowCount(), 25);
  EXPECT_EQ(g->Cells(0, 0), "Local time");
  EXPECT_EQ(g->Cells(6, 0), "Sgr-A*");
  EXPECT_EQ(g->ColWidths(0), 190);
  EXPECT_EQ(g->Cells(0, 1), "Mon Jan 15 00:00:00 2024");
  EXPECT_EQ(g->Cells(0, 24), "Mon Jan 15 23:00:00 2024");
  EXPECT_EQ(Form41->Label4->Caption(), "Local time = UTC+00:00");
  EXPECT_TRUE(std::regex_match(g->Cells(5, 1), std::regex("[0-9]+ : [0-9]+")));
  for (int r = 1; r <= 24; ++r)
    EXPECT_TRUE(std::regex_match(g->Cells(2, r), std::regex("-|[0-9]+ : -?[0-9]+")));
  EXPECT_TRUE(Form41->CalendarPicker1->Enabled());
  EXPECT_FALSE(Form41->Button1->Enabled());

  // A new plan: the table of the dates before goes with the new start date; the interval
  // chosen before is kept when "Select interval" is chosen.
  pick(Form41->CalendarPicker1, 2025, 1, 1, &TForm41::CalendarPicker1Change);
  EXPECT_FALSE(g->Visible());
  EXPECT_EQ(g->Cells(0, 1), "");
  EXPECT_EQ(Form41->Label4->Caption(), "");
  pick(Form41->CalendarPicker2, 2025, 12, 31, &TForm41::CalendarPicker2Change);
  // Item 1 gives one row per minute: 2025 has 365 × 24 × 60 = 525600 minutes, plus the header
  // makes 525601 rows.
  Form41->ComboBox1->SetItemIndex(1);
  Form41->ComboBox1Change(Form41->ComboBox1);
  Form41->Button1Click(Form41->Button1);
  ASSERT_EQ(g->RowCount(), 525601);
  EXPECT_EQ(g->Cells(0, 525600), "Wed Dec 31 23:59:00 2025");

  // "Cancel", pressed while the year is computed, leaves an empty table and the window usable.
  pick(Form41->CalendarPicker1, 2025, 1, 1, &TForm41::CalendarPicker1Change);
  pick(Form41->CalendarPicker2, 2025, 12, 31, &TForm41::CalendarPicker2Change);
  Form41->ComboBox1->SetItemIndex(1);
  Form41->ComboBox1Change(Form41->ComboBox1);
  // The timer is meant to fire while Button1Click is still computing the year; it checks that
  // Cancel is shown and Close is off, then presses Cancel.
  TTimer press(nullptr);
  press.SetInterval(1);
  press.OnTimer = [&press](TObject*) {
    EXPECT_TRUE(Form41->Button3->Visible());
    EXPECT_FALSE(Form41->Button2->Enabled());
    Form41->Button3Click(Form41->Button3);
    press.SetEnabled(false);
  };
  press.SetEnabled(true);
  Form41->Button1Click(Form41->Button1);
  // After Cancel only the header row is left.
  EXPECT_EQ(g->RowCount(), 1);
  EXPECT_FALSE(Form41->Button3->Visible());
  EXPECT_TRUE(Form41->Button2->Enabled());
  EXPECT_TRUE(Form41->CalendarPicker1->Enabled());

  Form41->Button2Click(Form41->Button2);
  EXPECT_FALSE(Form41->Visible());
  EXPECT_TRUE(Form1->Visible());
}

TEST_F(PlanWindowTest, CulminationsOfTheSunAndAnObjectThatNeverRises) {
  OpenPlan();
  EXPECT_EQ(Form34->Edit1->Text(), CulminationTexts::NoDaylightSaving);
  EXPECT_EQ(Form34->Edit3->Text(), "Current time Zone Bias : 0 hours");
  Form1->Button32Click(Form1->Button32);
  Form34->Button2Click(Form34->Button2);
  TListView* list = Form34->ListView1;
  ASSERT_EQ(list->Columns()->Count(), 4);
  EXPECT_EQ(list->Columns()->Items(0)->Caption(), "Date Time ( UTC )");
  EXPECT_EQ(list->Columns()->Items(3)->Caption(), "Elevation  (Deg.)");
  // 30 rows, one per day, from Tue Jan 16 to Wed Feb 14; the clock stands at 12:00 on the 15th,
  // and the first row is the next day's.
  ASSERT_EQ(list->Items()->Count(), 30);
  EXPECT_EQ(list->Items()->Item(0)->Caption().substr(0, 13), "Tue Jan 16 11");
  EXPECT_TRUE(std::regex_match(list->Items()->Item(0)->SubItems()->Strings(1),
                               std::regex("1[78][0-9]\\.[0-9]{2}")));
  EXPECT_EQ(list->Items()->Item(29)->Caption().substr(0, 10), "Wed Feb 14");
  const String note =
      "Please note that above table is calculated assuming DST NOT ACTIVE (local time = UTC+00:00)";
  EXPECT_EQ(Form34->Label1->Caption(), note);

  // "PSR" waits for a pulsar picked in the main window, then searches for its position.
  EXPECT_FALSE(Form34->Button7->Enabled());
  TStrings* listed = Form1->ListBox1->Items();
  int pick = -1;
  for (int i = 0; i < listed->Count(); ++i)
    if (listed->Strings(i).find("J0332+5434") != String::npos) pick = i;
  ASSERT_GE(pick, 0);
  Form1->ListBox1->SetItemIndex(pick);
  Form1->ListBox1Click(Form1->ListBox1);
  // Picking the pulsar in the main window enables the PSR button and puts the pulsar's name on it.
  EXPECT_TRUE(Form34->Button7->Enabled());
  EXPECT_EQ(Form34->Button7->Caption(), "J0332+5434");
  Form34->Button7Click(Form34->Button7);
  EXPECT_EQ(list->Items()->Count(), 30);

  // With the site moved to latitude 70, the search behind Button6 lists nothing, reports that it
  // gave up, and keeps the note.
  Form1->Location.Latitude = 70;
  Form34->Button6Click(Form34->Button6);
  EXPECT_EQ(list->Items()->Count(), 0);
  EXPECT_EQ(BoxTexts().back(), CulminationTexts::GaveUp);
  EXPECT_EQ(Form34->Label1->Caption(), note);
}
