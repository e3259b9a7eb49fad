// The chart model: axis settings and their mirroring, layer coupling, the display list, the
// world/pixel transforms, and the chart's life cycle (defaults, size, zoom history, layers,
// repaint batching). Tests that use the margins the constructor sets (50/10/16/32) say so; a
// new chart carries 50/20/20/40 from its standard layout.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <tuple>
#include <iterator>
#include <limits>
#include <vector>

#include "DOV_sdlcolors.h"
#include "DOV_zodoza.h"
#include "PeakMemory.h"

namespace {

// A chart whose paints are counted (every paint draws the axes once).
struct Chart {
  TCustomZOdoza c{nullptr};
  int paints = 0;
  Chart() {
    c.OnScalesRendered = [this](TObject*, TCanvas*, Integer, Integer) { ++paints; };
  }
  // The margins the constructor sets, which several transform figures assume.
  void ConstructorMargins() {
    c.SetLRim(50);
    c.SetRRim(10);
    c.SetTRim(16);
    c.SetBRim(32);
  }
  void SetRangeX(Integer Layer, Double Lo, Double Hi) {
    c.ForceRange(Layer, Lo, c.GetScalePropsY(Layer)->RangeLow(), Hi,
                 c.GetScalePropsY(Layer)->RangeHigh());
  }
  void SetRangeY(Integer Layer, Double Lo, Double Hi) {
    c.ForceRange(Layer, c.GetScalePropsX(Layer)->RangeLow(), Lo,
                 c.GetScalePropsX(Layer)->RangeHigh(), Hi);
  }
  TPoint Pixel(Integer Layer, Double x, Double y) const {
    Integer px = 0, py = 0;
    c.R2M(Layer, x, y, px, py);
    return Point(px, py);
  }
};

TrcChartItem Item(TrcItem Kind, Double x, Double y, Double x2 = 0, Double y2 = 0,
                  Integer Layer = 1) {
  TrcChartItem it;
  it.ItemKind = Kind;
  it.x = x;
  it.y = y;
  it.x2 = x2;
  it.y2 = y2;
  it.Layer = Layer;
  return it;
}

String ErrorOf(const std::function<void()>& Code) {
  try {
    Code();
  } catch (const ESDLZOdozaError& e) {
    return e.Message;
  }
  return "(no error)";
}

}  // namespace

// ---- axis settings ---------------------------------------------------------------------------
TEST(ScaleProps, RangeEndsKeepTheMinimumSpan) {
  TScalePropsHoriz p;
  int changes = 0;
  p.OnChange = [&](TObject*) { ++changes; };
  p.SetRangeLow(0.5);
  EXPECT_EQ(p.RangeLow(), 0.5);
  EXPECT_EQ(p.RangeHigh(), 1);
  p.SetRangeLow(1);
  EXPECT_EQ(p.RangeLow(), 1);
  EXPECT_EQ(p.RangeHigh(), 1 + 1e-10);
  EXPECT_EQ(changes, 2);

  TScalePropsVert log;
  log.SetRangeHigh(10);
  log.SetRangeLow(1);
  log.SetLogAx(true);
  changes = 0;
  log.OnChange = [&](TObject*) { ++changes; };
  log.SetRangeHigh(1e-200);  // no logarithm: refused, still reported
  EXPECT_EQ(log.RangeHigh(), 10);
  EXPECT_EQ(changes, 1);
}

TEST(ScaleProps, MinRangeRecentresANarrowSpan) {
  TScalePropsHoriz p;
  p.SetRangeHigh(5);
  p.SetRangeLow(4);
  int changes = 0;
  p.OnChange = [&](TObject*) { ++changes; };
  p.SetMinRngDiff(0.5);
  EXPECT_EQ(p.MinRange(), 0.5);
  EXPECT_EQ(p.RangeLow(), 4);
  EXPECT_EQ(changes, 1);
  p.SetMinRngDiff(2);
  EXPECT_EQ(p.RangeLow(), 3.5);
  EXPECT_EQ(p.RangeHigh(), 5.5);
  EXPECT_EQ(changes, 2);
  p.SetMinRngDiff(1e-101);
  EXPECT_EQ(p.MinRange(), 2);
  // A reversed span keeps its direction.
  p.SetMinRngDiff(1e-10);
  p.SetRangeLow(6);
  p.SetMinRngDiff(4);
  EXPECT_EQ(p.RangeLow(), 7.75);
  EXPECT_EQ(p.RangeHigh(), 3.75);
}

TEST(ScaleProps, LabelTypesDecimalsLocationsAndCopies) {
  TScalePropsVert p;
  p.SetRangeLow(1);
  p.SetRangeHigh(10);
  p.SetLogAx(true);
  p.SetLabelType(ftDateTime);
  EXPECT_FALSE(p.Logarithmic());
  p.SetLabelType(ftTime);
  EXPECT_EQ(p.DecPlaces(), 4);
  p.SetDecPlaces(20);
  EXPECT_EQ(p.DecPlaces(), 12);
  p.SetDecPlaces(-9);
  EXPECT_EQ(p.DecPlaces(), -3);
  p.SetScaleLoc(slRight);
  EXPECT_EQ(p.ScaleType(), sctYL);
  p.SetScaleLoc(slLeft);
  EXPECT_EQ(p.ScaleType(), sctYR);
  p.SetScalePos(50);
  TScalePropsHoriz h;
  h.SetScaleLoc(slTop);
  EXPECT_EQ(h.ScaleType(), sctXB);
  h.SetScalePos(30);
  EXPECT_EQ(h.ScalePos(), 30);

  p.SetMouseAction(maPan);
  p.SetCaption("volts");
  TScalePropsVert q;
  q.Assign(&p);
  EXPECT_EQ(q.Caption(), "volts");
  EXPECT_EQ(q.ScalePos(), 50);
  EXPECT_EQ(q.ScaleType(), sctYR);
  EXPECT_EQ(q.MouseAction(), maNone);
  EXPECT_EQ(q.ScaleLocation(), slLeft);
}

TEST(JointLayers, RulesAndMessages) {
  Chart ch;
  TJointLayers* j = ch.c.JointLayers();
  ch.SetRangeX(1, -5, 5);
  int changes = 0;
  j->OnChange = [&](TObject*) { ++changes; };
  j->SetControlledLayerX(3, 1);
  EXPECT_EQ(j->GetControlledLayerX(3), 1);
  EXPECT_EQ(ch.c.GetScalePropsX(3)->RangeLow(), -5);
  EXPECT_EQ(ch.c.GetScalePropsX(3)->RangeHigh(), 5);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(ErrorOf([&] { j->SetControlledLayerX(1, 2); }),
            "Layer 1 is joined by other layers (3)");
  EXPECT_EQ(ErrorOf([&] { j->SetControlledLayerX(5, 3); }),
            "Destination layer 3 is already joined");
  EXPECT_EQ(ErrorOf([&] { j->SetControlledLayerX(5, 17); }),
            "Destination layer 17 is out of range");
  j->SetControlledLayerX(4, 1);
  EXPECT_EQ(ErrorOf([&] { j->SetControlledLayerX(1, 6); }),
            "Layer 1 is joined by other layers (3, 4)");
  // A master's range change reaches its followers through the axis synchronisation.
  ch.c.Scale1X()->SetRangeHigh(50);
  EXPECT_EQ(ch.c.GetScalePropsX(3)->RangeHigh(), 50);
  EXPECT_EQ(ch.c.GetScalePropsY(3)->RangeHigh(), 1);  // Y is not joined
  j->SetControlledLayerX(3, 3);
  EXPECT_EQ(changes, 2);  // freeing a layer sends nothing
  EXPECT_EQ(j->GetControlledLayerX(3), 3);
}

TEST(BakGndImg, NameKeepsItsPathOnlyWhenAsked) {
  TBakGndImg b(nullptr);
  b.SetName("c:\\pics\\a.bmp");
  EXPECT_EQ(b.Name(), "a.bmp");
  b.SetIncldPath(true);
  b.SetName("/pics/b.png");
  EXPECT_EQ(b.Name(), "/pics/b.png");
  b.SetIncldPath(false);
  EXPECT_EQ(b.Name(), "b.png");
  EXPECT_EQ(b.AreaColor(), 0xDDDDDD);
  EXPECT_EQ(b.FillMode(), bfStretch);
}

// ---- display list ----------------------------------------------------------------------------
TEST(DisplayList, RecordLayoutAndShortText) {
  TrcChartItem it;
  it.SetText("a text longer than fifteen");
  EXPECT_EQ(it.Text(), "a text longer t");
  EXPECT_EQ(it.TextLength, 15);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&it);
  EXPECT_EQ(bytes[70], 15);
  EXPECT_EQ(bytes[71], 'a');
  EXPECT_EQ(bytes[64], 1);                               // Layer 1, little-endian
  it.SetText("Gr\u00fc\u00dfe aus K\u00f6ln am Rhein");  // one byte per character
  EXPECT_EQ(it.TextLength, 15);
  EXPECT_EQ(static_cast<unsigned char>(it.TextChars[2]), 0xFC);
  EXPECT_EQ(it.Text(), "Gr\u00fc\u00dfe aus K\u00f6ln ");
}

