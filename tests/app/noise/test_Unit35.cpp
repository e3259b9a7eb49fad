// The sun-noise window driven as the user does: download from a loopback FTP server, the
// calculation on the list, then measurements saved, deleted, exported.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "CaptionFit.h"
#include "Dialogs.h"
#include "NetConfig.h"
#include "NoiseDatabase.h"
#include "NoisePlotLink.h"
#include "SunFluxList.h"
#include "SysUtils.h"
#include "TestServers.h"
#include "TestSupport.h"
#include "TimeZone.h"
#include "Unit1.h"
#include "Unit35.h"
#include "Unit36.h"
#include "support_noise.h"

namespace fs = std::filesystem;
using namespace SunNoiseWindowTexts;

namespace {

using noisetest::ProgramEnded;

const fs::path kRealList =
    testsupport::TestDataDir() / "noaa_rstn" / "rad_txt_layout_assembled_2025-02-20_21.txt";

// The real list dated Day (its date line, line 27, replaced): the clock stands at 2026 Dec 08.
std::string ListOf(const std::string& Day) {
  std::string list = testsupport::ReadFileBytes(kRealList);
  size_t at = 0;
  for (int line = 1; line < 27; ++line) at = list.find('\n', at) + 1;
  return list.replace(at, list.find('\n', at) - at, Day);
}

// Counts what the sun-noise window asks of the plot window.
struct TCountingPlot : TNoisePlotLink {
  int* Opened;
  int* Redrawn;
  TCountingPlot(int* O, int* R) : Opened(O), Redrawn(R) {}
  void OpenPlot() override { ++*Opened; }
  void RedrawShownSeries() override { ++*Redrawn; }
};

class SunNoiseWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    noisetest::FixSurroundings();
    NetConfig().FtpHost = "127.0.0.1";
    NetConfig().FtpPort = nettest::ClosedPort();
    SetNoisePlot(std::make_unique<TCountingPlot>(&Opened, &Redrawn));
  }
  void TearDown() override {
    SetNoisePlot(nullptr);
    SetNoiseFileFaultForTesting(nullptr);
    noisetest::CloseWindowsAndRestore();
  }
  // The main window and the two noise windows, with a 10 m2 aperture, Tsys 100 K at 1415 MHz.
  void Start() {
    Form1 = new TForm1(nullptr);
    Form35 = new TForm35(nullptr);
    Form36 = new TForm36(nullptr);
    Form1->Receiver.Frequency = 1415;
    Form1->Figures.EffectiveAperture = 10;
    Form1->Figures.Tsys = 100;
    Form1->Figures.AntennaGain = 30.5;
    dialogs->Clear();
  }
  void ServeRealList() {
    const fs::path root = dir.path() / "server";
    fs::create_directories(root / "pub/lists/radio");
    fs::copy_file(kRealList, root / "pub/lists/radio/rad.txt");
    Server = std::make_unique<nettest::TTestServer>(
        "ftp_server.py",
        std::vector<std::string>{root.string(), (dir.path() / "ftp.log").string()});
    NetConfig().FtpPort = Server->Port();
  }
  void ListOnFile(const std::string& Text) { dir.write("SunFlowNoaa.txt", Text); }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> t;
    for (const auto& b : dialogs->Boxes()) t.push_back(b.Text);
    return t;
  }
  // A successful calculation on the real list as today's, then the measured value typed.
  void CalculateAndType(const std::string& Measured, const std::string& Comment = "") {
    ListOnFile(ListOf("2026 Dec 08"));
    Form35->Button4Click(Form35->Button4);
    Form35->Edit4->SetText(Measured);
    Form35->Edit5->SetText(Comment);
    dialogs->Clear();
  }
  void Save(const std::string& Measured, const std::string& Comment = "") {
    Form35->Edit4->SetText(Measured);
    Form35->Edit5->SetText(Comment);
    Form35->Button5Click(Form35->Button5);
  }
  std::vector<std::string> Column(int Col) const {
    std::vector<std::string> c;
    for (int r = 2; r < 2 + NoiseRecordCount; ++r) c.push_back(Form35->StringGrid2->Cells(Col, r));
    return c;
  }

  testsupport::TempDir dir;
  TScopedDialogScript dialogs;
  std::unique_ptr<nettest::TTestServer> Server;
  int Opened = 0, Redrawn = 0;
};

}  // namespace

