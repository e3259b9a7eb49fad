// The main window's input side: every field's validation, the two antenna layouts and the way
// back from "Other antenna" to "Dish antenna", and what the two modes show.

#include <cstdio>
#include <limits>

#include <rapidcheck/gtest.h>

#include "support_mainwin.h"

namespace {

const std::vector<std::string> SmallCatalogue = {
    "J0332+5434;53.247;54.579;0.714520;26.76;6.6;1500;203;1.0;5.53e+06;",
};

}  // namespace

class InputsTest : public MainWindowTest {
protected:
  void StartConfigured(const std::string& Mode = "DP") {
    dir.write("ATNF.csv", CatalogueText(SmallCatalogue));
    dir.write("KestalDB.txt", ConfigText(ConfigLines(Mode)));
    Start();
    dialogs->Clear();
  }
};

// Every kind of text a user can type or paste into any of the fifteen fields: a text that is
// no number is refused with a message that names what is wrong with it (a decimal comma, no
// number, a number not finished, a number too large, however many digits it has), disables
// SAVE and keeps the results; a number, however long or small, and whatever white space a
// paste brings around it, enables SAVE and clears them.
TEST_F(InputsTest, EveryFieldNamesWhatIsWrongWithATextThatIsNoNumber) {
  StartConfigured();
  struct Field {
    TEdit* edit;
    const char* name;
    const char* valid;
    const char* atZero = nullptr;  // the range of a field that refuses 0 (and is reset)
  };
  const Field fields[] = {
      {Form1->Edit1, "Dish diameter", "5", ">0"},
      {Form1->Edit2, "Dish efficiency", "69", ">0 and <=100"},
      {Form1->Edit3, "Sensitivity constant Ks", "1", ">0 and <=1"},
      {Form1->Edit4, "Frequency", "1303", ">0"},
      {Form1->Edit5, "LNA noise figure", "0.23"},
      {Form1->Edit6, "LNA gain", "38"},
      {Form1->Edit7, "Line loss before LNA", "0.1"},
      {Form1->Edit8, "Line loss after LNA", "0.5"},
      {Form1->Edit9, "Receiver noise figure", "4"},
      {Form1->Edit11, "Integration time", "18000", ">0"},
      {Form1->Edit12, "Integration bandwidth", "10000", ">0"},
      {Form1->Edit36, "Receiver bandwidth", "3000", ">0"},
      {Form1->Edit13, "T sky", "4"},
      {Form1->Edit19, "T spillover", "10"},
      {Form1->Edit20, "T atmosphere", "0"}};
  const std::string nineThousandDigits = "1" + std::string(8999, '0');
  const std::string fortyDigits = "1" + std::string(39, '0');
  const std::string tinyFraction = "0." + std::string(400, '0') + "1";
  enum TKind { Refused, Number, Zero };
  struct Text {
    const char* kind;
    std::string text;
    std::string message;  // after "Name: "; "" for the decimal comma's own message
    TKind is = Refused;
  };
  const Text texts[] = {
      {"a decimal comma", "1,5", ""},
      {"a decimal comma pasted with 9000 digits", "1," + std::string(8998, '5'), ""},
      {"nothing", "", "the number is missing"},
      {"blanks", "  ", "the number is missing"},
      {"a sign alone", "-", "'-' is an incomplete number"},
      {"an exponent without digits", "2e", "'2e' is an incomplete number"},
      {"a word", "abc", "'abc' is not a number"},
      {"a number with its unit", "3 kHz", "'3 kHz' is not a number"},
      {"two points", "1.5.2", "'1.5.2' is not a number"},
      {"nan", "nan", "'nan' is not a number"},
      {"inf", "inf", "'inf' is not a number"},
      {"two commas", "1,000,000", "'1,000,000' is not a number"},
      {"9000 digits with a letter", nineThousandDigits + "x",
       "'" + fortyDigits + "...' is not a number"},
      {"9000 digits", nineThousandDigits, "'" + fortyDigits + "...' is too large a number"},
      {"9000 digits after a minus", "-" + nineThousandDigits,
       "'-" + fortyDigits.substr(0, 39) + "...' is too large a number"},
      {"an exponent beyond any range", "1e99999999999999999999",
       "'1e99999999999999999999' is too large a number"},
      {"an exponent beyond the double range", "1e400", "'1e400' is too large a number"},
      {"a comma alone", ",", "',' is not a number"},
      {"a minus and a comma", "-,", "'-,' is not a number"},
      {"two lines pasted", "14\n20\r\n", "'14\\n20' is not a number"},
      {"a number of 9000 digits", "0." + std::string(8998, '3'), "", Number},
      {"a number pasted with its line end", "0.75\r\n", "", Number},
      {"a number between Unicode spaces and a tab", "\u00a0\t0.75\u2003\n", "", Number},
      {"a number below the smallest double, which reads as 0", tinyFraction, "", Zero},
  };
  for (const Field& f : fields) {
    SCOPED_TRACE(f.name);
    for (const Text& t : texts) {
      SCOPED_TRACE(t.kind);
      Type(f.edit, f.valid);
      Form1->Button1Click(nullptr);
      const std::string tsys = Form1->Edit21->Text();
      ASSERT_NE(tsys, "");
      dialogs->Clear();
      Type(f.edit, t.text);
      if (t.is != Refused) {
        // A field that takes no 0 says so, naming itself and its range, and is reset.
        const bool reset = t.is == Zero && f.atZero != nullptr;
        EXPECT_EQ(BoxTexts(), reset ? std::vector<std::string>{"ERROR: " + std::string(f.name) +
                                                               ": '0." + std::string(38, '0') +
                                                               "...' is out of range (the value "
                                                               "must be " + f.atZero + ")"}
                                    : std::vector<std::string>{});
        if (reset) {
          EXPECT_EQ(f.edit->Text(), f.valid);
        }
        EXPECT_TRUE(Form1->Button3->Enabled());
        EXPECT_EQ(Form1->Edit21->Text(), "");
        continue;
      }
      // A decimal comma is named with the field too.
      const std::string expected =
          "ERROR: " + std::string(f.name) + ": " +
          (t.message.empty() ? std::string("Please use . as decimal separator") : t.message);
      EXPECT_EQ(BoxTexts(), std::vector<std::string>{expected});
      EXPECT_FALSE(Form1->Button3->Enabled());
      EXPECT_EQ(Form1->Edit21->Text(), tsys);
    }
    Type(f.edit, f.valid);
  }
}

