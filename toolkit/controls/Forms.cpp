#include "Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include <clocale>
#include <memory>
#include <cxxabi.h>
#include <utility>

#include "ControlsQt.h"
#include "Dialogs.h"
#include "FormLoader.h"
#include "GraphicsQt.h"
#include "PlatformClipboard.h"

namespace {

// How long a screenshot waits at most for the display to show a window.
constexpr int kExposeWaitMs = 2000;

// ---- the room windows have -----------------------------------------------------------------
// The available area and frame a test gives (the offscreen platform reports neither).
bool gTestArea = false;
QRect gTestAreaRect;
QMargins gTestFrame;
// The frame the window manager put around the last window it framed: a window about to be
// shown for the first time expects the same.
QMargins gSeenFrame;

bool WindowsAreFitted() {
  return gTestArea || QGuiApplication::platformName() != QLatin1String("offscreen");
}

QRect AvailableArea() {
  if (gTestArea) return gTestAreaRect;
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// The frame around W: as the window manager reports it once it has framed W, else as it framed
// the last window.
QMargins FrameOf(const QWidget* W) {
  if (gTestArea) return gTestFrame;
  if (W->isVisible()) {
    const QRect f = W->frameGeometry(), g = W->geometry();
    if (f != g) {
      gSeenFrame = QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(),
                            f.bottom() - g.bottom());
      return gSeenFrame;
    }
  }
  return gSeenFrame;
}

bool FrameKnown(const QWidget* W) {
  return gTestArea || (W->isVisible() && W->frameGeometry() != W->geometry());
}

// Where a window of client size Size goes in Area with frame M: its client rectangle, at Want
// as far as the area allows, and whether its content must scroll (the size does not fit; the
// rectangle then has room for the scroll bars, Bar pixels each, where they are needed).
struct TWindowFit {
  QRect Client;
  bool Scrolls = false;
};

TWindowFit FitWindow(QSize Size, QPoint Want, const QRect& Area, const QMargins& M, int Bar) {
  const int roomW = std::max(1, Area.width() - M.left() - M.right());
  const int roomH = std::max(1, Area.height() - M.top() - M.bottom());
  TWindowFit fit;
  QSize shown = Size;
  bool barH = Size.width() > roomW, barV = Size.height() > roomH;
  if (barH || barV) {
    // A bar along one edge takes room from the other way.
    if (barV && Size.width() + Bar > roomW) barH = true;
    if (barH && Size.height() + Bar > roomH) barV = true;
    shown = QSize(std::min(roomW, Size.width() + (barV ? Bar : 0)),
                  std::min(roomH, Size.height() + (barH ? Bar : 0)));
    fit.Scrolls = true;
  }
  const int left = Area.left() + M.left(), top = Area.top() + M.top();
  const int x = std::clamp(Want.x(), left, left + roomW - shown.width());
  const int y = std::clamp(Want.y(), top, top + roomH - shown.height());
  fit.Client = QRect(QPoint(x, y), shown);
  return fit;
}

// A window: closing it through the window manager goes through the form's Close (which hides
// it or ends the program), activation is reported, Enter and Escape press the default and
// cancel buttons.
class TFormWidget : public QWidget {
public:
  explicit TFormWidget(TForm* Owner) : QWidget(nullptr, Qt::Window), FOwner(Owner) {}
  QPointer<QEventLoop> ModalLoop;
  // The window object is going: events from now on concern nobody.
  void Detach() { FOwner = nullptr; }
  TForm* Owner() const { return FOwner; }

protected:
  void closeEvent(QCloseEvent* E) override {
    E->ignore();
    if (FOwner != nullptr) FOwner->UserClose();
  }
  void moveEvent(QMoveEvent* E) override {
    QWidget::moveEvent(E);
    if (FOwner != nullptr) GuardedCall([this] { FOwner->FrameChanged(); });
  }
  void showEvent(QShowEvent* E) override {
    QWidget::showEvent(E);
    if (FOwner != nullptr) GuardedCall([this] { FOwner->FrameChanged(); });
  }
  void changeEvent(QEvent* E) override {
    if (FOwner != nullptr && E->type() == QEvent::ActivationChange) {
      if (isActiveWindow())
        GuardedCall([this] { FOwner->Activated(); });
      else
        GuardedCall([this] { FOwner->Deactivated(); });
    }
    QWidget::changeEvent(E);
  }
  void keyPressEvent(QKeyEvent* E) override {
    const bool enter = E->key() == Qt::Key_Return || E->key() == Qt::Key_Enter;
    const bool escape = E->key() == Qt::Key_Escape;
    if (FOwner != nullptr && (enter || escape) && E->modifiers() == Qt::NoModifier) {
      if (TButton* b = Find(FOwner, enter)) {
        GuardedCall([b] { b->Click(); });
        return;
      }
    }
    QWidget::keyPressEvent(E);
  }

private:
  static TButton* Find(TWinControl* C, bool Default) {
    for (int i = 0; i < C->ControlCount(); ++i) {
      TControl* c = C->Controls(i);
      if (auto* b = dynamic_cast<TButton*>(c))
        if ((Default ? b->Default() : b->Cancel()) && b->Showing() && b->Enabled()) return b;
      if (auto* w = dynamic_cast<TWinControl*>(c))
        if (TButton* b = Find(w, Default)) return b;
    }
    return nullptr;
  }
  TForm* FOwner;
};

// Every shown window fitted again to the available area, which has changed.
void RefitShownWindows() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = dynamic_cast<TFormWidget*>(w); f != nullptr && f->Owner() != nullptr)
      GuardedCall([f] { f->Owner()->ScreenAreaChanged(); });
}

