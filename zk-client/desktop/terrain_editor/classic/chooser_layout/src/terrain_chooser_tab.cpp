// The Select landscape tab: the automatic loads, the named terrain controls, the five cards, the
// code, invert, theme, water and type controls, the browser actions and the variation refresh.
#include "zk/terrain_frontend_chooser/terrain_chooser_tab.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/chooser/chooser_import.h"
#include "zk/data_source/data_source_state.h"
#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/dialog_geometry/text_paint.h"
#include "zk/font_roles/font_roles.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/original_buttons.h"
#include "zk/frontend_controls/original_text.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/hints/accessible_text.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/shell/terrain_desktop.h"
#include "zk/terrain/terrain_code.h"
#include "zk/terrain_document/terrain_document.h"
#include "zk/terrain_editor/terrain_choice_popups.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor/terrain_family.h"
#include "zk/terrain_editor/terrain_resource_choices.h"
#include "zk/terrain_editor/terrain_themes.h"
#include "zk/terrain_editor_family/chooser_previews.h"
#include "zk/terrain_editor_family/family_restore_jobs.h"
#include "zk/terrain_editor_family_types/family_types.h"
#include "zk/terrain_editor_jobs/preparation_jobs.h"
#include "zk/terrain_editor_jobs/terrain_desktop.h"
#include "zk/terrain_editor_jobs/terrain_import.h"
#include "zk/terrain_editor_library/named_library.h"
#include "zk/terrain_editor_live/live_editor.h"
#include "zk/terrain_editor_refresh/family_refresh.h"
#include "zk/terrain_editor_storage/user_terrain_file.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"

namespace zk::terrain_frontend_chooser {
namespace {

using dialog_geometry::DialogGeometry;
using dialog_geometry::DialogUnitsRect;
using terrain_editor::TerrainEditorState;
using terrain_editor::TerrainFamily;
using ui::Rect;
using ui::Vec2;

// Draws one frame of the landscape chooser at the places given by a dialog template and turns
// clicks into jobs or edits of the editor's fields. terrain_chooser_tab does this inside one
// edit_terrain_editor call and hands a Frame, with the state, geometry and busy flag, to a helper
// for each group of controls. Clicks on cards and browser actions are collected while drawing and
// carried out at the end; the other controls act at once. refresh_terrain_variations builds its
// job from copies, so a refusal leaves the family as it was.
constexpr ui::Color32 kCardFace = ui::Color32::rgba(245, 245, 245, 255);
constexpr ui::Color32 kCardText = ui::Color32::rgba(0, 0, 0, 255);
constexpr ui::Color32 kUntinted = ui::Color32::rgba(255, 255, 255, 255);
constexpr Rect kWholeUv{{0.0F, 0.0F}, {1.0F, 1.0F}};
constexpr float kCardInset = 6.0F;
constexpr float kClosedBoxHeight = 23.0F;

// The cards in their drawing order: the choice, its control and its default place.
struct CardPlace {
  // The position in family.cards, which differs from the place in the drawing order.
  std::size_t index;
  std::uint32_t control;
  DialogUnitsRect rect;
};
// When several cards are clicked in one frame the later entry wins. Index 0 is the centre, drawn
// third in the larger middle box. Names count from 1, so the first card drawn, index 1, is called
// "Choose original terrain 2".
constexpr std::array<CardPlace, terrain_editor::kFamilyCards> kCards{{
    {1, 1018, {13, 7, 120, 44}},
    {4, 1012, {187, 7, 120, 44}},
    {0, 1033, {85, 61, 150, 55}},
    {3, 1016, {13, 126, 120, 44}},
    {2, 1014, {187, 127, 120, 44}},
}};

constexpr std::uint32_t kCurrentTerrainLabel = 1025;
constexpr std::uint32_t kNamedChoice = 1022;
constexpr std::uint32_t kSaveAs = 1023;
constexpr std::uint32_t kDelete = 1024;
constexpr std::uint32_t kTerrainCode = 1030;
constexpr std::uint32_t kInvert = 1057;
constexpr std::uint32_t kChooseLabel = 1000;
constexpr std::uint32_t kThemeCaption = 1028;
constexpr std::uint32_t kThemeChoice = 1019;
constexpr std::uint32_t kWaterCaption = 1027;
constexpr std::uint32_t kWaterChoice = 1020;
constexpr std::uint32_t kTypeLabel = 1029;
constexpr std::uint32_t kTypeChoice = 1021;
constexpr std::uint32_t kGenerate = 1031;
constexpr std::uint32_t kEditDrawing = 1032;
constexpr std::uint32_t kPreview = 1034;

constexpr std::string_view kBrowserActionKey = "original-terrain-browser-action";
constexpr std::string_view kLevelArchive = "Level.dir";
constexpr std::string_view kStartingKind = "Original starting landscape.";
constexpr std::string_view kSavedKind = "Saved landscape choice.";
constexpr std::string_view kNoNameText = "No original landscape name was supplied.";
constexpr std::string_view kUnavailableNameText =
    "Original landscape name is unavailable in this display encoding.";
constexpr std::string_view kNoThumbnailNote =
    " Thumbnail unavailable; the checked landscape choice is retained.";
constexpr std::string_view kOtherFolderNote =
    " These choices belong to another data folder. Reload landscapes first.";
constexpr std::string_view kFinishingNote = " Another terrain or data operation is finishing.";

// The variations a refresh redraws, in the order their clock readings are taken.
constexpr std::array<std::size_t, 4> kRedrawOrder{1, 4, 3, 2};

// One frame's texts and services.
struct Texts {
  // Held by reference, so the resources have to outlive the frame that uses them.
  const TerrainChooserResources& resources;
  [[nodiscard]] std::string text_or(std::uint16_t id, std::string_view fallback) const {
    if (resources.strings == nullptr) return std::string(fallback);
    return terrain_editor::frontend_text_or(*resources.strings, id, fallback);
  }
  // An empty entry counts as a missing one, so a control gets either a real help text or none.
  [[nodiscard]] std::optional<std::string> help(std::uint16_t id) const {
    if (resources.strings == nullptr) return std::nullopt;
    std::optional<std::string> text = hints::original_string(*resources.strings, id);
    if (text && text->empty()) text.reset();
    return text;
  }
  void cue(std::uint8_t number) const {
    if (resources.frontend_sound) resources.frontend_sound(number);
  }
};

// Values other than 1 and 2 draw a random landscape, so 0 and 3 are treated alike.
[[nodiscard]] terrain::LandscapeMode landscape_mode(std::uint8_t preference) {
  switch (preference) {
    case 1:
      return terrain::LandscapeMode::Open;
    case 2:
      return terrain::LandscapeMode::Cavern;
    default:
      return terrain::LandscapeMode::Random;
  }
}

// Empty text passes this test, so a caller that needs a name has to check for emptiness first.
[[nodiscard]] bool printable_ascii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte <= 0x7E;
  });
}

