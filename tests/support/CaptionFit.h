#pragma once
// Whether the texts of a window fit their controls, with the installed fonts: the width a
// caption takes in its control's font against the control's width, for the controls a user
// sees. For the test programs that build windows (they link the controls).

#include <algorithm>
#include <string>
#include <vector>

#include "Forms.h"
#include "Graphics.h"
#include "StdCtrls.h"

namespace testsupport {

// Room a push button's frame and a check mark's box take besides the caption.
inline constexpr int ButtonFrame = 8;
inline constexpr int CheckMarkRoom = 20;
// Room a one-line field's frame and margins take besides its text.
inline constexpr int EditFrame = 8;

// The caption as drawn: "&&" shows "&", a single "&" marks the accelerator and is not drawn.
inline std::string DrawnText(const std::string& Caption) {
  std::string s;
  for (size_t i = 0; i < Caption.size(); ++i) {
    if (Caption[i] == '&' && i + 1 < Caption.size()) ++i;
    s.push_back(Caption[i]);
  }
  return s;
}

// Width of the widest line of Text in the control's font.
inline int TextWidthIn(TControl* Control, const std::string& Text) {
  TBitmap b;
  b.SetWidth(1);
  b.SetHeight(1);
  b.Canvas()->Font()->Assign(Control->Font());
  int widest = 0;
  size_t start = 0;
  while (start <= Text.size()) {
    size_t end = Text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = Text.size();
    widest = std::max(widest, b.Canvas()->TextWidth(Text.substr(start, end - start)));
    start = end + 1;
  }
  return widest;
}

// On screen when the window is: the control and every parent below the window are visible,
// and it lies at least partly inside its parent (a mode may park controls beyond the edge).
inline bool OnWindow(TControl* Control) {
  for (TControl* c = Control; c != nullptr && dynamic_cast<TForm*>(c) == nullptr; c = c->Parent()) {
    if (!c->Visible() || c->Parent() == nullptr) return false;
    if (c->Left() >= c->Parent()->ClientWidth() || c->Top() >= c->Parent()->ClientHeight())
      return false;
  }
  return true;
}

inline std::vector<TControl*> ControlsOnWindow(TForm* Form) {
  std::vector<TControl*> all;
  for (int i = 0; i < Form->ComponentCount(); ++i)
    if (auto* c = dynamic_cast<TControl*>(Form->Components(i)); c != nullptr && OnWindow(c))
      all.push_back(c);
  return all;
}

// The room the caption needs inside the control, or 0 for a control without a caption to fit.
// With Fields, a field's text counts as its caption.
inline int NeededWidth(TControl* c, bool Fields = false) {
  if (auto* label = dynamic_cast<TLabel*>(c))
    return label->WordWrap() ? 0 : TextWidthIn(c, label->Caption());
  if (dynamic_cast<TButton*>(c) != nullptr)
    return TextWidthIn(c, DrawnText(c->Caption())) + ButtonFrame;
  if (dynamic_cast<TRadioButton*>(c) != nullptr || dynamic_cast<TCheckBox*>(c) != nullptr)
    return TextWidthIn(c, DrawnText(c->Caption())) + CheckMarkRoom;
  if (auto* edit = dynamic_cast<TEdit*>(c); edit != nullptr && Fields && !edit->Text().empty())
    return TextWidthIn(c, edit->Text()) + EditFrame;
  return 0;
}

// "Label7 'Dish diameter' needs 80 px, has 60" for each caption wider than its control (with
// Fields, each field's text too).
inline std::vector<std::string> CaptionsTooWide(TForm* Form, bool Fields = false) {
  std::vector<std::string> faults;
  for (TControl* c : ControlsOnWindow(Form)) {
    const int need = NeededWidth(c, Fields);
    if (need > c->Width()) {
      const auto* edit = dynamic_cast<TEdit*>(c);
      faults.push_back(c->Name() + " '" + (edit != nullptr ? edit->Text() : c->Caption()) +
                       "' needs " + std::to_string(need) + " px, has " +
                       std::to_string(c->Width()));
    }
  }
  return faults;
}

}  // namespace testsupport
