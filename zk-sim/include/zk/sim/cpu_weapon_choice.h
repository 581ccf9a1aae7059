// The rules a computer-controlled team decides its shot by, and the script that plays a decision into
// the match: the damage and shot profiles read from a weapon's description, the weighted weapon
// candidates and the random pick among them, the aim jitter that makes a weaker player miss, the
// scores and the ordering of candidate options and shots, and the output stage that turns a decision
// into one control input every few ticks. The evaluation that casts rays and fills the options lives
// with the engine's computer players; everything here is pure arithmetic on the records handed in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "zk/sim/random.h"

namespace zk::sim {

// ---------------------------------------------------------------------------------------------
// Weapon descriptions and profiles.

inline constexpr std::size_t kWeaponDescriptionCells = 20;

// The computer player's view of one weapon, filled by its evaluation. `cells` hold the words that
// cpu_description_cell reaches by cell code; the other fields are read directly.
struct WeaponDescription {
  std::array<std::int32_t, kWeaponDescriptionCells> cells{};
  std::uint8_t flags = 0;      // bit 2 set: the fuse is chosen by the player, not fixed by the weapon
  std::int32_t percent_a = 0;  // horizontal power percentage
  std::int32_t percent_b = 0;  // vertical power percentage
  std::int32_t fuse_ms = 0;
  std::int32_t drop = 0;
  std::int32_t mode = 0;          // 1 or 2
  std::int32_t bounce_guard = 0;  // not 0: the shot guards against bouncing
  std::int32_t kind = 0;          // 3 or 7 mark a kind
  friend bool operator==(const WeaponDescription&, const WeaponDescription&) = default;
};

inline constexpr std::uint8_t kWeaponFlagFreeFuse = 0x04;

// The word that cell `code` names (100 -> word 0, ..., 476 -> word 19); nothing for a code without a
// cell.
[[nodiscard]] std::optional<std::int32_t> cpu_description_cell(const WeaponDescription& description,
                                                               std::uint32_t code) noexcept;

struct CpuDamageProfile {
  std::int32_t radius = 0;
  std::int32_t damage = 0;
  friend bool operator==(const CpuDamageProfile&, const CpuDamageProfile&) = default;
};

// The blast radius and damage of fire mode `mode` (0 or 1); a weapon that splits doubles the radius
// and adds its children's damage. A description missing a needed cell (any mode above 1) ends the
// program. Results beyond the 32-bit range saturate.
[[nodiscard]] CpuDamageProfile cpu_damage_profile(const WeaponDescription& description, std::uint32_t mode);

// What the evaluation asks a shot profile for.
struct CpuShotRequest {
  std::int32_t power_x = 0;  // 16.16
  std::int32_t power_y = 0;
  std::array<std::uint8_t, 4> bytes{};
  bool fixed_fuse = false;
  std::array<std::uint8_t, 2> flags{};
  friend bool operator==(const CpuShotRequest&, const CpuShotRequest&) = default;
};

// The evaluation's model of one shot, fields in the order the evaluation reads them.
struct CpuShotProfile {
  std::int32_t power_x = 0;  // 16.16
  std::int32_t power_y = 0;
  std::int32_t radius = 0;
  std::int32_t damage = 0;
  std::int32_t fuse_low = 0;   // 16.16 seconds
  std::int32_t fuse_high = 0;  // 16.16 seconds
  std::int32_t fuse_factor = 0;
  bool fused = false;
  std::int32_t drop = 0;                // 16.16
  std::array<std::uint8_t, 4> bytes{};  // the request's bytes 0, 1, 3, 2
  bool fused_first = false;             // the fuse flag
  bool marked_kind = false;             // the weapon's kind is 3 or 7
  bool fused_second = false;            // the fuse flag again
  std::array<std::uint8_t, 2> request_flags{};
  bool second_mode = false;     // the weapon's mode word is 2
  bool bounce_guarded = false;  // the weapon's bounce-guard word is not 0
  friend bool operator==(const CpuShotProfile&, const CpuShotProfile&) = default;
};

[[nodiscard]] CpuShotProfile build_cpu_shot_profile(const WeaponDescription& description,
                                                    const CpuShotRequest& request);

// ---------------------------------------------------------------------------------------------
// Aim jitter.

struct CpuAim {
  std::int32_t aim = 0;    // 16.16, 0 (down) to 65,536 (up)
  std::int32_t power = 0;  // 16.16
  EngineRandom word{};
  friend bool operator==(const CpuAim&, const CpuAim&) = default;
};

inline constexpr std::int32_t kCpuAimGrid = 512;    // below 1.0 an aim is a multiple of this
inline constexpr std::int32_t kCpuPowerGrid = 873;  // below 1.0 a power is a multiple of this
inline constexpr std::int32_t kCpuMinPower = 6553;  // 0.1, before the grid

// Moves aim and power by up to (100 - accuracy) / 800 of a half turn of the draw each, two draws of
// `word`, then puts both back on their grids: aim in 0 to 1.0 in steps of 512, power raised to 0.1,
// at most 1.0, in steps of 873 below 1.0.
[[nodiscard]] CpuAim jitter_cpu_aim(std::int32_t aim, std::int32_t power, std::uint8_t accuracy,
                                    EngineRandom word) noexcept;

// ---------------------------------------------------------------------------------------------
// Weapon candidates and the pick.

inline constexpr std::size_t kCpuWeaponSlots = 49;  // weapon numbers 0 to 48
inline constexpr std::uint32_t kCpuFirstWeapon = 1;
inline constexpr std::uint32_t kCpuLastWeapon = 48;

struct WeaponCandidate {
  std::uint8_t weapon = 0;
  std::int32_t weight = 0;
  friend bool operator==(const WeaponCandidate&, const WeaponCandidate&) = default;
};

struct WeaponCandidates {
  std::array<WeaponCandidate, kCpuWeaponSlots> entries{};
  std::uint64_t count = 0;
  friend bool operator==(const WeaponCandidates&, const WeaponCandidates&) = default;
};

// Why a candidate list or a pick from it failed: a weapon number outside 1 to 48 (the number), or
// weights whose sum leaves the range of the weighted pick (the total or cumulative weight reached).
struct CpuWeaponListError {
  enum class Cause : std::uint8_t { WeaponOutOfRange, WeightOverflow };
  Cause cause = Cause::WeaponOutOfRange;
  std::uint32_t weapon = 0;
  std::int64_t weight = 0;