TEST(DisplayList, GrowsInAllocSizeStepsAndCounts) {
  Chart ch;
  EXPECT_EQ(ch.c.NumItems(), 0);
  EXPECT_EQ(ch.c.GetItemCount(tkNone), 1);
  ch.c.AppendItem(Item(tkMarkAt, 1, 2));
  EXPECT_EQ(ch.c.NumAllocData(), 1000);
  for (int i = 1; i < 1000; ++i) ch.c.AppendItem(Item(tkLineto, i, i));
  EXPECT_EQ(ch.c.NumAllocData(), 1000);
  ch.c.AppendItem(Item(tkLineto, 0, 0));
  EXPECT_EQ(ch.c.NumAllocData(), 2000);
  EXPECT_EQ(ch.c.NumItems(), 1001);
  EXPECT_EQ(ch.c.GetItemCount(tkLineto), 1000);
  EXPECT_EQ(ch.c.GetItemCount(tkMarkAt), 1);
  ch.c.SetAllocSize(0);
  ch.c.SetAllocSize(1000001);
  EXPECT_EQ(ch.c.AllocSize(), 1000);
  ch.c.SetAnnoMode(true);
  ch.c.AppendItem(Item(tkLine, 0, 0, 1, 1));
  EXPECT_EQ(ch.c.NumAnnos(), 1);
  EXPECT_EQ(ch.c.GetItemCount(tkLine), 0);  // annotations are not counted
  ch.c.ClearGraf();
  EXPECT_EQ(ch.c.NumItems(), 0);
  EXPECT_EQ(ch.c.NumAllocData(), 0);
  EXPECT_EQ(ch.c.GetItemCount(tkNone), 0);
  EXPECT_EQ(ch.c.NumAnnos(), 1);
}

