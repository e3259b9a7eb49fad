// The chart control: construction and defaults, copying, repaint batching, the helper axes,
// ranges and zoom history, layers, size, and the event dispatchers.
#include "DOV_zodoza.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "DOV_sdlcolors.h"
#include "Dialogs.h"
#include "Forms.h"
#include "SysUtils.h"

namespace {
constexpr TColor kCrossHairRed = 0x0000FF;
// SetBounds never makes the chart smaller than its rims plus these data-area sizes: with rims 50,
// 20, 20 and 40 and no 3D rim, it stays at least 150 wide and 80 high.
constexpr Integer kMinDataHeight = 20, kMinDataWidth = 80;
// ResetComp sets axis positions by pairs of layers: layers 1 and 2 get position 0, layers 3 and 4
// get 30 for X and 50 for Y, layers 5 and 6 get 60 and 100.
constexpr Integer kScalePosStepX = 30, kScalePosStepY = 50;
// SetF3DRim clamps the rim to 0 ... 32: 40 becomes 32 and -5 becomes 0.
constexpr Integer kMaxShadowWidth = 32;
}  // namespace

// ---- construction ------------------------------------------------------------------------------
TCustomZOdoza::TCustomZOdoza(TComponent* AOwner) : TCustomControl(AOwner) {
  // The cross hair, text label and layer arrays are used from index 1 up to their counts here, as
  // every loop below does.
  for (Integer i = 1; i <= kNumCrossHairs; ++i) FCrossHair[i] = std::make_unique<TCrossHair>();
  for (Integer i = 1; i <= kNumTextLabels; ++i) FTextLabels[i] = std::make_unique<TTextLabel>();
  for (Integer n = 1; n <= kNumLayers; ++n) {
    // The helper axes are held as raw pointers and deleted in the destructor; everything else the
    // constructor makes is owned by a unique_ptr.
    FScalesX[n] = new TScale(this, TScale::THelper{});
    FScalesX[n]->SetName("RC_FScale_X_" + IntToStr(n));
    FScalesY[n] = new TScale(this, TScale::THelper{});
    FScalesY[n]->SetName("RC_FScale_Y_" + IntToStr(n));
    FScalePropsX[n] = std::make_unique<TScalePropsHoriz>();
    FScalePropsY[n] = std::make_unique<TScalePropsVert>();
    // Both axis settings of a layer point back at this chart.
    FScalePropsX[n]->FChart = FScalePropsY[n]->FChart = this;
  }
  FBakGndFile = std::make_unique<TBakGndImg>(AOwner);
  FJointLayers = std::make_unique<TJointLayers>(this);
  FChartBmp = std::make_unique<TBitmap>();
  FGrafBmp = std::make_unique<TBitmap>();
  FAuxBmp = std::make_unique<TBitmap>();
  // The base class's SetBounds is called here, not this class's, so no minimum size or isometric
  // recentring applies to the starting size.
  TCustomControl::SetBounds(Left(), Top(), 280, 200);
  // The mouse trace buffer gets all kMaxMouseTrace entries up front.
  FMTrace.assign(kMaxMouseTrace, TColoredPoint());
  // This sizes the data-area bitmap from the rims before ResetComp sets them; MarginsChanged and
  // SetBounds resize it again later.
  ResizeGrafBmp();
  FChartBmp->SetSize(Width(), Height());
  FTextFont = std::make_unique<TFont>();
  // ResetComp needs the bitmaps, the background image, the joint layers and the text font made
  // above, because it resets and wires each of them.
  ResetComp();
  ClearEvents();
}

// Each chart that shares this chart's data gets its own copy of that data. Its owner link is also
// cleared, so its own later teardown does not try to detach from this chart.
TCustomZOdoza::~TCustomZOdoza() {
  // Users keep what they showed as their own data; an owner forgets this user.
  for (Integer i = 0; i < FDataUsersNum; ++i) {
    TCustomZOdoza* u = FDataUsers[static_cast<size_t>(i)];
    u->FData = std::make_shared<TChartDataList>(*FData);
    u->FUseDataOf = nullptr;
  }
  FDataUsersNum = 0;
  // As a user, this chart removes itself from its owner's list before it goes.
  if (FUseDataOf != nullptr) DetachFromOwner();
  for (Integer n = 1; n <= kNumLayers; ++n) {
    delete FScalesX[n];
    delete FScalesY[n];
    FScalesX[n] = FScalesY[n] = nullptr;
  }
}

// Every user event handler is cleared. The helper axes' own handlers are set by WireLayer and are
// left as they are.
void TCustomZOdoza::ClearEvents() {
  OnZoomPan = nullptr;
  OnSelectRect = OnRubberBand = nullptr;
  OnCrossHairMove = nullptr;
  OnBeforeCrossHairMove = nullptr;
  OnTextLabelMove = nullptr;
  OnMouseMoveInChart = nullptr;
  OnScaleTickDrawn = nullptr;
  OnBeforeTickLabel = nullptr;
  OnBeforeRendezOdozaItem = nullptr;
  OnBeforeRenderData = OnDataRendered = OnScalesRendered = nullptr;
  OnBeforeRenderText = nullptr;
}

// The bitmap is one pixel wider and higher than the data area, never negative: a data width of 200
// gives 201. An unchanged size returns early and keeps the pixels.
void TCustomZOdoza::ResizeGrafBmp() {
  const int w = std::max(DataWidth() + 1, 0), h = std::max(DataHeight() + 1, 0);
  if (w == FGrafBmp->Width() && h == FGrafBmp->Height()) return;
  SeparateGraf();  // a resized bitmap keeps its pixels at the top left
  FGrafBmp->SetSize(w, h);
}

// The helper axes are as large as the chart, so their margins copy the chart's rims. The far
// margin also includes the 3D rim, less one pixel.
void TCustomZOdoza::SetHelperMargins(TScale* Scale, bool IsX) {
  if (IsX) {
    Scale->SetMarginLeft(RcLRim);
    Scale->SetMarginRight(RcRRim + F3DRim - 1);
  } else {
    Scale->SetMarginTop(RcTRim);
    Scale->SetMarginBottom(RcBRim + F3DRim - 1);
  }
}

