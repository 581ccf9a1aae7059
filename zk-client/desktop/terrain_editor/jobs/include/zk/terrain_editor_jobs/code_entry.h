// Typed terrain codes in the editor: the code field with its kind and the decoration seed field
// become a terrain preparation (a preview or a complete terrain), or are applied to the current
// terrain without generating anything; one code supplied with the game data reveals the additional
// terrain themes instead. Every refusal keeps the document's terrain, the Setup and the front end's
// random stream.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "zk/terrain/terrain_code.h"
#include "zk/terrain_document/terrain_document.h"
#include "zk/terrain_editor_jobs/terrain_desktop.h"

namespace zk::terrain_editor_jobs {

inline constexpr std::int32_t kModeFromDrawingFlag = -1;
inline constexpr std::int32_t kModeCompleteTerrain = 0;
inline constexpr std::int32_t kModeFromDrawing = 1;
inline constexpr std::int32_t kModeShapePreview = 2;
inline constexpr std::int32_t kModeThumbnailPreview = 4;

inline constexpr std::string_view kAdditionalThemesText =
    "Additional supplied terrain themes are available. The current geometry is retained.";
inline constexpr std::string_view kNoDrawingText = "Choose or import a drawing first.";
inline constexpr std::string_view kPreviewStatus =
    "Preparing terrain preview… Setup remains unchanged until Apply.";
inline constexpr std::string_view kEmptyCodeText = "Accept an empty landscape code through generation first.";
inline constexpr std::string_view kCodeDisagreesText =
    "Terrain source code and generation controls disagree. Previous terrain retained.";
inline constexpr std::string_view kNoCurrentTerrainText = "Choose or generate terrain first.";

// A decimal shape code: signed 32-bit (stored as its bit pattern) or 0 to 4294967295.
[[nodiscard]] std::expected<std::uint32_t, std::string> parse_shape_code_text(std::string_view text);

// Prepares a terrain from the code fields in `mode`; `follow_up` is the storage action to run with
// the result. The outcome in `editor_status`.
void apply_shape_code(TerrainDesktop& desktop, std::int32_t mode, std::uint8_t follow_up);

// Applies a typed code and the controls to the current terrain without generating.
[[nodiscard]] std::expected<void, std::string> apply_terrain_code_entry(
    terrain_editor::TerrainEditorState& editor, const terrain::TerrainRequest& request,
    terrain::TerrainCodeKind kind, std::string_view text);

// Each parses the text by its kind, takes the document's next request identity and records the code
// as its pending preparation.
using CodeStart = std::expected<terrain_document::TerrainRequestTicket, std::string>;
[[nodiscard]] CodeStart start_decimal_code(terrain_document::TerrainDocument& document,
                                           std::string_view text);
[[nodiscard]] CodeStart start_canonical_code(terrain_document::TerrainDocument& document,
                                             std::string_view text);
[[nodiscard]] CodeStart start_landscape_code(terrain_document::TerrainDocument& document,
                                             std::string_view text);
[[nodiscard]] CodeStart start_windows1252_code(terrain_document::TerrainDocument& document,
                                               std::string_view text);

}  // namespace zk::terrain_editor_jobs
