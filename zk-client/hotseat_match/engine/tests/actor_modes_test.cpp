// The engine's actor operations: provider switches, mode switches with their pose rules, detaches
// and the timed tool and strike steps, with the surrounding engine layers as a recording double.
#include <gtest/gtest.h>

#include <algorithm>

#include "sim_test_support.h"
#include "zk/engine/actor_modes.h"

namespace zk::engine {
namespace {

using namespace zk::sim;
using base::TextError;

// Records what the actor operations asked of the engine layers around them.
class RecordingServices : public ActorModeServices {
 public:
  // Calls in the order they arrive. Tests compare the whole list, or its first or last entry where
  // only the order matters.
  std::vector<std::string> calls;
  bool missing_sprite = false;
  std::expected<ProviderEntry, TextError> lookup_match_sprite(std::uint32_t sprite,
                                                              std::int32_t phase) override {
    // The lookup is logged before it can fail, so a refused lookup is still visible in the list.
    calls.push_back("sprite " + std::to_string(sprite) + "@" + std::to_string(phase));
    if (missing_sprite) return std::unexpected(TextError("Match sprite " + std::to_string(sprite)));
    return ProviderEntry{phase, sprite, 65536, 0, 4};
  }
  std::expected<IdlePose, TextError> actor_idle_pose(const MatchActorSlot&, std::uint64_t) override {
    calls.push_back("idle pose");
    return IdlePose{{ProviderEntry{0, 37, 65536, 1, 4}}, true};
  }
  // Clears the binding in the slot as well as logging the call, so the mode switch goes on with an
  // actor that is no longer bound.
  std::expected<void, TextError> release_terrain_binding(ModeContext&, ActorTable& actors,
                                                         std::uint64_t slot) override {
    calls.push_back("release");
    actors.slots->edit(slot).movement.entry_word = 0;
    actors.slots->edit(slot).movement.entry_value = 0;
    return {};
  }
  // Hands over to the real detach, so a test sees both that the mode switch asked for it and what
  // it does to the holder, stage and journal.
  std::expected<void, TextError> detach_held_actor(ModeContext& c, ActorTable& actors,
                                                   std::uint64_t slot) override {
    calls.push_back("detach held");
    return detach_actor_slot(c, actors, slot, true);
  }
  std::expected<void, TextError> complete_attached_tool(ModeContext&, ActorTable&, std::uint64_t,
                                                        std::int32_t first, std::int32_t second) override {
    calls.push_back("complete " + std::to_string(first) + "," + std::to_string(second));
    return {};
  }
  std::expected<std::uint32_t, TextError> admitted_strike_target(ModeContext&, std::uint64_t) override {
    calls.push_back("target");
    return 5u;
  }
  std::expected<void, TextError> register_strike_carrier(ModeContext&, ActorTable&, std::uint64_t,
                                                         std::int32_t value, std::uint32_t delay,
                                                         std::uint32_t length) override {
    calls.push_back("carrier " + std::to_string(value) + " " + std::to_string(delay) + " " +
                    std::to_string(length));
    return {};
  }
};

// Slot 9 is the only occupied one. Its two numbers, 2 and 2, follow from 9 / 8 + 1 and 9 % 8 + 1,
// and the first of them appears as 2 in journal entries but as index 1 in the inventory's tables.
// The contexts point at members, so an Engine must not be moved.
struct Engine {
  std::unique_ptr<SlotTable> slots = new_slot_table();
  RequestJournal journal;
  ActorTable actors;
  EngineInventory inventory;
  RecordingServices services;
  ModeContext context;
  Engine() {
    actors.slots = slots.get();
    context.services = &services;
    context.inventory = &inventory;
    context.journal = &journal;
    slots->edit(9) = new_actor_slot(2, 2, 100, 0, 0);
  }
  MatchActorSlot& actor() { return slots->edit(9); }
  // Reduces the journal to its request kinds, for tests that care about the order of the requests
  // and not about their values.
  std::vector<std::uint32_t> journal_kinds() const {
    std::vector<std::uint32_t> out;
    for (const auto& e : journal.index) out.push_back(e.kind);
    return out;
  }
};

// Idle takes its sprite from the idle pose service and makes no sprite lookup of its own. The
// requests end up in the journal in a fixed order and the slot's queue is empty afterwards.
TEST(EngineActorModes, IdleProviderUsesTheIdlePose) {
  Engine e;
  ASSERT_TRUE(start_actor_provider(e.context, e.actors, 9, MovementMode::kIdle, false, {}).has_value());
  EXPECT_EQ(e.services.calls, (std::vector<std::string>{"idle pose"}));
  EXPECT_EQ(e.actor().movement.provider.current.sprite, 37u);
  EXPECT_EQ(e.actor().request_count, 0u);  // flushed
  EXPECT_EQ(e.journal_kinds(), (std::vector<std::uint32_t>{1, 2, 3, 7, 8}));
  EXPECT_EQ(start_actor_provider(e.context, e.actors, 10, MovementMode::kIdle, false, {}).error().message(),
            "movement session: invalid match actor slot");
  // The rope re-entry mode is not one this operation can start, so it is refused with the slot
  // named in the text, although the slot itself is usable.
  EXPECT_EQ(start_actor_provider(e.context, e.actors, 9, MovementMode::kToolRopeReentry, false, {})
                .error()
                .message(),
            "movement actor slot 9: unavailable prepared movement profile: ordinary match mode/provider");
}

// One actor is taken through several modes, and each switch depends on the mode before it. Aiming
// looks up sprite 100 when it is entered the first time but not when it is entered from the last
// tool stage.
TEST(EngineActorModes, SwitchPoseRulesAndStages) {
  Engine e;
  ASSERT_TRUE(switch_actor_mode(e.context, e.actors, 9, MovementMode::kAiming).has_value());
  EXPECT_EQ(e.services.calls, (std::vector<std::string>{"sprite 100@0"}));
  EXPECT_EQ(e.actor().movement.provider.current.sprite, 100u);
  e.inventory.tools[9].saved_phase = 321;
  ASSERT_TRUE(switch_actor_mode(e.context, e.actors, 9, MovementMode::kToolFirstStage).has_value());
  // The inventory's stage follows the mode: 2 for the first tool stage, 4 for the last, and 0 once
  // the tool is detached.
  EXPECT_EQ(e.inventory.tools[9].stage, 2);
  EXPECT_EQ(e.services.calls.size(), 1u);  // the base pose plays already
  ASSERT_TRUE(switch_actor_mode(e.context, e.actors, 9, MovementMode::kToolLastStage).has_value());
  EXPECT_EQ(e.inventory.tools[9].stage, 4);
  e.services.calls.clear();
  ASSERT_TRUE(switch_actor_mode(e.context, e.actors, 9, MovementMode::kAiming)
                  .has_value());  // from 107: no pose item
  EXPECT_EQ(e.services.calls, (std::vector<std::string>{"detach held"}));
  EXPECT_EQ(e.inventory.tools[9].stage, 0);

  // A nonzero entry word makes the actor bound, so the switch to idle has to release the binding
  // first, before it asks for the idle pose.
  e.actor().movement.entry_word = 4;
  e.context.configuration_byte = 7;
  e.services.calls.clear();
  ASSERT_TRUE(switch_actor_mode(e.context, e.actors, 9, MovementMode::kIdle).has_value());
  EXPECT_EQ(e.services.calls.front(), "release");
  EXPECT_EQ(e.actor().movement.entry_word, 0u);
  // The text of a failed lookup reaches the caller unchanged.
  e.services.missing_sprite = true;
  EXPECT_EQ(switch_actor_mode(e.context, e.actors, 9, MovementMode::kAiming).error().message(),
            "Match sprite 100");
}

// Leaving a tool mode runs the detach last, after the idle pose. The journal's final entry carries
// the old holder word 0x77, so the word must be read before it is cleared.
TEST(EngineActorModes, LeavingAToolModeDetaches) {
  Engine e;
  ASSERT_TRUE(switch_actor_mode(e.context, e.actors, 9, MovementMode::kToolHolding).has_value());
  e.actor().movement.holding = 0;
  e.inventory.holders[9].holder_word = 0x77;
  ASSERT_TRUE(switch_actor_mode(e.context, e.actors, 9, MovementMode::kIdle).has_value());
  EXPECT_EQ(e.services.calls.back(), "detach held");
  EXPECT_EQ(e.inventory.holders[9].holder_word, 0u);
  EXPECT_EQ(e.journal.index.back(), (JournalIndexEntry{9, 1061, {2, 2, 0x77}}));
}

TEST(EngineActorModes, DetachWithoutHolderDoesNothing) {
  Engine e;
  ASSERT_TRUE(e.actor().append_request(25, 0, 0, 0));
  ASSERT_TRUE(detach_actor_slot(e.context, e.actors, 9, true).has_value());
  // With neither a holder nor an attachment the detach returns before its flush, so a request
  // queued earlier stays in the slot.
  EXPECT_EQ(e.actor().request_count, 1u);  // not flushed
  EXPECT_TRUE(e.journal.index.empty());
}

// The detach charges its use counter by the one charge rule: an exhausted counter stays exhausted
// (0, not -1, which would read as unlimited) and an unlimited one stays unlimited.
TEST(EngineActorModes, DetachNeverTurnsAnExhaustedCounterUnlimited) {
  for (const std::int32_t start : {0, -1}) {
    Engine e;
    e.inventory.attachment[9] = 1;
    // The team's tables count from 0, so team 2 is index 1. The chain to the counter runs from the
    // attachment of slot 9 to the team's weapon 4 and then to use_counters[4][1]; without one of
    // these links the charge would not be tested.
    e.inventory.team_weapon[1] = 4;
    e.inventory.weapons[4].present = 1;
    e.inventory.use_counters[4][1] = start;
    ASSERT_TRUE(detach_actor_slot(e.context, e.actors, 9, false).has_value());
    EXPECT_EQ(e.inventory.use_counters[4][1], start);
  }
}

TEST(EngineActorModes, DetachGivesTheWeaponUseBack) {
  Engine e;
  e.inventory.attachment[9] = 1;
  e.inventory.team_weapon[1] = 4;
  e.inventory.weapons[4].present = 1;
  e.inventory.use_counters[4][1] = 2;
  e.inventory.tools[9].stage = 3;
  ASSERT_TRUE(detach_actor_slot(e.context, e.actors, 9, false).has_value());
  // The detach charges one use, 2 to 1, and clears the attachment and the stage with it.
  EXPECT_EQ(e.inventory.use_counters[4][1], 1);
  EXPECT_EQ(e.inventory.attachment[9], 0);
  EXPECT_EQ(e.inventory.tools[9].stage, 0);
  // A refused journal entry leaves the holder records as they were.
  e.inventory.holders[9].holder_word = 3;
  // A poisoned journal refuses new entries. The holder word may be cleared only once its entry has
  // been accepted, or the holder would be lost without a record.
  e.journal.poisoned = true;
  EXPECT_FALSE(detach_actor_slot(e.context, e.actors, 9, true).has_value());
  EXPECT_EQ(e.inventory.holders[9].holder_word, 3u);
}

// Each step makes at most one change of mode and returns true while the actor is in one of the
// timed modes. In aiming the step has nothing to do and returns false.
TEST(EngineActorModes, TimedToolModes) {
  Engine e;
  ASSERT_TRUE(switch_actor_mode(e.context, e.actors, 9, MovementMode::kToolFirstStage).has_value());
  // With a countdown of 1 the first step leaves the mode as it is and the second moves on to the
  // next stage.
  e.inventory.tools[9].countdown = 1;
  e.inventory.holders[9] = HolderRecord{0, 2, 5, 1};
  EXPECT_TRUE(step_attached_tool_actor(e.context, e.actors, 9).value());
  EXPECT_EQ(e.actor().movement.mode, MovementMode::kToolFirstStage);
  EXPECT_TRUE(step_attached_tool_actor(e.context, e.actors, 9).value());
  EXPECT_EQ(e.actor().movement.mode, MovementMode::kToolSecondStage);
  const auto kinds = e.journal_kinds();
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), 1060u), kinds.end());
  // The middle two values of the holder record, 2 and 5, are passed on when the first stage ends.
  EXPECT_EQ(e.services.calls.back(), "complete 2,5");
  // The second stage waits for the actor's holding value; with 0 the next step goes on to the last
  // stage.
  e.actor().movement.holding = 0;
  EXPECT_TRUE(step_attached_tool_actor(e.context, e.actors, 9).value());
  EXPECT_EQ(e.actor().movement.mode, MovementMode::kToolLastStage);
  EXPECT_TRUE(step_attached_tool_actor(e.context, e.actors, 9).value());
  EXPECT_EQ(e.actor().movement.mode, MovementMode::kAiming);  // first below second and a third counter
  EXPECT_FALSE(step_attached_tool_actor(e.context, e.actors, 9).value());
  ASSERT_TRUE(switch_actor_mode(e.context, e.actors, 9, MovementMode::kToolPose).has_value());
  // The hold flag keeps the actor in the pose for as long as it is set. The step still returns
  // true, so the caller sees the actor as handled.
  e.context.hold_flag = true;
  EXPECT_TRUE(step_attached_tool_actor(e.context, e.actors, 9).value());
  EXPECT_EQ(e.actor().movement.mode, MovementMode::kToolPose);
  e.context.hold_flag = false;
  EXPECT_TRUE(step_attached_tool_actor(e.context, e.actors, 9).value());
  EXPECT_EQ(e.actor().movement.mode, MovementMode::kIdle);
  EXPECT_EQ(step_attached_tool_actor(e.context, e.actors, 8).error().message(),
            "movement session: invalid match actor slot");
}

