// A use from the hang that is refused part way leaves no trace in a running match: the drop from the
// rope whose weapon cannot be constructed, the Nuclear Bomb whose retreat the controls refuse after
// its use was counted, the Drill refused after its tumbet let go of the rope, and the attached
// Teleport without a destination after its sound was queued, each run on the records of a match
// whose tumbet hangs from the rope, leave the engine's digest as it was.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "played_turn.h"
#include "runtime_test_support.h"
#include "zk/engine/actor_access.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/strike_host.h"
#include "zk/engine/team_bars.h"
#include "zk/match_testkit/engine_digest.h"
#include "zk/mobility_tools/attached_tools.h"
#include "zk/mobility_tools/mobility_tools.h"
#include "zk/ninja_rope/ninja_rope.h"
#include "zk/rope_host/rope_host.h"

namespace zk::runtime {
namespace {

using base::TextError;

// The codes both key the starting stock in the recipe and name the weapon passed to hang_from_rope
// and hold, so a test can only hold a weapon that HrMatch stocks.
constexpr std::uint8_t kHrRopeCode = 29;
constexpr std::uint8_t kHrSheepCode = 19;
constexpr std::uint8_t kHrNuclearCode = 47;
constexpr std::uint8_t kHrDrillCode = 26;
// The refusing doubles below share this one text. A test that compares the message therefore knows
// the failure came from its double and not from some earlier check that would have left the
// records alone anyway.
constexpr std::string_view kHrRefusal = "The test refuses this step.";

struct HrMatch : testing::PlayedTurn {
  HrMatch()
      : PlayedTurn(testing::stocked_recipe({{kHrRopeCode, 2},
                                            {kHrSheepCode, 2},
                                            {kHrNuclearCode, 2},
                                            {testing::kTeleportWeaponCode, 2},
                                            {kHrDrillCode, 2}})) {}

  // The engine's digest, the field names that differ from `before` printed on a mismatch.
  void expect_unchanged(const match_testkit::EngineDigest& before) {
    // Taken from the live engine at the moment of the call, so `before` has to be captured after
    // the last deliberate edit of the engine.
    const match_testkit::EngineDigest after = match_testkit::engine_digest(engine());
    // Whole digests are compared first; the list of changed fields is only built when they differ,
    // because the streamed message is evaluated on failure alone.
    EXPECT_EQ(after.whole, before.whole)
        << ::testing::PrintToString(match_testkit::changed_fields(before, after));
  }
};

// Refuses without touching a record, so a difference in the digest can only come from what the
// drop did around the construction.
class HrRefusingConstructor final : public ninja_rope::DropConstructor {
 public:
  std::expected<void, TextError> emit_actor_explosion_root(std::uint64_t, const mobility_tools::LaunchRecord&,
                                                           std::string_view) override {
    return std::unexpected(TextError(kHrRefusal));
  }
};

// Fills the services pointer of the rope context. Each step reports success and does nothing, so
// the refusal the drop test expects cannot come from here.
class HrUnusedRopeServices final : public rope_host::RopeHostServices {
 public:
  std::expected<void, TextError> recover_actor_on_staged_terrain(std::uint64_t, std::uint64_t,
                                                                 bool) override {
    return {};
  }
  std::expected<void, TextError> attached_throw(std::uint64_t) override { return {}; }
  std::expected<void, TextError> drop_from_rope(std::uint64_t) override { return {}; }
  std::expected<void, TextError> strike_from_rope(std::uint64_t) override { return {}; }
  std::expected<void, TextError> attached_tool_host(std::uint64_t) override { return {}; }
  std::expected<void, TextError> attached_teleport(std::uint64_t) override { return {}; }
};

// The controls' steps; the retreat step refuses.
class HrControls final : public mobility_tools::MobilityControls {
 public:
  std::expected<void, TextError> apply_mobility_control(std::uint64_t, sim::MovementMode) override {
    return {};
  }
  std::expected<void, TextError> launch_mobility_use(std::uint64_t) override { return {}; }
  std::expected<void, TextError> check_control_actor_slot(std::uint64_t) override { return {}; }
  // The one step that fails. The others succeed, so a use gets as far as this call with its
  // earlier changes already made.
  std::expected<void, TextError> lifecycle_actor_slot(std::uint64_t, std::int32_t) override {
    return std::unexpected(TextError(kHrRefusal));
  }
};

// The terrain tools' side of a Drill that takes the tumbet off its rope, as the Drill's start does,
// and is then refused.
class HrLettingGoDrill final : public mobility_tools::AttachedTerrainTools {
 public:
  // Keeps a reference to the engine's own slot table, not a copy: the release below changes the
  // running match, and the match must outlive this object.
  explicit HrLettingGoDrill(engine::SlotTable& slots) noexcept : slots_(slots) {}
  std::expected<bool, TextError> check_girder_placement(std::uint64_t) override { return false; }
  std::expected<void, TextError> run_terrain_tool(std::uint64_t slot, const weapons::TerrainToolGroup&,
                                                  std::int32_t) override {
    // The release comes before the refusal, so the caller is left with a real change to undo. If
    // the release itself fails, its own error is passed on, and the test's comparison with
    // kHrRefusal then fails.
    const auto released = engine::release_slot_tool_binding(slots_, slot, 0);
    if (!released) return std::unexpected(released.error());
    // Read back from the record instead of assumed. It has to be noted here, because once the
    // refused use is undone the word is non-zero again and the test could no longer see that the
    // tumbet had let go.
    let_go_ = slots_[slot].movement.entry_word == 0;
    return std::unexpected(TextError(kHrRefusal));
  }
  [[nodiscard]] bool let_go() const noexcept { return let_go_; }

