// The requests a local match takes between ticks from its match menu and from the typed cheat-word
// recogniser: end the match as a draw, bring sudden death forward, and one of the seven cheat words.
// A request only checks that it is allowed now and records it in the engine; a refusal is a text
// for the status line and changes nothing. The following tick carries the request out: it applies
// the recorded cheat words first of all, on its working copies, with apply_pending_cheat_words, and
// clears `cheats_pending` when it commits (a tick that fails keeps them for the next one).
//
// Names: the engine's turn record keeps the turn state under its own field names; the requests read
// and write it as follows. The match has no outcome yet while neither `no_winner` nor
// `outcome_team` is set; a draw is `no_winner` = 1 with no team. The match-over phase is
// TurnPhase::MatchOver.
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>

#include "zk/base/text_error.h"

namespace zk::configuration {
struct EngineConfigurationWords;
}  // namespace zk::configuration

namespace zk::sim {
struct TurnRecord;
}  // namespace zk::sim

namespace zk::engine {

class SlotTable;
struct MatchEngine;
struct RootHud;

inline constexpr std::string_view kDrawUnavailable =
    "Draw is unavailable in this match context or the match has already ended.";
inline constexpr std::string_view kSuddenDeathUnavailable =
    "Sudden death has already been requested or the match has ended.";
inline constexpr std::string_view kNotACheatWord = "This is not one of the seven original cheat words.";
inline constexpr std::string_view kCheatWordsLocalOnly =
    "Cheat words work only in local matches outside missions.";
inline constexpr std::string_view kGrabfestNeedsSecretWeapons =
    "Grabfest needs Secret weapons turned on in the scheme.";

inline constexpr std::uint8_t kFirstCheatWord = 1;
inline constexpr std::uint8_t kLastCheatWord = 7;
// The caption every applied cheat word raises.
inline constexpr std::string_view kCheatAcceptedCaption = "*** OK ***";
inline constexpr std::uint32_t kCheatCaptionWord = 23;

// Whether the turn record has no outcome yet (the match is still being played out).
[[nodiscard]] bool match_outcome_open(const sim::TurnRecord& turn) noexcept;

// Ends a plain local match as a draw: the match-over phase, the draw outcome and the forced-draw
// flag. Refused in missions and other non-local matches, and once the match has an outcome.
[[nodiscard]] std::expected<void, base::TextError> request_draw(MatchEngine& engine);

// Records that the next tick treats the round time as used up. Refused outside plain local matches,
// once the match has an outcome, while a request is pending, while the round counts down towards
// sudden death on its own, and once sudden death is active.
[[nodiscard]] std::expected<void, base::TextError> request_sudden_death(MatchEngine& engine);

// Records cheat word 1 to 7 for the next tick; requesting a word twice before a tick is one request.
// Word 2 needs every kind-1 weapon of the two configuration lists to be in the configured weapon
// list (a list count above 16 is a broken invariant).
[[nodiscard]] std::expected<void, base::TextError> request_cheat_word(MatchEngine& engine, std::uint8_t word);

// The parts of the tick's working state that cheat words change.
struct CheatWorkingCopies {
  RootHud& root_hud;
  configuration::EngineConfigurationWords& world_configuration;
  SlotTable& actors;
  std::uint8_t& cheats_shared;
};

// Applies the pending words (bit k = word k) in the order 1, 4, 2, 3, 5, 6, 7: each raises the
// "*** OK ***" caption (dropped when the caption ring is full; the effect happens all the same),
// takes its effect and, except word 2, is recorded in `cheats_shared`. Cannot fail. The slots are
// changed through SlotTable::edit, so an open mark takes them back with the rest of a failed tick.
void apply_pending_cheat_words(std::uint8_t pending, CheatWorkingCopies& copies);

}  // namespace zk::engine