TEST_F(SunNoiseWindowTest, DownloadsTheListAndShowsTheSunYFactor) {
  ServeRealList();
  Start();
  EXPECT_FALSE(Form35->Button4->Enabled());  // no list on file yet
  EXPECT_EQ(Form35->Label1->Caption(),
            "Sun flux data downloaded from :  127.0.0.1/pub/lists/radio/rad.txt"
            "  ( -1 stands for  data not available )");
  // "CALCULATE Noise Y-Factor" takes the main window's frequency and opens the window.
  Form1->Edit4->SetText("1415");
  Form1->Figures.EffectiveAperture = 10;
  Form1->Figures.Tsys = 100;
  dialogs->Clear();
  Form1->Button30Click(Form1->Button30);
  EXPECT_TRUE(Form35->Visible());
  Form35->Button3Click(Form35->Button3);

  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  EXPECT_EQ(dir.read("SunFlowNoaa.txt"), testsupport::ReadFileBytes(kRealList));
  EXPECT_EQ(Form35->Button3->Caption(), "Download latest sun flow data and calculate sun noise ");
  EXPECT_TRUE(Form35->Button4->Enabled());
  EXPECT_TRUE(Form35->Visible());
  TStringGrid* g = Form35->StringGrid1;
  EXPECT_EQ(g->Cells(0, 0), "2025 Feb 21");
  EXPECT_EQ(g->Cells(1, 1), "Learmonth  ");
  EXPECT_EQ(g->Cells(9, 1), "Best set ");
  EXPECT_EQ(g->Cells(0, 2), "Mhz ");
  EXPECT_EQ(g->Cells(0, 6), " 1415     ");
  EXPECT_EQ(g->Cells(1, 3), "     30   ");
  EXPECT_EQ(g->Cells(9, 3), "30");
  EXPECT_EQ(g->Cells(9, 8), "-1");
  EXPECT_EQ(SunFluxTable[3][0], 132.0F);
  // 132 sfu at 1415 MHz: 1 320 000 Jy; Ta = 10 / 2760 x 1 320 000 = 4782.6 K; Y = 16.887 dB.
  EXPECT_EQ(Form35->Edit1->Text(), "1415");
  EXPECT_EQ(Form35->Edit2->Text(), "1320000");
  EXPECT_EQ(Form35->Edit3->Text(), "16.89");
  EXPECT_DOUBLE_EQ(SunFlux, 1.32e6);
  EXPECT_TRUE(Form35->Edit4->Enabled());
  EXPECT_TRUE(Form35->Edit5->Enabled());
}

TEST_F(SunNoiseWindowTest, AFailedDownloadSaysSoAndCalculatesOnTheOlderList) {
  ListOnFile(testsupport::ReadFileBytes(kRealList));
  Start();  // nothing listens on the configured port
  EXPECT_TRUE(Form35->Button4->Enabled());
  EXPECT_EQ(Form35->Button4->Caption(), "Calculate sun noise   ( with sun flow data on file )");
  Form35->Button3Click(Form35->Button3);
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0].rfind(SunNoiseTexts::FtpError, 0), 0u);
  EXPECT_GT(BoxTexts()[0].size(), std::string(SunNoiseTexts::FtpError).size());  // and why
  EXPECT_EQ(dir.read("SunFlowNoaa.txt"), testsupport::ReadFileBytes(kRealList));
  EXPECT_EQ(Form35->Button3->Caption(), "Download latest sun flow data and calculate sun noise ");
  EXPECT_EQ(Form35->Edit3->Text(), "16.89");
  // The figures are of that list, and the window says which day it is of.
  EXPECT_EQ(Form35->Label1->Caption(),
            "Sun flux data of 2025 Feb 21, NOT of today or yesterday, downloaded from :  "
            "127.0.0.1/pub/lists/radio/rad.txt  ( -1 stands for  data not available )");
}

// Without a list it can read, the window says why and closes; a list far beyond any genuine
// size is refused before it is read.
TEST_F(SunNoiseWindowTest, WithoutAListTheWindowCloses) {
  const struct {
    const char* Name;
    std::uintmax_t SparseSize;  // 0: no list on file
    std::string Message;
  } cases[] = {
      {"no list", 0, SunNoiseTexts::NoListFile},
      {"a list of 2 GB", std::uintmax_t{2} << 30,
       "Cannot read SunFlowNoaa.txt: it is larger than any file the program reads (more than 64 "
       "MB)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.SparseSize != 0) {
      ListOnFile(testsupport::ReadFileBytes(kRealList));
      std::filesystem::resize_file(dir.path() / "SunFlowNoaa.txt", c.SparseSize);
    }
    Start();
    Form35->Show();
    Form35->Button3Click(Form35->Button3);
    ASSERT_EQ(BoxTexts().size(), 2u);
    EXPECT_EQ(BoxTexts()[1], c.Message);
    EXPECT_FALSE(Form35->Visible());
    EXPECT_TRUE(Form35->Button4->Enabled());
    TearDown();
    SetUp();
  }
}

