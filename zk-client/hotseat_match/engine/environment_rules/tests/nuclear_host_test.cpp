// The nuclear host: the bomb going off in mode 115 (mark, flag, water rise, effect sound), the other
// modes that only restart the idle provider, and the refusals that leave nothing changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "zk/engine/actor_modes.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/team_bars.h"
#include "zk/environment_rules/nuclear_host.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::environment_rules {
namespace {

using base::TextError;
using sim::MovementMode;

// The engine layers the idle provider restart asks: a one-entry idle pose, nothing else used.
class IdlePoseServices : public engine::ActorModeServices {
 public:
  // Echoes the sprite and phase it is asked for, so a lookup cannot fail.
  std::expected<sim::ProviderEntry, TextError> lookup_match_sprite(std::uint32_t sprite,
                                                                   std::int32_t phase) override {
    return sim::ProviderEntry{phase, sprite, 65536, 0, 4};
  }
  std::expected<engine::IdlePose, TextError> actor_idle_pose(const sim::MatchActorSlot&,
                                                             std::uint64_t) override {
    // Sprite 37 is the mark by which the tests recognise that the idle provider was restarted from
    // this pose.
    return engine::IdlePose{{sim::ProviderEntry{0, 37, 65536, 1, 4}}, true};
  }
  // This and the overrides after it succeed without touching the context or the actors, so
  // whatever changes in a test comes from the step itself.
  std::expected<void, TextError> release_terrain_binding(engine::ModeContext&, engine::ActorTable&,
                                                         std::uint64_t) override {
    return {};
  }
  std::expected<void, TextError> detach_held_actor(engine::ModeContext&, engine::ActorTable&,
                                                   std::uint64_t) override {
    return {};
  }
  std::expected<void, TextError> complete_attached_tool(engine::ModeContext&, engine::ActorTable&,
                                                        std::uint64_t, std::int32_t, std::int32_t) override {
    return {};
  }
  std::expected<std::uint32_t, TextError> admitted_strike_target(engine::ModeContext&,
                                                                 std::uint64_t) override {
    return 0u;
  }
  std::expected<void, TextError> register_strike_carrier(engine::ModeContext&, engine::ActorTable&,
                                                         std::uint64_t, std::int32_t, std::uint32_t,
                                                         std::uint32_t) override {
    return {};
  }
};

constexpr std::uint64_t kSlot = 9;  // team 2, member 2 (counted from 1)
// The low bits are not zero, so a mark that lost the fraction of x would be noticed.
constexpr std::int32_t kX = 300 * 65536 + 7;
// The actor stands at row 410 while the water is at 696, so a mark made with the actor's own y
// would not match.
constexpr std::int32_t kY = 410 * 65536;

// The actor table, the modes and the context point into this same object, so a Host must stay
// where it was built.
struct Host {
  std::unique_ptr<engine::SlotTable> slots = engine::new_slot_table();
  std::unique_ptr<engine::EngineInventory> inventory = std::make_unique<engine::EngineInventory>();
  engine::RequestJournal journal;
  engine::ActorTable actors;
  IdlePoseServices services;
  engine::ModeContext modes;
  std::vector<weapons::ConfiguredWeapon> weapons = std::vector<weapons::ConfiguredWeapon>(2);
  engine::Environment environment;
  // The words refer to the environment above rather than holding values of their own: what the
  // step writes through them is read back from `environment`. The environment must therefore be
  // declared first.
  engine::EnvironmentWords words = engine::environment_words(environment);
  std::uint32_t step_counter = 0;
  // Starts as pending, so that going off has something to clear.
  std::uint8_t pending = 1;
  std::uint8_t nuclear_flag = 0;
  NuclearMark mark{};
  NuclearHostContext context;

