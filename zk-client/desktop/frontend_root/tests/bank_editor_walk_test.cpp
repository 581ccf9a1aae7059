// The sound bank editor end to end in both front ends, headless through the UI test kit over the
// program's desktop with the root frame installed as the program installs it: the program's own bank
// library store in a temporary user folder, the program's audio over a fake output device, and a
// game folder with the speech cue catalogue, the default bank's phrases and the front-end import
// (whose backdrop the classic sound bank and team library pages stand on).
//
// Classic: from the Title to the classic Home page, Library and its sound banks section, which is
// the original-style bank editor window: the bank library window loads the catalogue, the new scheme
// dialog makes "My voices" from it, the user WAV files page inspects a user sound folder outside the
// game data and its WAV replaces the first phrase, Play previews it (a voice on the speech channel of
// the output) and the bank library window saves the library. A desktop started again on the same
// user folder finds the bank from a team's speech bank window through "Open sound banks", chooses it
// in the bank picker and hands it back with the bank library window's "Assign saved bank and return
// to team".
//
// Modern: the Play screen's team editor opens the modern bank editor screen, which does the same.
//
// Either way the matches' cue audio then resolves the phrase of the team's bank to the user's WAV.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "fake_audio_output.h"
#include "zk/audio/audio_host.h"
#include "zk/audio/voices.h"
#include "zk/bank_codec/bank_library_file.h"
#include "zk/bank_editor/bank_confirmations.h"
#include "zk/bank_editor/bank_previews.h"
#include "zk/bank_editor_storage/save_as.h"
#include "zk/bank_editor_storage/wav_folder_record.h"
#include "zk/bank_frontend/bank_editor_page.h"
#include "zk/bank_frontend/scheme_dialogs.h"
#include "zk/bank_frontend/user_bank_picker.h"
#include "zk/bank_frontend/user_wav_files_page.h"
#include "zk/bank_frontend_files/bank_files.h"
#include "zk/bank_library/bank_library.h"
#include "zk/bank_library/bank_names.h"
#include "zk/bank_preview/speech_bank_section.h"
#include "zk/banks_page/bank_editor_screen.h"
#include "zk/cue_audio_owner/desktop_audio.h"
#include "zk/cue_present/cue_present.h"
#include "zk/data_source/data_source_state.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_play/play_page.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/leave_page.h"
#include "zk/shell/shell_state.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_form/team_editor_page.h"
#include "zk/testkit/cue_writer.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/menu_bundle_writer.h"
#include "zk/testkit/wav_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

using shell::ShellPage;
using ui::Role;

// The preview of a Speech phrase plays on the speech channel, the host's channel 2.
static_assert(static_cast<int>(audio::AudioChannel::Speech) == 2);

using bank_frontend::kBankFilesButton;
using bank_frontend_files::kAssignAndReturn;
using bank_frontend_files::kSaveBankLibrary;

// The modern bank editor screen's controls.
constexpr std::string_view kSoundFolderField = "User sound folder (outside game data)";
constexpr std::string_view kSoundFileField = "User WAV filename relative to that folder";
constexpr std::string_view kReplacePhrase = "Replace phrase with user WAV";

struct BankEditorWalk {
  testkit::GameFolder game;
  testkit::GameFolder user;
  testkit::GameFolder sounds;
  std::vector<std::uint8_t> fixture_wav = testkit::write_tone_wav(1, 11'025, 2'205, 660.0, 0.4F);
  std::shared_ptr<audio::testing::FakeAudioOutput> output =
      std::make_shared<audio::testing::FakeAudioOutput>();
  cue_audio_owner::DesktopAudio* audio = nullptr;
  std::unique_ptr<shell::DesktopState> desktop;
  ui_testkit::UiHarness harness{nullptr, ui::Vec2{1280.0F, 800.0F}};

  BankEditorWalk() {
    game.add_required_files();
    game.add_file("frontend.exe", testkit::write_full_frontend_exe());
    const std::vector<testkit::CueContent> cues{{"Hello", "Hello.wav", "A greeting"},
                                                {"Oops", "Oops.wav", "When it goes wrong"}};
    game.add_file("Data/Wav/names.wdb", testkit::write_cue_list(cues));
    const auto tone = testkit::write_tone_wav(1, 11'025, 1'102, 440.0, 0.5F);
    game.add_file("Data/Wav/Speech/Hello.wav", tone);
    game.add_file("Data/Wav/Speech/Oops.wav", tone);
    sounds.add_file("yes.wav", fixture_wav);
    start_desktop();
  }
  ~BankEditorWalk() { harness.set_app(nullptr); }

  // A desktop over the game folder and the user folder, as the program starts, with the program's
  // audio over the fake output.
  void start_desktop() {
    harness.set_app(nullptr);
    desktop.reset();
    ::unsetenv(std::string(shell::kFirstPageVariable).c_str());
    shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
    discovery.user_folder = user.root();
    desktop = shell::DesktopState::new_desktop(game.root(), discovery);
    RootFrameParts parts;
    std::unique_ptr<FrontendAudio> program_audio = desktop_frontend_audio(output);
    audio = program_audio->desktop_audio();
    parts.audio = std::move(program_audio);
    install_frontend_root(*desktop, std::move(parts));
    harness.set_app(desktop.get());
  }