// A calculation that gives no result leaves none of the list before on screen: a refused list
// clears the grid and its caption too, a list without a result shows itself with no figures.
TEST_F(SunNoiseWindowTest, AListWithoutAResultClearsTheFiguresOfTheListBefore) {
  Start();
  const std::string from =
      "Sun flux data downloaded from :  127.0.0.1/pub/lists/radio/rad.txt"
      "  ( -1 stands for  data not available )";
  const auto lines = [] {
    std::vector<std::string> l;
    std::istringstream in(ListOf("2026 Dec 08"));
    for (std::string s; std::getline(in, s);) l.push_back(s);
    return l;
  }();
  const auto join = [](const std::vector<std::string>& L) {
    std::string s;
    for (const auto& l : L) s += l + "\n";
    return s;
  };
  auto allMissing = lines;
  for (size_t i = 27; i < 36; ++i) allMissing[i] = allMissing[i].substr(0, 8) + "       -1";
  auto twoReadings = allMissing;
  twoReadings[27] = lines[27];
  twoReadings[28] = lines[28];
  // The day's rows one line down, the last one lost: the date line is no row, and a list
  // without its 15400 MHz row is no list.
  auto shifted = lines;
  shifted.insert(shifted.begin() + 26, "");
  shifted.pop_back();
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> boxes;
    bool listShown;
  };
  const Case cases[] = {
      {"all missing",
       join(allMissing),
       {SunNoiseTexts::FewReadings, SunNoiseTexts::NotUpdated},
       true},
      {"two readings",
       join(twoReadings),
       {SunNoiseTexts::FewReadings, SunNoiseTexts::TooFewReadings},
       true},
      {"empty file",
       "",
       {std::string(SunNoiseTexts::BadFormat) + "\nIt has no column header line (\"Freq ...\")."},
       false},
      {"the day's rows shifted and cut",
       join(shifted),
       {std::string(SunNoiseTexts::BadFormat) +
        "\nIt ends after line 36, within the rows of 2026 Dec 08: the row of 15400 MHz and those "
        "after it are missing."},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CalculateAndType("10");
    ASSERT_EQ(Form35->Edit3->Text(), "16.89");
    ListOnFile(c.text);
    Form35->Button4Click(Form35->Button4);
    EXPECT_EQ(BoxTexts(), c.boxes);
    for (TEdit* e : {Form35->Edit1, Form35->Edit2, Form35->Edit3}) EXPECT_EQ(e->Text(), "");
    EXPECT_EQ(SunFlux, 0);
    EXPECT_EQ(SunYFactor, 0);
    EXPECT_EQ(Form35->StringGrid1->Cells(0, 0), c.listShown ? "2026 Dec 08" : "");
    EXPECT_EQ(Form35->StringGrid1->Cells(9, 5), c.listShown ? "-1" : "");
    if (!c.listShown) {
      EXPECT_EQ(Form35->Label1->Caption(), from);
    }
    // Nothing can be saved against these until a calculation succeeds again.
    EXPECT_FALSE(Form35->Edit4->Enabled());
    EXPECT_FALSE(Form35->ResultsValid());
    dialogs->Clear();
    Save("10");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{CalculateFirst});
    EXPECT_FALSE(fs::exists(dir.path() / "NoiseMeasurements.txt"));
  }
  // A blank line before the day's rows moves them, and they are read where they stand.
  auto blank = lines;
  blank.insert(blank.begin() + 26, "");
  ListOnFile(join(blank));
  dialogs->Clear();
  Form35->Button4Click(Form35->Button4);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  EXPECT_EQ(Form35->Edit3->Text(), "16.89");
  EXPECT_EQ(Form35->StringGrid1->Cells(0, 11), "15400     ");
}

