#pragma once
// Keyboard input as a user gives it, for the window tests of the program: key events delivered
// to the widget behind a control, so that whatever the control does with typing (a digits-only
// check, a length limit, the change and exit events) happens as it does for a person. Setting
// a field's text from code passes all that by.

#include <string>

#include "Controls.h"

namespace usertyping {
// Selects the field's whole text and types Text over it, key by key (an empty Text deletes the
// selection).
void TypeOver(TWinControl* Field, const std::string& Text);
// The focus leaves the field, as a Tab to the next one does.
void Leave(TWinControl* Field);
}  // namespace usertyping
