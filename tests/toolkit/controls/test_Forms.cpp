// Windows and the application loop: closing the main and secondary windows, window events,
// timers on the event loop, exceptions in handlers and in window creation, modal windows, and
// the self-painting control.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QTimer>
#include <QWidget>

#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "support_ui.h"

namespace {

// Runs the application loop, ending it after Ms at the latest; Fired tells whether that end
// came. The timer is owned here, so that it goes with this call: one left waiting would end a
// later test's loop and write into this call's finished frame.
int RunEndingAfter(int Ms, bool& Fired) {
  Fired = false;
  QTimer end;
  end.setSingleShot(true);
  QObject::connect(&end, &QTimer::timeout, [&] {
    Fired = true;
    Application->Terminate();
  });
  end.start(Ms);
  return Application->Run();
}

// Runs the application loop with a watchdog, so a fault never hangs the test program.
int RunWithWatchdog(int Ms = 5000) {
  bool fired = false;
  const int code = RunEndingAfter(Ms, fired);
  EXPECT_FALSE(fired) << "the event loop did not end by itself";
  return code;
}

struct MainAndSecondary : ::testing::Test {
  std::unique_ptr<TForm> main = std::make_unique<TForm>(nullptr);
  std::unique_ptr<TForm> second = std::make_unique<TForm>(nullptr);
  void SetUp() override { Application->SetMainForm(main.get()); }
  void TearDown() override { Application->SetMainForm(nullptr); }
};

TEST_F(MainAndSecondary, ClosingTheMainWindowEndsTheLoopWithCodeZero) {
  std::vector<String> events;
  main->OnShow = [&](TObject*) { events.push_back("show"); };
  main->OnClose = [&](TObject*, TCloseAction&) { events.push_back("close"); };
  QTimer::singleShot(20, [&] { main->Close(); });
  EXPECT_EQ(RunWithWatchdog(), 0);
  EXPECT_EQ(events, (std::vector<String>{"show", "close"}));
  EXPECT_FALSE(main->Visible());
}

TEST_F(MainAndSecondary, ClosingASecondaryWindowHidesItAndTheLoopGoesOn) {
  int secondClosed = 0;
  bool stillRunning = false;
  second->OnClose = [&](TObject*, TCloseAction& Action) {
    ++secondClosed;
    EXPECT_EQ(Action, caHide);
  };
  QTimer::singleShot(10, [&] { second->Show(); });
  // The window manager's close button.
  QTimer::singleShot(30, [&] { second->Handle()->close(); });
  QTimer::singleShot(60, [&] {
    stillRunning = true;
    EXPECT_FALSE(second->Visible());
    EXPECT_TRUE(main->Visible());
    main->Close();
  });
  EXPECT_EQ(RunWithWatchdog(), 0);
  EXPECT_EQ(secondClosed, 1);
  EXPECT_TRUE(stillRunning);
  // Shown again later, it is the same window.
  second->Show();
  EXPECT_TRUE(second->Visible());
  second->Hide();
}

TEST_F(MainAndSecondary, HidingTheMainWindowDoesNotEndTheLoop) {
  bool reached = false;
  QTimer::singleShot(10, [&] {
    second->Show();
    main->Hide();
  });
  QTimer::singleShot(40, [&] {
    reached = true;
    second->Hide();  // no window visible at all now
  });
  QTimer::singleShot(70, [&] { main->Close(); });
  EXPECT_EQ(RunWithWatchdog(), 0);
  EXPECT_TRUE(reached);
}

TEST_F(MainAndSecondary, CloseQueryAndCloseActionCanKeepAWindow) {
  second->Show();
  bool allow = false;
  second->OnCloseQuery = [&](TObject*, bool& Can) { Can = allow; };
  second->Close();
  EXPECT_TRUE(second->Visible());
  allow = true;
  second->OnClose = [](TObject*, TCloseAction& A) { A = caNone; };
  second->Close();
  EXPECT_TRUE(second->Visible());
  second->OnClose = nullptr;
  second->Close();
  EXPECT_FALSE(second->Visible());
}

TEST_F(MainAndSecondary, ShowAndActivateFireOncePerShowing) {
  int shows = 0, activations = 0;
  second->OnShow = [&](TObject*) { ++shows; };
  second->OnActivate = [&](TObject*) { ++activations; };
  second->Show();
  second->Show();
  ui::Pump(20);
  EXPECT_EQ(shows, 1);
  EXPECT_EQ(activations, 1);
  second->Hide();
  second->Show();
  ui::Pump(20);
  EXPECT_EQ(shows, 2);
  EXPECT_EQ(activations, 2);
  second->Hide();
}

TEST_F(MainAndSecondary, ATimerFiresOnTheLoopAndAThrowingHandlerDoesNotStopIt) {
  TScopedDialogScript dialogs;
  auto* timer = new TTimer(main.get());
  int ticks = 0;
  timer->OnTimer = [&](TObject* Sender) {
    EXPECT_EQ(Sender, timer);
    ++ticks;
    if (ticks == 2) throw Exception("ERROR: tick two");
    if (ticks == 4) main->Close();
  };
  timer->SetInterval(15);
  EXPECT_TRUE(timer->Active());
  EXPECT_EQ(RunWithWatchdog(), 0);
  EXPECT_EQ(ticks, 4);
  ASSERT_EQ(dialogs->Boxes().size(), 1u);
  EXPECT_EQ(dialogs->Boxes()[0].Kind, TDialogKind::Error);
  EXPECT_EQ(dialogs->Boxes()[0].Text, "ERROR: tick two");
  timer->SetEnabled(false);
}

TEST(Timer, IntervalZeroOrDisabledStopsIt) {
  TForm f(nullptr);
  auto* timer = new TTimer(&f);
  int ticks = 0;
  timer->OnTimer = [&](TObject*) { ++ticks; };
  EXPECT_EQ(timer->Interval(), 1000);
  EXPECT_TRUE(timer->Active()) << "a new timer counts (Enabled, 1000 ms)";
  timer->SetInterval(0);
  EXPECT_FALSE(timer->Active());
  ui::Pump(40);
  EXPECT_EQ(ticks, 0);
  timer->SetInterval(1);  // below the floor: runs at the fastest rate allowed
  EXPECT_EQ(timer->CountingInterval(), MinTimerInterval);
  EXPECT_EQ(timer->Interval(), 1);
  // And it ticks (a watchdog of minutes, however loaded the machine).
  QElapsedTimer watchdog;
  watchdog.start();
  while (ticks == 0 && watchdog.elapsed() < 120000) ui::Pump(MinTimerInterval);
  EXPECT_GT(ticks, 0);
  timer->SetEnabled(false);
  const int before = ticks;
  ui::Pump(40);
  EXPECT_EQ(ticks, before);
}

TEST(Application, AWindowThatFailsToBuildShowsTheErrorAndIsNotCreated) {
  TScopedDialogScript dialogs;
  struct TBadForm : TForm {
    explicit TBadForm(TComponent* O) : TForm(O) {
      LoadDescriptionText("object Bad: TBadForm\n  Oops = 1\nend\n", "Bad.form");
    }
  };
  TBadForm* bad = nullptr;
  EXPECT_THROW(Application->CreateForm(bad), Exception);
  EXPECT_EQ(bad, nullptr);
  ASSERT_EQ(dialogs->Boxes().size(), 1u);
  EXPECT_EQ(dialogs->Boxes()[0].Kind, TDialogKind::Error);
  EXPECT_NE(dialogs->Boxes()[0].Text.find("unknown property 'Oops'"), String::npos);
  EXPECT_EQ(Application->MainForm(), nullptr);
}

TEST(Application, TheFirstWindowCreatedIsTheMainWindow) {
  struct TFormA : TForm {
    using TForm::TForm;
  };
  TFormA* a = nullptr;
  TFormA* b = nullptr;
  Application->CreateForm(a);
  Application->CreateForm(b);
  EXPECT_EQ(Application->MainForm(), a);
  EXPECT_EQ(a->Owner(), Application);
  Application->DestroyComponents();
  EXPECT_EQ(Application->MainForm(), nullptr);
  EXPECT_EQ(Application->ComponentCount(), 0);
}

// The automated close (start-up runs without a person at the screen) acts once, on the shown
// main window, and only in the Run that follows it.
TEST_F(MainAndSecondary, ACloseAskedForBeforeRunClosesTheShownMainWindowOnce) {
  std::vector<String> events;
  main->OnShow = [&](TObject*) { events.push_back("show"); };
  main->OnClose = [&](TObject*, TCloseAction&) { events.push_back("close"); };
  Application->SetCloseMainFormAfter(1);
  EXPECT_EQ(RunWithWatchdog(), 0);
  EXPECT_EQ(events, (std::vector<String>{"show", "close"}));

  bool fired = false;
  RunEndingAfter(150, fired);
  EXPECT_TRUE(fired) << "the second run was closed by the first run's request";
  EXPECT_EQ(events.size(), 3u);  // shown again, not closed
}

TEST(Application, TerminateBeforeRunReturnsAtOnceAndLeavesLocalLoopsWorking) {
  Application->Terminate();
  EXPECT_EQ(Application->Run(), 0);
  // A later local loop (a modal window, a message box) still waits for its end.
  QEventLoop loop;
  bool ended = false;
  QTimer::singleShot(30, &loop, [&] {
    ended = true;
    loop.quit();
  });
  loop.exec();
  EXPECT_TRUE(ended) << "the local loop returned before its end";
}

TEST(ModalWindow, AButtonWithAModalResultClosesIt) {
  TForm dlg(nullptr);
  auto* ok = new TButton(&dlg);
  ok->SetParent(&dlg);
  ok->ModalResult = mrOk;
  QTimer::singleShot(20, [&] { ui::Click(ok->Handle()); });
  EXPECT_EQ(dlg.ShowModal(), mrOk);
  EXPECT_FALSE(dlg.Visible());
  QTimer::singleShot(20, [&] { dlg.Close(); });
  EXPECT_EQ(dlg.ShowModal(), mrCancel);
}

TEST(Window, DefaultAndCancelButtonsAnswerEnterAndEscape) {
  TForm f(nullptr);
  auto* def = new TButton(&f);
  auto* cancel = new TButton(&f);
  def->SetParent(&f);
  cancel->SetParent(&f);
  def->SetDefault(true);
  cancel->SetCancel(true);
  int d = 0, c = 0;
  def->OnClick = [&](TObject*) { ++d; };
  cancel->OnClick = [&](TObject*) { ++c; };
  f.Show();
  ui::Key(f.Handle(), Qt::Key_Return);
  ui::Key(f.Handle(), Qt::Key_Escape);
  EXPECT_EQ(d, 1);
  EXPECT_EQ(c, 1);
  f.Hide();
}

TEST(Window, ScaleByScalesTheWindowAndItsControls) {
  TForm f(nullptr);
  f.SetBounds(10, 10, 400, 300);
  auto* b = new TButton(&f);
  b->SetParent(&f);
  b->SetBounds(13, 27, 75, 25);
  f.ScaleBy(100, 75);
  EXPECT_EQ(b->Left(), 17);
  EXPECT_EQ(b->Width(), 100);
  EXPECT_EQ(f.Width(), 533);
}

// The text grows with the window: the window's font scales (set or not), and a control that
// takes its parent's font shows the scaled one; a control with its own font scales that.
TEST(Window, ScaleByScalesTheTextToo) {
  TForm f(nullptr);
  auto* plain = new TLabel(&f);
  plain->SetParent(&f);
  auto* bold = new TLabel(&f);
  bold->SetParent(&f);
  bold->Font()->SetStyle({fsBold});
  ASSERT_EQ(f.Font()->Size(), 8);
  f.ScaleBy(100, 75);
  EXPECT_EQ(f.Font()->Size(), 11);
  EXPECT_EQ(bold->Font()->Size(), 11);
  EXPECT_EQ(plain->Handle()->font().pixelSize(), f.Handle()->font().pixelSize());
  EXPECT_EQ(f.Handle()->font().pixelSize(), 15);
  f.ScaleBy(75, 100);
  EXPECT_EQ(f.Font()->Size(), 8);
  EXPECT_EQ(bold->Font()->Size(), 8);
  EXPECT_EQ(plain->Handle()->font().pixelSize(), 11);
}

// Zoomed in and out step by step, a label that sizes itself to its text stays as wide as its
// text in the font it shows (rounded font sizes grow faster than the scaled boxes), and a
// control that shows its parent's font says so through its own Font, so that what is measured
// with it is what is drawn.
TEST(Window, ScaleByKeepsLabelsAsLargeAsTheirTextInTheFontShown) {
  TForm f(nullptr);
  f.SetBounds(0, 0, 400, 300);
  auto* panel = new TPanel(&f);
  panel->SetParent(&f);
  panel->SetBounds(10, 10, 300, 200);
  auto* plain = new TLabel(&f);
  plain->SetParent(panel);
  plain->SetCaption("Sun Noise measured");
  auto* bold = new TLabel(&f);
  bold->SetParent(&f);
  bold->Font()->SetStyle({fsBold});
  bold->SetCaption("NoiseMeasurements.txt  DATA");
  f.Show();
  const std::pair<int, int> steps[] = {{100, 75}, {100, 75}, {75, 100}, {75, 100},
                                       {75, 100}, {75, 100}, {100, 75}, {100, 75}};
  for (const auto& [m, d] : steps) {
    f.ScaleBy(m, d);
    SCOPED_TRACE("font " + std::to_string(f.Font()->Size()));
    for (TLabel* label : {plain, bold}) {
      const QFont shown = label->Handle()->font();
      EXPECT_GE(label->Width(), QFontMetrics(shown).horizontalAdvance(QStr(label->Caption())))
          << label->Caption();
      EXPECT_EQ(label->Font()->Size(), f.Font()->Size()) << label->Caption();
      EXPECT_EQ(shown.pixelSize(), f.Handle()->font().pixelSize()) << label->Caption();
    }
    EXPECT_EQ(panel->Font()->Size(), f.Font()->Size());
  }
  f.Hide();
}

TEST(Window, DestroyingItCallsNoHandlers) {
  int calls = 0;
  {
    auto f = std::make_unique<TForm>(nullptr);
    auto* edit = new TEdit(f.get());
    auto* list = new TListBox(f.get());
    edit->SetParent(f.get());
    list->SetParent(f.get());
    list->Items()->Add("a");
    list->Items()->Add("b");
    list->SetItemIndex(1);
    f->OnDeactivate = [&](TObject*) { ++calls; };
    f->OnHide = [&](TObject*) { ++calls; };
    edit->OnExit = [&](TObject*) { ++calls; };
    list->OnClick = [&](TObject*) { ++calls; };
    f->Show();
    ui::Pump(20);
    edit->SetFocus();
    ui::Pump(20);
    ASSERT_TRUE(edit->Focused());
  }
  ui::Pump(20);
  EXPECT_EQ(calls, 0);
}

// ---- the self-painting control -------------------------------------------------------------
TEST(CustomControl, PaintsIntoAPersistentImageAndReportsTheMouse) {
  TForm f(nullptr);
  f.SetBounds(0, 0, 300, 200);
  auto* box = new TPaintBox(&f);
  box->SetParent(&f);
  box->SetBounds(10, 10, 120, 80);
  int paints = 0, resizes = 0;
  box->OnPaint = [&](TObject*) {
    ++paints;
    box->Canvas()->Brush()->SetColor(clGreen);
    box->Canvas()->FillRect(Rect(0, 0, box->Width(), box->Height()));
  };
  box->OnResize = [&](TObject*) { ++resizes; };
  std::vector<String> mouse;
  box->OnMouseDown = [&](TObject*, TMouseButton B, TShiftState S, int X, int Y) {
    mouse.push_back("down " + std::to_string(B) + " " + std::to_string(S & (ssLeft | ssShift)) +
                    " " + std::to_string(X) + "," + std::to_string(Y));
  };
  box->OnMouseMove = [&](TObject*, TShiftState S, int X, int Y) {
    mouse.push_back("move " + std::to_string(X) + "," + std::to_string(Y));
  };
  box->OnMouseUp = [&](TObject*, TMouseButton B, TShiftState, int X, int Y) {
    mouse.push_back("up " + std::to_string(X) + "," + std::to_string(Y));
  };

  box->Repaint();
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(box->Canvas()->GetPixel(5, 5), clGreen);
  // Drawing outside a paint stays in the image and reaches the screen.
  box->Canvas()->SetPixel(3, 4, clRed);
  f.Show();
  ui::Pump(20);
  const QImage shot = box->Handle()->grab().toImage();
  EXPECT_EQ(shot.pixelColor(3, 4), QColor(255, 0, 0));
  EXPECT_EQ(shot.pixelColor(50, 50), QColor(0, 128, 0));

  box->SetWidth(200);
  EXPECT_EQ(resizes, 1);
  EXPECT_EQ(box->Canvas()->ClipRect().Right, 200);

  ui::Press(box->Handle(), QPoint(7, 9));
  QMouseEvent move(QEvent::MouseMove, QPointF(8, 11),
                   QPointF(box->Handle()->mapToGlobal(QPoint(8, 11))), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(box->Handle(), &move);
  ui::Release(box->Handle(), QPoint(9, 12));
  EXPECT_EQ(mouse, (std::vector<String>{"down 0 8 7,9", "move 8,11", "up 9,12"}));
  f.Hide();
}

}  // namespace

namespace {
// A control that keeps Tab for itself, as a chart does.
class TKeyControl : public TCustomControl {
public:
  explicit TKeyControl(TComponent* O) : TCustomControl(O) { FWantsTab = true; }
};

TEST(CustomControl, WheelEnterLeaveAndTabReachTheControl) {
  TForm f(nullptr);
  auto* box = new TKeyControl(&f);
  auto* other = new TButton(&f);
  box->SetParent(&f);
  other->SetParent(&f);
  other->SetTop(150);
  std::vector<String> seen;
  box->OnMouseWheel = [&](TObject*, TShiftState S, int Delta, TPoint P, bool& Handled) {
    seen.push_back("wheel " + std::to_string(Delta) + " " + std::to_string(P.X) + "," +
                   std::to_string(P.Y) + ((S & ssCtrl) ? " ctrl" : ""));
    Handled = true;
  };
  box->OnMouseEnter = [&](TObject*) { seen.push_back("enter"); };
  box->OnMouseLeave = [&](TObject*) { seen.push_back("leave"); };
  box->OnKeyDown = [&](TObject*, Word& Key, TShiftState) {
    seen.push_back("key " + std::to_string(Key));
  };
  f.Show();
  ui::Pump(20);
  seen.clear();  // the pointer may start over the control
  QWheelEvent wheel(QPointF(5, 6), QPointF(box->Handle()->mapToGlobal(QPoint(5, 6))), QPoint(),
                    QPoint(0, -120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(box->Handle(), &wheel);
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QApplication::sendEvent(box->Handle(), &enter);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(box->Handle(), &leave);
  box->SetFocus();
  ui::Pump(20);
  ASSERT_TRUE(box->Focused());
  ui::Key(box->Handle(), Qt::Key_Tab);
  ui::Pump(10);
  EXPECT_TRUE(box->Focused()) << "Tab stays with the control";
  EXPECT_EQ(seen, (std::vector<String>{"wheel -120 5,6 ctrl", "enter", "leave", "key 9"}));
  f.Hide();
}
}  // namespace

namespace {

// Where a window appears the first time it is shown, and whether the user can resize it.
struct PlacementCase {
  const char* name;
  TPosition position;
  TFormBorderStyle border;
  TPoint expected;  // top-left corner; the main window is at (100, 50), 800 x 600
  bool fixedSize;
};

void PrintTo(const PlacementCase& C, std::ostream* Os) { *Os << C.name; }

class Placement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, OfASecondaryWindow) {
  TForm main(nullptr), dialog(nullptr);
  Application->SetMainForm(&main);
  main.SetBounds(100, 50, 800, 600);
  main.Show();
  dialog.SetBorderStyle(GetParam().border);
  dialog.SetPosition(GetParam().position);
  dialog.SetBounds(7, 9, 300, 200);
  dialog.Show();
  EXPECT_EQ(dialog.Left(), GetParam().expected.X);
  EXPECT_EQ(dialog.Top(), GetParam().expected.Y);
  EXPECT_EQ(dialog.Width(), 300);
  EXPECT_EQ(dialog.ClientHeight(), 200);
  QWidget* w = dialog.Handle();
  const bool fixed = w->minimumSize() == w->maximumSize() && w->minimumSize() == QSize(300, 200);
  EXPECT_EQ(fixed, GetParam().fixedSize);
  // Shown again, it stays where it was.
  dialog.Hide();
  dialog.SetLeft(20);
  dialog.Show();
  EXPECT_EQ(dialog.Left(), 20);
  dialog.Hide();
  main.Hide();
  Application->SetMainForm(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Placement,
    ::testing::Values(
        PlacementCase{"designed", poDesigned, bsSizeable, {7, 9}, false},
        PlacementCase{
            "dialog centred on the main window", poMainFormCenter, bsDialog, {350, 250}, true},
        PlacementCase{
            "single border centred on the owner", poOwnerFormCenter, bsSingle, {350, 250}, true}));

// A window stored disabled takes no input until its constructor enables it; the client size
// of a description sets the window's size.
TEST(Window, DescribedDisabledAndClientSize) {
  TForm f(nullptr);
  f.LoadDescriptionText(
      "object Form34: TForm\n  ClientWidth = 774\n  ClientHeight = 584\n  Enabled = False\n"
      "  object Button1: TButton\n    Caption = 'Moon'\n  end\nend\n",
      "Unit34.form");
  EXPECT_EQ(f.ClientWidth(), 774);
  EXPECT_EQ(f.ClientHeight(), 584);
  auto* b = dynamic_cast<TButton*>(f.FindComponent("Button1"));
  ASSERT_NE(b, nullptr);
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  f.Show();
  EXPECT_FALSE(f.Handle()->isEnabled());
  ui::Click(b->Handle());
  EXPECT_EQ(clicks, 0);
  f.SetEnabled(true);
  ui::Click(b->Handle());
  EXPECT_EQ(clicks, 1);
  f.Hide();
}

}  // namespace

// ---- room on the screen ----------------------------------------------------------------------
namespace {

// Whoever sets a window's size, and how.
enum class TSizing { Program, User, AvailableArea };

struct TSizingStep {
  TSizing By;
  int Width, Height;      // the window's client, or the available area's size
  int AreaLeft, AreaTop;  // where the area starts (a panel above or at the left)
};

void showValue(const TSizingStep& S, std::ostream& Os) {
  const char* by[] = {"program", "user", "available area"};
  Os << by[static_cast<int>(S.By)] << " " << S.Width << " x " << S.Height;
  if (S.By == TSizing::AvailableArea) Os << " at " << S.AreaLeft << "," << S.AreaTop;
}

rc::Gen<TSizingStep> SizingSteps() {
  return rc::gen::apply(
      [](int by, int width, int height, int left, int top) {
        return TSizingStep{static_cast<TSizing>(by), width, height, left, top};
      },
      rc::gen::inRange(0, 3), rc::gen::inRange(120, 1500), rc::gen::inRange(100, 1100),
      rc::gen::inRange(2, 60), rc::gen::inRange(2, 40));
}

// The test's available area and frame, given up when the case ends however it ends.
struct TScreenRoom {
  TScreenRoom(const TRect& Area, const TRect& Frame) { SetScreenAreaForTesting(Area, Frame); }
  ~TScreenRoom() { SetScreenAreaForTesting(TRect{}, TRect{}); }
};

// Every control of F can be brought into view: it lies within the content, the scrolled view
// (when there is one) covers the window's client and scrolls over the whole content.
void CheckEveryControlReachable(TForm& F) {
  QWidget* window = F.Handle();
  for (int i = 0; i < F.ControlCount(); ++i) {
    const TRect r = F.Controls(i)->BoundsRect();
    RC_ASSERT(r.Left >= 0 && r.Top >= 0 && r.Right <= F.Width() && r.Bottom <= F.Height());
  }
  const TSize shown = F.ShownClientSize(), range = F.ScrollRange();
  RC_ASSERT(shown.cx + range.cx >= F.Width());
  RC_ASSERT(shown.cy + range.cy >= F.Height());
  if (!F.ContentScrolls()) {
    RC_ASSERT(window->size() == QSize(F.Width(), F.Height()));
    return;
  }
  QWidget* content = Widget(F.ClientHandle());
  RC_ASSERT(content->size() == QSize(F.Width(), F.Height()));
  QWidget* view = content->parentWidget()->parentWidget();  // the viewport's scroll area
  RC_ASSERT(view->geometry() == QRect(QPoint(0, 0), window->size()));
}

}  // namespace

// A window of controls from corner to corner, sized in turn by the program, by the user through
// the window manager (which keeps to the window's size limits) and by changes of the screen's
// available area: every control stays reachable, and the window lies within the area.
RC_GTEST_PROP(WindowRoom, EveryControlStaysReachableWhoeverSizesTheWindow, ()) {
  const int width = *rc::gen::inRange(200, 1400).as("designed width");
  const int height = *rc::gen::inRange(150, 1000).as("designed height");
  const bool dialog = *rc::gen::arbitrary<bool>().as("dialog border");
  const int areaWidth = *rc::gen::inRange(300, 1600).as("area width");
  const int areaHeight = *rc::gen::inRange(200, 1100).as("area height");
  const TRect frame = Rect(*rc::gen::inRange(0, 6), *rc::gen::inRange(0, 40), 0, 0);
  const int count = *rc::gen::inRange(1, 6).as("steps");
  std::vector<TSizingStep> steps;
  for (int i = 0; i < count; ++i) steps.push_back(*SizingSteps());
  RC_LOG() << "steps:";
  for (const TSizingStep& s : steps) showValue(s, RC_LOG() << " "), RC_LOG() << ";";

  // The areas start 2 pixels in at least: the offscreen platform moves a window whose client
  // would start less than its own frame margin (2 pixels) from its screen's edge.
  TRect area = Rect(2, 2, 2 + areaWidth, 2 + areaHeight);
  TScreenRoom room(area, Rect(frame.Left, frame.Top, frame.Left, frame.Left));
  TForm f(nullptr);
  f.SetBorderStyle(dialog ? bsDialog : bsSizeable);
  f.SetBounds(10, 10, width, height);
  // Buttons in the corners of the window's design, which the program lays out anew when it
  // gives the window another size.
  std::vector<TButton*> corners;
  for (int i = 0; i < 4; ++i) {
    corners.push_back(new TButton(&f));
    corners.back()->SetParent(&f);
  }
  auto layOut = [&] {
    for (int i = 0; i < 4; ++i)
      corners[static_cast<size_t>(i)]->SetBounds(i % 2 == 0 ? 0 : f.Width() - 60,
                                                 i < 2 ? 0 : f.Height() - 24, 60, 24);
  };
  layOut();
  f.Show();
  Application->ProcessMessages();
  CheckEveryControlReachable(f);
  for (const TSizingStep& s : steps) {
    switch (s.By) {
      case TSizing::Program:
        f.SetBounds(f.Left(), f.Top(), s.Width, s.Height);
        layOut();
        break;
      case TSizing::User: f.Handle()->resize(s.Width, s.Height); break;
      case TSizing::AvailableArea:
        area = Rect(s.AreaLeft, s.AreaTop, s.AreaLeft + std::max(300, s.Width),
                    s.AreaTop + std::max(200, s.Height));
        SetScreenAreaForTesting(area, Rect(frame.Left, frame.Top, frame.Left, frame.Left));
        break;
    }
    Application->ProcessMessages();
    CheckEveryControlReachable(f);
    // Whoever sized it, the window lies within the area: one the user or the window manager
    // made larger than the area, or pushed across its edge, is brought back into it.
    const TRect r = f.FrameRect();
    RC_ASSERT(r.Left >= area.Left && r.Top >= area.Top && r.Right <= area.Right &&
              r.Bottom <= area.Bottom);
  }
  f.Hide();
}

// The user makes a window taller, so that its bottom crosses the area's: it is moved back up
// without a change of size, and the window takes the size the user gave it all the same.
TEST(WindowRoom, AWindowOnlyMovedBackIntoTheAreaTakesTheUsersSize) {
  TScreenRoom room(Rect(2, 2, 568, 261), TRect{});
  TForm f(nullptr);
  f.SetBorderStyle(bsSizeable);
  f.SetBounds(10, 10, 200, 150);
  f.Show();
  Application->ProcessMessages();
  f.SetBounds(f.Left(), f.Top(), 120, 100);
  Application->ProcessMessages();
  f.Handle()->resize(120, 252);
  Application->ProcessMessages();
  EXPECT_EQ(f.Handle()->size(), QSize(120, 252));
  EXPECT_EQ(f.Width(), 120);
  EXPECT_EQ(f.Height(), 252);
  EXPECT_LE(f.FrameRect().Bottom, 261);
  f.Hide();
}
