// The Teams page walked end to end through the UI test kit: the library file of a temporary user
// folder is loaded, a team is created, named, made a computer team of skill 75 and saved by the
// real data job worker (the file on disk then holds it), the statistics open and close, another
// team is deleted after its confirmation, and a leave with unsaved edits asks before it drops them.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "teams_test_support.h"
#include "worker_wait.h"
#include "zk/data_source/data_job.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu_teams/teams_page.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_editor_storage/team_library_file.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::menu_teams {
namespace {

using team_editor_storage::kTeamLibraryFileName;
using team_editor_storage::load_team_library_file;
using team_editor_storage::save_team_library_file;
using team_editor_storage::start_team_library_load;
using team_editor_storage::start_team_library_save;
using team_editor_storage::team_library_load_result;
using team_editor_storage::team_library_save_result;

namespace fs = std::filesystem;
using test::team_record;
using test::with_statistics;
using ui::Role;

// The program's side of the page over a user folder and a real data job slot.
class FolderDesktop final : public TeamsPageDesktop {
 public:
  explicit FolderDesktop(std::string folder) : folder_(std::move(folder)) {}
  // The slot alone does not decide this. The flag lets a test make the worker look busy without
  // starting a job.
  bool data_job_idle() const override { return slot.empty() && !other_job; }
  std::string status_line() const override { return "The data job stopped."; }
  // Loads the file in the call itself and not through the worker, so the page can be ready within
  // the first frames. A failure leaves ready unset and puts its text in the status, which the
  // failure panel relies on.
  void start_library_load(TeamsEditorState& state, team_editor_storage::TeamEditorState& pages) override {
    auto loaded = load_team_library_file(folder_);
    if (!loaded) {
      pages.team_status = loaded.error();
      return;
    }
    pages.library_state = std::move(*loaded);
    state.ready = true;
  }
  std::expected<void, std::string> start_library_save(const TeamLibraryDocument& library) override {
    ++saves;
    // Keeps a copy of the library as it is when the save starts. The pump needs it when the result
    // arrives, and by then the working library may have moved on.
    written = library.current;
    return start_team_library_save(slot, folder_, library);
  }
  std::span<const std::string> voice_choices() const override { return voices; }
  // Records bank and sound as one string, so a test can check which voice spoke which sample
  // without playing any audio.
  void preview_team_voice(std::string_view bank, std::string_view sound) override {
    spoken.push_back(std::string(bank) + "/" + std::string(sound));
  }
  // Refuses each request and leaves the fields untouched. The page's handling of unavailable
  // random names is tested against this.
  std::expected<void, std::string> random_names(TeamFields&, bool, std::size_t) override {
    return std::unexpected(std::string("Original random names are missing."));
  }
  void sync_play_teams() override { ++syncs; }
  void visit_started(TeamsEditorState&, team_editor_storage::TeamEditorState&) override { ++visits; }
  void play_cached_sound(std::uint8_t) override {}

  // The job pump of a frame: a finished save is applied to the team pages' record.
  void pump(team_editor_storage::TeamEditorState& pages) {
    data_source::DataJobPoll poll = data_source::poll_data_job(slot);
    if (auto* message = std::get_if<data_source::DataJobMessage>(&poll)) {
      if (auto result = team_library_save_result(*message, written))
        static_cast<void>(finish_team_save(pages, "", *result));
    }
  }

  data_source::DataJobSlot slot;
  // Another job of the program holds the data job slot.
  bool other_job = false;
  std::vector<std::string> voices{"Default", "Posh"};
  std::vector<std::string> spoken;
  int saves = 0;
  // The library the running save writes.
  team_library::TeamLibrary written;
  int syncs = 0;
  int visits = 0;

 private:
  std::string folder_;
};

// Holds the page's state, the shared record, the menu and a temporary folder, and runs the page as
// the body of a test harness. The tests act through clicks, keys and text events, then compare the
// state with the file on disk.
struct TeamsWalk {
  fs::path root;
  TeamsEditorState state;
  team_editor_storage::TeamEditorState pages;
  TeamsPageState page;
  menu::MenuUiState menu;
  std::unique_ptr<FolderDesktop> desktop;
  // The page is given the time at which it was entered. A test changes this number to start
  // another visit with the same state.
  double entered_at = 1.0;
  bool left = false;
  // The harness body uses the other members through this object, so the harness is declared last
  // and is destroyed before them.
  std::unique_ptr<ui_testkit::UiHarness> harness;

