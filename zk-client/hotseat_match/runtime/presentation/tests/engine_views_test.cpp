// The engine-backed presentation views on a prepared match: every value they map reads back what the
// engine holds, and the packet producers and helpers give over them what their rules describe.
#include "zk/presentation/engine_views.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "zk/engine/identity_registry.h"
#include "zk/engine/match_engine.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/presentation/projectile_overlays.h"
#include "zk/sim/rope.h"

namespace zk::presentation {
namespace {

// World coordinates are 16.16 fixed point, so 0x10000 is one pixel: 700 * kPx is x = 700, and -kPx
// / 2 is half a pixel upwards, since y grows downwards.
constexpr std::int32_t kPx = 0x10000;
// The same bits as kPx, but used for ratios: a scale or distance of kOne is full, and 0x4000 is a
// quarter.
constexpr std::int32_t kOne = 0x10000;
// Weapon ids, not positions in the weapon list. A projectile record stores the position, so an id
// has to pass through weapon_index first.
constexpr std::uint8_t kBazooka = 1;
constexpr std::uint8_t kGrenade = 5;
// A task is named by its place in the projectile array together with a serial. The tests use
// kTaskSerial + 1 at the same place as a reference that has gone stale.
constexpr std::size_t kTaskIndex = 7;
constexpr std::uint64_t kTaskSerial = 4242;

// A prepared match of two teams of three tumbets, holding the Bazooka and the Grenade; team 2 is a
// computer team.
class EngineViewsTest : public ::testing::Test {
 public:
  // The two recipe arrays are indexed differently: starting_inventory by weapon id,
  // computer_difficulty by team number minus one, so entry 1 is team 2. A fatal failure here keeps
  // the test body from running on a null engine_.
  void SetUp() override {
    match_testkit::PreparedMatchRecipe recipe = match_testkit::even_recipe(2, 3);
    recipe.starting_inventory[kBazooka] = 3;
    recipe.starting_inventory[kGrenade] = 5;
    // Several tests depend on this line: team 2 must get no aim preview and must be the one marked
    // in the table of computer teams.
    recipe.computer_difficulty[1] = -3;
    auto prepared = match_testkit::build_prepared_match(recipe);
    ASSERT_TRUE(prepared.has_value()) << prepared.error();
    engine_ = engine::build_match_engine(std::move(*prepared));
  }

  // The turn passes to (team, member) and the labels point at it, as the engine's turn start leaves
  // them: every label shown, the turn marker over the new tumbet only.
  void start_turn(std::uint8_t team, std::uint8_t member) {
    // Owner and phase are both needed for the turn to count as running. Clearing owner_present, or
    // leaving the Active phase, stops it.
    engine_->turn.owner_present = 1;
    engine_->turn.owner_team = team;
    engine_->turn.owner_member = member;
    engine_->turn.phase = sim::TurnPhase::Active;
    const std::size_t active = slot_of(team, member);
    // Empty slots receive factors as well, which does no harm because the view returns null for
    // them. Factors start at zero, so before the first call no label is drawn.
    for (std::size_t n = 0; n < sim::kActorSlots; ++n) {
      engine::SlotPresentation& factors = engine_->turn_cycle.presentation[n];
      if (n == active) {
        factors.first_factor = kOne;
        factors.second_factor = kOne;
      } else if (factors.first_factor == 0) {
        factors.first_factor = kOne;
        factors.second_factor = 0;
      }
    }
  }

  // Teams and members count from 1, with eight slots to a team: (1, 2) is slot 1, (2, 1) is slot 8
  // and (2, 2) is slot 9. A zero would wrap around in the unsigned subtraction, so neither
  // argument may be 0.
  [[nodiscard]] static std::size_t slot_of(std::uint8_t team, std::uint8_t member) {
    return (team - 1u) * 8u + (member - 1u);
  }

  // A linear search by id. If the id is missing the test is marked as failed but goes on with
  // index 0, because a function that returns a value cannot use the fatal assertions.
  [[nodiscard]] std::uint32_t weapon_index(std::uint8_t id) const {
    const auto& weapons = engine_->configuration.weapons;
    for (std::uint32_t i = 0; i < weapons.size(); ++i) {
      if (weapons[i].id == id) return i;
    }
    ADD_FAILURE() << "the recipe holds no weapon " << int{id};
    return 0;
  }

  // Occupied slots in ascending order. With three members in each team of eight places the list
  // has gaps, so callers must use its values as slot indices and not its positions.
  [[nodiscard]] std::vector<std::size_t> live_slots() const {
    std::vector<std::size_t> slots;
    for (std::size_t n = 0; n < sim::kActorSlots; ++n) {
      if (engine_->actors[n].occupied()) slots.push_back(n);
    }
    return slots;
  }

  // Tests write to a slot through edit() and read through the index operator. Changes are made
  // before a view is built, and a new view is built after each later change.
  sim::MatchActorSlot& slot(std::size_t index) { return engine_->actors.edit(index); }

