// Charts driven by a programmer's calls in any order: a plain chart and a Smith chart, each made
// in code and read from a form, take the same generated calls (range calls with valid and
// refused ends of every magnitude, axis settings, logarithmic and date labels in both orders,
// resizes, margins, 3-D rims, isometric on and off, zoom windows dragged any way). After every
// call each is judged against an exact model of what the call does to the ranges, against a
// chart made afresh in code with the final settings alone (same ranges, directions and
// pixels), and the two against each other.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

#include "DOV_smith.h"
#include "DOV_zodozaPub.h"
#include "FormLoader.h"
#include "Forms.h"

namespace {

constexpr Double kFloor = 1e-100;

template <class Base>
struct Probe : Base {
  explicit Probe(TComponent* Owner) : Base(Owner) {}
  // A zoom window from one pixel to another, with a step between.
  void Drag(int X1, int Y1, int X2, int Y2) {
    this->SetMouseAction(maZoomWind);
    this->MouseDown(mbLeft, ssLeft, X1, Y1);
    this->MouseMove(ssLeft, X1, Y1);
    this->MouseMove(ssLeft, (X1 + X2) / 2, (Y1 + Y2) / 2);
    this->MouseMove(ssLeft, X2, Y2);
    this->MouseUp(mbLeft, 0, X2, Y2);
  }
};
using TPlain = Probe<TZOdoza>;
using TSmith = Probe<TSmithChart>;

void RegisterProbes() {
  static const bool once = [] {
    RegisterToolkitClasses();
    RegisterChartingClasses();
    RegisterComponentClass("TCallsChart",
                           [](TComponent* o) -> TComponent* { return new TPlain(o); });
    RegisterComponentClass("TCallsSmith",
                           [](TComponent* o) -> TComponent* { return new TSmith(o); });
    return true;
  }();
  (void)once;
}

// What a chart shows of layers 1 and 2.
struct TState {
  std::array<Double, 8> ranges{};  // layer 1 X low, high, Y low, high; then layer 2
  std::array<Double, 4> transform{};
  bool logX = false, logY = false;
  TFigType labelX = ftNum, labelY = ftNum;
  Double minX = 0, minY = 0;
  bool operator==(const TState& o) const {
    return std::memcmp(ranges.data(), o.ranges.data(), sizeof(ranges)) == 0 &&
           std::memcmp(transform.data(), o.transform.data(), sizeof(transform)) == 0 &&
           logX == o.logX && logY == o.logY && labelX == o.labelX && labelY == o.labelY;
  }
};

TState StateOf(const TCustomZOdoza& c) {
  TState s;
  for (Integer l = 1; l <= 2; ++l) {
    const TScaleProps* x = c.GetScalePropsX(l);
    const TScaleProps* y = c.GetScalePropsY(l);
    const size_t o = static_cast<size_t>(4 * (l - 1));
    s.ranges[o] = x->RangeLow();
    s.ranges[o + 1] = x->RangeHigh();
    s.ranges[o + 2] = y->RangeLow();
    s.ranges[o + 3] = y->RangeHigh();
  }
  c.GetTransformParams(1, s.transform[0], s.transform[1], s.transform[2], s.transform[3]);
  s.logX = c.GetScalePropsX(1)->Logarithmic();
  s.logY = c.GetScalePropsY(1)->Logarithmic();
  s.labelX = c.GetScalePropsX(1)->LabelType();
  s.labelY = c.GetScalePropsY(1)->LabelType();
  s.minX = c.GetScalePropsX(1)->MinRange();
  s.minY = c.GetScalePropsY(1)->MinRange();
  return s;
}

// The same ranges but for roundings (a centre kept through ends stored as doubles moves by the
// last bits), the same kinds of axes.
bool Near(const TState& a, const TState& b) {
  for (size_t k = 0; k < a.ranges.size(); k += 2) {
    const Double span = std::fabs(a.ranges[k + 1] - a.ranges[k]);
    for (size_t e = k; e < k + 2; ++e)
      if (!(std::fabs(a.ranges[e] - b.ranges[e]) <= 1e-12 * span)) return false;
  }
  return a.logX == b.logX && a.logY == b.logY && a.labelX == b.labelX && a.labelY == b.labelY;
}

std::string Describe(const TCustomZOdoza& c) {
  std::ostringstream o;
  o.precision(17);
  const TState s = StateOf(c);
  o << "X " << s.ranges[0] << " .. " << s.ranges[1] << (s.logX ? " log" : "") << " label "
    << s.labelX << ", Y " << s.ranges[2] << " .. " << s.ranges[3] << (s.logY ? " log" : "")
    << " label " << s.labelY << ", " << c.Width() << " x " << c.Height() << " margins "
    << c.LRim() << " " << c.RRim() << " " << c.TRim() << " " << c.BRim() << " rim "
    << c.ShadowWidth() << (c.Isometric() ? " isometric" : "");
  return o.str();
}

// Values along an axis from its low end to its high end (by their logarithms on a
// logarithmic axis).
std::array<Double, 5> Probes(Double Lo, Double Hi, bool Log) {
  std::array<Double, 5> v{};
  for (size_t i = 0; i < v.size(); ++i) {
    const Double t = i / 4.0;
    v[i] = Log ? std::exp(std::log(Lo) + t * (std::log(Hi) - std::log(Lo))) : Lo + t * (Hi - Lo);
  }
  return v;
}

// What is wrong with the chart on its own: its settings against each other, its axes against
// its settings and its transform, and against a chart made afresh in code with its final
// settings. Empty when nothing is.
std::string Broken(const TCustomZOdoza& c) {
  const TState s = StateOf(c);
  for (Integer a = 0; a < 2; ++a) {
    const Double lo = s.ranges[2 * a], hi = s.ranges[2 * a + 1];
    const bool log = a == 0 ? s.logX : s.logY;
    const TFigType label = a == 0 ? s.labelX : s.labelY;
    const std::string name = a == 0 ? "X" : "Y";
    if (!std::isfinite(lo) || !std::isfinite(hi) || !std::isfinite(hi - lo) || lo == hi)
      return name + "'s ends are not a range";
    if (log && !(lo >= kFloor && hi >= kFloor)) return name + " logarithmic below the floor";
    if (log && label == ftDateTime) return name + " logarithmic with dates";
    const TScale* helper = a == 0 ? c.HelperScaleX(1) : c.HelperScaleY(1);
    if (helper->RangeLow() != lo || helper->RangeHigh() != hi)
      return name + "'s axis draws another range";
    if (helper->Logarithmic() != log) return name + "'s axis and transform differ in kind";
    // The axis draws a tick where an item of the same value lands (where the logarithms of
    // the ends differ at all in the transform's digits).
    if (log && std::fabs(hi - lo) < 1e-12 * std::min(lo, hi)) continue;
    for (const Double v : Probes(lo, hi, log)) {
      Integer px = 0, py = 0;
      c.R2M(1, a == 0 ? v : s.ranges[0], a == 0 ? s.ranges[2] : v, px, py);
      const Integer item = a == 0 ? px : py, tick = helper->R2M(v);
      if (std::abs(item - tick) > 1)
        return name + " value " + std::to_string(v) + ": item at " + std::to_string(item) +
               ", tick at " + std::to_string(tick);
    }
  }
  // A chart made afresh with these settings.
  TCustomZOdoza fresh(nullptr);
  fresh.SetBounds(0, 0, c.Width(), c.Height());
  fresh.SetLRim(c.LRim());
  fresh.SetRRim(c.RRim());
  fresh.SetTRim(c.TRim());
  fresh.SetBRim(c.BRim());
  fresh.SetF3DRim(c.ShadowWidth());
  for (Integer l = 1; l <= 2; ++l) {
    fresh.GetScalePropsX(l)->SetMinRngDiff(c.GetScalePropsX(l)->MinRange());
    fresh.GetScalePropsY(l)->SetMinRngDiff(c.GetScalePropsY(l)->MinRange());
    fresh.GetScalePropsX(l)->SetLabelType(c.GetScalePropsX(l)->LabelType());
    fresh.GetScalePropsY(l)->SetLabelType(c.GetScalePropsY(l)->LabelType());
    const size_t o = static_cast<size_t>(4 * (l - 1));
    fresh.ForceRange(l, s.ranges[o], s.ranges[o + 2], s.ranges[o + 1], s.ranges[o + 3]);
    fresh.GetScalePropsX(l)->SetLogAx(c.GetScalePropsX(l)->Logarithmic());
    fresh.GetScalePropsY(l)->SetLogAx(c.GetScalePropsY(l)->Logarithmic());
  }
  const TState f = StateOf(fresh);
  if (!(f == s)) return "a chart made afresh differs: " + Describe(fresh);
  for (const bool x : {true, false}) {
    const TScale* mine = x ? c.HelperScaleX(1) : c.HelperScaleY(1);
    const TScale* theirs = x ? fresh.HelperScaleX(1) : fresh.HelperScaleY(1);
    for (const Double v : Probes(mine->RangeLow(), mine->RangeHigh(), mine->Logarithmic()))
      if (mine->R2M(v) != theirs->R2M(v)) return "an axis draws elsewhere than a fresh one";
  }
  return {};
}

// An isometric layer 1 shows a unit as many pixels across as up (but for the roundings of its
// ends as doubles).
bool Isometric(const TCustomZOdoza& c) {
  Double kx = 0, dx = 0, ky = 0, dy = 0;
  c.GetTransformParams(1, kx, dx, ky, dy);
  Double slack = 1e-9;
  for (const TScaleProps* p :
       {static_cast<const TScaleProps*>(c.GetScalePropsX(1)),
        static_cast<const TScaleProps*>(c.GetScalePropsY(1))}) {
    const Double lo = p->RangeLow(), hi = p->RangeHigh();
    slack += 4 * std::numeric_limits<Double>::epsilon() * std::max(std::fabs(lo), std::fabs(hi)) /
             std::fabs(hi - lo);
  }
  return std::fabs(std::fabs(kx) - std::fabs(ky)) <= slack * std::fabs(kx);
}

// A value anywhere: zero, small whole numbers, any magnitude of either sign, large values about
// whole numbers, days.
Double AnyValue() {
  switch (*rc::gen::inRange(0, 6)) {
    case 0: return 0;
    case 1: return *rc::gen::inRange(-10, 101);
    case 2:
      return *rc::gen::inRange(-9999, 10000) / 1000.0 * std::pow(10.0, *rc::gen::inRange(-120, 308));
    case 3: return *rc::gen::inRange(1, 10000) * std::pow(10.0, *rc::gen::inRange(2, 12));
    case 4: return *rc::gen::inRange(1, 1000) / 100.0;
    default: return 40000 + *rc::gen::inRange(0, 20000) + *rc::gen::inRange(0, 24) / 24.0;
  }
}

struct TAxisCall {
  Double lo, hi;
};
TAxisCall AnyRange() {
  const Double lo = AnyValue();
  return {lo, *rc::gen::inRange(0, 4) == 0 ? lo : AnyValue()};
}

struct TLayout {
  int w, h, l, r, t, b, rim;
  bool iso;
};

// The chart as the form describes it.
String FormText(const char* Class, const TLayout& L, bool Smith) {
  std::ostringstream o;
  o << "object Form: TForm\n  object C: " << Class << "\n    Left = 0\n    Top = 0\n    Width = "
    << L.w << "\n    Height = " << L.h << "\n    MarginLeft = " << L.l
    << "\n    MarginRight = " << L.r << "\n    MarginTop = " << L.t << "\n    MarginBottom = " << L.b
    << "\n    ShadowWidth = " << L.rim << "\n";
  if (!Smith) o << "    Isometric = " << (L.iso ? "True" : "False") << "\n";
  o << "  end\nend\n";
  return o.str();
}

template <class T>
void LayOut(T& c, const TLayout& L, bool Smith) {
  c.SetBounds(0, 0, L.w, L.h);
  c.SetLRim(L.l);
  c.SetRRim(L.r);
  c.SetTRim(L.t);
  c.SetBRim(L.b);
  c.SetF3DRim(L.rim);
  if (!Smith) c.SetIsoMetric(L.iso);
}

}  // namespace

