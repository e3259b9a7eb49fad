#pragma once
// The chart control TCustomZOdoza and what it is made of:
//  - the display list: fixed 104-byte drawing records (TrcChartItem, the same bytes in memory
//    and in chart files) in a data and an annotation container, each with its index
//    (DOV_zodoza_index.h), long-text tables, class visibility and the mouse-trace buffer;
//  - per layer (1 ... 16) the X and Y axis settings (TScalePropsHoriz, TScalePropsVert), each
//    mirrored into a helper axis TScale without a widget that draws onto the chart's bitmap;
//  - the layer coupling (TJointLayers), the background picture settings (TBakGndImg); these
//    helper classes are declared in DOV_zodoza_helpers.h;
//  - per layer the world-to-pixel transform in 80-bit precision, the zoom history, the active
//    layer and layer visibility;
//  - the plain settings (margins, colours, caption, grid, modes) as one TZOdozaSettings value
//    in DOV_zodoza_settings.h, which a reset replaces and a copy copies whole.
//  - the geometry that cuts its figures to the picture (ZOdozaMath::ClipSegment, TLinePoint,
//    the clipped arc and disc), in DOV_zodoza_clip.h.
//
// Painting is synchronous and batched by SuppressPaint: operations that change many settings
// save it, set it and restore it through SetSuppressPaint, and clearing it paints once (a
// TPaintsHeld gives it back on every way out, a raised error included). Every change of an
// axis setting runs ScalePropsChanged: all 32 helpers are mirrored, every layer's range is
// forced again (so joined layers follow their masters) and the chart paints once. A setting
// the chart refuses by raising (a logarithmic axis over a range reaching 0) is taken back by
// its TScaleProps before the error leaves it: the chart then shows what it showed before.
//
// Indexes: layers 1 ... 16, item indexes 0-based, cross hairs 1 ... 4, text labels 1 ... 30,
// trace points 1 ... 5000, long texts 1 ... 50.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <type_traits>
#include <optional>
#include <utility>
#include <vector>

#include "DOV_Scale.h"
#include "DOV_sdlbase.h"
#include "DOV_sdlbase_draw.h"
#include "DOV_textlabel.h"
#include "DOV_zodoza_clip.h"
#include "DOV_zodoza_helpers.h"
#include "DOV_zodoza_index.h"
#include "DOV_zodoza_items.h"
#include "DOV_zodoza_settings.h"

class TCustomZOdoza;
class TMetafile;

// Holds a chart's painting (its SuppressPaint flag) for as long as it lives and then gives the
// flag back as it found it, also when an error is raised on the way.
class TPaintsHeld {
public:
  explicit TPaintsHeld(bool& Flag) : FFlag(Flag), FSaved(Flag) { Flag = true; }
  ~TPaintsHeld() { FFlag = FSaved; }
  TPaintsHeld(const TPaintsHeld&) = delete;
  TPaintsHeld& operator=(const TPaintsHeld&) = delete;
  bool Saved() const { return FSaved; }

private:
  bool& FFlag;
  bool FSaved;
};

constexpr int kMaxMouseTrace = 5000;
constexpr int kNumCrossHairs = 4;
constexpr int kNumTextLabels = 30;
constexpr int kZoomStackDepth = 16;

// ---- small numeric helpers of the chart ------------------------------------------------------
namespace ZOdozaMath {
// Limits each of a pixel pair to -30000 ... 30000 (the range the drawing calls of figures
// other than lines get; lines are cut to a box, ClipSegment); true when either was changed.
bool ClampPixelPair(Integer& x, Integer& y);
Double MaxDouble(Double a, Double b);  // the second when equal
Double MinDouble(Double a, Double b);  // the second when equal
Integer RoundUp(Double x);             // nearest (half to even), plus 1 when that is below x
Integer RoundDown(Double x);           // nearest (half to even), minus 1 when that is above x
// d >= 0: width w, d decimals; d = -1: the exponent form of width w (two exponent digits), or
// asterisks when the exponent needs more.
String FixedWidthNumber(Double x, Integer w, Integer d);
// Widens an extent by Margin per cent of its span (of its decades on a logarithmic axis), then
// by MinRange per cent of its centre when that exceeds the span. With BothEndsPositive a
// logarithmic extent with an end <= 0 keeps its ends.
void WidenExtent(Double& lo, Double& hi, bool Log, Double Margin, Double MinRange,
                 bool BothEndsPositive);
// The double nearest v + d that lies at least |d| from v (d's sign tells the way): an end set
// a span apart from another stays that far apart once stored, at every magnitude.
Double StepAway(Double v, Double d);
}  // namespace ZOdozaMath

// ---- the chart -------------------------------------------------------------------------------
enum TrcLayout : Byte {
  rcl_X1Bottom_Y1Left,
  rcl_X1Bottom_Y2Left,
  rcl_X1Bottom_Y3Left,
  rcl_X1Bottom_Y4Left,
  rcl_X1Bottom_Y2Both,
  rcl_X2Bottom_Y2Left,
  rcl_X2Both_Y2Both
};

using TSelectRectEvent = std::function<void(TObject* Sender, Integer Layer, Double LoX, Double LoY,
                                            Double HiX, Double HiY)>;
using TCrossHairMoveEvent = std::function<void(TObject* Sender, Integer WhichCrossHair)>;
using TBeforeCrossHMoveEvent = std::function<void(TObject* Sender, Integer WhichCrossHair,
                                                  Integer dx, Integer dy, bool& AllowMove)>;
using TTextLabelMoveEvent = std::function<void(TObject* Sender, Integer WhichTextLabel)>;
using TMouseMoveInChartEvent = std::function<void(TObject* Sender, bool InChart, TShiftState Shift,
                                                  Double rMousePosX, Double rMousePosY)>;
using TBeforeRenderCItemEvent =
    std::function<void(TObject* Sender, TrcChartItem& ChartItem, Integer Index, bool IsAnnotation)>;
using TRenderEvent =
    std::function<void(TObject* Sender, TCanvas* Canvas, Integer Top, Integer Left)>;
using TBeforeRenderTextEvent =
    std::function<void(TObject* Sender, String& Text, Integer Index, bool IsAnnotation)>;

class TCustomZOdoza : public TCustomControl, protected TZOdozaSettings {
public:
  using TLayerArray = std::array<long double, kNumLayers + 1>;  // index 1 ... 16

  explicit TCustomZOdoza(TComponent* AOwner);
  ~TCustomZOdoza() override;
  String ClassName() const override { return "TCustomZOdoza"; }
  void Assign(TPersistent* Source) override;
  void Loaded() override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

  void ResetComp();

  // ---- data shared between charts ----
  TCustomZOdoza* UseDataOf() const { return FUseDataOf; }
  // Displays Value's data items (nullptr: own data again, a copy of what was shown). Refusals
  // are reported in a message box; nothing is raised.
  void SetUseDataOf(TCustomZOdoza* Value);
  Integer DataUsersNum() const { return FDataUsersNum; }
  // Sharing charts hold the same data object, so there is nothing to hand over after a
  // change; kept as the one place a change of the data list is announced.
  void AdjustCanInfoOfSharedCharts() {}

  // ---- display list ----
  Integer NumItems() const { return FData->Count; }
  Integer NumAnnos() const { return FNumAnnoItems; }
  Integer NumAllocData() const { return FData->Alloc; }
  Integer NumAllocAnno() const { return FNumAllocAnno; }
  Integer AllocSize() const { return FAllocSize; }
  void SetAllocSize(Integer Value);  // 1 ... 1000000, others ignored
  TrcChartItem GetChartItem(Integer idx) const;
  void SetChartItem(Integer idx, const TrcChartItem& Item);
  TrcChartItem GetAnnoItem(Integer idx) const;
  void SetAnnoItem(Integer idx, const TrcChartItem& Item);
  String GetDataLongText(Integer idx) const;
  void SetDataLongText(Integer idx, const String& Text);
  String GetAnnoLongText(Integer idx) const;
  void SetAnnoLongText(Integer idx, const String& Text);
  Integer GetItemCount(TrcItem Kind) const { return FData->ItemCount[Kind]; }
  // ---- chart files (DOV_zodoza_files.cpp) ----
  // Binary data / annotation files: a header record, the records, the long texts as lines.
  // Saving writes beside the file and renames over it; failures raise. Loading returns the
  // number of items read, -2 for a file of another kind, -1 for a file that cannot be read or
  // is damaged; the whole file is checked before the list changes, so a failed load leaves
  // the chart as it was.
  void SaveData(const String& FName) const;
  void SaveAnno(const String& FName) const;
  Integer LoadData(const String& FName, bool AppendIt);
  Integer LoadAnno(const String& FName, bool AppendIt);
  // A readable listing of the data items, written beside the file and renamed over it;
  // failures raise the toolkit's input/output exceptions.
  void SaveDataASC(const String& FName) const;
  // Copies Src's annotations of the listed classes (all when empty) into this chart's.
  void CopyAnnoFrom(const TCustomZOdoza* Src, const std::vector<Byte>& ClassFilter, bool AppendIt);
  bool GetClassVisib(Integer cnum) const { return FItClassVisib[static_cast<Byte>(cnum)]; }
  void SetClassVisib(Integer cnum, bool Value);
  bool GetAnnoClassVisib(Integer cnum) const { return FAnnoClassVisib[static_cast<Byte>(cnum)]; }
  void SetAnnoClassVisib(Integer cnum, bool Value);
  TColoredPoint GetMTracePoint(Integer idx) const;
  Integer NumMTracePoints() const { return FNumMTrace; }
  TColor MouseTraceColor() const { return FColorMTrace; }
  void SetMouseTraceColor(TColor Value) { FColorMTrace = Value; }
  bool MouseTraceInvert() const { return FMTraceInvert; }
  void SetMouseTraceInvert(bool Value) { FMTraceInvert = Value; }
  bool AnnoMode() const { return FAnnoMode; }
  void SetAnnoMode(bool Value);
  bool AnnoBelowChart() const { return FAnnoBelowChart; }
  void SetAnnoBelow(bool Value);
  bool AnnoTextOnTop() const { return FAnnoTextOnTop; }
  void SetAnnoTextOnTop(bool Value);
  bool AnnosVisible() const { return FAnnosVisible; }
  void SetAnnosVisible(bool Value);
  Integer DataTag() const { return FDataTag; }
  void SetDataTag(Integer Value) { FDataTag = Value; }
  Byte ClassDefault() const { return RcClassDefault; }
  void SetClassDefault(Byte Value) {
    if (Value != 255) RcClassDefault = Value;
  }

  // Appends a record to the data container, or to the annotations in AnnoMode, growing the
  // container by AllocSize records when it is full; a data item counts in ItemCount. The
  // drawing primitives append through here. Nothing is painted.
  void AppendItem(const TrcChartItem& Item);

