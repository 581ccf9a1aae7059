// The scrollable page frame: heading, content in a scroll area above a kept button row, and the
// navigation buttons whose presses the desktop turns into the shell's guarded leave.
#include "zk/frontend_ui/page_frame.h"

#include <algorithm>
#include <string>

#include "zk/ui/context.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::frontend_ui {
namespace {

// Draws one frame of the page from top to bottom (optional notice, heading, content, separator,
// button row) and returns the presses as a PageFrameOutcome instead of changing the page itself.
// draw_page_frame runs the steps in that order, and the order counts: content_area takes its
// height from the room below the cursor, so anything drawn earlier shortens it. What the page
// shows comes in through the callbacks of PageFrameContent. The caption of the first button and
// the press reported for it both come from first_button_kind, so they agree.
constexpr std::uint8_t kHorizontalLayout = 0;
constexpr std::uint8_t kStyleWrapMode = 255;
constexpr auto kCentre = static_cast<std::uint8_t>(ui::Align::Center);

// Both kinds of content start from these settings. max_height carries the limit that keeps the
// area above the button row, and the preview changes only the vertical shrinking afterwards.
ui::ScrollArea page_scroll_area(float content_height) {
  ui::ScrollArea area;
  area.max_height = content_height;
  area.min_scrolled_height = kPageScrollMinHeight;
  area.bar_thickness = kPageScrollBarWidth;
  area.auto_shrink_x = false;
  area.scroll_y = true;
  area.bar_visibility = ui::ScrollBarVisibility::WhenNeeded;
  return area;
}

void heading(const PageFrameFacts& facts, ui::Ui& region) {
  ui::WidgetText title = ui::widget_text_from_str(kPageFrameHeading);
  title.size = kPageFrameHeadingSize;
  static_cast<void>(ui::ui_label(region, std::move(title), kStyleWrapMode));
  // The subtitle is left out in one case only, the home page with no game data open. Other pages
  // that get a heading show it even without data.
  if (facts.shell_page != kHomePage || facts.game_data_open)
    static_cast<void>(ui::ui_label(region, std::string(kPageFrameSubtitle)));
  static_cast<void>(ui::ui_separator(region));
}

// The content area never reaches into the room kept for the button row.
float content_height_of(const ui::Ui& region) {
  // Two clamps are needed: the first covers a cursor already below the region's lower edge, the
  // second a room smaller than the reserve. A room 10 points short of kButtonRowReserve gives 0,
  // not -10.
  const float room = std::max(region.max_rect().max.y - region.cursor().y, 0.0F);
  return std::max(room - kButtonRowReserve, 0.0F);
}

// Measures the height before anything is allocated, then shows either the page content or the
// scene preview in a scroll area of that height. An unset callback leaves the area empty, while
// the frame around it is still drawn.
void content_area(const PageFrameFacts& facts, const PageFrameContent& content, ui::Ui& region) {
  const float height = content_height_of(region);
  if (facts.shell_page != kScenePreviewPage) {
    const bool home_without_data = facts.shell_page == kHomePage && !facts.game_data_open;
    static_cast<void>(ui::scroll_area_show(region, page_scroll_area(height), [&](ui::Ui& inner) {
      if (content.page_content) content.page_content(inner, home_without_data);
    }));
    return;
  }
  // The preview keeps the whole area even when what it shows is short.
  const ui::Rect rect = ui::ui_allocate_space(region, region.available_width(), height);
  // The child is confined to the rectangle just allocated, so the room it takes in the region does
  // not depend on what the preview draws.
  ui::UiBuilder builder;
  builder.max_rect = rect;
  ui::Ui child = ui::ui_new_child(region, builder);
  ui::ScrollArea area = page_scroll_area(height);
  area.auto_shrink_y = false;
  static_cast<void>(ui::scroll_area_show(child, area, [&](ui::Ui& inner) {
    if (content.scene_preview) content.scene_preview(inner);
  }));
}

// The home page would fall through to Back here, so both callers, button_row and
// first_button_text, rule it out first.
PageFrameButton first_button_kind(std::uint8_t shell_page) {
  if (shell_page == kEditorPage) return PageFrameButton::Cancel;
  if (shell_page == kScenePreviewPage) return PageFrameButton::BackToSetup;
  return PageFrameButton::Back;
}

ui::Response navigation_button(ui::Ui& row, std::string_view text) {
  ui::ButtonParams params;
  params.text = ui::widget_text_from_str(text);
  params.min_size = kNavigationButtonMinSize;
  return ui::ui_button(row, std::move(params));
}

// Keeps the weapon scheme editor's record of the first button, and honours its focus request only
// while no modal layer holds the input, so that a closing dialog cannot lose it.
void weapon_editor_focus(WeaponEditorFocus& focus, const ui::Ui& row, const ui::Response& button) {
  // Fills an empty record only. One that is already set is replaced further down, when this button
  // actually holds the focus.
  if (!focus.cancel_focus) focus.cancel_focus = button.id;
  const ui::UiContext& context = row.context();
  // A request that cannot be honoured now is left standing and tried again in a later frame. The
  // row counts as disabled while draw_page_frame has switched the whole region off.
  if (focus.focus_request == button.id && row.enabled() && !ui::modal_layer_active(context)) {
    ui::request_focus(context, button.id);
    ui::scroll_to_response(button, kCentre);
    // Clearing the request makes it work once; left set, it would pull the focus back to this
    // button in each later frame.
    focus.focus_request.reset();
  }
  if (ui::focused_widget(context) == button.id) {
    focus.cancel_focus = button.id;
    // Scrolls only in the frame the focus arrives, so the view is not pulled back for as long as
    // the button stays focused.
    if (button.gained_focus) ui::scroll_to_response(button, kCentre);
  }
}

// Draws the first button and then Exit, and notes their presses in the outcome. On the home page
// it draws nothing and leaves the outcome as it was.
void button_row(const PageFrameFacts& facts, PageFrameFields fields, ui::Ui& row, PageFrameOutcome& outcome) {
  if (facts.shell_page == kHomePage) return;
  const PageFrameButton kind = first_button_kind(facts.shell_page);
  // The dereference relies on the return above: the home page is the one page for which
  // first_button_text has no value.
  const ui::Response first = navigation_button(row, *first_button_text(facts.shell_page));
  // Both editor pages keep the focus record, although their first buttons differ: Cancel on
  // kEditorPage, Back on kEditorLibraryPage.
  const bool weapon_page = (facts.shell_page == kEditorPage || facts.shell_page == kEditorLibraryPage) &&
                           facts.sub_page == kWeaponSchemeSubPage;
  if (weapon_page) weapon_editor_focus(fields.weapon_focus, row, first);
  if (first.clicked) {
    outcome.pressed = kind;
    outcome.guarded_leave = true;
  }
  const ui::Response exit = navigation_button(row, kExitText);
  if (exit.clicked) {
    ui::request_focus_and_scroll(exit);
    outcome.pressed = PageFrameButton::Exit;
    // The press is reported either way, but the change that opens the confirmation is queued only
    // if it is not already showing. The overlay field itself is not touched here; the caller has
    // to apply home_changes.
    if (fields.exit.frontend_overlay != kExitConfirmationOverlay) {
      outcome.home_changes.push_back(open_exit_confirmation(row.context()));
      outcome.exit_confirmation_opened = true;
    }
  }
}

}  // namespace

