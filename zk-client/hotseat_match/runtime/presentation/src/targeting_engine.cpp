// The targeting facts of the running match, read where the engine and the controls keep them, and
// the engine's target cursor behind the resolver interface.
#include "zk/presentation/targeting_engine.h"

#include <algorithm>

#include "zk/base/crash.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/strike_host.h"
#include "zk/engine/target_cursor.h"
#include "zk/sim/actor_slot.h"

namespace zk::presentation {

// Copies the running match into a plain TargetingEngineFacts value, so that the panel and the
// cursor work from one snapshot and not from the engine itself. The slot, weapon and weapon class
// helpers read only that snapshot, and callers find the active slot first and then its weapon.
// EngineTargetResolver is the one path back to the engine, used when a point has to be accepted.
static_assert(kTargetingSlots == sim::kActorSlots);
// The size loop below runs to kGirderVariantCount over the engine's girder sizes, so the two
// counts have to agree.
static_assert(kGirderVariantCount == engine::kGirderImages);

namespace {

constexpr std::uint32_t kTeDimensionMask = 0xFFFF;
constexpr unsigned kTeDimensionShift = 16;

// Merges three sources for slot n: the actor record, its controls and the side records. The side
// lists may be shorter than the slot table; a slot beyond their end keeps its default target,
// direction or variant.
TargetingSlotFacts te_slot_facts(const engine::MatchEngine& engine, const TargetingSideRecords& side,
                                 std::size_t n) {
  TargetingSlotFacts slot;
  const sim::MatchActorSlot& actor = engine.actors[n];
  slot.occupied = actor.occupied();
  slot.movement_mode = static_cast<std::uint32_t>(actor.movement.mode);
  const engine::ActorControls& controls = engine.inventory.actor_controls[n];
  slot.weapon_selected = controls.selection_present != 0;
  slot.weapon_index = controls.selected_weapon;
  // Any shooting phase other than 0 marks the slot busy, which alone makes targeting unavailable.
  slot.busy = controls.shooting.phase != 0;
  slot.girder_byte = controls.terrain_tool.phase;
  slot.girder_count = controls.terrain_tool.remaining;
  if (n < side.aims.size()) {
    const engine::StrikeAim& aim = side.aims[n];
    slot.target_flags = aim.target_present != 0 ? 1u : 0u;
    slot.target = sim::FixedPair{aim.target_x, aim.target_y};
    slot.strike_direction = aim.direction;
  }
  if (n < side.girder_variants.size()) slot.girder_variant = side.girder_variants[n];
  return slot;
}

}  // namespace

// Team and member count from 1, so team 2, member 3 gives kTargetingTeamMembers + 2. A team of 0
// wraps to 255 in the byte cast, and the range test is there to turn such an index into no slot.
std::optional<std::size_t> targeting_active_slot(const TargetingEngineFacts& facts) noexcept {
  const auto team = static_cast<std::uint8_t>(facts.team - 1u);
  const auto member = static_cast<std::uint8_t>(facts.member - 1u);
  const std::size_t slot = std::size_t{team} * kTargetingTeamMembers + member;
  if (slot >= kTargetingSlots) return std::nullopt;
  return slot;
}

// The pointer refers into facts.weapons, so it is valid only as long as those facts live and their
// weapon list is not changed. Null means that nothing is selected; an index outside the list fails
// the check instead.
const TargetingWeaponFacts* selected_weapon_facts(const TargetingEngineFacts& facts,
                                                  const TargetingSlotFacts& slot) {
  if (!slot.weapon_selected) return nullptr;
  ZK_CHECK(slot.weapon_index < facts.weapons.size(), "a selected weapon names one of the weapon records");
  return &facts.weapons[slot.weapon_index];
}

// The listed weapons take a target by their id alone; any other weapon does so only when it is a
// strike.
bool targeted_weapon(const TargetingWeaponFacts& weapon) noexcept {
  switch (weapon.id) {
    case kHomingMissileWeapon:
    case kHomingPigeonWeapon:
    case kHomingClusterBombWeapon:
    case kGirderWeapon:
    case kTeleportWeapon:
    case kMagicBulletWeapon:
      return true;
    default:
      return weapon.strike();
  }
}

TargetingEngineFacts targeting_engine_facts(const engine::MatchEngine& engine,
                                            const TargetingSideRecords& side) {
  TargetingEngineFacts facts;
  const sim::TurnRecord& turn = engine.turn;
  facts.turn_active = turn.owner_present == 1;
  facts.team = turn.owner_team;
  facts.member = turn.owner_member;
  facts.turn_phase = static_cast<std::uint8_t>(turn.phase);
  // An Active phase is not enough: without a present owner the turn does not count as running.
  facts.turn_running = facts.turn_active && turn.phase == sim::TurnPhase::Active;
  for (std::size_t n = 0; n < kTargetingSlots; ++n) facts.slots[n] = te_slot_facts(engine, side, n);

  facts.weapons.reserve(engine.configuration.weapons.size());
  for (const auto& weapon : engine.configuration.weapons) {
    // A strike whose carrier flies sideways asks the player for the side it comes from.
    facts.weapons.push_back(TargetingWeaponFacts{weapon.id, weapon.strike.payload.tag,
                                                 weapon.has_strike() ? weapon.strike.carrier.horizontal : 0});
  }
  // The table gets one row per weapon record, whatever the inventory holds, because tc_available
  // checks the weapon index against it. With 3 weapons and 2 inventory rows the third row stays
  // all zero, so that weapon counts as out of ammunition.
  const std::size_t rows = std::min(engine.configuration.weapons.size(), engine.inventory.ammo.size());
  facts.ammunition.assign(engine.configuration.weapons.size(), {});
  for (std::size_t row = 0; row < rows; ++row) {
    std::copy_n(engine.inventory.ammo[row].begin(), kTargetingTeams, facts.ammunition[row].begin());
  }

  // Without a cpu configuration the table stays unset, which is read as no computer teams. A
  // shorter team list leaves the remaining entries at 0.
  if (engine.configuration.cpu != nullptr) {
    std::array<std::uint8_t, kTargetingTeams> computer{};
    const auto& teams = engine.configuration.cpu->teams;
    for (std::size_t t = 0; t < computer.size() && t < teams.size(); ++t) computer[t] = teams[t].is_computer;
    facts.computer_teams = computer;
  }

  const std::uint32_t dimensions = engine.terrain.dimensions();
  // Both sides share one word, the width in the low half: 0x02B80780 is 1920 wide and 696 high.
  facts.world_width = static_cast<std::uint16_t>(dimensions & kTeDimensionMask);
  facts.world_height = static_cast<std::uint16_t>(dimensions >> kTeDimensionShift);

  // Sizes are published only when the image bank exists; without them the cursor leaves out the
  // girder outline.
  if (side.girders != nullptr && side.girders->bank != nullptr) {
    std::array<GirderImageExtent, kGirderVariantCount> sizes{};
    for (std::size_t v = 0; v < kGirderVariantCount; ++v)
      sizes[v] = GirderImageExtent{side.girders->sizes[v].width, side.girders->sizes[v].height};
    facts.girder_images = sizes;
  }
  return facts;
}

std::optional<sim::FixedPair> EngineTargetResolver::resolve_target(std::optional<std::string>& refusal,
                                                                   std::int32_t x, std::int32_t y,
                                                                   bool teleport, bool girder) const {
  // Both pointers are dereferenced with no test, so the engine and the world must be set and must
  // outlive the resolver.
  return engine::resolve_target_cursor(refusal, *engine_, *world_, x, y, teleport, girder);
}

}  // namespace zk::presentation
