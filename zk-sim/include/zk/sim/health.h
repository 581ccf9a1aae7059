// Tumbet health and fall damage: the damage every damaging step applies, the landing response run
// when a moving tumbet touches terrain or another body (fall damage, landing effects and voices,
// the get-up after a hard landing, stopping on the ground, bouncing), and the cyclic search for the
// next team still alive.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>

#include "zk/sim/contact_response.h"
#include "zk/sim/movement.h"
#include "zk/sim/random.h"

namespace zk::sim {

inline constexpr std::int32_t kHealthMaximum = 9999;

// Applies damage through the slot's health binding; the slot changes only on success.
[[nodiscard]] std::expected<std::uint32_t, PreparedMovementError> apply_tumbet_damage(MatchActorSlot& slot,
                                                                                      std::int32_t damage,
                                                                                      bool flag);

// The health effects of one tick on a bound tumbet: the effect accumulator grows with the effect
// speed and every full turn of it journals a particle with its motion (kinds 23 and 24), the speed
// then decays by 0.1, and the effect countdown runs down. While `fall_block` is set and the call is
// not forced, the accumulator and the speed are left alone (an active fall owns them) and only the
// countdown runs. The record is only read; the health record and the prepared slot's requests
// change only on success.
[[nodiscard]] std::expected<void, PreparedServiceError> step_health_effects(const MovementRecord& record,
                                                                            TumbetHealth& health,
                                                                            MatchActorSlot& prepared,
                                                                            bool forced);

// What a landing is answered against.
struct LandingContact {
  std::uint32_t edge = 0;  // 1 ceiling, 3 floor, 2 and 4 sides
  std::uint32_t tick = 0;
  std::uint8_t category = 0;  // the contact's category (9 a tumbet, 18 singled out by the get-up)
  ContactWorld* world = nullptr;
  ContactImpulse* impulse = nullptr;
};

// The landing response of the slot's tumbet (the context's prepared slot). True when the base
// response was applied, in which case the caller writes `body_head` back to the contacted body.
// A refusal leaves the slot and the random word as they were.
[[nodiscard]] std::expected<bool, PreparedMovementError> respond_to_landing(MovementContext& context,
                                                                            EngineRandom& random,
                                                                            const LandingContact& contact);

// Reflects the record off the contact with its bounce and friction factors, or lets the contacted
// body answer.
[[nodiscard]] std::expected<void, MovementContactError> bounce_off_contact(MovementRecord& record,
                                                                           MovementContext& context,
                                                                           const LandingContact& contact,
                                                                           std::array<std::int32_t, 2>& pair,
                                                                           EngineRandom& random);

// The cyclic search over team health totals.
class NextLivingTeam {
 public:
  NextLivingTeam(std::uint64_t start, std::uint64_t end, std::uint8_t current_team, std::uint32_t team_count,
                 const std::array<std::int32_t, 6>& totals) noexcept
      : k_(start), end_(end), current_(current_team), teams_(team_count), totals_(totals) {}

  // The next team number (1 to 6) whose total is positive, or nothing once exhausted.
  [[nodiscard]] std::optional<std::uint8_t> next();

 private:
  std::uint64_t k_;
  std::uint64_t end_;
  std::uint8_t current_;
  std::uint32_t teams_;
  std::array<std::int32_t, 6> totals_;
  bool exhausted_ = false;
};

// The cyclic search over the team health totals: the inclusive range of steps still to test.
struct LivingTeamIterator {
  std::uint64_t start = 1;
  std::uint64_t end = 0;
  bool exhausted = false;
};

// The next team number (1 to 6) whose total is positive, testing team (k + current - 1) mod teams
// + 1 for each step k of the range in order; nothing once the range has been tested. With the
// range 1..teams this visits the teams after the current one and the current team last.
[[nodiscard]] std::optional<std::uint8_t> next_living_team(LivingTeamIterator& iterator,
                                                           const std::array<std::int32_t, 6>& totals,
                                                           std::uint8_t current, std::uint64_t teams);

}  // namespace zk::sim
