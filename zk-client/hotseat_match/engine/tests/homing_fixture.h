// Shared test fixture of the constructor, the homing explosion and the explosion roots: a small open
// terrain, solid footprints, the match footprints, a weapon profile table and the constructor world
// over them, and recording doubles of the closures, the fragment launch and the blast receivers.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sim_test_support.h"
#include "zk/engine/constructor_footprints.h"
#include "zk/engine/fire_children.h"
#include "zk/engine/homing_explosion.h"
#include "zk/engine/projectile_record.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/staged_collision.h"
#include "zk/engine/terrain_adapters.h"
#include "zk/sim/random.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::engine::homing_test {

using base::TextError;
using terrain_source::TerrainSource;

using sim::test::px;

inline TerrainSource open_terrain(std::uint16_t w, std::uint16_t h) {
  const auto layout = terrain::monochrome_plane_layout(w, h);
  EXPECT_TRUE(layout.has_value());
  auto source = TerrainSource::from_plane(std::vector<std::uint8_t>(layout->valid_len, 0), *layout);
  EXPECT_TRUE(source.has_value());
  return std::move(*source);
}

inline void fill_rect(TerrainSource& t, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  for (std::int32_t y = y0; y < y1; ++y) {
    for (std::int32_t x = x0; x < x1; ++x) {
      t.plane_for_change()[static_cast<std::size_t>(y) * t.layout().stride +
                           static_cast<std::size_t>(x) / 8] |= static_cast<std::uint8_t>(1u << (x % 8));
    }
  }
}

// A footprint of w x h set pixels.
struct SolidFootprint {
  std::vector<std::uint8_t> bytes;
  terrain::FootprintView view;
  SolidFootprint(std::uint16_t w, std::uint16_t h) {
    const auto layout = terrain::monochrome_plane_layout(w, h).value();
    bytes.assign(layout.valid_len, 0);
    for (std::uint32_t y = 0; y < h; ++y) {
      for (std::uint32_t x = 0; x < w; ++x) {
        bytes[y * layout.stride + x / 8] |= static_cast<std::uint8_t>(1u << (x % 8));
      }
    }
    view.plane = terrain::BitPlane{bytes.data(), bytes.size(), 0, 0, w, h, layout.stride, layout.valid_len};
    view.width = w;
    view.height = h;
  }
};

struct FakeFootprints final : MatchFootprints {
  CollisionFootprints checked{};
  std::optional<std::string> checked_failure{};
  std::array<std::optional<HolderFootprint>, 7> selectors{};

  std::expected<CollisionFootprints, TextError> checked_collision_footprints(
      const sim::ActorSlotArray&, const terrain_source::TerrainLayoutView&) const override {
    if (checked_failure) return std::unexpected(TextError(*checked_failure));
    return checked;
  }
  std::expected<HolderFootprint, TextError> select_projectile_footprint(
      std::uint32_t selector) const override {
    if (selector < selectors.size() && selectors[selector]) return *selectors[selector];
    return std::unexpected(TextError("Projectile footprint selector is unavailable."));
  }
};

// A plain bouncing weapon with a blast of `power`.
inline ProjectileWeaponProfile plain_weapon(std::uint8_t code, std::int32_t power) {
  ProjectileWeaponProfile p;
  p.code = code;
  p.own.blast_power = power;
  p.own.knock = 100;
  p.own.launch.velocity = 100;
  p.own.launch.gravity = 100;
  p.own.launch.collision_mask = 0x40000;
  return p;
}

// A cluster weapon: its own blast and `count` children of `kind`.
inline ProjectileWeaponProfile cluster_weapon(std::uint8_t code, std::int32_t kind, std::int32_t count) {
  ProjectileWeaponProfile p = plain_weapon(code, 30);
  p.child.kind = kind;
  p.child.count = count;
  p.child.section.blast_power = 20;
  p.child.section.knock = 50;
  p.child.section.launch.velocity = 100;
  p.child.section.launch.gravity = 100;
  return p;
}

// The constructor world over a 128 x 128 open terrain, an empty table and journal.
struct ConstructorFixture {
  TerrainSource terrain = open_terrain(128, 128);
  std::unique_ptr<SlotTable> slot_table = new_slot_table();
  SolidFootprint small{4, 4};
  FakeFootprints footprints;
  std::vector<ProjectileWeaponProfile> profiles;
  ProjectileTable table;
  std::uint64_t sequence = 10;
  RequestJournal journal;
  StagedCollisionContext staged;
  ConstructorWorld world;

