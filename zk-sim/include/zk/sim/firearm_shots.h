// Firearm shots and the airborne deployment of a placed explosive.
//
// A hand-held firearm fires one or more instant shots along the tumbet's aim: every shot draws its
// spread and damage, finds the nearest admitted body on its line, optionally stops at the terrain,
// and hands the hit to the engine's firearm world. The airborne deployment is the throw by which a
// tumbet in mid-air releases a pending mine or stick of dynamite.
//
// Both operations reach the engine through narrow host interfaces (the engine implements them over
// its own records). Both are all-or-nothing: they open a mark on their host, keep a copy of every
// record they write themselves, and on any failure roll the host back and put their copies back,
// so that a refused shot or deployment leaves no trace.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/trig.h"

namespace zk::sim {

struct EffectSpriteRequest;
struct EngineRandomSet;

// ---------------------------------------------------------------------------------------------
// Firearm shots

// The hit mask bit that stops a shot at the terrain; bits 18, 21 and 22 never name a category.
inline constexpr std::uint32_t kFirearmTerrainBit = 18;
// A body must lie more than this many pixels along the shot to count.
inline constexpr std::int32_t kFirearmMinimumReach = 10;
// How far (pixels) from the line a body is still hit: the narrow band for category 13, the wide
// band for every other category.
inline constexpr std::int32_t kFirearmNarrowBand = 8;
inline constexpr std::int32_t kFirearmWideBand = 16;
inline constexpr std::uint32_t kNarrowBandCategory = 13;

// The journal identities a firearm visits: actor slots, then the registry bodies (ids 48..559 are
// registry entries 0..511, ids 560..608 name nothing, ids from 609 are the entries from 512 on).
inline constexpr std::uint32_t kFirstRegistryId = 48;
inline constexpr std::uint32_t kFirstUnnamedId = 560;
inline constexpr std::uint32_t kFirstFurtherId = 609;
inline constexpr std::uint32_t kLowRegistryEntries = 512;

// The firearm kinds of the weapon table.
inline constexpr std::int32_t kFirearmKindFirst = 9;
inline constexpr std::int32_t kFirearmKindLast = 12;
// The request kind every firearm appends to its shooter's slot.
inline constexpr std::uint32_t kFirearmRequestKind = 9;

// The text of a vacant shooter slot (the engine reports it as its `Invalid` error).
inline constexpr std::string_view kFirearmVacantSlot = "match actor slot";

// One weapon's firearm words.
struct FirearmConfig {
  std::int32_t jitter_degrees = 0;  // aim jitter
  std::int32_t shots = 0;           // shots per use; none below 1
  std::int32_t spread_degrees = 0;  // spread of each shot
  std::uint32_t hit_mask = 0;       // bit n admits category n; bit 18 stops at terrain
  std::int32_t power = 0;           // knock-back power
  std::int32_t damage = 0;
  std::int32_t variation = 0;  // damage variation in percent
  std::int32_t record_word = 0;
  std::int32_t range = 0;  // pixels
  friend bool operator==(const FirearmConfig&, const FirearmConfig&) = default;
};

// The shooter.
struct FirearmShotState {
  std::uint32_t actor = 0;    // its slot number
  std::uint32_t aim = 0;      // 0 straight down, 32,768 sideways, 65,536 straight up
  std::int32_t facing = 1;    // its sign mirrors the aim
  std::int32_t muzzle_x = 0;  // 16.16
  std::int32_t muzzle_y = 0;
  std::int32_t knock_scale = 0;
  std::int32_t knock_divisor = 1;  // never 0 (a broken invariant)
  friend bool operator==(const FirearmShotState&, const FirearmShotState&) = default;
};

struct FirearmShotResult {
  bool applied = false;       // any shot applied
  std::int32_t distance = 0;  // the last applied shot's distance (pixels)
  std::int32_t fired = 0;     // shots fired
  std::int32_t applied_count = 0;
  friend bool operator==(const FirearmShotResult&, const FirearmShotResult&) = default;
};

// What one applied shot hands to the engine's firearm world.
struct FirearmShotRecord {
  std::uint32_t shooter = 0;
  FixedPair impact{};       // 16.16
  FixedPair knock_back{};   // 16.16
  std::int32_t radius = 0;  // 16.16
  std::int32_t damage = 0;
  std::int32_t record_word = 0;
  std::int32_t power = 0;
  friend bool operator==(const FirearmShotRecord&, const FirearmShotRecord&) = default;
};

// Why a shot was refused. The first two causes are the engine step errors (the engine reports
// VacantSlot as `Invalid` "match actor slot" and RequestCapacity as `ActorSlot` wrapping the
// movement request capacity error); Text carries an engine part's text unchanged.
struct FirearmError {
  enum class Cause : std::uint8_t { VacantSlot, RequestCapacity, Text };
  Cause cause = Cause::Text;
  std::uint64_t slot = 0;                 // VacantSlot, RequestCapacity
  std::optional<base::TextError> text{};  // Text

