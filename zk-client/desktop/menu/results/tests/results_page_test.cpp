// The Results section's choice of what to show, the mission card's texts and buttons, and the
// round outcome's pure rules: the block messages, the series line, the typed seed.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "kit_page.h"
#include "results_test_desktop.h"
#include "zk/menu/menu_art.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_results/results_page.h"
#include "zk/menu_results/round_outcome_page.h"
#include "zk/ui/paint.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::menu_results {
namespace {

using menu::testing::KitPage;
using testing::FakeResultsDesktop;

// One condition is spoiled at a time and put back before the next, so each empty result has a
// single cause. The series is the exception: it stays reset, and the mission result set after it
// then brings a page back without any round series.
TEST(ResultsPageKind, WhatTheSectionShows) {
  FakeResultsDesktop desktop;
  // The key {77, 3} is the fake's default round reference, handed through into the page kind.
  EXPECT_EQ(results_page_kind(desktop), (ResultsPageKind{ResultsPageKindCode::RoundOutcome, {77, 3}}));
  desktop.playing = true;
  EXPECT_FALSE(results_page_kind(desktop)) << "nothing while an action replay plays";
  desktop.playing = false;
  desktop.page = 4;
  EXPECT_FALSE(results_page_kind(desktop));
  desktop.page = kShellResultsPage;
  desktop.blocked = true;
  EXPECT_FALSE(results_page_kind(desktop));
  desktop.blocked = false;
  desktop.series.reset();
  EXPECT_FALSE(results_page_kind(desktop));
  desktop.mission = MissionResultFacts{};
  EXPECT_EQ(results_page_kind(desktop)->code, ResultsPageKindCode::MissionResult);
}

// The save state changes only the second sentence of a won mission's message: the three rows for
// mission 3 differ in nothing else. A lost mission's text does not mention the save even though
// its row says Saving.
TEST(MissionCard, TextsForEveryStateAndTheSaveSaysOnlyWhatHappened) {
  struct Case {
    std::uint8_t state;
    bool has_next;
    std::int32_t mission;
    ProgressSave save;
    MissionCardTexts expected;
  };
  // The last two rows take mission numbers on either side of the range 1 to 45. For 0 and 46 the
  // heading falls back to plain "Mission", with no difficulty and no number.
  const std::vector<Case> cases{
      {kMissionNoResult,
       false,
       17,
       ProgressSave::Saving,
       {"Mission over", "Waiting for the mission's result\u2026", "Mission"}},
      {kMissionLost,
       false,
       17,
       ProgressSave::Saving,
       {"Mission failed", "Progress is unchanged. Try the mission again from Missions.",
        "Medium \u00B7 Mission 17"}},
      {kMissionWon,
       true,
       3,
       ProgressSave::Saving,
       {"Mission complete!", "Mission 4 is unlocked. Saving your progress\u2026",
        "Beginner \u00B7 Mission 3"}},
      {kMissionWon,
       true,
       3,
       ProgressSave::Failed,
       {"Mission complete!", "Mission 4 is unlocked. Your progress has not been saved yet.",
        "Beginner \u00B7 Mission 3"}},
      {kMissionWon,
       true,
       3,
       ProgressSave::Saved,
       {"Mission complete!", "Mission 4 is unlocked. Your progress is saved.", "Beginner \u00B7 Mission 3"}},
      {kMissionWon,
       false,
       45,
       ProgressSave::Saved,
       {"Final mission complete!", "You have won all 45 missions. Your progress is saved.",
        "Expert \u00B7 Mission 45"}},
      {kMissionLost, false, 0, ProgressSave::Saving, {"Mission failed", "", "Mission"}},
      {kMissionLost, false, 46, ProgressSave::Saving, {"Mission failed", "", "Mission"}},
  };
  for (const Case& c : cases) {
    MissionResultFacts facts;
    facts.state = c.state;
    facts.has_next = c.has_next;
    facts.mission_number = c.mission;
    // For mission 3 this gives 4, the number the message announces as unlocked. For mission 45 it
    // gives 46, which must not show up in the text because has_next is false there.
    facts.unlocked_mission = c.mission + 1;
    facts.save = c.save;
    const MissionCardTexts texts = mission_card_texts(facts);
    EXPECT_EQ(texts.title, c.expected.title);
    // An empty expected message means the message is not compared, not that it must be empty. The
    // rows for missions 0 and 46 use this, so only their title and heading are checked.
    if (!c.expected.message.empty()) EXPECT_EQ(texts.message, c.expected.message);
    EXPECT_EQ(texts.heading, c.expected.heading) << c.mission;
  }
}

// The page is drawn from the fixture's own desktop and menu state, so a test changes a field and
// draws another frame to see the effect.
class MissionCardTest : public ::testing::Test {
 protected:
  // The drawing callback captures the fixture by pointer and runs on every frame, so the returned
  // page must not be used after the fixture is gone.
  KitPage page_of() {
    return KitPage([this](menu::MenuFrame& f) { results_page(desktop, results, menu, f, kPage); });
  }
  // Gives null when the last drawn tree has no widget with this key, which is how the tests tell a
  // button that is not offered from one that is merely disabled.
  const ui::AccessNode* node(KitPage& page, std::string_view key) {
    return page.harness().node(ui::widget_id_from_key(key));
  }
  static constexpr ui::Rect kPage{{0.0F, 0.0F}, {800.0F, 600.0F}};
  FakeResultsDesktop desktop;
  ResultsMenuState results;
  menu::MenuState menu{};
};

TEST_F(MissionCardTest, WinningTheFinalMissionOffersOnlyBackToMissions) {
  // The two numbers are the unlocked mission and then the mission played, the reverse of the order
  // in the text table's cases. After them come the save state, whether a failed save can be
  // retried, its message, and whether a save job is running.
  desktop.mission = MissionResultFacts{kMissionWon, false, 45, 45, ProgressSave::Saved, false, {}, false};
  KitPage page = page_of();
  page.frames(2);
  ASSERT_NE(node(page, kMissionContinueKey), nullptr);
  EXPECT_EQ(ui_testkit::node_name(*node(page, kMissionContinueKey)), "Back to missions");
  EXPECT_EQ(node(page, kMissionBackKey), nullptr);
  // Nothing was clicked or focused beforehand, so Enter has to reach the continue button through
  // the page's own handling.
  page.harness().key(ui::Key::Enter);
  page.frames(1);
  EXPECT_EQ(desktop.leaves, 1);
}

// The fake only counts leaving and keeps its mission result, so the same card stays up and can be
// answered three times in a row: Enter, Enter again, then Escape.
TEST_F(MissionCardTest, WinningMissionThreeSelectsMissionFourUnlessItIsSelectedAlready) {
  desktop.mission = MissionResultFacts{kMissionWon, true, 4, 3, ProgressSave::Saved, false, {}, false};
  desktop.selected = 3;
  KitPage page = page_of();
  page.frames(2);
  EXPECT_EQ(ui_testkit::node_name(*node(page, kMissionContinueKey)), "Next mission");
  EXPECT_NE(node(page, kMissionBackKey), nullptr);
  page.harness().key(ui::Key::Enter);
  page.frames(1);
  EXPECT_EQ(desktop.selected, 4);
  EXPECT_EQ(desktop.leaves, 1);
  // The first Enter has left mission 4 selected, and only the counter is cleared here. The next
  // Enter therefore finds the wanted mission in place and must leave without selecting it again.
  desktop.selections = 0;
  page.harness().key(ui::Key::Enter);
  page.frames(1);
  EXPECT_EQ(desktop.selections, 0) << "mission 4 is selected already";
  // Back is "Back to missions": no selection, cue 2.
  page.harness().key(ui::Key::Escape);
  page.frame();
  // The count of three is the two presses of Enter and the one of Escape, so skipping the
  // selection did not skip leaving.
  EXPECT_EQ(desktop.leaves, 3);
  EXPECT_EQ(page.cues(), (std::vector<std::uint8_t>{menu::kCueBack}));
}

// The steps follow one save from Failed through Saving to Saved. The fake's retry makes the first
// change and the test itself makes the second, since nothing in the fake ever finishes a save.
TEST_F(MissionCardTest, AFailedSaveShowsTheHonestMessageAndTheRetryWhichSucceeds) {
  desktop.mission = MissionResultFacts{
      kMissionWon, true, 4, 3, ProgressSave::Failed, true, "Mission progress could not be saved.", false};
  KitPage page = page_of();
  page.frames(2);
  const ui::AccessNode* title = page.harness().node(ui::widget_id_from_key("menu-results-mission-title"));
  ASSERT_NE(title, nullptr);
  // The title node's accessible name holds the message as well as the title, so the sentence is
  // searched for inside it rather than compared with the whole name.
  EXPECT_NE(ui_testkit::node_name(*title).find("Your progress has not been saved yet."), std::string::npos);
  EXPECT_EQ(ui_testkit::node_name(*title).find("Your progress is saved."), std::string::npos);
  const ui::AccessNode* retry = node(page, kRetrySaveKey);
  ASSERT_NE(retry, nullptr);
  EXPECT_FALSE(retry->disabled);
  const std::array<double, 4> b = *retry->bounds;
  // The bounds hold two opposite corners, x at 0 and 2 and y at 1 and 3, so the averages give the
  // middle of the button.
  page.harness().click_at({static_cast<float>((b[0] + b[2]) / 2), static_cast<float>((b[1] + b[3]) / 2)});
  page.frames(2);
  EXPECT_EQ(desktop.retries, 1);
  EXPECT_NE(ui_testkit::node_name(*page.harness().node(ui::widget_id_from_key("menu-results-mission-title")))
                .find("Saving your progress\u2026"),
            std::string::npos);
  // The fake's retry has replaced Failed with Saving and cleared retryable_failure, after which
  // the button must be gone from the tree and not just disabled.
  EXPECT_EQ(node(page, kRetrySaveKey), nullptr);
  // The save answers.
  desktop.mission->save = ProgressSave::Saved;
  // The running flag has to be cleared together with the new save state, because the fake's retry
  // set it and nothing else resets it.
  desktop.mission->save_job_running = false;
  page.frames(1);
  EXPECT_NE(ui_testkit::node_name(*page.harness().node(ui::widget_id_from_key("menu-results-mission-title")))
                .find("Your progress is saved."),
            std::string::npos);
}

// The failure can still be retried here, so the button stays in the tree. Only the running job,
// the last field, disables it.
TEST_F(MissionCardTest, TheRetryIsDisabledWhileASaveJobRuns) {
  desktop.mission = MissionResultFacts{kMissionWon, true, 4, 3, ProgressSave::Failed, true, "Failed.", true};
  KitPage page = page_of();
  page.frames(2);
  ASSERT_NE(node(page, kRetrySaveKey), nullptr);
  EXPECT_TRUE(node(page, kRetrySaveKey)->disabled);
}

// The x coordinates of the meshes painted with the texture, rounded to a tenth of a point.
std::set<long> texture_xs(const ui::FrameOutput& output, ui::TextureId texture) {
  // The set drops repeated values, so its size says how the picture stands: an upright rectangle's
  // corners share two x coordinates, while a tilted one has four. Rounding keeps tiny float
  // differences from counting twice; 12.34 and 12.341 both become 123. An empty set means that
  // nothing was painted with the texture.
  std::set<long> xs;
  for (const ui::Shape& shape : menu::testing::shapes_of(output)) {
    const auto* mesh = std::get_if<ui::MeshShape>(&shape.value);
    if (mesh == nullptr || mesh->mesh->texture != texture) continue;
    for (const ui::Vertex& v : mesh->mesh->vertices) xs.insert(std::lround(v.pos.x * 10.0F));
  }
  return xs;
}

TEST_F(MissionCardTest, ALossShowsTheGreyArtworkUprightAndAWinTheTiltedOne) {
  // The two pictures get different texture ids, 5 for the coloured one and 6 for the grey one, so
  // the painted meshes show which was chosen. The page keeps only a pointer to this map, which is
  // why it is declared before the page and outlives it.
  menu::MenuArtTextures art;
  art.emplace("s262", menu::MenuArtTexture{ui::TextureId{5}, nullptr, {64.0F, 64.0F}});
  art.emplace("s262grey", menu::MenuArtTexture{ui::TextureId{6}, nullptr, {64.0F, 64.0F}});
  desktop.mission = MissionResultFacts{kMissionLost, false, 0, 9, ProgressSave::Saved, false, {}, false};
  KitPage page = page_of();
  page.art = &art;
  page.frame();
  EXPECT_EQ(texture_xs(page.harness().output(), ui::TextureId{5}).size(), 0U);
  EXPECT_EQ(texture_xs(page.harness().output(), ui::TextureId{6}).size(), 2U) << "upright: two x coordinates";
  // Only the state changes between the two frames, so both the other texture and the tilt must
  // follow from the win alone.
  desktop.mission->state = kMissionWon;
  page.frame();
  EXPECT_EQ(texture_xs(page.harness().output(), ui::TextureId{6}).size(), 0U);
  EXPECT_EQ(texture_xs(page.harness().output(), ui::TextureId{5}).size(), 4U) << "tilted: four corners apart";
}

// The accepted range is exactly that of 32 unsigned bits: 4294967295 is the largest value, and one
// more is refused rather than wrapped to 0. Spaces around the number and one leading plus are
// allowed, but a plus without digits, a minus, trailing letters and blank text are not.
TEST(RematchSeed, TheSeedsAcceptedAndRefused) {
  struct Case {
    std::string_view text;
    std::optional<std::uint32_t> seed;
  };
  for (const Case& c :
       {Case{"0", 0U}, Case{"4294967295", 4294967295U}, Case{"+7", 7U}, Case{" 12345 ", 12345U},
        Case{"4294967296", std::nullopt}, Case{"-1", std::nullopt}, Case{"+", std::nullopt},
        Case{"12a", std::nullopt}, Case{"   ", std::nullopt}, Case{"", std::nullopt}}) {
    EXPECT_EQ(rematch_seed(c.text), c.seed) << c.text;
  }
}

// FirstToTwo needs two wins although its target is 0 here, so the target matters only to
// FirstToTarget. NotSettled is never decided, not even at nine wins, and has no line. A target of
// 1 gives the singular "1 win".
TEST(RoundSeries, WhenTheSeriesIsDecidedAndItsLine) {
  struct Case {
    app::SeriesRule rule;
    std::uint8_t target;
    std::int32_t wins;
    bool decided;
    std::optional<std::string> line;
  };
  const std::vector<Case> cases{
      {app::SeriesRule::FirstToTwo, 0, 1, false, "First to 2 wins takes the series"},
      {app::SeriesRule::FirstToTwo, 0, 2, true, "Reds wins the series"},
      {app::SeriesRule::OneWin, 0, 0, false, std::nullopt},
      {app::SeriesRule::OneWin, 0, 1, true, "Reds wins the series"},
      {app::SeriesRule::FirstToTarget, 3, 2, false, "First to 3 wins takes the series"},
      {app::SeriesRule::FirstToTarget, 3, 3, true, "Reds wins the series"},
      {app::SeriesRule::FirstToTarget, 1, 0, false, "First to 1 win takes the series"},
      {app::SeriesRule::NotSettled, 0, 9, false, std::nullopt},
  };
  const std::vector<ReportTeam> rows{{"Reds", 11, 0}};
  for (const Case& c : cases) {
    app::RoundSeries series;
    series.rule = c.rule;
    series.target = c.target;
    // The team with the wins stands second, behind one with none, so a check of the first tally
    // alone would fail. Id 11 is the one that the report rows name Reds.
    series.tallies = {{app::TeamId{22}, 0}, {app::TeamId{11}, c.wins}};
    EXPECT_EQ(series_decided(series), c.decided);
    EXPECT_EQ(local_series_line(series, rows), c.line);
  }
  app::RoundSeries unknown;
  unknown.rule = app::SeriesRule::OneWin;
  // Team 5 has won but has no row to take a name from, so the line falls back to "A team".
  unknown.tallies = {{app::TeamId{5}, 1}};
  EXPECT_EQ(local_series_line(unknown, rows), "A team wins the series");
}

// Several checks make two reasons true at once to pin down which is reported. A pending request
// comes before a running job, and a decided series comes before a full history.
TEST(RoundBlock, TheFirstReasonThatApplies) {
  app::RoundSeries series;
  series.rule = app::SeriesRule::FirstToTwo;
  series.rounds.resize(3);
  const results_controls::ResultsControlPhase idle{};
  const results_controls::ResultsControlPhase pending = results_controls::phases::NextRoundPending{};
  EXPECT_EQ(round_block_message({&idle, false, OnlineSessionState::None, true, &series}), std::nullopt);
  // The job flag is set as well, yet the message is about the round being prepared.
  EXPECT_EQ(round_block_message({&pending, true, OnlineSessionState::None, true, &series}), kPreparingText);
  EXPECT_EQ(round_block_message({&idle, true, OnlineSessionState::None, true, &series}),
            "Finish the current resource operation before preparing another round.");
  EXPECT_EQ(round_block_message({&idle, false, OnlineSessionState::Match, true, &series}),
            "The normal match engine is unavailable. Results are retained.");
  // A missing engine gives the same sentence as an online match in the check above, so the player
  // cannot tell the two apart by the text.
  EXPECT_EQ(round_block_message({&idle, false, OnlineSessionState::None, false, &series}),
            "The normal match engine is unavailable. Results are retained.");
  EXPECT_EQ(round_block_message({&idle, false, OnlineSessionState::None, true, nullptr}),
            "The completed round history is unavailable. Results are retained.");
  series.rounds.resize(app::kMaxRetainedRounds);
  EXPECT_EQ(round_block_message({&idle, false, OnlineSessionState::None, true, &series}), kHistoryFullText);
  // The history is still full from the check above. Two wins decide a FirstToTwo series, and that
  // message now replaces the one about the history.
  series.tallies = {{app::TeamId{1}, 2}};
  EXPECT_EQ(round_block_message({&idle, false, OnlineSessionState::None, true, &series}),
            "The series winner is decided. Return to setup to start a new series.");
}

}  // namespace
}  // namespace zk::menu_results
