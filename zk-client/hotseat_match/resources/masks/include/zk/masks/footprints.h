// Collision and stamp footprints: the small 1-bit masks that stand for a tumbet, a projectile or a
// world object wherever the match tests for contact. A footprint is placed at a body's whole-pixel
// position shifted by its hotspot offsets; its set bits are the body's solid pixels.
//
// This file holds the owned footprint and its view, the cutting of footprints out of the masks
// image, the grown holder footprint, the footprints a match is prepared with and the accessor that
// turns a projectile footprint selector into one of them, and the footprint queries the engine runs
// every tick: the checked collision footprints, the collision entries of the world bodies and the
// overlap of two selector footprints.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/engine/holder_profiles.h"
#include "zk/engine/staged_collision.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/bit_plane.h"

namespace zk::engine {
struct ProjectileRecord;
class ProjectileTable;
}  // namespace zk::engine

namespace zk::masks {

// The most pixels a footprint used as a placed mask may cover (counted when both sides are non-zero).
inline constexpr std::uint64_t kFootprintPixelLimit = sim::kMaxFootprintPixels;
// The widest and tallest footprint that can still be grown by 5 pixels on every side.
inline constexpr std::uint32_t kMaxDilatableSide = 65'525;
inline constexpr std::int32_t kHolderGrowth = 5;

inline constexpr std::string_view kMasksImageUnsupported = "Masks.IMG does not contain the supported match footprints.";
inline constexpr std::string_view kHolderWidthOverflow = "Terrain holder width overflow.";
inline constexpr std::string_view kHolderHeightOverflow = "Terrain holder height overflow.";
inline constexpr std::string_view kCheckedFootprintsUnavailable = "The checked collision footprints are unavailable: ";
inline constexpr std::string_view kSelector5Unavailable = "The checked selector5 footprint is unavailable.";
inline constexpr std::string_view kWorldObjectFootprintUnavailable = "The checked world-object footprint is unavailable.";

// An owned 1-bit footprint. Pixel (x, y) is bit x & 7 of byte y * stride + x / 8; the clip is always
// (0, 0, width, height); `size` holds the width in its low and the height in its high 16 bits.
struct OwnedFootprint {
  std::vector<std::uint8_t> rows{};
  std::int32_t clip_x0 = 0;
  std::int32_t clip_y0 = 0;
  std::int32_t clip_x1 = 0;  // exclusive
  std::int32_t clip_y1 = 0;  // exclusive
  std::uint64_t stride = 0;
  std::uint64_t valid_length = 0;
  std::uint32_t size = 0;
  // Added to a body's whole-pixel position to give the footprint's top-left corner.
  std::int32_t offset_x = 0;
  std::int32_t offset_y = 0;

  [[nodiscard]] std::uint16_t width() const noexcept { return static_cast<std::uint16_t>(size & 0xFFFF); }
  [[nodiscard]] std::uint16_t height() const noexcept { return static_cast<std::uint16_t>(size >> 16); }
  // Pixels outside the clip read as clear.
  [[nodiscard]] bool pixel(std::int32_t x, std::int32_t y) const noexcept;
  // Sets a pixel inside the clip; one outside is ignored.
  void set_pixel(std::int32_t x, std::int32_t y) noexcept;
  friend bool operator==(const OwnedFootprint&, const OwnedFootprint&) = default;
};

// A zero-filled footprint of `width` x `height` with zero offsets; an empty side or storage above
// 64 MiB fails with the monochrome storage error's text.
[[nodiscard]] std::expected<OwnedFootprint, base::TextError> new_mask_plane(std::uint16_t width,
                                                                           std::uint16_t height);

// The borrowed view of the footprint's bits. A buffer whose length differs from the valid length is
// a broken invariant.
[[nodiscard]] sim::FootprintView owned_footprint_view(const OwnedFootprint& footprint);

// The view with the footprint's hotspot offsets, as the engine's holder profiles and collision
// context place it.
[[nodiscard]] engine::HolderFootprint holder_footprint(const OwnedFootprint& footprint);

// A rectangle of image columns x0..x1 and rows y0..y1, right and bottom edges excluded.
struct MaskRectangle {
  std::uint16_t x0 = 0;
  std::uint16_t y0 = 0;
  std::uint16_t x1 = 0;
  std::uint16_t y1 = 0;
};
struct MaskHotspot {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// Where the masks image holds the tumbet and the projectile footprints.
inline constexpr MaskRectangle kTumbetMaskRectangle{13, 10, 22, 26};
inline constexpr MaskHotspot kTumbetMaskHotspot{17, 19};
inline constexpr MaskRectangle kProjectileMaskRectangle{45, 7, 52, 12};
inline constexpr MaskHotspot kProjectileMaskHotspot{48, 9};

// Cuts the footprint of `rectangle` out of an 8-bit IMG file: every non-zero pixel is solid; the
// offsets are the rectangle's origin minus the hotspot.
[[nodiscard]] std::expected<OwnedFootprint, base::TextError> extract_mask_footprint(base::Bytes image,
                                                                                   MaskRectangle rectangle,
                                                                                   MaskHotspot hotspot);

// The footprint grown by 5 pixels on every side, at the same place in the world: it covers every
// pixel within 5 pixels (in x and in y) of a set pixel of the source.
[[nodiscard]] std::expected<OwnedFootprint, base::TextError> dilate_holder_footprint(
    const OwnedFootprint& source);

// The footprints a match is prepared with: the tumbet and projectile footprints (always present),
// the selector-5 footprint of a strike that needs it, and the world-object pair.
struct MatchFootprints {
  OwnedFootprint tumbet{};
  OwnedFootprint projectile{};
  std::optional<OwnedFootprint> selector5{};
  std::optional<std::array<OwnedFootprint, 2>> world_objects{};
  friend bool operator==(const MatchFootprints&, const MatchFootprints&) = default;
};

// The footprint of a projectile footprint selector: 3 the projectile footprint, 4 and 6 the first and
// second world-object footprint, 5 the selector-5 footprint; any other selector is refused.
[[nodiscard]] std::expected<const OwnedFootprint*, base::TextError> select_projectile_footprint(
    const MatchFootprints& footprints, std::uint32_t selector);

// The engine's view of the match footprints: the tumbet footprint for the actors, the projectile
// footprint for the graves (the default footprint every grave uses) and the selector accessor.
class MatchHolderFootprints final : public engine::HolderFootprints {
 public:
  explicit MatchHolderFootprints(const MatchFootprints& footprints);
  [[nodiscard]] const engine::HolderFootprint* actor_footprint() const override;
  [[nodiscard]] const engine::HolderFootprint* grave_footprint() const override;
  [[nodiscard]] std::expected<engine::HolderFootprint, base::TextError> select_projectile_footprint(
      std::uint32_t selector) const override;

