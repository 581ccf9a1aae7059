// The bodies of the engine's projectile table and its graves, and the entity ids that name them.
//
// Everything that flies or rolls in a match apart from the tumbets is one ProjectileRecord:
// launched projectiles and their fragments, mines, animals, crates, oil drums and other world
// objects, flames, sparks, debris, strike carriers and their payloads. A record starts with the
// simulation's PhysicalBody, the physics every such body shares; the parts that only one kind of
// body carries follow it, each behind its own tag. The graves of dead tumbets are a table of their
// own, one per actor slot.
//
// The first word of a record (the tag of its ricochet option) doubles as the record's occupancy:
// 2 marks the whole slot vacant whatever its other words hold.
//
// Entity ids: tumbets are 0..47; projectile index i is i + 48 below 512 and i + 97 from 512 on
// (48..559 and 609..63,860); grave k is 560 + k (560..607); 608 names the terrain in contact
// reports and no record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "zk/sim/launched_body.h"

namespace zk::engine {

// The most records the projectile table holds (indexes 0..63,763).
inline constexpr std::size_t kProjectileTableCapacity = 63'764;
// The number of records the engine's list is created with before the first world objects are
// placed, each of them vacant.
inline constexpr std::size_t kInitialProjectileRecords = 512;
inline constexpr std::size_t kGraveRecords = 48;

// The first word of a vacant record or grave.
inline constexpr std::uint32_t kVacantRecordTag = 2;
// The ricochet option's tag when the body may ricochet (0: it may not).
inline constexpr std::uint32_t kRicochetPresent = 1;
// Tag bytes of the optional parts hold this value when the part is absent.
inline constexpr std::uint8_t kAbsentPartTag = 2;

// `world.present` values: the world-object kind of a record.
enum class WorldKind : std::int32_t {
  kNone = -1,      // not a world object
  kUnnamed = 0,    // stepped like kAnonymous
  kAnonymous = 1,  // an anonymous world projectile
  kCrate = 2,
  kOilDrum = 3,
};

inline constexpr std::uint16_t kFirstProjectileEntity = 48;
inline constexpr std::size_t kLowProjectileIndexes = 512;
inline constexpr std::uint16_t kFirstHighProjectileEntity = 609;
inline constexpr std::uint16_t kFirstGraveEntity = 560;
inline constexpr std::uint16_t kTerrainEntity = 608;
inline constexpr std::uint16_t kLastEntity = 63'860;

// The entity id of projectile index `index` (which must be below kProjectileTableCapacity).
[[nodiscard]] constexpr std::uint16_t projectile_entity_id(std::size_t index) noexcept {
  return static_cast<std::uint16_t>(index < kLowProjectileIndexes ? index + 48 : index + 97);
}
// The entity id of grave `grave` (0..47).
[[nodiscard]] constexpr std::uint16_t grave_entity_id(std::size_t grave) noexcept {
  return static_cast<std::uint16_t>(kFirstGraveEntity + grave);
}

// What an entity id names.
struct EntityTarget {
  enum class Kind : std::uint8_t { kTumbet, kProjectile, kGrave, kTerrain };
  Kind kind = Kind::kTumbet;
  // The actor slot, projectile index or grave number; 0 for the terrain.
  std::size_t index = 0;
  friend bool operator==(const EntityTarget&, const EntityTarget&) = default;
};

// The record an entity id names; none for an id above 63,860.
[[nodiscard]] std::optional<EntityTarget> entity_target(std::uint32_t entity) noexcept;

// The optional parts of a record. Each kind's own step owns the rest of its part; the tags here are
// what the shared steps look at to tell the kinds apart.
struct WorldPart {
  std::int32_t present = static_cast<std::int32_t>(WorldKind::kNone);
  // A crate's contents (0 health, negative utility, positive the weapon number) and the
  // ammunition a weapon crate adds.
  std::int32_t contents = 0;
  std::int32_t amount = 0;
  // The world event of a crate or an oil drum (its tag: 2 none, else present) and its state words
  // beside `crate_state` and `crate_swing`: the settle counter of a waiting crate (16.16 seconds),
  // the bubble phase in water (16.16), and an oil drum's oil event (non-zero: its receiver runs).
  std::uint8_t event = kAbsentPartTag;
  std::int32_t settle = 0;
  std::int32_t bubble_phase = 0;
  std::uint8_t oil_event = 0;
  friend bool operator==(const WorldPart&, const WorldPart&) = default;
};
struct AnimalPart {
  std::uint8_t present = kAbsentPartTag;
  // The walking state the contact rule reads and keeps: the facing (-1 or +1), the tally of contact
  // speeds, and the walk tag (kAbsentPartTag: the animal does not walk and goes off at any contact).
  std::int32_t facing = 1;
  std::int32_t contact_tally = 0;  // 16.16
  std::uint8_t walk = kAbsentPartTag;
  // The animal event the animal step runs (`present` is its tag: 0 until the second timer's cue
  // has played, then 1): the heading while flying (its sign gives the facing after a landing), the
  // tick of the last jump cue, the trail accumulator and rate, and the event kind (0 walking,
  // 1 flying, 2 landed in water). `facing` above is the event's facing.
  std::int16_t direction = 0;  // BinaryAngle
  std::uint64_t last_jump_cue_tick = 0;
  std::int32_t trail_accumulator = 0;
  std::int32_t trail_rate = 0;
  std::uint8_t kind = 0;
  // The record's sound loop (`animal.loop.present`: non-zero while it plays), its fuse and its
  // second timer (ms).
  std::uint32_t loop_present = 0;
  std::uint32_t loop_cue = 0;  // `animal.loop.cue`: the sound the loop plays
  std::int32_t fuse_ms = 0;
  std::int32_t timer_ms = 0;
  friend bool operator==(const AnimalPart&, const AnimalPart&) = default;
};
// A mine: its profile as placed (the mine step reads `proximity_mask` and `power`), then its live
// state. `present` is the state's tag: 0 live, 1 removed, 2 no mine.
struct MinePart {
  struct Profile {
    std::int32_t radius = 0;  // px
    std::int32_t arming_ms = 0;
    std::uint32_t proximity_mask = 0;  // the contact categories the mine senses
    std::int32_t fuse_ms = 0;
    std::int32_t y_bias = 0;
    std::int32_t impulse = 0;
    std::int32_t power = 0;  // explosion power
    std::int32_t variation = 0;
    friend bool operator==(const Profile&, const Profile&) = default;
  };
  Profile profile{};
  std::int32_t arming_ms = 0;        // arming countdown
  std::int32_t fuse_ms = 0;          // fuse, counting down once triggered
  std::int32_t radius = 0;           // trigger radius, px
  std::int32_t response88 = 0;       // 1 once armed
  std::int32_t triggered = 0;        // the fuse runs
  std::int32_t forced = 0;           // explodes without the dud test
  std::int32_t protected_ = 0;       // never a dud
  std::int32_t dud = 0;              // 1 once it has been a dud
  std::int32_t beep = 0;             // the beep count
  std::int32_t water_phase = 0;      // bubble phase, 16.16
  std::int32_t water_collision = 0;  // 1 once it has entered water
  std::int32_t contact = 0;          // the splash flag
  std::uint8_t present = kAbsentPartTag;
  friend bool operator==(const MinePart&, const MinePart&) = default;
};
struct PresentWord {
  std::uint32_t present = 0;  // non-zero: the part is there
  friend bool operator==(const PresentWord&, const PresentWord&) = default;
};
// Who called a strike from the air and where it goes, as the launchers build it; a strike carrier
// keeps a copy and hands it on to every payload it drops.
struct StrikeTarget {
  std::uint32_t owner_team = 0;    // 1..6
  std::uint32_t owner_member = 0;  // 1..8
  std::array<std::int32_t, 2> owner_position{};
  std::int32_t direction = 0;  // 16.16: +1.0 flies left to right, -1.0 right to left
  std::uint32_t zero_first = 0;
  std::int32_t target_x = 0;  // 16.16
  std::int32_t target_y = 0;  // 16.16
  std::uint32_t zero_second = 0;
  std::uint32_t bounce = 0;  // 30 (low) or 60 (high)
  std::uint32_t fuse = 0;    // milliseconds, 0 = none
  friend bool operator==(const StrikeTarget&, const StrikeTarget&) = default;
};

struct StrikeParts {
  struct Carrier {
    std::int32_t phase = 0;  // 16.16 animation phase, 0.25 more per tick
    std::int32_t x = 0;      // 16.16 carrier position
    std::int32_t y = 0;
    // 16.16: the horizontal distance from the target at which the carrier starts to drop.
    std::int32_t lead = 0;
    std::int32_t payloads = 0;  // payloads left to drop
    StrikeTarget target{};
    std::uint8_t present = kAbsentPartTag;  // 0 approaching, 1 dropping
    friend bool operator==(const Carrier&, const Carrier&) = default;
  };
  struct Payload {
    std::uint8_t present = 0;  // non-zero: a bomb released by a strike
    friend bool operator==(const Payload&, const Payload&) = default;
  };
  // The animation of a body drawn with a strike sprite: its phase (16.16) and speed word.
  struct Sprite {
    std::uint32_t present = 0;  // 1: present
    std::int32_t phase = 0;
    std::int32_t speed = 0;
    friend bool operator==(const Sprite&, const Sprite&) = default;
  };
  Carrier carrier{};
  Payload payload{};
  Sprite sprite{};
  friend bool operator==(const StrikeParts&, const StrikeParts&) = default;
};
// The part of a constructed weapon projectile: whether it homes (and whether its homing has been set
// up), its homing words from the profile, and what the constructor recorded of it: whether it is its
// weapon's child, the footprint selector it was given (0: none), whether it started clear of the
// terrain and the bodies, and its detonate byte (bit 0: it goes off as soon as it is built).
struct HomingPart {
  std::uint8_t present = 0;
  std::uint8_t initialized = 0;
  std::int32_t kind = 0;
  std::int32_t delay = 0;     // milliseconds before it starts steering
  std::int32_t duration = 0;  // milliseconds it steers
  std::uint8_t child_section = 0;
  std::uint32_t footprint_selector = 0;
  std::uint8_t start_clear = 0;
  std::uint8_t detonate = 0;
  // The steering state of the flight step: the target (16.16), the steered velocity, and the
  // activity word (2 while homing is active, 0 once it has ended). `kind` is the steering mode (1
  // attract, 2 attract and avoid the terrain), `delay` the delay left and `duration` the steering
  // time left.
  std::int32_t target_x = 0;
  std::int32_t target_y = 0;
  std::int32_t steered_vx = 0;
  std::int32_t steered_vy = 0;
  std::int32_t activity = 2;
  friend bool operator==(const HomingPart&, const HomingPart&) = default;
};
struct TrailPart {
  struct Motion {
    std::int32_t rate = 0;      // 16.16
    std::int32_t fraction = 0;  // 16.16, the accumulated share of the next trail child
    friend bool operator==(const Motion&, const Motion&) = default;
  };
  Motion motion{};
  friend bool operator==(const TrailPart&, const TrailPart&) = default;
};

// The Zorudi Vado's fireball: the packet its step moves and reads (positions and speed in 16.16;
// the unnamed words are carried unchanged), behind the part's present word.
struct DragonBallPacket {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t word2 = 0;
  std::uint32_t sound = 0;  // the effect sound of a hit
  std::int32_t word4 = 0;
  std::int32_t damage = 0;
  std::int32_t knock_power = 0;
  std::int32_t knock_angle = 0;  // degrees, 0 = up
  std::array<std::int32_t, 5> words8{};
  std::int32_t speed = 0;  // 6 x speed per tick along the row; the sign is the direction
  std::array<std::int32_t, 6> words14{};
  std::int32_t phase = 0;  // 16.16 animation phase
  std::int32_t remaining_ms = 0;
  friend bool operator==(const DragonBallPacket&, const DragonBallPacket&) = default;
};
struct DragonBallPart {
  std::uint32_t present = 0;  // non-zero: the record is a Zorudi Vado fireball
  DragonBallPacket packet{};
  friend bool operator==(const DragonBallPart&, const DragonBallPart&) = default;
};

// The construction request of a flame: what a new flame is made from and what a splitting flame
// copies into its child.
struct FlameRequest {
  std::int32_t x = 0;  // 16.16
  std::int32_t y = 0;
  std::int32_t vx = 0;
  std::int32_t vy = 0;
  std::int32_t direction = 0;  // -1, 0 or +1: the sideways direction of a split child
  std::array<std::int32_t, 2> construction{8, 1};
  std::int32_t burn_weight = 0;  // the divisor weight of the burn period
  std::int32_t child_delay = 0;  // ms before the flame may split
  std::int32_t generation = 0;   // splits still allowed; also staggers the contact test
  friend bool operator==(const FlameRequest&, const FlameRequest&) = default;
};

// The flame part: the construction request, then the live state of the burning flame.
struct FlamePart {
  struct Live {
    std::int32_t x = 0;  // 16.16, current position
    std::int32_t y = 0;
    std::int32_t vx = 0;  // 16.16 per tick
    std::int32_t vy = 0;
    std::int32_t flicker_x = 0;  // 16.16 drawing offsets, -1.5 .. +1.5 pixels
    std::int32_t flicker_y = 0;
    std::int32_t split_timer = 0;          // ms counted towards child_delay; -1 once split
    std::int32_t size = 0;                 // 16.16, 0 .. 1.0; the flame dies at 0
    std::uint16_t anim_phase = 0;          // advanced by 1507 per tick, wrapping
    std::int32_t decay = 0;                // 16.16 size lost per resting tick (the burn period)
    std::uint32_t smoke_accumulator = 0;   // 16-bit fraction of smoke owed
    std::uint32_t scorch_accumulator = 0;  // 16-bit fraction of scorch marks owed
    std::int32_t contact_cooldown = 0;     // ms until the next contact test
    std::uint8_t owner_byte = 0;           // copied from the fire owner record at construction
    friend bool operator==(const Live&, const Live&) = default;
  };
  std::uint32_t present = 0;  // non-zero: the record is a flame
  FlameRequest request{};
  Live live{};
  friend bool operator==(const FlamePart&, const FlamePart&) = default;
};

// The part of a live fire spark: its own motion (16.16), the first word, its age (16.16, dying at
// 1.0) and age step, its kind, and the damping and lift applied each tick.
struct FireSparkPart {
  std::uint32_t present = 0;  // non-zero: the record is a fire spark
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t vx = 0;
  std::int32_t vy = 0;
  std::uint32_t first_word = 0;
  std::int32_t age = 0;
  std::int32_t age_step = 0;
  std::uint32_t kind = 0;
  std::int32_t damping = 0;  // 0.95
  std::int32_t lift = 0;     // -0.15
  friend bool operator==(const FireSparkPart&, const FireSparkPart&) = default;
};

// The common debris part: a piece of debris that an explosion threw. Its fields after `present`
// are the debris record it was made from, in that record's order (position, velocity, age and age
// step, the smoke owed and the last smoke amount, and its flags); the common
// children step moves it, ages it, lets it smoke and retires it.
struct CommonDebrisPart {
  std::uint32_t present = 0;  // non-zero: the record is a common debris
  std::int32_t x = 0;         // 16.16
  std::int32_t y = 0;
  std::int32_t vx = 0;  // 16.16 per tick
  std::int32_t vy = 0;
  std::int32_t age = 0;       // 16.16; the debris dies when it passes 0xFFFF
  std::int32_t age_step = 0;  // 16.16 per step
  std::int32_t smoke = 0;     // 16.16: the smoke owed, whole units become smoke sparks
  std::int32_t last_smoke = 0;
  std::uint32_t flags = 0;  // 0x251, or 0x40251 for a piece thrown with the other flag
  friend bool operator==(const CommonDebrisPart&, const CommonDebrisPart&) = default;
};

// One slot of the projectile table. The physics live in `body`; the accessors give its words the
// names the projectile steps use:
//   ricochet, ricochet_directions, ricochet_percent, ricochet_count  body.contact
//   behaviour, trigger_mask                                           body.profile masks
//   x, y, vx, vy, collision_mask                                      body.x .. body.mask
//   air_damping, wind_factor, gravity_factor                          body.motion.a0 / a4 / a8
//   wall_bounce, floor_bounce, friction                               body.motion.b4 / b8 / bc
//   spin, angle                                                       body.angular_velocity / phase
//   airborne, at_rest, suspended, submerged, weight, in_water         body.force .. body.wet
//   impact_vx, impact_vy, physics_active, triggered, removed          body tail
// Wall bounce is the restitution for ContactDirection 2 and 4, floor bounce for 1 and 3.
// A default record is a live body without any kind part; vacant_projectile_record() makes a free
// slot.
struct ProjectileRecord {
  sim::PhysicalBody body{};

