// The local setup end to end, headless through the UI test kit and the accessibility tree: on a game
// folder with a team pool file and supplied schemes written by our own writers, the user adds two
// teams (with one human team the control reads Missions), sets 4 tumbets and 3 victories, picks a
// weapon scheme whose load a setup change cancels, picks it again and an option scheme (each loaded
// on the data job and applied by the result pump), and presses Start match: the match start, a
// recording double, receives exactly that setup.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <iterator>
#include <variant>

#include "data_job_wait.h"
#include "folder_panel_arrangement.h"
#include "page_rig.h"
#include "zk/assets/asset_store.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/result_pump.h"
#include "zk/frontend_setup/setup_fingerprint.h"
#include "zk/setup_page/local_setup_frame.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui/input.h"

namespace zk::setup_page {
namespace {

// Joins real parts, from the files on disk through the asset store, the data job and the result
// pump to the page, and replaces just the services at the edges. GameData writes the folder and
// indexes it; EndToEndRig owns the page's fields, draws them and is itself the handler that the
// pump calls with loaded files. The setup's fingerprint links a load to the setup it was begun
// for. The test acts through the harness, calls poll_and_pump where a result is due, and compares
// the copy taken when the match starts.
constexpr std::string_view kPoolFile = "Teams/fixture-teams.bin";

// The run stays on the setup page, so leaving it needs no answer here.
class NoFrameServices final : public SetupFrameServices {
 public:
  void open_editor_tab(std::uint8_t) override {}
  void setup_page_back() override {}
};

// The test creates this before the rig, so the folder outlasts the rig that loads from it.
struct GameData {
  testkit::GameFolder folder;
  std::shared_ptr<const assets::AssetStore> store;
  GameData() {
    std::vector<testkit::TeamRecordContent> teams(3);
    teams[0].name = "Reds";
    teams[1].name = "Blues";
    teams[2].name = "Robots";
    teams[2].control_word = 40;
    folder.add_file(kPoolFile, testkit::write_team_pool(teams));
    folder.add_file("Weapons/Classic.wep", testkit::write_playable_weapon_scheme());
    folder.add_file("Options/Blitz.opt", testkit::write_default_option_scheme());
    // The index is built from the folder's root, so the files have to be written before this line.
    auto built = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
    // A constructor cannot use the ASSERT macros, which return from the function, so the result is
    // expected and then tested again before it is dereferenced.
    EXPECT_TRUE(built.has_value());
    if (built) store = std::make_shared<const assets::AssetStore>(std::move(*built));
  }
  // Reads the written file back, so the page works on a pool that has passed through the disk
  // format and not on the records in memory.
  formats::TeamPool pool() const {
    std::ifstream in(folder.path(kPoolFile), std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    auto retained = formats::retain_team_pool(bytes);
    EXPECT_TRUE(retained.has_value());
    return std::move(*retained);
  }
};

// What the match start saw of the setup when it was called.
struct StartedSetup {
  setup_roster::TeamSlots slots{};
  setup_roster::TumbetCounts tumbets{};
  std::uint8_t victories = 0;
  std::size_t teams = 0;
  app::ChoiceRef options, weapons;
  setup_selectors::SchemeChoiceRecord option_record, weapon_record;
};

class EndToEndRig : public data_source::ResultHandlers {
 public:
  explicit EndToEndRig(const GameData& data)
      : fields(data.pool()), harness_([this](ui::Ui& root) { draw(root); }, {1000.0F, 600.0F}) {
    data_source::test_support::open_folder_fields(fields.data).asset_store = data.store;
    // The selectors are told of the supplied files directly. Their rows appear under the bare file
    // name, hence the picks of Classic and Blitz.
    fields.schemes.supplied.weapons = {"Weapons/Classic.wep"};
    fields.schemes.supplied.options = {"Options/Blitz.opt"};
    fields.scheme_desktop.setup_fingerprint = [this] { return fingerprint(); };
    // Copies the setup at the moment of the call, so changes after the start cannot alter what is
    // compared. The values are listed in the order of the members of StartedSetup.
    match.on_start = [this] {
      started =
          StartedSetup{fields.teams.team_slots,      fields.teams.tumbets_per_team, fields.victory_target,
                       fields.draft.teams.size(),    fields.draft.options,          fields.draft.weapons,
                       fields.schemes.option_record, fields.schemes.weapon_record};
    };
  }
  ui_testkit::UiHarness& harness() { return harness_; }

  // The draft is rebuilt from the slots first; otherwise the fingerprint could describe teams from
  // an earlier frame. The seed text is part of it, which gives the test a simple way to change the
  // setup.
  std::array<std::uint8_t, 32> fingerprint() {
    fields.sync_draft();
    frontend_setup::SetupFingerprintFields setup;
    setup.page = 2;
    setup.draft = &fields.draft;
    setup.seed_text = seed_text;
    setup.match_options.tumbets_per_team = fields.teams.tumbets_per_team;
    return frontend_setup::setup_fingerprint(setup);
  }

