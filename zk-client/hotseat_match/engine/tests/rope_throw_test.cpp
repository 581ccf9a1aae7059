/*
 * Drives `attached_throw` against a scripted host to pin down when an actor on a rope may launch
 * an object and what the launch leaves behind. A due throw asks the host for the attachment state,
 * the launch, the emission and the release, in that order, and every call is recorded. `World`
 * owns the slots, rope tables and journal that the throw changes, so a test can compare them with
 * copies taken beforehand. A refusal at one of the four steps must leave all three as they were.
 */
#include "zk/engine/rope_throw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_test_support.h"
#include "zk/base/try.h"

namespace zk::engine::rope_throw_test {
namespace {

using namespace zk::sim;
using base::TextError;

// Slot numbers run in blocks of eight per team, so slot 9 belongs to team 2, member 2, which is
// the identity `World` gives the actor it puts there.
constexpr std::uint64_t kSlot = 9;

class RecordingThrowHost : public RopeThrowHost {
 public:
  // The default state makes a throw due. The last number, 41, comes back as 42 in the actor's rope
  // record after a successful throw.
  RopeAttachmentState state{2, 1, {1, 1}, 0, 41};
  std::vector<std::string> calls;
  FixedPair start{};
  FixedPair direction{};
  std::string refusal;
  std::string fail_at;

