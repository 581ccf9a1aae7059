// The three destructive actions of the Game data tab: forget the mission progress, return every
// setting to its default, or erase all saved data. The removal works inside the user's folder only:
// each folder is opened without following a link and its entries are removed relative to it, so a
// link anywhere in the tree is removed as a link and nothing outside the folder is touched.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zk/menu_settings_pages/settings_rows.h"
#include "zk/terrain/terrain_files.h"

namespace zk::mission_progress {
struct MissionProgress;
}  // namespace zk::mission_progress

namespace zk::menu_settings_pages {

struct ResetTexts {
  std::string_view title;
  std::string_view message;
  std::string_view confirm;
};
[[nodiscard]] const ResetTexts& reset_texts(ResetKind kind);
inline constexpr std::string_view kKeepItLabel = "Keep it";
inline constexpr std::string_view kNotResetTitle = "Not reset";

// Removed by Reset settings and Erase everything, in this order. The window record is one of them,
// so that the erase notice's "Only your game-data folder choice is kept" holds.
inline constexpr std::array<std::string_view, 10> kSettingsFiles{
    "audio-settings.bin",     "cd-order-v1.bin",     "music-files-v1.txt", "display-v1.conf",
    "video-detail-v1.conf",   "comfort-v1.conf",     "menu-v1.conf",       "window-v1.conf",
    "gameplay-controls.conf", "preview-keys-v1.conf"};
// Removed by Erase everything after the settings files, in this order.
inline constexpr std::array<std::string_view, 15> kSavedDataFiles{"missions-v1.zkprogress",
                                                                  "teams-v1.zklib",
                                                                  "schemes-v1.zkschemes",
                                                                  terrain::kUserTerrainFileName,
                                                                  terrain::kTerrainLibraryFileName,
                                                                  terrain::kTerrainFamilyFileName,
                                                                  "sound-banks-v1.zklib",
                                                                  "bank-editor-wave-directory.txt",
                                                                  "play-setup-v1.conf",
                                                                  "setup-profile.zk",
                                                                  "multiplayer-v1.conf",
                                                                  "multiplayer-servers-v1.conf",
                                                                  "language.zklang",
                                                                  "logic-seed-v1.bin",
                                                                  "replays"};

// Folders nested deeper than this below a removed entry are refused rather than followed.
inline constexpr std::size_t kMaxRemovalDepth = 64;

// Removes each named entry of the folder: a real folder with its whole tree, anything else (a
// file, or a link, removed itself) as a file. Missing entries are skipped. The first failure ends
// the operation with "Could not remove {name}: {reason}"; entries removed before it stay removed.
[[nodiscard]] std::expected<std::size_t, std::string> remove_user_files(
    const std::filesystem::path& folder, std::span<const std::string_view> names);

inline constexpr std::string_view kResetMatchRunningText =
    "Leave the current match before resetting game data.";
inline constexpr std::string_view kResetDataJobText =
    "Wait for the current load or save to finish, then try again.";
inline constexpr std::string_view kResetMissionBusyText = "Finish the current mission and its save first.";
inline constexpr std::string_view kResetProgressNoFolderText =
    "The user settings folder is unavailable; progress was not reset.";
inline constexpr std::string_view kResetNoFolderText =
    "The user settings folder is unavailable; nothing was reset.";
inline constexpr std::string_view kProgressResetText =
    "Mission progress reset. Each tier starts again from its first mission.";
inline constexpr std::string_view kClosingText = "Reset. Pelmora is closing; start it again to finish.";

// What the reset actions read and change of the program.
class ResetDesktop {
 public:
  ResetDesktop() = default;
  ResetDesktop(const ResetDesktop&) = delete;
  ResetDesktop& operator=(const ResetDesktop&) = delete;
  virtual ~ResetDesktop() = default;
  [[nodiscard]] virtual bool match_running() const = 0;
  [[nodiscard]] virtual bool data_job_running() const = 0;
  // A mission is being prepared or played, or its progress save has not finished.
  [[nodiscard]] virtual bool mission_busy() const = 0;
  // The checked user settings folder; none when it is unavailable.
  [[nodiscard]] virtual std::optional<std::filesystem::path> user_folder() const = 0;
  // Writes the mission progress record (through the record writer) and, on success, makes it the
  // desktop's progress and drops the missions page's cached state.
  [[nodiscard]] virtual std::expected<void, std::string> write_mission_progress(
      const mission_progress::MissionProgress& progress) = 0;
  // After a reset of the settings or an erase: no record is written again before the program ends
  // (the pending window and audio saves included), and the window is asked to close.
  virtual void stop_record_writes() = 0;
  virtual void close_window() = 0;
};

// The outcome of an answered confirmation: the footer text on success, or the refusal that the
// page shows as the "Not reset" notice. The cue to queue is 1 on success and 6 on a refusal.
struct ResetOutcome {
  bool done = false;
  std::string text{};
};
[[nodiscard]] ResetOutcome run_reset_action(ResetDesktop& desktop, ResetKind kind);

}  // namespace zk::menu_settings_pages
