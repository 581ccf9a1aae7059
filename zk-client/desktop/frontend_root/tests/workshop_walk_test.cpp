// The workshop end to end, headless through the UI test kit over the program's desktop with the
// root frame installed as the program installs it, a temporary user folder and the test stores of
// the bank library's, the saved scheme library's and the named terrain library's files: from the
// Title to the hub, the Workshop's voices tool copies a game bank as "My voices", replaces one cue
// with a WAV file chosen through the fake dialog (the inspected folder is remembered in the user
// folder), saves it on the data job slot, and closes back to the Workshop; then a new team on the
// Teams screen chooses that bank as its voice, and the saved team's key finds the bank again. The
// weapons tool loads the game data's weapon scheme file through its picker (refused while another
// job holds the slot), names its weapons from the earlier game's strings, edits the scheme (three
// steps, undo, redo), refuses the earlier game's own scheme name, saves it as "Fast" into the saved
// scheme library of the user folder (the desktop's one library, which the scheme editor's pages
// share) and applies it: the last battle setup record holds its bytes. With the fixture front-end
// import the weapons tool opens on its original weapon defaults, which the picker's "Default" loads
// again, and the import's weapon pages shape the field rows. The terrain tool makes a terrain from
// a code, takes one pointer stroke, is saved as "Island 2" and used: the battle setup's landscape
// is the painted terrain; the canvas paints with the fixture theme's land texture, and a fixture
// bitmap chosen through the fake dialog becomes the drawing, while bitmaps and paths it cannot use
// are refused in the status line.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <expected>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "classic_start_library.h"
#include "fake_audio_output.h"
#include "fake_bank_library_store.h"
#include "fake_scheme_library_store.h"
#include "folder_panel_arrangement.h"
#include "shell_arrangement.h"
#include "zk/app/app_types.h"
#include "zk/assets/asset_store.h"
#include "zk/bank_codec/bank_library_file.h"
#include "zk/bank_editor_picker/speech_bank_choice.h"
#include "zk/bank_editor_storage/wav_folder_record.h"
#include "zk/banks_page/banks_page.h"
#include "zk/base/sha256.h"
#include "zk/base/text_error.h"
#include "zk/battle_setup/battle_setup.h"
#include "zk/chooser/chooser_import.h"
#include "zk/cue_audio_owner/desktop_audio.h"
#include "zk/cue_present/cue_present.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/data_source/data_source_state.h"
#include "zk/data_source/frontend_artwork.h"
#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/formats/game_config.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/frontend_languages/language_document.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/frontend_ui/page_frame.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_teams/teams_editor.h"
#include "zk/menu_teams/teams_page.h"
#include "zk/menu_workshop_screen/workshop_screen.h"
#include "zk/scheme_editor/scheme_document.h"
#include "zk/scheme_editor/weapon_editor.h"
#include "zk/scheme_editor_storage/scheme_storage.h"
#include "zk/scheme_library/scheme_library.h"
#include "zk/scheme_page/scheme_page.h"
#include "zk/shell/audio_records.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/terrain_desktop.h"
#include "zk/start_library/start_library.h"
#include "zk/team_editor_storage/team_library_file.h"
#include "zk/terrain/family_file.h"
#include "zk/terrain/saved_terrain.h"
#include "zk/terrain/terrain_library.h"
#include "zk/terrain/terrain_pipeline.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_family_types/family_types.h"
#include "zk/terrain_editor_jobs/terrain_desktop.h"
#include "zk/terrain_editor_live/live_canvas.h"
#include "zk/terrain_jobs/canvas_jobs.h"
#include "zk/testkit/cue_writer.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/legacy_terrain_writer.h"
#include "zk/testkit/lnd_writer.h"
#include "zk/testkit/menu_bundle_writer.h"
#include "zk/testkit/mission_writer.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"
#include "zk/testkit/theme_builder.h"
#include "zk/testkit/wav_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/texture.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"
#include "zk/workshop/workshop_cards.h"
#include "zk/workshop_terrain_page/terrain_chooser.h"
#include "zk/workshop_terrain_page/terrain_page.h"
#include "zk/workshop_terrain_screen/terrain_workshop_screen.h"

namespace zk::frontend_root {
namespace {

using menu::MenuScreen;
using menu_workshop_screen::ModernBanks;
using menu_workshop_screen::ModernSchemes;
using shell::ShellPage;
using ui::Role;
using workshop_terrain_screen::ModernTerrain;

ui::WidgetId bank_control(std::string_view key) {
  return ui::widget_id_with_key(ui::widget_id_from_key(banks_page::kBanksPageKey), key);
}

// Mission 1's five files: a descriptor, the schemes, a computer team and a landscape of the Gulf
// theme with blue water, and that theme and water.
void add_mission_one(testkit::GameFolder& folder) {
  testkit::fixture_theme().write_theme_folder(folder, "Data/Level/Gulf");
  folder.add_file("Data/Water/Blue/Water.dir", "x");
  const auto add = [&](std::string_view name, const std::vector<std::uint8_t>& bytes) {
    folder.add_file(start_library::mission_member_path(1, name), bytes);
  };
  const std::string text =
      testkit::mission_descriptor_text({30, 15, 0, 0, 0, 1, 2, 1, 200, 1, 0, 0, 0, 0, 0, 0});
  add("MISSION.DAT", std::vector<std::uint8_t>(text.begin(), text.end()));
  add("MISSION.OPT", testkit::write_default_option_scheme());
  add("MISSION.WEP", testkit::write_playable_weapon_scheme());
  testkit::TeamRecordContent team;
  team.name = "Mission Foes";
  team.speech_bank = "Bank1";
  for (std::size_t m = 0; m < team.tumbets.size(); ++m) team.tumbets[m] = "Foe " + std::to_string(m + 1);
  team.control_word = 1;
  add("MISSION.ST1", testkit::write_team_record(team));
  testkit::LevelPayloadSpec level;
  level.modes = {0, 1};
  level.generator_words = {0x0001E240, 77, static_cast<std::uint32_t>(-5), 250, 60};
  level.names[3] = "Gulf";
  level.names[4] = "Blue";
  add("MISSION.LEV", testkit::write_deflated_lev(testkit::write_level_payload(level)));
}

using test::classic_start_library;
using test::kClassicNames;

// The terrain an entry of the editor's named library holds, as its record reads back.
terrain::SavedTerrain saved_terrain(const terrain::LibraryEntry& entry) {
  if (entry.record == nullptr) return {};
  std::expected<terrain::SavedTerrain, base::TextError> decoded =
      terrain::decode_saved_terrain(*entry.record);
  return decoded ? std::move(*decoded) : terrain::SavedTerrain{};
}

struct WorkshopWalk {
  testkit::GameFolder game;
  testkit::GameFolder user;
  testkit::GameFolder sounds;
  std::shared_ptr<banks_page::testing::FakeBankLibraryStore> store =
      std::make_shared<banks_page::testing::FakeBankLibraryStore>();
  std::shared_ptr<scheme_page::testing::FakeSchemeLibraryStore> schemes =
      std::make_shared<scheme_page::testing::FakeSchemeLibraryStore>();
  std::vector<std::uint8_t> fixture_wav = testkit::write_tone_wav(1, 11'025, 2'205, 660.0, 0.4F);
  std::shared_ptr<ModernTerrain> terrain = std::make_shared<ModernTerrain>();
  std::unique_ptr<shell::DesktopState> desktop;
  ui_testkit::UiHarness harness{nullptr, ui::Vec2{1280.0F, 800.0F}};

  // `frontend_import` puts the fixture front-end executable into the game folder, whose import the
  // home page starts by itself.
  // `speech_data` puts the speech cue catalogue and three speech banks' WAV files into the game folder.
  // With `file_store` the program's own bank library store keeps the banks in the user folder, and
  // the program's audio over a test device plays them (`audio`).
  explicit WorkshopWalk(bool terrain_themes = false, bool terrain_store = true, bool mission_one = false,
                        bool frontend_import = false, bool speech_data = true, bool file_store = false) {
    // A folder where the named terrain library's file belongs cannot be read as the library.
    if (!terrain_store) std::filesystem::create_directories(user.path("terrain-library-v1.zkterrains"));
    game.add_required_files();
    if (frontend_import) game.add_file("frontend.exe", testkit::write_full_frontend_exe());
    if (terrain_themes) game.add_match_data(testkit::match_data_fixture());
    if (mission_one) add_mission_one(game);
    if (speech_data) {
      const std::vector<testkit::CueContent> cues{{"Hello", "Hello.wav", "A greeting"},
                                                  {"Oops", "Oops.wav", "When it goes wrong"}};
      game.add_file("Data/Wav/names.wdb", testkit::write_cue_list(cues));
      const auto tone = testkit::write_tone_wav(1, 11'025, 1'102, 440.0, 0.5F);
      game.add_file("Data/Wav/Speech/Hello.wav", tone);
      game.add_file("Data/Wav/Speech/Oops.wav", tone);
      game.add_file("Data/Wav/Speech/Pirate/Hello.wav", tone);
    }
    sounds.add_file("yes.wav", fixture_wav);
    file_store_ = file_store;
    start_desktop();
  }
  // A desktop over the game folder and the user folder, as the program starts.
  void start_desktop() {
    harness.set_app(nullptr);
    desktop.reset();
    ::unsetenv(std::string(shell::kFirstPageVariable).c_str());
    shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
    discovery.user_folder = user.root();
    desktop = shell::DesktopState::new_desktop(game.root(), discovery);
    RootFrameParts parts;
    if (file_store_) {
      std::unique_ptr<FrontendAudio> program_audio =
          desktop_frontend_audio(std::make_shared<audio::testing::FakeAudioOutput>());
      audio = program_audio->desktop_audio();
      parts.audio = std::move(program_audio);
    } else {
      parts.bank_library = store;
    }
    parts.scheme_library = schemes;
    parts.terrain = terrain;
    install_frontend_root(*desktop, std::move(parts));
    harness.set_app(desktop.get());
  }
  ~WorkshopWalk() { harness.set_app(nullptr); }
  bool file_store_ = false;
  cue_audio_owner::DesktopAudio* audio = nullptr;