  std::expected<void, TextError> maybe_fail(const std::string& call) {
    // The call is recorded before it can be refused, so a failing step still shows up in `calls`.
    // An empty `fail_at` matches no call name and lets everything pass.
    calls.push_back(call);
    if (call == fail_at) return std::unexpected(TextError(call + " refused"));
    return {};
  }
  std::expected<RopeAttachmentState, TextError> rope_attachment_state(const SlotTable&,
                                                                      std::uint64_t) override {
    ZK_TRY(maybe_fail("state"));
    return state;
  }
  std::expected<RopeLaunch, TextError> rope_throw_launch(const SlotTable&, const RopeTables&, std::uint64_t,
                                                         FixedPair s, FixedPair d,
                                                         const RopeAttachmentState&) override {
    ZK_TRY(maybe_fail("launch"));
    start = s;
    direction = d;
    return RopeLaunch{7, s, d, {}, 30, 1000};
  }
  std::expected<void, TextError> emit_actor_explosion_root(ActorTable& actors, RequestJournal&,
                                                           std::uint64_t slot, std::uint32_t, std::uint32_t,
                                                           const RopeLaunch&,
                                                           std::string_view text) override {
    refusal = text;
    // The constructor queues a request on the actor, which the second flush journals.
    EXPECT_TRUE(actors.slots->edit(slot).append_request(kRequestEffectSound, 1, 2, 3));
    // The refusal comes after the request was queued, so a failing "emit" hands back a slot that
    // has already changed and that the throw has to restore.
    return maybe_fail("emit");
  }
  std::expected<void, TextError> release_rope(ActorTable&, RequestJournal&, std::uint64_t) override {
    return maybe_fail("release");
  }
};

struct World {
  std::unique_ptr<SlotTable> slots = new_slot_table();
  RequestJournal journal;
  ActorTable actors;
  RopeTables tables;
  RecordingThrowHost host;
  World() {
    actors.slots = slots.get();
    // This is the one occupied slot; slot 3 stays vacant for the refusal test. The actor stands at
    // pixel (100, 50) in 16.16 fixed point.
    slots->edit(kSlot) = new_actor_slot(2, 2, 100, 100 << 16, 50 << 16);
    tables.attached[kSlot] = 1;
  }
  MatchActorSlot& actor() { return slots->edit(kSlot); }
};

TEST(EngineRopeThrow, ThrowsAlongTheSwing) {
  World w;
  w.actor().movement.vx = 3 << 16;
  w.actor().movement.vy = 4 << 16;
  w.host.state.mode = 3;
  // The result is an expected value, so comparing it with `true` also fails the test when the
  // throw returned an error.
  EXPECT_EQ(attached_throw(w.actors, w.journal, w.tables, w.host, kSlot), true);
  EXPECT_EQ(w.host.calls, (std::vector<std::string>{"state", "launch", "emit", "release"}));
  EXPECT_EQ(w.host.refusal, kRopeLaunchRefusal);
  EXPECT_EQ(w.tables.attached[kSlot], 0);
  EXPECT_EQ(w.tables.actors[kSlot], (RopeActorRecord{1, 42, 1}));
  EXPECT_EQ(w.tables.throw_speed[kSlot], (5 << 16) / 24);
  // The swing (3, 4) has length 5, so the unit direction is (0.6, 0.8). In 16.16 that is 39321.6
  // and 52428.8, both cut to whole numbers.
  EXPECT_EQ(w.host.direction, (FixedPair{39321, 52428}));
  // Mode 3 starts the object 14 pixels ahead of the actor.
  EXPECT_EQ(w.host.start, (FixedPair{(100 << 16) + 14 * 39321, (50 << 16) + 14 * 52428}));
  EXPECT_EQ(w.journal.index.size(), 1u);
}

TEST(EngineRopeThrow, ASlowSwingDropsTheObjectStraightDown) {
  World w;
  // The recorded speed still comes from the swing, 15719 / 24 = 654, although the direction is
  // replaced by straight down, where y grows.
  w.actor().movement.vx = 15719;
  EXPECT_EQ(attached_throw(w.actors, w.journal, w.tables, w.host, kSlot), true);
  EXPECT_EQ(w.host.direction, (FixedPair{0, 0x10000}));
  EXPECT_EQ(w.host.start, (FixedPair{100 << 16, 50 << 16}));  // mode 0: at the actor
  EXPECT_EQ(w.tables.throw_speed[kSlot], 15719 / 24);
}

TEST(EngineRopeThrow, NothingHappensUnlessAThrowIsDue) {
  struct Case {
    RopeAttachmentState state;
    bool result;
  };
  // The first two rows report true and the last two false, yet none of them throws. Each is
  // decided from the attachment state alone, so the host sees a single call.
  const Case cases[] = {
      {{1, 1, {1, 1}, 0, 0}, true},
      {{2, 0, {1, 1}, 0, 0}, true},
      {{2, 1, {1, 0}, 0, 0}, false},
      {{2, 1, {0, 5}, 0, 0}, false},
  };
  for (const Case& c : cases) {
    World w;
    w.host.state = c.state;
    const RopeTables before = w.tables;
    EXPECT_EQ(attached_throw(w.actors, w.journal, w.tables, w.host, kSlot), c.result);
    EXPECT_EQ(w.tables, before);
    EXPECT_EQ(w.host.calls, (std::vector<std::string>{"state"}));
  }
}

TEST(EngineRopeThrow, RefusalsLeaveEverythingAsItWas) {
  for (const std::string step : {"state", "launch", "emit", "release"}) {
    World w;
    w.actor().movement.vx = 3 << 16;
    w.host.fail_at = step;
    // The slot and the tables are copied by value, because the throw edits the originals in place.
    const MatchActorSlot before = (*w.slots)[kSlot];
    const RopeTables tables_before = w.tables;
    const auto r = attached_throw(w.actors, w.journal, w.tables, w.host, kSlot);
    ASSERT_FALSE(r.has_value()) << step;
    EXPECT_EQ(r.error().message(), step + " refused");
    EXPECT_EQ((*w.slots)[kSlot], before) << step;
    EXPECT_EQ(w.tables, tables_before) << step;
    EXPECT_TRUE(w.journal.index.empty()) << step;
  }
  World w;
  // Slot 48 is one past the last actor slot and slot 3 is in range but vacant; the two cases carry
  // different texts.
  EXPECT_EQ(attached_throw(w.actors, w.journal, w.tables, w.host, 48).error().message(),
            "The rope actor slot is unavailable.");
  EXPECT_EQ(attached_throw(w.actors, w.journal, w.tables, w.host, 3).error().message(),
            "movement session: invalid match actor slot");
}

}  // namespace
}  // namespace zk::engine::rope_throw_test
