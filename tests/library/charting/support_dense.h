#pragma once
// What the tests of dense plots share: every drawing shortcut must paint the plain picture, so a
// chart is painted with the shortcuts, then again without them (SetDrawShortcutsForTesting), and
// the two data-area pictures are compared pixel for pixel; and the noisy series most scenes are
// built from.
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support_render.h"

namespace rendertest {

// The data-area picture of a chart painted with the drawing shortcuts on and off.
struct Pictures {
  std::vector<TColor> Fast, Plain;
  Integer Width = 0, Height = 0;
};

inline std::vector<TColor> Grab(TCustomZOdoza& c) {
  TBitmap* g = c.GrafBmp();
  std::vector<TColor> px;
  for (Integer y = 0; y < g->Height(); ++y)
    for (Integer x = 0; x < g->Width(); ++x) px.push_back(g->Canvas()->GetPixel(x, y));
  return px;
}

// The chart's picture as painted, then painted again without the shortcuts.
inline Pictures ThenPlain(TCustomZOdoza& c) {
  Pictures p;
  p.Fast = Grab(c);
  c.SetDrawShortcutsForTesting(false);
  c.Repaint();
  p.Plain = Grab(c);
  p.Width = c.GrafBmp()->Width();
  p.Height = c.GrafBmp()->Height();
  return p;
}

inline Pictures PaintBothWays(const std::function<void(TCustomZOdoza&)>& Build) {
  Chart ch(0, 100);
  Build(ch.c);
  ch.Show();
  return ThenPlain(ch.c);
}

// Where the two pictures first differ, or "" when they are the same.
inline std::string FirstDifference(const Pictures& p) {
  if (p.Fast.size() != p.Plain.size()) return "sizes differ";
  Integer differ = 0;
  std::string first;
  for (size_t i = 0; i < p.Fast.size(); ++i) {
    if (p.Fast[i] == p.Plain[i]) continue;
    if (differ++ == 0)
      first = "at (" + std::to_string(i % static_cast<size_t>(p.Width)) + ", " +
              std::to_string(i / static_cast<size_t>(p.Width)) + ")";
  }
  return differ == 0 ? "" : std::to_string(differ) + " pixels differ, first " + first;
}

// A noisy series over 0 ... 100 with many points per pixel column, some missing (NaN), some
// beyond the range (also far beyond, where pixels are clamped), and stretches that stand still
// in x (vertical runs).
inline void DenseSeries(TCustomZOdoza& c, std::mt19937& rng, int Count, bool Line, int Mark) {
  std::uniform_real_distribution<double> u(0, 1);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  double x = 0;
  bool first = true;
  for (int i = 0; i < Count; ++i) {
    const double r = u(rng);
    if (r > 0.02) x += 100.0 / Count;  // else a vertical run goes on
    double y = 20 + 60 * u(rng);
    if (r < 0.005) y = nan;
    else if (r < 0.01) y = -30;
    else if (r < 0.012) y = 1e7;
    else if (r > 0.995) y = 100 + 5 * u(rng);
    if (Line) {
      if (first) c.MoveTo(x, y);
      else c.DrawTo(x, y);
    }
    first = false;
    if (Mark >= 0) c.MarkAt(x, y, static_cast<Byte>(Mark));
  }
}

}  // namespace rendertest