TEST(EngineActorModes, StrikeCall) {
  Engine e;
  // A number that is no actor slot gives an empty step here and not an error, unlike the timed
  // tool step.
  EXPECT_EQ(step_strike_call_actor(e.context, e.actors, 48).value(), (StrikeCallStep{false, false}));
  ASSERT_TRUE(switch_actor_mode(e.context, e.actors, 9, MovementMode::kToolFirstStage).has_value());
  EXPECT_EQ(step_strike_call_actor(e.context, e.actors, 9).value(),
            (StrikeCallStep{false, true}));  // phase below 1.0
  // The first stage waits for its animation: the phase has to reach 1.0, which is 65536 in 16.16,
  // before the carrier is registered.
  e.actor().movement.provider.current.phase = 65536;
  e.inventory.tools[9].kind = 1;
  e.inventory.tools[9].count = 2;
  EXPECT_EQ(step_strike_call_actor(e.context, e.actors, 9).value(), (StrikeCallStep{false, true}));
  EXPECT_EQ(e.services.calls.back(), "carrier 327680 60 3000");
  EXPECT_EQ(e.actor().movement.mode, MovementMode::kToolSecondStage);
  EXPECT_EQ(e.inventory.tools[9].stage, 3);
  EXPECT_EQ(step_strike_call_actor(e.context, e.actors, 9).value(), (StrikeCallStep{false, true}));
  EXPECT_EQ(e.actor().movement.mode, MovementMode::kToolLastStage);
  // Gives the detach something to clear. The last step returns the actor to idle and resets the
  // word to 0, and only then is the first member of the result true.
  e.inventory.holders[9].holder_word = 1;
  EXPECT_EQ(step_strike_call_actor(e.context, e.actors, 9).value(), (StrikeCallStep{true, true}));
  EXPECT_EQ(e.actor().movement.mode, MovementMode::kIdle);
  EXPECT_EQ(e.inventory.holders[9].holder_word, 0u);

  // Stage 3 while the actor is in mode 105: detached at once.
  Engine f;
  ASSERT_TRUE(switch_actor_mode(f.context, f.actors, 9, MovementMode::kToolFirstStage).has_value());
  // The inventory's stage and the actor's mode are made to disagree. The step then ends the call
  // instead of following either of them.
  f.inventory.tools[9].stage = 3;
  EXPECT_EQ(step_strike_call_actor(f.context, f.actors, 9).value(), (StrikeCallStep{true, true}));
}

