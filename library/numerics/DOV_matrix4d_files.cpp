// TMat4D block file (save, load, append, stream, one layer, header) and the layer reductions.
// Every file is closed on every path; a header is believed only as far as the file can hold
// the values it announces.

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <mutex>
#include <new>
#include <vector>

#include "DOV_matrix4d.h"
#include "DOV_matrix_common.h"
#include "DOV_progress.h"
#include "DOV_univconst.h"
#include "DOV_workpool.h"
#include "SysUtils.h"
#include "TextFile.h"
#include "Threads.h"

using namespace dov_matrix;

namespace {

constexpr std::size_t kValuesPerBlock = kBlockSize / sizeof(double);  // 512

// The values of a block file read from a given value number on, one block at a time.
class TValueReader {
public:
  explicit TValueReader(TBinaryFile& F) : FFile(F), FBuf(kValuesPerBlock) {}
  // Data blocks start at block 1 after the header, so value number N lies in block 1 + N / 512 at
  // slot N % 512; N = 1000 gives block 2, slot 488. Clearing FLoaded makes the next Next read that
  // block while keeping the slot set here.
  void Seek(Int64 Number) {
    FFile.Seek(1 + Number / static_cast<Int64>(kValuesPerBlock));
    FSlot = static_cast<std::size_t>(Number % static_cast<Int64>(kValuesPerBlock));
    FLoaded = false;
  }
  // The next value; false when the file ends first.
  bool Next(double& v) {
    // A block is read only when needed: right after Seek the slot from Seek is kept, and once a
    // buffer is used up the slot wraps to 0 and the following block is read, so values come out in
    // file order.
    if (!FLoaded || FSlot == kValuesPerBlock) {
      if (FLoaded) FSlot = 0;
      // A block that cannot be read whole counts as the end of the file.
      if (FFile.BlockRead(FBuf.data(), 1) != 1) return false;
      FLoaded = true;
    }
    v = FBuf[FSlot++];
    return true;
  }

private:
  // Referenced, not owned: the file must outlive the reader.
  TBinaryFile& FFile;
  std::vector<double> FBuf;
  std::size_t FSlot = 0;
  bool FLoaded = false;
};

// Sizes as decoded, unchecked; each caller decides what it accepts.
struct T4DHeader {
  Integer X = 0, Y = 0, Z = 0, T = 0;
  String ID;
};

// The product of Factors (none negative), or -1 where it would exceed Limit: each step is
// checked before it is taken, so no product of a header's sizes can overflow.
Int64 ProductWithin(std::initializer_list<Int64> Factors, Int64 Limit) {
  // For positive f, p * f stays within Limit exactly when p <= Limit / f in integer division. With
  // Limit 10 and factors 3 and 4: 3 > 10 / 4 = 2, so -1. A zero factor gives 0, and an empty list
  // gives 1.
  Int64 p = 1;
  for (const Int64 f : Factors) {
    if (f < 0 || (f > 0 && p > Limit / f)) return -1;
    p *= f;
  }
  return p;
}

// The values the data blocks of an open block file hold.
Int64 ValuesHeld(TBinaryFile& F) {
  // FileSize counts whole blocks, and the header block is not data; a file without blocks gives 0,
  // not a negative count. Three blocks hold 2 * 512 = 1024 values. Because the last block is
  // padded, this can exceed the real count by up to 511.
  return std::max<Int64>(F.FileSize() - 1, 0) * static_cast<Int64>(kValuesPerBlock);
}

// The values of one time slot of H, or -1 where the file's Held values could not hold one.
Int64 SlotValues(const T4DHeader& H, Int64 Held) { return ProductWithin({H.X, H.Y, H.Z}, Held); }

// The values from the start of the data to the end of layer Layer of time slot TSlot (both
// from 1), or -1 where that lies beyond the file's Held values.
Int64 ValuesThroughLayer(const T4DHeader& H, Integer Layer, Integer TSlot, Int64 Held) {
  // The layers before the wanted time slot, then those through the wanted layer, times the layer
  // size. With X 4, Y 3, Z 2, Layer 2, TSlot 3: before is 4, (4 + 2) * 12 = 72, and the layer
  // starts at value 60. A TSlot below 1 gives a negative factor and so -1.
  const Int64 before = ProductWithin({TSlot - 1, H.Z}, Held);
  if (before < 0) return -1;
  return ProductWithin({before + Layer, H.X, H.Y}, Held);
}

// The header is decoded even from a short read; the buffer starts as zeros, and Complete tells the
// caller whether the block was whole.
T4DHeader ReadHeader(TBinaryFile& F, bool& Complete) {
  std::vector<unsigned char> head(kBlockSize);
  Complete = F.BlockRead(head.data(), 1) == 1;
  const TBlockHeader h = DecodeBlockHeader(head.data());
  return {h.Word[0], h.Word[1], h.Word[2], h.Word[3], h.ID};
}

// OnPercentDone every step-th value: round(count * 100 / total).
class TPercentProgress {
public:
  // The step is at least 1, so the modulo never divides by zero. With Total 250 the step is 2 and
  // the last value reports round(250 * 100 / 250) = 100.
  TPercentProgress(TMat4D& M, Int64 Total)
      : FM(M), FTotal(Total), FStep(std::max<Int64>(1, Total / 100)) {}
  void Value() {
    if (++FCount % FStep == 0)
      FM.PercDone(&FM, static_cast<Integer>(std::llround(static_cast<double>(FCount) * 100 /
                                                         static_cast<double>(FTotal))));
  }

private:
  TMat4D& FM;
  Int64 FTotal, FStep, FCount = 0;
};

// Only one reduction at a time in the process (the progress totals of two at once would mix);
// one mutex for the life of the process, never created or released per call.
std::mutex& ReductionLock() {
  // A function-local static is initialised once, and that start is thread-safe in C++.
  static std::mutex m;
  return m;
}

}  // namespace

