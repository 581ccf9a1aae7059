// The melee weapons in a running match: the Fire Punch, the Zorudi Vado, the Kamikaze, the Prod and
// the Baseball Bat. Fired on foot, the controls start a melee weapon's wind-up; fired in the air, the
// Kamikaze's Fire reaches the airborne Kamikaze of the weapon commands, which starts the strike at
// once over the melee world this file builds for the command. Either way the tumbet is then marked
// for the principals' step, whose melee stage winds it up, strikes and ends the use tick by tick: the
// Prod and the Baseball Bat strike what is in reach through the melee hit receiver, the Zorudi Vado
// throws its fireball through the launcher (zorudi_vado_wiring.h), which the deferred step then
// flies, the Fire Punch rises through the landscape cutting its tunnel with the melee terrain masks
// and strikes what it meets on the way, and the Kamikaze flies, cuts and strikes until it ends in the
// water or in an explosion that takes the tumbet out of the match. The explosion is the principals'
// step's (principal_explosion.h), its craters joining the step's change log.
//
// Without the melee terrain masks the Fire Punch and the Kamikaze are never marked nor lent the
// stage (kamikaze_host.h).
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "principal_explosion.h"
#include "principal_services_detail.h"
#include "terrain_tool_work.h"
#include "use_mark_latch.h"
#include "world_steps_parts.h"
#include "zk/base/text_error.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/explosion_at_point.h"
#include "zk/engine/melee_host.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/effect_sprite.h"
#include "zorudi_vado_wiring.h"

namespace zk::weapons {
struct ConfiguredWeapon;
}
namespace zk::engine {
class GirderStamper;
class MineContactReceiver;
class TerrainChangeLog;
struct ActorContactContext;
struct ActorStepWorld;
struct ActorTable;
struct CommandWorld;
struct EngineInventory;
struct MatchCommand;
struct RequestJournal;
struct TickWorld;
}  // namespace zk::engine

namespace zk::factory {

struct MatchStepResources;

// The melee terrain masks of the girder bank, each placed by its hotspot; none without the bank or
// its masks. The masks borrow the bank's pixels.
[[nodiscard]] std::optional<engine::MeleeTerrainMasks> match_melee_masks(
    const engine::GirderStamper* girders);

// Whether the slot's selected weapon is the Kamikaze.
[[nodiscard]] bool kamikaze_selected(const engine::EngineInventory& inventory,
                                     std::span<const weapons::ConfiguredWeapon> weapons,
                                     std::uint64_t slot) noexcept;

// What the Kamikaze's start in one weapon command works on. `water_level` is the actor table's
// water row (whole pixels), `borders` the configuration's border byte.
struct KamikazeCommandRecords {
  engine::CommandWorld* world = nullptr;
  engine::TickWorld* tick = nullptr;
  engine::TerrainChangeLog* changes = nullptr;
  const MatchStepResources* resources = nullptr;
  engine::ProjectileTable* projectiles = nullptr;
  // The graves which, with the world objects, hold a tumbet whose torch tunnel the melee switch ends.
  const engine::GraveTable* graves = nullptr;
  std::int32_t water_level = 0;
  std::uint8_t configuration_byte = 0;  // the actor table's entry context byte, for the mode switch
};

// The melee world of one weapon command, with the mode switch and exit it lends. The tick's
// `kamikaze_started` word is not borrowed for the command: the start writes a word of its own, which
// settle() carries into the tick's shared words once the command is carried out. It points into
// itself: neither copied nor moved.
class MatchKamikazeCommand {
 public:
  explicit MatchKamikazeCommand(const KamikazeCommandRecords& records);
  MatchKamikazeCommand(const MatchKamikazeCommand&) = delete;
  MatchKamikazeCommand& operator=(const MatchKamikazeCommand&) = delete;

  [[nodiscard]] engine::MeleeWorld& melee() noexcept { return melee_; }
  // Arms the exit record of the turn's tumbet for a Kamikaze fired in the air, as a tumbet selection
  // does for the weapon it holds: a Fire with the Kamikaze in the turn's first phase, with the team's
  // ammunition and no melee sequence under way, names the Kamikaze as the weapon in use and makes
  // one use possible. The airborne start takes only an armed record, and the turn start arms none.
  void arm(const engine::MatchCommand& command, const sim::MatchActorSlot& slot_copy, std::uint64_t slot,
           bool may_act);
  // Marks the tick's shared words when the command started a Kamikaze.
  void settle();

