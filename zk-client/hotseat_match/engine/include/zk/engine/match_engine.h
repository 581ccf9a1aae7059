// The whole deterministic state of one running match, and its construction from a prepared match.
//
// One engine exists per match. The match assembly hands a prepared match to build_match_engine and
// keeps the result in a heap box of its own; the engine tick and the local match requests change it,
// the state projection and the presentation read it. Construction is a conversion, not a check: the
// prepared match has passed the configuration checks already, so whatever construction finds wrong
// is a broken invariant and ends the program.
//
// Field names follow the names the state digest uses for the same values (`turn.phase`,
// `sudden_death.round_ms`, ...), with dots turned into nested records.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zk/configuration/match_configuration.h"
#include "zk/engine/actor_access.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/actor_step.h"
#include "zk/engine/blast_application.h"
#include "zk/engine/crate_collection.h"
#include "zk/engine/death_scenes.h"
#include "zk/engine/identity_registry.h"
#include "zk/engine/kind_step.h"
#include "zk/engine/projectile_record.h"
#include "zk/engine/root_hud.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/settlement_steps.h"
#include "zk/engine/task_tree.h"
#include "zk/engine/team_bars.h"
#include "zk/engine/turn_end_crates.h"
#include "zk/engine/turn_settlement.h"
#include "zk/engine/turn_start.h"
#include "zk/sim/random.h"
#include "zk/sim/roster.h"
#include "zk/sim/spawn_placement.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::engine {

inline constexpr std::size_t kEngineTeams = 6;
inline constexpr std::size_t kSceneTaskSlots = 16;
inline constexpr std::size_t kSceneTaskSubEntries = 6;
inline constexpr std::size_t kRegistryFocusRecords = 13;
inline constexpr std::size_t kSharedFocusValues = 5;
inline constexpr std::uint8_t kSceneTaskFree = 255;
inline constexpr std::uint8_t kNoCpuDecision = 2;

// What the match resources contribute to the match's identity (resource_fields.h).
struct MatchResourceFields;

struct DeathAnimation {
  std::uint8_t slot = 0;
  std::uint32_t cue_state = 0;
  friend bool operator==(const DeathAnimation&, const DeathAnimation&) = default;
};

// One control record of a computer player's decision (at most three per tick).
struct CpuControl {
  std::uint32_t code = 0;  // 1023 ..= 1054
  std::int32_t first = 0;
  std::int32_t second = 0;
  std::uint32_t value = 0;
  std::uint32_t flag = 0;
  std::uint32_t sixth = 0;
  std::uint8_t type = 0;
  friend bool operator==(const CpuControl&, const CpuControl&) = default;
};

// The computer player's plan for the current computer turn; created when such a turn starts.
struct CpuPlayerRecord;

struct CpuTeamWord {
  std::uint32_t word = 0;
  std::uint8_t flag = 0;
  friend bool operator==(const CpuTeamWord&, const CpuTeamWord&) = default;
};

struct CpuState {
  std::vector<CpuControl> controls;  // this tick's control records
  std::array<CpuTeamWord, kEngineTeams> teams{};
  std::shared_ptr<CpuPlayerRecord> record;  // absent outside computer turns
  CpuControl decision{};
  std::uint8_t decision_tag = kNoCpuDecision;
  std::uint8_t commit = 0;
  std::int32_t commit_x = 0;
  std::int32_t commit_y = 0;
  std::uint32_t status = 0;
  std::uint8_t active = 0;  // 1 while the current turn belongs to a computer team
  std::uint8_t input = 0;
};

inline constexpr std::size_t kStatisticsCounters = 5;
// The combat counters of a tumbet, in the order the statistics block keeps them.
inline constexpr std::size_t kDamageReceivedCounter = 0;
inline constexpr std::size_t kDamageDealtCounter = 1;  // to other teams' tumbets
inline constexpr std::size_t kOwnDamageCounter = 2;    // to the own team, the tumbet itself included
inline constexpr std::size_t kKillsCounter = 3;        // of other teams' tumbets
inline constexpr std::size_t kOwnKillsCounter = 4;
inline constexpr std::size_t kComplimentTeams = 4;

