// The original-style terrain page: each frame the page check, the focus hand-offs around a data
// operation, the job pump, the page frame over bitmap 227, the tab row, the page's buttons, the tab
// body, the status line, the files window and the dialogs, in this order.
#include "zk/terrain_frontend/original_terrain_page.h"

#include "zk/terrain_frontend/landscape_code_dialog.h"
#include "zk/terrain_frontend/named_terrain_dialogs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "page_texts.h"
#include "zk/data_source/data_job.h"
#include "zk/font_roles/font_roles.h"
#include "zk/frontend_controls/accessibility_records.h"
#include "zk/frontend_controls/classic_modal.h"
#include "zk/frontend_controls/original_buttons.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/hints/accessible_text.h"
#include "zk/hints/hint_footer.h"
#include "zk/lists/list_navigation.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_pages.h"
#include "zk/shell/shell_state.h"
#include "zk/shell/terrain_desktop.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor/terrain_themes.h"
#include "zk/terrain_editor_jobs/terrain_desktop.h"
#include "zk/terrain_editor_storage/user_terrain_file.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::terrain_frontend {
namespace {

using dialog_geometry::DialogAxis;
using dialog_geometry::DialogGeometry;
using dialog_geometry::DialogUnitsRect;
using terrain_editor::TerrainEditorState;
using terrain_editor::TerrainJobKind;
using ui::Rect;
using ui::Vec2;

constexpr ui::Color32 kPageBlack = ui::Color32::rgba(0, 0, 0, 255);
constexpr ui::Color32 kBodyGrey = ui::Color32::rgba(245, 245, 245, 255);

// These numbers find the page's three buttons in the dialog template and register them as tab
// stops.
constexpr std::uint32_t kBackControl = 2;
constexpr std::uint32_t kFilesControl = 1058;
constexpr std::uint32_t kCommitControl = 1053;
constexpr std::uint16_t kFilesLabelString = 447;
constexpr std::string_view kFilesFallback = "Files and tools";
constexpr std::string_view kFilesAccessibleFallback = "Terrain files and tools";
constexpr std::string_view kTabListLabel = "Landscape pages";
constexpr std::string_view kPageReturnToLandscape = "Return to landscape";
constexpr float kFilesWindowHeightReserve = 120.0F;
constexpr float kFilesWindowMinHeight = 100.0F;

// One entry per tab: its texts, its dialog template and the sizes the page is laid out with.
struct TabSpec {
  std::string_view key;
  std::uint16_t label_string;  // 0: the fallback is the label
  std::string_view fallback;
  std::uint16_t help_string;
  std::uint16_t dialog;
  // The template size in dialog units that the fixed page size belongs to. terrain_page_size
  // enlarges the page only by what a loaded template exceeds these two values.
  std::int32_t default_cx;
  std::int32_t default_cy;
  float page_height;
  // In points, relative to the page's top left corner.
  Rect rect;
};

// The order must match the values of TerrainPageTab, because the tab is cast to an index here and
// the index is cast back to a tab in tab_row. Reordering one without the other would open the
// wrong tab.
constexpr std::array<TabSpec, 3> kTabs{{
    {"terrain-select-level",
     0,
     "Select landscape",
     353,
     kSelectLandscapeTemplate,
     423,
     202,
     kTerrainPageHeight,
     {{82.0F, 5.0F}, {181.0F, 27.0F}}},
    {"terrain-preview-tab",
     701,
     "Preview",
     286,
     kPreviewTemplate,
     405,
     215,
     kTerrainPageHeight,
     {{187.0F, 5.0F}, {269.0F, 27.0F}}},
    {"terrain-drawing-tab",
     700,
     "Edit drawing",
     352,
     kDrawingTemplate,
     405,
     237,
     kDrawingPageHeight,
     {{275.0F, 5.0F}, {366.0F, 27.0F}}},
}};

[[nodiscard]] Rect at(Vec2 origin, const Rect& r) {
  return Rect{{origin.x + r.min.x, origin.y + r.min.y}, {origin.x + r.max.x, origin.y + r.max.y}};
}

// Like at(), but from a corner and a size: with the origin at (100, 50), the values 8, 5, 66, 22
// give the rectangle from (108, 55) to (174, 77).
[[nodiscard]] Rect sized(Vec2 origin, float x, float y, float w, float h) {
  return Rect::from_min_size({origin.x + x, origin.y + y}, {w, h});
}

[[nodiscard]] float points(std::int64_t units, DialogAxis axis) {
  return static_cast<float>(dialog_geometry::dialog_units_to_points(units, axis));
}

// The Setup editor and the library editor share this sub-page, so both count; commit_landscape
// tells them apart later.
[[nodiscard]] bool on_terrain_page(const shell::DesktopState& desktop) {
  const shell::ShellState& shell = desktop.shell();
  return (shell.page == shell::ShellPage::SetupEditor || shell.page == shell::ShellPage::LibraryEditor) &&
         shell.sub_page == terrain_editor_jobs::kTerrainSubPage;
}

[[nodiscard]] bool data_operation_runs(const shell::DesktopState& desktop) {
  return desktop.data_job_running();
}

// Null means either that there are no templates or that this number is absent; callers treat both
// alike. The pointer refers into the map, so the page copies the template before working with it.
[[nodiscard]] const frontend_menu::DialogTemplate* find_template(
    const frontend_menu::DialogTemplates* templates, std::uint16_t number) {
  if (templates == nullptr) return nullptr;
  const auto found = templates->find(number);
  return found == templates->end() ? nullptr : &found->second;
}

// A child at a fixed rectangle, with its id made from the parent's id and the key. Passing
// disabled as true blocks the controls drawn inside it.
[[nodiscard]] ui::Ui child_at(ui::Ui& ui, std::string_view key, const Rect& rect, bool disabled) {
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(ui.id(), key);
  builder.max_rect = rect;
  builder.disabled = disabled;
  ui::Ui child = ui::ui_new_child(ui, builder);
  frontend_controls::apply_original_visuals(child);
  return child;
}

// A typed name, a shown name error or a pending change each count as an open dialog. files_window
// relies on this to stay open while such a dialog is dismissed above it.
[[nodiscard]] bool named_dialog_open(const TerrainEditorState& editor) {
  const terrain_editor::NamedTerrainLibrary& library = editor.named_library;
  return library.typed_name.has_value() || library.name_error_shown ||
         !std::holds_alternative<std::monostate>(library.pending_change);
}

// While any of these is open, page_body builds the page disabled, so that only the window or
// dialog on top reacts.
[[nodiscard]] bool page_dialog_open(const TerrainEditorState& editor) {
  return editor.files_panel_open || editor.code_dialog.has_value() || named_dialog_open(editor);
}

// Everything one frame of the page works with once the page check passed.
struct PageFrame {
  // The references are valid only during the edit_terrain_editor call that builds this frame; do
  // not keep a PageFrame beyond it.
  shell::DesktopState& desktop;
  TerrainEditorState& editor;
  const TerrainPageResources& resources;
  const TerrainPageSections& sections;
  // Fixed at the start of the frame. A tab chosen in tab_row changes the editor state but not this
  // value, so positions, body and status line all belong to one tab until the next frame.
  TerrainPageTab tab;
  Vec2 size;
  // Holds no template when none was found, and gets its origin in page_body before any control is
  // placed by it.
  DialogGeometry geometry;
};

void leave_page(shell::DesktopState& desktop) {
  desktop.request_leave_page();
}

// The landscape is prepared for the Setup's terrain file and sprite archive.
void commit_landscape(shell::DesktopState& desktop, const TerrainPageResources& resources) {
  terrain_editor_jobs::TerrainDesktop view = shell::terrain_desktop_of(
      desktop, resources.setup_terrain_path, resources.match_preparing, resources.setup_terrain_resource);
  view.frontend_sound = resources.frontend_sound;
  const terrain_editor_storage::TerrainStorageServices services = shell::terrain_storage_services(desktop);
  // The Setup editor prepares the landscape for the Setup; the library editor hands it off and
  // leaves the page.
  const bool setup_editor = desktop.shell().page == shell::ShellPage::SetupEditor;
  terrain_editor_storage::commit_terrain_drafts(
      view, services,
      setup_editor ? terrain_editor_storage::TerrainStorageAction::PrepareForSetup
                   : terrain_editor_storage::TerrainStorageAction::HandOffAndLeave);
}

// The tab row: the clicked tab, else the one the arrow keys, Home or End moved to, becomes the
// selection from the next frame on.
void tab_row(PageFrame& f, ui::Ui& page, Vec2 origin) {
  TerrainEditorState& editor = f.editor;
  ui::Ui row = child_at(page, "terrain-mode-tabs", at(origin, Rect{{82.0F, 5.0F}, {366.0F, 27.0F}}), false);
  // Read before the buttons are drawn, so that key navigation starts from the widget that had the
  // focus before this row was handled.
  const std::optional<ui::WidgetId> focused_before = ui::focused_widget(page.context());
  std::array<ui::Response, 3> responses{};
  for (std::size_t i = 0; i < kTabs.size(); ++i) {
    const TabSpec& spec = kTabs[i];
    responses[i] = frontend_controls::original_toggle_button(
        row, at(origin, spec.rect), spec.key, page_text_or(f.resources, spec.label_string, spec.fallback),
        static_cast<std::size_t>(f.tab) == i);
    hints::accessible_text_node(row, responses[i], page_help_text(f.resources, spec.help_string));
  }
  std::optional<std::size_t> chosen;
  if (responses[0].clicked) {
    chosen = 0;
  } else if (responses[1].clicked) {
    chosen = 1;
  } else if (responses[2].clicked) {
    chosen = 2;
  }
  // Noted before a key move can replace the choice. A click on the first tab clears the earlier
  // family load request even when the tab is already open, while a key move does so only when the
  // tab was closed.
  const bool select_clicked = chosen == 0;
  if (const std::optional<std::size_t> moved =
          lists::list_key_navigation(row, responses, true, focused_before))
    chosen = *moved;
  if (chosen) {
    switch (static_cast<TerrainPageTab>(*chosen)) {
      case TerrainPageTab::SelectLandscape:
        if (select_clicked || !editor.select_tab_open) editor.family_load_requested = false;
        // drawing_tab_chosen is left alone here on purpose of the labels: going from Edit drawing
        // to Select landscape keeps it true, and page_controls still picks the Back text and the
        // files label by it.
        editor.select_tab_open = true;
        break;
      case TerrainPageTab::Preview:
        editor.select_tab_open = false;
        editor.drawing_tab_chosen = false;
        break;
      case TerrainPageTab::EditDrawing:
        editor.select_tab_open = false;
        editor.drawing_tab_chosen = true;
        break;
    }
  }
  frontend_controls::accessible_list_node(row, std::string(kTabListLabel), responses, false);
  // Read again after the choice, so assistive technology hears of the new tab in this frame, while
  // the painted buttons still show the tab the frame began with.
  const TerrainPageTab now = selected_terrain_tab(f.desktop);
  for (std::size_t i = 0; i < responses.size(); ++i)
    frontend_controls::accessible_toggled(page.context(), responses[i].id, static_cast<std::size_t>(now) == i,
                                          true);
}

// Select landscape has fixed places in points for its buttons. Edit drawing takes all three from
// the template, and Preview takes only Back from it. As the geometry may hold no template, each
// template lookup also passes a rectangle in dialog units.
void page_controls(PageFrame& f, ui::Ui& page, Vec2 origin) {
  TerrainEditorState& editor = f.editor;
  const bool drawing = f.tab == TerrainPageTab::EditDrawing;
  const bool select = f.tab == TerrainPageTab::SelectLandscape;
  const bool busy = data_operation_runs(f.desktop);

  // Back.
  const Rect back_rect =
      select    ? sized(origin, 8.0F, 5.0F, 66.0F, 22.0F)
      : drawing ? dialog_geometry::template_control_rect(f.geometry, kBackControl, {321, 87, 76, 14})
                : dialog_geometry::template_control_rect(f.geometry, kBackControl, {110, 66, 85, 14});
  const ui::Response back = frontend_controls::original_push_button(
      page, back_rect, "terrain-back",
      page_text_or(f.resources, editor.drawing_tab_chosen ? 744 : 732, "Back"), true, false);
  // No tab stop on Select landscape: tab_body returns there before the dialog tab order is
  // applied.
  if (!select) dialog_geometry::register_tab_stop(f.geometry, kBackControl, back);
  if (!select) hints::accessible_text_node(page, back, page_help_text(f.resources, drawing ? 628 : 617));
  if (back.clicked) leave_page(f.desktop);

  tab_row(f, page, origin);

  // Files and tools; its label already follows a tab chosen in this frame.
  std::string files_label(kFilesFallback);
  // One text with two uses: it is the accessible name on every tab, but the visible label only
  // once the drawing tab was chosen. Without it, each use has its own fallback.
  const std::optional<std::string> files_string = page_help_text(f.resources, kFilesLabelString);
  if (editor.drawing_tab_chosen && files_string) files_label = *files_string;
  const Rect files_rect =
      drawing ? dialog_geometry::template_control_rect(f.geometry, kFilesControl, {86, 71, 58, 14})
              : at(origin, Rect{{372.0F, 5.0F}, {491.0F, 27.0F}});
  const ui::Response files = frontend_controls::original_push_button(
      page, files_rect, "terrain-files", std::move(files_label), true, editor.focus_files_button);
  if (drawing) dialog_geometry::register_tab_stop(f.geometry, kFilesControl, files);
  const std::string files_name = files_string.value_or(std::string(kFilesAccessibleFallback));
  ui::update_widget_node(page.context(), files.id, [&](ui::AccessNode& node) { node.label = files_name; });
  // The window is drawn after the page body, so it already appears in this frame.
  if (files.clicked) editor.files_panel_open = true;
  // The one-shot is spent once the button could take the focus: in the frame after a window closed
  // the window's modal layer still holds the input, and the claim would be lost.
  if (files.interactive) editor.focus_files_button = false;

  // The commit button.
  const bool setup_editor = f.desktop.shell().page == shell::ShellPage::SetupEditor;
  // Without a terrain there is nothing to commit, and a running data operation must end first. The
  // click below tests the same value again.
  const bool commit_enabled = !busy && editor.document.current.has_value();
  const Rect commit_rect =
      drawing ? dialog_geometry::template_control_rect(f.geometry, kCommitControl, {240, 87, 76, 14})
              : at(origin, Rect{{497.0F, 5.0F}, {627.0F, 27.0F}});
  const ui::Response commit = frontend_controls::original_push_button(
      page, commit_rect, "terrain-apply", setup_editor ? "Use landscape" : "Keep landscape", commit_enabled,
      false);
  if (drawing) dialog_geometry::register_tab_stop(f.geometry, kCommitControl, commit);
  if (commit.clicked && commit_enabled) commit_landscape(f.desktop, f.resources);
}

// Each section is optional, and a tab without one shows just the frame and its buttons. Only the
// two template tabs receive the geometry, because their sections place controls by it.
void tab_body(PageFrame& f, ui::Ui& page, Vec2 origin) {
  switch (f.tab) {
    case TerrainPageTab::SelectLandscape:
      if (f.sections.select_landscape) f.sections.select_landscape(page, origin);
      return;
    case TerrainPageTab::Preview:
      if (f.sections.preview) f.sections.preview(page, f.geometry);
      break;
    case TerrainPageTab::EditDrawing:
      if (f.sections.edit_drawing) f.sections.edit_drawing(page, origin, f.geometry);
      break;
  }
  // Must follow page_controls and the section, since a stop registered after this call would miss
  // the order.
  dialog_geometry::apply_dialog_tab_order(f.geometry, page);
}

void cancel_and_status(PageFrame& f, ui::Ui& page, Vec2 origin) {
  const bool drawing = f.tab == TerrainPageTab::EditDrawing;
  // The button exists only while the running operation may be cancelled. This test is the guard
  // for saves, because cancel_terrain_operation does not ask again.
  if (terrain_operation_cancellable(f.desktop)) {
    const ui::Response cancel = frontend_controls::original_push_button(
        page, sized(origin, 15.0F, drawing ? 410.0F : 366.0F, 163.0F, 22.0F), "terrain-cancel-job",
        "Cancel terrain operation", true, false);
    if (cancel.clicked) cancel_terrain_operation(f.desktop);
  }
  ui::Ui strip = child_at(page, "terrain-original-status",
                          sized(origin, 119.0F, drawing ? 513.0F : 389.0F, 490.0F, 33.0F), false);
  (void)hints::original_status_help(strip, f.editor.editor_status);
}

// The page frame: the black screen, the scroll area over the page and the page centred in it.
void page_body(PageFrame& f, ui::Ui& ui) {
  // Sets up the scroll area, the centring and the backdrop, then draws the controls, the body and
  // the status line at the same page origin.
  TerrainEditorState& editor = f.editor;
  ui::UiBuilder panel_builder;
  panel_builder.id = ui::widget_id_from_key("central-panel");
  panel_builder.max_rect = ui.max_rect();
  ui::Ui panel = ui::ui_new_child(ui, panel_builder);
  (void)ui::painter_rect_filled(panel.painter(), panel.max_rect(), kPageBlack);
  const Vec2 visible{panel.max_rect().width(), panel.max_rect().height()};
  ui::ScrollArea area;
  area.id_salt = ui::widget_id_from_key("original-terrain-page").value;
  area.scroll_x = true;
  area.scroll_y = true;
  area.auto_shrink_x = false;
  area.auto_shrink_y = false;
  area.max_width = visible.x;
  area.max_height = visible.y;
  (void)ui::scroll_area_show(panel, area, [&](ui::Ui& content) {
    // The larger of screen and page is allocated below, so a small window can scroll to the whole
    // page and a large one has room to centre it.
    const Vec2 min = content.max_rect().min;
    (void)ui::ui_allocate_space(content, std::max(visible.x, f.size.x), std::max(visible.y, f.size.y));
    // Half of the spare room, rounded down: 1000 visible points and a page 640 wide give an offset
    // of 180. With 600 visible points the spare room is clamped to 0, so the page starts at the
    // left edge and scrolls instead of moving out of reach.
    const Vec2 origin{min.x + std::floor(std::max(visible.x - f.size.x, 0.0F) / 2.0F),
                      min.y + std::floor(std::max(visible.y - f.size.y, 0.0F) / 2.0F)};
    (void)dialog_geometry::paint_frontend_bitmap227(*f.resources.bitmaps, content.painter(), origin.x,
                                                    origin.y);
    // A dialog that is open when the page is built disables everything on it; one opened by a
    // button further down takes effect here in the next frame.
    ui::Ui page =
        child_at(content, "original-terrain", Rect::from_min_size(origin, f.size), page_dialog_open(editor));
    // The picture starts 23 points above the page origin and ends 431 below it, so it is 454
    // points high. It is painted before the panels and buttons, which would otherwise be covered.
    if (const auto art = f.resources.bitmaps->find(dialog_geometry::kBackdropBitmapId);
        art != f.resources.bitmaps->end()) {
      (void)ui::painter_image(page.painter(), art->second.id(),
                              at(origin, Rect{{0.0F, -23.0F}, {638.0F, 431.0F}}), kWholeUv, kUntinted);
    }
    // Template controls are measured from this point, not from the page corner: a page at (180,
    // 40) gives (183, 65). It has to be set before page_controls, which looks up the first
    // rectangles.
    f.geometry.origin = {origin.x + 3.0F, origin.y + 25.0F};
    const frontend_menu::DialogTemplate* dialog =
        f.geometry.dialog_template ? &*f.geometry.dialog_template : nullptr;
    // Null stands for a missing template as well as for a template without a font.
    font_roles::apply_template_fonts(page, dialog != nullptr && dialog->font ? &*dialog->font : nullptr);
    frontend_controls::apply_original_visuals(page);
    // The body panel lies under the page's buttons: on Preview and Edit drawing the template puts
    // Back, "Files and tools" and the commit button inside it.
    frontend_controls::paint_bevel(page.painter(), at(origin, Rect{{8.0F, 37.0F}, {628.0F, 363.0F}}), false,
                                   kBodyGrey);
    // On Edit drawing the tab's Undo, Redo, Save terrain, the brush choice and the status line lie
    // below the 431-point backdrop, where their black text would stand on the black screen: a light
    // band of the body's grey lies under them there.
    if (f.tab == TerrainPageTab::EditDrawing)
      frontend_controls::paint_bevel(page.painter(), sized(origin, 8.0F, 433.0F, 620.0F, 116.0F), false,
                                     kBodyGrey);
    // The order matters: page_controls registers its tab stops in the geometry, then tab_body adds
    // the section's and applies the order.
    page_controls(f, page, origin);
    tab_body(f, page, origin);
    cancel_and_status(f, page, origin);
  });
}

void files_window(PageFrame& f, const ui::UiContext& context) {
  TerrainEditorState& editor = f.editor;
  // Compared with the state after the window was drawn, to notice an operation that one of its
  // controls started.
  const bool busy_before = data_operation_runs(f.desktop);
  const ui::Rect screen = ui::screen_rect(context);
  // The window follows the screen height but keeps a minimum: a 600 point screen gives 480, and a
  // 200 point screen gives 100 instead of 80.
  const float height = std::max(screen.height() - kFilesWindowHeightReserve, kFilesWindowMinHeight);
  const frontend_controls::ModalFrameResult<bool> shown =
      frontend_controls::original_modal_frame(context, "original-terrain-tools", [&](ui::Ui& content) {
        frontend_controls::reset_text_styles(content);
        // Set inside the nested scroll callback and returned by the outer one, where it becomes
        // the result that closes the window.
        bool back = false;
        ui::ScrollArea area;
        area.id_salt = ui::widget_id_from_key("original-terrain-tools-scroll").value;
        area.max_height = height;
        area.auto_shrink_x = false;
        (void)ui::scroll_area_show(content, area, [&](ui::Ui& inner) {
          if (f.sections.files_page) {
            back = f.sections.files_page(inner);
            return;
          }
          ui::ButtonParams params;
          // Without a files section this button takes its place, so the window still has a control
          // that closes it.
          params.id = ui::widget_id_from_key("terrain-return-to-landscape");
          params.text = ui::widget_text_from_str(kPageReturnToLandscape);
          back = ui::ui_button(inner, std::move(params)).clicked;
        });
        return back;
      });
  // While a named-terrain dialog waits above the window, a dismissal leaves the window open.
  if (shown.result || (shown.dismissed() && !named_dialog_open(editor))) {
    // Closing hands the focus to the files button. The remembered widget is dropped at the same
    // time, so that two claims on the focus do not compete.
    editor.files_panel_open = false;
    editor.focus_files_button = true;
    editor.saved_focus.reset();
  }
  // Checked even when the window was closed in this frame, so that an operation started by its
  // last click is still marked as coming from here.
  if (!busy_before && data_operation_runs(f.desktop)) editor.operation_from_files = true;
}

}  // namespace