namespace {

// What each field may hold, as the quantity allows: a dish of some size, an efficiency above 0
// and up to 100 %, Ks in (0, 1], some frequency, time and bandwidth, no noise figure or line loss
// below 0 dB, no temperature below 0 K; gains of any sign. Beyond it the field names itself and
// takes its first-run text again.
struct TFieldRange {
  const char* name;
  TEdit* TForm1::*edit;
  double low, high;
  bool lowIncluded;
  const char* firstRun;
};
constexpr double kMax = std::numeric_limits<double>::max();
const TFieldRange kFieldRanges[] = {
    {"Dish diameter", &TForm1::Edit1, 0, kMax, false, "5"},
    {"Dish efficiency", &TForm1::Edit2, 0, 100, false, "69"},
    {"Sensitivity constant Ks", &TForm1::Edit3, 0, 1, false, "1"},
    {"Frequency", &TForm1::Edit4, 0, kMax, false, "1303"},
    {"LNA noise figure", &TForm1::Edit5, 0, kMax, true, "0.23"},
    {"LNA gain", &TForm1::Edit6, -kMax, kMax, true, "38"},
    {"Line loss before LNA", &TForm1::Edit7, 0, kMax, true, "0.1"},
    {"Line loss after LNA", &TForm1::Edit8, 0, kMax, true, "0.5"},
    {"Receiver noise figure", &TForm1::Edit9, 0, kMax, true, "4"},
    {"Integration time", &TForm1::Edit11, 0, kMax, false, "18000"},
    {"Integration bandwidth", &TForm1::Edit12, 0, kMax, false, "10000"},
    {"Receiver bandwidth", &TForm1::Edit36, 0, kMax, false, "3000"},
    {"T sky", &TForm1::Edit13, 0, kMax, true, "4"},
    {"T spillover", &TForm1::Edit19, 0, kMax, true, "10"},
    {"T atmosphere", &TForm1::Edit20, 0, kMax, true, "0"},
};

}  // namespace

