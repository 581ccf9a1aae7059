// Turn-end crates: once a turn has settled a crate may fall onto the landscape. Two percentage
// draws decide whether one comes (the second chance doubled when the team whose turn comes is
// clearly behind in health), a random search finds open ground for it, and its contents are chosen
// by the weapon selection rules of the world objects. Every decision draws from the `play` word of
// the actor table; the step works on copies of that word and of the crate record and writes them
// back only when it succeeds.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "zk/base/text_error.h"
#include "zk/engine/session_error.h"
#include "zk/sim/random.h"
#include "zk/sim/world_selection.h"

namespace zk::sim {
struct ActorTableTrailer;
}  // namespace zk::sim

namespace zk::engine {

class SlotTable;
struct TickWorld;
struct TurnSettlementState;

inline constexpr std::size_t kCrateCallerTeams = 6;

// The words of the forced-object record that the crate production counts with.
struct CrateCounters {
  std::int32_t produced = 0;           // crates whose contents were counted
  std::int32_t forced = 0;             // crates with forced contents
  std::uint32_t last_forced_tick = 0;  // actor step count at the last forced crate
  sim::SettlementBag bag{};            // the no-contents draws
  friend bool operator==(const CrateCounters&, const CrateCounters&) = default;
};

// The no-contents bag of a new match. It starts as the match's other six-value bag, the mine deck,
// does: five zeros and a one, all of them to draw.
inline constexpr sim::SettlementBag kNewCrateBag{{0, 0, 0, 0, 0, 1}, {}, 6, 0};

// The engine's crate record (the world-object setup as this step uses it).
struct CrateRecord {
  // Byte 0 crate chance (percent); byte 1 chance that the health check runs; byte 2 the health gap
  // unit (the gap must reach three of them); byte 3 non-zero enables forced contents.
  std::uint32_t settings = 0;
  sim::WeaponOptionTables tables{};
  CrateCounters crate_counters{};
  std::int32_t production_count = 0;  // above 4 no crate is produced
  std::uint8_t pending = 0;           // a crate comes only while it is 1
  std::uint8_t unlimited_counts = 0;
  std::array<sim::TeamCrateRecord, kCrateCallerTeams> team_records{};  // entry t - 1 for team t
  friend bool operator==(const CrateRecord&, const CrateRecord&) = default;
};

// The crate's start position when a spot was found (16.16).
struct CrateDrop {
  bool found = false;
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const CrateDrop&, const CrateDrop&) = default;
};

// A failed footprint query of the ground search.
struct GroundQueryFailure {
  bool coordinate_overflow = false;
  std::string text{};  // the query's own text otherwise
};

inline constexpr std::string_view kGroundSearchOverflowText =
    "World-object ground search exceeds signed coordinates.";
inline constexpr std::string_view kNoCrateCallerText =
    "The settled crate caller has no living registered team.";

// "World-object ground search exceeds signed coordinates." for a coordinate overflow, otherwise
// "World-object construction query failed: {}" with the query's text.
[[nodiscard]] base::TextError ground_search_error_text(const GroundQueryFailure& failure);

inline constexpr std::uint32_t kCrateFootprintCode = 0x44200;
inline constexpr std::uint32_t kCrateNearBodyMask = 0x806200;  // tumbets, crates, world objects, drums

// The world-object services the crate production calls: the footprint fit and the nearest body of
// the world, the crate-point search for a team, the contents registration and the crate constructor.
// The match assembly provides them; tests use doubles.
class CrateWorldHost {
 public:
  virtual ~CrateWorldHost() = default;
  // Whether the crate footprint (`code`) at (x, y) (16.16) is blocked.
  [[nodiscard]] virtual std::expected<bool, GroundQueryFailure> fit_object_footprint(std::int32_t x,
                                                                                     std::int32_t y,
                                                                                     std::uint32_t code) = 0;
  // The 16.16 distance to the nearest body of a category in `mask` from the whole-pixel point;
  // nothing when there is none.
  [[nodiscard]] virtual std::optional<std::int64_t> nearest_body_distance(std::int32_t x, std::int32_t y,
                                                                          std::uint32_t mask) = 0;
  // The crate-point search for the tumbets of team 1 to 6: a point (16.16) or nothing.
  [[nodiscard]] virtual std::expected<std::optional<std::pair<std::int32_t, std::int32_t>>, base::TextError>
  collect_crate_points(std::uint8_t team) = 0;
  // Records the contents (weapon number, or -1) of the crate about to be created for the team.
  [[nodiscard]] virtual std::expected<void, base::TextError> register_crate_contents(std::uint8_t team,
                                                                                     std::int32_t weapon) = 0;
  // Creates the crate at (x, y) (16.16) with contents and amount.
  [[nodiscard]] virtual std::expected<void, base::TextError> construct_crate(std::int32_t x, std::int32_t y,
                                                                             std::int32_t contents,
                                                                             std::int32_t amount,
                                                                             std::uint32_t flag) = 0;
};

