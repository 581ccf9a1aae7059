// The animal actor: while a tumbet releases an animal weapon (a Sheep and its kin), its actor slot
// runs a short sequence of movement modes: taking the animal out (mode 105), holding it (106) and
// releasing it (107), then back to idle (101). Weapons that release several animals hand the later
// ones to the release pacing, which constructs one every 500 ms (the countdown drops by 20 per tick)
// until the wanted number is out.
//
// The state of every actor slot lives in AnimalActorTable; the engine's slot, mode and constructor
// operations are reached through AnimalActorWorld. Every operation works on a copy of the slot's
// state and writes it back only when it succeeds, so a refused step leaves the table unchanged (the
// engine tick drops its own working copy of what the world services changed).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/sim/movement_mode.h"

namespace zk::animal_host {

inline constexpr std::size_t kAnimalActorSlots = 48;

// ---------------------------------------------------------------------------------------------
// Texts and numbers.

inline constexpr std::string_view kStrikeCarrierDirectLaunch =
    "A strike carrier cannot use direct animal launch.";
inline constexpr std::string_view kAnimalQuantityNotPositive =
    "The selected animal quantity must be positive.";
inline constexpr std::string_view kNoAnimalProfile = "The selected actor has no checked animal profile.";
inline constexpr std::string_view kStrikeCarrierNoPacket = "A strike carrier has no class2 launch packet.";
inline constexpr std::string_view kFinishingProviderUnavailable =
    "The class2 finishing provider is unavailable.";
inline constexpr std::string_view kAnimalPetrolRoot = "An animal constructor cannot emit a Petrol root.";
inline constexpr std::string_view kDetachedRequestBudget = "match detached request budget";

// Launch classes: 3 is a strike carrier; 4 and 6 release the profile's quantity of animals.
inline constexpr std::int32_t kStrikeCarrierClass = 3;
[[nodiscard]] constexpr bool releases_quantity(std::int32_t launch_class) noexcept {
  return launch_class == 4 || launch_class == 6;
}

// The release pacing: the countdown a paced release starts from and what one tick takes off it.
inline constexpr std::int32_t kReleaseCountdown = 500;
inline constexpr std::int32_t kReleaseCountdownStep = 20;
// The ready state of the pacing.
inline constexpr std::uint32_t kPacingReady = 2;
// The holding phase lasts this many ticks, with match sprite 135 at phase one half.
inline constexpr std::int32_t kHoldTicks = 5;
inline constexpr std::uint32_t kHoldSprite = 135;
inline constexpr std::int32_t kHoldSpritePhase = 32'768;
// The idle pose selector a finished release returns with.
inline constexpr std::uint32_t kReleaseIdlePose = 4;
// The facing angles of a launch (BinaryAngle units) and the speed factor of the launch velocity.
inline constexpr std::uint16_t kLaunchAngleRight = 26'214;
inline constexpr std::uint16_t kLaunchAngleLeft = 39'322;
inline constexpr std::int32_t kLaunchSpeedFactor = 24;
// Launch type 1 launches with 0.05 power.
inline constexpr std::int32_t kGentleLaunchPower = 3'276;
// Journal words of a construction: the weapon-use request and the second detached request.
inline constexpr std::uint32_t kWeaponUseRequest = 1060;
inline constexpr std::array<std::uint32_t, 4> kAnimalReleaseRequest{20, 29, 3, 1};

// Phases of the animal actor.
enum class AnimalPhase : std::uint8_t { kIdle = 0, kTakingOut = 2, kHolding = 3, kReleasing = 4 };

// ---------------------------------------------------------------------------------------------
// Records.

// The animal profile of one configured weapon, as preparation settles it. `launch_percent` is the
// launch power of the first animal, `paced_percent` that of the paced ones; `retreat_ms` is the
// weapon's retreat word (negative: no retreat time).
struct AnimalProfile {
  bool present = false;
  std::int32_t launch_class = 0;
  std::int32_t quantity = 1;
  std::uint8_t animation_class = 0;
  std::uint8_t second_class = 0;
  std::uint8_t selector = 0;  // the GAME slot 1..48
  std::int32_t launch_percent = 0;
  std::int32_t paced_percent = 0;
  std::int32_t retreat_ms = 0;
  std::int32_t launch_type = 0;  // 2: paced percent, 1: a gentle launch, else none
  friend bool operator==(const AnimalProfile&, const AnimalProfile&) = default;
};

// The animal state of one actor slot, with the three slot words the animal actor keeps beside it
// (the pending-animal word, the animal lock word and the settle flag).
struct AnimalActorState {
  AnimalPhase phase = AnimalPhase::kIdle;
  std::int32_t hold_countdown = 0;  // ticks left in the current phase
  std::int32_t launch_power = 0;    // 16.16
  std::int32_t pending_count = 0;   // animals the use wants in all (0: no paced release)
  std::int32_t quantity = 0;
  std::int32_t launches_begun = 0;                     // the number of the next paced animal
  std::int32_t launch_counter = 0;                     // launches of the current use
  std::int32_t release_countdown = kReleaseCountdown;  // ms until the next paced animal
  std::int32_t saved_pending = 0;
  std::int32_t released = 0;  // animals out of the current release
  std::int32_t to_release = 0;
  std::uint32_t pacing_state = 0;  // kPacingReady while a paced release runs
  std::uint8_t release_marker = 0;
  std::uint32_t detach_word = 0;  // 1: the next weapon command lets go of the weapon
  std::uint64_t weapon = 0;       // the descriptor index of the release
  std::int32_t launch_class = 0;  // the class the last launch was built with
  // The slot words: the animals the pacing still releases, the animal lock and the settle flag.
  std::uint32_t pending_animal = 0;
  std::uint32_t animal_lock = 0;
  std::uint8_t settle_flag = 0;
  friend bool operator==(const AnimalActorState&, const AnimalActorState&) = default;
};

using AnimalActorTable = std::array<AnimalActorState, kAnimalActorSlots>;

// The request an animal is launched with: the tumbet's position, the velocity (16.16), a zero word,
// the bounce word and the fuse in milliseconds.
struct AnimalLaunchRequest {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t vx = 0;
  std::int32_t vy = 0;
  std::uint32_t zero = 0;
  std::uint32_t bounce = 0;
  std::uint32_t fuse_ms = 0;
  friend bool operator==(const AnimalLaunchRequest&, const AnimalLaunchRequest&) = default;
};

// The bounce word of the actor's bounce setting (0 low, 1 high) and the fuse of its fuse setting.
[[nodiscard]] std::uint32_t launch_bounce_word(std::uint8_t bounce) noexcept;
[[nodiscard]] std::uint32_t launch_fuse_ms(std::uint8_t fuse) noexcept;
// The sprite of the releasing phase for the animation class; none for class 3.
[[nodiscard]] std::optional<std::uint32_t> release_sprite(std::uint8_t animation_class) noexcept;

// ---------------------------------------------------------------------------------------------
// The engine services.

// What the animal actor reads of an occupied actor slot.
struct AnimalActorView {
  sim::MovementMode mode = sim::MovementMode::kIdle;
  std::int32_t x = 0;  // 16.16
  std::int32_t y = 0;
  std::int32_t facing = 1;
  std::uint32_t team = 0;
  std::uint32_t member = 0;
  std::uint8_t bounce = 0;   // `shooting.bounce`
  std::uint8_t fuse = 0;     // the fuse setting 0..4
  std::uint32_t sprite = 0;  // the match sprite the slot shows
  std::array<std::uint32_t, 2> lock_words{};
  friend bool operator==(const AnimalActorView&, const AnimalActorView&) = default;
};

// The turn facts a construction reads: whether the slot holds the tumbet whose turn it is with its
// retreat bonus (bonus word 1 and a positive bonus count), the turn's retreat time and its
// retreat-seconds byte.
struct AnimalTurnFacts {
  bool bonus = false;
  std::int32_t retreat_ms = 0;
  std::uint8_t retreat_seconds = 0;
  friend bool operator==(const AnimalTurnFacts&, const AnimalTurnFacts&) = default;
};

// The engine operations of the tick, the turn and the constructors that the animal actor uses.
// Every failure is an owned display text.
class AnimalActorWorld {
 public:
  virtual ~AnimalActorWorld() = default;
  // The slot's view; none for a vacant slot or one of 48 and more.
  [[nodiscard]] virtual std::optional<AnimalActorView> actor(std::uint64_t slot) const = 0;
  // Switches the slot to the mode (start_actor_provider) with a match sprite at a phase, or none.
  [[nodiscard]] virtual std::expected<void, base::TextError> start_mode(std::uint64_t slot,
                                                                        sim::MovementMode mode,
                                                                        std::optional<std::uint32_t> sprite,
                                                                        std::int32_t phase) = 0;
  // Returns the slot to idle (mode 101) with the idle pose selector.
  [[nodiscard]] virtual std::expected<void, base::TextError> return_to_idle(std::uint64_t slot,
                                                                            std::uint32_t pose) = 0;
  [[nodiscard]] virtual std::expected<void, base::TextError> detach(std::uint64_t slot) = 0;
  // Charges the slot's pending ammunition (the slot vanished during its release).
  virtual void consume_pending_ammo(std::uint64_t slot) = 0;

