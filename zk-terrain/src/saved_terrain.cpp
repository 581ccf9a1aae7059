// Saved terrains: the editor's two imports, code attachment, equality, the cursor readers and the
// "ZKTERR" record. The record's digest is checked before anything in it is interpreted, and every
// length is checked before the bytes it names are copied.
#include "zk/terrain/saved_terrain.h"

#include <algorithm>
#include <array>

#include "zk/base/sha256.h"
#include "zk/base/utf8.h"
#include "zk/formats/lnd.h"
#include "zk/terrain/landscape_terrain.h"

namespace zk::terrain {
namespace {

constexpr std::array<std::uint8_t, 8> kMagic = {'Z', 'K', 'T', 'E', 'R', 'R', 0x1A, 0x00};
constexpr std::string_view kTruncatedMessage = "Saved terrain is truncated.";
constexpr std::string_view kDisagreeMessage =
    "Terrain source code and prepared shape disagree. Previous terrain retained.";
constexpr std::size_t kMaxSavedCodeText = 4096;

std::unexpected<std::string> fail(std::string_view text) {
  return std::unexpected(std::string(text));
}

bool same_bytes(const SharedBytes& a, const SharedBytes& b) noexcept {
  if (a == b) return true;
  const std::size_t a_size = a ? a->size() : 0;
  const std::size_t b_size = b ? b->size() : 0;
  if (a_size != b_size) return false;
  return a_size == 0 || std::equal(a->begin(), a->end(), b->begin());
}

SharedBytes share(std::span<const std::uint8_t> bytes) {
  return std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
}

void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
void put_text(std::vector<std::uint8_t>& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}
void put_bytes(std::vector<std::uint8_t>& out, const SharedBytes& bytes) {
  if (bytes) out.insert(out.end(), bytes->begin(), bytes->end());
}

std::size_t size_of(const SharedBytes& bytes) {
  return bytes ? bytes->size() : 0;
}

std::expected<std::uint8_t, std::string> read_saved_u8(SavedTerrainCursor& cursor) {
  const auto byte = take_saved_bytes(cursor, 1);
  if (!byte) return std::unexpected(byte.error());
  return (*byte)[0];
}

std::expected<std::uint16_t, std::string> read_saved_u16(SavedTerrainCursor& cursor) {
  const auto bytes = take_saved_bytes(cursor, 2);
  if (!bytes) return std::unexpected(bytes.error());
  return static_cast<std::uint16_t>((*bytes)[0] | ((*bytes)[1] << 8));
}

std::expected<TerrainCode, std::string> parse_stored_code(std::uint8_t profile, std::string_view text) {
  switch (profile) {
    case 1:
      return parse_shape_code(text);
    case 2:
      return parse_canonical_terrain_code(text);
    case 3:
      return resolve_original_landscape_code(text);
    default:
      return encode_windows1252_code(text);
  }
}

// The stored code, if any: profile 0 none, 1-4 a typed text of kind profile - 1, 5 and 6 a blank
// original code of kind 2 or 3.
std::expected<std::optional<TerrainCode>, std::string> read_stored_code(SavedTerrainCursor& cursor) {
  const auto profile = read_saved_u8(cursor);
  if (!profile) return std::unexpected(profile.error());
  if (*profile == 0) return std::optional<TerrainCode>();
  if (*profile <= 4) {
    const auto length = read_saved_u16(cursor);
    if (!length) return std::unexpected(length.error());
    if (*length > kMaxSavedCodeText) return fail("Saved terrain source code exceeds the metadata limit.");
    const auto text = take_saved_bytes(cursor, *length);
    if (!text) return std::unexpected(text.error());
    if (!zk::base::is_utf8(*text)) return fail("Saved terrain source code is not UTF-8.");
    auto code = parse_stored_code(
        *profile, std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
    if (!code) return std::unexpected(code.error());
    return std::optional<TerrainCode>(std::move(*code));
  }
  if (*profile <= 6) {
    const auto seed = read_saved_u32(cursor);
    if (!seed) return std::unexpected(seed.error());
    const auto short_roughness = read_saved_u8(cursor);
    if (!short_roughness) return std::unexpected(short_roughness.error());
    const auto long_roughness = read_saved_u8(cursor);
    if (!long_roughness) return std::unexpected(long_roughness.error());
    const TerrainCodeKind kind =
        *profile == 5 ? TerrainCodeKind::OriginalAscii : TerrainCodeKind::OriginalWindows1252;
    auto code = checked_blank_landscape_code(kind, *seed, RoughnessPair{*short_roughness, *long_roughness});
    if (!code) return std::unexpected(code.error());
    return std::optional<TerrainCode>(std::move(*code));
  }
  return fail("Unsupported saved terrain code provenance.");
}

}  // namespace

bool terrain_request_eq(const SavedTerrain& a, const SavedTerrain& b) noexcept {
  const TerrainRequest& x = a.request;
  const TerrainRequest& y = b.request;
  return a.stale == b.stale && x.shape_seed == y.shape_seed && x.decoration_seed == y.decoration_seed &&
         x.object_amount == y.object_amount && x.top_border == y.top_border &&
         x.drawing_mode == y.drawing_mode && x.cavern == y.cavern && x.roughness_short == y.roughness_short &&
         x.roughness_long == y.roughness_long && x.theme == y.theme && x.water == y.water &&
         same_bytes(a.landscape, b.landscape) && same_bytes(a.drawing, b.drawing) &&
         a.source_code == b.source_code && a.landscape_type == b.landscape_type;
}

SavedTerrain clone_terrain_request(const SavedTerrain& terrain) {
  return terrain;
}

std::expected<SavedTerrain, std::string> import_editor_drawing(const TerrainRequest& request,
                                                               const OneBitPlane& drawing) {
  if (auto valid = validate_terrain_request(request); !valid) return std::unexpected(valid.error());
  if (drawing.width != kDrawingWidth || drawing.height != kDrawingHeight ||
      drawing.bytes.size() != kDrawingBytes) {
    return fail("Imported terrain drawings must be exactly 1920×696.");
  }
  SavedTerrain terrain;
  terrain.request = request;
  terrain.request.drawing_mode = 1;
  terrain.landscape = std::make_shared<const std::vector<std::uint8_t>>();
  terrain.drawing = share(drawing.bytes);
  terrain.stale = 1;
  return terrain;
}

std::expected<SavedTerrain, std::string> import_lnd_into_request(const TerrainRequest& request,
                                                                 SharedBytes landscape) {
  if (auto valid = validate_terrain_request(request); !valid) return std::unexpected(valid.error());
  const std::span<const std::uint8_t> bytes =
      landscape ? std::span<const std::uint8_t>(*landscape) : std::span<const std::uint8_t>();
  if (bytes.size() > kMaxSavedLandscapeBytes)
    return fail("Terrain landscape exceeds the editor's six MiB limit.");
  const auto parsed = formats::read_lnd_exact(bytes);
  if (!parsed) return std::unexpected(parsed.error().message());
  if (parsed->roof_word != request.top_border) {
    return fail("Terrain settings and stored border scalar disagree. Previous terrain retained.");
  }
  const formats::ImgRecord& colour = parsed->images[0];
  const formats::ImgRecord& mask = parsed->images[1];
  const bool complete = colour.eight_bits && colour.width == kDrawingWidth &&
                        colour.height == kDrawingHeight &&
                        colour.pixels.size() == std::size_t{kDrawingWidth} * kDrawingHeight &&
                        !mask.eight_bits && !mask.palette && mask.width == kDrawingWidth &&
                        mask.height == kDrawingHeight && mask.pixels.size() == kDrawingBytes;
  if (!complete) {
    return fail("The terrain editor requires a complete 1920×696 indexed landscape and mono mask.");
  }
  const std::uint16_t colours = colour.palette ? colour.palette_count : 0;
  if (std::any_of(colour.pixels.begin(), colour.pixels.end(), [&](std::uint8_t p) { return p > colours; })) {
    return fail("Terrain colors require a complete embedded palette. Previous terrain retained.");
  }
  // The match must be able to build its terrain plane from the landscape, or the import is refused.
  if (auto plane = load_lnd_terrain(bytes); !plane) return std::unexpected(plane.error().message());
  SavedTerrain terrain;
  terrain.request = request;
  terrain.drawing = share(mask.pixels);
  terrain.landscape = std::move(landscape);
  return terrain;
}

std::expected<SavedTerrain, std::string> attach_source_code(SavedTerrain terrain,
                                                            std::optional<TerrainCode> code) {
  if (code && !terrain_code_agrees(*code, terrain.request)) return fail(kDisagreeMessage);
  terrain.source_code = std::move(code);
  return terrain;
}

std::expected<std::uint32_t, std::string> read_saved_u32(SavedTerrainCursor& cursor) {
  const auto bytes = take_saved_bytes(cursor, 4);
  if (!bytes) return std::unexpected(bytes.error());
  const auto& b = *bytes;
  return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
         (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

std::expected<std::span<const std::uint8_t>, std::string> take_saved_bytes(SavedTerrainCursor& cursor,
                                                                           std::size_t count) {
  if (cursor.position > cursor.bytes.size() || cursor.bytes.size() - cursor.position < count) {
    return fail(kTruncatedMessage);
  }
  const auto bytes = cursor.bytes.subspan(cursor.position, count);
  cursor.position += count;
  return bytes;
}

std::expected<std::string, std::string> read_saved_name(SavedTerrainCursor& cursor) {
  const auto length = read_saved_u16(cursor);
  if (!length) return std::unexpected(length.error());
  if (*length == 0 || *length > kMaxTerrainNameBytes) return fail("Saved terrain resource name is invalid.");
  const auto bytes = take_saved_bytes(cursor, *length);
  if (!bytes) return std::unexpected(bytes.error());
  if (!zk::base::is_utf8(*bytes)) return fail("Saved terrain resource name is not UTF-8.");
  return std::string(bytes->begin(), bytes->end());
}

std::expected<std::vector<std::uint8_t>, std::string> encode_saved_terrain(const SavedTerrain& terrain) {
  const TerrainRequest& request = terrain.request;
  if (auto valid = validate_terrain_request(request); !valid) return std::unexpected(valid.error());

  // The code's bytes are settled first, so that the whole size is known before the buffer is made.
  std::vector<std::uint8_t> code_bytes;
  if (!terrain.source_code) {
    code_bytes.push_back(0);
  } else {
    const TerrainCode& code = *terrain.source_code;
    if (!terrain_code_agrees(code, request) || code.provenance.size() > kMaxSavedCodeText) {
      return fail("Saved terrain source code and shape disagree. Previous terrain retained.");
    }
    if (!code.provenance.empty()) {
      code_bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint8_t>(code.kind) + 1));
      put_u16(code_bytes, static_cast<std::uint16_t>(code.provenance.size()));
      put_text(code_bytes, code.provenance);
    } else {
      if (code.kind != TerrainCodeKind::OriginalAscii && code.kind != TerrainCodeKind::OriginalWindows1252) {
        return fail("Invalid blank terrain code profile.");
      }
      code_bytes.push_back(code.kind == TerrainCodeKind::OriginalAscii ? 5 : 6);
      put_u32(code_bytes, code.shape_seed);
      if (!code.roughness) return fail("Blank terrain code has no roughness.");
      code_bytes.push_back(code.roughness->short_roughness);
      code_bytes.push_back(code.roughness->long_roughness);
    }
  }
  const std::uint64_t body = 28 + 2 + request.theme.size() + 2 + request.water.size() + 4 +
                             size_of(terrain.landscape) + 4 + size_of(terrain.drawing) + code_bytes.size() +
                             1 + (terrain.landscape_type ? 1 : 0);
  if (body > kMaxSavedTerrainBytes - kSavedTerrainDigestBytes)
    return fail("Saved terrain exceeds eight MiB.");

  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(body) + kSavedTerrainDigestBytes);
  out.insert(out.end(), kMagic.begin(), kMagic.end());
  put_u32(out, kSavedTerrainVersion);
  put_u32(out, request.shape_seed);
  put_u32(out, request.decoration_seed);
  out.push_back(request.object_amount);
  out.push_back(request.roughness_short);
  out.push_back(request.roughness_long);
  out.push_back(
      static_cast<std::uint8_t>((request.cavern != 0 ? 1 : 0) | (request.drawing_mode != 0 ? 2 : 0)));
  put_u32(out, request.top_border);
  for (const std::string* name : {&request.theme, &request.water}) {
    put_u16(out, static_cast<std::uint16_t>(name->size()));
    put_text(out, *name);
  }
  put_u32(out, static_cast<std::uint32_t>(size_of(terrain.landscape)));
  put_bytes(out, terrain.landscape);
  put_u32(out, static_cast<std::uint32_t>(size_of(terrain.drawing)));
  put_bytes(out, terrain.drawing);
  out.insert(out.end(), code_bytes.begin(), code_bytes.end());
  if (terrain.landscape_type) {
    out.push_back(1);
    out.push_back(*terrain.landscape_type);
  } else {
    out.push_back(0);
  }
  const zk::base::Digest digest = zk::base::sha256(out);
  out.insert(out.end(), digest.begin(), digest.end());
  return out;
}

std::expected<SavedTerrain, std::string> decode_saved_terrain(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kMinSavedTerrainBytes || bytes.size() > kMaxSavedTerrainBytes) {
    return fail("Saved terrain is truncated or exceeds eight MiB.");
  }
  const auto body = bytes.first(bytes.size() - kSavedTerrainDigestBytes);
  const zk::base::Digest digest = zk::base::sha256(body);
  if (!std::equal(digest.begin(), digest.end(), bytes.begin() + static_cast<std::ptrdiff_t>(body.size()))) {
    return fail("Saved terrain checksum does not match. Previous terrain retained.");
  }
  SavedTerrainCursor cursor{body, 0};
  const auto magic = take_saved_bytes(cursor, kMagic.size());
  const auto version = read_saved_u32(cursor);
  if (!magic || !version || !std::equal(kMagic.begin(), kMagic.end(), magic->begin()) || *version < 1 ||
      *version > 3) {
    return fail("Unsupported saved terrain version.");
  }

