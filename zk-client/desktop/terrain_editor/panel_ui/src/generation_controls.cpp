// The generation controls: the fields, the rules that keep code, shape and roughness in agreement,
// the live application to the current terrain and the preview and generate buttons.
#include "zk/terrain_editor_panel/generation_controls.h"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zk/data_source/data_source_state.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/terrain_desktop.h"
#include "zk/terrain/terrain_code.h"
#include "zk/terrain_editor/terrain_choices.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor/terrain_themes.h"
#include "zk/terrain_editor_jobs/code_entry.h"
#include "zk/terrain_editor_jobs/terrain_desktop.h"
#include "zk/terrain_editor_panel/panel_widgets.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/choice_popup.h"
#include "zk/ui/numeric_entry.h"
#include "zk/ui/popup_rows.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::terrain_editor_panel {

namespace {

using terrain::TerrainCodeKind;

constexpr float kHeadingSize = 22.0F;
constexpr float kNoteSize = 11.0F;
constexpr std::uint8_t kStyleWrap = 255;
constexpr std::string_view kSourceNote =
    "Imported landscapes do not contain their original source text. Code controls choose future generation; "
    "editing uses the retained drawing.";
constexpr std::string_view kCodeNote =
    "Original text keeps spaces and case, up to 32 encoded bytes; twelve hexadecimal characters restore "
    "shape "
    "and roughness. Select Windows-1252 for supported non-ASCII text. Decimal seed preserves the earlier "
    "numeric "
    "mode.";
// Upper end of both roughness entries and the object amount.
constexpr std::uint8_t kMaxPercent = 100;

// What the draw compares its fields with: their values when it began.
struct FrameSnapshot {
  // Fields are held by value, strings included, because the widgets overwrite the editor's own
  // during the draw. A new generation field has to be added here, in the constructor and in
  // differs, or changing it alone will not be applied live.
  std::uint8_t cavern;
  std::uint32_t shape_seed;
  std::uint32_t decoration_seed;
  std::uint8_t object_amount;
  std::uint8_t roughness_short;
  std::uint8_t roughness_long;
  std::uint32_t top_border;
  std::uint8_t uses_drawing;
  std::string theme;
  std::string water;
  std::string code_text;
  TerrainCodeKind code_kind;
  // The seed's text is kept as well as its number, because the field edits only the text and the
  // number follows when the source is parsed. Without it a newly typed seed would not count as a
  // change.
  std::string decoration_text;

  explicit FrameSnapshot(const terrain_editor::TerrainEditorState& editor)
      : cavern(editor.request_draft.cavern),
        shape_seed(editor.request_draft.shape_seed),
        decoration_seed(editor.request_draft.decoration_seed),
        object_amount(editor.request_draft.object_amount),
        roughness_short(editor.request_draft.roughness_short),
        roughness_long(editor.request_draft.roughness_long),
        top_border(editor.request_draft.top_border),
        uses_drawing(editor.request_draft.drawing_mode),
        theme(editor.request_draft.theme),
        water(editor.request_draft.water),
        code_text(editor.shape_code_text),
        code_kind(editor.shape_code_kind),
        decoration_text(editor.decoration_seed_text) {}

