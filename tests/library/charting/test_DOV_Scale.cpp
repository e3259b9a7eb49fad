// The axis control: range rules, the value/pixel transform, tick selection and labels, painting
// (own canvas, foreign canvas, opaque bitmap) and mouse pan and zoom.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include "DOV_Scale.h"
#include "Forms.h"
#include "SysUtils.h"
#include "support_labels.h"

using namespace ScaleText;

namespace {

// A visible helper scale drawing on a white bitmap, painting enabled: what a chart does.
struct HelperScale {
  TBitmap bmp{400, 400};
  TScale scale{nullptr, TScale::THelper{}};
  std::vector<Double> ticks;  // values reported by OnScaleTickDrawn
  std::vector<TPoint> points;
  std::vector<String> labels;
  int renders = 0;

  explicit HelperScale(TScaleType Type = sctYL) {
    bmp.Canvas()->Brush()->SetColor(clWhite);
    bmp.Canvas()->FillRect(Rect(0, 0, 400, 400));
    scale.SetScaleType(Type);
    scale.SetIsHelperComponent(true);
    scale.SetTransparent(true);
    scale.UseForeignCanvas(bmp.Canvas(), 0, 0);
    scale.OnScaleTickDrawn = [this](TObject*, TCanvas*, TScaleType, Double v, Integer x,
                                    Integer y) {
      ticks.push_back(v);
      points.push_back(Point(x, y));
    };
    scale.OnBeforeTickLabel = [this](TObject*, TScaleType, Double, String& t) {
      labels.push_back(t);
    };
    scale.OnBeforeScaleRendered = [this](TObject*, TCanvas*) { ++renders; };
  }
  void Draw() {
    ticks.clear();
    points.clear();
    labels.clear();
    scale.ForcePaint();
  }
  std::vector<Double> Recorded() const {
    std::vector<Double> r;
    for (Integer i = 1; i <= scale.NumTicks(); ++i) r.push_back(scale.GetTickPos(i));
    return r;
  }
};

std::vector<Double> Steps(Double From, Double Step, int Count) {
  std::vector<Double> r;
  for (int i = 0; i < Count; ++i) r.push_back(From + i * Step);
  return r;
}

void ExpectNear(const std::vector<Double>& Got, const std::vector<Double>& Want) {
  ASSERT_EQ(Got.size(), Want.size());
  for (size_t i = 0; i < Got.size(); ++i)
    EXPECT_NEAR(Got[i], Want[i], 1e-9 * (1 + std::fabs(Want[i]))) << i;
}

}  // namespace

// ---- ranges, settings, transform -------------------------------------------------------------
TEST(ScaleRange, EqualEndsAreMovedApartByOne) {
  TScale s(nullptr, TScale::THelper{});
  s.SetRangeLow(100);
  EXPECT_EQ(s.RangeLow(), 100);
  EXPECT_EQ(s.RangeHigh(), 101);
  s.SetRange(0, 10);
  s.SetRangeHigh(0);
  EXPECT_EQ(s.RangeLow(), -1);
  EXPECT_EQ(s.RangeHigh(), 0);
  s.SetRange(5, 5);
  EXPECT_EQ(s.RangeLow(), 5);
  EXPECT_EQ(s.RangeHigh(), 6);
}

TEST(ScaleRange, AnEndThatIsNotFiniteOrASpanThatOverflowsIsRefused) {
  constexpr Double nan = std::numeric_limits<Double>::quiet_NaN();
  constexpr Double inf = std::numeric_limits<Double>::infinity();
  const std::function<void(TScale&)> refused[] = {
      [](TScale& s) { s.SetRangeLow(nan); },      [](TScale& s) { s.SetRangeHigh(nan); },
      [](TScale& s) { s.SetRangeHigh(inf); },     [](TScale& s) { s.SetRange(-inf, 0); },
      [](TScale& s) { s.SetRange(0, nan); },      [](TScale& s) { s.SetRange(-1e308, 1e308); },
      [](TScale& s) { s.SetRangeLow(-1.7e308); },  // 1.7e308 apart from the high end
  };
  for (size_t i = 0; i < std::size(refused); ++i) {
    SCOPED_TRACE(i);
    TScale s(nullptr, TScale::THelper{});
    s.SetRange(0, 1e308);
    refused[i](s);
    EXPECT_EQ(s.RangeLow(), 0);
    EXPECT_EQ(s.RangeHigh(), 1e308);
    EXPECT_EQ(s.ConvertToPixelCoords(1e308), 379);
  }
}

TEST(ScaleSettings, SettersClampAsDocumented) {
  TScale s(nullptr, TScale::THelper{});
  struct Case {
    Integer in, minTicks;
  } cases[] = {{1, 2}, {11, 10}, {0, 0}, {5, 5}};
  for (auto c : cases) {
    s.SetMinTicks(c.in);
    EXPECT_EQ(s.MinTicks(), c.minTicks) << c.in;
  }
  s.SetDecPlaces(20);
  EXPECT_EQ(s.DecPlaces(), 12);
  s.SetDecPlaces(-9);
  EXPECT_EQ(s.DecPlaces(), -3);
  s.SetMarginLeft(-5);
  EXPECT_EQ(s.MarginLeft(), 0);
  s.SetLabelType(ftTime);
  EXPECT_EQ(s.DecPlaces(), 4);
  s.SetRange(1, 10);
  s.SetLogarithmic(true);
  s.SetLabelType(ftDateTime);
  EXPECT_FALSE(s.Logarithmic());
  EXPECT_EQ(s.GetTickPos(0), 0);
  EXPECT_EQ(s.GetTickPos(s.NumTicks() + 1), 0);
}

TEST(ScaleTransform, LinearHorizontalAndVerticalEnds) {
  TScale s(nullptr, TScale::THelper{});  // 400 x 400, margins 20
  EXPECT_EQ(s.ConvertToPixelCoords(0), 20);
  EXPECT_EQ(s.ConvertToPixelCoords(100), 379);
  EXPECT_EQ(s.ConvertToPixelCoords(50), 200);  // 199.5, half to even
  EXPECT_NEAR(s.ConvertPixelToScale(379), 100, 1e-12);
  EXPECT_EQ(s.ConvertToPixelCoords(1e300), 2147483647);
  EXPECT_EQ(s.ConvertToPixelCoords(-1e300), -2147483647);
  s.SetScaleType(sctYL);
  EXPECT_EQ(s.ConvertToPixelCoords(100), 20);
  EXPECT_EQ(s.ConvertToPixelCoords(0), 379);
  s.SetRange(100, 0);  // reversed
  EXPECT_EQ(s.ConvertToPixelCoords(100), 379);
}

TEST(ScaleTransform, LogarithmicAxis) {
  TScale s(nullptr, TScale::THelper{});
  s.SetRange(1, 1000);
  s.SetLogarithmic(true);
  EXPECT_EQ(s.ConvertToPixelCoords(0), 0);     // no logarithm: the end before RangeLow
  EXPECT_EQ(s.ConvertToPixelCoords(10), 140);  // 20 + 359 / 3
  EXPECT_NEAR(s.ConvertPixelToScale(s.ConvertToPixelCoords(1000)), 1000, 1e-9);
  s.SetScaleType(sctYL);
  EXPECT_EQ(s.ConvertToPixelCoords(0), 400);
}

