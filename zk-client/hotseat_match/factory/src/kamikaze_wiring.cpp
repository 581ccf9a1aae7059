// The melee weapons in a running match (kamikaze_wiring.h).
#include "kamikaze_wiring.h"

#include <algorithm>
#include <vector>

#include "match_step_resources.h"
#include "terrain_tool_wiring.h"
#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/configuration/match_configuration.h"
#include "zk/engine/actor_step.h"
#include "zk/engine/ammunition.h"
#include "zk/engine/command_dispatch.h"
#include "zk/engine/control_records.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/match_command.h"
#include "zk/engine/melee_strike.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/tick_world.h"
#include "zk/engine/weapon_commands.h"
#include "zk/factory/kamikaze_host.h"
#include "zk/masks/footprints.h"
#include "zk/terrain_tools/terrain_stamps.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::factory {
namespace {

// The melee phases of a sequence under way: winding up (1) to deciding (4).
constexpr std::uint8_t kKwFirstActivePhase = 1;
// Both bounds are inclusive: phases 1 to 4 count as a sequence under way for MeleeUseMarks, while
// 0 and anything from 5 up do not.
constexpr std::uint8_t kKwLastActivePhase = 4;
// Actor slots are laid out team by team, so a slot divided by this gives its team: slots 0 to 7
// give team 0, and slot 19 gives team 2.
constexpr std::uint64_t kKwTeamSlots = 8;
// The request kinds the tick's commit turns into cues (a plain cue, a looped and a bank effect, a
// queued cue, a tool sound and its stop).
constexpr std::array<std::uint32_t, 6> kKwCueKinds{9, 11, 12, 20, 25, 26};

// Checks and hands back the pointer in one expression, so that a constructor's initializer list
// can dereference it for a member that is built before the constructor's body runs.
std::uint64_t* kw_checked_sequence(std::uint64_t* sequence) noexcept {
  ZK_CHECK(sequence != nullptr, "melee lendings hold the projectile sequence");
  return sequence;
}

// The configured weapon a slot has selected, or null when the slot is out of range or holds no
// usable selection. The result points into `weapons`, so it is good only as long as that storage
// is.
const weapons::ConfiguredWeapon* kw_selected(const engine::EngineInventory& inventory,
                                             std::span<const weapons::ConfiguredWeapon> weapons,
                                             std::uint64_t slot) noexcept {
  if (slot >= sim::kActorSlots) return nullptr;
  const engine::ActorControls& controls = inventory.actor_controls[slot];
  // The selection is an index into the configured weapons, not a weapon id: with 40 weapons, 39 is
  // the last one accepted and 40 gives null.
  if (controls.selection_present == 0 || controls.selected_weapon >= weapons.size()) return nullptr;
  return &weapons[controls.selected_weapon];
}

const masks::MatchFootprints* kw_checked_footprints(const masks::MatchFootprints* footprints) noexcept {
  ZK_CHECK(footprints != nullptr, "match step resources hold the footprints");
  return footprints;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

bool melee_masks_equipped(const engine::GirderStamper* girders) noexcept {
  // The masks are reached through the girder bank, so a match without a bank counts as one without
  // masks.
  const terrain_tools::MatchGirderBank* bank = girder_bank_of(girders);
  return bank != nullptr && bank->sources().melee_masks != nullptr;
}

// True only for a Fire of the Kamikaze by an airborne tumbet while the masks are absent. Other
// uses, a Fire on foot and the other melee weapons give false, the Fire Punch included: its need
// of the masks is tested by melee_stage_ready.
bool melee_use_unhosted(const weapons::ConfiguredWeapon& weapon, WeaponCommandUse use, sim::MovementMode mode,
                        const engine::GirderStamper* girders) noexcept {
  if (use != WeaponCommandUse::kFire || !weapon.has_melee()) return false;
  return weapon.melee.kind == engine::kMeleeKamikaze && engine::weapon_actor_airborne(mode) &&
         !melee_masks_equipped(girders);
}

std::optional<engine::MeleeTerrainMasks> match_melee_masks(const engine::GirderStamper* girders) {
  const terrain_tools::MatchGirderBank* bank = girder_bank_of(girders);
  if (bank == nullptr || bank->sources().melee_masks == nullptr) return std::nullopt;
  const terrain_tools::MeleeFootprintSet& set = *bank->sources().melee_masks;
  engine::MeleeTerrainMasks out{};
  for (std::size_t i = 0; i < out.size(); ++i) {
    // A footprint's offset takes a position to its top-left corner; a mask's hotspot is the same
    // distance the other way.
    out[i] = sim::BodyMask::of(masks::owned_footprint_view(set[i]));
    // An offset of -8 gives a hotspot of 8: taking the hotspot from a position lands on the same
    // corner as adding the offset. Both hotspot fields are set after the assignment above, which
    // would otherwise overwrite them.
    out[i].hotspot_x = -set[i].offset_x;
    out[i].hotspot_y = -set[i].offset_y;
  }
  return out;
}

bool kamikaze_selected(const engine::EngineInventory& inventory,
                       std::span<const weapons::ConfiguredWeapon> weapons, std::uint64_t slot) noexcept {
  const weapons::ConfiguredWeapon* weapon = kw_selected(inventory, weapons, slot);
  return weapon != nullptr && weapon->melee.kind == engine::kMeleeKamikaze;
}

// MeleeUseMarks::update and MeleeLendings::lend both ask this one test, so a tumbet is marked for
// the principals' step only when that step will also lend its weapon a melee world. A melee kind
// without a case here falls to the default and is neither marked nor lent.
bool melee_stage_ready(const weapons::ConfiguredWeapon& weapon,
                       const engine::GirderStamper* girders) noexcept {
  if (!weapon.has_melee()) return false;
  switch (weapon.melee.kind) {
    // The blows strike what is in reach; the Zorudi Vado's strike throws its fireball through the
    // launcher every melee world is lent.
    case engine::kMeleeZorudiVado:
    case engine::kMeleeProd:
    case engine::kMeleeBaseballBat:
      return true;
    // The rise and the flight cut their tunnels with the melee terrain masks.
    case engine::kMeleeFirePunch:
    case engine::kMeleeKamikaze:
      return melee_masks_equipped(girders);
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------------------------

MatchKamikazeCommand::MatchKamikazeCommand(const KamikazeCommandRecords& r)
    : tick_(r.tick),
      mode_services_(*r.resources->sprites, *r.world->inventory),
      exit_services_(r.resources->sprites, r.world->weapons, r.world->inventory),
      exit_holders_(*kw_checked_footprints(r.resources->footprints)) {
  ZK_CHECK(r.world != nullptr && r.tick != nullptr && r.changes != nullptr && r.resources != nullptr &&
               r.tick->configuration != nullptr && r.tick->terrain != nullptr && r.projectiles != nullptr &&
               r.graves != nullptr,
           "Kamikaze command holds its records");
  engine::CommandWorld& w = *r.world;
  modes_.services = &mode_services_;
  modes_.inventory = w.inventory;
  modes_.journal = w.journal;
  modes_.configuration_byte = r.configuration_byte;

  exit_.slots = w.actors->slots;
  // The exit works on a word table owned by this command and value-initialized with it, so no
  // words carry over from one command to the next.
  exit_.words = &terrain_words_;
  // The melee switch ends the torch tunnel of a tumbet in the exit mode, which settles it against the
  // bodies below: the exit asks the same holders as every other step of the tick.
  exit_holders_.bind(r.projectiles, r.graves);
  exit_.terrain = engine::ActorTerrain{r.tick->terrain, r.changes, r.resources->girders, &exit_holders_};
  exit_.inventory = w.inventory;
  exit_.registry = &w.journal->registry;
  exit_.services = &exit_services_;

  // No hit receiver, explosion, fireball launcher or masks are set here; in the principals' step
  // MeleeLendings::lend supplies those that a melee world lacks.
  melee_.weapons = w.weapons;
  melee_.inventory = w.inventory;
  melee_.turn = w.turn;
  melee_.turn_words = w.turn_words;
  melee_.journal = w.journal;
  melee_.actors = w.actors;
  melee_.random = w.random;
  melee_.sprites = &sprites_;
  melee_.modes = &modes_;
  melee_.exit = &exit_;
  melee_.terrain = r.tick->terrain;
  melee_.changes = r.changes;
  melee_.girders = r.resources->girders;
  melee_.projectiles = r.projectiles;
  melee_.drown_provider = r.resources->drown_provider;
  melee_.kamikaze_started = &started_;
  melee_.water_level = r.water_level;
  melee_.borders = r.tick->configuration->force_borders;
}

// Every test returns before the first write, so a command that does not qualify leaves the exit
// record as it was. The movement mode is read from the caller's copy of the slot, the selection,
// melee phase and ammunition from the inventory itself.
void MatchKamikazeCommand::arm(const engine::MatchCommand& command, const sim::MatchActorSlot& slot_copy,
                               std::uint64_t slot, bool may_act) {
  if (!may_act || static_cast<engine::CommandTag>(command.kind()) != engine::CommandTag::Fire) return;
  // The slot's range is settled first, because actor_controls is indexed with it further down
  // without another test.
  if (slot >= sim::kActorSlots || melee_.turn->phase != sim::TurnPhase::Active) return;
  // This also proves that selected_weapon lies within the configured weapons, which the index that
  // fetches the weapon's id below relies on.
  if (!kamikaze_selected(*melee_.inventory, melee_.weapons, slot)) return;
  if (!engine::weapon_actor_airborne(slot_copy.movement.mode)) return;
  engine::ActorControls& controls = melee_.inventory->actor_controls[slot];
  if (controls.melee.phase != 0 ||
      !engine::team_has_selected_ammunition(*melee_.inventory, slot / kKwTeamSlots))
    return;
  // The word takes the weapon's id, not its index. Word and flag are tested separately and only a
  // zero is filled: a record whose word is set but whose flag is 0 keeps its word and gains the
  // flag, and a larger flag is not lowered to 1.
  if (controls.exit.exit_word == 0) controls.exit.exit_word = melee_.weapons[controls.selected_weapon].id;
  if (controls.exit.exit_flag == 0) controls.exit.exit_flag = 1;
}

void MatchKamikazeCommand::settle() {
  // The shared words are borrowed only when there is something to write. The word is set and never
  // cleared here, so a later command that starts nothing does not undo the mark of an earlier one
  // in the same tick.
  if (started_ != 0) tick_->shared.borrow_mut()->kamikaze_started = 1;
}

void withdraw_removed_tumbet_cues(engine::RequestJournal& journal, std::uint64_t slot) {
  for (engine::JournalIndexEntry& entry : journal.index) {
    // Both the identity and the kind must match. For slot 5, entries of kinds 9, 14 and 26 become
    // withdrawn, 14, withdrawn; the same kinds under another entity stay. A second call changes
    // nothing, since the withdrawn kind is not among the cue kinds.
    if (entry.entity == slot && std::ranges::find(kKwCueKinds, entry.kind) != kKwCueKinds.end())
      entry.kind = kWithdrawnCueKind;
  }
}

// ---------------------------------------------------------------------------------------------

void MeleeUseMarks::update(engine::ActorStepWorld& world, const engine::ActorTable& actors,
                           std::uint64_t slot, std::span<const weapons::ConfiguredWeapon> weapons,
                           const engine::GirderStamper* girders) noexcept {
  ZK_CHECK(world.actor_inventory != nullptr && world.inventory != nullptr && slot < sim::kActorSlots,
           "actor step world holds the actor inventory");
  std::uint8_t& mark = world.actor_inventory->weapon_use_mark[slot];
  const std::uint8_t phase = world.inventory->actor_controls[slot].melee.phase;
  const weapons::ConfiguredWeapon* weapon = kw_selected(*world.inventory, weapons, slot);
  // The null test comes first because the readiness test dereferences the weapon. The slot must
  // also still hold an actor: a melee phase left in the controls of an emptied slot does not count
  // as use.
  const bool in_use = weapon != nullptr && melee_stage_ready(*weapon, girders) &&
                      engine::slot_holds_actor(*actors.slots, slot) && phase >= kKwFirstActivePhase &&
                      phase <= kKwLastActivePhase;
  // The latch is told of an idle slot too. That is how its own mark gets cleared when the sequence
  // ends or the selection changes; returning early for an idle slot would leave the mark standing.
  latch_.follow(mark, slot, in_use);
}

// ---------------------------------------------------------------------------------------------

std::expected<void, base::TextError> MeleeLendings::Blasts::construct_fire_children(
    engine::ExplosionContext& context, const engine::ExplosionNotice& notice,
    engine::FireChildProfile profile) {
  // The result is held back until the craters are recorded, so that craters made before a failure
  // reach the change log as well.
  auto made = explosion_.parts().construct_fire_children(context, notice, profile);
  explosion_.record_craters();
  return made;
}

std::expected<void, base::TextError> MeleeLendings::Blasts::apply_blast(engine::ExplosionContext& context,
                                                                        const engine::ExplosionNotice& notice,
                                                                        std::span<const std::uint8_t> plane) {
  return explosion_.parts().apply_blast(context, notice, plane);
}

std::expected<void, base::TextError> MeleeLendings::Blasts::blast_world_objects(
    engine::ProjectileTable& world_objects, const engine::ExplosionNotice& notice, bool exclude,
    std::uint64_t exclude_serial, std::uint8_t& blast_marks) {
  return explosion_.parts().blast_world_objects(world_objects, notice, exclude, exclude_serial, blast_marks);
}

MeleeLendings::MeleeLendings(PrincipalExplosion& explosion, engine::ActorContactContext& contact,
                             engine::MineContactReceiver* mines, const MatchStepResources& resources)
    : resources_(resources),
      blasts_(explosion),
      hits_(contact, mines),
      fireballs_(*kw_checked_sequence(explosion.records().cells.sequence)) {
  const PrincipalExplosionRecords& r = explosion.records();
  ZK_CHECK(r.cells.objects != nullptr && r.terrain != nullptr && r.journal != nullptr,
           "melee lendings hold the step's records");
  context_.world_objects = &r.cells.objects->projectile;
  context_.terrain = r.terrain->source;
  // The changed plane is optional: without it the context keeps its default span.
  if (r.terrain->changed != nullptr)
    context_.changed_terrain = std::span<const std::uint8_t>(r.terrain->changed->plane);
  context_.journal = r.journal;
  context_.services = &blasts_;
}

bool MeleeLendings::lend(engine::MeleeWorld& melee, std::uint64_t slot) {
  ZK_CHECK(melee.inventory != nullptr, "melee world holds the inventory");
  const weapons::ConfiguredWeapon* weapon = kw_selected(*melee.inventory, melee.weapons, slot);
  if (weapon == nullptr || !melee_stage_ready(*weapon, resources_.girders)) return false;
  // The world receives pointers to this object's own members, so it must not be used after this
  // object is gone. A pointer the caller has already set is kept.
  if (melee.hits == nullptr) melee.hits = &hits_;
  if (melee.explosion == nullptr) melee.explosion = &context_;
  if (melee.fireballs == nullptr) melee.fireballs = &fireballs_;
  if (melee.masks == nullptr) {
    // The masks are stored in a member because the world keeps a pointer to them beyond this call.
    // Without masks in the bank that pointer stays null, and the Prod, the Baseball Bat and the
    // Zorudi Vado are still lent their world.
    masks_ = match_melee_masks(resources_.girders);
    if (masks_) melee.masks = &*masks_;
  }
  if (!melee.drown_provider) melee.drown_provider = resources_.drown_provider;
  // Only the rise and the flight read the masks; melee_stage_ready has seen them in the bank.
  return melee.hits != nullptr && melee.explosion != nullptr && melee.fireballs != nullptr;
}

}  // namespace zk::factory
