// The earlier game's between-rounds page (dialog 295), shown between two rounds of a local series:
// the title, the preview of the next round's landscape, the roster of the series' teams with their
// controller icons and round victories, "Start next round", "Back to setup", "Statistics and
// rematch options" and a footer that says why no next round can start or what starting it does.
//
// The page changes neither the series nor the setup: it writes the player's choices into the
// round's results-control record and at most one action per frame into the caller's action slot,
// and leaves the control cue of "Start next round" in the UI memory for the round-end flow.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/results_controls/results_control_state.h"
#include "zk/ui/geometry.h"
#include "zk/ui/texture.h"

namespace zk::app {
struct RoundSeries;
}  // namespace zk::app
namespace zk::match_results {
struct FrontendResources;
}  // namespace zk::match_results
namespace zk::ui {
class Ui;
class UiContext;
}  // namespace zk::ui

namespace zk::hotseat {

inline constexpr std::string_view kBetweenRoundsPageKey = "original295-page";
inline constexpr std::string_view kBetweenRoundsStatisticsKey = "original295-statistics";
inline constexpr std::string_view kBetweenRoundsBackKey = "original295-back";
inline constexpr std::string_view kBetweenRoundsLandscapeKey = "original295-landscape";
inline constexpr std::string_view kBetweenRoundsRosterKey = "original295-roster";
inline constexpr std::string_view kBetweenRoundsRowsKey = "rows";
inline constexpr std::string_view kBetweenRoundsGoKey = "original295-go";
inline constexpr std::string_view kControlCueKey = "original295-control-cue";
inline constexpr std::string_view kBetweenRoundsStatusKey = "original295-status";
inline constexpr std::string_view kBetweenRoundsSelectionKey = "original295-selection";

inline constexpr ui::Vec2 kBetweenRoundsPageSize{636.0F, 431.0F};
inline constexpr std::uint16_t kBetweenRoundsTemplate = 295;
inline constexpr std::uint8_t kStartNextRoundSound = 28;
inline constexpr std::size_t kControllerSlots = 6;

inline constexpr std::string_view kBetweenRoundsDefaultFooter =
    "Continue the retained series with the original next-round seed policy.";
inline constexpr std::string_view kVictoriesUnavailable = "Unavailable";

// The front-end sound that a control of the between-rounds page raised for its round; the flow
// takes it out of the UI memory in the same frame and plays it when it belongs to the round shown.
struct ControlCue {
  results_controls::RoundKey owner{};
  std::uint8_t sound = 0;
};

// The roster row that the player highlighted, kept for one round beside its results-control
// record; a selection stored for another round counts as none.
struct BetweenRoundsSelection {
  results_controls::RoundKey owner{};
  std::optional<std::uint64_t> team{};
};

// One team of the match setup: its id and the controller word of its team record (0 a human
// player, above 0 a computer player of that level).
struct ControllerSlot {
  std::uint64_t team = 0;
  std::int32_t controller = 0;
};

struct BetweenRoundsTeamRow {
  std::string name;
  std::uint64_t team = 0;
};

// What the round-end flow builds for the page each frame.
struct BetweenRoundsView {
  std::array<std::optional<ControllerSlot>, kControllerSlots> controller_slots{};
  std::optional<ui::TextureId> landscape_preview{};
  std::vector<BetweenRoundsTeamRow> team_rows{};
  std::string_view status_text{};
  results_controls::RoundKey cue_owner{};
  // The series standings; none when the series is absent.
  const app::RoundSeries* series = nullptr;
};

// The flow's notice: `continue_round` is false when it has already decided that no next round can
// start, and the sentence then says why.
struct BetweenRoundsNotice {
  std::optional<std::string> sentence{};
  bool continue_round = true;
};

struct BetweenRoundsArgs {
  ui::Vec2 page_size = kBetweenRoundsPageSize;
  // None until the front-end resources are imported.
  const match_results::FrontendResources* resources = nullptr;
  results_controls::ResultsControlState& control;
  // Set to no request by the caller; holds the page's action afterwards.
  results_controls::ContinuationRequest& action;
  const BetweenRoundsView& view;
  const BetweenRoundsNotice& notice;
};

// The controller icon's frame for a controller word: 0 for a human player, 1 to 3 for the computer
// levels 1-33, 34-66 and 67 up; none for a negative word.
[[nodiscard]] std::optional<std::uint8_t> controller_icon_frame(std::int32_t controller);

// The page's origin in an area: the area's centre minus half the page, rounded down.
[[nodiscard]] ui::Vec2 between_rounds_origin(const ui::Rect& area);

// The victories text of a team: its round wins in the series' standings, or "Unavailable".
[[nodiscard]] std::string between_rounds_victories(const app::RoundSeries* series, std::uint64_t team);

// The selected roster row of `owner`'s round.
[[nodiscard]] std::optional<std::uint64_t> between_rounds_selection(const ui::UiContext& context,
                                                                    const results_controls::RoundKey& owner);
void store_between_rounds_selection(const ui::UiContext& context, const results_controls::RoundKey& owner,
                                    std::optional<std::uint64_t> team);

// One frame of the page in `region`.
void between_rounds_page(ui::Ui& region, BetweenRoundsArgs args);

}  // namespace zk::hotseat
