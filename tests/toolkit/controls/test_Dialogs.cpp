// The dialog service: what every kind of box asks for, scripted answers, the save dialog.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include "ControlsQt.h"
#include "Dialogs.h"
#include "Forms.h"

namespace {

// Sets the application title before each test so that boxes without their own title show it, and
// clears it afterwards; the dialogs member is built before SetUp and destroyed after TearDown, so
// every box a test raises is recorded by its script rather than shown on the screen.
struct TitleFixture : ::testing::Test {
  void SetUp() override { Application->SetTitle("Kestal"); }
  void TearDown() override { Application->SetTitle(""); }
  TScopedDialogScript dialogs;
};

using Boxes = TitleFixture;

TEST_F(Boxes, ShowMessageIsOneOkButtonUnderTheApplicationTitle) {
  ShowMessage("ERROR: Please use . as decimal separator");
  const auto boxes = dialogs->Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  const TMessageBoxRequest& b = boxes[0];
  EXPECT_EQ(b.Kind, TDialogKind::Message);
  EXPECT_EQ(b.Title, "Kestal");
  EXPECT_EQ(b.Text, "ERROR: Please use . as decimal separator");
  EXPECT_EQ(b.Buttons, std::vector<int>{IDOK});
  EXPECT_EQ(b.DefaultButton, IDOK);
}

// One row of the flag table: the MB_ flags passed in, the button ids the box must offer in that
// order, the button an unscripted box returns, and the icon the flags select.
struct FlagsCase {
  unsigned flags;
  std::vector<int> buttons;
  int defaultButton;
  TMsgDlgType icon;
};

class MessageBoxFlags : public TitleFixture, public ::testing::WithParamInterface<FlagsCase> {};

TEST_P(MessageBoxFlags, GiveTheButtonsAndTheDefault) {
  const FlagsCase& c = GetParam();
  // Unscripted, a box answers with its default button.
  EXPECT_EQ(MessageBox("Are you sure ?", "Pls confirm", c.flags), c.defaultButton);
  const auto boxes = dialogs->Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  const TMessageBoxRequest& b = boxes[0];
  EXPECT_EQ(b.Kind, TDialogKind::MessageBox);
  EXPECT_EQ(b.Title, "Pls confirm");
  EXPECT_EQ(b.Text, "Are you sure ?");
  EXPECT_EQ(b.Buttons, c.buttons);
  EXPECT_EQ(b.DefaultButton, c.defaultButton);
  EXPECT_EQ(b.Icon, c.icon);
}

// Read across the rows: without an MB_DEFBUTTON flag the first button is the default, and without
// an MB_ICON flag the icon is mtCustom.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, MessageBoxFlags,
    ::testing::Values(
        FlagsCase{MB_OK, {IDOK}, IDOK, mtCustom},
        FlagsCase{MB_OKCANCEL | MB_DEFBUTTON2, {IDOK, IDCANCEL}, IDCANCEL, mtCustom},
        FlagsCase{MB_YESNO, {IDYES, IDNO}, IDYES, mtCustom},
        FlagsCase{MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, {IDYES, IDNO}, IDNO, mtConfirmation},
        FlagsCase{MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}, IDYES, mtCustom},
        FlagsCase{MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_ICONWARNING,
                  {IDYES, IDNO, IDCANCEL},
                  IDCANCEL,
                  mtWarning},
        // A default beyond the buttons falls on the last one.
        FlagsCase{MB_YESNO | MB_DEFBUTTON3, {IDYES, IDNO}, IDNO, mtCustom}));