  // A Grenade in flight with 2.4 seconds left on its fuse, registered in the physical registry.
  engine::ProjectileRecord& launch_grenade() {
    engine::ProjectileRecord record;
    // The serial must equal the one registered below. With a different value the record and its
    // registry entry would no longer be the same object to the rank and fuse lookups.
    record.order = kTaskSerial;
    record.body.x = 700 * kPx;
    record.body.y = 200 * kPx;
    record.body.vx = 3 * kPx;
    record.body.vy = -kPx;
    // Milliseconds: this is the value the view gives back as remaining_fuse_ms.
    record.body.fuse1 = 2400;
    record.owner_team = 1;
    record.weapon = weapon_index(kGrenade);
    // The record is copied into the engine, so the function returns the engine's copy rather than
    // the local one, which ends with this call.
    engine_->projectile.at(kTaskIndex) = record;
    const auto entry = engine::register_physical_identity(
        engine_->common_registry,
        engine::PhysicalIdentity::world_object(static_cast<std::uint16_t>(kTaskIndex), kTaskSerial));
    // A non-fatal check, since the fatal form cannot be used in a function that returns a
    // reference.
    EXPECT_TRUE(entry.has_value());
    return engine_->projectile.at(kTaskIndex);
  }

  // Every test runs on its own fixture object and so on its own engine, which lets a test change
  // the match freely without affecting the next.
  std::unique_ptr<engine::MatchEngine> engine_;
};

// Picks the packets of one payload type out of a mixed queue and pairs each with its sort key.
// Queue order is kept, so a test may rely on labels[0] having been queued before labels[1].
template <typename T>
std::vector<std::pair<T, std::int32_t>> payloads_of(const WorldQueue& queue) {
  std::vector<std::pair<T, std::int32_t>> found;
  for (const WorldPacket& packet : queue) {
    if (const T* payload = std::get_if<T>(&packet.payload)) found.emplace_back(*payload, packet.key);
  }
  return found;
}

TEST_F(EngineViewsTest, ActorsReadBackTheirSlots) {
  // Guards the loop below: with no occupied slots it would pass while checking nothing but nulls.
  ASSERT_EQ(live_slots().size(), 6u);
  // Slot 1 gets values that differ from each other and from an untouched slot, so a view that
  // swapped two fields or read a neighbouring slot would fail the comparisons.
  slot(1).movement.vx = 2 * kPx;
  slot(1).movement.vy = -kPx / 2;
  slot(1).movement.facing = -1;
  slot(1).movement.mode = sim::MovementMode::kAiming;
  engine_->inventory.actor_controls[1].shooting.aim = 0x6200;
  engine_->inventory.actor_controls[1].shooting.charge = 0x9000;
  // The view's aiming flag comes from this mark and not from the movement mode set above; a slot
  // with just the mode is not aiming.
  engine_->actor_inventory.aim[1].flag = 1;
  start_turn(1, 2);

  const EnginePacketView view(*engine_);
  for (std::size_t n = 0; n < sim::kActorSlots; ++n) {
    const sim::MatchActorSlot& s = engine_->actors[n];
    const ActorOverlay* actor = view.actor(n);
    // An empty slot has neither an overlay nor a rank, so callers must test for null before using
    // what actor() returns.
    if (!s.occupied()) {
      EXPECT_EQ(actor, nullptr) << n;
      EXPECT_FALSE(view.actor_rank(n)) << n;
      continue;
    }
    ASSERT_NE(actor, nullptr) << n;
    EXPECT_EQ(actor->team, s.movement.team);
    EXPECT_EQ(actor->movement_mode, static_cast<std::uint32_t>(s.movement.mode));
    EXPECT_EQ(actor->facing, s.movement.facing);
    EXPECT_EQ(actor->position, (WorldPoint{s.movement.x, s.movement.y}));
    EXPECT_EQ(actor->velocity, (WorldPoint{s.movement.vx, s.movement.vy}));
    EXPECT_TRUE(actor->health_context);
    EXPECT_EQ(actor->notice_amount, 0);
    const engine::SlotPresentation& factors = engine_->turn_cycle.presentation[n];
    // The pair is compared in order: the first factor scales the labels and the second the turn
    // marker, so swapping them would show the marker over the wrong tumbets.
    EXPECT_EQ(actor->label_scale, (LabelScalePair{factors.first_factor, factors.second_factor}));
    EXPECT_EQ(actor->aiming, engine_->actor_inventory.aim[n].flag == 1);
    EXPECT_EQ(actor->current_aim, engine_->inventory.actor_controls[n].shooting.aim);
    EXPECT_EQ(actor->charge, engine_->inventory.actor_controls[n].shooting.charge);
    EXPECT_FALSE(actor->rope.attached);
    // What the engine does not keep draws nothing.
    EXPECT_FALSE(actor->direction_line);
    EXPECT_FALSE(actor->skip_overlay || actor->flashing || actor->flash_suppressed ||
                 actor->second_line_suppressed || actor->aim_flag);
    EXPECT_FALSE(actor->committed_aim);
    EXPECT_EQ(view.actor_rank(n),
              engine::physical_identity_rank(engine_->common_registry,
                                             engine::PhysicalIdentity::actor(static_cast<std::uint8_t>(n))));
  }
  // Slot 1 is team 1, member 2, whose turn it is, so both factors are full. Slot 0 keeps its
  // labels but has a zero second factor and therefore no marker.
  EXPECT_EQ(view.actor(1)->label_scale, (LabelScalePair{kOne, kOne}));
  EXPECT_EQ(view.actor(0)->label_scale, (LabelScalePair{kOne, 0}));
  // The first index past the end. The view answers null or no rank instead of reading beyond its
  // slots.
  EXPECT_EQ(view.actor(kPacketActorSlots), nullptr);
  EXPECT_FALSE(view.actor_rank(kPacketActorSlots));

  const engine::Controller& controller = engine_->environment.controller;
  EXPECT_EQ(view.view_bounds(), (PacketViewBounds{controller.left_fixed, controller.top_fixed}));
  EXPECT_FALSE(view.team_labels_hidden(1));
  EXPECT_EQ(view.team_count(), 2u);
  const auto& weapons = engine_->configuration.weapons;
  ASSERT_EQ(view.weapon_kinds().size(), weapons.size());
  // The order must match the engine's list as well as the contents, because projectile records
  // refer to weapons by position.
  for (std::size_t i = 0; i < weapons.size(); ++i) EXPECT_EQ(view.weapon_kinds()[i], weapons[i].id);
}

TEST_F(EngineViewsTest, HealthNoticeIsTheAcknowledgedDamageRisingWithItsProgress) {
  const std::size_t n = slot_of(2, 1);
  // Entry 7 of the slot's labels supplies the amount shown. The first view below still reports 0
  // with 30 stored here, because the damage has not been acknowledged.
  engine_->turn_cycle.labels[n][7] = 30;
  slot(n).health.record.acknowledge_progress = 0x4000;
  {
    // Before the acknowledgement, or once its display has ended, nothing is shown.
    const EnginePacketView view(*engine_);
    EXPECT_EQ(view.actor(n)->notice_amount, 0);
  }
  slot(n).health.record.acknowledged = 1;
  const EnginePacketView view(*engine_);
  // Setting acknowledged is the single change since the first view, so it alone turns the amount
  // from 0 into the stored 30. The progress passes through unscaled, 0x4000 being a quarter.
  EXPECT_EQ(view.actor(n)->notice_amount, 30);
  EXPECT_EQ(view.actor(n)->notice_progress, 0x4000);

  WorldQueue queue;
  ASSERT_TRUE(queue_actor_packets(queue, view, nullptr, n, 0, 0));
  const auto notices = payloads_of<HealthNoticePacket>(queue);
  ASSERT_EQ(notices.size(), 1u);
  // The notice starts at the height of the upper label, 42 pixels over the tumbet. 55 * 0x8000 is
  // 27.5 pixels, so at this progress it stands 69.5 pixels up; a quarter of the progress gives
  // half the rise, so the motion is not linear.
  const sim::MovementRecord& m = engine_->actors[n].movement;
  // Progress 0.25 lifts the notice half of its 55 pixels.
  EXPECT_EQ(notices[0].first,
            (HealthNoticePacket{static_cast<std::uint32_t>(n), {m.x, m.y - 42 * kPx - 55 * 0x8000}}));
  // Actor keys step by four for each rank, which leaves room for the different packets of one
  // actor before the keys of the next rank begin with the same base.
  EXPECT_EQ(notices[0].second, 4 * static_cast<std::int32_t>(*view.actor_rank(n)) + kHealthNoticeKeyBase);
}

TEST_F(EngineViewsTest, EveryLiveTumbetGetsItsLabelsAfterATurnStart) {
  {
    // Before any turn the labels have no scale and nothing is drawn.
    const EnginePacketView view(*engine_);
    for (const std::size_t n : live_slots()) {
      // A new queue for each tumbet, so that the counts and positions checked belong to that
      // tumbet alone.
      WorldQueue queue;
      ASSERT_TRUE(queue_actor_packets(queue, view, nullptr, n, 0, 0));
      EXPECT_TRUE(queue.empty()) << n;
    }
  }
  start_turn(1, 1);
  const EnginePacketView view(*engine_);
  for (const std::size_t n : live_slots()) {
    WorldQueue queue;
    // The result is kept in a variable so that a failure can print its message together with the
    // slot.
    const auto queued = queue_actor_packets(queue, view, nullptr, n, 0, 0);
    ASSERT_TRUE(queued) << n << ": " << queued.error().message();
    const sim::MovementRecord& m = engine_->actors[n].movement;
    const auto rank = static_cast<std::int32_t>(*view.actor_rank(n));
    // Text colours for teams start after 8: team 1 uses 9 and team 2 uses 10.
    const auto colour = static_cast<std::uint8_t>(8 + m.team);
    const auto labels = payloads_of<TumbetLabelPacket>(queue);
    ASSERT_EQ(labels.size(), 2u) << n;
    EXPECT_EQ(labels[0].first,
              (TumbetLabelPacket{colour, 0, static_cast<std::uint32_t>(n), {m.x, m.y - 42 * kPx}}));
    EXPECT_EQ(labels[0].second, 4 * rank + kLabelLine0KeyBase);
    EXPECT_EQ(labels[1].first,
              (TumbetLabelPacket{colour, 1, static_cast<std::uint32_t>(n), {m.x, m.y - 25 * kPx}}));
    EXPECT_EQ(labels[1].second, 4 * rank + kLabelLine1KeyBase);
    // The turn marker hangs 80 pixels over the tumbet whose turn it is, and over no other.
    const auto sprites = payloads_of<EffectSpritePacket>(queue);
    if (n == slot_of(1, 1)) {
      ASSERT_EQ(sprites.size(), 1u);
      EXPECT_EQ(sprites[0].first, (EffectSpritePacket{kTurnMarkerSpriteBase + 1, 0, {m.x, m.y - 80 * kPx}}));
      // Unlike the labels, the marker has a fixed key without a rank.
      EXPECT_EQ(sprites[0].second, kTurnMarkerKey);
    } else {
      EXPECT_TRUE(sprites.empty()) << n;
    }
    // Rules out packets of any other type: the queue holds three packets for the tumbet whose turn
    // it is and two for each of the others.
    EXPECT_EQ(queue.size(), labels.size() + sprites.size()) << n;

    // Label mode 1 keeps only the health line; mode 2 draws no label.
    WorldQueue health_only;
    ASSERT_TRUE(queue_actor_packets(health_only, view, nullptr, n, 0, 1));
    const auto line = payloads_of<TumbetLabelPacket>(health_only);
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(line[0].first.line, 1);
    WorldQueue none;
    // Just the labels are filtered out for this check. The mode is about labels, so the test makes
    // no claim on whether the turn marker stays.
    ASSERT_TRUE(queue_actor_packets(none, view, nullptr, n, 0, 2));
    EXPECT_TRUE(payloads_of<TumbetLabelPacket>(none).empty());
  }
}

TEST_F(EngineViewsTest, AnAimingTumbetShowsThePreviewedCrosshairAtTheEngineAim) {
  // No turn is started in this test, so neither labels nor a turn marker are queued and every
  // sprite found belongs to the aim.
  const std::size_t n = slot_of(1, 1);
  slot(n).movement.mode = sim::MovementMode::kAiming;
  slot(n).movement.facing = 1;
  engine_->inventory.actor_controls[n].shooting.aim = 0x8000;
  const ControlPreview preview{true, false, true, 0, 0};
  // Each call builds a new view and queue, so it sees what was changed in the engine since the
  // last call. The preview is captured by reference and stays the same throughout.
  const auto crosshairs = [&]() {
    const EnginePacketView view(*engine_);
    WorldQueue queue;
    EXPECT_TRUE(queue_actor_packets(queue, view, &preview, n, 0, 0));
    return payloads_of<EffectSpritePacket>(queue);
  };
  // Without the mark of the aim record the slot is not aiming.
  EXPECT_TRUE(crosshairs().empty());
  engine_->actor_inventory.aim[n].flag = 1;
  const auto shown = crosshairs();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].first.sprite, (kAimCrosshairSpriteBase + 1) | kSpriteMirrored);
  // The phase follows the aim with a small offset: 0x8000 - 0x20000 + 0x20200 is 0x8200, which is
  // the aim plus 0x200.
  EXPECT_EQ(shown[0].first.phase, 0x8000 - 2 * kOne + 0x20200);
  EXPECT_EQ(shown[0].second, kAimCrosshairKey);
  {
    // The engine holds no committed aim, so without a preview there is nothing to show.
    const EnginePacketView view(*engine_);
    WorldQueue queue;
    ASSERT_TRUE(queue_actor_packets(queue, view, nullptr, n, 0, 0));
    EXPECT_TRUE(payloads_of<EffectSpritePacket>(queue).empty());
  }
}

