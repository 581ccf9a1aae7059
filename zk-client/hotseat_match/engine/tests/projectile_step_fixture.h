// A small world for the projectile step and its contact rules: the hand-drawn staged collision
// context of staged_collision_fixture.h, a projectile table, the graves, the journal over a slot
// table, the pending velocities, a weapon list and doubles of the actor push velocities and of the
// animal host's move.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "staged_collision_fixture.h"
#include "zk/engine/contact_rules.h"
#include "zk/engine/projectile_step.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/staged_collision.h"
#include "zk/sim/random.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::engine::test_doubles {

// The actor slots' pending push velocities, kept beside the slots.
class PushVelocities final : public ActorPushVelocities {
 public:
  std::array<std::array<std::int32_t, 2>, kStagedActorRows> velocity{};
  std::array<std::uint8_t, kStagedActorRows> flag{};
  std::size_t stores = 0;
  [[nodiscard]] std::array<std::int32_t, 2> pending_push_velocity(std::size_t slot) const override {
    return velocity[slot];
  }
  void store_push_velocity(std::size_t slot, std::int32_t vx, std::int32_t vy) override {
    velocity[slot] = {vx, vy};
    flag[slot] = 1;
    ++stores;
  }
};

// The animal host's move as the animal host describes it: re-mark the initial overlaps, probe, move
// when free and clear the rest flag.
class AnimalMoves final : public AnimalMoveHost {
 public:
  std::size_t calls = 0;
  [[nodiscard]] std::expected<bool, base::TextError> animal_try_move(sim::PhysicalBody& body,
                                                                     StagedCollisionContext& staged,
                                                                     std::int32_t x,
                                                                     std::int32_t y) override {
    ++calls;
    if (!mark_initial_overlaps(staged, body))
      return std::unexpected(base::TextError("infallible checked registry contacts"));
    const auto probe = staged_collision_overlap(staged, body, x, y);
    if (!probe) return std::unexpected(base::TextError(probe.error().message()));
    if (probe->has_value()) return false;
    body.x = x;
    body.y = y;
    body.sleeping = 0;
    return true;
  }
};

// Weapon list entries: the index of each weapon number used by the tests.
inline constexpr std::uint64_t kPsGrenade = 0;
inline constexpr std::uint64_t kPsHolyGrenade = 1;
inline constexpr std::uint64_t kPsBazooka = 2;
inline constexpr std::uint64_t kPsMingVase = 3;
inline constexpr std::uint64_t kPsSheep = 4;
inline constexpr std::uint64_t kPsAirStrike = 5;
inline constexpr std::uint64_t kPsSheepStrike = 6;

struct PsWorld {
  StagedWorld w;
  ProjectileTable table;
  GraveTable graves = vacant_grave_table();
  std::unique_ptr<SlotTable> slots = new_slot_table();
  RequestJournal journal;
  ActorTable actors;
  PendingVelocityList pending;
  PushVelocities pushes;
  AnimalMoves animals;
  std::vector<weapons::ConfiguredWeapon> descriptors;
  std::vector<ProjectileWeaponWords> words;
  sim::EngineRandom random{7};

  PsWorld() {
    actors.slots = slots.get();
    const std::array<std::uint8_t, 7> ids{5, 34, 1, 38, 19, 21, 39};
    for (const std::uint8_t id : ids) {
      weapons::ConfiguredWeapon weapon;
      weapon.id = id;
      descriptors.push_back(weapon);
      ProjectileWeaponWords extra;
      extra.launch_class = 3;
      words.push_back(extra);
    }
    descriptors[kPsSheep].animal.secondary_requires_rest = 0;
    words[kPsSheep].animal_trigger_mask = 1u << 9;
    descriptors[kPsAirStrike].strike.payload.tag = 0;
    descriptors[kPsSheepStrike].strike.payload.tag = 2;
  }
  PsWorld(const PsWorld&) = delete;
  PsWorld& operator=(const PsWorld&) = delete;

  // A record in slot `index` (the table grows with vacant records up to it).
  ProjectileRecord& put(std::size_t index, const ProjectileRecord& record) {
    while (table.size() <= index) table.push_back(vacant_projectile_record());
    table[index] = record;
    table[index].order = index + 1;
    return table[index];
  }

  ProjectileStepContext context() {
    ProjectileStepContext c;
    c.gravity = 0;
    c.wind = 0;
    c.water_level = 60;
    c.tick = 1;
    c.random = &random;
    c.projectiles = &table;
    c.graves = &graves;
    c.staged = &w.staged;
    c.pending = &pending;
    c.footprints = &w.footprints;
    c.journal = &journal;
    c.actors = &actors;
    c.pushes = &pushes;
    c.descriptors = descriptors;
    c.weapon_words = words;
    c.animals = &animals;
    return c;
  }

  // The context of one kind tick of slot `index`, with `random` as the working state.
  KindTickContext kind_context(std::size_t index, sim::EngineRandom& working) {
    KindTickContext k;
    k.environment = BodyTickEnvironment{0, 0, 1, static_cast<std::uint32_t>(index), 60};
    k.staged = &w.staged;
    k.random = &working;
    k.match_random = &random;
    k.journal = &journal;
    k.actors = &actors;
    k.descriptors = descriptors;
    k.weapon_words = words;
    k.index = index;
    k.animals = &animals;
    return k;
  }
};

// A world projectile of kind 1 at the centre of pixel (x, y).
inline ProjectileRecord ps_world_body(int x, int y, std::int32_t kind = 1) {
  ProjectileRecord r = staged_body(x, y);
  r.world.present = kind;
  return r;
}

// A weapon projectile (not a world object) of weapon list entry `weapon`.
inline ProjectileRecord ps_weapon_body(int x, int y, std::uint64_t weapon) {
  ProjectileRecord r = staged_body(x, y);
  r.weapon = weapon;
  return r;
}

// The five words of a journaled cue payload.
inline std::array<std::uint32_t, 5> ps_cue_words(const EntityEffect& effect) {
  std::array<std::uint32_t, 5> words{};
  for (std::size_t i = 0; i < 5; ++i) {
    words[i] = static_cast<std::uint32_t>(effect.payload[4 * i]) |
               (static_cast<std::uint32_t>(effect.payload[4 * i + 1]) << 8) |
               (static_cast<std::uint32_t>(effect.payload[4 * i + 2]) << 16) |
               (static_cast<std::uint32_t>(effect.payload[4 * i + 3]) << 24);
  }
  return words;
}

}  // namespace zk::engine::test_doubles
