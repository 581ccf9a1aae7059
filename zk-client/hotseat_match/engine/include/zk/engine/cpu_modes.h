// The computer player's own modes inside the tick, and the option driver that tries the team's
// weapons and keeps the best option.
//
// The computer-player step of the tick hands the record's current mode here when the output stage
// returns a mode character in 'd' ..= '}' that it does not play itself: route following, planned
// moves, the search and re-evaluation of a turn, and taking up the chosen option. The world is seen
// through CpuModeWorld: the step's world view (tumbet and target lists, water level) and the AI
// world's queries and evaluation of one weapon (CpuAiWorld, formed by the world-object layer;
// tests use doubles). The record, the view and the request are the step's (cpu_step.h).
//
// Every failure is a CpuWorkError; its text is "Original CPU work is unavailable: " with the debug
// form of the error. The functions change only the record, the `play` word they are given and the
// outcome they return; a failed call may leave the record changed (the tick discards it).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "zk/base/text_error.h"
#include "zk/sim/cpu_weapon_choice.h"
#include "zk/sim/random.h"

namespace zk::sim {
struct NavigationRecord;
struct NavigationWorld;
struct RouteEntry;
}  // namespace zk::sim

namespace zk::engine {

struct CpuPlayerRecord;
struct CpuRequest;
struct CpuWorldView;

// ---- Failures ----------------------------------------------------------------------------------

enum class CpuWorkForm : std::uint8_t {
  World,             // an AI world query or route search failed (detail: its text)
  Pool,              // the evaluation pool failed (detail: its text)
  Path,              // route following failed (detail: its text)
  MissingCandidate,  // a route or option that the mode needs does not exist
};

struct CpuWorkError {
  CpuWorkForm form = CpuWorkForm::MissingCandidate;
  std::string detail;  // empty for MissingCandidate

  // The debug form, and the tick's failure text (see the functions below).
  [[nodiscard]] std::string debug_string() const;
  [[nodiscard]] std::string message() const;
  friend bool operator==(const CpuWorkError&, const CpuWorkError&) = default;
};

// "World(\"...\")", "Pool(\"...\")", "Path(\"...\")" or "MissingCandidate".
[[nodiscard]] std::string cpu_work_error_debug(const CpuWorkError& error);
// "Original CPU work is unavailable: " followed by the debug form.
[[nodiscard]] std::string cpu_work_error_text(const CpuWorkError& error);

// ---- The world the modes see --------------------------------------------------------------------

// A position in 16.16.
struct CpuPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const CpuPoint&, const CpuPoint&) = default;
};

// What the evaluation of one weapon found (kind 0: nothing).
struct CpuEvaluation {
  std::int32_t score = 0;
  std::int32_t error = 0;
  std::array<std::int32_t, 18> words{};
  std::uint8_t tumbet = 0;
  std::uint8_t weapon = 0;
  std::uint8_t kind = 0;
  std::uint8_t second_kind = 0;
  friend bool operator==(const CpuEvaluation&, const CpuEvaluation&) = default;
};

inline constexpr std::size_t kCpuWeaponTableSize = 49;  // weapon numbers 0 ..= 48

// The option as the option order compares it: the score (enemy value) as its gain, the error term
// (own value) as its loss, then the first 16 data words.
[[nodiscard]] sim::AiOption cpu_option_order(std::int32_t score, std::int32_t error,
                                             const std::array<std::int32_t, 18>& words,
                                             std::uint8_t kind) noexcept;

// The AI world's queries and the evaluation of one weapon, as the computer players' world services
// answer them. Errors are the services' texts.
class CpuAiWorld {
 public:
  virtual ~CpuAiWorld() = default;

