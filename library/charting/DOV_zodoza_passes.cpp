// Stretches of a dense run passed by the display list's index (DOV_zodoza_index.h): beyond the
// picture, inside one pixel column, or over two columns in pieces, taken from their summaries
// without reading their records; the marks of column stretches drawn as the rows of their column.
//
// Contract: a stretch is passed only where the run's state and picture after it are what its
// records would leave (in a thin pen with a pattern, the picture of their reduced line,
// DOV_zodoza_dense.cpp; the rules are stated below, at StretchPass); anything else is left to
// the records.
#include "DOV_zodoza_render.h"

// ---- stretches passed by the index -----------------------------------------------------------
// A stretch of one plot's line points and marks (TItemStretch) in the run's pen is taken from
// its summary where the result is the records' own:
//  - beyond the picture: every line point lies beyond one edge of the run's box and every mark
//    outside the layer's range. The line's first point is taken as a record would be (the
//    line may leave the picture there), the rest only move the line's far end, which ends at
//    the last point; the marks draw nothing and end the plain batch. Where the line is out
//    beyond that edge already, the first point does nothing else either. Otherwise the stretch
//    must end with a mark, whose ending of the batch then comes after every line point.
//  - inside one pixel column (blocks, and groups without marks): every point inside the range
//    and the box. Within a column a thin solid pen's segments, each painting from its start up
//    to but not including its end, paint the span of the points but the last and the way
//    towards the last (ReduceColumns): with F the last point's pixel and [lo, hi] the span of
//    the others, the points paint [lo, hi] and the way to F, F itself where it lies strictly
//    inside [lo, hi] and not where it lies outside; first, lo, hi, last paint the same. Where F
//    is lo or hi, and lo is not hi (then every point is F's and none paints), the records
//    alone tell whether F is painted (F may belong to the others or only to a stretch of
//    points equal to it at the end), but F is painted anyway where the line goes on to
//    another pixel after the stretch (the segment leaving F paints it): the block after the
//    stretch is the same plot's and holds a line point off F (LineGoesOn). Smooth signals end
//    most blocks at their lowest or highest point, so this is the common case. Where the line
//    may end at F a column run reads from its records whether F is painted (ColumnPlace) and a
//    block's stretch is drawn from its records. The marks' pixels are the rows
//    of the column they fall on (MarkRowsOf), gathered with those of the blocks before in the
//    same column and drawn once (FlushColumnMarks); the last mark leaves the pen where its
//    stamp does. The batch count and pen are the records' own where the stretch ends with a
//    mark; a line alone works them out (TakeColumn); a stretch with marks that ends with line
//    points needs the next block to bring a mark (TakesMarkAfter).
//  - inside two neighbouring columns (blocks only): in pieces of one column (PassColumns).
//  - with moves and gaps (breaks), beyond the picture only: the line's first part as above;
//    the first break draws the line so far (DenseBreak); every later start and point lies
//    beyond the same edge and draws nothing, so the last start (DenseStart) and the last point
//    (the line's far end) are all the run keeps, or, where the last break is a gap with no line
//    point after it, the line is left without a start (DenseGap): a stretch ending in a gap, at
//    the end of a block or a group, passes as any other. Gaps alone (no point in the stretch)
//    draw nothing and end the line wherever they lie. After a gap, the line starts again at the
//    first line point of a stretch beyond the picture; the rest only move its far end.
//    Curves fed in pieces (a move bringing another colour, TItemStretch::Recolored) pass so
//    too, without marks: each piece's line starts at its move and draws nothing, and the pen
//    is left in the colour of the last piece (TakePenColor, after the first break).
// A wide pen (solid whatever its style, round ends and joins) paints what a thin one's rule
// above paints and more: the column rule holds for it as it stands. A thin pen with a pattern
// takes the rules of a solid one: its line is the reduced line, the pattern laid along it, so
// it paints some of the pixels the solid pen paints (the batch count and pen stay the records'
// own, and a mark's end of the batch draws the line, as for the plain path).
// Pixels grow or fall with the coordinates on linear axes and above a logarithmic axis' floor, so
// the pixels of a stretch's bounds bound those of its points (PixelSpan); the values at or below
// the floor lie on the floor's pixel. A stretch is taken as a column stretch only where every
// value lies above the floor (TPixelAxis::Orders).

// After a stretch of the plot that ends with line points, Next's first mark ends the plain batch
// as after any: from there the run's state is the records' own, whatever the stretch left in the
// batch count and pen (which only that mark or the run's end would tell). Next must hold a mark
// the run takes after those line points: a stretch of the same plot (layer, class, colour, pen).
bool TCustomZOdoza::TakesMarkAfter(const TItemStretch& S, const TItemStretch& Next) {
  return Next.Plot && Next.HasMark && Next.Breaks == 0 && Next.Layer == S.Layer && Next.Class == S.Class &&
         Next.Color == S.Color && Next.LWid == S.LWid &&
         (!Next.HasLine || (Next.PenStyle == S.PenStyle && Next.Fill == S.Fill));
}

