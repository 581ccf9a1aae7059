// The hotseat start panel: the tumbet limits, the victories slider with its control sound, the rules
// buttons, the bank library's one load, the Start button with its live status line, and the
// starting-team drop-down.
#include <gtest/gtest.h>

#include <array>
#include <expected>
#include <optional>
#include <string>
#include <vector>
#include <utility>

#include "zk/hotseat_panels/start_panel.h"
#include "zk/ui/input.h"
#include "zk/ui_testkit/harness.h"

namespace zk::hotseat_panels {
namespace {

// Test double of the desktop's services: it records what the panel asked for and answers as told.
class RecordingStartServices final : public StartPanelServices {
 public:
  // The sound is recorded before the answer is given, so a refused request still shows up in
  // `sounds`.
  [[nodiscard]] bool request_control_sound(std::uint8_t sound) override {
    sounds.push_back(sound);
    return accept_sound;
  }
  // The health is recorded even when the call is refused, so a test can tell a refused request
  // from one that was never made.
  [[nodiscard]] std::expected<void, std::string> apply_quick_start_rules(std::uint16_t health) override {
    healths.push_back(health);
    if (rules_refusal) return std::unexpected(*rules_refusal);
    return {};
  }
  void finish_bank_editing() override { ++bank_finishes; }
  [[nodiscard]] bool bank_library_ready() const override { return bank_ready; }
  [[nodiscard]] bool bank_library_load_requested() const override { return load_requested; }
  // Raising `load_requested` here lets the panel's next frame see the load as already asked for.
  // Without it, each later frame with an unready library could ask again and `bank_loads` would
  // grow.
  void start_bank_library_load() override {
    ++bank_loads;
    load_requested = true;
  }
  [[nodiscard]] std::expected<void, std::string> begin_hotseat_match() override {
    ++starts;
    if (start_refusal) return std::unexpected(*start_refusal);
    return {};
  }
  // Writes through a pointer that starts null, so the rig has to set it before the panel can reach
  // this call.
  void show_status_line(std::string sentence) override { *status_line = std::move(sentence); }
  void dismiss_preparation_cancel_notice() override { *cancel_notice = false; }

