/*
 * Exercises the roster checks, the binding of live slots and the refusal texts, without an asset
 * store. Building only moves the store pointer into the projection, so nullptr is enough here.
 */
#include <gtest/gtest.h>

#include "zk/cue_projection/cue_projection.h"

namespace zk::cue_projection {
namespace {

std::vector<AudioRosterEntry> roster(std::uint32_t count) {
  std::vector<AudioRosterEntry> out;
  // Eight members per team keep the pairs unique: i = 0 gives (1, 1), i = 9 gives (2, 2) and i =
  // 127 gives (16, 8).
  for (std::uint32_t i = 0; i < count; ++i) out.push_back(AudioRosterEntry{"Bank", 1 + i / 8, 1 + i % 8});
  return out;
}

TEST(CueProjectionTest, RosterCapacityAndAmbiguity) {
  std::vector<std::optional<AudioIdentity>> slots(kActorSlotCount);
  EXPECT_TRUE(build_cue_projection(slots, nullptr, roster(128)).has_value());
  EXPECT_EQ(build_cue_projection(slots, nullptr, roster(129)).error(),
            "Audio roster identities are ambiguous or exceed capacity.");
  auto twice = roster(2);
  twice[1] = twice[0];
  EXPECT_EQ(build_cue_projection(slots, nullptr, twice).error(), std::string(kAmbiguousRosterText));
}

TEST(CueProjectionTest, LiveSlotsAreBoundInOrder) {
  std::vector<std::optional<AudioIdentity>> slots(kActorSlotCount);
  // Slot 3 is filled before slot 0 and the roster lists its pair first, so the expected order can
  // come only from the slot index.
  slots[3] = AudioIdentity{1, 2};
  slots[0] = AudioIdentity{2, 1};
  auto built = build_cue_projection(slots, nullptr, {{"A", 1, 2}, {"B", 2, 1}});
  ASSERT_TRUE(built.has_value());
  EXPECT_EQ(built->bindings, (std::vector<ActorAudioBinding>{{0, 2, 1}, {3, 1, 2}}));
  EXPECT_EQ(built->projection->session, 0U);
  EXPECT_EQ(built->projection->find(2, 1)->bank, "B");
  EXPECT_EQ(stamp_cue_projection(*built->projection, 9)->session, 9U);
}

TEST(CueProjectionTest, ActorRefusals) {
  std::vector<std::optional<AudioIdentity>> slots(kActorSlotCount);
  slots[1] = AudioIdentity{1, 1};
  slots[7] = AudioIdentity{1, 1};
  // The one roster entry matches both actors, so slot 1 passes and the refusal comes from slot 7.
  EXPECT_EQ(build_cue_projection(slots, nullptr, {{"A", 1, 1}}).error(),
            "Movement actors share an ambiguous raw audio identity.");
  slots[7].reset();
  EXPECT_EQ(build_cue_projection(slots, nullptr, {{"A", 1, 2}}).error(),
            "A movement actor has no explicit speech bank binding.");
}

}  // namespace
}  // namespace zk::cue_projection
