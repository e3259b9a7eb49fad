/*
 * Shows message boxes and save dialogs through a replaceable dialog service. ShowMessage,
 * ShowErrorBox, MessageBox, MessageDlg and TSaveDialog::Execute each build a request and hand it
 * to whatever service DialogService() returns at that moment. The default service shows Qt dialogs
 * and keeps long messages within the screen by cutting their text and putting the whole text under
 * details; without a QApplication it returns the default button, or false, and shows nothing. The
 * scripted service records every request and answers from queues. TScopedDialogScript installs one
 * for its lifetime and puts the previous service back when it is destroyed.
 */
#include "Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include "ControlsQt.h"
#include "Forms.h"

namespace {

// How much of a message a box lays out at most (no screen shows more in a box), and how much
// its details hold.
constexpr qsizetype kLaidOutChars = 20000;
constexpr qsizetype kDetailChars = 100000;
// Room a box needs beside its text: frame and title, margins, the button rows, and the room its
// details take when shown; across, the icon and margins.
constexpr int kBoxChromeHeight = 200;
constexpr int kDetailsHeight = 160;
constexpr int kBoxChromeWidth = 120;

// Text as a box of Width x Height pixels for its text shows it: wrapped as the box wraps it (at
// word boundaries; a word longer than a line is broken with a line feed, where the box could
// not break it and would grow as wide as the word), each paragraph on lines of its own. When the
// lines do not all fit, Cut is set and the lines that fit come with a line "..." after them.
QString TextThatFits(const QString& Text, const QFont& Font, int Width, int Height, bool& Cut) {
  QString head = Text.left(kLaidOutChars);
  // Cutting at kLaidOutChars can split a surrogate pair, so a trailing high surrogate is dropped
  // to keep the head valid UTF-16; Cut starts true only when the text was longer than the head.
  if (head.size() < Text.size() && head.back().isHighSurrogate()) head.chop(1);
  Cut = head.size() < Text.size();
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // The line that marks the cut needs its room too.
  const qreal room = Height - QFontMetricsF(Font).lineSpacing();
  qreal used = 0;
  QString shown;
  // The loop runs once more when start equals the size, so a text ending in a line feed is laid
  // out with an empty last paragraph.
  for (qsizetype start = 0; start <= head.size();) {
    qsizetype end = head.indexOf(QLatin1Char('\n'), start);
    if (end < 0) end = head.size();
    const QString paragraph = head.mid(start, end - start);
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, paragraph);
    QTextLayout layout(paragraph, Font);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(Width);
      used += line.height();
      // Once the summed line heights pass room, the lines gathered so far are returned with "..."
      // on a line of its own.
      if (used > room) {
        layout.endLayout();
        Cut = true;
        if (!shown.isEmpty() && !shown.endsWith(QLatin1Char('\n'))) shown += QLatin1Char('\n');
        return shown + QStringLiteral("...");
      }
      // next is the offset just past this line. If no line break is allowed there (a long word
      // broken anywhere), an explicit line feed is added so the box does not widen to fit the
      // word; a 300-character path is shown as several lines this way.
      const int next = line.textStart() + line.textLength();
      shown += paragraph.mid(line.textStart(), line.textLength());
      breaks.setPosition(next);
      if (next < paragraph.size() && !breaks.isAtBoundary()) shown += QLatin1Char('\n');
    }
    layout.endLayout();
    // Puts back the line feed that separated paragraphs, except after the last one.
    if (end < head.size()) shown += QLatin1Char('\n');
    start = end + 1;
  }
  // Here Cut can only have come from the character limit, so the marker goes on a new line after
  // the complete text.
  return Cut ? shown + QStringLiteral("\n...") : shown;
}