  // ---- drawing primitives: each appends one record and returns (nothing is painted) ----
  // Overloads differ in the coordinate mode an annotation keeps: Double = world, Integer =
  // screen pixel of the data area; data items are always stored as world coordinates.
  void MarkAt(Double x, Double y, Byte mk);
  void MarkAt(Integer x, Integer y, Byte mk);
  void MarkErrorBar(Double x, Double y, Double dlower, Double dupper, TOrientation Dir, Byte mk);
  void Text(Double x, Double y, Integer size, const String& txt);
  void Text(Integer x, Integer y, Integer size, const String& txt);
  void Text(Double x, Integer y, Integer size, const String& txt);
  void Text(Integer x, Double y, Integer size, const String& txt);
  void Text(Double x, Double y, Integer size, const String& txt, Integer dx, Integer dy,
            TAlignment Alignment);
  void MoveTo(Double x, Double y) { MoveToIntern(x, y, cmAllWorld); }
  void MoveTo(Integer x, Integer y) { MoveToIntern(x, y, cmAllScreen); }
  void MoveTo(Integer x, Double y) { MoveToIntern(x, y, cmXScreenYWorld); }
  void MoveTo(Double x, Integer y) { MoveToIntern(x, y, cmXWorldYScreen); }
  void DrawTo(Double x, Double y) { DrawToIntern(x, y, cmAllWorld); }
  void DrawTo(Integer x, Integer y) { DrawToIntern(x, y, cmAllScreen); }
  void DrawTo(Integer x, Double y) { DrawToIntern(x, y, cmXScreenYWorld); }
  void DrawTo(Double x, Integer y) { DrawToIntern(x, y, cmXWorldYScreen); }
  void MoveToRelPix(Integer dx, Integer dy);
  void DrawToRelPix(Integer dx, Integer dy);
  void DrawToRelPix(Double x, Double y, Integer dx, Integer dy);
  void CursorVert(Double x) { CursorIntern(tkCursorVert, x, cmAllWorld); }
  void CursorVert(Integer x) { CursorIntern(tkCursorVert, x, cmAllScreen); }
  void CursorHoriz(Double y) { CursorIntern(tkCursorHoriz, y, cmAllWorld); }
  void CursorHoriz(Integer y) { CursorIntern(tkCursorHoriz, y, cmAllScreen); }
  void Line(Double x1, Double y1, Double x2, Double y2) {
    TwoPoint(tkLine, x1, y1, x2, y2, cmAllWorld);
  }
  void Line(Integer x1, Integer y1, Integer x2, Integer y2) {
    TwoPoint(tkLine, x1, y1, x2, y2, cmAllScreen);
  }
  void Line(Double x1, Double y1, Integer x2, Integer y2) {
    TwoPoint(tkLine, x1, y1, x2, y2, cmWorldMainScreenSec);
  }
  void Line(Integer x1, Integer y1, Double x2, Double y2) {
    TwoPoint(tkLine, x1, y1, x2, y2, cmScreenMainWorldSec);
  }
  void LineOffset(Double x1, Double y1, Double x2, Double y2, Integer dx, Integer dy);
  void Rectangle(Double x1, Double y1, Double x2, Double y2) {
    TwoPoint(tkRect, x1, y1, x2, y2, cmAllWorld);
  }
  void Rectangle(Integer x1, Integer y1, Integer x2, Integer y2) {
    TwoPoint(tkRect, x1, y1, x2, y2, cmAllScreen);
  }
  void Rectangle(Double x1, Double y1, Integer x2, Integer y2) {
    TwoPoint(tkRect, x1, y1, x2, y2, cmWorldMainScreenSec);
  }
  void Rectangle(Integer x1, Integer y1, Double x2, Double y2) {
    TwoPoint(tkRect, x1, y1, x2, y2, cmScreenMainWorldSec);
  }
  void RectangleRelPix(Double centx, Double centy, Integer dx, Integer dy);
  void RectFrame(Double x1, Double y1, Double x2, Double y2, TFrameStyle Style, TColor Shadow,
                 TColor HiLight) {
    RectFrameIntern(x1, y1, x2, y2, Style, Shadow, HiLight, cmAllWorld);
  }
  void RectFrame(Integer x1, Integer y1, Integer x2, Integer y2, TFrameStyle Style, TColor Shadow,
                 TColor HiLight) {
    RectFrameIntern(x1, y1, x2, y2, Style, Shadow, HiLight, cmAllScreen);
  }
  void Bar3D(Double llx, Double lly, Double urx, Double ury, Integer Depth, Integer Angle);
  void Ellipse(Double cx, Double cy, Double HorizAxLeng, Double VertAxLeng);
  void Arc(Double cx, Double cy, Double HorizAxLeng, Double VertAxLeng, Double Angle1,
           Double Angle2);
  void Arrow(Double x1, Double y1, Double x2, Double y2, Integer HeadSize) {
    ArrowIntern(tkArrow, x1, y1, x2, y2, HeadSize, cmAllWorld);
  }
  void Arrow(Integer x1, Integer y1, Integer x2, Integer y2, Integer HeadSize) {
    ArrowIntern(tkArrow, x1, y1, x2, y2, HeadSize, cmAllScreen);
  }
  void Arrow(Double x1, Double y1, Integer x2, Integer y2, Integer HeadSize) {
    ArrowIntern(tkArrow, x1, y1, x2, y2, HeadSize, cmWorldMainScreenSec);
  }
  void Arrow(Integer x1, Integer y1, Double x2, Double y2, Integer HeadSize) {
    ArrowIntern(tkArrow, x1, y1, x2, y2, HeadSize, cmScreenMainWorldSec);
  }
  void Arrow(Integer x1, Double y1, Integer x2, Double y2, Integer HeadSize) {
    ArrowIntern(tkArrow, x1, y1, x2, y2, HeadSize, cmXScreenYWorld);
  }
  void Arrow(Double x1, Integer y1, Double x2, Integer y2, Integer HeadSize) {
    ArrowIntern(tkArrow, x1, y1, x2, y2, HeadSize, cmXWorldYScreen);
  }
  void DoubleArrow(Double x1, Double y1, Double x2, Double y2, Integer HeadSize) {
    ArrowIntern(tkDoubleArrow, x1, y1, x2, y2, HeadSize, cmAllWorld);
  }
  void DoubleArrow(Integer x1, Integer y1, Integer x2, Integer y2, Integer HeadSize) {
    ArrowIntern(tkDoubleArrow, x1, y1, x2, y2, HeadSize, cmAllScreen);
  }
  TTextBkStyle TextBkStyle() const { return FTextBkStyle; }
  void SetTextBkStyle(TTextBkStyle Value) { FTextBkStyle = Value; }
  TAlignment TextAlignment() const { return FTextAlignment; }
  void SetTextAlignment(TAlignment Value) { Restyle(FTextAlignment, Value); }
  // Copy the given cross hair's values into the chart's own (which keeps the chart's change
  // handling), then repaint by the AutoRedraw rule.
  void SetCrossHair(Integer chnum, TCrossHair* Value);
  bool TransparentItems() const { return FTranspItems; }
  void SetTranspItems(bool Value) { FTranspItems = Value; }

  Integer CountAnnos(Integer Tag, Integer TagMask, Integer ItemClass, TrcItem ItemKind) const;
  Integer CountAnnoByClass(const std::vector<Byte>& ClList) const;
  Integer SearchAnnoItem(Integer StartIx, Integer Tag, Integer TagMask, Integer ItemClass,
                         TrcItem ItemKind) const;
  Integer SearchDataItem(Integer StartIx, Integer Tag, Integer TagMask, Integer ItemClass,
                         TrcItem ItemKind) const;
  // Bits 1 ... 16: the layers holding at least one data item.
  unsigned FindUsedLayers() const;
  void FindMinMax(Integer Layer, Double RangeLoX, Double RangeLoY, Double RangeHiX, Double RangeHiY,
                  Double& MinX, Double& MinY, Double& MaxX, Double& MaxY) const {
    LLCalcMinMax(Layer, RangeLoX, RangeLoY, RangeHiX, RangeHiY, MinX, MinY, MaxX, MaxY);
  }
  void LLCalcExtents(Integer Layer, Double Margin, Double MinRange, Double& xmin, Double& ymin,
                     Double& xmax, Double& ymax) const;
  void LLCalcMinMax(Integer Layer, Double RangeLoX, Double RangeLoY, Double RangeHiX,
                    Double RangeHiY, Double& MinX, Double& MinY, Double& MaxX, Double& MaxY) const;
  // Out-of-range indexes are ignored.
  void ScaleItem(Integer Item, Double kx, Double dx, Double ky, Double dy);
  void ScaleSelectedItems(Double kx, Double dx, Double ky, Double dy, Integer ClassNumber);

