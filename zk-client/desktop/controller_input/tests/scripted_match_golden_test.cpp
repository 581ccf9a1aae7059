// A hotseat match of two one-tumbet teams played to its end from scripted input events alone: key
// presses and releases of the UI library and controller button and stick events, given frame by
// frame to the in-match desktop input dispatch, which maps them through the default bindings and
// submits them to the local runtime, against a fake 60 Hz clock. The first team plays from the
// keyboard, the second from the controller, and each of them walks, jumps, aims, swings on the ninja
// rope, takes the Teleport and ends its turns:
// 1. keys: the Next weapon key picks the rope, the aiming keys aim it at the landscape, the fire key
//    fires it, the tumbet hangs and climbs, lets go, walks, jumps and ends the turn;
// 2. controller: the stick walks and aims, the shoulder button picks the Teleport, its target is
//    chosen as the match view's pointer click chooses it, the fire trigger takes the tumbet there,
//    South jumps and North ends the turn;
// 3. keys: the Teleport, picked, targeted and fired from the keyboard;
// 4. controller: the rope, picked with the shoulder button, aimed with the stick, fired with the
//    trigger, climbed with the stick and let go with the trigger;
// 5. keys: the Grenade, aimed all the way down and thrown at the tumbet's feet, where it loses the
//    first team's last tumbet.
// The outcome, the surviving health and the carried weapons are read through the runtime's answers,
// and the engine's digest at the end must match the committed value in every build type. A second
// test pauses the match from the keyboard and types a word into the paused match.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "match_input_fakes.h"
#include "zk/controller_input/gameplay_controls.h"
#include "zk/controller_input/gameplay_input.h"
#include "zk/controller_input/input_dispatch.h"
#include "zk/engine/match_engine.h"
#include "zk/factory/tick_services.h"
#include "zk/factory/turn_services.h"
#include "zk/masks/footprints.h"
#include "zk/match_testkit/aim_search.h"
#include "zk/match_testkit/engine_digest.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/runtime/command_admission.h"
#include "zk/runtime/cue_queues.h"
#include "zk/runtime/frame_pacing.h"
#include "zk/runtime/gameplay_routing.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_runtime_state.h"
#include "zk/runtime/match_step.h"
#include "zk/runtime/monotonic_clock.h"
#include "zk/runtime/repaint_deadline.h"
#include "zk/runtime/round_outcome.h"
#include "zk/tick_testkit/tick_doubles.h"
#include "zk/ui/input.h"
#include "zk/ui/ui_context.h"

namespace zk::controller_input {
namespace {

using runtime::Duration;
using ui::Key;

constexpr std::uint64_t kScriptedMatchDigest = 0xf9650c552dec0a76ull;
constexpr Duration kScriptedFrame{0, 16'666'667};
constexpr int kScriptedFrameLimit = 12'000;
constexpr std::uint8_t kScriptedBazooka = 1;
constexpr std::uint8_t kScriptedGrenade = 5;
constexpr std::uint8_t kScriptedRope = 29;
constexpr std::uint8_t kScriptedTeleport = 32;
constexpr std::uint64_t kScriptedFirstTeam = 0x7100;
constexpr std::uint64_t kScriptedPad = 7;
constexpr std::int32_t kScriptedRopeNearest = 40;
// Frames a pick step keeps stepping through the weapons before it gives up.
constexpr std::uint64_t kScriptedPickFrames = 80;
constexpr std::int32_t kScriptedAimStep = 512;

// The services above the runtime that a headless match needs, each doing nothing of its own.
class ScriptedPresentation final : public runtime::MatchPresentation {
 public:
  void snap_to_current() override {}
  void update_team_drawing(const engine::MatchEngine&) override {}
  void rebuild_rope_drawing(const engine::MatchEngine&) override {}
  void note_first_input(Duration, Duration) override {}
};

class ScriptedAudio final : public runtime::MatchCueAudio {
 public:
  [[nodiscard]] runtime::EnvironmentAudioRecord commit_match_cues(const runtime::CueRecord& record) override {
    return runtime::EnvironmentAudioRecord{record.serial, {}};
  }
};

class ScriptedSounds final : public runtime::CueSoundRegistry {
 public:
  [[nodiscard]] std::expected<std::uint64_t, base::TextError> resolve_sound_source(
      const runtime::CommonCue& cue) const override {
    return std::uint64_t{cue.sound};
  }
};

class ScriptedClock final : public runtime::MonotonicClock {
 public:
  [[nodiscard]] std::optional<Duration> now() const override { return reading_; }
  void advance(Duration by) { reading_ = runtime::saturating_add(reading_, by); }

