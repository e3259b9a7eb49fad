// Dense runs: consecutive line points and marks of one pen drawn without the plain path's
// per-record work. The run keeps its line points and draws them column-reduced, keeps the plain
// batch's count, pen and line start as the plain path would, stamps marks from a probe drawn
// once per code and pen width, and takes moves and gaps as the plain path's FinishPolyLine and
// LineStart. DrawDenseRecords takes a run's records one by one, passing stretches through the
// index (DOV_zodoza_passes.cpp) and decoding long ones ahead (DOV_zodoza_decode.cpp).
//
// Contract: closing a run leaves the canvas and the plain state exactly as drawing its records
// the plain way would, and the picture is the plain one pixel for pixel (tests compare both
// through SetDrawShortcutsForTesting(false)), but for the line of a thin pen with a pattern
// (dashed, dotted, dash-dotted, ...): it is reduced by columns as a solid pen's, and the pattern
// is laid along the reduced line, from its start in each call. Its pixels lie within the solid
// pen's picture of the same records (the plain one), it leaves the pattern's gaps along the
// reduced line's strokes, and it is drawn at every end of the plain batch as the plain path
// draws it, so that where nothing is reduced the picture is the plain one: where no pixel column
// holds two consecutive points of the line as it is cut to the box (a line going back and forth
// beyond the picture's edge may put several in a row on the box's edge).
#include "DOV_zodoza_render.h"

// ---- dense runs ------------------------------------------------------------------------------
// The pixels a shape mark paints, found by drawing it on a probe in the pen a run holds (its
// width and style, copying, solid brush), and where it leaves the pen. A mark that paints in any
// other colour than the pen's, reaches the probe's border or leaves the pen somewhere that
// does not follow its centre is drawn the plain way.
const TCustomZOdoza::TMarkStamp& TCustomZOdoza::MarkStamp(Byte Code) {
  static const TMarkStamp kNone;
  if (Code >= FDense.Stamps.size()) return kNone;
  TMarkStamp& st = FDense.Stamps[Code];
  if (st.Probed) return st;
  st.Probed = true;
  constexpr Integer side = 2 * kStampReach + 1;
  TBitmap probe(side, side);
  TCanvas* c = probe.Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(kWhite);
  c->FillRect(Rect(0, 0, side, side));
  c->Pen()->SetColor(kBlack);
  c->Pen()->SetWidth(FDense.StampWidth);
  c->Pen()->SetStyle(FDense.StampStyle);
  c->Pen()->SetMode(pmCopy);
  const TPoint starts[2] = {Point(-1000, -700), Point(-300, -900)};
  TPoint ends[2];
  for (int k = 0; k < 2; ++k) {
    c->MoveTo(starts[k].X, starts[k].Y);
    DrawMarkOnCanvas(c, Code, kStampReach, kStampReach);
    ends[k] = c->PenPos();
  }
  if (ends[0].X == starts[0].X && ends[0].Y == starts[0].Y && ends[1].X == starts[1].X &&
      ends[1].Y == starts[1].Y) {
    st.MovesPen = false;
  } else if (ends[0].X == ends[1].X && ends[0].Y == ends[1].Y) {
    st.MovesPen = true;
    st.PenOffset = Point(ends[0].X - kStampReach, ends[0].Y - kStampReach);
  } else {
    return st;
  }
  std::vector<TPoint> pixels;
  for (Integer y = 0; y < side; ++y)
    for (Integer x = 0; x < side; ++x) {
      const TColor px = c->GetPixel(x, y);
      if (px == kWhite) continue;
      if (px != kBlack || x == 0 || y == 0 || x == side - 1 || y == side - 1) return st;
      pixels.push_back(Point(x - kStampReach, y - kStampReach));
    }
  st.Pixels = std::move(pixels);
  st.Usable = true;
  return st;
}

