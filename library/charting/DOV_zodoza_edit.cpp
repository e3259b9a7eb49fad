// Reading, changing, classifying, searching and removing data items after they were appended.
// None of these repaints; indexes are 0-based positions in the container.

#include <cmath>
#include <cstdlib>
#include <limits>

#include "DOV_math1.h"
#include "DOV_zodoza.h"
#include "DOV_zodoza_clip.h"

namespace {

// The squared distance reported when no item qualifies, so a failed search sets Dist to its square
// root, about 1.3e154, instead of infinity.
constexpr Double kNoDistance = 1.7e308;
// Class number that means every class when filtering. MarkAllItems and MarkItemsInWindow refuse it
// as a target class.
constexpr Byte kAnyClass = 255;

// tkEverything matches every kind, and tkNotMoveTo matches every kind but tkMoveTo. tkNone matches
// nothing, and any other ID matches only its own kind.
bool KindMatches(TrcItem Kind, TrcItem ItemID) {
  if (ItemID == tkEverything) return true;
  if (ItemID == tkNotMoveTo) return Kind != tkMoveTo;
  return ItemID != tkNone && Kind == ItemID;
}

// The squared distance between the exact positions P and A, however far (in 80 bits: a far
// one's square may pass the double range).
long double PointMeasure(const ZOdozaMath::TLinePoint& P, const ZOdozaMath::TLinePoint& A) {
  const long double dx = P.X() - A.X(), dy = P.Y() - A.Y();
  return dx * dx + dy * dy;
}

// ScaleAllItems maps x2 and y2 only for these kinds; for every other kind it leaves them as
// stored.
bool HasSecondPoint(TrcItem k) {
  switch (k) {
    case tkLine:
    case tkRect:
    case tkRectFrame:
    case tk3DBar:
    case tkEllipse:
    case tkArrow:
    case tkDoubleArrow:
    case tkLineOffs:
    case tkArc: return true;
    default: return false;
  }
}

}  // namespace

// An index outside the items reads an empty record and changes nothing: the container below
// is larger than the item count, so a wrong index would otherwise touch stale or foreign memory.
TrcChartItem TCustomZOdoza::GetItemParams(Integer Item) const {
  if (Item < 0 || Item >= FData->Count) return TrcChartItem();
  return FData->Container[static_cast<size_t>(Item)];
}

// Replacing an item with tkNone or tkEverything, or at an index outside the items, is ignored, so
// the per-kind counts always describe real records.
void TCustomZOdoza::SetItemParams(Integer Item, const TrcChartItem& ItParams) {
  if (Item < 0 || Item >= FData->Count) return;
  if (ItParams.ItemKind == tkNone || ItParams.ItemKind == tkEverything) return;
  TrcChartItem& it = FData->Container[static_cast<size_t>(Item)];
  // The old kind must be uncounted before the assignment below overwrites it; after it,
  // it.ItemKind would already be the new kind.
  --FData->ItemCount[it.ItemKind];
  ++FData->ItemCount[ItParams.ItemKind];
  it = ItParams;
  AdjustCanInfoOfSharedCharts();
}

// Each coordinate becomes offset plus factor times value. For example, kx=2, dx=1 turns x=3 into
// 7. Unlike the other editors here, it does not call AdjustCanInfoOfSharedCharts.
void TCustomZOdoza::ScaleAllItems(Double kx, Double dx, Double ky, Double dy) {
  for (Integer i = 0; i < FData->Count; ++i) {
    TrcChartItem& it = FData->Container[static_cast<size_t>(i)];
    it.x = dx + kx * it.x;
    it.y = dy + ky * it.y;
    if (HasSecondPoint(it.ItemKind)) {
      it.x2 = dx + kx * it.x2;
      it.y2 = dy + ky * it.y2;
    }
  }
}

void TCustomZOdoza::NewColorOfClassItems(TColor Newcol, Byte ClassNumber) {
  // Only the records that change are written (a write turns a packed page whole).
  TRcItemContainer& c = FData->Container;
  for (Integer i = 0; i < FData->Count; ++i) {
    // Reading through the const view keeps an unchanged record from being written.
    const TrcChartItem it = std::as_const(c)[static_cast<size_t>(i)];
    if ((ClassNumber == kAnyClass || it.ItemClass == ClassNumber) && it.Color != Newcol)
      c[static_cast<size_t>(i)].Color = Newcol;
  }
}

