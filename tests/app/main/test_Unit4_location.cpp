// The observer location dialog: the three notations, confirm, save, choose and reset, against
// the configuration file in a fresh folder.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include <rapidcheck/gtest.h>

#include "../core/support_gridcells.h"
#include "PeakMemory.h"
#include "DefaultSystem.h"
#include "GridLocator.h"
#include "InputNumbers.h"
#include "LocationRecord.h"
#include "SysUtils.h"
#include "TextFile.h"
#include "Unit1Config.h"
#include "Unit4.h"
#include "UserTyping.h"
#include "support_mainwin.h"

namespace {

const std::vector<std::string> SmallCatalogue = {
    "J0332+5434;53.247;54.579;0.714520;26.76;6.6;1500;203;1.0;5.53e+06;",
};
const std::string DecimalText = "ERROR: Latitude: Please use . as decimal separator";

// The position and its parts, as a record holds them.
std::vector<double> Numbers(const TLocationRecord& R) {
  return {R.Latitude,    R.Longitude,    R.LatitudeDeg,  R.LatitudeMin,
          R.LatitudeSec, R.LongitudeDeg, R.LongitudeMin, R.LongitudeSec};
}

// The position that a record's parts and letters give.
double LatitudeOfParts(const TLocationRecord& R) {
  return (R.NorthSouth == "S" ? -1 : 1) *
         (R.LatitudeDeg + R.LatitudeMin / 60 + R.LatitudeSec / 3600);
}
double LongitudeOfParts(const TLocationRecord& R) {
  return (R.EastWest == "W" ? -1 : 1) *
         (R.LongitudeDeg + R.LongitudeMin / 60 + R.LongitudeSec / 3600);
}

std::vector<std::string> Entries() {
  std::vector<std::string> e;
  for (int i = 0; i < Form4->ListBox1->Count(); ++i)
    e.push_back(Form4->ListBox1->Items()->Strings(i));
  return e;
}

}  // namespace

class LocationTest : public MainWindowTest {
protected:
  void StartConfigured(const std::vector<std::string>& Locations = {}) {
    dir.write("ATNF.csv", CatalogueText(SmallCatalogue));
    dir.write("KestalDB.txt", ConfigText(ConfigLines("DP", Locations)));
    Start();
    Form1->Button26Click(Form1->Button26);
    dialogs->Clear();
  }
  std::vector<String> FileLines() { return SplitTextLines(dir.read("KestalDB.txt")); }
  std::vector<String> SavedLines() {
    const auto lines = FileLines();
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == "KESTAL LOCATIONS :")
        return {lines.begin() + static_cast<long>(i) + 1, lines.end()};
    return {};
  }
  // Lets the window system deliver what is waiting (focus changes).
  static void Pump() {
    for (int i = 0; i < 3; ++i) Application->ProcessMessages();
  }
  // Confirms a decimal position and saves it under Name.
  void SaveDecimal(const std::string& Name, const std::string& Lat, const std::string& Lon) {
    Form4->RadioButton3->Click();
    Type(Form4->Edit11, Lat);
    Type(Form4->Edit12, Lon);
    Form4->Button6->Click();
    Type(Form4->Edit1, Name);
    Form4->Button2->Click();
  }
};

TEST_F(LocationTest, OpeningSavesTheSettingsAndShowsThePosition) {
  StartConfigured();
  EXPECT_TRUE(Form4->Visible());
  EXPECT_FALSE(Form4->Button1->Enabled());  // until a saved location is chosen
  EXPECT_EQ(Form4->Edit31->Text(), "52");
  EXPECT_EQ(Form4->Edit32->Text(), "6");
  EXPECT_EQ(Form4->Edit35->Text(), "5");
  EXPECT_EQ(Form4->Edit4->Text(), "JO22CC00");
  EXPECT_EQ(Form4->Edit1->Text(), "Enter Location");
  EXPECT_EQ(Form4->Edit11->Text(), "52.1000");
  EXPECT_DOUBLE_EQ(Form1->Location.Latitude, 52.1);
  EXPECT_EQ(Entries(), std::vector<std::string>{""});  // no record yet: the empty entry
  EXPECT_TRUE(Boxes().empty());
}