// ---- time-slot rule ------------------------------------------------------------------------
namespace {
// Start beyond N raises before the "all" rule is tried, so Start 5 with End 0 still raises when N
// is 3. Otherwise a bound <= 0 selects 1..N, and a larger End is cut to N: N 10, Start 4, End 20
// gives 4..10. With N 0 every range raises, because Last < First.
void SlotRange(const TMat4D& M, Integer Start, Integer End, Integer N, Integer& First,
               Integer& Last) {
  auto beyond = [&] {
    throw ESDLMatrixError(ComponentErrorMessage(&M, "specified time slot beyond data range"));
  };
  if (Start > N) beyond();
  Last = std::min(End, N);
  First = Start;
  if (Start <= 0 || End <= 0) {
    First = 1;
    Last = N;
  }
  if (Last < First) beyond();
}
}  // namespace

void TMat4D::SaveBinary(const String& FName, Integer TSlotStart, Integer TSlotEnd) {
  Integer first, last;
  SlotRange(*this, TSlotStart, TSlotEnd, FNumT, first, last);
  const std::size_t slot = TimeSlotSize();
  const std::size_t values = slot * static_cast<std::size_t>(last - first + 1);
  // The number of blocks is rounded up: 1000 values need 2 blocks, and the rest of the last block
  // stays zero.
  const std::size_t blocks =
      std::max<std::size_t>(1, (values + kValuesPerBlock - 1) / kValuesPerBlock);
  std::string bytes;
  try {
    // Zero-filled, so the unused header bytes and the tail of the last block are written as 0.
    bytes.assign((1 + blocks) * kBlockSize, '\0');
  } catch (const std::bad_alloc&) {
    Raise("not enough memory on heap");
  }
  auto* b = reinterpret_cast<unsigned char*>(bytes.data());
  TBlockHeader h;
  h.Word[0] = FNumX;
  h.Word[1] = FNumY;
  h.Word[2] = FNumZ;
  // Only the saved time slots are announced, so a later load sees them as slots 1..n.
  h.Word[3] = last - first + 1;
  h.ID = FDataID;
  EncodeBlockHeader(b, h);
  // A time slot is one contiguous run, so slots first..last are copied in one piece, starting at
  // slot * (first - 1).
  std::memcpy(b + kBlockSize, &FData[slot * static_cast<std::size_t>(first - 1)],
              values * sizeof(double));
  // Progress is only counted after the copy, so OnPercentDone fires in a quick burst before the
  // write.
  TPercentProgress progress(*this, static_cast<Int64>(values));
  for (std::size_t i = 0; i < values; ++i) progress.Value();
  if (!WriteFileReplacing(FName, bytes)) throw EInOutError("Cannot write file " + FName);
}