 private:
  Duration reading_{};
};

// The controller service of the scripted match: it hands out the frame's controller events and
// does not move the interface's navigation, which the match page does not use.
class ScriptedPads final : public ControllerService {
 public:
  std::vector<ControllerEvent> next{};
  [[nodiscard]] std::vector<ControllerEvent> poll(bool /*window_active*/) override {
    return std::exchange(next, {});
  }
  [[nodiscard]] std::uint8_t family(std::uint64_t /*controller*/) const override { return 0; }
  void update_navigation(NavigationInput& /*navigation*/, const ControllerEvent& /*event*/,
                         bool /*window_active*/) override {}
};

// The local runtime as the dispatch reaches it, keeping the refusals of what the dispatch submits.
class ScriptedRuntimeGate final : public runtime::MatchRuntime {
 public:
  explicit ScriptedRuntimeGate(runtime::LocalMatchRuntime& inner) : inner_(inner) {}
  std::vector<std::string> refusals{};

  [[nodiscard]] std::optional<runtime::LocalControlView> local_control_view() const override {
    return inner_.local_control_view();
  }
  [[nodiscard]] std::expected<void, base::TextError> submit_control_input(
      const runtime::ControlInput& input) override {
    auto submitted = inner_.submit_control_input(input);
    if (!submitted) refusals.push_back(submitted.error().message());
    return submitted;
  }
  [[nodiscard]] std::expected<void, base::TextError> submit_gameplay_action(
      const runtime::GameplayAction& action) override {
    return inner_.submit_gameplay_action(action);
  }
  [[nodiscard]] bool local_shortcuts_enabled() const override { return inner_.local_shortcuts_enabled(); }
  [[nodiscard]] bool direction_prompt_due() const override { return inner_.direction_prompt_due(); }
  [[nodiscard]] std::optional<std::uint8_t> ready_weapon_slot() const override {
    return inner_.ready_weapon_slot();
  }
  [[nodiscard]] std::expected<void, base::TextError> camera_command(std::uint8_t code) override {
    return inner_.camera_command(code);
  }
  [[nodiscard]] bool is_network_match() const override { return inner_.is_network_match(); }

