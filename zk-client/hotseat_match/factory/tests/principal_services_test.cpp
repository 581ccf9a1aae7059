// The armed actor's steps over prepared matches whose teams start with every weapon: the weapon table
// the actor step reads, a firearm volley through the principal step and a firearm shot whose fire the
// step's own explosion raises, the idle weapon draw of a tumbet that stood still for 25 ticks, the
// weapon step of an idle tumbet whose weapon is in use, and the stages whose match contexts are
// missing, which stop the tick with their sentence and leave the engine as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "factory_test_support.h"
#include "match_step_resources.h"
#include "principal_services.h"
#include "principal_services_detail.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/control_records.h"
#include "zk/engine/drowning_step.h"
#include "zk/engine/explosion_at_point.h"
#include "zk/engine/fire_host.h"
#include "zk/engine/firearms.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/match_command.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/melee_strike.h"
#include "zk/engine/principal_step.h"
#include "zk/engine/tick.h"
#include "zk/engine/tick_world.h"
#include "zk/factory/tick_services.h"
#include "zk/masks/footprints.h"
#include "zk/match_testkit/engine_digest.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/sim/movement_mode.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::factory {
namespace {

using engine::MatchEngine;
using sim::MovementMode;

constexpr std::uint64_t kShooter = 0;

// The layers' lendings of a test: the same parts for every step.
class FixedLayers final : public PrincipalLayers {
 public:
  explicit FixedLayers(const PrincipalLendings& lendings) : lendings_(lendings) {}
  PrincipalLendings lend(const PrincipalRecords& records) override {
    EXPECT_TRUE(records.turn != nullptr && records.objects != nullptr && records.contact != nullptr &&
                records.shared != nullptr && records.sequence != nullptr && records.journal != nullptr);
    ++lent;
    return lendings_;
  }
  int lent = 0;

 private:
  const PrincipalLendings& lendings_;
};

// The actor step of the tick services with the principal step and the idle weapon selection of this
// library, as the tick services call them.
class PrincipalActorStep final : public engine::ActorStepSceneServices {
 public:
  PrincipalActorStep(engine::ActorStepServices& base, engine::TickWorld& tick,
                     const MatchStepResources& resources, PrincipalLayers& layers,
                     engine::ActorStepWorld*& world)
      : base_(base), tick_(tick), resources_(resources), layers_(layers), world_(world) {}

  std::expected<void, sim::PreparedMovementError> enter_actor_movement(
      engine::ActorStepWorld& world, sim::MatchActorSlot& slot, const engine::ObstacleTable& obstacles,
      engine::ActorTable& actors, const engine::ActorEntryContext& entry) override {
    world_ = &world;
    return base_.enter_actor_movement(world, slot, obstacles, actors, entry);
  }
  bool contact_effects_overflowed(engine::ActorStepWorld& world) override {
    return base_.contact_effects_overflowed(world);
  }
  std::expected<void, sim::PreparedMovementError> tick_actor_movement(
      engine::ActorStepWorld& world, sim::MatchActorSlot& slot, const engine::ObstacleTable& obstacles,
      const engine::ActorEntryContext& entry) override {
    return base_.tick_actor_movement(world, slot, obstacles, entry);
  }
  std::expected<bool, base::TextError> checked_collision_footprints(
      engine::ActorStepWorld& world, const engine::StepTerrain& terrain) override {
    return base_.checked_collision_footprints(world, terrain);
  }
  std::expected<void, engine::MovementSessionError> step_projectiles(
      engine::ActorStepWorld& world, engine::ActorTable& actors,
      const engine::StepTerrain& terrain) override {
    return base_.step_projectiles(world, actors, terrain);
  }
  std::expected<void, engine::MovementSessionError> dispatch_tick_commands(
      engine::ActorStepWorld& world, engine::ActorTable& actors, const engine::StepTerrain& terrain,
      std::span<const engine::ObstacleEntry> obstacles) override {
    return base_.dispatch_tick_commands(world, actors, terrain, obstacles);
  }
  std::expected<std::vector<engine::ObstacleEntry>, base::TextError> collect_world_obstacles(
      engine::ActorStepWorld& world, const engine::StepTerrain& terrain) override {
    return base_.collect_world_obstacles(world, terrain);
  }
  bool idle_weapon_draw_due(engine::ActorStepWorld& world, std::uint64_t slot, sim::MovementMode mode,
                            bool idle) override {
    return base_.idle_weapon_draw_due(world, slot, mode, idle);
  }
  std::expected<void, engine::MovementSessionError> select_idle_weapon(engine::ActorStepWorld& world,
                                                                       engine::ActorTable& actors,
                                                                       std::uint64_t slot) override {
    return select_match_idle_weapon(world, actors, slot, tick_, resources_);
  }
  std::expected<void, base::TextError> collect_crates_automatically(engine::ActorStepWorld& world,
                                                                    engine::ActorTable& actors,
                                                                    std::uint64_t slot) override {
    return base_.collect_crates_automatically(world, actors, slot);
  }
  void owned_footprint_view(engine::ActorStepWorld& world, const engine::StepTerrain& terrain) override {
    base_.owned_footprint_view(world, terrain);
  }
  std::expected<std::uint8_t, base::TextError> step_drowning_actor(engine::ActorStepWorld& world,
                                                                   engine::ActorTable& actors,
                                                                   std::uint64_t slot,
                                                                   const engine::StepTerrain& terrain,
                                                                   const engine::ObstacleTable& obstacles,
                                                                   std::int32_t removal_y) override {
    return base_.step_drowning_actor(world, actors, slot, terrain, obstacles, removal_y);
  }
  std::expected<void, base::TextError> consume_pending_ammo(engine::ActorStepWorld& world,
                                                            std::uint64_t slot) override {
    return base_.consume_pending_ammo(world, slot);
  }
  std::expected<void, base::TextError> construct_damage_text_task(engine::ActorStepWorld& world,
                                                                  std::int32_t x, std::int32_t y,
                                                                  std::uint32_t damage, std::uint32_t team,
                                                                  std::uint64_t rank) override {
    return base_.construct_damage_text_task(world, x, y, damage, team, rank);
  }
  std::expected<bool, engine::MovementSessionError> step_actor_principal(
      engine::ActorStepWorld& world, engine::ActorTable& actors, std::uint64_t slot,
      const engine::StepTerrain& terrain, bool settle_first, bool rope_herd) override {
    return step_match_principal(world, actors, slot, terrain, settle_first, rope_herd, tick_, resources_,
                                &layers_);
  }
  std::expected<void, base::TextError> construct_fire_children(engine::ActorStepWorld& world,
                                                               engine::ActorTable& actors, std::uint64_t slot,
                                                               const engine::StepTerrain& terrain) override {
    return base_.construct_fire_children(world, actors, slot, terrain);
  }

