// Terrain requests and the codes players type for them: the request record and its validation, the
// four kinds of terrain code with their readers, the canonical twelve-character form, the frontend
// random stream, the random landscape descriptor and the routine that turns the terrain pages'
// drafts into a request. Every failure is a message that the pages show while they keep their
// previous terrain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zk/base/text_error.h"

namespace zk::terrain {

// A request for generated terrain.
struct TerrainRequest {
  std::string theme;  // theme folder name, 1 ..= 255 bytes
  std::string water;  // water folder name, 1 ..= 255 bytes
  std::uint32_t shape_seed = 0;
  std::uint32_t decoration_seed = 0;
  std::uint32_t top_border = 0;
  std::uint8_t roughness_short = 0;  // percent
  std::uint8_t roughness_long = 0;   // percent
  std::uint8_t cavern = 0;           // 1 cavern terrain, 0 open terrain
  std::uint8_t drawing_mode = 0;     // 1 when built from the editor's drawing
  std::uint8_t object_amount = 0;    // percent

  friend bool operator==(const TerrainRequest&, const TerrainRequest&) = default;
};

inline constexpr std::uint8_t kMaxTerrainPercent = 100;
// The longest theme or water folder name a request carries. The names terrains are saved under in
// the named terrain library follow their own rule (`is_valid_library_name`, terrain_library.h).
inline constexpr std::size_t kMaxTerrainNameBytes = 255;
inline constexpr std::size_t kMaxTerrainCodeProvenanceBytes = 4096;
inline constexpr std::size_t kMaxOriginalCodeBytes = 32;
inline constexpr std::size_t kCanonicalCodeLength = 12;
// A blank original code drawn from the frontend stream has an even seed of at most this value.
inline constexpr std::uint32_t kMaxBlankCodeSeed = 32766;

enum class TerrainCodeKind : std::uint8_t {
  ShapeCode = 0,            // decimal seed
  Canonical = 1,            // twelve hexadecimal characters
  OriginalAscii = 2,        // original landscape text
  OriginalWindows1252 = 3,  // original landscape text encoded as Windows-1252
};

struct RoughnessPair {
  std::uint8_t short_roughness = 0;
  std::uint8_t long_roughness = 0;
  friend bool operator==(const RoughnessPair&, const RoughnessPair&) = default;
};

struct TerrainCode {
  std::string provenance;  // as typed (UTF-8, untrimmed); empty for a blank original code
  std::uint32_t shape_seed = 0;
  std::optional<RoughnessPair> roughness;  // absent for decimal shape codes
  TerrainCodeKind kind = TerrainCodeKind::ShapeCode;

  friend bool operator==(const TerrainCode&, const TerrainCode&) = default;
};

// The desktop's cosmetic random stream: state × 214013 + 2531011, yielding (state >> 16) & 0x7FFF.
struct FrontendRandom {
  std::uint32_t state = 0;

  std::uint32_t next() noexcept {
    state = state * 214013u + 2531011u;
    return (state >> 16) & 0x7FFFu;
  }
};

enum class CanonicalCodeError : std::uint8_t { Length, Characters };
enum class ShapeCodeError : std::uint8_t { Format, Range };

[[nodiscard]] std::string_view message(CanonicalCodeError error) noexcept;
[[nodiscard]] std::string_view message(ShapeCodeError error) noexcept;

// Nothing, or the first failing check's message.
[[nodiscard]] std::expected<void, base::TextError> validate_terrain_request(const TerrainRequest& request);

// The canonical code: shape seed (8), short roughness (2), long roughness (2), upper-case hexadecimal.
[[nodiscard]] std::string format_terrain_code(const TerrainRequest& request);

struct CanonicalCodeValue {
  std::uint32_t shape_seed = 0;
  RoughnessPair roughness;
};

[[nodiscard]] std::expected<CanonicalCodeValue, CanonicalCodeError> terrain_code_hex_value(
    std::string_view text) noexcept;
[[nodiscard]] std::expected<std::uint32_t, ShapeCodeError> shape_code_value(std::string_view text) noexcept;

// One parser per kind; each keeps the untrimmed input as provenance.
[[nodiscard]] std::expected<TerrainCode, base::TextError> parse_shape_code(std::string_view text);
[[nodiscard]] std::expected<TerrainCode, base::TextError> parse_canonical_terrain_code(std::string_view text);
[[nodiscard]] std::expected<TerrainCode, base::TextError> resolve_original_landscape_code(
    std::string_view text);
[[nodiscard]] std::expected<TerrainCode, base::TextError> encode_windows1252_code(std::string_view text);

// An empty text of an original kind draws a blank code from `stream` (three steps); the stream is
// advanced only then.
[[nodiscard]] std::expected<TerrainCode, base::TextError> parse_terrain_code_of_kind(TerrainCodeKind kind,
                                                                                     std::string_view text,
                                                                                     FrontendRandom& stream);

// Rebuilds a blank original code read back from storage.
[[nodiscard]] std::expected<TerrainCode, base::TextError> checked_blank_landscape_code(
    TerrainCodeKind kind, std::uint32_t shape_seed, RoughnessPair roughness);

enum class LandscapeMode : std::uint8_t { Random = 0, Open = 1, Cavern = 2 };

// A fresh random landscape: four (or, for the random mode, five) steps of `stream`.
[[nodiscard]] TerrainRequest random_terrain_descriptor(const TerrainRequest& template_request,
                                                       std::uint32_t multiplier, LandscapeMode mode,
                                                       FrontendRandom& stream);

// What the terrain pages hand over when they turn their drafts into a request.
struct TerrainCodeDrafts {
  const TerrainRequest& current;
  std::string_view code;
  TerrainCodeKind kind = TerrainCodeKind::ShapeCode;
  std::string_view decoration;
  const TerrainCode* source_code = nullptr;  // the current terrain's code, if any
};

[[nodiscard]] std::expected<TerrainRequest, base::TextError> parse_terrain_code(
    const TerrainCodeDrafts& drafts);

// Whether a code stands for a request: a decimal code by (seed & ~1) | cavern, every other kind by
// the exact seed and the roughness pair.
[[nodiscard]] bool terrain_code_agrees(const TerrainCode& code, const TerrainRequest& request) noexcept;

}  // namespace zk::terrain
