// Shared by the shared replay tests: a setup record of their own (the network session's setup codec
// stands outside this library), a setup source that prepares the hotseat match of the preparation
// tests from the files the record names, and a match played on one prepared runtime and kept as a
// shared replay: its admitted inputs, the ticks it ran and the digest of its final state.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "preparation_fixture.h"
#include "zk/engine/match_engine.h"
#include "zk/network_replay/shared_replay_proof.h"
#include "zk/preparation/match_preparation.h"
#include "zk/replay/runtime_projection.h"
#include "zk/replay/runtime_recording.h"
#include "zk/replay/state_projection.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"

namespace zk::network_replay::test {

inline constexpr std::string_view kSetupTag = "test-setup\n";
inline constexpr std::string_view kMalformedSetupText = "The host sent a malformed Setup.";

// "test-setup\n" and one line per file: "game:" or "lib:" and the path. The landscape and the sprite
// archive are the first two game-data files.
inline std::vector<std::uint8_t> setup_record(const std::vector<SetupFile>& files) {
  std::string text(kSetupTag);
  for (const SetupFile& file : files) {
    text += file.root == SetupFile::Root::kGameData ? "game:" : "lib:";
    text += file.path + "\n";
  }
  return {text.begin(), text.end()};
}

inline std::vector<std::uint8_t> fixture_setup() {
  return setup_record({{SetupFile::Root::kGameData, std::string(testkit::kMatchLandscape)},
                       {SetupFile::Root::kGameData, std::string(testkit::kMatchSpriteArchive)}});
}

class FixtureSetupSource final : public SharedReplaySetupSource {
 public:
  [[nodiscard]] std::expected<std::vector<SetupFile>, std::string> decode_setup(
      std::span<const std::uint8_t> setup) const override {
    const std::string_view text(reinterpret_cast<const char*>(setup.data()), setup.size());
    if (!text.starts_with(kSetupTag)) return std::unexpected(std::string(kMalformedSetupText));
    std::vector<SetupFile> files;
    std::size_t at = kSetupTag.size();
    while (at < text.size()) {
      const std::size_t end = text.find('\n', at);
      if (end == std::string_view::npos) return std::unexpected(std::string(kMalformedSetupText));
      const std::string_view line = text.substr(at, end - at);
      if (line.starts_with("game:")) {
        files.push_back({SetupFile::Root::kGameData, std::string(line.substr(5))});
      } else if (line.starts_with("lib:")) {
        files.push_back({SetupFile::Root::kLibrary, std::string(line.substr(4))});
      } else {
        return std::unexpected(std::string(kMalformedSetupText));
      }
      at = end + 1;
    }
    return files;
  }

