// The strike setup column of the local setup screen, drawn into the region the setup screen gives
// it, top to bottom: "Missions", the round supplies, the import of a supplied GAME record, the
// optional seed, the setup notes, the resource editors, the scene preview entry, the strike
// availability, the hotseat start panel, the setup profile row and the collapsible "Teams and
// schemes" section. Every file operation it starts is a data job; the page only starts jobs,
// cancels them and shows their status line, and while a job runs its job controls are inert.
//
// The operations of the neighbouring libraries (the missions, the job slot's jobs, the resource editor
// buttons, the start panel, the import sections) are reached through `StrikeSetupServices`.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zk/strike_setup/strike_availability.h"
#include "zk/ui/status_line.h"
#include "zk/ui/widget_id.h"

namespace zk::shell {
class SetupShell;
struct ShellState;
}  // namespace zk::shell
namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::strike_setup {

inline constexpr std::string_view kMissionsLabel = "Missions";
inline constexpr std::string_view kDraftKeptLabel =
    "Your draft stays in memory when you leave this screen or cancel an editor.";
inline constexpr std::string_view kImportIntroLabel =
    "Import the verified seed and terrain reference from a supplied GAME record.";
inline constexpr std::string_view kRecordFileLabel = "Setup record filename";
inline constexpr std::string_view kImportRecordLabel = "Import setup record";
inline constexpr std::string_view kChooseFolderFirst = "Choose a game-data folder in Settings first.";
inline constexpr std::string_view kImportingRecord = "Importing setup record\u2026";
inline constexpr std::string_view kCancelLoadingLabel = "Cancel loading";
inline constexpr std::string_view kSeedLabel = "Seed (optional decimal 32-bit value)";
inline constexpr std::string_view kSeedHint =
    "Leave the seed blank for a new random match, or enter a seed to repeat one.";
inline constexpr std::string_view kNotesLabel = "Setup notes (kept for this run)";
inline constexpr std::string_view kNotesRefused =
    "Setup notes can be changed only on the Setup page. Your text is kept in the field.";
inline constexpr std::string_view kResourceEditorsLabel = "Resource editors";
inline constexpr std::string_view kPreviewLabel = "Preview terrain and tumbet";
inline constexpr std::string_view kPreviewHint =
    "View supplied terrain and a tumbet at an editable preview position.";
inline constexpr std::string_view kSectionTitle = "Teams and schemes";
inline constexpr std::string_view kSaveProfileLabel = "Save setup profile";
inline constexpr std::string_view kRestoreProfileLabel = "Restore saved setup";
inline constexpr std::string_view kClearCacheLabel = "Clear decoded preview cache";
inline constexpr std::string_view kSavingProfile = "Saving applied setup profile\u2026";
inline constexpr std::string_view kRestoringProfile = "Restoring saved setup profile\u2026";

inline constexpr std::string_view kRecordFieldKey = "setup-record-filename";
inline constexpr std::string_view kRecordImportKey = "setup-record-import";
inline constexpr std::string_view kSeedKey = "setup-seed";
inline constexpr std::string_view kNotesKey = "setup-notes";
inline constexpr std::string_view kStrikeAvailabilityKey = "setup-strike-availability";
inline constexpr std::size_t kRecordFileChars = 4096;
inline constexpr std::size_t kSeedChars = 32;
inline constexpr std::size_t kNotesChars = 512;

// The desktop's fields of the column that the shell state does not hold.
struct StrikeSetupFields {
  ui::StatusLine setup_status;
  std::string& setup_record_filename;
  // One-shot: "Preview terrain and tumbet" takes the focus; cleared when taken.
  bool& focus_preview_button;
  // The control that started the running job; it gets the focus back when the reply is applied.
  std::optional<ui::WidgetId>& job_return_focus;
  // The note on the applied GAME setup, while one is applied.
  std::optional<std::string> game_setup_note{};
};

struct CacheStats {
  std::uint64_t entries = 0;
  std::uint64_t bytes = 0;
};

class StrikeSetupServices {
 public:
  StrikeSetupServices() = default;
  StrikeSetupServices(const StrikeSetupServices&) = delete;
  StrikeSetupServices& operator=(const StrikeSetupServices&) = delete;
  virtual ~StrikeSetupServices() = default;

  [[nodiscard]] virtual bool data_job_running() const = 0;
  [[nodiscard]] virtual bool game_data_open() const = 0;
  // Opens the missions without a team record; the refusal's sentence otherwise.
  [[nodiscard]] virtual std::optional<std::string> open_missions() = 0;
  [[nodiscard]] virtual std::expected<void, std::string> start_setup_record_import(std::string file_name) = 0;
  [[nodiscard]] virtual std::expected<void, std::string> start_setup_profile_save() = 0;
  [[nodiscard]] virtual std::expected<void, std::string> start_setup_profile_restore() = 0;
  // Takes the setup fingerprint for the job just started.
  virtual void take_setup_fingerprint() = 0;
  // Sets the job slot's and the job's cancel flags.
  virtual void cancel_data_job() = 0;
  virtual void start_scene_preview_load() = 0;
  [[nodiscard]] virtual bool scene_preview_loaded() const = 0;
  virtual void clear_decoded_preview_cache() = 0;
  [[nodiscard]] virtual CacheStats decoded_preview_cache_stats() const = 0;
  // What the availability section reads of the applied setup.
  [[nodiscard]] virtual std::string landscape_path() const = 0;
  [[nodiscard]] virtual std::optional<PreviewedLandscape> previewed_landscape() const = 0;
  [[nodiscard]] virtual const weapons::GameWords* weapon_setting_view() const = 0;
  // The starting stock of the resolved rules; none when the rules are not available.
  [[nodiscard]] virtual std::optional<std::array<formats::WeaponInventory, formats::kSetupTeams>>
  resolved_starting_stock() const = 0;
  [[nodiscard]] virtual ProfileSaveFacts profile_save_facts() const = 0;
  [[nodiscard]] virtual bool quick_start_preparing() const = 0;
  // The sections of the neighbouring libraries drawn in the column.
  virtual void round_supplies_view(ui::Ui& /*ui*/) {}
  virtual void library_section_buttons(ui::Ui& /*ui*/) {}
  virtual void hotseat_start_status_panel(ui::Ui& /*ui*/) {}
  virtual void setup_import_sections(ui::Ui& /*ui*/) {}
};

// Step 14 of the page: the strike availability section.
void draw_strike_availability(const shell::ShellState& shell, StrikeSetupServices& services, ui::Ui& ui);

// Step 16 of the page: the three profile buttons and, while idle, the preview cache line.
void draw_setup_profile_row(StrikeSetupFields& fields, StrikeSetupServices& services, ui::Ui& ui);

// One frame of the column.
void strike_setup_page(shell::SetupShell& shell, StrikeSetupFields& fields, StrikeSetupServices& services,
                       ui::Ui& ui);

}  // namespace zk::strike_setup