// A drop-down's rectangle in a template also covers its opened list. The named terrains' fallback,
// for instance, is 66 dialog units high, so only the corner and the width are kept and the closed
// box gets its own height.
[[nodiscard]] Rect closed_box(const Rect& rect) {
  return Rect::from_min_size(rect.min, {rect.width(), kClosedBoxHeight});
}

// The child has its own id and disabled flag, so a whole control can be switched off without
// touching its neighbours. The visuals are set on the child after it is created.
[[nodiscard]] ui::Ui region_at(ui::Ui& ui, ui::WidgetId id, const Rect& rect, bool disabled) {
  ui::UiBuilder builder;
  builder.id = id;
  builder.max_rect = rect;
  builder.disabled = disabled;
  ui::Ui child = ui::ui_new_child(ui, builder);
  frontend_controls::apply_original_visuals(child);
  return child;
}

// Everything one frame of the tab works with.
struct Frame {
  shell::DesktopState& desktop;
  // The editor being edited by the enclosing edit_terrain_editor call; the Frame must not be kept
  // beyond that call.
  TerrainEditorState& editor;
  const TerrainChooserResources& resources;
  Texts texts;
  // Empty at first. Step 3 fills in the template and the origin, so control() gives useful places
  // only after that step. It also gathers the tab stops that apply_dialog_tab_order needs at the
  // end of the frame.
  DialogGeometry geometry;
  Vec2 origin;
  // Read when the frame starts and again after each automatic load, so controls drawn later in
  // that frame are disabled at once. A job started by a click on a control does not change it
  // until the next frame.
  bool busy = false;

  [[nodiscard]] Rect control(std::uint32_t id, const DialogUnitsRect& fallback) const {
    return dialog_geometry::template_control_rect(geometry, id, fallback);
  }
  // Each job start gets a fresh view of the desktop, with this tab's sound function put in place
  // of the one the shell supplies.
  [[nodiscard]] terrain_editor_jobs::TerrainDesktop view() {
    terrain_editor_jobs::TerrainDesktop desk = shell::terrain_desktop_of(desktop);
    desk.frontend_sound = resources.frontend_sound;
    return desk;
  }
  // Draws the button and files its response under the control id in one step, since a button that
  // is not registered would be unknown to the template's tab order. Disabled buttons are
  // registered too.
  [[nodiscard]] ui::Response push(ui::Ui& ui, std::uint32_t id, const DialogUnitsRect& fallback,
                                  std::string_view key, std::string caption, bool enabled,
                                  bool claim_focus = false) {
    const ui::Response response = frontend_controls::original_push_button(
        ui, control(id, fallback), key, std::move(caption), enabled, claim_focus);
    dialog_geometry::register_tab_stop(geometry, id, response);
    return response;
  }
};