  TerrainRequest request;
  const auto shape_seed = read_saved_u32(cursor);
  if (!shape_seed) return std::unexpected(shape_seed.error());
  const auto decoration_seed = read_saved_u32(cursor);
  if (!decoration_seed) return std::unexpected(decoration_seed.error());
  const auto percents = take_saved_bytes(cursor, 4);
  if (!percents) return std::unexpected(percents.error());
  const std::uint8_t kind_and_mode = (*percents)[3];
  if (kind_and_mode >= 4) return fail("Unsupported terrain kind or drawing mode.");
  const auto top_border = read_saved_u32(cursor);
  if (!top_border) return std::unexpected(top_border.error());
  auto theme = read_saved_name(cursor);
  if (!theme) return std::unexpected(theme.error());
  auto water = read_saved_name(cursor);
  if (!water) return std::unexpected(water.error());
  request.shape_seed = *shape_seed;
  request.decoration_seed = *decoration_seed;
  request.object_amount = (*percents)[0];
  request.roughness_short = (*percents)[1];
  request.roughness_long = (*percents)[2];
  request.cavern = kind_and_mode & 1u;
  request.drawing_mode = static_cast<std::uint8_t>((kind_and_mode >> 1) & 1u);
  request.top_border = *top_border;
  request.theme = std::move(*theme);
  request.water = std::move(*water);
  if (auto valid = validate_terrain_request(request); !valid) return std::unexpected(valid.error());