// The smallest value a logarithmic axis shows, 1e-100, is on the scale: an end of the range
// there lies at the axis's end, and so do its tick and label, on every side and either way
// round.
TEST(ScaleTransform, TheLogarithmicFloorIsOnTheScale) {
  struct Case {
    TScaleType type;
    Double low, high;
    Integer floorPixel;  // 600 pixels long, margins 20
  } cases[] = {
      {sctXB, 1e-100, 1, 20},  {sctXT, 1e-100, 1e10, 20}, {sctYL, 1e-100, 1, 579},
      {sctYR, 1e-100, 1, 579}, {sctXB, 1, 1e-100, 579},   {sctYL, 1e10, 1e-100, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + ": " + std::to_string(c.low) + " .. " +
                 std::to_string(c.high));
    HelperScale h(c.type);
    const bool horizontal = c.type == sctXB || c.type == sctXT;
    h.scale.SetBounds(0, 0, horizontal ? 600 : 120, horizontal ? 120 : 600);
    h.scale.SetRange(1, 10);
    h.scale.SetLogarithmic(true);
    h.scale.SetRange(c.low, c.high);
    EXPECT_EQ(h.scale.ConvertToPixelCoords(1e-100), c.floorPixel);
    h.Draw();
    const auto floorTick = std::find(h.ticks.begin(), h.ticks.end(), 1e-100);
    ASSERT_NE(floorTick, h.ticks.end());
    const TPoint at = h.points[static_cast<size_t>(floorTick - h.ticks.begin())];
    EXPECT_EQ(horizontal ? at.X : at.Y, c.floorPixel);
  }
}

// An axis made in code takes a logarithmic scale only where it can draw one, and keeps it
// only over ranges it can draw; while a description is loaded the range may still be on its
// way, so then only an end that is surely meant refuses the switch.
TEST(ScaleTransform, WhenALogarithmicAxisIsAccepted) {
  TScale coded(nullptr, TScale::THelper{});
  coded.SetLogarithmic(true);  // over 0 .. 100: refused, the linear axis stays
  EXPECT_FALSE(coded.Logarithmic());
  coded.SetRange(1, 1000);
  coded.SetLogarithmic(true);
  EXPECT_EQ(coded.ConvertToPixelCoords(10), 140);
  for (const auto& [low, high] : {std::pair{-5.0, 100.0}, {0.0, 10.0}, {1e-101, 10.0}}) {
    coded.SetRange(low, high);  // refused: the range and the transform stay
    EXPECT_EQ(coded.RangeLow(), 1);
    EXPECT_EQ(coded.ConvertToPixelCoords(10), 140);
  }

  struct Case {
    bool Loading;
    Double Low, High;
    TFigType Labels;
    bool Accepted;
  } cases[] = {
      {true, 0, 100, ftNum, true},  // the range may still be on its way
      {true, -5, 100, ftDateTime, true},
      {true, 1e-300, 1e300, ftNum, false},  // below 1e-100 a logarithmic axis shows nothing
      {true, 1, 1e-101, ftNum, false},
      {false, 0, 100, ftNum, false},
      {false, -5, 100, ftNum, false},
      {false, 1, 100, ftNum, true},
      {false, 1e-100, 100, ftNum, true},
      {false, 1, 100, ftDateTime, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.Loading) + " " + std::to_string(k.Low) + " " +
                 std::to_string(k.High) + " " + std::to_string(k.Labels));
    TScale s(nullptr, TScale::THelper{});
    if (k.Loading) s.BeginLoading();
    s.SetRange(k.Low, k.High);
    s.SetLabelType(k.Labels);
    s.SetLogarithmic(true);
    EXPECT_EQ(s.Logarithmic(), k.Accepted);
  }
}

TEST(ScaleTransform, TooSmallControlMapsEverythingToItsMiddle) {
  TScale s(nullptr, TScale::THelper{});
  s.SetBounds(0, 0, 30, 400);  // 30 - 20 - 20 - 1 < 0
  EXPECT_EQ(s.ConvertToPixelCoords(0), 15);
  EXPECT_EQ(s.ConvertToPixelCoords(100), 15);
  EXPECT_EQ(s.ConvertPixelToScale(3), 50);  // the centre, never a division by zero
}

TEST(ScaleAssign, CopiesSettingsButNotMouseState) {
  TScale a(nullptr, TScale::THelper{}), b(nullptr, TScale::THelper{});
  a.SetRange(-3, 7);
  a.SetScaleType(sctYR);
  a.SetCaption("volts");
  a.SetScaleInscript("& V");
  a.SetMouseAction(maZoom);
  a.DateFormat()->SetTimeFormat(tfAMPM);
  b.Assign(&a);
  EXPECT_EQ(b.RangeLow(), -3);
  EXPECT_EQ(b.RangeHigh(), 7);
  EXPECT_EQ(b.ScaleType(), sctYR);
  EXPECT_EQ(b.Caption(), "volts");
  EXPECT_EQ(b.ScaleInscript(), "& V");
  EXPECT_EQ(b.DateFormat()->TimeFormat(), tfAMPM);
  EXPECT_EQ(b.MouseAction(), maNone);
  EXPECT_EQ(b.ConvertToPixelCoords(7), a.ConvertToPixelCoords(7));
}

TEST(ScalePainting, ColorSchemeRepaintsOnlyOnAChange) {
  HelperScale h;
  h.scale.SetSuppressPaint(false);
  const int before = h.renders;
  h.scale.SetColorScheme(csBWG);
  EXPECT_EQ(h.renders, before);
  h.scale.SetColorScheme(csSystem);
  EXPECT_EQ(h.renders, before + 1);
  h.scale.SetSuppressPaint(true);
  h.scale.SetCaption("x");
  EXPECT_EQ(h.renders, before + 1);
  h.scale.SetSuppressPaint(false);  // clearing it paints once
  EXPECT_EQ(h.renders, before + 2);
  h.scale.SetVisible(false);  // an invisible helper does no work at all
  h.scale.ForcePaint();
  EXPECT_EQ(h.renders, before + 2);
}

// ---- label texts -----------------------------------------------------------------------------
TEST(ScaleText, FormatTickNumber) {
  struct Case {
    Integer width, dec;
    Double v;
    const char* text;
  } cases[] = {
      {1, -1, 1500, " 1.5E+03"},
      {1, -1, 1200, " 1.2E+03"},
      {1, -1, 1e150, "********"},
      {1, -1, -0.00012, "-1.2E-04"},
      {1, -1, 0, " 0.0E+00"},
      {1, 2, 3.14159, "3.14"},
      {1, 0, 42, "42"},
      {6, 1, -2.25, "  -2.2"},
      {1, 0, 2.5, "2"},
      {1, 2, 1e40, " 1.0E+0040"},
      {1, 3, 1e-40, " 1.0E-0040"},
      {1, 2, 0, "0.00"},
  };
  for (auto c : cases) EXPECT_EQ(FormatTickNumber(c.width, c.dec, c.v), c.text) << c.v;
}

TEST(ScaleText, AutomaticDecimals) {
  EXPECT_EQ(AutoDecPlacesLin(-2, 0, 10), 1);
  EXPECT_EQ(AutoDecPlacesLin(-2, 0, 1), 2);
  EXPECT_EQ(AutoDecPlacesLin(-3, 0.01, 0), 4);
  EXPECT_EQ(AutoDecPlacesLin(-2, 0, 1e6), -1);
  EXPECT_EQ(AutoDecPlacesLin(-2, 0, 0.0001), -1);
  EXPECT_EQ(AutoDecPlacesLin(-2, 0, 100), 0);
  EXPECT_EQ(AutoDecPlacesLin(3, 0, 1), 3);
  EXPECT_EQ(AutoDecPlacesLog(-2, 10, 0.01), 3);
  EXPECT_EQ(AutoDecPlacesLog(-2, 1, 1000), 0);
  EXPECT_EQ(AutoDecPlacesLog(-3, 0.01, 10), -3);
  // The exponent form's decimals: the step's decade below the range's, 1 to 7; where 7 cannot
  // tell neighbouring ticks apart, the short form.
  EXPECT_EQ(AutoExponentDecimals(2e6, 1.415e9, 1.425e9), 3);
  EXPECT_EQ(AutoExponentDecimals(-2e-6, 5 + 5e-6, 5 - 5e-6), 6);
  EXPECT_EQ(AutoExponentDecimals(1e-5, -3e-5, 3e-5), 1);
  EXPECT_EQ(AutoExponentDecimals(1e2, 1e9, 1e9 + 1e3), 7);
  EXPECT_EQ(AutoExponentDecimals(1e-6, 1e9, 1e9 + 1e-5), 1);
  EXPECT_EQ(AutoExponentDecimals(0, 1, 2), 1);
}