// Whether S's line goes on after it, from the block starting at item After on, to a point off
// the pixel (Column, Row): the blocks up to that point are the same plot's (whatever their
// marks, they only end a batch, and the next one starts at the line's end), and one of their
// line points lies in another column or row. Pixels grow or fall with the coordinates, so the
// pixels of a block's first and last line points' X and of its line's bounds in Y tell. A few
// blocks are looked at: a line standing still on one pixel for longer is drawn from its records.
// A block with a move or a gap ends the line: its line points before the first (HeadLines) are
// read from their records (a gap every few hundred points would otherwise leave most column
// stretches to their records).
bool TCustomZOdoza::LineGoesOn(const TItemStretch& S, Integer After, Integer Column,
                               Integer Row) {
  constexpr int kLookAhead = 16;
  const TDenseRun& d = FDense;
  const long long offX = static_cast<long long>(d.OrigX) - RcLRim;
  const long long offY = static_cast<long long>(d.OrigY) - RcTRim;
  const auto PixelX = [&](Double v) { return ClampPixel(d.X.Pixel(v) + offX); };
  const auto PixelY = [&](Double v) { return ClampPixel(d.Y.Pixel(v) + offY); };
  for (int k = 0; k < kLookAhead; ++k) {
    const TItemStretch* next = BlockAt(After);
    if (next == nullptr || !next->Plot) return false;
    const TItemStretch& n = *next;
    if (n.HasLine || n.HasMark) {
      if (n.Layer != S.Layer || n.Class != S.Class || n.Color != S.Color || n.LWid != S.LWid)
        return false;
    }
    if (n.Breaks > 0) {
      if (n.HeadLines == 0 || n.PenStyle != S.PenStyle || n.Fill != S.Fill) return false;
      // The records up to the first break: marks (with or without a point) only end a batch.
      const TItemView list = std::as_const(FData)->Container.View();
      for (Integer i = After, e = After + n.Items; i < e; ++i) {
        const TrcItem kind = list.Kind(i);
        if (kind == tkMarkAt) continue;
        const Double x = list.X(i), y = list.Y(i);
        if (kind != tkLineto || !std::isfinite(x) || !std::isfinite(y)) return false;
        if (!d.X.Orders(x) || !d.Y.Orders(y)) return false;
        if (PixelX(x) != Column || PixelY(y) != Row) return true;
      }
      return false;
    }
    if (n.HasLine) {
      if (n.PenStyle != S.PenStyle || n.Fill != S.Fill) return false;
      if (!d.X.Orders(n.XMin) || !d.Y.Orders(n.YMin)) return false;
      const Double lo = n.Lines > 1 ? std::min(n.LineYMin, n.LastY) : n.LastY;
      const Double hi = n.Lines > 1 ? std::max(n.LineYMax, n.LastY) : n.LastY;
      if (PixelX(n.FirstX) != Column || PixelX(n.LastX) != Column || PixelY(lo) != Row ||
          PixelY(hi) != Row)
        return true;
    }
    After += n.Items;
  }
  return false;
}

// Whether S's line, ended by a move at item After, starts again on the pixel (Column, Row) in
// the same plot and a solid pen and goes on from there to another pixel: the segment leaving
// the pixel paints it, whatever S's line did (a curve fed in pieces, each starting with a move
// to where the one before ended). The line points after the move are read up to a few, but in
// a block whose other items are all line points whole sub-blocks are judged from their extents
// (one with a point off the pixel holds where the line leaves it), and the blocks after it from
// their summaries (LineGoesOn). A patterned pen's pattern starts anew at the move, so it is left
// to the records.
bool TCustomZOdoza::LineStartsAgainOn(const TItemStretch& S, Integer After, Integer Column,
                                      Integer Row) {
  constexpr Integer kLookAhead = 16;
  const TDenseRun& d = FDense;
  const TChartDataList& data = *std::as_const(FData);
  if (d.Patterned || After < 0 || After >= data.Count) return false;
  const TItemView list = data.Container.View();
  const long long offX = static_cast<long long>(d.OrigX) - RcLRim;
  const long long offY = static_cast<long long>(d.OrigY) - RcTRim;
  // -1: no point to judge by; else whether X, Y lies on the pixel.
  const auto On = [&](Double X, Double Y) {
    if (!std::isfinite(X) || !std::isfinite(Y) || !d.X.Orders(X) || !d.Y.Orders(Y)) return -1;
    return ClampPixel(d.X.Pixel(X) + offX) == Column && ClampPixel(d.Y.Pixel(Y) + offY) == Row
               ? 1
               : 0;
  };
  const auto Keyed = [&](const TrcChartItem& It, TrcItem Kind) {
    return It.ItemKind == Kind && It.Layer == S.Layer && It.ItemClass == S.Class &&
           It.Color == S.Color && It.LWid == S.LWid;
  };
  if (!Keyed(list.Fields(After), tkMoveTo) || On(list.X(After), list.Y(After)) != 1) return false;
  TItemIndex& index = data.Container.Index();
  const Integer b = After / TItemIndex::kBlock;
  const Integer blockEnd = std::min((b + 1) * TItemIndex::kBlock, data.Count);
  const TItemStretch& s = index.Block(list, data.Count, b);
  const TItemIndex::TExtent* extents = nullptr;
  if (s.Plot && !s.HasMark && s.Breaks == 1 && s.Items == s.Lines + 1 && s.Layer == S.Layer &&
      s.Class == S.Class && s.Color == S.Color && s.LWid == S.LWid &&
      s.PenStyle == S.PenStyle && s.Fill == S.Fill) {
    // A caller taking a block in pieces (RunLine) holds this block's own extents, or none:
    // those stay put.
    unsigned oneWay = 0, up = 0;
    extents = index.Extents(list, b, s, oneWay, up);
  }
  for (Integer i = After + 1, read = 0; i < data.Count && read < kLookAhead;) {
    if (extents != nullptr && i == blockEnd) return LineGoesOn(S, i, Column, Row);
    if (extents != nullptr && i % TItemIndex::kSub == 0) {
      const TItemIndex::TExtent& e = extents[i % TItemIndex::kBlock / TItemIndex::kSub];
      const int lo = On(e.XMin, e.YMin), hi = On(e.XMax, e.YMax);
      if (lo < 0 || hi < 0) return false;
      if (lo == 0 || hi == 0) return true;
      i += TItemIndex::kSub;
      continue;
    }
    const TrcChartItem& it = list.Fields(i);
    if (!Keyed(it, tkLineto) || it.PenStyle != S.PenStyle || it.FillColor != S.Fill) return false;
    const int on = On(list.X(i), list.Y(i));
    if (on != 1) return on == 0;
    ++i;
    ++read;
  }
  return false;
}

// The plain path's CachePenColor inside a run, at a break (the run's line and batch are empty):
// the marks waiting for the old colour are drawn in it first.
void TCustomZOdoza::TakePenColor(TCanvas* Canvas, TColor Color) {
  if (Color == FLastPenCol) return;
  FlushColumnMarks(Canvas);
  FlushDenseMarks(Canvas);
  Canvas->Pen()->SetColor(Color);
  FLastPenCol = Color;
}

Integer TCustomZOdoza::KeptExtentsForTesting() const {
  return static_cast<Integer>(std::as_const(FData)->Container.Index().KeptBlocks());
}

