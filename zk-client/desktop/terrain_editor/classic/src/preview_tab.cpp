// The Preview tab: the request's snapshot, the two captioned frames, the object code field, the
// theme, the object amount, the re-derived terrain, "Generate landscape" and the two pictures.
#include "zk/terrain_frontend/preview_tab.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "page_texts.h"
#include "zk/base/text_error.h"
#include "zk/data_source/data_source_state.h"
#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/dialog_geometry/template_queries.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/original_buttons.h"
#include "zk/frontend_controls/original_text.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/hints/accessible_text.h"
#include "zk/lists/numeric_slider.h"
#include "zk/shell/desktop_state.h"
#include "zk/terrain/terrain_code.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor/terrain_resource_choices.h"
#include "zk/terrain_editor/terrain_themes.h"
#include "zk/terrain_editor_jobs/code_entry.h"
#include "zk/terrain_frontend_viewport/landscape_viewport.h"
#include "zk/terrain_frontend_viewport/terrain_appearance_preview.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"

namespace zk::terrain_frontend {
namespace {

using dialog_geometry::DialogGeometry;
using dialog_geometry::DialogUnitsRect;
using terrain_editor::TerrainEditorState;
using ui::Rect;

// Draws one frame of a tab whose controls write straight into the editor's request draft. The
// draft, shape code and code kind are copied first, then the code field, theme list and amount
// slider run, and a difference from the copy is parsed and applied to the current terrain within
// the same frame. Only after that are the generate button and the pictures handled, so they work
// with this frame's edits. One DialogGeometry passes through the controls, giving their rectangles
// by control number and collecting their tab stops. A running data job blocks theme and amount
// changes as well as generation.
constexpr std::uint32_t kLandscapeFrame = 1060;
constexpr std::uint32_t kPreviewFrame = 1064;
constexpr std::uint32_t kObjectCodeLabel = 1059;
constexpr std::uint32_t kObjectCodeField = 1048;
constexpr std::uint32_t kThemeLabel = 1028;
constexpr std::uint32_t kThemeChoice = 1019;
constexpr std::uint32_t kAmountLabel = 1061;
constexpr std::uint32_t kAmountSlider = 1058;
constexpr std::uint32_t kAmountNone = 1062;
constexpr std::uint32_t kAmountMax = 1063;
constexpr std::uint32_t kSmallPreview = terrain_frontend_viewport::kOverviewControl;
constexpr std::uint32_t kLargeArea = terrain_frontend_viewport::kViewportControl;
// Eight hexadecimal digits of four bits each fill a 32-bit seed exactly; this is both the field's
// length limit and the parser's.
constexpr std::size_t kObjectCodeDigits = 8;
// Slider positions 0 to 4 stand for amounts 0, 25, 50, 75 and 100.
constexpr std::uint8_t kAmountStep = 25;

[[nodiscard]] ui::Ui control_region(ui::Ui& ui, std::uint32_t control, const Rect& rect, bool disabled) {
  ui::UiBuilder builder;
  // The id depends on the control number alone, so it stays the same from frame to frame, and each
  // number should get just one region under the same parent.
  builder.id = ui::widget_id_from_key_u32("dialog-template-control", control);
  builder.max_rect = rect;
  builder.disabled = disabled;
  ui::Ui region = ui::ui_new_child(ui, builder);
  frontend_controls::apply_original_visuals(region);
  return region;
}

// What the controls may change, to tell afterwards whether the terrain must be re-derived.
struct RequestSnapshot {
  terrain::TerrainRequest request;
  std::string code;
  terrain_editor::ShapeCodeKind kind;
  // Compares member by member, so a member added here is taken into the change check without
  // further work.
  friend bool operator==(const RequestSnapshot&, const RequestSnapshot&) = default;
};

// Enter in the field counts as "Generate landscape" when the template makes it the default button
// (or there are no templates, or no Preview template).
[[nodiscard]] bool enter_generates(const TerrainPageResources& resources) {
  const frontend_menu::DialogTemplate* dialog = page_template(resources, kPreviewTemplate);
  if (dialog == nullptr) return true;
  // The constant is wrapped in an optional so that a template without a default button compares
  // unequal, and Enter then does not generate.
  return dialog_geometry::default_button_id(*dialog) ==
         std::optional<std::uint32_t>(kGenerateLandscapeControl);
}

// The object code field; whether its text is valid and whether Enter asked for a generation.
struct FieldOutcome {
  // Becomes true only when the whole text parses; it is what decides between generating and
  // showing the refusal text.
  bool valid = false;
  bool enter = false;
};
// Keeps three things in step: the seed in the draft, the text being typed and object_code_shown,
// the seed that text stands for. The text is rewritten only when the seed no longer matches
// object_code_shown, which means something other than this field changed it. Typing "1A" sets both
// to 26, so the next frame leaves "1A" alone instead of padding it to "0000001A" under the user's
// cursor.
FieldOutcome object_code_field(TerrainEditorState& editor, ui::Ui& ui, DialogGeometry& geometry, bool busy,
                               const TerrainPageResources& resources) {
  const std::uint32_t seed = editor.request_draft.decoration_seed;
  if (editor.object_code_shown != seed) {
    // Always eight upper-case digits: seed 255 is shown as "000000FF".
    editor.object_code_edit = fmt::format("{:08X}", seed);
    editor.object_code_shown = seed;
  }
  // The edit works on a local text, which is stored back at the end whether or not it parses.
  std::string text = editor.object_code_edit.value_or(std::string());
  const Rect rect = dialog_geometry::template_control_rect(geometry, kObjectCodeField, {10, 23, 86, 12});
  ui::Ui region = control_region(ui, kObjectCodeField, rect, busy);
  const std::string label = page_text_or(resources, 730, "Object code");
  const ui::Response field = frontend_controls::original_named_edit_field(
      region, rect, "original-object-code", label, text, kObjectCodeDigits, !busy && ui.enabled());
  hints::accessible_text_node(region, field, page_help_text(resources, 625));
  frontend_controls::paint_focus_cue(region, field, kCueBlack, false);
  dialog_geometry::register_tab_stop(geometry, kObjectCodeField, field);
  FieldOutcome outcome;
  // The key is consumed only when this field has the focus and Enter would generate; otherwise it
  // stays in the input for other controls to handle.
  if (ui::response_has_focus(field) && enter_generates(resources)) {
    outcome.enter = ui::with_input(ui.context(), [](ui::InputState& input) {
                      return ui::consume_key(input, ui::Modifiers{}, ui::Key::Enter);
                    }) > 0;
  }
  // Text that does not parse, such as an emptied field, leaves the seed and object_code_shown as
  // they were. The two still agree, so the next frame keeps the unfinished text and the user can
  // go on typing.
  if (const std::optional<std::uint32_t> value = object_code_value(text)) {
    outcome.valid = true;
    editor.request_draft.decoration_seed = *value;
    // The decimal copy has to follow the seed because refresh_terrain_from_request hands both to
    // the parser. Typing "10" gives seed 16 and the decimal text "16".
    editor.decoration_seed_text = terrain_editor::decimal_text(*value);
    // Without this the next frame would take the typed seed for an outside change and reformat the
    // text.
    editor.object_code_shown = *value;
  }
  editor.object_code_edit = std::move(text);
  return outcome;
}

void theme_choice(const shell::DesktopState& desktop, TerrainEditorState& editor, ui::Ui& ui,
                  DialogGeometry& geometry, bool busy, const TerrainPageResources& resources) {
  // Stands in when there are no strings, since the caption function takes the tables themselves
  // and not a pointer.
  const frontend_menu::FrontendStringTables empty;
  (void)frontend_controls::original_text_owned(
      ui, dialog_geometry::template_control_rect(geometry, kThemeLabel, {105, 14, 91, 8}),
      terrain_editor::original_theme_caption(resources.strings ? *resources.strings : empty));
  const Rect control = dialog_geometry::template_control_rect(geometry, kThemeChoice, {105, 23, 91, 74});
  const std::vector<std::string> themes = terrain_editor::list_terrain_themes(
      desktop.data().asset_store().get(), desktop.data().derived().additional_themes_shown);
  terrain_editor::ThemeColourTable colours;
  // The artwork's colours have three channels; the alpha is set to 255 to make them opaque.
  for (const auto& [folder, rgb] : desktop.data().artwork().theme_colours)
    colours.emplace(folder, ui::Color32::rgba(rgb[0], rgb[1], rgb[2], 255));
  // The dropdown edits this copy, not the draft. Only the theme is written back below; the water
  // value is just passed along.
  terrain_editor::TerrainResourceValues values{editor.request_draft.theme, editor.request_draft.water};
  // Taken right before the dropdown is drawn, so that the focusable widgets found afterwards but
  // not in this list are the dropdown's own. Drawing another widget in between would register it
  // under the theme's control number.
  const std::vector<ui::WidgetId> before = ui::focus_candidates(ui.context());
  // Only the corner and width of the control's rectangle are used. The closed box has a fixed
  // height of 23, since the rectangle is far taller than one line.
  const bool changed = terrain_editor::original_terrain_theme_dropdown(
      ui, Rect::from_min_size(control.min, {control.width(), 23.0F}), values, themes, colours,
      busy || !ui.enabled());
  dialog_geometry::register_added_tab_stops(geometry, ui.context(), kThemeChoice, before);
  if (changed && !busy) editor.request_draft.theme = std::move(values.theme_folder);
}

// Shows the draft's amount as one of five slider positions and writes it back only when the slider
// moves, so an amount between two steps survives until the user touches the control.
void object_amount(TerrainEditorState& editor, ui::Ui& ui, DialogGeometry& geometry, bool busy,
                   const TerrainPageResources& resources) {
  (void)frontend_controls::original_text_owned(
      ui, dialog_geometry::template_control_rect(geometry, kAmountLabel, {13, 46, 54, 8}),
      page_text_or(resources, 735, "Object amount"));
  (void)frontend_controls::original_text_owned(
      ui, dialog_geometry::template_control_rect(geometry, kAmountNone, {53, 37, 58, 8}),
      page_text_or(resources, 736, "None"));
  (void)frontend_controls::original_text_owned(
      ui, dialog_geometry::template_control_rect(geometry, kAmountMax, {114, 37, 63, 8}),
      page_text_or(resources, 737, "Max"));
  ui::Ui region =
      control_region(ui, kAmountSlider,
                     dialog_geometry::template_control_rect(geometry, kAmountSlider, {75, 44, 76, 19}), busy);
  // Integer division rounds down: an amount of 60 is shown at position 2, though the draft still
  // holds 60.
  std::uint8_t position = static_cast<std::uint8_t>(editor.request_draft.object_amount / kAmountStep);
  const std::vector<ui::WidgetId> before = ui::focus_candidates(ui.context());
  // The slider changes position through its value argument, which is why position is read again
  // below. Its own caption is off because the captions are already drawn as separate texts; the
  // label still names it.
  const ui::Response slider = lists::numeric_slider(
      region, lists::NumericSliderArgs<std::uint8_t>{
                  .label = "Object amount", .value = position, .min = 0, .max = 4, .show_caption = false});
  hints::accessible_text_node(region, slider, page_help_text(resources, 623));
  frontend_controls::paint_focus_cue(region, slider, kCueBlack, false);
  dialog_geometry::register_added_tab_stops(geometry, ui.context(), kAmountSlider, before);
  // Position 3 gives 75. The cap at 4 keeps the stored amount at 100 or less, whatever position
  // comes back.
  if (slider.changed && !busy)
    editor.request_draft.object_amount = static_cast<std::uint8_t>(std::min<int>(position, 4) * kAmountStep);
}

// The current terrain takes the request the changed controls describe.
void refresh_terrain_from_request(TerrainEditorState& editor) {
  // A reference into the editor, not a copy: applying the new request below may change what it
  // refers to, so it is not read after that call.
  const std::optional<terrain::SavedTerrain>& current = editor.document.current;
  // The source code is passed as a pointer into the current terrain, or null when there is no
  // terrain or it has no code. The drafts must therefore be parsed before the terrain is changed.
  const terrain::TerrainCodeDrafts drafts{editor.request_draft, editor.shape_code_text,
                                          editor.shape_code_kind, editor.decoration_seed_text,
                                          current && current->source_code ? &*current->source_code : nullptr};
  std::expected<terrain::TerrainRequest, base::TextError> request = terrain::parse_terrain_code(drafts);
  // A request that does not parse only sets the status. The terrain stays as it was, while the
  // draft keeps the user's change.
  if (!request) {
    editor.editor_status = request.error().message();
    return;
  }
  // Checked after parsing, so a bad draft is reported even when there is no terrain to apply it
  // to.
  if (!current) return;
  if (std::expected<void, std::string> applied = terrain_editor_jobs::apply_terrain_code_entry(
          editor, *request, editor.shape_code_kind, editor.shape_code_text);
      !applied)
    editor.editor_status = std::move(applied.error());
}

}  // namespace

// Reads one to eight hexadecimal digits of either case and refuses the whole text at the first
// other character, so signs, spaces and a "0x" prefix give no value. Leading zeros are optional:
// "10" and "00000010" both give 16.
std::optional<std::uint32_t> object_code_value(std::string_view text) noexcept {
  // The length limit is what prevents overflow: a ninth digit would push the first one out of the
  // 32 bits.
  if (text.empty() || text.size() > kObjectCodeDigits) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text) {
    std::uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    } else {
      return std::nullopt;
    }
    // Each digit moves the earlier ones up by four bits: "1aF" goes 1, then 26, then 431.
    value = (value << 4U) | digit;
  }
  return value;
}

