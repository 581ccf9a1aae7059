// The settings panel of the front-end artwork import: the template font diagnostic, then a section
// "Original frontend artwork" that opens to show the import's status, a note, Retry (which lets the
// front end start the import again) and, while the import runs, Cancel. The panel reads the data
// source record and returns what the user asked for; the record's owner applies it.
#pragma once

#include <string_view>

#include "zk/data_source/artwork_panel_action.h"

namespace zk::ui {
class Ui;
}

namespace zk::data_source {
struct DataSourceState;
}

namespace zk::artwork_panel {

inline constexpr std::string_view kArtworkSectionTitle = "Original frontend artwork";
inline constexpr std::string_view kNoFolderStatus =
    "Choose your original game-data folder to import its menu artwork.";
inline constexpr std::string_view kArtworkNote =
    "Artwork imports stay in your user settings folder. The imported data works without the original "
    "executable.";
inline constexpr std::string_view kRetryArtwork = "Retry original menu artwork";
inline constexpr std::string_view kCancelArtwork = "Cancel original menu artwork loading";
inline constexpr std::string_view kArtworkCancelled =
    "Original artwork loading cancelled. Previously accepted artwork is retained. Retry when the data "
    "operation "
    "has finished.";

[[nodiscard]] data_source::ArtworkPanelAction frontend_artwork_import_panel(
    const data_source::DataSourceState& state, ui::Ui& ui);

}  // namespace zk::artwork_panel