// Long lists outgrow their storage many times (past the size where large storage is handled
// apart): every record must survive each move, and the logical size still grows in AllocSize
// steps whatever the storage below it does.
TEST(DisplayList, LongListsKeepEveryRecordAndAllocSizeSteps) {
  struct Case {
    Integer allocSize;
    int items;
  };
  for (const Case k : {Case{1, 1500}, Case{7, 100003}, Case{1000, 200000}, Case{65536, 131073}}) {
    SCOPED_TRACE(k.allocSize);
    Chart ch;
    ch.c.SetAllocSize(k.allocSize);
    for (int i = 0; i < k.items; ++i)
      ch.c.AppendItem(Item(i % 2 == 0 ? tkLineto : tkMarkAt, i, -i));
    EXPECT_EQ(ch.c.NumItems(), k.items);
    EXPECT_EQ(ch.c.NumAllocData(), (k.items + k.allocSize - 1) / k.allocSize * k.allocSize);
    EXPECT_EQ(ch.c.GetItemCount(tkLineto), (k.items + 1) / 2);
    int wrong = 0;
    for (int i = 0; i < k.items; ++i) {
      const TrcChartItem it = ch.c.GetChartItem(i);
      if (it.x != i || it.y != -i || it.ItemKind != (i % 2 == 0 ? tkLineto : tkMarkAt)) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
  }
}

// However it grows (any AllocSize, past the size where large storage is handled apart), a list
// never holds its records twice while it grows: from some 8 MB on, the process's peak above where
// it stood grows by the new records alone, whole (beside a tenth of the list for the index and
// the heap, and two huge pages a touch may fault in whole), and the records stay. Under the address sanitizer the peak tells
// nothing (PeakMemory.h): only the records are looked at, on shorter lists.
RC_GTEST_PROP(DisplayList, AGrowingListNeverHoldsTwoCopies, ()) {
  const Integer allocSize = *rc::gen::element(1, 7, 1000, 4096, 65536);
  const int scale = peak_memory::kShadowMemory ? 10 : 1;
  const int from = 80000 / scale, items = *rc::gen::inRange(from, 2 * from + 10000 / scale);
  Chart ch;
  ch.c.SetAllocSize(allocSize);
  const auto Append = [&](int i) {
    ch.c.AppendItem(Item(i % 2 == 0 ? tkLineto : tkMarkAt, i, -i));
  };
  int i = 0;
  for (; i < from; ++i) Append(i);
  const double before = static_cast<double>(ch.c.NumItems()) * sizeof(TrcChartItem);
  peak_memory::TPeakAbove peak;
  for (; i < items; ++i) Append(i);
  const double after = static_cast<double>(ch.c.NumItems()) * sizeof(TrcChartItem);
  if (peak.Measured())
    RC_ASSERT(static_cast<double>(peak.Bytes()) <= after - before + 0.1 * after + (4 << 20));
  for (const int k : {0, from - 1, items / 2, items - 1}) {
    const TrcChartItem it = ch.c.GetChartItem(k);
    RC_ASSERT(it.x == k);
    RC_ASSERT(it.y == -k);
  }
}

// Each line point and mark a chart stores carries the drawing state set last before it (kind,
// point, layer, class, colour, pen, tag, fill colour for a line point, mark code; world
// coordinates for data, the call's own in an annotation), however the state changes between
// many points drawn in a row.
RC_GTEST_PROP(DisplayList, EveryPointStoredCarriesTheStateSetBeforeIt, ()) {
  Chart ch;
  struct State {
    Integer Layer = 1, Width = 1, Tag = 0;
    Byte Class = 0;
    TColor Color = 0, Fill = 0;
    TPenStyle Style = psSolid;
    bool Anno = false;
  } st;
  st.Layer = ch.c.ActiveLayer();
  st.Width = ch.c.LineWidth();
  st.Tag = ch.c.DataTag();
  st.Class = ch.c.ClassDefault();
  st.Color = ch.c.DataColor();
  st.Fill = ch.c.FillColor();
  st.Style = ch.c.PenStyle();
  const int steps = *rc::gen::inRange(1, 400);
  for (int i = 0; i < steps; ++i) {
    switch (*rc::gen::element(0, 0, 0, 0, 0, 1, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9)) {
      case 0: case 1: {  // a line point or a mark, in world coordinates or in pixels
        const bool mark = *rc::gen::inRange(0, 3) == 0, pixels = *rc::gen::inRange(0, 4) == 0;
        const Double x = *rc::gen::inRange(-1000, 1000) / 8.0, y = *rc::gen::inRange(-1000, 1000) / 8.0;
        const Byte code = static_cast<Byte>(*rc::gen::inRange(0, 60));
        if (mark && pixels) ch.c.MarkAt(static_cast<Integer>(x), static_cast<Integer>(y), code);
        else if (mark) ch.c.MarkAt(x, y, code);
        else if (pixels) ch.c.DrawTo(static_cast<Integer>(x), static_cast<Integer>(y));
        else ch.c.DrawTo(x, y);
        const TrcChartItem it = st.Anno ? ch.c.GetAnnoItem(ch.c.NumAnnos() - 1)
                                        : ch.c.GetChartItem(ch.c.NumItems() - 1);
        RC_ASSERT(it.ItemKind == (mark ? tkMarkAt : tkLineto));
        RC_ASSERT(it.x == (pixels ? static_cast<Integer>(x) : x));
        RC_ASSERT(it.y == (pixels ? static_cast<Integer>(y) : y));
        RC_ASSERT(it.Layer == st.Layer);
        RC_ASSERT(it.ItemClass == st.Class);
        RC_ASSERT(it.Color == st.Color);
        RC_ASSERT(it.PenStyle == st.Style);
        RC_ASSERT(it.LWid == st.Width);
        RC_ASSERT(it.Tag == st.Tag);
        RC_ASSERT(it.FillColor == (mark ? 0 : st.Fill));
        RC_ASSERT(it.Param3 == (mark ? code : 0));
        RC_ASSERT(it.CoordMode == (st.Anno && pixels ? cmAllScreen : cmAllWorld));
        break;
      }
      case 2: ch.c.SetActiveLayer(st.Layer = *rc::gen::inRange(1, kNumLayers + 1)); break;
      case 3: ch.c.SetLineWid(st.Width = *rc::gen::inRange(1, 6)); break;
      case 4: ch.c.SetDataTag(st.Tag = *rc::gen::inRange(-5, 5)); break;
      case 5: ch.c.SetClassDefault(st.Class = static_cast<Byte>(*rc::gen::inRange(0, 255))); break;
      case 6: ch.c.SetDataCol(st.Color = *rc::gen::element<TColor>(0, 0x0000FF, 0x00FF00, 0xFFFFFF)); break;
      case 7: ch.c.SetFillCol(st.Fill = *rc::gen::element<TColor>(0, 0x0000FF, 0x808080)); break;
      case 8: ch.c.SetPenStyle(st.Style = *rc::gen::element(psSolid, psDash, psDot, psDashDot)); break;
      default: ch.c.SetAnnoMode(st.Anno = !st.Anno); break;
    }
  }
}

TEST(DisplayList, AccessorsIgnoreIndexesOutsideTheList) {
  Chart ch;
  ch.c.AppendItem(Item(tkMarkAt, 1, 2));
  EXPECT_EQ(ch.c.GetChartItem(-1).ItemKind, tkNone);
  EXPECT_EQ(ch.c.GetChartItem(1).ItemKind, tkNone);
  EXPECT_EQ(ch.c.GetAnnoItem(0).ItemKind, tkNone);
  ch.c.SetChartItem(1, Item(tkLine, 9, 9));
  ch.c.ScaleItem(1, 2, 0, 2, 0);
  ch.c.ScaleItem(-1, 2, 0, 2, 0);
  EXPECT_EQ(ch.c.GetChartItem(0).x, 1);
  ch.c.ScaleItem(0, 2, 1, 3, 0);
  EXPECT_EQ(ch.c.GetChartItem(0).x, 3);
  EXPECT_EQ(ch.c.GetChartItem(0).y, 6);
  EXPECT_EQ(ch.c.GetMTracePoint(0).Flag, 0xFFFF);
  EXPECT_EQ(ch.c.GetMTracePoint(1).Flag, 0xFFFF);
}

TEST(DisplayList, LongTexts) {
  Chart ch;
  ch.c.AppendItem(Item(tkText, 0, 0));
  ch.c.SetDataLongText(0, "sixteen chars ok");
  EXPECT_EQ(ch.c.GetChartItem(0).Text(), "sixteen chars o");
  EXPECT_EQ(ch.c.GetChartItem(0).LWid, 1);
  EXPECT_EQ(ch.c.GetDataLongText(0), "sixteen chars ok");
  ch.c.SetDataLongText(0, "short");
  EXPECT_EQ(ch.c.GetChartItem(0).LWid, 0);
  EXPECT_EQ(ch.c.GetDataLongText(0), "short");
  // Entry 1 stays in use (no longer referenced); 49 more fill the table, then a long text
  // keeps only 15 characters.
  for (int i = 1; i <= 50; ++i) {
    ch.c.AppendItem(Item(tkTextOfs, 0, 0));
    ch.c.SetDataLongText(i, "long text number " + std::to_string(i));
  }
  EXPECT_EQ(ch.c.GetDataLongText(49), "long text number 49");
  EXPECT_EQ(ch.c.GetChartItem(49).LWid, 50);
  EXPECT_EQ(ch.c.GetDataLongText(50), "long text numbe");
  ch.c.AppendItem(Item(tkLine, 0, 0));
  ch.c.SetDataLongText(51, "not a text item at all");
  EXPECT_EQ(ch.c.GetDataLongText(51), "");
}

TEST(DisplayList, SearchesAndCounts) {
  Chart ch;
  EXPECT_EQ(ch.c.SearchDataItem(0, 0, 0, 255, tkEverything), -1);
  TrcChartItem a = Item(tkMarkAt, 0, 0);
  a.ItemClass = 3;
  a.Tag = 0x12;
  ch.c.AppendItem(a);
  ch.c.AppendItem(Item(tkLine, 0, 0, 1, 1, 4));
  EXPECT_EQ(ch.c.SearchDataItem(0, 0, 0, 255, tkEverything), 0);
  EXPECT_EQ(ch.c.SearchDataItem(1, 0, 0, 255, tkEverything), 1);
  EXPECT_EQ(ch.c.SearchDataItem(-1, 0, 0, 255, tkEverything), -1);
  EXPECT_EQ(ch.c.SearchDataItem(0, 0x02, 0x0F, 255, tkEverything), 0);
  EXPECT_EQ(ch.c.SearchDataItem(0, 0x03, 0x0F, 255, tkEverything), -1);
  EXPECT_EQ(ch.c.SearchDataItem(0, 0, 0, 3, tkLine), -1);
  EXPECT_EQ(ch.c.FindUsedLayers(), (1u << 1) | (1u << 4));
  ch.c.SetAnnoMode(true);
  ch.c.AppendItem(a);
  ch.c.AppendItem(Item(tkLine, 0, 0));
  EXPECT_EQ(ch.c.CountAnnoByClass({3, 3}), 2);
  EXPECT_EQ(ch.c.CountAnnoByClass({}), 0);
  EXPECT_EQ(ch.c.CountAnnos(0, 0, 255, tkLine), 1);
  EXPECT_EQ(ch.c.SearchAnnoItem(0, 0, 0, 0, tkEverything), 1);
}

TEST(DisplayList, ExtentsAndMinMax) {
  Chart ch;
  Double x0, y0, x1, y1;
  ch.c.LLCalcExtents(1, 10, 0, x0, y0, x1, y1);
  EXPECT_EQ(x0, 0);  // no item: all 0
  EXPECT_EQ(y1, 0);
  ch.c.AppendItem(Item(tkMarkAt, 2, 5));
  ch.c.LLCalcExtents(1, 10, 0, x0, y0, x1, y1);
  EXPECT_EQ(x0, 2);
  EXPECT_EQ(x1, 2);
  EXPECT_EQ(y0, 5);
  EXPECT_EQ(y1, 5);
  ch.c.LLCalcExtents(1, 10, 10, x0, y0, x1, y1);
  EXPECT_DOUBLE_EQ(x0, 1.8);
  EXPECT_DOUBLE_EQ(x1, 2.2);
  EXPECT_DOUBLE_EQ(y0, 4.5);
  EXPECT_DOUBLE_EQ(y1, 5.5);

  ch.c.AppendItem(Item(tkMarkAt, 1, 1, 0, 0, 2));
  ch.c.AppendItem(Item(tkLine, 10, 100, 100, 10, 2));
  ch.c.AppendItem(Item(tkLineRelPix, 1e6, 1e6, 0, 0, 2));  // pixel offsets never count
  ch.SetRangeX(2, 1, 100);
  ch.SetRangeY(2, 1, 100);
  ch.c.GetScalePropsX(2)->SetLogAx(true);
  ch.c.GetScalePropsY(2)->SetLogAx(true);
  ch.c.LLCalcExtents(2, 10, 0, x0, y0, x1, y1);
  EXPECT_NEAR(std::log10(x0), -0.2, 1e-12);
  EXPECT_NEAR(std::log10(x1), 2.2, 1e-12);

  ch.c.AppendItem(Item(tkEllipse, 0, 0, 3, 4, 3));
  ch.c.LLCalcExtents(3, 0, 0, x0, y0, x1, y1);
  EXPECT_EQ(x0, -3);
  EXPECT_EQ(y1, 4);

  ch.c.LLCalcMinMax(0, 50, 50, 60, 60, x0, y0, x1, y1);
  EXPECT_EQ(x0, 1.7e308);  // nothing inside the window
  EXPECT_EQ(x1, -1.7e308);
  ch.c.LLCalcMinMax(0, 0, 0, 1000, 1000, x0, y0, x1, y1);  // every layer, strictly inside
  EXPECT_EQ(x0, 1);
  EXPECT_EQ(x1, 100);
  EXPECT_EQ(y0, 1);
  EXPECT_EQ(y1, 100);
}

// ---- transforms (constructor margins 50/10/16/32, 280 x 200) ---------------------------------
TEST(ChartTransform, LinearReversedAndLogarithmicAxes) {
  Chart ch;
  ch.ConstructorMargins();
  ch.SetRangeX(1, 0, 10);
  ch.SetRangeY(1, 0, 1);
  EXPECT_EQ(ch.Pixel(1, 0, 0), Point(50, 168));
  EXPECT_EQ(ch.Pixel(1, 10, 1), Point(270, 16));
  EXPECT_EQ(ch.Pixel(1, 1e300, 0).X, 2147483647);
  EXPECT_EQ(ch.Pixel(0, 10, 1), ch.Pixel(1, 10, 1));  // layer 0 is taken as 1
  ch.SetRangeX(16, 0, 100);
  EXPECT_EQ(ch.Pixel(17, 100, 0), ch.Pixel(16, 100, 0));
  for (Integer px = 50; px <= 270; px += 37) {
    Double x, y;
    ch.c.M2R(1, px, 100, x, y);
    const TPoint back = ch.Pixel(1, x, y);
    EXPECT_EQ(back, Point(px, 100));
  }
  ch.SetRangeX(1, 10, 0);
  EXPECT_EQ(ch.Pixel(1, 10, 0).X, 50);
  EXPECT_EQ(ch.Pixel(1, 0, 0).X, 270);

  ch.SetRangeX(2, 1, 100);
  ch.c.GetScalePropsX(2)->SetLogAx(true);
  EXPECT_EQ(ch.Pixel(2, 10, 0).X, 160);
  EXPECT_EQ(ch.Pixel(2, 0, 0).X, 0);
  Double kx, dx, ky, dy;
  ch.c.GetTransformParams(1, kx, dx, ky, dy);
  EXPECT_DOUBLE_EQ(kx, -22);
  EXPECT_DOUBLE_EQ(ky, -152);
}

// The switch is refused, and the axis stays linear: the chart goes on as before, painting too.
TEST(ChartTransform, LogarithmicAxisWithoutPositiveEndsIsRefused) {
  Chart ch;
  EXPECT_EQ(ErrorOf([&] { ch.c.GetScalePropsX(3)->SetLogAx(true); }), "(no error)");
  EXPECT_FALSE(ch.c.GetScalePropsX(3)->Logarithmic());
  EXPECT_FALSE(ch.c.HelperScaleX(3)->Logarithmic());
  EXPECT_NO_THROW(ch.c.AdjustScaling());
  EXPECT_NO_THROW(ch.c.GetScalePropsX(3)->SetDecPlaces(2));
}

// Whatever changed last (a range, an axis kind, the margins, the size, a copy of another chart,
// a refused logarithmic axis), every layer's range ends land on the data area's edges.
TEST(ChartTransform, RangeEndsMeetTheDataAreaAfterEveryKindOfChange) {
  Chart ch, other;
  other.c.SetBounds(0, 0, 420, 230);  // the margins and shadow the copy will find, another size
  other.c.SetLRim(80);
  other.c.SetF3DRim(6);
  other.SetRangeX(1, -3, 3);
  other.SetRangeY(4, 10, 20);
  const auto LogX = [&](Integer Layer, bool On) {
    return ErrorOf([&] { ch.c.GetScalePropsX(Layer)->SetLogAx(On); });
  };
  const struct {
    const char* what;
    std::function<void()> change;
  } steps[] = {
      {"ranges", [&] { ch.SetRangeX(1, 0, 10), ch.SetRangeY(2, -5, 5); }},
      {"the same ranges again", [&] { ch.SetRangeX(1, 0, 10), ch.SetRangeY(2, -5, 5); }},
      {"a wider left margin", [&] { ch.c.SetLRim(80); }},
      {"a shadow", [&] { ch.c.SetF3DRim(6); }},
      {"a new size", [&] { ch.c.SetBounds(0, 0, 500, 300); }},
      {"a logarithmic axis", [&] { ch.SetRangeX(2, 1, 1000), LogX(2, true); }},
      {"a linear one with the same range", [&] { LogX(2, false); }},
      {"a copy of a chart of another size", [&] { ch.c.Assign(&other.c); }},
      {"a logarithmic axis over zero and new margins",
       [&] {
         EXPECT_EQ(LogX(3, true), "(no error)");
         EXPECT_FALSE(ch.c.GetScalePropsX(3)->Logarithmic());
         EXPECT_EQ(ErrorOf([&] { ch.c.SetTRim(30); }), "(no error)");
       }},
      {"a reversed range", [&] { ch.SetRangeX(5, 8, -8); }},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    const TCustomZOdoza& c = ch.c;
    const TPoint low = Point(c.LRim(), c.Height() - c.BRim() - c.ShadowWidth());
    const TPoint high = Point(c.Width() - c.RRim() - c.ShadowWidth(), c.TRim());
    for (Integer n = 1; n <= 16; ++n) {
      SCOPED_TRACE(n);
      const TScaleProps* px = c.GetScalePropsX(n);
      const TScaleProps* py = c.GetScalePropsY(n);
      EXPECT_EQ(ch.Pixel(n, px->RangeLow(), py->RangeLow()), low);
      EXPECT_EQ(ch.Pixel(n, px->RangeHigh(), py->RangeHigh()), high);
    }
  }
}

TEST(ChartTransform, PixelClampAndZeroFactor) {
  Integer x = 40000, y = -50000;
  EXPECT_TRUE(ZOdozaMath::ClampPixelPair(x, y));
  EXPECT_EQ(x, 30000);
  EXPECT_EQ(y, -30000);
  EXPECT_FALSE(ZOdozaMath::ClampPixelPair(x, y));
  EXPECT_EQ(ZOdozaMath::RoundUp(2.2), 3);
  EXPECT_EQ(ZOdozaMath::RoundDown(2.7), 2);
  EXPECT_EQ(ZOdozaMath::RoundUp(2.5), 3);
  Chart ch;
  ch.SetRangeX(1, 3, 7);
  ch.c.SetLRim(400);  // margins wider than the control: no data area
  Double wx = 0, wy = 0;
  ch.c.M2R(1, 10, 10, wx, wy);
  EXPECT_EQ(wx, 3);  // the range's low end, never a division by zero
  EXPECT_EQ(ch.Pixel(1, 5, 0).X, 140);
}

// Drawing many points takes an axis' pixels from double arithmetic where they lie clearly away
// from a half pixel (TPixelAxis): on any axis (linear or logarithmic, either way round, near zero
// or far from it, of any size) each is R2M's pixel, at half pixels and a few steps beside them,
// inside the range and far beyond it. So is a pixel found among the spans of values kept for
// pixels met (SpanPixel), at their ends and a step beyond them too.
RC_GTEST_PROP(ChartTransform, FastPixelsAreTheExactOnesOnEveryAxis, ()) {
  Chart ch;
  const int w = *rc::gen::inRange(60, 4000), h = *rc::gen::inRange(60, 3000);
  ch.c.SetBounds(0, 0, w, h);
  bool logX = *rc::gen::arbitrary<bool>(), logY = *rc::gen::arbitrary<bool>();
  const auto Range = [](bool Log) {
    const double mantissa = *rc::gen::inRange(100, 1000) / 100.0;
    Double lo, hi;
    if (Log) {
      lo = mantissa * std::pow(10.0, *rc::gen::inRange(-30, 30));
      hi = lo * std::pow(10.0, *rc::gen::inRange(1, 80) / 8.0);
    } else {
      lo = *rc::gen::element<Double>(0, 1, -7.25, 2451545.0, 1e9, -3e12, 1e15);
      hi = lo + mantissa * std::pow(10.0, *rc::gen::inRange(-6, 13));
      if (hi == lo) hi = std::nextafter(lo, 2 * std::fabs(lo) + 1);
    }
    if (*rc::gen::arbitrary<bool>()) std::swap(lo, hi);
    return std::pair<Double, Double>(lo, hi);
  };
  const auto [xLo, xHi] = Range(logX);
  const auto [yLo, yHi] = Range(logY);
  ch.c.ForceRange(1, xLo, yLo, xHi, yHi);
  // The chart widens a range narrower than its least span: there a logarithmic axis may be
  // refused, and the axis stays linear.
  const auto Log = [](TScaleProps* A, bool& On) {
    if (On && A->RangeLow() > 0 && A->RangeHigh() > 0) A->SetLogAx(true);
    On = A->Logarithmic();
  };
  Log(ch.c.GetScalePropsX(1), logX);
  Log(ch.c.GetScalePropsY(1), logY);
  TCustomZOdoza::TPixelAxis X, Y;
  ch.c.PixelAxes(1, X, Y);
  const auto Value = [](const TCustomZOdoza::TPixelAxis& A, bool Log, int Size) -> Double {
    switch (*rc::gen::inRange(0, 4)) {
      case 0:
      case 1: {  // a half pixel, and steps beside it
        const long double n = *rc::gen::inRange(-3000, Size + 3000) + 0.5L;
        const long double u = (n - A.D) / A.K;
        Double v = static_cast<Double>(Log ? std::exp(u) : u);
        for (int k = *rc::gen::inRange(-4, 5); k != 0; k += k > 0 ? -1 : 1)
          v = std::nextafter(v, k > 0 ? HUGE_VAL : -HUGE_VAL);
        return v;
      }
      case 2: {  // anywhere between the pixels -Size and 2 Size
        const long double part = *rc::gen::inRange(-1000000, 2000000) / 1e6L;
        const long double n = part * Size;
        const long double u = (n - A.D) / A.K;
        return static_cast<Double>(Log ? std::exp(u) : u);
      }
      default:
        return *rc::gen::element<Double>(0, -1, 1e-300, 1e300, -1e300, 3.5);
    }
  };
  const auto Exact = [&ch](const TCustomZOdoza::TPixelAxis& A, Double v) {
    Integer px = 0, py = 0;
    ch.c.R2M(1, v, v, px, py);
    return A.IsX ? px : py;
  };
  for (int i = 0; i < 50; ++i) {
    const Double x = Value(X, logX, w), y = Value(Y, logY, h);
    Integer px = 0, py = 0;
    ch.c.R2M(1, x, y, px, py);
    RC_ASSERT(X.Pixel(x) == px);
    RC_ASSERT(Y.Pixel(y) == py);
    // The span of the pixel met, or of one beside it (pixels far beyond are clamped to the
    // ends of the integers), kept now and then.
    const auto Beside = [](Integer P) {
      const Integer step = *rc::gen::inRange(-1, 2);
      return (step > 0 && P == std::numeric_limits<Integer>::max()) ||
                     (step < 0 && P == std::numeric_limits<Integer>::min())
                 ? P
                 : P + step;
    };
    if (*rc::gen::inRange(0, 3) == 0) {
      X.KeepSpans(Beside(px), Beside(px));
      Y.KeepSpans(Beside(py), Beside(py));
    }
    RC_ASSERT(X.SpanPixel(x) == px);
    RC_ASSERT(Y.SpanPixel(y) == py);
    for (const TCustomZOdoza::TPixelAxis* a : {&X, &Y})
      for (const TCustomZOdoza::TPixelAxis::TValueSpan& s : a->Spans) {
        if (!(s.Lo <= s.Hi)) continue;
        for (const Double v : {s.Lo, s.Hi, std::nextafter(s.Lo, -HUGE_VAL),
                               std::nextafter(s.Hi, HUGE_VAL)})
          RC_ASSERT(a->SpanPixel(v) == Exact(*a, v));
      }
  }
}

TEST(ChartTransform, SegmentsAreCutToABoxAlongThemselves) {
  const ZOdozaMath::TClipBox box{0, 0, 100, 50};
  constexpr Double nan = std::numeric_limits<Double>::quiet_NaN();
  struct Case {
    const char* what;
    TPointDouble a, b;
    bool shows;
    TPointDouble cutA, cutB;
  } cases[] = {
      {"inside, untouched", {10, 10}, {90, 40}, true, {10, 10}, {90, 40}},
      {"out through the right edge", {50, 25}, {250, 125}, true, {50, 25}, {100, 50}},
      {"in from far left", {-1e6, 20}, {40, 20}, true, {0, 20}, {40, 20}},
      {"both ends 1e17 away, through the corners", {-1e17, -5e16}, {1e17, 5e16}, true, {0, 0},
       {100, 50}},
      {"both ends 1e17 away, across", {-1e17, 30}, {1e17, 10}, true, {0, 20}, {100, 20}},
      {"in from far right, the far end first", {1e22, 20}, {40, 30}, true, {100, 30}, {40, 30}},
      {"both ends 1e22 away, through the corners", {1e22, 5e21}, {-1e22, -5e21}, true,
       {100, 50}, {0, 0}},
      {"both beyond the top", {-50, -10}, {500, -1}, false, {}, {}},
      {"past a corner", {90, -20}, {130, 20}, false, {}, {}},
      {"a point inside", {5, 5}, {5, 5}, true, {5, 5}, {5, 5}},
      {"a point outside", {-5, 5}, {-5, 5}, false, {}, {}},
      {"an end not a number", {5, 5}, {nan, 5}, false, {}, {}},
  };
  for (const Case& k : cases) {
    TPointDouble a = k.a, b = k.b;
    ASSERT_EQ(ZOdozaMath::ClipSegment(a, b, box), k.shows) << k.what;
    if (!k.shows) {
      EXPECT_EQ(a.X, k.a.X) << k.what << ": unchanged";
      continue;
    }
    // Within a fiftieth of a pixel, also where the ends lie 1e17 pixels away.
    EXPECT_NEAR(a.X, k.cutA.X, 0.02) << k.what;
    EXPECT_NEAR(a.Y, k.cutA.Y, 0.02) << k.what;
    EXPECT_NEAR(b.X, k.cutB.X, 0.02) << k.what;
    EXPECT_NEAR(b.Y, k.cutB.Y, 0.02) << k.what;
  }
  // The way round along the edge between two points on it: the corners of the shorter way.
  struct Way {
    const char* what;
    TPointDouble from, to;
    std::vector<std::pair<Double, Double>> corners;
  } ways[] = {
      {"along one edge", {10, 0}, {60, 0}, {}},
      {"round the top-right corner", {90, 0}, {100, 30}, {{100, 0}}},
      {"top to bottom, the left way", {10, 0}, {20, 50}, {{0, 0}, {0, 50}}},
      {"bottom to top, the right way", {95, 50}, {80, 0}, {{100, 50}, {100, 0}}},
  };
  for (const Way& w : ways) {
    TPointDouble corners[4];
    const int n = ZOdozaMath::BoxDetour(box, w.from, w.to, corners);
    std::vector<std::pair<Double, Double>> got;
    for (int i = 0; i < n; ++i) got.emplace_back(corners[i].X, corners[i].Y);
    EXPECT_EQ(got, w.corners) << w.what;
  }
}

// ---- life cycle ------------------------------------------------------------------------------
TEST(ChartLifecycle, Defaults) {
  Chart ch;
  TCustomZOdoza& c = ch.c;
  EXPECT_EQ(c.Width(), 280);
  EXPECT_EQ(c.Height(), 200);
  EXPECT_EQ(c.LRim(), 50);
  EXPECT_EQ(c.RRim(), 20);
  EXPECT_EQ(c.TRim(), 20);
  EXPECT_EQ(c.BRim(), 40);
  EXPECT_EQ(c.ActiveLayer(), 1);
  EXPECT_TRUE(c.SuppressPaint());
  EXPECT_TRUE(c.AutoRedraw());
  for (Integer n = 1; n <= 16; ++n) {
    EXPECT_TRUE(c.GetLayerVisib(n));
    EXPECT_EQ(c.GetMAffLayer(n), n == 1);
    EXPECT_EQ(c.GetScalePropsX(n)->ColorScale(), PredefinedColors[n - 1]);
    EXPECT_EQ(c.GetScalePropsX(n)->Visible(), n == 1);
    EXPECT_EQ(c.GetScalePropsY(n)->Visible(), n == 1);
    EXPECT_EQ(c.HelperScaleX(n)->NativeHandle(), nullptr);  // helpers have no widget
  }
  EXPECT_EQ(c.HelperScaleX(3)->Name(), "RC_FScale_X_3");
  EXPECT_EQ(c.HelperScaleY(16)->Name(), "RC_FScale_Y_16");
  EXPECT_EQ(c.Scale1X()->ScaleType(), sctXT);  // bottom of the data area
  EXPECT_EQ(c.Scale1Y()->ScaleType(), sctYR);
  EXPECT_EQ(c.GetScalePropsY(6)->ScalePos(), 100);
  EXPECT_EQ(c.CrossHair(2)->Layer(), 2);
  EXPECT_EQ(c.CrossHair(2)->Color(), 0x0000FF);
  EXPECT_EQ(c.CrossHair(5), nullptr);
  EXPECT_FALSE(c.TextLabel(30)->Visible());
  EXPECT_EQ(c.TextLabel(31), nullptr);
  EXPECT_EQ(c.GrafBmp()->Width(), 280 - 50 - 20 + 1);
  EXPECT_EQ(c.WMGetDlgCode(), 3);
  EXPECT_EQ(c.ExtractUserText("a|b|c", 2), "b");
  EXPECT_EQ(c.ExtractUserText("a|b|c", 4), "c");
  EXPECT_EQ(c.ExtractUserText("a|b|c", 0), "");
}

// Every helper axis of a new chart mirrors its layer's settings, and the margin on the side
// its axis moved away from (layers 2 ... 16 start on the far side) keeps the value it had
// there under the standard layout's margins (50/20/20/40 on 280 x 200).
TEST(ChartLifecycle, NewChartsHelperAxesAndTheirMargins) {
  const struct {
    Integer layer;
    TScaleType typeX, typeY;
    Integer x[4], y[4];  // top, bottom, left, right
    Integer capX, capY;  // the X helper's caption position
  } cases[] = {
      {1, sctXT, sctYR, {160, 20, 50, 19}, {20, 39, 20, 229}, 0, 22},
      {2, sctXT, sctYR, {160, 179, 50, 19}, {20, 39, 260, 229}, 10, 100},
      {3, sctXT, sctYR, {160, 20, 50, 19}, {20, 39, 20, 229}, 10, 100},
      {4, sctXT, sctYR, {160, 209, 50, 19}, {20, 39, 310, 229}, 10, 100},
      {5, sctXT, sctYR, {220, 20, 50, 19}, {20, 39, 20, 329}, 0, 0},
      {6, sctXB, sctYL, {20, 239, 50, 19}, {20, 39, 360, 20}, 0, 0},
      {16, sctXB, sctYL, {20, 389, 50, 19}, {20, 39, 610, 20}, 0, 0},
  };
  const auto margins = [](const TScale* s) {
    return std::vector<Integer>{s->MarginTop(), s->MarginBottom(), s->MarginLeft(),
                                s->MarginRight()};
  };
  Chart ch;
  const TCustomZOdoza& c = ch.c;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.layer);
    const TScale* sx = c.HelperScaleX(k.layer);
    const TScale* sy = c.HelperScaleY(k.layer);
    EXPECT_EQ(sx->ScaleType(), k.typeX);
    EXPECT_EQ(sy->ScaleType(), k.typeY);
    EXPECT_EQ(margins(sx), std::vector<Integer>(std::begin(k.x), std::end(k.x)));
    EXPECT_EQ(margins(sy), std::vector<Integer>(std::begin(k.y), std::end(k.y)));
    EXPECT_EQ(sx->CaptionPosX(), k.capX);
    EXPECT_EQ(sx->CaptionPosY(), k.capY);
    EXPECT_EQ(sx->Visible(), k.layer == 1);
    EXPECT_EQ(sy->Visible(), k.layer == 1);
    EXPECT_EQ(sx->ColorScale(), PredefinedColors[static_cast<size_t>(k.layer - 1)]);
    // Helper and chart agree on the pixels of the range's ends.
    Integer px = 0, py = 0;
    c.R2M(k.layer, 1, 1, px, py);
    EXPECT_EQ(sx->R2M(1), px);
    EXPECT_EQ(sy->R2M(1), py);
    EXPECT_EQ(px, 280 - 20);
    EXPECT_EQ(py, 20);
  }
}

