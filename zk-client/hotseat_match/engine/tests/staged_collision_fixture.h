// A staged collision context over small hand-drawn planes, shared by the tests of the collision
// probes and of the body physics tick: a 64 x 64 terrain plane, a one-pixel body footprint, a 3 x 3
// actor footprint centred on the tumbet's position, and one-pixel stamp footprints for selectors 3
// to 6 (other selectors are refused).
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "sim_test_support.h"
#include "zk/base/text_error.h"
#include "zk/engine/holder_profiles.h"
#include "zk/engine/projectile_record.h"
#include "zk/engine/staged_collision.h"

namespace zk::engine::test_doubles {

constexpr std::int32_t staged_px(std::int32_t v) {
  return v * 65536;
}
// The centre of pixel v.
constexpr std::int32_t staged_mid(std::int32_t v) {
  return v * 65536 + 0x8000;
}

// The match resources' footprints as the collision context asks for them.
class StagedFootprints final : public HolderFootprints {
 public:
  HolderFootprint actor{};
  HolderFootprint stamp{};
  bool has_actor = true;

  [[nodiscard]] const HolderFootprint* actor_footprint() const override {
    return has_actor ? &actor : nullptr;
  }
  [[nodiscard]] const HolderFootprint* grave_footprint() const override { return nullptr; }
  [[nodiscard]] std::expected<HolderFootprint, base::TextError> select_projectile_footprint(
      std::uint32_t selector) const override {
    if (selector < 3 || selector > 6) return std::unexpected(base::TextError("no such footprint"));
    return stamp;
  }
};

// Not copyable: the context's views point into the fixture's own planes.
struct StagedWorld {
  sim::test::OwnedPlane terrain = sim::test::blank_plane(64, 64);
  sim::test::OwnedPlane dot = sim::test::filled_plane(1, 1);
  sim::test::OwnedPlane square = sim::test::filled_plane(3, 3);
  StagedFootprints footprints;
  StagedCollisionContext staged;

  StagedWorld() {
    footprints.actor = HolderFootprint{square.view(), -1, -1};
    footprints.stamp = HolderFootprint{dot.view(), 0, 0};
    staged.terrain = terrain.view().plane;
    staged.body_footprint = HolderFootprint{dot.view(), 0, 0};
    staged.footprints = &footprints;
  }
  StagedWorld(const StagedWorld&) = delete;
  StagedWorld& operator=(const StagedWorld&) = delete;

  // Sets a solid terrain pixel.
  void solid(int x, int y) { terrain.set(x, y); }
  void solid_row(int y) {
    for (int x = 0; x < 64; ++x) terrain.set(x, y);
  }
  void solid_column(int x) {
    for (int y = 0; y < 64; ++y) terrain.set(x, y);
  }

  // An active tumbet row at the centre of pixel (x, y).
  StagedActorRow& tumbet(std::size_t slot, int x, int y, std::uint8_t category, std::uint32_t mode = 101) {
    StagedActorRow& row = staged.actor_rows[slot];
    row = StagedActorRow{};
    row.x = staged_mid(x);
    row.y = staged_mid(y);
    row.mode = mode;
    row.weight = 0x10000;
    row.restitution = 0x10000;
    row.category = category;
    row.state = kActorRowActive;
    return row;
  }

  // An active other body at the centre of pixel (x, y).
  StagedBodyEntry& other(std::uint64_t index, int x, int y, std::uint8_t category) {
    StagedBodyEntry e;
    e.index = index;
    e.order = index + 1000;
    e.x = staged_mid(x);
    e.y = staged_mid(y);
    e.footprint_selector = 3;
    e.category = category;
    e.active = 1;
    staged.bodies.push_back(e);
    return staged.bodies.back();
  }
};

// A live record at the centre of pixel (x, y) that collides with the terrain only, with no gravity,
// no damping and full restitution unless a test changes them.
inline ProjectileRecord staged_body(int x, int y) {
  ProjectileRecord r;
  r.body.x = staged_mid(x);
  r.body.y = staged_mid(y);
  r.collision_mask() = 1 << kTerrainContactCategory;
  r.air_damping() = 0x10000;
  r.wind_factor() = 0x10000;
  r.gravity_factor() = 0;
  r.wall_bounce() = 0x10000;
  r.floor_bounce() = 0x10000;
  r.friction() = 0x10000;
  return r;
}

}  // namespace zk::engine::test_doubles