RC_GTEST_PROP(ChartCalls, EveryCallLeavesTheChartAsAFreshOneWithItsSettings, ()) {
  RegisterProbes();
  const bool smith = *rc::gen::arbitrary<bool>();
  const TLayout layout{*rc::gen::inRange(200, 700), *rc::gen::inRange(160, 500),
                       *rc::gen::inRange(0, 60),    *rc::gen::inRange(0, 40),
                       *rc::gen::inRange(0, 40),    *rc::gen::inRange(0, 50),
                       *rc::gen::inRange(0, 3) == 0 ? *rc::gen::inRange(1, 16) : 0,
                       smith || *rc::gen::arbitrary<bool>()};
  RC_TAG(smith ? "Smith" : "plain");
  // One chart made in code, one read from a form, with the same layout.
  std::unique_ptr<TCustomZOdoza> code;
  if (smith)
    code = std::make_unique<TSmith>(nullptr);
  else
    code = std::make_unique<TPlain>(nullptr);
  if (smith)
    LayOut(static_cast<TSmith&>(*code), layout, true);
  else
    LayOut(static_cast<TPlain&>(*code), layout, false);
  TForm form(nullptr);
  LoadDescriptionInto(&form, FormText(smith ? "TCallsSmith" : "TCallsChart", layout, smith),
                      "calls");
  auto* loaded = dynamic_cast<TCustomZOdoza*>(form.FindComponent("C"));
  RC_ASSERT(loaded != nullptr);
  TCustomZOdoza* charts[2] = {code.get(), loaded};
  RC_ASSERT(Near(StateOf(*code), StateOf(*loaded)));

  // The model: each axis's direction, and whether the chart is to be isometric now.
  int dirX = 1, dirY = 1;
  bool iso = layout.iso;

  const int steps = *rc::gen::inRange(1, 14);
  for (int step = 0; step < steps; ++step) {
    const TState before = StateOf(*code);
    enum {
      opForce,
      opSetRange,
      opSetRangeAll,
      opPropEnd,
      opLog,
      opLabel,
      opMinRange,
      opBounds,
      opMargin,
      opRim,
      opIso,
      opZoom,
      opSmithEnd,
      opCount
    };
    int op = *rc::gen::inRange(0, static_cast<int>(opCount));
    if (smith && (op == opLog || op == opLabel || op == opIso)) op = opSmithEnd;
    const bool onX = *rc::gen::arbitrary<bool>();
    const TAxisCall x = AnyRange(), y = AnyRange();
    const Double v = AnyValue();
    const bool flag = *rc::gen::arbitrary<bool>();
    const int n1 = *rc::gen::inRange(0, 1000), n2 = *rc::gen::inRange(0, 1000),
              n3 = *rc::gen::inRange(0, 1000), n4 = *rc::gen::inRange(0, 1000);
    // Before an isometric switch: whether every layer's Y plainly holds the span that makes it
    // isometric about its middle (finite ends apart, its least span and its floor with room to
    // spare), and whether some layer's Y plainly cannot.
    bool everyLayerHolds = true, someLayerCannot = false;
    const bool wasIsometric = code->Isometric();
    if (op == opIso && flag && !smith) {
      const long double w = code->Width() - code->LRim() - code->RRim() - code->ShadowWidth();
      const long double h = code->Height() - code->TRim() - code->BRim() - code->ShadowWidth();
      for (Integer l = 1; l <= kNumLayers; ++l) {
        const TScaleProps* px = code->GetScalePropsX(l);
        const TScaleProps* py = code->GetScalePropsY(l);
        const long double sx = std::fabs(static_cast<long double>(px->RangeHigh()) - px->RangeLow());
        const long double c = (static_cast<long double>(py->RangeLow()) + py->RangeHigh()) / 2;
        const long double half = sx * h / w / 2;
        const Double lo = static_cast<Double>(c - half), hi = static_cast<Double>(c + half);
        const bool apart = std::isfinite(lo) && std::isfinite(hi) && lo != hi;
        if (!(apart && 2 * half >= 1.01L * py->MinRange() &&
              (!py->Logarithmic() || lo >= 1.01 * kFloor)))
          everyLayerHolds = false;
        if (!apart || 2 * half < 0.98L * py->MinRange() || (py->Logarithmic() && lo < kFloor))
          someLayerCannot = true;
      }
    }
    std::ostringstream said;
    said.precision(17);
    bool turnX = false, turnY = false;
    for (TCustomZOdoza* c : charts) {
      TScaleProps* p = onX ? static_cast<TScaleProps*>(c->GetScalePropsX(1))
                           : static_cast<TScaleProps*>(c->GetScalePropsY(1));
      said.str("");
      switch (op) {
        case opForce:
          said << "ForceRange X " << x.lo << " .. " << x.hi << ", Y " << y.lo << " .. " << y.hi;
          c->ForceRange(1, x.lo, y.lo, x.hi, y.hi);
          break;
        case opSetRange:
        case opSetRangeAll:
          said << "SetRange(" << (op == opSetRange ? 1 : 0) << ") X " << x.lo << " .. " << x.hi
               << ", Y " << y.lo << " .. " << y.hi;
          c->SetRange(op == opSetRange ? 1 : 0, x.lo, y.lo, x.hi, y.hi);
          break;
        case opPropEnd:
          said << (onX ? "X" : "Y") << (flag ? ".SetRangeLow " : ".SetRangeHigh ") << v;
          if (flag)
            p->SetRangeLow(v);
          else
            p->SetRangeHigh(v);
          break;
        case opLog:
          said << (onX ? "X" : "Y") << ".SetLogAx " << flag;
          p->SetLogAx(flag);
          break;
        case opLabel: {
          const TFigType t = n1 % 3 == 0 ? ftNum : n1 % 3 == 1 ? ftDateTime : ftTime;
          said << (onX ? "X" : "Y") << ".SetLabelType " << t;
          p->SetLabelType(t);
          break;
        }
        case opMinRange: {
          const Double m = std::pow(10.0, n1 % 30 - 15);
          said << (onX ? "X" : "Y") << ".SetMinRngDiff " << m;
          p->SetMinRngDiff(m);
          break;
        }
        case opBounds: {
          const int w = 150 + n1 % 600, h = 120 + n2 % 400;
          said << "SetBounds " << w << " x " << h;
          c->SetBounds(0, 0, w, h);
          break;
        }
        case opMargin: {
          const int m = n2 % 60;
          said << "margin " << n1 % 4 << " = " << m;
          switch (n1 % 4) {
            case 0: c->SetLRim(m); break;
            case 1: c->SetRRim(m); break;
            case 2: c->SetTRim(m); break;
            default: c->SetBRim(m); break;
          }
          break;
        }
        case opRim:
          said << "SetF3DRim " << n1 % 20;
          c->SetF3DRim(n1 % 20);
          break;
        case opIso:
          said << "SetIsoMetric " << flag;
          c->SetIsoMetric(flag);
          break;
        case opZoom: {
          // A window inside the data area, dragged either way along either axis.
          const int w = std::max(c->Width() - c->LRim() - c->RRim() - c->ShadowWidth(), 1);
          const int h = std::max(c->Height() - c->TRim() - c->BRim() - c->ShadowWidth(), 1);
          const int ax = c->LRim() + n1 % w, ay = c->TRim() + n2 % h;
          int bx = c->LRim() + n3 % w, by = c->TRim() + n4 % h;
          if (bx == ax) bx = ax + (ax + 1 < c->LRim() + w ? 1 : -1);
          if (by == ay) by = ay + (ay + 1 < c->TRim() + h ? 1 : -1);
          said << "zoom window " << ax << ", " << ay << " to " << bx << ", " << by;
          turnX = bx < ax;
          turnY = by < ay;
          if (smith)
            static_cast<TSmith*>(c)->Drag(ax, ay, bx, by);
          else
            static_cast<TPlain*>(c)->Drag(ax, ay, bx, by);
          break;
        }
        default:
          if (!smith) {
            said << "SetChartCaption";
            c->SetChartCaption("x");
            break;
          }
          auto* s = static_cast<TSmithChart*>(c);
          said << "Smith end " << n1 % 4 << " = " << v;
          switch (n1 % 4) {
            case 0: s->SetRangeXLow(v); break;
            case 1: s->SetRangeXHigh(v); break;
            case 2: s->SetRangeYLow(v); break;
            default: s->CentezOdoza(); break;
          }
          break;
      }
    }
    RC_LOG() << said.str() << "\n  " << Describe(*code) << "\n";
    const TState after = StateOf(*code);
    const bool changed = !(after == before);

    // Each chart right on its own, and the one read from a form as the one made in code.
    for (TCustomZOdoza* c : charts) {
      const std::string broken = Broken(*c);
      if (!broken.empty()) RC_FAIL((c == loaded ? "read from a form: " : "made in code: ") + broken);
    }
    if (!Near(StateOf(*loaded), after)) RC_FAIL("read from a form: " + Describe(*loaded));

    // The model of the range calls: refused whole, or the ends as given.
    const auto Planned = [&](const TAxisCall& a, bool log, Double minRange) {
      // 1: taken as given, 0: refused, -1: either.
      if (!std::isfinite(a.lo) || !std::isfinite(a.hi) || !std::isfinite(a.hi - a.lo)) return 0;
      if (log && std::min(a.lo, a.hi) < kFloor) return 0;
      if (a.lo == a.hi) return -1;
      return std::fabs(a.hi - a.lo) >= minRange ? 1 : -1;
    };
    if (op == opForce || op == opSetRange || op == opSetRangeAll) {
      const bool widen = op != opForce;
      // SetRange on an isometric chart takes Y's middle alone.
      const bool yFromMiddle = widen && (smith || code->Isometric());
      const int px = Planned(x, before.logX, before.minX);
      const int py = yFromMiddle ? (std::isfinite(y.lo + y.hi) ? -1 : 0)
                                 : Planned(y, before.logY, before.minY);
      // X as given, or, from equal ends, widened about them to a span they hold.
      const auto Took = [&](const TAxisCall& a, Double lo, Double hi) {
        if (a.lo != a.hi) return lo == a.lo && hi == a.hi;
        return widen && lo < hi && lo <= a.lo && a.lo <= hi;
      };
      if (px == 0 || py == 0) {
        if (changed) RC_FAIL("a refused range call changed the chart");
      } else if (changed) {
        if (!Took(x, after.ranges[0], after.ranges[1])) RC_FAIL("X is not the range given");
        if (op == opSetRangeAll && !Took(x, after.ranges[4], after.ranges[5]))
          RC_FAIL("layer 2's X is not the range given");
        const bool yRecentred = smith || (code->Isometric() && op != opForce);
        if (!yRecentred && !Took(y, after.ranges[2], after.ranges[3]))
          RC_FAIL("Y is not the range given");
        // (Equal ends on a logarithmic axis are widened by a factor first, off their middle.)
        if (yRecentred && !(before.logY && y.lo == y.hi)) {
          const Double c = (after.ranges[2] + after.ranges[3]) / 2, want = (y.lo + y.hi) / 2;
          const Double slack = 1e-9 * std::fabs(after.ranges[3] - after.ranges[2]) +
                               4 * std::numeric_limits<Double>::epsilon() * std::fabs(want);
          if (!(std::fabs(c - want) <= slack))
            RC_FAIL("Y is not centred on the range given");
        }
        dirX = x.hi < x.lo ? -1 : 1;
        dirY = y.hi < y.lo ? -1 : 1;
        iso = smith || (op != opForce && code->Isometric());
      } else if (widen ? px == 1 && py == 1 && !code->Isometric() && !smith
                       : px == 1 && py == 1) {
        if (!(after.ranges[0] == x.lo && after.ranges[1] == x.hi))
          RC_FAIL("a range call that must be taken was refused");
      }
      // Equal ends of ordinary magnitude on a linear axis are always widened (to the range the
      // axis may have shown already).
      if (widen && !changed && !code->Isometric() && !smith && x.lo == x.hi && std::fabs(x.lo) < 1e300 &&
          !before.logX && py == 1 && !Took(x, after.ranges[0], after.ranges[1]))
        RC_FAIL("equal ends were not widened");
    } else if (op == opPropEnd || op == opSmithEnd) {
      dirX = after.ranges[1] < after.ranges[0] ? -1 : 1;
      dirY = after.ranges[3] < after.ranges[2] ? -1 : 1;
      if (!smith) iso = false;
    } else if (op == opZoom) {
      // A window drawn right to left or bottom to top turns that axis round.
      if (changed) {
        dirX *= turnX ? -1 : 1;
        dirY *= turnY ? -1 : 1;
      }
    } else if (op == opLog) {
      const bool allowed = !flag || (std::min(before.ranges[onX ? 0 : 2], before.ranges[onX ? 1 : 3]) >=
                                         kFloor &&
                                     (onX ? before.labelX : before.labelY) != ftDateTime);
      if (!allowed && changed) RC_FAIL("a refused logarithmic switch changed the chart");
      if (allowed && (onX ? after.logX : after.logY) != flag)
        RC_FAIL("an allowed logarithmic switch was refused");
    } else if (op == opIso) {
      // Taken where every layer's Y can be made isometric, refused where one cannot.
      if (flag && !smith && everyLayerHolds && !code->Isometric())
        RC_FAIL("an isometric switch every layer can take was refused");
      if (flag && !smith && someLayerCannot && !wasIsometric && code->Isometric())
        RC_FAIL("an isometric switch a layer cannot take was taken");
      iso = flag && (smith || code->Isometric());
    } else if (op == opBounds || op == opMargin || op == opRim) {
      iso = smith || code->Isometric();  // recentred on the new data area
    } else if (op == opMinRange && changed && !smith) {
      iso = false;
    }
    // Each axis keeps its direction but where a call gave it another.
    if ((after.ranges[1] < after.ranges[0] ? -1 : 1) != dirX) RC_FAIL("X turned round");
    if ((after.ranges[3] < after.ranges[2] ? -1 : 1) != dirY) RC_FAIL("Y turned round");
    // An isometric chart stays so (where its axes are linear and its Y can hold the span).
    if ((smith || iso) && !after.logX && !after.logY) {
      const long double sx = std::fabs(static_cast<long double>(after.ranges[1]) - after.ranges[0]);
      const Integer w = code->Width() - code->LRim() - code->RRim() - code->ShadowWidth();
      const Integer h = code->Height() - code->TRim() - code->BRim() - code->ShadowWidth();
      const long double c = (static_cast<long double>(after.ranges[2]) + after.ranges[3]) / 2;
      const long double half = sx * h / w / 2;
      const bool holds = std::isfinite(static_cast<Double>(c + half)) &&
                         static_cast<Double>(c + half) != static_cast<Double>(c - half) &&
                         2 * half >= after.minY;
      if (holds && !Isometric(*code)) RC_FAIL("no longer isometric");
      // A plain chart that could not be made so is not made so by later calls of other kinds.
      if (!holds && !smith) iso = false;
    }
  }
}