// What the search reads besides the host: the terrain's roof flag and the water level.
struct CrateDropContext {
  bool roof = false;
  std::int32_t water_level = 0;  // whole pixels
};

// Up to 75 attempts, two `play` draws each; the generator word is written back whatever the outcome
// (on a failure too, as the draws were made; the caller drops its copy then).
[[nodiscard]] std::expected<CrateDrop, base::TextError> find_crate_drop_position(
    const CrateDropContext& context, sim::EngineRandomSet& random, CrateWorldHost& host, bool land_directly);

// A team's stock as the stocked candidate list reads it from the team's crate record: byte w - 1
// is weapon w's count, 255 an unlimited weapon; an absent record stocks nothing.
[[nodiscard]] sim::TeamWeaponState crate_team_stock(const sim::TeamCrateRecord& record) noexcept;

// The settlement's inputs to one production.
struct TurnCrateContext {
  std::uint64_t team_records = 0;                               // L: the configuration's team records
  std::array<std::uint8_t, kCrateCallerTeams> member_counts{};  // configured members of teams 1 to 6
  std::array<std::int32_t, kCrateCallerTeams> living_counts{};
  std::uint64_t caller_position = 0;  // p: index into the team records
  bool roof = false;
  bool stock_only = false;  // contents only from stock
  CrateRecord* crates = nullptr;
  std::uint32_t* settle_word = nullptr;  // set to 12 when a crate was placed
};

// Why a production failed; the failure text shows the debug form.
struct CrateProductionError {
  enum class Cause : std::uint8_t { InvalidTeamCount, InvalidTeam, HealthOverflow, Candidates, Host };
  Cause cause = Cause::Host;
  std::string detail{};  // Candidates: the failed selection's debug form; Host: the step's text

  // "InvalidTeamCount", "InvalidTeam", "HealthOverflow", "Candidates(<detail>)", "Host(<quoted text>)".
  [[nodiscard]] std::string debug_string() const;
};

// One production: on success `produced` is 1 when a crate was placed, else 0, and the `play` word,
// the crate record and the settle word are written back; a failure writes nothing and gives the
// caller-search text or "Turn crate production failed: {}" with the error's debug form.
[[nodiscard]] std::expected<void, base::TextError> produce_turn_crate(std::uint8_t& produced,
                                                                      const SlotTable& slots,
                                                                      sim::ActorTableTrailer& trailer,
                                                                      const TurnCrateContext& context,
                                                                      CrateWorldHost& host);

// The source of the crate record and of the settlement's stock flag for the settlement's crate step.
class TurnCrateSource {
 public:
  virtual ~TurnCrateSource() = default;
  [[nodiscard]] virtual CrateRecord& crate_record() = 0;
  [[nodiscard]] virtual bool stock_only() = 0;
};

inline constexpr std::string_view kTurnCrateLabel = "turn-end crate production";

// The form that fits TurnSettlementServices::drop_turn_end_crates: builds the context from the tick
// world (team records and member counts of the configuration, the team totals as living counts,
// the turn's current team as the caller position, the terrain's roof flag, the settle word as the
// HUD wait code) and returns whether a crate was placed. A failure text is kept in the tick world's
// last failure and returned as Invalid with kTurnCrateLabel.
[[nodiscard]] std::expected<bool, MovementSessionError> drop_turn_end_crates(
    TurnSettlementState& state, const SlotTable& slots, sim::ActorTableTrailer& trailer, TickWorld& world,
    TurnCrateSource& source, CrateWorldHost& host);

}  // namespace zk::engine
