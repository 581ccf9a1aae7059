// Saved terrains: the editor's two imports, code attachment, equality, the cursor readers and the
// "ZKTERR" record. The record's digest is checked before anything in it is interpreted, and every
// length is checked before the bytes it names are copied.
#include "zk/terrain/saved_terrain.h"

#include <algorithm>
#include <array>

#include "text_failure.h"
#include "zk/base/byte_text.h"
#include "zk/base/bytes.h"
#include "zk/base/sha256.h"
#include "zk/base/try.h"
#include "zk/base/utf8.h"
#include "zk/formats/lnd.h"
#include "zk/terrain/landscape_terrain.h"

namespace zk::terrain {
namespace {

constexpr std::array<std::uint8_t, 8> kSavedTerrainMagic = {'Z', 'K', 'T', 'E', 'R', 'R', 0x1A, 0x00};
constexpr std::string_view kTruncatedMessage = "Saved terrain is truncated.";
constexpr std::string_view kDisagreeMessage =
    "Terrain source code and prepared shape disagree. Previous terrain retained.";
// The limit is in bytes and is applied both when writing and when reading, so the writer cannot
// produce a code text that the reader would refuse for its length.
constexpr std::size_t kMaxSavedCodeText = 4096;

// Compares contents, with a shortcut for two handles to the same block. A null handle and an empty
// block count as equal.
bool same_bytes(const SharedBytes& a, const SharedBytes& b) noexcept {
  if (a == b) return true;
  const std::size_t a_size = a ? a->size() : 0;
  const std::size_t b_size = b ? b->size() : 0;
  if (a_size != b_size) return false;
  // The test for size 0 comes first because either pointer may be null at that point.
  return a_size == 0 || std::equal(a->begin(), a->end(), b->begin());
}

// Makes an independent copy, so the result no longer depends on the buffer the span came from.
SharedBytes share(std::span<const std::uint8_t> bytes) {
  return std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
}

// Returns a view, not a copy: the shared block must stay alive while the view is used. Null gives
// an empty view.
base::Bytes bytes_of(const SharedBytes& bytes) {
  return bytes ? base::Bytes(*bytes) : base::Bytes();
}

std::expected<std::uint8_t, base::TextError> read_saved_u8(SavedTerrainCursor& cursor) {
  return ZK_TRY(take_saved_bytes(cursor, 1))[0];
}

std::expected<std::uint16_t, base::TextError> read_saved_u16(SavedTerrainCursor& cursor) {
  return base::read_u16_le(ZK_TRY(take_saved_bytes(cursor, 2)), 0);
}

// Chooses the parser by the stored profile number. The caller lets only 1 to 4 through, so the
// default branch stands for 4.
std::expected<TerrainCode, base::TextError> parse_stored_code(std::uint8_t profile, std::string_view text) {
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
std::expected<std::optional<TerrainCode>, base::TextError> read_stored_code(SavedTerrainCursor& cursor) {
  const std::uint8_t profile = ZK_TRY(read_saved_u8(cursor));
  if (profile == 0) return std::optional<TerrainCode>();
  if (profile <= 4) {
    const std::uint16_t length = ZK_TRY(read_saved_u16(cursor));
    // The length is refused before the text is taken, so an excessive value reports the metadata
    // limit and not a truncated record.
    if (length > kMaxSavedCodeText) return fail("Saved terrain source code exceeds the metadata limit.");
    const base::Bytes text = ZK_TRY(take_saved_bytes(cursor, length));
    if (!zk::base::is_utf8(text)) return fail("Saved terrain source code is not UTF-8.");
    return std::optional<TerrainCode>(ZK_TRY(parse_stored_code(profile, base::bytes_text(text))));
  }
  if (profile <= 6) {
    // A blank code has no text to parse, so its seed and two roughness bytes are stored directly,
    // six bytes in the order the encoder writes them.
    const std::uint32_t seed = ZK_TRY(read_saved_u32(cursor));
    const std::uint8_t short_roughness = ZK_TRY(read_saved_u8(cursor));
    const std::uint8_t long_roughness = ZK_TRY(read_saved_u8(cursor));
    const TerrainCodeKind kind =
        profile == 5 ? TerrainCodeKind::OriginalAscii : TerrainCodeKind::OriginalWindows1252;
    return std::optional<TerrainCode>(
        ZK_TRY(checked_blank_landscape_code(kind, seed, RoughnessPair{short_roughness, long_roughness})));
  }
  // Profiles from 7 upward end here.
  return fail("Unsupported saved terrain code provenance.");
}

}  // namespace

// Compares more than the request: the stale mark, the landscape and drawing contents, the source
// code and the landscape type count too. A new field must be added here, or terrains differing
// only in it will compare equal.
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

// The copy shares the landscape and drawing blocks with the source instead of duplicating them;
// share() creates such blocks as const.
SavedTerrain copy_terrain_request(const SavedTerrain& terrain) {
  return terrain;
}

// Turns a hand-drawn plane into a terrain that has a drawing but no landscape yet. The drawing
// mode is forced to 1 whatever the request says, and stale is set to 1.
std::expected<SavedTerrain, base::TextError> import_editor_drawing(const TerrainRequest& request,
                                                                   const OneBitPlane& drawing) {
  ZK_TRY(validate_terrain_request(request));
  // The byte count is checked along with both sides, because matching sides do not prove that the
  // buffer is full.
  if (drawing.width != kDrawingWidth || drawing.height != kDrawingHeight ||
      drawing.bytes.size() != kDrawingBytes) {
    return fail("Imported terrain drawings must be exactly 1920×696.");
  }
  SavedTerrain terrain;
  terrain.request = request;
  terrain.request.drawing_mode = 1;
  // The landscape is an empty block, not a null handle.
  terrain.landscape = std::make_shared<const std::vector<std::uint8_t>>();
  terrain.drawing = share(drawing.bytes);
  terrain.stale = 1;
  return terrain;
}

// Accepts a finished landscape only if it fits the request and the editor's fixed size, then takes
// the drawing from its mask. The terrain is assembled after the last check, so a refusal yields no
// partial result.
std::expected<SavedTerrain, base::TextError> import_lnd_into_request(const TerrainRequest& request,
                                                                     SharedBytes landscape) {
  ZK_TRY(validate_terrain_request(request));
  // This view points into the block owned by landscape, which is why that handle is moved away
  // only at the very end. A null handle gives an empty view and is left to the reader to judge.
  const base::Bytes bytes = bytes_of(landscape);
  if (bytes.size() > kMaxSavedLandscapeBytes)
    return fail("Terrain landscape exceeds the editor's six MiB limit.");
  const formats::LndLandscape parsed = ZK_TRY_WITH(formats::read_lnd_exact(bytes), message_text);
  if (parsed.roof_word != request.top_border) {
    return fail("Terrain settings and stored border scalar disagree. Previous terrain retained.");
  }
  // Image 0 is used as the colour picture and image 1 as the one-bit mask.
  const formats::ImgRecord& colour = parsed.images[0];
  const formats::ImgRecord& mask = parsed.images[1];
  const bool complete = colour.eight_bits && colour.width == kDrawingWidth &&
                        colour.height == kDrawingHeight &&
                        colour.pixels.size() == std::size_t{kDrawingWidth} * kDrawingHeight &&
                        !mask.eight_bits && !mask.palette && mask.width == kDrawingWidth &&
                        mask.height == kDrawingHeight && mask.pixels.size() == kDrawingBytes;
  if (!complete) {
    return fail("The terrain editor requires a complete 1920×696 indexed landscape and mono mask.");
  }
  const std::uint16_t colours = colour.palette ? colour.palette_count : 0;
  // Value p needs palette entry p - 1, so with 64 colours 64 is accepted and 65 is refused.
  // Without a palette only 0 passes.
  if (std::any_of(colour.pixels.begin(), colour.pixels.end(), [&](std::uint8_t p) { return p > colours; })) {
    return fail("Terrain colors require a complete embedded palette. Previous terrain retained.");
  }
  // The match must be able to build its terrain plane from the landscape, or the import is refused.
  ZK_TRY_WITH(load_lnd_terrain(bytes), message_text);
  SavedTerrain terrain;
  terrain.request = request;
  terrain.drawing = share(mask.pixels);
  // Moving the handle keeps the caller's original bytes, so the landscape is stored without being
  // encoded again.
  terrain.landscape = std::move(landscape);
  return terrain;
}

// Replaces the terrain's code after checking that it agrees with the terrain's request. An absent
// code passes the check and clears the one already there.
std::expected<SavedTerrain, base::TextError> attach_source_code(SavedTerrain terrain,
                                                                std::optional<TerrainCode> code) {
  if (code && !terrain_code_agrees(*code, terrain.request)) return fail(kDisagreeMessage);
  terrain.source_code = std::move(code);
  return terrain;
}

std::expected<std::uint32_t, base::TextError> read_saved_u32(SavedTerrainCursor& cursor) {
  return base::read_u32_le(ZK_TRY(take_saved_bytes(cursor, 4)), 0);
}

// The saved-record readers all draw their bytes through here. The cursor advances only on success,
// and the returned span is a view into the record, not a copy.
std::expected<std::span<const std::uint8_t>, base::TextError> take_saved_bytes(SavedTerrainCursor& cursor,
                                                                               std::size_t count) {
  // Comparing against what is left avoids adding position and count, which could overflow. The
  // first test keeps the subtraction from wrapping. With 10 bytes, position 8 and count 4, only 2
  // are left and the read fails.
  if (cursor.position > cursor.bytes.size() || cursor.bytes.size() - cursor.position < count) {
    return fail(kTruncatedMessage);
  }
  const auto bytes = cursor.bytes.subspan(cursor.position, count);
  cursor.position += count;
  return bytes;
}

// The name is a 16-bit length followed by its text. The limit counts bytes, not characters, and an
// empty name is refused.
std::expected<std::string, base::TextError> read_saved_name(SavedTerrainCursor& cursor) {
  const std::uint16_t length = ZK_TRY(read_saved_u16(cursor));
  if (length == 0 || length > kMaxTerrainNameBytes) return fail("Saved terrain resource name is invalid.");
  const base::Bytes bytes = ZK_TRY(take_saved_bytes(cursor, length));
  if (!zk::base::is_utf8(bytes)) return fail("Saved terrain resource name is not UTF-8.");
  return std::string(bytes.begin(), bytes.end());
}

// Writes the newest layout: fixed fields, names, landscape, drawing, code, landscape type and
// finally the digest. The order must match decode_saved_terrain field by field.
std::expected<std::vector<std::uint8_t>, base::TextError> encode_saved_terrain(const SavedTerrain& terrain) {
  const TerrainRequest& request = terrain.request;
  ZK_TRY(validate_terrain_request(request));

  // The code's bytes are settled first, so that the whole size is known before the buffer is made.
  base::ByteWriter code_bytes;
  if (!terrain.source_code) {
    code_bytes.u8(0);
  } else {
    const TerrainCode& code = *terrain.source_code;
    // The same agreement test runs again on loading through attach_source_code, so a mismatched
    // code is refused now instead of producing a record that cannot be read back.
    if (!terrain_code_agrees(code, request) || code.provenance.size() > kMaxSavedCodeText) {
      return fail("Saved terrain source code and shape disagree. Previous terrain retained.");
    }
    if (!code.provenance.empty()) {
      // The stored profile is the kind plus 1, which leaves 0 free to mean no code.
      code_bytes.u8(static_cast<std::uint8_t>(static_cast<std::uint8_t>(code.kind) + 1));
      code_bytes.u16_le(static_cast<std::uint16_t>(code.provenance.size())).text(code.provenance);
    } else {
      // Only the two original kinds have a profile number for a blank code, 5 and 6, so any other
      // kind without text is refused.
      if (code.kind != TerrainCodeKind::OriginalAscii && code.kind != TerrainCodeKind::OriginalWindows1252) {
        return fail("Invalid blank terrain code profile.");
      }
      code_bytes.u8(code.kind == TerrainCodeKind::OriginalAscii ? 5 : 6).u32_le(code.shape_seed);
      // The bytes written so far sit in a local buffer, so failing at this point leaves nothing
      // behind.
      if (!code.roughness) return fail("Blank terrain code has no roughness.");
      code_bytes.u8(code.roughness->short_roughness).u8(code.roughness->long_roughness);
    }
  }
  const base::Bytes landscape = bytes_of(terrain.landscape);
  const base::Bytes drawing = bytes_of(terrain.drawing);
  // The 28 fixed bytes are the magic (8), version (4), two seeds (8), four single-byte settings
  // (4) and the top border (4). Each name adds a 2-byte length and each block a 4-byte one. Any
  // new field must be counted here as well.
  const std::uint64_t body = 28 + 2 + request.theme.size() + 2 + request.water.size() + 4 + landscape.size() +
                             4 + drawing.size() + code_bytes.size() + 1 + (terrain.landscape_type ? 1 : 0);
  // The digest's size is taken off the limit because it is appended after the body; the finished
  // record then stays within the maximum.
  if (body > kMaxSavedTerrainBytes - kSavedTerrainDigestBytes)
    return fail("Saved terrain exceeds eight MiB.");

  base::ByteWriter out(static_cast<std::size_t>(body) + kSavedTerrainDigestBytes);
  out.raw(kSavedTerrainMagic)
      .u32_le(kSavedTerrainVersion)
      .u32_le(request.shape_seed)
      .u32_le(request.decoration_seed);
  out.u8(request.object_amount).u8(request.roughness_short).u8(request.roughness_long);
  // Bit 0 holds the cavern flag and bit 1 the drawing mode, so a drawn cavern is stored as 3. Any
  // non-zero value is written as 1.
  out.u8(static_cast<std::uint8_t>((request.cavern != 0 ? 1 : 0) | (request.drawing_mode != 0 ? 2 : 0)));
  out.u32_le(request.top_border);
  for (const std::string* name : {&request.theme, &request.water}) {
    out.u16_le(static_cast<std::uint16_t>(name->size())).text(*name);
  }
  out.u32_le(static_cast<std::uint32_t>(landscape.size())).raw(landscape);
  out.u32_le(static_cast<std::uint32_t>(drawing.size())).raw(drawing);
  out.raw(code_bytes.bytes());
  if (terrain.landscape_type) {
    out.u8(1).u8(*terrain.landscape_type);
  } else {
    out.u8(0);
  }
  // The digest covers everything written before it, so it must be computed after the last field
  // and appended last.
  const zk::base::Digest digest = zk::base::sha256(out.bytes());
  out.raw(digest);
  return std::move(out).take();
}

// Reads a record in stages: size, digest, magic and version, settings, blocks, then the parts that
// depend on the version. The result is built by the same import and attachment functions the
// editor uses, so a loaded terrain meets the same rules.
std::expected<SavedTerrain, base::TextError> decode_saved_terrain(std::span<const std::uint8_t> bytes) {
  // The size limits come before hashing, so an oversized record is turned away without computing
  // its digest.
  if (bytes.size() < kMinSavedTerrainBytes || bytes.size() > kMaxSavedTerrainBytes) {
    return fail("Saved terrain is truncated or exceeds eight MiB.");
  }
  const auto body = bytes.first(bytes.size() - kSavedTerrainDigestBytes);
  const zk::base::Digest digest = zk::base::sha256(body);
  if (!std::equal(digest.begin(), digest.end(), bytes.begin() + static_cast<std::ptrdiff_t>(body.size()))) {
    return fail("Saved terrain checksum does not match. Previous terrain retained.");
  }
  SavedTerrainCursor cursor{body, 0};
  const auto magic = take_saved_bytes(cursor, kSavedTerrainMagic.size());
  const auto version = read_saved_u32(cursor);
  // A failed read of either field is folded into this one refusal, so a record that ends here is
  // reported as an unsupported version and not as truncated.
  if (!magic || !version ||
      !std::equal(kSavedTerrainMagic.begin(), kSavedTerrainMagic.end(), magic->begin()) || *version < 1 ||
      *version > 3) {
    return fail("Unsupported saved terrain version.");
  }

  TerrainRequest request;
  const std::uint32_t shape_seed = ZK_TRY(read_saved_u32(cursor));
  const std::uint32_t decoration_seed = ZK_TRY(read_saved_u32(cursor));
  // The four bytes are object amount, short roughness, long roughness and the combined flags, as
  // the encoder wrote them.
  const base::Bytes percents = ZK_TRY(take_saved_bytes(cursor, 4));
  const std::uint8_t kind_and_mode = percents[3];
  // Only two bits have a meaning, so 4 and above are refused instead of having the extra bits
  // dropped.
  if (kind_and_mode >= 4) return fail("Unsupported terrain kind or drawing mode.");
  const std::uint32_t top_border = ZK_TRY(read_saved_u32(cursor));
  std::string theme = ZK_TRY(read_saved_name(cursor));
  std::string water = ZK_TRY(read_saved_name(cursor));
  request.shape_seed = shape_seed;
  request.decoration_seed = decoration_seed;
  request.object_amount = percents[0];
  request.roughness_short = percents[1];
  request.roughness_long = percents[2];
  request.cavern = kind_and_mode & 1u;
  request.drawing_mode = static_cast<std::uint8_t>((kind_and_mode >> 1) & 1u);
  request.top_border = top_border;
  request.theme = std::move(theme);
  request.water = std::move(water);
  // The settings are validated before the large blocks are read and copied.
  ZK_TRY(validate_terrain_request(request));

  const std::uint32_t landscape_length = ZK_TRY(read_saved_u32(cursor));
  if (landscape_length > kMaxSavedLandscapeBytes) return fail("Saved landscape exceeds six MiB.");
  const base::Bytes landscape = ZK_TRY(take_saved_bytes(cursor, landscape_length));
  const std::uint32_t drawing_length = ZK_TRY(read_saved_u32(cursor));
  // The drawing has one permitted size, so its length field serves as a check and an empty drawing
  // is refused.
  if (drawing_length != kDrawingBytes) return fail("Saved terrain drawing dimensions do not match.");
  const base::Bytes drawing = ZK_TRY(take_saved_bytes(cursor, kDrawingBytes));

  std::optional<TerrainCode> code;
  // Version 1 ends after the drawing, version 2 adds the code and version 3 adds the landscape
  // type. Parts missing from older records stay empty.
  if (*version >= 2) code = ZK_TRY(read_stored_code(cursor));
  std::optional<std::uint8_t> landscape_type;
  if (*version == 3) {
    const std::uint8_t tag = ZK_TRY(read_saved_u8(cursor));
    if (tag == 1) {
      landscape_type = ZK_TRY(read_saved_u8(cursor));
    } else if (tag != 0) {
      return fail("Unsupported saved terrain generation preference.");
    }
  }
  // The fields must use up the body exactly, so extra bytes are refused even when the digest
  // covers them.
  if (cursor.position != body.size()) return fail("Saved terrain has unexpected trailing data.");

  SavedTerrain terrain = ZK_TRY(import_lnd_into_request(request, share(landscape)));
  // The import has just filled the drawing from the landscape's mask. The stored drawing replaces
  // it and must be set afterwards, or it would be lost.
  terrain.drawing = share(drawing);
  SavedTerrain attached = ZK_TRY(attach_source_code(std::move(terrain), std::move(code)));
  // The landscape type is set last because neither the import nor the attachment takes it as an
  // argument.
  attached.landscape_type = landscape_type;
  return attached;
}

}  // namespace zk::terrain
