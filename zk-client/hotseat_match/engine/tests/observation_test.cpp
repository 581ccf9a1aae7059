// The read-only views of a built match: the observed entry list and its owner checks, the
// pre-action banner's team, the match status and the live-object test.
#include "zk/engine/observation.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "zk/engine/common_children.h"
#include "zk/engine/kind_step.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/settlement_steps.h"
#include "zk/engine/task_tree.h"
#include "zk/match_testkit/prepared_match_builder.h"

namespace zk::engine {
namespace {

using match_testkit::build_prepared_match;
using match_testkit::even_recipe;

// Each engine in these tests is a match of two teams of two. Teams take eight slots each, so team
// 2's member 2 sits in slot (2 - 1) * 8 + (2 - 1) = 9. A failed build is recorded with EXPECT
// because ASSERT can only return from a void function.
std::unique_ptr<MatchEngine> two_team_engine() {
  auto match = build_prepared_match(even_recipe(2, 2));
  EXPECT_TRUE(match.has_value()) << match.error();
  return build_match_engine(std::move(*match));
}

// Reduces the list to its tags in list order, so one comparison fixes both which entries exist and
// where they stand. In the lists below, 0 follows the root and world entries, 1 opens a team, 2
// ends the list, 3 is a body and 4 is a scene task.
std::vector<std::uint16_t> tags(const std::vector<ObservedEntry>& entries) {
  std::vector<std::uint16_t> t;
  for (const ObservedEntry& e : entries) t.push_back(e.tag);
  return t;
}

// One message answers each ownership disagreement, be it over a scene task, a world object, an
// actor or a grave, so the tests change one thing at a time to single out the check.
constexpr const char* kMismatch = "The normal draw task no longer matches its committed owner.";

TEST(CollectObservedEvents, TwoTeamsWithAnEmptyTreeGiveFourEntries) {
  auto engine = two_team_engine();
  // With the built bodies gone, what remains is the fixed frame: 0, one 1 for each configured
  // team, then 2.
  engine->draw_tasks = TaskTree{};
  const auto entries = collect_observed_events(*engine).value();
  EXPECT_EQ(tags(entries), (std::vector<std::uint16_t>{0, 1, 1, 2}));
  EXPECT_EQ(entries[1].team, 1u);
  EXPECT_EQ(entries[2].team, 2u);
}

TEST(CollectObservedEvents, ListsTheBuiltTreeInDrawingOrder) {
  auto engine = two_team_engine();
  const auto entries = collect_observed_events(*engine).value();
  std::vector<std::uint16_t> expected;
  // A root record's tag appears three higher in the list, so a scene task record with tag 1 is
  // listed as 4. World and team bodies have no such tag and are listed as plain 3.
  for (std::size_t i = 0; i < engine->draw_tasks.root.size(); ++i)
    expected.push_back(engine->draw_tasks.root[i].tag + 3);
  for (std::size_t i = 0; i < engine->draw_tasks.world.size(); ++i) expected.push_back(3);
  expected.push_back(0);
  for (std::size_t k = 0; k < 2; ++k) {
    expected.push_back(1);
    for (std::size_t i = 0; i < engine->draw_tasks.teams[k].size(); ++i) expected.push_back(3);
  }
  expected.push_back(2);
  EXPECT_EQ(tags(entries), expected);
  // The tumbets hang under their teams.
  std::size_t actors = 0;
  for (const ObservedEntry& e : entries) actors += e.tag == 3 && e.body.kind() == 0;
  EXPECT_EQ(actors, 4u);
}

TEST(CollectObservedEvents, ABodyUnderAnUnregisteredTeamIsRefusedFirst) {
  auto engine = two_team_engine();
  // Index 2 is team 3, which a two-team match does not have. Both the parent and the owner are
  // wrong here and the parent message must win, so the parent check has to stay ahead of the owner
  // lookup.
  engine->draw_tasks.teams[2].push_back(PhysicalIdentity::actor(40));  // also a vacant slot
  EXPECT_EQ(collect_observed_events(*engine).error().message(),
            "Draw tasks contain an unregistered physical team parent.");
}

TEST(CollectObservedEvents, MoreThanSixTeamsAreRefused) {
  auto engine = two_team_engine();
  engine->draw_tasks = TaskTree{};
  // With the tree empty no body can be at fault, so the count alone causes the refusal. Six teams
  // of eight slots already fill the 48-slot actor table.
  engine->configuration.teams.resize(7);
  EXPECT_EQ(collect_observed_events(*engine).error().message(),
            "Draw tasks contain an unregistered physical team parent.");
}

TEST(CollectObservedEvents, SceneTasksMustMatchTheirSlotEntries) {
  auto engine = two_team_engine();
  engine->draw_tasks = TaskTree{};
  engine->draw_tasks.root.push_back(TaskRootRecord::scene_task_record(7, 99));
  // Address 7 leads to this entry, which fits six entries to a row: 1 * 6 + 1. To own the task it
  // needs both a kind other than kSceneTaskFree and the record's value, 99.
  SceneTaskEntry& slot = engine->environment.scene_tasks[1][1];
  slot.kind = 0;
  slot.value = 99;
  const auto entries = collect_observed_events(*engine).value();
  ASSERT_EQ(tags(entries), (std::vector<std::uint16_t>{4, 0, 1, 1, 2}));
  EXPECT_EQ(entries[0].scene_task, 7);
  EXPECT_EQ(entries[0].task_value, 99u);
  EXPECT_EQ(scene_task_address_owner(*engine, 7).task, &slot);
  EXPECT_EQ(scene_task_address_owner(*engine, 7).child, nullptr);

  slot.value = 100;
  EXPECT_EQ(collect_observed_events(*engine).error().message(), kMismatch);
  slot.value = 99;
  slot.kind = kSceneTaskFree;
  EXPECT_EQ(collect_observed_events(*engine).error().message(), kMismatch);
}

// A shot's trail puffs and a drowning tumbet's bubbles are scene children: each is attached to the
// tree at its entry's address when it is emitted and detached when it retires, and the scene task
// slot at that address stays free all the while.
TEST(CollectObservedEvents, ALiveSceneChildOwnsItsSceneTaskAddress) {
  auto engine = two_team_engine();
  engine->draw_tasks = TaskTree{};
  // The emitted child takes its identity from next_order, so 41 must turn up as the entry's task
  // value.
  engine->scene_children.next_order = 41;
  RequestJournal journal;
  const sim::NormalSceneEffect puff{base::Fixed::from_int(300), base::Fixed::from_int(200), std::nullopt, 2};
  // Emission fills the child table and the journal but not the tree. The journal's task events
  // have to be applied before the child can appear in the list.
  ASSERT_TRUE(emit_normal_scene_effect(engine->scene_children, puff, 690, journal).has_value());
  ASSERT_TRUE(apply_scene_task_records(engine->draw_tasks, journal.task_events).has_value());
  ASSERT_EQ(engine->environment.scene_tasks[0][0].kind, kSceneTaskFree);

  const auto entries = collect_observed_events(*engine);
  ASSERT_TRUE(entries.has_value()) << entries.error().message();
  ASSERT_EQ(tags(*entries), (std::vector<std::uint16_t>{4, 0, 1, 1, 2}));
  EXPECT_EQ((*entries)[0].scene_task, 0);
  EXPECT_EQ((*entries)[0].task_value, 41u);
  // The child holds the address, and the presentation reads the address's slot from it.
  EXPECT_EQ(scene_task_address_owner(*engine, 0).task, nullptr);
  EXPECT_EQ(scene_task_address_owner(*engine, 0).child, &engine->scene_children.children[0]);
  EXPECT_EQ(scene_task_address_owner(*engine, 1).child, nullptr);

  // Another child's number at the address, or a retired child, owns nothing.
  engine->scene_children.children[0].identity = 42;
  EXPECT_EQ(collect_observed_events(*engine).error().message(), kMismatch);
  engine->scene_children.children[0].identity = 41;
  engine->scene_children.children[0].state = kSceneChildRetired;
  EXPECT_EQ(collect_observed_events(*engine).error().message(), kMismatch);
  EXPECT_EQ(scene_task_address_owner(*engine, 0).child, nullptr);

  // Its retirement detaches it, and the tree matches again.
  const std::vector<TaskEvent> retired{scene_task_event(kSceneChildLifecycleTag, 0, 41)};
  // Setting the state above did not touch the tree. It takes the lifecycle event, with the same
  // address 0 and number 41 as the attached record, to remove it.
  ASSERT_TRUE(apply_scene_task_records(engine->draw_tasks, retired).has_value());
  EXPECT_EQ(tags(collect_observed_events(*engine).value()), (std::vector<std::uint16_t>{0, 1, 1, 2}));
}

TEST(CollectObservedEvents, OwnersOfBodiesAreChecked) {
  auto engine = two_team_engine();
  engine->draw_tasks = TaskTree{};
  // A default record counts as occupied, unlike vacant_projectile_record(). Its order is the
  // serial number that the tree's identity repeats, so index 5 and order 10 must both agree.
  engine->projectile[5] = ProjectileRecord{};
  engine->projectile[5].order = 10;
  engine->draw_tasks.world.push_back(PhysicalIdentity::world_object(5, 10));
  ASSERT_TRUE(collect_observed_events(*engine));

  // The index reused by a new object with another serial number.
  engine->projectile[5].order = 11;
  EXPECT_EQ(collect_observed_events(*engine).error().message(), kMismatch);
  engine->projectile[5] = vacant_projectile_record();
  EXPECT_EQ(collect_observed_events(*engine).error().message(), kMismatch);

  engine->draw_tasks = TaskTree{};
  // Slot 12 is team 2's member 5, absent from a team of two. The parent is registered this time,
  // so the refusal comes from the owner check.
  engine->draw_tasks.teams[1].push_back(PhysicalIdentity::actor(12));  // vacant slot
  EXPECT_EQ(collect_observed_events(*engine).error().message(), kMismatch);

  engine->draw_tasks = TaskTree{};
  engine->draw_tasks.world.push_back(PhysicalIdentity::grave(3, 0));
  EXPECT_EQ(collect_observed_events(*engine).error().message(), kMismatch);
  // A grave owns its body when body.contact.present is 0. With the value the built match left
  // there, the same identity was refused.
  engine->grave[3].body.contact.present = 0;
  EXPECT_TRUE(collect_observed_events(*engine));
}

TEST(CollectObservedEventsDeathTest, AnActorOutsideTheSlotTableIsABrokenInvariant) {
  auto engine = two_team_engine();
  engine->draw_tasks = TaskTree{};
  // Slots run from 0 to 47, so 48 is the first index out of range. It ends the process instead of
  // returning an error, and EXPECT_DEATH runs the statement in a child process.
  engine->draw_tasks.world.push_back(PhysicalIdentity::actor(48));
  EXPECT_DEATH((void)collect_observed_events(*engine), "draw task actor slot");
}

// ---------------------------------------------------------------------------------------------

TEST(PreActionBannerTeam, NamesTheTeamAndItsPause) {
  auto engine = two_team_engine();
  engine->turn_control.selection.a8[1] = 3000;
  const auto banner = pre_action_banner_team(*engine, 2).value();
  EXPECT_EQ(banner.pause_ms, 3000u);
  EXPECT_TRUE(std::ranges::equal(banner.team_name, engine->configuration.teams[1].name));

  EXPECT_EQ(pre_action_banner_team(*engine, 0).error().message(),
            "Pre-action banner has no registered TEAM recipient.");
  EXPECT_EQ(pre_action_banner_team(*engine, 3).error().message(),
            "Pre-action banner has no registered TEAM recipient.");
  // Teams are looked up by raw_team and not by position. Renumbering the second team makes 7
  // registered, so the first check passes and the range check refuses it.
  engine->configuration.teams[1].raw_team = 7;
  EXPECT_EQ(pre_action_banner_team(*engine, 7).error().message(),
            "Pre-action banner team exceeds its physical domain.");
}

// ---------------------------------------------------------------------------------------------

TEST(ObserveMatchStatus, CopiesTheTurnWords) {
  auto engine = two_team_engine();
  engine->turn_control.controls_ended = 1;
  engine->turn_control.shooting_acknowledgement = 2;
  engine->turn_control.selection.controller_blocked = 1;
  engine->turn.retreat_left_ms = -5;
  engine->turn.turn_left_ms = 12000;
  // The member is packed in the high 32 bits and the team in the low ones, so this value unpacks
  // to team 1, member 2. The negative retreat time above must come through unclamped.
  engine->statistics.turn_actor = (std::uint64_t{2} << 32) | 1;
  const MatchStatus status = observe_match_status(*engine);
  EXPECT_EQ(status.turn_actor, std::optional<TeamMember>({1, 2}));
  EXPECT_EQ(status.controls_ended, std::optional<std::uint8_t>(1));
  EXPECT_EQ(status.shooting_acknowledgement, std::optional<std::uint8_t>(2));
  EXPECT_EQ(status.controller_blocked, std::optional<std::uint8_t>(1));
  EXPECT_EQ(status.retreat, std::optional<std::int32_t>(-5));
  EXPECT_EQ(status.remaining, 12000);

  engine->statistics.failure = "latched";
  EXPECT_EQ(observe_match_status(*engine).turn_actor, std::nullopt);
  // Clearing the failure first makes the zero team the single reason for the second empty result:
  // 2 << 32 holds member 2 and team 0.
  engine->statistics.failure.reset();
  engine->statistics.turn_actor = std::uint64_t{2} << 32;  // no team
  EXPECT_EQ(observe_match_status(*engine).turn_actor, std::nullopt);
}

TEST(ObserveMatchStatus, ActiveSelectionFollowsTheTurnAndTheTeamsTumbet) {
  auto engine = two_team_engine();
  // Three answers are possible: {0, 0} when nobody is selected, a team and member when the turn
  // and active_tumbet agree, and no value when they contradict each other.
  engine->turn.owner_present = 0;
  engine->inventory.active_tumbet = {};
  EXPECT_EQ(observe_match_status(*engine).active_selection, std::optional<TeamMember>({0, 0}));
  // Index 4 is team 5, outside this two-team match. It still contradicts a turn without an owner,
  // so the check looks past the configured teams.
  engine->inventory.active_tumbet[4] = 1;
  EXPECT_EQ(observe_match_status(*engine).active_selection, std::nullopt);
  EXPECT_EQ(observe_match_status(*engine).active_holding, std::nullopt);

  engine->inventory.active_tumbet = {};
  engine->turn.owner_present = 1;
  engine->turn.owner_team = 2;
  engine->turn.owner_member = 2;
  EXPECT_EQ(observe_match_status(*engine).active_selection, std::optional<TeamMember>({0, 0}));
  engine->inventory.active_tumbet[1] = 1;  // disagrees with the turn
  EXPECT_EQ(observe_match_status(*engine).active_selection, std::nullopt);
  engine->inventory.active_tumbet[1] = 2;
  engine->actors.edit(9).context.holding_flag = 6;
  const MatchStatus status = observe_match_status(*engine);
  EXPECT_EQ(status.active_selection, std::optional<TeamMember>({2, 2}));
  EXPECT_EQ(status.active_holding, std::optional<std::uint32_t>(6));

  engine->turn.owner_team = 7;
  EXPECT_EQ(observe_match_status(*engine).active_selection, std::nullopt);
}

// ---------------------------------------------------------------------------------------------

class MapReader final : public WorldObjectReader {
 public:
  std::map<std::uint64_t, WorldObjectWords> words;
  WorldObjectWords world_object_words(const ProjectileRecord& record) const override {
    const auto it = words.find(record.order);
    return it == words.end() ? WorldObjectWords{} : it->second;
  }
};

class ListWeapons final : public WeaponListReader {
 public:
  std::vector<WeaponEntryWords> entries;
  std::optional<WeaponEntryWords> weapon_entry(std::uint64_t index) const override {
    if (index >= entries.size()) return std::nullopt;
    return entries[index];
  }
};

// The baseline is an object that passes for its own team, since weapon 1 is the usable entry in
// the lists below. The cases change it so that a refusal points to the changed words.
WorldObjectWords team_object(std::uint32_t team) {
  WorldObjectWords w;
  w.owner_team = team;
  w.weapon_index = 1;
  return w;
}

TEST(NextLiveTeamObject, ChecksOwnerHoldAndWeapon) {
  struct Case {
    const char* name;
    WorldObjectWords words;
    bool live;
  };
  auto with = [](auto change) {
    WorldObjectWords w = team_object(1);
    change(w);
    return w;
  };
  const Case cases[] = {
      {"usable weapon", team_object(1), true},
      {"other team", team_object(2), false},
      {"held", with([](WorldObjectWords& w) { w.hold = 1; }), false},
      {"blocked", with([](WorldObjectWords& w) { w.blocked = 1; }), false},
      {"variant 2", with([](WorldObjectWords& w) { w.variant[1] = 2; }), false},
      {"remote trigger",
       with([](WorldObjectWords& w) { w.variant[0] = 2, w.remote_trigger = 1, w.weapon_index = 2; }), true},
      {"optional byte 2", with([](WorldObjectWords& w) { w.weapon_index = 2; }), false},
      {"kind 0", with([](WorldObjectWords& w) { w.weapon_index = 0; }), false},
  };
  ListWeapons weapons;
  // Entry 1 is usable, entry 0 fails for its second word 0 and entry 2 for its first word 2. The
  // remote trigger case points at entry 2 and is still live, so the trigger bypasses that refusal.
  weapons.entries = {{0, 0}, {0, 5}, {2, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectileTable table = initial_projectile_table();
    table[3] = ProjectileRecord{};
    table[3].order = 3;
    MapReader reader;
    reader.words[3] = c.words;
    // The cursor tells where to resume: a hit at index 3 leaves it at 4, just past the object, and
    // a fruitless search leaves it at the table's size.
    std::size_t cursor = 0;
    const auto found = next_live_team_object(cursor, table, 1, reader, weapons);
    EXPECT_EQ(found.has_value(), c.live);
    EXPECT_EQ(cursor, c.live ? 4u : table.size());
  }
}

// A state in which the check holds: team 1's member 2, in slot 1, has an active turn and the team
// owns one live object. Its order 70 differs from its index 7, so a lookup by index would miss its
// words.
struct LiveObject {
  std::unique_ptr<MatchEngine> engine = two_team_engine();
  MapReader reader;
  ListWeapons weapons;
  LiveObject() {
    engine->turn.owner_present = 1;
    engine->turn.owner_team = 1;
    engine->turn.owner_member = 2;
    engine->turn.phase = sim::TurnPhase::Active;
    engine->projectile[7] = ProjectileRecord{};
    engine->projectile[7].order = 70;
    reader.words[70] = team_object(1);
    weapons.entries = {{0, 0}, {0, 5}};
  }
  bool test(std::uint64_t slot) { return active_actor_has_live_object(*engine, slot, reader, weapons); }
};

TEST(ActiveActorHasLiveObject, TheActingTumbetWithATeamObject) {
  LiveObject l;
  EXPECT_TRUE(l.test(1));
  EXPECT_FALSE(l.test(0));  // not the acting tumbet
  for (sim::TurnPhase phase : {sim::TurnPhase::Retreat, sim::TurnPhase::TurnOver}) {
    l.engine->turn.phase = phase;
    EXPECT_TRUE(l.test(1));
  }
  for (sim::TurnPhase phase : {sim::TurnPhase::NoTurn, sim::TurnPhase::MatchOver}) {
    l.engine->turn.phase = phase;
    EXPECT_FALSE(l.test(1));
  }
  l.engine->turn.phase = sim::TurnPhase::Active;
  l.engine->actors.edit(1).health.record.health = 0;
  EXPECT_FALSE(l.test(1));
}

TEST(ActiveActorHasLiveObject, NeedsAnActiveTurnAndAnObject) {
  LiveObject l;
  l.engine->turn.owner_present = 0;
  EXPECT_FALSE(l.test(1));
  l.engine->turn.owner_present = 1;
  l.reader.words[70] = team_object(2);
  EXPECT_FALSE(l.test(1));
  // With member 2, team 0 gives 0 - 1 = 255 in eight bits and so slot 255 * 8 + 1 = 2041. Asking
  // for that same slot matches the computed one, and the answer must still be false.
  l.engine->turn.owner_team = 0;  // the 8-bit slot arithmetic wraps past the table
  EXPECT_FALSE(l.test(255 * 8 + 1));
}

}  // namespace
}  // namespace zk::engine
