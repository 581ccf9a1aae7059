// The Play page's worked examples through the menu kit's test page: the teams column and its
// removal focus, the add card at six teams, the team editor button, the shortcut keys, the status
// toast, the picker and the start with its ready check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "play_page_rig.h"
#include "zk/formats/team_record.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_widgets.h"
#include "zk/ui/accessibility.h"

namespace zk::menu_play {
namespace {

using testing::PlayRig;
using ui::Key;

constexpr float kU = menu::testing::kUnit;

TEST(PlayPage, WithNoTeamsOnlyTheAddCardShowsJustBelowTheTop) {
  PlayRig rig;
  rig.frames(2);
  for (std::uint64_t i = 0; i < 8; ++i) EXPECT_FALSE(rig.item_rect(team_row_id(i)).has_value());
  const std::optional<ui::Rect> add = rig.item_rect(ui::widget_id_from_key(kAddTeamKey));
  ASSERT_TRUE(add.has_value());
  // The teams panel's content starts 1.3 u and a 2.6 u title below the column's top.
  EXPECT_FLOAT_EQ(add->min.y, PlayRig::content().min.y + 1.3F * kU + 2.6F * kU + 0.15F * kU);
  EXPECT_FLOAT_EQ(add->height(), 3.2F * kU);
  ASSERT_NE(rig.harness().find_node(ui::Role::Button, "Add team"), nullptr);
}

TEST(PlayPage, SixTeamsDisableTheAddCard) {
  PlayRig rig;
  rig.choose({0, 1, 2, 3, 4, 5});
  rig.setup.tumbets = {3, 3, 3, 3, 3, 3};
  rig.frames(2);
  const std::optional<ui::Rect> add = rig.item_rect(ui::widget_id_from_key(kAddTeamKey));
  ASSERT_TRUE(add.has_value());
  rig.harness().click_at(add->center());
  (void)rig.frame();
  EXPECT_EQ(rig.count_cue(menu::kCueRefused), 1U);
  EXPECT_EQ(rig.notice().title, "Six teams max");
  EXPECT_EQ(rig.notice().message, "Remove a team first");
  EXPECT_EQ(rig.state.overlay, PlayOverlay::None);
}

TEST(PlayPage, RemovalMovesTheFocusByItsPlaceInTheList) {
  struct Case {
    std::vector<std::int32_t> slots;
    std::uint64_t removed;
    ui::WidgetId expected;
  };
  const std::vector<Case> cases{
      {{2}, 2, ui::widget_id_from_key(kAddTeamKey)},
      {{0, 1, 2}, 2, team_row_id(1)},
      {{0, 1, 2}, 0, team_row_id(1)},
      {{0, 1, 2}, 1, team_row_id(2)},
  };
  for (const Case& c : cases) {
    PlayRig rig;
    rig.setup.slots = kNoTeamSlots;
    std::copy(c.slots.begin(), c.slots.end(), rig.setup.slots.begin());
    rig.frames(2);
    rig.focus().focused = team_row_id(c.removed);
    rig.harness().key(Key::X);
    (void)rig.frame();
    EXPECT_EQ(rig.focus().focused, c.expected) << "removed " << c.removed;
    EXPECT_EQ(rig.count_cue(menu::kCueBack), 1U);
    EXPECT_EQ(std::ranges::count(rig.setup.slots, static_cast<std::int32_t>(c.removed)), 0);
  }
}

TEST(PlayPage, ABadgeClickRemovesWithoutOpeningTheTeamsScreen) {
  PlayRig rig;
  rig.choose({0, 1});
  rig.frames(2);
  const std::optional<ui::Rect> badge = rig.item_rect(remove_badge_id(1));
  ASSERT_TRUE(badge.has_value());
  rig.harness().click_at(badge->center());
  (void)rig.frame();
  EXPECT_TRUE(rig.services.editor.requests.empty());
  EXPECT_EQ(rig.setup.slots[1], kEmptySlot);
  EXPECT_EQ(rig.setup.slots[0], 0);

  // A click on the row itself asks for the Teams screen on that team.
  const std::optional<ui::Rect> row = rig.item_rect(team_row_id(0));
  ASSERT_TRUE(row.has_value());
  rig.harness().click_at({row->min.x + 2.0F * kU, row->center().y});
  (void)rig.frame();
  ASSERT_EQ(rig.services.editor.requests.size(), 1U);
  EXPECT_EQ(rig.services.editor.requests[0], (testing::RecordingTeamEditor::Request{1, 0}));
}

// The Teams column's "Team editor" button on the title's line: it opens the Setup team editor (a
// refusal is its notice, the battle unchanged), takes the focus when the editor gave the battle its
// teams, and is disabled while a data job runs.
TEST(PlayPage, TheTeamEditorButtonOpensTheSetupTeamEditorAndTakesTheFocusOnReturn) {
  PlayRig rig;
  rig.choose({0, 1});
  rig.frames(2);
  const ui::WidgetId id = ui::widget_id_from_key(kTeamEditorKey);
  const std::optional<ui::Rect> button = rig.item_rect(id);
  ASSERT_TRUE(button.has_value());
  // On the panel's title line, right of the count, inside the column.
  const std::optional<ui::Rect> first_row = rig.item_rect(team_row_id(0));
  ASSERT_TRUE(first_row.has_value());
  EXPECT_LT(button->max.y, first_row->min.y);
  EXPECT_LE(button->max.x, first_row->max.x + 0.6F * kU + 0.01F);
  const ui::AccessNode* node = rig.harness().find_node(ui::Role::Button, kTeamEditorLabel);
  ASSERT_NE(node, nullptr);
  EXPECT_FALSE(node->disabled);

  rig.harness().click_at(button->center());
  (void)rig.frame();
  EXPECT_EQ(rig.services.editor.setup_editor_openings, 1);
  EXPECT_TRUE(rig.services.editor.requests.empty()) << "the Teams screen is not asked";
  EXPECT_EQ(rig.state.overlay, PlayOverlay::None);

  rig.services.editor.refusal = "Finish loading before editing a team from Setup.";
  rig.harness().click_at(button->center());
  (void)rig.frame();
  EXPECT_EQ(rig.services.editor.setup_editor_openings, 2);
  EXPECT_EQ(rig.notice().title, "Can't open the team editor");
  EXPECT_EQ(rig.notice().message, "Finish loading before editing a team from Setup.");
  EXPECT_EQ(rig.setup.slots[0], 0);
  EXPECT_EQ(rig.setup.slots[1], 1);

  rig.focus().focused = team_row_id(1);
  rig.setup.focus_team_editor = true;
  (void)rig.frame();
  rig.setup.focus_team_editor = false;
  (void)rig.frame();
  EXPECT_EQ(rig.focus().focused, id);

  rig.setup.job_running = true;
  rig.frames(2);
  node = rig.harness().find_node(ui::Role::Button, kTeamEditorLabel);
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(node->disabled);
}

TEST(PlayPage, TheExtraKeyOnTheAddCardQueuesANewTerrain) {
  PlayRig rig;
  rig.choose({0, 1});
  rig.frames(2);
  rig.focus().focused = ui::widget_id_from_key(kAddTeamKey);
  rig.harness().key(Key::X);
  (void)rig.frame();
  ASSERT_EQ(rig.services.submitted.size(), 1U);
  EXPECT_EQ(rig.setup.slots[0], 0);
  EXPECT_EQ(rig.setup.slots[1], 1);
  EXPECT_EQ(rig.count_cue(kCueNewTerrain), 1U);
  EXPECT_TRUE(rig.setup.terrain.preparing);
}

TEST(PlayPage, StartAndBackInOneFrameLeaveThePage) {
  PlayRig rig;
  rig.choose({0, 1});
  rig.frames(2);
  rig.harness().key(Key::F1);
  rig.harness().key(Key::Escape);
  (void)rig.frame();
  EXPECT_EQ(rig.services.leaves, 1);
  EXPECT_EQ(rig.state.overlay, PlayOverlay::None);
  EXPECT_EQ(rig.count_cue(menu::kCueBack), 1U);
}

TEST(PlayPage, ARepeatedStatusKeepsTheToastsTime) {
  PlayRig rig;
  rig.setup.status_line = "Team pool imported.";
  (void)rig.frame();
  const double since = rig.state.toast_since;
  rig.page().advance(3.0);
  rig.frames(3);
  EXPECT_EQ(rig.state.toast_since, since);
  rig.setup.status_line = "Another result.";
  (void)rig.frame();
  EXPECT_GT(rig.state.toast_since, since);
}

TEST(PlayPage, TheFooterPromptsFollowTheFocus) {
  PlayRig rig;
  rig.choose({0});
  rig.frames(2);
  rig.focus().focused = team_row_id(0);
  (void)rig.frame();
  ASSERT_EQ(rig.prompts.size(), 4U);
  EXPECT_EQ(rig.prompts[1].label, "Remove team");
  rig.focus().focused = ui::widget_id_from_key(kAddTeamKey);
  (void)rig.frame();
  EXPECT_EQ(rig.prompts[1].label, "New terrain");
  // One human team: the start key opens the missions, and its prompt says so.
  EXPECT_EQ(rig.prompts[2].label, "Missions");
}

// The speech bank a team lists is the text before its window's terminator, escaped for display; a
// malformed record whose window holds no terminator lists an empty text instead of the window's bytes.
TEST(PlayPage, APoolTeamListsItsSpeechBankOrNothingForAMalformedOne) {
  struct Case {
    const char* name;
    std::string speech_bank;  // as the writer puts it into the 36-byte window
    std::string listed;
  };
  const Case cases[] = {
      {"a terminated name", "English", "English"},
      {"a backslash and an undefined byte", std::string("A\\\x81", 3), "A\\\\\\x81"},
      {"no terminator in the window", std::string(formats::kTeamSpeechBankBytes, 'Q'), ""},
      {"an empty name", "", ""},
  };
  std::vector<testkit::TeamRecordContent> records;
  for (const Case& c : cases) {
    testkit::TeamRecordContent team;
    team.name = c.name;
    team.speech_bank = c.speech_bank;
    team.control_word = 2;
    records.push_back(std::move(team));
  }
  const formats::TeamPool pool = *formats::retain_team_pool(testkit::write_team_pool(records));
  const std::vector<PoolTeamEntry> entries = pool_team_entries(&pool);
  ASSERT_EQ(entries.size(), std::size(cases));
  PlaySetup setup;
  setup.team_pool = &pool;
  setup.slots = {0, 1, 2, 3, -1, -1};
  setup.tumbets = {4, 4, 4, 4, 0, 0};
  const std::vector<PlayTeamRow> selected = selected_play_teams(setup);
  ASSERT_EQ(selected.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(entries[i], (PoolTeamEntry{cases[i].name, cases[i].listed, i, 2}));
    EXPECT_EQ(selected[i].team, entries[i]);
  }
}

TEST(PlayPage, ThePickerListsTheTeamsNotInTheBattle) {
  PlayRig rig(3);
  rig.choose({0, 1, 2});
  rig.frames(2);
  rig.state.overlay = PlayOverlay::TeamPicker;
  rig.frames(2);
  EXPECT_NE(rig.harness().find_node(ui::Role::Button, "New team"), nullptr);
  EXPECT_TRUE(rig.item_rect(ui::widget_id_from_key_index(kPickKey, 0)).has_value());
  EXPECT_FALSE(rig.item_rect(ui::widget_id_from_key_index(kPickKey, 1)).has_value());

  EXPECT_FLOAT_EQ(picker_height(0, kU), 22.0F * kU);
  EXPECT_FLOAT_EQ(picker_height(30, kU), 40.0F * kU);
}

TEST(PlayPage, AddingFromThePickerFocusesTheNewRow) {
  PlayRig rig(4);
  rig.choose({0});
  rig.frames(2);
  rig.focus().focused = ui::widget_id_from_key(kAddTeamKey);
  rig.harness().key(Key::Enter);
  (void)rig.frame();
  EXPECT_EQ(rig.state.overlay, PlayOverlay::TeamPicker);
  EXPECT_EQ(rig.count_cue(menu::kCueModalOpened), 1U);
  rig.frames(1);
  // The first listed team is pool team 1.
  rig.harness().key(Key::Enter);
  (void)rig.frame();
  EXPECT_EQ(rig.state.overlay, PlayOverlay::None);
  EXPECT_EQ(rig.setup.slots[1], 1);
  EXPECT_EQ(rig.focus().focused, team_row_id(1));
  EXPECT_EQ(rig.count_cue(kCueTeamAdded), 1U);
  // The page beneath the picker is live again from the frame after it closed.
  rig.frames(1);

  // Back closes the picker and gives the focus back to the add card.
  rig.focus().focused = ui::widget_id_from_key(kAddTeamKey);
  rig.harness().key(Key::Enter);
  rig.frames(2);
  EXPECT_EQ(rig.state.overlay, PlayOverlay::TeamPicker);
  EXPECT_EQ(rig.services.leaves, 0);
  rig.harness().key(Key::Escape);
  (void)rig.frame();
  EXPECT_EQ(rig.state.overlay, PlayOverlay::None);
  EXPECT_EQ(rig.focus().focused, ui::widget_id_from_key(kAddTeamKey));
  EXPECT_EQ(rig.services.leaves, 0);
}

// The add card opens the picker with the setup's records and its selection: each chosen record with
// the tumbet count of its listed position, not of its slot. The picker lists the other records and
// takes the selection again when it changes under it.
TEST(PlayPage, TheAddCardOpensThePickerWithTheSetupsRecordsAndSelection) {
  PlayRig rig(6);
  rig.choose({-1, 4, -1, 0, -1, -1});
  rig.setup.tumbets = {8, 6, 0, 0, 0, 0};
  rig.frames(2);
  rig.focus().focused = ui::widget_id_from_key(kAddTeamKey);
  rig.harness().key(Key::Enter);
  (void)rig.frame();
  ASSERT_EQ(rig.state.overlay, PlayOverlay::TeamPicker);
  const PlayTeamPicker& picker = rig.state.picker;
  EXPECT_EQ(picker.mode, 0);
  EXPECT_EQ(picker.value, 0U);
  EXPECT_TRUE(picker.added.empty());
  using Pair = std::pair<std::int32_t, std::uint8_t>;
  EXPECT_EQ(picker.selected, (std::vector<Pair>{{4, 8}, {0, 6}}));
  const base::Bytes pool = rig.setup.team_pool->bytes();
  ASSERT_EQ(picker.records.size(), 6U);
  for (std::size_t i = 0; i < picker.records.size(); ++i) {
    EXPECT_TRUE(std::ranges::equal(picker.records[i],
                                   pool.subspan(i * formats::kTeamRecordBytes, formats::kTeamRecordBytes)))
        << "record " << i;
  }
  const auto listed = [&] {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < 8; ++i) {
      const ui::AccessNode* row = rig.harness().node(ui::widget_id_from_key_index(kPickKey, i));
      if (row != nullptr && row->label) names.push_back(*row->label);
    }
    return names;
  };
  rig.frames(1);
  EXPECT_EQ(listed(), (std::vector<std::string>{"B", "C", "D", "F", "New team"}));