  [[nodiscard]] static FirearmError vacant_slot(std::uint64_t slot) noexcept;
  [[nodiscard]] static FirearmError request_capacity(std::uint64_t slot) noexcept;
  [[nodiscard]] static FirearmError of_text(base::TextError text) noexcept;
  // RequestCapacity: the actor failure the engine wraps (the request capacity error as a walking
  // service failure, as every engine step reports a full request list).
  [[nodiscard]] static PreparedMovementError capacity_failure() noexcept;
  // The texts the engine's step error gives for the first two causes; Text as it came.
  [[nodiscard]] std::string message() const;
  friend bool operator==(const FirearmError&, const FirearmError&) = default;
};

// A body as a shot sees it: its position (16.16) and its category. Bodies that are vacant or have
// their skip byte set are not handed out at all.
struct FirearmBody {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t category = 0;
  friend bool operator==(const FirearmBody&, const FirearmBody&) = default;
};

// The category of a registry body from its kind: 13 for kinds -1 and 0, 20 for 1, 14 for 2, 23 for
// 3; none for any other kind (such a body is never hit).
[[nodiscard]] std::optional<std::uint32_t> registry_body_category(std::int32_t kind) noexcept;

// The engine parts a firearm reaches. mark() opens a point that rollback() returns every engine
// record the host changed to (the slot table, the journal, the registry, the sprite lists, the
// world's bodies); marks nest.
class FirearmHost {
 public:
  virtual ~FirearmHost() = default;
  [[nodiscard]] virtual std::uint64_t mark() = 0;
  virtual void rollback(std::uint64_t mark) = 0;
  // Re-runs the shooter's prepared movement against the staged terrain.
  [[nodiscard]] virtual std::expected<void, base::TextError> rerun_prepared_movement(std::uint32_t slot) = 0;
  // An occupied, not skipped actor slot with its category word.
  [[nodiscard]] virtual std::optional<FirearmBody> actor_body(std::uint32_t slot) const = 0;
  // The number of registry entries, and a live, not skipped registry entry with its kind.
  [[nodiscard]] virtual std::uint32_t registry_entries() const = 0;
  struct RegistryBody {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t kind = 0;
  };
  [[nodiscard]] virtual std::optional<RegistryBody> registry_body(std::uint32_t entry) const = 0;
  // A pixel of the current terrain (whole pixels); true when set.
  [[nodiscard]] virtual std::expected<bool, base::TextError> terrain_pixel(std::int32_t x,
                                                                           std::int32_t y) = 0;
  // Queues a falling effect sprite.
  [[nodiscard]] virtual std::expected<void, base::TextError> queue_falling_sprite(
      const EffectSpriteRequest& request) = 0;
  // Applies one shot at its impact point and flushes the actor requests.
  [[nodiscard]] virtual std::expected<void, base::TextError> apply_firearm_shot(
      const FirearmShotRecord& shot) = 0;
};

// The engine records a firearm writes itself and the words it reads. The shooter's fired and use
// flags live in the engine's per-slot tables; the caller points at the shooter's entries.
struct FirearmEngine {
  ActorSlotArray* slots = nullptr;
  EngineRandomSet* random = nullptr;
  FirearmHost* host = nullptr;
  std::int32_t* after_shot_timer_ms = nullptr;
  std::uint8_t* fired_flag = nullptr;     // the shooter's
  std::uint8_t* use_flag = nullptr;       // the shooter's "request made this use" flag (kinds 11, 12)
  std::int32_t weapon_after_shot_ms = 0;  // the weapon's value; negative clears the timer
  std::int32_t after_shot_seconds = 0;    // the match setting
  std::int32_t gravity = 0;               // 16.16 per tick per tick
};

// Fires one use of a firearm of kind 9..12 (any other kind is a broken invariant). Every shot that
// reached a body or the terrain is handed to the host; a failure leaves every record as it was.
[[nodiscard]] std::expected<FirearmShotResult, FirearmError> fire_firearm(const FirearmConfig& config,
                                                                          const FirearmShotState& shot,
                                                                          FirearmEngine& engine,
                                                                          std::int32_t kind);

// ---------------------------------------------------------------------------------------------
// Airborne deployment

// The slot's placed-explosive state and per-slot words.
struct PlacedActorState {
  std::uint32_t first_active = 0;
  std::uint32_t second_active = 0;
  std::uint32_t phase = 0;     // 2, or 1 for a placed profile of kind byte 2
  std::uint32_t targeted = 0;  // 2 for a placed profile of kind byte 2, else 0
  std::uint32_t target_source = 0;
  std::uint32_t first_record_word = 0;
  std::int32_t speed = 0;  // 16.16
  std::uint32_t step = 0;
  std::uint32_t launched = 0;
  std::uint32_t target_word = 0;