TEST_F(SunNoiseWindowTest, MeasurementsAreSavedDeletedAndExported) {
  Start();
  CalculateAndType("10.2", "clear, calm");
  EXPECT_TRUE(Form35->Button5->Enabled());
  Form35->Button5Click(Form35->Button5);
  Save("11", "pasted\x1a");  // a Ctrl-Z would end the file for the reader
  Save("12.5", "after rain");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  EXPECT_EQ(NoiseRecordCount, 3);
  EXPECT_EQ(Form35->SampleCount, 4);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(Column(1), (std::vector<std::string>{"2026-12-08", "2026-12-08", "2026-12-08"}));
  EXPECT_EQ(Column(2)[0], "10:15:00");
  EXPECT_EQ(Column(6)[0], "1320000");
  EXPECT_EQ(Column(7)[0], "16.89");  // 16.8865 rounded, not cut
  EXPECT_EQ(Column(8), (std::vector<std::string>{"10.2", "11", "12.5"}));
  EXPECT_EQ(Column(10), (std::vector<std::string>{"clear, calm", "pasted ", "after rain"}));
  EXPECT_FLOAT_EQ(Form35->SampleFlux[1], 1320.0F);
  EXPECT_FLOAT_EQ(Form35->SampleMeasured[3], 12.5F);
  EXPECT_EQ(Form35->StringGrid2->RowCount(), 7);
  EXPECT_EQ(Redrawn, 3);  // an open plot shows each record saved

  // Delete row 2, keep the change.
  Form35->Edit6->SetText("2");
  dialogs->Answer(IDYES);
  Form35->Button7Click(Form35->Button7);
  ASSERT_EQ(dialogs->Boxes().size(), 1u);
  EXPECT_EQ(dialogs->Boxes()[0].Title, "Pls confirm");
  EXPECT_EQ(dialogs->Boxes()[0].DefaultButton, IDNO);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(Column(8), (std::vector<std::string>{"10.2", "12.5"}));
  EXPECT_TRUE(fs::exists(dir.path() / "OLD_NoiseMeasurements.txt"));
  EXPECT_EQ(Opened, 2);
  EXPECT_EQ(Redrawn, 5);

  // Delete row 1, then think better of it.
  dialogs->Clear();
  Form35->Edit6->SetText("1");
  dialogs->Answer(IDNO);
  Form35->Button7Click(Form35->Button7);
  EXPECT_EQ(Column(8), (std::vector<std::string>{"10.2", "12.5"}));
  EXPECT_FALSE(fs::exists(dir.path() / "OLD_NoiseMeasurements.txt"));

  // Export: named after today's date, the grid texts as shown.
  dialogs->Clear();
  Form35->Button9Click(Form35->Button9);
  EXPECT_EQ(BoxTexts(),
            std::vector<std::string>{"Data saved in the working folder as :    120826.csv"});
  const std::string csv = dir.read("120826.csv");
  EXPECT_EQ(
      csv.substr(0, csv.find("\r\n")),
      "#,Date,Hour,Frequency,Antenna Gain,Tsys,SFU,Expected Noise,Measured Noise,Delta,Comments");
  EXPECT_NE(csv.find("\r\n1,2026-12-08,10:15:00,1415,30.5,100,1320000,16.89,10.2"
                     ",6.687,\"clear, calm\"\r\n"),
            std::string::npos)
      << csv;

  // Delete all: Yes is the default; the database becomes the backup.
  dialogs->Clear();
  const std::string two = dir.read("NoiseMeasurements.txt");
  Form35->Button6Click(Form35->Button6);
  ASSERT_EQ(dialogs->Boxes().size(), 1u);
  EXPECT_EQ(dialogs->Boxes()[0].Title, "test title");
  EXPECT_EQ(dialogs->Boxes()[0].Buttons, (std::vector<int>{IDYES, IDNO, IDCANCEL}));
  EXPECT_EQ(NoiseRecordCount, 0);
  EXPECT_EQ(Form35->SampleCount, 1);
  EXPECT_EQ(Form35->StringGrid2->Cells(0, 2), "");
  EXPECT_EQ(Form35->StringGrid2->Cells(3, 1), "( Mhz )");
  EXPECT_EQ(dir.read("OLD_NoiseMeasurements.txt"), two);
  dialogs->Clear();
  Form35->Button10Click(Form35->Button10);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{NoDatabase});
}

TEST_F(SunNoiseWindowTest, SaveChecksTheMeasuredValue) {
  Start();
  CalculateAndType("1");
  SunYFactor = 3.25;
  Save("3.26");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{AboveExpected});
  EXPECT_FALSE(fs::exists(dir.path() / "NoiseMeasurements.txt"));  // not even created
  dialogs->Clear();
  Save("3.25");  // equal is accepted: delta 0
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  EXPECT_EQ(Column(9), std::vector<std::string>{"0"});

  // A write that fails keeps the database and says so.
  SetNoiseFileFaultForTesting([](const String& Step) { return Step == "write"; });
  const std::string one = dir.read("NoiseMeasurements.txt");
  Save("2");
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0].rfind("ERROR : The measurement could not be saved", 0), 0u);
  EXPECT_EQ(dir.read("NoiseMeasurements.txt"), one);
  EXPECT_EQ(NoiseRecordCount, 1);
  SetNoiseFileFaultForTesting(nullptr);

  // A new frequency on the main window: no saving against the old expected values.
  dialogs->Clear();
  Form1->Button47Click(Form1->Button47);
  Form1->Edit4->SetText("2800");
  Form1->Button30Click(Form1->Button30);
  EXPECT_FALSE(Form35->Edit4->Enabled());
  dialogs->Clear();
  Form35->Button5Click(Form35->Button5);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{CalculateFirst});
  EXPECT_EQ(NoiseRecordCount, 1);
}

