// One frame of the local setup frame: backdrop, tabs, Back, the setup page, More setup options and
// the footer.
#include "zk/setup_page/local_setup_frame.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/font_roles/font_roles.h"
#include "zk/frontend_controls/classic_controls.h"
#include "zk/frontend_controls/original_buttons.h"
#include "zk/frontend_controls/original_text.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/hints/accessible_text.h"
#include "zk/hints/hint_footer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/paint.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"

namespace zk::setup_page {

namespace {

// Draws one frame of the local setup page and turns clicks into changes of the desktop's fields or
// calls on the services. local_setup_frame packs its arguments into a FrameCall, which the scroll
// area hands to draw_frame. After the backdrop come the tabs, Back, the setup page and More setup
// options, sharing one page_hint in which a later control replaces an earlier one's text. The
// footer must come last, because it needs that hint and the terrain control's response. Focus
// requests and the dialog flag last between frames in the desktop's fields.
constexpr std::uint16_t kBackdropBitmap = 227;
constexpr std::uint16_t kDialogFrameBitmap = 248;
constexpr std::uint16_t kBackBitmap = 451;
constexpr std::uint16_t kBackPressedBitmap = 452;
constexpr std::uint16_t kGameControlsString = 161;
constexpr std::uint16_t kFirstTabHintString = 283;
constexpr std::uint16_t kIdleFooterString = 31;
// Dialog 149 starts at this offset from the page's corner. The rectangles below are measured from
// the page's corner itself, and at() moves them to the screen.
constexpr ui::Vec2 kFrameDialogOffset{3.0F, 25.0F};
constexpr ui::Vec2 kDialogFrameAt{3.0F, 5.0F};
constexpr ui::Vec2 kBackdropAt{0.0F, -23.0F};
constexpr ui::Rect kBackRect{{553.0F, 0.0F}, {633.0F, 25.0F}};
constexpr ui::Rect kMoreOptionsRect{{379.0F, 2.0F}, {495.0F, 24.0F}};
constexpr ui::Rect kFooterRect{{119.0F, 376.0F}, {606.0F, 422.0F}};
constexpr float kFooterTextSize = 13.0F;
// Three lines of 16 points run from 371 to 419. A fourth would end at 435, below the 431-point
// page.
constexpr float kFooterLinesTop = 371.0F;
constexpr float kFooterLineHeight = 16.0F;
constexpr std::string_view kFooterKey = "original-setup-help";
constexpr std::string_view kIdleFooterDescription = "Right click, F2 or Shift+F10 edits the focused team.";

// The text also serves as the button's key and as the hint while the tab is hovered or focused,
// and the id is what open_editor_tab receives for an editor tab.
struct Tab {
  std::string_view text;
  std::uint8_t id;
  ui::Rect rect;
};
// The order matters beyond the drawing: a tab's position picks its hint string, so moving an entry
// changes its hint.
constexpr std::array<Tab, 4> kTabs{{{"Game controls", kGameControlsTab, {{4, 3}, {97, 24}}},
                                    {"Option editor", 1, {{100, 3}, {185, 24}}},
                                    {"Weapon editor", 2, {{188, 3}, {283, 24}}},
                                    {"Terrain editor", 3, {{286, 3}, {374, 24}}}}};

ui::Rect at(ui::Vec2 origin, const ui::Rect& r) {
  return {origin + r.min, origin + r.max};
}

// Paints the bitmap at its texture's own size with its top left at the corner. An id that was not
// imported paints nothing.
void paint_bitmap(const ui::Ui& ui, const dialog_geometry::FrontendBitmaps& bitmaps, std::uint16_t id,
                  ui::Vec2 corner) {
  const auto found = bitmaps.find(id);
  if (found == bitmaps.end()) return;
  const std::array<std::uint64_t, 2> size = ui::texture_meta(ui.context(), found->second.id());
  ui::painter_image(
      ui.painter(), found->second.id(),
      ui::Rect::from_min_size(corner, {static_cast<float>(size[0]), static_cast<float>(size[1])}),
      ui::Rect{{0.0F, 0.0F}, {1.0F, 1.0F}}, ui::Color32::rgba(255, 255, 255, 255));
}

// Focus counts like hovering, so the footer also explains a control reached by keyboard.
bool active(const ui::Response& response) {
  return response.hovered || ui::response_has_focus(response);
}

void tab_strip(ui::Ui& page, ui::Vec2 origin, SetupFrameDesktop& desktop, SetupPageServices& page_services,
               SetupFrameServices& frame_services, const SetupFrameLook& look,
               std::optional<std::string>& page_hint) {
  const bool busy = desktop.page.data_operation_busy;
  for (std::size_t position = 0; position < kTabs.size(); ++position) {
    const Tab& tab = kTabs[position];
    const bool controls = tab.id == kGameControlsTab;
    std::string text =
        controls ? setup_roster::frontend_text(look.page.texts, kGameControlsString, tab.text).value_or("")
                 : std::string(tab.text);
    // Game controls has a request field of its own, while the editor tabs share the team table's
    // focus marker: a marker of 2 asks for Weapon editor.
    const bool pending =
        controls ? desktop.focus_controls_tab_request != 0 : desktop.page.team_table_focus_marker == tab.id;
    // A request waits while data work runs or the dialog is open, and is honoured in the first
    // frame where neither holds.
    const bool claim = !busy && desktop.frontend_modal_open == 0 && pending;
    frontend_controls::ButtonOptions options;
    options.font = font_roles::bold_body_font().font;
    options.enabled = !busy;
    options.rect = at(origin, tab.rect);
    options.claim_focus = claim;
    options.toggle_state = frontend_controls::kNotToggle;
    options.text = std::move(text);
    options.checked_face = controls;
    const ui::Response response = frontend_controls::original_button(page, options.rect, tab.text, options);
    // Cleared only once it has been passed to the button. Clearing it earlier would lose a waiting
    // request, and keeping it would pull the focus back in each frame.
    if (claim) {
      if (controls) {
        desktop.focus_controls_tab_request = 0;
      } else {
        desktop.page.team_table_focus_marker = setup_list_layout::kNoFocusMarker;
      }
    }
    // The hint id is 283 plus the position, so Weapon editor at position 2 reads string 285.
    if (desktop.hint_texts != nullptr)
      hints::original_string_hint(*desktop.hint_texts, page, response,
                                  static_cast<std::uint16_t>(kFirstTabHintString + position));
    if (frontend_controls::is_activated(page, response)) page_services.cues.queue_control_cue(kTabCue);
    if (response.clicked) {
      // Game controls has no editor. It opens the More setup options dialog and notes that the tab
      // was the opener.
      if (controls) {
        desktop.more_options_from_tab = 1;
        desktop.frontend_modal_open = 1;
      } else {
        frame_services.open_editor_tab(tab.id);
      }
    }
    if (active(response)) page_hint = std::string(tab.text);
  }
}

// The footer's text by the first rule that applies; none leaves the idle footer.
std::optional<std::string> footer_text(const SetupFrameDesktop& desktop, const ui::Response& terrain,
                                       const std::optional<std::string>& page_hint) {
  const std::string& terrain_status = desktop.page.teams.terrain_status;
  // Regeneration comes before everything else, so moving over a control cannot hide its progress
  // text.
  if (desktop.regeneration_started) return desktop.data_status;
  // The terrain status ranks twice: above the hints while the terrain control has focus, and below
  // the hints and the status line otherwise. Hovering Back therefore shows Back's hint unless the
  // terrain control is focused.
  if (ui::response_has_focus(terrain) && !terrain_status.empty()) return terrain_status;
  if (page_hint) return *page_hint;
  if (!desktop.page.status_line.empty()) return desktop.page.status_line;
  if (!terrain_status.empty()) return terrain_status;
  if (desktop.page.data_operation_busy) return desktop.data_status;
  return std::nullopt;
}

// Holds a run of whitespace back until the next other character arrives, so none is left at either
// end: " a\r\n b " becomes "a b".
std::string collapse_whitespace(std::string_view text) {
  std::string out;
  bool gap = false;
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      gap = true;
      continue;
    }
    if (gap && !out.empty()) out.push_back(' ');
    gap = false;
    out.push_back(c);
  }
  return out;
}