// Steps 4 to 7: "Current terrain:", its drop-down, "Save As..." and "Delete".
void named_terrain_controls(Frame& f, ui::Ui& ui) {
  TerrainEditorState& editor = f.editor;
  terrain_editor::NamedTerrainLibrary& library = editor.named_library;
  // Picking, saving and deleting share this condition: no data job, no terrain job, and a library
  // that has finished loading.
  const bool library_condition = !f.busy && editor.terrain_job.none() && library.loaded;
  (void)frontend_controls::original_text_owned(ui, f.control(kCurrentTerrainLabel, {14, 182, 63, 8}),
                                               f.texts.text_or(726, "Current terrain:"));
  std::vector<std::string> names;
  names.reserve(library.entries.size());
  for (const terrain::LibraryEntry& entry : library.entries) names.push_back(entry.name);
  {
    const Rect anchor = closed_box(f.control(kNamedChoice, {82, 179, 133, 66}));
    ui::Ui region = region_at(ui, ui::widget_id_with_key(ui.id(), "original-saved-terrain"), anchor, false);
    // The popup returns no response for its box, so the widgets it adds are found by comparing the
    // focusable widgets before and after it is drawn. The same method serves the theme, water and
    // type drop-downs.
    const std::vector<ui::WidgetId> before = ui::focus_candidates(ui.context());
    // The popup edits a copy. Only a name that differs from the present selection starts a load,
    // so picking the selected terrain again does nothing.
    std::optional<std::string> chosen = library.selected_name;
    terrain_editor::saved_terrain_choice_popup(region, anchor, library_condition ? 1 : 0, names, chosen);
    dialog_geometry::register_added_tab_stops(f.geometry, ui.context(), kNamedChoice, before);
    if (library_condition && chosen && chosen != library.selected_name) {
      // The selection is stored before the load starts, so the Delete button further down already
      // acts on the new name in this frame.
      library.selected_name = chosen;
      library.current_name = *chosen;
      terrain_editor_jobs::TerrainDesktop view = f.view();
      terrain_editor_library::start_named_terrain_library_load(view, f.desktop.user_folder(), chosen);
      f.texts.cue(kNamedChoiceCue);
    }
  }
  const bool save_enabled = editor.document.current.has_value() && library_condition;
  // The focus request is honoured only while the button is enabled, and is cleared only then. A
  // request made during a running job therefore waits until the button can take the focus.
  const ui::Response save =
      f.push(ui, kSaveAs, {222, 178, 90, 14}, "original-terrain-save-as1023",
             f.texts.text_or(724, "Save As..."), save_enabled, save_enabled && library.focus_save_control);
  if (save_enabled) library.focus_save_control = false;
  if (save.clicked && save_enabled) {
    terrain_editor_jobs::TerrainDesktop view = f.view();
    terrain_editor_storage::commit_terrain_drafts(
        view, shell::terrain_storage_services(f.desktop),
        terrain_editor_storage::TerrainStorageAction::BeginNameEntry);
    f.texts.cue(kChooserCue);
  }
  const bool delete_enabled = library.selected_name.has_value() && library_condition;
  const ui::Response remove = f.push(ui, kDelete, {317, 178, 92, 14}, "original-terrain-delete1024",
                                     f.texts.text_or(725, "Delete"), delete_enabled);
  if (remove.clicked && delete_enabled) {
    terrain_editor_jobs::TerrainDesktop view = f.view();
    terrain_editor_library::request_named_terrain_delete(view);
  }
}

// Step 10: one card; true when it was clicked.
bool card(Frame& f, ui::Ui& ui, const CardPlace& place, bool same_folder) {
  // The family is read without a test, so a card may be drawn only once the tab has made sure that
  // one is loaded.
  const TerrainFamily& family = *f.editor.terrain_family;
  const Rect rect = f.control(place.control, place.rect);
  frontend_controls::paint_bevel(ui.painter(), rect, true, kCardFace);
  // The inset leaves a 6 point border on each side, so the picture does not cover the bevel
  // painted just before.
  const Rect inner{{rect.min.x + kCardInset, rect.min.y + kCardInset},
                   {rect.max.x - kCardInset, rect.max.y - kCardInset}};
  const std::string description = chooser_card_description(family, place.index, same_folder, f.busy);
  // The region is disabled while a job runs or when the family comes from another folder. That
  // reaches the response as interactive being false, which the return value tests again, so a card
  // that cannot be used never counts as clicked.
  ui::Ui region = region_at(
      ui,
      ui::widget_id_with_key_u32(ui.id(), "original-terrain-choice", static_cast<std::uint32_t>(place.index)),
      rect, f.busy || !same_folder);
  const ui::Response response =
      ui::ui_interact(region, rect, ui::widget_id_with_key(region.id(), "choice"), ui::kSenseClickFocusable);
  ui::describe_widget_node(
      ui.context(), response.id, rect,
      ui::ControlInfo{.label = fmt::format("Choose original terrain {}", place.index + 1),
                      .enabled = response.interactive,
                      .kind = ui::kKindButton});
  // The longer description is set on the node after its name and kind, so the card stays a button
  // with a short name and carries its details separately.
  ui::update_widget_node(ui.context(), response.id,
                         [&](ui::AccessNode& node) { node.description = description; });
  if (const std::optional<ui::TextureHandle>& thumbnail = family.thumbnails[place.index]) {
    (void)ui::painter_image(region.painter(), thumbnail->id(), inner, kWholeUv, kUntinted);
  } else {
    (void)dialog_geometry::paint_text(region.painter(), inner.center(), dialog_geometry::kAlignCentre,
                                      fmt::format("Landscape {}", place.index + 1),
                                      frontend_controls::style_font(region), kCardText);
  }
  // The focus cue is painted after the picture so that the picture cannot hide it.
  frontend_controls::paint_contrast_focus_cue(region, response);
  return response.clicked && response.interactive;
}