// What the window shows is what it keeps: the frequency with the digits typed, one flux in the
// window, the grid and the export, and the expected noise compared at the digits shown.
TEST_F(SunNoiseWindowTest, WhatTheWindowShowsIsWhatItKeeps) {
  Start();
  Form1->Receiver.Frequency = 1296.1;
  CalculateAndType("1");
  EXPECT_EQ(Form35->Edit1->Text(), "1296.1");
  const std::string flux = Form35->Edit2->Text();
  const std::string expected = Form35->Edit3->Text();
  EXPECT_EQ(flux, std::to_string(std::lround(SunFlux)));
  EXPECT_NE(std::lround(SunFlux) % 10, 0) << "a flux of more than six digits to show";
  Save(expected, "as expected");  // the value shown, typed
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  EXPECT_EQ(Column(3), std::vector<std::string>{"1296.1"});
  EXPECT_EQ(Column(6), std::vector<std::string>{flux});
  EXPECT_EQ(Column(8), std::vector<std::string>{expected});
  EXPECT_EQ(Form35->SampleFrequency[1], 1296.1);
  Form35->Button9Click(Form35->Button9);
  EXPECT_NE(dir.read("120826.csv").find(",1296.1,30.5,100," + flux + ","), std::string::npos);
}

// Another copy of the program changes the database while this window shows it: a row is
// deleted only while the file holds it as shown, "No" takes back only this deletion, and a
// saved measurement takes the number after the file's last.
TEST_F(SunNoiseWindowTest, ChangesOfAnotherCopyAreNeitherConfusedNorUndone) {
  const auto database = [](const std::vector<std::string>& Comments) {
    std::string t;
    for (size_t i = 0; i < Comments.size(); ++i)
      for (const auto& l : NewNoiseRecord(static_cast<int>(i) + 1, "2026-12-01", "09:00:00", 1296,
                                          30, 90, 1e6, 10, 8.0F, Comments[i]))
        t += l + "\r\n";
    return t;
  };
  dir.write("NoiseMeasurements.txt", database({"c1", "c2", "c3", "c4", "c5"}));
  Start();
  ASSERT_EQ(NoiseRecordCount, 5);
  // Meanwhile the other copy deletes row 3: the window's row 5 is gone, its row 4 is "c5".
  dir.write("NoiseMeasurements.txt", database({"c1", "c2", "c4", "c5"}));
  Form35->Edit6->SetText("5");
  Form35->Button7Click(Form35->Button7);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                            "ERROR : The record could not be deleted: there is no row 5 any more: "
                            "NoiseMeasurements.txt was changed meanwhile (by another copy of the "
                            "program, or an editor). The window now shows it as it is."});
  EXPECT_EQ(dir.read("NoiseMeasurements.txt"), database({"c1", "c2", "c4", "c5"}));
  EXPECT_EQ(Column(10), (std::vector<std::string>{"c1", "c2", "c4", "c5"}));
  // Deleting row 2 while the other copy saves a measurement, then answering No: the row comes
  // back, and the other copy's measurement stays.
  dialogs->Clear();
  dir.write("NoiseMeasurements.txt", database({"c1", "c2", "c4", "c5"}));
  dialogs->OnBox = [&](const TMessageBoxRequest& Box) {
    if (Box.Text == ConfirmUpdate)
      dir.write("NoiseMeasurements.txt", database({"c1", "c4", "c5", "other"}));
  };
  dialogs->Answer(IDNO);
  Form35->Edit6->SetText("2");
  Form35->Button7Click(Form35->Button7);
  dialogs->OnBox = nullptr;
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{ConfirmUpdate});
  EXPECT_EQ(dir.read("NoiseMeasurements.txt"), database({"c1", "c2", "c4", "c5", "other"}));
  EXPECT_EQ(Column(10), (std::vector<std::string>{"c1", "c2", "c4", "c5", "other"}));
  // A save after the other copy saved once more: the next number of the file.
  CalculateAndType("1");
  dir.write("NoiseMeasurements.txt", database({"c1", "c2", "c4", "c5", "other", "other 2"}));
  Save("1", "mine");
  EXPECT_EQ(Column(0), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7"}));
  EXPECT_EQ(Column(10).back(), "mine");
}

