// Where world objects come into the world: the mines and oil drums a match starts with and the
// ground angle a mine rests at, the drop point of an intelligence crate near a tumbet of the team
// whose turn it is, and the distance from a point to the nearest body of some categories.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/engine/projectile_record.h"

namespace zk::engine {
class SlotTable;
}  // namespace zk::engine

namespace zk::sim {
struct EngineRandom;
}  // namespace zk::sim

namespace zk::world_objects {

class WorldObjectEffects;

inline constexpr std::string_view kGroundLimitText =
    "Ground search limit {} exceeds the supported maximum {}";
inline constexpr std::string_view kIntelligenceTeamText = "Intelligence crate team is unavailable.";
inline constexpr std::string_view kIntelligenceHealthText = "Intelligence candidate has no health binding.";
inline constexpr std::string_view kIntelligenceRemovedText = "The intelligence crate actor was removed.";

inline constexpr std::int32_t kGroundLimitMaximum = 64;
inline constexpr std::int32_t kMineCollisionMask = 0xE44200;
inline constexpr std::int32_t kMineClimbLimit = 4;

// ---------------------------------------------------------------------------------------------
// Initial world objects.

// One initial object: position (16.16), fuse (ms) and class (0 a mine, any other value an oil drum).
// A mine that may never be a dud is protected.
struct InitialObjectRequest {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t fuse_ms = 0;
  std::uint8_t object_class = 0;
  bool protected_mine = false;
  friend bool operator==(const InitialObjectRequest&, const InitialObjectRequest&) = default;
};

// The record appended for every initial object to the engine's list of initial task parents.
struct InitialTaskParent {
  std::uint32_t parent_class = 0;
  std::uint8_t present = 1;
  std::size_t index = 0;
  std::uint64_t appearance = 0;
  std::uint8_t present_second = 1;
  std::uint32_t child_class = 6;
  std::uint8_t present_third = 1;
  friend bool operator==(const InitialTaskParent&, const InitialTaskParent&) = default;
};

struct InitialWorldContext {
  engine::ProjectileTable* table = nullptr;
  std::uint64_t* appearance = nullptr;
  WorldObjectEffects* effects = nullptr;  // its footprint fit is what the construction asks
  std::int32_t bottom_row = 0;            // the world's bottom row, whole pixels
  std::int32_t friction_percent = 0;
  std::vector<InitialTaskParent>* parents = nullptr;
};

// Places the object and answers its registry index. On failure the table is unchanged but for a
// vacant entry that may have been appended.
[[nodiscard]] std::expected<std::size_t, base::TextError> construct_initial_world_object(
    InitialWorldContext& context, const InitialObjectRequest& request);

// The footprint question the ground angle asks: whether the object at (x, y) (16.16) is blocked.
class FootprintProbe {
 public:
  [[nodiscard]] virtual std::expected<bool, base::TextError> blocked(std::int32_t x, std::int32_t y) = 0;

 protected:
  ~FootprintProbe() = default;
};

// The mean slope (16.16 height change per pixel, positive where the ground falls toward the right)
// under an object resting at (x, y); none when it does not rest or no step was taken.
[[nodiscard]] std::expected<std::optional<std::int32_t>, base::TextError> measure_initial_ground_angle(
    FootprintProbe& probe, std::int32_t x, std::int32_t y, std::int32_t climb_limit);

// ---------------------------------------------------------------------------------------------
// Nearest bodies.

// The contact category of a live record and the position it answers at; none for a record that
// answers to no category.
struct CategoryPosition {
  std::uint32_t category = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
};
[[nodiscard]] std::optional<CategoryPosition> world_object_category(
    const engine::ProjectileRecord& record) noexcept;

struct NearestBody {
  bool found = false;
  std::int64_t distance = 0;  // Manhattan, 16.16
  friend bool operator==(const NearestBody&, const NearestBody&) = default;
};

// The least Manhattan distance from (x, y) (16.16) to an occupied actor slot or a live record (not
// leaving) of a category in `mask`.
[[nodiscard]] NearestBody nearest_category_distance(const engine::SlotTable& slots,
                                                    const engine::ProjectileTable& table, std::int32_t x,
                                                    std::int32_t y, std::uint32_t mask);

// ---------------------------------------------------------------------------------------------
// Intelligence crates.

// What the point search reads of a member beyond its slot: whether it is attached and its own fall
// distance then, and its walk byte.
struct MemberSearchWords {
  bool attached = false;
  std::int32_t attached_fall = 0;  // whole pixels
  std::uint8_t walk = 0;
  friend bool operator==(const MemberSearchWords&, const MemberSearchWords&) = default;
};

// The simulation core's reachable-point search and the parts of the actor records this layer does
// not own.
class ReachablePointSearch {
 public:
  [[nodiscard]] virtual MemberSearchWords member_words(std::size_t slot) = 0;
  // The refusal of a gravity word that is zero, negative or the minimum.
  [[nodiscard]] virtual base::TextError gravity_refusal(std::int32_t gravity) = 0;
  // Whether a search may start one pixel below the member (whole pixels).
  [[nodiscard]] virtual std::expected<bool, base::TextError> drop_point_origin(std::size_t slot,
                                                                               std::int32_t x,
                                                                               std::int32_t y) = 0;
  // At most 64 whole-pixel points the member could walk to with the facing and fall distance.
  [[nodiscard]] virtual std::expected<std::vector<std::pair<std::int32_t, std::int32_t>>, base::TextError>
  reachable_points(std::size_t slot, std::int32_t facing, std::int32_t fall_distance) = 0;

 protected:
  ~ReachablePointSearch() = default;
};

struct IntelligenceContext {
  const engine::SlotTable* slots = nullptr;
  const engine::ProjectileTable* table = nullptr;
  WorldObjectEffects* effects = nullptr;  // the footprint tests (crate footprint)
  ReachablePointSearch* search = nullptr;
  sim::EngineRandom* random = nullptr;  // EngineRandom
  std::array<std::uint8_t, 6> roster_counts{};
  std::array<std::array<std::uint16_t, 8>, 6> roster_health{};
  std::int32_t gravity = 0;     // 16.16 per tick
  std::int32_t bottom_row = 0;  // whole pixels
};

struct IntelligencePoint {
  std::int32_t x = 0;  // 16.16
  std::int32_t y = 0;
  bool crowded = false;  // a live mine lies near the chosen member
  friend bool operator==(const IntelligencePoint&, const IntelligencePoint&) = default;
};

// A drop point near a weighted random member of the team, or none.
[[nodiscard]] std::expected<std::optional<IntelligencePoint>, base::TextError>
choose_intelligence_crate_point(IntelligenceContext& context, std::uint32_t team);

// The fall distance (whole pixels) for the gravity word g: g x (h - 1) x (h - 2) / 2 with
// h = ceil(8.0 / g), 0 from g = 8.0 on; none for a g that is not positive or is the minimum.
[[nodiscard]] std::optional<std::int32_t> crate_fall_distance(std::int32_t gravity) noexcept;

}  // namespace zk::world_objects