// Step 14: the theme and water drop-downs and the resources they change.
void theme_and_water(Frame& f, ui::Ui& ui, bool enabled) {
  TerrainEditorState& editor = f.editor;
  const assets::AssetStore* store = f.desktop.data().asset_store().get();
  // The listing follows the setting for additional themes, whereas the draw in
  // refresh_terrain_variations starts from a fuller list and tests for hidden names itself.
  const std::vector<std::string> themes =
      terrain_editor::list_terrain_themes(store, f.desktop.data().derived().additional_themes_shown);
  const std::vector<std::string> waters = terrain_editor::list_water_folders(store);
  terrain_editor::ThemeColourTable colours;
  for (const auto& [folder, rgb] : f.desktop.data().artwork().theme_colours)
    colours.emplace(folder, ui::Color32::rgba(rgb[0], rgb[1], rgb[2], 255));
  // The captions need a table to look in, so missing strings become this empty one. It is
  // referenced below and has to live as long as the function.
  const frontend_menu::FrontendStringTables empty;
  const frontend_menu::FrontendStringTables& strings = f.resources.strings ? *f.resources.strings : empty;
  (void)frontend_controls::original_styled_text(
      ui, f.control(kThemeCaption, {328, 9, 63, 8}),
      terrain_editor::terrain_family_caption(strings, terrain_editor::kThemeResource));
  (void)frontend_controls::original_styled_text(
      ui, f.control(kWaterCaption, {328, 37, 63, 8}),
      terrain_editor::terrain_family_caption(strings, terrain_editor::kWaterResource));
  // Theme comes first and water second, in the same order as the fields of values.
  const Rect controls[2] = {closed_box(f.control(kThemeChoice, {328, 19, 82, 82})),
                            closed_box(f.control(kWaterChoice, {328, 46, 82, 68}))};
  // The drop-downs change these copies; the drafts are written only when something changed and the
  // controls are enabled.
  terrain_editor::TerrainResourceValues values{editor.request_draft.theme, editor.request_draft.water};
  const std::vector<ui::WidgetId> before = ui::focus_candidates(ui.context());
  const bool changed =
      terrain_editor::terrain_family_dropdowns(ui, controls, values, themes, waters, colours, enabled);
  // Both drop-downs are registered under the theme's control id, so the water box takes its turn
  // next to the theme box in the keyboard order.
  dialog_geometry::register_added_tab_stops(f.geometry, ui.context(), kThemeChoice, before);
  if (!changed || !enabled) return;
  // The drafts have to be stored before the apply call, which receives nothing but the view and so
  // finds the new names in the editor. A refusal becomes the status text, and nothing here puts
  // the old names back.
  editor.request_draft.theme = std::move(values.theme_folder);
  editor.request_draft.water = std::move(values.water_folder);
  terrain_editor_jobs::TerrainDesktop view = f.view();
  if (std::expected<void, std::string> applied = terrain_editor_live::apply_terrain_resources(view); !applied)
    editor.editor_status = std::move(applied.error());
}

// Step 15: the family's landscape type.
void landscape_type(Frame& f, ui::Ui& ui, bool enabled) {
  (void)frontend_controls::original_text_owned(ui, f.control(kTypeLabel, {328, 64, 63, 8}),
                                               f.texts.text_or(729, "Landscape type"));
  const Rect anchor = closed_box(f.control(kTypeChoice, {328, 73, 82, 49}));
  // The first card's preference stands for the whole family; 1 is the value used when there is
  // none.
  const std::uint8_t before_value =
      f.editor.terrain_family ? f.editor.terrain_family->cards[0].preference : std::uint8_t{1};
  std::uint8_t value = before_value;
  ui::Ui region = region_at(ui, ui::widget_id_with_key(ui.id(), "terrain-family-type"), anchor, false);
  const std::vector<ui::WidgetId> before = ui::focus_candidates(ui.context());
  terrain_editor::terrain_family_type_popup(region, anchor, f.desktop.data_job_slot(), enabled ? 1 : 0,
                                            value);
  dialog_geometry::register_added_tab_stops(f.geometry, ui.context(), kTypeChoice, before);
  // The new value goes to apply_family_type and is not written into the family here, so after a
  // refusal the box can show the old type again in the next frame.
  if (value == before_value || !enabled) return;
  terrain_editor_jobs::TerrainDesktop view = f.view();
  if (std::expected<void, std::string> applied =
          terrain_editor_family_types::apply_family_type(view, &ui.context(), value);
      !applied)
    f.editor.editor_status = std::move(applied.error());
}