// The line above the flux grid names the list's day, and says when it is not of today or
// yesterday; a measurement is then saved only when the user says so, told why (No is the
// default). A list of today or yesterday is used without a word.
TEST_F(SunNoiseWindowTest, AnOldListIsNamedAndAskedAboutBeforeASave) {
  const std::string from = "downloaded from :  127.0.0.1/pub/lists/radio/rad.txt"
                           "  ( -1 stands for  data not available )";
  const std::string old = std::string(OldListQuestion("2025 Feb 21"));
  const struct {
    const char* what;
    std::string list;
    std::string caption;
    std::vector<int> answers;  // to the question, if asked
    std::vector<std::string> boxes;
    int saved;
  } cases[] = {
      {"today's", ListOf("2026 Dec 08"), "Sun flux data of 2026 Dec 08, " + from, {}, {}, 1},
      {"yesterday's", ListOf("2026 Dec 07"), "Sun flux data of 2026 Dec 07, " + from, {}, {}, 1},
      {"21 months old, not saved",
       ListOf("2025 Feb 21"),
       "Sun flux data of 2025 Feb 21, NOT of today or yesterday, " + from,
       {IDNO},
       {old},
       0},
      {"21 months old, saved",
       ListOf("2025 Feb 21"),
       "Sun flux data of 2025 Feb 21, NOT of today or yesterday, " + from,
       {IDYES},
       {old},
       1},
      {"tomorrow's",
       ListOf("2026 Dec 09"),
       "Sun flux data of 2026 Dec 09, NOT of today or yesterday, " + from,
       {IDNO},
       {std::string(OldListQuestion("2026 Dec 09"))},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start();
    ListOnFile(c.list);
    Form35->Button4Click(Form35->Button4);
    EXPECT_EQ(Form35->Label1->Caption(), c.caption);
    dialogs->Clear();
    for (int a : c.answers) dialogs->Answer(a);
    const int before = NoiseRecordCount;
    Save("10");
    EXPECT_EQ(BoxTexts(), c.boxes);
    if (!c.boxes.empty()) {
      EXPECT_EQ(dialogs->Boxes()[0].Title, OldListTitle);
      EXPECT_EQ(dialogs->Boxes()[0].DefaultButton, IDNO);
    }
    EXPECT_EQ(NoiseRecordCount - before, c.saved);
    TearDown();
    SetUp();
  }
  // The longest caption, with the real server's name, lies within the window above the grid.
  NetConfig().FtpHost = "ftp.swpc.noaa.gov";
  Start();
  ListOnFile(ListOf("2025 Sep 21"));
  Form35->Button4Click(Form35->Button4);
  EXPECT_LE(Form35->Label1->Left() +
                testsupport::TextWidthIn(Form35->Label1, Form35->Label1->Caption()),
            Form35->StringGrid1->Left() + Form35->StringGrid1->Width());
}

TEST_F(SunNoiseWindowTest, EntryAndRowFieldsRefuseWhatIsNoNumber) {
  Start();
  CalculateAndType("1");
  wchar_t key = L'a';
  Form35->Edit4KeyPress(Form35->Edit4, key);
  EXPECT_EQ(key, 0);
  // Digits, the point, and keys that edit or select rather than type: backspace, Ctrl+A,
  // Ctrl+C, Ctrl+V, Ctrl+X, Ctrl+Z, Enter, Escape.
  for (wchar_t ok : {L'7', L'.', wchar_t(8), wchar_t(1), wchar_t(3), wchar_t(22), wchar_t(24),
                     wchar_t(26), wchar_t(13), wchar_t(27)}) {
    key = ok;
    Form35->Edit4KeyPress(Form35->Edit4, key);
    EXPECT_EQ(key, ok);
  }
  Form35->Edit4->SetText("1,5");
  Form35->Edit4->SetText("1e39");  // pasted: more than a single-precision sample holds
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                            NumeralsOnly, "ERROR: Measured noise: " + std::string(DecimalSeparator),
                            "ERROR: Measured noise: '1e39' is out of range (the value must be "
                            ">=-3.40282346638529E38 and <=3.40282346638529E38)"}));
  EXPECT_FALSE(Form35->Button5->Enabled());
  // Save refuses it too, through the same conversion, and writes nothing.
  dialogs->Clear();
  Form35->Button5->SetEnabled(true);
  Form35->Button5Click(Form35->Button5);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                            "ERROR: Measured noise: '1e39' is out of range (the value must be "
                            ">=-3.40282346638529E38 and <=3.40282346638529E38)"});
  EXPECT_FALSE(fs::exists(dir.path() / "NoiseMeasurements.txt"));

  // A number being typed waits without a word (a box would take the next key), and Save
  // waits with it; left unfinished, Save names it.
  dialogs->Clear();
  for (const char* typed : {"", ".", ".5", "", "1", "1e", "1e-", "1e-2"}) {
    SCOPED_TRACE(typed);
    Form35->Edit4->SetText(typed);
    double v = 0;
    EXPECT_EQ(Form35->Button5->Enabled(), CheckNumberText(typed, v) == TNumberCheck::Valid);
  }
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  Form35->Edit4->SetText(".");
  Form35->Button5Click(Form35->Button5);
  EXPECT_EQ(BoxTexts(),
            std::vector<std::string>{"ERROR: Measured noise: '.' is an incomplete number"});
  EXPECT_FALSE(fs::exists(dir.path() / "NoiseMeasurements.txt"));

  dialogs->Clear();
  Form35->Edit6->SetText("0");
  Form35->Button7Click(Form35->Button7);
  // No listed row, nothing, a pasted page of digits: the same message, never the text quoted.
  for (const std::string& row : {std::string("9"), std::string(), std::string(9000, '1')}) {
    Form35->Edit6->SetText(row);
    Form35->Button7Click(Form35->Button7);
    EXPECT_EQ(Form35->Edit6->Text(), "0");
  }
  const std::string noRow = std::string(InvalidRow) + ": the list has no row";
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{RowZero, noRow, noRow, noRow}));
}