// The whole tab runs inside one edit of the editor state, and every helper gets that same editor.
// The job state is read once at the start, so all the controls of a frame agree on whether they
// are disabled.
void preview_generation_tab(shell::DesktopState& desktop, ui::Ui& ui, DialogGeometry& geometry,
                            const TerrainPageResources& resources) {
  desktop.edit_terrain_editor([&](TerrainEditorState& editor) {
    const bool busy = desktop.data_job_running();
    // 1. What the controls may change.
    const RequestSnapshot before{editor.request_draft, editor.shape_code_text, editor.shape_code_kind};
    // 2. The frames and the field's label.
    const ui::FontId font = frontend_controls::style_font(ui);
    frontend_controls::original_group_frame(
        ui, dialog_geometry::template_control_rect(geometry, kLandscapeFrame, {5, 5, 197, 80}),
        page_text_or(resources, 733, "Landscape"), font);
    frontend_controls::original_group_frame(
        ui, dialog_geometry::template_control_rect(geometry, kPreviewFrame, {208, 5, 192, 80}),
        page_text_or(resources, 734, "Preview"), font);
    (void)frontend_controls::original_styled_text(
        ui, dialog_geometry::template_control_rect(geometry, kObjectCodeLabel, {10, 14, 57, 8}),
        page_text_or(resources, 730, "Object code"));
    // 3 to 5. The controls.
    const FieldOutcome field = object_code_field(editor, ui, geometry, busy, resources);
    // Theme and amount are drawn after the code field and before the comparison below; a control
    // moved past that comparison would not have its change applied in this frame.
    theme_choice(desktop, editor, ui, geometry, busy, resources);
    object_amount(editor, ui, geometry, busy, resources);
    // 6. The current terrain follows a changed request.
    if (RequestSnapshot{editor.request_draft, editor.shape_code_text, editor.shape_code_kind} != before)
      refresh_terrain_from_request(editor);
    // 7. "Generate landscape".
    const ui::Response generate = frontend_controls::original_push_button(
        ui, dialog_geometry::template_control_rect(geometry, kGenerateLandscapeControl, {11, 66, 85, 14}),
        "original-generate-landscape", page_text_or(resources, 731, "Generate landscape"), !busy, false);
    hints::accessible_text_node(ui, generate, page_help_text(resources, 622));
    dialog_geometry::register_tab_stop(geometry, kGenerateLandscapeControl, generate);
    // A click and Enter in the code field take the same path. The busy check is repeated here
    // because Enter does not come through the button, which is disabled on its own.
    if (((generate.clicked && generate.interactive) || field.enter) && !busy) {
      // With invalid text the draft still holds the last valid seed. Generating now would silently
      // use a code other than the one on screen, so the refusal is shown instead.
      if (!field.valid) {
        editor.editor_status = std::string(kObjectCodeRefusedText);
      } else {
        terrain_editor_jobs::TerrainDesktop view = page_terrain_desktop(desktop, resources);
        terrain_editor_jobs::apply_shape_code(view, 0, 0);
      }
    }
    // 8. The small preview, then the viewport below it or a second preview.
    const Rect small = dialog_geometry::template_control_rect(geometry, kSmallPreview, {213, 14, 182, 66});
    const Rect large = dialog_geometry::template_control_rect(geometry, kLargeArea, {5, 90, 395, 120});
    terrain_frontend_viewport::terrain_appearance_preview(editor, ui, small);
    // Without an appearance texture there is nothing for the viewport to work from, so the large
    // area gets the same preview as the small one. The return leaves only this lambda.
    if (!editor.appearance_texture) {
      terrain_frontend_viewport::terrain_appearance_preview(editor, ui, large);
      return;
    }
    terrain_frontend_viewport::landscape_viewport(editor, busy, ui, large, small, geometry);
  });
}

}  // namespace zk::terrain_frontend