// Routes every change of a layer's axis settings and date format to ScalePropsChanged. Both
// helpers draw on the chart bitmap at its origin and forward tick, label and zoom or pan events to
// this chart. Assign calls this again because copying axes must not take over the source's wiring.
void TCustomZOdoza::WireLayer(Integer n) {
  auto changed = [this](TObject* Sender) { ScalePropsChanged(Sender); };
  for (TScaleProps* p : {static_cast<TScaleProps*>(FScalePropsX[n].get()),
                         static_cast<TScaleProps*>(FScalePropsY[n].get())}) {
    p->OnChange = changed;
    p->DateFormat()->OnChange = changed;
  }
  for (TScale* s : {FScalesX[n], FScalesY[n]}) {
    s->UseForeignCanvas(FChartBmp->Canvas(), 0, 0);
    s->OnScaleTickDrawn = [this](TObject* S, TCanvas* C, TScaleType T, Double v, Integer x,
                                 Integer y) { DoOnScaleTickDrawn(S, C, T, v, x, y); };
    s->OnBeforeTickLabel = [this](TObject* S, TScaleType T, Double v, String& t) {
      DoOnBeforeTickLabel(S, T, v, t);
    };
    s->OnZoomPan = [this](TObject* S) { ScaleZoomPan(S); };
  }
}

// The cross hairs and text labels have their OnChange cleared while they are reset, so the resets
// fire no repaint. Each handler is put back once its object holds its defaults.
void TCustomZOdoza::ResetComp() {
  Settings() = TZOdozaSettings{};  // paints stay suppressed until the reset is done
  ResetDisplayList();
  FAxisDragOn = FActDragOn = false;
  FData->LastElemOnShow = 0;

  for (Integer i = 1; i <= kNumCrossHairs; ++i) {
    TCrossHair* ch = FCrossHair[i].get();
    ch->OnChange = nullptr;
    ch->SetCrossHLayer(i);
    ch->SetPos(0, 0);
    ch->SetCrossHPosX(0);
    ch->SetCrossHPosY(0);
    ch->SetCrossHColor(kCrossHairRed);
    ch->SetCrossHMode(chOff);
    ch->SetCrossHLineType(psDashDotDot);
    ch->SetCrossHLineWid(1);
    ch->OnChange = [this](TObject* S) { StyleChanged(S); };
  }
  for (Integer i = 1; i <= kNumTextLabels; ++i) {
    TTextLabel* l = FTextLabels[i].get();
    l->OnChange = nullptr;
    l->SetTxtLblPosX(0);
    l->SetTxtLblPosY(0);
    l->SetTxtLblLayer(1);
    l->SetTxtLblScreenPos(tlamBoth);
    l->SetTxtLblAlignment(taCenter);
    l->SetTxtLblVertAlignment(vaBottom);
    l->SetTxtLblColorBkg(0xFFFFFF);
    l->SetTxtLblColorBrd(clBlack);
    l->SetTxtLblShadowDx(3);
    l->SetTxtLblShadowDy(3);
    l->SetTxtLblColorShadow(0x808080);
    l->SetTxtLblTranspar(false);
    l->SetTxtLblCaption("");
    l->SetTxtLblFont(Font());
    l->SetTxtLblVisible(false);
    l->SetTxtLblMode(tlOff);
    l->OnChange = [this](TObject* S) { StyleChanged(S); };
  }
  FBakGndFile->ResetComp();
  FBakGndFile->OnChange = [this](TObject* S) { StyleChanged(S); };
  FJointLayers->ResetComp();
  FJointLayers->OnChange = [this](TObject* S) { StyleChanged(S); };
  FTextFont->Assign(Font());
  // The mouse cursors of the zoom and pan modes come with the mouse handling.
  FGrafBmp->SetPixelFormat(pf32bit);
  FAuxBmp->SetSize(10, 10);

  for (Integer n = 1; n <= kNumLayers; ++n) {
    TScalePropsHoriz* px = FScalePropsX[n].get();
    TScalePropsVert* py = FScalePropsY[n].get();
    px->OnChange = py->OnChange = nullptr;
    px->ResetComp();
    py->ResetComp();
    // Odd layers put X at the top and Y on the right, even layers put them at the bottom and on
    // the left. ApplyStdLayout below then sets the locations of layers 1 to 4.
    const bool odd = n % 2 == 1;
    // Colours are picked by layer, so PredefinedColors needs at least kNumLayers entries.
    px->FColorScale = py->FColorScale = PredefinedColors[static_cast<size_t>(n - 1)];
    px->FScaleType = odd ? sctXT : sctXB;
    px->FScalePosY = ((n - 1) / 2) * kScalePosStepX;
    py->FScaleType = odd ? sctYR : sctYL;
    py->FScalePosX = ((n - 1) / 2) * kScalePosStepY;
    for (TScale* s : {FScalesX[n], FScalesY[n]}) {
      const bool isX = s == FScalesX[n];
      s->ResetComp();
      s->SetTransparent(true);
      s->SetColorBackGnd(RcWindCol);
      s->SetFrameStyle(fsNone);
      s->SetBounds(0, 0, Width(), Height());
      // Only the X helpers have a mouse action (zoom).
      s->SetMouseAction(isX ? maZoom : maNone);
      SetHelperMargins(s, isX);
      s->SetIsHelperComponent(true);
    }
    // The axis settings had their OnChange cleared before ResetComp; WireLayer gives it back.
    WireLayer(n);
  }
  // With AfterReset set, the layout's axis settings change silently and are pushed to the helpers
  // once. ClearZoomHistory then records the reset ranges as the first history entry.
  ApplyStdLayout(rcl_X1Bottom_Y1Left, true);
  ClearZoomHistory();
  FLButtonWasDown = false;
}

// After streaming, every helper axis takes the loaded settings before the isometric ranges and
// transforms are worked out.
void TCustomZOdoza::Loaded() {
  TCustomControl::Loaded();
  for (Integer n = 1; n <= kNumLayers; ++n) {
    SetScaleProps(FScalesX[n], FScalePropsX[n].get());
    SetScaleProps(FScalesY[n], FScalePropsY[n].get());
  }
  // Isometric from the form: on the size the form gave last.
  KeepIsometric();
  AdjustScaling();
  Paint();
}

