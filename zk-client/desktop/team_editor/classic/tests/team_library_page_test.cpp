// The original-style team library page: its activation, the first load, the page origin in small and
// large windows, list mode with Back and the status line, team-form mode's options row (the
// difficulty entry and its presets), apply and the retained-edits notice, the order of this frame's
// requests, the team options window in both modes, a team deleted from that window, and a library
// job that ended without its answer.
#include "zk/team_frontend/team_library_page.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "zk/data_source/data_job.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_library/team_fields.h"
#include "zk/team_library/team_library_document.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::team_frontend {
namespace {
namespace library_page {

namespace storage = team_editor_storage;
using team_frontend_files::TeamListDesk;
using team_frontend_files::TeamPageRef;
using ui::Role;

struct Rig {
  data_source::DataJobSlot slot;
  storage::TeamPagesDesk pages{
      slot, std::nullopt, {}, storage::kLibraryEditorPage, storage::kTeamsSubPage, std::nullopt, {}, {}};
  storage::TeamEditorState state;
  std::string legacy_file{team_frontend_files::kDefaultLegacyTeamFile};
  std::string desktop_status;
  std::optional<TeamPageRef> origin;
  std::optional<std::array<std::uint8_t, 32>> fingerprint;
  dialog_geometry::FrontendBitmaps bitmaps;
  TeamListDesk list{pages, state, legacy_file, nullptr, desktop_status, origin, fingerprint, {}, {}};
  TeamLibraryPageDesk desk{list};
  int leaves = 0;
  int setup_hand_overs = 0;
  int picker_frames = 0;
  std::optional<bool> drew;
  ui_testkit::UiHarness harness;

  explicit Rig(ui::Vec2 screen = {700.0F, 520.0F})
      : harness([this](ui::Ui& ui) { drew = draw_team_library_page(desk, ui); }, screen) {
    slot.start_thread = [](std::string_view, std::function<void()> body) -> std::expected<void, std::string> {
      body();
      return {};
    };
    ui::ColorImage image;
    image.size = {640, 480};
    image.source_size = {640.0F, 480.0F};
    image.pixels.assign(640U * 480U, ui::Color32::rgba(30, 60, 90, 255));
    bitmaps.insert_or_assign(227, ui::load_ui_texture(harness.context(), "bitmap 227", std::move(image), {}));
    list.resources.bitmaps = &bitmaps;
    desk.request_leave_page = [this] { ++leaves; };
    desk.use_selected_teams_in_setup = [this] { ++setup_hand_overs; };
    desk.speech_bank_choices = {"Default"};
    desk.speech_picker = [this](ui::Ui& ui) {
      ++picker_frames;
      (void)ui::ui_label(ui, "Speech bank picker");
    };
    team_library::TeamLibrary library;
    EXPECT_TRUE(team_library::append_team_records(library, testkit::write_numbered_team_pool(3)).has_value());
    state.library_state = team_library::open_team_library_document(std::move(library));
    state.library_load_requested = true;
  }

