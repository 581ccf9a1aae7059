// The adapters through which the engine's steps reach the match terrain together with engine state:
// the fans of fire children an explosion throws, the placement of a split flame beside its parent,
// the computer players' choice of a standing position and their cached contact views, the fit of a
// world object's footprint among the terrain and the bodies, and the texts of the failures they pass
// on. The contacts of an actor slot (slot_body_contacts) are in actor_access.h.
//
// Each adapter that reads the terrain borrows the TerrainLayoutView of the match's TerrainSource
// first, so each stops on the source's row-extent invariant. The only randomness is the engine
// generator handed in.
//
// The services these adapters call that belong to other parts of the engine are reached through
// the small interfaces below: the fire host (FireHost), the holder constraints of the match's bodies
// (HolderConstraints), the match's checked collision footprints (MatchFootprints) and the computer
// players' terrain probes (AiTerrainProbes).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/engine/holder_profiles.h"
#include "zk/engine/projectile_record.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/contact_registry.h"
#include "zk/sim/cpu_probes.h"
#include "zk/sim/launched_body.h"
#include "zk/sim/random.h"
#include "zk/terrain/bit_plane.h"

namespace zk::sim {
struct StampExtentError;
}

namespace zk::terrain_source {
class TerrainSource;
struct TerrainLayoutView;
}  // namespace zk::terrain_source

namespace zk::engine {

// ---------------------------------------------------------------------------------------------
// Texts of the failures the adapters pass on.

// "Contact effects are unavailable: {}" with the inner text.
[[nodiscard]] base::TextError contact_effects_unavailable(std::string_view inner);
// The texts of the stamp-extent error ("stamp extent exceeds the pixel-query limit", ...).
[[nodiscard]] base::TextError stamp_extent_text(const sim::StampExtentError& error);
// The text of a monochrome storage error is monochrome_storage_text (holder_profiles.h).

// ---------------------------------------------------------------------------------------------
// Fire children.

// One child of a fire fan as the fire host queues it.
struct FireChildRecord {
  std::uint32_t first_word = 0;  // (6 << 16) | ((running offset & 31) + 1)
  std::int32_t x = 0;            // 16.16
  std::int32_t y = 0;
  std::int32_t vx = 0;
  std::int32_t vy = 0;
  std::uint32_t kind = 0;  // 635, 636 or 637
  std::int32_t jitter = 0;
  friend bool operator==(const FireChildRecord&, const FireChildRecord&) = default;
};

// The construction request of a flame (FlameRequest) is part of the flame record, projectile_record.h.

// The fire host of the tick: where fire children and flames are made. Its refusals are texts.
class FireHost {
 public:
  virtual ~FireHost() = default;
  // Accepts one child of a fire fan into the host's queue.
  [[nodiscard]] virtual std::expected<void, base::TextError> queue_fire_child(
      const FireChildRecord& child) = 0;
  // Constructs a flame from the request.
  [[nodiscard]] virtual std::expected<void, base::TextError> construct_flame(const FlameRequest& request) = 0;
};

inline constexpr std::uint32_t kFireFanSmallKind = 635;   // power below 30
inline constexpr std::uint32_t kFireFanMediumKind = 636;  // power 30..44
inline constexpr std::uint32_t kFireFanLargeKind = 637;   // power 45 and above

// What a fan reports of its closing child (the explosion sprite of the fall-sprite request).
struct FireFan {
  bool closing_child = false;
  std::int32_t x = 0;  // 16.16, the fan's centre
  std::int32_t y = 0;
  std::uint32_t closing_kind = 0;  // the sprite; 0 without a closing child
  std::int32_t factor = 0;         // 16.16
  std::uint32_t children = 0;      // per fan

