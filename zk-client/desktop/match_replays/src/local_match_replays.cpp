// The replay source of a hotseat match and the copy of its presentation atlas.
#include "zk/match_replays/local_match_replays.h"

#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "zk/preparation/match_preparation.h"
#include "zk/presentation/atlas_palette.h"
#include "zk/runtime/monotonic_clock.h"
#include "zk/view_assembly/running_match.h"

namespace zk::match_replays {
namespace {

// The atlas records of the live presentation without their textures. The decoded pages, palette
// images and maps are shared with the live atlas and never changed, so the copy may travel to the
// preparation worker while the live match goes on drawing.
class PresentationAtlasCopy final : public action_replay::RetainedPresentationAtlas {
 public:
  explicit PresentationAtlasCopy(std::vector<presentation::AtlasSprite> sprites)
      : sprites_(std::move(sprites)) {}
  [[nodiscard]] const std::vector<presentation::AtlasSprite>& sprites() const noexcept { return sprites_; }

 private:
  std::vector<presentation::AtlasSprite> sprites_;
};

// A replay runtime with nothing beside it: the running match owns its prepared match, and the
// services it was built with are the process's own.
class PreparedReplayHost final : public action_replay::ReplayRuntimeHost {
 public:
  explicit PreparedReplayHost(std::unique_ptr<view_assembly::RunningLocalMatch> match)
      : match_(std::move(match)) {}
  [[nodiscard]] runtime::LocalMatchRuntime& runtime() noexcept override { return *match_; }

 private:
  std::unique_ptr<view_assembly::RunningLocalMatch> match_;
};

class PreparedMatchReplaySource final : public action_replay::ReplayRuntimeSource {
 public:
  PreparedMatchReplaySource(preparation::MatchPreparationInputs inputs, runtime::DisplayRefresh refresh)
      : inputs_(std::move(inputs)), refresh_(refresh) {}

  [[nodiscard]] std::expected<std::unique_ptr<action_replay::ReplayRuntimeHost>, std::string>
  build_replay_runtime(const action_replay::RetainedPresentationAtlas* atlas) const override {
    std::expected<preparation::PreparedLocalMatch, std::string> prepared =
        preparation::prepare_local_match(inputs_);
    if (!prepared) return std::unexpected(std::move(prepared).error());
    // The replay's pacing takes the clock away before the first step; it is given one only so that
    // the runtime is built as every local runtime is.
    static const runtime::SteadyMonotonicClock steady;
    runtime::MatchServices services;
    services.clock = &steady;
    const auto* copy = dynamic_cast<const PresentationAtlasCopy*>(atlas);
    std::expected<std::unique_ptr<view_assembly::RunningLocalMatch>, base::TextError> running =
        view_assembly::assemble_match_runtime(std::move(*prepared), services, refresh_,
                                              copy != nullptr ? &copy->sprites() : nullptr);
    if (!running) return std::unexpected(running.error().message());
    return std::make_unique<PreparedReplayHost>(std::move(*running));
  }

 private:
  // Read only, by one preparation worker at a time.
  const preparation::MatchPreparationInputs inputs_;
  runtime::DisplayRefresh refresh_;
};

}  // namespace

std::shared_ptr<const action_replay::ReplayRuntimeSource> prepared_match_replay_source(
    const preparation::MatchPreparationInputs& inputs, runtime::DisplayRefresh refresh) {
  return std::make_shared<const PreparedMatchReplaySource>(inputs, refresh);
}

std::shared_ptr<const action_replay::RetainedPresentationAtlas> copy_presentation_atlas(
    const view_assembly::RunningLocalMatch& live) {
  return std::make_shared<const PresentationAtlasCopy>(
      presentation::evict_unused_atlas_entries(live.view().atlas.sprites));
}

}  // namespace zk::match_replays