bool TCustomZOdoza::PrepareDenseRun(TCanvas* Canvas, Integer OrigX, Integer OrigY) {
  TDenseRun& d = FDense;
  d.Ready = false;
  if (OnBeforeRendezOdozaItem) return false;  // it may change anything between two items
  const TPen* pen = Canvas->Pen();
  // Lines are drawn column-reduced, a thin pen's pattern laid along the reduced path.
  d.Reduce = PenIsReducible(*pen);
  d.Patterned = PenIsPatterned(*pen);
  if (pen->Mode() != pmCopy || pen->Width() < 1 || pen->Width() != FLastLWidth ||
      pen->Style() != FLastPenStyle || pen->Color() != FLastPenCol ||
      Canvas->Brush()->Style() != bsSolid)
    return false;
  if (Canvas == PrinterCanvas() || Canvas->GetPixel(0, 0) == CLR_INVALID) return false;
  // The run takes line points inside the box lines are cut to, where the limited pixel is the
  // point's own.
  const ZOdozaMath::TClipBox box = LineClipBox(OrigX, OrigY, FLastLWidth);
  if (!(box.Left > -kMaxDrawPixel && box.Top > -kMaxDrawPixel && box.Right < kMaxDrawPixel &&
        box.Bottom < kMaxDrawPixel))
    return false;
  d.BoxL = static_cast<long long>(box.Left);
  d.BoxT = static_cast<long long>(box.Top);
  d.BoxR = static_cast<long long>(box.Right);
  d.BoxB = static_cast<long long>(box.Bottom);
  if (d.StampWidth != FLastLWidth || d.StampStyle != FLastPenStyle) {  // stamped in another pen
    for (TMarkStamp& st : d.Stamps) st = TMarkStamp{};
    d.StampWidth = FLastLWidth;
    d.StampStyle = FLastPenStyle;
    d.StampCode = -1;
    d.Stamp = nullptr;
  }
  d.Canvas = Canvas;
  d.OrigX = OrigX;
  d.OrigY = OrigY;
  d.Layer = 0;
  d.MapX0 = OrigX - kMarkMapMargin;
  d.MapY0 = OrigY - kMarkMapMargin;
  const Integer w = std::max(0, DataWidth()) + 2 * kMarkMapMargin + 1;
  const Integer h = std::max(0, DataHeight()) + 2 * kMarkMapMargin + 1;
  if (w != d.MapW || h != d.MapH) {
    d.MapW = w;
    d.MapH = h;
    d.Marks.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    const Integer words = (h + 63) / 64;
    d.Words = words <= kMaxMarkRowWords ? words : 0;
    d.Rows.clear();
    d.RowsOf.clear();
    d.Generation = 0;
  }
  if (d.Line.size() < kDenseLineCapacity) d.Line.resize(kDenseLineCapacity);
  d.Ready = true;
  return true;
}

void TCustomZOdoza::LoadDenseLayer(Integer Layer) {
  TDenseRun& d = FDense;
  d.Layer = Layer;
  PixelAxes(Layer, d.X, d.Y);
  const Integer n = ClampLayer(Layer);
  PutSortedRange(*FScalePropsX[n], *FScalePropsY[n], d);
}

void TCustomZOdoza::OpenDenseRun(TCanvas* Canvas) {
  TDenseRun& d = FDense;
  std::copy(FPPa.begin(), FPPa.begin() + FNumPPa, d.Line.begin());
  d.LineNum = static_cast<size_t>(FNumPPa);
  d.PlainNum = FNumPPa;
  FNumPPa = kBatchInRun;
  d.PlainPen = Canvas->PenPos();
  d.Restart.Pending = false;
  d.FarPending = false;
  ResolveLineEnd();
  const TPointDouble end = FLineEndAt.Position();
  d.FarSide = FLineEndOut
                  ? SideOf(RoundToPixel(end.X), RoundToPixel(end.Y), d.BoxL, d.BoxT, d.BoxR, d.BoxB)
                  : 0;
  if (++d.Generation > kLastGeneration) {
    std::fill(d.Marks.begin(), d.Marks.end(), 0);
    d.Generation = 1;
  }
  d.Open = true;
}