  // ---- transforms ----
  virtual void AdjustScaling();
  void R2M(Integer Layer, Double xin, Double yin, Integer& xout, Integer& yout) const;
  // R2M's pixel position before it is rounded and limited to the int range.
  void R2MExact(Integer Layer, Double xin, Double yin, long double& xout, long double& yout) const;
  // R2MExact's position as K * U + D per axis, U the world coordinate or its logarithm (or the
  // position itself, K = 1, D = 0, below a logarithmic axis' floor).
  void R2MTransform(Integer Layer, Double xin, Double yin, ZOdozaMath::TLinePoint& Out) const;
  // With a zero factor (no data area) the answer is that axis' RangeLow.
  void M2R(Integer Layer, Integer xin, Integer yin, Double& xout, Double& yout) const;
  void GetTransformParams(Integer Layer, Double& kx, Double& dx, Double& ky, Double& dy) const;
  // One axis of a layer's transform for drawing many points: R2M's pixel before the chart's
  // clamp. Linear axes answer from double arithmetic wherever its result lies clearly away from
  // a half pixel (a bound far above its error against the 80-bit value), else from the 80-bit
  // expression R2M evaluates, so the answer is always R2M's. A logarithmic axis (not Linear)
  // does the same with the logarithm of values clearly above its floor (LogAbove) and asks R2M
  // for the others; its pixels grow or fall with the values above the floor, and every value at
  // or below it has the pixel Floor.
  struct TPixelAxis {
    bool Linear = false;
    double k = 0, d = 0;
    long double K = 0, D = 0;
    double LogAbove = 0;
    Integer Floor = 0;
    const TCustomZOdoza* Chart = nullptr;
    Integer Layer = 0;
    bool IsX = false;
    [[gnu::always_inline]] Integer Pixel(Double v) const {
      constexpr double kRound = 0x1.8p52;  // adding and taking it away rounds half to even
      double u = v;
      if (!Linear) [[unlikely]] {
        if (!(v > LogAbove)) return ExactPixel(v);
        u = std::log(v);
      }
      const double kv = k * u, p = kv + d;
      const double r = (p + kRound) - kRound;
      if (std::fabs(p) < 1e9 &&
          std::fabs(std::fabs(p - r) - 0.5) > (std::fabs(kv) + std::fabs(d)) * 4e-15)
        return static_cast<Integer>(r);
      return ExactPixel(v);
    }
    Integer ExactPixel(Double v) const;
    // Pixel(v) where v lies in a span of one pixel's values kept (KeepSpans), without working
    // it out; else Pixel(v). A line crossing a pixel column in many points asks for the same
    // few pixels over and over.
    [[gnu::always_inline]] Integer SpanPixel(Double v) const {
      if (v >= Spans[0].Lo && v <= Spans[0].Hi) return Spans[0].P;
      if (v >= Spans[1].Lo && v <= Spans[1].Hi) return Spans[1].P;
      return Pixel(v);
    }
    // Keeps spans of the values of pixels A and B for SpanPixel, in place of others kept
    // (where not kept already): values a little inside the pixel's edges, both ends checked to
    // lie on it, so every value between them does too (where they lie above a logarithmic
    // axis' floor, Orders). None is kept for a pixel whose ends do not check.
    [[gnu::always_inline]] void KeepSpans(Integer A, Integer B) {
      if (!Keeps(A)) KeepNewSpan(A, B);
      if (!Keeps(B)) KeepNewSpan(B, A);
    }
    // Whether P's span is kept (or was looked for and none found).
    [[gnu::always_inline]] bool Keeps(Integer P) const {
      return (Spans[0].Set && Spans[0].P == P) || (Spans[1].Set && Spans[1].P == P);
    }
    // P's span kept, that of Other where kept staying.
    void KeepNewSpan(Integer P, Integer Other);
    // Every value from Lo to Hi lies on pixel P: P's span, kept where it is not yet (false,
    // Lo and Hi untouched, where P has none).
    bool ValuesOf(Integer P, Double& Lo, Double& Hi) {
      if (!Keeps(P)) KeepSpans(P, P);
      for (const TValueSpan& s : Spans)
        if (s.Set && s.P == P && s.Lo <= s.Hi) {
          Lo = s.Lo;
          Hi = s.Hi;
          return true;
        }
      return false;
    }
    // Every value from Lo to Hi lies on pixel P; empty (Lo above Hi) until kept. The axis'
    // parameters set anew (PixelAxes) empty them.
    struct TValueSpan {
      Double Lo = 1, Hi = 0;
      Integer P = 0;
      bool Set = false;  // P's span was looked for (Lo above Hi: none was found)
    };
    std::array<TValueSpan, 2> Spans{};
    // Whether the pixels of the values from Lo up (to any greater value) lie between those of
    // the ends: always on a linear axis; on a logarithmic one where Lo lies above the floor
    // (told by its pixel, which is not the floor's).
    bool Orders(Double Lo) const { return Linear || (Lo > 0 && Pixel(Lo) != Floor); }
  };
  // X and Y of Layer.
  void PixelAxes(Integer Layer, TPixelAxis& X, TPixelAxis& Y) const;

  // ---- repaint batching and axis synchronisation ----
  bool SuppressPaint() const { return FSuppressPaint; }
  virtual void SetSuppressPaint(bool Value);
  bool AutoRedraw() const { return FAutoRedraw; }
  void SetAutoRedraw(bool Value) { FAutoRedraw = Value; }
  // What dragging with the mouse does; the confinement keeps the span while panning.
  TMouseActMode MouseAction() const { return RcMouseAction; }
  void SetMouseAction(TMouseActMode Value) { RcMouseAction = Value; }
  void StyleChanged(TObject* Sender);
  void ScalePropsChanged(TObject* Sender);
  void ScaleZoomPan(TObject* Sender) { ScalePropsChanged(Sender); }
  void SetScaleProps(TScale* Scale, TScaleProps* Props);
  TScale* HelperScaleX(Integer Layer) const { return FScalesX[ClampLayer(Layer)]; }
  TScale* HelperScaleY(Integer Layer) const { return FScalesY[ClampLayer(Layer)]; }

  // ---- ranges and zoom history ----
  // Sets the layer's ranges and those of the layers joined to it, without a history entry or
  // confinement, and recomputes the transforms.
  // One layer only: confinement (when Confine and a confinement is set), the MinRange and
  // logarithmic guards, the helper axes, a zoom-history entry when StoreZoom and the ranges
  // were stored, the transforms. No repaint. Where either axis cannot take its new range
  // (PlanRange) the layer keeps both.
  void ForceRngIntern(Integer Layer, long double LoX, long double LoY, long double HiX,
                      long double HiY, bool StoreZoom, bool Confine);
  // The layer (a joined axis keeps its master's range) and every layer joined to it; paints
  // once unless painting is suppressed.
  void ForceRange(Integer Layer, long double LoX, long double LoY, long double HiX, long double HiY,
                  bool StoreZoom = false, bool Confine = false);
  // Layer 0: every layer. Zero spans are widened, isometric charts recentre Y; one history
  // entry per layer; repaints.
  void SetRange(Integer Layer, long double LoX, long double LoY, long double HiX, long double HiY);
  // The pooled ranges of the given layers (1 ... 16) for each of them.
  void SetEqualRange(const std::vector<Integer>& Layers) { EqualRange(Layers, true, true); }
  void SetEqualRangeXOnly(const std::vector<Integer>& Layers) { EqualRange(Layers, true, false); }
  void SetEqualRangeYOnly(const std::vector<Integer>& Layers) { EqualRange(Layers, false, true); }
  // Fits the ranges to the data items; Margin and MinRange in per cent; Layer 0 = all layers
  // (joined layers pool their extents into their masters').
  void AutoRange(Integer Layer, Double Margin, Double MinRange = 0) {
    AutoRangeAxes(Layer, Margin, MinRange, true, true);
  }
  void AutoRangeXOnly(Integer Layer, Double Margin, Double MinRange = 0) {
    AutoRangeAxes(Layer, Margin, MinRange, true, false);
  }
  void AutoRangeYOnly(Integer Layer, Double Margin, Double MinRange = 0) {
    AutoRangeAxes(Layer, Margin, MinRange, false, true);
  }
  // Stored as given; used by the next forcing with Confine set. All 0 = no confinement.
  void ConfineZoomRange(Double LoX, Double LoY, Double HiX, Double HiY) {
    FZoomRange = {LoX, LoY, HiX, HiY};
  }
  void ZoomStateOnStack();
  void ClearZoomHistory();
  void ZoomHistory(Integer Index);  // -15 ... 0; other values do nothing
  TRectDouble GetZoomStackEntry(Integer Layer, Integer StackIx) const;

  // ---- layers ----
  Integer ActiveLayer() const { return FActiveLayer; }
  void SetActiveLayer(Integer Value);
  bool GetLayerVisib(Integer Layer) const;        // false outside 1 ... 16
  void SetLayerVisib(Integer Layer, bool Value);  // ignored outside 1 ... 16
  bool GetMAffLayer(Integer Layer) const;
  void SetMAffLayer(Integer Layer, bool Value);
  TFontStyles GetTextFontStyle() const { return FTextFont->Style(); }
  void SetTextFontStyle(TFontStyles Value) { FTextFont->SetStyle(Value); }
  TScalePropsHoriz* GetScalePropsX(Integer Layer) const;
  TScalePropsVert* GetScalePropsY(Integer Layer) const;
  // Copies the values only: the chart keeps its own change handling, then fires one change.
  void SetScalePropsX(Integer Layer, TScalePropsHoriz* Value);
  void SetScalePropsY(Integer Layer, TScalePropsVert* Value);
  TScalePropsHoriz* Scale1X() const { return GetScalePropsX(1); }
  TScalePropsVert* Scale1Y() const { return GetScalePropsY(1); }
  TJointLayers* JointLayers() const { return FJointLayers.get(); }
  TBakGndImg* BackGroundImg() const { return FBakGndFile.get(); }
  TrcLayout StandardLayout() const { return FStdLayout; }
  void SetStdLayout(TrcLayout Value);

  // ---- cross hairs, ticks, mouse position ----
  TCrossHair* CrossHair(Integer chnum) const;  // 1 ... 4, else nullptr
  Double GetCHPosX(Integer chnum) const;
  Double GetCHPosY(Integer chnum) const;
  void SetCHPosX(Integer chnum, Double Value);
  void SetCHPosY(Integer chnum, Double Value);
  Double MousePosX() const { return FMousePosX; }
  Double MousePosY() const { return FMousePosY; }
  Integer GetTickPosXCnt() const;
  Integer GetTickPosYCnt() const;
  Double GetTickPosX(Integer ix) const;
  Double GetTickPosY(Integer ix) const;
  TTextLabel* TextLabel(Integer ix) const;
  // Label ix (1 ... 30); another ix raises ESDLZOdozaError naming the chart.
  TTextLabel* GetFTextLabel(Integer ix) const;
  // Copies Value's settings into label ix (the label keeps the chart's change handling).
  void SetFTextLabel(Integer ix, TTextLabel* Value);
  // The lowest free label (Mode tlOff) filled and shown; 0 when all 30 are taken.
  Integer AddTextLabel(Double PosX, Double PosY, TColor TxtColor, const String& Txt,
                       Integer PropertyTemplate);
  void SetTextLabel(Integer Idx, Double PosX, Double PosY, TColor TxtColor, const String& Txt,
                    Integer PropertyTemplate);
  void HideAllTextLabels();
  void ClearAllTextLabels();

