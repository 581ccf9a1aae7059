// The HUD's inputs read from a running match's engine: the roster view (the turn's owner and clock
// condition from the engine's observed status, the round time, sudden death, the wind's direction
// and one team roster row per row of the root HUD's team list) and the wind state.
#pragma once

#include <cstdint>
#include <span>

#include "zk/match_health_bar/match_hud.h"

namespace zk::engine {
struct MatchEngine;
}  // namespace zk::engine

namespace zk::match_health_bar {

// The stripes' animation word advances this much per drawn frame, so their phase (bits 13 to 15)
// moves one step every eight frames.
inline constexpr std::uint32_t kWindAnimationStep = 1024;

// `text_colours` are the teams' optional text colour words (bit 0 present, red, green and blue in
// bits 8 to 31), entry t - 1 for team t. A present tumbet without bound health is a broken invariant.
[[nodiscard]] RosterView engine_roster_view(const engine::MatchEngine& engine,
                                            std::span<const std::uint32_t> text_colours);

// The wind of the engine with the animation word of the frame number.
[[nodiscard]] HudWindState engine_wind_state(const engine::MatchEngine& engine, std::uint64_t frame);

}  // namespace zk::match_health_bar
