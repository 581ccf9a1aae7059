// A match on a flat test landscape with a FireContext wired to it, shared by the fire host and
// flame step tests. The landscape is open air above row kFloorRow and solid from it down; the
// water starts at kWaterRow. Every tumbet stands far away in the death pose (spared by blasts)
// until a test brings one closer.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim_test_support.h"
#include "zk/engine/actor_access.h"
#include "zk/engine/blast_application.h"
#include "zk/engine/blast_sparks.h"
#include "zk/engine/fire_host.h"
#include "zk/engine/flame_step.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/terrain_changes.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/sim/effect_sprite.h"
#include "zk/sim/random.h"
#include "zk/sim/terrain_tools.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/terrain_source/terrain_views.h"

namespace zk::engine::fire_test {

using sim::test::px;

// Both are plain row numbers, not px() units: flatten_terrain compares kFloorRow with a row index,
// and c.water_level takes kWaterRow unscaled. Rows count downwards, so the water lies 200 rows
// below the surface of the ground.
inline constexpr std::int32_t kFloorRow = 400;
inline constexpr std::int32_t kWaterRow = 600;

class NoSprites : public ExitServices {
 public:
  std::optional<std::uint32_t> exit_aiming_kind(std::uint64_t) const override { return 0; }
  std::expected<sim::ProviderEntry, base::TextError> lookup_match_sprite(std::uint32_t sprite,
                                                                         std::int32_t phase) override {
    // Every lookup succeeds and echoes the sprite and phase asked for, so no test can fail for
    // lack of sprite data.
    return sim::ProviderEntry{phase, sprite, 65536, 1, 1};
  }
};

// The bodies' blast words: the blast keeps the damage in the records, these do nothing more.
class RecordingBodies : public BodyBlastReceiver {
 public:
  // No body is left out of the blast's main pass, which lets tests read blast_damage from any
  // record in reach.
  bool skipped_by_main_pass(const ProjectileRecord&, std::size_t) const override { return false; }
  void loosen_crate(ProjectileRecord&, std::size_t) override {}
  void ignite_oil_drum(ProjectileRecord&, std::size_t) override {}
};

// The weapon code's handling of an actor contact: records the slot and the contact.
class RecordingActorContacts : public ActorContactHandler {
 public:
  struct Call {
    std::uint64_t slot = 0;
    ContactRecord contact{};
  };
  std::vector<Call> calls;
  // While this holds a text, every contact is refused with it and none is added to calls. A test
  // can set it to follow an error through the contact delivery.
  std::optional<std::string> failure;
  std::expected<void, base::TextError> apply_actor_contact(ActorTable&, RequestJournal&, std::uint64_t slot,
                                                           const ContactRecord& contact,
                                                           std::span<const std::uint8_t>) override {
    if (failure) return std::unexpected(base::TextError(*failure));
    calls.push_back({slot, contact});
    return {};
  }
};

// The world-object receivers over the engine's table: kinds from the records, oil drum heat kept
// here.
class TableWorldObjects : public WorldObjectContacts {
 public:
  // Keeps a reference to the table itself, not to its records, so growing the table does no harm,
  // but the table must outlive this object.
  explicit TableWorldObjects(const ProjectileTable& table) : table_(table) {}
  std::map<std::uint64_t, OilDrumHeat> heat;
  std::optional<std::int32_t> occupied_kind(std::uint64_t index) const override {
    // The bounds test must come first, because reading a record past the end is undefined. An
    // index past the end and a vacant record give the same empty answer.
    if (index >= table_.size() || table_[index].vacant()) return std::nullopt;
    return table_[index].world.present;
  }
  std::expected<void, base::TextError> receive_contact(std::uint64_t, const ContactRecord&) override {
    return {};
  }
  // The first request for an index creates a default entry. References into a std::map stay valid
  // when other entries are added, so a caller may keep one.
  OilDrumHeat& oil_drum_heat(std::uint64_t index) override { return heat[index]; }

 private:
  const ProjectileTable& table_;
};

// The contexts here hold addresses of sibling members, so a FireWorld must stay where it was
// built; one that was moved would still point into the old object. Tests change the world's
// members or c directly, and the fire functions see the changes through those pointers.
struct FireWorld {
  // Declared first and therefore destroyed last, after objects, which refers to the engine's
  // projectile table.
  std::unique_ptr<MatchEngine> engine;
  ActorTable actors;
  RequestJournal journal;
  TerrainChangeLog changes;
  NoSprites sprite_table;
  ExitContext exit;
  ActorBlastWordTable contact_words{};
  BlastMarker marker{};
  SparkList blast_sparks{};
  // Owns the plane that blast.view.footprint looks at, so it has to live as long as blast.
  sim::test::OwnedPlane foot = sim::test::filled_plane(10, 16);
  BlastContext blast;
  RecordingBodies bodies;
  FlamePartBlastReceiver flames;
  RecordingActorContacts actor_contacts;
  std::unique_ptr<TableWorldObjects> objects;
  ContactDelivery delivery;

  FireCounters owner{};
  // Starting at 1000 makes orders easy to check: after n new records the word reads 1000 + n.
  std::uint64_t order = 1000;
  std::vector<BlastNotice> blasts;
  sim::EffectSpriteList fall_sprites{};
  std::vector<sim::TerrainStamp> scorches;
  // Empty until a stamp or an explosion first has to change the terrain; later explosions then
  // work on the same copy.
  std::optional<terrain_source::TerrainCheckpoint> staged;
  FireContext c;