  // ---- appearance (margins, shadow, colours) ----
  Integer LRim() const { return RcLRim; }
  Integer RRim() const { return RcRRim; }
  Integer TRim() const { return RcTRim; }
  Integer BRim() const { return RcBRim; }
  void SetLRim(Integer Value);
  void SetRRim(Integer Value);
  void SetTRim(Integer Value);
  void SetBRim(Integer Value);
  Integer ShadowWidth() const { return F3DRim; }
  void SetF3DRim(Integer Value);
  bool Isometric() const { return FIsometric; }
  void SetIsoMetric(bool Value);
  TColor ChartColor() const { return RcChartCol; }
  void SetChartCol(TColor Value);
  TColor WindColor() const { return RcWindCol; }
  void SetWindCol(TColor Value);
  TColor ChartFrameColor() const { return FChartFrameCol; }
  TColor DataColor() const { return RcDataCol; }
  void SetDataCol(TColor Value) { RcDataCol = Value; }
  Integer LineWidth() const { return RcLineWid; }
  void SetLineWid(Integer Value) { RcLineWid = Value; }
  TPenStyle PenStyle() const { return RcPenStyle; }
  void SetPenStyle(TPenStyle Value) { RcPenStyle = Value; }
  TColor FillColor() const { return RcFillCol; }
  void SetFillCol(TColor Value) { RcFillCol = Value; }
  const String& Caption() const { return FChartCaption; }
  void SetChartCaption(const String& Value);
  void SetScaleCol(TColor Value) { Restyle(FChartFrameCol, Value); }
  TColor GridColor() const { return RcGridCol; }
  void SetGridCol(TColor Value) { Restyle(RcGridCol, Value); }
  GridStyleType GridStyle() const { return RcGridStyle; }
  void SetGridStyle(GridStyleType Value) { Restyle(RcGridStyle, Value); }
  Double GridDx() const { return RcGridDx; }
  Double GridDy() const { return RcGridDy; }
  // Steps below -3 are ignored; -1, -2, -3 choose the logarithmic grid rules.
  void SetGridDx(Double Value) {
    if (Value >= kMinGridStep) Restyle(RcGridDx, Value);
  }
  void SetGridDy(Double Value) {
    if (Value >= kMinGridStep) Restyle(RcGridDy, Value);
  }
  TShadowStyle ShadowStyle() const { return RcShadowStyle; }
  void SetShadowStyle(TShadowStyle Value) { Restyle(RcShadowStyle, Value); }
  TColor ShadowColor() const { return FShadowColor; }
  void SetShadowColor(TColor Value) { Restyle(FShadowColor, Value); }
  TColor ShadowBakColor() const { return RcShadowBakCol; }
  void SetShadowBakColor(TColor Value) { Restyle(RcShadowBakCol, Value); }
  Integer CaptionPosX() const { return FCaptPosX; }
  Integer CaptionPosY() const { return FCaptPosY; }
  void SetCaptPosX(Integer Value) { Restyle(FCaptPosX, Value); }
  void SetCaptPosY(Integer Value) { Restyle(FCaptPosY, Value); }
  TAlignment CaptionAlignment() const { return FCaptAlignment; }
  void SetCaptAlignment(TAlignment Value) { Restyle(FCaptAlignment, Value); }
  TCaptionAnchorHoriz CaptionAnchorHoriz() const { return FCaptAnchorX; }
  void SetCaptAnchorX(TCaptionAnchorHoriz Value) { Restyle(FCaptAnchorX, Value); }
  TCaptionAnchorVert CaptionAnchorVert() const { return FCaptAnchorY; }
  void SetCaptAnchorY(TCaptionAnchorVert Value) { Restyle(FCaptAnchorY, Value); }
  Integer CaptionTrim() const { return FCaptTrim; }
  // 0 keeps the caption whole; other values are clamped to 5 ... 100 (per cent of the width).
  void SetCaptTrim(Integer Value) {
    Restyle(FCaptTrim, Value == 0 ? 0 : std::clamp(Value, 5, 100));
  }
  TFont* TextFont() const { return FTextFont.get(); }
  // The whole picture and the data area's picture of the last paint (each as it stands when
  // asked for: a caller may read or draw on either).
  TBitmap* ChartBmp() const {
    SeparateGraf();
    return FChartBmp.get();
  }
  TBitmap* GrafBmp() const {
    SeparateGraf();
    return FGrafBmp.get();
  }

  // ---- data area and painting ----
  // Prepares the rectangle (Left, Top) ... (Left + Width, Top + Height) of Canvas as an empty
  // data area.
  virtual void InitGraf(TCanvas* Canvas, Integer Left, Integer Top, Integer Width, Integer Height);
  // Draws the data area's content; (OffX, OffY) is the canvas position of its top-left corner.
  virtual void ConstructDataBmp(TBitmap* Bitmap, Integer OffX, Integer OffY, bool BlackWhite,
                                Integer FirstItem);
  virtual void ConstructDataBmpCanvas(TCanvas* Canvas, Integer OffX, Integer OffY, bool BlackWhite,
                                      Integer FirstItem);
  // Draws the frame: background, shadow, caption and axes. With DataAreaCovered the caller
  // copies the data area's bitmap over the data area afterwards.
  void ConstructChartBmp(TCanvas* Canvas, bool DataAreaCovered = false);
  void DrawFinish(Integer OffsX, Integer OffsY, TBitmap* Bitmap, TCanvas* Canvas);
  void DrawCrossHairs(Integer OffsX, Integer OffsY, TBitmap* Bitmap);
  void DrawMouseTrace(Integer OffsX, Integer OffsY, TBitmap* Bitmap);
  void ShowGraf();
  void ShowGrafNewOnly();
  void ClearGraf();
  void ClearAnnotations();
  void ClearMouseTrace();
  void CrossHairSetPos(Integer chnum, Double x, Double y);
  void CrossHairSetup(Integer ch, TColor chColor, TCrossHMode Mode, TPenStyle LineType,
                      Integer LineWidth);

  // ---- item rendering ----
  // Draws one record (a copy of Item) onto Canvas; (OrigX, OrigY) is the canvas position of
  // the data area's top-left corner. Only the canvas and the render cache change.
  void DrawContainerItemOnCanvas(TCanvas* Canvas, const TrcChartItem& Item, Integer Index,
                                 bool IsAnnotation, const TLongTextArray& LongTexts,
                                 bool BlackWhite, Integer OrigX, Integer OrigY) {
    DrawItemOnCanvas(Canvas, Item, Index, IsAnnotation, LongTexts, BlackWhite, OrigX, OrigY);
  }
  void EnterPolyline(Integer x, Integer y, TCanvas* Canvas);
  void FinishPolyLine(TCanvas* Canvas);
  // For tests: false draws every line point and every mark one by one (no reduced columns, no
  // dense runs), the picture the shortcuts must match. Not a setting: neither kept nor copied.
  void SetDrawShortcutsForTesting(bool On) { FDense.On = On; }
  // For tests: dense runs decoded by Threads threads in all (1: the painting thread alone;
  // 0: as many as the machine offers, at most four) in blocks of Block records after a first
  // stretch of as many taken one by one (0: the usual sizes; blocks at most 65536). Neither
  // kept nor copied.
  void SetDenseDecodeForTesting(Integer Threads, Integer Block) {
    FDense.DecodeThreads = Threads;
    FDense.DecodeBlock = Block;
  }
  // For tests: the blocks of the display list whose extents its index keeps (paints take
  // them as they need them).
  Integer KeptExtentsForTesting() const;
  // The number of lines of Text; Width is its widest line, TotalHeight lines x LineHeight.
  Integer CalcTextExtents(const String& Text, TCanvas* Canvas, Integer& Width, Integer& TotalHeight,
                          Integer& LineHeight) const;
  bool AvoidDuplicateMarks() const { return FAvoidDupMarks; }
  void SetAvoidDupMarks(bool Value);
  Integer MinDupMarkDist() const { return FDupMarksMinD; }
  void SetDupMarksMinD(Integer Value);  // clamped to 1 ... 3
  // n for the Y axis of layer n under the control pixel, -n for its X axis, 0 for none.
  Integer DetectScale(Integer CoordX, Integer CoordY) const;
  // The user draws a rectangle with the left button; false when cancelled, when the chart is
  // hidden or destroyed meanwhile, or when there is no event loop. Sleeps between events.
  bool MouseBox(Double& xLo, Double& yLo, Double& xHi, Double& yHi);
  // ---- editing and searching data items (0-based; nothing repaints) ----
  TrcChartItem GetItemParams(Integer Item) const;
  void SetItemParams(Integer Item, const TrcChartItem& ItParams);
  void ScaleAllItems(Double kx, Double dx, Double ky, Double dy);
  void NewColorOfClassItems(TColor Newcol, Byte ClassNumber);  // class 255: every item
  void MarkAllItems(TrcItem ItemID, Byte ClassNumber);
  Integer MarkItemsInWindow(Double xLo, Double yLo, Double xHi, Double yHi, TrcItem ItemID,
                            Byte ClassNumber);
  // -1 (and Dist 1.3e154) when nothing qualifies; the lowest index wins a tie.
  Integer FindNearestItemReal(Double mx, Double my, TrcItem ItemID, Byte ClassNumber,
                              bool VisLayersOnly, Double& Dist) const;
  Integer FindNearestItemReal(Double mx, Double my, TrcItem ItemID, Byte ClassNumber,
                              Double& Dist) const {
    return FindNearestItemReal(mx, my, ItemID, ClassNumber, false, Dist);
  }
  // In control pixels: the point (mx, my) of the active layer against each item's point where
  // its own layer draws it, at the true distance however far off the picture it lies; along
  // an axis only that axis' pixels count.
  Integer FindNearestItemScreen(Double mx, Double my, TrcItem ItemID, Byte ClassNumber,
                                bool VisLayersOnly, Double& Dist) const;
  Integer FindNearestItemScreen(Double mx, Double my, TrcItem ItemID, Byte ClassNumber,
                                Double& Dist) const {
    return FindNearestItemScreen(mx, my, ItemID, ClassNumber, false, Dist);
  }
  Integer FindNearestItemAlongAxis(Double pos, TAxis Axis, TrcItem ItemID, Byte ClassNumber,
                                   bool VisLayersOnly, Double& Dist) const;
  Integer FindNearestItemAlongAxis(Double pos, TAxis Axis, TrcItem ItemID, Byte ClassNumber,
                                   Double& Dist) const {
    return FindNearestItemAlongAxis(pos, Axis, ItemID, ClassNumber, false, Dist);
  }
  // The nearest annotation to world (mx, my) of the active layer, measured by its kind in
  // control pixels (an ellipse in world units); -1 when none qualifies.
  Integer FindNearestAnnoElem(Double mx, Double my, TrcItem ItemID, Byte ClassNumber,
                              bool VisLayersOnly, Double& Dist);
  // The record's two points in control pixels (margins included), by its coordinate mode.
  void ConvertToScreenCoords(const TrcChartItem& It, Integer& x1, Integer& y1, Integer& x2,
                             Integer& y2) const;
  // The same points in control pixels as the picture places them (ItemPosition: rounded to
  // their pixels, far ones exact), which ConvertToScreenCoords holds to +-2^29.
  void ScreenPositions(const TrcChartItem& It, ZOdozaMath::TLinePoint& A,
                       ZOdozaMath::TLinePoint& B) const;
  // One point in control pixels as the picture places it on the layer (see ScreenPositions).
  ZOdozaMath::TLinePoint ControlPosition(Integer Layer, Double x, Double y, bool XWorld,
                                         bool YWorld) const;
  void RemoveItem(Integer Index);
  void RemoveFirstItem() { RemoveItem(0); }
  void RemoveLastItem();
  void RemoveAnnoItem(Integer Index);
  Integer RemoveItemsByClass(Byte ClassNumber);
  Integer RemoveItemsByLayer(Integer Layer);
  TrcItem GetTypeOfFirstItem() const;
  TrcItem GetTypeOfLastItem() const;
  TZoomState ZoomState() const { return FZoomState; }
  TMouseBoxState MouseBoxState() const { return FMouseBoxState; }
  void MouseBoxAbort();
  void WMMouseMoveInChart(TShiftState Shift, Integer X, Integer Y);