 private:
  runtime::LocalMatchRuntime& inner_;
};

// One step of a turn's script, by the ticks since the turn's owner took over.
struct ScriptedStep {
  enum class Kind : std::uint8_t {
    kKey,
    kPadButton,
    kPadAxis,
    kPickWeapon,
    kTeleportTarget,
    kAimAtLandscape
  };
  std::uint64_t tick = 0;
  Kind kind = Kind::kKey;
  Key key = Key::Escape;
  bool pressed = false;
  std::uint8_t code = 0;  // controller button, axis, or the weapon to pick
  float axis = 0.0F;
};

ScriptedStep key_step(std::uint64_t tick, Key key, bool pressed) {
  return ScriptedStep{tick, ScriptedStep::Kind::kKey, key, pressed, 0, 0.0F};
}
ScriptedStep pad_step(std::uint64_t tick, std::uint8_t button, bool pressed) {
  return ScriptedStep{tick, ScriptedStep::Kind::kPadButton, Key::Escape, pressed, button, 0.0F};
}
ScriptedStep axis_step(std::uint64_t tick, std::uint8_t axis, float value) {
  return ScriptedStep{tick, ScriptedStep::Kind::kPadAxis, Key::Escape, false, axis, value};
}
// Steps to the next offered weapon (the key or the button of Next weapon, by the turn's device)
// until `code` is selected.
ScriptedStep pick_step(std::uint64_t tick, std::uint8_t code) {
  return ScriptedStep{tick, ScriptedStep::Kind::kPickWeapon, Key::Escape, false, code, 0.0F};
}
// Holds the aiming keys, or the stick up or down, until the aim meets the landscape at least
// kScriptedRopeNearest pixels away.
ScriptedStep aim_step(std::uint64_t tick) {
  return ScriptedStep{tick, ScriptedStep::Kind::kAimAtLandscape, Key::Escape, false, 0, 0.0F};
}

constexpr std::uint8_t kPadSouth = 2;
constexpr float kStickPushed = 0.9F;
constexpr float kStickCentred = 0.0F;
constexpr std::uint8_t kPadNorth = 6;
constexpr std::uint8_t kPadRightShoulder = 9;
constexpr std::uint8_t kPadRightTrigger = 11;

// The scripted turns: the device that plays them and their steps.
struct ScriptedTurn {
  bool pad = false;
  std::vector<ScriptedStep> steps{};
};

// Turn 1, keys: pick the rope, aim it at the landscape, fire it, hang and climb, let go (the classic
// fire key jumps off the rope), walk, jump, end the turn.
const ScriptedTurn& rope_turn() {
  static const ScriptedTurn turn{false,
                                 {
                                     pick_step(30, kScriptedRope),
                                     aim_step(60),
                                     key_step(200, Key::Space, true),
                                     key_step(202, Key::Space, false),
                                     key_step(260, Key::ArrowUp, true),
                                     key_step(270, Key::ArrowUp, false),
                                     key_step(300, Key::Space, true),
                                     key_step(302, Key::Space, false),
                                     key_step(400, Key::ArrowLeft, true),
                                     key_step(430, Key::ArrowLeft, false),
                                     key_step(460, Key::W, true),
                                     key_step(462, Key::W, false),
                                     key_step(560, Key::X, true),
                                     key_step(562, Key::X, false),
                                 }};
  return turn;
}

// Turn 2, controller: walk right with the stick, aim up with it, pick the Teleport, choose its
// target, go, jump, end the turn.
const ScriptedTurn& teleport_turn() {
  static const ScriptedTurn turn{true,
                                 {
                                     axis_step(30, kHorizontalAxis, kStickPushed),
                                     axis_step(50, kHorizontalAxis, kStickCentred),
                                     axis_step(55, kVerticalAxis, kStickPushed),
                                     axis_step(65, kVerticalAxis, kStickCentred),
                                     pick_step(70, kScriptedTeleport),
                                     ScriptedStep{110, ScriptedStep::Kind::kTeleportTarget},
                                     pad_step(120, kPadRightTrigger, true),
                                     pad_step(150, kPadRightTrigger, false),
                                     pad_step(250, kPadSouth, true),
                                     pad_step(252, kPadSouth, false),
                                     pad_step(400, kPadNorth, true),
                                     pad_step(402, kPadNorth, false),
                                 }};
  return turn;
}

// Turn 3, keys: pick the Teleport, choose its target, go, end the turn.
const ScriptedTurn& key_teleport_turn() {
  static const ScriptedTurn turn{false,
                                 {
                                     pick_step(30, kScriptedTeleport),
                                     ScriptedStep{80, ScriptedStep::Kind::kTeleportTarget},
                                     key_step(90, Key::Space, true),
                                     key_step(92, Key::Space, false),
                                     key_step(300, Key::X, true),
                                     key_step(302, Key::X, false),
                                 }};
  return turn;
}

// Turn 4, controller: pick the rope, aim it with the stick, fire it, hang and climb with the stick,
// let go with the fire trigger, end the turn.
const ScriptedTurn& pad_rope_turn() {
  static const ScriptedTurn turn{true,
                                 {
                                     pick_step(30, kScriptedRope),
                                     aim_step(60),
                                     pad_step(200, kPadRightTrigger, true),
                                     pad_step(202, kPadRightTrigger, false),
                                     axis_step(260, kVerticalAxis, kStickPushed),
                                     axis_step(270, kVerticalAxis, kStickCentred),
                                     pad_step(300, kPadRightTrigger, true),
                                     pad_step(302, kPadRightTrigger, false),
                                     pad_step(480, kPadNorth, true),
                                     pad_step(482, kPadNorth, false),
                                 }};
  return turn;
}

// Turn 5, keys: pick the Grenade, aim it all the way down and throw it at the tumbet's feet.
const ScriptedTurn& closing_turn() {
  static const ScriptedTurn turn{false,
                                 {
                                     pick_step(30, kScriptedGrenade),
                                     key_step(120, Key::ArrowDown, true),
                                     key_step(280, Key::ArrowDown, false),
                                     key_step(290, Key::Space, true),
                                     key_step(292, Key::Space, false),
                                 }};
  return turn;
}

const ScriptedTurn& scripted_turn(int index) {
  switch (index) {
    case 0:
      return rope_turn();
    case 1:
      return teleport_turn();
    case 2:
      return key_teleport_turn();
    case 3:
      return pad_rope_turn();
    default:
      return closing_turn();
  }
}

struct ScriptedRun {
  std::vector<std::uint64_t> digests{};  // every 200 frames and the last
  std::vector<std::string> refusals{};
  std::vector<std::string> trace{};
  std::optional<std::string> stop{};
  int turns = 0;
  std::uint64_t ticks = 0;
  std::shared_ptr<const runtime::RoundOutcome> outcome{};
  std::shared_ptr<const runtime::SurvivingHealth> health{};
  std::shared_ptr<const runtime::InventoryCarryover> carried{};
  std::vector<std::int32_t> engine_health{};  // each tumbet's health in the engine at the end
  std::vector<int> hung{};                    // the turns in which the turn's tumbet hung from the rope
  std::vector<int> teleported{};  // the turns in which the turn's tumbet was taken by the Teleport
};

// The headless match with its input mapping: the UI events and controller events of each frame go
// through the default bindings, and the stamped control inputs go to the runtime.
class ScriptedMatch {
 public:
  ScriptedMatch() {
    footprints_ = tick_testkit::tumbet_footprints();
    match_testkit::PreparedMatchRecipe recipe;
    recipe.teams = {{10}, {100}};
    recipe.starting_inventory[kScriptedBazooka] = 2;
    recipe.starting_inventory[kScriptedGrenade] = 1;
    recipe.starting_inventory[kScriptedRope] = 2;
    recipe.starting_inventory[kScriptedTeleport] = 1;
    auto prepared = match_testkit::build_prepared_match(recipe);
    ZK_CHECK(prepared.has_value(), "scripted match recipe");
    prepared->configuration.initial_delay = {};
    runtime::MatchRuntimeState state;
    state.engine = engine::build_match_engine(std::move(*prepared));
    for (std::size_t t = 0; t < state.engine->configuration.teams.size(); ++t)
      state.engine->configuration.teams[t].app_id = kScriptedFirstTeam + t;
    descriptors_ = factory::configured_weapon_descriptors(state.engine->configuration);
    factory::TurnServiceParts parts;
    parts.sprites = &sprites_;
    parts.weapons.descriptors = descriptors_;
    turns_ = std::make_unique<factory::EngineTurnSettlement>(parts);
    tick_ = std::make_unique<factory::EngineTickServices>(footprints_, sprites_, *turns_);
    state.services.tick = tick_.get();
    state.services.clock = &clock_;
    state.services.presentation = &presentation_;
    state.services.recorder = nullptr;
    state.services.audio = &audio_;
    state.services.sounds = &sounds_;
    runtime_ = std::make_unique<runtime::LocalMatchRuntime>(std::move(state));
    runtime_->restart_presentation_clock(runtime::PresentationClockHandle{});
    // The desktop shows the match page in immersive mode with the default controls.
    gate_ = std::make_unique<ScriptedRuntimeGate>(*runtime_);
    desktop_.runtime = gate_.get();
    desktop_.page.applied = modern_preset();
    desktop_.page.working = modern_preset();
    auto pads = std::make_unique<ScriptedPads>();
    pads_ = pads.get();
    desktop_.fields.controller = std::move(pads);
  }