// The calls the property found first, each on a chart made in code as a programmer makes it.
TEST(ChartCalls, RefusedHalvesDatesOnLogarithmicAxesResizesAndEqualEndsOfLargeValues) {
  const auto Fresh = [] {
    auto c = std::make_unique<TPlain>(nullptr);
    c->SetBounds(0, 0, 400, 300);
    return c;
  };
  {
    SCOPED_TRACE("an end a logarithmic axis refuses refuses the call");
    auto c = Fresh();
    c->ForceRange(1, 10, 0, 100, 1);
    c->GetScalePropsX(1)->SetLogAx(true);
    ASSERT_TRUE(c->GetScalePropsX(1)->Logarithmic());
    const TState before = StateOf(*c);
    c->ForceRange(1, -1, 0, 5, 10);
    c->SetRange(1, -1, 0, 5, 10);
    c->ForceRange(1, -1, 0, 10, 10);
    c->SetRange(0, -5, 0, 50, 10);
    EXPECT_TRUE(StateOf(*c) == before) << Describe(*c);
  }
  {
    SCOPED_TRACE("dates refuse a logarithmic axis");
    auto c = Fresh();
    c->ForceRange(1, 10, 0, 1000, 1);
    c->GetScalePropsX(1)->SetLabelType(ftDateTime);
    c->GetScalePropsX(1)->SetLogAx(true);
    EXPECT_FALSE(c->GetScalePropsX(1)->Logarithmic());
    EXPECT_EQ(Broken(*c), "");
  }
  {
    SCOPED_TRACE("an isometric span a logarithmic Y cannot take refuses isometry");
    auto c = Fresh();
    c->ForceRange(1, 0, 1, 1000, 10);
    c->GetScalePropsY(1)->SetLogAx(true);
    ASSERT_TRUE(c->GetScalePropsY(1)->Logarithmic());
    const TState before = StateOf(*c);
    c->SetIsoMetric(true);  // Y would need about 5.5 -+ 370
    EXPECT_FALSE(c->Isometric());
    EXPECT_TRUE(StateOf(*c) == before) << Describe(*c);
    c->ForceRange(1, 0, 1000, 10, 1010);  // a span it takes: taken, around the same middle
    c->SetIsoMetric(true);
    EXPECT_TRUE(c->Isometric());
    EXPECT_NEAR(c->GetScalePropsY(1)->Center(), 1005, 1e-9);
    EXPECT_LT(c->GetScalePropsY(1)->RangeHigh() - c->GetScalePropsY(1)->RangeLow(), 10);
    EXPECT_EQ(Broken(*c), "");
  }
  {
    SCOPED_TRACE("a resize a logarithmic Y cannot follow ends isometry");
    auto c = Fresh();
    c->ForceRange(1, 0, 1, 10, 10);
    c->GetScalePropsY(1)->SetLogAx(true);
    c->SetIsoMetric(true);  // Y about 5.5 -+ 3.7: taken
    ASSERT_TRUE(c->Isometric());
    c->ForceRange(1, 0, 1, 1000, 10);  // X widened on its own: the chart keeps its setting
    c->SetBounds(0, 0, 500, 300);      // Y would need about 5.5 -+ 300
    EXPECT_FALSE(c->Isometric());
    c->GetScalePropsY(1)->SetLogAx(false);  // no longer held back, but no longer isometric
    c->SetBounds(0, 0, 400, 300);
    EXPECT_FALSE(c->Isometric());
    EXPECT_NEAR(c->GetScalePropsY(1)->RangeHigh(), 10, 1e-12);
    EXPECT_EQ(Broken(*c), "");
  }
  {
    SCOPED_TRACE("a resize keeps an isometric chart's directions");
    auto c = Fresh();
    c->ForceRange(1, 10, 8, 0, 2);  // both axes reversed
    c->SetIsoMetric(true);
    c->SetF3DRim(12);
    c->SetBounds(0, 0, 401, 300);
    EXPECT_GT(c->GetScalePropsX(1)->RangeLow(), c->GetScalePropsX(1)->RangeHigh());
    EXPECT_GT(c->GetScalePropsY(1)->RangeLow(), c->GetScalePropsY(1)->RangeHigh());
    EXPECT_NEAR(c->GetScalePropsY(1)->Center(), 5, 1e-12);
    EXPECT_TRUE(Isometric(*c));
    EXPECT_EQ(Broken(*c), "");
  }
  for (const Double y : {5.0, 1e5, 7e5, 1.42e9, 1e15}) {
    SCOPED_TRACE("equal ends at " + std::to_string(y));
    auto c = Fresh();
    c->SetRange(1, 0, y, 10, y);
    EXPECT_LT(c->GetScalePropsY(1)->RangeLow(), y);
    EXPECT_GT(c->GetScalePropsY(1)->RangeHigh(), y);
    EXPECT_EQ(c->GetScalePropsX(1)->RangeHigh(), 10);
    EXPECT_EQ(Broken(*c), "");
  }
}