// Reclassifies every item whose kind matches; tkNone or a target class of 255 does nothing.
// Records already in the class are not written.
void TCustomZOdoza::MarkAllItems(TrcItem ItemID, Byte ClassNumber) {
  if (ClassNumber == kAnyClass || ItemID == tkNone) return;
  TRcItemContainer& c = FData->Container;
  for (Integer i = 0; i < FData->Count; ++i) {
    const TrcChartItem it = std::as_const(c)[static_cast<size_t>(i)];
    if (KindMatches(it.ItemKind, ItemID) && it.ItemClass != ClassNumber)
      c[static_cast<size_t>(i)].ItemClass = ClassNumber;
  }
}

// Only an item's first point (x, y) is tested, inclusively. The result counts items already in
// ClassNumber too, though they are not rewritten.
Integer TCustomZOdoza::MarkItemsInWindow(Double xLo, Double yLo, Double xHi, Double yHi,
                                         TrcItem ItemID, Byte ClassNumber) {
  if (ClassNumber == kAnyClass || ItemID == tkNone) return 0;
  // The corners may come in any order; for example xLo=5, xHi=1 becomes the range 1..5.
  if (xLo > xHi) std::swap(xLo, xHi);
  if (yLo > yHi) std::swap(yLo, yHi);
  Integer marked = 0;
  TRcItemContainer& c = FData->Container;
  for (Integer i = 0; i < FData->Count; ++i) {
    const TrcChartItem it = std::as_const(c)[static_cast<size_t>(i)];
    if (KindMatches(it.ItemKind, ItemID) && it.x >= xLo && it.x <= xHi && it.y >= yLo &&
        it.y <= yHi) {
      if (it.ItemClass != ClassNumber) c[static_cast<size_t>(i)].ItemClass = ClassNumber;
      ++marked;
    }
  }
  return marked;
}

// Shared search loop: Measure returns a squared distance for each item that passes the kind, class
// and layer filters. The comparison is strict, so on a tie the lowest index wins. It returns -1
// when no item passes.
Integer TCustomZOdoza::FindNearest(
    TrcItem ItemID, Byte ClassNumber, bool VisLayersOnly, Double& Dist,
    const std::function<long double(const TrcChartItem&)>& Measure) const {
  long double best = std::numeric_limits<long double>::infinity();
  Integer found = -1;
  for (Integer i = 0; i < FData->Count; ++i) {
    const TrcChartItem& it = FData->Container[static_cast<size_t>(i)];
    if (!KindMatches(it.ItemKind, ItemID)) continue;
    if (ClassNumber != kAnyClass && it.ItemClass != ClassNumber) continue;
    if (VisLayersOnly && !GetLayerVisib(it.Layer)) continue;
    const long double d = Measure(it);
    if (d < best) {
      best = d;
      found = i;
    }
  }
  // The root is taken in long double before narrowing, so a square beyond the double range still
  // yields a finite distance.
  Dist = static_cast<Double>(std::sqrt(found < 0 ? kNoDistance : best));
  return found;
}

// Squares in 80 bits: a far item's square may pass the double range.
Integer TCustomZOdoza::FindNearestItemReal(Double mx, Double my, TrcItem ItemID, Byte ClassNumber,
                                           bool VisLayersOnly, Double& Dist) const {
  // Squared distance in world units of the item's first point, with no layer transform applied.
  return FindNearest(ItemID, ClassNumber, VisLayersOnly, Dist, [&](const TrcChartItem& it) {
    const long double dx = static_cast<long double>(it.x) - mx,
                      dy = static_cast<long double>(it.y) - my;
    return dx * dx + dy * dy;
  });
}

// In control pixels, each item where its layer's picture puts it and the pointer where the
// active layer puts it (ControlPosition: a pixel near the picture, the exact position far off
// it), so that a far item is measured at its true distance and never held at a limit.
Integer TCustomZOdoza::FindNearestItemScreen(Double mx, Double my, TrcItem ItemID, Byte ClassNumber,
                                             bool VisLayersOnly, Double& Dist) const {
  // The pointer is placed once, on the active layer; each item is then placed on its own layer.
  const ZOdozaMath::TLinePoint p = ControlPosition(FActiveLayer, mx, my, true, true);
  return FindNearest(ItemID, ClassNumber, VisLayersOnly, Dist, [&](const TrcChartItem& it) {
    return PointMeasure(p, ControlPosition(it.Layer, it.x, it.y, true, true));
  });
}