TEST(ScaleText, SecondsUserTextsAndInscriptions) {
  EXPECT_EQ(SecondsTickText(true, 3725.25), " 01:02:05.250");
  EXPECT_EQ(SecondsTickText(false, -90), "-00:01:30");
  // Rounded to the last unit shown, never a fourth digit of milliseconds.
  EXPECT_EQ(SecondsTickText(true, 0.9996), " 00:00:01.000");
  EXPECT_EQ(SecondsTickText(false, 3599.6), " 01:00:00");
  EXPECT_EQ(SecondsTickText(true, -0.0004), " 00:00:00.000");
  EXPECT_EQ(SecondsTickText(false, 360000), " 100:00:00");
  struct U {
    const char* text;
    Integer ix;
    const char* field;
  } user[] = {{"Mon|Tue|Wed", 1, "Mon"}, {"Mon|Tue|Wed", 2, "Tue"}, {"Mon|Tue|Wed", 0, ""},
              {"a|b|c", 7, "c"},         {"a|b|", 3, ""},           {"", 1, ""},
              {"abc", 2, "abc"}};
  for (auto u : user) EXPECT_EQ(ExtractUserText(u.text, u.ix), u.field) << u.text << u.ix;
  EXPECT_EQ(AddScaleInscription("12", "$&"), "$12");
  EXPECT_EQ(AddScaleInscription("12", "& kHz"), "12 kHz");
  EXPECT_EQ(AddScaleInscription("12", "x"), "x12");
  EXPECT_EQ(AddScaleInscription("12", "&"), "12");
  EXPECT_EQ(AddScaleInscription("", "$&"), "");
}

// ---- ticks and labels as drawn ---------------------------------------------------------------
TEST(ScaleTicks, LinearWithAndWithoutShortTicks) {
  HelperScale h;
  h.scale.SetRange(0, 100);
  h.Draw();
  ExpectNear(h.Recorded(), Steps(0, 5, 21));
  EXPECT_EQ(h.labels, (std::vector<String>{"0", "20", "40", "60", "80", "100"}));
  // Every reported point lies on the base line at the tick's pixel.
  for (size_t i = 0; i < h.ticks.size(); ++i) {
    EXPECT_EQ(h.points[i].X, 20);
    EXPECT_EQ(h.points[i].Y, h.scale.R2M(h.ticks[i]));
  }
  h.scale.SetShortTicks(false);
  h.Draw();
  ExpectNear(h.Recorded(), Steps(0, 20, 6));
  h.scale.SetRange(100, 0);
  h.Draw();
  ExpectNear(h.Recorded(), Steps(100, -20, 6));
}

TEST(ScaleTicks, ZeroTickAndDecimals) {
  HelperScale h(sctXB);
  // The middle label (the zero tick on the symmetric ranges) and the first one; neighbouring
  // labels never read alike, in the exponent form too, which carries the digits the step needs.
  struct Case {
    Double lo, hi;
    const char *middle, *first;
  } cases[] = {
      {-1, 1, "0.00", "-1.00"},
      {-200000, 200000, "0", "-200000"},
      {-5e6, 5e6, " 0.0E+00", "-4.0E+06"},  // the zero label in the form of the others
      {1.415e9, 1.425e9, " 1.420E+09", " 1.416E+09"},
      {5 - 5e-6, 5 + 5e-6, " 5.000000E+00", " 4.999996E+00"},
      {-3e-5, 3e-5, " 0.0E+00", "-3.0E-05"},
  };
  for (auto c : cases) {
    h.scale.SetRange(c.lo, c.hi);
    h.Draw();
    ASSERT_EQ(h.labels.size() % 2, 1u);
    EXPECT_EQ(h.labels[h.labels.size() / 2], c.middle) << c.lo;
    EXPECT_EQ(h.labels.front(), c.first) << c.lo;
    for (size_t i = 1; i < h.labels.size(); ++i) EXPECT_NE(h.labels[i], h.labels[i - 1]) << c.lo;
  }
  // The zero label in the user's form, whatever the span.
  h.scale.SetRange(-2e5, 3e5);
  for (const auto& [decimals, zero] : {std::pair{2, "0.00"}, {-1, " 0.0E+00"}}) {
    h.scale.SetDecPlaces(decimals);
    h.Draw();
    EXPECT_NE(std::find(h.labels.begin(), h.labels.end(), zero), h.labels.end()) << zero;
  }
  // An exponent form set by the user has one decimal where that tells the ticks apart on
  // every n-th of them; where it reads no tick right, the digits their distance needs.
  h.scale.SetRange(1.415e9, 1.425e9);
  h.scale.SetDecPlaces(-1);
  h.Draw();
  EXPECT_EQ(h.labels.front(), " 1.416E+09");
  h.scale.SetRange(1e9, 2e9);
  h.Draw();
  EXPECT_EQ(h.labels.front(), " 1.0E+09");
  h.scale.SetDecPlaces(-2);
  h.scale.SetRange(0, 2);
  h.scale.SetMinTicks(4);
  h.scale.SetDecPlaces(0);
  h.Draw();
  // Only the integral ticks keep a label.
  EXPECT_EQ(h.labels.front(), "0");
  EXPECT_EQ(h.labels.back(), "2");
  EXPECT_EQ(std::count(h.labels.begin(), h.labels.end(), ""), Integer(h.labels.size()) - 3);
  h.scale.SetRange(0, 1000);
  h.scale.SetDecPlaces(12);
  h.Draw();
  for (const String& l : h.labels) EXPECT_LE(l.size(), 14u) << l;  // "400.000000000000" cut
  // Labels of 14 characters do not fit on neighbouring ticks 200 apart: every 2nd keeps one.
  EXPECT_EQ(h.labels, (std::vector<String>{"0.000000000000", "", "400.0000000000", "",
                                           "800.0000000000", ""}));
  // Decimals set by the user that the length cannot hold are rounded away, never cut: where
  // not even the integer digits fit, the exponent form.
  std::vector<scalelabels::TShownLabel> shown;
  scalelabels::Record(h.scale, shown);
  h.scale.SetRange(1e15, 1e15 + 1000);
  h.scale.SetDecPlaces(2);
  h.Draw();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front().Text, " 1.00E+15");
  for (const auto& l : shown) EXPECT_NEAR(scalelabels::ReadBack(l.Text), l.Value, 1000) << l.Text;
  // An exponent form set by the user writes an exponent beyond two digits, not asterisks.
  shown.clear();
  h.scale.SetRange(1e150, 2e150);
  h.scale.SetDecPlaces(-1);
  h.Draw();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front().Text, " 1.0E+0150");
}

TEST(ScaleTicks, Logarithmic) {
  HelperScale h;
  h.scale.SetRange(1, 1000);
  h.scale.SetLogarithmic(true);
  h.Draw();
  ExpectNear(h.Recorded(), {1, 10, 100, 1000});
  h.scale.SetMinTicks(4);
  h.scale.SetDecPlaces(-3);
  h.Draw();
  EXPECT_EQ(h.scale.NumTicks(), 28);
  EXPECT_EQ(h.labels, (std::vector<String>{"0", "", "", "1", "", "", "2", "", "", "3"}));
  h.scale.SetRange(0.01, 10);
  h.scale.SetDecPlaces(-2);
  h.Draw();
  EXPECT_NE(std::find(h.labels.begin(), h.labels.end(), "0.5"), h.labels.end());
  h.scale.SetRange(1, 5);  // less than a decade: linear ticks
  h.scale.SetMinTicks(3);
  h.Draw();
  const std::vector<Double> r = h.Recorded();
  ASSERT_GE(r.size(), 3u);
  EXPECT_NEAR(r[1] - r[0], r[2] - r[1], 1e-9);  // evenly spaced values
}