// The primary screen's available area is watched (a panel added, moved or resized, the
// screen's resolution changed, another screen made the primary one).
void WatchAvailableArea(QGuiApplication* App) {
  static QGuiApplication* watched = nullptr;
  if (watched == App) return;
  watched = App;
  auto watch = [App](QScreen* Screen) {
    if (Screen != nullptr)
      QObject::connect(Screen, &QScreen::availableGeometryChanged, App,
                       [] { RefitShownWindows(); });
  };
  watch(QGuiApplication::primaryScreen());
  QObject::connect(App, &QGuiApplication::primaryScreenChanged, App, [watch](QScreen* Screen) {
    watch(Screen);
    RefitShownWindows();
  });
}

// The offscreen platform of the tests has no window stacking (and says so on every raise).
void RaiseWindow(QWidget* W) {
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) W->raise();
  W->activateWindow();
}

String Demangled(const std::type_info& T) {
  int status = 0;
  char* d = abi::__cxa_demangle(T.name(), nullptr, nullptr, &status);
  String r = (status == 0 && d != nullptr) ? String(d) : String(T.name());
  std::free(d);
  return r;
}

// The program's Qt application: the last line of defence for an exception that escapes
// anything Qt dispatches (every handler call is guarded already; this catches what a
// library routine throws from inside Qt's own event handling). It goes to the standard
// error box and the loop goes on, instead of unwinding through Qt.
class TGuardedQApplication : public QApplication {
public:
  TGuardedQApplication(int& Argc, char** Argv) : QApplication(Argc, Argv) {}
  bool notify(QObject* Receiver, QEvent* Event) override {
    try {
      return QApplication::notify(Receiver, Event);
    } catch (...) {
      RouteEventException(std::current_exception());
      return false;
    }
  }
};

}  // namespace

// ---- TForm -------------------------------------------------------------------------------
TForm::TForm(TComponent* AOwner) : TWinControl(AOwner) {
  FVisible = false;
  SetBounds(0, 0, 640, 480);
  AttachWidget(Native(new TFormWidget(this)));
  FWantsKeyPress = true;
}

TForm::~TForm() {
  if (auto* w = static_cast<TFormWidget*>(Handle())) w->Detach();
  // The components go while the window's widget (which holds theirs) still exists.
  while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
  if (Application != nullptr && Application->MainForm() == this) Application->SetMainForm(nullptr);
}

void TForm::LoadDescription(const String& Unit) {
  String path = Unit;
  const bool bare = Unit.find('/') == String::npos && Unit.find('.') == String::npos;
  if (bare) path = ":/" + Unit + ".form";
  QFile f(QStr(path));
  if (!f.open(QIODevice::ReadOnly))
    throw Exception("The window description " + path + " cannot be found");
  const QByteArray bytes = f.readAll();
  const String source = bare ? Unit + ".form" : path;
  LoadDescriptionText(String(bytes.constData(), static_cast<size_t>(bytes.size())), source);
}