  FireWorld() {
    auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(2, 3));
    // EXPECT is used because the ASSERT macros return from the function, which GoogleTest does not
    // allow in a constructor.
    EXPECT_TRUE(prepared.has_value());
    engine = build_match_engine(std::move(*prepared));
    engine->projectile = initial_projectile_table();
    flatten_terrain();
    actors.slots = &engine->actors;
    journal.registry = engine->common_registry;
    exit =
        ExitContext{&engine->actors,    &engine->slot_terrain_words, ActorTerrain{&engine->terrain, &changes},
                    &engine->inventory, &engine->common_registry,    &sprite_table};
    blast.journal = &journal;
    blast.actors = &actors;
    blast.exit = &exit;
    blast.terrain = &engine->terrain;
    blast.view.footprint = foot.view();
    blast.inventory = &engine->inventory;
    blast.contact = &contact_words;
    blast.turn = &engine->turn;
    blast.turn_words = &engine->turn_control;
    blast.graves = &engine->grave;
    blast.marker = &marker;
    blast.sparks = &blast_sparks;
    blast.random = &engine->trailer.random;
    // Must be created before delivery is filled in, since delivery takes the raw pointer from
    // objects.get().
    objects = std::make_unique<TableWorldObjects>(engine->projectile);
    delivery = ContactDelivery{&journal, &actors,         &engine->terrain, &changes,
                               nullptr,  &actor_contacts, objects.get()};
    std::uint64_t far = 0;
    for (std::uint64_t s = 0; s < sim::kActorSlots; ++s) {
      if (!engine->actors[s].occupied()) continue;
      sim::MatchActorSlot& slot = engine->actors.edit(s);
      slot.movement.mode = sim::MovementMode::kDeath;
      // Only occupied slots advance the counter, so the tumbets stand 30 pixels apart from 1700 on
      // without gaps: 1700, 1730, 1760 and so on.
      slot.movement.x = px(1700 + 30 * static_cast<std::int32_t>(far++));
      slot.movement.y = px(100);
    }
    // A fixed seed gives each test the same random sequence on every run. Seeding after the match
    // is built also discards any random state left from preparing it.
    engine->trailer.random = sim::EngineRandomSet::seeded(12345);

    c.source = FireSource::common();
    c.actors = &actors;
    c.random = &engine->trailer.random;
    c.wind = 0;
    c.gravity = 0;
    c.water_level = kWaterRow;
    c.tick_word = 1;
    c.terrain = &engine->terrain;
    c.staged = &staged;
    c.journal = &journal;
    // Two teams of three, matching the recipe above. This is why a fire source of team 3 has no
    // admitted actor.
    c.roster = cue_roster({3, 3, 0, 0, 0, 0});
    c.blasts = &blasts;
    c.sprites = &fall_sprites;
    c.owner = &owner;
    c.projectiles = &engine->projectile;
    c.order = &order;
    c.profile_index = 0;
    c.blast = &blast;
    c.receivers = ProjectileBlastReceivers{&flames, &bodies};
    c.contacts = &delivery;
    c.flame_source_word = 8;
    c.scorches = &scorches;
    // An easily recognised value that the stamp test expects back as the sequence of a queued
    // stamp.
    c.stamp_sequence = 77;
  }

  // Open air above kFloorRow, solid from it down.
  void flatten_terrain() {
    terrain_source::TerrainSource& t = engine->terrain;
    const std::uint64_t stride = t.layout().stride;
    std::span<std::uint8_t> plane = t.plane_for_change();
    for (std::uint64_t row = 0; row < t.layout().height; ++row) {
      // The floor row itself is solid: row 399 is filled with 0x00 and row 400 with 0xFF.
      const std::uint8_t fill = row >= static_cast<std::uint64_t>(kFloorRow) ? 0xFF : 0x00;
      for (std::uint64_t b = 0; b < stride; ++b) plane[row * stride + b] = fill;
    }
  }

  ProjectileTable& table() { return engine->projectile; }
  sim::EngineRandomSet& random() { return engine->trailer.random; }

  // Takes a plain function pointer, so only lambdas without captures can be passed. Vacant records
  // are skipped before the predicate runs, so parts left in them are not counted.
  std::size_t count(bool (*pred)(const ProjectileRecord&)) const {
    std::size_t n = 0;
    for (const ProjectileRecord& r : engine->projectile) n += !r.vacant() && pred(r) ? 1 : 0;
    return n;
  }
  // Counted from the records and not from owner.live_sparks, so a test can compare the two and
  // notice a counter that has drifted.
  std::size_t sparks() const {
    return count([](const ProjectileRecord& r) { return r.fire_spark.present != 0; });
  }
  std::size_t debris() const {
    return count([](const ProjectileRecord& r) { return r.common_debris.present != 0; });
  }
  std::size_t flames_alive() const {
    return count([](const ProjectileRecord& r) { return r.flame.present != 0; });
  }
  // Brings slot s (a tumbet in the death pose, spared by blasts) to the position.
  void place_actor(std::uint64_t s, std::int32_t x, std::int32_t y) {
    // Only the position changes, in px() units. The death pose stays, so a test that wants the
    // blast to hit this tumbet has to change its movement mode as well.
    sim::MatchActorSlot& slot = engine->actors.edit(s);
    slot.movement.x = x;
    slot.movement.y = y;
  }
};

}  // namespace zk::engine::fire_test