TEST(ChartLifecycle, LayersAndCrossHairPositions) {
  Chart ch;
  ch.c.SetActiveLayer(3);
  ch.c.SetActiveLayer(0);
  ch.c.SetActiveLayer(17);
  EXPECT_EQ(ch.c.ActiveLayer(), 3);
  ch.c.SetCHPosX(5, 7);
  EXPECT_EQ(ch.c.GetCHPosX(5), 0);
  ch.c.SetCHPosX(2, 7);
  EXPECT_EQ(ch.c.GetCHPosX(2), 7);
  EXPECT_FALSE(ch.c.GetLayerVisib(17));
  ch.c.SetMAffLayer(17, true);
  EXPECT_FALSE(ch.c.GetMAffLayer(17));
}

TEST(ChartLifecycle, SetBoundsKeepsRoomForTheDataArea) {
  Chart ch;
  ch.ConstructorMargins();
  ch.c.SetBounds(0, 0, 10, 10);
  EXPECT_EQ(ch.c.Height(), 68);  // 16 + 32 + 0 + 20
  EXPECT_EQ(ch.c.Width(), 140);  // 50 + 10 + 0 + 80
  EXPECT_EQ(ch.c.HelperScaleX(1)->Width(), 140);
  ch.SetRangeX(1, 0, 10);
  EXPECT_EQ(ch.Pixel(1, 10, 0).X, 130);
  EXPECT_EQ(ch.c.HelperScaleX(1)->R2M(10), 130);  // helper and chart agree on the pixel
  EXPECT_EQ(ch.paints, 0);
}

