// The obstacle table: the other actors' rows in slot order, the caller's rows after them, the
// vacant rows, and the 160-row limit.
#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "zk/engine/obstacle_table.h"

namespace zk::engine {
namespace {

constexpr ObstacleContext kContext{{1, 2, 3, 4, 5, 6, 7}, 99};

sim::ActorSlotArray vacant_slots() {
  sim::ActorSlotArray slots;
  slots.fill(sim::vacant_actor_slot());
  return slots;
}

TEST(EngineObstacleTable, OtherActorsInSlotOrderThenTheExtraRows) {
  sim::ActorSlotArray slots = vacant_slots();
  slots[2] = sim::new_actor_slot(1, 3, 100, 10 << 16, 20 << 16);
  slots[5] = sim::new_actor_slot(1, 6, 100, 30 << 16, 40 << 16);
  slots[9] = sim::new_actor_slot(2, 2, 100, 50 << 16, 60 << 16);
  slots[5].movement.vx = -7;
  slots[5].movement.vy = 8;
  slots[5].movement.mode = sim::MovementMode::kFalling;
  slots[5].movement.context_flag = 4;
  slots[5].movement.category = 300;
  ObstacleEntry crate;
  crate.kind = 20;
  crate.x = 123;

  const auto table = build_obstacle_table(kContext, slots, true, 9, std::span(&crate, 1));
  ASSERT_TRUE(table.has_value());
  ASSERT_EQ(table->count, 3u);
  EXPECT_EQ(table->rows[0].slot, 2u);
  EXPECT_EQ(table->rows[0].kind, kObstacleActor);
  const ObstacleEntry& row = table->rows[1];
  EXPECT_EQ(row.slot, 5u);
  EXPECT_EQ(row.context, kContext.view);
  EXPECT_EQ(row.x, 30 << 16);
  EXPECT_EQ(row.y, 40 << 16);
  EXPECT_EQ(row.velocity, (std::array<std::int32_t, 2>{-7, 8}));
  EXPECT_EQ(row.shared_word, 99u);
  EXPECT_EQ(row.mode, 123u);
  EXPECT_EQ(row.contact, 1);
  EXPECT_EQ(row.zero, 0);
  EXPECT_EQ(row.category, 255);  // clamped
  EXPECT_EQ(table->rows[2], crate);
  // The unused rows are vacant and carry the context view.
  EXPECT_EQ(table->rows[3].kind, kObstacleVacant);
  EXPECT_EQ(table->rows[3].slot, 0u);
  EXPECT_EQ(table->rows[159].context, kContext.view);
}

TEST(EngineObstacleTable, TheMovingSlotIsKeptWithoutExclude) {
  sim::ActorSlotArray slots = vacant_slots();
  slots[4] = sim::new_actor_slot(1, 5, 100, 0, 0);
  EXPECT_EQ(build_obstacle_table(kContext, slots, false, 4, {})->count, 1u);
  EXPECT_EQ(build_obstacle_table(kContext, slots, true, 4, {})->count, 0u);
}

TEST(EngineObstacleTable, MoreThan160RowsAreRefused) {
  sim::ActorSlotArray slots;
  for (std::size_t n = 0; n < slots.size(); ++n)
    slots[n] = sim::new_actor_slot(static_cast<std::uint32_t>(n / 8 + 1),
                                   static_cast<std::uint32_t>(n % 8 + 1), 100, 0, 0);
  std::vector<ObstacleEntry> extra(kObstacleRows - slots.size());
  const auto full = build_obstacle_table(kContext, slots, false, 0, extra);
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->count, kObstacleRows);
  // Excluding the mover leaves room for one more.
  extra.push_back({});
  EXPECT_TRUE(build_obstacle_table(kContext, slots, true, 0, extra).has_value());
  const auto over = build_obstacle_table(kContext, slots, false, 0, extra);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error(), MovementSessionError::invalid("registry obstacles"));
  EXPECT_EQ(over.error().message(), "movement session: invalid registry obstacles");
}