void TCustomZOdoza::CreateWnd() { TCustomControl::CreateWnd(); }

// Copies only to a chart of exactly the same dynamic type; a TSmithChart widens this to a plain
// TCustomZOdoza.
void TCustomZOdoza::AssignTo(TPersistent* Dest) {
  if (Dest != nullptr && typeid(*Dest) == typeid(*this))
    Dest->Assign(this);
  else
    TCustomControl::AssignTo(Dest);
}

// A source that is no chart goes to the base class; assigning a chart to itself does nothing.
void TCustomZOdoza::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TCustomZOdoza*>(Source);
  if (s == nullptr || s == this) {
    if (s == nullptr) TCustomControl::Assign(Source);
    return;
  }
  Tag = s->Tag;
  Settings() = s->Settings();
  // The allocation is rounded up past Count to a whole number of FAllocSize blocks, always leaving
  // at least one free block: with FAllocSize 100, a Count of 250 allocates 300 and a Count of 300
  // allocates 400. The copy is built aside and then swapped in.
  auto copyContainer = [this](const TRcItemContainer& From, Integer Count, TRcItemContainer& To,
                              Integer& ToCount, Integer& ToAlloc) {
    ToAlloc = FAllocSize * (Count / FAllocSize + 1);
    TRcItemContainer copy;
    copy.reserve(static_cast<size_t>(ToAlloc));
    for (Integer i = 0; i < Count; ++i) copy.Append(i, From[static_cast<size_t>(i)]);
    To.swap(copy);
    ToCount = Count;
  };
  copyContainer(s->FData->Container, s->FData->Count, FData->Container, FData->Count, FData->Alloc);
  copyContainer(s->FAnnoContainer, s->FNumAnnoItems, FAnnoContainer, FNumAnnoItems, FNumAllocAnno);
  FData->LongTexts = s->FData->LongTexts;
  FLongTextsAnno = s->FLongTextsAnno;
  FData->NumLongTexts = s->FData->NumLongTexts;
  FNumLongTextsAnno = s->FNumLongTextsAnno;
  FData->LastElemOnShow = s->FData->LastElemOnShow;
  FData->ItemCount = s->FData->ItemCount;
  for (Integer n = 1; n <= kNumLayers; ++n) {
    FScalesX[n]->Assign(s->FScalesX[n]);
    FScalesY[n]->Assign(s->FScalesY[n]);
    // The copies keep this chart's wiring and draw on this chart's bitmap.
    FScalePropsX[n]->Assign(s->FScalePropsX[n].get());
    FScalePropsY[n]->Assign(s->FScalePropsY[n].get());
    WireLayer(n);
  }
  // The transform parameters are copied as they are. The cached scaling inputs are marked invalid
  // so the AdjustScaling below works them out again for this chart.
  Cpkx = s->Cpkx;
  Cpdx = s->Cpdx;
  Cpky = s->Cpky;
  Cpdy = s->Cpdy;
  for (auto& in : FScalingInputs) in.Valid = false;
  // The zoom history and its ring position come along, so ZoomHistory on the copy returns to the
  // source's past ranges.
  FZoomStack = s->FZoomStack;
  FZStackPoi = s->FZStackPoi;
  // Sharing links are not copied: the source's owner and users would not know of the copy.
  FBakGndFile->Assign(s->FBakGndFile.get());
  FBakGndFile->OnChange = [this](TObject* S) { StyleChanged(S); };
  for (Integer i = 1; i <= kNumCrossHairs; ++i) {
    FCrossHair[i]->Assign(s->FCrossHair[i].get());
    FCrossHair[i]->OnChange = [this](TObject* S) { StyleChanged(S); };
  }
  for (Integer i = 1; i <= kNumTextLabels; ++i) {
    FTextLabels[i]->Assign(s->FTextLabels[i].get());
    FTextLabels[i]->OnChange = [this](TObject* S) { StyleChanged(S); };
  }
  FJointLayers->Assign(s->FJointLayers.get());
  // The joint layers must report to this chart, not to the source.
  FJointLayers->FOwner = this;
  FJointLayers->OnChange = [this](TObject* S) { StyleChanged(S); };
  FTextFont->Assign(s->FTextFont.get());
  // The handlers are shared, but the dispatchers below pass this chart as sender, so a handler can
  // tell the copy from the source.
  OnZoomPan = s->OnZoomPan;
  OnSelectRect = s->OnSelectRect;
  OnRubberBand = s->OnRubberBand;
  OnCrossHairMove = s->OnCrossHairMove;
  OnBeforeCrossHairMove = s->OnBeforeCrossHairMove;
  OnTextLabelMove = s->OnTextLabelMove;
  OnMouseMoveInChart = s->OnMouseMoveInChart;
  OnScaleTickDrawn = s->OnScaleTickDrawn;
  OnBeforeTickLabel = s->OnBeforeTickLabel;
  OnBeforeRendezOdozaItem = s->OnBeforeRendezOdozaItem;
  OnBeforeRenderData = s->OnBeforeRenderData;
  OnDataRendered = s->OnDataRendered;
  OnScalesRendered = s->OnScalesRendered;
  OnBeforeRenderText = s->OnBeforeRenderText;
  // Pushes every copied axis setting to the helpers and forces the ranges before the transforms
  // are set up and the copy paints.
  ScalePropsChanged(this);
  AdjustScaling();
  Paint();
}

// ---- repaint batching and the helper axes ------------------------------------------------------
void TCustomZOdoza::SetSuppressPaint(bool Value) {
  // Paints only when painting resumes. Callers that want a paint on restoring first store the
  // opposite value: with a saved false they set true, and the call then paints; with a saved true
  // they set false, and the call sets true without painting.
  if (Value == FSuppressPaint) return;
  FSuppressPaint = Value;
  if (!Value) Paint();
}

// Repaints on a style change only when AutoRedraw is on, or while designing.
void TCustomZOdoza::StyleChanged(TObject*) {
  if (FAutoRedraw || (ComponentState() & csDesigning) != 0) Paint();
}

