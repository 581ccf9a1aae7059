// The world of the melee tests: one tumbet (slot 9, team 2 member 2) whose turn it is, on a blank
// 2,000 x 700 landscape, with the five melee weapons, a firearm and a digging tool in the weapon
// list. The neighbouring parts (sprites and idle poses, explosions, hit routines and the fireball
// launcher) are recording doubles.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim_test_support.h"
#include "zk/engine/actor_access.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/explosion_at_point.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/melee_attack.h"
#include "zk/engine/melee_host.h"
#include "zk/engine/melee_strike.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/terrain_changes.h"
#include "zk/sim/effect_sprite.h"
#include "zk/sim/random.h"
#include "zk/sim/roster.h"
#include "zk/sim/terrain_tools.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::engine::melee_test {

using base::TextError;
using sim::FixedPair;
using sim::MovementMode;
using sim::ProviderEntry;

using sim::test::px;

// Slots are numbered by team in blocks of eight, both counted from 1: (2 - 1) * 8 + (2 - 1) = 9.
// add_actor does the reverse calculation.
constexpr std::uint64_t kSlot = 9;  // team 2, member 2
// The common refusal for a slot that is vacant or outside the table, compared in both test files.
constexpr std::string_view kSlotText = "movement session: invalid match actor slot";

// Weapon list indexes.
constexpr std::uint64_t kFirePunch = 0;
// These are positions in the `weapons` vector, not weapon ids, so they have to follow the order of
// the push_back calls in the fixture's constructor. The Bat, for example, is index 4 but has id
// 28.
constexpr std::uint64_t kZorudiVado = 1;
constexpr std::uint64_t kKamikaze = 2;
constexpr std::uint64_t kProd = 3;
constexpr std::uint64_t kBat = 4;
constexpr std::uint64_t kShotgun = 5;
// The last index in the list; anything from 7 up is an invalid selection.
constexpr std::uint64_t kDrill = 6;

// Answers sprite lookups with made-up entries and remembers them, so a test can tell which poses a
// step has bound and in what order. The remaining services succeed without doing anything.
class MeleeSprites : public ActorModeServices {
 public:
  std::vector<std::uint32_t> sprites;  // every sprite looked up
  // Runs parallel to `sprites`: phases[i] is the phase asked for with sprites[i].
  std::vector<std::int32_t> phases;
  // Sprites put in here fail their lookup, which lets a test check that a failed lookup leaves the
  // actor alone.
  std::vector<std::uint32_t> refused;
  std::expected<ProviderEntry, TextError> lookup_match_sprite(std::uint32_t sprite, std::int32_t phase) override {
    // Checked before recording, so a refused sprite does not appear in `sprites`.
    if (std::ranges::find(refused, sprite) != refused.end()) {
      return std::unexpected(TextError("Match sprite " + std::to_string(sprite)));
    }
    sprites.push_back(sprite);
    phases.push_back(phase);
    // The entry carries the requested sprite number back, so the bound pose can be recognised. Its
    // phase 0x10000 is the one place() uses for a finished animation, which means a freshly bound
    // pose does not hold up the next step.
    return ProviderEntry{0, sprite, 0x10000, 0, 4};
  }
  std::expected<IdlePose, TextError> actor_idle_pose(const sim::MatchActorSlot&, std::uint64_t) override {
    IdlePose pose;
    // Sprite 77 is a marker: finding it on an actor shows that its pose came from this service and
    // not from a sprite lookup.
    pose.items.push_back(ProviderEntry{0, 77, 0x10000, 0, 4});
    return pose;
  }
  std::expected<void, TextError> release_terrain_binding(ModeContext&, ActorTable&, std::uint64_t) override {
    return {};
  }
  std::expected<void, TextError> detach_held_actor(ModeContext&, ActorTable&, std::uint64_t) override { return {}; }
  std::expected<void, TextError> complete_attached_tool(ModeContext&, ActorTable&, std::uint64_t, std::int32_t,
                                                        std::int32_t) override {
    return {};
  }
  std::expected<std::uint32_t, TextError> admitted_strike_target(ModeContext&, std::uint64_t) override { return 0u; }
  std::expected<void, TextError> register_strike_carrier(ModeContext&, ActorTable&, std::uint64_t, std::int32_t,
                                                         std::uint32_t, std::uint32_t) override {
    return {};
  }
};

