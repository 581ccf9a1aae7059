// The Bungee's attach in the mobility lifecycle, over an open terrain of our own: a turn tumbet that
// stood with the Bungee armed and falls now measures the free drop below it, rests its cord at 7/8 of
// it less 50 pixels and hangs in the Bungee mode; the drop is measured to 420 pixels at most, and no
// further than the terrain's bottom. The Teleport clock moves the tumbet on its 72nd tick and ends
// the Teleport on its 144th, and every operation that works for the borrowed slot refuses another.
#include "zk/controls/mobility_lifecycle.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zk/engine/actor_modes.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/strike_host.h"
#include "zk/engine/terrain_changes.h"
#include "zk/sim/contact_registry.h"
#include "zk/sim/movement_resources.h"
#include "zk/sim/rope.h"
#include "zk/sim/roster.h"
#include "zk/terrain/bit_plane.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::controls {
namespace {

using base::TextError;
using sim::MovementMode;

constexpr std::uint64_t kMlSlot = 9;  // team 2, member 2
constexpr std::size_t kMlTeam = 1;
constexpr std::uint16_t kMlWidth = 64;
constexpr std::uint16_t kMlHeight = 1200;

class MlSprites final : public sim::MatchSpriteTable {
 public:
  std::expected<void, TextError> load_profile_sprites(std::span<const std::uint32_t>) override { return {}; }
  std::expected<sim::ProviderEntry, TextError> lookup_match_sprite(std::uint32_t sprite,
                                                                   std::int32_t phase) override {
    return sim::ProviderEntry{phase, sprite, 0, 1, 10};
  }
};

class MlToolServices final : public engine::MobilityToolServices {
 public:
  void clear_slot_weapon_state(std::uint64_t) override {}
  std::expected<void, TextError> detach_installed_tool(engine::ActorTable&, engine::RequestJournal&,
                                                       std::uint64_t) override {
    return {};
  }
};

// No body but the tumbet's own: every probe of the open terrain is free.
class MlHolders final : public engine::HolderConstraintBuilder {
 public:
  std::expected<sim::ContactRegistry, TextError> build_holder_constraints(
      const sim::ActorSlotArray&, const terrain_source::TerrainSource&, std::span<const std::uint8_t>,
      std::uint64_t slot) override {
    sim::ContactRegistry registry;
    registry.self_identity = static_cast<std::uint32_t>(slot);
    return registry;
  }
};

terrain_source::TerrainSource ml_terrain() {
  const terrain::PlaneLayout layout = *terrain::monochrome_plane_layout(kMlWidth, kMlHeight);
  return *terrain_source::TerrainSource::from_plane(std::vector<std::uint8_t>(layout.valid_len, 0), layout);
}

struct MlEngine {
  terrain_source::TerrainSource terrain;
  engine::TerrainChangeLog changes;
  std::unique_ptr<engine::SlotTable> slots = engine::new_slot_table();
  engine::RequestJournal journal;
  engine::ActorTable actors;
  std::unique_ptr<engine::EngineInventory> inventory = std::make_unique<engine::EngineInventory>();
  std::array<mobility_tools::MobilityRecord, sim::kActorSlots> mobility{};
  sim::TurnRecord turn;
  bool weapon_used = false;
  std::vector<weapons::ConfiguredWeapon> weapons;
  std::array<engine::StrikeAim, sim::kActorSlots> targets{};
  std::vector<mobility_tools::LaunchReceipt> receipts;
  MlSprites sprites;
  MlToolServices services;
  MlHolders holders;
  engine::MobilityToolContext mode_switch;
  mobility_tools::MobilityContext context;
  engine::SlotTerrainWordTable words{};
  LifecycleTerrain lifecycle;
  std::unique_ptr<ControlsMobility> controls;

