// Decoding ahead: the records of a long dense run turned into pixels by worker threads while
// the painting thread takes the decoded blocks in list order with the steps DenseStep takes.
//
// Contract: neither the picture nor the order of the drawing calls depends on the threads;
// decoding stops at the first record the run cannot take one by one (it is handed back).
#include "DOV_zodoza_render.h"

// ---- decoding ahead -----------------------------------------------------------------------
// Past its first stretch a run's records are decoded by worker threads, block by block into a
// ring of slots, while the painting thread takes the decoded blocks in list order with the
// same steps DenseStep takes. Decoding holds every check that depends on nothing but the
// record and what stays fixed while the run lasts (the pen and brush the run holds, black and
// white, layer and class visibility, coordinate mode, finite coordinates, the layer's range)
// and the pixel; what depends on the run's own progress (mark stamps, the plain batch, the
// duplicate maps) stays on the painting thread, so the picture and the order of the drawing
// calls are those of DenseStep. Decoding a block stops at its first record the run cannot
// take; blocks decoded past it are dropped. The numerics' work pool runs items to completion
// with the caller waiting, so it does not fit a consumer that works alongside.
struct TCustomZOdoza::TDenseDecode {
  enum : std::uint8_t {
    kSkip,      // not drawn by the list, or a mark the plain path skips (no finite point)
    kStop,      // the run cannot take it
    kLine,      // a line point at X, Y
    kMarkOut,   // a mark of Code outside its layer's range
    kMark,      // a mark of Code at X, Y
    kLineMark,  // a line point at X, Y, then a mark of KnownCode that draws nothing
    kLineDup,   // a line point at X, Y, then a mark of DedupCode there, drawn before in the run
    kLineFar,   // a line point beyond the run's box (its position comes from the record)
  };
  struct TLayer {
    bool Visible = false, Linear = false;
    TPixelAxis X, Y;
    Double XMin = 0, XMax = 0, YMin = 0, YMax = 0;
  };

  const TCustomZOdoza& Chart;
  TItemView List;
  Integer From = 0, End = 0, Block = 0, Blocks = 0, Slots = 0;
  TDenseEntry* Entries = nullptr;  // Slots x Block
  std::vector<Integer> Decoded;    // per slot: entries written (up to the first stop)
  TColor PenCol = 0, BrushCol = 0;
  Integer LWid = 0;
  TPenStyle PenStyle = psSolid;
  bool BlackWhite = false;
  std::array<bool, 256> ClassVisib{};
  std::array<TLayer, kNumLayers + 1> Layers{};
  long long OffX = 0, OffY = 0;
  long long BoxL = 0, BoxT = 0, BoxR = -1, BoxB = -1;  // the line points the run takes
  // Per slot: the block it holds, -1 none, kBusy while one is copied in.
  std::unique_ptr<std::atomic<Integer>[]> Ready;
  static constexpr Integer kBusy = -3;
  TDenseEntry* Spare = nullptr;  // the painting thread's own block; the workers' follow it
  std::atomic<Integer> Next{0};                   // the next block a worker takes
  std::atomic<Integer> Consumed{0};               // blocks the painting thread is done with
  std::atomic<bool> Quit{false};
  std::vector<std::thread> Workers;
  // Marks of this code are thinned (see Decode): the run takes them and duplicates are not
  // looked for around them.
  bool Dedup = false, DedupMovesPen = false;
  std::uint8_t DedupCode = 0;
  // A mark of this code is one the run takes (its stamp is known usable).
  bool Known = false;
  std::uint8_t KnownCode = 0;
  Integer MapX0 = 0, MapY0 = 0, MapW = 0, MapH = 0;

  explicit TDenseDecode(const TCustomZOdoza& C) : Chart(C) {}
  TDenseDecode(const TDenseDecode&) = delete;
  TDenseDecode& operator=(const TDenseDecode&) = delete;
  ~TDenseDecode() { Stop(); }

  void Stop() {
    Quit.store(true);
    Consumed.store(std::numeric_limits<Integer>::max());
    Consumed.notify_all();
    for (std::thread& t : Workers) t.join();
    Workers.clear();
  }