// Keeps the notice of each blast instead of applying damage, so the landscape and the other actors
// stay as they were after an explosion.
class RecordingExplosions : public ExplosionServices {
 public:
  std::vector<ExplosionNotice> blasts;
  std::vector<std::size_t> plane_sizes;
  std::expected<void, TextError> construct_fire_children(ExplosionContext&, const ExplosionNotice&,
                                                         FireChildProfile) override {
    return {};
  }
  std::expected<void, TextError> apply_blast(ExplosionContext&, const ExplosionNotice& notice,
                                             std::span<const std::uint8_t> plane) override {
    blasts.push_back(notice);
    // Just the size is kept, because a span does not own its bytes and may not be valid once the
    // call returns.
    plane_sizes.push_back(plane.size());
    return {};
  }
  // The flag passed by reference is left as the caller set it.
  std::expected<void, TextError> blast_world_objects(ProjectileTable&, const ExplosionNotice&, bool,
                                                     std::uint64_t, std::uint8_t&) override {
    return {};
  }
};

// Pairs a hit with the slot or object it was reported for, which MeleeHit itself is not asked to
// carry here.
struct RecordedHit {
  std::uint64_t entity = 0;
  MeleeHit hit{};
};

class RecordingHits : public MeleeHitReceiver {
 public:
  std::vector<RecordedHit> hits;
  // When set, every hit is refused with this text and none is recorded, for checking how an error
  // travels back through a strike.
  std::optional<std::string> failure;
  std::expected<void, TextError> apply_melee_hit(MeleeWorld&, std::uint64_t entity, const MeleeHit& hit) override {
    if (failure) return std::unexpected(TextError(*failure));
    hits.push_back({entity, hit});
    return {};
  }
};

// Keeps the launches without creating any projectile, so the projectile table stays free of
// fireballs.
class RecordingFireballs : public ZorudiVadoLauncher {
 public:
  std::vector<FireballLaunch> launches;
  std::expected<void, TextError> launch_fireball(MeleeWorld&, const FireballLaunch& launch) override {
    launches.push_back(launch);
    return {};
  }
};

// Cuts the 8 x 8 box around a melee stamp's point out of the terrain being rebuilt, the way the match's
// masks cut a tunnel.
class TunnelStamper final : public GirderStamper {
 public:
  // Mutable because the interface's stamping method is const. One entry is added per application
  // to the terrain, which is separate from the stamps recorded in the change log.
  mutable std::vector<std::uint64_t> stamps;
  std::expected<void, TextError> stamp_girder_pixels(TerrainCheckpoint& terrain, const TerrainSource& source,
                                                     std::uint64_t stamp_word, std::uint64_t placement) const override {
    stamps.push_back(stamp_word);
    // The low half of the placement is x and the high half y. The casts bring back negative
    // coordinates: 0xFFFFFFFB becomes -5.
    const auto x = static_cast<std::int32_t>(placement & 0xFFFFFFFFu);
    const auto y = static_cast<std::int32_t>(placement >> 32);
    // The range is half open, so the box runs from y - 4 to y + 3. Around (300, 400) it covers
    // columns 296 to 303 and rows 396 to 403, which includes the solid pixel (302, 401) of the
    // flight tests.
    for (std::int32_t r = y - 4; r < y + 4; ++r) {
      for (std::int32_t c = x - 4; c < x + 4; ++c) {
        // Cells above or to the left of the landscape are skipped, since a negative value would
        // turn into a huge index in the casts below.
        if (r < 0 || c < 0) continue;
        // A pixel is one bit, lowest bit first. Column 302 is bit 6 of byte 37 in its row (37 * 8
        // + 6), so that byte is masked with 0xBF.
        terrain.plane[static_cast<std::size_t>(r) * source.layout().stride + static_cast<std::size_t>(c) / 8] &=
            static_cast<std::uint8_t>(~(1u << (c % 8)));
      }
    }
    return {};
  }
};

// Builds a list entry for a melee weapon. The seven words are the weapon's parameters in order, so
// P2 is words[1]; for the Kamikaze that is 50, the power expected of its blast.
inline weapons::ConfiguredWeapon melee_weapon(std::uint8_t id, std::int32_t kind,
                                              std::array<std::int32_t, 7> words) {
  weapons::ConfiguredWeapon w;
  w.id = id;
  w.melee.kind = kind;
  w.melee.words = words;
  // Two strikes per sequence. The decision tests rely on this number: one used leaves another, two
  // used ends it.
  w.melee_actions = 2;
  w.melee_retreat_ms = 1500;
  return w;
}