void TMat4D::LoadBinary(const String& FName, Integer TSlotStart, Integer TSlotEnd) {
  TBinaryFile F(FName);
  F.Reset(static_cast<int>(kBlockSize), true);
  bool complete = false;
  const T4DHeader h = ReadHeader(F, complete);
  auto fail = [this] { Raise("cannot resize, memory low"); };
  // A T of 0 passes here, but SlotRange then raises the time-slot error for any range.
  if (!complete || h.X < 1 || h.Y < 1 || h.Z < 1 || h.T < 0) fail();
  Integer first, last;
  SlotRange(*this, TSlotStart, TSlotEnd, h.T, first, last);
  // The header promises no more than the file holds, checked before any product is formed.
  const Int64 held = ValuesHeld(F);
  const Int64 slot = SlotValues(h, held);
  // slot * last <= held bounds every product below, including skip (slot * (first - 1)) and count,
  // so none can overflow.
  if (slot < 0 || ProductWithin({slot, last}, held) < 0) fail();
  const Int64 skip = (first - 1) * slot;
  const Int64 count = static_cast<Int64>(last - first + 1) * slot;
  try {
    // A change of size fires OnChange before any value is read in. The new storage holds exactly
    // count values, and the loop overwrites all of them.
    Resize(h.X, h.Y, h.Z, last - first + 1);
  } catch (const ESDLMatrixError&) {
    // The resize error is turned into the same message as every other failure after the header.
    fail();
  }
  FDataID = h.ID;
  TValueReader reader(F);
  reader.Seek(skip);
  TPercentProgress progress(*this, count);
  for (Int64 i = 0; i < count; ++i) {
    if (!reader.Next(FData[static_cast<std::size_t>(i)])) fail();
    progress.Value();
  }
}

// Nothing is stored; each value goes to ReadElement in file order.
void TMat4D::ReadBinary(const String& FName, Integer TSlotStart, Integer TSlotEnd) {
  TBinaryFile F(FName);
  F.Reset(static_cast<int>(kBlockSize), true);
  bool complete = false;
  const T4DHeader h = ReadHeader(F, complete);
  if (!complete) throw EInOutError("Read beyond end of file " + FName);
  Integer first, last;
  SlotRange(*this, TSlotStart, TSlotEnd, h.T, first, last);
  // The range is checked before the sizes, so a bad range raises even for a header with zero
  // sizes; zero sizes then return without any callback.
  if (h.X < 1 || h.Y < 1 || h.Z < 1) return;
  // Sizes the file cannot hold are refused before anything is read or multiplied.
  const Int64 held = ValuesHeld(F);
  const Int64 slot = SlotValues(h, held);
  if (slot < 0 || ProductWithin({slot, last}, held) < 0)
    throw EInOutError("Read beyond end of file " + FName);
  TValueReader reader(F);
  reader.Seek((first - 1) * slot);
  TPercentProgress progress(*this, static_cast<Int64>(last - first + 1) * slot);
  // The loops nest in the file's order, column innermost, so the values are read in one forward
  // pass.
  for (Integer t = first; t <= last; ++t)
    for (Integer z = 1; z <= h.Z; ++z)
      for (Integer y = 1; y <= h.Y; ++y)
        for (Integer x = 1; x <= h.X; ++x) {
          double v;
          if (!reader.Next(v)) throw EInOutError("Read beyond end of file " + FName);
          ReadElement(this, x, y, z, t - first + 1, v);
          progress.Value();
        }
}

