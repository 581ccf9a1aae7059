// The round statistics while a match runs: crediting the hits of a settlement to the tumbets who
// made and took them, the received-damage query of a won match, and the closing of a settled turn,
// which credits the turn to its tumbet and chooses at most one spoken commentary cue.
//
// The block itself is engine state (engine::Statistics, with the commentary memory inside it). The
// settlement calls these operations inside a tick, on the tick's own copies of the block, the
// journal and the random state, so that a failure, which ends the tick, leaves nothing behind.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/settlement_steps.h"

namespace zk::engine {
struct Statistics;
struct CommentaryMemory;
struct RequestJournal;
class SlotTable;
}  // namespace zk::engine

namespace zk::sim {
struct EngineRandom;
struct TurnRecord;
}  // namespace zk::sim

namespace zk::round_statistics {

inline constexpr std::string_view kOwnerBoundaryText =
    "The statistics owner boundary is outside its ordered notices.";
inline constexpr std::string_view kReceivedDamageTeamText =
    "The received-damage query has an unsupported team identity.";
inline constexpr std::string_view kReceivedDamageRosterText =
    "The received-damage query has no admitted team roster.";
inline constexpr std::string_view kCommentaryPositionText =
    "The commentary reply has no retained controller position.";
inline constexpr std::string_view kCommentaryReplyTeamText = "The controller reply has no admitted team.";
inline constexpr std::string_view kCommentaryTeamText = "The commentary team has no4159d0 word.";

// The speech samples the commentary speaks, numbered as in the speech bank.
enum class Speech : std::uint32_t {
  Amazing = 1,
  Brilliant = 3,
  Bummer = 4,
  Excellent = 12,
  Fatality = 13,
  FirstBlood = 16,
  IllGetYou = 23,
  JustYouWait = 27,
  Missed = 31,
  OiNutter = 34,
  Oops = 41,
  Perfect = 44,
  Revenge = 45,
  Stupid = 47,
  Traitor = 49,
  YoullRegretThat = 56,
};

// A physical identity: the team number in the low half, the tumbet number in the high half.
[[nodiscard]] constexpr std::uint64_t physical_identity(std::uint32_t team, std::uint32_t tumbet) noexcept {
  return std::uint64_t{team} | (std::uint64_t{tumbet} << 32);
}

// One hit of a settlement.
struct StatisticsNotice {
  std::uint64_t victim = 0;  // a physical identity
  std::int32_t amount = 0;
  std::uint32_t counts = 0;    // 0: the notice is ignored
  std::uint32_t survived = 0;  // 0: the hit killed the victim
  friend bool operator==(const StatisticsNotice&, const StatisticsNotice&) = default;
};

// The notices from `position` on belong to `identity` (0: to nobody).
struct OwnerBoundary {
  std::uint64_t position = 0;
  std::uint64_t identity = 0;
  friend bool operator==(const OwnerBoundary&, const OwnerBoundary&) = default;
};

// Credits every notice once, in order, each to the owner of its position: the boundaries in order
// move the owner, then the final position (when given) clears it. The first refused boundary or
// notice stops the operation with its message; the notices credited before it stay credited, and
// the owner stays the one its walk had reached.
[[nodiscard]] std::expected<void, base::TextError> apply_statistics_notices(
    engine::Statistics& statistics, std::span<const StatisticsNotice> notices,
    std::span<const OwnerBoundary> boundaries, std::optional<std::uint64_t> final_position);

// Credits one notice to the current owner. A refused notice changes nothing.
[[nodiscard]] std::expected<void, base::TextError> credit_damage_notice(engine::Statistics& statistics,
                                                                        const StatisticsNotice& notice);

// The damage all tumbets of team 1 to 6 have received.
[[nodiscard]] std::expected<std::int32_t, base::TextError> team_received_damage(
    const engine::Statistics& statistics, std::uint32_t team);

// The kills of other teams' tumbets that earn the turn's owner a compliment: two are brilliant,
// three excellent, four amazing, five or more perfect.
inline constexpr std::int32_t kBrilliantKills = 2;
inline constexpr std::int32_t kExcellentKills = 3;
inline constexpr std::int32_t kAmazingKills = 4;
inline constexpr std::int32_t kPerfectKills = 5;

// What the settled turn's owner did that the commentary remarks on, read just before the turn is
// closed: the owner's kills of other teams' tumbets since the last read, which this read zeroes.
// One such kill or more is a fatality; from two on the owner's team also earns a compliment
// (kBrilliantKills and above), which the commentary speaks first. An owner outside the roster has
// nothing to read and sets nothing.
void read_owner_turn_kills(engine::Statistics& statistics) noexcept;

// What closing a turn reads and changes besides the commentary memory. The random state, the
// journal and the turn control words are the caller's working copies.
struct TurnClosing {
  sim::EngineRandom& random;
  engine::RequestJournal& journal;  // its registry gives the live-entity order
  const engine::ControllerPosition& controller;
  const engine::SlotTable& slots;
  engine::Statistics& statistics;
  const sim::TurnRecord& turn;
  std::uint8_t& attack_commentary;  // turn.attack_commentary
  engine::CueRoster roster;
  std::array<std::int32_t, 6> team_totals{};  // entry t - 1 for team t; 0 for a team that is out
};

// Closes the settled turn: credits it to the owner, then speaks the first commentary rule that
// applies. True when the settlement should pause for the commentary.
[[nodiscard]] std::expected<bool, base::TextError> record_statistics_notice(engine::CommentaryMemory& memory,
                                                                            TurnClosing& context);

}  // namespace zk::round_statistics
