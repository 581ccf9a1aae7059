// The terrain editor panel: the status and progress lines, the block of controls with its sections,
// the focus kept while an operation it started runs, the terrain state lines and the appearance.
#include "zk/terrain_editor_panel/editor_panel.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zk/data_source/data_source_state.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/shell/terrain_desktop.h"
#include "zk/terrain/saved_terrain.h"
#include "zk/terrain/terrain_code.h"
#include "zk/terrain/terrain_math.h"
#include "zk/terrain_document/terrain_document.h"
#include "zk/terrain_editor/terrain_appearance.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor/terrain_themes.h"
#include "zk/terrain_editor_jobs/code_entry.h"
#include "zk/terrain_editor_jobs/terrain_desktop.h"
#include "zk/terrain_editor_panel/generation_controls.h"
#include "zk/terrain_editor_panel/import_browser.h"
#include "zk/terrain_editor_panel/panel_widgets.h"
#include "zk/terrain_editor_storage/user_terrain_file.h"
#include "zk/terrain_frontend/drawing_canvas.h"
#include "zk/terrain_frontend/named_terrain_list.h"
#include "zk/terrain_frontend_files/terrain_files_page.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/numeric_entry.h"
#include "zk/ui/paint.h"
#include "zk/ui/popup_rows.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::terrain_editor_panel {