 private:
  const MatchFootprints* footprints_;
  engine::HolderFootprint actor_;
  engine::HolderFootprint grave_;
};

// The per-tick collision context: one row per actor slot, the caller's terrain plane, the tumbet and
// projectile footprint views, the projectile footprint's size, its negated hotspot offsets and the
// tumbet footprint's offsets.
struct CheckedCollisionFootprints {
  std::array<engine::StagedActorRow, sim::kActorSlots> rows{};
  sim::BitPlane terrain{};
  sim::FootprintView tumbet{};
  sim::FootprintView projectile{};
  std::uint32_t projectile_width = 0;
  std::uint32_t projectile_height = 0;
  std::int32_t projectile_origin_x = 0;  // the projectile footprint's offsets, negated
  std::int32_t projectile_origin_y = 0;
  std::int32_t tumbet_offset_x = 0;
  std::int32_t tumbet_offset_y = 0;
};

// The actor row of one slot: for an occupied slot its position, velocity, movement mode, category,
// weight and restitution words and the state 1 when its body is active, else 0; an empty slot's row
// has state 2 and nothing else.
[[nodiscard]] engine::StagedActorRow actor_collision_row(const sim::MatchActorSlot& slot) noexcept;

[[nodiscard]] std::expected<CheckedCollisionFootprints, base::TextError> checked_collision_footprints(
    const MatchFootprints& footprints, const sim::ActorSlotArray& slots, const sim::BitPlane& terrain);

// The collision entry of one world body of the projectile table.
struct TaskCollisionEntry {
  std::uint32_t present = 1;
  std::uint64_t index = 0;
  sim::FootprintView footprint{};
  std::int32_t x = 0;  // 16.16
  std::int32_t y = 0;
  std::int32_t vx = 0;
  std::int32_t vy = 0;
  std::int32_t offset_x = 0;
  std::int32_t offset_y = 0;
  std::uint32_t zero = 0;
  std::int32_t spin_word = 0;
  std::int32_t percentage_word = 0;
  std::uint8_t active = 0;
  std::uint8_t weapon_task = 0;
  std::uint8_t category = 0;
};

// The footprint selector and contact category of a world body by its kind: 3 and 13 for an initial
// mine, 3 and 20 for an anonymous object, 4 and 14 for a crate, 6 and 23 for an oil drum, 3 and 13
// for a weapon body, which has a collision entry only when it carries a mine part.
struct TaskFootprintClass {
  std::uint32_t selector = 3;
  std::uint8_t category = 13;
  bool has_entry = true;
};
[[nodiscard]] TaskFootprintClass task_footprint_class(const engine::ProjectileRecord& record) noexcept;

// One entry per live world body in table order; the first footprint refusal ends the call.
[[nodiscard]] std::expected<std::vector<TaskCollisionEntry>, base::TextError> projectile_collision_entries(
    const engine::ProjectileTable& table, const MatchFootprints& footprints);

// Whether the footprint of `selector` placed at (x, y) in 16.16 overlaps the target body's own
// footprint (the selector of its kind) at the target's position.
[[nodiscard]] std::expected<bool, base::TextError> footprint_overlaps_task(const MatchFootprints& footprints,
                                                                          std::uint32_t selector, std::int32_t x,
                                                                          std::int32_t y,
                                                                          const engine::ProjectileRecord& target);

}  // namespace zk::masks
