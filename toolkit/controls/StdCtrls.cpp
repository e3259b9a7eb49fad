/*
 * Wraps Qt widgets as the toolkit's standard controls: label, edit, memo, button, radio button,
 * check box, list box, combo box and group box. Each constructor creates its widget, gives it
 * default bounds, attaches it with AttachWidget and connects the widget's user signals to the
 * control's events through GuardedCall. Setters change the widget inside Silently, so a change
 * made by code does not come back as a user event; the setter then fires Change, OnChange or Click
 * itself unless the control is loading. The items of list box, combo box and memo are TStrings
 * adapters that read and write the widget directly, so no second copy of the items exists.
 * SetDescribedProperty and SetDescribedEvent map the names used in descriptions onto the setters
 * and pass unknown names to the base class.
 */
#include "StdCtrls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QValidator>

#include <algorithm>

#include "ControlsQt.h"
#include "Forms.h"
#include "SysUtils.h"
#include "WhiteSpace.h"

namespace {

// Items of a list box, kept in the widget itself. Changes from code fire no event.
class TListBoxStrings : public TStrings {
public:
  explicit TListBoxStrings(QListWidget* W) : FW(W) {}
  int Count() const override { return FW->count(); }
  String Get(int Index) const override {
    if (Index < 0 || Index >= Count()) IndexError(Index);
    return FromQStr(FW->item(Index)->text());
  }
  void Put(int Index, const String& S) override {
    if (Index < 0 || Index >= Count()) IndexError(Index);
    Silently(FW, [&] { FW->item(Index)->setText(QStr(S)); });
  }
  void Insert(int Index, const String& S) override {
    // Index may equal Count here, which appends after the last item; Get, Put and Delete accept
    // only 0 to Count-1.
    if (Index < 0 || Index > Count()) IndexError(Index);
    Silently(FW, [&] { FW->insertItem(Index, QStr(S)); });
  }
  void Delete(int Index) override {
    if (Index < 0 || Index >= Count()) IndexError(Index);
    // takeItem removes the item from the widget and hands it back, so it must be deleted here or
    // it would leak.
    Silently(FW, [&] { delete FW->takeItem(Index); });
  }
  void Clear() override {
    Silently(FW, [&] { FW->clear(); });
  }

private:
  QListWidget* FW;
};

// Items of a combo box, kept in the widget itself, with the same index rules as the list box's
// items.
class TComboBoxStrings : public TStrings {
public:
  explicit TComboBoxStrings(QComboBox* W) : FW(W) {}
  int Count() const override { return FW->count(); }
  String Get(int Index) const override {
    if (Index < 0 || Index >= Count()) IndexError(Index);
    return FromQStr(FW->itemText(Index));
  }
  void Put(int Index, const String& S) override {
    if (Index < 0 || Index >= Count()) IndexError(Index);
    Silently(FW, [&] { FW->setItemText(Index, QStr(S)); });
  }
  void Insert(int Index, const String& S) override {
    if (Index < 0 || Index > Count()) IndexError(Index);
    Silently(FW, [&] {
      // Qt selects the first item put into an empty box; the toolkit leaves the selection
      // (and a typed text) as it was.
      const int before = FW->currentIndex();
      // The typed text is saved now so it can be put back after the current index is reset below.
      const QString text = FW->isEditable() ? FW->currentText() : QString();
      FW->insertItem(Index, QStr(S));
      // Only a box that had no selection is reset: there Qt's selection of the new item is undone;
      // a box with a selection keeps it.
      if (before < 0) {
        FW->setCurrentIndex(-1);
        if (FW->isEditable()) FW->setEditText(text);
      }
    });
  }
  void Delete(int Index) override {
    if (Index < 0 || Index >= Count()) IndexError(Index);
    Silently(FW, [&] { FW->removeItem(Index); });
  }
  void Clear() override {
    Silently(FW, [&] { FW->clear(); });
  }

private:
  QComboBox* FW;
};

// Keeps no lines of its own: each call splits the widget's plain text at line breaks, edits that
// vector and writes the whole text back. For the text "a\nb", Count is 2 and Insert(2, "c") stores
// "a\nb\nc".
class TMemoStrings : public TStrings {
public:
  explicit TMemoStrings(QPlainTextEdit* W) : FW(W) {}
  int Count() const override { return static_cast<int>(Lines().size()); }
  String Get(int Index) const override {
    auto l = Lines();
    if (Index < 0 || Index >= static_cast<int>(l.size())) IndexError(Index);
    return l[static_cast<size_t>(Index)];
  }
  void Put(int Index, const String& S) override {
    auto l = Lines();
    if (Index < 0 || Index >= static_cast<int>(l.size())) IndexError(Index);
    l[static_cast<size_t>(Index)] = S;
    Store(l);
  }
  void Insert(int Index, const String& S) override {
    auto l = Lines();
    if (Index < 0 || Index > static_cast<int>(l.size())) IndexError(Index);
    l.insert(l.begin() + Index, S);
    Store(l);
  }
  void Delete(int Index) override {
    auto l = Lines();
    if (Index < 0 || Index >= static_cast<int>(l.size())) IndexError(Index);
    l.erase(l.begin() + Index);
    Store(l);
  }
  // Storing no lines writes an empty text, which Lines reads back as no lines.
  void Clear() override { Store({}); }

private:
  std::vector<String> Lines() const {
    std::vector<String> out;
    const QString t = FW->toPlainText();
    // An empty text is zero lines, not the one empty line that split would give; "a\n" still gives
    // two lines, "a" and "".
    if (t.isEmpty()) return out;
    for (const QString& s : t.split(QLatin1Char('\n'))) out.push_back(FromQStr(s));
    return out;
  }
  void Store(const std::vector<String>& L) {
    QStringList q;
    for (const String& s : L) q << QStr(s);
    // setPlainText replaces the whole document, which also clears the widget's undo history; run
    // silently, these edits fire no OnChange.
    Silently(FW, [&] { FW->setPlainText(q.join(QLatin1Char('\n'))); });
  }
  QPlainTextEdit* FW;
};

}  // namespace

