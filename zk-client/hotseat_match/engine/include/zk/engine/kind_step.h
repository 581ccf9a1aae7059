// What every kind step of the deferred constructor pass shares, and the two kind steps that only
// hand their record on.
//
// The deferred pass gives each live projectile record to the step of its kind, with a kind-step
// context: the engine parts the step may change (each behind a single-owner borrow flag, so that a
// service called from inside another never takes a part twice), the private actor block of the
// tick, the projectile table and the record's working copy. The shared services built on it:
//   - the blast callback, which applies one blast to the creatures and the graves;
//   - the child-emission callback, which either adds a scene child (a puff or bubble the
//     presentation draws) or hands a fire child (a spark, a fragment, a flame's tick) to the fire
//     children;
//   - the scene children and the activity boxes the camera follows;
//   - the list of the other bodies that the collision probes of a moving body test.
// The flame step and the strike carrier step delegate to the flame's tick and to the strike
// carrier. A kind step changes only its own working record; the deferred pass writes it back and
// keeps or retires the record by the step's keep flag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "zk/base/crash.h"
#include "zk/base/fixed.h"
#include "zk/base/text_error.h"
#include "zk/engine/camera_regions.h"
#include "zk/engine/common_children.h"
#include "zk/engine/homing_explosion.h"
#include "zk/engine/projectile_record.h"
#include "zk/engine/staged_collision.h"
#include "zk/sim/effect_sprite.h"

namespace zk::sim {
struct ActorTableTrailer;
}  // namespace zk::sim

namespace zk::terrain_source {
class TerrainSource;
struct TerrainCheckpoint;
}  // namespace zk::terrain_source

namespace zk::weapons {
struct ConfiguredWeapon;
}  // namespace zk::weapons

namespace zk::engine {

class StrikePayloadServices;
class TerrainChangeLog;
struct ActorTable;
struct BlastContext;
struct FireContext;
struct FireChildRequest;
struct RequestJournal;

// ---------------------------------------------------------------------------------------------
// Borrow flags.

// One engine part that a kind-step service holds for the length of one call. Taking a part that is
// already held is a broken invariant (the crash path): the flags only guard against re-entry.
template <typename T>
class KindStepRegion {
 public:
  class Borrow {
   public:
    Borrow(const Borrow&) = delete;
    Borrow& operator=(const Borrow&) = delete;
    Borrow(Borrow&& other) noexcept : region_(other.region_) { other.region_ = nullptr; }
    Borrow& operator=(Borrow&&) = delete;
    ~Borrow() {
      if (region_ != nullptr) region_->held_ = false;
    }
    [[nodiscard]] T& operator*() const noexcept { return *region_->part_; }
    [[nodiscard]] T* operator->() const noexcept { return region_->part_; }

   private:
    friend class KindStepRegion;
    explicit Borrow(KindStepRegion& region) noexcept : region_(&region) {}
    KindStepRegion* region_ = nullptr;
  };

  KindStepRegion() = default;
  explicit KindStepRegion(T* part) noexcept : part_(part) {}
  KindStepRegion(const KindStepRegion&) = delete;
  KindStepRegion& operator=(const KindStepRegion&) = delete;

  // Lends another part (the region must not be held).
  void lend(T* part) noexcept {
    ZK_CHECK(!held_, "kind-step region lent while borrowed");
    part_ = part;
  }
  [[nodiscard]] Borrow borrow() {
    ZK_CHECK(part_ != nullptr, "kind-step region is lent");
    ZK_CHECK(!held_, "kind-step region borrowed twice");
    held_ = true;
    return Borrow(*this);
  }
  [[nodiscard]] bool held() const noexcept { return held_; }

 private:
  T* part_ = nullptr;
  bool held_ = false;
};

// ---------------------------------------------------------------------------------------------
// The kind-step context.

// The scene-child table of the engine record (the 96 children the common children step moves) and
// the counter that numbers new children.
struct SceneChildBlock {
  SceneChildTable children{};
  std::uint64_t next_order = 0;
  friend bool operator==(const SceneChildBlock&, const SceneChildBlock&) = default;
};

// The engine parts the kind steps share, each behind its own borrow flag, and the read-only parts
// beside them.
struct KindStepShared {
  KindStepRegion<TerrainChangeLog> change_log;
  KindStepRegion<RequestJournal> journal;
  KindStepRegion<SceneChildBlock> scene_children;
  // The activity boxes are the camera region boxes: entries 5, 8 and 10 are filled here, entry 6 by
  // the strike carriers and entry 13 by the grave pass.
  KindStepRegion<CameraRegionRecord> activity;
  KindStepRegion<GraveTable> graves;
  // The terrain copy of the tick (empty until an explosion stages one).
  KindStepRegion<std::optional<terrain_source::TerrainCheckpoint>> terrain_copy;
  // The fire parts: the context the fire children and the flame's tick run in. Its actors, terrain,
  // staged terrain, journal, projectile table and blast list are pointed at this context's for each
  // request and put back afterwards; the rest is the caller's.
  KindStepRegion<FireContext> fire;

