// Blast sparks, projectile impact cues and the delivery of projectile and fire contacts, with the
// weapon and world-object code as recording doubles.
#include <gtest/gtest.h>

#include <map>

#include "sim_test_support.h"
#include "zk/engine/blast_sparks.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/terrain_changes.h"
#include "zk/sim/random.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::engine::blast_sparks_test {
namespace {

using namespace zk::sim;
using base::TextError;

using sim::test::px;

// The sparks column holds for a source and impact that lie apart; a zero distance gives no sparks
// at any listed power and has its own test.
struct SparkCase {
  std::int32_t power;
  std::size_t sparks;
};

// From power 3 up, the listed counts fit 2 x (power / 20) + 1 in integer division: 19 gives 1, 40
// gives 5 and 255 gives 2 x 12 + 1 = 25. The count is odd, so the sparks sit evenly about a middle
// one. Powers 0 and 2 give none.
TEST(EngineBlastSparks, ChildCountFollowsThePower) {
  for (const SparkCase c : {SparkCase{0, 0}, {2, 0}, {3, 1}, {19, 1}, {20, 3}, {40, 5}, {255, 25}}) {
    SparkList list;
    EngineRandomSet random = EngineRandomSet::seeded(77);
    ASSERT_TRUE(emit_blast_sparks(list, random, 0, 0, px(100), px(50), px(90), px(40), c.power).has_value());
    EXPECT_EQ(list.records.size(), c.sparks) << "power " << c.power;
    EngineRandom expected{77};
    // Three draws per spark, so power 40 advances the stream by 15 and powers 0 and 2 leave it at
    // its seed. An extra or missing draw would shift what every later user of the play stream
    // gets.
    expected.draw_many(static_cast<std::uint32_t>(3 * c.sparks));
    EXPECT_EQ(random.play, expected) << "power " << c.power;
    // Sparks draw from the play stream alone; the other two streams must still stand at their
    // seed.
    EXPECT_EQ(random.effects.state, 77u);
    EXPECT_EQ(random.setup.state, 77u);
  }
}

// 255 is the last power accepted. The refusal comes before the first draw and the first record, so
// a caller that handles the error still has its random streams and list as they were.
TEST(EngineBlastSparks, PowerAbove255IsRefusedWithoutDrawing) {
  SparkList list;
  EngineRandomSet random = EngineRandomSet::seeded(5);
  const auto r = emit_blast_sparks(list, random, 0, 0, px(100), px(50), px(90), px(40), 256);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "InvalidPower(256)");
  EXPECT_TRUE(list.records.empty());
  EXPECT_EQ(random, EngineRandomSet::seeded(5));
}

// With source and impact on the same point there is no direction to throw along. That counts as
// success with nothing done, not as an error, even at power 200, and costs no draws.
TEST(EngineBlastSparks, ImpactAtTheSourceThrowsNothing) {
  SparkList list;
  EngineRandomSet random = EngineRandomSet::seeded(5);
  ASSERT_TRUE(emit_blast_sparks(list, random, 0, 0, px(100), px(50), px(100), px(50), 200).has_value());
  EXPECT_TRUE(list.records.empty());
  EXPECT_EQ(random, EngineRandomSet::seeded(5));
}