// ---- TLabel ------------------------------------------------------------------------------
TLabel::TLabel(TComponent* AOwner) : TControl(AOwner) {
  auto* l = new QLabel;
  // Plain text, so a caption is never read as rich text markup.
  l->setTextFormat(Qt::PlainText);
  l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  FClickOnMouseUp = true;
  // Default size, used until AutoSize fits the label to its text.
  SetBounds(0, 0, 65, 13);
  AttachWidget(Native(l));
}

// Returns the caption as set, CR LF included, not the text the widget shows.
String TLabel::GetText() const { return FCaption; }

// Captions from descriptions break lines with CR LF (#13#10); Qt would draw the CR as a glyph.
void TLabel::SetTextValue(const String& Value) {
  FCaption = Value;
  String shown;
  shown.reserve(Value.size());
  // A CR followed by LF is dropped and the LF breaks the line; a lone CR becomes LF. "a\r\nb\rc"
  // is shown as "a\nb\nc".
  for (size_t i = 0; i < Value.size(); ++i) {
    if (Value[i] != '\r')
      shown.push_back(Value[i]);
    else if (i + 1 >= Value.size() || Value[i + 1] != '\n')
      shown.push_back('\n');
  }
  static_cast<QLabel*>(Handle())->setText(QStr(shown));
  // The new text may need another size.
  AdjustSize();
}

void TLabel::AdjustSize() {
  // Does nothing with AutoSize off or without a widget, and nothing while loading: Loaded calls it
  // again once all properties are set.
  if (!FAutoSize || IsLoading() || Handle() == nullptr) return;
  auto* l = static_cast<QLabel*>(Handle());
  QSize s;
  // With word wrap the width stays and the height is what the label needs at that width; without
  // it the label is as wide as its widest line and as tall as its lines. "ab\ncde" is two lines, 2
  // × fm.height() high.
  if (FWordWrap) {
    s = QSize(Width(), l->heightForWidth(Width()));
  } else {
    const QFontMetrics fm(l->font());
    const QString t = l->text();
    const QStringList lines = t.split(QLatin1Char('\n'));
    int w = 0;
    for (const QString& line : lines) w = std::max(w, fm.horizontalAdvance(line));
    s = QSize(w, fm.height() * static_cast<int>(lines.size()));
  }
  // Only width and height change; the label keeps its position.
  SetBounds(Left(), Top(), s.width(), s.height());
}

