// The principal visits: the visit-result converters, the inventory's rope record, the line probe
// over the changed terrain, the rope head prefix (growth, refusals, the probe, the anchor search and
// the fastening, the herd tail, failures that leave nothing behind) and the idle weapon draw. The
// rope host and the rope step are recording doubles; the terrain is a plane drawn by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim_test_support.h"
#include "zk/base/try.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/principal_visits.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/terrain_changes.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/terrain_source/terrain_views.h"

namespace zk::engine::principal_visits_test {
namespace {

using namespace zk::sim;
using base::TextError;

using sim::test::px;
// A change log that holds a girder while the context has no stamper makes a terrain read fail with
// this text, so the tests below use it to prove that a read was attempted.
constexpr std::string_view kGirderBankMissing = "The Girder image palette is not bound to this match.";

TerrainSource source_from(const sim::test::OwnedPlane& plane) {
  return *TerrainSource::from_plane(plane.bytes, plane.layout);
}

// ---------------------------------------------------------------------------------------------
// Converters.

TEST(EnginePrincipalVisits, ConvertersPassSuccessAndStoreFailures) {
  // An older text is stored first, so that a success which cleared or replaced the last failure
  // would show.
  LastFailureText last = std::string("an older failure");
  auto ok =
      convert_visit_result(last, std::expected<std::uint8_t, TextError>(7), kMobilitySynchronousActorVisit);
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(*ok, 7);
  EXPECT_EQ(last, "an older failure");

  // All labels share the one `last`, so each round starts with the text of the round before and
  // also proves that a new failure replaces it.
  for (const std::string_view label :
       {kMobilitySynchronousActorVisit, kUtilitySynchronousActorPrincipal, kNuclearNormalPrincipal,
        kFirearmSynchronousActorVisit, kPlacedActorPrincipal, kStrikeActorPrincipal, kAnimalActorPrincipal,
        kAnimalHerdSuffix, kTerrainToolActorPrincipal, kMeleeSynchronousActorVisit, kAnimalClass2Input,
        kUtilityNormalFire, kNuclearNormalInput, kToolSkipModeExit, kStrikeClass3Input,
        kAirborneKamikazeInput, kPlacedClass2Input}) {
    // The text differs from the label on purpose: the caller gets an error made from the label
    // alone, while the detailed text goes to `last`.
    const std::string text = "failure of " + std::string(label);
    auto failed =
        convert_visit_result(last, std::expected<void, TextError>(std::unexpected(TextError(text))), label);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), MovementSessionError::invalid(label));
    EXPECT_EQ(failed.error().message(), "movement session: invalid " + std::string(label));
    EXPECT_EQ(last, text) << "the previous text is dropped";
  }
}

// ---------------------------------------------------------------------------------------------
// The rope record.

TEST(EnginePrincipalVisits, RopeRecordIsFiveLittleEndianWords) {
  std::array<std::uint8_t, 20> bytes{};
  // The values give bytes that tell the order apart: 300 is 0x012C, stored as 2C 01, and 1200 is
  // 0x04B0, stored as B0 04. The third word starts at byte 8, so 0x12344000 puts 0x40 in byte 9
  // and 0x12 in byte 11.
  const InventoryRopeRecord record{300, 1200, 0x12344000, 1, -65536};
  write_inventory_rope_record(bytes, record);
  EXPECT_EQ(bytes[0], 0x2C);  // 300
  EXPECT_EQ(bytes[1], 0x01);
  EXPECT_EQ(bytes[4], 0xB0);  // 1200
  EXPECT_EQ(bytes[5], 0x04);
  EXPECT_EQ(bytes[9], 0x40);
  EXPECT_EQ(bytes[11], 0x12);
  EXPECT_EQ(bytes[12], 1);
  // -65536 is 0xFFFF0000 in two's complement, so the last word is stored as 00 00 FF FF and byte
  // 18 is the first of its set bytes.
  EXPECT_EQ(bytes[18], 0xFF);
  // Reading the record back covers the bytes that are not checked one by one above.
  EXPECT_EQ(read_inventory_rope_record(bytes), record);
}

// ---------------------------------------------------------------------------------------------
// The line probe.

// A stamper that sets one pixel of the terrain being rebuilt.
class PixelStamper final : public GirderStamper {
 public:
  int x = 0;
  int y = 0;
  std::expected<void, TextError> stamp_girder_pixels(TerrainCheckpoint& terrain, const TerrainSource& source,
                                                     std::uint64_t, std::uint64_t) const override {
    // Pixels are packed eight to a byte with the lowest bit leftmost. Pixel (25, 5) is bit 1 of
    // byte 3 in row 5. The OR keeps the pixels that are already set.
    terrain.plane[static_cast<std::size_t>(y) * source.layout().stride + static_cast<std::size_t>(x) / 8] |=
        static_cast<std::uint8_t>(1u << (x % 8));
    return {};
  }
};

