// Every window of the program on small screens with a window manager's frame and a panel, shown
// there or caught by a change of the available area: the window, frame included, lies within
// the available area, keeps its designed size, and every part of its client can be reached
// (shown, or scrolled to); and every control of every window's description lies inside it.

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "Forms.h"
#include "TestScreens.h"
#include "support_mainwin.h"

namespace {

using testsupport::kSmallScreens;
using testsupport::TScreenCase;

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

// Every control under Parent, at any depth, lies inside its parent's client, which the window's
// scrolled view covers on any screen: none lies beyond the part of the window that can be shown.
void ExpectEveryControlInside(const TWinControl* Parent, const std::string& Path) {
  for (int i = 0; i < Parent->ControlCount(); ++i) {
    const TControl* c = Parent->Controls(i);
    const TRect r = c->BoundsRect();
    const TRect client = Rect(0, 0, Parent->ClientWidth(), Parent->ClientHeight());
    EXPECT_TRUE(Inside(r, client)) << Path << c->Name() << " at " << Text(r) << " outside "
                                   << Text(client);
    if (const auto* inner = dynamic_cast<const TWinControl*>(c))
      ExpectEveryControlInside(inner, Path + c->Name() + ".");
  }
}

// The windows the program's descriptions define: the object each description file starts with.
std::set<std::string> DescribedWindows() {
  std::set<std::string> names;
  const auto folder = testsupport::ShippedDataDir().parent_path() / "app" / "resources";
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".form") continue;
    std::ifstream in(entry.path());
    std::string object, name;
    in >> object >> name;  // "object Form35: TForm35"
    if (object == "object" && !name.empty() && name.back() == ':') name.pop_back();
    names.insert(name);
  }
  return names;
}

}  // namespace

// Every window as its description builds it: each control lies inside the window (and inside
// the control that holds it), so the scrolled view reaches it whatever the screen. Every
// description of the program is checked.
TEST(WindowsOnSmallScreens, EveryControlOfEveryWindowDescriptionLiesInsideItsWindow) {
  testsupport::TempDir dir;
  TScopedDialogScript dialogs;
  CreateEveryWindowIn(dir);
  std::set<std::string> checked;
  for (int i = 0; i < Application->ComponentCount(); ++i) {
    auto* f = dynamic_cast<TForm*>(Application->Components(i));
    if (f == nullptr) continue;
    checked.insert(f->Name());
    ExpectEveryControlInside(f, f->Name() + ".");
  }
  const std::set<std::string> described = DescribedWindows();
  EXPECT_GT(described.size(), 40u);
  for (const std::string& name : described) EXPECT_EQ(checked.count(name), 1u) << name;
  Application->DestroyComponents();
  Form1 = nullptr;
}

TEST(WindowsOnSmallScreens, EveryWindowFitsTheAvailableAreaWithItsWholeClientReachable) {
  testsupport::TempDir dir;
  TScopedDialogScript dialogs;
  CreateEveryWindowIn(dir);

  for (const TScreenCase& screen : kSmallScreens) {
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
    for (const TScreenCase& screen : kSmallScreens) {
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