// What a tumbet's credited turns came to.
struct StatisticsTurnRecord {
  std::int32_t turns = 0;                 // credited turns
  std::int32_t turns_without_damage = 0;  // credited turns in which the tumbet did no damage
  std::int32_t most_kills = 0;            // in one turn
  std::int32_t most_damage = 0;           // in one turn
  friend bool operator==(const StatisticsTurnRecord&, const StatisticsTurnRecord&) = default;
};

// What the hits of the turn being played came to; all 0 again once the turn is closed. The team
// words are team numbers (0 = none).
struct StatisticsTurnSummary {
  std::int32_t kills = 0;
  std::int32_t damage = 0;
  std::int32_t revenge_team = 0;
  std::int32_t team_mate_harm_team = 0;
  std::int32_t self_harm_team = 0;
  std::int32_t biggest_hit = 0;
  std::int32_t biggest_hit_team = 0;  // the team that took the biggest single hit
  friend bool operator==(const StatisticsTurnSummary&, const StatisticsTurnSummary&) = default;
};

// What the turn commentary remembers from one turn to the next: the teams the settlement found
// worth a compliment in the turn (perfect, amazing, excellent, brilliant; 0 = none), whether a
// fatality is to be spoken, and whether first blood has been spoken in this match.
struct CommentaryMemory {
  std::array<std::uint32_t, kComplimentTeams> compliment_teams{};
  std::uint8_t fatality_pending = 0;
  std::uint8_t first_blood_spoken = 0;
  friend bool operator==(const CommentaryMemory&, const CommentaryMemory&) = default;
};

// The round statistics of the match. Physical identities hold the team number in the low half and
// the tumbet number within the team in the high half (0 = nobody); every per-tumbet array is
// indexed by the actor slot (team - 1) * 8 + (tumbet - 1). The block is engine state: a tick works
// on its own copy, which is kept only when the tick succeeds.
struct Statistics {
  // Unavailable with this message when set; a computer-player step fails with it.
  std::optional<std::string> failure;
  std::array<std::array<std::int32_t, sim::kActorSlots>, kStatisticsCounters> counters{};
  std::array<std::int32_t, sim::kActorSlots> starting{};  // widened from the configuration
  // Raised with the kills of other teams' tumbets; the settlement reads and zeroes the owner's entry
  // once its turn is over.
  std::array<std::int32_t, sim::kActorSlots> opposing_kills_since_read{};
  // The last tumbet of another team that hit each tumbet (a physical identity; 0 until then).
  std::array<std::uint64_t, sim::kActorSlots> last_opposing_attacker{};
  // Team number in the low half, tumbet number in the high half; 0 = none.
  std::array<std::uint32_t, sim::kActorSlots> redirections{};
  std::array<std::uint8_t, kEngineTeams> member_counts{};
  // The statistics owner: the tumbet the hits are credited to (a physical identity; 0 = none).
  std::uint64_t turn_actor = 0;
  std::array<StatisticsTurnRecord, sim::kActorSlots> turn_records{};
  StatisticsTurnSummary summary{};
  CommentaryMemory commentary{};
  friend bool operator==(const Statistics&, const Statistics&) = default;
};

struct RegistryBlock {
  std::uint64_t word = 0;
  std::uint8_t local_match = 0;
  std::uint8_t carry = 0;
  std::uint8_t status = 0;
  std::array<std::uint8_t, 3> bytes{};
  std::uint32_t pending278 = 0;  // lowered by one per tick down to 0
  std::array<std::array<std::uint32_t, 5>, kRegistryFocusRecords> focus{};
  std::uint32_t final_word = 0;
  friend bool operator==(const RegistryBlock&, const RegistryBlock&) = default;
};

struct FireCounters {
  std::uint32_t live_flames = 0;
  std::uint32_t appearance_serial = 0;
  std::uint32_t live_sparks = 0;
  friend bool operator==(const FireCounters&, const FireCounters&) = default;
};

struct SceneTaskEntry {
  std::uint8_t kind = kSceneTaskFree;
  std::uint64_t order = 0;
  std::uint64_t value = 0;
  friend bool operator==(const SceneTaskEntry&, const SceneTaskEntry&) = default;
};