// The real dialogs.
class TQtDialogService : public TDialogService {
public:
  int ShowMessageBox(const TMessageBoxRequest& R) override {
    // Without a QApplication no widget can be shown, so the request is answered with its default
    // button.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
      return R.DefaultButton;
    QMessageBox box;
    box.setWindowTitle(QStr(R.Title));
    box.setTextFormat(Qt::PlainText);
    // The box keeps within the screen: a text taller than it has room for shows the lines that
    // fit, marked as cut, and the whole text (up to kDetailChars) under the details button. The
    // text is wrapped at the narrowest width the box gives it, which gives the most lines.
    const QString text = QStr(R.Text);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Falls back to a 1024x768 area when there is no primary screen.
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // Example: a 1920x1080 available area gives width min(960, 500) - 120 = 380 and height 1080 -
    // 200 = 880.
    const int width = std::min(area.width() / 2, 500) - kBoxChromeWidth;
    const int height = area.height() - kBoxChromeHeight;
    bool cut = false;
    QString shown = TextThatFits(text, box.font(), width, height, cut);
    // The details button and its area take room, so a cut text is fitted a second time into
    // kDetailsHeight fewer pixels.
    if (cut) shown = TextThatFits(text, box.font(), width, height - kDetailsHeight, cut);
    box.setText(shown);
    if (cut)
      box.setDetailedText(
          text.size() > kDetailChars ? text.left(kDetailChars) + QStringLiteral("\n...") : text);
    switch (R.Icon) {
      case mtWarning: box.setIcon(QMessageBox::Warning); break;
      case mtError: box.setIcon(QMessageBox::Critical); break;
      case mtInformation: box.setIcon(QMessageBox::Information); break;
      case mtConfirmation: box.setIcon(QMessageBox::Question); break;
      default: box.setIcon(QMessageBox::NoIcon); break;
    }
    std::vector<std::pair<QAbstractButton*, int>> buttons;
    for (int code : R.Buttons) {
      // A code outside the switch gets an Ok button, but it still returns its own code when
      // clicked.
      QMessageBox::StandardButton sb = QMessageBox::Ok;
      switch (code) {
        case IDOK: sb = QMessageBox::Ok; break;
        case IDCANCEL: sb = QMessageBox::Cancel; break;
        case IDABORT: sb = QMessageBox::Abort; break;
        case IDRETRY: sb = QMessageBox::Retry; break;
        case IDIGNORE: sb = QMessageBox::Ignore; break;
        case IDYES: sb = QMessageBox::Yes; break;
        case IDNO: sb = QMessageBox::No; break;
        default: break;
      }
      QAbstractButton* b = box.addButton(sb);
      buttons.emplace_back(b, code);
      if (code == R.DefaultButton) box.setDefaultButton(static_cast<QPushButton*>(b));
    }
    // Closing the box counts as Cancel when there is one, else as the default button.
    int escape = R.DefaultButton;
    // If several buttons are IDCANCEL, the last one found becomes the escape button.
    for (const auto& b : buttons)
      if (b.second == IDCANCEL) {
        box.setEscapeButton(b.first);
        escape = IDCANCEL;
      }
    box.exec();
    // A box closed without any of these buttons being clicked returns escape.
    for (const auto& b : buttons)
      if (box.clickedButton() == b.first) return b.second;
    return escape;
  }

  bool ExecuteSaveDialog(TSaveDialogRequest& R) override {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
    // "Text (*.txt)|*.txt|All|*.*" -> Qt's "Text (*.txt) (*.txt);;All (*.*)".
    QStringList filters;
    // Pairs of description and pattern; an odd trailing part is ignored, and ';' between patterns
    // becomes a space, the separator Qt's filters use.
    QStringList parts = QStr(R.Filter).split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2)
      filters << parts[i] + QStringLiteral(" (") +
                     QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                     QStringLiteral(")");
    QFileDialog dlg(nullptr, QStr(R.Title), QStr(R.InitialDir));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    if (!filters.isEmpty()) {
      dlg.setNameFilters(filters);
      // FilterIndex is 1-based; clamping makes 0 select the first filter and a value past the end
      // select the last.
      const int idx = std::clamp(R.FilterIndex, 1, static_cast<int>(filters.size())) - 1;
      dlg.selectNameFilter(filters[idx]);
    }
    if (!R.FileName.empty()) dlg.selectFile(QStr(R.FileName));
    if (R.OnTypeChange) {
      // Qt's own dialog, whose name field can be read while the user changes the type.
      dlg.setOption(QFileDialog::DontUseNativeDialog);
      // The lambda captures dlg, R and filters by reference, which stays valid because it can only
      // run inside dlg.exec() below.
      QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, [&](const QString& filter) {
        auto* edit = dlg.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const String typed = edit != nullptr ? FromQStr(edit->text())
                             : dlg.selectedFiles().isEmpty()
                                 ? String()
                                 : FromQStr(dlg.selectedFiles().first());
        // The index passed on is 1-based; a filter missing from the list gives 0. A non-empty
        // result replaces the typed file name.
        const String renamed = R.OnTypeChange(static_cast<int>(filters.indexOf(filter)) + 1, typed);
        if (!renamed.empty()) dlg.selectFile(QStr(renamed));
      });
    }
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
    R.FileName = FromQStr(dlg.selectedFiles().first());
    // FilterIndex keeps its old value when the selected filter is not one of ours.
    const int chosen = static_cast<int>(filters.indexOf(dlg.selectedNameFilter()));
    if (chosen >= 0) R.FilterIndex = chosen + 1;
    return true;
  }
};