  // Frames until `done` holds. What it waits for is the work of real workers (the data job worker,
  // the audio host's output), so the wait is bounded in time and fails the test when `done` still
  // does not hold after it.
  template <class Done>
  bool until(Done done, std::string_view what) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) {
        ADD_FAILURE() << what << " has not come after 30 s; " << report() << nodes();
        return false;
      }
      harness.frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    harness.frames(2);
    return true;
  }
  [[nodiscard]] bool idle() const { return desktop->data().slot.empty(); }
  [[nodiscard]] const ui::AccessNode* button(std::string_view name) const {
    return harness.find_node(Role::Button, name);
  }
  [[nodiscard]] bool enabled(std::string_view name) const {
    const ui::AccessNode* found = button(name);
    return found != nullptr && !found->disabled;
  }
  [[nodiscard]] bool shows_label(std::string_view text) const {
    return harness.find_node(Role::Label, text) != nullptr;
  }
  [[nodiscard]] std::string report() const {
    return "page " + std::to_string(static_cast<int>(desktop->page())) + "/" +
           std::to_string(desktop->shell().sub_page) + ", data: " + desktop->data().status_line() +
           ", page status: " + desktop->page_fields().status_line;
  }
  // Every node of the last frame, for a failure's message.
  [[nodiscard]] std::string nodes() const {
    std::string names;
    for (const auto& [id, node] : harness.tree().nodes)
      names += " | " + std::string(ui::role_name(node.role)) + ":" + ui_testkit::node_name(node) + "=" +
               node.value.value_or("");
    return names;
  }
  // A control activated as a player's click or key activates it, then two frames for what it does.
  void activate(Role role, std::string_view name) {
    ASSERT_TRUE(harness.act_on_node(role, name, ui::kActionClick)) << name << "; " << report();
    harness.frames(2);
  }
  // The text field named `caption`: by its own label, or by the caption label that labels it.
  [[nodiscard]] const ui::AccessNode* field(std::string_view caption, ui::WidgetId* found = nullptr) const {
    const std::optional<ui::WidgetId> label = harness.find_node_id(Role::Label, caption);
    for (const auto& [id, node] : harness.tree().nodes) {
      if (node.role != Role::TextInput) continue;
      if (node.label == std::string(caption) ||
          (label && std::ranges::find(node.labelled_by, *label) != node.labelled_by.end())) {
        if (found != nullptr) *found = id;
        return &node;
      }
    }
    return nullptr;
  }
  // The text field's text replaced as a person types over it: the field focused, all selected, typed.
  void type_into(std::string_view caption, const std::string& text) {
    ui::WidgetId id{};
    ASSERT_NE(field(caption, &id), nullptr) << caption << nodes();
    harness.push(ui::InputEvent::accessibility_action(id, ui::kActionFocus));
    harness.frame();
    harness.key(ui::Key::A, ui::Modifiers{.ctrl = true});
    harness.frame();
    harness.push(ui::InputEvent::text_event(text));
    harness.frames(2);
    const ui::AccessNode* typed = field(caption);
    ASSERT_NE(typed, nullptr) << caption;
    ASSERT_EQ(typed->value, text) << caption;
  }
  // A row of a drop-down chosen: the drop-down opened, then its row.
  void choose(std::string_view dropdown, std::string_view row) {
    activate(Role::ComboBox, dropdown);
    activate(Role::ListBoxOption, row);
  }
  [[nodiscard]] bool speech_voice() const {
    return std::ranges::any_of(std::as_const(audio->host()).voices(), [](const audio::AudioVoice& voice) {
      return voice.channel == audio::AudioChannel::Speech;
    });
  }

  // From the Title through the controls choice to the hub, once the game data and its front-end
  // import are open; then the classic choice, whose Home page is the original-style one.
  void walk_to_classic_home() {
    until([&] { return desktop->asset_store() != nullptr && idle(); }, "the game data");
    ASSERT_NE(desktop->asset_store(), nullptr) << desktop->data_status();
    until([&] { return harness.find_node(Role::Button, "Press any button") != nullptr; }, "the Title");
    harness.key(ui::Key::Enter);
    harness.frames(3);
    if (menu::menu_top(desktop->menu()) == menu::MenuScreen::ControlsChoice) {
      harness.key(ui::Key::Enter);
      harness.frames(3);
    }
    ASSERT_EQ(menu::menu_top(desktop->menu()), menu::MenuScreen::Home);
    desktop->set_modern_menu(false);
    // The front-end import that the home page starts gives the classic pages their artwork.
    until([&] { return idle() && !desktop->data().artwork().menu_textures.empty() && button("Library"); },
          "the classic Home page with its artwork");
    ASSERT_EQ(desktop->page(), ShellPage::Home);
  }
  // From the Title through the controls choice to the modern hub, its Play card (the battle's Play
  // screen over the shell's Setup) and the Play screen's "Team editor" button, by keys: the Setup
  // team editor on the user's library, with the first library team chosen in "Team to edit".
  void walk_to_modern_team_editor() {
    until([&] { return desktop->asset_store() != nullptr && idle(); }, "the game data");
    ASSERT_NE(desktop->asset_store(), nullptr) << desktop->data_status();
    desktop->set_modern_menu(true);
    until([&] { return harness.find_node(Role::Button, "Press any button") != nullptr; }, "the Title");
    for (int i = 0; i < 4 && menu::menu_top(desktop->menu()) != menu::MenuScreen::Home; ++i) {
      harness.key(ui::Key::Enter);
      harness.frames(3);
    }
    ASSERT_EQ(menu::menu_top(desktop->menu()), menu::MenuScreen::Home);
    const ui::WidgetId play = ui::widget_id_from_key_pair("menu-hub-card", "Play");
    for (int i = 0; i < 8 && desktop->menu().ui.focus.focused != play; ++i) {
      harness.key(ui::Key::ArrowLeft);
      harness.frames(2);
    }
    ASSERT_EQ(desktop->menu().ui.focus.focused, play);
    harness.key(ui::Key::Enter);
    until([&] { return idle() && menu::menu_top(desktop->menu()) == menu::MenuScreen::Play; },
          "the Play screen");
    ASSERT_EQ(desktop->page(), ShellPage::Setup) << report();
    const ui::WidgetId editor = ui::widget_id_from_key(menu_play::kTeamEditorKey);
    for (int i = 0; i < 12 && desktop->menu().ui.focus.focused != editor; ++i) {
      harness.key(ui::Key::ArrowUp);
      harness.frames(2);
    }
    ASSERT_EQ(desktop->menu().ui.focus.focused, editor);
    harness.key(ui::Key::Enter);
    until(
        [&] {
          return idle() && desktop->team_editor().library_loaded &&
                 harness.find_node(Role::ComboBox, team_form::kTeamToEditLabel) != nullptr;
        },
        "the modern team editor's library");
    ASSERT_EQ(desktop->page(), ShellPage::SetupEditor) << report();
    ASSERT_EQ(desktop->shell().sub_page, 0) << report();
    activate(Role::ComboBox, team_form::kTeamToEditLabel);
    const ui::AccessNode* first = nullptr;
    for (const auto& [id, node] : harness.tree().nodes)
      if (node.role == Role::ListBoxOption && node.label && node.label->starts_with("Player 1"))
        first = &node;
    ASSERT_NE(first, nullptr) << nodes();
    const std::string row = *first->label;
    activate(Role::ListBoxOption, row);
    until([&] { return idle() && desktop->team_editor().field_draft.has_value(); },
          "the chosen team's fields");
    ASSERT_EQ(desktop->team_editor().field_draft->name, "Player 1");
  }
  // The modern team editor's "Open sound banks": the modern bank editor screen on the Setup's bank
  // sub-page, drawn by the shell's page dispatch, once the saved library has answered.
  void open_modern_bank_editor() {
    until([&] { return idle() && enabled("Open sound banks"); }, "the team editor's speech bank section");
    activate(Role::Button, "Open sound banks");
    ASSERT_EQ(desktop->page(), ShellPage::SetupEditor) << report();
    ASSERT_EQ(desktop->shell().sub_page, data_source::kSubPageSoundBanks) << report();
    until([&] { return idle() && button(kSaveBankLibrary) != nullptr; },
          "the modern bank editor's saved library");
    ASSERT_EQ(button(kBankFilesButton), nullptr) << "the modern screen, not the original-style window";
  }
  // Home, Library, and one of its sections.
  void open_library_section(std::string_view section) {
    activate(Role::Button, "Library");
    ASSERT_EQ(desktop->page(), ShellPage::Library) << report();
    activate(Role::Button, section);
    ASSERT_EQ(desktop->page(), ShellPage::LibraryEditor) << report();
  }
  // The bank editor window once the saved library's load, which its first frame starts, has answered.
  void until_bank_editor_idle() {
    until([&] { return idle() && button(kBankFilesButton) != nullptr; },
          "the bank editor window's saved library");
  }
  // The bank library window opened from the page's bank library button.
  void open_bank_files() {
    activate(Role::Button, kBankFilesButton);
    ASSERT_NE(button(bank_frontend_files::kReturnToSoundConfiguration), nullptr) << nodes();
  }
  void close_bank_files() {
    activate(Role::Button, bank_frontend_files::kReturnToSoundConfiguration);
    ASSERT_EQ(button(bank_frontend_files::kReturnToSoundConfiguration), nullptr);
  }
  // The bank picker's anchor shows the chosen bank's name.
  [[nodiscard]] std::string picked_bank() const {
    const ui::AccessNode* picker = harness.find_node(Role::ComboBox, bank_frontend::kUserBankPickerLabel);
    return picker != nullptr ? picker->description.value_or("") : "no picker";
  }
  // "Assign saved bank and return to team": the bank editor returns to the team editor on `page`,
  // whose team takes `token`, and the matches' cue audio prepares that bank's phrase from the user's
  // WAV.
  void assign_and_return(ShellPage page, const std::string& token) {
    activate(Role::Button, kAssignAndReturn);
    EXPECT_EQ(desktop->page(), page) << report();
    EXPECT_EQ(desktop->shell().sub_page, 0) << report();
    const team_editor_storage::TeamEditorState& team = desktop->team_editor();
    ASSERT_TRUE(team.field_draft.has_value());
    EXPECT_EQ(team.field_draft->speech_bank, token);
    EXPECT_EQ(desktop->team_editor().team_status, shell::kBankAssigned);
    const std::shared_ptr<const cue_present::UserBankLibrary> banks = audio->desk().banks;
    ASSERT_NE(banks, nullptr);
    auto source = banks->prepare_cue_source(*desktop->asset_store(), cue_present::CueCategory::Speech,
                                            team.field_draft->speech_bank, "Hello.wav");
    ASSERT_TRUE(source.has_value()) << source.error();
    ASSERT_TRUE(source->has_value());
    EXPECT_EQ((*source)->length, fixture_wav.size());
  }
  [[nodiscard]] bank_library::BankLibrary banks_on_disk() const {
    std::ifstream file(user.path("sound-banks-v1.zklib"), std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    auto decoded = bank_codec::decode_bank_library(bytes);
    EXPECT_TRUE(decoded.has_value()) << decoded.error();
    return decoded ? *decoded : bank_library::BankLibrary{};
  }
};