// The source at x 90 and the impact at x 100 give a blast along +x, so the children are set out
// across it, in y. Power 40 gives five of them, numbered j = -2 to 2, in list order.
TEST(EngineBlastSparks, HorizontalBlastSpreadsTheChildrenVertically) {
  SparkList list;
  list.owner = 0x1122334455667788ull;
  EngineRandomSet random = EngineRandomSet::seeded(1234);
  const std::int32_t gravity = 9830;
  ASSERT_TRUE(emit_blast_sparks(list, random, gravity, 0, px(100), px(50), px(90), px(50), 40).has_value());
  ASSERT_EQ(list.records.size(), 5u);
  // A second generator with the same seed replays the stream, so that each field can be worked out
  // from the exact draw it uses.
  EngineRandom r{1234};
  for (std::int32_t j = -2; j <= 2; ++j) {
    // The draw order is part of the result: the first goes to the drawn field, the second to y and
    // the third to x. Swapping two of them keeps the ranges but changes every spark.
    const std::uint32_t s1 = r.draw();
    const std::uint32_t s2 = r.draw();
    const std::uint32_t s3 = r.draw();
    const SparkRecord& s = list.records[static_cast<std::size_t>(j + 2)];
    SCOPED_TRACE(j);
    EXPECT_EQ(s.owner, list.owner);
    EXPECT_EQ(s.factor, 393216);
    // Positions are 16.16 fixed point. The draw modulo 65536, less 32768, spreads x from half a
    // pixel left of the impact to just under half a pixel right of it.
    EXPECT_EQ(s.x, px(100) - 32768 + static_cast<std::int32_t>(s3 % 65536));
    // The same half-pixel scatter, plus two pixels per step of j: the outer children lie four
    // pixels above and below the impact before the scatter.
    EXPECT_EQ(s.y, px(50) - 32768 + j * px(2) + static_cast<std::int32_t>(s2 % 65536));
    // 2.0 + 40 / 20 pixels per tick along the blast direction.
    EXPECT_EQ(s.vx, px(4));
    EXPECT_EQ(s.vy, 0);
    EXPECT_EQ(s.gravity, gravity);
    EXPECT_EQ(s.kind, 663u);
    EXPECT_EQ(s.scale, 65536);
    // The integer division turns 0..65535 into 0..655, so the field runs from 3276 to 3931, the
    // two bounds checked next.
    EXPECT_EQ(s.drawn, (s1 % 65536) / 100 + 3276);
    EXPECT_GE(s.drawn, 3276u);
    EXPECT_LE(s.drawn, 3931u);
    // The OR is zero only if all three words are zero.
    EXPECT_EQ(s.first_word | s.second_word | s.third_word, 0u);
  }
  // Equal states at the end show that the five children took 15 draws and no more.
  EXPECT_EQ(random.play, r);
}

// The source is ten pixels above the impact, so the throw is along +y, and power 3 gives a single
// child. Bit 0x10 in the flags changes the kind from 663 to 664.
TEST(EngineBlastSparks, FlagBitFourSelectsTheVariantKind) {
  SparkList list;
  EngineRandomSet random = EngineRandomSet::seeded(1);
  ASSERT_TRUE(emit_blast_sparks(list, random, 0, 0x10, px(10), px(10), px(10), px(0), 3).has_value());
  ASSERT_EQ(list.records.size(), 1u);
  EXPECT_EQ(list.records[0].kind, 664u);
  // Straight down: 2.15 pixels per tick downwards.
  EXPECT_EQ(list.records[0].vx, 0);
  // The fraction is cut in integer arithmetic: 3 x 65536 / 20 is 9830, so vy is 140902.
  EXPECT_EQ(list.records[0].vy, 131072 + 3 * 65536 / 20);
}

// The list holds at most 8192 records, so of the five children only one fits. The other four still
// use up their draws, which keeps the play stream independent of how full the list is: 5 x 3 = 15
// draws either way.
TEST(EngineBlastSparks, FullListDropsSparksButStillDraws) {
  SparkList list;
  list.records.resize(8191);
  EngineRandomSet random = EngineRandomSet::seeded(9);
  ASSERT_TRUE(emit_blast_sparks(list, random, 0, 0, px(100), px(50), px(90), px(50), 40).has_value());
  EXPECT_EQ(list.records.size(), 8192u);
  EngineRandom expected{9};
  expected.draw_many(15);
  EXPECT_EQ(random.play, expected);
  EXPECT_EQ(list.records.back().kind, 663u);  // the first child j = -2 was the one added
}

// A set power builds the range message around its number; without one the stored text is returned
// unchanged.
TEST(EngineBlastSparks, TerrainBurstErrorTexts) {
  EXPECT_EQ((TerrainBurstError{300, {}}).message(), "common terrain burst power outside0..255: 300");
  EXPECT_EQ((TerrainBurstError{std::nullopt, "Blast terrain staging failed: x"}).message(),
            "Blast terrain staging failed: x");
}

// World objects take two separate ranges of entity numbers: indices 0 to 511 map to 48 + index,
// and from 512 on to 97 + index, so 512 gives 609. Entities below 48 and those from 560 to 608
// belong to no world object, and the reverse mapping must answer nullopt for them.
TEST(EngineBlastSparks, WorldObjectIdentities) {
  EXPECT_EQ(world_object_identity(0), 48u);
  EXPECT_EQ(world_object_identity(511), 559u);
  EXPECT_EQ(world_object_identity(512), 609u);
  EXPECT_EQ(world_object_index(47), std::nullopt);
  EXPECT_EQ(world_object_index(48), 0u);
  EXPECT_EQ(world_object_index(559), 511u);
  EXPECT_EQ(world_object_index(560), std::nullopt);
  EXPECT_EQ(world_object_index(608), std::nullopt);
  EXPECT_EQ(world_object_index(609), 512u);
}