  std::int32_t crate_state = 0;
  std::int32_t crate_swing = 0;  // 16.16
  WorldPart world{};
  AnimalPart animal{};
  std::uint64_t weapon = 0;  // index into the configuration's weapon descriptors
  // The creation order: unique, ascending, naming the body to the journal and the other-body list.
  std::uint64_t order = 0;
  DragonBallPart dragon_ball{};
  FlamePart flame{};
  FireSparkPart fire_spark{};
  CommonDebrisPart common_debris{};
  StrikeParts strike{};
  std::uint32_t step_over = 0;  // non-zero: a mine steps over one-pixel ledges
  MinePart mine{};
  // The first eight bytes of the emission header (owner identity words), passed with every cue the
  // body raises.
  std::array<std::uint32_t, 2> owner_tag{};
  std::uint32_t owner_team = 0;    // 1-based, 0 = none
  std::uint32_t owner_member = 0;  // 1-based, 0 = none
  std::uint32_t fragment = 0;      // non-zero: released by another weapon
  TrailPart trail{};
  HomingPart homing{};
  std::uint8_t constructor_pending = 0;
  std::uint8_t remote = 0;
  std::int32_t physical_rank = 0;  // draw rank
  // The damage the blasts have dealt the body so far. It only grows while the body lives, so that a
  // crate or an oil drum a weak blast left whole answers to the total of every blast it took.
  std::int32_t blast_damage = 0;