// The context points at this object's own terrain and change log, so a ProbeWorld must stay where
// it was built. Its girder stamper is left unset until a test lends one.
struct ProbeWorld {
  TerrainSource terrain;
  TerrainChangeLog changes;
  PixelStamper stamper;
  RopeHostContext context{};

  explicit ProbeWorld(const sim::test::OwnedPlane& plane) : terrain(source_from(plane)) {
    context.terrain = &terrain;
    context.changes = &changes;
  }
};

// Start and step are fixed-point values with 16 fraction bits, while the count is a plain number
// of steps. The march flag is set here; a test that wants no march clears it afterwards.
LineProbeRequest probe(std::int32_t x, std::int32_t y, std::int32_t sx, std::int32_t sy, std::int32_t count) {
  return LineProbeRequest{x, y, sx, sy, count, kProbeMarchFlag};
}

TEST(EnginePrincipalVisits, ProbeFindsTheFirstSetPixel) {
  sim::test::OwnedPlane plane = sim::test::blank_plane(64, 32);
  plane.set(20, 10);
  // This second pixel on the same row is within the 40 steps too (it would be step 25), so the
  // answer 15 shows that the march stops at the first hit.
  plane.set(30, 10);
  ProbeWorld w(plane);
  EXPECT_EQ(march_probe_line(probe(px(5), px(10), px(1), 0, 40), w.context).value(), 15u);
  // Diagonally from (12, 2), step 8 reaches (20, 10).
  EXPECT_EQ(march_probe_line(probe(px(12), px(2), px(1), px(1), 20), w.context).value(), 8u);
  // Too few steps: the pixel at step 15 is never read.
  EXPECT_EQ(march_probe_line(probe(px(5), px(10), px(1), 0, 15), w.context).value(), std::nullopt);
  // Leaving the plane reads clear pixels, not failures.
  EXPECT_EQ(march_probe_line(probe(px(5), px(10), -px(1), 0, 40), w.context).value(), std::nullopt);
}

TEST(EnginePrincipalVisits, ProbeStartsOnTheWholePixel) {
  sim::test::OwnedPlane plane = sim::test::blank_plane(64, 32);
  plane.set(11, 3);
  ProbeWorld w(plane);
  // (10.75, 3.5) probes (10, 3), (10.5, 3), (11, 3): the hit is the third step. Unrounded, the second
  // step (11.25, 3.5) would already read (11, 3).
  const std::int32_t half = px(1) / 2;
  // 3 * half / 2 is three quarters of a pixel, which gives the start x of 10.75. The answer counts
  // steps from zero, so the third step is reported as 2.
  EXPECT_EQ(march_probe_line(probe(px(10) + 3 * half / 2, px(3) + half, half, 0, 10), w.context).value(), 2u);
  // Step 0 is the start pixel itself. Once it is set the answer is 0, which must stay distinct
  // from the empty answer for no hit.
  plane.set(10, 3);
  ProbeWorld first(plane);
  EXPECT_EQ(march_probe_line(probe(px(10) + 3 * half / 2, px(3) + half, half, 0, 10), first.context).value(),
            0u);
}

TEST(EnginePrincipalVisits, ProbeWithoutMarchReadsNothing) {
  // Every pixel is set, so a march that read even one of them would report a hit at step 0 instead
  // of nothing.
  sim::test::OwnedPlane plane = sim::test::filled_plane(16, 16);
  ProbeWorld w(plane);
  // A girder without a bank would fail the first read: none of these reads at all.
  w.changes.girders.push_back(GirderStamp{1, 0, 0});
  LineProbeRequest disabled = probe(px(1), px(1), px(1), 0, 5);
  // All other flag bits are set, which shows that the march flag alone decides whether the line is
  // read.
  disabled.flags = ~kProbeMarchFlag;
  EXPECT_EQ(march_probe_line(disabled, w.context).value(), std::nullopt);
  EXPECT_EQ(march_probe_line(probe(px(1), px(1), px(1), 0, 0), w.context).value(), std::nullopt);
  EXPECT_EQ(march_probe_line(probe(px(1), px(1), px(1), 0, -3), w.context).value(), std::nullopt);
  // One step is enough to need the terrain, and now the missing bank is reported. This proves that
  // the empty answers above came from not reading at all.
  auto failed = march_probe_line(probe(px(1), px(1), px(1), 0, 1), w.context);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message(), kGirderBankMissing);
}

TEST(EnginePrincipalVisits, ProbeReadsTheChangedTerrain) {
  ProbeWorld w(sim::test::blank_plane(64, 32));
  // The same change log is probed before and after the girder is added, so an answer or a rebuilt
  // plane held over from this first march would make the second one miss.
  EXPECT_EQ(march_probe_line(probe(px(2), px(5), px(1), 0, 40), w.context).value(), std::nullopt);
  w.stamper.x = 25;
  w.stamper.y = 5;
  w.changes.girders.push_back(GirderStamp{1, 0, 0});
  w.context.girders = &w.stamper;
  // The stamped pixel at x = 25 is 23 steps from the start at x = 2. It exists only in the rebuilt
  // terrain, not in the source plane.
  EXPECT_EQ(march_probe_line(probe(px(2), px(5), px(1), 0, 40), w.context).value(), 23u);
  EXPECT_EQ(w.changes.cache_borrows(), 0u) << "the march gives its borrow of the rebuilt terrain back";
}