  // Team E leaves the battle while the picker is open: it is listed again, and team A's count is now
  // the first.
  rig.choose({-1, -1, -1, 0, -1, -1});
  rig.frames(2);
  EXPECT_EQ(picker.selected, (std::vector<Pair>{{0, 8}}));
  EXPECT_EQ(listed(), (std::vector<std::string>{"B", "C", "D", "E", "F", "New team"}));
}

TEST(PlayPage, ThirtyPoolTeamsScrollOneRowAtATime) {
  PlayRig rig(30);
  rig.frames(2);
  rig.focus().focused = ui::widget_id_from_key(kAddTeamKey);
  rig.harness().key(Key::Enter);
  rig.frames(2);
  float previous = rig.state.picker_scroll;
  EXPECT_EQ(previous, 0.0F);
  bool scrolled = false;
  for (int i = 0; i < 20; ++i) {
    rig.harness().key(Key::ArrowDown);
    rig.frames(2);
    const float offset = rig.state.picker_scroll;
    if (offset != previous) {
      if (scrolled) {
        EXPECT_NEAR(offset - previous, 3.4F * kU, 0.01F);
      }
      scrolled = true;
    }
    previous = offset;
  }
  EXPECT_TRUE(scrolled);
}

TEST(PlayPage, OneHumanTeamGoesStraightToTheMissions) {
  PlayRig rig;
  rig.choose({0});
  rig.frames(2);
  EXPECT_NE(rig.harness().find_node(ui::Role::Button, "Missions"), nullptr);
  // The footer's Help prompt names what the key does, as the button does.
  ASSERT_EQ(rig.prompts.size(), 4U);
  EXPECT_EQ(rig.prompts[2].label, "Missions");
  rig.harness().key(Key::F1);
  (void)rig.frame();
  EXPECT_EQ(rig.state.overlay, PlayOverlay::None);
  ASSERT_EQ(rig.services.starts.size(), 1U);
  EXPECT_EQ(rig.count_cue(kCueStart), 1U);
}

TEST(PlayPage, ABattleStartsThroughTheReadyCheck) {
  PlayRig rig;
  rig.choose({0, 1});
  rig.services.ground = ui::Rect{{100.0F, 500.0F}, {1100.0F, 600.0F}};
  rig.frames(2);
  rig.harness().key(Key::F1);
  (void)rig.frame();
  EXPECT_EQ(rig.state.overlay, PlayOverlay::ReadyCheck);
  EXPECT_TRUE(rig.services.starts.empty());
  rig.frames(1);
  EXPECT_EQ(rig.focus().focused, ui::widget_id_from_key(kReadyGoKey));
  rig.harness().key(Key::Enter);
  (void)rig.frame();
  EXPECT_EQ(rig.state.overlay, PlayOverlay::None);
  ASSERT_EQ(rig.services.starts.size(), 1U);
  EXPECT_EQ(rig.count_cue(kCueStart), 1U);
  ASSERT_EQ(rig.services.blasts.size(), 1U);
  // r = 2^31, f = 0.5: x at 0.3 + 0.2 of the strip.
  EXPECT_FLOAT_EQ(rig.services.blasts[0].at.x, 100.0F + 0.5F * 1000.0F);
  EXPECT_FLOAT_EQ(rig.services.blasts[0].at.y, 500.0F + 45.0F);
}

TEST(PlayPage, WhileAJobRunsTheStartNamesTheWait) {
  struct Case {
    std::vector<std::int32_t> slots;
    std::string_view reason;
  };
  for (const Case& c :
       {Case{{0, 1}, play_rules::kFinishPreparing}, Case{{0}, play_rules::kFinishLoadingMissions}}) {
    PlayRig rig;
    rig.setup.slots = kNoTeamSlots;
    std::copy(c.slots.begin(), c.slots.end(), rig.setup.slots.begin());
    rig.setup.job_running = true;
    rig.frames(2);
    rig.focus().focused = ui::widget_id_from_key(kStartKey);
    rig.harness().key(Key::Enter);
    (void)rig.frame();
    EXPECT_EQ(rig.notice().title, "Not ready yet");
    EXPECT_EQ(rig.notice().message, c.reason);
    EXPECT_EQ(rig.count_cue(menu::kCueRefused), 1U);
    EXPECT_TRUE(rig.services.starts.empty());
  }
}

TEST(PlayPage, ListedPositionsKeepTheirCountsAcrossGaps) {
  PlayRig rig;
  rig.setup.slots = {0, kEmptySlot, kEmptySlot, 3, kEmptySlot, kEmptySlot};
  rig.setup.tumbets = {2, 5, 0, 0, 0, 0};
  const std::vector<PlayTeamRow> rows = selected_play_teams(rig.setup);
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(rows[1].team.pool_index, 3U);
  EXPECT_EQ(rows[1].tumbets, 5);
  // Removing the first keeps the second team's count, now first.
  rig.frames(2);
  rig.focus().focused = team_row_id(0);
  rig.harness().key(Key::X);
  (void)rig.frame();
  const std::vector<PlayTeamRow> after = selected_play_teams(rig.setup);
  ASSERT_EQ(after.size(), 1U);
  EXPECT_EQ(after[0].team.pool_index, 3U);
  EXPECT_EQ(after[0].tumbets, 5);
}

TEST(PlayPage, RefusedTeamAndOptionChangesKeepTheSetup) {
  PlayRig rig;
  rig.choose({0, 1});
  rig.setup.job_running = true;
  PlayContext play{rig.state, rig.setup, rig.services};
  EXPECT_EQ(toggle_play_team(play, 2), std::string(play_rules::kWaitForLoading));
  EXPECT_EQ(set_play_option_word(play, 1, 30), std::string(play_rules::kWaitForLoading));
  rig.setup.job_running = false;
  EXPECT_EQ(set_play_option_word(play, 31, 1), std::string(play_rules::kWordNotStored));
  EXPECT_TRUE(rig.services.applied_schemes.empty());
  EXPECT_EQ(set_play_option_word(play, 1, 30), std::nullopt);
  EXPECT_EQ(rig.services.applied_schemes.size(), 1U);
  EXPECT_EQ(play_rules::option_row_text(std::span<const std::uint8_t>(*rig.setup.option_scheme), 1), "30 s");
}

TEST(PlayPage, TwoQuickThemeChoicesLeaveTheSecondQueued) {
  PlayRig rig;
  rig.setup.job_running = true;
  (void)rig.frame();
  PlayContext play{rig.state, rig.setup, rig.services};
  // Three choices in one frame of the kit, through the page's own operation.
  int calls = 0;
  menu::testing::KitPage kit([&](menu::MenuFrame& frame) {
    if (calls++ > 0) return;
    choose_play_terrain(play, frame,
                        {.kind = play_terrain::PlayTerrainChange::Kind::Theme, .theme = "Data/LEVEL/Forest"});
    choose_play_terrain(play, frame,
                        {.kind = play_terrain::PlayTerrainChange::Kind::Theme, .theme = "Data/LEVEL/Hell"});
    choose_play_terrain(play, frame,
                        {.kind = play_terrain::PlayTerrainChange::Kind::Theme, .theme = "Data/LEVEL/Hell"});
  });
  (void)kit.frame();
  ASSERT_TRUE(rig.state.queued_change.has_value());
  EXPECT_EQ(rig.state.queued_change->theme, "Data/LEVEL/Hell");
  EXPECT_TRUE(rig.services.submitted.empty());
  // The same theme twice does not turn the diorama again.
  EXPECT_EQ(rig.services.diorama_themes, (std::vector<std::string>{"Data/LEVEL/Forest", "Data/LEVEL/Hell"}));
  // Once the job is done the page takes the change.
  rig.setup.job_running = false;
  (void)rig.frame();
  ASSERT_EQ(rig.services.submitted.size(), 1U);
  EXPECT_EQ(rig.services.submitted[0].request.theme, "Data/LEVEL/Hell");
  EXPECT_FALSE(rig.state.queued_change.has_value());
}

TEST(PlayPage, WithoutGameDataATerrainChangeIsRefused) {
  PlayRig rig;
  rig.setup.game_data_open = false;
  rig.frames(2);
  rig.focus().focused = ui::widget_id_from_key(kAddTeamKey);
  rig.harness().key(Key::X);
  (void)rig.frame();
  EXPECT_EQ(rig.notice().title, "No game data");
  EXPECT_EQ(rig.notice().message, kChooseOriginalData);
  EXPECT_FALSE(rig.state.queued_change.has_value());
}

}  // namespace
}  // namespace zk::menu_play
