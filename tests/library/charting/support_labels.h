#pragma once
// The rules every tick label keeps, checked on the labels a scale actually draws, whatever the
// kind of label (numbers, times, dates, user texts) and the orientation:
// - labels of different ticks keep a blank's width apart along the axis (on the same text line
//   of a horizontal axis; in the one column of a vertical axis);
// - no label reaches beyond the control's ends along the axis (across it, the room is what the
//   owner's margins leave);
// - an axis with ticks shows at least one label;
// - a number reads back within half the distance to its nearest labelled neighbour (a lone
//   label: within half the range), and neighbouring numbers of a numeric axis differ.
// Where a label stands is what DOV_Scale.h says (above TLabelForm): the labels given for one
// tick follow each other, the first on the tick's label line and each next one a line further
// out; on a horizontal axis centred on the tick and moved in to 2 pixels from the control's
// side edges; on a vertical axis the tick's lines centred on it (the first) and stacked above
// it, moved in to 2 pixels from the control's top and bottom edges.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>
#include <vector>

#include "DOV_Scale.h"

namespace scalelabels {

struct TShownLabel {
  Double Value;
  String Text;
};

// Collects into Shown the labels the scale draws: the texts OnBeforeTickLabel is given that
// are not empty, with their tick values.
inline void Record(TScale& Scale, std::vector<TShownLabel>& Shown) {
  Scale.OnBeforeTickLabel = [&Shown](TObject*, TScaleType, Double v, String& t) {
    if (!t.empty()) Shown.push_back({v, t});
  };
}

// The number a label reads as, blanks around it ignored; NaN when it is none.
inline Double ReadBack(const String& Text) {
  const size_t from = Text.find_first_not_of(' ');
  const size_t to = Text.find_last_not_of(' ') + 1;
  Double v = std::numeric_limits<Double>::quiet_NaN();
  if (from == String::npos) return v;
  const auto r = std::from_chars(Text.data() + from, Text.data() + to, v);
  return r.ec == std::errc() && r.ptr == Text.data() + to
             ? v
             : std::numeric_limits<Double>::quiet_NaN();
}

// The first rule the labels break, told in words; empty when they keep them all.
inline String BrokenRule(const TScale& Scale, const std::vector<TShownLabel>& Shown) {
  std::ostringstream why;
  why.precision(17);
  if (Scale.NumTicks() > 0 && Shown.empty()) return "ticks without a label";
  // Numbers: every label of a numeric axis without an inscription; on a time axis the labels
  // that are numbers (it falls back to them where the range is too long for clock times).
  const bool numeric = Scale.LabelType() == ftNum && Scale.ScaleInscript().empty();
  const bool someNumbers = numeric || Scale.LabelType() == ftTime;
  for (size_t i = 0; someNumbers && i < Shown.size(); ++i) {
    const TShownLabel& l = Shown[i];
    const Double read = ReadBack(l.Text);
    if (!numeric && read != read) continue;
    Double distance = std::numeric_limits<Double>::infinity();
    if (i > 0) distance = std::fabs(l.Value - Shown[i - 1].Value);
    if (i + 1 < Shown.size())
      distance = std::min(distance, std::fabs(Shown[i + 1].Value - l.Value));
    if (Shown.size() == 1) distance = std::fabs(Scale.RangeHigh() - Scale.RangeLow());
    if (!(std::fabs(read - l.Value) <= distance / 2)) {
      why << "\"" << l.Text << "\" at " << l.Value << " reads " << read << ", farther than "
          << distance / 2;
      return why.str();
    }
    if (numeric && i > 0 && l.Text == Shown[i - 1].Text) {
      why << "\"" << l.Text << "\" twice, at " << Shown[i - 1].Value << " and " << l.Value;
      return why.str();
    }
  }
  TBitmap measure(1, 1);
  measure.Canvas()->SetFont(Scale.Font());
  TCanvas* cv = measure.Canvas();
  const Integer gap = std::max(cv->TextWidth(" "), 2);
  const Integer h = cv->TextHeight("0");
  const Integer W = Scale.Width(), H = Scale.Height();
  const bool horizontal = Scale.ScaleType() == sctXB || Scale.ScaleType() == sctXT;
  struct TBox {
    Integer left, top, right, bottom;  // the cell, right and bottom beyond its last pixel
    Integer line;                      // the text line of a horizontal axis (0 on a vertical)
    size_t tick;                       // labels of one tick share it
    String text;
  };
  std::vector<TBox> boxes;
  for (size_t i = 0; i < Shown.size();) {
    size_t end = i + 1;
    while (end < Shown.size() && Shown[end].Value == Shown[i].Value) ++end;
    const Integer p = Scale.R2M(Shown[i].Value);
    const Integer lines = static_cast<Integer>(end - i);
    // A vertical axis: the tick's lines stacked upwards from the one centred on the tick.
    Integer blockTop = p - h / 2 - (lines - 1) * h;
    blockTop = std::min(blockTop, H - 2 - lines * h);
    blockTop = std::max(blockTop, 2);
    for (size_t k = i; k < end; ++k) {
      const Integer line = static_cast<Integer>(k - i);
      const Integer w = cv->TextWidth(Shown[k].Text);
      TBox b{};
      if (horizontal) {
        Integer left = p - std::min(w / 2, p - 2);
        if (p + w / 2 >= W - 2) left = W - 2 * (w / 2) - 2;
        b.left = left;
        if (Scale.ScaleType() == sctXB)
          b.top = H - Scale.MarginBottom() - 1 - 7 - (line + 1) * h;
        else
          b.top = Scale.MarginTop() + 7 + line * h;
        b.line = line;
      } else {
        b.left = Scale.ScaleType() == sctYL ? Scale.MarginLeft() + 8
                                            : W - Scale.MarginRight() - 1 - 8 - w;
        b.top = blockTop + (lines - 1 - line) * h;
        b.line = 0;
      }
      b.right = b.left + w;
      b.bottom = b.top + h;
      b.tick = i;
      b.text = Shown[k].Text;
      if (horizontal ? b.left < 0 || b.right > W : b.top < 0 || b.bottom > H) {
        why << "\"" << b.text << "\" at " << Shown[k].Value << " is cut: x " << b.left << " .. "
            << b.right << ", y " << b.top << " .. " << b.bottom << " in " << W << " x " << H;
        return why.str();
      }
      boxes.push_back(b);
    }
    i = end;
  }
  // Along the axis: the first pixel and the one beyond the last.
  const auto from = [horizontal](const TBox& b) { return horizontal ? b.left : b.top; };
  const auto to = [horizontal](const TBox& b) { return horizontal ? b.right : b.bottom; };
  for (size_t i = 0; i < boxes.size(); ++i)
    for (size_t j = i + 1; j < boxes.size(); ++j) {
      const TBox &a = boxes[i], &b = boxes[j];
      if (a.tick == b.tick || a.line != b.line) continue;
      if (from(a) < to(b) + gap && from(b) < to(a) + gap) {
        why << "\"" << a.text << "\" at " << from(a) << " .. " << to(a) << " and \"" << b.text
            << "\" at " << from(b) << " .. " << to(b) << " are less than " << gap << " apart";
        return why.str();
      }
    }
  return "";
}

}  // namespace scalelabels