  ConstructorFixture() {
    footprints.selectors[3] = HolderFootprint{small.view, -2, -2};
    footprints.selectors[4] = HolderFootprint{small.view, -2, -2};
    profiles.push_back(plain_weapon(1, 50));
    journal.registry = new_common_registry();
    world.table = &table;
    world.sequence = &sequence;
    world.journal = &journal;
    world.footprints = &footprints;
    world.terrain = &terrain;
    world.slots = &slot_table->slots();
    world.staged = &staged;
    bind();
  }
  // Re-binds the profile span after the profiles changed.
  void bind() { world.profiles = profiles; }
};

// The closures as a recording double: every notice and request in order, with an optional failure
// for the n-th call and a hook run at each blast.
struct RecordingClosures final : HomingClosures {
  std::vector<std::string> calls;
  std::vector<BlastNotice> blasts;
  std::vector<FireChildRequest> requests;
  std::optional<std::size_t> fail_at{};
  std::function<void()> on_blast{};

  std::expected<void, TextError> step(std::string name) {
    calls.push_back(std::move(name));
    if (fail_at && calls.size() - 1 == *fail_at) return std::unexpected(TextError("closure refused."));
    return {};
  }
  std::expected<void, TextError> blast(const BlastNotice& notice) override {
    blasts.push_back(notice);
    if (on_blast) on_blast();
    return step("blast");
  }
  std::expected<void, TextError> fire_children(const FireChildRequest& request) override {
    requests.push_back(request);
    return step("fire " + std::to_string(request.tag()));
  }
};

// Fragments thrown straight up from the position, ordinal pixels per tick apart, each drawing one
// setup word; `detonate` marks the ordinals that go off at once.
struct StraightFragments final : FragmentLauncher {
  std::vector<std::uint32_t> ordinals;
  std::vector<std::uint32_t> detonate;
  std::optional<FragmentLaunch> fragment_launch(const FragmentNotice&, std::uint32_t ordinal,
                                                std::uint32_t count, sim::FixedPair position, sim::FixedPair,
                                                sim::EngineRandomSet& random) override {
    if (ordinal > count) return std::nullopt;
    ordinals.push_back(ordinal);
    random.setup.draw();
    FragmentLaunch launch{position, {px(static_cast<std::int32_t>(ordinal)), -px(2)}, 0};
    for (const std::uint32_t d : detonate) {
      if (d == ordinal) launch.detonate = 1;
    }
    return launch;
  }
};

struct NoFlames final : FlameBlastReceiver {
  std::expected<void, TextError> flame_blast_response(ProjectileRecord&, std::size_t,
                                                      const BlastNotice&) override {
    return {};
  }
};
struct PlainBodies final : BodyBlastReceiver {
  bool skipped_by_main_pass(const ProjectileRecord&, std::size_t) const override { return false; }
  void loosen_crate(ProjectileRecord&, std::size_t) override {}
  void ignite_oil_drum(ProjectileRecord&, std::size_t) override {}
};

// A constructor fixture with an explosion context over it.
struct ExplosionFixture : ConstructorFixture {
  ActorTable actors{{}, nullptr};
  sim::EngineRandomSet random = sim::EngineRandomSet::seeded(1234);
  RecordingClosures closures;
  StraightFragments fragments;
  NoFlames flames;
  PlainBodies bodies;
  std::vector<RetainedProjectile> retained;
  HomingExplosionContext context;

  ExplosionFixture() {
    actors.slots = slot_table.get();
    context.constructor = &world;
    context.journal = &journal;
    context.actors = &actors;
    context.random = &random;
    context.closures = &closures;
    context.receivers = ProjectileBlastReceivers{&flames, &bodies};
    context.fragments = &fragments;
    context.retained = &retained;
    context.launch_power = 100;
  }

  // Builds a body of weapon `weapon` at (x, y) pixels and answers its index.
  std::size_t build(std::uint64_t weapon, std::int32_t x, std::int32_t y, std::uint8_t child = 0,
                    std::uint8_t detonate = 0) {
    ConstructorLaunch launch;
    launch.owner = sim::LaunchOwner{px(x), px(y), 0, 0, 0, 0};
    launch.child_section = child;
    launch.team = 2;
    launch.member = 3;
    launch.detonate = detonate;
    auto built = construct_strike_footprints(world, launch, weapon);
    EXPECT_TRUE(built.has_value()) << (built ? "" : built.error().message());
    return built.value_or(0);
  }
};

}  // namespace zk::engine::homing_test