// One table handed back build after build ends each build as a fresh table would: with fewer rows
// than the last, with another context, and after a refused build.
TEST(EngineObstacleTable, AReusedTableEqualsAFreshOne) {
  sim::ActorSlotArray slots = vacant_slots();
  for (std::size_t n = 0; n < 6; ++n)
    slots[n] = sim::new_actor_slot(1, static_cast<std::uint32_t>(n + 1), 100, 0, 0);
  const std::vector<ObstacleEntry> many(kObstacleRows - 6);
  ObstacleEntry crate;
  crate.kind = 14;
  crate.x = 5 << 16;
  const std::vector<ObstacleEntry> one{crate};
  constexpr ObstacleContext kOther{{7, 6, 5, 4, 3, 2, 1}, 1};
  struct Build {
    ObstacleContext context;
    bool exclude;
    std::uint64_t moving;
    const std::vector<ObstacleEntry>* extra;
  };
  std::vector<ObstacleEntry> over = many;
  over.push_back(crate);
  const Build builds[] = {{kContext, true, 2, &one},  {kContext, false, 0, &many},
                          {kContext, true, 1, &one},  {kOther, true, 3, &one},
                          {kOther, false, 0, &over},  {kOther, true, 0, &one},
                          {kContext, true, 0, &over}, {ObstacleContext{}, true, 4, &one}};
  ObstacleTable reused;
  for (const Build& b : builds) {
    const auto fresh = build_obstacle_table(b.context, slots, b.exclude, b.moving, *b.extra);
    const auto built = build_obstacle_table_into(reused, b.context, slots, b.exclude, b.moving, *b.extra);
    ASSERT_EQ(fresh.has_value(), built.has_value());
    if (fresh) {
      EXPECT_EQ(reused, *fresh);
    }
  }
}

// One table handed back through a run of builds, each after a change to the slots or the extra
// rows, as the engine builds one for every actor in turn: it ends every build as a fresh table
// would, and a row keeps its stamp exactly while it keeps its words.
TEST(EngineObstacleTable, AReusedTableFollowsEveryChangeOfItsSlots) {
  sim::ActorSlotArray slots = vacant_slots();
  for (std::size_t n = 0; n < 18; ++n) {
    slots[n * 2] =
        sim::new_actor_slot(static_cast<std::uint32_t>(n / 6 + 1), static_cast<std::uint32_t>(n % 6 + 1), 100,
                            static_cast<std::int32_t>(n * 40) << 16, 300 << 16);
  }
  std::vector<ObstacleEntry> extra;
  static constexpr ObstacleContext kOther{{7, 6, 5, 4, 3, 2, 1}, 1};
  ObstacleContext context = kContext;

  using Change = void (*)(sim::ActorSlotArray&, std::vector<ObstacleEntry>&, ObstacleContext&);
  struct Step {
    const char* what;
    std::uint64_t moving;
    Change change;
  };
  const auto none = [](sim::ActorSlotArray&, std::vector<ObstacleEntry>&, ObstacleContext&) {};
  const Step steps[] = {
      {"first build", 0, none},
      {"next mover", 2, none},
      {"a walk", 4, [](auto& s, auto&, auto&) { s[6].movement.x += 1 << 16; }},
      {"a fall", 6,
       [](auto& s, auto&, auto&) {
         s[8].movement.vy = 3 << 16;
         s[8].movement.y += 2;
       }},
      {"a mode", 8, [](auto& s, auto&, auto&) { s[0].movement.mode = sim::MovementMode::kFalling; }},
      {"a contact word", 8, [](auto& s, auto&, auto&) { s[10].movement.context_flag = 2; }},
      {"another contact word", 8, [](auto& s, auto&, auto&) { s[10].movement.context_flag = 3; }},
      {"a category", 10, [](auto& s, auto&, auto&) { s[12].movement.category = 400; }},
      {"team and member", 12,
       [](auto& s, auto&, auto&) {
         s[14].movement.team = 9;
         s[14].movement.member = 8;
         s[14].movement.entry_word = 7;
       }},
      {"a word the row does not show", 12, [](auto& s, auto&, auto&) { s[16].movement.entry_value = 5; }},
      {"a vacated slot", 14, [](auto& s, auto&, auto&) { s[4] = sim::vacant_actor_slot(); }},
      {"a new slot", 16, [](auto& s, auto&, auto&) { s[5] = sim::new_actor_slot(1, 7, 100, 1, 2); }},
      {"a last slot", 16, [](auto& s, auto&, auto&) { s[47] = sim::new_actor_slot(3, 8, 100, 3, 4); }},
      {"a world entry", 18,
       [](auto&, auto& e, auto&) {
         e.push_back(ObstacleEntry{.kind = 14, .slot = 3, .x = 5 << 16, .contact = 1});
       }},
      {"a second world entry", 20,
       [](auto&, auto& e, auto&) { e.push_back(ObstacleEntry{.kind = 23, .slot = 1, .contact = 1}); }},
      {"a moved world entry", 22, [](auto&, auto& e, auto&) { e[0].x += 1 << 16; }},
      {"a new slot before the world entries", 22,
       [](auto& s, auto&, auto&) { s[45] = sim::new_actor_slot(3, 7, 100, 5, 6); }},
      {"a world entry gone", 24, [](auto&, auto& e, auto&) { e.erase(e.begin()); }},
      {"another context", 26, [](auto&, auto&, auto& c) { c = kOther; }},
      {"another shared word", 26, [](auto&, auto&, auto& c) { c.shared_word = 2; }},
      {"the mover vacated", 28, [](auto& s, auto&, auto&) { s[28] = sim::vacant_actor_slot(); }},
      {"no mover", 60, none},
      {"every slot vacated", 0, [](auto& s, auto&, auto&) { s = vacant_slots(); }},
      {"slots again", 0,
       [](auto& s, auto&, auto&) {
         s[1] = sim::new_actor_slot(1, 1, 100, 10, 20);
         s[3] = sim::new_actor_slot(1, 2, 100, 30, 40);
       }},
  };
  ObstacleTable reused;
  ObstacleTable last;
  for (const Step& step : steps) {
    step.change(slots, extra, context);
    const auto fresh = build_obstacle_table(context, slots, true, step.moving, extra);
    ASSERT_TRUE(fresh.has_value()) << step.what;
    ASSERT_TRUE(build_obstacle_table_into(reused, context, slots, true, step.moving, extra).has_value());
    EXPECT_EQ(reused, *fresh) << step.what;
    EXPECT_EQ(reused.rows, fresh->rows) << step.what;
    for (std::size_t i = 0; i < reused.count; ++i) {
      EXPECT_NE(reused.stamps[i], 0u) << step.what << " row " << i;
      if (reused.stamps[i] == last.stamps[i]) {
        EXPECT_EQ(reused.rows[i], last.rows[i]) << step.what << " row " << i;
      }
    }
    last = reused;
  }
}

