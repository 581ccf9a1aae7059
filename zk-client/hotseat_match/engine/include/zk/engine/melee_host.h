// The engine services the melee weapons are built from: switching a melee actor to a movement mode
// (with the drowning path and the return to idle after digging), binding its pose sprite, reading
// its state, moving it, stamping the Fire Punch tunnel into the terrain change log, throwing sparks,
// queueing effect sounds, exploding at a point and removing an actor that died by its own weapon.
//
// Every service works on the parts of the tick world that MeleeWorld lends it and reports a failure
// as a display text. Services that take a slot require 0..47 and an occupied slot, else the slot
// error's display text ("movement session: invalid match actor slot"). A failing service leaves the
// slot as it was before the failing write: slot changes are made on a copy or under a mark of the
// actor table and kept only on success.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/engine/projectile_record.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/bit_plane.h"
#include "zk/sim/movement_mode.h"
#include "zk/sim/trig.h"

namespace zk::sim {
struct EngineRandomSet;
struct EffectSpriteList;
struct EffectSpriteRequest;
struct TurnRecord;
}  // namespace zk::sim
namespace zk::terrain_source {
class TerrainSource;
}  // namespace zk::terrain_source
namespace zk::weapons {
struct ConfiguredWeapon;
}  // namespace zk::weapons