  // The match terrain and the configuration's weapon descriptors.
  const terrain_source::TerrainSource* terrain = nullptr;
  std::span<const weapons::ConfiguredWeapon> descriptors{};
  // The rest of what a blast works on (exit context, inventory, turn, marker, sparks, random
  // words); its journal, actors, graves and terrain are set from this context for each call.
  BlastContext* blast = nullptr;
  // What a strike carrier's payload drops need, and the deferred pass's strike activity flag.
  StrikePayloadServices* strike_payloads = nullptr;
  bool* strike_activity = nullptr;
};

// What a kind step answers on success: whether the deferred pass keeps the record (else it is
// retired).
struct KindStepOutcome {
  bool keep = false;
  friend bool operator==(const KindStepOutcome&, const KindStepOutcome&) = default;
};
using KindStepResult = std::expected<KindStepOutcome, base::TextError>;

// Everything one kind step is called with.
struct KindStepContext {
  KindStepShared* shared = nullptr;
  // The private actor block of the tick: the 48 slots with their flush marks, and the block tail
  // (the water level, wind, gravity and the random words).
  ActorTable* actors = nullptr;
  sim::ActorTableTrailer* tail = nullptr;
  // The engine's removal row (whole pixels): a body reaching it has sunk.
  std::int32_t removal_row = 0;
  ProjectileTable* projectiles = nullptr;
  // The tick's blast list: every explosion appends its notice (the craters of the tick).
  std::vector<BlastNotice>* craters = nullptr;
  // The record's index and its working copy; only the copy is changed.
  std::size_t index = 0;
  ProjectileRecord* record = nullptr;
  // The engine's left margin and top row (16.16) as camera bounds.
  CameraBounds bounds{};
};

// ---------------------------------------------------------------------------------------------
// Child emissions.

// Emission kinds: 1 is a scene child; every other kind is the tag of a fire child request
// (fire_children.h: 0 a fall sprite, 5 a live spark, 6 a new flame, 7 a flame's tick, ...).
inline constexpr std::uint32_t kSceneChildEmission = 1;

// One child a kind step asks for: a scene child (the normal scene effect: its position, its
// velocity, none being zero, and its variant 1..4 as the kind) or a fire child request. A fire
// request always goes to the fire children, also one of tag 1 (a scene bubble without its data,
// which they refuse).
struct ChildEmission {
  std::uint32_t kind = kSceneChildEmission;
  sim::NormalSceneEffect scene{};          // a scene child
  const FireChildRequest* fire = nullptr;  // a fire child; its tag is the kind