  // Called after the rules have run, so it sees the program's own rewrites as well as the user's
  // edits. One differing field is enough.
  [[nodiscard]] bool differs(const terrain_editor::TerrainEditorState& editor) const {
    const terrain::TerrainRequest& d = editor.request_draft;
    return cavern != d.cavern || shape_seed != d.shape_seed || decoration_seed != d.decoration_seed ||
           object_amount != d.object_amount || roughness_short != d.roughness_short ||
           roughness_long != d.roughness_long || top_border != d.top_border ||
           uses_drawing != d.drawing_mode || theme != d.theme || water != d.water ||
           code_text != editor.shape_code_text || code_kind != editor.shape_code_kind ||
           decoration_text != editor.decoration_seed_text;
  }
};

// The canonical and the ASCII kind share one caption, so a program-written code that becomes the
// user's text on its first edit does not change what the drop-down shows.
[[nodiscard]] std::string_view kind_button_text(TerrainCodeKind kind) {
  switch (kind) {
    case TerrainCodeKind::ShapeCode:
      return "Decimal seed";
    case TerrainCodeKind::OriginalWindows1252:
      return "Original text (Windows-1252)";
    case TerrainCodeKind::Canonical:
    case TerrainCodeKind::OriginalAscii:
      break;
  }
  return "Original text";
}

void sized_label(ui::Ui& ui, std::string_view text, float size) {
  ui::WidgetText label = ui::widget_text_from_str(text);
  label.size = size;
  (void)ui::ui_label(ui, std::move(label), kStyleWrap);
}

// The kind drop-down: the three kinds a user may choose; the canonical kind only ever shows.
void code_kind_choice(ui::Ui& ui, terrain_editor::TerrainEditorState& editor) {
  // The rows work on a plain number, so the kind is copied out and written back after the popup.
  // No row carries the canonical value; the copy simply keeps it until one of the three rows is
  // chosen.
  auto kind = static_cast<std::uint8_t>(editor.shape_code_kind);
  ui::ChoicePopup popup{ui::widget_id_from_key("terrain-code-profile"),
                        ui::widget_text_from_str(kind_button_text(editor.shape_code_kind))};
  (void)ui::choice_popup(ui, std::move(popup), [&](ui::Ui& list) {
    (void)ui::popup_value_row(list, kind, static_cast<std::uint8_t>(TerrainCodeKind::ShapeCode),
                              "Decimal seed");
    (void)ui::popup_value_row(list, kind, static_cast<std::uint8_t>(TerrainCodeKind::OriginalAscii),
                              "Original text");
    (void)ui::popup_value_row(list, kind, static_cast<std::uint8_t>(TerrainCodeKind::OriginalWindows1252),
                              "Original text (Windows-1252)");
  });
  editor.shape_code_kind = static_cast<TerrainCodeKind>(kind);
}

// A label and a whole-number entry of 0 to 100 that the label names.
void percent_entry(ui::Ui& ui, std::string_view label, std::uint8_t& value) {
  // Writes through the pointer into the draft, so the comparison with the snapshot later in the
  // frame sees the new value. An entry of 150 ends as 100.
  const ui::Response caption = ui::ui_label(ui, std::string(label));
  ui::NumericEntry<std::uint8_t> entry;
  entry.value = &value;
  entry.label = std::string(label);
  entry.range = ui::NumericRange<std::uint8_t>{0, kMaxPercent};
  entry.clamp_on_any_edit = true;
  const ui::Response response = ui::numeric_entry(ui, std::move(entry));
  (void)ui::set_widget_labelled_by(response, caption.id);
  keep_terrain_control_in_view(ui, response);
}

// Drops the reason for a refusal. Text that is not a number, as while the user is still typing,
// just yields no value, and the shape stays as it is.
[[nodiscard]] std::optional<std::uint32_t> decimal_shape_code(std::string_view text) {
  auto value = terrain::shape_code_value(text);
  if (!value) return std::nullopt;
  return *value;
}

}  // namespace