  [[nodiscard]] std::expected<std::unique_ptr<SharedReplayMatch>, std::string> build_match(
      std::span<const std::uint8_t> setup, const SharedReplayGameData& data) const override {
    std::expected<std::vector<SetupFile>, std::string> files = decode_setup(setup);
    if (!files) return std::unexpected(files.error());
    if (files->size() < 2) return std::unexpected(std::string("The setup names no landscape."));
    auto services = std::make_shared<preparation::test::ThreadNotingServices>();
    preparation::MatchPreparationInputs inputs;
    inputs.setup = start_order::test::valid_setup(2, 3, services->inner);
    inputs.setup_services = services;
    inputs.archives = resources::MatchResourceRequest{(*files)[0].path, (*files)[1].path};
    inputs.store = data.store;
    inputs.match_seed = 0x5EED;
    std::expected<preparation::PreparedLocalMatch, std::string> prepared =
        preparation::prepare_local_match(inputs);
    if (!prepared) return std::unexpected(std::move(prepared).error());
    return match_for_prepared(std::move(*prepared));
  }
};

inline SharedReplayGameData game_data_of(const preparation::test::PreparationFolder& folder) {
  return SharedReplayGameData{folder.folder.root(), folder.store, {}};
}

// The gameplay of one turn from the moment its owner may act, in ticks from then: choose the
// Grenade, aim up a while, charge and let go, then end the turn.
struct ScriptStep {
  std::uint64_t at;
  int kind;  // 0 select a weapon, 1 press, 2 release, 3 skip the turn
  std::uint8_t code;
};
inline constexpr std::uint8_t kFixtureGrenade = 5;
inline constexpr ScriptStep kSharedScript[] = {
    {10, 0, kFixtureGrenade}, {20, 1, 4}, {35, 2, 4}, {50, 1, 9}, {70, 2, 9}, {140, 3, 0},
};

struct PlayedShare {
  replay::SharedReplay shared;
  std::uint64_t admitted = 0;
};

// Plays `ticks` ticks on a match built from `data` with the script in its first turn, recording
// every admitted command, and keeps the result as a shared replay.
inline PlayedShare play_shared_match(const SharedReplaySetupSource& source, const SharedReplayGameData& data,
                                     std::uint64_t ticks) {
  PlayedShare out;
  out.shared.setup_bytes = fixture_setup();
  std::expected<std::unique_ptr<SharedReplayMatch>, std::string> built =
      source.build_match(out.shared.setup_bytes, data);
  EXPECT_TRUE(built.has_value()) << built.error();
  if (!built) return out;
  runtime::LocalMatchRuntime& rt = (*built)->runtime();
  runtime::MatchRuntimeState& state = rt.state();
  out.shared.header = replay::project_configuration_fields(*state.engine).value();
  // The recording's own snapshot grid is never reached after tick 0; a shared replay keeps none.
  auto recording = replay::RuntimeReplayRecording::create(out.shared.header, 1ULL << 40).value();
  state.services.recorder = recording.get();
  std::optional<std::uint64_t> turn_start;
  std::size_t next = 0;
  std::uint64_t ordinal = 0;
  for (std::uint64_t tick = 0; tick < ticks; ++tick) {
    const sim::TurnRecord& turn = state.engine->turn;
    if (!turn_start && turn.owner_present != 0 && turn.phase == sim::TurnPhase::Active) turn_start = tick;
    while (turn_start && next < std::size(kSharedScript) && tick >= *turn_start + kSharedScript[next].at) {
      const ScriptStep& s = kSharedScript[next++];
      const std::optional<runtime::LocalControlView> view = rt.local_control_view();
      if (!view) continue;
      if (s.kind == 0) {
        static_cast<void>(
            rt.submit_gameplay_action(runtime::GameplayAction{runtime::GameplayKind::kSelectWeapon, s.code}));
      } else if (s.kind == 3) {
        static_cast<void>(
            rt.submit_gameplay_action(runtime::GameplayAction{runtime::GameplayKind::kSkipTurn, 0}));
      } else {
        const auto sub = s.kind == 1 ? runtime::ControlSubKind::kPress : runtime::ControlSubKind::kRelease;
        static_cast<void>(rt.submit_control_input(runtime::ControlInput{
            view->tick, view->epoch, ++ordinal, static_cast<std::uint8_t>(sub), s.code}));
      }
    }
    std::expected<void, base::TextError> stepped = runtime::run_match_step(state);
    EXPECT_TRUE(stepped.has_value()) << stepped.error().message();
    if (!stepped) return out;
  }
  EXPECT_FALSE(recording->refusal().has_value()) << *recording->refusal();
  out.shared.replay = recording->replay();
  out.shared.replay.snapshots.clear();
  out.admitted = out.shared.replay.commands.size();
  out.shared.result_tick = ticks;
  out.shared.result_digest = replay::runtime_projection_digest(out.shared.header, ticks, state).value();
  state.services.recorder = nullptr;
  return out;
}

inline constexpr std::uint64_t kProofTicks = 400;

// The match played once per test binary on a game folder of its own.
inline const PlayedShare& played() {
  static const PlayedShare share = [] {
    const preparation::test::PreparationFolder folder;
    const FixtureSetupSource source;
    return play_shared_match(source, game_data_of(folder), kProofTicks);
  }();
  return share;
}

}  // namespace zk::network_replay::test
