// The rope's line and the drop from the rope, on a small engine: one tumbet of team 2 (slot 9)
// hanging on the rope with Dynamite, the Mine and the Mad Cow in its team's stock.
#include "zk/ninja_rope/ninja_rope.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zk/engine/actor_modes.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/strike_host.h"
#include "zk/rope_host/rope_host.h"
#include "zk/sim/movement_resources.h"
#include "zk/sim/rope.h"
#include "zk/sim/roster.h"

namespace zk::ninja_rope {
namespace {

using base::TextError;
using sim::MovementMode;

constexpr std::uint64_t kSlot = 9;
// Team 2 as a zero-based index, the form the stock and team weapon tables take.
constexpr std::size_t kTeam = 1;
constexpr std::uint8_t kDynamite = 17;
constexpr std::uint8_t kMine = 18;
constexpr std::uint8_t kMadCow = 41;

// A tumbet at (300, 200) on a rope anchored at (280, 100). The segment words are left as the new
// slot has them, and the straight rope expected below relies on their being zero.
sim::MatchActorSlot nr_hanging(std::uint32_t count) {
  sim::MatchActorSlot s = sim::new_actor_slot(2, 2, 100, 300 << 16, 200 << 16);
  s.movement.entry_word = 1;
  s.constraint_allocated = 1;
  sim::set_rope_slot_word(s, static_cast<std::uint32_t>(sim::RopeField::kAnchorX), 280u << 16);
  sim::set_rope_slot_word(s, static_cast<std::uint32_t>(sim::RopeField::kAnchorY), 100u << 16);
  sim::set_rope_slot_word(s, static_cast<std::uint32_t>(sim::RopeField::kCount), count);
  return s;
}

TEST(NinjaRopePolyline, AHangingRopeRunsFromItsAnchorAlongItsSegmentsToTheTumbet) {
  const auto one = rope_polyline(nr_hanging(1), 0, 0);
  ASSERT_TRUE(one.has_value() && one->has_value());
  // One segment takes no step at all: the line goes from the anchor directly to the tumbet.
  ASSERT_EQ((*one)->count, 2u);
  EXPECT_EQ((*one)->points[0], (sim::FixedPair{280 << 16, 100 << 16}));
  EXPECT_EQ((*one)->points[1], (sim::FixedPair{300 << 16, 200 << 16}));

  // Each segment steps 8 pixels along its running angle: a zero angle steps straight up.
  const auto three = rope_polyline(nr_hanging(3), 0, 0);
  ASSERT_TRUE(three.has_value() && three->has_value());
  ASSERT_EQ((*three)->count, 4u);
  // Two steps of 8 up from the anchor: 100, 92, 84. The fourth point is the tumbet again.
  EXPECT_EQ((*three)->points[2], (sim::FixedPair{280 << 16, 84 << 16}));

  // 256 is the largest count accepted; the anchor adds one point, hence 257.
  const auto full = rope_polyline(nr_hanging(256), 0, 0);
  ASSERT_TRUE(full.has_value() && full->has_value());
  EXPECT_EQ((*full)->count, 257u);
}

// Covers both sides of the accepted range, then a valid count on a slot whose rope storage is not
// marked as allocated.
TEST(NinjaRopePolyline, UnboundedSegmentStorageIsRefused) {
  EXPECT_EQ(rope_polyline(nr_hanging(257), 0, 0).error().message(), kRopeSegmentsUnbounded);
  EXPECT_EQ(rope_polyline(nr_hanging(0), 0, 0).error().message(), kRopeSegmentsUnbounded);
  sim::MatchActorSlot unmarked = nr_hanging(4);
  unmarked.constraint_allocated = 0;
  EXPECT_EQ(rope_polyline(unmarked, 0, 0).error().message(), kRopeSegmentsUnbounded);
}

TEST(NinjaRopePolyline, AFlyingRopeRunsFromTheTumbetAlongItsAngle) {
  sim::MatchActorSlot s = sim::new_actor_slot(2, 2, 100, 300 << 16, 200 << 16);
  s.movement.entry_tail = 1;
  // With length 0 both ends fall on the tumbet, yet it is still a line of two points and not a
  // missing one.
  const auto still = rope_polyline(s, 0, 32768);
  ASSERT_TRUE(still.has_value() && still->has_value());
  ASSERT_EQ((*still)->count, 2u);
  EXPECT_EQ((*still)->points[0], (*still)->points[1]);
  const auto up = rope_polyline(s, 40, 32768);
  ASSERT_TRUE(up.has_value() && up->has_value());
  // Angle 32768 points straight up, so 40 pixels lead from 200 to 160.
  EXPECT_EQ((*up)->points[1], (sim::FixedPair{300 << 16, 160 << 16}));

  // With neither rope word set the call succeeds but holds no line.
  s.movement.entry_tail = 0;
  const auto none = rope_polyline(s, 40, 32768);
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());
}

TEST(NinjaRopeDrop, ThePushFollowsTheWeaponsMode) {
  // 50 percent of 65536.
  EXPECT_EQ(drop_power(2, 50), 32768);
  EXPECT_EQ(drop_power(2, 0x10000 | 50), 32768);  // only the low 16 bits count
  EXPECT_EQ(drop_power(2, -50), -32768);
  // Mode 1 ignores the configured power and gives the fixed mine power.
  EXPECT_EQ(drop_power(1, 50), 3276);
  EXPECT_EQ(drop_power(0, 50), 0);
}

class NrSprites final : public sim::MatchSpriteTable {
 public:
  std::expected<void, TextError> load_profile_sprites(std::span<const std::uint32_t>) override { return {}; }
  std::expected<sim::ProviderEntry, TextError> lookup_match_sprite(std::uint32_t sprite,
                                                                   std::int32_t phase) override {
    return sim::ProviderEntry{phase, sprite, 65536, 0, 4};
  }
};

// Records what it is asked to launch. The text is kept on every call, before the choice to refuse,
// so a filled `refusal` does not mean that a launch was refused.
class NrConstructor final : public DropConstructor {
 public:
  std::vector<mobility_tools::LaunchRecord> launches;
  std::string refusal;
  bool refuse = false;
  std::expected<void, TextError> emit_actor_explosion_root(std::uint64_t,
                                                           const mobility_tools::LaunchRecord& launch,
                                                           std::string_view text) override {
    refusal = std::string(text);
    if (refuse) return std::unexpected(TextError("The explosion root was refused."));
    launches.push_back(launch);
    return {};
  }
};

// A small engine whose parts point at one another: the contexts hold addresses of sibling members,
// so a copied or moved object would still refer to the old one. The context sees the targets
// through a view, which is why a test may fill them in after construction.
struct DropEngine {
  std::unique_ptr<engine::SlotTable> slots = engine::new_slot_table();
  engine::RequestJournal journal;
  engine::ActorTable actors;
  std::unique_ptr<engine::EngineInventory> inventory = std::make_unique<engine::EngineInventory>();
  sim::TurnRecord turn;
  std::vector<weapons::ConfiguredWeapon> weapons;
  NrSprites sprites;
  std::array<engine::StrikeAim, sim::kActorSlots> targets{};
  NrConstructor constructor;
  rope_host::RopeContext rope;
  DropContext context;

