// The drawing primitives: each appends one record to the display list and returns.
#include <algorithm>
#include <cmath>

#include "DOV_zodoza.h"

namespace {
// Scale from a radian angle to the integer Param1/Param2 of an arc record: 0.5 rad becomes
// 50000000, and because Arc clamps angles to ±π first, the result stays within ±314159265.
constexpr Double kArcUnitsPerRadian = 1e8;
// Upper bound for the 3D bar angle in Bar3D. An angle of 200 is stored as 180, and -5 as 0.
constexpr Integer kMaxBarAngle = 180;
}  // namespace

// Starts a record from the current drawing state (active layer, data colour, pen style, tag, line
// width). It appends nothing; each caller then sets the coordinates and the kind-specific Param
// fields.
TrcChartItem TCustomZOdoza::NewItem(TrcItem Kind, TCoordMode Mode) const {
  TrcChartItem it;
  it.ItemKind = Kind;
  it.Layer = FActiveLayer;
  it.ItemClass = RcClassDefault;
  it.Color = RcDataCol;
  it.PenStyle = RcPenStyle;
  it.Tag = FDataTag;
  it.LWid = RcLineWid;
  it.CoordMode = Mode;
  return it;
}

// Data items are always stored in world coordinates (they move with the ranges); only an
// annotation keeps the coordinate mode of the overload that made it.
void TCustomZOdoza::Store(TrcChartItem Item) {
  Item.CoordMode = StoredMode(Item.CoordMode);
  AppendItem(Item);
}

// Returns a reference to one of two member records that persist between calls: FKeptMark for
// tkMarkAt, FKeptLine for every other kind. It is rebuilt only when the drawing state differs from
// the record's, so repeated calls with unchanged settings only overwrite the coordinates.
TrcChartItem& TCustomZOdoza::KeptItem(TrcItem Kind, TCoordMode Mode) {
  TrcChartItem& it = Kind == tkMarkAt ? FKeptMark : FKeptLine;
  const TCoordMode mode = StoredMode(Mode);
  // Only a line record carries the fill colour; a mark is compared and built with fill 0.
  const TColor fill = Kind == tkLineto ? RcFillCol : 0;
  // These nine fields are those NewItem sets, plus FillColor. A field that NewItem starts setting
  // must be compared here too, or an outdated kept record would be appended with its old value.
  if (it.ItemKind != Kind || it.Layer != FActiveLayer || it.ItemClass != RcClassDefault ||
      it.Color != RcDataCol || it.PenStyle != RcPenStyle || it.Tag != FDataTag ||
      it.LWid != RcLineWid || it.CoordMode != mode || it.FillColor != fill) {
    // Rebuilding starts from NewItem, so fields set by earlier calls, such as a mark's Param3, are
    // not carried over.
    it = NewItem(Kind, mode);
    it.FillColor = fill;
  }
  return it;
}

// The world-coordinate mark reuses the kept record and hands it to AppendItem directly. Its mode
// already went through StoredMode in KeptItem, so Store is not needed.
void TCustomZOdoza::MarkAt(Double x, Double y, Byte mk) {
  TrcChartItem& it = KeptItem(tkMarkAt, cmAllWorld);
  it.x = x;
  it.y = y;
  if (it.Param3 != mk) it.Param3 = mk;  // unchanged, the kept record is only read
  AppendItem(it);
}

// The screen-coordinate mark builds a fresh record on each call instead of using the kept one.
void TCustomZOdoza::MarkAt(Integer x, Integer y, Byte mk) {
  TrcChartItem it = NewItem(tkMarkAt, cmAllScreen);
  it.x = x;
  it.y = y;
  it.Param3 = mk;
  Store(it);
}

// The lower and upper error lengths travel in x2/y2, the orientation in Param1 and the mark in
// Param3.
void TCustomZOdoza::MarkErrorBar(Double x, Double y, Double dlower, Double dupper, TOrientation Dir,
                                 Byte mk) {
  TrcChartItem it = NewItem(tkMarkEBar, cmAllWorld);
  it.x = x;
  it.y = y;
  it.x2 = dlower;
  it.y2 = dupper;
  it.Param1 = Dir;
  it.Param3 = mk;
  Store(it);
}