  // The entry of It written field by field into Out (an entry put together first and copied
  // would be stored in parts and read back whole, which stalls); returns its kind.
  // It holds the record's fields but its point, which is at X, Y.
  [[gnu::always_inline]] std::uint8_t Put(const TrcChartItem& It, const Double X, const Double Y,
                                          TDenseEntry& Out) const {
    const auto Mark = [&Out](std::uint8_t Kind) {
      Out.Kind = Kind;
      return Kind;
    };
    const Integer layer = It.Layer;
    if (layer < 1 || layer > kNumLayers) return Mark(kSkip);
    const TLayer& l = Layers[static_cast<size_t>(layer)];
    if (!l.Visible || !ClassVisib[It.ItemClass]) return Mark(kSkip);
    const TColor col = BlackWhite ? kBlack : It.Color;
    const bool finite = std::isfinite(X) && std::isfinite(Y);
    std::uint8_t kind;
    if (It.ItemKind == tkLineto) {
      if (It.CoordMode != cmAllWorld || col != PenCol || It.LWid != LWid ||
          It.PenStyle != PenStyle || It.FillColor != BrushCol || !finite)
        return Mark(kStop);
      kind = kLine;
    } else {
      if (It.ItemKind != tkMarkAt || It.CoordMode != cmAllWorld) return Mark(kStop);
      if (!finite) return Mark(kSkip);
      if (It.LWid != LWid) return Mark(kStop);
      Out.Code = static_cast<std::uint8_t>(It.Param3);
      // Outside the range it draws nothing, in any colour.
      if (!(X >= l.XMin && X <= l.XMax && Y >= l.YMin && Y <= l.YMax))
        return Mark(kMarkOut);
      if (col != PenCol) return Mark(kStop);
      kind = kMark;
    }
    Integer wx = 0, wy = 0;
    if (l.Linear) {
      wx = l.X.Pixel(X);
      wy = l.Y.Pixel(Y);
    } else {
      Chart.R2M(layer, X, Y, wx, wy);
    }
    Out.X = static_cast<std::int16_t>(ClampPixel(wx + OffX));
    Out.Y = static_cast<std::int16_t>(ClampPixel(wy + OffY));
    if (kind == kLine && !(Out.X >= BoxL && Out.X <= BoxR && Out.Y >= BoxT && Out.Y <= BoxB))
      return Mark(kLineFar);
    return Mark(kind);
  }

  // Marks of DedupCode met in the block so far, a bit per cell of the run's mark map (the words
  // set are listed, so clearing costs what setting did).
  struct TSeen {
    std::vector<std::uint64_t> Bits;
    std::vector<std::uint32_t> Set;
    void Clear() {
      for (const std::uint32_t w : Set) Bits[w] = 0;
      Set.clear();
    }
    // Whether cell C was met before; it is from now on.
    bool Met(size_t C) {
      std::uint64_t& w = Bits[C >> 6];
      const std::uint64_t bit = std::uint64_t{1} << (C & 63);
      if (w & bit) return true;
      if (w == 0) Set.push_back(static_cast<std::uint32_t>(C >> 6));
      w |= bit;
      return false;
    }
  };

  TSeen Own;  // the painting thread's when it decodes itself