// A build leaves the rows whose slots did not change as they stand: between two movers' builds
// only the row that changed hands is written again, and after a walk only the walker's.
TEST(EngineObstacleTable, OnlyTheRowsThatChangedAreWrittenAgain) {
  sim::ActorSlotArray slots = vacant_slots();
  for (std::size_t n = 0; n < 6; ++n)
    slots[n] =
        sim::new_actor_slot(1, static_cast<std::uint32_t>(n + 1), 100, static_cast<std::int32_t>(n), 0);
  ObstacleTable table;
  ASSERT_TRUE(build_obstacle_table_into(table, kContext, slots, true, 0, {}).has_value());
  const ObstacleTable first = table;
  // Slot 1's row gives its place (row 0) to slot 0's row.
  ASSERT_TRUE(build_obstacle_table_into(table, kContext, slots, true, 1, {}).has_value());
  EXPECT_NE(table.stamps[0], first.stamps[0]);
  for (std::size_t i = 1; i < 5; ++i) EXPECT_EQ(table.stamps[i], first.stamps[i]) << i;
  const ObstacleTable second = table;
  slots[3].movement.x += 1 << 16;
  ASSERT_TRUE(build_obstacle_table_into(table, kContext, slots, true, 1, {}).has_value());
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(table.stamps[i] != second.stamps[i], i == 2) << i;
  EXPECT_EQ(table.rows[2].x, (1 << 16) + 3);
  // A refused build keeps nothing for the next one, which then writes every row.
  const std::vector<ObstacleEntry> many(kObstacleRows);
  const ObstacleTable third = table;
  ASSERT_FALSE(build_obstacle_table_into(table, kContext, slots, true, 1, many).has_value());
  ASSERT_TRUE(build_obstacle_table_into(table, kContext, slots, true, 1, {}).has_value());
  EXPECT_EQ(table, third);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_NE(table.stamps[i], third.stamps[i]) << i;
}

