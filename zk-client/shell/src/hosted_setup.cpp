// Building the host's Setup from its local setup.
#include "zk/shell/hosted_setup.h"

#include <utility>

#include "zk/network_lobby/game_files.h"
#include "zk/network_lobby/setup_message.h"
#include "zk/network_terrain/terrain_sharing.h"
#include "zk/shell/shell_state.h"
#include "zk/terrain/selected_terrain.h"

namespace zk::shell {

// Fills one NetworkSetup from the shell's selections and the parts handed in, and gives up with an
// error text at the first step that fails. The landscape has two possible sources, the user's
// selected terrain or a game file read from the store; the sprite archive is read as a game file
// either way. An encoding run at the end decides whether the setup is returned, so a caller that
// gets a value holds one the encoder accepted.
std::expected<network_lobby::NetworkSetup, std::string> build_network_setup(const ShellState& shell,
                                                                            const NetworkSetupParts& parts,
                                                                            const assets::AssetStore& store) {
  network_lobby::NetworkSetup setup;
  if (parts.landscape_text == terrain::kSelectedUserTerrain) {
    if (parts.landscape == nullptr) return std::unexpected(std::string(kApplyEditorTerrainText));
    auto shared = network_terrain::share_selected_terrain(parts.landscape->request, parts.landscape->bytes, store);
    if (!shared) return std::unexpected(std::move(shared.error()));
    setup.landscape_path = std::move(shared->landscape_path);
    setup.landscape_digest = shared->landscape_digest;
    // Set only on this branch; a landscape read as a game file leaves the record at its default.
    setup.terrain_record = std::move(shared->record);
  } else {
    auto landscape = network_lobby::read_game_file_digest(store, parts.landscape_text);
    if (!landscape) return std::unexpected(std::move(landscape.error()));
    setup.landscape_path = std::move(landscape->path);
    setup.landscape_digest = landscape->digest;
  }
  auto sprites = network_lobby::read_game_file_digest(store, parts.sprite_archive_text);
  if (!sprites) return std::unexpected(std::move(sprites.error()));
  setup.sprite_archive_path = std::move(sprites->path);
  setup.sprite_archive_digest = sprites->digest;

  setup.options_file = shell.options_file;
  // With the flag at zero the member keeps its default, even if the shell still holds a file.
  if (shell.weapons_file_present != 0) setup.weapons_file = shell.weapons_file;
  if (shell.team_pool) {
    const base::Bytes pool = shell.team_pool->bytes();
    setup.team_pool = std::vector<std::uint8_t>(pool.begin(), pool.end());
  }
  setup.team_selection = shell.pool_slots;
  if (parts.game_configuration != nullptr) setup.game_configuration = *parts.game_configuration;
  setup.team_settings = parts.counts;
  setup.seed = parts.seed;
  setup.seed_present = true;

  // The encoded result is dropped; only a refusal matters here, so that it comes back as this
  // function's error.
  if (auto encoded = network_lobby::encode_setup_message(setup); !encoded)
    return std::unexpected(std::move(encoded.error()));
  return setup;
}

}  // namespace zk::shell
