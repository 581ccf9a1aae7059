// Crediting hits, the received-damage query and the closing of a turn with its commentary.
#include "zk/round_statistics/round_statistics.h"

#include <algorithm>
#include <array>

#include "zk/base/try.h"
#include "zk/engine/identity_registry.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/turn_start.h"
#include "zk/sim/random.h"
#include "zk/sim/roster.h"

namespace zk::round_statistics {

using base::TextError;

namespace {

// Credits damage notices to per-tumbet counters and to a summary of the running turn, then closes
// the turn by updating its owner's record and choosing at most one spoken cue. The state shared by
// these steps is engine::Statistics: turn_actor names who is credited, and the summary gathers
// hits until the closing resets it. The notices come first, then read_owner_turn_kills, then
// record_statistics_notice, because the kill read fills the compliment and fatality memory that
// the closing uses and clears. Identities are checked against the roster before they become array
// indexes.
constexpr std::uint32_t kTeams = 6;
constexpr std::uint32_t kMembersPerTeam = 8;

struct Identity {
  std::uint32_t team = 0;
  std::uint32_t tumbet = 0;
};

// The low 32 bits hold the team and the high 32 bits the tumbet, so 0x0000000300000002 is tumbet 3
// of team 2.
constexpr Identity split(std::uint64_t identity) noexcept {
  return Identity{static_cast<std::uint32_t>(identity), static_cast<std::uint32_t>(identity >> 32)};
}

// Both numbers count from 1 and must already be checked, since a 0 would wrap around to a huge
// index. Tumbet 2 of team 2 gives 1 × 8 + 1 = slot 9.
constexpr std::size_t slot_of(Identity id) noexcept {
  return std::size_t{id.team - 1} * kMembersPerTeam + (id.tumbet - 1);
}

// Adds as the 32-bit counters of the block do: wrapping, never undefined.
void add(std::int32_t& counter, std::int32_t amount) noexcept {
  // The sum is made in unsigned arithmetic because signed overflow is undefined in C++; 2147483647
  // plus 1 becomes -2147483648.
  counter =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) + static_cast<std::uint32_t>(amount));
}

TextError team_error() {
  return TextError(engine::kNoticeTeamText);
}
TextError tumbet_error() {
  return TextError(engine::kNoticeTumbetText);
}

// A named tumbet: team 1 to 6, tumbet 1 to the team's member count.
std::expected<void, TextError> check_named(const engine::Statistics& s, Identity id) {
  // The team is tested first because it indexes member_counts on the next line. An absent team has
  // a count of 0, so whatever tumbet is named there is refused with the tumbet message.
  if (id.team < 1 || id.team > kTeams) return std::unexpected(team_error());
  if (id.tumbet < 1 || id.tumbet > s.member_counts[id.team - 1]) return std::unexpected(tumbet_error());
  return {};
}

// An owner with either half 0 counts as nobody.
bool ignored(const StatisticsNotice& notice, Identity attacker) noexcept {
  return attacker.team == 0 || attacker.tumbet == 0 || notice.counts == 0;
}

// Writes nothing, so a refused notice leaves the block as it was. The victim is checked before the
// attacker, and its message wins when both are wrong.
std::expected<void, TextError> check_notice(const engine::Statistics& s, const StatisticsNotice& notice,
                                            Identity attacker) {
  // An ignored notice is accepted before its victim is looked at, even if that victim is outside
  // the roster.
  if (ignored(notice, attacker)) return {};
  ZK_TRY(check_named(s, split(notice.victim)));
  // Zeros were sorted out by ignored, so only the upper limits are left to test for the attacker.
  if (attacker.team > kTeams) return std::unexpected(team_error());
  if (attacker.tumbet > s.member_counts[attacker.team - 1]) return std::unexpected(tumbet_error());
  return {};
}

