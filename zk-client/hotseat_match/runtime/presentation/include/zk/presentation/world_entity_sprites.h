// The world entity packets of the world queue: tumbets in their current pose, projectiles and the
// other weapon entities (carriers, strike payloads, flames, sparks, animals, objects drawn with
// their weapon's body art), and graves. Each packet picks its sprite, animation phase and position,
// is anchored to its entity's interpolated movement, and paints one frame of a prepared atlas page.
// Every failure is a sentence that ends the world paint pass.
//
// The engine is read through WorldEntityEngine, the named values these rules need; the real
// implementation over the match engine is MatchEngineEntities, which takes the values the engine
// does not keep from a WorldEntityExtras supplied by its caller.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/presentation/runtime_accessors.h"
#include "zk/presentation/view_plane.h"
#include "zk/presentation/weapon_entity_sprites.h"
#include "zk/presentation/world_packets.h"
#include "zk/sim/trig.h"
#include "zk/ui/geometry.h"

namespace zk::ui {
struct Painter;
}  // namespace zk::ui

namespace zk::engine {
struct MatchEngine;
struct ProjectileRecord;
}  // namespace zk::engine

namespace zk::presentation {

struct CameraView;
struct MatchSpriteAtlas;

inline constexpr std::string_view kActorNoLongerLive = "The admitted actor identity is no longer live.";
inline constexpr std::string_view kGraveNoLongerLive = "The admitted grave identity is no longer live.";

// The world entity sub-kinds of a kind-4 packet.
inline constexpr std::uint8_t kTumbetEntity = 0;
inline constexpr std::uint8_t kProjectileEntity = 1;
inline constexpr std::uint8_t kGraveEntity = 2;

// What a tumbet is drawn from.
struct TumbetSpriteFacts {
  std::uint32_t movement_mode = 101;
  std::uint32_t pose_sprite = 0;
  std::int32_t pose_phase = 0;
  std::int32_t slope_sign = 0;
  std::int32_t facing = 1;  // 1 or more: mirrored
  WorldPoint position{};
  std::int32_t second_x = 0;       // the x a walking tumbet in pose 37 is drawn at
  std::uint16_t swing = 0;         // movement mode 111
  std::int32_t committed_aim = 0;  // 16.16
  friend bool operator==(const TumbetSpriteFacts&, const TumbetSpriteFacts&) = default;
};

// A flame: its state word (the size class is its top bits), anchor, drawing offset and phase.
struct FlameSpriteState {
  std::int32_t state = 0;
  WorldPoint anchor{};
  WorldPoint offset{};
  std::int32_t phase = 0;
  friend bool operator==(const FlameSpriteState&, const FlameSpriteState&) = default;
};

// A strike carrier: its direction count (1 or more: mirrored), phase and position.
struct CarrierSpriteState {
  std::int32_t direction_count = 0;
  std::int32_t phase = 0;
  WorldPoint position{};
  friend bool operator==(const CarrierSpriteState&, const CarrierSpriteState&) = default;
};

// A fireball: the sprite word of its packet, its direction word (negative: mirrored), phase and
// position.
struct DragonBallSpriteState {
  std::uint32_t sprite_word = 0;
  std::int32_t direction = 0;
  std::int32_t phase = 0;
  WorldPoint position{};
  friend bool operator==(const DragonBallSpriteState&, const DragonBallSpriteState&) = default;
};

// What a live record of the engine's projectile list is drawn from: the entity itself, the index of
// its weapon descriptor, and the sub-records that decide its picture, each present or absent.
struct ProjectileSpriteFacts {
  WeaponEntityFacts entity{};
  std::uint64_t weapon_index = 0;
  std::optional<SpriteChoice> common_debris{};
  std::optional<FlameSpriteState> flame{};
  std::optional<SpriteChoice> fire_spark{};  // a decorative spark
  std::optional<CarrierSpriteState> carrier{};
  bool strike_payload = false;
  std::optional<DragonBallSpriteState> dragon_ball{};
  friend bool operator==(const ProjectileSpriteFacts&, const ProjectileSpriteFacts&) = default;
};

// The engine's values that the entity sprites read. The presentation never changes the engine.
class WorldEntityEngine {
 public:
  WorldEntityEngine() = default;
  WorldEntityEngine(const WorldEntityEngine&) = delete;
  WorldEntityEngine& operator=(const WorldEntityEngine&) = delete;
  virtual ~WorldEntityEngine() = default;
  // The tumbet of a live slot; none for a slot of 48 or more or an empty one.
  [[nodiscard]] virtual std::optional<TumbetSpriteFacts> tumbet(std::size_t slot) const = 0;
  // The points of the rope the tumbet hangs on (at most 258), as the rope presentation gives them.
  [[nodiscard]] virtual std::optional<std::vector<sim::FixedPair>> rope_points(std::size_t slot) const = 0;
  [[nodiscard]] virtual std::size_t projectile_count() const = 0;
  // The record at an index below projectile_count(); none when it is not live.
  [[nodiscard]] virtual std::optional<ProjectileSpriteFacts> projectile(std::size_t index) const = 0;
  // The match's weapon descriptor of a weapon index; null when there is none.
  [[nodiscard]] virtual const WeaponSpriteDescriptor* weapon_descriptor(std::uint64_t index) const = 0;
  // Whether grave slot `index` (below 48) holds a grave.
  [[nodiscard]] virtual bool grave_live(std::size_t index) const = 0;
  // The animation clock of animals and spinning objects.
  [[nodiscard]] virtual std::int32_t tick_count() const = 0;
};

// The values the entity sprites need that the match engine does not keep; each answers for what
// its caller knows and falls back to a neutral value otherwise.
class WorldEntityExtras {
 public:
  WorldEntityExtras() = default;
  WorldEntityExtras(const WorldEntityExtras&) = delete;
  WorldEntityExtras& operator=(const WorldEntityExtras&) = delete;
  virtual ~WorldEntityExtras() = default;
  // The second x word of a walking tumbet; none: the tumbet's own x.
  [[nodiscard]] virtual std::optional<std::int32_t> tumbet_second_x(std::size_t) const {
    return std::nullopt;
  }
  // The swing value of a tumbet in movement mode 111; none: 0.
  [[nodiscard]] virtual std::optional<std::uint16_t> tumbet_swing(std::size_t) const { return std::nullopt; }
  [[nodiscard]] virtual std::optional<std::vector<sim::FixedPair>> rope_points(std::size_t) const {
    return std::nullopt;
  }
  // Completes the facts read from a live record with the values the record does not hold (the
  // special variant bit, the child count, the fuse progress, the phase words, the sprite words of
  // debris, sparks and fireballs).
  virtual void complete_projectile(std::size_t, const engine::ProjectileRecord&,
                                   ProjectileSpriteFacts&) const {}
  [[nodiscard]] virtual const WeaponSpriteDescriptor* weapon_descriptor(std::uint64_t) const {
    return nullptr;
  }
};

// The match engine's actor slots, projectile list, graves and tick counter, with the extras for what
// they lack. Both must outlive the view.
class MatchEngineEntities final : public WorldEntityEngine {
 public:
  MatchEngineEntities(const engine::MatchEngine& engine, const WorldEntityExtras& extras) noexcept
      : engine_(&engine), extras_(&extras) {}
  [[nodiscard]] std::optional<TumbetSpriteFacts> tumbet(std::size_t slot) const override;
  [[nodiscard]] std::optional<std::vector<sim::FixedPair>> rope_points(std::size_t slot) const override;
  [[nodiscard]] std::size_t projectile_count() const override;
  [[nodiscard]] std::optional<ProjectileSpriteFacts> projectile(std::size_t index) const override;
  [[nodiscard]] const WeaponSpriteDescriptor* weapon_descriptor(std::uint64_t index) const override;
  [[nodiscard]] bool grave_live(std::size_t index) const override;
  [[nodiscard]] std::int32_t tick_count() const override;