// The entry names the slot, then the request kind, then three values. For the effect sounds these
// are the team, the sound and a last value that is 3 unless the caller gives another, such as 2
// for sound 8.
TEST(EngineActorModes, EngineSideRequests) {
  Engine e;
  ASSERT_TRUE(raise_slot_sound_54(e.journal, e.actors, 9).has_value());
  EXPECT_EQ(e.journal.index.back(), (JournalIndexEntry{9, 12, {2, 54, 3}}));
  ASSERT_TRUE(raise_slot_sound_on(e.journal, e.actors, 9, 8, 2).has_value());
  EXPECT_EQ(e.journal.index.back(), (JournalIndexEntry{9, 12, {2, 8, 2}}));
  ASSERT_TRUE(raise_slot_weapon_sound(e.journal, e.actors, 9, 28).has_value());
  EXPECT_EQ(e.journal.index.back(), (JournalIndexEntry{9, 20, {28, 3, 1}}));
  EXPECT_EQ(reset_slot_providers(e.journal, e.actors, 48).error().message(),
            "The exit has no physical tumbet identity.");
  // An empty provider would clear the sprite being shown, so the re-fire refuses it and accepts
  // only an actual entry.
  EXPECT_EQ(refire_rope_providers(e.journal, e.actors, 9, std::nullopt).error().message(),
            "A rope re-fire must not clear its provider.");
  ASSERT_TRUE(refire_rope_providers(e.journal, e.actors, 9, ProviderEntry{0, 22, 65536, 0, 1}).has_value());
  EXPECT_EQ(e.actor().movement.provider.current.sprite, 22u);
  EXPECT_EQ(bind_slot_provider(e.context, e.actors, 48, 5, 0, false).error().message(),
            "A terrain-tool principal requires a physical actor identity.");
  ASSERT_TRUE(bind_slot_provider(e.context, e.actors, 9, 97, 0, true).has_value());
  EXPECT_EQ(e.actor().movement.provider.current.sprite, 97u);
  // The queue holds 64 requests: these all fit and the next one is refused. That they all fit also
  // shows that the calls above flushed what they queued.
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(e.actor().append_request(25, 0, 0, 0));
  EXPECT_EQ(raise_slot_sound(e.journal, e.actors, 9, 3).error().message(),
            "movement actor slot 9: unavailable prepared movement profile: match effect sound kind");
}