namespace {

using terrain_editor::TerrainEditorState;

// Heading size that panel_label takes as an explicit override. A label without a size keeps
// whatever the text style gives it.
constexpr float kPanelHeadingSize = 22.0F;
constexpr std::uint8_t kPanelWrap = 255;
// The drawing's proportions in floating point, used for layout only. Both the drawing area and the
// appearance preview scale the height from these two numbers, so the two pictures keep the same
// shape at the same width.
constexpr float kLandscapeWidth = 1920.0F;
constexpr float kLandscapeHeight = 696.0F;
constexpr float kNamedSectionMargin = 6.0F;

// An occupied slot on the data side means work is running. Callers ask again at different points
// of one frame, because a click handled in between can fill the slot, so a result kept from
// earlier in the frame may be out of date.
[[nodiscard]] bool data_operation_runs(const shell::DesktopState& desktop) {
  return !desktop.data().slot.empty();
}

ui::Response panel_label(ui::Ui& ui, std::string_view text, std::optional<float> size = std::nullopt) {
  ui::WidgetText label = ui::widget_text_from_str(text);
  if (size) label.size = *size;
  return ui::ui_label(ui, std::move(label), kPanelWrap);
}

// A child region under its key in the parent's direction, its used rectangle given back.
template <class F>
void section(ui::Ui& parent, std::string_view key, F&& body) {
  // The id comes from the parent's id and the key, so it does not depend on which sections were
  // drawn before this one. The parent learns the height only after the body has run and reports
  // what it used; without the allocation at the end the next section would be laid over this one.
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(parent.id(), key);
  ui::Ui region = ui::ui_new_child(parent, builder);
  body(region);
  (void)ui::ui_allocate_space(parent, region.used_rect().width(), region.used_rect().height());
}

// A row without a key that lays its controls out left to right and wraps.
template <class F>
void wrapping_row(ui::Ui& parent, F&& body) {
  // No id is set because a row holds nothing under a name of its own. As in section, the space is
  // claimed after the body, when the number of wrapped lines is known.
  ui::UiBuilder builder;
  builder.layout = 0;
  builder.wrap = true;
  ui::Ui row = ui::ui_new_child(parent, builder);
  body(row);
  (void)ui::ui_allocate_space(parent, row.used_rect().width(), row.used_rect().height());
}

// Edits the caller's value through a pointer, so a change is visible to code later in the same
// frame. The range is enforced on any edit: with the brush radius range of 1 to 80, an entry of 0
// becomes 1 and 200 becomes 80. The caption is tied to the entry so that assistive tools can name
// it.
template <class T>
void labelled_number(ui::Ui& ui, std::string_view label, T& value, T min, T max) {
  const ui::Response caption = ui::ui_label(ui, std::string(label));
  ui::NumericEntry<T> entry;
  entry.value = &value;
  entry.label = std::string(label);
  entry.range = ui::NumericRange<T>{min, max};
  entry.clamp_on_any_edit = true;
  const ui::Response response = ui::numeric_entry(ui, std::move(entry));
  (void)ui::set_widget_labelled_by(response, caption.id);
  keep_terrain_control_in_view(ui, response);
}

// Builds the view that jobs and storage work through, anew for each click and never kept. The
// terrain path, the preparing state and the sprite resource go in as arguments, while the sound is
// set afterwards, so an action that skipped this helper would run without the front end's cue.
terrain_editor_jobs::TerrainDesktop desktop_view(shell::DesktopState& desktop,
                                                 const terrain_frontend::TerrainPageResources& resources) {
  terrain_editor_jobs::TerrainDesktop view = shell::terrain_desktop_of(
      desktop, resources.setup_terrain_path, resources.match_preparing, resources.setup_terrain_resource);
  view.frontend_sound = resources.frontend_sound;
  return view;
}

// Common path of the save, apply and keep buttons, which differ only in the action they pass. The
// view is a local that lives until the storage call returns.
void commit(shell::DesktopState& desktop, const terrain_frontend::TerrainPageResources& resources,
            terrain_editor_storage::TerrainStorageAction action) {
  terrain_editor_jobs::TerrainDesktop view = desktop_view(desktop, resources);
  terrain_editor_storage::commit_terrain_drafts(view, shell::terrain_storage_services(desktop), action);
}

// The document must step first and the fields be refreshed second. In the other order the fields
// would be filled from the terrain that was just left.
void undo_or_redo(TerrainEditorState& editor, bool undo) {
  terrain_document::undo_or_redo_terrain(editor.document, undo);
  terrain_editor::refresh_terrain_fields(editor);
}

void brush_toolbar(shell::DesktopState& desktop, ui::Ui& ui) {
  // The brush mode and radius are written straight into the editor by the widgets, so a change
  // here already applies to the drawing section, which is drawn later in the same frame.
  desktop.edit_terrain_editor([&](TerrainEditorState& editor) {
    wrapping_row(ui, [&](ui::Ui& row) {
      (void)ui::popup_value_row(row, editor.brush_mode, 0, kPaintSolidLabel);
      (void)ui::popup_value_row(row, editor.brush_mode, 1, kEraseLabel);
      labelled_number<std::uint16_t>(row, kBrushRadiusLabel, editor.brush_radius, 1, 80);
      // An empty history disables its button, so a step is asked for only when there is one to
      // take. The redo button below tests its own history after this click was handled.
      if (terrain_button(row, kUndoLabel, !editor.document.undo_history.empty()).clicked)
        undo_or_redo(editor, true);
      if (terrain_button(row, kRedoLabel, !editor.document.redo_history.empty()).clicked)
        undo_or_redo(editor, false);
      // Asked again here although the whole block is disabled during work: the block's flag was
      // fixed before the import and generation sections were drawn, and either may have started an
      // operation in this very frame. The same answer is passed on to the inversion.
      const bool idle = !data_operation_runs(desktop);
      if (terrain_button(row, kInvertLabel, idle && editor.document.current.has_value()).clicked)
        terrain_editor::invert_terrain_drawing(editor, !idle);
    });
  });
}

// The drawing area in a region of its own. A child region reaches from the layout cursor to the
// bottom of its parent, and in the page's scroll area that bottom is the window's: once the panel
// runs past the window, the canvas would find no height left and shrink to its one-point minimum.
// Its region is as wide as the section and as high as the drawing's 1920 : 696 picture at that
// width (never taller than the visible part, so the whole canvas can be scrolled into view), with
// the gaps the canvas keeps above and below.
void drawing_area(TerrainEditorState& editor, ui::Ui& ui) {
  // With 960 points available and an item spacing of 4, the gaps are 8 and the picture is 696 *
  // 960 / 1920 = 348 high, so the region is 356. If the clip rectangle is only 300 high, the
  // visible part is 292 and the region 300.
  const float gaps = 2.0F * ui.style().item_spacing.y;
  // The lower bound keeps a collapsed page from giving a zero or negative width, and the upper
  // bound stops the region at one point per terrain pixel.
  const float width = std::clamp(ui.available_width(), 1.0F, kLandscapeWidth);
  const float visible = std::max(ui.clip_rect().height() - gaps, 1.0F);
  // When the visible height wins, only the height shrinks. The region keeps its full width, and
  // its proportions are then no longer those of the drawing.
  const float height = std::min(kLandscapeHeight * width / kLandscapeWidth, visible) + gaps;
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(ui.id(), "terrain-drawing-area");
  builder.max_rect = ui::Rect::from_min_size(ui.cursor(), ui::Vec2{width, height});
  ui::Ui area = ui::ui_new_child(ui, builder);
  terrain_frontend::draw_terrain_canvas(editor, area);
  (void)ui::ui_allocate_space(ui, area.used_rect().width(), area.used_rect().height());
}

void drawing_section(shell::DesktopState& desktop, ui::Ui& ui) {
  desktop.edit_terrain_editor([&](TerrainEditorState& editor) {
    (void)panel_label(ui, kDrawingHeading, kPanelHeadingSize);
    (void)panel_label(ui, kDrawingHelp);
    // These fields are the way to draw without a pointer. They edit the editor's own cursor, and
    // their upper ends are one below the drawing's size because coordinates count from 0.
    wrapping_row(ui, [&](ui::Ui& row) {
      labelled_number<std::uint32_t>(row, kCursorXLabel, editor.drawing_cursor.x, 0,
                                     terrain::kDrawingWidth - 1U);
      labelled_number<std::uint32_t>(row, kCursorYLabel, editor.drawing_cursor.y, 0,
                                     terrain::kDrawingHeight - 1U);
      if (terrain_button(row, kUseBrushLabel, editor.document.current.has_value()).clicked) {
        // The brush takes signed coordinates while the cursor is unsigned. The entries above keep
        // edited values inside the drawing, far below the point where the cast would change a
        // number.
        const terrain_document::BrushPoint at{static_cast<std::int32_t>(editor.drawing_cursor.x),
                                              static_cast<std::int32_t>(editor.drawing_cursor.y)};
        // The same point is passed twice because a button press has no drag between two positions.
        terrain_frontend::brush_terrain_at(editor, at, at, true);
      }
    });
    drawing_area(editor, ui);
  });
}

void preview_actions(shell::DesktopState& desktop, ui::Ui& ui,
                     const terrain_frontend::TerrainPageResources& resources) {
  const TerrainEditorState& editor = desktop.terrain_editor();
  wrapping_row(ui, [&](ui::Ui& row) {
    // Without a current terrain there is nothing to preview, so the button is disabled. The new
    // drawing button beside it needs no terrain and is held back only by the block's own disabled
    // flag.
    if (terrain_button(row, kUpdatePreviewLabel, editor.document.current.has_value()).clicked) {
      terrain_editor_jobs::TerrainDesktop view = desktop_view(desktop, resources);
      terrain_editor_jobs::apply_shape_code(view, -1, 0);
    }
    if (terrain_button(row, kNewDrawingLabel, true).clicked) start_empty_drawing(desktop);
  });
}

void primary_actions(shell::DesktopState& desktop, ui::Ui& ui,
                     const terrain_frontend::TerrainPageResources& resources) {
  using terrain_editor_storage::TerrainStorageAction;
  // Read once before the row, so restoring a terrain in this frame does not enable the apply or
  // keep button until the next draw.
  const bool has_terrain = desktop.terrain_editor().document.current.has_value();
  wrapping_row(ui, [&](ui::Ui& row) {
    if (terrain_button(row, kSaveTerrainLabel, true).clicked)
      commit(desktop, resources, TerrainStorageAction::SaveUserTerrain);
    if (terrain_button(row, kRestoreTerrainLabel, true).clicked) {
      terrain_editor_jobs::TerrainDesktop view = desktop_view(desktop, resources);
      terrain_editor_storage::load_user_terrain(view, shell::terrain_storage_services(desktop));
    }
    // The panel serves two hosts, and the shell's page and sub-page tell them apart. Exactly one
    // of the two leaving actions is drawn; anything but this Setup combination gets the Library
    // one.
    const bool from_setup =
        desktop.shell().page == shell::ShellPage::SetupEditor && desktop.shell().sub_page == 3;
    if (from_setup) {
      if (terrain_button(row, kApplyToSetupLabel, has_terrain).clicked)
        commit(desktop, resources, TerrainStorageAction::PrepareForSetup);
    } else if (terrain_button(row, kKeepForLibraryLabel, has_terrain).clicked) {
      commit(desktop, resources, TerrainStorageAction::HandOffAndLeave);
    }
    // Leaves through the shell without going through commit, so no storage action runs for the
    // drafts. It comes last in the row, after the buttons that still need the page.
    if (terrain_button(row, kCancelEditsLabel, true).clicked) desktop.leave_current_page();
  });
}

// The named terrains keep the classic look they have in the original page's files window: black
// text and controls on the classic face. On the shell's dark page that face is painted behind them
// as a card of its own, or their black text would not read.
void named_section(shell::DesktopState& desktop, ui::Ui& ui,
                   const terrain_frontend::TerrainPageResources& resources) {
  // The card's size is known only after its contents are laid out, yet it must be painted beneath
  // them. An empty shape holds the place in the paint order now and is replaced below; adding the
  // face at the end would cover the text.
  const std::size_t face_slot = ui::painter_add(ui.painter(), ui::Shape{});
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(ui.id(), "terrain-named-section");
  ui::Rect inner = ui.max_rect();
  // Left, top and right are moved in by the margin so that the face, grown by the same margin
  // afterwards, starts at the parent's cursor and does not run past its right edge.
  inner.min = {ui.cursor().x + kNamedSectionMargin, ui.cursor().y + kNamedSectionMargin};
  inner.max.x -= kNamedSectionMargin;
  builder.max_rect = inner;
  ui::Ui card = ui::ui_new_child(ui, builder);
  // Applied to the card alone and before anything is drawn in it, so the classic look does not
  // spread to the dark page around it.
  frontend_controls::apply_original_visuals(card);
  terrain_frontend::draw_named_terrain_section(desktop, card, resources);
  const ui::Rect used = card.used_rect();
  // Contents of 300 by 120 give a face of 312 by 132. The face, not the contents, is what is
  // allocated in the parent, so the next line of the panel clears the card's border.
  const ui::Rect face{{used.min.x - kNamedSectionMargin, used.min.y - kNamedSectionMargin},
                      {used.max.x + kNamedSectionMargin, used.max.y + kNamedSectionMargin}};
  ui::painter_set(ui.context(), face_slot,
                  ui::Shape{ui::RectShape{.rect = face,
                                          .fill = frontend_controls::kFace,
                                          .stroke = ui::Stroke{1.0F, frontend_controls::kOutlineGrey}}});
  (void)ui::ui_allocate_space(ui, face.width(), face.height());
}

void appearance_preview(shell::DesktopState& desktop, ui::Ui& ui) {
  const TerrainEditorState& editor = desktop.terrain_editor();
  // Without a texture even the caption is left out, as it would describe a picture that is not
  // there.
  if (!editor.appearance_texture) return;
  (void)panel_label(ui, appearance_caption(desktop));
  // The height follows the width: 1200 points wide gives 696 * 1200 / 1920 = 435 high. The picture
  // is not drawn wider than 1920 points.
  const float width = std::clamp(ui.available_width(), 0.0F, kLandscapeWidth);
  (void)ui::ui_image(ui, ui::UiImage{editor.appearance_texture->id(),
                                     ui::Vec2{width, kLandscapeHeight * width / kLandscapeWidth}});
}

}  // namespace

