// Tool requests and the firing of a girder.
#include "zk/terrain_tools/tool_control.h"

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/control_records.h"
#include "zk/engine/melee_host.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/session_error.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/terrain_changes.h"
#include "zk/engine/terrain_tool_commands.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/errors.h"
#include "zk/sim/roster.h"
#include "zk/terrain_tools/terrain_stamps.h"

namespace zk::terrain_tools {
namespace {

using base::TextError;

// Teams and members count from 1, slots from 0: team t and member m sit in slot (t - 1) * 8 + (m -
// 1).
constexpr std::uint32_t kMembersPerTeam = 8;
constexpr std::uint32_t kGirderRequestValue = 3;
constexpr std::uint32_t kGirderSecondRequestValue = 10;

TextError slot_text() {
  return engine::session_text(engine::actor_slot_error());
}

bool live(const sim::MatchActorSlot& s) {
  return s.occupied() && s.health.bound == 1 && s.health.record.health > 0;
}

// The acting slot of the turn, when a turn names one.
bool turn_actor(const sim::TurnRecord& turn, std::uint64_t slot) {
  // Zero is rejected before the subtractions below, which are unsigned and would wrap. Team 2,
  // member 3 gives 1 * 8 + 2 = slot 10.
  if (turn.owner_present != 1 || turn.owner_team == 0 || turn.owner_member == 0) return false;
  return slot == std::uint64_t{turn.owner_team - 1u} * kMembersPerTeam + (turn.owner_member - 1u);
}

// Must run inside run_girder_tool's transaction, because it can fail after it has already raised
// the retreat time or queued a stamp, and it undoes nothing itself.
std::expected<void, TextError> fire_girder(GirderToolWorld& world, std::uint64_t slot,
                                           const engine::TerrainToolState& placement,
                                           const ToolRetreat& retreat) {
  engine::MeleeWorld& melee = *world.melee;
  ZK_TRY(engine::flush_actor_requests_text(*melee.journal, *melee.actors));
  if (melee.turn != nullptr && turn_actor(*melee.turn, slot)) {
    sim::raise_retreat_time(*melee.turn, retreat.retreat_ms, retreat.bonus);
  }
  // The range test short-circuits, so the slot table is never indexed with a slot at or past
  // kActorSlots.
  if (slot >= sim::kActorSlots || !live((*melee.actors->slots)[slot])) return std::unexpected(slot_text());
  const engine::GirderPlacement girder{placement.girder_left, placement.girder_top, placement.girder_width,
                                       placement.girder_height, placement.girder_variant};
  // One girder puts two stamps in the log, solid pass first, and so uses two places of the stamp
  // limit. If only one place is left, the second call fails and the caller's rollback removes the
  // first stamp.
  ZK_TRY(queue_girder_stamp(world.bank, *melee.changes, false, girder));
  ZK_TRY(queue_girder_stamp(world.bank, *melee.changes, true, girder));
  ZK_TRY(engine::queue_melee_effect_sound(melee, slot, kGirderImpactSound, kGirderImpactKind));
  // Reverses the slot formula because push_tool_request takes one-based numbers: slot 10 gives
  // team 10 / 8 + 1 = 2 and member 10 % 8 + 1 = 3.
  const auto team = static_cast<std::uint32_t>(slot / kMembersPerTeam + 1);
  const auto member = static_cast<std::uint32_t>(slot % kMembersPerTeam + 1);
  ZK_TRY(push_tool_request(*melee.actors, world.team_count, team, member, 0, kGirderRequestValue));
  ZK_TRY(push_tool_request(*melee.actors, world.team_count, team, member, 1, kGirderSecondRequestValue));
  return {};
}

}  // namespace

// Validates everything through a const reference and takes the slot for editing only once the
// request is sure to be appended. Roster, empty slot and full list each return their own error.
std::expected<void, TextError> push_tool_request(engine::ActorTable& actors, std::uint32_t team_count,
                                                 std::uint32_t team, std::uint32_t member,
                                                 std::uint32_t offset, std::uint32_t value) {
  ZK_CHECK(actors.slots != nullptr, "tool request has its actor table");
  // The 9 joins both one-based corrections, 8 for the team and 1 for the member: team 2, member 3
  // gives 16 + 3 - 9 = 10. Since team and member are first known to be at least 1, the smallest
  // result is 8 + 1 - 9 = 0 and the subtraction cannot wrap.
  if (team < 1 || team > team_count || member < 1 || member > kMembersPerTeam ||
      std::uint64_t{team} * kMembersPerTeam + member - 9 >= sim::kActorSlots) {
    return std::unexpected(TextError(kDiggingRosterOutside));
  }
  const std::uint64_t slot = std::uint64_t{team} * kMembersPerTeam + member - 9;
  const sim::MatchActorSlot& s = (*actors.slots)[slot];
  if (!s.occupied()) return std::unexpected(slot_text());
  if (s.requests_full()) {
    return std::unexpected(engine::session_text(engine::MovementSessionError::actor_slot(
        slot, sim::PreparedMovementError::walking_service(sim::PreparedServiceError::request_capacity()))));
  }
  sim::MatchActorSlot& edit = actors.slots->edit(slot);
  // requests_full was tested above, so a refused append here means a broken invariant and not a
  // condition to report to the caller.
  const bool appended = edit.append_request(kToolRequestBase + offset, edit.movement.team, value, 0);
  ZK_CHECK(appended, "a request list with room takes the tool request");
  return {};
}

// Fires the girder as a whole or not at all. The transaction is given the journal and the actors;
// the change log and the turn are not passed to it, so they are saved before and restored here on
// failure.
std::expected<void, TextError> run_girder_tool(GirderToolWorld& world, std::uint64_t slot,
                                               const engine::TerrainToolState& placement,
                                               const ToolRetreat& retreat) {
  // fire_girder dereferences these pointers unchecked. The turn may be null, and a null bank comes
  // back as an ordinary error from queue_girder_stamp.
  ZK_CHECK(world.melee != nullptr && world.melee->journal != nullptr && world.melee->actors != nullptr &&
               world.melee->actors->slots != nullptr && world.melee->changes != nullptr,
           "girder tool holds its melee world");
  if (placement.girder_present != 1) return std::unexpected(TextError(kGirderNeedsPlacement));
  engine::MeleeWorld& melee = *world.melee;
  const engine::TerrainChangeMark changes = melee.changes->mark();
  // Without a turn this is only a default record, which the failure path never writes back.
  const sim::TurnRecord turn = melee.turn != nullptr ? *melee.turn : sim::TurnRecord{};
  auto fired = engine::run_actor_transaction(*melee.journal, *melee.actors,
                                             [&] { return fire_girder(world, slot, placement, retreat); });
  if (!fired) {
    melee.changes->rollback(changes);
    if (melee.turn != nullptr) *melee.turn = turn;
    return fired;
  }
  // Reached only after success, so a refused girder does not mark the weapon as used.
  if (world.weapon_used != nullptr) *world.weapon_used = 1;
  return {};
}

}  // namespace zk::terrain_tools