  // Event dispatchers of the helper axes and the mouse.
  void DoOnScaleTickDrawn(TObject* Sender, TCanvas* Canvas, TScaleType ScaleType,
                          Double CurrentTickPos, Integer ChartX, Integer ChartY);
  void DoOnBeforeTickLabel(TObject* Sender, TScaleType ScaleType, Double CurrentTickPos,
                           String& TickLabel);
  void DoZoomPanEvent();
  void DoSelectRectEvent(Integer Layer, Double LoX, Double LoY, Double HiX, Double HiY);
  void DoRubberBandEvent(Integer Layer, Double LoX, Double LoY, Double HiX, Double HiY);
  void DoCrossHMoveEvent(Integer WhichCrossHair);
  void DoTxtLblMoveEvent(Integer WhichTextLabel);
  void DoOnBeforeRendezOdozaItem(TrcChartItem& ChartItem, Integer Index, bool IsAnnotation);
  void MouseMoveInChart(bool InChart, TShiftState Shift, Double rMousePosX, Double rMousePosY);
  // Arrow keys and the tab key are wanted.
  Integer WMGetDlgCode() const { return 3; }
  String ExtractUserText(const String& Text, Integer Index) const {
    return ScaleText::ExtractUserText(Text, Index);
  }
  String AddScaleInscription(const String& Tick, const String& Inscription) const {
    return ScaleText::AddScaleInscription(Tick, Inscription);
  }

  TZoomPanEvent OnZoomPan;
  TSelectRectEvent OnSelectRect;
  TSelectRectEvent OnRubberBand;
  TCrossHairMoveEvent OnCrossHairMove;
  TBeforeCrossHMoveEvent OnBeforeCrossHairMove;
  TTextLabelMoveEvent OnTextLabelMove;
  TMouseMoveInChartEvent OnMouseMoveInChart;
  TScaleTickDrawnEvent OnScaleTickDrawn;
  TBeforeTickLabelEvent OnBeforeTickLabel;
  TBeforeRenderCItemEvent OnBeforeRendezOdozaItem;
  TRenderEvent OnBeforeRenderData;
  TRenderEvent OnDataRendered;
  TRenderEvent OnScalesRendered;
  TBeforeRenderTextEvent OnBeforeRenderText;

protected:
  // ---- copies of the picture (DOV_zodoza_export.cpp) ----
  // Each rebuilds the picture from the chart's state as painting does, in black and white
  // for the moment of the copy when asked; the chart is left as it was, also when the
  // toolkit raises (clipboard, file or printer failures reach the caller).
  // The whole chart / the data area alone as a bitmap on the clipboard.
  void CopyToClipboard(bool BlkWhite, bool IncludeCrossHairs = false);
  void CopyToClipboardDAOnly(bool BlkWhite, bool IncludeCrossHairs = false);
  // The whole chart as an enhanced metafile on the clipboard.
  void CopyToClipboardWMF(bool BlkWhite);
  // Into ABitmap (which takes the picture's size); nothing when ABitmap is null.
  void CopyToBitmap(TBitmap* ABitmap, bool BlkWhite, bool IncludeCrossHairs = false);
  void CopyToBitmapDAOnly(TBitmap* ABitmap, bool BlkWhite, bool IncludeCrossHairs = false);
  // Files named by FName's folder and its file name up to the first ".", with ".bmp" (a
  // bitmap file) or ".wmf" (an enhanced metafile) appended.
  void CopyToBMP(const String& FName, bool BlkWhite);
  void CopyToWMF(const String& FName, bool BlkWhite);
  // One print job on the toolkit's printer: the chart ScaleF times its screen size, centred
  // across the paper, half an inch below the top of the printable area.
  void PrintIt(Double ScaleF, bool BlkWhite);
  // Into the job the caller has opened, top-left corner at device position (x, y); x and y
  // are then advanced by the printed width and height.
  void CopyToOpenPrinter(Integer& x, Integer& y, Double ScaleF, bool BlkWhite);
  // Saves the colours a black-and-white copy changes and sets their black-and-white values
  // (one saved set: a second backup overwrites the first); ReloadBackupColors restores them.
  void BackupColorsAndMakeBW();
  void ReloadBackupColors();
  class TExportFrame;
  // The picture built for the bitmap copies: frame and scales in ChartBmp, the data area in
  // Area (sized to it), cross hairs on it when asked.
  void BuildDataAreaCopy(TBitmap* Area, bool BlkWhite, bool IncludeCrossHairs, bool WithFrame);
  // Frame, scales and data area drawn on a device canvas (metafile, printer) whose mapping is
  // set. A device shows what the screen shows: frame and scales are clipped to the control,
  // the data area's background (a Smith chart's grid and labels) to the data-area bitmap's
  // rectangle, the items to that rectangle too (the frame's right column and bottom row lie on
  // its last pixels); ToDevice turns a rectangle of control pixels into device units.
  // ExtentLine: a zero-length line at the control's bottom-right pixel, which fixes a
  // metafile's extent.
  void DrawOnDevice(TCanvas* Canvas, const std::function<TRect(const TRect&)>& ToDevice,
                    bool BlkWhite, bool ExtentLine);
  void RecordMetafile(TMetafile& Metafile, bool BlkWhite);
  // Mapping for ScaleF at device position (X0, Y0), then DrawOnDevice.
  void PrintOnPage(TCanvas* Canvas, Integer X0, Integer Y0, Double ScaleF, bool BlkWhite);
  void SetHelperCanvas(TCanvas* Canvas);
  void SetScaleColours(Integer Layer, TColor ScaleX, TColor FontX, TColor ScaleY, TColor FontY);

  void AssignTo(TPersistent* Dest) override;
  void CreateWnd() override;
  void Paint() override;
  // Whether Paint draws the mouse trace over the data area (a Smith chart does not).
  virtual bool PaintsMouseTrace() const { return true; }
  // The stored settings a window description may give a published chart (DOV_zodozaPub.cpp).
  bool SetPublishedChartProperty(const String& Prop, const TPropValue& Value);
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DblClick() override;
  // The mouse-move steps of the chart itself, run inside WMMouseMoveInChart.
  void HandleMouseMove(TShiftState Shift, int X, int Y);
  // The data area including its last column and row (LRim <= X <= Width - RRim - shadow).
  bool InDataArea(Integer X, Integer Y) const;
  void ClampToData(Integer& X, Integer& Y) const;
  void StoreAnchors(Integer X, Integer Y);
  void AxisDrag(Integer X, Integer Y);
  void PanStep(Integer X, Integer Y);
  void ZoomDragStep(Integer X, Integer Y);
  void CrossHairDragStep(Integer X, Integer Y);
  void LabelDragStep(Integer X, Integer Y);
  void TraceStep(Integer X, Integer Y);
  void WindowStep(Integer X, Integer Y);
  void EndWindow(TMouseButton Button);
  // Redraws the picture without the rubber figure, then draws it (a line or a rectangle).
  void DrawRubberFigure(Integer X1, Integer Y1, Integer X2, Integer Y2, bool Line);
  bool FAxisDragOn = false, FActDragOn = false;
  Integer FindNearest(TrcItem ItemID, Byte ClassNumber, bool VisLayersOnly, Double& Dist,
                      const std::function<long double(const TrcChartItem&)>& Measure) const;
  // The squared distance of P from the annotation as it is drawn (in 80 bits: a far one's
  // square may pass the double range), infinite for kinds that are never found.
  long double AnnoMeasure(const TrcChartItem& It, Integer Index, TPoint P, Double mx, Double my);
  Integer RemoveItemsWhere(const std::function<bool(const TrcChartItem&)>& Drop);

  static Integer ClampLayer(Integer Layer) { return std::clamp(Layer, 1, kNumLayers); }
  // The data area's extent as the transforms see it.
  Integer DataWidth() const { return Width() - RcLRim - RcRRim - F3DRim; }
  Integer DataHeight() const { return Height() - RcTRim - RcBRim - F3DRim; }
  void ResizeGrafBmp();
  // After a margin or shadow change: data-area bitmap, helper axes, transforms, one paint.
  void MarginsChanged(bool RecentreIsometric);
  // The ends layer Layer's Y takes to be isometric: none where it is already.
  std::optional<std::pair<Double, Double>> IsometricY(Integer Layer) const;
  void RecentreIsometric(Integer Layer);
  // Whether every layer's Y can take the span that makes it isometric (a chart without a data
  // area yet can: it recentres when sized).
  bool IsometricTaken() const;
  // An isometric chart recentres every layer on a new data area; where a layer's Y cannot take
  // the span (a logarithmic Y near its floor) the chart is no longer isometric, but for a chart
  // isometric by kind (FIsometricAlways), which keeps trying on its next change.
  void KeepIsometric();
  bool FIsometricAlways = false;
  // Half the Y span that makes a layer with this X span isometric on the data area.
  long double IsoHalfHeight(long double SpanX) const;
  void SetHelperMargins(TScale* Scale, bool IsX);
  // SetStdLayout; AfterReset (ResetComp's own call, on fresh unjoined axis settings) mirrors
  // the axis settings into the helpers once instead of after every single setting.
  void ApplyStdLayout(TrcLayout Value, bool AfterReset);
  void ClearEvents();
  // Leaves the owner's user list and takes a copy of the shared data.
  void DetachFromOwner();
  // The charts to notify after ShowGraf: owner and fellow users, or own users.
  void NotifySharingCharts();
  static constexpr Double kMinGridStep = -3;
  // Stores an appearance value and repaints (when AutoRedraw is set or at design time).
  template <typename T, typename V>
  void Restyle(T& Field, V Value) {
    Field = static_cast<T>(Value);
    StyleChanged(this);
  }
  // Render-cache setters: a change of pen colour, pen style or brush colour ends the open
  // polyline first.
  void CachePenColor(TCanvas* Canvas, TColor Color);
  void CachePenStyle(TCanvas* Canvas, TPenStyle Style);
  void CacheBrushColor(TCanvas* Canvas, TColor Color);
  // Pixel of a point on Canvas for the item's layer: world or screen per coordinate, each
  // limited to -30000 ... 30000.
  TPoint ItemPixel(Integer Layer, Double x, Double y, bool XWorld, bool YWorld,
                   bool ScreenFromOrigin, Integer OrigX, Integer OrigY) const;
  // The same position rounded as ItemPixel rounds it, as a line end: where ItemPixel limits
  // it, the exact one (ZOdozaMath::TLinePoint).
  ZOdozaMath::TLinePoint ItemPosition(Integer Layer, Double x, Double y, bool XWorld, bool YWorld,
                            bool ScreenFromOrigin, Integer OrigX, Integer OrigY) const;
  // The box lines are cut to on the data area drawn at (OrigX, OrigY) with a pen PenWidth
  // pixels wide: a margin around the data area that the pen's strokes do not cross.
  ZOdozaMath::TClipBox LineClipBox(Integer OrigX, Integer OrigY, Integer PenWidth) const;
  // A line item from A to B: its part inside Box, with the canvas's line rules.
  void ClippedSegment(TCanvas* Canvas, const ZOdozaMath::TLinePoint& A,
                      const ZOdozaMath::TLinePoint& B, const ZOdozaMath::TClipBox& Box);
  // The line of line-to items: a new start at P (MoveCanvas: the canvas's pen goes there
  // too), the line on to P. Where the line leaves Box it is cut; where it comes back the
  // polyline goes round along the box's edge from where it left.
  void LineStart(TCanvas* Canvas, const ZOdozaMath::TLinePoint& P,
                 const ZOdozaMath::TClipBox& Box, bool MoveCanvas);
  void LinePointTo(TCanvas* Canvas, const ZOdozaMath::TLinePoint& P,
                   const ZOdozaMath::TClipBox& Box);
  bool MarkIsDuplicate(Integer px, Integer py, Integer Code);
  void DrawItemText(TCanvas* Canvas, const TrcChartItem& It, TPoint P, Integer Index,
                    bool IsAnnotation, const TLongTextArray& LongTexts, TColor Background);
  void DrawGrid(TCanvas* Canvas, Integer OffX, Integer OffY);
  std::vector<Double> GridPositions(bool IsX) const;
  // With OneLineShift, vaTop and vaCenter move a label by one line whatever its line count
  // (the contour plot's rule).
  void DrawTextLabels(TCanvas* Canvas, Integer OffX, Integer OffY, bool OneLineShift = false);
  void DrawTextLabel(TCanvas* Canvas, const TTextLabel& L, Integer OffX, Integer OffY,
                     bool OneLineShift = false);
  void DrawDisplayList(TCanvas* Canvas, Integer OffX, Integer OffY, bool BlackWhite);
  // The data area's outline in the frame colour, on its last column and row.
  void DrawDataFrame(TCanvas* Canvas, Integer OffX, Integer OffY);
  void FillTextLabel(Integer n, Double PosX, Double PosY, TColor TxtColor, const String& Txt,
                     Integer PropertyTemplate);
  void RefreshCrossHairs();