std::string appearance_caption(const shell::DesktopState& desktop) {
  const TerrainEditorState& editor = desktop.terrain_editor();
  // One packed value records what the picture was made from: its kind, code and roughness. The
  // caption takes code and roughness from here and not from the editor's fields, which may have
  // changed since the picture was made.
  const std::uint64_t flags = editor.appearance_flags;
  const std::optional<terrain::SavedTerrain>& current = editor.document.current;
  const std::uint32_t seed = terrain_editor::appearance_code(flags);
  const std::array<std::uint8_t, 2> roughness = terrain_editor::appearance_roughness(flags);
  switch (terrain_editor::appearance_kind(flags)) {
    case terrain_editor::kAppearanceImportedDrawing:
      // The revision stored with the picture is compared with the document's, so a drawing that
      // has moved on to another revision turns the caption to the previous one.
      return editor.appearance_revision == editor.document.revision
                 ? "Imported drawing preview (prepare complete terrain before Apply)"
                 : "Previous imported drawing preview (the drawing or controls changed)";
    case terrain_editor::kAppearanceShapePreview:
      return fmt::format(
          "Shape preview from code {}, roughness {}/{} (this preview does not select a complete landscape)",
          seed, roughness[0], roughness[1]);
    case terrain_editor::kAppearanceThumbnailPreview:
      return fmt::format(
          "Thumbnail preview from code {}, roughness {}/{} (this preview does not select a complete "
          "landscape)",
          seed, roughness[0], roughness[1]);
    // The remaining kinds are captioned as a complete appearance and go on to the comparison with
    // the current terrain below.
    default:
      break;
  }
  // The very buffer the appearance was made from, not equal bytes.
  const bool same = current && current->stale == 0 && editor.appearance_terrain != nullptr &&
                    editor.appearance_terrain == current->landscape;
  // The null test matters: a picture without a recorded buffer and a terrain without a landscape
  // would otherwise compare equal and be called complete. A stale terrain also reads as previous,
  // even while it still holds the same buffer.
  return same ? "Complete terrain appearance" : "Previous complete appearance (the current terrain differs)";
}