// Copies one layer's axis settings onto its helper. The margin on the axis's side comes from the
// axis position, the chart's size and the rim on the other side: Height 200, RcTRim 24 and
// position 0 give an sctXB helper a bottom margin of 175.
void TCustomZOdoza::SetScaleProps(TScale* Scale, TScaleProps* Props) {
  Scale->SetScaleType(Props->ScaleType());
  const Integer pos = Props->ScalePos();
  switch (Props->ScaleType()) {
    case sctXB: Scale->SetMarginBottom(pos + Height() - RcTRim - 1); break;
    case sctXT: Scale->SetMarginTop(pos + Height() - RcBRim - F3DRim); break;
    case sctYL: Scale->SetMarginLeft(pos + Width() - RcRRim - F3DRim); break;
    case sctYR: Scale->SetMarginRight(pos + Width() - RcLRim - 1); break;
  }
  // A linear axis first: a logarithmic one refuses a range below its floor.
  if (!Props->Logarithmic()) Scale->SetLogarithmic(false);
  Scale->SetRange(Props->RangeLow(), Props->RangeHigh());
  Scale->SetVisible(Props->Visible());
  Scale->SetCaption(Props->Caption());
  Scale->SetCaptionPosX(Props->CaptionPosX());
  Scale->SetCaptionPosY(Props->CaptionPosY());
  Scale->SetCaptionAlignment(Props->CaptionAlignment());
  Scale->SetCaptionAnchor(Props->CaptionAnchor());
  Scale->SetColorScale(Props->ColorScale());
  Scale->SetDecPlaces(Props->DecPlaces());
  // Set again after the range, because only the linear case was applied before it.
  Scale->SetLogarithmic(Props->Logarithmic());
  Scale->SetLabelType(Props->LabelType());
  Scale->SetShortTicks(Props->ShortTicks());
  Scale->SetMinTicks(Props->MinTicks());
  Scale->SetScaleInscript(Props->ScaleInscript());
  Scale->SetUserTickText(Props->UserTickText());
  Scale->SetFont(Props->Font());
  Scale->SetDateFormat(Props->DateFormat());
  // Visual styles are never active here, so the settings' own colours always apply.
}

// Mirrors every layer's axis settings onto its helper, then forces each layer's range once while
// the helpers are marked current.
void TCustomZOdoza::ScalePropsChanged(TObject*) {
  TPaintsHeld held(FSuppressPaint);
  for (Integer n = 1; n <= kNumLayers; ++n) {
    SetScaleProps(FScalesX[n], FScalePropsX[n].get());
    SetScaleProps(FScalesY[n], FScalePropsY[n].get());
  }
  {
    // Every helper holds its settings now: the forcing sets again only those whose settings
    // it changes or that have yet to take them whole (ForceRngIntern).
    struct TForget {
      // Clears FHelpersCurrent on every way out of the block, also when ForceRange throws, so no
      // later forcing takes the helpers as current.
      std::uint32_t& Bits;
      ~TForget() { Bits = 0; }
    } forget{FHelpersCurrent};
    FHelpersCurrent = ~std::uint32_t{0};
    for (Integer n = 1; n <= kNumLayers; ++n) {
      const TScaleProps* px = FScalePropsX[n].get();
      const TScaleProps* py = FScalePropsY[n].get();
      ForceRange(n, px->RangeLow(), py->RangeLow(), px->RangeHigh(), py->RangeHigh());
    }
  }
  FSuppressPaint = held.Saved();  // one paint below, not a second one from the setter
  Paint();
}

// ---- ranges and zoom history -------------------------------------------------------------------
void TCustomZOdoza::ZoomStateOnStack() {
  // Nothing is recorded while loading, so streamed ranges do not fill the history.
  if (IsLoading()) return;
  for (Integer n = 1; n <= kNumLayers; ++n) {
    const TScaleProps* px = FScalePropsX[n].get();
    const TScaleProps* py = FScalePropsY[n].get();
    // Top holds the high Y and Bottom the low Y; ZoomHistory undoes this when it forces the range.
    FZoomStack[n][FZStackPoi] =
        TRectDouble(px->RangeLow(), py->RangeHigh(), px->RangeHigh(), py->RangeLow());
  }
  // The stack is a ring with positions 1 ... kZoomStackDepth, and the pointer names the next slot:
  // with depth 10, pointer 10 moves on to 1.
  FZStackPoi = FZStackPoi % kZoomStackDepth + 1;
}

void TCustomZOdoza::ClearZoomHistory() {
  for (auto& layer : FZoomStack) layer.fill(TRectDouble());
  FZStackPoi = 1;
  // The history always holds the current ranges after a clear, with the pointer moved on to 2.
  ZoomStateOnStack();
}

namespace {
bool AllZero(const TRectDouble& R) {
  return R.Left == 0 && R.Top == 0 && R.Right == 0 && R.Bottom == 0;
}
}  // namespace

// StackIx 0 is the newest entry, -1 the one before it, and so on back to 1 - kZoomStackDepth;
// out-of-range arguments give an empty rectangle.
TRectDouble TCustomZOdoza::GetZoomStackEntry(Integer Layer, Integer StackIx) const {
  if (Layer < 1 || Layer > kNumLayers || StackIx < 1 - kZoomStackDepth || StackIx > 0)
    return TRectDouble();
  Integer e = FZStackPoi + StackIx - 1;
  // Wraps below the first slot: pointer 1 with StackIx 0 gives e = 0, which becomes
  // kZoomStackDepth.
  if (e < 1) e += kZoomStackDepth;
  return FZoomStack[Layer][e];
}

void TCustomZOdoza::ZoomHistory(Integer Index) {
  if (Index < 1 - kZoomStackDepth || Index > 0) return;
  for (Integer n = 1; n <= kNumLayers; ++n) {
    const TRectDouble r = GetZoomStackEntry(n, Index);
    // All-zero entries are slots never written since ClearZoomHistory, and the layer's range is
    // left alone for them.
    if (!AllZero(r)) ForceRange(n, r.Left, r.Bottom, r.Right, r.Top);
  }
  Paint();
}

// ---- layers ------------------------------------------------------------------------------------
void TCustomZOdoza::SetActiveLayer(Integer Value) {
  // Out-of-range layers are ignored. The tick accessors below read the active layer's helpers.
  if (Value < 1 || Value > kNumLayers) return;
  FActiveLayer = Value;
  StyleChanged(this);
}