  // The steps of one construction, in the order construct_animal calls them.
  // The terrain with every recorded change applied, or the terrain error's text.
  [[nodiscard]] virtual std::expected<void, base::TextError> stage_current_terrain() = 0;
  // Flushes the actors' requests and marks the slot as having used its weapon this turn.
  [[nodiscard]] virtual std::expected<void, base::TextError> flush_and_mark_used(std::uint64_t slot) = 0;
  // Appends a detached request (its kind and three words) for the slot under the journal budget;
  // refused with "match detached request budget".
  [[nodiscard]] virtual std::expected<void, base::TextError> push_detached_request(
      std::uint64_t slot, const std::array<std::uint32_t, 4>& payload) = 0;
  [[nodiscard]] virtual AnimalTurnFacts turn_facts(std::uint64_t slot) const = 0;
  // One unit of the team's ammunition of the selected weapon, unless it is unlimited.
  virtual void consume_team_ammo(std::uint64_t slot) = 0;
  // recover_actor_on_staged_terrain for the slot with the attack flag.
  [[nodiscard]] virtual std::expected<void, base::TextError> recover_actor(std::uint64_t slot,
                                                                           bool attack) = 0;
  virtual void set_retreat_ms(std::int32_t retreat_ms) = 0;
  // The constructor footprints and fire tasks of the animal, its entry in the released-animal list
  // and the common root constructor (which refuses a Petrol root with kAnimalPetrolRoot).
  [[nodiscard]] virtual std::expected<void, base::TextError> construct_animal_root(
      std::uint64_t slot, std::uint64_t weapon, const AnimalLaunchRequest& request) = 0;
};

// ---------------------------------------------------------------------------------------------
// The actor.

// What an animal actor step reports.
enum class AnimalStepOutcome : std::uint8_t { kIdle, kContinuing, kDetached };

// The current animal actor of a slot.
struct CurrentAnimalActor {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t facing = 1;
  std::int32_t launch_power = 0;
  std::uint8_t animation = 0;
  AnimalPhase phase = AnimalPhase::kIdle;
  std::int32_t profile_class = 0;
  friend bool operator==(const CurrentAnimalActor&, const CurrentAnimalActor&) = default;
};

// The animal actors of a match: the state table, the profiles of the configured weapons (in the
// descriptors' order) and the engine world. A slot's selected weapon is the one its release began
// with (`AnimalActorState::weapon`), set by begin_release or launch_animal_weapon.
class AnimalActors {
 public:
  AnimalActors(AnimalActorTable& table, std::span<const AnimalProfile> profiles,
               AnimalActorWorld& world) noexcept
      : table_(&table), profiles_(profiles), world_(&world) {}

