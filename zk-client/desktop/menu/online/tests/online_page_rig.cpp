// The online page rig's frame and its input helpers.
#include "online_page_rig.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <variant>

#include "zk/menu/menu_root.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"

namespace zk::menu_online::testing {

// Runs the online root page inside a UI harness: a frame pumps the menu input, draws the page from
// `view` and `state`, and stores its face, cues and raised actions. Actions gather until they are
// taken and root events are not cleared by the rig, while cues hold the last frame's alone. The
// click and typing helpers also draw the frame that handles their input, so a test can read the
// result at once.
OnlinePageRig::OnlinePageRig()
    : harness(
          [this](ui::Ui& ui) {
            menu.cues.clear();
            menu::update_menu_motion_clock(menu.motion, time, 1.0F / 60.0F, reduced_motion, false);
            menu::begin_menu_input_frame(menu, ui.context());
            menu::MenuFrame frame{ui, menu.focus, menu.motion, menu.cues, menu.notice, 16.0F, nullptr};
            const OnlineRootLink link{events, prompts};
            const OnlinePageServices services{[this] {
              // Counting here shows how often the page really reads the address, since it may
              // answer from an earlier read.
              ++local_address_reads;
              return local_address;
            }};
            std::vector<OnlineAction> raised;
            face = online_root_page(frame, link, state, view, ui::Rect{{40.0F, 80.0F}, {1240.0F, 740.0F}},
                                    services, raised);
            menu.focus.layer = 0;
            std::ranges::move(raised, std::back_inserter(actions));
            cues = menu.cues;
            // Time stands still unless a test moves it or sets `advance_clock`, so drawing more
            // frames does not by itself age a timer.
            if (advance_clock) time += 1.0 / 60.0;
          },
          ui::Vec2{1280.0F, 800.0F}) {
  // With a name set, joins pass the player-name check unless a test clears it.
  view.player_name = "Ada";
}

void OnlinePageRig::frame() {
  harness.frame();
}

void OnlinePageRig::frames(int count) {
  for (int i = 0; i < count; ++i) frame();
}

const std::optional<ui::Rect> OnlinePageRig::bounds(ui::WidgetId id) const {
  const ui::AccessNode* node = harness.node(id);
  if (node == nullptr || !node->bounds) return std::nullopt;
  const auto& b = *node->bounds;
  return ui::Rect{{static_cast<float>(b[0]), static_cast<float>(b[1])},
                  {static_cast<float>(b[2]), static_cast<float>(b[3])}};
}

bool OnlinePageRig::click(ui::WidgetId id) {
  const std::optional<ui::Rect> rect = bounds(id);
  if (!rect) return false;
  harness.click_at(rect->center());
  frame();
  return true;
}

bool OnlinePageRig::click_tab(std::size_t index) {
  return click(ui::widget_id_with_index(ui::widget_id_from_key(kOnlineTabsKey), index));
}

void OnlinePageRig::type_join(const std::string& text) {
  const ui::WidgetId field = ui::widget_id_from_key(kOnlineJoinFieldKey);
  (void)click(field);
  harness.push(ui::InputEvent::set_value_text(field, text));
  frame();
}

std::vector<OnlineAction> OnlinePageRig::take_actions() {
  return std::exchange(actions, {});
}

std::vector<OnlineAction> OnlinePageRig::take_user_actions() {
  std::vector<OnlineAction> taken = take_actions();
  // The listing's actions are lost for good here, as take_actions has already emptied the store.
  std::erase_if(taken,
                [](const OnlineAction& action) { return std::holds_alternative<StartLobbyListing>(action); });
  return taken;
}

}  // namespace zk::menu_online::testing
