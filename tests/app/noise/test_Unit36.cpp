// The Y-factor window of the Moon and the radio sources, opened from the sun-noise window as the
// user does, with values worked out by hand (see test_NoiseSources for the arithmetic).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "CaptionFit.h"
#include "Dialogs.h"
#include "NetConfig.h"
#include "ReceiverFigures.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "TimeZone.h"
#include "Unit1.h"
#include "Unit35.h"
#include "Unit36.h"
#include "support_noise.h"

namespace {

using noisetest::ProgramEnded;

class YFactorWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    noisetest::FixSurroundings();
    Form1 = new TForm1(nullptr);
    Form35 = new TForm35(nullptr);
    Form36 = new TForm36(nullptr);
    // 10 m2 effective aperture, Tsys 100 K, the Moon 17.75 days old at 384 400 km.
    Form1->Figures.EffectiveAperture = 10;
    Form1->Figures.Tsys = 100;
    Form1->MoonAge = 17.75f;
    Form1->MoonDistance = 384400;
    SetFrequency(1420);
    dialogs->Clear();
  }
  void TearDown() override { noisetest::CloseWindowsAndRestore(); }
  static void SetFrequency(double MHz) {
    Form1->Receiver.Frequency = MHz;
    Form1->Figures.Wavelength = 300.0 / MHz;
  }
  // "Show Y-factor for all noise sources" on the sun-noise window.
  static void ShowYFactors() { Form35->Button2Click(Form35->Button2); }

  // Flux and Y-factor texts by object.
  static std::map<std::string, std::pair<std::string, std::string>> Shown() {
    const TForm36* f = Form36;
    return {{"Cassiopeia A", {f->Edit21->Text(), f->Edit28->Text()}},
            {"Cygnus A", {f->Edit19->Text(), f->Edit26->Text()}},
            {"Taurus A", {f->Edit20->Text(), f->Edit27->Text()}},
            {"Sagittarius A", {f->Edit22->Text(), f->Edit29->Text()}},
            {"Virgo A", {f->Edit4->Text(), f->Edit3->Text()}},
            {"3C273", {f->Edit1->Text(), f->Edit2->Text()}},
            {"Moon", {f->Edit17->Text(), f->Edit24->Text()}}};
  }

  testsupport::TempDir dir;
  TScopedDialogScript dialogs;
};

}  // namespace

TEST_F(YFactorWindowTest, BuiltWithItsDescription) {
  EXPECT_EQ(Form36->Caption(), "Y-Factor noise ");
  EXPECT_EQ(Form36->Button2->Caption(), "Close");
  EXPECT_EQ(Form36->Button1->Caption(), "Calculate");
  EXPECT_LE(Form36->Button1->Top() + Form36->Button1->Height(), Form36->ClientHeight());
  EXPECT_EQ(Form36->CurveFit1->Name(), "CurveFit1");
  EXPECT_FALSE(Form36->Edit21->Enabled());
  EXPECT_EQ(Form36->Edit21->Text(), "");
  EXPECT_GT(Form36->Image1->Picture()->Width(), 0);
  EXPECT_FALSE(Form36->Visible());
  // No strip saying the window is not built.
  for (int i = 0; i < Form36->ComponentCount(); ++i)
    if (auto* l = dynamic_cast<TLabel*>(Form36->Components(i))) {
      EXPECT_EQ(l->Caption().find("not built"), String::npos) << l->Caption();
    }
}

TEST_F(YFactorWindowTest, OpenedFromTheSunNoiseWindowShowsEveryObject) {
  Form36->SetEnabled(false);
  ShowYFactors();
  EXPECT_TRUE(Form36->Visible());
  EXPECT_TRUE(Form36->Enabled());

  const auto shown = Shown();
  // 1420 MHz is a table point of Cassiopeia A; Ta = 10 / 2760 x 1676 = 6.072 K, so
  // Y = 10 log10(1.06072) = 0.256 dB.
  EXPECT_EQ(shown.at("Cassiopeia A"), std::make_pair(std::string("1676"), std::string("0.26")));
  // Between table points, the monotone cubic through the table (test_NoiseSources has the
  // digits).
  for (const auto& [name, texts] : shown) {
    EXPECT_NE(texts.first, "") << name;
    EXPECT_NE(texts.first, "0") << name;
    EXPECT_NE(texts.second, "") << name;
  }
  // The Moon: v = 1 at 17.75 days, T = 242.4 K above 0.03 m; B = 242.4 / 0.21127^2 x 2760 =
  // 1.4989e7 Jy/sr, Omega = 3.14 (1730 / 384400)^2 = 6.3600e-5 sr, S = 953.3 Jy, Ta = 3.454 K,
  // Y = 0.147 dB.
  EXPECT_EQ(shown.at("Moon"), std::make_pair(std::string("953"), std::string("0.15")));
  EXPECT_EQ(Form36->Edit6->Text(), "384400");
  EXPECT_EQ(Form36->Edit5->Text(), "17.75");
  EXPECT_EQ(Form36->Edit7->Text(), "242.4");
  EXPECT_FLOAT_EQ(Form36->Moon.SurfaceTemp, 242.4f);
}