  // Takes a standing actor into the release of weapon `weapon`: the slot enters mode 105 and the
  // next step constructs the first animal.
  [[nodiscard]] std::expected<void, base::TextError> begin_release(std::uint64_t slot, std::uint64_t weapon);
  // Direct launch (from the rope or a mobility tool) of the slot's weapon.
  [[nodiscard]] std::expected<void, base::TextError> launch_animal_weapon(std::uint64_t slot,
                                                                          std::uint64_t weapon,
                                                                          std::int32_t power_percent,
                                                                          std::int32_t launch_class);
  [[nodiscard]] std::expected<AnimalStepOutcome, base::TextError> animal_actor_step(std::uint64_t slot);
  // The release pacing of a slot whose pending-animal word is set; true when it cleared the settle
  // flag. A slot without pending animals is left alone (false).
  [[nodiscard]] std::expected<bool, base::TextError> step_physical_animal_actor(std::uint64_t slot);
  // The weapon command of a standing actor while a paced release is ready; true when handled.
  [[nodiscard]] std::expected<bool, base::TextError> step_normal_animal_actor(std::uint64_t slot);
  // A vacant slot or one without a profile is a broken invariant.
  [[nodiscard]] CurrentAnimalActor current_animal_actor(std::uint64_t slot) const;
  [[nodiscard]] std::expected<AnimalLaunchRequest, base::TextError> build_animal_launch(
      std::uint64_t slot, std::int32_t launch_class) const;
  [[nodiscard]] std::expected<void, base::TextError> construct_animal(std::uint64_t slot);

  [[nodiscard]] const AnimalActorState& state(std::uint64_t slot) const;
  // The animal profile of descriptor `weapon`; none outside the profiles or without a profile.
  [[nodiscard]] const AnimalProfile* profile(std::uint64_t weapon) const noexcept;

 private:
  // The operations on a working copy of the slot's state.
  std::expected<void, base::TextError> launch_on(AnimalActorState& s, std::uint64_t slot,
                                                 std::int32_t percent, std::int32_t launch_class);
  std::expected<AnimalLaunchRequest, base::TextError> launch_for(const AnimalActorState& s,
                                                                 std::uint64_t slot,
                                                                 std::int32_t launch_class) const;
  std::expected<void, base::TextError> construct_on(const AnimalActorState& s, std::uint64_t slot);
  std::expected<AnimalStepOutcome, base::TextError> step_on(AnimalActorState& s, std::uint64_t slot,
                                                            const AnimalActorView& view);

  AnimalActorTable* table_;
  std::span<const AnimalProfile> profiles_;
  AnimalActorWorld* world_;
};

}  // namespace zk::animal_host
