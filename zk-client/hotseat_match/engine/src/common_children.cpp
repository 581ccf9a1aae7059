// The step of the retained common children. It first reads the admitted lifecycle entries into the
// list of keys it will visit (each key once, in list order) and checks every key against the
// scene-child table and the projectile table as they are, so that a refused step has changed
// nothing; then it visits the keys one by one, checking each again as it comes to it (an earlier
// visit of the same record under another tag may have retired it).
#include "zk/engine/common_children.h"

#include <cstdlib>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "zk/base/try.h"
#include "zk/engine/fire_host.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/task_tree.h"
#include "zk/sim/random.h"

namespace zk::engine {

using base::TextError;

namespace {

constexpr std::int32_t cc_kOne = 0x10000;
constexpr std::int32_t cc_kHalf = 0x8000;
constexpr std::int32_t cc_kDebrisAgeLimit = 0xFFFF;
constexpr std::uint8_t cc_kWorldObjectIdentityKind = 1;
constexpr std::uint64_t cc_kLastBodyEventKind = kTaskPromotedBody;
constexpr std::int32_t cc_kDebrisSplashFirstScale = 0x20000;  // 2.0
constexpr std::int32_t cc_kDebrisSplashSecondScale = 0x10000;
// The journal weight of one task event.
constexpr std::uint64_t cc_kTaskEventWeight = 48;

// What one lifecycle entry names.
struct CcKey {
  std::uint64_t tag = 0;
  std::uint64_t identity = 0;
  std::uint64_t index = 0;
  friend bool operator==(const CcKey&, const CcKey&) = default;
};

struct CcKeyHash {
  std::size_t operator()(const CcKey& key) const noexcept {
    std::uint64_t h = key.tag * 0x9E3779B97F4A7C15u;
    h ^= key.identity + 0x9E3779B97F4A7C15u + (h << 6) + (h >> 2);
    h ^= key.index + 0x9E3779B97F4A7C15u + (h << 6) + (h >> 2);
    return static_cast<std::size_t>(h);
  }
};

// The key of an entry: a scene child for tag 5, else the world-object identity of a body event;
// none for an entry that names neither.
std::optional<CcKey> cc_key_of(const TaskEvent& event) noexcept {
  if (event.kind == kSceneChildLifecycleTag) {
    return CcKey{event.kind, task_event_value(event), task_event_scene_task(event)};
  }
  if (event.kind > cc_kLastBodyEventKind) return std::nullopt;
  const PhysicalIdentity identity = task_event_identity(event);
  if (identity.kind() != cc_kWorldObjectIdentityKind) return std::nullopt;
  return CcKey{event.kind, identity.value(), identity.index()};
}

bool cc_is_scene(const CcKey& key) noexcept {
  return key.tag == kSceneChildLifecycleTag;
}

// The scene child the key names, when it is live with the key's identity.
SceneChild* cc_scene_child(std::span<SceneChild> table, const CcKey& key) noexcept {
  if (key.index >= kSceneChildren || key.index >= table.size()) return nullptr;
  SceneChild& child = table[key.index];
  if (!child.live() || child.identity != key.identity) return nullptr;
  return &child;
}

enum class CcBody : std::uint8_t { kSpark, kDebris };

// Checks the record the key names: live with the key's identity, and exactly one of a spark and a
// debris.
std::expected<CcBody, TextError> cc_body(const ProjectileTable& table, const CcKey& key) {
  if (key.index >= table.size() || table[key.index].vacant() || table[key.index].order != key.identity) {
    return std::unexpected(TextError(kCommonChildIdentityAbsent));
  }
  const ProjectileRecord& record = table[key.index];
  const bool spark = record.fire_spark.present != 0;
  const bool debris = record.common_debris.present != 0;
  if (spark && debris) return std::unexpected(TextError(kCommonChildConflictingOwners));
  if (!spark && !debris) return std::unexpected(TextError(kCommonChildNoPrincipal));
  return spark ? CcBody::kSpark : CcBody::kDebris;
}

std::expected<void, TextError> cc_check(const FireContext& context, std::span<SceneChild> scenes,
                                        const CcKey& key) {
  if (cc_is_scene(key)) {
    if (cc_scene_child(scenes, key) == nullptr) return std::unexpected(TextError(kSceneChildIdentityAbsent));
    return {};
  }
  ZK_TRY(cc_body(*context.projectiles, key));
  return {};
}

// (a * b) >> 16 in 64 bits, kept as the 32-bit word it is stored in.
std::int32_t cc_product(std::int64_t a, std::int64_t b) noexcept {
  return static_cast<std::int32_t>((a * b) >> 16);
}

std::int32_t cc_jitter(sim::EngineRandom& random) noexcept {
  return static_cast<std::int32_t>(random.draw() & 0xFFFFu);
}

std::int32_t cc_wrap_add(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// The pixel row of a 16.16 position (an arithmetic shift, as the word is signed).
std::int32_t cc_row(std::int32_t y) noexcept {
  return y >> 16;
}

std::expected<void, TextError> cc_retire_scene_child(RequestJournal& journal, const CcKey& key) {
  if (journal.poisoned || journal.task_events.size() >= kCommonChildLifecycleLimit ||
      !journal.fits(cc_kTaskEventWeight)) {
    return std::unexpected(TextError(kTaskEventBudgetText));
  }
  journal.task_events.push_back(
      scene_task_event(kSceneChildLifecycleTag, static_cast<std::uint16_t>(key.index), key.identity));
  return {};
}

std::expected<void, TextError> cc_step_scene_child(FireContext& context, SceneChild& child,
                                                   const CcKey& key) {
  sim::EngineRandom& random = context.random->setup;
  const std::int32_t r1 = cc_jitter(random);
  const std::int32_t r2 = cc_jitter(random);
  child.x = cc_wrap_add(child.x, child.vx);
  child.y = cc_wrap_add(child.y, child.vy);
  const std::int32_t lift = cc_product(context.gravity, child.weight);
  child.vx = cc_product(std::int64_t{child.vx} + r1 - cc_kHalf, kSceneChildDamping);
  child.vy = cc_product(std::int64_t{child.vy} + r2 - lift - cc_kHalf, kSceneChildDamping);
  if (child.state == kSceneChildRetiring || cc_row(child.y) <= context.water_level) {
    ZK_TRY(cc_retire_scene_child(*context.journal, key));
    child.state = kSceneChildRetired;
    return {};
  }
  if (child.state != kSceneChildHeld) {
    child.animation_phase = static_cast<std::uint16_t>(child.animation_phase + kSceneChildAnimationStep);
  }
  return {};
}

// Releases the task slot of a dying spark or debris and makes its record vacant.
std::expected<void, TextError> cc_remove_body(FireContext& context, std::size_t index) {
  ProjectileTable& table = *context.projectiles;
  ZK_TRY(release_task_slot(*context.journal, index, table[index].order));
  table[index] = vacant_projectile_record();
  return {};
}

std::expected<void, TextError> cc_step_spark(FireContext& context, std::size_t index) {
  sim::EngineRandom& random = context.random->setup;
  const std::int32_t r1 = cc_jitter(random);
  const std::int32_t r2 = cc_jitter(random);
  FireSparkPart& spark = (*context.projectiles)[index].fire_spark;
  if (std::int64_t{spark.age} + spark.age_step < cc_kOne) {
    spark.age += spark.age_step;
    spark.x = cc_wrap_add(spark.x, spark.vx);
    spark.y = cc_wrap_add(spark.y, spark.vy);
    spark.vx = cc_product(spark.damping, std::int64_t{spark.vx} + r1 - cc_kHalf);
    spark.vy = cc_product(spark.damping, std::int64_t{spark.vy} + spark.lift + r2 - cc_kHalf);
    return {};
  }
  if (context.owner->live_sparks == 0) return std::unexpected(TextError(kLiveSparkCountInconsistent));
  ZK_TRY(cc_remove_body(context, index));
  context.owner->live_sparks -= 1;
  return {};
}

// Makes the record the context's fire source while it is stepped, and puts the source back.
class CcSourceScope {
 public:
  CcSourceScope(FireContext& context, std::size_t index) noexcept
      : context_(context), saved_(context.source) {
    context_.source = FireSource::world_object(index);
  }
  ~CcSourceScope() { context_.source = saved_; }
  CcSourceScope(const CcSourceScope&) = delete;
  CcSourceScope& operator=(const CcSourceScope&) = delete;

 private:
  FireContext& context_;
  FireSource saved_;
};

std::expected<void, TextError> cc_step_debris(FireContext& context, std::size_t index) {
  const CcSourceScope scope(context, index);
  CommonDebrisPart debris = (*context.projectiles)[index].common_debris;
  if (std::int64_t{debris.age} + debris.age_step > cc_kDebrisAgeLimit) return cc_remove_body(context, index);
  debris.age += debris.age_step;
  debris.x = cc_wrap_add(debris.x, debris.vx);
  debris.y = cc_wrap_add(debris.y, debris.vy);
  if (cc_row(debris.y) >= context.water_level) {
    queue_fire_burst(context, FireBurst{debris.x, debris.y, kDebrisSplashSprite, 1,
                                        cc_kDebrisSplashFirstScale, cc_kDebrisSplashSecondScale});
    return cc_remove_body(context, index);
  }
  debris.vy = cc_wrap_add(debris.vy, context.gravity);
  const std::int64_t speed = std::llabs(std::int64_t{debris.vx}) + std::llabs(std::int64_t{debris.vy});
  const std::int64_t owed = std::int64_t{debris.smoke} + speed / kDebrisSmokeSpeedDivisor;
  const auto kind = static_cast<std::uint32_t>(static_cast<std::int64_t>(kDebrisSmokeKind) -
                                               ((std::int64_t{debris.age} * 3) >> 16));
  // The debris is written back before its smoke is asked for: a smoke spark may take a record at
  // the end of the table, which moves the records.
  debris.smoke = static_cast<std::int32_t>(owed & 0xFFFF);
  (*context.projectiles)[index].common_debris = debris;
  for (std::int64_t unit = 0; unit < (owed >> 16); ++unit) {
    const std::int32_t r = cc_jitter(context.random->setup);
    SparkRequest smoke;
    smoke.first_word = kDebrisSmokeFirstWord;
    smoke.x = debris.x;
    smoke.y = debris.y;
    smoke.kind = kind;
    smoke.jitter = r / kDebrisSmokeAgeStepDivisor + kDebrisSmokeAgeStepBase;
    spawn_live_spark(context, smoke, true);
  }
  return {};
}

}  // namespace

std::expected<void, TextError> step_common_children(FireContext& context,
                                                    const FireChildRequest::RetainedChildren& step) {
  if (step.lifecycle.size() > kCommonChildLifecycleLimit)
    return std::unexpected(TextError(kLifecyclePrefixBound));
  if (step.prefix > step.lifecycle.size()) return std::unexpected(TextError(kVisitsExceedPrefix));

  // The keys to visit, each once and in list order, all checked before anything changes. The
  // lifecycle entries are not read again: the visits append to the journal, which may hold them.
  std::vector<CcKey> keys;
  std::unordered_set<CcKey, CcKeyHash> visited;
  keys.reserve(static_cast<std::size_t>(step.prefix));
  visited.reserve(static_cast<std::size_t>(step.prefix));
  for (const TaskEvent& event : step.lifecycle.first(static_cast<std::size_t>(step.prefix))) {
    const std::optional<CcKey> key = cc_key_of(event);
    if (!key) return std::unexpected(TextError(kCommonChildNoIdentity));
    if (!visited.insert(*key).second) continue;
    ZK_TRY(cc_check(context, step.scene_children, *key));
    keys.push_back(*key);
  }

  std::vector<SceneChild> scenes(step.scene_children.begin(), step.scene_children.end());
  for (const CcKey& key : keys) {
    if (cc_is_scene(key)) {
      SceneChild* child = cc_scene_child(scenes, key);
      if (child == nullptr) return std::unexpected(TextError(kSceneChildIdentityAbsent));
      ZK_TRY(cc_step_scene_child(context, *child, key));
      continue;
    }
    const CcBody body = ZK_TRY(cc_body(*context.projectiles, key));
    const auto index = static_cast<std::size_t>(key.index);
    if (body == CcBody::kSpark) {
      ZK_TRY(cc_step_spark(context, index));
    } else {
      ZK_TRY(cc_step_debris(context, index));
    }
  }
  std::ranges::copy(scenes, step.scene_children.begin());
  return {};
}

}  // namespace zk::engine