void TForm::LoadDescriptionText(const String& Text, const String& Source) {
  LoadDescriptionInto(this, Text, Source);
  if (OnCreate) OnCreate(this);
}

void TForm::BindError(const String& Name, TComponent* Found, const std::type_info& Want) {
  const String window = this->Name().empty() ? ClassName() : this->Name();
  if (Found == nullptr) throw EComponentError(window + ": there is no component named " + Name);
  throw EComponentError(window + ": " + Name + " is a " + Found->ClassName() + ", not a " +
                        Demangled(Want));
}

void TForm::Loaded() {
  TWinControl::Loaded();
  if (FVisible) {
    FVisible = false;
    SetVisible(true);
  }
}

void TForm::Show() {
  SetVisible(true);
  BringToFront();
}

void TForm::SetVisible(bool Value) {
  QWidget* w = Handle();
  if (IsLoading() || w == nullptr) {
    FVisible = Value;
    return;
  }
  const bool was = w->isVisible();
  FVisible = Value;
  if (Value) {
    if (!FShownOnce) {
      FShownOnce = true;
      PlaceOnShow();
    } else if (!was) {
      FitToScreen();
    }
    FFramePending = !was;
    // The window manager frames a window after it is mapped, without always moving it: the
    // frame is looked for a while (every 25 ms, half a second at most: a display without a
    // window manager frames nothing) and the window refitted once it is known.
    if (FFramePending && !gTestArea && WindowsAreFitted()) {
      auto* timer = new QTimer(w);
      QObject::connect(timer, &QTimer::timeout, timer, [this, timer, ticks = 0]() mutable {
        GuardedCall([this] { FrameChanged(); });
        if (FFramePending && ++ticks >= 20) FFramePending = false;
        if (!FFramePending) timer->deleteLater();
      });
      timer->start(25);
    }
    if (FWindowState == wsMaximized)
      w->showMaximized();
    else if (FWindowState == wsMinimized)
      w->showMinimized();
    else
      w->show();
    RaiseWindow(w);
    if (!was) {
      if (OnShow) OnShow(this);
      Activated();
    }
  } else {
    w->hide();
    if (was) {
      FActive = false;
      if (OnHide) OnHide(this);
    }
    if (auto* fw = static_cast<TFormWidget*>(w); fw->ModalLoop) fw->ModalLoop->quit();
  }
}

void TForm::BringToFront() {
  if (Handle() != nullptr && Handle()->isVisible()) RaiseWindow(Handle());
}

bool TForm::Active() const { return FActive; }

void TForm::Activated() {
  if (FActive) return;
  FActive = true;
  if (OnActivate) OnActivate(this);
}

void TForm::Deactivated() {
  if (!FActive) return;
  FActive = false;
  if (OnDeactivate) OnDeactivate(this);
}

void TForm::PlaceOnShow() {
  QWidget* w = Handle();
  const QRect area = AvailableArea();
  QRect around;
  switch (FPosition) {
    case poScreenCenter:
    case poDesktopCenter: around = area; break;
    case poMainFormCenter:
    case poOwnerFormCenter: {
      TForm* m = Application != nullptr ? Application->MainForm() : nullptr;
      around =
          (m != nullptr && m != this && m->Handle() != nullptr) ? m->Handle()->geometry() : area;
      break;
    }
    default: FitToScreen(); return;
  }
  const QMargins frame = WindowsAreFitted() ? FrameOf(w) : QMargins();
  // Centred frame on frame; the fit below keeps it inside the area.
  const int x = around.x() + (around.width() - Width() - frame.left() - frame.right()) / 2 +
                frame.left();
  const int y = around.y() + (around.height() - Height() - frame.top() - frame.bottom()) / 2 +
                frame.top();
  FLeft = std::max(area.x() + frame.left(), x);
  FTop = std::max(area.y() + frame.top(), y);
  FitToScreen();
}

bool TForm::FixedSize() const {
  return FBorderStyle == bsSingle || FBorderStyle == bsDialog || FBorderStyle == bsToolWindow;
}