  [[nodiscard]] engine::MatchEngine& engine() { return *runtime_->state().engine; }
  [[nodiscard]] runtime::LocalMatchRuntime& runtime() { return *runtime_; }

  // One frame: the frame's events and controller events through the in-match dispatch, then the
  // runtime's advance.
  // Returns the events that stayed for the interface.
  std::vector<ui::InputEvent> frame(std::vector<ui::InputEvent> events, std::vector<ControllerEvent> pads,
                                    ScriptedRun& run) {
    pads_->next = std::move(pads);
    ui::FrameInput input;
    input.events = std::move(events);
    dispatch_desktop_input(desktop_, context_, input);
    for (std::string& refusal : gate_->refusals) run.refusals.push_back(std::move(refusal));
    gate_->refusals.clear();
    clock_.advance(kScriptedFrame);
    runtime_->advance(deadline_);
    runtime_->drain_cue_events([](const runtime::CueRecord&) {});
    runtime_->drain_environment_audio([](std::span<const bool>, const runtime::EnvironmentAudioRecord&) {});
    return std::move(input.events);
  }

  [[nodiscard]] testing::FakeMatchInputDesktop& desktop() { return desktop_; }

  // The turn tumbet's aim, or none between turns.
  [[nodiscard]] std::optional<std::int32_t> aim() {
    const std::optional<std::uint64_t> slot = runtime::active_slot(engine());
    if (!slot) return std::nullopt;
    return engine().inventory.actor_controls[*slot].shooting.aim;
  }

