// The small parts every original-style multiplayer page shares: the labelled text field, the chat
// panel, the hover hint area with its tooltip, the gate that offers a control's context help only
// when the screen allows it, and the press detection that tells a single press on a list row from a
// double press. None of them writes the desktop state: each reports back and the page applies it.
// What must survive a frame lives in the UI context's widget memory under the keys named here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zk/ui/geometry.h"

namespace zk::ui {
class Ui;
class UiContext;
struct Response;
}  // namespace zk::ui

namespace zk::multiplayer_pages {

inline constexpr std::string_view kTreePressKey = "multiplayer-tree-press";
inline constexpr std::string_view kHintKey = "multiplayer-hint";
inline constexpr std::string_view kHintsAllowedKey = "multiplayer-hints-allowed";
inline constexpr std::string_view kChatKey = "multiplayer-chat";

// The frontend sounds of a list press and a double press.
inline constexpr std::uint8_t kPressSound = 25;
inline constexpr std::uint8_t kDoublePressSound = 9;
// A second press counts as a double press within this time and distance of the first.
inline constexpr double kDoublePressSeconds = 0.5;
inline constexpr float kDoublePressDistance = 4.0F;
// The pointer rests this long on a hint area before its tooltip shows.
inline constexpr double kHintDelaySeconds = 0.5;
inline constexpr float kScrollBarWidth = 8.0F;
inline constexpr float kListInset = 2.0F;

// The last press of any list: one record for all lists, so a press elsewhere starts over. A double
// press leaves its record spent, so that the next press is a single one again; the frame and sound
// let the later layout passes of one frame report the same press.
struct TreePressRecord {
  std::uint64_t widget = 0;
  double time = 0.0;
  ui::Vec2 pointer{};
  std::uint64_t frame = 0;
  std::uint8_t sound = 0;
  bool spent = false;
};

// Whether hover hints and focus hints may show; the multiplayer screen writes it every frame it is
// drawn, and nothing stored allows both.
struct HintsAllowed {
  bool hover = true;
  bool focus = true;
};

// One line of a chat log as the panel shows it: the display text and its kind, 0 to 9 (others
// show as kind 0).
struct ChatLogLine {
  std::string_view text;
  std::uint8_t kind = 0;
};

// The colour of a chat line of this kind.
[[nodiscard]] ui::Color32 chat_line_colour(std::uint8_t kind);

// The UI library's text edit on `text` in a child region at `rect` whose id is the key's, in the
// classic look (keeping the parent's text colour override), with `label` as its accessible label.
// A disabled field shows its text without letting it be edited. The text cursor takes
// `cursor_colour` when given, else the text's colour. A field that holds a password is `masked`: it
// shows a mask character for each of its characters, and neither the accessibility tree nor a copy
// gets its text.
ui::Response multiplayer_text_field(ui::Ui& ui, const ui::Rect& rect, std::string_view key,
                                    std::string_view label, std::string& text, bool enabled,
                                    std::uint64_t char_limit,
                                    std::optional<ui::Color32> cursor_colour = std::nullopt,
                                    bool masked = false);

// The lines in a white sunken well with a vertical scroll area and an 8-point bar when needed.
void multiplayer_chat_panel(ui::Ui& ui, const ui::Rect& rect, std::span<const ChatLogLine> lines);

// `rect` shows `text` as its context help and, after the pointer rested on it for half a second, as
// a tooltip below the pointer; leaving the area for one frame starts the wait again.
void multiplayer_hint_area(ui::Ui& ui, const ui::Rect& rect, std::string_view key, std::string_view text);

// Offers `text` as the control's context help while it is hovered or holds the focus, each when
// the screen allows that kind of hint.
void offer_multiplayer_hint(ui::Ui& ui, const ui::Response& response, std::string_view text);

// The screen's hint flags for this frame.
void store_hints_allowed(const ui::UiContext& context, HintsAllowed allowed);

// How a list reports presses: never, single presses, or single and double presses.
enum class PressMode : std::uint8_t { None = 0, Press = 1, DoublePress = 2 };

// The frontend sound of a press on the control in this frame: 25 for a pointer press or a keyboard
// activation, 9 for a pointer press within half a second and 4 points of the last press on the same
// control (double presses only in their mode); none without a press or for a disabled control.
[[nodiscard]] std::optional<std::uint8_t> multiplayer_tree_press(const ui::UiContext& context,
                                                                 const ui::Response& response,
                                                                 PressMode mode);

}  // namespace zk::multiplayer_pages