 private:
  engine::SlotTable& slots_;
  bool let_go_ = false;
};

// The mobility context of the turn's tumbet over the engine's records.
struct HrMobility {
  // The actor table, inventory, turn and terrain in the context lead to the engine's records,
  // which the digest watches. The journal, mobility records, targets, receipts and weapon_used
  // belong to this struct, so the digest does not see them and a test must check them itself.
  engine::ActorTable actors;
  engine::RequestJournal journal;
  std::array<mobility_tools::MobilityRecord, sim::kActorSlots> mobility{};
  // Left value-initialized: no slot has a chosen target, which is what the Teleport test relies
  // on.
  std::array<engine::StrikeAim, sim::kActorSlots> targets{};
  std::vector<mobility_tools::LaunchReceipt> receipts;
  bool weapon_used = false;
  HrControls controls;
  mobility_tools::MobilityContext context;

  // The context points at this object's own members as well as into the match. Build it in place
  // and do not copy or move it, or the pointers would still lead to the first object; the match
  // must outlive it.
  explicit HrMobility(HrMatch& m) {
    actors.slots = &m.engine().actors;
    context.actors = &actors;
    context.journal = &journal;
    context.inventory = &m.engine().inventory;
    context.mobility = mobility;
    context.turn = &m.engine().turn;
    context.weapon_used = &weapon_used;
    context.weapons = m.engine().configuration.weapons;
    context.terrain = &m.engine().terrain;
    context.targets = targets;
    context.controls = &controls;
    context.receipts = &receipts;
    context.slot = m.slot;
  }
};

TEST(HangingRefusal, ADropWhoseWeaponCannotBeConstructedLeavesNoTrace) {
  HrMatch m;
  ASSERT_NO_FATAL_FAILURE(m.hang_from_rope(kHrRopeCode));
  ASSERT_NO_FATAL_FAILURE(m.hold(kHrSheepCode));
  // Hanging and taking the weapon in hand change the engine, so the digest is taken only after
  // both.
  const match_testkit::EngineDigest before = match_testkit::engine_digest(m.engine());

  engine::ActorTable actors;
  actors.slots = &m.engine().actors;
  engine::RequestJournal journal;
  std::vector<rope_host::RopeUseReceipt> receipts;
  HrUnusedRopeServices services;
  rope_host::RopeContext rope;
  rope.actors = &actors;
  rope.journal = &journal;
  rope.inventory = &m.engine().inventory;
  rope.turn = &m.engine().turn;
  rope.weapons = m.engine().configuration.weapons;
  rope.sprites = &m.sprites;
  rope.receipts = &receipts;
  rope.services = &services;
  HrRefusingConstructor constructor;
  // The drop is called directly on the match's records rather than through a tick, which lets the
  // refusing constructor take its place in the context.
  ninja_rope::DropContext drop{&rope, {}, &constructor};
  const auto dropped = ninja_rope::drop_from_rope(drop, m.slot);
  ASSERT_FALSE(dropped.has_value());
  EXPECT_EQ(dropped.error().message(), kHrRefusal);
  m.expect_unchanged(before);
  // The journal is local to the test and outside the digest, so a request left behind would show
  // only here.
  EXPECT_TRUE(journal.index.empty());
}

TEST(HangingRefusal, ANuclearBombRefusedAfterItsUseWasCountedLeavesNoTrace) {
  HrMatch m;
  ASSERT_NO_FATAL_FAILURE(m.hang_from_rope(kHrRopeCode));
  ASSERT_NO_FATAL_FAILURE(m.hold(kHrNuclearCode));
  // Set before the digest is taken; set afterwards, the edit itself would count as a difference.
  m.engine().actors.edit(m.slot).jump_boost = 1;  // the bomb goes off at once
  const match_testkit::EngineDigest before = match_testkit::engine_digest(m.engine());

  HrMobility h(m);
  engine::EnvironmentWords water = engine::environment_words(m.engine().environment);
  std::uint32_t step_counter = 0;
  mobility_tools::AttachedEnvironment environment{&water, &step_counter, 500, 64, 0, nullptr};
  mobility_tools::AttachedToolContext attached{&h.context, nullptr, &environment, false, true};
  const auto handled = mobility_tools::run_attached_tool(attached, m.slot);
  ASSERT_FALSE(handled.has_value());
  EXPECT_EQ(handled.error().message(), kHrRefusal);
  m.expect_unchanged(before);
  EXPECT_TRUE(h.journal.index.empty());
  EXPECT_TRUE(h.receipts.empty());
  // The counter is handed in by pointer and lives in the test, so it needs its own check: it
  // starts at 0 and must read 0 after the refusal.
  EXPECT_EQ(step_counter, 0u);
}

TEST(HangingRefusal, ADrillRefusedAfterItsTumbetLetGoOfTheRopeLeavesNoTrace) {
  HrMatch m;
  ASSERT_NO_FATAL_FAILURE(m.hang_from_rope(kHrRopeCode));
  ASSERT_NO_FATAL_FAILURE(m.hold(kHrDrillCode));
  // Without a binding to begin with, let_go() would read true even if the release had changed
  // nothing.
  ASSERT_NE(m.tumbet().entry_word, 0u);
  const match_testkit::EngineDigest before = match_testkit::engine_digest(m.engine());

  HrMobility h(m);
  HrLettingGoDrill drill(m.engine().actors);
  // The Drill needs the terrain tools' side and gets no environment; the Nuclear Bomb's test
  // passes the reverse.
  mobility_tools::AttachedToolContext attached{&h.context, &drill, nullptr, false, true};
  const auto handled = mobility_tools::run_attached_tool(attached, m.slot);
  ASSERT_FALSE(handled.has_value());
  EXPECT_EQ(handled.error().message(), kHrRefusal);
  // Shows that the refusal came after the release. Together with the check of entry_word below,
  // the word is followed from non-zero to 0 during the use and back to non-zero after it.
  EXPECT_TRUE(drill.let_go());
  m.expect_unchanged(before);
  EXPECT_NE(m.tumbet().entry_word, 0u);
  EXPECT_TRUE(h.journal.index.empty());
  EXPECT_TRUE(h.receipts.empty());
}

TEST(HangingRefusal, AnAttachedTeleportWithoutADestinationLeavesNoTrace) {
  HrMatch m;
  ASSERT_NO_FATAL_FAILURE(m.hang_from_rope(kHrRopeCode));
  ASSERT_NO_FATAL_FAILURE(m.hold(testing::kTeleportWeaponCode));
  const match_testkit::EngineDigest before = match_testkit::engine_digest(m.engine());

  HrMobility h(m);
  // Looked up through the weapon in hand, so it is the Teleport only because hold() selected it
  // above.
  const weapons::ConfiguredWeapon& teleport =
      m.engine().configuration.weapons[m.engine().inventory.actor_controls[m.slot].selected_weapon];
  const auto result = mobility_tools::attached_teleport_producer(h.context, m.slot, teleport.mobility);
  ASSERT_FALSE(result.has_value());
  // No double refuses here; the error is the producer's own, raised because the slot's target is
  // blank.
  EXPECT_EQ(result.error().message(), mobility_tools::kAttachedTeleportTargetMissing);
  m.expect_unchanged(before);
  EXPECT_TRUE(h.journal.index.empty());
  // The use count sits in the helper's records, not the engine's, so the digest would miss a use
  // that stayed counted.
  EXPECT_EQ(h.mobility[m.slot].uses, 0);
}

}  // namespace
}  // namespace zk::runtime