 private:
  engine::ActorStepServices& base_;
  engine::TickWorld& tick_;
  const MatchStepResources& resources_;
  PrincipalLayers& layers_;
  engine::ActorStepWorld*& world_;
};

// The death scenes of the tick services with the idle weapon step of this library.
class IdleWeaponScenes final : public engine::DeathSceneServices {
 public:
  IdleWeaponScenes(engine::DeathSceneServices& base, engine::TickWorld& tick, engine::ActorStepWorld*& world,
                   ControlsWeaponIntake* controls)
      : base_(base), tick_(tick), world_(world), controls_(controls) {}

  bool fidget_sprites_prepared() override { return base_.fidget_sprites_prepared(); }
  std::expected<sim::ProviderEntry, base::TextError> lookup_match_sprite(std::uint32_t sprite,
                                                                         std::int32_t phase) override {
    return base_.lookup_match_sprite(sprite, phase);
  }
  std::expected<void, base::TextError> emit_normal_scene_effect(
      std::uint32_t kind, const sim::NormalSceneEffect& effect) override {
    return base_.emit_normal_scene_effect(kind, effect);
  }
  std::expected<void, engine::MovementSessionError> resolve_idle_pose(sim::MatchActorSlot& slot,
                                                                      std::uint64_t slot_number) override {
    return base_.resolve_idle_pose(slot, slot_number);
  }
  std::expected<void, engine::MovementSessionError> step_idle_weapon(std::uint64_t slot,
                                                                     sim::MatchActorSlot& record,
                                                                     const sim::MoverCollisionView& view,
                                                                     sim::EngineRandomSet& random) override {
    ++idle_weapon_steps;
    return step_match_idle_weapon(*world_, slot, record, view, random, tick_, controls_);
  }
  std::expected<void, sim::PreparedMovementError> tick_tumbet_movement(
      std::uint64_t slot, sim::MatchActorSlot& record, const sim::MoverCollisionView& view,
      sim::EngineRandomSet& random) override {
    return base_.tick_tumbet_movement(slot, record, view, random);
  }

  int idle_weapon_steps = 0;

 private:
  engine::DeathSceneServices& base_;
  engine::TickWorld& tick_;
  engine::ActorStepWorld*& world_;
  ControlsWeaponIntake* controls_;
};

// The tick services with this library's weapon table, principal step and idle weapon services.
class ArmedTickServices final : public engine::TickServices {
 public:
  ArmedTickServices(EngineTickServices& base, const MatchStepResources& resources,
                    std::vector<engine::ActorStepWeapon> weapons)
      : base_(base), resources_(resources), weapons_(std::move(weapons)) {}

  PrincipalLendings lendings{};
  FixedLayers layers{lendings};
  ControlsWeaponIntake* controls = nullptr;
  const engine::GirderStamper* girders = nullptr;
  std::vector<bool> weapon_fired;  // the settlement's weapon-fired flag of each tick
  int idle_weapon_steps = 0;

  std::shared_ptr<engine::CpuPlayerRecord> copy_cpu_record(const engine::CpuPlayerRecord& record) override {
    return base_.copy_cpu_record(record);
  }
  std::expected<std::vector<engine::MatchCommand>, base::TextError> step_computer_player(
      engine::TickWorld& world, const engine::SlotTable& actors,
      const sim::ActorTableTrailer& trailer) override {
    return base_.step_computer_player(world, actors, trailer);
  }
  std::expected<std::vector<engine::ObstacleEntry>, base::TextError> collect_world_obstacles(
      const engine::TickWorld& world) override {
    return base_.collect_world_obstacles(world);
  }
  const engine::GirderStamper* girder_stamper() override {
    return girders != nullptr ? girders : base_.girder_stamper();
  }
  std::span<const engine::ActorStepWeapon> actor_step_weapons() override { return weapons_; }
  engine::ActorStepServices& actor_step_services(engine::TickWorld& world) override {
    step_.emplace(base_.actor_step_services(world), world, resources_, layers, step_world_);
    return *step_;
  }
  engine::DeathSceneServices* death_scene_services(engine::TickWorld& world) override {
    engine::DeathSceneServices* base = base_.death_scene_services(world);
    if (base == nullptr) return nullptr;
    if (scenes_) idle_weapon_steps += scenes_->idle_weapon_steps;
    scenes_.emplace(*base, world, step_world_, controls);
    return &*scenes_;
  }
  const sim::MoverCollisionView* movement_view() override { return base_.movement_view(); }
  std::expected<void, base::TextError> step_homing_constructors(engine::SlotTable& actors,
                                                                sim::ActorTableTrailer& trailer,
                                                                engine::TickWorld& world) override {
    return base_.step_homing_constructors(actors, trailer, world);
  }
  std::expected<void, base::TextError> settle_turn(engine::SlotTable& actors, sim::ActorTableTrailer& trailer,
                                                   engine::TickWorld& world,
                                                   const engine::TickMovementContext& context) override {
    weapon_fired.push_back(world.settlement.borrow()->weapon_fired);
    return base_.settle_turn(actors, trailer, world, context);
  }
  [[nodiscard]] int total_idle_weapon_steps() const {
    return idle_weapon_steps + (scenes_ ? scenes_->idle_weapon_steps : 0);
  }

