// Where the tick labels stand along the axis, for every kind of label (numbers, seconds, dates
// and clock times, user texts) and either orientation: each label's cell, the rules the labels
// of an axis keep, the thinning to every n-th long tick that keeps them, and the drawing of the
// labels placed. A text's extent is measured once while the canvas font stays.
//
// Contract: labels of different ticks keep a blank's width apart along the axis, neighbouring
// labelled ticks read differently and each number reads back within half the distance to its
// nearest labelled neighbour, and nothing is drawn beyond the control (DOV_Scale.h, "tick
// labels", states the rules whole). Thinning counts on the ordinals the kind of tick gives, so
// labels keep their places while the range pans. Which text a tick carries is decided by the
// forms (DOV_Scale_labels.cpp, DOV_Scale_logarithmic.cpp, DOV_Scale_datetime.cpp), not here.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "DOV_Scale_internal.h"

namespace {
constexpr Integer kLabelGapY = 8, kLabelGapX = 7;

// Whether two labels, from Left to Right and from OtherLeft to OtherRight (beyond the last
// pixel), lie less than Gap apart, whichever comes first.
bool LabelsMeet(Integer Left, Integer Right, Integer OtherLeft, Integer OtherRight, Integer Gap) {
  return Left < OtherRight + Gap && OtherLeft < Right + Gap;
}

}  // namespace

// ---- measuring the labels ------------------------------------------------------------------
Integer TScale::LabelGap(TCanvas* Canvas) const { return std::max(LabelWidth(Canvas, " "), 2); }

TSize TScale::LabelExtent(TCanvas* Canvas, const String& Text) const {
  TLabelExtents& c = FLabelExtents;
  const TFont* f = Canvas->Font();
  if (c.Name != f->Name() || c.Height != f->Height() || c.PixelsPerInch != f->PixelsPerInch() ||
      c.Style != f->Style()) {
    c.Name = f->Name();
    c.Height = f->Height();
    c.PixelsPerInch = f->PixelsPerInch();
    c.Style = f->Style();
    c.Known.clear();
  }
  if (const auto known = c.Known.find(Text); known != c.Known.end()) return known->second;
  const TSize e = Canvas->TextExtent(Text);
  // Panning through a long range brings ever new numbers: the oldest go by the thousand.
  if (c.Known.size() >= 1024) c.Known.clear();
  c.Known.emplace(Text, e);
  return e;
}

Integer TScale::LabelLeft(Integer p, Integer w) const {
  // In 64 bits: a tick's pixel may be clamped to the ends of the 32-bit range.
  const Int64 P = p;
  Int64 left = P - std::min<Int64>(w / 2, P - 2);
  if (P + w / 2 >= Width() - 2) left = Width() - 2 * (w / 2) - 2;
  return static_cast<Integer>(left);
}

// ---- placing and thinning the labels -----------------------------------------------------------
void TScale::LabelCell(TCanvas* Canvas, const TTickLabel& Label, Integer Lines, Integer& From,
                       Integer& To) const {
  if (Horizontal()) {
    const Integer w = LabelWidth(Canvas, Label.Text);
    From = LabelLeft(Label.Pixel, w);
    To = From + w;
    return;
  }
  // The tick's lines as one block: the first centred on the tick, the others above it.
  const Integer h = LabelExtent(Canvas, "0").cy;
  Int64 top = static_cast<Int64>(Label.Pixel) - h / 2 - (Lines - 1) * h;
  top = std::max<Int64>(std::min<Int64>(top, Height() - 2 - Lines * h), 2);
  From = static_cast<Integer>(top) + (Lines - 1 - Label.Line) * h;
  To = From + h;
}