TEST(ChartLifecycle, MarginsMoveTheAxesAndIsometricRecentresY) {
  Chart ch;
  ch.c.SetLRim(80);
  EXPECT_EQ(ch.c.HelperScaleY(1)->MarginRight(), 280 - 80 - 1);  // the Y axis on the new edge
  EXPECT_EQ(ch.c.HelperScaleX(1)->MarginLeft(), 80);
  EXPECT_EQ(ch.c.GrafBmp()->Width(), 280 - 80 - 20 + 1);
  ch.c.SetF3DRim(40);
  EXPECT_EQ(ch.c.ShadowWidth(), 32);
  ch.c.SetF3DRim(-2);
  EXPECT_EQ(ch.c.ShadowWidth(), 0);
  ch.c.SetLRim(50);
  ch.c.SetBounds(0, 0, 470, 260);  // a data area of 400 x 200 pixels, as the transform counts
  ch.SetRangeX(1, 0, 100);
  ch.SetRangeY(1, 0, 10);
  ch.c.SetIsoMetric(true);
  EXPECT_NEAR(ch.c.Scale1Y()->RangeLow(), 5 - 100.0 * 200 / 400 / 2, 1e-9);
  EXPECT_NEAR(ch.c.Scale1Y()->RangeHigh(), 5 + 100.0 * 200 / 400 / 2, 1e-9);
}