 private:
  EngineTickServices& base_;
  const MatchStepResources& resources_;
  std::vector<engine::ActorStepWeapon> weapons_;
  engine::ActorStepWorld* step_world_ = nullptr;
  std::optional<PrincipalActorStep> step_;
  std::optional<IdleWeaponScenes> scenes_;
};

// Every sprite but the one named exists, with a cycle of 8 frames.
class SpritesWithout final : public sim::MatchSpriteTable {
 public:
  std::optional<std::uint32_t> missing;
  std::expected<void, base::TextError> load_profile_sprites(std::span<const std::uint32_t>) override {
    return {};
  }
  std::expected<sim::ProviderEntry, base::TextError> lookup_match_sprite(std::uint32_t sprite,
                                                                         std::int32_t phase) override {
    if (missing == sprite) return std::unexpected(base::TextError("no sprite " + std::to_string(sprite)));
    return sim::ProviderEntry{phase, sprite, 0x1000, 1, 8};
  }
};

// A match of two teams of one tumbet each that start with one of every weapon.
struct ArmedMatch {
  masks::MatchFootprints footprints = test::tumbet_footprints();
  SpritesWithout sprites;
  test::QuietSettlement turns;
  MatchStepResources resources;
  std::unique_ptr<MatchEngine> engine;
  std::unique_ptr<EngineTickServices> base;
  std::unique_ptr<ArmedTickServices> services;
  std::uint8_t carry = 0;

  explicit ArmedMatch(const std::function<void(engine::PreparedMatch&)>& adjust = {}) {
    match_testkit::PreparedMatchRecipe recipe = match_testkit::even_recipe(2, 1);
    for (std::size_t s = 1; s < recipe.starting_inventory.size(); ++s) recipe.starting_inventory[s] = 1;
    auto prepared = match_testkit::build_prepared_match(recipe);
    EXPECT_TRUE(prepared.has_value()) << prepared.error();
    if (adjust) adjust(*prepared);
    engine = engine::build_match_engine(std::move(*prepared));
    resources.footprints = &footprints;
    resources.sprites = &sprites;
    base = std::make_unique<EngineTickServices>(footprints, sprites, turns);
    services =
        std::make_unique<ArmedTickServices>(*base, resources, actor_step_weapon_table(engine->configuration));
  }

  [[nodiscard]] std::expected<engine::TickOutput, base::TextError> tick() {
    auto output = engine::advance_match_tick(*engine, {}, carry, *services);
    if (output) carry = output->marks.carry;
    return output;
  }
  void settle(int ticks) {
    for (int i = 0; i < ticks; ++i) ASSERT_TRUE(tick().has_value());
  }

  // The index of the first configured weapon the predicate picks.
  [[nodiscard]] std::uint8_t weapon_where(
      const std::function<bool(const weapons::ConfiguredWeapon&)>& pick) const {
    const auto& list = engine->configuration.weapons;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (pick(list[i])) return static_cast<std::uint8_t>(i);
    }
    ADD_FAILURE() << "no configured weapon fits";
    return 0;
  }
  [[nodiscard]] std::uint8_t weapon_numbered(std::uint8_t id) const {
    return weapon_where([id](const weapons::ConfiguredWeapon& w) { return w.id == id; });
  }
  [[nodiscard]] const weapons::ConfiguredWeapon& weapon(std::uint8_t index) const {
    return engine->configuration.weapons[index];
  }

  // Selects the weapon for the tumbet in the control state.
  // Marks the tumbet as the one whose turn it is (the mark the turn start sets), which counts its
  // idle ticks.
  void make_current(std::uint64_t slot) { engine->actors.edit(slot).movement.fall_block = 1; }
  void select(std::uint64_t slot, std::uint8_t index) {
    engine->inventory.actor_controls[slot].selection_present = 1;
    engine->inventory.actor_controls[slot].selected_weapon = index;
  }
  // Selects the weapon and marks it in use, with the tumbet in the mode.
  void arm(std::uint64_t slot, std::uint8_t index, MovementMode mode) {
    select(slot, index);
    engine->actor_inventory.weapon_use_mark[slot] = 1;
    engine->actors.edit(slot).movement.mode = mode;
  }
  [[nodiscard]] const sim::MatchActorSlot& slot(std::uint64_t n) const { return engine->actors[n]; }
  [[nodiscard]] engine::ActorControls& controls(std::uint64_t n) {
    return engine->inventory.actor_controls[n];
  }
};

