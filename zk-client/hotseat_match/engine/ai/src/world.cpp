#include "zk/ai/world.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "zk/base/crash.h"
#include "zk/engine/cpu_probe_adapter.h"
#include "zk/engine/cpu_step.h"
#include "zk/engine/session_error.h"
#include "zk/sim/bit_plane.h"
#include "zk/sim/cpu_probes.h"

namespace zk::ai {
namespace {

constexpr std::string_view kMatchActorSlot = "match actor slot";
constexpr std::string_view kNoTumbetFootprint = "The CPU world has no checked tumbet collision footprint.";

base::TextError actor_slot_failure() {
  return engine::session_text(engine::MovementSessionError::invalid(kMatchActorSlot));
}

bool in_set(std::uint32_t set, std::uint32_t category) noexcept {
  return category < 32 && ((set >> category) & 1u) != 0;
}

bool inside(const AiRect& r, std::int64_t x, std::int64_t y) noexcept {
  return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
}

AiRect plane_rect(const terrain::BitPlane& plane) noexcept {
  return {plane.clip_x0, plane.clip_y0, plane.clip_x1, plane.clip_y1};
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) noexcept {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

bool fits_i32(std::int64_t v) noexcept {
  return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

// Sets bit (x, y) of a plane's bytes; the caller has checked the coordinates.
void set_plane_bit(std::vector<std::uint8_t>& bytes, const terrain::BitPlane& plane, std::int32_t x,
                   std::int32_t y) noexcept {
  const std::uint64_t offset =
      static_cast<std::uint64_t>(y) * plane.stride + static_cast<std::uint64_t>(x) / 8;
  if (offset < plane.valid_len && offset < bytes.size())
    bytes[offset] |= static_cast<std::uint8_t>(1u << (x % 8));
}

// The kind byte of a target that is a world object, and its footprint selector.
std::uint32_t object_selector(std::uint8_t kind) noexcept {
  switch (kind) {
    case engine::kCpuTargetCrate:
      return engine::kWorldObjectFootprint;
    case engine::kCpuTargetOilDrum:
      return engine::kExtraFootprint;
    default:
      return engine::kDefaultFootprint;
  }
}

bool is_world_object_kind(std::uint8_t kind) noexcept {
  return kind == engine::kCpuTargetMine || kind == engine::kCpuTargetCrate ||
         kind == engine::kCpuTargetObject || kind == engine::kCpuTargetOilDrum;
}

std::int32_t whole(std::int32_t fixed) noexcept {
  return fixed >> 16;
}

// A whole-pixel coordinate as a 16.16 value without fraction.
std::int32_t fixed_of(std::int32_t pixel) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(pixel) << 16);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Bodies and layers.

// The pixel picture of one category set: its snapshot and its occupant index, each built once.
struct AiWorld::Layer {
  std::uint32_t set = 0;
  bool snapshot_built = false;
  bool snapshot_building = false;
  AiTerrainSnapshot snapshot{};
  bool index_building = false;
  std::optional<std::expected<AiOccupantIndex, base::TextError>> index{};
  std::optional<AiGridRows> grid{};
};

// The exploration's blocked probe: the world's terrain view with the obstacle categories.
//
// The answer depends on the whole pixels of the position alone (the footprint is placed at them) and
// the world's picture does not change while it lives, so answers are remembered: the route search
// asks for many positions more than once (a footing step's last probe is the next node's standing
// probe, and the level-ground checks walk over the same pixels again). The memory is a fixed table
// in which a newer answer replaces an older one of the same slot; failures are never kept, and once
// the world holds a deferred error every question goes to the terrain view again, which reports it.
class AiWorld::Probe final : public sim::NavigationProbe {
 public:
  explicit Probe(AiWorld& world) : world_(world) {}
  [[nodiscard]] std::expected<bool, base::TextError> blocked(std::int32_t x, std::int32_t y) override {
    if (world_.deferred_) return world_.terrain_blocked(x, y, world_.probe_flags());
    const std::uint64_t key =
        (std::uint64_t{static_cast<std::uint32_t>(whole(x))} << 32) | static_cast<std::uint32_t>(whole(y));
    if (answers_.empty()) answers_.resize(kSlots);
    Answer& slot = answers_[slot_of(key)];
    if (slot.state != kUnknown && slot.key == key) return slot.state == kBlocked;
    auto answer = world_.terrain_blocked(x, y, world_.probe_flags());
    if (answer) slot = Answer{key, *answer ? kBlocked : kFree};
    return answer;
  }

 private:
  static constexpr std::size_t kSlots = 4'096;
  static constexpr std::uint8_t kUnknown = 0;
  static constexpr std::uint8_t kFree = 1;
  static constexpr std::uint8_t kBlocked = 2;
  struct Answer {
    std::uint64_t key = 0;
    std::uint8_t state = kUnknown;
  };
  static std::size_t slot_of(std::uint64_t key) noexcept {
    return static_cast<std::size_t>((key * 0x9E37'79B9'7F4A'7C15ull) >> 52) & (kSlots - 1);
  }

  AiWorld& world_;
  std::vector<Answer> answers_{};
};

namespace {

// Where a body's mask lies: its plane, its top-left corner in the world and its rectangles.
struct PlacedMask {
  terrain::BitPlane plane{};
  std::int64_t origin_x = 0;
  std::int64_t origin_y = 0;
  AiRect mask{};
};

PlacedMask place(const engine::HolderFootprint& footprint, std::int32_t x, std::int32_t y) noexcept {
  const terrain::BitPlane& p = footprint.footprint.plane;
  return {p, std::int64_t{whole(x)} + footprint.offset_x, std::int64_t{whole(y)} + footprint.offset_y,
          AiRect{p.clip_x0, p.clip_y0, p.clip_x1, p.clip_y1}};
}

// The world rectangle of a placed mask, when it fits 32 bits.
std::optional<AiRect> world_rect(const PlacedMask& m) noexcept {
  const std::int64_t x0 = m.origin_x + m.mask.x0;
  const std::int64_t y0 = m.origin_y + m.mask.y0;
  const std::int64_t x1 = m.origin_x + m.mask.x1;
  const std::int64_t y1 = m.origin_y + m.mask.y1;
  if (!fits_i32(x0) || !fits_i32(y0) || !fits_i32(x1) || !fits_i32(y1)) return std::nullopt;
  return AiRect{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0), static_cast<std::int32_t>(x1),
                static_cast<std::int32_t>(y1)};
}

bool mask_bit(const terrain::BitPlane& plane, const AiRect& mask, std::int64_t mx, std::int64_t my) noexcept {
  if (!inside(mask, mx, my) || !fits_i32(mx) || !fits_i32(my)) return false;
  return sim::plane_bit_at(plane, static_cast<std::int32_t>(mx), static_cast<std::int32_t>(my));
}

}  // namespace

bool ai_occupant_covers(const AiTerrainSnapshot& snapshot, std::int32_t x, std::int32_t y) noexcept {
  for (const OccupantMask& m : snapshot.occupants) {
    if (!inside(m.world, x, y)) continue;
    if (mask_bit(m.plane, m.mask, std::int64_t{x} - m.origin_x, std::int64_t{y} - m.origin_y)) return true;
  }
  return false;
}

bool ai_snapshot_pixel(const AiTerrainSnapshot& snapshot, std::int32_t x, std::int32_t y) noexcept {
  if (inside(plane_rect(snapshot.plane), x, y)) return sim::plane_bit_at(snapshot.plane, x, y);
  return ai_occupant_covers(snapshot, x, y);
}

bool occupant_mask_covers(const OccupantEntry& entry, std::int32_t x, std::int32_t y) noexcept {
  const auto* body = std::get_if<OccupantBody>(&entry);
  if (body == nullptr) return false;
  if (body->bounds && !inside(*body->bounds, x, y)) return false;
  return mask_bit(body->plane, body->mask, std::int64_t{x} - body->origin_x,
                  std::int64_t{y} - body->origin_y);
}

// ---------------------------------------------------------------------------------------------
// Forming the world.

AiWorld::AiWorld(const engine::CpuWorldView& view, const AiWorldServices& services,
                 const AiWorldSettings& settings)
    : layout_(view.layout), services_(services), settings_(settings) {
  ZK_CHECK(layout_.plane.data_len == layout_.plane.valid_len, "the terrain plane matches its row extent");
  acting_slot_ = view.owner.team >= 1 && view.owner.tumbet >= 1 ? view.owner.slot() : sim::kActorSlots;
  acting_x_ = view.owner_x;
  acting_y_ = view.owner_y;
  lower_limit_ = view.water_level;
  max_drop_ = view.fall_limit;

  const engine::HolderFootprint* actor = services_.footprints.actor_footprint();
  for (const engine::CpuTumbetView& t : view.tumbets) {
    AiTumbet entry;
    entry.x = t.x;
    entry.y = t.y;
    entry.health = t.health;
    entry.team = t.team;
    entry.state = t.acting != 0 ? kAiTumbetActing : kAiTumbetOrdinary;
    tumbets_.push_back(entry);
    if (t.acting != 0 && acting_slot_ < sim::kActorSlots) acting_live_ = true;
  }
  tumbets_.push_back(AiTumbet{.state = kAiTumbetEnd});

  for (const engine::CpuTargetView& t : view.targets) {
    Body body;
    body.x = t.x;
    body.y = t.y;
    body.category = t.kind;
    body.acting = t.acting != 0;
    if (t.kind == engine::kCpuTargetTumbet) {
      body.kind = Body::Kind::Actor;
      if (actor != nullptr) body.footprint = *actor;
    } else if (is_world_object_kind(t.kind)) {
      body.kind = Body::Kind::WorldObject;
      auto footprint = services_.footprints.select_projectile_footprint(object_selector(t.kind));
      if (footprint) {
        body.footprint = *footprint;
      } else {
        body.footprint_error = std::move(footprint).error();
      }
      objects_.push_back(AiWorldObject{.x = t.x, .y = t.y, .kind = t.kind});
    }
    nav_bodies_.push_back(sim::NavBody{t.x, t.y, static_cast<std::int32_t>(t.kind), t.dud != 0});
    if (t.acting == 0) {
      // A team mate weighs less, a dud mine nothing, a primed mine ten times as much.
      probe_objects_.push_back(
          engine::AiProbeObject{.x = t.x,
                                .y = t.y,
                                .value = t.health,
                                .kind = t.kind,
                                .first_flag = t.same_team,
                                .third_flag = t.dud,
                                .end_marker = static_cast<std::uint8_t>(t.primed != 0 ? 1 : 0)});
    }
    bodies_.push_back(std::move(body));
  }
  engine::AiProbeObject end;
  end.end_marker = engine::kAiProbeListEnd;
  probe_objects_.push_back(end);
  probe_ = std::make_unique<Probe>(*this);
}

AiWorld::~AiWorld() = default;

void AiWorld::defer_error(base::TextError error) {
  ZK_CHECK(!deferring_, "the deferred error is not borrowed twice");
  deferring_ = true;
  if (!deferred_) deferred_ = std::move(error);
  deferring_ = false;
}

std::size_t AiWorld::stored_contact_answers() const noexcept {
  std::size_t answers = 0;
  for (const engine::AiContactViewSlot& slot : contact_views_) {
    if (slot.view() != nullptr) answers += slot.view()->memo.size();
  }
  return answers;
}

bool AiWorld::live_acting_slot() const noexcept {
  return acting_live_ && acting_slot_ < sim::kActorSlots;
}

// ---------------------------------------------------------------------------------------------
// Snapshot and occupant index.

AiWorld::Layer& AiWorld::layer(std::uint32_t set) {
  // The obstacle categories own the first cell; any other set shares the second, which a different
  // set replaces, so that no more than two pictures are ever held.
  std::unique_ptr<Layer>& cell = set == settings_.obstacle_categories ? layers_[0] : layers_[1];
  if (!cell || cell->set != set) {
    cell = std::make_unique<Layer>();
    cell->set = set;
  }
  return *cell;
}

const AiTerrainSnapshot& AiWorld::terrain_snapshot() {
  Layer& l = layer(settings_.obstacle_categories);
  ensure_snapshot(l);
  return l.snapshot;
}

const AiGridRows* AiWorld::snapshot_grid() {
  Layer& l = layer(settings_.obstacle_categories);
  ensure_snapshot(l);
  if (!l.snapshot.available) return nullptr;
  if (!l.grid) l.grid.emplace(l.snapshot, true);
  return &*l.grid;
}

AiGridRows::AiGridRows(const AiTerrainSnapshot& snapshot, bool open_tiles)
    : data_(snapshot.plane.data),
      stride_(snapshot.plane.stride),
      limit_(std::min(snapshot.plane.valid_len, snapshot.plane.data_len)),
      x_first_(std::max<std::int64_t>(std::int64_t{snapshot.plane.clip_x0} + 4, 4)),
      x_last_(std::int64_t{snapshot.plane.clip_x1} - 5),
      y_first_(std::max<std::int64_t>(std::int64_t{snapshot.plane.clip_y0} + 4, 4)),
      y_last_(std::int64_t{snapshot.plane.clip_y1} - 5),
      usable_(snapshot.plane.data != nullptr && snapshot.plane.stride <= kSnapshotPlaneLimit),
      clip_(plane_rect(snapshot.plane)),
      beside_free_(open_tiles && snapshot.occupants.empty()) {
  // A row wider than its stored pixels would carry the grid test's reads into the next row; such a
  // plane keeps no open tiles.
  if (!open_tiles || !usable_ || stride_ == 0 || limit_ == 0 ||
      static_cast<std::uint64_t>(std::max(clip_.x1, 0)) > stride_ * 8)
    return;
  build_open_tiles();
}

namespace {

// Eight bytes of the tiles' working rows as one word, and back.
std::uint64_t load_word(const std::uint8_t* bytes) noexcept {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}
void store_word(std::uint8_t* bytes, std::uint64_t word) noexcept {
  std::memcpy(bytes, &word, sizeof word);
}

constexpr std::uint64_t kLowNibbles = 0x0F0F'0F0F'0F0F'0F0Full;
constexpr std::uint64_t kHighNibbles = 0xF0F0'F0F0'F0F0'F0F0ull;
constexpr std::uint64_t kLowBits = 0x0101'0101'0101'0101ull;
constexpr std::uint64_t kLowSeven = 0x7F7F'7F7F'7F7F'7F7Full;

// 1 in each byte of the word that is zero, 0 in each other.
std::uint64_t zero_bytes(std::uint64_t word) noexcept {
  const std::uint64_t nonzero = ((word & kLowSeven) + kLowSeven) | word;
  return ((nonzero >> 7) & kLowBits) ^ kLowBits;
}

}  // namespace

// A tile of 8 x 8 pixels is open when the grid test of every point in it reads no set pixel: its
// nine pixels lie at most 4 pixels beside the point, so the tile is open when no set pixel lies in
// the 16 x 16 pixels from 4 before the tile to 4 after it both ways. Every tile is one byte of a row
// wide, so the pixels around tile column c are the upper half of byte c - 1, byte c and the lower
// half of byte c + 1 of each of its rows, rows 8 ty - 4 to 8 ty + 11: four groups of four rows. The
// rows of each group are or-ed together, each group is widened by the half bytes beside its bytes,
// and the four groups around each tile row are or-ed into the tiles, eight bytes at a time.
void AiGridRows::build_open_tiles() {
  constexpr std::uint64_t kGroupRows = 4;
  constexpr std::uint64_t kPad = sizeof(std::uint64_t);
  const std::uint64_t rows = (limit_ + stride_ - 1) / stride_;
  tile_columns_ = stride_;
  tile_rows_ = (rows + kTilePixels - 1) / kTilePixels;
  // Group g (rows 4 g to 4 g + 3) is line g + 1 of the working lines; line 0 and the lines after the
  // last group hold no pixel, and every line has a word of clear bytes on either side, so that the
  // bytes beside a row's first and last byte, and the words past its end, read as clear. Every byte
  // of the lines is written before it is read.
  const std::uint64_t groups = (rows + kGroupRows - 1) / kGroupRows;
  const std::uint64_t lines = 2 * tile_rows_ + 3;
  const std::uint64_t line = stride_ + 2 * kPad;
  const std::uint64_t words = (stride_ + kPad - 1) / kPad;
  const auto grouped = std::make_unique_for_overwrite<std::uint8_t[]>(line);
  const auto widened = std::make_unique_for_overwrite<std::uint8_t[]>(lines * line);
  std::memset(grouped.get(), 0, line);
  std::memset(widened.get(), 0, line);
  std::memset(widened.get() + (groups + 1) * line, 0, (lines - groups - 1) * line);
  for (std::uint64_t g = 0; g < groups; ++g) {
    std::uint8_t* to = grouped.get() + kPad;
    const std::uint64_t top = g * kGroupRows * stride_;
    if (top + kGroupRows * stride_ <= limit_) {
      // Four whole rows.
      const std::uint8_t* from = data_ + top;
      const std::uint64_t s = stride_;
      std::uint64_t i = 0;
      for (; i + kPad <= s; i += kPad) {
        store_word(to + i, load_word(from + i) | load_word(from + s + i) | load_word(from + 2 * s + i) |
                               load_word(from + 3 * s + i));
      }
      for (; i < s; ++i) to[i] = from[i] | from[s + i] | from[2 * s + i] | from[3 * s + i];
    } else {
      // The last group, with fewer rows or a row cut short.
      std::memset(to, 0, stride_);
      for (std::uint64_t row = g * kGroupRows; row < rows; ++row) {
        const std::uint64_t begin = row * stride_;
        const std::uint64_t count = std::min(stride_, limit_ - begin);
        for (std::uint64_t i = 0; i < count; ++i) to[i] |= data_[begin + i];
      }
    }
    std::uint8_t* wide = widened.get() + (g + 1) * line;
    std::memset(wide, 0, kPad);
    std::memset(wide + kPad + words * kPad, 0, line - kPad - words * kPad);
    wide += kPad;
    for (std::uint64_t w = 0; w < words; ++w) {
      const std::uint64_t i = w * kPad;
      store_word(wide + i, (load_word(to + i - 1) & kHighNibbles) | load_word(to + i) |
                               (load_word(to + i + 1) & kLowNibbles));
    }
  }
  // The open flags, with a word of room after the last tile for the last word's store.
  open_ = std::make_unique_for_overwrite<std::uint8_t[]>(tile_columns_ * tile_rows_ + kPad);
  for (std::uint64_t ty = 0; ty < tile_rows_; ++ty) {
    // Groups 2 ty - 1 to 2 ty + 2, lines 2 ty to 2 ty + 3.
    const std::uint8_t* first = widened.get() + 2 * ty * line + kPad;
    std::uint8_t* open = open_.get() + ty * tile_columns_;
    for (std::uint64_t w = 0; w < words; ++w) {
      const std::uint64_t i = w * kPad;
      const std::uint64_t near = load_word(first + i) | load_word(first + line + i) |
                                 load_word(first + 2 * line + i) | load_word(first + 3 * line + i);
      store_word(open + i, zero_bytes(near));
    }
  }
  // The counts of closed tiles above and left of each tile corner: the closed tiles above each
  // column are kept up to date row by row, and each row of corners adds them up from the left.
  const std::uint64_t row = tile_columns_ + 1;
  closed_before_ = std::make_unique_for_overwrite<std::uint32_t[]>(row * (tile_rows_ + 1));
  std::fill_n(closed_before_.get(), row, 0u);
  std::vector<std::uint32_t> column(tile_columns_, 0);
  for (std::uint64_t ty = 0; ty < tile_rows_; ++ty) {
    const std::uint8_t* open = open_.get() + ty * tile_columns_;
    for (std::uint64_t tx = 0; tx < tile_columns_; ++tx) column[tx] += open[tx] ^ 1u;
    std::uint32_t* corner = closed_before_.get() + (ty + 1) * row;
    std::uint32_t sum = 0;
    corner[0] = 0;
    for (std::uint64_t tx = 0; tx < tile_columns_; ++tx) {
      sum += column[tx];
      corner[tx + 1] = sum;
    }
  }
  closed_row_ = row;
  open_x0_ = x_first_;
  open_x1_ = std::min<std::int64_t>(x_last_, static_cast<std::int64_t>(tile_columns_ * kTilePixels) - 1);
  open_y0_ = y_first_;
  open_y1_ = std::min<std::int64_t>(y_last_, static_cast<std::int64_t>(tile_rows_ * kTilePixels) - 1);
}

bool AiGridRows::edge_blocked(std::int32_t x, std::int32_t y) const noexcept {
  for (const std::int64_t py : {std::int64_t{y} - 4, std::int64_t{y}, std::int64_t{y} + 4}) {
    if (py < 0 || py < clip_.y0 || py >= clip_.y1) continue;
    for (const std::int64_t px : {std::int64_t{x} - 4, std::int64_t{x}, std::int64_t{x} + 4}) {
      if (px < 0 || px < clip_.x0 || px >= clip_.x1) continue;
      const std::uint64_t offset =
          static_cast<std::uint64_t>(py) * stride_ + static_cast<std::uint64_t>(px) / 8;
      if (offset < limit_ && ((data_[offset] >> (px % 8)) & 1u) != 0) return true;
    }
  }
  return false;
}

void AiWorld::ensure_snapshot(Layer& l) {
  if (l.snapshot_built) return;
  ZK_CHECK(!l.snapshot_building, "the terrain snapshot is not built while it is being built");
  l.snapshot_building = true;
  AiTerrainSnapshot snapshot;
  const terrain::BitPlane& plane = layout_.plane;
  bool available = plane.valid_len <= kSnapshotPlaneLimit;
  std::vector<const Body*> added;
  for (const Body& body : bodies_) {
    if (!available) break;
    if (body.acting) continue;
    switch (body.kind) {
      case Body::Kind::Other:
        if (in_set(l.set, kGraveCategory)) available = false;
        continue;
      case Body::Kind::Actor:
      case Body::Kind::WorldObject:
        if (!in_set(l.set, body.category) || body.category == kTerrainOnlyCategory) continue;
        if (!body.footprint) {
          available = false;
          continue;
        }
        added.push_back(&body);
        continue;
    }
  }
  if (available) {
    snapshot.available = true;
    snapshot.bytes.assign(plane.data, plane.data + plane.valid_len);
    snapshot.plane = plane;
    snapshot.plane.data = snapshot.bytes.data();
    const AiRect rect = plane_rect(plane);
    for (const Body* body : added) {
      const PlacedMask m = place(*body->footprint, body->x, body->y);
      const std::optional<AiRect> world = world_rect(m);
      if (!world || world->x1 <= world->x0 || world->y1 <= world->y0) continue;
      const std::int32_t x0 = std::max(world->x0, rect.x0);
      const std::int32_t x1 = std::min(world->x1, rect.x1);
      const std::int32_t y0 = std::max(std::max(world->y0, rect.y0), 0);
      for (std::int32_t y = y0; y < std::min(world->y1, rect.y1); ++y) {
        for (std::int32_t x = std::max(x0, 0); x < x1; ++x) {
          if (mask_bit(m.plane, m.mask, x - m.origin_x, y - m.origin_y))
            set_plane_bit(snapshot.bytes, plane, x, y);
        }
      }
      if (world->x0 < rect.x0 || world->y0 < rect.y0 || world->x1 > rect.x1 || world->y1 > rect.y1) {
        snapshot.occupants.push_back(OccupantMask{m.plane, m.mask, *world,
                                                  static_cast<std::int32_t>(m.origin_x),
                                                  static_cast<std::int32_t>(m.origin_y)});
      }
    }
  }
  l.snapshot = std::move(snapshot);
  l.snapshot_built = true;
  l.snapshot_building = false;
}

namespace {

AiOccupantIndex band_index(AiOccupantIndex index) {
  std::int64_t first = std::numeric_limits<std::int64_t>::max();
  std::int64_t last = std::numeric_limits<std::int64_t>::min();
  for (const OccupantEntry& entry : index.entries) {
    const auto* body = std::get_if<OccupantBody>(&entry);
    if (body == nullptr || !body->bounds) return index;
    if (body->bounds->y1 <= body->bounds->y0) continue;
    first = std::min(first, floor_div(body->bounds->y0, kOccupantBandRows));
    last = std::max(last, floor_div(std::int64_t{body->bounds->y1} - 1, kOccupantBandRows));
  }
  index.banded = true;
  if (first > last) return index;  // no body covers a row
  if (last - first + 1 > static_cast<std::int64_t>(kOccupantBandLimit)) {
    index.banded = false;
    return index;
  }
  index.first_band = first;
  index.bands.resize(static_cast<std::size_t>(last - first + 1));
  for (std::size_t i = 0; i < index.entries.size(); ++i) {
    const AiRect& b = *std::get<OccupantBody>(index.entries[i]).bounds;
    if (b.y1 <= b.y0) continue;
    for (std::int64_t band = floor_div(b.y0, kOccupantBandRows);
         band <= floor_div(std::int64_t{b.y1} - 1, kOccupantBandRows); ++band) {
      index.bands[static_cast<std::size_t>(band - first)].push_back(static_cast<std::uint32_t>(i));
    }
  }
  return index;
}

}  // namespace

std::expected<bool, base::TextError> AiWorld::layer_query(Layer& l, std::int32_t x, std::int32_t y) {
  if (sim::plane_bit_at(layout_.plane, x, y)) return true;
  if (!l.index) {
    ZK_CHECK(!l.index_building, "the occupant index is not built while it is being built");
    l.index_building = true;
    if (!live_acting_slot()) {
      l.index = std::unexpected(actor_slot_failure());
    } else {
      AiOccupantIndex index;
      for (const Body& body : bodies_) {
        if (body.acting) continue;
        if (body.kind == Body::Kind::Other) {
          if (!in_set(l.set, kGraveCategory)) continue;
          index.entries.emplace_back(base::TextError(kGraveHolderText));
          break;
        }
        if (!in_set(l.set, body.category) || body.category == kTerrainOnlyCategory) continue;
        if (!body.footprint) {
          index.entries.emplace_back(body.footprint_error ? *body.footprint_error
                                                          : base::TextError(kNoTumbetFootprint));
          break;
        }
        const PlacedMask m = place(*body.footprint, body.x, body.y);
        if (!fits_i32(m.origin_x) || !fits_i32(m.origin_y)) continue;  // no pixel of it is addressable
        index.entries.emplace_back(OccupantBody{static_cast<std::int32_t>(m.origin_x),
                                                static_cast<std::int32_t>(m.origin_y), world_rect(m), m.mask,
                                                m.plane});
      }
      l.index = band_index(std::move(index));
    }
    l.index_building = false;
  }
  if (!*l.index) return std::unexpected(l.index->error());
  const AiOccupantIndex& index = **l.index;
  if (index.banded) {
    const std::int64_t band = floor_div(y, kOccupantBandRows) - index.first_band;
    if (band < 0 || band >= static_cast<std::int64_t>(index.bands.size())) return false;
    for (std::uint32_t i : index.bands[static_cast<std::size_t>(band)]) {
      if (occupant_mask_covers(index.entries[i], x, y)) return true;
    }
    return false;
  }
  for (const OccupantEntry& entry : index.entries) {
    if (const auto* error = std::get_if<base::TextError>(&entry)) return std::unexpected(*error);
    if (occupant_mask_covers(entry, x, y)) return true;
  }
  return false;
}

bool AiWorld::layer_pixel(Layer& l, std::int32_t x, std::int32_t y) {
  ensure_snapshot(l);
  if (l.snapshot.available) return ai_snapshot_pixel(l.snapshot, x, y);
  if (deferred_) return false;
  auto answer = layer_query(l, x, y);
  if (answer) return *answer;
  defer_error(std::move(answer).error());
  return false;
}

bool AiWorld::ai_world_pixel(std::int32_t x, std::int32_t y) {
  return layer_pixel(layer(settings_.obstacle_categories), x, y);
}

std::expected<bool, base::TextError> AiWorld::ai_occupant_query(std::int32_t x, std::int32_t y) {
  return layer_query(layer(settings_.obstacle_categories), x, y);
}

bool AiWorld::ai_grid_blocked(const AiTerrainSnapshot* snapshot, std::int32_t x, std::int32_t y) {
  const std::int64_t xs[3] = {std::int64_t{x} - 4, x, std::int64_t{x} + 4};
  const std::int64_t ys[3] = {std::int64_t{y} - 4, y, std::int64_t{y} + 4};
  auto point = [&](std::int64_t px, std::int64_t py) {
    if (!fits_i32(px) || !fits_i32(py)) return false;
    const auto cx = static_cast<std::int32_t>(px);
    const auto cy = static_cast<std::int32_t>(py);
    return snapshot != nullptr ? ai_snapshot_pixel(*snapshot, cx, cy) : ai_world_pixel(cx, cy);
  };
  if (snapshot != nullptr) {
    const AiRect r = plane_rect(snapshot->plane);
    const bool interior = std::int64_t{r.x0} + 4 <= x && x <= std::int64_t{r.x1} - 5 &&
                          std::int64_t{r.y0} + 4 <= y && y <= std::int64_t{r.y1} - 5;
    // The nine pixels are read straight from their three rows once the farthest of them is known
    // to lie in the plane's bytes; the answer is the bit-by-bit one.
    if (const std::optional<bool> rows = AiGridRows(*snapshot, false).blocked(x, y)) return *rows;
    if (interior) {
      for (std::int64_t py : ys) {
        for (std::int64_t px : xs) {
          if (sim::plane_bit_at(snapshot->plane, static_cast<std::int32_t>(px),
                                static_cast<std::int32_t>(py)))
            return true;
        }
      }
      return false;
    }
    const bool beside = xs[2] < r.x0 || xs[0] >= r.x1 || ys[2] < r.y0 || ys[0] >= r.y1;
    if (snapshot->occupants.empty() && beside) return false;
  }
  for (std::int64_t py : ys) {
    for (std::int64_t px : xs) {
      if (point(px, py)) return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// The terrain view.

std::expected<bool, base::TextError> AiWorld::terrain_blocked(std::int32_t x, std::int32_t y,
                                                              std::uint32_t flags) {
  if (deferred_) return std::unexpected(*deferred_);
  const engine::HolderFootprint* footprint = services_.footprints.actor_footprint();
  if (footprint == nullptr) return std::unexpected(base::TextError(kNoTumbetFootprint));
  Layer& l = layer(flags);
  bool blocked = false;
  ensure_snapshot(l);
  const PlacedMask m = place(*footprint, x, y);
  if (l.snapshot.available && fits_i32(m.origin_x) && fits_i32(m.origin_y)) {
    // Inside the plane the snapshot is tested mask against plane; only pixels outside it can still
    // meet a body that reaches beyond the plane.
    const sim::BodyMask mask = sim::BodyMask::of(footprint->footprint);
    blocked = sim::mask_overlaps_plane(l.snapshot.plane, mask, static_cast<std::int32_t>(m.origin_x),
                                       static_cast<std::int32_t>(m.origin_y));
    if (!blocked && !l.snapshot.occupants.empty()) {
      const AiRect rect = plane_rect(l.snapshot.plane);
      for (std::int64_t my = m.mask.y0; my < m.mask.y1 && !blocked; ++my) {
        for (std::int64_t mx = m.mask.x0; mx < m.mask.x1 && !blocked; ++mx) {
          const std::int64_t wx = m.origin_x + mx;
          const std::int64_t wy = m.origin_y + my;
          if (inside(rect, wx, wy) || !fits_i32(wx) || !fits_i32(wy)) continue;
          if (!mask_bit(m.plane, m.mask, mx, my)) continue;
          blocked =
              ai_occupant_covers(l.snapshot, static_cast<std::int32_t>(wx), static_cast<std::int32_t>(wy));
        }
      }
    }
    return blocked;
  }
  for (std::int64_t my = m.mask.y0; my < m.mask.y1 && !blocked; ++my) {
    for (std::int64_t mx = m.mask.x0; mx < m.mask.x1 && !blocked; ++mx) {
      const std::int64_t wx = m.origin_x + mx;
      const std::int64_t wy = m.origin_y + my;
      if (!fits_i32(wx) || !fits_i32(wy) || !mask_bit(m.plane, m.mask, mx, my)) continue;
      blocked = layer_pixel(l, static_cast<std::int32_t>(wx), static_cast<std::int32_t>(wy));
    }
  }
  if (deferred_) return std::unexpected(*deferred_);
  return blocked;
}

const sim::NavigationWorld& AiWorld::navigation() {
  if (!navigation_) {
    navigation_.emplace(
        sim::NavigationWorld{*probe_, settings_.gravity, lower_limit_, max_drop_, nav_bodies_});
  }
  return *navigation_;
}

// ---------------------------------------------------------------------------------------------
// Contacts.

std::expected<bool, base::TextError> AiWorld::ai_target_covered(engine::CpuPoint target,
                                                                std::optional<engine::CpuPoint> start,
                                                                std::optional<std::uint32_t> set) {
  const engine::CpuPoint from = start.value_or(engine::CpuPoint{acting_x_, acting_y_});
  const std::uint32_t categories = set.value_or(settings_.obstacle_categories);
  const engine::AiContactKey key{whole(from.x), whole(from.y), whole(target.x), whole(target.y)};

  // The registry is asked with both points cut to whole pixels.
  auto ask = [&key](const sim::ContactRegistry& registry) {
    return sim::find_body_contacts(registry, fixed_of(key.start_x), fixed_of(key.start_y),
                                   fixed_of(key.target_x), fixed_of(key.target_y));
  };
  engine::AiContactViewSlot* cached = nullptr;
  for (std::size_t i = 0; i < contact_views_.size(); ++i) {
    if (!contact_sets_[i]) {
      contact_sets_[i] = categories;
      engine::ai_world_view_entry(contact_views_[i], services_.holders, services_.terrain,
                                  settings_.own_identity, categories);
    }
    if (*contact_sets_[i] == categories) {
      cached = &contact_views_[i];
      break;
    }
  }
  if (cached == nullptr) {
    // A third set never takes a slot: it is answered from a view built for this question alone.
    if (!live_acting_slot()) return std::unexpected(actor_slot_failure());
    engine::AiContactViewSlot once;
    engine::ai_world_view_entry(once, services_.holders, services_.terrain, settings_.own_identity,
                                categories);
    if (once.failure() != nullptr) return std::unexpected(*once.failure());
    return ask(once.view()->registry);
  }
  if (cached->failure() != nullptr) return std::unexpected(*cached->failure());
  engine::AiContactView& view = *cached->view();
  if (auto hit = view.memo.find(key); hit != view.memo.end()) return hit->second;
  auto answer = ask(view.registry);
  if (answer && view.memo.size() < kContactMemoLimit) view.memo.emplace(key, *answer);
  return answer;
}

// ---------------------------------------------------------------------------------------------
// Ground, routes and destinations.

terrain::BitPlane AiWorld::probe_plane() {
  const AiTerrainSnapshot& snapshot = terrain_snapshot();
  return snapshot.available ? snapshot.plane : layout_.plane;
}

EdgeDanger AiWorld::measure_edge_danger(std::int32_t x, std::int32_t y) {
  if (lower_limit_ < 0 || static_cast<std::uint32_t>(lower_limit_) >= kLowerLimitDomain) {
    defer_error(base::TextError(kLowerLimitOutsideText));
    return {};
  }
  const sim::AiTerrainPlane plane{probe_plane(), static_cast<std::uint16_t>(lower_limit_)};
  return {sim::drop_danger(plane, x, y, -1).raw(), sim::drop_danger(plane, x, y, 1).raw()};
}

RoutePointChoice AiWorld::choose_route_point_deferring_errors(
    std::span<const engine::AiStandCandidate> points, engine::CpuPoint second, std::uint32_t flags) {
  if (lower_limit_ < 0) {
    deferred_ = base::TextError(kLowerLimitOutsideText);
    return {};
  }
  const engine::CpuTerrainProbes probes;
  const engine::AiProbeWorld world{services_.terrain, static_cast<std::uint32_t>(lower_limit_),
                                   probe_objects_, probes};
  auto choice = engine::ai_terrain_probe_view(world, points, engine::AiPoint{acting_x_, acting_y_},
                                              engine::AiPoint{second.x, second.y}, flags);
  if (!choice) {
    ZK_CHECK(!deferring_, "the deferred error is not borrowed twice");
    deferred_ = std::move(choice).error();
    return {};
  }
  return {choice->found, choice->index};
}

std::optional<std::size_t> AiWorld::plan_ai_route(std::span<const sim::RouteEntry> routes,
                                                  engine::CpuPoint target, std::int32_t width) {
  std::vector<engine::AiStandCandidate> candidates;
  candidates.reserve(std::min(routes.size(), sim::kRouteTableCapacity));
  for (const sim::RouteEntry& route : routes.first(std::min(routes.size(), sim::kRouteTableCapacity))) {
    engine::AiStandCandidate c;
    c.position = engine::pack_stand_position(route.end_x, route.end_y);
    candidates.push_back(c);
  }
  const RoutePointChoice choice =
      choose_route_point_deferring_errors(candidates, target, static_cast<std::uint32_t>(width));
  if (!choice.found) return std::nullopt;
  return choice.index;
}

std::array<std::int32_t, 2> AiWorld::height_pair(std::int32_t x, std::int32_t y) {
  const EdgeDanger danger = measure_edge_danger(x, y);
  return {danger.left, danger.right};
}

std::expected<std::optional<engine::CpuPoint>, base::TextError> AiWorld::choose_teleport_target(
    sim::EngineRandom& word) {
  if (settings_.weapon_counts[kTeleportWeapon] == 0) return std::optional<engine::CpuPoint>{};
  if (lower_limit_ < 0 || static_cast<std::uint32_t>(lower_limit_) >= kLowerLimitDomain) {
    return std::unexpected(base::TextError(kLowerLimitOutsideText));
  }
  // The world's bottom: nothing lands below the lower limit or the plane.
  const std::int32_t bottom = std::min<std::int32_t>(lower_limit_, layout_.height);
  const std::int64_t ax = whole(acting_x_);
  const std::int64_t ay = whole(acting_y_);
  std::optional<engine::CpuPoint> kept;
  std::int64_t kept_score = 0;
  for (std::uint32_t candidate = 0; candidate < kTeleportCandidates; ++candidate) {
    const std::int32_t x = static_cast<std::int32_t>((word.draw() & 0xFFFFu) % kTeleportSpan);
    std::int32_t y = static_cast<std::int32_t>((word.draw() & 0xFFFFu) % kTeleportSpan);
    // A point outside the world is no destination.
    if (x >= layout_.width || y >= bottom) continue;
    if (ai_world_pixel(x, y)) continue;
    // Coarse steps go on only while they land on a free point, so the fine fall ends on the first
    // solid pixel of the column rather than up to seven pixels inside the ground.
    while (y < lower_limit_ - kTeleportFallMargin && y + kTeleportFallStep < bottom &&
           !ai_world_pixel(x, y + kTeleportFallStep)) {
      y += kTeleportFallStep;
    }
    while (y < bottom && !ai_world_pixel(x, y)) ++y;
    if (y >= bottom) continue;  // no ground above the world's bottom
    const EdgeDanger danger = measure_edge_danger(x, y);
    if (std::int64_t{danger.left} + danger.right > kTeleportDangerLimit) continue;
    bool crowded = false;
    for (const Body& t : bodies_) {
      if (t.category != kTumbetCategory && t.category != kMineCategory && t.category != kCrateCategory)
        continue;
      if (std::abs(std::int64_t{whole(t.x)} - x) + std::abs(std::int64_t{whole(t.y)} - y) <
          kTeleportObjectClearance) {
        crowded = true;
        break;
      }
    }
    if (crowded) continue;
    const std::int64_t dx = std::abs(std::int64_t{x} - ax);
    const std::int64_t dy = std::abs(std::int64_t{y} - ay);
    if (dx + dy < kTeleportMinimumDistance) continue;
    const std::int64_t score = dx + dy - kTeleportRowWeight * y;
    if (!kept || score > kept_score) {
      kept = engine::CpuPoint{x * 65536, y * 65536};
      kept_score = score;
    }
  }
  if (deferred_) return std::unexpected(*deferred_);
  return kept;
}

std::expected<std::optional<engine::CpuPoint>, base::TextError> AiWorld::find_weapon32_target(
    sim::EngineRandom& word) {
  return choose_teleport_target(word);
}

std::expected<engine::CpuEvaluation, base::TextError> AiWorld::evaluate_cpu_turn(
    std::uint8_t weapon, std::uint8_t accuracy, std::uint8_t handicap, sim::EngineRandom seed,
    sim::EngineRandom& word, sim::NavigationRecord& navigation) {
  if (deferred_) return std::unexpected(*deferred_);
  auto evaluation =
      services_.evaluator.evaluate_cpu_turn(*this, weapon, accuracy, handicap, seed, word, navigation);
  if (deferred_) return std::unexpected(*deferred_);
  return evaluation;
}

std::expected<std::unique_ptr<engine::CpuAiWorld>, base::TextError> form_ai_world(
    const engine::CpuWorldView& view, const AiWorldServices& services, const AiWorldSettings& settings) {
  if (services.footprints.actor_footprint() == nullptr)
    return std::unexpected(base::TextError(kNoTumbetFootprint));
  return std::make_unique<AiWorld>(view, services, settings);
}

}  // namespace zk::ai
