// Three small operations that the weapon and world-object code call when something explodes or is
// drawn: the fixed sequence of an explosion at a point (its fire children, its blast on the
// creatures and the terrain, its blast on the world objects), the explosion root of a placed
// explosive that sits in an actor slot, and the sprite and frame a placed explosive is drawn with.
// The heavy work belongs to the weapon layer; these operations fix its order, inputs and refusals.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/sim/trig.h"

namespace zk::terrain_source {
class TerrainSource;
}  // namespace zk::terrain_source

namespace zk::engine {

struct ActorTable;
struct ProjectileRecord;
class ProjectileTable;
struct RequestJournal;

// ---------------------------------------------------------------------------------------------
// Explosion at a point.

// The 20-byte notice the blast steps read: the position, the two blast words (the power, which is
// the divisor of a percentage blast, and the knock percentage) and the percentage flag.
struct ExplosionNotice {
  std::int32_t x = 0;  // 16.16
  std::int32_t y = 0;
  std::int32_t power = 0;
  std::int32_t knock = 0;
  std::uint8_t percentage = 0;
  friend bool operator==(const ExplosionNotice&, const ExplosionNotice&) = default;
};

// The child profile pair an explosion at a point hands to the fire children.
struct FireChildProfile {
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  friend bool operator==(const FireChildProfile&, const FireChildProfile&) = default;
};
inline constexpr FireChildProfile kExplosionChildProfile{4, 1};

struct ExplosionContext;

// The weapon layer's explosion steps. Each works on the parts the context lends and fails with an
// owned display text.
class ExplosionServices {
 public:
  virtual ~ExplosionServices() = default;
  // The fire children of the explosion (sparks, debris, terrain burst, scene tasks).
  [[nodiscard]] virtual std::expected<void, base::TextError> construct_fire_children(
      ExplosionContext& context, const ExplosionNotice& notice, FireChildProfile profile) = 0;
  // The blast on the actors, the graves and the terrain, read from `plane`.
  [[nodiscard]] virtual std::expected<void, base::TextError> apply_blast(
      ExplosionContext& context, const ExplosionNotice& notice, std::span<const std::uint8_t> plane) = 0;
  // The blast on every occupied world object but the excluded one, setting the percentage bands in
  // `blast_marks`.
  [[nodiscard]] virtual std::expected<void, base::TextError> blast_world_objects(
      ProjectileTable& world_objects, const ExplosionNotice& notice, bool exclude,
      std::uint64_t exclude_serial, std::uint8_t& blast_marks) = 0;
};

// What an explosion works on: the world-object list, the match terrain, the tick's changed-terrain
// copy when it has one, the journal, and the services with the further records they hold.
struct ExplosionContext {
  ProjectileTable* world_objects = nullptr;
  const terrain_source::TerrainSource* terrain = nullptr;
  std::optional<std::span<const std::uint8_t>> changed_terrain{};
  RequestJournal* journal = nullptr;
  ExplosionServices* services = nullptr;
};

// The fire children, then the blast on the changed terrain (or the source's own plane), then the
// blast on the world objects, leaving out the object with `exclude_serial` when `exclude` is set.
// The first failure is returned; what the earlier steps did stays in the caller's working copy.
[[nodiscard]] std::expected<void, base::TextError> explode_at_point(ExplosionContext& context,
                                                                    const ExplosionNotice& notice,
                                                                    bool exclude,
                                                                    std::uint64_t exclude_serial);

// ---------------------------------------------------------------------------------------------
// Explosion roots of placed explosives.

// The launch record of a placed explosive's root.
struct PlacedRootParameters {
  sim::FixedPair position{};
  sim::FixedPair velocity{};
  sim::FixedPair target{};
  std::uint32_t team_identity = 0;
  std::uint32_t member_identity = 0;
  std::uint32_t bounce = 0;
  std::uint32_t fuse = 0;  // milliseconds
  friend bool operator==(const PlacedRootParameters&, const PlacedRootParameters&) = default;
};

inline constexpr std::string_view kPlacedPetrolRootRefusal = "A placed explosive cannot emit a Petrol root.";

// The weapon layer's constructor of the explosion root that the actor in a slot releases; it
// refuses with `refusal` a root it may not build. The root context is the implementation's.
class ExplosionRootEmitter {
 public:
  virtual ~ExplosionRootEmitter() = default;
  [[nodiscard]] virtual std::expected<void, base::TextError> emit_actor_explosion_root(
      ActorTable& actors, std::uint64_t slot, std::uint32_t team, std::uint32_t member,
      const PlacedRootParameters& parameters, std::string_view refusal) = 0;
};

// Emits the root of the placed explosive in slot n with the slot's team and member numbers. A slot
// of 48 or more or a vacant slot fails with the slot error's display text before anything is built.
[[nodiscard]] std::expected<void, base::TextError> emit_placed_explosive_root(
    ExplosionRootEmitter& emitter, ActorTable& actors, std::uint64_t slot,
    const PlacedRootParameters& parameters);

// ---------------------------------------------------------------------------------------------
// The draw profile of a placed explosive.

// What the draw profile reads of the placed object.
struct PlacedObjectRecord {
  std::uint32_t kind = 0;
  std::int32_t fuse = 0;  // milliseconds
  std::uint8_t state = 0;
  std::uint8_t profile = 0;
  friend bool operator==(const PlacedObjectRecord&, const PlacedObjectRecord&) = default;
};

// What it reads of the draw: two activity words, the frame and elapsed words and the position.
struct PlacedDrawContext {
  std::uint32_t first_activity = 0;
  std::uint32_t second_activity = 0;
  std::uint32_t frame = 0;
  std::int32_t elapsed = 0;  // milliseconds
  sim::FixedPair position{};
  friend bool operator==(const PlacedDrawContext&, const PlacedDrawContext&) = default;
};

// What it reads of the holder of a held object.
struct PlacedHolderRecord {
  std::uint32_t activity = 0;
  std::int32_t clock = 0;  // milliseconds
  friend bool operator==(const PlacedHolderRecord&, const PlacedHolderRecord&) = default;
};

struct PlacedDrawRecord {
  std::uint32_t flags = 0;
  sim::FixedPair position{};
  std::uint32_t zero = 0;
  std::uint32_t sprite = 0;  // a number of the match sprite table
  std::uint32_t frame = 0;   // 0 to 65,535
  friend bool operator==(const PlacedDrawRecord&, const PlacedDrawRecord&) = default;
};

// The sprites of a placed explosive: held (blinking between the first two), held while active,
// standing armed, standing armed while active, burning its fuse, burning while active.
inline constexpr std::uint32_t kPlacedHeldBlinkSprite = 469;
inline constexpr std::uint32_t kPlacedHeldSprite = 470;
inline constexpr std::uint32_t kPlacedHeldActiveBlinkSprite = 543;
inline constexpr std::uint32_t kPlacedHeldActiveSprite = 544;
inline constexpr std::uint32_t kPlacedArmedSprite = 483;
inline constexpr std::uint32_t kPlacedArmedActiveSprite = 555;
inline constexpr std::uint32_t kPlacedFuseSprite = 494;
inline constexpr std::uint32_t kPlacedFuseActiveSprite = 566;

inline constexpr std::string_view kPlacedFuseDivisionUnavailable =
    "The placed progress phase has an unavailable signed fuse division.";
inline constexpr std::string_view kPlacedDrawPairingUnsupported =
    "The committed placed draw profile/state pairing is unsupported.";

// The sprite and frame of a placed explosive: a held object (holder present) blinks while its holder
// is active, a free object shows its armed sprite or the progress of its fuse (the object's fuse, or
// `fallback_fuse` when that is 0). `comfort_switch` is the display comfort switch (0 or 1) the front
// end sets for the frame; it replaces the blink's dark sprite by the light one.
[[nodiscard]] std::expected<PlacedDrawRecord, base::TextError> placed_draw_profile(
    const PlacedObjectRecord& object, const PlacedDrawContext& draw,
    const std::optional<PlacedHolderRecord>& holder, std::int32_t fallback_fuse, std::uint32_t base_flags,
    std::uint8_t comfort_switch);

}  // namespace zk::engine
