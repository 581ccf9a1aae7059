// The explosion at a point (the order of its steps, the plane its blast reads, the world-object
// exclusion and the blast marks, where a failure stops it), the explosion root of a placed
// explosive, and the draw profile of a placed explosive. The weapon layer's steps are recording
// doubles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_test_support.h"
#include "zk/engine/explosion_at_point.h"
#include "zk/engine/projectile_record.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::engine::explosion_at_point_test {
namespace {

using namespace zk::sim;
using base::TextError;
using terrain_source::TerrainSource;

// Written out as a literal, so a change of the wording is noticed.
constexpr std::string_view kSlotText = "movement session: invalid match actor slot";

// ---------------------------------------------------------------------------------------------
// Explosion at a point.

class RecordingExplosion final : public ExplosionServices {
 public:
  std::vector<std::string> calls;
  // Matched against the whole recorded name with its number, such as "fire 40", so a test has to
  // spell out the notice's value too.
  std::string failing;
  const std::uint8_t* plane = nullptr;
  std::size_t plane_size = 0;
  FireChildProfile profile{};
  bool exclude = false;
  std::uint64_t exclude_serial = 0;
  std::uint8_t marks = 0;

  std::expected<void, TextError> note(const std::string& name) {
    // The call is recorded before it may fail, so a failing step is part of the count the tests
    // expect.
    calls.push_back(name);
    if (name == failing) return std::unexpected(TextError(name + " refused."));
    return {};
  }
  std::expected<void, TextError> construct_fire_children(ExplosionContext&, const ExplosionNotice& notice,
                                                         FireChildProfile p) override {
    // Each double stores its arguments before calling note, so they can be inspected even when the
    // step is told to fail. Each name carries another field of the notice: power for the fire, x
    // for the blast and knock for the objects.
    profile = p;
    return note("fire " + std::to_string(notice.power));
  }
  std::expected<void, TextError> apply_blast(ExplosionContext&, const ExplosionNotice& notice,
                                             std::span<const std::uint8_t> bytes) override {
    // Only the address and size are kept, not the bytes. They serve to tell which plane was handed
    // over.
    plane = bytes.data();
    plane_size = bytes.size();
    return note("blast " + std::to_string(notice.x));
  }
  std::expected<void, TextError> blast_world_objects(ProjectileTable&, const ExplosionNotice& notice, bool ex,
                                                     std::uint64_t serial,
                                                     std::uint8_t& blast_marks) override {
    exclude = ex;
    exclude_serial = serial;
    // Bits are added and not assigned, so marks already present in the journal survive the call.
    blast_marks |= marks;
    return note("objects " + std::to_string(notice.knock));
  }
};

struct ExplosionWorld {
  sim::test::OwnedPlane plane = sim::test::blank_plane(64, 32);
  // Built from the plane above, so the order of these two members matters.
  TerrainSource terrain = *TerrainSource::from_plane(plane.bytes, plane.layout);
  ProjectileTable objects;
  RequestJournal journal;
  RecordingExplosion services;
  // The context points at the members of this same object, so an ExplosionWorld must not be copied
  // or moved after construction. The empty third value means that there is no changed terrain.
  ExplosionContext context{&objects, &terrain, std::nullopt, &journal, &services};
};

// The coordinates are shifted left by 16 bits, so x is 5 * 65536 = 327680, the number that appears
// in the blast's recorded name. Power 40 and knock 75 differ, so a mix-up would show.
const ExplosionNotice kNotice{5 << 16, 9 << 16, 40, 75, 0};

TEST(EngineExplosionAtPoint, RunsFireChildrenBlastAndWorldObjectsInOrder) {
  ExplosionWorld w;
  w.services.marks = 0b0101;
  // Set to a bit the double does not add: 0b1000 together with 0b0101 gives 0b1101. Overwriting
  // would leave 0b0101.
  w.journal.blast_marks = 0b1000;
  ASSERT_TRUE(explode_at_point(w.context, kNotice, true, 77).has_value());
  EXPECT_EQ(w.services.calls,
            (std::vector<std::string>{"fire 40", "blast " + std::to_string(5 << 16), "objects 75"}));
  EXPECT_EQ(w.services.profile, (FireChildProfile{4, 1}));
  EXPECT_TRUE(w.services.exclude);
  EXPECT_EQ(w.services.exclude_serial, 77u);
  EXPECT_EQ(w.journal.blast_marks, 0b1101) << "the world-object blast records into the journal's marks";
}

TEST(EngineExplosionAtPoint, BlastReadsTheChangedCopyOrElseTheSourcePlane) {
  ExplosionWorld source;
  ASSERT_TRUE(explode_at_point(source.context, kNotice, false, 0).has_value());
  // Addresses are compared, not contents: the blast must read the source's own plane and not an
  // equal copy.
  EXPECT_EQ(source.services.plane, source.terrain.plane().data());
  EXPECT_EQ(source.services.plane_size, source.terrain.plane().size());
  EXPECT_FALSE(source.services.exclude);

  ExplosionWorld changed;
  const std::vector<std::uint8_t> copy(changed.plane.bytes.size(), 0xFF);
  // Once a changed copy is set it takes precedence over the source plane, although the source is
  // still in the context.
  changed.context.changed_terrain = std::span<const std::uint8_t>(copy);
  ASSERT_TRUE(explode_at_point(changed.context, kNotice, false, 0).has_value());
  EXPECT_EQ(changed.services.plane, copy.data());
}

TEST(EngineExplosionAtPoint, FailureStopsTheSequence) {
  struct Case {
    const char* failing;
    std::size_t calls;
  };
  // The counts follow from the order fire, blast, objects: a failure in the first step leaves one
  // recorded call, in the second two and in the third three. The error must come back with the
  // step's own text.
  for (const Case c : {Case{"fire 40", 1}, Case{"blast 327680", 2}, Case{"objects 75", 3}}) {
    ExplosionWorld w;
    w.services.failing = c.failing;
    auto result = explode_at_point(w.context, kNotice, false, 0);
    ASSERT_FALSE(result.has_value()) << c.failing;
    EXPECT_EQ(result.error().message(), std::string(c.failing) + " refused.");
    EXPECT_EQ(w.services.calls.size(), c.calls) << c.failing;
  }
}

// ---------------------------------------------------------------------------------------------
// Explosion roots of placed explosives.

class RecordingEmitter final : public ExplosionRootEmitter {
 public:
  struct Call {
    std::uint64_t slot = 0;
    std::uint32_t team = 0;
    std::uint32_t member = 0;
    PlacedRootParameters parameters{};
    // Held as a string, because the argument is a view whose text need not outlive the call.
    std::string refusal;
  };
  std::vector<Call> calls;
  std::optional<std::string> failure;

