// The common children: the short-lived by-products of fire that are not flames (rising scene
// bubbles, live sparks of smoke and glow, and debris), and the step that moves, ages and retires
// every one of them that the journal's common-child lifecycle list retains.
//
// A scene child lives in the scene-child table; sparks and debris are records of the projectile
// table (the spark part and the common debris part of a ProjectileRecord). The lifecycle list is
// the journal's task event list: an event of kind 5 names a scene child by its table index (the
// task value is its identity); events of kinds 0 to 3 name a projectile record by the index and the
// serial of their physical identity, the serial being the record's `order`. The step draws its
// jitter from the first random word of the actor table's tail, not from `EffectRandom`.
//
// Every key the step will visit is checked against the tables as they are before anything changes,
// so a refused key leaves the scene children, the records, the counts and the random words as they
// were. A failure met during the visits (a full journal, an inconsistent spark count) ends the step
// with the visits made so far in the tick's working records, which the engine tick then drops.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/engine/fire_children.h"

namespace zk::engine {

inline constexpr std::size_t kSceneChildren = 96;  // indices 0..95
inline constexpr std::size_t kCommonChildLifecycleLimit = 127'720;

// Scene-child states: 1 retires the child at its next step, 2 holds its animation, 255 is retired.
inline constexpr std::uint8_t kSceneChildRetiring = 1;
inline constexpr std::uint8_t kSceneChildHeld = 2;
inline constexpr std::uint8_t kSceneChildRetired = 255;

// The lifecycle tag of a scene child (a task event of this kind).
inline constexpr std::uint64_t kSceneChildLifecycleTag = 5;

// One entry of the scene-child table: a rising bubble.
struct SceneChild {
  std::uint8_t state = kSceneChildRetired;
  std::int32_t x = 0;  // 16.16
  std::int32_t y = 0;
  std::int32_t vx = 0;  // 16.16 per tick
  std::int32_t vy = 0;
  std::int32_t weight = 0;  // 16.16: the share of gravity that pulls it up
  std::uint16_t animation_phase = 0;
  std::uint64_t identity = 0;

  [[nodiscard]] bool live() const noexcept { return state != kSceneChildRetired; }
  friend bool operator==(const SceneChild&, const SceneChild&) = default;
};
using SceneChildTable = std::array<SceneChild, kSceneChildren>;

// Scene children: damping 0.8 per step and the animation's advance.
inline constexpr std::int32_t kSceneChildDamping = 52'428;
inline constexpr std::uint16_t kSceneChildAnimationStep = 393;

// Debris smoke: one spark per 20 pixels per tick of speed, first word 0x60065, kind 641 falling
// with age; a debris that reaches the water bursts with sprite 23.
inline constexpr std::uint32_t kDebrisSmokeFirstWord = 0x60065;
inline constexpr std::uint32_t kDebrisSmokeKind = 641;
inline constexpr std::int32_t kDebrisSmokeSpeedDivisor = 20;
inline constexpr std::int32_t kDebrisSmokeAgeStepBase = 1638;
inline constexpr std::int32_t kDebrisSmokeAgeStepDivisor = 100;
inline constexpr std::uint32_t kDebrisSplashSprite = 23;

// Refusals of the step.
inline constexpr std::string_view kLifecyclePrefixBound =
    "The common child lifecycle prefix exceeds its journal bound.";
inline constexpr std::string_view kVisitsExceedPrefix =
    "The common child visits exceed their admitted lifecycle prefix.";
inline constexpr std::string_view kSceneChildIdentityAbsent =
    "The address5 scene child identity is absent or reused.";
inline constexpr std::string_view kCommonChildIdentityAbsent =
    "The common child identity is absent or has a reused physical slot.";
inline constexpr std::string_view kCommonChildConflictingOwners =
    "The common child has conflicting spark and debris owners.";
inline constexpr std::string_view kCommonChildNoPrincipal =
    "The address5 child has no recovered spark or debris principal.";
inline constexpr std::string_view kCommonChildNoIdentity =
    "The address5 child has no admitted common projectile identity.";
inline constexpr std::string_view kLiveSparkCountInconsistent = "The live spark count is inconsistent.";

// One step of every retained common child: the lifecycle entries [0, prefix) in list order, each
// key (tag, identity, index) once. Works in `context` (its fire source is the debris record while a
// debris is stepped and is restored afterwards); does not close the request (construct_fire_children
// does). The scene-child table is written back only when every visit succeeded.
[[nodiscard]] std::expected<void, base::TextError> step_common_children(
    FireContext& context, const FireChildRequest::RetainedChildren& step);

}  // namespace zk::engine
