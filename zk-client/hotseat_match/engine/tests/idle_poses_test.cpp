// The idle poses: the base idle sprite and resource, the put-away pose, the per-tick return to idle,
// the aim sprites and the idle-weapon check.
#include <gtest/gtest.h>

#include <set>

#include "zk/engine/actor_modes.h"
#include "zk/engine/idle_poses.h"
#include "zk/sim/movement.h"
#include "zk/sim/movement_resources.h"

namespace zk::engine {
namespace {

using sim::MatchActorSlot;
using sim::MovementMode;
using sim::ProviderEntry;

// A sprite table that knows every sprite but the missing ones; a record's rate is the sprite
// number, so that the records can be told apart.
class SpriteTableDouble : public sim::MatchSpriteTable {
 public:
  // Tests may replace this set between calls. Each lookup consults it anew, so one double can
  // first serve a sprite and then refuse it.
  std::set<std::uint32_t> missing;
  std::expected<void, base::TextError> load_profile_sprites(std::span<const std::uint32_t>) override {
    return {};
  }
  std::expected<ProviderEntry, base::TextError> lookup_match_sprite(std::uint32_t sprite,
                                                                    std::int32_t phase) override {
    if (missing.contains(sprite))
      return std::unexpected(base::TextError("Match sprite " + std::to_string(sprite)));
    return record(sprite, phase);
  }
  // Static, so that a test can write the record it expects without a lookup: record(43) is phase
  // 0, sprite 43 and rate 43.
  static ProviderEntry record(std::uint32_t sprite, std::int32_t phase = 0) {
    return ProviderEntry{phase, sprite, static_cast<std::int32_t>(sprite), 0, 1};
  }
};

// The actor belongs to team 2, which is why the tests raise surrender flag 1 or call
// surrendering(2). The rate matters to the return to idle: at rate 0 an aim sprite's frame is
// moved by the code under test, at 65536 it plays by itself.
MatchActorSlot idle_actor(std::uint32_t sprite, std::int32_t phase = 0, std::int32_t rate = 65536,
                          std::int32_t health = 100) {
  MatchActorSlot slot = sim::new_actor_slot(2, 1, health, 0, 0);
  slot.movement.provider.current = ProviderEntry{phase, sprite, rate, 0, 1};
  return slot;
}

// The sprites the slot has queued behind the one that plays.
std::vector<std::uint32_t> queued(const MatchActorSlot& slot) {
  std::vector<std::uint32_t> sprites;
  const sim::ProviderQueue& q = slot.movement.provider;
  // The queue is a ring in which equal read and write positions mean empty. The index has to wrap
  // as the writer's does, or the walk would run past the last cell.
  for (std::uint32_t i = q.queue_read; i != q.queue_write; i = (i + 1) % sim::kProviderQueueSlots) {
    sprites.push_back(q.queue[i].sprite);
  }
  return sprites;
}

std::vector<std::uint32_t> sprites_of(const std::vector<ProviderEntry>& records) {
  std::vector<std::uint32_t> sprites;
  for (const ProviderEntry& r : records) sprites.push_back(r.sprite);
  return sprites;
}

EngineInventory surrendering(std::uint32_t team) {
  EngineInventory inventory;
  // Teams count from 1 and flags from 0, so team 2 sets flag 1. Team 0 must not be passed, because
  // the unsigned subtraction would wrap.
  inventory.surrendered[team - 1] = 1;
  return inventory;
}

TEST(IdlePoses, BaseSpriteFollowsSurrenderAndHealth) {
  // The limit lies between 29 and 30: an actor with 29 health gets sprite 43, one with 30 gets 40.
  // Surrender comes first, so a surrendered actor with 5 health still gets 271.
  EXPECT_EQ(idle_base_sprite(idle_actor(40, 0, 1, 29), false), 43u);
  EXPECT_EQ(idle_base_sprite(idle_actor(40, 0, 1, 30), false), 40u);
  EXPECT_EQ(idle_base_sprite(idle_actor(40, 0, 1, 5), true), 271u);
  MatchActorSlot unbound = idle_actor(40, 0, 1, 5);
  // With no bound health the value is not consulted, and 5 gives the healthy base 40 instead of
  // 43.
  unbound.health.bound = 0;
  EXPECT_EQ(idle_base_sprite(unbound, false), 40u);
}

TEST(IdlePoses, BaseResource) {
  SpriteTableDouble sprites;
  // Sprite 271 stands for a pair, and 268 has to come before it. Another base is a single record
  // at phase 0.
  EXPECT_EQ(sprites_of(*idle_base_resource(sprites, 271)), (std::vector<std::uint32_t>{268, 271}));
  EXPECT_EQ(*idle_base_resource(sprites, 43), (std::vector<ProviderEntry>{SpriteTableDouble::record(43)}));
  // Either half of the pair being absent fails the whole resource; half a pair is not returned.
  for (std::uint32_t missing : {268u, 271u}) {
    sprites.missing = {missing};
    EXPECT_EQ(idle_base_resource(sprites, 271).error(), MovementSessionError::invalid("idle base resource"));
  }
}

TEST(IdlePoses, PoseThatFollowsTheCurrentSprite) {
  struct Case {
    std::uint32_t sprite;
    bool surrendered;
    std::set<std::uint32_t> missing;
    std::vector<std::uint32_t> pose;
  };
  // An empty pose means that there is nothing to queue. Sprite 271 is put away through 274 unless
  // the team has surrendered, when it is the team's own idle. The aim sprites 112 and 420 and the
  // put-away sprite 97 give nothing here. In the last two cases 97 is absent, so sprite 94 falls
  // back to the base, which is 40 or the surrender pair.
  const std::array cases{
      Case{94, false, {}, {97}},   Case{147, false, {}, {148}}, Case{339, false, {}, {342}},
      Case{265, false, {}, {297}}, Case{271, false, {}, {274}}, Case{271, true, {}, {}},
      Case{112, false, {}, {}},    Case{420, false, {}, {}},    Case{40, false, {}, {}},
      Case{97, false, {}, {}},     Case{94, false, {97}, {40}}, Case{94, true, {97}, {268, 271}},
  };
  for (const Case& c : cases) {
    SpriteTableDouble sprites;
    sprites.missing = c.missing;
    SurrenderFlags surrendered{};
    surrendered[1] = c.surrendered ? 1 : 0;
    const auto pose = actor_idle_pose(idle_actor(c.sprite), surrendered, sprites);
    // Checked apart from the pose itself, because an empty pose is a success and must not be
    // mistaken for an error.
    ASSERT_TRUE(pose.has_value()) << c.sprite;
    EXPECT_EQ(sprites_of(*pose), c.pose) << c.sprite;
  }
}

TEST(IdlePoses, PoseFailures) {
  SpriteTableDouble sprites;
  // Teams run from 1 to 6, so these are the nearest values outside the range on either side.
  for (std::uint32_t team : {0u, 7u}) {
    MatchActorSlot slot = idle_actor(94);
    slot.movement.team = team;
    EXPECT_EQ(actor_idle_pose(slot, {}, sprites).error(),
              MovementSessionError::invalid("idle team identity"));
  }
  // One absent sprite is not enough for a failure here. Without 97 the pose falls back to base 40,
  // and the error arises because that is absent as well.
  sprites.missing = {97, 40};
  EXPECT_EQ(actor_idle_pose(idle_actor(94), {}, sprites).error(),
            MovementSessionError::invalid("idle base resource"));
}

TEST(IdlePoses, PoseForTheModeSwitch) {
  SpriteTableDouble sprites;
  const auto pose = idle_pose_for_mode_switch(idle_actor(100), {}, sprites);
  ASSERT_TRUE(pose.has_value());
  EXPECT_EQ(pose->items, (std::vector<ProviderEntry>{SpriteTableDouble::record(103)}));
  // The put-away sprite is to be appended, so the mode switch keeps what already waits in the
  // queue.
  EXPECT_FALSE(pose->reset_queue);
  MatchActorSlot nobody = idle_actor(100);
  nobody.movement.team = 0;
  EXPECT_EQ(idle_pose_for_mode_switch(nobody, {}, sprites).error().message(),
            "movement session: invalid idle team identity");
}

TEST(IdlePoses, ReturnToIdleOnlyInModeIdle) {
  SpriteTableDouble sprites;
  MatchActorSlot slot = idle_actor(37);
  slot.movement.mode = MovementMode::kAiming;
  slot.movement.team = 0;  // not even read
  const MatchActorSlot before = slot;
  // In mode idle team 0 would be an error, so the success shows that the mode is tested before
  // anything else.
  ASSERT_TRUE(return_to_idle(4, slot, EngineInventory{}, sprites).has_value());
  EXPECT_EQ(slot, before);
}

TEST(IdlePoses, SurrenderedTeamIdlesInItsPair) {
  SpriteTableDouble sprites;
  const EngineInventory inventory = surrendering(2);
  // Both halves of the pair count as being idle. If just 271 did, the pair would be queued again
  // while 268 plays.
  for (std::uint32_t kept : {268u, 271u}) {
    MatchActorSlot slot = idle_actor(kept);
    const MatchActorSlot before = slot;
    ASSERT_TRUE(return_to_idle(9, slot, inventory, sprites).has_value());
    EXPECT_EQ(slot, before) << kept;
  }
  MatchActorSlot slot = idle_actor(40);
  ASSERT_TRUE(return_to_idle(9, slot, inventory, sprites).has_value());
  EXPECT_EQ(queued(slot), (std::vector<std::uint32_t>{268, 271}));
  // The return to idle appends behind the playing sprite and does not cut it off.
  EXPECT_EQ(slot.movement.provider.current.sprite, 40u);
  EXPECT_EQ(slot.request_count, 2u);  // a provider request per sprite
}

TEST(IdlePoses, HealthChoosesTheBase) {
  SpriteTableDouble sprites;
  for (const auto& [health, base] : {std::pair{29, 43u}, std::pair{30, 40u}}) {
    MatchActorSlot slot = idle_actor(37, 0, 65536, health);
    ASSERT_TRUE(return_to_idle(9, slot, EngineInventory{}, sprites).has_value());
    EXPECT_EQ(queued(slot), (std::vector<std::uint32_t>{base})) << health;
    // An actor already playing the base that its health calls for is left untouched, without even
    // a new request.
    MatchActorSlot resting = idle_actor(base, 0, 65536, health);
    const MatchActorSlot before = resting;
    ASSERT_TRUE(return_to_idle(9, resting, EngineInventory{}, sprites).has_value());
    EXPECT_EQ(resting, before);
  }
}

// A walk cycle that takes longer than the queue is deep to finish: the switch to idle waits once
// at the end of the queue however many ticks the walk still plays.
TEST(IdlePoses, ASlowSpriteQueuesItsSwitchOnce) {
  SpriteTableDouble sprites;
  struct Case {
    EngineInventory inventory;
    std::vector<std::uint32_t> waiting;
  };
  for (const Case& c : {Case{EngineInventory{}, {40}}, Case{surrendering(2), {268, 271}}}) {
    MatchActorSlot slot = idle_actor(37);
    for (int tick = 0; tick < 40; ++tick)
      ASSERT_TRUE(return_to_idle(9, slot, c.inventory, sprites).has_value());
    // The actor is still not at its base on each of the 40 ticks, so the code has to recognise
    // what already waits. Without that the queue would fill with copies of 40, or of the pair.
    EXPECT_EQ(queued(slot), c.waiting);
    EXPECT_EQ(slot.movement.provider.current.sprite, 37u);
  }
  // An aim sprite at its centre queues its put-away once as well.
  MatchActorSlot aim = idle_actor(112, kAimFrameCentre, 0);
  for (int tick = 0; tick < 40; ++tick)
    ASSERT_TRUE(return_to_idle(9, aim, EngineInventory{}, sprites).has_value());
  EXPECT_EQ(queued(aim), (std::vector<std::uint32_t>{109}));
}

TEST(IdlePoses, PutAwaySpriteRunsToItsEnd) {
  SpriteTableDouble sprites;
  // A put-away sprite is over at phase 65536. One step earlier, at 65535, the slot must stay
  // exactly as it was; at 65536 the base is queued.
  MatchActorSlot slot = idle_actor(97, 65535);
  const MatchActorSlot before = slot;
  ASSERT_TRUE(return_to_idle(9, slot, EngineInventory{}, sprites).has_value());
  EXPECT_EQ(slot, before);
  slot.movement.provider.current.phase = 65536;
  ASSERT_TRUE(return_to_idle(9, slot, EngineInventory{}, sprites).has_value());
  EXPECT_EQ(queued(slot), (std::vector<std::uint32_t>{40}));
}

TEST(IdlePoses, AimSpriteReturnsToItsCentreThenPutsAway) {
  SpriteTableDouble sprites;
  MatchActorSlot slot = idle_actor(112, 0, 0);
  std::vector<std::int32_t> frames;
  // The count of 20 ends the loop if the frame does not reach the centre; the check on the last
  // frame then fails instead of the test hanging.
  for (int tick = 0; tick < 20 && slot.movement.provider.current.phase != kAimFrameCentre; ++tick) {
    ASSERT_TRUE(return_to_idle(9, slot, EngineInventory{}, sprites).has_value());
    frames.push_back(slot.movement.provider.current.phase);
  }
  // Has to be an assertion that stops the test, because the next statement copies the first four
  // frames.
  ASSERT_GE(frames.size(), 4u);
  // Each tick covers about three tenths of what is left to the centre at 32768. From 0 that is
  // 9830; of the remaining 22938 it is 6880, which gives 16710.
  EXPECT_EQ(std::vector<std::int32_t>(frames.begin(), frames.begin() + 4),
            (std::vector<std::int32_t>{9830, 16710, 21526, 24898}));
  EXPECT_EQ(frames.back(), kAimFrameCentre);
  // Only the frame before the centre was within the snapping distance.
  for (std::size_t i = 0; i + 2 < frames.size(); ++i)
    EXPECT_GT(kAimFrameCentre - frames[i], kAimFrameSnap) << i;
  EXPECT_LE(kAimFrameCentre - frames[frames.size() - 2], kAimFrameSnap);
  // The tick that reaches the centre just sets the frame. The put-away sprite is queued by the
  // tick after it.
  EXPECT_TRUE(queued(slot).empty());
  // At the centre the put-away pose follows.
  ASSERT_TRUE(return_to_idle(9, slot, EngineInventory{}, sprites).has_value());
  EXPECT_EQ(queued(slot), (std::vector<std::uint32_t>{109}));
}

TEST(IdlePoses, AimFrameSnapsWithinItsDistance) {
  SpriteTableDouble sprites;
  struct Case {
    std::int32_t from;
    std::int32_t to;
  };
  // The snapping distance is 1819 and inclusive on both sides: 30949 and 34587 are that far from
  // 32768 and land on it. 30948 is one farther away and makes an ordinary step to 31493. From
  // above the step goes down, 65536 to 55705.
  for (const Case& c : {Case{30949, 32768}, Case{34587, 32768}, Case{30948, 31493}, Case{65536, 55705}}) {
    MatchActorSlot slot = idle_actor(135, c.from, 0);
    ASSERT_TRUE(return_to_idle(9, slot, EngineInventory{}, sprites).has_value());
    EXPECT_EQ(slot.movement.provider.current.phase, c.to) << c.from;
  }
  // A sprite whose frame plays by itself is left alone.
  MatchActorSlot playing = idle_actor(135, 100, 65536);
  const MatchActorSlot before = playing;
  ASSERT_TRUE(return_to_idle(9, playing, EngineInventory{}, sprites).has_value());
  EXPECT_EQ(playing, before);
}

TEST(IdlePoses, AimSpriteWithoutItsPutAwayGoesToTheBase) {
  SpriteTableDouble sprites;
  // Sprite 141 is put away through 169. With that absent the actor goes straight to its base, here
  // the surrender pair, and the call still succeeds.
  sprites.missing = {169};
  MatchActorSlot slot = idle_actor(141, kAimFrameCentre, 0);
  ASSERT_TRUE(return_to_idle(9, slot, surrendering(2), sprites).has_value());
  EXPECT_EQ(queued(slot), (std::vector<std::uint32_t>{268, 271}));
}

TEST(IdlePoses, PosesThatStayAndSpritesThatReturn) {
  SpriteTableDouble sprites;
  // Phase 70000 is past the end of a sprite at 65536, so these stay because they are held poses
  // and not because they are still playing.
  for (std::uint32_t sprite : {94u, 100u, 253u, 271u, 339u, 48u, 51u, 87u, 90u}) {
    MatchActorSlot slot = idle_actor(sprite, 70000);
    const MatchActorSlot before = slot;
    ASSERT_TRUE(return_to_idle(9, slot, EngineInventory{}, sprites).has_value());
    EXPECT_EQ(slot, before) << sprite;
  }
  // Sprite 268 returns to the base here although 271 stays: for a team that has not surrendered
  // the first half of the pair is not a resting pose. Sprite 600 shows that a number without a
  // pose row goes to the base too.
  for (std::uint32_t sprite : {37u, 49u, 93u, 268u, 600u}) {
    MatchActorSlot slot = idle_actor(sprite);
    ASSERT_TRUE(return_to_idle(9, slot, EngineInventory{}, sprites).has_value());
    EXPECT_EQ(queued(slot), (std::vector<std::uint32_t>{40})) << sprite;
  }
}

TEST(IdlePoses, ReturnToIdleFailuresLeaveTheSlot) {
  SpriteTableDouble sprites;
  {
    MatchActorSlot slot = idle_actor(37);
    slot.movement.team = 7;
    EXPECT_EQ(return_to_idle(9, slot, EngineInventory{}, sprites).error(),
              MovementSessionError::invalid("idle team identity"));
  }
  {
    sprites.missing = {40};
    MatchActorSlot slot = idle_actor(37);
    const MatchActorSlot before = slot;
    EXPECT_EQ(return_to_idle(9, slot, EngineInventory{}, sprites).error(),
              MovementSessionError::invalid("idle base resource"));
    EXPECT_EQ(slot, before);
    sprites.missing.clear();
  }
  {
    // The second sprite of the pair does not fit the full request list: nothing is kept.
    MatchActorSlot slot = idle_actor(40);
    // Stops one short of the limit, so the request for 268 still fits and the one for 271 does
    // not. The first is then already made and has to be taken back.
    for (std::uint64_t i = 0; i + 1 < sim::kSlotRequestLimit; ++i)
      ASSERT_TRUE(slot.append_request(25, 0, 0, 0));
    const MatchActorSlot before = slot;
    const auto result = return_to_idle(9, slot, surrendering(2), sprites);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().cause, MovementSessionError::Cause::ActorSlot);
    // The error carries the slot number that the caller passed in, since the slot itself is handed
    // over without it.
    EXPECT_EQ(result.error().slot, 9u);
    EXPECT_EQ(slot, before);
  }
}

TEST(IdlePoses, AimSpritesAreExactlyTheAimRows) {
  const std::set<std::uint32_t> aim{112, 135, 141, 154, 157, 172, 181, 190, 199,
                                    208, 348, 357, 366, 369, 381, 393, 408, 420};
  // Tries every movement sprite number, so a row wrongly marked as an aim row is caught as well as
  // a forgotten one.
  for (std::uint32_t sprite = 0; sprite <= sim::kLargestMovementSprite; ++sprite) {
    EXPECT_EQ(is_aim_sprite(sprite), aim.contains(sprite)) << sprite;
  }
  // A row holds a sprite, its put-away sprite and whether it is an aim sprite. 318 has a row
  // without being an aim sprite, so having a row is not enough for is_aim_sprite.
  EXPECT_EQ(pose_row(318), (PoseRow{318, 315, false}));
  EXPECT_EQ(pose_row(366), (PoseRow{366, 375, true}));
  // 97 is the put-away sprite of 94 and has no row of its own. The two questions search different
  // columns.
  EXPECT_FALSE(pose_row(97).has_value());
  EXPECT_TRUE(is_put_away_sprite(97));
  EXPECT_FALSE(is_put_away_sprite(94));
  // Sprite numbers past every pose row, the largest word included.
  for (const std::uint32_t sprite : {427u, 511u, 512u, 4096u, 0xFFFFFFFFu}) {
    EXPECT_FALSE(pose_row(sprite).has_value()) << sprite;
    EXPECT_FALSE(is_aim_sprite(sprite)) << sprite;
    EXPECT_FALSE(is_put_away_sprite(sprite)) << sprite;
  }
  EXPECT_EQ(pose_row(420), (PoseRow{420, 426, true}));
  EXPECT_TRUE(is_put_away_sprite(426));
}

TEST(IdlePoses, IdleWeaponCheck) {
  // Entries 0 and 3 pass the check when selected, entries 1 and 2 do not. Index 4 is one past the
  // end and is used below as a selection without a profile.
  const std::array<IdleWeaponProfile, 4> weapons{IdleWeaponProfile{0, 0}, IdleWeaponProfile{4, 6},
                                                 IdleWeaponProfile{4, 12}, IdleWeaponProfile{4, 7}};
  // Meets every condition with nothing to spare: the counter is at 25, the lowest value that
  // passes, and both words are set.
  const IdleWeaponSlot due{true, 3, 25, {1, 1}};
  struct Case {
    IdleWeaponSlot slot;
    MovementMode mode;
    bool idle;
    IdleWeaponCheck result;
  };
  // Copies the passing slot and changes one field, so a failing case has a single cause.
  const auto with = [&](auto change) {
    IdleWeaponSlot slot = due;
    change(slot);
    return slot;
  };
  // The second value of the result is the weapon index, which is kept even when the check fails,
  // as in {false, 3}. It becomes 0 when there is no selection or the selected index lies outside
  // the table.
  const std::array cases{
      Case{due, MovementMode::kIdle, true, {true, 3}},
      Case{with([](IdleWeaponSlot& s) { s.selected_weapon = 0; }), MovementMode::kIdle, true, {true, 0}},
      Case{with([](IdleWeaponSlot& s) { s.selected_weapon = 1; }), MovementMode::kIdle, true, {false, 1}},
      Case{with([](IdleWeaponSlot& s) { s.selected_weapon = 2; }), MovementMode::kIdle, true, {false, 2}},
      Case{with([](IdleWeaponSlot& s) { s.selected_weapon = 4; }), MovementMode::kIdle, true, {false, 0}},
      Case{with([](IdleWeaponSlot& s) { s.selection_present = false; }),
           MovementMode::kIdle,
           true,
           {false, 0}},
      Case{with([](IdleWeaponSlot& s) { s.idle_counter = 24; }), MovementMode::kIdle, true, {false, 3}},
      Case{with([](IdleWeaponSlot& s) { s.idle_words[0] = 0; }), MovementMode::kIdle, true, {false, 3}},
      Case{with([](IdleWeaponSlot& s) { s.idle_words[1] = 0; }), MovementMode::kIdle, true, {false, 3}},
      Case{due, MovementMode::kIdle, false, {false, 3}},
      Case{due, MovementMode::kAiming, true, {false, 3}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(idle_weapon_check(cases[i].slot, weapons, cases[i].mode, cases[i].idle), cases[i].result) << i;
  }
}

}  // namespace
}  // namespace zk::engine
