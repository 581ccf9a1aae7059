// The computer player's picture of the match for one tick (AiWorld) and the questions its planner
// asks of it: whether a pixel is solid (the terrain with the masks of the bodies that stand in the
// way), whether a body covers a point without also covering the start point (memoised contact
// views), how dangerous the ground is on either side of a column, where to teleport, and which of
// the recorded routes to follow.
//
// The picture is formed from the engine step's world view (form_ai_world) and is the engine's
// production CpuAiWorld. Nothing here changes the match: the only writes are to caches inside the
// world and to the random words callers pass in. Everything is built lazily and lives as long as the
// world; the costliest build, the snapshot of the terrain, copies at most 4 MiB, and every search is
// bounded (49 teleport candidates, each falling at most to the world's bottom; 256 steps per side
// of the edge danger; a bounded memo per contact view), so the cost of the computer player is
// bounded per tick.
//
// Pixel questions never fail: a failure is kept as the deferred error and the pixel answers free.
// The engine-facing operations report the deferred error as their failure once it is set.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/engine/cpu_modes.h"
#include "zk/engine/holder_profiles.h"
#include "zk/engine/terrain_adapters.h"
#include "zk/sim/cpu_navigation.h"
#include "zk/sim/random.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::engine {
struct CpuWorldView;
}