// Only the tumbet whose turn it is has its player's preview, and only for a team a person plays:
// through it, its aim is drawn as the crosshair at the full distance, 94 pixels out along the aim.
TEST_F(EngineViewsTest, TheLocalPlayersTumbetShowsItsAimAsTheCrosshair) {
  const std::size_t n = slot_of(1, 2);
  // Turns the array of optional previews into a list of slots, so that one comparison shows both
  // who has a preview and that nobody else does.
  const auto shown_slots = [&]() {
    std::vector<std::size_t> slots;
    const LocalAimPreviews previews = local_aim_previews(*engine_);
    for (std::size_t k = 0; k < previews.size(); ++k)
      if (previews[k]) slots.push_back(k);
    return slots;
  };
  // Without an owner there is no preview, whatever team and member the turn still names.
  engine_->turn.owner_present = 0;
  EXPECT_TRUE(shown_slots().empty());
  start_turn(1, 2);
  ASSERT_EQ(shown_slots(), std::vector<std::size_t>{n});
  // The fields left out of the initializer keep their defaults, so the equality also shows that
  // the preview sets nothing besides these two.
  EXPECT_EQ(*local_aim_previews(*engine_)[n], (ControlPreview{.aim_shown = true, .distance = kOne}));
  // A computer team's tumbet aims without a preview.
  start_turn(2, 1);
  EXPECT_TRUE(shown_slots().empty());
  // A turn owner beyond the teams or members has none.
  engine_->turn.owner_team = 7;
  EXPECT_TRUE(shown_slots().empty());
  // Team 1 is valid and played by a person, which leaves the member as the one reason for refusal.
  // By the arithmetic of slot_of, member 9 of team 1 would be slot 8, a tumbet of team 2, so the
  // range has to be checked before the slot is computed.
  engine_->turn.owner_team = 1;
  engine_->turn.owner_member = 9;
  EXPECT_TRUE(shown_slots().empty());

  start_turn(1, 2);
  slot(n).movement.mode = sim::MovementMode::kAiming;
  slot(n).movement.facing = 1;
  // The crosshair is placed from this aim value. The mark in the aim record on the next line just
  // decides whether the slot is aiming at all.
  engine_->inventory.actor_controls[n].shooting.aim = 0x8000;  // level
  engine_->actor_inventory.aim[n] = engine::ActorAimRecord{1, 0x8000};
  // Kept in a named variable because the draw below receives a pointer to one of its elements; a
  // temporary would be gone by then.
  const LocalAimPreviews previews = local_aim_previews(*engine_);
  const EnginePacketView view(*engine_);
  WorldQueue queue;
  ASSERT_TRUE(queue_actor_packets(queue, view, previews[n] ? &*previews[n] : nullptr, n, 0, 0));
  const auto sprites = payloads_of<EffectSpritePacket>(queue);
  // The turn has started, so this tumbet also has a turn marker among its sprites. The crosshair
  // is therefore found by its key and not by position or count.
  const auto crosshair = std::find_if(sprites.begin(), sprites.end(),
                                      [](const auto& entry) { return entry.second == kAimCrosshairKey; });
  ASSERT_NE(crosshair, sprites.end());
  EXPECT_EQ(crosshair->first.sprite, (kAimCrosshairSpriteBase + 1) | kSpriteMirrored);
  const sim::MovementRecord& m = engine_->actors[n].movement;
  // A level aim of 0x8000 with facing 1 moves the crosshair along x alone: a tumbet at x = 100
  // would have it at x = 194, at the same height.
  EXPECT_EQ(crosshair->first.point, (WorldPoint{m.x + 94 * kOne, m.y}));
}