// select_tab_open wins over drawing_tab_chosen. With both true the result is Select landscape, and
// the second flag merely remembers the tab chosen before.
TerrainPageTab selected_terrain_tab(const shell::DesktopState& desktop) {
  const TerrainEditorState& editor = desktop.terrain_editor();
  if (editor.select_tab_open) return TerrainPageTab::SelectLandscape;
  return editor.drawing_tab_chosen ? TerrainPageTab::EditDrawing : TerrainPageTab::Preview;
}

// The page grows with a larger template but never shrinks below its fixed size. Without a template
// the fixed size is returned.
Vec2 terrain_page_size(TerrainPageTab tab, const frontend_menu::DialogTemplate* dialog) {
  const TabSpec& spec = kTabs[static_cast<std::size_t>(tab)];
  Vec2 size{kTerrainPageWidth, spec.page_height};
  if (dialog == nullptr) return size;
  // Both widths are converted to points before subtracting. On Preview, a template 425 units wide
  // adds the difference between 425 and 405 units, while one of 400 units gives a negative value
  // that is clamped to 0. Height is treated the same way, independently of width.
  const float wider =
      points(dialog->rect.cx, DialogAxis::Horizontal) - points(spec.default_cx, DialogAxis::Horizontal);
  const float taller =
      points(dialog->rect.cy, DialogAxis::Vertical) - points(spec.default_cy, DialogAxis::Vertical);
  size.x += std::max(0.0F, wider);
  size.y += std::max(0.0F, taller);
  return size;
}