// The stored hemisphere letters appear on the buttons and the position keeps its sign, on
// every opening; opening changes nothing of the stored position. Parts a file holds out of
// range are shown as they are and refused only when the position is confirmed.
TEST_F(LocationTest, OpeningKeepsTheStoredPosition) {
  struct Case {
    const char* what;
    std::vector<std::pair<size_t, const char*>> lines;  // 0-based line, text
    const char* northSouth;
    const char* eastWest;
    std::vector<std::string> confirmed;  // the messages of Confirm in degrees-minutes-seconds
  };
  const Case cases[] = {
      {"southern and western",
       {{2, "-33.8689"},
        {3, "-70.5"},
        {4, "33"},
        {5, "52"},
        {6, "8"},
        {7, "S"},
        {8, "70"},
        {9, "30"},
        {10, "0"},
        {11, "W"}},
       "S",
       "W",
       {}},
      {"minutes below 0",
       {{2, "45.05"}, {4, "45"}, {5, "-3"}, {6, "0"}},
       "N",
       "E",
       {"Latitude minutes: Must be >= 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("ATNF.csv", CatalogueText(SmallCatalogue));
    auto lines = ConfigLines();
    for (const auto& [line, text] : c.lines) lines[line] = text;
    dir.write("KestalDB.txt", ConfigText(lines));
    Start();
    const TLocationRecord stored = Form1->Location;
    for (int opening = 0; opening < 3; ++opening) {
      SCOPED_TRACE(opening);
      Form1->Button26Click(nullptr);
      EXPECT_EQ(Form4->Button23->Caption(), c.northSouth);
      EXPECT_EQ(Form4->Button24->Caption(), c.eastWest);
      EXPECT_EQ(Numbers(Form1->Location), Numbers(stored));
      EXPECT_EQ(Form1->Location.NorthSouth, c.northSouth);
      EXPECT_EQ(Form1->Location.EastWest, c.eastWest);
      EXPECT_EQ(Form4->Edit34->Text(), FormatFloat("00.0000", stored.Latitude));
      EXPECT_TRUE(Boxes().empty());
      Form4->Hide();
    }
    Form1->Button26Click(nullptr);
    Form4->RadioButton1->Click();
    Form4->Button4->Click();
    EXPECT_EQ(BoxTexts(), c.confirmed);
    EXPECT_EQ(Form4->Button2->Enabled(), c.confirmed.empty());
    TearDown();
    SetUp();
  }
}

TEST_F(LocationTest, DegreesMinutesSeconds) {
  StartConfigured();
  Form4->RadioButton1->Click();
  EXPECT_TRUE(Form4->Edit31->Enabled());
  EXPECT_FALSE(Form4->Edit11->Enabled());
  EXPECT_FALSE(Form4->Button2->Enabled());
  Type(Form4->Edit31, "45");
  Type(Form4->Edit32, "30");
  Type(Form4->Edit33, "36");
  EXPECT_DOUBLE_EQ(Form4->Entered().Latitude, 45.51);
  EXPECT_EQ(Form4->Edit34->Text(), "45.5100");

  // The hemisphere button flips letter and sign together; editing a part afterwards keeps the
  // south.
  Form4->Button23->Click();
  EXPECT_EQ(Form4->Entered().NorthSouth, "S");
  EXPECT_DOUBLE_EQ(Form4->Entered().Latitude, -45.51);
  Type(Form4->Edit33, "0");
  EXPECT_EQ(Form4->Entered().Latitude, -45.5);
  EXPECT_EQ(Form4->Edit34->Text(), "-45.5000");
  Form4->Button23->Click();
  EXPECT_EQ(Form4->Entered().Latitude, 45.5);

  // Longitude; then the locator follows.
  Type(Form4->Edit35, "6");
  Type(Form4->Edit36, "23");
  Type(Form4->Edit37, "45");
  EXPECT_NEAR(Form4->Entered().Longitude, 6 + 23 / 60.0 + 45 / 3600.0, 1e-12);
  EXPECT_EQ(Form4->Edit2->Text(), "JN35EM70");

  // A text that can still become a number waits for more keystrokes; leaving the field with it
  // is the conversion error naming the field and what is wrong. The part keeps its value.
  dialogs->Clear();
  for (const auto& [text, left] : {std::pair{"-", "Latitude minutes: '-' is an incomplete number"},
                                   {"+.", "Latitude minutes: '+.' is an incomplete number"},
                                   {"", "Latitude minutes: the number is missing"}}) {
    SCOPED_TRACE(text);
    EXPECT_NO_THROW(Type(Form4->Edit32, text));
    EXPECT_TRUE(Boxes().empty());
    try {
      Form4->PartFieldExit(Form4->Edit32);
      ADD_FAILURE() << "left with an unfinished number";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.what(), std::string(left));
    }
    EXPECT_EQ(Form4->Entered().LatitudeMin, 30);
  }
  Type(Form4->Edit32, "30");

  // A part that is no number is the conversion error naming the field.
  EXPECT_THROW(Type(Form4->Edit32, "3O"), EConvertError);

  // Out of range: the message naming the part, or the coordinate its parts pass the limit of,
  // and nothing else.
  struct Case {
    TEdit* field;
    const char* text;
    const char* message;
  };
  for (const Case& c :
       {Case{Form4->Edit31, "91", "Latitude degrees: Must be <= 90"},
        Case{Form4->Edit31, "-91", "Latitude degrees: Must be >= -90"},
        Case{Form4->Edit35, "181", "Longitude degrees: Must be <= 180"},
        Case{Form4->Edit35, "-181", "Longitude degrees: Must be >= -180"},
        Case{Form4->Edit32, "61", "Latitude minutes: Must be <=60"},
        Case{Form4->Edit37, "60.5", "Longitude seconds: Must be <=60"},
        // Within the limit in degrees, beyond it with the minutes and seconds.
        Case{Form4->Edit31, "90", "Latitude: Must be <= 90"},
        Case{Form4->Edit31, "-90", "Latitude: Must be >= -90"},
        Case{Form4->Edit35, "180", "Longitude: Must be <= 180"},
        // Minutes and seconds carry no sign: the hemisphere button does.
        Case{Form4->Edit32, "-30", "Latitude minutes: Must be >= 0"},
        Case{Form4->Edit33, "-1", "Latitude seconds: Must be >= 0"},
        Case{Form4->Edit36, "-3", "Longitude minutes: Must be >= 0"},
        Case{Form4->Edit37, "-7200", "Longitude seconds: Must be >= 0"}}) {
    SCOPED_TRACE(c.text);
    Type(Form4->Edit31, "45");
    Type(Form4->Edit32, "30");
    Type(Form4->Edit35, "6");
    Type(Form4->Edit37, "45");
    dialogs->Clear();
    const TLocationRecord before = Form4->Entered();
    Type(c.field, c.text);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.message});
    // A refused value is never stored.
    EXPECT_EQ(Numbers(Form4->Entered()), Numbers(before));
  }

  // Confirm takes the position the fields show: one that holds a refused value stops it.
  dialogs->Clear();
  Form4->Button4->Click();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Latitude seconds: Must be >= 0"});
  EXPECT_FALSE(Form4->Button2->Enabled());
  EXPECT_TRUE(Form4->Edit37->Enabled());

  // The pole and the date line: the stored position stays on them and the locator is one of
  // the grid's.
  Type(Form4->Edit33, "0");
  Type(Form4->Edit32, "0");
  Type(Form4->Edit31, "90");
  Type(Form4->Edit37, "0");
  Type(Form4->Edit36, "0");
  Type(Form4->Edit35, "180");
  EXPECT_EQ(Form4->Entered().Latitude, 90);
  EXPECT_EQ(Form4->Entered().Longitude, 180);
  EXPECT_EQ(Form4->Edit2->Text(), "RR99XX99");

  // A degree typed with a minus: the button's letter gives the sign, the size is kept.
  Type(Form4->Edit31, "45");
  Type(Form4->Edit32, "30");
  Type(Form4->Edit33, "0");
  ASSERT_EQ(Form4->Button23->Caption(), "N");
  Type(Form4->Edit31, "-45");
  EXPECT_EQ(Form4->Entered().Latitude, 45.5);
  EXPECT_EQ(Form4->Entered().LatitudeDeg, 45);
  Form4->Button23->Click();
  Type(Form4->Edit31, "-45");
  EXPECT_EQ(Form4->Entered().Latitude, -45.5);
  Form4->Button23->Click();

  Type(Form4->Edit31, "45");
  Type(Form4->Edit32, "0");
  // Typed, the position is the dialog's; confirmed, it is the observer's.
  EXPECT_DOUBLE_EQ(Form1->Location.Latitude, 52.1);
  Form4->Button4->Click();
  EXPECT_EQ(Numbers(Form1->Location), Numbers(Form4->Entered()));
  EXPECT_EQ(Form1->Location.Locator, Form4->Edit2->Text());
  EXPECT_EQ(Form4->ConfirmedEastWest, "E");
  EXPECT_TRUE(Form4->Edit1->Enabled());
  EXPECT_TRUE(Form4->Button2->Enabled());
  EXPECT_FALSE(Form4->Edit31->Enabled());
}

