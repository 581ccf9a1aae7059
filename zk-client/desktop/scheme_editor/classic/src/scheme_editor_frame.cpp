// The scheme editor frame's steps in order, and the preset row under its content.
#include "zk/scheme_frontend/scheme_editor_frame.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "zk/font_roles/font_roles.h"
#include "zk/frontend_controls/accessibility_records.h"
#include "zk/frontend_controls/classic_controls.h"
#include "zk/frontend_controls/original_buttons.h"
#include "zk/frontend_controls/original_text.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/hints/accessible_text.h"
#include "zk/hints/hint_footer.h"
#include "zk/lists/list_navigation.h"
#include "zk/scheme_editor/scheme_document.h"
#include "zk/scheme_editor/scheme_documents.h"
#include "zk/scheme_frontend/scheme_popup.h"
#include "zk/scheme_frontend_options/original_options_page.h"
#include "zk/scheme_frontend_weapons/original_weapon_pages.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"

namespace zk::scheme_frontend {
namespace {

namespace ses = scheme_editor_storage;
using dialog_geometry::DialogAxis;
using dialog_geometry::DialogGeometry;
using dialog_geometry::DialogUnitsRect;
using ui::Rect;
using ui::Vec2;

// Draws one frame of the scheme editor and turns input into requests or changes of storage.
// scheme_editor_pages is the entry: it paints the panel, the tabs and Back, then the content for
// the current kind, the preset row and the status line. Tabs and Back merely set fields of the
// SchemeFrameContext for the caller to act on, while the preset row changes storage itself. One
// DialogGeometry passes through the content and the preset row and collects their tab stops, so
// the tab order can be applied only after both.
constexpr ui::Color32 kWhite = ui::Color32::rgba(255, 255, 255, 255);
constexpr ui::Color32 kLightGrey = ui::Color32::rgba(245, 245, 245, 255);
constexpr Rect kWholeUv{{0.0F, 0.0F}, {1.0F, 1.0F}};

// One control of the preset row. The id finds its rectangle in the dialog template and also keys
// its hint and its tab stop; rect, in dialog units, is the fallback handed to that lookup.
struct ControlRow {
  std::uint16_t id;
  DialogUnitsRect rect;
};
// The preset row's controls: label, drop-down, Save as…, Default, Delete…, for kinds 0 and 1.
constexpr std::array<std::array<ControlRow, 5>, 2> kPresetControls{{
    {{{2243, {11, 169, 122, 8}}, {2121, {11, 181, 124, 14}}, {2120, {144, 181, 87, 14}}, {2102, {234, 181, 87, 14}},
      {2235, {324, 181, 87, 14}}}},
    {{{1300, {13, 168, 126, 8}}, {1266, {13, 181, 126, 14}}, {1002, {150, 180, 80, 14}}, {1003, {236, 180, 80, 14}},
      {1267, {322, 180, 80, 14}}}},
}};

// One tab of the strip. Its rectangle is relative to the page origin and already in points, unlike
// the dialog units of ControlRow.
struct Tab {
  std::string_view text;
  Rect rect;
  std::uint16_t hint;
};
// The order is part of the logic: entries 1 to 3 are reported as requested_tab by their index,
// entry 0 asks to leave, and the enabled and pressed arrays in tabs use the same positions.
constexpr std::array<Tab, 4> kTabs{{
    {"Game controls", {{4.0F, 3.0F}, {97.0F, 24.0F}}, 283},
    {"Option editor", {{100.0F, 3.0F}, {185.0F, 24.0F}}, 284},
    {"Weapon editor", {{188.0F, 3.0F}, {283.0F, 24.0F}}, 285},
    {"Terrain editor", {{286.0F, 3.0F}, {374.0F, 24.0F}}, 286},
}};

[[nodiscard]] Rect at(Vec2 origin, const Rect& r) {
  return Rect{{origin.x + r.min.x, origin.y + r.min.y}, {origin.x + r.max.x, origin.y + r.max.y}};
}

// Returns a pointer into the caller's map, so it is good only as long as that entry stays. Both a
// missing map and an unknown number give null, which callers take as a cue for the built-in
// rectangles.
[[nodiscard]] const frontend_menu::DialogTemplate* find_template(const frontend_menu::DialogTemplates* templates,
                                                                 std::uint16_t number) {
  if (templates == nullptr) return nullptr;
  const auto found = templates->find(number);
  return found == templates->end() ? nullptr : &found->second;
}

[[nodiscard]] std::uint16_t frame_template(SchemeKind kind) {
  return kind == SchemeKind::Weapons ? kWeaponsFrameTemplate : kOptionsFrameTemplate;
}

// Builds the geometry that template lookups and tab stops share. The template is cloned, so the
// geometry does not depend on the map afterwards; with no template found it stays empty and the
// fallbacks apply.
[[nodiscard]] DialogGeometry frame_geometry(const frontend_menu::DialogTemplates* templates, Vec2 page_origin,
                                            SchemeKind kind) {
  DialogGeometry geometry;
  if (const frontend_menu::DialogTemplate* dialog = find_template(templates, frame_template(kind)))
    geometry.dialog_template = dialog_geometry::clone_dialog_template(*dialog);
  // The dialog's corner lies inside the page: a page origin of (10, 40) gives (13, 65), the same
  // corner as the grey panel drawn without a bitmap.
  geometry.origin = {page_origin.x + 3.0F, page_origin.y + 25.0F};
  return geometry;
}

// A template control's rectangle by its position in the control list, else the built-in one.
[[nodiscard]] Rect rect_by_index(const DialogGeometry& geometry, std::size_t index, const DialogUnitsRect& fallback) {
  DialogUnitsRect r = fallback;
  // The size must be greater than the index, so a shorter template falls back instead of reading
  // past its end.
  if (geometry.dialog_template && geometry.dialog_template->controls.size() > index) {
    const frontend_menu::DialogRect& t = geometry.dialog_template->controls[index].rect;
    r = DialogUnitsRect{t.x, t.y, t.cx, t.cy};
  }
  const auto h = [](std::int64_t v) { return static_cast<float>(dialog_geometry::dialog_units_to_points(v, DialogAxis::Horizontal)); };
  const auto v = [](std::int64_t x) { return static_cast<float>(dialog_geometry::dialog_units_to_points(x, DialogAxis::Vertical)); };
  // The corner is converted first and the converted width and height are added to it, so the size
  // of a control does not depend on where it stands.
  const Vec2 min{geometry.origin.x + h(r.x), geometry.origin.y + v(r.y)};
  return Rect{min, {min.x + h(r.cx), min.y + v(r.cy)}};
}

// Copies the saved schemes of one kind out of the mixed library list. Positions in the result
// differ from those in user_scheme_entries, so an index taken from this list must be used with
// this list.
[[nodiscard]] std::vector<scheme_library::SchemeRecord> saved_of_kind(const ses::SchemeEditorState& state, SchemeKind kind) {
  std::vector<scheme_library::SchemeRecord> saved;
  // The loop has no step of its own: next_record_of_kind moves the iterator on, and its empty
  // result ends the loop, at once for a library without this kind.
  for (auto at = state.user_scheme_entries.cbegin();;) {
    std::optional<scheme_library::SchemeRecord> next =
        scheme_library::next_record_of_kind(at, state.user_scheme_entries.cend(), kind);
    if (!next) break;
    saved.push_back(*std::move(next));
  }
  return saved;
}

void describe_control(ui::Ui& ui, const ui::Response& response, const frontend_menu::FrontendStringTables& tables,
                      std::uint16_t control) {
  hints::describe_from_source(ui, response, tables, control);
}

// The tabs with their keyboard moves; the frame's requests from a click or a move onto a tab.
void tabs(SchemeFrameContext& c, ui::Ui& ui, bool free) {
  ses::SchemeStorageDesk& storage = c.desk.storage;
  const bool setup_page = storage.shell_page == ses::kSetupEditorPage;
  const bool options = c.kind == SchemeKind::Options;
  // On the setup page all four tabs follow free. Elsewhere Game controls and the current editor's
  // own tab remain: with the options open this gives free, free, false, false.
  const std::array<bool, 4> enabled{free, free && (setup_page || options), free && (setup_page || !options),
                                    free && setup_page};
  const std::array<bool, 4> pressed{false, options, !options, false};
  // Turns a tab index into a request. The tab of the editor already open matches no case, so
  // choosing it leaves requested_tab as it was.
  auto act = [&](std::size_t tab) {
    if (tab == 0) c.leave_requested = true;
    if (tab == 1 && !options) c.requested_tab = 1;
    if (tab == 2 && options) c.requested_tab = 2;
    if (tab == 3) c.requested_tab = 3;
  };
  // Taken before the tabs are drawn, because list_key_navigation below is given the focus as it
  // stood at that moment.
  const std::optional<ui::WidgetId> focused_before = ui::focused_widget(ui.context());
  std::array<ui::Response, 4> responses{};
  for (std::size_t i = 0; i < kTabs.size(); ++i) {
    const ui::Response tab = frontend_controls::original_toggle_button_id(
        ui, at(c.page_origin, kTabs[i].rect), "scheme-tab", kTabs[i].text, std::string(kTabs[i].text), enabled[i],
        pressed[i]);
    (void)scheme_navigation::track_control_focus(tab, storage.state.focus_memory);
    hints::original_string_hint(c.desk.tables, ui, tab, kTabs[i].hint);
    // Recorded apart from act, so the caller can learn of an activation even when the open
    // editor's own tab makes no request.
    if (frontend_controls::is_activated(ui, tab)) c.tab_activated = true;
    if (tab.clicked && enabled[i]) act(i);
    responses[i] = tab;
  }
  // A keyboard move onto a tab acts like a click on it. The index is checked against the table
  // before it is used for enabled, and a move onto a disabled tab is dropped.
  if (const std::optional<std::size_t> moved = lists::list_key_navigation(ui, responses, true, focused_before);
      moved && *moved < kTabs.size() && enabled[*moved]) {
    c.tab_activated = true;
    act(*moved);
  }
  // The list node and the pressed states refer to the tabs' responses, so they come after the loop
  // that fills all four.
  frontend_controls::accessible_list_node(ui, std::string(kSchemeEditorPages), responses, false);
  for (std::size_t i = 0; i < kTabs.size(); ++i)
    frontend_controls::accessible_toggled(ui.context(), responses[i].id, pressed[i], true);
}

// Draws the bordered, scrolling area of the options editor. The border is found by its position in
// the template's control list, the scrolling area by its control id.
void options_content(SchemeFrameContext& c, ui::Ui& ui, DialogGeometry& geometry, bool free) {
  ses::SchemeStorageDesk& storage = c.desk.storage;
  const Rect border = rect_by_index(geometry, 5, DialogUnitsRect{42, 7, 405, 158});
  // This bevel is drawn one point inside the border's rectangle, while the next one lies one point
  // outside the scrolling area, so the content clipped to that area does not cover it.
  frontend_controls::paint_bevel(ui.painter(), Rect{{border.min.x + 1.0F, border.min.y + 1.0F}, {border.max.x - 1.0F, border.max.y - 1.0F}},
                                 true, std::nullopt);
  const Rect area = dialog_geometry::template_control_rect(geometry, 2071, DialogUnitsRect{9, 9, 401, 154});
  frontend_controls::paint_bevel(ui.painter(), Rect{{area.min.x - 1.0F, area.min.y - 1.0F}, {area.max.x + 1.0F, area.max.y + 1.0F}},
                                 true, kLightGrey);
  // A snapshot of the focusable widgets before the content is drawn. register_added_tab_stops gets
  // it afterwards to tell which ones the options page added, and files them under control 2071.
  const std::vector<ui::WidgetId> before = ui::focus_candidates(ui.context());
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(ui.id(), "original-options-scroll");
  builder.max_rect = area;
  ui::Ui region = ui::ui_new_child(ui, builder);
  // Without this clip, rows scrolled past the edge could paint over the border and the preset row.
  ui::ui_set_clip_rect(region, area);
  ui::ScrollArea scroll;
  scroll.id_salt = ui::widget_id_from_key("original-options-scroll").value;
  scroll.max_height = area.height();
  scroll.max_width = area.width();
  scroll.auto_shrink_x = false;
  scroll.bar_thickness = 8.0F;
  (void)ui::scroll_area_show(region, scroll, [&](ui::Ui& content) {
    // The return leaves only the lambda, so the scroll area and the tab stops are still completed
    // when no document is open.
    if (!storage.documents.options) {
      (void)ui::ui_label(content, std::string(kChooseSchemeToBegin));
      return;
    }
    scheme_frontend_options::OriginalOptionsDesk options{storage.documents.options, storage.status, c.desk.templates,
                                                         c.desk.tables,             free,           storage.state.focus_memory};
    scheme_frontend_options::original_options_page(options, content);
  });
  dialog_geometry::register_added_tab_stops(geometry, ui.context(), 2071, before);
}

void status_line(SchemeFrameContext& c, ui::Ui& ui) {
  ses::SchemeStorageDesk& storage = c.desk.storage;
  // Having no document counts as passing, so an empty editor shows the inviting text and not the
  // one for a scheme outside the profile.
  bool passing = true;
  if (c.kind == SchemeKind::Options) {
    if (storage.documents.options) passing = scheme_editor::check_option_draft(*storage.documents.options).has_value();
  } else if (storage.documents.weapons != nullptr) {
    // The projection's result is thrown away; only whether it succeeds matters here.
    passing = formats::project_weapon_scheme(storage.documents.weapons->working).has_value();
  }
  // A status text in storage has priority. The check's outcome is shown only when that text is
  // empty, so a failing scheme can be hidden behind a message for as long as the message stays.
  std::string text = ses::scheme_status_shown(storage);
  if (text.empty()) {
    text = std::string(!passing ? kOutsideProfile : c.kind == SchemeKind::Options ? kEditGameOptions : kEditWeaponOptions);
  }
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(ui.id(), "original-option-status");
  builder.max_rect = at(c.page_origin, Rect{{119.0F, 376.0F}, {606.0F, 422.0F}});
  ui::Ui strip = ui::ui_new_child(ui, builder);
  (void)hints::original_status_help(strip, std::move(text));
}

}  // namespace

// Gives the rectangle of one control of the preset row to callers that have no geometry at hand.
// Each call builds the geometry again, including the copy of the template.
Rect scheme_frame_control_rect(const frontend_menu::DialogTemplates* templates, Vec2 page_origin, SchemeKind kind,
                               std::size_t index) {
  const DialogGeometry geometry = frame_geometry(templates, page_origin, kind);
  // Indexes past the row are clamped to the last control, so 7 gives the rectangle of the Delete
  // button.
  const ControlRow& row = kPresetControls[kind == SchemeKind::Weapons ? 1 : 0][std::min<std::size_t>(index, 4)];
  Rect rect = dialog_geometry::template_control_rect(geometry, row.id, row.rect);
  // The drop-down keeps its top edge but gets a fixed height of 23 points: a top at 300 ends at
  // 323, whatever height the template states.
  if (index == 1) rect.max.y = rect.min.y + 23.0F;
  return rect;
}

// Finds the saved scheme whose bytes equal the working document. There is no stored link between
// the two, so any edit that changes the bytes drops the name, and undoing it brings the name back.
std::optional<std::string> preset_scheme_name(const ses::SchemeStorageDesk& storage, SchemeKind kind) {
  const std::optional<std::vector<std::uint8_t>> working = scheme_editor::scheme_working_bytes(storage.documents, kind);
  if (!working) return std::nullopt;
  const std::vector<scheme_library::SchemeRecord> saved = saved_of_kind(storage.state, kind);
  // Several saved schemes may hold equal bytes, so the last chosen one is tried first. It counts
  // only if its kind and bytes still fit and the library still has a record with that name and
  // those bytes; a removed scheme therefore cannot lend its name.
  if (const auto& chosen = storage.state.user_scheme_selection;
      chosen && chosen->kind() == kind && chosen->payload == *working &&
      std::ranges::any_of(saved, [&](const auto& r) { return r.name == chosen->name && r.payload == *working; }))
    return chosen->name;
  // With no valid selection the first equal record in library order gives the name.
  for (const scheme_library::SchemeRecord& record : saved)
    if (record.payload == *working) return record.name;
  return std::nullopt;
}

// Draws the preset row and carries out its actions. The saved list, the preset name and the
// presence of a document are read once at the top, so after a choice in the drop-down the buttons
// still use the earlier values until the next frame.
void scheme_preset_controls(SchemeFrameContext& c, ui::Ui& ui, DialogGeometry& geometry) {
  ses::SchemeStorageDesk& storage = c.desk.storage;
  ses::SchemeEditorState& state = storage.state;
  const bool weapons = c.kind == SchemeKind::Weapons;
  const bool idle = !storage.busy;
  const bool frame_enabled = ui.enabled();
  const auto& rows = kPresetControls[weapons ? 1 : 0];
  auto rect = [&](std::size_t index) { return scheme_frame_control_rect(c.desk.templates, c.page_origin, c.kind, index); };
  const std::vector<scheme_library::SchemeRecord> saved = saved_of_kind(state, c.kind);
  std::vector<std::string> supplied;
  // The callback is optional; without it the drop-down offers saved schemes alone.
  if (c.desk.supplied) {
    const scheme_navigation::SchemeFileLists& lists = c.desk.supplied(c.desk.game_data.get());
    supplied = weapons ? lists.weapons : lists.options;
  }
  const std::optional<std::string> preset = preset_scheme_name(storage, c.kind);
  const std::string label(weapons ? "Weapon scheme" : "Options scheme");
  const bool has_document = scheme_editor::has_scheme_document(storage.documents, c.kind);

  (void)frontend_controls::original_label_str(ui, rect(0), label);

  {
    ui::UiBuilder builder;
    builder.id = ui::widget_id_with_key(ui.id(), "original-scheme-presets");
    builder.max_rect = rect(1);
    ui::Ui area = ui::ui_new_child(ui, builder);
    // The drop-down has no enabled parameter, so its child area is disabled instead. The three
    // buttons get their state as an argument.
    area.set_enabled(frame_enabled && idle);
    const bool edited = scheme_editor::scheme_has_unapplied_edits(storage.documents, c.kind);
    const SchemePopupRows popup{.kind = c.kind, .preset_name = preset, .saved = saved, .supplied = supplied, .unapplied_edits = edited};
    const SchemePopupChoice choice = saved_and_supplied_schemes_popup(area, rect(1), popup);
    const SchemePopupServices services{.game_data = c.desk.game_data,
                                       .request_frontend_sound = c.desk.request_frontend_sound,
                                       .setup_fingerprint = c.desk.setup_fingerprint};
    // The choice holds an index into saved, so the same vector that filled the rows must be passed
    // on here.
    apply_scheme_popup_choice(storage, services, c.kind, saved, choice);
    // The accessible node gets the label of the row as its name and the scheme as its value, so
    // the two can be read apart. The value is the preset read before the choice was applied.
    ui::update_widget_node(ui.context(), choice.anchor.id, [&](ui::AccessNode& node) {
      node.label = label;
      node.value = preset.value_or(std::string(kCustomScheme));
    });
    describe_control(area, choice.anchor, c.desk.tables, rows[1].id);
    (void)scheme_navigation::track_control_focus(choice.anchor, state.focus_memory);
    dialog_geometry::register_tab_stop(geometry, rows[1].id, choice.anchor);
  }

  const bool save_enabled = idle && has_document;
  const ui::Response save_as = frontend_controls::original_push_button(ui, rect(2), "original-scheme-save-as", "Save as\u2026",
                                                                       save_enabled, state.save_as_focus_return);
  (void)scheme_navigation::track_control_focus(save_as, state.focus_memory);
  describe_control(ui, save_as, c.desk.tables, rows[2].id);
  dialog_geometry::register_tab_stop(geometry, rows[2].id, save_as);
  // The click just raises a flag; nothing is saved here.
  if (save_as.clicked && save_enabled) state.save_as_open = true;
  // The wish to get focus back is kept while the row is disabled or busy, and dropped after the
  // first frame in which the row could take it. Clearing it earlier would lose the focus.
  if (frame_enabled && idle) state.save_as_focus_return = false;

  // The options' default needs nothing from storage, whereas the weapons' default exists only once
  // its image is there.
  const bool default_enabled = idle && (!weapons || storage.default_weapon_image.has_value());
  const ui::Response defaults =
      frontend_controls::original_push_button(ui, rect(3), "original-scheme-default", "Default", default_enabled, false);
  (void)scheme_navigation::track_control_focus(defaults, state.focus_memory);
  describe_control(ui, defaults, c.desk.tables, rows[3].id);
  if (weapons && !default_enabled)
    ui::update_widget_node(ui.context(), defaults.id,
                           [&](ui::AccessNode& node) { node.description = std::string(kNoWeaponDefaultsYet); });
  dialog_geometry::register_tab_stop(geometry, rows[3].id, defaults);
  if (defaults.clicked && default_enabled) {
    // On failure the error text is moved into the status line; on success a fixed text is shown.
    auto restored = ses::restore_default_scheme(storage, c.kind);
    storage.status.show(restored ? std::string(kDefaultsSelected) : std::move(restored).error());
  }

  // Delete needs a preset name, so an edited or unsaved scheme cannot be deleted from here.
  const bool delete_enabled = idle && state.scheme_library_loaded && preset.has_value();
  const ui::Response remove = frontend_controls::original_push_button(ui, rect(4), "original-scheme-delete", "Delete\u2026",
                                                                      delete_enabled, state.delete_focus_return);
  (void)scheme_navigation::track_control_focus(remove, state.focus_memory);
  describe_control(ui, remove, c.desk.tables, rows[4].id);
  dialog_geometry::register_tab_stop(geometry, rows[4].id, remove);
  // Keeps the name to be deleted; the library is not touched at this point.
  if (remove.clicked && delete_enabled) state.delete_choice = preset;
  if (frame_enabled && idle && state.delete_focus_return) {
    state.delete_focus_return = false;
    // With no preset name left, the Delete button is disabled and cannot hold the focus, so the
    // request is handed on to tools_focus_return.
    if (!preset) state.tools_focus_return = true;
  }
}

void scheme_editor_pages(SchemeFrameContext& c, ui::Ui& ui) {
  ses::SchemeStorageDesk& storage = c.desk.storage;
  // Must come before free is computed, because free reads the enabled state of this ui.
  if (c.page_disabled) ui.set_enabled(false);
  // One reading of busy and enabled for the tabs, Back and the content, so these cannot disagree
  // within a frame.
  const bool free = !storage.busy && ui.enabled();

  // The backdrop and the panel.
  if (c.desk.bitmaps != nullptr) {
    if (const auto found = c.desk.bitmaps->find(dialog_geometry::kBackdropBitmapId); found != c.desk.bitmaps->end())
      (void)ui::painter_image(ui.painter(), found->second.id(), at(c.page_origin, Rect{{0.0F, -23.0F}, {638.0F, 431.0F}}),
                              kWholeUv, kWhite);
  }
  // Without a bitmap map this iterator belongs to no container and must not be compared; the
  // pointer test in the condition below comes first for that reason.
  const dialog_geometry::FrontendBitmaps::const_iterator panel =
      c.desk.bitmaps != nullptr ? c.desk.bitmaps->find(kPanelBitmap) : dialog_geometry::FrontendBitmaps::const_iterator{};
  if (c.desk.bitmaps != nullptr && panel != c.desk.bitmaps->end()) {
    (void)ui::painter_image(ui.painter(), panel->second.id(), at(c.page_origin, Rect{{3.0F, 5.0F}, {633.0F, 365.0F}}),
                            kWholeUv, kWhite);
  } else {
    // The plain panel starts 20 points lower than the bitmap, at 25 instead of 5, which leaves the
    // tab strip outside it.
    frontend_controls::paint_bevel(ui.painter(), at(c.page_origin, Rect{{3.0F, 25.0F}, {633.0F, 365.0F}}), false, kLightGrey);
  }

  tabs(c, ui, free);
  // Three bitmap numbers packed into one value, 16 bits each: 451 in the lowest bits, 452 from bit
  // 16 and 451 again from bit 32.
  const std::uint64_t back_bitmaps = std::uint64_t{451} | (std::uint64_t{452} << 16) | (std::uint64_t{451} << 32);
  // The image button takes a map by reference, so an empty one stands in when the desk has none.
  static const dialog_geometry::FrontendBitmaps kNoBitmaps;
  const Rect back_rect = at(c.page_origin, Rect{{554.0F, 0.0F}, {634.0F, 25.0F}});
  const ui::Response back = frontend_controls::original_image_button(
      ui, c.desk.bitmaps != nullptr ? *c.desk.bitmaps : kNoBitmaps, back_rect, back_rect, back_bitmaps, "Back", free, false);
  (void)scheme_navigation::track_control_focus(back, storage.state.focus_memory);
  if (back.clicked && free) c.leave_requested = true;

  DialogGeometry geometry = frame_geometry(c.desk.templates, c.page_origin, c.kind);
  // Points into the geometry's own copy of the template, so the geometry must keep that copy until
  // the last use of the fonts below.
  const frontend_menu::DialogTemplate* dialog = geometry.dialog_template ? &*geometry.dialog_template : nullptr;
  font_roles::apply_template_fonts(ui, dialog != nullptr && dialog->font ? &*dialog->font : nullptr);
  frontend_controls::apply_original_visuals(ui);
  if (c.kind == SchemeKind::Options) {
    options_content(c, ui, geometry, free);
  } else {
    scheme_frontend_weapons::WeaponListDesk list{c.desk.templates, c.desk.tables, storage.state.focus_memory,
                                                 free,             storage.status, storage.documents.weapons.get(),
                                                 storage.documents.selected_row, c.desk.high_contrast};
    scheme_frontend_weapons::original_weapon_list_page(list, ui, geometry);
  }
  // Fonts and visuals are set a second time because the content page drew on this same ui; the
  // preset row then does not depend on the style it left behind.
  font_roles::apply_template_fonts(ui, dialog != nullptr && dialog->font ? &*dialog->font : nullptr);
  frontend_controls::apply_original_visuals(ui);
  scheme_preset_controls(c, ui, geometry);
  // Runs after the content and the preset row have registered their stops; a control registered
  // later would miss the order.
  dialog_geometry::apply_dialog_tab_order(geometry, ui);
  status_line(c, ui);
}

}  // namespace zk::scheme_frontend