// Credits a notice that check_notice accepted.
void credit_checked(engine::Statistics& s, const StatisticsNotice& notice, std::uint64_t owner) {
  const Identity attacker = split(owner);
  // The test is repeated because check_notice also accepts ignored notices, and slot_of must not
  // see a 0.
  if (ignored(notice, attacker)) return;
  const Identity victim = split(notice.victim);
  const std::size_t v = slot_of(victim);
  const std::size_t a = slot_of(attacker);
  const bool killed = notice.survived == 0;
  // The victim's received damage grows whichever team the hit came from.
  add(s.counters[engine::kDamageReceivedCounter][v], notice.amount);
  if (victim.team == attacker.team) {
    add(s.counters[engine::kOwnDamageCounter][a], notice.amount);
    if (killed) add(s.counters[engine::kOwnKillsCounter][a], 1);
  } else {
    // Only hits from another team are remembered here, so a team-mate's hit does not wipe out a
    // pending revenge.
    s.last_opposing_attacker[v] = owner;
    add(s.counters[engine::kDamageDealtCounter][a], notice.amount);
    if (killed) {
      add(s.counters[engine::kKillsCounter][a], 1);
      // Kept apart from the kill counter because read_owner_turn_kills sets this one back to 0
      // while the total has to stay.
      add(s.opposing_kills_since_read[a], 1);
    }
  }
  engine::StatisticsTurnSummary& summary = s.summary;
  // Of equal hits the first stays the biggest.
  if (summary.biggest_hit_team == 0 || notice.amount > summary.biggest_hit) {
    // A biggest_hit_team of 0 means no hit yet, so the first credited notice is taken even with an
    // amount of 0.
    summary.biggest_hit = notice.amount;
    summary.biggest_hit_team = static_cast<std::int32_t>(victim.team);
  }
  // The entry holds the last opponent who hit the attacker, so revenge needs that very tumbet as
  // victim and not just its team.
  if (s.last_opposing_attacker[a] == notice.victim)
    summary.revenge_team = static_cast<std::int32_t>(attacker.team);
  if (victim.team == attacker.team) {
    // Equal identities mean the same team and tumbet. One turn can set both harm fields, and
    // decide looks at self-harm first.
    if (notice.victim == owner) {
      summary.self_harm_team = static_cast<std::int32_t>(attacker.team);
    } else {
      summary.team_mate_harm_team = static_cast<std::int32_t>(attacker.team);
    }
  }
  // Damage to the own team counts here too, so a turn that hurt only its own side is not one
  // without damage.
  add(summary.damage, notice.amount);
  if (killed) add(summary.kills, 1);
}

}  // namespace

std::expected<void, TextError> apply_statistics_notices(engine::Statistics& statistics,
                                                        std::span<const StatisticsNotice> notices,
                                                        std::span<const OwnerBoundary> boundaries,
                                                        std::optional<std::uint64_t> final_position) {
  // One walk that checks and credits each notice in turn: the first refusal stops it with its
  // message, and what was credited (and the owner reached) before it stays.
  std::size_t c = 0;
  // Continues from the shared index c, so a notice is credited once however many boundaries
  // follow.
  const auto credit_to = [&](std::size_t end) -> std::expected<void, TextError> {
    for (; c < end; ++c) ZK_TRY(credit_damage_notice(statistics, notices[c]));
    return {};
  };
  const auto move_to = [&](std::uint64_t position, std::uint64_t identity) -> std::expected<void, TextError> {
    // A position is the number of notices that come before the change of owner: position 1 leaves
    // notice 0 to the old owner. Equal positions are allowed, and the later boundary then decides
    // the owner.
    if (position < c || position > notices.size()) return std::unexpected(TextError(kOwnerBoundaryText));
    ZK_TRY(credit_to(static_cast<std::size_t>(position)));
    // Identity 0 means no owner and skips the roster check. A refused identity leaves the previous
    // owner in place, with the notices before the boundary already credited.
    if (identity != 0) ZK_TRY(check_named(statistics, split(identity)));
    statistics.turn_actor = identity;
    return {};
  };
  for (const OwnerBoundary& b : boundaries) ZK_TRY(move_to(b.position, b.identity));
  if (final_position) ZK_TRY(move_to(*final_position, 0));
  // After a final position the owner is 0, so the remaining notices are walked but ignored;
  // otherwise they go to the last owner.
  return credit_to(notices.size());
}

std::expected<void, TextError> credit_damage_notice(engine::Statistics& statistics,
                                                    const StatisticsNotice& notice) {
  // Checking fully before crediting makes one notice all or nothing.
  ZK_TRY(check_notice(statistics, notice, split(statistics.turn_actor)));
  credit_checked(statistics, notice, statistics.turn_actor);
  return {};
}

std::expected<std::int32_t, TextError> team_received_damage(const engine::Statistics& statistics,
                                                            std::uint32_t team) {
  // An unavailable block answers with its own stored failure text, ahead of the checks on the
  // team.
  if (statistics.failure) return std::unexpected(TextError(*statistics.failure));
  if (team < 1 || team > kTeams) return std::unexpected(TextError(kReceivedDamageTeamText));
  const std::uint32_t members = statistics.member_counts[team - 1];
  // More than eight members would run into the next team's slots: a ninth tumbet of team 1 would
  // be slot 8, which is tumbet 1 of team 2.
  if (members == 0 || members > kMembersPerTeam) return std::unexpected(TextError(kReceivedDamageRosterText));
  std::int32_t damage = 0;
  for (std::uint32_t m = 1; m <= members; ++m) {
    add(damage, statistics.counters[engine::kDamageReceivedCounter][slot_of(Identity{team, m})]);
  }
  return damage;
}

