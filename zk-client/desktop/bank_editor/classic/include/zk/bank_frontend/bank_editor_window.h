// The original-style bank editor window: drawn every frame while an editor page shows its bank
// sub-page and the front end has its menu art, over a black backdrop, with the 636 x 431-point page
// area centred on a larger screen and scrolled on a smaller one; the confirmations come last. Its
// share of the front end's back handling, and the test of whether one of its dialogs is up (the page
// then disables its controls): a back request closes exactly one dialog, the topmost; with none open
// it is left to the front end's later handlers, which finally ask to leave the page.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "zk/bank_editor_storage/bank_editing_state.h"
#include "zk/bank_frontend/bank_tool_resources.h"
#include "zk/data_detection/bank_tool_file.h"
#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/ui/geometry.h"
#include "zk/ui/status_line.h"

namespace zk::audio {
class AudioHost;
}  // namespace zk::audio

namespace zk::data_source {
struct DataJobSlot;
}  // namespace zk::data_source

namespace zk::bank_editor_storage {
class BankLibraryStore;
}  // namespace zk::bank_editor_storage

namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::bank_library {
struct SpeechCueCatalogue;
}  // namespace zk::bank_library

namespace zk::bank_frontend {

// The shell's editor pages and the bank sub-page.
inline constexpr std::uint8_t kSetupEditorPage = 10;
inline constexpr std::uint8_t kLibraryEditorPage = 11;
inline constexpr std::uint8_t kBankSubPage = 4;

struct BankWindowDesk {
  bank_editor_storage::BankEditingState& state;
  std::uint8_t shell_page = 0;
  std::uint8_t sub_page = 0;
  // What stopping the preview needs: the data job slot (a pending preview read is cancelled) and the
  // audio host (the preview's voices stop).
  data_source::DataJobSlot& slot;
  audio::AudioHost& audio;
};

// The page area, and the keys of the window's regions.
inline constexpr ui::Vec2 kBankPageSize{636.0F, 431.0F};
inline constexpr std::string_view kBankCentralPanelKey = "central-panel";
inline constexpr std::string_view kBankEditorRegionKey = "original-bank-editor";
inline constexpr std::string_view kBankScrollAreaKey = "original-bank-scroll";
inline constexpr float kBankScrollBarThickness = 8.0F;

// What the window keeps for the run beside the editor's state: the tool's resources with the key
// they were read for.
struct BankWindowRecord {
  BankToolCache tool;
  // Whether `tool` was ever filled (the first frame of the window loads it).
  bool tool_loaded = false;
};

// What the window borrows of the desktop for one frame.
struct BankEditorWindowDesk {
  BankWindowDesk window;
  BankWindowRecord& record;
  bank_editor_storage::BankLibraryStore& store;
  // The opened game data (its identity keys the tool cache), its folder and generation, the user
  // folder.
  bank_editor_storage::BankJobSources sources;
  // The data source's status line: the sentence of a job that ended without its answer. The line is
  // read where it is needed, so that a write to it earlier in the frame is seen.
  ui::StatusLine data_status;
  // The tool's bytes the game data's inspection read; none without a readable tool.
  data_detection::BankToolBytes bank_tool;
  // The front end's text language.
  BankToolLanguage language;
  // The front end's imported menu art; without bitmap 227 the window does not draw.
  const dialog_geometry::FrontendBitmaps* bitmaps = nullptr;
  // The loaded speech cue catalogue (none while it is not loaded) and the earlier-game bank folder a
  // new bank takes its sounds from.
  const bank_library::SpeechCueCatalogue* catalogue = nullptr;
  std::string source_bank_folder;
  // The folder typed in the game-data panel, protected like the game data.
  std::string_view typed_data_folder;
  // The bank files window's catalogue fields (the file and the source bank folder), the loaded
  // catalogue's summary and the start of its load; the audio's status and retry; whether the editor
  // was opened from the team editor.
  std::string* catalogue_file_name = nullptr;
  std::string* source_bank_folder_field = nullptr;
  std::string_view catalogue_summary;
  std::function<void()> load_catalogue{};
  ui::StatusLine audio_status;
  std::function<void()> retry_audio{};
  bool returning_to_team = false;
  bool high_contrast = false;
  // Leaves the bank editor page (after the unsaved-changes confirmation's Discard or a save).
  std::function<void()> leave{};
  // The shell's guarded leave of the page (the page's Back and Finish).
  std::function<void()> request_leave_page{};
};

// The page origin in a content block at `content_min` over a `visible` area: the page area centred
// on whole points when the area is larger, at the block's corner when it is smaller.
[[nodiscard]] ui::Vec2 bank_page_origin(ui::Vec2 content_min, ui::Vec2 visible);

// Draws the window over `ui`'s whole rectangle for one frame; false, doing nothing, off the bank
// sub-page of an editor page or without the front end's bitmap 227.
bool draw_bank_editor_window(BankEditorWindowDesk& desk, ui::Ui& ui);

// Whether the shell shows the bank sub-page of an editor page.
[[nodiscard]] bool bank_editor_page_shown(std::uint8_t shell_page, std::uint8_t sub_page);

// A dialog that disables the page is up: the unsaved-changes or replace confirmation, the metadata
// dialog, the user WAV files page or one of the bank files window's two confirmations.
[[nodiscard]] bool bank_window_dialog_up(const bank_editor_storage::BankEditingState& state);

// A back request while the window is up; true when it was used here. The unsaved-changes
// confirmation uses it up without effect; the replace confirmation leaves it to the later handlers;
// otherwise the topmost of the metadata dialog, the user WAV files page (its preview stopped), the
// two confirmations before opening the saved library, the new scheme dialog, the remove bank
// dialog and the bank files window closes, and the button that opened it takes the focus next.
[[nodiscard]] bool bank_editor_back(BankWindowDesk& desk);

}  // namespace zk::bank_frontend
