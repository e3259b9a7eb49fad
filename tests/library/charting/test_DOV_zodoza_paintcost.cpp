// What a paint leaves behind while the chart bitmap's pixels are handed to the control's image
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