void idle_footer(ui::Ui& page, ui::Vec2 origin, const SetupFrameLook& look) {
  const ui::FontId footer_font{ui::FontFamily{}, kFooterTextSize};
  // With context help current or the page disabled, string 31 is passed over and the hint footer
  // at the end is drawn.
  if (!hints::current_context_help(page) && page.enabled()) {
    const std::optional<std::string> text = setup_roster::frontend_text(look.page.texts, kIdleFooterString);
    if (text && !text->empty()) {
      const std::vector<std::string> lines = footer_lines(*text);
      std::optional<ui::WidgetId> first;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        // An empty line paints nothing, but its index still counts, so the lines after it keep
        // their distance.
        if (lines[i].empty()) continue;
        const float top = kFooterLinesTop + kFooterLineHeight * static_cast<float>(i);
        const ui::Rect line =
            at(origin, ui::Rect{{kFooterRect.min.x, top}, {kFooterRect.max.x, top + kFooterLineHeight}});
        const ui::Response response =
            frontend_controls::original_centered_text(page, line, lines[i], font_roles::title_font().font);
        // The first painted line stands for the whole footer and receives the full text as its
        // accessible label below.
        if (!first) first = response.id;
      }
      // A text made only of line feeds paints no line, so it falls through to the default footer.
      if (first) {
        const std::string label = collapse_whitespace(*text);
        ui::update_widget_node(page.context(), *first, [&](ui::AccessNode& node) {
          node.label = label;
          node.description = std::string(kIdleFooterDescription);
        });
        return;
      }
    }
  }
  (void)hints::hint_footer(page, at(origin, kFooterRect), kFooterKey, std::string(kDefaultFooter),
                           footer_font);
}

