// The terrain tools at work: the stamp list and its budget, the checked per-slot accessors, the
// digging tool's sparks, dig and countdown, and the aimed tool's phase, cutting point, strike box,
// stamp classes and moves, each against a host double that records what the engine was asked.
// A failed tick must leave every record the tool writes itself as it was.
#include "zk/sim/terrain_tools.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim_test_support.h"
#include "zk/sim/random.h"

namespace zk::sim {
namespace {

using base::TextError;

using test::px;

// The engine's side of the tools: slots, placement words and the answers of the journal, the melee
// host, the mode switch, the placement and the dig. A failure can be injected per operation.
class HostDouble final : public TerrainToolHost {
 public:
  struct Effect {
    std::uint64_t slot;
    std::uint32_t team;
    std::array<std::uint32_t, 5> words;
    std::uint32_t kind;
  };
  // Keeps the placement word in force at the moment of the call, which shows a value the tool sets
  // for one placement and then restores.
  struct Placement {
    std::int32_t x;
    std::int32_t y;
    std::uint32_t placement_word;
  };
  struct Dig {
    std::int32_t x;
    std::int32_t y;
  };

  HostDouble() : slots_(std::make_unique<ActorSlotArray>()) {
    // Makes every slot a proper vacant one, so that the accessors refuse all slots except the one
    // a test fills.
    for (auto& s : *slots_) s = vacant_actor_slot();
  }

  const ActorSlotArray& actor_slots() const override { return *slots_; }
  // Indexes without a check: the caller must have validated the slot, as the tool accessors do
  // before they reach the host.
  MatchActorSlot& edit_actor_slot(std::uint64_t slot) override { return (*slots_)[slot]; }
  std::uint32_t placement_word(std::uint64_t slot) const override { return placement_words[slot]; }
  void set_placement_word(std::uint64_t slot, std::uint32_t value) override { placement_words[slot] = value; }

  std::expected<void, TextError> flush_actor_requests() override {
    // An injected failure returns before the counter moves, so flushes counts successful calls
    // alone. The effects, strikes, modes and digs below follow the same rule.
    if (fail_flush) return std::unexpected(TextError(*fail_flush));
    ++flushes;
    return {};
  }
  std::expected<void, TextError> push_fire_effect(std::uint64_t slot, std::uint32_t team,
                                                  const std::array<std::uint32_t, 5>& effect,
                                                  std::uint32_t kind) override {
    if (fail_effect) return std::unexpected(TextError(*fail_effect));
    effects.push_back({slot, team, effect, kind});
    return {};
  }
  std::expected<std::uint32_t, TextError> apply_melee_strike(std::uint64_t,
                                                             const MeleeStrikeRecord& strike) override {
    if (fail_strike) return std::unexpected(TextError(*fail_strike));
    strikes.push_back(strike);
    return 1;
  }
  std::expected<void, TextError> require_terrain_tool_principal(std::uint64_t slot,
                                                                MovementMode mode) override {
    if (fail_mode) return std::unexpected(TextError(*fail_mode));
    // Recorded and applied together, so a test can check both the request and the actor's
    // resulting mode.
    modes.push_back(mode);
    (*slots_)[slot].movement.mode = mode;
    return {};
  }
  // The placement moves the actor when it fits, as the engine's does.
  std::expected<bool, TextError> place_actor(std::uint64_t slot, std::int32_t x, std::int32_t y) override {
    // Recorded before the failure check, which makes the size of the list the 1-based number of
    // this call. Refused and failed placements are counted too.
    placements.push_back({x, y, placement_words[slot]});
    if (fail_placement_at && *fail_placement_at == placements.size()) {
      return std::unexpected(TextError("placement failed"));
    }
    // With no predicate set, every position fits.
    const bool fits = fits_at ? fits_at(x, y) : true;
    if (fits) {
      (*slots_)[slot].movement.x = x;
      (*slots_)[slot].movement.y = y;
    }
    return fits;
  }
  std::expected<std::uint8_t, TextError> dig_terrain(std::uint64_t, std::int32_t x, std::int32_t y) override {
    if (fail_dig) return std::unexpected(TextError(*fail_dig));
    digs.push_back({x, y});
    return dig_result;
  }

  std::unique_ptr<ActorSlotArray> slots_;
  std::array<std::uint32_t, kActorSlots> placement_words{};
  // An empty optional lets the operation succeed; a set one supplies the text of its error.
  std::optional<std::string> fail_flush, fail_effect, fail_strike, fail_mode, fail_dig;
  std::optional<std::size_t> fail_placement_at;  // the 1-based placement call that fails
  std::function<bool(std::int32_t, std::int32_t)> fits_at;
  std::uint8_t dig_result = 1;

