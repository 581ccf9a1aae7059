// The push button of the match panels that keeps itself in view: when it gains the keyboard focus,
// or holds it while it is partly hidden, every scroll area around it centres it, until the user moves
// the page away from it with the wheel or a scroll bar.
#pragma once

#include <cstdint>
#include <string_view>

#include "zk/ui/ui.h"

namespace zk::hotseat_panels {

// The scroll alignment that centres a widget in its scroll areas.
inline constexpr auto kCentreAlignment = static_cast<std::uint8_t>(ui::Align::Center);

// A button with `text` in the region's next layout slot.
ui::Response panel_button(ui::Ui& region, std::string_view text);

// Centres `response` in its scroll areas when it just gained the focus or holds it while not wholly
// inside the region's clip rectangle; once the user has moved the page (the wheel over the region, or
// the primary button held after a press elsewhere) a held focus no longer pulls it back, until the
// widget gains the focus again.
void keep_in_view(const ui::Ui& region, const ui::Response& response);

// The parent's layout moves past what `child` used; a child that used nothing takes no room.
void take_child_space(ui::Ui& parent, const ui::Ui& child);

// A frame may be drawn in several passes; a request of the panels is carried out in the first pass
// that asks for it only. True once per UI frame for each `key`.
[[nodiscard]] bool first_request_this_frame(const ui::UiContext& context, std::string_view key);

}  // namespace zk::hotseat_panels
