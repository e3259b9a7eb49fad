/*
 * Drives a control through synthetic Qt key and focus events sent straight to its widget, so the
 * widget's own key and focus handling runs: TypeOver selects everything and then types each
 * character as a press and a release, and Leave sends a focus loss with a Tab reason.
 */
#include "UserTyping.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QWidget>

#include "ControlsQt.h"

namespace usertyping {

namespace {
void Key(QWidget* W, int Key, Qt::KeyboardModifiers Mods, const QString& Text) {
  QKeyEvent press(QEvent::KeyPress, Key, Mods, Text);
  QApplication::sendEvent(W, &press);
  QKeyEvent release(QEvent::KeyRelease, Key, Mods, Text);
  QApplication::sendEvent(W, &release);
}
}  // namespace

void TypeOver(TWinControl* Field, const std::string& Text) {
  QWidget* w = Field->Handle();
  // Ctrl+A goes first, so the characters typed next replace the old text instead of going in at
  // the cursor.
  Key(w, Qt::Key_A, Qt::ControlModifier, QString());
  const QString text = QString::fromStdString(Text);
  if (text.isEmpty()) Key(w, Qt::Key_Backspace, Qt::NoModifier, QString());
  for (QChar c : text) {
    // Latin-1 keys carry their upper-case code; others none.
    const int key = c.unicode() < 0x100 ? c.toUpper().unicode() : static_cast<int>(Qt::Key_unknown);
    Key(w, key, Qt::NoModifier, QString(c));
  }
}

void Leave(TWinControl* Field) {
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(Field->Handle(), &out);
}

}  // namespace usertyping
