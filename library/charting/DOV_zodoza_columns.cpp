// Column runs: the stretches of one plot's line alone that lie in one pixel column (whole
// blocks and groups of the index, or the pieces of a block over a few columns cut from its
// sub-blocks' extents; in a block whose line has gaps or moves, the sub-blocks holding them are
// read record by record, each break and the line's start after a gap taken as records) joined
// and drawn as one column stretch when the line leaves the column. Where gaps come close
// together, the lines between them are drawn from the extremes of their values in each pixel
// column (GapLines in RunLine).
//
// Contract: a column run draws what its records draw (in a thin pen with a pattern: their
// reduced line, the pattern laid along it, DOV_zodoza_dense.cpp); where the joined stretch
// cannot be taken as one column stretch its records are taken one by one.
#include "DOV_zodoza_render.h"

#include <type_traits>

// ---- column runs ---------------------------------------------------------------------------
// A smooth line has many blocks in each pixel column. Taken one by one, each would cost a column
// stretch's points and checks; instead the stretches of one plot's line alone that lie in one
// column, whole blocks and groups or the pieces of a block over a few columns, are joined into
// one stretch (TColumnRun) and taken as one column stretch when the line leaves the column.
// Joined stretches are consecutive items, so the run is a stretch like any other: what a column
// stretch draws is the records' own picture whatever stretch it covers.

// The run taken (closed): as one column stretch where it passes as one, else record by record.
// GoesOn: the item after the run is a line point of the same plot in another column. Returns
// the first item not taken (the run's end when all are).
Integer TCustomZOdoza::CloseColumnRun(TCanvas* Canvas, TColumnRun& Run, bool BlackWhite,
                                      bool GoesOn) {
  Run.Open = false;
  const TItemView list = std::as_const(FData)->Container.View();
  const Integer end = Run.First + Run.S.Items;
  // The run's pen, range and box were checked as it started: what is left is its rows.
  if (Run.S.Layer != FDense.Layer) LoadDenseLayer(Run.S.Layer);
  TStretchPlace at;
  if (ColumnPlace(Run.S, Run.Column, end, GoesOn, at, &Run)) {
    TakeColumn(Canvas, Run.S, at, list + Run.First, nullptr);
    return end;
  }
  for (Integer k = Run.First; k < end; ++k)
    if (!DenseStep(Canvas, list, k, BlackWhite)) return k;
  return end;
}

// Piece, a stretch of the run's kind starting at item First, all in pixel column Column, joined
// to the run, or closing it and opening one of its own. Where no run can start with it, its
// records are taken one by one when Records, else nothing is taken (returns -1). Returns the
// first item not taken.
Integer TCustomZOdoza::JoinColumnRun(TCanvas* Canvas, TColumnRun& Run, const TItemStretch& Piece,
                                     Integer First, Integer Column, bool BlackWhite,
                                     bool Records) {
  const Integer end = First + Piece.Items;
  if (Run.Open && Column == Run.Column) {
    Run.S.Join(Piece);
    Run.AddPiece(First, Piece);
    return end;
  }
  // After a run of the same plot (the caller's), its pen needs no checks again.
  const bool checked = Run.Open;
  if (Run.Open) {
    // The line steps into the next column at First. It will step on after about as many items
    // again: the records there, which a block over two columns reads, are asked for now (those
    // beside the step: the halving of a sub-block that goes one way starts there, and asking
    // for the whole sub-block would keep the memory busy with records mostly not read).
    const Integer step = First - Run.Cross;
    Run.Cross = First;
    if (step > 0) {
      constexpr Integer kSlack = 4;  // the items per column vary a little
      const Integer at = First + step, count = std::as_const(FData)->Count;
      const TItemView list = std::as_const(FData)->Container.View();
      for (Integer j = std::max<Integer>(at - kSlack, 0), e = std::min(at + kSlack, count); j < e;
           ++j)
        list.Prefetch(j);
      // And the extents of its block's sub-blocks, which tell which of them it crosses in.
      std::as_const(FData)->Container.Index().PrefetchExtents(at / TItemIndex::kBlock);
    }
    const Integer stop = CloseColumnRun(Canvas, Run, BlackWhite, true);
    if (stop != First) return stop;
  }
  TStretchPlace at;
  if (checked || (FLastMoveToX != kNoLineStart &&
                  StretchPass(Piece, BlackWhite, false, at, -1, true) == kPassColumn)) {
    Run.Open = true;
    Run.First = First;
    Run.Column = Column;
    Run.S = Piece;
    Run.NumPieces = 0;
    Run.AddPiece(First, Piece);
    return end;
  }
  if (!Records) return -1;
  const TItemView list = std::as_const(FData)->Container.View();
  for (Integer k = First; k < end; ++k)
    if (!DenseStep(Canvas, list, k, BlackWhite)) return k;
  return end;
}