// A function-local static, created on first use; the reference is returned so that
// SetDialogService can replace the service.
std::shared_ptr<TDialogService>& Current() {
  static std::shared_ptr<TDialogService> service = std::make_shared<TQtDialogService>();
  return service;
}

std::vector<int> ButtonsOf(unsigned Flags) {
  // The low four bits choose the button set; any other value gives a single OK.
  switch (Flags & 0xF) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
  }
}

TMsgDlgType IconOf(unsigned Flags) {
  // Bits 4 to 7 choose the icon; any other value gives mtCustom.
  switch (Flags & 0xF0) {
    case MB_ICONERROR: return mtError;
    case MB_ICONQUESTION: return mtConfirmation;
    case MB_ICONWARNING: return mtWarning;
    case MB_ICONINFORMATION: return mtInformation;
    default: return mtCustom;
  }
}

String AppTitle() { return Application != nullptr ? Application->Title() : String(); }

}  // namespace

TDialogService& DialogService() { return *Current(); }

std::shared_ptr<TDialogService> SetDialogService(std::shared_ptr<TDialogService> Service) {
  std::shared_ptr<TDialogService> previous = Current();
  // A null Service installs a fresh Qt service. The previous service is returned so that the
  // caller can reinstall it later.
  Current() = Service ? std::move(Service) : std::make_shared<TQtDialogService>();
  return previous;
}

// ---- scripted service --------------------------------------------------------------------
int TScriptedDialogService::ShowMessageBox(const TMessageBoxRequest& Request) {
  Record r;
  r.Box = Request;
  Records.push_back(r);
  if (OnBox) OnBox(Request);
  // Answers are used first in, first out; once they run out every box returns its default button.
  if (FAnswers.empty()) return Request.DefaultButton;
  const int a = FAnswers.front();
  FAnswers.pop_front();
  return a;
}

bool TScriptedDialogService::ExecuteSaveDialog(TSaveDialogRequest& Request) {
  Record r;
  r.IsSaveDialog = true;
  r.Save = Request;
  Records.push_back(r);
  if (FSaveAnswers.empty()) return false;
  auto a = FSaveAnswers.front();
  FSaveAnswers.pop_front();
  // An empty first member answers as a cancel; a positive second member replaces FilterIndex.
  if (!a.first) return false;
  Request.FileName = *a.first;
  if (a.second > 0) Request.FilterIndex = a.second;
  return true;
}

// Message box requests only, in the order they were made; save dialog records are skipped.
std::vector<TMessageBoxRequest> TScriptedDialogService::Boxes() const {
  std::vector<TMessageBoxRequest> out;
  for (const Record& r : Records)
    if (!r.IsSaveDialog) out.push_back(r.Box);
  return out;
}

TScopedDialogScript::TScopedDialogScript() : FService(std::make_shared<TScriptedDialogService>()) {
  // The scripted service is current from construction until the destructor reinstalls the one it
  // replaced.
  FPrevious = SetDialogService(FService);
}

TScopedDialogScript::~TScopedDialogScript() { SetDialogService(FPrevious); }

// ---- the boxes ---------------------------------------------------------------------------
void ShowMessage(const String& Text) {
  TMessageBoxRequest r;
  r.Kind = TDialogKind::Message;
  r.Title = AppTitle();
  r.Text = Text;
  r.Buttons = {IDOK};
  r.DefaultButton = IDOK;
  DialogService().ShowMessageBox(r);
}

void ShowErrorBox(const String& Text) {
  TMessageBoxRequest r;
  r.Kind = TDialogKind::Error;
  r.Title = AppTitle();
  r.Text = Text;
  r.Buttons = {IDOK};
  r.DefaultButton = IDOK;
  r.Icon = mtError;
  DialogService().ShowMessageBox(r);
}