  // The exploration's view of the world: the default terrain probe (`ai_world_terrain_view` with
  // the world's own footprint and key), gravity, water guard, deepest drop and bodies.
  [[nodiscard]] virtual const sim::NavigationWorld& navigation() = 0;
  // The probe flags of the world's terrain view, and the probe with other flags (the planned move
  // probes its start with bit 14 cleared).
  [[nodiscard]] virtual std::uint32_t probe_flags() const = 0;
  [[nodiscard]] virtual std::expected<bool, base::TextError> terrain_blocked(std::int32_t x, std::int32_t y,
                                                                             std::uint32_t flags) = 0;
  // Where weapon 32 could take the owner (16.16); nothing when the team has none left. Advances
  // the word it is given.
  [[nodiscard]] virtual std::expected<std::optional<CpuPoint>, base::TextError> find_weapon32_target(
      sim::EngineRandom& word) = 0;
  // The route planner: the index of one of `routes` (at most 128) for the target pair (16.16) with
  // width 0 or 3, or nothing.
  [[nodiscard]] virtual std::optional<std::size_t> plan_ai_route(std::span<const sim::RouteEntry> routes,
                                                                 CpuPoint target, std::int32_t width) = 0;
  // Two 16.16 words at a whole-pixel position.
  [[nodiscard]] virtual std::array<std::int32_t, 2> height_pair(std::int32_t x, std::int32_t y) = 0;
  // Evaluates one weapon for the acting tumbet; advances `word`. `seed` is the output word as it
  // was when the option driver started.
  [[nodiscard]] virtual std::expected<CpuEvaluation, base::TextError> evaluate_cpu_turn(
      std::uint8_t weapon, std::uint8_t accuracy, std::uint8_t handicap, sim::EngineRandom seed,
      sim::EngineRandom& word, sim::NavigationRecord& navigation) = 0;
  // The acting team's weapon counts and preferences, indexed by weapon number 0 ..= 48.
  [[nodiscard]] virtual std::span<const std::int32_t, kCpuWeaponTableSize> weapon_counts() const = 0;
  [[nodiscard]] virtual std::span<const std::int32_t, kCpuWeaponTableSize> weapon_preferences() const = 0;
};

// The world the modes see: the step's world view (tumbet and target lists, water level) and the
// AI world formed from it.
struct CpuModeWorld {
  const CpuWorldView& view;
  CpuAiWorld& ai;
};

// What a mode decided this tick besides its changes to the record.
struct CpuModeOutcome {
  // The decision of this tick (route following's walk or jump control, or input 101 for the
  // on-top rule), with the output stage's target, weapon, fuse seconds and further word.
  std::optional<sim::CpuDecision> decision;
  std::optional<CpuPoint> commit;       // ask for the position commit (16.16)
  std::optional<std::uint32_t> status;  // the new status word
  friend bool operator==(const CpuModeOutcome&, const CpuModeOutcome&) = default;
};

// ---- Operations ----------------------------------------------------------------------------------

// Plays the record's current mode ('d' ..= '}') for one tick; `play` is the match's play word.
[[nodiscard]] std::expected<CpuModeOutcome, CpuWorkError> play_cpu_mode(CpuPlayerRecord& record,
                                                                        CpuModeWorld& world,
                                                                        const CpuRequest& request,
                                                                        sim::EngineRandom& play);

// The option driver: tries the team's weapon lists and leaves the best option in the record.
[[nodiscard]] std::expected<void, CpuWorkError> choose_cpu_option(CpuPlayerRecord& record,
                                                                  CpuModeWorld& world,
                                                                  const CpuRequest& request,
                                                                  sim::EngineRandom& play);

enum class CpuWeaponVerdict : std::uint8_t { Accepted, Rejected, Skipped };

// Evaluates one weapon and keeps the better option; `seed` is the output word as it was when the
// driver started.
[[nodiscard]] std::expected<CpuWeaponVerdict, CpuWorkError> evaluate_cpu_weapon(CpuPlayerRecord& record,
                                                                                CpuModeWorld& world,
                                                                                std::uint8_t weapon,
                                                                                sim::EngineRandom seed);

// The tick's route search from the owner: clears the search state, pool and alternate routes, and
// for modes 101 and 103 records and explores routes. Result: whether the owner stands on ground.
[[nodiscard]] std::expected<bool, CpuWorkError> start_cpu_route_search(CpuPlayerRecord& record,
                                                                       CpuModeWorld& world,
                                                                       const CpuRequest& request);

// The AI world's terrain probe at (x, y) (16.16) with its answer negated: true = free.
[[nodiscard]] std::expected<bool, base::TextError> probe_inverted(CpuAiWorld& ai, CpuPoint position);

}  // namespace zk::engine
