// Every window of the program on small screens with a window manager's frame and a panel: the
// window, frame included, lies within the available area, keeps its designed size, and every
// part of its client can be reached (shown, or scrolled to).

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
      EXPECT_TRUE(Inside(f->FrameRect(), screen.Area))
          << Text(f->FrameRect()) << " outside " << Text(screen.Area);
      EXPECT_EQ(f->Width(), width);
      EXPECT_EQ(f->Height(), height);
      const TSize shown = f->ShownClientSize(), range = f->ScrollRange();
      EXPECT_GE(shown.cx + range.cx, width);
      EXPECT_GE(shown.cy + range.cy, height);
      f->Hide();
    }
  }
  SetScreenAreaForTesting(TRect{}, TRect{});
  Application->DestroyComponents();
  Form1 = nullptr;
}