  // "WeaponOutOfRange { weapon: 49 }" or "WeightOverflow { weight: 40000 }".
  [[nodiscard]] std::string debug_string() const;
  friend bool operator==(const CpuWeaponListError&, const CpuWeaponListError&) = default;
};

// The weighted candidates among `weapons`, in list order: weight = (count + 1 for counts 1 to 19,
// else 21; a negative count is unlimited) x preference; counts of 0, repeats and weights below 1
// are passed over. A number outside 1 to 48 refuses the whole list.
[[nodiscard]] std::expected<WeaponCandidates, CpuWeaponListError> list_cpu_weapon_candidates(
    std::span<const std::uint32_t> weapons, std::span<const std::int32_t, kCpuWeaponSlots> counts,
    std::span<const std::int32_t, kCpuWeaponSlots> preferences);

// Draws `word` once and picks a weapon by weight; the chosen one leaves the candidates (the last
// takes its place), so repeated picks give different weapons until the list is empty. Nothing when
// no candidate has a positive weight. On an error neither the candidates nor the word change.
[[nodiscard]] std::expected<std::optional<std::uint8_t>, CpuWeaponListError> pick_cpu_weapon(
    WeaponCandidates& candidates, EngineRandom& word);

// ---------------------------------------------------------------------------------------------
// Scores and order of options and shots.

inline constexpr std::size_t kAiOptionWords = 18;

// A candidate action of the evaluation: w0 the gain, w1 the loss, the other words by `kind` (1 to
// 5); positions among them are 16.16 world coordinates.
struct AiOption {
  std::array<std::int32_t, kAiOptionWords> w{};
  std::uint8_t kind = 0;

  [[nodiscard]] std::int32_t gain() const noexcept { return w[0]; }
  [[nodiscard]] std::int32_t loss() const noexcept { return w[1]; }
  friend bool operator==(const AiOption&, const AiOption&) = default;
};

// A candidate shot of the evaluation: w2 the gain, w3 the loss, positions in w5 to w10, a time in
// milliseconds in w16 and a bonus in w17.
struct AiShot {
  std::array<std::int32_t, kAiOptionWords> w{};