const TItemStretch* TCustomZOdoza::BlockAt(Integer First) {
  const TChartDataList& data = *std::as_const(FData);
  if (First < 0 || First >= data.Count || First % TItemIndex::kBlock != 0) return nullptr;
  return &data.Container.Index().Block(data.Container.View(), data.Count,
                                       First / TItemIndex::kBlock);
}

TCustomZOdoza::TStretchPass TCustomZOdoza::StretchPass(const TItemStretch& S, bool BlackWhite,
                                                       bool Block, TStretchPlace& At,
                                                       Integer After, bool GoesOn) {
  if (!S.Plot) return kNoPass;
  if (!S.Keyed()) return kPassNothing;
  if (!GetLayerVisib(S.Layer) || !FItClassVisib[S.Class]) return kPassNothing;
  if (S.LWid != FLastLWidth) return kNoPass;
  TDenseRun& d = FDense;
  if (S.Layer != d.Layer) LoadDenseLayer(S.Layer);
  const bool line = S.HasLine || S.Breaks > 0;
  // Marks alone outside the range draw nothing, whatever their colour and shape.
  if (!line && (S.XMax < d.XMin || S.XMin > d.XMax || S.YMax < d.YMin || S.YMin > d.YMax))
    return kPassBeyond;
  if ((BlackWhite ? kBlack : S.Color) != FLastPenCol) return kNoPass;
  if (S.HasLine && (S.PenStyle != FLastPenStyle || S.Fill != FLastBrushCol)) return kNoPass;
  if (S.HasMark && !(S.MarkCode == d.StampCode ? d.Stamp : &MarkStamp(S.MarkCode))->Usable)
    return kNoPass;
  // Gaps alone (and marks without a point) end the line and draw nothing, wherever they lie.
  if (S.Breaks > 0 && !(S.XMin <= S.XMax)) return S.HasLine || S.HasMark ? kNoPass : kPassBeyond;
  // Other breaks pass beyond the picture only; a stretch of several curves only without marks
  // (their pixels wait for the pen they are drawn in).
  if (S.Recolored && S.HasMark) return kNoPass;
  const long long offX = static_cast<long long>(d.OrigX) - RcLRim;
  const long long offY = static_cast<long long>(d.OrigY) - RcTRim;
  Integer xl = 0, xh = 0;
  if (!PixelSpan(d.X, S.XMin, S.XPos, S.XMax, offX, xl, xh)) return kNoPass;
  if (!(S.XMin >= d.XMin && S.XMax <= d.XMax && S.YMin >= d.YMin && S.YMax <= d.YMax)) {
    At.Beyond = (xh < d.BoxL ? 1 : 0) | (xl > d.BoxR ? 2 : 0);
    bool marksOut = S.XMax < d.XMin || S.XMin > d.XMax;
    if (At.Beyond == 0 || !marksOut) {  // beyond neither side: the top or the bottom?
      Integer yl = 0, yh = 0;
      if (!PixelSpan(d.Y, S.YMin, S.YPos, S.YMax, offY, yl, yh)) return kNoPass;
      At.Beyond |= (yh < d.BoxT ? 4 : 0) | (yl > d.BoxB ? 8 : 0);
      marksOut = marksOut || S.YMax < d.YMin || S.YMin > d.YMax;
    }
    if ((!line || At.Beyond != 0) && (!S.HasMark || marksOut)) return kPassBeyond;
    if (S.HasMark || S.Breaks > 0) return kNoPass;
    // A line is drawn inside the box, outside the range too (at the picture's edges).
  }
  // Inside the range, or a line alone inside the box: a column stretch, or pieces of one. A
  // group's marks would need their rows, which are kept per block.
  if (S.Breaks > 0 || !d.Reduce) return kNoPass;
  if ((!Block && S.HasMark) || FAvoidDupMarks || xl < d.BoxL || xh > d.BoxR) return kNoPass;
  // A stretch in one column or two: every value's pixel follows from the ends'.
  if (!d.X.Orders(S.XMin) || !d.Y.Orders(S.YMin)) return kNoPass;
  const Integer xa = xl;
  if (xl != xh) return Block && xh - xl == 1 ? kPassColumns : kNoPass;
  if (S.HasLine && !S.EndsWithMark && (S.HasMark || S.Items != S.Lines)) {
    // A line alone settles its batch itself (TakeColumn); after marks, a later mark must.
    const TItemStretch* next = BlockAt(After);
    if (next == nullptr || !TakesMarkAfter(S, *next)) return kNoPass;
  }
  return ColumnPlace(S, xa, After, GoesOn, At) ? kPassColumn : kNoPass;
}