  // Both active words set and phase 2.
  [[nodiscard]] bool pending() const noexcept {
    return first_active != 0 && second_active != 0 && phase == 2;
  }
  friend bool operator==(const PlacedActorState&, const PlacedActorState&) = default;
};

struct PlacedDeploymentRecord {
  FixedPair position{};
  std::int32_t sign = 1;  // launch to the right when non-negative
  std::array<std::uint32_t, 2> owners{};
  FixedPair target{};  // zero when the slot has none
  std::uint32_t context = 0;
  std::uint8_t fuse_index = 0;      // 0..4 for 1..5 seconds
  std::uint8_t countdown_kind = 0;  // 0: 30 ticks, 1: 60
  std::uint32_t mode = 0;           // the caller's mode, the deployment class
  friend bool operator==(const PlacedDeploymentRecord&, const PlacedDeploymentRecord&) = default;
};

struct PlacedLaunchRecord {
  FixedPair velocity{};
  FixedPair position{};
  std::array<std::uint32_t, 2> owners{};
  FixedPair target{};
  std::uint32_t context = 0;
  std::int32_t countdown = 0;  // ticks
  std::int32_t fuse_ms = 0;
  friend bool operator==(const PlacedLaunchRecord&, const PlacedLaunchRecord&) = default;
};

// The placed-actor host of the engine. mark()/rollback() as for FirearmHost.
class PlacedActorHost {
 public:
  virtual ~PlacedActorHost() = default;
  [[nodiscard]] virtual std::uint64_t mark() = 0;
  virtual void rollback(std::uint64_t mark) = 0;
  [[nodiscard]] virtual std::expected<PlacedActorState, base::TextError> placed_actor_state(
      std::uint32_t slot) = 0;
  // Writes the per-slot words of the state back (first record word, speed, step, launched flag,
  // target word).
  virtual void store_placed_words(std::uint32_t slot, const PlacedActorState& state) = 0;
  [[nodiscard]] virtual std::expected<PlacedDeploymentRecord, base::TextError> placed_deployment_record(
      std::uint32_t slot, std::uint32_t mode) = 0;
  [[nodiscard]] virtual std::expected<void, base::TextError> launch_placed_explosive(
      std::uint32_t slot, const PlacedLaunchRecord& launch) = 0;
  [[nodiscard]] virtual std::expected<void, base::TextError> finish_placed_deployment(
      std::uint32_t slot, std::uint32_t first_active, std::uint32_t target_word) = 0;
  // Detaches the actor from its holder with the given code.
  [[nodiscard]] virtual std::expected<void, base::TextError> detach_actor_slot(std::uint32_t slot,
                                                                               std::uint32_t code) = 0;
};

// The release speeds: the slow drop of mode 1 (0.05) and the throw's 24-fold scale.
inline constexpr std::int32_t kSlowDeploymentSpeed = 3276;
inline constexpr std::int32_t kDeploymentVelocityScale = 24;
inline constexpr BinaryAngle kDeployRightAngle = 26214;
inline constexpr BinaryAngle kDeployLeftAngle = 39322;

// Releases the slot's pending placed explosive in mid-air; false (and nothing changed) when none
// is pending, true when it was released. A failure leaves every record as it was.
[[nodiscard]] std::expected<bool, base::TextError> airborne_deployment(PlacedActorHost& host,
                                                                       std::uint32_t slot, std::int32_t power,
                                                                       std::uint32_t mode);

}  // namespace zk::sim