// Stands in for the retirement that moves an entry to the front of the registry. It has to do the
// promotion itself, because the activation relies on it for the new rank.
class PromotingRetirement : public IdentityRetirement {
 public:
  int calls = 0;
  std::expected<void, TextError> retire_physical_identity(RequestJournal& journal,
                                                          std::uint16_t entry) override {
    ++calls;
    promote_physical_identity(journal.registry, entry);
    TaskEvent event;
    event.kind = 3;
    // The event goes to both lists, so a caller that merged them would count it twice; the test
    // expects one task event after the activation.
    journal.registry_events.push_back(event);
    journal.task_events.push_back(event);
    return {};
  }
};

TEST(EngineActorModes, ActivateActorIdentity) {
  Engine e;
  e.journal.registry = new_common_registry();
  PromotingRetirement retirement;
  e.actor().context.activation_word = 5;
  e.actor().movement.x = 70;
  e.actor().movement.y = 80;
  EXPECT_EQ(activate_actor_identity(*e.slots, e.journal, 9, retirement).error().message(),
            "Actor415 has no registered physical identity.");
  // The failed activation must not use up the activation word, or a later attempt would find
  // nothing to do.
  EXPECT_EQ(e.actor().context.activation_word, 5u);
  // The world object is registered first and so holds rank 0. That puts the actor behind it and
  // forces a retirement.
  ASSERT_TRUE(
      register_physical_identity(e.journal.registry, PhysicalIdentity::world_object(1, 1)).has_value());
  ASSERT_TRUE(register_physical_identity(e.journal.registry, PhysicalIdentity::actor(9)).has_value());
  // The result is the actor's stored position, 70 and 80, taken over without conversion.
  EXPECT_EQ(activate_actor_identity(*e.slots, e.journal, 9, retirement).value(), std::make_pair(70, 80));
  EXPECT_EQ(physical_identity_rank(e.journal.registry, PhysicalIdentity::actor(9)), 0u);
  EXPECT_EQ(e.journal.task_events.size(), 1u);
  EXPECT_EQ(e.actor().context.activation_word, 0u);
  // Already at the front: nothing is retired again.
  ASSERT_TRUE(activate_actor_identity(*e.slots, e.journal, 9, retirement).has_value());
  EXPECT_EQ(retirement.calls, 1);
  EXPECT_EQ(activate_actor_identity(*e.slots, e.journal, 48, retirement).error().message(),
            "movement session: invalid match actor slot");
}