  TeamsWalk() {
    // The process id and a clock value keep the folders of test processes that run side by side
    // apart.
    root = fs::temp_directory_path() /
           ("zk-teams-walk-" + std::to_string(::getpid()) + "-" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(root);
    desktop = std::make_unique<FolderDesktop>(root.string());
    harness = std::make_unique<ui_testkit::UiHarness>(
        [this](ui::Ui& ui) {
          // The pump runs before the page, so a save that has finished is already applied when the
          // page draws in the same frame.
          desktop->pump(pages);
          // The list holds the cues of the latest frame only. A test that looks for a cue must do
          // so before it runs another frame.
          menu.cues.clear();
          menu::update_menu_motion_clock(menu.motion, 0.0, 0.0F, true, false);
          menu::begin_menu_input_frame(menu, ui.context());
          menu::MenuFrame frame{ui, menu.focus, menu.motion, menu.cues, menu.notice, 16.0F};
          const ui::Rect screen = ui::screen_rect(ui.context());
          const ui::Rect rect{{screen.min.x + 32.0F, screen.min.y + 80.0F},
                              {screen.max.x - 32.0F, screen.max.y - 48.0F}};
          // The call stands first in the condition, so the page still runs once left is true. With
          // the operands swapped, the page would stop being drawn after the first leave. The flag
          // stays set until a test clears it.
          left = menu_teams_page(*desktop, state, pages, page, frame, rect, entered_at) || left;
          menu.focus.layer = 0;
        },
        ui::Vec2{1280.0F, 800.0F});
  }
  ~TeamsWalk() {
    // The harness goes first, so no frame can use the folder while it is being removed.
    harness.reset();
    std::error_code ignored;
    // The overload with an error code does not report a failed removal by throwing, which would
    // end the program inside a destructor.
    fs::remove_all(root, ignored);
  }
  void frames(int n) { harness->frames(n); }
  bool click(std::string_view name) { return harness->click_node(Role::Button, name); }
  bool has(std::string_view name) const { return harness->find_node(Role::Button, name) != nullptr; }
  // Sends the key and runs one more frame, so the page's answer can be checked right after the
  // call.
  void key(ui::Key k) {
    harness->key(k);
    frames(1);
  }
  // Frames until the data job slot is empty again; a real worker, so the wait is bounded in time.
  void wait_for_job() {
    // Each turn of the wait runs a frame, because the slot is emptied by the pump inside the
    // frame. Waiting without frames would run into the time limit.
    EXPECT_TRUE(platform::testing::run_until([this] { return desktop->slot.empty(); }, [this] { frames(1); },
                                             "the team file's job"));
    // The extra frames let the page react to the finished save, for example with its notice or a
    // leave that was put off.
    frames(2);
  }
  // Reads the names from disk and not from the page's state, which shows what was really written.
  // A file that can't be loaded gives an empty list, the same as a library without teams.
  [[nodiscard]] std::vector<std::string> file_names() const {
    std::vector<std::string> names;
    auto loaded = load_team_library_file(root.string());
    if (loaded)
      for (const LibraryTeam& team : loaded->current.teams)
        names.push_back(team_library::decode_team_fields(team.record).name);
    return names;
  }
};

TEST(TeamsPageWalk, CreateNameComputerSkillSaveStatisticsAndDelete) {
  TeamsWalk walk;
  // The file has to exist before the first frame, because the page loads it when the visit starts.
  ASSERT_TRUE(save_team_library_file(walk.root.string(),
                                     test::library_of({{1, with_statistics(team_record("Alpha"), 2, 1, 1)},
                                                       {2, team_record("Beta", 0, "Posh")}}))
                  .has_value());
  walk.frames(3);
  ASSERT_TRUE(walk.state.ready);
  EXPECT_TRUE(walk.has("Alpha: Human"));
  EXPECT_TRUE(walk.has("Beta: Human · Posh"));
  // The visit selects a team by itself; no row has been clicked yet.
  EXPECT_EQ(walk.pages.selected_team, 1U);

  // A new team, named through its field.
  ASSERT_TRUE(walk.click("+ New team"));
  walk.frames(1);
  ASSERT_TRUE(walk.pages.selected_team.has_value());
  const std::uint64_t created = *walk.pages.selected_team;
  EXPECT_EQ(walk.pages.field_draft->name, "New team");
  EXPECT_EQ(walk.menu.notice.title, "");
  const auto name_field = walk.harness->find_node_id(Role::TextInput, "Team name");
  ASSERT_TRUE(name_field.has_value());
  // Replaces the field's whole text in one event, which is handled in the frames that follow.
  // Before them the draft still has the old name.
  walk.harness->push(ui::InputEvent::set_value_text(*name_field, "Wasps"));
  walk.frames(2);
  EXPECT_EQ(walk.pages.field_draft->name, "Wasps");

  // Computer, then skill 75 from the "Good" preset and 25 steps.
  ASSERT_TRUE(walk.click("Controller: Human"));
  walk.frames(1);
  EXPECT_EQ(walk.pages.field_draft->controller, 50);
  // A click focuses the row and steps it once; the arrow keys step it on.
  ASSERT_TRUE(walk.harness->click_node(Role::Slider, "CPU skill: 50"));
  // The click has moved the skill from 50 to 51, and 24 arrow steps of 1 bring it to 75.
  for (int i = 0; i < 24; ++i) walk.key(ui::Key::ArrowRight);
  walk.frames(1);
  EXPECT_EQ(walk.pages.field_draft->controller, 75);
  // The roster row shows the draft's name and skill before anything is saved.
  EXPECT_TRUE(walk.has("Wasps: Computer · skill 75 · Default"));

  ASSERT_TRUE(walk.click("Save"));
  // Checked before the wait, since the pump returns the operation to idle as soon as the result is
  // in.
  EXPECT_EQ(teams_storage_operation(walk.pages), TeamStorageOperation::Saving);
  walk.wait_for_job();
  EXPECT_EQ(teams_storage_operation(walk.pages), TeamStorageOperation::Idle);
  EXPECT_EQ(walk.menu.notice.title, "Team saved");
  EXPECT_EQ(walk.file_names(), (std::vector<std::string>{"Alpha", "Beta", "Wasps"}));
  // The play teams are brought up to date once for the finished save, and not for the edits before
  // it.
  EXPECT_EQ(walk.desktop->syncs, 1);

  // The statistics: a row per team; Back closes them.
  ASSERT_TRUE(walk.click("Statistics"));
  walk.frames(1);
  EXPECT_EQ(walk.page.overlay, TeamsOverlay::Statistics);
  // Alpha has played, so its zeros are shown as 0. Wasps has no games, so its figures are dots.
  EXPECT_TRUE(walk.has("Alpha: Played 2, Won 1, Lost 1, Kills 0, Killed 0, Difference 0, Points 0"));
  EXPECT_TRUE(walk.has("Wasps: Played ., Won ., Lost ., Kills ., Killed ., Difference ., Points ."));
  // With the statistics open, Escape closes only the table. The page itself must stay, as the
  // check of left shows.
  walk.key(ui::Key::Escape);
  EXPECT_EQ(walk.page.overlay, TeamsOverlay::None);
  EXPECT_FALSE(walk.left);
  walk.frames(1);

  // Delete Beta after the confirmation; the save writes the library without it.
  ASSERT_TRUE(walk.click("Beta: Human · Posh"));
  walk.frames(1);
  EXPECT_EQ(walk.pages.selected_team, 2U);
  // Choosing a team plays a sample in that team's own voice, here the Posh bank.
  EXPECT_EQ(walk.desktop->spoken.back(), "Posh/Hello.wav");
  ASSERT_TRUE(walk.click("Delete team"));
  walk.frames(1);
  ASSERT_EQ(walk.page.overlay, TeamsOverlay::DeleteConfirmation);
  // Two "Delete team" buttons now: the form's link under the dialog is inert, the dialog's acts.
  const auto* go = walk.harness->find_node(Role::Button, "Delete team");
  ASSERT_NE(go, nullptr);
  // Both buttons have the same label, so a search by name could return either. The id made from
  // the dialog's key names exactly one.
  const auto dialog_go = ui::widget_id_from_key(kTeamsDeleteGoKey);
  ASSERT_NE(walk.harness->node(dialog_go), nullptr);
  // The bounds are left, top, right and bottom, so the mean of each pair is the centre of the
  // button.
  const auto& b = *walk.harness->node(dialog_go)->bounds;
  walk.harness->click_at({static_cast<float>((b[0] + b[2]) / 2), static_cast<float>((b[1] + b[3]) / 2)});
  walk.frames(1);
  walk.wait_for_job();
  EXPECT_EQ(walk.menu.notice.title, "Team deleted");
  EXPECT_EQ(walk.file_names(), (std::vector<std::string>{"Alpha", "Wasps"}));
  EXPECT_TRUE(walk.pages.selected_team.has_value());
  // Deleting the selected team moves the selection to one that remains, so the form does not keep
  // showing Beta.
  EXPECT_NE(walk.pages.selected_team, 2U);
  static_cast<void>(created);
}

// The controller switch of a new team takes every click at one place, also at the edge of its
// longer label (the pill keeps its right edge as its label changes); a name typed with blanks
// around it is saved without them; and Back after the save leaves at once, without the question.
TEST(TeamsPageWalk, TheSwitchTakesEveryClickAndANameIsSavedWithoutItsBlanks) {
  TeamsWalk walk;
  // No file was written to the folder. That counts as an empty library and not as a failure, so
  // the page becomes ready.
  walk.frames(3);
  ASSERT_TRUE(walk.state.ready);
  ASSERT_TRUE(walk.click("+ New team"));
  walk.frames(1);
  ASSERT_TRUE(walk.pages.field_draft.has_value());
  const ui::AccessNode* chip = walk.harness->node(ui::widget_id_from_key(kTeamsControllerKey));
  ASSERT_NE(chip, nullptr);
  ASSERT_TRUE(chip->bounds.has_value());
  const auto centre_of = [](const ui::AccessNode& node) {
    const auto& b = *node.bounds;
    return ui::Vec2{static_cast<float>((b[0] + b[2]) / 2), static_cast<float>((b[1] + b[3]) / 2)};
  };
  walk.harness->click_at(centre_of(*chip));
  walk.frames(1);
  ASSERT_EQ(walk.pages.field_draft->controller, kDefaultComputerSkill);
  // The label is longer after the click and the switch has new bounds, so the node is looked up
  // again. The old pointer may not outlive the frame.
  chip = walk.harness->node(ui::widget_id_from_key(kTeamsControllerKey));
  // Takes a point 3 units inside the left edge of the long label. The right edge is fixed, so the
  // short label ends further right, and this point is where a click could miss it.
  const ui::Vec2 edge{static_cast<float>((*chip->bounds)[0] + 3.0), centre_of(*chip).y};
  // The switch stands at the default skill before the loop, so three clicks at one point give 0,
  // the default and 0 again.
  for (const std::int32_t expected : {0, kDefaultComputerSkill, 0}) {
    walk.harness->click_at(edge);
    walk.frames(1);
    EXPECT_EQ(walk.pages.field_draft->controller, expected);
  }

  const auto name_field = walk.harness->find_node_id(Role::TextInput, "Team name");
  ASSERT_TRUE(name_field.has_value());
  // The blanks must go from both the stored record and the draft. If the draft kept them, it would
  // differ from the saved team and Back would ask about unsaved edits.
  walk.harness->push(ui::InputEvent::set_value_text(*name_field, "  Wasps  "));
  walk.frames(2);
  ASSERT_TRUE(walk.click("Save"));
  walk.wait_for_job();
  EXPECT_EQ(walk.menu.notice.title, "Team saved");
  const std::vector<std::string> names = walk.file_names();
  EXPECT_NE(std::ranges::find(names, "Wasps"), names.end());
  EXPECT_EQ(walk.pages.field_draft->name, "Wasps");

  walk.key(ui::Key::Escape);
  walk.frames(1);
  EXPECT_NE(walk.page.overlay, TeamsOverlay::LeaveQuestion);
  EXPECT_TRUE(walk.left);
}

TEST(TeamsPageWalk, LeavingWithUnsavedEditsAsksAndOnlyAConfirmedDiscardDropsThem) {
  TeamsWalk walk;
  ASSERT_TRUE(
      save_team_library_file(walk.root.string(), test::library_of({{1, team_record("Alpha")}})).has_value());
  walk.frames(3);
  const auto name_field = walk.harness->find_node_id(Role::TextInput, "Team name");
  ASSERT_TRUE(name_field.has_value());
  walk.harness->push(ui::InputEvent::set_value_text(*name_field, "Renamed"));
  walk.frames(2);
  ASSERT_EQ(walk.pages.field_draft->name, "Renamed");

  walk.key(ui::Key::Escape);
  EXPECT_FALSE(walk.left);
  // Back opens the question instead of leaving, because the typed name exists only in the draft.
  EXPECT_EQ(walk.page.overlay, TeamsOverlay::LeaveQuestion);
  walk.frames(1);
  EXPECT_EQ(walk.pages.field_draft->name, "Renamed");
  ASSERT_TRUE(walk.click("Keep editing"));
  EXPECT_EQ(walk.page.overlay, TeamsOverlay::None);
  EXPECT_EQ(walk.pages.field_draft->name, "Renamed");

  // A new visit without a confirmed discard keeps the edit.
  walk.entered_at = 2.0;
  // A changed entry time makes the page start a new visit on the next frame. The draft must come
  // through it, as no discard was confirmed.
  walk.frames(2);
  EXPECT_EQ(walk.pages.field_draft->name, "Renamed");

  walk.key(ui::Key::Escape);
  ASSERT_EQ(walk.page.overlay, TeamsOverlay::LeaveQuestion);
  walk.frames(1);
  ASSERT_TRUE(walk.click("Discard"));
  EXPECT_TRUE(walk.left);
  // The discard restores the draft in the same step that leaves the page, so nothing is left over
  // for the next visit.
  EXPECT_EQ(walk.pages.field_draft->name, "Alpha");
  // Neither the rename nor its discard started a save, so the file still has the first name.
  EXPECT_EQ(walk.file_names(), (std::vector<std::string>{"Alpha"}));
  walk.entered_at = 3.0;
  // The flag keeps its value from frame to frame, so it has to be cleared before the second leave
  // can be checked.
  walk.left = false;
  walk.frames(2);
  EXPECT_EQ(walk.pages.field_draft->name, "Alpha");
  // The draft now equals the saved team, so Back leaves without a question.
  walk.key(ui::Key::Escape);
  EXPECT_TRUE(walk.left);
}

TEST(TeamsPageWalk, DeletingATeamCreatedInThisVisitStartsNoSaveAndEmptyLibrariesGetANewTeam) {
  TeamsWalk walk;
  walk.frames(3);
  ASSERT_TRUE(walk.state.ready);
  // An empty library: a "New team" is added and selected at once.
  ASSERT_EQ(walk.pages.library_state.current.teams.size(), 1U);
  const std::uint64_t first = *walk.pages.selected_team;
  EXPECT_TRUE(is_new_team(walk.pages.library_state, first));
  ASSERT_TRUE(walk.click("Delete team"));
  walk.frames(1);
  // The dialog's button is found by its key, because the form behind it has a button with the same
  // label.
  const auto& b = *walk.harness->node(ui::widget_id_from_key(kTeamsDeleteGoKey))->bounds;
  walk.harness->click_at({static_cast<float>((b[0] + b[2]) / 2), static_cast<float>((b[1] + b[3]) / 2)});
  walk.frames(1);
  // The team was not in the saved library, so removing it leaves nothing to write. The notice
  // therefore says removed and not deleted.
  EXPECT_EQ(walk.desktop->saves, 0);
  EXPECT_EQ(walk.menu.notice.title, "Team removed");
  // The removed team was the only one, and the page adds and selects a fresh one in its place. The
  // form has a team to show again.
  ASSERT_EQ(walk.pages.library_state.current.teams.size(), 1U);
  EXPECT_TRUE(walk.pages.selected_team.has_value());
  EXPECT_EQ(walk.pages.field_draft->name, "New team");

  // Saving a blank name is refused with its sentence.
  const auto name_field = walk.harness->find_node_id(Role::TextInput, "Team name");
  ASSERT_TRUE(name_field.has_value());
  walk.harness->push(ui::InputEvent::set_value_text(*name_field, "   "));
  walk.frames(2);
  ASSERT_TRUE(walk.click("Save"));
  EXPECT_EQ(walk.menu.notice.title, "Can't save yet");
  EXPECT_EQ(walk.menu.notice.message, "Give the team a name.");
  // The name is checked before the save starts, so a refusal does not reach the desktop and the
  // count stays at 0.
  EXPECT_EQ(walk.desktop->saves, 0);
}

TEST(TeamsPageWalk, DeleteIsDisabledWhileTheWorkerIsBusyAndBackWaitsForARunningSave) {
  TeamsWalk walk;
  ASSERT_TRUE(save_team_library_file(walk.root.string(),
                                     test::library_of({{1, team_record("Alpha")}, {2, team_record("Beta")}}))
                  .has_value());
  walk.frames(3);
  ASSERT_TRUE(walk.click("Delete team"));
  walk.frames(1);
  const ui::WidgetId go = ui::widget_id_from_key(kTeamsDeleteGoKey);
  ASSERT_NE(walk.harness->node(go), nullptr);
  EXPECT_FALSE(walk.harness->node(go)->disabled);
  // The dialog is already open when the worker becomes busy, so the button has to follow the
  // worker's state from frame to frame.
  walk.desktop->other_job = true;
  walk.frames(2);
  EXPECT_TRUE(walk.harness->node(go)->disabled);
  const auto& b = *walk.harness->node(go)->bounds;
  // A click on the disabled button must have no effect. Both teams are still there afterwards.
  walk.harness->click_at({static_cast<float>((b[0] + b[2]) / 2), static_cast<float>((b[1] + b[3]) / 2)});
  walk.frames(1);
  EXPECT_EQ(walk.pages.library_state.current.teams.size(), 2U);
  walk.desktop->other_job = false;
  // Escape closes the confirmation only. The page stays, and no team is deleted.
  walk.key(ui::Key::Escape);
  EXPECT_EQ(walk.page.overlay, TeamsOverlay::None);
  EXPECT_FALSE(walk.left);
  walk.frames(1);

  // Back while the save runs: the page stays until the save's result is in.
  const auto name_field = walk.harness->find_node_id(Role::TextInput, "Team name");
  ASSERT_TRUE(name_field.has_value());
  walk.harness->push(ui::InputEvent::set_value_text(*name_field, "Aardvarks"));
  walk.frames(2);
  ASSERT_TRUE(walk.click("Save"));
  ASSERT_EQ(teams_storage_operation(walk.pages), TeamStorageOperation::Saving);
  walk.harness->key(ui::Key::Escape);
  walk.harness->frames(1);
  // The worker is a real one and may finish before this frame. Either Back is being held until the
  // result, or the save is done and the page has already left.
  EXPECT_TRUE(walk.page.deferred_back || walk.left);
  walk.wait_for_job();
  // The leave that was put off is carried out once the result is in, without a second press of
  // Escape.
  EXPECT_TRUE(walk.left);
  EXPECT_EQ(walk.file_names(), (std::vector<std::string>{"Aardvarks", "Beta"}));
}

TEST(TeamsPageWalk, ADamagedLibraryFileShowsTheFailurePanelAndKeepsTheFile) {
  TeamsWalk walk;
  const std::vector<std::uint8_t> garbage = {'Z', 'K', 'T', 'E', 'A', 'M', 'S', 0, 9, 9};
  {
    std::ofstream out(walk.root / std::string(kTeamLibraryFileName), std::ios::binary);
    out.write(reinterpret_cast<const char*>(garbage.data()), static_cast<std::streamsize>(garbage.size()));
  }
  walk.frames(3);
  EXPECT_FALSE(walk.state.ready);
  // The status holds the loader's own text for an invalid library, copied there by the desktop.
  EXPECT_EQ(walk.pages.team_status, team_library::kInvalidTeamLibrary);
  EXPECT_TRUE(walk.has("Try again"));
  EXPECT_TRUE(walk.pages.library_state.current.teams.empty());
  // The file is still damaged, so trying again fails in the same way and the page stays on the
  // panel.
  ASSERT_TRUE(walk.click("Try again"));
  EXPECT_FALSE(walk.state.ready);
  std::ifstream in(walk.root / std::string(kTeamLibraryFileName), std::ios::binary);
  // The bytes are compared with those written at the start. A failed load must not replace the
  // file with the empty working library.
  EXPECT_EQ(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}), garbage);
}