  // The description as 32-bit words: 0, the flag, 6.0, x, y, five zeros, the kind, 0, 1.0, the
  // factor, 0, the child count.
  [[nodiscard]] std::array<std::uint32_t, 16> words() const noexcept;
  friend bool operator==(const FireFan&, const FireFan&) = default;
};

// Emits the two fans of fire children of an explosion of `power` at (x, y) (16.16): power / 10 + 3
// children each, drawing `random` once per child for its jitter (the fire rules pass the effects
// word of the engine's random set); `mode` chooses the closing child. The first refusal of the host
// ends the fan with its text.
[[nodiscard]] std::expected<FireFan, base::TextError> emit_fire_fan(std::uint8_t power, std::int32_t mode,
                                                                    std::int32_t x, std::int32_t y,
                                                                    sim::EngineRandom& random,
                                                                    FireHost& host);

// With more fire children than this present, no further child is placed.
inline constexpr std::size_t kFireChildLimit = 200;

struct FireChildPlacement {
  const terrain_source::TerrainSource& terrain;  // its own plane is the collision
  sim::EngineRandom& random;
  std::size_t fire_children = 0;  // the fire children (live flames) present now
  FireHost& host;
};

// Finds a free pixel beside the parent for a split flame `child` (whose position is the parent's)
// and constructs it there, drawing `random` once: up to seven rows upward at ((r & 3) + 3) x direction pixels
// aside; when all are solid the child is made at the parent's position with its direction negated. Answers
// whether a child was constructed (false: too many fire children present).
[[nodiscard]] std::expected<bool, base::TextError> place_fire_child(const FlameRequest& child,
                                                                    const FireChildPlacement& context);

// ---------------------------------------------------------------------------------------------
// The computer players' standing-position choice.

// The terrain as the computer players' probes see it (the plane and the bottom row of the world) and
// one sideways step of the ground probe, as the simulation's probes define them.
using AiTerrainPlane = sim::AiTerrainPlane;
using AiGroundStep = sim::GroundStep;

// The simulation's pixel probes of the computer players. Their answers depend on their arguments
// alone: the standing-position choice remembers them.
class AiTerrainProbes {
 public:
  virtual ~AiTerrainProbes() = default;
  // Whether any pixel of the square ring at distance 2 around (x, y) is solid.
  [[nodiscard]] virtual bool ring_touches_terrain(const AiTerrainPlane& plane, std::int32_t x,
                                                  std::int32_t y) const = 0;
  // One step of dx sideways following the ground within `steps` rows.
  [[nodiscard]] virtual AiGroundStep ai_ground_probe(const AiTerrainPlane& plane, std::int32_t x,
                                                     std::int32_t y, std::int32_t dx,
                                                     std::int32_t steps) const = 0;
};

// A world object as the standing-position choice weighs it. The list ends at the first record whose
// end marker is 2.
struct AiProbeObject {
  std::int32_t x = 0;  // 16.16
  std::int32_t y = 0;
  std::int32_t value = 0;
  std::uint8_t kind = 0;  // 9, 13, 20 and 23 weigh; other kinds do not
  std::uint8_t first_flag = 0;
  std::uint8_t skip_flag = 0;  // set: the record is passed over
  std::uint8_t third_flag = 0;
  std::uint8_t end_marker = 0;  // 2 ends the list; 1 weighs a kind-13 object ten times
};
inline constexpr std::uint8_t kAiProbeListEnd = 2;

// A candidate standing position: the word at byte 8 packs x (low 16 bits) and y (high 16 bits),
// signed whole pixels; the other words belong to the route record.
struct AiStandCandidate {
  std::array<std::uint32_t, 2> head{};
  std::uint32_t position = 0;
  std::uint32_t tail = 0;
};
[[nodiscard]] constexpr std::uint32_t pack_stand_position(std::int16_t x, std::int16_t y) noexcept {
  return static_cast<std::uint16_t>(x) | (static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16);
}

struct AiProbeWorld {
  const terrain_source::TerrainSource& terrain;
  std::uint32_t lower_limit = 0;  // the bottom row of the computer players' world
  std::span<const AiProbeObject> objects{};
  const AiTerrainProbes& probes;
};

struct AiPoint {
  std::int32_t x = 0;  // 16.16
  std::int32_t y = 0;
};

// Flag bit 0: only candidates on reference a's side of reference b are scored.
inline constexpr std::uint32_t kAiProbeSameSide = 1;
// Flag bit 1: the distance from reference b counts in favour of a candidate.
inline constexpr std::uint32_t kAiProbeAwayFromB = 2;

struct AiProbeChoice {
  bool found = false;
  std::size_t index = 0;
  friend bool operator==(const AiProbeChoice&, const AiProbeChoice&) = default;
};

// What one world object takes off the score of a candidate at (cx, cy) (16.16): nothing from 256
// pixels away (Manhattan) on, more the closer it lies, by the object's kind and flags.
[[nodiscard]] std::int64_t ai_probe_object_penalty(const AiProbeObject& object, std::int64_t cx,
                                                   std::int64_t cy) noexcept;

// The edge weight of one side of a standing point (16.16): 1.2 with no ground below, falling by
// 1/256 per safe step until 0.2 after 256 steps, 0 behind a wall; a walk that falls to the lower
// limit keeps the weight it had reached.
[[nodiscard]] std::int32_t ai_side_weight(const AiTerrainProbes& probes, const AiTerrainPlane& plane,
                                          std::int32_t x, std::int32_t y, std::int32_t direction);

// The edge weights of many standing points on one plane, each as ai_side_weight gives it. Walks from
// points on the same ground follow the same ground, so every walk leaves behind, for each column it
// stepped from, where it stood there and how its walk went on from there (after how many more steps
// it met a wall or a fatal drop, or where it stood once its steps ran out). A later walk that stands
// where an earlier one stood goes on from that record instead of probing the same ground again.
class AiSideWalks {
 public:
  AiSideWalks(const AiTerrainProbes& probes, const AiTerrainPlane& plane) : probes_(probes), plane_(plane) {}
  [[nodiscard]] std::int32_t weight(std::int32_t x, std::int32_t y, std::int32_t direction);