namespace zk::ai {

// ---------------------------------------------------------------------------------------------
// Fixed values and failure texts.

inline constexpr std::uint64_t kSnapshotPlaneLimit = 4'194'304;  // larger planes are never copied
inline constexpr std::uint32_t kLowerLimitDomain = 65'536;       // the lower limit lies below it
inline constexpr std::int32_t kOccupantBandRows = 32;
inline constexpr std::size_t kOccupantBandLimit = 4'096;
// A contact view stores at most this many answers; later answers are given without being kept.
inline constexpr std::size_t kContactMemoLimit = 65'536;

inline constexpr std::uint8_t kTeleportWeapon = 32;
inline constexpr std::uint32_t kTeleportCandidates = 49;
inline constexpr std::int32_t kTeleportSpan = 1'920;  // candidate coordinates are drawn below it
inline constexpr std::int32_t kTeleportFallStep = 8;
inline constexpr std::int32_t kTeleportFallMargin = 64;  // the coarse fall stops this far above the limit
inline constexpr std::int32_t kTeleportDangerLimit = 39'321;  // 0.6, both sides together
inline constexpr std::int32_t kTeleportObjectClearance = 64;
inline constexpr std::int32_t kTeleportMinimumDistance = 256;
inline constexpr std::int64_t kTeleportRowWeight = 40;

inline constexpr std::string_view kLowerLimitOutsideText =
    "CPU terrain lower limit is outside its checked normal domain.";
// The texts with which the occupant index ends its walk. Only the grave text and a footprint
// refusal can come from the step's world view today: it carries no slot states, object generations,
// holder states or strike profiles, so the other situations cannot be seen yet.
inline constexpr std::string_view kLostProjectileText = "CPU pixel query lost a projectile identity.";
inline constexpr std::string_view kGraveHolderText = "CPU pixel query requires the selected grave holder.";
inline constexpr std::string_view kPixelClassText = "CPU pixel class is invalid.";
inline constexpr std::string_view kSpecialHolderText =
    "CPU pixel query requires the selected specialized physical holder.";
inline constexpr std::string_view kStrikeProfileText = "CPU strike holder has no checked profile.";

// The physical categories of the bodies the computer player sees.
inline constexpr std::uint32_t kTumbetCategory = 9;
inline constexpr std::uint32_t kMineCategory = 13;
inline constexpr std::uint32_t kCrateCategory = 14;
inline constexpr std::uint32_t kGraveCategory = 15;
inline constexpr std::uint32_t kObjectCategory = 20;
inline constexpr std::uint32_t kOilDrumCategory = 23;
inline constexpr std::uint32_t kTerrainOnlyCategory = 18;  // never counts as a body category

// ---------------------------------------------------------------------------------------------
// The world's records.

// One tumbet in match order; the list ends with an entry whose state is kAiTumbetEnd.
inline constexpr std::uint8_t kAiTumbetOrdinary = 0;
inline constexpr std::uint8_t kAiTumbetActing = 1;  // placed at the acting tumbet's planned position
inline constexpr std::uint8_t kAiTumbetEnd = 2;
struct AiTumbet {
  std::int32_t x = 0;  // 16.16
  std::int32_t y = 0;
  std::int32_t health = 0;
  std::int32_t spare = 0;
  std::uint16_t team = 0;  // 1 ..= 6
  std::uint8_t flags = 0;  // bit 7: damage to this tumbet is not doubled
  std::uint8_t state = kAiTumbetOrdinary;
  friend bool operator==(const AiTumbet&, const AiTumbet&) = default;
};

struct AiWorldObject {
  std::int32_t x = 0;  // 16.16
  std::int32_t y = 0;
  std::int32_t spare = 0;
  std::uint8_t kind = 0;
  std::array<std::uint8_t, 2> spare_bytes{};
  std::uint8_t gone = 0;  // 0 while the object is live
  friend bool operator==(const AiWorldObject&, const AiWorldObject&) = default;
};

// A mask placed in the world: pixel (x, y) is covered when it lies in the world rectangle, (x -
// origin, y - origin) lies in the mask rectangle and that mask bit is set.
struct AiRect {
  std::int32_t x0 = 0;
  std::int32_t y0 = 0;
  std::int32_t x1 = 0;  // exclusive
  std::int32_t y1 = 0;  // exclusive
  friend bool operator==(const AiRect&, const AiRect&) = default;
};
struct OccupantMask {
  terrain::BitPlane plane{};
  AiRect mask{};   // relative to the origin
  AiRect world{};  // whole pixels
  std::int32_t origin_x = 0;
  std::int32_t origin_y = 0;
};

// The terrain plane with the masks of the obstacle bodies OR-ed in, and the bodies whose masks
// reach beyond the plane's rectangle. Unavailable when the plane is over 4 MiB or a body could not
// be placed; the occupant index answers then.
struct AiTerrainSnapshot {
  bool available = false;
  std::vector<std::uint8_t> bytes{};
  terrain::BitPlane plane{};  // over `bytes`
  std::vector<OccupantMask> occupants{};
};

// The 3 x 3 grid test of ai_grid_blocked (pixels x - 4, x, x + 4 of rows y - 4, y, y + 4) read
// straight from a snapshot plane's bytes. It answers for the points whose nine pixels lie inside the
// plane's clip rectangle and stored bytes, and gives nothing for any other point, which then takes
// the pixel-by-pixel form. The throw search asks this for every tick of every flight it tries; for
// it the rows also keep a map of open tiles (8 x 8 pixels with no set pixel within 4 pixels around
// them), so that a point in open air is answered from that small map alone, and a run of a flight's
// ticks in open air from four reads of it.
class AiGridRows {
 public:
  AiGridRows() = default;
  // Without `open_tiles` the rows answer only the points inside the plane; with it they also keep
  // the open tiles and, for a snapshot without occupants, answer free for a grid wholly beside the
  // plane and the points near its edges pixel by pixel.
  AiGridRows(const AiTerrainSnapshot& snapshot, bool open_tiles);