// Draws the line up to where the plain batch starts (that tail stays, for the plain path to
// draw), or up to its last point when the plain batch is empty.
void TCustomZOdoza::DrawDenseLine(TCanvas* Canvas) {
  TDenseRun& d = FDense;
  const size_t n = d.LineNum;
  if (n < 2) return;
  const size_t cut = d.PlainNum > 0 ? n - static_cast<size_t>(d.PlainNum) : n - 1;
  if (cut < 1) return;
  DrawLinePoints(Canvas, d.Line.data(), static_cast<Integer>(cut + 1), true);
  std::copy(d.Line.begin() + static_cast<std::ptrdiff_t>(cut),
            d.Line.begin() + static_cast<std::ptrdiff_t>(n), d.Line.begin());
  d.LineNum = n - cut;
}

void TCustomZOdoza::CloseDenseRun(TCanvas* Canvas) {
  TDenseRun& d = FDense;
  d.Open = false;
  ResolveDenseLineEnd();
  if (FNumPPa != kBatchInRun) {
    // A construction ended without closing its run (an exception) and the next one has
    // started: as the plain batch, what was left belongs to neither.
    d.LineNum = 0;
    d.Restart.Pending = false;
    return;
  }
  ResolveRestart();
  DrawDenseLine(Canvas);
  const auto tail = d.Line.begin() + static_cast<std::ptrdiff_t>(d.LineNum) - d.PlainNum;
  std::copy(tail, tail + d.PlainNum, FPPa.begin());
  FNumPPa = d.PlainNum;
  Canvas->MoveTo(d.PlainPen.X, d.PlainPen.Y);
  d.LineNum = 0;
}

ZOdozaMath::TLinePoint TCustomZOdoza::DenseFarPosition(Integer Layer, Double x, Double y) const {
  return ItemPosition(Layer, x, y, true, true, false, FDense.OrigX, FDense.OrigY);
}

void TCustomZOdoza::ResolveDenseLineEnd() {
  TDenseRun& d = FDense;
  if (!d.FarPending) return;
  FLineEndAt = DenseFarPosition(d.FarLayer, d.FarX, d.FarY);
  d.FarPending = false;
}

// LinePointTo's steps on the run's line. A stretch beyond one edge of the box shows nothing,
// which the limited pixels tell (limiting keeps a pixel beyond the edges its point lies
// beyond): its far end is worked out only when the line comes back.
void TCustomZOdoza::DenseLineTo(TCanvas* Canvas, TPoint P, bool Far, Integer FarLayer, Double FarX,
                                Double FarY) {
  TDenseRun& d = FDense;
  const int side = SideOf(P.X, P.Y, d.BoxL, d.BoxT, d.BoxR, d.BoxB);
  if (FLineEndOut && (side & d.FarSide) != 0) {
    d.FarSide = side;
    FLineEndSide = side;
    d.FarPending = true;
    d.FarLayer = FarLayer;
    d.FarX = FarX;
    d.FarY = FarY;
    return;
  }
  const ZOdozaMath::TClipBox box{static_cast<Double>(d.BoxL), static_cast<Double>(d.BoxT),
                                 static_cast<Double>(d.BoxR), static_cast<Double>(d.BoxB)};
  ZOdozaMath::TLinePoint start = FLineEndAt;
  if (FLineEndOut) {
    ResolveDenseLineEnd();
    start = FLineEndAt;
  } else {
    if (d.LineNum == 0) ResolveRestart();
    const TPoint end = d.LineNum > 0 ? d.Line[d.LineNum - 1] : Point(FLastMoveToX, FLastMoveToY);
    start = ZOdozaMath::TLinePoint::At({static_cast<Double>(end.X), static_cast<Double>(end.Y)});
  }
  const ZOdozaMath::TLinePoint at =
      Far ? DenseFarPosition(FarLayer, FarX, FarY)
          : ZOdozaMath::TLinePoint::At({static_cast<Double>(P.X), static_cast<Double>(P.Y)});
  TPointDouble from{}, to{};
  const bool shows = ZOdozaMath::ClipSegment(start, at, box, from, to);
  if (shows && FLineEndOut) {
    TPointDouble corners[4];
    const int n = ZOdozaMath::BoxDetour(box, FLineStandIn, from, corners);
    for (int k = 0; k < n; ++k) DenseLinePoint(Canvas, ZOdozaMath::ToPixel(box, corners[k].X, corners[k].Y));
    DenseLinePoint(Canvas, ZOdozaMath::ToPixel(box, from.X, from.Y));
  }
  if (shows) {
    DenseLinePoint(Canvas, ZOdozaMath::ToPixel(box, to.X, to.Y));
    if (side != 0) FLineStandIn = to;
  }
  FLineEndOut = side != 0;
  FLineEndAt = at;
  FLineEndSide = side;
  d.FarSide = side;
  d.FarPending = false;
}