TEST(PrincipalServices, TheWeaponTableHasOneEntryPerConfiguredWeaponFromItsGroups) {
  ArmedMatch m;
  const configuration::MatchConfiguration& configuration = m.engine->configuration;
  const std::vector<engine::ActorStepWeapon> table = actor_step_weapon_table(configuration);
  ASSERT_EQ(table.size(), configuration.weapons.size());
  ASSERT_GT(table.size(), 10u);
  for (std::size_t i = 0; i < table.size(); ++i) {
    const weapons::ConfiguredWeapon& w = configuration.weapons[i];
    const engine::IdleWeaponEntry& e = table[i].entry;
    EXPECT_EQ(e.weapon_class, w.id) << i;
    EXPECT_EQ(table[i].rope_draw, w.has_rope() ? 1u : 0u) << i;
    EXPECT_EQ(e.release, w.animal.secondary_requires_rest) << i;
    EXPECT_EQ(e.links[0] != 0, w.has_firearm()) << i;
    EXPECT_EQ(e.links[1] != 0, w.has_strike()) << i;
    EXPECT_EQ(e.links[2] != 0, w.has_melee() || w.has_terrain_tool() || w.has_mobility() || w.has_rope())
        << i;
  }
  // Which weapons an idle tumbet with its weapon in use takes the weapon step for.
  struct Case {
    std::uint8_t id;
    bool idle_step;
  };
  for (const Case c : {Case{1, true}, Case{2, true}, Case{10, false}, Case{28, false}, Case{45, false},
                       Case{46, false}, Case{47, false}}) {
    const std::uint8_t index = m.weapon_numbered(c.id);
    EXPECT_EQ(engine::passes_idle_weapon_test(table[index].entry), c.idle_step) << int{c.id};
  }
  const std::uint8_t sheep =
      m.weapon_where([](const weapons::ConfiguredWeapon& w) { return w.has_animal(); });
  EXPECT_NE(table[sheep].entry.release, 2u);
  EXPECT_FALSE(engine::passes_idle_weapon_test(table[sheep].entry));
}

TEST(PrincipalServices, AnIdleTumbetDrawsItsSelectedWeaponAfterTwentyFiveIdleTicks) {
  ArmedMatch m;
  m.settle(40);
  ASSERT_EQ(m.slot(kShooter).movement.mode, MovementMode::kIdle);
  const std::uint8_t bazooka = m.weapon_numbered(1);
  m.make_current(kShooter);
  m.select(kShooter, bazooka);
  m.engine->actor_inventory.weapon_record_first[kShooter] = 1;
  m.engine->actor_inventory.idle_counter[kShooter] = 0;
  for (int t = 1; t <= 24; ++t) {
    ASSERT_TRUE(m.tick().has_value()) << t;
    ASSERT_EQ(m.slot(kShooter).movement.mode, MovementMode::kIdle) << t;
  }
  const auto drawn = m.tick();
  ASSERT_TRUE(drawn.has_value()) << drawn.error().message();
  const sim::MatchActorSlot& s = m.slot(kShooter);
  EXPECT_EQ(s.movement.mode, MovementMode::kAiming);
  // The draw sprite plays first, the aim sprite at the level aim follows.
  EXPECT_EQ(s.movement.provider.current.sprite, 345u);
  EXPECT_EQ(m.engine->actor_inventory.idle_counter[kShooter], 25u);
  // The other tumbet, without a weapon record, never draws.
  EXPECT_EQ(m.slot(8).movement.mode, MovementMode::kIdle);
}

// The providers of a slot in play order: the current one, then the queue.
std::vector<sim::ProviderEntry> playing(const sim::ProviderQueue& provider) {
  std::vector<sim::ProviderEntry> plays{provider.current};
  for (std::uint32_t i = provider.queue_read; i != provider.queue_write; ++i)
    plays.push_back(provider.queue[i % provider.queue.size()]);
  return plays;
}

TEST(PrincipalServices, TheIdleDrawTakesTheSelectedPoseOfTheWeapon) {
  struct Case {
    std::uint8_t id;
    bool ordinary;
    std::vector<std::pair<std::uint32_t, std::int32_t>> items;  // sprite and phase, in play order
  };
  const std::vector<Case> cases{
      {1, true, {{345, 0}, {348, 32768}}},    // an ordinary weapon: draw, then aim at the level
      {10, true, {{405, 0}, {408, 32768}}},   // the Handgun
      {28, false, {{151, 0}, {154, 32768}}},  // the Baseball Bat
      {13, false, {{321, 32768}}},            // a melee weapon without a draw sprite
      {27, false, {{94, 0}}},                 // the Girder
      {45, false, {{282, 0}, {285, 0}}},      // Skip Go
      {47, false, {{100, 0}}},                // the Nuclear Bomb
  };
  for (const Case& c : cases) {
    ArmedMatch m;
    m.settle(40);
    m.make_current(kShooter);
    m.select(kShooter, m.weapon_numbered(c.id));
    m.engine->actor_inventory.weapon_record_first[kShooter] = 1;
    m.engine->actor_inventory.idle_counter[kShooter] = 24;
    const auto drawn = m.tick();
    ASSERT_TRUE(drawn.has_value()) << int{c.id} << ": " << drawn.error().message();
    const sim::MovementRecord& movement = m.slot(kShooter).movement;
    EXPECT_EQ(movement.mode, MovementMode::kAiming) << int{c.id};
    // The pose's items are the last ones to play (an ordinary weapon's replace what played before);
    // the first of them may have played one tick already.
    const std::vector<sim::ProviderEntry> plays = playing(movement.provider);
    ASSERT_GE(plays.size(), c.items.size()) << int{c.id};
    if (c.ordinary) {
      EXPECT_EQ(plays.size(), c.items.size()) << int{c.id};
    }
    for (std::size_t i = 0; i < c.items.size(); ++i) {
      const sim::ProviderEntry& entry = plays[plays.size() - c.items.size() + i];
      EXPECT_EQ(entry.sprite, c.items[i].first) << int{c.id} << " " << i;
      if (i > 0 || plays.size() > c.items.size()) {
        EXPECT_EQ(entry.phase, c.items[i].second) << int{c.id} << " " << i;
      }
    }
  }
}

