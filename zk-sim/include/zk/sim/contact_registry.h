// The contact registry: up to 256 bodies with identity, position, activity and shape in 32
// categories, and the queries that tell whether a moving object newly touches one of them: the
// general query with its optional baseline cache, the walker query that names the first body
// touched, and the match scene's query with its stored baseline.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/sim/bit_plane.h"

namespace zk::sim {

inline constexpr std::size_t kContactBodyLimit = 256;
inline constexpr std::size_t kContactSlotLimit = 1024;
inline constexpr std::size_t kContactCategories = 32;
inline constexpr std::uint32_t kSceneContactMask = 0xe46200;

struct ContactBody {
  std::uint32_t identity = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool active = false;
};

// Where a body's shape stands, or the text that says why it is unavailable.
struct ContactShape {
  bool placed = false;
  FootprintView footprint{};
  std::int32_t offset_x = 0;
  std::int32_t offset_y = 0;
  std::string unavailable{};

  [[nodiscard]] static ContactShape at(const FootprintView& f, std::int32_t ox, std::int32_t oy) {
    return ContactShape{true, f, ox, oy, {}};
  }
  [[nodiscard]] static ContactShape missing(std::string why) {
    return ContactShape{false, {}, 0, 0, std::move(why)};
  }
};

// An empty slot or a body index.
using ContactSlot = std::optional<std::uint32_t>;
using ContactCategoryLists = std::array<std::vector<ContactSlot>, kContactCategories>;

struct ContactRegistry {
  std::vector<ContactBody> bodies{};
  std::vector<ContactShape> shapes{};  // parallel to bodies
  ContactCategoryLists categories{};
  BodyMask query_mask{};
  std::uint32_t self_identity = 0;
  std::uint32_t category_mask = 0;
};

struct ContactRegistryError {
  enum class Cause : std::uint8_t {
    TooManyBodies,
    TooManySlots,
    ExclusionFlagCount,
    MissingBody,
    DuplicateIdentity,
    BaselineNotPrepared,
    HolderComparison,
    UnsupportedCategories,
    UnsupportedKind,
  };
  Cause cause = Cause::TooManyBodies;
  std::uint64_t bodies = 0;   // TooManyBodies, ExclusionFlagCount
  std::uint64_t limit = 0;    // TooManyBodies, TooManySlots
  std::uint64_t flags = 0;    // ExclusionFlagCount
  std::uint8_t category = 0;  // MissingBody
  std::uint64_t slot = 0;
  std::uint64_t body = 0;
  std::uint32_t identity = 0;  // DuplicateIdentity
  // HolderComparison carries either a shape's stored text or a holder comparison failure.
  std::optional<std::string> comparison_text{};
  HolderOverlapError holder{};
  std::uint32_t mask = 0;  // UnsupportedCategories
  std::uint32_t kind = 0;  // UnsupportedKind

  friend bool operator==(const ContactRegistryError&, const ContactRegistryError&) = default;
};

[[nodiscard]] std::string contact_error_text(const ContactRegistryError& error);

// Exclusion flags of a registry's bodies stored by baseline position (compared exactly). An entry is
// keyed by the position alone and so belongs to one registry.
class BaselineCache {
 public:
  [[nodiscard]] const std::vector<std::uint8_t>* find(std::int32_t x, std::int32_t y) const;
  void store(std::int32_t x, std::int32_t y, std::vector<std::uint8_t> flags);
  [[nodiscard]] std::size_t size() const { return entries_.size(); }

 private:
  std::map<std::pair<std::int32_t, std::int32_t>, std::vector<std::uint8_t>> entries_;
};

// True when the query mask at (qx, qy) touches a selected body it does not touch at (bx, by);
// failures come back as their text.
[[nodiscard]] std::expected<bool, base::TextError> find_body_contacts(const ContactRegistry& registry,
                                                                      std::int32_t bx, std::int32_t by,
                                                                      std::int32_t qx, std::int32_t qy,
                                                                      BaselineCache* cache = nullptr);

// The exclusions of a baseline, with what a walker query needs of the registry (borrowed).
struct ContactBaseline {
  std::array<bool, kContactBodyLimit> excluded{};
  std::span<const ContactBody> bodies{};
  const ContactCategoryLists* categories = nullptr;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t self_identity = 0;
  std::uint32_t category_mask = 0;
  bool prepared = false;
};

// Validates the registry and computes the baseline at (bx, by); `prepared` is set when the
// registry's category mask is non-zero.
[[nodiscard]] std::expected<ContactBaseline, ContactRegistryError> prepare_contact_baseline(
    const ContactRegistry& registry, std::int32_t bx, std::int32_t by);

// The walker's footprint in 32 copies, copy p shifted right by p pixels: 128-byte blocks, each with
// its geometry.
struct WalkerPhaseMasks {
  std::array<std::uint8_t, 32 * 128> data{};
  std::array<PlaneLayout, 32> geometry{};

  [[nodiscard]] FootprintView copy(std::uint32_t phase) const;
};

// The index of the first body, in list order, that the walker at (x, y) touches.
[[nodiscard]] std::expected<std::optional<std::size_t>, ContactRegistryError> first_walker_contact(
    const ContactBaseline& baseline, std::int32_t x, std::int32_t y, std::uint32_t categories,
    std::span<const FootprintView> holders, const WalkerPhaseMasks& phases);

// The match scene's registry: one body in category 18, its holder, the walker's phase copies and
// the one stored baseline.
struct SceneContactRegistry {
  ContactCategoryLists categories{};
  FootprintView holder{};
  WalkerPhaseMasks phases{};
  struct StoredBaseline {
    bool valid = false;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t mask = 0;
    std::uint32_t kind = 0;
    bool flag = false;
  } baseline{};
};

// Whether the walker moving from (bx, by) to (qx, qy) meets the holder. A walker whose footprint
// already overlaps the holder at (bx, by) meets only the holder pixels it newly covers at (qx, qy).
[[nodiscard]] std::expected<bool, ContactRegistryError> collect_scene_contacts(
    SceneContactRegistry& scene, std::int32_t bx, std::int32_t by, std::uint32_t mask, std::uint32_t kind,
    std::int32_t qx, std::int32_t qy);

}  // namespace zk::sim