  // The aim at which the rope meets the landscape, or none.
  [[nodiscard]] std::optional<std::int32_t> rope_aim() {
    const std::optional<std::uint64_t> slot = runtime::active_slot(engine());
    if (!slot) return std::nullopt;
    return match_testkit::aim_at_landscape(engine(), *slot, kScriptedRopeNearest);
  }

  // The weapon the turn's tumbet has selected, or 0.
  [[nodiscard]] std::uint8_t selected_code() {
    const std::optional<std::uint64_t> slot = runtime::active_slot(engine());
    if (!slot) return 0;
    const engine::ActorControls& c = engine().inventory.actor_controls[*slot];
    if (c.selection_present == 0) return 0;
    return engine().configuration.weapons[c.selected_weapon].id;
  }

  // The first free point of the landscape at least 150 pixels from the turn's tumbet that the
  // runtime admits as a target, chosen as the match view's pointer click would choose it.
  [[nodiscard]] std::optional<runtime::TargetChoice> teleport_target() {
    const std::optional<std::uint64_t> slot = runtime::active_slot(engine());
    if (!slot) return std::nullopt;
    const std::int32_t from = engine().actors[*slot].movement.x;
    for (std::int32_t x = 100; x < 1800; x += 50) {
      for (std::int32_t y = 20; y < 600; y += 20) {
        const runtime::TargetChoice t{runtime::engine_next_tick(engine()),
                                      runtime_->state().epoch,
                                      engine().turn.owner_team,
                                      engine().turn.owner_member,
                                      x << 16,
                                      y << 16};
        const std::int32_t away = (x << 16) - from;
        if ((away > (150 << 16) || away < -(150 << 16)) &&
            runtime::validate_target_choice(runtime_->state(), t))
          return t;
      }
    }
    return std::nullopt;
  }