 private:
  // How a walk went on from where it stood in a column.
  struct Trace {
    enum class End : std::uint8_t { Unknown, Wall, Fall, Open };
    End end = End::Unknown;
    std::int32_t y = 0;          // where the walk stood in the column
    std::int32_t remaining = 0;  // the steps that followed before the end (Open: before they ran out)
    std::int32_t last_x = 0;     // Open: where the walk then stood
    std::int32_t last_y = 0;
  };
  struct Stood {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t step = 0;
  };
  [[nodiscard]] Trace* trace(std::int32_t x, std::int32_t direction);

  const AiTerrainProbes& probes_;
  AiTerrainPlane plane_;
  std::vector<Trace> traces_[2];  // by direction (left, right), then by column
  std::vector<Stood> stood_;      // the walk under way
};

// Chooses the best standing position among the candidates, the earlier of equal scores; none when no
// candidate was scored.
[[nodiscard]] std::expected<AiProbeChoice, base::TextError> ai_terrain_probe_view(
    const AiProbeWorld& world, std::span<const AiStandCandidate> candidates, AiPoint a, AiPoint b,
    std::uint32_t flags);

// ---------------------------------------------------------------------------------------------
// Holder constraints and the computer players' contact views.

// The registry of the match's bodies (actors, world objects, graves and the terrain) for a set of
// categories, with the body named by `own_identity` as the query mask and ignored itself.
class HolderConstraints {
 public:
  virtual ~HolderConstraints() = default;
  [[nodiscard]] virtual std::expected<sim::ContactRegistry, base::TextError> build_holder_constraints(
      const terrain_source::TerrainLayoutView& layout, std::span<const std::uint8_t> plane,
      std::uint32_t own_identity, std::uint32_t selected) const = 0;
};

// A question to a contact view: start and target in whole pixels.
struct AiContactKey {
  std::int32_t start_x = 0;
  std::int32_t start_y = 0;
  std::int32_t target_x = 0;
  std::int32_t target_y = 0;
  friend bool operator==(const AiContactKey&, const AiContactKey&) = default;
};
struct AiContactKeyHash {
  [[nodiscard]] std::size_t operator()(const AiContactKey& key) const noexcept;
};

inline constexpr std::size_t kAiContactMemoBuckets = 1024;

// A contact registry built for one category set, with the answers already given.
struct AiContactView {
  sim::ContactRegistry registry{};
  std::uint32_t categories = 0;
  std::unordered_map<AiContactKey, bool, AiContactKeyHash> memo{};
};

// A once-initialised cell of the computer players' world: empty, a view, or the text of the build
// that failed.
class AiContactViewSlot {
 public:
  [[nodiscard]] bool empty() const noexcept { return state_ == State::kEmpty; }
  [[nodiscard]] const AiContactView* view() const noexcept {
    return state_ == State::kView ? &view_ : nullptr;
  }
  [[nodiscard]] AiContactView* view() noexcept { return state_ == State::kView ? &view_ : nullptr; }
  [[nodiscard]] const base::TextError* failure() const noexcept {
    return state_ == State::kFailed ? &failure_ : nullptr;
  }

