// Cost of one movement tick of a full match: 18 tumbets on a generated 1,920 x 696 landscape, some
// of them walking along the ground (climbing, stopping at walls and stepping off ledges) and the
// others falling through the air. One iteration is the movement tick of all 18; the argument is
// the number of walkers (9, or 1 for a turn in which only the turn's tumbet walks). The second
// benchmark adds the body motion of every tumbet after its movement tick, as a game tick does, so
// that the fallers really fall, land and stand up: walking and falling measured as a whole.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "zk/assets/asset_error.h"
#include "zk/sim/body_motion.h"
#include "zk/sim/movement_tick.h"
#include "zk/sim/sprite_ids.h"
#include "zk/terrain/terrain_pipeline.h"
#include "zk/testkit/theme_builder.h"

namespace bench_movement {
namespace {

using namespace zk::sim;

constexpr std::size_t kTumbets = 18;
constexpr std::int32_t kFootWidth = 10;
constexpr std::int32_t kFootHeight = 16;
constexpr std::int32_t kGravity = (0.15_fx).raw();

zk::terrain::TerrainBuildRequest landscape_request() {
  zk::terrain::TerrainBuildRequest request;
  request.theme = "Data/Level/Fixture";
  request.water = "Data/Water/Blue";
  request.kind = 0;
  request.shape_seed = 0x0001E240;
  request.decoration_seed = 0x0001E240u ^ 0x5A5A5A5Au;
  request.roughness_short = 50;
  request.roughness_long = 30;
  request.object_amount = 60;
  return request;
}

struct World {
  std::shared_ptr<const zk::terrain::GeneratedTerrain> terrain;
  std::vector<std::uint8_t> foot_bytes;
  MoverCollisionView view{};
};

struct Tumbets {
  std::array<MatchActorSlot, kTumbets> start{};
  std::array<std::vector<std::uint32_t>, kTumbets> inputs{};
};

// The first height, from the top, at which the tumbet stands on ground in column x.
std::int32_t ground_at(const MoverCollisionView& view, std::int32_t x) {
  for (std::int32_t y = kFootHeight; y < 690; ++y) {
    const bool here = mover_blocked_at(view, x << 16, y << 16).value_or(true);
    const bool below = mover_blocked_at(view, x << 16, (y + 1) << 16).value_or(false);
    if (!here && below) return y;
  }
  return 100;
}

std::unique_ptr<World> make_world() {
  const std::vector<std::uint8_t> archive = zk::testkit::fixture_theme_archive();
  const zk::terrain::ThemeArchiveReader reader =
      [&](std::string_view path) -> std::expected<std::vector<std::uint8_t>, zk::assets::AssetError> {
    if (path == "Data/Level/Fixture/Level.dir") return archive;
    return std::unexpected(zk::assets::AssetError::missing(std::string(path)));
  };
  auto built = zk::terrain::build_terrain(reader, landscape_request());
  if (!built) return nullptr;
  auto world = std::make_unique<World>();
  world->terrain = built->terrain;
  const zk::terrain::OneBitPlane& plane = world->terrain->terrain_plane;
  const std::uint64_t stride = zk::terrain::plane_row_bytes(plane.width);

  // A solid 10 x 16 tumbet standing on the bottom middle of its footprint.
  const std::uint64_t foot_stride = 4;
  world->foot_bytes.assign(foot_stride * kFootHeight, 0);
  for (std::int32_t r = 0; r < kFootHeight; ++r) {
    world->foot_bytes[static_cast<std::size_t>(r) * foot_stride] = 0xFF;
    world->foot_bytes[static_cast<std::size_t>(r) * foot_stride + 1] = 0x03;
  }
  FootprintView foot;
  foot.plane =
      BitPlane{world->foot_bytes.data(), world->foot_bytes.size(), 0, 0, kFootWidth, kFootHeight, foot_stride,
               world->foot_bytes.size()};
  foot.width = kFootWidth;
  foot.height = kFootHeight;

  MoverCollisionView& view = world->view;
  view.terrain = BitPlane{plane.bytes.data(), plane.bytes.size(), 0,      0,
                          plane.width,        plane.height,       stride, plane.bytes.size()};
  view.footprint = foot;
  view.offset_x = -kFootWidth / 2;
  view.offset_y = -(kFootHeight - 1);
  return world;
}

std::unique_ptr<Tumbets> make_tumbets(const World& world, std::size_t walkers) {
  const MoverCollisionView& view = world.view;
  auto tumbets = std::make_unique<Tumbets>();
  for (std::size_t i = 0; i < kTumbets; ++i) {
    const bool walker = i < walkers;
    const std::int32_t x = 60 + static_cast<std::int32_t>((i * 7) % kTumbets) * 100;
    const std::int32_t y = walker ? ground_at(view, x) : 40;
    MatchActorSlot slot = new_actor_slot(static_cast<std::uint32_t>(i / 8 + 1),
                                         static_cast<std::uint32_t>(i % 8 + 1), 100, x << 16, y << 16);
    for (std::uint32_t sprite : {kSpriteWalking, kSpriteFalling, kSpriteFastFall, kSpriteJumpWindUp,
                                 kSpriteJump, kSpriteJumpLanding, kSpriteJumpLandingHard}) {
      slot.metadata.entries[slot.metadata.count++] = MovementResource{sprite, 20 * 65536, 1, 10};
    }
    if (walker) {
      slot.movement.facing = i % 4 == 0 ? 1 : -1;
      tumbets->inputs[i] = {slot.movement.facing > 0 ? std::uint32_t{kInputWalkRight}
                                                     : std::uint32_t{kInputWalkLeft}};
    } else {
      slot.movement.mode = MovementMode::kFalling;
      slot.movement.vy = (3.0_fx).raw();
      slot.movement.vx = (0.5_fx).raw();
      slot.movement.provider.current = ProviderEntry{0, kSpriteFalling, 20 * 65536, 1, 10};
    }
    tumbets->start[i] = slot;
  }
  return tumbets;
}

void BM_MovementTick18Tumbets(benchmark::State& state) {
  static const std::unique_ptr<World> world = make_world();
  if (!world) {
    state.SkipWithError("the landscape could not be generated");
    return;
  }
  const std::unique_ptr<Tumbets> tumbets = make_tumbets(*world, static_cast<std::size_t>(state.range(0)));
  auto slots = std::make_unique<std::array<MatchActorSlot, kTumbets>>(tumbets->start);
  EngineRandom random{0x1234};
  std::uint32_t ticks = 0;
  for (auto _ : state) {
    // Every 256 ticks the walkers start again, so that the mix of walking, climbing and stopping
    // stays the same however long the benchmark runs.
    if ((++ticks & 255u) == 0) {
      state.PauseTiming();
      *slots = tumbets->start;
      state.ResumeTiming();
    }
    for (std::size_t i = 0; i < kTumbets; ++i) {
      MatchActorSlot& slot = (*slots)[i];
      // The journal takes the requests after every stage; the benchmark drops them.
      slot.request_count = 0;
      MoverCollisionView view = world->view;
      view.x = slot.movement.x;
      view.y = slot.movement.y;
      auto r = tick_tumbet_movement(slot, view, tumbets->inputs[i], &random, true, true);
      if (!r) {
        state.SkipWithError(r.error().message().c_str());
        return;
      }
    }
    benchmark::DoNotOptimize(slots->data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_MovementTick18Tumbets)->Arg(9)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_MovementAndBodyMotion18Tumbets(benchmark::State& state) {
  static const std::unique_ptr<World> world = make_world();
  if (!world) {
    state.SkipWithError("the landscape could not be generated");
    return;
  }
  const std::unique_ptr<Tumbets> tumbets = make_tumbets(*world, static_cast<std::size_t>(state.range(0)));
  // Landing and getting up show the poses that the movement tick alone never asks for.
  for (MatchActorSlot& slot : tumbets->start) {
    for (std::uint32_t sprite : {kSpriteBackflip, kSpriteJumpApex, kSpriteJumpDescent, kSpriteFlying,
                                 kSpriteLanded, kSpriteGetUp, kSpriteGetUpFast, kSpriteGetUpVoiced}) {
      slot.metadata.entries[slot.metadata.count++] = MovementResource{sprite, 20 * 65536, 1, 10};
    }
  }
  auto slots = std::make_unique<std::array<MatchActorSlot, kTumbets>>(tumbets->start);
  EngineRandom random{0x1234};
  std::uint32_t ticks = 0;
  for (auto _ : state) {
    // As above, every 256 ticks the tumbets start again: the fallers from the air, the walkers
    // from the ground.
    if ((++ticks & 255u) == 0) {
      state.PauseTiming();
      *slots = tumbets->start;
      state.ResumeTiming();
    }
    for (std::size_t i = 0; i < kTumbets; ++i) {
      MatchActorSlot& slot = (*slots)[i];
      slot.request_count = 0;
      MoverCollisionView view = world->view;
      view.x = slot.movement.x;
      view.y = slot.movement.y;
      auto r = tick_tumbet_movement(slot, view, tumbets->inputs[i], &random, true, true);
      if (!r) {
        state.SkipWithError(r.error().message().c_str());
        return;
      }
      slot.request_count = 0;
      BodyMotionWorld motion;
      motion.overlap.view = world->view;
      motion.rope.limits = RopeLimits{1, (0.1_fx).raw()};
      BodyBinding binding;
      binding.tick = ticks;
      binding.step_tick = ticks;
      binding.waterline = 800;  // below the landscape: no water in this measurement
      binding.force_y = kGravity;
      binding.slot = static_cast<std::uint32_t>(i);
      binding.context = slot.context_byte;
      auto body = step_static_terrain_body(slot, motion, BodyContactValue{}, binding, random, true);
      if (!body) {
        state.SkipWithError(body.error().message().c_str());
        return;
      }
    }
    benchmark::DoNotOptimize(slots->data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_MovementAndBodyMotion18Tumbets)->Arg(9)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_movement