int MessageBox(const String& Text, const String& Caption, unsigned Flags) {
  TMessageBoxRequest r;
  r.Kind = TDialogKind::MessageBox;
  r.Title = Caption;
  r.Text = Text;
  r.Buttons = ButtonsOf(Flags);
  // MB_DEFBUTTON3 is tested first, and the index is clamped to the last button: MB_YESNO with
  // MB_DEFBUTTON3 gives min(2, 1) = 1, that is IDNO.
  const size_t def = (Flags & MB_DEFBUTTON3) ? 2 : (Flags & MB_DEFBUTTON2) ? 1 : 0;
  r.DefaultButton = r.Buttons[std::min(def, r.Buttons.size() - 1)];
  r.Icon = IconOf(Flags);
  return DialogService().ShowMessageBox(r);
}

static int ShowDlg(const String& Text, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int Default) {
  TMessageBoxRequest r;
  r.Kind = TDialogKind::MessageBox;
  r.Title = AppTitle();
  r.Text = Text;
  r.Icon = DlgType;
  // The buttons always appear in this fixed order, whatever the order of the set.
  static const std::pair<TMsgDlgBtn, int> order[] = {
      {mbYes, IDYES},     {mbNo, IDNO},       {mbOK, IDOK},        {mbCancel, IDCANCEL},
      {mbAbort, IDABORT}, {mbRetry, IDRETRY}, {mbIgnore, IDIGNORE}};
  for (const auto& o : order)
    if (Buttons & o.first) r.Buttons.push_back(o.second);
  if (r.Buttons.empty()) r.Buttons.push_back(IDOK);
  // The first button is the default unless Default names one of the buttons; a Default of 0 always
  // leaves the first.
  r.DefaultButton = r.Buttons.front();
  for (int b : r.Buttons)
    if (b == Default) r.DefaultButton = b;
  return DialogService().ShowMessageBox(r);
}

int MessageDlg(const String& Text, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) {
  // Passing 0 makes the first button of the fixed order the default.
  return ShowDlg(Text, DlgType, Buttons, 0);
}

int MessageDlg(const String& Text, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx,
               TMsgDlgBtn DefaultButton) {
  static const std::pair<TMsgDlgBtn, int> codes[] = {
      {mbYes, IDYES},     {mbNo, IDNO},       {mbOK, IDOK},        {mbCancel, IDCANCEL},
      {mbAbort, IDABORT}, {mbRetry, IDRETRY}, {mbIgnore, IDIGNORE}};
  // A DefaultButton missing from the table leaves def at 0, so ShowDlg falls back to the first
  // button.
  int def = 0;
  for (const auto& c : codes)
    if (c.first == DefaultButton) def = c.second;
  return ShowDlg(Text, DlgType, Buttons, def);
}

// ---- TSaveDialog -------------------------------------------------------------------------
bool TSaveDialog::Execute() {
  TSaveDialogRequest r;
  r.Title = Title;
  r.Filter = Filter;
  r.FilterIndex = FilterIndex;
  r.FileName = FileName;
  r.InitialDir = InitialDir;
  r.DefaultExt = DefaultExt;
  if (!DialogService().ExecuteSaveDialog(r)) return false;
  String name = r.FileName;
  // The extension is added only when the last '/'-separated part has no dot: "/home/u/report" with
  // "txt" or ".txt" becomes "/home/u/report.txt", while "/home/u/report.csv" is kept.
  if (!DefaultExt.empty()) {
    const size_t slash = name.find_last_of('/');
    const String base = slash == String::npos ? name : name.substr(slash + 1);
    if (base.find('.') == String::npos) name += (DefaultExt[0] == '.' ? "" : ".") + DefaultExt;
  }
  // FileName and FilterIndex change only when the dialog was accepted.
  FileName = name;
  FilterIndex = r.FilterIndex;
  return true;
}

bool TSaveDialog::SetDescribedProperty(const String& Prop, const TPropValue& Value) {
  // Properties not named here go to TComponent, whose result is returned as it stands.
  if (Prop == "Title")
    Title = Value.AsString();
  else if (Prop == "Filter")
    Filter = Value.AsString();
  else if (Prop == "FilterIndex")
    FilterIndex = static_cast<int>(Value.AsInteger());
  else if (Prop == "FileName")
    FileName = Value.AsString();
  else if (Prop == "InitialDir")
    InitialDir = Value.AsString();
  else if (Prop == "DefaultExt")
    DefaultExt = Value.AsString();
  else
    return TComponent::SetDescribedProperty(Prop, Value);
  return true;
}
