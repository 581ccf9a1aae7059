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
#include "zk/data_source/data_source_state.h"
#include "zk/data_source/folder_panel.h"
#include "zk/data_source/startup_search_results.h"
#include "zk/menu/menu_root.h"
#include "zk/shell/shell_state.h"
#include "zk/ui/context.h"

namespace zk::assets {
struct AssetStore;
}

namespace zk::shell {

// The environment variable that chooses the menu's first screen.
inline constexpr std::string_view kFirstPageVariable = "PELMORA_MENU_SCREEN";
using data_source::kCancellationRequested;
using data_source::kChooseInDialog;
using data_source::kDataJobBusy;
using data_source::kFolderLengthRefusal;
using data_source::kFolderPickerTitle;
using data_source::kInitialDataStatus;
using data_source::kInspectingFolder;
using data_source::kMaxFolderChars;
using data_source::kNoFolderSelected;
using data_source::kUnusableFolderPath;

// Where the desktop looks for the game-data folder at start when the command line names none, and
// where it remembers the folder it opened.
struct DataFolderDiscovery {
  // The user data folder; none runs without a remembered folder.
  std::optional<std::string> user_folder;
  data_source::DiscoveryEnvironment environment;
  // Builds the home screen's walking preview during the search; it outlives every desktop.
  const data_detection::StartupSceneServices* scene = nullptr;
  // The process's user folder, current folder and environment, and the program's scene services.
  [[nodiscard]] static DataFolderDiscovery from_process();
  // Neither a user folder nor a candidate: nothing is searched or remembered.
  [[nodiscard]] static DataFolderDiscovery none();
};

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
  // Asks a running data job to stop; its worker is detached and finishes on its own.
  ~DesktopState() override;

  // The desktop as the program builds it at start, its first screen read from the environment.
  // Without `asset_root` the startup search of the usual places runs on the worker.
  [[nodiscard]] static std::unique_ptr<DesktopState> new_desktop(std::optional<std::string> asset_root);
  [[nodiscard]] static std::unique_ptr<DesktopState> new_desktop(std::optional<std::string> asset_root,
                                                                 const DataFolderDiscovery& discovery);

  void handle_input(const ui::UiContext& context, ui::FrameInput& input) override;
  void update(const ui::UiContext& context, const ui::FrameEnvironment& environment) override;
  void draw(ui::Ui& root, const ui::FrameEnvironment& environment) override;

  [[nodiscard]] ShellPage page() const { return page_; }
  [[nodiscard]] const menu::MenuState& menu() const { return menu_; }
  [[nodiscard]] const std::string& typed_data_folder() const { return data_.typed_folder_path; }
  [[nodiscard]] const std::string& data_status() const { return data_.status_line; }
  // The opened game data; absent until an inspection succeeds.
  [[nodiscard]] const std::shared_ptr<const assets::AssetStore>& asset_store() const {
    return data_.asset_store;
  }
  [[nodiscard]] std::string data_folder() const { return data_.data_folder.value_or(std::string()); }
  [[nodiscard]] std::uint64_t indexed_file_count() const { return data_.indexed_file_count; }
  [[nodiscard]] bool data_job_running() const { return !data_.slot.empty(); }
  // The game-data folder, the job slot and the folder-derived state.
  [[nodiscard]] const data_source::DataSourceState& data() const { return data_; }

  [[nodiscard]] bool folder_picker_open() const { return data_.folder_picker_open; }
  [[nodiscard]] std::uint64_t inspection_generation() const { return data_.folder_revision; }
  [[nodiscard]] bool cancel_requested() const { return data_.slot.cancel_requested; }

  // Starts the inspection of the typed folder, reporting in the data status.
  void inspect_typed_data_folder();
  // The typed folder as the player edited it; the edit invalidates an earlier inspection.
  void set_typed_data_folder(std::string text);
  void note_typed_folder_changed();
  // Opens the native folder picker (one at a time); its answer arrives in a later frame's input.
  void open_game_folder_picker(const ui::UiContext& context);
  // The picker's answer: none when it was cancelled.
  void apply_folder_picker_answer(const std::optional<std::string>& path);
  // "Cancel data operation": asks the running data job to stop, without waiting for it.
  void cancel_data_job();
  // Starts the startup search over the usual places (the remembered folder first).
  void start_folder_discovery(const DataFolderDiscovery& discovery);
  [[nodiscard]] const controller_input::GameplayControlsPage& controls() const { return controls_; }
  // Puts a controls preset in force and saves it (1 Classic, 0 Modern), confirming it in the menu's
  // notice with the store's text or the reminder.
  void apply_controls_choice(std::uint8_t value);
  // The per-frame data step: the startup search's outcome, then the running job's, through the
  // result pump; called at the start of every frame's draw.
  void pump_data_job(const ui::UiContext& context);

 private:
  void apply_menu_requests(const ui::UiContext& context, menu::MenuDesktopRequests requests);

  ShellPage page_ = ShellPage::Home;
  menu::MenuState menu_;
  data_source::DataSourceState data_;
  // The report's problems as the menu shows them.
  std::vector<menu::ProblemFile> problem_files_;
  controller_input::GameplayControlsPage controls_;
};

}  // namespace zk::shell
