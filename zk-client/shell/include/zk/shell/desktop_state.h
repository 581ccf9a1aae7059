// The program's whole desktop: one object, created once when the window opens and dropped when it
// closes, that owns what the pages share. The native runner calls it each frame with the frame's
// input, an update and a draw; the draw hands the window's root region to the front end.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <vector>

#include "zk/controller_input/controls_page_state.h"
#include "zk/data_detection/game_data_check.h"
#include "zk/menu/menu_root.h"
#include "zk/shell/shell_state.h"
#include "zk/ui/context.h"

namespace zk::assets {
struct AssetStore;
}

namespace zk::shell {

class DataInspectionJob;

// The environment variable that chooses the menu's first screen.
inline constexpr std::string_view kFirstPageVariable = "PELMORA_MENU_SCREEN";
inline constexpr std::string_view kInitialDataStatus = "Choose your Tumbets 2 folder to begin.";
inline constexpr std::string_view kFolderLengthRefusal =
    "Enter a game-data folder path containing 1 through 4096 characters.";
inline constexpr std::string_view kInspectingFolder = "Inspecting the selected folder\u2026";
inline constexpr std::string_view kDataJobBusy =
    "The previous data operation is still finishing. Wait before retrying.";
inline constexpr std::size_t kMaxFolderChars = 4096;
inline constexpr std::string_view kFolderPickerTitle = "Choose your Tumbets 2 folder";
inline constexpr std::string_view kChooseInDialog = "Choose your Tumbets 2 folder in the dialog.";
inline constexpr std::string_view kNoFolderSelected = "No folder selected.";
inline constexpr std::string_view kUnusableFolderPath =
    "That game folder's path cannot be used. Type it below instead.";
inline constexpr std::string_view kCancellationRequested =
    "Cancellation requested. Waiting for the filesystem operation to finish.";

// The menu's first screen from the environment; a variable that is absent or not valid text counts
// as unset.
[[nodiscard]] menu::MenuStart first_menu_screen();

class DesktopState final : public ui::DesktopApp {
 public:
  // `asset_root` is the folder of the command line, if any; it becomes the typed game-data folder
  // and its inspection starts at once.
  DesktopState(std::optional<std::string> asset_root, const menu::MenuStart& start);
  DesktopState(const DesktopState&) = delete;
  DesktopState& operator=(const DesktopState&) = delete;
  // Stops a running data job and waits for it.
  ~DesktopState() override;

  // The desktop as the program builds it at start, its first screen read from the environment.
  [[nodiscard]] static std::unique_ptr<DesktopState> new_desktop(std::optional<std::string> asset_root);

  void handle_input(const ui::UiContext& context, ui::FrameInput& input) override;
  void update(const ui::UiContext& context, const ui::FrameEnvironment& environment) override;
  void draw(ui::Ui& root, const ui::FrameEnvironment& environment) override;

  [[nodiscard]] ShellPage page() const { return page_; }
  [[nodiscard]] const menu::MenuState& menu() const { return menu_; }
  [[nodiscard]] const std::string& typed_data_folder() const { return typed_data_folder_; }
  [[nodiscard]] const std::string& data_status() const { return data_status_; }
  // The opened game data; absent until an inspection succeeds.
  [[nodiscard]] const std::shared_ptr<const assets::AssetStore>& asset_store() const { return asset_store_; }
  [[nodiscard]] const std::string& data_folder() const { return data_folder_; }
  [[nodiscard]] std::uint64_t indexed_file_count() const { return indexed_file_count_; }
  [[nodiscard]] bool data_job_running() const { return data_job_ != nullptr; }

  [[nodiscard]] bool folder_picker_open() const { return folder_picker_open_; }
  [[nodiscard]] std::uint64_t inspection_generation() const { return inspection_generation_; }
  [[nodiscard]] bool cancel_requested() const { return cancel_requested_; }

  // Starts the inspection of the typed folder, reporting in the data status.
  void inspect_typed_data_folder();
  // The typed folder as the player edited it; the edit invalidates an earlier inspection.
  void set_typed_data_folder(std::string text);
  void note_typed_folder_changed();
  // Opens the native folder picker (one at a time); its answer arrives in a later frame's input.
  void open_game_folder_picker(const ui::UiContext& context);
  // The picker's answer: none when it was cancelled.
  void apply_folder_picker_answer(const std::optional<std::string>& path);
  // Asks the running data job to stop, without waiting for it.
  void cancel_data_job();
  [[nodiscard]] const controller_input::GameplayControlsPage& controls() const { return controls_; }
  // Puts a controls preset in force and saves it (1 Classic, 0 Modern), confirming it in the menu's
  // notice with the store's text or the reminder.
  void apply_controls_choice(std::uint8_t value);
  // Takes a finished data job's result and applies it; called at the start of every frame's draw.
  void pump_data_job();

 private:
  void apply_inspected_data_folder(std::string folder, data_detection::InspectedFolder inspected);
  void apply_menu_requests(const ui::UiContext& context, menu::MenuDesktopRequests requests);

  ShellPage page_ = ShellPage::Home;
  menu::MenuState menu_;
  std::string typed_data_folder_;
  std::string data_status_{kInitialDataStatus};
  std::shared_ptr<const assets::AssetStore> asset_store_;
  std::string data_folder_;
  std::uint64_t indexed_file_count_ = 0;
  std::optional<data_detection::GameDataReport> data_report_;
  // The report's problems as the menu shows them.
  std::vector<menu::ProblemFile> problem_files_;
  std::unique_ptr<DataInspectionJob> data_job_;
  // The folder the running job inspects.
  std::string data_job_folder_;
  bool folder_picker_open_ = false;
  // Counts the edits and cancellations that make an earlier inspection stale.
  std::uint64_t inspection_generation_ = 0;
  bool cancel_requested_ = false;
  controller_input::GameplayControlsPage controls_;
};

}  // namespace zk::shell
