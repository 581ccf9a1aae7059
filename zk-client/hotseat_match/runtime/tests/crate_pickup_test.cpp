// A tumbet collects a crate it comes upon in a running match: walking into a weapon crate gives its
// team the crate's ammunition, falling onto a health crate heals it. Each crate is dropped inside a
// tick through the world objects' own registration and comes to rest by its own physics; the
// collection then removes it, counts it for the tumbet and journals the team's collection cue.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "open_ground_effects.h"
#include "played_turn.h"
#include "zk/base/try.h"
#include "zk/engine/crate_collection.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/mine_step.h"
#include "zk/engine/projectile_record.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/tick_world.h"
#include "zk/factory/tick_services.h"
#include "zk/masks/footprints.h"
#include "zk/match_testkit/forwarding_tick_services.h"
#include "zk/runtime/command_admission.h"
#include "zk/runtime/presentation_state.h"
#include "zk/world_objects/effects.h"
#include "zk/world_objects/events.h"

namespace zk::runtime::testing {
namespace {

constexpr std::int32_t kWhole = 65536;
// The crate's footprint: a solid square of this side, centred on its position. The oil drum's is
// not used, but a match holds both.
constexpr std::uint16_t kCrateSide = 16;
constexpr std::uint16_t kDrumSide = 6;
// A weapon crate of three Grenades; a health crate is content 0.
constexpr std::int32_t kWeaponCrateContent = kGrenadeCode;
constexpr std::int32_t kWeaponCrateAmount = 3;
constexpr std::int32_t kHealthCrateContent = 0;
// The health a health crate gives when the match does not configure another.
constexpr std::int32_t kHealthCrateAmount = 25;
// The crate is dropped this far ahead of the tumbet and this far above it (whole pixels): outside
// the collection's reach of 32 pixels.
constexpr std::int32_t kCrateAhead = 60;
constexpr std::int32_t kCrateAbove = 12;
// The tumbet is put this far above the resting crate's position to fall onto it.
constexpr std::int32_t kFallHeight = 70;
constexpr int kSettleTicks = 60;
constexpr int kWalkTicks = 300;
constexpr int kFallTicks = 150;
// The walk controls.
constexpr std::uint8_t kWalkLeftControl = 0;
constexpr std::uint8_t kWalkRightControl = 1;
// The journal entry of a collection: the collector's team speech cue 7.
constexpr std::uint32_t kCollectedEntry = 9;
constexpr std::uint32_t kCollectedCue = 7;
constexpr std::uint32_t kRemovedEntry = 1007;

// Tick services that drop a crate at a point when the test asks, in the tick's own world, and note
// the collection entries of every tick's journal before the tick commits it.
class CrateDrops final : public match_testkit::ForwardingTickServices {
 public:
  explicit CrateDrops(engine::TickServices& inner) : ForwardingTickServices(inner) {}

  void drop_at(std::int32_t x, std::int32_t y, std::int32_t content, std::int32_t amount) {
    pending_ = Drop{x, y, content, amount};
  }
  [[nodiscard]] std::optional<std::size_t> dropped() const { return dropped_; }
  [[nodiscard]] const std::vector<engine::JournalIndexEntry>& collections() const { return collections_; }

  std::expected<void, base::TextError> step_homing_constructors(engine::SlotTable& actors,
                                                                sim::ActorTableTrailer& trailer,
                                                                engine::TickWorld& world) override {
    ZK_TRY(ForwardingTickServices::step_homing_constructors(actors, trailer, world));
    if (!pending_) return {};
    const Drop drop = *std::exchange(pending_, std::nullopt);
    auto objects = world.world_objects.borrow_mut();
    auto sequence = world.projectile_sequence.borrow_mut();
    auto journal = world.journal.borrow_mut();
    engine::ActorTable table;
    table.slots = &actors;
    world_objects::EngineEffectParts parts;
    parts.journal = &*journal;
    parts.actors = &table;
    parts.projectiles = &objects->projectile;
    parts.terrain = world.terrain;
    parts.roster = engine::CueRoster{2, {2, 2}};
    OpenGround effects(parts);
    world_objects::WorldObjectContext context;
    context.table = &objects->projectile;
    context.appearance = &sequence->sequence;
    context.effects = &effects;
    context.friction_percent = world.configuration->friction;
    const world_objects::RegisteredCrate crate = ZK_TRY(
        world_objects::register_dropped_crate(context, drop.x, drop.y, drop.content, drop.amount, true));
    dropped_ = crate.index;
    return {};
  }

  std::expected<void, base::TextError> settle_turn(engine::SlotTable& actors, sim::ActorTableTrailer& trailer,
                                                   engine::TickWorld& world,
                                                   const engine::TickMovementContext& context) override {
    {
      const auto journal = world.journal.borrow();
      for (const engine::JournalIndexEntry& entry : journal->index) {
        if (entry.kind == kCollectedEntry || entry.kind == kRemovedEntry) collections_.push_back(entry);
      }
    }
    return ForwardingTickServices::settle_turn(actors, trailer, world, context);
  }

