// The target cursor's two questions. Both only read the engine: the teleport search builds one
// contact registry per call and drops it at the end; the girder check stamps its own holder profile.
#include "zk/engine/target_cursor.h"

#include <cstdlib>
#include <limits>

#include "zk/base/crash.h"
#include "zk/base/text_error.h"
#include "zk/base/try.h"
#include "zk/configuration/match_configuration.h"
#include "zk/engine/actor_access.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/terrain_adapters.h"
#include "zk/sim/contact_registry.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::engine {

namespace {

// Works in 16.16 fixed point, where 65536 is one pixel, and answers with a point or with nothing.
// The query finds the acting slot from the turn record, reads that slot's targeting state and
// returns the pointer position only while targeting is on. The resolve turns a position into a
// final target: the teleport search moves it to a free row, the girder check slides it into the
// playfield and tests the spot, and other requests return it unchanged. Refusals in the resolve
// path leave a text in the caller's string, while the query gives no reason.
constexpr std::int64_t kCursorPixel = 65536;
constexpr std::uint32_t kCursorDimensionMask = 0xFFFF;
constexpr unsigned kCursorShift = 16;

struct CursorTerrainSize {
  std::int64_t width = 0;
  std::int64_t height = 0;
};

// Splits one packed word: width in the low 16 bits, height in the high 16. For example 0x02B80780
// gives width 0x0780 = 1920 and height 0x02B8 = 696.
CursorTerrainSize cursor_terrain_size(const terrain_source::TerrainSource& terrain) noexcept {
  const std::uint32_t d = terrain.dimensions();
  return CursorTerrainSize{d & kCursorDimensionMask, d >> kCursorShift};
}

// Whether the point lies on the terrain: both coordinates non-negative and below the terrain's
// size, which must not be empty.
bool cursor_inside_terrain(const CursorTerrainSize& size, std::int64_t x, std::int64_t y) noexcept {
  // The size is scaled up to 16.16 rather than the point scaled down, so fractions count: at width
  // 1920 the last x inside is 125829119 and 125829120 is out. The products need 64 bits, since a
  // width of 32768 or more overflows 32.
  return x >= 0 && y >= 0 && size.width != 0 && size.height != 0 && x < size.width * kCursorPixel &&
         y < size.height * kCursorPixel;
}

// The acting slot: each factor is reduced to a byte first, so team or tumbet 0 gives a slot far
// beyond the table.
std::uint64_t cursor_acting_slot(const sim::TurnRecord& turn) noexcept {
  // Team and member are counted from 1 in the turn record and from 0 in the table, so team 2,
  // member 3 gives 1 * kTeamMembers + 2.
  const auto team = static_cast<std::uint8_t>(turn.owner_team - 1u);
  const auto tumbet = static_cast<std::uint8_t>(turn.owner_member - 1u);
  return std::uint64_t{team} * sim::kTeamMembers + tumbet;
}

// Only the exact value 1 means the turn has an owner; any other value counts as no owner.
bool cursor_turn_active(const MatchEngine& engine) noexcept {
  return engine.turn.owner_present == 1;
}

// The acting slot of an active turn; beyond the table it is a broken turn state.
std::uint64_t checked_cursor_slot(const MatchEngine& engine) {
  // Call this only after cursor_turn_active has passed, because without an owner the record need
  // not name a real slot. The check guards the direct indexing of the actor table that follows in
  // the callers.
  const std::uint64_t slot = cursor_acting_slot(engine.turn);
  ZK_CHECK(slot < sim::kActorSlots, "active turn names an actor slot of the table");
  return slot;
}

// The selected weapon is an index into the configured list, so it is compared with the list size
// before it is used. An index past the end simply means "not teleport".
bool selects_teleport(const MatchEngine& engine, const SlotTargeting& targeting) noexcept {
  const std::vector<configuration::ConfiguredWeapon>& weapons = engine.configuration.weapons;
  return targeting.selected_weapon < weapons.size() &&
         weapons[targeting.selected_weapon].id == kTeleportWeaponId;
}

// Returning the result of this helper both records the reason and gives the empty point. The
// string is written only on refusal, so a successful resolve leaves whatever the caller had in it.
CursorPoint cursor_refuse(std::optional<std::string>& refusal, std::string_view text) {
  refusal = std::string(text);
  return std::nullopt;
}

CursorPoint cursor_refuse(std::optional<std::string>& refusal, base::TextError&& error) {
  refusal = std::move(error).message();
  return std::nullopt;
}

// A row as a 16.16 value; a row too far out to be one is never free.
std::optional<std::int32_t> teleport_row_position(std::int64_t row) noexcept {
  // The product is made in 64 bits so that the range test sees the true value. Row 32767 gives
  // 2147418112 and fits; row 32768 gives 2147483648, one above the 32-bit maximum, and yields
  // nothing.
  const std::int64_t y = row * kCursorPixel;
  if (y < std::numeric_limits<std::int32_t>::min() || y > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(y);
}

// Tries the requested row, then the rows above it from near to far, then the rows below. The order
// decides the result: with row 300 blocked and both 290 and 301 free, 290 wins although 301 is
// nearer, as long as the upward limits reach it. The column never changes.
CursorPoint resolve_teleport(std::optional<std::string>& refusal, const MatchEngine& engine,
                             const TargetCursorWorld& world, std::int32_t x, std::int32_t y) {
  if (!cursor_turn_active(engine)) return cursor_refuse(refusal, kNoClickedTargetOwner);
  const std::uint64_t slot = checked_cursor_slot(engine);
  if (!engine.actors[slot].occupied()) return cursor_refuse(refusal, kClickedTargetActorUnavailable);

  ZK_CHECK(world.holders != nullptr, "target cursor has the holder constraint builder");
  // Built once, before the first row is tried, so that the whole search tests against the same set
  // of contacts. A builder failure becomes the refusal text.
  auto built = world.holders->build_holder_constraints(
      terrain_source::terrain_layout_view(engine.terrain), engine.terrain.plane(),
      static_cast<std::uint32_t>(slot), kTeleportHolderCategories);
  if (!built) return cursor_refuse(refusal, std::move(built).error());
  const sim::ContactRegistry registry = *std::move(built);

  const sim::MovementRecord& actor = engine.actors[slot].movement;
  // Clears the fraction so the result sits on a whole pixel column. The mask rounds towards minus
  // infinity, as the shift for the row does: 5.5 pixels becomes 5 and -0.5 becomes -1.
  const std::int32_t qx = static_cast<std::int32_t>(static_cast<std::uint32_t>(x) & ~std::uint32_t{0xFFFF});
  const std::int64_t py = y >> kCursorShift;

  // Gives the row's point when it is free, nothing when blocked, or the query's failure.
  const auto try_row = [&](std::int64_t row) -> std::expected<CursorPoint, base::TextError> {
    const std::optional<std::int32_t> ry = teleport_row_position(row);
    // An empty point inside a successful result means "blocked, go on", which the loops must keep
    // apart from a failed query.
    if (!ry) return CursorPoint{};
    // On failure ZK_TRY leaves only this lambda, not the whole search, so each caller of try_row
    // has to test the outer result first.
    const bool blocked = ZK_TRY(sim::find_body_contacts(registry, actor.x, actor.y, qx, *ry, nullptr));
    if (blocked) return CursorPoint{};
    return CursorPoint{sim::FixedPair{qx, *ry}};
  };

  auto here = try_row(py);
  if (!here) return cursor_refuse(refusal, std::move(here).error());
  // The outer value is known to be present here; this tests the inner optional, which is empty
  // when the row is blocked.
  if (*here) return *here;
  for (std::int64_t d = 1; d <= kTeleportSearchRows; ++d) {
    const std::int64_t row = py - d;
    // Rows only get smaller in this loop, so once one reaches the roof limit all further ones
    // would too, and the upward search can end. The requested row is tried before this test and is
    // not subject to it, and the downward search still runs afterwards.
    if (engine.terrain.roof && row <= kTeleportRoofRows) break;
    auto found = try_row(row);
    if (!found) return cursor_refuse(refusal, std::move(found).error());
    if (*found) return *found;
  }
  // No roof or terrain height limits this direction; only the row count does, and rows beyond the
  // 16.16 range come back as blocked.
  for (std::int64_t d = 1; d <= kTeleportSearchRows; ++d) {
    auto found = try_row(py + d);
    if (!found) return cursor_refuse(refusal, std::move(found).error());
    if (*found) return *found;
  }
  return cursor_refuse(refusal, kNoFreeTeleportPosition);
}

// Moves one coordinate so that an extent of `size` pixels centred on it lies inside 0 ..= limit.
// Both edges are taken from the position before it moved.
std::int64_t slide_girder_into_playfield(std::int64_t position, std::int64_t size,
                                         std::int64_t limit) noexcept {
  // Example with size 60 and the position at pixel 10: low is -20 and high is 40, so the position
  // moves by 20 to pixel 30 and the extent starts at 0. The shifts are whole pixels, so the
  // fraction of the position survives. When size exceeds the limit both corrections can apply, and
  // the extent cannot fit.
  const std::int64_t low = (position >> kCursorShift) - size / 2;
  const std::int64_t high = low + size;
  if (low < 0) position += -low * kCursorPixel;
  if (high > limit) position -= (high - limit) * kCursorPixel;
  return position;
}

// The tests run from cheap to costly and the first one to fail picks the refusal text, so their
// order is visible to the player's side. The contact test comes last because it needs a valid
// image, bank, position and actor.
CursorPoint resolve_girder(std::optional<std::string>& refusal, const MatchEngine& engine,
                           const TargetCursorWorld& world, std::int32_t x, std::int32_t y) {
  if (!cursor_turn_active(engine)) return cursor_refuse(refusal, kNoGirderTargetOwner);
  const std::uint64_t slot = checked_cursor_slot(engine);
  ZK_CHECK(world.controls != nullptr, "target cursor has the targeting controls");
  const std::uint32_t image = world.controls->slot_targeting(slot).girder_image;
  // The image number indexes the size table below, so it must be checked before that read.
  if (image >= kGirderImages) return cursor_refuse(refusal, kGirderSourceImageUnavailable);
  if (world.girders == nullptr || world.girders->bank == nullptr)
    return cursor_refuse(refusal, kGirderBankUnavailable);
  const std::int64_t w = world.girders->sizes[image].width;
  const std::int64_t h = world.girders->sizes[image].height;

  const std::int64_t sx = slide_girder_into_playfield(x, w, kGirderPlayfieldWidth);
  const std::int64_t sy = slide_girder_into_playfield(y, h, kGirderPlayfieldHeight);

  static_cast<void>(terrain_source::terrain_layout_view(engine.terrain));
  // A slid point beyond 32 bits lies off the terrain as well.
  if (!cursor_inside_terrain(cursor_terrain_size(engine.terrain), sx, sy) ||
      sx > std::numeric_limits<std::int32_t>::max() || sy > std::numeric_limits<std::int32_t>::max()) {
    // The 32-bit test is needed besides the terrain test: a 16-bit width can reach 65535 pixels,
    // and 65535 * 65536 is about twice the 32-bit maximum. Negative values are already excluded,
    // so the later narrowing casts keep the value.
    return cursor_refuse(refusal, kGirderCannotBePlaced);
  }
  if (w <= 0 || h <= 0) return cursor_refuse(refusal, kGirderSourceDimensionsInvalid);

  // From here on the top-left corner is used, in whole pixels, instead of the centre.
  const std::int64_t left = (sx >> kCursorShift) - (w >> 1);
  const std::int64_t top = (sy >> kCursorShift) - (h >> 1);
  const sim::MatchActorSlot& actor = engine.actors[slot];
  // Repeated after the slide, because a girder larger than the playfield still sticks out on one
  // side or the other.
  const bool in_playfield =
      left >= 0 && top >= 0 && left + w <= kGirderPlayfieldWidth && top + h <= kGirderPlayfieldHeight;
  if (!in_playfield || !actor.occupied()) return cursor_refuse(refusal, kGirderCannotBePlaced);
  // The distance is the sum of the horizontal and vertical pixel gaps, measured from the girder's
  // corner and not its centre. Corner (100, 50) and actor (130, 70) give 30 + 20 = 50, which a
  // limit of 50 still allows.
  const std::int64_t distance = std::llabs(left - (actor.movement.x >> kCursorShift)) +
                                std::llabs(top - (actor.movement.y >> kCursorShift));
  if (distance > engine.configuration.girder_restrict_word)
    return cursor_refuse(refusal, kGirderCannotBePlaced);

  const CursorGirderContext context{HolderProfileInputs{&engine.terrain, &engine.actors.slots(),
                                                        world.world_objects, world.graves, world.footprints},
                                    world.girders->bank};
  // The girder image is tested with its top-left corner at the request's position.
  const GirderPlacementRequest request{image, sim::FixedPair{static_cast<std::int32_t>(left * kCursorPixel),
                                                             static_cast<std::int32_t>(top * kCursorPixel)}};
  auto touches = cursor_girder_placement_check(context, request);
  if (!touches) return cursor_refuse(refusal, std::move(touches).error());
  if (*touches) return cursor_refuse(refusal, kGirderCannotBePlaced);
  // The answer is the slid centre with its fraction, not the corner that was tested.
  return sim::FixedPair{static_cast<std::int32_t>(sx), static_cast<std::int32_t>(sy)};
}

}  // namespace

// An out-of-table slot gives an empty answer here, where the resolve functions treat it as a
// broken state. With teleport selected the point goes through checked_world_position; for other
// weapons it only has to lie on the terrain.
CursorPoint query_target_cursor(const MatchEngine& engine, const TargetingControls& controls, std::int32_t x,
                                std::int32_t y) {
  if (!cursor_turn_active(engine)) return std::nullopt;
  const std::uint64_t slot = cursor_acting_slot(engine.turn);
  if (slot >= sim::kActorSlots) return std::nullopt;
  const SlotTargeting targeting = controls.slot_targeting(slot);
  if (targeting.targeting == 0) return std::nullopt;
  static_cast<void>(terrain_source::terrain_layout_view(engine.terrain));
  if (selects_teleport(engine, targeting)) return checked_world_position(engine.terrain, x, y);
  if (!cursor_inside_terrain(cursor_terrain_size(engine.terrain), x, y)) return std::nullopt;
  return sim::FixedPair{x, y};
}

CursorPoint resolve_target_cursor(std::optional<std::string>& refusal, const MatchEngine& engine,
                                  const TargetCursorWorld& world, std::int32_t x, std::int32_t y,
                                  bool teleport, bool girder) {
  // Teleport wins when both flags are set. With neither set the point is returned without any test
  // of turn, terrain or range.
  if (teleport) return resolve_teleport(refusal, engine, world, x, y);
  if (girder) return resolve_girder(refusal, engine, world, x, y);
  return sim::FixedPair{x, y};
}

}  // namespace zk::engine