  // Block B into its slot, up to its first stop, leaving out what changes nothing for the
  // painting thread: records the list does not draw; a mark that draws nothing right after
  // another mark of its code (the stamp is known and the plain batch is ended already). A mark
  // of DedupCode at a cell where the same mark is drawn earlier in the block draws nothing (the
  // block lies in one run, so the painting thread would find it in its map): it counts only
  // where it leaves the pen, and none of it when its stamp does not move the pen. A mark that
  // draws nothing right after a line point at its pixel, or not moving the pen, joins that
  // point's entry. Into Out, the number of entries into Count; false when told to quit on the
  // way.
  bool Decode(Integer B, TSeen& Seen, TDenseEntry* const out, Integer& Count) {
    const Integer base = From + B * Block;
    const Integer n = std::min(Block, End - base);
    const TItemView in = List + base;
    constexpr Integer kQuitCheck = 4096;
    if (Dedup) Seen.Clear();
    Integer w = 0;               // entries written
    bool afterLine = false;      // the last entry written is a line point
    bool afterMark = false;      // the last entry written is a mark ...
    std::uint8_t markCode = 0;   // ... of this code
    // The mark of Code that draws nothing joins the line point written last, as Kind.
    const auto JoinLinePoint = [&](std::uint8_t Kind, std::uint8_t Code) {
      out[w - 1].Kind = Kind;
      out[w - 1].Code = Code;
      afterLine = false;
      afterMark = true;
      markCode = Code;
    };
    Integer k = 0;
    // The records are read page by page through a copy of the page's place.
    TItemPage page;
    size_t at = 0, pageEnd = 0;
    for (Integer part = 0; k < n; part += kQuitCheck) {
      if (Quit.load(std::memory_order_relaxed)) return false;
      const Integer partEnd = std::min(n, part + kQuitCheck);
      for (; k < partEnd; ++k) {
        if (static_cast<size_t>(k) == pageEnd) {
          page = in.PageOf(k, at);
          pageEnd = static_cast<size_t>(k) + TItemView::kPageItems - at;
        } else {
          ++at;
        }
        // A packed page's points are read in order; whole records are asked for ahead.
        if (!page.Packed() && k + kPrefetchAhead < n) in.PrefetchRecord(k + kPrefetchAhead);
        TDenseEntry& o = out[w];
        std::uint8_t kind = Put(*reinterpret_cast<const TrcChartItem*>(page.FieldsAt(at)),
                                page.X(at), page.Y(at), o);
        if (kind == kSkip) continue;
        o.Offset = static_cast<std::uint16_t>(k);
        if (kind == kMark && Dedup && o.Code == DedupCode) {
          const Integer mx = o.X - MapX0, my = o.Y - MapY0;
          if (mx >= 0 && mx < MapW && my >= 0 && my < MapH &&
              Seen.Met(static_cast<size_t>(mx) * static_cast<size_t>(MapH) +
                       static_cast<size_t>(my))) {
            if (afterLine && out[w - 1].X == o.X && out[w - 1].Y == o.Y) {
              JoinLinePoint(kLineDup, o.Code);
              continue;
            }
            // Where the mark leaves the pen counts even when it draws nothing.
            if (!DedupMovesPen) kind = o.Kind = kMarkOut;
          }
        }
        if (kind == kMarkOut) {
          if (afterMark && o.Code == markCode) continue;
          if (afterLine && Known && o.Code == KnownCode) {
            // One entry for the plot's usual pair.
            JoinLinePoint(kLineMark, o.Code);
            continue;
          }
        }
        ++w;
        if (kind == kStop) {
          Count = w;
          return true;
        }
        afterLine = kind == kLine;
        afterMark = !afterLine;
        markCode = o.Code;
      }
    }
    Count = w;
    return true;
  }

  static void Size(TSeen& Seen, Integer W, Integer H) {
    if (Seen.Bits.empty())
      Seen.Bits.assign((static_cast<size_t>(W) * static_cast<size_t>(H) + 63) / 64, 0);
  }

  TDenseEntry* SlotEntries(Integer Slot) const {
    return Entries + static_cast<size_t>(Slot) * static_cast<size_t>(Block);
  }

  // Blocks are taken in order, by the workers and by the painting thread alike, and only
  // while the painting thread is done with the last block in the slot.
  bool Claim(Integer B) { return Next.compare_exchange_strong(B, B + 1); }

  // Workers decode into a block of their own and copy the result into the block's slot;
  // the painting thread decodes into its own and reads it there.
  void Work(Integer Index) {
    TSeen seen;
    if (Dedup) Size(seen, MapW, MapH);
    TDenseEntry* const mine = SlotEntries(Slots + 1 + Index);
    for (;;) {
      const Integer c = Consumed.load(std::memory_order_acquire);
      if (Quit.load(std::memory_order_relaxed)) return;
      const Integer b = Next.load();
      if (b >= Blocks) return;
      if (b >= c + Slots) {  // its slot still holds a block the painting thread needs
        Consumed.wait(c);
        continue;
      }
      if (!Claim(b)) continue;
      Integer count = 0;
      if (!Decode(b, seen, mine, count)) return;
      Publish(b, mine, count);
    }
  }

