#include "zk/sim/terrain_tools.h"

#include <optional>
#include <utility>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/sim/fixed_point.h"
#include "zk/sim/random.h"
#include "zk/sim/trig.h"

namespace zk::sim {
// The helpers sit in a namespace of their own so that they cannot meet a neighbour's file-local
// names in a unity batch.
namespace terrain_tool_steps {
namespace {

using base::TextError;

// A tool tick is 20 ms.
constexpr std::int32_t kTickMs = 20;
// The digging tool's start record: the effect word 0x10034, 1, and a tool word of 0.
constexpr std::array<std::uint32_t, 4> kDiggingStart{0x10034u, 1u, 0u, 0u};
// A spark comes 5 times in 16: when bits 16..19 of the first draw are below 5.
constexpr std::uint32_t kSparkBits = 0xF0000u;
constexpr std::uint32_t kSparkBelow = 0x50000u;
// The aimed tool's phase grows by 3,932 per tick (a whole unit every 16 or 17 ticks); the tool moves
// 9 pixels across per unit, and 35,388 = 9 x 3,932 scales its vertical step.
constexpr std::int32_t kAimedPhaseStep = 3932;
constexpr std::int32_t kAimedAcross = 9;
constexpr std::int64_t kAimedVertical = 35'388;
// Beyond a tenth of a turn's cosine the tool cuts upwards or downwards instead of level.
constexpr std::int32_t kLevelCosine = 6553;
// While the aimed tool moves its actor, the placement sizes the actor as 4.0.
constexpr std::uint32_t kAimedPlacementWord = static_cast<std::uint32_t>((4.0_fx).raw());
constexpr std::int32_t kDigBelow = (8.0_fx).raw();
constexpr std::int32_t kStandBelow = (6.0_fx).raw();

// 32-bit arithmetic that wraps like the weapon code's.
constexpr std::int32_t wrap_add(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr std::int32_t wrap_mul(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

std::expected<void, TextError> check_slot(const TerrainToolWorld& world, std::uint64_t slot) {
  ZK_CHECK(
      world.host != nullptr && world.tools != nullptr && world.stamps != nullptr && world.random != nullptr,
      "terrain-tool world is complete");
  if (slot >= kActorSlots) return std::unexpected(TextError(kTerrainToolIdentity));
  if (!world.host->actor_slots()[slot].occupied()) return std::unexpected(TextError(kTerrainToolVacantSlot));
  return {};
}

TerrainToolSlotRecord& tool_record(TerrainToolWorld& world, std::uint64_t slot) {
  return (*world.tools)[slot];
}

// What a tool tick changes itself, taken before the tick and put back when it fails. The engine's
// own records behind the host are kept by the host's operations and the tick's working copies.
struct ToolTickUndo {
  TerrainToolTimers timers{};
  TerrainToolSlotRecord record{};
  std::size_t stamps = 0;
  EngineRandom random{};
  std::optional<std::int32_t> pose_phase{};  // the phase before set_pose_phase, once written
};

std::expected<void, TextError> write_pose_phase(TerrainToolWorld& world, std::uint64_t slot,
                                                std::int32_t value, ToolTickUndo& undo) {
  ZK_TRY(check_slot(world, slot));
  const ProviderEntry& current = world.host->actor_slots()[slot].movement.provider.current;
  if (current.rate != 0 || current.phase == value) return {};
  if (!undo.pose_phase) undo.pose_phase = current.phase;
  world.host->edit_actor_slot(slot).movement.provider.current.phase = value;
  return {};
}

std::expected<TerrainToolStep, TextError> finish_tool(TerrainToolWorld& world, std::uint64_t slot) {
  ZK_TRY(world.host->require_terrain_tool_principal(slot, MovementMode::kIdle));
  return TerrainToolStep::kFinished;
}

std::expected<TerrainToolStep, TextError> advance_digging_tool(TerrainToolWorld& world, std::uint64_t slot,
                                                               const TerrainToolParams& params,
                                                               TerrainToolTimers& timers) {
  if (tool_record(world, slot).active == 0) ZK_TRY(start_terrain_tool(world, slot, kDiggingStart));
  ZK_TRY(check_tool_slot(world, slot));
  const ToolActorState actor = ZK_TRY(read_tool_actor(world, slot));

  timers.countdown = wrap_add(timers.countdown, -kTickMs);
  const std::uint32_t d1 = world.random->draw();
  if ((d1 & kSparkBits) < kSparkBelow) {
    const std::uint32_t d2 = world.random->draw();
    const std::uint32_t d3 = world.random->draw();
    ZK_CHECK(actor.facing == -1 || actor.facing == 1, "checked normal facing");
    // Up to 3 pixels across, shifted 2 pixels against the facing and 1.5 to the left, and up to 1
    // pixel down.
    const std::int32_t across = static_cast<std::int32_t>((d2 & 0xFFFFu) * 3u);
    const std::int32_t sx =
        wrap_add(wrap_add(wrap_add(actor.x, across), wrap_mul(-actor.facing, 0x20000)), -0x18000);
    const std::int32_t sy = wrap_add(actor.y, static_cast<std::int32_t>(d3 & 0xFFFFu));
    ZK_TRY(world.stamps->push(0, sx >> 16, sy >> 16));
    const std::uint32_t d4 = world.random->draw();
    ZK_TRY(world.host->apply_melee_strike(slot, digging_strike_record(params.strike, sx, sy, d4)));
  }

  if (tool_record(world, slot).active != 0) {
    const std::uint8_t dug = ZK_TRY(world.host->dig_terrain(slot, actor.x, wrap_add(actor.y, kDigBelow)));
    ZK_TRY(set_tool_word(world, slot, static_cast<std::uint32_t>(dug) << 16));
  }

  if (timers.countdown <= 0) return finish_tool(world, slot);
  return TerrainToolStep::kContinues;
}

// The stamp class of an aimed cut: by the cosine of the aim, upwards (1, 4), level (2, 5) or
// downwards (3, 6), the first of each pair facing left.
std::uint32_t aimed_stamp_class(std::int32_t c, std::int32_t facing) noexcept {
  const std::uint32_t base = facing < 0 ? 1u : 4u;
  if (c < -kLevelCosine) return base;
  if (c > kLevelCosine) return base + 2;
  return base + 1;
}

std::expected<TerrainToolStep, TextError> advance_aimed_tool(TerrainToolWorld& world, std::uint64_t slot,
                                                             const TerrainToolParams& params,
                                                             TerrainToolTimers& timers, ToolTickUndo& undo) {
  const ToolActorState actor = ZK_TRY(read_tool_actor(world, slot));
  if (actor.pose != kSpriteAimedToolInUse) return TerrainToolStep::kContinues;
  ZK_CHECK((actor.facing == -1 || actor.facing == 1) && actor.aim <= 0x10000u,
           "checked normal aim and facing");

  const std::uint32_t signed_aim = actor.facing < 0 ? 0u - actor.aim : actor.aim;
  const auto angle = static_cast<BinaryAngle>((signed_aim >> 1) & 0xFFFFu);
  const std::int32_t c = -angle_direction(angle).y;

  timers.phase = wrap_add(timers.phase, kAimedPhaseStep);
  if ((timers.phase >> 16) != timers.phase_whole) {
    timers.phase_whole = timers.phase >> 16;
    timers.base_x = actor.x;
  }
  ZK_TRY(write_pose_phase(world, slot, timers.phase, undo));

  // The cutting point: across from the anchor by 9 pixels per unit of phase, down by the cosine's
  // share. The vertical product is formed in 64 bits: in 32 bits it would wrap for an aim near
  // straight down or up and send the cut the wrong way.
  const std::int32_t px =
      wrap_add(timers.base_x, wrap_mul(actor.facing * kAimedAcross, timers.phase & 0xFFFF));
  const auto scaled = static_cast<std::int32_t>((std::int64_t{c} * kAimedVertical) >> 14);
  const std::int32_t v = static_cast<std::int32_t>(static_cast<std::uint32_t>(scaled) & 0xFFFF'FFFCu);
  const std::int32_t py = wrap_add(actor.y, v / 5);

  // The stamp list's room is checked before the strike, so that a refused stamp leaves no strike
  // behind.
  if (world.stamps->full()) return std::unexpected(TextError(kTerrainStampBudget));
  ZK_TRY(world.host->apply_melee_strike(slot, torch_strike_record(params.strike, px, py, actor.facing)));
  ZK_TRY(world.stamps->push(aimed_stamp_class(c, actor.facing), px >> 16, py >> 16));

  // Move the actor with the small placement size, then put the size back whatever the placement
  // answered.
  const std::uint32_t placement = world.host->placement_word(slot);
  ZK_TRY(set_placement_word(world, slot, kAimedPlacementWord));
  const auto placed = place_tool_actor(world, slot, px, py);
  world.host->set_placement_word(slot, placement);
  if (!placed) return std::unexpected(placed.error());
  if (!*placed) return finish_tool(world, slot);

  // A tumbet that could stand 6 pixels lower has come out of the terrain: the use ends where it was.
  const bool lower = ZK_TRY(place_tool_actor(world, slot, px, wrap_add(py, kStandBelow)));
  if (lower) {
    // Where it stood before this tick it fitted then; the answer changes nothing either way.
    (void)ZK_TRY(place_tool_actor(world, slot, actor.x, actor.y));
    return finish_tool(world, slot);
  }
  timers.countdown = wrap_add(timers.countdown, -kTickMs);
  if (timers.countdown <= 0) return finish_tool(world, slot);
  ZK_TRY(check_tool_slot(world, slot));
  return TerrainToolStep::kContinues;
}

}  // namespace
}  // namespace terrain_tool_steps

using base::TextError;

std::expected<void, TextError> TerrainStampList::push(std::uint32_t stamp_class, std::int32_t x,
                                                      std::int32_t y) {
  ZK_CHECK(stamp_class < kTerrainStampClasses, "terrain stamp class");
  if (full()) return std::unexpected(TextError(kTerrainStampBudget));
  const std::uint64_t point =
      std::uint64_t{static_cast<std::uint32_t>(x)} | (std::uint64_t{static_cast<std::uint32_t>(y)} << 32);
  stamps_.push_back(TerrainStamp{2u + std::uint64_t{stamp_class} * 256u, sequence_, point});
  return {};
}

void TerrainStampList::truncate(std::size_t length) noexcept {
  if (length < stamps_.size()) stamps_.resize(length);
}

std::expected<TerrainToolStep, TextError> advance_terrain_tool(TerrainToolWorld& world, std::uint64_t slot,
                                                               const TerrainToolParams& params,
                                                               TerrainToolTimers& timers) {
  const bool aimed = params.kind == std::to_underlying(TerrainToolKind::kAimed);
  const bool digging = params.kind == std::to_underlying(TerrainToolKind::kDigging);
  if (!aimed && !digging) return TerrainToolStep::kContinues;
  // Every path starts with the slot's checks; taking them first also makes the record safe to copy.
  ZK_TRY(check_tool_slot(world, slot));

  terrain_tool_steps::ToolTickUndo undo{timers, (*world.tools)[slot], world.stamps->size(), *world.random,
                                        std::nullopt};
  auto result = aimed ? terrain_tool_steps::advance_aimed_tool(world, slot, params, timers, undo)
                      : terrain_tool_steps::advance_digging_tool(world, slot, params, timers);
  if (!result) {
    timers = undo.timers;
    (*world.tools)[slot] = undo.record;
    world.stamps->truncate(undo.stamps);
    *world.random = undo.random;
    if (undo.pose_phase && world.host->actor_slots()[slot].occupied()) {
      world.host->edit_actor_slot(slot).movement.provider.current.phase = *undo.pose_phase;
    }
  }
  return result;
}

std::expected<void, TextError> start_terrain_tool(TerrainToolWorld& world, std::uint64_t slot,
                                                  const std::array<std::uint32_t, 4>& start) {
  ZK_TRY(terrain_tool_steps::check_slot(world, slot));
  ZK_TRY(world.host->flush_actor_requests());
  const std::uint32_t team = world.host->actor_slots()[slot].movement.team;
  const std::array<std::uint32_t, 5> effect{start[0], 3u, start[1], start[2], start[3]};
  ZK_TRY(world.host->push_fire_effect(slot, team, effect, kTerrainToolEffectKind));
  TerrainToolSlotRecord& record = terrain_tool_steps::tool_record(world, slot);
  record.start = start;
  record.active = 1;
  record.tool_word = start[2];
  return {};
}

std::expected<void, TextError> set_tool_word(TerrainToolWorld& world, std::uint64_t slot,
                                             std::uint32_t value) {
  ZK_TRY(terrain_tool_steps::check_slot(world, slot));
  terrain_tool_steps::tool_record(world, slot).tool_word = value;
  return {};
}

std::expected<void, TextError> check_tool_slot(const TerrainToolWorld& world, std::uint64_t slot) {
  return terrain_tool_steps::check_slot(world, slot);
}

std::expected<bool, TextError> place_tool_actor(TerrainToolWorld& world, std::uint64_t slot, std::int32_t x,
                                                std::int32_t y) {
  ZK_TRY(terrain_tool_steps::check_slot(world, slot));
  return world.host->place_actor(slot, x, y);
}

std::expected<void, TextError> set_placement_word(TerrainToolWorld& world, std::uint64_t slot,
                                                  std::uint32_t value) {
  ZK_TRY(terrain_tool_steps::check_slot(world, slot));
  world.host->set_placement_word(slot, value);
  return {};
}

std::expected<void, TextError> set_pose_phase(TerrainToolWorld& world, std::uint64_t slot,
                                              std::int32_t value) {
  ZK_TRY(terrain_tool_steps::check_slot(world, slot));
  const ProviderEntry& current = world.host->actor_slots()[slot].movement.provider.current;
  if (current.rate != 0) return {};
  world.host->edit_actor_slot(slot).movement.provider.current.phase = value;
  return {};
}

std::expected<ToolActorState, TextError> read_tool_actor(const TerrainToolWorld& world, std::uint64_t slot) {
  ZK_TRY(terrain_tool_steps::check_slot(world, slot));
  const MovementRecord& m = world.host->actor_slots()[slot].movement;
  return ToolActorState{m.x,
                        m.y,
                        m.facing,
                        (*world.tools)[slot].control[0],
                        m.provider.current.sprite,
                        world.host->placement_word(slot)};
}

std::expected<void, TextError> push_terrain_stamp(TerrainToolWorld& world, std::uint32_t stamp_class,
                                                  std::int32_t x, std::int32_t y) {
  ZK_CHECK(world.stamps != nullptr, "terrain-tool world is complete");
  return world.stamps->push(stamp_class, x, y);
}

}  // namespace zk::sim