  [[nodiscard]] std::optional<bool> blocked(std::int32_t x, std::int32_t y) const noexcept {
    if (!usable_ || x < x_first_ || x > x_last_ || y < y_first_ || y > y_last_) {
      if (beside_free_ && (std::int64_t{x} + 4 < clip_.x0 || std::int64_t{x} - 4 >= clip_.x1 ||
                           std::int64_t{y} + 4 < clip_.y0 || std::int64_t{y} - 4 >= clip_.y1))
        return false;
      if (beside_free_ && usable_) return edge_blocked(x, y);
      return std::nullopt;
    }
    // An open tile holds no set byte anywhere near the nine pixels; bytes beyond the stored ones
    // count as clear in either form.
    const auto tile_x = static_cast<std::uint64_t>(x) / kTilePixels;
    const auto tile_y = static_cast<std::uint64_t>(y) / kTilePixels;
    if (tile_x < tile_columns_ && tile_y < tile_rows_ && open_[tile_y * tile_columns_ + tile_x] != 0)
      return false;
    const auto column = static_cast<std::uint64_t>(x - 4);
    const std::uint64_t first = column / 8;
    // The last pixel, x + 4, lies in the byte after the first: the rows are read two bytes at a time.
    const std::uint64_t last = static_cast<std::uint64_t>(y + 4) * stride_ + first + 1;
    if (last >= limit_) return std::nullopt;
    const unsigned shift = static_cast<unsigned>(column % 8);
    const std::uint32_t pixels = (1u << shift) | (1u << (shift + 4)) | (1u << (shift + 8));
    for (const std::int32_t row : {y - 4, y, y + 4}) {
      const std::uint8_t* bytes = data_ + static_cast<std::uint64_t>(row) * stride_ + first;
      const std::uint32_t window = std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8);
      if ((window & pixels) != 0) return true;
    }
    return false;
  }

  // Whether blocked() answers free for every point of the box x0 to x1 by y0 to y1 (whole pixels,
  // inclusive, x0 <= x1 and y0 <= y1): the box lies wholly beside the plane of a snapshot without
  // occupants, or within the directly read points and open tiles alone.
  [[nodiscard]] bool free_box(std::int64_t x0, std::int64_t y0, std::int64_t x1,
                              std::int64_t y1) const noexcept {
    // A box among the open tiles cannot also lie beside the plane, so the tiles are asked first.
    if (among_tiles(x0, y0, x1, y1)) return tiles_open(x0, y0, x1, y1);
    return beside_plane(x0, y0, x1, y1);
  }
  // The two halves of free_box: whether the box lies where the open tiles answer for it, and
  // then whether all its tiles are open; or else whether it lies wholly beside the plane of a
  // snapshot without occupants.
  [[nodiscard]] bool among_tiles(std::int64_t x0, std::int64_t y0, std::int64_t x1,
                                 std::int64_t y1) const noexcept {
    return x0 >= open_x0_ && x1 <= open_x1_ && y0 >= open_y0_ && y1 <= open_y1_;
  }
  [[nodiscard]] bool tiles_open(std::int64_t x0, std::int64_t y0, std::int64_t x1,
                                std::int64_t y1) const noexcept {
    const auto tx0 = static_cast<std::uint64_t>(x0) / kTilePixels;
    const auto tx1 = static_cast<std::uint64_t>(x1) / kTilePixels + 1;
    const std::uint64_t above = static_cast<std::uint64_t>(y0) / kTilePixels * closed_row_;
    const std::uint64_t below = (static_cast<std::uint64_t>(y1) / kTilePixels + 1) * closed_row_;
    const std::uint32_t* closed = closed_before_.get();
    return closed[below + tx1] - closed[below + tx0] - closed[above + tx1] + closed[above + tx0] == 0;
  }
  [[nodiscard]] bool beside_plane(std::int64_t x0, std::int64_t y0, std::int64_t x1,
                                  std::int64_t y1) const noexcept {
    return beside_free_ &&
           (x1 + 4 < clip_.x0 || x0 - 4 >= clip_.x1 || y1 + 4 < clip_.y0 || y0 - 4 >= clip_.y1);
  }

 private:
  static constexpr std::uint64_t kTilePixels = 8;

  // The grid test pixel by pixel for a point near the plane's edge of a snapshot without occupants,
  // where the pixels outside the plane are clear.
  [[nodiscard]] bool edge_blocked(std::int32_t x, std::int32_t y) const noexcept;
  void build_open_tiles();

