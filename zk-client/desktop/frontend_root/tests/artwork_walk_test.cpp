// The menu artwork reaching the program, headless: the desktop over a game folder written by our own
// writers with the fixture front-end executable, the root frame installed as the program installs
// it, driven through the UI test kit and read back through the accessibility tree. The import starts
// by itself on the home page, its result waits while a pointer button is held and is installed in
// the first frame after the release; a second folder opened meanwhile refuses the late result and
// is imported again; the artwork panel's Retry and Cancel on the settings page. The data worker's
// jobs run when the test says, so that every step is seen in order.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "desktop_artwork.h"
#include "desktop_walk.h"
#include "fake_audio_output.h"
#include "shell_arrangement.h"
#include "zk/artwork_panel/artwork_panel.h"
#include "zk/audio/audio_host.h"
#include "zk/audio_settings/audio_settings.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/data_source/data_source_state.h"
#include "zk/data_source/folder_panel.h"
#include "zk/data_source/frontend_artwork.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/frontend_ui/artwork_upkeep.h"
#include "zk/frontend_ui/exit_confirmation.h"
#include "zk/frontend_ui/home_state.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_art_job/menu_art_job.h"
#include "zk/network_host/network_game.h"
#include "zk/preferences/menu_record.h"
#include "zk/shell/audio_records.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_pages.h"
#include "zk/shell/shell_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/menu_bundle_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/texture.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

using shell::DesktopState;
using shell::ShellPage;
using ui::Role;

// The fixture executable's text of the first tab's string.
constexpr std::string_view kVideoTab = "uk 2129";

// The front end's sounds as the pages ask for them; nothing plays.
class RecordingAudio final : public FrontendAudio {
 public:
  explicit RecordingAudio(std::vector<std::uint8_t>& sounds) : sounds_(sounds) {}
  void request_frontend_sound(DesktopState& /*desktop*/, std::uint8_t sound) override {
    sounds_.push_back(sound);
  }

 private:
  std::vector<std::uint8_t>& sounds_;
};

// A game folder with the fixture executable beside the required files.
void write_game_folder(testkit::GameFolder& folder) {
  folder.add_required_files();
  folder.add_file("frontend.exe", testkit::write_full_frontend_exe());
}

struct ArtworkRig {
  testkit::GameFolder game;
  testkit::GameFolder user;
  std::vector<std::uint8_t> sounds;
  std::deque<std::function<void()>> jobs;
  std::unique_ptr<DesktopState> desktop;
  ui_testkit::UiHarness harness{nullptr, ui::Vec2{1280.0F, 800.0F}};

  // Audio over `output` plays through the program's own audio; without one nothing plays.
  std::shared_ptr<platform::AudioOutput> output;

