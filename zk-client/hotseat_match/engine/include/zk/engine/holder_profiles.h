// Holder profiles: a copy of the terrain plane with the footprints of the actors, the standing world
// objects and the graves stamped into it as solid, against which a girder is tested before it is
// placed. Beside them, the sweep of a projectile that carries a world object's footprint against the
// actors, the terrain and the other world objects, and the small mappers that turn terrain-related
// errors into their display texts.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/bit_plane.h"
#include "zk/sim/trig.h"

namespace zk::formats {
struct ImgError;
struct PaletteRangeError;
}  // namespace zk::formats

namespace zk::sim {
struct ConstraintError;
}  // namespace zk::sim

namespace zk::terrain_source {
class TerrainSource;
}  // namespace zk::terrain_source

namespace zk::engine {

class GirderStamper;
class TerrainChangeLog;

// A footprint with the pixel offsets of its origin from the position it is placed at.
struct HolderFootprint {
  sim::FootprintView footprint{};
  std::int32_t offset_x = 0;
  std::int32_t offset_y = 0;
};

// An owned copy of the terrain plane, with the terrain's layout, into which footprints are stamped.
struct HolderProfile {
  std::vector<std::uint8_t> bytes{};
  sim::PlaneLayout layout{};
  [[nodiscard]] sim::BitPlane plane() const noexcept;
};

inline constexpr std::uint32_t kHolderCategoryLimit = 31;
// The terrain's own category, never stamped.
inline constexpr std::uint32_t kTerrainCategory = 18;
inline constexpr std::uint32_t kGraveCategory = 15;

// Sets the footprint's pixels, placed at the position's whole pixels plus its offsets, in the
// profile; pixels outside the profile's clip or bytes are skipped. Nothing is stamped when disabled,
// for category 18 or a category above 31. A missing footprint is a broken invariant.
void stamp_footprint(HolderProfile& profile, std::uint32_t category, bool enabled, sim::FixedPair position,
                     const HolderFootprint* footprint);

// What the world-object code reports of one world object for the profile (an entry of its list).
struct HolderWorldObject {
  bool occupied = false;
  std::int32_t kind = 0;         // -1 to 3
  std::uint8_t variant = 2;      // 2: none
  bool standing_holder = false;  // the object stands as a holder
  bool strike_held = false;
  sim::FixedPair position{};
  // The object's weapon descriptor (objects of kind -1): its footprint choice and, for an object
  // held by a strike, its strike footprint choice.
  bool has_descriptor = false;
  std::uint32_t footprint_choice = 0;
  std::optional<std::uint32_t> strike_footprint_choice{};
};

inline constexpr std::size_t kGraveEntries = 48;

struct GraveEntry {
  bool occupied = false;
  bool removed = false;
  std::uint8_t flag = 0;  // enables the stamp
  sim::FixedPair position{};
};

// The footprints of the match resources that the profiles stamp.
class HolderFootprints {
 public:
  virtual ~HolderFootprints() = default;
  // The terrain source's owned actor and grave footprints; null when absent.
  [[nodiscard]] virtual const HolderFootprint* actor_footprint() const = 0;
  [[nodiscard]] virtual const HolderFootprint* grave_footprint() const = 0;
  // The projectile footprint of a selector (3 to 6), or the text of its failure.
  [[nodiscard]] virtual std::expected<HolderFootprint, base::TextError> select_projectile_footprint(
      std::uint32_t selector) const = 0;
};

// The contact category of a world object of a kind (and variant, for kind -1).
[[nodiscard]] std::uint32_t world_object_holder_category(std::int32_t kind, std::uint8_t variant) noexcept;

struct HolderProfileInputs {
  const terrain_source::TerrainSource* terrain = nullptr;
  const sim::ActorSlotArray* slots = nullptr;
  std::span<const HolderWorldObject> world_objects{};
  std::span<const GraveEntry> graves{};
  const HolderFootprints* footprints = nullptr;
};

inline constexpr std::string_view kStrikeHolderUnavailable =
    "Girder admission requires the checked strike holder profile.";

// The holder profile of the terrain bytes: the occupied actors (enabled by their `body_active`
// word), the standing world objects and the graves that are not removed, stamped in that order.
[[nodiscard]] std::expected<HolderProfile, base::TextError> stamp_holder_profiles(
    std::span<const std::uint8_t> terrain_bytes, const HolderProfileInputs& inputs);

inline constexpr std::size_t kGirderImages = 18;

// The girder image bank of the match resources (girder_overlaps_plane): whether a non-zero pixel of
// the image, placed at the position, covers a set pixel of the plane.
class GirderBank {
 public:
  virtual ~GirderBank() = default;
  [[nodiscard]] virtual std::expected<bool, base::TextError> girder_overlaps_plane(
      std::uint32_t image, const sim::BitPlane& plane, sim::FixedPair position) const = 0;
};

struct GirderPlacementRequest {
  std::uint32_t image = 0;
  sim::FixedPair position{};
};

// The girder tool tests against the terrain with the turn's recorded changes, the target cursor
// against the terrain source's own plane.
struct GirderToolContext {
  HolderProfileInputs inputs{};
  TerrainChangeLog* changes = nullptr;
  const GirderStamper* stamper = nullptr;
  const GirderBank* bank = nullptr;  // null without a girder bank
};
struct CursorGirderContext {
  HolderProfileInputs inputs{};
  const GirderBank* bank = nullptr;
};

inline constexpr std::string_view kGirderBankUnavailable = "The Girder resource bank is unavailable.";
inline constexpr std::string_view kGirderImageUnavailable = "The selected Girder image is unavailable.";

// Whether the girder image touches the holder profile at the requested position.
[[nodiscard]] std::expected<bool, base::TextError> girder_tool_placement_check(
    const GirderToolContext& context, const GirderPlacementRequest& request);
[[nodiscard]] std::expected<bool, base::TextError> cursor_girder_placement_check(
    const CursorGirderContext& context, const GirderPlacementRequest& request);

// The match collision footprints checked against the terrain: the actor footprint with its offsets
// and the 48 actor entries.
struct CollisionActorEntry {
  sim::FixedPair position{};
  std::uint8_t category = 0;
  std::uint8_t state = 0;
};
struct CollisionFootprints {
  HolderFootprint actor{};
  std::array<CollisionActorEntry, sim::kActorSlots> actors{};
};

// One other world object as the weapon code lists it for a contact sweep.
struct WorldObjectContactEntry {
  std::uint64_t index = 0;
  std::uint32_t identity = 0;
  sim::FixedPair position{};
  std::uint32_t selector = 0;
  std::uint32_t category = 0;
  bool active = false;
};

// What the sweep needs of the match resources and the weapon code.
class WorldObjectSweepServices {
 public:
  virtual ~WorldObjectSweepServices() = default;
  [[nodiscard]] virtual std::expected<CollisionFootprints, base::TextError>
  checked_collision_footprints() = 0;
  // One entry per occupied world object except `leave_out`.
  [[nodiscard]] virtual std::vector<WorldObjectContactEntry> world_object_contact_entries(
      std::uint64_t leave_out, std::uint32_t moving_selector) = 0;
  // Whether the moving footprint of the selector, placed at the position, touches the entry's
  // footprint at the entry's position.
  [[nodiscard]] virtual std::expected<bool, base::TextError> stamp_footprint_for(
      std::uint32_t moving_selector, sim::FixedPair position, const WorldObjectContactEntry& entry) = 0;
};

// A projectile carrying a world object's footprint.
struct SweepProjectile {
  std::uint64_t index = 0;  // its own world-object index
  sim::FixedPair position{};
  std::uint32_t category_mask = 0;
  const HolderFootprint* footprint = nullptr;  // the world-object footprint; null when unavailable
};

struct SweepContext {
  const terrain_source::TerrainSource* terrain = nullptr;
  std::optional<std::span<const std::uint8_t>> staged{};
  SweepProjectile projectile{};
  WorldObjectSweepServices* services = nullptr;
};

inline constexpr std::uint32_t kWorldObjectSweepSelector = 4;
inline constexpr std::string_view kWorldObjectFootprintUnavailable =
    "The checked world-object footprint is unavailable.";

// Whether the projectile, moved to (qx, qy), newly touches an actor, the terrain or another world
// object of its categories; what it already touches where it stands is passed over.
[[nodiscard]] std::expected<bool, base::TextError> sweep_world_object_contacts(SweepContext& context,
                                                                               std::int32_t qx,
                                                                               std::int32_t qy);

// The texts of terrain-related errors.
[[nodiscard]] base::TextError palette_range_text(const formats::PaletteRangeError& error);
[[nodiscard]] base::TextError img_record_text(const formats::ImgError& error);
[[nodiscard]] base::TextError monochrome_storage_text(const sim::MonochromeStorageError& error);
[[nodiscard]] base::TextError constraint_error_text(const sim::ConstraintError& error);

// A result with its error replaced by `text(error)`; a success passes unchanged.
template <typename T, typename E, typename F>
[[nodiscard]] std::expected<T, base::TextError> result_to_text(std::expected<T, E> result, F text) {
  if (!result) return std::unexpected(text(result.error()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*result);
  }
}

template <typename T>
[[nodiscard]] std::expected<T, base::TextError> palette_range_to_text(
    std::expected<T, formats::PaletteRangeError> result) {
  return result_to_text(std::move(result),
                        [](const formats::PaletteRangeError& e) { return palette_range_text(e); });
}
template <typename T>
[[nodiscard]] std::expected<T, base::TextError> img_record_to_text(
    std::expected<T, formats::ImgError> result) {
  return result_to_text(std::move(result), [](const formats::ImgError& e) { return img_record_text(e); });
}
template <typename T>
[[nodiscard]] std::expected<T, base::TextError> monochrome_result_to_text(
    std::expected<T, sim::MonochromeStorageError> result) {
  return result_to_text(std::move(result),
                        [](const sim::MonochromeStorageError& e) { return monochrome_storage_text(e); });
}

// The kinds of a blast staging fault, displayed by name.
enum class StagingFault : std::uint8_t { DifferentPlanes, IndexedStride, IndexedLength };
[[nodiscard]] std::string_view staging_fault_name(StagingFault fault) noexcept;

}  // namespace zk::engine
