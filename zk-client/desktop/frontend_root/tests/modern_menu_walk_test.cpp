// The modern menu's Teams screen end to end, headless through the UI test kit over the program's
// desktop with the root frame installed as the program installs it: from the hub the Teams card
// opens the screen, whose library is read from the user folder by a job of the data job slot (the
// starter teams when there is no file); a new team is named and saved by the real worker, the
// library file on disk then holds it, and Back returns to the hub. Choosing a team speaks its voice
// on the audio host's Speech channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fake_audio_output.h"
#include "folder_panel_arrangement.h"
#include "old_layout_library.h"
#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/audio/audio_host.h"
#include "zk/audio/voices.h"
#include "zk/bank_codec/bank_library_file.h"
#include "zk/bank_library/bank_library.h"
#include "zk/base/bytes.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_teams/teams_editor.h"
#include "zk/menu_teams/teams_page.h"
#include "zk/shell/desktop_state.h"
#include "zk/team_editor_storage/team_library_file.h"
#include "zk/testkit/cue_writer.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/wav_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

using menu::MenuScreen;
using ui::Role;

struct ModernMenuWalk {
  testkit::GameFolder game;
  testkit::GameFolder user;
  audio::AudioHost host{std::make_shared<audio::testing::FakeAudioOutput>()};
  std::uint32_t frontend_random = 1;
  std::unique_ptr<shell::DesktopState> desktop;
  ui_testkit::UiHarness harness{nullptr, ui::Vec2{1280.0F, 800.0F}};

  ModernMenuWalk() {
    game.add_required_files();
    game.add_file("Data/Wav/Speech/Hello.wav", testkit::write_tone_wav(1, 22'050, 220'500, 440.0, 0.5F));
    // The program's audio host over a device that plays nothing, opened as the program opens it.
    EXPECT_TRUE(host.start_audio_output().value_or(false));
    host.set_pending(true);
    EXPECT_TRUE(audio::testing::eventually([&] { return (audio::prune_voices(host), !host.pending()); }));
    start();
  }
  ~ModernMenuWalk() { harness.set_app(nullptr); }

  // The desktop as the program starts it, on the walk's game and user folders.
  void start() {
    ::setenv(std::string(shell::kFirstPageVariable).c_str(), "hub", 1);
    shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
    discovery.user_folder = user.root();
    desktop = shell::DesktopState::new_desktop(game.root(), discovery);
    ::unsetenv(std::string(shell::kFirstPageVariable).c_str());
    install_frontend_root(*desktop);
    desktop->attach_audio_host(host, frontend_random);
    harness.set_app(desktop.get());
    until_jobs_done();
  }
  // The program quits and starts again with the same folders.
  void restart() {
    harness.set_app(nullptr);
    desktop.reset();
    start();
  }

  // Frames until the data job slot is empty; a real worker, so the wait is bounded in time.
  void until_jobs_done() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    harness.frames(2);
    while (!desktop->data().slot.empty() && std::chrono::steady_clock::now() < deadline) {
      harness.frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    harness.frames(3);
  }
  void click_id(ui::WidgetId id) {
    const ui::AccessNode* node = harness.node(id);
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->bounds.has_value());
    const auto& b = *node->bounds;
    harness.click_at({static_cast<float>((b[0] + b[2]) / 2.0), static_cast<float>((b[1] + b[3]) / 2.0)});
    harness.frames(2);
  }
  [[nodiscard]] MenuScreen top() const { return menu::menu_top(desktop->menu()); }
  [[nodiscard]] std::vector<std::string> names_on_disk() const {
    std::vector<std::string> names;
    auto loaded = team_editor_storage::load_team_library_file(user.root());
    if (loaded)
      for (const team_library::LibraryTeam& team : loaded->current.teams)
        names.push_back(team_library::decode_team_fields(team.record).name);
    return names;
  }
};