TEST_F(LocationTest, DecimalDegrees) {
  StartConfigured();
  Form4->RadioButton3->Click();
  struct Case {
    const char* text;
    const char* deg;
    const char* min;
    const char* sec;
    const char* letter;
  };
  for (const Case& c :
       {Case{"0.5", "00", "30", "00.0000", "N"}, Case{"-0.5", "00", "30", "00.0000", "S"},
        Case{"51.4792", "51", "28", "45.1200", "N"}}) {
    SCOPED_TRACE(c.text);
    Type(Form4->Edit11, c.text);
    EXPECT_EQ(Form4->Edit14->Text(), c.deg);
    EXPECT_EQ(Form4->Edit15->Text(), c.min);
    EXPECT_EQ(Form4->Edit16->Text(), c.sec);
    EXPECT_EQ(Form4->Button7->Caption(), c.letter);
    EXPECT_EQ(Form4->Entered().NorthSouth, c.letter);
  }
  Type(Form4->Edit12, "-1.25");
  EXPECT_EQ(Form4->Button8->Caption(), "W");
  EXPECT_EQ(Form4->Entered().EastWest, "W");
  EXPECT_EQ(Form4->Edit17->Text(), "15");

  // While typing, a text that can still become a number waits; a decimal comma and any other
  // text that is no number are reported, naming the fault. None becomes the position.
  struct Typed {
    const char* text;
    std::vector<std::string> boxes;
  };
  const std::string notANumber = "is not a number";
  for (const Typed& t :
       {Typed{"1,5", {DecimalText}}, Typed{"-31,5546", {DecimalText}},
        Typed{"-,", {"ERROR: Latitude: '-,' " + notANumber}},
        Typed{"nan", {"ERROR: Latitude: 'nan' " + notANumber}},
        Typed{"inf", {"ERROR: Latitude: 'inf' " + notANumber}},
        Typed{"1,5,2", {"ERROR: Latitude: '1,5,2' " + notANumber}}, Typed{"", {}}, Typed{"-", {}},
        Typed{"+", {}}, Typed{".", {}}, Typed{"-.", {}}, Typed{"-2.5e-", {}}}) {
    SCOPED_TRACE(t.text);
    dialogs->Clear();
    Type(Form4->Edit11, t.text);
    EXPECT_EQ(BoxTexts(), t.boxes);
    EXPECT_DOUBLE_EQ(Form4->Entered().Latitude, 51.4792);
    EXPECT_EQ(Form4->Edit14->Text(), "51");
  }
  dialogs->Clear();
  Type(Form4->Edit11, "1e999");
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0].rfind("ERROR: ", 0), 0u);
  dialogs->Clear();
  Type(Form4->Edit11, "90.5");
  Type(Form4->Edit12, "-180.5");
  EXPECT_EQ(BoxTexts(),
            (std::vector<std::string>{"Latitude: Must be <= 90", "Longitude: Must be >= -180"}));
  EXPECT_DOUBLE_EQ(Form4->Entered().Latitude, 51.4792);
  EXPECT_DOUBLE_EQ(Form4->Entered().Longitude, -1.25);
  // Confirm uses the values: the fields still hold refused or unfinished ones.
  for (const auto& [text, message] : {std::pair{"90.5", "Latitude: Must be <= 90"},
                                      {"-", "ERROR: Latitude: '-' is an incomplete number"},
                                      {" ", "ERROR: Latitude: the number is missing"},
                                      {"-31,5", DecimalText.c_str()}}) {
    SCOPED_TRACE(text);
    Type(Form4->Edit11, text);
    dialogs->Clear();
    Form4->Button6->Click();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{message});
    EXPECT_FALSE(Form4->Button2->Enabled());
  }

  Type(Form4->Edit11, "51.4792");
  Type(Form4->Edit12, "-1.2917");
  EXPECT_DOUBLE_EQ(Form1->Location.Latitude, 52.1);
  Form4->Button6->Click();
  EXPECT_EQ(Form1->Location.Locator, "IO91IL45");
  EXPECT_EQ(Form4->ConfirmedEastWest, "W");
  EXPECT_TRUE(Form4->Button2->Enabled());
}

