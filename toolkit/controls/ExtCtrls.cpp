/*
 * Implements the panel, bevel, image and timer controls on Qt. Each control's constructor makes a
 * private Qt widget and attaches it. Its setters store the field, copy the value into that widget
 * through a static_cast of Handle(), and ask for a repaint. An image hears of picture changes
 * through the picture's OnChange: the widget marks its drawn copy stale and rebuilds it at the
 * next paint. The timer wraps a QTimer that UpdateTimer stops and restarts after every change and
 * again once loading ends. SetDescribedProperty maps description names to setters and passes
 * unknown names to the base class.
 */
#include "ExtCtrls.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "ControlsQt.h"
#include "GraphicsQt.h"

// ---- TPanel ------------------------------------------------------------------------------
namespace {
class TPanelWidget : public QFrame {
public:
  QString Caption;
  Qt::Alignment Align = Qt::AlignCenter;

protected:
  void paintEvent(QPaintEvent* E) override {
    QFrame::paintEvent(E);
    // The frame is painted first; the caption goes inside contentsRect so it never covers the
    // bevel lines.
    if (Caption.isEmpty()) return;
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(contentsRect(), static_cast<int>(Align), Caption);
  }
};

// Draws a bevel: a box, a frame or one line, lowered (dark then light) or raised.
class TBevelWidget : public QWidget {
public:
  TBevelShape Shape = bsBox;
  TBevelStyle Style = bsLowered;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // Lowered puts the dark colour on the top and left and the light one on the bottom and right;
    // raised swaps them.
    const QColor dark = ToQColor(clBtnShadow), light = ToQColor(clBtnHighlight);
    const QColor first = Style == bsLowered ? dark : light,
                 second = Style == bsLowered ? light : dark;
    const int w = width(), h = height();
    auto hline = [&](int y, const QColor& c) {
      p.setPen(c);
      p.drawLine(0, y, w - 1, y);
    };
    auto vline = [&](int x, const QColor& c) {
      p.setPen(c);
      p.drawLine(x, 0, x, h - 1);
    };
    switch (Shape) {
      case bsBox:
        p.setPen(first);
        p.drawLine(0, 0, w - 1, 0);
        p.drawLine(0, 0, 0, h - 1);
        p.setPen(second);
        p.drawLine(w - 1, 0, w - 1, h - 1);
        p.drawLine(0, h - 1, w - 1, h - 1);
        break;
      case bsFrame:
        p.setPen(first);
        // Two outlines offset by one pixel. For w = 50 the first spans x 0..48 and the second
        // 1..49, so together they fill both edge pixels.
        p.drawRect(0, 0, w - 2, h - 2);
        p.setPen(second);
        p.drawRect(1, 1, w - 2, h - 2);
        break;
      case bsTopLine:
        hline(0, first);
        hline(1, second);
        break;
      case bsBottomLine:
        // The bottom line takes the last two rows, the right line the last two columns.
        hline(h - 2, first);
        hline(h - 1, second);
        break;
      case bsLeftLine:
        vline(0, first);
        vline(1, second);
        break;
      case bsRightLine:
        vline(w - 2, first);
        vline(w - 1, second);
        break;
      case bsSpacer: break;
    }
  }
};

