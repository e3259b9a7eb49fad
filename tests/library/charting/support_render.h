#pragma once
// What the chart's drawing tests share: the colours they probe for, the chart most of them draw
// on (400 x 300 with margins 50/10/20/30, a data area of 340 x 250 pixels, both axes 0 ... 10
// unless given) with its probes of pixels, and the folder their pictures go to for people to
// look at (charting_pictures/ in the working folder).
#include <filesystem>

#include "DOV_zodoza.h"

namespace rendertest {

constexpr TColor kWhite = 0xFFFFFF, kBlack = 0, kRed = 0x0000FF, kGreen = 0x00FF00,
                 kBlue = 0xFF0000, kSilver = 0xC0C0C0, kTeal = 0x808000, kOlive = 0x008080;

// A chart 400 x 300 with margins 50/10/20/30 (data area 340 x 250), both axes 0 ... 10.
struct Chart {
  TCustomZOdoza c{nullptr};
  static constexpr Integer W = 400, H = 300;
  explicit Chart(Double lo = 0, Double hi = 10) {
    c.SetBounds(0, 0, W, H);
    c.SetLRim(50);
    c.SetRRim(10);
    c.SetTRim(20);
    c.SetBRim(30);
    c.ForceRange(1, lo, lo, hi, hi);
  }
  void Show() { c.SetSuppressPaint(false); }
  // Pixel of a world point on the data-area bitmap.
  TPoint G(Double x, Double y, Integer Layer = 1) const {
    Integer px = 0, py = 0;
    c.R2M(Layer, x, y, px, py);
    return Point(px - c.LRim(), py - c.TRim());
  }
  TColor At(TPoint p) const { return c.GrafBmp()->Canvas()->GetPixel(p.X, p.Y); }
  TColor At(Integer x, Integer y) const { return c.GrafBmp()->Canvas()->GetPixel(x, y); }
  TColor Screen(Integer x, Integer y) const { return c.ChartBmp()->Canvas()->GetPixel(x, y); }
};

inline std::filesystem::path PictureFolder() {
  const auto out = std::filesystem::current_path() / "charting_pictures";
  std::filesystem::create_directories(out);
  return out;
}

}  // namespace rendertest