  [[nodiscard]] bool vacant() const noexcept { return body.contact.present == kVacantRecordTag; }

  // clang-format off
  [[nodiscard]] std::uint32_t& ricochet() noexcept { return body.contact.present; }
  [[nodiscard]] std::uint32_t ricochet() const noexcept { return body.contact.present; }
  [[nodiscard]] std::int32_t& ricochet_directions() noexcept { return body.contact.edge_mask; }
  [[nodiscard]] std::int32_t ricochet_directions() const noexcept { return body.contact.edge_mask; }
  [[nodiscard]] std::int32_t& ricochet_percent() noexcept { return body.contact.reverse_percent; }
  [[nodiscard]] std::int32_t ricochet_percent() const noexcept { return body.contact.reverse_percent; }
  [[nodiscard]] std::int32_t& ricochet_count() noexcept { return body.contact.remaining; }
  [[nodiscard]] std::int32_t ricochet_count() const noexcept { return body.contact.remaining; }
  [[nodiscard]] std::int32_t& behaviour() noexcept { return body.profile.collision_mask; }
  [[nodiscard]] std::int32_t behaviour() const noexcept { return body.profile.collision_mask; }
  [[nodiscard]] std::int32_t& trigger_mask() noexcept { return body.profile.impact_mask; }
  [[nodiscard]] std::int32_t trigger_mask() const noexcept { return body.profile.impact_mask; }
  [[nodiscard]] std::int32_t& collision_mask() noexcept { return body.mask; }
  [[nodiscard]] std::int32_t collision_mask() const noexcept { return body.mask; }
  [[nodiscard]] std::int32_t& air_damping() noexcept { return body.motion.a0; }
  [[nodiscard]] std::int32_t air_damping() const noexcept { return body.motion.a0; }
  [[nodiscard]] std::int32_t& wind_factor() noexcept { return body.motion.a4; }
  [[nodiscard]] std::int32_t wind_factor() const noexcept { return body.motion.a4; }
  [[nodiscard]] std::int32_t& gravity_factor() noexcept { return body.motion.a8; }
  [[nodiscard]] std::int32_t gravity_factor() const noexcept { return body.motion.a8; }
  [[nodiscard]] std::int32_t& wall_bounce() noexcept { return body.motion.b4; }
  [[nodiscard]] std::int32_t wall_bounce() const noexcept { return body.motion.b4; }
  [[nodiscard]] std::int32_t& floor_bounce() noexcept { return body.motion.b8; }
  [[nodiscard]] std::int32_t floor_bounce() const noexcept { return body.motion.b8; }
  [[nodiscard]] std::int32_t& friction() noexcept { return body.motion.bc; }
  [[nodiscard]] std::int32_t friction() const noexcept { return body.motion.bc; }
  [[nodiscard]] std::int32_t& spin() noexcept { return body.angular_velocity; }
  [[nodiscard]] std::int32_t spin() const noexcept { return body.angular_velocity; }
  [[nodiscard]] std::int32_t& angle() noexcept { return body.angular_phase; }
  [[nodiscard]] std::int32_t angle() const noexcept { return body.angular_phase; }
  [[nodiscard]] std::int32_t& airborne() noexcept { return body.force; }
  [[nodiscard]] std::int32_t airborne() const noexcept { return body.force; }
  [[nodiscard]] std::int32_t& at_rest() noexcept { return body.sleeping; }
  [[nodiscard]] std::int32_t at_rest() const noexcept { return body.sleeping; }
  [[nodiscard]] std::int32_t& suspended() noexcept { return body.held90; }
  [[nodiscard]] std::int32_t suspended() const noexcept { return body.held90; }
  // A second water flag beside in_water, read by the kind steps.
  [[nodiscard]] std::int32_t& submerged() noexcept { return body.guard_ec; }
  [[nodiscard]] std::int32_t submerged() const noexcept { return body.guard_ec; }
  [[nodiscard]] std::int32_t& weight() noexcept { return body.impulse94; }
  [[nodiscard]] std::int32_t weight() const noexcept { return body.impulse94; }
  [[nodiscard]] std::int32_t& in_water() noexcept { return body.wet; }
  [[nodiscard]] std::int32_t in_water() const noexcept { return body.wet; }
  [[nodiscard]] std::uint8_t& physics_active() noexcept { return body.enabled; }
  [[nodiscard]] std::uint8_t physics_active() const noexcept { return body.enabled; }
  [[nodiscard]] std::uint8_t& triggered() noexcept { return body.detonating; }
  [[nodiscard]] std::uint8_t triggered() const noexcept { return body.detonating; }
  [[nodiscard]] std::uint8_t& removed() noexcept { return body.removed; }
  [[nodiscard]] std::uint8_t removed() const noexcept { return body.removed; }
  // clang-format on

