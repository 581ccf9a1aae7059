// Two sub-steps of the actor step that decide what happens to one actor in a tick apart from its own
// movement, and two slot wrappers the principal step uses.
//
// The actor prefix runs early in the actor's turn: the damage display phase, the bubbles of a
// drowning actor, a pending camera region, the idle fidget and the settle-first flag. The ordinary
// death step runs late: it plays an ordinary death with its five cues, moves an idle actor of a
// surrendered team, gives an ordinary actor its movement tick, or reports that the actor lives on
// (its weapon is in use) so that the principal step decides the rest of its turn.
//
// Every operation works on a copy of the table's random words, written back only on success. The
// prefix and the ordinary death step change their slot in the table under a mark of their own that a
// failure takes back (inside the actor step, whose mark takes a failed step back, they open none);
// the two wrappers copy the slot out and store it back only on success. The tick-world records they
// change (the death record, the fidget words, the camera records, the surrender-hold marks) are
// changed only once nothing can fail any more, and a fidget's identity retirement is taken back from
// the journal when the prefix fails after it. Only the bubbles already handed to the scene stay; the
// engine tick drops a failed tick as a whole.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/engine/session_error.h"
#include "zk/sim/actor_slot.h"

namespace zk::sim {
struct EngineRandomSet;
struct MoverCollisionView;
struct NormalSceneEffect;
}  // namespace zk::sim

namespace zk::engine {

struct ActorTable;
struct CameraBounds;
class CameraCandidates;
struct CameraRegionRecord;
struct EngineInventory;
struct RequestJournal;
struct TickDeath;
class IdentityRetirement;

// The ordinary death: sprite 14 in mode 129, and the cue requests it queues (kind 20, b = 3).
inline constexpr std::uint32_t kSpriteOrdinaryDeath = 14;
inline constexpr std::uint32_t kDeathCueKind = 20;
inline constexpr std::uint32_t kDeathCueChannel = 3;
inline constexpr std::uint64_t kDeathCueStages = 5;

// The pose an actor of a surrendered team returns to after a fidget.
inline constexpr std::uint32_t kSpriteIdleSurrendered = 271;

// The fifteen fidget sprites, every third number from 48 to 90.
inline constexpr std::array<std::uint32_t, 15> kFidgetSprites{48, 51, 54, 57, 60, 63, 66, 69,
                                                              72, 75, 78, 81, 84, 87, 90};

// The per-actor fidget words of the tick world: the countdown to the next fidget (ticks), and the
// override word that, when set, picks the next fidget instead of a draw.
struct IdleFidgetWords {
  std::array<std::uint32_t, sim::kActorSlots> countdown{};
  std::array<std::uint32_t, sim::kActorSlots> override_word{};
  friend bool operator==(const IdleFidgetWords&, const IdleFidgetWords&) = default;
};

// The fields of the selected weapon's entry in the weapon table that the idle-weapon test reads.
struct IdleWeaponEntry {
  std::uint8_t weapon_class = 0;
  std::array<std::uint32_t, 3> links{};  // 0: empty
  std::uint8_t release = 0;
  std::array<std::uint8_t, 2> firing{};
  friend bool operator==(const IdleWeaponEntry&, const IdleWeaponEntry&) = default;
};

// Whether an actor whose weapon is in use takes the idle weapon step: the class is not 45, 46 or
// 47, the three links are empty, the release byte is 2 and one of the firing bytes is 2.
[[nodiscard]] bool passes_idle_weapon_test(const IdleWeaponEntry& entry) noexcept;

// What the death scenes need of the layers around the engine tick. The engine tick implements them
// over its tick world and match resources; tests use doubles.
class DeathSceneServices {
 public:
  virtual ~DeathSceneServices() = default;