struct CueCase {
  std::uint32_t kind;
  bool suppress;
  ProjectileCue result;
  std::uint32_t sound;  // 0: nothing queued
  std::uint32_t cue_kind;
  std::uint32_t effect_kind;
};

// Four kinds return a flag together with the sound they queue. Kind 4 queues a sound too but
// returns false and 0, so the returned value cannot be used to tell whether the journal got an
// entry.
TEST(EngineBlastSparks, ProjectileCuesByKind) {
  const CueCase cases[] = {
      {4, false, {false, 0}, 19, 5, 21},        {17, false, {true, 65570}, 65570, 4, 17},
      {35, false, {true, 65565}, 65565, 4, 17}, {42, false, {true, 65569}, 65569, 4, 17},
      {48, false, {true, 65566}, 65566, 4, 17}, {5, false, {false, 0}, 0, 0, 0},
      {17, true, {false, 0}, 0, 0, 0},          {4, true, {false, 0}, 0, 0, 0},
  };
  for (const CueCase& c : cases) {
    SCOPED_TRACE(c.kind);
    RequestJournal journal;
    const auto r = queue_projectile_effect_cue(journal, 3, 700, 9, c.kind, c.suppress);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, c.result);
    // Both an unlisted kind and suppression succeed and leave the journal untouched, its index
    // included.
    if (c.sound == 0) {
      EXPECT_TRUE(journal.entity_effects.empty());
      EXPECT_TRUE(journal.index.empty());
      continue;
    }
    ASSERT_EQ(journal.entity_effects.size(), 1u);
    const EntityEffect& e = journal.entity_effects[0];
    // The cue is filed under the entity number, not the object index: 48 + 3 = 51.
    EXPECT_EQ(e.entity, 51u);
    EXPECT_EQ(e.handle, 700u);
    EXPECT_EQ(e.value, 9u);
    EXPECT_EQ(e.payload, cue_payload(CueRequest{c.sound, c.cue_kind, 65536, 65536, 0}));
    ASSERT_EQ(journal.index.size(), 1u);
    EXPECT_EQ(journal.index[0].entity, 51u);
    EXPECT_EQ(journal.index[0].kind, c.effect_kind);
  }
}

// Five 32-bit words make 20 bytes, lowest byte first. 65536 becomes 0, 0, 1, 0, and -1 becomes
// four bytes of 255.
TEST(EngineBlastSparks, CuePayloadIsLittleEndianWords) {
  const auto p = cue_payload(CueRequest{0x01020304, 5, 65536, -1, 7});
  const std::array<std::uint8_t, 20> expected{4, 3, 2,   1,   5,   0,   0, 0, 0, 0,
                                              1, 0, 255, 255, 255, 255, 7, 0, 0, 0};
  EXPECT_EQ(p, expected);
}

TEST(EngineBlastSparks, FarWorldObjectCueAndRefusedPush) {
  RequestJournal journal;
  ASSERT_TRUE(queue_projectile_effect_cue(journal, 600, 1, 2, 17, false).has_value());
  EXPECT_EQ(journal.entity_effects.at(0).entity, 697u);
  // A poisoned journal refuses the push. The error must reach the caller, and the entry queued
  // before must remain the only one; index 600 above lies in the second range, hence 97 + 600 =
  // 697.
  journal.poisoned = true;
  const auto r = queue_projectile_effect_cue(journal, 3, 1, 2, 35, false);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "movement session: invalid match unowned entity effect budget");
  EXPECT_EQ(journal.entity_effects.size(), 1u);
}

// The weapon code's actor contact: records what it saw and queues one request on the actor.
class RecordingActorHandler : public ActorContactHandler {
 public:
  std::vector<std::string> calls;
  std::vector<std::uint8_t> terrain_seen;
  bool fail = false;
  std::expected<void, TextError> apply_actor_contact(ActorTable& actors, RequestJournal&, std::uint64_t slot,
                                                     const ContactRecord& contact,
                                                     std::span<const std::uint8_t> terrain) override {
    // The text is built before the append below, so the pending count shows what the delivery had
    // left on the slot when it called.
    calls.push_back("actor " + std::to_string(slot) + " pending " +
                    std::to_string((*actors.slots)[slot].request_count) + " value " +
                    std::to_string(contact.value));
    terrain_seen.assign(terrain.begin(), terrain.end());
    if (!actors.slots->edit(slot).append_request(25, 1, 2, 3)) return std::unexpected(TextError("full"));
    // The failure comes after the append, so the caller has a request to undo and not just an
    // error to pass on.
    if (fail) return std::unexpected(TextError("The actor contact failed."));
    return {};
  }
};