  // Focuses a slider by a click at its left end (its lowest value) and steps it up.
  void set_slider(std::string_view name, int steps) {
    const ui::AccessNode* slider = harness_.find_node(ui::Role::Slider, name);
    ASSERT_NE(slider, nullptr) << name;
    const auto& b = *slider->bounds;
    // One point inside the left edge still hits the slider and gives its lowest value, so the
    // result does not depend on where it stood before.
    harness_.click_at({static_cast<float>(b[0]) + 1.0F, static_cast<float>((b[1] + b[3]) / 2)});
    harness_.frame();
    for (int i = 0; i < steps; ++i) {
      harness_.key(ui::Key::ArrowRight);
      // One frame for each key press, so that the steps are handled one at a time. From 1, three
      // steps give 4.
      harness_.frame();
    }
  }

  // Opens the selector through its accessibility action. The rows are looked up after a frame has
  // drawn the open list. A failed ASSERT leaves this helper only, not the test that called it.
  void pick(std::string_view selector, std::string_view row) {
    const std::optional<ui::WidgetId> id = harness_.find_node_id(ui::Role::ComboBox, selector);
    ASSERT_TRUE(id.has_value()) << selector;
    harness_.push(ui::InputEvent::accessibility_action(*id, ui::kActionClick));
    harness_.frame();
    ASSERT_TRUE(harness_.act_on_node(ui::Role::ListBoxOption, row, ui::kActionClick)) << row;
  }

  data_source::DataJobPoll wait_for_job() {
    return data_source::test_support::wait_for_data_job(fields.data.slot, "the setup's data job");
  }
  // The root frame's per-frame work: cancel a load whose setup changed, apply a finished one.
  void poll_and_pump() {
    // The setup is compared before the result is taken, so a load begun for another setup is
    // marked for cancelling and not applied. With an unchanged fingerprint the result goes through
    // to the handlers.
    data_source::cancel_if_setup_changed(fields.data.slot, fingerprint());
    data_source::DataJobPoll poll = wait_for_job();
    data_source::pump_data_operation_results(fields.data, {{data_source::kPageSetup, 0}}, std::move(poll),
                                             *this);
    // Draws once more, so the tree shows the applied scheme when the test looks at it.
    harness_.frame();
  }

  // The desktop's draft application as the result pump's handlers: each applied file gets the next
  // identity, and the selector's record follows.
  std::expected<void, std::string> apply_weapons_file_to_setup(data_source::DataSourceState&,
                                                               const data_source::WeaponsFileRead&) override {
    // Identities start at 40 and are raised before use, so the first applied file gets 41 and the
    // next one 42, whichever kind it is.
    fields.draft.weapons = ++identities;
    return {};
  }
  std::expected<void, std::string> apply_options_file_to_setup(data_source::DataSourceState&,
                                                               const data_source::OptionsFileRead&) override {
    fields.draft.options = ++identities;
    return {};
  }
  void scheme_to_setup_slot(data_source::DataSourceState&, std::uint8_t kind, const std::string&) override {
    const auto scheme_kind = static_cast<setup_selectors::SchemeKind>(kind);
    // Notes the identity that the draft holds now, so the draft must already have received its new
    // file when this is called.
    setup_selectors::record_applied_scheme(
        fields.schemes, scheme_kind,
        scheme_kind == setup_selectors::SchemeKind::Weapons ? fields.draft.weapons : fields.draft.options);
  }

  testing::PageFields fields;
  setup_roster::testing::RecordingTeamServices team_services;
  testing::RecordingCues cues;
  testing::StillTerrain terrain;
  testing::RecordingMatchStart match;
  std::optional<StartedSetup> started;
  std::string seed_text;
  std::uint64_t identities = 40;