void TLabel::ScaleBy(int M, int D) {
  TControl::ScaleBy(M, D);
  // Scaling changes the size and font, so the label is fitted again.
  AdjustSize();
}

void TLabel::SetAutoSize(bool Value) {
  FAutoSize = Value;
  AdjustSize();
}

void TLabel::SetWordWrap(bool Value) {
  FWordWrap = Value;
  static_cast<QLabel*>(Handle())->setWordWrap(Value);
  AdjustSize();
}

void TLabel::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  Qt::Alignment h = Value == taRightJustify ? Qt::AlignRight
                    : Value == taCenter     ? Qt::AlignHCenter
                                            : Qt::AlignLeft;
  // Only the horizontal alignment is chosen; text always starts at the top.
  static_cast<QLabel*>(Handle())->setAlignment(h | Qt::AlignTop);
}

void TLabel::SetTransparent(bool Value) {
  FTransparent = Value;
  ApplyFontAndColor();
}

void TLabel::ApplyFontAndColor() {
  TControl::ApplyFontAndColor();
  // Runs after the base class, so a transparent label ends without a filled background whatever
  // the base set.
  if (Handle() != nullptr && FTransparent) Handle()->setAutoFillBackground(false);
  AdjustSize();
}

void TLabel::Loaded() {
  TControl::Loaded();
  AdjustSize();
}

// Returns true for the properties handled here; any other name goes to TControl.
bool TLabel::SetDescribedProperty(const String& Prop, const TPropValue& Value) {
  if (Prop == "AutoSize")
    SetAutoSize(Value.AsBoolean());
  else if (Prop == "WordWrap")
    SetWordWrap(Value.AsBoolean());
  else if (Prop == "Transparent")
    SetTransparent(Value.AsBoolean());
  else if (Prop == "Alignment")
    SetAlignment(static_cast<TAlignment>(DescribedEnum(Value, {{"taLeftJustify", taLeftJustify},
                                                               {"taRightJustify", taRightJustify},
                                                               {"taCenter", taCenter}})));
  else
    return TControl::SetDescribedProperty(Prop, Value);
  return true;
}

// ---- TEdit -------------------------------------------------------------------------------
TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner) {
  auto* e = new QLineEdit;
  SetBounds(0, 0, 121, 21);
  AttachWidget(Native(e));
  SetTabStop(true);
  // textEdited is raised for the user's edits only, not for setText, so code changes are not
  // checked against MaxLength here.
  QObject::connect(e, &QLineEdit::textEdited, [this, e](const QString& Now) {
    // MaxLength limits typing and pasting only: refuse a user edit that makes a text longer
    // than the limit (a longer text set by code may still be shortened).
    if (FMaxLength > 0 && Now.size() > FMaxLength && Now.size() > QStr(FLastText).size()) {
      // Puts the last accepted text back without a signal; FLastText and OnChange stay as they
      // were.
      Silently(e, [&] { e->setText(QStr(FLastText)); });
      return;
    }
    // FLastText is the text each later edit is measured against.
    FLastText = FromQStr(Now);
    GuardedCall([this] { Change(); });
  });
}

String TEdit::GetText() const { return FromQStr(static_cast<QLineEdit*>(Handle())->text()); }

void TEdit::SetTextValue(const String& Value) {
  auto* e = static_cast<QLineEdit*>(Handle());
  // Setting the text it already has fires no OnChange.
  if (FromQStr(e->text()) == Value) return;
  Silently(e, [&] { e->setText(QStr(Value)); });
  // Keeps the MaxLength check's reference in step with text set by code.
  FLastText = Value;
  // Code changes fire OnChange too, except while the control is loading.
  if (!IsLoading()) Change();
}

void TEdit::Change() {
  if (OnChange) OnChange(this);
}

void TEdit::SetReadOnly(bool Value) {
  FReadOnly = Value;
  static_cast<QLineEdit*>(Handle())->setReadOnly(Value);
}

// A negative limit becomes 0, which means no limit.
void TEdit::SetMaxLength(int Value) { FMaxLength = std::max(0, Value); }