// Stretch S (a block where Block, else a group) starting at item First, taken into the run where
// it is one plot's line alone inside the box, in one pixel column or (a block) over a few: the
// first item not taken (First + S.Items where all are; before First where a record the run
// joined before cannot be taken), -1 where S is not for the run. A block whose line has breaks
// (gaps or moves, at any place) is taken so too: the sub-blocks holding them (the index keeps
// which) read record by record, the run closed at each break, the break and the line's start
// after a gap as records; a move that brings another colour leaves the pen in it (as the plain
// path takes it at the next item), and the pieces after it are that colour's. So is a block
// after a gap, whose first line point starts the line again.
Integer TCustomZOdoza::RunLine(TCanvas* Canvas, TColumnRun& Run, const TItemStretch& S,
                               Integer First, bool Block, bool BlackWhite) {
  if (!S.Plot || !S.HasLine || S.HasMark) return -1;
  // A hidden plot's records are not drawn: its stretch passes as nothing (StretchPass).
  if (!GetLayerVisib(S.Layer) || !FItClassVisib[S.Class]) return -1;
  // Breaks, where there are any: every other item is a line point.
  const bool broken = S.Items != S.Lines;
  if (broken && !(Block && S.Items == S.Lines + S.Breaks)) return -1;
  TDenseRun& d = FDense;
  if (!d.Reduce) return -1;  // the pen's line keeps its points
  if (Run.Open) {
    const TItemStretch& r = Run.S;
    if (S.Layer != r.Layer || S.Class != r.Class || S.Color != r.Color || S.LWid != r.LWid ||
        S.PenStyle != r.PenStyle || S.Fill != r.Fill || S.Layer != d.Layer) {
      const Integer stop = CloseColumnRun(Canvas, Run, BlackWhite, false);  // another plot's
      if (stop != First) return stop;
    }
  }
  if (S.Layer != d.Layer) LoadDenseLayer(S.Layer);
  // Every value's pixel follows from the bounds' (on a logarithmic axis: all above its floor).
  if (!d.X.Orders(S.XMin) || !d.Y.Orders(S.YMin)) return -1;
  // The pixel column and row of a point's coordinates on this canvas.
  const long long offX = static_cast<long long>(d.OrigX) - RcLRim;
  const long long offY = static_cast<long long>(d.OrigY) - RcTRim;
  // A column's values are kept (KeepSpans) as a block meets it: the blocks after it in that
  // column, and the sub-blocks and records read in it, find it without working it out.
  const auto Column = [&](Double x) { return ClampPixel(d.X.SpanPixel(x) + offX); };
  const auto PixelY = [&](Double y) { return ClampPixel(d.Y.Pixel(y) + offY); };
  const Integer xa = Column(S.XMin), xb = Column(S.XMax);
  // Inside the box (the range lies inside it; at the picture's edges a line goes on beyond).
  if (!(S.XMin >= d.XMin && S.XMax <= d.XMax && S.YMin >= d.YMin && S.YMax <= d.YMax)) {
    const Integer ya = PixelY(S.YMin), yb = PixelY(S.YMax);
    if (std::min(xa, xb) < d.BoxL || std::max(xa, xb) > d.BoxR || std::min(ya, yb) < d.BoxT ||
        std::max(ya, yb) > d.BoxB)
      return -1;
  }
  // After a gap the line has no start: the block's first line point starts it (below).
  const bool fresh = !Run.Open && FLastMoveToX == kNoLineStart;
  if (xa == xb && !broken && !fresh) {
    d.X.KeepSpans(xa - offX, xa - offX);
    return JoinColumnRun(Canvas, Run, S, First, xa, BlackWhite, false);
  }
  // A block over many columns is taken record by record; one with breaks may end a line
  // and start another far from it, each in a column or two (its pieces are counted below).
  if (!Block || (!broken && std::max(xa, xb) - std::min(xa, xb) >= kMaxPieces)) return -1;
  d.X.KeepSpans(xa - offX, xb - offX);
  // In pieces of one column: the sub-blocks inside one column from their extents, the records
  // of one over more columns one by one. A piece's line is bounded by the extent of all its
  // points, its last one's too: a column stretch whose last point is its lowest or highest is
  // drawn as one where its line goes on (then that point is drawn anyway) or where its records
  // tell whether that point is painted (ColumnPlace).
  const TItemView list = std::as_const(FData)->Container.View();
  TItemIndex& index = std::as_const(FData)->Container.Index();
  const Integer end = First + S.Items;
  TItemStretch piece = NoLinePoints(S);  // S's pen; its line and bounds set piece by piece
  piece.Breaks = piece.HeadLines = 0;     // a piece is line points alone
  piece.TailStarts = piece.LeadMove = piece.Recolored = false;
  piece.TailColor = piece.Color;
  Integer from = First, column = 0, pieces = 0, rest = end;
  bool open = false;  // a piece is open (from from on, in column)
  bool many = false;  // more pieces than kMaxPieces: the rest are taken record by record
  // The piece open, up to At, joined to the run: the first item not taken.
  const auto Close = [&](Integer At) {
    open = false;
    piece.Items = piece.Lines = At - from;
    piece.LastX = At == end && !broken ? S.LastX : list.X(At - 1);
    piece.LastY = At == end && !broken ? S.LastY : list.Y(At - 1);
    piece.LineYMin = piece.YMin;
    piece.LineYMax = piece.YMax;
    return JoinColumnRun(Canvas, Run, piece, from, column, BlackWhite, true);
  };
  // The piece open goes on at At, in column C, or is closed and the next opened there: the
  // first item not taken (At where all before At are).
  const auto Reach = [&](Integer At, Integer C) {
    if (open && C == column) return At;
    if (open) {
      const Integer stop = Close(At);
      if (stop != At) return stop;
    }
    if (++pieces > kMaxPieces) {
      many = true;
      rest = At;
      return At;
    }
    open = true;
    piece.XMin = piece.YMin = TItemStretch::kNone;
    piece.XMax = piece.YMax = -TItemStretch::kNone;
    from = At;
    column = C;
    piece.FirstX = At == First ? S.FirstX : list.X(At);
    piece.FirstY = At == First ? S.FirstY : list.Y(At);
    return At;
  };
  const auto Extend = [&piece](Double XMin, Double XMax, Double YMin, Double YMax) {
    piece.XMin = std::min(piece.XMin, XMin);
    piece.XMax = std::max(piece.XMax, XMax);
    piece.YMin = std::min(piece.YMin, YMin);
    piece.YMax = std::max(piece.YMax, YMax);
  };
  // Lines between gaps, taken as their pixels. The run's line ends at a gap: what each line
  // between two gaps draws is its pixels alone, and after the last gap the run's state is what
  // that gap leaves (DenseGap) with the pen where the last of those lines ended. In a thin solid
  // pen a line paints each segment from its start up to, not including, its end. A segment
  // between two pixel columns is drawn; the segments inside one column paint rows of it, which
  // are gathered per column and set once (in the run's colour, as marks' pixels are:
  // DOV_zodoza_dense.cpp). Those rows follow from the extremes of the points' values there
  // (pixels grow or fall with the values above a logarithmic axis' floor), so a point's own
  // pixel is worked out only where the line enters or leaves a column: with [lo, hi] the rows
  // of its points there but the last and F the last one's, its segments there paint [lo, hi]
  // and the way towards F; F itself where a segment leaves F (the line goes on to another
  // column, or F lies strictly inside [lo, hi]), not where the line ends on F beyond [lo, hi].
  // Where it ends on F, F is lo or hi and lo is not hi, F is painted where a point before the
  // last ones on F lies on F (its segment, or one after it on F, leaves F): read from the
  // records. Whether a point lies in the column of the one before is told by the values kept
  // for that column (KeepSpans); only near the column's edges is its column worked out. From
  // the gap at G0 (taken, the line left without a start) on, as far as the items are gaps and
  // line points of S's plot inside the box and the mark map, the blocks after this one too,
  // each line between gaps up to kMaxGapLine points in up to kMaxStays stays in a column: the
  // last gap taken so (G0 where none is).
  unsigned oneWay = 0, goesUp = 0, brokenSubs = 0;  // of the block's extents (below)
  // Whether one of the kNear blocks from item B on (a block's first) holds a break.
  constexpr Integer kNear = 4;
  const auto BreakWithin = [&](Integer B) {
    for (Integer n = 0; n < kNear; ++n, B += TItemIndex::kBlock) {
      const TItemStretch* block = BlockAt(B);
      if (block == nullptr) return false;
      if (block->Breaks > 0) return true;
    }
    return false;
  };
  const auto GapLines = [&](Integer G0) {
    constexpr Integer kMaxGapLine = 512;  // a longer line is drawn in column runs
    constexpr Integer kMaxStays = 64;     // so is one that enters more columns
    constexpr Double kMaxFinite = std::numeric_limits<Double>::max();
    if (d.Patterned || FLastLWidth > 1 || FLastPenStyle != psSolid || d.Words == 0 ||
        FLastMoveToX != kNoLineStart || S.Recolored || S.LeadMove ||
        (BlackWhite ? kBlack : S.Color) != FLastPenCol || S.LWid != FLastLWidth ||
        S.PenStyle != FLastPenStyle || S.Fill != FLastBrushCol)
      return G0;
    const TChartDataList& data = *std::as_const(FData);
    const Integer count = data.Count;
    std::array<std::uint64_t, kMaxMarkRowWords> rows{};
    Integer gathered = std::numeric_limits<Integer>::min();  // the column rows gathers
    // Rows all set in the column rows gathers (or drawn from it), CoverRowLo to CoverRowHi:
    // those of every Y from CoverLo to CoverHi (pixels follow the values). A line whose values
    // lie there adds none.
    Double coverLo = 1, coverHi = 0;
    Integer coverRowLo = 0, coverRowHi = 0;
    const auto FlushRows = [&] {
      if (gathered == std::numeric_limits<Integer>::min()) return;
      for (Integer w = 0; w < d.Words; ++w) {
        std::uint64_t bits = rows[static_cast<size_t>(w)];
        if (bits == 0) continue;
        rows[static_cast<size_t>(w)] = 0;
        TPoint* out = MarkPixelRoom(Canvas, 64);
        size_t n = 0;
        for (; bits != 0; bits &= bits - 1)
          out[n++] = Point(gathered, d.MapY0 + w * 64 + std::countr_zero(bits));
        d.MarkPixelNum += n;
      }
      if (!d.BatchMarks) FlushDenseMarks(Canvas);
    };
    // Rows Lo to Hi (map rows) of column C.
    const auto SetRows = [&](Integer C, Integer Lo, Integer Hi) {
      if (C != gathered) {
        FlushRows();
        gathered = C;
        coverLo = 1;
        coverHi = 0;
      }
      for (Integer w = Lo / 64; w <= Hi / 64; ++w) {
        const Integer a = std::max(Lo, w * 64) - w * 64, b = std::min(Hi, w * 64 + 63) - w * 64;
        const std::uint64_t upper = b == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (b + 1)) - 1;
        rows[static_cast<size_t>(w)] |= upper & ~((std::uint64_t{1} << a) - 1);
      }
    };
    // A line's stay in one column: its first and last points' Y there (their rows are worked
    // out where a segment enters or leaves the column), and the rows its segments inside the
    // column paint (none where Lo lies above Hi).
    struct TStay {
      Integer Column;
      Double FirstY, LastY;
      Integer Lo, Hi;
    };
    std::array<TStay, kMaxStays> stays;
    Integer numStays = 0, points = 0;  // of the line since the last gap
    // The stay under way: its column and the values kept for it (every X from SpanLo to SpanHi
    // lies in it), its first item, its first and last points' Y, and the least and greatest Y
    // of its points but the last (Lo above Hi: none).
    Integer col = std::numeric_limits<Integer>::min(), at = 0;
    Double spanLo = 1, spanHi = 0, firstY = 0, lastY = 0;
    Double lo = TItemStretch::kNone, hi = -TItemStretch::kNone;
    const auto Enter = [&](Integer C) {
      col = C;
      spanLo = 1;
      spanHi = 0;
      d.X.ValuesOf(static_cast<Integer>(C - offX), spanLo, spanHi);
    };
    // A point's row (the values of a row kept for it where the rows' ends are read: below).
    const auto Row = [&](Double y) { return ClampPixel(d.Y.SpanPixel(y) + offY); };
    // Values of row R, Lo to Hi (false where none are kept). The rows a line's ends reach are
    // met again and again in the columns about: each row's values are asked for once here.
    // (Set up as first asked for: most calls on a view zoomed in ask for none.)
    struct TRowValues {
      Integer Row;
      Double Lo, Hi;
      bool Has;
    };
    std::array<TRowValues, 64> rowValues;
    bool rowValuesSet = false;
    const auto ValuesOf = [&](Integer R, Double& Lo, Double& Hi) {
      if (!rowValuesSet) {
        for (TRowValues& v : rowValues) v.Row = std::numeric_limits<Integer>::min();
        rowValuesSet = true;
      }
      TRowValues& v = rowValues[static_cast<std::size_t>(R) % rowValues.size()];
      if (v.Row != R) {
        v.Row = R;
        v.Lo = 1;
        v.Hi = 0;
        v.Has = d.Y.ValuesOf(static_cast<Integer>(R - offY), v.Lo, v.Hi);
      }
      Lo = v.Lo;
      Hi = v.Hi;
      return v.Has;
    };
    // Rows Lo to Hi of the column rows gathers painted, whose values run from VLo to VHi: kept
    // in the cover where they meet the rows covered (else the cover is theirs).
    const auto Cover = [&](Integer Lo, Integer Hi, Double VLo, Double VHi) {
      const bool meet = coverLo <= coverHi && Lo <= coverRowHi + 1 && Hi + 1 >= coverRowLo;
      coverLo = meet ? std::min(coverLo, VLo) : VLo;
      coverHi = meet ? std::max(coverHi, VHi) : VHi;
      coverRowLo = meet ? std::min(coverRowLo, Lo) : Lo;
      coverRowHi = meet ? std::max(coverRowHi, Hi) : Hi;
    };
    // The rows of the stay's column that a block of line points alone, its values from YMin
    // to YMax, all in that column, paints where the line goes on in the column through points
    // whose values run from NextMin to NextMax: each of its points starts a segment there, so
    // the rows between its least and greatest are crossed, and an extreme row is left (painted)
    // unless the line stays on it through those points. Set and covered at once: the blocks
    // with gaps after it in the column find them covered, and pass from their summaries.
    const auto Sure = [&](Double YMin, Double YMax, Double NextMin, Double NextMax) {
      if (gathered == col && YMin >= coverLo && YMax <= coverHi) return;  // covered already
      if (col < d.BoxL || col > d.BoxR || !d.Y.Orders(std::min(YMin, NextMin))) return;
      Integer a = Row(YMin), b = Row(YMax);
      if (a > b) std::swap(a, b);
      const Integer next = Row(NextMin);
      const bool still = next == Row(NextMax);  // the points after it on one row
      const Integer lo = still && next == a ? a + 1 : a, hi = still && next == b ? b - 1 : b;
      if (lo > hi || lo < d.BoxT || hi > d.BoxB || lo < d.MapY0 || hi >= d.MapY0 + d.MapH)
        return;
      Double vLo = YMin, vHi = YMax;
      if (d.Y.Linear) {
        Double loA = 0, hiA = 0, loB = 0, hiB = 0;
        if (!ValuesOf(lo, loA, hiA) || !ValuesOf(hi, loB, hiB)) return;
        vLo = std::min(loA, loB);
        vHi = std::max(hiA, hiB);
      } else if (lo != a || hi != b) {
        return;
      }
      SetRows(col, lo - d.MapY0, hi - d.MapY0);
      Cover(lo, hi, vLo, vHi);
    };
    // The stay under way, up to item End, kept; the line ends there where Ends. False where its
    // points leave the box or the map, or the line has too many stays.
    const auto Leave = [&](Integer End, bool Ends) {
      if (numStays == kMaxStays) return false;
      TStay& s = stays[static_cast<size_t>(numStays)];
      s = {col, firstY, lastY, 1, 0};
      const Double least = std::min(lo, lastY), most = std::max(hi, lastY);
      if (gathered == col && least >= coverLo && most <= coverHi) {
        ++numStays;  // its rows are set (inside the box and the map, their values in order)
        return true;
      }
      if (col < d.BoxL || col > d.BoxR || !d.Y.Orders(least)) return false;
      const bool others = lo <= hi;
      const Integer f = Row(lastY);
      Integer a = f, b = f;  // the rows of the points but the last
      if (others) {
        a = Row(lo);
        b = Row(hi);
        if (a > b) std::swap(a, b);
      }
      const auto Outside = [&d](Integer Row) {
        return Row < d.BoxT || Row > d.BoxB || Row < d.MapY0 || Row >= d.MapY0 + d.MapH;
      };
      if (Outside(std::min(a, f)) || Outside(std::max(b, f))) return false;
      ++numStays;
      // No segment inside the column (F is painted by the way out, or not at all), or none
      // that leaves F: none paints.
      if (!others || (Ends && a == b && b == f)) return true;
      s.Lo = std::min(a, f);
      s.Hi = std::max(b, f);
      const auto Set = [&](Integer R) {
        const Integer m = R - d.MapY0;
        return gathered == col && (rows[static_cast<size_t>(m / 64)] >> (m % 64) & 1u) != 0;
      };
      if (Ends && (f == a || f == b) && !Set(f)) {
        // (A row painted by a line before in the column needs no reading.) The values of F
        // and of the rows beside it tell most points on F or off it without their rows.
        Double onLo = lastY, onHi = lastY, offLo = -TItemStretch::kNone,
               offHi = TItemStretch::kNone, vLo = 0, vHi = 0;
        if (ValuesOf(f, vLo, vHi)) {
          onLo = std::min(onLo, vLo);
          onHi = std::max(onHi, vHi);
        }
        for (const Integer q : {f - 1, f + 1}) {
          if (!ValuesOf(q, vLo, vHi)) continue;
          if (vHi < onLo) offLo = std::max(offLo, vHi);
          if (vLo > onHi) offHi = std::min(offHi, vLo);
        }
        TOnPixel onF(Row, f, onLo, onHi, offLo, offHi);
        bool trailing = true, painted = false;  // among the last points on F; F is painted
        for (Integer m = End - 1; m >= at && !painted; --m) {
          const bool on = onF(list.Y(m));
          painted = on && !trailing;
          trailing = trailing && on;
        }
        if (!painted && f == a) s.Lo = f + 1;
        if (!painted && f == b) s.Hi = f - 1;
      } else if (Ends && f < a) {
        s.Lo = f + 1;  // the way towards F, not F
      } else if (Ends && f > b) {
        s.Hi = f - 1;
      }
      if (gathered != col || s.Lo > s.Hi) return true;
      // The values of the rows painted are covered, with those covered before where the rows
      // meet: on a linear axis the values of the rows' own (KeepSpans), else the stay's where
      // all its rows are painted.
      Double vLo = least, vHi = most;
      if (d.Y.Linear) {
        Double loA = 0, hiA = 0, loB = 0, hiB = 0;
        if (!ValuesOf(s.Lo, loA, hiA) || !ValuesOf(s.Hi, loB, hiB)) return true;
        vLo = std::min(loA, loB);
        vHi = std::max(hiA, hiB);
      } else if (s.Lo != std::min(a, f) || s.Hi != std::max(b, f)) {
        return true;
      }
      Cover(s.Lo, s.Hi, vLo, vHi);
      return true;
    };
    TPoint start{}, last{};       // the last line's first and last point
    Double startY = 0, endY = 0;  // their Y
    bool drawn = false;           // a line was taken
    // Where the last line ended in a sub-block passed from its extent (below): the last gap
    // there, PassedGap (-1: the last line is startY, endY's), the sub-block's first item, and
    // the line before it (its first and last points' Y). The line's points are read once, when
    // it is the last.
    Integer passedGap = -1, passedFrom = 0;
    Double passedFirstY = 0, passedLastY = 0;
    // The line since the last gap, ended by a gap.
    const auto Commit = [&] {
      for (Integer k = 0; k < numStays; ++k) {
        const TStay& s = stays[static_cast<size_t>(k)];
        if (k > 0) {
          const TStay& before = stays[static_cast<size_t>(k - 1)];
          const TPoint segment[2] = {Point(before.Column, Row(before.LastY)),
                                     Point(s.Column, Row(s.FirstY))};
          Canvas->Polyline(segment, 2);
        }
        if (s.Lo <= s.Hi) SetRows(s.Column, s.Lo - d.MapY0, s.Hi - d.MapY0);
      }
      if (numStays > 0) {
        start.X = stays[0].Column;
        startY = stays[0].FirstY;
        last.X = stays[static_cast<size_t>(numStays - 1)].Column;
        endY = stays[static_cast<size_t>(numStays - 1)].LastY;
        drawn = true;
      }
      points = numStays = 0;
      passedGap = -1;
    };
    Integer taken = G0;  // the last gap taken
    Integer blockEnd = end;
    // The items read page by page (from the page itself), a line's points in the column of the
    // point before in a loop of their own: most are those, each a few comparisons.
    bool stopped = false;
    const TItemStretch* block = nullptr;  // the summary of the block from j on, where j starts one
    // The block of line points alone just passed from its summary, the line going on from it.
    const TItemStretch* passedWhole = nullptr;
    for (Integer j = G0 + 1; j < count && !stopped && points <= kMaxGapLine;) {
      const TItemStretch* const before = block;
      block = nullptr;
      if (j == blockEnd) {
        // On into the next block where it is the same plot's line and gaps alone (its gaps
        // too: another plot's may be hidden, and the list does not draw them).
        const TItemStretch* next = BlockAt(j);
        if (next == nullptr || !next->Plot || next->HasMark || next->Recolored ||
            next->LeadMove || next->Items != next->Lines + next->Breaks || !next->Keyed() ||
            next->Layer != S.Layer || next->Class != S.Class || next->Color != S.Color ||
            next->LWid != S.LWid ||
            (next->HasLine && (next->PenStyle != S.PenStyle || next->Fill != S.Fill)))
          break;
        blockEnd = j + next->Items;
        // A line that has gone on for a block is left to the column runs where no break
        // follows within reach (GapNear): they take a long line faster.
        if (points >= TItemIndex::kBlock && !BreakWithin(j)) break;
        block = next;
      }
      // The line went on from a block passed whole into this one, inside the column, at a
      // line point: that block's rows are painted.
      if (passedWhole != nullptr && before == passedWhole && block != nullptr &&
          points > 0 && block->HeadLines + (block->Breaks == 0 ? block->Lines : 0) > 0 &&
          block->XMin >= spanLo && block->XMax <= spanHi && numStays == 0) {
        Sure(passedWhole->YMin, passedWhole->YMax, block->Breaks == 0 ? block->YMin : block->FirstY,
             block->Breaks == 0 ? block->YMax : block->FirstY);
      }
      passedWhole = nullptr;
      std::size_t a = 0;
      const TItemPage page = list.PageOf(j, a);
      // (A page of one record's copies holds line points alone, or none.)
      const bool lines = page.RecordStride == 0 && page.Kind(0) == tkLineto;
      // A block inside the column is taken from its summary, as its sub-blocks would be from
      // their extents (below), where it is line points alone or, on a page of line points
      // alone (every break a gap), where its values and those of the line before it are
      // covered: every line ending in it adds nothing, and what it leaves is the line after its
      // last gap (at its last start, to its last point). Its extents are then not needed: a
      // long curve with gaps keeps them only for the blocks a paint cannot pass so.
      if (block != nullptr && a == 0 && block->Items == TItemIndex::kBlock &&
          block->XMin >= spanLo && block->XMax <= spanHi) {
        const Integer items = block->Items;
        if (block->Breaks == 0 && block->Items == block->Lines) {
          page.PrefetchPoints(0, TItemView::kPageItems);  // (as a sub-block passed: below)
          if (points == 0) {
            at = j;
            firstY = block->FirstY;
            lo = block->YMin;
            hi = block->YMax;
          } else {
            lo = std::min({lo, lastY, block->YMin});
            hi = std::max({hi, lastY, block->YMax});
          }
          lastY = block->LastY;
          points += items;
          j += items;
          passedWhole = block;
          continue;
        }
        const bool alone = gathered == col && numStays == 0;
        if (alone && lines && block->Breaks > 0 && block->YMin >= coverLo &&
            block->YMax <= coverHi &&
            (points > 0 ? std::min(lo, lastY) >= coverLo && std::max(hi, lastY) <= coverHi
                        : taken == j - 1 && std::isfinite(page.X(0)) &&
                              std::isfinite(page.Y(0)))) {
          page.PrefetchPoints(0, TItemView::kPageItems);
          passedGap = j + (block->TailStarts ? block->StartAt : items) - 1;
          passedFrom = points > 0 ? j : j - 1;
          passedFirstY = firstY;
          passedLastY = lastY;
          start.X = last.X = col;
          drawn = true;
          taken = passedGap;
          points = 0;
          if (block->TailStarts) {
            points = items - block->StartAt;
            at = j + block->StartAt;
            firstY = page.Y(static_cast<std::size_t>(block->StartAt));
            lastY = block->LastY;
            lo = block->YMin;
            hi = block->YMax;
          }
          j += items;
          continue;
        }
      }
      // The extents of the page's block (a page of the list is a block of the index), and its
      // sub-blocks of line points alone.
      const TItemIndex::TExtent* ext = nullptr;
      unsigned whole = 0, holed = 0, lastBreaks = 0;
      if ((j - static_cast<Integer>(a)) % TItemIndex::kBlock == 0) {
        const Integer b = (j - static_cast<Integer>(a)) / TItemIndex::kBlock;
        unsigned oneWay = 0, up = 0, broken = 0;
        ext = index.Extents(list, b, index.Block(list, count, b), oneWay, up, &broken,
                            &lastBreaks);
        whole = ~broken & ((1u << TItemIndex::kSubs) - 1);
        holed = broken;
      }
      // The next page's first points asked for (pages need not lie one after the other).
      for (Integer k = 0; k < 64; k += 4) list.Prefetch(j - static_cast<Integer>(a) + 64 + k);
      const Integer stop = std::min(blockEnd, j + static_cast<Integer>(TItemView::kPageItems - a));
      const auto X = [&page](std::size_t A) { return page.X(A); };
      const auto Y = [&page](std::size_t A) { return page.Y(A); };
      const auto Kind = [&page](std::size_t A) { return page.Kind(A); };
      for (; j < stop; ++j, ++a) {
        {
          // Here a line whose points all lie in the column, their values in rows set already
          // (covered), ends at a gap adding nothing: as Commit takes it.
          Double l = lo, h = hi, ly = lastY, fy = firstY, sy = startY, ey = endY;
          Integer n = points, stayAt = at, gap = taken;
          const bool alone = gathered == col && numStays == 0;
          const Double low = alone ? coverLo : 1, high = alone ? coverHi : 0;
          const Double left = spanLo, right = spanHi;
          bool ended = false;  // a line ended here
          bool passed = false;  // the last line ended in a sub-block passed with gaps
          // The last point's value lies among the others' extremes (a sub-block was taken from
          // its extent last): the next sub-block's extent folds in without waiting for it.
          bool lyIn = false;
          // The last point of a sub-block taken from its extent (at lyAt) is read only where
          // the line ends or the page does; meanwhile ly holds l (the point's value lies among
          // the extremes, where l stands for it). The sub-block's points are asked for as it
          // is passed: the memory then streams the records in order, as for a line read point
          // by point, and the sub-blocks with gaps after it, read so, find theirs at hand.
          std::size_t lyAt = 0;
          bool lyLate = false;
          const auto Settle = [&] {
            if (!lyLate) return;
            ly = page.Y(lyAt);
            lyLate = false;
          };
          const auto Points = [&](auto Lines) __attribute__((always_inline)) {
            const Integer entry = j;
            for (; j < stop; ++j, ++a) {
              // A sub-block of line points alone, all in the column, is taken from its
              // extent: only its first and last points are read. Its bounds stand for the
              // others' values in the extremes of the line's points but the last: they may
              // take in its last point too, which changes no row the line paints (where the
              // line goes on, that point is not its last; where it ends on it, whether its
              // row is painted is read from the records, Leave). The rest of one with gaps,
              // read on from just after a gap inside it, is passed where its values are
              // covered (below).
              if ((a % TItemIndex::kSub == 0 || (Lines && j == entry && n == 0)) &&
                  j + static_cast<Integer>(TItemIndex::kSub - a % TItemIndex::kSub) <= stop &&
                  ((whole | holed) >> (a / TItemIndex::kSub) & 1u) != 0) {
                const TItemIndex::TExtent& e = ext[a / TItemIndex::kSub];
                const std::size_t subEnd = a - a % TItemIndex::kSub + TItemIndex::kSub;
                if (!(e.XMin >= left && e.XMax <= right &&
                      ((whole >> (a / TItemIndex::kSub) & 1u) != 0 ||
                       (e.YMin >= low && e.YMax <= high)))) {
                } else if ((holed >> (a / TItemIndex::kSub) & 1u) != 0) {
                  // So does one with gaps (on a page of line points alone) whose points all
                  // lie in the column, their values covered (the extent bounds those with
                  // values), where the line before it, which ends at its first gap, is
                  // covered too: every line ending in it adds nothing, and what it leaves is
                  // the line after its last gap (on a page of line points alone every break
                  // is a gap, and the extents keep the last one's place). The last line ended
                  // in it is read where it is the last of all (below).
                  // Where no line is under way (just after a gap, at G - 1) the first point
                  // starts one, which must end in the sub-block: the gap stands before it as
                  // the place the last line is read back to.
                  const bool before = n > 0 ? std::min(l, ly) >= low && std::max(h, ly) <= high
                                            : gap == j - 1 && std::isfinite(X(a)) &&
                                                  std::isfinite(Y(a));
                  if (Lines && before) {
                    const std::size_t g =
                        subEnd - TItemIndex::kSub +
                        static_cast<std::size_t>(
                            TItemIndex::LastBreakIn(lastBreaks, a / TItemIndex::kSub));
                    if (g >= a) {  // the last gap
                      Settle();
                      passedGap = j + static_cast<Integer>(g - a);
                      passedFrom = n > 0 ? j : j - 1;
                      passedFirstY = fy;
                      passedLastY = ly;
                      ended = passed = true;
                      gap = passedGap;
                      n = static_cast<Integer>(subEnd - 1 - g);
                      if (n > 0) {
                        stayAt = gap + 1;
                        fy = Y(g + 1);
                        ly = Y(subEnd - 1);
                        l = e.YMin;
                        h = e.YMax;
                        lyIn = true;
                      }
                      const std::size_t step = subEnd - 1 - a;
                      j += static_cast<Integer>(step);
                      a += step;
                      continue;
                    }
                  }
                } else if (a % TItemIndex::kSub == 0) {
                  if (n == 0) {
                    stayAt = j;
                    fy = Y(a);
                    l = e.YMin;
                    h = e.YMax;
                  } else if (lyIn) {
                    l = std::min(l, e.YMin);
                    h = std::max(h, e.YMax);
                  } else {
                    l = std::min({l, ly, e.YMin});
                    h = std::max({h, ly, e.YMax});
                  }
                  page.PrefetchPoints(a, TItemIndex::kSub);
                  ly = l;
                  lyAt = a + TItemIndex::kSub - 1;
                  lyLate = lyIn = true;
                  n += TItemIndex::kSub;
                  j += TItemIndex::kSub - 1;
                  a += TItemIndex::kSub - 1;
                  continue;
                }
              }
              const Double x = X(a), y = Y(a);
              if (!(x >= left && x <= right) || (!Lines && Kind(a) != tkLineto)) break;
              if (std::fabs(y) <= kMaxFinite) {
                if (n == 0) {
                  stayAt = j;
                  fy = ly = y;
                  lyLate = lyIn = false;
                  l = TItemStretch::kNone;
                  h = -TItemStretch::kNone;
                } else {
                  l = std::min(l, ly);
                  h = std::max(h, ly);
                  ly = y;
                  lyLate = lyIn = false;
                }
                ++n;
                continue;
              }
              if (n > 0 && !(std::min(l, ly) >= low && std::max(h, ly) <= high)) break;
              if (n > 0) {
                Settle();
                sy = fy;
                ey = ly;
                ended = true;
                passed = false;
                n = 0;
              }
              gap = j;
            }
          };
          if (lines)
            Points(std::true_type{});
          else
            Points(std::false_type{});
          Settle();
          lo = l;
          hi = h;
          lastY = ly;
          firstY = fy;
          points = n;
          at = stayAt;
          taken = gap;
          if (ended) {
            start.X = last.X = col;
            drawn = true;
            if (!passed) {
              startY = sy;
              endY = ey;
              passedGap = -1;
            }
          }
          if (j == stop) break;
        }
        const Double x = X(a), y = Y(a);
        const TrcItem kind = Kind(a);
        if (!std::isfinite(x) || !std::isfinite(y)) {
          if ((kind != tkLineto && kind != tkMoveTo) || (points > 0 && !Leave(j - 1, true))) {
            stopped = true;
            break;
          }
          Commit();
          taken = j;
          continue;
        }
        // The column DensePixel gives (a column's values kept as the line meets it: SpanPixel
        // is Pixel).
        const Integer c = x >= spanLo && x <= spanHi ? col : Column(x);
        if (kind != tkLineto || (points > 0 && c != col && !Leave(j - 1, false))) {
          stopped = true;
          break;
        }
        if (points > 0 && c == col) {
          lo = std::min(lo, lastY);
          hi = std::max(hi, lastY);
          lastY = y;
          ++points;
          continue;
        }
        if (c != col) Enter(c);
        at = j;
        firstY = lastY = y;
        lo = TItemStretch::kNone;
        hi = -TItemStretch::kNone;
        ++points;
      }
    }
    FlushRows();
    if (drawn && passedGap >= 0) {
      // The last line ended in a sub-block passed: its last point is the last with values
      // before the gap, and it starts after the gap before that, or before the sub-block.
      const auto Finite = [&list](Integer I) {
        return std::isfinite(list.X(I)) && std::isfinite(list.Y(I));
      };
      Integer m = passedGap - 1;
      while (m >= passedFrom && !Finite(m)) --m;
      startY = passedFirstY;
      endY = passedLastY;
      if (m >= passedFrom) {
        endY = list.Y(m);
        Integer f = m;
        while (f > passedFrom && Finite(f - 1)) --f;
        if (f > passedFrom) startY = list.Y(f);
      }
    }
    if (drawn) {
      start.Y = Row(startY);
      last.Y = Row(endY);
      // As the last line's DenseStart and points and the gap after it leave the run.
      d.PlainPen = last;
      FLastMoveToY = last.Y;
      FLineEndAt = ZOdozaMath::TLinePoint::At(
          {static_cast<Double>(start.X), static_cast<Double>(start.Y)});
      FLineEndSide = 0;
      FLineEndPending = false;
      d.FarSide = 0;
    }
    return taken;
  };
  // Whether another break is likely close after the gap at G in the sub-block ending at B: one
  // later in that sub-block, in a later one of the block, or in one of the next kNear blocks
  // (as their summaries tell). Lines between gaps up to a few blocks long are taken faster from
  // their values (GapLines) than in column runs, whose breaks are read record by record.
  const auto GapNear = [&](Integer G, Integer B) {
    for (Integer m = G + 1; m < B; ++m)
      if (list.Kind(m) != tkLineto || !std::isfinite(list.X(m)) || !std::isfinite(list.Y(m)))
        return true;
    return (brokenSubs >> ((G - First) / TItemIndex::kSub + 1)) != 0 || BreakWithin(end);
  };
  // A sub-block from A to B holding breaks (or the block's first one, where the line has no
  // start): its line points go on with the pieces as any others; at a break the piece open and
  // the run are closed (the line does not go on past it), the break is taken as a record and so
  // is the point after a gap (where the line starts anew), and the points after that go on in
  // pieces again. The first item not taken (B also where the pieces ran out: the rest is taken
  // below).
  const auto Break = [&](Integer A, Integer B) -> Integer {
    for (Integer j = A; j < B; ++j) {
      const Double x = list.X(j), y = list.Y(j);
      const TrcItem kind = list.Kind(j);
      if (kind == tkLineto && std::isfinite(x) && std::isfinite(y) &&
          FLastMoveToX != kNoLineStart) {
        const Integer stop = Reach(j, Column(x));
        if (stop != j) return stop;
        if (many) return B;
        Extend(x, x, y, y);
        continue;
      }
      if (open) {
        const Integer stop = Close(j);
        if (stop != j) return stop;
      }
      if (Run.Open) {
        const Integer stop = CloseColumnRun(Canvas, Run, BlackWhite, false);
        if (stop != j) return stop;
      }
      if (!DenseStep(Canvas, list, j, BlackWhite)) return j;
      // A move that brings a colour (inside the block, or at its start) leaves the pen in it;
      // the items after it up to the next such move keep it (TItemStretch::Fold).
      if (kind == tkMoveTo && std::isfinite(x) && std::isfinite(y)) {
        const TColor color = list.Fields(j).Color;
        TakePenColor(Canvas, BlackWhite ? kBlack : color);
        piece.Color = piece.TailColor = color;
      } else if ((!std::isfinite(x) || !std::isfinite(y)) && GapNear(j, B)) {
        // A gap with another close after it: the lines up to the last gap near it taken as
        // pixels, the rest of that gap's sub-block as here (past the block: left to the caller).
        const Integer g = GapLines(j);
        if (g + 1 >= end) return g + 1;
        if (g != j) {
          j = g;
          B = std::min(end, First + ((g + 1 - First) / TItemIndex::kSub + 1) * TItemIndex::kSub);
        }
      }
    }
    return B;
  };
  // The columns of the sub-blocks' extents first, and the records to be read asked for at once
  // (those of a sub-block over two columns, and those beside a step from one column to the
  // next between two sub-blocks): read one after the other, each would wait for memory.
  const TItemIndex::TExtent* extents =
      index.Extents(list, First / TItemIndex::kBlock, S, oneWay, goesUp, &brokenSubs);
  if (fresh) brokenSubs |= 1u;
  // The breaks of the blocks a little ahead, and those blocks' extents further on.
  if (brokenSubs != 0) {
    constexpr Integer kAhead = 4;
    index.PrefetchBroken(list, First / TItemIndex::kBlock + kAhead);
    index.PrefetchExtents(First / TItemIndex::kBlock + 2 * kAhead);
  }
  const Integer subs = (S.Items + TItemIndex::kSub - 1) / TItemIndex::kSub;
  std::array<Integer, TItemIndex::kSubs> colA{}, colB{};
  for (Integer k = 0; k < subs; ++k) {
    const Integer a = First + k * TItemIndex::kSub;
    if ((brokenSubs >> k & 1u) != 0) {  // read record by record (Break)
      colA[k] = colB[k] = std::numeric_limits<Integer>::min();  // a column of none
      const Integer b = std::min(a + TItemIndex::kSub, end);
      for (Integer j = a; j < b; j += 4) list.Prefetch(j);
      continue;
    }
    // Pixels follow the coordinates: a sub-block whose greatest X lies in the column of the
    // block's least lies in that column whole.
    // Nor does one whose least X lies between the greatest of the sub-block before and its own,
    // where both lie in one column.
    colB[k] = Column(extents[k].XMax);
    colA[k] = colB[k] == xa || (k > 0 && colB[k] == colB[k - 1] &&
                                extents[k - 1].XMax <= extents[k].XMin &&
                                extents[k].XMin <= extents[k].XMax)
                  ? colB[k]
                  : Column(extents[k].XMin);
    if (colA[k] != colB[k]) {
      // Halving reads the first record and those at the quarters first.
      const Integer b = std::min(a + TItemIndex::kSub, end);
      const Integer step = (oneWay >> k & 1u) != 0 ? 4 : 1;
      for (Integer j = a; j < b; j += step) list.Prefetch(j);
    } else if (k > 0 && colA[k] != colB[k - 1]) {
      list.Prefetch(a - 1);
      list.Prefetch(a);
    }
  }
  for (Integer a = First; a < end && !many; a += TItemIndex::kSub) {
    const Integer k = (a - First) / TItemIndex::kSub;
    const TItemIndex::TExtent& e = extents[k];
    const Integer ca = colA[k];
    // (A sub-block after a gap that ended the one before starts the line with its first point.)
    if ((brokenSubs >> k & 1u) != 0 || (!open && !Run.Open && FLastMoveToX == kNoLineStart)) {
      const Integer b = std::min(a + TItemIndex::kSub, end);
      const Integer stop = Break(a, b);
      // (The lines between gaps may have asked for the extents of the blocks after this one:
      // this block's are asked for again, which leaves them where they are.)
      extents = index.Extents(list, First / TItemIndex::kBlock, S, oneWay, goesUp, &brokenSubs);
      if (fresh) brokenSubs |= 1u;
      if (stop < b) return stop;
      if (many) break;
      if (stop > end) return stop;  // past the block: the lines between gaps closed all
      a = stop - TItemIndex::kSub;  // on from the sub-block where the lines between gaps ended
      continue;
    }
    if (ca == colB[k]) {
      const Integer stop = Reach(a, ca);
      if (stop != a) return stop;
      if (!many) Extend(e.XMin, e.XMax, e.YMin, e.YMax);
      continue;
    }
    const Integer b = std::min(a + TItemIndex::kSub, end);
    if ((oneWay >> k & 1u) != 0) {
      // X one way along the sub-block: its columns go one way too, so each column's records
      // are found by halving, its first probe where the column's edge lies if X steps evenly
      // from the sub-block's first point to its last, and the record before, so that evenly
      // spaced points take one probe of two records. The first and last points' X are the
      // ends of its extent in X (which is which, the index keeps), so the rest of a sub-block
      // whose last point lies in the column of the piece open is that piece's unread. Where
      // the sub-block's extent in Y lies in one row, every piece of it lies in that row: the
      // extent stands for the pieces' own, whose records need not be read for it (a piece's
      // rows, not its coordinates, are what its drawing takes).
      const bool oneRow = PixelY(e.YMin) == PixelY(e.YMax);
      const bool up = (goesUp >> k & 1u) != 0;
      const Double lastX = up ? e.XMax : e.XMin;
      const Integer lastColumn = up ? colB[k] : ca;
      for (Integer j = a; j < b && !many;) {
        const Double x = j == a ? (up ? e.XMin : e.XMax) : list.X(j);
        const Integer c = j == a ? (up ? ca : colB[k]) : Column(x);
        const Integer stop = Reach(j, c);
        if (stop != j) return stop;
        if (many) break;
        Integer lo = j + 1, hi = b;  // the first record in another column lies in lo ... hi
        const auto U = [&d](Double v) { return d.X.Linear ? v : std::log(v); };
        const double from = d.X.k * U(x) + d.X.d, to = d.X.k * U(lastX) + d.X.d;
        const double edge = static_cast<double>(c - offX) + (to > from ? 0.5 : -0.5);
        const double guess = j + std::ceil((edge - from) / (to - from) * (b - 1 - j));
        if (c == lastColumn) {  // the rest lies in the column of the sub-block's last point
          lo = b;
        } else if (guess >= lo && guess < hi) {  // not where the quotient is no number
          const Integer g = static_cast<Integer>(guess);
          if (Column(list.X(g)) == c)
            lo = g + 1;
          else if (Column(list.X(g - 1)) == c)
            lo = hi = g;
          else
            hi = g - 1;
        }
        while (lo < hi) {
          const Integer mid = lo + (hi - lo) / 2;
          if (Column(list.X(mid)) == c)
            lo = mid + 1;
          else
            hi = mid;
        }
        Double yMin = e.YMin, yMax = e.YMax;
        if (!oneRow) {
          yMin = TItemStretch::kNone;
          yMax = -TItemStretch::kNone;
          for (Integer m = j; m < lo; ++m) {
            yMin = std::min(yMin, list.Y(m));
            yMax = std::max(yMax, list.Y(m));
          }
        }
        const Double toX = lo == b ? lastX : list.X(lo - 1);
        Extend(std::min(x, toX), std::max(x, toX), yMin, yMax);
        j = lo;
      }
      continue;
    }
    for (Integer j = a; j < b && !many; ++j) {
      const Double x = list.X(j), y = list.Y(j);
      const Integer stop = Reach(j, Column(x));
      if (stop != j) return stop;
      if (!many) Extend(x, x, y, y);
    }
  }
  if (!many) return open ? Close(end) : end;
  // The rest, from where the piece after the last one taken would start.
  Integer i = rest;
  if (Run.Open) {
    const Integer stop = CloseColumnRun(Canvas, Run, BlackWhite, true);
    if (stop != i) return stop;
  }
  for (; i < end; ++i)
    if (!DenseStep(Canvas, list, i, BlackWhite)) return i;
  return end;
}
