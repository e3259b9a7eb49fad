// The files the user keeps, through every writer of the program: none writes back less than the
// file holds where its reading stops early, and every failed write names the system's reason.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "CatalogueUpdate.h"
#include "FTPClient.h"
#include "NetConfig.h"
#include "NoiseDatabase.h"
#include "NoiseRows.h"
#include "Planning.h"
#include "ProgramUpdate.h"
#include "SunFluxDownload.h"
#include "TestServers.h"
#include "Unit35.h"
#include "Unit38.h"
#include "Unit4.h"
#include "support_mainwin.h"
#include "support_services.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> SmallCatalogue = {
    "J0332+5434;53.247;54.579;0.714520;26.76;6.6;1500;203;1.0;5.53e+06;",
};

// A saved location: its name line, then its nine lines.
std::vector<std::string> SavedLocation(const std::string& Name) {
  std::vector<std::string> lines = {Name + "                 51.4791     -0.0015"};
  for (const char* l : {"51", "28", "45", "N", "0", "0", "5", "W", "IO91XL00"}) lines.push_back(l);
  return lines;
}

// A configuration with three saved locations; Second names the second one.
std::string ConfigWithLocations(const std::string& Second) {
  std::vector<std::string> locations;
  for (const std::string& name : {std::string("Home"), Second, std::string("Field")})
    for (const std::string& line : SavedLocation(name)) locations.push_back(line);
  return ConfigText(ConfigLines("DP", locations));
}

// The eleven lines of noise record Number, each ended by CR LF, its comment as given.
std::string NoiseRecordText(int Number, const std::string& Comment = "clear sky") {
  TNoiseLines lines =
      NewNoiseRecord(Number, "2024-01-15", "12:00:00", 1420, 30, 100, 1e6, 10, 9.5F, "");
  lines[nlComment] = Comment;
  std::string text;
  for (const String& line : lines) text += line + "\r\n";
  return text;
}

// The 25 lines of a radio horizon; line Line (1-based) ends with Tail.
std::string HorizonText(int Line = 0, const std::string& Tail = "") {
  std::string text;
  for (int i = 1; i <= 25; ++i)
    text += std::to_string(i <= 13 ? (i - 1) * 30 : 5) + (i == Line ? Tail : "") + "\r\n";
  return text;
}

// The line (1-based) of the first byte 26 in Text.
int LineOfByte26(const std::string& Text) {
  return 1 + static_cast<int>(std::count(Text.begin(), Text.begin() + Text.find('\x1a'), '\n'));
}

}  // namespace

class UserFilesTest : public MainWindowTest {
protected:
  // A writer that tells the user only through message boxes and exceptions.
  static std::function<std::string()> Quiet(const std::function<void()>& Write) {
    return [Write] {
      Write();
      return std::string();
    };
  }
  // What the user is told while Write runs: the message boxes it shows, then the message of an
  // exception it raises (which the error box shows), or the text it returns.
  std::vector<std::string> Told(const std::function<std::string()>& Write) {
    dialogs->Clear();
    std::string result;
    try {
      result = Write();
    } catch (const Exception& e) {
      result = e.Message;
    }
    std::vector<std::string> told = BoxTexts();
    if (!result.empty()) told.push_back(result);
    dialogs->Clear();
    return told;
  }
  // The windows closed, the surroundings of a new start set.
  void Restart() {
    MainWindowTest::TearDown();
    MainWindowTest::SetUp();
  }
  // Saves a location named Home through the location dialog, as its Save button does.
  static void SaveLocation() {
    Type(Form4->Edit1, "Home");
    Form4->Button2Click(Form4->Button2);
  }

  const TKeptNetConfig keptNetConfig;
};

