// The bank editor page over the editor's state: the header, the tool's main dialog in its panel, the
// actions and the status line, drawn and carried out in one pass.
#include "zk/bank_frontend/bank_editor_page.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/bank_editor/bank_previews.h"
#include "zk/bank_frontend/bank_hint.h"
#include "zk/bank_frontend/bank_sample_rows.h"
#include "zk/bank_frontend/bank_samples_list.h"
#include "zk/bank_frontend/bank_tool_resources.h"
#include "zk/bank_frontend/user_bank_picker.h"
#include "zk/bank_library/bank_library.h"
#include "zk/bank_library/bank_operations.h"
#include "zk/data_source/data_job.h"
#include "zk/font_roles/font_roles.h"
#include "zk/frontend_controls/original_buttons.h"
#include "zk/frontend_controls/original_text.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::bank_frontend {
namespace {

namespace storage = bank_editor_storage;
using dialog_geometry::DialogUnitsRect;

constexpr ui::Color32 kPanelGrey = ui::Color32::rgba(245, 245, 245, 255);
constexpr ui::Color32 kListBlack = ui::Color32::rgba(0, 0, 0, 255);
constexpr ui::Color32 kNoTint = ui::Color32::rgba(255, 255, 255, 255);
// Measured from the page's origin, while kDialogInset is measured from the panel's own corner, so
// the dialog's origin lies at 129 + 4 = 133 across and 54 + 24 = 78 down the page.
constexpr ui::Vec2 kPanelCorner{129.0F, 54.0F};
constexpr ui::Vec2 kDialogInset{4.0F, 24.0F};
constexpr float kPickerHeight = 23.0F;
constexpr float kPanelBorder = 2.0F;

// These rectangles are in dialog units and serve as the fallbacks handed to rect_of together with
// a control id, so that the page can be laid out without the tool's dialog.
constexpr DialogUnitsRect kGroupRect{7, 7, 232, 43};
constexpr DialogUnitsRect kSchemeLabelRect{13, 14, 46, 8};
constexpr DialogUnitsRect kSchemePickerRect{64, 12, 117, 65};
constexpr DialogUnitsRect kSaveAsRect{45, 30, 64, 14};
constexpr DialogUnitsRect kDeleteRect{127, 30, 64, 14};
constexpr DialogUnitsRect kSamplesLabelRect{7, 53, 87, 8};
constexpr DialogUnitsRect kSamplesRect{7, 64, 169, 105};

// The control id finds the button's rectangle in the template and names its tab stop, while text
// and rect are the fallbacks used when the tool supplies no caption or rectangle.
struct Action {
  std::uint32_t control;
  BankControlRole role;
  std::string_view text;
  DialogUnitsRect rect;
};
// The position in this array becomes the byte in each button's widget id, so moving an entry
// changes the identity that focus is compared with. The drawing order follows the array as well.
constexpr std::array<Action, 5> kActions{{
    {1007, BankControlRole::Play, "Play", {183, 63, 56, 14}},
    {1010, BankControlRole::Stop, "Stop", {183, 82, 56, 14}},
    {1008, BankControlRole::Set, "Set\u2026", {183, 101, 56, 14}},
    {1020, BankControlRole::Restore, "Restore", {183, 120, 56, 14}},
    {1, BankControlRole::Finish, "Finish", {183, 155, 56, 14}},
}};

ui::Rect page_rect(ui::Vec2 origin, float x, float y, float w, float h) {
  return ui::Rect::from_min_size({origin.x + x, origin.y + y}, {w, h});
}

// The pointer leads into the cache's own resources, so it must not be kept once the tool is loaded
// again. Null covers a missing cache, missing resources and a missing main dialog alike, and the
// page then uses its built-in sizes.
const frontend_menu::DialogTemplate* main_dialog(const BankToolCache* tool) {
  if (tool == nullptr || !tool->resources) return nullptr;
  const auto found = tool->resources->dialogs.find(kBankMainDialog);
  return found == tool->resources->dialogs.end() ? nullptr : &found->second;
}

void hint(const BankEditorPageDesk& desk, ui::Ui& ui, const ui::Response& response, BankControlRole role) {
  show_bank_hint(desk.tool, ui, response, static_cast<std::uint8_t>(role));
}

// The selection moves to `bank` and `phrase` once pending drafts are applied; a refusal keeps it
// where it was and is the status line.
bool move_selection(BankEditorPageDesk& desk, std::optional<std::uint64_t> bank, std::size_t phrase,
                    bool stop_preview) {
  storage::BankEditingState& state = desk.state;
  // Drafts are applied before the selection changes, because the edit receives only the state and
  // has no other way to know which bank and phrase they belong to. With no user bank selected
  // nothing is applied and the flag is just cleared.
  if (state.drafts_dirty) {
    if (state.selected_user_bank) {
      if (auto applied = storage::edit_bank_library(state); !applied) {
        state.status = std::move(applied.error());
        return false;
      }
    }
    state.drafts_dirty = false;
  }
  // Reached only when the move goes ahead, so a refused move leaves a running preview alone.
  // Choosing another bank passes true here, picking a row in the same bank passes false.
  if (stop_preview) bank_editor::stop_bank_preview(state, desk.slot, desk.audio);
  storage::select_bank_sample(state, bank, phrase);
  return true;
}

// The selected phrase of the selected bank, when both exist.
const bank_library::BankPhrase* selected_phrase(const storage::BankEditingState& state,
                                                const bank_library::SoundBank* bank) {
  // The index can outlast the bank it was chosen in: index 5 in a bank of 5 phrases gives null
  // instead of reading past the end.
  if (bank == nullptr || state.sample_index >= bank->phrases.size()) return nullptr;
  return &bank->phrases[state.sample_index];
}

void tile_background(const BankEditorPageDesk& desk, const ui::Painter& painter, const ui::Rect& panel) {
  if (desk.tool == nullptr || !desk.tool->background_texture) return;
  const ui::TextureId texture = desk.tool->background_texture->id();
  const std::array<std::uint64_t, 2> size = ui::texture_meta(painter.context, texture);
  // The size is the divisor of the texture coordinates below, so a texture without a known size is
  // not painted.
  if (size[0] == 0 || size[1] == 0) return;
  const ui::Rect inner{{panel.min.x + kPanelBorder, panel.min.y + kPanelBorder},
                       {panel.max.x - kPanelBorder, panel.max.y - kPanelBorder}};
  if (inner.width() <= 0.0F || inner.height() <= 0.0F) return;
  // Coordinates above 1 repeat the image at its own size instead of stretching it: an inner width
  // of 320 over a texture 128 wide runs to 2.5, which is two and a half tiles.
  const ui::Rect uv{{0.0F, 0.0F},
                    {inner.width() / static_cast<float>(size[0]), inner.height() / static_cast<float>(size[1])}};
  (void)ui::painter_image(painter, texture, inner, uv, kNoTint);
}

void status_line(const BankEditorPageDesk& desk, ui::Ui& ui) {
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(ui.id(), kBankStatusKey);
  builder.max_rect = page_rect(desk.origin, 119.0F, 380.0F, 490.0F, 44.0F);
  ui::Ui line = ui::ui_new_child(ui, builder);
  frontend_controls::apply_original_visuals(line);
  const ui::Response label = ui::ui_label(line, ui::widget_text_from_string(desk.state.status), ui::kWrapAtWidth);
  // The node is updated after the label is drawn because it is found by the label's id. Polite and
  // atomic make a screen reader wait for a pause and then read the whole message, not just the
  // changed words.
  ui::update_widget_node(line.context(), label.id, [](ui::AccessNode& node) {
    node.live = ui::LiveRegion::Polite;
    node.atomic = true;
  });
}

}  // namespace