  explicit ArtworkRig(std::shared_ptr<platform::AudioOutput> audio_output = nullptr)
      : output(std::move(audio_output)) {
    ::unsetenv(std::string(shell::kFirstPageVariable).c_str());
    write_game_folder(game);
    start();
  }
  // A new desktop over the same user folder, its folder inspected on the worker.
  void start() {
    harness.set_app(nullptr);
    desktop.reset();
    jobs.clear();
    shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
    discovery.user_folder = user.root();
    desktop = DesktopState::new_desktop(game.root(), discovery);
    // The folder's inspection runs on the worker; every later job waits until the test runs it.
    desktop->data_job_slot().start_thread = [this](std::string_view, std::function<void()> body) {
      jobs.push_back(std::move(body));
      return std::expected<void, std::string>{};
    };
    RootFrameParts parts;
    if (output) {
      parts.audio = desktop_frontend_audio(output);
    } else {
      parts.audio = std::make_unique<RecordingAudio>(sounds);
    }
    install_frontend_root(*desktop, std::move(parts));
    desktop->set_modern_menu(false);
    harness.set_app(desktop.get());
    static_cast<void>(shell::testing::frames_until(
        [this] { return desktop->asset_store() != nullptr || !desktop->data_job_running(); },
        [this] { static_cast<void>(harness.frame()); }));
    ASSERT_NE(desktop->asset_store(), nullptr) << desktop->data_status();
    // The folder's start-up work (the saved language's restore) runs first; then the home page
    // starts the artwork import, which waits.
    for (int i = 0; i < 20 && !data().menu_art_job(); ++i) {
      run_jobs();
      harness.frame();
    }
  }
  // Runs the waiting jobs on this thread; their messages arrive with the next frame.
  void run_jobs() {
    while (!jobs.empty()) {
      std::function<void()> job = std::move(jobs.front());
      jobs.pop_front();
      job();
    }
  }
  // Frames, with every job run as soon as it is started, until `done` holds.
  template <class Done>
  void frames_until(Done done, int most = 60) {
    for (int i = 0; i < most && !done(); ++i) {
      run_jobs();
      harness.frame();
    }
  }
  [[nodiscard]] const data_source::DataSourceState& data() const { return desktop->data(); }
  [[nodiscard]] const ui::AccessNode* node(Role role, std::string_view name) const {
    return harness.find_node(role, name);
  }
  [[nodiscard]] bool installed() {
    return data().artwork().menu_textures.contains(227) && !data().artwork().upload;
  }
  // The import runs to its end and its artwork is installed.
  void import_artwork() {
    frames_until([&] { return installed(); }, 200);
    ASSERT_TRUE(installed()) << data().menu_art_status();
  }
  void open_settings() {
    ASSERT_TRUE(desktop->open_home_destination_page(shell::kHomeSettings));
    harness.frames(2);
  }
  [[nodiscard]] std::string user_file(std::string_view name) const {
    std::ifstream in(std::filesystem::path(user.root()) / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

TEST(ArtworkWalk, TheImportStartsOnHomeWaitsForThePointerAndInstallsAfterTheRelease) {
  ArtworkRig rig;
  ASSERT_EQ(rig.desktop->page(), ShellPage::Home);
  rig.harness.frame();
  ASSERT_TRUE(rig.data().menu_art_job().has_value()) << rig.data().menu_art_status();
  EXPECT_EQ(rig.data().menu_art_status(), frontend_ui::kLoadingArtwork);
  EXPECT_TRUE(rig.data().menu_art_import_attempted());
  ASSERT_EQ(rig.jobs.size(), 1U);

  // The result arrives while a pointer button is held.
  rig.harness.move_to({3.0F, 3.0F});
  rig.harness.press();
  rig.harness.frame();
  rig.run_jobs();
  rig.harness.frame();
  EXPECT_EQ(rig.data().menu_art_status(), data_source::kArtworkWaitsForPointer);
  rig.harness.frame();
  EXPECT_TRUE(rig.data().pending_artwork().has_value()) << "held while the button is down";
  EXPECT_TRUE(rig.data().artwork().menu_textures.empty());
  rig.harness.release();
  rig.harness.frame();  // the release arrives in this frame
  rig.harness.frame();
  EXPECT_FALSE(rig.data().pending_artwork().has_value()) << "installed in the first frame after the release";
  rig.frames_until([&] { return rig.installed(); });

  const data_source::InstalledArtwork& art = rig.data().artwork();
  ASSERT_TRUE(art.menu_textures.contains(227));
  EXPECT_EQ(ui::texture_meta(rig.harness.context(), art.menu_textures.at(227).id()),
            (std::array<std::uint64_t, 2>{638, 454}));
  EXPECT_EQ(art.multiplayer_small_cells.size(), 26U);
  EXPECT_EQ(art.multiplayer_row_cells.size(), 698U);
  EXPECT_EQ(art.multiplayer_tall_cells.size(), 52U);
  EXPECT_EQ(rig.data().menu_art_status(), menu_art_job::kImportedAndSaved);
  // The CD order was read again against the imported titles.
  EXPECT_EQ(rig.desktop->audio_records().cd.title_count, testkit::fixture_cd_titles().size());
  // The first installation on Home, with nothing focused, starts the home page on Play.
  rig.harness.frame();
  EXPECT_EQ(ui::focused_widget(rig.harness.context()), rig.harness.find_node_id(Role::Button, "Play"));

  // The import is tried once per folder: Home again starts nothing.
  rig.harness.frames(3);
  EXPECT_TRUE(rig.jobs.empty());
  EXPECT_FALSE(rig.desktop->data_job_running());

  // The original-style settings page now draws over the installed backdrop.
  rig.open_settings();
  EXPECT_NE(rig.node(Role::Tab, kVideoTab), nullptr);

  // A later start serves itself from the stored import.
  rig.start();
  rig.import_artwork();
  EXPECT_EQ(rig.data().menu_art_status(), menu_art_job::kLoadedFromStoredImport);
}

// The first installation's home focus: a destination card of the shell's own home page hands its
// destination to the home item of the same destination; a home item keeps its focus; with nothing
// focused the page starts on Play; another page, a window over Home or a pending request keep
// everything as it is.
TEST(ArtworkWalk, TheFirstInstallationKeepsTheKeyboardWhereTheUserHadIt) {
  constexpr std::uint8_t kNone = 255;
  const ui::WidgetId card = ui::widget_id_from_key("menu-card-settings");
  const ui::WidgetId library_card = ui::widget_id_from_key("menu-card-library");
  const ui::WidgetId other = ui::widget_id_from_key("original-home-menu-settings");
  struct Case {
    std::string name;
    std::optional<ui::WidgetId> focused;
    void (*change)(DesktopState&);
    std::uint8_t focus_request;
    std::uint8_t return_destination;
  };
  const auto none = [](DesktopState&) {};
  const Case cases[] = {
      {"nothing focused", std::nullopt, none, kNone, 0},
      {"the settings card", card, none, static_cast<std::uint8_t>(frontend_ui::HomeAction::Settings), kNone},
      {"the library card", library_card, none, static_cast<std::uint8_t>(frontend_ui::HomeAction::Library),
       kNone},
      {"a home item", other, none, kNone, kNone},
      {"another page", std::nullopt,
       [](DesktopState& d) { shell::testing::arrange_shell(d).page = ShellPage::Settings; }, kNone, kNone},
      {"the exit confirmation", std::nullopt,
       [](DesktopState& d) {
         d.apply_home_changes({{.kind = frontend_ui::HomeChangeKind::OpenExitConfirmation}});
       },
       kNone, kNone},
      {"the help page", std::nullopt,
       [](DesktopState& d) { d.apply_home_changes({{.kind = frontend_ui::HomeChangeKind::ShowHelp}}); },
       kNone, kNone},
      {"a pending request", std::nullopt, [](DesktopState& d) { d.request_home_focus(4); }, 4, kNone},
  };
  for (const Case& c : cases) {
    auto desktop = DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
    desktop->edit_page_fields().destination_card_registry = {{card, shell::kHomeSettings},
                                                             {library_card, shell::kHomeLibrary}};
    c.change(*desktop);
    const ui::UiContext context;
    if (c.focused) ui::request_focus(context, *c.focused);
    focus_home_after_first_installation(*desktop, context);
    EXPECT_EQ(desktop->page_fields().home.exit.home_focus_request, c.focus_request) << c.name;
    EXPECT_EQ(desktop->page_fields().home.home_return_destination, c.return_destination) << c.name;
  }
}

TEST(ArtworkWalk, ASecondFolderOpenedDuringTheImportRefusesItsResultAndIsImportedAgain) {
  ArtworkRig rig;
  rig.harness.frame();
  ASSERT_EQ(rig.jobs.size(), 1U) << rig.data().menu_art_status();
  std::function<void()> first_import = std::move(rig.jobs.front());
  rig.jobs.clear();

  // Another folder is opened while the import of the first still runs.
  testkit::GameFolder second;
  write_game_folder(second);
  data_source::DataJobMessage inspected =
      data_source::inspect_data_folder_job(second.root(), data_source::DataJobContext{}, "");
  auto* indexed = std::get_if<data_source::DataFolderIndexed>(&inspected);
  ASSERT_NE(indexed, nullptr);
  data_source::apply_inspected_data_folder(rig.desktop->edit_data_source(), std::move(*indexed),
                                           rig.desktop->result_handlers());
  ASSERT_TRUE(rig.desktop->open_home_destination_page(shell::kHomePlay));
  rig.harness.frame();

  first_import();
  rig.harness.frame();
  EXPECT_EQ(rig.data().menu_art_status(), data_source::kStaleArtwork);
  EXPECT_FALSE(rig.data().menu_art_job().has_value());
  rig.harness.frames(2);
  EXPECT_TRUE(rig.data().artwork().menu_textures.empty()) << "the late result is not installed";
  EXPECT_TRUE(rig.jobs.empty()) << "no import starts off the home and settings pages";

  // Back on Home the new folder is imported.
  rig.desktop->leave_current_page();
  ASSERT_EQ(rig.desktop->page(), ShellPage::Home);
  rig.harness.frame();
  EXPECT_EQ(rig.data().menu_art_status(), frontend_ui::kLoadingArtwork);
  ASSERT_TRUE(rig.data().menu_art_job().has_value());
  EXPECT_EQ(rig.data().menu_art_job()->store, rig.desktop->asset_store());
  rig.import_artwork();
  EXPECT_EQ(rig.data().artwork().multiplayer_row_cells.size(), 698U);
}

TEST(ArtworkWalk, CancelAndRetryOnTheSettingsPagesArtworkPanel) {
  ArtworkRig rig;
  rig.open_settings();
  ASSERT_EQ(rig.jobs.size(), 1U);
  ASSERT_TRUE(rig.harness.click_node(Role::Button, artwork_panel::kArtworkSectionTitle));
  rig.harness.frame();
  EXPECT_NE(rig.node(Role::Label, frontend_ui::kLoadingArtwork), nullptr);
  const ui::AccessNode* retry = rig.node(Role::Button, artwork_panel::kRetryArtwork);
  ASSERT_NE(retry, nullptr);
  EXPECT_TRUE(retry->disabled) << "no second job while one runs";

  ASSERT_TRUE(rig.harness.click_node(Role::Button, artwork_panel::kCancelArtwork));
  rig.harness.frame();
  EXPECT_EQ(rig.data().menu_art_status(), artwork_panel::kArtworkCancelled);
  EXPECT_EQ(rig.node(Role::Button, artwork_panel::kCancelArtwork), nullptr);
  ASSERT_NE(rig.node(Role::Button, artwork_panel::kRetryArtwork), nullptr);
  EXPECT_TRUE(rig.node(Role::Button, artwork_panel::kRetryArtwork)->disabled) << "until the job has ended";

  // The cancelled job ends; its result is dropped and Retry takes the focus.
  rig.run_jobs();
  rig.harness.frames(2);
  EXPECT_FALSE(rig.desktop->data_job_running());
  EXPECT_EQ(rig.data().menu_art_status(), artwork_panel::kArtworkCancelled);
  EXPECT_TRUE(rig.data().artwork().menu_textures.empty());
  retry = rig.node(Role::Button, artwork_panel::kRetryArtwork);
  ASSERT_NE(retry, nullptr);
  EXPECT_FALSE(retry->disabled);
  EXPECT_EQ(ui::focused_widget(rig.harness.context()),
            rig.harness.find_node_id(Role::Button, artwork_panel::kRetryArtwork));
  EXPECT_TRUE(rig.jobs.empty()) << "the import is not tried again by itself";

  ASSERT_TRUE(rig.harness.click_node(Role::Button, artwork_panel::kRetryArtwork));
  rig.harness.frame();
  EXPECT_EQ(rig.jobs.size(), 1U);
  EXPECT_EQ(rig.data().menu_art_status(), frontend_ui::kLoadingArtwork);
  rig.import_artwork();
  rig.harness.frame();
  EXPECT_NE(rig.node(Role::Tab, kVideoTab), nullptr) << "the original-style page takes over";
}

TEST(ArtworkWalk, TheOriginalSettingsPageOverTheImportedArtwork) {
  ArtworkRig rig;
  rig.import_artwork();
  rig.open_settings();
  ASSERT_NE(rig.node(Role::Tab, kVideoTab), nullptr);

  // The tabs are walked by keys, each move with sound 24.
  ASSERT_TRUE(rig.harness.act_on_node(Role::Tab, kVideoTab, ui::kActionFocus));
  rig.harness.frame();
  rig.sounds.clear();
  rig.harness.key(ui::Key::ArrowRight);
  rig.harness.frame();
  EXPECT_EQ(rig.node(Role::RadioButton, "Simple detail."), nullptr) << "the Audio options tab";
  rig.harness.key(ui::Key::ArrowRight);
  rig.harness.frame();
  EXPECT_EQ(rig.sounds, (std::vector<std::uint8_t>{24, 24}));

  // The audio levels are changed and applied: the host and the record follow.
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Audio levels and device"));
  rig.harness.frame();
  const audio_settings::AudioSettings before = rig.desktop->audio_records().applied;
  ASSERT_TRUE(rig.harness.act_on_node(Role::Slider, "Effects volume", ui::kActionDecrement));
  rig.harness.frame();
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Apply audio settings"));
  rig.harness.frame();
  const audio_settings::AudioSettings applied = rig.desktop->audio_records().applied;
  EXPECT_LT(applied.levels[1].volume, before.levels[1].volume);
  EXPECT_EQ(rig.desktop->audio_host().level(audio::AudioChannel::Effects).volume, applied.levels[1].volume);
  EXPECT_FALSE(rig.user_file("audio-settings.bin").empty());
  // A further change is cancelled: the staged levels are the applied ones again.
  ASSERT_TRUE(rig.harness.act_on_node(Role::Slider, "Effects volume", ui::kActionDecrement));
  rig.harness.frame();
  EXPECT_NE(rig.desktop->audio_records().preferences.staged, applied);
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Cancel audio changes"));
  rig.harness.frame();
  EXPECT_EQ(rig.desktop->audio_records().preferences.staged, applied);
  EXPECT_EQ(rig.desktop->audio_records().applied, applied);

  // The CD order is reordered and saved.
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Music order tools"));
  rig.harness.frame();
  ASSERT_TRUE(rig.desktop->audio_records().cd.order.has_value()) << rig.desktop->audio_records().cd.status;
  const std::uint32_t first_row = rig.desktop->audio_records().cd.order->rows.at(0).word;
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Move down"));
  rig.harness.frame();
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Apply CD order"));
  rig.harness.frame();
  EXPECT_EQ(rig.desktop->audio_records().cd.order->rows.at(1).word, first_row);
  EXPECT_FALSE(rig.user_file("cd-order-v1.bin").empty());

  // The music pattern is saved and read back by a new desktop state.
  ASSERT_TRUE(rig.harness.act_on_node(Role::TextInput, "Game music file pattern", ui::kActionFocus));
  rig.harness.key(ui::Key::End);
  for (int i = 0; i < 4; ++i) rig.harness.key(ui::Key::Backspace);
  rig.harness.push(ui::InputEvent{.kind = ui::EventKind::Text, .text = ".wav"});
  rig.harness.frame();
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Apply music files"));
  rig.harness.frame();
  EXPECT_EQ(rig.desktop->audio_records().music_status, "Music files saved.");
  EXPECT_EQ(rig.user_file("music-files-v1.txt"), "music/Track{NN}.wav");
  rig.start();
  EXPECT_EQ(rig.desktop->audio_records().music_pattern, "music/Track{NN}.wav");
}

// "Retry audio device" on the Audio levels page, over the program's audio with a device that is
// missing at first: the failed retry says why and keeps the button; once the device is there the
// retry reopens the output, the page confirms it and the button goes.
TEST(ArtworkWalk, RetryAudioDeviceReopensAFailedOutputAndThePageConfirmsIt) {
  auto output = std::make_shared<audio::testing::FakeAudioOutput>();
  output->has_device = false;
  ArtworkRig rig(output);
  rig.import_artwork();
  audio::AudioHost& host = rig.desktop->audio_host();
  ASSERT_TRUE(audio::testing::eventually([&] {
    rig.harness.frame();
    return !host.pending();
  }));
  ASSERT_NE(host.output_state(), audio::AudioOutputState::Ready) << "the opening at start found no device";
  rig.open_settings();
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Audio levels and device"));
  rig.harness.frame();
  ASSERT_NE(rig.node(Role::Button, "Retry audio device"), nullptr) << rig.data().audio_status();

  const auto retry = [&] {
    ASSERT_TRUE(rig.harness.click_node(Role::Button, "Retry audio device"));
    rig.harness.frame();
    ASSERT_TRUE(audio::testing::eventually([&] {
      rig.harness.frame();
      return !host.pending();
    }));
    rig.harness.frame();
  };
  // Still no device: the retry is tried, its failure is said and the button stays.
  retry();
  EXPECT_NE(host.output_state(), audio::AudioOutputState::Ready);
  EXPECT_NE(rig.data().audio_status(), "Audio output ready.");
  EXPECT_FALSE(rig.data().audio_status().empty());
  EXPECT_NE(rig.node(Role::Button, "Retry audio device"), nullptr);

  // The device is back: the retry opens it and the page confirms the running output.
  output->has_device = true;
  const int openings = output->opened.load();
  rig.desktop->show_audio_status(std::string());
  retry();
  EXPECT_EQ(host.output_state(), audio::AudioOutputState::Ready);
  EXPECT_EQ(output->opened.load(), openings + 1);
  EXPECT_EQ(rig.data().audio_status(), "Audio output ready.");
  EXPECT_EQ(rig.node(Role::Button, "Retry audio device"), nullptr);
  EXPECT_NE(rig.node(Role::Label, "Audio output ready."), nullptr);
}

// The classic Video options tab's "Censor Messages in multiplayer games." and the modern Display
// tab's "Censor chat" are one choice, the menu record's: each page shows what the other set, a new
// desktop over the same user folder shows the last choice on both, and the network session's chat
// filter takes it.
TEST(ArtworkWalk, BothCensorOptionsAreTheMenuRecordsOneChoice) {
  ArtworkRig rig;
  rig.import_artwork();
  rig.open_settings();
  ASSERT_NE(rig.node(Role::Tab, kVideoTab), nullptr);
  // The fixture's string tables hold no string 442: the option reads its built-in text.
  constexpr std::string_view kClassic = "Censor Messages in multiplayer games.";
  const auto classic_shown = [&]() -> std::optional<bool> {
    const ui::AccessNode* box = rig.node(Role::CheckBox, kClassic);
    return box == nullptr ? std::nullopt : box->toggled;
  };
  const auto filter = [&] { return rig.desktop->multiplayer_desktop().censor_chat(); };
  const auto record_says = [&](std::string_view line) {
    return rig.user_file("menu-v1.conf").find(std::string(line) + "\n") != std::string::npos;
  };
  // First start: both show the record's starting value, censoring on.
  EXPECT_EQ(classic_shown(), std::optional<bool>(true));
  EXPECT_TRUE(rig.desktop->menu_preferences().censor);
  EXPECT_TRUE(filter());

  // Unchecked on the classic page: the record, the modern page's flag and the chat filter follow.
  ASSERT_TRUE(rig.harness.click_node(Role::CheckBox, kClassic));
  rig.harness.frame();
  EXPECT_EQ(classic_shown(), std::optional<bool>(false));
  EXPECT_FALSE(rig.desktop->menu_preferences().censor);
  EXPECT_FALSE(filter());
  EXPECT_TRUE(record_says("censor=0")) << rig.user_file("menu-v1.conf");

  // The modern menus show it unchecked; checked there, the classic page shows it checked.
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Data and controls"));
  rig.harness.frame();
  ASSERT_TRUE(rig.harness.click_node(Role::CheckBox, "Modern menus"));
  rig.harness.frames(3);
  ASSERT_TRUE(rig.desktop->menu().modern);
  // From the title to the hub by Enter: the title, then the first run's controls choice takes its
  // first card.
  shell::testing::DesktopWalk walk(rig.harness, *rig.desktop);
  const auto on_hub = [&] {
    return menu::menu_top(rig.desktop->menu()) == menu::MenuScreen::Home &&
           walk.button_starting("Modern controls.") == nullptr;
  };
  for (int i = 0; i < 6 && !on_hub(); ++i) walk.key(ui::Key::Enter);
  ASSERT_TRUE(on_hub()) << walk.buttons();
  ASSERT_TRUE(walk.click(ui::widget_id_from_key_pair("menu-hub-card", "Settings"))) << walk.buttons();
  rig.harness.frames(30);
  ASSERT_EQ(menu::menu_top(rig.desktop->menu()), menu::MenuScreen::Settings);
  walk.key(ui::Key::E);
  const ui::AccessNode* modern = rig.node(Role::CheckBox, "Censor chat");
  ASSERT_NE(modern, nullptr) << "the Display tab";
  EXPECT_EQ(modern->toggled, std::optional<bool>(false));
  ASSERT_TRUE(rig.harness.click_node(Role::CheckBox, "Censor chat"));
  rig.harness.frame();
  EXPECT_TRUE(rig.desktop->menu_preferences().censor);
  EXPECT_TRUE(filter());
  EXPECT_TRUE(record_says("censor=1")) << rig.user_file("menu-v1.conf");

  // A new desktop over the same user folder: the classic page shows the modern page's choice.
  rig.start();
  rig.import_artwork();
  rig.open_settings();
  EXPECT_TRUE(rig.desktop->menu_preferences().censor);
  EXPECT_TRUE(filter());
  EXPECT_EQ(classic_shown(), std::optional<bool>(true));
  // Unchecked again and restarted once more: both pages' flag and the filter stay off.
  ASSERT_TRUE(rig.harness.click_node(Role::CheckBox, kClassic));
  rig.harness.frame();
  rig.start();
  EXPECT_FALSE(rig.desktop->menu_preferences().censor);
  EXPECT_FALSE(filter());
  rig.import_artwork();
  rig.open_settings();
  EXPECT_EQ(classic_shown(), std::optional<bool>(false));
}

}  // namespace
}  // namespace zk::frontend_root