TNativeWidget* TForm::ClientHandle() const {
  return FContent != nullptr ? FContent : NativeHandle();
}

void TForm::ScrollContent() {
  QWidget* w = Handle();
  auto* scroller = new QScrollArea(w);
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setWidgetResizable(false);
  auto* content = new QWidget;
  content->setFixedSize(Width(), Height());
  // The controls move over in the order they were made, which is their order for Tab.
  const QObjectList children = w->children();
  for (QObject* o : children) {
    auto* child = qobject_cast<QWidget*>(o);
    if (child == nullptr || child == scroller || child->isWindow()) continue;
    const bool hidden = child->isHidden();
    const QRect g = child->geometry();
    child->setParent(content);
    child->setGeometry(g);
    if (!hidden) child->show();
  }
  scroller->setWidget(content);
  scroller->show();
  FScroller = Native(scroller);
  FContent = Native(content);
}

void TForm::FitToScreen() {
  QWidget* w = Handle();
  if (w == nullptr) return;
  if (!WindowsAreFitted()) {
    TControl::ApplyGeometry();
    return;
  }
  const QRect area = AvailableArea();
  const QMargins frame = FrameOf(w);
  const int bar = w->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, w);
  const TWindowFit fit = FitWindow(QSize(Width(), Height()), QPoint(FLeft, FTop), area, frame, bar);
  if (fit.Scrolls && FContent == nullptr) ScrollContent();
  FLeft = fit.Client.x();
  FTop = fit.Client.y();
  if (FContent == nullptr) {
    TControl::ApplyGeometry();
    return;
  }
  Widget(FContent)->setFixedSize(Width(), Height());
  if (FixedSize()) {
    w->setFixedSize(fit.Client.size());
  } else {
    w->setMinimumSize(0, 0);
    w->setMaximumSize(Width() + bar, Height() + bar);
  }
  w->setGeometry(fit.Client);
  CoverClient(fit.Client.width(), fit.Client.height());
}

void TForm::CoverClient(int AWidth, int AHeight) {
  if (FScroller != nullptr) Widget(FScroller)->setGeometry(0, 0, AWidth, AHeight);
}

void TForm::WindowResized(int AWidth, int AHeight) {
  // Until the program has sized the window, its size is the one it was given.
  if (FDesignedWidth == 0 && FDesignedHeight == 0) {
    FDesignedWidth = Width();
    FDesignedHeight = Height();
  }
  if (RefitIntoArea(AWidth, AHeight)) return;
  int width = AWidth, height = AHeight;
  if (FContent != nullptr || AWidth < FDesignedWidth || AHeight < FDesignedHeight) {
    // Shown smaller than the program made it: the content keeps that size and scrolls in
    // the client (whose scroll bars take part of it, so the content does not follow the
    // client once it scrolls).
    if (FContent == nullptr) ScrollContent();
    width = FDesignedWidth;
    height = FDesignedHeight;
    CoverClient(AWidth, AHeight);
  }
  if (width == Width() && height == Height()) return;
  FWidth = width;
  FHeight = height;
  if (FContent != nullptr) Widget(FContent)->setFixedSize(width, height);
  Realign();
  Resize();
}