// Shows a picture as the image control lays it out.
class TImageWidget : public QWidget {
public:
  explicit TImageWidget(TImage* Owner) : FOwner(Owner) {
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
  }
  // The picture changed: what is drawn is made again at the next paint, so a picture that is
  // never shown is never decoded nor copied.
  void PictureChanged() {
    // Dropping the old image here frees it now instead of holding it until the next paint.
    FShown = QImage();
    FStale = true;
    update();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    if (FStale) {
      FStale = false;
      // The image is rebuilt at most once per change, however many paints follow.
      FShown = ShownImage();
    }
    const QImage& Shown = FShown;
    if (Shown.isNull()) return;
    QPainter p(this);
    const int cw = width(), ch = height(), iw = Shown.width(), ih = Shown.height();
    QRect target(0, 0, iw, ih);
    // Proportional without Stretch only scales down. For a 100x100 control and a 200x50 picture,
    // sx = 0.5 and sy = 2, so s = 0.5 and the target is 100x25. A 50x20 picture stays as it is
    // unless Stretch is set; with Stretch it becomes 100x40.
    const bool shrink = FOwner->Proportional() && (iw > cw || ih > ch);
    if (FOwner->Stretch() || shrink) {
      if (FOwner->Proportional()) {
        const double sx = static_cast<double>(cw) / iw, sy = static_cast<double>(ch) / ih;
        const double s = std::min(sx, sy);
        // At least one pixel, so a very thin picture scaled below 1 still has a target.
        target = QRect(0, 0, std::max(1, static_cast<int>(iw * s)),
                       std::max(1, static_cast<int>(ih * s)));
      } else {
        target = QRect(0, 0, cw, ch);
      }
    }
    // An unscaled picture larger than the control gets a negative offset and is cut off evenly on
    // both sides.
    if (FOwner->Center()) target.moveTo((cw - target.width()) / 2, (ch - target.height()) / 2);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(target, Shown);
  }

private:
  TImage* FOwner;
  QImage FShown;
  bool FStale = true;

  // The picture with the transparent colour made see-through.
  QImage ShownImage() const {
    // A graphic that is not a TBitmap, or an empty one, gives a null image, and paintEvent then
    // draws nothing.
    auto* bmp = dynamic_cast<TBitmap*>(FOwner->Picture()->Graphic());
    if (bmp == nullptr || bmp->Empty()) return QImage();
    // ARGB32 makes every pixel one QRgb word whose alpha can be cleared.
    QImage img = BitmapImage(bmp).convertToFormat(QImage::Format_ARGB32);
    if (FOwner->Transparent()) {
      // The see-through colour is the bitmap's transparent colour (its bottom-left pixel
      // unless set).
      const QRgb key = ToQRgb(bmp->TransparentColor()) & 0xFFFFFF;
      // Only the RGB bits are compared; a matching pixel becomes 0, which is fully transparent.
      for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
          if ((row[x] & 0xFFFFFF) == key) row[x] = 0;
      }
    }
    return img;
  }
};
}  // namespace

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner) {
  auto* f = new TPanelWidget;
  // Without auto-fill the panel would not paint its own background colour.
  f->setAutoFillBackground(true);
  SetBounds(0, 0, 185, 41);
  AttachWidget(Native(f));
  // This runs after AttachWidget because ApplyFrame reads Handle(). The defaults (outer raised,
  // inner none) give a raised frame one pixel wide.
  ApplyFrame();
}

void TPanel::ApplyFrame() {
  auto* f = static_cast<TPanelWidget*>(Handle());
  // Only bvLowered as the outer bevel gives a sunken frame; bvRaised and bvSpace both draw raised.
  // The inner bevel's kind only decides the width: 2 pixels for any value other than bvNone.
  if (FBevelOuter == bvNone && FBevelInner == bvNone) {
    f->setFrameStyle(QFrame::NoFrame);
  } else {
    f->setFrameShape(QFrame::Panel);
    f->setFrameShadow(FBevelOuter == bvLowered ? QFrame::Sunken : QFrame::Raised);
    f->setLineWidth(FBevelInner == bvNone ? 1 : 2);
  }
  f->update();
}

void TPanel::SetBevelOuter(TBevelCut Value) {
  FBevelOuter = Value;
  ApplyFrame();
}

void TPanel::SetBevelInner(TBevelCut Value) {
  FBevelInner = Value;
  ApplyFrame();
}

void TPanel::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  auto* f = static_cast<TPanelWidget*>(Handle());
  f->Align = QtAlignment(Value);
  f->update();
}