// A position typed in any notation, or a name, and never confirmed or saved is never the
// observer's: closed by its title bar, the dialog leaves the main window's position, and the
// configuration the next opening saves, as they were.
TEST_F(LocationTest, APositionTypedAndNeverConfirmedIsNeverStored) {
  struct Case {
    const char* what;
    std::function<void()> enter;
  };
  const Case cases[] = {
      {"decimal degrees",
       [this] {
         Form4->RadioButton3->Click();
         Type(Form4->Edit11, "10");
         Type(Form4->Edit12, "-20.5");
       }},
      {"degrees, minutes, seconds and the hemisphere buttons",
       [this] {
         Form4->RadioButton1->Click();
         Type(Form4->Edit31, "10");
         Type(Form4->Edit32, "30");
         Type(Form4->Edit37, "15");
         Form4->Button23->Click();
         Form4->Button24->Click();
       }},
      {"a locator", [this] {
         Form4->RadioButton2->Click();
         Type(Form4->Edit4, "AA00AA00");
       }},
      {"a name", [this] { Type(Form4->Edit1, "Elsewhere"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartConfigured();
    const std::vector<String> lines = FileLines();
    const TLocationRecord before = Form1->Location;
    c.enter();
    EXPECT_TRUE(Boxes().empty());
    Form4->UserClose();
    EXPECT_FALSE(Form4->Visible());
    EXPECT_EQ(Numbers(Form1->Location), Numbers(before));
    EXPECT_EQ(Form1->Location.Name, before.Name);
    EXPECT_EQ(Form1->Label70->Caption(), "52.1000");
    Form1->Button26Click(nullptr);
    EXPECT_EQ(FileLines(), lines);
    // The dialog shows the stored position again, not the one left unconfirmed.
    EXPECT_EQ(Form4->Edit11->Text(), "52.1000");
    EXPECT_EQ(Form4->Edit31->Text(), "52");
    EXPECT_EQ(Form4->Edit2->Text(), "JO22OC44");
    TearDown();
    SetUp();
  }
}

namespace {

// Degrees, minutes and seconds of the decimal Units / 10^Places, in whole numbers: the seconds
// as the decimal text of their Places places.
struct TExactParts {
  std::int64_t Degrees, Minutes;
  std::string Seconds;
};
TExactParts ExactParts(std::int64_t Units, int Places) {
  std::int64_t unit = 1;
  for (int i = 0; i < Places; ++i) unit *= 10;
  const std::int64_t seconds = std::llabs(Units) * 3600;  // in units of 10^-Places seconds
  const std::int64_t rest = seconds % (60 * unit);
  std::string fraction = std::to_string(rest % unit);
  fraction.insert(0, static_cast<size_t>(Places) - fraction.size(), '0');
  return {seconds / (3600 * unit), seconds % (3600 * unit) / (60 * unit),
          std::to_string(rest / unit) + "." + fraction};
}

std::string TypedDecimal(std::int64_t Units, int Places) {
  std::int64_t unit = 1;
  for (int i = 0; i < Places; ++i) unit *= 10;
  std::string fraction = std::to_string(std::llabs(Units) % unit);
  fraction.insert(0, static_cast<size_t>(Places) - fraction.size(), '0');
  return (Units < 0 ? "-" : "") + std::to_string(std::llabs(Units) / unit) + "." + fraction;
}

}  // namespace

// The parts of a confirmed decimal position are those of the decimals typed, to the last digit
// and no further: any latitude and longitude of 1 to 6 places gives back its degrees, minutes
// and seconds in whole-number arithmetic, and the seconds field shows them without digits the
// decimal does not have (nor an exponent), on the next opening too.
RC_GTEST_FIXTURE_PROP(LocationTest, TheConfirmedPartsOfADecimalAreThoseOfItsDigits, ()) {
  StartConfigured();
  const int places = *rc::gen::inRange(1, 7).as("places");
  std::int64_t unit = 1;
  for (int i = 0; i < places; ++i) unit *= 10;
  const std::int64_t lat = *rc::gen::inRange(-90 * unit, 90 * unit + 1).as("latitude units");
  const std::int64_t lon = *rc::gen::inRange(-180 * unit, 180 * unit + 1).as("longitude units");
  Form4->RadioButton3->Click();
  Type(Form4->Edit11, TypedDecimal(lat, places));
  Type(Form4->Edit12, TypedDecimal(lon, places));
  Form4->Button6->Click();
  RC_ASSERT(Boxes().empty());
  const TExactParts la = ExactParts(lat, places), lo = ExactParts(lon, places);
  const TLocationRecord& at = Form1->Location;
  RC_ASSERT(at.LatitudeDeg == la.Degrees);
  RC_ASSERT(at.LatitudeMin == la.Minutes);
  RC_ASSERT(at.LatitudeSec == std::strtod(la.Seconds.c_str(), nullptr));
  RC_ASSERT(at.LongitudeDeg == lo.Degrees);
  RC_ASSERT(at.LongitudeMin == lo.Minutes);
  RC_ASSERT(at.LongitudeSec == std::strtod(lo.Seconds.c_str(), nullptr));
  Form4->Hide();
  Form1->Button26Click(nullptr);
  for (const auto& [field, seconds] : {std::pair{Form4->Edit33, la.Seconds}, {Form4->Edit37, lo.Seconds}}) {
    const std::string shown = field->Text();
    RC_ASSERT(std::strtod(shown.c_str(), nullptr) == std::strtod(seconds.c_str(), nullptr));
    const size_t point = shown.find('.');
    RC_ASSERT(shown.find_first_of("eE") == std::string::npos);
    RC_ASSERT(point == std::string::npos || shown.size() - point - 1 <= static_cast<size_t>(places));
  }
}

TEST_F(LocationTest, LocatorIsStoredAsTyped) {
  StartConfigured();
  Form4->RadioButton2->Click();
  Type(Form4->Edit4, "io91");
  EXPECT_EQ(Form4->Edit10->Text(), "51.4792");
  EXPECT_EQ(Form4->Edit5->Text(), "-1.2917");
  Type(Form4->Edit4, "io9");  // not (yet) a locator: the boxes stay
  EXPECT_EQ(Form4->Edit10->Text(), "51.4792");
  dialogs->Clear();
  Form4->Button5->Click();  // refused: the text is no locator
  EXPECT_EQ(BoxTexts().size(), 1u);
  EXPECT_FALSE(Form4->Button2->Enabled());
  Type(Form4->Edit4, "io91");
  Form4->Button5->Click();
  EXPECT_EQ(Form1->Location.Locator, "io91");
  EXPECT_NEAR(Form1->Location.Latitude, 51.479167, 1e-6);
  EXPECT_NEAR(Form1->Location.Longitude, -1.291667, 1e-6);
  // The parts follow, so the next opening rebuilds the same position.
  EXPECT_EQ(Form1->Location.NorthSouth, "N");
  EXPECT_EQ(Form1->Location.EastWest, "W");
  Form4->Hide();
  Form1->Button26Click(nullptr);
  EXPECT_NEAR(Form1->Location.Latitude, 51.479167, 1e-4);
  EXPECT_NEAR(Form1->Location.Longitude, -1.291667, 1e-4);
}

TEST_F(LocationTest, SaveChooseAndTheList) {
  StartConfigured();
  dialogs->Clear();
  Form4->RadioButton3->Click();
  Form4->Button6->Click();
  Form4->Button2->Click();  // the name still reads "Enter Location"
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Please enter name of location"});

  SaveDecimal("ABCDEFGHIJKLMNO", "51.4792", "-1.2917");  // 15 characters
  SaveDecimal("Home", "-33.8689", "151.2093");
  ASSERT_EQ(Entries().size(), 3u);
  EXPECT_EQ(Entries()[0], "ABCDEFGHIJKLMNO      51.4792     -1.2917");
  EXPECT_EQ(Entries()[0].size(), 40u);
  EXPECT_EQ(Entries()[2], "");
  const auto saved = SavedLines();
  ASSERT_EQ(saved.size(), 20u);
  EXPECT_EQ(saved[14], "S");
  EXPECT_EQ(saved[18], "E");
  EXPECT_EQ(saved[19], Form1->Location.Locator);
  EXPECT_EQ(Form1->Location.Name, "Home            ");

  // Choosing the second restores it and makes it the current position.
  Form4->ListBox1->SetItemIndex(1);
  Form4->ListBox1Click(nullptr);
  EXPECT_EQ(Form1->Location.Name, "Home            ");
  EXPECT_DOUBLE_EQ(Form1->Location.Latitude, -33.8689);
  EXPECT_DOUBLE_EQ(Form1->Location.Longitude, 151.2093);
  EXPECT_EQ(Form1->Label65->Caption(), "Home            ");
  EXPECT_EQ(Form1->Label70->Caption(), "-33.8689");
  EXPECT_EQ(Form1->Timer7->Interval(), 1000);
  EXPECT_TRUE(Form4->Button1->Enabled());
  EXPECT_EQ(FileLines()[2], "-33.8689");  // saved as the current settings

  // The empty last entry moves the selection to the record before it and changes nothing.
  Form4->ListBox1->SetItemIndex(2);
  Form4->ListBox1Click(nullptr);
  EXPECT_EQ(Form4->ListBox1->ItemIndex(), 1);
  EXPECT_DOUBLE_EQ(Form1->Location.Latitude, -33.8689);

  Form4->ListBox1->SetItemIndex(0);
  Form4->ListBox1Click(nullptr);
  EXPECT_EQ(Form1->Location.Name, "ABCDEFGHIJKLMNO ");
  EXPECT_DOUBLE_EQ(Form1->Location.Latitude, 51.4792);
  EXPECT_DOUBLE_EQ(Form1->Location.Longitude, -1.2917);
}

// A name that would push the numbers out of their columns is refused; odd bytes and line
// breaks never split a record.
TEST_F(LocationTest, NamesThatWouldCorruptARecord) {
  StartConfigured();
  dialogs->Clear();
  Form4->RadioButton3->Click();
  Form4->Button6->Click();
  const std::string before = dir.read("KestalDB.txt");
  Type(Form4->Edit1, std::string(300, 'x'));
  Form4->Edit1Change(nullptr);
  Form4->Button2->Click();
  EXPECT_EQ(BoxTexts(),
            (std::vector<std::string>{LocationTexts::NameTooLong, LocationTexts::NameTooLong}));
  EXPECT_EQ(dir.read("KestalDB.txt"), before);

  // Letters beyond ASCII count as one character each: 14 letters in 17 bytes are accepted.
  dialogs->Clear();
  Type(Form4->Edit1, "Zürich Süd Öst");
  Form4->Edit1Change(nullptr);
  EXPECT_TRUE(BoxTexts().empty());

  SaveDecimal("Caf\xC3\xA9\t\"A;B\"", "10", "20");
  const auto saved = SavedLines();
  ASSERT_EQ(saved.size(), 10u);
  EXPECT_EQ(saved[0].substr(0, 16), "Caf\xC3\xA9 \"A;B\"     ");
  Form4->ListBox1->SetItemIndex(0);
  Form4->ListBox1Click(nullptr);
  EXPECT_DOUBLE_EQ(Form1->Location.Latitude, 10);
  EXPECT_DOUBLE_EQ(Form1->Location.Longitude, 20);

  SaveDecimal("Zürich Süd Öst", "47.3769", "8.5417");
  EXPECT_TRUE(BoxTexts().empty());
  ASSERT_EQ(Entries().size(), 3u);
  Form4->ListBox1->SetItemIndex(1);
  Form4->ListBox1Click(nullptr);
  EXPECT_EQ(Form1->Location.Name, "Zürich Süd Öst  ");
  EXPECT_DOUBLE_EQ(Form1->Location.Latitude, 47.3769);
  EXPECT_DOUBLE_EQ(Form1->Location.Longitude, 8.5417);
}

TEST_F(LocationTest, ResetLeavesDefaultsAndAnEmptyLocationsSection) {
  StartConfigured();
  SaveDecimal("Home", "10", "20");
  ASSERT_EQ(SavedLines().size(), 10u);

  // A field that does not convert: nothing is written, the old file and its records stay.
  Type(Form1->Edit5, "abc");
  const std::string before = dir.read("KestalDB.txt");
  EXPECT_THROW(Form4->Button3Click(nullptr), EConvertError);
  EXPECT_EQ(dir.read("KestalDB.txt"), before);

  Type(Form1->Edit5, "0.23");
  Form4->Button3Click(nullptr);
  EXPECT_TRUE(Entries().empty());
  EXPECT_TRUE(SavedLines().empty());
  const auto lines = FileLines();
  EXPECT_EQ(lines.front(), "KESTAL DEFAULTS 7 : ");
  EXPECT_EQ(lines.back(), "KESTAL LOCATIONS :");
  EXPECT_TRUE(Form4->Visible());
  EXPECT_FALSE(Form4->Button1->Enabled());
  EXPECT_FALSE(Form4->Button2->Enabled());
  EXPECT_EQ(Form4->Edit1->Text(), "Enter Location");
  EXPECT_TRUE(Form1->Button26->Enabled());
}

// Every record is listed and can be chosen, however many there are (more than 200 lines of
// them too); a file without the locations heading lists nothing.
TEST_F(LocationTest, ManySavedLocationsAndAFileWithoutTheHeading) {
  std::vector<std::string> records;
  for (int i = 0; i < 25; ++i) {
    TLocationRecord r;
    r.Name = "Site " + std::to_string(i);
    r.Latitude = i;
    r.Longitude = -i;
    r.NorthSouth = "N";
    r.EastWest = "W";
    r.Locator = "AA00AA00";
    for (const String& l : ComposeLocationRecord(r)) records.push_back(l);
  }
  StartConfigured(records);
  ASSERT_EQ(Entries().size(), 26u);
  Form4->ListBox1->SetItemIndex(24);
  Form4->ListBox1Click(nullptr);
  EXPECT_EQ(Form1->Location.Name, "Site 24         ");
  EXPECT_DOUBLE_EQ(Form1->Location.Latitude, 24);
  EXPECT_DOUBLE_EQ(Form1->Location.Longitude, -24);
  EXPECT_EQ(SavedLines().size(), 250u);  // the save that choosing runs kept them all

  auto lines = ConfigLines();
  lines.pop_back();  // no heading
  dir.write("KestalDB.txt", ConfigText(lines));
  EXPECT_TRUE(Form4->FillList());
  EXPECT_TRUE(Entries().empty());

  // A location saved into such a file, or into an older one of 28 lines, gets the heading
  // first: it is listed, the settings read as before, and SAVE keeps it.
  for (const size_t kept : {lines.size(), lines.size() - 1}) {
    SCOPED_TRACE(kept);
    dir.write("KestalDB.txt",
              ConfigText(std::vector<std::string>(lines.begin(), lines.begin() + kept)));
    SaveDecimal("Backyard", "52.1", "5.2");
    ASSERT_EQ(Entries().size(), 2u);
    EXPECT_EQ(Entries()[0].substr(0, 8), "Backyard");
    TKestalConfig read;
    ASSERT_EQ(ReadConfigFile(ConfigFileName, read), TConfigReadResult::Read);
    EXPECT_EQ(read.ReceiverBandwidth, DefaultReceiverBandwidthText);
    EXPECT_EQ(read.Fields[cfAtmosphereTemperature], DefaultFieldTexts[cfAtmosphereTemperature]);
    Form1->Button3Click(Form1->Button3);
    EXPECT_EQ(SavedLines().size(), 10u);
    EXPECT_TRUE(Form4->FillList());
    EXPECT_EQ(Entries().size(), 2u);
  }
}

// A locations section that is no whole number of records: every record is listed and can be
// chosen, a location saved after it too; what is no record is named once and stays as it is.
// Filling the list costs at most twice the file's size, whatever the lines hold.
TEST_F(LocationTest, DamagedSectionsStayUsable) {
  TLocationRecord site;
  site.Name = "Site";
  site.Latitude = 12;
  site.Longitude = -34;
  site.NorthSouth = "N";
  site.EastWest = "W";
  site.Locator = "HK52";
  const std::vector<String> record = ComposeLocationRecord(site);
  const std::vector<String> cut(record.begin(), record.begin() + 4);
  auto join = [](std::initializer_list<std::vector<String>> Parts) {
    std::vector<std::string> lines;
    for (const auto& p : Parts) lines.insert(lines.end(), p.begin(), p.end());
    return lines;
  };
  struct Case {
    const char* what;
    std::vector<std::string> locations;
    bool named;            // a message names lines that are no record
    size_t lineFeeds = 0;  // empty lines after the locations
  };
  const Case cases[] = {
      {"a blank line before the first", join({{""}, record}), false},
      {"a record cut short", join({cut, record}), true},
      {"an overlong line", join({record, {std::string(300, 'x')}}), true},
      {"cut short at the end", join({record, cut}), true},
      {"1 MB of line feeds after it", join({record}), false, size_t{1} << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("ATNF.csv", CatalogueText(SmallCatalogue));
    dir.write("KestalDB.txt",
              ConfigText(ConfigLines("DP", c.locations)) + std::string(c.lineFeeds, '\n'));
    Start();
    dialogs->Clear();
    Form1->Button26Click(Form1->Button26);
    const auto texts = BoxTexts();
    ASSERT_EQ(texts.size(), c.named ? 1u : 0u);
    if (c.named) {
      EXPECT_EQ(texts[0].rfind(LocationTexts::DamagedLocations, 0), 0u) << texts[0];
    }
    EXPECT_EQ(Entries(), (std::vector<std::string>{record[0], ""}));
    {
      const size_t size = std::filesystem::file_size(dir.path() / "KestalDB.txt");
      const peak_memory::TPeakAbove peak;
      EXPECT_TRUE(Form4->FillList());
      if (peak.Measured()) {
        EXPECT_LT(peak.Bytes(), 2 * size + (size_t{1} << 20));
      }
    }
    dialogs->Clear();
    SaveDecimal("Home", "-33.8689", "151.2093");
    EXPECT_TRUE(BoxTexts().empty());  // named once, not again at each filling of the list
    EXPECT_EQ(Entries().size(), 3u);
    for (int pick : {1, 0}) {
      Form4->ListBox1->SetItemIndex(pick);
      Form4->ListBox1Click(nullptr);
      EXPECT_EQ(Form1->Location.Name, pick == 1 ? "Home            " : "Site            ");
    }
    EXPECT_DOUBLE_EQ(Form1->Location.Latitude, 12);
    // The save that choosing runs keeps the lines that are no record.
    const auto saved = SavedLines();
    for (const auto& line : c.locations)
      EXPECT_NE(std::find(saved.begin(), saved.end(), line), saved.end()) << line.substr(0, 20);
    TearDown();
    SetUp();
  }
}

// Confirming a position in any notation, with the focus on Confirm and a saved location chosen
// before, stores one position in all the record's parts and chooses no saved location; saved,
// chosen and opened again after a restart, it stays where it was.
TEST_F(LocationTest, ConfirmStoresOnePositionThatStaysAfterARestart) {
  struct Case {
    const char* what;
    std::function<void()> enter;
    std::function<TButton*()> confirm;
    double lat, lon;
  };
  const Case cases[] = {
      {"degrees, minutes, seconds",
       [this] {
         Form4->RadioButton1->Click();
         Form4->Button23->Click();  // S
         Type(Form4->Edit31, "31");
         Type(Form4->Edit32, "33");
         Type(Form4->Edit33, "16.56");
         Type(Form4->Edit35, "159");
         Type(Form4->Edit36, "4");
         Type(Form4->Edit37, "58.44");
       },
       [] { return Form4->Button4; }, -(31 + 33 / 60.0 + 16.56 / 3600),
       159 + 4 / 60.0 + 58.44 / 3600},
      {"locator",
       [this] {
         Form4->RadioButton2->Click();
         Type(Form4->Edit4, "io91");
       },
       [] { return Form4->Button5; }, 51.479167, -1.291667},
      {"decimal",
       [this] {
         Form4->RadioButton3->Click();
         Type(Form4->Edit11, "-31.5546");
         Type(Form4->Edit12, "159.0829");
       },
       [] { return Form4->Button6; }, -31.5546, 159.0829},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartConfigured();
    SaveDecimal("Home", "52", "5");
    Form4->ListBox1->SetItemIndex(0);
    Form4->ListBox1Click(nullptr);
    ASSERT_EQ(Form1->Location.Name, "Home            ");
    // Opening shows the chosen location and changes nothing of it.
    Form4->Hide();
    const TLocationRecord home = Form1->Location;
    Form1->Button26Click(nullptr);
    EXPECT_EQ(Numbers(Form1->Location), Numbers(home));

    c.enter();
    dialogs->Clear();
    c.confirm()->SetFocus();
    Pump();
    c.confirm()->Click();
    Pump();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Form4->ListBox1->ItemIndex(), -1);
    const TLocationRecord& at = Form1->Location;
    EXPECT_NEAR(at.Latitude, c.lat, 1e-6);
    EXPECT_NEAR(at.Longitude, c.lon, 1e-6);
    EXPECT_NEAR(LatitudeOfParts(at), at.Latitude, 2e-6);
    EXPECT_NEAR(LongitudeOfParts(at), at.Longitude, 2e-6);

    Type(Form4->Edit1, "LordHowe");
    Form4->Button2->Click();
    const TSavedLocations saved = ReadSavedLocations(SavedLines());
    ASSERT_EQ(saved.Records.size(), 2u);
    const TLocationRecord& kept = saved.Records[1];
    EXPECT_NEAR(kept.Latitude, c.lat, 1e-4);
    EXPECT_NEAR(LatitudeOfParts(kept), kept.Latitude, 1 / 3600.0);
    EXPECT_NEAR(LongitudeOfParts(kept), kept.Longitude, 1 / 3600.0);
    Form4->ListBox1->SetItemIndex(1);
    Form4->ListBox1Click(nullptr);

    // The configuration keeps six digits of the position.
    TearDown();
    SetUp();
    Start();
    const TLocationRecord restarted = Form1->Location;
    EXPECT_EQ(restarted.Name, "LordHowe        ");
    EXPECT_NEAR(restarted.Latitude, kept.Latitude, 1e-3);
    EXPECT_NEAR(restarted.Longitude, kept.Longitude, 1e-3);
    Form1->Button26Click(nullptr);
    EXPECT_EQ(Numbers(Form1->Location), Numbers(restarted));
    TearDown();
    SetUp();
  }
}

namespace {

// A coordinate typed in degrees, minutes and seconds, the seconds to a millionth: its exact
// value is a whole number of millionths of a second.
struct TTypedDms {
  int Degrees = 0, Minutes = 0;
  std::int64_t Micro = 0;  // the seconds in millionths
  bool SouthOrWest = false;
  std::int64_t Total() const {
    return (std::int64_t{Degrees} * 3600 + Minutes * 60) * 1000000 + Micro;
  }
};

// Millionths as the decimal a user types: "15", "14.999999", "0.5".
std::string MicroText(std::int64_t Micro) {
  std::string fraction = std::to_string(Micro % 1000000);
  fraction.insert(0, 6 - fraction.size(), '0');
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  return std::to_string(Micro / 1000000) + (fraction.empty() ? "" : "." + fraction);
}

void showValue(const TTypedDms& C, std::ostream& Os) {
  Os << C.Degrees << " " << C.Minutes << "' " << MicroText(C.Micro) << "\" "
     << (C.SouthOrWest ? "S/W" : "N/E");
}

// A coordinate up to Limit degrees on an edge of the extended squares (every CellSeconds
// seconds), a power of ten of a second (down to a millionth) beside one either way, or
// anywhere; in either hemisphere. Half of them are made a whole number of ninths of a
// millionth of a second, which are the ones a decimal of ten places writes exactly.
rc::Gen<TTypedDms> TypedDms(int Limit, int CellSeconds) {
  return rc::gen::exec([=] {
    TTypedDms c;
    c.SouthOrWest = *rc::gen::arbitrary<bool>();
    c.Degrees = *rc::gen::inRange(0, Limit + 1);
    if (c.Degrees == Limit) return c;  // the pole or the date line
    c.Minutes = *rc::gen::inRange(0, 60);
    constexpr std::int64_t minute = 60000000;
    const std::int64_t cell = std::int64_t{CellSeconds} * 1000000;
    const std::int64_t edge = *rc::gen::inRange<std::int64_t>(0, 60 / CellSeconds) * cell;
    const int power = *rc::gen::inRange(0, 7);
    std::int64_t beside = 1;
    for (int i = 0; i < power; ++i) beside *= 10;
    const std::int64_t off =
        *rc::gen::oneOf(rc::gen::just<std::int64_t>(0), rc::gen::element(beside, -beside),
                        rc::gen::inRange<std::int64_t>(-cell + 1, cell));
    c.Micro = ((edge + off) % minute + minute) % minute;
    if (*rc::gen::arbitrary<bool>()) {
      const std::int64_t r = c.Total() % 9;
      c.Micro += c.Micro >= r ? -r : 9 - r;
    }
    return c;
  });
}

// The cell of a coordinate, counted from -Limit degrees in cells of CellSeconds, in whole
// numbers; the grid's far edge in its last cell.
std::int64_t ExactCell(const TTypedDms& C, int Limit, int CellSeconds) {
  const std::int64_t origin = std::int64_t{Limit} * 3600 * 1000000;
  const std::int64_t from = C.SouthOrWest ? origin - C.Total() : origin + C.Total();
  return std::min<std::int64_t>(from / (std::int64_t{CellSeconds} * 1000000), 43199);
}

// The coordinate in degrees as a decimal of ten places, when that writes it exactly (its
// millionths of a second are a whole number of ninths): Total / 3.6e9 = Total / 9 x 25 / 1e10.
std::string DegreesText(const TTypedDms& C) {
  const std::int64_t units = C.Total() / 9 * 25;
  std::string fraction = std::to_string(units % 10000000000);
  fraction.insert(0, 10 - fraction.size(), '0');
  return (C.SouthOrWest ? "-" : "") + std::to_string(units / 10000000000) + "." + fraction;
}

}  // namespace

// The locator of a position typed in degrees, minutes and seconds is that of the exact value
// typed, in all four hemispheres, on the edges of the squares and beside them: shown while it
// is typed, confirmed, used and stored with nothing added to the position; the same position
// typed in decimal degrees gets the same locator.
RC_GTEST_FIXTURE_PROP(LocationTest, ThePositionTypedInDegreesMinutesSecondsHasItsOwnLocator, ()) {
  const TTypedDms lat = *TypedDms(90, 15).as("latitude");
  const TTypedDms lon = *TypedDms(180, 30).as("longitude");
  const std::string expected = LocatorOfCells(ExactCell(lon, 180, 30), ExactCell(lat, 90, 15));
  RC_LOG() << "exact locator " << expected << "\n";
  StartConfigured();
  Form4->RadioButton1->Click();
  struct Coordinate {
    const TTypedDms& typed;
    TButton* hemisphere;
    const char* letter;  // south or west
    TEdit *degrees, *minutes, *seconds;
  };
  for (const Coordinate& c :
       {Coordinate{lat, Form4->Button23, "S", Form4->Edit31, Form4->Edit32, Form4->Edit33},
        Coordinate{lon, Form4->Button24, "W", Form4->Edit35, Form4->Edit36, Form4->Edit37}}) {
    if ((c.hemisphere->Caption() == c.letter) != c.typed.SouthOrWest) c.hemisphere->Click();
    Type(c.seconds, "0");
    Type(c.minutes, "0");
    Type(c.degrees, std::to_string(c.typed.Degrees));
    Type(c.minutes, std::to_string(c.typed.Minutes));
    Type(c.seconds, MicroText(c.typed.Micro));
  }
  RC_ASSERT(Boxes().empty());
  RC_ASSERT(Form4->Edit2->Text() == expected);
  Form4->Button4->Click();
  RC_ASSERT(Boxes().empty());
  RC_ASSERT(Form1->Location.Locator == expected);
  for (const auto& [value, typed] :
       {std::pair{Form1->Location.Latitude, lat}, {Form1->Location.Longitude, lon}}) {
    const long double exact =
        (typed.SouthOrWest ? -1.0L : 1.0L) * static_cast<long double>(typed.Total()) / 3.6e9L;
    RC_ASSERT(std::fabs(static_cast<long double>(value) - exact) < 1e-11L);
  }
  // Opened again, the dialog saves the settings and shows the locator of the parts again.
  const TLocationRecord confirmed = Form1->Location;
  Form4->Button1->Click();
  Form1->Button26Click(nullptr);
  RC_ASSERT(Form4->Edit2->Text() == expected);
  const std::vector<String> stored = FileLines();
  RC_ASSERT(stored.size() > 12u);
  RC_ASSERT(stored[12] == expected);
  RC_ASSERT(std::strtod(stored[2].c_str(), nullptr) == confirmed.Latitude);
  RC_ASSERT(std::strtod(stored[3].c_str(), nullptr) == confirmed.Longitude);

  const bool decimal = lat.Total() % 9 == 0 && lon.Total() % 9 == 0;
  RC_CLASSIFY(decimal, "also typed in decimals");
  if (!decimal) return;
  Form4->RadioButton3->Click();
  Type(Form4->Edit11, DegreesText(lat));
  Type(Form4->Edit12, DegreesText(lon));
  Form4->Button6->Click();
  RC_ASSERT(Boxes().empty());
  RC_ASSERT(Form1->Location.Locator == expected);
  RC_ASSERT(Form4->Edit2->Text() == expected);
}

// A confirmed position is the one the main window shows at once, with no name until it is
// saved under one: the configuration never holds it under the name of the place chosen
// before. On a first run too.
TEST_F(LocationTest, AConfirmedPositionIsShownAtOnceWithItsName) {
  const std::vector<String> record = ComposeLocationRecord({.Name = "Home321",
                                                            .Latitude = 45.125,
                                                            .Longitude = 7.625,
                                                            .LatitudeDeg = 45,
                                                            .LatitudeMin = 7,
                                                            .LatitudeSec = 30,
                                                            .NorthSouth = "N",
                                                            .LongitudeDeg = 7,
                                                            .LongitudeMin = 37,
                                                            .LongitudeSec = 30,
                                                            .EastWest = "E",
                                                            .Locator = "JN35OC"});
  struct Case {
    const char* what;
    std::function<void()> confirm;
    const char *lat, *lon;
  };
  const Case cases[] = {
      {"degrees, minutes, seconds",
       [this] {
         Form4->RadioButton1->Click();
         for (TEdit* e : {Form4->Edit33, Form4->Edit32, Form4->Edit37, Form4->Edit36}) Type(e, "0");
         Type(Form4->Edit31, "10");
         Type(Form4->Edit32, "30");
         Type(Form4->Edit35, "20");
         Form4->Button4->Click();
       },
       "10.5000", "20.0000"},
      {"locator",
       [this] {
         Form4->RadioButton2->Click();
         Type(Form4->Edit4, "JN45");
         Form4->Button5->Click();
       },
       "45.4792", "08.7083"},
      {"decimal",
       [this] {
         Form4->RadioButton3->Click();
         Type(Form4->Edit11, "-33.8689");
         Type(Form4->Edit12, "151.2093");
         Form4->Button6->Click();
       },
       "-33.8689", "151.2093"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartConfigured({record.begin(), record.end()});
    Form4->ListBox1->SetItemIndex(0);
    Form4->ListBox1Click(nullptr);
    ASSERT_EQ(Form1->Label65->Caption(), "Home321         ");
    ASSERT_EQ(Form1->Label70->Caption(), "45.1250");
    dialogs->Clear();
    c.confirm();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Form1->Label65->Caption(), "");
    EXPECT_EQ(Form1->Label70->Caption(), c.lat);
    EXPECT_EQ(Form1->Label68->Caption(), c.lon);
    EXPECT_EQ(Form1->Location.Name, "");
    // Closed and opened again: the configuration holds the position, and no name for it.
    Form4->Button1->Click();
    EXPECT_FALSE(Form4->Visible());
    Form1->Button26Click(nullptr);
    const auto lines = FileLines();
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(FormatFloat("00.0000", std::strtod(lines[2].c_str(), nullptr)), c.lat);
    EXPECT_EQ(Form1->Label70->Caption(), c.lat);
    // Saved under a name, it is shown with it.
    Type(Form4->Edit1, "Backyard");
    Form4->Button2->Click();
    EXPECT_EQ(Form1->Label65->Caption(), "Backyard        ");
    TearDown();
    SetUp();
  }

  // A first run: the location line, hidden until then, shows the confirmed position.
  dir.write("ATNF.csv", CatalogueText(SmallCatalogue));
  Start();
  Form1->RadioButton3->SetChecked(true);
  Form1->Button26Click(Form1->Button26);
  dialogs->Clear();
  cases[2].confirm();
  EXPECT_TRUE(Boxes().empty());
  for (TLabel* label : {Form1->Label65, Form1->Label70, Form1->Label68})
    EXPECT_TRUE(label->Visible());
  EXPECT_EQ(Form1->Label65->Caption(), "");
  EXPECT_EQ(Form1->Label70->Caption(), "-33.8689");
  EXPECT_EQ(Form1->Label68->Caption(), "151.2093");
}

// A name is listed and shown as it was typed: its invisible and direction characters are
// written as the messages write them, so that none turns the numbers after it around. The
// file keeps the name as typed.
TEST_F(LocationTest, NamesAreShownWithTheirInvisibleCharactersNamed) {
  StartConfigured();
  const std::string name = "Home\u200B\u00AD\u202E321";
  const std::string shown = "Home\\u200B\\xAD\\u202E321      ";
  SaveDecimal(name, "45.125", "7.625");
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Entries(), (std::vector<std::string>{shown + "     45.1250      7.6250", ""}));
  EXPECT_EQ(Form1->Label65->Caption(), shown);
  EXPECT_EQ(SavedLines()[0].substr(0, name.size()), name);
  Form4->ListBox1->SetItemIndex(0);
  Form4->ListBox1Click(nullptr);
  EXPECT_EQ(Form1->Label65->Caption(), shown);
  // And after a restart.
  TearDown();
  SetUp();
  Start();
  EXPECT_EQ(Form1->Label65->Caption(), shown);
}

// The name field, left, and Save hold a name to one limit: 15 characters are saved, 16 are
// refused by both, naming the field and the limit, and the file stays as it was.
TEST_F(LocationTest, TheNameFieldAndSaveHoldOneLimit) {
  StartConfigured();
  Form4->RadioButton3->Click();
  Form4->Button6->Click();
  const std::string before = dir.read("KestalDB.txt");
  dialogs->Clear();
  usertyping::TypeOver(Form4->Edit1, "Sixteen letters!");
  usertyping::Leave(Form4->Edit1);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{LocationTexts::NameTooLong});
  EXPECT_EQ(std::string(LocationTexts::NameTooLong),
            "Name of location: Must be <=" + std::to_string(LocationNameLimit) + " characters");
  Form4->Button2->Click();
  EXPECT_EQ(BoxTexts(),
            (std::vector<std::string>{LocationTexts::NameTooLong, LocationTexts::NameTooLong}));
  EXPECT_EQ(dir.read("KestalDB.txt"), before);

  dialogs->Clear();
  usertyping::TypeOver(Form4->Edit1, "Fifteen letter!");
  usertyping::Leave(Form4->Edit1);
  Form4->Button2->Click();
  EXPECT_TRUE(Boxes().empty());
  ASSERT_EQ(Entries().size(), 2u);
  EXPECT_EQ(SavedLines()[0].substr(0, 16), "Fifteen letter! ");
}

// Opened again after a Confirm, the dialog takes input in the notation last chosen, and
// "Close and return to main screen" closes it after the Confirm; the calculated locator is
// that of the position confirmed, in every notation.
TEST_F(LocationTest, AfterAConfirmTheDialogClosesAndTakesInputAgain) {
  StartConfigured();
  struct Case {
    const char* what;
    std::function<TRadioButton*()> notation;
    std::function<std::vector<TControl*>()> inputs;
    std::function<void()> confirm;
    const char* locator;  // of the position confirmed, its first characters
  };
  const Case cases[] = {
      {"degrees, minutes, seconds", [] { return Form4->RadioButton1; },
       [] {
         return std::vector<TControl*>{Form4->Edit31, Form4->Edit37, Form4->Button23,
                                       Form4->Button4};
       },
       [this] {
         Type(Form4->Edit31, "40");
         Form4->Button4->Click();
       },
       "JN20OC44"},
      {"locator", [] { return Form4->RadioButton2; },
       [] {
         return std::vector<TControl*>{Form4->Edit4, Form4->Button5};
       },
       [this] {
         Type(Form4->Edit4, "io91");
         Form4->Button5->Click();
       },
       "IO91IL"},
      {"decimal", [] { return Form4->RadioButton3; },
       [] {
         return std::vector<TControl*>{Form4->Edit11, Form4->Edit12, Form4->Button6};
       },
       [this] {
         Type(Form4->Edit11, "51.4792");
         Type(Form4->Edit12, "-1.2917");
         Form4->Button6->Click();
       },
       "IO91IL45"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.notation()->SetChecked(true);  // as a click on it does
    dialogs->Clear();
    c.confirm();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Form4->Edit2->Text().substr(0, std::string(c.locator).size()), c.locator);
    for (TControl* input : c.inputs()) EXPECT_FALSE(input->Enabled());
    ASSERT_TRUE(Form4->Button1->Enabled());
    Form4->Button1->Click();
    EXPECT_FALSE(Form4->Visible());
    Form1->Button26Click(nullptr);
    EXPECT_TRUE(c.notation()->Checked());
    for (TControl* input : c.inputs()) EXPECT_TRUE(input->Enabled());
    EXPECT_FALSE(Form4->Button1->Enabled());
  }
}