// Queued answers are used one per box in the order they were given, whichever entry point raises
// the box; the first answer equals that box's default, so the order is really shown by the second
// box answering IDYES. The third box finds the queue empty and returns its first button.
TEST_F(Boxes, ScriptedAnswersComeInOrder) {
  dialogs->Answer(IDNO);
  dialogs->Answer(IDYES);
  EXPECT_EQ(MessageBox("first", "Pls confirm", MB_YESNO | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(Application->MessageBox("second", "Update ATNF catalogue", MB_YESNO), IDYES);
  EXPECT_EQ(MessageBox("third", "test title", MB_YESNOCANCEL), IDYES)
      << "script empty: the default";
  ASSERT_EQ(dialogs->Boxes().size(), 3u);
  EXPECT_EQ(dialogs->Boxes()[1].Title, "Update ATNF catalogue");
}

// With no default given, MessageDlg answers with the first button (mrYes); the fifth argument mbNo
// makes IDNO the default, so the unscripted answer is mrNo.
TEST_F(Boxes, MessageDlgUsesTheApplicationTitleAndTheChosenDefault) {
  EXPECT_EQ(MessageDlg("Delete?", mtConfirmation, mbYes | mbNo), mrYes);
  EXPECT_EQ(MessageDlg("Delete?", mtConfirmation, mbYes | mbNo | mbCancel, 0, mbNo), mrNo);
  const auto boxes = dialogs->Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].Title, "Kestal");
  EXPECT_EQ(boxes[0].Buttons, (std::vector<int>{IDYES, IDNO}));
  EXPECT_EQ(boxes[1].Buttons, (std::vector<int>{IDYES, IDNO, IDCANCEL}));
  EXPECT_EQ(boxes[1].DefaultButton, IDNO);
}

// An exception handed to the application becomes an Error box whose text is the exception's
// message, under the application title.
TEST_F(Boxes, TheErrorBoxOfAnExceptionGoesThroughTheSameService) {
  Application->HandleException(
      std::make_exception_ptr(EConvertError("'1,5' is not a valid floating point value")));
  ASSERT_EQ(dialogs->Boxes().size(), 1u);
  EXPECT_EQ(dialogs->Boxes()[0].Kind, TDialogKind::Error);
  EXPECT_EQ(dialogs->Boxes()[0].Title, "Kestal");
  EXPECT_EQ(dialogs->Boxes()[0].Text, "'1,5' is not a valid floating point value");
}

// OnBox is called while ShowMessage is still running, so seen is already set when the call
// returns.
TEST_F(Boxes, ABoxMayBeInspectedWhileItIsOpen) {
  String seen;
  dialogs->OnBox = [&](const TMessageBoxRequest& R) { seen = R.Text; };
  ShowMessage("notice");
  EXPECT_EQ(seen, "notice");
}

// What the real service's box showed, looked at while it was open, details shown too.
struct TShownBox {
  // Box is the frame as first shown, WithDetails the frame after the Details button was clicked,
  // Screen the available area of the box's screen.
  QRect Box, WithDetails, Screen;
  QString Text, Details;
};

// SetDialogService returns the service it replaces, so the test's script is put back after the
// real box has closed. ShowMessage blocks in the box's own event loop, so a 1 ms timer polls for
// the modal QMessageBox; on finding it, it stops, records the box, opens the details, processes
// events so the new size is applied, records again and closes the box, which lets ShowMessage
// return.
TShownBox ShowRealBox(const String& Text) {
  const std::shared_ptr<TDialogService> script = SetDialogService(nullptr);
  TShownBox seen;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    poll.stop();
    seen.Box = box->frameGeometry();
    seen.Screen = box->screen()->availableGeometry();
    seen.Text = box->text();
    seen.Details = box->detailedText();
    for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
      if (b->text().contains(QStringLiteral("Details"))) b->click();
    QApplication::processEvents();
    seen.WithDetails = box->frameGeometry();
    box->close();
  });
  poll.start(1);
  ShowMessage(Text);
  SetDialogService(script);
  return seen;
}