  // The turn's tumbet with the Bungee armed, falling at `y` (whole pixels) where it stood a tick ago.
  explicit MlEngine(std::int32_t y) : terrain(ml_terrain()) {
    actors.slots = slots.get();
    slots->edit(kMlSlot) = sim::new_actor_slot(2, 2, 100, 32 << 16, y << 16);
    slots->edit(kMlSlot).movement.mode = MovementMode::kFalling;
    turn.phase = sim::TurnPhase::Active;
    turn.owner_present = 1;
    turn.owner_team = 2;
    turn.owner_member = 2;
    weapons::ConfiguredWeapon bungee;
    bungee.id = mobility_tools::kBungee;
    bungee.mobility.id = mobility_tools::kBungee;
    weapons.push_back(bungee);
    engine::ActorControls& c = inventory->actor_controls[kMlSlot];
    c.selection_present = 1;
    c.selected_weapon = 0;
    c.exit.exit_flag = 1;
    inventory->team_weapon[kMlTeam] = mobility_tools::kBungee;
    inventory->weapons[mobility_tools::kBungee] = engine::InventoryWeapon{1, mobility_tools::kBungee};
    inventory->ammo[mobility_tools::kBungee][kMlTeam] = 2;
    mobility[kMlSlot].stood = 1;
    const engine::ActorTerrain actor_terrain{&terrain, &changes, nullptr, &holders};
    mode_switch.journal = &journal;
    mode_switch.actors = &actors;
    mode_switch.terrain = actor_terrain;
    mode_switch.services = &services;
    mode_switch.bound_slot = kMlSlot;
    context.actors = &actors;
    context.journal = &journal;
    context.inventory = inventory.get();
    context.mobility = mobility;
    context.turn = &turn;
    context.weapon_used = &weapon_used;
    context.weapons = weapons;
    context.terrain = &terrain;
    context.sprites = &sprites;
    context.mode_switch = &mode_switch;
    context.targets = targets;
    context.receipts = &receipts;
    context.descriptor = bungee.mobility;
    context.slot = kMlSlot;
    controls = std::make_unique<ControlsMobility>(context);
    context.controls = controls.get();
    lifecycle.terrain = actor_terrain;
    lifecycle.words = &words;
    lifecycle.height = kMlHeight;
  }
};

TEST(BungeeAttach, TheCordRestsAtSevenEighthsOfTheFreeDropLessFiftyPixels) {
  struct Case {
    std::int32_t y;     // where the tumbet falls from (whole pixels)
    std::int32_t drop;  // the drop measured (whole pixels)
  };
  // A chasm far deeper than 420 pixels is measured to 420 pixels; 200 pixels above the terrain's
  // bottom the last probe that fits is 198 pixels down.
  for (const Case& c : {Case{100, 420}, Case{kMlHeight - 200, 198}}) {
    SCOPED_TRACE(c.drop);
    MlEngine e(c.y);
    ASSERT_TRUE(mobility_lifecycle_due(e.context, kMlSlot));
    const auto stepped = step_mobility_lifecycle(e.context, e.lifecycle, kMlSlot);
    ASSERT_TRUE(stepped.has_value()) << stepped.error().message();
    EXPECT_EQ(e.mobility[kMlSlot].rest, c.drop * 65536 * 7 / 8 - (50 << 16));
    const sim::MatchActorSlot& s = (*e.slots)[kMlSlot];
    EXPECT_EQ(s.movement.mode, MovementMode::kMobilityPoseAlternate);
    EXPECT_NE(s.movement.entry_word, 0u);
    // The cord is tied where the tumbet fell from, which hangs 12 pixels below it and more once the
    // spring pulls; its Bungee is spent.
    EXPECT_EQ(sim::rope_slot_word(s, static_cast<std::uint32_t>(sim::RopeField::kAnchorX)), 32u << 16);
    EXPECT_EQ(sim::rope_slot_word(s, static_cast<std::uint32_t>(sim::RopeField::kAnchorY)),
              static_cast<std::uint32_t>(c.y) << 16);
    EXPECT_EQ(s.movement.x, 32 << 16);
    EXPECT_GT(s.movement.y, (c.y + 12) << 16);
    EXPECT_EQ(e.inventory->ammo[mobility_tools::kBungee][kMlTeam], 1);
    EXPECT_EQ(e.inventory->actor_controls[kMlSlot].mobility_control, 3u);
  }
}

TEST(MobilityLaunch, CountsTheUseGrantsTheRetreatAndSpendsOneUnit) {
  MlEngine e(100);
  e.context.descriptor.retirement = 1500;
  e.inventory->actor_controls[kMlSlot].shooting.fuse = 2;
  const auto launched = launch_mobility_tool(e.context, kMlSlot);
  ASSERT_TRUE(launched.has_value()) << launched.error().message();
  // The launch is kept with the tool's weapon; the use was counted while the retreat was granted and
  // is cleared again with the tool detached.
  ASSERT_EQ(e.receipts.size(), 1u);
  EXPECT_TRUE(e.weapon_used);
  EXPECT_EQ(e.turn.retreat_ms, 1500);
  EXPECT_EQ(e.mobility[kMlSlot].uses, 0);
  EXPECT_EQ(e.inventory->slot_words[kMlSlot].launch_mark, 1);
  EXPECT_EQ(e.inventory->actor_controls[kMlSlot].shooting.ammo_pending, 0);
  EXPECT_EQ(e.inventory->ammo[mobility_tools::kBungee][kMlTeam], 1);
  // The tools reach the same launch through their controls.
  ASSERT_TRUE(e.controls->launch_mobility_use(kMlSlot).has_value());
  EXPECT_EQ(e.receipts.size(), 2u);
  EXPECT_EQ(e.inventory->ammo[mobility_tools::kBungee][kMlTeam], 0);
}

TEST(MobilityLifecycleDue, TheQuickTestIsTrueWheneverTheLifecycleIsDue) {
  // Every way into the lifecycle, and the turn's tumbet set down one way at a time: the quick test
  // may be true where the lifecycle has nothing to do, but never false where it has.
  struct Case {
    const char* name;
    void (*set)(MlEngine&);
    bool may_be_due;
  };
  const Case cases[] = {
      {"bungee stood, turn tumbet", [](MlEngine&) {}, true},
      {"falling fast, parachute armed",
       [](MlEngine& e) {
         e.mobility[kMlSlot].stood = 0;
         e.context.descriptor.id = mobility_tools::kParachute;
         e.slots->edit(kMlSlot).movement.vy = 12 << 16;
       },
       true},
      {"standing, bungee armed",
       [](MlEngine& e) {
         e.mobility[kMlSlot].stood = 0;
         e.slots->edit(kMlSlot).movement.mode = MovementMode::kIdle;
       },
       true},
      {"not the turn tumbet, mobility control",
       [](MlEngine& e) {
         e.turn.owner_member = 3;
         e.mobility[kMlSlot].stood = 0;
         e.inventory->actor_controls[kMlSlot].mobility_control = 1;
       },
       true},
      {"not the turn tumbet, tool installed",
       [](MlEngine& e) {
         e.turn.owner_member = 3;
         e.mobility[kMlSlot].stood = 0;
         e.slots->edit(kMlSlot).movement.mode = MovementMode::kToolInstalled;
       },
       true},
      {"not the turn tumbet, stood", [](MlEngine& e) { e.turn.owner_member = 3; }, true},
      {"not the turn tumbet, standing with the bungee",
       [](MlEngine& e) {
         e.turn.owner_member = 3;
         e.mobility[kMlSlot].stood = 0;
         e.slots->edit(kMlSlot).movement.mode = MovementMode::kIdle;
       },
       false},
      {"no turn, falling fast with the parachute",
       [](MlEngine& e) {
         e.turn.owner_present = 0;
         e.mobility[kMlSlot].stood = 0;
         e.context.descriptor.id = mobility_tools::kParachute;
         e.slots->edit(kMlSlot).movement.vy = 12 << 16;
       },
       false},
      {"vacant slot",
       [](MlEngine& e) {
         e.mobility[kMlSlot].stood = 0;
         e.slots->edit(kMlSlot) = sim::vacant_actor_slot();
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MlEngine e(100);
    c.set(e);
    const bool may_be_due =
        mobility_lifecycle_may_be_due(e.actors, *e.inventory, e.mobility, e.turn, kMlSlot);
    EXPECT_EQ(may_be_due, c.may_be_due);
    // The quick test is a necessary condition of the lifecycle's.
    EXPECT_TRUE(may_be_due || !mobility_lifecycle_due(e.context, kMlSlot));
  }
  MlEngine e(100);
  EXPECT_FALSE(mobility_lifecycle_may_be_due(e.actors, *e.inventory, e.mobility, e.turn, sim::kActorSlots));
}

TEST(BungeeAttach, AFallThatDidNotStartFromStandingTakesNoCord) {
  MlEngine e(100);
  e.mobility[kMlSlot].stood = 0;
  EXPECT_FALSE(mobility_lifecycle_due(e.context, kMlSlot));
  const auto stepped = step_mobility_lifecycle(e.context, e.lifecycle, kMlSlot);
  ASSERT_TRUE(stepped.has_value()) << stepped.error().message();
  EXPECT_EQ((*e.slots)[kMlSlot].movement.mode, MovementMode::kFalling);
  EXPECT_EQ(e.inventory->ammo[mobility_tools::kBungee][kMlTeam], 2);
}

// The clock counts 458 a tick from 0: 458 x 71 = 32,518 stays short of the move and 458 x 72 = 32,976
// passes 32,768, so the 72nd tick is the move tick; 458 x 143 = 65,494 runs on and 458 x 144 = 65,952
// passes 65,535 and returns the tumbet to its idle mode.
TEST(TeleportClock, MovesOnThe72ndTickAndEndsOnThe144th) {
  MlEngine e(100);
  e.slots->edit(kMlSlot).movement.mode = MovementMode::kToolInstalled;
  const std::int32_t target_x = 20 << 16;
  const std::int32_t target_y = 600 << 16;
  for (std::uint32_t tick = 1; tick <= 144; ++tick) {
    SCOPED_TRACE(tick);
    const auto step = step_teleport_clock(e.context, e.lifecycle, kMlSlot, target_x, target_y);
    ASSERT_TRUE(step.has_value()) << step.error().message();
    EXPECT_EQ(e.mobility[kMlSlot].clock, tick * kTeleportClockStep);
    EXPECT_EQ(step->move_tick, tick == 72);
    EXPECT_EQ(step->ended, tick == 144);
    if (tick == 72) {
      // The open terrain takes the tumbet at the target, and it arrives there.
      EXPECT_TRUE(step->moved);
      EXPECT_TRUE(step->position_changed);
      EXPECT_EQ((*e.slots)[kMlSlot].movement.x, target_x);
      EXPECT_EQ((*e.slots)[kMlSlot].movement.y, target_y);
    } else {
      EXPECT_FALSE(step->moved);
      EXPECT_FALSE(step->position_changed);
    }
  }
  EXPECT_EQ((*e.slots)[kMlSlot].movement.mode, MovementMode::kIdle);
}

TEST(MobilityBorrowing, EveryOperationRefusesASlotTheContextDoesNotBorrow) {
  constexpr std::uint64_t other = kMlSlot + 1;
  MlEngine e(100);
  const std::string_view refused = mobility_tools::kForeignMobilitySlot;
  const auto text = [](const auto& result) {
    return result ? std::string("accepted") : result.error().message();
  };
  EXPECT_EQ(text(step_teleport_clock(e.context, e.lifecycle, other, 0, 0)), refused);
  EXPECT_EQ(text(step_mobility_lifecycle(e.context, e.lifecycle, other)), refused);
  EXPECT_EQ(text(extend_retreat_bound(e.context, other, 1000)), refused);
  EXPECT_EQ(text(e.controls->apply_mobility_control(other, MovementMode::kIdle)), refused);
  EXPECT_EQ(text(e.controls->launch_mobility_use(other)), refused);
  EXPECT_EQ(text(launch_mobility_tool(e.context, other)), refused);
  EXPECT_EQ(text(step_teleport_clock(e.context, e.lifecycle, sim::kActorSlots, 0, 0)), refused);
  // Nothing of the borrowed slot changed.
  EXPECT_EQ(e.mobility[kMlSlot].clock, 0u);
  EXPECT_EQ((*e.slots)[kMlSlot].movement.mode, MovementMode::kFalling);
  EXPECT_EQ(e.inventory->ammo[mobility_tools::kBungee][kMlTeam], 2);
}

}  // namespace
}  // namespace zk::controls