TEST(ScaleTicks, LoopsEndWhateverTheRange) {
  // Ranges a user can set but no axis can show tick by tick: the drawing ends (a tick per
  // unit gives way to the steps of the fewest ticks), and a logarithmic axis puts no tick
  // below 1e-100 (they would all lie on its end).
  struct Case {
    const char* Name;
    Double Low, High;
    Integer MinTicks;
    bool Log;
    Integer MaxTicks;
  } cases[] = {
      {"a tick per unit over 1e20", 0, 1e20, 0, false, 30},
      {"a tick per unit beyond the values' resolution", 1e20, 1e20 + 1e6, 0, false, 30},
      {"near the largest doubles", -1.7e308, -1e308, 3, false, 100},
      {"logarithmic from the smallest double", 5e-324, 10, 3, true, 102},
      {"logarithmic over 600 decades", 1e-300, 1e300, 3, true, 401},
      {"logarithmic, the low end made 0 afterwards", 0, 10, 3, true, 103},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    HelperScale h;
    h.scale.SetMinTicks(k.MinTicks);
    h.scale.SetRange(1, 10);
    h.scale.SetLogarithmic(k.Log);
    // A logarithmic axis made in code refuses ends below its floor; a description may still
    // carry them.
    if (k.Log) h.scale.BeginLoading();
    h.scale.SetRange(k.Low, k.High);
    if (k.Log) h.scale.Loaded();
    h.Draw();
    EXPECT_LE(Integer(h.ticks.size()), k.MaxTicks);
    if (k.Log) {
      ASSERT_GT(h.ticks.size(), 0u);
      for (const Double v : h.ticks) EXPECT_GE(v, 1e-100 * 0.999999999) << v;
      // The decades go on up to the high end.
      EXPECT_GE(*std::max_element(h.ticks.begin(), h.ticks.end()), k.High * 0.999999999);
    }
  }
}

TEST(ScaleTicks, SecondsOnTimeAxes) {
  HelperScale h;
  h.scale.SetLabelType(ftTime);
  h.scale.SetRange(0, 3600);
  h.Draw();
  EXPECT_EQ(h.labels, (std::vector<String>{" 00:00:00", " 00:20:00", " 00:40:00", " 01:00:00"}));
  ExpectNear(h.Recorded(), Steps(0, 200, 19));
  h.scale.SetRange(0, 0.03);
  h.Draw();
  EXPECT_EQ(h.labels[1], " 00:00:00.010");
  h.scale.SetRange(0, 3 * 86400);  // a day per interval: numeric labels
  h.Draw();
  for (const String& l : h.labels) EXPECT_EQ(l.find(':'), String::npos) << l;
}

TEST(ScaleTicks, HorizontalLabelsStayInsideTheControl) {
  HelperScale h(sctXB);
  h.scale.SetMarginLeft(0);
  h.scale.SetMarginRight(0);
  h.scale.SetRange(0, 800000);  // labels 0 and 800000 sit on the control's edges
  h.scale.SetShowBaseLine(false);
  h.Draw();
  TCanvas* cv = h.bmp.Canvas();
  bool inkLeft = false, inkRight = false, inkNearLeft = false;
  for (int y = 330; y < 373; ++y) {  // the label rows, above the ticks
    for (int x = 0; x < 2; ++x) inkLeft |= cv->GetPixel(x, y) != clWhite;
    for (int x = 398; x < 400; ++x) inkRight |= cv->GetPixel(x, y) != clWhite;
    for (int x = 2; x < 9; ++x) inkNearLeft |= cv->GetPixel(x, y) != clWhite;
  }
  EXPECT_FALSE(inkLeft);
  EXPECT_FALSE(inkRight);
  EXPECT_TRUE(inkNearLeft);
  // A text of the label handler that is wider than the control is left out, not drawn from
  // beyond its left end.
  cv->Brush()->SetStyle(bsSolid);
  cv->Brush()->SetColor(clWhite);
  cv->FillRect(Rect(0, 0, 400, 400));
  h.scale.SetBounds(0, 0, 200, 400);
  h.scale.OnBeforeTickLabel = [](TObject*, TScaleType, Double, String& t) {
    if (!t.empty()) t = String(60, '8');
  };
  h.Draw();
  bool ink = false;
  for (int y = 330; y < 372; ++y)  // the label rows, the ticks left out
    for (int x = 0; x < 400; ++x) ink |= cv->GetPixel(x, y) != clWhite;
  EXPECT_FALSE(ink);
}