void TMat4D::ReadLayer(const String& FName, Integer Layer, Integer TSlot) {
  TDouble2DArray data;
  TBinaryFile F(FName);
  F.Reset(static_cast<int>(kBlockSize), true);
  bool complete = false;
  const T4DHeader h = ReadHeader(F, complete);
  if (!complete) throw EInOutError("Read beyond end of file " + FName);
  // The file's bounds are checked first, then this matrix's.
  if (TSlot < 1 || TSlot > h.T) Raise("specified time slot beyond data range");
  if (Layer < 1 || Layer > h.Z || Layer > FNumZ) Raise("specified layer beyond data range");
  // The matrix must hold the layer the file has; writing past it would leave the storage.
  if (TSlot > FNumT) Raise("specified time slot beyond data range");
  if (h.X > FNumX) Raise("specified column beyond data range");
  if (h.Y > FNumY) Raise("specified row beyond data range");
  const Int64 through = ValuesThroughLayer(h, Layer, TSlot, ValuesHeld(F));
  if (through < 0) throw EInOutError("Read beyond end of file " + FName);
  TValueReader reader(F);
  // The layer starts X * Y values before its end; in the example above that is 72 - 12 = 60.
  reader.Seek(through - static_cast<Int64>(h.X) * h.Y);
  TPercentProgress progress(*this, static_cast<Int64>(h.X) * h.Y);
  for (Integer y = 1; y <= h.Y; ++y)
    for (Integer x = 1; x <= h.X; ++x) {
      double v;
      if (!reader.Next(v)) throw EInOutError("Read beyond end of file " + FName);
      // Columns and rows beyond the file's keep their values. The checks above keep Index inside
      // the storage.
      FData[Index(x, y, Layer, TSlot)] = v;
      progress.Value();
    }
}

void TMat4D::ReadLayer(const String& FName, Integer Layer, Integer TSlot, TDouble2DArray& Data) {
  TBinaryFile F(FName);
  F.Reset(static_cast<int>(kBlockSize), true);
  bool complete = false;
  const T4DHeader h = ReadHeader(F, complete);
  if (!complete) throw EInOutError("Read beyond end of file " + FName);
  if (TSlot < 1 || TSlot > h.T) Raise("specified time slot beyond data range");
  if (Layer < 1 || Layer > h.Z) Raise("specified layer beyond data range");
  // With no columns or rows, Data is left untouched.
  if (h.X < 1 || h.Y < 1) return;
  const Int64 through = ValuesThroughLayer(h, Layer, TSlot, ValuesHeld(F));
  if (through < 0) throw EInOutError("Read beyond end of file " + FName);
  const Int64 start = through - static_cast<Int64>(h.X) * h.Y;
  // Data[x - 1][y - 1], 0-based: X arrays of Y values each.
  Data.assign(static_cast<std::size_t>(h.X), TDoubleArray(static_cast<std::size_t>(h.Y), 0.0));
  TValueReader reader(F);
  reader.Seek(start);
  TPercentProgress progress(*this, static_cast<Int64>(h.X) * h.Y);
  for (Integer y = 1; y <= h.Y; ++y)
    for (Integer x = 1; x <= h.X; ++x) {
      if (!reader.Next(Data[x - 1][y - 1])) throw EInOutError("Read beyond end of file " + FName);
      progress.Value();
    }
}

// The out parameters are set even on failure. The result tests layers and time slots but not
// columns or rows.
bool TMat4D::ReadBinaryHeader(const String& FName, Integer& NrColumns, Integer& NrRows,
                              Integer& NrLayers, Integer& NrTimeSlots, String& DataID) {
  TBinaryFile F(FName);
  F.Reset(static_cast<int>(kBlockSize), true);
  bool complete = false;
  const T4DHeader h = ReadHeader(F, complete);
  NrColumns = h.X;
  NrRows = h.Y;
  NrLayers = h.Z;
  NrTimeSlots = h.T;
  DataID = h.ID;
  return complete && h.Z > 0 && h.T > 0;
}