TEST(TeamsPageWalk, ChangingTheSortColumnReturnsTheTableToItsTop) {
  TeamsWalk walk;
  std::vector<LibraryTeam> many;
  // Forty teams make both the roster and the statistics table longer than the space they have, so
  // both can scroll.
  for (std::uint64_t id = 1; id <= 40; ++id) many.push_back({id, team_record("Team " + std::to_string(id))});
  ASSERT_TRUE(save_team_library_file(walk.root.string(), test::library_of(many)).has_value());
  walk.frames(3);
  // The wheel over the roster brings its footer into view, and the offset stops at the end.
  walk.harness->move_to({120.0F, 400.0F});
  walk.harness->wheel({0.0F, -100000.0F});
  walk.frames(2);
  // The content height less the offset is what remains from the top of the view down. It must stay
  // above 0, or the huge wheel step would have scrolled past the end.
  const float end = roster_content_height(40, 16.0F) - walk.page.roster_scroll;
  EXPECT_GT(walk.page.roster_scroll, 0.0F);
  EXPECT_GT(end, 0.0F);
  ASSERT_TRUE(walk.click("Statistics"));
  walk.frames(1);
  ASSERT_EQ(walk.page.overlay, TeamsOverlay::Statistics);
  // The offset is set directly, and the next frame may limit it. With forty rows it stays above 0,
  // so the return to 0 below comes from the change of sort.
  walk.page.statistics_scroll = 200.0F;
  walk.frames(1);
  EXPECT_GT(walk.page.statistics_scroll, 0.0F);
  // A click on the sort row steps it once, from Team name to Played. The rows then stand in
  // another order, so the table starts at its top again.
  ASSERT_TRUE(walk.harness->click_node(Role::Slider, "Sort by: Team name"));
  EXPECT_EQ(walk.page.sort, TeamStatisticsSort::Played);
  EXPECT_EQ(walk.page.statistics_scroll, 0.0F);
}

}  // namespace
}  // namespace zk::menu_teams