TEST(ModernMenuWalk, TeamsFromTheHubCreatesAndSavesATeamAndGoesBack) {
  ModernMenuWalk w;
  ASSERT_NE(w.desktop->asset_store(), nullptr) << w.desktop->data_status();
  ASSERT_EQ(w.top(), MenuScreen::Home);

  w.click_id(ui::widget_id_from_key_pair("menu-hub-card", "Teams"));
  ASSERT_EQ(w.top(), MenuScreen::Teams);
  // The library is read by a job of the slot; without a file the starter teams are there.
  w.until_jobs_done();
  EXPECT_NE(w.harness.find_node(Role::Button, "Player 1: Human · Default"), nullptr);
  EXPECT_NE(w.harness.find_node(Role::Button, "Player 2: Human · Default"), nullptr);
  EXPECT_TRUE(w.names_on_disk().empty());

  // Choosing a team previews its voice: the speech folder's "Hello.wav" alone on the Speech channel
  // of the audio host (the null device here).
  ASSERT_TRUE(w.harness.click_node(Role::Button, "Player 2: Human · Default"));
  w.harness.frames(2);
  const auto speech = std::ranges::count_if(
      w.desktop->audio_host().voices(),
      [](const audio::AudioVoice& voice) { return voice.channel == audio::AudioChannel::Speech; });
  EXPECT_EQ(speech, 1);

  ASSERT_TRUE(w.harness.click_node(Role::Button, "+ New team"));
  w.harness.frames(2);
  const auto name_field = w.harness.find_node_id(Role::TextInput, "Team name");
  ASSERT_TRUE(name_field.has_value());
  w.harness.push(ui::InputEvent::set_value_text(*name_field, "Wasps"));
  w.harness.frames(2);
  ASSERT_TRUE(w.harness.click_node(Role::Button, "Save"));
  w.until_jobs_done();
  EXPECT_EQ(w.names_on_disk(), (std::vector<std::string>{"Player 1", "Player 2", "Wasps"}));
  EXPECT_NE(w.harness.find_node(Role::Button, "Wasps: Human · Default"), nullptr);

  // Back with nothing unsaved leaves for the hub.
  w.harness.key(ui::Key::Escape);
  w.harness.frames(3);
  EXPECT_EQ(w.top(), MenuScreen::Home);
}