void TCustomZOdoza::ResolveRestart() {
  TDenseRun::TRestart& r = FDense.Restart;
  if (!r.Pending) return;
  r.Pending = false;
  const TPoint p = Point(r.Column, ClampPixel(r.Y.Pixel(r.Item.Y(0)) + r.OffY));
  FDense.PlainPen = p;
  FLastMoveToX = p.X;
  FLastMoveToY = p.Y;
}

// The plain path's FinishPolyLine at a move or a gap: the batch is drawn (the pen left at its
// last point) and the line so far with it; the next point does not join it.
void TCustomZOdoza::DenseBreak(TCanvas* Canvas) {
  TDenseRun& d = FDense;
  EndPlainBatch();
  ResolveRestart();
  if (d.LineNum >= 2) DrawLinePoints(Canvas, d.Line.data(), static_cast<Integer>(d.LineNum), true);
  d.LineNum = 0;
  d.FarPending = false;
}

// A gap: the line ends, and the next line point starts it anew.
void TCustomZOdoza::DenseGap(TCanvas* Canvas) {
  DenseBreak(Canvas);
  FLastMoveToX = kNoLineStart;
  FLineEndOut = false;
}

// LineStart's steps on the run's line at the world point (x, y) of Layer (after DenseBreak, or
// after a gap): inside the box the line starts at its pixel; beyond it, the pen waits on the
// box's edge at the point nearest to it.
void TCustomZOdoza::DenseStart(TCanvas* Canvas, Integer Layer, Double x, Double y) {
  (void)Canvas;
  TDenseRun& d = FDense;
  if (Layer != d.Layer) LoadDenseLayer(Layer);
  const TPoint p = DensePixel(Layer, x, y);
  const int side = SideOf(p.X, p.Y, d.BoxL, d.BoxT, d.BoxR, d.BoxB);
  TPoint q = p;
  if (side != 0) {
    const ZOdozaMath::TClipBox box{static_cast<Double>(d.BoxL), static_cast<Double>(d.BoxT),
                                   static_cast<Double>(d.BoxR), static_cast<Double>(d.BoxB)};
    FLineEndAt = DenseFarPosition(Layer, x, y);
    FLineStandIn = ZOdozaMath::OntoBox(box, FLineEndAt.Position());
    q = ZOdozaMath::ToPixel(box, FLineStandIn.X, FLineStandIn.Y);
  } else {
    FLineEndAt = ZOdozaMath::TLinePoint::At({static_cast<Double>(p.X), static_cast<Double>(p.Y)});
  }
  FLineEndOut = side != 0;
  FLineEndSide = side;
  FLineEndPending = false;
  d.FarSide = side;
  d.FarPending = false;
  d.Restart.Pending = false;
  d.LineNum = 0;
  d.PlainNum = 0;
  d.PlainPen = q;
  FLastMoveToX = q.X;
  FLastMoveToY = q.Y;
}

void TCustomZOdoza::FlushDenseMarks(TCanvas* Canvas) {
  TDenseRun& d = FDense;
  if (d.MarkPixelNum == 0) return;
  const size_t n = d.MarkPixelNum;
  d.MarkPixelNum = 0;
  Canvas->SetPixels(d.MarkPixels.data(), static_cast<int>(n), FLastPenCol);
}