// Owns every part of the world, while `world`, `modes`, `exit` and `explosion` hold pointers to
// those parts. A fixture must therefore stay where it was built; moved, its pointers would still
// lead to the old object.
struct MeleeFixture {
  std::unique_ptr<SlotTable> slots = new_slot_table();
  RequestJournal journal;
  ActorTable actors;
  EngineInventory inventory;
  sim::TurnRecord turn;
  TurnControlWords turn_words;
  // The fixed seed makes each run draw the same numbers. A test can copy a stream beforehand and
  // work out what the code under test will draw.
  sim::EngineRandomSet random = sim::EngineRandomSet::seeded(11);
  std::unique_ptr<sim::EffectSpriteList> sprites = std::make_unique<sim::EffectSpriteList>();
  MeleeSprites sprite_services;
  ModeContext modes;
  SlotTerrainWordTable terrain_words{};
  ExitContext exit;
  TerrainSource terrain;
  TerrainChangeLog changes;
  // The table handed to the explosion context, separate from `projectiles`, which the melee world
  // uses and add_object fills.
  ProjectileTable world_objects;
  RecordingExplosions explosions;
  ExplosionContext explosion;
  ProjectileTable projectiles = initial_projectile_table();
  GraveTable graves = vacant_grave_table();
  RecordingHits hits;
  RecordingFireballs fireballs;
  TunnelStamper stamper;
  std::vector<weapons::ConfiguredWeapon> weapons;
  // The body masks hold views of this plane, so it has to live as long as they do.
  sim::test::OwnedPlane mask_plane = sim::test::filled_plane(8, 8);
  MeleeTerrainMasks masks{};
  std::array<std::optional<FixedPair>, sim::kActorSlots> targets{};
  std::uint8_t kamikaze_started = 0;
  MeleeWorld world;

  // `solid`: pixels of the landscape that are set.
  explicit MeleeFixture(bool roof = false, const std::vector<std::pair<int, int>>& solid = {}) {
    sim::test::OwnedPlane plane = sim::test::blank_plane(2000, 700);
    // Set pixels are solid ground; the rest of the landscape is empty, so an actor meets nothing
    // unless the test asks for it.
    for (auto [x, y] : solid) plane.set(x, y);
    terrain = *TerrainSource::from_plane(plane.bytes, plane.layout);
    terrain.roof = roof;
    actors.slots = slots.get();
    // The position (300, 400) is the starting point for most of the expected coordinates, such as
    // the tunnel stamp at x 300.
    slots->edit(kSlot) = sim::new_actor_slot(2, 2, 100, px(300), px(400));
    modes.services = &sprite_services;
    modes.inventory = &inventory;
    modes.journal = &journal;
    exit.slots = slots.get();
    exit.words = &terrain_words;
    // The same change log and stamper are also given to `world` below, so both routes record into
    // one place.
    exit.terrain = ActorTerrain{&terrain, &changes, &stamper, nullptr};
    exit.inventory = &inventory;
    explosion.world_objects = &world_objects;
    explosion.terrain = &terrain;
    explosion.journal = &journal;
    explosion.services = &explosions;

    weapons.push_back(melee_weapon(13, 0, {30, 45, 100, 100, 0, 0, 0}));     // Fire Punch
    weapons.push_back(melee_weapon(14, 1, {71, 72, 3, 20, 30, 40, 5000}));  // Zorudi Vado
    weapons.push_back(melee_weapon(15, 2, {40, 50, 73, 30, 40, 90, 0}));    // Kamikaze
    weapons.push_back(melee_weapon(16, 3, {15, 60, 90, 0, 0, 0, 0}));       // Prod
    // Id 28 is why the ammunition tests use entry 28 of the inventory arrays.
    weapons.push_back(melee_weapon(28, 4, {15, 100, 0, 0, 0, 0, 0}));       // Baseball Bat
    // Has no melee settings, which is what makes the attack refuse it. The drill below serves the
    // idle pose after digging, which depends on a terrain tool being selected.
    weapons::ConfiguredWeapon shotgun;
    shotgun.id = 9;
    shotgun.firearm.id = 9;
    weapons.push_back(shotgun);
    weapons::ConfiguredWeapon drill;
    drill.id = 26;
    drill.terrain_tool.id = 1;
    weapons.push_back(drill);

    // All masks share one filled 8 x 8 plane with the offset 4, 4. This is the same box that
    // TunnelStamper cuts, so a stamp at the actor's position clears whatever the mask could touch
    // there.
    for (sim::BodyMask& m : masks) m = sim::BodyMask{mask_plane.view(), 8, 8, 4, 4};

    // The owner has to match the team and member of kSlot, or a finished strike would end the
    // sequence instead of getting ready for the next one.
    turn.owner_present = 1;
    turn.owner_team = 2;
    turn.owner_member = 2;
    turn.phase = sim::TurnPhase::Active;
    turn.retreat_seconds = 5;

    // Assigned after the last push_back, so that it covers all seven entries in their final
    // storage.
    world.weapons = weapons;
    world.inventory = &inventory;
    world.turn = &turn;
    world.turn_words = &turn_words;
    world.journal = &journal;
    world.actors = &actors;
    world.random = &random;
    world.sprites = sprites.get();
    world.modes = &modes;
    world.exit = &exit;
    world.terrain = &terrain;
    world.changes = &changes;
    world.girders = &stamper;
    world.explosion = &explosion;
    world.projectiles = &projectiles;
    world.graves = &graves;
    world.hits = &hits;
    world.fireballs = &fireballs;
    // Sprite 600 marks the drowning pose. Tests reset this optional to get the refusal for an
    // unprepared provider.
    world.drown_provider = ProviderEntry{0, 600, 0x10000, 0, 4};
    world.masks = &masks;
    world.kamikaze_started = &kamikaze_started;
    // A pixel row, not a fixed-point value like the actor positions.
    world.water_level = 650;
    world.team_sounds = {1, 2, 3, 4, 5, 6};
    world.targets = targets;
    select(kSlot, kBat);
  }