Integer TCustomZOdoza::FindNearestItemAlongAxis(Double pos, TAxis Axis, TrcItem ItemID,
                                                Byte ClassNumber, bool VisLayersOnly,
                                                Double& Dist) const {
  // There is no Z position to compare, so the search fails as if nothing were found.
  if (Axis == atZAxis) {
    Dist = std::sqrt(kNoDistance);
    return -1;
  }
  const bool alongX = Axis == atXAxis;
  // pos is passed as both x and y; only the coordinate along Axis is used below.
  const ZOdozaMath::TLinePoint p = ControlPosition(FActiveLayer, pos, pos, true, true);
  const long double ref = alongX ? p.X() : p.Y();
  return FindNearest(ItemID, ClassNumber, VisLayersOnly, Dist, [&](const TrcChartItem& it) {
    const ZOdozaMath::TLinePoint q = ControlPosition(it.Layer, it.x, it.y, true, true);
    // Only the offset along one axis counts. For example, along X an item at pixel 120 and a
    // reference at 100 measure 400.
    const long double d = (alongX ? q.X() : q.Y()) - ref;
    return d * d;
  });
}

// ---- removal -----------------------------------------------------------------------------------
void TCustomZOdoza::RemoveItem(Integer Index) {
  if (Index < 0 || Index >= FData->Count) return;
  // Removing the only item empties the container and zeroes every kind's count rather than erasing
  // one record.
  if (FData->Count == 1) {
    EmptyContainer(FData->Container, FData->Count, FData->Alloc);
    FData->ItemCount.fill(0);
  } else {
    auto& c = FData->Container;
    // The kind is read before erase shifts the later records down onto this index.
    --FData->ItemCount[std::as_const(c)[static_cast<size_t>(Index)].ItemKind];
    c.erase(static_cast<size_t>(Index), 1);
    --FData->Count;
  }
  AdjustCanInfoOfSharedCharts();
}

void TCustomZOdoza::RemoveLastItem() {
  if (FData->Count == 0) return;
  if (FData->Count == 1) {
    EmptyContainer(FData->Container, FData->Count, FData->Alloc);
    FData->ItemCount.fill(0);
  } else {
    // Only Count drops; the record stays in the container past Count.
    --FData->ItemCount[FData->Container[static_cast<size_t>(FData->Count - 1)].ItemKind];
    --FData->Count;
  }
  AdjustCanInfoOfSharedCharts();
}

// Annotations keep no per-kind counts and do not call AdjustCanInfoOfSharedCharts.
void TCustomZOdoza::RemoveAnnoItem(Integer Index) {
  if (Index < 0 || Index >= FNumAnnoItems) return;
  if (FNumAnnoItems == 1) {
    EmptyContainer(FAnnoContainer, FNumAnnoItems, FNumAllocAnno);
    return;
  }
  FAnnoContainer.erase(static_cast<size_t>(Index), 1);
  --FNumAnnoItems;
}

// Returns how many items Drop selected. For example, 5 items with 2 dropped leaves Count 3 and
// returns 2. Counts of dropped kinds are lowered as they are met.
Integer TCustomZOdoza::RemoveItemsWhere(const std::function<bool(const TrcChartItem&)>& Drop) {
  // The records kept make a new list, packed as appends are.
  const TRcItemContainer& c = FData->Container;
  TRcItemContainer keep;
  keep.reserve(static_cast<size_t>(FData->Count));
  Integer kept = 0;
  for (Integer i = 0; i < FData->Count; ++i) {
    const TrcChartItem it = c[static_cast<size_t>(i)];
    if (Drop(it)) {
      --FData->ItemCount[it.ItemKind];
      continue;
    }
    keep.Append(kept++, it);
  }
  const Integer removed = FData->Count - kept;
  // When nothing was dropped, the original container stays and the copy is discarded; Count is set
  // either way.
  if (removed > 0) FData->Container.swap(keep);
  FData->Count = kept;
  AdjustCanInfoOfSharedCharts();
  return removed;
}