 private:
  struct Drop {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t content = 0;
    std::int32_t amount = 0;
  };

  std::optional<Drop> pending_;
  std::optional<std::size_t> dropped_;
  std::vector<engine::JournalIndexEntry> collections_;
};

// A square of solid pixels centred on its position.
masks::OwnedFootprint solid_square(std::uint16_t side) {
  auto plane = masks::new_mask_plane(side, side);
  EXPECT_TRUE(plane.has_value());
  masks::OwnedFootprint square = plane.value_or(masks::OwnedFootprint{});
  for (std::int32_t y = 0; y < side; ++y) {
    for (std::int32_t x = 0; x < side; ++x) square.set_pixel(x, y);
  }
  square.offset_x = -(side / 2);
  square.offset_y = -(side / 2);
  return square;
}

struct CrateMatch : PlayedTurn {
  CrateMatch() : PlayedTurn(armed_recipe()) {
    // The world objects' footprints, which a prepared match takes from the game's masks.
    footprints.world_objects =
        std::array<masks::OwnedFootprint, 2>{solid_square(kCrateSide), solid_square(kDrumSide)};
    // The booby-trap bag that the match preparation fills from the options: one without traps.
    engine::BoobyTrapBag& bag = engine().crates.booby_bag;
    bag.available.fill(0);
    bag.available_len = static_cast<std::uint8_t>(bag.available.size());
    engine().crates.booby_bag_defined = 1;
    // Services made after the footprints, so that every record they derive from them holds the
    // crate's.
    crate_services = std::make_unique<factory::EngineTickServices>(
        footprints, sprites, *turns, nullptr, sim::ProviderEntry{0, kTestDrownSprite, 0x10000, 0, 1});
    drops = std::make_unique<CrateDrops>(*crate_services);
    state().services.tick = drops.get();
  }
  ~CrateMatch() { state().services.tick = tick_services.get(); }

  // Drops a crate ahead of the tumbet, out of its reach, and lets it come to rest; its record index.
  std::optional<std::size_t> drop_ahead(std::int32_t content, std::int32_t amount) {
    drops->drop_at(tumbet().x + tumbet().facing * kCrateAhead * kWhole, tumbet().y - kCrateAbove * kWhole,
                   content, amount);
    for (int t = 0; t < kSettleTicks; ++t) {
      step();
      if (::testing::Test::HasFatalFailure()) return std::nullopt;
    }
    return drops->dropped();
  }
  [[nodiscard]] bool live(std::size_t index) {
    const engine::ProjectileRecord& r = engine().projectile[index];
    return !r.vacant() && r.removed() == 0 &&
           r.world.present == static_cast<std::int32_t>(engine::WorldKind::kCrate);
  }
  [[nodiscard]] std::int32_t health() { return engine().actors[slot].health.record.health; }
  // The collection cue and the removal the journal holds for this tumbet.
  void expect_collection_journaled() {
    const std::vector<engine::JournalIndexEntry>& seen = drops->collections();
    const auto cue = std::ranges::find_if(seen, [&](const engine::JournalIndexEntry& e) {
      return e.kind == kCollectedEntry && e.entity == slot;
    });
    ASSERT_NE(cue, seen.end());
    EXPECT_EQ(cue->data,
              (std::array<std::uint32_t, 3>{static_cast<std::uint32_t>(slot / 8 + 1), kCollectedCue, 1}));
    EXPECT_NE(std::ranges::find_if(std::next(cue), seen.end(),
                                   [&](const engine::JournalIndexEntry& e) {
                                     return e.kind == kRemovedEntry && e.entity == slot;
                                   }),
              seen.end());
  }

