#pragma once
// The rules every numeric tick label keeps, checked on the labels a scale actually draws: each
// reads back within half the distance to the nearest labelled tick, no two neighbours read
// alike, and on a horizontal scale no two overlap where the scale puts them.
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

// The first rule the labels break, told in words; empty when they keep all three. A label's
// tolerance is half the distance to its nearest labelled neighbour (a lone label: the range).
// On a horizontal scale a label is centred on its tick's pixel and moved in where it would
// reach within 2 pixels of the control's edges.
inline String BrokenRule(const TScale& Scale, const std::vector<TShownLabel>& Shown) {
  std::ostringstream why;
  why.precision(17);
  for (size_t i = 0; i < Shown.size(); ++i) {
    const TShownLabel& l = Shown[i];
    Double distance = std::numeric_limits<Double>::infinity();
    if (i > 0) distance = std::fabs(l.Value - Shown[i - 1].Value);
    if (i + 1 < Shown.size())
      distance = std::min(distance, std::fabs(Shown[i + 1].Value - l.Value));
    if (Shown.size() == 1) distance = 2 * std::fabs(Scale.RangeHigh() - Scale.RangeLow());
    const Double read = ReadBack(l.Text);
    if (!(std::fabs(read - l.Value) <= distance / 2)) {
      why << "\"" << l.Text << "\" at " << l.Value << " reads " << read << ", farther than "
          << distance / 2;
      return why.str();
    }
    if (i > 0 && l.Text == Shown[i - 1].Text) {
      why << "\"" << l.Text << "\" twice, at " << Shown[i - 1].Value << " and " << l.Value;
      return why.str();
    }
  }
  if (Scale.ScaleType() != sctXB && Scale.ScaleType() != sctXT) return "";
  TBitmap measure(1, 1);
  measure.Canvas()->SetFont(Scale.Font());
  struct TBox {
    Integer left, right;  // the first and the last pixel column
    String text;
  };
  std::vector<TBox> boxes;
  for (const TShownLabel& l : Shown) {
    const Integer w = measure.Canvas()->TextWidth(l.Text);
    const Integer p = Scale.R2M(l.Value);
    Integer left = p - std::min(w / 2, p - 2);
    if (p + w / 2 >= Scale.Width() - 2) left = Scale.Width() - 2 * (w / 2) - 2;
    boxes.push_back({left, left + w - 1, l.Text});
  }
  std::sort(boxes.begin(), boxes.end(),
            [](const TBox& a, const TBox& b) { return a.left < b.left; });
  for (size_t i = 1; i < boxes.size(); ++i)
    if (boxes[i].left <= boxes[i - 1].right) {
      why << "\"" << boxes[i - 1].text << "\" ends at x " << boxes[i - 1].right << ", \""
          << boxes[i].text << "\" starts at " << boxes[i].left;
      return why.str();
    }
  return "";
}

}  // namespace scalelabels