  // The plain settings as one value: a reset assigns a fresh one, a copy copies the source's.
  TZOdozaSettings& Settings() { return *this; }
  const TZOdozaSettings& Settings() const { return *this; }

  // ---- display list ----
  // The data display list; charts sharing data hold the same object (see SetUseDataOf).
  TSharedDataList FData;
  TRcItemContainer FAnnoContainer;
  Integer FNumAnnoItems = 0;
  Integer FNumAllocAnno = 0;
  TLongTextArray FLongTextsAnno;
  Integer FNumLongTextsAnno = 0;
  // Whether the data-area picture must be built again: state of the picture, which the chart
  // neither copies nor resets (the contour plot handles it in its own copy and reset).
  bool FInvalidDataBmp = true;
  std::vector<TColoredPoint> FMTrace;
  Integer FNumMTrace = 0;
  // The trace's look is set once by the constructor; neither a copy nor a reset changes it.
  TColor FColorMTrace = 0xFFFFFF;
  bool FMTraceInvert = true;

  // ---- owned objects ----
  std::array<std::unique_ptr<TCrossHair>, kNumCrossHairs + 1> FCrossHair;
  std::array<std::unique_ptr<TTextLabel>, kNumTextLabels + 1> FTextLabels;
  std::array<TScale*, kNumLayers + 1> FScalesX{}, FScalesY{};  // owned as components
  std::array<std::unique_ptr<TScalePropsHoriz>, kNumLayers + 1> FScalePropsX;
  std::array<std::unique_ptr<TScalePropsVert>, kNumLayers + 1> FScalePropsY;
  std::unique_ptr<TBakGndImg> FBakGndFile;
  std::unique_ptr<TJointLayers> FJointLayers;
  std::unique_ptr<TBitmap> FChartBmp, FGrafBmp, FAuxBmp;
  // A paint draws the data area in its place on the chart bitmap (at FGrafAt): the data-area
  // bitmap takes that picture (SeparateGraf) only before either bitmap is drawn on again, resized
  // or handed out. Cross-hair refreshes draw the data-area picture back only where it is not
  // still in place.
  mutable bool FGrafInChart = false;
  TPoint FGrafAt{};
  std::unique_ptr<TBitmap> FGrafView;  // the chart bitmap's data area, while it is painted
  void SeparateGraf() const;
  // The last paint's picture with the cross hairs drawn anew, put on the control's canvas.
  void ShowLastPaint();
  // Whether the data-area bitmap drawn onto Canvas covers its rectangle plainly (a plain copy,
  // an opaque bitmap) and no handler is given the canvas while the frame is drawn.
  bool DataAreaCopiedPlainly(TCanvas* Canvas) const;
  std::unique_ptr<TFont> FTextFont;

  // ---- transforms and zoom history ----
  // Derived from the axis ranges and the size: a copy takes them so that it draws at once, a
  // reset recomputes them.
  TLayerArray Cpkx{}, Cpdx{}, Cpky{}, Cpdy{};
  // What each layer's transform was last worked out from: AdjustScaling leaves a layer whose
  // ranges, axis kinds and the chart's geometry are bit for bit the same. A copy forgets them.
  struct TScalingInputs {
    std::array<Double, 4> Ranges{};  // X low and high, Y low and high
    bool LogX = false, LogY = false, Valid = false;
  };
  std::array<TScalingInputs, kNumLayers + 1> FScalingInputs{};
  std::array<Integer, 7> FScalingGeometry{};
  // Bits 2n - 2 (X) and 2n - 1 (Y): the helper axis of layer n was last set from its settings
  // as they are now. Only while ScalePropsChanged forces the layers after setting every helper.
  std::uint32_t FHelpersCurrent = 0;
  // Where a mouse drag started, in pixels and per layer in world units.
  Integer FMAnchorScrX = 0, FMAnchorScrY = 0;
  std::array<Double, kNumLayers + 1> FMAnchorRcLoX{}, FMAnchorRcLoY{}, FMAnchorRcHiX{},
      FMAnchorRcHiY{};
  // Copied with the transforms; a reset empties it through ClearZoomHistory.
  std::array<std::array<TRectDouble, kZoomStackDepth + 1>, kNumLayers + 1> FZoomStack;
  Integer FZStackPoi = 1;

  // ---- layout and data sharing ----
  // A copy keeps its own standard layout (the name of the layout last applied); a reset
  // applies the first one.
  TrcLayout FStdLayout = rcl_X1Bottom_Y1Left;
  TCustomZOdoza* FUseDataOf = nullptr;
  std::array<TCustomZOdoza*, 4> FDataUsers{};
  Integer FDataUsersNum = 0;

  // ---- mouse interaction state ----
  // Not copied: a copy starts with no drag under way (a reset clears the button and drags).
  bool FLButtonWasDown = false;
  bool FWasDblClk = false;
  Integer LastMouseX = 0, LastMouseY = 0;
  Integer WindAnchorX = 0, WindAnchorY = 0, WindOldCornerX = 0, WindOldCornerY = 0;
  Integer MouseBoxX1 = 0, MouseBoxY1 = 0, MouseBoxX2 = 0, MouseBoxY2 = 0;
  // Goes with the chart: a wait that outlives it (MouseBox) sees that through a weak pointer.
  std::shared_ptr<int> FLifeToken = std::make_shared<int>(0);
  Integer CHNext = 0;
  Integer TLNext = 0;
  bool MouseMoveActive = false;