  Host() {
    actors.slots = slots.get();
    modes.services = &services;
    modes.inventory = inventory.get();
    modes.journal = &journal;
    slots->edit(kSlot) = sim::new_actor_slot(2, 2, 100, kX, kY);
    // The bomb sits at index 1 and another weapon at index 0, so index and id cannot be confused.
    weapons[0].id = 5;
    weapons[1].id = 47;
    inventory->actor_controls[kSlot].selection_present = 1;
    // The selection is an index into the weapon list, not an id: 1 leads to the weapon with id 47.
    inventory->actor_controls[kSlot].selected_weapon = 1;
    // Start and target are equal, so the water is at rest at row 696, the same level the context
    // gets below.
    environment.water_start = 696 * 65536;
    environment.water_target = 696 * 65536;
    context = NuclearHostContext{&modes,   &actors,       &journal, inventory.get(),         weapons, kSlot,
                                 &pending, &nuclear_flag, &mark,    {&words, &step_counter}, 696,     64};
  }
};

// Everything a step may change, for the no-trace checks.
struct Snapshot {
  // Held by value, so a later step cannot alter a snapshot already taken.
  sim::ActorSlotArray slots;
  engine::RequestJournal journal;
  engine::Environment environment;
  std::uint32_t step_counter;
  std::uint8_t pending;
  std::uint8_t nuclear_flag;
  NuclearMark mark;
  bool operator==(const Snapshot&) const = default;
};
// The inventory is not part of the snapshot, because the step only reads it; a test may change the
// selection and go on comparing with the same snapshot.
std::unique_ptr<Snapshot> snapshot(const Host& h) {
  return std::make_unique<Snapshot>(Snapshot{h.slots->slots(), h.journal, h.environment, h.step_counter,
                                             h.pending, h.nuclear_flag, h.mark});
}

TEST(StepNuclearHost, TheBombGoesOffInMode115) {
  Host h;
  ASSERT_TRUE(step_nuclear_host(h.context, MovementMode::kToolPose)) << "step";

  EXPECT_EQ((*h.slots)[kSlot].movement.mode, MovementMode::kToolPose);
  EXPECT_EQ(h.pending, 0);
  EXPECT_EQ(h.nuclear_flag, 1);
  // Both points of the mark are the same: the actor's x in 16.16 and the water level as a whole
  // row.
  EXPECT_EQ(h.mark, (NuclearMark{1, {kX, 696}, {kX, 696}}));
  EXPECT_EQ(h.environment.water_start, 696 * 65536);
  // The default rise of the Host is 64: 696 - 64 = 632.
  EXPECT_EQ(h.environment.water_target, 632 * 65536);
  EXPECT_EQ(h.environment.water_progress, 0);
  EXPECT_EQ(h.environment.water_coefficient, 10);
  EXPECT_EQ(h.environment.environmental_progress, 0);
  EXPECT_EQ(h.environment.environmental_value, 10);
  EXPECT_EQ(h.step_counter, 12u);
  ASSERT_FALSE(h.journal.index.empty());
  // The effect sound is queued last, so its entry must be the last one in the journal index.
  EXPECT_EQ(h.journal.index.back(), (engine::JournalIndexEntry{kSlot, 12, {2, 5, 3}}));
  // The sound was flushed out of the slot into the journal, so no request is left waiting there.
  EXPECT_EQ((*h.slots)[kSlot].request_count, 0u);
  EXPECT_FALSE(h.slots->marked());
}

TEST(StepNuclearHost, OtherModesOnlyRestartTheIdleProvider) {
  for (MovementMode mode : {MovementMode::kAiming, MovementMode::kToolFirstStage, MovementMode::kIdle}) {
    Host h;
    ASSERT_TRUE(step_nuclear_host(h.context, mode));
    EXPECT_EQ((*h.slots)[kSlot].movement.mode, mode);
    // Sprite 37 comes from the idle pose service, which shows that the restart really took place.
    EXPECT_EQ((*h.slots)[kSlot].movement.provider.current.sprite, 37u);
    // The bomb is still pending, so a later step in mode 115 can set it off.
    EXPECT_EQ(h.pending, 1);
    EXPECT_EQ(h.nuclear_flag, 0);
    EXPECT_EQ(h.mark, NuclearMark{});
    // -1 is the value the environment starts with; a started rise would have set it to 0.
    EXPECT_EQ(h.environment.water_progress, -1);
    EXPECT_EQ(h.step_counter, 0u);
    // Kind 12 is the entry that the effect sound leaves when the bomb goes off.
    for (const auto& entry : h.journal.index) EXPECT_NE(entry.kind, 12u);
  }
}

TEST(StepNuclearHost, AnotherRetainedWeaponIsRefusedWithoutATrace) {
  Host h;
  h.inventory->actor_controls[kSlot].selected_weapon = 0;  // the Grenade
  // When the selection is refused, the pending byte, the flag and the mark have already been
  // written, and the idle provider has been restarted. Equality with this snapshot therefore
  // proves that both the words and the transaction were taken back.
  const auto before = snapshot(h);
  const auto result = step_nuclear_host(h.context, MovementMode::kToolPose);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "The retained Nuclear action lost its checked physical selection.");
  EXPECT_TRUE(*snapshot(h) == *before);
  EXPECT_FALSE(h.slots->marked());

