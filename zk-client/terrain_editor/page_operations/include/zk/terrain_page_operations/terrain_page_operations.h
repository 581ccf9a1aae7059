// The terrain pages' operations on the editor document that prepare a terrain in the background.
// They run on the UI thread; each answers with the sentence the page shows on its status line, a
// refusal leaving the document and the data-job slot as they were.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/data_source/data_job.h"
#include "zk/terrain/terrain_code.h"
#include "zk/terrain_document/terrain_document.h"

namespace zk::assets {
struct AssetStore;
}

namespace zk::terrain_page_operations {

inline constexpr std::string_view kJobRunningText =
    "Wait for the current terrain operation or cancel it first.";
inline constexpr std::string_view kNoGameDataText = "Choose your original game-data folder first.";
inline constexpr std::string_view kNoLibraryText = "Load the original starting-terrain library first.";
inline constexpr std::string_view kOtherFolderText =
    "The starting-terrain library belongs to a different game-data folder.";
inline constexpr std::string_view kNoChoiceText = "Choose one of the five original terrains.";

// What is prepared: one of the earlier game's starting terrains or a mission's terrain, with its
// number counted from 1.
enum class PreparedTerrainKind : std::uint8_t { OriginalStart, Mission };

struct TerrainToPrepare {
  terrain::TerrainRequest request;
  terrain_document::SharedBytes drawing;  // 1920 × 696 one-bit rows, or none
  PreparedTerrainKind kind = PreparedTerrainKind::OriginalStart;
  std::uint32_t number = 1;
};

// Where the preparation runs: the pages' data-job slot, the game data's store (none without a
// game-data folder) and the setup's fingerprint, recorded with the pending preparation.
struct PreparationPlace {
  data_source::DataJobSlot& slot;
  std::shared_ptr<const assets::AssetStore> store;
  std::array<std::uint8_t, 32> setup_fingerprint{};
};

// Starts the preparation: refused while a data job runs and without game data; a starting terrain's
// top border first takes its cavern flag; then a new request identity, the request checked, and the
// build request on the slot. The answer is "Preparing original terrain {}… Previous Setup retained
// until Apply." or "Preparing mission {}'s terrain… Previous Setup retained until Apply."; a failure
// after the identity was taken clears the outstanding request and its code.
[[nodiscard]] std::expected<std::string, std::string> prepare_document_terrain(
    terrain_document::TerrainDocument& document, const PreparationPlace& place, TerrainToPrepare terrain);

// One of the earlier game's five starting terrains as the library holds it.
struct StartingTerrain {
  terrain::TerrainRequest request;
  terrain_document::SharedBytes landscape;
  terrain_document::SharedBytes drawing;
};

// The starting-terrain library the page loaded, with the game-data folder and data identity it was
// loaded for.
struct StartingTerrainLibrary {
  std::optional<std::filesystem::path> folder;
  std::array<std::uint8_t, 32> identity{};
  std::vector<StartingTerrain> terrains;
};

// Two game-data folders are the same when both are set and their paths agree component by component.
[[nodiscard]] bool same_game_data_folder(const std::optional<std::filesystem::path>& a,
                                         const std::optional<std::filesystem::path>& b);

// Prepares starting terrain `choice` (0 to 4) of `library`: refused without a library, when it
// belongs to another game-data folder, or without a choice.
[[nodiscard]] std::expected<std::string, std::string> choose_starting_terrain(
    terrain_document::TerrainDocument& document, const PreparationPlace& place,
    const StartingTerrainLibrary* library, const std::optional<std::filesystem::path>& current_folder,
    std::optional<std::size_t> choice);

// The library must be loaded again when there is none, when the game data's identity changed, or
// when it was loaded for another folder.
[[nodiscard]] bool starting_library_needs_reload(const StartingTerrainLibrary* library,
                                                 const std::array<std::uint8_t, 32>& current_identity,
                                                 const std::optional<std::filesystem::path>& current_folder);

inline constexpr std::string_view kNoTerrainText = "Choose or generate terrain first.";

// The drafts of a terrain page: the code text with its kind and the decoration text, and the
// landscape bytes the page imported (none: the page's own drawing is used).
struct TerrainDrafts {
  std::string_view code;
  terrain::TerrainCodeKind kind = terrain::TerrainCodeKind::ShapeCode;
  std::string_view decoration;
  terrain_document::SharedBytes imported_landscape;
};

// "Apply drafts": the drafts become a checked request, and the terrain built with it (from the
// imported landscape, else from the current drawing) replaces the current one; the outstanding
// request and its code are dropped. Any refusal's sentence leaves the document as it was.
[[nodiscard]] std::expected<void, std::string> apply_terrain_drafts(
    terrain_document::TerrainDocument& document, const TerrainDrafts& drafts);

}  // namespace zk::terrain_page_operations