// The first item of a run, or one met after the list's own record: checks what stays the same
// along the run, opens it and takes the item; false, with the plain state untouched, when the
// plain path must draw it.
bool TCustomZOdoza::StartDenseItem(TCanvas* Canvas, const TrcChartItem& It, bool BlackWhite,
                                   Integer OrigX, Integer OrigY) {
  TDenseRun& d = FDense;
  if (d.Open && FNumPPa != kBatchInRun) CloseDenseRun(Canvas);  // left open: drops it
  if (!d.Ready || !FLastPixel.Valid || Canvas != d.Canvas || OrigX != d.OrigX ||
      OrigY != d.OrigY) {
    if (d.Open) return false;  // the plain path closes the run, the next item starts anew
    if (!PrepareDenseRun(Canvas, OrigX, OrigY)) return false;
  }
  if (d.Open) return DenseStep(Canvas, It, BlackWhite);
  // Whether the run can take the item, before the plain state is handed over to it.
  if (It.ItemKind == tkMarkAt && It.CoordMode == cmAllWorld && std::isfinite(It.x) &&
      std::isfinite(It.y) && !MarkStamp(static_cast<Byte>(It.Param3)).Usable)
    return false;
  const Integer savedNum = FNumPPa;
  const Integer savedX = FLastMoveToX, savedY = FLastMoveToY;
  OpenDenseRun(Canvas);
  if (It.Layer != d.Layer) LoadDenseLayer(It.Layer);
  DensePixel(It.Layer, It.x, It.y);  // a valid last pixel from here on tells a new construction
  if (DenseStep(Canvas, It, BlackWhite)) return true;
  // Not for a run after all: as it was.
  d.Open = false;
  d.LineNum = 0;
  FNumPPa = savedNum;
  FLastMoveToX = savedX;
  FLastMoveToY = savedY;
  return false;
}

// The records of a run are taken one by one, except where the index passes a stretch of them;
// a stretch the index does not pass that goes on past a first stretch taken one by one is
// decoded ahead in DrawDecodedRecords (a short one is not worth the threads).
Integer TCustomZOdoza::DrawDenseRecords(TCanvas* Canvas, Integer From, bool BlackWhite) {
  const TChartDataList& data = *std::as_const(FData);
  const TItemView list = data.Container.View();
  const Integer count = data.Count;
  const Integer lead = FDense.DecodeBlock > 0 ? FDense.DecodeBlock : kDenseSerialLead;
  // The list's own choice of the records it draws (DrawDisplayList); layer visibility asked
  // once per layer change.
  Integer visLayer = std::numeric_limits<Integer>::min();
  bool visible = false;
  Integer i = From, serial = 0;
  try {
    while (i < count) {
      if (i % TItemIndex::kBlock == 0) {
        const Integer passed = PassIndexed(Canvas, i, BlackWhite);
        if (passed != i) {
          i = passed;
          serial = 0;
          continue;
        }
      }
      if (serial == lead) {
        const Integer end = UnpassedEnd(i, BlackWhite);
        FDense.BatchMarks = true;
        const Integer stop = DrawDecodedRecords(Canvas, i, end, BlackWhite);
        if (stop < end) {
          // Decoding stops at a move or a gap too, which the run takes one by one.
          i = stop;
          serial = 0;
          continue;
        }
        i = end;
        serial = 0;
        continue;
      }
      const TrcChartItem& it = list.Fields(i);  // its point is read apart
      if (it.Layer != visLayer) {
        visLayer = it.Layer;
        visible = GetLayerVisib(visLayer);
      }
      if (visible && FItClassVisib[it.ItemClass] &&
          !DenseStep(Canvas, it, list.X(i), list.Y(i), BlackWhite))
        break;
      ++i;
      ++serial;
    }
  } catch (...) {
    FDense.BatchMarks = false;
    FDense.MarkPixelNum = 0;
    FDense.ColumnOpen = false;
    throw;
  }
  FDense.BatchMarks = false;
  FlushDenseMarks(Canvas);
  return i;
}
