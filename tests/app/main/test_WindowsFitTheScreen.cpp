// Every window of the program on small screens with a window manager's frame and a panel, shown
// there or caught by a change of the available area: the window, frame included, lies within
// the available area, keeps its designed size, and every part of its client can be reached
// (shown, or scrolled to).

#include <string>

#include "Forms.h"
#include "support_mainwin.h"

namespace {

struct TScreenCase {
  const char* Name;
  TRect Area;   // the screen less its panels
  TRect Frame;  // the frame's left, top, right and bottom widths
};

// Laptop screens with a panel at either edge and frames of common window managers, and a
// netbook screen.
const TScreenCase kScreens[] = {
    {"1366x768, panel below, 30 px title", Rect(0, 0, 1366, 728), Rect(1, 30, 1, 1)},
    {"1366x768, panel above, 37 px title", Rect(0, 32, 1366, 768), Rect(0, 37, 0, 0)},
    {"1366x768, panels both, thick frame", Rect(0, 24, 1366, 744), Rect(4, 24, 4, 4)},
    {"1280x720, panel below", Rect(0, 0, 1280, 680), Rect(1, 30, 1, 1)},
    {"1024x600, panel left", Rect(48, 0, 1024, 600), Rect(1, 28, 1, 1)},
};

bool Inside(const TRect& Inner, const TRect& Outer) {
  return Inner.Left >= Outer.Left && Inner.Top >= Outer.Top && Inner.Right <= Outer.Right &&
         Inner.Bottom <= Outer.Bottom;
}

std::string Text(const TRect& R) {
  return std::to_string(R.Left) + "," + std::to_string(R.Top) + " - " + std::to_string(R.Right) +
         "," + std::to_string(R.Bottom);
}

// The window, frame included, lies within the area, keeps its designed size, and its whole
// client can be reached.
void ExpectFittedAndReachable(TForm* F, const TRect& Area, int Width, int Height) {
  EXPECT_TRUE(Inside(F->FrameRect(), Area)) << Text(F->FrameRect()) << " outside " << Text(Area);
  EXPECT_EQ(F->Width(), Width);
  EXPECT_EQ(F->Height(), Height);
  const TSize shown = F->ShownClientSize(), range = F->ScrollRange();
  EXPECT_GE(shown.cx + range.cx, Width);
  EXPECT_GE(shown.cy + range.cy, Height);
}

}  // namespace

TEST(WindowsOnSmallScreens, EveryWindowFitsTheAvailableAreaWithItsWholeClientReachable) {
  testsupport::TempDir dir;
  TScopedDialogScript dialogs;
  CreateEveryWindowIn(dir);

  for (const TScreenCase& screen : kScreens) {
    SetScreenAreaForTesting(screen.Area, screen.Frame);
    for (int i = 0; i < Application->ComponentCount(); ++i) {
      auto* f = dynamic_cast<TForm*>(Application->Components(i));
      if (f == nullptr) continue;
      SCOPED_TRACE(std::string(screen.Name) + ": " + f->Name());
      const int width = f->Width(), height = f->Height();
      f->Show();
      Application->ProcessMessages();
      ExpectFittedAndReachable(f, screen.Area, width, height);
      f->Hide();
    }
  }
  SetScreenAreaForTesting(TRect{}, TRect{});
  Application->DestroyComponents();
  Form1 = nullptr;
}

// Shown on a large screen, every window is fitted again when the available area shrinks under
// it (a panel added, the resolution lowered) and when it grows back.
TEST(WindowsOnSmallScreens, AShownWindowIsFittedAgainWhenTheAvailableAreaChanges) {
  testsupport::TempDir dir;
  TScopedDialogScript dialogs;
  CreateEveryWindowIn(dir);

  const TScreenCase large = {"1920x1080, panel below", Rect(0, 0, 1920, 1040), Rect(1, 30, 1, 1)};
  for (int i = 0; i < Application->ComponentCount(); ++i) {
    auto* f = dynamic_cast<TForm*>(Application->Components(i));
    if (f == nullptr) continue;
    const int width = f->Width(), height = f->Height();
    SetScreenAreaForTesting(large.Area, large.Frame);
    f->Show();
    Application->ProcessMessages();
    for (const TScreenCase& screen : kScreens) {
      SCOPED_TRACE(std::string(screen.Name) + ": " + f->Name());
      SetScreenAreaForTesting(screen.Area, screen.Frame);
      Application->ProcessMessages();
      ExpectFittedAndReachable(f, screen.Area, width, height);
    }
    SetScreenAreaForTesting(large.Area, large.Frame);
    Application->ProcessMessages();
    ExpectFittedAndReachable(f, large.Area, width, height);
    f->Hide();
  }
  SetScreenAreaForTesting(TRect{}, TRect{});
  Application->DestroyComponents();
  Form1 = nullptr;
}