// The rest of StretchPass's checks of a column stretch S in column Column, whose pen the run
// takes: its line's rows. Where the line may end at its last pixel F, the lowest or highest of
// the others, and S is a column run (Run), its records tell whether F is painted: it is where a
// point before the last ones on F lies on F (its segment, or those of the points on F after it,
// leaves F). The rows are then drawn in the order that paints F or not: from F's extreme to the
// other one paints F, from the other one to F's stops short of it.
bool TCustomZOdoza::ColumnPlace(const TItemStretch& S, Integer Column, Integer After, bool GoesOn,
                                TStretchPlace& At, const TColumnRun* Run) {
  At.Column = Column;
  if (!S.HasLine) return true;
  const TDenseRun& d = FDense;
  const long long offY = static_cast<long long>(d.OrigY) - RcTRim;
  const auto PixelY = [&](Double v) { return ClampPixel(d.Y.Pixel(v) + offY); };
  At.Last = PixelY(S.LastY);
  At.Lo = At.Hi = At.Last;  // the line's rows are those of Lo, Hi and Last
  if (S.Lines > 1) {
    At.Lo = PixelY(S.LineYMin);
    At.Hi = PixelY(S.LineYMax);
    if (At.Lo != At.Hi && (At.Last == At.Lo || At.Last == At.Hi) &&
        !(GoesOn || LineGoesOn(S, After, Column, At.Last) ||
          LineStartsAgainOn(S, After, Column, At.Last))) {
      if (Run == nullptr || S.Items != S.Lines) return false;
      const TItemView list = std::as_const(FData)->Container.View();
      // Pixels follow the values here (both callers checked S's least value: TPixelAxis::
      // Orders).
      TOnPixel OnF(PixelY, At.Last, S.LastY);
      // The run's pieces from the last back, each judged from its bounds where they tell: F is
      // the lowest or the highest row of S's points, so a piece with neither bound on F lies
      // off it whole, one with both on it whole, and one with one bound on F has a point on F
      // (a line that crosses many rows in the column would otherwise be read whole at every gap
      // or move). Only a piece that holds the end of the last points on F is read, from its
      // records.
      bool trailing = true;  // among the last points, on F
      bool painted = false;
      // Points with bounds YMin, YMax judged: true where their records are to be read.
      const auto Judge = [&](Double YMin, Double YMax) {
        const bool onMin = OnF(YMin), onMax = OnF(YMax);
        if (!onMin && !onMax)
          trailing = false;
        else if (!trailing || (onMin && onMax))
          painted = !trailing;
        else
          return true;
        return false;
      };
      const TChartDataList& data = *std::as_const(FData);
      TItemIndex& index = data.Container.Index();
      const Integer end = Run->First + S.Items;
      for (Integer p = Run->NumPieces - 1; p >= 0 && !painted; --p) {
        const TColumnRun::TPiece& piece = Run->Pieces[static_cast<size_t>(p)];
        if (!Judge(piece.YMin, piece.YMax)) continue;
        // In the piece read, a whole sub-block of the index is judged from its extent (of the
        // blocks the run has passed: the extents its caller holds stay put).
        const Integer to = p + 1 < Run->NumPieces ? Run->Pieces[static_cast<size_t>(p + 1)].First : end;
        for (Integer k = to - 1; k >= piece.First && !painted;) {
          Integer from = k;  // the records from here to k are read
          if ((k + 1) % TItemIndex::kSub == 0 && k + 1 - TItemIndex::kSub >= piece.First) {
            const Integer b = k / TItemIndex::kBlock;
            unsigned oneWay = 0, up = 0;
            const TItemIndex::TExtent& e = index.Extents(list, b, index.Block(list, data.Count, b),
                                                         oneWay, up)[k % TItemIndex::kBlock /
                                                                     TItemIndex::kSub];
            from = k + 1 - TItemIndex::kSub;
            if (!Judge(e.YMin, e.YMax)) {
              k = from - 1;
              continue;
            }
          }
          for (; k >= from && !painted; --k) {
            const bool on = OnF(list.Y(k));
            painted = on && !trailing;
            trailing = trailing && on;
          }
        }
      }
      At.HiFirst = (At.Last == At.Hi) == painted;
    }
  }
  return std::min({At.Lo, At.Hi, At.Last}) >= d.BoxT && std::max({At.Lo, At.Hi, At.Last}) <= d.BoxB;
}

Integer TCustomZOdoza::PassStretch(TCanvas* Canvas, const TItemStretch& S, bool BlackWhite,
                                   Integer First, bool Block) {
  TDenseRun& d = FDense;
  TStretchPlace at;
  const TStretchPass pass = StretchPass(S, BlackWhite, Block, at, First + S.Items);
  if (pass == kNoPass) return 0;
  if (pass == kPassNothing) return S.Items;
  if (pass == kPassBeyond && S.Breaks > 0 && !(S.XMin <= S.XMax)) {
    DenseGap(Canvas);  // gaps alone: as one
    return S.Items;
  }
  if (pass == kPassBeyond && S.Breaks > 0) {
    // The line's first part as below; each break draws the line so far and starts it anew
    // beyond the edge, so only the last start and the last point are left to the run. Where
    // the last break is a gap with no line point after it, the line is left without a start.
    if (d.ColumnOpen && S.HasMark && S.MarkCode != d.ColumnCode) FlushColumnMarks(Canvas);
    const bool out =
        FLastMoveToX == kNoLineStart || (FLineEndOut && (d.FarSide & at.Beyond) != 0);
    if (S.HeadLines > 0 && !out) DenseLineItem(Canvas, S.Layer, S.FirstX, S.FirstY);
    DenseBreak(Canvas);
    if (S.Recolored) TakePenColor(Canvas, BlackWhite ? kBlack : S.TailColor);
    if (S.TailStarts) {
      const TItemView items = std::as_const(FData)->Container.View() + First;
      DenseStart(Canvas, S.Layer, items.X(S.StartAt), items.Y(S.StartAt));
      DenseLineItem(Canvas, S.Layer, S.LastX, S.LastY);
    } else {
      DenseGap(Canvas);
    }
    if (S.HasMark) DenseMarkOut(S.MarkCode);
    return S.Items;
  }
  if (S.HasLine && FLastMoveToX == kNoLineStart) {
    // After a gap the plain path starts the line anew at the first line point. Beyond the
    // picture every later point lies beyond the same edge as that start: only the far end
    // moves, to the last point. Marks there draw nothing and end an empty batch.
    if (pass != kPassBeyond || d.PlainNum != 0 || d.Restart.Pending) return 0;
    if (d.ColumnOpen && S.HasMark && S.MarkCode != d.ColumnCode) FlushColumnMarks(Canvas);
    DenseStart(Canvas, S.Layer, S.FirstX, S.FirstY);
    if (S.Lines > 1) DenseLineItem(Canvas, S.Layer, S.LastX, S.LastY);
    if (S.HasMark) DenseMarkOut(S.MarkCode);
    return S.Items;
  }
  if (pass == kPassColumns) return PassColumns(Canvas, First / TItemIndex::kBlock, S, BlackWhite);
  if (pass == kPassBeyond) {
    const bool out = S.HasLine && FLineEndOut && (d.FarSide & at.Beyond) != 0;
    if (S.HasLine && !out && !S.EndsWithMark) return 0;
    // The column's marks are drawn with the run's stamp: before another is taken.
    if (d.ColumnOpen && S.HasMark && S.MarkCode != d.ColumnCode) FlushColumnMarks(Canvas);
    if (S.HasLine) {
      if (!out) DenseLineItem(Canvas, S.Layer, S.FirstX, S.FirstY);
      if (out || S.Lines > 1) DenseLineItem(Canvas, S.Layer, S.LastX, S.LastY);
    }
    if (S.HasMark) DenseMarkOut(S.MarkCode);
    return S.Items;
  }
  const std::uint64_t* rows = nullptr;
  if (S.HasMark && (rows = MarkRowsOf(First / TItemIndex::kBlock, S)) == nullptr) return 0;
  TakeColumn(Canvas, S, at, std::as_const(FData)->Container.View() + First, rows);
  return S.Items;
}