// The kind follows the pixel offset: dx = 0 and dy = 0 give tkText, while (0, 5) gives tkTextOfs.
// LWid is reused as the long-text reference: 0 means none, otherwise it is a 1-based index into
// the chosen table.
void TCustomZOdoza::TextIntern(Double x, Double y, Integer size, const String& txt, Integer dx,
                               Integer dy, TAlignment Alignment, TCoordMode Mode) {
  TrcChartItem it = NewItem(dx == 0 && dy == 0 ? tkText : tkTextOfs, Mode);
  it.x = x;
  it.y = y;
  it.x2 = dx;
  it.y2 = dy;
  it.FillColor = RcFillCol;
  it.SetText(txt);
  it.LWid = 0;
  // Annotation mode writes to the annotation table and counter; otherwise the chart data's table
  // and counter are used.
  TLongTextArray& table = FAnnoMode ? FLongTextsAnno : FData->LongTexts;
  Integer& used = FAnnoMode ? FNumLongTextsAnno : FData->NumLongTexts;
  // What the record's 8-bit characters cannot keep (more than 15 characters, or one beyond
  // Latin-1) goes to a long text.
  if (!TrcChartItem::KeepsWhole(txt) && used < kMaxLongTexts) {
    // Once the table holds kMaxLongTexts entries, LWid stays 0 and the record keeps only what
    // SetText stored.
    table[static_cast<size_t>(used)] = txt;
    // The pre-increment gives a 1-based index: the first long text goes to slot 0 and the record
    // gets LWid 1.
    it.LWid = ++used;
  }
  // Param1 holds the size, Param2 the text background style and Param3 the alignment.
  it.Param1 = size;
  it.Param2 = FTextBkStyle;
  it.Param3 = Alignment;
  Store(it);
}

// The coordinate types select the mode: two Doubles give world, two Integers give screen, and
// mixed types give one axis of each. All four overloads use FTextAlignment.
void TCustomZOdoza::Text(Double x, Double y, Integer size, const String& txt) {
  TextIntern(x, y, size, txt, 0, 0, FTextAlignment, cmAllWorld);
}
void TCustomZOdoza::Text(Integer x, Integer y, Integer size, const String& txt) {
  TextIntern(x, y, size, txt, 0, 0, FTextAlignment, cmAllScreen);
}
void TCustomZOdoza::Text(Double x, Integer y, Integer size, const String& txt) {
  TextIntern(x, y, size, txt, 0, 0, FTextAlignment, cmXWorldYScreen);
}
void TCustomZOdoza::Text(Integer x, Double y, Integer size, const String& txt) {
  TextIntern(x, y, size, txt, 0, 0, FTextAlignment, cmXScreenYWorld);
}
// The offset overload is always in world coordinates and takes its own alignment instead of
// FTextAlignment.
void TCustomZOdoza::Text(Double x, Double y, Integer size, const String& txt, Integer dx,
                         Integer dy, TAlignment Alignment) {
  TextIntern(x, y, size, txt, dx, dy, Alignment, cmAllWorld);
}

void TCustomZOdoza::MoveToIntern(Double x, Double y, TCoordMode Mode) {
  TrcChartItem it = NewItem(tkMoveTo, Mode);
  it.x = x;
  it.y = y;
  Store(it);
}

// Consecutive DrawTo calls under unchanged settings reuse the kept line record, rewriting only x
// and y before appending.
void TCustomZOdoza::DrawToIntern(Double x, Double y, TCoordMode Mode) {
  TrcChartItem& it = KeptItem(tkLineto, Mode);
  it.x = x;
  it.y = y;
  AppendItem(it);
}

// dx and dy are pixel offsets kept in x/y, although the record's mode says world.
void TCustomZOdoza::MoveToRelPix(Integer dx, Integer dy) {
  TrcChartItem it = NewItem(tkMoveRelPix, cmAllWorld);
  it.x = dx;
  it.y = dy;
  Store(it);
}

void TCustomZOdoza::DrawToRelPix(Integer dx, Integer dy) {
  TrcChartItem it = NewItem(tkLineRelPix, cmAllWorld);
  it.x = dx;
  it.y = dy;
  it.FillColor = RcFillCol;
  Store(it);
}

// Starts from the world point (x, y) and stores the pixel offset in x2/y2.
void TCustomZOdoza::DrawToRelPix(Double x, Double y, Integer dx, Integer dy) {
  TrcChartItem it = NewItem(tkLineRelPixOrig, cmAllWorld);
  it.x = x;
  it.y = y;
  it.x2 = dx;
  it.y2 = dy;
  it.FillColor = RcFillCol;
  Store(it);
}

void TCustomZOdoza::CursorIntern(TrcItem Kind, Double v, TCoordMode Mode) {
  TrcChartItem it = NewItem(Kind, Mode);
  (Kind == tkCursorVert ? it.x : it.y) = v;
  it.FillColor = RcFillCol;
  Store(it);
}