  [[nodiscard]] std::int32_t gain() const noexcept { return w[2]; }
  [[nodiscard]] std::int32_t loss() const noexcept { return w[3]; }
  friend bool operator==(const AiShot&, const AiShot&) = default;
};

struct AiOptionScore {
  bool valid = false;
  std::int64_t score = 0;
  friend bool operator==(const AiOptionScore&, const AiOptionScore&) = default;
};

// The score of an option at `accuracy` (0 to 100). Kinds 1 and 4 need a positive divisor in w3;
// kinds outside 1 to 5 have no valid score.
[[nodiscard]] AiOptionScore score_ai_option(const AiOption& option, std::uint8_t accuracy) noexcept;

// True when option `a` ranks ahead of option `b`.
[[nodiscard]] bool prefer_ai_option(const AiOption& a, const AiOption& b, std::uint8_t accuracy) noexcept;

// True when shot `a` ranks ahead of shot `b`.
[[nodiscard]] bool prefer_ai_shot(const AiShot& a, const AiShot& b, std::uint8_t accuracy) noexcept;

// ---------------------------------------------------------------------------------------------
// The output script.

// The output stage of one computer player.
struct CpuOutput {
  std::int32_t aim = 0;       // 16.16, 0 to 65,536
  std::int32_t power = 0;     // 16.16, 0.1 to 1.0
  std::int32_t target_x = 0;  // 16.16
  std::int32_t target_y = 0;
  EngineRandom word{};           // the output word
  std::uint32_t aim_settle = 0;  // cleared when aiming is done
  std::uint32_t wanted_weapon = 0;
  std::int32_t fuse_seconds = 0;
  std::int32_t fuse_ticks = 0;
  std::int32_t turn_direction = 0;  // pending turn: negative left, positive right, 0 none
  std::int32_t further = 0;         // passed on with each input
  std::uint8_t accuracy = 0;        // 0 to 100
  std::uint8_t handicap = 0;        // read by the evaluation, not by the script
  std::uint8_t countdown = 0;
  std::uint8_t mode = 0;         // a character code
  std::uint8_t resume_mode = 0;  // a character code
  std::uint8_t pending_change = 0;
  std::uint8_t hold = 0;
  friend bool operator==(const CpuOutput&, const CpuOutput&) = default;
};

// The acting tumbet as the script compares it.
struct CpuTumbetState {
  std::uint32_t mode = 0;  // movement mode
  std::int32_t aim = 0;    // 16.16
  std::int32_t power = 0;  // 16.16
  std::uint32_t weapon = 0;
};

// The input codes of the script (100 to 113); the computer-player step turns each into control
// records.
enum class CpuInput : std::int32_t {
  kEnd = 100,       // the script's work ends
  kMakeRoom = 101,  // another tumbet stands on the acting one
  kTurnLeft = 102,
  kTurnRight = 103,
  kStartCharge = 104,    // the tumbet aims: start charging the shot
  kReleaseCharge = 105,  // the charge has reached the wanted power
  kFire = 106,
  kFireWithFuse = 107,  // the wanted weapon is in hand: set its fuse
  kSelectWeapon = 108,
  kSelectWithFuse = 109,
  kSelectAndTarget = 110,
  kSkip = 111,
  kAimRaise = 112,  // the wanted aim lies above the tumbet's
  kAimLower = 113,  // the wanted aim lies below the tumbet's
};

// One decision of the script: the target in whole pixels, the input code, the wanted weapon, the
// fuse seconds and the further word.
struct CpuDecision {
  std::int32_t target_x = 0;
  std::int32_t target_y = 0;
  std::int32_t code = 0;
  std::uint32_t wanted_weapon = 0;
  std::int32_t fuse_seconds = 0;
  std::int32_t further = 0;
  friend bool operator==(const CpuDecision&, const CpuDecision&) = default;
};

// What one step of the script gives: nothing, one decision, or a mode character the script does not
// play (the caller plays it).
struct CpuOutputStep {
  enum class Kind : std::uint8_t { kNothing, kDecision, kUnplayed };
  Kind kind = Kind::kNothing;
  CpuDecision decision{};
  std::uint8_t mode = 0;  // kUnplayed

  [[nodiscard]] static CpuOutputStep nothing() noexcept { return {}; }
  friend bool operator==(const CpuOutputStep&, const CpuOutputStep&) = default;
};

// One tick of the output script: with `hold` nothing happens; a running countdown is lowered;
// otherwise the record's mode plays against the acting tumbet's state.
[[nodiscard]] CpuOutputStep step_cpu_output(CpuOutput& output, bool hold, const CpuTumbetState& tumbet,
                                            bool fire);

}  // namespace zk::sim