TEST(ChartLifecycle, AxisChangesPaintOnceUnlessSuppressed) {
  Chart ch;
  ch.c.Scale1X()->SetCaption("time");
  EXPECT_EQ(ch.paints, 0);
  ch.c.SetSuppressPaint(false);
  EXPECT_EQ(ch.paints, 1);
  ch.c.Scale1X()->SetCaption("frequency");
  EXPECT_EQ(ch.paints, 2);
  EXPECT_EQ(ch.c.HelperScaleX(1)->Caption(), "frequency");
  ch.c.SetAutoRedraw(false);
  ch.c.SetActiveLayer(2);  // repaints only with AutoRedraw
  EXPECT_EQ(ch.paints, 2);
  ch.c.SetLayerVisib(2, false);
  EXPECT_EQ(ch.paints, 3);
  ch.c.SetLayerVisib(2, false);
  EXPECT_EQ(ch.paints, 3);
}

// A setter that refuses its value (a logarithmic axis over a range reaching 0 or below, an end
// that is not finite or lies below a logarithmic axis's floor, a span that overflows) leaves a
// chart made in code, or a lone axis, as it was: every getter and the picture are what they
// were before, and the next change it takes paints (the chart) or draws what a new axis with
// the same settings draws (the lone axis). The generator knows which values each setter takes.
RC_GTEST_PROP(ChartLifecycle, ARefusedSettingLeavesChartAndAxesAsTheyWere, ()) {
  constexpr Double kFloor = 1e-100;
  const Double nan = std::numeric_limits<Double>::quiet_NaN();
  const Double inf = std::numeric_limits<Double>::infinity();
  const auto End = [&] {
    return *rc::gen::element<Double>(1e-200, 0, -5, 0.5, 1, 10, 1000, 1e308, -1e308, nan, inf);
  };
  const auto Positive = [](Double a, Double b) { return a >= kFloor && b >= kFloor; };
  const bool lone = *rc::gen::arbitrary<bool>();
  const int steps = *rc::gen::inRange(1, 16);
  // The bytes of a bitmap's rows.
  const auto Rows = [](const TBitmap* b) {
    std::vector<std::uint8_t> bytes;
    const size_t row = static_cast<size_t>(b->Width()) * (b->PixelFormat() == pf24bit ? 3 : 4);
    for (Integer y = 0; y < b->Height(); ++y) {
      const auto* line = static_cast<const std::uint8_t*>(const_cast<TBitmap*>(b)->ScanLine(y));
      bytes.insert(bytes.end(), line, line + row);
    }
    return bytes;
  };
  if (lone) {
    // The axis's settings as the generator set them.
    struct TModel {
      Double Low = 0, High = 100;
      bool Log = false;
      Integer Decimals = -2, Length = 400;
    } m;
    const auto Picture = [&Rows](TScale& Scale) {
      TBitmap bmp(600, 120);
      bmp.SetPixelFormat(pf32bit);
      bmp.Canvas()->Brush()->SetColor(clWhite);
      bmp.Canvas()->FillRect(Rect(0, 0, 600, 120));
      Scale.SetIsHelperComponent(true);
      Scale.SetTransparent(true);
      Scale.UseForeignCanvas(bmp.Canvas(), 0, 0);
      Scale.ForcePaint();
      return Rows(&bmp);
    };
    TScale s(nullptr, TScale::THelper{});
    s.SetBounds(0, 0, m.Length, 120);
    for (int step = 0; step < steps; ++step) {
      const auto was = std::make_tuple(s.RangeLow(), s.RangeHigh(), s.Logarithmic(),
                                       s.DecPlaces(), s.Width(), s.ConvertToPixelCoords(10));
      const std::vector<std::uint8_t> before = Picture(s);
      bool takes = true;
      switch (*rc::gen::inRange(0, 4)) {
        case 0: {
          const bool on = *rc::gen::arbitrary<bool>();
          RC_LOG() << "logarithmic " << on << "\n";
          takes = !on || Positive(m.Low, m.High);
          s.SetLogarithmic(on);
          if (takes) m.Log = on;
          break;
        }
        case 1: {
          const Double lo = End(), hi = End();
          if (lo == hi) continue;
          RC_LOG() << "range " << lo << " .. " << hi << "\n";
          takes = std::isfinite(hi - lo) && (!m.Log || Positive(lo, hi));
          s.SetRange(lo, hi);
          if (takes) m.Low = lo, m.High = hi;
          break;
        }
        case 2:
          m.Decimals = *rc::gen::inRange(-3, 6);
          s.SetDecPlaces(m.Decimals);
          break;
        default:
          m.Length = *rc::gen::inRange(100, 600);
          s.SetBounds(0, 0, m.Length, 120);
      }
      if (!takes) {
        RC_ASSERT(std::make_tuple(s.RangeLow(), s.RangeHigh(), s.Logarithmic(), s.DecPlaces(),
                                  s.Width(), s.ConvertToPixelCoords(10)) == was);
        RC_ASSERT(Picture(s) == before);
        continue;
      }
      RC_ASSERT(s.RangeLow() == m.Low);
      RC_ASSERT(s.RangeHigh() == m.High);
      RC_ASSERT(s.Logarithmic() == m.Log);
      TScale fresh(nullptr, TScale::THelper{});
      fresh.SetBounds(0, 0, m.Length, 120);
      fresh.SetRange(m.Low, m.High);
      fresh.SetLogarithmic(m.Log);
      fresh.SetDecPlaces(m.Decimals);
      RC_ASSERT(Picture(s) == Picture(fresh));
    }
    return;
  }
  // A chart made in code and shown; layers 1 and 2 change.
  struct TAxisModel {
    Double Low = 0, High = 1;
    bool Log = false;
    Integer Decimals = -2;
    TColor Colour = 0;
  };
  Chart ch;
  ch.c.SetSuppressPaint(false);
  std::array<TAxisModel, 4> m{};  // X1, Y1, X2, Y2
  for (int a = 0; a < 4; ++a) {
    TScaleProps* p = a % 2 == 0 ? static_cast<TScaleProps*>(ch.c.GetScalePropsX(1 + a / 2))
                                : static_cast<TScaleProps*>(ch.c.GetScalePropsY(1 + a / 2));
    m[a].Colour = p->ColorScale();
  }
  const auto Props = [&ch](int a) {
    return a % 2 == 0 ? static_cast<TScaleProps*>(ch.c.GetScalePropsX(1 + a / 2))
                      : static_cast<TScaleProps*>(ch.c.GetScalePropsY(1 + a / 2));
  };
  const auto Helper = [&ch](int a) {
    return a % 2 == 0 ? ch.c.HelperScaleX(1 + a / 2) : ch.c.HelperScaleY(1 + a / 2);
  };
  const auto State = [&] {
    std::vector<Double> v{static_cast<Double>(ch.c.Width()), static_cast<Double>(ch.c.Height()),
                          static_cast<Double>(ch.c.SuppressPaint())};
    for (int a = 0; a < 4; ++a) {
      const TScaleProps* p = Props(a);
      const TScale* h = Helper(a);
      for (const Double x : {p->RangeLow(), p->RangeHigh(), Double(p->Logarithmic()),
                             Double(p->DecPlaces()), Double(p->ColorScale()), h->RangeLow(),
                             h->RangeHigh(), Double(h->Logarithmic()), Double(h->DecPlaces())})
        v.push_back(x);
    }
    return v;
  };
  for (int step = 0; step < steps; ++step) {
    const std::vector<Double> was = State();
    const std::vector<std::uint8_t> frame = Rows(ch.c.ChartBmp()), data = Rows(ch.c.GrafBmp());
    const int a = *rc::gen::inRange(0, 4);
    TAxisModel& am = m[static_cast<size_t>(a)];
    TScaleProps* p = Props(a);
    const int paints = ch.paints;
    bool takes = true;
    bool refusedAloud = false;
    const auto Try = [&](const std::function<void()>& Set) {
      try {
        Set();
      } catch (const ESDLZOdozaError&) {
        refusedAloud = true;
      }
    };
    switch (*rc::gen::inRange(0, 6)) {
      case 0: {
        const bool on = *rc::gen::arbitrary<bool>();
        RC_LOG() << "axis " << a << " logarithmic " << on << "\n";
        takes = !on || Positive(am.Low, am.High);
        Try([&] { p->SetLogAx(on); });
        if (takes) am.Log = on;
        break;
      }
      case 1:
      case 2: {
        const bool low = *rc::gen::arbitrary<bool>();
        const Double v = End();
        if (v == (low ? am.High : am.Low)) continue;
        RC_LOG() << "axis " << a << (low ? " low " : " high ") << v << "\n";
        // An end nearer the other than the least span (1e-10) takes the other along.
        Double lo = low ? v : am.Low, hi = low ? am.High : v;
        if (std::fabs(hi - lo) < 1e-10) (low ? hi : lo) = low ? v + 1e-10 : v - 1e-10;
        takes = std::isfinite(hi - lo) && !(am.Log && std::min(lo, hi) < kFloor);
        Try([&] { low ? p->SetRangeLow(v) : p->SetRangeHigh(v); });
        if (takes) am.Low = lo, am.High = hi;
        break;
      }
      case 3:
        am.Decimals = *rc::gen::inRange(-3, 6);
        Try([&] { p->SetDecPlaces(am.Decimals); });
        break;
      case 4:
        am.Colour = *rc::gen::element<TColor>(0x0000FF, 0x00FF00, 0x808080);
        Try([&] { p->SetColorScale(am.Colour); });
        break;
      default:  // a new size: shown at the next paint the window asks for
        Try([&] { ch.c.SetBounds(0, 0, *rc::gen::inRange(200, 500), *rc::gen::inRange(150, 400)); });
        ch.c.Repaint();
    }
    if (!takes) {
      RC_ASSERT(State() == was);
      RC_ASSERT(Rows(ch.c.ChartBmp()) == frame);
      RC_ASSERT(Rows(ch.c.GrafBmp()) == data);
      continue;
    }
    RC_ASSERT(!refusedAloud);
    RC_ASSERT(ch.paints > paints);
    RC_ASSERT(!ch.c.SuppressPaint());
    for (int b = 0; b < 4; ++b) {
      const TAxisModel& bm = m[static_cast<size_t>(b)];
      RC_ASSERT(Props(b)->RangeLow() == bm.Low);
      RC_ASSERT(Props(b)->RangeHigh() == bm.High);
      RC_ASSERT(Props(b)->Logarithmic() == bm.Log);
      RC_ASSERT(Props(b)->DecPlaces() == bm.Decimals);
      RC_ASSERT(Props(b)->ColorScale() == bm.Colour);
      RC_ASSERT(Helper(b)->RangeLow() == bm.Low);
      RC_ASSERT(Helper(b)->RangeHigh() == bm.High);
      RC_ASSERT(Helper(b)->Logarithmic() == bm.Log);
    }
  }
}