namespace {
// A numbers-only edit takes the digits 0 to 9 and nothing else. The check a regular expression
// "[0-9]*" over the whole text would make, without compiling one for every edit: a text of
// digits (or none) is acceptable, any other is refused with the position at its end. White
// space around the digits (a pasted "12" with its line break) is no part of them: it goes.
class TDigitsValidator : public QValidator {
public:
  explicit TDigitsValidator(QObject* Parent) : QValidator(Parent) {}
  // Trims white space first, then checks the rest. " 12\n" with Pos 4 becomes "12" with Pos
  // clamp(3, 0, 2) = 2 and is Acceptable; "1a" is Invalid with Pos 2.
  State validate(QString& Input, int& Pos) const override {
    qsizetype begin = 0, end = Input.size();
    while (begin < end && IsWhiteSpaceChar(Input[begin].unicode())) ++begin;
    while (end > begin && IsWhiteSpaceChar(Input[end - 1].unicode())) --end;
    if (begin > 0 || end < Input.size()) {
      Input = Input.mid(begin, end - begin);
      // The cursor moves left by the characters cut from the front and is kept inside the trimmed
      // text.
      Pos = static_cast<int>(std::clamp<qsizetype>(Pos - begin, 0, Input.size()));
    }
    for (QChar c : Input)
      if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
        Pos = static_cast<int>(Input.size());
        return Invalid;
      }
    return Acceptable;
  }
};
}  // namespace

void TEdit::SetNumbersOnly(bool Value) {
  FNumbersOnly = Value;
  auto* e = static_cast<QLineEdit*>(Handle());
  // The validator's parent is the edit, so Qt deletes it with the widget.
  if (Value)
    e->setValidator(new TDigitsValidator(e));
  else
    e->setValidator(nullptr);
}

void TEdit::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  static_cast<QLineEdit*>(Handle())->setAlignment(QtAlignment(Value));
}

void TEdit::SetBorderStyle(TFormBorderStyle Value) {
  FBorderStyle = Value;
  // Only bsNone draws the edit without a frame.
  static_cast<QLineEdit*>(Handle())->setFrame(Value != bsNone);
}

void TEdit::SelectAll() { static_cast<QLineEdit*>(Handle())->selectAll(); }

bool TEdit::SetDescribedProperty(const String& Prop, const TPropValue& Value) {
  if (Prop == "ReadOnly")
    SetReadOnly(Value.AsBoolean());
  else if (Prop == "MaxLength")
    SetMaxLength(static_cast<int>(Value.AsInteger()));
  else if (Prop == "NumbersOnly")
    SetNumbersOnly(Value.AsBoolean());
  else if (Prop == "Alignment")
    SetAlignment(static_cast<TAlignment>(DescribedEnum(Value, {{"taLeftJustify", taLeftJustify},
                                                               {"taRightJustify", taRightJustify},
                                                               {"taCenter", taCenter}})));
  else if (Prop == "BorderStyle")
    SetBorderStyle(static_cast<TFormBorderStyle>(
        DescribedEnum(Value, {{"bsNone", bsNone}, {"bsSingle", bsSingle}})));
  else
    return TWinControl::SetDescribedProperty(Prop, Value);
  return true;
}

bool TEdit::SetDescribedEvent(const String& Event, const String& Handler, TComponent* Root) {
  if (Event == "OnChange") {
    OnChange = FindEventHandler<void(TObject*)>(Root, Handler, Event);
    return true;
  }
  return TWinControl::SetDescribedEvent(Event, Handler, Root);
}

// ---- TMemo -------------------------------------------------------------------------------
TMemo::TMemo(TComponent* AOwner) : TWinControl(AOwner) {
  auto* m = new QPlainTextEdit;
  SetBounds(0, 0, 185, 89);
  AttachWidget(Native(m));
  SetTabStop(true);
  // The memo's Lines read and write the widget m directly.
  FLines = std::make_unique<TMemoStrings>(m);
  FWantsKeyPress = true;
  // Fires for the user's typing; text set by code runs silently, so SetTextValue fires OnChange
  // itself and edits through Lines fire none.
  QObject::connect(m, &QPlainTextEdit::textChanged, [this] {
    GuardedCall([this] {
      if (OnChange) OnChange(this);
    });
  });
}

TMemo::~TMemo() = default;

String TMemo::GetText() const {
  return FromQStr(static_cast<QPlainTextEdit*>(Handle())->toPlainText());
}

