// The sun-noise window on the screens users have: every button it enables can be clicked where
// it shows, the calculation on the list on file included, which is the only way to a result
// without a connection.
#include <gtest/gtest.h>

#include <string>

#include "Dialogs.h"
#include "Forms.h"
#include "SunFluxList.h"
#include "TestScreens.h"
#include "TestSupport.h"
#include "Unit1.h"
#include "Unit35.h"
#include "Unit36.h"
#include "support_noise.h"

// Offline, with a list on file: "Calculate sun noise (with sun flow data on file)" is enabled,
// and a click where the window shows it (scrolled to, on a small screen) calculates.
TEST(SunNoiseLayout, TheCalculationOnTheListOnFileCanBeClickedOnEveryScreen) {
  noisetest::FixSurroundings();
  testsupport::TempDir dir;
  TScopedDialogScript dialogs;
  dir.write("SunFlowNoaa.txt",
            testsupport::ReadFileBytes(testsupport::TestDataDir() / "noaa_rstn" /
                                       "rad_txt_layout_assembled_2025-02-20_21.txt"));
  Form1 = new TForm1(nullptr);
  Form35 = new TForm35(nullptr);
  Form36 = new TForm36(nullptr);
  Form1->Edit4->SetText("1415");
  Form1->Figures.EffectiveAperture = 10;
  Form1->Figures.Tsys = 100;
  for (const testsupport::TScreenCase& screen : testsupport::kSmallScreens) {
    SCOPED_TRACE(screen.Name);
    SetScreenAreaForTesting(screen.Area, screen.Frame);
    // Opened by "CALCULATE Noise Y-Factor" in the main window, as the user opens it.
    Form1->Button30Click(Form1->Button30);
    Application->ProcessMessages();
    ASSERT_TRUE(Form35->Visible());
    ASSERT_TRUE(Form35->Button4->Enabled());
    Form35->Edit3->SetText("");
    dialogs->Clear();
    EXPECT_TRUE(Form35->ClickForTesting(Form35->Button4));
    EXPECT_EQ(Form35->Edit3->Text(), "16.89");
    EXPECT_TRUE(dialogs->Boxes().empty());
    Form35->Hide();
  }
  SetScreenAreaForTesting(TRect{}, TRect{});
  noisetest::CloseWindowsAndRestore();
}