void TCustomZOdoza::TakeColumn(TCanvas* Canvas, const TItemStretch& S, const TStretchPlace& At,
                               const TItemView& Items, const std::uint64_t* Rows) {
  TDenseRun& d = FDense;
  if (d.ColumnOpen && S.HasMark && (S.MarkCode != d.ColumnCode || At.Column != d.ColumnX))
    FlushColumnMarks(Canvas);
  if (S.HasLine) {
    const long long offY = static_cast<long long>(d.OrigY) - RcTRim;
    // The first point's row lies between Lo and Hi (or is Last's, alone).
    const Integer first = S.Lines > 1 ? ClampPixel(d.Y.Pixel(S.FirstY) + offY) : At.Last;
    DenseLinePointAt(Canvas, Point(At.Column, first), S.Layer, S.FirstX, S.FirstY);
    const Integer plain = d.PlainNum;
    const TPoint pen = d.PlainPen, start = Point(FLastMoveToX, FLastMoveToY);
    const TDenseRun::TRestart restartBefore = d.Restart;
    if (S.Lines > 1) {
      // Inside the box, with the line's end inside it too: as DenseLineItem takes them.
      DenseLinePoint(Canvas, Point(At.Column, At.HiFirst ? At.Hi : At.Lo));
      DenseLinePoint(Canvas, Point(At.Column, At.HiFirst ? At.Lo : At.Hi));
      DenseLinePoint(Canvas, Point(At.Column, At.Last));
    }
    if (!S.HasMark && S.Lines > 1) {
      // A line alone ends no batch: the batch count, its start and the pen are what the
      // records' points after the first leave (each counted as DenseLinePoint counts it: a
      // batch that reaches kPolylineBatch points restarts at the point that filled it).
      const Integer cycle = kPolylineBatch - 1, after = S.Lines - 1;
      const Integer r = ((plain == 0 ? 1 : plain) - 1 + after) % cycle;
      if (r < after) {
        d.Restart = {true, Items + (after - r), At.Column, d.Y, offY};
      } else {
        d.PlainPen = pen;
        FLastMoveToX = start.X;
        FLastMoveToY = start.Y;
        d.Restart = restartBefore;
      }
      // The batch is the line's tail: as many points, ending at the last (points equal to it
      // paint nothing more).
      d.PlainNum = r + 1;
      while (d.LineNum < static_cast<size_t>(d.PlainNum))
        d.Line[d.LineNum++] = Point(At.Column, At.Last);
    }
  }
  if (!S.HasMark) return;
  if (!d.ColumnOpen) {
    d.ColumnRows.assign(static_cast<size_t>(d.Words), 0);
    d.ColumnOpen = true;
    d.ColumnX = At.Column;
    d.ColumnCode = S.MarkCode;
    d.ColumnStamp = &MarkStamp(S.MarkCode);
  }
  for (Integer w = 0; w < d.Words; ++w) d.ColumnRows[static_cast<size_t>(w)] |= Rows[w];
  DenseMarkTaken(S.MarkCode);
  // Where the last mark leaves the pen, drawn or found drawn already.
  if (d.Stamp->MovesPen) {
    const Double markY = Items.Y(S.LastMarkAt);
    const Integer row =
        S.HasLine && markY == S.LastY
            ? At.Last
            : ClampPixel(static_cast<long long>(d.Y.Pixel(markY)) + d.OrigY - RcTRim);
    d.PlainPen = Point(At.Column + d.Stamp->PenOffset.X, row + d.Stamp->PenOffset.Y);
  }
}

[[gnu::always_inline]] inline Integer TCustomZOdoza::MarkRow(Double Y, long long OffY,
                                                           std::uint64_t* Rows) const {
  const Integer row = ClampPixel(FDense.Y.Pixel(Y) + OffY) - FDense.MapY0;
  if (row < 0 || row >= FDense.MapH) return -1;
  SetMarkRow(Rows, row);
  return row;
}

// An empty stretch in the pen of block stretch S (layer, class, colour, width, pen style, fill
// and mark code): a piece of the block starts from it, whatever records it goes on with.
static TItemStretch BlockPen(const TItemStretch& S) {
  TItemStretch p;
  p.Layer = S.Layer;
  p.Class = S.Class;
  p.Color = p.TailColor = S.Color;
  p.LWid = S.LWid;
  p.PenStyle = S.PenStyle;
  p.Fill = S.Fill;
  p.MarkCode = S.MarkCode;
  return p;
}