TEST_F(EngineViewsTest, AnAttachedTumbetDrawsItsRopeFromTheAnchor) {
  const std::size_t n = slot_of(2, 2);
  // A copy, not a reference, because the slot is edited below while these values stay the basis of
  // the expected points.
  const sim::MovementRecord m = engine_->actors[n].movement;
  // 24 pixels up is exactly three segments of 8 pixels, so a straight rope from here ends on the
  // tumbet.
  const WorldPoint anchor{m.x, m.y - 24 * kPx};
  sim::MatchActorSlot& s = slot(n);
  const auto word = [](sim::RopeField field) { return static_cast<std::uint32_t>(field); };
  // The rope is kept in the slot as raw 32-bit words addressed by field number. Signed coordinates
  // are stored as their unsigned bit pattern and must come back unchanged.
  sim::set_rope_slot_word(s, word(sim::RopeField::kAttached), 1);
  sim::set_rope_slot_word(s, word(sim::RopeField::kAnchorX), static_cast<std::uint32_t>(anchor.x));
  sim::set_rope_slot_word(s, word(sim::RopeField::kAnchorY), static_cast<std::uint32_t>(anchor.y));
  sim::set_rope_slot_word(s, word(sim::RopeField::kLength), static_cast<std::uint32_t>(24 * kPx));
  sim::set_rope_slot_word(s, word(sim::RopeField::kCount), 3);
  // The segment words count as valid storage just while this is set; the first refused case below
  // clears it.
  s.constraint_allocated = 1;
  // The wrap marks (word 0) are not angles; only the deltas (word 1) turn the rope.
  const std::vector<std::int32_t> deltas{0x8000, 0, 0};
  for (std::uint32_t i = 0; i < deltas.size(); ++i) {
    // Every mark is 1 and no delta is, so a view that took word 0 for the angle would fail the
    // comparison with deltas.
    sim::set_rope_segment_word(s, i, 0, 1);
    // Each delta turns the rope relative to the segment before it. The first, 0x8000, is half a
    // turn, and the zeros after it keep the same direction.
    sim::set_rope_segment_word(s, i, 1, deltas[i]);
  }

  {
    const EnginePacketView view(*engine_);
    const ActorRope& rope = view.actor(n)->rope;
    EXPECT_TRUE(rope.attached);
    EXPECT_TRUE(rope.constraint);
    EXPECT_EQ(rope.anchor, anchor);
    EXPECT_EQ(rope.segment_count, 3u);
    EXPECT_EQ(std::vector<std::int32_t>(rope.segment_angles.begin(), rope.segment_angles.end()), deltas);

    WorldQueue queue;
    ASSERT_TRUE(queue_actor_packets(queue, view, nullptr, n, 0, 0));
    const auto hook = payloads_of<EffectSpritePacket>(queue);
    // No turn is running, so there is no turn marker and the hook is the one sprite.
    ASSERT_EQ(hook.size(), 1u);
    EXPECT_EQ(hook[0].first, (EffectSpritePacket{kRopeHookSprite, 0x8100 + 0x8000, anchor}));
    EXPECT_EQ(hook[0].second, kRopeHookKey);
    const auto lists = payloads_of<PointListPacket>(queue);
    ASSERT_EQ(lists.size(), 1u);
    // Half a turn points the rope straight down, 8 pixels a segment, and it ends at the tumbet.
    const std::vector<WorldPoint> points{
        anchor, {anchor.x, anchor.y + 8 * kPx}, {anchor.x, anchor.y + 16 * kPx}, {m.x, m.y}};
    // Three segments give four points, starting at the anchor: 0, 8, 16 and 24 pixels down, the
    // last being the tumbet's own position.
    EXPECT_EQ(lists[0].first.points, points);
  }

  // A rope whose segment block is not valid, or whose count is out of bounds, is refused.
  for (const auto& [allocated, count] : {std::pair{0u, 3u}, std::pair{1u, 0u}, std::pair{1u, 257u}}) {
    // Each case breaks one condition: the first has a good count without storage, the others have
    // storage with a count of 0 or 257. The loop rewrites both values every time, so nothing
    // carries over.
    slot(n).constraint_allocated = allocated;
    sim::set_rope_slot_word(slot(n), word(sim::RopeField::kCount), count);
    // Building the view over such a slot still works; the refusal comes from queueing its packets.
    const EnginePacketView view(*engine_);
    WorldQueue queue;
    const auto queued = queue_actor_packets(queue, view, nullptr, n, 0, 0);
    ASSERT_FALSE(queued) << allocated << " " << count;
    EXPECT_EQ(queued.error().message(), "The attached actor draw has no bounded active constraint storage.");
    EXPECT_TRUE(queue.empty());
  }
}