  explicit DropEngine(std::uint8_t weapon) {
    actors.slots = slots.get();
    // The tumbet hangs before any drop, with one segment, the smallest count the rope accepts.
    slots->edit(kSlot) = nr_hanging(1);
    slots->edit(kSlot).movement.mode = MovementMode::kMobilityPose;
    weapons::ConfiguredWeapon w;
    w.id = weapon;
    w.fixed_power = 50;
    weapons.push_back(w);
    rope.actors = &actors;
    rope.journal = &journal;
    rope.inventory = inventory.get();
    rope.turn = &turn;
    rope.weapons = weapons;
    rope.sprites = &sprites;
    context = DropContext{&rope, targets, &constructor};
    engine::ActorControls& c = inventory->actor_controls[kSlot];
    c.selection_present = 1;
    // Index 0 of the one-entry weapon list, whatever the weapon's id; the lines below use the id
    // itself.
    c.selected_weapon = 0;
    c.exit.exit_word = weapon;
    inventory->team_weapon[kTeam] = weapon;
    inventory->weapons[weapon] = engine::InventoryWeapon{1, weapon};
    // Three units in stock, so a single spent use shows as 2.
    inventory->ammo[weapon][kTeam] = 3;
  }
  engine::AimControl& shooting() { return inventory->actor_controls[kSlot].shooting; }
};

TEST(NinjaRopeDrop, TheLaunchRecordCarriesTheTumbetsSettings) {
  struct Case {
    std::uint8_t fuse;
    std::int32_t fuse_ms;
  };
  // The fuse cases sit at the edges: the shortest, the longest timed one, and the first setting
  // that gives 0.
  for (const Case& c : {Case{0, 1000}, Case{4, 5000}, Case{5, 0}}) {
    DropEngine e(kDynamite);
    e.shooting().fuse = c.fuse;
    e.shooting().bounce = 1;
    const auto launch = drop_launch_parameters(e.context, kSlot);
    ASSERT_TRUE(launch.has_value());
    EXPECT_EQ(launch->fuse_ms, c.fuse_ms);
    EXPECT_EQ(launch->bounce, 60);
    EXPECT_EQ(launch->x, 300 << 16);
    EXPECT_EQ(launch->team, 2u);
  }
  DropEngine e(kDynamite);
  e.targets[kSlot] = engine::StrikeAim{1, 5 << 16, 6 << 16, 0};
  const auto launch = drop_launch_parameters(e.context, kSlot);
  EXPECT_EQ(launch->bounce, 30);
  EXPECT_EQ(launch->target_present, 1);
  EXPECT_EQ(launch->target_x, 5 << 16);
  EXPECT_EQ(launch->vx, 0);  // no charge: no push
  // Slot 10 was never filled, so the call returns the slot error instead of reading an empty
  // actor.
  EXPECT_EQ(drop_launch_parameters(e.context, 10).error().message(),
            "movement session: invalid match actor slot");
}

TEST(NinjaRopeDrop, ADropLetsTheWeaponGoWithAPushTowardTheFacingSide) {
  struct Case {
    std::uint8_t weapon;
    std::int32_t power;
  };
  // Each weapon gets a fresh engine, so the stock starts at 3 both times.
  for (const Case& c : {Case{kDynamite, 32768}, Case{kMine, 3276}}) {
    SCOPED_TRACE(int{c.weapon});
    DropEngine e(c.weapon);
    ASSERT_TRUE(drop_from_rope(e.context, kSlot).has_value());
    ASSERT_EQ(e.constructor.launches.size(), 1u);
    // The constructor accepted here; this only checks which text the drop passes along.
    EXPECT_EQ(e.constructor.refusal, kRopeLaunchOwnerLost);
    EXPECT_GT(e.constructor.launches[0].vx, 0);  // facing right
    EXPECT_LT(e.constructor.launches[0].vy, 0);  // and up
    // The use ended at once and its unit was spent.
    EXPECT_EQ(e.inventory->ammo[c.weapon][kTeam], 2);
    EXPECT_EQ(e.inventory->actor_controls[kSlot].exit.exit_word, 0u);
    EXPECT_EQ(e.journal.index.back().kind, rope_host::kRopeUseEnds);
  }
  // Same drop facing the other way: only the sign of the sideways push is checked.
  DropEngine left(kDynamite);
  left.slots->edit(kSlot).movement.facing = -1;
  ASSERT_TRUE(drop_from_rope(left.context, kSlot).has_value());
  EXPECT_LT(left.constructor.launches[0].vx, 0);
}

TEST(NinjaRopeDrop, ADroppedAnimalIsHeldOnItsTether) {
  DropEngine e(kMadCow);
  // The tether the hold copies into the action word. A value other than 0 makes the final check
  // meaningful, since the word must then be cleared after being set.
  e.inventory->actor_controls[kSlot].exit.word1 = 7;
  ASSERT_TRUE(drop_from_rope(e.context, kSlot).has_value());
  const engine::ExitRecord& exit = e.inventory->actor_controls[kSlot].exit;
  // The hold's exit words outlast the end of the use, unlike the action word.
  EXPECT_EQ(exit.word2, kDropHoldState);
  EXPECT_EQ(exit.word6, kDropHoldMs);
  EXPECT_EQ(exit.word7, kMadCow);
  // The end of the use clears the attached-use word the hold set.
  EXPECT_EQ(e.inventory->slot_words[kSlot].action_word, 0u);
}

// The refusal comes after the use and the push were stored, so the inventory and the slot match
// their copies only if the transaction puts them back.
TEST(NinjaRopeDrop, ARefusedDropLeavesNoTrace) {
  DropEngine e(kDynamite);
  e.constructor.refuse = true;
  // The drop overwrites the charge before it reaches the constructor, so finding 999 again proves
  // the rollback.
  e.shooting().charge = 999;
  const engine::EngineInventory before = *e.inventory;
  const sim::MatchActorSlot slot_before = (*e.slots)[kSlot];
  const auto refused = drop_from_rope(e.context, kSlot);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "The explosion root was refused.");
  EXPECT_TRUE(*e.inventory == before);
  EXPECT_EQ((*e.slots)[kSlot], slot_before);
  // The journal is covered too: requests noted during the failed drop must not remain.
  EXPECT_TRUE(e.journal.index.empty());
}

// Weapon 29 is not of the drop kind, so the drop reports success without calling the constructor.
TEST(NinjaRopeDrop, AWeaponOfAnotherKindIsNotDropped) {
  DropEngine e(29);
  ASSERT_TRUE(drop_from_rope(e.context, kSlot).has_value());
  EXPECT_TRUE(e.constructor.launches.empty());
}

}  // namespace
}  // namespace zk::ninja_rope