void TMemo::SetTextValue(const String& Value) {
  auto* m = static_cast<QPlainTextEdit*>(Handle());
  // Setting the same text fires no OnChange.
  if (FromQStr(m->toPlainText()) == Value) return;
  Silently(m, [&] { m->setPlainText(QStr(Value)); });
  if (!IsLoading() && OnChange) OnChange(this);
}

void TMemo::SetReadOnly(bool Value) {
  FReadOnly = Value;
  static_cast<QPlainTextEdit*>(Handle())->setReadOnly(Value);
}

void TMemo::SetWordWrap(bool Value) {
  FWordWrap = Value;
  // WidgetWidth wraps lines at the widget's edge; NoWrap scrolls long lines sideways.
  static_cast<QPlainTextEdit*>(Handle())->setLineWrapMode(Value ? QPlainTextEdit::WidgetWidth
                                                                : QPlainTextEdit::NoWrap);
}

bool TMemo::SetDescribedProperty(const String& Prop, const TPropValue& Value) {
  if (Prop == "Lines.Strings")
    SetDescribedStrings(FLines.get(), Value);
  else if (Prop == "ReadOnly")
    SetReadOnly(Value.AsBoolean());
  else if (Prop == "WordWrap")
    SetWordWrap(Value.AsBoolean());
  else
    return TWinControl::SetDescribedProperty(Prop, Value);
  return true;
}

bool TMemo::SetDescribedEvent(const String& Event, const String& Handler, TComponent* Root) {
  if (Event == "OnChange") {
    OnChange = FindEventHandler<void(TObject*)>(Root, Handler, Event);
    return true;
  }
  return TWinControl::SetDescribedEvent(Event, Handler, Root);
}

// ---- TButton -----------------------------------------------------------------------------
TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
  auto* b = new QPushButton;
  // Without this a button could become the default button just by taking focus; only SetDefault
  // makes one default.
  b->setAutoDefault(false);
  SetBounds(0, 0, 75, 25);
  AttachWidget(Native(b));
  SetTabStop(true);
  QObject::connect(b, &QPushButton::clicked, [this] { GuardedCall([this] { Click(); }); });
}

String TButton::GetText() const { return FromQStr(static_cast<QPushButton*>(Handle())->text()); }

void TButton::SetTextValue(const String& Value) {
  static_cast<QPushButton*>(Handle())->setText(QStr(Value));
}

void TButton::SetDefault(bool Value) {
  FDefault = Value;
  static_cast<QPushButton*>(Handle())->setDefault(Value);
}

void TButton::Click() {
  // The base click runs first, then the modal result goes to the form.
  TWinControl::Click();
  if (ModalResult != mrNone) {
    // Walks up the parents to the nearest TForm only; a button with no form above it sets no modal
    // result.
    for (TWinControl* p = Parent(); p != nullptr; p = p->Parent())
      if (auto* f = dynamic_cast<TForm*>(p)) {
        f->SetModalResult(ModalResult);
        break;
      }
  }
}

bool TButton::SetDescribedProperty(const String& Prop, const TPropValue& Value) {
  if (Prop == "Default")
    SetDefault(Value.AsBoolean());
  else if (Prop == "Cancel")
    SetCancel(Value.AsBoolean());
  else if (Prop == "ModalResult")
    ModalResult = DescribedEnum(Value, {{"mrNone", mrNone},
                                        {"mrOk", mrOk},
                                        {"mrCancel", mrCancel},
                                        {"mrAbort", mrAbort},
                                        {"mrRetry", mrRetry},
                                        {"mrIgnore", mrIgnore},
                                        {"mrYes", mrYes},
                                        {"mrNo", mrNo}});
  else
    return TWinControl::SetDescribedProperty(Prop, Value);
  return true;
}

// ---- TRadioButton ------------------------------------------------------------------------
namespace {
// Radio buttons form a group with the other radio buttons of the same parent control only
// (Qt's own grouping would take in those of nested panels too), and a click on the checked
// button leaves it checked.
class TRadioWidget : public QRadioButton {
protected:
  // A click checks an unchecked button; a click on the checked one changes nothing, so no toggled
  // signal follows.
  void nextCheckState() override {
    if (!isChecked()) setChecked(true);
  }
};
}  // namespace