// Switches over the button kind, not the page, so a page given another kind in first_button_kind
// gets the matching caption as well.
std::optional<std::string_view> first_button_text(std::uint8_t shell_page) {
  if (shell_page == kHomePage) return std::nullopt;
  switch (first_button_kind(shell_page)) {
    case PageFrameButton::Cancel:
      return kCancelText;
    case PageFrameButton::BackToSetup:
      return kBackToSetupText;
    default:
      return kBackText;
  }
}

PageFrameOutcome draw_page_frame(const PageFrameFacts& facts, PageFrameFields fields,
                                 const PageFrameContent& content, ui::Ui& region) {
  PageFrameOutcome outcome;
  // The caller may hand over a region that is already disabled, so its state is remembered and put
  // back at the end instead of being set to true.
  const bool was_enabled = region.enabled();
  // Drawn before the region can be disabled below, so the notice is not affected by an open
  // prompt.
  if (facts.graphics_notice) static_cast<void>(ui::ui_label(region, std::string(*facts.graphics_notice)));
  // While a prompt, an unapplied weapon edit or the exit confirmation is open, nothing of the frame
  // may react, its content included.
  if (facts.weapon_edit_open || facts.discard_prompt_open ||
      fields.exit.frontend_overlay == kExitConfirmationOverlay)
    region.set_enabled(false);
  if (facts.shell_page != kScenePreviewPage) heading(facts, region);
  content_area(facts, content, region);
  static_cast<void>(ui::ui_separator(region));
  ui::UiBuilder row_builder;
  row_builder.layout = kHorizontalLayout;
  ui::Ui row = ui::ui_new_child(region, row_builder);
  button_row(facts, fields, row, outcome);
  const ui::Rect used = row.used_rect();
  // The size of the row is known only once its buttons are drawn. Allocating it here moves the
  // region on, so that later widgets do not land on top of the row.
  static_cast<void>(ui::ui_allocate_space(region, used.width(), used.height()));
  region.set_enabled(was_enabled);
  return outcome;
}

}  // namespace zk::frontend_ui