// A box never grows beyond the screen: a text too long for it shows the lines that fit and a
// line "..." after them, and the whole text in its details.
TEST(RealBoxes, KeepWithinTheScreen) {
  // cut tells whether the text is expected to be shortened to fit the screen.
  struct Case {
    const char* what;
    String text;
    bool cut;
  };
  String lines;
  for (int i = 1; i <= 300; ++i) lines += "Line " + std::to_string(i) + ": '1,5' is no number\n";
  const Case cases[] = {
      {"a short message", "ERROR: Please use . as decimal separator", false},
      {"a pasted page without blanks", "Line loss: '1," + String(9000, '5') + "'", true},
      {"a pasted page of words", "Line loss: '1," + [] {
         String words;
         for (int i = 0; i < 1500; ++i) words += " 12345";
         return words;
       }() + "'", true},
      {"300 lines", lines, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TShownBox box = ShowRealBox(c.text);
    ASSERT_FALSE(box.Box.isEmpty());
    EXPECT_LE(box.Box.width(), box.Screen.width());
    EXPECT_LE(box.Box.height(), box.Screen.height());
    EXPECT_LE(box.WithDetails.height(), box.Screen.height());
    if (!c.cut) {
      EXPECT_EQ(box.Text.toStdString(), c.text);
      EXPECT_TRUE(box.Details.isEmpty());
      continue;
    }
    // For a shortened text, the box ends with a line "..."; chopped(4) drops that "\n..." so the
    // rest can be compared with the start of the original once line feeds are removed from both,
    // since the box may break an overlong word with a line feed. The details hold the whole text
    // unchanged.
    EXPECT_TRUE(box.Text.endsWith(QStringLiteral("\n..."))) << box.Text.right(20).toStdString();
    // The lines shown start the text (a word longer than a line is broken by a line feed).
    EXPECT_TRUE(QStr(c.text).remove(QLatin1Char('\n')).startsWith(
        box.Text.chopped(4).remove(QLatin1Char('\n'))));
    EXPECT_EQ(box.Details.toStdString(), c.text);
  }
}

// While the inner script lives it takes every box; its destructor puts the outer one back, so the
// later box reaches only the outer script.
TEST(DialogScripts, NestedScriptsRestoreTheServiceBefore) {
  TScopedDialogScript outer;
  {
    TScopedDialogScript inner;
    ShowMessage("to the inner");
    EXPECT_EQ(inner->Boxes().size(), 1u);
  }
  ShowMessage("to the outer");
  ASSERT_EQ(outer->Boxes().size(), 1u);
  EXPECT_EQ(outer->Boxes()[0].Text, "to the outer");
}

// AnswerSave(std::nullopt) stands for a cancel: Execute returns false and FileName stays as it
// was. A second argument to AnswerSave sets the chosen filter. DefaultExt is added only when the
// last part of the path has no dot of its own. Records holds one request per Execute, four here,
// each with the settings at that call. Save requests do not appear among Boxes.
TEST(SaveDialog, AsksWithItsSettingsAndAddsTheDefaultExtension) {
  TScopedDialogScript dialogs;
  TSaveDialog dlg(nullptr);
  dlg.Title = "Export";
  dlg.Filter = "CSV files (*.csv)|*.csv|All files|*.*";
  dlg.FilterIndex = 1;
  dlg.FileName = "121024.csv";
  dlg.InitialDir = "/tmp";
  dlg.DefaultExt = "csv";

  dialogs->AnswerSave(std::nullopt);
  EXPECT_FALSE(dlg.Execute());
  EXPECT_EQ(dlg.FileName, "121024.csv") << "cancel leaves the name";

  dialogs->AnswerSave(String("/data/noise"), 2);
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(dlg.FileName, "/data/noise.csv");
  EXPECT_EQ(dlg.FilterIndex, 2);

  dialogs->AnswerSave(String("/data.v2/noise.txt"));
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(dlg.FileName, "/data.v2/noise.txt") << "a name with its own extension is kept";

  dialogs->AnswerSave(String("/data.v2/noise"));
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(dlg.FileName, "/data.v2/noise.csv") << "a dot in a folder name is no extension";

  ASSERT_EQ(dialogs->Records.size(), 4u);
  const TSaveDialogRequest& r = dialogs->Records[0].Save;
  EXPECT_TRUE(dialogs->Records[0].IsSaveDialog);
  EXPECT_EQ(r.Title, "Export");
  EXPECT_EQ(r.Filter, "CSV files (*.csv)|*.csv|All files|*.*");
  EXPECT_EQ(r.FilterIndex, 1);
  EXPECT_EQ(r.FileName, "121024.csv");
  EXPECT_EQ(r.InitialDir, "/tmp");
  EXPECT_TRUE(dialogs->Boxes().empty());
}

// With no answer queued, Execute returns false, the same as a cancel.
TEST(SaveDialog, UnscriptedItIsCancelled) {
  TScopedDialogScript dialogs;
  TSaveDialog dlg(nullptr);
  EXPECT_FALSE(dlg.Execute());
}

}  // namespace
