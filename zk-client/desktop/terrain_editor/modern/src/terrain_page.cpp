/*
 * Runs the terrain page one frame at a time: finished jobs are applied first, then a single
 * snapshot of the editor is taken and the whole frame is drawn from it. Controls report what was
 * used into one record, from which a single action is picked and carried out once they are drawn.
 * The editor does the slow work as jobs, so an outcome shows up in a later frame's snapshot and is
 * matched there with what the page state remembers, such as the name being saved or the chooser's
 * phase. The canvas is the exception: it paints straight into the document. The chooser comes last
 * because it lies over the page and may leave it.
 */
#include "zk/workshop_terrain_page/terrain_page.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "zk/lists/menu_dropdown.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_modal.h"
#include "zk/menu/menu_paint.h"
#include "zk/menu/menu_text.h"
#include "zk/menu/menu_values.h"
#include "zk/menu/menu_widgets.h"
#include "zk/terrain/terrain_library.h"
#include "zk/terrain_editor/terrain_names.h"
#include "zk/terrain_editor_live/live_editor.h"
#include "zk/terrain_editor_live/live_text_field.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/workshop/file_dialog.h"
#include "zk/workshop/workshop_prompts.h"
#include "zk/workshop_terrain_page/terrain_chooser.h"

#include "zk/base/ascii.h"