bool TForm::RefitIntoArea(int AWidth, int AHeight) {
  QWidget* w = Handle();
  if (w == nullptr || !FShownOnce || !w->isVisible() || !WindowsAreFitted() ||
      (w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
    return false;
  const QRect client(w->geometry().topLeft(), QSize(AWidth, AHeight));
  const TWindowFit fit = FitWindow(client.size(), client.topLeft(), AvailableArea(), FrameOf(w), 0);
  if (fit.Client == client) {
    FRefusedRefit = TRect{};
    return false;
  }
  // A window manager that keeps to its size is asked once: the size stays as it gave it.
  const TRect seen{client.left(), client.top(), client.left() + AWidth, client.top() + AHeight};
  if (FRefusedRefit == seen) return false;
  FRefusedRefit = seen;
  w->setGeometry(fit.Client);
  // Only moved back into the area, the window keeps the size it was given: no resize follows,
  // so the caller takes that size now.
  return fit.Client.size() != client.size();
}

void TForm::ScreenAreaChanged() {
  if (Handle() != nullptr && Handle()->isVisible() && FShownOnce) FitToScreen();
}

void TForm::ApplyGeometry() {
  // While loading, and for a window never shown, the plain geometry; a shown one is fitted.
  if (Handle() == nullptr || IsLoading() || !FShownOnce) {
    TControl::ApplyGeometry();
    if (FContent != nullptr) Widget(FContent)->setFixedSize(Width(), Height());
    return;
  }
  FitToScreen();
}

void TForm::FrameChanged() {
  QWidget* w = Handle();
  if (!FFramePending || w == nullptr || !w->isVisible() || !FrameKnown(w)) return;
  FFramePending = false;
  FitToScreen();
}

TSize TForm::ShownClientSize() const {
  if (FScroller == nullptr) return Size(Width(), Height());
  const QSize s = static_cast<QScrollArea*>(Widget(FScroller))->viewport()->size();
  return Size(s.width(), s.height());
}

TSize TForm::ScrollRange() const {
  if (FScroller == nullptr) return Size(0, 0);
  auto* scroller = static_cast<QScrollArea*>(Widget(FScroller));
  return Size(scroller->horizontalScrollBar()->maximum(), scroller->verticalScrollBar()->maximum());
}

TRect TForm::FrameRect() const {
  const QWidget* w = Handle();
  if (w == nullptr) return TRect{};
  const QRect g = w->geometry();
  const QMargins m = WindowsAreFitted() ? FrameOf(w) : QMargins();
  return Rect(g.left() - m.left(), g.top() - m.top(), g.right() + 1 + m.right(),
              g.bottom() + 1 + m.bottom());
}

bool TForm::ClickForTesting(TControl* Control) {
  QWidget* w = Handle();
  QWidget* target = Control != nullptr ? Control->Handle() : nullptr;
  if (w == nullptr || target == nullptr || !w->isVisible() || !w->isAncestorOf(target))
    return false;
  if (FScroller != nullptr)
    static_cast<QScrollArea*>(Widget(FScroller))->ensureWidgetVisible(target, 0, 0);
  // The part of the control its parents and the window leave shown, on the available area.
  QRect shown = target->visibleRegion().boundingRect();
  shown.moveTopLeft(target->mapTo(w, shown.topLeft()));
  shown &= w->rect();
  if (WindowsAreFitted()) {
    const QRect area = AvailableArea();
    shown &= QRect(w->mapFromGlobal(area.topLeft()), area.size());
  }
  if (shown.isEmpty()) return false;
  const QPoint at = shown.center();
  QWidget* hit = w->childAt(at);
  if (hit == nullptr || (hit != target && !target->isAncestorOf(hit))) return false;
  const QPoint local = hit->mapFrom(w, at);
  const QPoint global = hit->mapToGlobal(local);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(hit, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(hit, &release);
  return true;
}

void SetScreenAreaForTesting(const TRect& Area, const TRect& Frame) {
  gTestArea = Area.Width() > 0 && Area.Height() > 0;
  gTestAreaRect = QRect(Area.Left, Area.Top, Area.Width(), Area.Height());
  gTestFrame = QMargins(Frame.Left, Frame.Top, Frame.Right, Frame.Bottom);
  if (QCoreApplication::instance() != nullptr) RefitShownWindows();
}

void TForm::Close() {
  bool can = true;
  if (OnCloseQuery) OnCloseQuery(this, can);
  if (!can) return;
  const bool isMain = Application != nullptr && Application->MainForm() == this && !FInModal;
  TCloseAction action = isMain ? caFree : caHide;
  if (OnClose) OnClose(this, action);
  if (action == caNone) return;
  if (FInModal) {
    if (FModalResult == mrNone) FModalResult = mrCancel;
    Hide();
    return;
  }
  if (isMain) {
    // Closing the main window ends the program.
    Hide();
    Application->Terminate();
    return;
  }
  // A secondary window is never destroyed: it is hidden (or minimised) and shown again later.
  if (action == caMinimize && Handle() != nullptr)
    Handle()->showMinimized();
  else
    Hide();
}

void TForm::UserClose() {
  GuardedCall([this] { Close(); });
}

int TForm::ShowModal() {
  auto* w = static_cast<TFormWidget*>(Handle());
  FModalResult = mrNone;
  FInModal = true;
  w->setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  w->ModalLoop = &loop;
  try {
    Show();
  } catch (...) {
    FInModal = false;
    w->ModalLoop = nullptr;
    w->setWindowModality(Qt::NonModal);
    throw;
  }
  if (w->isVisible() && FModalResult == mrNone) loop.exec();
  w->ModalLoop = nullptr;
  FInModal = false;
  if (w->isVisible()) Hide();
  w->setWindowModality(Qt::NonModal);
  return FModalResult;
}

void TForm::SetModalResult(int Value) {
  FModalResult = Value;
  if (FInModal && Value != mrNone) Hide();
}

void TForm::SetBorderStyle(TFormBorderStyle Value) {
  FBorderStyle = Value;
  QWidget* w = Handle();
  const bool visible = w->isVisible();
  Qt::WindowFlags f;
  switch (Value) {
    case bsNone: f = Qt::Window | Qt::FramelessWindowHint; break;
    case bsSingle:
      f = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
      break;
    case bsDialog:
      f = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
      break;
    case bsToolWindow:
    case bsSizeToolWin: f = Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint; break;
    default: f = Qt::Window; break;
  }
  w->setWindowFlags(f);
  SetBounds(Left(), Top(), Width(), Height());
  ApplyGeometry();
  if (visible) w->show();
}

void TForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  FDesignedWidth = AWidth;
  FDesignedHeight = AHeight;
  TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  QWidget* w = Handle();
  if (w == nullptr || FContent != nullptr) return;
  if (FixedSize()) {
    w->setFixedSize(Width(), Height());
  } else {
    w->setMinimumSize(0, 0);
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
}

void TForm::SetWindowState(TWindowState Value) {
  FWindowState = Value;
  QWidget* w = Handle();
  if (w == nullptr || !w->isVisible()) return;
  if (Value == wsMaximized)
    w->showMaximized();
  else if (Value == wsMinimized)
    w->showMinimized();
  else
    w->showNormal();
}

String TForm::GetText() const { return FromQStr(Handle()->windowTitle()); }

void TForm::SetTextValue(const String& Value) { Handle()->setWindowTitle(QStr(Value)); }

void TForm::ApplyFontAndColor() { TWinControl::ApplyFontAndColor(); }

bool TForm::SetDescribedProperty(const String& Prop, const TPropValue& Value) {
  if (Prop == "Position")
    SetPosition(
        static_cast<TPosition>(DescribedEnum(Value, {{"poDesigned", poDesigned},
                                                     {"poDefault", poDefault},
                                                     {"poDefaultPosOnly", poDefaultPosOnly},
                                                     {"poDefaultSizeOnly", poDefaultSizeOnly},
                                                     {"poScreenCenter", poScreenCenter},
                                                     {"poDesktopCenter", poDesktopCenter},
                                                     {"poMainFormCenter", poMainFormCenter},
                                                     {"poOwnerFormCenter", poOwnerFormCenter}})));
  else if (Prop == "BorderStyle")
    SetBorderStyle(
        static_cast<TFormBorderStyle>(DescribedEnum(Value, {{"bsNone", bsNone},
                                                            {"bsSingle", bsSingle},
                                                            {"bsSizeable", bsSizeable},
                                                            {"bsDialog", bsDialog},
                                                            {"bsToolWindow", bsToolWindow},
                                                            {"bsSizeToolWin", bsSizeToolWin}})));
  else if (Prop == "WindowState")
    SetWindowState(static_cast<TWindowState>(DescribedEnum(
        Value,
        {{"wsNormal", wsNormal}, {"wsMinimized", wsMinimized}, {"wsMaximized", wsMaximized}})));
  else
    return TWinControl::SetDescribedProperty(Prop, Value);
  return true;
}

bool TForm::SetDescribedEvent(const String& Event, const String& Handler, TComponent* Root) {
  if (Event == "OnCreate")
    OnCreate = FindEventHandler<void(TObject*)>(Root, Handler, Event);
  else if (Event == "OnShow")
    OnShow = FindEventHandler<void(TObject*)>(Root, Handler, Event);
  else if (Event == "OnHide")
    OnHide = FindEventHandler<void(TObject*)>(Root, Handler, Event);
  else if (Event == "OnActivate")
    OnActivate = FindEventHandler<void(TObject*)>(Root, Handler, Event);
  else if (Event == "OnDeactivate")
    OnDeactivate = FindEventHandler<void(TObject*)>(Root, Handler, Event);
  else if (Event == "OnClose")
    OnClose = FindEventHandler<void(TObject*, TCloseAction&)>(Root, Handler, Event);
  else if (Event == "OnCloseQuery")
    OnCloseQuery = FindEventHandler<void(TObject*, bool&)>(Root, Handler, Event);
  else
    return TWinControl::SetDescribedEvent(Event, Handler, Root);
  return true;
}

TNotifyEvent TForm::FindNotifyHandler(const String& HandlerName) {
  if (!Handlers().Contains(HandlerName)) return nullptr;
  return Handlers().Find<void(TObject*)>(HandlerName, "a notify event");
}

// ---- TApplication ------------------------------------------------------------------------
TApplication* Application = new TApplication;
TScreen* Screen = new TScreen;

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() = default;

void TApplication::Initialize() {
  static int argc = 1;
  static char name[] = "kestal";
  static char* argv[] = {name, nullptr};
  Initialize(argc, argv);
}

void TApplication::Initialize(int& argc, char** argv) {
  if (QCoreApplication::instance() == nullptr) {
    new TGuardedQApplication(argc, argv);
    FOwnsQApp = true;
  }
  // Qt sets the C library's locale from the environment; numbers never follow it.
  std::setlocale(LC_NUMERIC, "C");
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
    app->setQuitOnLastWindowClosed(false);
    WatchAvailableArea(app);
  }
  // The program's own font files, before any text is laid out; a missing one raises here,
  // naming the file and its package, rather than letting text take another face.
  LoadDrawingFonts();
  // Controls whose description sets no font draw with the default one, in the family the
  // layouts were measured with, not with the desktop's choice.
  QApplication::setFont(WidgetFont(TFont()));
  RegisterToolkitClasses();
  InstallPlatformClipboard();
}

bool SaveFormImage(TForm* Form, const String& FileName) {
  if (Form == nullptr || Form->Handle() == nullptr) return false;
  QWidget* w = Form->Handle();
  const QString file = QString::fromStdString(FileName);
  QWindow* window = w->windowHandle();
  // The offscreen platform has no screen to read: the window renders itself.
  if (QGuiApplication::platformName() == QLatin1String("offscreen") || window == nullptr ||
      !w->isVisible())
    return w->grab().save(file, "PNG");
  // On a display, the window as the screen shows it (one that does not paint shows so), once
  // the display has shown it and its paint events are done.
  QElapsedTimer waited;
  waited.start();
  while ((!window->isExposed() || Form->FramePending()) && waited.elapsed() < kExposeWaitMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
  // The frame and title bar as the window manager drew them, as far as they are on the screen.
  QScreen* screen = window->screen();
  if (screen == nullptr) return false;
  const QRect frame = w->frameGeometry().intersected(screen->geometry());
  return screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
      .save(file, "PNG");
}

void TApplication::FormCreated(TForm* Form) {
  if (FMainForm == nullptr) FMainForm = Form;
}

int TApplication::Run() {
  if (QCoreApplication::instance() == nullptr) Initialize();
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
    app->setQuitOnLastWindowClosed(false);
  int code = 0;
  if (!FTerminated && FMainForm != nullptr && ShowMainForm)
    GuardedCall([this] { FMainForm->Show(); });
  if (!FTerminated) {
    FRunning = true;
    if (FCloseMainFormAfterMs >= 0)
      QTimer::singleShot(std::exchange(FCloseMainFormAfterMs, -1), Qt::PreciseTimer, QCoreApplication::instance(),
                         [this] {
                           if (FMainForm != nullptr) GuardedCall([this] { FMainForm->Close(); });
                         });
    code = QCoreApplication::exec();
    FRunning = false;
  }
  FTerminated = false;
  return code;
}

void TApplication::Terminate() {
  FTerminated = true;
  // Outside Run there is no loop to end; asking Qt to quit anyway would make every later
  // local loop (a modal window, a message box) return at once.
  if (FRunning) QCoreApplication::exit(0);
}

void TApplication::ProcessMessages() {
  if (QCoreApplication::instance() == nullptr) return;
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool TApplication::HandleMessage() {
  if (QCoreApplication::instance() == nullptr) return false;
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  return true;
}

String TApplication::Title() const {
  if (!FTitle.empty()) return FTitle;
  if (QCoreApplication::instance() != nullptr) return FromQStr(QCoreApplication::applicationName());
  return String();
}

void TApplication::SetTitle(const String& Value) { FTitle = Value; }

void TApplication::ShowException(const std::exception& E) {
  if (dynamic_cast<const EAbort*>(&E) != nullptr) return;
  if (auto* ex = dynamic_cast<const Exception*>(&E))
    ShowErrorBox(ex->Message);
  else
    ShowErrorBox(E.what());
}

void TApplication::HandleException(std::exception_ptr E) {
  if (!E) return;
  if (OnException) {
    OnException(E);
    return;
  }
  try {
    try {
      std::rethrow_exception(E);
    } catch (const std::exception& e) {
      ShowException(e);
    } catch (...) {
      ShowErrorBox("");
    }
  } catch (...) {
    // The error box itself failed: nothing more can be shown.
  }
}

int TApplication::MessageBox(const String& Text, const String& Caption, unsigned Flags) {
  return ::MessageBox(Text, Caption, Flags);
}

void TApplication::DestroyComponents() {
  FMainForm = nullptr;
  while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
}

void TApplication::Finalize() {
  DestroyComponents();
  if (FOwnsQApp) {
    FOwnsQApp = false;
    delete QCoreApplication::instance();
  }
}

// ---- TScreen -----------------------------------------------------------------------------
struct TScreen::CustomCursor {
  QCursor cursor;
};

TScreen::TScreen() : TComponent(nullptr) {}

static Qt::CursorShape ShapeOf(TCursor C) {
  switch (C) {
    case crNone: return Qt::BlankCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass: return Qt::WaitCursor;
    case crDrag: return Qt::DragMoveCursor;
    case crNoDrop:
    case crNo: return Qt::ForbiddenCursor;
    case crHSplit: return Qt::SplitHCursor;
    case crVSplit: return Qt::SplitVCursor;
    case crAppStart: return Qt::BusyCursor;
    case crHelp: return Qt::WhatsThisCursor;
    default: return Qt::ArrowCursor;
  }
}

void TScreen::SetCursor(TCursor Value) {
  FCursor = Value;
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return;
  if (Value == crDefault) {
    while (QGuiApplication::overrideCursor() != nullptr) QGuiApplication::restoreOverrideCursor();
    return;
  }
  QCursor c(ShapeOf(Value));
  auto it = FCustom.find(Value);
  if (it != FCustom.end()) c = it->second->cursor;
  if (QGuiApplication::overrideCursor() != nullptr)
    QGuiApplication::changeOverrideCursor(c);
  else
    QGuiApplication::setOverrideCursor(c);
}

void TScreen::SetCustomCursor(TCursor Index, const TBitmap& Image, int HotX, int HotY) {
  auto cc = std::make_shared<CustomCursor>();
  cc->cursor = QCursor(QPixmap::fromImage(BitmapImage(&Image)), HotX, HotY);
  FCustom[Index] = cc;
}

bool TScreen::HasCursor(TCursor Index) const { return Index <= 0 || FCustom.count(Index) != 0; }

int TScreen::Width() const {
  QScreen* s = QGuiApplication::primaryScreen();
  return s != nullptr ? s->geometry().width() : 0;
}

int TScreen::Height() const {
  QScreen* s = QGuiApplication::primaryScreen();
  return s != nullptr ? s->geometry().height() : 0;
}

TForm* TScreen::ActiveForm() const {
  if (Application == nullptr) return nullptr;
  for (int i = 0; i < Application->ComponentCount(); ++i)
    if (auto* f = dynamic_cast<TForm*>(Application->Components(i)); f != nullptr && f->Active())
      return f;
  return nullptr;
}