// The rope host double: its rope step journals a request, marks the inventory and leaves the actor
// in `mode_after`; either service can be told to fail.
class RecordingRopeHost : public RopeHost {
 public:
  std::vector<std::string> calls;
  std::uint32_t mode_after = 112;
  bool fail_step = false;
  bool fail_refire = false;
  std::optional<RopeRequest> refire_request;
  std::expected<void, TextError> step_rope_actor(ModeContext& c, ActorTable& actors, std::uint64_t slot,
                                                 MovementMode mode, std::uint32_t argument,
                                                 std::int32_t first, std::int32_t second,
                                                 std::int32_t third) override {
    calls.push_back("step " + std::to_string(mode_code(mode)) + " " + std::to_string(argument) + " " +
                    std::to_string(first) + "," + std::to_string(second) + "," + std::to_string(third));
    if (fail_step) return std::unexpected(TextError("rope step refused"));
    MatchActorSlot& s = actors.slots->edit(slot);
    EXPECT_TRUE(s.append_request(kRequestEffectSound, s.movement.team, 70, 3));
    s.movement.mode = MovementMode{mode_after};
    c.inventory->rope[slot][0] = 0xAB;
    return {};
  }
  std::expected<void, TextError> rope_refire(ModeContext&, const RopeRequest& request,
                                             MatchActorSlot& slot) override {
    calls.push_back("refire");
    refire_request = request;
    if (fail_refire) return std::unexpected(TextError("rope re-fire refused"));
    // Written only after the failure check, so this word tells a completed re-fire from a refused
    // one.
    slot.tool_words[0] = 1;
    return {};
  }
};

