// The user WAV files page over the bank editor's state.
#include "zk/bank_frontend/user_wav_files_page.h"

#include <optional>
#include <string>
#include <utility>

#include "zk/assets/asset_store.h"
#include "zk/bank_editor/bank_previews.h"
#include "zk/bank_editor_storage/wav_folder_record.h"
#include "zk/bank_frontend/bank_hint.h"
#include "zk/bank_frontend/bank_tool_resources.h"
#include "zk/bank_library/bank_library.h"
#include "zk/data_source/data_job.h"
#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/frontend_controls/classic_controls.h"
#include "zk/frontend_controls/classic_modal.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/original_buttons.h"
#include "zk/frontend_controls/original_text.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/lists/focus_visible.h"
#include "zk/lists/list_rows.h"
#include "zk/ui/context.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::bank_frontend {
namespace {

namespace storage = bank_editor_storage;
using dialog_geometry::DialogUnitsRect;

constexpr std::int32_t kPreviewWidthUnits = 274;
constexpr std::int32_t kPreviewHeightUnits = 36;
constexpr DialogUnitsRect kDescriptionRect{4, 2, 266, 10};
constexpr DialogUnitsRect kPreviewLabelRect{4, 20, 40, 8};
constexpr DialogUnitsRect kPlayRect{48, 18, 56, 14};
constexpr DialogUnitsRect kStopRect{110, 18, 56, 14};
constexpr std::uint8_t kPlayHint = 11;
constexpr std::uint8_t kStopHint = 12;
constexpr float kPathFieldWidth = 380.0F;
constexpr float kListHeight = 120.0F;

// The length check must come first: size() is unsigned, so for a three-character path size() - 4
// would wrap to a huge offset and substr would throw.
bool ends_with_wav(std::string_view path) {
  if (path.size() < 4) return false;
  return bank_library::fold_sound_name(path.substr(path.size() - 4)) == ".wav";
}

// Returns null when there is no tool, when its resources are not loaded, or when they lack this
// dialog; preview_row then falls back to the built-in rectangles. The pointer refers into the
// tool's own map, so it must not outlive those resources.
const frontend_menu::DialogTemplate* preview_template(const BankToolCache* tool) {
  if (tool == nullptr || !tool->resources) return nullptr;
  const auto found = tool->resources->dialogs.find(kPreviewDialog);
  return found == tool->resources->dialogs.end() ? nullptr : &found->second;
}

// An original-style field in the page's flow: the next line starts under it.
void text_field(ui::Ui& ui, std::string_view label, std::string_view key, std::string& text, bool enabled) {
  // The field reports the rectangle it used, and the allocation after it reserves that space;
  // without it the next widget would be laid over the field.
  const ui::Response field = frontend_controls::original_edit_field(ui, std::string(label), key, text,
                                                                    kMaxWavPathChars, kPathFieldWidth, enabled);
  (void)ui::ui_allocate_space(ui, field.rect.width(), field.rect.height());
}

// The row of dialog 131: the phrase's description, "Preview:" and the candidate's Play and Stop.
void preview_row(UserWavFilesDesk& desk, ui::Ui& ui, bool idle, bool listed) {
  // Play depends on the caller's idle and listed flags, while Stop works in every state, so a
  // running preview can be silenced even during a job. The clicks are handled after both buttons
  // are laid out, and the page draws state.status after this row, so a message set by them can
  // show in the same frame.
  storage::BankEditingState& state = desk.state;
  const frontend_menu::DialogTemplate* dialog = preview_template(desk.tool);
  dialog_geometry::DialogGeometry geometry;
  // Left empty without a template, in which case each template_control_rect call below is given
  // its k...Rect constant to use instead.
  if (dialog != nullptr) geometry.dialog_template = dialog_geometry::clone_dialog_template(*dialog);
  const ui::Vec2 size =
      dialog != nullptr
          ? dialog_geometry::dialog_size_points(geometry)
          : ui::Vec2{static_cast<float>(dialog_geometry::dialog_units_to_points(
                         kPreviewWidthUnits, dialog_geometry::DialogAxis::Horizontal)),
                     static_cast<float>(dialog_geometry::dialog_units_to_points(
                         kPreviewHeightUnits, dialog_geometry::DialogAxis::Vertical))};
  // The row is a child placed at the parent's cursor with a fixed size. The parent's own cursor
  // moves on only through the ui_allocate_space call further down, which reserves the same size.
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(ui.id(), kPreviewHookKey);
  builder.max_rect = ui::Rect::from_min_size(ui.cursor(), size);
  ui::Ui row = ui::ui_new_child(ui, builder);
  frontend_controls::apply_original_visuals(row);
  // Must be set before the first template_control_rect call, since the control rectangles are
  // placed relative to this origin.
  geometry.origin = row.max_rect().min;
  const bank_library::SoundBank* bank = storage::selected_user_bank(state);
  // The index is checked against the phrase list because the selection and the bank are separate
  // state; no bank or an index past the end gives an empty description.
  const std::string description = bank != nullptr && state.sample_index < bank->phrases.size()
                                      ? bank->phrases[state.sample_index].description
                                      : std::string();
  (void)frontend_controls::original_label_str(
      row, dialog_geometry::template_control_rect(geometry, 1119, kDescriptionRect), description);
  (void)frontend_controls::original_label_str(
      row, dialog_geometry::template_control_rect(geometry, 1019, kPreviewLabelRect), "Preview:");
  // The candidate is a path inside the inspected folder, so there is nothing to play it from until
  // an inspection exists.
  const bool play_enabled = idle && listed;
  const ui::Response play = frontend_controls::original_push_button(
      row, dialog_geometry::template_control_rect(geometry, 1007, kPlayRect), kCandidatePlayKey,
      dialog != nullptr ? "Play" : "Play candidate", play_enabled, false);
  if (play_enabled) dialog_geometry::register_tab_stop(geometry, 1007, play);
  show_bank_hint(desk.tool, row, play, kPlayHint);
  const ui::Response stop = frontend_controls::original_push_button(
      row, dialog_geometry::template_control_rect(geometry, 1008, kStopRect), kCandidateStopKey,
      dialog != nullptr ? "Stop" : "Stop candidate", true, false);
  dialog_geometry::register_tab_stop(geometry, 1008, stop);
  show_bank_hint(desk.tool, row, stop, kStopHint);
  // Runs after both buttons had their chance to register, as the order is built from the
  // registered stops.
  dialog_geometry::apply_dialog_tab_order(geometry, row);
  (void)ui::ui_allocate_space(ui, size.x, size.y);
  bank_editor::BankSoundDesk sound{desk.slot, desk.audio, desk.sources};
  if (play_enabled && play.clicked) bank_editor::start_user_wav_preview(state, sound);
  if (stop.clicked) bank_editor::stop_bank_preview(state, desk.slot, desk.audio);
}

}  // namespace