// The caption is stored only in the widget, so reading and writing go through it.
String TPanel::GetText() const { return FromQStr(static_cast<TPanelWidget*>(Handle())->Caption); }

void TPanel::SetTextValue(const String& Value) {
  auto* f = static_cast<TPanelWidget*>(Handle());
  f->Caption = QStr(Value);
  f->update();
}

bool TPanel::SetDescribedProperty(const String& Prop, const TPropValue& Value) {
  // One table serves both bevel properties, since they take the same names.
  static const std::initializer_list<std::pair<const char*, int>> cuts = {
      {"bvNone", bvNone}, {"bvLowered", bvLowered}, {"bvRaised", bvRaised}, {"bvSpace", bvSpace}};
  if (Prop == "BevelOuter")
    SetBevelOuter(static_cast<TBevelCut>(DescribedEnum(Value, cuts)));
  else if (Prop == "BevelInner")
    SetBevelInner(static_cast<TBevelCut>(DescribedEnum(Value, cuts)));
  else if (Prop == "Alignment")
    SetAlignment(static_cast<TAlignment>(DescribedEnum(Value, {{"taLeftJustify", taLeftJustify},
                                                               {"taRightJustify", taRightJustify},
                                                               {"taCenter", taCenter}})));
  else
    return TWinControl::SetDescribedProperty(Prop, Value);
  return true;
}

// ---- TBevel ------------------------------------------------------------------------------
TBevel::TBevel(TComponent* AOwner) : TControl(AOwner) {
  SetBounds(0, 0, 50, 50);
  AttachWidget(Native(new TBevelWidget));
}

void TBevel::SetShape(TBevelShape Value) {
  FShape = Value;
  static_cast<TBevelWidget*>(Handle())->Shape = Value;
  Handle()->update();
}

void TBevel::SetStyle(TBevelStyle Value) {
  FStyle = Value;
  static_cast<TBevelWidget*>(Handle())->Style = Value;
  Handle()->update();
}

bool TBevel::SetDescribedProperty(const String& Prop, const TPropValue& Value) {
  if (Prop == "Shape")
    SetShape(static_cast<TBevelShape>(DescribedEnum(Value, {{"bsBox", bsBox},
                                                            {"bsFrame", bsFrame},
                                                            {"bsTopLine", bsTopLine},
                                                            {"bsBottomLine", bsBottomLine},
                                                            {"bsLeftLine", bsLeftLine},
                                                            {"bsRightLine", bsRightLine},
                                                            {"bsSpacer", bsSpacer}})));
  else if (Prop == "Style")
    SetStyle(static_cast<TBevelStyle>(
        DescribedEnum(Value, {{"bsLowered", bsLowered}, {"bsRaised", bsRaised}})));
  else
    return TControl::SetDescribedProperty(Prop, Value);
  return true;
}

// ---- TImage ------------------------------------------------------------------------------
TImage::TImage(TComponent* AOwner) : TControl(AOwner), FPicture(std::make_unique<TPicture>()) {
  FClickOnMouseUp = true;
  SetBounds(0, 0, 105, 105);
  AttachWidget(Native(new TImageWidget(this)));
  // Any change to the picture, including a load through Picture(), reaches the widget and
  // AutoSize.
  FPicture->OnChange = [this](TObject*) { PictureChanged(); };
}

// Cleared so the picture cannot call back into an image that is being destroyed.
TImage::~TImage() { FPicture->OnChange = nullptr; }

void TImage::SetPicture(TPicture* Value) { FPicture->Assign(Value); }

void TImage::PictureChanged() {
  static_cast<TImageWidget*>(Handle())->PictureChanged();
  // AutoSize only resizes for a non-empty bitmap; otherwise the bounds stay as they are.
  if (FAutoSize) {
    auto* bmp = dynamic_cast<TBitmap*>(FPicture->Graphic());
    if (bmp != nullptr && !bmp->Empty()) SetBounds(Left(), Top(), bmp->Width(), bmp->Height());
  }
}

