// The background preparation of a local match: starting the worker with a copy of everything the
// match is made from, and the per-frame poll that collects its one result, checks it against the
// setup as it is now and, if it still fits, stores the next seed, runs the shell's start and
// installs the match. A result that no longer fits is dropped with its sentence on the status line
// and the setup, the page and the stored seed stay as they were.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zk/hotseat/hotseat_state.h"
#include "zk/hotseat/match_start.h"

namespace zk::ui {
class UiContext;
}  // namespace zk::ui

namespace zk::hotseat {

inline constexpr std::string_view kPreparationBusyText =
    "Wait for the previous match preparation to finish cancelling.";
inline constexpr std::string_view kChooseGameDataText =
    "Choose the original game-data folder before starting.";
inline constexpr std::string_view kPreparingText = "Preparing the match\u2026";
inline constexpr std::string_view kPreparationCancelledText =
    "Match preparation cancelled. Previous selections are retained.";
inline constexpr std::string_view kSetupChangedText =
    "Setup or game data changed during preparation. Previous selections are retained.";
inline constexpr std::string_view kPreparationStoppedText =
    "Match preparation stopped unexpectedly. Previous selections are retained.";

enum class PreparationStart : std::uint8_t { Started, NotStarted };

// Starts the worker for a copy of the setup (`shell`), or says the caller prepares it at once
// (background preparation off), or why it cannot start.
[[nodiscard]] std::expected<PreparationStart, std::string> start_match_preparation(
    shell::DesktopState& desktop, HotseatState& hotseat, HotseatServices& services, shell::ShellState shell,
    const std::optional<FollowUpMarker>& follow_up, const RoundRequest& request,
    std::optional<std::uint32_t> fixed_seed);

// The first half of the desktop's per-frame poll: collects a finished preparation. `context` is
// asked for an immediate repaint once a result was applied; none in headless callers.
void poll_match_preparation(shell::DesktopState& desktop, HotseatState& hotseat, HotseatServices& services,
                            const ui::UiContext* context);

// Asks a running preparation to stop, once; the record stays until the poll collects the worker's
// answer, so a new start meanwhile is refused.
void cancel_match_preparation(shell::DesktopState& desktop, HotseatState& hotseat);

// Whether the setup the record was made from is still the desktop's setup.
[[nodiscard]] bool preparation_still_fits(const PreparationRecord& record, const shell::DesktopState& desktop,
                                          const HotseatState& hotseat);

}  // namespace zk::hotseat