TEST(PrincipalServices, ATeleportDrawClearsItsChargeAndAMissingPoseSpriteRefusesWithItsText) {
  {
    ArmedMatch m;
    m.settle(40);
    m.make_current(kShooter);
    m.select(kShooter, m.weapon_numbered(32));
    m.controls(kShooter).shooting.charge = 5;
    m.engine->actor_inventory.weapon_record_first[kShooter] = 1;
    m.engine->actor_inventory.idle_counter[kShooter] = 24;
    ASSERT_TRUE(m.tick().has_value());
    EXPECT_EQ(m.slot(kShooter).movement.mode, MovementMode::kAiming);
    EXPECT_EQ(playing(m.slot(kShooter).movement.provider).back().sprite, 309u);
    EXPECT_EQ(m.controls(kShooter).shooting.charge, 0);
  }
  struct Case {
    std::uint8_t id;
    std::uint32_t missing;
    const char* text;
  };
  for (const Case c : {Case{1, 345, "weapon draw sprite"}, Case{1, 348, "weapon aim sprite"},
                       Case{32, 309, "Teleport selected pose135"}, Case{28, 151, "melee draw sprite"}}) {
    ArmedMatch m;
    m.settle(40);
    m.make_current(kShooter);
    m.select(kShooter, m.weapon_numbered(c.id));
    m.controls(kShooter).shooting.charge = 5;
    m.engine->actor_inventory.weapon_record_first[kShooter] = 1;
    m.engine->actor_inventory.idle_counter[kShooter] = 24;
    m.sprites.missing = c.missing;
    const match_testkit::EngineDigest before = match_testkit::engine_digest(*m.engine);
    const auto refused = m.tick();
    ASSERT_FALSE(refused.has_value()) << c.text;
    EXPECT_NE(refused.error().message().find(c.text), std::string::npos) << refused.error().message();
    EXPECT_TRUE(match_testkit::changed_fields(before, match_testkit::engine_digest(*m.engine)).empty())
        << c.text;
  }
}

TEST(PrincipalServices, TheIdleSelectionRefusesAWeaponOutsideTheList) {
  ArmedMatch m;
  m.settle(40);
  m.make_current(kShooter);
  m.select(kShooter, 0);
  m.controls(kShooter).selected_weapon = static_cast<std::uint32_t>(m.engine->configuration.weapons.size());
  m.engine->actor_inventory.weapon_record_first[kShooter] = 1;
  m.engine->actor_inventory.idle_counter[kShooter] = 30;
  const match_testkit::EngineDigest before = match_testkit::engine_digest(*m.engine);
  const auto refused = m.tick();
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().message().find("idle weapon selection"), std::string::npos)
      << refused.error().message();
  EXPECT_TRUE(match_testkit::changed_fields(before, match_testkit::engine_digest(*m.engine)).empty());
}

TEST(PrincipalServices, AHandgunVolleyRunsThroughThePrincipalStepToTheEndOfTheTurnsUses) {
  std::uint8_t handgun = 0;
  ArmedMatch m([&handgun](engine::PreparedMatch& prepared) {
    auto& list = prepared.configuration.weapons;
    for (std::size_t i = 0; i < list.size(); ++i) {
      // Rays that stop at nothing, so that the volley raises no fire.
      if (list[i].id == 10) {
        list[i].firearm.collision_mask = 0;
        handgun = static_cast<std::uint8_t>(i);
      }
    }
  });
  engine::FireContext fire;  // lent, never reached: no ray hits
  m.services->lendings.fire = &fire;
  m.settle(40);
  const weapons::FirearmGroup profile = m.weapon(handgun).firearm;
  ASSERT_GT(profile.shots, 1);
  m.arm(kShooter, handgun, MovementMode::kToolFirstStage);
  m.engine->actors.edit(kShooter).movement.provider.current.sprite = engine::firearm_sprites(10)->next_shot;
  // The turn's uses are spent: the volley ends the weapon's use.
  m.controls(kShooter).firearm = engine::FirearmState{profile.actions,
                                                      1,
                                                      static_cast<std::uint32_t>(profile.shots),
                                                      engine::firearm_first_countdown(10),
                                                      profile.repeat_delay,
                                                      engine::kFirearmFiring};
  m.controls(kShooter).shooting.aim = 32768;

  std::vector<std::uint32_t> shots;
  int ticks = 0;
  while (m.controls(kShooter).firearm.phase != engine::kFirearmFinished && ticks < 2000) {
    const auto output = m.tick();
    ASSERT_TRUE(output.has_value()) << output.error().message();
    shots.push_back(m.controls(kShooter).firearm.shot);
    ++ticks;
  }
  ASSERT_EQ(m.controls(kShooter).firearm.phase, engine::kFirearmFinished);
  // The layers lent their parts once for each tick of the volley.
  EXPECT_EQ(m.services->layers.lent, ticks);
  // Every shot of the volley was fired in turn, and the actor put the weapon away.
  EXPECT_EQ(shots.back(), static_cast<std::uint32_t>(profile.shots));
  EXPECT_TRUE(std::is_sorted(shots.begin(), shots.end()));
  EXPECT_EQ(m.slot(kShooter).movement.mode, MovementMode::kIdle);
  EXPECT_EQ(m.controls(kShooter).shooting.ammo_pending, 0);
  // The tick that ended the volley told the settlement that the weapon acted, and only that one.
  ASSERT_FALSE(m.services->weapon_fired.empty());
  EXPECT_TRUE(m.services->weapon_fired.back());
  EXPECT_EQ(std::count(m.services->weapon_fired.begin(), m.services->weapon_fired.end(), true), 1);
}

// The melee hits the explosion layer applies, recorded; the Zorudi Vado's fireball is not thrown here.
class RecordingHits final : public engine::MeleeHitReceiver {
 public:
  std::expected<void, base::TextError> apply_melee_hit(engine::MeleeWorld&, std::uint64_t entity,
                                                       const engine::MeleeHit& hit) override {
    hits.push_back(entity);
    damage.push_back(hit.damage);
    return {};
  }
  std::vector<std::uint64_t> hits;
  std::vector<std::int32_t> damage;
};
class NoFireballs final : public engine::ZorudiVadoLauncher {
 public:
  std::expected<void, base::TextError> launch_fireball(engine::MeleeWorld&,
                                                       const engine::FireballLaunch&) override {
    return std::unexpected(base::TextError("no fireball here"));
  }
};