void start_empty_drawing(shell::DesktopState& desktop) {
  (void)terrain_frontend_files::start_empty_drawing(desktop);
}

void draw_terrain_editor_panel(shell::DesktopState& desktop, ui::Ui& ui,
                               const terrain_frontend::TerrainPageResources& resources) {
  // The status line is drawn before the controls, so a message set by a click further down is
  // shown on the next draw.
  const TerrainEditorState& editor = desktop.terrain_editor();
  // Before there is a terrain, the theme and water that "New empty drawing" or a generated landscape
  // takes are ones the game data holds, as on the original-style page: a drawing on a theme the
  // folder lacks could never be previewed.
  if (!editor.document.current && !data_operation_runs(desktop)) {
    // Repeated on each idle draw until there is a terrain, so folders are settled again if the
    // game data changes meanwhile. Once a terrain exists its own folders are left alone, even if
    // they are not listed.
    desktop.edit_terrain_editor([&desktop](TerrainEditorState& edited) {
      terrain_editor::start_on_listed_folders(edited.request_draft.theme, edited.request_draft.water,
                                              desktop.data().asset_store().get(),
                                              desktop.data().derived().additional_themes_shown);
    });
  }
  // 1 and 2.
  (void)panel_label(ui, editor.editor_status);
  named_section(desktop, ui, resources);
  // 3. A save never offers the cancel.
  if (data_operation_runs(desktop)) {
    (void)panel_label(ui, kProgressText);
    // The button is not drawn at all for an operation that cannot be cancelled, since the test
    // comes first. It stands outside the block below, whose disabled flag would otherwise disable
    // it just when it is needed.
    if (terrain_frontend::terrain_operation_cancellable(desktop) &&
        terrain_button(ui, kCancelOperationLabel, true).clicked)
      terrain_frontend::cancel_terrain_operation(desktop);
  }
  // 4 and 5. Every control of the block waits while a data operation runs.
  const bool idle = !data_operation_runs(desktop);
  {
    ui::UiBuilder builder;
    builder.id = ui::widget_id_with_key(ui.id(), "terrain-interactive-controls");
    // The flag is taken once, before any section is drawn. A click that starts work therefore
    // leaves the rest of this frame's block enabled, and the block is disabled from the next draw
    // on.
    builder.disabled = !idle;
    ui::Ui block = ui::ui_new_child(ui, builder);
    // The outer region carries the id and the disabled flag, the inner one the stacked sections.
    // Their sizes are passed up afterwards from the inside out, sections to block and block to
    // panel; skipping either step would let the state lines overlap the controls.
    ui::Ui sections = ui::ui_new_child(block, ui::UiBuilder{});
    section(sections, "terrain-browser",
            [&](ui::Ui& region) { draw_terrain_import_browser(desktop, region); });
    section(sections, "terrain-generation-controls",
            [&](ui::Ui& region) { draw_terrain_generation_controls(desktop, region); });
    (void)ui::ui_separator(sections);
    section(sections, "terrain-brush-toolbar", [&](ui::Ui& region) { brush_toolbar(desktop, region); });
    section(sections, "terrain-drawing", [&](ui::Ui& region) { drawing_section(desktop, region); });
    section(sections, "terrain-preview-actions",
            [&](ui::Ui& region) { preview_actions(desktop, region, resources); });
    (void)ui::ui_separator(sections);
    section(sections, "terrain-primary-actions",
            [&](ui::Ui& region) { primary_actions(desktop, region, resources); });
    (void)ui::ui_allocate_space(block, sections.used_rect().width(), sections.used_rect().height());
    (void)ui::ui_allocate_space(ui, block.used_rect().width(), block.used_rect().height());
  }
  // 6. A control of the block started an operation: its focus is given back when it ends.
  if (idle && data_operation_runs(desktop)) {
    // The earlier flag says idle and the fresh one says busy, so the work began in this pass. The
    // focus is noted now, while the control that was used is still enabled.
    desktop.edit_terrain_editor(
        [&ui](TerrainEditorState& edited) { edited.saved_focus = ui::focused_widget(ui.context()); });
  }
  // 7.
  if (const std::optional<terrain::SavedTerrain>& current = editor.document.current) {
    (void)panel_label(ui, current->stale != 0 ? kDrawingChangedText : kCompleteReadyText);
    // With no stored terrain the comparison is not reached and the text says the terrain is not
    // saved. This line is independent of the one above, so a terrain can be ready for Setup and
    // still unsaved.
    const bool saved = editor.stored_terrain && terrain::terrain_request_eq(*editor.stored_terrain, *current);
    (void)panel_label(ui, saved ? kSavedUnchangedText : kNotSavedText);
  }
  // 8.
  appearance_preview(desktop, ui);
}

}  // namespace zk::terrain_editor_panel
