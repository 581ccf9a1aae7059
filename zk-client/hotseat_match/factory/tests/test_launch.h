// A weapon body built inside a tick with the match's own constructor, as a throw builds it, for the
// factory tests that put bodies in the air at points they choose.
#pragma once

#include <cstdint>
#include <expected>
#include <vector>

#include "world_steps_parts.h"
#include "zk/base/text_error.h"
#include "zk/engine/constructor_footprints.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/tick_world.h"
#include "zk/masks/footprints.h"

namespace zk::factory::test {

// Builds configured weapon `weapon` at power 100 from `owner` for tumbet (team, member).
inline std::expected<void, base::TextError> launch_configured_weapon(
    engine::TickWorld& world, engine::SlotTable& actors, const masks::MatchFootprints& footprints,
    const masks::MatchHolderFootprints& holders, const sim::LaunchOwner& owner, std::uint32_t team,
    std::uint32_t member, std::uint64_t weapon) {
  world_steps_detail::MatchFootprintFit fit(footprints, holders);
  std::vector<engine::ProjectileWeaponProfile> profiles;
  for (const auto& w : world.configuration->weapons) {
    profiles.push_back(engine::projectile_weapon_profile(w, engine::ProjectileProfileExtras{}));
  }
  auto objects = world.world_objects.borrow_mut();
  auto sequence = world.projectile_sequence.borrow_mut();
  auto journal = world.journal.borrow_mut();
  engine::ConstructorWorld constructor;
  constructor.profiles = profiles;
  constructor.table = &objects->projectile;
  constructor.sequence = &sequence->sequence;
  constructor.journal = &*journal;
  constructor.footprints = &fit;
  constructor.terrain = world.terrain;
  constructor.slots = &actors.slots();
  engine::ConstructorLaunch launch;
  launch.owner = owner;
  launch.power = 100;
  launch.team = team;
  launch.member = member;
  const auto built = engine::construct_strike_footprints(constructor, launch, weapon);
  if (!built) return std::unexpected(built.error());
  return {};
}

}  // namespace zk::factory::test
