// The missions map, the facts, the card, the preview reduction and the page's flow with a fake
// clock: the worked examples of the Missions page as tables.
#include <gtest/gtest.h>

#include "zk/assets/asset_store.h"
#include "zk/menu_missions/mission_map.h"
#include "zk/menu_missions/missions_flow.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/mission_writer.h"

namespace zk::menu_missions {
namespace {

// Checks the map, facts, card and preview helpers against worked values, then steps the page's
// flow by hand. The helpers are called directly with small tables of input and expected output.
// The flow tests share one pattern: select_menu_mission records a selection and its time,
// start_mission_from_menu handles Play, and missions_frame_flow is called once per simulated frame
// to do whatever has become due. MissionsPageState carries the waiting start and the notice
// between those calls, while FakeFlow stands for the desktop and its single job slot. Time is
// passed in as seconds, so no test sleeps.
TEST(MissionMap, WithNothingCompletedTheFirstOfEachTierIsOpen) {
  std::vector<std::uint8_t> open;
  for (std::uint8_t m = 1; m <= 45; ++m)
    if (mission_node_state(0, 1, m) == MissionNodeState::Open) open.push_back(m);
  EXPECT_EQ(open, (std::vector<std::uint8_t>{1, 16, 31}));
  // Numbers outside 1 to 45 stay locked, and for 46 not even a mask with every bit set helps.
  EXPECT_FALSE(mission_unlocked(0, 1, 0));
  EXPECT_FALSE(mission_unlocked(~0ULL, 1, 46));
}

TEST(MissionMap, CompletingAMissionOpensTheNextOneOnly) {
  struct Case {
    std::uint64_t completed;
    std::uint8_t current;
    std::uint8_t mission;
    MissionNodeState state;
  };
  // Bit m - 1 stands for mission m: bit 15 is mission 16, the first of Medium, and bit 14 is
  // mission 15, the last of Beginner.
  const std::uint64_t sixteen = 1ULL << 15;
  const std::uint64_t fifteen = 1ULL << 14;
  // Winning 16 opens 17 but not 18. Mission 16 is open without any win because it begins a tier.
  // With nothing won, 23 is open as the current mission, yet 24 stays locked because being current
  // is not the same as having won 23.
  for (const Case& c :
       {Case{sixteen, 1, 17, MissionNodeState::Open}, Case{sixteen, 1, 16, MissionNodeState::Completed},
        Case{sixteen, 1, 18, MissionNodeState::Locked}, Case{fifteen, 1, 16, MissionNodeState::Open},
        Case{fifteen, 1, 17, MissionNodeState::Locked}, Case{0, 23, 23, MissionNodeState::Open},
        Case{0, 23, 24, MissionNodeState::Locked}}) {
    EXPECT_EQ(mission_node_state(c.completed, c.current, c.mission), c.state) << int{c.mission};
  }
  // Completing 15 changes nothing in the Medium tier.
  for (std::uint8_t m = 16; m <= 30; ++m)
    EXPECT_EQ(mission_node_state(fifteen, 1, m), mission_node_state(0, 1, m)) << int{m};
}

TEST(MissionMap, TiersHeadingsAndLabels) {
  EXPECT_EQ(kTierLabels[mission_tier(30)], "Medium");
  EXPECT_EQ(mission_tier(31), 2U);
  // Out-of-range numbers are clamped to the first or last tier, so the result can still index
  // kTierLabels.
  EXPECT_EQ(mission_tier(0), 0U);
  EXPECT_EQ(mission_tier(200), 2U);
  EXPECT_EQ(mission_heading(20, MissionNodeState::Locked), "Medium · Locked");
  EXPECT_EQ(mission_heading(3, MissionNodeState::Completed), "Beginner · Completed");
  // An open mission gets no suffix in its heading; the other two states do.
  EXPECT_EQ(mission_heading(31, MissionNodeState::Open), "Expert");
  EXPECT_EQ(mission_locked_message(20), "Win Mission 19 to unlock it");
  EXPECT_EQ(mission_node_label(20, MissionNodeState::Locked), "Mission 20, locked");
  EXPECT_EQ(mission_node_label(2, MissionNodeState::Open), "Mission 2");
}

// Fifteen places, one for each mission of a tier, in rows of five. Columns are 20 apart and rows
// 33 apart, and every second column sits 12 lower. The middle row runs right to left, so index 5
// lies straight below index 4 at x = 90, and index 6 is at x = 70, y = 43 + 12 = 55.
TEST(MissionMap, NodesSnakeOverThreeRows) {
  const std::vector<ui::Vec2> expected = {{10, 10}, {30, 22}, {50, 10}, {70, 22}, {90, 10},
                                          {90, 43}, {70, 55}, {50, 43}, {30, 55}, {10, 43},
                                          {10, 76}, {30, 88}, {50, 76}, {70, 88}, {90, 76}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_FLOAT_EQ(mission_node_position(i).x, expected[i].x) << i;
    EXPECT_FLOAT_EQ(mission_node_position(i).y, expected[i].y) << i;
  }
}

// Slots that are not set here stay zero. The tests below compare the resulting text, so a changed
// slot shows up in mission_fact_rows.
std::array<std::uint32_t, 16> mission_values(std::uint32_t artillery, std::uint32_t human,
                                             std::uint32_t cpu) {
  std::array<std::uint32_t, 16> values{};
  values[0] = 15;  // round_time
  values[1] = 45;  // turn_time
  values[4] = artillery;
  values[6] = human;
  values[7] = cpu;
  // The two energies differ, so rows that swapped the player's and the computer's values would not
  // match.
  values[8] = 100;
  values[9] = 150;
  return values;
}

TEST(MissionFacts, EachMissionIsReadAndAMissingFileShowsDashes) {
  testkit::GameFolder folder;
  for (int m = 1; m <= 45; ++m) {
    // Mission 7 gets no file; its entry must still exist, or every later mission would move one
    // index down.
    if (m == 7) continue;
    folder.add_file("Data/Mission/" + std::to_string(m) + "/MISSION.DAT",
                    testkit::mission_descriptor_text(mission_values(m == 45 ? 1 : 0, m == 45 ? 1 : 3, 2)));
  }
  // A readable file for mission 0 makes sure that its entry is absent because the number is out of
  // range, not because the file is missing.
  folder.add_file("Data/Mission/0/MISSION.DAT", testkit::mission_descriptor_text(mission_values(0, 3, 2)));
  auto built = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  ASSERT_TRUE(built.has_value());
  const assets::AssetStore store(std::move(*built));

  const std::vector<MissionOptionsEntry> facts = load_mission_facts(store);
  // One entry per mission, at index m - 1: facts[6] is mission 7 and facts[44] is mission 45.
  ASSERT_EQ(facts.size(), 45U);
  EXPECT_EQ(facts[6].present, 0U);
  EXPECT_EQ(facts[7].present, 1U);
  EXPECT_EQ(facts[44].present, 1U);

  std::vector<MissionOptionsEntry> list;
  // The return value is the list's new length. A number out of range still adds an entry, marked
  // as not present, so callers can count on one entry per call.
  EXPECT_EQ(push_mission_options(list, store, 0), 1U);
  EXPECT_EQ(push_mission_options(list, store, 46), 2U);
  EXPECT_EQ(list[0].present, 0U);
  EXPECT_EQ(list[1].present, 0U);

  using Rows = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(mission_fact_rows(facts[6]),
            (Rows{{"Turn time", "—"}, {"Round time", "—"}, {"Your team", "—"}, {"Computer team", "—"}}));
  EXPECT_EQ(mission_fact_rows(facts[0]), (Rows{{"Turn time", "45 s"},
                                               {"Round time", "15 min"},
                                               {"Your team", "3 tumbets · 100 energy"},
                                               {"Computer team", "2 tumbets · 150 energy"}}));
  // Mission 45 was written with the artillery value 1, which adds a fifth row; with 0 there are
  // four. Its single tumbet also checks the singular wording.
  const Rows last = mission_fact_rows(facts[44]);
  ASSERT_EQ(last.size(), 5U);
  EXPECT_EQ(last[2].second, "1 tumbet · 100 energy");
  EXPECT_EQ(last[4], (std::pair<std::string, std::string>{"Movement", "Artillery · tumbets can't walk"}));
}

// Each row adds 1.55 units. With 4 rows and a unit of 10 the height is 151 + 4 * 15.5 = 213, and
// with 5 rows it is 228.5. The text width loses 2.8 units: 300 - 28 = 272.
TEST(MissionCard, TheHeightIsFifteenPointOneUnitsPlusTheRows) {
  const ui::Rect card{{0, 0}, {300, 600}};
  struct Case {
    std::size_t rows;
    float u;
    float height;
  };
  for (const Case& c :
       {Case{0, 10.0F, 151.0F}, Case{0, 20.0F, 302.0F}, Case{4, 10.0F, 213.0F}, Case{5, 10.0F, 228.5F}}) {
    const MissionCardLayout layout = mission_card_layout(card, std::nullopt, c.rows, c.u);
    EXPECT_FLOAT_EQ(layout.height, c.height) << c.rows << " " << c.u;
    EXPECT_FLOAT_EQ(layout.wrap_width, 300.0F - 2.8F * c.u);
    EXPECT_EQ(layout.description, nullptr);
  }
  // A card of 151 fits into 200, so the unit stays 10. For a height of 100 it shrinks in
  // proportion to about 6.62. For a height of 10 the proportion would give about 0.66, but the
  // result is held at 5.
  EXPECT_FLOAT_EQ(fitted_card_unit(card, std::nullopt, 0, 10.0F, 200.0F), 10.0F);
  EXPECT_FLOAT_EQ(fitted_card_unit(card, std::nullopt, 0, 10.0F, 100.0F), 10.0F * 100.0F / 151.0F);
  EXPECT_FLOAT_EQ(fitted_card_unit(card, std::nullopt, 0, 10.0F, 10.0F), 5.0F);
}

TEST(MissionPreview, AWidePreviewIsReducedTo640PixelsBeforeUpload) {
  std::vector<std::uint8_t> wide(std::size_t{1920} * 696 * 4);
  // Writes the first byte of each pixel from its column alone. Dividing by 8 keeps the largest
  // value, 1919 / 8 = 239, within a byte.
  for (std::size_t i = 0; i < wide.size(); i += 4) wide[i] = static_cast<std::uint8_t>((i / 4) % 1920 / 8);
  const auto reduced = reduce_mission_preview(wide, 1920, 696);
  ASSERT_TRUE(reduced.has_value());
  EXPECT_EQ(reduced->width, 640U);
  EXPECT_EQ(reduced->height, 232U);
  EXPECT_EQ(reduced->rgba.size(), std::size_t{640} * 232 * 4);
  // Column x takes source column 3x.
  EXPECT_EQ(reduced->rgba[4 * 100], static_cast<std::uint8_t>(300 / 8));

  struct Case {
    std::uint32_t width;
    std::uint32_t height;
    std::size_t bytes;
    bool made;
  };
  // At 640 pixels or less the byte count has to match exactly, so 4 extra bytes are refused. A
  // wider image may carry extra bytes but not be one byte short. With height 0, an empty buffer is
  // accepted and a non-empty one refused.
  for (const Case& c : {Case{640, 10, 640 * 10 * 4, true}, Case{640, 10, 640 * 10 * 4 + 4, false},
                        Case{641, 10, 641 * 10 * 4 - 1, false}, Case{641, 10, 641 * 10 * 4 + 8, true},
                        Case{2000, 0, 0, true}, Case{2000, 0, 4, false}, Case{641, 1, 641 * 4, true}}) {
    const std::vector<std::uint8_t> bytes(c.bytes);
    EXPECT_EQ(reduce_mission_preview(bytes, c.width, c.height).has_value(), c.made)
        << c.width << "x" << c.height;
  }
  // 640 / 641 of one row is less than a whole row, yet the height is kept at 1.
  EXPECT_EQ(reduce_mission_preview(std::vector<std::uint8_t>(641 * 4), 641, 1)->height, 1U);
}

// The desktop's mission flow with one data job slot whose job the test finishes by hand.
class FakeFlow : public MissionsDesktop {
 public:
  bool busy = false;
  std::optional<std::uint8_t> preparing;
  bool loaded = true;
  bool on_play = true;
  std::optional<std::uint8_t> prepared;
  bool save_pending = false;
  bool team_set = true;
  std::uint8_t selected = 1;
  bool start_when_prepared = false;
  int preparations = 0;
  int starts = 0;