// Carries the arguments through the scroll area's untyped pointer. It owns nothing it points to
// and lives on local_setup_frame's stack, so it must not be kept after that call.
struct FrameCall {
  ui::Vec2 available;
  SetupFrameDesktop* desktop;
  SetupPageServices* page_services;
  SetupFrameServices* frame_services;
  const SetupFrameLook* look;
  bool setup_ready;
};

void draw_frame(ui::Ui& content, FrameCall& call) {
  SetupFrameDesktop& desktop = *call.desktop;
  const SetupFrameLook& look = *call.look;
  // Never smaller than the page, which gives the scroll area something to scroll: a 500 x 300
  // viewport gets 636 x 431 of content, an 800 x 600 one gets 800 x 600.
  const ui::Vec2 size{std::max(call.available.x, kSetupPageSize.x),
                      std::max(call.available.y, kSetupPageSize.y)};
  const ui::Rect content_rect = ui::ui_allocate_space(content, size.x, size.y);
  (void)ui::ui_interact(content, content_rect, ui::ui_take_auto_id(content), ui::kSenseNone);
  const ui::Vec2 origin = setup_page_origin(content_rect.min, call.available);
  // Stands in when no bitmaps are loaded, so the calls below always have a map to search.
  static const dialog_geometry::FrontendBitmaps kNoBitmaps;
  const dialog_geometry::FrontendBitmaps& bitmaps =
      look.page.bitmaps != nullptr ? *look.page.bitmaps : kNoBitmaps;
  (void)dialog_geometry::paint_frontend_bitmap227(bitmaps, content.painter(), origin.x, origin.y);

  ui::UiBuilder builder;
  builder.id = ui::widget_id_from_key("original-local-setup");
  builder.max_rect = ui::Rect::from_min_size(origin, kSetupPageSize);
  // Read before the tabs run, so a dialog opened in this frame disables the page from the next
  // frame on.
  builder.disabled = desktop.frontend_modal_open != 0;
  ui::Ui page = ui::ui_new_child(content, builder);
  frontend_controls::apply_original_visuals(page);
  if (look.page.bitmaps != nullptr) {
    // The backdrop goes first because the dialog frame is painted over it.
    paint_bitmap(page, bitmaps, kBackdropBitmap, origin + kBackdropAt);
    paint_bitmap(page, bitmaps, kDialogFrameBitmap, origin + kDialogFrameAt);
  }

  std::optional<std::string> page_hint;
  tab_strip(page, origin, desktop, *call.page_services, *call.frame_services, look, page_hint);

  const ui::Response back = frontend_controls::original_image_button(
      page, bitmaps, at(origin, kBackRect), at(origin, kBackRect),
      frontend_controls::image_button_bitmaps(kBackBitmap, kBackPressedBitmap, kBackBitmap), "Back", true,
      false);
  if (back.clicked) call.frame_services->setup_page_back();
  if (active(back)) page_hint = std::string(kBackHint);

  setup_roster::SetupPageLayout layout;
  if (desktop.dialog_templates != nullptr) {
    if (const auto found = desktop.dialog_templates->find(setup_control_rects::kSetupDialogId);
        found != desktop.dialog_templates->end()) {
      // The layout is rebuilt in each frame and gets its own clone, so the imported template stays
      // in the desktop's map.
      layout.geometry.dialog_template = dialog_geometry::clone_dialog_template(found->second);
      layout.template_present = true;
    }
  }
  // The dialog's geometry and the page have separate origins: with the page at (82, 84) the dialog
  // starts at (85, 109).
  layout.geometry.origin = origin + kFrameDialogOffset;
  layout.origin = origin;
  // Set after the tab strip, so the setup page already knows of a dialog opened by the Game
  // controls tab in this same frame.
  desktop.page.frontend_modal_open = desktop.frontend_modal_open != 0;
  ui::Ui dialog = ui::ui_new_child(page, ui::UiBuilder{});
  const ui::Response terrain =
      setup_page(layout, desktop.page, *call.page_services, look.page, page_hint, call.setup_ready, dialog);

  const ui::Response more = frontend_controls::original_push_button(page, at(origin, kMoreOptionsRect),
                                                                    "more-setup", "More setup options", true,
                                                                    desktop.focus_more_options_request != 0);
  // Cleared whether or not the button could take the focus, so this request lasts one frame,
  // unlike the tabs' requests, which wait.
  desktop.focus_more_options_request = 0;
  if (more.clicked) {
    desktop.more_options_from_tab = 0;
    desktop.frontend_modal_open = 1;
  }
  if (active(more)) page_hint = std::string(kMoreOptionsHint);

  if (const std::optional<std::string> text = footer_text(desktop, terrain, page_hint)) {
    (void)hints::hint_footer(page, at(origin, kFooterRect), kFooterKey, *text,
                             ui::FontId{ui::FontFamily{}, kFooterTextSize});
  } else {
    idle_footer(page, origin, look);
  }
}

}  // namespace