TEST_F(EngineViewsTest, ProjectilesReadBackTheirRecordsAndShowTheirFuse) {
  // A reference to the engine's own record, so the expectations below are read from the same place
  // the view maps.
  const engine::ProjectileRecord& grenade = launch_grenade();
  const EnginePacketView view(*engine_);
  // The count covers the whole array, vacant places included, so a caller that walks it must
  // expect null from task().
  EXPECT_EQ(view.task_count(), engine_->projectile.size());
  EXPECT_EQ(view.task(kTaskIndex + 1), nullptr);
  // One past the end gives null too, the same answer as for the vacant place above.
  EXPECT_EQ(view.task(engine_->projectile.size()), nullptr);
  const ProjectileOverlay* task = view.task(kTaskIndex);
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->identity, kTaskSerial);
  EXPECT_EQ(task->position, (WorldPoint{grenade.body.x, grenade.body.y}));
  EXPECT_EQ(task->velocity, (WorldPoint{grenade.body.vx, grenade.body.vy}));
  EXPECT_EQ(task->owning_team, 1u);
  EXPECT_EQ(task->remaining_fuse_ms, 2400);
  EXPECT_EQ(task->weapon_index, grenade.weapon);
  EXPECT_TRUE(task->plain_flight);
  EXPECT_FALSE(task->hidden || task->pending_sub_effect || task->override_flag || task->own_warning_limit_ms);

  // Kind, place and serial together name the task, so a place taken over by a later object is not
  // mistaken for this one.
  const WorldPacketSource reference{WorldPacketSource::kCommonEntity, kTaskIndex, kTaskSerial};
  const auto rank = engine::physical_identity_rank(
      engine_->common_registry,
      engine::PhysicalIdentity::world_object(static_cast<std::uint16_t>(kTaskIndex), kTaskSerial));
  ASSERT_TRUE(rank);
  EXPECT_EQ(view.entity_rank(reference), rank);
  // The place is occupied, but by another serial, so there is no rank.
  EXPECT_FALSE(view.entity_rank({WorldPacketSource::kCommonEntity, kTaskIndex, kTaskSerial + 1}));
  EXPECT_FALSE(view.entity_rank({WorldPacketSource::kNone, kTaskIndex, kTaskSerial}));
  EXPECT_EQ(view.entity_rank({WorldPacketSource::kActor, 0, 0}),
            engine::physical_identity_rank(engine_->common_registry, engine::PhysicalIdentity::actor(0)));

  // A Grenade warns from five seconds on: 2.4 seconds read 3, in the urgent colour.
  WorldQueue queue;
  ASSERT_TRUE(queue_fuse_text(queue, view, reference));
  const auto texts = payloads_of<AnchoredFontTextPacket>(queue);
  ASSERT_EQ(texts.size(), 1u);
  // 2400 ms are rounded up to whole seconds, giving 3. The text is anchored 8 pixels left of and
  // above the Grenade: from (700, 200) to (692, 192).
  EXPECT_EQ(
      texts[0].first,
      (AnchoredFontTextPacket{kUrgentFuseColour, {grenade.body.x - 8 * kPx, grenade.body.y - 8 * kPx}, "3"}));
  // Task keys step by two for each rank, where actor keys step by four.
  EXPECT_EQ(texts[0].second, 2 * static_cast<std::int32_t>(*rank) + kFuseTextKeyBase);
  WorldQueue stale;
  // Here a serial that does not match is an error, while entity_rank answers the same reference
  // with just an empty result.
  EXPECT_EQ(queue_fuse_text(stale, view, {WorldPacketSource::kCommonEntity, kTaskIndex, kTaskSerial + 1})
                .error()
                .message(),
            "The fuse text has a stale task identity.");
}

