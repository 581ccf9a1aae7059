// The desktop's shared replay source and the Options tab's proof of a typed file.
#include "zk/multiplayer_tick/shared_replays.h"

#include <string>
#include <utility>

#include "zk/multiplayer/multiplayer_state.h"
#include "zk/network_match/setup_replay_source.h"
#include "zk/network_replay/shared_replay_desktop.h"
#include "zk/network_terrain/terrain_sharing.h"
#include "zk/shell/desktop_state.h"

namespace zk::multiplayer_tick {
namespace {

// The session's reading of a Setup over services it owns: the shared rebuild and a terrain
// regeneration that keeps nothing between calls, both read only, so the proof's worker may use
// them while the desktop goes on.
class DesktopReplaySource final : public network_replay::SharedReplaySetupSource {
 public:
  // Dereferences `rebuild_` while initialising `inner_`, so the pointer must not be null;
  // `shared_replay_source` turns null away before it gets here.
  explicit DesktopReplaySource(std::shared_ptr<const network_start::SessionSetupRebuild> rebuild)
      : rebuild_(std::move(rebuild)), inner_({.setup_rebuild = *rebuild_, .terrain = terrain_}) {}

  [[nodiscard]] std::expected<std::vector<network_replay::SetupFile>, std::string> decode_setup(
      std::span<const std::uint8_t> setup) const override {
    return inner_.decode_setup(setup);
  }
  [[nodiscard]] std::expected<std::unique_ptr<network_replay::SharedReplayMatch>, std::string> build_match(
      std::span<const std::uint8_t> setup, const network_replay::SharedReplayGameData& data) const override {
    return inner_.build_match(setup, data);
  }

 private:
  // The declaration order matters: members are initialised from top to bottom, and `inner_` is
  // built from `*rebuild_` and `terrain_`, so both must stay above it. They are also destroyed
  // after it.
  const std::shared_ptr<const network_start::SessionSetupRebuild> rebuild_;
  const network_terrain::PipelineTerrainRegeneration terrain_;
  const network_match::SetupMessageReplaySource inner_;
};

}  // namespace

// The returned source shares ownership of the rebuild, so a proof that still holds the source
// keeps the rebuild alive even if the desktop gives up its own pointer.
std::shared_ptr<const network_replay::SharedReplaySetupSource> shared_replay_source(
    std::shared_ptr<const network_start::SessionSetupRebuild> rebuild) {
  if (!rebuild) return nullptr;
  return std::make_shared<const DesktopReplaySource>(std::move(rebuild));
}

// Both the proof and the save run this first, so they work from the typed path and the folders as
// they stand at that moment. It leaves `check` and `status_line` alone.
void sync_shared_replay_desktop(shell::DesktopState& desktop) {
  multiplayer::MultiplayerState& state = desktop.own_multiplayer_state();
  network_replay::SharedReplayDesktop& replay = state.shared_replay;
  replay.typed_path = state.drafts.replay_path_text;
  // The network Setup names files of the game-data folder only, so no library folder is offered.
  replay.game_data.reset();
  // With no store open, `game_data` stays empty after the reset, so a folder closed since the last
  // call is not used again.
  if (const std::shared_ptr<const assets::AssetStore>& store = desktop.data().asset_store())
    replay.game_data = network_replay::SharedReplayGameData{desktop.data_folder(), store, {}};
  // A missing user folder is stored as an error with its sentence, which also replaces a folder
  // kept from an earlier call.
  if (const std::optional<std::string>& user = desktop.user_folder())
    replay.user_data_folder = *user;
  else
    replay.user_data_folder = std::unexpected(std::string(network_replay::kNoUserDataText));
}

void verify_shared_replay(shell::DesktopState& desktop) {
  multiplayer::MultiplayerState& state = desktop.own_multiplayer_state();
  network_replay::SharedReplayDesktop& replay = state.shared_replay;
  sync_shared_replay_desktop(desktop);
  std::shared_ptr<const network_replay::SharedReplaySetupSource> source =
      shared_replay_source(desktop.session_setup_rebuild());
  // Without a rebuild nothing is loaded, and only the tab's status text changes.
  if (!source) {
    state.status_text = std::string(shell::kNoSessionSetupRebuildText);
    return;
  }
  // The source is handed over because the check can go on after this function returns;
  // `poll_shared_replay` then reports how it ended.
  network_replay::load_shared_replay(replay, std::move(source));
  state.status_text = replay.status_line;
}

void save_network_replay(shell::DesktopState& desktop) {
  multiplayer::MultiplayerState& state = desktop.own_multiplayer_state();
  network_replay::SharedReplayDesktop& replay = state.shared_replay;
  sync_shared_replay_desktop(desktop);
  const std::shared_ptr<const network_replay::SharedReplaySetupSource> source =
      shared_replay_source(desktop.session_setup_rebuild());
  if (!source) {
    state.status_text = std::string(shell::kNoSessionSetupRebuildText);
    return;
  }
  // The save only borrows the source, which the local pointer keeps alive for the length of the
  // call.
  network_replay::save_shared_replay(replay, *source);
  state.status_text = replay.status_line;
}

void poll_shared_replay(shell::DesktopState& desktop) {
  multiplayer::MultiplayerState& state = desktop.own_multiplayer_state();
  network_replay::SharedReplayDesktop& replay = state.shared_replay;
  // Read before the poll, which may clear `check`. The status text is copied only on the frame
  // where a check ends, so idle frames do not overwrite what other multiplayer actions wrote
  // there.
  const bool checking = replay.check != nullptr;
  network_replay::poll_shared_replay_load(replay);
  if (checking && replay.check == nullptr) state.status_text = replay.status_line;
}

}  // namespace zk::multiplayer_tick
