// The terrain editor's preparations on the data worker: the common submission of a terrain
// preparation, a fresh Quick Game landscape and the regeneration of the Setup's selected landscape
// (both prepared while the Setup keeps its terrain), the choice of a family card, and the ends of a
// job that finishes without a result, is concluded by the Setup page or is abandoned. Every refusal
// keeps the document with its histories, the Setup and the front end's random stream as they were.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zk/terrain/saved_terrain.h"
#include "zk/terrain/terrain_code.h"
#include "zk/terrain_editor_jobs/terrain_desktop.h"

namespace zk::assets {
struct AssetStore;
}

namespace zk::terrain_editor_jobs {

inline constexpr std::uint64_t kUnixEpochIntervals = 116'444'736'000'000'000ULL;
inline constexpr std::uint64_t kLastClockInterval = 159'394'408'959'999'999ULL;
inline constexpr std::string_view kClockBeforeEpochText =
    "The frontend clock is outside the supported epoch. Previous terrain retained.";
inline constexpr std::string_view kClockBeyondWordText =
    "The frontend clock exceeds its 32-bit word. Previous terrain retained.";
inline constexpr std::string_view kQuickGameBusyText =
    "Finish the current operation before preparing a fresh Quick Game landscape.";
inline constexpr std::string_view kChooseOriginalDataText = "Choose original data first.";
inline constexpr std::string_view kChooseDataFolderText = "Choose your original data folder first.";
inline constexpr std::string_view kQuickGameCatalogText =
    "Quick Game needs a supplied terrain theme and water catalog. Previous landscape retained.";
inline constexpr std::string_view kQuickGameStatus =
    "Preparing a fresh Quick Game landscape… Previous landscape retained until ready.";
inline constexpr std::string_view kCannotRegenerateText =
    "Choose idle local terrain with retained controller data or the checked starting library before "
    "regenerating its thumbnail.";
inline constexpr std::string_view kLibraryRegenerationStatus =
    "Preparing the original selected terrain controller… Previous Setup retained until regeneration and "
    "adoption succeed.";
inline constexpr std::string_view kNoGeneratedTerrainText = "Choose generated terrain first.";
inline constexpr std::string_view kNoTypePreferenceText =
    "The selected terrain has no retained frontend type preference.";
inline constexpr std::string_view kRegenerationStatus =
    "Regenerating the selected landscape… Previous terrain remains selected until preparation succeeds.";
inline constexpr std::string_view kVariationBusyText =
    "Finish the current terrain operation before choosing another variation.";
inline constexpr std::string_view kOuterVariationText = "Choose one of the four outer terrain variations.";
inline constexpr std::string_view kNoFamilyText = "Load the terrain choices first.";
inline constexpr std::string_view kFamilyOtherFolderText =
    "Reload terrain choices for the selected data folder.";
inline constexpr std::string_view kVariationStatus =
    "Preparing the selected landscape and its replacement variation… Previous terrain retained until both "
    "are ready.";
inline constexpr std::string_view kNoStartingLibraryText =
    "Load the original starting-terrain library first.";
inline constexpr std::string_view kStartingLibraryOtherFolderText =
    "The starting-terrain library belongs to a different game-data folder.";
inline constexpr std::string_view kUnansweredSuffix = " Previous terrain and saved data retained.";
inline constexpr std::string_view kRegenerationCancelledText =
    "Terrain regeneration cancelled. Previous landscape retained.";
inline constexpr std::uint8_t kFollowUpSetup = 5;
inline constexpr std::uint8_t kVariationCue = 24;

// The clock as 100-nanosecond intervals since 1601-01-01, read as whole seconds since 1970.
[[nodiscard]] std::expected<std::uint32_t, std::string> frontend_clock_seconds_at(std::uint64_t intervals);
// The system clock, read that way.
[[nodiscard]] std::expected<std::uint32_t, std::string> frontend_clock_seconds();

struct TerrainPreparationOrder {
  terrain::TerrainRequest request;
  std::optional<terrain::SavedTerrain> retained_terrain;
  std::optional<std::uint32_t> random_state;
  std::shared_ptr<const assets::AssetStore> asset_store;
  std::string status_text;
  bool has_type_preference = false;
  std::uint8_t type_preference = 0;
  bool show_in_editor = false;
  bool discard_pending = false;
};

// Starts a kind 2 preparation. The document shows the retained terrain while the job runs; a start
// that fails once the retained terrain was installed puts the document back as it was, histories
// included.
[[nodiscard]] std::expected<void, std::string> submit_terrain_job(TerrainDesktop& desktop,
                                                                  TerrainPreparationOrder order);

[[nodiscard]] std::expected<void, std::string> prepare_quick_game_landscape(TerrainDesktop& desktop,
                                                                            std::uint32_t variation_word);
[[nodiscard]] std::expected<void, std::string> regenerate_selected_landscape(TerrainDesktop& desktop,
                                                                             std::uint32_t variation_word);

// Prepares the family's centre card as a complete terrain; the outcome in `editor_status`.
void check_starting_terrain_library(TerrainDesktop& desktop);

// Chooses family card `index`: the centre is prepared as it is; an outer card is prepared as the new
// centre with a replacement variation. The outcome in `editor_status`; `clock` stands for the
// front-end clock's reading.
void submit_landscape_job(TerrainDesktop& desktop, std::size_t index,
                          std::expected<std::uint32_t, std::string> clock);
void submit_landscape_job(TerrainDesktop& desktop, std::size_t index);

void finish_unanswered_terrain_job(TerrainDesktop& desktop);
void conclude_setup_regeneration(TerrainDesktop& desktop);
void discard_terrain_edits(TerrainDesktop& desktop);

}  // namespace zk::terrain_editor_jobs
