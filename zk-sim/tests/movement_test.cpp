// Mode switches, provider appends and the provider phase step.
#include <gtest/gtest.h>

#include "sim_test_support.h"
#include "zk/sim/movement.h"

namespace zk::sim::movement_test {
namespace {

using test::slot_bytes;

// The defaults give phase 0, a rate of 1.0, no loop and divisor 1. The parameters put the divisor
// before the loop word, the reverse of ProviderEntry, so take care when passing all four.
ProviderEntry item(std::uint32_t sprite, std::int32_t rate = 65536, std::int32_t divisor = 1,
                   std::uint32_t loop = 0) {
  return ProviderEntry{0, sprite, rate, loop, divisor};
}

std::vector<std::uint32_t> kinds(const MatchActorSlot& s) {
  std::vector<std::uint32_t> out;
  // Stops at the request count, so leftover entries beyond it do not count as journalled.
  for (std::uint64_t i = 0; i < s.request_count; ++i) out.push_back(s.requests[i].kind);
  return out;
}

MatchActorSlot actor() {
  return new_actor_slot(2, 3, 100, 10 << 16, 20 << 16);
}

TEST(SimMovement, AdmissionTable) {
  for (std::uint32_t mode : {101u, 103u, 104u, 110u, 113u, 115u, 126u, 129u, 130u, 131u, 132u}) {
    EXPECT_TRUE(mode_admitted(MovementMode{mode}, false)) << mode;
  }
  for (std::uint32_t mode :
       {102u, 111u, 112u, 114u, 116u, 117u, 118u, 119u, 120u, 123u, 124u, 125u, 127u, 128u, 100u, 133u}) {
    EXPECT_FALSE(mode_admitted(MovementMode{mode}, false)) << mode;
  }
  // The second argument widens the set: 111, 112, 114 and 120 are refused above without it.
  for (std::uint32_t mode : {111u, 112u, 114u, 120u, 121u, 122u})
    EXPECT_TRUE(mode_admitted(MovementMode{mode}, true)) << mode;
  // The flag does not admit everything; falling is refused even then.
  EXPECT_FALSE(mode_admitted(MovementMode::kFalling, true));
}

TEST(SimMovement, SwitchJournalsInOrder) {
  MatchActorSlot s = actor();
  const ProviderEntry items[] = {item(37), item(38)};
  ASSERT_TRUE(start_movement_provider(s, MovementMode::kToolExit, true, items).has_value());
  // The order is part of the contract, and the checks below read requests 3, 6 and 7 by their
  // place in this list.
  EXPECT_EQ(kinds(s), (std::vector<std::uint32_t>{1, 4, 5, 2, 3, 3, 7, 8}));
  EXPECT_EQ(s.movement.mode, MovementMode::kToolExit);
  EXPECT_EQ(s.movement.category, 10u);
  EXPECT_EQ(s.movement.provider.current.sprite, 37u);
  // Both items go through the queue and the first is taken out at once to play, so one is left
  // waiting between read 1 and write 2.
  EXPECT_EQ(s.movement.provider.queue_read, 1u);
  EXPECT_EQ(s.movement.provider.queue_write, 2u);
  EXPECT_EQ(s.requests[3].kind, 2u);
  // The request of kind 7 carries the new mode number, 113 for a tool exit.
  EXPECT_EQ(s.requests[6].value, 113u);
  EXPECT_EQ(s.requests[7].value, 1u);  // a tool mode holds
  EXPECT_EQ(s.context.holding_flag, 1u);
}

TEST(SimMovement, RefusalsLeaveTheSlotAsItWas) {
  MatchActorSlot s = actor();
  const auto before = slot_bytes(s);
  // Two items are accepted by the switch above, so three is the first count refused here.
  const ProviderEntry three[] = {item(1), item(2), item(3)};
  // A zero divisor is refused at the switch, before the phase step could meet it.
  const ProviderEntry bad[] = {item(1, 65536, 0)};
  EXPECT_EQ(start_movement_provider(s, MovementMode::kToolRopeReentry, false, {}).error().message(),
            "unavailable prepared movement profile: ordinary match mode/provider");
  EXPECT_EQ(start_movement_provider(s, MovementMode::kIdle, false, three).error().message(),
            "unavailable prepared movement profile: ordinary match mode/provider");
  EXPECT_EQ(start_movement_provider(s, MovementMode::kIdle, false, bad).error().message(),
            "unavailable prepared movement profile: ordinary match mode/provider");
  // Set by hand, then put back to 0 before the byte comparison, so that any difference found comes
  // from the refused calls.
  s.movement.entry_value = 1;
  EXPECT_EQ(start_movement_provider(s, MovementMode::kIdle, false, {}).error().message(),
            "unavailable prepared movement profile: ordinary match entry tail");
  s.movement.entry_value = 0;
  EXPECT_EQ(slot_bytes(s), before);
}

TEST(SimMovement, SixtyThreePendingRequestsRefuseASwitch) {
  MatchActorSlot s = actor();
  // 63 of the 64 request places are taken. One place is left, which is too few for a switch.
  for (int i = 0; i < 63; ++i) ASSERT_TRUE(s.append_request(25, 1, 2, 3));
  const auto before = slot_bytes(s);
  const auto r = start_movement_provider(s, MovementMode::kToolExit, false, {});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "movement request capacity exceeded");
  // The room is judged before the first request is written, so neither a partial journal nor a
  // changed mode is left behind.
  EXPECT_EQ(slot_bytes(s), before);
  EXPECT_EQ(s.request_count, 63u);
}

TEST(SimMovement, ModeChangeEffects) {
  MatchActorSlot s = actor();
  ASSERT_TRUE(
      start_movement_provider(s, MovementMode::kParachute, false, {}, ProviderContext{7u, 50}).has_value());
  // The 50 in the context is a percentage: 65536 * 50 / 100 = 32768.
  EXPECT_EQ(s.movement.percent_scale, 32768);
  // 0.8 of 65536 is 52428.8, with the fraction dropped.
  EXPECT_EQ(s.movement.speed_scale, 52428);
  EXPECT_EQ(s.context.context_present, 1u);
  EXPECT_EQ(s.context.context_value, 7u);
  ASSERT_TRUE(start_movement_provider(s, MovementMode::kIdle, false, {}).has_value());
  // Leaving the parachute undoes its scales; otherwise the idle actor would keep moving at the
  // reduced speed.
  EXPECT_EQ(s.movement.percent_scale, 0);
  EXPECT_EQ(s.movement.speed_scale, 65536);
  EXPECT_EQ(s.movement.probe_ground, 1);

  ASSERT_TRUE(start_movement_provider(s, MovementMode::kToolBodyHeld, false, {}).has_value());
  EXPECT_EQ(s.movement.flags, 0x400000u);
  EXPECT_EQ(s.movement.body_held, 1);
  ASSERT_TRUE(start_movement_provider(s, MovementMode::kIdle, false, {}).has_value());
  // Idle restores the same flags that a new actor has, after the held body had replaced them with
  // a single bit.
  EXPECT_EQ(s.movement.flags, 0xE46200u);
  EXPECT_EQ(s.movement.body_active, 1);

  // Made nonzero so that the check below proves the switch clears it.
  s.movement.vx = 5;
  ASSERT_TRUE(start_movement_provider(s, MovementMode::kDrowning, false, {}).has_value());
  EXPECT_EQ(s.movement.vx, 0);
  EXPECT_EQ(s.movement.flags, 0x40000u);
  ASSERT_TRUE(
      start_movement_provider(s, MovementMode::kMobilityPose, false, {}, ProviderContext{}).has_value());
  EXPECT_EQ(s.context.rope_coefficient, 65208u);
  EXPECT_EQ(s.movement.category, 12u);
}

TEST(SimMovement, QueueLimitsOfTheTwoAppends) {
  MatchActorSlot s = actor();
  s.metadata.count = 1;
  s.metadata.entries[0] = MovementResource{40, 65536, 0, 2};
  // The first entry starts playing and leaves the queue. Equal cursors mean empty, so sixteen
  // places can hold only fifteen waiting entries, and 1 + 15 gives the sixteen appends.
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(append_provider_metadata(s, item(50 + i)).has_value());
  // One plays, fifteen wait: the queue is full.
  s.request_count = 0;
  const auto before = slot_bytes(s);
  EXPECT_EQ(append_provider_metadata(s, item(99)).error().message(),
            "unavailable prepared movement profile: ordinary match provider queue full");
  EXPECT_EQ(slot_bytes(s), before);
  MovementContext context;
  context.slot = &s;
  // A copy of the record: the append works on this one, while its request is journalled in the
  // slot reached through the context.
  MovementRecord record = s.movement;
  ASSERT_TRUE(queue_provider_sprite(context, record, 40).has_value());
  EXPECT_EQ(record.provider, s.movement.provider);  // dropped
  EXPECT_EQ(s.request_count, 1u);                   // but journalled
  // 41 is 0x29. Only sprite 40 has metadata, and an unknown sprite is refused without a journal
  // entry, so the count stays at 1.
  EXPECT_EQ(queue_provider_sprite(context, record, 41).error().message(),
            "movement metadata resource 0x29 is not supplied");
  EXPECT_EQ(s.request_count, 1u);
  const ProviderEntry three[] = {item(1), item(2), item(3)};
  // The queue is also full at this point, so this text shows that the number of items is judged
  // first.
  EXPECT_EQ(append_provider_items(s, false, three).error().message(),
            "unavailable prepared movement profile: match provider append count");
  // Valid cursors are 0 to 15, so 16 is the first one outside and is refused instead of being
  // wrapped.
  s.movement.provider.queue_write = 16;
  EXPECT_EQ(append_provider_metadata(s, item(5)).error().message(),
            "provider cursor +0x1c is outside its sixteen slots: 0x10");
}

TEST(SimMovement, ProviderPhase) {
  ProviderQueue q;
  // A rate-0 entry plays exactly one tick when something is queued behind it.
  ASSERT_TRUE(push_provider_entry(q, ProviderEntry{0, 5, 0, 0, 1}).value());
  ASSERT_TRUE(push_provider_entry(q, ProviderEntry{0, 6, 65536, 0, 1}).value());
  ASSERT_TRUE(advance_provider_phase(q, kProviderTickStep).has_value());
  EXPECT_EQ(q.current.sprite, 6u);

  // A looping entry stays current past 1.0 while nothing is queued.
  ProviderQueue loop;
  // The phase starts at 60000, only 5536 short of 1.0, with a rate of 10.0, so a single step
  // carries it over.
  ASSERT_TRUE(push_provider_entry(loop, ProviderEntry{60000, 7, 65536 * 10, 1, 1}).value());
  ASSERT_TRUE(advance_provider_phase(loop, kProviderTickStep).has_value());
  EXPECT_EQ(loop.current.sprite, 7u);
  // The phase is left above 65536 here, not wrapped back, so readers cannot assume it stays below
  // 1.0.
  EXPECT_GT(loop.current.phase, 65536);

  ProviderQueue zero;
  // The push accepts a zero divisor; it is the phase step that refuses it, and the queue must come
  // out unchanged.
  ASSERT_TRUE(push_provider_entry(zero, ProviderEntry{0, 7, 65536, 0, 0}).value());
  const ProviderQueue before = zero;
  EXPECT_EQ(advance_provider_phase(zero, kProviderTickStep).error().message(),
            "provider phase divisor is zero");
  EXPECT_EQ(zero, before);
  ProviderQueue neg;
  // INT32_MIN divided by -1 is 2147483648, one more than a signed word can hold. In C++ that
  // division is undefined, so it has to be refused before it is made.
  ASSERT_TRUE(push_provider_entry(neg, ProviderEntry{0, 7, INT32_MIN, 0, -1}).value());
  EXPECT_EQ(advance_provider_phase(neg, 65536).error().message(),
            "provider phase signed division quotient exceeds a word");
}

}  // namespace
}  // namespace zk::sim::movement_test