// Reading consumes the count, so a second call in the same turn adds nothing. An owner outside the
// roster leaves the block untouched.
void read_owner_turn_kills(engine::Statistics& statistics) noexcept {
  const Identity owner = split(statistics.turn_actor);
  if (owner.team < 1 || owner.team > kTeams || owner.tumbet < 1 ||
      owner.tumbet > statistics.member_counts[owner.team - 1]) {
    return;
  }
  std::int32_t& entry = statistics.opposing_kills_since_read[slot_of(owner)];
  const std::int32_t kills = entry;
  entry = 0;
  if (kills < 1) return;
  engine::CommentaryMemory& memory = statistics.commentary;
  memory.fatality_pending = 1;
  // The compliment teams in the commentary's order: perfect, amazing, excellent, brilliant.
  constexpr std::array<std::int32_t, engine::kComplimentTeams> kComplimentKills{
      kPerfectKills, kAmazingKills, kExcellentKills, kBrilliantKills};
  // The thresholds fall from the highest, and the first one reached ends the search, so only the
  // best compliment is noted. Three kills miss perfect and amazing and stop at excellent.
  for (std::size_t k = 0; k < kComplimentKills.size(); ++k) {
    if (kills >= kComplimentKills[k]) {
      memory.compliment_teams[k] = owner.team;
      break;
    }
  }
}

namespace {

// What a commentary rule decided: nothing to say (a quiet end) or a sample spoken by a team.
struct Cue {
  std::uint32_t team = 0;
  Speech sample{};
};
using Decision = std::optional<Cue>;

// Serves one closing and works through references, so its changes land directly in the caller's
// block and flags.
class Commentary {
 public:
  Commentary(engine::CommentaryMemory& memory, TurnClosing& context)
      : memory_(memory), c_(context), summary_(context.statistics.summary) {}

  std::expected<bool, TextError> close() {
    // Taken as a copy because summary_ is reset below, while the result still depends on
    // self_harm_team.
    const engine::StatisticsTurnSummary summary = summary_;
    const bool attack = c_.attack_commentary != 0;
    // Runs before decide because it sets owner_found_, which the fatality rule reads. An error
    // from either step returns before the clearing below.
    ZK_TRY(credit_owner(summary, attack));
    const Decision decision = ZK_TRY(decide(summary, attack));
    // The turn's memory goes before the cue is pushed; first blood stays spoken.
    memory_.compliment_teams = {};
    memory_.fatality_pending = 0;
    c_.attack_commentary = 0;
    summary_ = engine::StatisticsTurnSummary{};
    // A silent end still returns true after self-harm, so true does not prove that a cue was
    // pushed.
    if (!decision) return summary.self_harm_team != 0;
    ZK_TRY(engine::push_common_cue_receipt(
        c_.journal, engine::turn_flow_team_cue(decision->team, static_cast<std::uint32_t>(decision->sample)),
        c_.roster));
    return true;
  }

 private:
  // Rule 1: the turn goes to the owner's turn record when the turn fired an attack.
  std::expected<void, TextError> credit_owner(const engine::StatisticsTurnSummary& summary, bool attack) {
    engine::Statistics& s = c_.statistics;
    const Identity owner = split(s.turn_actor);
    // Set even when no attack was fired, because the fatality rule asks for an owner and not for
    // an attack.
    owner_found_ = !s.failure && owner.team != 0;
    if (!owner_found_ || !attack) return {};
    if (owner.team > kTeams) return std::unexpected(team_error());
    if (owner.tumbet < 1 || owner.tumbet > s.member_counts[owner.team - 1]) {
      return std::unexpected(tumbet_error());
    }
    engine::StatisticsTurnRecord& r = s.turn_records[slot_of(owner)];
    add(r.turns, 1);
    if (summary.damage == 0) add(r.turns_without_damage, 1);
    // The two bests are kept separately and may come from different turns.
    r.most_kills = std::max(r.most_kills, summary.kills);
    r.most_damage = std::max(r.most_damage, summary.damage);
    return {};
  }