  // Whether the match resources hold all fifteen fidget sprites.
  [[nodiscard]] virtual bool fidget_sprites_prepared() = 0;
  // The match sprite's provider entry at the phase, or the text naming the sprite.
  [[nodiscard]] virtual std::expected<sim::ProviderEntry, base::TextError> lookup_match_sprite(
      std::uint32_t sprite, std::int32_t phase) = 0;
  // One normal scene effect into the scene task tree (held with the registry by the implementation),
  // placed against the table's world height word.
  [[nodiscard]] virtual std::expected<void, base::TextError> emit_normal_scene_effect(
      std::uint32_t world_height, const sim::NormalSceneEffect& effect) = 0;
  // The idle pose of the actor in the scene's slot, from its team, health and current sprite.
  [[nodiscard]] virtual std::expected<void, MovementSessionError> resolve_idle_pose(
      sim::MatchActorSlot& slot, std::uint64_t slot_number) = 0;
  // The weapon step of an idle actor whose weapon is in use, on the scene's slot.
  [[nodiscard]] virtual std::expected<void, MovementSessionError> step_idle_weapon(
      std::uint64_t slot_number, sim::MatchActorSlot& slot, const sim::MoverCollisionView& view,
      sim::EngineRandomSet& random) = 0;
  // The tumbet movement tick with input kind 4 on the scene's slot, with the tick's movement context.
  [[nodiscard]] virtual std::expected<void, sim::PreparedMovementError> tick_tumbet_movement(
      std::uint64_t slot_number, sim::MatchActorSlot& slot, const sim::MoverCollisionView& view,
      sim::EngineRandomSet& random) = 0;
};

// What the actor step hands to the death scenes for one actor. The pointers are the tick world's
// records, borrowed by the caller for the call; `random` is the actor table's random words.
struct DeathStepContext {
  DeathSceneServices* services = nullptr;
  IdentityRetirement* retirement = nullptr;
  RequestJournal* journal = nullptr;  // its registry holds the actors' physical identities
  TickDeath* death = nullptr;
  const EngineInventory* inventory = nullptr;  // the teams' surrender words
  IdleFidgetWords* fidget = nullptr;
  std::array<std::uint8_t, sim::kActorSlots>* surrender_hold = nullptr;
  const std::array<std::uint8_t, sim::kActorSlots>* weapon_use_mark = nullptr;
  const IdleWeaponEntry* selected_weapon = nullptr;  // null: the actor has no weapon entry
  CameraRegionRecord* camera_regions = nullptr;
  const CameraBounds* camera_bounds = nullptr;
  CameraCandidates* camera_candidates = nullptr;
  std::uint64_t team_count = 0;
  const std::array<std::uint8_t, 6>* team_table = nullptr;  // null: no team table
  std::optional<std::string>* last_failure = nullptr;
  sim::EngineRandomSet* random = nullptr;
  const sim::MoverCollisionView* view = nullptr;  // the tick's movement context
  std::uint32_t world_height = 0;                 // the table's world height word
  bool normal_mobility = false;
  // Written by the prefix, read by the death step.
  bool settle_first = false;
  // Set while the actor step runs the scenes: a failed scene fails the step, whose mark takes the
  // slot back, so the scenes change their slot without a mark of their own (which copies the slot).
  bool slot_undo_by_step = false;
};

// The fixed texts of the death scenes.
inline constexpr std::string_view kTeamIdentityText = "idle surrender team identity";
inline constexpr std::string_view kDrowningEmissionText = "drowning scene emission";
inline constexpr std::string_view kFidgetResourceText = "idle fidget resource";
inline constexpr std::string_view kFidgetRankText = "idle fidget rank";
inline constexpr std::string_view kDeathSpriteText = "ordinary death sprite";
inline constexpr std::string_view kDeathOwnerText = "ordinary death animation owner";
inline constexpr std::string_view kDeathProviderText = "ordinary death provider";

// The early sub-step of actor N's turn; sets `context.settle_first`.
[[nodiscard]] std::expected<void, MovementSessionError> actor_prefix_step(ActorTable& actors,
                                                                          std::uint64_t slot,
                                                                          DeathStepContext& context);

// The late sub-step of actor N's turn. True: the actor lives on and the principal step decides the
// rest of its turn; false: the turn is handled (its movement tick included).
[[nodiscard]] std::expected<bool, MovementSessionError> actor_ordinary_death(ActorTable& actors,
                                                                             std::uint64_t slot,
                                                                             DeathStepContext& context);

// The cue identifier of stage `stage` (0 to 4) of a death animation at provider phase `phase`, or
// nothing when the phase has not reached it.
[[nodiscard]] std::optional<std::uint32_t> death_cue_due(std::uint64_t stage, std::int32_t phase) noexcept;

// The fidget sprite that bits 8 to 23 of a draw choose.
[[nodiscard]] std::uint32_t fidget_sprite_for(std::uint32_t selector) noexcept;

// The normal-mobility entry on slot N; a tumbet that it releases (walks off a ledge) loses its
// binding: the handle `entry_word` and its motion latch `entry_value`.
[[nodiscard]] std::expected<void, MovementSessionError> enter_slot_normal_mobility(
    ActorTable& actors, std::uint64_t slot, const sim::MoverCollisionView& view, bool settle_first);

// The same on a slot the caller holds (a copy, or the table's slot under a mark); a failure leaves
// it half changed, for the caller to drop or take back.
[[nodiscard]] std::expected<void, MovementSessionError> enter_normal_mobility_on_copy(
    std::uint64_t slot_number, sim::MatchActorSlot& slot, const sim::MoverCollisionView& view,
    bool settle_first);

// The movement tick of the caller's slot, then a copy of it stored as camera candidate N. A failure
// leaves the slot and the random words half changed, for the caller to drop or take back.
[[nodiscard]] std::expected<void, MovementSessionError> tick_movement_with_candidate(
    DeathStepContext& context, std::uint64_t slot_number, sim::MatchActorSlot& slot,
    sim::EngineRandomSet& random);

// The idle weapon step on slot N with the table's random words.
[[nodiscard]] std::expected<void, MovementSessionError> run_slot_idle_weapon_step(ActorTable& actors,
                                                                                  std::uint64_t slot,
                                                                                  DeathStepContext& context);

}  // namespace zk::engine