// Everything the engine-side operations may change, for no-trace comparisons.
struct EngineSnapshot {
  std::vector<std::vector<std::uint8_t>> slots;
  std::size_t index = 0;
  std::array<std::uint8_t, 20> rope{};
  bool poisoned = false;
  explicit EngineSnapshot(const Engine& e) {
    for (const MatchActorSlot& s : *e.slots) slots.push_back(sim::test::slot_bytes(s));
    index = e.journal.index.size();
    rope = e.inventory.rope[9];
    poisoned = e.journal.poisoned;
  }
  bool operator==(const EngineSnapshot&) const = default;
};

TEST(EngineActorModes, ReenterRopeRefiresFromMode112) {
  Engine e;
  RecordingRopeHost host;
  ASSERT_TRUE(reenter_rope(e.context, e.actors, host, 9, 6, 4096).has_value());
  EXPECT_EQ(host.calls, (std::vector<std::string>{"step 103 6 0,4,0", "refire"}));
  EXPECT_EQ(e.services.calls, (std::vector<std::string>{"sprite 369@0"}));
  ASSERT_TRUE(host.refire_request.has_value());
  EXPECT_TRUE(host.refire_request->present);
  // The lookup double returns a rate of 65536, but the request carries 4096, the last argument of
  // the call: the caller's rate replaces the one from the sprite table.
  EXPECT_EQ(host.refire_request->provider, (ProviderEntry{0, 369, 4096, 0, 4}));
  EXPECT_EQ(e.actor().request_count, 0u);
  EXPECT_EQ(e.actor().tool_words[0], 1u);
  // The rope step's request, then the re-fire's queue reset and provider.
  const std::vector<std::uint32_t> kinds = e.journal_kinds();
  ASSERT_GE(kinds.size(), 2u);
  EXPECT_EQ(kinds[0], kRequestEffectSound);
  EXPECT_EQ(kinds[1], kRequestQueueReset);
  EXPECT_EQ(e.actor().movement.provider.current.sprite, 369u);
}

TEST(EngineActorModes, ReenterRopeRefusalsLeaveNoTrace) {
  struct Case {
    std::uint32_t mode_after;
    bool fail_step, fail_refire, missing_sprite;
    std::string text;
  };
  // The cases fail at different depths. In the second nothing has changed yet; in the others the
  // step has already queued a request, set the mode and written the rope record, all of which must
  // be undone.
  const Case cases[] = {
      {118, false, false, false, "The rope entry requires the actual actor mode70."},
      {112, true, false, false, "rope step refused"},
      {112, false, true, false, "rope re-fire refused"},
      {112, false, false, true, "Match sprite 369"},
  };
  for (const Case& c : cases) {
    Engine e;
    RecordingRopeHost host;
    host.mode_after = c.mode_after;
    host.fail_step = c.fail_step;
    host.fail_refire = c.fail_refire;
    e.services.missing_sprite = c.missing_sprite;
    const EngineSnapshot before(e);
    const RequestJournal journal_before = e.journal;
    EXPECT_EQ(reenter_rope(e.context, e.actors, host, 9, 0, 65536).error().message(), c.text);
    EXPECT_TRUE(EngineSnapshot(e) == before) << c.text;
    EXPECT_TRUE(e.journal == journal_before) << c.text;
    // The rollback also has to leave the table unmarked, not just restore its contents, since a
    // leftover mark would report a change that did not happen.
    EXPECT_FALSE(e.slots->marked()) << c.text;
  }
  Engine e;
  RecordingRopeHost host;
  EXPECT_EQ(reenter_rope(e.context, e.actors, host, 10, 0, 0).error().message(),
            "movement session: invalid match actor slot");
  EXPECT_EQ(reenter_rope(e.context, e.actors, host, 48, 0, 0).error().message(),
            "movement session: invalid match actor slot");
  // Both the vacant slot 10 and the number 48 are refused before the host is asked for anything.
  EXPECT_TRUE(host.calls.empty());
}