TEST(BankEditorWalk, AUserBankMadeFromTheCatalogueSpeaksWithTheUsersWavForATeamAfterARestart) {
  BankEditorWalk w;
  w.walk_to_classic_home();
  if (::testing::Test::HasFatalFailure()) return;
  w.open_library_section("Sound banks");
  if (::testing::Test::HasFatalFailure()) return;
  EXPECT_EQ(w.desktop->shell().sub_page, data_source::kSubPageSoundBanks);
  w.until_bank_editor_idle();
  // The classic sound bank page is the original-style window over the menu backdrop.
  EXPECT_TRUE(w.shows_label(bank_frontend::kBankPanelCaption)) << w.nodes();
  EXPECT_EQ(w.picked_bank(), bank_frontend::kChooseAUserBank);
  // Without a file the empty library is the saved one: nothing to make a bank from yet.
  w.open_bank_files();
  if (::testing::Test::HasFatalFailure()) return;
  EXPECT_TRUE(w.shows_label(bank_frontend_files::kSavedLibraryUnchanged));
  EXPECT_FALSE(w.enabled(bank_frontend_files::kSaveBankAs));
  EXPECT_EQ(w.button(kAssignAndReturn), nullptr) << "not opened from the team editor";

  // The bank library window loads the speech cue catalogue on the data worker.
  w.activate(Role::Button, bank_frontend_files::kLoadSpeechCatalogue);
  w.until([&] { return w.idle() && w.enabled(bank_frontend_files::kSaveBankAs); },
          "the speech cue catalogue");
  EXPECT_EQ(w.desktop->data().status_line(), "Speech cue catalogue loaded.");

  // "Save bank as…" with no bank chosen makes one from the catalogue in the new scheme dialog; it
  // is chosen on its first phrase.
  w.activate(Role::Button, bank_frontend_files::kSaveBankAs);
  EXPECT_EQ(w.button(bank_frontend_files::kReturnToSoundConfiguration), nullptr) << "the window gave way";
  w.type_into(bank_frontend::kNewSchemeNameDescription, "My voices");
  if (::testing::Test::HasFatalFailure()) return;
  w.activate(Role::Button, bank_frontend::kCreateScheme);
  EXPECT_EQ(w.button(bank_frontend::kCreateScheme), nullptr) << "the dialog closed";
  EXPECT_EQ(w.picked_bank(), "My voices");
  {
    const ui::AccessNode* hello = w.harness.find_node(Role::ListBoxOption, "Hello");
    ASSERT_NE(hello, nullptr) << w.nodes();
    EXPECT_EQ(hello->selected, true);
  }
  EXPECT_TRUE(w.shows_label(bank_editor_storage::kUserSchemeCreated));

  // "Set…" opens the user WAV files page: the user's sound folder, outside the game data, is
  // inspected on the worker, listed and remembered.
  w.activate(Role::Button, "Set\u2026");
  EXPECT_FALSE(w.enabled(bank_frontend::kOpenSelectedWav)) << "no folder inspected yet";
  w.type_into(bank_frontend::kUserSoundFolderLabel, w.sounds.root());
  if (::testing::Test::HasFatalFailure()) return;
  w.activate(Role::Button, bank_frontend::kInspectUserSoundFolder);
  w.until([&] { return w.idle() && w.harness.find_node(Role::ListBoxOption, "yes.wav") != nullptr; },
          "the user sound folder's inspection");
  {
    std::ifstream record(w.user.path(std::string(bank_editor_storage::kWavFolderRecordName)),
                         std::ios::binary);
    const std::string folder{std::istreambuf_iterator<char>(record), std::istreambuf_iterator<char>()};
    EXPECT_EQ(folder, std::filesystem::canonical(w.sounds.root()).string());
  }

  // Its WAV, picked in the list and read on the worker, replaces the first phrase's sound.
  w.activate(Role::ListBoxOption, "yes.wav");
  ASSERT_NE(w.field(bank_frontend::kUserWavFileLabel), nullptr) << w.nodes();
  EXPECT_EQ(w.field(bank_frontend::kUserWavFileLabel)->value, "yes.wav");
  w.activate(Role::Button, bank_frontend::kOpenSelectedWav);
  w.until(
      [&] {
        return w.idle() && w.shows_label(
                               "User sound retained: 11025 Hz, 1 channels, 2205 frames. Save the bank "
                               "to commit it.");
      },
      "the user WAV's import");
  EXPECT_EQ(w.button(bank_frontend::kOpenSelectedWav), nullptr) << "the page closed";

  // Play previews the phrase: the user's sound on the speech channel of the output.
  w.until([&] { return w.audio->host().output_state() == audio::AudioOutputState::Ready; },
          "the audio output");
  w.activate(Role::Button, "Play");
  w.until([&] { return w.idle() && w.speech_voice(); }, "the phrase preview's voice on the speech channel");
  EXPECT_TRUE(w.shows_label(bank_editor::kPreviewPlaying));
  {
    const std::vector<float> buffer = w.output->pull(1'024);
    EXPECT_TRUE(std::ranges::any_of(buffer, [](float sample) { return sample != 0.0F; }))
        << "the output renders the previewed sound";
  }
  w.activate(Role::Button, "Stop");
  EXPECT_FALSE(w.speech_voice());
  EXPECT_TRUE(w.shows_label(bank_editor::kPreviewStopped));

  // The bank library window saves atomically on the worker into the user folder: the bank with the
  // user's bytes.
  w.open_bank_files();
  if (::testing::Test::HasFatalFailure()) return;
  EXPECT_TRUE(w.shows_label(bank_frontend_files::kUnsavedBankChanges));
  w.activate(Role::Button, kSaveBankLibrary);
  w.until([&] { return w.idle() && w.shows_label(bank_frontend_files::kSavedLibraryUnchanged); },
          "the bank library's save");
  {
    const bank_library::BankLibrary disk = w.banks_on_disk();
    ASSERT_EQ(disk.banks.size(), 1U);
    const bank_library::SoundBank& saved = disk.banks[0];
    EXPECT_EQ(saved.name, "My voices");
    ASSERT_FALSE(saved.phrases.empty());
    const auto sound = saved.sources.find(bank_library::phrase_sound_key(saved.phrases[0]));
    ASSERT_NE(sound, saved.sources.end());
    const auto* user_audio = std::get_if<bank_library::UserAudio>(&sound->second);
    ASSERT_NE(user_audio, nullptr);
    EXPECT_EQ(*user_audio->bytes, w.fixture_wav);
  }
  w.close_bank_files();
  if (::testing::Test::HasFatalFailure()) return;
  const std::string token = bank_library::user_bank_token(w.banks_on_disk().banks[0].identity);

  // A new run on the same user folder: Library, Teams, the first team's speech bank window.
  w.start_desktop();
  w.walk_to_classic_home();
  if (::testing::Test::HasFatalFailure()) return;
  w.open_library_section("Teams");
  if (::testing::Test::HasFatalFailure()) return;
  // The user folder's starter teams are read on the worker; the first opens in the team details.
  w.until(
      [&] {
        return w.idle() && w.desktop->team_editor().field_draft.has_value() && w.button("Choose speech bank");
      },
      "the team library's first team in its details");
  EXPECT_EQ(w.desktop->team_editor().field_draft->name, "Player 1");
  EXPECT_EQ(w.desktop->team_editor().field_draft->speech_bank, "Default");
  w.activate(Role::Button, "Choose speech bank");
  w.until([&] { return w.idle() && w.enabled("Open sound banks"); }, "the speech bank window");

  // "Open sound banks" leaves for the bank editor window with the team editor kept to return to; the
  // saved library read again holds the bank, which the bank picker chooses.
  w.activate(Role::Button, "Open sound banks");
  ASSERT_EQ(w.desktop->page(), ShellPage::LibraryEditor) << w.report();
  ASSERT_EQ(w.desktop->shell().sub_page, data_source::kSubPageSoundBanks) << w.report();
  w.until_bank_editor_idle();
  w.activate(Role::ComboBox, bank_frontend::kUserBankPickerLabel);
  w.until([&] { return w.idle() && w.harness.find_node(Role::ListBoxOption, "My voices") != nullptr; },
          "the saved bank in the bank picker");
  w.activate(Role::ListBoxOption, "My voices");
  EXPECT_EQ(w.picked_bank(), "My voices");
  // The list stays open for another choice; the pointer on the anchor closes it.
  ASSERT_TRUE(w.harness.click_node(Role::ComboBox, bank_frontend::kUserBankPickerLabel));
  w.harness.frames(2);
  EXPECT_EQ(w.harness.find_node(Role::ListBoxOption, "My voices"), nullptr) << "the list closed";
  EXPECT_EQ(w.picked_bank(), "My voices");

  // Handed back from the bank library window: the bank editor returns to the team editor, whose
  // team takes the bank's token.
  w.open_bank_files();
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(w.enabled(kAssignAndReturn)) << "opened from the team editor" << w.nodes();
  w.assign_and_return(ShellPage::LibraryEditor, token);
  // The speech bank window that led to the bank editor has done its work: the team shows its bank.
  w.harness.frames(2);
  EXPECT_FALSE(w.desktop->team_editor().options_open);
  EXPECT_EQ(w.button("Open sound banks"), nullptr) << "the speech bank window closed";
}

// The same road in the modern front end, whose way to the bank editor is the team editor that the
// Play screen opens: there "Open sound banks" shows the modern bank editor screen. Its speech cue
// browser loads the catalogue, "My voices" is made from it, the user sound folder is inspected, its
// WAV replaces the first phrase and is previewed on the speech channel, and the library is saved. A
// new desktop on the same user folder chooses the bank in the screen and hands it to the team with
// "Assign saved bank and return to team"; the matches' cue audio resolves the phrase to the WAV.
TEST(BankEditorWalk, TheModernBankEditorScreenMakesTheBankAndHandsItToTheTeamAfterARestart) {
  BankEditorWalk w;
  w.walk_to_modern_team_editor();
  if (::testing::Test::HasFatalFailure()) return;
  w.open_modern_bank_editor();
  if (::testing::Test::HasFatalFailure()) return;
  // Without a file the empty library is the saved one: nothing to create a bank from yet.
  EXPECT_FALSE(w.enabled("Create user bank from catalogue"));
  EXPECT_TRUE(w.shows_label("Saved bank library unchanged"));

  // The catalogue browser above the editor loads the speech cue catalogue on the data worker.
  w.activate(Role::Button, "Load speech cue catalogue");
  w.until([&] { return w.idle() && w.enabled("Create user bank from catalogue"); },
          "the speech cue catalogue");
  EXPECT_EQ(w.desktop->data().status_line(), "Speech cue catalogue loaded.");
  EXPECT_TRUE(w.shows_label(bank_preview::kSectionScope));

  // The offered name makes "My voices" from the catalogue, selected on its first phrase.
  ASSERT_NE(w.field("User bank name (1\u201332 ASCII bytes)"), nullptr) << w.nodes();
  EXPECT_EQ(w.field("User bank name (1\u201332 ASCII bytes)")->value, "My voices");
  w.activate(Role::Button, "Create user bank from catalogue");
  ASSERT_NE(w.harness.find_node(Role::ComboBox, "User bank to edit"), nullptr);
  EXPECT_EQ(w.harness.find_node(Role::ComboBox, "User bank to edit")->value, "My voices");
  ASSERT_NE(w.harness.find_node(Role::ComboBox, "Phrase or effect"), nullptr);
  EXPECT_EQ(w.harness.find_node(Role::ComboBox, "Phrase or effect")->value, "Hello");
  EXPECT_TRUE(w.shows_label("Unsaved bank changes"));
  EXPECT_FALSE(w.enabled(kReplacePhrase)) << "no folder inspected yet";

  // The user's sound folder, outside the game data, is inspected on the worker and remembered.
  w.type_into(kSoundFolderField, w.sounds.root());
  if (::testing::Test::HasFatalFailure()) return;
  w.activate(Role::Button, "Inspect user sound folder");
  w.until([&] { return w.idle() && w.enabled(kReplacePhrase); }, "the user sound folder's inspection");
  {
    std::ifstream record(w.user.path(std::string(bank_editor_storage::kWavFolderRecordName)),
                         std::ios::binary);
    const std::string folder{std::istreambuf_iterator<char>(record), std::istreambuf_iterator<char>()};
    EXPECT_EQ(folder, std::filesystem::canonical(w.sounds.root()).string());
  }

  // Its WAV, read on the worker, replaces the first phrase's sound.
  w.type_into(kSoundFileField, "yes.wav");
  if (::testing::Test::HasFatalFailure()) return;
  w.activate(Role::Button, kReplacePhrase);
  w.until(
      [&] {
        return w.idle() && w.shows_label(
                               "User sound retained: 11025 Hz, 1 channels, 2205 frames. Save the bank "
                               "to commit it.");
      },
      "the user WAV's import");

  // The phrase's preview plays the user's sound on the speech channel of the output.
  w.until([&] { return w.audio->host().output_state() == audio::AudioOutputState::Ready; },
          "the audio output");
  w.activate(Role::Button, "Preview edited sound");
  w.until([&] { return w.idle() && w.speech_voice(); }, "the phrase preview's voice on the speech channel");
  EXPECT_TRUE(w.shows_label(bank_editor::kPreviewPlaying));
  {
    const std::vector<float> buffer = w.output->pull(1'024);
    EXPECT_TRUE(std::ranges::any_of(buffer, [](float sample) { return sample != 0.0F; }))
        << "the output renders the previewed sound";
  }
  w.activate(Role::Button, "Stop user bank preview");
  EXPECT_FALSE(w.speech_voice());
  EXPECT_TRUE(w.shows_label(bank_editor::kPreviewStopped));

  // Saved atomically on the worker into the user folder: the bank with the user's bytes.
  w.activate(Role::Button, kSaveBankLibrary);
  w.until([&] { return w.idle() && w.shows_label("Saved bank library unchanged"); },
          "the bank library's save");
  {
    const bank_library::BankLibrary disk = w.banks_on_disk();
    ASSERT_EQ(disk.banks.size(), 1U);
    EXPECT_EQ(disk.banks[0].name, "My voices");
    ASSERT_FALSE(disk.banks[0].phrases.empty());
    const auto sound = disk.banks[0].sources.find(bank_library::phrase_sound_key(disk.banks[0].phrases[0]));
    ASSERT_NE(sound, disk.banks[0].sources.end());
    const auto* user_audio = std::get_if<bank_library::UserAudio>(&sound->second);
    ASSERT_NE(user_audio, nullptr);
    EXPECT_EQ(*user_audio->bytes, w.fixture_wav);
  }
  const std::string token = bank_library::user_bank_token(w.banks_on_disk().banks[0].identity);

  // A new run on the same user folder: the team editor again, the saved library read again holds
  // the bank, which the screen's drop-down chooses.
  w.start_desktop();
  w.walk_to_modern_team_editor();
  if (::testing::Test::HasFatalFailure()) return;
  w.open_modern_bank_editor();
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_NE(w.button(kAssignAndReturn), nullptr) << "opened from the team editor";
  w.choose("User bank to edit", "My voices");
  if (::testing::Test::HasFatalFailure()) return;
  EXPECT_EQ(w.harness.find_node(Role::ComboBox, "User bank to edit")->value, "My voices");

  // Handed back: the bank editor returns to the team editor, whose team takes the bank's token.
  w.assign_and_return(ShellPage::SetupEditor, token);
}

// A saved bank handed to the team while another bank is not yet saved: "Assign saved bank and return
// to team" asks first, and "Save banks and return" writes the library and then goes back to the team
// editor, whose team takes the bank.
// Before the speech cue catalogue is loaded, the modern screen says why "Create user bank from
// catalogue" waits; "Enable or retry bank audio" ends in the audio's own sentence on the screen.
TEST(BankEditorWalk, TheModernScreenSaysWhyCreatingWaitsAndWhatTheAudioRetryDid) {
  BankEditorWalk w;
  w.walk_to_modern_team_editor();
  if (::testing::Test::HasFatalFailure()) return;
  w.open_modern_bank_editor();
  if (::testing::Test::HasFatalFailure()) return;
  EXPECT_FALSE(w.enabled("Create user bank from catalogue"));
  EXPECT_TRUE(w.shows_label(banks_page::kCreateNeedsCatalogue)) << w.nodes();
  w.until([&] { return !w.audio->host().pending(); }, "the audio output's first opening");
  w.desktop->show_audio_status(std::string());
  w.activate(Role::Button, "Enable or retry bank audio");
  w.until([&] { return w.shows_label("Audio output ready."); }, "the audio retry's sentence on the screen");
}

TEST(BankEditorWalk, SavingFromTheUnsavedQuestionWritesTheBanksAndReturnsToTheTeam) {
  BankEditorWalk w;
  w.walk_to_modern_team_editor();
  if (::testing::Test::HasFatalFailure()) return;
  w.open_modern_bank_editor();
  if (::testing::Test::HasFatalFailure()) return;
  w.activate(Role::Button, "Load speech cue catalogue");
  w.until([&] { return w.idle() && w.enabled("Create user bank from catalogue"); },
          "the speech cue catalogue");
  w.activate(Role::Button, "Create user bank from catalogue");
  w.activate(Role::Button, kSaveBankLibrary);
  w.until([&] { return w.idle() && w.shows_label("Saved bank library unchanged"); }, "the first save");
  // A second bank, not saved.
  w.type_into("User bank name (1\u201332 ASCII bytes)", "More voices");
  if (::testing::Test::HasFatalFailure()) return;
  w.activate(Role::Button, "Create user bank from catalogue");
  EXPECT_TRUE(w.shows_label("Unsaved bank changes"));
  w.choose("User bank to edit", "My voices");
  if (::testing::Test::HasFatalFailure()) return;

  w.activate(Role::Button, kAssignAndReturn);
  ASSERT_EQ(w.desktop->shell().sub_page, data_source::kSubPageSoundBanks) << "the question keeps the page";
  ASSERT_NE(w.button(bank_editor::kSaveAndReturn), nullptr) << w.nodes();
  w.activate(Role::Button, bank_editor::kSaveAndReturn);
  w.until([&] { return w.idle() && w.desktop->shell().sub_page == 0; },
          "the save and the return to the team");
  EXPECT_EQ(w.desktop->page(), ShellPage::SetupEditor) << w.report();
  const bank_library::BankLibrary disk = w.banks_on_disk();
  ASSERT_EQ(disk.banks.size(), 2U);
  const team_editor_storage::TeamEditorState& team = w.desktop->team_editor();
  ASSERT_TRUE(team.field_draft.has_value());
  const auto mine = std::ranges::find(disk.banks, std::string("My voices"), &bank_library::SoundBank::name);
  ASSERT_NE(mine, disk.banks.end());
  EXPECT_EQ(team.field_draft->speech_bank, bank_library::user_bank_token(mine->identity));
}

// The modern bank editor's whole life, in order, from the title through the team editor that Play
// opens: bad bank names refused with their sentences (a name too long is refused, never cut),
// "My voices" made from the catalogue and saved, another bank copied under that name (the Replace
// question is asked: "Keep existing bank" keeps it, "Replace named bank" copies), an unsaved bank
// left by Back (asked: "Continue bank editing" stays, "Discard bank changes and return" goes back to
// the team editor with the file unchanged); after a restart the bank is chosen by name and handed
// to the team.
TEST(BankEditorWalk, TheModernBankEditorsWholeLifeFromTheTitleToTheTeamAfterARestart) {
  BankEditorWalk w;
  w.walk_to_modern_team_editor();
  if (::testing::Test::HasFatalFailure()) return;
  w.open_modern_bank_editor();
  if (::testing::Test::HasFatalFailure()) return;
  w.activate(Role::Button, "Load speech cue catalogue");
  w.until([&] { return w.idle() && w.enabled("Create user bank from catalogue"); },
          "the speech cue catalogue");
  const std::string name_field = "User bank name (1\u201332 ASCII bytes)";
  // The bank the screen edits, as its drop-down names it.
  const auto editing = [&w] {
    const ui::AccessNode* chosen = w.harness.find_node(Role::ComboBox, "User bank to edit");
    return chosen != nullptr ? chosen->value.value_or("") : std::string();
  };
  const auto back = [&w] {
    w.harness.key(ui::Key::Escape);
    w.harness.frames(2);
  };

  struct BadName {
    std::string typed;
    std::string_view sentence;
  };
  const std::vector<BadName> bad_names{
      {std::string(33, 'x'), bank_library::kBankNameBytes},
      {"Default", bank_library::kDefaultBankNameReserved},
  };
  const std::string none = editing();
  for (const BadName& bad : bad_names) {
    w.type_into(name_field, bad.typed);
    if (::testing::Test::HasFatalFailure()) return;
    w.activate(Role::Button, "Create user bank from catalogue");
    EXPECT_EQ(editing(), none) << bad.typed;
    EXPECT_TRUE(w.shows_label(bad.sentence)) << bad.typed << w.nodes();
  }

  // Made and saved under a new name.
  w.type_into(name_field, "My voices");
  if (::testing::Test::HasFatalFailure()) return;
  w.activate(Role::Button, "Create user bank from catalogue");
  ASSERT_EQ(editing(), "My voices") << w.report();
  w.activate(Role::Button, kSaveBankLibrary);
  w.until([&] { return w.idle() && w.shows_label("Saved bank library unchanged"); }, "the first save");
  ASSERT_EQ(w.banks_on_disk().banks.size(), 1U);

  // Another bank copied under the taken name: asked; kept, then replaced.
  w.type_into(name_field, "Your voices");
  if (::testing::Test::HasFatalFailure()) return;
  w.activate(Role::Button, "Create user bank from catalogue");
  ASSERT_EQ(editing(), "Your voices") << w.report();
  w.type_into(name_field, "My voices");
  if (::testing::Test::HasFatalFailure()) return;
  w.activate(Role::Button, "Copy as entered bank name");
  ASSERT_NE(w.button(bank_editor::kKeepExistingBank), nullptr) << w.nodes();
  w.activate(Role::Button, bank_editor::kKeepExistingBank);
  EXPECT_EQ(w.button(bank_editor::kReplaceNamedBank), nullptr);
  EXPECT_EQ(editing(), "Your voices");
  w.activate(Role::Button, "Copy as entered bank name");
  ASSERT_NE(w.button(bank_editor::kReplaceNamedBank), nullptr) << w.nodes();
  w.activate(Role::Button, bank_editor::kReplaceNamedBank);
  EXPECT_EQ(w.button(bank_editor::kReplaceNamedBank), nullptr);
  EXPECT_TRUE(w.shows_label(bank_editor::kBankReplaced)) << w.nodes();
  EXPECT_EQ(w.banks_on_disk().banks.size(), 1U) << "nothing is written before Save";

  // Left by Back with the unsaved banks: asked; "Continue bank editing" stays, "Discard bank
  // changes and return" goes back to the team editor and the file keeps the one saved bank.
  back();
  ASSERT_NE(w.button(bank_editor::kContinueEditing), nullptr) << w.nodes();
  w.activate(Role::Button, bank_editor::kContinueEditing);
  EXPECT_EQ(w.desktop->shell().sub_page, data_source::kSubPageSoundBanks) << w.report();
  back();
  ASSERT_NE(w.button(bank_editor::kDiscardAndReturn), nullptr) << w.nodes();
  w.activate(Role::Button, bank_editor::kDiscardAndReturn);
  w.until([&] { return w.idle() && w.desktop->shell().sub_page == 0; }, "the return to the team editor");
  EXPECT_EQ(w.desktop->page(), ShellPage::SetupEditor) << w.report();
  const bank_library::BankLibrary disk = w.banks_on_disk();
  ASSERT_EQ(disk.banks.size(), 1U);
  EXPECT_EQ(disk.banks[0].name, "My voices");
  const std::string token = bank_library::user_bank_token(disk.banks[0].identity);

  // A restart: the saved bank chosen by name and handed to the team.
  w.start_desktop();
  w.walk_to_modern_team_editor();
  if (::testing::Test::HasFatalFailure()) return;
  w.open_modern_bank_editor();
  if (::testing::Test::HasFatalFailure()) return;
  w.choose("User bank to edit", "My voices");
  if (::testing::Test::HasFatalFailure()) return;
  w.activate(Role::Button, kAssignAndReturn);
  EXPECT_EQ(w.desktop->shell().sub_page, 0) << w.report();
  ASSERT_TRUE(w.desktop->team_editor().field_draft.has_value());
  EXPECT_EQ(w.desktop->team_editor().field_draft->speech_bank, token);
}

}  // namespace
}  // namespace zk::frontend_root