bool TCustomZOdoza::GetLayerVisib(Integer Layer) const {
  // Out-of-range layers read as hidden.
  return Layer >= 1 && Layer <= kNumLayers && FLayerVisib[Layer];
}

void TCustomZOdoza::SetLayerVisib(Integer Layer, bool Value) {
  // Only a change of visibility repaints.
  if (Layer < 1 || Layer > kNumLayers || FLayerVisib[Layer] == Value) return;
  FLayerVisib[Layer] = Value;
  Paint();
}

bool TCustomZOdoza::GetMAffLayer(Integer Layer) const {
  return Layer >= 1 && Layer <= kNumLayers && FMouseAffLayer[Layer];
}

void TCustomZOdoza::SetMAffLayer(Integer Layer, bool Value) {
  if (Layer >= 1 && Layer <= kNumLayers) FMouseAffLayer[Layer] = Value;
}

// An out-of-range layer falls back to layer 1, so these getters never give null for a built chart.
TScalePropsHoriz* TCustomZOdoza::GetScalePropsX(Integer Layer) const {
  return FScalePropsX[Layer >= 1 && Layer <= kNumLayers ? Layer : 1].get();
}

TScalePropsVert* TCustomZOdoza::GetScalePropsY(Integer Layer) const {
  return FScalePropsY[Layer >= 1 && Layer <= kNumLayers ? Layer : 1].get();
}

// Copies Value into the chart's own settings object and keeps that object's handler, so it stays
// wired to this chart. Changed then raises one notification for the whole copy. A null Value or an
// out-of-range layer is ignored.
void TCustomZOdoza::SetScalePropsX(Integer Layer, TScalePropsHoriz* Value) {
  if (Layer < 1 || Layer > kNumLayers || Value == nullptr) return;
  TScaleProps* own = FScalePropsX[Layer].get();
  const TNotifyEvent handler = own->OnChange;
  own->Assign(Value);
  own->OnChange = handler;
  own->Changed();
}

void TCustomZOdoza::SetScalePropsY(Integer Layer, TScalePropsVert* Value) {
  if (Layer < 1 || Layer > kNumLayers || Value == nullptr) return;
  TScaleProps* own = FScalePropsY[Layer].get();
  const TNotifyEvent handler = own->OnChange;
  own->Assign(Value);
  own->OnChange = handler;
  own->Changed();
}

// ---- standard layouts ----------------------------------------------------------------------
namespace {
// One axis of a standard layout: caption offset, alignment and anchor, axis position, and whether
// it shows.
struct TAxisLayout {
  bool visible;
  Integer capX, capY;
  TAlignment align;
  TScaleUnitAnchor anchor;
  Integer pos;
  bool farSide;  // X: top instead of bottom; Y: right instead of left
};
// A standard layout: the four rims, the chart caption's position, alignment and anchors, and the
// axes of layers 1 to 4.
struct TLayoutRecord {
  Integer l, r, t, b;
  Integer capX, capY;
  TAlignment capAlign;
  TCaptionAnchorHoriz capH;
  TCaptionAnchorVert capV;
  TAxisLayout x[4], y[4];
};
// Hidden axes keep fixed caption settings, so switching a layout never leaves a former axis's
// caption offsets behind.
constexpr TAxisLayout kHidX{false, 10, 100, taCenter, uaSclCenter, 0, false};
constexpr TAxisLayout kHidY{false, 10, 100, taRightJustify, uaSclTopLft, 0, false};
constexpr TAxisLayout kX1{true, 0, 22, taCenter, uaSclCenter, 0, false};
// A visible left Y axis at Pos pixels; the left rims in the table grow by 50 for each such axis,
// matching positions 0, 50, 100 and 150.
constexpr TAxisLayout YL(Integer pos, Integer capY = -23) {
  return {true, 0, capY, taRightJustify, uaSclTopLft, pos, false};
}
// Indexed by the TrcLayout value. The layouts differ in how many Y axes stand on the left, whether
// a second Y axis stands on the right or a second X axis on top, and whether two X axes share the
// bottom (positions 0 and 30, with a bottom rim of 70).
constexpr TLayoutRecord kLayouts[7] = {
    {50,
     20,
     20,
     40,
     0,
     -16,
     taRightJustify,
     cahChartRight,
     cavChartTop,
     {kX1, kHidX, kHidX, kHidX},
     {{true, 0, -16, taLeftJustify, uaSclTopLft, 0, false}, kHidY, kHidY, kHidY}},
    {100,
     20,
     24,
     40,
     0,
     -16,
     taRightJustify,
     cahChartRight,
     cavChartTop,
     {kX1, kHidX, kHidX, kHidX},
     {YL(0), YL(50), kHidY, kHidY}},
    {150,
     20,
     24,
     40,
     0,
     -16,
     taRightJustify,
     cahChartRight,
     cavChartTop,
     {kX1, kHidX, kHidX, kHidX},
     {YL(0), YL(50), YL(100), kHidY}},
    {200,
     20,
     24,
     40,
     0,
     -16,
     taRightJustify,
     cahChartRight,
     cavChartTop,
     {kX1, kHidX, kHidX, kHidX},
     {YL(0), YL(50), YL(100), YL(150)}},
    {50,
     50,
     24,
     40,
     0,
     -20,
     taCenter,
     cahChartCenter,
     cavChartTop,
     {kX1, kHidX, kHidX, kHidX},
     {YL(0), {true, 0, -23, taLeftJustify, uaSclTopLft, 0, true}, kHidY, kHidY}},
    {100,
     20,
     24,
     70,
     0,
     -16,
     taRightJustify,
     cahChartRight,
     cavChartTop,
     {{true, -20, 7, taRightJustify, uaSclTopLft, 0, false},
      {true, -20, 7, taRightJustify, uaSclTopLft, 30, false},
      kHidX,
      kHidX},
     {YL(0), YL(50), kHidY, kHidY}},
    {50,
     50,
     64,
     40,
     0,
     -60,
     taCenter,
     cahChartCenter,
     cavChartTop,
     {{true, 0, 20, taCenter, uaSclCenter, 0, false},
      {true, 0, -40, taCenter, uaSclCenter, 0, true},
      kHidX,
      kHidX},
     {YL(0, -40),
      {true, 0, -40, taLeftJustify, uaSclTopLft, 0, true},
      {false, 0, -23, taRightJustify, uaSclTopLft, 0, false},
      {false, 0, -23, taRightJustify, uaSclTopLft, 0, false}}},
};

// Caption, alignment, anchor and position are set first and visibility last.
void ApplyAxisLayout(TScaleProps* P, const TAxisLayout& A) {
  P->SetCaptionPosX(A.capX);
  P->SetCaptionPosY(A.capY);
  P->SetCaptAlign(A.align);
  P->SetCaptAnchor(A.anchor);
  P->SetScalePos(A.pos);
  P->SetVisible(A.visible);
}
}  // namespace

