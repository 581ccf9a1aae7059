// Cost of one swing of a tumbet on the rope: a 200-pixel rope (26 segments) swinging at 6 pixels per
// tick (seven sub-steps) and at the 16-pixel limit (seventeen), each sub-step testing every segment
// end against the terrain.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "zk/sim/rope.h"

namespace bench_rope {
namespace {

using namespace zk::sim;

class Placement : public ConstraintPlacement {
 public:
  bool place_actor(MatchActorSlot& slot, std::uint64_t, std::int32_t x, std::int32_t y) override {
    slot.movement.x = x;
    slot.movement.y = y;
    return true;
  }
};

class FreeContact : public RopeContactCheck {
 public:
  std::expected<std::uint8_t, PreparedServiceError> check_point(std::int32_t, std::int32_t) override {
    return kRopeFree;
  }
};

void BM_RopeSwingStep(benchmark::State& state) {
  auto slots = std::make_unique<ActorSlotArray>();
  slots->fill(vacant_actor_slot());
  (*slots)[3] = new_actor_slot(1, 4, 100, 960 << 16, 300 << 16);
  Placement placement;
  const ConstraintContext context{slots.get(), 3, &placement, ConstraintMode::kLive};
  if (!project_onto_constraint(context, 960 << 16, 100 << 16).value_or(false)) {
    state.SkipWithError("attach failed");
    return;
  }
  // An empty 1,920 x 696 terrain plane: every segment end is read and found clear.
  const std::uint64_t stride = 240;
  std::vector<std::uint8_t> pixels(stride * 696, 0);
  const BitPlane terrain{pixels.data(), pixels.size(), 0, 0, 1920, 696, stride, pixels.size()};
  FreeContact contact;
  // The body keeps most of its tangential speed, so the rope swings round and round over the empty
  // plane; every 4,096 swings it starts again before truncation has worn the speed away.
  const MatchActorSlot start = (*slots)[3];
  MatchActorSlot rope = start;
  const RopeSwingView view{&rope, terrain, &contact};
  RopeBody first;
  first.x = start.movement.x;
  first.y = start.movement.y;
  first.attached = 1;
  first.b = -static_cast<std::int32_t>(state.range(0) << 16);
  RopeBody body = first;
  std::uint32_t swings = 0;
  for (auto _ : state) {
    if ((++swings & 4095u) == 0) {
      rope = start;
      body = first;
    }
    std::uint32_t remaining = 0x10000;
    benchmark::DoNotOptimize(rope_swing_step(body, remaining, view));
    benchmark::DoNotOptimize(body);
  }
  if (body.a == 0) state.SkipWithError("the rope did not swing");
}
BENCHMARK(BM_RopeSwingStep)->Arg(6)->Arg(16);

}  // namespace
}  // namespace bench_rope