// ---------------------------------------------------------------------------------------------
// The rope head prefix.

// Records every rope host call as a line; answers from its fields.
class RecordingRopeHost final : public RopeHeadServices {
 public:
  // The order of the lines matters: the tests compare whole sequences, or pick single calls by
  // their index.
  std::vector<std::string> calls;
  RopeDescriptor descriptor{};
  // The indexes (in call order) of test_rope_point calls that report contact.
  std::vector<int> contacts;
  // Indexed directly by the selector, so only selectors 0 and 1 can be read. Field 0 tells whether
  // the rope is held already and field 1 holds the wraps that an anchor lowers by one.
  std::array<std::int32_t, 2> fields{0, 0};
  RopeWeaponRecord weapon{};
  // Zero lets the herd tail run for an actor that meets its other conditions; a nonzero byte keeps
  // it from running.
  std::uint8_t release = 0;
  std::uint8_t herd = 1;
  // A call whose name starts with this fails with "<name> refused.".
  std::string failing;
  // Counts the contact tests answered so far, which gives each one the index that is looked up in
  // `contacts`.
  int tests = 0;

  // The name is the part before the first space, or the whole line if there is none. Thus "weapon"
  // and "weapon= 8" have different names and can be made to fail separately. The line is stored
  // before the refusal, so a failing call still appears in `calls`.
  std::expected<void, TextError> note(std::string line) {
    const std::string name = line.substr(0, line.find(' '));
    calls.push_back(std::move(line));
    if (!failing.empty() && name == failing) return std::unexpected(TextError(name + " refused."));
    return {};
  }

  std::expected<RopeDescriptor, TextError> read_rope_descriptor(RopeHostContext&,
                                                                std::uint64_t slot) override {
    ZK_TRY(note("descriptor " + std::to_string(slot)));
    return descriptor;
  }
  // The slot is left out of this line, as in the other lines except that of the descriptor read,
  // so the expected sequences stay short.
  std::expected<void, TextError> set_rope_slot_selector(RopeHostContext&, std::uint64_t,
                                                        std::uint32_t selector,
                                                        std::uint32_t value) override {
    return note("selector " + std::to_string(selector) + "=" + std::to_string(value));
  }
  std::expected<void, TextError> place_rope_head(RopeHostContext&, std::uint64_t, std::int32_t x,
                                                 std::int32_t y) override {
    return note("place " + std::to_string(x) + "," + std::to_string(y));
  }
  std::expected<bool, TextError> test_rope_point(RopeHostContext&, std::uint64_t, std::int32_t x,
                                                 std::int32_t y) override {
    ZK_TRY(note("test " + std::to_string(x) + "," + std::to_string(y)));
    // The count goes up after it is taken, so the first test has index 0. A refused test has
    // already returned and uses up no index.
    const int index = tests++;
    return std::find(contacts.begin(), contacts.end(), index) != contacts.end();
  }
  std::expected<void, TextError> add_rope_counter(RopeHostContext&, std::uint64_t,
                                                  std::int32_t delta) override {
    return note("counter " + std::to_string(delta));
  }
  std::expected<std::int32_t, TextError> read_rope_field(RopeHostContext&, std::uint64_t,
                                                         std::uint32_t selector) override {
    ZK_TRY(note("field " + std::to_string(selector)));
    return fields[selector];
  }
  std::expected<void, TextError> start_rope_sprite(RopeHostContext& context, std::uint64_t slot,
                                                   std::uint32_t value) override {
    // The holding flag is cleared before the sprite starts.
    holding_at_sprite = (*context.actors->slots)[slot].context.holding_flag;
    return note("sprite " + std::to_string(value));
  }
  std::expected<RopeWeaponRecord, TextError> read_weapon_record(RopeHostContext&, std::uint64_t) override {
    ZK_TRY(note("weapon"));
    return weapon;
  }
  std::expected<void, TextError> write_weapon_record(RopeHostContext&, std::uint64_t,
                                                     const RopeWeaponRecord& record) override {
    // The record is kept before the call is noted, so later reads return what was written. The
    // line shows only the first value, the one an anchor raises.
    weapon = record;
    return note("weapon= " + std::to_string(record.values[0]));
  }
  std::expected<void, TextError> attach_rope_host(RopeHostContext&, std::uint64_t) override {
    return note("attach");
  }
  std::expected<void, TextError> release_rope(RopeHostContext&, std::uint64_t) override {
    return note("release");
  }
  std::expected<std::uint8_t, TextError> step_current_animal_actor(RopeHostContext&, std::uint64_t) override {
    ZK_TRY(note("herd"));
    return herd;
  }
  // This read is not recorded, so a visit that merely looks at the weapon still leaves `calls`
  // empty.
  std::uint8_t selected_weapon_release_byte(const RopeHostContext&, std::uint64_t) override {
    return release;
  }