  const std::uint8_t* data_ = nullptr;
  std::uint64_t stride_ = 0;
  std::uint64_t limit_ = 0;
  std::int64_t x_first_ = 0;
  std::int64_t x_last_ = -1;
  std::int64_t y_first_ = 0;
  std::int64_t y_last_ = -1;
  bool usable_ = false;
  AiRect clip_{};
  bool beside_free_ = false;
  // Per tile (row-major) 1 when no set pixel lies within 4 pixels of the tile, so that the grid
  // test of any point in it reads none.
  std::unique_ptr<std::uint8_t[]> open_{};
  // The number of tiles that are not open above and left of each tile corner (row-major, one more
  // column and row than the tiles), so that a box of tiles is counted with four reads.
  std::unique_ptr<std::uint32_t[]> closed_before_{};
  std::uint64_t tile_columns_ = 0;
  std::uint64_t tile_rows_ = 0;
  std::uint64_t closed_row_ = 0;  // tile_columns_ + 1
  // The boxes free_box answers from the open tiles: inside the directly read points and the tiles
  // (an empty range without open tiles).
  std::int64_t open_x0_ = 0;
  std::int64_t open_x1_ = -1;
  std::int64_t open_y0_ = 0;
  std::int64_t open_y1_ = -1;
};

// One entry of the occupant index: a body or the text of the failure that ended the walk.
struct OccupantBody {
  std::int32_t origin_x = 0;
  std::int32_t origin_y = 0;
  std::optional<AiRect> bounds{};
  AiRect mask{};
  terrain::BitPlane plane{};
};
using OccupantEntry = std::variant<OccupantBody, base::TextError>;

struct AiOccupantIndex {
  std::vector<OccupantEntry> entries{};
  // Bands of 32 rows: entry indices whose bounds reach into band `first_band + i`.
  bool banded = false;
  std::int64_t first_band = 0;
  std::vector<std::vector<std::uint32_t>> bands{};
};

// Pixel tests on a snapshot the caller holds.
[[nodiscard]] bool ai_occupant_covers(const AiTerrainSnapshot& snapshot, std::int32_t x,
                                      std::int32_t y) noexcept;
[[nodiscard]] bool ai_snapshot_pixel(const AiTerrainSnapshot& snapshot, std::int32_t x,
                                     std::int32_t y) noexcept;
// The body test of one index entry (always false for an error entry).
[[nodiscard]] bool occupant_mask_covers(const OccupantEntry& entry, std::int32_t x, std::int32_t y) noexcept;

// ---------------------------------------------------------------------------------------------
// What the world is formed from besides the step's world view.

class AiWorld;

// The weapon evaluation of the computer player, which asks its questions of the world.
class CpuTurnEvaluator {
 public:
  virtual ~CpuTurnEvaluator() = default;
  [[nodiscard]] virtual std::expected<engine::CpuEvaluation, base::TextError> evaluate_cpu_turn(
      AiWorld& world, std::uint8_t weapon, std::uint8_t accuracy, std::uint8_t handicap,
      sim::EngineRandom seed, sim::EngineRandom& word, sim::NavigationRecord& navigation) = 0;
};

// The match services the world reads: the terrain (its contact views are built over it), the
// match's footprints (the tumbet footprint and the footprints of the world-object selectors), the
// holder constraints of the match's bodies and the weapon evaluation. All outlive the world.
struct AiWorldServices {
  const terrain_source::TerrainSource& terrain;
  const engine::HolderFootprints& footprints;
  const engine::HolderConstraints& holders;
  CpuTurnEvaluator& evaluator;
};

// The acting team's settings for this tick.
struct AiWorldSettings {
  std::uint32_t obstacle_categories = 0;  // bit n: category n counts as an obstacle
  std::int32_t gravity = 0;               // 16.16 pixels per tick per tick
  std::uint8_t favoured_flag = 0;
  std::uint16_t favoured_team = 0;
  std::uint32_t own_identity = 0;  // the acting actor's physical identity
  std::array<std::int32_t, engine::kCpuWeaponTableSize> weapon_counts{};
  std::array<std::int32_t, engine::kCpuWeaponTableSize> weapon_preferences{};
};

// The two sides of the edge danger (16.16).
struct EdgeDanger {
  std::int32_t left = 0;
  std::int32_t right = 0;
  friend bool operator==(const EdgeDanger&, const EdgeDanger&) = default;
};

struct RoutePointChoice {
  bool found = false;
  std::size_t index = 0;
  friend bool operator==(const RoutePointChoice&, const RoutePointChoice&) = default;
};

