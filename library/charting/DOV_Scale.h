#pragma once
// The axis control TScale: one axis (base line, long and short ticks, tick labels, caption) for
// a value range on a linear or logarithmic scale, with numeric, time, date/time or user tick
// labels. It converts values to pixels and back and lets the user pan and zoom its range with
// the mouse.
//
// Three uses: a control on a window; an invisible helper without a widget whose drawing goes
// onto another control's canvas (a chart owns 32 of them, the colour scale one); the helper's
// owner points it at its canvas with UseForeignCanvas, keeps SuppressPaint set while it changes
// several settings, and draws it with ForcePaint.
//
// Painting is synchronous: every setter that changes what is shown paints at once (into the
// control's persistent image or the foreign canvas) unless SuppressPaint is set. A scale that
// is not Visible does no drawing and no text work at all.
//
// The transform: pixel = k * v + d (k * ln v + d on a logarithmic axis). On a horizontal axis
// RangeLow lies at x = MarginLeft and RangeHigh at x = Width - MarginRight - 1; on a vertical
// one RangeHigh at y = MarginTop and RangeLow at y = Height - MarginBottom - 1. Pixels are
// rounded half to even.
//
// The control's code stands by job in the DOV_Scale*.cpp files; DOV_Scale.cpp says which holds
// what.

#include <functional>
#include <unordered_map>
#include <vector>

#include "Controls.h"
#include "DOV_sdlbase.h"
#include "DOV_sdlbase_draw.h"
#include "StdCtrls.h"

enum TScaleUnitAnchor { uaSclTopLft, uaSclCenter, uaSclBotRgt };

// A mouse pan or zoom changed the range.
using TZoomPanEvent = TNotifyEvent;
// After each tick is drawn: its value and the pixel where it meets the base line.
using TScaleTickDrawnEvent =
    std::function<void(TObject* Sender, TCanvas* Canvas, TScaleType ScaleType,
                       Double CurrentTickPos, Integer ChartX, Integer ChartY)>;
// Before each tick label is measured and drawn; the handler may change the text.
using TBeforeTickLabelEvent = std::function<void(TObject* Sender, TScaleType ScaleType,
                                                 Double CurrentTickPos, String& TickLabel)>;
using TScaleRenderedEvent = std::function<void(TObject* Sender, TCanvas* Canvas)>;

// The steps of date/time ticks, finest first.
enum TDateTimeTickKind {
  dtkHundredths,
  dtkSeconds,
  dtkMinutes,
  dtkHours,
  dtkDays,
  dtkMonths,
  dtkYears
};

// ---- label texts -----------------------------------------------------------------------------
// The texts beside the ticks. Used by the scale's drawing and by the chart; public so that they
// can be checked on their own.
namespace ScaleText {
// Decimals >= 0: fixed notation padded with blanks to Width; magnitudes beyond
// 6.64613997892457936e35 or below 1e-35 (non-zero) fall back to the exponent form with four
// exponent digits. Decimals -1: the exponent form " 1.2E+03" (two exponent digits), or eight
// asterisks when the exponent needs three or more. Mantissa digits round half to even on the
// exact binary value.
String FormatTickNumber(Integer Width, Integer Decimals, Double Value);
// Decimals for a linear or logarithmic range with ends a and b; DecPlaces itself unless it is
// one of the automatic settings (-2, -3 linear; -2 logarithmic).
Integer AutoDecPlacesLin(Integer DecPlaces, Extended a, Extended b);
Integer AutoDecPlacesLog(Integer DecPlaces, Extended a, Extended b);
// Mantissa decimals of the automatic exponent form on a linear range with ends a and b and
// ticks Step apart: enough that neighbouring ticks read differently (1.416E+09, 1.418E+09), at
// least 1 and at most 7, the most a label of 14 characters holds; where 7 are not enough to
// tell them apart, 1.
Integer AutoExponentDecimals(Extended Step, Extended a, Extended b);
// Sign character (blank or "-"), hh:mm:ss and with milliseconds ".zzz", Seconds rounded to the
// last unit shown (half to even); hours grow beyond two digits.
String SecondsTickText(bool WithMilliseconds, Double Seconds);
// Value is a linear day count (-1.25 is 28 December 1899, 18:00); it is turned into the
// toolkit's date/time encoding and formatted with Format. Dates after 31 December 9999 and
// before 1 January of the year 1 give an empty text.
String FormatTickDateTime(const String& Format, Double Value);
// The date of Value in the given order with DateSeparator, the month as a name or a number.
String DateTickText(bool MonthName, TYearLength YearLength, TDateOrder DateOrder, Double Value,
                    char DateSeparator);
// The label of a date/time tick of the given kind, as DateFormat says.
String DateTimeTickText(TDateTimeTickKind Kind, const TDTLabel& DateFormat, Double Value);
// The ix-th field (1-based) of a text with fields separated by "|"; past the last field the
// last one, ix <= 0 or an empty text "".
String ExtractUserText(const String& Text, Integer ix);
// Prefix + Value + suffix, the inscription split at its first "&" (no "&": all prefix); an
// empty Value stays empty.
String AddScaleInscription(const String& Value, const String& Inscription);
}  // namespace ScaleText

