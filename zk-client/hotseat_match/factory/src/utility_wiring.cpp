/*
 * Connects the utility weapons, Skip Go and Surrender, to the step: it pushes their replies into
 * the journal, arms them on a fire command and keeps the weapon-use mark set while their tool
 * stages last. Replies borrow a retained controller position when the journal has none. Arming and
 * the use mark both find the weapon through the slot's selected index, which is checked against
 * the weapon list before use. An actor caught launching is recovered on staging records owned by
 * the recovery object.
 */
#include "utility_wiring.h"

#include "turn_services_detail.h"
#include "zk/base/crash.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/actor_step.h"
#include "zk/engine/ammunition.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/factory/turn_services.h"
#include "zk/sim/roster.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/terrain_source/terrain_views.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::factory {

namespace utility_wiring_detail {

using base::TextError;

// The text of every refusal below: a reply that reached for another settlement service would fail
// with it rather than silently do nothing.
constexpr std::string_view kReplyOnly = "The command dispatch records reply cues only.";

// The cue receipts of the controller reply; the reply uses nothing else of the settlement services.
class ReplyReceipts final : public engine::SettlementServices {
 public:
  // The one service that does its work; the roster is the one that push_controller_reply takes
  // from the slots.
  std::expected<void, TextError> push_common_cue_receipt(engine::RequestJournal& journal,
                                                         const engine::CommonCueRecord& cue,
                                                         const sim::MatchRoster& roster) override {
    return engine::push_common_cue_receipt(journal, cue, engine::cue_roster(roster.team_sizes));
  }
  std::expected<void, TextError> settle_utility_actor(engine::ActorTable&, engine::EngineInventory&,
                                                      engine::RequestJournal&, engine::TickWorldObjects&,
                                                      std::uint64_t) override {
    return std::unexpected(TextError(kReplyOnly));
  }
  std::expected<void, TextError> weapon_selection_state(engine::RequestJournal&, engine::ActorTable&,
                                                        std::uint64_t,
                                                        const engine::WeaponSelectionInput&) override {
    return std::unexpected(TextError(kReplyOnly));
  }
  std::expected<void, TextError> announce_sudden_death(std::vector<engine::CueRequest>&, engine::RootHud&,
                                                       sim::EngineRandomSet&) override {
    return std::unexpected(TextError(kReplyOnly));
  }
  std::expected<void, TextError> apply_sudden_death_health(engine::RequestJournal&,
                                                           engine::ActorTable&) override {
    return std::unexpected(TextError(kReplyOnly));
  }
};

// Runs `push` with the journal's controller position, the retained one when the journal has none; a
// refused reply leaves the journal's position as it was.
template <typename Push>
std::expected<void, TextError> at_retained_position(engine::RequestJournal& journal,
                                                    const engine::ControllerPosition& retained, Push push) {
  // Kept as it was, empty or not, so that a refusal can put back exactly this state.
  const engine::ControllerPosition before = journal.controller_position;
  // A position the journal already holds wins over the retained one. After a successful push the
  // filled-in position stays in the journal.
  if (!before) journal.controller_position = retained;
  auto pushed = push();
  if (!pushed) journal.controller_position = before;
  return pushed;
}

}  // namespace utility_wiring_detail

namespace uwd = utility_wiring_detail;
using base::TextError;

UtilityWeaponTable::UtilityWeaponTable(const configuration::MatchConfiguration& configuration)
    : descriptors_(configured_weapon_descriptors(configuration)),
      capabilities_(configured_weapon_capabilities(configuration)) {}

std::expected<void, TextError> UtilityReplies::push_controller_reply(engine::RequestJournal& journal,
                                                                     const engine::ActorTable& actors,
                                                                     std::uint32_t team) {
  // Taken before the push, from the live slots and the configured team sizes.
  const sim::MatchRoster roster = sim::roster_snapshot(
      actors.slots->slots(), turn_services_detail::configured_team_sizes(configuration_));
  // The callback captures by reference, which is fine because it runs before at_retained_position
  // returns.
  return uwd::at_retained_position(journal, retained_, [&] {
    uwd::ReplyReceipts receipts;
    return engine::push_controller_reply(journal, *actors.slots, team, roster, receipts);
  });
}