 private:
  enum class State : std::uint8_t { kEmpty, kBuilding, kView, kFailed };
  friend void ai_world_view_entry(AiContactViewSlot&, const HolderConstraints&,
                                  const terrain_source::TerrainSource&, std::uint32_t, std::uint32_t);
  State state_ = State::kEmpty;
  AiContactView view_{};
  base::TextError failure_{};
};

// Builds the holder constraints of `categories` over the terrain into the empty `slot`, with an
// empty memo of 1,024 buckets; a failed build keeps its text instead. Building into a slot that is
// not empty (a second build, or one re-entered while it runs) ends the program.
void ai_world_view_entry(AiContactViewSlot& slot, const HolderConstraints& holders,
                         const terrain_source::TerrainSource& terrain, std::uint32_t own_identity,
                         std::uint32_t categories);

// ---------------------------------------------------------------------------------------------
// Footprint fit.

// The match's collision footprints as the configuration checks and selects them.
class MatchFootprints {
 public:
  virtual ~MatchFootprints() = default;
  [[nodiscard]] virtual std::expected<CollisionFootprints, base::TextError> checked_collision_footprints(
      const sim::ActorSlotArray& slots, const terrain_source::TerrainLayoutView& layout) const = 0;
  // The footprint of a selector: 3 default, 4 world object, 5 selector 5, 6 extra.
  [[nodiscard]] virtual std::expected<HolderFootprint, base::TextError> select_projectile_footprint(
      std::uint32_t selector) const = 0;
};

inline constexpr std::uint32_t kDefaultFootprint = 3;
inline constexpr std::uint32_t kWorldObjectFootprint = 4;
inline constexpr std::uint32_t kExtraFootprint = 6;

// A world object as the footprint fit sees it.
struct FitObject {
  std::int32_t kind = -1;  // world kind 0..3; other kinds are never tested
  std::uint32_t identity = 0;
  std::int32_t x = 0;  // 16.16
  std::int32_t y = 0;
  bool empty = false;
  bool active = true;
};

struct FootprintFitQuery {
  const terrain_source::TerrainSource& terrain;  // its own plane is the collision
  const sim::ActorSlotArray& slots;
  std::span<const FitObject> objects{};
  const MatchFootprints& footprints;
  std::uint32_t selector = kDefaultFootprint;        // the footprint of the object being placed
  std::optional<std::uint32_t> excluded_identity{};  // the caller's own body, when it is left out
};

struct FootprintFit {
  bool blocked = false;
  sim::PhysicalBody body{};  // the object's body at the position
};

// Whether the query's footprint at (x, y) (16.16) overlaps the terrain (category 18) or a body of a
// category in `category_mask`.
[[nodiscard]] std::expected<FootprintFit, base::TextError> fit_object_footprint(
    const FootprintFitQuery& query, std::int32_t x, std::int32_t y, std::uint32_t category_mask);

}  // namespace zk::engine