void TMat4D::AppendToBinaryFile(const String& FName, Integer TSlotStart, Integer TSlotEnd) {
  TBinaryFile F(FName);
  F.Reset(static_cast<int>(kBlockSize), false);
  std::vector<unsigned char> head(kBlockSize);
  if (F.BlockRead(head.data(), 1) != 1) throw EInOutError("Read beyond end of file " + FName);
  TBlockHeader h = DecodeBlockHeader(head.data());
  // Only this matrix's first three sizes must match; the time-slot count may differ.
  if (h.Word[0] != FNumX || h.Word[1] != FNumY || h.Word[2] != FNumZ)
    Raise("X,Y,Z of matrices do not match");
  Integer first, last;
  // The slots to append are taken from this matrix, not from the file.
  SlotRange(*this, TSlotStart, TSlotEnd, FNumT, first, last);
  // The time slots the header announces must be in the file, else the values would go far
  // beyond its end.
  const Int64 V = ProductWithin({static_cast<Int64>(TimeSlotSize()), h.Word[3]}, ValuesHeld(F));
  if (V < 0) throw EInOutError("Read beyond end of file " + FName);
  // V = 1000 gives full 1 and partial 488: block 2 is read so that its first 488 values are
  // written back ahead of the new ones.
  const Int64 full = V / static_cast<Int64>(kValuesPerBlock);
  const std::size_t partial = static_cast<std::size_t>(V % static_cast<Int64>(kValuesPerBlock));
  std::vector<double> buf(kValuesPerBlock, 0.0);
  if (partial > 0) {
    F.Seek(1 + full);
    if (F.BlockRead(buf.data(), 1) != 1) throw EInOutError("Read beyond end of file " + FName);
  }
  // The values go in first and the header last, so a failure on the way leaves the file
  // announcing only the time slots it held before.
  F.Seek(1 + full);
  std::size_t at = partial;
  const std::size_t slot = TimeSlotSize();
  const double* src = &FData[slot * static_cast<std::size_t>(first - 1)];
  const std::size_t count = slot * static_cast<std::size_t>(last - first + 1);
  TPercentProgress progress(*this, static_cast<Int64>(count));
  for (std::size_t i = 0; i < count; ++i) {
    buf[at++] = src[i];
    if (at == kValuesPerBlock) {
      F.BlockWrite(buf.data(), 1);
      at = 0;
    }
    progress.Value();
  }
  // The last block goes out whole, as the format requires; readers stop at the count the header
  // announces.
  if (at > 0) F.BlockWrite(buf.data(), 1);
  h.Word[3] += last - first + 1;
  // Only the four size words are rewritten; the identification bytes stay as they were read.
  for (int k = 0; k < 4; ++k) PutInt32(head.data() + 4 * k, h.Word[k]);
  F.Seek(0);
  F.BlockWrite(head.data(), 1);
  F.CloseFile();
}

// ---- layer reductions ----------------------------------------------------------------------

template <class Reduce>
void TMat4D::Reduction(TMatrix* DestMat, Integer LowCol, Integer HighCol, Integer LowRow,
                       Integer HighRow, Integer LowLayer, Integer HighLayer, Integer LowTimeSlot,
                       Integer HighTimeSlot, Integer NThreads, Reduce reduce) {
  // With no destination nothing happens, not even the range clamping.
  if (DestMat == nullptr) return;
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  MakeValidLayerRange(LowLayer, HighLayer);
  MakeValidTSlotRange(LowTimeSlot, HighTimeSlot);
  // The lock is held through the worker phase too, so a second call from another thread waits
  // until the whole reduction ends.
  std::lock_guard<std::mutex> one(ReductionLock());
  const Integer cols = HighCol - LowCol + 1, rows = HighRow - LowRow + 1;
  DestMat->Resize(cols, rows);
  // The fill means that NThreads < 1 leaves a matrix of zeros.
  DestMat->Fill(0);
  // The count is formed in double, so a large window's product of layers and time slots cannot
  // overflow an Integer.
  const double nTotal = static_cast<double>(HighLayer - LowLayer + 1) *
                        static_cast<double>(HighTimeSlot - LowTimeSlot + 1);
  auto cell = [&](Integer x, Integer y) {
    // Layers outer, time slots inner: every cell one sequential sum, whatever the threads.
    typename Reduce::State s;
    for (Integer z = LowLayer; z <= HighLayer; ++z)
      for (Integer t = LowTimeSlot; t <= HighTimeSlot; ++t) reduce.Add(s, FData[Index(x, y, z, t)]);
    // Results go to the window's own position: with LowCol 5, column 5 lands in column 1.
    DestMat->SetVal(x - LowCol + 1, y - LowRow + 1, reduce.Result(s, nTotal));
  };
  if (NThreads < 1) return;
  if (NThreads == 1) {
    // ProgressStep runs about 100 times: 250 cells give a step of 3.
    const Int64 step = static_cast<Int64>(cols) * rows / 100 + 1;
    Int64 count = 0;
    for (Integer x = LowCol; x <= HighCol; ++x)
      for (Integer y = LowRow; y <= HighRow; ++y) {
        cell(x, y);
        if (++count % step == 0) ProgressStep();
      }
    return;
  }
  // Each finished column adds 100 / cols to ProcStat. Only the sum matters, so relaxed ordering
  // suffices.
  const double share = 100.0 / cols;
  // Work item k handles column LowCol + k, and distinct items write distinct destination columns.
  RunWorkItems(
      cols, NThreads,
      [&](Integer k) {
        for (Integer y = LowRow; y <= HighRow; ++y) cell(LowCol + k, y);
        ProcStat.fetch_add(share, std::memory_order_relaxed);
      },
      false);
  // The feedback is called once, after every work item has run.
  if (MathFeedBackProc != nullptr) MathFeedBackProc(ProcStat.load());
}

