// The computer player's step of the engine tick.
//
// While the team whose turn it is is played by the computer, every tick runs one step of its player
// before the actors move. The step checks whom it acts for, builds a fresh picture of the world
// from the common registry (the tumbet list and the target list), hands that picture to the world-
// object layer to form the computer player's world, lets the player's record advance its plan (the
// output script, or one of the modes the engine plays itself), commits a planned position of the
// acting tumbet, and turns the decision of this tick into at most three match commands for the
// acting tumbet's slot, which the tick puts in front of the human commands.
//
// The step changes only its working copies: the `cpu` record of the tick world (with the boxed
// player record inside it) and, through apply_cpu_position_commit, the working actor table. A
// failing step returns the tick's failure text; the tick then drops its working copies, so a failed
// step leaves no trace in the engine.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/engine/cpu_modes.h"
#include "zk/engine/match_engine.h"
#include "zk/sim/cpu_navigation.h"
#include "zk/sim/cpu_weapon_choice.h"
#include "zk/sim/random.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::sim {
struct ActorTableTrailer;
}

namespace zk::engine {

class SlotTable;
struct MatchCommand;
class HolderConstraintBuilder;
class GirderStamper;
struct TickWorld;

// ---------------------------------------------------------------------------------------------
// Failure texts of the step.

inline constexpr std::string_view kCpuNoControllerOwner = "CPU work has no controller owner.";
inline constexpr std::string_view kCpuUnsupportedTeam =
    "Statistics notice has an unsupported physical team identity.";
inline constexpr std::string_view kCpuUnsupportedTumbet =
    "Statistics notice has an unsupported physical tumbet identity.";
inline constexpr std::string_view kCpuNoSetupProfile = "CPU work has no checked Setup profile.";
inline constexpr std::string_view kCpuLostTumbet = "CPU registry lost a physical tumbet.";
inline constexpr std::string_view kCpuNoHealthBinding = "CPU tumbet query has no health binding.";
inline constexpr std::string_view kCpuLostProjectile = "CPU registry lost a physical projectile identity.";
inline constexpr std::string_view kCpuLostGrave = "CPU registry lost a physical grave.";
inline constexpr std::string_view kCpuNoRetainedTask = "An active CPU team has no retained task.";
inline constexpr std::string_view kCpuCommitMoved =
    "The CPU's checked FC alignment changed before its commit.";
inline constexpr std::string_view kCpuFuseOutside = "CPU fuse word is outside its original0..4 producer.";
inline constexpr std::string_view kCpuTargetTrailing =
    "The CPU target packet has unrecovered trailing words.";
inline constexpr std::string_view kCpuUnpreparedCapability =
    "The CPU selected an unprepared physical capability.";
inline constexpr std::string_view kCpuNoReceiver = "The CPU output has no recovered command receiver.";
// The prefix of a failure inside a mode the tick plays, followed by the error's debug form.
inline constexpr std::string_view kCpuWorkUnavailable = "Original CPU work is unavailable: ";

// ---------------------------------------------------------------------------------------------
// The computer-player record.

// The stored option of the evaluation has the form of an evaluation's finding: its score, its error
// term, the 18 data words, the tumbet number and weapon it was made for, its kind (0: no option, 1
// to 5) and the second kind byte.
using CpuStoredOption = CpuEvaluation;

// A search mark: whether it is set, and the tumbet number it was set for.
struct CpuSearchMark {
  std::uint8_t flag = 0;
  std::uint8_t tumbet = 0;
  friend bool operator==(const CpuSearchMark&, const CpuSearchMark&) = default;
};

// The computer player's plan for one computer turn. The turn start creates it and the turn end
// drops it; the tick only advances it.
struct CpuPlayerRecord {
  // The route being followed (marker 2: none) and the routes found.
  sim::RouteFollowing following{};
  sim::NavigationRecord navigation{};
  // The failure count of the last following, carried into the next.
  std::uint32_t kept_failures = 0;
  CpuStoredOption option{};
  sim::CpuOutput output{};
  std::uint8_t on_top = 0;
  std::uint8_t level = 1;  // 1 ..= 8
  CpuSearchMark first_search{};
  CpuSearchMark re_search{};
  std::uint8_t finished = 0;
  // The match's `play` word as this tick's step left it, when the step advanced it: the step sees
  // the actor table's trailer read-only, so the tick writes it back (apply_cpu_step_effects).
  std::optional<sim::EngineRandom> pending_play{};
  friend bool operator==(const CpuPlayerRecord&, const CpuPlayerRecord&) = default;
};

// The deep copy the tick takes of the record for its working `cpu` record.
[[nodiscard]] std::shared_ptr<CpuPlayerRecord> copy_cpu_record(const CpuPlayerRecord& record);

// ---------------------------------------------------------------------------------------------
// The world view of one tick.

// One live tumbet, in registry traversal order.
struct CpuTumbetView {
  std::int32_t x = 0;  // 16.16
  std::int32_t y = 0;
  std::int32_t health = 0;
  std::int32_t starting = 0;  // the slot's starting value from the configuration
  std::uint8_t team = 0;
  std::uint8_t member = 0;
  std::uint8_t computer = 0;  // the team's computer flag
  std::uint8_t acting = 0;    // 1 for the owner's slot
  friend bool operator==(const CpuTumbetView&, const CpuTumbetView&) = default;
};

// Target kinds by what a target is.
inline constexpr std::uint8_t kCpuTargetTumbet = 9;
inline constexpr std::uint8_t kCpuTargetMine = 13;
inline constexpr std::uint8_t kCpuTargetCrate = 14;
inline constexpr std::uint8_t kCpuTargetGrave = 15;
inline constexpr std::uint8_t kCpuTargetObject = 20;
inline constexpr std::uint8_t kCpuTargetOilDrum = 23;

// One live identity of the registry as the computer player sees it.
struct CpuTargetView {
  std::int32_t x = 0;  // 16.16
  std::int32_t y = 0;
  std::int32_t health = 0;
  std::uint8_t kind = 0;
  std::uint8_t same_team = 0;
  std::uint8_t acting = 0;
  std::uint8_t dud = 0;
  std::uint8_t primed = 0;
  friend bool operator==(const CpuTargetView&, const CpuTargetView&) = default;
};

// The acting tumbet of a computer turn: the turn's (team, tumbet), or the statistics redirection.
struct CpuOwner {
  std::uint8_t team = 0;    // 1 ..= 6
  std::uint8_t tumbet = 0;  // 1 ..= the team's member count
  [[nodiscard]] std::uint64_t slot() const noexcept {
    return (static_cast<std::uint64_t>(team) - 1) * 8 + (static_cast<std::uint64_t>(tumbet) - 1);
  }
  friend bool operator==(const CpuOwner&, const CpuOwner&) = default;
};

// What the world-object layer forms the computer player's world from.
struct CpuWorldView {
  terrain_source::TerrainLayoutView layout{};
  std::vector<CpuTumbetView> tumbets{};  // one per live actor identity
  std::vector<CpuTargetView> targets{};  // one per live identity
  std::int32_t water_level = 0;          // whole pixels, from the actor table's trailer
  std::int32_t fall_limit = 0;           // of the owner
  CpuOwner owner{};
  std::int32_t owner_x = 0;  // 16.16
  std::int32_t owner_y = 0;
};

// The owner's request that the output stage and the modes read (step 4 of the step).
struct CpuRequest {
  std::uint32_t mode = 0;  // the owner's movement mode
  std::int32_t x = 0;      // 16.16
  std::int32_t y = 0;
  std::int32_t facing = 1;
  std::int32_t aim = 0;    // the aim of the owner's shot record (0 down, 65,536 up)
  std::int32_t power = 0;  // the charge of the owner's shot record (16.16)
  std::uint8_t team_weapon = 0;
  std::uint8_t turn_tumbet = 0;
  std::uint8_t water_rise_pixels = 0;
  std::uint8_t controls_ended = 0;
  std::uint8_t planning = 0;      // P: the team's planning byte
  std::uint8_t attached = 0;      // A: the owner's attachment flag
  std::uint8_t sudden_death = 0;  // S
  std::uint8_t search_off = 0;    // the slot's jump lock is set: routes are recorded, not explored
};

// ---------------------------------------------------------------------------------------------
// The decision of one tick and its conversion.

// The control records of a decision for the input byte a and the owner's member number m: for the
// inputs 107 to 110 each record carries (a, m), for the others (a, 0). At most three records; an
// input that names no controls gives none.
[[nodiscard]] std::vector<CpuControl> cpu_decision_controls(const sim::CpuDecision& decision,
                                                            std::uint8_t input, std::uint8_t member);

// The match command of one control record for the owner's actor slot; the weapon entries of the
// configuration resolve a weapon selection (code 1042).
[[nodiscard]] std::expected<MatchCommand, base::TextError> cpu_control_command(
    const CpuControl& control, std::uint64_t slot, const configuration::MatchConfiguration& configuration);

// ---------------------------------------------------------------------------------------------
// The step.

// The services of the world-object layer that the step needs. The match assembly provides them;
// tests use doubles.
class CpuStepServices {
 public:
  virtual ~CpuStepServices() = default;
  // Forms the computer player's world of this tick from the world view.
  [[nodiscard]] virtual std::expected<std::unique_ptr<CpuAiWorld>, base::TextError> form_ai_world(
      const CpuWorldView& view) = 0;
  // The builder of the owner's contact bodies for the position commit, and the girder bank that
  // rebuilds the tick's terrain (null when the match has none).
  [[nodiscard]] virtual HolderConstraintBuilder& holder_constraints() = 0;
  [[nodiscard]] virtual const GirderStamper* girder_stamper() = 0;
};

// The owner of a computer turn, with the step's checks 1 to 3: `turn.active`, the statistics
// failure, the team and tumbet ranges and the statistics redirection.
[[nodiscard]] std::expected<CpuOwner, base::TextError> cpu_step_owner(const TickWorld& world);

// The tumbet and target lists of the world view, in registry traversal order.
[[nodiscard]] std::expected<void, base::TextError> collect_cpu_world_lists(const TickWorld& world,
                                                                           const SlotTable& actors,
                                                                           const CpuOwner& owner,
                                                                           CpuWorldView& view);

// One computer-player step; see the file comment. Yields no commands unless `cpu.active` is 1. The
// control records, the decision with its tag, the commit flag and position and the status word are
// left in the tick world's `cpu`.
[[nodiscard]] std::expected<std::vector<MatchCommand>, base::TextError> step_computer_player(
    TickWorld& world, const SlotTable& actors, const sim::ActorTableTrailer& trailer,
    CpuStepServices& services);

// The writes of a successful step outside the tick world, which sees the actor table and its trailer
// read-only: the owner moves to the commit position left in `cpu` when its commit flag is set
// (movement x and y, `wake` cleared; the step has checked the owner and the contacts already), and
// the match's `play` word takes the value the step left in the record. The tick calls this on its
// working table and trailer right after the step.
void apply_cpu_step_effects(TickWorld& world, SlotTable& actors, sim::ActorTableTrailer& trailer);

// The decision (the output stage's record of six words) as `cpu.decision` keeps it: the input code
// as the code, the target as the two values, the wanted weapon as the value word, the fuse seconds
// as the flag word, the further word as the sixth word.
[[nodiscard]] CpuControl stored_cpu_decision(const sim::CpuDecision& decision) noexcept;

}  // namespace zk::engine