// The Voice row offers the one list of speech bank choices: the game data's banks ("Default" for the
// speech folder's own files) and the saved user bank's token, in byte order. Stepping to the user
// bank speaks its own Hello.wav (an 8 kHz WAV, where the game's is 22,050 Hz) on the Speech channel.
TEST(ModernMenuWalk, TheVoiceRowStepsThroughTheSpeechBankChoicesAndSpeaksAUserBank) {
  ModernMenuWalk w;
  w.game.add_file("Data/Wav/Speech/Alpha/Hello.wav", testkit::write_tone_wav(1, 22'050, 2'205, 440.0, 0.5F));
  w.game.add_file("Data/Wav/Speech/zulu/Hello.wav", testkit::write_tone_wav(1, 22'050, 2'205, 440.0, 0.5F));
  bank_library::SoundBank bank;
  bank.identity = 1;
  bank.name = "My voices";
  const std::vector<testkit::CueContent> cues{{"Hello", "Hello.wav", ""}};
  bank.catalogue = std::make_shared<const std::vector<std::uint8_t>>(testkit::write_cue_list(cues));
  const bank_library::BankPhrase hello{"Hello", "Hello.wav", "", bank_library::SoundKind::Speech};
  bank.phrases.push_back(hello);
  bank.sources[bank_library::phrase_sound_key(hello)] =
      bank_library::UserAudio{std::make_shared<const std::vector<std::uint8_t>>(
          testkit::write_tone_wav(1, 8'000, 80'000, 300.0, 0.5F))};
  bank.originals[bank_library::phrase_sound_key(hello)] =
      assets::normalize_asset_path("Data/Wav/Speech/Hello.wav").value();
  bank_library::BankLibrary library;
  library.banks.push_back(std::move(bank));
  library.next_bank_identity = 2;
  auto file = bank_codec::serialize_bank_library(library);
  ASSERT_TRUE(file.has_value()) << file.error();
  w.user.add_file("sound-banks-v1.zklib", *file);
  w.restart();

  w.click_id(ui::widget_id_from_key_pair("menu-hub-card", "Teams"));
  ASSERT_EQ(w.top(), MenuScreen::Teams);
  w.until_jobs_done();
  ASSERT_TRUE(w.harness.click_node(Role::Button, "Player 1: Human · Default"));
  w.harness.frames(2);
  const ui::WidgetId voice = ui::widget_id_from_key(menu_teams::kTeamsVoiceKey);
  std::vector<std::string> stepped;
  for (int i = 0; i < 4; ++i) {
    w.click_id(voice);
    const ui::AccessNode* row = w.harness.node(voice);
    ASSERT_NE(row, nullptr);
    stepped.push_back(ui_testkit::node_name(*row));
    if (i == 0) {
      // The user bank's own sound, alone on the Speech channel.
      std::vector<std::uint32_t> rates;
      for (const audio::AudioVoice& playing : w.desktop->audio_host().voices())
        if (playing.channel == audio::AudioChannel::Speech) rates.push_back(playing.sample_rate);
      EXPECT_EQ(rates, std::vector<std::uint32_t>{8'000});
    }
  }
  EXPECT_EQ(stepped, (std::vector<std::string>{"Voice: ZKB-0000000000000001", "Voice: zulu", "Voice: Alpha",
                                               "Voice: Default"}));
}

// The draws of the desktop's frontend random state: x <- 214013 x + 2531011, bits 16 to 30, each
// picking a name of a list of three by its remainder.
std::vector<std::string> expected_draws(std::uint32_t state, int count,
                                        const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    state = state * 214013u + 2531011u;
    const std::uint32_t drawn = (state >> 16) & 0x7FFFu;
    out.push_back(names[drawn < names.size() ? drawn : drawn % names.size()]);
  }
  return out;
}

TEST(ModernMenuWalk, RandomNamesComeFromTheImportedListAndTheDesktopsRandomState) {
  ModernMenuWalk w;
  w.click_id(ui::widget_id_from_key_pair("menu-hub-card", "Teams"));
  w.until_jobs_done();
  ASSERT_EQ(w.top(), MenuScreen::Teams);
  ASSERT_TRUE(w.harness.click_node(Role::Button, "+ New team"));
  w.harness.frames(2);
  const auto field_text = [&w](std::string_view label) -> std::string {
    const ui::AccessNode* node = w.harness.find_node(Role::TextInput, label);
    return node != nullptr ? node->value.value_or("") : std::string("(none)");
  };

  // Without an imported list the names stay and the page says why.
  ASSERT_TRUE(w.harness.click_node(Role::Button, "Randomise"));
  w.harness.frames(2);
  EXPECT_EQ(field_text("Team name"), "New team");
  EXPECT_EQ(w.desktop->menu().ui.notice.title, "No random names");
  EXPECT_EQ(w.desktop->menu().ui.notice.message,
            "Original random names are missing. Reimport frontend resources in Settings; your names are "
            "retained.");

  // With the list, the whole team takes nine draws: the team name, then tumbets 1 to 8.
  const std::vector<std::string> names = {"Boggy", "Fizz", "Pip\\"};
  data_source::test_support::installed_artwork(w.desktop->edit_data_source()).random_names = names;
  w.frontend_random = 12345;
  const std::vector<std::string> drawn = expected_draws(12345, 10, names);
  ASSERT_TRUE(w.harness.click_node(Role::Button, "Randomise"));
  w.harness.frames(2);
  const auto shown = [](std::string name) { return name == "Pip\\" ? std::string("Pip\\\\") : name; };
  EXPECT_EQ(field_text("Team name"), shown(drawn[0]));
  for (std::size_t i = 0; i < 8; ++i)
    EXPECT_EQ(field_text("Tumbet " + std::to_string(i + 1) + " name"), shown(drawn[i + 1])) << i;
  // One tumbet takes the next draw only.
  ASSERT_TRUE(w.harness.click_node(Role::Button, "Random name for tumbet 3"));
  w.harness.frames(2);
  EXPECT_EQ(field_text("Tumbet 3 name"), shown(drawn[9]));
  EXPECT_EQ(field_text("Team name"), shown(drawn[0]));
  std::uint32_t after = 12345;
  for (int i = 0; i < 10; ++i) after = after * 214013u + 2531011u;
  EXPECT_EQ(w.frontend_random, after);
}

// A library file saved by an earlier build (its own layout under version 1) still shows its teams;
// the next save writes the current layout, which the program reads after a restart.
TEST(ModernMenuWalk, ALibraryFileOfAnEarlierBuildKeepsItsTeamsAndIsSavedInTheCurrentLayout) {
  ModernMenuWalk w;
  const std::vector<std::uint8_t> old = team_library::test::old_layout_team_library();
  w.user.add_file(team_library::kTeamLibraryFileName, old);
  w.click_id(ui::widget_id_from_key_pair("menu-hub-card", "Teams"));
  w.until_jobs_done();
  ASSERT_EQ(w.top(), MenuScreen::Teams);
  EXPECT_NE(w.harness.find_node(Role::Button, "Alpha: Human"), nullptr);
  ASSERT_NE(w.harness.find_node(Role::Button, "Bots: Computer · skill 75 · Posh"), nullptr);
  EXPECT_EQ(w.harness.find_node(Role::Button, "Player 1: Human · Default"), nullptr) << "no starter teams";

  ASSERT_TRUE(w.harness.click_node(Role::Button, "Bots: Computer · skill 75 · Posh"));
  w.harness.frames(2);
  const auto name_field = w.harness.find_node_id(Role::TextInput, "Team name");
  ASSERT_TRUE(name_field.has_value());
  w.harness.push(ui::InputEvent::set_value_text(*name_field, "Robots"));
  w.harness.frames(2);
  ASSERT_TRUE(w.harness.click_node(Role::Button, "Save"));
  w.until_jobs_done();

  w.restart();
  std::ifstream file(w.user.path(team_library::kTeamLibraryFileName), std::ios::binary);
  const std::vector<std::uint8_t> written{std::istreambuf_iterator<char>(file),
                                          std::istreambuf_iterator<char>()};
  ASSERT_EQ(written.size(), 96U + 3 * 420);
  EXPECT_EQ(base::read_u32_le(written, 8), 2U);
  const auto library = team_library::decode_team_library(written);
  ASSERT_TRUE(library.has_value()) << library.error();
  EXPECT_EQ(library->next_team_id, 6U);
  EXPECT_EQ(w.names_on_disk(), (std::vector<std::string>{"Alpha", "Robots", "Caf\u00E9 \\\\ \\x81"}));
  w.click_id(ui::widget_id_from_key_pair("menu-hub-card", "Teams"));
  w.until_jobs_done();
  ASSERT_EQ(w.top(), MenuScreen::Teams);
  EXPECT_NE(w.harness.find_node(Role::Button, "Robots: Computer · skill 75 · Posh"), nullptr);
  EXPECT_NE(w.harness.find_node(Role::Button, "Alpha: Human"), nullptr);
}

TEST(ModernMenuWalk, ADamagedLibraryFileIsReportedAndLeftAsItWas) {
  ModernMenuWalk w;
  w.user.add_file(team_library::kTeamLibraryFileName, std::string_view("not a team library"));
  w.click_id(ui::widget_id_from_key_pair("menu-hub-card", "Teams"));
  w.until_jobs_done();
  ASSERT_EQ(w.top(), MenuScreen::Teams);
  EXPECT_NE(w.harness.find_node(Role::Button, "Try again"), nullptr);
  EXPECT_EQ(w.harness.find_node(Role::Button, "+ New team"), nullptr);
  std::ifstream file(w.user.path(team_library::kTeamLibraryFileName), std::ios::binary);
  const std::string kept{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  EXPECT_EQ(kept, "not a team library");
}

}  // namespace
}  // namespace zk::frontend_root