// Long labels: where they do not fit between two ticks, only every n-th tick keeps one, and
// no two run into each other; every label reads back within half the distance to its labelled
// neighbours and differs from them. Where a row names the labels, they are those.
TEST(ScaleTicks, LongLabelsNeverRunIntoEachOther) {
  struct Case {
    Double lo, hi;
    int length;
    std::vector<String> want;  // the labels drawn, when given
  } cases[] = {
      {5 - 5e-6, 5 + 5e-6, 400, {}},
      {5 - 5e-6, 5 + 5e-6, 200, {}},
      {1.415e9, 1.425e9, 200, {}},
      {1e9, 1.01e9, 150, {}},
      // 100 Hz at the hydrogen line in MHz: the fixed form with the digits the step needs.
      {1420.4057,
       1420.4058,
       400,
       {"1420.40570", "1420.40572", "1420.40574", "1420.40576", "1420.40578", "1420.40580"}},
      // Ticks 0.2 apart at 1e12 need 15 characters: only the whole numbers are labelled.
      {1e12, 1e12 + 1, 400, {"1000000000000", "1000000000001"}},
      // Labels 52 pixels wide, ticks 32 apart: every second tick.
      {1420.40, 1420.41, 200, {"1420.4000", "1420.4040", "1420.4080"}},
      // Plain ranges keep their labels.
      {0, 10, 400, {"0.0", "2.0", "4.0", "6.0", "8.0", "10.0"}},
      {1400, 1430, 400, {"1400.0", "1410.0", "1420.0", "1430.0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lo) + " .. " + std::to_string(c.hi) + " on " +
                 std::to_string(c.length));
    HelperScale h(sctXB);
    h.scale.SetBounds(0, 0, c.length, 60);
    h.scale.SetRange(c.lo, c.hi);
    std::vector<scalelabels::TShownLabel> shown;
    scalelabels::Record(h.scale, shown);
    h.Draw();
    ASSERT_GE(shown.size(), 2u);
    TCanvas* cv = h.bmp.Canvas();
    for (size_t i = 1; i < shown.size(); ++i) {
      const Integer gap = std::abs(h.scale.R2M(shown[i].Value) - h.scale.R2M(shown[i - 1].Value));
      const Integer halves = (cv->TextWidth(shown[i].Text) + cv->TextWidth(shown[i - 1].Text)) / 2;
      EXPECT_GT(gap, halves) << shown[i - 1].Text << " / " << shown[i].Text;
    }
    EXPECT_EQ(scalelabels::BrokenRule(h.scale, shown), "");
    if (c.want.empty()) continue;
    std::vector<String> texts;
    for (const auto& l : shown) texts.push_back(l.Text);
    EXPECT_EQ(texts, c.want);
  }
}

// The label rules (support_labels.h) on what the scale draws, for every kind of label:
// automatic numbers, decimals and the exponent form set by the user, logarithmic decades, dates
// and clock times, seconds, user texts; on all four sides, at several lengths, over plain,
// narrow, huge, tiny, reversed and dense ranges. Where labels do not fit on every tick they
// stand on every 2nd, 5th, 10th, ... one; an axis with ticks always shows one.
TEST(ScaleTicks, LabelsOfEveryKindKeepApartReadBackAndShow) {
  struct Range {
    const char* what;
    Double lo, hi;
    Integer minTicks = 3;
  };
  struct Kind {
    const char* name;
    bool log;
    TFigType labels;
    Integer decimals;
    const char* userText;
    std::vector<Range> ranges;
  };
  const auto day = [](Word y, Word m, Word d, Double hours = 0) {
    return EncodeDate(y, m, d) + hours / 24;
  };
  const Double noon = day(2023, 3, 15, 12);
  const Kind kinds[] = {
      {"automatic numbers",
       false,
       ftNum,
       -2,
       "",
       {
           {"plain", 0, 10},
           {"plain, dense", 0, 10, 10},
           {"plain offset", 1400, 1430},
           {"symmetric", -1, 1},
           {"symmetric, dense", -1, 1, 10},
           {"a million", 0, 1e6},
           {"hydrogen line, 100 Hz in MHz", 1420.4057, 1420.4058},
           {"hydrogen line, 10 kHz in MHz", 1420.40, 1420.41},
           {"hydrogen line, 10 kHz in MHz, dense", 1420.40, 1420.41, 10},
           {"one unit at 1e12", 1e12, 1e12 + 1},
           {"a fraction of a unit at 1e12", 1e12 + 0.2, 1e12 + 0.8},
           {"tenths at -2.5e11", -2.5e11, -2.5e11 + 0.4},
           {"a 1e-8 part of 1e20", 1e20, 1.00000001e20},
           {"Hz of the speed of light", 299792458, 299792458.5},
           {"a micro unit at 5", 5 - 5e-6, 5 + 5e-6},
           {"MJD seconds", 5.1e9, 5.1e9 + 3},
           {"huge", 1e150, 2e150},
           {"near the largest doubles", -1.7e308, -1e308},
           {"up to 1e300", 0, 1e300},
           {"tiny", 1e-150, 2e-150},
           {"tiny about zero", -3e-5, 3e-5},
           {"below the smallest normal", 0, 3e-308},
           {"negative", -1420.41, -1420.40},
           {"reversed", 1420.4058, 1420.4057},
           {"reversed plain", 10, 0},
           {"reversed, dense", 100, 0, 10},
           {"unit steps, none in the range", 0.00012, 0.00018, 0},
           {"unit steps, none below zero", -0.0004, -0.00001, 0},
           {"unit steps over 10,500 units", 0.5, 10500, 0},
           {"unit steps over a million units", 0.5, 1e6, 0},
       }},
      {"decimals set by the user",
       false,
       ftNum,
       3,
       "",
       {
           {"tenths at 1e9", 1e9, 1e9 + 1, 10},
           {"fifths at 1e9", 1e9, 1e9 + 1},
           {"plain", 0, 10},
           {"symmetric, dense", -1, 1, 10},
           {"hydrogen line, 10 kHz in MHz", 1420.40, 1420.41},
           {"reversed, dense", 100, 0, 10},
           {"unit steps, none in a zoom", 5.0002, 5.0008, 0},
           {"zero beyond a span of 1e5", -2e5, 3e5},
       }},
      {"the exponent form set by the user",
       false,
       ftNum,
       -1,
       "",
       {
           {"huge", 1e150, 2e150},
           {"huge, dense", 1e150, 2e150, 10},
           {"tiny", 1e-150, 2e-150},
           {"a million", 0, 1e6},
           {"billions, dense", 1.5e9, 2.5e9, 10},
           {"reversed", 2e150, 1e150},
           {"zero beyond a span of 1e5", -2e5, 3e5},
       }},
      {"logarithmic",
       true,
       ftNum,
       -2,
       "",
       {
           {"three decades", 1, 1000},
           {"three decades, dense", 1, 1000, 10},
           {"below 1", 0.01, 10},
           {"20 decades", 1e-20, 1},
           {"about 1", 1e-5, 1e5},
           {"from the floor", 1e-100, 1},
           {"400 decades", 1e-100, 1e300},
           {"the top decades", 1e300, 1.7e308},
           {"reversed", 1000, 1},
           {"within a decade", 1420.4057, 1420.4058},
       }},
      {"logarithmic with decimals set by the user",
       true,
       ftNum,
       3,
       "",
       {
           {"decades the decimals cannot write", 1e-6, 1e3},
           {"one decade they cannot write, unit steps", 0.0013, 0.0168, 0},
           {"20 decades", 1e-20, 1},
       }},
      {"dates and clock times",
       false,
       ftDateTime,
       -2,
       "",
       {
           {"ten seconds", noon, noon + 10.0 / 86400},
           {"ten seconds, dense", noon, noon + 10.0 / 86400, 10},
           {"a second", noon, noon + 1.0 / 86400},
           {"ten minutes", noon, noon + 10.0 / 1440},
           {"a day", day(2023, 3, 15), day(2023, 3, 16)},
           {"two and a half days", noon, noon + 2.5},
           {"two and a half days, dense", noon, noon + 2.5, 10},
           {"30 days", day(2023, 3, 15), day(2023, 4, 14)},
           {"30 days, dense", day(2023, 3, 15), day(2023, 4, 14), 10},
           {"two years", day(2023, 3, 15), day(2025, 3, 15)},
           {"two years, dense", day(2023, 3, 15), day(2025, 3, 15), 10},
           {"300 years", day(1800, 1, 1), day(2100, 1, 1)},
           {"300 years, dense", day(1800, 1, 1), day(2100, 1, 1), 10},
           {"to the calendar's end", day(9000, 1, 1), day(9999, 12, 31)},
       }},
      {"seconds as clock times",
       false,
       ftTime,
       -2,
       "",
       {
           {"a day", 0, 86400},
           {"a day, dense", 0, 86400, 10},
           {"an hour, dense", 0, 3600, 10},
           {"ten seconds at noon, dense", 43200, 43210, 10},
           {"milliseconds", 0, 0.03},
           {"reversed", 3600, 0},
           {"three days: numbers", 0, 3 * 86400},
       }},
      {"user texts",
       false,
       ftUserText,
       -2,
       "January|February|March|April|May|June|July|August|September|October|November|December",
       {
           {"months", 1, 12, 10},
           {"months, few ticks", 1, 12},
           {"reversed", 12, 1, 10},
       }},
      {"user texts on a logarithmic axis",
       true,
       ftUserText,
       -2,
       "one|ten|hundred|thousand|ten thousand|hundred thousand|million",
       {
           {"six decades", 1, 1e6},
           {"six decades, dense", 1, 1e6, 10},
       }},
  };
  const TScaleType types[] = {sctXB, sctXT, sctYL, sctYR};
  for (const Kind& k : kinds)
    for (const Range& r : k.ranges)
      for (const TScaleType type : types)
        for (const int length : {120, 200, 400, 600, 800}) {
          SCOPED_TRACE(String(k.name) + ", " + r.what + ", type " + std::to_string(type) +
                       ", length " + std::to_string(length));
          HelperScale h(type);
          const bool horizontal = type == sctXB || type == sctXT;
          h.scale.SetBounds(0, 0, horizontal ? length : 120, horizontal ? 120 : length);
          h.scale.SetRange(1, 10);
          h.scale.SetLogarithmic(k.log);
          h.scale.SetLabelType(k.labels);
          h.scale.SetDecPlaces(k.decimals);
          h.scale.SetUserTickText(k.userText);
          h.scale.SetMinTicks(r.minTicks);
          h.scale.SetRange(r.lo, r.hi);
          std::vector<scalelabels::TShownLabel> shown;
          scalelabels::Record(h.scale, shown);
          h.Draw();
          EXPECT_EQ(scalelabels::BrokenRule(h.scale, shown), "");
        }
}

// The label rules (support_labels.h) on random axes: a random range for each form of label
// (automatic numbers, decimals set by the user, the exponent form, logarithmic decades with
// any decimals, dates with any part switched off, clock times, seconds, user texts), any
// MinTicks (0 half the time), side, length, margins and font size; linear ranges anywhere
// between 1e-300 and 1e305 and, half the time, about whole numbers, up to spans far beyond
// 1e5. Each label is judged by the value and place of the tick it stands on. Besides the
// rules, nothing reaches beyond the control's end along the axis: the picture is wider than
// the control there and that part stays blank.
RC_GTEST_PROP(ScaleLabels, EveryFormOnAnyAxisKeepsTheLabelRules, ()) {
  enum { fAutomatic, fDecimals, fExponent, fLogarithmic, fDate, fTimeOfDay, fSeconds, fUser };
  const int form = *rc::gen::inRange(0, 8);
  const auto type = static_cast<TScaleType>(*rc::gen::inRange(0, 4));
  const bool horizontal = type == sctXB || type == sctXT;
  const int length = *rc::gen::inRange(40, 1001);
  const int thickness = 160;
  const int W = horizontal ? length : thickness, H = horizontal ? thickness : length;
  // m times ten to the e, m of four digits with either sign.
  const auto number = [](int FromE, int ToE) {
    const Double m = *rc::gen::inRange(-9999, 10000) / 1000.0;
    return m * std::pow(10.0, *rc::gen::inRange(FromE, ToE));
  };
  const auto magnitude = [](Double From, Double To) {  // log-uniform in From .. To
    const Double u = *rc::gen::inRange(0, 100001) / 100000.0;
    return From * std::pow(To / From, u);
  };
  bool log = false;
  TFigType labelType = ftNum;
  Integer decimals = -2;
  String userText;
  Double lo = 0, hi = 0;
  const auto linearRange = [&] {
    lo = *rc::gen::arbitrary<bool>() ? number(-300, 305) : number(-6, 7);
    const Double scale = lo != 0 ? std::fabs(lo) : std::pow(10.0, *rc::gen::inRange(-300, 300));
    hi = lo + scale * magnitude(1e-15, 1e3);
    if (!std::isfinite(hi)) hi = std::numeric_limits<Double>::max();
  };
  switch (form) {
    case fAutomatic:
      decimals = *rc::gen::element(-2, -3);
      linearRange();
      break;
    case fDecimals:
      decimals = *rc::gen::inRange(0, 9);
      linearRange();
      break;
    case fExponent:
      decimals = -1;
      linearRange();
      break;
    case fLogarithmic:
      log = true;
      decimals = *rc::gen::inRange(-3, 9);
      // Half of them within a decade among the whole numbers up to 10^4 (ticked as a linear
      // axis).
      if (*rc::gen::arbitrary<bool>()) {
        lo = magnitude(1, 1e4);
        hi = lo * magnitude(1, 10);
      } else {
        lo = magnitude(1e-100, 1e300);
        hi = std::min(lo * magnitude(1, 1e300), std::numeric_limits<Double>::max());
      }
      break;
    case fDate:
    case fTimeOfDay: {
      labelType = ftDateTime;
      lo = *rc::gen::inRange(-693593, 2958000) + *rc::gen::inRange(0, 86400) / 86400.0;
      hi = std::min(lo + (form == fDate ? magnitude(1, 14610) : magnitude(1e-5, 3)), 2958465.0);
      break;
    }
    case fSeconds:
      labelType = ftTime;
      lo = *rc::gen::inRange(-1000000, 1000000) * magnitude(1e-3, 1);
      hi = lo + magnitude(1e-3, 2e6);
      break;
    default: {
      labelType = ftUserText;
      log = *rc::gen::element(false, true);
      const int fields = *rc::gen::inRange(1, 15);
      for (int i = 0; i < fields; ++i)
        userText += (i > 0 ? "|" : "") + String(1 + i % 3, char('a' + i % 26)) + std::to_string(i);
      lo = log ? magnitude(1e-3, 1e3) : number(-3, 4);
      hi = log ? lo * magnitude(1, 1e8) : lo + magnitude(1e-3, 1e3);
    }
  }
  if (*rc::gen::inRange(0, 4) == 0) std::swap(lo, hi);
  const Integer minTicks = *rc::gen::arbitrary<bool>() ? 0 : *rc::gen::inRange(0, 21);
  const Integer fontSize = *rc::gen::inRange(6, 31);
  RC_TAG(form);

  TBitmap bmp(W + 100, H + 100);
  bmp.Canvas()->Brush()->SetColor(clWhite);
  bmp.Canvas()->FillRect(Rect(0, 0, W + 100, H + 100));
  TScale scale(nullptr, TScale::THelper{});
  scale.SetScaleType(type);
  scale.SetIsHelperComponent(true);
  scale.SetTransparent(true);
  scale.UseForeignCanvas(bmp.Canvas(), 0, 0);
  scale.SetBounds(0, 0, W, H);
  scale.Font()->SetSize(fontSize);
  const Integer marginLow = *rc::gen::inRange(0, 21), marginHigh = *rc::gen::inRange(0, 21);
  if (horizontal) {
    scale.SetMarginLeft(marginLow);
    scale.SetMarginRight(marginHigh);
  } else {
    scale.SetMarginTop(marginLow);
    scale.SetMarginBottom(marginHigh);
  }
  scale.SetRange(1, 10);
  scale.SetLogarithmic(log);
  scale.SetLabelType(labelType);
  if (labelType != ftTime) scale.SetDecPlaces(decimals);
  scale.SetUserTickText(userText);
  if (labelType == ftDateTime) {
    TDTLabel f;
    f.SetTimeFormat(static_cast<TTimeFormat>(*rc::gen::inRange(0, 3)));
    f.SetYearLength(static_cast<TYearLength>(*rc::gen::inRange(0, 3)));
    f.SetDAteOrder(static_cast<TDateOrder>(*rc::gen::inRange(0, 3)));
    f.SetMonthName(*rc::gen::element(false, true));
    f.SetDateForTime(static_cast<TDateForTime>(*rc::gen::inRange(0, 4)));
    f.SetDateSeparator('-');
    f.SetTimeSeparator(':');
    scale.SetDateFormat(&f);
    RC_LOG() << "time format " << f.TimeFormat() << ", year length " << f.YearLength()
             << ", date order " << f.DateOrder() << ", month name " << f.MonthName()
             << ", date beside times " << f.DateForTime() << "\n";
  }
  scale.SetMinTicks(minTicks);
  scale.SetRange(lo, hi);
  // Where the ticks of whole numbers are drawn (those MinTicks 0 steps by): their values on
  // each pixel along the axis.
  std::map<Integer, std::set<Double>> ticksAt;
  scale.OnScaleTickDrawn = [&](TObject*, TCanvas*, TScaleType, Double v, Integer x, Integer y) {
    if (v == std::floor(v) && std::fabs(v) < 9e15) ticksAt[horizontal ? x : y].insert(v);
  };
  std::vector<scalelabels::TShownLabel> shown;
  scalelabels::Record(scale, shown);
  scale.ForcePaint();
  RC_LOG() << std::setprecision(17) << "form " << form << ", " << lo << " .. " << hi
           << ", decimals " << decimals << ", MinTicks " << minTicks << ", type " << type << ", "
           << W << " x " << H << ", margins " << marginLow << " " << marginHigh << ", " << fontSize
           << " pt, " << scale.NumTicks() << " ticks, \"" << userText << "\"\n";
  for (const auto& l : shown) RC_LOG() << "  " << l.Value << " \"" << l.Text << "\"\n";
  const String broken = scalelabels::BrokenRule(scale, shown);
  RC_ASSERT(broken == "");
  // MinTicks 0 steps by one only where those ticks stand a pixel apart at least (on a linear
  // axis, and on a logarithmic one of less than a decade, which is ticked as one).
  if (minTicks == 0 && (!log || std::fabs(std::log10(hi / lo)) < 1))
    for (const auto& [pixel, values] : ticksAt)
      if (values.size() > 1) {
        RC_LOG() << values.size() << " ticks on pixel " << pixel << "\n";
        RC_FAIL("ticks closer than a pixel");
      }
  // Beyond the control's end along the axis the picture stays blank.
  TCanvas* cv = bmp.Canvas();
  for (Integer a = horizontal ? W : H; a < (horizontal ? W : H) + 100; ++a)
    for (Integer b = 0; b < (horizontal ? H : W); ++b) {
      const TPoint at = horizontal ? Point(a, b) : Point(b, a);
      if (cv->GetPixel(at.X, at.Y) == clWhite) continue;
      RC_LOG() << "ink at " << at.X << ", " << at.Y << "\n";
      RC_FAIL("drawn beyond the control's end");
    }
}

// ---- painting --------------------------------------------------------------------------------
TEST(ScalePainting, OpaqueScaleCopiesItsBitmapToTheForeignCanvasOffset) {
  HelperScale h(sctXB);
  h.scale.SetTransparent(false);
  h.scale.SetBounds(0, 0, 200, 60);
  h.scale.UseForeignCanvas(h.bmp.Canvas(), 10, 20);
  TCanvas* seen = nullptr;
  h.scale.OnAfterScaleRendered = [&](TObject*, TCanvas* c) { seen = c; };
  h.Draw();
  TCanvas* cv = h.bmp.Canvas();
  EXPECT_NE(seen, cv);  // drawn into its own bitmap first
  EXPECT_EQ(cv->GetPixel(9, 19), clWhite);
  EXPECT_EQ(cv->GetPixel(210, 80), clWhite);
  EXPECT_NE(cv->GetPixel(10 + 100, 20 + 5), clWhite);           // the background came along
  EXPECT_EQ(cv->GetPixel(10 + 20, 20 + 60 - 20 - 1), clBlack);  // base line start
}

TEST(ScalePainting, TransparentScaleShiftsOnlyAcrossTheAxis) {
  HelperScale h(sctYL);
  h.scale.UseForeignCanvas(h.bmp.Canvas(), 30, 50);
  TCanvas* seen = nullptr;
  h.scale.OnAfterScaleRendered = [&](TObject*, TCanvas* c) { seen = c; };
  h.scale.SetShortTicks(false);
  h.Draw();
  EXPECT_EQ(seen, h.bmp.Canvas());
  const Integer x = 30 + 20, y = h.scale.R2M(40);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(h.bmp.Canvas()->GetPixel(x + i, y), clBlack) << i;
  EXPECT_EQ(h.bmp.Canvas()->GetPixel(x + 6, y), clWhite);
}

// An axis repainted after any sequence of changes (range, size, side, margins, the form of its
// labels, its caption, its font) draws what a new axis with the same settings draws: what a
// drawing keeps for the next (the label texts' measures, the planned labels) never outlives a
// change it depends on.
RC_GTEST_PROP(ScalePainting, RepaintAfterAnyChangesEqualsANewAxis, ()) {
  constexpr int kRoom = 560;
  const auto Prepare = [](TScale& Scale, TBitmap& Bitmap) {
    Scale.SetIsHelperComponent(true);
    Scale.SetTransparent(true);
    Scale.UseForeignCanvas(Bitmap.Canvas(), 0, 0);
  };
  const auto Paint = [](TScale& Scale, TBitmap& Bitmap) {
    Bitmap.Canvas()->Brush()->SetColor(clWhite);
    Bitmap.Canvas()->FillRect(Rect(0, 0, kRoom, kRoom));
    Scale.ForcePaint();
  };
  TBitmap kept(kRoom, kRoom), fresh(kRoom, kRoom);
  kept.SetPixelFormat(pf32bit);
  fresh.SetPixelFormat(pf32bit);
  TScale scale(nullptr, TScale::THelper{});
  Prepare(scale, kept);
  scale.SetBounds(0, 0, 400, 120);
  scale.SetRange(0, 100);
  Paint(scale, kept);
  const int steps = *rc::gen::inRange(1, 13);
  for (int step = 0; step < steps; ++step) {
    const int change = *rc::gen::inRange(0, 9);
    switch (change) {
      case 0: {  // m times ten to the e, as wide as a part of it down to a billionth
        const Double low =
            *rc::gen::inRange(-9999, 10000) * std::pow(10.0, *rc::gen::inRange(-4, 6));
        const Double width =
            std::max(std::fabs(low), 1.0) * std::pow(10.0, *rc::gen::inRange(-9, 2));
        scale.SetRange(low, low + width * *rc::gen::inRange(1, 10));
        break;
      }
      case 1: {
        const bool horizontal = scale.ScaleType() == sctXB || scale.ScaleType() == sctXT;
        const int along = *rc::gen::inRange(60, kRoom), across = *rc::gen::inRange(40, 200);
        scale.SetBounds(0, 0, horizontal ? along : across, horizontal ? across : along);
        break;
      }
      case 2: scale.SetScaleType(static_cast<TScaleType>(*rc::gen::inRange(0, 4))); break;
      case 3:
        scale.SetMarginLeft(*rc::gen::inRange(0, 40));
        scale.SetMarginRight(*rc::gen::inRange(0, 40));
        scale.SetMarginTop(*rc::gen::inRange(0, 40));
        scale.SetMarginBottom(*rc::gen::inRange(0, 40));
        break;
      case 4:
        scale.Font()->SetName(
            *rc::gen::element<String>("MS Sans Serif", "Courier New", "Times New Roman"));
        scale.Font()->SetHeight(-*rc::gen::inRange(6, 25));
        scale.Font()->SetStyle(
            *rc::gen::element(TFontStyles{}, TFontStyles{fsBold}, TFontStyles{fsItalic}));
        break;
      case 5: scale.SetDecPlaces(*rc::gen::inRange(-3, 7)); break;
      case 6:
        scale.SetLabelType(*rc::gen::element(ftNum, ftNum, ftUserText, ftNoFigs));
        scale.SetUserTickText(*rc::gen::element<String>("", "a|bb|ccc", "north|south|east|west"));
        break;
      case 7:
        scale.SetScaleInscript(*rc::gen::element<String>("", "& V", "x = &", "&&"));
        scale.SetCaption(*rc::gen::element<String>("", "volts", "frequency / MHz"));
        scale.SetCaptionAlignment(*rc::gen::element(taLeftJustify, taRightJustify, taCenter));
        break;
      default:
        scale.SetMinTicks(*rc::gen::inRange(0, 11));
        scale.SetShortTicks(*rc::gen::element(false, true));
        scale.SetLogarithmic(*rc::gen::element(false, true));
    }
    RC_LOG() << "change " << change << ": " << scale.RangeLow() << " .. " << scale.RangeHigh()
             << ", type " << scale.ScaleType() << ", " << scale.Width() << " x " << scale.Height()
             << ", font " << scale.Font()->Name() << " " << scale.Font()->Height() << ", decimals "
             << scale.DecPlaces() << ", labels " << scale.LabelType() << ", log "
             << scale.Logarithmic() << "\n";
    Paint(scale, kept);
    TScale other(nullptr, TScale::THelper{});
    other.Assign(&scale);
    other.Font()->Assign(scale.Font());
    other.SetBounds(0, 0, scale.Width(), scale.Height());
    Prepare(other, fresh);
    Paint(other, fresh);
    for (int y = 0; y < kRoom; ++y)
      RC_ASSERT(std::memcmp(kept.ScanLine(y), fresh.ScanLine(y), 4 * kRoom) == 0);
  }
}

TEST(ScalePainting, AScaleOnAWindowPaintsOnceItsWindowExists) {
  TForm f(nullptr);
  f.SetBounds(0, 0, 420, 120);
  auto* s = new TScale(&f);
  s->SetParent(&f);
  s->SetBounds(0, 0, 400, 60);
  int renders = 0;
  s->OnBeforeScaleRendered = [&](TObject*, TCanvas*) { ++renders; };
  s->SetRange(0, 10);
  EXPECT_TRUE(s->SuppressPaint());
  EXPECT_EQ(renders, 0);
  f.Show();
  EXPECT_FALSE(s->SuppressPaint());
  s->SetRange(0, 50);  // a setter paints at once into the control's image
  EXPECT_EQ(renders, 1);
  EXPECT_EQ(s->Canvas()->GetPixel(20, 60 - 20 - 1), clBlack);  // base line start
  EXPECT_NE(s->Canvas()->GetPixel(100, 5), clBlack);
}

// ---- mouse -----------------------------------------------------------------------------------
TEST(ScaleMouse, RescaleVectors) {
  struct Case {
    TMouseActMode mode;
    Integer x, ax;
    Double lo, hi;
  } cases[] = {
      {maPan, 236, 200, -10, 90}, {maZoom, 160, 300, 0, 200}, {maZoomDrag, 240, 200, 5, 95}};
  for (auto c : cases) {
    Double lo = -1, hi = -1;
    EXPECT_TRUE(Rescale(c.x, 10, c.ax, 10, 400, 50, 20, 20, 20, 20, 0, 100, c.mode, sctXB, false, 0,
                        100, lo, hi));
    EXPECT_NEAR(lo, c.lo, 1e-9) << c.mode;
    EXPECT_NEAR(hi, c.hi, 1e-9) << c.mode;
  }
  Double lo = 7, hi = 8;
  EXPECT_FALSE(Rescale(236, 10, 200, 10, 400, 50, 20, 20, 20, 20, 0, 100, maNone, sctXB, false, 0,
                       100, lo, hi));
  EXPECT_EQ(lo, 7);
  // Logarithmic pan: a third of the length is one decade of 1..1000.
  EXPECT_TRUE(Rescale(140, 0, 20, 0, 400, 50, 20, 20, 20, 20, 1, 1000, maPan, sctXB, true, 1, 1000,
                      lo, hi));
  EXPECT_NEAR(lo, 0.1, 1e-12);
}

TEST(ScaleMouse, DragPansOnceInsideTheAxisArea) {
  TScale s(nullptr, TScale::THelper{});  // 400 x 400 horizontal, margins 20
  s.SetMouseAction(maPan);
  int events = 0;
  s.OnZoomPan = [&](TObject*) { ++events; };
  s.MouseMove(ssLeft, 10, 5);  // in the margin: no anchor
  s.MouseMove(ssLeft, 200, 5);
  s.MouseMove(ssLeft, 236, 5);
  EXPECT_NEAR(s.RangeLow(), -10, 1e-9);
  EXPECT_NEAR(s.RangeHigh(), 90, 1e-9);
  EXPECT_EQ(events, 1);
  s.MouseUp(mbLeft, 0, 236, 5);
  s.MouseMove(ssLeft, 100, 5);  // a new drag anchors again
  EXPECT_NEAR(s.RangeLow(), -10, 1e-9);
  s.MouseMove(0, 50, 5);  // no button: nothing
  EXPECT_EQ(events, 1);
  s.DblClick();
  EXPECT_EQ(s.MouseAction(), maZoom);
}

// ---- a picture to look at ----------------------------------------------------------------------
TEST(ScalePicture, FourScaleTypesRenderIntoAPNG) {
  const std::filesystem::path out = std::filesystem::current_path() / "charting_pictures";
  std::filesystem::create_directories(out);
  TBitmap bmp(640, 480);
  bmp.Canvas()->Brush()->SetColor(clWhite);
  bmp.Canvas()->FillRect(Rect(0, 0, 640, 480));
  struct Axis {
    TScaleType type;
    TRect at;
    Double lo, hi;
    bool log;
    TFigType labels;
    bool opaque;
  };
  const Axis axes[] = {
      {sctXB, Rect(10, 10, 630, 80), 0, 100, false, ftNum, true},
      {sctXT, Rect(10, 90, 630, 160), 1, 1000, true, ftNum, true},
      {sctYL, Rect(10, 170, 200, 470), 0, 3600, false, ftTime, true},
      // Transparent: along the axis it keeps its own pixels, so it spans the picture's height
      // and its margins place the axis beside the time scale.
      {sctYR, Rect(220, 0, 420, 480), 45000, 45010, false, ftDateTime, false},
  };
  for (const Axis& a : axes) {
    TScale s(nullptr, TScale::THelper{});
    s.SetBounds(0, 0, a.at.Right - a.at.Left, a.at.Bottom - a.at.Top);
    s.SetScaleType(a.type);
    s.SetRange(a.lo, a.hi);
    s.SetLabelType(a.labels);
    s.SetLogarithmic(a.log);
    s.SetMinTicks(a.log ? 4 : 3);
    s.SetTransparent(!a.opaque);
    s.SetIsHelperComponent(true);
    if (!a.opaque) {
      s.SetMarginTop(190);
      s.SetMarginBottom(30);
    }
    s.SetCaption(a.labels == ftDateTime ? "date (ticks later)" : "caption");
    s.UseForeignCanvas(bmp.Canvas(), a.at.Left, a.at.Top);
    s.ForcePaint();
    // Long ticks start on the base line and have their documented lengths.
    if (a.type == sctXB) {
      const Integer row = a.at.Top + s.Height() - 20 - 1, col = a.at.Left + s.R2M(40);
      for (int i = 0; i < 7; ++i) EXPECT_EQ(bmp.Canvas()->GetPixel(col, row - i), clBlack) << i;
      EXPECT_NE(bmp.Canvas()->GetPixel(col, row - 7), clBlack);
    }
    if (a.type == sctXT) {  // a short tick of the logarithmic axis, pointing down
      const Integer row = a.at.Top + 20, col = a.at.Left + s.R2M(3);
      for (int i = 0; i < 4; ++i) EXPECT_EQ(bmp.Canvas()->GetPixel(col, row + i), clBlack) << i;
      EXPECT_NE(bmp.Canvas()->GetPixel(col, row + 4), clBlack);
    }
    if (a.type == sctYL) {  // the time axis's long tick at 00:20:00, pointing right
      const Integer col = a.at.Left + 20, row = a.at.Top + s.R2M(1200);
      for (int i = 0; i < 6; ++i) EXPECT_EQ(bmp.Canvas()->GetPixel(col + i, row), clBlack) << i;
      EXPECT_NE(bmp.Canvas()->GetPixel(col + 6, row), clBlack);
    }
  }
  EXPECT_TRUE(SaveBitmapAsPNG(&bmp, (out / "scales.png").string()));
}

// Narrow ranges at large offsets, huge and logarithmic ranges on short and long horizontal
// scales, one under the other, to look at; each keeps the label rules.
TEST(ScalePicture, LabelsOfHardRangesIntoAPNG) {
  const std::filesystem::path out = std::filesystem::current_path() / "charting_pictures";
  std::filesystem::create_directories(out);
  struct Axis {
    Double lo, hi;
    bool log;
    int length;
  };
  const Axis axes[] = {
      {1420.4057, 1420.4058, false, 400},
      {1420.4057, 1420.4058, false, 200},
      {1e12, 1e12 + 1, false, 400},
      {1420.40, 1420.41, false, 200},
      {5 - 5e-6, 5 + 5e-6, false, 400},
      {-1.7e308, -1e308, false, 400},
      {1e-20, 1, true, 400},
      {1e-100, 1e300, true, 600},
  };
  TBitmap bmp(640, 60 * static_cast<int>(std::size(axes)));
  bmp.Canvas()->Brush()->SetColor(clWhite);
  bmp.Canvas()->FillRect(Rect(0, 0, bmp.Width(), bmp.Height()));
  int top = 0;
  for (const Axis& a : axes) {
    TScale s(nullptr, TScale::THelper{});
    s.SetBounds(0, 0, a.length, 60);
    s.SetRange(1, 10);
    s.SetLogarithmic(a.log);
    s.SetRange(a.lo, a.hi);
    s.SetIsHelperComponent(true);
    std::vector<scalelabels::TShownLabel> shown;
    scalelabels::Record(s, shown);
    s.UseForeignCanvas(bmp.Canvas(), 10, top);
    s.ForcePaint();
    EXPECT_EQ(scalelabels::BrokenRule(s, shown), "") << a.lo << " .. " << a.hi;
    top += 60;
  }
  EXPECT_TRUE(SaveBitmapAsPNG(&bmp, (out / "scale_labels.png").string()));
}
