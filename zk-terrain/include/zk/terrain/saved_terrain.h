// One complete editable terrain (`SavedTerrain`) and everything that makes or reads one: the imports
// of an editor drawing and of an LND landscape, the attachment of the code it came from, the
// "ZKTERR" record with its SHA-256 checksum (encoder and decoder) and the cursor readers the decoder
// uses. Every failure is a message; the callers keep their previous terrain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/terrain/terrain_code.h"
#include "zk/terrain/terrain_math.h"

namespace zk::terrain {

// Immutable bytes shared between the document's histories without copying pixels.
using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

inline constexpr std::size_t kMaxSavedLandscapeBytes = 6291456;
inline constexpr std::uint16_t kDrawingWidth = 1920;
inline constexpr std::uint16_t kDrawingHeight = 696;
inline constexpr std::size_t kMinSavedTerrainBytes = 167112;
inline constexpr std::size_t kMaxSavedTerrainBytes = 8388608;
inline constexpr std::size_t kSavedTerrainDigestBytes = 32;
inline constexpr std::uint32_t kSavedTerrainVersion = 3;

struct SavedTerrain {
  TerrainRequest request;
  std::optional<TerrainCode> source_code;      // kept only while it agrees with `request`
  SharedBytes landscape;                       // an LND container; empty for a drawing not yet prepared
  SharedBytes drawing;                         // 1920 × 696 at one bit per pixel, 167,040 bytes
  std::optional<std::uint8_t> landscape_type;  // 0 random, 1 open, 2 cavern
  std::uint8_t stale = 0;  // 1 when drawing or request changed after `landscape` was prepared; never stored
  // 1 when the generator made `landscape` from `request` in this run, so that the request alone makes
  // it again (an imported or loaded landscape may come from elsewhere); never stored, never compared.
  std::uint8_t from_request = 0;
};

// Every field equal, the buffers by identity or by content.
[[nodiscard]] bool terrain_request_eq(const SavedTerrain& a, const SavedTerrain& b) noexcept;
[[nodiscard]] inline bool operator==(const SavedTerrain& a, const SavedTerrain& b) noexcept {
  return terrain_request_eq(a, b);
}

// A copy whose byte buffers gain one more holder instead of being copied.
[[nodiscard]] SavedTerrain copy_terrain_request(const SavedTerrain& terrain);

// A terrain built from the editor's drawing: drawing mode set, no landscape yet (stale).
[[nodiscard]] std::expected<SavedTerrain, base::TextError> import_editor_drawing(
    const TerrainRequest& request, const OneBitPlane& drawing);

// A terrain built from a complete landscape container, its mono mask becoming the drawing.
[[nodiscard]] std::expected<SavedTerrain, base::TextError> import_lnd_into_request(
    const TerrainRequest& request, SharedBytes landscape);

// The terrain carrying `code`, which must agree with its request.
[[nodiscard]] std::expected<SavedTerrain, base::TextError> attach_source_code(
    SavedTerrain terrain, std::optional<TerrainCode> code);

// The read position inside a saved terrain record; the digest is not part of the view.
struct SavedTerrainCursor {
  std::span<const std::uint8_t> bytes;
  std::size_t position = 0;
};

[[nodiscard]] std::expected<std::uint32_t, base::TextError> read_saved_u32(SavedTerrainCursor& cursor);
[[nodiscard]] std::expected<std::span<const std::uint8_t>, base::TextError> take_saved_bytes(
    SavedTerrainCursor& cursor, std::size_t count);
// A 2-byte length (1 ..= 255) and that many bytes of UTF-8.
[[nodiscard]] std::expected<std::string, base::TextError> read_saved_name(SavedTerrainCursor& cursor);

[[nodiscard]] std::expected<std::vector<std::uint8_t>, base::TextError> encode_saved_terrain(
    const SavedTerrain& terrain);
[[nodiscard]] std::expected<SavedTerrain, base::TextError> decode_saved_terrain(
    std::span<const std::uint8_t> bytes);

}  // namespace zk::terrain