// A block with marks over two neighbouring pixel columns (a line alone is taken in a column run):
// its records in pieces of one column each (a mark without a point goes with a piece beside it),
// each taken as a column stretch where it can be and record by record where not; after
// kMaxPieces pieces, the rest record by record. The block is one plot without breaks (StretchPass
// let it through so): its records are line points and marks of the block's layer, class, pen and
// code. A piece joins the kept summaries and marks' rows of its sub-blocks that lie in its column
// whole (their bounds tell: pixels follow the values, every one above a logarithmic axis' floor
// as the block's are), and reads only the sub-block over both columns record by record.
Integer TCustomZOdoza::PassColumns(TCanvas* Canvas, Integer B, const TItemStretch& S,
                                   bool BlackWhite) {
  TDenseRun& d = FDense;
  const TItemView list = std::as_const(FData)->Container.View();
  const Integer first = B * TItemIndex::kBlock, end = first + S.Items;
  const long long offX = static_cast<long long>(d.OrigX) - RcLRim;
  const long long offY = static_cast<long long>(d.OrigY) - RcTRim;
  const auto Column = [&](Double x) { return ClampPixel(d.X.Pixel(x) + offX); };
  // Kept rows and sub-blocks where the map's rows can be kept; the block is one plot without
  // breaks (StretchPass let it through so).
  const TDenseRun::TRowsOf* const kept = BlockRowsOf(B, S);
  const TDenseRun::TSubsOf* const subs =
      kept != nullptr && S.Plot && S.Breaks == 0 ? &SubsOf(B, S) : nullptr;
  const TItemView block = list + first;
  constexpr Integer kNoColumn = std::numeric_limits<Integer>::min();
  // The column of each sub-block with points that lies in one (kNoColumn: none, or over both);
  // the points of the others are asked for at once, to be read record by record.
  std::array<Integer, TItemIndex::kSubs> subColumn;
  subColumn.fill(kNoColumn);
  for (Integer k = 0; k * TItemIndex::kSub < S.Items; ++k) {
    const Integer a = first + k * TItemIndex::kSub;
    if (subs != nullptr) {
      const TDenseRun::TSubPlaces& sub = subs->Subs[static_cast<size_t>(k)];
      if (!sub.HasLine && !sub.HasMark) continue;
      const Integer c = Column(block.X(sub.XMin));
      if (c == Column(block.X(sub.XMax))) {
        subColumn[static_cast<size_t>(k)] = c;
        continue;
      }
    }
    for (Integer j = a, e = std::min(a + TItemIndex::kSub, end); j < e; j += 4) list.Prefetch(j);
  }
  std::uint64_t rows[kMaxMarkRowWords];
  Integer i = first;
  for (Integer pieces = 1; i < end && pieces <= kMaxPieces; ++pieces) {
    TItemStretch piece = BlockPen(S);  // for the points read one by one
    bool rowsHeld = d.Words > 0;  // the marks' rows lie in the map
    std::fill(rows, rows + d.Words, 0);
    Integer column = kNoColumn, j = i;
    bool other = false;  // j stands at a point in another column
    while (j < end && !other) {
      const Integer k = (j - first) / TItemIndex::kSub;
      if (subs != nullptr && (j - first) % TItemIndex::kSub == 0) {
        const TDenseRun::TSubPlaces& sub = subs->Subs[static_cast<size_t>(k)];
        bool whole = !sub.HasLine && !sub.HasMark;  // marks without a point only
        const Integer c = subColumn[static_cast<size_t>(k)];
        if (!whole && c != kNoColumn) {
          if (column == kNoColumn) column = c;
          whole = c == column;
          other = !whole;
        }
        if (other) break;
        if (whole) {
          piece.Join(SubStretch(sub, S, block));
          if (sub.HasMark) {
            if ((kept->SubRowsHeld >> k & 1u) == 0) rowsHeld = false;
            for (Integer m = k * TItemIndex::kSub; m < (k + 1) * TItemIndex::kSub; ++m) {
              const std::uint16_t row = kept->ItemRows[static_cast<size_t>(m)];
              if (row != TDenseRun::TRowsOf::kNoRow) SetMarkRow(rows, row);
            }
          }
          j += sub.Items;
          continue;
        }
      }
      // Record by record to the sub-block's end: as TItemStretch::Fold takes these records.
      for (const Integer e = std::min(first + (k + 1) * TItemIndex::kSub, end); j < e; ++j) {
        const Double x = list.X(j), y = list.Y(j);
        if (!std::isfinite(x) || !std::isfinite(y)) {  // a mark without a point
          ++piece.Items;
          continue;
        }
        const Integer c = Column(x);
        if (column == kNoColumn) {
          column = c;
        } else if (c != column) {
          other = true;
          break;
        }
        ++piece.Items;
        const bool line = list.Kind(j) == tkLineto;
        piece.FoldPoint(line, x, y, j - i);
        if (!line && MarkRow(y, offY, rows) < 0) rowsHeld = false;
      }
    }
    TStretchPlace at;
    // The piece's line goes on where a line point in the other column follows it in the block;
    // the last piece's, where the next block goes on with it.
    const bool goesOn = j < end && list.Kind(j) == tkLineto;
    if (StretchPass(piece, BlackWhite, true, at, j == end ? end : -1, goesOn) == kPassColumn &&
        (!piece.HasMark || rowsHeld)) {
      TakeColumn(Canvas, piece, at, list + i, rows);
    } else {
      for (Integer k = i; k < j; ++k)
        if (!DenseStep(Canvas, list, k, BlackWhite)) return k - first;
    }
    i = j;
  }
  for (; i < end; ++i)
    if (!DenseStep(Canvas, list, i, BlackWhite)) return i - first;
  return S.Items;
}

const TCustomZOdoza::TDenseRun::TRowsOf* TCustomZOdoza::BlockRowsOf(Integer B,
                                                                     const TItemStretch& S) {
  TDenseRun& d = FDense;
  if (d.Words == 0) return nullptr;  // the map is too tall to keep its rows
  const std::uint64_t keyStamp = RowsKeyOf(S.Layer);
  const size_t b = static_cast<size_t>(B), words = static_cast<size_t>(d.Words);
  if (d.RowsOf.size() <= b) {
    // Room for every block of the list at once: a paint asks for most of them in turn.
    const size_t blocks = static_cast<size_t>(std::as_const(FData)->Count / TItemIndex::kBlock);
    d.RowsOf.resize(std::max(b, blocks) + 1);
    d.Rows.resize(d.RowsOf.size() * words);
  }
  TDenseRun::TRowsOf& of = d.RowsOf[b];
  if (of.Stamp == S.Stamp && of.KeyStamp == keyStamp) return &of;
  const TItemView list = std::as_const(FData)->Container.View() + B * TItemIndex::kBlock;
  std::uint64_t* const rows = d.Rows.data() + b * words;
  std::fill(rows, rows + words, 0);
  const long long offY = static_cast<long long>(d.OrigY) - RcTRim;
  unsigned held = (1u << TItemIndex::kSubs) - 1;
  for (Integer i = 0; i < S.Items; ++i) {
    std::uint16_t row = TDenseRun::TRowsOf::kNoRow;
    if (list.Kind(i) == tkMarkAt) {
      const Double x = list.X(i), y = list.Y(i);
      if (std::isfinite(x) && std::isfinite(y)) {
        const Integer r = MarkRow(y, offY, rows);
        if (r >= 0)
          row = static_cast<std::uint16_t>(r);
        else
          held &= ~(1u << (i / TItemIndex::kSub));
      }
    }
    of.ItemRows[static_cast<size_t>(i)] = row;
  }
  std::fill(of.ItemRows.begin() + S.Items, of.ItemRows.end(), TDenseRun::TRowsOf::kNoRow);
  of.RowsHeld = held == (1u << TItemIndex::kSubs) - 1;
  of.SubRowsHeld = static_cast<std::uint8_t>(held);
  of.Stamp = S.Stamp;
  of.KeyStamp = keyStamp;
  return &of;
}