TEST_F(EngineViewsTest, OnlyALaunchedWeaponBodyIsInPlainFlight) {
  // Each entry breaks one condition of plain flight. The value that marks a part as present
  // differs: 0 counts for animal, mine and the strike carrier, while the flame, fire spark, debris
  // and dragon ball fields use 1.
  const std::vector<void (*)(engine::ProjectileRecord&)> changes = {
      [](engine::ProjectileRecord& r) {
        r.world.present = static_cast<std::int32_t>(engine::WorldKind::kCrate);
      },
      [](engine::ProjectileRecord& r) { r.animal.present = 0; },
      [](engine::ProjectileRecord& r) { r.mine.present = 0; },
      [](engine::ProjectileRecord& r) { r.flame.present = 1; },
      [](engine::ProjectileRecord& r) { r.fire_spark.present = 1; },
      [](engine::ProjectileRecord& r) { r.common_debris.present = 1; },
      [](engine::ProjectileRecord& r) { r.dragon_ball.present = 1; },
      [](engine::ProjectileRecord& r) { r.strike.carrier.present = 0; },
      [](engine::ProjectileRecord& r) { r.triggered() = 1; },
      [](engine::ProjectileRecord& r) { r.removed() = 1; },
  };
  // Taken as a copy, since the engine's record is overwritten in every round.
  const engine::ProjectileRecord grenade = launch_grenade();
  for (std::size_t i = 0; i < changes.size(); ++i) {
    // Every round starts from the unchanged Grenade, so the changes do not add up and a failure
    // names the one entry at fault.
    engine::ProjectileRecord changed = grenade;
    changes[i](changed);
    engine_->projectile.at(kTaskIndex) = changed;
    const EnginePacketView view(*engine_);
    EXPECT_FALSE(view.task(kTaskIndex)->plain_flight) << i;
    WorldQueue queue;
    // The serial is unchanged, so the reference is still valid: a task outside plain flight gives
    // success with an empty queue, not an error.
    ASSERT_TRUE(queue_fuse_text(queue, view, {WorldPacketSource::kCommonEntity, kTaskIndex, kTaskSerial}));
    EXPECT_TRUE(queue.empty()) << i;
  }
}