  std::expected<void, TextError> emit_actor_explosion_root(ActorTable&, std::uint64_t slot,
                                                           std::uint32_t team, std::uint32_t member,
                                                           const PlacedRootParameters& parameters,
                                                           std::string_view refusal) override {
    calls.push_back(Call{slot, team, member, parameters, std::string(refusal)});
    if (failure) return std::unexpected(TextError(*failure));
    return {};
  }
};

TEST(EngineExplosionAtPoint, PlacedRootTakesTheSlotsTeamAndMember) {
  std::unique_ptr<SlotTable> slots = new_slot_table();
  // Team 3 and member 5 are given only to the slot's record; the call below passes just the slot
  // number, so the emitter's team and member must have been read from that record.
  slots->edit(20) = new_actor_slot(3, 5, 100, 0, 0);
  ActorTable actors{{}, slots.get()};
  RecordingEmitter emitter;
  const PlacedRootParameters parameters{{1, 2}, {3, 4}, {5, 6}, 3, 5, 60, 2000};
  ASSERT_TRUE(emit_placed_explosive_root(emitter, actors, 20, parameters).has_value());
  ASSERT_EQ(emitter.calls.size(), 1u);
  EXPECT_EQ(emitter.calls[0].slot, 20u);
  EXPECT_EQ(emitter.calls[0].team, 3u);
  EXPECT_EQ(emitter.calls[0].member, 5u);
  EXPECT_EQ(emitter.calls[0].parameters, parameters);
  // The refusal text is handed to the emitter, which can then use it if it cannot build the root.
  EXPECT_EQ(emitter.calls[0].refusal, "A placed explosive cannot emit a Petrol root.");

  // An error from the emitter has to reach the caller with its text unchanged.
  emitter.failure = "A placed explosive cannot emit a Petrol root.";
  auto refused = emit_placed_explosive_root(emitter, actors, 20, parameters);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "A placed explosive cannot emit a Petrol root.");
}