  // The start value is neither 0 nor 1, so a sprite that was not started cannot pass for one
  // started with the flag cleared.
  std::uint32_t holding_at_sprite = 99;
};

// The number shows up again in the "descriptor 13" lines. It must be below 48, the first slot
// number that the visit refuses as unavailable.
constexpr std::uint64_t kSlot = 13;
// The rope head at (10.5, 50) with the rope pointing right: the probe steps (1, 0) pixels.
constexpr std::int32_t kHeadX = px(10) + px(1) / 2;
constexpr std::int32_t kHeadY = px(50);
// A quarter turn away from angle 0, whose direction is (0, -1).
constexpr std::uint32_t kRight = 16384;

// The actor table is built from `slots`, so `slots` has to be declared before it. The visit world
// points at members of this object, which therefore must not be moved or copied once built.
struct RopeWorld {
  std::unique_ptr<SlotTable> slots = new_slot_table();
  ActorTable actors{{}, slots.get()};
  RequestJournal journal;
  EngineInventory inventory;
  TerrainSource terrain;
  TerrainChangeLog changes;
  LastFailureText last_failure;
  RecordingRopeHost host;
  RopeVisitWorld world{};

  explicit RopeWorld(const sim::test::OwnedPlane& plane) : terrain(source_from(plane)) {
    world.journal = &journal;
    world.terrain = &terrain;
    world.inventory = &inventory;
    world.last_failure = &last_failure;
    world.services = &host;
    // The first argument, 2, comes back as the team in the journal entry of the anchor sound.
    slots->edit(kSlot) = new_actor_slot(2, 6, 100, kHeadX, kHeadY);
    // By default the descriptor lets the rope through: type 0, the length word set and the hold
    // word clear. Tests change single words to have the rope refused.
    host.descriptor = RopeDescriptor{0, 1, 0, kHeadX, kHeadY};
  }
  MatchActorSlot& slot() { return slots->edit(kSlot); }
  // A world that skips this call has no rope, and its visit goes straight to the herd tail. The
  // entry tail is the signed reach that the visit checks, and the length is the value before the
  // visit adds its 20.
  void throw_rope(std::uint32_t entry_tail, std::int32_t length, std::int32_t limit,
                  std::uint32_t angle = kRight) {
    slot().movement.entry_tail = entry_tail;
    write_inventory_rope_record(inventory.rope[kSlot], InventoryRopeRecord{length, limit, angle, 0, 0});
  }
  // Decodes the stored bytes afresh, so a test sees what the visit really wrote.
  [[nodiscard]] InventoryRopeRecord rope() const { return read_inventory_rope_record(inventory.rope[kSlot]); }
  std::expected<std::uint8_t, MovementSessionError> visit() {
    return rope_head_prefix_visit(world, actors, changes, kSlot);
  }
};

// A terrain with a wall from x = 40 on.
sim::test::OwnedPlane wall_plane() {
  sim::test::OwnedPlane plane = sim::test::blank_plane(80, 64);
  // The wall fills every row, so a march to the right from x = 10 meets it at step 30 whatever the
  // row.
  for (int y = 0; y < 64; ++y)
    for (int x = 40; x < 80; ++x) plane.set(x, y);
  return plane;
}

std::string at(std::int32_t x, std::int32_t y) {
  return std::to_string(x) + "," + std::to_string(y);
}

TEST(EnginePrincipalVisits, HeadPrefixWithoutARopeChangesNothing) {
  RopeWorld w(wall_plane());
  // Fastening a rope clears this flag. With the flag set, an unchanged slot proves that no
  // fastening took place.
  w.slot().context.holding_flag = 1;
  const MatchActorSlot before = (*w.slots)[kSlot];
  const EngineInventory inventory = w.inventory;
  EXPECT_EQ(w.visit().value(), 0);
  EXPECT_TRUE(w.host.calls.empty());
  EXPECT_EQ((*w.slots)[kSlot], before);
  EXPECT_EQ(w.inventory, inventory);
  EXPECT_TRUE(w.journal.index.empty());
  EXPECT_EQ(w.last_failure, std::nullopt);
}

