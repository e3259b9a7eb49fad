#pragma once
// Screens users have, as the window tests give them (SetScreenAreaForTesting): laptop screens
// with a panel at either edge and the frames of common window managers, and a netbook screen.
// For the test programs that build windows (they link the controls).

#include "Forms.h"

namespace testsupport {

struct TScreenCase {
  const char* Name;
  TRect Area;   // the screen less its panels
  TRect Frame;  // the frame's left, top, right and bottom widths
};

inline const TScreenCase kSmallScreens[] = {
    {"1366x768, panel below, 30 px title", Rect(0, 0, 1366, 728), Rect(1, 30, 1, 1)},
    {"1366x768, panel above, 37 px title", Rect(0, 32, 1366, 768), Rect(0, 37, 0, 0)},
    {"1366x768, panels both, thick frame", Rect(0, 24, 1366, 744), Rect(4, 24, 4, 4)},
    {"1280x720, panel below", Rect(0, 0, 1280, 680), Rect(1, 30, 1, 1)},
    {"1024x600, panel left", Rect(48, 0, 1024, 600), Rect(1, 28, 1, 1)},
};

}  // namespace testsupport
