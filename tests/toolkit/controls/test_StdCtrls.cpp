// Event rules of the standard controls: which actions fire which events, and how often.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QRegularExpressionValidator>
#include <QWidget>

#include <functional>
#include <map>

#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "support_ui.h"

namespace {

// A window with one control of each kind; every event counts itself by name.
struct Window {
  // Every control is created with the form as its owner and is not deleted in this struct; the
  // form is the only member held by a smart pointer.
  std::unique_ptr<TForm> form = std::make_unique<TForm>(nullptr);
  TEdit* edit = new TEdit(form.get());
  TRadioButton* radioA = new TRadioButton(form.get());
  TRadioButton* radioB = new TRadioButton(form.get());
  TPanel* panel = new TPanel(form.get());
  TRadioButton* radioOnPanel = new TRadioButton(form.get());
  TCheckBox* check = new TCheckBox(form.get());
  TListBox* list = new TListBox(form.get());
  TComboBox* combo = new TComboBox(form.get());
  TButton* button = new TButton(form.get());
  // Event name to count, filled by the handlers set in the constructor; an entry appears only when
  // its event fires, so every stored count is at least 1.
  std::map<String, int> fired;

  // Initial state (text "start", radioA checked, row 0 selected in both lists) is set before any
  // handler is attached, so setup changes are not counted in fired; the form is shown last, after
  // all handlers are in place.
  Window() {
    // radioOnPanel is left out of this loop on purpose: it is parented to the panel below, so it
    // sits in a different radio group from radioA and radioB.
    for (TControl* c :
         std::initializer_list<TControl*>{edit, radioA, radioB, panel, check, list, combo, button})
      c->SetParent(form.get());
    radioOnPanel->SetParent(panel);
    // The two radio buttons get separate rows and the list box gets a fixed size; ListItemCenter
    // derives click points from the list's visible rows.
    radioA->SetBounds(10, 40, 100, 20);
    radioB->SetBounds(10, 60, 100, 20);
    list->SetBounds(200, 10, 120, 100);
    // A drop-down list takes no typed text; the hint-text test below relies on this style being
    // set here.
    combo->SetStyle(csDropDownList);
    // Both lists hold the same three items, so index 1 is "two" and index 2 is "three" in the
    // cases below.
    for (const char* s : {"one", "two", "three"}) {
      list->Items()->Add(s);
      combo->Items()->Add(s);
    }
    edit->SetText("start");
    // radioA starts checked, so "the checked button" in the cases means radioA; radioOnPanel is
    // also checked, to show that its group is separate.
    radioA->SetChecked(true);
    radioOnPanel->SetChecked(true);
    list->SetItemIndex(0);
    combo->SetItemIndex(0);
    // Handler factory: the outer lambda takes an event name and returns a handler that adds one to
    // fired under that name; n points to a string literal, which lives for the whole program.
    auto count = [this](const char* n) { return [this, n](TObject*) { ++fired[n]; }; };
    edit->OnChange = count("edit");
    radioA->OnClick = count("radioA");
    radioB->OnClick = count("radioB");
    radioOnPanel->OnClick = count("radioOnPanel");
    check->OnClick = count("check");
    list->OnClick = count("list");
    combo->OnChange = count("combo");
    button->OnClick = count("button");
    form->Show();
  }
  // visualItemRect gives the row's rectangle in viewport coordinates, so this point must be
  // clicked on ListViewport(), not on the list widget itself.
  QPoint ListItemCenter(int Row) const {
    auto* l = static_cast<QListWidget*>(list->Handle());
    return l->visualItemRect(l->item(Row)).center();
  }
  QWidget* ListViewport() const { return static_cast<QListWidget*>(list->Handle())->viewport(); }
};

// Radio buttons and check boxes answer clicks on their indicator.
void Toggle(const TControl* C) { ui::Click(ui::W(C), QPoint(6, C->Height() / 2)); }

// One row of the event table: rule names the case and is printed on failure, act drives the
// Window, and expected holds the exact counts.
struct EventCase {
  const char* rule;
  std::function<void(Window&)> act;
  std::map<String, int> expected;  // events not named must not fire
};

// Lets gtest print a failing case by its rule text instead of as raw bytes.
void PrintTo(const EventCase& C, std::ostream* Os) { *Os << C.rule; }

class EventRules : public ::testing::TestWithParam<EventCase> {};

// Each case gets a fresh Window, so counts start empty and no case sees the state left by another.
TEST_P(EventRules, FireExactlyAsTheToolkitDoes) {
  Window w;
  GetParam().act(w);
  std::map<String, int> got;
  // Zero counts are dropped so that expected only lists events that fired; comparing whole maps
  // checks both the counts and that no other event fired.
  for (const auto& [name, n] : w.fired)
    if (n != 0) got[name] = n;
  EXPECT_EQ(got, GetParam().expected) << GetParam().rule;
}

// Example: "edit: code sets the same text" expects {} because the constructor already set the text
// to "start", so no change is reported.
const EventCase kCases[] = {
    {"edit: code sets another text", [](Window& w) { w.edit->SetText("new"); }, {{"edit", 1}}},
    {"edit: code sets the same text", [](Window& w) { w.edit->SetText("start"); }, {}},
    {"edit: user types two characters",
     [](Window& w) { ui::Type(ui::W(w.edit), "ab"); },
     {{"edit", 2}}},
    {"edit: user presses backspace",
     [](Window& w) { ui::Key(ui::W(w.edit), Qt::Key_Backspace); },
     {{"edit", 1}}},
    {"radio: code checks an unchecked button",
     [](Window& w) { w.radioB->SetChecked(true); },
     {{"radioB", 1}}},
    {"radio: code checks the checked button", [](Window& w) { w.radioA->SetChecked(true); }, {}},
    {"radio: code unchecks a button", [](Window& w) { w.radioA->SetChecked(false); }, {}},
    {"radio: user clicks an unchecked button",
     [](Window& w) { Toggle(w.radioB); },
     {{"radioB", 1}}},
    {"radio: user clicks the checked button", [](Window& w) { Toggle(w.radioA); }, {}},
    {"check box: code changes the state",
     [](Window& w) { w.check->SetChecked(true); },
     {{"check", 1}}},
    {"check box: code sets the same state", [](Window& w) { w.check->SetChecked(false); }, {}},
    {"check box: user clicks", [](Window& w) { Toggle(w.check); }, {{"check", 1}}},
    {"list box: code sets ItemIndex", [](Window& w) { w.list->SetItemIndex(2); }, {}},
    {"list box: code refills the items",
     [](Window& w) {
       // Refilling from code and then choosing row 1 must not fire the list's OnClick, which only
       // user actions trigger.
       w.list->Clear();
       w.list->Items()->Add("x");
       w.list->Items()->Add("y");
       w.list->SetItemIndex(1);
     },
     {}},
    {"list box: user clicks another item",
     [](Window& w) { ui::Click(w.ListViewport(), w.ListItemCenter(1)); },
     {{"list", 1}}},
    {"list box: user clicks the selected item",
     [](Window& w) { ui::Click(w.ListViewport(), w.ListItemCenter(0)); },
     {{"list", 1}}},
    {"list box: focus enters a list with no current item",
     [](Window& w) {
       // The check on ItemIndex runs inside act, after focus has entered, so that gaining focus is
       // shown not to pick an item.
       w.list->SetItemIndex(-1);
       w.list->SetFocus();
       ui::Pump(20);
       EXPECT_EQ(w.list->ItemIndex(), -1);
     },
     {}},
    {"list box: user moves down with the keyboard",
     [](Window& w) { ui::Key(ui::W(w.list), Qt::Key_Down); },
     {{"list", 1}}},
    {"combo box: code sets ItemIndex", [](Window& w) { w.combo->SetItemIndex(2); }, {}},
    {"combo box: code refills the items",
     [](Window& w) {
       // Same rule as for the list box: clearing, adding and selecting from code fires no
       // OnChange.
       w.combo->Items()->Clear();
       w.combo->Items()->Add("a");
       w.combo->SetItemIndex(0);
     },
     {}},
    {"combo box: user picks the next item",
     [](Window& w) { ui::Key(ui::W(w.combo), Qt::Key_Down); },
     {{"combo", 1}}},
    {"button: code calls Click", [](Window& w) { w.button->Click(); }, {{"button", 1}}},
    {"button: user clicks", [](Window& w) { ui::Click(ui::W(w.button)); }, {{"button", 1}}},
    {"button: user clicks a disabled button",
     [](Window& w) {
       // Disabled first, so the click reaches a control that must refuse it and fire nothing.
       w.button->SetEnabled(false);
       ui::Click(ui::W(w.button));
     },
     {}},
};

// Each kCases entry becomes one test under Controls/EventRules, numbered by its position in the
// table.
INSTANTIATE_TEST_SUITE_P(Controls, EventRules, ::testing::ValuesIn(kCases));

// radioA and radioB share the form as parent, while radioOnPanel sits on the panel; both the code
// path and the user click (Toggle) are checked.
TEST(RadioButtons, CheckingOneUnchecksItsSiblingsOnly) {
  Window w;
  w.radioB->SetChecked(true);
  EXPECT_FALSE(w.radioA->Checked());
  EXPECT_TRUE(w.radioB->Checked());
  EXPECT_TRUE(w.radioOnPanel->Checked()) << "a radio button on another parent keeps its check";
  Toggle(w.radioA);
  EXPECT_TRUE(w.radioA->Checked());
  EXPECT_FALSE(w.radioB->Checked());
  EXPECT_TRUE(w.radioOnPanel->Checked());
}

// Checking from code must complete both the own check and the sibling's uncheck before OnClick
// runs, so the handler sees the final state.
TEST(RadioButtons, OnClickSeesTheNewState) {
  Window w;
  bool sawChecked = false, sawSiblingCleared = false;
  w.radioB->OnClick = [&](TObject*) {
    sawChecked = w.radioB->Checked();
    sawSiblingCleared = !w.radioA->Checked();
  };
  w.radioB->SetChecked(true);
  EXPECT_TRUE(sawChecked);
  EXPECT_TRUE(sawSiblingCleared);
}

// MaxLength of 3 limits typing only: the 15-character text set from code is kept whole, and
// OnChange sees it.
TEST(Edit, OnChangeSeesTheNewTextAndCodeMayExceedMaxLength) {
  Window w;
  String seen;
  w.edit->OnChange = [&](TObject*) { seen = w.edit->Text(); };
  w.edit->SetMaxLength(3);
  w.edit->SetText("Enter note here");
  EXPECT_EQ(w.edit->Text(), "Enter note here");
  EXPECT_EQ(seen, "Enter note here");
  // Emptied first, so the typed result depends only on the five keys: "abcde" stops at "abc".
  w.edit->SetText("");
  ui::Type(ui::W(w.edit), "abcde");
  EXPECT_EQ(w.edit->Text(), "abc") << "typing stops at MaxLength";
}

// Text a file holds as 8-bit bytes shows as Windows-1252, the text the control gives back
// as its characters; UTF-8 shows as it is.
TEST(Edit, EightBitTextShowsAsWindows1252) {
  // The text is set as 8-bit bytes; both the widget's own text and Text() must come back in the
  // UTF-8 form.
  Window w;
  w.edit->SetText("Z\xFCrich \x93strong\x94");
  EXPECT_EQ(static_cast<QLineEdit*>(w.edit->Handle())->text(),
            QString::fromUtf8("Z\xC3\xBCrich \xE2\x80\x9Cstrong\xE2\x80\x9D"));
  EXPECT_EQ(w.edit->Text(), "Z\xC3\xBCrich \xE2\x80\x9Cstrong\xE2\x80\x9D");
  // The same text is added once as 8-bit bytes and once as UTF-8; both rows must read the same, so
  // UTF-8 input is not converted a second time.
  w.list->Items()->Add("G\xE4rtchen");
  w.list->Items()->Add("G\xC3\xA4rtchen");
  auto* l = static_cast<QListWidget*>(w.list->Handle());
  // count()-2 and count()-1 are the two rows just added after "one", "two" and "three", that is
  // rows 3 and 4.
  EXPECT_EQ(l->item(l->count() - 2)->text(), QString::fromUtf8("G\xC3\xA4rtchen"));
  EXPECT_EQ(l->item(l->count() - 1)->text(), QString::fromUtf8("G\xC3\xA4rtchen"));
}

// OnKeyPress sees each key before it is inserted: setting Key to 0 drops it and another value
// replaces it, so "1x2a" records 1, x, 2, a yet leaves "12b".
TEST(Edit, KeyPressCanDropOrReplaceATypedCharacter) {
  Window w;
  std::vector<wchar_t> keys;
  w.edit->SetText("");
  w.edit->OnKeyPress = [&](TObject*, wchar_t& Key) {
    keys.push_back(Key);
    if (Key == L'x') Key = 0;
    if (Key == L'a') Key = L'b';
  };
  ui::Type(ui::W(w.edit), "1x2a");
  EXPECT_EQ(w.edit->Text(), "12b");
  // The key text is passed explicitly so that the event carries the control character; Ctrl+V
  // arrives as 22 and Backspace as 8, the fifth and sixth recorded keys.
  ui::Key(ui::W(w.edit), Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
  ui::Key(ui::W(w.edit), Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
  ASSERT_EQ(keys.size(), 6u);
  EXPECT_EQ(keys[4], 22) << "Ctrl+V reaches OnKeyPress as a control character";
  EXPECT_EQ(keys[5], 8);
}

// Focus is asserted on the edit before moving it, so the single OnExit counted comes from the move
// to the button.
TEST(Edit, ExitFiresWhenFocusMovesToAnotherControl) {
  Window w;
  int exits = 0;
  w.edit->OnExit = [&](TObject*) { ++exits; };
  ui::Pump(20);
  w.edit->SetFocus();
  ui::Pump(20);
  ASSERT_TRUE(w.edit->Focused());
  w.button->SetFocus();
  ui::Pump(20);
  EXPECT_TRUE(w.button->Focused());
  EXPECT_EQ(exits, 1);
}

// A click on row 2 sets ItemIndex to 2; after Clear the list is empty, so ItemIndex is -1 and any
// index, here 3, is out of range and throws EListError.
TEST(ListBox, ItemIndexFollowsTheUserAndBoundsAreChecked) {
  Window w;
  ui::Click(w.ListViewport(), w.ListItemCenter(2));
  EXPECT_EQ(w.list->ItemIndex(), 2);
  w.list->Clear();
  EXPECT_EQ(w.list->ItemIndex(), -1);
  EXPECT_THROW(w.list->SetItemIndex(3), EListError);
}

// In a drop-down list, text that matches no item shows as given with ItemIndex -1; text that
// matches an item selects it, so "two" gives 1.
TEST(ComboBox, DropDownListShowsAHintTextUntilAChoice) {
  Window w;
  w.combo->SetText("Select");
  EXPECT_EQ(w.combo->ItemIndex(), -1);
  EXPECT_EQ(w.combo->Text(), "Select");
  w.combo->SetText("two");
  EXPECT_EQ(w.combo->ItemIndex(), 1);
  EXPECT_EQ(w.combo->Text(), "two");
}

// A bare form is used instead of Window, so both combos start empty; one is a drop-down list and
// the other keeps the default style with typed text.
TEST(ComboBox, FillingAnEmptyBoxSelectsNothingAndKeepsATypedText) {
  TForm f(nullptr);
  auto* list = new TComboBox(&f);
  auto* typed = new TComboBox(&f);
  list->SetParent(&f);
  typed->SetParent(&f);
  list->SetStyle(csDropDownList);
  typed->SetText("my own");
  for (TComboBox* c : {list, typed}) {
    c->Items()->Add("> 6");
    c->Items()->Add("> 8");
    EXPECT_EQ(c->ItemIndex(), -1);
  }
  EXPECT_EQ(typed->Text(), "my own");
  // Setting the style again does not double the change events of typing.
  int changes = 0;
  typed->OnChange = [&](TObject*) { ++changes; };
  // Applying the same style twice must not connect change reporting twice; the single typed "x"
  // must give exactly one OnChange.
  typed->SetStyle(csDropDown);
  typed->SetStyle(csDropDown);
  f.Show();
  // Keys go to the combo's focus proxy when it has one, otherwise to the combo widget itself.
  ui::Type(typed->Handle()->focusProxy() ? typed->Handle()->focusProxy() : typed->Handle(), "x");
  EXPECT_EQ(changes, 1);
  f.Hide();
}

// Each width and height is compared with the value read just before, so the test needs no
// font-dependent figures.
TEST(Label, AutoSizeFollowsTheCaption) {
  Window w;
  auto* l = new TLabel(w.form.get());
  l->SetParent(w.form.get());
  l->SetCaption("short");
  const int narrow = l->Width();
  l->SetCaption("a much longer caption than before");
  EXPECT_GT(l->Width(), narrow);
  const int oneLine = l->Height();
  l->SetCaption("two\nlines");
  EXPECT_GT(l->Height(), oneLine);
}

// A handler that throws during a user action shows the standard error box and the program
// goes on; called from code, the exception reaches the caller.
TEST(Exceptions, FromAUserActionGoToTheErrorBox) {
  // dialogs collects the boxes shown while it is in scope; they are read back with Boxes().
  Window w;
  TScopedDialogScript dialogs;
  w.button->OnClick = [](TObject*) {
    throw EConvertError("'x' is not a valid floating point value");
  };
  ui::Click(ui::W(w.button));
  auto boxes = dialogs->Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Kind, TDialogKind::Error);
  EXPECT_EQ(boxes[0].Text, "'x' is not a valid floating point value");
  EXPECT_EQ(boxes[0].Buttons, std::vector<int>{IDOK});
  // The window still works.
  int clicks = 0;
  w.button->OnClick = [&](TObject*) { ++clicks; };
  ui::Click(ui::W(w.button));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(dialogs->Boxes().size(), 1u);
}

TEST(Exceptions, FromCodeReachTheCaller) {
  Window w;
  TScopedDialogScript dialogs;
  // The exception leaves SetText to the caller; the button's counting handler from Window is
  // unaffected and does not throw.
  w.edit->OnChange = [](TObject*) { throw Exception("bad"); };
  EXPECT_THROW(w.edit->SetText("other"), Exception);
  EXPECT_NO_THROW(w.button->Click());
}

// EAbort shows no box, while an exception that is not of the toolkit's own kinds still shows its
// what() text.
TEST(Exceptions, AbortIsSilentAndOtherExceptionsShowTheirText) {
  Window w;
  TScopedDialogScript dialogs;
  w.button->OnClick = [](TObject*) { throw EAbort(""); };
  ui::Click(ui::W(w.button));
  EXPECT_TRUE(dialogs->Boxes().empty());
  w.button->OnClick = [](TObject*) { throw std::runtime_error("out of range"); };
  ui::Click(ui::W(w.button));
  ASSERT_EQ(dialogs->Boxes().size(), 1u);
  EXPECT_EQ(dialogs->Boxes()[0].Text, "out of range");
}

}  // namespace

// Display-only fields are disabled edits whose figures must stay readable; a disabled button
// must still look disabled, also when its description sets a font.
TEST(DisabledControls, EditsKeepTheirTextColourButtonsTurnGrey) {
  TForm form(nullptr);
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  auto* button = new TButton(&form);
  button->SetParent(&form);
  // A bold font is set before disabling, so the button's disabled colour is checked with a font in
  // place.
  button->Font()->SetStyle({fsBold});
  edit->SetEnabled(false);
  button->SetEnabled(false);
  // A disabled edit must keep its active text colour, while a disabled button's caption must
  // differ from its active, black, caption.
  const QPalette fieldColours = edit->Handle()->palette();
  EXPECT_EQ(fieldColours.color(QPalette::Disabled, QPalette::Text),
            fieldColours.color(QPalette::Active, QPalette::Text));
  const QPalette buttonColours = button->Handle()->palette();
  EXPECT_NE(buttonColours.color(QPalette::Disabled, QPalette::ButtonText),
            buttonColours.color(QPalette::Active, QPalette::ButtonText));
  EXPECT_EQ(buttonColours.color(QPalette::Active, QPalette::ButtonText), QColor(0, 0, 0));
  EXPECT_FALSE(edit->Handle()->isEnabled());
}

// A numbers-only edit judges a text (typed, pasted or set) without white space around it
// exactly as the expression [0-9]* over the whole text would: other scripts' digits, signs and
// points are no digits 0 to 9.
TEST(Edit, NumbersOnlyJudgesATextAsTheDigitsExpressionWould) {
  // The edit is left unparented; only the validator attached by SetNumbersOnly is examined.
  TForm form(nullptr);
  auto* edit = new TEdit(&form);
  edit->SetNumbersOnly(true);
  // ASSERT stops the test here if SetNumbersOnly attached no validator, since the loop below would
  // dereference it.
  const QValidator* judge = static_cast<QLineEdit*>(edit->Handle())->validator();
  ASSERT_NE(judge, nullptr);
  const QRegularExpressionValidator expression(QRegularExpression(QStringLiteral("[0-9]*")));
  // Covers the empty text, plain digits, letters, signs, decimal and exponent forms, '/' and ':'
  // (the ASCII neighbours of '0' and '9'), digits from other scripts, a lone surrogate and an
  // embedded line break.
  const QString texts[] = {QString(),
                           QStringLiteral("0"),
                           QStringLiteral("0123456789"),
                           QStringLiteral("12a"),
                           QStringLiteral("a12"),
                           QStringLiteral("1 2"),
                           QStringLiteral("-1"),
                           QStringLiteral("+1"),
                           QStringLiteral("1.5"),
                           QStringLiteral("1,5"),
                           QStringLiteral("1e3"),
                           QStringLiteral("/:"),
                           QString::fromUtf8("\u0661\u0662"),          // Arabic-Indic digits
                           QString::fromUtf8("\uFF11"),                // a full-width one
                           QString::fromUtf8("\u00BD"),                // one half
                           QString::fromUtf8("\u00B2"),                // superscript two
                           QString::fromUcs4(U"7\U0001D7CE", 2),       // a mathematical digit
                           QString(QChar(0xD835)) + QLatin1Char('1'),  // a lone surrogate
                           QStringLiteral("12\n3")};
  for (const QString& t : texts) {
    QString mine = t, theirs = t;
    // Both validators start from the same text and cursor position 1; validate may change either
    // one, so the state, the position and the text are all compared.
    int myPos = 1, theirPos = 1;
    EXPECT_EQ(judge->validate(mine, myPos), expression.validate(theirs, theirPos))
        << t.toStdString();
    EXPECT_EQ(myPos, theirPos) << t.toStdString();
    EXPECT_EQ(mine, theirs);
  }
}

// White space around the digits is no part of them: a paste that brings it (a line break, a
// tab, a no-break or ideographic space) leaves the digits; white space between them is refused.
TEST(Edit, NumbersOnlyTakesPastedDigitsWithoutTheWhiteSpaceAroundThem) {
  // For each case, what line->text() and Text() show after the paste: surrounding white space is
  // removed, and text with inner white space or a sign is refused and leaves the field empty.
  TForm form(nullptr);
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  edit->SetNumbersOnly(true);
  auto* line = static_cast<QLineEdit*>(edit->Handle());
  struct Case {
    QString pasted, shown;
  };
  const Case cases[] = {{QStringLiteral("12\n"), QStringLiteral("12")},
                        {QStringLiteral("12\r\n"), QStringLiteral("12")},
                        {QStringLiteral(" 12\t"), QStringLiteral("12")},
                        {QStringLiteral("1 "), QStringLiteral("1")},
                        {QString::fromUtf8("\u00a012\u3000\u2028"), QStringLiteral("12")},
                        {QStringLiteral("\n"), QString()},
                        {QStringLiteral("1\n2"), QString()},
                        {QStringLiteral("-12\n"), QString()}};
  for (const Case& c : cases) {
    // Cleared each time so that every paste lands in an empty field and the cases do not depend on
    // each other.
    line->clear();
    line->insert(c.pasted);  // what a paste does
    EXPECT_EQ(line->text(), c.shown) << c.pasted.toStdString();
    EXPECT_EQ(edit->Text(), c.shown.toStdString());
  }
}

// A disabled field shows the text colour of the parent it took its colours from, whichever of
// several parents (with their own text colours, changed in between) it is on.
TEST(DisabledControls, FieldsTakeTheTextColourOfTheirOwnParent) {
  TForm form(nullptr);
  auto* plain = new TPanel(&form);
  plain->SetParent(&form);
  auto* coloured = new TPanel(&form);
  coloured->SetParent(&form);
  coloured->Font()->SetColor(clRed);
  // The plain panel's text colour is the baseline expected for an edit on the form or on the plain
  // panel.
  const QColor plainText = plain->Handle()->palette().color(QPalette::Active, QPalette::Text);
  struct Step {
    TWinControl* parent;
    TColor recolour;  // the parent's new font colour first, or clNone
    QColor text;
  };
  // The edit moves back to the coloured panel after the plain one to show that no colour is
  // carried over; the fifth step recolours that panel blue before its edit is made.
  const Step steps[] = {{&form, clNone, plainText},
                        {coloured, clNone, QColor(255, 0, 0)},
                        {plain, clNone, plainText},
                        {coloured, clNone, QColor(255, 0, 0)},
                        {coloured, clBlue, QColor(0, 0, 255)},
                        {&form, clNone, plainText}};
  for (const Step& s : steps) {
    // The parent is recoloured before the edit is created and parented, so the new edit must pick
    // up the new colour.
    if (s.recolour != clNone) s.parent->Font()->SetColor(s.recolour);
    // A new edit per step, owned by the form but parented to the step's parent, so each step
    // starts from fresh colours.
    auto* edit = new TEdit(&form);
    edit->SetParent(s.parent);
    edit->SetEnabled(false);
    const QPalette p = edit->Handle()->palette();
    EXPECT_EQ(p.color(QPalette::Active, QPalette::Text), s.text);
    EXPECT_EQ(p.color(QPalette::Disabled, QPalette::Text), s.text);
  }
}

namespace {

// The colours a control sets are its own; every other role keeps following its parent, also when
// the parent's colours change afterwards.
struct OwnColourCase {
  // Printed in place of the case and used as its test name.
  const char* name;
  bool edit;        // an edit (a display-only field when disabled) or a button
  bool fontColour;  // the control sets a red font
  bool colour;      // the control sets a lime background
};

void PrintTo(const OwnColourCase& C, std::ostream* Os) { *Os << C.name; }

class OwnColours : public ::testing::TestWithParam<OwnColourCase> {};

// The control sets its own colours first; the panel's colours change afterwards and must still
// reach every role the control did not set.
TEST_P(OwnColours, StayTheControlsAndTheOtherRolesFollowTheParent) {
  const OwnColourCase& c = GetParam();
  TForm form(nullptr);
  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  TWinControl* control = c.edit ? static_cast<TWinControl*>(new TEdit(&form))
                                : static_cast<TWinControl*>(new TButton(&form));
  control->SetParent(panel);
  // Set twice: the second time finds the colours in place already.
  for (int i = 0; i < 2; ++i) {
    if (c.fontColour) control->Font()->SetColor(clRed);
    if (c.colour) control->SetColor(clLime);
  }
  // Blue text and a yellow background on the parent give the expected values for each role the
  // control leaves unset.
  panel->Font()->SetColor(clBlue);
  panel->SetColor(clYellow);
  control->SetEnabled(false);

  const QPalette p = control->Handle()->palette();
  // Example: EditWithColour expects blue text from the panel and a lime background of its own.
  const QColor text = c.fontColour ? QColor(255, 0, 0) : QColor(0, 0, 255);
  const QColor back = c.colour ? QColor(0, 255, 0) : QColor(255, 255, 0);
  // Text roles are checked for the active and inactive groups only; the disabled text roles are
  // checked separately below, because edits and buttons treat them differently.
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
    for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
      EXPECT_EQ(p.color(g, r), text) << g << " " << r;
  // Background roles must match in all three groups, disabled included.
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    for (QPalette::ColorRole r : {QPalette::Window, QPalette::Base, QPalette::Button})
      EXPECT_EQ(p.color(g, r), back) << g << " " << r;
  if (c.fontColour) {
    // A disabled field shows its own font colour; a disabled button greys its caption.
    EXPECT_EQ(p.color(QPalette::Disabled, QPalette::Text) == text, c.edit);
    EXPECT_NE(p.color(QPalette::Disabled, QPalette::ButtonText), text);
  }
  // The control fills its own background only when it sets its own colour.
  EXPECT_EQ(control->Handle()->autoFillBackground(), c.colour);
}

// The name generator turns each case's name into its test name, for example
// Palettes/OwnColours.StayTheControlsAndTheOtherRolesFollowTheParent/EditWithBoth.
INSTANTIATE_TEST_SUITE_P(
    Palettes, OwnColours,
    ::testing::Values(OwnColourCase{"EditSettingNothing", true, false, false},
                      OwnColourCase{"EditWithFontColour", true, true, false},
                      OwnColourCase{"EditWithColour", true, false, true},
                      OwnColourCase{"EditWithBoth", true, true, true},
                      OwnColourCase{"ButtonWithFontColour", false, true, false},
                      OwnColourCase{"ButtonWithColour", false, false, true}),
    [](const ::testing::TestParamInfo<OwnColourCase>& I) { return String(I.param.name); });

}  // namespace
