/*
 * Turns an encoded setup message back into what a shared replay needs: first the game data files
 * it refers to, then a match prepared with those files at hand. Both steps decode the bytes for
 * themselves and keep nothing between calls, so they can't disagree about a message. A failed
 * decode or preparation reaches the caller as its own error text.
 */
#include "zk/network_match/setup_replay_source.h"

#include <utility>

#include "zk/network_lobby/setup_message.h"
#include "zk/preparation/match_preparation.h"

namespace zk::network_match {

std::expected<std::vector<network_replay::SetupFile>, std::string> SetupMessageReplaySource::decode_setup(
    std::span<const std::uint8_t> setup) const {
  std::expected<network_lobby::NetworkSetup, std::string> decoded =
      network_lobby::decode_setup_message(setup);
  if (!decoded) return std::unexpected(std::move(decoded).error());
  using Root = network_replay::SetupFile::Root;
  std::vector<network_replay::SetupFile> files;
  // A terrain the host made is rebuilt from its record: no landscape file stands for it.
  if (!decoded->terrain_record) files.push_back({Root::kGameData, decoded->landscape_path});
  // The sprite archive is listed for every setup, so the result holds two entries, landscape
  // first, or just this one when the setup carries a terrain record.
  files.push_back({Root::kGameData, decoded->sprite_archive_path});
  return files;
}

std::expected<std::unique_ptr<network_replay::SharedReplayMatch>, std::string>
SetupMessageReplaySource::build_match(std::span<const std::uint8_t> setup,
                                      const network_replay::SharedReplayGameData& data) const {
  std::expected<network_lobby::NetworkSetup, std::string> decoded =
      network_lobby::decode_setup_message(setup);
  if (!decoded) return std::unexpected(std::move(decoded).error());
  std::expected<preparation::PreparedLocalMatch, std::string> prepared =
      network_start::prepare_network_match(*decoded, data.store, services_);
  if (!prepared) return std::unexpected(std::move(prepared).error());
  return network_replay::match_for_prepared(std::move(*prepared));
}

}  // namespace zk::network_match