  // ---- item rendering state: what the canvas holds, the open polyline, duplicate marks ----
  static constexpr int kPolylineBatch = 200;
  TColor FLastPenCol = clBlack, FLastBrushCol = clWhite, FLastFontCol = clBlack;
  TPenStyle FLastPenStyle = psSolid;
  Integer FLastLWidth = 1;
  std::array<TPoint, kPolylineBatch> FPPa{};
  Integer FNumPPa = 0;
  Integer FLastMoveToX = 0, FLastMoveToY = 0;
  // The line's end lies outside the box lines are cut to, at FLineEndAt; the polyline then
  // ends at FLineStandIn on the box's edge (its last point, or FLastMoveTo, rounded).
  bool FLineEndOut = false;
  ZOdozaMath::TLinePoint FLineEndAt;
  // The box edges FLineEndAt lies beyond (1 left, 2 right, 4 top, 8 bottom). While the line's
  // points stay beyond one of them nothing shows: the end is kept as its item's world point
  // and worked out only when the line may come back (ResolveLineEnd).
  int FLineEndSide = 0;
  bool FLineEndPending = false;
  struct TPendingEnd {
    Integer Layer = 0;
    Double X = 0, Y = 0;
    Integer OrigX = 0, OrigY = 0;
  } FLineEndItem;
  void ResolveLineEnd();
  TPointDouble FLineStandIn{0, 0};
  std::vector<std::vector<Integer>> FPixMap;
  // The last world point transformed while items are drawn (a plot's line-to and mark share
  // their point); cleared whenever the transforms change and before every construction.
  struct TLastPixel {
    bool Valid = false;
    Integer Layer = 0;
    Double x = 0, y = 0;
    Integer px = 0, py = 0;
  };
  mutable TLastPixel FLastPixel;
  // Dense runs (DOV_zodoza_render.cpp). Line-to and mark items in the pen the canvas already
  // holds (one pixel wide, solid, copying, on a canvas of pixels) all paint that one colour, so
  // within a run of them the order of their pixels does not matter. A run gathers the line's
  // points in a longer buffer drawn with reduced columns, draws each mark from its pixel stamp
  // and skips a mark whose identical twin is already drawn at the same pixel in the run. It
  // mirrors the plain batch, start point and pen position, and hands exactly those back when
  // it closes, so the plain path goes on as if it had drawn every item itself. The walk over
  // the data list (DrawDisplayList) hands the records after one that opened or continued a
  // run to DrawDenseRecords, which takes them in one loop up to the next it cannot take. There
  // the list's index (DOV_zodoza_index.h) lets the run pass a stretch of records that lie
  // beyond the picture, or draw one that lies in one pixel column from its summary, without
  // reading the records; the picture and the state handed back stay those of the plain path.
  struct TMarkStamp {
    bool Probed = false, Usable = false;
    bool MovesPen = false;  // drawing leaves the pen at the centre plus PenOffset
    TPoint PenOffset{};
    std::vector<TPoint> Pixels;  // offsets from the centre
  };
  // The plain batch's count while a dense run holds the batch: a construction that starts
  // anew resets the count, which tells a run left open by an exception from a live one.
  static constexpr Integer kBatchInRun = -1;
  // A run takes this many records one by one before the rest is decoded ahead on other
  // threads, in blocks of kDenseDecodeBlock records.
  static constexpr Integer kDenseSerialLead = 32768;
  static constexpr Integer kDenseDecodeBlock = 16384;
  // One record of a long run as the decoding threads hand it to the painting thread: what it
  // is for the run (DOV_zodoza_render.cpp), its pixel (within the clamp, so 16 bits hold it)
  // and its place in its block (records that change nothing are left out).
  struct TDenseEntry {
    std::int16_t X, Y;
    std::uint8_t Kind, Code;
    std::uint16_t Offset;
  };
  static constexpr Integer kMaxDenseDecodeBlock = 65536;
  struct TDenseRun {
    bool On = true;
    bool Ready = false;  // the parameters below hold for the canvas and construction at hand
    bool Open = false;   // the canvas state differs from the plain path's until closed
    TCanvas* Canvas = nullptr;
    Integer OrigX = 0, OrigY = 0, Layer = 0;
    // The box of a one-pixel pen, which line points are cut to.
    long long BoxL = 0, BoxT = 0, BoxR = -1, BoxB = -1;
    // While the line's end lies beyond the box: the box edges it lies beyond (bits left,
    // right, top, bottom) and, when FLineEndAt is still to be worked out, its world point.
    int FarSide = 0;
    bool FarPending = false;
    Integer FarLayer = 0;
    Double FarX = 0, FarY = 0;
    TPixelAxis X, Y;
    Double XMin = 0, XMax = 0, YMin = 0, YMax = 0;  // the layer's ranges (marks inside only)
    std::vector<TPoint> Line;                       // line points not drawn yet
    size_t LineNum = 0;
    Integer PlainNum = 0;  // the plain batch's count: its points are the tail of Line
    TPoint PlainPen{};
    // Where a line alone taken in one column restarted its plain batch (TakeColumn): the record
    // whose point in column Column, with the layer's Y transform then, is PlainPen and the
    // line's start, worked out only where those are read (ResolveRestart), which is rarely
    // (the record is read nowhere else).
    struct TRestart {
      bool Pending = false;
      TItemView Item;  // from the record on
      Integer Column = 0;
      TPixelAxis Y;
      long long OffY = 0;
    } Restart;
    // Per pixel of the data area (and a margin), column by column (a dense plot's marks move
    // along the columns): run generation << 8 | mark code.
    std::vector<std::uint32_t> Marks;
    Integer MapX0 = 0, MapY0 = 0, MapW = 0, MapH = 0;
    std::uint32_t Generation = 0;
    std::array<TMarkStamp, 52> Stamps;  // the shape marks; character marks follow the font
    Integer StampWidth = 1;             // the pen width and style the stamps were probed in
    TPenStyle StampStyle = psSolid;
    bool Reduce = true;  // the pen's lines are drawn column-reduced (a copying pen)
    // A thin pen with a pattern: its line is drawn at every end of the plain batch, as the
    // plain path draws it (the pattern starts anew with every call).
    bool Patterned = false;
    Integer StampCode = -1;             // the stamp last used
    const TMarkStamp* Stamp = nullptr;
    std::vector<TPoint> Scratch;
    // Stamped pixels not yet set: all in the run's one colour, so while records are decoded
    // ahead (BatchMarks) they wait for one call.
    std::vector<TPoint> MarkPixels;
    size_t MarkPixelNum = 0;
    bool BatchMarks = false;
    Integer DecodeThreads = 0, DecodeBlock = 0;  // see SetDenseDecodeForTesting
    std::vector<TDenseEntry> DecodeSlots;        // the decoder's blocks, kept between paints
    // The marks of column blocks passed but not drawn yet: one column, one code, a bit per
    // row of the mark map (Words words).
    bool ColumnOpen = false;
    Integer ColumnX = 0;
    Byte ColumnCode = 0;
    const TMarkStamp* ColumnStamp = nullptr;  // ColumnCode's: the column's marks are drawn in it
    std::vector<std::uint64_t> ColumnRows;
    std::vector<std::uint64_t> ColumnSpread;  // the stamp's columns (FlushColumnMarks)
    // Per block of the index with marks: the rows of the mark map its marks fall on (Words
    // words in Rows) and each item's row (kNoRow: not a mark with a point in the map), found
    // from its records and kept while its summary (Stamp) and its layer's Y transform
    // (KeyStamp) stay.
    struct TRowsKey {
      bool Set = false;
      double k = 0, d = 0;
      long double K = 0, D = 0;
      long long OffY = 0;
      Integer MapY0 = 0, MapH = 0;
      std::uint64_t Stamp = 0;
    };
    std::array<TRowsKey, kNumLayers + 1> RowsKeys;
    std::uint64_t RowsKeyCount = 0;
    struct TRowsOf {
      static constexpr std::uint16_t kNoRow = 0xFFFF;
      std::uint64_t Stamp = 0, KeyStamp = 0;
      bool RowsHeld = false;         // every mark's row lies in the map
      std::uint8_t SubRowsHeld = 0;  // a bit per sub-block whose marks' rows all lie in it
      std::array<std::uint16_t, TItemIndex::kBlock> ItemRows;
    };
    std::vector<TRowsOf> RowsOf;
    // Per block with marks taken in pieces over two columns (PassColumns), one plot without
    // breaks: its sub-blocks as TItemStretch::Fold would sum them up (the plot's layer, class,
    // pen and code are the block's), kept as the places in the block of the items that hold
    // their points (kNoItem: none) while the block's summary (Stamp) stays. They do not depend
    // on the transform: whichever blocks a pan, a zoom or an append brings over two columns,
    // most are kept. Kept for the blocks taken so (SubsAt: a block's place in SubsKept, plus
    // 1; 0: none), in chunks of kSubsChunk that stay in place.
    struct TSubPlaces {
      static constexpr std::uint8_t kNoItem = 0xFF;
      std::uint8_t Items = 0, Lines = 0;
      bool HasLine = false, HasMark = false, EndsWithMark = false;
      std::uint8_t First = kNoItem, Last = kNoItem, LastMark = kNoItem;
      std::uint8_t XMin = kNoItem, XMax = kNoItem, YMin = kNoItem, YMax = kNoItem;
      std::uint8_t XPos = kNoItem, YPos = kNoItem, LineYMin = kNoItem, LineYMax = kNoItem;
    };
    struct TSubsOf {
      std::uint64_t Stamp = 0;
      std::array<TSubPlaces, TItemIndex::kSubs> Subs;
    };
    static constexpr std::uint32_t kSubsChunk = 1024;
    std::vector<std::uint32_t> SubsAt;
    std::vector<std::unique_ptr<TSubsOf[]>> SubsKept;
    std::uint32_t SubsCount = 0;
    std::vector<std::uint64_t> Rows;  // Words words per block
    Integer Words = 0;                // 0: the map is taller than kMaxMarkRowWords words
  };
  static constexpr Integer kMaxMarkRowWords = 64;
  TDenseRun FDense;
  // The threads that turn the records of a long dense run into pixels ahead of the painting
  // thread (DOV_zodoza_render.cpp).
  struct TDenseDecode;
  void DrawItemOnCanvas(TCanvas* Canvas, const TrcChartItem& Item, Integer Index,
                        bool IsAnnotation, const TLongTextArray& LongTexts, bool BlackWhite,
                        Integer OrigX, Integer OrigY);
  bool StartDenseItem(TCanvas* Canvas, const TrcChartItem& It, bool BlackWhite, Integer OrigX,
                      Integer OrigY);
  bool DenseStep(TCanvas* Canvas, const TrcChartItem& It, bool BlackWhite);
  // The same for a record of a list read where it lies: its fields from Fields, its point
  // (X, Y) apart (a packed page's shared record holds no point of its own).
  bool DenseStep(TCanvas* Canvas, const TrcChartItem& Fields, Double X, Double Y,
                 bool BlackWhite);
  bool DenseStep(TCanvas* Canvas, const TItemView& List, Integer I, bool BlackWhite) {
    return DenseStep(Canvas, List.Fields(I), List.X(I), List.Y(I), BlackWhite);
  }
  // The steps DenseStep and the decoded records share: a line point at pixel P; a mark of
  // Code that the run can take (false: not) and, inside the range, its drawing at P.
  void DenseLinePoint(TCanvas* Canvas, TPoint P);
  // A line point at pixel P (limited to -30000 ... 30000) when the line's end or P lies
  // beyond the run's box: cut to it as LinePointTo cuts the plain path's line. Far: P lies
  // beyond the box; its unlimited position is that of the world point (FarX, FarY) of
  // FarLayer, worked out only where a part of the line could show.
  void DenseLineTo(TCanvas* Canvas, TPoint P, bool Far, Integer FarLayer, Double FarX, Double FarY);
  // The unlimited position of the world point (x, y) of Layer on the run's canvas.
  ZOdozaMath::TLinePoint DenseFarPosition(Integer Layer, Double x, Double y) const;
  // FLineEndAt, when the run left it to be worked out.
  void ResolveDenseLineEnd();
  bool DenseMarkTaken(Byte Code);
  void EndPlainBatch();
  void ResolveRestart();
  void DenseMarkOut(Byte Code);
  // A move or a gap in the open run: the line so far drawn (DenseBreak); a gap leaves the line
  // without a start; DenseStart starts it at the world point (x, y) of Layer.
  void DenseBreak(TCanvas* Canvas);
  void DenseGap(TCanvas* Canvas);
  void DenseStart(TCanvas* Canvas, Integer Layer, Double x, Double y);
  void DenseMarkAt(TCanvas* Canvas, TPoint P, Byte Code, Integer Param3);
  void FlushDenseMarks(TCanvas* Canvas);
  // The records from From up to End (a stretch of DrawDenseRecords the index does not pass)
  // decoded ahead on other threads; the index of the first the run does not take, or End.
  Integer DrawDecodedRecords(TCanvas* Canvas, Integer From, Integer End, bool BlackWhite);
  // A line-to item's point (x, y) of Layer for the open run, as DenseStep takes it; the same
  // with its pixel P known.
  void DenseLineItem(TCanvas* Canvas, Integer Layer, Double x, Double y);
  void DenseLinePointAt(TCanvas* Canvas, TPoint P, Integer Layer, Double x, Double y);
  // How a stretch of the index can be taken by the open run without its records, whatever the
  // run has drawn so far: not (kNoPass), as nothing (kPassNothing: nothing drawn, or hidden),
  // lying beyond the picture (kPassBeyond, beyond the box edges in Beyond), inside one pixel
  // column (kPassColumn, blocks and groups without marks: its line points' rows Lo, Hi and the
  // last one's, Last),
  // or inside two neighbouring columns (kPassColumns, blocks only: taken in pieces).
  enum TStretchPass { kNoPass, kPassNothing, kPassBeyond, kPassColumn, kPassColumns };
  struct TStretchPlace {
    int Beyond = 0;
    Integer Column = 0, Lo = 0, Hi = 0, Last = 0;
    bool HiFirst = false;  // the line's rows drawn as first, Hi, Lo, Last (else Lo before Hi)
  };
  // After: the item right after S (-1: not known); GoesOn: S's line is known to go on to
  // another pixel after it.
  TStretchPass StretchPass(const TItemStretch& S, bool BlackWhite, bool Block, TStretchPlace& At,
                           Integer After, bool GoesOn = false);
  // Run: the column run S is, whose records may be read (nullptr: not to be read).
  struct TColumnRun;
  bool ColumnPlace(const TItemStretch& S, Integer Column, Integer After, bool GoesOn,
                   TStretchPlace& At, const TColumnRun* Run = nullptr);
  static bool TakesMarkAfter(const TItemStretch& S, const TItemStretch& Next);
  bool LineGoesOn(const TItemStretch& S, Integer After, Integer Column, Integer Row);
  bool LineStartsAgainOn(const TItemStretch& S, Integer After, Integer Column, Integer Row);
  // The summary of the block starting at item First; nullptr at the list's end or where no
  // block starts at First.
  const TItemStretch* BlockAt(Integer First);
  void TakePenColor(TCanvas* Canvas, TColor Color);
  // Takes stretch S, starting at item First (a block, or a group), as far as the run can: the
  // number of its items taken (0: none; fewer than all where the run cannot take the next
  // record).
  Integer PassStretch(TCanvas* Canvas, const TItemStretch& S, bool BlackWhite, Integer First,
                      bool Block);
  // A column stretch S at At (its first record at Items), its marks on Rows (kPassColumn);
  // block B over two columns (kPassColumns), as PassStretch counts.
  void TakeColumn(TCanvas* Canvas, const TItemStretch& S, const TStretchPlace& At,
                  const TItemView& Items, const std::uint64_t* Rows);
  Integer PassColumns(TCanvas* Canvas, Integer B, const TItemStretch& S, bool BlackWhite);
  // Consecutive stretches of one plot's line alone in one pixel column, joined while the line
  // stays in it (DOV_zodoza_render.cpp, column runs): S covers the items from First on.
  struct TColumnRun {
    bool Open = false;
    Integer First = 0, Column = 0;
    TItemStretch S;
    Integer Cross = 0;  // where the line last stepped into another column
    // The stretches joined, in order, with the bounds of their points in Y (neighbours are
    // merged two by two when the room runs out: a piece's bounds stay those of its points).
    // Only the first NumPieces are set (a run is opened for every stretch of blocks passed).
    struct TPiece {
      Integer First;
      Double YMin, YMax;
    };
    static constexpr Integer kPieces = 32;
    std::array<TPiece, kPieces> Pieces;
    Integer NumPieces = 0;
    void AddPiece(Integer At, const TItemStretch& Piece) {
      if (NumPieces == kPieces) {
        for (Integer k = 0; k < kPieces / 2; ++k) {
          const TPiece &a = Pieces[2 * k], &b = Pieces[2 * k + 1];
          Pieces[k] = {a.First, std::min(a.YMin, b.YMin), std::max(a.YMax, b.YMax)};
        }
        NumPieces = kPieces / 2;
      }
      Pieces[NumPieces++] = {At, Piece.YMin, Piece.YMax};
    }
  };
  Integer RunLine(TCanvas* Canvas, TColumnRun& Run, const TItemStretch& S, Integer First,
                  bool Block, bool BlackWhite);
  Integer JoinColumnRun(TCanvas* Canvas, TColumnRun& Run, const TItemStretch& Piece, Integer First,
                        Integer Column, bool BlackWhite, bool Records);
  Integer CloseColumnRun(TCanvas* Canvas, TColumnRun& Run, bool BlackWhite, bool GoesOn);
  // The row of the mark map a mark at Y falls on (OffY: the canvas's offset of the layer's
  // pixels), set in Rows; -1, nothing set, when it falls outside the map.
  Integer MarkRow(Double Y, long long OffY, std::uint64_t* Rows) const;
  // Row Row of the mark map set in Rows (a word per 64 rows).
  static void SetMarkRow(std::uint64_t* Rows, Integer Row) {
    Rows[Row / 64] |= std::uint64_t{1} << (Row % 64);
  }
  // From I (the first item of a block) on: the blocks and groups the run takes from the index;
  // the first item not taken (I when none).
  Integer PassIndexed(TCanvas* Canvas, Integer I, bool BlackWhite);
  // Where a stretch the index does not pass, going on at I, ends: the first block from I on the
  // index could pass, or the list's end.
  Integer UnpassedEnd(Integer I, bool BlackWhite);
  // What is kept of block B's marks (summary S), found from its records where not kept;
  // nullptr where the map is too tall to keep rows (Words 0).
  const TDenseRun::TRowsOf* BlockRowsOf(Integer B, const TItemStretch& S);
  // The rows of block B's marks (summary S); nullptr where the map is too tall to keep them or
  // a mark falls outside it.
  const std::uint64_t* MarkRowsOf(Integer B, const TItemStretch& S);
  // The stamp of Layer's Y transform on the run's canvas, for what is kept of marks' rows.
  std::uint64_t RowsKeyOf(Integer Layer);
  // The sub-blocks of block B (summary S, one plot without breaks), found from its records
  // where not kept.
  const TDenseRun::TSubsOf& SubsOf(Integer B, const TItemStretch& S);
  // Sub-block Sub of a block (its first item at Items, summary S) as Fold sums it up.
  static TItemStretch SubStretch(const TDenseRun::TSubPlaces& Sub, const TItemStretch& S,
                                 const TItemView& Items);
  void FlushColumnMarks(TCanvas* Canvas);
  // Room for Count more mark pixels (the waiting ones set first when full).
  TPoint* MarkPixelRoom(TCanvas* Canvas, size_t Count);
  // With a run open: draws the data records from From on that the run takes (skipping those
  // the list does not draw) and returns the index of the first it does not take, or Count.
  Integer DrawDenseRecords(TCanvas* Canvas, Integer From, bool BlackWhite);
  bool DenseRunOpen() const { return FDense.Open && FNumPPa == kBatchInRun; }
  bool PrepareDenseRun(TCanvas* Canvas, Integer OrigX, Integer OrigY);
  void LoadDenseLayer(Integer Layer);
  void OpenDenseRun(TCanvas* Canvas);
  void CloseDenseRun(TCanvas* Canvas);
  void DrawDenseLine(TCanvas* Canvas);
  TPoint DensePixel(Integer Layer, Double x, Double y);
  const TMarkStamp& MarkStamp(Byte Code);
  // Polyline through Pts with the columns reduced where that paints the same pixels.
  void DrawLinePoints(TCanvas* Canvas, const TPoint* Pts, Integer Count, bool Reducible);
  bool LineIsReducible(TCanvas* Canvas) const;