TRadioButton::TRadioButton(TComponent* AOwner) : TWinControl(AOwner) {
  auto* r = new TRadioWidget;
  // Qt's grouping is off; UncheckSiblings does the grouping within the parent.
  r->setAutoExclusive(false);
  SetBounds(0, 0, 113, 17);
  AttachWidget(Native(r));
  SetTabStop(true);
  // Code changes run with this button's signals blocked, so a toggle here is the user's.
  QObject::connect(r, &QRadioButton::toggled, [this](bool On) {
    // Unchecking raises nothing; only the button that became checked clears its siblings and
    // clicks.
    if (!On) return;
    UncheckSiblings();
    GuardedCall([this] { Click(); });
  });
}

// Only direct children of the same parent are unchecked; radio buttons in nested panels are
// untouched. Unchecking them fires no Click, since SetChecked clicks only when checking.
void TRadioButton::UncheckSiblings() {
  if (Parent() == nullptr) return;
  for (int i = 0; i < Parent()->ControlCount(); ++i)
    if (auto* other = dynamic_cast<TRadioButton*>(Parent()->Controls(i));
        other != nullptr && other != this)
      other->SetChecked(false);
}

bool TRadioButton::Checked() const { return static_cast<QRadioButton*>(Handle())->isChecked(); }

void TRadioButton::SetChecked(bool Value) {
  auto* r = static_cast<QRadioButton*>(Handle());
  // A value the button already has fires no Click.
  if (r->isChecked() == Value) return;
  Silently(r, [&] { r->setChecked(Value); });
  // Checking by code also clears the siblings and fires Click unless loading; unchecking by code
  // fires nothing.
  if (Value) {
    UncheckSiblings();
    if (!IsLoading()) Click();
  }
}

String TRadioButton::GetText() const {
  return FromQStr(static_cast<QRadioButton*>(Handle())->text());
}

void TRadioButton::SetTextValue(const String& Value) {
  static_cast<QRadioButton*>(Handle())->setText(QStr(Value));
}

bool TRadioButton::SetDescribedProperty(const String& Prop, const TPropValue& Value) {
  if (Prop == "Checked") {
    SetChecked(Value.AsBoolean());
    return true;
  }
  return TWinControl::SetDescribedProperty(Prop, Value);
}

// ---- TCheckBox ---------------------------------------------------------------------------
TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner) {
  auto* c = new QCheckBox;
  SetBounds(0, 0, 97, 17);
  AttachWidget(Native(c));
  SetTabStop(true);
  // Both checking and unchecking by the user fire Click.
  QObject::connect(c, &QCheckBox::toggled, [this](bool) { GuardedCall([this] { Click(); }); });
}

bool TCheckBox::Checked() const { return static_cast<QCheckBox*>(Handle())->isChecked(); }

void TCheckBox::SetChecked(bool Value) {
  auto* c = static_cast<QCheckBox*>(Handle());
  if (c->isChecked() == Value) return;
  Silently(c, [&] { c->setChecked(Value); });
  // Unlike a radio button, a check box fires Click for a code change either way, except while
  // loading.
  if (!IsLoading()) Click();
}

String TCheckBox::GetText() const { return FromQStr(static_cast<QCheckBox*>(Handle())->text()); }

void TCheckBox::SetTextValue(const String& Value) {
  static_cast<QCheckBox*>(Handle())->setText(QStr(Value));
}

bool TCheckBox::SetDescribedProperty(const String& Prop, const TPropValue& Value) {
  if (Prop == "Checked") {
    SetChecked(Value.AsBoolean());
    return true;
  }
  return TWinControl::SetDescribedProperty(Prop, Value);
}

// ---- TListBox ----------------------------------------------------------------------------
namespace {

// Entering a list that has no current item leaves it without one: the item view would make
// the first item current, which a list box's owner takes for the user's choice of it.
class TListWidget : public QListWidget {
protected:
  void focusInEvent(QFocusEvent* E) override {
    // A list that has a current item, or no items, takes focus as usual.
    if (currentRow() >= 0 || count() == 0) {
      QListWidget::focusInEvent(E);
      return;
    }
    // Otherwise the view's own handling runs without signals and the current item it set is
    // removed again, so no Click fires.
    Silently(this, [&] {
      QListWidget::focusInEvent(E);
      clearSelection();
      setCurrentRow(-1);
    });
  }
};

}  // namespace