  friend bool operator==(const ProjectileRecord&, const ProjectileRecord&) = default;
};

// A record whose slot is free: the first word 2, every part absent.
[[nodiscard]] ProjectileRecord vacant_projectile_record() noexcept;

// One grave: the physics of a ProjectileRecord's body (with the same vacant first word) and the
// grave's own fields.
struct GraveRecord {
  sim::PhysicalBody body{};
  std::int32_t damage = 0;
  std::int32_t bubble_phase = 0;
  std::int32_t phase = 0;
  std::uint32_t team = 0;
  std::int32_t facing = 1;
  std::uint8_t wet = 0;

  [[nodiscard]] bool vacant() const noexcept { return body.contact.present == kVacantRecordTag; }
  friend bool operator==(const GraveRecord&, const GraveRecord&) = default;
};

[[nodiscard]] GraveRecord vacant_grave_record() noexcept;

// The engine's table: indexes stay stable while a record lives (records are vacated, never
// erased), and it never grows past kProjectileTableCapacity.
//
// The table reads like a vector of records. Its undo is what lets a failing tick take the table
// back without copying it: while an undo is open, every way of reaching a record for change (the
// non-const subscript, front and back, iterators and data) first copies the record into the undo
// log, once per record, and every way of shortening the table logs the records it drops; records
// appended past the length the undo opened with need no copy. rollback_undo() puts the logged
// records back and the length the table had, so that the table equals the one the undo opened on
// byte for byte. A record reached for change only to be read is copied all the same: code that
// only reads takes the table const. Copies and moves carry the records, never an undo. A move
// between two tables without an open undo also hands over the storage of the undo log: the engine
// moves its table into every tick and back, and a log that started empty each tick would grow
// (and move every record it holds) anew each tick.
//
// The table also knows which records may be occupied: a record it has not handed out for change
// since it last found the record vacant is vacant still. next_occupied() passes over those without
// reading them, so that the many scans a tick makes of a mostly vacant table read only the records
// that may be occupied. The table looks at every record again when an undo opens (no record is out
// for change then).
class ProjectileTable {
 public:
  using Records = std::vector<ProjectileRecord>;
  using value_type = ProjectileRecord;
  using size_type = std::size_t;
  using reference = ProjectileRecord&;
  using const_reference = const ProjectileRecord&;
  using iterator = Records::iterator;
  using const_iterator = Records::const_iterator;