// Half of the spare room goes before the page, rounded down: 800 x 600 leaves 164 and 169 points,
// so the offset is (82, 84). Without spare room the offset is zero and the page starts at the
// content's corner, where scrolling can reach all of it.
ui::Vec2 setup_page_origin(ui::Vec2 content_min, ui::Vec2 available) {
  return {content_min.x + std::floor(std::max(available.x - kSetupPageSize.x, 0.0F) * 0.5F),
          content_min.y + std::floor(std::max(available.y - kSetupPageSize.y, 0.0F) * 0.5F)};
}

// "a\r\n\nb\n" gives "a", an empty line and "b", and an empty text gives no lines. Blank lines in
// the middle are kept because idle_footer places each line by its index.
std::vector<std::string> footer_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    std::string_view line =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // Only a line ended by a line feed loses its carriage return, so one at the very end of the
    // text stays.
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    // After a final line feed this equals the text's size, which ends the loop without adding an
    // empty line.
    start = end + 1;
  }
  return lines;
}

ui::ScrollAreaOutput<std::monostate> local_setup_frame(const ui::ScrollArea& scroll, ui::Ui& ui,
                                                       ui::Vec2 available, SetupFrameDesktop& desktop,
                                                       SetupPageServices& page_services,
                                                       SetupFrameServices& frame_services,
                                                       const SetupFrameLook& look, bool setup_ready) {
  // A negative size is raised to zero before anything is measured with it.
  FrameCall call{{std::max(available.x, 0.0F), std::max(available.y, 0.0F)},
                 &desktop,
                 &page_services,
                 &frame_services,
                 &look,
                 setup_ready};
  // The lambda captures nothing, so everything it needs travels through the pointer to call.
  return ui::scroll_area_show_with(
      ui, scroll, [](ui::Ui& content, void* user) { draw_frame(content, *static_cast<FrameCall*>(user)); },
      &call);
}

}  // namespace zk::setup_page