// Returns false, without pumping jobs or drawing, when another page is shown or the backdrop
// bitmap is absent. After this check the rest of the frame may dereference the bitmaps.
bool original_terrain_page(shell::DesktopState& desktop, ui::Ui& ui, const TerrainPageResources& resources,
                           const TerrainPageSections& sections) {
  // 1. The page check.
  if (!on_terrain_page(desktop) || resources.bitmaps == nullptr ||
      !resources.bitmaps->contains(dialog_geometry::kBackdropBitmapId))
    return false;
  desktop.edit_terrain_editor([&](TerrainEditorState& editor) {
    // 2. An operation started in the files window ended after the window closed: the files button
    // takes the focus instead of the widget remembered.
    if (!editor.files_panel_open && editor.operation_from_files && !data_operation_runs(desktop) &&
        editor.saved_focus) {
      // Clearing it here also lets step 4 reset operation_from_files in this same frame.
      editor.saved_focus.reset();
      editor.focus_files_button = true;
    }
    // 3. The job pump.
    desktop.page_services().pump_terrain_jobs(desktop, ui.context());
    // 4.
    if (!data_operation_runs(desktop) && !editor.saved_focus) editor.operation_from_files = false;
    // Taken after the pump, which may itself change whether a job runs. Step 19 therefore counts
    // only operations that started while the page was being drawn.
    const bool busy_before = data_operation_runs(desktop);
    // Before there is a terrain, the theme and water to make one with are ones the game data holds.
    if (!editor.document.current && !busy_before)
      terrain_editor::start_on_listed_folders(editor.request_draft.theme, editor.request_draft.water,
                                              desktop.data().asset_store().get(),
                                              desktop.data().derived().additional_themes_shown);
    // 5. The template of the selected tab, and the page size it gives.
    PageFrame f{desktop, editor, resources, sections, selected_terrain_tab(desktop), {}, {}};
    const TabSpec& spec = kTabs[static_cast<std::size_t>(f.tab)];
    // The geometry gets its own copy, so working on it in this frame leaves the shared templates
    // unchanged.
    if (const frontend_menu::DialogTemplate* dialog = find_template(resources.templates, spec.dialog))
      f.geometry.dialog_template = dialog_geometry::clone_dialog_template(*dialog);
    f.size = terrain_page_size(f.tab, f.geometry.dialog_template ? &*f.geometry.dialog_template : nullptr);
    // 6 to 18. The page.
    page_body(f, ui);
    // 19. A control of the page started a data operation: remember the focus to give back.
    if (!busy_before && data_operation_runs(desktop)) {
      // Clearing the flag marks the operation as the page's own. files_window, if drawn next,
      // finds the operation already running and so does not set the flag again.
      editor.saved_focus = ui::focused_widget(ui.context());
      editor.operation_from_files = false;
    }
    // 20 to 22. The files window, then the dialogs.
    // The named list inside the files window leaves its dialogs to the page, so that they lie above
    // the window.
    if (editor.files_panel_open) files_window(f, ui.context());
    // Called whether or not the files window is open, and after it, because a named-terrain dialog
    // can also wait without that window.
    if (sections.named_terrain_dialogs) sections.named_terrain_dialogs(ui.context());
    if (editor.code_dialog) show_landscape_code_dialog(desktop, ui.context(), resources);
  });
  return true;
}