  // The first rule that applies ends the decision, so the order of the blocks is their priority. A
  // path draws at most one random number, and a silent path draws none.
  std::expected<Decision, TextError> decide(const engine::StatisticsTurnSummary& summary, bool attack) {
    const std::uint32_t previous = c_.turn.current_team;
    if (previous != 0 && summary.damage != 0 && memory_.first_blood_spoken == 0) {
      // Marked here and left alone by close, so later turns fall through to the other rules.
      memory_.first_blood_spoken = 1;
      return Cue{previous, Speech::FirstBlood};
    }
    if (summary.self_harm_team != 0) {
      const auto self = static_cast<std::uint32_t>(summary.self_harm_team);
      // The reply is looked up before the test for silence, so a missing controller position is an
      // error even when nothing would be said.
      const std::uint32_t replying = ZK_TRY(replying_team(self));
      if (!may_speak(self) || c_.turn.turn_start_flag == 0) return Decision{};
      // The upper half of the draw picks the line: a draw of 0x00050000 gives 5 mod 3 = 2, the
      // lament by the team itself.
      switch ((draw() >> 16) % 3) {
        case 1:
          return Cue{replying, Speech::OiNutter};
        case 2:
          return Cue{self, Speech::Bummer};
        default:
          return Cue{replying, Speech::Stupid};
      }
    }
    if (summary.team_mate_harm_team != 0) {
      const std::uint32_t team = ZK_TRY(commentary_team(summary.team_mate_harm_team));
      // Unlike self-harm, a team that may not speak here lets the later rules have their turn.
      if (may_speak(team)) return Cue{team, Speech::Traitor};
    }
    constexpr std::array<Speech, engine::kComplimentTeams> kCompliments{Speech::Perfect, Speech::Amazing,
                                                                        Speech::Excellent, Speech::Brilliant};
    for (std::size_t k = 0; k < kCompliments.size(); ++k) {
      // Spoken without asking may_speak, as is the fatality below.
      if (memory_.compliment_teams[k] != 0) return Cue{memory_.compliment_teams[k], kCompliments[k]};
    }
    if (summary.revenge_team != 0) {
      const std::uint32_t team = ZK_TRY(commentary_team(summary.revenge_team));
      if (may_speak(team)) return Cue{team, Speech::Revenge};
    }
    if (memory_.fatality_pending != 0 && owner_found_) {
      return Cue{split(c_.statistics.turn_actor).team, Speech::Fatality};
    }
    if (summary.damage != 0) {
      if (summary.biggest_hit_team == 0) return Decision{};
      const std::uint32_t team = ZK_TRY(commentary_team(summary.biggest_hit_team));
      if (!may_speak(team)) return Decision{};
      constexpr std::array<Speech, 3> kThreats{Speech::IllGetYou, Speech::JustYouWait,
                                               Speech::YoullRegretThat};
      return Cue{team, kThreats[(draw() >> 16) % 3]};
    }
    // Damage is 0 by this point, so a fired attack was a miss.
    if (previous != 0 && attack) {
      const std::uint32_t replying = ZK_TRY(replying_team(previous));
      if (((draw() >> 16) & 1u) != 0) return Cue{replying, Speech::Missed};
      return Cue{previous, Speech::Oops};
    }
    return Decision{};
  }

  // The team that answers `team`: the team of the live tumbet of another team farthest from the
  // retained controller position.
  std::expected<std::uint32_t, TextError> replying_team(std::uint32_t team) {
    if (!c_.controller) return std::unexpected(TextError(kCommentaryPositionText));
    if (team > kTeams) return std::unexpected(TextError(kCommentaryReplyTeamText));
    return engine::collect_controller_reply_actors(team, c_.controller->first, c_.controller->second,
                                                   c_.journal.registry, c_.slots);
  }

  // Accepts 0, which may_speak then turns down; negative values and those above six are errors.
  static std::expected<std::uint32_t, TextError> commentary_team(std::int32_t team) {
    if (team < 0 || team > static_cast<std::int32_t>(kTeams))
      return std::unexpected(TextError(kCommentaryTeamText));
    return static_cast<std::uint32_t>(team);
  }

  // A team may speak while it has tumbets left.
  [[nodiscard]] bool may_speak(std::uint32_t team) const noexcept {
    // The range test comes first because it guards the index into team_totals.
    return team >= 1 && team <= kTeams && c_.team_totals[team - 1] != 0;
  }

  std::uint32_t draw() noexcept { return c_.random.draw(); }

  engine::CommentaryMemory& memory_;
  TurnClosing& c_;
  engine::StatisticsTurnSummary& summary_;
  bool owner_found_ = false;
};

}  // namespace

std::expected<bool, TextError> record_statistics_notice(engine::CommentaryMemory& memory,
                                                        TurnClosing& context) {
  Commentary commentary(memory, context);
  return commentary.close();
}

}  // namespace zk::round_statistics