  int flushes = 0;
  std::vector<Effect> effects;
  std::vector<MeleeStrikeRecord> strikes;
  std::vector<MovementMode> modes;
  std::vector<Placement> placements;
  std::vector<Dig> digs;
};

// One actor in slot 9 (team 2, member 2) in a world around the double.
struct ToolFixture {
  static constexpr std::uint64_t kSlot = 9;

  HostDouble host;
  EngineRandom random{12345};
  std::unique_ptr<TerrainToolSlotRecords> tools = std::make_unique<TerrainToolSlotRecords>();
  std::unique_ptr<TerrainStampList> stamps = std::make_unique<TerrainStampList>(77);
  // Holds raw pointers to the members above, so it must be declared after them: members are
  // initialised in declaration order. A copied or moved fixture would still point at the old
  // object's host and generator.
  TerrainToolWorld world{&host, &random, tools.get(), stamps.get()};

  ToolFixture() {
    host.edit_actor_slot(kSlot) = new_actor_slot(2, 2, 100, px(100), px(50));
    host.placement_words[kSlot] = 0x123;
  }
  MatchActorSlot& actor() { return host.edit_actor_slot(kSlot); }
  // An actor whose aimed tool is at work with the aim and the facing.
  void aimed_pose(std::uint32_t aim, std::int32_t facing) {
    actor().movement.provider.current.sprite = kSpriteAimedToolInUse;
    // Rate 0 lets the tool write the pose phase; with any other rate the sprite drives its own.
    actor().movement.provider.current.rate = 0;
    actor().movement.facing = facing;
    (*tools)[kSlot].control[0] = aim;
  }
  void fill_stamps() {
    while (!stamps->full()) ASSERT_TRUE(stamps->push(1, 0, 0));
  }
};

// The generator state whose next draw is `value`: the generator run backwards once.
std::uint32_t state_before(std::uint32_t value) {
  // One is the inverse of any odd number modulo 2, and each step doubles the number of correct low
  // bits: 1, 2, 4, 8, 16, 32. Five steps therefore suffice, provided the multiplier is odd.
  std::uint32_t inverse = 1;  // the multiplier's inverse modulo 2^32, by Newton's iteration
  for (int i = 0; i < 5; ++i) inverse *= 2u - kRandomMultiplier * inverse;
  // Solves value = state * multiplier + increment for the state, modulo 2^32.
  return (value - kRandomIncrement) * inverse;
}

// The leading number is the kind of tool: 1 digs and 0 is aimed. The strike values that follow are
// strength, power and direction in degrees.
const TerrainToolParams kDigging{1, MeleeParams{30, 100, 45}};
const TerrainToolParams kAimed{0, MeleeParams{15, 100, 90}};

TEST(SimTerrainTools, StampListEncodesTagSequenceAndPoint) {
  TerrainStampList list(0xABCDEF);
  ASSERT_TRUE(list.push(6, 1913, -287));
  ASSERT_EQ(list.size(), 1u);
  const TerrainStamp& s = list.stamps()[0];
  // The low byte of the tag is 2 and the class sits above it: 2 + 6 * 256 = 1538.
  EXPECT_EQ(s.tag, 2u + 6u * 256u);
  EXPECT_EQ(s.sequence, 0xABCDEFu);
  EXPECT_EQ(s.point, 0xFFFF'FEE1'0000'0779ull);  // y = -287 in the high half, x = 1913 in the low
  EXPECT_EQ(s.stamp_class(), 6u);
  EXPECT_EQ(s.x(), 1913);
  EXPECT_EQ(s.y(), -287);
}

TEST(SimTerrainTools, TheStampBeyondTheBudgetIsRefusedAndNothingIsAppended) {
  TerrainStampList list;
  // Fills the list exactly to its limit, so the last permitted stamp is shown to be accepted
  // before the next is refused.
  for (std::size_t i = 0; i < kTerrainStampLimit; ++i) ASSERT_TRUE(list.push(0, 1, 2));
  EXPECT_TRUE(list.full());
  const auto refused = list.push(0, 1, 2);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "The accepted tick exceeds its bounded terrain stamp budget.");
  EXPECT_EQ(list.size(), kTerrainStampLimit);
  list.truncate(3);
  EXPECT_EQ(list.size(), 3u);
}

TEST(SimTerrainTools, EveryAccessorRefusesAForeignOrVacantSlotBeforeActing) {
  ToolFixture f;
  const std::array<std::uint32_t, 4> start{1, 2, 3, 4};
  using Call = std::function<std::optional<std::string>(std::uint64_t)>;
  // Reduces results of different value types to one form. Success becomes nullopt, which never
  // equals a message, so an accessor that wrongly accepts a slot fails the comparison.
  auto text = [](const auto& r) -> std::optional<std::string> {
    if (r) return std::nullopt;
    return r.error().message();
  };
  const std::vector<Call> calls = {
      [&](std::uint64_t s) { return text(start_terrain_tool(f.world, s, start)); },
      [&](std::uint64_t s) { return text(set_tool_word(f.world, s, 5)); },
      [&](std::uint64_t s) { return text(check_tool_slot(f.world, s)); },
      [&](std::uint64_t s) { return text(place_tool_actor(f.world, s, 0, 0)); },
      [&](std::uint64_t s) { return text(set_placement_word(f.world, s, 5)); },
      [&](std::uint64_t s) { return text(set_pose_phase(f.world, s, 5)); },
      [&](std::uint64_t s) { return text(read_tool_actor(f.world, s)); },
      [&](std::uint64_t s) {
        TerrainToolTimers t{};
        return text(advance_terrain_tool(f.world, s, kDigging, t));
      },
  };
  for (std::size_t i = 0; i < calls.size(); ++i) {
    // 48 is the first index past the table and has a message of its own. 47, the last valid index,
    // and 8 are inside the table but vacant, so they reach the second check.
    EXPECT_EQ(calls[i](48), "A terrain-tool principal requires a physical actor identity.") << i;
    EXPECT_EQ(calls[i](8), "movement session: invalid match actor slot") << i;
    EXPECT_EQ(calls[i](47), "movement session: invalid match actor slot") << i;
  }
  EXPECT_EQ(f.host.flushes, 0);
  EXPECT_TRUE(f.host.placements.empty());
  // Slot 8 was the target of writing accessors too, and its record must still be in its initial
  // state.
  EXPECT_EQ((*f.tools)[8], TerrainToolSlotRecord{});
}

TEST(SimTerrainTools, AccessorsReadAndWriteTheirWords) {
  ToolFixture f;
  f.actor().movement.facing = -1;
  f.actor().movement.provider.current.sprite = 115;
  f.actor().movement.provider.current.rate = 0;
  (*f.tools)[ToolFixture::kSlot].control = {0x4000, 9, 9, 9};
  ASSERT_TRUE(set_placement_word(f.world, ToolFixture::kSlot, 0x777));
  const ToolActorState s = *read_tool_actor(f.world, ToolFixture::kSlot);
  // The aim is the first control word, 0x4000; the nines in the other three must not show up. The
  // placement word is the one stored just before.
  EXPECT_EQ(s, (ToolActorState{px(100), px(50), -1, 0x4000, 115, 0x777}));

  ASSERT_TRUE(set_tool_word(f.world, ToolFixture::kSlot, 0x10000));
  EXPECT_EQ((*f.tools)[ToolFixture::kSlot].tool_word, 0x10000u);

  // The pose phase follows only a sprite that does not drive its own phase.
  ASSERT_TRUE(set_pose_phase(f.world, ToolFixture::kSlot, 1234));
  EXPECT_EQ(f.actor().movement.provider.current.phase, 1234);
  f.actor().movement.provider.current.rate = 1310;
  // The call still succeeds when the rate is not zero, but the phase keeps its earlier 1234.
  ASSERT_TRUE(set_pose_phase(f.world, ToolFixture::kSlot, 999));
  EXPECT_EQ(f.actor().movement.provider.current.phase, 1234);

  f.host.fits_at = [](std::int32_t x, std::int32_t) { return x < px(200); };
  EXPECT_TRUE(*place_tool_actor(f.world, ToolFixture::kSlot, px(150), px(60)));
  // A position that does not fit is a false result and not an error, and the actor stays at 150.
  EXPECT_FALSE(*place_tool_actor(f.world, ToolFixture::kSlot, px(250), px(60)));
  EXPECT_EQ(f.actor().movement.x, px(150));

  ASSERT_TRUE(push_terrain_stamp(f.world, 4, 10, 20));
  // Sequence 77 comes from the fixture's list. The tag is 2 + 4 * 256 = 1026, with y = 20 in the
  // upper half of the point.
  EXPECT_EQ(f.stamps->stamps()[0], (TerrainStamp{2 + 4 * 256, 77, (20ull << 32) | 10}));
}

TEST(SimTerrainTools, StartFlushesJournalsTheEffectAndThenStoresTheRecord) {
  ToolFixture f;
  ASSERT_TRUE(start_terrain_tool(f.world, ToolFixture::kSlot, {0xA, 0xB, 0xC, 0xD}));
  EXPECT_EQ(f.host.flushes, 1);
  ASSERT_EQ(f.host.effects.size(), 1u);
  const auto& e = f.host.effects[0];
  EXPECT_EQ(e.slot, ToolFixture::kSlot);
  EXPECT_EQ(e.team, 2u);
  // The four start words are spread over five: a 3 is inserted after the first, and the rest move
  // up by one.
  EXPECT_EQ(e.words, (std::array<std::uint32_t, 5>{0xA, 3, 0xB, 0xC, 0xD}));
  EXPECT_EQ(e.kind, 22u);
  const TerrainToolSlotRecord& r = (*f.tools)[ToolFixture::kSlot];
  EXPECT_EQ(r.start, (std::array<std::uint32_t, 4>{0xA, 0xB, 0xC, 0xD}));
  EXPECT_EQ(r.active, 1);
  // The third start word also becomes the tool word.
  EXPECT_EQ(r.tool_word, 0xCu);
}

TEST(SimTerrainTools, AFailedStartLeavesTheToolRecordAsItWas) {
  // The start can fail at two places, first the flush and then the effect. The record must not be
  // written before both have succeeded.
  for (const bool flush_fails : {true, false}) {
    ToolFixture f;
    (flush_fails ? f.host.fail_flush : f.host.fail_effect) = "journal refused";
    const auto r = start_terrain_tool(f.world, ToolFixture::kSlot, {1, 2, 3, 4});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "journal refused");
    EXPECT_EQ((*f.tools)[ToolFixture::kSlot], TerrainToolSlotRecord{});
  }
}

TEST(SimTerrainTools, DiggingStartsOnceDigsBelowTheFeetAndFinishesWhenTheCountdownRunsOut) {
  ToolFixture f;
  f.random.state = state_before(0x0005'0000);  // bits 16..19 = 5: no spark
  f.host.dig_result = 1;
  // The timers are countdown, phase, whole part of the phase and anchor x. Each tick takes 20 off
  // the countdown, so 40 lasts exactly two ticks.
  TerrainToolTimers timers{40, 0, 0, 0};

  ASSERT_EQ(*advance_terrain_tool(f.world, ToolFixture::kSlot, kDigging, timers),
            TerrainToolStep::kContinues);
  EXPECT_EQ(timers.countdown, 20);
  ASSERT_EQ(f.host.effects.size(), 1u);
  EXPECT_EQ(f.host.effects[0].words, (std::array<std::uint32_t, 5>{0x10034, 3, 1, 0, 0}));
  // The generator's state equals its last draw, so finding the first value here proves that no
  // second draw was made.
  EXPECT_EQ(f.random.state, 0x0005'0000u);  // one draw only
  ASSERT_EQ(f.host.digs.size(), 1u);
  EXPECT_EQ(f.host.digs[0].x, px(100));
  // The dig is asked for 8 pixels below the actor's y of 50.
  EXPECT_EQ(f.host.digs[0].y, px(58));
  // The tool word is 0x10000 after this tick, whose dig returned 1, and 0 after the next, whose
  // dig returns 0.
  EXPECT_EQ((*f.tools)[ToolFixture::kSlot].tool_word, 0x10000u);
  EXPECT_TRUE(f.host.strikes.empty());
  EXPECT_EQ(f.stamps->size(), 0u);

  f.host.dig_result = 0;
  // Winds the generator back again, so the second tick makes no spark either and its outcome rests
  // on the countdown.
  f.random.state = state_before(0x0005'0000);
  ASSERT_EQ(*advance_terrain_tool(f.world, ToolFixture::kSlot, kDigging, timers), TerrainToolStep::kFinished);
  EXPECT_EQ(timers.countdown, 0);
  EXPECT_EQ(f.host.effects.size(), 1u);  // an active tool does not start again
  EXPECT_EQ((*f.tools)[ToolFixture::kSlot].tool_word, 0u);
  EXPECT_EQ(f.host.modes, (std::vector<MovementMode>{MovementMode::kIdle}));
}

TEST(SimTerrainTools, ASparkComesWhenBitsSixteenToNineteenAreBelowFive) {
  // 4 and 5 are the two sides of the limit; 0 and 15 are the ends of the four-bit range.
  for (const std::uint32_t bits : {0u, 4u, 5u, 15u}) {
    ToolFixture f;
    f.random.state = state_before(bits << 16);
    // A countdown of 100 is still 80 after the tick, so the tool does not finish and switch the
    // mode.
    TerrainToolTimers timers{100, 0, 0, 0};
    ASSERT_TRUE(advance_terrain_tool(f.world, ToolFixture::kSlot, kDigging, timers));
    EXPECT_EQ(f.host.strikes.size(), bits < 5 ? 1u : 0u) << bits;
    EXPECT_EQ(f.stamps->size(), bits < 5 ? 1u : 0u) << bits;
  }
}

// A first draw that makes a spark and whose next draw is `d2`: found by trying the high bits of d2.
std::uint32_t spark_state_for_d2(std::uint32_t d2_low) {
  // Ends after at most 12 tries. The inverse multiplier is odd, so 16 consecutive values of high
  // give bits 16 to 19 of d1 each value once, and five of the sixteen make a spark.
  for (std::uint32_t high = 0;; ++high) {
    const std::uint32_t d2 = (high << 16) | d2_low;
    const std::uint32_t d1 = state_before(d2);
    if ((d1 & 0xF0000u) < 0x50000u) return state_before(d1);
  }
}

TEST(SimTerrainTools, TheSparkLandsBesideTheFeetAndStrikesThere) {
  for (const std::int32_t facing : {1, -1}) {
    ToolFixture f;
    f.actor().movement.facing = facing;
    // d2's low half 0x8000 puts the spark 1.5 pixels across, which the fixed 1.5 to the left cancels:
    // it lands 2 pixels behind the tumbet.
    f.random.state = spark_state_for_d2(0x8000);
    // A copy of the generator foretells the draws without advancing the one under test. The first
    // two, the spark decision and the value fixed above, are thrown away.
    EngineRandom replay = f.random;
    replay.draw();
    replay.draw();
    const std::uint32_t d3 = replay.draw();
    const std::uint32_t d4 = replay.draw();
    TerrainToolTimers timers{100, 0, 0, 0};
    ASSERT_TRUE(advance_terrain_tool(f.world, ToolFixture::kSlot, kDigging, timers));

    const std::int32_t sx = px(100) - facing * px(2);
    // The third draw adds less than one pixel, so the spark's whole row stays 50 whatever was
    // drawn.
    const std::int32_t sy = px(50) + static_cast<std::int32_t>(d3 & 0xFFFF);
    ASSERT_EQ(f.stamps->size(), 1u);
    // Class 0 leaves the tag at 2. The column is 98 when facing is 1 and 102 when it is -1.
    EXPECT_EQ(f.stamps->stamps()[0],
              (TerrainStamp{2, 77, (50ull << 32) | static_cast<std::uint32_t>(100 - 2 * facing)}));
    ASSERT_EQ(f.host.strikes.size(), 1u);
    EXPECT_EQ(f.host.strikes[0], digging_strike_record(kDigging.strike, sx, sy, d4));
    EXPECT_EQ(f.random.state, d4);  // four draws with the spark
  }
}

TEST(SimTerrainTools, AFailedDiggingTickLeavesItsOwnRecordsAsTheyWere) {
  struct Case {
    const char* name;
    std::function<void(ToolFixture&)> arrange;
    std::string text;
  };
  // The cases follow the tick's operations; each failure must also undo the start of the tool,
  // which precedes them all.
  const std::vector<Case> cases = {
      {"strike", [](ToolFixture& f) { f.host.fail_strike = "strike refused"; }, "strike refused"},
      {"stamp budget", [](ToolFixture& f) { f.fill_stamps(); },
       "The accepted tick exceeds its bounded terrain stamp budget."},
      {"dig", [](ToolFixture& f) { f.host.fail_dig = "dig refused"; }, "dig refused"},
      {"mode switch", [](ToolFixture& f) { f.host.fail_mode = "mode refused"; }, "mode refused"},
  };
  for (const auto& c : cases) {
    ToolFixture f;
    c.arrange(f);
    // Bits 16 to 19 are 2, below 5, so the tick gets as far as the strike and the stamp.
    f.random.state = state_before(0x0002'0000);  // a spark
    const EngineRandom random_before = f.random;
    // Read after arrange, because the budget case fills the list first.
    const std::size_t stamps_before = f.stamps->size();
    // 20 runs out in this very tick, which is what brings the last case to the mode switch. The
    // other three numbers are distinct, so any stray write shows.
    TerrainToolTimers timers{20, 5, 6, 7};
    const auto r = advance_terrain_tool(f.world, ToolFixture::kSlot, kDigging, timers);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().message(), c.text) << c.name;
    EXPECT_EQ(timers, (TerrainToolTimers{20, 5, 6, 7})) << c.name;
    EXPECT_EQ((*f.tools)[ToolFixture::kSlot], TerrainToolSlotRecord{}) << c.name;
    EXPECT_EQ(f.random, random_before) << c.name;
    EXPECT_EQ(f.stamps->size(), stamps_before) << c.name;
  }
}

TEST(SimTerrainTools, AnAimedToolOutOfItsPoseAndAnUnknownKindDoNothing) {
  ToolFixture f;
  // Any sprite other than kSpriteAimedToolInUse leaves the aimed tool idle. The second call below
  // has the right pose but kind 2.
  f.actor().movement.provider.current.sprite = 112;
  TerrainToolTimers timers{100, 3, 0, 0};
  EXPECT_EQ(*advance_terrain_tool(f.world, ToolFixture::kSlot, kAimed, timers), TerrainToolStep::kContinues);
  f.aimed_pose(0x8000, 1);
  EXPECT_EQ(*advance_terrain_tool(f.world, ToolFixture::kSlot, TerrainToolParams{2, {}}, timers),
            TerrainToolStep::kContinues);
  // One check after both calls: neither the countdown nor the phase has moved.
  EXPECT_EQ(timers, (TerrainToolTimers{100, 3, 0, 0}));
  EXPECT_TRUE(f.host.strikes.empty());
  EXPECT_TRUE(f.host.placements.empty());
  EXPECT_EQ(f.stamps->size(), 0u);
}

TEST(SimTerrainTools, TheAimedCutFollowsTheAimAndStampsItsClass) {
  struct Case {
    std::uint32_t aim;
    std::int32_t facing;
    std::int32_t dy;  // the cut's vertical step, 16.16
    std::uint32_t stamp_class;
  };
  // Aim 0 is straight down: the cosine is 1.0, v = (65,536 x 35,388) >> 14 = 141,552 and the step
  // 141,552 / 5 = 28,310. Straight up the step is -28,310 (truncated toward zero).
  const Case cases[] = {
      {0, -1, 28310, 3}, {0, 1, 28310, 6},         {0x8000, -1, 0, 2},
      {0x8000, 1, 0, 5}, {0x10000, -1, -28310, 1}, {0x10000, 1, -28310, 4},
  };
  for (const auto& c : cases) {
    ToolFixture f;
    f.aimed_pose(c.aim, c.facing);
    // The cut, at most 0.43 pixels below 50, fits, while the try 6 pixels lower does not. That
    // combination is what lets the tool continue.
    f.host.fits_at = [y0 = px(50)](std::int32_t, std::int32_t y) { return y <= y0 + px(1); };
    TerrainToolTimers timers{100, 0, 0, px(100)};
    ASSERT_EQ(*advance_terrain_tool(f.world, ToolFixture::kSlot, kAimed, timers), TerrainToolStep::kContinues)
        << c.aim;
    // After one tick the phase is 3932, so the cut lies 9 * 3932 = 35,388, about 0.54 pixels, from
    // the anchor. The whole column is 100 when facing right and 99 when facing left.
    const std::int32_t cut_x = px(100) + c.facing * 9 * 3932;
    const std::int32_t cut_y = px(50) + c.dy;
    ASSERT_EQ(f.stamps->size(), 1u);
    // Facing left gives 3, 2, 1 for down, level and up; facing right adds 3 to each.
    EXPECT_EQ(f.stamps->stamps()[0].stamp_class(), c.stamp_class) << c.aim << " " << c.facing;
    EXPECT_EQ(f.stamps->stamps()[0].x(), cut_x >> 16);
    EXPECT_EQ(f.stamps->stamps()[0].y(), cut_y >> 16);
    // The actor was moved to the cut with the small placement size, then tried 6 pixels lower.
    ASSERT_EQ(f.host.placements.size(), 2u);
    EXPECT_EQ(f.host.placements[0].x, cut_x);
    EXPECT_EQ(f.host.placements[0].y, cut_y);
    EXPECT_EQ(f.host.placements[0].placement_word, 0x40000u);
    EXPECT_EQ(f.host.placements[1].y, cut_y + px(6));
    // The actor's own word is back before the second placement, so the lower try uses the normal
    // value.
    EXPECT_EQ(f.host.placements[1].placement_word, 0x123u);
    EXPECT_EQ(f.host.placement_words[ToolFixture::kSlot], 0x123u);
    EXPECT_EQ(f.actor().movement.x, cut_x);
    EXPECT_EQ(timers, (TerrainToolTimers{80, 3932, 0, px(100)}));
    EXPECT_EQ(f.actor().movement.provider.current.phase, 3932);
  }
}

TEST(SimTerrainTools, TheAimedStrikeBoxSitsTwelvePixelsAheadOfTheCut) {
  for (const std::int32_t facing : {1, -1}) {
    ToolFixture f;
    f.aimed_pose(0x8000, facing);
    // Row 50 fits and row 56 does not, so the tick continues without moving the actor back.
    f.host.fits_at = [](std::int32_t, std::int32_t y) { return y < px(52); };
    TerrainToolTimers timers{100, 0, 0, px(100)};
    ASSERT_TRUE(advance_terrain_tool(f.world, ToolFixture::kSlot, kAimed, timers));
    ASSERT_EQ(f.host.strikes.size(), 1u);
    const MeleeStrikeRecord& s = f.host.strikes[0];
    // Measured from the cut and not from the actor: 0.54 pixels of advance plus 12, both in the
    // direction of the facing.
    EXPECT_EQ(s.x, px(100) + facing * 9 * 3932 + facing * px(12));
    EXPECT_EQ(s.y, px(50));
    EXPECT_EQ(s.width, px(12));
    EXPECT_EQ(s.height, px(25));
    EXPECT_EQ(s.strength, 15);
    // Direction 90 degrees, power 100: (facing x 100 x 1.0 / 10, 0).
    EXPECT_EQ(s.vx, facing * 655360);
    EXPECT_EQ(s.vy, 0);
    EXPECT_EQ(s.words_a, (std::array<std::int32_t, 2>{7, 23}));
    EXPECT_EQ(s.words_b, (std::array<std::int32_t, 2>{0, 0x806600}));
    EXPECT_EQ(s.valid, 1);
  }
}

TEST(SimTerrainTools, TheAnchorIsRefreshedOnlyWhenThePhaseCrossesAWholeUnit) {
  ToolFixture f;
  f.aimed_pose(0x8000, 1);
  f.host.fits_at = [](std::int32_t, std::int32_t y) { return y < px(52); };
  // 70 ticks use up 1,400 of the countdown, so it cannot end the run early.
  TerrainToolTimers timers{100000, 0, 0, px(100)};
  std::vector<int> refreshes;
  for (int tick = 1; tick <= 70; ++tick) {
    const std::int32_t x_before = f.actor().movement.x;
    const std::int32_t base_before = timers.base_x;
    ASSERT_EQ(*advance_terrain_tool(f.world, ToolFixture::kSlot, kAimed, timers),
              TerrainToolStep::kContinues);
    // Taking one step off the phase gives its value before the tick, so this is true exactly when
    // the whole part has changed.
    if (timers.phase_whole != (timers.phase - 3932) >> 16) {
      refreshes.push_back(tick);
      // The new anchor is the x the actor had reached before this tick, so the cut goes on from
      // there when the fraction starts again near zero.
      EXPECT_EQ(timers.base_x, x_before) << tick;
    } else {
      EXPECT_EQ(timers.base_x, base_before) << tick;
    }
    // In between the cut advances by 9 x the fraction of the phase from the anchor.
    EXPECT_EQ(f.actor().movement.x, timers.base_x + 9 * (timers.phase & 0xFFFF)) << tick;
  }
  // The phase is 3932 times the tick. Tick 17 gives 66,844, the first value past 65,536. Tick 50
  // gives 196,600, still 8 short of three units, so the third refresh waits for tick 51.
  EXPECT_EQ(refreshes, (std::vector<int>{17, 34, 51, 67}));
}

TEST(SimTerrainTools, AnAimedToolThatCannotMoveFinishes) {
  ToolFixture f;
  f.aimed_pose(0x8000, 1);
  f.host.fits_at = [](std::int32_t, std::int32_t) { return false; };
  TerrainToolTimers timers{100, 0, 0, px(100)};
  EXPECT_EQ(*advance_terrain_tool(f.world, ToolFixture::kSlot, kAimed, timers), TerrainToolStep::kFinished);
  // A refused first placement ends the use at once: the lower try is not made and the countdown is
  // not charged. The placement word must still be restored.
  EXPECT_EQ(f.host.placements.size(), 1u);
  EXPECT_EQ(f.host.placement_words[ToolFixture::kSlot], 0x123u);
  EXPECT_EQ(f.host.modes, (std::vector<MovementMode>{MovementMode::kIdle}));
  EXPECT_EQ(timers.countdown, 100);
  EXPECT_EQ(f.actor().movement.x, px(100));
}

TEST(SimTerrainTools, AnAimedToolWhoseTumbetCouldStandLowerEndsWhereItWas) {
  ToolFixture f;
  f.aimed_pose(0x8000, -1);
  // No predicate is set, so both the cut and the lower position fit. The third placement then
  // takes the actor back to where it stood before the tick.
  TerrainToolTimers timers{100, 0, 0, px(100)};
  EXPECT_EQ(*advance_terrain_tool(f.world, ToolFixture::kSlot, kAimed, timers), TerrainToolStep::kFinished);
  ASSERT_EQ(f.host.placements.size(), 3u);
  EXPECT_EQ(f.host.placements[2].x, px(100));
  EXPECT_EQ(f.host.placements[2].y, px(50));
  EXPECT_EQ(f.actor().movement.x, px(100));
  EXPECT_EQ(f.actor().movement.y, px(50));
  EXPECT_EQ(f.host.modes, (std::vector<MovementMode>{MovementMode::kIdle}));
  // The stamp of the cut stays in the list even though the actor went back.
  EXPECT_EQ(f.stamps->size(), 1u);
}

TEST(SimTerrainTools, TheAimedCountdownEndsTheUse) {
  ToolFixture f;
  f.aimed_pose(0, 1);
  // Aim 0 cuts downwards. The first cut is at about 50.43 and fits; the try 6 lower, at about
  // 56.43, does not, so the countdown alone decides the end.
  f.host.fits_at = [](std::int32_t, std::int32_t y) { return y < px(56); };
  TerrainToolTimers timers{40, 0, 0, px(100)};
  EXPECT_EQ(*advance_terrain_tool(f.world, ToolFixture::kSlot, kAimed, timers), TerrainToolStep::kContinues);
  EXPECT_EQ(*advance_terrain_tool(f.world, ToolFixture::kSlot, kAimed, timers), TerrainToolStep::kFinished);
  EXPECT_EQ(timers.countdown, 0);
  EXPECT_EQ(f.host.modes, (std::vector<MovementMode>{MovementMode::kIdle}));
}

TEST(SimTerrainTools, ALockedPoseKeepsItsPhase) {
  ToolFixture f;
  f.aimed_pose(0x8000, 1);
  // A rate other than zero keeps the pose phase at 777, while the tool's own phase in the timers
  // still advances.
  f.actor().movement.provider.current.rate = 1310;
  f.actor().movement.provider.current.phase = 777;
  f.host.fits_at = [](std::int32_t, std::int32_t y) { return y < px(52); };
  TerrainToolTimers timers{100, 0, 0, px(100)};
  ASSERT_TRUE(advance_terrain_tool(f.world, ToolFixture::kSlot, kAimed, timers));
  EXPECT_EQ(f.actor().movement.provider.current.phase, 777);
  EXPECT_EQ(timers.phase, 3932);
}

TEST(SimTerrainTools, AFailedAimedTickLeavesItsOwnRecordsAsTheyWere) {
  struct Case {
    const char* name;
    std::function<void(ToolFixture&)> arrange;
    std::string text;
    std::size_t strikes;  // strikes the host applied before the failure
  };
  const std::vector<Case> cases = {
      {"strike", [](ToolFixture& f) { f.host.fail_strike = "strike refused"; }, "strike refused", 0},
      // The full list is found before the strike, so no strike is left behind.
      {"stamp budget", [](ToolFixture& f) { f.fill_stamps(); },
       "The accepted tick exceeds its bounded terrain stamp budget.", 0},
      {"first placement", [](ToolFixture& f) { f.host.fail_placement_at = 1; }, "placement failed", 1},
      {"lower placement", [](ToolFixture& f) { f.host.fail_placement_at = 2; }, "placement failed", 1},
      {"mode switch",
       [](ToolFixture& f) {
         f.host.fits_at = [](std::int32_t, std::int32_t) { return false; };
         f.host.fail_mode = "mode refused";
       },
       "mode refused", 1},
  };
  for (const auto& c : cases) {
    ToolFixture f;
    f.aimed_pose(0x8000, 1);
    // With rate 0 the tool may write this phase, so finding 4242 afterwards shows that the write
    // waits for the tick to succeed.
    f.actor().movement.provider.current.phase = 4242;
    c.arrange(f);
    const std::size_t stamps_before = f.stamps->size();
    // 65,000 + 3,932 crosses 65,536, so a successful tick would change all four timers, moving the
    // anchor from 90 to 100. A partial write to any of them would show.
    TerrainToolTimers timers{100, 65000, 0, px(90)};
    const auto r = advance_terrain_tool(f.world, ToolFixture::kSlot, kAimed, timers);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().message(), c.text) << c.name;
    EXPECT_EQ(timers, (TerrainToolTimers{100, 65000, 0, px(90)})) << c.name;
    EXPECT_EQ(f.actor().movement.provider.current.phase, 4242) << c.name;
    // In the first placement case the failure comes while the temporary word is in force, so the
    // error path has to restore 0x123 as well.
    EXPECT_EQ(f.host.placement_words[ToolFixture::kSlot], 0x123u) << c.name;
    EXPECT_EQ(f.stamps->size(), stamps_before) << c.name;
    // The strike comes before the placements, so a later failure leaves the one the host has
    // already applied.
    EXPECT_EQ(f.host.strikes.size(), c.strikes) << c.name;
  }
}

TEST(SimTerrainToolsDeathTest, AnAimedToolNeedsANormalFacingAndAim) {
  ToolFixture f;
  // The facing must be 1 or -1; 0 has no direction and stops the process instead of returning an
  // error.
  f.aimed_pose(0x8000, 0);
  TerrainToolTimers timers{100, 0, 0, 0};
  EXPECT_DEATH((void)advance_terrain_tool(f.world, ToolFixture::kSlot, kAimed, timers),
               "checked normal aim and facing");
  // One above 0x10000, the straight-up aim that is still accepted. EXPECT_DEATH runs the call in a
  // child process, so the fixture here is unchanged and can be used again.
  f.aimed_pose(0x10001, 1);
  EXPECT_DEATH((void)advance_terrain_tool(f.world, ToolFixture::kSlot, kAimed, timers),
               "checked normal aim and facing");
}

}  // namespace
}  // namespace zk::sim
