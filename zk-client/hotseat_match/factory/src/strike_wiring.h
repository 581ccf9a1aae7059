// The strikes from the air in a running match. A Fire with a strike selected reaches the strike host
// of the weapon commands, which commits the selection and plays the tumbet's radio call; the strike
// stage of the principals' step then launches the carrier once the call has played and takes the
// tumbet back to idle through the two closing stages. The carrier's flight and its payloads are the
// deferred step's (world_steps_deferred.cpp) and the projectile step's.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "principal_services_detail.h"
#include "use_mark_latch.h"
#include "zk/base/text_error.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/constructor_footprints.h"
#include "zk/engine/principal_step.h"
#include "zk/engine/strike_host.h"
#include "zk/engine/weapon_flight.h"

namespace zk::sim {
class MatchSpriteTable;
struct EngineRandomSet;
struct TurnRecord;
}  // namespace zk::sim
namespace zk::terrain_source {
class TerrainSource;
}
namespace zk::engine {
struct ActorStepWorld;
struct ActorTable;
struct CameraRegionRecord;
struct EngineInventory;
struct RequestJournal;
}  // namespace zk::engine

namespace zk::factory {

// The launch of a strike whose payloads all fall at once (no carrier sprite) builds them in the actor
// step, through the payload services the strike stage is lent (uncarried_strike_wiring.h); a stage
// lent none fails such a launch with this sentence.
inline constexpr std::string_view kStrikeLaunchDropsUnavailable =
    "A strike without a carrier has no payload constructors in the actor step yet.";

// What the strike host of one weapon command works on.
struct StrikeCommandRecords {
  std::span<const weapons::ConfiguredWeapon> weapons{};
  engine::EngineInventory* inventory = nullptr;
  sim::TurnRecord* turn = nullptr;
  engine::RequestJournal* journal = nullptr;
  engine::ActorTable* actors = nullptr;
  sim::EngineRandomSet* random = nullptr;
  std::span<const engine::StrikeAim> aims{};
  sim::MatchSpriteTable* sprites = nullptr;
  bool roofed = false;  // the landscape's roof flag
  std::uint8_t configuration_byte = 0;
};

// The strike host context of one weapon command, with the actor mode services the radio call switches
// the tumbet's mode through. It refers to itself: neither copied nor moved.
class MatchStrikeCommand {
 public:
  explicit MatchStrikeCommand(const StrikeCommandRecords& records);
  MatchStrikeCommand(const MatchStrikeCommand&) = delete;
  MatchStrikeCommand& operator=(const MatchStrikeCommand&) = delete;

  [[nodiscard]] engine::StrikeHostContext& context() noexcept { return host_; }

 private:
  principal_detail::MatchActorModes services_;
  engine::ModeContext modes_{};
  engine::StrikeHostContext host_{};
};

// The projectile profile of a weapon with a strike profile: what its Fire builds is the payload its
// carrier drops, so the profile's own section takes the payload's blast, launch and steering words
// (a steered payload, tag 1, homes with them) and the profile's flame the payload's fire group (the
// flames a Napalm Strike's bombs leave where they burst), instead of the weapon's own groups, which
// a strike leaves empty. The launch words go to the body in the roles the payload's tick reads them.
// The rest is the weapon's profile with `extras`.
[[nodiscard]] engine::ProjectileWeaponProfile strike_payload_profile(
    const weapons::ConfiguredWeapon& weapon, const engine::ProjectileProfileExtras& extras);

// The flight words of the configured weapons, in the list's order, as the deferred step's weapon
// flight reads them. The configuration holds no sprite family yet, so every weapon has none, except
// that a strike's payloads take family 0: their trail is the payload's own trail block (sprite,
// lifetime, air and water rates), which the configuration does hold. A payload without a family would
// stop the program on its first flight tick.
[[nodiscard]] std::vector<engine::FlightWeaponWords> match_flight_words(
    std::span<const weapons::ConfiguredWeapon> weapons);

// The weapon-use marks of the strike calls: a tumbet whose selected weapon is a strike and which is in
// its radio call or closing it (modes 105 to 107 with the aim phase 2 to 4) is marked, so that the
// actor step hands it to the principals' step, whose strike stage carries the call on and ticks its
// movement. The mark set here is cleared once the call is over; marks set by others are left alone.
class StrikeUseMarks {
 public:
  void update(engine::ActorStepWorld& world, const engine::ActorTable& actors, std::uint64_t slot,
              std::span<const weapons::ConfiguredWeapon> weapons) noexcept;

 private:
  UseMarkLatch latch_;
};

// What the strike stage of the principals' step works on. `camera` is the tick's camera regions
// (the carrier widens the strike activity box); without it the box is one of this call.
// `recovery_view` is the tumbet's movement view the launch recovers the caller against.
struct StrikeStageRecords {
  engine::ModeContext* modes = nullptr;
  engine::ActorTable* actors = nullptr;
  engine::RequestJournal* journal = nullptr;
  engine::EngineInventory* inventory = nullptr;
  sim::TurnRecord* turn = nullptr;
  sim::EngineRandomSet* random = nullptr;
  std::span<const weapons::ConfiguredWeapon> weapons{};
  std::span<const engine::StrikeAim> aims{};
  engine::ProjectileTable* projectiles = nullptr;
  std::uint64_t* sequence = nullptr;  // the projectile sequence: the carrier's `order`
  engine::CameraRegionRecord* camera = nullptr;
  const terrain_source::TerrainSource* terrain = nullptr;
  const sim::MoverCollisionView* recovery_view = nullptr;
  bool roofed = false;
  // The constructors of the payloads a strike without a carrier drops at its launch; none: such a
  // launch fails with kStrikeLaunchDropsUnavailable.
  engine::StrikePayloadServices* payloads = nullptr;
};

// The strike stage for the slot whose selected weapon is a strike. In the radio call (mode 105, aim
// phase 2) the countdown runs; when it is found at 0 the strike is launched at the chosen target and
// the tumbet lowers the radio (mode 106, phase 3); the countdown runs again and the tumbet steps back
// (mode 107, phase 4), then returns to idle, where the shot's ammunition is charged and the use ends.
// Any other mode, or a mode the strike call did not enter, is left alone. A call whose target is gone
// by the time it plays launches nothing and closes as usual. Acted: a strike was launched; the
// terrain suffix (the tumbet's movement tick) is asked for on every tick of the call.
[[nodiscard]] std::expected<engine::PrincipalStageResult, base::TextError> step_match_strike_actor(
    const StrikeStageRecords& records, std::uint64_t slot);

}  // namespace zk::factory