// Beyond a source's table its two fields say that no value is known there, never a flux of 0.
TEST_F(YFactorWindowTest, FrequenciesOutsideTheTables) {
  const auto none = std::make_pair(std::string("no data"), std::string("no data"));
  SetFrequency(245);
  ShowYFactors();
  auto shown = Shown();
  for (const char* name : {"Cassiopeia A", "Cygnus A", "Taurus A", "Virgo A", "Sagittarius A"})
    EXPECT_EQ(shown.at(name), none) << name;
  EXPECT_NE(shown.at("3C273").first, "no data");

  for (const double f : {9000.0, 10368.0}) {
    SetFrequency(f);
    ShowYFactors();
    shown = Shown();
    EXPECT_EQ(shown.at("3C273"), none) << f;
    EXPECT_NE(shown.at("Cygnus A").first, "no data") << f;
  }
  EXPECT_EQ(shown.at("Virgo A").first, "41");
  EXPECT_EQ(testsupport::CaptionsTooWide(Form36, true), std::vector<std::string>{});
}

// The Moon in the beam of a 10 m dish at 10368 MHz: its disc is wider than the beam, so the
// antenna takes in at most the surface's own temperature, not the 568 K of a point source.
TEST_F(YFactorWindowTest, TheMoonsDiscInANarrowBeam) {
  TReceiverInputs in;
  in.Frequency = 10368;
  in.DishDiameter = 10;
  in.DishEfficiency = 0.55;
  Form1->Figures = ComputeReceiverFigures(in);
  Form1->Figures.Tsys = 37;
  Form1->Receiver.Frequency = 10368;
  Form1->MoonAge = 3.51f;  // v = 0.052: 192.6 K
  ShowYFactors();
  EXPECT_EQ(Form36->Edit7->Text(), "192.6");
  // Ta <= 192.6 K over 37 K: at most 10 log10(229.6 / 37) = 7.93 dB (a point source: 12.1 dB).
  const double y = StrToFloat(Form36->Edit24->Text());
  EXPECT_LE(y, 7.93);
  EXPECT_GT(y, 6.0);
}

TEST_F(YFactorWindowTest, MoonModelAtAndAroundThreeCentimetres) {
  struct Case {
    double frequency;
    const char* temperature;
  };
  // Above 10 000 MHz the short-wave model (240 K at full brightening), at and below it the
  // long-wave one (242.4 K); exactly 10 000 MHz is 0.03 m.
  const Case cases[] = {{20000, "240"}, {10000, "242.4"}, {9999, "242.4"}};
  for (const Case& c : cases) {
    SetFrequency(c.frequency);
    ShowYFactors();
    EXPECT_EQ(Form36->Edit7->Text(), c.temperature) << c.frequency;
  }
  // Whatever ran before: each calculation sets the temperature anew.
  Form1->MoonAge = 10.375f;  // v = 0.6875
  SetFrequency(10000);
  ShowYFactors();
  EXPECT_EQ(Form36->Edit7->Text(), "240.9");
}

TEST_F(YFactorWindowTest, CloseLeavesTheFixedFluxTextsAndACalculationReplacesThem) {
  ShowYFactors();
  const auto computed = Shown();
  Form36->Button2Click(Form36->Button2);
  EXPECT_FALSE(Form36->Visible());
  const auto closed = Shown();
  const std::map<std::string, std::string> closeTexts = {
      {"Moon", "800"},          {"Cygnus A", "1495"},      {"Taurus A", "875"},
      {"Cassiopeia A", "2477"}, {"Sagittarius A", "2010"}, {"3C273", "47"},
      {"Virgo A", "200"}};
  for (const auto& [name, text] : closeTexts) {
    EXPECT_EQ(closed.at(name).first, text) << name;
    EXPECT_EQ(closed.at(name).second, computed.at(name).second) << name;  // Y-factors stay
  }
  ShowYFactors();
  EXPECT_EQ(Shown(), computed);
}

TEST_F(YFactorWindowTest, WithoutTheMoonsDistanceItsFluxStaysEmpty) {
  Form1->MoonDistance = 0;  // the Moon has not been tracked yet
  ShowYFactors();
  EXPECT_EQ(Shown().at("Moon"), std::make_pair(std::string(""), std::string("")));
  EXPECT_EQ(Form36->Edit7->Text(), "242.4");
  EXPECT_EQ(Shown().at("Cassiopeia A").first, "1676");
  EXPECT_EQ(dialogs->Boxes().size(), 0u);
}
