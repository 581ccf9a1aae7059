// The rope presentation on a prepared match of two teams of two (slots 0, 1, 8 and 9), with the
// tumbets' ropes, a body of the task table and a grave set up by hand, and a packet builder that
// hands back the packets a test gives it.
#include "zk/ninja_rope/rope_presentation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "zk/engine/match_engine.h"
#include "zk/engine/principal_visits.h"
#include "zk/engine/projectile_record.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/movement_mode.h"
#include "zk/sim/rope.h"

namespace zk::ninja_rope {
namespace {

// Positions are 16.16 fixed point, so one pixel is 65,536 units.
constexpr std::int32_t kPx = 1 << 16;

// Notes the slot before it decides anything, so a slot whose build fails still counts as asked.
class ScriptedPackets final : public RopePacketBuilder {
 public:
  std::expected<void, base::TextError> build_world_queue_packets(std::vector<RopePacket>& packets,
                                                                 const engine::MatchEngine&,
                                                                 std::uint64_t slot) override {
    asked.push_back(slot);
    if (failing.contains(slot)) return std::unexpected(base::TextError("The packets cannot be built."));
    const auto found = per_slot.find(slot);
    // Appended, so packets already in the caller's vector stay in front.
    if (found != per_slot.end()) packets.insert(packets.end(), found->second.begin(), found->second.end());
    return {};
  }
  std::map<std::uint64_t, std::vector<RopePacket>> per_slot{};
  std::set<std::uint64_t> failing{};
  std::vector<std::uint64_t> asked{};
};

// The presentation state lives through all steps of one test. Each step is compared with the one
// before it, and a test that needs an unchanged picture first steps once to set it up.
struct RopePresentationTest : ::testing::Test {
  RopePresentationTest() {
    auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(2, 2));
    EXPECT_TRUE(prepared.has_value());
    engine = engine::build_match_engine(std::move(*prepared));
  }
  sim::MatchActorSlot& actor(std::size_t n) { return engine->actors.edit(n); }
  // Hangs tumbet `n` on an anchor with the same x and a y 50 pixels smaller. The rope line has one
  // point more than it has segments, so 3 segments give 4 points.
  void hang(std::size_t n, std::uint32_t segments) {
    sim::MatchActorSlot& s = actor(n);
    s.movement.entry_word = 1;
    s.constraint_allocated = 1;
    sim::set_rope_slot_word(s, static_cast<std::uint32_t>(sim::RopeField::kAnchorX),
                            static_cast<std::uint32_t>(s.movement.x));
    sim::set_rope_slot_word(s, static_cast<std::uint32_t>(sim::RopeField::kAnchorY),
                            static_cast<std::uint32_t>(s.movement.y - 50 * kPx));
    sim::set_rope_slot_word(s, static_cast<std::uint32_t>(sim::RopeField::kCount), segments);
  }
  // Puts the rope in flight through the extending flag. The record is written whole, so every
  // field but length and angle goes back to its default.
  void fly(std::size_t n, std::int32_t length, std::uint32_t angle) {
    actor(n).movement.entry_tail = 1;
    engine::InventoryRopeRecord rope;
    rope.length = length;
    rope.angle = angle;
    engine::write_inventory_rope_record(engine->inventory.rope[n], rope);
  }
  engine::ProjectileRecord& live_task(std::size_t i, std::int32_t x, std::int32_t y) {
    engine::ProjectileRecord& r = engine->projectile[i];
    // Cleared first, so a reused index keeps nothing of the body that was there. The order number
    // follows the index: record 3 gets 703, which then shows up in its subject key.
    r = engine::ProjectileRecord{};
    r.order = 700 + i;
    r.body.x = x;
    r.body.y = y;
    return r;
  }
  void step(bool snap = false) { present_ninja_rope(state, *engine, snap, packets); }
  // Tumbets are found by slot, tasks and graves by their index in their own table. The result
  // refers into the current subject list, so the tests look it up again after each step.
  [[nodiscard]] const PresentationSubject& subject(SubjectKind kind, std::size_t which) const {
    const auto it = std::ranges::find_if(state.subjects, [&](const PresentationSubject& s) {
      return s.key.kind == kind && (kind == SubjectKind::Tumbet ? s.key.slot : s.key.index) == which;
    });
    EXPECT_NE(it, state.subjects.end());
    return *it;
  }
  // Null when the tumbet has no drawing. It points into the cache, so a test that compares
  // drawings across steps copies the entry first.
  [[nodiscard]] const RopeDrawingEntry* entry(std::size_t slot) const {
    const auto it = std::ranges::find(state.cache, static_cast<std::uint8_t>(slot), &RopeDrawingEntry::slot);
    return it == state.cache.end() ? nullptr : &*it;
  }