// Step 17: the four browser actions; the number of the last one clicked.
std::optional<std::uint8_t> browser_actions(Frame& f, ui::Ui& ui) {
  // The number serves twice: it makes the widget id different under the shared key, and it selects
  // the case in run_action. A help number of 0 means that the button has no help text.
  struct Action {
    std::uint8_t number;
    std::uint32_t control;
    DialogUnitsRect rect;
    std::uint16_t text;
    std::string_view fallback;
    std::uint16_t help;
  };
  static constexpr std::array<Action, 3> kTemplateActions{{
      {1, kGenerate, {328, 116, 82, 14}, 721, "Generate", 0},
      {2, kPreview, {328, 154, 82, 14}, 723, "Preview", 610},
      {3, kEditDrawing, {328, 135, 82, 14}, 722, "Edit drawing", 609},
  }};
  // A later click in the same frame replaces an earlier one, so at most one action is carried out:
  // with Generate and Preview both clicked, 2 is returned.
  std::optional<std::uint8_t> clicked;
  const bool enabled = !f.busy;
  for (const Action& action : kTemplateActions) {
    const Rect rect = f.control(action.control, action.rect);
    frontend_controls::ButtonOptions options;
    options.font = frontend_controls::style_font(ui);
    options.enabled = enabled;
    options.rect = rect;
    options.text = f.texts.text_or(action.text, action.fallback);
    const ui::Response response = frontend_controls::original_button_byte(ui, rect, kBrowserActionKey,
                                                                          action.number, std::move(options));
    dialog_geometry::register_tab_stop(f.geometry, action.control, response);
    // The visible caption comes from the game's strings, but assistive tools are told what the
    // button does, so a search by accessible name has to use "Refresh variations".
    if (action.number == 1) {
      ui::update_widget_node(ui.context(), response.id,
                             [](ui::AccessNode& node) { node.label = std::string(kRefreshVariationsLabel); });
    }
    if (action.help != 0) hints::accessible_text_node(ui, response, f.texts.help(action.help));
    if (response.clicked && enabled) clicked = action.number;
  }
  // "Reload landscapes" lies below the template, 492 points right of the dialog origin and 205
  // dialog units below it.
  frontend_controls::ButtonOptions options;
  options.font = frontend_controls::style_font(ui);
  options.enabled = enabled;
  options.text = std::string(kReloadLandscapesText);
  const Rect reload =
      Rect::from_min_size({f.geometry.origin.x + 492.0F,
                           f.geometry.origin.y + static_cast<float>(dialog_geometry::dialog_units_to_points(
                                                     205, dialog_geometry::DialogAxis::Vertical))},
                          {123.0F, 23.0F});
  options.rect = reload;
  // This button has no control in the template, so it has no control id and is not registered as a
  // tab stop.
  const ui::Response response =
      frontend_controls::original_button_byte(ui, reload, kBrowserActionKey, 4, std::move(options));
  if (response.clicked && enabled) clicked = 4;
  return clicked;
}

// Carries out one browser action by the number from browser_actions; 4, the reload, is handled by
// the default case. A refused refresh puts its sentence in the status line.
void run_action(Frame& f, const ui::UiContext& context, std::uint8_t action) {
  TerrainEditorState& editor = f.editor;
  switch (action) {
    case 1: {
      terrain_editor_jobs::TerrainDesktop view = f.view();
      const FrontendClock clock =
          f.resources.clock ? f.resources.clock : FrontendClock(terrain_editor_jobs::frontend_clock_seconds);
      if (std::expected<void, std::string> refreshed = refresh_terrain_variations(
              view, &context, clock, f.desktop.data().derived().additional_themes_shown);
          !refreshed)
        editor.editor_status = std::move(refreshed.error());
      return;
    }
    case 2:
      // Closing the select tab is what leaves this page, and the other flag decides whether the
      // drawing tab or the preview is shown instead, so the two have to be set together.
      editor.drawing_tab_chosen = false;
      editor.select_tab_open = false;
      return;
    case 3:
      editor.drawing_tab_chosen = true;
      editor.select_tab_open = false;
      return;
    default: {
      terrain_editor_jobs::TerrainDesktop view = f.view();
      terrain_editor_jobs::load_original_start_library(view);
      return;
    }
  }
}

}  // namespace

bool chooser_same_folder(const std::optional<std::string>& family_folder,
                         const std::optional<std::string>& open_folder) {
  if (!family_folder && !open_folder) return true;
  if (!family_folder || !open_folder) return false;
  // The comparison works on the text alone and does not look at the disk. Doubled separators make
  // no difference, so "data//maps" equals "data/maps", but "data/../maps" and "maps" count as two
  // folders.
  return std::filesystem::path(*family_folder) == std::filesystem::path(*open_folder);
}