class FakeWorldObjects : public WorldObjectContacts {
 public:
  struct Entry {
    std::int32_t kind = 0;
    OilDrumHeat heat{};
  };
  std::map<std::uint64_t, Entry> entries;
  std::vector<std::string> received;

  std::optional<std::int32_t> occupied_kind(std::uint64_t index) const override {
    const auto it = entries.find(index);
    if (it == entries.end()) return std::nullopt;
    return it->second.kind;
  }
  std::expected<void, TextError> receive_contact(std::uint64_t index, const ContactRecord& c) override {
    received.push_back(std::to_string(index) + ":" + std::to_string(c.value));
    return {};
  }
  // Throws for a vacant index, so the delivery has to check occupied_kind first.
  OilDrumHeat& oil_drum_heat(std::uint64_t index) override { return entries.at(index).heat; }
};

// The delivery and the actor table hold raw pointers to sibling members, so an instance must stay
// where it was built; the tests keep it as a local and change its parts in place.
struct ContactWorld {
  std::unique_ptr<SlotTable> slots = new_slot_table();
  RequestJournal journal;
  ActorTable actors;
  TerrainSource terrain;
  TerrainChangeLog changes;
  RecordingActorHandler handler;
  FakeWorldObjects objects;
  ContactDelivery delivery;

  ContactWorld() {
    actors.slots = slots.get();
    sim::test::OwnedPlane plane = sim::test::blank_plane(64, 16);
    plane.set(3, 0);
    terrain = *TerrainSource::from_plane(plane.bytes, plane.layout);
    delivery = ContactDelivery{&journal, &actors, &terrain, &changes, nullptr, &handler, &objects};
    slots->edit(5) = new_actor_slot(1, 6, 100, px(10), px(10));
  }
};

TEST(EngineContactDelivery, ActorContactRunsBetweenTwoFlushes) {
  ContactWorld w;
  ASSERT_TRUE(w.slots->edit(5).append_request(12, 0, 0, 0));
  const auto r = deliver_projectile_contact(w.delivery, 5, ContactRecord{{}, 44});
  ASSERT_TRUE(r.has_value()) << r.error().message();
  // The pending request was committed before the handler ran, the handler's after it.
  EXPECT_EQ(w.handler.calls, (std::vector<std::string>{"actor 5 pending 0 value 44"}));
  ASSERT_EQ(w.journal.index.size(), 2u);
  EXPECT_EQ(w.journal.index[0].kind, 12u);
  EXPECT_EQ(w.journal.index[1].kind, 25u);
  EXPECT_EQ((*w.slots)[5].request_count, 0u);
  EXPECT_EQ(w.handler.terrain_seen,
            std::vector<std::uint8_t>(w.terrain.plane().begin(), w.terrain.plane().end()));
}

// The handler appends its request and then fails. Both flushes have to be undone: the slot again
// equals the copy taken before, with request 12 still pending and 25 gone, and the flushed count
// for slot 5 is back at 0.
TEST(EngineContactDelivery, FailedActorContactLeavesJournalAndSlotsAsTheyWere) {
  ContactWorld w;
  ASSERT_TRUE(w.slots->edit(5).append_request(12, 0, 0, 0));
  w.handler.fail = true;
  const MatchActorSlot before = (*w.slots)[5];
  const auto r = deliver_projectile_contact(w.delivery, 5, ContactRecord{});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "The actor contact failed.");
  EXPECT_TRUE(w.journal.index.empty());
  EXPECT_EQ((*w.slots)[5], before);
  EXPECT_EQ(w.actors.flushed[5], 0);
}

TEST(EngineContactDelivery, ProjectileContactOnWorldObjects) {
  ContactWorld w;
  w.objects.entries[0] = {0, {}};
  w.objects.entries[512] = {1, {}};
  ASSERT_TRUE(deliver_projectile_contact(w.delivery, 48, ContactRecord{{}, 1}).has_value());
  ASSERT_TRUE(deliver_projectile_contact(w.delivery, 609, ContactRecord{{}, 2}).has_value());
  EXPECT_EQ(w.objects.received, (std::vector<std::string>{"0:1", "512:2"}));
  // 49 maps to index 1 and 700 to index 603, both vacant; 560 and 608 lie between the two ranges.
  // All four get the same error.
  for (const std::uint64_t entity : {49ull, 560ull, 608ull, 700ull}) {
    const auto r = deliver_projectile_contact(w.delivery, entity, ContactRecord{});
    ASSERT_FALSE(r.has_value()) << entity;
    EXPECT_EQ(r.error().message(), "The contacted physical entity is unavailable.");
  }
  EXPECT_TRUE(w.handler.calls.empty());
}

