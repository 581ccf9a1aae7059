#include "zk/engine/principal_visits.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "zk/base/bytes.h"
#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/rope_throw.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/terrain_changes.h"
#include "zk/sim/movement_mode.h"
#include "zk/sim/trig.h"
#include "zk/terrain_source/terrain_views.h"

namespace zk::engine {

using base::TextError;
using sim::kActorSlots;
using sim::MovementMode;

namespace principal_visits_detail {

constexpr std::int32_t kPixel = 65536;
// The low 16 bits of a 16.16 coordinate: its fraction of a pixel.
constexpr std::uint32_t kFractionMask = 0xFFFF;

// The rope host's slot selectors this visit writes: 2 is cleared when the rope's flight ends (refused,
// at its full length, or on meeting the terrain), 1 takes the lowered count of rope field 1 at the
// anchor, and 0 is set to 1 once the rope is anchored.
constexpr std::uint32_t kSelectorAnchored = 0;
constexpr std::uint32_t kSelectorWraps = 1;
constexpr std::uint32_t kSelectorFlight = 2;
// The rope fields the anchor reads: while field 0 is 0 the anchor counts a weapon use and hands the
// actor to the rope host; a positive field 1 is lowered by one.
constexpr std::uint32_t kFieldHeld = 0;
constexpr std::uint32_t kFieldWraps = 1;
// The weapon table's release byte that keeps an actor's herd out of the rope visit.
constexpr std::uint8_t kReleaseWithoutHerd = 2;

// The parameters of the idle weapon draw's rope step.
constexpr std::int32_t kIdleDrawFirst = 0;
constexpr std::int32_t kIdleDrawSecond = 4;
constexpr std::int32_t kIdleDrawThird = 0;

constexpr std::int32_t wrapping_add(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr std::int32_t wrapping_sub(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
constexpr std::int32_t wrapping_mul(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

TextError slot_text() {
  return session_text(actor_slot_error());
}

bool rope_type_refuses(std::uint32_t type) noexcept {
  return std::find(kRopeTypesWithoutRefusal.begin(), kRopeTypesWithoutRefusal.end(), type) ==
         kRopeTypesWithoutRefusal.end();
}

// Stores the value in the slot's `holding_flag`.
std::expected<void, TextError> set_holding_flag(ActorTable& actors, std::uint64_t slot, std::uint32_t value) {
  if (!slot_holds_actor(*actors.slots, slot)) return std::unexpected(slot_text());
  actors.slots->edit(slot).context.holding_flag = value;
  return {};
}

// A visit's changes to the slots, the journal and the inventory, taken back unless the visit
// succeeds: the actor's rope record, or the whole inventory for a visit that lends it to the rope
// host. The rope host's own records are the host's to keep consistent.
class VisitMark {
 public:
  enum class Inventory : std::uint8_t { kRopeRecord, kWhole };

  VisitMark(ActorTable& actors, RequestJournal& journal, EngineInventory& inventory, std::uint64_t slot,
            Inventory scope)
      : actors_(actors),
        journal_(journal),
        inventory_(inventory),
        slot_(slot),
        journal_mark_(journal.mark()),
        actors_mark_(actors.mark()) {
    if (scope == Inventory::kWhole) {
      whole_ = std::make_unique<EngineInventory>(inventory_);
    } else if (slot_ < kActorSlots) {
      rope_ = inventory_.rope[slot_];
    }
  }
  VisitMark(const VisitMark&) = delete;
  VisitMark& operator=(const VisitMark&) = delete;
  ~VisitMark() {
    if (kept_) return;
    actors_.rollback(actors_mark_);
    journal_.rollback(std::move(journal_mark_));
    if (whole_) {
      inventory_ = *whole_;
    } else if (rope_) {
      inventory_.rope[slot_] = *rope_;
    }
  }
  void keep() {
    actors_.keep(actors_mark_);
    journal_.keep(journal_mark_);
    kept_ = true;
  }

 private:
  ActorTable& actors_;
  RequestJournal& journal_;
  EngineInventory& inventory_;
  std::uint64_t slot_;
  RequestJournal::Mark journal_mark_;
  ActorTable::Mark actors_mark_;
  std::optional<std::array<std::uint8_t, 20>> rope_{};
  std::unique_ptr<EngineInventory> whole_{};
  bool kept_ = false;
};

RopeHostContext host_context(const RopeVisitWorld& world, ActorTable& actors, TerrainChangeLog& changes) {
  return RopeHostContext{&actors,       world.journal,  world.terrain,  &changes,
                         world.girders, world.registry, world.inventory};
}

// The anchor of a rope that met the terrain at `hit`: the first cell of the 3 x 3 block around the
// head, row by row from the top left, from which the rope makes contact at the hit point. The head
// is left at the anchor, or put back where it was when no cell makes contact.
std::expected<bool, TextError> find_rope_anchor(RopeHeadServices& services, RopeHostContext& context,
                                                std::uint64_t slot, const RopeDescriptor& head,
                                                sim::FixedPair hit) {
  for (std::int32_t dy = -1; dy <= 1; ++dy) {
    for (std::int32_t dx = -1; dx <= 1; ++dx) {
      const std::int32_t x = wrapping_add(head.head_x, dx * kPixel);
      const std::int32_t y = wrapping_add(head.head_y, dy * kPixel);
      ZK_TRY(services.place_rope_head(context, slot, x, y));
      if (ZK_TRY(services.test_rope_point(context, slot, hit.x, hit.y))) return true;
    }
  }
  ZK_TRY(services.place_rope_head(context, slot, head.head_x, head.head_y));
  return false;
}

// Fastens an anchored rope: counts the anchor, lowers rope field 1, clears the actor's holding flag,
// starts the rope sprite and, while rope field 0 is 0, counts the use on the weapon record and hands
// the actor to the rope host, which ends the rope's use as a weapon.
std::expected<void, TextError> fasten_rope(RopeHeadServices& services, RopeHostContext& context,
                                           std::uint64_t slot) {
  ZK_TRY(services.add_rope_counter(context, slot, 1));
  const std::int32_t wraps = ZK_TRY(services.read_rope_field(context, slot, kFieldWraps));
  if (wraps > 0) {
    ZK_TRY(services.set_rope_slot_selector(context, slot, kSelectorWraps,
                                           static_cast<std::uint32_t>(wraps - 1)));
  }
  ZK_TRY(set_holding_flag(*context.actors, slot, 0));
  ZK_TRY(services.start_rope_sprite(context, slot, kRopeAnchorSpriteValue));
  if (ZK_TRY(services.read_rope_field(context, slot, kFieldHeld)) == 0) {
    RopeWeaponRecord record = ZK_TRY(services.read_weapon_record(context, slot));
    record.values[0] = wrapping_add(record.values[0], 1);
    ZK_TRY(services.write_weapon_record(context, slot, record));
    ZK_TRY(services.attach_rope_host(context, slot));
    ZK_TRY(services.release_rope(context, slot));
  }
  return services.set_rope_slot_selector(context, slot, kSelectorAnchored, 1);
}

// The flight of a thrown rope, steps 2 to 8 of the head prefix: nothing to do for an actor without
// a rope; otherwise the rope grows, and an anchor is looked for where it meets the terrain.
std::expected<void, TextError> advance_rope_head(RopeHeadServices& services, RopeHostContext& context,
                                                 std::uint64_t slot) {
  const RopeActorState state =
      ZK_TRY(rope_actor_state(*context.actors->slots, context.inventory->rope, slot));
  const std::int32_t entry_tail = static_cast<std::int32_t>(state.entry_tail);
  if (entry_tail == 0) return {};

  (void)ZK_TRY(actor_slot_word_pair(*context.actors->slots, slot));
  const RopeDescriptor descriptor = ZK_TRY(services.read_rope_descriptor(context, slot));
  if (rope_type_refuses(descriptor.type)) {
    const std::int64_t reach = entry_tail < 0 ? -std::int64_t{entry_tail} : std::int64_t{entry_tail};
    if (reach > std::int64_t{kRopeEntryTailLimit} || descriptor.length_word == 0 ||
        descriptor.hold_word != 0) {
      return services.set_rope_slot_selector(context, slot, kSelectorFlight, 0);
    }
  }
  if (slot >= kActorSlots) return std::unexpected(TextError(kRopeSlotUnavailable));

  InventoryRopeRecord rope = read_inventory_rope_record(context.inventory->rope[slot]);
  const std::int64_t grown = std::int64_t{rope.length} + kRopeGrowthPerTick;
  rope.length = static_cast<std::int32_t>(static_cast<std::uint32_t>(grown));
  write_inventory_rope_record(context.inventory->rope[slot], rope);
  if (grown >= rope.limit) return services.set_rope_slot_selector(context, slot, kSelectorFlight, 0);

  const RopeDescriptor head = ZK_TRY(services.read_rope_descriptor(context, slot));
  const sim::FixedPair direction = sim::angle_direction(static_cast<sim::BinaryAngle>(rope.angle));
  const LineProbeRequest probe{head.head_x,
                               head.head_y,
                               direction.x,
                               wrapping_sub(0, direction.y),
                               static_cast<std::int32_t>(grown),
                               kProbeMarchFlag};
  const std::optional<std::uint32_t> hit_step = ZK_TRY(march_probe_line(probe, context));
  if (!hit_step) return {};

  ZK_TRY(services.set_rope_slot_selector(context, slot, kSelectorFlight, 0));
  ZK_TRY(raise_slot_sound(*context.journal, *context.actors, slot, kRopeAnchorSound));
  const std::int32_t i = static_cast<std::int32_t>(*hit_step);
  const sim::FixedPair hit{wrapping_add(head.head_x, wrapping_mul(direction.x, i)),
                           wrapping_sub(head.head_y, wrapping_mul(direction.y, i))};
  if (!ZK_TRY(find_rope_anchor(services, context, slot, head, hit))) return {};
  return fasten_rope(services, context, slot);
}

// The herd result: the current animal's herd step for an actor herding in mode 120 whose weapon
// lets the rope visit herd, else 0.
std::expected<std::uint8_t, TextError> herd_result(RopeHeadServices& services, RopeHostContext& context,
                                                   std::uint64_t slot) {
  if (!slot_holds_actor(*context.actors->slots, slot)) return std::uint8_t{0};
  const sim::MatchActorSlot& s = (*context.actors->slots)[slot];
  if (s.movement.mode != MovementMode::kMobilityPose || s.movement.holding == 0) return std::uint8_t{0};
  if (services.selected_weapon_release_byte(context, slot) == kReleaseWithoutHerd) return std::uint8_t{0};
  return services.step_current_animal_actor(context, slot);
}

void check_world(const RopeVisitWorld& world) {
  ZK_CHECK(world.journal != nullptr && world.terrain != nullptr && world.inventory != nullptr &&
               world.last_failure != nullptr,
           "rope visit world holds its records");
}

}  // namespace principal_visits_detail

MovementSessionError store_visit_failure(LastFailureText& last_failure, TextError text,
                                         std::string_view label) {
  last_failure = std::move(text).message();
  return MovementSessionError::invalid(label);
}

InventoryRopeRecord read_inventory_rope_record(const std::array<std::uint8_t, 20>& bytes) noexcept {
  const base::Bytes view(bytes);
  return InventoryRopeRecord{base::read_i32_le(view, 0), base::read_i32_le(view, 4),
                             base::read_u32_le(view, 8), base::read_u32_le(view, 12),
                             base::read_i32_le(view, 16)};
}

void write_inventory_rope_record(std::array<std::uint8_t, 20>& bytes,
                                 const InventoryRopeRecord& record) noexcept {
  const base::MutableBytes view(bytes);
  base::put_u32_le(view, 0, static_cast<std::uint32_t>(record.length));
  base::put_u32_le(view, 4, static_cast<std::uint32_t>(record.limit));
  base::put_u32_le(view, 8, record.angle);
  base::put_u32_le(view, 12, record.active);
  base::put_u32_le(view, 16, static_cast<std::uint32_t>(record.level));
}

std::expected<std::optional<std::uint32_t>, TextError> march_probe_line(const LineProbeRequest& request,
                                                                        const RopeHostContext& context) {
  using namespace principal_visits_detail;
  if ((request.flags & kProbeMarchFlag) == 0 || request.count <= 0) return std::nullopt;
  ZK_CHECK(context.terrain != nullptr && context.changes != nullptr, "line probe holds its terrain");
  // The rebuilt terrain stays borrowed from the change log's cache for the whole march.
  const ChangedTerrainBytes terrain =
      ZK_TRY(terrain_layout_after_changes(*context.changes, *context.terrain, context.girders));
  std::int32_t x = static_cast<std::int32_t>(static_cast<std::uint32_t>(request.x) & ~kFractionMask);
  std::int32_t y = static_cast<std::int32_t>(static_cast<std::uint32_t>(request.y) & ~kFractionMask);
  for (std::int32_t i = 0; i < request.count; ++i) {
    if (ZK_TRY(terrain_source::terrain_pixel_in_copy(*context.terrain, terrain.bytes(), x >> 16, y >> 16))) {
      return static_cast<std::uint32_t>(i);
    }
    x = wrapping_add(x, request.step_x);
    y = wrapping_add(y, request.step_y);
  }
  return std::nullopt;
}

std::expected<std::uint8_t, MovementSessionError> rope_head_prefix_visit(RopeVisitWorld& world,
                                                                         ActorTable& actors,
                                                                         TerrainChangeLog& changes,
                                                                         std::uint64_t slot) {
  using namespace principal_visits_detail;
  check_world(world);
  ZK_CHECK(world.services != nullptr, "rope visit world holds its rope host");
  RopeHostContext context = host_context(world, actors, changes);
  VisitMark mark(actors, *world.journal, *world.inventory, slot, VisitMark::Inventory::kRopeRecord);
  auto result = [&]() -> std::expected<std::uint8_t, TextError> {
    ZK_TRY(advance_rope_head(*world.services, context, slot));
    return herd_result(*world.services, context, slot);
  }();
  if (result) mark.keep();
  return convert_visit_result(*world.last_failure, std::move(result), kRopeHeadPrefixLabel);
}

std::expected<void, MovementSessionError> rope_idle_weapon_draw(RopeVisitWorld& world, ActorTable& actors,
                                                                TerrainChangeLog& changes, std::uint64_t slot,
                                                                std::uint32_t rope_argument) {
  using namespace principal_visits_detail;
  check_world(world);
  ZK_CHECK(world.rope_host != nullptr && world.mode_context != nullptr,
           "rope visit world holds its rope step");
  ZK_CHECK(world.mode_context->journal == world.journal && world.mode_context->inventory == world.inventory,
           "rope step works on the visit's journal and inventory");
  // The rope step reaches the terrain through its own host; the log is only held for the call.
  (void)changes;
  VisitMark mark(actors, *world.journal, *world.inventory, slot, VisitMark::Inventory::kWhole);
  std::expected<void, TextError> result =
      world.rope_host->step_rope_actor(*world.mode_context, actors, slot, MovementMode::kAiming,
                                       rope_argument, kIdleDrawFirst, kIdleDrawSecond, kIdleDrawThird);
  if (result) mark.keep();
  return convert_visit_result(*world.last_failure, std::move(result), kRopeIdleWeaponDrawLabel);
}

}  // namespace zk::engine