// ---------------------------------------------------------------------------------------------
// The world.

class AiWorld final : public engine::CpuAiWorld {
 public:
  AiWorld(const engine::CpuWorldView& view, const AiWorldServices& services, const AiWorldSettings& settings);
  ~AiWorld() override;
  AiWorld(const AiWorld&) = delete;
  AiWorld& operator=(const AiWorld&) = delete;

  // ---- The world's fields -----------------------------------------------------------------
  [[nodiscard]] std::uint64_t acting_slot() const noexcept { return acting_slot_; }
  [[nodiscard]] std::uint16_t acting_team() const noexcept {
    return static_cast<std::uint16_t>(acting_slot_ / 8 + 1);
  }
  [[nodiscard]] std::int32_t acting_x() const noexcept { return acting_x_; }
  [[nodiscard]] std::int32_t acting_y() const noexcept { return acting_y_; }
  [[nodiscard]] std::uint32_t obstacle_categories() const noexcept { return settings_.obstacle_categories; }
  [[nodiscard]] std::int32_t lower_limit() const noexcept { return lower_limit_; }
  [[nodiscard]] std::uint8_t favoured_flag() const noexcept { return settings_.favoured_flag; }
  [[nodiscard]] std::uint16_t favoured_team() const noexcept { return settings_.favoured_team; }
  [[nodiscard]] std::int32_t gravity() const noexcept { return settings_.gravity; }
  [[nodiscard]] bool acting_live() const noexcept { return live_acting_slot(); }
  // Ends with the kAiTumbetEnd entry.
  [[nodiscard]] std::span<const AiTumbet> tumbets() const noexcept { return tumbets_; }
  [[nodiscard]] std::span<const AiWorldObject> world_objects() const noexcept { return objects_; }
  [[nodiscard]] const std::optional<base::TextError>& deferred_error() const noexcept { return deferred_; }
  // The answers the two cached contact views hold together.
  [[nodiscard]] std::size_t stored_contact_answers() const noexcept;
  // Keeps `error` as the deferred error when none is kept yet.
  void defer_error(base::TextError error);

  // ---- Pixel questions (whole pixels) -------------------------------------------------------
  [[nodiscard]] bool ai_world_pixel(std::int32_t x, std::int32_t y);
  [[nodiscard]] std::expected<bool, base::TextError> ai_occupant_query(std::int32_t x, std::int32_t y);
  // The 3 x 3 grid x - 4, x, x + 4 by y - 4, y, y + 4; with a snapshot its pixels, else the world's.
  [[nodiscard]] bool ai_grid_blocked(const AiTerrainSnapshot* snapshot, std::int32_t x, std::int32_t y);
  // The snapshot of the obstacle categories, built on first use.
  [[nodiscard]] const AiTerrainSnapshot& terrain_snapshot();
  // The grid test's rows over that snapshot with their open tiles, built on first use; none when the
  // snapshot is unavailable.
  [[nodiscard]] const AiGridRows* snapshot_grid();

  // ---- Contacts, ground and destinations ----------------------------------------------------
  // Whether `target` (16.16) lies in the mask of a body of `set` (default: the obstacle categories),
  // other than the acting tumbet, that does not also cover `start` (default: the acting position).
  [[nodiscard]] std::expected<bool, base::TextError> ai_target_covered(engine::CpuPoint target,
                                                                       std::optional<engine::CpuPoint> start,
                                                                       std::optional<std::uint32_t> set);
  // The route-point choice with the acting position as the first reference; a failure becomes the
  // deferred error (replacing an earlier one) and the answer is that nothing was found.
  [[nodiscard]] RoutePointChoice choose_route_point_deferring_errors(
      std::span<const engine::AiStandCandidate> points, engine::CpuPoint second, std::uint32_t flags);
  [[nodiscard]] EdgeDanger measure_edge_danger(std::int32_t x, std::int32_t y);
  [[nodiscard]] std::expected<std::optional<engine::CpuPoint>, base::TextError> choose_teleport_target(
      sim::EngineRandom& word);