TEST(ChartLifecycle, OnlyVisibleHelpersDoTextWork) {
  Chart ch;
  std::vector<TScaleType> labelled;
  ch.c.OnBeforeTickLabel = [&](TObject* S, TScaleType T, Double, String&) {
    EXPECT_EQ(S, &ch.c);
    labelled.push_back(T);
  };
  ch.c.SetSuppressPaint(false);
  ASSERT_FALSE(labelled.empty());
  for (TScaleType t : labelled) EXPECT_TRUE(t == sctXT || t == sctYR) << t;
}

TEST(ChartLifecycle, TickPositionsOfReversedAxesAreNumberedFromTheLowEnd) {
  Chart ch;
  ch.SetRangeX(1, 10, 0);
  ch.c.SetSuppressPaint(false);
  const Integer n = ch.c.GetTickPosXCnt();
  ASSERT_GT(n, 2);
  EXPECT_EQ(ch.c.GetTickPosX(1), ch.c.HelperScaleX(1)->GetTickPos(n));
  EXPECT_EQ(ch.c.GetTickPosX(n), ch.c.HelperScaleX(1)->GetTickPos(1));
  EXPECT_EQ(ch.c.GetTickPosX(0), 0);
  EXPECT_EQ(ch.c.GetTickPosX(n + 1), 0);
}

TEST(ChartLifecycle, ZoomHistory) {
  Chart ch;
  for (int zoom = 1; zoom <= 3; ++zoom) {
    ch.SetRangeX(1, 0, 10 * zoom);
    ch.c.ZoomStateOnStack();
  }
  ch.SetRangeX(1, -1, 1);
  ch.c.ZoomHistory(0);
  EXPECT_EQ(ch.c.Scale1X()->RangeHigh(), 30);
  ch.c.ZoomHistory(-1);
  EXPECT_EQ(ch.c.Scale1X()->RangeHigh(), 20);
  EXPECT_EQ(ch.c.HelperScaleX(1)->RangeHigh(), 20);
  ch.c.ZoomHistory(1);
  ch.c.ZoomHistory(-16);
  EXPECT_EQ(ch.c.Scale1X()->RangeHigh(), 20);
  ch.c.ZoomHistory(-10);  // an entry never written changes nothing
  EXPECT_EQ(ch.c.Scale1X()->RangeHigh(), 20);
  const TRectDouble e = ch.c.GetZoomStackEntry(1, -3);  // the state ClearZoomHistory kept
  EXPECT_EQ(e.Left, 0);
  EXPECT_EQ(e.Right, 1);
  EXPECT_EQ(e.Top, 1);
}