  // Block B into its slot, unless the painting thread is past it (it did not wait for this
  // worker). A worker late with an earlier block of the slot may try at the same time: the
  // slot's Ready, set to kBusy while a block is copied in, lets one in at a time, and a block
  // is never copied over a later one.
  void Publish(Integer B, const TDenseEntry* From, Integer Count) {
    const size_t slot = static_cast<size_t>(B % Slots);
    std::atomic<Integer>& ready = Ready[slot];
    for (int spins = 0;; ++spins) {
      if (Consumed.load(std::memory_order_acquire) > B || Quit.load(std::memory_order_relaxed))
        return;
      Integer r = ready.load(std::memory_order_acquire);
      if (r >= B) return;
      if (r == kBusy) {
        SpinPause();
        if (spins > 1000) std::this_thread::yield();
        continue;
      }
      if (ready.compare_exchange_weak(r, kBusy, std::memory_order_acq_rel)) break;
    }
    std::copy(From, From + Count, SlotEntries(static_cast<Integer>(slot)));
    Decoded[slot] = Count;
    ready.store(B, std::memory_order_release);
  }

  // The decoded block B; its number of entries in Count. The painting thread decodes it
  // itself when no worker has taken it yet, and when the worker that has it does not finish
  // soon (it may have lost its processor for a while), so it never waits long.
  const TDenseEntry* Take(Integer B, Integer& Count) {
    const size_t slot = static_cast<size_t>(B % Slots);
    std::atomic<Integer>& ready = Ready[slot];
    if (ready.load(std::memory_order_acquire) != B) {
      bool own = Claim(B);
      if (!own) {
        const auto until = std::chrono::steady_clock::now() + kWorkerGrace;
        while (ready.load(std::memory_order_acquire) != B) {
          for (int k = 0; k < 64; ++k) SpinPause();
          if (std::chrono::steady_clock::now() > until) {
            own = true;
            break;
          }
        }
      }
      if (own) {
        if (Dedup) Size(Own, MapW, MapH);
        Decode(B, Own, Spare, Count);
        return Spare;
      }
    }
    Count = Decoded[slot];
    return SlotEntries(static_cast<Integer>(slot));
  }

  void Done(Integer B) {
    Consumed.store(B + 1, std::memory_order_release);
    if (!Workers.empty()) Consumed.notify_all();
  }
};

namespace {
// Threads for decoding when no test chose: the machine's, at most four (beyond that the
// painting thread is the bottleneck).
Integer DecodeThreadsOfMachine() {
  return std::clamp<Integer>(ProcessorCount(), 1, 4);
}
}  // namespace