Integer TCustomZOdoza::RemoveItemsByClass(Byte ClassNumber) {
  return RemoveItemsWhere([&](const TrcChartItem& it) { return it.ItemClass == ClassNumber; });
}

Integer TCustomZOdoza::RemoveItemsByLayer(Integer Layer) {
  return RemoveItemsWhere([&](const TrcChartItem& it) { return it.Layer == Layer; });
}

TrcItem TCustomZOdoza::GetTypeOfFirstItem() const {
  // An empty chart reports tkNone.
  return FData->Count == 0 ? tkNone : FData->Container[0].ItemKind;
}

TrcItem TCustomZOdoza::GetTypeOfLastItem() const {
  return FData->Count == 0 ? tkNone
                           : FData->Container[static_cast<size_t>(FData->Count - 1)].ItemKind;
}

// ---- annotations in control pixels -------------------------------------------------------------
namespace {
using ZOdozaMath::ControlPixel;
using ZOdozaMath::TLinePoint;
Double Sq(Double v) { return v * v; }
// Squared distance from P to the pixel rectangle, via DistFromRect.
Double RectMeasure(TPoint P, Integer x1, Integer y1, Integer x2, Integer y2) {
  return Sq(DistFromRect(P, Rect(x1, y1, x2, y2)));
}
// Infinity never passes the strict comparison in FindNearestAnnoElem, so an item measured so is
// never chosen.
constexpr long double kNeverFound = std::numeric_limits<long double>::infinity();
// Moves the point by a pixel offset through its DX and DY parts.
TLinePoint Shifted(TLinePoint A, long double dx, long double dy) {
  A.DX += dx;
  A.DY += dy;
  return A;
}
// The squared distance from P to the segment A-B as it is drawn: cut to Picture along itself
// (ZOdozaMath::ClipSegment), never bent by holding each end's coordinates apart. A segment
// that misses the picture is measured by its part within the least box of 2^29, 2^58, ...
// pixels around the control that holds any: a double measures its distance closely there.
long double SegmentMeasure(TPoint P, const TLinePoint& A, const TLinePoint& B,
                           const ZOdozaMath::TClipBox& Picture) {
  TPointDouble from{}, to{};
  bool cut = ZOdozaMath::ClipSegment(A, B, Picture, from, to);
  // Each try multiplies the box side by kFarPixel. The first box that cuts the segment is used;
  // past 1e300 the segment counts as never found.
  for (Double s = ZOdozaMath::kFarPixel; !cut && s < 1e300; s *= ZOdozaMath::kFarPixel)
    cut = ZOdozaMath::ClipSegment(A, B, {-s, -s, s, s}, from, to);
  if (!cut) return kNeverFound;
  const long double d = DistanceToSegment({Double(P.X), Double(P.Y)}, from, to);
  return d * d;
}
}  // namespace

// Per axis a world coordinate through the layer's transform or a screen one from the margins,
// placed as the picture places it (ItemPosition, the data area's corner at the margins):
// rounded to its pixel, a far one exact.
ZOdozaMath::TLinePoint TCustomZOdoza::ControlPosition(Integer Layer, Double x, Double y,
                                                      bool XWorld, bool YWorld) const {
  // Item positions are relative to the data area; adding the left and top margins gives control
  // pixels.
  return Shifted(ItemPosition(Layer, x, y, XWorld, YWorld, true, 0, 0), RcLRim, RcTRim);
}

void TCustomZOdoza::ScreenPositions(const TrcChartItem& It, TLinePoint& A, TLinePoint& B) const {
  const auto position = [&](Double x, Double y, bool worldX, bool worldY) {
    return ControlPosition(It.Layer, x, y, worldX, worldY);
  };
  const TCoordMode m = It.CoordMode;
  // In the two mixed modes, the first point and the second point differ wholly:
  // cmWorldMainScreenSec puts the first point in world coordinates and the second in screen
  // coordinates, and cmScreenMainWorldSec does the reverse.
  if (m == cmWorldMainScreenSec || m == cmScreenMainWorldSec) {
    const bool mainWorld = m == cmWorldMainScreenSec;
    A = position(It.x, It.y, mainWorld, mainWorld);
    B = position(It.x2, It.y2, !mainWorld, !mainWorld);
    return;
  }
  // Otherwise both points share the mode: X is screen only in cmAllScreen and cmXScreenYWorld, Y
  // only in cmAllScreen and cmXWorldYScreen.
  const bool worldX = m != cmAllScreen && m != cmXScreenYWorld;
  const bool worldY = m != cmAllScreen && m != cmXWorldYScreen;
  A = position(It.x, It.y, worldX, worldY);
  B = position(It.x2, It.y2, worldX, worldY);
}