  // ---- colours kept while a black-and-white copy is made ----
  TColor ColBakChart = 0, ColBakFont = 0, ColBakFrame = 0, ColBakShadowBgnd = 0, ColBakShadow = 0,
         ColBakWindow = 0;
  std::array<TColor, kNumLayers + 1> ColBakScalesX{}, ColBakScalesY{}, ColBakSclFontX{},
      ColBakSclFontY{};

private:
  // A record with the six fields every primitive fills (kind, layer, class, colour, pen
  // style, tag) and the current line width; the rest zero.
  TrcChartItem NewItem(TrcItem Kind, TCoordMode Mode) const;
  void Store(TrcChartItem Item);  // data items are kept as world coordinates
  // The coordinate mode an item drawn in Mode is stored with: world for data, Mode for an
  // annotation (Store, KeptItem).
  TCoordMode StoredMode(TCoordMode Mode) const { return FAnnoMode ? Mode : cmAllWorld; }
  // The record a line point (tkLineto) or a mark (tkMarkAt) is stored as, as NewItem and
  // Store make it (a line point with the fill colour), its point and mark code left to the
  // caller. It is kept between calls and made anew only where the drawing state it holds has
  // changed: storing many points writes little more than their coordinates.
  TrcChartItem& KeptItem(TrcItem Kind, TCoordMode Mode);
  TrcChartItem FKeptLine, FKeptMark;
  void MoveToIntern(Double x, Double y, TCoordMode Mode);
  void DrawToIntern(Double x, Double y, TCoordMode Mode);
  void TextIntern(Double x, Double y, Integer size, const String& txt, Integer dx, Integer dy,
                  TAlignment Alignment, TCoordMode Mode);
  void CursorIntern(TrcItem Kind, Double v, TCoordMode Mode);
  void TwoPoint(TrcItem Kind, Double x1, Double y1, Double x2, Double y2, TCoordMode Mode);
  void RectFrameIntern(Double x1, Double y1, Double x2, Double y2, TFrameStyle Style, TColor Shadow,
                       TColor HiLight, TCoordMode Mode);
  void SetRangeIntern(Integer Layer, long double LoX, long double LoY, long double HiX,
                      long double HiY, bool StoreZoom, bool Confine);
  // The ranges SetRange gives a layer for these ends: zero spans widened, Y made isometric,
  // joined axes at their master's range.
  std::array<long double, 4> SetRangeInputs(Integer Layer, long double LoX, long double LoY,
                                            long double HiX, long double HiY) const;
  // The ends (low X, low Y, high X, high Y) the layer's axes keep for these, as doubles, after
  // the confinement; false where either axis refuses its range: one not usable, an end below
  // a logarithmic axis' floor, equal ends, a span below the axis' MinRange.
  bool PlanRange(Integer Layer, long double LoX, long double LoY, long double HiX, long double HiY,
                 bool Confine, std::array<Double, 4>& Out) const;
  void EqualRange(const std::vector<Integer>& Layers, bool DoX, bool DoY);
  void AutoRangeAxes(Integer Layer, Double Margin, Double MinRange, bool DoX, bool DoY);
  void ArrowIntern(TrcItem Kind, Double x1, Double y1, Double x2, Double y2, Integer HeadSize,
                   TCoordMode Mode);
  // Applies the helpers' and settings' wiring of one layer after a reset or a copy.
  void WireLayer(Integer Layer);
  void ResetDisplayList();
  void EmptyContainer(TRcItemContainer& C, Integer& Count, Integer& Alloc);
  String GetLongText(const TRcItemContainer& C, Integer Count, const TLongTextArray& Table,
                     Integer idx) const;
  void SetLongText(TRcItemContainer& C, Integer Count, TLongTextArray& Table, Integer& Used,
                   Integer idx, const String& Text);
};
