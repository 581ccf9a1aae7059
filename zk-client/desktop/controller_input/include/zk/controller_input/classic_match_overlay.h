// The two classic in-match panels of the original-style interface, drawn once per frame after the
// match view: the weapon panel, which slides the match weapon palette in at the bottom right and
// submits a pick to the match, and, in network matches only, the chat panel, a 640 by 76 strip that
// slides down from the top edge with the last five chat lines, the machines in the match and a
// one-line draft with its own caret; typing plays short sounds and Enter sends the line.
//
// The in-match input dispatch opens and closes the panels; this module draws them and does what
// they do. They keep no widget objects, only the desktop's panel fields below and the per-widget
// memory of the UI library. Everything runs on the UI thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zk::runtime {
class MatchRuntime;
}  // namespace zk::runtime

namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::controller_input {

struct WeaponEntry;
class WeaponPanelPainter;

// The layer keys of the two panels; both lie on the order that popups use.
inline constexpr std::string_view kClassicWeaponPanelKey = "classic129-weapon-panel";
inline constexpr std::string_view kClassicChatPanelKey = "classic179-chat-panel";
inline constexpr std::string_view kClassicChatDraftKey = "classic-chat-draft";
// The accessible name of the draft edit.
inline constexpr std::string_view kClassicChatDraftLabel = "Chat draft";

// The desktop's panel fields. They belong to one match: the dispatch empties them when the match
// changes.
struct ClassicPanels {
  bool weapon_panel_open = false;
  bool chat_open = false;
  // Set by the dispatch on the frame a panel is toggled or a canned chat text arrives; consumed here.
  bool panel_activation = false;
  std::string chat_draft{};
  // Part of the draft edit's id: a new generation starts the edit afresh.
  std::uint32_t chat_draft_generation = 0;
  // The frame's edit codes (ChatEditCode), at most 64, queued by the dispatch while chat_typing is set.
  std::vector<std::uint8_t> chat_edit_queue{};
  // The draft edit had the keyboard focus in the last drawn frame.
  bool chat_typing = false;
  // How far the chat panel is shown, 16.16: 0 hidden, 65536 fully shown.
  std::int32_t chat_slide = 0;
  // Ticks during which the caret is drawn without blinking.
  std::int32_t caret_hold = 0;
  std::optional<std::uint64_t> chat_last_tick{};
};

// The desktop as the overlay sees it: its panel fields, its match runtime box, the texts the overlay
// writes and the desktop services it calls.
class ClassicOverlayDesktop {
 public:
  ClassicOverlayDesktop() = default;
  ClassicOverlayDesktop(const ClassicOverlayDesktop&) = delete;
  ClassicOverlayDesktop& operator=(const ClassicOverlayDesktop&) = delete;
  virtual ~ClassicOverlayDesktop() = default;

  [[nodiscard]] virtual ClassicPanels& panels() = 0;
  // The runtime of the shown match; null when the desktop has none.
  [[nodiscard]] virtual runtime::MatchRuntime* match_runtime() = 0;
  // Whether a pick may reach the runtime: the shell shows the match page and the desktop does not
  // block the runtime's input.
  [[nodiscard]] virtual bool runtime_input_open() const = 0;
  // The outcome of the last gameplay action: its refusal, empty after a success.
  [[nodiscard]] virtual std::string& last_gameplay_outcome() = 0;
  // Replaces the status line of the game controls page.
  virtual void set_controls_status(std::string text) = 0;
  // Ends every held gameplay control now.
  virtual void refresh_gameplay_input() = 0;
  // One step of the desktop's music playlist against the runtime.
  virtual void step_music_playlist() = 0;
  [[nodiscard]] virtual WeaponPanelPainter& weapon_panel_painter() = 0;
};

// Draws the classic panels of this frame into `ui` (the frame's UI region) for the match's weapon
// list and does what the user did in them.
void classic_match_overlay(ClassicOverlayDesktop& desktop, ui::Ui& ui, std::span<const WeaponEntry> weapons);

}  // namespace zk::controller_input