  ProjectileTable() = default;
  explicit ProjectileTable(std::size_t count) : records_(count) { recount(); }
  ProjectileTable(std::size_t count, const ProjectileRecord& value) : records_(count, value) { recount(); }
  ProjectileTable(std::initializer_list<ProjectileRecord> records) : records_(records) { recount(); }
  template <typename It>
  ProjectileTable(It first, It last) : records_(first, last) {
    recount();
  }
  ProjectileTable(const ProjectileTable& other) : records_(other.records_), reached_(other.reached_) {}
  ProjectileTable(ProjectileTable&& other) noexcept;
  ProjectileTable& operator=(const ProjectileTable& other);
  ProjectileTable& operator=(ProjectileTable&& other) noexcept;
  ~ProjectileTable() = default;

  [[nodiscard]] std::size_t size() const noexcept { return records_.size(); }
  [[nodiscard]] bool empty() const noexcept { return records_.empty(); }
  [[nodiscard]] std::size_t capacity() const noexcept { return records_.capacity(); }
  void reserve(std::size_t count) { records_.reserve(count); }

  [[nodiscard]] const ProjectileRecord& operator[](std::size_t index) const noexcept {
    return records_[index];
  }
  [[nodiscard]] ProjectileRecord& operator[](std::size_t index) {
    note(index);
    return records_[index];
  }
  [[nodiscard]] const ProjectileRecord& at(std::size_t index) const { return records_.at(index); }
  [[nodiscard]] ProjectileRecord& at(std::size_t index) {
    ProjectileRecord& record = records_.at(index);
    note(index);
    return record;
  }
  [[nodiscard]] const ProjectileRecord& front() const noexcept { return records_.front(); }
  [[nodiscard]] ProjectileRecord& front() { return (*this)[0]; }
  [[nodiscard]] const ProjectileRecord& back() const noexcept { return records_.back(); }
  [[nodiscard]] ProjectileRecord& back() { return (*this)[records_.size() - 1]; }

