// The chart's axis bookkeeping: building a chart (32 helper axes, the standard layout) and one
// change of an axis setting, which mirrors all 32 helpers, forces every layer's range and
// paints the chart once (what each step of a mouse pan costs besides the items); and one axis
// drawn with labels that must be thinned (every kind tries ever fewer labelled ticks until
// they keep apart).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "BenchSupport.h"
#include "DOV_Scale.h"
#include "DOV_zodoza.h"
#include "Forms.h"
#include "SysUtils.h"

namespace {

void CreateChart(benchmark::State& State) {
  for (auto _ : State) {
    TCustomZOdoza chart(nullptr);
    benchmark::DoNotOptimize(chart.NumItems());
  }
}
BENCHMARK(CreateChart)->Unit(benchmark::kMicrosecond);

void AxisSettingChange(benchmark::State& State) {
  TCustomZOdoza chart(nullptr);
  chart.SetBounds(0, 0, 640, 400);
  chart.SetSuppressPaint(State.range(0) == 0);
  Double high = 10;
  for (auto _ : State) {
    high = high == 10 ? 20 : 10;
    chart.Scale1X()->SetRangeHigh(high);
  }
}
// Argument: 1 with painting, 0 with painting suppressed.
BENCHMARK(AxisSettingChange)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// One helper axis 120 pixels long drawn onto a bitmap. Argument: the kind of labels (0 linear
// automatic over tenths at -2.5e11, 1 logarithmic over 400 decades, 2 dates over 30 days with
// MinTicks 10, 3 clock times over 2.5 days with MinTicks 10) and the orientation (0
// horizontal, 1 vertical).
void AxisLabels(benchmark::State& State) {
  const bool vertical = State.range(1) == 1;
  TBitmap bmp(120, 120);
  TScale scale(nullptr, TScale::THelper{});
  scale.SetScaleType(vertical ? sctYL : sctXB);
  scale.SetIsHelperComponent(true);
  scale.SetTransparent(true);
  scale.SetBounds(0, 0, 120, 120);
  scale.UseForeignCanvas(bmp.Canvas(), 0, 0);
  const Double noon = EncodeDate(2023, 3, 15) + 0.5;
  switch (State.range(0)) {
    case 0: scale.SetRange(-2.5e11, -2.5e11 + 0.4); break;
    case 1:
      scale.SetRange(1, 10);
      scale.SetLogarithmic(true);
      scale.SetRange(1e-100, 1e300);
      break;
    case 2:
      scale.SetLabelType(ftDateTime);
      scale.SetMinTicks(10);
      scale.SetRange(noon, noon + 30);
      break;
    default:
      scale.SetLabelType(ftDateTime);
      scale.SetMinTicks(10);
      scale.SetRange(noon, noon + 2.5);
  }
  for (auto _ : State) scale.ForcePaint();
}
BENCHMARK(AxisLabels)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench_support::RunToolkitBenchmarks(argc, argv); }