TEST(EngineExplosionAtPoint, PlacedRootOfAnUnusableSlotBuildsNothing) {
  std::unique_ptr<SlotTable> slots = new_slot_table();
  ActorTable actors{{}, slots.get()};
  RecordingEmitter emitter;
  // The table is empty, so slot 7 has no tumbet, and 48 gives the same error. Both must be refused
  // before the emitter is called.
  for (const std::uint64_t slot : {std::uint64_t{48}, std::uint64_t{7}}) {
    auto result = emit_placed_explosive_root(emitter, actors, slot, PlacedRootParameters{});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), kSlotText);
  }
  EXPECT_TRUE(emitter.calls.empty());
}

// ---------------------------------------------------------------------------------------------
// The draw profile.

constexpr FixedPair kAt{7 << 16, 11 << 16};

PlacedDrawContext draw(std::uint32_t e, std::uint32_t f, std::int32_t elapsed = 0) {
  // 1234 is easy to recognise: where a record shows it as its frame, the value was passed through
  // and not computed.
  return PlacedDrawContext{e, f, 1234, elapsed, kAt};
}

TEST(EngineExplosionAtPoint, HeldObjectBlinksWhileItsHolderIsActive) {
  struct Case {
    std::uint32_t activity;
    std::int32_t clock;
    std::uint8_t comfort;
    std::uint32_t e;
    std::uint32_t f;
    std::uint32_t sprite;
    std::uint32_t frame;
    std::uint32_t flags;
  };
  // The 6 in the expected flags goes with this base of 3, so the two have to be changed together.
  constexpr std::uint32_t kBase = 3;
  // The clock is divided by 250 and an odd result is dark: 250 gives 1, while 0 and 500 give 0 and
  // 2 and stay light. For -250 the result is -1, whose remainder by 2 is -1 in C++, so a test for
  // a remainder of 1 would miss it. The flags also tell an active holder (0x80001) from an idle
  // one (0xF0001).
  const Case cases[] = {
      {1, 250, 0, 0, 0, 469, 1234, 6 + 0x80001},  // an odd quarter second: dark
      {1, 250, 1, 0, 0, 470, 1234, 6 + 0x80001},  // the comfort switch keeps it light
      {1, 0, 0, 0, 0, 470, 1234, 6 + 0x80001},    {1, 500, 0, 0, 0, 470, 1234, 6 + 0x80001},
      {1, -250, 0, 0, 0, 469, 1234, 6 + 0x80001},  // truncated toward zero: -1 is odd
      {0, 250, 0, 0, 0, 470, 1234, 6 + 0xF0001},   // an idle holder never blinks
      {1, 250, 0, 1, 0, 543, 1234, 6 + 0x80001},  {1, 250, 1, 1, 0, 544, 1234, 6 + 0x80001},
      {1, 0, 0, 0, 1, 544, 0, 6 + 0x80001},       {0, 0, 0, 1, 1, 544, 0, 6 + 0xF0001},
  };
  // The values are kind 3, fuse 0, state 2 and profile 1. With a holder present, the failure cases
  // below show that another state or another profile is refused.
  const PlacedObjectRecord held{3, 0, 2, 1};
  for (const Case& c : cases) {
    const PlacedDrawRecord record =
        placed_draw_profile(held, draw(c.e, c.f), PlacedHolderRecord{c.activity, c.clock}, 0, kBase,
                            c.comfort)
            .value();
    EXPECT_EQ(record, (PlacedDrawRecord{c.flags, kAt, 0, c.sprite, c.frame}))
        << "activity " << c.activity << " clock " << c.clock << " comfort " << int{c.comfort} << " e " << c.e
        << " f " << c.f;
  }
}