TEST(EnginePrincipalVisits, HeadPrefixRefusesAFarFlightAnUnsetLengthOrAHold) {
  struct Case {
    const char* name;
    std::uint32_t type;
    std::uint32_t entry_tail;
    std::uint32_t length_word;
    std::uint32_t hold_word;
    bool refused;
  };
  // The reach is judged by its magnitude: 0x7FFFF passes and 0x80000 is refused with either sign.
  // 0x80000000 has a case of its own because its negation does not fit in a signed 32-bit word, so
  // a plain negate and compare could let it through.
  const Case cases[] = {
      {"reach above the limit", 0, 0x80000, 1, 0, true},
      {"negative reach above the limit", 0, static_cast<std::uint32_t>(-0x80000), 1, 0, true},
      {"the most negative reach", 0, 0x80000000u, 1, 0, true},
      {"reach at the limit", 0, 0x7FFFF, 1, 0, false},
      {"no length word", 0, 5, 0, 0, true},
      {"hold word set", 0, 5, 1, 1, true},
      {"type 112 ignores the reach", 112, 0x80000, 0, 1, false},
      {"type 123 ignores the hold", 123, 5, 1, 1, false},
      {"type 113 does not", 113, 5, 1, 1, true},
  };
  for (const Case& c : cases) {
    // The plane is blank, so an accepted rope meets nothing and the visit ends after the growth
    // from 100 to 120, well under the maximum of 400.
    RopeWorld w(sim::test::blank_plane(80, 64));
    w.throw_rope(c.entry_tail, 100, 400);
    w.host.descriptor.type = c.type;
    w.host.descriptor.length_word = c.length_word;
    w.host.descriptor.hold_word = c.hold_word;
    ASSERT_EQ(w.visit().value(), 0) << c.name;
    if (c.refused) {
      // A refusal ends the visit after one descriptor read and resets selector 2. An accepted rope
      // has its descriptor read a second time and leaves the selector alone.
      EXPECT_EQ(w.host.calls, (std::vector<std::string>{"descriptor 13", "selector 2=0"})) << c.name;
      EXPECT_EQ(w.rope().length, 100) << c.name << ": a refused rope does not grow";
    } else {
      EXPECT_EQ(w.rope().length, 120) << c.name;
      EXPECT_EQ(w.host.calls, (std::vector<std::string>{"descriptor 13", "descriptor 13"})) << c.name;
    }
  }
}

TEST(EnginePrincipalVisits, RopeReachingItsMaximumStopsWithoutAProbe) {
  // 80 grows to exactly 100, which already counts as reaching the maximum. 90 grows to 110, which
  // shows that the stored length is not cut back to the maximum.
  for (const std::int32_t length : {80, 90}) {
    RopeWorld w(wall_plane());
    w.throw_rope(1, length, 100);
    EXPECT_EQ(w.visit().value(), 0);
    EXPECT_EQ(w.rope().length, length + 20) << "the length grows before the maximum is checked";
    EXPECT_EQ(w.host.calls, (std::vector<std::string>{"descriptor 13", "selector 2=0"}));
    // The wall is only 30 steps away, so a probe of this length would have met it and raised the
    // anchor sound.
    EXPECT_TRUE(w.journal.index.empty());
  }
}

TEST(EnginePrincipalVisits, RopeInFlightGrowsWhileThePathIsClear) {
  RopeWorld w(wall_plane());
  // 8 + 20 steps from x = 10 end at x = 37, short of the wall.
  w.throw_rope(1, 8, 400);
  EXPECT_EQ(w.visit().value(), 0);
  EXPECT_EQ(w.rope().length, 28);
  // The second descriptor read comes only for a rope that has grown and is still below its
  // maximum. Selector 2 stays untouched because the rope flies on.
  EXPECT_EQ(w.host.calls, (std::vector<std::string>{"descriptor 13", "descriptor 13"}));
  EXPECT_TRUE(w.journal.index.empty());
}

TEST(EnginePrincipalVisits, RopeMeetingTheTerrainAnchorsAtTheFirstCellInContact) {
  RopeWorld w(wall_plane());
  // 20 grows to 40 steps, which cover x = 10 to 49 and so reach the wall at x = 40.
  w.throw_rope(1, 20, 400);
  w.host.contacts = {4, 6};  // the centre cell and the one below left: the centre is tried first
  // The rope is not held yet, so the weapon record is updated and the rope released, and it has
  // three wraps, so one is taken off.
  w.host.fields = {0, 3};
  w.host.weapon.values = {7, 0, 0, 0};
  w.slot().context.holding_flag = 1;
  EXPECT_EQ(w.visit().value(), 0);

  // The march from (10, 50) meets the wall at step 30; the hit point keeps the head's half pixel.
  const std::string hit = "test " + at(kHeadX + px(30), kHeadY);
  std::vector<std::string> expected{"descriptor 13", "descriptor 13", "selector 2=0"};
  // The search goes row by row from the upper left. The centre is the fifth of nine cells, index
  // 4, and the four after it are not tried.
  const std::int32_t cells[5][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0}};
  for (const auto& cell : cells) {
    // The head is moved to each cell in turn while the tested point stays the same: the search
    // looks for a head position that touches the hit point.
    expected.push_back("place " + at(kHeadX + px(cell[0]), kHeadY + px(cell[1])));
    expected.push_back(hit);
  }
  // Field 1 reads 3, so selector 1 is written as 2. Field 0 reads 0, so the weapon value goes from
  // 7 to 8, followed by the attach and the release. Selector 0 is set to 1 last, after the release
  // has succeeded.
  for (const char* line : {"counter 1", "field 1", "selector 1=2", "sprite 120", "field 0", "weapon",
                           "weapon= 8", "attach", "release", "selector 0=1"}) {
    expected.emplace_back(line);
  }
  EXPECT_EQ(w.host.calls, expected);
  EXPECT_EQ(w.host.holding_at_sprite, 0u);
  EXPECT_EQ((*w.slots)[kSlot].context.holding_flag, 0u);
  EXPECT_EQ(w.rope().length, 40);
  // The anchor sound (kind 12: team, sound 55, channel 3) reached the journal.
  ASSERT_EQ(w.journal.index.size(), 1u);
  EXPECT_EQ(w.journal.index[0].kind, 12u);
  EXPECT_EQ(w.journal.index[0].data, (std::array<std::uint32_t, 3>{2, kRopeAnchorSound, 3}));
}

