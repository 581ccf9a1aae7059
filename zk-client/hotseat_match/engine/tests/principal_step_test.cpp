// The rope slot operations, the rope's synchronous visit and the principals' actor step. The slot
// operations and the visit run on the engine's own slot table and inventory; the rope host, the
// movement entry and tick of the visit and the stages of other layers are recording doubles.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim_test_support.h"
#include "zk/engine/actor_access.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/command_dispatch.h"
#include "zk/engine/deferred_constructors.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/mobility_input.h"
#include "zk/engine/principal_step.h"
#include "zk/engine/principal_visits.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/rope_operations.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/terrain_changes.h"
#include "zk/engine/weapon_commands.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/contact_registry.h"
#include "zk/sim/fixed_point.h"
#include "zk/sim/random.h"
#include "zk/sim/rope.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::engine::principal_step_test {
namespace {

using base::TextError;
using sim::MovementMode;

using BoolResult = std::expected<bool, TextError>;
using VisitResult = std::expected<RopeVisitOutcome, TextError>;

// The one occupied slot. The refusal tests use slot 3 as a vacant one and 48 as the first index
// past the table.
constexpr std::uint64_t kSlot = 9;
constexpr std::string_view kSlotText = "movement session: invalid match actor slot";

using sim::test::px;
// Lets the tests write modes as bare numbers, which is how the rope code and the test names refer
// to them (101, 103, 112, 120, 121).
constexpr MovementMode mode(std::uint32_t code) {
  return static_cast<MovementMode>(code);
}

// Builds a registry that contains no constraint, just the identity of the actor, so no other actor
// can get in the way when the rope code moves it.
class EmptyHolders : public HolderConstraintBuilder {
 public:
  std::expected<sim::ContactRegistry, TextError> build_holder_constraints(
      const sim::ActorSlotArray&, const terrain_source::TerrainSource&, std::span<const std::uint8_t>,
      std::uint64_t slot) override {
    sim::ContactRegistry registry;
    registry.self_identity = static_cast<std::uint32_t>(slot);
    return registry;
  }
};

// One call to the host. The sprite is kept as an optional number, so a call without a sprite and a
// call with sprite 0 remain different.
struct ModeCall {
  std::uint64_t slot = 0;
  MovementMode mode{};
  bool flag = false;
  std::uint32_t items = 0;
  std::uint32_t count = 0;
  std::optional<std::uint32_t> sprite{};
  friend bool operator==(const ModeCall&, const ModeCall&) = default;
};

class RecordingRopeHost : public RopeModeHost {
 public:
  std::vector<ModeCall> calls;
  // When set, the sprite lookup fails with this text, to show that a failed lookup stops the mode
  // change.
  std::optional<std::string> sprite_failure;
  std::expected<void, TextError> set_rope_actor_mode(ActorTable& actors, std::uint64_t slot,
                                                     MovementMode target, bool flag, std::uint32_t items,
                                                     std::uint32_t count,
                                                     const sim::ProviderEntry* sprite) override {
    // The entry's number is copied out, so the record does not depend on how long the caller's
    // entry lives.
    calls.push_back({slot, target, flag, items, count,
                     sprite ? std::optional<std::uint32_t>(sprite->sprite) : std::nullopt});
    // The mode really changes, because the code under test and the checks after it read the mode
    // back from the slot.
    actors.slots->edit(slot).movement.mode = target;
    return {};
  }
  std::expected<sim::ProviderEntry, TextError> lookup_match_sprite(std::uint32_t sprite,
                                                                   std::int32_t) override {
    if (sprite_failure) return std::unexpected(TextError(*sprite_failure));
    sim::ProviderEntry entry;
    entry.sprite = sprite;
    return entry;
  }
};

struct RopeWorld {
  // Must stay declared before terrain: members are initialised in this order, and terrain is built
  // from the plane's bytes and layout.
  sim::test::OwnedPlane plane = sim::test::blank_plane(400, 300);
  terrain_source::TerrainSource terrain =
      *terrain_source::TerrainSource::from_plane(plane.bytes, plane.layout);
  TerrainChangeLog changes;
  EmptyHolders holders;
  std::unique_ptr<SlotTable> slots = new_slot_table();
  ActorTable actors;
  EngineInventory inventory;
  RopeSlotWordTable words{};
  SlotTerrainWordTable terrain_words{};
  RecordingRopeHost host;
  // Holds pointers to the members above, so a world must not be copied or moved once it is built.
  RopeSlotContext context;