TEST_F(EngineViewsTest, FactsReadBackTheEngine) {
  launch_grenade();
  const std::size_t aimer = slot_of(1, 1);
  slot(aimer).movement.mode = sim::MovementMode::kAiming;
  engine_->actor_inventory.aim[aimer].flag = 1;
  engine_->inventory.actor_controls[aimer].shooting.aim = 0x6000;
  start_turn(1, 1);

  // One colour with its index 12 and its three channels. The font is in slot 0, which belongs to
  // team 1.
  const std::vector<formats::FontColourUse> red{{12, {200, 10, 20}}};
  PaletteFontUses fonts{};
  fonts[0] = red;
  // Storage and fonts are declared before the facts and so outlive them. The pointer comparison
  // below shows that the fonts are referred to and not copied.
  PresentationFactsStorage storage;
  const PresentationEngineFacts facts = presentation_engine_facts(*engine_, storage, fonts);

  ASSERT_EQ(facts.tasks.size(), engine_->projectile.size());
  for (std::size_t i = 0; i < facts.tasks.size(); ++i) {
    const engine::ProjectileRecord& r = engine_->projectile[i];
    // Vacant places are compared as well, so the facts keep one entry for each place and an index
    // into the engine's array also works here.
    EXPECT_EQ(facts.tasks[i], (CommonTaskFacts{r.vacant(), 0, r.weapon, r.order})) << i;
  }
  EXPECT_FALSE(facts.tasks[kTaskIndex].free);
  const auto& weapons = engine_->configuration.weapons;
  ASSERT_EQ(facts.weapon_ids.size(), weapons.size());
  for (std::size_t i = 0; i < weapons.size(); ++i) EXPECT_EQ(facts.weapon_ids[i], weapons[i].id);
  EXPECT_EQ(std::vector<std::uint8_t>(facts.team_colours.begin(), facts.team_colours.end()),
            (std::vector<std::uint8_t>{1, 2}));
  ASSERT_EQ(facts.actors.size(), sim::kActorSlots);
  for (std::size_t n = 0; n < sim::kActorSlots; ++n) {
    const sim::MatchActorSlot& s = engine_->actors[n];
    const ActorAimFacts& actor = facts.actors[n];
    EXPECT_EQ(actor.occupied, s.occupied()) << n;
    // For an empty slot nothing beyond the occupied flag is checked, so the other fields should
    // not be relied on there.
    if (!s.occupied()) continue;
    EXPECT_EQ(actor.movement_mode, static_cast<std::uint32_t>(s.movement.mode));
    EXPECT_EQ(actor.aiming, engine_->actor_inventory.aim[n].flag);
    EXPECT_EQ(actor.current_aim,
              static_cast<std::uint32_t>(engine_->inventory.actor_controls[n].shooting.aim));
    EXPECT_EQ(actor.committed_aim_first_word, 0u);
  }
  EXPECT_EQ(facts.turn_running, 1);
  ASSERT_TRUE(facts.computer_teams);
  // The table has six entries however many teams play, indexed by team number minus one; team 2 is
  // marked because the recipe gave it a computer difficulty.
  EXPECT_EQ(*facts.computer_teams, (std::array<std::uint8_t, 6>{0, 1, 0, 0, 0, 0}));
  ASSERT_TRUE(facts.palette_fonts[0]);
  // Comparing addresses rather than contents shows that no copy was made.
  EXPECT_EQ(facts.palette_fonts[0]->data(), red.data());

  // The helpers over these facts: team 1's one-colour font gives its colour word, team 2's empty
  // font slot none; the aiming human tumbet anchors the marker with its aim; the Grenade keeps its
  // cache entries.
  const std::array<std::uint32_t, 6> words = team_colour_words(facts);
  // The low byte is 1 and the three channels follow upwards: 200, 10 and 20 are 0xC8, 0x0A and
  // 0x14, giving 0x140AC801. The colour's index 12 does not enter the word.
  EXPECT_EQ(words[0], 1u | 200u << 8 | 10u << 16 | 20u << 24);
  EXPECT_EQ(words[1], 0u);
  std::vector<std::int32_t> preview_flags(sim::kActorSlots, 0);
  // The flags are indexed by slot like the actors, so one entry is needed for each slot and not
  // for each live tumbet.
  preview_flags[aimer] = 1;
  EXPECT_EQ(actor_marker_anchor(facts, preview_flags, 1, 1), 0x6000u);
  // Member 2 has no preview flag and is not aiming, so there is no anchor.
  EXPECT_FALSE(actor_marker_anchor(facts, preview_flags, 1, 2));
  // The caches are keyed by serial. Pruning works in place and drops 4243, which no record
  // carries, while 4242 stays in both with its value.
  ObjectCache first{{kTaskSerial, 1}, {kTaskSerial + 1, 2}};
  ObjectCache second{{kTaskSerial, 3}};
  prune_object_caches(first, second, facts);
  EXPECT_EQ(first, (ObjectCache{{kTaskSerial, 1}}));
  EXPECT_EQ(second, (ObjectCache{{kTaskSerial, 3}}));
}