TEST(EngineExplosionAtPoint, FreeObjectShowsItsArmedSpriteOrItsFuse) {
  struct Case {
    const char* name;
    PlacedObjectRecord object;
    PlacedDrawContext context;
    std::int32_t fallback;
    std::uint32_t sprite;
    std::uint32_t frame;
  };
  // The frame is the unburnt share of the fuse on a scale of 65536. At 250 of 1000 it is 65536 -
  // 16384 = 49152. A fresh fuse would give 65536 and is capped at 65535, as is a negative elapsed
  // time, and an overdue fuse stops at 0. With a fuse of 0 the fallback steps in: 500 of 2000 is
  // also a quarter and gives 49152.
  const Case cases[] = {
      {"armed", {3, 0, 0, 2}, draw(0, 0), 0, 483, 1234},
      {"armed while active", {3, 0, 0, 2}, draw(0, 1), 0, 555, 0},
      {"fuse just lit", {3, 1000, 0, 0}, draw(0, 0, 0), 0, 494, 65535},
      {"fuse a quarter burnt", {3, 1000, 0, 0}, draw(0, 0, 250), 0, 494, 49152},
      {"fuse burnt", {3, 1000, 0, 0}, draw(0, 0, 1000), 0, 494, 0},
      {"fuse overdue", {3, 1000, 0, 0}, draw(0, 0, 1500), 0, 494, 0},
      {"negative elapsed", {3, 1000, 0, 0}, draw(0, 0, -10), 0, 494, 65535},
      {"the fallback fuse", {3, 0, 0, 0}, draw(0, 0, 500), 2000, 494, 49152},
      {"fuse while active", {3, 1000, 5, 0}, draw(1, 0, 250), 0, 566, 0},
  };
  for (const Case& c : cases) {
    const PlacedDrawRecord record =
        placed_draw_profile(c.object, c.context, std::nullopt, c.fallback, 3, 0).value();
    EXPECT_EQ(record, (PlacedDrawRecord{6 + 0x50001, kAt, 0, c.sprite, c.frame})) << c.name;
  }
}

TEST(EngineExplosionAtPoint, FuseDivisionAndUnsupportedPairingsFail) {
  struct Case {
    const char* name;
    PlacedObjectRecord object;
    std::optional<PlacedHolderRecord> holder;
    std::int32_t elapsed;
    std::int32_t fallback;
    std::string_view text;
  };
  // The first two cases have no usable quotient. With fuse and fallback both 0 the divisor is
  // zero. With a fuse of -1, an elapsed 32768 scaled by 65536 is 2^31, which wraps to the lowest
  // 32-bit value, and dividing that by -1 does not fit. The remaining cases are refused for their
  // mix of holder, kind, state and profile.
  const Case cases[] = {
      {"no fuse and no fallback", {3, 0, 0, 0}, std::nullopt, 100, 0, kPlacedFuseDivisionUnavailable},
      {"overflowing division", {3, -1, 0, 0}, std::nullopt, 32768, 0, kPlacedFuseDivisionUnavailable},
      {"held object with another profile",
       {3, 0, 2, 0},
       PlacedHolderRecord{1, 0},
       0,
       0,
       kPlacedDrawPairingUnsupported},
      {"held object in another state",
       {3, 0, 1, 1},
       PlacedHolderRecord{1, 0},
       0,
       0,
       kPlacedDrawPairingUnsupported},
      {"free object in the held state", {3, 0, 2, 2}, std::nullopt, 0, 0, kPlacedDrawPairingUnsupported},
      {"free object of another kind", {2, 1000, 0, 0}, std::nullopt, 0, 0, kPlacedDrawPairingUnsupported},
      {"free object with the held profile",
       {3, 1000, 0, 1},
       std::nullopt,
       0,
       0,
       kPlacedDrawPairingUnsupported},
  };
  for (const Case& c : cases) {
    auto result = placed_draw_profile(c.object, draw(0, 0, c.elapsed), c.holder, c.fallback, 0, 0);
    // Asserted first, because reading the error of a result that holds a value is undefined.
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(result.error().message(), c.text) << c.name;
  }
  // A fuse of -1 divides any other elapsed time.
  EXPECT_EQ(placed_draw_profile({3, -1, 0, 0}, draw(0, 0, 1), std::nullopt, 0, 0, 0).value().frame, 65535u);
}

}  // namespace
}  // namespace zk::engine::explosion_at_point_test
