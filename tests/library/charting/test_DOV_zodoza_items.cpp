// The display list's container: runs of records alike but for their points are kept packed, and
// whatever writes the list (appends, every non-const access, inserts, removals, clears, chart
// files saved and loaded) reads back exactly the records written, while the list's index sums
// them up as it would whole records. Also what a packed list costs in memory.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <vector>

#include "DOV_zodoza.h"
#include "DOV_zodoza_files.h"
#include "PeakMemory.h"
#include "TestSupport.h"

namespace {
namespace fs = std::filesystem;
using Records = std::vector<TrcChartItem>;
using testsupport::TempDir;
constexpr size_t kPage = TItemView::kPageItems;

bool SameBytes(const TrcChartItem& a, const TrcChartItem& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SameDouble(Double a, Double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// Everything a summary says but its stamp.
bool SameStretch(const TItemStretch& a, const TItemStretch& b) {
  const Double da[] = {a.XMin,  a.XMax,   a.YMin,  a.YMax,  a.XPos,     a.YPos,
                       a.FirstX, a.FirstY, a.LastX, a.LastY, a.LineYMin, a.LineYMax};
  const Double db[] = {b.XMin,  b.XMax,   b.YMin,  b.YMax,  b.XPos,     b.YPos,
                       b.FirstX, b.FirstY, b.LastX, b.LastY, b.LineYMin, b.LineYMax};
  for (size_t k = 0; k < std::size(da); ++k)
    if (!SameDouble(da[k], db[k])) return false;
  return a.Items == b.Items && a.Valid == b.Valid && a.Plot == b.Plot && a.HasLine == b.HasLine &&
         a.HasMark == b.HasMark && a.EndsWithMark == b.EndsWithMark && a.Class == b.Class &&
         a.MarkCode == b.MarkCode && a.PenStyle == b.PenStyle && a.Layer == b.Layer &&
         a.LWid == b.LWid && a.Lines == b.Lines && a.Color == b.Color && a.Fill == b.Fill &&
         a.Breaks == b.Breaks && a.HeadLines == b.HeadLines && a.TailStarts == b.TailStarts &&
         a.Recolored == b.Recolored && a.LeadMove == b.LeadMove && a.TailColor == b.TailColor &&
         a.StartAt == b.StartAt && a.LastMarkAt == b.LastMarkAt;
}

// Whole records in pages, as a view reads them: what the index is compared with.
struct WholeList {
  Records Items;
  std::vector<TItemPage> Pages;
  explicit WholeList(const Records& R) : Items(R) {
    Items.resize((R.size() + kPage - 1) / kPage * kPage);
    for (size_t k = 0; k < Items.size(); k += kPage) {
      char* const at = reinterpret_cast<char*>(Items.data() + k);
      Pages.push_back({at, at, sizeof(TrcChartItem), sizeof(TrcChartItem)});
    }
  }
  TItemView View() const { return TItemView(Pages.data(), Pages.size()); }
};

// The container holds exactly Want, read every way a reader reads it, and its index (kept as
// the writes went) says of every block and group what a fresh index says of whole records.
void ExpectHolds(const TRcItemContainer& C, const Records& Want) {
  RC_ASSERT(C.size() == Want.size());
  const TItemView v = C.View();
  for (size_t i = 0; i < Want.size(); ++i) {
    const auto at = static_cast<Integer>(i);
    RC_ASSERT(SameBytes(C[i], Want[i]));
    RC_ASSERT(SameDouble(v.X(at), Want[i].x));
    RC_ASSERT(SameDouble(v.Y(at), Want[i].y));
    RC_ASSERT(v.Kind(at) == Want[i].ItemKind);
    TrcChartItem fields = v.Fields(at);
    fields.x = Want[i].x;
    fields.y = Want[i].y;
    RC_ASSERT(SameBytes(fields, Want[i]));
  }
  if (Want.empty()) return;
  const WholeList whole(Want);
  TItemIndex fresh;
  const auto count = static_cast<Integer>(Want.size());
  for (int l = 0; l < TItemIndex::kLevels; ++l) {
    const Integer span = TItemIndex::Span(l);
    for (Integer n = 0; n * span < count; ++n) {
      const TItemStretch& got = C.Index().Stretch(v, count, l, n);
      const TItemStretch& want = fresh.Stretch(whole.View(), count, l, n);
      RC_ASSERT(SameStretch(got, want));
      if (l != 0) continue;
      // The sub-blocks' extents, from the records written: the bounds of their line points
      // with finite coordinates, and whether their X goes one way (never down or never up, no
      // NaN among them), and which hold breaks (an item that is not a line point with
      // finite coordinates) and where the last of them lies.
      unsigned oneWay = 0, up = 0, wantOneWay = 0, wantUp = 0;
      unsigned broken = 0, lastBreaks = 0, wantBroken = 0;
      const TItemIndex::TExtent* e =
          C.Index().Extents(v, n, got, oneWay, up, &broken, &lastBreaks);
      for (Integer s = 0; s < TItemIndex::kSubs; ++s) {
        const Integer a = n * TItemIndex::kBlock + s * TItemIndex::kSub;
        const Integer b = std::min({a + TItemIndex::kSub, count, (n + 1) * TItemIndex::kBlock});
        if (a >= b) continue;
        TItemIndex::TExtent f;
        bool rises = true, falls = true;
        Integer lastBreak = -1;
        for (Integer i = a; i < b; ++i) {
          const TrcChartItem& it = Want[static_cast<size_t>(i)];
          if (i + 1 < b) {
            rises = rises && it.x <= Want[static_cast<size_t>(i + 1)].x;
            falls = falls && it.x >= Want[static_cast<size_t>(i + 1)].x;
          }
          if (it.ItemKind != tkLineto || !std::isfinite(it.x) || !std::isfinite(it.y)) {
            wantBroken |= 1u << s;
            lastBreak = i - a;
            continue;
          }
          f.XMin = std::min(f.XMin, it.x);
          f.XMax = std::max(f.XMax, it.x);
          f.YMin = std::min(f.YMin, it.y);
          f.YMax = std::max(f.YMax, it.y);
        }
        if ((rises || falls) && !std::isnan(Want[static_cast<size_t>(a)].x)) {
          wantOneWay |= 1u << s;
          if (rises) wantUp |= 1u << s;
        }
        RC_ASSERT(SameDouble(e[s].XMin, f.XMin) && SameDouble(e[s].XMax, f.XMax) &&
                  SameDouble(e[s].YMin, f.YMin) && SameDouble(e[s].YMax, f.YMax));
        if (lastBreak >= 0) RC_ASSERT(TItemIndex::LastBreakIn(lastBreaks, s) == lastBreak);
      }
      RC_ASSERT(broken == wantBroken);
      RC_ASSERT(oneWay == wantOneWay);
      RC_ASSERT(up == wantUp);
    }
  }
}

// A record the chart files take (no text items: loading renumbers their long texts).
TrcChartItem GenRecord() {
  static constexpr TrcItem kKinds[] = {tkLineto, tkMoveTo, tkMarkAt, tkLine, tkRect};
  TrcChartItem it;
  CleazOdozaItem(it);
  it.ItemKind = kKinds[*rc::gen::inRange<size_t>(0, std::size(kKinds))];
  it.Color = *rc::gen::element<TColor>(0x0000FF, 0x00FF00);
  it.LWid = *rc::gen::inRange(0, 3);
  it.Param3 = *rc::gen::inRange(0, 2);
  return it;
}

// A point: mostly ordinary numbers, sometimes a gap or a value off every scale.
void GenPoint(TrcChartItem& It) {
  const auto one = [] {
    return *rc::gen::weightedOneOf<Double>(
        {{8, rc::gen::map(rc::gen::inRange(-1000, 1000), [](int v) { return v / 8.0; })},
         {1, rc::gen::element(std::numeric_limits<Double>::quiet_NaN(),
                              std::numeric_limits<Double>::infinity(), -0.0, 1e300)}});
  };
  It.x = one();
  It.y = one();
}

// A record like Base but for its point and, Odds to one against, one field.
TrcChartItem GenAlike(const TrcChartItem& Base, int Odds = 12) {
  TrcChartItem it = Base;
  GenPoint(it);
  if (*rc::gen::inRange(0, Odds + 1) != 0) return it;
  switch (*rc::gen::inRange(0, 9)) {
    case 0: it.Color ^= 0x10; break;
    case 1: ++it.LWid; break;
    case 2: it.Layer = 2; break;
    case 3: it.Tag = 7; break;
    case 4: it.Pad101[2] = 1; break;
    case 5: it.TextChars[16] = 'a'; break;
    case 6: it.x2 = 1; break;
    case 7: it.ItemKind = tkMarkAt; break;
    default: it.CoordMode = cmAllScreen; break;
  }
  return it;
}

// Count records in runs: most of them wholly alike but for their points, some mixed.
Records GenRun(size_t Count) {
  Records out;
  // Records alike, or two kinds of records taking turns (a line with a mark at every point).
  std::array<TrcChartItem, 2> base{GenRecord(), GenRecord()};
  const size_t turns = *rc::gen::element<size_t>(1, 1, 2);
  const int odds = *rc::gen::element(1000000, 1000000, 300, 20);
  while (out.size() < Count) {
    if (*rc::gen::inRange(0, 150) == 0) base[*rc::gen::inRange<size_t>(0, turns)] = GenRecord();
    out.push_back(GenAlike(base[out.size() % turns], odds));
  }
  return out;
}

enum Op {
  kAppend,       // a run appended
  kAppendOver,   // Append at a record already there
  kElement,      // a whole record through the non-const element
  kField,        // one field through the non-const element
  kData,         // a record through the data pointer
  kIterator,     // a record through the non-const iterators
  kInsert,
  kErase,
  kResize,
  kAssign,
  kClear,
  kFile,         // through a chart: appended, saved, loaded (after a few records of its own)
  kOps
};

}  // namespace

RC_GTEST_PROP(DisplayList, ReadsBackWhatEveryWriteWroteAndTheIndexSumsItUp, ()) {
  TRcItemContainer c;
  Records want;
  TempDir dir;
  const int steps = *rc::gen::inRange(1, 16);
  for (int step = 0; step < steps; ++step) {
    const auto op = static_cast<Op>(
        *rc::gen::weightedOneOf<int>({{1, rc::gen::just(static_cast<int>(kAppend))},
                                      {2, rc::gen::inRange(1, static_cast<int>(kOps))}}));
    const size_t n = want.size();
    static const char* const kNames[] = {"append", "append over", "element", "field", "data",
                                         "iterator", "insert", "erase", "resize", "assign",
                                         "clear", "file"};
    RC_LOG() << kNames[op] << " on " << n << " records; ";
    const auto anyAt = [n] { return *rc::gen::inRange<size_t>(0, n); };
    switch (op) {
      case kAppend: {
        for (const TrcChartItem& it : GenRun(*rc::gen::inRange<size_t>(1, 300))) {
          c.Append(static_cast<Integer>(want.size()), it);
          want.push_back(it);
        }
        break;
      }
      case kAppendOver:
      case kElement:
      case kField:
      case kData:
      case kIterator: {
        if (n == 0) break;
        const size_t at = anyAt();
        const TrcChartItem it = GenAlike(want[at]);
        if (op == kAppendOver) {
          c.Append(static_cast<Integer>(at), it);
          want[at] = it;
        } else if (op == kElement) {
          c[at] = it;
          want[at] = it;
        } else if (op == kField) {
          c[at].Color = 0x123456;
          want[at].Color = 0x123456;
        } else if (op == kData) {
          c.data()[at] = it;
          want[at] = it;
        } else {
          *(c.begin() + at) = it;
          want[at] = it;
          RC_ASSERT(static_cast<size_t>(c.end() - c.begin()) == want.size());
        }
        break;
      }
      case kInsert: {
        const size_t at = *rc::gen::inRange<size_t>(0, n + 1);
        const Records run = GenRun(*rc::gen::inRange<size_t>(1, 80));
        c.insert(at, run.begin(), run.end());
        want.insert(want.begin() + static_cast<std::ptrdiff_t>(at), run.begin(), run.end());
        break;
      }
      case kErase: {
        if (n == 0) break;
        const size_t at = anyAt(), k = *rc::gen::inRange<size_t>(1, n - at + 1);
        c.erase(at, k);
        want.erase(want.begin() + static_cast<std::ptrdiff_t>(at),
                   want.begin() + static_cast<std::ptrdiff_t>(at + k));
        break;
      }
      case kResize: {
        const size_t to = *rc::gen::inRange<size_t>(0, n + 100);
        c.resize(to);
        want.resize(to, TrcChartItem());
        break;
      }
      case kAssign: {
        const TrcChartItem it = GenAlike(GenRecord());
        const size_t k = *rc::gen::inRange<size_t>(0, 150);
        c.assign(k, it);
        want.assign(k, it);
        break;
      }
      case kClear:
        c.clear();
        want.clear();
        break;
      case kFile: {
        TCustomZOdoza saved{nullptr}, loaded{nullptr};
        for (const TrcChartItem& it : want) saved.AppendItem(it);
        const String name = (dir.path() / "list.dat").string();
        saved.SaveData(name);
        const size_t own = *rc::gen::inRange<size_t>(0, 100);
        const Records first = GenRun(own);
        for (const TrcChartItem& it : first) loaded.AppendItem(it);
        RC_ASSERT(loaded.LoadData(name, true) == static_cast<Integer>(want.size()));
        RC_ASSERT(loaded.NumItems() == static_cast<Integer>(own + want.size()));
        for (size_t i = 0; i < own; ++i)
          RC_ASSERT(SameBytes(loaded.GetChartItem(static_cast<Integer>(i)), first[i]));
        for (size_t i = 0; i < want.size(); ++i)
          RC_ASSERT(SameBytes(loaded.GetChartItem(static_cast<Integer>(own + i)), want[i]));
        break;
      }
      case kOps: break;
    }
    if (*rc::gen::inRange(0, 3) == 0) ExpectHolds(c, want);
  }
  ExpectHolds(c, want);
  const TRcItemContainer copy(c);
  ExpectHolds(copy, want);
}

// A line as charts are fed (its points, gaps among them, its colour changing now and then at a
// page's start) takes its points' 16 bytes, a record for each run of pages alike and its table
// of pages (room at most doubled, 24 bytes a page), and 2 % more at most; its index, every summary asked for as a
// paint asks, at most 3 bytes a point (a summary for every 64 points and for their groups),
// and the extents of a block asked for at most 1.5 KiB more, those of the blocks beside it none.
RC_GTEST_PROP(DisplayList, KeepsItsPointsAndLittleMore, ()) {
  const size_t pages = *rc::gen::inRange<size_t>(1, 300);
  const size_t n = (pages - 1) * kPage + *rc::gen::inRange<size_t>(1, kPage + 1);
  TrcChartItem line;
  CleazOdozaItem(line);
  line.ItemKind = tkLineto;
  TRcItemContainer c;
  size_t runs = 0;
  for (size_t i = 0; i < n; ++i) {
    if (i % kPage == 0 && (i == 0 || *rc::gen::inRange(0, 10) == 0)) {
      line.Color += 1;
      ++runs;
    }
    GenPoint(line);
    c.Append(static_cast<Integer>(i), line);
  }
  RC_LOG() << n << " points in " << runs << " runs; ";
  // (The room it takes from grows in steps of at least a few pages: a step's last few hundred
  // bytes may go unused.)
  const size_t budget = 16 * pages * kPage + 128 * runs + 24 * std::max<size_t>(2 * pages, 4);
  RC_ASSERT(c.Bytes() <= budget + budget / 50 + 2048);
  const TItemView v = c.View();
  const auto count = static_cast<Integer>(n);
  for (int l = 0; l < TItemIndex::kLevels; ++l)
    for (Integer k = 0; k * TItemIndex::Span(l) < count; ++k) c.Index().Stretch(v, count, l, k);
  const size_t summed = c.Index().Bytes();
  RC_ASSERT(summed <= 3 * n + 1024);
  const Integer b = *rc::gen::inRange<Integer>(0, static_cast<Integer>(pages));
  unsigned oneWay = 0, up = 0;
  c.Index().Extents(v, b, c.Index().Block(v, count, b), oneWay, up);
  const size_t asked = c.Index().Bytes();
  RC_ASSERT(asked <= summed + 1536);
  if (b + 1 < static_cast<Integer>(pages))
    c.Index().Extents(v, b + 1, c.Index().Block(v, count, b + 1), oneWay, up);
  if (b > 0) c.Index().Extents(v, b - 1, c.Index().Block(v, count, b - 1), oneWay, up);
  RC_ASSERT(c.Index().Bytes() <= asked + 1536);
}

// What a list takes per record, for lists as charts are fed: a plain line, and a line with a
// mark at every point, keep their points and little more.
TEST(DisplayList, RunsOfAlikeRecordsTakeTheirPointsOnly) {
  struct Case {
    const char* Name;
    size_t Every;  // a mark after every Every line points (0: none)
    size_t Recolour;  // a new colour every Recolour points (0: none)
    double MaxBytesPerRecord, MinBytesPerRecord;
  };
  const Case cases[] = {
      {"plain line", 0, 0, 19.5, 16},
      {"a colour every 1000 points", 0, 1000, 27, 16},
      {"a mark every point", 1, 0, 21, 16},
      {"a mark every 500 points", 500, 0, 34, 16},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    TRcItemContainer c;
    TrcChartItem line;
    CleazOdozaItem(line);
    line.ItemKind = tkLineto;
    TrcChartItem mark = line;
    mark.ItemKind = tkMarkAt;
    constexpr size_t kPoints = 100000;
    Integer at = 0;
    for (size_t i = 0; i < kPoints; ++i) {
      if (k.Recolour != 0 && i % k.Recolour == 0) line.Color += 1;
      line.x = static_cast<Double>(i);
      line.y = std::sin(line.x);
      c.Append(at++, line);
      if (k.Every != 0 && i % k.Every == 0) {
        mark.x = line.x;
        mark.y = line.y;
        c.Append(at++, mark);
      }
    }
    const double perRecord = static_cast<double>(c.Bytes()) / static_cast<double>(c.size());
    EXPECT_LE(perRecord, k.MaxBytesPerRecord);
    EXPECT_GE(perRecord, k.MinBytesPerRecord);
  }
}

// A summary's line start and last mark are places of records: in every block and group of a
// plot (line points, moves and marks alike but for their points, some of them gaps or marks
// without a point), the places a walk through the records finds. The line starts at its first
// line point; a move starts it again at the move, a gap at the next line point.
RC_GTEST_PROP(IndexSummary, StartsAndLastMarksAreTheRecordsAWalkFinds, ()) {
  TrcChartItem base;
  CleazOdozaItem(base);
  base.CoordMode = cmAllWorld;
  Records want(*rc::gen::inRange<size_t>(1, 3 * TItemIndex::Span(1)));
  // Runs of one kind (a block or a group of marks alone before a line, say; some of marks
  // without a point, which count nowhere) and gaps, gaps and moves within them now scarce, now
  // dense, so that stretches with and without them both occur.
  const int breakOdds = *rc::gen::element(2, 40, 4000);
  const size_t longest = *rc::gen::element<size_t>(1, 20, 300, 6000);
  for (size_t i = 0; i < want.size();) {
    // (A gap alone, now and then, whatever the odds of the others.)
    const bool gap = *rc::gen::inRange(0, 8) == 0;
    const TrcItem kind = gap ? tkLineto
                             : *rc::gen::weightedOneOf<TrcItem>(
                                   {{breakOdds, rc::gen::just(tkLineto)},
                                    {breakOdds / 2 + 1, rc::gen::just(tkMarkAt)},
                                    {1, rc::gen::just(tkMoveTo)}});
    const bool pointless = gap || (kind == tkMarkAt && *rc::gen::inRange(0, 4) == 0);
    const size_t length = gap ? 1 : *rc::gen::inRange<size_t>(1, longest + 1);
    for (size_t e = std::min(want.size(), i + length); i < e; ++i) {
      TrcChartItem& it = want[i];
      it = base;
      it.ItemKind = kind;
      it.x = *rc::gen::inRange(-1000, 1000) / 8.0;
      it.y = *rc::gen::inRange(-1000, 1000) / 8.0;
      if (pointless || *rc::gen::inRange(0, breakOdds) == 0)
        (*rc::gen::arbitrary<bool>() ? it.x : it.y) = *rc::gen::element(
            std::numeric_limits<Double>::quiet_NaN(), std::numeric_limits<Double>::infinity());
    }
  }
  // Often a lead of marks without a point: blocks and groups that hold nothing before the first
  // that holds a line.
  const size_t lead = *rc::gen::element<size_t>(0, 0, 64, 100, 4096, 5000);
  for (size_t i = 0; i < std::min(lead, want.size()); ++i) {
    want[i] = base;
    want[i].ItemKind = tkMarkAt;
    want[i].x = want[i].y = std::numeric_limits<Double>::quiet_NaN();
  }
  const WholeList whole(want);
  TItemIndex index;
  const auto count = static_cast<Integer>(want.size());
  for (int l = 0; l < TItemIndex::kLevels; ++l) {
    const Integer span = TItemIndex::Span(l);
    for (Integer n = 0; n * span < count; ++n) {
      const Integer first = n * span, end = std::min(first + span, count);
      Integer start = -1, lastMark = -1, breaks = 0;
      for (Integer i = first; i < end; ++i) {
        const TrcChartItem& it = want[static_cast<size_t>(i)];
        const bool finite = std::isfinite(it.x) && std::isfinite(it.y);
        if (it.ItemKind == tkMarkAt) {
          if (finite) lastMark = i;
        } else if (it.ItemKind == tkMoveTo || !finite) {
          ++breaks;
          start = finite ? i : -1;
        } else if (start < 0) {
          start = i;  // the first line point, or the first after a gap
        }
      }
      const TItemStretch& s = index.Stretch(whole.View(), count, l, n);
      RC_ASSERT(s.Plot);
      RC_ASSERT(s.Breaks == breaks);
      const bool started = s.Breaks == 0 ? s.HasLine : s.TailStarts;
      RC_ASSERT(started == (start >= 0));
      if (started) RC_ASSERT(first + s.StartAt == start);
      RC_ASSERT(s.HasMark == (lastMark >= 0));
      if (s.HasMark) RC_ASSERT(first + s.LastMarkAt == lastMark);
    }
  }
}

// A growing array of the index's storage (the list's table of pages and contiguous records, the
// index's levels), grown by appends and resizes in steps of any size to half a megabyte to three
// megabytes, holds the values written (a formula of their place) and keeps resident, as the
// system counts it, what it holds and little more (from a huge page on, its last huge page
// whole): the room it outgrew is given back, also where the heap keeps large blocks to itself,
// as it does in a program that freed a larger block before. Given back whole, it leaves nothing
// resident.
RC_GTEST_PROP(IndexStorage, GrowsWithoutKeepingWhatItOutgrew, ()) {
  using TValues = ZOdozaIndexStorage::TArray<std::uint64_t>;
  const auto Value = [](std::size_t I) { return I * 0x9E3779B97F4A7C15ull + 1; };
  const std::size_t n = *rc::gen::inRange<std::size_t>(65536, 400000);
  // Steps taken in turn, an append of each value (odd) or a resize (even), all drawn first: the
  // drawing takes memory of its own.
  const auto steps = *rc::gen::nonEmpty(
      rc::gen::container<std::vector<std::size_t>>(rc::gen::inRange<std::size_t>(1, 40000)));
  {
    const std::size_t large = std::size_t{4} << 20;
    char* const block = static_cast<char*>(std::malloc(large));
    RC_ASSERT(block != nullptr);
    std::memset(block, 1, large);
    std::free(block);
  }
  const bool measured = !peak_memory::kShadowMemory && peak_memory::TPeakAbove().Measured();
  const std::size_t start = peak_memory::StatusBytes("VmRSS");
  {
    TValues values;
    for (std::size_t k = 0; values.size() < n; ++k) {
      const std::size_t s = steps[k % steps.size()], from = values.size();
      const std::size_t to = std::min(n, from + s / 2 + 1);
      if (s % 2 == 1) {
        for (std::size_t i = from; i < to; ++i) values.push_back(Value(i));
      } else {
        values.resize(to);
        for (std::size_t i = from; i < to; ++i) values[i] = Value(i);
      }
    }
    for (std::size_t i = 0; i < n; ++i) RC_ASSERT(values[i] == Value(i));
    const std::size_t held = n * sizeof(std::uint64_t), huge = std::size_t{2} << 20;
    if (measured) {
      const std::size_t now = peak_memory::StatusBytes("VmRSS");
      const std::size_t resident = now - std::min(start, now);
      RC_LOG() << n << " values, " << held << " bytes, resident " << resident;
      const std::size_t room = values.capacity() * sizeof(std::uint64_t) >= huge
                                   ? (held + huge - 1) / huge * huge
                                   : held + held / 8;
      RC_ASSERT(resident <= room + (std::size_t{128} << 10));
    }
  }
  if (measured) {
    const std::size_t now = peak_memory::StatusBytes("VmRSS");
    RC_ASSERT(now <= start + (std::size_t{128} << 10));
  }
}