namespace zk::engine {

class GirderStamper;
class MeleeHitReceiver;
class TerrainChangeLog;
class ZorudiVadoLauncher;
struct ActorTable;
struct EngineInventory;
struct ExitContext;
struct ExplosionContext;
struct ModeContext;
struct RequestJournal;
struct TurnControlWords;

// ---------------------------------------------------------------------------------------------
// Texts and constants. The drowning texts are the drowning step's (kDrowningRosterHealthText,
// kDrownProviderMissingText), the stamp budget the terrain tools' (sim::kTerrainStampLimit,
// sim::kTerrainStampBudget) and the refused sound kind's label the slot table's (kEffectSoundRefusal).

inline constexpr std::string_view kMeleeTerminalRosterHealth = "The terminal actor has no admitted roster health.";
inline constexpr std::string_view kMeleeTaskSource = "The melee task has no admitted source identity.";
inline constexpr std::string_view kMeleeEffectKindUnsupported = "The melee effect kind is unsupported.";
inline constexpr std::string_view kMeleeViewHealthOwner = "The melee actor has no bound health owner.";
// The invalid labels the host's movement-layer failures carry.
inline constexpr std::string_view kMeleeDetachedBudgetLabel = "match detached request budget";
inline constexpr std::string_view kDiggingIdleMetadataLabel = "digging idle metadata";

// The sound kind an effect sound may not have.
inline constexpr std::uint32_t kMeleeRefusedSoundKind = 4;
// The request code of an effect sound.
inline constexpr std::uint32_t kMeleeEffectSoundCode = 12;
// Sprites of the spark particles and of the digging idle poses.
inline constexpr std::uint32_t kMeleeSparkSprite = 505;
inline constexpr std::uint32_t kGirderPoseSprite = 94;
inline constexpr std::uint32_t kGirderIdleSprite = 97;
inline constexpr std::uint32_t kDrillPoseSprite = 144;
inline constexpr std::uint32_t kDrillAlternatePoseSprite = 147;
inline constexpr std::uint32_t kDrillIdleSprite = 148;
// The sprite resolved at the actor's aim (besides every sprite of mode 103).
inline constexpr std::uint32_t kMeleeAimedSprite = 157;

// ---------------------------------------------------------------------------------------------
// Records.

// The engine's current melee task source: a task (the Zorudi Vado's fireball) that queues sounds
// and particles for the actor that launched it. `id` is the task's source id (48 or more), `owner`
// the slot of its actor.
struct MeleeTaskSource {
  std::uint8_t admitted = 0;
  std::uint64_t id = 0;
  std::uint64_t owner = 0;
  friend bool operator==(const MeleeTaskSource&, const MeleeTaskSource&) = default;
};

// The three terrain masks of the melee weapons (index 0 the Fire Punch, 1 the Kamikaze's straight
// tunnel, 2 its diagonal tunnel), each placed with its hotspot offset.
using MeleeTerrainMasks = std::array<sim::BodyMask, 3>;

// What a melee actor looks like to the melee steps.
struct MeleeActorView {
  std::int32_t x = 0;  // 16.16
  std::int32_t y = 0;
  std::int32_t vx = 0;  // 16.16 per tick
  std::int32_t vy = 0;
  std::int32_t facing = 1;
  std::int32_t aim = 0;  // shooting[N].aim, 0 ..= 65,536
  std::uint32_t pose_sprite = 0;
  std::int32_t pending_damage = 0;
  bool moving = false;  // a velocity word or one of the three further motion words is non-zero
  friend bool operator==(const MeleeActorView&, const MeleeActorView&) = default;
};

// The parts of the tick world the melee code reads and changes. The weapons are the
// configuration's descriptor list (an actor's selected weapon indexes it). `modes` lends the match
// sprites and the idle poses, `exit` finishes a torch exit before a mode switch (its slots must be
// the actor table's), `explosion` is the context of explode_at_point, `hits` applies a hit to the
// entity it names and `fireballs` launches the Zorudi Vado's fireball. `rules_flags` is the match
// rules flags byte (bit 1: the Kamikaze contacts nothing and goes off with power 100), `water_level`
// the actor table's water row in whole pixels, `masks` the match resources' melee terrain masks.
struct MeleeWorld {
  std::span<const weapons::ConfiguredWeapon> weapons{};
  EngineInventory* inventory = nullptr;
  sim::TurnRecord* turn = nullptr;
  TurnControlWords* turn_words = nullptr;
  RequestJournal* journal = nullptr;
  ActorTable* actors = nullptr;
  sim::EngineRandomSet* random = nullptr;
  sim::EffectSpriteList* sprites = nullptr;
  ModeContext* modes = nullptr;
  ExitContext* exit = nullptr;
  const terrain_source::TerrainSource* terrain = nullptr;
  TerrainChangeLog* changes = nullptr;
  const GirderStamper* girders = nullptr;
  ExplosionContext* explosion = nullptr;
  ProjectileTable* projectiles = nullptr;
  GraveTable* graves = nullptr;
  MeleeHitReceiver* hits = nullptr;
  ZorudiVadoLauncher* fireballs = nullptr;
  std::optional<sim::ProviderEntry> drown_provider{};  // the prepared Water provider
  const MeleeTerrainMasks* masks = nullptr;            // none: the masks are unavailable
  MeleeTaskSource task_source{};
  std::uint8_t* kamikaze_started = nullptr;  // context.kamikaze_started
  std::uint8_t rules_flags = 0;
  std::int32_t water_level = 0;
  // The match configuration's border byte (a Kamikaze launch keeps the tumbet inside the borders)
  // and each team's sound byte, which a detached effect sound carries (entry t - 1 for team t).
  bool borders = false;
  std::array<std::uint8_t, 6> team_sounds{};
  // Each actor's chosen world target (16.16; `controls.target`), none while unset; an empty span
  // sets none for every actor.
  std::span<const std::optional<sim::FixedPair>> targets{};
};

// ---------------------------------------------------------------------------------------------
// Services.

// Flushes, switches the actor to `mode` (mode 131 takes its remaining health and starts the Water
// provider; mode 101 returns to idle, after digging through the tool's idle entry), flushes again.
[[nodiscard]] std::expected<void, base::TextError> switch_melee_actor_mode(MeleeWorld& world,
                                                                           std::uint64_t slot,
                                                                           sim::MovementMode mode);

// Switches the mode unless the actor is in it already, then binds `sprite` (0: none) as its pose,
// with a metadata request first when `metadata` is set.
[[nodiscard]] std::expected<void, base::TextError> set_melee_actor_mode(MeleeWorld& world, std::uint64_t slot,
                                                                        sim::MovementMode mode,
                                                                        std::uint32_t sprite, bool metadata);

[[nodiscard]] std::expected<MeleeActorView, base::TextError> melee_actor_view(const MeleeWorld& world,
                                                                              std::uint64_t slot);

[[nodiscard]] std::expected<void, base::TextError> set_actor_velocity(MeleeWorld& world, std::uint64_t slot,
                                                                      sim::FixedPair velocity);

// Zeroes the slot's first further motion word.
[[nodiscard]] std::expected<void, base::TextError> clear_actor_motion_word(MeleeWorld& world,
                                                                           std::uint64_t slot);

// While the actor rises, logs the Fire Punch stamp {mask 0, crater count, floor(x),
// ((y + vy) >> 16) - 2}.
[[nodiscard]] std::expected<void, base::TextError> stamp_fire_punch_tunnel(MeleeWorld& world,
                                                                           std::uint64_t slot);

// Appends a melee stamp {mask index x 256, crater count, x, y} to the change log, under its budget.
[[nodiscard]] std::expected<void, base::TextError> append_melee_stamp(TerrainChangeLog& changes,
                                                                      std::uint32_t mask, std::int32_t x,
                                                                      std::int32_t y);

// Four EffectRandom draws make a spark of sprite 505 near the point (within +-2 px when large,
// 0..4 px right and below when small).
[[nodiscard]] std::expected<void, base::TextError> emit_melee_spark(MeleeWorld& world, std::uint64_t source,
                                                                    sim::FixedPair position, bool large);

[[nodiscard]] std::expected<void, base::TextError> queue_melee_particle(MeleeWorld& world,
                                                                        std::uint64_t source,
                                                                        const sim::EffectSpriteRequest& particle);

// An effect sound for the source's actor (a request of its own), or, when that slot is vacant, a
// detached request under the team's sound byte.
[[nodiscard]] std::expected<void, base::TextError> queue_melee_effect_sound(MeleeWorld& world,
                                                                            std::uint64_t source,
                                                                            std::uint32_t sound,
                                                                            std::uint32_t kind);

[[nodiscard]] std::expected<void, base::TextError> check_melee_source(bool admitted, std::uint64_t id,
                                                                      std::uint64_t expected);

// explode_at_point with {position, power, knock 100}.
[[nodiscard]] std::expected<void, base::TextError> explode_melee_at(MeleeWorld& world, sim::FixedPair position,
                                                                    std::int32_t power);

// Kills and removes the actor: its health, one EngineRandom step, mode 132, the release of its
// identity, the vacant slot, the pending ammunition, its weapon records reset and, for the turn's
// own tumbet during the turn or its retreat, the turn over.
[[nodiscard]] std::expected<void, base::TextError> terminate_melee_actor(MeleeWorld& world, std::uint64_t slot);

// The tool's idle entry with `sprite` (0: none; else 97 or 148, resolved with a positive frame
// count) bound; the slot changes only on success.
[[nodiscard]] std::expected<void, base::TextError> digging_idle_provider(MeleeWorld& world, std::uint64_t slot,
                                                                         std::uint32_t sprite);

// finish_slot_exit_mode against the terrain with its recorded changes.
[[nodiscard]] std::expected<void, base::TextError> finish_exit_mode_on_terrain(MeleeWorld& world,
                                                                               std::uint64_t slot);

}  // namespace zk::engine