 private:
  void draw(ui::Ui& root) {
    // The desktop's team services answer from the one data-job slot.
    team_services.busy = !fields.data.slot.empty();
    // Fresh in each frame and dropped afterwards, since this run opens no dialog and makes no
    // focus request.
    std::uint8_t modal = 0, from_tab = 0, focus_controls = 0, focus_more = 0;
    const std::string data_status;
    SetupFrameDesktop desktop{.page = fields.desktop(),
                              .frontend_modal_open = modal,
                              .more_options_from_tab = from_tab,
                              .focus_controls_tab_request = focus_controls,
                              .focus_more_options_request = focus_more,
                              .data_status = data_status};
    SetupPageServices services{team_services, cues, terrain, match};
    NoFrameServices frame_services;
    SetupFrameLook look;
    ui::ScrollArea scroll;
    scroll.scroll_x = true;
    scroll.scroll_y = true;
    (void)local_setup_frame(scroll, root, {1000.0F, 600.0F}, desktop, services, frame_services, look, true);
  }
  // Declared last, so it is built after the members its draw callback uses and destroyed before
  // them.
  ui_testkit::UiHarness harness_;
};

TEST(SetupEndToEnd, TwoTeamsCountsAndSchemesReachTheMatchStart) {
  GameData data;
  EndToEndRig rig(data);
  rig.harness().frame();
  ASSERT_TRUE(rig.harness().click_node(ui::Role::ListBoxOption, "Add team Reds"));
  rig.harness().frame();
  EXPECT_NE(rig.harness().find_node(ui::Role::Button, "Missions"), nullptr) << "one human team";
  ASSERT_TRUE(rig.harness().click_node(ui::Role::ListBoxOption, "Add team Blues"));
  rig.harness().frame();
  ASSERT_NE(rig.harness().find_node(ui::Role::Button, "Start match"), nullptr);

  rig.set_slider("Tumbets in team", 3);
  rig.set_slider("Victories required", 2);
  // Only the two occupied slots receive the count; the four free ones stay at 0.
  EXPECT_EQ(rig.fields.teams.tumbets_per_team, (setup_roster::TumbetCounts{4, 4, 0, 0, 0, 0}));
  EXPECT_EQ(rig.fields.victory_target, 3);

  // A weapon scheme load whose worker waits until the setup has changed under it.
  std::promise<void> go;
  // Shared, because the gate is captured inside a std::function, which needs copyable captures,
  // and a plain future cannot be copied.
  std::shared_future<void> gate = go.get_future().share();
  const data_source::ThreadStarter threads = data_source::detached_worker_starter();
  // Wraps the normal starter so that the wait happens on the worker thread while the test goes on
  // drawing frames. Captures are by value because the worker is detached.
  rig.fields.data.slot.start_thread = [threads, gate](std::string_view name, std::function<void()> body) {
    return threads(name, [gate, body = std::move(body)] {
      gate.wait();
      body();
    });
  };
  rig.pick("Weapon scheme", "Classic");
  ASSERT_FALSE(rig.fields.data.slot.empty());
  rig.harness().frame();
  EXPECT_TRUE(rig.harness().find_node(ui::Role::ListBoxOption, "Remove team Reds")->disabled)
      << "the teams wait while the load runs";
  // Any change to a fingerprinted field would do; the seed leaves the teams and counts that are
  // compared later as they are.
  rig.seed_text = "77";
  data_source::cancel_if_setup_changed(rig.fields.data.slot, rig.fingerprint());
  EXPECT_TRUE(rig.fields.data.slot.cancel_requested);
  // The worker is released only after the cancel request is in place, so the outcome does not
  // depend on thread timing.
  go.set_value();
  EXPECT_TRUE(std::holds_alternative<data_source::PollDiscarded>(rig.wait_for_job()));
  // The discarded load never reached a handler, so it used up no identity either.
  EXPECT_EQ(rig.fields.draft.weapons, std::nullopt);

  rig.harness().frame();
  // The waiting starter is still installed, but its gate is open by now and the wait returns at
  // once.
  rig.pick("Weapon scheme", "Classic");
  rig.poll_and_pump();
  rig.pick("Option scheme", "Blitz");
  rig.poll_and_pump();
  EXPECT_EQ(rig.harness().find_node(ui::Role::ComboBox, "Weapon scheme")->value, "Classic");
  EXPECT_EQ(rig.harness().find_node(ui::Role::ComboBox, "Option scheme")->value, "Blitz");

  ASSERT_TRUE(rig.harness().click_node(ui::Role::Button, "Start match"));
  ASSERT_TRUE(rig.started.has_value());
  EXPECT_EQ(rig.match.starts, 1);
  // Slots hold pool indices in the order the teams were added, with -1 for a free slot.
  EXPECT_EQ(rig.started->slots, (setup_roster::TeamSlots{0, 1, -1, -1, -1, -1}));
  EXPECT_EQ(rig.started->teams, 2u);
  EXPECT_EQ(rig.started->tumbets, (setup_roster::TumbetCounts{4, 4, 0, 0, 0, 0}));
  EXPECT_EQ(rig.started->victories, 3);
  // The second pick of the weapon scheme is the first file applied, hence 41; the option scheme
  // follows with 42. The records below must name the same identities as the draft.
  EXPECT_EQ(rig.started->weapons, std::optional<std::uint64_t>(41));
  EXPECT_EQ(rig.started->options, std::optional<std::uint64_t>(42));
  EXPECT_EQ(rig.started->weapon_record, (setup_selectors::SchemeChoiceRecord{"Weapons/Classic.wep", 41}));
  EXPECT_EQ(rig.started->option_record, (setup_selectors::SchemeChoiceRecord{"Options/Blitz.opt", 42}));
  // The recorded start returned no message, which leaves the status line empty.
  EXPECT_EQ(rig.fields.status_line, "");
}

}  // namespace
}  // namespace zk::setup_page