namespace zk::menu_teams {
namespace {

TEST(TeamsPageWalk, RandomNamesThatAreMissingAreRefusedWithTheirSentenceAndTheNamesStay) {
  TeamsWalk walk;
  ASSERT_TRUE(
      save_team_library_file(walk.root.string(), test::library_of({{1, team_record("Alpha")}})).has_value());
  walk.frames(3);
  ASSERT_TRUE(walk.click("Randomise"));
  EXPECT_EQ(walk.menu.notice.title, "No random names");
  EXPECT_EQ(walk.menu.notice.message, "Original random names are missing.");
  // The cues are cleared at the start of each frame, so this is checked before another frame runs.
  EXPECT_NE(std::ranges::find(walk.menu.cues, menu::kCueRefused), walk.menu.cues.end());
  EXPECT_EQ(walk.pages.field_draft->name, "Alpha");
  // The member names must stay as well as the team's name, since the request could have replaced
  // both.
  EXPECT_EQ(walk.pages.field_draft->member_names[0], "T1");
}

// A desktop whose random names are drawn from a fixed list, or are missing.
class NamesDesktop final : public TeamsPageDesktop {
 public:
  bool data_job_idle() const override { return true; }
  std::string status_line() const override { return {}; }
  void start_library_load(TeamsEditorState&, team_editor_storage::TeamEditorState&) override {}
  std::expected<void, std::string> start_library_save(const TeamLibraryDocument&) override { return {}; }
  std::span<const std::string> voice_choices() const override { return {}; }
  void preview_team_voice(std::string_view, std::string_view) override {}
  // Refuses before it changes anything. Otherwise it sets the one name at the index, or the team's
  // name and all member names. The index is not used for a whole team.
  std::expected<void, std::string> random_names(TeamFields& team, bool one, std::size_t index) override {
    if (!names_imported) return std::unexpected(std::string(kMissing));
    if (one) {
      team.member_names[index] = "Drawn";
    } else {
      team.name = "Drawn team";
      team.member_names.fill("Drawn");
    }
    return {};
  }
  void sync_play_teams() override {}
  void visit_started(TeamsEditorState&, team_editor_storage::TeamEditorState&) override {}
  void play_cached_sound(std::uint8_t code) override { cached.push_back(code); }