// False when nothing runs or the job has no kind. For library and family file jobs the answer
// depends on the direction: a load gives true, a save gives false, and a job without its details
// gives false as well.
bool terrain_operation_cancellable(const shell::DesktopState& desktop) {
  if (!data_operation_runs(desktop)) return false;
  const terrain_editor::TerrainJob& job = desktop.terrain_editor().terrain_job;
  if (!job.kind) return false;
  switch (*job.kind) {
    // This kind is a save by definition, so there is no flag to look at.
    case TerrainJobKind::UserTerrainSave:
      return false;
    case TerrainJobKind::NamedLibrary:
      // A load may be abandoned; a save must never be left half-way.
      return job.named_library && !job.named_library->save;
    case TerrainJobKind::FamilyFile:
      // The same rule as for the named library: only a load may be abandoned.
      return job.family_file && !job.family_file->save;
    default:
      // A newly added job kind ends up here and counts as cancellable, so a kind that saves needs
      // its own case above.
      return true;
  }
}

// Callers must first ask terrain_operation_cancellable, since this function would stop a save too.
// The editor state is reset even when no data job runs any more, so a job that ended in between
// leaves no stale entry.
void cancel_terrain_operation(shell::DesktopState& desktop) {
  if (data_operation_runs(desktop)) desktop.cancel_data_job();
  desktop.edit_terrain_editor([](TerrainEditorState& editor) {
    editor.terrain_job = terrain_editor::TerrainJob{};
    // The request and the code kept for it are cleared together with the job, so that neither
    // outlives the operation it belonged to.
    editor.document.outstanding_request.reset();
    editor.document.code_for_request.reset();
    // Only the progress mark is cleared. family_load_requested keeps its value, and a click on the
    // Select landscape tab resets it.
    editor.family_load_in_progress = false;
    editor.editor_status = std::string(kTerrainOperationCancelledText);
  });
}

}  // namespace zk::terrain_frontend