bool TScale::LabelsApart(TCanvas* Canvas, const TTickLabels& Labels, size_t* Before,
                         size_t* At) const {
  const Integer gap = LabelGap(Canvas);
  // Per text line (a vertical axis has one column): the cell of the labels of the last tick
  // before the current one (where its labels begin among Labels), and of the current tick's.
  struct TLineCells {
    bool Before = false, Current = false;
    Integer BeforeFrom = 0, BeforeTo = 0, From = 0, To = 0;
    size_t BeforeStart = 0;
  };
  std::vector<TLineCells> lines(1);
  for (size_t i = 0; i < Labels.size();) {
    size_t end = i + 1;
    while (end < Labels.size() && Labels[end].Tick == Labels[i].Tick) ++end;
    const Integer count = static_cast<Integer>(end - i);
    for (size_t k = i; k < end; ++k) {
      const TTickLabel& l = Labels[k];
      if (l.Text.empty()) continue;
      Integer from = 0, to = 0;
      LabelCell(Canvas, l, count, from, to);
      const size_t line = Horizontal() ? static_cast<size_t>(std::max(l.Line, 0)) : 0;
      if (line >= lines.size()) lines.resize(line + 1);
      TLineCells& c = lines[line];
      if (c.Before && LabelsMeet(from, to, c.BeforeFrom, c.BeforeTo, gap)) {
        if (Before != nullptr) *Before = c.BeforeStart;
        if (At != nullptr) *At = i;
        return false;
      }
      c.From = c.Current ? std::min(c.From, from) : from;
      c.To = c.Current ? std::max(c.To, to) : to;
      c.Current = true;
    }
    for (TLineCells& c : lines) {
      if (!c.Current) continue;
      c.Before = true;
      c.BeforeFrom = c.From;
      c.BeforeTo = c.To;
      c.BeforeStart = i;
      c.Current = false;
    }
    i = end;
  }
  return true;
}

TScale::TTickLabels TScale::TickAt(const TTickLabels& Labels, size_t From) {
  size_t end = From;
  while (end < Labels.size() && Labels[end].Tick == Labels[From].Tick) ++end;
  return TTickLabels(Labels.begin() + static_cast<std::ptrdiff_t>(From),
                     Labels.begin() + static_cast<std::ptrdiff_t>(end));
}

bool TScale::FittingLabelsMeet(TCanvas* Canvas, const TTickLabels& Labels) const {
  size_t before = 0, at = 0;
  if (LabelsApart(Canvas, Labels, &before, &at)) return false;
  const TTickLabels a = TickAt(Labels, before), b = TickAt(Labels, at);
  return FittingLabels(Canvas, a).size() == a.size() && FittingLabels(Canvas, b).size() == b.size();
}

bool TScale::LabelsTellApart(const TTickLabels& Labels) const {
  // The ticks' labels: where they begin and end among Labels, their lines joined.
  struct TTickTexts {
    size_t From, To;
    String Text;
  };
  std::vector<TTickTexts> ticks;
  for (size_t i = 0; i < Labels.size();) {
    size_t end = i + 1;
    while (end < Labels.size() && Labels[end].Tick == Labels[i].Tick) ++end;
    String text = Labels[i].Text;
    for (size_t k = i + 1; k < end; ++k) text += "\n" + Labels[k].Text;
    if (!ticks.empty() && ticks.back().Text == text) return false;
    ticks.push_back({i, end, std::move(text)});
    i = end;
  }
  for (size_t t = 0; t < ticks.size(); ++t) {
    const Double v = Labels[ticks[t].From].Value;
    Double distance = std::numeric_limits<Double>::infinity();
    if (ticks.size() == 1) distance = std::fabs(FRangeHigh - FRangeLow);
    if (t > 0) distance = std::fabs(v - Labels[ticks[t - 1].From].Value);
    if (t + 1 < ticks.size())
      distance = std::min(distance, std::fabs(Labels[ticks[t + 1].From].Value - v));
    for (size_t k = ticks[t].From; k < ticks[t].To; ++k)
      if (Labels[k].Numeric && !(std::fabs(Labels[k].Reads - v) <= distance / 2)) return false;
  }
  return true;
}

bool TScale::LabelsKeepRules(TCanvas* Canvas, const TTickLabels& Labels) const {
  return LabelsApart(Canvas, Labels) && LabelsTellApart(Labels);
}