 private:
  engine::TickWorld* tick_;
  principal_detail::MatchActorModes mode_services_;
  engine::ModeContext modes_{};
  engine::SlotTerrainWordTable terrain_words_{};
  world_steps_detail::SpriteExitServices exit_services_;
  MatchActorHolders exit_holders_;
  engine::ExitContext exit_{};
  sim::EffectSpriteList sprites_{};
  engine::MeleeWorld melee_{};
  std::uint8_t started_ = 0;
};

// The kind a withdrawn sound request is left with: no commit takes it.
inline constexpr std::uint32_t kWithdrawnCueKind = 0xFFFFFFFFu;

// Withdraws the sound requests that the tumbet in `slot` journaled this tick (the cue kinds 9, 11,
// 12, 20, 25 and 26 under its identity), once its Kamikaze has taken it out of the match: its
// identity is released with it, so nothing is left to play them from, and the tick's commit would
// refuse a cue without a source and stop the match. The explosion makes its own sound. The entries
// keep their places, under kWithdrawnCueKind: the journal's cursors and the positions recorded
// after them still point where they pointed.
void withdraw_removed_tumbet_cues(engine::RequestJournal& journal, std::uint64_t slot);

// The weapon-use marks of the melee weapons: a tumbet whose selected weapon's melee stage is ready
// (melee_stage_ready) and whose melee record is in one of its four active phases (winding up, in
// motion, recovering, deciding) is marked, so that the actor step hands it to the principals' step
// and its melee stage; the mark set here is cleared once the sequence is over. Marks set by others
// are left alone.
class MeleeUseMarks {
 public:
  void update(engine::ActorStepWorld& world, const engine::ActorTable& actors, std::uint64_t slot,
              std::span<const weapons::ConfiguredWeapon> weapons,
              const engine::GirderStamper* girders) noexcept;

 private:
  UseMarkLatch latch_;
};

// What the principals' step lends the melee world of a melee weapon: the hit receiver over the
// step's actor contact and world objects, the step's explosion, the fireball launcher over the
// step's projectile sequence, the melee terrain masks and the prepared Water provider of a Kamikaze
// that reaches the water. Not copyable: the context points into it.
class MeleeLendings {
 public:
  MeleeLendings(PrincipalExplosion& explosion, engine::ActorContactContext& contact,
                engine::MineContactReceiver* mines, const MatchStepResources& resources);
  MeleeLendings(const MeleeLendings&) = delete;
  MeleeLendings& operator=(const MeleeLendings&) = delete;

  // For a slot whose selected weapon's melee stage is ready (melee_stage_ready), fills in what
  // `melee` lacks of the above and answers whether its melee stage can run; false for any other
  // weapon, whose world is left as it was.
  [[nodiscard]] bool lend(engine::MeleeWorld& melee, std::uint64_t slot);

 private:
  // The step's explosion parts, built on the first burst, with the burst's craters moved into the
  // step's change log as soon as its fire children made them.
  class Blasts final : public engine::ExplosionServices {
   public:
    explicit Blasts(PrincipalExplosion& explosion) noexcept : explosion_(explosion) {}
    [[nodiscard]] std::expected<void, base::TextError> construct_fire_children(
        engine::ExplosionContext& context, const engine::ExplosionNotice& notice,
        engine::FireChildProfile profile) override;
    [[nodiscard]] std::expected<void, base::TextError> apply_blast(
        engine::ExplosionContext& context, const engine::ExplosionNotice& notice,
        std::span<const std::uint8_t> plane) override;
    [[nodiscard]] std::expected<void, base::TextError> blast_world_objects(
        engine::ProjectileTable& world_objects, const engine::ExplosionNotice& notice, bool exclude,
        std::uint64_t exclude_serial, std::uint8_t& blast_marks) override;

   private:
    PrincipalExplosion& explosion_;
  };

  const MatchStepResources& resources_;
  Blasts blasts_;
  engine::ExplosionContext context_{};
  MatchMeleeHits hits_;
  MatchFireballs fireballs_;
  std::optional<engine::MeleeTerrainMasks> masks_{};
};

}  // namespace zk::factory