  void open_team(std::size_t index, std::int32_t controller = 0) {
    const team_library::LibraryTeam& team = state.library_state.current.teams.at(index);
    state.selected_team = team.id;
    team_library::TeamFields fields = team_library::decode_team_fields(team.record);
    fields.controller = controller;
    state.field_draft = fields;
  }
  const ui::AccessNode* node(Role role, std::string_view name) const { return harness.find_node(role, name); }
  bool enabled(Role role, std::string_view name) const {
    const ui::AccessNode* found = node(role, name);
    return found != nullptr && !found->disabled;
  }
  void act(Role role, std::string_view name) {
    const auto id = harness.find_node_id(role, name);
    ASSERT_TRUE(id.has_value()) << name;
    harness.push(ui::InputEvent::accessibility_action(*id, ui::kActionClick));
  }
};

TEST(TeamLibraryPage, TheOriginCentresOnThePageAndNeverMovesLeftOrUp) {
  struct Case {
    ui::Vec2 visible;
    ui::Vec2 origin;
  };
  const Case cases[] = {
      {{636.0F, 431.0F}, {0.0F, 0.0F}},  {{637.0F, 432.0F}, {0.0F, 0.0F}},
      {{639.0F, 434.0F}, {1.0F, 1.0F}},  {{400.0F, 300.0F}, {0.0F, 0.0F}},
      {{636.0F, 453.0F}, {0.0F, 11.0F}}, {{1000.0F, 600.0F}, {182.0F, 84.0F}},
  };
  for (const Case& c : cases) {
    const ui::Vec2 origin = team_page_origin({5.0F, 7.0F}, c.visible);
    EXPECT_FLOAT_EQ(origin.x, 5.0F + c.origin.x) << c.visible.x;
    EXPECT_FLOAT_EQ(origin.y, 7.0F + c.origin.y) << c.visible.y;
  }
}

TEST(TeamLibraryPage, ItIsActiveOnlyOnTheTeamPagesWithTheBackdropBitmap) {
  Rig rig;
  rig.state.library_load_requested = false;
  rig.bitmaps.clear();
  rig.harness.frame();
  EXPECT_EQ(rig.drew, std::optional<bool>(false));
  EXPECT_FALSE(rig.state.library_load_requested) << "an inactive page starts no load";
  EXPECT_EQ(rig.node(Role::Button, "Back"), nullptr);

  Rig other;
  other.pages.shell_page = 2;
  other.harness.frame();
  EXPECT_EQ(other.drew, std::optional<bool>(false));
  other.pages.shell_page = storage::kLibraryEditorPage;
  other.pages.sub_page = 1;
  other.harness.frame();
  EXPECT_EQ(other.drew, std::optional<bool>(false));

  Rig active;
  active.state.library_load_requested = false;
  active.harness.frame();
  EXPECT_EQ(active.drew, std::optional<bool>(true));
  EXPECT_TRUE(active.state.library_load_requested) << "the first active frame starts the load";
}

TEST(TeamLibraryPage, ListModeShowsTheViewWithBackTitleAndStatus) {
  Rig rig({400.0F, 300.0F});
  rig.state.team_status = "Three teams ready.";
  rig.harness.frames(2);
  const ui::AccessNode* back = rig.node(Role::Button, "Back");
  ASSERT_NE(back, nullptr);
  ASSERT_TRUE(back->bounds.has_value());
  EXPECT_GE((*back->bounds)[0], 8.0) << "the origin never moves left in a small window";
  EXPECT_GE((*back->bounds)[1], 5.0);
  EXPECT_NE(rig.node(Role::Label, "Team library"), nullptr);
  EXPECT_NE(rig.node(Role::Label, "Three teams ready."), nullptr);
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Back"));
  EXPECT_EQ(rig.leaves, 1);
}

TEST(TeamLibraryPage, AHumanTeamDisablesTheDifficultyAndAComputerTeamKeepsItsPreset) {
  Rig rig;
  rig.open_team(0, 0);
  rig.harness.frames(2);
  EXPECT_FALSE(rig.enabled(Role::Button, "Computer Easy (1)"));
  EXPECT_FALSE(rig.enabled(Role::Button, "Computer Good (50)"));
  const ui::AccessNode* entry = nullptr;
  for (const auto& [id, found] : rig.harness.tree().nodes)
    if (found.label == std::optional<std::string>("CPU difficulty")) entry = &found;
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->disabled);
  EXPECT_EQ(entry->numeric_value, std::optional<double>(0.0));