bool TScale::CellFits(Integer From, Integer To) const {
  return From >= 0 && To <= (Horizontal() ? Width() : Height());
}

TScale::TTickLabels TScale::FittingLabels(TCanvas* Canvas, const TTickLabels& Labels) const {
  TTickLabels kept;
  for (size_t i = 0; i < Labels.size();) {
    size_t end = i + 1;
    while (end < Labels.size() && Labels[end].Tick == Labels[i].Tick) ++end;
    // The tick's lines from the first on, the outer ones left out while one does not fit (on
    // a vertical axis the lines stand as one block).
    for (Integer lines = static_cast<Integer>(end - i); lines > 0; --lines) {
      TTickLabels tick;
      bool all = true;
      for (size_t k = i; k < end && all; ++k) {
        if (Labels[k].Line >= lines) continue;
        Integer from = 0, to = 0;
        LabelCell(Canvas, Labels[k], lines, from, to);
        all = CellFits(from, to);
        tick.push_back(Labels[k]);
      }
      if (all) {
        kept.insert(kept.end(), tick.begin(), tick.end());
        break;
      }
    }
    i = end;
  }
  return kept;
}

TScale::TTickLabels TScale::LoneTicksLabels(TCanvas* Canvas, const TTickLabels& Labels) const {
  for (size_t i = 0; i < Labels.size(); i += TickAt(Labels, i).size()) {
    const TTickLabels tick = FittingLabels(Canvas, TickAt(Labels, i));
    if (!tick.empty() && LabelsTellApart(tick)) return tick;
  }
  return {};
}

TScale::TTickLabels TScale::ThinnedLabels(TCanvas* Canvas, const TLabelsOnEvery& LabelsOn) const {
  TTickLabels before;
  for (long long n = 1; n <= kMostEvery; n = NextEvery(n)) {
    TTickLabels labels = LabelsOn(n);
    if (labels.empty()) break;
    if (!FittingLabelsMeet(Canvas, labels)) {
      TTickLabels fitting = FittingLabels(Canvas, labels);
      if (!fitting.empty() && LabelsKeepRules(Canvas, fitting)) return fitting;
    }
    before = std::move(labels);
  }
  return LoneTicksLabels(Canvas, before);
}

void TScale::DrawTickLabels(TCanvas* Canvas, Integer Base, const TTickLabels& Labels, size_t& Next,
                            size_t Tick, Integer p, Double v) {
  while (Next < Labels.size() && Labels[Next].Tick < Tick) ++Next;
  size_t end = Next;
  while (end < Labels.size() && Labels[end].Tick == Tick) ++end;
  if (end == Next) {
    DrawLabel(Canvas, Base, TTickLabel{Tick, v, p, String(), 0}, 1);
    return;
  }
  for (size_t i = Next; i < end; ++i)
    DrawLabel(Canvas, Base, Labels[i], static_cast<Integer>(end - Next));
  Next = end;
}

void TScale::DrawLabel(TCanvas* Canvas, Integer Base, TTickLabel Label, Integer Lines) {
  if (OnBeforeTickLabel) OnBeforeTickLabel(this, FScaleType, Label.Value, Label.Text);
  if (Label.Text.empty()) return;
  Integer from = 0, to = 0;
  LabelCell(Canvas, Label, Lines, from, to);
  if (!CellFits(from, to)) return;
  if (Horizontal()) {
    const Integer h = LabelExtent(Canvas, Label.Text).cy;
    const Integer top = FScaleType == sctXT ? Base + kLabelGapX + Label.Line * h
                                            : Base - kLabelGapX - (Label.Line + 1) * h;
    Canvas->TextOut(from, top, Label.Text);
    return;
  }
  const Integer w = LabelWidth(Canvas, Label.Text);
  const Integer left = FScaleType == sctYL ? Base + kLabelGapY : Base - kLabelGapY - w;
  Canvas->TextOut(left, from, Label.Text);
}