// Slots past the engine's 48 take rows as well, the mover among them left out, and enough of them
// fill the table; a reused table follows them as a fresh one does.
TEST(EngineObstacleTable, SlotsPastTheSlotBlockTakeRowsToo) {
  std::vector<sim::MatchActorSlot> slots(kObstacleRows + 10);
  for (std::size_t n = 0; n < slots.size(); ++n) {
    slots[n] = sim::new_actor_slot(1, 1, 100, static_cast<std::int32_t>(n) << 16, 0);
  }
  ObstacleTable reused;
  const auto over = build_obstacle_table_into(reused, kContext, slots, true, 55, {});
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error(), MovementSessionError::invalid("registry obstacles"));
  for (const std::size_t moving : {std::size_t{55}, std::size_t{3}, std::size_t{59}}) {
    const std::span<const sim::MatchActorSlot> sixty(slots.data(), 60);
    const auto fresh = build_obstacle_table(kContext, sixty, true, moving, {});
    ASSERT_TRUE(fresh.has_value());
    ASSERT_TRUE(build_obstacle_table_into(reused, kContext, sixty, true, moving, {}).has_value());
    EXPECT_EQ(reused, *fresh) << moving;
    ASSERT_EQ(fresh->count, 59u);
    for (std::size_t i = 0; i < 59; ++i) EXPECT_EQ(fresh->rows[i].slot, i < moving ? i : i + 1) << moving;
  }
}

// The row check refuses exactly the tables the build refuses, and with its error: at the limit,
// one past it, with and without the mover's own row, and with the mover's slot vacant.
TEST(EngineObstacleTable, TheRowCheckRefusesWhatTheBuildRefuses) {
  sim::ActorSlotArray slots = vacant_slots();
  for (std::size_t n = 0; n < 20; ++n) {
    slots[n] = sim::new_actor_slot(static_cast<std::uint32_t>(n / 8 + 1),
                                   static_cast<std::uint32_t>(n % 8 + 1), 100, 0, 0);
  }
  struct Case {
    bool exclude;
    std::uint64_t moving;
    std::size_t extra;
  };
  const Case cases[] = {{false, 0, kObstacleRows - 20},
                        {false, 0, kObstacleRows - 19},
                        {true, 0, kObstacleRows - 19},
                        {true, 0, kObstacleRows - 18},
                        {true, 30, kObstacleRows - 20},
                        {true, 30, kObstacleRows - 19},
                        {false, 0, 0},
                        {true, 5, 3}};
  const auto expect_agreement = [&slots](std::span<const Case> table) {
    for (const Case& c : table) {
      const std::vector<ObstacleEntry> extra(c.extra);
      const auto built = build_obstacle_table(kContext, slots, c.exclude, c.moving, extra);
      const auto checked = check_obstacle_rows(slots, c.exclude, c.moving, c.extra);
      ASSERT_EQ(built.has_value(), checked.has_value()) << c.exclude << " " << c.moving << " " << c.extra;
      if (!built) {
        EXPECT_EQ(checked.error(), built.error());
      }
    }
  };
  expect_agreement(cases);
  EXPECT_FALSE(check_obstacle_rows(slots, false, 0, kObstacleRows - 19).has_value());
  EXPECT_TRUE(check_obstacle_rows(slots, true, 0, kObstacleRows - 19).has_value());

  // With every slot occupied: the extra rows that fit beside all 48 actor rows without counting
  // them, one more that fits only without the mover's row, and one more that never fits.
  for (std::size_t n = 20; n < sim::kActorSlots; ++n) {
    slots[n] = sim::new_actor_slot(static_cast<std::uint32_t>(n / 8 + 1),
                                   static_cast<std::uint32_t>(n % 8 + 1), 100, 0, 0);
  }
  const Case full[] = {
      {false, 0, kObstacleRows - sim::kActorSlots},     {true, 7, kObstacleRows - sim::kActorSlots},
      {false, 0, kObstacleRows - sim::kActorSlots + 1}, {true, 7, kObstacleRows - sim::kActorSlots + 1},
      {true, 7, kObstacleRows - sim::kActorSlots + 2},  {false, 0, kObstacleRows + 1}};
  expect_agreement(full);
  EXPECT_TRUE(check_obstacle_rows(slots, false, 0, kObstacleRows - sim::kActorSlots).has_value());
  EXPECT_FALSE(check_obstacle_rows(slots, false, 0, kObstacleRows - sim::kActorSlots + 1).has_value());
}

}  // namespace
}  // namespace zk::engine