// The arithmetic of a mouse pan or zoom on an axis area (Width x Height with margins): the
// range that follows a drag from (AnchorX, AnchorY), when the range was AnchorLow..AnchorHigh,
// to (X, Y). True with NewLow/NewHigh set for maPan, maZoom and maZoomDrag (left untouched for
// an unknown scale type); false for every other action.
bool Rescale(Integer X, Integer Y, Integer AnchorX, Integer AnchorY, Integer Width, Integer Height,
             Integer MarginLeft, Integer MarginRight, Integer MarginTop, Integer MarginBottom,
             Double AnchorLow, Double AnchorHigh, TMouseActMode MouseAction, TScaleType ScaleType,
             bool Logarithmic, Double RangeLow, Double RangeHigh, Double& NewLow, Double& NewHigh);

// The range rules every axis shares (this control, the chart's axis settings and its ranges).
// A range is usable when both ends and the span between them are finite numbers: an end that
// is not finite, or a span that overflows, has no pixel scale and is refused where a range is
// set (the range stays as it was).
bool UsableRange(Double Low, Double High);
// Whether an axis over Low..High may become logarithmic. A logarithmic axis shows nothing
// below 1e-100, and date/time labels need a linear axis. While its settings are being loaded
// the range may still be on its way, so then only an end that lies below 1e-100 and yet above 0
// (one that is surely meant) refuses the switch; ends of 0 or below are left to the transform.
// An axis made in code refuses the switch where it could not draw it (the chart's axis
// settings leave that to the chart, which raises and keeps everything as it was).
bool LogarithmicAllowed(Double Low, Double High, TFigType LabelType, bool Loading);

class TScale : public TCustomControl {
public:
  static constexpr Integer MaxTickPos = 250;

  explicit TScale(TComponent* AOwner);
  // A helper axis: no widget, it only draws for its owner.
  struct THelper {};
  TScale(TComponent* AOwner, THelper);
  ~TScale() override;
  String ClassName() const override { return "TScale"; }

  void Assign(TPersistent* Source) override;
  void Loaded() override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