namespace zk::workshop_terrain_page {
namespace {

using menu::MenuButtonStyle;
using ui::Color32;
using ui::Rect;

constexpr Color32 kLabelBrown = Color32::rgba(107, 58, 18, 255);
constexpr Color32 kRefusalRed = Color32::rgba(208, 33, 60, 255);
constexpr Color32 kSky = Color32::rgba(38, 52, 92, 255);
constexpr Color32 kBusyVeil = Color32::rgba(20, 20, 30, 150);
constexpr std::uint32_t kCardStyle = 47;
// Bits of the input's button masks: bit 0 is the primary button, which paints or erases as the
// tool says, and bit 1 the secondary one.
constexpr std::uint8_t kPrimaryBit = 1U << 0U;
constexpr std::uint8_t kSecondaryBit = 1U << 1U;
// A path field takes as much as a folder path commonly needs.
constexpr std::uint64_t kImportPathChars = 1024;

ui::WidgetId page_id() {
  return ui::widget_id_from_key(kTerrainPageKey);
}
// The page's controls take their identity from the page's key and their own. The focus and
// text-edit checks compare these ids, so a key used in such a check, like "code", has to be the
// one its control is drawn with.
ui::WidgetId control_id(std::string_view key) {
  return ui::widget_id_with_key(page_id(), key);
}

// Shows the notice and plays the refusal cue but leaves the status line alone; callers that want
// the text there as well set it themselves.
void refuse(menu::MenuFrame& frame, std::string_view title, std::string text) {
  menu::show_menu_notice(frame.motion, frame.notice, std::string(title), std::move(text));
  frame.cues.push_back(menu::kCueRefused);
}

// Strips spaces, tabs and line ends from both ends. Text made of nothing else becomes empty, which
// disables the Import button and makes "Load code" act like "New terrain".
std::string trimmed(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// Step 1: jobs, the library's first load and a pending save.
void pump_jobs_and_library(TerrainEditorPages& editor) {
  // Takes one step per frame: apply finished jobs, then start the library's first load, then a
  // pending save. The snapshot is read anew at each check because the call before it may have
  // changed the state.
  editor.pump_terrain_jobs();
  if (editor.terrain_page_snapshot().busy) return;
  // The load is asked for without a name, on the first frame that is not busy. Returning here lets
  // a pending save wait for a later frame instead of starting beside the load.
  if (!editor.named_library_requested()) {
    editor.start_named_terrain_library_load(std::nullopt);
    return;
  }
  if (!editor.terrain_page_snapshot().save_pending) return;
  editor.save_named_terrain();
  // A refused save produces no job whose end could be noticed, so the refusal is collected right
  // after the attempt. It goes to the status line, where announce_save picks it up for the notice.
  if (std::optional<std::string> refusal = editor.take_named_terrain_refusal()) {
    editor.request_frontend_sound(kSoundSaveRefused);
    editor.set_terrain_status(std::move(*refusal));
  }
}

// Step 4: the import dialog's answer.
void take_import_answer(TerrainEditorPages& editor, TerrainWorkshopState& state, menu::MenuFrame& frame) {
  const workshop::FileDialogOutcome answer =
      workshop::take_file_dialog_answer(frame.ui.context(), state.import_dialog_open);
  if (answer.answer == workshop::FileDialogAnswer::Unusable) {
    refuse(frame, kCantImportTitle, std::string(kUnusablePath));
    return;
  }
  if (answer.answer == workshop::FileDialogAnswer::Unavailable) {
    // Without a desktop dialog the page offers a field for the bitmap's path instead.
    refuse(frame, kCantImportTitle, std::string(kFileDialogUnavailable));
    editor.set_terrain_status(std::string(kFileDialogUnavailable));
    // Opens the typed-path row, but keeps a path that is already being typed there.
    if (!state.import_path) state.import_path.emplace();
    return;
  }
  // Any other answer, such as none yet, leaves the page as it is.
  if (answer.answer != workshop::FileDialogAnswer::Chosen) return;
  // A refused import leaves its reason in the status line, so the text is read from a new snapshot
  // and not from the frame's own, which is older.
  if (auto started = editor.start_bitmap_import(answer.folder, answer.name); !started)
    refuse(frame, kCantImportTitle, editor.terrain_page_snapshot().status);
}

// Step 5: the outcome of the save the page asked for.
void announce_save(const TerrainPageSnapshot& snapshot, TerrainWorkshopState& state, menu::MenuFrame& frame) {
  // Waits until the save has run its course: no job, no pending name and no open replace question.
  // Until then the remembered name stays for a later frame.
  if (snapshot.busy || snapshot.save_pending || snapshot.replace_name || !state.save_notice_name) return;
  // Taking the name out of the state makes the announcement happen once.
  const std::string name = *std::exchange(state.save_notice_name, std::nullopt);
  const bool listed =
      snapshot.saved_names && std::ranges::any_of(*snapshot.saved_names, [&](const std::string& saved) {
        return base::ascii_equal_ignoring_case(saved, name);
      });
  // Both signs are needed. A name can be in the library from an earlier save, so being listed does
  // not prove that this save worked; the terrain must also no longer be marked as unsaved.
  // Otherwise the status line is shown as the reason.
  if (listed && !snapshot.unsaved) {
    menu::show_menu_notice(frame.motion, frame.notice, std::string(kTerrainSavedTitle), name);
    frame.cues.push_back(kCueTerrainSaved);
  } else {
    refuse(frame, kCantSaveTitle, snapshot.status);
  }
}

// The chooser's modal: a submitted choice followed up, the back input, the chooser drawn one level
// up, and its outcome.
void follow_chooser(TerrainEditorPages& editor, TerrainWorkshopState& state, menu::MenuFrame& frame,
                    const TerrainPageSnapshot& snapshot) {
  if (!state.chooser) return;
  // The chooser is taken out of the page state first, so it counts as closed unless the end of
  // this function puts it back. Each early return below therefore closes it.
  TerrainChooserState chooser = std::move(*state.chooser);
  state.chooser.reset();
  const TerrainCommitPurpose use = editor.stacked_on_setup() ? TerrainCommitPurpose::PrepareForSetup
                                                             : TerrainCommitPurpose::ChooseAndLeave;
  if (const auto* submitted = std::get_if<TerrainChooserSubmitted>(&chooser.phase);
      submitted != nullptr && !snapshot.busy) {
    // A job that ended without a result leaves the old terrain, and that may have a current
    // preview too, so the identity must also differ from the one noted at submission.
    const bool arrived = snapshot.preview_current && snapshot.has_terrain &&
                         editor.current_terrain_identity() != submitted->previous_terrain;
    // Copied before the phase is replaced, because the pointer refers into the phase and is no
    // longer valid after the assignment.
    const TerrainChooserCardRef card = submitted->card;
    chooser.phase = TerrainChooserBrowsing{};
    // On entry from the battle setup the choice is also the final answer, so the terrain is
    // committed straight away and the card stays marked while that runs.
    if (arrived && chooser.opened_on_entry) {
      editor.commit_terrain_drafts(use);
      chooser.phase = TerrainChooserBrowsing{card};
    } else if (arrived) {
      // Opened with "Browse", the chooser has done its part: the terrain is on the canvas behind
      // it, and returning here closes it with a cue.
      frame.cues.push_back(kCueTerrainSaved);
      return;
    } else {
      refuse(frame, kCantUseTerrainTitle, snapshot.status);
    }
  } else if (auto* browsing = std::get_if<TerrainChooserBrowsing>(&chooser.phase);
             browsing != nullptr && browsing->pending_card && !snapshot.busy) {
    // A pending card means that a commit was asked for. Reaching an idle frame with the chooser
    // still open shows that it did not lead off the page, so the mark is removed and the status
    // given as the reason.
    browsing->pending_card.reset();
    refuse(frame, kCantUseTerrainTitle, snapshot.status);
  }
  if (frame.focus.actions.back) {
    // The back input is used up here so that nothing else reacts to it. A chooser opened on entry
    // takes the page with it, since the user never asked for the editor beneath.
    frame.focus.actions.back = false;
    frame.cues.push_back(menu::kCueBack);
    if (chooser.opened_on_entry) editor.leave_current_page();
    return;
  }
  const float u = frame.unit;
  const Rect screen = ui::screen_rect(frame.ui.context());
  const Rect content = menu::menu_modal_frame(frame, screen, 64.0F * u, 42.0F * u, kChooserTitle,
                                              chooser.opened_at, frame.motion.high_contrast);
  TerrainChooserOutcome outcome = TerrainChooserOutcome::Stay;
  {
    // The raised focus layer lasts for this block, so the chooser's cards take input while the
    // page's controls beneath do not.
    const menu::MenuFocusLayer layer(frame.focus);
    // The last two rectangles are the status strip, 1.6u high at the bottom, and the card area,
    // which starts 4.4u down to clear the tab strip and ends 2.2u above the bottom, leaving 0.6u
    // between cards and status.
    const TerrainChooserContext context{
        chooser,
        ui::widget_id_from_key(kChooserKey),
        content,
        editor,
        state.mission_catalogue,
        snapshot,
        Rect{{content.min.x, content.max.y - 1.6F * u}, content.max},
        Rect{{content.min.x, content.min.y + 4.4F * u}, {content.max.x, content.max.y - 2.2F * u}}};
    outcome = draw_terrain_chooser(context, frame);
  }
  switch (outcome) {
    case TerrainChooserOutcome::LeavePage:
      editor.leave_current_page();
      break;
    case TerrainChooserOutcome::Close:
      break;
    case TerrainChooserOutcome::Stay:
      // Staying open is the one outcome that returns the chooser to the page state, with the tab,
      // scroll and phase it has now.
      state.chooser = std::move(chooser);
      break;
  }
}

// The columns of a row: each element's width, gaps of 0.6u, from `left`.
std::vector<Rect> row(float left, float top, float bottom, std::span<const float> widths, float gap) {
  std::vector<Rect> rects;
  float x = left;
  for (const float w : widths) {
    // A negative width is drawn as zero, so a narrow window cannot turn a column inside out or
    // push the next ones back. From 10 with widths 20, -5 and 30 and a gap of 2, the columns run
    // 10 to 30, 32 to 32 and 34 to 64.
    rects.push_back(Rect{{x, top}, {x + std::max(w, 0.0F), bottom}});
    x += std::max(w, 0.0F) + gap;
  }
  return rects;
}

// The typed path's import: a full path is split into its folder and file name and read as the
// dialog's choice would be; the row closes once the import has started.
void import_typed_path(TerrainEditorPages& editor, TerrainWorkshopState& state, menu::MenuFrame& frame) {
  // The caller must make sure that the path is present; it is read here without a check.
  const std::filesystem::path path(trimmed(*state.import_path));
  // Needs all three parts: "/maps/hill.bmp" splits into "/maps" and "hill.bmp", while "hill.bmp"
  // alone has no folder and "/maps/" has no file name.
  if (!path.is_absolute() || !path.has_filename() || !path.has_parent_path()) {
    editor.set_terrain_status(std::string(kNotAFullPath));
    refuse(frame, kCantImportTitle, std::string(kNotAFullPath));
    return;
  }
  if (auto started = editor.start_bitmap_import(path.parent_path().string(), path.filename().string());
      !started) {
    refuse(frame, kCantImportTitle, editor.terrain_page_snapshot().status);
    // The row stays open with its text after a refusal, so that the path can be corrected.
    return;
  }
  frame.cues.push_back(menu::kCueActivated);
  state.import_path.reset();
}

// The row of the typed bitmap path over the foot of the canvas: label, field, Import and Close.
void draw_import_path_row(TerrainEditorPages& editor, TerrainWorkshopState& state, menu::MenuFrame& frame,
                          const Rect& rect, bool enabled, bool idle) {
  const float u = frame.unit;
  const float gap = 0.6F * u;
  const ui::Painter& painter = frame.ui.painter();
  // The band lies over the lowest part of the canvas area, which ends 9.3u above the card's bottom
  // edge. That is why the page treats the canvas as covered while this row is open: clicks meant
  // for the row would otherwise paint.
  const Rect band{{rect.min.x + 1.4F * u, rect.max.y - 12.2F * u},
                  {rect.max.x - 1.4F * u, rect.max.y - 9.4F * u}};
  ui::painter_rect_filled(painter, band, Color32::rgba(240, 232, 214, 235));
  const float top = band.min.y + 0.2F * u;
  const float bottom = band.max.y - 0.2F * u;
  // The field takes what the label (7u), the two buttons (6u each), the left inset and four gaps
  // leave. With u = 10 and a band 800 wide that is 800 - 190 - 24 - 4 = 582; three of the gaps
  // separate the cells and the fourth is the right margin.
  const float field_width = band.width() - (7.0F + 6.0F + 6.0F) * u - 4.0F * gap - 0.4F * u;
  const std::array<float, 4> widths{7.0F * u, field_width, 6.0F * u, 6.0F * u};
  const std::vector<Rect> cells = row(band.min.x + 0.4F * u, top, bottom, widths, gap);
  const ui::Vec2 label =
      menu::measure_menu_text(painter, kImportPathLabel, 0.85F * u, menu::menu_style(kLabelBrown, 2));
  (void)menu::paint_menu_text(painter, cells[0].min.x, cells[0].center().y - label.y / 2.0F, kImportPathLabel,
                              0.85F * u, menu::menu_style(kLabelBrown, 2));
  terrain_editor_live::live_text_field(frame, control_id("import-path"), cells[1], *state.import_path,
                                       kImportPathPlaceholder, enabled, kImportPathChars);
  // Starting an import needs an idle editor and some text, while typing and "Close" keep working
  // during a job.
  const bool go =
      menu::menu_button(frame, control_id("import-path-go"), cells[2], "Import", MenuButtonStyle::Outline,
                        enabled && idle && !trimmed(*state.import_path).empty())
          .activated;
  const bool close = menu::menu_button(frame, control_id("import-path-close"), cells[3], "Close",
                                       MenuButtonStyle::Outline, enabled)
                         .activated;
  // Handled after the whole row is drawn, because both branches can clear the path that the field
  // above edits in place. "Close" wins if both buttons report.
  if (close) {
    frame.cues.push_back(menu::kCueBack);
    state.import_path.reset();
  } else if (go) {
    import_typed_path(editor, state, frame);
  }
}

Rect canvas_area(const Rect& rect, float u) {
  // The space between the top row and the tools. Drawing and hit testing both start from here, so
  // a change moves the picture and its sensitive area together. With u = 10, a card 600 high
  // leaves 600 - 56 - 93 = 451.
  return Rect{{rect.min.x + 1.4F * u, rect.min.y + 5.6F * u}, {rect.max.x - 1.4F * u, rect.max.y - 9.3F * u}};
}

// The canvas: the texture of the drawing over a sky, painting by pointer while it takes input.
void draw_live_terrain_canvas(TerrainEditorPages& editor, TerrainWorkshopState& state, menu::MenuFrame& frame,
                              const Rect& area, const TerrainPageSnapshot& snapshot, bool covered) {
  namespace live = terrain_editor_live;
  const ui::Painter& painter = frame.ui.painter();
  const float u = frame.unit;
  const live::CanvasFit fit = live::fit_live_canvas(area);
  const Rect& canvas = fit.canvas;
  // Painting needs an uncovered page, a terrain and no running job.
  const bool canvas_enabled = !covered && snapshot.has_terrain && !snapshot.busy;
  terrain_document::TerrainDocument& document = editor.terrain_document();
  // Noted before any painting, so that a different revision further down shows that this frame
  // changed the drawing, whether by keyboard or by pointer.
  const std::uint64_t revision = document.revision;
  const std::uint16_t radius = live::live_brush_radius(state.brush_size);

  // During keyboard painting the canvas alone takes the menu's inputs, one level above the page.
  if (state.keyboard_painting) frame.focus.layer += 1;
  // While keyboard painting is on, the item stays enabled even if painting is not possible just
  // now, as during a job. The dab below checks that for itself.
  const menu::MenuItemResponse response =
      menu::menu_focus_item(frame, control_id("canvas"), canvas, menu::MenuItemKind::Plain,
                            state.keyboard_painting || canvas_enabled);
  // The layer is put back at once, so the controls drawn after the canvas stay on the page's own
  // level and do not take the inputs used for painting.
  if (state.keyboard_painting) frame.focus.layer -= 1;
  // An activation without a pointer position came from the keyboard or a pad. Clicks are left to
  // the stroke code below, otherwise a click would also start keyboard painting.
  const bool confirmed = response.activated && !response.pointer_fraction;
  if (state.keyboard_painting) {
    constexpr std::array<live::CursorMove, 4> kMoves{live::CursorMove::Up, live::CursorMove::Down,
                                                     live::CursorMove::Left, live::CursorMove::Right};
    // The direction is used as an index into the moves, so their order must match the menu's
    // direction codes. It is then cleared, or the same press would move the focus as well.
    if (frame.focus.direction < kMoves.size()) {
      state.cursor = live::move_canvas_cursor(state.cursor, kMoves[frame.focus.direction]);
      frame.focus.direction = menu::kDirectionNone;
    }
    // Taken out even when nothing can be painted, so the input does not linger for another
    // control. On the page itself the same input is the shortcut for "Use terrain".
    const bool secondary = std::exchange(frame.focus.actions.extra, false);
    if (canvas_enabled && (confirmed || secondary)) {
      // Start and end are the same point, which makes a single dab. The second input erases
      // whatever the tool switch says.
      auto painted = live::paint_live_stroke(document, false, state.cursor, state.cursor, radius,
                                             secondary || state.erase, state.square);
      // Ends the stroke at once, so each press of the key is a stroke of its own.
      live::commit_live_stroke(document);
      if (!painted) editor.set_terrain_status(std::move(painted.error()));
      frame.cues.push_back(kCuePaintDab);
    }
  } else if (confirmed && canvas_enabled) {
    frame.cues.push_back(menu::kCueModalOpened);
    // This press only enters the mode and places the cursor; the first dab takes another press.
    state.keyboard_painting = true;
    state.cursor = live::kCursorStart;
  }
  // Drawn first, so that the sky shows through wherever the picture is transparent and fills the
  // canvas when there is no picture.
  ui::painter_rect_filled(painter, canvas, kSky);

  const ui::UiContext& context = frame.ui.context();
  struct Pointer {
    std::optional<ui::Vec2> at;
    std::uint8_t down = 0;
    std::uint8_t pressed = 0;
  };
  const Pointer pointer = ui::with_input(context, [](const ui::InputState& input) {
    return Pointer{input.pointer, input.buttons_down, input.buttons_pressed};
  });
  const bool over = pointer.at && canvas.contains(*pointer.at);
  // Decided on the frame of the press and kept while the button is held. A drag that began on a
  // slider or another control therefore does not paint when it crosses the canvas, and one that
  // began on the canvas still counts after it has left it.
  if ((pointer.pressed & kPrimaryBit) != 0) state.primary_on_canvas = over;
  // Comes after the press check, so a press and release within one frame does not leave the flag
  // set.
  if ((pointer.down & kPrimaryBit) == 0) state.primary_on_canvas = false;

  // Keyboard painting switches the pointer off, which keeps the two from drawing at once. The call
  // is still made on such frames, with the enabled flag telling the stroke code so.
  live::PointerFrame input{.enabled = canvas_enabled && !state.keyboard_painting,
                           .pointer = pointer.at,
                           .primary_held_on_canvas = state.primary_on_canvas,
                           .secondary_down = (pointer.down & kSecondaryBit) != 0,
                           .secondary_pressed = (pointer.pressed & kSecondaryBit) != 0};
  if (std::optional<std::string> refusal = live::live_pointer_frame(document, state.stroke, canvas, input,
                                                                    radius, state.erase, state.square)) {
    editor.set_terrain_status(std::move(*refusal));
  }
  // Told once per frame after both ways of painting, so the editor can mark the drawing as edited
  // and renew its text drafts.
  if (document.revision != revision) editor.drawing_edited();

  // The terrain's own picture while its drawing is as it was made, the source's picture being
  // decoded meanwhile. After an edit the land in the theme's own texture once it is loaded, pixels
  // the edit left alone keeping the decoded picture's colours; until the look has loaded (or on a
  // display that cannot take the 1920-pixel texture) the drawing's mask in two greys, which such a
  // display lacks too.
  if (document.current && document.current->drawing &&
      document.current->drawing->size() == live::kDrawingRowBytes * live::kDrawingHeight) {
    // Reached only with a drawing of exactly the expected size, since the texture code reads full
    // rows. With any other drawing the canvas shows the plain sky.
    std::optional<ui::TextureId> picture = editor.current_appearance();
    // A landscape read back from the library has no picture of its own in this run; while its
    // drawing is the one its landscape was made from, the landscape's colours are decoded for it too,
    // so that its grass keeps its colour instead of the theme's soil.
    if (picture || document.current->stale == 0) editor.prepare_live_source();
    // The first source that is available wins: the terrain's own picture, the live texture, the
    // mask.
    if (picture) {
      // The terrain's own picture.
    } else if (const live::ThemeLook look = editor.theme_look(); look && live::live_texture_fits(context)) {
      (void)live::update_live_canvas_texture(state.canvas, context, look, editor.live_source(),
                                             *document.current->drawing, false);
      // If the update has made no texture, nothing is drawn over the sky in this frame.
      if (state.canvas.texture) picture = state.canvas.texture->id();
    } else if (terrain_document::upload_terrain_mask_texture(document, context) && document.mask_texture) {
      picture = document.mask_texture->handle.id();
    }
    if (picture)
      ui::painter_image(painter, *picture, canvas, Rect{{0.0F, 0.0F}, {1.0F, 1.0F}},
                        Color32::rgba(255, 255, 255, 255));
  }
  if (!snapshot.has_terrain) {
    const ui::Vec2 size =
        menu::measure_menu_text(painter, kEmptyCanvasText, 0.9F * u, menu::menu_style({}, 5));
    (void)menu::paint_menu_text(painter, canvas.center().x - size.x / 2.0F, canvas.center().y - size.y / 2.0F,
                                kEmptyCanvasText, 0.9F * u,
                                menu::menu_style(Color32::rgba(240, 232, 214, 255), 5));
  }
  // The brush under the keyboard cursor or the pointer.
  std::optional<ui::Vec2> centre;
  if (state.keyboard_painting) {
    // The half moves the mark to the middle of the drawing's pixel. With the canvas starting at
    // 100 and a scale of 0.5, cursor column 960 lies at 100 + 960.5 × 0.5 = 580.25.
    centre = ui::Vec2{canvas.min.x + (static_cast<float>(state.cursor.x) + 0.5F) * fit.scale,
                      canvas.min.y + (static_cast<float>(state.cursor.y) + 0.5F) * fit.scale};
  } else if (canvas_enabled && pointer.at && over) {
    centre = pointer.at;
  }
  if (centre) {
    // The radius is in the drawing's pixels and is scaled to the screen, so the outline shows the
    // area a dab covers at any window size.
    const float r = fit.scale * static_cast<float>(radius);
    const ui::Stroke outline{1.5F, Color32::rgba(255, 250, 240, 255)};
    if (state.square) {
      const Rect box{{centre->x - r, centre->y - r}, {centre->x + r, centre->y + r}};
      ui::painter_line_segment(painter, box.min, {box.max.x, box.min.y}, outline);
      ui::painter_line_segment(painter, {box.max.x, box.min.y}, box.max, outline);
      ui::painter_line_segment(painter, box.max, {box.min.x, box.max.y}, outline);
      ui::painter_line_segment(painter, {box.min.x, box.max.y}, box.min, outline);
    } else {
      ui::painter_add(painter, ui::Shape{ui::CircleShape{*centre, outline, r, Color32{}}});
    }
  }
  // Drawn last, so the veil also dims the picture, the hint text and the brush while a job runs.
  if (snapshot.busy) ui::painter_rect_filled(painter, canvas, kBusyVeil);
}

}  // namespace

Rect terrain_canvas_rect(const Rect& rect, float u) {
  // Goes through the same area and fit as the drawing code, so the page's test for a click on the
  // canvas agrees with what is on screen.
  return terrain_editor_live::fit_live_canvas(canvas_area(rect, u)).canvas;
}

void open_terrain_page(TerrainWorkshopState& state, std::optional<double> chooser_opened_at) {
  // Saved before the reset, which would otherwise drop the texture along with everything else,
  // including the mission catalogue.
  terrain_editor_live::LiveCanvasTexture canvas = std::move(state.canvas);
  state = TerrainWorkshopState{};
  state.canvas = std::move(canvas);
  if (chooser_opened_at) {
    state.chooser.emplace();
    state.chooser->opened_at = *chooser_opened_at;
    // This flag changes what the chooser's answers mean: a chosen terrain is committed at once,
    // and going back leaves the whole page.
    state.chooser->opened_on_entry = true;
  }
}

std::int32_t step_brush_size(std::int32_t size, bool up) {
  // Whole-number division finds the multiple of 5. Up: 30 gives 35 and 33 gives 35. Down:
  // subtracting 1 first makes 30 give 25 instead of staying, and 33 gives 30. The clamp turns 5
  // down into 1 and 100 up into 100.
  const std::int32_t next = up ? size / 5 * 5 + 5 : (size - 1) / 5 * 5;
  return std::clamp(next, 1, 100);
}

std::optional<TerrainWorkshopAction> terrain_workshop_action(const TerrainControlsActed& acted) {
  using A = TerrainWorkshopAction;
  // The order settles frames in which several controls report, as when back and a button coincide:
  // with both cancel and save set, the page cancels. Two pairs share a result, so the caller looks
  // at the record again to learn which list to open.
  if (acted.use) return A::UseTerrain;
  if (acted.cancel) return A::Cancel;
  if (acted.save) return A::Save;
  if (acted.saved_list) return A::OpenList;
  if (acted.import) return A::ImportBitmap;
  if (acted.browse) return A::Browse;
  if (acted.new_terrain) return A::NewTerrain;
  if (acted.load_code) return A::LoadCode;
  if (acted.type) return A::ChangeType;
  if (acted.theme_or_water) return A::OpenList;
  if (acted.shortcut) return A::UseTerrain;
  return std::nullopt;
}

std::vector<TerrainHint> terrain_page_hints(bool keyboard_painting, bool covered, bool chooser_open) {
  // The topmost layer decides: the chooser first, then keyboard painting, then a list or the
  // replace prompt, and last the plain page.
  if (chooser_open) return {{5, "Group"}, {0, "Choose"}, {1, "Close"}};
  if (keyboard_painting) return {{0, "Paint"}, {2, "Erase"}, {1, "Done"}};
  if (covered) return {{0, "Select"}, {1, "Close"}};
  return {{0, "Select"}, {3, "Use terrain"}, {1, "Cancel"}};
}

void terrain_workshop_page(TerrainEditorPages& editor, TerrainWorkshopState& state, menu::MenuFrame& frame,
                           const Rect& rect, std::vector<TerrainHint>* hints) {
  // Must come first, because finished jobs change what the snapshot below holds and can even end
  // the page.
  pump_jobs_and_library(editor);
  if (!editor.terrain_page_shown()) return;
  // The frame is drawn from this one copy. What an action changes further down appears in the next
  // frame, so a refusal that needs the latest status has to read it from a new snapshot.
  const TerrainPageSnapshot snapshot = editor.terrain_page_snapshot();
  take_import_answer(editor, state, frame);
  announce_save(snapshot, state, frame);
  // The terrain's code follows the terrain unless the user is typing in the code field itself.
  if (snapshot.code != state.code_shown && frame.focus.text_in_edit != control_id("code")) {
    // The entry is replaced only when the terrain's code differs from the one last copied, so
    // typed text survives until then. If the code changes while the field is being edited, the
    // remembered code stays old and the copy is made once editing ends.
    state.code_entry = snapshot.code;
    state.code_shown = snapshot.code;
  }

  const float u = frame.unit;
  const float gap = 0.6F * u;
  const ui::Painter& painter = frame.ui.painter();
  menu::paint_paper_card(painter, rect, 1.2F * u, kCardStyle,
                         menu::PaperCardLook{u, frame.motion.high_contrast});
  const float x0 = rect.min.x;
  const float y0 = rect.min.y;
  const float x1 = rect.max.x;
  const float y1 = rect.max.y;

  // The modal gate: the chooser, a list or the replace prompt covers the page.
  const bool covered = state.chooser.has_value() || state.list_open || snapshot.replace_name.has_value();
  TerrainControlsActed acted;
  // Set when the back input asks to cancel, so that the Cancel action below does not play the same
  // cue twice.
  bool back_cued = false;
  if (covered) {
    // A covered page ends keyboard painting, so the mode is not still active when the list or
    // prompt closes.
    state.keyboard_painting = false;
  } else {
    // Looks at press and release alike, as the back input may come with either end of a secondary
    // click.
    const bool secondary_click = ui::with_input(frame.ui.context(), [](const ui::InputState& input) {
      return (input.buttons_released & kSecondaryBit) != 0 || (input.buttons_pressed & kSecondaryBit) != 0;
    });
    const bool pointer_over =
        frame.focus.pointer_seen && terrain_canvas_rect(rect, u).contains(frame.focus.pointer_position);
    // On the canvas the secondary button erases. Without this, erasing would also count as back
    // and cancel the page, dropping the edits. An active stroke counts too, because the button may
    // be released outside the canvas.
    if (secondary_click && (pointer_over || state.stroke.active)) frame.focus.actions.back = false;
    if (frame.focus.input_mode == menu::kInputPointer) state.keyboard_painting = false;
    // Back leaves one level at a time: the first press ends keyboard painting, the next one
    // cancels the page.
    if (frame.focus.actions.back) {
      frame.cues.push_back(menu::kCueBack);
      if (state.keyboard_painting) {
        state.keyboard_painting = false;
      } else {
        acted.cancel = true;
        back_cued = true;
      }
      frame.focus.actions.back = false;
    }
    // During keyboard painting the input is left untouched, because the canvas takes it to erase.
    if (!state.keyboard_painting && frame.focus.actions.extra) {
      acted.shortcut = true;
      frame.focus.actions.extra = false;
    }
  }
  const bool idle = !snapshot.busy;

  // Top row.
  const float code_width =
      (x1 - 1.4F * u - 8.5F * u) - (x0 + 1.4F * u + (10.5F + 9.0F + 10.0F) * u + 4.0F * gap);
  // The code field takes the width the other columns leave. With u = 10 and a card from 0 to 1200,
  // it gets 1101 - 333 = 768, and the "Load code" button then ends at 1186, the same 14 from the
  // edge as the left column.
  const std::array<float, 5> top_widths{10.5F * u, 9.0F * u, 10.0F * u, code_width, 8.5F * u};
  const std::vector<Rect> top = row(x0 + 1.4F * u, y0 + 2.4F * u, y0 + 4.8F * u, top_widths, gap);
  constexpr std::array<std::string_view, 4> kTopLabels{"Theme", "Water", "Type", "Code"};
  for (std::size_t i = 0; i < kTopLabels.size(); ++i)
    (void)menu::paint_menu_text(painter, top[i].min.x, y0 + 1.3F * u, kTopLabels[i], 0.78F * u,
                                menu::menu_style(kLabelBrown, 2));
  // Kept in separate variables although the record holds them as one flag, because the action
  // below has to know which of the two lists to open.
  const bool theme_open =
      lists::menu_dropdown_field(frame, control_id("theme"), top[0], "Theme",
                                 terrain_editor_live::folder_display_name(snapshot.theme), idle && !covered)
          .activated;
  const bool water_open =
      lists::menu_dropdown_field(frame, control_id("water"), top[1], "Water",
                                 terrain_editor_live::folder_display_name(snapshot.water), idle && !covered)
          .activated;
  // Starts from the snapshot in every frame and is changed in place by the switch. A refused
  // change therefore falls back to the terrain's real type in the next frame.
  std::uint8_t kind = snapshot.cavern ? 1 : 0;
  const Rect type_rect{{top[2].min.x, y0 + 2.5F * u}, {top[2].max.x, y0 + 4.7F * u}};
  // The switches stay drawn under a list or a prompt, whose focus layer keeps them from reacting;
  // what they report while the page is covered is ignored all the same.
  const bool type_switched =
      menu::menu_two_way_switch(frame, control_id("kind"), type_rect, "Open", "Cavern", kind);
  acted.type = !covered && type_switched;
  // Leaves out the idle check, so code, name and path can still be typed while a job runs.
  const bool editable = !covered && !state.keyboard_painting;
  terrain_editor_live::live_text_field(frame, control_id("code"), top[3], state.code_entry,
                                       snapshot.drawn ? kDrawnCodePlaceholder : "Landscape code", editable);
  acted.load_code = menu::menu_button(frame, control_id("load"), top[4], "Load code",
                                      MenuButtonStyle::Outline, idle && !covered)
                        .activated;
  acted.theme_or_water = theme_open || water_open;

  // The canvas, its tools and the commands.
  draw_live_terrain_canvas(editor, state, frame, canvas_area(rect, u), snapshot,
                           covered || state.import_path.has_value());
  // Drawn after the canvas, because the row lies on top of its lower edge.
  if (state.import_path) draw_import_path_row(editor, state, frame, rect, editable, idle);
  const std::array<float, 6> tool_widths{9.5F * u, 10.0F * u, 13.0F * u, 8.5F * u, 7.5F * u, 10.0F * u};
  const std::vector<Rect> tools = row(x0 + 1.4F * u, y1 - 8.5F * u, y1 - 6.1F * u, tool_widths, gap);
  std::uint8_t tool = state.erase ? 1 : 0;
  if (menu::menu_two_way_switch(frame, control_id("tool"), tools[0], "Paint", "Erase", tool) && !covered)
    state.erase = tool == 1;
  std::uint8_t shape = state.square ? 1 : 0;
  if (menu::menu_two_way_switch(frame, control_id("shape"), tools[1], "Circle", "Square", shape) && !covered)
    state.square = shape == 1;
  const std::int32_t step = menu::menu_value_row(frame, control_id("size"), tools[2], "Size",
                                                 std::to_string(state.brush_size), !covered);
  // Only the sign of the step matters; step_brush_size picks the next value and keeps it in range.
  if (step != 0) state.brush_size = step_brush_size(state.brush_size, step > 0);
  acted.new_terrain = menu::menu_button(frame, control_id("new"), tools[3], "New terrain",
                                        MenuButtonStyle::Outline, idle && !covered)
                          .activated;
  acted.browse = menu::menu_button(frame, control_id("browse"), tools[4], "Browse\u2026",
                                   MenuButtonStyle::Outline, idle && !covered)
                     .activated;
  acted.import = menu::menu_button(frame, control_id("import"), tools[5], "Import bitmap\u2026",
                                   MenuButtonStyle::Outline, idle && !covered)
                     .activated;
  const Rect status_rect{{x0 + 1.4F * u, y1 - 5.8F * u}, {x1 - 1.4F * u, y1 - 4.3F * u}};
  lists::paint_menu_status_text(painter, u, status_rect, snapshot.status, false);
  // The status line reads out as well as shows, so that a refusal in it is heard.
  if (!snapshot.status.empty())
    menu::describe_menu_widget(frame.ui, control_id("status"), status_rect, ui::kKindLabel, snapshot.status,
                               true);

  // The bottom row.
  const bool library_loaded = snapshot.saved_names.has_value();
  const std::array<float, 4> bottom_widths{11.0F * u, 2.8F * u, 11.0F * u, 6.0F * u};
  const std::vector<Rect> bottom = row(x0 + 1.4F * u, y1 - 3.9F * u, y1 - 1.3F * u, bottom_widths, gap);
  // The loaded check must stand before the look at the names, which are absent until the library
  // is there. An empty library leaves the field disabled.
  acted.saved_list =
      lists::menu_dropdown_field(frame, control_id("saved"), bottom[0], "Saved terrain",
                                 snapshot.selected_saved.value_or("Saved terrain\u2026"),
                                 library_loaded && !snapshot.saved_names->empty() && idle && !covered)
          .activated;
  const ui::Vec2 name_size =
      menu::measure_menu_text(painter, "Name", 0.85F * u, menu::menu_style(kLabelBrown, 2));
  (void)menu::paint_menu_text(painter, bottom[1].max.x - name_size.x,
                              bottom[1].center().y - name_size.y / 2.0F, "Name", 0.85F * u,
                              menu::menu_style(kLabelBrown, 2));
  // A reference to the editor's own draft: the field edits it in place, and saving or picking a
  // saved terrain further down writes to it.
  std::string& name = editor.name_draft();
  // The field takes more than the name rule allows: a name too long is refused, not cut.
  terrain_editor_live::live_text_field(frame, control_id("name"), bottom[2], name, "Terrain name", editable,
                                       terrain::kLibraryNameFieldChars);
  // Checked after the field has taken this frame's typing, so the old refusal disappears with the
  // first changed character.
  if (state.name_refusal && state.name_refusal->name != name) state.name_refusal.reset();
  if (state.name_refusal) {
    // The refusal stands right of the Save button, short of Cancel, until the name changes.
    const float cancel_left = x1 - 1.4F * u - 9.5F * u - gap - 7.0F * u;
    // The left edge of Cancel is worked out in advance with the same sums as the button's
    // rectangle below, so the two must change together. With u = 10 and a card from 0 to 1200,
    // Save ends at 340 and Cancel starts at 1015, which leaves 350 to 1005 for the sentence.
    const Rect beside{{bottom[3].max.x + u, bottom[2].min.y}, {cancel_left - u, bottom[2].max.y}};
    menu::paint_menu_body_text(painter, beside.min.x, beside.min.y + 0.1F * u, beside.width(),
                               state.name_refusal->sentence, 0.78F * u, kRefusalRed);
    menu::describe_menu_widget(frame.ui, control_id("name-refusal"), beside, 0, state.name_refusal->sentence,
                               true);
  }
  acted.save = menu::menu_button(frame, control_id("save"), bottom[3], "Save", MenuButtonStyle::Outline,
                                 library_loaded && snapshot.has_terrain && idle && !covered)
                   .activated;
  const Rect use{{x1 - 1.4F * u - 9.5F * u, y1 - 3.9F * u}, {x1 - 1.4F * u, y1 - 1.3F * u}};
  const Rect cancel{{use.min.x - gap - 7.0F * u, use.min.y}, {use.min.x - gap, use.max.y}};
  // Keeps a cancel already set by the back input. The button stands before the "or" so that it is
  // still drawn when the flag is set.
  acted.cancel =
      menu::menu_button(frame, control_id("cancel"), cancel, "Cancel", MenuButtonStyle::Outline, !covered)
          .activated ||
      acted.cancel;
  acted.use = menu::menu_button(frame, control_id("use"), use, "Use terrain", MenuButtonStyle::Primary,
                                snapshot.has_terrain && idle && !covered)
                  .activated;

  // Acts after the row of controls is complete, so they have all been drawn from the same state.
  if (const std::optional<TerrainWorkshopAction> action = terrain_workshop_action(acted)) {
    switch (*action) {
      case TerrainWorkshopAction::OpenList:
        frame.cues.push_back(menu::kCueModalOpened);
        // The saved list is tested first, in line with the order of terrain_workshop_action; what
        // is neither saved nor theme must be water.
        state.list_kind = acted.saved_list ? TerrainListKind::Saved
                          : theme_open     ? TerrainListKind::Theme
                                           : TerrainListKind::Water;
        state.list_open = true;
        state.list_scroll = 0.0F;
        break;
      case TerrainWorkshopAction::ChangeType:
        // The switch is drawn without an enabled flag, so a change during a job has to be turned
        // away here.
        if (snapshot.busy) {
          refuse(frame, kCantChangeTypeTitle, std::string(kWaitForTerrainJob));
        } else if (auto changed = editor.change_terrain_type(kind == 1); !changed) {
          refuse(frame, kCantChangeTypeTitle, std::move(changed.error()));
        }
        break;
      case TerrainWorkshopAction::LoadCode:
        // An empty or blank field passes an empty code, which is the same request as "New
        // terrain".
        if (auto loaded = editor.load_terrain_code_text(trimmed(state.code_entry)); !loaded)
          refuse(frame, kCantLoadCodeTitle, std::move(loaded.error()));
        break;
      case TerrainWorkshopAction::NewTerrain:
        // The empty code is how a new terrain is asked for.
        if (auto made = editor.load_terrain_code_text(""); !made)
          refuse(frame, kCantMakeTerrainTitle, std::move(made.error()));
        break;
      case TerrainWorkshopAction::Browse:
        frame.cues.push_back(menu::kCueModalOpened);
        // Starts with a new chooser state. It is not marked as opened on entry, so choosing a
        // terrain returns to this page. follow_chooser draws it at the end of this same frame.
        state.chooser.emplace();
        state.chooser->opened_at = frame.motion.time;
        break;
      case TerrainWorkshopAction::ImportBitmap:
        ui::push_platform_command(
            frame.ui.context(),
            ui::CommandPickFile{
                std::string(kImportDialogTitle), std::string(kImportDialogFilter), {"bmp", "BMP"}, {}});
        // The dialog answers later; the flag lets take_import_answer look for that answer in the
        // coming frames.
        state.import_dialog_open = true;
        break;
      case TerrainWorkshopAction::Save: {
        auto checked = terrain::check_typed_library_name(name);
        if (!checked) {
          // Stores the name with its sentence, so the check beside the field can tell when the
          // name has changed. It copies the sentence before the next statement moves it away.
          state.name_refusal = TerrainNameRefusal{name, checked.error()};
          refuse(frame, kCantSaveTitle, std::move(checked.error()));
        } else if (!library_loaded) {
          refuse(frame, kCantSaveTitle, std::string(kLibraryNotLoaded));
        } else {
          // The checked form of the name replaces the typed one before the commit, because the
          // commit is given no name and works from the editor's draft.
          name = *checked;
          editor.commit_terrain_drafts(TerrainCommitPurpose::SaveUnderName);
          // Makes announce_save report the outcome once the save has ended, which takes at least
          // until the next frame.
          state.save_notice_name = std::move(*checked);
        }
        break;
      }
      case TerrainWorkshopAction::Cancel:
        if (!back_cued) frame.cues.push_back(menu::kCueBack);
        // The edits are dropped before the page is left, so the editor opens again on the terrain
        // without them.
        editor.discard_terrain_edits();
        editor.leave_current_page();
        break;
      case TerrainWorkshopAction::UseTerrain:
        frame.cues.push_back(menu::kCueActivated);
        editor.commit_terrain_drafts(editor.stacked_on_setup() ? TerrainCommitPurpose::PrepareForSetup
                                                               : TerrainCommitPurpose::ChooseAndLeave);
        break;
    }
  }

  // The list popup.
  if (state.list_open) {
    // The raw names and the shown items keep the same order and length, so the index of a picked
    // item finds the real folder or terrain name behind its display name.
    std::vector<std::string> raw;
    std::string_view current;
    switch (state.list_kind) {
      case TerrainListKind::Theme:
        raw = editor.list_terrain_themes();
        current = snapshot.theme;
        break;
      case TerrainListKind::Water:
        raw = editor.list_water_folders();
        current = snapshot.water;
        break;
      case TerrainListKind::Saved:
        raw = snapshot.saved_names.value_or(std::vector<std::string>{});
        // A view into the snapshot, which lives to the end of the function. With nothing selected
        // the view is empty.
        current = snapshot.selected_saved ? std::string_view(*snapshot.selected_saved) : std::string_view();
        break;
    }
    std::vector<lists::MenuDropdownItem> items;
    for (const std::string& entry : raw) {
      items.push_back({state.list_kind == TerrainListKind::Saved
                           ? entry
                           : terrain_editor_live::folder_display_name(entry),
                       true, base::ascii_equal_ignoring_case(entry, current)});
    }
    const Rect anchor = state.list_kind == TerrainListKind::Theme   ? top[0]
                        : state.list_kind == TerrainListKind::Water ? top[1]
                                                                    : bottom[0];
    lists::MenuScrollRecord scroll{state.list_scroll, 0.0F};
    // The id includes the list's kind, so the three lists do not share focus or other state kept
    // by id.
    const lists::MenuListResult result = lists::menu_dropdown_list(
        frame, ui::widget_id_with_index(control_id("drop"), static_cast<std::size_t>(state.list_kind)),
        anchor, items, scroll, "Nothing to choose from.");
    state.list_scroll = scroll.offset;
    if (result.code == lists::MenuListCode::Dismissed) {
      frame.cues.push_back(menu::kCueBack);
      state.list_open = false;
    } else if (result.code == lists::MenuListCode::Activated && result.index < raw.size()) {
      frame.cues.push_back(menu::kCueActivated);
      state.list_open = false;
      const std::string chosen = raw[result.index];
      if (state.list_kind == TerrainListKind::Saved) {
        // The name field takes over the loaded terrain's name, so a later "Save" offers to replace
        // that same entry.
        name = chosen;
        editor.start_named_terrain_library_load(chosen);
      } else {
        // Passes just the resource that was picked and none for the other.
        auto changed = state.list_kind == TerrainListKind::Theme
                           ? editor.change_terrain_resources(chosen, std::nullopt)
                           : editor.change_terrain_resources(std::nullopt, chosen);
        if (!changed) refuse(frame, kNotNowTitle, std::move(changed.error()));
      }
    }
  }

  // The replace prompt.
  if (snapshot.replace_name) {
    constexpr std::array<workshop::PromptButton, 2> kButtons{workshop::PromptButton{"Replace", 5},
                                                             workshop::PromptButton{"Keep", 2}};
    const std::string message = "Replace saved terrain \u201c" + *snapshot.replace_name + "\u201d?";
    // Drawn after the page's controls, so the prompt lies over them. Nothing is decided until one
    // of its buttons is chosen.
    if (const std::optional<std::size_t> choice = workshop::menu_choice_prompt(
            frame, control_id("replace"), "Replace saved terrain", message, kButtons, 1)) {
      // Index 0 is "Replace", the first of the buttons above; any other answer keeps the saved
      // terrain.
      editor.resolve_named_terrain_confirmation(*choice == 0);
      // After "Keep" nothing is saved, so the remembered name is dropped. Otherwise announce_save
      // would report the user's own decision as a failed save.
      if (*choice != 0) state.save_notice_name.reset();
    }
  }

  if (hints != nullptr)
    *hints = terrain_page_hints(state.keyboard_painting, covered, state.chooser.has_value());
  // Comes after everything else, so that the chooser is painted over the page. The hints are
  // already set by then, so closing the chooser changes them in the next frame.
  follow_chooser(editor, state, frame, snapshot);
}

}  // namespace zk::workshop_terrain_page
