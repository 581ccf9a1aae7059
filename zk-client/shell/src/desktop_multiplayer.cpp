// The desktop's side of the network game's lobby.
#include "desktop_multiplayer.h"

#include "zk/network_lobby/chat_word_file.h"
#include "zk/network_session/session_start.h"
#include "zk/network_session/setup_rebuild_source.h"
#include "zk/preferences/menu_record.h"
#include "zk/shell/desktop_state.h"

namespace zk::shell {

// An installed asset store is the test, not a typed or chosen folder path, so a folder whose
// inspection is still running does not count as game data.
bool DesktopMultiplayer::has_game_data() const {
  return desktop_.data().asset_store() != nullptr;
}

bool DesktopMultiplayer::room_setup_changed() const {
  // hosted_ stays empty until set_hosted_setup supplies an object; without this test the next line
  // would dereference a null pointer.
  if (!hosted_) return false;
  return multiplayer::room_setup_changed(desktop_.multiplayer_state(), hosted_->current_room_setup());
}

bool DesktopMultiplayer::censor_chat() const {
  return desktop_.menu_preferences().censor;
}

std::optional<net::ChatWordList> DesktopMultiplayer::chat_word_list() const {
  const std::shared_ptr<const assets::AssetStore>& store = desktop_.data().asset_store();
  if (!store) return std::nullopt;
  return network_lobby::load_chat_word_list(*store);
}

// Prepares a match and then starts its runtime, returning the first refusal as text: no game data,
// no setup rebuild, a failed preparation, a failed start. A later step therefore never sees the
// output of a failed one.
std::expected<network_session::PreparedLockstepMatch, std::string> DesktopMultiplayer::prepare_network_round(
    const network_lobby::NetworkSetup& setup) {
  // A shared pointer of its own keeps the store alive for the whole preparation, even if the
  // desktop's pointer is replaced meanwhile.
  const std::shared_ptr<const assets::AssetStore> store = desktop_.data().asset_store();
  if (!store) return std::unexpected(std::string(network_host::kChooseGameDataText));
  if (!rebuild_) return std::unexpected(std::string(kNoSessionSetupRebuildText));
  const network_start::NetworkMatchServices services{.setup_rebuild = *rebuild_, .terrain = terrain_};
  auto prepared = network_start::prepare_network_match(setup, store, services);
  if (!prepared) return std::unexpected(std::move(prepared.error()));
  auto started = network_start::session_error_to_string(
      network_start::start_network_runtime(*std::move(prepared), services.runtime));
  if (!started) return std::unexpected(std::move(started.error()));
  return network_session::prepared_lockstep_match(*std::move(started), setup);
}

std::unique_ptr<network_session::SessionRebuildSource> DesktopMultiplayer::rebuild_source(
    const network_lobby::NetworkSetup& setup) {
  const std::shared_ptr<const assets::AssetStore> store = desktop_.data().asset_store();
  // The same two conditions that prepare_network_round refuses with a sentence yield a null source
  // here, so the caller has to test the pointer.
  if (!store || !rebuild_) return nullptr;
  return network_session::setup_rebuild_source(
      setup, store, network_start::NetworkMatchServices{.setup_rebuild = *rebuild_, .terrain = terrain_});
}

}  // namespace zk::shell
