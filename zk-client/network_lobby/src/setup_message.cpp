// The Setup codec and the terrain record's wire halves. The field readers fail with one sentence; the
// decoder never keeps part of a Setup.
#include "zk/network_lobby/setup_message.h"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/base/utf8.h"
#include "zk/terrain/terrain_code.h"

namespace zk::network_lobby {
namespace {

constexpr std::array<std::uint8_t, 4> kSetupMagic = {'Z', 'K', 'S', 'U'};
// The four magic bytes and the 16-bit version.
constexpr std::size_t kSetupHeaderBytes = 6;
constexpr std::size_t kSetupFixedBytes = 15;
// The most that the one-byte length in front of a name can state.
constexpr std::size_t kMaxTerrainNameBytes = 255;

std::unexpected<std::string> malformed() {
  return std::unexpected(std::string(kMalformedSetupText));
}

std::unexpected<std::string> malformed_terrain() {
  return std::unexpected(std::string(kMalformedTerrainText));
}

// Turns a reader that ran out of bytes into the same sentence as any other malformed field.
std::string malformed_text(const base::Truncated&) {
  return std::string(kMalformedSetupText);
}

// ---- the Setup's field readers ----

std::expected<std::uint8_t, std::string> read_setup_byte(base::ByteReader& in) {
  return ZK_TRY_WITH(in.read_u8(), malformed_text);
}

std::expected<std::uint32_t, std::string> read_setup_u32(base::ByteReader& in) {
  return ZK_TRY_WITH(in.read_u32_le(), malformed_text);
}

std::expected<SetupDigest, std::string> read_setup_digest(base::ByteReader& in) {
  const base::Bytes bytes = ZK_TRY_WITH(in.take(32), malformed_text);
  SetupDigest digest;
  std::ranges::copy(bytes, digest.begin());
  return digest;
}

// A 16-bit length, then that many bytes of UTF-8. The length must lie between 1 and
// kMaxSetupPathBytes.
std::expected<std::string, std::string> read_setup_path(base::ByteReader& in) {
  const std::uint16_t length = ZK_TRY_WITH(in.read_u16_le(), malformed_text);
  if (length == 0 || length > kMaxSetupPathBytes) return malformed();
  const base::Bytes bytes = ZK_TRY_WITH(in.take(length), malformed_text);
  if (!base::is_utf8(bytes)) return malformed();
  std::string path(bytes.begin(), bytes.end());
  // The asset rules' own text is not passed on: the host's path is simply malformed here.
  if (!assets::normalize_asset_path(path)) return malformed();
  // The normalized form served only as a test; the path is returned as the host spelled it.
  return path;
}

// Tag 0 means no blob, tag 1 a 32-bit length and the bytes. A blob of length 0 is present but
// empty, which differs from an absent one.
std::expected<std::optional<std::vector<std::uint8_t>>, std::string> read_setup_blob(base::ByteReader& in) {
  const std::uint8_t tag = ZK_TRY(read_setup_byte(in));
  if (tag == 0) return std::nullopt;
  if (tag != 1) return malformed();
  const std::uint32_t length = ZK_TRY(read_setup_u32(in));
  // The length is checked against what is left before anything is reserved for it.
  const base::Bytes bytes = ZK_TRY_WITH(in.take(length), malformed_text);
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// ---- the Setup's field writers ----

std::expected<void, std::string> write_setup_path(base::ByteWriter& out, std::string_view path,
                                                  const SetupDigest& digest) {
  // The same length limits the reader applies, tested before the size is cast to 16 bits.
  if (path.empty() || path.size() > kMaxSetupPathBytes) return std::unexpected(std::string(kSetupPathText));
  if (auto checked = assets::normalize_asset_path(path); !checked)
    return std::unexpected(checked.error().message());
  out.u16_le(static_cast<std::uint16_t>(path.size())).text(path).raw(digest);
  return {};
}

std::expected<void, std::string> write_setup_blob(base::ByteWriter& out,
                                                  const std::optional<std::vector<std::uint8_t>>& blob) {
  // A present blob costs 5 bytes beyond its content, one for the tag and four for the length. Its
  // size is tested alone first, so that the sum cannot wrap around.
  if (!blob) {
    out.u8(0);
    return {};
  }
  // Whatever follows adds at least the terrain tag, so a blob that already passes the limit ends the
  // encoding before its bytes are copied.
  if (blob->size() > kMaxSetupMessageBytes || out.size() + 5 + blob->size() > kMaxSetupMessageBytes)
    return std::unexpected(std::string(kSetupTooLargeText));
  out.u8(1).u32_le(static_cast<std::uint32_t>(blob->size())).raw(*blob);
  return {};
}

// The longest prefix of at most 255 bytes that ends on a whole character.
std::string_view clamped_name(std::string_view name) {
  if (name.size() <= kMaxTerrainNameBytes) return name;
  // name[end] is the first byte cut off. If it is a UTF-8 continuation byte, the cut would split a
  // character, so the end moves back to that character's first byte: a three-byte character at 254
  // to 256 gives a prefix of 254 bytes.
  std::size_t end = kMaxTerrainNameBytes;
  while (end > 0 && (static_cast<std::uint8_t>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

// A length of 0 gives an empty name. Missing bytes fail with the Setup's sentence, bad UTF-8 with
// the terrain's.
std::expected<std::string, std::string> read_terrain_name(base::ByteReader& in) {
  const std::uint8_t length = ZK_TRY(read_setup_byte(in));
  const base::Bytes bytes = ZK_TRY_WITH(in.take(length), malformed_text);
  if (!base::is_utf8(bytes)) return malformed_terrain();
  return std::string(bytes.begin(), bytes.end());
}

// The record a member could rebuild: its flag and drawing within their forms, its request within the
// request rules.
std::expected<void, std::string> check_terrain_record(const TerrainRecord& record) {
  if (record.seed_flag > 1) return malformed_terrain();
  // Catches a drawing of the wrong size as an error, before write_terrain_record would run into
  // its check.
  if (record.drawing && record.drawing->size() != kTerrainDrawingBytes) return malformed_terrain();
  if (!base::is_utf8(record.theme_name) || !base::is_utf8(record.water_name)) return malformed_terrain();
  if (auto valid = terrain::validate_terrain_request(terrain_request_of(record)); !valid)
    return std::unexpected(std::move(valid).error().message());
  return {};
}

}  // namespace

// Maps the record's fields to the generator's names. Both the encoder's check and the reader
// validate this request, so they apply the same request rules.
terrain::TerrainRequest terrain_request_of(const TerrainRecord& record) {
  terrain::TerrainRequest request;
  request.theme = record.theme_name;
  request.water = record.water_name;
  // The flag replaces the seed's lowest bit: seed 7 with flag 0 gives 6, and seed 6 with flag 1
  // gives 7.
  request.shape_seed = (record.shape_seed & ~std::uint32_t{1}) | (record.seed_flag & 1u);
  request.cavern = record.seed_flag;
  request.decoration_seed = record.request_word_1;
  request.top_border = record.request_word_2;
  // The numbers in the percentage names do not follow the wire, which carries 3, 1, 2.
  request.object_amount = record.percentage_1;
  request.roughness_short = record.percentage_2;
  request.roughness_long = record.percentage_3;
  request.drawing_mode = record.drawing ? 1 : 0;
  return request;
}

// The order and widths here must stay in step with read_terrain_record, since no field carries a
// name or type on the wire.
void write_terrain_record(base::ByteWriter& out, const TerrainRecord& record) {
  // The drawing is written without a length, so any other size would shift what the reader takes
  // next.
  ZK_CHECK(!record.drawing || record.drawing->size() == kTerrainDrawingBytes,
           "a terrain drawing is a whole 1920 x 696 plane");
  out.u32_le(record.generator_revision).u32_le(record.shape_seed).u8(record.seed_flag);
  out.u32_le(record.request_word_1).u8(record.percentage_3).u8(record.percentage_1).u8(record.percentage_2);
  out.u32_le(record.request_word_2);
  // Clamping keeps each size within the single length byte; a longer name is shortened without an
  // error.
  for (const std::string_view name : {clamped_name(record.theme_name), clamped_name(record.water_name)})
    out.u8(static_cast<std::uint8_t>(name.size())).text(name);
  out.raw(record.theme_digest);
  if (record.drawing) {
    out.u8(1).raw(*record.drawing);
  } else {
    out.u8(0);
  }
}

std::expected<TerrainRecord, std::string> read_terrain_record(base::ByteReader& in) {
  TerrainRecord record;
  record.generator_revision = ZK_TRY(read_setup_u32(in));
  record.shape_seed = ZK_TRY(read_setup_u32(in));
  record.seed_flag = ZK_TRY(read_setup_byte(in));
  // Refused early because the request takes only the flag's lowest bit for the seed but the whole
  // flag for the cavern; a 2 would make the two disagree.
  if (record.seed_flag > 1) return malformed_terrain();
  record.request_word_1 = ZK_TRY(read_setup_u32(in));
  record.percentage_3 = ZK_TRY(read_setup_byte(in));
  record.percentage_1 = ZK_TRY(read_setup_byte(in));
  record.percentage_2 = ZK_TRY(read_setup_byte(in));
  record.request_word_2 = ZK_TRY(read_setup_u32(in));
  record.theme_name = ZK_TRY(read_terrain_name(in));
  record.water_name = ZK_TRY(read_terrain_name(in));
  record.theme_digest = ZK_TRY(read_setup_digest(in));
  const std::uint8_t drawing = ZK_TRY(read_setup_byte(in));
  if (drawing == 1) {
    // The plane has a fixed size, so a short message fails here before anything is allocated for
    // it.
    const base::Bytes plane = ZK_TRY_WITH(in.take(kTerrainDrawingBytes), malformed_text);
    record.drawing.emplace(plane.begin(), plane.end());
  } else if (drawing != 0) {
    return malformed_terrain();
  }
  // The rebuilt request must pass the generator's rules, and their message follows the general
  // sentence.
  if (auto valid = terrain::validate_terrain_request(terrain_request_of(record)); !valid)
    return std::unexpected(fmt::format("{} {}", kMalformedTerrainText, valid.error().message()));
  return record;
}

// Writes the fields in exactly the order decode_setup_message reads them, and returns bytes only
// if every check passes.
std::expected<std::vector<std::uint8_t>, std::string> encode_setup_message(const NetworkSetup& setup) {
  base::ByteWriter out(1024);
  out.raw(kSetupMagic).u16_le(kSetupMessageVersion).raw(setup.team_settings);
  for (const std::int32_t selection : setup.team_selection) out.i32_le(selection);
  // The seed takes its four bytes even when it is not present; the flag after it tells the two
  // cases apart.
  out.u32_le(setup.seed).u8(setup.seed_present ? 1 : 0);
  ZK_TRY(write_setup_path(out, setup.landscape_path, setup.landscape_digest));
  ZK_TRY(write_setup_path(out, setup.sprite_archive_path, setup.sprite_archive_digest));
  // A Setup its members would refuse is not sent: the record must stand under the shared path and be
  // one they can rebuild.
  if (setup.terrain_record.has_value() != (setup.landscape_path == terrain::kSelectedUserTerrain))
    return std::unexpected(std::string(kTerrainRecordMismatchText));
  // Comes before the blobs, so a record that cannot be rebuilt is refused without copying them.
  if (setup.terrain_record) ZK_TRY(check_terrain_record(*setup.terrain_record));
  // The four blobs carry no label, only a tag, so their order alone tells the decoder which is
  // which.
  for (const auto* blob :
       {&setup.team_pool, &setup.options_file, &setup.weapons_file, &setup.game_configuration})
    ZK_TRY(write_setup_blob(out, *blob));
  if (setup.terrain_record) {
    out.u8(1);
    write_terrain_record(out, *setup.terrain_record);
  } else {
    out.u8(0);
  }
  // The blob writer's limit does not cover the terrain record, whose drawing can still push the
  // message over.
  if (out.size() > kMaxSetupMessageBytes) return std::unexpected(std::string(kSetupTooLargeText));
  return std::move(out).take();
}

std::expected<NetworkSetup, std::string> decode_setup_message(base::Bytes message) {
  // The comparison of the magic below needs these four bytes.
  if (message.size() > kMaxSetupMessageBytes || message.size() < 4) return malformed();
  if (!std::ranges::equal(message.first(4), kSetupMagic))
    return std::unexpected(std::string(kSetupVersionText));
  if (message.size() < kSetupHeaderBytes) return malformed();
  // The version is compared before the body is read, so a Setup of another version gets the
  // version sentence even if its layout differs.
  if (base::read_u16_le(message, 4) != kSetupMessageVersion)
    return std::unexpected(std::string(kSetupVersionText));
  if (message.size() < kSetupFixedBytes) return malformed();

  base::ByteReader in(message.subspan(kSetupHeaderBytes));
  NetworkSetup setup;
  for (std::uint8_t& setting : setup.team_settings) setting = ZK_TRY(read_setup_byte(in));
  // Selections are signed but read as unsigned words; the cast brings negative values back, so
  // 0xFFFFFFFF becomes -1.
  for (std::int32_t& selection : setup.team_selection)
    selection = static_cast<std::int32_t>(ZK_TRY(read_setup_u32(in)));
  setup.seed = ZK_TRY(read_setup_u32(in));
  const std::uint8_t seed_present = ZK_TRY(read_setup_byte(in));
  if (seed_present > 1) return malformed();
  setup.seed_present = seed_present == 1;
  setup.landscape_path = ZK_TRY(read_setup_path(in));
  setup.landscape_digest = ZK_TRY(read_setup_digest(in));
  setup.sprite_archive_path = ZK_TRY(read_setup_path(in));
  setup.sprite_archive_digest = ZK_TRY(read_setup_digest(in));
  setup.team_pool = ZK_TRY(read_setup_blob(in));
  setup.options_file = ZK_TRY(read_setup_blob(in));
  setup.weapons_file = ZK_TRY(read_setup_blob(in));
  setup.game_configuration = ZK_TRY(read_setup_blob(in));
  const std::uint8_t terrain_tag = ZK_TRY(read_setup_byte(in));
  if (terrain_tag == 1) {
    setup.terrain_record = ZK_TRY(read_terrain_record(in));
  } else if (terrain_tag != 0) {
    return malformed();
  }
  // Bytes left over after the last field make the whole Setup malformed.
  if (in.remaining() != 0) return malformed();
  // The encoder's pairing rule again: a terrain record and the shared landscape path come together
  // or not at all.
  if (setup.terrain_record.has_value() != (setup.landscape_path == terrain::kSelectedUserTerrain))
    return malformed();
  return setup;
}

}  // namespace zk::network_lobby