  static constexpr std::string_view kMissing =
      "Original random names are missing. Reimport frontend resources in Settings; your names are retained.";
  bool names_imported = true;
  // Keeps the codes of the sounds played. The list is not cleared between runs, so its length
  // shows whether a later run added one.
  std::vector<std::uint8_t> cached;
};

TEST(TeamsPageOperations, RandomNamesFillTheWholeTeamOrOneTumbetAndSayWhenTheyAreMissing) {
  NamesDesktop desktop;
  menu::MenuUiState menu;
  TeamFields team;
  team.name = "Mine";
  team.member_names.fill("Kept");
  std::vector<bool> drawn;
  // Runs the operation inside a harness frame, because it needs a menu frame to put its cue and
  // notice in. The cues are cleared first, so each run can be compared with an exact list, and its
  // result is added to the end of drawn.
  const auto run = [&](bool one, std::size_t index) {
    menu.cues.clear();
    ui_testkit::UiHarness harness([&](ui::Ui& ui) {
      menu::MenuFrame frame{ui, menu.focus, menu.motion, menu.cues, menu.notice, 16.0F};
      drawn.push_back(apply_random_team_names(desktop, frame, team, one, index));
    });
    harness.frame();
  };

  // With one set, only the name at index 3 changes. Its neighbour at index 2 and the team's name
  // show that nothing else was touched.
  run(true, 3);
  EXPECT_TRUE(drawn.back());
  EXPECT_EQ(team.name, "Mine");
  EXPECT_EQ(team.member_names[3], "Drawn");
  EXPECT_EQ(team.member_names[2], "Kept");
  EXPECT_EQ(menu.cues, std::vector<std::uint8_t>{kCueNamesRandomised});
  EXPECT_TRUE(desktop.cached.empty()) << "one name plays no cached sound";

  run(false, 0);
  EXPECT_TRUE(drawn.back());
  EXPECT_EQ(team.name, "Drawn team");
  EXPECT_EQ(team.member_names[2], "Drawn");
  EXPECT_EQ(menu.cues, std::vector<std::uint8_t>{kCueNamesRandomised});
  // Drawing a whole team plays a cached sound besides the cue that both kinds of draw give.
  EXPECT_EQ(desktop.cached, std::vector<std::uint8_t>{kWholeTeamNamedSound});

  desktop.names_imported = false;
  team.name = "Mine";
  run(false, 0);
  EXPECT_FALSE(drawn.back());
  EXPECT_EQ(team.name, "Mine") << "the team keeps its names";
  // A refusal replaces the usual cue with the refused one. The desktop's error text becomes the
  // notice's message.
  EXPECT_EQ(menu.cues, std::vector<std::uint8_t>{menu::kCueRefused});
  EXPECT_EQ(menu.notice.title, "No random names");
  EXPECT_EQ(menu.notice.message, NamesDesktop::kMissing);
  // The one entry comes from the whole-team run above, so the refused run played no sound.
  EXPECT_EQ(desktop.cached.size(), 1U);
}

}  // namespace
}  // namespace zk::menu_teams
