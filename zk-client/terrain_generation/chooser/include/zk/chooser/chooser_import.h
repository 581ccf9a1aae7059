// The chooser's file import: an LND landscape, a one-bit IMG, a monochrome BMP or the earlier game's
// five-terrain start library, read from the game data or from an import folder the user picked, and
// turned into terrain the editor can take: one 1920 × 696 drawing (with the landscape itself for an
// LND) or the five start choices with their previews, each identified by a SHA-256 digest. It runs on
// the data worker and polls the job's cancel flag between its steps.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/base/text_error.h"
#include "zk/terrain/landscape_terrain.h"
#include "zk/terrain/resource_view.h"
#include "zk/terrain/terrain_archive_path.h"
#include "zk/terrain/terrain_math.h"

namespace zk::terrain {
struct TerrainCancelToken;
}

namespace zk::chooser {

class StartLibraryServices;

// An imported file holds at most 16 MiB; the images a start library keeps (each image's bytes
// plus four bytes a pixel for its preview) at most 32 MiB.
inline constexpr std::uint64_t kMaxChooserImportBytes = 16'777'216;
inline constexpr std::uint64_t kMaxStartLibraryImageBytes = 33'554'432;

enum class ChooserImportKind : std::uint8_t { Landscape = 0, Image = 1, MonoBitmap = 2, StartLibrary = 3 };

struct ChooserImportRequest {
  std::string path;  // relative to the store's root
  std::uint64_t request_identity = 0;
  ChooserImportKind kind = ChooserImportKind::Landscape;
};

using SharedPlane = std::shared_ptr<const terrain::OneBitPlane>;
using SharedFile = std::shared_ptr<const std::vector<std::uint8_t>>;
using Digest = std::array<std::uint8_t, 32>;

struct ImportedTerrain {
  terrain::ResourceView resource;  // the LND itself, or the drawing as a one-bit IMG
  std::optional<std::pair<std::string, std::string>> directories;  // theme, water (Landscape only)
  std::optional<std::uint32_t> roof_word;                          // Landscape only
  SharedPlane drawing;                                             // 1920 × 696
  SharedFile source;                                               // the LND file (Landscape only)
};

struct StartChoice {
  std::uint8_t complete_drawing = 0;  // 1: the record's embedded mask; 0: its thumbnail
  SharedPlane image;                  // 1920 × 696 or 160 × 58
  std::string theme_directory;
  std::string water_directory;
  terrain::ResourceView preview;
  std::shared_ptr<const std::string> name;  // the record's first name as stored
  std::uint32_t shape_seed = 0;             // generator word 1 as stored
  std::uint32_t decoration_seed = 0;        // generator word 2
  std::uint8_t roughness_short = 0;
  std::uint8_t roughness_long = 0;
  std::uint8_t object_amount = 0;
  std::uint8_t cavern = 0;
  std::uint16_t modes = 0;  // first mode byte in the low half
};

struct SingleImport {
  std::unique_ptr<ImportedTerrain> terrain;
  std::uint64_t request_identity = 0;
  Digest digest{};  // of the file's bytes
};

struct StartLibraryImport {
  std::shared_ptr<const std::array<StartChoice, 5>> choices;
  std::uint64_t request_identity = 0;
  Digest digest{};  // the library digest
};

using ChooserImport = std::variant<SingleImport, StartLibraryImport>;

// Reads and converts the file the request names. The start library needs `services`; the other
// kinds never use it.
[[nodiscard]] std::expected<ChooserImport, base::TextError> import_chooser_terrain(
    const assets::AssetStore& store, const ChooserImportRequest& request, terrain::TerrainCancelToken& token,
    const StartLibraryServices& services);

// The steps after the read, over the file's bytes as read from `store`; the path in the request
// plays no further part.
[[nodiscard]] std::expected<ChooserImport, base::TextError> import_chooser_file(
    const assets::AssetStore& store, const ChooserImportRequest& request, std::vector<std::uint8_t> file,
    terrain::TerrainCancelToken& token, const StartLibraryServices& services);

// The theme's "Level.dir" and the water colour's "Water.dir" of a landscape, found in the store; the
// paths are those of the index entries.
[[nodiscard]] std::expected<terrain::LevelAndWaterPaths, terrain::TerrainError> open_level_and_water_archives(
    const assets::AssetStore& store, const terrain::LandscapeTerrain& landscape);

// The bounds an import folder is indexed with before any of its files is read: 16,384 entries,
// 4 MiB of paths, depth 32 and 16 MiB a file. Links are refused, never followed.
[[nodiscard]] constexpr assets::AssetSourceLimits import_folder_limits() noexcept {
  return assets::AssetSourceLimits{
      .entries = 16384, .path_bytes = 4194304, .depth = 32, .file_bytes = 16777216};
}

// The import over a picked folder: its index under those bounds, checked for cancellation before and
// after, then the import over that index; the index is released on return. An indexing failure is
// the asset error's text.
[[nodiscard]] std::expected<ChooserImport, base::TextError> import_folder_chooser_terrain(
    std::string_view folder, const ChooserImportRequest& request, terrain::TerrainCancelToken& token,
    const StartLibraryServices& services);

}  // namespace zk::chooser