void TCustomZOdoza::ConvertToScreenCoords(const TrcChartItem& It, Integer& x1, Integer& y1,
                                          Integer& x2, Integer& y2) const {
  TLinePoint a, b;
  ScreenPositions(It, a, b);
  // Each exact position is rounded to its control pixel.
  x1 = ControlPixel(a.X());
  y1 = ControlPixel(a.Y());
  x2 = ControlPixel(b.X());
  y2 = ControlPixel(b.Y());
}

// Measures in control pixels squared for most kinds. The ellipse is measured from the world point
// (mx, my) instead. Kinds with no case here return infinity.
long double TCustomZOdoza::AnnoMeasure(const TrcChartItem& It, Integer Index, TPoint P, Double mx,
                                       Double my) {
  TLinePoint a, b;
  ScreenPositions(It, a, b);
  Integer x1 = ControlPixel(a.X()), y1 = ControlPixel(a.Y());
  const Integer x2 = ControlPixel(b.X()), y2 = ControlPixel(b.Y());
  // Lines are measured as far as the control (and a pen's width around it) shows them.
  const ZOdozaMath::TClipBox picture = ZOdozaMath::TClipBox::Around(0, 0, Width(), Height(), 4);
  switch (It.ItemKind) {
    case tkMarkAt:
    // A marker or lineto is measured from its exact position, not its rounded pixel.
    case tkLineto: return PointMeasure(TLinePoint::At({Double(P.X), Double(P.Y)}), a);
    case tkLine:
    case tkArrow:
    case tkDoubleArrow: return SegmentMeasure(P, a, b, picture);
    case tkRect:
    case tkRectFrame: return RectMeasure(P, x1, y1, x2, y2);
    case tk3DBar: {
      // Param1 is the depth angle in degrees and Param2 the depth in pixels. For example, 90° and
      // 10 give dx=0, dy=-10: the back face sits 10 pixels up. The nearer face wins.
      const Double a = It.Param1 * M_PI / 180;
      const Integer dx = ControlPixel(std::cos(a) * It.Param2),
                    dy = -ControlPixel(std::sin(a) * It.Param2);
      return std::min(RectMeasure(P, x1, y1, x2, y2),
                      RectMeasure(P, x1 + dx, y1 + dy, x2 + dx, y2 + dy));
    }
    case tkText:
    case tkTextOfs: {
      // For offset text, x2 and y2 hold a pixel offset from the anchor.
      if (It.ItemKind == tkTextOfs) {
        x1 += ControlPixel(It.x2);
        y1 += ControlPixel(It.y2);
      }
      // A positive LWid selects a stored long text; otherwise the record's own text is used.
      String text = It.LWid >= 1 ? GetAnnoLongText(It.LWid) : It.Text();
      // The same handler that may change the text before drawing runs here, so the box matches the
      // drawn text.
      if (OnBeforeRenderText) OnBeforeRenderText(this, text, Index, true);
      Integer w = 0, total = 0, line = 0;
      CalcTextExtents(text, FGrafBmp->Canvas(), w, total, line);
      // Param3 sets the alignment: right-justified text ends at x1, and centred text straddles it.
      // For example, w=40 centred starts 20 pixels left of x1.
      Integer left = x1;
      if (It.Param3 == taRightJustify)
        left -= w;
      else if (It.Param3 == taCenter)
        left -= w / 2;
      // The box starts half a line's height above the anchor and spans all lines.
      const Integer top = y1 - line / 2;
      return RectMeasure(P, left, top, left + w, top + total);
    }
    case tkEllipse: {
      // The foci lie f from the centre along the longer half-axis. For example, a=5, b=3 gives
      // f=4; the point (x+5, y) has focal distances 9 and 1, so 9+1-10=0, which means on the
      // curve.
      const Double a = It.x2, b = It.y2;
      const Double f = std::sqrt(std::abs(a * a - b * b));
      const bool wide = std::abs(a) >= std::abs(b);
      const Double fx = wide ? f : 0, fy = wide ? 0 : f;
      const Double sum = std::hypot(mx - (It.x - fx), my - (It.y - fy)) +
                         std::hypot(mx - (It.x + fx), my - (It.y + fy)) -
                         2 * std::max(std::abs(a), std::abs(b));
      return std::max(sum, 0.0);
    }
    case tkArc: {
      // Param1 and Param2, times 1e-8, bound the accepted angle in radians; a point outside that
      // range, bounds included, is never found.
      const Double angle = std::atan2(my - It.y, mx - It.x);
      if (!(angle > It.Param1 * 1e-8 && angle < It.Param2 * 1e-8)) return kNeverFound;
      Integer ox = 0, oy = 0, ex = 0, ey = 0;
      // The pixel radii come from the difference between the mapped origin and the mapped (x2,
      // y2).
      R2M(It.Layer, 0, 0, ox, oy);
      R2M(It.Layer, It.x2, It.y2, ex, ey);
      TPointDouble closest{};
      return Sq(DistFromEllipse({Double(P.X), Double(P.Y)}, x1, y1, std::abs(ex - ox),
                                std::abs(ey - oy), closest));
    }
    case tkRectRelPix:
      // A rectangle Param1 pixels wide and Param2 pixels high on each side of the anchor pixel.
      return RectMeasure(P, x1 - It.Param1, y1 - It.Param2, x1 + It.Param1, y1 + It.Param2);
    case tkMarkEBar: {
      TLinePoint from, to;
      // A nonzero Param1 makes the bar horizontal, from x-|x2| to x+|y2|; otherwise it is vertical
      // in y.
      if (It.Param1 != 0) {
        R2MTransform(It.Layer, It.x - std::abs(It.x2), It.y, from);
        R2MTransform(It.Layer, It.x + std::abs(It.y2), It.y, to);
      } else {
        R2MTransform(It.Layer, It.x, It.y - std::abs(It.x2), from);
        R2MTransform(It.Layer, It.x, It.y + std::abs(It.y2), to);
      }
      return SegmentMeasure(P, from, to, picture);
    }
    case tkLineOffs:
      // Both ends are shifted by the pixel offset (Param1, Param2).
      return SegmentMeasure(P, Shifted(a, It.Param1, It.Param2), Shifted(b, It.Param1, It.Param2),
                            picture);
    // The segment runs from the anchor to the anchor plus (x2, y2) pixels.
    case tkLineRelPixOrig: return SegmentMeasure(P, a, Shifted(a, It.x2, It.y2), picture);
    // A vertical cursor is measured by horizontal offset only, and a horizontal cursor by vertical
    // offset only.
    case tkCursorVert: return (a.X() - P.X) * (a.X() - P.X);
    case tkCursorHoriz: return (a.Y() - P.Y) * (a.Y() - P.Y);
    default: return kNeverFound;  // moves and relative lines are never found
  }
}

