// A test screen made of the whole menu kit: a tab strip, a card of every button style, a card of
// value controls with a text field, a card with a scroll region of 100 rows, a prompt bar and a
// dialog opened from the first card. It runs a frame of the menu as the root does (motion clock,
// input pump, the page, the modal, the prompt bar and the notice) on a fake clock.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_modal.h"
#include "zk/menu/menu_paint.h"
#include "zk/menu/menu_prompts.h"
#include "zk/menu/menu_scroll.h"
#include "zk/menu/menu_text.h"
#include "zk/menu/menu_values.h"
#include "zk/menu/menu_widgets.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"

namespace zk::menu::testing {

inline constexpr std::size_t kKitRows = 100;
// Labels and styles are paired by index, so the two arrays must keep the same order and length.
// The button height in page also counts on seven.
inline constexpr std::array<std::string_view, 7> kKitButtonLabels{"Primary", "Large", "Outline", "Compact",
                                                                  "Link",    "Text",  "Hero"};
inline constexpr std::array<MenuButtonStyle, 7> kKitButtonStyles{
    MenuButtonStyle::Primary, MenuButtonStyle::Large, MenuButtonStyle::Outline, MenuButtonStyle::Compact,
    MenuButtonStyle::Link,    MenuButtonStyle::Text,  MenuButtonStyle::Hero};
inline constexpr std::array<std::string_view, 3> kKitTabs{"Audio", "Display", "Controls"};

// An id depends on its key alone, so a test can work out the id of a widget without asking the
// screen for it.
inline ui::WidgetId kit_id(std::string_view key) {
  return ui::widget_id_from_key(key);
}
inline ui::WidgetId kit_button_id(std::size_t i) {
  return ui::widget_id_from_key_index("kit-button", i);
}
inline ui::WidgetId kit_row_id(std::size_t i) {
  return ui::widget_id_from_key_index("kit-row", i);
}

// u for a window, with a menu size of 1.
inline float kit_unit(ui::Vec2 size) {
  // An 800 by 600 window gives (840 + 210) / 100 = 10.5, raised to 13; 1280 by 720 gives 15.96;
  // 1920 by 1080 gives 23.94, lowered to 22.
  return std::clamp((1.05F * size.x + 0.35F * size.y) / 100.0F, 13.0F, 22.0F);
}

// Everything a test may set or read is public and outlives the frame; the drawing functions change
// it as the widgets report back.
class KitScreen {
 public:
  // One frame of the screen on the UI.
  void frame(ui::Ui& ui) {
    // state.cues holds one frame's cues, while the member cues below collects those of all frames
    // so far.
    state.cues.clear();
    update_menu_motion_clock(state.motion, time, step, reduced_motion, false);
    // Time moves on after the clock was set, so the first frame runs at time 0. With reduced
    // motion it stands still unless the test changes it.
    if (!reduced_motion) time += step;
    // Input is pumped before anything is drawn, because the widgets on the page act on it as they
    // are drawn.
    begin_menu_input_frame(state, ui.context());
    const ui::Rect screen = ui::screen_rect(ui.context());
    // Taken from the window again each frame, so a value set from outside does not last.
    unit = kit_unit({screen.width(), screen.height()});
    MenuFrame frame{ui, state.focus, state.motion, state.cues, state.notice, unit, art};
    page(frame, screen);
    // Drawn after the page so that it lies on top. A dialog opened by the page in this frame
    // already shows in it.
    if (dialog_open) dialog(frame, screen);
    const std::array<MenuPromptEntry, 3> prompts{MenuPromptEntry{MenuAction::NextTab, "Tabs"},
                                                 MenuPromptEntry{MenuAction::Confirm, "Select"},
                                                 MenuPromptEntry{MenuAction::Back, "Back"}};
    // The page and the dialog have run by now, so an action clicked in the bar can reach them in
    // the next frame at the earliest.
    state.injected_action = paint_prompt_bar(frame, screen, prompts);
    paint_menu_notice(frame, screen);
    state.focus.layer = 0;
    cues.insert(cues.end(), state.cues.begin(), state.cues.end());
  }

