// The match runtime interface: the shared defaults and the live local runtime's operations over a
// running match.
#include "zk/runtime/match_runtime.h"

#include <gtest/gtest.h>

#include "runtime_test_support.h"
#include "turn_match.h"
#include "zk/engine/match_engine.h"
#include "zk/runtime/match_step.h"
#include "zk/runtime/repaint_deadline.h"

namespace zk::runtime {
namespace {

using testing::kGrenadeCode;
using testing::TurnMatch;

// The interface with nothing of its own, as a runtime without a session answers.
class DefaultRuntime final : public MatchRuntime {};

// Builds control inputs that the runtime accepts as they stand. Tick and epoch come from the view
// of the moment, so an input has to be submitted before a step moves the view on. A test that
// wants a refusal changes one field afterwards.
struct RuntimeMatch : TurnMatch {
  // The counter goes up before it is used, so the first input carries ordinal 1 and `ordinal` then
  // names the latest input built. It counts inputs that are built, whether or not the runtime
  // accepts them.
  [[nodiscard]] ControlInput input(std::uint8_t kind, std::uint8_t code) {
    const LocalControlView view = *runtime->local_control_view();
    return ControlInput{view.tick, view.epoch, ++ordinal, kind, code};
  }
  std::uint64_t ordinal = 0;
};

TEST(MatchRuntimeDefaults, AnswerFalseNoneEmptyOrTheirRefusal) {
  DefaultRuntime runtime;
  EXPECT_FALSE(runtime.is_network_match());
  EXPECT_EQ(runtime.music_timeline(), std::nullopt);
  EXPECT_EQ(runtime.world_tick(), std::nullopt);
  EXPECT_TRUE(runtime.chat_history().empty());
  // The answer has two layers. The outer one says that the command was not refused, the inner one
  // that there is nothing to report; both settings of the toggle give the same pair.
  for (const bool toggle : {false, true}) {
    const auto answer = runtime.chat_command(12, toggle);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, std::nullopt);
  }
  EXPECT_TRUE(runtime.camera_command(kInertCameraCommand).has_value());
  EXPECT_EQ(runtime.take_music_track().tag, kEmptyMusicTag);
  EXPECT_EQ(runtime.audio_pause_state(), 2);
  EXPECT_EQ(runtime.match_outcome(), kUndecidedOutcome);
  EXPECT_EQ(runtime.team_controller(1, 2), kLocalTeamController);
  EXPECT_EQ(runtime.save_action_replay().error().message(), kNoReplaySavingText);
  EXPECT_EQ(runtime.load_action_replay({1, 2, 3}).error().message(), kNoReplayLoadingText);
  EXPECT_EQ(runtime.cancel_action_replay(), nullptr);
}

TEST(LocalMatchRuntime, TheSixtyFifthQueuedCueIsDroppedUntilAStepDrainsThem) {
  RuntimeMatch m;
  // The loop queues one request more than the list may hold. The surplus call reports nothing, so
  // the size of the list is the only sign that a cue was dropped.
  for (int i = 0; i < 65; ++i) m.runtime->queue_audio_cue(engine::CueRequest{});
  EXPECT_EQ(m.state().cues.requests.size(), kQueuedCueRequestLimit);
  ASSERT_TRUE(run_match_step(m.state()).has_value());
  EXPECT_TRUE(m.state().cues.requests.empty());
  // The limit applies to what is waiting and not to a total: once a step has emptied the list, a
  // new cue is taken again.
  m.runtime->queue_audio_cue(engine::CueRequest{});
  EXPECT_EQ(m.state().cues.requests.size(), 1u);
  // The step's record reaches the cue events and the environment audio; draining empties both.
  int drained = 0;
  m.runtime->drain_cue_events([&](const CueRecord&) { ++drained; });
  EXPECT_GT(drained, 0);
  EXPECT_TRUE(m.state().cues.cue_events.empty());
  m.runtime->drain_environment_audio(
      [](std::span<const bool> flags, const EnvironmentAudioRecord&) { EXPECT_TRUE(flags.empty()); });
  EXPECT_TRUE(m.state().cues.environment.empty());
}

TEST(LocalMatchRuntime, WeaponQueriesTakeSlotsUpToFortyEight) {
  RuntimeMatch m;
  // The turn's owner holds five grenades, which sets the value that must disappear below when the
  // turn has no owner.
  EXPECT_EQ(m.runtime->weapon_ammo(kGrenadeCode), 5);
  EXPECT_EQ(m.runtime->weapon_ammo(48), std::nullopt);  // not in the match
  EXPECT_EQ(m.runtime->weapon_name(48), std::nullopt);
  EXPECT_EQ(m.runtime->weapon_icon(0), nullptr);
  // Only the owner mark is cleared; the inventory stays as it was. The query must therefore look
  // at the turn before it looks at the ammunition.
  m.engine().turn.owner_present = 0;
  EXPECT_EQ(m.runtime->weapon_ammo(kGrenadeCode), std::nullopt);  // none outside a turn, not zero
}

// The delay is its own count: a weapon of five rounds that waits two more turns answers both.
TEST(LocalMatchRuntime, TheWeaponDelayIsTheTurnsLeftNotTheAmmunition) {
  RuntimeMatch m;
  engine::MatchEngine& engine = m.engine();
  const std::vector<weapons::ConfiguredWeapon>& list = engine.configuration.weapons;
  // The delay table is indexed by the weapon's row in the configured list, not by its code. The
  // list's size stands for "not found", so the assertion below stops the test before a wrong row
  // is written.
  std::size_t row = list.size();
  for (std::size_t index = 0; index < list.size(); ++index) {
    if (list[index].id == kGrenadeCode) row = index;
  }
  ASSERT_LT(row, list.size());
  EXPECT_EQ(m.runtime->weapon_delay(kGrenadeCode), 0);
  // Teams count from one and the table's columns from zero, so team 1 uses column 0. Without the
  // subtraction the delay would land on another team and the query would still answer 0.
  engine.inventory.delay[row][engine.turn.owner_team - 1u] = 2;
  EXPECT_EQ(m.runtime->weapon_delay(kGrenadeCode), 2);
  EXPECT_EQ(m.runtime->weapon_ammo(kGrenadeCode), 5);
  EXPECT_EQ(m.runtime->weapon_delay(48), std::nullopt);  // not in the match
  engine.turn.owner_present = 0;
  EXPECT_EQ(m.runtime->weapon_delay(kGrenadeCode), std::nullopt);
}

TEST(LocalMatchRuntimeDeathTest, AWeaponSlotAboveFortyEightIsABrokenInvariant) {
  RuntimeMatch m;
  // The statement runs in a child process, so its abort does not end the test program. Slot 48
  // still gets an ordinary answer in the tests above; 49 is the first value that aborts, and the
  // message must contain the quoted words.
  EXPECT_DEATH(static_cast<void>(m.runtime->weapon_icon(49)), "weapon slot");
}

TEST(LocalMatchRuntime, ControlInputsCarryTheViewsTickEpochAndARisingOrdinal) {
  RuntimeMatch m;
  ControlInput stale = m.input(0, 0);
  // One tick ahead of the view is refused just like an old tick would be: the tick has to match
  // exactly. The ordinal is fresh here, so it cannot be the reason.
  stale.tick += 1;
  EXPECT_EQ(m.runtime->submit_control_input(stale).error().message(), kStaleInputText);
  stale = m.input(0, 0);
  stale.epoch += 1;
  EXPECT_EQ(m.runtime->submit_control_input(stale).error().message(), kStaleInputText);
  ASSERT_TRUE(m.runtime->submit_control_input(m.input(0, 0)).has_value());
  ControlInput repeated = m.input(1, 0);
  // Four inputs have been built by now: 1 and 2 were refused, 3 was accepted, and this one was
  // given 4. Taking one off gives 3 again, the ordinal already accepted, so the input is refused
  // although its tick and epoch are current.
  repeated.ordinal = m.ordinal - 1;
  EXPECT_EQ(m.runtime->submit_control_input(repeated).error().message(), kStaleInputText);
  // Only the accepted input waits for the step; the three refused ones left nothing behind.
  EXPECT_EQ(m.state().pending.size(), 1u);
}

TEST(LocalMatchRuntime, GoingInactiveReleasesEveryControlAndPausesAudio) {
  RuntimeMatch m;
  EXPECT_EQ(m.runtime->audio_pause_state(), 0);
  ASSERT_TRUE(m.runtime->submit_control_input(m.input(0, 0)).has_value());
  // The press is still pending when the input goes inactive. The release is put behind it, so a
  // step that handles both in order ends with the control up.
  m.runtime->set_input_active(false);
  ASSERT_FALSE(m.state().pending.empty());
  EXPECT_TRUE(is_release_all(m.state().pending.back().command));
  EXPECT_EQ(m.runtime->audio_pause_state(), 1);
  EXPECT_EQ(m.runtime->local_control_view()->pause, 1);
  m.runtime->set_input_active(true);
  EXPECT_EQ(m.runtime->audio_pause_state(), 0);
  // Losing the graphics pauses the match by itself: the input was made active again just before,
  // so the pause cannot be left over from that.
  m.runtime->suspend_for_graphics_loss();
  EXPECT_EQ(m.runtime->audio_pause_state(), 1);
  EXPECT_EQ(m.runtime->local_control_view()->pause, 1);
}

TEST(LocalMatchRuntime, TheMatchMenuPausesAndRestoresThePause) {
  RuntimeMatch m;
  ASSERT_TRUE(m.runtime->set_match_menu_open(true).has_value());
  // Opening the menu sets the same pause request that a player's own pause sets, which is why
  // closing it must know what was there before.
  EXPECT_TRUE(m.state().pacing.requested_pause);
  ASSERT_TRUE(m.runtime->set_match_menu_open(false).has_value());
  EXPECT_FALSE(m.state().pacing.requested_pause);
  // A pause requested before the menu opened stays after it closes.
  ASSERT_TRUE(m.runtime->submit_gameplay_action(GameplayAction{GameplayKind::kPause, 1}).has_value());
  ASSERT_TRUE(m.runtime->set_match_menu_open(true).has_value());
  ASSERT_TRUE(m.runtime->set_match_menu_open(false).has_value());
  // Closing puts back the value found on opening. Simply clearing the request would resume a match
  // that the player had paused.
  EXPECT_TRUE(m.state().pacing.requested_pause);
}

TEST(LocalMatchRuntime, AvailabilityAndOutcomeFollowTheMatchResult) {
  RuntimeMatch m;
  EXPECT_TRUE(m.runtime->draw_available());
  EXPECT_TRUE(m.runtime->sudden_death_available());
  EXPECT_EQ(m.runtime->match_outcome(), kUndecidedOutcome);
  ASSERT_TRUE(m.runtime->submit_gameplay_action(GameplayAction{GameplayKind::kDraw}).has_value());
  EXPECT_FALSE(m.runtime->draw_available());
  // The agreed draw is outcome 0, which differs from the undecided value, and it takes effect
  // without a step.
  EXPECT_EQ(m.runtime->match_outcome(), 0);
  // A match stopped by an error reports no outcome, even though the draw was already decided.
  m.state().pacing.stop_error = "stopped";
  EXPECT_EQ(m.runtime->match_outcome(), kUndecidedOutcome);
}

TEST(LocalMatchRuntime, TheReadyWeaponIsTheSelectedOneOnceItsSelectionIsNoLongerPending) {
  RuntimeMatch m;
  ASSERT_TRUE(m.runtime->submit_gameplay_action(GameplayAction{GameplayKind::kSelectWeapon, kGrenadeCode})
                  .has_value());
  EXPECT_TRUE(m.state().weapon_selected);
  // The selection is recorded at once, but its command still waits for a step. Until then no
  // weapon counts as ready.
  EXPECT_EQ(m.runtime->ready_weapon_slot(), std::nullopt);
  ASSERT_TRUE(run_match_step(m.state()).has_value());
  EXPECT_EQ(m.runtime->ready_weapon_slot(), kGrenadeCode);
  // A requested pause hides the ready weapon without touching the selection itself.
  m.state().pacing.requested_pause = true;
  EXPECT_EQ(m.runtime->ready_weapon_slot(), std::nullopt);
}

TEST(LocalMatchRuntime, MusicSlotAndTimeline) {
  RuntimeMatch m;
  m.runtime->install_music_track(MusicTrack{0, 3, 4});
  EXPECT_EQ(m.runtime->take_music_track(), (MusicTrack{0, 3, 4}));
  // Taking the track empties the slot, so the second call gets the empty tag and a track is handed
  // over once.
  EXPECT_EQ(m.runtime->take_music_track().tag, kEmptyMusicTag);
  ASSERT_TRUE(m.runtime->music_timeline().has_value());
  EXPECT_EQ(m.runtime->music_timeline()->tick, engine_next_tick(m.engine()));
  // The first turn's start asked the music to restart; the flag is taken once.
  EXPECT_TRUE(m.runtime->take_music_restart());
  EXPECT_FALSE(m.runtime->take_music_restart());
  EXPECT_TRUE(m.runtime->camera_command(kInertCameraCommand).has_value());
  EXPECT_EQ(m.runtime->send_chat("hello").error().message(), kOfflineChatText);
  EXPECT_TRUE(m.runtime->local_shortcuts_enabled());
}

TEST(LocalMatchRuntime, TheTeamHighlightLevel) {
  RuntimeMatch m;
  EXPECT_EQ(m.runtime->team_highlight_level(), 0u);
  m.runtime->set_team_highlight(true);
  // The level changes with the call itself; no step or frame has to run in between.
  EXPECT_EQ(m.runtime->team_highlight_level(), 65536u);
  m.runtime->set_team_highlight(false);
  EXPECT_EQ(m.runtime->team_highlight_level(), 0u);
}

// A clock that moves on by 3 ms every time it is read, as a slow frame does.
class SlowFrameClock final : public MonotonicClock {
 public:
  // The reading moves on before it is returned, so a fresh clock first answers 3 ms. The method is
  // const in the interface, hence the mutable field.
  [[nodiscard]] std::optional<Duration> now() const override {
    reading = saturating_add(reading, Duration::from_millis(3));
    return reading;
  }
  mutable Duration reading{};
};

TEST(LocalMatchRuntime, AFrameStepsFurtherOnlyWithinFourMillisecondsOfItsStart) {
  RuntimeMatch m;
  SlowFrameClock clock;
  m.state().services.clock = &clock;
  m.runtime->restart_presentation_clock(PresentationClockHandle{});
  RepaintDeadline deadline;
  // Cue events still waiting hold the steps back: the audio side drains them first.
  m.runtime->drain_cue_events([](const CueRecord&) {});
  // The jump comes after the clock restart and the drain, so that the whole 200 ms counts as time
  // passed since the last frame.
  clock.reading = saturating_add(clock.reading, Duration::from_millis(200));
  const std::uint64_t tick = engine_next_tick(m.engine());
  m.runtime->advance(deadline);
  // 200 ms earn ten ticks, but when the first step is done the frame is 6 ms old (two readings
  // later): the other nine wait for the next frames.
  EXPECT_EQ(engine_next_tick(m.engine()), tick + 1);
  // Ten ticks from 200 ms make 20 ms a tick, so one step leaves 180 ms in hand. The comparison is
  // "at least" because the clock's own readings add a few milliseconds.
  EXPECT_GE(m.state().pacing.running, Duration::from_millis(180));
}

}  // namespace
}  // namespace zk::runtime
