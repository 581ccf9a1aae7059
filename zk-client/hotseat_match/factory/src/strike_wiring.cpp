// The strike host of the weapon commands and the strike stage of the principals' step over the
// records of a running match.
#include "strike_wiring.h"

#include <string_view>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/actor_access.h"
#include "zk/engine/actor_step.h"
#include "zk/engine/camera_regions.h"
#include "zk/engine/control_records.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/match_engine.h"
#include "zk/sim/movement_mode.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/terrain_source/terrain_views.h"

namespace zk::factory {
namespace {

using base::TextError;
using engine::PrincipalStageResult;
using sim::MovementMode;

// The aim phases of the three stages of a strike call, as the radio call and the stage set them.
constexpr std::uint8_t kSwCallPhase = 2;
constexpr std::uint8_t kSwLoweringPhase = 3;
constexpr std::uint8_t kSwClosingPhase = 4;
// The payload tag of a strike whose payloads steer towards the target.
constexpr std::int32_t kSwSteeredPayload = 1;
// The sprite family of a strike's payloads: the one whose trail is the payload's own trail block.
constexpr std::int32_t kSwPayloadSpriteFamily = 0;

// The payload drops of a launch whose stage was lent no payload services: a strike with a carrier
// drops nothing at launch, and one without cannot drop its payloads.
class SwLaunchDrops final : public engine::StrikePayloadServices {
 public:
  std::expected<std::size_t, TextError> construct_payload(engine::ProjectileTable&, std::uint64_t,
                                                          const engine::StrikePayloadDrop&) override {
    return std::unexpected(TextError(kStrikeLaunchDropsUnavailable));
  }
  std::expected<void, TextError> detonate_flagged_projectiles(engine::ProjectileTable&,
                                                              std::string_view) override {
    return std::unexpected(TextError(kStrikeLaunchDropsUnavailable));
  }
  std::expected<void, TextError> refresh_terrain_copy() override {
    return std::unexpected(TextError(kStrikeLaunchDropsUnavailable));
  }
};

// Whether the tumbet is in one of the strike call's stages.
bool sw_in_call(MovementMode mode, std::uint8_t phase) noexcept {
  return (mode == MovementMode::kToolFirstStage && phase == kSwCallPhase) ||
         (mode == MovementMode::kToolSecondStage && phase == kSwLoweringPhase) ||
         (mode == MovementMode::kToolLastStage && phase == kSwClosingPhase);
}

// Switches the tumbet into a stage of the call (or idle) with the stage's aim phase and a fresh
// countdown.
std::expected<void, TextError> sw_enter(const StrikeStageRecords& r, std::uint64_t slot, MovementMode mode,
                                        std::uint8_t phase) {
  ZK_TRY(engine::start_actor_provider(*r.modes, *r.actors, slot, mode, false, {}));
  engine::AimControl& aim = r.inventory->actor_controls[slot].shooting;
  aim.phase = phase;
  aim.remaining = 0;
  return {};
}

// Launches the strike of the slot's selected weapon at its chosen target; false when no target is
// chosen any more.
std::expected<bool, TextError> sw_launch(const StrikeStageRecords& r, std::uint64_t slot) {
  engine::StrikeHostContext host;
  host.weapons = r.weapons;
  host.inventory = r.inventory;
  host.turn = r.turn;
  host.journal = r.journal;
  host.actors = r.actors;
  host.modes = r.modes;
  host.random = r.random;
  host.aims = r.aims;
  host.roofed = r.roofed;
  if (!engine::strike_fire_facts(host, slot).target_chosen) return false;

  // The list of launched strikes, the slots' terrain words and the staging record of the recovery are
  // the engine's; the match keeps no cell for them, so they live for the launch.
  std::vector<engine::LaunchedStrike> launched;
  engine::SlotTerrainWordTable words{};
  engine::TerrainStagingState staging{};
  engine::StagedRecovery recovery{r.actors->slots,
                                  &words,
                                  &staging,
                                  r.terrain,
                                  terrain_source::terrain_layout_view(*r.terrain).plane.valid_len,
                                  *r.recovery_view};
  engine::StagedStrikeRecovery launch(recovery);
  engine::CameraRegionBox box{};
  bool activity = false;
  SwLaunchDrops drops;
  host.launched = &launched;
  host.sequence = r.sequence;
  host.launch = &launch;
  host.carrier.projectiles = r.projectiles;
  host.carrier.activity_box = r.camera != nullptr ? &r.camera->regions[engine::kStrikeActivityRegion] : &box;
  host.carrier.activity_marked = &activity;
  host.carrier.payloads = r.payloads != nullptr ? r.payloads : &drops;
  ZK_TRY(
      engine::launch_strike(host, slot, engine::build_strike_target(engine::read_strike_target(host, slot))));
  return true;
}

}  // namespace

engine::ProjectileWeaponProfile strike_payload_profile(const weapons::ConfiguredWeapon& weapon,
                                                       const engine::ProjectileProfileExtras& extras) {
  engine::ProjectileWeaponProfile profile = engine::projectile_weapon_profile(weapon, extras);
  const weapons::StrikePayload& payload = weapon.strike.payload;
  const weapons::BallisticGroup& b = payload.ballistic;
  engine::ProjectileSection& own = profile.own;
  own.blast_power = payload.blast_power;
  own.variation = payload.blast_variation;
  own.knock = payload.impulse;
  own.blast_y_offset = payload.blast_y_offset;
  own.body_kind = payload.body_mode;
  // A payload's tick scales the wind by the body's first factor and damps its flight by the second,
  // the other way round from the named roles of those words. The payload's velocity word is its
  // damping (100 falls undamped) and its wind word the share of the wind it takes (0 none), so each
  // is handed to the body in the place its tick reads it: handed over as named, a payload with the
  // ordinary words 100 and 0 would be damped to a standstill in the sky on its first tick.
  own.launch = sim::LaunchSettings{b.wind,
                                   b.velocity,
                                   b.random,
                                   b.gravity,
                                   b.bounce,
                                   b.friction,
                                   static_cast<std::int32_t>(b.collision_mask),
                                   static_cast<std::int32_t>(b.impact_mask),
                                   b.primary_fuse,
                                   b.secondary_fuse,
                                   b.late_notice};
  own.homing = engine::HomingWords{payload.tag == kSwSteeredPayload ? 1 : 0, payload.homing.kind,
                                   payload.homing.delay, payload.homing.duration};
  own.remote = static_cast<std::uint8_t>(payload.remote);
  // The fire a payload leaves where it bursts (the Napalm Strike's) is the payload's own fire group;
  // the strike weapon's own fire group is empty.
  const bool fire = payload.burns();
  profile.flame = fire ? 1 : 0;
  profile.flame_words = fire ? engine::FlameWords{payload.fire.decay, payload.fire.child_delay,
                                                  payload.fire.generation, extras.flame_source}
                             : engine::FlameWords{};
  return profile;
}

std::vector<engine::FlightWeaponWords> match_flight_words(
    std::span<const weapons::ConfiguredWeapon> weapons) {
  std::vector<engine::FlightWeaponWords> words(weapons.size());
  for (std::size_t i = 0; i < weapons.size(); ++i) {
    if (weapons[i].has_strike()) words[i].sprite_family = kSwPayloadSpriteFamily;
  }
  return words;
}

void StrikeUseMarks::update(engine::ActorStepWorld& world, const engine::ActorTable& actors,
                            std::uint64_t slot, std::span<const weapons::ConfiguredWeapon> weapons) noexcept {
  ZK_CHECK(world.actor_inventory != nullptr && world.inventory != nullptr && slot < sim::kActorSlots,
           "actor step world holds the actor inventory");
  std::uint8_t& mark = world.actor_inventory->weapon_use_mark[slot];
  const engine::ActorControls& controls = world.inventory->actor_controls[slot];
  const bool strike = controls.selection_present != 0 && controls.selected_weapon < weapons.size() &&
                      weapons[controls.selected_weapon].has_strike();
  const bool in_call = strike && engine::slot_holds_actor(*actors.slots, slot) &&
                       sw_in_call((*actors.slots)[slot].movement.mode, controls.shooting.phase);
  latch_.follow(mark, slot, in_call);
}

MatchStrikeCommand::MatchStrikeCommand(const StrikeCommandRecords& records)
    : services_(*records.sprites, *records.inventory) {
  ZK_CHECK(records.sprites != nullptr && records.inventory != nullptr && records.turn != nullptr &&
               records.journal != nullptr && records.actors != nullptr && records.random != nullptr,
           "strike command holds its records");
  modes_.services = &services_;
  modes_.inventory = records.inventory;
  modes_.journal = records.journal;
  modes_.configuration_byte = records.configuration_byte;
  host_.weapons = records.weapons;
  host_.inventory = records.inventory;
  host_.turn = records.turn;
  host_.journal = records.journal;
  host_.actors = records.actors;
  host_.modes = &modes_;
  host_.random = records.random;
  host_.aims = records.aims;
  host_.roofed = records.roofed;
}

std::expected<PrincipalStageResult, TextError> step_match_strike_actor(const StrikeStageRecords& r,
                                                                       std::uint64_t slot) {
  ZK_CHECK(r.modes != nullptr && r.actors != nullptr && r.journal != nullptr && r.inventory != nullptr &&
               r.turn != nullptr && r.random != nullptr && r.projectiles != nullptr &&
               r.sequence != nullptr && r.terrain != nullptr && r.recovery_view != nullptr,
           "strike stage holds its records");
  if (!engine::slot_holds_actor(*r.actors->slots, slot)) return PrincipalStageResult{};
  engine::AimControl& aim = r.inventory->actor_controls[slot].shooting;
  switch ((*r.actors->slots)[slot].movement.mode) {
    case MovementMode::kToolFirstStage: {
      if (aim.phase != kSwCallPhase) return PrincipalStageResult{};
      if (aim.remaining-- != 0) return PrincipalStageResult{false, true};
      const bool launched = ZK_TRY(sw_launch(r, slot));
      if (engine::slot_holds_actor(*r.actors->slots, slot) &&
          (*r.actors->slots)[slot].movement.mode == MovementMode::kToolFirstStage) {
        ZK_TRY(sw_enter(r, slot, MovementMode::kToolSecondStage, kSwLoweringPhase));
      }
      return PrincipalStageResult{launched, true};
    }
    case MovementMode::kToolSecondStage:
      if (aim.phase != kSwLoweringPhase) return PrincipalStageResult{};
      if (aim.remaining-- == 0) ZK_TRY(sw_enter(r, slot, MovementMode::kToolLastStage, kSwClosingPhase));
      return PrincipalStageResult{false, true};
    case MovementMode::kToolLastStage: {
      if (aim.phase != kSwClosingPhase) return PrincipalStageResult{};
      ZK_TRY(sw_enter(r, slot, MovementMode::kIdle, 0));
      // The use is over: the unit the launch marked is spent and the exit record is free again.
      engine::consume_pending_ammo(*r.inventory, slot);
      engine::ExitRecord& exit = r.inventory->actor_controls[slot].exit;
      exit.exit_word = 0;
      exit.exit_count = 0;
      exit.exit_limit = 0;
      return PrincipalStageResult{false, true};
    }
    default:
      return PrincipalStageResult{};
  }
}

}  // namespace zk::factory