  MenuUiState state;
  const MenuArtTextures* art = nullptr;
  bool reduced_motion = true;
  double time = 0.0;
  float step = 1.0F / 60.0F;
  float unit = 16.0F;

  // What the controls hold.
  std::size_t tab = 0;
  bool music = true;
  int turn_time = 45;
  int rounds = 3;
  // An index into the five wind names in page, so it must stay between 0 and 4.
  int wind = 2;
  std::uint8_t side = 0;
  std::string name = "Player";
  bool dialog_open = false;
  double dialog_opened_at = 0.0;
  MenuScroll scroll;
  // Indices in order of activation; a button pressed twice appears twice, and nothing here clears
  // the list.
  std::vector<std::size_t> activated_buttons;
  std::vector<std::size_t> activated_rows;
  // Stays true once Enter has been seen, until a test resets it.
  bool enter_in_field = false;
  std::vector<std::uint8_t> cues;
  ui::Rect viewport{};

 private:
  void page(MenuFrame& f, const ui::Rect& screen) {
    const float u = unit;
    ui::painter_rect_filled(f.ui.painter(), screen, ui::Color32::rgba(46, 24, 12, 255));
    (void)menu_tab_strip(f, kit_id("kit-tabs"), screen.center().x, 0.8F * u, kKitTabs, tab);

    const float top = 5.0F * u;
    const float bottom = screen.max.y - 4.0F * u;
    const float gap = 1.2F * u;
    // Three columns share the width left by four gaps. At 800 wide with u = 13 the gap is 15.6 and
    // a column (800 - 62.4) / 3 = 245.9.
    const float column = (screen.width() - 4.0F * gap) / 3.0F;
    const auto card = [&](int i) {
      const float x = screen.min.x + gap + static_cast<float>(i) * (column + gap);
      return ui::Rect{{x, top}, {x + column, bottom}};
    };

    // Every button style.
    const ui::Rect buttons = menu_panel(f, card(0), "Buttons", 21);
    // Seven buttons and the six gaps between them must fit the panel. With u = 13 and 250 of
    // height, (250 - 39) / 7 = 30.1 is used, being below the cap of 33.8.
    const float bh = std::min(2.6F * u, (buttons.height() - 6.0F * 0.5F * u) / 7.0F);
    for (std::size_t i = 0; i < kKitButtonStyles.size(); ++i) {
      const float y = buttons.min.y + static_cast<float>(i) * (bh + 0.5F * u);
      const ui::Rect r{{buttons.min.x + u, y}, {buttons.max.x - u, y + bh}};
      if (i == 0) register_focus_order(f.focus, kit_button_id(i));
      if (menu_button(f, kit_button_id(i), r, kKitButtonLabels[i], kKitButtonStyles[i], true).activated) {
        activated_buttons.push_back(i);
        // The check on dialog_open keeps a further activation from restarting the opening time of
        // a dialog already shown.
        if (i == 0 && !dialog_open) {
          dialog_open = true;
          dialog_opened_at = f.motion.time;
        }
      }
    }

    // The value controls and the text field.
    const ui::Rect values = menu_panel(f, card(1), "Values", 22);
    const float rh = 2.6F * u;
    const float rg = 0.6F * u;
    float y = values.min.y;
    // Hands out rows from the top down by moving y, so the order of the calls below is the order
    // on screen.
    const auto next = [&](float height) {
      const ui::Rect r{{values.min.x, y}, {values.max.x, y + height}};
      y += height + rg;
      return r;
    };
    (void)menu_toggle(f, kit_id("kit-music"), next(rh), "Music", music, true);
    // The row reports steps, each worth 5 seconds: 45 with one step up gives 50, and at 90 the
    // clamp holds it.
    turn_time = std::clamp(turn_time + 5 * menu_value_row(f, kit_id("kit-turn"), next(rh), "Turn time",
                                                          fmt::format("{} s", turn_time), true),
                           5, 90);
    rounds = std::clamp(rounds + menu_compact_value_row(f, kit_id("kit-rounds"), next(2.0F * u), "Rounds",
                                                        fmt::format("{}", rounds), true),
                        1, 9);
    const std::array<std::string_view, 5> winds{"None", "Calm", "Breeze", "Gusty", "Storm"};
    // The clamp keeps the index inside winds, which is read with it in the next frame.
    wind = std::clamp(
        wind + menu_stepper(f, kit_id("kit-wind"), next(rh), "Wind", winds[static_cast<std::size_t>(wind)]),
        0, 4);
    (void)menu_two_way_switch(f, kit_id("kit-side"), next(rh), "Left", "Right", side);
    // Read ahead of the text field, so nothing the field does to the focus state can change the
    // answer.
    enter_in_field = enter_key_pressed(f.focus) || enter_in_field;
    (void)menu_text_field(f, kit_id("kit-name"), next(2.4F * u), name, "Your name", 16, false);

    // A scroll region of 100 rows.
    const ui::Rect list = menu_panel(f, card(2), "Rows", 23);
    viewport = ui::Rect{{list.min.x, list.min.y}, {list.max.x - u, list.max.y}};
    // Updated before the rows are placed, so they are laid out with this frame's offset.
    const float offset = update_menu_scroll(scroll, f, viewport);
    const float row_h = 2.0F * u;
    const float pitch = row_h + 0.3F * u;
    for (std::size_t i = 0; i < kKitRows; ++i) {
      const float ry = viewport.min.y - offset + static_cast<float>(i) * pitch;
      // Only whole rows inside the viewport are drawn, so nothing paints outside it.
      if (ry < viewport.min.y || ry + row_h > viewport.max.y) continue;
      const ui::Rect r{{viewport.min.x, ry}, {viewport.max.x, ry + row_h}};
      // Labels count from 1 and the recorded indices from 0: activating "Row 1" adds 0 to
      // activated_rows.
      if (menu_button(f, kit_row_id(i), r, fmt::format("Row {}", i + 1), MenuButtonStyle::Outline, true)
              .activated)
        activated_rows.push_back(i);
    }
    // The last row has no gap after it, so one gap is taken off: 100 * 2.3u - 0.3u = 229.7u.
    paint_menu_scrollbar(scroll, f.ui, u, viewport, static_cast<float>(kKitRows) * pitch - 0.3F * u);
  }

  void dialog(MenuFrame& f, const ui::Rect& screen) {
    const float u = unit;
    const ui::Rect content =
        menu_modal_frame(f, screen, 26.0F * u, 14.0F * u, "A dialog", "logo", dialog_opened_at, false);
    // Widgets made from here to the matching decrement belong to the layer above the page. The two
    // must stay balanced.
    f.focus.layer += 1;
    const ui::WidgetId close = kit_id("kit-close");
    register_focus_order(f.focus, close);
    const float cx = content.center().x;
    const ui::Rect r{{cx - 5.0F * u, content.max.y - 3.2F * u}, {cx + 5.0F * u, content.max.y - 0.4F * u}};
    paint_menu_text(f.ui.painter(), content.min.x, content.min.y, "Everything below is inert.", 0.95F * u,
                    menu_style(ui::Color32::rgba(107, 58, 18, 255), kMenuBodyStyle));
    // The button and the Back action close the dialog alike. It has been painted for this frame
    // already, so it is gone from the next one.
    if (menu_button(f, close, r, "Close", MenuButtonStyle::Primary, true).activated || f.focus.actions.back)
      dialog_open = false;
    f.focus.layer -= 1;
  }
};

}  // namespace zk::menu::testing
