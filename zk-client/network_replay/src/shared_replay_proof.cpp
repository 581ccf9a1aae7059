// The setup's file check, the runtime over a prepared match, and the tick-by-tick proof.
#include "zk/network_replay/shared_replay_proof.h"

#include <fmt/core.h>
#include <filesystem>
#include <system_error>
#include <utility>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/engine/match_engine.h"
#include "zk/preparation/match_preparation.h"
#include "zk/replay/recorded_inputs.h"
#include "zk/replay/runtime_projection.h"
#include "zk/replay/state_projection.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"

namespace zk::network_replay {
namespace {

using replay::SharedReplayError;
using replay::SharedReplayErrorKind;

ReproductionOutcome proof_fail(SharedReplayErrorKind kind, std::string detail = {}, std::uint64_t value = 0) {
  return std::unexpected(SharedReplayError{kind, std::move(detail), value});
}

class PreparedSharedReplayMatch final : public SharedReplayMatch {
 public:
  explicit PreparedSharedReplayMatch(preparation::PreparedLocalMatch prepared)
      : prepared_(std::move(prepared)) {
    runtime::MatchRuntimeState state;
    state.engine = std::make_unique<engine::MatchEngine>(std::move(prepared_.engine()));
    state.services.tick = &prepared_.tick_services();
    runtime_ = std::make_unique<runtime::LocalMatchRuntime>(std::move(state));
  }
  ~PreparedSharedReplayMatch() override {
    // The runtime reads the tick services, which read the prepared match's resources.
    runtime_.reset();
  }

  [[nodiscard]] runtime::LocalMatchRuntime& runtime() noexcept override { return *runtime_; }

 private:
  preparation::PreparedLocalMatch prepared_;
  std::unique_ptr<runtime::LocalMatchRuntime> runtime_;
};

std::string outside_text(std::string_view path) {
  return fmt::format(fmt::runtime(kOutsideFolderDetail), path);
}

// Whether `inner`, with every link resolved, still lies below `folder`.
bool stays_inside(const std::filesystem::path& folder, const std::filesystem::path& inner) {
  std::error_code error;
  const std::filesystem::path root = std::filesystem::weakly_canonical(folder, error);
  if (error) return false;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(inner, error);
  if (error) return false;
  auto r = root.begin();
  auto p = resolved.begin();
  for (; r != root.end(); ++r, ++p) {
    if (p == resolved.end() || *p != *r) return false;
  }
  return p != resolved.end();
}

}  // namespace

std::unique_ptr<SharedReplayMatch> match_for_prepared(preparation::PreparedLocalMatch prepared) {
  return std::make_unique<PreparedSharedReplayMatch>(std::move(prepared));
}

replay::SetupMessageCheck setup_message_check(const SharedReplaySetupSource& source) {
  return [&source](std::span<const std::uint8_t> setup) -> std::expected<void, std::string> {
    std::expected<std::vector<SetupFile>, std::string> files = source.decode_setup(setup);
    if (!files) return std::unexpected(std::move(files).error());
    return {};
  };
}

std::expected<void, std::string> check_setup_file(const SetupFile& file, const SharedReplayGameData& data) {
  // The game-data path rules refuse absolute paths, drive names, parent steps and every other form
  // that could name a file outside the folder it is read from.
  std::expected<assets::AssetPath, assets::AssetError> normalised = assets::normalize_asset_path(file.path);
  if (!normalised) return std::unexpected(outside_text(file.path));
  if (file.root == SetupFile::Root::kGameData) {
    // The store reads only the files it indexed, and it indexed no link.
    if (data.folder.empty()) return std::unexpected(outside_text(file.path));
    return {};
  }
  // A library is a folder of the user's own, read without the store: a link inside it must not lead
  // out of it.
  for (const std::string& library : data.libraries) {
    const std::filesystem::path folder(library);
    if (!folder.is_absolute()) continue;
    if (stays_inside(folder, folder / normalised->normalised)) return {};
  }
  return std::unexpected(outside_text(file.path));
}

std::optional<ReproductionOutcome> reproduce_shared_replay(const replay::SharedReplay& shared,
                                                           const SharedReplaySetupSource& source,
                                                           const SharedReplayGameData& data,
                                                           std::atomic<std::uint64_t>* progress,
                                                           const std::atomic<bool>* cancel) {
  std::expected<std::vector<SetupFile>, std::string> files = source.decode_setup(shared.setup_bytes);
  if (!files) return proof_fail(SharedReplayErrorKind::kInvalid, std::move(files).error());
  for (const SetupFile& file : *files) {
    if (std::expected<void, std::string> inside = check_setup_file(file, data); !inside)
      return proof_fail(SharedReplayErrorKind::kInvalid, std::move(inside).error());
  }
  std::expected<std::unique_ptr<SharedReplayMatch>, std::string> built =
      source.build_match(shared.setup_bytes, data);
  if (!built) return proof_fail(SharedReplayErrorKind::kMissingData, std::move(built).error());
  runtime::LocalMatchRuntime& rt = (*built)->runtime();
  runtime::MatchRuntimeState& state = rt.state();
  std::expected<replay::ReplayIdentity, std::string> identity =
      replay::project_configuration_fields(*state.engine);
  if (!identity) return proof_fail(SharedReplayErrorKind::kMissingData, std::move(identity).error());
  if (!(*identity == shared.header)) return proof_fail(SharedReplayErrorKind::kRulesDiffer);

  // The match is stepped directly, as a recording is played back: nothing records, no clock runs.
  state.services.recorder = nullptr;
  state.services.clock = nullptr;
  state.pacing.recorded_playback = true;
  const std::vector<replay::ReplayCommand>& inputs = shared.replay.commands;
  std::size_t next = 0;
  // Inputs recorded for a tick the match has already passed are never applied: they are left over
  // when the recorded ticks have run, and the replay differs at its last tick.
  bool passed_over = false;
  for (std::uint64_t tick = runtime::engine_next_tick(*state.engine); tick < shared.result_tick;) {
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) return std::nullopt;
    for (; next < inputs.size() && inputs[next].tick < tick; ++next) passed_over = true;
    for (; next < inputs.size() && inputs[next].tick == tick; ++next) {
      if (!replay::apply_recorded_input(rt, inputs[next]))
        return proof_fail(SharedReplayErrorKind::kDiverged, {}, tick);
    }
    if (!runtime::run_match_step(state)) return proof_fail(SharedReplayErrorKind::kDiverged, {}, tick);
    const std::uint64_t after = runtime::engine_next_tick(*state.engine);
    if (after != tick + 1) return proof_fail(SharedReplayErrorKind::kDiverged, {}, tick);
    tick = after;
    if (progress != nullptr) progress->store(tick, std::memory_order_relaxed);
  }
  const std::uint64_t end = shared.result_tick;
  if (runtime::engine_next_tick(*state.engine) != end || next != inputs.size() || passed_over)
    return proof_fail(SharedReplayErrorKind::kDiverged, {}, end);
  std::expected<replay::Sha256Digest, std::string> digest =
      replay::runtime_projection_digest(shared.header, end, state);
  if (!digest || *digest != shared.result_digest)
    return proof_fail(SharedReplayErrorKind::kDiverged, {}, end);
  return ReproducedReplay{end, inputs.size()};
}

}  // namespace zk::network_replay