  // The status line and the cancelled preparation's notice the panel reads, which the rig holds.
  std::string* status_line = nullptr;
  bool* cancel_notice = nullptr;
  std::vector<std::uint8_t> sounds;
  bool accept_sound = true;
  std::vector<std::uint16_t> healths;
  std::optional<std::string> rules_refusal;
  int bank_finishes = 0;
  // Ready by default, so a test that is not about the bank library finds the Start button free of
  // that condition.
  bool bank_ready = true;
  bool load_requested = false;
  int bank_loads = 0;
  int starts = 0;
  std::optional<std::string> start_refusal;
};

// One panel with all the state it edits, drawn by a headless harness. Member order matters:
// `fields` is built from the members above it, and the draw callback reads `fields`, `facts` and
// `services`. The callback captures `this` and the services point into the rig, so a rig must stay
// where it was built. Tests change members directly and draw a frame to make the panel see them.
struct StartRig {
  std::uint8_t victories = 3;
  std::array<std::uint8_t, kStartPanelTeams> counts{4, 4, 0, 0, 0, 0};
  std::uint8_t starting = 0;
  std::uint8_t fuse = 3;
  std::string status;
  std::string note;
  bool cancel_notice = false;
  StartPanelFields fields{victories, counts, starting, fuse, status, note, cancel_notice};
  StartPanelFacts facts{.team_count = 2};
  RecordingStartServices services;
  ui_testkit::UiHarness harness{
      [this](ui::Ui& root) { hotseat_start_status_panel(root, fields, facts, services); }, {640.0F, 2000.0F}};
  // The pointers are set before the first frame because the panel may write through them while it
  // draws. That frame also fills the node tree, so lookups work as soon as the rig exists.
  StartRig() {
    services.status_line = &status;
    services.cancel_notice = &cancel_notice;
    harness.frame();
  }
  // Returns null when no button has that name. Tests look the button up again after drawing
  // instead of keeping the pointer across frames.
  [[nodiscard]] const ui::AccessNode* button(std::string_view name) const {
    return harness.find_node(ui::Role::Button, name);
  }
};

// Indexed by team count. Three teams get 18 / 3 = 6 and four get 18 / 4 = 4, rounded down, while
// two teams would get 9 but are held at 8. Counts of zero and one also give 8, and seven gives the
// same 3 as six.
TEST(StartPanel, TheLargestTumbetCountKeepsEveryMatchWithinEighteen) {
  const std::array<std::uint8_t, 8> expected{8, 8, 8, 6, 4, 3, 3, 3};
  for (std::size_t teams = 0; teams < expected.size(); ++teams)
    EXPECT_EQ(largest_tumbets(teams), expected[teams]);
}

TEST(StartPanel, EachSelectedTeamHasATumbetEntryUpToItsLimit) {
  // Each pair is a team count and the limit expected for it. A new rig per pair keeps counts and
  // widget memory from leaking into the next case.
  for (const auto& [teams, largest] : {std::pair{6U, 3.0}, std::pair{3U, 6.0}, std::pair{2U, 8.0}}) {
    StartRig rig;
    rig.facts.team_count = teams;
    rig.harness.frame();
    for (std::size_t i = 1; i <= teams; ++i) {
      const std::string name = "Team " + std::to_string(i) + " tumbets";
      const ui::AccessNode* entry = rig.harness.find_node(ui::Role::Slider, name);
      ASSERT_NE(entry, nullptr) << name;
      EXPECT_EQ(entry->max_numeric_value, largest) << teams;
    }
    // The entry just past the last selected team must be absent, for instance "Team 4 tumbets"
    // when three teams are selected.
    EXPECT_EQ(rig.harness.find_node(ui::Role::Slider, "Team " + std::to_string(teams + 1) + " tumbets"),
              nullptr);
  }
}

TEST(StartPanel, MovingTheVictoriesFromThreeToFourStoresFourAndAsksSoundSixteen) {
  StartRig rig;
  ASSERT_TRUE(rig.harness.act_on_node(ui::Role::Slider, kVictoriesLabel, ui::kActionIncrement));
  EXPECT_EQ(rig.victories, 4);
  // Comparing the whole list also proves that drawing the first frame asked for no sound.
  EXPECT_EQ(rig.services.sounds, std::vector<std::uint8_t>{kVictoriesSound});
  // A refused sound keeps the new value.
  rig.services.accept_sound = false;
  ASSERT_TRUE(rig.harness.act_on_node(ui::Role::Slider, kVictoriesLabel, ui::kActionIncrement));
  EXPECT_EQ(rig.victories, 5);
}

TEST(StartPanel, AStoredCountAboveTheNewLargestStaysUntilItsEntryIsEdited) {
  StartRig rig;
  // The eights are written straight into the state, past the sliders, and are within the limit of
  // 8 that two teams have.
  rig.counts = {8, 8, 0, 0, 0, 0};
  rig.harness.frame();
  // Two more teams lower the largest count to 4; the stored eights are not re-clamped.
  rig.facts.team_count = 4;
  rig.counts[2] = 4;
  rig.counts[3] = 4;
  // Two frames are drawn so that a clamp applied on either of them would show in the counts.
  rig.harness.frames(2);
  EXPECT_EQ(rig.counts, (std::array<std::uint8_t, kStartPanelTeams>{8, 8, 4, 4, 0, 0}));
  ASSERT_NE(rig.harness.find_node(ui::Role::Slider, "Team 1 tumbets"), nullptr);
  EXPECT_EQ(rig.harness.find_node(ui::Role::Slider, "Team 1 tumbets")->max_numeric_value, 4.0);
  // An edit of the first entry is clamped into the new range; the second keeps its eight.
  ASSERT_TRUE(rig.harness.act_on_node(ui::Role::Slider, "Team 1 tumbets", ui::kActionDecrement));
  // The result is 4 and not 3, so the decrement works on the stored 8 and its result is clamped,
  // instead of starting from a value already cut to 4.
  EXPECT_EQ(rig.counts[0], 4);
  EXPECT_EQ(rig.counts[1], 8);
}

// The name of the node that holds the keyboard focus, empty when none does.
std::string focused_name(const ui_testkit::UiHarness& harness) {
  // Searches the tree for the node whose id equals the focused id. A focus id that matches no node
  // also ends in the empty string.
  for (const auto& [id, node] : harness.tree().nodes)
    if (id == harness.tree().focus) return ui_testkit::node_name(node);
  return {};
}

// The cancel notice doubles as a pending request for focus. The test raises the three blocking
// conditions one after another and checks that the notice outlives each, then clears the last and
// expects the focus to move and the notice to go.
TEST(StartPanel, ACancelledPreparationFocusesStartInTheFirstFrameItIsEnabled) {
  StartRig rig;
  rig.cancel_notice = true;
  rig.facts.data_job_running = true;
  rig.harness.frame();
  EXPECT_TRUE(rig.cancel_notice) << "a data operation still runs";
  rig.facts.data_job_running = false;
  rig.facts.preparation_running = true;
  rig.harness.frame();
  EXPECT_TRUE(rig.cancel_notice) << "a preparation runs";
  rig.facts.preparation_running = false;
  // The sound-bank library is still loading: the button stays disabled and the request waits.
  rig.services.bank_ready = false;
  // Marks the load as already under way, so the panel waits for it instead of starting one.
  rig.services.load_requested = true;
  rig.harness.frame();
  EXPECT_TRUE(rig.button(kStartMatchText)->disabled);
  EXPECT_TRUE(rig.cancel_notice) << "the sound-bank library is loading";
  EXPECT_NE(focused_name(rig.harness), kStartMatchText);

  rig.services.bank_ready = true;
  rig.harness.frames(2);
  EXPECT_FALSE(rig.cancel_notice);
  EXPECT_FALSE(rig.button(kStartMatchText)->disabled);
  EXPECT_EQ(focused_name(rig.harness), kStartMatchText);
}

TEST(StartPanel, TheRulesButtonsLeaveTheirNoteOrTheRefusal) {
  StartRig rig;
  // An old sentence is planted so that the check for an empty status proves that accepted rules
  // clear it.
  rig.status = "Old status.";
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, kUseQuickRulesText));
  EXPECT_EQ(rig.services.healths, std::vector<std::uint16_t>{kQuickMatchHealth});
  EXPECT_EQ(rig.note,
            "Preview rules selected: 1 health, 60-second turns, calm wind, 30-minute round, no water rise or "
            "energy "
            "reduction.");
  EXPECT_TRUE(rig.status.empty());
  rig.services.rules_refusal = "The option file is refused.";
  // The other rules button is used for the refusal, so both buttons are exercised. The refusal
  // goes to the status line, not to the note.
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, kUsePreviewRulesText));
  EXPECT_EQ(rig.status, "The option file is refused.");
}