Integer TCustomZOdoza::FindNearestAnnoElem(Double mx, Double my, TrcItem ItemID, Byte ClassNumber,
                                           bool VisLayersOnly, Double& Dist) {
  Integer px = 0, py = 0;
  // The pointer's world position becomes a pixel through the active layer's mapping.
  R2M(FActiveLayer, mx, my, px, py);
  const TPoint P = Point(px, py);
  long double best = kNeverFound;
  Integer found = -1;
  for (Integer i = 0; i < FNumAnnoItems; ++i) {
    const TrcChartItem& it = FAnnoContainer[static_cast<size_t>(i)];
    // For annotations, tkNotMoveTo also leaves out tkMoveRelPix.
    const bool kind = ItemID == tkNotMoveTo ? it.ItemKind != tkMoveTo && it.ItemKind != tkMoveRelPix
                                            : KindMatches(it.ItemKind, ItemID);
    if (!kind || (ClassNumber != kAnyClass && it.ItemClass != ClassNumber)) continue;
    if (VisLayersOnly && !GetLayerVisib(it.Layer)) continue;
    const long double d = AnnoMeasure(it, i, P, mx, my);
    if (d < best) {
      best = d;
      found = i;
    }
  }
  Dist = static_cast<Double>(std::sqrt(found < 0 ? kNoDistance : best));
  return found;
}