  const auto landscape_length = read_saved_u32(cursor);
  if (!landscape_length) return std::unexpected(landscape_length.error());
  if (*landscape_length > kMaxSavedLandscapeBytes) return fail("Saved landscape exceeds six MiB.");
  const auto landscape = take_saved_bytes(cursor, *landscape_length);
  if (!landscape) return std::unexpected(landscape.error());
  const auto drawing_length = read_saved_u32(cursor);
  if (!drawing_length) return std::unexpected(drawing_length.error());
  if (*drawing_length != kDrawingBytes) return fail("Saved terrain drawing dimensions do not match.");
  const auto drawing = take_saved_bytes(cursor, kDrawingBytes);
  if (!drawing) return std::unexpected(drawing.error());

  std::optional<TerrainCode> code;
  if (*version >= 2) {
    auto stored = read_stored_code(cursor);
    if (!stored) return std::unexpected(stored.error());
    code = std::move(*stored);
  }
  std::optional<std::uint8_t> landscape_type;
  if (*version == 3) {
    const auto tag = read_saved_u8(cursor);
    if (!tag) return std::unexpected(tag.error());
    if (*tag == 1) {
      const auto value = read_saved_u8(cursor);
      if (!value) return std::unexpected(value.error());
      landscape_type = *value;
    } else if (*tag != 0) {
      return fail("Unsupported saved terrain generation preference.");
    }
  }
  if (cursor.position != body.size()) return fail("Saved terrain has unexpected trailing data.");

  auto terrain = import_lnd_into_request(request, share(*landscape));
  if (!terrain) return std::unexpected(terrain.error());
  terrain->drawing = share(*drawing);
  auto attached = attach_source_code(std::move(*terrain), std::move(code));
  if (!attached) return std::unexpected(attached.error());
  attached->landscape_type = landscape_type;
  return attached;
}

}  // namespace zk::terrain
