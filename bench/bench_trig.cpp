// Cost of the bit-exact trigonometry: the double series, the arctangent and the integer series.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "zk/sim/trig.h"

namespace bench_trig {
namespace {

void BM_AngleDirection(benchmark::State& state) {
  std::uint16_t a = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(zk::sim::angle_direction(a));
    // The step is odd and the angle wraps at 65,536, so every 16-bit angle comes up once before
    // any repeats.
    a = static_cast<std::uint16_t>(a + 4099);
  }
}
BENCHMARK(BM_AngleDirection);

void BM_DirectionAngle(benchmark::State& state) {
  std::int32_t x = 3, y = 4;
  for (auto _ : state) {
    benchmark::DoNotOptimize(zk::sim::direction_angle(x, y));
    x = x * 7 + 13;
    y = y * 11 - 5;
    // The resets keep the next products within 32 bits. x cycles through seven values, 3 to
    // 607,851; y starts at 4 but restarts at -4 after 563,679 and stays negative from then on.
    if (x > 1000000 || x < -1000000) x = 3;
    if (y > 1000000 || y < -1000000) y = -4;
  }
}
BENCHMARK(BM_DirectionAngle);

void BM_FixedSineSeries(benchmark::State& state) {
  std::int32_t a = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(zk::sim::fixed_sine_series(a));
    // Keeps the angle between 0 and 199,999, so the sum cannot overflow.
    a = (a + 4099) % 200000;
  }
}
BENCHMARK(BM_FixedSineSeries);

}  // namespace
}  // namespace bench_trig