TEST(StartPanel, AnUnsettledBankLibraryIsLoadedOnceAndHoldsTheStart) {
  StartRig rig;
  // The rig's first frame ran with a ready library, so the count of loads still stands at zero
  // here.
  rig.services.bank_ready = false;
  rig.harness.frames(3);
  // Three frames lead to one load, because the double reports the request as made from the first
  // of them on.
  EXPECT_EQ(rig.services.bank_loads, 1);
  ASSERT_NE(rig.button(kStartMatchText), nullptr);
  EXPECT_TRUE(rig.button(kStartMatchText)->disabled);
  rig.services.bank_ready = true;
  rig.harness.frame();
  EXPECT_FALSE(rig.button(kStartMatchText)->disabled);
}

TEST(StartPanel, ARefusedStartShowsItsSentenceAsAnAtomicLiveStatus) {
  StartRig rig;
  // The sentence must be absent before the click, otherwise finding it later would prove nothing.
  EXPECT_EQ(rig.harness.find_node(ui::Role::Label, "Finish loading and open local hotseat setup first."),
            nullptr);
  rig.services.start_refusal = "Finish loading and open local hotseat setup first.";
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, kStartMatchText));
  EXPECT_EQ(rig.services.starts, 1);
  EXPECT_EQ(rig.status, "Finish loading and open local hotseat setup first.");
  // The click stored the sentence in the state; a further frame builds the label from it.
  rig.harness.frame();
  const ui::AccessNode* status = rig.harness.find_node(ui::Role::Label, rig.status);
  ASSERT_NE(status, nullptr);
  // A polite live region is announced without interrupting speech, and an atomic one is read as a
  // whole instead of only its changed part.
  EXPECT_EQ(status->live, ui::LiveRegion::Polite);
  EXPECT_TRUE(status->atomic);
  rig.services.start_refusal.reset();
  // An accepted start clears the sentence left by the refusal before it.
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, kStartMatchText));
  EXPECT_TRUE(rig.status.empty());
}