  rig.open_team(0, 50);
  rig.harness.frame();
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Computer Good (50)"));
  rig.harness.frame();
  EXPECT_EQ(rig.state.field_draft->controller, 50);
  EXPECT_EQ(rig.node(Role::Button, "Computer Good (50)")->toggled, std::optional<bool>(true));
  EXPECT_EQ(rig.node(Role::Button, "Computer Easy (1)")->toggled, std::optional<bool>(false));
  EXPECT_EQ(rig.node(Role::Button, "Computer Hard (100)")->toggled, std::optional<bool>(false));
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Computer Hard (100)"));
  EXPECT_EQ(rig.state.field_draft->controller, 100);
  EXPECT_EQ(rig.state.last_computer_difficulty, 100);
}

TEST(TeamLibraryPage, ApplyOnTheLibraryPageKeepsTheEditsOrShowsTheRefusal) {
  Rig none;
  none.state.field_draft = team_library::TeamFields{};
  none.harness.frames(2);
  ASSERT_TRUE(none.harness.click_node(Role::Button, "Keep team edits"));
  EXPECT_EQ(none.state.team_status, "Team edits retained. Save the library to keep them after restarting.");

  Rig rig;
  rig.open_team(1);
  rig.state.field_draft->name = "Renamed";
  rig.harness.frames(2);
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Keep team edits"));
  EXPECT_EQ(rig.state.team_status, "Team edits retained. Save the library to keep them after restarting.");
  EXPECT_EQ(team_library::decode_team_fields(rig.state.library_state.current.teams[1].record).name,
            "Renamed");

  rig.state.field_draft->name = "A name of seventeen";
  rig.harness.frame();
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Keep team edits"));
  EXPECT_NE(rig.state.team_status, "Team edits retained. Save the library to keep them after restarting.");
  EXPECT_EQ(rig.state.field_draft->name, "A name of seventeen") << "the draft keeps the text for correction";
  EXPECT_EQ(team_library::decode_team_fields(rig.state.library_state.current.teams[1].record).name,
            "Renamed");

  Rig setup;
  setup.pages.shell_page = storage::kSetupEditorPage;
  setup.open_team(0);
  setup.harness.frames(2);
  ASSERT_TRUE(setup.harness.click_node(Role::Button, "Use selected teams in setup"));
  EXPECT_EQ(setup.setup_hand_overs, 1);
}

TEST(TeamLibraryPage, LeaveSaveAndApplyInOneFrameActOnLeaveOnly) {
  Rig rig;
  rig.open_team(0);
  rig.harness.frames(2);
  rig.act(Role::Button, "Cancel");
  rig.act(Role::Button, "Save library");
  rig.act(Role::Button, "Keep team edits");
  rig.harness.frame();
  EXPECT_EQ(rig.leaves, 1);
  EXPECT_TRUE(rig.state.team_status.empty()) << rig.state.team_status;
  EXPECT_TRUE(std::holds_alternative<storage::NoStorage>(rig.state.pending_storage));
}

TEST(TeamLibraryPage, TheOptionsWindowClosesBackToTheButtonItCameFrom) {
  Rig rig;
  rig.open_team(0);
  rig.harness.frames(2);
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Choose speech bank"));
  rig.harness.frames(2);
  EXPECT_TRUE(rig.state.options_open);
  EXPECT_GT(rig.picker_frames, 0);
  EXPECT_FALSE(rig.enabled(Role::Button, "Save library")) << "the row is disabled under the window";
  rig.harness.key(ui::Key::Escape);
  rig.harness.frame();
  EXPECT_FALSE(rig.state.options_open);
  EXPECT_FALSE(rig.state.focus_return.has_value());
  EXPECT_TRUE(rig.state.highlight_speech_button);
  EXPECT_FALSE(rig.state.highlight_options_button);

  rig.harness.frames(2);
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Team library and speech"));
  rig.harness.frames(2);
  EXPECT_TRUE(rig.state.options_open);
  EXPECT_FALSE(rig.state.options_speech_mode);
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Return to team details"));
  EXPECT_FALSE(rig.state.options_open);
  EXPECT_TRUE(rig.state.highlight_options_button);
  EXPECT_FALSE(rig.state.highlight_speech_button);

  Rig bare;
  bare.desk.speech_picker = {};
  bare.open_team(0);
  bare.state.options_open = true;
  bare.state.options_speech_mode = true;
  bare.harness.frames(2);
  EXPECT_NE(bare.node(Role::Label, std::string(kNoSpeechPicker)), nullptr);
}

TEST(TeamLibraryPage, ATeamDeletedInTheOptionsWindowReturnsToListMode) {
  Rig rig;
  rig.open_team(0);
  rig.state.options_open = true;
  rig.harness.frames(2);
  // The list's delete command asks; the confirmation carries it out.
  rig.state.pending_delete = rig.state.selected_team;
  rig.harness.frames(2);
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Delete selected team"));
  rig.harness.frames(2);
  EXPECT_FALSE(rig.state.field_draft.has_value());
  EXPECT_EQ(rig.state.library_state.current.teams.size(), 2U);
  EXPECT_NE(rig.node(Role::Button, "Back"), nullptr) << "list mode";
  EXPECT_EQ(rig.node(Role::Button, "Return to team details"), nullptr) << "list mode draws no options window";
  EXPECT_TRUE(rig.state.options_open);
}

TEST(TeamLibraryPage, AVanishedSaveIsDroppedWithTheDesktopStatus) {
  Rig rig;
  rig.open_team(0);
  rig.state.pending_storage = storage::SavePending{rig.state.library_state.current};
  rig.state.save_follow_up = true;
  rig.desktop_status = "The team library could not be written.";
  rig.harness.frame();
  EXPECT_TRUE(std::holds_alternative<storage::NoStorage>(rig.state.pending_storage));
  EXPECT_FALSE(rig.state.save_follow_up);
  EXPECT_EQ(rig.state.team_status, "The team library could not be written. Existing teams retained.");
}

}  // namespace library_page
}  // namespace
}  // namespace zk::team_frontend
