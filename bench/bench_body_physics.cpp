// Cost of one body physics tick: a grenade-sized body (16 x 16 footprint) flying at 12 pixels per
// tick over a 1,920 x 696 terrain, with N other live bodies of the projectile table scattered away
// from its path. Every probe of the sweep tests every other body, so the cost grows with N; this
// shows how much before the projectile step needs a spatial index.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <expected>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/engine/body_physics.h"
#include "zk/engine/holder_profiles.h"
#include "zk/engine/projectile_record.h"
#include "zk/engine/staged_collision.h"
#include "zk/sim/random.h"

namespace bench_body_physics {
namespace {

using zk::engine::HolderFootprint;

// The view points into bytes, so bytes must not be resized after construction, and a copy of this
// struct would go on viewing the original's buffer.
struct OwnedFootprint {
  std::vector<std::uint8_t> bytes;
  zk::sim::FootprintView view{};
  explicit OwnedFootprint(std::uint16_t side) {
    const zk::sim::PlaneLayout l = *zk::sim::monochrome_plane_layout(side, side);
    bytes.assign(l.valid_len, 0xFF);
    view = zk::sim::FootprintView{
        zk::sim::BitPlane{bytes.data(), bytes.size(), 0, 0, side, side, l.stride, l.valid_len}, side, side,
        0};
  }
};

class BenchFootprints final : public zk::engine::HolderFootprints {
 public:
  HolderFootprint actor{};
  HolderFootprint stamp{};
  [[nodiscard]] const HolderFootprint* actor_footprint() const override { return &actor; }
  [[nodiscard]] const HolderFootprint* grave_footprint() const override { return nullptr; }
  // Ignores the selector, so the 3 set on each scattered body gives the same stamp as any other
  // value.
  [[nodiscard]] std::expected<HolderFootprint, zk::base::TextError> select_projectile_footprint(
      std::uint32_t) const override {
    return stamp;
  }
};

// staged keeps the address of footprints and views into terrain and body, so a World must stay
// where it was built.
struct World {
  std::vector<std::uint8_t> terrain;
  OwnedFootprint body{16};
  OwnedFootprint actor{24};
  BenchFootprints footprints;
  zk::engine::StagedCollisionContext staged;

  explicit World(std::size_t others) {
    const zk::sim::PlaneLayout tl = *zk::sim::monochrome_plane_layout(1920, 696);
    terrain.assign(tl.valid_len, 0);
    // Solid ground in the bottom 96 rows; 240 bytes of 8 pixels span the full width.
    for (std::size_t y = 600; y < 696; ++y)
      for (std::size_t b = 0; b < 240; ++b) terrain[y * tl.stride + b] = 0xFF;
    staged.terrain =
        zk::sim::BitPlane{terrain.data(), terrain.size(), 0, 0, 1920, 696, tl.stride, tl.valid_len};
    staged.body_footprint = HolderFootprint{body.view, -8, -8};
    footprints.actor = HolderFootprint{actor.view, -12, -12};
    footprints.stamp = HolderFootprint{body.view, -8, -8};
    staged.footprints = &footprints;
    for (std::size_t i = 0; i < others; ++i) {
      zk::engine::StagedBodyEntry e;
      e.index = i + 1;
      e.order = i + 1;
      // Positions are 16.16 fixed point: i = 100 gives x = 3700 % 1900 = 1800 and y = 400 + 1300 %
      // 150 = 500. y stays at or below 549, clear of the ground at row 600. The pattern repeats
      // after 5,700 entries, so the largest run puts some bodies on the same spot.
      e.x = static_cast<std::int32_t>((i * 37) % 1900) * 65536;
      e.y = static_cast<std::int32_t>(400 + (i * 13) % 150) * 65536;  // below the body's path
      e.footprint_selector = 3;
      e.category = 10;
      e.active = 1;
      staged.bodies.push_back(e);
    }
  }
};

zk::engine::ProjectileRecord flying_body() {
  zk::engine::ProjectileRecord r;
  r.body.x = 200 * 65536;
  r.body.y = 100 * 65536;
  r.body.vx = 12 * 65536;
  r.body.vy = -2 * 65536;
  r.collision_mask() = (1 << 9) | (1 << 10) | (1 << 18);
  // On the 16.16 scale 0x10000 is 1.0, 0x8000 is 0.5 and 0xE000 is 0.875.
  r.air_damping() = 0x10000;
  r.wind_factor() = 0x10000;
  r.gravity_factor() = 0x10000;
  r.wall_bounce() = 0x8000;
  r.floor_bounce() = 0x8000;
  r.friction() = 0xE000;
  return r;
}

void BM_StepPlainBody(benchmark::State& state) {
  World w(static_cast<std::size_t>(state.range(0)));
  zk::engine::BodyTickEnvironment e;
  e.gravity = 0x3000;
  e.tick = 1;
  e.water_level = 690;
  const zk::engine::ProjectileRecord start = flying_body();
  zk::sim::EngineRandom random{1};
  for (auto _ : state) {
    // The step moves the record it is given, so each iteration starts from a fresh copy; otherwise
    // the body would fly on and later iterations would time a different tick.
    zk::engine::ProjectileRecord r = start;
    benchmark::DoNotOptimize(zk::engine::step_plain_body(r, e, w.staged, random));
    benchmark::DoNotOptimize(r.body.x);
  }
}
// The run with 0 others is the base cost; the rise above it, divided by N, is the cost per body.
BENCHMARK(BM_StepPlainBody)->Arg(0)->Arg(64)->Arg(1024)->Arg(16384);

}  // namespace
}  // namespace bench_body_physics