TEST(StartPanel, ARunningDataOperationHoldsTheSliderRulesAndStartButNotTheEntries) {
  StartRig rig;
  rig.facts.data_job_running = true;
  rig.harness.frame();
  EXPECT_TRUE(rig.button(kStartMatchText)->disabled);
  EXPECT_TRUE(rig.button(kUsePreviewRulesText)->disabled);
  EXPECT_TRUE(rig.harness.find_node(ui::Role::Slider, kVictoriesLabel)->disabled);
  // Team entries and the fuse only edit stored values, and they stay usable while the data
  // operation runs.
  EXPECT_FALSE(rig.harness.find_node(ui::Role::Slider, "Team 1 tumbets")->disabled);
  EXPECT_FALSE(rig.harness.find_node(ui::Role::Slider, kFuseLabel)->disabled);
}

TEST(StartPanel, WithoutMatchPlayTheStartStaysDisabledAndSaysSo) {
  StartRig rig;
  rig.facts.engine_unavailable = true;
  rig.harness.frame();
  EXPECT_TRUE(rig.button(kStartMatchText)->disabled);
  EXPECT_NE(rig.harness.find_node(ui::Role::Label, kMatchPlayMissingText), nullptr);
}

TEST(StartingTeamChoice, TheListOffersTheOriginalOrderAndEachSelectedTeam) {
  StartRig rig;
  rig.facts.team_count = 4;
  // Starting teams are numbered from one; zero stands for the original order, as the next test's
  // closed drop-down shows.
  rig.starting = 4;
  rig.harness.frame();
  rig.facts.team_count = 2;
  rig.harness.frame();
  // The stored team stays, shown on the closed drop-down, though only two teams are selected.
  EXPECT_NE(rig.harness.find_node(ui::Role::ComboBox, "Starting team 4"), nullptr);
  // The options are looked up only after the click and another frame, since the list has to be
  // open to appear in the tree.
  ASSERT_TRUE(rig.harness.click_node(ui::Role::ComboBox, "Starting team 4"));
  rig.harness.frame();
  EXPECT_NE(rig.harness.find_node(ui::Role::ListBoxOption, kOriginalOrderText), nullptr);
  EXPECT_NE(rig.harness.find_node(ui::Role::ListBoxOption, "Starting team 2"), nullptr);
  // Team 3 is missing although the stored choice is 4: the list follows the selected count, not
  // the stored value.
  EXPECT_EQ(rig.harness.find_node(ui::Role::ListBoxOption, "Starting team 3"), nullptr);
  ASSERT_TRUE(rig.harness.click_node(ui::Role::ListBoxOption, "Starting team 1"));
  EXPECT_EQ(rig.starting, 1);
}

TEST(StartingTeamChoice, NoSelectedTeamOffersOnlyTheOriginalOrder) {
  StartRig rig;
  rig.facts.team_count = 0;
  rig.harness.frame();
  EXPECT_EQ(rig.harness.find_node(ui::Role::Slider, "Team 1 tumbets"), nullptr);
  // The rig's starting value is zero, so the closed drop-down carries the name of the original
  // order.
  ASSERT_TRUE(rig.harness.click_node(ui::Role::ComboBox, kOriginalOrderText));
  rig.harness.frame();
  EXPECT_NE(rig.harness.find_node(ui::Role::ListBoxOption, kOriginalOrderText), nullptr);
  EXPECT_EQ(rig.harness.find_node(ui::Role::ListBoxOption, "Starting team 1"), nullptr);
}

}  // namespace
}  // namespace zk::hotseat_panels