// Builds one sentence after another from the card's request and then adds the notes that apply. An
// index beyond the cards throws, because the card is fetched with at(); the unchecked thumbnail
// lookup further down relies on that.
std::string chooser_card_description(const TerrainFamily& family, std::size_t index, bool same_folder,
                                     bool data_operation_running) {
  const terrain_editor::TerrainFamilyCard& choice = family.cards.at(index);
  // The kind depends on the family as a whole, so the cards of one family share it.
  const std::string_view kind = family.starting_landscapes != nullptr ? kStartingKind : kSavedKind;
  std::string name;
  if (choice.label == nullptr || choice.label->empty()) {
    name = std::string(kNoNameText);
  } else if (printable_ascii(*choice.label)) {
    name = *choice.label;
  } else {
    name = std::string(kUnavailableNameText);
  }
  const terrain::TerrainRequest& request = choice.request;
  // The lowest bit of the seed is replaced by that of cavern: seed 10 with cavern 1 gives code 11,
  // and seeds 6 and 7 share one code for the same cavern value.
  const std::uint32_t code = (request.shape_seed & ~std::uint32_t{1}) | (request.cavern & 1U);
  std::string text = fmt::format(
      "{} {} Shape code {}. Roughness {}/{}. Theme: {}. Water: {}. Prepare a complete landscape for the "
      "preview; Setup changes only after Use landscape.",
      kind, name, code, request.roughness_short, request.roughness_long, request.theme, request.water);
  if (!family.thumbnails[index]) text += kNoThumbnailNote;
  // A wrong folder is mentioned in preference to a running job, since the end of the job would not
  // make the card usable.
  if (!same_folder) {
    text += kOtherFolderNote;
  } else if (data_operation_running) {
    text += kFinishingNote;
  }
  return text;
}

// Works on copies from start to finish: clock readings, refusals, four new descriptors, theme and
// water, then the request identity. The random draws form one sequence, so changing their order
// would give other landscapes for the same starting state.
std::expected<void, std::string> refresh_terrain_variations(terrain_editor_jobs::TerrainDesktop& desktop,
                                                            const ui::UiContext* context,
                                                            const FrontendClock& clock,
                                                            bool additional_themes_shown) {
  // 1. One clock reading for each variation.
  std::array<std::uint32_t, kRedrawOrder.size()> readings{};
  // The readings come before the other checks, so a failing clock is what the user hears of even
  // when a refresh would be refused anyway. A missing clock function counts as a failure too.
  for (std::uint32_t& reading : readings) {
    std::expected<std::uint32_t, std::string> now =
        clock ? clock()
              : std::expected<std::uint32_t, std::string>(std::unexpect, "The clock is unavailable.");
    if (!now) return std::unexpected(std::move(now.error()));
    reading = *now;
  }
  // 2. The refusals.
  TerrainEditorState& editor = desktop.editor;
  // A refresh is accepted only on the terrain sub-page of the setup or library editor. Elsewhere
  // it is refused with the same sentence as during a running operation.
  const bool editor_page = (desktop.page == terrain_editor_jobs::kSetupEditorPage ||
                            desktop.page == terrain_editor_jobs::kLibraryEditorPage) &&
                           desktop.sub_page == terrain_editor_jobs::kTerrainSubPage;
  if (!editor_page || terrain_editor_jobs::data_operation_running(desktop) || !editor.terrain_job.none())
    return std::unexpected(std::string(kFinishBeforeRefreshText));
  if (!editor.terrain_family) return std::unexpected(std::string(kLoadChoicesFirstText));
  const TerrainFamily& family = *editor.terrain_family;
  if (!chooser_same_folder(family.folder_stamp, desktop.data.data_folder()))
    return std::unexpected(std::string(kReloadForFolderText));
  const assets::AssetStore* store = desktop.data.asset_store().get();
  // This list is not narrowed by additional_themes_shown, so the draw below can land on a hidden
  // theme, and hidden themes count towards the two that are required.
  const std::vector<std::string> themes = terrain_editor::list_folders_with_file(store, kLevelArchive);
  const std::vector<std::string> waters = terrain_editor::list_water_folders(store);
  // With a single name there would be nothing different to draw, so both lists need at least two
  // before pick_other_name is used.
  if (themes.size() < 2 || waters.size() < 2) return std::unexpected(std::string(kTwoThemesAndWatersText));

  // 3. The four variations redrawn, each with its own reading; the centre stays.
  terrain_editor::FamilyRefreshJob job;
  // The job starts from copies of all five cards and their pictures, so the family on screen stays
  // complete while the job runs.
  job.cards = family.cards;
  job.thumbnails = terrain_editor::clone_family_thumbnails(family.thumbnails);
  job.pictures = terrain_editor::clone_family_pictures(family.pictures);
  // The stream starts from a copy of the desktop's random state. Its advanced state travels in the
  // job and is not written back here, so a refusal further down does not use up any random
  // numbers.
  terrain::FrontendRandom stream{desktop.frontend_random_state};
  for (std::size_t k = 0; k < kRedrawOrder.size(); ++k) {
    // Readings are matched by position in the redraw order and not by card number: the second
    // reading goes to card 4, the third to card 3. Index 0 is absent from the order, which is what
    // leaves the centre alone.
    terrain_editor::TerrainFamilyCard& card = job.cards[kRedrawOrder[k]];
    card.request = terrain::random_terrain_descriptor(card.request, readings[k],
                                                      landscape_mode(card.preference), stream);
    // The old name does not describe the new landscape. An empty label makes the card's
    // description say that no name was supplied.
    card.label = std::make_shared<const std::string>();
  }
  // 4. Another theme and water for the family; an additional theme only while those are shown.
  std::uint32_t state = stream.state;
  // The theme is drawn before the water, and both carry on from the state that the four
  // descriptors left behind.
  job.theme = terrain_editor_refresh::pick_other_name(themes, editor.request_draft.theme, state);
  // A hidden theme is not drawn again: the drafted theme is kept instead, so a refresh may change
  // only the water.
  if (terrain_editor::is_hidden_name(terrain_editor::last_path_component(job.theme)) &&
      !additional_themes_shown)
    job.theme = editor.request_draft.theme;
  job.water = terrain_editor_refresh::pick_other_name(waters, editor.request_draft.water, state);
  // 5. The request identity.
  if (store == nullptr) return std::unexpected(std::string(terrain_editor_jobs::kChooseOriginalDataText));
  // The identity is requested after the refusals above, so a refused refresh does not use one up.
  std::expected<terrain_document::TerrainRequestTicket, base::TextError> ticket =
      terrain_document::next_terrain_request_id(editor.document);
  if (!ticket) return std::unexpected(ticket.error().message());
  // 6. The refresh.
  job.folder_stamp = desktop.data.data_folder();
  job.asset_store = desktop.data.asset_store();
  job.request_id = ticket->identity;
  job.revision = ticket->revision;
  job.card_order.assign(std::begin(terrain_editor_refresh::kVariationRefreshOrder),
                        std::end(terrain_editor_refresh::kVariationRefreshOrder));
  // The state after the last draw goes with the job, so it can be taken over by whoever completes
  // the refresh.
  job.random_state = state;
  job.finish_with_centre = false;
  if (std::expected<void, std::string> started =
          terrain_editor_refresh::advance_family_refresh(desktop, context, std::move(job));
      !started) {
    // The ticket marked a request as outstanding. Since no job will answer it, both fields are
    // cleared, or the document would go on waiting. The job itself has been moved away and cannot
    // be used again here.
    editor.document.outstanding_request.reset();
    editor.document.code_for_request.reset();
    return started;
  }
  // The cue sounds only for a refresh that has really started.
  if (desktop.frontend_sound) desktop.frontend_sound(kChooserCue);
  return {};
}