// Any finite value typed into any number field: one of the field's range is taken as typed and
// silently; any other is answered by one message that names the field and says it is out of
// range, and the field holds its first-run text again. (A 0 typed where the values start above
// 0 waits for the digits that follow it.)
RC_GTEST_FIXTURE_PROP(InputsTest, EveryFieldTakesItsRangeAndNamesItselfForAnyOtherValue, ()) {
  StartConfigured();
  const int count = *rc::gen::inRange(1, 8).as("values typed");
  for (int i = 0; i < count; ++i) {
    const TFieldRange& f = kFieldRanges[*rc::gen::inRange<size_t>(0, std::size(kFieldRanges))];
    const double value = *rc::gen::oneOf(
        rc::gen::map(rc::gen::inRange(-2000, 2001), [](int v) { return v / 10.0; }),
        rc::gen::element(0.0, -0.0, 1.0, 100.0, 100.5, 1.0000001, -1e-300, 1e-300, -1e300,
                         1e300),
        rc::gen::suchThat(rc::gen::arbitrary<double>(), [](double v) { return std::isfinite(v); }));
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    RC_LOG() << f.name << ": " << text << "\n";
    TEdit* edit = Form1->*f.edit;
    dialogs->Clear();
    Type(edit, text);
    const bool inRange = (f.lowIncluded ? value >= f.low : value > f.low) && value <= f.high;
    const bool onTheWay = value == 0 && !f.lowIncluded && text[0] == '0';
    if (inRange || onTheWay) {
      RC_ASSERT(Boxes().empty());
      RC_ASSERT(edit->Text() == std::string(text));
    } else {
      const std::vector<std::string> boxes = BoxTexts();
      RC_ASSERT(boxes.size() == 1u);
      RC_ASSERT(boxes[0].rfind("ERROR: " + std::string(f.name) + ": '", 0) == 0u);
      RC_ASSERT(boxes[0].find("is out of range") != std::string::npos);
      RC_ASSERT(edit->Text() == std::string(f.firstRun));
    }
  }
}

// A number too large for a double is refused naming the field by the caption of its row; the
// first row's caption follows the antenna.
TEST_F(InputsTest, EveryFieldIsNamedByItsRowWhenItRefusesANumber) {
  StartConfigured();
  const std::pair<TEdit*, const char*> dish[] = {
      {Form1->Edit1, "Dish diameter"},
      {Form1->Edit2, "Dish efficiency"},
      {Form1->Edit3, "Sensitivity constant Ks"},
      {Form1->Edit4, "Frequency"},
      {Form1->Edit5, "LNA noise figure"},
      {Form1->Edit6, "LNA gain"},
      {Form1->Edit7, "Line loss before LNA"},
      {Form1->Edit8, "Line loss after LNA"},
      {Form1->Edit9, "Receiver noise figure"},
      {Form1->Edit11, "Integration time"},
      {Form1->Edit12, "Integration bandwidth"},
      {Form1->Edit13, "T sky"},
      {Form1->Edit19, "T spillover"},
      {Form1->Edit20, "T atmosphere"},
      {Form1->Edit36, "Receiver bandwidth"}};
  auto refusal = [](const std::string& Name) {
    return std::vector<std::string>{"ERROR: " + Name + ": '1e400' is too large a number"};
  };
  for (const auto& [field, name] : dish) {
    SCOPED_TRACE(field->Name());
    dialogs->Clear();
    Type(field, "1e400");
    EXPECT_EQ(BoxTexts(), refusal(name));
  }
  Form1->RadioButton4->SetChecked(true);
  dialogs->Clear();
  Type(Form1->Edit1, "1e400");
  EXPECT_EQ(BoxTexts(), refusal("Antenna gain"));
}