// Without AfterReset, every axis setting raises its own OnChange as it is set.
void TCustomZOdoza::SetStdLayout(TrcLayout Value) { ApplyStdLayout(Value, false); }

void TCustomZOdoza::ApplyStdLayout(TrcLayout Value, bool AfterReset) {
  // Each rim setter below goes through MarginsChanged, which paints; the held suppression keeps
  // that to the single paint at the end.
  TPaintsHeld held(FSuppressPaint);
  const bool saved = held.Saved();
  const TLayoutRecord& L = kLayouts[Value];
  SetLRim(L.l);
  SetRRim(L.r);
  SetTRim(L.t);
  SetBRim(L.b);
  FCaptPosX = L.capX;
  FCaptPosY = L.capY;
  FCaptAlignment = L.capAlign;
  FCaptAnchorX = L.capH;
  FCaptAnchorY = L.capV;
  // After a reset the axis settings change silently and are mirrored once below. Mirroring
  // after every single setting leaves nothing more there: the layers are not joined and their
  // ranges and transforms do not depend on what the layout sets, painting is suppressed, and
  // the margins above have already shown each helper its settings before the layout, so the
  // margin on the side of an axis' former location keeps the value it would keep anyway.
  std::array<TNotifyEvent, 2 * (kNumLayers + 1)> handlers;
  // The handlers sit at 2n and 2n + 1, so slots 0 and 1 of the array stay empty.
  if (AfterReset)
    for (Integer n = 1; n <= kNumLayers; ++n) {
      handlers[2 * n] = std::exchange(FScalePropsX[n]->OnChange, nullptr);
      handlers[2 * n + 1] = std::exchange(FScalePropsY[n]->OnChange, nullptr);
    }
  // Only layers 1 to 4 follow the record; all higher layers are hidden.
  for (Integer i = 1; i <= 4; ++i) {
    FScalePropsX[i]->SetScaleLoc(L.x[i - 1].farSide ? slTop : slBottom);
    ApplyAxisLayout(FScalePropsX[i].get(), L.x[i - 1]);
    FScalePropsY[i]->SetScaleLoc(L.y[i - 1].farSide ? slRight : slLeft);
    ApplyAxisLayout(FScalePropsY[i].get(), L.y[i - 1]);
  }
  for (Integer i = 5; i <= kNumLayers; ++i) {
    FScalePropsX[i]->SetVisible(false);
    FScalePropsY[i]->SetVisible(false);
  }
  if (AfterReset) {
    for (Integer n = 1; n <= kNumLayers; ++n) {
      FScalePropsX[n]->OnChange = std::move(handlers[2 * n]);
      FScalePropsY[n]->OnChange = std::move(handlers[2 * n + 1]);
    }
    // The one mirroring of all settings the silent changes put off.
    ScalePropsChanged(this);
  }
  // The helpers take their settings again in both cases, so a layout applied without a reset still
  // reaches every helper.
  for (Integer n = 1; n <= kNumLayers; ++n) {
    SetScaleProps(FScalesX[n], FScalePropsX[n].get());
    SetScaleProps(FScalesY[n], FScalePropsY[n].get());
  }
  FStdLayout = Value;
  FSuppressPaint = !saved;  // so that the setter below sees a change when painting resumes
  SetSuppressPaint(saved);
}

// ---- margins, shadow and other appearance --------------------------------------------------
// Grid, caption and colour setters with their full repaint rules come with the appearance
// properties; these keep the geometry consistent.
// Y keeps its middle and its own direction (the one a zoom window or the caller gave it); its
// span follows X's size.
std::optional<std::pair<Double, Double>> TCustomZOdoza::IsometricY(Integer Layer) const {
  const TScaleProps* px = FScalePropsX[Layer].get();
  const TScaleProps* py = FScalePropsY[Layer].get();
  // Long double keeps the middle and the half span of very wide or far-off ranges from losing
  // digits before they are rounded back.
  const long double lo = py->RangeLow(), hi = py->RangeHigh();
  const long double c = (lo + hi) / 2;
  // The half span takes the sign of Y's span, so a Y running downward stays reversed. Y 0 ... 10
  // with a half span of 3 gives 2 ... 8; Y 10 ... 0 gives 8 ... 2.
  const long double h = std::copysign(
      IsoHalfHeight(std::fabs(static_cast<long double>(px->RangeHigh()) - px->RangeLow())),
      hi - lo);
  // A layer isometric already keeps its ends (recentring again would move them by roundings).
  if (std::fabs((hi - lo) - 2 * h) <= 1e-12L * std::fabs(2 * h)) return std::nullopt;
  return std::make_pair(static_cast<Double>(c - h), static_cast<Double>(c + h));
}

void TCustomZOdoza::RecentreIsometric(Integer Layer) {
  // Both ends at once: a chart that keeps itself isometric on every change (a Smith chart)
  // would otherwise recentre on the first end alone.
  if (const auto y = IsometricY(Layer)) FScalePropsY[Layer]->SetRange(y->first, y->second);
}

// True without a data area. Otherwise it is false when any layer's Y refuses the ends that would
// make it isometric; layers that are isometric already raise no objection.
bool TCustomZOdoza::IsometricTaken() const {
  if (DataWidth() <= 0 || DataHeight() <= 0) return true;
  for (Integer n = 1; n <= kNumLayers; ++n)
    if (const auto y = IsometricY(n); y && !FScalePropsY[n]->Takes(y->first, y->second))
      return false;
  return true;
}