std::expected<void, TextError> UtilityReplies::push_surrender_reply(engine::RequestJournal& journal,
                                                                    const engine::ActorTable& actors,
                                                                    std::uint32_t team) {
  return uwd::at_retained_position(journal, retained_, [&] {
    return engine::push_surrender_reply(journal, turn_services_detail::configured_cue_roster(configuration_),
                                        team, *actors.slots);
  });
}

StagedUtilityRecovery::StagedUtilityRecovery(engine::ActorTable& actors,
                                             const engine::EngineInventory& inventory,
                                             const terrain_source::TerrainSource& terrain,
                                             const sim::MoverCollisionView& view)
    : actors_(actors),
      inventory_(inventory),
      recovery_{actors.slots,
                &words_,
                &staging_,
                &terrain,
                terrain_source::terrain_layout_view(terrain).plane.valid_len,
                view},
      launch_(recovery_) {}

// Reads the exit count and limit of this slot from the inventory and leaves the recovery itself to
// the launch object, which works on this object's own words and staging.
std::expected<void, TextError> StagedUtilityRecovery::recover_actor(std::uint64_t slot) {
  ZK_CHECK(slot < inventory_.actor_controls.size(), "current utility actor");
  const engine::ExitRecord& exit = inventory_.actor_controls[slot].exit;
  return launch_.recover_launching_actor(actors_, slot, exit.exit_count, exit.exit_limit, false);
}

// Each early return below means "nothing armed". Arming needs a fire command, leave to act, a
// present selection, one of the two utility weapons and ammunition for it.
void UtilityFireArming::arm(engine::EngineInventory& inventory,
                            std::span<const weapons::ConfiguredWeapon> weapons, bool fire, std::uint64_t slot,
                            bool may_act) noexcept {
  // Comes before the checks, so an arming left from an earlier command cannot outlive a command
  // that arms nothing.
  arming_.disarm();
  if (!fire || !may_act || slot >= inventory.actor_controls.size()) return;
  const engine::ActorControls& controls = inventory.actor_controls[slot];
  // The selected weapon is an index into the weapon list. The bound is tested before the list is
  // read, and the identity compared below comes from the entry, not from the index.
  if (controls.selection_present == 0 || controls.selected_weapon >= weapons.size()) return;
  const std::uint32_t id = weapons[controls.selected_weapon].id;
  if (id != engine::kSkipGoWeapon && id != engine::kSurrenderWeapon) return;
  // Ammunition belongs to the team, so the slot is reduced to its team index: slot kMaxMembers is
  // the first of team 1.
  if (!engine::team_has_selected_ammunition(inventory, slot / configuration::kMaxMembers)) return;
  arming_.arm(inventory, slot, id);
}

void UtilityFireArming::settle(engine::EngineInventory& inventory) noexcept {
  arming_.settle(inventory);
}

// Works out anew on each call whether a utility is in use, and lets the latch set or release the
// mark. A mark at 0 becomes 1 when the use begins and returns to 0 when it ends; a mark already at
// 1 through another use stays 1 after this one is over.
void UtilityUseMarks::update(engine::ActorStepWorld& world, const engine::ActorTable& actors,
                             std::uint64_t slot,
                             std::span<const weapons::ConfiguredWeapon> weapons) noexcept {
  ZK_CHECK(world.actor_inventory != nullptr && world.inventory != nullptr && slot < sim::kActorSlots,
           "actor step world holds the actor inventory");
  std::uint8_t& mark = world.actor_inventory->weapon_use_mark[slot];
  const engine::ActorControls& controls = world.inventory->actor_controls[slot];
  bool in_use = false;
  // The slot must hold an actor before its movement mode is read; otherwise in_use stays false and
  // the latch lets go of its own mark.
  if (controls.selection_present != 0 && controls.selected_weapon < weapons.size() &&
      engine::slot_holds_actor(*actors.slots, slot)) {
    const std::uint32_t id = weapons[controls.selected_weapon].id;
    const sim::MovementMode mode = (*actors.slots)[slot].movement.mode;
    // Selecting the weapon is not yet using it: the mode must also lie between the first and last
    // tool stage, both included.
    in_use = (id == engine::kSkipGoWeapon || id == engine::kSurrenderWeapon) &&
             mode >= sim::MovementMode::kToolFirstStage && mode <= sim::MovementMode::kToolLastStage;
  }
  latch_.follow(mark, slot, in_use);
}

}  // namespace zk::factory