  void ResetComp();
  // Equal ends are moved apart by one; a range that is not usable (UsableRange) is refused,
  // here and by SetRangeLow and SetRangeHigh.
  void SetRange(Double LowVal, Double HighVal);
  Integer ConvertToPixelCoords(Double Value) const { return R2M(Value); }
  Double ConvertPixelToScale(Integer PixelCoord) const { return M2R(PixelCoord); }
  Integer R2M(Double Value) const;
  // With no usable length (k = 0) the answer is the centre of the range.
  Double M2R(Integer Pixel) const;
  // The ix-th recorded tick value for 1 <= ix <= NumTicks, else 0.
  Double GetTickPos(Integer ix) const;
  void UseForeignCanvas(TCanvas* ForeignCv, Integer x, Integer y);
  void ForcePaint();
  void Changed(TObject* Sender);
  void AdjustScalePars();
  void TriggerPaint();
  void DrawXScale(TCanvas* Canvas, Integer y);
  void DrawYScale(TCanvas* Canvas, Integer x);
  String ExtractUserText(const String& Text, Integer ix) const {
    return ScaleText::ExtractUserText(Text, ix);
  }
  String AddScaleInscription(const String& Value, const String& Inscription) const {
    return ScaleText::AddScaleInscription(Value, Inscription);
  }