void terrain_chooser_tab(shell::DesktopState& desktop, ui::Ui& ui, Vec2 origin,
                         const TerrainChooserResources& resources) {
  desktop.edit_terrain_editor([&](TerrainEditorState& editor) {
    // The geometry is left empty and the busy flag is read before any job can be started from this
    // frame.
    Frame f{desktop, editor, resources, Texts{resources}, {}, origin, desktop.data_job_running()};
    // 1. Missing thumbnails, a chunk at a time.
    {
      terrain_editor_jobs::TerrainDesktop view = f.view();
      terrain_editor_family::build_chooser_previews(view, ui.context());
    }
    // 2. The run's automatic family load.
    if (!editor.terrain_family && !f.busy && !editor.family_load_requested) {
      // The flag is set before the load starts and is not reset here, so a load that fails is not
      // tried again in every frame.
      editor.family_load_requested = true;
      terrain_editor_jobs::TerrainDesktop view = f.view();
      terrain_editor_family::start_terrain_family_load(view, {desktop.user_folder()});
      // If the family load is now running, the library's automatic load below is held back until a
      // later frame.
      f.busy = desktop.data_job_running();
    }
    // 3. The template's geometry and fonts, then the named library's automatic load.
    if (resources.templates != nullptr) {
      // The template is cloned into the frame. Without it the controls still appear, at the
      // fallback places passed to control().
      if (const auto found = resources.templates->find(kChooserTemplate); found != resources.templates->end())
        f.geometry.dialog_template = dialog_geometry::clone_dialog_template(found->second);
    }
    // Moves from the page's corner to the corner of the dialog inside it; a page at (100, 50) puts
    // the dialog at (103, 75).
    f.geometry.origin = {origin.x + 3.0F, origin.y + 25.0F};
    const frontend_menu::DialogTemplate* dialog =
        f.geometry.dialog_template ? &*f.geometry.dialog_template : nullptr;
    font_roles::apply_template_fonts(ui, dialog != nullptr && dialog->font ? &*dialog->font : nullptr);
    frontend_controls::apply_original_visuals(ui);
    // This load also waits for a terrain job to end, a condition that the family load above does
    // not have.
    if (!editor.named_library.load_requested && !f.busy && editor.terrain_job.none()) {
      terrain_editor_jobs::TerrainDesktop view = f.view();
      terrain_editor_library::start_named_terrain_library_load(view, desktop.user_folder());
      f.busy = desktop.data_job_running();
    }
    // 4 to 7. The named terrains.
    named_terrain_controls(f, ui);
    // 8. Without a family only the way to the starting landscapes.
    if (!editor.terrain_family) {
      (void)frontend_controls::original_wrapped_text_in_font(
          ui, Rect::from_min_size({origin.x + 30.0F, origin.y + 77.0F}, {570.0F, 35.0F}), kLoadOriginalPrompt,
          frontend_controls::style_font(ui));
      const bool can_load = !f.busy && desktop.data().asset_store() != nullptr;
      const ui::Response load = frontend_controls::original_push_button(
          ui, Rect::from_min_size({origin.x + 191.0F, origin.y + 160.0F}, {254.0F, 29.0F}),
          "load-original-choices", std::string(kLoadOriginalButton), can_load, false);
      if (load.clicked && can_load) {
        terrain_editor_jobs::TerrainDesktop view = f.view();
        terrain_editor_jobs::load_original_start_library(view);
      }
      // The steps below read the family without testing for it, so this return has to stay ahead
      // of them.
      return;
    }
    // 9. Whether the family belongs to the open game data.
    const bool same_folder =
        chooser_same_folder(editor.terrain_family->folder_stamp, desktop.data().data_folder());
    // Governs the code button, theme, water and type. The browser actions look only at the busy
    // flag, so a family from another folder can still be replaced with "Reload landscapes".
    const bool enabled = !f.busy && same_folder;
    // 10. The cards; the last one clicked in drawing order is prepared.
    std::optional<std::size_t> chosen_card;
    for (const CardPlace& place : kCards)
      if (card(f, ui, place, same_folder)) chosen_card = place.index;
    // 11. "Terrain code...".
    const bool focus_code = std::exchange(editor.focus_code_button, false);
    // The focus request was taken and cleared just above whether or not the button is enabled, so
    // it lasts for one frame only.
    const ui::Response code = f.push(ui, kTerrainCode, {328, 97, 82, 14}, "original-terrain-enter-code",
                                     f.texts.text_or(720, "Terrain code..."), enabled, enabled && focus_code);
    ui::update_widget_node(ui.context(), code.id,
                           [](ui::AccessNode& node) { node.label = std::string("Enter landscape code"); });
    if (code.clicked && enabled) {
      // A shape code is formatted afresh from the draft, so the dialog opens with the code of the
      // present settings. For the other kinds the text held by the editor is shown as it is.
      const bool decimal = editor.shape_code_kind == terrain_editor::ShapeCodeKind::ShapeCode;
      editor.code_dialog = terrain_editor::LandscapeCodeDialog{
          decimal ? terrain::format_terrain_code(editor.request_draft) : editor.shape_code_text,
          {},
          true,
          editor.shape_code_kind == terrain_editor::ShapeCodeKind::OriginalWindows1252 ? std::uint8_t{3}
                                                                                       : std::uint8_t{2}};
      f.texts.cue(kChooserCue);
    }
    // 12. "Invert terrain".
    const bool can_invert = !f.busy && editor.document.current.has_value();
    const ui::Response invert = f.push(ui, kInvert, {13, 80, 62, 14}, "original-terrain-invert",
                                       f.texts.text_or(739, "Invert terrain"), can_invert);
    hints::accessible_text_node(ui, invert, f.texts.help(615));
    if (invert.clicked && can_invert) {
      // The running state is read anew here, so a library load started by the named terrain
      // drop-down earlier in this frame is taken into account.
      terrain_editor::invert_terrain_drawing(editor, desktop.data_job_running());
      f.texts.cue(kChooserCue);
    }
    // 13. The prompt.
    (void)frontend_controls::original_text_owned(ui, f.control(kChooseLabel, {13, 117, 294, 8}),
                                                 std::string(kChooseLandscapeText));
    // 14 and 15. Theme, water and the landscape type.
    theme_and_water(f, ui, enabled);
    landscape_type(f, ui, enabled);
    // 16. The family of another folder.
    if (!same_folder)
      (void)frontend_controls::original_wrapped_text_in_font(
          ui, Rect::from_min_size({origin.x + 27.0F, origin.y + 318.0F}, {442.0F, 27.0F}), kOtherFolderText,
          frontend_controls::style_font(ui));
    // 17 and 18. The browser actions and the template's keyboard order.
    const std::optional<std::uint8_t> action = browser_actions(f, ui);
    // This has to follow the last registered control, because the order is built from the tab
    // stops gathered during the frame.
    dialog_geometry::apply_dialog_tab_order(f.geometry, ui);
    // 19. The card's preparation first, then the action.
    if (chosen_card) {
      // Starting the job only now keeps the family unchanged by it while the cards and controls
      // are drawn. An action clicked in the same frame still runs afterwards, and a refresh makes
      // its own check for running work.
      terrain_editor_jobs::TerrainDesktop view = f.view();
      terrain_editor_jobs::submit_landscape_job(view, *chosen_card);
    }
    if (action) run_action(f, ui.context(), *action);
  });
}

}  // namespace zk::terrain_frontend_chooser