// The melee host double: it journals its strike on the slot, or fails.
class RecordingMeleeHost : public MeleeHost {
 public:
  std::vector<std::uint32_t> weapons;
  bool fail = false;
  std::expected<void, MovementSessionError> run_melee_action(ModeContext&, ActorTable& actors,
                                                             std::uint64_t slot,
                                                             const MeleeWeaponRecord& weapon,
                                                             const JumpMeleeUse&) override {
    // Logged before the possible failure, so an empty list proves that the host was never reached.
    weapons.push_back(weapon.id);
    if (fail) return std::unexpected(MovementSessionError::invalid("melee strike"));
    EXPECT_TRUE(actors.slots->edit(slot).append_request(kRequestEffectSound, 0, 68, 3));
    return {};
  }
};

TEST(EngineActorModes, MeleeInJumpOncePerJumpInTheAirborneModes) {
  // An id and the number of uses allowed. Weapon 8 has two, so after one strike it is the
  // once-per-jump flag and not the count that stops the second press.
  const MeleeWeaponRecord weapons[] = {{7, 1}, {8, 2}};
  const struct {
    std::uint32_t mode;
    bool strikes;
  } modes[] = {{117, true}, {118, true}, {119, true}, {123, true}, {101, false}, {116, false}, {124, false}};
  for (const auto& m : modes) {
    Engine e;
    RecordingMeleeHost host;
    e.actor().movement.mode = MovementMode{m.mode};
    JumpMeleeUse use;
    EXPECT_EQ(use_melee_in_jump(e.context, e.actors, host, 9, weapons, 1, use).value(), m.strikes) << m.mode;
    // The use record changes only with a strike: the flag for this jump is set and the count goes
    // from 0 to 1. In the other modes it keeps its defaults, so the press costs nothing.
    EXPECT_EQ(use, (JumpMeleeUse{m.strikes, m.strikes ? 1u : 0u})) << m.mode;
    if (!m.strikes) {
      EXPECT_TRUE(e.journal.index.empty());
      continue;
    }
    EXPECT_EQ(host.weapons, (std::vector<std::uint32_t>{8}));
    // The weapon sound is queued ahead of the strike's own request, and both are flushed together.
    ASSERT_EQ(e.journal.index.size(), 2u);
    EXPECT_EQ(e.journal.index[0], (JournalIndexEntry{9, kRequestTriple, {28, 3, 1}}));
    EXPECT_EQ(e.actor().request_count, 0u);
    // Once per jump: the second press in the same jump does nothing.
    EXPECT_FALSE(use_melee_in_jump(e.context, e.actors, host, 9, weapons, 1, use).value());
    EXPECT_EQ(e.journal.index.size(), 2u);
  }
  // A new jump, but the weapon's one use is spent.
  Engine e;
  RecordingMeleeHost host;
  e.actor().movement.mode = MovementMode::kJumpInAir;
  // The flag is clear, as at the start of a jump, but the count of 1 has reached the limit of
  // weapon 7.
  JumpMeleeUse spent{false, 1};
  EXPECT_FALSE(use_melee_in_jump(e.context, e.actors, host, 9, weapons, 0, spent).value());
  EXPECT_TRUE(host.weapons.empty());
}

