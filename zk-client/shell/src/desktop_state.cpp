// The desktop's construction and its per-frame calls. The frame's draw is the front end's root: the
// modern menu draws the frame when it shows a screen for the shell's page.
#include "zk/shell/desktop_state.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "data_inspection_job.h"
#include "zk/assets/asset_store.h"
#include "zk/base/utf8.h"
#include "zk/controller_input/controls_store.h"
#include "zk/controller_input/gameplay_controls.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"

namespace zk::shell {

menu::MenuStart first_menu_screen() {
  const char* value = std::getenv(std::string(kFirstPageVariable).c_str());
  if (value == nullptr || !base::is_utf8(std::string_view(value))) return menu::menu_start_from(std::nullopt);
  return menu::menu_start_from(std::string_view(value));
}

namespace {

// Characters are Unicode scalar values: every byte that does not continue a sequence starts one.
std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0U) == 0x80U ? 0 : 1;
  return count;
}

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

bool is_folder(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

bool has_exe_extension(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  std::ranges::transform(extension, extension.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".exe";
}

// The folder a picker answer stands for: a folder as it is; a file, or a missing path named like
// the earlier game's executable, for the folder it lies in. None when that folder cannot be named.
std::optional<std::string> picked_folder(const std::string& answer) {
  const std::filesystem::path path(answer);
  std::error_code error;
  const bool exists = std::filesystem::exists(path, error);
  std::filesystem::path folder = path;
  if (!is_folder(path) && (exists || has_exe_extension(path))) {
    if (!path.has_parent_path() || path.parent_path() == path) return std::nullopt;
    folder = path.parent_path();
  }
  std::string text = folder.string();
  if (!base::is_utf8(std::string_view(text))) return std::nullopt;
  return text;
}

}  // namespace

DesktopState::DesktopState(std::optional<std::string> asset_root, const menu::MenuStart& start)
    : menu_(menu::new_menu_state(start)) {
  if (asset_root) {
    typed_data_folder_ = std::move(*asset_root);
    inspect_typed_data_folder();
  }
}

DesktopState::~DesktopState() = default;

void DesktopState::inspect_typed_data_folder() {
  const std::size_t characters = character_count(typed_data_folder_);
  if (characters == 0 || characters > kMaxFolderChars) {
    data_status_ = kFolderLengthRefusal;
    return;
  }
  if (data_job_) {
    data_status_ = kDataJobBusy;
    return;
  }
  cancel_requested_ = false;
  auto job = DataInspectionJob::start(typed_data_folder_);
  if (!job) {
    data_status_ = job.error();
    return;
  }
  data_job_ = *std::move(job);
  data_job_folder_ = typed_data_folder_;
  data_status_ = kInspectingFolder;
}

void DesktopState::set_typed_data_folder(std::string text) {
  if (text == typed_data_folder_) return;
  typed_data_folder_ = std::move(text);
  note_typed_folder_changed();
}

void DesktopState::note_typed_folder_changed() {
  inspection_generation_ += 1;
}

void DesktopState::open_game_folder_picker(const ui::UiContext& context) {
  if (folder_picker_open_) return;
  std::optional<std::string> start;
  if (!typed_data_folder_.empty()) {
    start = typed_data_folder_;
  } else if (!data_folder_.empty()) {
    start = data_folder_;
  }
  if (start && !is_folder(*start)) start.reset();
  ui::push_platform_command(context,
                            ui::CommandPickFolder{std::string(kFolderPickerTitle), std::move(start)});
  folder_picker_open_ = true;
  data_status_ = kChooseInDialog;
}

void DesktopState::apply_folder_picker_answer(const std::optional<std::string>& path) {
  folder_picker_open_ = false;
  if (!path) {
    data_status_ = kNoFolderSelected;
    return;
  }
  std::optional<std::string> folder = picked_folder(*path);
  if (!folder) {
    data_status_ = kUnusableFolderPath;
    return;
  }
  set_typed_data_folder(*std::move(folder));
  inspect_typed_data_folder();
}

void DesktopState::cancel_data_job() {
  cancel_requested_ = true;
  inspection_generation_ += 1;
  if (data_job_) data_job_->cancel();
  data_status_ = kCancellationRequested;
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
  if (requests.typed_folder) set_typed_data_folder(*std::move(requests.typed_folder));
  if (requests.open_folder_picker) open_game_folder_picker(context);
  if (requests.inspect_typed_folder) inspect_typed_data_folder();
  if (requests.cancel_data_job) cancel_data_job();
  if (requests.controls_choice) apply_controls_choice(*requests.controls_choice);
  if (requests.close_window) ui::push_platform_command(context, ui::CommandClose{});
}

void DesktopState::pump_data_job() {
  if (!data_job_) return;
  std::optional<DataInspectionResult> result = data_job_->take_result();
  if (!result) return;
  data_job_.reset();
  if (!result->has_value()) {
    data_status_ = std::move(result->error());
    return;
  }
  apply_inspected_data_folder(std::exchange(data_job_folder_, {}), *std::move(*result));
}

void DesktopState::apply_inspected_data_folder(std::string folder,
                                               data_detection::InspectedFolder inspected) {
  asset_store_ = std::move(inspected.store);
  data_folder_ = std::move(folder);
  indexed_file_count_ = inspected.file_count;
  data_status_ = fmt::format("Indexed {} data files. {}", indexed_file_count_,
                             data_detection::required_files_message(inspected.report));
  problem_files_.clear();
  for (const data_detection::GameFileProblem& problem : inspected.report.problems) {
    problem_files_.push_back({problem.path, menu_status(problem.kind)});
  }
  data_report_ = std::move(inspected.report);
}

std::unique_ptr<DesktopState> DesktopState::new_desktop(std::optional<std::string> asset_root) {
  return std::make_unique<DesktopState>(std::move(asset_root), first_menu_screen());
}

void DesktopState::handle_input(const ui::UiContext&, ui::FrameInput& input) {
  if (page_ == ShellPage::Home) menu::hold_menu_tab_presses(menu_, input);
}

void DesktopState::update(const ui::UiContext&, const ui::FrameEnvironment&) {}

void DesktopState::draw(ui::Ui& root, const ui::FrameEnvironment&) {
  const ui::UiContext& context = root.context();
  // The picker's answer and finished background work are applied before any page draws.
  if (folder_picker_open_) {
    const std::optional<ui::DialogResult> answer =
        ui::with_input(context, [](const ui::InputState& input) { return input.dialog_result; });
    if (answer) {
      apply_folder_picker_answer(answer->path);
    } else {
      // The answer is noticed without input.
      ui::request_repaint(context);
    }
  }
  pump_data_job();
  const menu::MenuDesktopView view{
      .game_data_open = asset_store_ != nullptr,
      .shell_at_home = page_ == ShellPage::Home,
      .data_job_running = data_job_ != nullptr,
      .data_status = data_status_,
      .problem_files = problem_files_,
      .typed_folder = typed_data_folder_,
      .folder_picker_open = folder_picker_open_,
      .controls_equal_modern = controls_.applied == controller_input::modern_preset(),
  };
  menu::MenuDesktopRequests requests;
  // When the menu does not draw the frame, the original-style pages would; none is drawn yet.
  static_cast<void>(menu::menu_root_frame(menu_, view, root, requests));
  apply_menu_requests(context, std::move(requests));
}

}  // namespace zk::shell