  // ---- The engine's interface ---------------------------------------------------------------
  [[nodiscard]] const sim::NavigationWorld& navigation() override;
  [[nodiscard]] std::uint32_t probe_flags() const override { return settings_.obstacle_categories; }
  [[nodiscard]] std::expected<bool, base::TextError> terrain_blocked(std::int32_t x, std::int32_t y,
                                                                     std::uint32_t flags) override;
  [[nodiscard]] std::expected<std::optional<engine::CpuPoint>, base::TextError> find_weapon32_target(
      sim::EngineRandom& word) override;
  [[nodiscard]] std::optional<std::size_t> plan_ai_route(std::span<const sim::RouteEntry> routes,
                                                         engine::CpuPoint target,
                                                         std::int32_t width) override;
  [[nodiscard]] std::array<std::int32_t, 2> height_pair(std::int32_t x, std::int32_t y) override;
  [[nodiscard]] std::expected<engine::CpuEvaluation, base::TextError> evaluate_cpu_turn(
      std::uint8_t weapon, std::uint8_t accuracy, std::uint8_t handicap, sim::EngineRandom seed,
      sim::EngineRandom& word, sim::NavigationRecord& navigation) override;
  [[nodiscard]] std::span<const std::int32_t, engine::kCpuWeaponTableSize> weapon_counts() const override {
    return settings_.weapon_counts;
  }
  [[nodiscard]] std::span<const std::int32_t, engine::kCpuWeaponTableSize> weapon_preferences()
      const override {
    return settings_.weapon_preferences;
  }

 private:
  // One live identity of the physical registry, in registry order.
  struct Body {
    enum class Kind : std::uint8_t { Actor, WorldObject, Other };
    Kind kind = Kind::Other;
    std::int32_t x = 0;  // 16.16
    std::int32_t y = 0;
    std::uint32_t category = 0;
    bool acting = false;
    std::optional<engine::HolderFootprint> footprint{};
    std::optional<base::TextError> footprint_error{};
  };
  struct Layer;
  class Probe;

  [[nodiscard]] Layer& layer(std::uint32_t set);
  void ensure_snapshot(Layer& layer);
  [[nodiscard]] bool layer_pixel(Layer& layer, std::int32_t x, std::int32_t y);
  [[nodiscard]] std::expected<bool, base::TextError> layer_query(Layer& layer, std::int32_t x,
                                                                 std::int32_t y);
  [[nodiscard]] bool live_acting_slot() const noexcept;
  [[nodiscard]] terrain::BitPlane probe_plane();

  terrain_source::TerrainLayoutView layout_{};
  AiWorldServices services_;
  AiWorldSettings settings_;
  std::uint64_t acting_slot_ = 0;
  bool acting_live_ = false;
  std::int32_t acting_x_ = 0;
  std::int32_t acting_y_ = 0;
  std::int32_t lower_limit_ = 0;
  std::int32_t max_drop_ = 0;
  std::vector<AiTumbet> tumbets_{};
  std::vector<AiWorldObject> objects_{};
  std::vector<Body> bodies_{};
  std::vector<sim::NavBody> nav_bodies_{};
  std::vector<engine::AiProbeObject> probe_objects_{};
  // No initialiser: the null pointers need no complete Layer where the class is read.
  std::array<std::unique_ptr<Layer>, 2> layers_;
  std::array<engine::AiContactViewSlot, 2> contact_views_{};
  std::array<std::optional<std::uint32_t>, 2> contact_sets_{};
  std::optional<base::TextError> deferred_{};
  bool deferring_ = false;
  std::unique_ptr<Probe> probe_;
  std::optional<sim::NavigationWorld> navigation_{};
};

// Forms the computer player's world of one tick from the step's world view. A plane whose length
// differs from the length its row extent implies is a broken invariant.
[[nodiscard]] std::expected<std::unique_ptr<engine::CpuAiWorld>, base::TextError> form_ai_world(
    const engine::CpuWorldView& view, const AiWorldServices& services, const AiWorldSettings& settings);

}  // namespace zk::ai