TEST(PrincipalServices, ABaseballBatStrikeRunsThroughThePrincipalStepAndHitsTheTumbetBeside) {
  ArmedMatch m;
  RecordingHits hits;
  NoFireballs fireballs;
  engine::ExplosionContext explosion;  // lent, never reached: the bat explodes nothing
  m.services->lendings.melee_hits = &hits;
  m.services->lendings.explosion = &explosion;
  m.services->lendings.fireballs = &fireballs;
  m.settle(40);
  const std::uint8_t bat = m.weapon_numbered(28);
  ASSERT_TRUE(m.weapon(bat).has_melee());
  // The other tumbet stands right in front of the batter.
  sim::MatchActorSlot& target = m.engine->actors.edit(8);
  target.movement.x = m.slot(kShooter).movement.x + 8 * 65536;
  target.movement.y = m.slot(kShooter).movement.y;
  m.engine->actors.edit(kShooter).movement.facing = 1;
  m.arm(kShooter, bat, MovementMode::kToolFirstStage);
  m.controls(kShooter).shooting.aim = 40960;
  // A swing wound up to its end, with the turn's uses spent.
  m.controls(kShooter).melee = engine::MeleeState{m.weapon(bat).melee_actions, 0, 0, engine::kMeleeWindingUp};

  int ticks = 0;
  while (m.controls(kShooter).melee.phase != engine::kMeleeFinished && ticks < 500) {
    const auto output = m.tick();
    ASSERT_TRUE(output.has_value()) << output.error().message();
    ++ticks;
  }
  ASSERT_EQ(m.controls(kShooter).melee.phase, engine::kMeleeFinished);
  ASSERT_EQ(hits.hits.size(), 1u);
  EXPECT_EQ(hits.hits[0], 8u);
  EXPECT_GT(hits.damage[0], 0);
  EXPECT_EQ(m.slot(kShooter).movement.mode, MovementMode::kIdle);
  // The tick that ended the swing told the settlement that the weapon acted.
  EXPECT_EQ(std::count(m.services->weapon_fired.begin(), m.services->weapon_fired.end(), true), 1);
  EXPECT_TRUE(m.services->weapon_fired.back());
}

// The match's stamps, counted: each stamp that a rebuild of the changed terrain applies.
class CountingStamps final : public engine::GirderStamper {
 public:
  std::expected<void, base::TextError> stamp_girder_pixels(terrain_source::TerrainCheckpoint&,
                                                           const terrain_source::TerrainSource&,
                                                           std::uint64_t word, std::uint64_t) const override {
    words.push_back(word);
    return {};
  }
  mutable std::vector<std::uint64_t> words;
};

TEST(PrincipalServices, TwoFirePunchesInOneTickStampTheirTunnelsAndRunTheTerrainSuffix) {
  ArmedMatch m;
  RecordingHits hits;
  NoFireballs fireballs;
  engine::ExplosionContext explosion;
  CountingStamps stamps;
  // The match's girder bank rebuilds the tunnels after the actor step too.
  m.base = std::make_unique<EngineTickServices>(m.footprints, m.sprites, m.turns, &stamps);
  m.services = std::make_unique<ArmedTickServices>(*m.base, m.resources,
                                                   actor_step_weapon_table(m.engine->configuration));
  m.services->lendings.melee_hits = &hits;
  m.services->lendings.explosion = &explosion;
  m.services->lendings.fireballs = &fireballs;
  m.services->girders = &stamps;
  m.settle(40);
  const std::uint8_t punch =
      m.weapon_where([](const weapons::ConfiguredWeapon& w) { return w.has_melee() && w.melee.kind == 0; });
  // Both tumbets have wound up their punch: the first one's tunnel is in the change log when the
  // second one's step starts, so the second one's terrain suffix rebuilds a terrain whose cache the
  // actor step holds.
  for (const std::uint64_t slot : {std::uint64_t{0}, std::uint64_t{8}}) {
    m.arm(slot, punch, MovementMode::kToolFirstStage);
    m.engine->actors.edit(slot).movement.provider.current.phase = 65536;
    m.controls(slot).melee = engine::MeleeState{m.weapon(punch).melee_actions, 0, 0, engine::kMeleeWindingUp};
  }
  const auto output = m.tick();
  ASSERT_TRUE(output.has_value()) << output.error().message();
  for (const std::uint64_t slot : {std::uint64_t{0}, std::uint64_t{8}}) {
    EXPECT_EQ(m.controls(slot).melee.phase, engine::kMeleeInMotion) << slot;
    EXPECT_EQ(m.slot(slot).movement.mode, MovementMode::kToolFlagCleared) << slot;
    EXPECT_LT(m.slot(slot).movement.vy, 0) << slot;
  }
  // The first suffix stamps the first tunnel; the second, whose cache is borrowed, rebuilds both on
  // a log of its own; the tick's rebuild resumes the step's cache with the second tunnel.
  EXPECT_EQ(stamps.words.size(), 4u);
}

TEST(PrincipalServices, AFirearmShotWithoutALentFireRaisesItWithTheStepsOwnExplosion) {
  ArmedMatch m;
  m.settle(40);
  const std::uint8_t handgun = m.weapon_numbered(10);
  const weapons::FirearmGroup profile = m.weapon(handgun).firearm;
  m.arm(kShooter, handgun, MovementMode::kToolFirstStage);
  m.engine->actors.edit(kShooter).movement.provider.current.sprite = engine::firearm_sprites(10)->next_shot;
  // The shot is due in this tick, straight down into the ground the tumbet stands on.
  m.controls(kShooter).firearm = engine::FirearmState{
      1, 1, static_cast<std::uint32_t>(profile.shots), 0, profile.repeat_delay, engine::kFirearmFiring};
  m.controls(kShooter).shooting.aim = 0;
  const std::uint64_t revision = m.engine->terrain_revision;
  const auto output = m.tick();
  ASSERT_TRUE(output.has_value()) << output.error().message();
  // The shot was fired and its impact's fire cratered the ground: the crater reached the terrain.
  EXPECT_NE(m.controls(kShooter).firearm.phase, engine::kFirearmFiring);
  EXPECT_GT(m.engine->terrain_revision, revision);
  EXPECT_EQ(m.services->layers.lent, 1);
}