struct Controller {
  std::int32_t inactivity = 0;
  std::int32_t left_fixed = 0;   // 16.16
  std::int32_t top_fixed = 0;    // 16.16
  std::int32_t lower_fixed = 0;  // 16.16
  std::int32_t removal_y = 0;    // whole pixels: an actor reaching it has sunk
  std::uint8_t selection_mode = 0;
  friend bool operator==(const Controller&, const Controller&) = default;
};

struct HealthBars {
  std::array<std::int32_t, kEngineTeams> displayed{};  // 16.16 fractions, entry t - 1 for team t
  std::array<std::int32_t, kEngineTeams> target{};
  std::int32_t maximum = 0;  // the largest per-team health total
  friend bool operator==(const HealthBars&, const HealthBars&) = default;
};

struct Environment {
  std::array<std::array<SceneTaskEntry, kSceneTaskSubEntries>, kSceneTaskSlots> scene_tasks{};
  std::uint64_t scene_tasks_next_order = 0;
  std::int32_t water_start = 0;   // 16.16
  std::int32_t water_target = 0;  // 16.16
  std::int32_t water_progress = -1;
  std::int32_t water_coefficient = 0;
  std::int32_t environmental_progress = -1;
  std::int32_t environmental_value = 0;
  std::int32_t envelope_gain = 0;
  std::int32_t envelope_triangle = 0;
  Controller controller{};
  HealthBars health_bars{};
  friend bool operator==(const Environment&, const Environment&) = default;
};

struct SuddenDeath {
  std::uint32_t round_ms = 0;
  std::int32_t transition_delay = 0;
  std::uint8_t active = 0;
  std::uint8_t water_pending = 0;
  friend bool operator==(const SuddenDeath&, const SuddenDeath&) = default;
};

// The per-team selection pauses (`team[t].selection_pause.a8`, milliseconds, entry t - 1 for team
// t) and the controller block byte that the turn start's selection pause writes.
struct SelectionPause {
  std::array<std::uint32_t, kEngineTeams> a8{};
  std::uint8_t controller_blocked = 0;  // turn.controller_blocked
  // `team[t].selection_pause.ac`: the pause after the previous tick, for the once-a-second beep.
  std::array<std::uint32_t, kEngineTeams> ac{};
  friend bool operator==(const SelectionPause&, const SelectionPause&) = default;
};

// The turn words the engine keeps beside sim::TurnRecord (`turn.controls_ended`, ...).
struct TurnControlWords {
  std::uint8_t controls_ended = 0;
  std::uint8_t shooting_acknowledgement = 0;
  std::uint8_t attack_commentary = 0;  // turn.attack_commentary: an attacking weapon was used this turn
  SelectionPause selection{};
  friend bool operator==(const TurnControlWords&, const TurnControlWords&) = default;
};

struct SharedCounters {
  std::uint32_t active_elapsed = 0;
  std::array<std::int32_t, kSharedFocusValues> focus_marker{};
  std::array<std::int32_t, kSharedFocusValues> group7_focus{};
  friend bool operator==(const SharedCounters&, const SharedCounters&) = default;
};

// What the match assembly hands to build_match_engine.
struct PreparedMatch {
  configuration::MatchConfiguration configuration;
  terrain_source::TerrainSource terrain;
  ProjectileTable projectiles;
  // Constructor task events of the initial world objects, each with its registration byte.
  std::vector<ConstructorTaskEvent> registrations;
  // The 48 actor slots and the table's trailer, as spawn placement left them.
  std::unique_ptr<sim::SpawnedWorld> actors;
  configuration::EngineConfigurationWords world_configuration;
  sim::TurnRecord turn;  // as the start order set it
  std::uint64_t profile = 0;
  std::uint32_t seed = 0;
  std::uint8_t seed_provenance = 0;
  std::uint64_t projectile_sequence = 0;
  std::uint64_t team_count = 0;  // at most 6
  // The resource fields of the match; none for a match made without game data.
  std::shared_ptr<const MatchResourceFields> resource_fields;
};