  RopeWorld() {
    actors.slots = slots.get();
    slots->edit(kSlot) = sim::new_actor_slot(2, 2, 100, px(200), px(150));
    context.actors = &actors;
    context.inventory = &inventory;
    context.words = &words;
    context.terrain_words = &terrain_words;
    context.terrain = ActorTerrain{&terrain, &changes, nullptr, &holders};
    context.host = &host;
  }
  sim::MovementRecord& movement() { return slots->edit(kSlot).movement; }
  // Reads the record, changes the limit and writes it back, so the other rope words survive. The
  // limit is in whole pixels, while rope lengths are in px() units.
  void set_limit(std::int32_t pixels) {
    InventoryRopeRecord rope = read_inventory_rope_record(inventory.rope[kSlot]);
    rope.limit = pixels;
    write_inventory_rope_record(inventory.rope[kSlot], rope);
  }
};

// ---------------------------------------------------------------------------------------------
// Slot operations.

TEST(RopeOperations, PushScalesByMotionScaleUnlessFrozen) {
  struct Case {
    std::int32_t scale;
    std::int32_t frozen;
    std::int32_t push_x;
    std::int32_t push_y;
    std::int32_t dvx;
    std::int32_t dvy;
  };
  // Half scale worked out: -6553 * 32768 / 65536 = -3276.5, which the shift takes down to -3277. A
  // division would round towards zero and give -3276.
  const Case cases[] = {
      {32768, 0, -6553, 0, -3277, 0},  // the 64-bit product shifted right, rounding down
      {65536, 0, -6553, 6553, -6553, 6553},
      {65536, 1, -6553, 6553, 0, 0},  // frozen: nothing changes, and the push succeeds
  };
  for (const Case& c : cases) {
    RopeWorld w;
    w.movement().motion_scale = c.scale;
    w.movement().body_held = c.frozen;
    // Starting away from zero shows that the push is added to the current values instead of
    // replacing them.
    w.movement().vx = 1000;
    w.movement().vy = -1000;
    ASSERT_TRUE(apply_rope_push(w.context, kSlot, c.push_x, c.push_y));
    EXPECT_EQ((*w.slots)[kSlot].movement.vx, 1000 + c.dvx);
    EXPECT_EQ((*w.slots)[kSlot].movement.vy, -1000 + c.dvy);
  }
}

TEST(RopeOperations, RefusalsGiveTheirTextsAndChangeNothing) {
  RopeWorld w;
  // The words are compared as a whole at the end, so a refused call that had written to any slot
  // would be found.
  const RopeSlotWordTable words_before = w.words;
  auto text = [](const auto& result) { return result.error().message(); };
  // There are three different texts. The length calls and the attach name the rope for an index
  // past the table, but fall back on the general slot text for a vacant slot, as set_rope_length
  // does with 48 and with 3.
  EXPECT_EQ(text(rope_length_limit_of(w.inventory, 48)), kRopeActorSlotUnavailable);
  EXPECT_TRUE(rope_length_limit_of(w.inventory, 3));  // occupancy is not tested
  EXPECT_EQ(text(set_rope_length(w.context, 48, px(20))), kNoRopeSlotText);
  EXPECT_EQ(text(rope_length_of(w.context, 48)), kNoRopeSlotText);
  EXPECT_EQ(text(project_rope_actor(w.context, 48, 0, 0)), kNoRopeSlotText);
  EXPECT_EQ(text(set_rope_length(w.context, 3, px(20))), kSlotText);
  EXPECT_EQ(text(set_rope_push_hold(w.context, 3, 1)), kSlotText);
  EXPECT_EQ(text(mark_rope_exit(w.context, 48)), kSlotText);
  EXPECT_EQ(text(add_rope_head_count(w.context, 3, 1)), kSlotText);
  EXPECT_EQ(text(rope_exit_pose(w.context, 3)), kSlotText);
  EXPECT_EQ(text(rope_actor_snapshot(w.context, 3)), kSlotText);
  EXPECT_EQ(w.words, words_before);
}

TEST(RopeOperations, WordsAndReadsOfTheSlot) {
  RopeWorld w;
  ASSERT_TRUE(mark_rope_exit(w.context, kSlot));
  ASSERT_TRUE(set_rope_head_word(w.context, kSlot, 7));
  ASSERT_TRUE(add_rope_head_count(w.context, kSlot, 3));
  // The count is signed and is not held at zero: 3 - 5 leaves -2.
  ASSERT_TRUE(add_rope_head_count(w.context, kSlot, -5));
  ASSERT_TRUE(set_rope_push_hold(w.context, kSlot, 1));
  EXPECT_EQ(w.words[kSlot], (RopeSlotWords{1, 1, kRopeExitFactor, 7, -2}));

  w.movement().body_mid = {11, 12};
  w.movement().entry_tail = 13;
  // The values 11 to 16 and 300 are all different, so a selector that reads the wrong word cannot
  // pass by chance.
  write_inventory_rope_record(w.inventory.rope[kSlot], InventoryRopeRecord{14, 300, 15, 16, 0});
  // Selectors 0 to 2 read the movement record and 3 to 5 the rope record. The limit of 300 is left
  // out of this numbering and has its own call.
  const std::int32_t expected[] = {11, 12, 13, 14, 15, 16};
  for (std::uint32_t selector = 0; selector < 6; ++selector)
    EXPECT_EQ(*rope_state_word(w.context, kSlot, selector), expected[selector]) << selector;
  EXPECT_EQ(*rope_length_limit_of(w.inventory, kSlot), 300);

  w.inventory.slot_words[kSlot].rope_release = 1;
  w.inventory.slot_words[kSlot].controlled = 1;
  w.inventory.actor_controls[kSlot].exit = ExitRecord{45, 1, 2, 0, 3, 4};
  w.movement().mode = mode(120);
  w.slots->edit(kSlot).context.tool_pose_word = 500;
  EXPECT_EQ(*read_rope_exit_state(w.context, kSlot), (RopeExitState{1, 45, 500}));
  EXPECT_EQ(*rope_actor_snapshot(w.context, kSlot), (RopeActorSnapshot{px(200), px(150), mode(120), 1, 1}));
  // Team and member come from the slot, the four counts from the exit record and the exit word
  // goes last. The record's fourth value, the 0, is not carried over.
  EXPECT_EQ(*rope_exit_pose(w.context, kSlot), (RopeExitPose{2, 2, 1, 2, 3, 4, 45}));

  // Written through the context and read back through the slot table, so both must mean the same
  // record.
  const SlotInputRecord input{1, 0, 1, 0};
  ASSERT_TRUE(write_input_record(w.context, kSlot, input));
  EXPECT_EQ(*slot_input_record(*w.slots, kSlot), input);
}

TEST(RopeOperations, AttachLengthenAndShortenTheRope) {
  RopeWorld w;
  // Anchored 100 pixels straight above the actor.
  ASSERT_EQ(project_rope_actor(w.context, kSlot, px(200), px(50)), BoolResult(true));
  const std::int32_t length = *rope_length_of(w.context, kSlot);
  // The attach settles the length itself, so the test asks for more than 90 of the 100 pixels and
  // works from the length it read, not from an assumed one.
  EXPECT_GT(length, px(90));
  ASSERT_TRUE(set_rope_length(w.context, kSlot, length - kRopeLengthStep));
  EXPECT_EQ(*rope_length_of(w.context, kSlot), length - kRopeLengthStep);
  // A second attach is refused and leaves the rope.
  EXPECT_EQ(project_rope_actor(w.context, kSlot, px(100), px(50)), BoolResult(false));
  EXPECT_EQ(*rope_length_of(w.context, kSlot), length - kRopeLengthStep);
}

TEST(RopeOperations, PlaceMovesTheActor) {
  RopeWorld w;
  // The plane is blank and the holder registry empty, so nothing blocks the move and the actor
  // lands exactly on the point asked for.
  ASSERT_EQ(place_rope_actor(w.context, kSlot, px(210), px(140)), BoolResult(true));
  EXPECT_EQ((*w.slots)[kSlot].movement.x, px(210));
  EXPECT_EQ((*w.slots)[kSlot].movement.y, px(140));
}

TEST(RopeOperations, LeaveWithSpriteUsesSprite22) {
  RopeWorld w;
  ASSERT_TRUE(leave_rope_with_sprite(w.context, kSlot, mode(101)));
  ASSERT_EQ(w.host.calls.size(), 1u);
  // The leave passes the flag as true with one item. A visit that ends in mode 120 passes false
  // with four items and no sprite.
  EXPECT_EQ(w.host.calls[0], (ModeCall{kSlot, mode(101), true, 1, 0, kRopeLeaveSprite}));
  w.host.sprite_failure = "Match sprite 22";
  EXPECT_EQ(leave_rope_with_sprite(w.context, kSlot, mode(101)).error().message(), "Match sprite 22");
  // Still one call: the sprite is looked up before the mode is changed, so a failure leaves the
  // actor in its mode.
  EXPECT_EQ(w.host.calls.size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// The rope synchronous visit.

class RecordingVisitServices : public RopeVisitServices {
 public:
  std::vector<std::string> calls;
  // Returned by the entry. True tells the visit to forget the inputs it was about to apply.
  bool drop_inputs = false;
  std::optional<std::string> entry_failure;
  std::optional<MovementMode> mode_after_entry;  // the entry may move the actor to another mode
  std::expected<bool, TextError> enter_normal_mobility(ActorTable& actors, std::uint64_t slot,
                                                       bool settle_first) override {
    // The settle flag is written into the recorded name, so the order of calls and the flag are
    // checked together.
    calls.push_back(settle_first ? "entry settle" : "entry");
    // The failure comes before the mode change, so a failed entry leaves the actor as it was.
    if (entry_failure) return std::unexpected(TextError(*entry_failure));
    if (mode_after_entry) actors.slots->edit(slot).movement.mode = *mode_after_entry;
    return drop_inputs;
  }
  std::expected<void, TextError> flush_actor_requests(ActorTable&) override {
    calls.push_back("flush");
    return {};
  }
  std::expected<void, TextError> tick_slot_movement(ActorTable&, std::uint64_t) override {
    calls.push_back("tick");
    return {};
  }
};

struct VisitWorld : RopeWorld {
  RecordingVisitServices services;
  // An actor that stays on the rope unless a test says otherwise: controlled, with a length of 50
  // pixels and a limit of 100, which leaves room in both directions. The expectation is of the
  // non-fatal kind because the fatal ASSERT macros cannot be used in a constructor.
  VisitWorld(std::uint32_t code, SlotInputRecord input) {
    movement().mode = mode(code);
    inventory.slot_words[kSlot].controlled = 1;
    set_limit(100);
    slots->edit(kSlot).tool_words[2] = static_cast<std::uint32_t>(px(50));  // rope_length
    EXPECT_TRUE(set_slot_input_record(*slots, kSlot, input));
  }
  std::expected<RopeVisitOutcome, TextError> visit() {
    // The last argument asks the entry to settle first, which is why the recorded calls begin with
    // "entry settle".
    return rope_synchronous_visit(context, services, kSlot, true);
  }
};

TEST(RopeVisit, OtherModesAreNotApplicable) {
  VisitWorld w(101, {1, 0, 1, 0});
  // A rope word that is still set is not enough: the visit itself applies by the mode. The slot
  // must come out identical, with its inputs still waiting.
  w.movement().entry_tail = 1;
  const sim::MatchActorSlot before = (*w.slots)[kSlot];
  EXPECT_EQ(w.visit(), VisitResult(RopeVisitOutcome::NotApplicable));
  EXPECT_TRUE(w.services.calls.empty());
  EXPECT_EQ((*w.slots)[kSlot], before);
}

TEST(RopeVisit, HorizontalInputPushes) {
  struct Case {
    std::uint32_t mode;
    SlotInputRecord input;
    std::int32_t dvx;
    std::int32_t dvy;
    std::uint32_t hold;
  };
  // The input fields run up, down, left, right. In mode 120 a sideways push also adds 6553 in y,
  // whereas in mode 121 it is 3276, about half, and sideways only.
  const Case cases[] = {
      {120, {0, 0, 1, 0}, -6553, 6553, 1}, {120, {0, 0, 0, 1}, 6553, 6553, 1},
      {120, {0, 0, 1, 1}, 0, 0, 0},  // both held: cleared, no push
      {121, {0, 0, 1, 0}, -3276, 0, 1},    {121, {0, 0, 0, 0}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    VisitWorld w(120, c.input);
    // The visit is always entered in mode 120 and the entry then sets the mode of the case, so the
    // push has to be chosen from the mode read after the entry.
    w.services.mode_after_entry = mode(c.mode);
    // Neither 0 nor 1, so both setting and clearing the hold are seen as writes.
    w.words[kSlot].rope_push_hold = 7;
    ASSERT_TRUE(w.visit());
    EXPECT_EQ((*w.slots)[kSlot].movement.vx, c.dvx) << c.mode;
    EXPECT_EQ((*w.slots)[kSlot].movement.vy, c.dvy) << c.mode;
    EXPECT_EQ(w.words[kSlot].rope_push_hold, c.hold);
    // The inputs are used up by the visit, even when opposite keys cancelled out; otherwise the
    // next visit would apply them again.
    EXPECT_EQ(*slot_input_record(*w.slots, kSlot), SlotInputRecord{});
  }
}

TEST(RopeVisit, VerticalInputInMode121ChangesTheSwing) {
  // The visit is entered in mode 120; the movement entry moves these actors to mode 121.
  VisitWorld up(120, {1, 0, 0, 0});
  up.services.mode_after_entry = mode(121);
  ASSERT_TRUE(up.visit());
  // Up lowers the swing and down raises it by the same step. With both held it stays at 0.
  EXPECT_EQ(up.inventory.actor_controls[kSlot].rope_swing, -kRopeSwingStep);
  VisitWorld down(120, {0, 1, 0, 0});
  down.services.mode_after_entry = mode(121);
  ASSERT_TRUE(down.visit());
  EXPECT_EQ(down.inventory.actor_controls[kSlot].rope_swing, kRopeSwingStep);
  VisitWorld both(120, {1, 1, 0, 0});
  both.services.mode_after_entry = mode(121);
  ASSERT_TRUE(both.visit());
  EXPECT_EQ(both.inventory.actor_controls[kSlot].rope_swing, 0);
}

TEST(RopeVisit, DownAtTheLimitAndBothVerticalLeaveTheLength) {
  VisitWorld at_limit(120, {0, 1, 0, 0});
  // The length now equals the limit of 100 pixels, so the down input has no room left and must not
  // lengthen the rope by another step.
  at_limit.slots->edit(kSlot).tool_words[2] = static_cast<std::uint32_t>(px(100));
  ASSERT_TRUE(at_limit.visit());
  EXPECT_EQ((*at_limit.slots)[kSlot].tool_words[2], static_cast<std::uint32_t>(px(100)));
  VisitWorld both(120, {1, 1, 0, 0});
  ASSERT_TRUE(both.visit());
  EXPECT_EQ((*both.slots)[kSlot].tool_words[2], static_cast<std::uint32_t>(px(50)));
}

TEST(RopeVisit, UpShortensAnAttachedRope) {
  // Built in mode 101 because the rope is attached first; the mode is switched to 120 after that,
  // so the visit finds a real rope.
  VisitWorld w(101, {1, 0, 0, 0});
  ASSERT_EQ(project_rope_actor(w.context, kSlot, px(200), px(50)), BoolResult(true));
  const std::int32_t length = *rope_length_of(w.context, kSlot);
  w.movement().mode = mode(120);
  // Set once more after the attach, so the visit starts from a known input whatever the attach did
  // to the record.
  ASSERT_TRUE(set_slot_input_record(*w.slots, kSlot, {1, 0, 0, 0}));
  ASSERT_TRUE(w.visit());
  EXPECT_EQ(*rope_length_of(w.context, kSlot), length - kRopeLengthStep);
}

TEST(RopeVisit, Mode120MarksTheExitAndPosesTheActor) {
  VisitWorld w(120, {});
  w.slots->edit(kSlot).context.tool_pose_word = 1000;
  ASSERT_TRUE(w.visit());
  // The pose phase is the tool pose word turned the other way in a circle of 65536: 65536 - 1000 =
  // 64536, less the constant offset.
  EXPECT_EQ((*w.slots)[kSlot].movement.provider.current.phase, 64536 - kRopePoseOffset);
  EXPECT_EQ(w.words[kSlot].rope_exit_marker, 1u);
  EXPECT_EQ(w.words[kSlot].rope_exit_factor, kRopeExitFactor);
  EXPECT_TRUE(w.host.calls.empty());  // controlled, no release: stays on the rope
  // The order matters to the callers: the entry runs first, then the waiting requests are flushed,
  // and the movement tick comes last.
  EXPECT_EQ(w.services.calls, (std::vector<std::string>{"entry settle", "flush", "tick"}));

  VisitWorld locked(120, {});
  locked.slots->edit(kSlot).context.tool_pose_word = 1000;
  // As with the placed weapons, a rate other than zero locks the pose, so the phase stays at 77
  // through the visit.
  locked.movement().provider.current.rate = 5;
  locked.movement().provider.current.phase = 77;
  ASSERT_TRUE(locked.visit());
  EXPECT_EQ((*locked.slots)[kSlot].movement.provider.current.phase, 77);
}

TEST(RopeVisit, UncontrolledOrReleasedActorLeavesTheRopeAfterItsInput) {
  // Either cause alone is enough to leave: the release word set, or the actor no longer
  // controlled.
  for (const bool release : {false, true}) {
    VisitWorld w(120, {0, 0, 1, 0});
    if (release) {
      w.inventory.slot_words[kSlot].rope_release = 1;
    } else {
      w.inventory.slot_words[kSlot].controlled = 0;
    }
    ASSERT_TRUE(w.visit());
    EXPECT_EQ((*w.slots)[kSlot].movement.vx, -6553);  // the input was applied first
    ASSERT_EQ(w.host.calls.size(), 1u);
    // Leaving from here gives the host no sprite, so no lookup is needed that could fail.
    EXPECT_EQ(w.host.calls[0], (ModeCall{kSlot, mode(101), false, 4, 0, std::nullopt}));
    // The tick still runs after the mode change, so the actor moves in its new mode within the
    // same visit.
    EXPECT_EQ(w.services.calls.back(), "tick");
  }
}

TEST(RopeVisit, Mode112EndsOnlyOnceTheRopeIsInactive) {
  VisitWorld active(112, {});
  // The rope word is not zero, so the rope still counts as active and the actor has to go on
  // waiting in mode 112.
  active.movement().entry_tail = 1;
  ASSERT_TRUE(active.visit());
  EXPECT_TRUE(active.host.calls.empty());
  EXPECT_EQ((*active.slots)[kSlot].movement.mode, mode(112));
  EXPECT_EQ(active.services.calls, (std::vector<std::string>{"entry settle", "flush", "tick"}));

  for (const std::uint32_t exit_word : {0u, 45u}) {
    VisitWorld w(112, {});
    w.inventory.actor_controls[kSlot].exit.exit_word = exit_word;
    ASSERT_TRUE(w.visit());
    ASSERT_EQ(w.host.calls.size(), 1u);
    // With the rope inactive the exit word decides: 45 means a weapon use is under way and the
    // actor returns to aiming, mode 103; 0 sends it to idle, mode 101.
    EXPECT_EQ(w.host.calls[0].mode, mode(exit_word != 0 ? 103 : 101));
  }
}

TEST(RopeVisit, EntryDropsInputsAndEntryFailureEndsTheVisit) {
  VisitWorld dropped(120, {0, 0, 1, 0});
  dropped.services.drop_inputs = true;
  ASSERT_TRUE(dropped.visit());
  // The left input would have given -6553, so 0 shows that it was dropped and not merely delayed
  // within this visit.
  EXPECT_EQ((*dropped.slots)[kSlot].movement.vx, 0);

  VisitWorld failed(120, {0, 0, 1, 0});
  failed.services.entry_failure = "entry refused";
  EXPECT_EQ(failed.visit().error().message(), "entry refused");
  EXPECT_EQ((*failed.slots)[kSlot].movement.vx, 0);
  // One call, the entry itself: after its failure there is neither a flush nor a tick, and the
  // error text reaches the caller unchanged.
  EXPECT_EQ(failed.services.calls.size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// The principals' step.

class RecordingStages : public PrincipalStages {
 public:
  std::vector<std::string> calls;
  // An occupied slot in mode 101 with the rope word and the hold both 0, so by default no rope
  // visit is made. Resetting the optional stands for a vacant slot.
  std::optional<PrincipalSlotView> view = PrincipalSlotView{true, mode(101), 0, 0};
  PrincipalWeaponProfiles weapon{};
  RopeVisitOutcome rope = RopeVisitOutcome::NotApplicable;
  std::optional<std::string> fail;  // the stage whose name this is fails with "<name> failed"
  // The first value says whether the stage acted and the second asks for a movement suffix
  // afterwards. The default acts and asks for none.
  PrincipalStageResult result{true, false};
  bool tool_present = false;
  bool tool_consumes = false;
  bool terrain_copy = true;
  bool changed = true;
  bool rows_match = true;
  bool vacate_in_stage = false;
  // Starts above zero so that indexes of footprints that existed before the placed stage differ
  // from those it appends.
  std::uint64_t footprints = 3;
  std::vector<std::uint64_t> skipped;

  // Notes the name before it decides to fail, so after a failure the last recorded call is the
  // stage that failed.
  template <typename T>
  std::expected<T, TextError> answer(const std::string& name, T value) {
    calls.push_back(name);
    if (fail == name) return std::unexpected(TextError(name + " failed"));
    return value;
  }
  std::expected<PrincipalStageResult, TextError> stage(const std::string& name) {
    auto r = answer(name, result);
    // The slot is emptied only after the stage has answered, as with an actor killed by its own
    // weapon, so the step must read the slot view again before a suffix.
    if (vacate_in_stage) view.reset();
    return r;
  }
  // These calls fail with a MovementSessionError of their own. It is passed on as it is, unlike
  // the text errors of the stages, which are stored and replaced by a label.
  std::expected<void, MovementSessionError> move(const std::string& name) {
    calls.push_back(name);
    if (fail == name) return std::unexpected(MovementSessionError::invalid("movement refused"));
    return {};
  }

  std::optional<PrincipalSlotView> slot_view(std::uint64_t slot) override {
    if (slot >= 48) return std::nullopt;
    return view;
  }
  PrincipalWeaponProfiles selected_weapon(std::uint64_t) override { return weapon; }
  std::expected<RopeVisitOutcome, TextError> rope_visit(std::uint64_t, bool) override {
    return answer("rope", rope);
  }
  bool mobility_tool_present(std::uint64_t) override { return tool_present; }
  std::expected<bool, TextError> mobility_synchronous_visit(std::uint64_t) override {
    return answer("mobility", tool_consumes);
  }
  std::expected<void, MovementSessionError> normal_mobility_entry_step(std::uint64_t) override {
    return move("entry");
  }
  std::expected<void, MovementSessionError> normal_mobility_advance_step(std::uint64_t) override {
    return move("advance");
  }
  std::expected<bool, TextError> utility_step(std::uint64_t) override { return answer("utility", true); }
  std::expected<bool, TextError> nuclear_actor_step(std::uint64_t) override {
    return answer("nuclear", true);
  }
  bool firearm_terrain_copy() override { return terrain_copy; }
  std::expected<bool, TextError> firearm_world_step(std::uint64_t) override {
    return answer("firearm", true);
  }
  std::expected<PrincipalStageResult, TextError> placed_actor_step(std::uint64_t) override {
    // Appends two footprints as a side effect, before the answer, just as a real stage would
    // during its run.
    footprints += 2;
    return stage("placed");
  }
  std::uint64_t strike_footprint_count() override { return footprints; }
  void skip_strike_footprint(std::uint64_t index) override { skipped.push_back(index); }
  std::expected<PrincipalStageResult, TextError> strike_actor_step(std::uint64_t) override {
    return stage("strike");
  }
  std::expected<PrincipalStageResult, TextError> animal_actor_step(std::uint64_t) override {
    return stage("animal");
  }
  std::expected<bool, TextError> animal_herd_step(std::uint64_t) override { return answer("herd", true); }
  std::expected<PrincipalStageResult, TextError> terrain_tool_actor_step(std::uint64_t) override {
    return stage("tool");
  }
  std::expected<PrincipalStageResult, TextError> step_melee_attack(std::uint64_t) override {
    return stage("melee");
  }
  std::expected<void, MovementSessionError> tick_slot_movement(std::uint64_t) override {
    return move("tick");
  }
  bool terrain_changed() override { return changed; }
  std::expected<void, TextError> build_changed_terrain() override {
    calls.push_back("build");
    // This text differs from the usual "<name> failed", so a test can tell that the stored detail
    // came from the terrain build.
    if (fail == "build") return std::unexpected(TextError("terrain with changes failed"));
    return {};
  }
  bool changed_rows_match() override { return rows_match; }
  std::expected<void, MovementSessionError> tick_slot_movement_on_changed(std::uint64_t) override {
    return move("suffix tick");
  }
};

struct StepWorld {
  RecordingStages stages;
  // Begins with a text, not empty, so a test can see whether a failure replaced it or left it
  // alone.
  std::optional<std::string> failure_detail = std::string("older text");
  std::uint8_t weapon_acted = 0;
  // Points at the two members above. The last value switches the mobility stage off, so the tests
  // of the weapon stages see no movement calls.
  PrincipalCells cells{&failure_detail, &weapon_acted, false};
  // Passes false for the argument that the rope visit receives as its settle flag. The remaining
  // flag says that the herd has already been moved by the rope.
  std::expected<bool, MovementSessionError> step(bool rope_herd_done = false) {
    return step_actor_principals(stages, cells, kSlot, false, rope_herd_done);
  }
};

using Calls = std::vector<std::string>;

TEST(PrincipalStep, VacantOrOutOfRangeSlotTouchesNothing) {
  StepWorld w;
  w.stages.view.reset();
  // The slot is checked before anything else. This error belongs to the step itself, so no detail
  // text is stored.
  EXPECT_EQ(w.step().error(), MovementSessionError::invalid("match actor slot"));
  EXPECT_EQ(step_actor_principals(w.stages, w.cells, 48, false, false).error(),
            MovementSessionError::invalid("match actor slot"));
  EXPECT_TRUE(w.stages.calls.empty());
  EXPECT_EQ(w.failure_detail, "older text");
}

TEST(PrincipalStep, FirearmRunsBeforePlacedInTheSameTick) {
  StepWorld w;
  w.stages.weapon = PrincipalWeaponProfiles{18, true, true, false, false, false, false};
  ASSERT_TRUE(w.step());
  EXPECT_EQ(w.stages.calls, (Calls{"firearm", "placed"}));
  EXPECT_EQ(w.weapon_acted, 1);
  // The strike footprints the placed stage appended are skipped, in increasing order.
  EXPECT_EQ(w.stages.skipped, (std::vector<std::uint64_t>{3, 4}));
}

TEST(PrincipalStep, EveryProfileRunsInItsOrder) {
  StepWorld w;
  w.stages.weapon = PrincipalWeaponProfiles{1, true, true, true, true, true, true};
  // No stage of this kind claims to have acted or asks for a suffix. The firearm answers with its
  // own true, so it alone sets weapon_acted below, and no herd step follows the animal.
  w.stages.result = {false, false};
  ASSERT_TRUE(w.step());
  EXPECT_EQ(w.stages.calls, (Calls{"firearm", "placed", "strike", "animal", "tool", "melee"}));
  EXPECT_EQ(w.weapon_acted, 1);  // the firearm acted
}

TEST(PrincipalStep, RopeVisitDecidesWhetherTheStepGoesOn) {
  StepWorld done;
  done.stages.view->mode = mode(120);
  // Done ends the step with success: the melee profile below is set but its stage must not run
  // after a visit that already moved the actor.
  done.stages.rope = RopeVisitOutcome::Done;
  done.stages.weapon.melee = true;
  ASSERT_TRUE(done.step());
  EXPECT_EQ(done.stages.calls, (Calls{"rope"}));

  // A non-zero rope word with a mode other than 112 and 120 passes the visit and goes on.
  StepWorld passed;
  // The visit is tried for a rope word other than zero too, whatever the mode is. It answers
  // NotApplicable here, so the step goes on with the weapons.
  passed.stages.view->rope_active = 1;
  passed.stages.weapon.melee = true;
  ASSERT_TRUE(passed.step());
  EXPECT_EQ(passed.stages.calls, (Calls{"rope", "melee"}));

  StepWorld failed;
  failed.stages.view->mode = mode(112);
  failed.stages.fail = "rope";
  EXPECT_EQ(failed.step().error(), MovementSessionError::invalid(kRopeSynchronousActorVisit));
  // The cause is kept in the detail cell, while the returned error carries the fixed label of the
  // rope visit.
  EXPECT_EQ(failed.failure_detail, "rope failed");
}

TEST(PrincipalStep, StageFailuresStoreTheirTextUnderTheirLabel) {
  struct Case {
    const char* stage;
    std::string_view label;
  };
  const Case cases[] = {
      {"firearm", kFirearmSynchronousActorVisit}, {"placed", kPlacedActorPrincipal},
      {"strike", kStrikeActorPrincipal},          {"animal", kAnimalActorPrincipal},
      {"tool", kTerrainToolActorPrincipal},       {"melee", kMeleeSynchronousActorVisit},
  };
  for (const Case& c : cases) {
    StepWorld w;
    // All six profiles are set in each case, so the stages ahead of the failing one do run and
    // those after it would run if the failure did not stop the step.
    w.stages.weapon = PrincipalWeaponProfiles{1, true, true, true, true, true, true};
    w.stages.fail = c.stage;
    EXPECT_EQ(w.step().error(), MovementSessionError::invalid(c.label)) << c.stage;
    EXPECT_EQ(w.failure_detail, std::string(c.stage) + " failed");
    EXPECT_EQ(w.stages.calls.back(), c.stage);  // no later stage runs
  }
}

TEST(PrincipalStep, FirearmWithoutTerrainCopyFails) {
  StepWorld w;
  w.stages.weapon.firearm = true;
  w.stages.terrain_copy = false;
  EXPECT_EQ(w.step().error(), MovementSessionError::invalid(kFirearmCurrentTerrain));
  // The terrain copy is tested before the stage is called, so the firearm cannot have fired when
  // this error is returned.
  EXPECT_TRUE(w.stages.calls.empty());
  EXPECT_EQ(w.failure_detail, "older text");
}

TEST(PrincipalStep, SuffixRunsOnChangedTerrain) {
  StepWorld w;
  w.stages.weapon.melee = true;
  w.stages.result = {true, true};
  ASSERT_TRUE(w.step());
  // The stage changed the terrain, so the movement after it must run on a build that includes the
  // change; hence the build first and then the tick on that terrain.
  EXPECT_EQ(w.stages.calls, (Calls{"melee", "build", "suffix tick"}));

  StepWorld unchanged;
  unchanged.stages.weapon.melee = true;
  unchanged.stages.result = {false, true};
  unchanged.stages.changed = false;
  ASSERT_TRUE(unchanged.step());
  // With no change there is nothing to build, and the ordinary tick serves as the suffix. The
  // suffix does not depend on the stage having acted.
  EXPECT_EQ(unchanged.stages.calls, (Calls{"melee", "tick"}));
  EXPECT_EQ(unchanged.weapon_acted, 0);
}

TEST(PrincipalStep, SuffixFailures) {
  StepWorld rows;
  rows.stages.weapon.melee = true;
  rows.stages.result = {true, true};
  rows.stages.rows_match = false;
  // The label begins with the name of the stage that asked for the suffix. The rows are checked by
  // the step itself, so there is no inner text to store.
  EXPECT_EQ(rows.step().error(), MovementSessionError::invalid("melee suffix terrain rows"));
  EXPECT_EQ(rows.failure_detail, "older text");  // nothing stored

  StepWorld build;
  build.stages.weapon.placed = true;
  build.stages.result = {true, true};
  build.stages.fail = "build";
  EXPECT_EQ(build.step().error(), MovementSessionError::invalid("placed suffix terrain"));
  // A failed build does have an inner text, so this one replaces the older detail.
  EXPECT_EQ(build.failure_detail, "terrain with changes failed");
}

TEST(PrincipalStep, VacatedSlotGetsNoSuffix) {
  StepWorld w;
  w.stages.weapon.strike = true;
  w.stages.result = {true, true};
  w.stages.vacate_in_stage = true;
  // The stage asked for a suffix, but its actor is gone. The step still succeeds, without a build
  // or a tick on an empty slot.
  ASSERT_TRUE(w.step());
  EXPECT_EQ(w.stages.calls, (Calls{"strike"}));
}

TEST(PrincipalStep, AnimalHerdSuffixOnlyWithoutTheRopeHerd) {
  StepWorld w;
  w.stages.weapon.animal = true;
  w.stages.result = {false, true};
  ASSERT_TRUE(w.step());
  // The herd moves last, after the actor's own suffix on the changed terrain.
  EXPECT_EQ(w.stages.calls, (Calls{"animal", "build", "suffix tick", "herd"}));
  // The animal stage itself said that it had not acted, so the 1 can only come from the herd step.
  EXPECT_EQ(w.weapon_acted, 1);  // the herd acted

  StepWorld herded;
  herded.stages.weapon.animal = true;
  herded.stages.result = {false, true};
  // The herd was already moved in the rope's part of this tick, so a second herd step would move
  // it twice.
  ASSERT_TRUE(herded.step(true));
  EXPECT_EQ(herded.stages.calls, (Calls{"animal", "build", "suffix tick"}));

  StepWorld failed;
  failed.stages.weapon.animal = true;
  failed.stages.result = {false, true};
  failed.stages.fail = "herd";
  EXPECT_EQ(failed.step().error(), MovementSessionError::invalid(kAnimalHerdSuffix));
}

TEST(PrincipalStep, UtilityAndNuclearPaths) {
  for (const std::uint32_t id : {kSkipGoWeapon, kSurrenderWeapon}) {
    StepWorld w;
    // These weapons are recognised by their id. The firearm profile is set on purpose and must be
    // ignored, since the step ends after the utility and its tick.
    w.stages.weapon = PrincipalWeaponProfiles{id, true, false, false, false, false, false};
    ASSERT_TRUE(w.step());
    EXPECT_EQ(w.stages.calls, (Calls{"utility", "tick"}));  // the step ends there
    EXPECT_EQ(w.weapon_acted, 1);
  }
  StepWorld nuclear;
  nuclear.stages.weapon =
      PrincipalWeaponProfiles{kNuclearBombWeapon, false, false, false, false, false, true};
  ASSERT_TRUE(nuclear.step());
  // The nuclear path also ticks by itself but does not end the step, so a melee profile set
  // alongside still runs.
  EXPECT_EQ(nuclear.stages.calls, (Calls{"nuclear", "tick", "melee"}));

  StepWorld failed;
  failed.stages.weapon.id = kSkipGoWeapon;
  failed.stages.fail = "utility";
  EXPECT_EQ(failed.step().error(), MovementSessionError::invalid(kUtilitySynchronousActorPrincipal));
  StepWorld tick;
  tick.stages.weapon.id = kNuclearBombWeapon;
  tick.stages.fail = "tick";
  // The movement error comes back as it was, without a label from the nuclear path.
  EXPECT_EQ(tick.step().error(), MovementSessionError::invalid("movement refused"));  // unchanged
}

TEST(PrincipalStep, MobilityStage) {
  StepWorld consumed;
  consumed.cells.synchronous_mobility = true;
  consumed.stages.tool_present = true;
  // A tool that consumes the tick ends the step, so the melee stage is not reached although its
  // profile is set.
  consumed.stages.tool_consumes = true;
  consumed.stages.weapon.melee = true;
  ASSERT_TRUE(consumed.step());
  EXPECT_EQ(consumed.stages.calls, (Calls{"mobility"}));

  StepWorld tool;
  tool.cells.synchronous_mobility = true;
  tool.stages.tool_present = true;
  ASSERT_TRUE(tool.step());
  // The tool did not consume the tick and no weapon profile is set, so the normal advance follows.
  // The entry step is not made when a tool is present.
  EXPECT_EQ(tool.stages.calls, (Calls{"mobility", "advance"}));

  StepWorld normal;
  normal.cells.synchronous_mobility = true;
  normal.stages.weapon.placed = true;  // a placed profile: no advance step
  ASSERT_TRUE(normal.step());
  // Without a tool the normal entry runs instead of the tool's visit.
  EXPECT_EQ(normal.stages.calls, (Calls{"entry", "placed"}));

  StepWorld off;
  ASSERT_TRUE(off.step());
  // With the mobility cell off and no weapon profile the step does nothing and still succeeds.
  EXPECT_TRUE(off.stages.calls.empty());

  StepWorld failed;
  failed.cells.synchronous_mobility = true;
  failed.stages.tool_present = true;
  failed.stages.fail = "mobility";
  EXPECT_EQ(failed.step().error(), MovementSessionError::invalid(kMobilitySynchronousActorVisit));
  EXPECT_EQ(failed.failure_detail, "mobility failed");
}

TEST(PrincipalStep, WeaponProfilesFollowTheirAbsenceMarkers) {
  // A default descriptor has its absence marker in every profile, so setting the id alone must not
  // turn any stage on.
  weapons::ConfiguredWeapon none;
  none.id = 1;
  EXPECT_EQ(principal_weapon_profiles(none),
            (PrincipalWeaponProfiles{1, false, false, false, false, false, false}));
  weapons::ConfiguredWeapon both;
  both.id = 9;
  both.firearm.id = 9;
  // One descriptor may carry several profiles at once. This is the combination in which the
  // firearm stage runs ahead of the placed one.
  both.placed.fixed_tag = 1;
  EXPECT_EQ(principal_weapon_profiles(both),
            (PrincipalWeaponProfiles{9, true, true, false, false, false, false}));
  weapons::ConfiguredWeapon tool;
  tool.id = 26;
  tool.terrain_tool.id = 1;
  tool.melee.kind = 3;
  EXPECT_EQ(principal_weapon_profiles(tool),
            (PrincipalWeaponProfiles{26, false, false, false, false, true, true}));
}

TEST(EnginePrincipalStages, ReadsTheSlotAndForwardsTheLayersStages) {
  RopeWorld w;
  w.movement().mode = mode(120);
  // The slot view reports this word as the rope word and utility_exit_word as the hold; 5 and 2
  // differ so that swapping them would show.
  w.movement().entry_tail = 5;
  w.inventory.slot_words[kSlot].utility_exit_word = 2;
  std::vector<weapons::ConfiguredWeapon> weapons(2);
  weapons[1].id = 21;
  // A tag of 0 already counts as a strike profile: the strike stage runs for this descriptor
  // further down. Zero is therefore not the marker for absence.
  weapons[1].strike.payload.tag = 0;
  w.inventory.actor_controls[kSlot].selected_weapon = 1;
  StrikeFootprintList footprints;
  footprints.entries.resize(4);
  RecordingStages layers;
  RecordingVisitServices rope_services;
  EnginePrincipalStages::Parts parts{w.slots.get(), &w.inventory, weapons,    nullptr,
                                     nullptr,       nullptr,      &footprints};
  parts.rope = &w.context;
  parts.rope_services = &rope_services;
  parts.layers = &layers;
  EnginePrincipalStages stages(parts);
  EXPECT_EQ(stages.slot_view(kSlot), (PrincipalSlotView{true, mode(120), 5, 2}));
  // A vacant slot and an index past the table look the same to the step: there is no view.
  EXPECT_EQ(stages.slot_view(3), std::nullopt);
  EXPECT_EQ(stages.slot_view(48), std::nullopt);
  EXPECT_EQ(stages.selected_weapon(kSlot).id, 21u);
  EXPECT_EQ(stages.strike_footprint_count(), 4u);
  // Skipping adds the index to the skip list and leaves the footprint entry where it is, so the
  // indexes of the others do not shift.
  stages.skip_strike_footprint(3);
  EXPECT_EQ(footprints.skip, (std::vector<std::uint64_t>{3}));

  std::optional<std::string> failure_detail;
  std::uint8_t weapon_acted = 0;
  PrincipalCells cells{&failure_detail, &weapon_acted, false};
  // Mode 120: the engine's rope visit ends the step.
  ASSERT_TRUE(step_actor_principals(stages, cells, kSlot, false, false));
  // Here the settle argument is false, so the entry is recorded without "settle". The layers see
  // nothing, as the visit was done.
  EXPECT_EQ(rope_services.calls, (std::vector<std::string>{"entry", "flush", "tick"}));
  EXPECT_TRUE(layers.calls.empty());
  // Mode 101 with the rope word set: the visit passes and the strike stage is forwarded.
  w.movement().mode = mode(101);
  ASSERT_TRUE(step_actor_principals(stages, cells, kSlot, false, false));
  EXPECT_EQ(layers.calls, (Calls{"strike"}));
  EXPECT_EQ(weapon_acted, 1);
}

TEST(EnginePrincipalStagesDeathTest, SelectedWeaponBeyondTheListStops) {
  RopeWorld w;
  std::vector<weapons::ConfiguredWeapon> weapons(1);
  // The list has one descriptor, so index 0 is its last. An index past the list is treated as a
  // broken invariant and stops the process instead of returning an error.
  w.inventory.actor_controls[kSlot].selected_weapon = 1;
  RecordingStages layers;
  EnginePrincipalStages::Parts parts{w.slots.get(), &w.inventory, weapons};
  parts.layers = &layers;
  EnginePrincipalStages stages(parts);
  EXPECT_DEATH((void)stages.selected_weapon(kSlot), "selected weapon of a principal actor");
}

TEST(RopeVisit, EngineServicesFlushAndTickAnActorWaitingOnTheRope) {
  RopeWorld w;
  w.movement().mode = mode(112);
  w.movement().entry_tail = 1;  // the rope is still active: the actor stays in mode 112
  // Left waiting in the slot so that the flush of the real services has something to move into the
  // journal.
  ASSERT_TRUE(w.slots->edit(kSlot).append_request(3, 1, 2, 4));
  RequestJournal journal;
  sim::test::OwnedPlane foot = sim::test::filled_plane(10, 16);
  sim::MoverCollisionView view{};
  view.terrain = w.plane.view().plane;
  view.footprint = foot.view();
  sim::EngineRandomSet random{};
  // The services that the engine uses replace the recording ones, so the flush and the movement
  // tick of this visit really run on the slot table.
  EngineRopeVisitServices services(journal, view, random);
  const auto result = rope_synchronous_visit(w.context, services, kSlot, false);
  ASSERT_TRUE(result) << result.error().message();
  EXPECT_EQ(*result, RopeVisitOutcome::Done);
  EXPECT_EQ((*w.slots)[kSlot].movement.mode, mode(112));
  EXPECT_EQ((*w.slots)[kSlot].request_count, 0u);  // flushed into the journal
  EXPECT_FALSE(journal.index.empty());
  EXPECT_TRUE(w.host.calls.empty());
  // A vacant slot fails with the slot text.
  EXPECT_EQ(services.enter_normal_mobility(w.actors, 3, false).error().message(), kSlotText);
}

}  // namespace
}  // namespace zk::engine::principal_step_test