// Gives the string id under which the tool's captions hold a control's text. The picker and the
// list show data instead of a caption and so have none.
std::optional<std::uint16_t> bank_control_caption_id(BankControlRole role) {
  switch (role) {
    case BankControlRole::SchemeLabel: return 1107;
    case BankControlRole::SamplesLabel: return 1100;
    case BankControlRole::SaveAs: return 1104;
    case BankControlRole::Delete: return 1105;
    case BankControlRole::Play: return 1102;
    case BankControlRole::Stop: return 1112;
    case BankControlRole::Set: return 1103;
    case BankControlRole::Restore: return 1125;
    case BankControlRole::Finish: return 1106;
    case BankControlRole::SchemePicker:
    case BankControlRole::SampleList: return std::nullopt;
  }
  // Reached only by a value outside the enumerators, which a cast could produce. The switch has no
  // default, so compilers can warn when a new role is left out.
  return std::nullopt;
}

// Falls back when the tool, its resources, its captions, the role's id or the entry itself is
// absent. Accelerator marks are stripped from the tool's text only, so a fallback must be written
// without them.
std::string original_caption(const BankToolCache* tool, BankControlRole role, std::string_view fallback) {
  const std::optional<std::uint16_t> id = bank_control_caption_id(role);
  if (tool == nullptr || !tool->resources || !tool->resources->captions || !id) return std::string(fallback);
  const auto found = tool->resources->captions->find(*id);
  if (found == tool->resources->captions->end()) return std::string(fallback);
  return strip_accelerator_marks(found->second);
}