struct MatchEngine {
  EngineInventory inventory;
  std::uint8_t manual_selection_locked = 0;
  std::uint8_t cheats_shared = 0;  // bit k: cheat word k has taken effect
  std::optional<std::uint8_t> death_requested;
  std::optional<DeathAnimation> death_animation;
  GraveTable grave = vacant_grave_table();
  configuration::MatchConfiguration configuration;
  terrain_source::TerrainSource terrain;
  ProjectileTable projectile;
  CommonRegistry common_registry = new_common_registry();
  TaskTree draw_tasks;
  CpuState cpu;
  RootHud root_hud;
  Statistics statistics;
  RegistryBlock registry;
  sim::TurnRecord turn;
  TurnControlWords turn_control;
  configuration::EngineConfigurationWords world_configuration;
  std::uint64_t profile = 0;
  std::uint32_t seed = 0;
  std::uint8_t seed_provenance = 0;
  // The resource fields of the match, shared and never changed (none without game data). They are
  // part of the match's identity, not of its state.
  std::shared_ptr<const MatchResourceFields> resource_fields;
  Environment environment;
  // The 48 actor slots, and the tick-wide words that follow them.
  SlotTable actors;
  sim::ActorTableTrailer trailer;
  // The per-slot words the terrain-bound actor operations keep beside the slots.
  SlotTerrainWordTable slot_terrain_words{};
  // The per-actor inventory and statistics words the actor step keeps from tick to tick.
  ActorStepInventory actor_inventory{};
  ActorStatisticsWords actor_statistics{};
  // The per-actor contact words a blast reads and writes beside the slots (`ammo_guard`, `knocked`,
  // `damage_halving`, `damage_total`), and the idle fidget countdowns and override words.
  ActorBlastWordTable actor_blast_words{};
  IdleFidgetWords idle_fidget{};
  // The turn cycle's cells that settlement keeps from tick to tick (`settlement.*`: the HUD wait
  // code, the turn result, the team totals, the weapon-fired flag, the armed weapons, ...), and the
  // records of the turn start and the between-turn displays (`turn_cycle.*`).
  TurnSettlementState settlement{};
  TurnCycleRecords turn_cycle{};
  // The team bars' motion beside the root HUD's rows and order words (`team_bars.drop_speed`,
  // `team_bars.slide_position`, `team_bars.slide_target`, `team_bars.slide_hold`), the HUD
  // announcement queue, the ambient loop record and the timed drops.
  TeamBarMotion team_bars{};
  AnnouncementQueue announcements{};
  AmbientLoop ambient_loop{};
  TimedDrops timed_drops{};
  // The controller countdown's running flag and last whole second (`controller_countdown.started`,
  // `controller_countdown.seconds`).
  CountdownState controller_countdown{};
  std::uint64_t terrain_revision = 0;
  std::uint64_t projectile_sequence = 0;
  FireCounters fire;
  SuddenDeath sudden_death;
  SharedCounters shared;
  sim::MineDeck mine_deck;
  std::uint8_t forced_draw = 0;           // match_menu.forced_draw
  std::uint8_t pending_sudden_death = 0;  // match_menu.pending_sudden_death
  std::uint8_t kamikaze_started = 0;      // context.kamikaze_started
  std::uint8_t cheats_pending = 0;        // bit k: cheat word k requested, not yet applied
  // The scene children (the small effects the deaths, the drowning and the kind steps emit) with the
  // counter that numbers them, and the crate pickup's record (the booby-trap bag, the actors'
  // collect flags and collected-crate counters).
  SceneChildBlock scene_children{};
  CrateCollectionState crates{};
  // The record of the crates that fall when a turn has settled: the world-object settings, option
  // tables and per-team stock they are chosen from, their counters and no-contents bag, and whether
  // one is due.
  CrateRecord turn_crates{};
  // The drowning actors' fractions of their next bubble (16.16), kept from tick to tick.
  std::array<std::int32_t, sim::kActorSlots> death_bubble_accumulators{};
};

// The engine inventory of a new match: the weapon records and ammunition of the configured weapons,
// nothing selected, no turns played. A configured initial fuse outside 1 ..= 5 is a broken invariant.
[[nodiscard]] EngineInventory build_engine_inventory(const PreparedMatch& prepared);

// Builds the engine, consuming the prepared match. No error result: see the file comment.
[[nodiscard]] std::unique_ptr<MatchEngine> build_match_engine(PreparedMatch prepared);

}  // namespace zk::engine