  // Index 0 is a real weapon, the Fire Punch, so a separate flag says whether there is a
  // selection. Neither the slot nor the index is checked against the actors or the list, which the
  // refusal tests make use of.
  void select(std::uint64_t slot, std::uint64_t weapon) {
    inventory.actor_controls[slot].selection_present = 1;
    inventory.actor_controls[slot].selected_weapon = static_cast<std::uint32_t>(weapon);
  }
  // The attack state belongs to the inventory and not to the actor slot, so it can be inspected
  // after the actor has been removed.
  MeleeState& melee(std::uint64_t slot = kSlot) { return inventory.actor_controls[slot].melee; }
  AimControl& shooting(std::uint64_t slot = kSlot) { return inventory.actor_controls[slot].shooting; }
  const sim::MovementRecord& movement(std::uint64_t slot = kSlot) const { return (*slots)[slot].movement; }
  sim::MovementRecord& edit_movement(std::uint64_t slot = kSlot) { return slots->edit(slot).movement; }
  // Puts the actor straight into the mode (no journal) with its pose animation finished.
  void place(MovementMode mode, std::uint32_t pose = 0, std::int32_t pose_phase = 0x10000) {
    // Position, velocity and facing are left alone, so a test can set them before or after this
    // call.
    sim::MovementRecord& m = edit_movement();
    m.mode = mode;
    m.provider.current.sprite = pose;
    m.provider.current.phase = pose_phase;
  }
  // Team and member follow from the slot: 20 gives team 20 / 8 + 1 = 3 and member 20 % 8 + 1 = 5.
  // An actor already in the slot is replaced.
  void add_actor(std::uint64_t slot, std::int32_t x, std::int32_t y) {
    slots->edit(slot) = sim::new_actor_slot(static_cast<std::uint32_t>(slot / 8 + 1),
                                            static_cast<std::uint32_t>(slot % 8 + 1), 100, x, y);
  }
  // A live world object of the kind at (x, y).
  std::size_t add_object(WorldKind kind, std::int32_t x, std::int32_t y) {
    // Reserves the index first; the complete record is then written over the slot.
    const std::size_t index = *take_projectile_slot(projectiles);
    ProjectileRecord r{};
    r.world.present = static_cast<std::int32_t>(kind);
    r.body.contact.present = 0;
    r.body.x = x;
    r.body.y = y;
    projectiles[index] = r;
    return index;
  }
  // Counts entries of the kind for every slot together, so it also shows that no other actor
  // caused one.
  std::size_t count_index(std::uint32_t kind) const {
    return static_cast<std::size_t>(
        std::ranges::count_if(journal.index, [kind](const JournalIndexEntry& e) { return e.kind == kind; }));
  }
};

}  // namespace zk::engine::melee_test