  // Frames until the data job slot's job has ended and its answer was taken. The jobs are real
  // workers, so the wait is bounded in time, and a job still running then fails the test.
  void until_jobs_done() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    harness.frames(2);
    while (!desktop->data().slot.empty()) {
      if (std::chrono::steady_clock::now() >= deadline) {
        ADD_FAILURE() << "the data job slot is still busy after 30 s";
        return;
      }
      harness.frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    harness.frames(3);
  }
  // Frames until the data job slot is idle, keeping every menu cue the frames queued.
  std::vector<std::uint8_t> cues_until_jobs_done() {
    std::vector<std::uint8_t> cues;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int settled = 0; settled < 4;) {
      if (std::chrono::steady_clock::now() >= deadline) {
        ADD_FAILURE() << "the data job slot is still busy after 30 s";
        break;
      }
      harness.frame();
      const std::vector<std::uint8_t>& queued = desktop->menu().ui.cues;
      cues.insert(cues.end(), queued.begin(), queued.end());
      if (desktop->data().slot.empty()) {
        ++settled;
      } else {
        settled = 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
    return cues;
  }
  void key(ui::Key key) {
    harness.key(key);
    harness.frames(3);
  }
  void click_id(ui::WidgetId id) { click_node(harness.node(id)); }
  void click_node(const ui::AccessNode* node) {
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->bounds.has_value());
    const auto& b = *node->bounds;
    // A press and its release in frames of their own, as a player's click comes.
    harness.move_to({static_cast<float>((b[0] + b[2]) / 2.0), static_cast<float>((b[1] + b[3]) / 2.0)});
    harness.press();
    harness.frame();
    harness.release();
    harness.frames(2);
  }
  [[nodiscard]] MenuScreen top() const { return menu::menu_top(desktop->menu()); }
  // Whether the last frame painted the text.
  [[nodiscard]] bool shows(std::string_view text) const {
    for (const ui::ClippedShape& clipped : harness.output().shapes) {
      if (const auto* shape = std::get_if<ui::TextShape>(&clipped.shape.value);
          shape != nullptr && shape->galley->job->text == text)
        return true;
    }
    return false;
  }
  [[nodiscard]] std::string notice() const {
    return desktop->menu().ui.notice.title + ": " + desktop->menu().ui.notice.message;
  }
  [[nodiscard]] bank_library::BankLibrary banks_on_disk() const {
    std::ifstream file(user.path(std::string(banks_page::testing::kTestBanksRecord.file_name)),
                       std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    bank_library::BankLibrary library;
    if (auto read = banks_page::testing::decode_test_banks(text)) library = *read;
    return library;
  }

  void walk_to_home() {
    walk_to_hub();
    if (::testing::Test::HasFatalFailure()) return;
    click_id(ui::widget_id_from_key_pair("menu-hub-card", "Workshop"));
    ASSERT_EQ(top(), MenuScreen::Workshop);
  }
  void walk_to_hub() {
    // The game data is opened by the startup's job; the bound only keeps a lost job from hanging
    // the walk.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (desktop->asset_store() == nullptr && std::chrono::steady_clock::now() < deadline) {
      harness.frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_NE(desktop->asset_store(), nullptr) << desktop->data_status();
    until_jobs_done();
    for (int i = 0; i < 200 && harness.find_node(Role::Button, "Press any button") == nullptr; ++i)
      harness.frame();
    ASSERT_NE(harness.find_node(Role::Button, "Press any button"), nullptr) << "the Title";
    key(ui::Key::Enter);
    if (top() == MenuScreen::ControlsChoice) key(ui::Key::Enter);
    ASSERT_EQ(top(), MenuScreen::Home);
  }
  // Frames until `done` holds; real workers, so the wait is bounded in time and fails the test when
  // `done` still does not hold after it.
  template <class Done>
  void until(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) {
        ADD_FAILURE() << "what the walk waits for has not come after 30 s";
        return;
      }
      harness.frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    harness.frames(2);
  }
  // The desktop's terrain editor block, which the terrain tool works on.
  [[nodiscard]] const terrain_editor::TerrainEditorState& block() const { return desktop->terrain_editor(); }
  // Opens the Workshop's terrain tool. Its page asks for the named terrain library on its first
  // frame, on the data job slot, and its commands stay disabled while that load runs: a click on one
  // before the load has ended would be lost, so the walk waits for the load's end.
  void open_terrain_tool() {
    click_id(workshop::workshop_tool_id(0));
    ASSERT_EQ(desktop->page(), ShellPage::LibraryEditor) << notice();
    until([&] {
      return desktop->terrain_editor().named_library.load_requested && desktop->data().slot.empty();
    });
  }
  // A short stroke with the primary button from the point at the fractions `fx`, `fy` of the
  // terrain tool's canvas on a window of 1280 × 800.
  void paint_stroke(float fx, float fy) {
    const ui::Rect canvas =
        workshop_terrain_page::terrain_canvas_rect(ui::Rect{{0.0F, 0.0F}, {1280.0F, 800.0F}}, 16.0F);
    const ui::Vec2 dab{canvas.min.x + canvas.width() * fx, canvas.min.y + canvas.height() * fy};
    harness.move_to(dab);
    harness.frame();
    harness.press();
    harness.frame();
    harness.move_to({dab.x + 60.0F, dab.y + 20.0F});
    harness.frame();
    harness.release();
    harness.frames(2);
  }
};

TEST(WorkshopWalk, AGameBankIsCopiedGivenAWavCueSavedAndChosenByATeamWhichFindsItAgain) {
  WorkshopWalk w;
  w.walk_to_home();
  if (HasFatalFailure()) return;
  for (std::size_t card = 0; card < workshop::kWorkshopToolCount; ++card)
    ASSERT_NE(w.harness.node(workshop::workshop_tool_id(card)), nullptr) << card;

  // The voices card opens the tool on the shell's editor page; the library is read from the user
  // folder and the speech cue catalogue from the game data, each by a job of the slot.
  w.click_id(workshop::workshop_tool_id(3));
  EXPECT_EQ(w.desktop->page(), ShellPage::LibraryEditor);
  EXPECT_EQ(w.desktop->shell().sub_page, 4);
  EXPECT_TRUE(w.desktop->menu().workshop_return);
  w.until_jobs_done();
  EXPECT_EQ(w.store->loads, 1);
  ASSERT_EQ(w.top(), MenuScreen::Workshop);
  ASSERT_NE(w.harness.node(bank_control("save")), nullptr);
  EXPECT_NE(w.harness.find_node(Role::Button, "Hello"), nullptr);
  EXPECT_NE(w.harness.find_node(Role::Button, "Oops"), nullptr);

  // "Save bank" with the offered name copies the Default game bank as "My voices".
  EXPECT_FALSE(w.harness.node(bank_control("save"))->disabled);
  // The tool's card springs open before its controls take the pointer.
  w.harness.frames(60);
  w.click_id(bank_control("save"));
  w.until_jobs_done();
  EXPECT_EQ(w.notice(), "Speech bank saved: My voices");
  bank_library::BankLibrary disk = w.banks_on_disk();
  ASSERT_EQ(disk.banks.size(), 1U);
  EXPECT_EQ(disk.banks[0].name, "My voices");
  ASSERT_NE(w.harness.node(bank_control("delete")), nullptr);

  // "Replace with WAV…" asks the native dialog; the chosen file's folder is inspected, the file read
  // and checked, and the selected cue ("Hello", the first) sounds with it.
  w.click_id(bank_control("replace"));
  w.harness.answer_dialog(w.sounds.path("yes.wav"));
  w.harness.frames(2);
  w.until_jobs_done();
  w.until_jobs_done();
  EXPECT_NE(w.harness.find_node(Role::Button, "Hello \u25CF"), nullptr) << w.notice();
  // The inspected folder is remembered in the user folder for the next run's WAV dialog.
  {
    std::ifstream record(w.user.path(std::string(banks_page::kWavFolderRecordName)), std::ios::binary);
    const std::string folder{std::istreambuf_iterator<char>(record), std::istreambuf_iterator<char>()};
    EXPECT_EQ(folder, std::filesystem::canonical(w.sounds.root()).string());
  }
  w.click_id(bank_control("save"));
  w.until_jobs_done();
  EXPECT_EQ(w.notice(), "Speech bank saved: My voices");
  disk = w.banks_on_disk();
  ASSERT_EQ(disk.banks.size(), 1U);
  const bank_library::SoundBank& saved = disk.banks[0];
  ASSERT_FALSE(saved.phrases.empty());
  const auto sound = saved.sources.find(bank_library::phrase_sound_key(saved.phrases[0]));
  ASSERT_NE(sound, saved.sources.end());
  const auto* audio = std::get_if<bank_library::UserAudio>(&sound->second);
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(*audio->bytes, w.fixture_wav);

  // Close leaves the editor page and the Library page: the shell is Home, the Workshop shown.
  w.click_id(bank_control("close"));
  w.harness.frames(3);
  EXPECT_EQ(w.desktop->page(), ShellPage::Home);
  EXPECT_FALSE(w.desktop->menu().workshop_return);
  EXPECT_EQ(w.top(), MenuScreen::Workshop);
  ASSERT_NE(w.harness.node(workshop::workshop_tool_id(3)), nullptr);

  // A new team steps its voice to the saved bank's key and is saved with it.
  w.key(ui::Key::Escape);
  ASSERT_EQ(w.top(), MenuScreen::Home);
  w.click_id(ui::widget_id_from_key_pair("menu-hub-card", "Teams"));
  w.until_jobs_done();
  ASSERT_EQ(w.top(), MenuScreen::Teams);
  ASSERT_TRUE(w.harness.click_node(Role::Button, "+ New team"));
  w.harness.frames(2);
  const std::string key = bank_library::user_bank_token(saved.identity);
  const ui::WidgetId voice = ui::widget_id_from_key(menu_teams::kTeamsVoiceKey);
  for (int i = 0; i < 6; ++i) {
    const ui::AccessNode* row = w.harness.node(voice);
    ASSERT_NE(row, nullptr);
    if (ui_testkit::node_name(*row).find(key) != std::string::npos) break;
    w.click_id(voice);
  }
  ASSERT_NE(ui_testkit::node_name(*w.harness.node(voice)).find(key), std::string::npos);
  ASSERT_TRUE(w.harness.click_node(Role::Button, "Save"));
  w.until_jobs_done();
  auto teams = team_editor_storage::load_team_library_file(w.user.root());
  ASSERT_TRUE(teams.has_value());
  const bank_library::SoundBank* found = nullptr;
  for (const team_library::LibraryTeam& team : teams->current.teams) {
    const std::string bank = team_library::decode_team_fields(team.record).speech_bank;
    if (bank == key) found = bank_editor_picker::find_user_bank_by_name(disk, bank);
  }
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->name, "My voices");
}

// The program's own bank library store: a saved bank is the user folder's "sound-banks-v1.zklib",
// the saved library becomes the user banks of the matches' cue audio, which play the phrase's user
// WAV, and a desktop started again on the same user folder reads the bank for the Teams page.
TEST(WorkshopWalk, TheProgramsStoreKeepsASavedBankInTheUserFolderAndTheCueAudioPlaysIt) {
  WorkshopWalk w(false, true, false, false, true, true);
  ASSERT_NE(w.audio, nullptr);
  w.walk_to_home();
  if (HasFatalFailure()) return;
  w.click_id(workshop::workshop_tool_id(3));
  w.until_jobs_done();
  ASSERT_NE(w.harness.node(bank_control("save")), nullptr);
  // No file yet: the empty library is loaded and published.
  EXPECT_NE(w.audio->desk().banks, nullptr);
  w.harness.frames(60);
  w.click_id(bank_control("save"));
  w.until_jobs_done();
  EXPECT_EQ(w.notice(), "Speech bank saved: My voices");
  w.click_id(bank_control("replace"));
  w.harness.answer_dialog(w.sounds.path("yes.wav"));
  w.harness.frames(2);
  w.until_jobs_done();
  w.until_jobs_done();
  w.click_id(bank_control("save"));
  w.until_jobs_done();
  EXPECT_EQ(w.notice(), "Speech bank saved: My voices");

  std::ifstream file(w.user.path("sound-banks-v1.zklib"), std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
  auto on_disk = bank_codec::decode_bank_library(bytes);
  ASSERT_TRUE(on_disk.has_value()) << on_disk.error();
  ASSERT_EQ(on_disk->banks.size(), 1U);
  EXPECT_EQ(on_disk->banks[0].name, "My voices");
  const std::string token = bank_library::user_bank_token(on_disk->banks[0].identity);

  const std::shared_ptr<const cue_present::UserBankLibrary> banks = w.audio->desk().banks;
  ASSERT_NE(banks, nullptr);
  auto source = banks->prepare_cue_source(*w.desktop->asset_store(), cue_present::CueCategory::Speech, token,
                                          "Hello.wav");
  ASSERT_TRUE(source.has_value()) << source.error();
  ASSERT_TRUE(source->has_value());
  EXPECT_EQ((*source)->length, w.fixture_wav.size());

  // A new run on the same user folder reads the file once the Teams page, which offers the saved
  // banks as voices, has no job of its own running; the Workshop is never opened.
  w.start_desktop();
  w.walk_to_hub();
  if (HasFatalFailure()) return;
  EXPECT_EQ(w.audio->desk().banks, nullptr);
  w.click_id(ui::widget_id_from_key_pair("menu-hub-card", "Teams"));
  w.until_jobs_done();
  ASSERT_EQ(w.top(), MenuScreen::Teams);
  const std::shared_ptr<const cue_present::UserBankLibrary> again = w.audio->desk().banks;
  ASSERT_NE(again, nullptr);
  auto heard = again->prepare_cue_source(*w.desktop->asset_store(), cue_present::CueCategory::Speech, token,
                                         "hello.wav");
  ASSERT_TRUE(heard.has_value()) << heard.error();
  ASSERT_TRUE(heard->has_value());
  EXPECT_EQ((*heard)->length, w.fixture_wav.size());
}

// A game folder without the speech cue catalogue and without speech banks: the voices tool's load
// answers within its bound, and the cue list, instead of waiting, says that the catalogue could not be
// loaded and why; the bank list says there are no banks; Close goes back to the Workshop. Opened again,
// the tool asks for the catalogue once more and says so again.
TEST(WorkshopWalk, WithoutSpeechDataTheVoicesToolSaysWhyItsListsAreEmptyInsteadOfLoading) {
  WorkshopWalk w(false, true, false, false, false);
  w.walk_to_home();
  if (HasFatalFailure()) return;
  const std::string missing =
      "No speech cues. The speech cue catalogue could not be loaded. Missing asset "
      "\"Data/Wav/names.wdb\"; check the selected data folder.";
  for (int opening = 0; opening < 2; ++opening) {
    w.click_id(workshop::workshop_tool_id(3));
    ASSERT_EQ(w.desktop->page(), ShellPage::LibraryEditor);
    ASSERT_EQ(w.desktop->shell().sub_page, 4);
    w.until_jobs_done();
    EXPECT_TRUE(w.desktop->data().slot.empty()) << "every job of the tool has answered";
    EXPECT_FALSE(w.shows(banks_page::kLoadingSpeechCues)) << opening;
    EXPECT_TRUE(w.shows(banks_page::kNoSpeechCues)) << opening;
    const ui::AccessNode* said = w.harness.node(bank_control("cues-empty"));
    ASSERT_NE(said, nullptr) << opening;
    EXPECT_EQ(said->value, missing) << opening;
    EXPECT_TRUE(w.harness.node(bank_control("save"))->disabled) << "a game bank is saved from its cues";

    // The tool's card springs open before its controls take the pointer.
    w.harness.frames(60);
    w.click_id(bank_control("picker"));
    const ui::AccessNode* none = w.harness.node(bank_control("picker-empty"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->value, std::string(banks_page::kNoSpeechBanks));
    w.key(ui::Key::Escape);
    EXPECT_EQ(w.harness.node(bank_control("picker-empty")), nullptr);

    w.click_id(bank_control("close"));
    w.harness.frames(3);
    EXPECT_EQ(w.desktop->page(), ShellPage::Home);
    EXPECT_EQ(w.top(), MenuScreen::Workshop);
  }
}

ui::WidgetId weapons_control(std::string_view key) {
  return ui::widget_id_with_key(
      ui::widget_id_with_index(ui::widget_id_from_key(scheme_page::kSchemePageKey), 0), key);
}

TEST(WorkshopWalk,
     AGameDataWeaponSchemeIsLoadedSteppedUndoneRedoneSavedAsFastAndAppliedToTheLastBattleSetup) {
  WorkshopWalk w;
  w.walk_to_home();
  if (HasFatalFailure()) return;
  w.click_id(workshop::workshop_tool_id(1));
  EXPECT_EQ(w.desktop->page(), ShellPage::LibraryEditor);
  EXPECT_EQ(w.desktop->shell().sub_page, 2);
  // The saved scheme library is read from the user folder once, by a job of the slot.
  w.until_jobs_done();
  EXPECT_EQ(w.schemes->loads, 1);
  w.harness.frames(60);
  // The front end's strings, and a language whose labels are in use: the card reads the
  // language's table, and a string it lacks gives the built-in text.
  data_source::test_support::installed_artwork(w.desktop->edit_data_source()).selected_strings =
      frontend_menu::OriginalStringTable{
          {4900, "Rocket launcher"}, {99, "Classic"}, {157, "Pick another name."}};
  auto language = std::make_shared<frontend_languages::LanguageDocument>();
  language->catalog.strings = {{4900, "Rakete"}, {99, "Klassisch"}, {157, "Anderer Name, bitte."}};
  shell::testing::arrange_language(*w.desktop).accepted = language;
  // The original weapon defaults are not imported here: the card waits for a scheme.
  ASSERT_EQ(w.desktop->scheme_documents().weapons, nullptr);
  EXPECT_TRUE(w.shows("Choose a scheme to begin."));

  // The picker lists the game data's weapon scheme. Chosen while another job holds the data job
  // slot, it is refused and nothing is loaded.
  w.click_id(weapons_control("picker"));
  ASSERT_NE(w.harness.find_node(Role::Button, "Weapons/Tumbets.wep"), nullptr);
  // Without saved schemes or imported defaults the file is the list's first entry.
  const ui::WidgetId entry = ui::widget_id_with_index(weapons_control("picker-list"), 0);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  ASSERT_TRUE(data_source::data_inspection_job_start(
                  w.desktop->data_job_slot(),
                  [released](const data_source::DataJobContext&) -> data_source::DataJobMessage {
                    released.wait_for(std::chrono::seconds(30));
                    return data_source::Failed{std::string("Held for the walk.")};
                  })
                  .has_value());
  w.click_id(entry);
  EXPECT_TRUE(w.shows("Wait for the current scheme operation."));
  EXPECT_EQ(w.desktop->scheme_documents().weapons, nullptr);
  release.set_value();
  w.until_jobs_done();
  EXPECT_EQ(w.desktop->scheme_documents().weapons, nullptr);

  // Chosen with the slot idle, the file is read by the slot's job and fills the editor.
  w.click_id(weapons_control("picker"));
  w.click_id(entry);
  w.until_jobs_done();
  ASSERT_NE(w.desktop->scheme_documents().weapons, nullptr);
  formats::WeaponSchemeDocument& document = *shell::testing::arrange_scheme_documents(*w.desktop).weapons;
  const std::vector<std::uint8_t> fixture = testkit::write_playable_weapon_scheme();
  EXPECT_EQ(std::vector<std::uint8_t>(document.working.begin(), document.working.end()), fixture);
  EXPECT_TRUE(w.shows("Weapons/Tumbets.wep selected."));
  // The picker's button names the loaded file.
  const ui::AccessNode* picker = w.harness.node(weapons_control("picker"));
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->label.value_or(""), "Weapons/Tumbets.wep");
  ASSERT_NE(w.harness.find_node(Role::Button, "Apply"), nullptr);
  // The weapon list names slot 0 from the language and slot 1 by its built-in name; without the
  // language the front end's string names slot 0.
  EXPECT_NE(w.harness.find_node(Role::Button, "Rakete"), nullptr);
  EXPECT_NE(w.harness.find_node(Role::Button, std::string(formats::game_weapon_name_for_frontend_slot(1))),
            nullptr);
  shell::testing::arrange_language(*w.desktop).accepted = nullptr;
  w.harness.frames(2);
  EXPECT_NE(w.harness.find_node(Role::Button, "Rocket launcher"), nullptr);
  EXPECT_EQ(w.harness.find_node(Role::Button, "Rakete"), nullptr);
  shell::testing::arrange_language(*w.desktop).accepted = language;
  w.harness.frames(2);

  // Three steps of the first field of the first weapon by the keyboard.
  const std::uint16_t input = formats::weapon_input_for_word(0)->input;
  const ui::WidgetId field = ui::widget_id_with_index(weapons_control("weapon-field"), input);
  const ui::AccessNode* row = w.harness.node(field);
  ASSERT_NE(row, nullptr);
  ASSERT_TRUE(row->bounds.has_value());
  const std::int32_t start = formats::weapon_word(document.working, 0, 0);
  const ui::Key step = start >= 3 ? ui::Key::ArrowLeft : ui::Key::ArrowRight;
  const std::int32_t direction = start >= 3 ? -1 : 1;
  w.harness.click_at({static_cast<float>((*row->bounds)[0] + 12.0),
                      static_cast<float>(((*row->bounds)[1] + (*row->bounds)[3]) / 2.0)});
  w.harness.frames(2);
  for (int i = 0; i < 3; ++i) w.key(step);
  EXPECT_EQ(formats::weapon_word(document.working, 0, 0), start + 3 * direction);
  EXPECT_EQ(document.undo.size(), 3U);
  w.click_id(weapons_control("undo"));
  EXPECT_EQ(formats::weapon_word(document.working, 0, 0), start + 2 * direction);
  w.click_id(weapons_control("redo"));
  EXPECT_EQ(formats::weapon_word(document.working, 0, 0), start + 3 * direction);
  const formats::WeaponImage edited = document.working;

  // "Save as…" and "Save scheme" as "Fast": the library is written on the data job slot and the
  // save is confirmed once the library holds the scheme.
  w.click_id(weapons_control("save-as"));
  // The earlier game's own scheme name (the language's string 99) is refused with its string 157.
  w.click_id(weapons_control("name"));
  w.harness.push(ui::InputEvent::text_event("klassisch"));
  w.harness.frames(2);
  w.click_id(weapons_control("save"));
  EXPECT_EQ(w.notice(), "Can't save: Anderer Name, bitte.");
  EXPECT_EQ(w.schemes->saves, 0);
  // Bad names typed into the field: each is refused with its one sentence, which stands beside
  // the field until the name changes; the typed name is kept whole and nothing is saved.
  struct BadName {
    std::string typed;
    std::string sentence;
  };
  const std::string rule(scheme_library::kSchemeNameRule);
  const std::vector<BadName> bad_names{
      {std::string(21, 'L'), rule},
      {"two words", rule},
      {"CON", "CON is a name Windows keeps for a device. Choose another name."},
      {"Default", std::string(scheme_library::kBuiltInSchemeNameRefusal)},
  };
  std::size_t typed_length = std::string_view("klassisch").size();
  for (const BadName& bad : bad_names) {
    w.click_id(weapons_control("name"));
    w.key(ui::Key::End);
    for (std::size_t i = 0; i < typed_length; ++i) w.key(ui::Key::Backspace);
    w.harness.push(ui::InputEvent::text_event(bad.typed));
    w.harness.frames(2);
    typed_length = bad.typed.size();
    w.click_id(weapons_control("save"));
    EXPECT_EQ(w.notice(), "Can't save: " + bad.sentence);
    const ui::AccessNode* field_node = w.harness.node(weapons_control("name"));
    ASSERT_NE(field_node, nullptr);
    EXPECT_EQ(field_node->value.value_or(""), bad.typed) << "the name is not cut";
    const ui::AccessNode* beside = w.harness.node(weapons_control("name-refusal"));
    ASSERT_NE(beside, nullptr) << bad.typed;
    EXPECT_EQ(ui_testkit::node_name(*beside), bad.sentence);
    EXPECT_EQ(w.schemes->saves, 0);
    // "Save as…" again keeps the field and the typed name.
    w.click_id(weapons_control("save-as"));
    ASSERT_NE(w.harness.node(weapons_control("name")), nullptr);
    EXPECT_EQ(w.harness.node(weapons_control("name"))->value.value_or(""), bad.typed);
  }
  // A change of the name takes the sentence away.
  w.click_id(weapons_control("name"));
  w.key(ui::Key::End);
  w.key(ui::Key::Backspace);
  EXPECT_EQ(w.harness.node(weapons_control("name-refusal")), nullptr);
  typed_length -= 1;
  w.click_id(weapons_control("name"));
  w.key(ui::Key::End);
  for (std::size_t i = 0; i < typed_length; ++i) w.key(ui::Key::Backspace);
  w.harness.push(ui::InputEvent::text_event("Fast"));
  w.harness.frames(2);
  w.click_id(weapons_control("save"));
  w.until_jobs_done();
  EXPECT_EQ(w.notice(), "Scheme saved: Fast");
  EXPECT_EQ(w.schemes->saves, 1);
  std::ifstream saved_file(w.user.path("schemes-v1.zkschemes"), std::ios::binary);
  const std::vector<std::uint8_t> saved_bytes{std::istreambuf_iterator<char>(saved_file),
                                              std::istreambuf_iterator<char>()};
  auto library = scheme_library::decode_scheme_library(saved_bytes);
  ASSERT_TRUE(library.has_value()) << library.error();
  EXPECT_EQ(w.desktop->scheme_editor().user_scheme_entries, *library);
  ASSERT_EQ(library->size(), 1U);
  EXPECT_EQ((*library)[0].name, "Fast");
  EXPECT_EQ((*library)[0].payload, std::vector<std::uint8_t>(edited.begin(), edited.end()));
  EXPECT_EQ(document.working, edited);

  // Apply commits the scheme, leaves for the Workshop's cards and stores the last battle setup.
  w.click_id(weapons_control("apply"));
  w.until_jobs_done();
  EXPECT_EQ(w.desktop->page(), ShellPage::Home);
  EXPECT_EQ(w.top(), MenuScreen::Workshop);
  EXPECT_EQ(document.original, edited);
  std::ifstream file(w.user.path("play-setup-v1.conf"), std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  auto setup = battle_setup::decode_battle_setup(text);
  ASSERT_TRUE(setup.has_value()) << setup.error().message();
  ASSERT_TRUE(setup->weapons.has_value());
  EXPECT_EQ(setup->weapons->bytes, std::vector<std::uint8_t>(edited.begin(), edited.end()));
}

// With the fixture front-end import installed, the weapons tool opens on the imported original
// weapon defaults; the weapon pages of the import shape the field rows (a field the page lacks has
// no row, its switch is a switch); "Default" in the picker loads the defaults again over an edit as
// one more undo step.
TEST(WorkshopWalk, TheImportedWeaponDefaultsAndWeaponPagesShapeTheWeaponsTool) {
  WorkshopWalk w(false, true, false, true);
  w.walk_to_home();
  if (HasFatalFailure()) return;
  const data_source::InstalledArtwork& artwork = w.desktop->data().artwork();
  for (int i = 0; i < 100 && (!artwork.default_weapon_scheme || artwork.upload); ++i) w.until_jobs_done();
  ASSERT_TRUE(artwork.default_weapon_scheme.has_value()) << w.desktop->data().menu_art_status();
  ASSERT_TRUE(artwork.dialog_templates.has_value());
  const std::vector<std::uint8_t> defaults = testkit::write_playable_weapon_scheme();
  EXPECT_EQ(*artwork.default_weapon_scheme, defaults);

  w.click_id(workshop::workshop_tool_id(1));
  ASSERT_NE(w.desktop->scheme_documents().weapons, nullptr);
  formats::WeaponSchemeDocument& document = *shell::testing::arrange_scheme_documents(*w.desktop).weapons;
  EXPECT_EQ(std::vector<std::uint8_t>(document.working.begin(), document.working.end()), defaults);
  EXPECT_TRUE(document.undo.empty());
  w.until_jobs_done();
  w.harness.frames(60);
  const auto picker_label = [&] {
    const ui::AccessNode* picker = w.harness.node(weapons_control("picker"));
    return picker != nullptr ? picker->label.value_or("") : std::string("(no picker)");
  };
  EXPECT_EQ(picker_label(), "Default");

  // The first weapon's page shows the fields of words 0, 1, 2 and 5 and the switches of words 3
  // and 14: word 6's field has no row.
  const auto field = [](std::uint16_t input) {
    return ui::widget_id_with_index(weapons_control("weapon-field"), input);
  };
  EXPECT_NE(w.harness.node(field(5001)), nullptr);
  EXPECT_NE(w.harness.node(field(5071)), nullptr);
  EXPECT_EQ(w.harness.node(field(5031)), nullptr);
  const std::int32_t switched = formats::weapon_word(document.working, 0, 3);
  w.click_id(field(5016));
  EXPECT_EQ(formats::weapon_word(document.working, 0, 3), 1 - switched);
  EXPECT_EQ(document.undo.size(), 1U);
  EXPECT_EQ(picker_label(), "Custom");

  // No saved schemes: "Default" comes first, then the game data's file.
  w.click_id(weapons_control("picker"));
  const ui::AccessNode* first = w.harness.node(ui::widget_id_with_index(weapons_control("picker-list"), 0));
  const ui::AccessNode* second = w.harness.node(ui::widget_id_with_index(weapons_control("picker-list"), 1));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->label.value_or(""), "Default");
  EXPECT_EQ(second->label.value_or(""), "Weapons/Tumbets.wep");
  w.click_id(ui::widget_id_with_index(weapons_control("picker-list"), 0));
  EXPECT_EQ(std::vector<std::uint8_t>(document.working.begin(), document.working.end()), defaults);
  EXPECT_EQ(document.undo.size(), 2U);
  EXPECT_TRUE(w.shows("Original defaults selected."));
  EXPECT_EQ(picker_label(), "Default");
  w.click_id(weapons_control("undo"));
  EXPECT_EQ(formats::weapon_word(document.working, 0, 3), 1 - switched);
}

// A game-data scheme file reaches the card only while the card's load of its kind is under way; one
// that does not open as a scheme leaves the editor as it was, says why, and gives the picker back the
// label it had before the load.
TEST(WorkshopSchemeFiles, AFileIsTakenOnlyForTheCardsLoadAndABadOneKeepsTheEditorAndTheLabel) {
  testkit::GameFolder game;
  game.add_required_files();
  shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
  const std::unique_ptr<shell::DesktopState> desktop =
      shell::DesktopState::new_desktop(game.root(), discovery);
  ModernBanks banks;
  ModernSchemes& schemes = banks.schemes;
  const std::vector<std::uint8_t> fixture = testkit::write_playable_weapon_scheme();
  auto scheme = formats::copy_weapon_scheme(base::Bytes(fixture));
  ASSERT_TRUE(scheme.has_value());
  const data_source::WeaponsFileRead good{"Weapons/Tumbets.wep", fixture.size(),
                                          std::make_shared<const formats::WeaponScheme>(std::move(*scheme))};
  // No load of the card runs: the file is someone else's.
  EXPECT_FALSE(take_weapon_scheme_file(*desktop, banks, good));
  EXPECT_EQ(desktop->scheme_documents().weapons, nullptr);

  // A weapon load runs, but an option file arrives: not the card's either.
  schemes.scheme_loading = true;
  schemes.weapon_file_target = "Weapons/Tumbets.wep";
  EXPECT_FALSE(
      take_option_scheme_file(*desktop, banks, {testkit::write_default_option_scheme(), "a.opt", 135}));
  EXPECT_FALSE(desktop->scheme_documents().options.has_value());

  // A file that is no weapon scheme: the editor keeps its state and the label comes back.
  schemes.label_before_load = "Default";
  schemes.page.last_picked_label = "Weapons/Tumbets.wep";
  EXPECT_TRUE(take_weapon_scheme_file(*desktop, banks, {"Weapons/Tumbets.wep", 3, nullptr}));
  EXPECT_FALSE(schemes.scheme_loading);
  EXPECT_EQ(desktop->scheme_documents().weapons, nullptr);
  EXPECT_EQ(schemes.page.last_picked_label, "Default");
  EXPECT_FALSE(schemes.status.empty());

  // The card's file fills the editor.
  schemes.scheme_loading = true;
  schemes.weapon_file_target = "Weapons/Tumbets.wep";
  schemes.page.last_picked_label = "Weapons/Tumbets.wep";
  EXPECT_TRUE(take_weapon_scheme_file(*desktop, banks, good));
  ASSERT_NE(desktop->scheme_documents().weapons, nullptr);
  EXPECT_EQ(schemes.status, "Weapons/Tumbets.wep selected.");
  EXPECT_EQ(schemes.page.last_picked_label, "Weapons/Tumbets.wep");
  EXPECT_FALSE(take_weapon_scheme_file(*desktop, banks, good));
}

// With the program's own scheme store, the weapons tool saves the edited scheme as "Fast" into the
// scheme library file of the user folder; after a restart on the same folder the picker lists
// "Fast", and choosing it loads the same bytes.
TEST(WorkshopWalk, ASavedWeaponSchemeIsListedAndLoadsWithItsBytesAfterARestart) {
  WorkshopWalk w(false, true, false, true);
  const auto restart = [&w] {
    w.harness.set_app(nullptr);
    w.desktop.reset();
    shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
    discovery.user_folder = w.user.root();
    w.desktop = shell::DesktopState::new_desktop(w.game.root(), discovery);
    install_frontend_root(*w.desktop);
    w.harness.set_app(w.desktop.get());
    w.walk_to_home();
    const data_source::InstalledArtwork& artwork = w.desktop->data().artwork();
    for (int i = 0; i < 100 && (!artwork.default_weapon_scheme || artwork.upload); ++i) w.until_jobs_done();
  };
  restart();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(w.desktop->user_folder().has_value());
  w.click_id(workshop::workshop_tool_id(1));
  ASSERT_EQ(w.desktop->page(), ShellPage::LibraryEditor);
  w.until_jobs_done();
  w.harness.frames(60);
  ASSERT_NE(w.desktop->scheme_documents().weapons, nullptr);
  formats::WeaponSchemeDocument& document = *shell::testing::arrange_scheme_documents(*w.desktop).weapons;
  const ui::WidgetId switch_field = ui::widget_id_with_index(weapons_control("weapon-field"), 5016);
  w.click_id(switch_field);
  ASSERT_EQ(document.undo.size(), 1U);
  const std::vector<std::uint8_t> edited(document.working.begin(), document.working.end());
  w.click_id(weapons_control("save-as"));
  w.click_id(weapons_control("name"));
  w.harness.push(ui::InputEvent::text_event("Fast"));
  w.harness.frames(2);
  w.click_id(weapons_control("save"));
  w.until_jobs_done();
  w.until_jobs_done();
  const std::filesystem::path library = std::filesystem::path(w.user.root()) / "schemes-v1.zkschemes";
  ASSERT_TRUE(std::filesystem::exists(library)) << w.notice();

  restart();
  if (HasFatalFailure()) return;
  w.click_id(workshop::workshop_tool_id(1));
  w.until_jobs_done();
  w.harness.frames(60);
  w.click_id(weapons_control("picker"));
  std::optional<std::size_t> fast;
  for (std::size_t i = 0; i < 8 && !fast; ++i) {
    const ui::AccessNode* row = w.harness.node(ui::widget_id_with_index(weapons_control("picker-list"), i));
    if (row != nullptr && row->label.value_or("") == "Fast") fast = i;
  }
  ASSERT_TRUE(fast.has_value()) << "the saved scheme is not listed";
  w.click_id(ui::widget_id_with_index(weapons_control("picker-list"), *fast));
  w.until_jobs_done();
  ASSERT_NE(w.desktop->scheme_documents().weapons, nullptr);
  const formats::WeaponSchemeDocument& reloaded = *w.desktop->scheme_documents().weapons;
  EXPECT_EQ(std::vector<std::uint8_t>(reloaded.working.begin(), reloaded.working.end()), edited);
}

// The options card opens on the original option defaults with its rows named from the front end's
// strings, and Cancel goes back to the cards.
TEST(WorkshopWalk, TheOptionsToolOpensOnTheOriginalDefaults) {
  WorkshopWalk w;
  w.walk_to_home();
  if (HasFatalFailure()) return;
  // The front end's string of word 0's caption names its row; word 1 has none and keeps its own.
  data_source::test_support::installed_artwork(w.desktop->edit_data_source()).selected_strings =
      frontend_menu::OriginalStringTable{{2031, "Round length"}};
  w.click_id(workshop::workshop_tool_id(2));
  EXPECT_EQ(w.desktop->page(), ShellPage::LibraryEditor);
  EXPECT_EQ(w.desktop->shell().sub_page, 1);
  ASSERT_TRUE(w.desktop->scheme_documents().options.has_value());
  w.until_jobs_done();
  w.harness.frames(60);
  EXPECT_NE(w.harness.find_node(Role::Button, "Default"), nullptr);
  EXPECT_TRUE(w.shows("Round length"));
  EXPECT_FALSE(w.shows("Round time"));
  EXPECT_TRUE(w.shows("Turn time"));
  const ui::WidgetId cancel = ui::widget_id_with_key(
      ui::widget_id_with_index(ui::widget_id_from_key(scheme_page::kSchemePageKey), 1), "cancel");
  w.click_id(cancel);
  EXPECT_EQ(w.desktop->page(), ShellPage::Home);
  EXPECT_EQ(w.top(), MenuScreen::Workshop);
  EXPECT_NE(w.harness.node(workshop::workshop_tool_id(2)), nullptr);
}

ui::WidgetId options_control(std::string_view key) {
  return ui::widget_id_with_key(
      ui::widget_id_with_index(ui::widget_id_from_key(scheme_page::kSchemePageKey), 1), key);
}

// The options card and the scheme editor's own save share the desktop's one library: a record saved
// through the storage jobs, as the editor pages save, is listed by the card's picker, and a save from
// the card writes the library with that record kept beside its own.
TEST(WorkshopWalk, TheCardListsARecordTheEditorSavedAndItsOwnSaveKeepsThatRecord) {
  WorkshopWalk w;
  w.walk_to_home();
  if (HasFatalFailure()) return;
  w.click_id(workshop::workshop_tool_id(2));
  ASSERT_EQ(w.desktop->page(), ShellPage::LibraryEditor);
  ASSERT_TRUE(w.desktop->scheme_documents().options.has_value());
  // The card's first frames read the library of the user folder (no file yet: an empty library).
  w.until_jobs_done();
  w.harness.frames(60);
  EXPECT_EQ(w.schemes->loads, 1);
  ASSERT_TRUE(w.desktop->scheme_editor().scheme_library_loaded);

  // The editor's path: the working copy saved as "Cup" by the storage jobs.
  const std::vector<std::uint8_t> cup = w.desktop->scheme_documents().options->working;
  shell::testing::arrange_scheme_editor(*w.desktop).user_copy_name = "Cup";
  {
    scheme_editor_storage::SchemeStorageDesk desk = w.desktop->scheme_storage_desk();
    scheme_editor_storage::save_current_scheme(desk, scheme_library::SchemeKind::Options, false);
    w.desktop->sync_scheme_request();
  }
  EXPECT_FALSE(w.desktop->data().slot.empty()) << w.desktop->data_status();
  w.until_jobs_done();
  ASSERT_EQ(w.desktop->scheme_editor().user_scheme_entries.size(), 1U) << w.desktop->data_status();
  EXPECT_EQ(w.schemes->saves, 0);

  // The card's picker lists it, and choosing it loads its bytes.
  w.click_id(options_control("picker"));
  std::optional<std::size_t> listed;
  for (std::size_t i = 0; i < 8 && !listed; ++i) {
    const ui::AccessNode* row = w.harness.node(ui::widget_id_with_index(options_control("picker-list"), i));
    if (row != nullptr && row->label.value_or("") == "Cup") listed = i;
  }
  ASSERT_TRUE(listed.has_value()) << "the editor's saved scheme is not listed";
  w.click_id(ui::widget_id_with_index(options_control("picker-list"), *listed));
  w.until_jobs_done();
  EXPECT_EQ(w.desktop->scheme_documents().options->working, cup);

  // The card saves an edited copy as "Mine": the library written holds "Cup" and "Mine".
  const std::vector<scheme_editor::OptionWordEdit> edit{{1, 89}};
  ASSERT_TRUE(scheme_editor::apply_option_word_edits(
      *shell::testing::arrange_scheme_documents(*w.desktop).options, edit));
  w.harness.frames(2);
  const std::vector<std::uint8_t> mine = w.desktop->scheme_documents().options->working;
  ASSERT_NE(mine, cup);
  w.click_id(options_control("save-as"));
  w.click_id(options_control("name"));
  w.harness.push(ui::InputEvent::text_event("Mine"));
  w.harness.frames(2);
  w.click_id(options_control("save"));
  w.until_jobs_done();
  EXPECT_EQ(w.schemes->saves, 1);
  EXPECT_EQ(w.notice(), "Scheme saved: Mine");
  std::ifstream saved_file(w.user.path("schemes-v1.zkschemes"), std::ios::binary);
  const std::vector<std::uint8_t> saved_bytes{std::istreambuf_iterator<char>(saved_file),
                                              std::istreambuf_iterator<char>()};
  auto library = scheme_library::decode_scheme_library(saved_bytes);
  ASSERT_TRUE(library.has_value()) << library.error();
  const scheme_library::SchemeLibrary expected{{"Cup", cup, false}, {"Mine", mine, false}};
  EXPECT_EQ(*library, expected);
  EXPECT_EQ(w.desktop->scheme_editor().user_scheme_entries, expected);
  EXPECT_EQ(w.desktop->scheme_editor().pending_storage, scheme_editor_storage::PendingSchemeStorage{});
}

ui::WidgetId terrain_control(std::string_view key) {
  return ui::widget_id_with_key(ui::widget_id_from_key(workshop_terrain_page::kTerrainPageKey), key);
}

// Whether the frame paints an image of `texture`.
bool painted_image(const ui::FrameOutput& output, ui::TextureId texture) {
  return std::ranges::any_of(output.shapes, [&](const ui::ClippedShape& shape) {
    const auto* mesh = std::get_if<ui::MeshShape>(&shape.shape.value);
    return mesh != nullptr && mesh->mesh != nullptr && mesh->mesh->texture == texture;
  });
}

std::size_t set_bits(const std::vector<std::uint8_t>& drawing) {
  std::size_t n = 0;
  for (const std::uint8_t b : drawing) n += static_cast<std::size_t>(std::popcount(b));
  return n;
}

// A fixture bitmap of 240 × 87 pixels, an eighth of the drawing each way, stored top row first: land
// from row 60 down.
std::vector<std::uint8_t> shore_bitmap() {
  testkit::MonoBmpSpec spec;
  spec.width = 240;
  spec.height = -87;
  const std::uint32_t stride = testkit::mono_bmp_stride(spec.width);
  spec.pixels.assign(static_cast<std::size_t>(stride) * 87, 0);
  for (std::size_t row = 60; row < 87; ++row)
    std::fill_n(spec.pixels.begin() + static_cast<std::ptrdiff_t>(row * stride), 30, std::uint8_t{0xFF});
  return testkit::write_mono_bmp(spec);
}

// The drawing that bitmap becomes: rows 480 to 695 land, the rest sky.
std::vector<std::uint8_t> shore_drawing() {
  std::vector<std::uint8_t> drawing(std::size_t{240} * 696, 0);
  std::fill(drawing.begin() + 480 * 240, drawing.end(), std::uint8_t{0xFF});
  return drawing;
}

TEST(WorkshopWalk,
     TheTerrainToolMakesACodesTerrainPaintsAStrokeSavesItAsIsland2AndUsesItAsTheSetupsLandscape) {
  WorkshopWalk w(true);
  w.walk_to_home();
  if (HasFatalFailure()) return;
  w.open_terrain_tool();
  if (HasFatalFailure()) return;
  ASSERT_EQ(w.desktop->shell().sub_page, 3);
  ASSERT_NE(w.harness.node(terrain_control("load")), nullptr);

  // A code typed into the field, then "Load code": the terrain is prepared on the data job slot.
  w.click_id(terrain_control("code"));
  w.harness.push(ui::InputEvent::set_value_text(terrain_control("code"), "Island"));
  w.harness.frames(2);
  w.click_id(terrain_control("load"));
  w.until_jobs_done();
  const ModernTerrain& terrain = *w.terrain;
  ASSERT_TRUE(w.block().document.current.has_value()) << w.block().editor_status;
  EXPECT_FALSE(w.harness.node(terrain_control("use"))->disabled);
  EXPECT_FALSE(w.harness.node(terrain_control("save"))->disabled);
  ASSERT_TRUE(w.block().named_library.loaded) << w.block().editor_status;
  const std::vector<std::uint8_t> before = *w.block().document.current->drawing;

  // The prepared terrain's own picture is on the canvas, and meanwhile its landscape's picture is
  // decoded and the theme's land texture loaded, each on its thread.
  ASSERT_TRUE(terrain.appearance.has_value());
  EXPECT_FALSE(terrain.appearance_pixels.has_value());
  EXPECT_EQ(terrain.appearance_terrain, w.block().document.current->landscape);
  EXPECT_TRUE(painted_image(w.harness.frame(), terrain.appearance->id()));
  EXPECT_FALSE(terrain.page.canvas.texture.has_value());
  EXPECT_TRUE(terrain_jobs::live_worker_is_for(w.block().live_canvas_worker,
                                               w.block().document.current->request.theme,
                                               w.block().document.current->landscape));
  ASSERT_NE(w.block().live_canvas_worker.drawing, nullptr);
  EXPECT_EQ(*w.block().live_canvas_worker.drawing, before);
  const auto look_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((w.block().theme_texture_cache.look == nullptr ||
          terrain_jobs::poll_live_worker_result(
              shell::testing::arrange_terrain_editor(*w.desktop).live_canvas_worker) == nullptr) &&
         w.block().live_canvas_worker.failure.empty() && std::chrono::steady_clock::now() < look_deadline) {
    w.harness.frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_NE(w.block().theme_texture_cache.look, nullptr) << w.block().theme_texture_cache.failure;
  const terrain::SharedBytes decoded = w.block().live_canvas_worker.picture;
  ASSERT_NE(decoded, nullptr) << w.block().live_canvas_worker.failure;
  EXPECT_EQ(*decoded, *terrain_jobs::decode_live_canvas_source(w.block().document.current->landscape)->rgba);
  EXPECT_EQ(w.block().theme_texture_cache.theme, w.block().document.current->request.theme);
  EXPECT_EQ(w.block().theme_texture_cache.look->size(), 256U * 256U * 4U);
  w.harness.frames(2);
  EXPECT_FALSE(terrain.page.canvas.texture.has_value());

  // One pointer stroke across the upper sky of the canvas.
  const ui::Rect canvas =
      workshop_terrain_page::terrain_canvas_rect(ui::Rect{{0.0F, 0.0F}, {1280.0F, 800.0F}}, 16.0F);
  const float y = canvas.min.y + canvas.height() * 0.25F;
  w.harness.move_to({canvas.min.x + canvas.width() * 0.2F, y});
  w.harness.frame();
  w.harness.press();
  w.harness.frame();
  for (int i = 1; i <= 6; ++i) {
    w.harness.move_to({canvas.min.x + canvas.width() * (0.2F + 0.1F * static_cast<float>(i)), y});
    w.harness.frame();
  }
  w.harness.release();
  w.harness.frames(2);
  EXPECT_EQ(w.block().document.undo_history.size(), 1U);
  const std::vector<std::uint8_t> painted = *w.block().document.current->drawing;
  EXPECT_GT(set_bits(painted), set_bits(before));

  // After the stroke the canvas paints the live texture with the theme's land texture where the
  // stroke changed the drawing, and the decoded picture's colours everywhere else.
  EXPECT_FALSE(painted_image(w.harness.output(), terrain.appearance->id()));
  ASSERT_TRUE(terrain.page.canvas.texture.has_value());
  EXPECT_TRUE(painted_image(w.harness.output(), terrain.page.canvas.texture->id()));
  EXPECT_EQ(terrain.page.canvas.look, w.block().theme_texture_cache.look);
  ASSERT_TRUE(terrain.page.canvas.source.has_value());
  EXPECT_EQ(terrain.page.canvas.source->picture, decoded);
  EXPECT_EQ(*terrain.page.canvas.source->drawing, before);
  EXPECT_EQ(terrain.page.canvas.shown_drawing, painted);
  const std::vector<std::uint8_t> pixels = terrain_editor_live::compose_live_canvas_image(
      *w.block().theme_texture_cache.look, &*terrain.page.canvas.source, painted, {0, 0, 1920, 696});
  std::size_t kept = 0;
  std::size_t changed = 0;
  for (std::size_t row = 0; row < 696; ++row) {
    for (std::size_t x = 0; x < 1920; ++x) {
      const std::size_t bit = row * 240 + x / 8;
      const auto mask = static_cast<std::uint8_t>(1U << (x % 8));
      const std::size_t at = (row * 1920 + x) * 4;
      const bool same_pixel = std::equal(pixels.begin() + static_cast<std::ptrdiff_t>(at),
                                         pixels.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                         decoded->begin() + static_cast<std::ptrdiff_t>(at));
      if (((painted[bit] ^ before[bit]) & mask) == 0) {
        kept += same_pixel ? 1 : 0;
      } else {
        ++changed;
      }
    }
  }
  EXPECT_GT(changed, 0U);
  EXPECT_EQ(kept, std::size_t{1920} * 696 - changed);

  // Bad names are refused with the name rule's one sentence beside the field, kept whole, and
  // nothing is saved.
  for (const std::string& bad :
       {std::string(33, 'x'), std::string("a-b"), std::string(" "), std::string("Island_2")}) {
    w.click_id(terrain_control("name"));
    w.harness.push(ui::InputEvent::set_value_text(terrain_control("name"), bad));
    w.harness.frames(2);
    w.click_id(terrain_control("save"));
    w.until_jobs_done();
    EXPECT_EQ(w.notice(), "Can't save: " + std::string(terrain::kLibraryNameRule)) << bad;
    ASSERT_NE(w.harness.node(terrain_control("name")), nullptr);
    EXPECT_EQ(w.harness.node(terrain_control("name"))->value.value_or(""), bad) << "the name is not cut";
    const ui::AccessNode* beside = w.harness.node(terrain_control("name-refusal"));
    ASSERT_NE(beside, nullptr) << bad;
    EXPECT_EQ(ui_testkit::node_name(*beside), terrain::kLibraryNameRule);
    EXPECT_TRUE(w.block().named_library.entries.empty());
  }

  // Saved as "Island 2" on the data job slot into the user folder.
  w.click_id(terrain_control("name"));
  w.harness.push(ui::InputEvent::set_value_text(terrain_control("name"), "Island 2"));
  w.harness.frames(2);
  w.click_id(terrain_control("save"));
  w.until_jobs_done();
  EXPECT_EQ(w.notice(), "Terrain saved: Island 2");
  ASSERT_EQ(w.block().named_library.entries.size(), 1U);
  EXPECT_EQ(w.block().named_library.entries[0].name, "Island 2");
  std::ifstream record(w.user.path("terrain-library-v1.zkterrains"), std::ios::binary);
  const std::vector<std::uint8_t> written{std::istreambuf_iterator<char>(record),
                                          std::istreambuf_iterator<char>()};
  const auto in_file = terrain::decode_terrain_library(written);
  ASSERT_TRUE(in_file) << in_file.error().message();
  ASSERT_EQ(in_file->size(), 1U);
  EXPECT_EQ((*in_file)[0].name, "Island 2");

  // "Use terrain" prepares the painted terrain as the setup's landscape and goes back to the workshop.
  w.click_id(terrain_control("use"));
  w.until_jobs_done();
  EXPECT_EQ(w.desktop->page(), ShellPage::Home);
  EXPECT_EQ(w.top(), MenuScreen::Workshop);
  const auto used =
      std::static_pointer_cast<const terrain::TerrainBuildResult>(w.desktop->data().user_terrain().terrain);
  ASSERT_NE(used, nullptr) << w.desktop->data().status_line();
  ASSERT_NE(w.desktop->data().user_terrain().landscape, nullptr);
  EXPECT_EQ(used->request.kind, 1U);
  ASSERT_NE(used->request.drawing, nullptr);
  EXPECT_EQ(set_bits(used->request.drawing->bytes), set_bits(painted));
  EXPECT_EQ(w.desktop->data().status_line(), "Terrain ready. The battle uses the new landscape.");

  // Back in the tool, "Import bitmap…" reads a fixture bitmap chosen through the fake dialog on the
  // data job slot: it becomes the drawing, the painted terrain one undo step behind it.
  w.sounds.add_file("shore.bmp", shore_bitmap());
  w.click_id(workshop::workshop_tool_id(0));
  ASSERT_EQ(w.desktop->page(), ShellPage::LibraryEditor) << w.notice();
  const std::size_t undo_before = w.block().document.undo_history.size();
  w.click_id(terrain_control("import"));
  EXPECT_TRUE(terrain.page.import_dialog_open);
  w.harness.answer_dialog(w.sounds.path("shore.bmp"));
  const std::vector<std::uint8_t> cues = w.cues_until_jobs_done();
  EXPECT_EQ(std::ranges::count(cues, menu::kCueRefused), 0) << w.block().editor_status;
  ASSERT_TRUE(w.block().document.current.has_value());
  EXPECT_EQ(w.block().editor_status,
            "Terrain imported into the editor. Setup remains unchanged until Apply.");
  EXPECT_EQ(*w.block().document.current->drawing, shore_drawing());
  EXPECT_EQ(w.block().document.current->request.drawing_mode, 1U);
  EXPECT_EQ(w.block().document.undo_history.size(), undo_before + 1);
  EXPECT_EQ(set_bits(*w.block().document.undo_history.back().drawing), set_bits(painted));
  EXPECT_FALSE(w.harness.node(terrain_control("use"))->disabled);
  // The tool's import is the terrain editor's one import: the block's import fields name the bitmap
  // (its folder as the user import folder, the bitmap format), as every terrain page shows them.
  EXPECT_EQ(std::filesystem::path(w.block().import_root),
            std::filesystem::path(w.sounds.path("shore.bmp")).parent_path());
  EXPECT_EQ(w.block().import_file, "shore.bmp");
  EXPECT_EQ(w.block().import_kind, terrain_editor::TerrainImportKind::MonochromeBitmap);
  EXPECT_TRUE(w.block().terrain_job.none());
  EXPECT_FALSE(w.block().document.outstanding_request.has_value());
}

// The Type switch changes the terrain in the editor through the code entry: one undoable change,
// marked as edited so that its drawing is prepared again, the chosen type kept as the terrain's
// preference; the landscape code still describes it. Saved under a name it is a cavern terrain, and
// Undo gives the open terrain back.
TEST(WorkshopWalk, TheTypeSwitchChangesTheTerrainAsOneUndoableEditThatIsSavedAsACavern) {
  WorkshopWalk w(true);
  w.walk_to_home();
  if (HasFatalFailure()) return;
  w.open_terrain_tool();
  if (HasFatalFailure()) return;
  w.click_id(terrain_control("code"));
  w.harness.push(ui::InputEvent::set_value_text(terrain_control("code"), "Island"));
  w.harness.frames(2);
  w.click_id(terrain_control("load"));
  w.until_jobs_done();
  ASSERT_TRUE(w.block().document.current.has_value()) << w.block().editor_status;
  const terrain::SavedTerrain open = *w.block().document.current;
  ASSERT_EQ(open.request.cavern, 0U);
  const std::size_t undo_before = w.block().document.undo_history.size();

  w.click_id(ui::widget_id_with_index(terrain_control("kind"), 1));
  w.harness.frames(2);
  ASSERT_TRUE(w.block().document.current.has_value());
  const terrain::SavedTerrain& cave = *w.block().document.current;
  EXPECT_EQ(cave.request.cavern, 1U) << w.block().editor_status;
  EXPECT_EQ(w.block().request_draft.cavern, 1U);
  EXPECT_EQ(cave.stale, 1U) << "the changed type is prepared again before it is saved or used";
  EXPECT_EQ(cave.landscape_type, std::optional<std::uint8_t>(2));
  ASSERT_TRUE(cave.source_code.has_value());
  EXPECT_EQ(cave.source_code->provenance, "Island");
  EXPECT_EQ(w.block().shape_code_text, "Island");
  ASSERT_EQ(w.block().document.undo_history.size(), undo_before + 1);
  EXPECT_EQ(w.block().document.undo_history.back().request.cavern, 0U);
  EXPECT_EQ(w.block().document.undo_history.back().landscape, open.landscape);

  w.click_id(terrain_control("name"));
  w.harness.push(ui::InputEvent::set_value_text(terrain_control("name"), "Cave 1"));
  w.harness.frames(2);
  w.click_id(terrain_control("save"));
  w.until_jobs_done();
  EXPECT_EQ(w.notice(), "Terrain saved: Cave 1") << w.block().editor_status;
  std::ifstream file(w.user.path("terrain-library-v1.zkterrains"), std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                        std::istreambuf_iterator<char>()};
  const auto entries = terrain::decode_terrain_library(bytes);
  ASSERT_TRUE(entries) << entries.error().message();
  ASSERT_EQ(entries->size(), 1U);
  const auto stored = terrain::decode_saved_terrain(*(*entries)[0].record);
  ASSERT_TRUE(stored) << stored.error().message();
  EXPECT_EQ(stored->request.cavern, 1U);
  EXPECT_EQ(stored->landscape_type, std::optional<std::uint8_t>(2));
}

// The program's store keeps a saved terrain in the named terrain library file of the user's folder:
// a terrain made from a code and saved as "Island 2" is in the file, and after a restart (a new tool
// and a new desktop state on the same folders) the tool lists it and selects it back with the same
// landscape digest.
TEST(WorkshopWalk, ATerrainSavedAsIsland2IsInTheLibraryFileAndSelectedBackAfterARestart) {
  WorkshopWalk w(true);
  w.walk_to_home();
  if (HasFatalFailure()) return;
  w.open_terrain_tool();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(w.block().named_library.loaded) << w.block().editor_status;
  EXPECT_TRUE(w.block().named_library.entries.empty()) << "no file yet is an empty library";
  w.click_id(terrain_control("code"));
  w.harness.push(ui::InputEvent::set_value_text(terrain_control("code"), "Island"));
  w.harness.frames(2);
  w.click_id(terrain_control("load"));
  w.until_jobs_done();
  ASSERT_TRUE(w.block().document.current.has_value()) << w.block().editor_status;
  const base::Digest landscape = base::sha256(*w.block().document.current->landscape);
  w.click_id(terrain_control("name"));
  w.harness.push(ui::InputEvent::set_value_text(terrain_control("name"), "Island 2"));
  w.harness.frames(2);
  w.click_id(terrain_control("save"));
  w.until_jobs_done();
  EXPECT_EQ(w.notice(), "Terrain saved: Island 2");

  std::ifstream file(w.user.path("terrain-library-v1.zkterrains"), std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                        std::istreambuf_iterator<char>()};
  const auto entries = terrain::decode_terrain_library(bytes);
  ASSERT_TRUE(entries) << entries.error().message();
  ASSERT_EQ(entries->size(), 1U);
  EXPECT_EQ((*entries)[0].name, "Island 2");
  const auto stored = terrain::decode_saved_terrain(*(*entries)[0].record);
  ASSERT_TRUE(stored) << stored.error().message();
  EXPECT_EQ(base::sha256(*stored->landscape), landscape);

  // A restart: a new terrain tool and a new desktop state over the same folders, so that nothing of
  // the first run is held in memory.
  w.terrain = std::make_shared<ModernTerrain>();
  w.start_desktop();
  w.walk_to_home();
  if (HasFatalFailure()) return;
  w.open_terrain_tool();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(w.block().named_library.loaded) << w.block().editor_status;
  ASSERT_EQ(w.block().named_library.entries.size(), 1U);
  EXPECT_EQ(w.block().named_library.entries[0].name, "Island 2");
  EXPECT_EQ(base::sha256(*saved_terrain(w.block().named_library.entries[0]).landscape), landscape);
  EXPECT_FALSE(w.block().document.current.has_value()) << "the new run has no terrain yet";

  // Chosen from the saved terrains, it is read from the file again and becomes the tool's terrain.
  w.click_id(terrain_control("saved"));
  const ui::WidgetId saved_list = ui::widget_id_with_index(
      terrain_control("drop"), static_cast<std::size_t>(workshop_terrain_page::TerrainListKind::Saved));
  const ui::AccessNode* row = w.harness.node(ui::widget_id_with_key_index(saved_list, "entry", 0));
  ASSERT_NE(row, nullptr) << "the saved terrains' list";
  EXPECT_EQ(row->label, "Island 2");
  w.click_node(row);
  w.until_jobs_done();
  ASSERT_TRUE(w.block().document.current.has_value()) << w.block().editor_status;
  EXPECT_EQ(base::sha256(*w.block().document.current->landscape), landscape);
  EXPECT_EQ(w.block().named_library.current_name, "Island 2");
}

// A saved terrain opened, drawn on and cancelled: the tool opened again shows the saved terrain,
// not the cancelled stroke, and has nothing to undo; the library file is unchanged.
TEST(WorkshopWalk, CancelledStrokesAreGoneWhenTheToolOpensAgainOnTheSavedTerrain) {
  WorkshopWalk w(true);
  w.walk_to_home();
  if (HasFatalFailure()) return;
  w.open_terrain_tool();
  if (HasFatalFailure()) return;
  const ModernTerrain& terrain = *w.terrain;
  w.click_id(terrain_control("code"));
  w.harness.push(ui::InputEvent::set_value_text(terrain_control("code"), "Island"));
  w.harness.frames(2);
  w.click_id(terrain_control("load"));
  w.until_jobs_done();
  ASSERT_TRUE(w.block().document.current.has_value()) << w.block().editor_status;
  w.click_id(terrain_control("name"));
  w.harness.push(ui::InputEvent::set_value_text(terrain_control("name"), "Island 2"));
  w.harness.frames(2);
  w.click_id(terrain_control("save"));
  w.until_jobs_done();
  ASSERT_EQ(w.notice(), "Terrain saved: Island 2");
  const std::vector<std::uint8_t> saved_drawing = *w.block().document.current->drawing;
  const terrain::SharedBytes saved_landscape = w.block().document.current->landscape;
  std::ifstream before(w.user.path("terrain-library-v1.zkterrains"), std::ios::binary);
  const std::vector<std::uint8_t> file_bytes{std::istreambuf_iterator<char>(before),
                                             std::istreambuf_iterator<char>()};

  // A stroke across the canvas changes the drawing.
  w.paint_stroke(0.5F, 0.2F);
  ASSERT_EQ(w.block().document.undo_history.size(), 1U);
  ASSERT_NE(*w.block().document.current->drawing, saved_drawing);
  // The code that made the terrain no longer makes the drawn one: the field is emptied.
  const std::string island_code = terrain::format_terrain_code(w.block().request_draft);
  EXPECT_EQ(terrain.page.code_entry, "") << "still shows " << island_code;
  EXPECT_TRUE(w.shows(workshop_terrain_page::kDrawnCodePlaceholder));

  w.click_id(terrain_control("cancel"));
  w.until_jobs_done();
  EXPECT_NE(w.desktop->page(), ShellPage::LibraryEditor);
  w.open_terrain_tool();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(w.block().document.current.has_value()) << w.block().editor_status;
  EXPECT_EQ(*w.block().document.current->drawing, saved_drawing);
  EXPECT_EQ(w.block().document.current->landscape, saved_landscape);
  EXPECT_TRUE(w.block().document.undo_history.empty());
  EXPECT_EQ(w.block().named_library.current_name, "Island 2");
  std::ifstream after(w.user.path("terrain-library-v1.zkterrains"), std::ios::binary);
  EXPECT_EQ(
      std::vector<std::uint8_t>(std::istreambuf_iterator<char>(after), std::istreambuf_iterator<char>()),
      file_bytes);
}

// The terrain tool's whole life in the modern front end, in order, from the title: opened from the
// Workshop, a code's terrain made and painted on, bad names refused beside the field with nothing
// saved, saved under a new name, painted and saved again under that name (the Replace question is
// asked: "Keep" keeps the file, "Replace" writes the new drawing), a stroke cancelled (the tool
// opened again shows the saved drawing, the file unchanged), left by Back to the Workshop and the
// hub; after a restart over the same user folder the saved terrain is chosen by name and used as
// the setup's landscape.
TEST(WorkshopWalk, TheTerrainToolsWholeLifeFromTheTitleToTheSetupsLandscapeAfterARestart) {
  WorkshopWalk w(true);
  w.walk_to_home();
  if (HasFatalFailure()) return;
  w.open_terrain_tool();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(w.block().named_library.loaded) << w.block().editor_status;
  w.click_id(terrain_control("code"));
  w.harness.push(ui::InputEvent::set_value_text(terrain_control("code"), "Island"));
  w.harness.frames(2);
  w.click_id(terrain_control("load"));
  w.until_jobs_done();
  ASSERT_TRUE(w.block().document.current.has_value()) << w.block().editor_status;
  w.paint_stroke(0.3F, 0.2F);
  const std::vector<std::uint8_t> first = *w.block().document.current->drawing;
  const auto library_file = [&w] {
    std::ifstream file(w.user.path("terrain-library-v1.zkterrains"), std::ios::binary);
    return std::vector<std::uint8_t>{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  };
  const auto save_named = [&w](std::string name) {
    w.click_id(terrain_control("name"));
    w.harness.push(ui::InputEvent::set_value_text(terrain_control("name"), std::move(name)));
    w.harness.frames(2);
    w.click_id(terrain_control("save"));
    w.until_jobs_done();
  };

  // Bad names: the rule's one sentence beside the field, the name kept whole, nothing saved.
  for (const std::string& bad : {std::string(33, 'x'), std::string("a-b")}) {
    save_named(bad);
    EXPECT_EQ(w.notice(), "Can't save: " + std::string(terrain::kLibraryNameRule)) << bad;
    EXPECT_EQ(w.harness.node(terrain_control("name"))->value.value_or(""), bad) << "the name is not cut";
    const ui::AccessNode* beside = w.harness.node(terrain_control("name-refusal"));
    ASSERT_NE(beside, nullptr) << bad;
    EXPECT_EQ(ui_testkit::node_name(*beside), terrain::kLibraryNameRule);
    EXPECT_TRUE(w.block().named_library.entries.empty());
  }

  // Saved under a new name.
  save_named("Island 2");
  EXPECT_EQ(w.notice(), "Terrain saved: Island 2");
  ASSERT_EQ(w.block().named_library.entries.size(), 1U);
  const std::vector<std::uint8_t> saved_once = library_file();
  ASSERT_FALSE(saved_once.empty());

  // Painted and saved again under the same name: asked; "Keep" keeps the file, "Replace" writes.
  w.paint_stroke(0.6F, 0.2F);
  const std::vector<std::uint8_t> second = *w.block().document.current->drawing;
  ASSERT_NE(second, first);
  // The question's buttons: Replace, then Keep.
  const ui::WidgetId replace = ui::widget_id_with_index(terrain_control("replace"), 0);
  const ui::WidgetId keep = ui::widget_id_with_index(terrain_control("replace"), 1);
  save_named("Island 2");
  ASSERT_NE(w.harness.node(replace), nullptr) << "the Replace question";
  EXPECT_EQ(w.harness.node(keep)->label, std::optional<std::string>("Keep"));
  w.click_id(keep);
  w.until_jobs_done();
  EXPECT_EQ(w.harness.node(replace), nullptr);
  EXPECT_EQ(library_file(), saved_once);
  w.click_id(terrain_control("save"));
  w.until_jobs_done();
  ASSERT_NE(w.harness.node(replace), nullptr) << "the Replace question";
  w.click_id(replace);
  w.until_jobs_done();
  const std::vector<std::uint8_t> replaced = library_file();
  EXPECT_NE(replaced, saved_once);
  ASSERT_EQ(w.block().named_library.entries.size(), 1U);
  const terrain::SavedTerrain held = saved_terrain(w.block().named_library.entries[0]);
  ASSERT_NE(held.drawing, nullptr);
  EXPECT_EQ(*held.drawing, second);
  // The same name in other letter case asks too, naming the name as typed, and "Replace" writes
  // over that one entry (no second entry), which takes the typed name with the same terrain.
  save_named("ISLAND 2");
  ASSERT_NE(w.harness.node(replace), nullptr) << "the Replace question";
  const auto* asked = std::get_if<terrain_editor::LibraryReplace>(&w.block().named_library.pending_change);
  ASSERT_NE(asked, nullptr);
  EXPECT_EQ(asked->name, "ISLAND 2");
  w.click_id(replace);
  w.until_jobs_done();
  ASSERT_EQ(w.block().named_library.entries.size(), 1U);
  EXPECT_EQ(w.block().named_library.entries[0].name, "ISLAND 2");
  const std::vector<std::uint8_t> renamed_file = library_file();
  const auto renamed = terrain::decode_terrain_library(renamed_file);
  ASSERT_TRUE(renamed) << renamed.error().message();
  ASSERT_EQ(renamed->size(), 1U);
  EXPECT_EQ((*renamed)[0].name, "ISLAND 2");
  EXPECT_EQ(*(*renamed)[0].record, *terrain::decode_terrain_library(replaced)->front().record);

  // A stroke, then Cancel: opened again, the tool shows the saved drawing; the file is unchanged.
  w.paint_stroke(0.8F, 0.15F);
  ASSERT_NE(*w.block().document.current->drawing, second);
  w.click_id(terrain_control("cancel"));
  w.until_jobs_done();
  EXPECT_EQ(w.top(), MenuScreen::Workshop);
  w.open_terrain_tool();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(w.block().document.current.has_value()) << w.block().editor_status;
  EXPECT_EQ(*w.block().document.current->drawing, second);
  EXPECT_EQ(library_file(), renamed_file);

  // Back leaves the tool for the Workshop, and the Workshop for the hub.
  w.key(ui::Key::Escape);
  w.until_jobs_done();
  EXPECT_NE(w.desktop->page(), ShellPage::LibraryEditor);
  EXPECT_EQ(w.top(), MenuScreen::Workshop);
  w.key(ui::Key::Escape);
  w.harness.frames(30);
  EXPECT_EQ(w.top(), MenuScreen::Home);

  // A restart over the same user folder: "ISLAND 2" chosen by name from the saved terrains and used.
  w.terrain = std::make_shared<ModernTerrain>();
  w.start_desktop();
  w.walk_to_home();
  if (HasFatalFailure()) return;
  w.open_terrain_tool();
  if (HasFatalFailure()) return;
  w.click_id(terrain_control("saved"));
  const ui::WidgetId saved_list = ui::widget_id_with_index(
      terrain_control("drop"), static_cast<std::size_t>(workshop_terrain_page::TerrainListKind::Saved));
  const ui::AccessNode* row = w.harness.node(ui::widget_id_with_key_index(saved_list, "entry", 0));
  ASSERT_NE(row, nullptr) << "the saved terrains' list";
  EXPECT_EQ(row->label, "ISLAND 2");
  w.click_node(row);
  w.until_jobs_done();
  ASSERT_TRUE(w.block().document.current.has_value()) << w.block().editor_status;
  EXPECT_EQ(*w.block().document.current->drawing, second);
  w.click_id(terrain_control("use"));
  w.until_jobs_done();
  EXPECT_EQ(w.top(), MenuScreen::Workshop);
  const auto used =
      std::static_pointer_cast<const terrain::TerrainBuildResult>(w.desktop->data().user_terrain().terrain);
  ASSERT_NE(used, nullptr) << w.desktop->data().status_line();
  ASSERT_NE(used->request.drawing, nullptr);
  EXPECT_EQ(set_bits(used->request.drawing->bytes), set_bits(second));
}

// Bitmaps the import cannot use and a path it cannot read: each ends with its sentence in the status
// line and the refusal cue, and the terrain being edited stays as it was.
// A decoder whose thread cannot be started keeps that text as its result: the canvas shows the
// terrain's appearance, and after a stroke the live texture without a source picture. Another
// terrain is another source: its appearance starts a new decoder, the old pair's result dropped.
TEST(WorkshopWalk, TheCanvasDecoderStartsForEachTerrainAndOneThatCannotStartLeavesTheCanvasPainting) {
  WorkshopWalk w(true);
  std::vector<std::string> started;
  w.terrain->live_thread = [&](std::string_view name,
                               std::function<void()>) -> std::expected<void, std::string> {
    started.emplace_back(name);
    return std::unexpected(std::string("Could not start thread terrain-live-canvas."));
  };
  w.walk_to_home();
  if (HasFatalFailure()) return;
  w.open_terrain_tool();
  if (HasFatalFailure()) return;
  const ModernTerrain& terrain = *w.terrain;
  const auto load_code = [&](std::string code) {
    w.click_id(terrain_control("code"));
    w.harness.push(ui::InputEvent::set_value_text(terrain_control("code"), std::move(code)));
    w.harness.frames(2);
    w.click_id(terrain_control("load"));
    w.until_jobs_done();
  };
  load_code("Island");
  ASSERT_TRUE(w.block().document.current.has_value()) << w.block().editor_status;
  const terrain::SharedBytes first = w.block().document.current->landscape;
  ASSERT_TRUE(terrain.appearance.has_value());
  EXPECT_TRUE(painted_image(w.harness.frame(), terrain.appearance->id()));
  EXPECT_EQ(started, std::vector<std::string>{"terrain-live-canvas"});
  EXPECT_TRUE(terrain_jobs::live_worker_is_for(w.block().live_canvas_worker,
                                               w.block().document.current->request.theme, first));
  EXPECT_EQ(w.block().live_canvas_worker.failure, "Could not start thread terrain-live-canvas.");
  w.harness.frames(3);
  EXPECT_EQ(started.size(), 1U);  // not tried again for the same pair

  const auto look_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (w.block().theme_texture_cache.look == nullptr && w.block().theme_texture_cache.failure.empty() &&
         std::chrono::steady_clock::now() < look_deadline) {
    w.harness.frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_NE(w.block().theme_texture_cache.look, nullptr) << w.block().theme_texture_cache.failure;
  const ui::Rect canvas =
      workshop_terrain_page::terrain_canvas_rect(ui::Rect{{0.0F, 0.0F}, {1280.0F, 800.0F}}, 16.0F);
  const ui::Vec2 dab{canvas.min.x + canvas.width() * 0.5F, canvas.min.y + canvas.height() * 0.2F};
  w.harness.move_to(dab);
  w.harness.frame();
  w.harness.press();
  w.harness.frame();
  w.harness.move_to({dab.x + 40.0F, dab.y});
  w.harness.frame();
  w.harness.release();
  w.harness.frames(2);
  ASSERT_EQ(w.block().document.undo_history.size(), 1U);
  EXPECT_FALSE(painted_image(w.harness.output(), terrain.appearance->id()));
  ASSERT_TRUE(terrain.page.canvas.texture.has_value());
  EXPECT_TRUE(painted_image(w.harness.output(), terrain.page.canvas.texture->id()));
  EXPECT_FALSE(terrain.page.canvas.source.has_value());
  EXPECT_EQ(started.size(), 1U);

  // Another code, another landscape: the canvas shows its appearance and a decoder starts for it.
  w.terrain->live_thread = data_source::detached_worker_starter();
  load_code("Harbour");
  ASSERT_TRUE(w.block().document.current.has_value()) << w.block().editor_status;
  ASSERT_NE(w.block().document.current->landscape, first) << w.block().editor_status;
  EXPECT_EQ(terrain.appearance_terrain, w.block().document.current->landscape);
  EXPECT_TRUE(painted_image(w.harness.frame(), terrain.appearance->id()));
  EXPECT_TRUE(terrain_jobs::live_worker_is_for(w.block().live_canvas_worker,
                                               w.block().document.current->request.theme,
                                               w.block().document.current->landscape));
  EXPECT_EQ(w.block().live_canvas_worker.failure, "");
  const auto decode_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (terrain_jobs::poll_live_worker_result(
             shell::testing::arrange_terrain_editor(*w.desktop).live_canvas_worker) == nullptr &&
         w.block().live_canvas_worker.failure.empty() && std::chrono::steady_clock::now() < decode_deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_NE(w.block().live_canvas_worker.picture, nullptr) << w.block().live_canvas_worker.failure;
  EXPECT_EQ(*w.block().live_canvas_worker.picture,
            *terrain_jobs::decode_live_canvas_source(w.block().document.current->landscape)->rgba);
}

TEST(WorkshopWalk, BitmapsTheTerrainToolCannotUseAreRefusedAndTheTerrainStays) {
  WorkshopWalk w(true);
  w.walk_to_home();
  if (HasFatalFailure()) return;
  w.open_terrain_tool();
  if (HasFatalFailure()) return;
  w.click_id(terrain_control("new"));
  w.until_jobs_done();
  const ModernTerrain& terrain = *w.terrain;
  ASSERT_TRUE(w.block().document.current.has_value()) << w.block().editor_status;
  const std::vector<std::uint8_t> drawing = *w.block().document.current->drawing;

  testkit::MonoBmpSpec reversed;
  reversed.width = 240;
  reversed.height = 87;
  reversed.palette = {255, 255, 255, 0, 0, 0, 0, 0};
  testkit::MonoBmpSpec wide;
  wide.width = 3840;
  wide.height = 696;
  w.sounds.add_file("notes.bmp", std::vector<std::uint8_t>(200, 'x'));
  w.sounds.add_file("reversed.bmp", testkit::write_mono_bmp(reversed));
  w.sounds.add_file("wide.bmp", testkit::write_mono_bmp(wide));
  // A file past the reader's 16 MiB is refused before a byte of it is read.
  w.sounds.add_file("huge.bmp", shore_bitmap());
  std::filesystem::resize_file(w.sounds.path("huge.bmp"), std::uintmax_t{16} * 1024 * 1024 + 1);
  struct Case {
    std::string path;
    std::string status_start;
    std::string status_holds;
  };
  const std::vector<Case> cases{
      {w.sounds.path("notes.bmp"), "invalid or unsupported mono BMP: ", ""},
      {w.sounds.path("reversed.bmp"),
       "BMP import supports the conventional black-0, white-1 monochrome palette.", ""},
      {w.sounds.path("wide.bmp"),
       "BMP import supports full-size 1920 \u00d7 696 or exact integer enlargement", ""},
      {w.sounds.path("huge.bmp"), "Asset ", "exceeding the 16777216-byte read limit"},
      {w.sounds.path("missing.bmp"), "", "missing.bmp"},
      {w.sounds.path("Nowhere/missing.bmp"), "", "Nowhere"},
  };
  for (const Case& c : cases) {
    w.click_id(terrain_control("import"));
    w.harness.answer_dialog(c.path);
    const std::vector<std::uint8_t> cues = w.cues_until_jobs_done();
    EXPECT_EQ(std::ranges::count(cues, menu::kCueRefused), 1) << c.path;
    EXPECT_TRUE(w.block().editor_status.starts_with(c.status_start))
        << c.path << ": " << w.block().editor_status;
    EXPECT_NE(w.block().editor_status.find(c.status_holds), std::string::npos)
        << c.path << ": " << w.block().editor_status;
    EXPECT_NE(w.block().editor_status,
              "Loading terrain or drawing\u2026 Current terrain retained on error or cancellation.")
        << c.path;
    EXPECT_FALSE(terrain.importing.has_value()) << c.path;
    ASSERT_TRUE(w.block().document.current.has_value()) << c.path;
    EXPECT_EQ(*w.block().document.current->drawing, drawing) << c.path;
  }
}

// Where no desktop file dialog can be shown, "Import bitmap…" says so and the terrain stays.
TEST(WorkshopWalk, ImportBitmapWithoutADesktopDialogSaysTheDialogCouldNotOpen) {
  WorkshopWalk w(true);
  w.walk_to_home();
  if (HasFatalFailure()) return;
  w.open_terrain_tool();
  if (HasFatalFailure()) return;
  w.click_id(terrain_control("new"));
  w.until_jobs_done();
  const ModernTerrain& terrain = *w.terrain;
  ASSERT_TRUE(w.block().document.current.has_value()) << w.block().editor_status;
  const std::vector<std::uint8_t> drawing = *w.block().document.current->drawing;
  w.click_id(terrain_control("import"));
  ASSERT_TRUE(terrain.page.import_dialog_open);
  w.harness.answer_dialog_unavailable();
  const std::vector<std::uint8_t> cues = w.cues_until_jobs_done();
  EXPECT_EQ(std::ranges::count(cues, menu::kCueRefused), 1);
  EXPECT_EQ(w.notice(),
            "Can't import this bitmap: The file dialog could not open on this desktop. Type the bitmap's "
            "path in the field below the drawing instead. The terrain is unchanged.");
  EXPECT_FALSE(terrain.page.import_dialog_open);
  EXPECT_FALSE(terrain.importing.has_value());
  ASSERT_TRUE(w.block().document.current.has_value());
  EXPECT_EQ(*w.block().document.current->drawing, drawing);

  // The page offers the typed path instead: a name without its folders is refused with its sentence,
  // a full path is read as the dialog's choice would be and becomes the drawing.
  ASSERT_TRUE(terrain.page.import_path.has_value());
  ASSERT_NE(w.harness.node(terrain_control("import-path")), nullptr);
  w.click_id(terrain_control("import-path"));
  w.harness.push(ui::InputEvent::set_value_text(terrain_control("import-path"), "shore.bmp"));
  w.harness.frames(2);
  w.click_id(terrain_control("import-path-go"));
  EXPECT_EQ(w.block().editor_status, workshop_terrain_page::kNotAFullPath);
  EXPECT_EQ(*w.block().document.current->drawing, drawing);
  w.sounds.add_file("shore.bmp", shore_bitmap());
  w.click_id(terrain_control("import-path"));
  w.harness.push(ui::InputEvent::set_value_text(terrain_control("import-path"), w.sounds.path("shore.bmp")));
  w.harness.frames(2);
  w.click_id(terrain_control("import-path-go"));
  const std::vector<std::uint8_t> imported = w.cues_until_jobs_done();
  EXPECT_EQ(std::ranges::count(imported, menu::kCueRefused), 0) << w.block().editor_status;
  EXPECT_EQ(w.block().editor_status,
            "Terrain imported into the editor. Setup remains unchanged until Apply.");
  EXPECT_EQ(*w.block().document.current->drawing, shore_drawing());
  EXPECT_FALSE(terrain.page.import_path.has_value());
}

// The terrain tool edits the desktop's one terrain editor block: the draft's theme and water that
// the game data does not hold give way to its own, and the terrain the tool makes and its status are
// the block's, which every other terrain page reads.
TEST(WorkshopWalk, TheTerrainToolWorksOnTheDesktopsTerrainEditorBlock) {
  WorkshopWalk w(true);
  terrain_editor::TerrainEditorState& editor = shell::testing::arrange_terrain_editor(*w.desktop);
  const ModernTerrain& tool = *w.terrain;
  EXPECT_EQ(editor.request_draft.theme, terrain_editor::kDefaultTheme) << "the earlier game's own draft";
  w.walk_to_home();
  if (HasFatalFailure()) return;
  w.open_terrain_tool();
  if (HasFatalFailure()) return;
  EXPECT_EQ(editor.request_draft.theme, testkit::kFixtureThemeFolder);
  EXPECT_EQ(editor.request_draft.water, "Data/Water/Blue");
  // The block's own decimal code shows in the landscape-text field as the draft's canonical code.
  EXPECT_EQ(tool.page.code_entry, terrain::format_terrain_code(editor.request_draft));
  w.click_id(terrain_control("new"));
  w.until_jobs_done();
  ASSERT_TRUE(editor.document.current.has_value()) << editor.editor_status;
  EXPECT_EQ(editor.document.current->request.theme, testkit::kFixtureThemeFolder);
  EXPECT_EQ(editor.editor_status, "Terrain ready. Paint with the left button, erase with the right.");
}

// The tool runs the editor block's one pump: the terrain kept in the user's folder is restored into
// the editor when the tool first opens, and only once a run, so that a terrain made afterwards stays.
TEST(WorkshopWalk, TheTerrainToolRestoresTheUserTerrainFileOnceARun) {
  WorkshopWalk w(true);
  terrain::TerrainRequest request = terrain_editor::initial_request_draft();
  request.theme = std::string(testkit::kFixtureThemeFolder);
  request.water = "Data/Water/Blue";
  request.shape_seed = 4321;
  const auto kept = terrain::import_lnd_into_request(
      request,
      std::make_shared<const std::vector<std::uint8_t>>(testkit::write_lnd(testkit::full_size_lnd_spec())));
  ASSERT_TRUE(kept) << kept.error().message();
  const auto bytes = terrain::encode_saved_terrain(*kept);
  ASSERT_TRUE(bytes) << bytes.error().message();
  w.user.add_file("terrain-v1.zkterrain", *bytes);
  w.walk_to_home();
  if (HasFatalFailure()) return;
  w.open_terrain_tool();
  if (HasFatalFailure()) return;
  terrain_editor::TerrainEditorState& editor = shell::testing::arrange_terrain_editor(*w.desktop);
  ASSERT_TRUE(editor.document.current.has_value()) << editor.editor_status;
  EXPECT_EQ(editor.document.current->request.shape_seed, 4321U);
  EXPECT_EQ(base::sha256(*editor.document.current->landscape), base::sha256(*kept->landscape));
  EXPECT_TRUE(editor.user_terrain_load_started);

  // A terrain made in the tool stays when it is opened again.
  w.click_id(terrain_control("new"));
  w.until_jobs_done();
  ASSERT_TRUE(editor.document.current.has_value()) << editor.editor_status;
  const std::uint32_t made = editor.document.current->request.shape_seed;
  ASSERT_NE(made, 4321U);
  w.click_id(terrain_control("cancel"));
  w.until_jobs_done();
  w.open_terrain_tool();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(editor.document.current.has_value());
  EXPECT_EQ(editor.document.current->request.shape_seed, made);
}

// A desktop that keeps no saved terrains: the library never loads and "Save" stays disabled; Cancel
// goes back to the Workshop.
TEST(WorkshopWalk, WithoutATerrainStoreSaveStaysDisabledAndCancelGoesBackToTheWorkshop) {
  WorkshopWalk w(true, false);
  w.walk_to_home();
  if (HasFatalFailure()) return;
  w.open_terrain_tool();
  if (HasFatalFailure()) return;
  w.click_id(terrain_control("new"));
  w.until_jobs_done();
  ASSERT_TRUE(w.block().document.current.has_value()) << w.block().editor_status;
  EXPECT_FALSE(w.block().named_library.loaded);
  EXPECT_TRUE(w.harness.node(terrain_control("save"))->disabled);
  EXPECT_FALSE(w.harness.node(terrain_control("use"))->disabled);
  w.click_id(terrain_control("cancel"));
  EXPECT_EQ(w.desktop->page(), ShellPage::Home);
  EXPECT_EQ(w.top(), MenuScreen::Workshop);
}

// "Browse…" opens the chooser; the Missions tab reads mission 1's landscape from the game data, and
// the card chosen is prepared on the data job slot; once the terrain has arrived the chooser closes.
TEST(WorkshopWalk, TheTerrainChooserShowsAMissionLandscapeWhichArrivesAsTheTerrainAndClosesTheModal) {
  WorkshopWalk w(true, true, true);
  w.walk_to_home();
  if (HasFatalFailure()) return;
  w.open_terrain_tool();
  if (HasFatalFailure()) return;
  w.click_id(terrain_control("browse"));
  ModernTerrain& terrain = *w.terrain;
  ASSERT_TRUE(terrain.page.chooser.has_value());
  w.harness.frames(60);  // the modal springs up into place
  // The Random tab offers drawing one's own: this version keeps no terrain family.
  EXPECT_NE(w.harness.find_node(Role::Button, "Draw your own. Opens the terrain editor"), nullptr);
  const ui::WidgetId chooser = ui::widget_id_from_key(workshop_terrain_page::kChooserKey);
  w.click_id(ui::widget_id_with_index(ui::widget_id_with_key(chooser, "tabs"), 2));
  ASSERT_EQ(terrain.page.chooser->tab, workshop_terrain_page::TerrainChooserTab::Missions);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (terrain.page.mission_catalogue.receiver && std::chrono::steady_clock::now() < deadline) {
    w.harness.frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  w.harness.frames(2);
  ASSERT_EQ(terrain.page.mission_catalogue.landscapes.size(), 1U)
      << terrain.page.mission_catalogue.first_failure.value_or("") << " | "
      << terrain_editor::mission_catalogue_status(terrain.page.mission_catalogue) << " | "
      << terrain.page.mission_catalogue.started << " | " << w.block().editor_status;
  const ui::WidgetId card = ui::widget_id_with_index(ui::widget_id_with_index(chooser, 2), 0);
  ASSERT_NE(w.harness.node(card), nullptr);
  EXPECT_TRUE(w.harness.node(card)->label.value_or("").starts_with("Mission 1. "));
  EXPECT_FALSE(w.block().document.current.has_value());
  w.click_id(card);
  w.until_jobs_done();
  ASSERT_TRUE(w.block().document.current.has_value()) << w.block().editor_status;
  EXPECT_FALSE(terrain.page.chooser.has_value());
  EXPECT_EQ(w.block().request_draft.theme, w.block().document.current->request.theme);
  EXPECT_FALSE(w.harness.node(terrain_control("use"))->disabled);
  EXPECT_EQ(w.desktop->page(), ShellPage::LibraryEditor);
}

// The chooser's Random tab asks for the saved family, and without one the earlier game's five
// starting terrains are loaded into the editor's family; the Classic tab shows them as five cards;
// the one chosen is prepared as a complete landscape on its theme, arrives as the editor's terrain
// and the chooser closes.
TEST(WorkshopWalk, TheClassicTabShowsTheFiveStartingTerrainsAndTheOneChosenArrivesAsTheTerrain) {
  WorkshopWalk w(true);
  testkit::fixture_theme().write_theme_folder(w.game, "Data/Level/Gulf");
  w.game.add_file("Levels/start.dat", classic_start_library());
  w.start_desktop();
  w.walk_to_home();
  if (HasFatalFailure()) return;
  w.open_terrain_tool();
  if (HasFatalFailure()) return;
  w.click_id(terrain_control("browse"));
  ModernTerrain& terrain = *w.terrain;
  terrain_editor::TerrainEditorState& editor = shell::testing::arrange_terrain_editor(*w.desktop);
  ASSERT_TRUE(terrain.page.chooser.has_value());
  // The Random tab asks for the saved family; the user folder holds none, so the five starting
  // terrains are loaded instead.
  w.harness.frames(60);  // the modal springs up into place
  w.until_jobs_done();
  EXPECT_EQ(editor.editor_status,
            "Five original terrain choices loaded. Choose one to prepare a complete landscape; Setup remains "
            "unchanged.");
  ASSERT_TRUE(editor.terrain_family.has_value()) << w.desktop->data().status_line();
  EXPECT_TRUE(editor.family_load_attempted);
  EXPECT_FALSE(editor.family_save_disabled);
  const ui::WidgetId chooser = ui::widget_id_from_key(workshop_terrain_page::kChooserKey);
  w.click_id(ui::widget_id_with_index(ui::widget_id_with_key(chooser, "tabs"), 1));
  ASSERT_EQ(terrain.page.chooser->tab, workshop_terrain_page::TerrainChooserTab::Classic);
  const auto card = [&](std::size_t k) {
    return ui::widget_id_with_index(ui::widget_id_with_index(chooser, 1), k);
  };
  for (std::size_t k = 0; k < kClassicNames.size(); ++k) {
    SCOPED_TRACE(k);
    ASSERT_NE(w.harness.node(card(k)), nullptr);
    EXPECT_TRUE(w.harness.node(card(k))->label.value_or("").starts_with(kClassicNames[k]))
        << w.harness.node(card(k))->label.value_or("");
  }
  EXPECT_FALSE(editor.document.current.has_value());

  w.click_id(card(3));
  w.until_jobs_done();
  ASSERT_TRUE(editor.document.current.has_value()) << editor.editor_status;
  EXPECT_EQ(editor.document.current->request.theme, editor.terrain_family->cards[3].request.theme);
  EXPECT_EQ(editor.document.current->request.shape_seed, editor.terrain_family->cards[3].request.shape_seed);
  EXPECT_NE(editor.document.current->landscape, nullptr);
  EXPECT_EQ(editor.editor_status, "Terrain preview ready. Apply uses these exact complete landscape bytes.");
  EXPECT_FALSE(terrain.page.chooser.has_value());
  EXPECT_FALSE(editor.regeneration_pending);
  EXPECT_EQ(w.desktop->page(), ShellPage::LibraryEditor);
}

// A family saved when the editor was left comes back after the desktop is rebuilt on the same user
// folder: the chooser's Random tab restores it and shows its five cards, and the Setup is unchanged;
// an outer card chosen there becomes the centre with a fresh variation in its place.
TEST(WorkshopWalk, ASavedFamilyIsRestoredAfterARebuildAndItsOuterVariationBecomesTheCentre) {
  WorkshopWalk w(true);
  testkit::fixture_theme().write_theme_folder(w.game, "Data/Level/Gulf");
  w.game.add_file("Levels/start.dat", classic_start_library());
  w.start_desktop();
  w.walk_to_home();
  if (HasFatalFailure()) return;
  w.open_terrain_tool();
  if (HasFatalFailure()) return;
  w.click_id(terrain_control("browse"));
  w.harness.frames(60);
  w.until_jobs_done();
  ASSERT_TRUE(w.block().terrain_family.has_value()) << w.block().editor_status;
  // Card 3 of the Classic tab becomes the editor's terrain and the family's centre; leaving the tool
  // saves the changed family.
  const ui::WidgetId chooser = ui::widget_id_from_key(workshop_terrain_page::kChooserKey);
  w.click_id(ui::widget_id_with_index(ui::widget_id_with_key(chooser, "tabs"), 1));
  w.click_id(ui::widget_id_with_index(ui::widget_id_with_index(chooser, 1), 3));
  w.until_jobs_done();
  ASSERT_TRUE(w.block().document.current.has_value()) << w.block().editor_status;
  const terrain_editor::TerrainFamily saved = *w.block().terrain_family;
  w.click_id(terrain_control("cancel"));
  w.until_jobs_done();
  ASSERT_TRUE(std::filesystem::exists(w.user.path("terrain-family-v1.zkfamily"))) << w.block().editor_status;

  // A new desktop on the same folders: the Random tab restores the five saved choices.
  w.start_desktop();
  w.walk_to_home();
  if (HasFatalFailure()) return;
  w.open_terrain_tool();
  if (HasFatalFailure()) return;
  const terrain_editor::TerrainEditorState& editor = w.block();
  EXPECT_FALSE(editor.terrain_family.has_value());
  w.click_id(terrain_control("browse"));
  w.harness.frames(60);
  w.until_jobs_done();
  EXPECT_EQ(editor.editor_status, "Five saved landscape choices restored. Setup is unchanged until Apply.");
  ASSERT_TRUE(editor.terrain_family.has_value());
  for (std::size_t k = 0; k < terrain::kFamilyCards; ++k) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(
        terrain::same_terrain_parameters(editor.terrain_family->cards[k].request, saved.cards[k].request));
    // "Draw your own", then the five cards.
    const ui::AccessNode* shown =
        w.harness.node(ui::widget_id_with_index(ui::widget_id_with_index(chooser, 0), k + 1));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(editor.terrain_family->thumbnails[k].has_value(),
              editor.terrain_family->pictures[k] != nullptr);
  }
  EXPECT_FALSE(editor.family_dirty);
  EXPECT_FALSE(editor.document.current.has_value()) << "the editor's terrain is not restored with the family";

  // The first outer variation chosen: its landscape and a replacement's thumbnail are prepared one
  // after the other, then it is the centre and the editor's terrain, a fresh variation in its slot.
  const terrain_editor::TerrainFamilyCard outer = editor.terrain_family->cards[1];
  w.click_id(ui::widget_id_with_index(ui::widget_id_with_index(chooser, 0), 2));
  w.until_jobs_done();
  EXPECT_EQ(
      editor.editor_status,
      "Variation selected. The chosen outer card has been regenerated; Apply selects the complete landscape "
      "for Setup.");
  EXPECT_EQ(editor.terrain_family->cards[0].request.shape_seed, outer.request.shape_seed);
  EXPECT_NE(editor.terrain_family->cards[1].request.shape_seed, outer.request.shape_seed);
  ASSERT_TRUE(editor.document.current.has_value());
  EXPECT_EQ(editor.document.current->request.shape_seed, outer.request.shape_seed);
  EXPECT_TRUE(editor.terrain_family->thumbnails[1].has_value()) << "the replacement's own thumbnail";
  // The tool runs the editor's pump, which saves the changed family on an idle frame: the file holds
  // the new centre.
  EXPECT_FALSE(editor.family_dirty);
  std::ifstream file(w.user.path("terrain-family-v1.zkfamily"), std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                        std::istreambuf_iterator<char>()};
  const auto written = terrain::decode_terrain_family(bytes);
  ASSERT_TRUE(written) << written.error().message();
  EXPECT_EQ(written->cards[0].request.shape_seed, outer.request.shape_seed);
}

// A family type chosen for the five starting terrains of the chooser's Random tab: the refresh's
// thumbnails and then its centre are prepared one after the other on the data job slot, each result
// coming back through the front end's result handler, and the family changes only at the end; the
// tool's pump then saves the changed family.
TEST(WorkshopWalk, AFamilyTypeRefreshesTheThumbnailsAndTheCentreThroughTheResultHandler) {
  WorkshopWalk w(true);
  testkit::fixture_theme().write_theme_folder(w.game, "Data/Level/Gulf");
  w.game.add_file("Levels/start.dat", classic_start_library());
  w.start_desktop();
  w.walk_to_home();
  if (HasFatalFailure()) return;
  w.open_terrain_tool();
  if (HasFatalFailure()) return;
  w.click_id(terrain_control("browse"));
  w.harness.frames(60);
  w.until_jobs_done();
  const terrain_editor::TerrainEditorState& editor = w.block();
  ASSERT_TRUE(editor.terrain_family.has_value()) << editor.editor_status;
  const terrain_editor::TerrainFamily before = *editor.terrain_family;
  const std::uint8_t type = before.cards[0].preference == 2 ? 1 : 2;

  terrain_editor_jobs::TerrainDesktop view = shell::terrain_desktop_of(*w.desktop);
  const auto applied = terrain_editor_family_types::apply_family_type(view, &w.harness.context(), type);
  ASSERT_TRUE(applied.has_value()) << applied.error();
  EXPECT_EQ(editor.terrain_job.kind, terrain_editor::TerrainJobKind::FamilyRefresh);
  EXPECT_EQ(editor.terrain_family->cards[0].preference, before.cards[0].preference) << "not yet";
  w.until([&] { return editor.terrain_job.none() && w.desktop->data().slot.empty(); });
  EXPECT_EQ(
      editor.editor_status,
      "Terrain type selected. Seeds and roughness retained; all five silhouettes updated. Apply selects "
      "the complete center for Setup.");
  ASSERT_TRUE(editor.document.current.has_value());
  for (std::size_t k = 0; k < terrain::kFamilyCards; ++k) {
    SCOPED_TRACE(k);
    const terrain_editor::TerrainFamilyCard& card = editor.terrain_family->cards[k];
    EXPECT_EQ(card.preference, type);
    EXPECT_EQ(card.request.cavern, type == 2 ? 1U : 0U);
    EXPECT_EQ(card.request.top_border, type == 2 ? 1U : 0U);
    EXPECT_EQ(card.request.shape_seed, before.cards[k].request.shape_seed) << "seeds stay";
    EXPECT_TRUE(editor.terrain_family->thumbnails[k].has_value());
  }
  EXPECT_EQ(editor.document.current->request.cavern, type == 2 ? 1U : 0U);
  w.harness.frames(5);
  w.until_jobs_done();
  EXPECT_FALSE(editor.family_dirty);
  std::ifstream file(w.user.path("terrain-family-v1.zkfamily"), std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                        std::istreambuf_iterator<char>()};
  const auto written = terrain::decode_terrain_family(bytes);
  ASSERT_TRUE(written) << written.error().message();
  EXPECT_EQ(written->cards[0].preference, type);
}

// The theme's look belongs to the terrain editor block, not to the tool: a tool opened again over
// the same desktop paints its canvas with the look the first one loaded, and starts no thread.
TEST(TerrainWorkshopScreen, AToolOpenedAgainPaintsWithTheLookTheBlockKept) {
  testkit::GameFolder folder;
  testkit::fixture_theme().write_theme_folder(folder);
  auto index = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  ASSERT_TRUE(index.has_value());
  const auto desktop = shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  data_source::test_support::open_folder_fields(desktop->edit_data_source()).asset_store =
      std::make_shared<const assets::AssetStore>(std::move(*index));
  shell::testing::arrange_shell(*desktop).sub_page = static_cast<std::uint8_t>(app::EditorKind::Terrain);
  terrain_editor::TerrainEditorState& block = shell::testing::arrange_terrain_editor(*desktop);
  terrain::SavedTerrain made;
  made.request.theme = std::string(testkit::kFixtureThemeFolder);
  made.request.water = "Data/Water/Blue";
  made.drawing = std::make_shared<const std::vector<std::uint8_t>>(shore_drawing());
  block.document.current = made;
  block.request_draft = made.request;

  int look_threads = 0;
  // The load runs at once on the calling thread, so that its answer waits in the channel.
  const data_source::ThreadStarter at_once =
      [&](std::string_view name, std::function<void()> body) -> std::expected<void, std::string> {
    EXPECT_EQ(name, terrain_jobs::kLiveCanvasThreadName);
    ++look_threads;
    body();
    return {};
  };
  const auto draw_tool = [&](ModernTerrain& terrain) {
    terrain.look_thread = at_once;
    menu::MenuUiState menu;
    ui_testkit::UiHarness harness(
        [&](ui::Ui& ui) {
          menu::begin_menu_input_frame(menu, ui.context());
          menu.motion.reduced_motion = true;
          menu::MenuFrame frame{ui, menu.focus, menu.motion, menu.cues, menu.notice, 16.0F};
          modern_terrain_page(*desktop, terrain, frame, ui::screen_rect(ui.context()));
        },
        ui::Vec2{1280.0F, 800.0F});
    harness.frames(3);
  };
  terrain_jobs::ThemeLookPixels kept;
  {
    ModernTerrain first;
    draw_tool(first);
    ASSERT_NE(block.theme_texture_cache.look, nullptr) << block.theme_texture_cache.failure;
    EXPECT_EQ(first.page.canvas.look, block.theme_texture_cache.look);
    kept = block.theme_texture_cache.look;
  }
  ASSERT_EQ(look_threads, 1);
  ModernTerrain again;
  draw_tool(again);
  EXPECT_EQ(look_threads, 1) << "the block's look is not loaded again";
  EXPECT_EQ(block.theme_texture_cache.look, kept);
  EXPECT_EQ(again.page.canvas.look, kept);
  EXPECT_TRUE(again.page.canvas.texture.has_value());
}

// Without game data the canvas has no theme to load a look from, so it shows the drawing's mask,
// and a bitmap import is refused before any job starts.
TEST(TerrainWorkshopScreen, WithoutGameDataTheCanvasShowsTheMaskAndAnImportIsRefused) {
  const auto desktop = shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  ASSERT_EQ(desktop->asset_store(), nullptr);
  // The tool draws while the shell shows its terrain editor page.
  shell::testing::arrange_shell(*desktop).sub_page = static_cast<std::uint8_t>(app::EditorKind::Terrain);
  ModernTerrain terrain;
  terrain::SavedTerrain made;
  made.request.theme = std::string(testkit::kFixtureThemeFolder);
  made.request.water = "Data/Water/Blue";
  made.drawing = std::make_shared<const std::vector<std::uint8_t>>(shore_drawing());
  shell::testing::arrange_terrain_editor(*desktop).document.current = made;
  shell::testing::arrange_terrain_editor(*desktop).request_draft = made.request;
  int look_threads = 0;
  terrain.look_thread = [&](std::string_view, std::function<void()>) -> std::expected<void, std::string> {
    ++look_threads;
    return {};
  };
  menu::MenuUiState menu;
  std::vector<std::uint8_t> cues;
  ui_testkit::UiHarness harness(
      [&](ui::Ui& ui) {
        menu::begin_menu_input_frame(menu, ui.context());
        menu.cues.clear();
        menu.motion.reduced_motion = true;
        menu::MenuFrame frame{ui, menu.focus, menu.motion, menu.cues, menu.notice, 16.0F};
        modern_terrain_page(*desktop, terrain, frame, ui::screen_rect(ui.context()));
        cues.insert(cues.end(), menu.cues.begin(), menu.cues.end());
      },
      ui::Vec2{1280.0F, 800.0F});
  harness.frames(3);
  EXPECT_EQ(look_threads, 0);
  EXPECT_FALSE(desktop->terrain_editor().theme_texture_cache.started);
  EXPECT_FALSE(terrain.page.canvas.texture.has_value());
  EXPECT_TRUE(desktop->terrain_editor().document.mask_texture.has_value());

  const ui::AccessNode* import = harness.node(terrain_control("import"));
  ASSERT_NE(import, nullptr);
  ASSERT_TRUE(import->bounds.has_value());
  const auto& b = *import->bounds;
  harness.click_at({static_cast<float>((b[0] + b[2]) / 2.0), static_cast<float>((b[1] + b[3]) / 2.0)});
  harness.frame();
  ASSERT_TRUE(terrain.page.import_dialog_open);
  cues.clear();
  harness.answer_dialog("/home/ann/pictures/shore.bmp");
  harness.frames(2);
  EXPECT_EQ(menu.notice.title, "Can't import this bitmap");
  EXPECT_EQ(menu.notice.message, "Choose your original game-data folder first.");
  EXPECT_EQ(std::ranges::count(cues, menu::kCueRefused), 1);
  EXPECT_TRUE(desktop->data().slot.empty());
  EXPECT_FALSE(terrain.importing.has_value());
  EXPECT_EQ(*desktop->terrain_editor().document.current->drawing, shore_drawing());
}

// The Play page's setup picture as a black 4 x 4 texture, so that its preview draws without the
// game data's bitmap.
void install_black_setup_picture(WorkshopWalk& w) {
  data_source::test_support::installed_artwork(w.desktop->edit_data_source())
      .menu_textures.insert_or_assign(
          dialog_geometry::kLocalSetupBitmapId,
          ui::load_ui_texture(
              w.harness.context(), "bitmap-248",
              ui::color_image_new({4, 4}, std::vector<ui::Color32>(16, ui::Color32::rgba(0, 0, 0, 255))),
              ui::TextureOptions{}));
}

// From the Play page, "Browse terrain" opens the terrain tool stacked on the battle setup with the
// chooser showing (the front end's setup artwork is loaded, so the menu draws the tool). Back from
// the chooser, and Cancel on the editor under it, go back to Play with the setup as it was; opened
// again, mission 1's card is prepared,
// arrives, is prepared as the setup's landscape, and the user is back on Play.
TEST(WorkshopWalk, ThePlayPagesTerrainPreviewOpensTheChooserWhoseMissionCardBecomesTheSetupsLandscape) {
  WorkshopWalk w(true, true, true);
  w.walk_to_hub();
  if (HasFatalFailure()) return;
  install_black_setup_picture(w);
  w.click_id(ui::widget_id_from_key_pair("menu-hub-card", "Play"));
  w.until_jobs_done();
  ASSERT_EQ(w.desktop->page(), ShellPage::Setup);
  ASSERT_EQ(w.top(), MenuScreen::Play);
  const ModernTerrain& terrain = *w.terrain;
  const auto open_chooser = [&] {
    const std::optional<ui::WidgetId> preview =
        w.harness.find_node_id(Role::Button, "Terrain preview. Select to browse and edit terrain.");
    ASSERT_TRUE(preview.has_value());
    // The preview refuses while a data operation runs, and the Setup starts jobs of its own when the
    // slot is free (the game data's team pool): the walk clicks again once that job has ended.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    w.click_id(*preview);
    while (w.desktop->page() != ShellPage::SetupEditor) {
      ASSERT_EQ(w.notice(), "Terrain is preparing: Try again in a moment.")
          << w.desktop->data().status_line();
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << w.desktop->data().status_line();
      w.until_jobs_done();
      w.click_id(*preview);
    }
    ASSERT_EQ(w.desktop->shell().sub_page, 3);
    ASSERT_EQ(w.top(), MenuScreen::Terrain);
    ASSERT_TRUE(terrain.page.chooser.has_value());
    EXPECT_TRUE(terrain.page.chooser->opened_on_entry);
    w.harness.frames(60);  // the modal springs up into place
    ASSERT_NE(w.harness.find_node(Role::Button, "Draw your own. Opens the terrain editor"), nullptr);
  };
  const std::shared_ptr<const void> landscape_before = w.desktop->data().user_terrain().landscape;

  // Back from the chooser leaves the tool: Play again, the setup's landscape untouched.
  open_chooser();
  if (HasFatalFailure()) return;
  w.key(ui::Key::Escape);
  EXPECT_EQ(w.desktop->page(), ShellPage::Setup);
  EXPECT_EQ(w.top(), MenuScreen::Play);
  EXPECT_EQ(w.desktop->data().user_terrain().landscape, landscape_before);

  // "Draw your own" shows the editor under the chooser; Cancel there leaves it the same way.
  open_chooser();
  if (HasFatalFailure()) return;
  w.click_id(ui::widget_id_with_index(
      ui::widget_id_with_index(ui::widget_id_from_key(workshop_terrain_page::kChooserKey), 0), 0));
  ASSERT_FALSE(terrain.page.chooser.has_value());
  EXPECT_EQ(w.top(), MenuScreen::Terrain);
  w.click_id(terrain_control("cancel"));
  EXPECT_EQ(w.desktop->page(), ShellPage::Setup);
  EXPECT_EQ(w.top(), MenuScreen::Play);
  EXPECT_EQ(w.desktop->data().user_terrain().landscape, landscape_before);

  // Mission 1's card: prepared, arrived, adopted by the Setup, and back to Play.
  open_chooser();
  if (HasFatalFailure()) return;
  const ui::WidgetId chooser = ui::widget_id_from_key(workshop_terrain_page::kChooserKey);
  w.click_id(ui::widget_id_with_index(ui::widget_id_with_key(chooser, "tabs"), 2));
  ASSERT_EQ(terrain.page.chooser->tab, workshop_terrain_page::TerrainChooserTab::Missions);
  w.until([&] { return !terrain.page.mission_catalogue.receiver; });
  ASSERT_EQ(terrain.page.mission_catalogue.landscapes.size(), 1U)
      << terrain.page.mission_catalogue.first_failure.value_or("") << " | " << w.block().editor_status;
  const ui::WidgetId card = ui::widget_id_with_index(ui::widget_id_with_index(chooser, 2), 0);
  ASSERT_NE(w.harness.node(card), nullptr);
  w.click_id(card);
  w.until([&] { return w.top() == MenuScreen::Play && w.desktop->data().slot.empty(); });
  EXPECT_EQ(w.desktop->page(), ShellPage::Setup) << w.block().editor_status << " | " << w.notice();
  EXPECT_EQ(w.top(), MenuScreen::Play);
  ASSERT_TRUE(w.block().document.current.has_value()) << w.block().editor_status;
  EXPECT_EQ(terrain.flow.lock()->state().settings.landscape_path, "UserTerrain/Selected.lnd");
  EXPECT_NE(w.desktop->data().user_terrain().landscape, landscape_before);
  EXPECT_EQ(w.desktop->data().user_terrain().landscape, w.block().document.current->landscape);
  ASSERT_TRUE(w.block().retained_setup_terrain.has_value());
  EXPECT_EQ(w.block().retained_setup_terrain->request.shape_seed,
            w.block().document.current->request.shape_seed);
  EXPECT_EQ(w.block().setup_terrain_notice, "User terrain selected for the next match and rematches.");
  EXPECT_EQ(w.desktop->data().status_line(), "Terrain applied. Other setup choices retained.");
  EXPECT_NE(w.desktop->menu().ui.notice.title, workshop_terrain_page::kCantUseTerrainTitle);
}

// A landscape chosen on Play is remembered with the setup: the last battle setup record names its
// request, and after a restart over the same user folder the setup prepares that landscape again.
TEST(WorkshopWalk, AMissionLandscapeChosenOnPlayIsTheSetupsLandscapeAgainAfterARestart) {
  WorkshopWalk w(true, true, true);
  const auto to_play = [&] {
    w.walk_to_hub();
    if (::testing::Test::HasFatalFailure()) return;
    install_black_setup_picture(w);
    w.click_id(ui::widget_id_from_key_pair("menu-hub-card", "Play"));
    w.until_jobs_done();
    ASSERT_EQ(w.top(), MenuScreen::Play);
  };
  to_play();
  if (HasFatalFailure()) return;
  const std::optional<ui::WidgetId> preview =
      w.harness.find_node_id(Role::Button, "Terrain preview. Select to browse and edit terrain.");
  ASSERT_TRUE(preview.has_value());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  w.click_id(*preview);
  while (w.desktop->page() != ShellPage::SetupEditor) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << w.desktop->data().status_line();
    w.until_jobs_done();
    w.click_id(*preview);
  }
  w.harness.frames(60);
  const ModernTerrain& terrain = *w.terrain;
  const ui::WidgetId chooser = ui::widget_id_from_key(workshop_terrain_page::kChooserKey);
  w.click_id(ui::widget_id_with_index(ui::widget_id_with_key(chooser, "tabs"), 2));
  w.until([&] { return !terrain.page.mission_catalogue.receiver; });
  ASSERT_EQ(terrain.page.mission_catalogue.landscapes.size(), 1U);
  w.click_id(ui::widget_id_with_index(ui::widget_id_with_index(chooser, 2), 0));
  w.until([&] { return w.top() == MenuScreen::Play && w.desktop->data().slot.empty(); });
  ASSERT_TRUE(w.block().retained_setup_terrain.has_value()) << w.block().editor_status;
  const terrain::TerrainRequest chosen = w.block().retained_setup_terrain->request;
  const base::Digest landscape = base::sha256(*w.desktop->data().user_terrain().landscape);
  w.harness.frames(3);

  std::ifstream file(w.user.path("play-setup-v1.conf"), std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const auto stored = battle_setup::decode_battle_setup(text);
  ASSERT_TRUE(stored.has_value()) << stored.error().message() << "\n" << text;
  ASSERT_TRUE(stored->terrain.has_value()) << text;
  EXPECT_EQ(*stored->terrain, chosen);

  // A landscape the editor hands over that its request does not make again (imported from a file,
  // say, under another request) is not remembered by that request: the stored landscape stays.
  {
    terrain_editor::TerrainChoice& handed =
        *shell::testing::arrange_terrain_editor(*w.desktop).retained_setup_terrain;
    const terrain_editor::TerrainChoice made = handed;
    handed.from_request = 0;
    handed.request.shape_seed ^= 0x5A5A;
    w.harness.frames(3);
    std::ifstream again(w.user.path("play-setup-v1.conf"), std::ios::binary);
    const auto kept = battle_setup::decode_battle_setup(
        std::string{std::istreambuf_iterator<char>(again), std::istreambuf_iterator<char>()});
    ASSERT_TRUE(kept.has_value() && kept->terrain.has_value());
    EXPECT_EQ(*kept->terrain, chosen);
    handed = made;
  }

  // A restart: the setup prepares the remembered landscape again, the same bytes as before.
  w.terrain = std::make_shared<ModernTerrain>();
  w.start_desktop();
  to_play();
  if (HasFatalFailure()) return;
  w.until([&] {
    const auto flow = w.terrain->flow.lock();
    return flow && flow->state().settings.landscape_path == "UserTerrain/Selected.lnd" &&
           w.desktop->data().user_terrain().landscape != nullptr && w.desktop->data().slot.empty();
  });
  ASSERT_NE(w.desktop->data().user_terrain().landscape, nullptr) << w.desktop->data().status_line();
  EXPECT_EQ(base::sha256(*w.desktop->data().user_terrain().landscape), landscape);
}

// From the title through Play and its terrain preview to the chooser's Classic tab: the five starting
// terrains load as five cards, and the one chosen is prepared on its own theme, arrives, and is
// adopted by the Setup as "UserTerrain/Selected.lnd"; the chooser ends back on Play once the changed
// family has been saved into the user's folder. A stroke over
// that terrain is prepared from the drawing and adopted the same way; a setup change while another
// card is adopted cancels the adoption and the Setup keeps the painted terrain.
TEST(WorkshopWalk, ThePlayPagesTerrainPreviewOpensTheClassicTabWhoseChosenTerrainBecomesTheSetupsLandscape) {
  WorkshopWalk w(true);
  testkit::fixture_theme().write_theme_folder(w.game, "Data/Level/Gulf");
  w.game.add_file("Levels/start.dat", classic_start_library());
  w.start_desktop();
  w.walk_to_hub();
  if (HasFatalFailure()) return;
  w.click_id(ui::widget_id_from_key_pair("menu-hub-card", "Play"));
  w.until_jobs_done();
  ASSERT_EQ(w.desktop->page(), ShellPage::Setup);
  ASSERT_EQ(w.top(), MenuScreen::Play);
  ModernTerrain& terrain = *w.terrain;
  terrain_editor::TerrainEditorState& editor = shell::testing::arrange_terrain_editor(*w.desktop);
  const ui::WidgetId chooser = ui::widget_id_from_key(workshop_terrain_page::kChooserKey);
  const auto card = [&](std::size_t k) {
    return ui::widget_id_with_index(ui::widget_id_with_index(chooser, 1), k);
  };
  // The preview opens the chooser over the battle setup; its Classic tab loads the five terrains.
  const auto open_classic_cards = [&] {
    const std::optional<ui::WidgetId> preview =
        w.harness.find_node_id(Role::Button, "Terrain preview. Select to browse and edit terrain.");
    ASSERT_TRUE(preview.has_value());
    w.click_id(*preview);
    ASSERT_EQ(w.desktop->page(), ShellPage::SetupEditor);
    ASSERT_TRUE(terrain.page.chooser.has_value());
    w.harness.frames(60);  // the modal springs up into place
    w.click_id(ui::widget_id_with_index(ui::widget_id_with_key(chooser, "tabs"), 1));
    ASSERT_EQ(terrain.page.chooser->tab, workshop_terrain_page::TerrainChooserTab::Classic);
    if (!editor.terrain_family || !editor.terrain_family->starting_landscapes) {
      ASSERT_NE(w.harness.node(card(0)), nullptr);
      w.click_id(card(0));
      w.until_jobs_done();
    }
    ASSERT_TRUE(editor.terrain_family.has_value()) << editor.editor_status;
    for (std::size_t k = 0; k < kClassicNames.size(); ++k) {
      SCOPED_TRACE(k);
      ASSERT_NE(w.harness.node(card(k)), nullptr);
      EXPECT_TRUE(w.harness.node(card(k))->label.value_or("").starts_with(kClassicNames[k]))
          << w.harness.node(card(k))->label.value_or("");
    }
  };
  const std::shared_ptr<const void> landscape_before = w.desktop->data().user_terrain().landscape;

  // The fourth terrain: prepared, arrived and adopted by the Setup as "UserTerrain/Selected.lnd"
  // with its notice; back on Play.
  hotseat::LocalMatchSettings& settings = terrain.flow.lock()->state().settings;
  open_classic_cards();
  if (HasFatalFailure()) return;
  w.click_id(card(3));
  w.until([&] { return w.top() == MenuScreen::Play && w.desktop->data().slot.empty(); });
  EXPECT_EQ(w.desktop->page(), ShellPage::Setup) << editor.editor_status << " | " << w.notice();
  ASSERT_TRUE(editor.document.current.has_value()) << editor.editor_status;
  EXPECT_EQ(settings.landscape_path, "UserTerrain/Selected.lnd");
  EXPECT_EQ(w.desktop->data().user_terrain().name, std::optional<std::string>("UserTerrain/Selected.lnd"));
  EXPECT_NE(w.desktop->data().user_terrain().landscape, landscape_before);
  EXPECT_EQ(w.desktop->data().user_terrain().landscape, editor.document.current->landscape);
  EXPECT_EQ(editor.setup_terrain_notice, "User terrain selected for the next match and rematches.");
  EXPECT_EQ(w.desktop->data().status_line(), "Terrain applied. Other setup choices retained.");
  ASSERT_TRUE(editor.retained_setup_terrain.has_value());
  EXPECT_EQ(editor.retained_setup_terrain->request.shape_seed,
            editor.terrain_family->cards[3].request.shape_seed);
  EXPECT_EQ(editor.retained_setup_terrain->request.theme, editor.terrain_family->cards[3].request.theme);
  EXPECT_TRUE(editor.terrain_job.none());
  EXPECT_NE(w.desktop->menu().ui.notice.title, workshop_terrain_page::kCantUseTerrainTitle);
  // The adopted terrain became the family's centre, and leaving the editor waited for the changed
  // family's save into the user's folder.
  EXPECT_FALSE(editor.family_dirty);
  EXPECT_FALSE(editor.family_save_disabled);
  {
    std::ifstream file(w.user.path("terrain-family-v1.zkfamily"), std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                          std::istreambuf_iterator<char>()};
    const auto saved = terrain::decode_terrain_family(bytes);
    ASSERT_TRUE(saved) << saved.error().message();
    for (std::size_t k = 0; k < terrain::kFamilyCards; ++k) {
      SCOPED_TRACE(k);
      EXPECT_TRUE(
          terrain::same_terrain_parameters(saved->cards[k].request, editor.terrain_family->cards[k].request));
    }
  }

  // "Draw your own" shows that terrain in the editor; a stroke over its sky, then "Use terrain":
  // the painted drawing is prepared first, then adopted, and the Setup's terrain is the painted one.
  const std::optional<ui::WidgetId> preview =
      w.harness.find_node_id(Role::Button, "Terrain preview. Select to browse and edit terrain.");
  ASSERT_TRUE(preview.has_value());
  w.click_id(*preview);
  ASSERT_EQ(w.desktop->page(), ShellPage::SetupEditor);
  ASSERT_TRUE(terrain.page.chooser.has_value());
  w.harness.frames(60);  // the modal springs up into place
  w.click_id(ui::widget_id_with_index(ui::widget_id_with_key(chooser, "tabs"), 0));
  w.click_id(ui::widget_id_with_index(ui::widget_id_with_index(chooser, 0), 0));
  ASSERT_FALSE(terrain.page.chooser.has_value());
  ASSERT_EQ(w.top(), MenuScreen::Terrain);
  w.until([&] { return w.desktop->data().slot.empty() && w.block().theme_texture_cache.look != nullptr; });
  const std::vector<std::uint8_t> before = *editor.document.current->drawing;
  const ui::Rect canvas =
      workshop_terrain_page::terrain_canvas_rect(ui::Rect{{0.0F, 0.0F}, {1280.0F, 800.0F}}, 16.0F);
  const float y = canvas.min.y + canvas.height() * 0.25F;
  w.harness.move_to({canvas.min.x + canvas.width() * 0.2F, y});
  w.harness.frame();
  w.harness.press();
  w.harness.frame();
  for (int i = 1; i <= 6; ++i) {
    w.harness.move_to({canvas.min.x + canvas.width() * (0.2F + 0.1F * static_cast<float>(i)), y});
    w.harness.frame();
  }
  w.harness.release();
  w.harness.frames(2);
  ASSERT_NE(*editor.document.current->drawing, before)
      << editor.editor_status << " | undo " << editor.document.undo_history.size() << " | "
      << (w.harness.node(terrain_control("use")) != nullptr);
  const std::vector<std::uint8_t> painted = *editor.document.current->drawing;
  const std::shared_ptr<const void> first_adopted = w.desktop->data().user_terrain().landscape;
  w.click_id(terrain_control("use"));
  w.until([&] { return w.top() == MenuScreen::Play && w.desktop->data().slot.empty(); });
  EXPECT_EQ(w.desktop->page(), ShellPage::Setup) << editor.editor_status << " | " << w.notice();
  EXPECT_EQ(settings.landscape_path, "UserTerrain/Selected.lnd");
  EXPECT_NE(w.desktop->data().user_terrain().landscape, first_adopted);
  EXPECT_EQ(w.desktop->data().user_terrain().landscape, editor.document.current->landscape);
  ASSERT_TRUE(editor.retained_setup_terrain.has_value());
  ASSERT_NE(editor.retained_setup_terrain->drawing, nullptr);
  EXPECT_EQ(*editor.retained_setup_terrain->drawing, painted);
  EXPECT_EQ(editor.retained_setup_terrain->stale, 0);
  EXPECT_EQ(w.desktop->data().status_line(), "Terrain applied. Other setup choices retained.");

  // The second terrain, with the setup changed while the Setup adopts it: the adoption is
  // cancelled, the Setup keeps the painted terrain and the front end's random stream is unchanged.
  const std::shared_ptr<const void> kept = w.desktop->data().user_terrain().landscape;
  const std::uint32_t stream = w.desktop->audio_records().frontend_random;
  open_classic_cards();
  if (HasFatalFailure()) return;
  w.click_id(card(1));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (editor.terrain_job.kind != terrain_editor::TerrainJobKind::SetupAdoption &&
         std::chrono::steady_clock::now() < deadline) {
    w.harness.frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(editor.terrain_job.kind, terrain_editor::TerrainJobKind::SetupAdoption) << editor.editor_status;
  shell::testing::arrange_shell(*w.desktop).seed_text += "7";
  w.until([&] { return w.desktop->data().slot.empty() && editor.terrain_job.none(); });
  EXPECT_EQ(w.desktop->page(), ShellPage::SetupEditor);
  EXPECT_EQ(
      editor.editor_status,
      "Loading cancelled. Previous folder, setup and previews retained. Previous terrain and saved data "
      "retained.");
  EXPECT_EQ(w.desktop->menu().ui.notice.title, workshop_terrain_page::kCantUseTerrainTitle);
  EXPECT_EQ(w.desktop->menu().ui.notice.message, editor.editor_status);
  EXPECT_EQ(settings.landscape_path, "UserTerrain/Selected.lnd");
  EXPECT_EQ(w.desktop->data().user_terrain().landscape, kept);
  ASSERT_TRUE(editor.retained_setup_terrain.has_value());
  EXPECT_EQ(*editor.retained_setup_terrain->drawing, painted);
  EXPECT_EQ(w.desktop->audio_records().frontend_random, stream);
}

}  // namespace
}  // namespace zk::frontend_root

namespace zk::frontend_root {
namespace {

// Without the original setup artwork the Play page's rules and its terrain preview answer a click as
// they answer the keys: the scheme rows take the next supplied scheme (or say why they cannot), the
// preview opens the terrain tool over the battle setup, and no click leaves the user on the shell's
// bare page.
TEST(WorkshopWalk, ThePlayPagesSchemeRowsAndPreviewAnswerClicksWithoutTheSetupArtwork) {
  WorkshopWalk w(true);
  w.walk_to_hub();
  if (HasFatalFailure()) return;
  ASSERT_FALSE(w.desktop->data().artwork().menu_textures.contains(dialog_geometry::kLocalSetupBitmapId));
  w.click_id(ui::widget_id_from_key_pair("menu-hub-card", "Play"));
  w.until_jobs_done();
  ASSERT_EQ(w.desktop->page(), ShellPage::Setup);
  ASSERT_EQ(w.top(), MenuScreen::Play);
  const auto row_starting = [&](std::string_view prefix) -> std::optional<ui::WidgetId> {
    for (const auto& [id, node] : w.harness.tree().nodes)
      if (node.label && node.label->starts_with(prefix)) return id;
    return std::nullopt;
  };
  const auto on_play = [&](std::string_view after) {
    EXPECT_EQ(w.desktop->page(), ShellPage::Setup) << after;
    EXPECT_EQ(w.top(), MenuScreen::Play) << after;
    EXPECT_FALSE(w.shows(frontend_ui::kPageFrameSubtitle)) << after << ": the shell's bare page";
  };

  // The folder supplies no option scheme: the Options row says so and stays where it is.
  const std::optional<ui::WidgetId> options = row_starting("Options: ");
  ASSERT_TRUE(options.has_value());
  w.click_id(*options);
  on_play("the Options row");
  EXPECT_EQ(w.notice(), "Can't change scheme: No supplied schemes in this data folder.");

  // The Weapons row loads the folder's weapon scheme, as Right does.
  const std::optional<ui::WidgetId> weapons = row_starting("Weapons: ");
  ASSERT_TRUE(weapons.has_value());
  w.click_id(*weapons);
  on_play("the Weapons row");
  w.until_jobs_done();
  on_play("the weapon scheme's load");
  const std::optional<ui::WidgetId> loaded = row_starting("Weapons: Tumbets.");
  EXPECT_TRUE(loaded.has_value()) << w.desktop->page_fields().status_line;

  // The preview opens the terrain tool; Back from its chooser returns to Play.
  const std::optional<ui::WidgetId> preview =
      w.harness.find_node_id(Role::Button, "Terrain preview. Select to browse and edit terrain.");
  ASSERT_TRUE(preview.has_value());
  w.click_id(*preview);
  EXPECT_EQ(w.desktop->page(), ShellPage::SetupEditor);
  EXPECT_EQ(w.top(), MenuScreen::Terrain);
  EXPECT_FALSE(w.shows(frontend_ui::kPageFrameSubtitle)) << "the shell's bare page";
  w.key(ui::Key::Escape);
  on_play("Back from the terrain tool");
}

}  // namespace
}  // namespace zk::frontend_root
