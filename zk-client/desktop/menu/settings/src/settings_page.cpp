// The Settings screen's frame: opening, the tab strip, the card and its scroll region, the rows of
// the selected tab, keeping the focused row in view, the footer, the reset confirmation and the
// prompts.
#include "zk/menu_settings/settings_page.h"

#include <algorithm>

#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_modal.h"
#include "zk/menu/menu_paint.h"
#include "zk/menu/menu_palette.h"
#include "zk/menu/menu_root.h"
#include "zk/menu/menu_scroll.h"
#include "zk/menu/menu_text.h"
#include "zk/menu/menu_values.h"
#include "zk/menu/menu_widgets.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"

namespace zk::menu_settings {
namespace {

using menu::MenuAction;
using menu::MenuFrame;
using menu_settings_pages::ResetKind;
using menu_settings_pages::SettingsFields;
using menu_settings_pages::SettingsTab;
using ui::Color32;
using ui::Rect;

constexpr Color32 kFooterLine = Color32::rgba(183, 141, 72, 153);
constexpr Color32 kFooterText = menu::kLabelBrown;
constexpr Color32 kMessage = menu::kLabelBrown;
constexpr std::string_view kSettingsFooterKey = "menu-settings-footer";

void leave_clean_up(menu_settings_pages::SettingsDesktop& desktop, SettingsFields& fields,
                    menu::MenuState& state) {
  if (fields.preview_playing) {
    fields.preview_playing = false;
    desktop.stop_music_voices();
    state.music_started_for.reset();
  }
  if (fields.capture_started || fields.binding.capture_pending) {
    auto& page = desktop.gameplay_controls();
    page.control_capture.reset();
    page.shortcut_capture.reset();
    fields.capture_started = false;
    fields.binding.capture_pending = false;
  }
  if (fields.audio_changed) {
    fields.audio_changed = false;
    (void)desktop.save_audio_preferences();
  }
}

// The reset dialog; answers Keep it on Back.
void reset_confirmation(menu_settings_pages::ResetDesktop& reset, SettingsFields& fields,
                        menu::MenuState& state, MenuFrame& frame) {
  const float u = frame.unit;
  const auto kind = static_cast<ResetKind>(fields.pending_confirmation);
  const auto& texts = menu_settings_pages::reset_texts(kind);
  const Rect screen = ui::screen_rect(frame.ui.context());
  const Rect content = menu::menu_modal_frame(frame, screen, 32.0F * u, 19.0F * u, texts.title,
                                              fields.confirmation_opened_at, state.high_contrast);
  (void)menu::paint_menu_body_text(frame.ui.painter(), content.min.x, content.min.y, content.width(),
                                   texts.message, u, kMessage);
  const float cx = content.center().x;
  const float top = content.max.y - 3.2F * u;
  const Rect confirm{{cx - 12.5F * u, top}, {cx - 0.5F * u, top + 2.8F * u}};
  const Rect keep{{cx + 0.5F * u, top}, {cx + 12.5F * u, top + 2.8F * u}};
  std::optional<std::size_t> answer;
  {
    const menu::MenuFocusLayer layer(frame.focus);
    const ui::WidgetId keep_id = ui::widget_id_with_index(ui::widget_id_from_key(kResetConfirmKey), 1);
    const ui::WidgetId confirm_id = ui::widget_id_with_index(ui::widget_id_from_key(kResetConfirmKey), 0);
    menu::register_focus_order(frame.focus, keep_id);
    if (menu::menu_button(frame, confirm_id, confirm, texts.confirm, menu::MenuButtonStyle::Text, true)
            .activated)
      answer = 0;
    if (menu::menu_button(frame, keep_id, keep, menu_settings_pages::kKeepItLabel,
                          menu::MenuButtonStyle::Outline, true)
            .activated)
      answer = 1;
  }
  if (!answer && frame.focus.actions.back) {
    frame.focus.actions.back = false;
    answer = 1;
  }
  if (!answer) return;
  fields.pending_confirmation = menu_settings_pages::kNoResetPending;
  if (*answer == 1) {
    frame.cues.push_back(menu::kCueBack);
    return;
  }
  const menu_settings_pages::ResetOutcome outcome = menu_settings_pages::run_reset_action(reset, kind);
  if (!outcome.done) {
    menu::show_menu_notice(frame.motion, frame.notice, std::string(menu_settings_pages::kNotResetTitle),
                           outcome.text);
    frame.cues.push_back(menu::kCueRefused);
    return;
  }
  fields.footer = outcome.text;
  frame.cues.push_back(menu::kCueActivated);
}

// `row_focused`: a row of the tab holds the focus. Without one (the focus on the tab strip) Confirm
// has nothing to change or rebind and Extra no binding to clear, so their prompts are not offered.
std::vector<menu::MenuPromptEntry> page_prompts(const SettingsFields& fields, bool capture,
                                                bool row_focused) {
  if (fields.pending_confirmation != menu_settings_pages::kNoResetPending)
    return {{MenuAction::Confirm, "Select"}, {MenuAction::Back, "Keep it"}};
  if (capture) return {{MenuAction::Back, "Cancel"}};
  std::vector<menu::MenuPromptEntry> prompts{{MenuAction::NextTab, "Switch tab"}};
  if (fields.tab == SettingsTab::Controls) {
    if (row_focused) {
      prompts.push_back({MenuAction::Confirm, "Rebind"});
      prompts.push_back({MenuAction::Extra, "Clear"});
    }
  } else if (row_focused) {
    prompts.push_back({MenuAction::Confirm, "Change"});
  }
  prompts.push_back({MenuAction::Back, "Back"});
  return prompts;
}

}  // namespace

void menu_settings_frame(menu_settings_pages::SettingsDesktop& desktop,
                         menu_settings_pages::ResetDesktop& reset, SettingsFields& fields,
                         menu::MenuState& state, MenuFrame& frame, const Rect& page) {
  const float u = frame.unit;
  ui::Ui& ui = frame.ui;
  // 1. Opening: the first frame after one in which the page was not drawn.
  const std::uint64_t now = ui::frame_number(ui.context());
  if (!fields.ever_drawn || fields.last_drawn_frame + 1 < now) fields.opened = true;
  fields.ever_drawn = true;
  fields.last_drawn_frame = now;
  const bool modal_open = fields.pending_confirmation != menu_settings_pages::kNoResetPending;

  // 2. Tabs; a change is dropped while a binding capture is armed.
  {
    std::size_t index = std::min<std::size_t>(static_cast<std::size_t>(fields.tab), 5);
    const std::size_t before = index;
    const bool changed =
        menu::menu_tab_strip(frame, ui::widget_id_from_key(kSettingsTabsKey), page.center().x, page.min.y,
                             menu_settings_pages::kSettingsTabLabels, index);
    if (changed && index != before && !modal_open &&
        !menu_settings_pages::binding_capture_active(desktop.gameplay_controls())) {
      fields.tab = static_cast<SettingsTab>(index);
      fields.footer.clear();
      menu::reset_menu_focus(frame.focus);
      fields.opened = true;
      leave_clean_up(desktop, fields, state);
    }
  }
  const auto tab_index = std::min<std::size_t>(static_cast<std::size_t>(fields.tab), 6);
  menu::MenuScroll& scroll = fields.scrolls[tab_index];

  // 3. The card, sized from the content height of the previous frame.
  const float top = page.min.y + 4.6F * u;
  const float width = std::min(46.0F * u, page.width());
  const float left = page.center().x - width / 2.0F;
  const float available = page.max.y - top;
  const float height = std::min(std::max(scroll.content_height + 2.0F * 1.3F * u + 2.6F * u, 10.0F * u),
                                std::max(available, 10.0F * u));
  const Rect card{{left, top}, {left + width, top + height}};
  menu::PaperCardLook look{u, state.high_contrast, {}};
  if (frame.art != nullptr) {
    if (const auto paper = frame.art->find("paper"); paper != frame.art->end())
      look.paper = menu::MenuArt{paper->second.texture, paper->second.size};
  }
  menu::paint_paper_card(ui.painter(), card, 1.2F * u, 41, look);

  // 4. Viewport and scroll.
  const Rect viewport{{card.min.x + 1.4F * u, card.min.y + 1.3F * u},
                      {card.max.x - 1.4F * u, card.max.y - 1.3F * u - 2.6F * u}};
  float offset = menu::update_menu_scroll(scroll, frame, viewport);

  // 5 and 6. The rows, clipped to the viewport grown a little.
  menu_settings_pages::MenuRowRecord record =
      menu_settings_pages::begin_menu_rows(ui, viewport, offset, fields.opened, u);
  {
    // While the dialog is open the rows sit below its layer and stay inert.
    menu_settings_pages::menu_settings_pages(fields.tab, desktop, fields, frame, record);
  }
  const float content_height = menu_settings_pages::end_menu_rows(ui, record, fields.opened);
  const Rect& previous_clip = record.outer_clip;

  // 7. Keep a newly focused row in view.
  menu_settings_pages::keep_focused_row_in_view(record, frame.focus, fields.last_focus, viewport, offset,
                                                scroll, u);

  // 8 to 10. Scrollbar, footer line and footer text.
  menu::paint_menu_scrollbar(scroll, ui, u, viewport, content_height);
  const float line_y = viewport.max.y + 0.25F * u;
  (void)ui::painter_line_segment(ui.painter(), {viewport.min.x, line_y}, {viewport.max.x, line_y},
                                 ui::Stroke{1.0F, kFooterLine});
  const std::string_view footer = menu_settings_pages::menu_rows_footer(fields.footer, record);
  if (!footer.empty()) {
    const float text_top = viewport.max.y + 0.5F * u;
    const Rect band{{std::max(viewport.min.x, previous_clip.min.x), std::max(text_top, previous_clip.min.y)},
                    {std::min(viewport.max.x, previous_clip.max.x),
                     std::min(card.max.y - 1.3F * u, previous_clip.max.y)}};
    if (band.max.y > band.min.y) {
      ui::ui_set_clip_rect(ui, band);
      (void)menu::paint_menu_body_text(ui.painter(), viewport.min.x, text_top, viewport.width(), footer,
                                       0.8F * u, kFooterText);
      ui::ui_set_clip_rect(ui, previous_clip);
      // The outcome of the last change is read out as well as shown (the focused row's explanation
      // already reads with its row).
      if (!fields.footer.empty())
        menu::describe_menu_widget(ui, ui::widget_id_from_key(kSettingsFooterKey), band, ui::kKindLabel,
                                   fields.footer, true);
    }
  }

  // 11. The reset confirmation over the page.
  if (fields.pending_confirmation != menu_settings_pages::kNoResetPending)
    reset_confirmation(reset, fields, state, frame);

  // 12. Prompts.
  const bool capture = menu_settings_pages::binding_capture_active(desktop.gameplay_controls());
  state.page_prompts = page_prompts(fields, capture, record.focused_rect.has_value());

  // 13. Back leaves the page (unless a dialog took it): clean up first.
  if (frame.focus.actions.back && fields.pending_confirmation == menu_settings_pages::kNoResetPending &&
      frame.focus.layer >= frame.focus.floor)
    leave_clean_up(desktop, fields, state);
}

}  // namespace zk::menu_settings