// Shared by all two-point kinds; only tkRect takes the transparency setting.
void TCustomZOdoza::TwoPoint(TrcItem Kind, Double x1, Double y1, Double x2, Double y2,
                             TCoordMode Mode) {
  TrcChartItem it = NewItem(Kind, Mode);
  it.x = x1;
  it.y = y1;
  it.x2 = x2;
  it.y2 = y2;
  it.FillColor = RcFillCol;
  if (Kind == tkRect) it.Transp = FTranspItems;
  Store(it);
}

void TCustomZOdoza::LineOffset(Double x1, Double y1, Double x2, Double y2, Integer dx, Integer dy) {
  TrcChartItem it = NewItem(tkLineOffs, cmAllWorld);
  it.x = x1;
  it.y = y1;
  it.x2 = x2;
  it.y2 = y2;
  // The pixel shift of the line goes in Param1/Param2, separate from the world end points.
  it.Param1 = dx;
  it.Param2 = dy;
  it.FillColor = RcFillCol;
  Store(it);
}

void TCustomZOdoza::RectangleRelPix(Double centx, Double centy, Integer dx, Integer dy) {
  TrcChartItem it = NewItem(tkRectRelPix, cmAllWorld);
  it.x = centx;
  it.y = centy;
  // The pixel sizes are kept in Param1/Param2 around the world centre held in x/y.
  it.Param1 = dx;
  it.Param2 = dy;
  it.FillColor = RcFillCol;
  it.Transp = FTranspItems;
  Store(it);
}

void TCustomZOdoza::RectFrameIntern(Double x1, Double y1, Double x2, Double y2, TFrameStyle Style,
                                    TColor Shadow, TColor HiLight, TCoordMode Mode) {
  TrcChartItem it = NewItem(tkRectFrame, Mode);
  it.x = x1;
  it.y = y1;
  it.x2 = x2;
  it.y2 = y2;
  it.FillColor = RcFillCol;
  // A frame record always has line width 1, whatever RcLineWid is.
  it.LWid = 1;
  it.FrameStyle = static_cast<Byte>(Style);
  it.ShadowColor = Shadow;
  it.HiLightColor = HiLight;
  Store(it);
}

void TCustomZOdoza::Bar3D(Double llx, Double lly, Double urx, Double ury, Integer Depth,
                          Integer Angle) {
  TrcChartItem it = NewItem(tk3DBar, cmAllWorld);
  it.x = llx;
  it.y = lly;
  it.x2 = urx;
  it.y2 = ury;
  it.FillColor = RcFillCol;
  // The angle is clamped to 0..kMaxBarAngle and the depth is stored unchanged.
  it.Param1 = std::clamp(Angle, 0, kMaxBarAngle);
  it.Param2 = Depth;
  Store(it);
}

void TCustomZOdoza::Ellipse(Double cx, Double cy, Double HorizAxLeng, Double VertAxLeng) {
  TrcChartItem it = NewItem(tkEllipse, cmAllWorld);
  it.x = cx;
  it.y = cy;
  it.x2 = HorizAxLeng;
  it.y2 = VertAxLeng;
  it.FillColor = RcFillCol;
  it.Transp = FTranspItems;
  Store(it);
}

void TCustomZOdoza::Arc(Double cx, Double cy, Double HorizAxLeng, Double VertAxLeng, Double Angle1,
                        Double Angle2) {
  TrcChartItem it = NewItem(tkArc, cmAllWorld);
  it.x = cx;
  it.y = cy;
  it.x2 = HorizAxLeng;
  it.y2 = VertAxLeng;
  it.FillColor = RcFillCol;
  it.Transp = FTranspItems;
  // A NaN angle counts as 0 (it has no pixel direction).
  const auto units = [](Double a) {
    if (!(a == a)) a = 0;
    // The angle is clamped to [-π, π] and then scaled: 4.0 becomes π, giving 314159265, and -0.25
    // gives -25000000.
    return static_cast<Integer>(std::nearbyint(std::clamp(a, -M_PI, M_PI) * kArcUnitsPerRadian));
  };
  it.Param1 = units(Angle1);
  it.Param2 = units(Angle2);
  Store(it);
}

void TCustomZOdoza::ArrowIntern(TrcItem Kind, Double x1, Double y1, Double x2, Double y2,
                                Integer HeadSize, TCoordMode Mode) {
  TrcChartItem it = NewItem(Kind, Mode);
  it.x = x1;
  it.y = y1;
  it.x2 = x2;
  it.y2 = y2;
  it.FillColor = RcFillCol;
  it.Transp = FTranspItems;
  // The caller picks the arrow kind; the head size goes in Param1.
  it.Param1 = HeadSize;
  Store(it);
}