  // A selection beyond the weapon list retains nothing.
  h.inventory->actor_controls[kSlot].selected_weapon = 2;
  EXPECT_EQ(step_nuclear_host(h.context, MovementMode::kToolPose).error().message(),
            "The retained Nuclear action lost its checked physical selection.");
  EXPECT_TRUE(*snapshot(h) == *before);
}

TEST(StepNuclearHost, AVacantOrOutsideSlotIsTheSlotError) {
  // Slot 3 is inside the table but vacant, since the Host fills slot 9 alone; slot 48 is outside
  // it.
  for (std::uint64_t slot : {std::uint64_t{3}, std::uint64_t{48}}) {
    Host h;
    h.context.slot = slot;
    const auto before = snapshot(h);
    const auto result = step_nuclear_host(h.context, MovementMode::kToolPose);
    ASSERT_FALSE(result) << slot;
    // Both cases must give the same text, the slot error passed through session_text.
    EXPECT_EQ(result.error(), engine::session_text(engine::actor_slot_error()));
    EXPECT_TRUE(*snapshot(h) == *before);
  }
}

TEST(StepNuclearHost, AJournalRefusalTakesBackTheWholeStep) {
  // A poisoned journal refuses what the step would commit; the refusal keeps nothing.
  Host h;
  // Set before the snapshot, because the journal is compared as well.
  h.journal.poisoned = true;
  const auto before = snapshot(h);
  ASSERT_FALSE(step_nuclear_host(h.context, MovementMode::kToolPose));
  EXPECT_TRUE(*snapshot(h) == *before);
}

TEST(StepNuclearHost, ARefusedEffectSoundTakesBackTheBombGoingOff) {
  // The journal has room for everything the step commits before the effect sound, and no more: the
  // flag, the mark and the rise are set by then and must be put back.
  std::size_t added = 0;
  {
    // A first run on its own Host counts the index entries that a full step adds.
    Host trial;
    ASSERT_TRUE(step_nuclear_host(trial.context, MovementMode::kToolPose));
    added = trial.journal.index.size();
  }
  // Keeps the subtraction below from wrapping around when nothing was added.
  ASSERT_GE(added, 1u);
  Host h;
  // Leaves room for all entries but the last. If a step adds 3, the index is filled up to two
  // below the limit, so the first two fit and the sound is the one refused.
  h.journal.index.resize(engine::kJournalIndexLimit - (added - 1));
  const auto before = snapshot(h);
  const auto result = step_nuclear_host(h.context, MovementMode::kToolPose);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(),
            engine::session_text(engine::MovementSessionError::invalid("match committed request budget")))
      << result.error().message();
  EXPECT_TRUE(*snapshot(h) == *before);
  // Running out of room is an ordinary refusal; the journal must remain usable.
  EXPECT_FALSE(h.journal.poisoned);
}

TEST(StartNuclearWaterRise, TheTargetNeverGoesAboveTheTop) {
  const struct {
    std::int32_t level;
    std::int32_t rise;
    std::int32_t target;
  } cases[] = {{696, 64, 632}, {64, 64, 0}, {40, 64, 0}, {0, 64, 0}, {500, 0, 500}};
  for (const auto& c : cases) {
    engine::Environment environment;
    engine::EnvironmentWords words = engine::environment_words(environment);
    std::uint32_t counter = 0;
    start_nuclear_water_rise(WaterRise{&words, &counter}, c.level, c.rise);
    EXPECT_EQ(environment.water_start, c.level * 65536) << c.level;
    EXPECT_EQ(environment.water_target, c.target * 65536) << c.level << " " << c.rise;
    EXPECT_EQ(counter, kNuclearRiseStepCounter);
  }
}