TListBox::TListBox(TComponent* AOwner) : TWinControl(AOwner) {
  auto* l = new TListWidget;
  l->setSelectionMode(QAbstractItemView::SingleSelection);
  l->setUniformItemSizes(true);
  SetBounds(0, 0, 121, 97);
  SetColor(clWindow);
  FColorSet = false;
  AttachWidget(Native(l));
  SetTabStop(true);
  FItems = std::make_unique<TListBoxStrings>(l);
  WatchChild(Native(l->viewport()));
  // Records the current row at each press; returning false lets the press go on to the view.
  l->viewport()->installEventFilter(new TLambdaFilter(l, [this, l](QObject*, QEvent* e) {
    if (e->type() == QEvent::MouseButtonPress) FRowAtPress = l->currentRow();
    return false;
  }));
  // A user's move to another item (mouse or keyboard)...
  QObject::connect(l, &QListWidget::currentRowChanged,
                   [this](int) { GuardedCall([this] { Click(); }); });
  // ...and a click on the item already selected.
  QObject::connect(l, &QListWidget::clicked, [this](const QModelIndex& I) {
    // Only a click on the row that was current at the press fires Click: a press on another row
    // already fired it through currentRowChanged. With row 3 current, clicking row 3 fires Click
    // here; clicking row 5 fires it once, by the row change.
    if (I.row() == FRowAtPress) GuardedCall([this] { Click(); });
    // -2 matches no row, not even -1 for none, until the next press sets it.
    FRowAtPress = -2;
  });
}

TListBox::~TListBox() = default;

int TListBox::ItemIndex() const { return static_cast<QListWidget*>(Handle())->currentRow(); }

void TListBox::SetItemIndex(int Value) {
  auto* l = static_cast<QListWidget*>(Handle());
  // -1 means no item; any other value outside the items raises EListError.
  if (Value < -1 || Value >= l->count())
    throw EListError("List index out of bounds (" + IntToStr(Value) + ")");
  Silently(l, [&] {
    if (Value < 0) {
      l->clearSelection();
      l->setCurrentRow(-1);
    } else {
      l->setCurrentRow(Value);
    }
  });
}

int TListBox::TopIndex() const {
  auto* l = static_cast<QListWidget*>(Handle());
  // The item under the view's top-left corner; 0 when there is none there, as in an empty list.
  const QModelIndex i = l->indexAt(QPoint(1, 1));
  return i.isValid() ? i.row() : 0;
}

void TListBox::SetTopIndex(int Value) {
  auto* l = static_cast<QListWidget*>(Handle());
  // An index outside the items is ignored.
  if (Value >= 0 && Value < l->count())
    l->scrollToItem(l->item(Value), QAbstractItemView::PositionAtTop);
}

bool TListBox::SetDescribedProperty(const String& Prop, const TPropValue& Value) {
  if (Prop == "Items.Strings")
    SetDescribedStrings(FItems.get(), Value);
  else if (Prop == "ItemIndex")
    SetItemIndex(static_cast<int>(Value.AsInteger()));
  else
    return TWinControl::SetDescribedProperty(Prop, Value);
  return true;
}

// ---- TComboBox ---------------------------------------------------------------------------
TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner) {
  auto* c = new QComboBox;
  // Starts as csDropDown; NoInsert keeps a typed text, confirmed with Enter, out of the items.
  c->setEditable(true);
  c->setInsertPolicy(QComboBox::NoInsert);
  SetBounds(0, 0, 145, 21);
  AttachWidget(Native(c));
  SetTabStop(true);
  FItems = std::make_unique<TComboBoxStrings>(c);
  // Raised when the user picks an item: OnChange first, then OnSelect.
  QObject::connect(c, &QComboBox::activated, [this](int) {
    GuardedCall([this] {
      if (OnChange) OnChange(this);
      if (OnSelect) OnSelect(this);
    });
  });
  // The box has a line edit only while it is editable.
  if (c->lineEdit() != nullptr)
    QObject::connect(c->lineEdit(), &QLineEdit::textEdited, [this](const QString&) {
      GuardedCall([this] {
        if (OnChange) OnChange(this);
      });
    });
}

TComboBox::~TComboBox() = default;