TEST(EnginePrincipalVisits, AnchorOfAHeldRopeSkipsTheWeaponRecordAndTheRelease) {
  RopeWorld w(wall_plane());
  w.throw_rope(1, 20, 400);
  w.host.contacts = {0};
  w.host.fields = {1, 0};  // held already; no wraps to lower
  ASSERT_TRUE(w.visit().has_value());
  // The last five calls cover the whole fastening here. With no wraps selector 1 is not written,
  // and for a held rope the weapon, attach and release calls are left out.
  const std::vector<std::string> tail(w.host.calls.end() - 5, w.host.calls.end());
  EXPECT_EQ(tail,
            (std::vector<std::string>{"counter 1", "field 1", "sprite 120", "field 0", "selector 0=1"}));
}

TEST(EnginePrincipalVisits, NoCellInContactPutsTheHeadBack) {
  RopeWorld w(wall_plane());
  w.throw_rope(1, 20, 400);
  ASSERT_EQ(w.visit().value(), 0);
  // Two descriptor reads and the selector reset, then a place and a test for each of the nine
  // cells, then one more place that restores the head. Nothing of the fastening follows.
  ASSERT_EQ(w.host.calls.size(), 3u + 18u + 1u);
  // The ninth cell starts after the 3 opening calls and 8 pairs, at index 19, and is the one below
  // right.
  EXPECT_EQ(w.host.calls[19], "place " + at(kHeadX + px(1), kHeadY + px(1)));
  EXPECT_EQ(w.host.calls.back(), "place " + at(kHeadX, kHeadY));
  EXPECT_EQ(w.journal.index.size(), 1u) << "the anchor sound is raised once the rope meets the terrain";
}

TEST(EnginePrincipalVisits, RopeProbeStepsWithTheDirectionsYNegated) {
  // Angle 0 gives the direction (0, -1); the march and the hit point take its y negated, (0, 1).
  sim::test::OwnedPlane plane = sim::test::blank_plane(80, 64);
  for (int x = 0; x < 80; ++x) plane.set(x, 60);
  RopeWorld w(plane);
  w.throw_rope(1, 20, 400, 0);
  w.host.contacts = {0};
  ASSERT_TRUE(w.visit().has_value());
  // Calls 0 to 2 are the descriptor reads and the selector reset, and call 3 places the head, so
  // call 4 is the first contact test. The head is in row 50 and the floor in row 60. If y were not
  // negated, the march would go up and meet nothing.
  EXPECT_EQ(w.host.calls[4], "test " + at(kHeadX, kHeadY + px(10))) << "hit at step 10, row 60";
}

TEST(EnginePrincipalVisits, HerdTailRunsForAHerdingActor) {
  struct Case {
    const char* name;
    MovementMode mode;
    std::uint32_t holding;
    std::uint8_t release;
    bool herds;
  };
  // The first case meets all three conditions, and each of the others breaks just one of them, so
  // every condition is shown to matter by itself.
  const Case cases[] = {
      {"herding", MovementMode::kMobilityPose, 1, 0, true},
      {"other mode", MovementMode::kMobilityPoseAlternate, 1, 0, false},
      {"holding nothing", MovementMode::kMobilityPose, 0, 0, false},
      {"weapon without herd", MovementMode::kMobilityPose, 1, 2, false},
  };
  for (const Case& c : cases) {
    RopeWorld w(wall_plane());
    w.slot().movement.mode = c.mode;
    w.slot().movement.holding = c.holding;
    w.host.release = c.release;
    w.host.herd = 1;
    // The visit returns the byte that the herd step answered, and 0 when the tail does not run.
    ASSERT_EQ(w.visit().value(), c.herds ? 1 : 0) << c.name;
    EXPECT_EQ(w.host.calls, c.herds ? std::vector<std::string>{"herd"} : std::vector<std::string>{})
        << c.name;
  }
}