TEST_F(EngineViewsTest, TheTurnRunsOnlyInItsActivePhaseAndHumanMatchesHaveNoTeamTable) {
  // One storage serves all the calls below, so each result is read before the next call fills the
  // storage again.
  PresentationFactsStorage storage;
  EXPECT_EQ(presentation_engine_facts(*engine_, storage, {}).turn_running, 0);
  start_turn(1, 1);
  EXPECT_EQ(presentation_engine_facts(*engine_, storage, {}).turn_running, 1);
  // The owner is still present here, so the phase alone stops the turn.
  engine_->turn.phase = sim::TurnPhase::Retreat;
  EXPECT_EQ(presentation_engine_facts(*engine_, storage, {}).turn_running, 0);
  engine_->turn.phase = sim::TurnPhase::Active;
  // The reverse case: the phase is Active again, but nobody owns the turn.
  engine_->turn.owner_present = 0;
  EXPECT_EQ(presentation_engine_facts(*engine_, storage, {}).turn_running, 0);

  // Without a computer-player configuration the table is absent altogether, which differs from a
  // table of six zeros.
  engine_->configuration.cpu = nullptr;
  EXPECT_FALSE(presentation_engine_facts(*engine_, storage, {}).computer_teams);
}

}  // namespace
}  // namespace zk::presentation
