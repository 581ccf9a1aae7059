// The test page of dialog template 102.
#include "classic_page.h"

#include <utility>

#include "zk/ui/context.h"

#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/dialog_geometry/template_queries.h"
#include "zk/frontend_controls/accessibility_records.h"
#include "zk/frontend_controls/classic_controls.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/original_buttons.h"
#include "zk/frontend_controls/original_text.h"
#include "zk/frontend_controls/visuals.h"

namespace zk::frontend_controls::testing {

namespace {

using frontend_menu::DialogControl;
using frontend_menu::DialogRect;
using frontend_menu::NameOrOrdinal;

// The two high values are independent Win32 style bits. kDefaultPush and kAutoCheckBox are instead
// alternatives within the low four bits, so they cannot be combined: 0x1 | 0x3 is just 0x3.
constexpr std::uint32_t kVisible = 0x10000000;
constexpr std::uint32_t kDisabled = 0x08000000;
constexpr std::uint32_t kDefaultPush = 0x1;
constexpr std::uint32_t kAutoCheckBox = 0x3;
constexpr std::uint16_t kStaticClass = 0x82;
constexpr std::uint16_t kEditClass = 0x81;

// Every control is appended to the ordered list, but the lookups by id are filled only for ids
// other than 0xFFFF, so controls sharing that id do not overwrite one another there. For any other
// repeated id the list keeps both entries while the lookups keep the last. The title is reachable
// only through control_texts, not from the control itself.
void add(frontend_menu::DialogTemplate& dialog, std::uint16_t id, std::uint16_t window_class, DialogRect rect,
         std::uint32_t style, std::string title) {
  DialogControl control;
  control.id = id;
  control.window_class = NameOrOrdinal{NameOrOrdinal::Kind::Ordinal, window_class, {}};
  control.rect = rect;
  control.style = style;
  dialog.controls.push_back(control);
  if (id != 0xFFFF) {
    dialog.control_rects[id] = rect;
    dialog.control_texts[id] = std::move(title);
    // The mask is needed because style also carries the high bits: Sound's 0x10000003 becomes 3
    // and matches, while Play's 0x10000001 becomes 1 and gets no entry.
    if (window_class == 0x80 && (style & 0xF) == kAutoCheckBox) dialog.button_kinds[id] = 2;
  }
}

}  // namespace

// The order of the add calls is the template order, and it differs on purpose from the order in
// which ClassicPage::draw creates the widgets. Rearranging the calls changes the Tab order being
// tested.
frontend_menu::DialogTemplate dialog_template_102() {
  frontend_menu::DialogTemplate dialog;
  dialog.caption = "Tumbets 2";
  dialog.rect = {0, 0, 300, 200};
  dialog.font = frontend_menu::TemplateFont{8, std::nullopt, std::nullopt, std::nullopt, "MS Sans Serif"};
  add(dialog, kPlayId, 0x80, {20, 20, 80, 14}, kVisible | kDefaultPush, "Play");
  add(dialog, kMultiplayerId, 0x80, {20, 40, 80, 14}, kVisible, "Multiplayer");
  add(dialog, kSoundId, 0x80, {20, 60, 80, 14}, kVisible | kAutoCheckBox, "Sound");
  add(dialog, kSettingsId, 0x80, {20, 80, 80, 14}, kVisible | kDisabled, "Settings");
  add(dialog, kNameLabelId, kStaticClass, {120, 20, 80, 8}, kVisible, "Team name");
  add(dialog, kNameFieldId, kEditClass, {120, 30, 120, 12}, kVisible, "");
  add(dialog, kTeamListId, 0x83, {120, 80, 120, 30}, kVisible, "");
  add(dialog, kCancelId, 0x80, {20, 100, 80, 14}, kVisible, "Cancel");
  add(dialog, kUnnamedId, kStaticClass, {120, 60, 80, 8}, kVisible, "Pelmora");
  return dialog;
}

// The request is ignored and the same 12-point font is returned each time, so text does not vary
// with the fonts on the machine and the error result is never produced.
font_roles::FrontendFontResolver pinned_font_resolver() {
  return
      [](const ui::FrontendFontRequest&) -> std::expected<ui::ResolvedFrontendFont, ui::FrontendFontError> {
        return ui::ResolvedFrontendFont{ui::FontId{ui::FontFamily{}, 12.0F}, "Pinned", std::nullopt, false};
      };
}

void ClassicPage::draw(ui::Ui& root, const PassInfo&) {
  using dialog_geometry::DialogGeometry;
  using dialog_geometry::template_control_rect;
  DialogGeometry geometry;
  geometry.dialog_template = dialog;
  // The template must already be in geometry, because the size being centred is computed from it.
  // The origin in turn has to be set before any control rectangle is requested.
  geometry.origin =
      dialog_geometry::centred_dialog_origin(root.max_rect(), dialog_geometry::dialog_size_points(geometry));
  ui::UiBuilder builder;
  builder.id = ui::widget_id_from_key("setup102-dialog");
  // This local hides the namespace of the same name, yet ui::Response and the like still resolve
  // below, since a name before :: is looked up only among namespaces and types.
  ui::Ui ui = ui::ui_new_child(root, builder);
  apply_original_visuals(ui);
  font_roles::apply_template_fonts(ui, dialog && dialog->font ? &*dialog->font : nullptr,
                                   pinned_font_resolver());
  (void)ui::painter_rect_filled(
      ui.painter(), ui::Rect::from_min_size(geometry.origin, dialog_geometry::dialog_size_points(geometry)),
      kFace);
  // Responses describe the current pass alone, whereas activated is not cleared here and gathers
  // presses across passes.
  responses.clear();
  // The fallback applies when there is no template or the id is absent from it. An id stored with
  // an empty title yields that empty title.
  const auto text_of = [&](std::uint32_t id, std::string fallback) {
    if (dialog) {
      if (const auto found = dialog->control_texts.find(id); found != dialog->control_texts.end())
        return found->second;
    }
    return fallback;
  };
  const auto place = [&](std::uint32_t id, const ui::Response& response) {
    responses[id] = response;
    dialog_geometry::register_tab_stop(geometry, id, response);
  };
  // Whether the button is enabled comes from the caller, not from the template's style bits. A
  // press is logged under its template text, so without a template an empty string is logged.
  const auto push = [&](std::uint32_t id, std::string_view key, dialog_geometry::DialogUnitsRect fallback,
                        std::string caption, bool enabled) {
    const ui::Response r = original_push_button(ui, template_control_rect(geometry, id, fallback), key,
                                                text_of(id, std::move(caption)), enabled, false);
    place(id, r);
    if (is_activated(ui, r)) activated.push_back(text_of(id, ""));
    return r;
  };

  // Drawn in an order of its own: the template's order decides Tab.
  push(kCancelId, "original-cancel", {20, 100, 80, 14}, "Cancel", true);
  ui::Response field =
      original_named_edit_field(ui, template_control_rect(geometry, kNameFieldId, {120, 30, 120, 12}),
                                "original-team-name", "Team name", name, 16, true);
  place(kNameFieldId, field);
  (void)original_text_owned(ui, template_control_rect(geometry, kNameLabelId, {120, 20, 80, 8}),
                            text_of(kNameLabelId, "Team name"));
  (void)original_text_owned(ui, template_control_rect(geometry, kUnnamedId, {120, 60, 80, 8}), "Pelmora");
  const ui::Response sound_button =
      original_toggle_button(ui, template_control_rect(geometry, kSoundId, {20, 60, 80, 14}),
                             "original-sound", text_of(kSoundId, "Sound"), sound);
  place(kSoundId, sound_button);
  // The flip comes after the button was drawn with the old value, so the new state shows from the
  // next pass.
  if (is_activated(ui, sound_button)) sound = !sound;
  {
    ui::UiBuilder list_builder;
    list_builder.id = ui::widget_id_from_key("original-team-list");
    list_builder.max_rect = template_control_rect(geometry, kTeamListId, {120, 80, 120, 30});
    ui::Ui list = ui::ui_new_child(ui, list_builder);
    // This snapshot has to precede the rows: comparing against it is how their ids are recognised
    // as new and registered under kTeamListId. Taken later, it would already contain them.
    const std::vector<ui::WidgetId> before = ui::copy_frame_id_list(ui.context());
    const std::vector<ui::Response> rows{classic_selectable_row(list, "Blue Team", true, true),
                                         classic_selectable_row(list, "Green Team", false, false)};
    dialog_geometry::register_added_tab_stops(geometry, ui.context(), kTeamListId, before);
    accessible_list_node(list, "Teams", rows, false);
  }
  push(kSettingsId, "original-settings", {20, 80, 80, 14}, "Settings", false);
  push(kMultiplayerId, "original-multiplayer", {20, 40, 80, 14}, "Multiplayer", true);
  const ui::Response play = push(kPlayId, "original-play", {20, 20, 80, 14}, "Play", true);
  // Focus is claimed only when the template names Play as its default button, so a page without a
  // template leaves focus alone.
  if (dialog && dialog_geometry::default_button_id(*dialog) == kPlayId) claim_dialog_focus(ui, play);
  // This must stay last, since it works from the tab stops that the calls above have registered in
  // geometry.
  dialog_geometry::apply_dialog_tab_order(geometry, ui);
}

}  // namespace zk::frontend_controls::testing