void draw_terrain_generation_controls(shell::DesktopState& desktop, ui::Ui& ui) {
  desktop.edit_terrain_editor([&](terrain_editor::TerrainEditorState& editor) {
    const data_source::DataSourceState& data = desktop.data();
    // A reference, so the widgets below change the editor's draft itself. The snapshot next to it
    // is a copy and must be taken before the first widget, or that widget's change would go
    // unnoticed.
    terrain::TerrainRequest& draft = editor.request_draft;
    const FrameSnapshot before(editor);

    // 1 to 3: heading, note and the code's kind.
    sized_label(ui, kGenerationHeading, kHeadingSize);
    sized_label(ui, kSourceNote, kNoteSize);
    code_kind_choice(ui, editor);
    // 4 and 5: the code field under the label its kind gives, chosen after the kind.
    const bool decimal = editor.shape_code_kind == TerrainCodeKind::ShapeCode;
    const ui::Response code_label =
        ui::ui_label(ui, std::string(decimal ? "Numeric shape code" : "Landscape code"));
    {
      // The buffer edits the editor's string in place and the options only point to it, so it has
      // to stay alive until the field has been shown. Once the block ends, the string holds this
      // frame's typing.
      ui::StringTextBuffer buffer(editor.shape_code_text);
      ui::TextEditOptions options;
      options.text = &buffer;
      options.id = ui::widget_id_from_key("terrain-shape-code");
      const ui::Response field = ui::text_edit_show(ui, std::move(options));
      (void)ui::set_widget_labelled_by(field, code_label.id);
      keep_terrain_control_in_view(ui, field);
    }
    // Taken right after the field and before the program rewrites the text, so it stands for
    // typing alone. The rewrites for the shape and the roughness below do not set it.
    const bool text_changed = editor.shape_code_text != before.code_text;
    // 2. A code the program wrote becomes the user's text once it is edited.
    if (text_changed && editor.shape_code_kind == TerrainCodeKind::Canonical)
      editor.shape_code_kind = TerrainCodeKind::OriginalAscii;
    // 6 and 7: the note and the shape.
    sized_label(ui, kCodeNote, kNoteSize);
    {
      ui::UiBuilder builder;
      builder.layout = 0;
      ui::Ui row = ui::ui_new_child(ui, builder);
      (void)ui::popup_value_row(row, draft.cavern, 0, "Open terrain");
      (void)ui::popup_value_row(row, draft.cavern, 1, "Cavern terrain");
      (void)ui::ui_allocate_space(ui, row.used_rect().width(), row.used_rect().height());
    }
    // Also taken before the code may set the shape, so it is true only when the user chose one of
    // the two rows.
    const bool cavern_changed = draft.cavern != before.cavern;
    // 3. A decimal code and the shape agree: bit 0 of the code is the cavern flag.
    std::optional<std::uint32_t> decimal_value;
    if (editor.shape_code_kind == TerrainCodeKind::ShapeCode) {
      decimal_value = decimal_shape_code(editor.shape_code_text);
      // Typing wins over the shape rows, and only one side is adjusted per draw, so the two cannot
      // chase each other. Typing 1235 sets the cavern flag, because the number is odd, and 1234
      // clears it.
      if (text_changed) {
        if (decimal_value) draft.cavern = static_cast<std::uint8_t>(*decimal_value & 1U);
      } else if (cavern_changed && decimal_value) {
        // Only bit 0 is replaced: with code 1234, choosing the cavern gives (1234 & ~1) | 1 =
        // 1235, and going back to open terrain gives 1234 again. The other bits, and with them the
        // rest of the user's code, are kept.
        editor.shape_code_text = terrain_editor::decimal_text((*decimal_value & ~1U) | (draft.cavern & 1U));
      }
    }
    // 8 to 11.
    terrain_text_field(ui, "Decoration seed", "terrain-decoration-seed", editor.decoration_seed_text);
    percent_entry(ui, "Roughness at short segments", draft.roughness_short);
    percent_entry(ui, "Roughness at long segments", draft.roughness_long);
    percent_entry(ui, "Object amount (percent)", draft.object_amount);
    // 12 and 13: both lists are made again on every draw.
    const std::vector<std::string> themes =
        terrain_editor::list_terrain_themes(data.asset_store().get(), data.derived().additional_themes_shown);
    (void)terrain_editor::terrain_folder_choice(ui, "terrain-theme", "Terrain theme", draft.theme, themes);
    // The water lookup takes the store by reference, so the case without game data is settled here
    // with an empty list. The theme lookup above is handed the pointer itself.
    const std::vector<std::string> waters = data.asset_store() != nullptr
                                                ? terrain_editor::terrain_water_folders(*data.asset_store())
                                                : std::vector<std::string>{};
    (void)terrain_editor::terrain_folder_choice(ui, "terrain-water", "Water", draft.water, waters);
    // 14. The top border: an imported scalar other than 0 or 1 is kept until the toggle is used.
    {
      // The flag is a reduced copy, so drawing the toggle alone leaves the draft as it is. An
      // imported value of 7 shows as on and stays 7; the first use turns it off and stores 0, the
      // next stores 1.
      bool checked = draft.top_border != 0;
      const ui::Response toggle =
          ui::toggle_button(ui, ui::widget_text_from_str("Top border for an edited drawing"), checked);
      if (toggle.changed) {
        draft.top_border = checked ? 1 : 0;
      } else if (draft.top_border > 1) {
        sized_label(
            ui,
            fmt::format("Imported border scalar {} is retained exactly. Its legacy mode name is unknown; "
                        "toggling this control explicitly replaces it with 0 or 1.",
                        draft.top_border),
            kNoteSize);
      }
    }
    // Read after all entries are drawn, so both percentages already have their clamped values.
    const bool roughness_changed =
        draft.roughness_short != before.roughness_short || draft.roughness_long != before.roughness_long;
    // 6 (of the rules). A text code follows the roughness as the canonical code of the draft.
    if (!text_changed && roughness_changed && editor.shape_code_kind != TerrainCodeKind::ShapeCode) {
      // The code is made from the whole draft, with the shape chosen in this draw included. Typing
      // in the same draw takes precedence and is not overwritten, and a decimal code is left
      // alone.
      editor.shape_code_text = terrain::format_terrain_code(draft);
      editor.shape_code_kind = TerrainCodeKind::Canonical;
    }
    // 7. A changed shape gives the drawn terrain up for the generated one.
    if (cavern_changed || roughness_changed ||
        (editor.shape_code_kind == TerrainCodeKind::ShapeCode && text_changed && decimal_value))
      draft.drawing_mode = 0;
    // 8. Live application of a complete source.
    if (before.differs(editor)) {
      // Wider than the typing flag above: it also covers a changed kind and the rewrites made by
      // the rules. A roughness change that rewrites a text code therefore counts as a code edit
      // here.
      const bool code_edited =
          editor.shape_code_text != before.code_text || editor.shape_code_kind != before.code_kind;
      // A decimal source is applied on any change. A text code is applied only when a field other
      // than the code changed, so a code being typed waits for one of the buttons. A text equal to
      // the additional themes code is held back too, whatever field changed.
      const bool gate = editor.shape_code_kind == TerrainCodeKind::ShapeCode ||
                        (!code_edited && editor.shape_code_text != data.derived().additional_themes_code);
      if (gate && editor.document.current) {
        // Borrowed from the current terrain and null when that has no source code. It is used only
        // for the parse, before the editor is handed over to be changed.
        const terrain::TerrainCode* source =
            editor.document.current->source_code ? &*editor.document.current->source_code : nullptr;
        auto checked = terrain::parse_terrain_code(
            {draft, editor.shape_code_text, editor.shape_code_kind, editor.decoration_seed_text, source});
        // A source that does not parse is passed over without a message, because fields are often
        // incomplete while the user types. Only a refusal by the application itself reaches the
        // status line.
        if (checked) {
          // The draft takes over the parsed request before the application, so the fields and the
          // terrain start from the same values, including the seed read from its text.
          draft = *checked;
          auto applied = terrain_editor_jobs::apply_terrain_code_entry(
              editor, *checked, editor.shape_code_kind, editor.shape_code_text);
          if (!applied) editor.editor_status = std::move(applied.error());
        }
      }
    }
    // 9. The buttons hand the code to the code entry, which refuses while another operation runs.
    ui::UiBuilder builder;
    builder.layout = 0;
    ui::Ui buttons = ui::ui_new_child(ui, builder);
    // The click is only noted here and acted on after the row is laid out. By then the rules and
    // the live application have run, so the code entry works with the fields as this draw left
    // them.
    std::optional<std::int32_t> mode;
    if (terrain_button(buttons, kPreviewShapeLabel, true).clicked)
      mode = terrain_editor_jobs::kModeShapePreview;
    if (terrain_button(buttons, kPreviewThumbnailLabel, true).clicked)
      mode = terrain_editor_jobs::kModeThumbnailPreview;
    if (terrain_button(buttons, kGenerateCompleteLabel, true).clicked)
      mode = terrain_editor_jobs::kModeCompleteTerrain;
    (void)ui::ui_allocate_space(ui, buttons.used_rect().width(), buttons.used_rect().height());
    if (mode) {
      terrain_editor_jobs::TerrainDesktop view = shell::terrain_desktop_of(desktop);
      terrain_editor_jobs::apply_shape_code(view, *mode, 0);
    }
  });
}

}  // namespace zk::terrain_editor_panel
