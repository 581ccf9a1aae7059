// The desktop's construction and its per-frame calls. The frame's draw is the front end's root: the
// modern menu draws the frame when it shows a screen for the shell's page. The game-data folder, the
// job slot and the folder panel's actions are the data source's; the desktop hands them its frame.
#include "zk/shell/desktop_state.h"

#include <cstdlib>
#include <utility>

#include "zk/assets/asset_store.h"
#include "zk/base/utf8.h"
#include "zk/controller_input/controls_store.h"
#include "zk/controller_input/gameplay_controls.h"
#include "zk/data_source/data_folder_record.h"
#include "zk/data_source/folder_panel.h"
#include "zk/data_source/result_pump.h"
#include "zk/settings_file/record_storage.h"
#include "zk/settings_file/user_folder.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"

namespace zk::shell {

menu::MenuStart first_menu_screen() {
  const char* value = std::getenv(std::string(kFirstPageVariable).c_str());
  if (value == nullptr || !base::is_utf8(std::string_view(value))) return menu::menu_start_from(std::nullopt);
  return menu::menu_start_from(std::string_view(value));
}

namespace {

menu::ProblemFile::Status menu_status(data_detection::GameFileProblem::Kind kind) {
  switch (kind) {
    case data_detection::GameFileProblem::Kind::Missing:
      return menu::ProblemFile::Status::Missing;
    case data_detection::GameFileProblem::Kind::Unreadable:
      return menu::ProblemFile::Status::Unreadable;
    case data_detection::GameFileProblem::Kind::Damaged:
      break;
  }
  return menu::ProblemFile::Status::Damaged;
}

}  // namespace

DesktopState::DesktopState(std::optional<std::string> asset_root, const menu::MenuStart& start)
    : menu_(menu::new_menu_state(start)) {
  if (asset_root) {
    data_.typed_folder_path = std::move(*asset_root);
    inspect_typed_data_folder();
  }
}

DesktopState::~DesktopState() {
  data_source::cancel_data_job(data_.slot);
}

DataFolderDiscovery DataFolderDiscovery::from_process() {
  DataFolderDiscovery discovery;
  auto folder = settings_file::locate_user_data_folder();
  if (folder) discovery.user_folder = *std::move(folder);
  discovery.environment = data_source::discovery_environment();
  discovery.scene = &data_detection::walk_frame_scene_services();
  return discovery;
}

DataFolderDiscovery DataFolderDiscovery::none() {
  DataFolderDiscovery discovery;
  discovery.scene = &data_detection::walk_frame_scene_services();
  return discovery;
}

void DesktopState::start_folder_discovery(const DataFolderDiscovery& discovery) {
  std::optional<std::string> remembered;
  if (data_.remembered_folder_storage)
    remembered = data_source::read_remembered_data_folder(*data_.remembered_folder_storage);
  std::vector<std::string> candidates = data_source::discovery_candidates(discovery.environment, remembered);
  data_source::start_game_data_discovery(data_, std::move(candidates), data_detection::StartupSceneRequest{},
                                         *discovery.scene);
}

void DesktopState::inspect_typed_data_folder() {
  data_source::inspect_typed_data_folder(data_);
}

void DesktopState::set_typed_data_folder(std::string text) {
  data_source::edit_typed_folder_path(data_, std::move(text));
}

void DesktopState::note_typed_folder_changed() {
  data_source::take_over_folder_choice(data_);
}

void DesktopState::open_game_folder_picker(const ui::UiContext& context) {
  data_source::open_game_folder_picker(data_, context);
}

void DesktopState::apply_folder_picker_answer(const std::optional<std::string>& path) {
  data_source::apply_folder_picker_answer(data_, path);
}

void DesktopState::cancel_data_job() {
  data_source::cancel_data_operation(data_);
}

void DesktopState::apply_controls_choice(std::uint8_t value) {
  controls_.control_capture.reset();
  controls_.shortcut_capture.reset();
  controls_.working = value == 1 ? controller_input::classic_preset() : controller_input::modern_preset();
  const std::expected<void, base::TextError> applied = controller_input::apply_gameplay_controls(controls_);
  const std::string message =
      applied ? std::string(menu::kControlsChoiceReminder) : applied.error().message();
  menu::show_menu_notice(menu_.ui.motion, menu_.ui.notice, std::string(menu::controls_choice_name(value)),
                         message);
}

void DesktopState::apply_menu_requests(const ui::UiContext& context, menu::MenuDesktopRequests requests) {
  if (requests.take_over_folder_choice) data_source::take_over_folder_choice(data_);
  if (requests.typed_folder) set_typed_data_folder(*std::move(requests.typed_folder));
  if (requests.open_folder_picker) open_game_folder_picker(context);
  if (requests.inspect_typed_folder) inspect_typed_data_folder();
  if (requests.cancel_data_job) cancel_data_job();
  if (requests.controls_choice) apply_controls_choice(*requests.controls_choice);
  if (requests.close_window) ui::push_platform_command(context, ui::CommandClose{});
}

void DesktopState::pump_data_job(const ui::UiContext& context) {
  const data_source::PumpFrame frame{.page = {static_cast<std::uint8_t>(page_), 0}, .context = &context};
  data_source::poll_data_jobs(data_, frame, std::nullopt);
  problem_files_.clear();
  if (data_.data_report) {
    for (const data_detection::GameFileProblem& problem : data_.data_report->problems)
      problem_files_.push_back({problem.path, menu_status(problem.kind)});
  }
}

std::unique_ptr<DesktopState> DesktopState::new_desktop(std::optional<std::string> asset_root) {
  return new_desktop(std::move(asset_root), DataFolderDiscovery::from_process());
}

std::unique_ptr<DesktopState> DesktopState::new_desktop(std::optional<std::string> asset_root,
                                                        const DataFolderDiscovery& discovery) {
  const bool search = !asset_root.has_value();
  auto desktop = std::make_unique<DesktopState>(std::move(asset_root), first_menu_screen());
  // The record is written after every installed folder; it is read only for the search.
  if (discovery.user_folder) {
    auto storage =
        settings_file::open_record_storage(*discovery.user_folder, settings_file::kDataFolderRecord);
    if (storage) desktop->data_.remembered_folder_storage = *std::move(storage);
  }
  if (search) desktop->start_folder_discovery(discovery);
  return desktop;
}

void DesktopState::handle_input(const ui::UiContext&, ui::FrameInput& input) {
  if (page_ == ShellPage::Home) menu::hold_menu_tab_presses(menu_, input);
}

void DesktopState::update(const ui::UiContext&, const ui::FrameEnvironment&) {}

void DesktopState::draw(ui::Ui& root, const ui::FrameEnvironment&) {
  const ui::UiContext& context = root.context();
  // The picker's answer and finished background work are applied before any page draws.
  if (data_.folder_picker_open) {
    const std::optional<ui::DialogResult> answer =
        ui::with_input(context, [](const ui::InputState& input) { return input.dialog_result; });
    if (answer) {
      apply_folder_picker_answer(answer->path);
    } else {
      // The answer is noticed without input.
      ui::request_repaint(context);
    }
  }
  pump_data_job(context);
  const menu::MenuDesktopView view{
      .game_data_open = data_.asset_store != nullptr,
      .shell_at_home = page_ == ShellPage::Home,
      .data_job_running = !data_.slot.empty(),
      .data_status = data_.status_line,
      .problem_files = problem_files_,
      .typed_folder = data_.typed_folder_path,
      .folder_picker_open = data_.folder_picker_open,
      .path_editable_during_job = data_.path_editable_during_job,
      .startup_search_pending = data_.startup_search_pending,
      .controls_equal_modern = controls_.applied == controller_input::modern_preset(),
  };
  menu::MenuDesktopRequests requests;
  // When the menu does not draw the frame, the original-style pages would; none is drawn yet.
  static_cast<void>(menu::menu_root_frame(menu_, view, root, requests));
  apply_menu_requests(context, std::move(requests));
}

}  // namespace zk::shell
