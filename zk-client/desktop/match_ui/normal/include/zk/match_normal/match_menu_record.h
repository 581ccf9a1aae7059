// The in-match menu's one retained record, kept in the UI context's typed widget memory under
// "original-match-menu131". Both looks of the menu share its open flag, and the input code reads it
// to route no gameplay input while the menu is open; the original-style window also leaves in it
// what the menu's per-frame tail carries out after drawing (the click sound, the pointer sprite's
// place). The record belongs to one match: a record of another match reads as the default, so a new
// match always starts with the menu closed.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "zk/ui/widget_id.h"

namespace zk::ui {
class UiContext;
}  // namespace zk::ui

namespace zk::match_normal {

inline constexpr std::string_view kMatchMenuRecordKey = "original-match-menu131";

// The confirmations and choices of the menu; kMenuChoiceNone is "no confirmation" and "no choice".
inline constexpr std::uint8_t kMenuChoiceSuddenDeath = 0;
inline constexpr std::uint8_t kMenuChoiceDraw = 1;
inline constexpr std::uint8_t kMenuChoiceQuit = 2;
// Switches the running match between the full window and its status page; never a confirmation.
inline constexpr std::uint8_t kMenuChoiceSwitchView = 3;
inline constexpr std::uint8_t kMenuChoiceNone = 255;
// cursor_layer_order while there is no pointer sprite to draw.
inline constexpr std::uint8_t kNoCursorLayer = 255;

// The click sounds the original-style window asks for: a button activated, or a press inside the
// window that activated none.
inline constexpr std::uint32_t kMenuButtonClickSound = 131155;
inline constexpr std::uint32_t kMenuWindowClickSound = 131156;

struct MatchMenuRecord {
  std::uint64_t return_focus_present = 0;
  ui::WidgetId return_focus{};
  std::uint64_t confirm_guard_present = 0;
  std::uint64_t confirm_guard_frame = 0;
  std::uint32_t pending_cue_present = 0;
  std::uint32_t pending_cue_sound = 0;
  // min x, min y, max x, max y
  std::array<float, 4> cursor_clip{};
  float cursor_x = 0.0F;
  float cursor_y = 0.0F;
  ui::WidgetId cursor_widget{};
  ui::WidgetId cursor_layer_id{};
  std::uint8_t cursor_layer_order = kNoCursorLayer;
  std::uint64_t owner_match = 0;
  std::uint32_t window_rect_present = 0;
  std::array<float, 4> window_rect{};
  std::uint8_t open = 0;
  std::uint8_t focus_no_request = 0;
  std::uint8_t refocus_after_close = 0;
  std::uint8_t confirm_kind = kMenuChoiceNone;
  std::uint8_t refocus_choice = kMenuChoiceNone;
  friend bool operator==(const MatchMenuRecord&, const MatchMenuRecord&) = default;
};

// The record a match starts with: closed, no confirmation, no focus request, no sound, no sprite.
[[nodiscard]] MatchMenuRecord default_match_menu_record(std::uint64_t match);

// The stored record when it belongs to `match`, otherwise the default record of `match`; under the
// context's memory lock for the copy alone.
[[nodiscard]] MatchMenuRecord match_menu_state(const ui::UiContext& context, std::uint64_t match);

// Stores the record whole, replacing the one of whatever match was stored before.
void store_match_menu_record(const ui::UiContext& context, const MatchMenuRecord& record);

// Opens or closes the menu of `match`; either way a pending confirmation, a pending click sound and
// the pointer sprite are dropped.
void set_match_menu_open(const ui::UiContext& context, std::uint64_t match, bool open);

}  // namespace zk::match_normal