TEST_F(SunNoiseWindowTest, ADamagedDatabaseListsItsSoundRecordsAndNamesTheBadOne) {
  String text;
  for (int n = 1; n <= 4; ++n) {
    TNoiseLines r = NewNoiseRecord(n, "2026-12-01", "09:00:0" + std::to_string(n), 1296, 30, 90,
                                   1e6, 10, 8.0F, "");
    if (n == 2) r[nlMeasured] = "8,5";
    for (const auto& l : r) text += l + "\n";
  }
  text += "\n";  // a blank line at the end is no record
  dir.write("NoiseMeasurements.txt", text);
  Form1 = new TForm1(nullptr);
  dialogs->Clear();
  Form35 = new TForm35(nullptr);
  const std::string notice =
      std::string(DamagedRecords) + "\nRecord 2 (lines 12-22): line 20 '8,5' is not a number.";
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{notice});
  EXPECT_EQ(NoiseRecordCount, 3);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"1", "3", "4"}));
  EXPECT_EQ(dir.read("NoiseMeasurements.txt"), text);

  // The number read in the "#" column is the record deleted; the notice comes once for the
  // whole deletion, its question and the reloads around it.
  dialogs->Clear();
  Form35->Edit6->SetText("3");
  dialogs->Answer(IDOK);
  dialogs->Answer(IDYES);
  Form35->Button7Click(Form35->Button7);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{notice, ConfirmUpdate}));
  EXPECT_EQ(Column(0), (std::vector<std::string>{"1", "3"}));
  EXPECT_EQ(Column(2), (std::vector<std::string>{"09:00:01", "09:00:04"}));
  // A row beyond them is refused naming the rows there are.
  dialogs->Clear();
  Form35->Edit6->SetText("7");
  Form35->Button7Click(Form35->Button7);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{std::string(InvalidRow) +
                                                 ": a number of the # column, from 1 to 3"});

  // Saving is not refused: the new record follows the last one.
  Form36 = new TForm36(nullptr);
  Form1->Receiver.Frequency = 1415;
  Form1->Figures.EffectiveAperture = 10;
  Form1->Figures.Tsys = 100;
  CalculateAndType("1");
  Save("1");
  EXPECT_EQ(Column(0), (std::vector<std::string>{"1", "3", "4"}));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{notice});
}

