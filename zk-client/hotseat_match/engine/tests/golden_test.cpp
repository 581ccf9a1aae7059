// Determinism golden: a scripted sequence of simulation and engine operations whose resulting
// state, written field by field, must hash to the committed digest in every build type. Every step
// of the script must succeed: a step that failed would leave its state out of the digest unseen.
#include <gtest/gtest.h>

#include "sim_test_support.h"
#include "zk/engine/request_journal.h"
#include "zk/sim/contact_registry.h"
#include "zk/sim/health.h"
#include "zk/sim/launched_body.h"
#include "zk/sim/prepared_movement.h"
#include "zk/sim/trig.h"

namespace zk::engine {
namespace {

using namespace zk::sim;

using sim::test::Serializer;

constexpr std::uint64_t kScriptDigest = 0x1a20290a02313a63ull;

// Writes the digest of the script into `digest`; fails the test at the first step that fails.
void run_script(std::uint64_t& digest) {
  Serializer out;
  EngineRandomSet random = EngineRandomSet::seeded(0x5EED1234u);

  // Trigonometry over a spread of angles and vectors.
  for (std::int32_t a = -70000; a <= 70000; a += 977) {
    const FixedPair d = angle_direction(static_cast<BinaryAngle>(static_cast<std::uint32_t>(a)));
    const FixedPair s = fixed_sine_series(a);
    out.i32(d.x);
    out.i32(d.y);
    out.i32(s.x);
    out.i32(s.y);
  }
  for (std::int32_t i = -20; i <= 20; ++i) {
    const std::int32_t x = i * 104729, y = 7919 - i * i * 331;
    out.i32(direction_angle(x, y).value_or(INT32_MIN));
    const auto d = fixed_direction(x, y);
    out.i32(d ? d->unit_x : 0);
    out.i32(d ? d->unit_y : 0);
    out.i32(d ? d->length : 0);
  }

  // A launched grenade ticking until it ends.
  LaunchSettings settings{100, 10, 50, 100, 0, 40, 0x2000, 0x1000, 1000, 400, 1};
  PhysicalBody body =
      launched_body_params(LaunchOwner{500 << 16, 300 << 16, 3 << 16, -(2 << 16), 50, 3000}, settings, 75, 3);
  for (int tick = 0; tick < 200 && body.removed == 0; ++tick) {
    const BodyTickOutcome o = advance_body_timers(body, random, WorldLimits{690}, true, tick % 3 == 0);
    out.u8(o.finished);
    out.u8(o.sank);
    out.u8(o.notice.value_or(9));
    out.u8(o.fuse2_started);
    out.i32(body.vx);
    out.i32(body.vy);
    out.i32(body.fuse1);
    out.i32(body.fuse2);
  }

  // Contact queries among 40 bodies.
  sim::test::OwnedPlane shape = sim::test::plane_from_rows({".##.", "####", "####", ".##."});
  ContactRegistry registry;
  for (std::uint32_t i = 0; i < 40; ++i) {
    registry.bodies.push_back(ContactBody{i * 7 + 1, static_cast<std::int32_t>((i * 13) % 200) << 16,
                                          static_cast<std::int32_t>((i * 29) % 60) << 16, i % 5 != 0});
    registry.shapes.push_back(ContactShape::at(shape.view(), 0, 0));
    registry.categories[i % 3].push_back(i);
  }
  registry.query_mask = BodyMask::of(shape.view());
  registry.category_mask = 0b101;
  for (int q = 0; q < 50; ++q) {
    const auto hit =
        find_body_contacts(registry, (q * 3) << 16, (q % 40) << 16, (q * 3 + 2) << 16, (q % 40 + 1) << 16);
    out.u8(hit.value_or(false) ? 1 : 0);
  }

  // Two tumbets: mode switches, damage, a landing, a return to idle, and flushes into the journal.
  auto slots = new_slot_table();
  RequestJournal journal;
  journal.registry = new_common_registry();
  ActorTable actors;
  actors.slots = slots.get();
  // A fresh registry hands out its entries from 255 downwards.
  std::uint16_t expected_entry = 255;
  for (std::uint8_t n : {std::uint8_t{3}, std::uint8_t{12}}) {
    slots->edit(n) = sim::test::actor_with_sprites(n / 8u + 1u, n % 8u + 1u, {103, 274});
    const auto entry = register_physical_identity(journal.registry, PhysicalIdentity::actor(n));
    ASSERT_TRUE(entry.has_value()) << entry.error().message();
    EXPECT_EQ(*entry, expected_entry--);
  }
  const ProviderEntry aim{0, 100, 65536, 0, 8};
  const auto aimed = start_movement_provider(slots->edit(3), MovementMode::kAiming, true, std::span(&aim, 1));
  ASSERT_TRUE(aimed.has_value()) << aimed.error().message();
  // The slot has its health of 100, so the whole damage is applied.
  const auto damaged = apply_tumbet_damage(slots->edit(12), 37, false);
  ASSERT_TRUE(damaged.has_value()) << damaged.error().message();
  EXPECT_EQ(*damaged, 37u);
  for (int t = 0; t < 30; ++t) {
    const auto advanced = advance_provider_phase(slots->edit(3).movement.provider, kProviderTickStep);
    ASSERT_TRUE(advanced.has_value()) << "tick " << t << ": " << advanced.error().message();
  }
  const auto first_flush = flush_actor_requests(journal, actors);
  ASSERT_TRUE(first_flush.has_value()) << first_flush.error().message();

  sim::test::ScriptedEntry entry;
  sim::test::OwnedPlane terrain = sim::test::blank_plane(64, 64);
  sim::test::OwnedPlane footprint = sim::test::filled_plane(4, 4);
  MovementContext context;
  context.slot = &slots->edit(12);
  context.entry = &entry;
  context.view.terrain = terrain.view().plane;
  context.view.footprint = footprint.view();
  MatchActorSlot& faller = slots->edit(12);
  faller.movement.mode = MovementMode::kLandedSliding;
  faller.movement.context_flag = 90;
  faller.movement.vy = 11 * 65536;
  faller.movement.vx = -3 * 65536;
  faller.movement.tangent_scale = 52428;
  const auto landed = respond_to_landing(context, random.play, LandingContact{3, 77, 9});
  ASSERT_TRUE(landed.has_value()) << landed.error().message();
  MovementRecord record = (*slots)[3].movement;
  context.slot = &slots->edit(3);
  const auto idle = advance_prepared_movement(context, record, MovementMode::kIdle);
  ASSERT_TRUE(idle.has_value()) << idle.error().message();
  slots->edit(3).movement = record;
  const std::uint16_t promoted = journal.registry.index().at(PhysicalIdentity::actor(12));
  EXPECT_EQ(promote_physical_identity(journal.registry, promoted), promoted);
  const auto second_flush = flush_actor_requests(journal, actors);
  ASSERT_TRUE(second_flush.has_value()) << second_flush.error().message();

  for (const MatchActorSlot& s : *slots) out.slot(s);
  for (const JournalIndexEntry& e : journal.index) {
    out.u64(e.entity);
    out.u32(e.kind);
    for (std::uint32_t v : e.data) out.u32(v);
  }
  for (const JournalHealthReceipt& r : journal.health_receipts) {
    out.u64(r.slot);
    for (std::uint32_t v : {r.index_position, r.team, r.member, r.damage, r.flag, r.health_after}) out.u32(v);
  }
  for (std::uint32_t w : common_registry_words(journal.registry)) out.u32(w);
  out.u32(random.setup.state);
  out.u32(random.effects.state);
  out.u32(random.play.state);
  digest = sim::test::fnv1a64(out.bytes);
}

TEST(EngineGolden, ScriptedSequenceDigest) {
  std::uint64_t digest = 0;
  ASSERT_NO_FATAL_FAILURE(run_script(digest));
  EXPECT_EQ(digest, kScriptDigest) << std::hex << "0x" << digest;
  std::uint64_t again = 0;
  ASSERT_NO_FATAL_FAILURE(run_script(again));
  EXPECT_EQ(again, digest);
}

}  // namespace
}  // namespace zk::engine