const std::uint64_t* TCustomZOdoza::MarkRowsOf(Integer B, const TItemStretch& S) {
  const TDenseRun::TRowsOf* const of = BlockRowsOf(B, S);
  if (of == nullptr || !of->RowsHeld) return nullptr;  // a mark falls outside the map
  return FDense.Rows.data() + static_cast<size_t>(B) * static_cast<size_t>(FDense.Words);
}

const TCustomZOdoza::TDenseRun::TSubsOf& TCustomZOdoza::SubsOf(Integer B, const TItemStretch& S) {
  TDenseRun& d = FDense;
  const size_t b = static_cast<size_t>(B);
  if (d.SubsAt.size() <= b) d.SubsAt.resize(b + 1);
  if (d.SubsAt[b] == 0) {
    if (d.SubsCount % TDenseRun::kSubsChunk == 0)
      d.SubsKept.push_back(std::make_unique<TDenseRun::TSubsOf[]>(TDenseRun::kSubsChunk));
    d.SubsAt[b] = ++d.SubsCount;
  }
  const std::uint32_t at = d.SubsAt[b] - 1;
  TDenseRun::TSubsOf& of = d.SubsKept[at / TDenseRun::kSubsChunk][at % TDenseRun::kSubsChunk];
  if (of.Stamp == S.Stamp) return of;
  // Each sub-block folded as TItemStretch::Fold takes its line points and marks
  // (TItemStretch::FoldPoint); a place is the item whose point a value of the fold came from.
  const TItemView list = std::as_const(FData)->Container.View() + B * TItemIndex::kBlock;
  for (Integer k = 0; k < TItemIndex::kSubs; ++k) {
    TDenseRun::TSubPlaces m;
    TItemStretch t;
    const Integer a = k * TItemIndex::kSub, e = std::min(a + TItemIndex::kSub, S.Items);
    for (Integer i = a; i < e; ++i) {
      const Double x = list.X(i), y = list.Y(i);
      if (!std::isfinite(x) || !std::isfinite(y)) continue;
      const TrcItem kind = list.Kind(i);
      if (kind != tkLineto && kind != tkMarkAt) continue;  // a move: not a block taken in pieces
      const auto place = static_cast<std::uint8_t>(i);
      const Double xMin = t.XMin, xMax = t.XMax, yMin = t.YMin, yMax = t.YMax, xPos = t.XPos,
                   yPos = t.YPos, lineYMin = t.LineYMin, lineYMax = t.LineYMax;
      t.FoldPoint(kind == tkLineto, x, y, i - a);
      if (kind == tkLineto) {
        // The line's extent before its last point comes from the line point before this one.
        m.LineYMin = t.LineYMin != lineYMin ? m.Last : m.LineYMin;
        m.LineYMax = t.LineYMax != lineYMax ? m.Last : m.LineYMax;
        if (!m.HasLine) m.First = place;
        m.Last = place;
      } else {
        m.LastMark = place;
      }
      m.HasLine = t.HasLine;
      m.HasMark = t.HasMark;
      // (Selected, not branched on: a random signal would mislead a branch.)
      m.XMin = t.XMin != xMin ? place : m.XMin;
      m.XMax = t.XMax != xMax ? place : m.XMax;
      m.YMin = t.YMin != yMin ? place : m.YMin;
      m.YMax = t.YMax != yMax ? place : m.YMax;
      m.XPos = t.XPos != xPos ? place : m.XPos;
      m.YPos = t.YPos != yPos ? place : m.YPos;
    }
    m.Items = static_cast<std::uint8_t>(std::max<Integer>(e - a, 0));
    m.Lines = static_cast<std::uint8_t>(t.Lines);
    m.EndsWithMark = t.EndsWithMark;
    of.Subs[static_cast<size_t>(k)] = m;
  }
  of.Stamp = S.Stamp;
  return of;
}

std::uint64_t TCustomZOdoza::RowsKeyOf(Integer Layer) {
  TDenseRun& d = FDense;
  // The layer's Y transform on this canvas (the run has loaded the layer).
  TDenseRun::TRowsKey& key = d.RowsKeys[static_cast<size_t>(ClampLayer(Layer))];
  const long long offY = static_cast<long long>(d.OrigY) - RcTRim;
  if (!key.Set || key.k != d.Y.k || key.d != d.Y.d || key.K != d.Y.K || key.D != d.Y.D ||
      key.OffY != offY || key.MapY0 != d.MapY0 || key.MapH != d.MapH) {
    key = {true, d.Y.k, d.Y.d, d.Y.K, d.Y.D, offY, d.MapY0, d.MapH, ++d.RowsKeyCount};
  }
  return key.Stamp;
}

TItemStretch TCustomZOdoza::SubStretch(const TDenseRun::TSubPlaces& Sub, const TItemStretch& S,
                                       const TItemView& Items) {
  if (!Sub.HasLine && !Sub.HasMark) {  // marks without a point only
    TItemStretch none;
    none.Items = Sub.Items;
    return none;
  }
  // The block's whole pen and mark code, whatever the sub-block holds: a piece that starts
  // with it takes them, and goes on with records of the other kind.
  TItemStretch s = BlockPen(S);
  s.Items = Sub.Items;
  // (The places are the block's; the sub-block starts at a multiple of kSub in it.)
  if (Sub.HasLine) {
    s.HasLine = true;
    s.Lines = Sub.Lines;
    s.FirstX = Items.X(Sub.First);
    s.FirstY = Items.Y(Sub.First);
    s.StartAt = Sub.First % TItemIndex::kSub;
    s.LastX = Items.X(Sub.Last);
    s.LastY = Items.Y(Sub.Last);
    if (Sub.Lines > 1) {
      s.LineYMin = Items.Y(Sub.LineYMin);
      s.LineYMax = Items.Y(Sub.LineYMax);
    }
  }
  if (Sub.HasMark) {
    s.HasMark = true;
    s.LastMarkAt = Sub.LastMark % TItemIndex::kSub;
  }
  s.EndsWithMark = Sub.EndsWithMark;
  s.XMin = Items.X(Sub.XMin);
  s.XMax = Items.X(Sub.XMax);
  s.YMin = Items.Y(Sub.YMin);
  s.YMax = Items.Y(Sub.YMax);
  if (Sub.XPos != TDenseRun::TSubPlaces::kNoItem) s.XPos = Items.X(Sub.XPos);
  if (Sub.YPos != TDenseRun::TSubPlaces::kNoItem) s.YPos = Items.Y(Sub.YPos);
  return s;
}