TEST(StepNuclearHost, ARiseAboveTheWaterLevelEndsAtTheTop) {
  Host h;
  // The rise of 64 is larger than this level, so the target would be row -24 without the lower
  // bound.
  h.context.water_level = 40;
  ASSERT_TRUE(step_nuclear_host(h.context, MovementMode::kToolPose));
  EXPECT_EQ(h.environment.water_start, 40 * 65536);
  EXPECT_EQ(h.environment.water_target, 0);
  // The mark uses the starting level of 40, not the row where the water will end.
  EXPECT_EQ(h.mark, (NuclearMark{1, {kX, 40}, {kX, 40}}));
}

TEST(ActorSlotPosition, PacksXAndYOrGivesTheSlotError) {
  Host h;
  const auto packed = actor_slot_position(h.context);
  ASSERT_TRUE(packed);
  EXPECT_EQ(*packed, std::uint64_t{static_cast<std::uint32_t>(kX)} |
                         (std::uint64_t{static_cast<std::uint32_t>(kY)} << 32));
  // Past the end of the table, while slot 0 below is inside but vacant; both give the same error.
  h.context.slot = 48;
  EXPECT_EQ(actor_slot_position(h.context).error(), engine::actor_slot_error());
  h.context.slot = 0;
  EXPECT_EQ(actor_slot_position(h.context).error(), engine::actor_slot_error());
}

TEST(StepNuclearHost, RaisesTheWaterOfAPreparedMatch) {
  match_testkit::PreparedMatchRecipe recipe = match_testkit::even_recipe(2, 2);
  recipe.starting_inventory[47] = 1;
  auto prepared = match_testkit::build_prepared_match(recipe);
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  auto engine = engine::build_match_engine(std::move(*prepared));
  const auto& weapons = engine->configuration.weapons;
  // The position of the bomb in a real configuration is not fixed, so it is looked up by id.
  const auto nuclear =
      std::ranges::find_if(weapons, [](const weapons::ConfiguredWeapon& w) { return w.id == 47; });
  ASSERT_NE(nuclear, weapons.end());

  // kActorSlots stands for "none found"; the loop ends at the first occupied slot.
  std::uint64_t slot = sim::kActorSlots;
  for (std::uint64_t n = 0; n < sim::kActorSlots && slot == sim::kActorSlots; ++n) {
    if (engine->actors[n].occupied()) slot = n;
  }
  ASSERT_LT(slot, sim::kActorSlots);
  // The distance from the start of the list is the index that the step compares with the list's
  // size.
  engine->inventory.actor_controls[slot].selected_weapon =
      static_cast<std::uint32_t>(nuclear - weapons.begin());

  engine::RequestJournal journal;
  engine::ActorTable actors;
  // The step works on the engine's own slots, while the journal and the words around them are
  // local.
  actors.slots = &engine->actors;
  IdlePoseServices services;
  engine::ModeContext modes{&services, &engine->inventory, &journal};
  engine::EnvironmentWords words = engine::environment_words(engine->environment);
  std::uint8_t pending = 1;
  std::uint8_t flag = 0;
  NuclearMark mark{};
  // A whole row, as the context expects; the step scales it to 16.16 itself.
  const std::int32_t level = engine->trailer.entry_context.world_height;
  // The engine's hud_wait_code serves as the step counter and the configured nuclear mode as the
  // rise amount, which the target below expects to be 64.
  NuclearHostContext context{&modes,   &actors,
                             &journal, &engine->inventory,
                             weapons,  slot,
                             &pending, &flag,
                             &mark,    {&words, &engine->settlement.hud_wait_code},
                             level,    engine->configuration.nuclear.mode};
  ASSERT_TRUE(step_nuclear_host(context, MovementMode::kToolPose));

  EXPECT_EQ(engine->actors[slot].movement.mode, MovementMode::kToolPose);
  EXPECT_EQ(
      mark,
      (NuclearMark{1, {engine->actors[slot].movement.x, level}, {engine->actors[slot].movement.x, level}}));
  EXPECT_EQ(engine->environment.water_start, level * 65536);
  // Uses the same lower bound as the step, since the level depends on the prepared match.
  EXPECT_EQ(engine->environment.water_target, std::max(level - 64, 0) * 65536);
  EXPECT_EQ(engine->settlement.hud_wait_code, 12u);
  EXPECT_EQ(journal.index.back().kind, 12u);
  EXPECT_EQ(journal.index.back().data[1], 5u);
  EXPECT_FALSE(engine->actors.marked());
}

}  // namespace
}  // namespace zk::environment_rules
