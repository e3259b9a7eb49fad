// A control that shows a bitmap's pixels without copying them still shows what drawing the
// bitmap onto it would, for every bitmap and canvas state, and neither side sees the other's
// later drawing. And what a paint leaves behind while the chart bitmap's pixels are handed to the control's image
// without a copy and the next paint draws into the buffer the image showed before: after any
// run of paints, pans, zooms, appended points and cross-hair moves the chart bitmap and the
// control's image hold what a fresh chart of the same state paints at once.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "DOV_zodoza.h"
#include "ExtCtrls.h"

namespace {

enum class TStep { Append, Pan, Zoom, CrossHair, Paint };

struct TAction {
  TStep Step;
  int A, B;  // the step's two numbers (see Apply)
};

void showValue(const TAction& A, std::ostream& Os) {
  static const char* const names[] = {"Append", "Pan", "Zoom", "CrossHair", "Paint"};
  Os << names[static_cast<int>(A.Step)] << "(" << A.A << ", " << A.B << ")";
}

// Everything a chart's picture depends on here.
struct TState {
  std::vector<std::pair<Double, Double>> Points;
  Double Low = 0, High = 100;
  bool CrossOn = false;
  Double CrossX = 0, CrossY = 0;
  TCrossHMode CrossMode = chBoth;
};

void Prepare(TCustomZOdoza& c) {
  c.SetSuppressPaint(true);
  c.SetBounds(0, 0, 400, 300);
  c.SetStdLayout(rcl_X1Bottom_Y1Left);  // axes with labels on the rim: they move with a pan
  c.SetF3DRim(4);
  c.ForceRange(1, 0, 0, 100, 10);
}

void SetRange(TCustomZOdoza& c, Double Low, Double High) {
  c.SetSuppressPaint(true);
  c.Scale1X()->SetRangeLow(Low);
  c.Scale1X()->SetRangeHigh(High);
  c.SetSuppressPaint(false);  // one paint
}

void SetCross(TCustomZOdoza& c, const TState& S) {
  c.CrossHairSetup(1, clRed, S.CrossMode, psSolid, 1);
  c.CrossHairSetPos(1, S.CrossX, S.CrossY);
}

void Apply(TCustomZOdoza& c, TState& S, const TAction& A) {
  switch (A.Step) {
    case TStep::Append: {  // A points from where the last one ended, B their slope
      Double x = S.Points.empty() ? 0 : S.Points.back().first;
      Double y = S.Points.empty() ? 5 : S.Points.back().second;
      c.SetSuppressPaint(true);
      if (S.Points.empty()) c.MoveTo(x, y);
      for (int i = 0; i < A.A; ++i) {
        x += 1;
        y = std::clamp(y + (A.B - 5) * 0.3, 0.0, 10.0);
        c.DrawTo(x, y);
        S.Points.emplace_back(x, y);
      }
      c.SetSuppressPaint(false);
      c.Repaint();
      break;
    }
    case TStep::Pan: {  // A percent of the width, B its direction
      const Double shift = (S.High - S.Low) * A.A / 100.0 * (A.B % 2 == 0 ? 1 : -1);
      S.Low += shift;
      S.High += shift;
      SetRange(c, S.Low, S.High);
      break;
    }
    case TStep::Zoom: {  // in (B even) or out by 1 + A / 10
      const Double f = 1 + A.A / 10.0, mid = (S.Low + S.High) / 2;
      const Double half = (S.High - S.Low) / 2 * (A.B % 2 == 0 ? 1 / f : f);
      S.Low = mid - half;
      S.High = mid + half;
      SetRange(c, S.Low, S.High);
      break;
    }
    case TStep::CrossHair:  // on one of a few places, so that it is often set where it is
      S.CrossX = A.A % 2 * 40 + 30;
      S.CrossY = A.B % 2 * 4 + 3;
      if (S.CrossOn) {
        // A new place repaints the chart; the same place only refreshes the cross hair over
        // the kept pictures.
        c.CrossHairSetPos(1, S.CrossX, S.CrossY);
        break;
      }
      S.CrossOn = true;
      S.CrossMode = A.B % 3 == 0 ? chHoriz : A.B % 3 == 1 ? chVert : chBoth;
      SetCross(c, S);
      break;
    case TStep::Paint: c.Repaint(); break;
  }
}

// The first pixel where the two pictures differ, or "" when they are equal.
std::string FirstDifference(const std::function<TColor(int, int)>& Got,
                            const std::function<TColor(int, int)>& Want, int W, int H) {
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (Got(x, y) != Want(x, y))
        return "(" + std::to_string(x) + ", " + std::to_string(y) + ") " +
               std::to_string(Got(x, y)) + " instead of " + std::to_string(Want(x, y));
  return "";
}

}  // namespace