namespace {
struct TMeanReduce {
  struct State {
    double sum = 0;
  };
  void Add(State& s, double v) const { s.sum += v; }
  double Result(const State& s, double n) const { return s.sum / n; }
};
// A NaN never passes v > m, so it is skipped, and a window of nothing above -uc_MaxReal reports
// -uc_MaxReal.
struct TMaxReduce {
  struct State {
    double m = -static_cast<double>(uc_MaxReal);
  };
  void Add(State& s, double v) const {
    if (v > s.m) s.m = v;
  }
  double Result(const State& s, double) const { return s.m; }
};
struct TMinReduce {
  struct State {
    double m = static_cast<double>(uc_MaxReal);
  };
  void Add(State& s, double v) const {
    // !(v >= m) is true for a NaN, so a NaN becomes the running minimum, and the next value
    // replaces it again.
    if (!(v >= s.m)) s.m = v;
  }
  double Result(const State& s, double) const { return s.m; }
};
struct TStdDevReduce {
  struct State {
    double sum = 0, sq = 0;
  };
  void Add(State& s, double v) const {
    s.sum += v;
    s.sq += v * v;
  }
  // Population variance as E[v²] - m². Values 1 and 3 give m 2 and var 10 / 2 - 4 = 1, so the
  // result is 1. A small negative from rounding is clamped to 0 before the root.
  double Result(const State& s, double n) const {
    const double m = s.sum / n;
    double var = s.sq / n - m * m;
    if (var < 0) var = 0;
    return std::sqrt(var);
  }
};
}  // namespace

// Each name gets both overloads; the shorter one passes ProcessorCount() as the thread count.
#define KESTAL_MAT4D_REDUCTION_BODY(Name, Reducer)                                             \
  void TMat4D::Name(TMatrix* DestMat, Integer LowCol, Integer HighCol, Integer LowRow,         \
                    Integer HighRow, Integer LowLayer, Integer HighLayer, Integer LowTimeSlot, \
                    Integer HighTimeSlot, Integer NThreads) {                                  \
    Reduction(DestMat, LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot,     \
              HighTimeSlot, NThreads, Reducer{});                                              \
  }                                                                                            \
  void TMat4D::Name(TMatrix* DestMat, Integer LowCol, Integer HighCol, Integer LowRow,         \
                    Integer HighRow, Integer LowLayer, Integer HighLayer, Integer LowTimeSlot, \
                    Integer HighTimeSlot) {                                                    \
    Name(DestMat, LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot,          \
         HighTimeSlot, ProcessorCount());                                                      \
  }
KESTAL_MAT4D_REDUCTION_BODY(MeanOfLayersToMatrix, TMeanReduce)
KESTAL_MAT4D_REDUCTION_BODY(MaximumOfLayersToMatrix, TMaxReduce)
KESTAL_MAT4D_REDUCTION_BODY(MinimumOfLayersToMatrix, TMinReduce)
KESTAL_MAT4D_REDUCTION_BODY(StdDevOfLayersToMatrix, TStdDevReduce)
#undef KESTAL_MAT4D_REDUCTION_BODY