TEST_F(InputsTest, OtherAntennaLayoutAndTheWayBackToTheDish) {
  StartConfigured();
  ASSERT_EQ(Form1->Edit1->Text(), "5");
  Form1->RadioButton4->Click();
  EXPECT_EQ(Form1->Label1->Caption(), "Antenna gain");
  EXPECT_EQ(Form1->Label2->Caption(), "dBi");
  EXPECT_EQ(Form1->Edit1->Text(), "30.00");  // no gain known yet
  EXPECT_EQ(Form1->Edit1->Top(), 245);
  EXPECT_EQ(Form1->Edit15->Top(), 287);
  EXPECT_EQ(Form1->Edit16->Top(), 314);
  EXPECT_FALSE(Form1->Edit2->Visible());
  EXPECT_FALSE(Form1->Edit3->Visible());
  EXPECT_FALSE(Form1->Edit14->Visible());
  EXPECT_FALSE(Form1->Edit27->Visible());
  EXPECT_FALSE(Form1->ComboBox1->Enabled());
  EXPECT_TRUE(Form1->Edit11->Visible());  // pulsar mode: integration rows stay
  EXPECT_TRUE(Form1->Button1->Enabled());
  EXPECT_FALSE(Form1->Button25->Enabled());

  // A gain typed here must not come back as a 41.08 m dish.
  Type(Form1->Edit1, "41.08");
  Form1->RadioButton3->Click();
  EXPECT_EQ(Form1->Label1->Caption(), "Dish diameter");
  EXPECT_EQ(Form1->Label2->Caption(), "m");
  EXPECT_EQ(Form1->Edit1->Text(), "5");
  EXPECT_EQ(Form1->Edit1->Top(), 218);
  EXPECT_EQ(Form1->Edit15->Top(), 180);
  EXPECT_TRUE(Form1->Edit2->Visible());
  EXPECT_TRUE(Form1->Edit27->Visible());

  // A diameter typed before the switch is the one in force.
  Type(Form1->Edit1, "7.5");
  Form1->RadioButton4->Click();
  Form1->RadioButton3->Click();
  EXPECT_EQ(Form1->Edit1->Text(), "7.5");
  EXPECT_TRUE(Boxes().empty());
}

// Started with another antenna, no diameter is known: the dish gets its saved one if any, else
// the first-run default.
TEST_F(InputsTest, DishAfterAStartWithAnotherAntenna) {
  StartConfigured("OP");
  ASSERT_EQ(Form1->Label1->Caption(), "Antenna gain");
  ASSERT_EQ(Form1->Edit1->Text(), "5");  // the stored gain
  Form1->RadioButton3->Click();
  EXPECT_EQ(Form1->Label1->Caption(), "Dish diameter");
  EXPECT_EQ(Form1->Edit1->Text(), "5");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(InputsTest, EvaluationModeShowsTheReceiverBandwidthAndHidesThePulsarSide) {
  StartConfigured("DE");
  ASSERT_EQ(Form1->Label103->Caption(), "System evaluation mode");
  for (TControl* hidden : std::initializer_list<TControl*>{
           Form1->Edit11, Form1->Edit12, Form1->Edit17, Form1->Label58, Form1->Button26}) {
    SCOPED_TRACE(hidden->Name());
    EXPECT_FALSE(hidden->Visible());
  }
  EXPECT_TRUE(Form1->Edit36->Visible());
  EXPECT_FALSE(Form1->Button43->Enabled());
  EXPECT_TRUE(Form1->Button47->Enabled());
  // Switching the antenna in this mode keeps the integration rows hidden.
  Form1->RadioButton4->Click();
  EXPECT_FALSE(Form1->Edit11->Visible());
  Form1->Button47Click(nullptr);
  EXPECT_TRUE(Form1->Edit11->Visible());
  EXPECT_TRUE(Form1->Button26->Visible());
  EXPECT_TRUE(Form1->Label58->Visible());
  EXPECT_FALSE(Form1->Edit36->Visible());
}