  std::unique_ptr<factory::EngineTickServices> crate_services;
  std::unique_ptr<CrateDrops> drops;
};

TEST(CratePickup, ATumbetThatWalksIntoAWeaponCrateCollectsItForItsTeam) {
  CrateMatch m;
  ASSERT_NO_FATAL_FAILURE(m.run(kSettleTicks));
  const std::int32_t grenades = m.stock(kGrenadeCode);
  const std::optional<std::size_t> crate = m.drop_ahead(kWeaponCrateContent, kWeaponCrateAmount);
  ASSERT_TRUE(crate.has_value());
  // Resting out of reach, the crate stays where it fell.
  ASSERT_TRUE(m.live(*crate));
  EXPECT_EQ(m.stock(kGrenadeCode), grenades);
  const std::int32_t start_x = m.tumbet().x;

  const std::uint8_t walk = m.tumbet().facing > 0 ? kWalkRightControl : kWalkLeftControl;
  ASSERT_NO_FATAL_FAILURE(m.press(walk));
  for (int t = 0; t < kWalkTicks && m.live(*crate); ++t) ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_TRUE(m.control(ControlSubKind::kRelease, walk).has_value());
  ASSERT_NO_FATAL_FAILURE(m.step());

  EXPECT_FALSE(m.live(*crate));
  EXPECT_NE(m.tumbet().x, start_x);
  EXPECT_EQ(m.stock(kGrenadeCode), grenades + kWeaponCrateAmount);
  EXPECT_EQ(m.engine().crates.collected[m.slot], 1u);
  ASSERT_NO_FATAL_FAILURE(m.expect_collection_journaled());
}

TEST(CratePickup, ATumbetThatFallsOntoAHealthCrateIsHealed) {
  CrateMatch m;
  ASSERT_NO_FATAL_FAILURE(m.run(kSettleTicks));
  const std::optional<std::size_t> crate = m.drop_ahead(kHealthCrateContent, 0);
  ASSERT_TRUE(crate.has_value());
  ASSERT_TRUE(m.live(*crate));
  const std::int32_t before = m.health();
  ASSERT_LT(before + kHealthCrateAmount, engine::kCrateHealthLimit);

  // The tumbet is lifted above the crate, with open air between them, and falls onto it.
  const engine::ProjectileRecord& resting = m.engine().projectile[*crate];
  const std::int32_t x = resting.body.x >> 16;
  const std::int32_t top = (resting.body.y >> 16) - kCrateSide;
  ASSERT_TRUE(m.open_column(x, top - kFallHeight, top)) << "no open air above the crate at x " << x;
  sim::MovementRecord& lifted = m.engine().actors.edit(m.slot).movement;
  lifted.x = x * kWhole;
  lifted.y = (top - kFallHeight) * kWhole;
  lifted.vx = 0;
  lifted.vy = 0;
  for (int t = 0; t < kFallTicks && m.live(*crate); ++t) ASSERT_NO_FATAL_FAILURE(m.step());

  EXPECT_FALSE(m.live(*crate));
  EXPECT_EQ(m.health(), before + kHealthCrateAmount);
  EXPECT_EQ(m.engine().crates.collected[m.slot], 1u);
  ASSERT_NO_FATAL_FAILURE(m.expect_collection_journaled());
}

// A tumbet that stands still beside a crate does not collect it: only motion raises the collect flag.
TEST(CratePickup, ATumbetAtRestBesideACrateLeavesIt) {
  CrateMatch m;
  ASSERT_NO_FATAL_FAILURE(m.run(kSettleTicks));
  const std::int32_t grenades = m.stock(kGrenadeCode);
  // Dropped right above the resting tumbet's side, within reach once it lands.
  m.drops->drop_at(m.tumbet().x + m.tumbet().facing * 20 * kWhole, m.tumbet().y - kCrateAbove * kWhole,
                   kWeaponCrateContent, kWeaponCrateAmount);
  ASSERT_NO_FATAL_FAILURE(m.run(kSettleTicks));
  ASSERT_TRUE(m.drops->dropped().has_value());
  EXPECT_TRUE(m.live(*m.drops->dropped()));
  EXPECT_EQ(m.stock(kGrenadeCode), grenades);
  EXPECT_EQ(m.engine().crates.collected[m.slot], 0u);
}

// A fire while shots resolve does not fire: it lets a crate that waits in the air fall at once.
TEST(CrateDrop, AFireWhileShotsResolveLetsAWaitingCrateFall) {
  CrateMatch m;
  ASSERT_NO_FATAL_FAILURE(m.run(kSettleTicks));
  m.drops->drop_at(m.tumbet().x + m.tumbet().facing * kCrateAhead * kWhole, m.tumbet().y - 200 * kWhole,
                   kWeaponCrateContent, kWeaponCrateAmount);
  ASSERT_NO_FATAL_FAILURE(m.step());
  const std::optional<std::size_t> crate = m.drops->dropped();
  ASSERT_TRUE(crate.has_value());
  ASSERT_EQ(m.engine().projectile[*crate].crate_state, engine::kCrateWaiting);
  // The camera follows the crate while it waits.
  const std::int32_t crate_x = m.engine().projectile[*crate].body.x;
  const PresentationInputs waiting = presentation_inputs(m.engine(), ControllerProfile::kOrdinaryOffline);
  ASSERT_EQ(waiting.in_flight.size(), 1u);
  EXPECT_EQ(waiting.in_flight[0].left, crate_x);

  m.engine().turn.phase = sim::TurnPhase::TurnOver;
  ASSERT_TRUE(
      admit_command(m.state(), RuntimeCommand::gameplay(GameplayKind::kStartCharge), std::nullopt, true)
          .has_value());
  ASSERT_NO_FATAL_FAILURE(m.step());
  EXPECT_EQ(m.engine().projectile[*crate].crate_state, engine::kCrateFalling);
  EXPECT_EQ(m.engine().projectile[*crate].air_damping(), kWhole);
  EXPECT_TRUE(presentation_inputs(m.engine(), ControllerProfile::kOrdinaryOffline).in_flight.empty());
}

}  // namespace
}  // namespace zk::runtime::testing