// When a staged source is present its plane is what the handler reads, not the source's own.
// Nothing was pending on the slot, so the single journal entry is the handler's request.
TEST(EngineContactDelivery, FireContactOnActorReadsTheStagedTerrain) {
  ContactWorld w;
  sim::test::OwnedPlane staged = sim::test::blank_plane(64, 16);
  staged.set(9, 9);
  w.terrain.staged = std::make_unique<TerrainSource>(*TerrainSource::from_plane(staged.bytes, staged.layout));
  ASSERT_TRUE(deliver_fire_contact(w.delivery, 5, ContactRecord{{}, 3}).has_value());
  EXPECT_EQ(w.handler.terrain_seen, staged.bytes);
  EXPECT_EQ(w.journal.index.size(), 1u);
}

TEST(EngineContactDelivery, ActorContactSeesTheChangedTerrain) {
  ContactWorld w;
  // The plane must be solid here: on a blank one the crater would have nothing to clear and the
  // comparisons below would prove nothing.
  sim::test::OwnedPlane solid = sim::test::filled_plane(64, 16);
  ASSERT_TRUE(w.terrain.replace_plane(solid.bytes).has_value());
  w.changes.craters.push_back(CraterRecord{px(32), px(8), 10, 0, 0});
  ASSERT_TRUE(deliver_projectile_contact(w.delivery, 5, ContactRecord{}).has_value());
  ASSERT_EQ(w.handler.terrain_seen.size(), solid.bytes.size());
  // The crater cleared the middle of the solid plane in what the handler saw, not in the source.
  EXPECT_NE(w.handler.terrain_seen, solid.bytes);
  EXPECT_EQ(std::vector<std::uint8_t>(w.terrain.plane().begin(), w.terrain.plane().end()), solid.bytes);
  // The fire contact reads the source's own plane when no blast is staged.
  ASSERT_TRUE(deliver_fire_contact(w.delivery, 5, ContactRecord{}).has_value());
  EXPECT_EQ(w.handler.terrain_seen, solid.bytes);
}

// 560 lies in the gap between the ranges and 49 is index 1 with no entry, and both read as
// unavailable. 50 is index 2, which is occupied, but by a kind that takes no heat, so it gets a
// different error.
TEST(EngineContactDelivery, FireContactRefusals) {
  ContactWorld w;
  w.objects.entries[2] = {0, {}};  // a mine
  const auto absent = deliver_fire_contact(w.delivery, 560, ContactRecord{});
  EXPECT_EQ(absent.error().message(), "The contacted physical world entry is unavailable.");
  const auto vacant = deliver_fire_contact(w.delivery, 49, ContactRecord{});
  EXPECT_EQ(vacant.error().message(), "The contacted physical world entry is unavailable.");
  const auto mine = deliver_fire_contact(w.delivery, 50, ContactRecord{});
  EXPECT_EQ(mine.error().message(), "The physical contact has no retained oil receiver.");
}

// The after value lists blocked, the flag that gets set, the heat and the limit, in that order.
struct HeatCase {
  std::uint32_t blocked;
  std::uint32_t heat;
  std::uint32_t value;
  OilDrumHeat after;
};

// Heat adds up and the flag is set once it reaches the limit: 90 + 10 = 100 sets it, 99 does not.
// A blocked drum ignores the contact. The sum saturates: 0xFFFFFFF0 + 0x20 would wrap to 0x10 and
// cool the drum, so it stops at 0xFFFFFFFF.
TEST(EngineContactDelivery, FireHeatsAnOilDrum) {
  const HeatCase cases[] = {
      {0, 90, 10, {0, 1, 100, 100}},
      {0, 90, 9, {0, 0, 99, 100}},
      {0, 90, 50, {0, 1, 140, 100}},
      {1, 90, 10, {1, 0, 90, 100}},
      {0, 0xFFFFFFF0u, 0x20, {0, 1, 0xFFFFFFFFu, 100}},
  };
  for (const HeatCase& c : cases) {
    ContactWorld w;
    w.objects.entries[7] = {3, OilDrumHeat{c.blocked, 0, c.heat, 100}};
    // Entity 55 is index 7, since 48 + 7 = 55.
    ASSERT_TRUE(deliver_fire_contact(w.delivery, 55, ContactRecord{{}, c.value}).has_value());
    EXPECT_EQ(w.objects.entries[7].heat, c.after) << c.heat << "+" << c.value;
  }
}

}  // namespace
}  // namespace zk::engine::blast_sparks_test