TEST(PrincipalServices, StagesWithoutTheirMatchContextRefuseWithTheirSentence) {
  struct Case {
    const char* name;
    std::function<bool(const weapons::ConfiguredWeapon&)> pick;
    std::string_view text;
    MovementMode mode = MovementMode::kIdle;
  };
  const std::vector<Case> cases{
      {"placed", [](const weapons::ConfiguredWeapon& w) { return w.has_placed() && !w.has_firearm(); },
       kPlacedStageUnavailable},
      // The Fire Punch cuts its rise with the melee terrain masks, which this match has not.
      {"melee", [](const weapons::ConfiguredWeapon& w) { return w.id == 13; }, kMeleeStageUnavailable},
  };
  for (const Case& c : cases) {
    ArmedMatch m;
    m.settle(40);
    m.arm(kShooter, m.weapon_where(c.pick), c.mode);
    const match_testkit::EngineDigest before = match_testkit::engine_digest(*m.engine);
    const auto refused = m.tick();
    ASSERT_FALSE(refused.has_value()) << c.name;
    EXPECT_EQ(refused.error().message(), c.text) << c.name;
    EXPECT_TRUE(match_testkit::changed_fields(before, match_testkit::engine_digest(*m.engine)).empty())
        << c.name;
  }
}

TEST(PrincipalServices, ARopeEntryWhoseShotIsOverReturnsTheTumbetToTheGround) {
  ArmedMatch m;
  m.settle(40);
  m.arm(kShooter, m.weapon_where([](const weapons::ConfiguredWeapon& w) { return w.has_rope(); }),
        MovementMode::kToolRopeReentry);
  const auto output = m.tick();
  ASSERT_TRUE(output.has_value()) << output.error().message();
  EXPECT_TRUE(m.slot(kShooter).movement.mode == MovementMode::kIdle ||
              m.slot(kShooter).movement.mode == MovementMode::kAiming);
}

TEST(PrincipalServices, ANuclearBombHeldAtRestRestartsTheIdlePoseAndGoesOn) {
  ArmedMatch m;
  m.settle(40);
  m.arm(kShooter, m.weapon_numbered(47), MovementMode::kIdle);
  const std::int32_t water = m.engine->environment.water_target;
  for (int t = 0; t < 3; ++t) {
    const auto output = m.tick();
    ASSERT_TRUE(output.has_value()) << output.error().message();
  }
  EXPECT_EQ(m.slot(kShooter).movement.mode, MovementMode::kIdle);
  EXPECT_EQ(m.engine->environment.water_target, water);
}

// The reply cues of the match runtime and the staged recovery of the tool layer, recorded.
class QuietReplies final : public engine::InventoryServices {
 public:
  std::expected<void, base::TextError> push_controller_reply(engine::RequestJournal&,
                                                             const engine::ActorTable&,
                                                             std::uint32_t) override {
    return {};
  }
  std::expected<void, base::TextError> push_surrender_reply(engine::RequestJournal&,
                                                            const engine::ActorTable&,
                                                            std::uint32_t) override {
    return {};
  }
};
class RecordingRecovery final : public engine::UtilityRecovery {
 public:
  std::expected<void, base::TextError> recover_actor(std::uint64_t slot) override {
    recovered.push_back(slot);
    return {};
  }
  std::vector<std::uint64_t> recovered;
};

TEST(PrincipalServices, ASkipGoWithItsLentInventoryPartsFiresThroughThePrincipalStep) {
  ArmedMatch m;
  m.settle(40);
  // The utilities' weapon table as the turn cycle keeps it: the configuration's weapons with Skip
  // Go's capability and its retreat word.
  const auto& list = m.engine->configuration.weapons;
  std::vector<engine::InventoryWeaponDescriptor> descriptors;
  for (const weapons::ConfiguredWeapon& w : list) descriptors.push_back({w.id, 0});
  std::array<engine::WeaponCapability, 49> capabilities{};
  std::array<std::int32_t, 49> words{};
  capabilities[engine::kSkipGoWeapon] = {engine::kUtilityFamily, engine::kSkipGoKind, 0};
  words[engine::kSkipGoWeapon] = 3000;
  const engine::InventoryWeaponTable table{descriptors, capabilities, words};
  QuietReplies replies;
  RecordingRecovery recovery;
  m.services->lendings.inventory_weapons = &table;
  m.services->lendings.inventory_services = &replies;
  m.services->lendings.utility_recovery = &recovery;

  m.arm(kShooter, m.weapon_numbered(45), MovementMode::kToolFirstStage);
  m.controls(kShooter).shooting.remaining = 0;
  const auto output = m.tick();
  ASSERT_TRUE(output.has_value()) << output.error().message();
  const auto use =
      std::find_if(output->index.begin(), output->index.end(),
                   [](const engine::JournalIndexEntry& e) { return e.kind == engine::kWeaponUseEntryCode; });
  ASSERT_NE(use, output->index.end());
  EXPECT_EQ(use->entity, kShooter);
  EXPECT_EQ(use->data[2], engine::kSkipGoWeapon);
  EXPECT_EQ(recovery.recovered, (std::vector<std::uint64_t>{kShooter}));
  EXPECT_NE(m.slot(kShooter).movement.mode, MovementMode::kToolFirstStage);
}