TEST(EnginePrincipalVisits, HeadPrefixOfAVacantSlotFailsWithTheSlotText) {
  RopeWorld w(wall_plane());
  // Copying an unfilled slot over this one makes it vacant while its number stays within the
  // table, so the visit gets past the range check and fails on the slot itself.
  w.slots->edit(kSlot) = (*w.slots)[0];  // slot 0 was never filled
  ASSERT_FALSE((*w.slots)[kSlot].occupied());
  auto vacant = w.visit();
  ASSERT_FALSE(vacant.has_value());
  EXPECT_EQ(vacant.error(), MovementSessionError::invalid(kRopeHeadPrefixLabel));
  EXPECT_EQ(w.last_failure, "movement session: invalid match actor slot");
  // Slot 48 lies outside the table and is refused with a text of its own, though the returned
  // error again carries only the visit's label.
  auto beyond = rope_head_prefix_visit(w.world, w.actors, w.changes, 48);
  ASSERT_FALSE(beyond.has_value());
  EXPECT_EQ(w.last_failure, "The rope actor slot is unavailable.");
}

TEST(EnginePrincipalVisits, FailingProbeFailsTheVisitAndLeavesNothingBehind) {
  RopeWorld w(wall_plane());
  w.throw_rope(1, 20, 400);
  // The length grows from 20 to 40 before the probe runs, so this failure comes when the inventory
  // has already been changed.
  w.changes.girders.push_back(GirderStamp{1, 0, 0});  // no girder bank: the probe cannot read
  w.last_failure = "an older failure";
  const EngineInventory inventory = w.inventory;
  auto result = w.visit();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), MovementSessionError::invalid(kRopeHeadPrefixLabel));
  EXPECT_EQ(result.error().message(), "movement session: invalid rope synchronous head prefix");
  EXPECT_EQ(w.last_failure, kGirderBankMissing);
  EXPECT_EQ(w.inventory, inventory) << "the grown length is taken back";
}

TEST(EnginePrincipalVisits, FailingRopeHostTakesTheVisitBack) {
  // The names stop the visit at different depths. "selector" fails at the reset after the probe's
  // hit, "sprite" once the holding flag is cleared, "release" after the weapon record is written,
  // and "herd" when the fastening is complete.
  for (const char* failing : {"sprite", "release", "selector", "herd"}) {
    RopeWorld w(wall_plane());
    w.throw_rope(1, 20, 400);
    w.host.contacts = {0};
    w.host.failing = failing;
    w.slot().context.holding_flag = 1;
    // Mode and holding meet the conditions of the herd tail, without which the "herd" case would
    // not reach its failing call.
    w.slot().movement.mode = MovementMode::kMobilityPose;
    w.slot().movement.holding = 1;
    const MatchActorSlot before = (*w.slots)[kSlot];
    const EngineInventory inventory = w.inventory;
    auto result = w.visit();
    ASSERT_FALSE(result.has_value()) << failing;
    EXPECT_EQ(w.last_failure, std::string(failing) + " refused.");
    // Slot, inventory and journal all have to return to their state before the visit. The holding
    // flag was set to 1 above so that its clearing would show here.
    EXPECT_EQ((*w.slots)[kSlot], before) << failing;
    EXPECT_EQ(w.inventory, inventory) << failing;
    EXPECT_TRUE(w.journal.index.empty()) << failing << ": the anchor sound is taken back";
  }
}