  // ---- properties ----
  TScaleType ScaleType() const { return FScaleType; }
  void SetScaleType(TScaleType Value);
  Double RangeLow() const { return FRangeLow; }
  Double RangeHigh() const { return FRangeHigh; }
  void SetRangeLow(Double Value);
  void SetRangeHigh(Double Value);
  Double Center() const { return (FRangeLow + FRangeHigh) / 2; }
  bool Logarithmic() const { return FAxLog; }
  void SetLogarithmic(bool Value);
  Integer MarginTop() const { return FMarginTop; }
  Integer MarginBottom() const { return FMarginBottom; }
  Integer MarginLeft() const { return FMarginLeft; }
  Integer MarginRight() const { return FMarginRight; }
  void SetMarginTop(Integer Value);
  void SetMarginBottom(Integer Value);
  void SetMarginLeft(Integer Value);
  void SetMarginRight(Integer Value);
  Integer MinTicks() const { return FNumTicks; }
  void SetMinTicks(Integer Value);
  Integer NumTicks() const { return FTickCount; }
  bool ShortTicks() const { return FShortTicks; }
  void SetShortTicks(bool Value);
  Integer DecPlaces() const { return FDecPlaces; }
  void SetDecPlaces(Integer Value);
  TFigType LabelType() const { return FLabelType; }
  void SetLabelType(TFigType Value);
  TDTLabel* DateFormat() const { return FDTFormat.get(); }
  void SetDateFormat(TDTLabel* Value);
  const String& UserTickText() const { return FUserTicktext; }
  void SetUserTickText(const String& Value);
  const String& ScaleInscript() const { return FScaleInscript; }
  void SetScaleInscript(const String& Value);
  // The axis caption; it replaces the control's own caption.
  const String& Caption() const { return FUnitLabel; }
  void SetCaption(const String& Value);
  Integer CaptionPosX() const { return FLblPosX; }
  Integer CaptionPosY() const { return FLblPosY; }
  void SetCaptionPosX(Integer Value);
  void SetCaptionPosY(Integer Value);
  TAlignment CaptionAlignment() const { return FLblAlign; }
  void SetCaptionAlignment(TAlignment Value);
  TScaleUnitAnchor CaptionAnchor() const { return FLblAnchor; }
  void SetCaptionAnchor(TScaleUnitAnchor Value);
  bool ShowBaseLine() const { return FDrawBaseLine; }
  void SetShowBaseLine(bool Value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  TColor ColorScale() const { return FColorFG; }
  void SetColorScale(TColor Value);
  TColor ColorBackGnd() const { return FColorBG; }
  void SetColorBackGnd(TColor Value);
  TFrameStyle FrameStyle() const { return FFrameStyle; }
  void SetFrameStyle(TFrameStyle Value);
  TColorScheme ColorScheme() const { return FColorScheme; }
  void SetColorScheme(TColorScheme Value);
  TMouseActMode MouseAction() const { return FMouseAction; }
  void SetMouseAction(TMouseActMode Value) { FMouseAction = Value; }
  bool IsHelperComponent() const { return FIsHelper; }
  void SetIsHelperComponent(bool Value);
  Integer ForeignCanvasPosX() const { return FForCvPosX; }
  Integer ForeignCanvasPosY() const { return FForCvPosY; }
  void SetForeignCanvasPosX(Integer Value);
  void SetForeignCanvasPosY(Integer Value);
  bool SuppressPaint() const { return FSuppressPaint; }
  void SetSuppressPaint(bool Value);

  TScaleTickDrawnEvent OnScaleTickDrawn;
  TBeforeTickLabelEvent OnBeforeTickLabel;
  TScaleRenderedEvent OnBeforeScaleRendered;
  TScaleRenderedEvent OnAfterScaleRendered;
  TZoomPanEvent OnZoomPan;

  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DblClick() override;

protected:
  void AssignTo(TPersistent* Dest) override;
  void CreateWnd() override;
  void Paint() override;

private:
  void Init();
  // Takes Low..High as the range when it is usable, and on a logarithmic axis has no end
  // below its floor (else nothing changes), and repaints.
  void StoreRange(Double Low, Double High);
  bool Horizontal() const { return FScaleType == sctXB || FScaleType == sctXT; }
  // Whether the tick at v stands on the axis: less than half a pixel beyond the range's ends
  // (a tick a step's tolerance beyond them, taken for rounding, may lie far off). Only such
  // ticks take labels.
  bool OnAxis(Double v) const;
  void RecordTick(Double v);
  // Draws one tick at value v across the base line at Base (a column for vertical axes, a row
  // for horizontal ones) and fires OnScaleTickDrawn; a tick beyond the control along the axis
  // is neither drawn nor reported.
  void DrawTick(TCanvas* Canvas, Integer Base, Double v, bool Long);
  // The left edge of a label of width w at the tick at pixel p of a horizontal axis: centred
  // on the tick, moved in where it would reach beyond the control's edges.
  Integer LabelLeft(Integer p, Integer w) const;
  // The least room between the labels of two ticks along the axis: a blank's width.
  Integer LabelGap(TCanvas* Canvas) const;
  // The extent of a text in the canvas font (TextExtent), measured once while that font stays:
  // the label planning asks again and again for the same texts, and a panned or repainted axis
  // writes the same labels as the drawing before.
  TSize LabelExtent(TCanvas* Canvas, const String& Text) const;
  Integer LabelWidth(TCanvas* Canvas, const String& Text) const {
    return LabelExtent(Canvas, Text).cx;
  }
  void DrawLinearTicks(TCanvas* Canvas, Integer Base);
  void DrawLogTicks(TCanvas* Canvas, Integer Base);
  bool DrawTimeTicks(TCanvas* Canvas, Integer Base);
  void DrawDateTimeTicks(TCanvas* Canvas, Integer Base);
  // The parts of the date/time ticks (DOV_Scale_datetime.cpp). Each kind lists its ticks; a
  // long tick carries the number of its step (a multiple on the calendar or the clock), the
  // ordinal by which a thinned axis keeps every n-th label.
  struct TDateTick {
    Double Value = 0;
    bool Long = false;
    long long Ordinal = 0;
  };
  void DrawDateTimeMessage(TCanvas* Canvas, Integer Base, bool Invalid);
  void SelectTimeOfDayStep(TDateTimeTickKind Kind, Double d);
  void DrawTimeOfDayTicks(TCanvas* Canvas, Integer Base, TDateTimeTickKind Kind, Double d);
  void DrawDayTicks(TCanvas* Canvas, Integer Base, Double d);
  void DrawMonthTicks(TCanvas* Canvas, Integer Base);
  void DrawYearTicks(TCanvas* Canvas, Integer Base);
  // Records and draws the ticks of a date/time axis with the labels of Kind on the long ones
  // and, beside clock times, the dates DateFormat's DateForTime asks for among the labelled
  // ticks.
  void DrawDateTicks(TCanvas* Canvas, Integer Base, TDateTimeTickKind Kind,
                     const std::vector<TDateTick>& Ticks);
  void DrawScale(TCanvas* Canvas, Integer Base);
  void DrawCaption(TCanvas* Canvas, Integer Base);
  // Draws the axis with its base line onto Canvas, offset across the axis by (OffX, OffY).
  void RenderOnto(TCanvas* Canvas, Integer OffX, Integer OffY);

  // ---- tick labels ----
  // One rule places the labels of every kind (numbers, seconds, dates and clock times, user
  // texts) on either orientation. A tick's labels stand on text lines: the first beside the
  // tick, each further one (the date beside a clock time) a line further out. On a horizontal
  // axis a label is centred on its tick, moved in to 2 pixels from the control's side edges,
  // and its line lies beyond the long ticks; on a vertical axis it stands beside the long
  // ticks, its tick's lines centred on the tick (the first) and stacked above it, moved in to
  // 2 pixels from the control's top and bottom edges. Labels of different ticks keep a blank's
  // width apart along the axis (on the same line of a horizontal axis; anywhere on a vertical
  // one): where they cannot on every long tick, they stand on every 2nd, 5th, 10th, 20th, ...
  // one, counted on the multiples of the step (the tick's value over the step, the decade of a
  // logarithmic tick, the multiples of a date/time step on the calendar or the clock), so that
  // they keep their places while the range pans. In every form the labels of neighbouring
  // labelled ticks differ (a tick's lines taken together), and a number reads back within half
  // the distance to its nearest labelled neighbour (a lone label: within half the range): where
  // a form cannot tell the ticks apart, a greater count thins them. Where every count still
  // breaks a rule and the next count labels none, one tick alone is labelled, the first whose
  // label reads right. A label that does not fit within the control along the axis is left out
  // with the lines further out of its tick (a date beside a clock time that does not fit
  // goes, the time stays): nothing is drawn beyond the control, and an axis too short for any
  // label shows none. A tick numbered past the last field of the user texts has no label (it
  // would repeat the last one). A handler of OnBeforeTickLabel is offered every long tick's
  // label, an empty text where the tick has none; a text it returns that does not fit is not
  // drawn.
  //
  // The linear labels take the form the range's span gives (AutoDecPlacesLin,
  // AutoExponentDecimals) on as few ticks as that needs; where it cannot keep these rules, the
  // fixed form with the decimals that distance needs, then the exponent form with its digits;
  // where none of them keeps the rules on two ticks, one tick carries a label: in the span's
  // form where that reads within half the range, else the shortest label that does (an exact
  // "-2.5E+11" where a tick allows it), so an axis with long ticks always shows a label.
  // Decimals or the exponent form set by the user are kept as the user chose them, on as many
  // ticks as keep the rules (a fixed label longer than 14 characters takes fewer decimals,
  // rounded, never cut; an exponent that two digits do not hold gets four, never asterisks);
  // the user's exponent form has one mantissa decimal, and the digits the ticks' distance
  // needs where one tells no two labelled ticks apart. Where no tick's label in the user's
  // form reads within half the range, the shortest label that does (in the exponent form, for
  // the user's exponent form) stands alone. The zero tick's label keeps the form of the
  // others. With MinTicks 0 the long ticks step by one; where no such tick lies on the axis,
  // or they would stand closer than a pixel apart, by the steps of the fewest ticks there can
  // be otherwise (MinTicks 2). Only ticks on the axis (OnAxis) carry labels.
  // Logarithmic axes label 1, 2 and 5 times powers of ten exactly (automatic decimals: all in
  // the exponent form where the fixed one cannot write every one of them within the length;
  // the user's decimals: each that they cannot write in the exponent form); where their
  // labels do not keep the rules, those of the 2 and 5 ticks go first, then the decades are
  // thinned. A date axis whose year part is switched off writes the years of its year ticks
  // whole.
  struct TLabelForm {
    bool Exponent = false;
    Integer Decimals = 0;  // after the point, of the mantissa in the exponent form
  };
  // A label to draw: the index of its tick in drawing order, the tick's value and pixel, the
  // text and its line (0: the tick's own label, 1: the date beside a clock time); for a number
  // the value its text reads as (NaN for a text that is none).
  struct TTickLabel {
    size_t Tick = 0;
    Double Value = 0;
    Integer Pixel = 0;
    String Text;
    Integer Line = 0;
    bool Numeric = false;
    Double Reads = 0;
  };
  using TTickLabels = std::vector<TTickLabel>;
  // The labels a kind of tick gives when every Every-th of its long ticks is labelled.
  using TLabelsOnEvery = std::function<TTickLabels(long long Every)>;
  // The pixels a label takes along the axis, From up to To (beyond the last), Lines being the
  // number of lines its tick's labels take.
  void LabelCell(TCanvas* Canvas, const TTickLabel& Label, Integer Lines, Integer& From,
                 Integer& To) const;
  // Whether the labels (in drawing order, those of a tick one after another) keep apart; where
  // not, Before and At (when given) receive where the labels of the two ticks that meet begin.
  bool LabelsApart(TCanvas* Canvas, const TTickLabels& Labels, size_t* Before = nullptr,
                   size_t* At = nullptr) const;
  // The labels of one tick, those of Labels from From on that belong to it.
  static TTickLabels TickAt(const TTickLabels& Labels, size_t From);
  // Whether two labelled ticks that fit wholly run into each other: leaving out the labels
  // that do not fit cannot part them then (a quick answer before every label is measured).
  bool FittingLabelsMeet(TCanvas* Canvas, const TTickLabels& Labels) const;
  // Whether neighbouring ticks' labels differ and each number reads back within half the
  // distance to its nearest labelled neighbour (a lone tick's: within half the range).
  bool LabelsTellApart(const TTickLabels& Labels) const;
  // Whether the labels keep apart and tell their ticks apart.
  bool LabelsKeepRules(TCanvas* Canvas, const TTickLabels& Labels) const;
  // Whether a label's cell, From up to To along the axis, lies within the control.
  bool CellFits(Integer From, Integer To) const;
  // Labels without those that do not fit within the control along the axis.
  TTickLabels FittingLabels(TCanvas* Canvas, const TTickLabels& Labels) const;
  // The labels on every n-th long tick, n the first of 1, 2, 5, 10, ... where they keep the
  // rules; else one tick's that read right, of the last count that labels any.
  TTickLabels ThinnedLabels(TCanvas* Canvas, const TLabelsOnEvery& LabelsOn) const;
  // The labels of the first tick among Labels whose labels that fit, alone, keep the rules;
  // none when no tick's do.
  TTickLabels LoneTicksLabels(TCanvas* Canvas, const TTickLabels& Labels) const;
  // Offers OnBeforeTickLabel and draws the labels of the Tick-th tick, those of Labels from
  // Next on that belong to it (Next moves past them); a tick without one offers an empty text.
  void DrawTickLabels(TCanvas* Canvas, Integer Base, const TTickLabels& Labels, size_t& Next,
                      size_t Tick, Integer p, Double v);
  void DrawLabel(TCanvas* Canvas, Integer Base, TTickLabel Label, Integer Lines);
  bool IsAutomaticLabel() const { return FDecPlaces == -2 || FDecPlaces == -3; }
  String NumberLabel(Double v, TLabelForm Form) const;
  // The number of a linear tick's label; the zero tick's v becomes exactly 0.
  String LinearNumber(Double& v, TLabelForm Form) const;
  // The labels of Form on the linear Ticks numbered in On (empty texts left out).
  TTickLabels LinearLabels(const std::vector<Double>& Ticks, const std::vector<size_t>& On,
                           TLabelForm Form) const;
  // Whether labels of Form on the linear Ticks numbered in On, those that fit, keep the rules
  // (with CheckLength none longer than 14 characters); Labels receives them.
  bool LabelsFit(TCanvas* Canvas, const std::vector<Double>& Ticks, TLabelForm Form,
                 const std::vector<size_t>& On, bool CheckLength, TTickLabels& Labels) const;
  TTickLabels PlanLinearLabels(TCanvas* Canvas, const std::vector<Double>& Ticks, Double Step,
                               Integer dp) const;
  // PlanLinearLabels' labels, taken from the drawing before where it planned from the same:
  // a repaint of an unchanged axis draws them without planning them again.
  TTickLabels LinearLabelPlan(TCanvas* Canvas, const std::vector<Double>& Ticks, Double Step,
                              Integer dp);
  // One linear tick's label: the shortest that reads within half the range and fits (with
  // ExponentOnly in the exponent form).
  TTickLabels ShortestReadableLabel(TCanvas* Canvas, const std::vector<Double>& Ticks,
                                    bool ExponentOnly) const;
  // The user text of the LabelNo-th tick; none past the last field.
  String UserLabel(Integer LabelNo) const;
  // The number of the label of a logarithmic tick at f times ten to the e.
  String LogNumber(Integer f, Integer e, Integer dp, bool Exponent) const;

  TScaleType FScaleType = sctXB;
  Double FRangeLow = 0;
  Double FRangeHigh = 100;
  bool FAxLog = false;
  Double FTransf_k = 1;
  Double FTransf_d = 0;
  Integer FMarginTop = 20, FMarginBottom = 20, FMarginLeft = 20, FMarginRight = 20;
  Integer FNumTicks = 3;
  Integer FTickCount = 0;
  std::vector<Double> FScaleTickPos;
  bool FShortTicks = true;
  Integer FDecPlaces = -2;
  TFigType FLabelType = ftNum;
  std::unique_ptr<TDTLabel> FDTFormat;
  String FUserTicktext;
  String FScaleInscript;
  String FUnitLabel;
  Integer FLblPosX = 4, FLblPosY = 4;
  TAlignment FLblAlign = taCenter;
  TScaleUnitAnchor FLblAnchor = uaSclTopLft;
  bool FDrawBaseLine = true;
  bool FTransparent = false;
  TColor FColorFG = clBlack;
  TColor FColorBG = clBtnFace;
  TFrameStyle FFrameStyle = fsLowered;
  TColorScheme FColorScheme = csBWG;
  TColor FColBlackLine = clBlack, FColGrayLine = 0x808080, FColWhiteLine = 0xFFFFFF;
  TMouseActMode FMouseAction = maNone;
  Integer FMAnchorX = 0, FMAnchorY = 0;
  Double FMAnchorWorldLow = 0, FMAnchorWorldHigh = 0;
  bool FLButtonWasDown = false;
  bool FIsHelper = false;
  TCanvas* FForeignCv = nullptr;
  Integer FForCvPosX = 0, FForCvPosY = 0;
  bool FSuppressPaint = true;
  // Per date/time drawing: the first tick, step and sub-step in days.
  struct TDateTimeState {
    Double First = 0, Step = 0, SubStep = 0;
  } FDt;
  // The extents of texts in the font they were measured in (everything of the font a text's
  // extent depends on), kept from drawing to drawing; emptied when the canvas font differs.
  struct TLabelExtents {
    String Name;
    int Height = 0, PixelsPerInch = 0;
    TFontStyles Style;
    std::unordered_map<String, TSize> Known;
  };
  mutable TLabelExtents FLabelExtents;
  // The last linear plan with everything it was made from: the ticks, the step and the
  // decimals with the settings, the transform and the size it read, as numbers (compared bit
  // for bit) and texts, and the canvas font it measured in.
  struct TLinearPlan {
    std::vector<Double> Numbers;
    std::vector<String> Texts;
    TTickLabels Labels;
    bool Valid = false;
  } FLinearPlan;
};
