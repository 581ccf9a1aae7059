// The contents of the multiplayer screen's tabs, each drawn below the tab row at fixed offsets from
// the page origin.
#pragma once

#include "zk/multiplayer_pages/player_fields.h"
#include "zk/multiplayer_screen/multiplayer_screen.h"
#include "zk/multiplayer_screen/screen_actions.h"

namespace zk::multiplayer_screen {

// A rectangle at an offset from the page origin.
[[nodiscard]] inline ui::Rect at(ui::Vec2 origin, float x, float y, float width, float height) {
  return ui::Rect::from_min_size({origin.x + x, origin.y + y}, {width, height});
}

// The selected tab's content while no network game exists, a share of the owner's frame: the player
// block, whose changes are applied before the tab reads the name, then the tab and its changes.
void draw_tab_content(const MultiplayerScreenDesk& desk, multiplayer::MultiplayerState& state, ui::Ui& ui,
                      ui::Vec2 origin);

// Whether an Enter press is among this frame's input events.
[[nodiscard]] bool enter_pressed(const ui::UiContext& context);

// The player block's view of the desk.
[[nodiscard]] multiplayer_pages::PlayerFieldsDesk player_desk(const MultiplayerScreenDesk& desk);

// The tabs below the player block.
[[nodiscard]] ScreenActions internet_tab(const MultiplayerScreenDesk& desk, multiplayer::TypedDrafts& drafts,
                                         ui::Ui& ui, ui::Vec2 origin);
[[nodiscard]] ScreenActions local_network_tab(const MultiplayerScreenDesk& desk,
                                              multiplayer::TypedDrafts& drafts, ui::Ui& ui, ui::Vec2 origin);
[[nodiscard]] ScreenActions options_tab(const MultiplayerScreenDesk& desk, multiplayer::TypedDrafts& drafts,
                                        ui::Ui& ui, ui::Vec2 origin);

}  // namespace zk::multiplayer_screen