 private:
  const engine::MatchEngine* engine_;
  const WorldEntityExtras* extras_;
};

// The classic labels a preview pass draws after a tumbet.
class PreviewLabelPainter {
 public:
  PreviewLabelPainter() = default;
  PreviewLabelPainter(const PreviewLabelPainter&) = delete;
  PreviewLabelPainter& operator=(const PreviewLabelPainter&) = delete;
  virtual ~PreviewLabelPainter() = default;
  // Draws the slot's label moved up by `shift` points (0 or negative), where the frame's layout of
  // its labels put it.
  [[nodiscard]] virtual std::expected<void, base::TextError> paint_classic_labels(const ui::Painter& painter,
                                                                                  std::size_t slot,
                                                                                  const EntityView& view,
                                                                                  float shift) = 0;
  // Where the slot's label would be drawn before any shift, without drawing it; none when it draws
  // no label.
  [[nodiscard]] virtual std::expected<std::optional<TumbetLabelPlace>, base::TextError> place_classic_label(
      std::size_t slot, const EntityView& view) = 0;
};

// What the world paint hands to every world entity packet of a pass.
struct WorldEntityFrame {
  const ui::Painter& painter;
  MatchSpriteAtlas& atlas;
  ObjectSpriteMemories memories;
  const WorldEntityEngine& engine;
  std::span<const MotionRecord> motion{};
  std::span<const PointListItem> point_lists{};
  EntityView view{};
  double fraction = 1.0;  // of the way from the previous to the current tick
  const CameraView* camera = nullptr;
  bool preview = false;
  FirePresentationChoice fire{};
  CommonResourceFacts resources{};
  PreviewLabelPainter* labels = nullptr;  // none: no classic labels
  // By actor slot, how far the pass's layout moves the slot's classic label up; empty: not at all.
  std::span<const float> label_shifts{};
};

// Paints one kind-4 packet (its source and payload), dispatching on the sub-kind.
[[nodiscard]] std::expected<void, base::TextError> paint_world_entity(const WorldEntityFrame& frame,
                                                                      const WorldPacketSource& source,
                                                                      const WorldEntityPacket& packet);

[[nodiscard]] std::expected<void, base::TextError> paint_tumbet_entity(const WorldEntityFrame& frame,
                                                                       const WorldEntityPacket& packet);
// Where the classic label that paint_tumbet_entity draws after the tumbet would stand, before the
// layout moves it; none outside a preview pass, without classic labels, or for another sub-kind.
[[nodiscard]] std::expected<std::optional<TumbetLabelPlace>, base::TextError> place_tumbet_entity_label(
    const WorldEntityFrame& frame, const WorldEntityPacket& packet);
[[nodiscard]] std::expected<void, base::TextError> paint_projectile_entity(const WorldEntityFrame& frame,
                                                                           const WorldPacketSource& source,
                                                                           const WorldEntityPacket& packet);
[[nodiscard]] std::expected<void, base::TextError> paint_grave_entity(const WorldEntityFrame& frame,
                                                                      const WorldPacketSource& source,
                                                                      const WorldEntityPacket& packet);

// The sprite a tumbet's pose shows: the drowning pose checked, the aiming pose 115 turned by the
// committed aim, the slope poses moved by the slope sign.
[[nodiscard]] std::expected<std::uint32_t, base::TextError> tumbet_pose_sprite(
    const TumbetSpriteFacts& tumbet);
// The pose phase, or in movement mode 111 a triangle wave of the swing value.
[[nodiscard]] std::int32_t tumbet_pose_phase(const TumbetSpriteFacts& tumbet) noexcept;

// A small filled circle drawn in place of a sprite: at a 16.16 position, max(radius x zoom, 1)
// points in radius, unfaded.
struct EntityMarker {
  WorldPoint position{};
  float radius = 0.0F;  // points per world pixel of zoom
  ui::Color32 colour{};
  friend bool operator==(const EntityMarker&, const EntityMarker&) = default;
};
// Nothing, a sprite or a marker.
using ProjectileArt = std::variant<std::monostate, SpriteChoice, EntityMarker>;

// What a projectile record shows, by the first rule that matches it. `descriptor` may be null (a
// record without descriptor has no profile, no animal and weapon code 0).
[[nodiscard]] std::expected<ProjectileArt, base::TextError> choose_projectile_art(
    ObjectSpriteMemories memories, const ProjectileSpriteFacts& projectile,
    const WeaponSpriteDescriptor* descriptor, const WorldEntityPacket& packet, FirePresentationChoice fire,
    std::int32_t tick_count, const CommonResourceFacts& resources, const MatchSpriteAtlas& atlas);

}  // namespace zk::presentation