void TComboBox::SetStyle(TComboBoxStyle Value) {
  FStyle = Value;
  auto* c = static_cast<QComboBox*>(Handle());
  // csDropDown and csSimple are both editable, so a switch between them only stores the style.
  if (c->isEditable() == (Value != csDropDownList)) return;
  // The current item is saved and set again after the switch, so the selection is kept.
  const int idx = c->currentIndex();
  Silently(c, [&] {
    c->setEditable(Value != csDropDownList);
    if (c->isEditable()) c->setInsertPolicy(QComboBox::NoInsert);
    c->setCurrentIndex(idx);
  });
  // A box made editable gets a new line edit, whose typing must be connected to OnChange again.
  if (c->lineEdit() != nullptr)
    QObject::connect(c->lineEdit(), &QLineEdit::textEdited, [this](const QString&) {
      GuardedCall([this] {
        if (OnChange) OnChange(this);
      });
    });
}

int TComboBox::ItemIndex() const { return static_cast<QComboBox*>(Handle())->currentIndex(); }

void TComboBox::SetItemIndex(int Value) {
  auto* c = static_cast<QComboBox*>(Handle());
  if (Value < -1 || Value >= c->count())
    throw EListError("List index out of bounds (" + IntToStr(Value) + ")");
  Silently(c, [&] { c->setCurrentIndex(Value); });
}

void TComboBox::Clear() {
  // Empties both the items and the shown text.
  FItems->Clear();
  SetText("");
}

String TComboBox::GetText() const {
  auto* c = static_cast<QComboBox*>(Handle());
  if (c->isEditable()) return FromQStr(c->currentText());
  // A list-style box with no selection shows its placeholder, which SetTextValue uses for a text
  // that is no item.
  if (c->currentIndex() < 0) return FromQStr(c->placeholderText());
  return FromQStr(c->currentText());
}

void TComboBox::SetTextValue(const String& Value) {
  auto* c = static_cast<QComboBox*>(Handle());
  Silently(c, [&] {
    if (c->isEditable()) {
      c->setEditText(QStr(Value));
      return;
    }
    // Without editing, a text that matches an item exactly selects it; any other clears the
    // selection and is shown as the placeholder. With items "a", "b": "b" selects index 1, "c"
    // gives index -1 and GetText "c".
    const int i = c->findText(QStr(Value), Qt::MatchExactly);
    c->setCurrentIndex(i);
    c->setPlaceholderText(i < 0 ? QStr(Value) : QString());
  });
}

bool TComboBox::SetDescribedProperty(const String& Prop, const TPropValue& Value) {
  if (Prop == "Items.Strings")
    SetDescribedStrings(FItems.get(), Value);
  else if (Prop == "ItemIndex")
    SetItemIndex(static_cast<int>(Value.AsInteger()));
  else if (Prop == "DropDownCount")
    DropDownCount = static_cast<int>(Value.AsInteger());
  else if (Prop == "Style")
    SetStyle(static_cast<TComboBoxStyle>(DescribedEnum(
        Value,
        {{"csDropDown", csDropDown}, {"csSimple", csSimple}, {"csDropDownList", csDropDownList}})));
  else
    return TWinControl::SetDescribedProperty(Prop, Value);
  return true;
}

bool TComboBox::SetDescribedEvent(const String& Event, const String& Handler, TComponent* Root) {
  if (Event == "OnChange")
    OnChange = FindEventHandler<void(TObject*)>(Root, Handler, Event);
  else if (Event == "OnSelect")
    OnSelect = FindEventHandler<void(TObject*)>(Root, Handler, Event);
  else
    return TWinControl::SetDescribedEvent(Event, Handler, Root);
  return true;
}

// ---- TGroupBox ---------------------------------------------------------------------------
TGroupBox::TGroupBox(TComponent* AOwner) : TWinControl(AOwner) {
  auto* g = new QGroupBox;
  SetBounds(0, 0, 185, 105);
  AttachWidget(Native(g));
}

// A group box's caption is its title.
String TGroupBox::GetText() const { return FromQStr(static_cast<QGroupBox*>(Handle())->title()); }

void TGroupBox::SetTextValue(const String& Value) {
  static_cast<QGroupBox*>(Handle())->setTitle(QStr(Value));
}
