// The rope sprite binding and its rate rules, on the engine's slot table with a sprite table double.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim_test_support.h"
#include "zk/engine/rope_sprites.h"
#include "zk/sim/sprite_ids.h"

namespace zk::engine::rope_sprites_test {
namespace {

using base::Fixed;
using base::TextError;
using namespace zk::sim;

// A sprite table whose sprites have rate 1.0, loop 1 and divisor 8 at the asked phase; it records
// the lookups and refuses a chosen sprite or gives it a divisor of 0.
class RecordingSprites : public MatchSpriteTable {
 public:
  std::vector<std::pair<std::uint32_t, std::int32_t>> lookups;
  // An empty optional compares unequal to any sprite number, so by default no sprite is refused.
  std::optional<std::uint32_t> missing;
  std::optional<std::uint32_t> without_cycle;

  std::expected<void, TextError> load_profile_sprites(std::span<const std::uint32_t>) override { return {}; }
  std::expected<ProviderEntry, TextError> lookup_match_sprite(std::uint32_t sprite,
                                                              std::int32_t phase) override {
    // Recorded ahead of the refusal, so a failed lookup is listed too.
    lookups.emplace_back(sprite, phase);
    if (missing == sprite)
      return std::unexpected(TextError("Match sprite " + std::to_string(sprite) + " is missing."));
    // The divisor of 0 still comes back as a successful lookup; the refusal has to come from the
    // code that uses the entry.
    return ProviderEntry{phase, sprite, 65536, 1, without_cycle == sprite ? 0 : 8};
  }
};

constexpr std::uint64_t kSlot = 9;

struct Fixture {
  std::unique_ptr<SlotTable> slots = new_slot_table();
  RopeSpriteTable rope{};
  RecordingSprites sprites;
  Fixture() {
    MatchActorSlot& s = slots->edit(kSlot);
    s = new_actor_slot(2, 2, 100, 0, 0);
    // Something already plays and waits, so that the binding's reset shows.
    s.movement.provider.current = ProviderEntry{1000, 37, 65536, 1, 4};
    // With one entry waiting and write at 1, a reset shows as read moving to 1, and the next
    // queued sprite lands in queue[1].
    s.movement.provider.queue[0] = ProviderEntry{0, 38, 65536, 0, 4};
    s.movement.provider.queue_write = 1;
    // None of the three words matches what a binding stores here: -7 is off the 512 grid and the
    // others differ from the expected 0 and 1. A word that was not written therefore shows.
    rope[kSlot] = RopeSpriteWords{-7, 0xABCD, 0};
  }
  std::expected<Fixed, TextError> bind(MovementMode mode, Fixed rate, std::uint32_t tool_word = 0,
                                       std::uint64_t slot = kSlot) {
    return bind_rope_movement_sprites(*slots, rope, sprites, slot, mode, rate, tool_word);
  }
  const MatchActorSlot& actor() const { return (*slots)[kSlot]; }
};

std::vector<std::uint32_t> kinds(const MatchActorSlot& s) {
  std::vector<std::uint32_t> out;
  // Reads as many requests as the slot counts; array elements beyond request_count are not part of
  // the list.
  for (std::uint64_t i = 0; i < s.request_count; ++i) out.push_back(s.requests[i].kind);
  return out;
}

TEST(EngineRopeSprites, IdleRate) {
  // The rate is held between 0.2 and 1.0, then rounded down to a multiple of 512. For 0.2 that is
  // 13107 to 25 * 512 = 12800; 0.3 is 19660 and gives 38 * 512 = 19456. The bounds come first, so
  // even INT32_MIN ends at 12800.
  const std::vector<std::pair<std::int32_t, std::int32_t>> cases = {
      {(0.1_fx).raw(), 12800},  // raised to 0.2, then rounded down to the 512 grid
      {0, 12800},
      {-(1.0_fx).raw(), 12800},
      {13107, 12800},
      {13312, 13312},
      {(0.3_fx).raw(), 19456},
      {(0.5_fx).raw(), 32768},
      {65535, 65024},
      {(1.0_fx).raw(), 65536},
      {(7.0_fx).raw(), 65536},
      {INT32_MIN, 12800},
  };
  for (const auto& [rate, idle] : cases) EXPECT_EQ(rope_idle_rate(Fixed::from_raw(rate)).raw(), idle) << rate;
}

TEST(EngineRopeSprites, StoredRate) {
  struct Case {
    std::int32_t rate;
    std::uint32_t tool;
    std::int32_t stored;
  };
  // The limited tool's bounds, 0 to 64512, apply before the rate is cut to 25 bits. The last case
  // shows the order: 0x7FFFFFFF is first lowered to 64512, whereas cutting first would give a
  // negative word and then 0.
  const std::vector<Case> cases = {
      {65536, 3, 64512},  // the limited tool stops below 1.0
      {65536, 0, 65536},  // any other tool word keeps the rate
      {64512, 3, 64512},
      {-32768, 3, 0},  // and does not let it fall below 0
      {-32768, 1, -32768},
      {-100, 2, -512},  // rounded toward minus infinity
      {1000, 0, 512},
      {0x00FFFFFF, 0, 0x00FFFE00},
      {0x01000000, 0, -0x01000000},  // bit 24 is the sign of a 25-bit word
      {0x02000000, 0, 0},
      {0x7FFFFFFF, 3, 64512},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stored_rope_rate(Fixed::from_raw(c.rate), c.tool).raw(), c.stored) << c.rate << " " << c.tool;
  }
}

TEST(EngineRopeSprites, IdleOnTheRopePlaysBothSprites) {
  Fixture f;
  const auto stored = f.bind(MovementMode::kIdle, 0.1_fx);
  ASSERT_TRUE(stored.has_value()) << stored.error().message();
  EXPECT_EQ(stored->raw(), 12800);
  EXPECT_EQ(f.rope[kSlot], (RopeSpriteWords{12800, 0, 1}));
  // The idle sprite is looked up first, at phase 0, and the rope sprite second, at 32768, which is
  // half of 1.0. The order matters because the first one plays and the second one waits.
  EXPECT_EQ(f.sprites.lookups, (std::vector<std::pair<std::uint32_t, std::int32_t>>{
                                   {kSpriteRopeIdle, 0}, {kSpriteRopeMovement, 32768}}));

  const MatchActorSlot& s = f.actor();
  // The reset leads the list so that it drops the old sprites and not the two requested after it.
  EXPECT_EQ(kinds(s),
            (std::vector<std::uint32_t>{kRequestQueueReset, kRequestProviderSprite, kRequestProviderSprite}));
  EXPECT_EQ(s.requests[1].a, kSpriteRopeIdle);
  EXPECT_EQ(s.requests[2].a, kSpriteRopeMovement);
  // The old queue is gone: 363 plays from its start and 366 waits at half its cycle.
  EXPECT_EQ(s.movement.provider.current, (ProviderEntry{0, kSpriteRopeIdle, 65536, 1, 8}));
  EXPECT_EQ(s.movement.provider.queue[1], (ProviderEntry{32768, kSpriteRopeMovement, 65536, 1, 8}));
  // Read has moved up to the old write position, which discards the waiting sprite 38 without
  // erasing it; one new entry lies between read and write.
  EXPECT_EQ(s.movement.provider.queue_read, 1u);
  EXPECT_EQ(s.movement.provider.queue_write, 2u);
  EXPECT_EQ(s.movement.mode, MovementMode::kIdle);
}

TEST(EngineRopeSprites, IdleRateWithTheLimitedTool) {
  Fixture f;
  // Both rules apply in turn: the idle rate leaves 1.0 at 65536, then the tool's limit lowers it
  // to 64512.
  EXPECT_EQ(f.bind(MovementMode::kIdle, 1.0_fx, kRopeRateLimitedTool)->raw(), 64512);
  EXPECT_EQ(f.rope[kSlot].rate, 64512);
}

TEST(EngineRopeSprites, OtherModesPlayTheRopeSpriteAlone) {
  for (MovementMode mode : {MovementMode::kWalking, MovementMode::kToolRopeReentry,
                            MovementMode::kMobilityPose, MovementMode::kFalling}) {
    Fixture f;
    const auto stored = f.bind(mode, 0.1_fx);
    ASSERT_TRUE(stored.has_value()) << mode_code(mode);
    // Outside idle the caller's rate is not raised: 6,553 rounds down to 6,144.
    EXPECT_EQ(stored->raw(), 6144);
    EXPECT_EQ(f.rope[kSlot], (RopeSpriteWords{6144, 0, 1}));
    EXPECT_EQ(f.sprites.lookups,
              (std::vector<std::pair<std::uint32_t, std::int32_t>>{{kSpriteRopeMovement, 32768}}));
    EXPECT_EQ(kinds(f.actor()), (std::vector<std::uint32_t>{kRequestQueueReset, kRequestProviderSprite}));
    // The rope sprite starts at half its cycle even when nothing plays before it.
    EXPECT_EQ(f.actor().movement.provider.current, (ProviderEntry{32768, kSpriteRopeMovement, 65536, 1, 8}));
    // Equal positions mean that no sprite waits, so the earlier sprite 38 is gone as well.
    EXPECT_EQ(f.actor().movement.provider.queue_write, f.actor().movement.provider.queue_read);
  }
}

TEST(EngineRopeSprites, LastToolStageOnlyClearsTheFlag) {
  Fixture f;
  // The slot is compared as bytes, which covers its requests and sprite queue without naming the
  // fields.
  const auto before = sim::test::slot_bytes(f.actor());
  const auto stored = f.bind(MovementMode::kToolLastStage, 0.1_fx, kRopeRateLimitedTool);
  ASSERT_TRUE(stored.has_value());
  // 0.1 is 6553 in raw units; rounding to the 512 grid would have returned 6144.
  EXPECT_EQ(*stored, 0.1_fx);  // the caller's rate, not rounded
  EXPECT_EQ(sim::test::slot_bytes(f.actor()), before);
  // The second word goes from 0xABCD to 0, while the old rate of -7 stays although the call
  // returned a different one.
  EXPECT_EQ(f.rope[kSlot], (RopeSpriteWords{-7, 0, 0}));
  EXPECT_TRUE(f.sprites.lookups.empty());

  // The slot is not consulted, so a vacant one does not refuse.
  f.rope[20].flag = 5;
  ASSERT_TRUE(f.bind(MovementMode::kToolLastStage, 0.5_fx, 0, 20).has_value());
  EXPECT_EQ(f.rope[20].flag, 0u);
}

TEST(EngineRopeSprites, RefusalsChangeNothing) {
  struct Case {
    std::string name;
    std::function<void(Fixture&)> arrange;
    MovementMode mode;
    std::uint64_t slot;
    std::string text;
  };
  // The first three cases separate two checks: a slot number of 48 is refused even in the last
  // tool stage, while a vacant slot is refused in idle but accepted in that stage by the test
  // above.
  const std::vector<Case> cases = {
      {"slot number", [](Fixture&) {}, MovementMode::kIdle, 48, "movement session: invalid match actor slot"},
      {"slot number in mode 107", [](Fixture&) {}, MovementMode::kToolLastStage, 48,
       "movement session: invalid match actor slot"},
      {"vacant slot", [](Fixture&) {}, MovementMode::kIdle, 3, "movement session: invalid match actor slot"},
      {"idle sprite missing", [](Fixture& f) { f.sprites.missing = kSpriteRopeIdle; }, MovementMode::kIdle,
       kSlot, "Match sprite 363 is missing."},
      {"rope sprite missing", [](Fixture& f) { f.sprites.missing = kSpriteRopeMovement; },
       MovementMode::kWalking, kSlot, "Match sprite 366 is missing."},
      {"full request list",
       [](Fixture& f) {
         MatchActorSlot& s = f.slots->edit(kSlot);
         // The append itself is the condition: it returns false once the list is full, so the body
         // stays empty.
         while (s.append_request(kRequestVoice, 1, 2, 3)) {
         }
       },
       MovementMode::kWalking, kSlot, "movement actor slot 9: movement request capacity exceeded"},
      {"room for the reset only",
       [](Fixture& f) {
         MatchActorSlot& s = f.slots->edit(kSlot);
         // Leaves room for one request where the idle binding needs three. The reset alone would
         // fit, so this case fails if the binding writes to the slot before it knows that all of
         // its requests have room.
         while (s.request_count < kSlotRequestLimit - 1)
           ASSERT_TRUE(s.append_request(kRequestVoice, 1, 2, 3));
       },
       MovementMode::kIdle, kSlot, "movement actor slot 9: movement request capacity exceeded"},
      {"sprite without a cycle", [](Fixture& f) { f.sprites.without_cycle = kSpriteRopeMovement; },
       MovementMode::kIdle, kSlot,
       "movement actor slot 9: unavailable prepared movement profile: ordinary match provider metadata"},
  };
  for (const Case& c : cases) {
    Fixture f;
    // Arranged before the snapshots are taken, so the prepared state is itself the state that must
    // survive.
    c.arrange(f);
    std::vector<std::vector<std::uint8_t>> before;
    // All slots are saved, not just the one asked for, so a write to a neighbouring slot would
    // show too.
    for (const MatchActorSlot& s : *f.slots) before.push_back(sim::test::slot_bytes(s));
    const RopeSpriteTable rope_before = f.rope;
    // The rate of 0.5 differs from the fixture's -7, so a rate stored before the refusal would be
    // seen in the rope table.
    const auto result = f.bind(c.mode, 0.5_fx, 0, c.slot);
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(result.error().message(), c.text) << c.name;
    for (std::size_t n = 0; n < kActorSlots; ++n)
      EXPECT_EQ(sim::test::slot_bytes((*f.slots)[n]), before[n]) << c.name;
    EXPECT_EQ(f.rope, rope_before) << c.name;
  }
}

}  // namespace
}  // namespace zk::engine::rope_sprites_test