  [[nodiscard]] static ChildEmission scene_child(const sim::NormalSceneEffect& effect) noexcept {
    return ChildEmission{kSceneChildEmission, effect, nullptr};
  }
  [[nodiscard]] static ChildEmission fire_child(const FireChildRequest& request) noexcept;
};

// ---------------------------------------------------------------------------------------------
// Scene children.

inline constexpr std::string_view kUnsupportedSceneEmissionText = "Unsupported normal scene emission kind.";
inline constexpr std::string_view kSceneChildOrderText = "Scene child order exhausted.";

inline constexpr std::uint32_t kFirstSceneVariant = 1;
inline constexpr std::uint32_t kLastSceneVariant = 4;
// Sprite 666..669 for variants 1..4, drawn at scale 1.0, 1.6, 2.2 and 2.8.
inline constexpr std::uint32_t kSceneChildSpriteBase = 665;
inline constexpr std::int32_t kSceneScaleStep = 39'321;  // 0.6
inline constexpr std::int32_t kSceneScaleBase = 26'215;  // 1.0 - 0.6

// Adds one scene child to the first free entry of the table (index order) and journals it as a task
// event (subject: the child's order number, value: the entry index). A variant outside 1..4 fails
// with "Unsupported normal scene emission kind."; a full table drops the child and succeeds; an
// exhausted order counter fails with "Scene child order exhausted."; a refused journal fails with
// its text. A failure leaves the table unchanged.
//
// The child's state byte is its above-water byte: 1 when the water level is greater than its pixel
// row (such a child is retired at its first step), else 0. Its weight is the scale of its variant
// and its animation phase starts at 0; the sprite (666..669) follows from the variant and so from
// the scale.
[[nodiscard]] std::expected<void, base::TextError> emit_normal_scene_effect(
    SceneChildBlock& table, const sim::NormalSceneEffect& emission, std::int32_t water_level,
    RequestJournal& journal);

// The sprite of a scene child of the given scale (666..669); none for a scale no variant has.
[[nodiscard]] std::optional<std::uint32_t> scene_child_sprite(std::int32_t scale) noexcept;

// ---------------------------------------------------------------------------------------------
// Activity boxes.

inline constexpr std::size_t kActivityInside = 5;   // a body inside the landscape
inline constexpr std::size_t kActivityOutside = 8;  // beyond a side margin or above the top row
inline constexpr std::size_t kActivityWater = 10;   // a body in water
// Moving graves (the grave pass). The camera region record holds entries 0..11 only, so the record
// must grow before the grave pass fills this one.
inline constexpr std::size_t kActivityGraves = 13;

// Widens the activity box of a body at (x, y): box 10 in water, else box 8 when x < left margin,
// x > 1920.0 - left margin or y < top row, else box 5. An absent box becomes present around the
// point.
void add_activity_point(CameraRegionRecord& boxes, const CameraBounds& bounds, base::Fixed x, base::Fixed y,
                        bool in_water) noexcept;

// ---------------------------------------------------------------------------------------------
// Staged bodies.

// The footprint parameter the kind steps pass.
inline constexpr std::uint32_t kKindStepFootprintParameter = 3;

struct StagedBodyList {
  std::vector<StagedBodyEntry> bodies{};
  std::uint32_t footprint_parameter = 0;  // the caller's, handed back
};

// One entry per live record but `excluded`, in table order, with the footprint selector and contact
// category of its world kind (a plain body without a world kind or a mine is left out); active when
// its physics-active byte is set and its removed byte is clear. Refuses nothing: the list is at most
// the table's size, which is bounded.
[[nodiscard]] StagedBodyList collect_staged_bodies(const ProjectileTable& table, std::size_t excluded,
                                                   std::uint32_t footprint_parameter);

// ---------------------------------------------------------------------------------------------
// The callbacks handed to the explosions of a kind step.

// Applies one blast (apply_blast) to the creatures and graves, with the change log, the graves and
// the journal borrowed for the call. The receiver plane is the tick's terrain copy when an
// explosion of the tick has staged one, else the terrain source's own plane.
[[nodiscard]] std::expected<void, base::TextError> blast_callback(KindStepContext& context,
                                                                  const BlastNotice& notice);

// A scene child, with the scene children and the journal borrowed: emit_normal_scene_effect
// at the tail's water level, keep flag 0. A fire child, with the terrain copy, the journal, the
// change log, the activity boxes and the fire parts borrowed: construct_fire_children's answer
// (whether the child lives) as the keep flag, or its error, unchanged.
[[nodiscard]] KindStepResult child_emission_callback(KindStepContext& context, const ChildEmission& emission);

// The two callbacks as the object the homing explosion calls.
class KindStepClosures final : public HomingClosures {
 public:
  explicit KindStepClosures(KindStepContext& context) noexcept : context_(context) {}
  [[nodiscard]] std::expected<void, base::TextError> blast(const BlastNotice& notice) override;
  [[nodiscard]] std::expected<void, base::TextError> fire_children(const FireChildRequest& request) override;

 private:
  KindStepContext& context_;
};

// ---------------------------------------------------------------------------------------------
// The delegating kind steps.

// The flame step (the record's `flame.present` is non-zero): the flame's tick, a kind-7 child of the
// record, through the child-emission callback; a failure ends the tick. The flame words the tick
// leaves in the table are copied into the working record, which the deferred pass writes back
// (setting `flame.present` to 1) and keeps by the keep flag.
[[nodiscard]] KindStepResult flame_kind_step(KindStepContext& context);

// The strike carrier step (`strike.carrier.present` is not 2): the strike carrier's tick on the
// working record, with the change log, the journal, the scene children and the activity boxes
// borrowed; its keep flag or error unchanged.
[[nodiscard]] KindStepResult strike_carrier_kind_step(KindStepContext& context);

}  // namespace zk::engine