  [[nodiscard]] const_iterator begin() const noexcept { return records_.begin(); }
  [[nodiscard]] const_iterator end() const noexcept { return records_.end(); }
  [[nodiscard]] const_iterator cbegin() const noexcept { return records_.cbegin(); }
  [[nodiscard]] const_iterator cend() const noexcept { return records_.cend(); }
  // Iterators and data for change log every record.
  [[nodiscard]] iterator begin() {
    note_from(0);
    return records_.begin();
  }
  [[nodiscard]] iterator end() {
    note_from(0);
    return records_.end();
  }
  [[nodiscard]] const ProjectileRecord* data() const noexcept { return records_.data(); }
  [[nodiscard]] ProjectileRecord* data() {
    note_from(0);
    return records_.data();
  }
  // The records, read only.
  [[nodiscard]] const Records& records() const noexcept { return records_; }

  void push_back(const ProjectileRecord& record) {
    records_.push_back(record);
    grown(records_.size() - 1);
  }
  template <typename... Args>
  ProjectileRecord& emplace_back(Args&&... args) {
    records_.emplace_back(std::forward<Args>(args)...);
    grown(records_.size() - 1);
    return records_.back();
  }
  void pop_back() {
    note(records_.size() - 1);
    records_.pop_back();
  }
  void resize(std::size_t count) {
    note_from(count);
    const std::size_t old = records_.size();
    records_.resize(count);
    grown(old);
  }
  void resize(std::size_t count, const ProjectileRecord& value) {
    note_from(count);
    const std::size_t old = records_.size();
    records_.resize(count, value);
    grown(old);
  }
  void clear() {
    note_from(0);
    records_.clear();
  }
  void assign(std::size_t count, const ProjectileRecord& value) {
    note_from(0);
    records_.assign(count, value);
    grown(0);
  }
  template <typename It>
  void assign(It first, It last) {
    note_from(0);
    records_.assign(first, last);
    grown(0);
  }
  iterator erase(const_iterator position) {
    const auto offset = position - records_.cbegin();
    note_from(static_cast<std::size_t>(offset));
    const auto next = records_.erase(records_.begin() + offset);
    grown(static_cast<std::size_t>(offset));
    return next;
  }
  iterator erase(const_iterator first, const_iterator last) {
    const auto offset = first - records_.cbegin();
    note_from(static_cast<std::size_t>(offset));
    const auto next =
        records_.erase(records_.begin() + offset, records_.begin() + (last - records_.cbegin()));
    grown(static_cast<std::size_t>(offset));
    return next;
  }
  iterator insert(const_iterator position, const ProjectileRecord& record) {
    const auto offset = position - records_.cbegin();
    note_from(static_cast<std::size_t>(offset));
    const auto inserted = records_.insert(records_.begin() + offset, record);
    grown(static_cast<std::size_t>(offset));
    return inserted;
  }