void TImage::SetStretch(bool Value) {
  FStretch = Value;
  Handle()->update();
}
void TImage::SetProportional(bool Value) {
  FProportional = Value;
  Handle()->update();
}
void TImage::SetCenter(bool Value) {
  FCenter = Value;
  Handle()->update();
}
void TImage::SetTransparent(bool Value) {
  FTransparent = Value;
  // The transparent colour is applied when the image is built, so a plain repaint would not be
  // enough.
  PictureChanged();
}
void TImage::SetAutoSize(bool Value) {
  FAutoSize = Value;
  // Turning AutoSize on resizes the control at once to the current bitmap.
  PictureChanged();
}

bool TImage::SetDescribedProperty(const String& Prop, const TPropValue& Value) {
  if (Prop == "Picture.Data") {
    // Only binary property data is accepted; any other kind raises EConvertError.
    if (Value.kind != TPropValue::Kind::Binary)
      throw EConvertError("picture data { ... } or file '...' expected");
    FPicture->LoadFromEncoded(Value.s);
  } else if (Prop == "Stretch")
    SetStretch(Value.AsBoolean());
  else if (Prop == "Proportional")
    SetProportional(Value.AsBoolean());
  else if (Prop == "Center")
    SetCenter(Value.AsBoolean());
  else if (Prop == "Transparent")
    SetTransparent(Value.AsBoolean());
  else if (Prop == "AutoSize")
    SetAutoSize(Value.AsBoolean());
  else
    return TControl::SetDescribedProperty(Prop, Value);
  return true;
}

// ---- TTimer ------------------------------------------------------------------------------
struct TTimer::Impl {
  QTimer timer;
};

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), FImpl(std::make_unique<Impl>()) {
  // A precise timer keeps intervals close to the millisecond value asked for.
  FImpl->timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&FImpl->timer, &QTimer::timeout, [this] { InvokeEvent(OnTimer, this); });
  // With the defaults (1000 ms, enabled) the timer counts from the moment it is constructed.
  UpdateTimer();
}

TTimer::~TTimer() { FImpl->timer.stop(); }

void TTimer::SetInterval(int Value) {
  // A negative interval becomes 0, which UpdateTimer treats as stopped.
  FInterval = std::max(0, Value);
  UpdateTimer();
}

void TTimer::SetEnabled(bool Value) {
  FEnabled = Value;
  UpdateTimer();
}

bool TTimer::Active() const { return FImpl->timer.isActive(); }

// Reports the clamped value: Interval 10 counts at 50. Interval 0 or a disabled timer is not
// active and gives 0.
int TTimer::CountingInterval() const { return Active() ? FImpl->timer.interval() : 0; }

void TTimer::UpdateTimer() {
  FImpl->timer.stop();
  // Stopping first means any change restarts the count from zero rather than finishing the current
  // one.
  if (FEnabled && FInterval > 0) FImpl->timer.start(std::max(FInterval, MinTimerInterval));
}

void TTimer::Loaded() {
  TComponent::Loaded();
  // Restarting here makes the first period begin when the description has finished loading.
  UpdateTimer();
}

bool TTimer::SetDescribedProperty(const String& Prop, const TPropValue& Value) {
  if (Prop == "Interval")
    SetInterval(static_cast<int>(Value.AsInteger()));
  else if (Prop == "Enabled")
    SetEnabled(Value.AsBoolean());
  else
    return TComponent::SetDescribedProperty(Prop, Value);
  return true;
}

bool TTimer::SetDescribedEvent(const String& Event, const String& Handler, TComponent* Root) {
  if (Event == "OnTimer") {
    // The handler name is looked up on Root, the component that owns the description.
    OnTimer = FindEventHandler<void(TObject*)>(Root, Handler, Event);
    return true;
  }
  return TComponent::SetDescribedEvent(Event, Handler, Root);
}