 private:
  masks::MatchFootprints footprints_{};
  tick_testkit::EverySprite sprites_{};
  std::vector<engine::InventoryWeaponDescriptor> descriptors_{};
  std::unique_ptr<factory::EngineTurnSettlement> turns_{};
  std::unique_ptr<factory::EngineTickServices> tick_{};
  ScriptedClock clock_{};
  ScriptedPresentation presentation_{};
  ScriptedAudio audio_{};
  ScriptedSounds sounds_{};
  std::unique_ptr<runtime::LocalMatchRuntime> runtime_{};
  runtime::RepaintDeadline deadline_{};
  std::unique_ptr<ScriptedRuntimeGate> gate_{};
  ScriptedPads* pads_ = nullptr;
  ui::UiContext context_{};
  testing::FakeMatchInputDesktop desktop_{};
};

void play_scripted_match(ScriptedRun& run) {
  ScriptedMatch match;
  std::optional<std::uint64_t> epoch;
  std::uint64_t owner_tick = 0;
  std::size_t next = 0;
  const ScriptedTurn* script = nullptr;
  std::uint64_t pick_frames = 0;
  std::optional<std::int32_t> rope_aim;
  std::optional<Key> aim_key;
  std::optional<float> aim_stick;
  for (int frame = 0; frame < kScriptedFrameLimit; ++frame) {
    engine::MatchEngine& engine = match.engine();
    if (engine.turn.phase == sim::TurnPhase::MatchOver) break;
    std::vector<ui::InputEvent> events;
    std::vector<ControllerEvent> pads;
    const std::optional<runtime::LocalControlView> view = match.runtime().local_control_view();
    const bool owned = view && engine.turn.owner_present != 0 && engine.turn.phase == sim::TurnPhase::Active;
    if (owned && epoch != view->epoch) {
      epoch = view->epoch;
      owner_tick = view->tick;
      next = 0;
      script = &scripted_turn(run.turns);
      ++run.turns;
      run.trace.push_back("turn " + std::to_string(run.turns) + " team " +
                          std::to_string(engine.turn.owner_team));
    }
    while (owned && script && next < script->steps.size() &&
           view->tick - owner_tick >= script->steps[next].tick) {
      const ScriptedStep& s = script->steps[next];
      bool done = true;
      switch (s.kind) {
        case ScriptedStep::Kind::kKey:
          events.push_back(ui::InputEvent::key_event(s.key, s.pressed));
          break;
        case ScriptedStep::Kind::kPadButton:
          pads.push_back(
              ControllerEvent{ControllerEventKind::kButton, s.code, s.pressed, 0.0F, kScriptedPad});
          break;
        case ScriptedStep::Kind::kPadAxis:
          pads.push_back(ControllerEvent{ControllerEventKind::kAxis, s.code, false, s.axis, kScriptedPad});
          break;
        case ScriptedStep::Kind::kPickWeapon:
          // One step of Next weapon every fourth frame, from the keyboard or the controller as the
          // turn is played, until the wanted weapon is the selected one.
          if (match.selected_code() != s.code && pick_frames < kScriptedPickFrames) {
            done = false;
            if (pick_frames++ % 4 == 0) {
              if (script->pad) {
                pads.push_back(ControllerEvent{ControllerEventKind::kButton, kPadRightShoulder, true, 0.0F,
                                               kScriptedPad});
                pads.push_back(ControllerEvent{ControllerEventKind::kButton, kPadRightShoulder, false, 0.0F,
                                               kScriptedPad});
              } else {
                events.push_back(ui::InputEvent::key_event(Key::E, true));
                events.push_back(ui::InputEvent::key_event(Key::E, false));
              }
            }
          } else {
            run.trace.push_back("picked " + std::to_string(match.selected_code()) + " after " +
                                std::to_string(pick_frames));
            pick_frames = 0;
          }
          break;
        case ScriptedStep::Kind::kAimAtLandscape: {
          // The aiming key is held until the aim is within one step of the wanted one.
          if (!rope_aim) rope_aim = match.rope_aim();
          const std::optional<std::int32_t> now = match.aim();
          if (!rope_aim || !now) {
            run.refusals.push_back("no rope aim");
            break;
          }
          const bool up = *now < *rope_aim;
          const bool aimed = *now > *rope_aim - kScriptedAimStep && *now < *rope_aim + kScriptedAimStep;
          if (script->pad) {
            // The stick held up or down, centred once the aim is there.
            const float wanted = aimed ? kStickCentred : up ? kStickPushed : -kStickPushed;
            if (aim_stick != wanted)
              pads.push_back(
                  ControllerEvent{ControllerEventKind::kAxis, kVerticalAxis, false, wanted, kScriptedPad});
            aim_stick = wanted;
          } else {
            const Key wanted = up ? Key::ArrowUp : Key::ArrowDown;
            if (aimed && aim_key) events.push_back(ui::InputEvent::key_event(*aim_key, false));
            if (!aimed && aim_key != wanted) {
              if (aim_key) events.push_back(ui::InputEvent::key_event(*aim_key, false));
              events.push_back(ui::InputEvent::key_event(wanted, true));
              aim_key = wanted;
            }
            if (aimed) aim_key.reset();
          }
          if (aimed) {
            aim_stick.reset();
            run.trace.push_back("aimed " + std::to_string(*now) + " for " + std::to_string(*rope_aim));
            rope_aim.reset();
            break;
          }
          done = false;
          break;
        }
        case ScriptedStep::Kind::kTeleportTarget: {
          const std::optional<runtime::TargetChoice> target = match.teleport_target();
          if (!target) {
            run.refusals.push_back("no teleport target");
            break;
          }
          runtime::GameplayAction action{runtime::GameplayKind::kChooseTarget};
          action.target = *target;
          const auto chosen = match.runtime().submit_gameplay_action(action);
          if (!chosen) run.refusals.push_back(chosen.error().message());
          break;
        }
      }
      if (!done) break;
      ++next;
    }
    if (std::getenv("ZK_SCRIPT_TRACE") && owned && script && frame % 10 == 0) {
      const std::optional<std::uint64_t> slot = runtime::active_slot(engine);
      run.trace.push_back(
          "  t+" + std::to_string(view->tick - owner_tick) + " next " + std::to_string(next) + " sel " +
          std::to_string(match.selected_code()) + " mode " +
          (slot ? std::to_string(sim::mode_code(engine.actors[*slot].movement.mode)) : "-") + " x " +
          (slot ? std::to_string(engine.actors[*slot].movement.x >> 16) : "-") + " aim " +
          (slot ? std::to_string(engine.inventory.actor_controls[*slot].shooting.aim) : "-") + " phase " +
          (slot ? std::to_string(
                      static_cast<std::uint32_t>(engine.actors[*slot].movement.provider.current.phase))
                : "-") +
          " hp " + std::to_string(engine.actors[0].health.record.health) + "/" +
          std::to_string(engine.actors[8].health.record.health));
    }
    (void)match.frame(events, pads, run);
    if (match.runtime().state().pacing.stop_error) {
      run.stop = match.runtime().state().pacing.stop_error;
      break;
    }
    if (const std::optional<std::uint64_t> slot = runtime::active_slot(match.engine())) {
      const sim::MovementMode mode = match.engine().actors[*slot].movement.mode;
      const auto note = [&run](std::vector<int>& turns) {
        if (std::ranges::find(turns, run.turns) == turns.end()) turns.push_back(run.turns);
      };
      if (mode == sim::MovementMode::kMobilityPose) note(run.hung);
      if (mode == sim::MovementMode::kToolInstalled) note(run.teleported);
    }
    if (frame % 200 == 199) run.digests.push_back(match_testkit::engine_digest(match.engine()).whole);
  }
  run.digests.push_back(match_testkit::engine_digest(match.engine()).whole);
  run.ticks = runtime::engine_next_tick(match.engine());
  run.outcome = match.runtime().winning_team();
  run.health = match.runtime().surviving_health();
  run.carried = match.runtime().inventory_carryover();
  for (std::size_t team = 0; team < 2; ++team) {
    const sim::MatchActorSlot& slot = match.engine().actors[team * 8];
    run.engine_health.push_back(slot.health.bound != 0 ? slot.health.record.health : 0);
  }
}

TEST(ScriptedInputGolden, TwoTeamsPlayedFromKeysAndControllerToAWin) {
  ScriptedRun first;
  ASSERT_NO_FATAL_FAILURE(play_scripted_match(first));
  std::string trace;
  for (const std::string& line : first.trace) trace += line + "\n";
  for (const std::string& line : first.refusals) trace += "refused: " + line + "\n";
  ASSERT_FALSE(first.stop.has_value()) << *first.stop;
  EXPECT_EQ(first.turns, 5) << trace;
  EXPECT_TRUE(first.refusals.empty()) << trace;

  // The second team won: its identity, its name in the sentence and the tick of the answer.
  ASSERT_NE(first.outcome, nullptr) << trace;
  EXPECT_EQ(first.outcome->kind, runtime::OutcomeKind::kWin) << trace;
  EXPECT_EQ(first.outcome->winning_team, kScriptedFirstTeam + 1);
  EXPECT_TRUE(first.outcome->sentence.ends_with(" wins.")) << first.outcome->sentence;
  EXPECT_EQ(first.outcome->next_tick, first.ticks);

  // One entry per tumbet: the first team's lost tumbet counts 0, the winner keeps what it had.
  ASSERT_NE(first.health, nullptr);
  EXPECT_EQ(first.health->entries, (std::vector<runtime::HealthEntry>{
                                       {kScriptedFirstTeam, 0, 1},
                                       {kScriptedFirstTeam + 1, first.engine_health[1], 1},
                                   }));
  EXPECT_GT(first.engine_health[1], 0);

  // The carried weapons are the starting stock less what each team spent: each team spent the rope
  // that hooked and its Teleport, and the first team the Grenade it threw at its feet.
  ASSERT_NE(first.carried, nullptr);
  ASSERT_EQ(first.carried->entries.size(), 2u);
  const runtime::CarryoverEntry& loser = first.carried->entries[0];
  const runtime::CarryoverEntry& winner = first.carried->entries[1];
  EXPECT_EQ(loser.team, kScriptedFirstTeam);
  EXPECT_EQ(winner.team, kScriptedFirstTeam + 1);
  EXPECT_EQ(loser.weapons[kScriptedBazooka], 2);
  EXPECT_EQ(winner.weapons[kScriptedBazooka], 2);
  EXPECT_EQ(loser.weapons[kScriptedTeleport], 0);
  EXPECT_EQ(winner.weapons[kScriptedTeleport], 0);
  EXPECT_EQ(first.teleported, (std::vector<int>{2, 3})) << trace;
  EXPECT_EQ(winner.weapons[kScriptedRope], 1);
  EXPECT_EQ(first.hung, (std::vector<int>{1, 4})) << trace;
  EXPECT_EQ(loser.weapons[kScriptedRope], 1);
  EXPECT_EQ(loser.weapons[kScriptedGrenade], 0);
  EXPECT_EQ(winner.weapons[kScriptedGrenade], 1);

  // The same script plays the same match.
  ScriptedRun second;
  ASSERT_NO_FATAL_FAILURE(play_scripted_match(second));
  EXPECT_EQ(first.digests, second.digests);
  EXPECT_EQ(first.digests.back(), kScriptedMatchDigest)
      << std::hex << "0x" << first.digests.back() << std::dec << " ticks " << first.ticks << "\n"
      << trace;
}

// The Teleport fired from the controller's fire button after a walk and the choice of its target
// takes the tumbet away and spends the Teleport: its departure pose plays from its own start, not
// behind the idle pose the walk left barely begun. Setting ZK_SCRIPT_TRACE prints the turn's modes
// and phases.
TEST(ScriptedInput, TheControllerFireButtonTakesTheTeleport) {
  ScriptedRun run;
  ASSERT_NO_FATAL_FAILURE(play_scripted_match(run));
  std::string trace;
  for (const std::string& line : run.trace) trace += line + "\n";
  EXPECT_FALSE(run.teleported.empty()) << trace;
  EXPECT_EQ(run.teleported.front(), 2) << trace;
  ASSERT_NE(run.carried, nullptr) << trace;
  ASSERT_EQ(run.carried->entries.size(), 2u);
  EXPECT_EQ(run.carried->entries[1].weapons[kScriptedTeleport], 0);
}

// Pause pressed on the keyboard pauses the match at once; a word typed into the paused match is
// recognised, handed to the match and refused there, and the refusal becomes the desktop's last
// gameplay outcome. While the word is typed its letters do not reach the match's controls.
TEST(ScriptedInput, APausedMatchRefusesATypedWord) {
  ScriptedMatch match;
  ScriptedRun run;
  testing::FakeMatchInputDesktop& desktop = match.desktop();
  const std::vector<std::uint8_t> word{'*', '*', 'z', 'k'};
  sim::CheatWordHashes words{};
  words[0] = sim::cheat_word_hash(word);
  desktop.fields.recogniser.words = words;
  const auto owned = [&] {
    return match.engine().turn.owner_present != 0 && match.engine().turn.phase == sim::TurnPhase::Active;
  };
  for (int f = 0; f < 600 && !owned(); ++f) (void)match.frame({}, {}, run);
  ASSERT_TRUE(owned());
  (void)match.frame({}, {}, run);

  (void)match.frame({ui::InputEvent::key_event(Key::P, true), ui::InputEvent::key_event(Key::P, false)}, {},
                    run);
  const std::optional<runtime::LocalControlView> paused = match.runtime().local_control_view();
  ASSERT_TRUE(paused.has_value());
  EXPECT_EQ(paused->pause, 1);

  const std::vector<ui::InputEvent> stayed =
      match.frame({ui::InputEvent::text_event("**"), ui::InputEvent::key_event(Key::Z, true),
                   ui::InputEvent::text_event("z"), ui::InputEvent::key_event(Key::K, true),
                   ui::InputEvent::text_event("k"), ui::InputEvent::key_event(Key::Backspace, true)},
                  {}, run);
  EXPECT_EQ(desktop.outcome, runtime::kPausedText);
  EXPECT_EQ(desktop.music_steps, 1);
  EXPECT_TRUE(std::ranges::none_of(stayed, [](const ui::InputEvent& e) {
    return e.kind == ui::EventKind::Key && (e.key == Key::Z || e.key == Key::K);
  }));
  EXPECT_TRUE(run.refusals.empty());
}

}  // namespace
}  // namespace zk::controller_input