void TCustomZOdoza::KeepIsometric() {
  if (!FIsometric) return;
  // A chart that need not stay isometric drops the mode rather than recentre only the layers that
  // can take it.
  if (!FIsometricAlways && !IsometricTaken()) {
    FIsometric = false;
    return;
  }
  for (Integer n = 1; n <= kNumLayers; ++n) RecentreIsometric(n);
}

// The bitmap is sized and the layers recentred before the helpers get their settings and margins,
// so the transforms AdjustScaling works out rest on the new data area.
void TCustomZOdoza::MarginsChanged(bool Recentre) {
  ResizeGrafBmp();
  if (Recentre) KeepIsometric();
  for (Integer n = 1; n <= kNumLayers; ++n) {
    SetScaleProps(FScalesX[n], FScalePropsX[n].get());
    SetScaleProps(FScalesY[n], FScalePropsY[n].get());
    SetHelperMargins(FScalesX[n], true);
    SetHelperMargins(FScalesY[n], false);
  }
  AdjustScaling();
  Paint();
}

void TCustomZOdoza::SetLRim(Integer Value) {
  // There is no check for an unchanged value: every rim setter resizes, recentres and paints.
  RcLRim = Value;
  MarginsChanged(true);
}

void TCustomZOdoza::SetRRim(Integer Value) {
  RcRRim = Value;
  MarginsChanged(true);
}

void TCustomZOdoza::SetTRim(Integer Value) {
  RcTRim = Value;
  MarginsChanged(true);
}

void TCustomZOdoza::SetBRim(Integer Value) {
  RcBRim = Value;
  MarginsChanged(true);
}

void TCustomZOdoza::SetF3DRim(Integer Value) {
  F3DRim = std::clamp(Value, 0, kMaxShadowWidth);
  MarginsChanged(true);  // the rim narrows the data area as a margin does
}

// Turning the mode off only clears the flag, with no recentring or paint. Turning it on records
// the recentred ranges in the zoom history.
void TCustomZOdoza::SetIsoMetric(bool Value) {
  // Taken only where every layer's Y can take the span that makes it isometric (a logarithmic
  // Y whose middle lies closer to its floor than half that span cannot): a chart that says it
  // is isometric is. A chart without a data area yet takes it, and recentres when it is sized.
  if (Value && !IsometricTaken()) return;
  FIsometric = Value;
  if (!Value) return;
  for (Integer n = 1; n <= kNumLayers; ++n) RecentreIsometric(n);
  ZoomStateOnStack();
  Paint();
}

void TCustomZOdoza::SetChartCol(TColor Value) {
  // The colour setters repaint only as StyleChanged allows.
  RcChartCol = Value;
  StyleChanged(this);
}

void TCustomZOdoza::SetWindCol(TColor Value) {
  RcWindCol = Value;
  StyleChanged(this);
}

void TCustomZOdoza::SetChartCaption(const String& Value) {
  FChartCaption = Value;
  StyleChanged(this);
}

// ---- size --------------------------------------------------------------------------------------
void TCustomZOdoza::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // FScalesX[1] is null until the constructor has made the helpers, so until then only the control
  // itself is sized.
  if (FScalesX[1] == nullptr) {  // still being built
    TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    return;
  }
  TPaintsHeld held(FSuppressPaint);
  // Example: rims 20 top and 40 bottom with no 3D rim hold the height at 80 or more.
  AHeight = std::max(AHeight, RcTRim + RcBRim + F3DRim + kMinDataHeight);
  AWidth = std::max(AWidth, RcLRim + RcRRim + F3DRim + kMinDataWidth);
  // The new size must be current before KeepIsometric and SetScaleProps, which read the data area
  // and the chart size.
  TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  KeepIsometric();
  for (Integer n = 1; n <= kNumLayers; ++n) {
    for (TScale* s : {FScalesX[n], FScalesY[n]}) {
      const bool isX = s == FScalesX[n];
      SetScaleProps(s, isX ? static_cast<TScaleProps*>(FScalePropsX[n].get())
                           : static_cast<TScaleProps*>(FScalePropsY[n].get()));
      s->SetBounds(0, 0, AWidth, AHeight);
      SetHelperMargins(s, isX);
    }
  }
  TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  ResizeGrafBmp();
  AdjustScaling();
}

// ---- cross hairs, ticks, labels ----------------------------------------------------------------
TCrossHair* TCustomZOdoza::CrossHair(Integer chnum) const {
  // Null for a number outside 1 ... kNumCrossHairs; the position accessors below answer 0 or do
  // nothing then.
  return chnum >= 1 && chnum <= kNumCrossHairs ? FCrossHair[chnum].get() : nullptr;
}

Double TCustomZOdoza::GetCHPosX(Integer chnum) const {
  const TCrossHair* ch = CrossHair(chnum);
  return ch != nullptr ? ch->PosX() : 0;
}

Double TCustomZOdoza::GetCHPosY(Integer chnum) const {
  const TCrossHair* ch = CrossHair(chnum);
  return ch != nullptr ? ch->PosY() : 0;
}

// Redrawing a visible cross hair over the cached data area comes with the chart's painting.
void TCustomZOdoza::SetCHPosX(Integer chnum, Double Value) {
  if (TCrossHair* ch = CrossHair(chnum)) ch->SetCrossHPosX(Value);
}

void TCustomZOdoza::SetCHPosY(Integer chnum, Double Value) {
  if (TCrossHair* ch = CrossHair(chnum)) ch->SetCrossHPosY(Value);
}

// Tick counts and positions come from the helpers of the active layer.
Integer TCustomZOdoza::GetTickPosXCnt() const { return FScalesX[FActiveLayer]->NumTicks(); }

Integer TCustomZOdoza::GetTickPosYCnt() const { return FScalesY[FActiveLayer]->NumTicks(); }

namespace {
// Tick indices are 1-based and run from the low end of the value range: on a reversed axis with 5
// ticks, index 1 reads tick 5. An index outside 1 ... count answers 0.
Double TickOf(const TScale* S, Integer ix) {
  const Integer count = S->NumTicks();
  if (ix < 1 || ix > count) return 0;
  if (S->RangeLow() > S->RangeHigh()) ix = count - ix + 1;
  return S->GetTickPos(ix);
}
}  // namespace