TEST(EnginePrincipalVisits, RopeOfASpawnedTumbetMeetsTheGeneratedGround) {
  auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(2, 2));
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  std::unique_ptr<MatchEngine> engine = build_match_engine(std::move(*prepared));
  std::uint64_t slot = 0;
  while (!engine->actors[slot].occupied()) ++slot;
  MatchActorSlot& actor = engine->actors.edit(slot);
  // A small reach that passes the flight check.
  actor.movement.entry_tail = 1;
  const std::int32_t x = actor.movement.x;
  const std::int32_t y = actor.movement.y;
  // Angle 0 marches down (see above): a tumbet standing on the ground meets it within 120 pixels.
  write_inventory_rope_record(engine->inventory.rope[slot], InventoryRopeRecord{100, 1000, 0, 0, 0});

  // The visit works on the engine's own actors, terrain and inventory. The journal and the change
  // log are new, so the single entry counted at the end can only come from this visit.
  ActorTable actors{{}, &engine->actors};
  RequestJournal journal;
  TerrainChangeLog changes;
  LastFailureText last_failure;
  RecordingRopeHost host;
  host.descriptor = RopeDescriptor{0, 1, 0, x, y};
  // The first cell tried already touches, so the search ends after one place and one test.
  host.contacts = {0};
  RopeVisitWorld world{
      &journal, &engine->terrain, nullptr, &engine->common_registry, &engine->inventory, &last_failure,
      &host,    nullptr,          nullptr};
  ASSERT_TRUE(rope_head_prefix_visit(world, actors, changes, slot).has_value()) << last_failure.value_or("");
  ASSERT_GE(host.calls.size(), 5u);
  EXPECT_EQ(host.calls[2], "selector 2=0");
  // The hit point is the first solid pixel straight below the head's whole pixel.
  const std::string& test_call = host.calls[4];
  const std::int32_t hit_y = std::stoi(test_call.substr(test_call.find(',') + 1));
  // The march goes straight down, so x keeps its value, fraction included.
  EXPECT_EQ(test_call, "test " + at(x, hit_y));
  const std::span<const std::uint8_t> plane = engine->terrain.plane();
  // hit_y - y is the distance marched in whole pixels, and it is added to y without its fraction.
  // From y = 50.5 with a hit at step 10 this gives 10 + 50, row 60.
  EXPECT_TRUE(terrain_source::terrain_pixel_in_copy(engine->terrain, plane, x >> 16,
                                                    (hit_y - y + (y & ~0xFFFF)) >> 16)
                  .value());
  // Each row from the head's own pixel down to the one above the hit must be clear, or the march
  // passed over solid ground.
  for (std::int32_t row = y >> 16; row < (hit_y - y + (y & ~0xFFFF)) >> 16; ++row) {
    EXPECT_FALSE(terrain_source::terrain_pixel_in_copy(engine->terrain, plane, x >> 16, row).value()) << row;
  }
  EXPECT_EQ(journal.index.size(), 1u) << "the anchor sound";
}

// ---------------------------------------------------------------------------------------------
// The idle weapon draw.

class RecordingRopeStep final : public RopeHost {
 public:
  // Each entry holds the slot, the mode, the rope argument and the three trailing numbers, in the
  // order of the call.
  std::vector<std::array<std::int64_t, 6>> calls;
  std::optional<std::string> failure;
  std::expected<void, TextError> step_rope_actor(ModeContext& context, ActorTable& actors, std::uint64_t slot,
                                                 MovementMode mode, std::uint32_t rope_argument,
                                                 std::int32_t first, std::int32_t second,
                                                 std::int32_t third) override {
    calls.push_back({static_cast<std::int64_t>(slot), static_cast<std::int64_t>(mode), rope_argument, first,
                     second, third});
    // The slot and the inventory are changed before the failure is returned, so that a failing
    // step leaves something to be taken back.
    actors.slots->edit(slot).movement.mode = MovementMode::kAiming;
    context.inventory->accounting[slot] = 5;
    if (failure) return std::unexpected(TextError(*failure));
    return {};
  }
  std::expected<void, TextError> rope_refire(ModeContext&, const RopeRequest&, MatchActorSlot&) override {
    return {};
  }
};

TEST(EnginePrincipalVisits, IdleWeaponDrawStepsTheRopeInAimingMode) {
  RopeWorld w(wall_plane());
  RecordingRopeStep step;
  // The mode context lends the rope step the same inventory and journal as the visit world, so
  // what the step writes lands in the state that the draw must restore on failure.
  ModeContext mode{nullptr, &w.inventory, &w.journal};
  w.world.rope_host = &step;
  w.world.mode_context = &mode;
  ASSERT_TRUE(rope_idle_weapon_draw(w.world, w.actors, w.changes, kSlot, 9).has_value());
  ASSERT_EQ(step.calls.size(), 1u);
  // Slot 13 and the argument 9 are passed through from the caller. The mode 103 and the numbers 0,
  // 4, 0 are supplied by the draw.
  EXPECT_EQ(step.calls[0], (std::array<std::int64_t, 6>{13, 103, 9, 0, 4, 0}));
  // After a success the change that the step made to the slot is kept.
  EXPECT_EQ((*w.slots)[kSlot].movement.mode, MovementMode::kAiming);

  RopeWorld failing(wall_plane());
  ModeContext failing_mode{nullptr, &failing.inventory, &failing.journal};
  failing.world.rope_host = &step;
  failing.world.mode_context = &failing_mode;
  // The same double is used again and now fails, but only after it has changed the mode and the
  // accounting entry.
  step.failure = "The rope step failed.";
  const MatchActorSlot before = (*failing.slots)[kSlot];
  auto result = rope_idle_weapon_draw(failing.world, failing.actors, failing.changes, kSlot, 9);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), MovementSessionError::invalid(kRopeIdleWeaponDrawLabel));
  EXPECT_EQ(failing.last_failure, "The rope step failed.");
  EXPECT_EQ((*failing.slots)[kSlot], before);
  // The step had written 5 here before it failed.
  EXPECT_EQ(failing.inventory.accounting[kSlot], 0u) << "the inventory lent to the rope step is taken back";
}

}  // namespace
}  // namespace zk::engine::principal_visits_test