TPoint* TCustomZOdoza::MarkPixelRoom(TCanvas* Canvas, size_t Count) {
  TDenseRun& d = FDense;
  if (d.MarkPixelNum + Count > d.MarkPixels.size()) {
    FlushDenseMarks(Canvas);
    if (d.MarkPixels.size() < std::max(Count, kMarkPixelBatch))
      d.MarkPixels.resize(std::max(Count, kMarkPixelBatch));
  }
  return d.MarkPixels.data() + d.MarkPixelNum;
}

// The column's marks as the pixels they cover: per column of the stamp, the rows it paints are
// the marks' rows shifted by its pixels' offsets (bit kStampReach + row + offset), set once each.
// Every pixel is the run's colour, so a pixel set twice or a mark drawn again changes nothing.
void TCustomZOdoza::FlushColumnMarks(TCanvas* Canvas) {
  TDenseRun& d = FDense;
  if (!d.ColumnOpen) return;
  d.ColumnOpen = false;
  // In the column's own stamp: a mark of another shape taken since (from its record, which
  // needs no flush) has changed the run's.
  const TMarkStamp& st = *d.ColumnStamp;
  // Only the words of rows that hold marks, and the word after each (a shift carries into it),
  // and the stamp's own columns are worked on.
  const std::uint64_t* const rows = d.ColumnRows.data();
  Integer wLo = 0, wHi = d.Words - 1;
  while (wLo <= wHi && rows[wLo] == 0) ++wLo;
  while (wHi >= wLo && rows[wHi] == 0) --wHi;
  Integer cLo = 2 * kStampReach, cHi = 0;
  for (const TPoint& o : st.Pixels) {
    cLo = std::min(cLo, o.X + kStampReach);
    cHi = std::max(cHi, o.X + kStampReach);
  }
  if (wLo <= wHi && cLo <= cHi) {
    const Integer words = wHi + 2 - wLo;  // words wLo ... wHi + 1
    std::vector<std::uint64_t>& spread = d.ColumnSpread;
    spread.assign(static_cast<size_t>((cHi - cLo + 1) * words), 0);
    for (const TPoint& o : st.Pixels) {
      std::uint64_t* const to = spread.data() + static_cast<size_t>((o.X + kStampReach - cLo) * words);
      const Integer shift = kStampReach + o.Y;  // 0 ... 2 * kStampReach, below 64
      for (Integer k = 0; k < words; ++k) {
        const Integer w = wLo + k;
        const std::uint64_t here = w <= wHi ? rows[w] : 0;
        const std::uint64_t below = k > 0 ? rows[w - 1] : 0;
        to[k] |= shift == 0 ? here : here << shift | below >> (64 - shift);
      }
    }
    for (Integer c = cLo; c <= cHi; ++c) {
      const Integer x = d.ColumnX + c - kStampReach;
      for (Integer k = 0; k < words; ++k) {
        std::uint64_t bits = spread[static_cast<size_t>((c - cLo) * words + k)];
        if (bits == 0) continue;
        TPoint* out = MarkPixelRoom(Canvas, 64);
        size_t n = 0;
        for (; bits != 0; bits &= bits - 1)
          out[n++] = Point(x, d.MapY0 + (wLo + k) * 64 + std::countr_zero(bits) - kStampReach);
        d.MarkPixelNum += n;
      }
    }
  }
  if (!d.BatchMarks) FlushDenseMarks(Canvas);
}

Integer TCustomZOdoza::PassIndexed(TCanvas* Canvas, Integer I, bool BlackWhite) {
  const TChartDataList& data = *std::as_const(FData);
  TItemIndex& index = data.Container.Index();
  const TItemView list = data.Container.View();
  const Integer count = data.Count;
  TColumnRun run;
  Integer i = I;
  while (i < count) {
    // The largest stretch starting at i the run passes whole, groups (beyond the picture or
    // hidden) before blocks.
    Integer taken = 0, items = 0;
    for (int l = TItemIndex::kLevels - 1; l >= 0 && taken == 0; --l) {
      const Integer span = TItemIndex::Span(l);
      if (i % span != 0) continue;
      const TItemStretch& s = index.Stretch(list, count, l, i / span);
      items = s.Items;
      const Integer stop = RunLine(Canvas, run, s, i, l == 0, BlackWhite);
      if (stop >= 0 && stop < i) {  // a record joined before was not taken after all
        FlushColumnMarks(Canvas);
        return stop;
      }
      if (stop >= 0) {
        taken = stop - i;
        break;
      }
      if (run.Open) {
        // The column run ends before a stretch taken otherwise (a group only where it passes:
        // else its blocks may go on with the run).
        TStretchPlace at;
        if (l > 0 && StretchPass(s, BlackWhite, false, at, i + s.Items) == kNoPass) continue;
        const Integer stop = CloseColumnRun(Canvas, run, BlackWhite, false);
        if (stop != i) {
          FlushColumnMarks(Canvas);
          return stop;
        }
      }
      taken = PassStretch(Canvas, s, BlackWhite, i, l == 0);
    }
    if (taken == 0) break;
    i += taken;
    FDense.BatchMarks = true;
    if (taken < items) break;
  }
  if (run.Open) i = CloseColumnRun(Canvas, run, BlackWhite, false);
  FlushColumnMarks(Canvas);
  return i;
}

Integer TCustomZOdoza::UnpassedEnd(Integer I, bool BlackWhite) {
  const TChartDataList& data = *std::as_const(FData);
  TItemIndex& index = data.Container.Index();
  const TItemView list = data.Container.View();
  const Integer count = data.Count;
  TStretchPlace at;
  for (Integer b = I / TItemIndex::kBlock + 1; b * TItemIndex::kBlock < count; ++b) {
    if (StretchPass(index.Block(list, count, b), BlackWhite, true, at,
                    (b + 1) * TItemIndex::kBlock) != kNoPass)
      return b * TItemIndex::kBlock;
  }
  return count;
}
