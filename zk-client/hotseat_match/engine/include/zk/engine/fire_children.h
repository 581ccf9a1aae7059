// The single entry through which every part of the engine asks for the short-lived by-products of
// fire and explosions: fire effect bursts, live sparks, debris, flames, the crater of an explosion,
// fall sprites, the step of the retained common children and the tick of a burning flame.
//
// A caller builds one FireContext (fire_host.h) over the engine records it holds borrowed, names
// the fire source in whose name effects are journaled, and hands construct_fire_children one
// FireChildRequest. The request runs its own steps at once (their failures end it); the
// constructors of the fire host keep the first error they meet in the context's deferred-error
// slot, and the closing of the request reports it. The answer is whether the fire child that made
// the request is still alive: only a flame's tick can answer false.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/engine/fire_host.h"
#include "zk/sim/effect_sprite.h"

namespace zk::engine {

struct SceneChild;
struct TaskEvent;

// The payloads of the requests of construct_fire_children, one per tag.
namespace fire_child {

// Tag 0: a fall-sprite request, handed on unchanged.
struct FallSprite {
  sim::EffectSpriteRequest request{};
  friend bool operator==(const FallSprite&, const FallSprite&) = default;
};
// Tag 1: a scene bubble, which this entry does not make (it is refused).
struct SceneBubble {
  friend bool operator==(const SceneBubble&, const SceneBubble&) = default;
};
// Tag 2: the burst of a name: a small explosion under it and fans spread along it.
struct NameBurst {
  std::int32_t x = 0;  // 16.16
  std::int32_t y = 0;
  std::vector<std::uint8_t> text{};  // the name's bytes; a zero byte ends it early
  friend bool operator==(const NameBurst&, const NameBurst&) = default;
};
// Tag 3: one step of every retained common child (common_children.h): the scene-child table the
// step works on, the journal's common-child lifecycle list as the controls retained it, and how
// many of its entries are admitted for this step.
struct RetainedChildren {
  std::span<SceneChild> scene_children{};  // the 96 scene children
  std::span<const TaskEvent> lifecycle{};
  std::uint64_t prefix = 0;
  friend bool operator==(const RetainedChildren& a, const RetainedChildren& b) noexcept {
    return a.scene_children.data() == b.scene_children.data() &&
           a.scene_children.size() == b.scene_children.size() && a.lifecycle.data() == b.lifecycle.data() &&
           a.lifecycle.size() == b.lifecycle.size() && a.prefix == b.prefix;
  }
};
// Tag 4: the fire part of an explosion of the given source kind.
struct ExplosionFire {
  std::int32_t source_kind = 0;
  BlastNotice notice{};
  friend bool operator==(const ExplosionFire&, const ExplosionFire&) = default;
};
// Tag 5: one live spark, limited to 24 live sparks.
struct LiveSpark {
  SparkRequest spark{};
  friend bool operator==(const LiveSpark&, const LiveSpark&) = default;
};
// Tag 6: a new flame falling from (x, y). The upper seven bits of `generation_byte` are the flame's
// generation.
struct Flame {
  std::int32_t x = 0;  // 16.16
  std::int32_t y = 0;
  std::int32_t burn_weight = 0;
  std::int32_t child_delay = 0;  // milliseconds
  std::uint8_t generation_byte = 0;
  friend bool operator==(const Flame&, const Flame&) = default;
};
// Tag 7: one tick of the live flame in the projectile table record `index` (a broken invariant when
// the record is no live flame), with the flame's fire source in the context. A flame that died
// keeps its record; retiring it is the caller's.
struct FlameStep {
  std::size_t index = 0;
  friend bool operator==(const FlameStep&, const FlameStep&) = default;
};

}  // namespace fire_child

// One request of construct_fire_children: the tag of each variant is its index in `payload`.
struct FireChildRequest {
  using FallSprite = fire_child::FallSprite;
  using SceneBubble = fire_child::SceneBubble;
  using NameBurst = fire_child::NameBurst;
  using RetainedChildren = fire_child::RetainedChildren;
  using ExplosionFire = fire_child::ExplosionFire;
  using LiveSpark = fire_child::LiveSpark;
  using Flame = fire_child::Flame;
  using FlameStep = fire_child::FlameStep;

  using Payload = std::variant<FallSprite, SceneBubble, NameBurst, RetainedChildren, ExplosionFire, LiveSpark,
                               Flame, FlameStep>;
  Payload payload{};

  [[nodiscard]] std::uint32_t tag() const noexcept { return static_cast<std::uint32_t>(payload.index()); }
  friend bool operator==(const FireChildRequest&, const FireChildRequest&) = default;
};

// Tags of FireChildRequest.
inline constexpr std::uint32_t kFireFallSpriteTag = 0;
inline constexpr std::uint32_t kFireSceneBubbleTag = 1;
inline constexpr std::uint32_t kFireNameBurstTag = 2;
inline constexpr std::uint32_t kFireRetainedChildrenTag = 3;
inline constexpr std::uint32_t kFireExplosionTag = 4;
inline constexpr std::uint32_t kFireLiveSparkTag = 5;
inline constexpr std::uint32_t kFireFlameTag = 6;
inline constexpr std::uint32_t kFireFlameStepTag = 7;

// Refusals and failure texts of the requests. "{}" is replaced by the inner text.
inline constexpr std::string_view kSceneBubbleRefusal =
    "A scene bubble must reach the existing scene task owner.";
inline constexpr std::string_view kExplosionFireFailure = "Common terrain effects failed: {}";
inline constexpr std::string_view kLiveFlameCountInconsistent = "The live flame count is inconsistent.";

// The largest power of an explosion (0..255 admitted).
inline constexpr std::int32_t kFireMaxPower = 255;

// Runs the request in the context; see the file comment. Every request but a flame's tick answers
// true on success; a flame's tick answers whether the flame lives (its death lowers the live flame
// count).
[[nodiscard]] std::expected<bool, base::TextError> construct_fire_children(FireContext& context,
                                                                           const FireChildRequest& request);

// The request of the fire part of an explosion at a point (explode_at_point): the explosion's child
// profile names the request's tag (which must be ExplosionFire's) and the source kind. The engine
// tick's ExplosionServices forwards its construct_fire_children to construct_fire_children with
// this request, in a FireContext over its tick world.
[[nodiscard]] FireChildRequest explosion_fire_request(const BlastNotice& notice, FireChildProfile profile);

}  // namespace zk::engine