  // The index of the first record from `first` on that may be occupied, or size() when there is
  // none; every record it passes over is vacant.
  [[nodiscard]] std::size_t next_occupied(std::size_t first) const noexcept;

  // Opens the undo on the table as it is now (no undo may be open).
  void open_undo();
  // Puts the table back as it was when the undo opened, and closes it.
  void rollback_undo();
  // Keeps every change and closes the undo.
  void close_undo() noexcept;
  [[nodiscard]] bool undo_open() const noexcept { return undo_open_; }
  // The number of records in the undo log (what a rollback would put back).
  [[nodiscard]] std::size_t logged_records() const noexcept { return log_.size(); }
  // The number of records the undo log has room for before it must grow.
  [[nodiscard]] std::size_t log_capacity() const noexcept { return log_.capacity(); }

  friend bool operator==(const ProjectileTable& a, const ProjectileTable& b) noexcept {
    return a.records_ == b.records_;
  }

 private:
  struct Logged {
    std::size_t index = 0;
    ProjectileRecord before{};
  };
  // A record handed out for change: it may be occupied from now on, and it is logged unless the
  // undo is closed, the record lies past the length the undo opened with, or it was logged already.
  void note(std::size_t index) {
    reached_[index >> 6] |= std::uint64_t{1} << (index & 63);
    if (undo_open_ && index < undo_length_ && (logged_[index >> 6] >> (index & 63) & 1) == 0) log(index);
  }
  // note() for every record from `first` on.
  void note_from(std::size_t first);
  void log(std::size_t index);
  // Swaps the storage of the undo logs with `other`'s (neither table may have an undo open).
  void take_undo_storage(ProjectileTable& other) noexcept;
  // Every record from `first` on may be occupied (after the table grew or its records moved).
  void grown(std::size_t first);
  // Looks at every record: only the occupied ones may be.
  void recount();

  Records records_{};
  // One bit per record: clear when the record is vacant (see next_occupied()).
  std::vector<std::uint64_t> reached_{};
  bool undo_open_ = false;
  std::size_t undo_length_ = 0;
  // One bit per record below undo_length_: logged already.
  std::vector<std::uint64_t> logged_{};
  std::vector<Logged> log_{};
};
using GraveTable = std::array<GraveRecord, kGraveRecords>;

// kInitialProjectileRecords vacant records.
[[nodiscard]] ProjectileTable initial_projectile_table();
// 48 vacant graves.
[[nodiscard]] GraveTable vacant_grave_table() noexcept;

// The index of the record a new body goes into: the first vacant one, else a new vacant record
// appended at the end; none when the table is full at its capacity (nothing is appended then).
[[nodiscard]] std::optional<std::size_t> take_projectile_slot(ProjectileTable& table);

}  // namespace zk::engine