  bool data_job_busy() const override { return busy; }
  bool mission_job_running() const override { return preparing.has_value(); }
  std::optional<std::uint8_t> preparing_mission() const override { return preparing; }
  bool teams_and_progress_loaded() const override { return loaded; }
  bool shell_on_play() const override { return on_play; }
  bool prepared_for(std::uint8_t m) const override { return prepared == m; }
  bool progress_save_pending() const override { return save_pending; }
  bool mission_team_set() const override { return team_set; }
  std::uint8_t selected_mission() const override { return selected; }
  // A running preparation goes on after a selection change, so its result can arrive for a mission
  // that is no longer selected.
  void change_selected_mission(std::uint8_t m) override {
    selected = m;
    prepared.reset();
  }
  void set_start_when_prepared(bool start) override { start_when_prepared = start; }
  // Refuses while the slot is taken and counts accepted requests alone, so preparations is the
  // number of jobs that really began.
  std::expected<void, std::string> continue_mission_flow() override {
    if (busy)
      return std::unexpected(std::string("Finish the current operation before preparing another mission."));
    ++preparations;
    busy = true;
    preparing = selected;
    return {};
  }
  std::expected<void, std::string> start_prepared_mission() override {
    ++starts;
    return {};
  }
  // The preparation's result arrives: it becomes the prepared mission and starts when asked to.
  void finish_preparation() {
    // The number is copied before the reset that would erase it.
    prepared = preparing;
    preparing.reset();
    busy = false;
    // Starts the mission if Play was asked for and the result still matches the selection. The
    // flag is cleared on use, so one Play gives one start.
    if (start_when_prepared && prepared == selected) {
      ++starts;
      start_when_prepared = false;
    }
  }
};

TEST(MissionsFlow, OnePreparationAfterTheSelectionIsStillForAThirdOfASecond) {
  FakeFlow flow;
  MissionsPageState page;
  double now = 10.0;
  select_menu_mission(page, flow, 1, now);
  // Browsing: the selection moves every 0.2 s and nothing is prepared.
  for (std::uint8_t m = 2; m <= 5; ++m) {
    now += 0.2;
    select_menu_mission(page, flow, m, now);
    EXPECT_FALSE(missions_frame_flow(page, flow, now).has_value());
  }
  EXPECT_EQ(flow.preparations, 0);
  // 0.34 s after the last change is too early; the 0.01 s added below brings it to the 0.35 s
  // delay. The wait counts from the last change, not from the first selection 0.8 s earlier.
  now += 0.34;
  static_cast<void>(missions_frame_flow(page, flow, now));
  EXPECT_EQ(flow.preparations, 0);
  now += 0.01;
  static_cast<void>(missions_frame_flow(page, flow, now));
  EXPECT_EQ(flow.preparations, 1);
  EXPECT_EQ(flow.preparing, 5);
  flow.finish_preparation();
  // The clock advances inside the call, by 0.1 s per frame. The selection stays settled all that
  // time, but it is already prepared, so nothing new is asked for.
  for (int frame = 0; frame < 5; ++frame) static_cast<void>(missions_frame_flow(page, flow, now += 0.1));
  EXPECT_EQ(flow.preparations, 1);
  // A preparation that began by itself doesn't start the mission; that takes Play.
  EXPECT_EQ(flow.starts, 0);
  // Play starts the prepared mission at once.
  const MissionStartOutcome play = start_mission_from_menu(page, flow, 5);
  EXPECT_TRUE(play.started);
  EXPECT_EQ(flow.starts, 1);
}

TEST(MissionsFlow, PlayWhileAnotherJobRunsWaitsAndStartsWhenTheSlotFrees) {
  FakeFlow flow;
  MissionsPageState page;
  select_menu_mission(page, flow, 1, 0.0);
  // The slot is busy while preparing stays empty, which stands for a job that has nothing to do
  // with missions.
  flow.busy = true;
  const MissionStartOutcome waiting = start_mission_from_menu(page, flow, 1);
  EXPECT_FALSE(waiting.started);
  // Waiting is neither a start nor a refusal, so the player sees the changed button label instead
  // of an error.
  EXPECT_FALSE(waiting.refusal.has_value());
  EXPECT_EQ(page.pending, PendingStart::Retry);
  EXPECT_EQ(play_button_label(page, 1), "Preparing…");
  // Frames at 1, 2 and 3 s are far past the settling delay, so it is the busy slot that holds the
  // preparation back.
  for (int frame = 0; frame < 3; ++frame) static_cast<void>(missions_frame_flow(page, flow, 1.0 + frame));
  EXPECT_EQ(flow.preparations, 0);
  flow.busy = false;
  const auto retried = missions_frame_flow(page, flow, 5.0);
  ASSERT_TRUE(retried.has_value());
  // Here started means that the request was accepted; the mission itself starts when the
  // preparation finishes below.
  EXPECT_TRUE(retried->started);
  EXPECT_EQ(flow.preparations, 1);
  EXPECT_TRUE(flow.start_when_prepared);
  flow.finish_preparation();
  EXPECT_EQ(flow.starts, 1);
  // The waiting state is cleared by the frame after the start, which also brings the button's
  // label back.
  static_cast<void>(missions_frame_flow(page, flow, 6.0));
  EXPECT_EQ(page.pending, PendingStart::None);
  EXPECT_EQ(play_button_label(page, 1), "Play mission");
}

TEST(MissionsFlow, ASelectionChangeCancelsAWaitingStartAndPreparesTheNewSelectionAfterwards) {
  FakeFlow flow;
  MissionsPageState page;
  select_menu_mission(page, flow, 1, 0.0);
  static_cast<void>(missions_frame_flow(page, flow, 0.5));
  ASSERT_EQ(flow.preparing, 1);
  ASSERT_TRUE(start_mission_from_menu(page, flow, 1).started);
  // The slot is busy with this very mission, so Play waits for that result instead of asking
  // again, unlike the Retry state used when another job holds the slot.
  EXPECT_EQ(page.pending, PendingStart::WaitingForPreparation);
  EXPECT_TRUE(flow.start_when_prepared);
  select_menu_mission(page, flow, 2, 1.0);
  static_cast<void>(missions_frame_flow(page, flow, 1.0));
  EXPECT_EQ(page.pending, PendingStart::None);
  EXPECT_FALSE(flow.start_when_prepared);
  // Mission 2 has been settled for a second, but mission 1 still holds the slot, so no second job
  // begins.
  static_cast<void>(missions_frame_flow(page, flow, 2.0));
  EXPECT_EQ(flow.preparations, 1);
  flow.finish_preparation();
  // The late result for mission 1 is stored but not started, because the flag was cleared and the
  // selection is now 2.
  EXPECT_EQ(flow.starts, 0);
  EXPECT_EQ(flow.prepared, 1);
  // The delay ran out while the slot was busy, so mission 2 is prepared on the first frame after
  // it frees.
  static_cast<void>(missions_frame_flow(page, flow, 2.1));
  EXPECT_EQ(flow.preparations, 2);
  EXPECT_EQ(flow.preparing, 2);
}

TEST(MissionsFlow, RefusalsAndTheStatusMessage) {
  FakeFlow flow;
  MissionsPageState page;
  flow.save_pending = true;
  EXPECT_EQ(start_mission_from_menu(page, flow, 1).refusal, "Mission progress is still being saved.");
  flow.save_pending = false;
  flow.team_set = false;
  EXPECT_EQ(start_mission_from_menu(page, flow, 1).refusal, "Create a human team in Teams first.");
  // The refusal is also kept as the page's notice, where it stays after the call has returned.
  EXPECT_EQ(page.notice, "Create a human team in Teams first.");
  // The message for a finished preparation neither replaces nor clears an earlier notice.
  take_mission_status(page, std::string(kMissionPreparedStatus));
  EXPECT_EQ(page.notice, "Create a human team in Teams first.");
  // Starting from no notice shows that neither the finished message nor an empty one creates one;
  // other text does.
  page.notice.reset();
  take_mission_status(page, std::string(kMissionPreparedStatus));
  take_mission_status(page, "");
  EXPECT_FALSE(page.notice.has_value());
  take_mission_status(page, "The profile could not be read.");
  EXPECT_EQ(page.notice, "The profile could not be read.");
}

}  // namespace
}  // namespace zk::menu_missions