Double TCustomZOdoza::GetTickPosX(Integer ix) const { return TickOf(FScalesX[FActiveLayer], ix); }

Double TCustomZOdoza::GetTickPosY(Integer ix) const { return TickOf(FScalesY[FActiveLayer], ix); }

TTextLabel* TCustomZOdoza::TextLabel(Integer ix) const {
  // Null outside 1 ... kNumTextLabels.
  return ix >= 1 && ix <= kNumTextLabels ? FTextLabels[ix].get() : nullptr;
}

// ---- event dispatchers -------------------------------------------------------------------------
void TCustomZOdoza::DoOnScaleTickDrawn(TObject*, TCanvas* Canvas, TScaleType ScaleType,
                                       Double CurrentTickPos, Integer ChartX, Integer ChartY) {
  // The dispatchers pass this chart as sender, not the helper that raised the event, and do
  // nothing without a handler.
  if (OnScaleTickDrawn) OnScaleTickDrawn(this, Canvas, ScaleType, CurrentTickPos, ChartX, ChartY);
}

void TCustomZOdoza::DoOnBeforeTickLabel(TObject*, TScaleType ScaleType, Double CurrentTickPos,
                                        String& TickLabel) {
  if (OnBeforeTickLabel) OnBeforeTickLabel(this, ScaleType, CurrentTickPos, TickLabel);
}

void TCustomZOdoza::DoZoomPanEvent() {
  if (OnZoomPan) OnZoomPan(this);
}

void TCustomZOdoza::DoSelectRectEvent(Integer Layer, Double LoX, Double LoY, Double HiX,
                                      Double HiY) {
  if (OnSelectRect) OnSelectRect(this, Layer, LoX, LoY, HiX, HiY);
}

void TCustomZOdoza::DoRubberBandEvent(Integer Layer, Double LoX, Double LoY, Double HiX,
                                      Double HiY) {
  if (OnRubberBand) OnRubberBand(this, Layer, LoX, LoY, HiX, HiY);
}

void TCustomZOdoza::DoCrossHMoveEvent(Integer WhichCrossHair) {
  if (OnCrossHairMove) OnCrossHairMove(this, WhichCrossHair);
}

void TCustomZOdoza::DoTxtLblMoveEvent(Integer WhichTextLabel) {
  if (OnTextLabelMove) OnTextLabelMove(this, WhichTextLabel);
}

void TCustomZOdoza::DoOnBeforeRendezOdozaItem(TrcChartItem& ChartItem, Integer Index,
                                              bool IsAnnotation) {
  if (OnBeforeRendezOdozaItem) OnBeforeRendezOdozaItem(this, ChartItem, Index, IsAnnotation);
}

void TCustomZOdoza::MouseMoveInChart(bool InChart, TShiftState Shift, Double rMousePosX,
                                     Double rMousePosY) {
  if (OnMouseMoveInChart) OnMouseMoveInChart(this, InChart, Shift, rMousePosX, rMousePosY);
}

// ---- data shared between charts ----------------------------------------------------------------
namespace {
// An owner's list holds at most this many charts that share its data.
constexpr Integer kMaxDataUsers = 4;
}  // namespace

// Takes this chart out of its owner's list, keeping the order of the others and clearing the freed
// slots. This chart then keeps a copy of the data it showed, while the owner keeps the original.
void TCustomZOdoza::DetachFromOwner() {
  TCustomZOdoza* owner = FUseDataOf;
  if (owner == nullptr) return;
  auto& users = owner->FDataUsers;
  Integer k = 0;
  for (Integer i = 0; i < owner->FDataUsersNum; ++i)
    if (users[static_cast<size_t>(i)] != this)
      users[static_cast<size_t>(k++)] = users[static_cast<size_t>(i)];
  for (Integer i = k; i < kMaxDataUsers; ++i) users[static_cast<size_t>(i)] = nullptr;
  owner->FDataUsersNum = k;
  FUseDataOf = nullptr;
  FData = std::make_shared<TChartDataList>(*FData);
}

// Sharing is one level deep: a chart that others share from may not share, and a chart that shares
// itself is replaced by its owner. If C is asked to share B, which shares A, then C shares A's
// data and joins A's list. Refusals are shown as messages and change nothing.
void TCustomZOdoza::SetUseDataOf(TCustomZOdoza* Value) {
  if (Value == this) {
    ShowMessage("ZOdoza: Cannot share data with myself");
    return;
  }
  if (FDataUsersNum > 0) {
    ShowMessage("ZOdoza: Cannot use foreign data. Other ZOdozas are using my own data.");
    return;
  }
  if (Value == FUseDataOf) return;
  if (Value == nullptr) {
    DetachFromOwner();
    StyleChanged(this);
    return;
  }
  TCustomZOdoza* owner = Value->FUseDataOf != nullptr ? Value->FUseDataOf : Value;
  // Asking for the owner already in use, directly or through one of its users, changes nothing.
  if (owner == this || owner == FUseDataOf) return;
  if (owner->FDataUsersNum >= kMaxDataUsers) {
    ShowMessage("ZOdoza: Max. number of data shares exceeded");
    return;
  }
  // The old owner is left first, so this chart never stands in two lists.
  DetachFromOwner();
  FUseDataOf = owner;
  FData = owner->FData;
  owner->FDataUsers[static_cast<size_t>(owner->FDataUsersNum++)] = this;
  StyleChanged(this);
}

// Repaints, as far as StyleChanged allows, every other chart showing the same data: as a user, the
// owner and the other users; as an owner, its users. This chart itself is not repainted here.
void TCustomZOdoza::NotifySharingCharts() {
  if (FUseDataOf != nullptr) {
    FUseDataOf->StyleChanged(this);
    for (Integer i = 0; i < FUseDataOf->FDataUsersNum; ++i) {
      TCustomZOdoza* u = FUseDataOf->FDataUsers[static_cast<size_t>(i)];
      if (u != this) u->StyleChanged(this);
    }
  }
  for (Integer i = 0; i < FDataUsersNum; ++i)
    FDataUsers[static_cast<size_t>(i)]->StyleChanged(this);
}
