// The match host: while the shell shows the match page or its results, the front end's root frame
// hands the whole frame to `host_match_frame`. It keeps background results flowing, chooses between
// the two ways of showing the running match (the immersive view, in which the match fills the window
// and the keyboard goes to the game, and the hotseat content, in which the hotseat status page frames
// the match or shows the round's results) and adds over the immersive view the in-match menu, the
// action replay panel, the line saying whose turn it is while another machine or the computer plays
// it, and the optional match captions.
//
// The pages it hands over to live in page groups this library may not include; it reaches them
// through `MatchHostPages`, whose base forms draw nothing, so that the host also runs (and is tested)
// with none of them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/runtime/turn_hud.h"
#include "zk/shell/match_page_fields.h"
#include "zk/ui/geometry.h"

namespace zk::presentation {
struct ComfortChoice;
}  // namespace zk::presentation
namespace zk::shell {
class DesktopState;
}  // namespace zk::shell
namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::match_hosting {

class ReplayHosting;

inline constexpr std::string_view kImmersiveMatchKey = "immersive-match";
inline constexpr std::string_view kCentralPanelKey = "central-panel";
inline constexpr std::string_view kHotseatMatchContentKey = "hotseat-match-content";
inline constexpr std::string_view kHotseatResultsContentKey = "hotseat-results-content";
inline constexpr std::string_view kGameplayWorldKey = "gameplay-world";
inline constexpr std::string_view kMatchCaptionsKey = "comfort-match-captions";
inline constexpr std::string_view kTurnHolderKey = "immersive-turn-holder";
inline constexpr std::string_view kGameplayWorldLabel =
    "Match landscape; game controls active. Escape opens the match menu.";
inline constexpr std::string_view kMatchCaptionsLabel = "Match captions";
// The middle dot between the captions' texts in their accessible value.
inline constexpr std::string_view kCaptionValueSeparator = " \u00b7 ";

// The hotseat content's inset from the window while it has a background of its own.
inline constexpr float kHotseatInset = 8.0F;
// While a data job runs on these pages the frame is drawn again within this long.
inline constexpr std::uint32_t kDataJobRepaintNanos = 100'000'000;

// The captions box: its base text size, its place in the gameplay area and its padding.
inline constexpr float kCaptionBaseSize = 16.0F;
inline constexpr float kCaptionSideMargin = 24.0F;
inline constexpr float kCaptionMaxWidth = 760.0F;
inline constexpr float kCaptionWrapInset = 16.0F;
inline constexpr ui::Vec2 kCaptionOffset{12.0F, 40.0F};
inline constexpr ui::Vec2 kCaptionTextOffset{8.0F, 6.0F};
inline constexpr float kCaptionPadding = 12.0F;
inline constexpr float kCaptionHeightMargin = 80.0F;
inline constexpr std::uint8_t kCaptionCornerRadius = 4;
// The turn line's box: centred at the top of the gameplay area, in the captions' colours and text
// size; the captions move below it while both show.
inline constexpr float kTurnHolderTop = 8.0F;
inline constexpr float kTurnHolderGap = 4.0F;

// What the hotseat status page is handed each frame.
struct StatusPageArgs {
  // The ended round could not be recorded.
  bool round_record_failed = false;
  // The round's outcome is recorded, so the page shows its results.
  bool results_present = false;
  // This frame's copy of the last HUD snapshot; none before the first.
  std::shared_ptr<const runtime::TurnHud> hud{};
  // The text of the round's outcome, when it is recorded.
  std::optional<std::string> outcome_text{};
  // The key of the region the page draws in.
  std::string_view content_key{};
};

// The pages and panels of other page groups that the match host draws or asks.
class MatchHostPages {
 public:
  MatchHostPages() = default;
  MatchHostPages(const MatchHostPages&) = delete;
  MatchHostPages& operator=(const MatchHostPages&) = delete;
  virtual ~MatchHostPages() = default;

  // The modern menu is offered the frame while a round's results show; true when it drew it.
  [[nodiscard]] virtual bool offer_modern_menu(shell::DesktopState& /*desktop*/, ui::Ui& /*root*/) {
    return false;
  }
  virtual void classic_chat_panel(shell::DesktopState& /*desktop*/, ui::Ui& /*root*/,
                                  const runtime::TurnHud* /*hud*/) {}
  virtual void hotseat_status_page(shell::DesktopState& /*desktop*/, ui::Ui& /*region*/,
                                   const StatusPageArgs& /*args*/) {}
  // The in-match menu of the immersive view; it names the teams from the HUD's team rows.
  virtual void modern_match_menu(shell::DesktopState& /*desktop*/, ui::Ui& /*region*/,
                                 std::span<const runtime::HudTeamRow> /*teams*/) {}
  // A mission is in progress, whose results keep the panel background.
  [[nodiscard]] virtual bool mission_in_progress(const shell::DesktopState& /*desktop*/) const {
    return false;
  }
  // The one-line text of a committed match event; empty while no description exists.
  [[nodiscard]] virtual std::string describe_match_event(const shell::CommittedMatchEvent& /*event*/) const {
    return {};
  }
};

// Draws the whole frame of the match and results pages into `root`: nothing without a running match.
void host_match_frame(shell::DesktopState& desktop, ui::Ui& root, MatchHostPages& pages,
                      ReplayHosting& replays);

// The gameplay area over the whole of `region`, in which the running match presents its frame: a
// focusable image named for the game controls, which takes the keyboard focus when the match input
// asks for it and no text field or in-match menu holds it. Nothing without a running match. The
// immersive view draws it, and so may a page that frames the match.
void gameplay_view(shell::DesktopState& desktop, ui::Ui& region);

// The texts the captions show: the description of the newest match event and the text of the
// newest sound caption, each only when it is not empty.
[[nodiscard]] std::vector<std::string> caption_texts(const shell::CaptionLog& log,
                                                     const MatchHostPages& pages);

// The captions box over the gameplay area `area`, with the comfort choice's text size (none when no
// comfort choice is published); nothing without a text.
void match_captions(ui::Ui& region, const ui::Rect& area, const std::vector<std::string>& texts,
                    const presentation::ComfortChoice* comfort);

// While this desktop does not play the turn (another machine or the computer does), the line saying
// whose turn it is, in a box centred at the top of the gameplay area `area`; an accessible label
// that screen readers read out when it changes. Gives the box's bottom edge, or none when nothing
// was drawn.
[[nodiscard]] std::optional<float> turn_holder_line(ui::Ui& region, const ui::Rect& area,
                                                    const runtime::TurnHud* hud,
                                                    const presentation::ComfortChoice* comfort);

// The area the captions are placed in: the gameplay area, its top moved down while the turn line
// whose bottom edge is `turn_line_bottom` shows, so that the captions' box starts below it.
[[nodiscard]] ui::Rect captions_area(const ui::Rect& area, std::optional<float> turn_line_bottom);

// The captions' text size in points: 16 × the text percent ÷ 100, the percent held to 100..200.
[[nodiscard]] float caption_text_size(const presentation::ComfortChoice* comfort);

// The box of the captions over `area` for a text `text_height` tall, and the width it wraps at.
struct CaptionBox {
  ui::Rect rect{};
  float wrap_width = 1.0F;
};
[[nodiscard]] CaptionBox caption_box(const ui::Rect& area, float text_height);

}  // namespace zk::match_hosting