RC_GTEST_PROP(ChartPaintBuffers, AnyRunOfViewChangesShowsAFreshChartsPicture, ()) {
  const auto action = rc::gen::build<TAction>(
      rc::gen::set(&TAction::Step, rc::gen::element(TStep::Append, TStep::Pan, TStep::Zoom,
                                                    TStep::CrossHair, TStep::Paint)),
      rc::gen::set(&TAction::A, rc::gen::inRange(1, 40)),
      rc::gen::set(&TAction::B, rc::gen::inRange(0, 11)));
  const auto actions = *rc::gen::container<std::vector<TAction>>(action);

  TCustomZOdoza live{nullptr};
  Prepare(live);
  live.SetSuppressPaint(false);
  live.Repaint();
  TState s;
  for (const TAction& a : actions) Apply(live, s, a);

  TCustomZOdoza fresh{nullptr};
  Prepare(fresh);
  if (!s.Points.empty()) {
    fresh.MoveTo(0.0, 5.0);
    for (const auto& [x, y] : s.Points) fresh.DrawTo(x, y);
  }
  fresh.Scale1X()->SetRangeLow(s.Low);
  fresh.Scale1X()->SetRangeHigh(s.High);
  if (s.CrossOn) SetCross(fresh, s);
  fresh.SetSuppressPaint(false);
  fresh.Repaint();

  TBitmap* want = fresh.ChartBmp();
  TBitmap* got = live.ChartBmp();
  RC_ASSERT(got->Width() == want->Width());
  RC_ASSERT(got->Height() == want->Height());
  const auto wantAt = [&](int x, int y) { return want->Canvas()->GetPixel(x, y); };
  const std::string inBitmap = FirstDifference(
      [&](int x, int y) { return got->Canvas()->GetPixel(x, y); }, wantAt, want->Width(),
      want->Height());
  RC_ASSERT(inBitmap == std::string());
  const std::string onControl = FirstDifference(
      [&](int x, int y) { return live.Canvas()->GetPixel(x, y); }, wantAt, want->Width(),
      want->Height());
  RC_ASSERT(onControl == std::string());
}

// ---- a control showing a bitmap's pixels ----------------------------------------------------
namespace {

// A picture with a pixel pattern of its own, so that a copy and a shift both show.
void Pattern(TBitmap& B, int W, int H, TPixelFormat F, TColor Ground) {
  B.SetPixelFormat(F);
  B.SetSize(W, H);
  B.Canvas()->Brush()->SetColor(Ground);
  B.Canvas()->FillRect(Rect(0, 0, W, H));
  for (int y = 0; y < H; y += 3)
    for (int x = (y / 3) % 5; x < W; x += 5) B.Canvas()->SetPixel(x, y, (x * 7 + y * 13) % 256);
}

std::vector<TColor> Pixels(TCanvas* C, int W, int H) {
  std::vector<TColor> out;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) out.push_back(C->GetPixel(x, y));
  return out;
}

}  // namespace

TEST(ControlShowsBitmapPixels, ShowsWhatDrawingTheBitmapWouldAndKeepsBothApart) {
  struct Case {
    const char* Name;
    int W, H;  // the bitmap's size; the control is 40 x 30
    TPixelFormat Format;
    bool Transparent;
    TCopyMode Mode;
    bool Clip;
  };
  const Case cases[] = {
      {"same size", 40, 30, pf32bit, false, SRCCOPY, false},
      {"smaller", 25, 20, pf32bit, false, SRCCOPY, false},
      {"larger", 60, 45, pf32bit, false, SRCCOPY, false},
      {"24-bit rows", 40, 30, pf24bit, false, SRCCOPY, false},
      {"transparent", 40, 30, pf32bit, true, SRCCOPY, false},
      {"inverting copy", 40, 30, pf32bit, false, SRCINVERT, false},
      {"clipped canvas", 40, 30, pf32bit, false, SRCCOPY, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    TBitmap pic;
    Pattern(pic, k.W, k.H, k.Format, 0x406080);
    pic.SetTransparent(k.Transparent);
    const auto Prepare = [&](TPaintBox& Box) {
      Box.SetBounds(0, 0, 40, 30);
      Box.Canvas()->Brush()->SetColor(0x00FF00);
      Box.Canvas()->FillRect(Rect(0, 0, 40, 30));
      Box.Canvas()->SetCopyMode(k.Mode);
      if (k.Clip) Box.Canvas()->SetClipRect(Rect(5, 5, 30, 20));
    };
    TPaintBox shown{nullptr}, drawn{nullptr};
    Prepare(shown);
    Prepare(drawn);
    shown.ShowPixelsOf(&pic);
    drawn.Canvas()->Draw(0, 0, &pic);
    const std::vector<TColor> want = Pixels(drawn.Canvas(), 40, 30);
    EXPECT_EQ(Pixels(shown.Canvas(), 40, 30), want);
    // The image keeps the control's size.
    EXPECT_EQ(shown.Canvas()->GetPixel(40, 0), CLR_INVALID);
    EXPECT_EQ(shown.Canvas()->GetPixel(0, 30), CLR_INVALID);

    // Drawing on either side leaves the other as it was.
    const std::vector<TColor> picture = Pixels(pic.Canvas(), k.W, k.H);
    shown.Canvas()->SetCopyMode(SRCCOPY);
    shown.Canvas()->SetPixel(1, 1, 0x0000FF);
    EXPECT_EQ(Pixels(pic.Canvas(), k.W, k.H), picture);
    const std::vector<TColor> onControl = Pixels(shown.Canvas(), 40, 30);
    pic.Canvas()->SetPixel(2, 2, 0xFF00FF);
    EXPECT_EQ(Pixels(shown.Canvas(), 40, 30), onControl);

    // Taken back with its pixels kept, the bitmap holds its own picture and the control its.
    TPaintBox again{nullptr};
    again.SetBounds(0, 0, 40, 30);
    again.ShowPixelsOf(&pic);
    again.ShowPixelsOf(&pic);
    const std::vector<TColor> before = Pixels(pic.Canvas(), k.W, k.H);
    const std::vector<TColor> control = Pixels(again.Canvas(), 40, 30);
    again.ReclaimPixels(&pic, true);
    EXPECT_EQ(Pixels(pic.Canvas(), k.W, k.H), before);
    pic.Canvas()->SetPixel(3, 3, 0x00FFFF);
    EXPECT_EQ(Pixels(again.Canvas(), 40, 30), control);
  }
}