// Where the reading of a file stops at a byte 26 before its end, no writer writes the file
// back from what that reading took, nor puts lines behind it that no reading would reach:
// each refuses, naming the line, and the file stays as it was.
TEST_F(UserFilesTest, NoWriterDropsWhatFollowsAByte26) {
  const std::string stops = "its reading stops at a Ctrl-Z character (byte 26) in line ";
  const std::string repair = ". Please repair the file first.";
  const std::string config = ConfigWithLocations("Hill\x1atop");
  const std::string notes = "Sun\r\nseen\r\nMoon\x1a\r\nlater\r\nVela\r\nfaint\r\n";
  const std::string noise =
      NoiseRecordText(1) + NoiseRecordText(2, "cloudy\x1a then clear") + NoiseRecordText(3);
  const std::string horizon = HorizonText(14, "\x1a");
  const struct {
    const char* what;
    const char* file;
    std::string bytes;
    std::function<std::string()> write;
    std::string loss;     // what the refusal says the write would lose
    std::string opening;  // the writer's words before the reason
  } cases[] = {
      {"SAVE, which keeps the saved locations", ConfigFileName, config,
       Quiet([] { Form1->Button3Click(Form1->Button3); }),
       "the lines from there on, saved locations among them, would be lost",
       "Cannot write KestalDB.txt: "},
      {"a location saved by the location dialog", ConfigFileName, config,
       Quiet([] { SaveLocation(); }), "the new location would never be read",
       "Cannot write KestalDB.txt: "},
      {"the radio horizon", HorizonFileName, horizon,
       Quiet([] { Form38->Button5Click(Form38->Button5); }),
       "the lines from there on would be lost; the radio horizon was not saved",
       "Cannot write Kestal_horizon.txt: "},
      {"a note", NotesFileName, notes, Quiet([] { AppendNote(NotesFileName, "Crab", "seen"); }),
       "the note would never be read; the note was not recorded",
       "Cannot write Kestal_captured.txt: "},
      {"a noise record", kNoiseDatabaseFile, noise, Quiet([] {
         AppendNoiseRecord(
             NewNoiseRecord(4, "2024-01-15", "13:00:00", 1420, 30, 100, 1e6, 10, 9.5F, ""));
       }),
       "the new record would never be read",
       "ERROR : The measurement could not be saved in NoiseMeasurements.txt: "},
      {"a noise record deleted", kNoiseDatabaseFile, noise,
       Quiet([] { testsupport::DeleteNoiseRow(1); }), "the records from there on would be lost",
       "ERROR : The record could not be deleted: NoiseMeasurements.txt: "},
  };
  dir.write("ATNF.csv", CatalogueText(SmallCatalogue));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write(ConfigFileName, ConfigText(ConfigLines()));
    dir.write(c.file, c.bytes);
    Start();
    const std::string expected =
        c.opening + stops + std::to_string(LineOfByte26(c.bytes)) + ", so " + c.loss + repair;
    EXPECT_EQ(Told(c.write), std::vector<std::string>{expected});
    EXPECT_TRUE(dir.read(c.file) == c.bytes);
    Restart();
    fs::remove(dir.path() / c.file);
  }
}