TEST(PrincipalServices, AUtilityWithoutLentPartsFiresWithTheMatchsOwn) {
  struct Case {
    std::uint32_t weapon;
    std::uint32_t entry;
  };
  for (const Case c : {Case{engine::kSkipGoWeapon, engine::kSkipGoEntry},
                       Case{engine::kSurrenderWeapon, engine::kSurrenderEntry}}) {
    ArmedMatch m;
    m.settle(40);
    m.arm(kShooter, m.weapon_numbered(static_cast<std::uint8_t>(c.weapon)), MovementMode::kToolFirstStage);
    m.controls(kShooter).shooting.remaining = 0;
    // The Skip Go's controller reply is made at the position the turn cycle retained.
    m.engine->turn_cycle.controller = std::pair{m.slot(kShooter).movement.x, m.slot(kShooter).movement.y};
    const auto output = m.tick();
    ASSERT_TRUE(output.has_value()) << c.weapon << ": " << output.error().message();
    const auto entry = [&](std::uint32_t kind) {
      return std::find_if(output->index.begin(), output->index.end(),
                          [kind](const engine::JournalIndexEntry& e) { return e.kind == kind; });
    };
    const auto use = entry(engine::kWeaponUseEntryCode);
    ASSERT_NE(use, output->index.end()) << c.weapon;
    EXPECT_EQ(use->entity, kShooter);
    EXPECT_EQ(use->data[2], c.weapon);
    EXPECT_NE(entry(c.entry), output->index.end()) << c.weapon;
    EXPECT_NE(m.slot(kShooter).movement.mode, MovementMode::kToolFirstStage) << c.weapon;
  }
}

// A controls intake that releases one use of the selected weapon.
class OneUse final : public ControlsWeaponIntake {
 public:
  std::expected<engine::WeaponIntake, engine::MovementSessionError> take_weapon_intake(
      engine::EngineInventory& inventory, std::uint64_t slot, const sim::MatchActorSlot&,
      sim::EngineRandomSet&) override {
    engine::WeaponIntake intake;
    if (!released) {
      intake.use = engine::WeaponUse{inventory.actor_controls[slot].selected_weapon, {7, 9}, 0};
      released = true;
    }
    return intake;
  }
  bool released = false;
};

TEST(PrincipalServices, AnIdleTumbetWhoseProjectileIsInUseTakesTheWeaponStep) {
  ArmedMatch m;
  OneUse controls;
  m.services->controls = &controls;
  m.settle(40);
  // A tumbet that holds the Bazooka in use at rest: the death step gives it the weapon step, and the
  // principal step has no stage for a plain projectile.
  const std::uint8_t bazooka = m.weapon_numbered(1);
  m.arm(kShooter, bazooka, MovementMode::kIdle);
  const auto output = m.tick();
  ASSERT_TRUE(output.has_value()) << output.error().message();
  EXPECT_EQ(m.services->total_idle_weapon_steps(), 1);
  const auto use =
      std::find_if(output->index.begin(), output->index.end(),
                   [](const engine::JournalIndexEntry& e) { return e.kind == engine::kWeaponUseEntryCode; });
  ASSERT_NE(use, output->index.end());
  EXPECT_EQ(use->entity, kShooter);
  EXPECT_EQ(use->data[0], 7u);
  EXPECT_EQ(use->data[1], 9u);
  EXPECT_EQ(use->data[2], 1u);  // the Bazooka's weapon number
  // The next tick the controls release nothing: the step is the movement tick alone.
  const auto quiet = m.tick();
  ASSERT_TRUE(quiet.has_value()) << quiet.error().message();
  EXPECT_EQ(m.services->total_idle_weapon_steps(), 2);
  EXPECT_TRUE(std::none_of(quiet->index.begin(), quiet->index.end(), [](const engine::JournalIndexEntry& e) {
    return e.kind == engine::kWeaponUseEntryCode;
  }));
}

// A mode switch of a tumbet that the rope or a tool still binds to the terrain releases the binding:
// the slot takes the configuration byte as its owner word and loses its binding word and the motion
// latch that came with it (before, the switch refused and stopped the tick); an unbound tumbet keeps
// its owner word.
TEST(PrincipalServices, TheMatchModeSwitchReleasesATerrainBinding) {
  auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(2, 2));
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  std::unique_ptr<MatchEngine> engine = engine::build_match_engine(std::move(*prepared));
  test::FixedSprites sprites;
  principal_detail::MatchActorModes services(sprites, engine->inventory);
  engine::RequestJournal journal;
  journal.registry = engine->common_registry;
  engine::ModeContext modes;
  modes.services = &services;
  modes.inventory = &engine->inventory;
  modes.journal = &journal;
  modes.configuration_byte = 3;
  engine::ActorTable actors{{}, &engine->actors};

  sim::MatchActorSlot& bound = engine->actors.edit(kShooter);
  bound.movement.entry_word = 5;
  bound.movement.entry_value = 7;
  bound.movement.context_flag = 0;
  const auto switched = engine::switch_actor_mode(modes, actors, kShooter, MovementMode::kAiming);
  ASSERT_TRUE(switched.has_value()) << switched.error().message();
  EXPECT_EQ(engine->actors[kShooter].movement.entry_word, 0u);
  EXPECT_EQ(engine->actors[kShooter].movement.entry_value, 0u);
  EXPECT_EQ(engine->actors[kShooter].movement.context_flag, 3);
  EXPECT_EQ(engine->actors[kShooter].movement.mode, MovementMode::kAiming);

  // Unbound now, the tumbet keeps its owner word through the next switch.
  engine->actors.edit(kShooter).movement.context_flag = 9;
  const auto unbound = engine::switch_actor_mode(modes, actors, kShooter, MovementMode::kAiming);
  ASSERT_TRUE(unbound.has_value()) << unbound.error().message();
  EXPECT_EQ(engine->actors[kShooter].movement.context_flag, 9);
}

}  // namespace
}  // namespace zk::factory