TEST(EngineActorModes, MeleeInJumpRefusals) {
  const MeleeWeaponRecord weapons[] = {{7, 3}};
  Engine e;
  RecordingMeleeHost host;
  e.actor().movement.mode = MovementMode::kJumpInAir;
  JumpMeleeUse use;
  // Selection 1 is past the end of a list with one weapon. This is an error, whereas a press that
  // is merely not allowed returns false.
  EXPECT_EQ(use_melee_in_jump(e.context, e.actors, host, 9, weapons, 1, use).error().message(),
            "The melee selection is unavailable.");
  EXPECT_EQ(use_melee_in_jump(e.context, e.actors, host, 11, weapons, 0, use).error().message(),
            "movement session: invalid match actor slot");

  // The sound request is already queued when the host fails, so it has to be taken back, and the
  // use record must stay as it was for the player to try again.
  host.fail = true;
  const EngineSnapshot before(e);
  const RequestJournal journal_before = e.journal;
  EXPECT_EQ(use_melee_in_jump(e.context, e.actors, host, 9, weapons, 0, use).error().message(),
            "movement session: invalid melee strike");
  EXPECT_TRUE(EngineSnapshot(e) == before);
  EXPECT_TRUE(e.journal == journal_before);
  EXPECT_FALSE(e.slots->marked());
  EXPECT_EQ(use, JumpMeleeUse{});

  host.fail = false;
  host.weapons.clear();
  // Fills the queue to its limit. The sound no longer fits, and the call ends before the host
  // runs, so no strike happens that could not be recorded.
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(e.actor().append_request(kRequestEffectSound, 0, 1, 3));
  const EngineSnapshot full(e);
  EXPECT_EQ(use_melee_in_jump(e.context, e.actors, host, 9, weapons, 0, use).error().message(),
            "movement actor slot 9: movement request capacity exceeded");
  EXPECT_TRUE(EngineSnapshot(e) == full);
  EXPECT_TRUE(host.weapons.empty());
}

// Entering idle resets different fields depending on the mode that is left: from the installed
// tool body_held is cleared and percent_scale kept, from the parachute it is the other way round.
TEST(EngineActorModes, ToolIdleProviderEntry) {
  Engine e;
  e.actor() = sim::test::actor_with_sprites(2, 2, {103});
  MatchActorSlot& s = e.actor();
  s.movement.mode = MovementMode::kToolInstalled;
  s.movement.body_active = 0;
  s.movement.body_held = 1;
  s.movement.percent_scale = 9;
  s.movement.provider.current = ProviderEntry{100, 100, 65536, 0, 1};
  s.context.holding_flag = 1;
  // The rate of 777 differs from that of the provider already playing, so it shows that the chosen
  // entry was taken over.
  const IdleProviderChoice choice{true, ProviderEntry{0, 103, 777, 1, 3}};
  ASSERT_TRUE(tool_idle_provider_entry(*e.slots, 9, choice).has_value());
  EXPECT_EQ(s.movement.mode, MovementMode::kIdle);
  EXPECT_EQ(s.movement.body_active, 1);
  EXPECT_EQ(s.movement.body_held, 0);
  EXPECT_EQ(s.movement.percent_scale, 9);
  EXPECT_EQ(s.movement.provider.current.rate, 777);
  EXPECT_EQ(s.context.holding_flag, 0u);
  // The requests stay queued, as this operation gets no journal to flush them to.
  EXPECT_GT(s.request_count, 0u);

  s.movement.mode = MovementMode::kParachute;
  s.movement.percent_scale = 9;
  s.movement.body_held = 1;
  ASSERT_TRUE(tool_idle_provider_entry(*e.slots, 9, IdleProviderChoice{}).has_value());
  EXPECT_EQ(s.movement.percent_scale, 0);
  EXPECT_EQ(s.movement.body_held, 1);

  // Idle cannot be entered from mode 115: the slot stays as it was.
  s.movement.mode = MovementMode::kToolPose;
  s.context.holding_flag = 1;
  // Taken after the mode and flag are set, so it also proves that the refusal comes before
  // holding_flag is cleared.
  const auto before = sim::test::slot_bytes(s);
  EXPECT_EQ(tool_idle_provider_entry(*e.slots, 9, choice).error().message(),
            "movement actor slot 9: unavailable prepared movement profile: normal tool idle provider/entry");
  EXPECT_EQ(sim::test::slot_bytes(s), before);
  EXPECT_EQ(tool_idle_provider_entry(*e.slots, 12, choice).error().message(),
            "movement session: invalid match actor slot");
}

}  // namespace
}  // namespace zk::engine