// Rebuilds the path the phrase has by default, its kind's folder under Data/Wav plus its file
// name, and compares it with the source the bank resolves to. An empty result means that the
// default path could not be normalised, so there is nothing to compare with; the page treats that
// as "no difference" and keeps Restore disabled.
std::optional<bool> phrase_differs_from_default(const bank_library::SoundBank& bank,
                                                const bank_library::BankPhrase& phrase) {
  const std::string path =
      "Data/Wav/" + std::string(bank_library::sound_kind_name(phrase.kind)) + "/" + phrase.file_name;
  const auto fallback = assets::normalize_asset_path(path);
  if (!fallback) return std::nullopt;
  const std::optional<bank_library::SoundSource> source =
      bank_library::lookup_bank_sound(bank, phrase.kind, phrase.file_name);
  // A phrase that resolves to no source counts as different, which lets Restore act on it. The
  // same holds below for a source that is not a game file.
  if (!source) return true;
  const auto* file = std::get_if<bank_library::GameFile>(&*source);
  if (file == nullptr) return true;
  // Both forms of the path have to match for the sound to count as the default; a difference in
  // either one is enough to enable Restore.
  return file->path.normalised != fallback->normalised || file->path.key != fallback->key;
}

// Drawing and acting share one pass, so a click changes the state that later controls in the same
// frame read. That is why the bank and phrase pointers are looked up again after each step that
// may replace them. Dialogs are not drawn here: a click only raises a flag in the state, and the
// window acts on it after this call.
void bank_editor_page(BankEditorPageDesk& desk, ui::Ui& ui) {
  storage::BankEditingState& state = desk.state;
  const ui::UiContext& context = ui.context();
  const ui::Vec2 origin = desk.origin;
  // Kept so that the last line can give the caller's Ui back as it came. While a dialog is up the
  // page is still drawn, but disabled.
  const bool was_enabled = ui.enabled();
  if (desk.dialog_up || state.bank_files_open || state.remove_bank_open || state.new_scheme_open)
    ui.set_enabled(false);

  // Backdrop and header.
  if (desk.bitmaps != nullptr)
    (void)dialog_geometry::paint_frontend_bitmap227(*desk.bitmaps, ui.painter(), origin.x, origin.y);
  const ui::Response back = frontend_controls::original_push_button(
      ui, page_rect(origin, 8.0F, 5.0F, 66.0F, 22.0F), kBankBackKey, "Back", true, false);
  (void)frontend_controls::original_label_str(ui, page_rect(origin, 88.0F, 7.0F, 270.0F, 20.0F), kBankPageHeading);
  const ui::Response files = frontend_controls::original_push_button(
      ui, page_rect(origin, 375.0F, 5.0F, 249.0F, 22.0F), kBankFilesKey, std::string(kBankFilesButton), true,
      state.focus_bank_files);
  // A focus request is good for one frame; left standing, it would pull the focus back to this
  // button on every pass.
  state.focus_bank_files = false;
  if (back.clicked && desk.request_leave_page) desk.request_leave_page();
  if (files.clicked) state.bank_files_open = true;

  // The panel and the dialog in it.
  const frontend_menu::DialogTemplate* dialog = main_dialog(desk.tool);
  // Horizontal and vertical dialog units have different sizes in points, so each axis is converted
  // on its own. Both branches are widened to 64 bits to give the conditional one type.
  const float width = static_cast<float>(dialog_geometry::dialog_units_to_points(dialog != nullptr ? std::int64_t{dialog->rect.cx} : std::int64_t{kBankDialogWidthUnits},
                                                                 dialog_geometry::DialogAxis::Horizontal));
  const float height = static_cast<float>(dialog_geometry::dialog_units_to_points(dialog != nullptr ? std::int64_t{dialog->rect.cy} : std::int64_t{kBankDialogHeightUnits},
                                                                 dialog_geometry::DialogAxis::Vertical));
  // The extra size is the inset on the left and top plus 4 points on the right and bottom: 4 + 4 =
  // 8 and 24 + 4 = 28. A dialog of 400 by 300 points therefore gets a panel of 408 by 328.
  const ui::Rect panel = page_rect(origin, kPanelCorner.x, kPanelCorner.y, width + 8.0F, height + 28.0F);
  frontend_controls::paint_bevel(ui.painter(), panel, false, kPanelGrey);
  tile_background(desk, ui.painter(), panel);
  {
    // The panel's caption has its own string id and no control role, so original_caption cannot
    // look it up.
    const std::string caption = [&] {
      if (desk.tool != nullptr && desk.tool->resources && desk.tool->resources->captions) {
        const auto found = desk.tool->resources->captions->find(kBankPanelCaptionString);
        if (found != desk.tool->resources->captions->end()) return strip_accelerator_marks(found->second);
      }
      return std::string(kBankPanelCaption);
    }();
    (void)frontend_controls::original_label_str(
        ui, ui::Rect::from_min_size({panel.min.x + 7.0F, panel.min.y + 2.0F}, {360.0F, 20.0F}), caption);
  }
  // Shared by the whole pass: it places the controls through rect_of and collects their tab stops
  // as they are drawn, to be applied at the end.
  dialog_geometry::DialogGeometry geometry;
  if (dialog != nullptr) geometry.dialog_template = dialog_geometry::clone_dialog_template(*dialog);
  geometry.origin = {panel.min.x + kDialogInset.x, panel.min.y + kDialogInset.y};
  // Fonts are set only now, after the header and the panel caption, so the template's font reaches
  // the dialog's controls and the status line but not those two.
  font_roles::apply_template_fonts(
      ui, dialog != nullptr && dialog->font ? &*dialog->font : nullptr);
  frontend_controls::apply_original_visuals(ui);

  // Read once, so the controls agree with each other for the whole pass even if a click starts a
  // job halfway through it.
  const bool busy = !desk.slot.empty();
  const auto rect_of = [&](std::uint32_t id, const DialogUnitsRect& fallback) {
    return dialog_geometry::template_control_rect(geometry, id, fallback);
  };
  // Id -1, which is 4294967295 as an unsigned 32-bit number, is the usual id in Windows dialogs
  // for static items such as this group frame.
  frontend_controls::paint_bevel(ui.painter(), rect_of(static_cast<std::uint32_t>(-1), kGroupRect), true,
                                 std::nullopt);
  (void)frontend_controls::original_label_str(
      ui, rect_of(1018, kSchemeLabelRect), original_caption(desk.tool, BankControlRole::SchemeLabel, "Scheme:"));

  // The scheme picker.
  {
    const std::optional<std::uint64_t> before = state.selected_user_bank;
    // Starts equal to the current bank, so a picker that nobody touched compares equal below and
    // moves nothing.
    std::optional<std::uint64_t> chosen = before;
    ui::Rect rect = rect_of(kUserBankPickerControl, kSchemePickerRect);
    // Only the closed field is wanted here. In a Windows dialog a combo box's height includes its
    // dropped list, so the 65 units of the rectangle would be far too tall.
    rect.max.y = rect.min.y + kPickerHeight;
    ui::UiBuilder builder;
    builder.id = ui::widget_id_with_key(ui.id(), kBankSchemeRegionKey);
    builder.max_rect = rect;
    ui::Ui region = ui::ui_new_child(ui, builder);
    frontend_controls::apply_original_visuals(region);
    ui::Response anchor;
    UserBankPickerDesk picker{.current = before,
                              .history = state.library,
                              .busy = busy,
                              .geometry = geometry,
                              .chosen = chosen,
                              .anchor_response = &anchor};
    user_bank_picker(picker, region);
    hint(desk, region, anchor, BankControlRole::SchemePicker);
    // An empty choice is ignored. A new bank starts at its first phrase, since the old index means
    // nothing there; if the move is refused, the state is unchanged and the next frame shows the
    // old bank again.
    if (chosen && chosen != before) (void)move_selection(desk, chosen, 0, true);
  }

  // Looked up after the picker, which may just have changed the selection or applied drafts to the
  // library.
  const bank_library::SoundBank* bank = storage::selected_user_bank(state);
  {
    // Saving under a new name needs something to start from, either the selected user bank or the
    // loaded catalogue, whereas Delete below needs a user bank.
    const bool enabled = !busy && (bank != nullptr || desk.catalogue_loaded);
    const ui::Response save_as = frontend_controls::original_push_button(
        ui, rect_of(1002, kSaveAsRect), kBankSaveAsKey,
        original_caption(desk.tool, BankControlRole::SaveAs, "Save as\u2026"), enabled, state.focus_save_as);
    // Only enabled controls become tab stops, so the keyboard never lands on a button that cannot
    // act.
    if (enabled) dialog_geometry::register_tab_stop(geometry, 1002, save_as);
    hint(desk, ui, save_as, BankControlRole::SaveAs);
    if (enabled && save_as.clicked) state.new_scheme_open = true;
    state.focus_save_as = false;
  }
  {
    const bool enabled = !busy && bank != nullptr;
    const ui::Response remove = frontend_controls::original_push_button(
        ui, rect_of(1003, kDeleteRect), kBankDeleteKey,
        original_caption(desk.tool, BankControlRole::Delete, "Delete\u2026"), enabled, !busy && state.focus_delete);
    if (enabled) dialog_geometry::register_tab_stop(geometry, 1003, remove);
    hint(desk, ui, remove, BankControlRole::Delete);
    if (enabled && remove.clicked) state.remove_bank_open = true;
    // Held while a job runs, because the disabled button does not claim the focus then; the
    // request is met in the first frame after the job.
    if (!busy) state.focus_delete = false;
  }
  (void)frontend_controls::original_label_str(
      ui, rect_of(1016, kSamplesLabelRect), original_caption(desk.tool, BankControlRole::SamplesLabel, "Samples:"));

  // The samples list.
  std::optional<ui::WidgetId> selected_row;
  {
    const ui::Rect rect = rect_of(kBankSamplesControl, kSamplesRect);
    frontend_controls::paint_bevel(ui.painter(), ui::Rect{{rect.min.x - 1.0F, rect.min.y - 1.0F}, {rect.max.x + 1.0F, rect.max.y + 1.0F}}, true, kListBlack);
    // Kept in a local because the list draws from these rows and the loop below matches them by
    // position with the responses it returns.
    const std::vector<BankSampleRow> rows = bank_sample_rows(bank, desk.sources.game_data.get());
    const BankSamplesListOutput list = bank_samples_list(geometry, ui,
                                                         {.rect = rect,
                                                          .rows = rows,
                                                          .bank_selected = bank != nullptr,
                                                          .selected_phrase = state.sample_index,
                                                          .busy = busy,
                                                          .high_contrast = desk.high_contrast});
    // The order of the tests matters: the selection moves first, so an activated row previews the
    // phrase just picked, and a refused move previews nothing.
    if (list.picked && move_selection(desk, state.selected_user_bank, static_cast<std::size_t>(*list.picked), false) &&
        list.activated) {
      bank_editor::BankSoundDesk sound{desk.slot, desk.audio, desk.sources};
      bank_editor::preview_selected_phrase(state, sound);
    }
    for (const ui::Response& row : list.rows) {
      if (row.hovered) {
        hint(desk, ui, row, BankControlRole::SampleList);
        break;
      }
    }
    // Stops at the shorter of the two lists, since a response is needed for each row looked at.
    // The id found is where the focus goes if a button loses its use.
    for (std::size_t i = 0; i < rows.size() && i < list.rows.size(); ++i)
      if (rows[i].phrase_index == state.sample_index) selected_row = list.rows[i].id;
  }

  // The action buttons.
  bank = storage::selected_user_bank(state);
  // A row pick may have applied drafts and changed the library, so neither pointer from before the
  // list may be used from here on.
  const bank_library::BankPhrase* phrase = selected_phrase(state, bank);
  const std::optional<ui::WidgetId> focused = ui::focused_widget(context);
  bool focus_on_disabled = false;
  for (std::size_t index = 0; index < kActions.size(); ++index) {
    const Action& action = kActions[index];
    bool enabled = false;
    switch (action.role) {
      case BankControlRole::Play:
      case BankControlRole::Set: enabled = !busy && phrase != nullptr; break;
      // Unlike the others, Stop stays enabled while a job runs, so a preview can be ended without
      // waiting for the slot to empty.
      case BankControlRole::Stop: enabled = phrase != nullptr; break;
      case BankControlRole::Restore:
        // A phrase is found only in an existing bank, so the test for the phrase also guards the
        // dereference of the bank.
        enabled = !busy && phrase != nullptr && phrase_differs_from_default(*bank, *phrase).value_or(false);
        break;
      default: enabled = !busy; break;
    }
    frontend_controls::ButtonOptions options;
    options.enabled = enabled;
    options.rect = rect_of(action.control, action.rect);
    options.claim_focus = action.role == BankControlRole::Set && !busy && state.focus_set_sound;
    options.text = original_caption(desk.tool, action.role, action.text);
    const ui::Response button = frontend_controls::original_button_byte(
        ui, options.rect, kBankActionKey, static_cast<std::uint8_t>(index), options);
    if (enabled) dialog_geometry::register_tab_stop(geometry, action.control, button);
    hint(desk, ui, button, action.role);
    // Noted before the click test, which leaves the loop body early for disabled buttons.
    if (!enabled && focused && *focused == button.id) focus_on_disabled = true;
    if (!enabled || !button.clicked) continue;
    switch (action.role) {
      case BankControlRole::Play: {
        bank_editor::BankSoundDesk sound{desk.slot, desk.audio, desk.sources};
        bank_editor::preview_selected_phrase(state, sound);
        break;
      }
      case BankControlRole::Stop: bank_editor::stop_bank_preview(state, desk.slot, desk.audio); break;
      case BankControlRole::Set: state.sound_selection_open = true; break;
      case BankControlRole::Restore: {
        if (auto restored = bank_library::restore_default_phrase_sound(state.library, bank->identity,
                                                                       state.sample_index);
            !restored) {
          state.status = std::move(restored.error());
        }
        break;
      }
      default:
        // Finish leaves through the same request as Back in the header, and does nothing when no
        // callback is set.
        if (desk.request_leave_page) desk.request_leave_page();
        break;
    }
    // The library may have changed under the remaining buttons.
    bank = storage::selected_user_bank(state);
    phrase = selected_phrase(state, bank);
  }
  if (!busy) state.focus_set_sound = false;
  // Restore shows the need: once it has put the default sound back, the next pass finds no
  // difference and disables the button that still has the focus. Moving the focus to the selected
  // row keeps the keyboard usable.
  if (focus_on_disabled && selected_row) ui::request_focus(context, *selected_row);
  // Has to follow the last register_tab_stop call, or the later controls would be missing from the
  // order.
  dialog_geometry::apply_dialog_tab_order(geometry, ui);

  status_line(desk, ui);
  ui.set_enabled(was_enabled);
}

}  // namespace zk::bank_frontend
