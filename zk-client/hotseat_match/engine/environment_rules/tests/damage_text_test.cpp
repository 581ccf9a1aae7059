// Damage texts: the slot they take, the fields they are written with, the journal event that
// announces them, and the refusals that leave the table as it was.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "zk/engine/kind_step.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/observation.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/task_tree.h"
#include "zk/environment_rules/damage_text.h"
#include "zk/environment_rules/engine_scene_tasks.h"
#include "zk/match_testkit/prepared_match_builder.h"

namespace zk::environment_rules {
namespace {

// Reads up to the first zero byte, or the whole array if there is none.
std::string text_of(const SceneTask& task) {
  std::string s;
  for (std::uint8_t b : task.text) {
    if (b == 0) break;
    s.push_back(static_cast<char>(b));
  }
  return s;
}

TEST(SpawnDamageText, FillsTheFirstFreeSlotAndJournalsItsIndexAndOrder) {
  SceneTaskTable table;
  table.next_order = 40;
  // Setting the kind alone makes slot 0 count as taken, so the new text has to land in slot 1.
  table.tasks[0].kind = kSceneTaskDamageText;  // busy
  engine::RequestJournal journal;
  ASSERT_TRUE(spawn_damage_text_task(table, 0x1234'5678'9ABC'DEF0u, 47, 3, -9, journal));

  const SceneTask& task = table.tasks[1];
  EXPECT_EQ(task.kind, kSceneTaskDamageText);
  // The style is the team plus 8, here 3 + 8.
  EXPECT_EQ(task.style, 11);
  EXPECT_EQ(task.value, -9);
  EXPECT_EQ(text_of(task), "47");
  // The bytes behind the two digits must be zero, or text_of and other readers would run on past
  // the amount.
  for (std::size_t i = 2; i < kDamageTextBytes; ++i) EXPECT_EQ(task.text[i], 0) << i;
  EXPECT_EQ(task.order, 40u);
  EXPECT_EQ(task.anchor, 0x1234'5678'9ABC'DEF0u);
  EXPECT_EQ(task.words, (std::array<std::int64_t, 3>{0, 78'643, 0}));
  // The task took order 40 and the counter moved on by one.
  EXPECT_EQ(table.next_order, 41u);

  ASSERT_EQ(journal.task_events.size(), 1u);
  const engine::TaskEvent& event = journal.task_events[0];
  EXPECT_EQ(event.kind, engine::kTaskSceneAttached);
  // The event carries both the order and the flat slot index, which differ here (40 and 1), so
  // swapping them would show.
  EXPECT_EQ(engine::task_event_value(event), 40u);
  EXPECT_EQ(engine::task_event_scene_task(event), 1);
}

TEST(SpawnDamageText, WritesEveryDigitOfTheAmount) {
  const struct {
    std::uint32_t amount;
    // Zero must still give one digit, and the largest 32-bit amount needs ten.
    const char* text;
  } cases[] = {{0, "0"}, {5, "5"}, {100, "100"}, {std::numeric_limits<std::uint32_t>::max(), "4294967295"}};
  for (const auto& c : cases) {
    SceneTaskTable table;
    engine::RequestJournal journal;
    ASSERT_TRUE(spawn_damage_text_task(table, 0, c.amount, 1, 0, journal));
    EXPECT_EQ(text_of(table.tasks[0]), c.text);
  }
}

TEST(SpawnDamageText, TeamsOutsideOneToSixHaveNoFont) {
  // 0 and 7 are the direct neighbours of the accepted range, 255 a value far outside it.
  for (std::uint32_t team : {0u, 7u, 255u}) {
    SceneTaskTable table;
    table.next_order = 3;
    // The comparison with this copy covers next_order as well, so a refused text may not use up an
    // order.
    const SceneTaskTable before = table;
    engine::RequestJournal journal;
    const auto result = spawn_damage_text_task(table, 0, 10, team, 0, journal);
    ASSERT_FALSE(result) << team;
    EXPECT_EQ(result.error().message(), "The removed damage text has no checked team font.");
    EXPECT_EQ(table, before);
    EXPECT_TRUE(journal.task_events.empty());
  }
  for (std::uint32_t team : {1u, 6u}) {
    SceneTaskTable table;
    engine::RequestJournal journal;
    ASSERT_TRUE(spawn_damage_text_task(table, 0, 10, team, 0, journal)) << team;
    // Both ends of the range are accepted: team 1 gives style 9 and team 6 gives style 14.
    EXPECT_EQ(table.tasks[0].style, team + 8);
  }
}

TEST(SpawnDamageText, AFullTableDropsTheTextSilently) {
  SceneTaskTable table;
  for (SceneTask& task : table.tasks) task.kind = kSceneTaskDamageText;
  table.next_order = 500;
  const SceneTaskTable before = table;
  engine::RequestJournal journal;
  // A full table counts as success: the caller gets no error, but no order is used and no event is
  // written.
  ASSERT_TRUE(spawn_damage_text_task(table, 0, 10, 2, 0, journal));
  EXPECT_EQ(table, before);
  EXPECT_EQ(table.next_order, 500u);
  EXPECT_TRUE(journal.task_events.empty());
}

TEST(SpawnDamageText, AnExhaustedOrderIsRefusedBeforeTheJournal) {
  SceneTaskTable table;
  // No order can follow the largest value; the counter would wrap to 0. The table is otherwise
  // empty, so the refusal cannot come from a lack of slots.
  table.next_order = std::numeric_limits<std::uint64_t>::max();
  const SceneTaskTable before = table;
  engine::RequestJournal journal;
  const auto result = spawn_damage_text_task(table, 0, 10, 2, 0, journal);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "Scene child order exhausted.");
  EXPECT_EQ(result.error().message(), engine::kSceneChildOrderText);
  EXPECT_EQ(table, before);
  EXPECT_TRUE(journal.task_events.empty());
}

TEST(SpawnDamageText, AJournalRefusalIsReturnedAndTheTableKept) {
  SceneTaskTable table;
  table.next_order = 8;
  const SceneTaskTable before = table;
  engine::RequestJournal journal;
  // A poisoned journal takes no event. The slot and the order must then stay unused, or the table
  // would hold a text that was never announced.
  journal.poisoned = true;
  const auto result = spawn_damage_text_task(table, 0, 10, 2, 0, journal);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "The match task event budget is exhausted.");
  EXPECT_EQ(table, before);
}

TEST(ConstructDamageText, AnchorsAtThePositionWithTheRankAsValue) {
  SceneTaskTable table;
  engine::RequestJournal journal;
  // A negative x shows that its sign does not leak into the y half: -3 * 65536 is 0xFFFD'0000 in
  // the low word, and 200 * 65536 + 5 is 0x00C8'0005 in the high word.
  const std::int32_t x = -3 * 65536;
  const std::int32_t y = 200 * 65536 + 5;
  ASSERT_TRUE(construct_damage_text_task(table, journal, x, y, 25, 4, 17));
  const SceneTask& task = table.tasks[0];
  EXPECT_EQ(task.anchor, damage_text_anchor(x, y));
  EXPECT_EQ(task.anchor, 0x00C8'0005'FFFD'0000u);
  EXPECT_EQ(task.value, 17);
  EXPECT_EQ(task.style, 12);
  EXPECT_EQ(text_of(task), "25");
}

TEST(EngineSceneTasks, JournaledTextsMatchTheEngineRecordsTheDrawChecksRead) {
  auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(2, 2));
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  auto engine = engine::build_match_engine(std::move(*prepared));
  // A fresh engine passes, so the failure further down comes from the announced texts.
  ASSERT_TRUE(engine::collect_observed_events(*engine));

  SceneTaskTable table;
  // The two texts take orders 900 and 901, which leaves 902 as the next one.
  table.next_order = 900;
  engine::RequestJournal journal;
  ASSERT_TRUE(construct_damage_text_task(table, journal, 0, 0, 30, 1, 2));
  ASSERT_TRUE(construct_damage_text_task(table, journal, 0, 0, 12, 2, 5));
  // Feeds only the events to the draw tasks; the environment still has its old slot records at
  // this point.
  ASSERT_TRUE(engine::apply_scene_task_records(engine->draw_tasks, journal.task_events));

  // Announced but not stored: the draw checks find no live slot behind the texts.
  EXPECT_FALSE(engine::collect_observed_events(*engine));
  store_engine_scene_tasks(table, engine->environment);
  const auto observed = engine::collect_observed_events(*engine);
  ASSERT_TRUE(observed) << observed.error().message();
  EXPECT_EQ(engine->environment.scene_tasks_next_order, 902u);
  // Flat slot 1 is entry [0][1], with its order in both order fields.
  EXPECT_EQ(engine->environment.scene_tasks[0][1], (engine::SceneTaskEntry{kSceneTaskDamageText, 901, 901}));
  EXPECT_EQ(engine->environment.scene_tasks[15][5], engine::SceneTaskEntry{});

  // The tick record has its own overload and must receive the same slots and counter as the
  // environment.
  engine::TickSceneTasks tick;
  store_engine_scene_tasks(table, tick);
  EXPECT_EQ(tick.scene_tasks, engine->environment.scene_tasks);
  EXPECT_EQ(tick.next_order, 902u);
}

}  // namespace
}  // namespace zk::environment_rules
