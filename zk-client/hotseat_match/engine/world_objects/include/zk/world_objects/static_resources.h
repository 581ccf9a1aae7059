// The static sprite descriptors the presentation draws the world from. Each frame the presentation
// hands every subject it shows (a tumbet, a task of the projectile table or a grave) to
// verify_static_world_resource, which checks that the subject still exists with the identity it
// was admitted with and converts its engine state into at most one descriptor: which sprite, where,
// which frame and in which draw order.
//
// An admitted subject is a physical identity of the common registry (its class byte, then a
// 15-byte key: an actor's slot, a task's registry index and appearance number, a grave's slot and
// generation); its rank in the registry orders the drawing.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/engine/identity_registry.h"
#include "zk/engine/projectile_record.h"

namespace zk::world_objects {

inline constexpr std::string_view kActorNotLiveText = "The admitted actor identity is no longer live.";
inline constexpr std::string_view kActorNoRankText = "The admitted actor has no common physical rank.";
inline constexpr std::string_view kGraveGenerationText = "The admitted grave generation is unsupported.";
inline constexpr std::string_view kGraveNotLiveText = "The admitted grave identity is no longer live.";
inline constexpr std::string_view kGraveNoRankText = "The admitted grave has no common physical rank.";
inline constexpr std::string_view kProjectileNotLiveText =
    "The admitted projectile identity is no longer live.";
inline constexpr std::string_view kProjectileNoRankText =
    "The admitted physical projectile has no common rank.";
inline constexpr std::string_view kAnonymousNoAnimalText = "Anonymous world projectile has no animal state.";
inline constexpr std::string_view kAnimalConversionText = "The animal static resource conversion {}";
inline constexpr std::string_view kMineNoStateText = "The initial mine has no retained mine state.";
inline constexpr std::string_view kAlternateAppearanceText =
    "The alternate world appearance has no sprite for {}";

// Subject classes.
inline constexpr std::uint8_t kActorSubject = 0;
inline constexpr std::uint8_t kTaskSubject = 1;
inline constexpr std::uint8_t kGraveSubject = 2;

// Draw-order bases.
inline constexpr std::uint32_t kActorDrawOrder = 0xB0000;
inline constexpr std::uint32_t kGraveDrawOrder = 0x110000;
inline constexpr std::uint32_t kCrateDrawOrder = 0x90001;
inline constexpr std::uint32_t kOilDrumDrawOrder = 0xD0001;

// Sprites of the world objects and graves.
inline constexpr std::uint32_t kCrateSprite = 446;        // a weapon or utility crate
inline constexpr std::uint32_t kHealthCrateSprite = 449;  // content word 0
inline constexpr std::uint32_t kSinkingCrateSprite = 532;
inline constexpr std::uint32_t kSinkingHealthCrateSprite = 533;
inline constexpr std::uint32_t kOilDrumSprite = 452;
inline constexpr std::uint32_t kAlternateObjectSprite = 513;
inline constexpr std::uint32_t kSmallGraveOffset = 574;
inline constexpr std::uint32_t kMiddleGraveOffset = 580;
inline constexpr std::uint32_t kLargeGraveOffset = 586;
// The flag bits of a sprite word start here (below are the match sprite id and two free bits).
inline constexpr std::uint32_t kSpriteFlagShift = 18;
inline constexpr std::uint32_t kMirroredSpriteFlag = 1u << kSpriteFlagShift;
// Ticks per second of the engine; an oil drum's frame word is the elapsed time in 16.16 seconds.
inline constexpr std::uint64_t kTicksPerSecond = 50;

// One static sprite descriptor.
struct StaticResourceDescriptor {
  std::uint8_t subject_class = 0;
  std::uint64_t subject_index = 0;
  std::uint32_t sprite = 0;  // low 16 bits the match sprite id, bits 18 and up flags
  std::int32_t x = 0;        // 16.16
  std::int32_t y = 0;
  std::uint32_t frame = 0;
  std::uint32_t draw_order = 0;
  friend bool operator==(const StaticResourceDescriptor&, const StaticResourceDescriptor&) = default;
};

// A grave as the conversion reads it: vacant when its first word is 2; its position (16.16), base
// word, value word, flag word and frame word.
struct StaticGraveRecord {
  std::uint32_t present = engine::kVacantRecordTag;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t base = 0;
  std::int32_t value = 0;
  std::int32_t flag = 0;
  std::uint32_t frame = 0;
  friend bool operator==(const StaticGraveRecord&, const StaticGraveRecord&) = default;
};

// The sprite of a grave: base + 574 for a value below 31, + 580 below 61, else + 586, mirrored
// (bit 18) when the flag word is positive.
[[nodiscard]] std::uint32_t grave_static_sprite(const StaticGraveRecord& grave) noexcept;
// A crate's sprite: 446 (449 when its content word is 0), plus 2 in mode 100 and 1 in mode 101;
// 532 (533) in mode 102.
[[nodiscard]] std::uint32_t crate_static_sprite(std::int32_t contents, std::int32_t mode) noexcept;
// An oil drum's sprite: 452 + min(3, damage x 4 / 100).
[[nodiscard]] std::uint32_t oil_drum_static_sprite(std::int32_t damage) noexcept;
// The alternate appearance of a world object: the oil drum sprites 452..455 become 513, the crate
// sprites 446 and 449 become 532 and 533; any other sprite is refused with a formatted text.
[[nodiscard]] std::expected<std::uint32_t, base::TextError> alternate_appearance_sprite(std::uint32_t sprite);
// The static form of an animal sprite: 456, 458, 459, 460 and 461 become 534 to 538; any other
// sprite gives "The animal static resource conversion {}".
[[nodiscard]] std::expected<std::uint32_t, base::TextError> animal_static_form(std::uint32_t sprite);

// What the presentation's animal conversion answers for an anonymous object: its sprite, whether
// the static form is wanted, and the flag byte for bits 18 and up of the sprite word, with the
// frame word.
struct AnimalStaticSprite {
  std::uint32_t sprite = 0;
  bool static_form = false;
  std::uint8_t flags = 0;
  std::uint32_t frame = 0;
  friend bool operator==(const AnimalStaticSprite&, const AnimalStaticSprite&) = default;
};

// The conversions the world-object layer takes from its neighbours: the presentation's animal
// conversion, the common registry's placed-body conversion (of a mine state, or of a weapon task's
// world or placed body), the alternate-appearance word of a drum and the descriptor of a weapon
// task (whose draw order follows the task's own flags).
class StaticResourceSources {
 public:
  virtual ~StaticResourceSources() = default;
  [[nodiscard]] virtual std::expected<AnimalStaticSprite, base::TextError> animal_static_sprite(
      const engine::ProjectileRecord& record) const = 0;
  [[nodiscard]] virtual std::expected<StaticResourceDescriptor, base::TextError> placed_body_static_resource(
      const engine::ProjectileRecord& record, std::uint32_t rank) const = 0;
  [[nodiscard]] virtual bool alternate_appearance(const engine::ProjectileRecord& record) const = 0;
  [[nodiscard]] virtual std::expected<StaticResourceDescriptor, base::TextError> weapon_task_static_resource(
      const engine::ProjectileRecord& record, std::uint32_t rank) const = 0;
};

// The engine state a conversion reads.
struct StaticWorldState {
  const sim::ActorSlotArray* actors = nullptr;
  std::span<const StaticGraveRecord> graves{};  // 48, one per actor slot
  const engine::ProjectileTable* tasks = nullptr;
  std::uint64_t tick = 0;
};

// The descriptors of the admitted subject: one, none for a class of 3 and above, or the refusal.
[[nodiscard]] std::expected<std::vector<StaticResourceDescriptor>, base::TextError>
verify_static_world_resource(const StaticWorldState& state, const engine::CommonRegistry& registry,
                             const StaticResourceSources& sources, const engine::PhysicalIdentity& subject);

}  // namespace zk::world_objects
