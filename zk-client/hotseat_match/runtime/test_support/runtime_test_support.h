// A running local match for the runtime's tests: a prepared match from the test kit, the production
// tick services over the tick test kit's stand-ins for game data, a fake clock,
// and recording doubles of the services the layers above the runtime provide (the drawing side of
// the presentation, the replay recorder, audio and its sound registry). Compiled once in the
// runtime's test-support library.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "pacing_doubles.h"
#include "zk/engine/match_engine.h"
#include "zk/masks/footprints.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/runtime/cue_queues.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_runtime_state.h"
#include "zk/tick_testkit/tick_doubles.h"

namespace zk::factory {
class EngineTickServices;
class EngineTurnSettlement;
}  // namespace zk::factory

namespace zk::runtime::testing {

inline constexpr std::uint8_t kBazookaCode = 1;
inline constexpr std::uint8_t kGrenadeCode = 5;
inline constexpr std::uint8_t kGirderWeaponCode = 27;
inline constexpr std::uint8_t kTeleportWeaponCode = 32;
// The Water sprite (wdrown.spr) of a drowning tumbet.
inline constexpr std::uint32_t kTestDrownSprite = 17;

class RecordingPresentation final : public MatchPresentation {
 public:
  void snap_to_current() override { ++snaps; }
  void update_team_drawing(const engine::MatchEngine&) override { ++team_updates; }
  void rebuild_rope_drawing(const engine::MatchEngine&) override { ++rope_rebuilds; }
  void note_first_input(Duration input, Duration) override { first_inputs.push_back(input); }

  int snaps = 0;
  int team_updates = 0;
  int rope_rebuilds = 0;
  std::vector<Duration> first_inputs{};
};

class RecordingRecorder final : public ReplayRecorder {
 public:
  void record_command(const AcceptedCommand& record) override { commands.push_back(record); }
  [[nodiscard]] std::uint64_t check_interval() const override { return interval; }
  [[nodiscard]] std::expected<std::vector<std::uint8_t>, base::TextError> project_runtime_state(
      const MatchRuntimeState& state) override {
    if (projection_failure) return std::unexpected(base::TextError(*projection_failure));
    return std::vector<std::uint8_t>{static_cast<std::uint8_t>(state.next_receipt & 0xFF)};
  }
  [[nodiscard]] std::expected<void, base::TextError> append_snapshot(std::uint64_t tick,
                                                                     std::vector<std::uint8_t>) override {
    if (append_refusal) return std::unexpected(base::TextError(*append_refusal));
    snapshot_ticks.push_back(tick);
    return {};
  }
  void note_incompatibility(std::string message) override { incompatibility = std::move(message); }

  std::uint64_t interval = 50;
  std::optional<std::string> projection_failure{};
  std::optional<std::string> append_refusal{};
  std::optional<std::string> incompatibility{};
  std::vector<AcceptedCommand> commands{};
  std::vector<std::uint64_t> snapshot_ticks{};
};

class RecordingAudio final : public MatchCueAudio {
 public:
  [[nodiscard]] EnvironmentAudioRecord commit_match_cues(const CueRecord& record) override {
    ++commits;
    cues += record.cues.size();
    return EnvironmentAudioRecord{record.serial, {}};
  }
  int commits = 0;
  std::size_t cues = 0;
};

class EverySound final : public CueSoundRegistry {
 public:
  [[nodiscard]] std::expected<std::uint64_t, base::TextError> resolve_sound_source(
      const CommonCue& cue) const override {
    return std::uint64_t{cue.sound};
  }
};

// A hotseat match of human teams behind a LocalMatchRuntime.
struct TestMatch {
  masks::MatchFootprints footprints{};
  tick_testkit::EverySprite sprites{};
  std::vector<engine::InventoryWeaponDescriptor> descriptors{};
  // The utilities' capability records and configuration words, as the match preparation gives the
  // turn cycle: without them a tumbet that holds Skip Go or Surrender fails its turn's end.
  std::vector<engine::WeaponCapability> capabilities{};
  std::vector<std::int32_t> weapon_words{};
  std::unique_ptr<factory::EngineTurnSettlement> turns{};
  std::unique_ptr<factory::EngineTickServices> tick_services{};
  FakeClock clock{};
  RecordingPresentation presentation{};
  RecordingRecorder recorder{};
  RecordingAudio audio{};
  EverySound sounds{};
  std::unique_ptr<LocalMatchRuntime> runtime{};

  explicit TestMatch(match_testkit::PreparedMatchRecipe recipe, bool with_recorder = true);
  ~TestMatch();

  [[nodiscard]] MatchRuntimeState& state() { return runtime->state(); }
  [[nodiscard]] engine::MatchEngine& engine() { return *runtime->state().engine; }
};

// Two human teams of `members` tumbets with Bazookas, Grenades, a Girder and a Teleport.
[[nodiscard]] match_testkit::PreparedMatchRecipe armed_recipe(std::size_t members = 2);

}  // namespace zk::runtime::testing