// A save shows the database as a reading of it would: after the saves, the grid, the plot's
// samples and the notice of damaged records are those of a reload. A save after the window's
// own reading does not read the database again; one after another program changed the file,
// or whose new lines are read otherwise than as one more record, reads it.
TEST_F(SunNoiseWindowTest, ASaveShowsWhatAReloadWould) {
  const auto text = [](std::vector<TNoiseLines> Records, const std::vector<std::string>& After) {
    std::string t;
    for (const auto& r : Records)
      for (const auto& l : r) t += l + "\r\n";
    for (const auto& l : After) t += l + "\r\n";
    return t;
  };
  const auto record = [](int N, const char* Measured = "8") {
    TNoiseLines r = NewNoiseRecord(N, "2026-12-01", "09:00:00", 1296, 30, 90, 1e6, 10, 8.0F, "c");
    r[nlMeasured] = Measured;
    return r;
  };
  const std::string two = text({record(1), record(2)}, {});
  const struct {
    const char* what;
    std::string file;
    std::string changed;  // what another program writes once the window has read the file
    int saves;
    bool reads;  // a save reads the database
    bool refused = false;
  } cases[] = {
      {"sound records", two, "", 2, false},
      {"a damaged record", text({record(1), record(2, "8,5"), record(3)}, {}), "", 2, false},
      {"changed by another program", two, text({record(1)}, {}), 2, true},
      {"the last line without its line end", two.substr(0, two.size() - 2), "", 2, true},
      // Lines that the record number after them would make a record "7" in the reading: the
      // new record would be no record of its own, so the save is refused and the file stays.
      {"last lines that the new number would complete",
       text({record(1)}, {"junk", "junk", "7", "d", "t", "1", "1", "1", "1", "1", "1", "1.5"}), "",
       1, true, true},
  };
  const std::string refused =
      "ERROR : The measurement could not be saved in NoiseMeasurements.txt: the lines at its end "
      "from '7' on form no whole record, and the new record would be read with them as one. "
      "Please repair the file first.";
  // What the window shows: every grid cell, the samples and the counts.
  const auto shown = [] {
    std::vector<std::string> s;
    TStringGrid* g = Form35->StringGrid2;
    for (int r = 0; r < g->RowCount(); ++r) {
      std::string row;
      for (int c = 0; c < g->ColCount(); ++c) row += g->Cells(c, r) + "|";
      s.push_back(row);
    }
    for (size_t k = 0; k < Form35->SampleFrequency.size(); ++k) {
      std::ostringstream sample;
      sample.precision(17);
      sample << Form35->SampleFrequency.at(k) << " ";
      for (const auto* v : {&Form35->SampleGain, &Form35->SampleTsys, &Form35->SampleFlux,
                            &Form35->SampleMeasured, &Form35->SampleExpected, &Form35->SampleDelta})
        sample << v->at(k) << " ";
      s.push_back(sample.str() + Form35->SampleDate.at(k) + "|" + Form35->SampleComment.at(k));
    }
    s.push_back(std::to_string(NoiseRecordCount) + " " + std::to_string(Form35->SampleCount));
    return s;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("NoiseMeasurements.txt", c.file);
    Start();
    CalculateAndType("1");
    if (!c.changed.empty()) dir.write("NoiseMeasurements.txt", c.changed);
    if (!c.reads) SetNoiseFileFaultForTesting([](const String& Step) { return Step == "read"; });
    for (int n = 1; n <= c.saves; ++n) {
      dialogs->Clear();
      Save(std::to_string(n), "save " + std::to_string(n));
    }
    SetNoiseFileFaultForTesting(nullptr);
    const auto saved = shown();
    const auto told = BoxTexts();
    dialogs->Clear();
    Form35->LoadNoiseDatabase();
    EXPECT_EQ(saved, shown());
    if (c.refused) {
      EXPECT_EQ(told, std::vector<std::string>{refused});
      EXPECT_EQ(dir.read("NoiseMeasurements.txt"), c.file);
    } else {
      EXPECT_EQ(told, BoxTexts());
    }
    TearDown();
    SetUp();
  }
}

TEST_F(SunNoiseWindowTest, HidesAndShowsTheMainWindowAndCloses) {
  Start();
  Form1->Show();
  Form35->Show();
  Form35->Edit6->SetText("3");
  Form35->Button8Click(Form35->Button8);
  EXPECT_FALSE(Form1->Visible());
  EXPECT_EQ(Form35->Button8->Caption(), "Show main screen");
  EXPECT_FALSE(Form35->Button1->Enabled());
  Form35->Button8Click(Form35->Button8);
  EXPECT_TRUE(Form1->Visible());
  EXPECT_EQ(Form35->Button8->Caption(), "Hide main screen");
  EXPECT_TRUE(Form35->Button1->Enabled());
  Form35->Button1Click(Form35->Button1);
  EXPECT_FALSE(Form35->Visible());
  EXPECT_EQ(Form35->Edit6->Text(), "0");
}

// No fixed limit of 4999 records: every record is listed and sampled.
TEST_F(SunNoiseWindowTest, LoadsMoreRecordsThanTheOldArraysHeld) {
  const int n = 6000;
  String text;
  for (int k = 1; k <= n; ++k)
    for (const auto& l : NewNoiseRecord(k, "2026-12-01", "09:00:00", 1296, 30, 90, 1e6, 10,
                                        static_cast<float>(k % 10), "c" + std::to_string(k)))
      text += l + "\r\n";
  dir.write("NoiseMeasurements.txt", text);
  Start();
  EXPECT_EQ(NoiseRecordCount, n);
  EXPECT_EQ(Form35->SampleCount, n + 1);
  EXPECT_EQ(Form35->StringGrid2->RowCount(), n + 4);
  EXPECT_EQ(Form35->StringGrid2->Cells(0, n + 1), "6000");
  EXPECT_EQ(Form35->SampleComment[n], "c6000");
  EXPECT_FLOAT_EQ(Form35->SampleMeasured[5999], 9.0F);
}