// A null listing gives an empty result, the same as a folder without WAV files, so the page needs
// its separate listed flag to tell the two apart. Directories are skipped even when their name
// ends in .wav, and the files keep the index's order.
std::vector<std::string> user_wav_files(const assets::AssetStore* listing) {
  std::vector<std::string> files;
  if (listing == nullptr) return files;
  for (const auto& [key, entry] : listing->index)
    if (!entry.stamp.directory && ends_with_wav(entry.path)) files.push_back(entry.path);
  return files;
}

// Draws one frame of the page and reports what the user asked for. It neither closes the page nor
// imports the file: the caller acts on the returned flags. The folder, the candidate and the
// status live in desk.state, so they survive between frames.
UserWavFilesResponse draw_user_wav_files_page(UserWavFilesDesk& desk, const ui::UiContext& context) {
  storage::BankEditingState& state = desk.state;
  // An empty slot means no data job is running. Editing, inspecting, picking, playing and opening
  // all hang on this one reading, so they agree within a frame.
  const bool idle = desk.slot.empty();
  const assets::AssetStore* listing = state.wav_inspection ? state.wav_inspection->store.get() : nullptr;
  const bool listed = listing != nullptr;
  UserWavFilesResponse response;
  frontend_controls::ClassicModal modal(
      context, frontend_controls::ClassicModalIds(ui::widget_id_from_key(kUserWavFilesKey)), {});
  ui::Ui& content = modal.content();
  frontend_controls::apply_original_visuals(content);
  (void)ui::ui_label(content, ui::widget_text_from_str(kUserWavFilesTitle), ui::kWrapAtWidth);

  text_field(content, kUserSoundFolderLabel, kUserSoundFolderKey, state.wav_folder, idle);
  {
    const ui::Response inspect = lists::focus_visible_button_enabled(content, idle, kInspectUserSoundFolder);
    // The click is tested together with idle, so an inspection cannot be started over a job that
    // holds the slot.
    if (inspect.clicked && idle)
      storage::start_wav_folder_inspection(state, desk.slot, desk.sources, desk.typed_data_folder);
  }
  const std::vector<std::string> files = user_wav_files(listing);
  // An empty list has two causes with different remedies: an inspected folder without WAV files,
  // or no inspection yet.
  if (files.empty()) {
    (void)ui::ui_label(content, ui::widget_text_from_str(listed ? kNoWavFilesFound : kInspectFolderFirst),
                       ui::kWrapAtWidth);
  } else {
    ui::ScrollArea area;
    area.id_salt = ui::widget_id_from_key(kUserWavFilesLabel).value;
    area.max_height = kListHeight;
    area.max_width = kPathFieldWidth;
    (void)ui::scroll_area_show(content, area, [&](ui::Ui& list) {
      // The list and the text field below share state.wav_candidate. Picking a row overwrites
      // typed text, and because the field is drawn later it shows the picked path in the same
      // frame.
      const std::optional<std::size_t> picked = lists::original_list_rows(
          list, std::string(kUserWavFilesLabel), files, std::optional<std::string>(state.wav_candidate), idle);
      if (picked && *picked < files.size()) state.wav_candidate = files[*picked];
    });
  }
  text_field(content, kUserWavFileLabel, kUserWavFileKey, state.wav_candidate, idle);
  preview_row(desk, content, idle, listed);
  (void)ui::ui_label(content, ui::widget_text_from_string(state.status), ui::kWrapAtWidth);
  // The slot can be occupied by work that is not the bank editor's, in which case state.job is
  // None and no cancel button is offered for it.
  if (!idle && state.job != storage::BankJob::None) {
    if (lists::focus_visible_button(content, "Cancel bank operation").clicked)
      storage::cancel_bank_operation(state, desk.slot, desk.data_status.text(), desk.sources);
  }
  ui::UiBuilder builder;
  builder.layout = 0;
  ui::Ui buttons = ui::ui_new_child(content, builder);
  const ui::Response open = lists::focus_visible_button_enabled(buttons, idle && listed, kOpenSelectedWav);
  const ui::Response cancel = lists::focus_visible_button(buttons, kCancelSoundSelection);
  // Gives the keyboard a starting point on Cancel, but only when nothing holds the focus, so it
  // does not pull the user out of a field on later frames.
  if (!ui::focused_widget(context)) ui::request_focus(context, cancel.id);
  (void)ui::ui_allocate_space(content, buttons.used_rect().width(), buttons.used_rect().height());
  // The modal has to be finished before the outside test, which needs its final frame rectangle.
  const ui::Rect frame = modal.finish();
  // Kept in its own variable so that Escape is consumed whatever the outside test yields.
  const bool escape = frontend_controls::consume_escape(context);
  // The first frame is excluded so that the click which opened the page is not taken as a click
  // outside it.
  const bool outside = modal.backdrop().clicked && !modal.first_frame() && modal.pointer_outside(frame);
  response.open_selected = open.clicked && idle && listed;
  response.cancelled = cancel.clicked;
  response.dismissed = escape || outside;
  // Opening a file does not forget the modal's presence: a candidate that is refused leaves the
  // page up, with the reason in state.status.
  if (response.cancelled || response.dismissed) modal.forget_presence();
  return response;
}

}  // namespace zk::bank_frontend
