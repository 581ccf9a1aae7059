// The cues of bodies that a tumbet owns, through the runtime of a running match: the flames of a
// tumbet that is gone hiss out in the water without stopping the match (their last bursts have no
// actor to play from and are left out), and the chant of the bomb that sings before it goes off
// plays from the bomb itself, with its owner's tag beside the cue.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "played_turn.h"
#include "zk/engine/identity_registry.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/projectile_record.h"
#include "zk/engine/weapon_flight.h"
#include "zk/runtime/cue_translation.h"
#include "zk/sim/actor_slot.h"

namespace zk::runtime {
namespace {

constexpr std::uint8_t kOwnedPetrolCode = 37;
constexpr std::uint8_t kOwnedRopeCode = 29;
constexpr std::int32_t kOwnedNearestHook = 20;
constexpr int kOwnedRopeFlightTicks = 60;
constexpr std::uint32_t kOwnedEntityCueKind = 21;
constexpr int kOwnedFlameTicks = 400;
constexpr int kOwnedChantTicks = 600;

// A tumbet is gone as a dead one is: its slot is vacant and its identity no longer registered.
void oc_remove_tumbet(testing::PlayedTurn& m) {
  m.engine().actors.edit(m.slot).requests[0].present = sim::kVacantSlotMark;
  std::optional<engine::PhysicalIdentity> identity;
  for (const engine::RegistryEntry& entry : m.engine().common_registry.entries()) {
    if (entry.live() && entry.identity.kind() == 0 && entry.identity.slot() == m.slot)
      identity = entry.identity;
  }
  ASSERT_TRUE(identity.has_value());
  ASSERT_TRUE(engine::unregister_physical_identity(m.engine().common_registry, *identity).has_value());
}

std::size_t oc_flames(const engine::MatchEngine& engine) {
  std::size_t n = 0;
  for (const engine::ProjectileRecord& r : engine.projectile)
    n += !r.vacant() && r.flame.present != 0 ? 1 : 0;
  return n;
}

// Selects the weapon, turns the aim to `aim`, charges for `charge` ticks and lets go.
void oc_throw(testing::PlayedTurn& m, std::uint8_t code, std::int32_t aim, int charge) {
  ASSERT_NO_FATAL_FAILURE(m.select(code));
  ASSERT_NO_FATAL_FAILURE(m.aim_up_to(aim));
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));
  ASSERT_NO_FATAL_FAILURE(m.run(charge));
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kReleaseCharge));
}

std::uint32_t oc_word(const std::array<std::uint8_t, 20>& bytes, std::size_t at) {
  std::uint32_t w = 0;
  for (std::size_t i = 0; i < 4; ++i) w |= std::uint32_t{bytes[at + i]} << (8 * i);
  return w;
}

TEST(OwnedEntityCues, TheFlamesOfATumbetThatIsGoneHissOutInTheWaterWithoutAStop) {
  testing::PlayedTurn m(testing::stocked_recipe({{kOwnedPetrolCode, 2}}));
  const std::optional<std::int32_t> aim = m.aim_at_landscape(60);
  ASSERT_TRUE(aim.has_value());
  ASSERT_NO_FATAL_FAILURE(oc_throw(m, kOwnedPetrolCode, *aim, 10));
  for (int t = 0; t < kOwnedFlameTicks && oc_flames(m.engine()) == 0; ++t) ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_GT(oc_flames(m.engine()), 0u);
  // The flames burn in the tumbet's name, as those its own fire lights (a fire whose source is its
  // actor) do; then the tumbet is gone, and every flame is put below the water line: its next step is
  // its last, with a burst that would play from the tumbet's actor.
  const std::uint32_t team = m.tumbet().team;
  const std::uint32_t member = m.tumbet().member;
  ASSERT_NO_FATAL_FAILURE(oc_remove_tumbet(m));
  const std::int32_t under_water = (m.engine().trailer.entry_context.world_height + 2) << 16;
  for (engine::ProjectileRecord& r : m.engine().projectile) {
    if (r.vacant() || r.flame.present == 0) continue;
    r.owner_team = team;
    r.owner_member = member;
    r.flame.live.y = under_water;
    r.body.y = under_water;
  }
  std::size_t bursts = 0;
  for (int t = 0; t < kOwnedFlameTicks && oc_flames(m.engine()) != 0; ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    m.runtime->drain_cue_events([&](const CueRecord& record) { bursts += record.raw_actor.size(); });
  }
  EXPECT_EQ(oc_flames(m.engine()), 0u);
  EXPECT_EQ(bursts, 0u);  // no burst plays from a tumbet that is gone
  ASSERT_NO_FATAL_FAILURE(m.run(50));
}

// The bomb that chants is thrown from the rope; the chant comes when it has come to rest, before
// it goes off.
TEST(OwnedEntityCues, TheChantPlaysFromTheBombWithItsOwnersTag) {
  testing::PlayedTurn m(testing::stocked_recipe({{kOwnedRopeCode, 1}, {engine::kChantWeapon, 1}}));
  const std::uint64_t owner = std::uint64_t{m.tumbet().team} | (std::uint64_t{m.tumbet().member} << 32);
  ASSERT_NO_FATAL_FAILURE(m.select(kOwnedRopeCode));
  const std::optional<std::int32_t> aim = m.aim_at_landscape(kOwnedNearestHook);
  ASSERT_TRUE(aim.has_value());
  ASSERT_NO_FATAL_FAILURE(m.aim_up_to(*aim));
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));
  ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kReleaseCharge));
  for (int t = 0; t < kOwnedRopeFlightTicks && m.tumbet().mode != sim::MovementMode::kMobilityPose; ++t)
    ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_EQ(m.tumbet().mode, sim::MovementMode::kMobilityPose);
  ASSERT_NO_FATAL_FAILURE(m.run(10));
  // The bomb in the tumbet's hand, as a selection puts it there.
  const auto& weapons = m.engine().configuration.weapons;
  std::size_t row = 0;
  while (row < weapons.size() && weapons[row].id != engine::kChantWeapon) ++row;
  ASSERT_LT(row, weapons.size());
  engine::ActorControls& controls = m.engine().inventory.actor_controls[m.slot];
  controls.selected_weapon = static_cast<std::uint32_t>(row);
  controls.selection_present = 1;
  m.engine().inventory.team_weapon[m.slot / 8] = engine::kChantWeapon;
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));
  std::vector<EntityCue> chants;
  for (int t = 0; t < kOwnedChantTicks && chants.empty(); ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    m.runtime->drain_cue_events([&](const CueRecord& record) {
      for (const EntityCue& cue : record.entity) {
        if (cue.marker.kind == kOwnedEntityCueKind && oc_word(cue.entry.payload, 0) == engine::kChantSound)
          chants.push_back(cue);
      }
    });
  }
  ASSERT_EQ(chants.size(), 1u);
  const EntityCue& chant = chants.front();
  EXPECT_TRUE(valid_non_actor_identity(chant.entry.entity));
  EXPECT_EQ(chant.entry.value, owner);
  EXPECT_EQ(oc_word(chant.entry.payload, 4), engine::kChantCueKind);
  EXPECT_EQ(oc_word(chant.entry.payload, 8), 0x10000u);   // volume 1.0
  EXPECT_EQ(oc_word(chant.entry.payload, 12), 0x10000u);  // pitch 1.0
  EXPECT_EQ(oc_word(chant.entry.payload, 16), 0u);
  // The bomb goes off after its chant and the match runs on.
  ASSERT_NO_FATAL_FAILURE(m.run(300));
}

}  // namespace
}  // namespace zk::runtime