Integer TCustomZOdoza::DrawDecodedRecords(TCanvas* Canvas, Integer From, Integer End,
                                          bool BlackWhite) {
  TDenseRun& d = FDense;
  const Integer end = End;
  if (From >= end) return end;
  const TItemView list = std::as_const(FData)->Container.View();
  TDenseDecode dec(*this);
  dec.List = list;
  dec.From = From;
  dec.End = end;
  dec.Block = d.DecodeBlock > 0 ? std::min(d.DecodeBlock, kMaxDenseDecodeBlock) : kDenseDecodeBlock;
  dec.Blocks = (end - From - 1) / dec.Block + 1;
  const Integer threads = d.DecodeThreads > 0 ? d.DecodeThreads : DecodeThreadsOfMachine();
  const Integer workers = std::min(threads - 1, dec.Blocks);
  dec.Slots = workers == 0 ? 1 : std::min(dec.Blocks, 2 * workers + 2);
  const size_t room =
      static_cast<size_t>(dec.Slots + 1 + workers) * static_cast<size_t>(dec.Block);
  if (d.DecodeSlots.size() < room) d.DecodeSlots.resize(room);
  dec.Entries = d.DecodeSlots.data();
  dec.Decoded.assign(static_cast<size_t>(dec.Slots), 0);
  dec.Spare = dec.SlotEntries(dec.Slots);
  dec.Ready = std::make_unique<std::atomic<Integer>[]>(static_cast<size_t>(dec.Slots));
  for (Integer k = 0; k < dec.Slots; ++k) {
    dec.Ready[static_cast<size_t>(k)].store(-1);
  }
  dec.PenCol = FLastPenCol;
  dec.BrushCol = FLastBrushCol;
  dec.LWid = FLastLWidth;
  dec.PenStyle = FLastPenStyle;
  dec.BlackWhite = BlackWhite;
  dec.ClassVisib = FItClassVisib;
  for (Integer n = 1; n <= kNumLayers; ++n) {
    TDenseDecode::TLayer& l = dec.Layers[static_cast<size_t>(n)];
    l.Visible = GetLayerVisib(n);
    PixelAxes(n, l.X, l.Y);
    l.Linear = l.X.Linear && l.Y.Linear;
    PutSortedRange(*FScalePropsX[n], *FScalePropsY[n], l);
  }
  dec.Dedup = !FAvoidDupMarks && d.Stamp != nullptr && d.StampCode >= 0;
  dec.DedupMovesPen = dec.Dedup && d.Stamp->MovesPen;
  dec.DedupCode = static_cast<std::uint8_t>(d.StampCode);
  dec.Known = d.Stamp != nullptr && d.StampCode >= 0;
  dec.KnownCode = dec.DedupCode;
  dec.MapX0 = d.MapX0;
  dec.MapY0 = d.MapY0;
  dec.MapW = d.MapW;
  dec.MapH = d.MapH;
  dec.BoxL = d.BoxL;
  dec.BoxT = d.BoxT;
  dec.BoxR = d.BoxR;
  dec.BoxB = d.BoxB;
  dec.OffX = static_cast<long long>(d.OrigX) - RcLRim;
  dec.OffY = static_cast<long long>(d.OrigY) - RcTRim;
  // A thread that cannot be had leaves its share to the others, or to this one.
  try {
    for (Integer w = 0; w < workers; ++w) dec.Workers.emplace_back([&dec, w] { dec.Work(w); });
  } catch (const std::system_error&) {
    // Fewer workers, or none: this thread takes the blocks they leave.
  }

  // A line point inside the box; cut to it when the line comes back from beyond.
  const auto LinePoint = [&](const TDenseEntry& En) {
    if (FLineEndOut)
      DenseLineTo(Canvas, Point(En.X, En.Y), false, 0, 0, 0);
    else
      DenseLinePoint(Canvas, Point(En.X, En.Y));
  };
  Integer lastPixel = -1;  // the last record whose pixel the run used
  Integer stop = end;
  for (Integer b = 0; b < dec.Blocks && stop == end; ++b) {
    Integer n = 0;
    const TDenseEntry* const e = dec.Take(b, n);
    const Integer base = From + b * dec.Block;
    for (Integer k = 0; k < n; ++k) {
      const TDenseEntry en = e[k];
      const Integer at = base + en.Offset;
      switch (en.Kind) {
        case TDenseDecode::kLine:
          if (FLastMoveToX == kNoLineStart) break;
          LinePoint(en);
          lastPixel = at;
          continue;
        case TDenseDecode::kLineFar:
          if (FLastMoveToX == kNoLineStart) break;
          DenseLineTo(Canvas, Point(en.X, en.Y), true, list.Fields(at).Layer, list.X(at),
                      list.Y(at));
          lastPixel = at;
          continue;
        case TDenseDecode::kMarkOut:
          DenseMarkOut(en.Code);
          continue;
        case TDenseDecode::kLineMark:
          if (FLastMoveToX == kNoLineStart) break;
          LinePoint(en);
          DenseMarkTaken(en.Code);  // a known code: taken
          lastPixel = at;
          continue;
        case TDenseDecode::kLineDup:
          if (FLastMoveToX == kNoLineStart) break;
          LinePoint(en);
          DenseMarkTaken(en.Code);
          if (d.Stamp->MovesPen) {
            d.PlainPen = Point(en.X + d.Stamp->PenOffset.X, en.Y + d.Stamp->PenOffset.Y);
          }
          lastPixel = at;
          continue;
        case TDenseDecode::kMark:
          if (!DenseMarkTaken(en.Code)) break;
          DenseMarkAt(Canvas, Point(en.X, en.Y), en.Code,
                      FAvoidDupMarks ? list.Fields(at).Param3 : en.Code);
          lastPixel = at;
          continue;
        default: break;
      }
      stop = at;
      break;
    }
    dec.Done(b);
  }
  dec.Stop();
  // As DensePixel leaves it after the last point it placed.
  if (lastPixel >= 0) {
    const Integer layer = list.Fields(lastPixel).Layer;
    const Double x = list.X(lastPixel), y = list.Y(lastPixel);
    Integer wx = 0, wy = 0;
    R2M(layer, x, y, wx, wy);
    FLastPixel = {true, layer, x, y, wx, wy};
  }
  return stop;
}