// An axis setting forces every layer: each layer joined to the changed one takes its range and
// stores a history entry of all layers as they are at that moment.
TEST(ChartLifecycle, AnAxisSettingStoresAHistoryEntryPerJoinedLayer) {
  Chart ch;
  ch.c.JointLayers()->SetControlledLayerX(2, 1);
  ch.c.JointLayers()->SetControlledLayerY(3, 1);
  ch.c.ClearZoomHistory();
  ch.c.Scale1X()->SetRangeHigh(8);
  ch.c.Scale1Y()->SetRangeLow(-2);
  const TRectDouble unit(0, 1, 1, 0), wide(0, 1, 8, 0), tall(0, 1, 1, -2), both(0, 1, 8, -2);
  const struct {
    Integer entry;
    TRectDouble layers[4];  // layers 1 ... 4
  } history[] = {
      {-4, {unit, unit, unit, unit}},  // kept by ClearZoomHistory
      {-3, {wide, wide, unit, unit}},  // layer 2 joined in X
      {-2, {wide, wide, unit, unit}},  // layer 3 joined in Y
      {-1, {both, wide, unit, unit}},
      {0, {both, wide, tall, unit}},
  };
  for (const auto& h : history)
    for (Integer n = 1; n <= 4; ++n) {
      SCOPED_TRACE(testing::Message() << "entry " << h.entry << ", layer " << n);
      const TRectDouble e = ch.c.GetZoomStackEntry(n, h.entry), want = h.layers[n - 1];
      EXPECT_EQ(e.Left, want.Left);
      EXPECT_EQ(e.Top, want.Top);
      EXPECT_EQ(e.Right, want.Right);
      EXPECT_EQ(e.Bottom, want.Bottom);
    }
  EXPECT_EQ(ch.c.GetZoomStackEntry(1, -5).Right, 0);  // nothing stored before the clearing
  EXPECT_EQ(ch.c.HelperScaleX(2)->RangeHigh(), 8);
  EXPECT_EQ(ch.c.HelperScaleY(3)->RangeLow(), -2);
  EXPECT_EQ(ch.c.HelperScaleY(2)->RangeLow(), 0);
}

// A helper axis takes a logarithmic setting that its former label type refused when the
// chart forces the layer after setting the helpers.
TEST(ChartLifecycle, SettingAxisSettingsMakesTheHelperLogarithmicOnceItsLabelTypeAllows) {
  Chart ch;
  ch.c.HelperScaleX(1)->Loaded();  // as after reading a form: the label type counts
  ch.c.Scale1X()->SetLabelType(ftDateTime);
  TScalePropsHoriz given;
  given.SetRangeHigh(100);
  given.SetRangeLow(1);
  given.SetLogAx(true);
  ch.c.SetScalePropsX(1, &given);
  EXPECT_TRUE(ch.c.HelperScaleX(1)->Logarithmic());
  EXPECT_EQ(ch.c.HelperScaleX(1)->R2M(10), ch.Pixel(1, 10, 0).X);
}

TEST(ChartLifecycle, AssignCopiesItemsRangesAndSettings) {
  Chart a, b;
  a.c.SetAllocSize(10);
  for (int i = 0; i < 25; ++i) a.c.AppendItem(Item(tkLineto, i, i));
  a.c.AppendItem(Item(tkText, 0, 0));
  a.c.SetDataLongText(25, "a long text of a chart");
  a.SetRangeX(2, -4, 4);
  a.c.Scale1Y()->SetCaption("dB");
  a.c.SetActiveLayer(2);
  b.c.Assign(&a.c);
  EXPECT_EQ(b.c.NumItems(), 26);
  EXPECT_EQ(b.c.NumAllocData(), 30);
  EXPECT_EQ(b.c.GetItemCount(tkLineto), 25);
  EXPECT_EQ(b.c.GetDataLongText(25), "a long text of a chart");
  EXPECT_EQ(b.c.GetScalePropsX(2)->RangeLow(), -4);
  EXPECT_EQ(b.c.HelperScaleY(1)->Caption(), "dB");
  EXPECT_EQ(b.c.ActiveLayer(), 2);
  EXPECT_EQ(b.Pixel(2, 0, 0), a.Pixel(2, 0, 0));
  // The copy keeps its own wiring: its settings change the copy, not the source.
  b.c.Scale1Y()->SetCaption("V");
  EXPECT_EQ(b.c.HelperScaleY(1)->Caption(), "V");
  EXPECT_EQ(a.c.HelperScaleY(1)->Caption(), "dB");
}

TEST(ChartLifecycle, SettingAxisSettingsCopiesValuesAndKeepsTheChartsWiring) {
  Chart ch;
  TScalePropsHoriz given;
  int foreign = 0;
  given.OnChange = [&](TObject*) { ++foreign; };
  given.SetCaption("from elsewhere");
  foreign = 0;
  ch.c.SetScalePropsX(1, &given);
  EXPECT_EQ(ch.c.HelperScaleX(1)->Caption(), "from elsewhere");
  ch.c.Scale1X()->SetCaption("own");  // still the chart's own handler
  EXPECT_EQ(ch.c.HelperScaleX(1)->Caption(), "own");
  EXPECT_EQ(foreign, 0);
  ch.c.SetScalePropsX(17, &given);  // outside 1 ... 16: nothing
  EXPECT_EQ(ch.c.Scale1X()->Caption(), "own");
}

// A copy mode that combines the data area's bitmap with the frame beneath it (set on the
// frame's canvas) meets the background of this paint there, not what an earlier paint left.
TEST(ChartLifecycle, ACombiningCopyModeMeetsThisPaintsBackground) {
  TCustomZOdoza c(nullptr);
  c.SetBounds(0, 0, 300, 200);
  c.SetChartCol(0xFFFF00);
  c.ChartBmp()->Canvas()->SetCopyMode(SRCAND);
  c.SetSuppressPaint(false);
  c.SetWindCol(0x0000FF);
  c.SetWindCol(0x00FF00);
  const TPoint inside =
      Point((c.LRim() + c.Width() - c.RRim()) / 2, (c.TRim() + c.Height() - c.BRim()) / 2);
  EXPECT_EQ(c.ChartBmp()->Canvas()->GetPixel(inside.X, inside.Y), TColor(0x00FF00 & 0xFFFF00));
}

// ---- a picture to look at ----------------------------------------------------------------------
TEST(ChartPicture, FourLayersWithTheirAxes) {
  const std::filesystem::path out = std::filesystem::current_path() / "charting_pictures";
  std::filesystem::create_directories(out);
  Chart ch;
  TCustomZOdoza& c = ch.c;
  c.SetBounds(0, 0, 640, 400);
  c.SetStdLayout(rcl_X1Bottom_Y4Left);
  c.Scale1X()->SetCaption("frequency / MHz");
  const Double hi[5] = {0, 100, 1000, 1, 50};
  for (Integer n = 1; n <= 4; ++n) {
    ch.SetRangeY(n, n == 2 ? 1 : 0, hi[n]);
    c.GetScalePropsY(n)->SetCaption("layer " + std::to_string(n));
  }
  c.GetScalePropsY(2)->SetLogAx(true);
  ch.SetRangeX(1, 10, 1420);
  c.SetSuppressPaint(false);
  TCanvas* cv = c.ChartBmp()->Canvas();
  // Frame on the data-area edges, chart colour inside, each Y axis in its layer's colour.
  EXPECT_EQ(cv->GetPixel(c.LRim(), c.TRim()), clBlack);
  EXPECT_EQ(cv->GetPixel(640 - c.RRim(), 400 - c.BRim()), clBlack);
  EXPECT_EQ(cv->GetPixel(c.LRim() + 10, c.TRim() + 10), 0xFFFFFF);
  const Integer midRow = (c.TRim() + 400 - c.BRim()) / 2 + 3;
  for (Integer n = 2; n <= 4; ++n)
    EXPECT_EQ(cv->GetPixel(c.LRim() - (n - 1) * 50, midRow), PredefinedColors[n - 1]) << n;
  // The X axis's long ticks hang below the frame at the chart's own pixels.
  const TPoint tick = ch.Pixel(1, 1000, 0);
  EXPECT_EQ(cv->GetPixel(tick.X, 400 - c.BRim() + 6), clBlack);
  EXPECT_TRUE(SaveBitmapAsPNG(c.ChartBmp(), (out / "chart_four_layers.png").string()));
}