// Every writer of a file the program keeps, on a disk that refuses the write: the message names
// the file and the system's reason, and the file stays as it was.
TEST_F(UserFilesTest, EveryFailedWriteNamesTheSystemsReason) {
  namespace cu = CatalogueUpdate;
  namespace pu = ProgramUpdate;
  const std::string reason = "File too large";  // what the system says past the size limit
  const std::string list = testsupport::ReadFileBytes(testsupport::TestDataDir() / "noaa_rstn" /
                                                      "rad_txt_layout_assembled_2025-02-20_21.txt");
  const std::string notes = "Sun\r\nseen\r\nVela\r\nfaint\r\n";
  const std::string noise = NoiseRecordText(1) + NoiseRecordText(2);

  // The stand-ins for the sites the downloads fetch from.
  TCannedService web;
  web.Route(cu::StartPagePath, {{200, "<p>Catalogue Version: 2.6.4</p>\r\n"}});
  web.Route(pu::VersionPagePath, {{200, std::string(6000, 'x')}});
  NetConfig().CatalogueURL = web.BaseUrl();
  NetConfig().VersionURL = web.BaseUrl();
  const fs::path ftpRoot = dir.path() / "ftp";
  fs::create_directories(ftpRoot / "pub/lists/radio");
  std::ofstream(ftpRoot / "pub/lists/radio/rad.txt", std::ios::binary) << list;
  const nettest::TTestServer ftp("ftp_server.py",
                                 {ftpRoot.string(), (dir.path() / "ftp.log").string()});
  NetConfig().FtpHost = "127.0.0.1";
  NetConfig().FtpPort = ftp.Port();
  TFTPClient ftpClient(nullptr);

  const struct {
    const char* what;
    const char* file;  // the file the writer replaces or appends to, when it exists before
    std::string bytes;
    std::function<std::string()> write;
    std::string message;  // with "<reason>" for the system's reason
  } cases[] = {
      {"SAVE", ConfigFileName, ConfigText(ConfigLines()),
       Quiet([] { Form1->Button3Click(Form1->Button3); }), "Cannot write KestalDB.txt: <reason>"},
      {"a location saved by the location dialog", ConfigFileName, ConfigText(ConfigLines()),
       Quiet([] { SaveLocation(); }), "Cannot write KestalDB.txt: <reason>"},
      {"the radio horizon", HorizonFileName, HorizonText(),
       Quiet([] { Form38->Button5Click(Form38->Button5); }),
       "Cannot write Kestal_horizon.txt: <reason>; the radio horizon was not saved"},
      {"a note", NotesFileName, notes, Quiet([] { AppendNote(NotesFileName, "Crab", "seen"); }),
       "Cannot write Kestal_captured.txt: <reason>; the note was not recorded"},
      {"a noise record", kNoiseDatabaseFile, noise, Quiet([] {
         AppendNoiseRecord(
             NewNoiseRecord(3, "2024-01-15", "13:00:00", 1420, 30, 100, 1e6, 10, 9.5F, ""));
       }),
       "ERROR : The measurement could not be saved in NoiseMeasurements.txt: <reason>. Nothing "
       "was written."},
      {"a noise record deleted", kNoiseDatabaseFile, noise,
       Quiet([] { testsupport::DeleteNoiseRow(1); }),
       "ERROR : The record could not be deleted: NoiseMeasurements.txt: <reason>"},
      {"the measurements exported", kNoiseDatabaseFile, noise,
       Quiet([] { Form35->Button9Click(Form35->Button9); }),
       "ERROR : Cannot write 011524.csv: <reason>"},
      {"the solar flux list downloaded", kSunFluxListFile, list,
       [&ftpClient] { return DownloadSunFluxList(ftpClient); },
       "Cannot write SunFlowNoaa.txt: <reason>"},
      {"a catalogue downloaded", CatalogueFileName, CatalogueText(SmallCatalogue),
       [] {
         return cu::InstallReply(
             CatalogueReply({"J0001+0001;10.0;20.0;0.5;30.0;5.0;12.0;3.0;1.0;1.0e+06;"}), "2.6.4",
             "2.6.3");
       },
       "Cannot write ATNFNew.txt: <reason>"},
      {"the catalogue's version page", CatalogueFileName, CatalogueText(SmallCatalogue),
       Quiet([] { Form1->Button46Click(Form1->Button46); }),
       "Error: Cannot write VersionPage.txt: <reason>"},
      {"the program's version page", CatalogueFileName, CatalogueText(SmallCatalogue),
       Quiet([] { InvokeEvent(Form1->Button35->OnClick, Form1->Button35); }),
       "Cannot write Release.txt: <reason>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("ATNF.csv", CatalogueText(SmallCatalogue));
    dir.write(ConfigFileName, ConfigText(ConfigLines()));
    dir.write(c.file, c.bytes);
    Start();
    std::vector<std::string> told;
    {
      const testsupport::FileSizeLimit disk(16);
      told = Told(c.write);
    }
    std::string expected = c.message;
    expected.replace(expected.find("<reason>"), 8, reason);
    EXPECT_TRUE(std::find(told.begin(), told.end(), expected) != told.end())
        << "told " << ::testing::PrintToString(told) << ", not " << expected;
    EXPECT_TRUE(dir.read(c.file) == c.bytes);
    Restart();
    fs::remove(dir.path() / c.file);
  }
}