  std::unique_ptr<engine::MatchEngine> engine;
  PresentationRopeState state;
  ScriptedPackets packets;
};

TEST_F(RopePresentationTest, SubjectsAreTumbetsThenTasksThenGravesAndStartWhereTheyWere) {
  live_task(3, 100 * kPx, 200 * kPx);
  engine->grave[2].body.contact.present = 0;
  engine->grave[2].body.x = 400 * kPx;
  engine->grave[2].body.y = 300 * kPx;
  step(true);
  std::vector<SubjectKey> keys;
  for (const PresentationSubject& s : state.subjects) keys.push_back(s.key);
  // A key is the kind, the slot, the index and the order number. Tumbets fill in the slot, the
  // task has 3 and 700 + 3, and the grave has its index alone.
  const std::vector<SubjectKey> expected = {{SubjectKind::Tumbet, 0, 0, 0}, {SubjectKind::Tumbet, 1, 0, 0},
                                            {SubjectKind::Tumbet, 8, 0, 0}, {SubjectKind::Tumbet, 9, 0, 0},
                                            {SubjectKind::Task, 0, 3, 703}, {SubjectKind::Grave, 0, 2, 0}};
  EXPECT_EQ(keys, expected);
  EXPECT_TRUE(state.moved);
  for (const PresentationSubject& s : state.subjects) {
    EXPECT_EQ(s.start, s.position);
    EXPECT_EQ(s.end, s.position);
  }

  // Copied before the move, because the record is changed in place on the next line.
  const sim::FixedPair was{actor(1).movement.x, actor(1).movement.y};
  actor(1).movement.x += 5 * kPx;
  engine->projectile[3].body.y += 2 * kPx;
  step();
  // Ordinary movement leaves the flag down, even with a tumbet 5 pixels and a task 2 pixels
  // further on. They are drawn sliding from the last position to the new one.
  EXPECT_FALSE(state.moved);
  EXPECT_EQ(subject(SubjectKind::Tumbet, 1).start, was);
  EXPECT_EQ(subject(SubjectKind::Tumbet, 1).end, (sim::FixedPair{was.x + 5 * kPx, was.y}));
  EXPECT_EQ(subject(SubjectKind::Task, 3).start, (sim::FixedPair{100 * kPx, 200 * kPx}));
  EXPECT_EQ(subject(SubjectKind::Task, 3).position, (sim::FixedPair{100 * kPx, 202 * kPx}));
  EXPECT_EQ(state.previous_subjects.size(), state.subjects.size());

  // A snap starts every subject where it is, and counts as a move.
  actor(1).movement.x += 5 * kPx;
  step(true);
  EXPECT_TRUE(state.moved);
  EXPECT_EQ(subject(SubjectKind::Tumbet, 1).start, subject(SubjectKind::Tumbet, 1).position);
}

// Tumbets 8 and 9 make the same 30 pixel move and differ only in mode, so the mode alone explains
// the different starts. One snapping subject is enough to raise the flag for the whole picture.
TEST_F(RopePresentationTest, ATumbetInModeOneHundredElevenAlwaysSnaps) {
  step();
  actor(8).movement.mode = sim::MovementMode::kToolInstalled;
  actor(8).movement.x += 30 * kPx;
  actor(9).movement.x += 30 * kPx;
  step();
  EXPECT_TRUE(state.moved);
  EXPECT_EQ(subject(SubjectKind::Tumbet, 8).start, subject(SubjectKind::Tumbet, 8).position);
  EXPECT_NE(subject(SubjectKind::Tumbet, 9).start, subject(SubjectKind::Tumbet, 9).position);
}

TEST_F(RopePresentationTest, TheMovedFlagFollowsTheSubjectsThatComeAndGo) {
  live_task(3, 100 * kPx, 200 * kPx);
  live_task(4, 120 * kPx, 200 * kPx);
  step();
  // The first step brings the subjects in; the second sees the same set and lowers the flag.
  step();
  EXPECT_FALSE(state.moved);

  // Removing one task sets the flag even though every remaining subject is unchanged.
  engine->projectile[4] = engine::vacant_projectile_record();
  step();
  EXPECT_TRUE(state.moved);
  // The flag lasts for one step: the same reduced set seen again clears it.
  step();
  EXPECT_FALSE(state.moved);

  // A new body in the place of another (same count, another identity at another index) is new.
  engine->projectile[3] = engine::vacant_projectile_record();
  live_task(5, 100 * kPx, 200 * kPx);
  step();
  EXPECT_TRUE(state.moved);
  // It stands exactly where task 3 stood, yet it takes no start from it, because subjects are
  // matched by key and not by place.
  EXPECT_EQ(subject(SubjectKind::Task, 5).start, subject(SubjectKind::Task, 5).position);

  // A new body in the same record is another thing.
  step();
  // Index and position stay the same; the order number alone, 705 before and 900 now, makes the
  // key a new one.
  engine->projectile[5].order = 900;
  step();
  EXPECT_TRUE(state.moved);

  // Bodies that have gone off, were removed or wait for their constructor are not drawn.
  live_task(6, 0, 0).triggered() = 1;
  live_task(7, 0, 0).removed() = 1;
  live_task(8, 0, 0).constructor_pending = 1;
  step();
  // The three bodies are left out before the sets are compared, so their arrival does not count as
  // a change. Five subjects remain: four tumbets and task 5.
  EXPECT_FALSE(state.moved);
  EXPECT_EQ(state.subjects.size(), 5u);
}

TEST_F(RopePresentationTest, AStrikeCarrierIsDrawnAtItsCarrierPosition) {
  match_testkit::PreparedMatchRecipe recipe = match_testkit::even_recipe(2, 2);
  constexpr std::uint8_t kAirStrike = 21;
  recipe.starting_inventory[kAirStrike] = 1;
  auto prepared = match_testkit::build_prepared_match(recipe);
  ASSERT_TRUE(prepared.has_value());
  // Replaces the fixture's engine, so references into the old one end here. The weapon list and
  // the tasks are taken from the new engine afterwards.
  engine = engine::build_match_engine(std::move(*prepared));
  const auto& weapons = engine->configuration.weapons;
  const auto strike = std::ranges::find_if(weapons, [](const auto& w) { return w.has_strike(); });
  ASSERT_NE(strike, weapons.end());

  engine::ProjectileRecord& carrier = live_task(3, 100 * kPx, 200 * kPx);
  // The record holds the position in the configured list, not the weapon's number.
  carrier.weapon = static_cast<std::uint64_t>(strike - weapons.begin());
  // Zero marks the carrier part as being there; the stray body below gets the same value, so its
  // weapon index is what sets the two apart.
  carrier.strike.carrier.present = 0;
  carrier.strike.carrier.x = 40 * kPx;
  carrier.strike.carrier.y = 10 * kPx;
  // A carrier part under a weapon outside the configuration is an ordinary body.
  engine::ProjectileRecord& stray = live_task(4, 300 * kPx, 200 * kPx);
  // The size is the first index past the end of the list.
  stray.weapon = weapons.size();
  stray.strike.carrier.present = 0;
  step();
  EXPECT_EQ(subject(SubjectKind::Task, 3).position, (sim::FixedPair{40 * kPx, 10 * kPx}));
  EXPECT_EQ(subject(SubjectKind::Task, 4).position, (sim::FixedPair{300 * kPx, 200 * kPx}));
}

TEST_F(RopePresentationTest, OnlyRopedTumbetsGetADrawingOfTheirPointListsAndRopeLine) {
  const RopePoints aim{{1, 2}, {3, 4}};
  // Of these five packets only the second adds a list: the third has the right kind but no points,
  // and the others have points of another kind or none at all.
  packets.per_slot[1] = {RopePacket{4, std::nullopt}, RopePacket{kPointListPacketKind, aim},
                         RopePacket{kPointListPacketKind, std::nullopt}, RopePacket{11, RopePoints{{9, 9}}},
                         RopePacket{6, RopePoints{{8, 8}}}};
  hang(1, 3);
  fly(8, 0, 32768);
  step();
  // Slots 0 and 9 have no rope and are never asked; the roped ones are asked in slot order.
  EXPECT_EQ(packets.asked, (std::vector<std::uint64_t>{1, 8}));
  ASSERT_EQ(state.cache.size(), 2u);

  const RopeDrawingEntry* hanging = entry(1);
  ASSERT_NE(hanging, nullptr);
  EXPECT_TRUE(hanging->hanging);
  EXPECT_FALSE(hanging->extending);
  // The packet's list comes first and the rope line last.
  ASSERT_EQ(hanging->point_lists.size(), 2u);
  EXPECT_EQ(hanging->point_lists[0], aim);
  ASSERT_EQ(hanging->point_lists[1].size(), 4u);
  EXPECT_EQ(hanging->point_lists[1].back(), (sim::FixedPair{actor(1).movement.x, actor(1).movement.y}));

  // A flying rope of length 0 draws two equal points.
  const RopeDrawingEntry* flying = entry(8);
  ASSERT_NE(flying, nullptr);
  EXPECT_FALSE(flying->hanging);
  EXPECT_TRUE(flying->extending);
  // Nothing is scripted for slot 8, so the rope line is its only list.
  ASSERT_EQ(flying->point_lists.size(), 1u);
  ASSERT_EQ(flying->point_lists[0].size(), 2u);
  EXPECT_EQ(flying->point_lists[0][0], flying->point_lists[0][1]);
}

TEST_F(RopePresentationTest, ARopeOfTheSameShapeKeepsItsPreviousDrawing) {
  hang(1, 3);
  step();
  const RopeDrawingEntry first = *entry(1);

  // Same anchor and count: the previous lists stand in, though the tumbet has moved.
  actor(1).movement.x += 3 * kPx;
  step();
  // The whole entry is equal, so the line still ends where the tumbet was 3 pixels ago.
  EXPECT_EQ(*entry(1), first);

  // The same move under a snap, or in mode 111, draws the new lists.
  step(true);
  EXPECT_EQ(entry(1)->point_lists[0].back().x, first.point_lists[0].back().x + 3 * kPx);
  actor(1).movement.x += 3 * kPx;
  actor(1).movement.mode = sim::MovementMode::kToolInstalled;
  step();
  // Measured from the first drawing: 3 pixels from the move held back earlier and 3 from this one.
  EXPECT_EQ(entry(1)->point_lists[0].back().x, first.point_lists[0].back().x + 6 * kPx);
  // Back to an ordinary mode, since mode 111 would draw new lists by itself and the checks below
  // would prove nothing about the shape.
  actor(1).movement.mode = sim::MovementMode::kIdle;

  // Another first point or another count is another rope.
  const RopeDrawingEntry before = *entry(1);
  sim::set_rope_slot_word(actor(1), static_cast<std::uint32_t>(sim::RopeField::kAnchorX),
                          static_cast<std::uint32_t>(actor(1).movement.x + kPx));
  step();
  EXPECT_NE(entry(1)->point_lists[0].front(), before.point_lists[0].front());
  sim::set_rope_slot_word(actor(1), static_cast<std::uint32_t>(sim::RopeField::kCount), 4);
  step();
  EXPECT_EQ(entry(1)->point_lists[0].size(), 5u);
}

TEST_F(RopePresentationTest, AFailedDrawingIsDroppedForThatTumbetOnly) {
  hang(0, 0);  // no bounded segment storage: its rope line fails
  hang(1, 2);
  fly(8, 10, 0);
  // Slot 8 fails in the packet builder, slot 0 in its rope line; both ways must leave the drawing
  // of slot 1 alone.
  packets.failing.insert(8);
  step();
  ASSERT_EQ(state.cache.size(), 1u);
  EXPECT_EQ(state.cache[0].slot, 1);
  // The subjects do not depend on the drawings.
  EXPECT_EQ(state.subjects.size(), 4u);

  // A tumbet that neither hangs nor fires has no drawing and is not asked for packets.
  packets.asked.clear();
  actor(0).movement.entry_word = 0;
  actor(1).movement.entry_word = 0;
  actor(8).movement.entry_tail = 0;
  step();
  EXPECT_TRUE(state.cache.empty());
  EXPECT_TRUE(packets.asked.empty());
}

}  // namespace
}  // namespace zk::ninja_rope
