// The Setup message: the wire form "ZKSU" version 2 of the Setup a host shares, at most 1 MiB, with
// the terrain record a host-made terrain travels as. Every Setup comes from a peer, so the decoder
// checks each field as it reads it and returns either the whole Setup or one sentence; both game-data
// paths must be relative paths the asset rules accept, so no Setup can name a file outside the
// game-data folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/network_lobby/network_setup.h"

namespace zk::terrain {
struct TerrainRequest;
}

namespace zk::network_lobby {

inline constexpr std::uint16_t kSetupMessageVersion = 2;
inline constexpr std::size_t kMaxSetupMessageBytes = 1'048'576;
inline constexpr std::size_t kMaxSetupPathBytes = 260;
// The one generator revision this program writes and accepts.
inline constexpr std::uint32_t kTerrainGeneratorRevision = 1;

inline constexpr std::string_view kSetupPathText = "Setup asset path is empty or too long.";
inline constexpr std::string_view kSetupTooLargeText = "The Setup is too large to share.";
inline constexpr std::string_view kSetupVersionText =
    "The host's Setup format is from a different game version.";
inline constexpr std::string_view kMalformedSetupText = "The host sent a malformed Setup.";
inline constexpr std::string_view kMalformedTerrainText = "The host sent a malformed terrain.";
inline constexpr std::string_view kTerrainRecordMismatchText =
    "The Setup's landscape path and its terrain record do not agree.";

// The Setup's bytes, or "Setup asset path is empty or too long.", the asset rule's text for a path
// the rules refuse, the terrain request check's message for a record its members could not rebuild,
// kTerrainRecordMismatchText when a record stands without the shared path or the path without one,
// or "The Setup is too large to share.".
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> encode_setup_message(
    const NetworkSetup& setup);

// The Setup, or "The host's Setup format is from a different game version.", "The host sent a
// malformed Setup." or a terrain record's own refusal.
[[nodiscard]] std::expected<NetworkSetup, std::string> decode_setup_message(base::Bytes message);

// The terrain record's wire form. The record and the generator's request, fixed for every build that
// plays together:
//
//   record field        request field
//   shape_seed          shape seed, its bit 0 replaced by seed_flag
//   seed_flag           the cavern flag (bit 0 of the shape seed)
//   request_word_1      decoration seed
//   request_word_2      top border
//   percentage_1        object amount
//   percentage_2        short-segment roughness
//   percentage_3        long-segment roughness
//   theme_name          theme folder
//   water_name          water folder
//   drawing             the drawn 1920 × 696 one-bit plane (a drawing build) or none
//
// Names longer than 255 bytes are cut to the last whole character within 255 bytes.
void write_terrain_record(base::ByteWriter& out, const TerrainRecord& record);

// The record after a Setup's terrain tag 1: a shortfall is "The host sent a malformed Setup.", a bad
// flag, drawing tag or name "The host sent a malformed terrain.", and a request the request rules
// refuse that sentence, a space and the rule's message.
[[nodiscard]] std::expected<TerrainRecord, std::string> read_terrain_record(base::ByteReader& in);

// The terrain request a record stands for, as the request rules check it.
[[nodiscard]] terrain::TerrainRequest terrain_request_of(const TerrainRecord& record);

}  // namespace zk::network_lobby
