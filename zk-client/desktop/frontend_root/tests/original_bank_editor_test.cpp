// The original-style bank editor through the root frame, with the menu backdrop imported: the
// library's sound bank page is the bank editor window with the tool's built-in layout, its bank
// library button opens the bank files window, and Escape closes that window, one dialog per press,
// before a further press leaves the page. And a walk from the title over the fixture game folder and
// a fresh user folder: the classic team editor's speech bank window opens the sound bank page, whose
// bank files window loads the speech cue catalogue named in its field, a new scheme is created from
// it, its sample takes a WAV of an inspected user sound folder and a description from the metadata
// dialog, the library is saved into the user's folder, and "Assign saved bank and return to team"
// goes back to the team editor, whose draft and then saved team record hold the bank's token; the walk
// goes once by pointer and once by keys only.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "folder_panel_arrangement.h"
#include "hotseat_fixture.h"
#include "result_handlers.h"
#include "shell_arrangement.h"
#include "zk/app/app_types.h"
#include "zk/bank_codec/bank_library_file.h"
#include "zk/bank_editor_storage/bank_editing_state.h"
#include "zk/bank_editor_storage/save_as.h"
#include "zk/bank_library/bank_library.h"
#include "zk/bank_library/bank_names.h"
#include "zk/desktop_match/desktop_match.h"
#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/menu_workshop_screen/workshop_screen.h"
#include "zk/runtime/match_runtime.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_form/team_fields_form.h"
#include "zk/team_form/team_speech_bank_chooser.h"
#include "zk/team_frontend/team_library_page.h"
#include "zk/team_library/team_fields.h"
#include "zk/team_library/team_library.h"
#include "zk/team_setup_desk/modern_teams.h"
#include "zk/testkit/cue_writer.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/riff_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/texture.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

using shell::ShellPage;
using ui::Role;

// The team's token of a user bank written out here, not through the library's own helper: "ZKB-" and
// the identity as 16 upper-case hex digits.
std::string user_bank_token_text(std::uint64_t identity) {
  std::string text = "ZKB-";
  for (int shift = 60; shift >= 0; shift -= 4) text += "0123456789ABCDEF"[(identity >> shift) & 0xFU];
  return text;
}

struct OriginalBankRig {
  std::unique_ptr<shell::DesktopState> desktop =
      shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  ui_testkit::UiHarness harness{nullptr, ui::Vec2{1024.0F, 768.0F}};

  OriginalBankRig() {
    auto root = std::make_unique<OriginalRootFrame>(RootFrameParts{});
    root->import_frontend_bitmap(
        dialog_geometry::kBackdropBitmapId,
        ui::load_ui_texture(harness.context(), "bitmap-227",
                            ui::color_image_new({4, 4}, std::vector<ui::Color32>(16, ui::Color32::rgba(0, 0, 0, 255))),
                            ui::TextureOptions{}));
    desktop->set_frontend_root(std::move(root));
    desktop->set_modern_menu(false);
    harness.set_app(desktop.get());
  }
  ~OriginalBankRig() { harness.set_app(nullptr); }
  [[nodiscard]] const ui::AccessNode* button(std::string_view name) const {
    return harness.find_node(Role::Button, name);
  }
};

TEST(OriginalBankEditor, TheLibrarysSoundBankPageIsTheBankEditorWindowAndEscapeClosesOneDialogAtATime) {
  OriginalBankRig rig;
  ASSERT_TRUE(rig.desktop->open_home_destination_page(shell::kHomeLibrary));
  ASSERT_TRUE(rig.desktop->open_editor_page(app::EditorKind::SoundBanks));
  rig.harness.frames(3);
  ASSERT_EQ(rig.desktop->page(), ShellPage::LibraryEditor);
  EXPECT_NE(rig.harness.find_node(Role::Label, "Sound banks"), nullptr);
  EXPECT_NE(rig.harness.find_node(Role::Label, "Sound Configuration"), nullptr) << "the built-in layout";
  for (const char* name : {"Play", "Stop", "Set\u2026", "Restore", "Delete\u2026"}) {
    const ui::AccessNode* node = rig.button(name);
    ASSERT_NE(node, nullptr) << name;
    EXPECT_TRUE(node->disabled) << name << " without a user bank";
  }
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Bank library, metadata and sound files"));
  rig.harness.frames(2);
  ASSERT_NE(rig.button("Return to Sound Configuration"), nullptr);
  rig.harness.key(ui::Key::Escape);
  rig.harness.frames(2);
  EXPECT_EQ(rig.button("Return to Sound Configuration"), nullptr) << "Escape closed the bank files window";
  EXPECT_EQ(rig.desktop->page(), ShellPage::LibraryEditor) << "and only that";
  rig.harness.key(ui::Key::Escape);
  rig.harness.frames(3);
  EXPECT_NE(rig.desktop->page(), ShellPage::LibraryEditor) << "with no dialog open Escape leaves the page";
}

// The desktop over the fixture game folder with a speech cue catalogue of one cue and its WAV in the
// default speech bank, a fresh user folder and the program's page services and result handlers, in
// the classic front end. The walk goes by pointer, or (with the walk's parameter) by keys only: Tab
// to each control, Enter to press it.
class OriginalBankDesktop : public ::testing::Test {
 protected:
  static constexpr std::string_view kCatalogue = "Data/Wav/Voices.wdb";

  void SetUp() override {
    const std::vector<testkit::CueContent> cues = {{"Hello", "Hello.wav", "A greeting"}};
    catalogue_bytes_ = testkit::write_cue_list(cues);
    d_.folder.folder.add_file(std::string(kCatalogue), catalogue_bytes_);
    d_.folder.folder.add_file("Data/Wav/Speech/Hello.wav", testkit::write_pcm_wav(1, 22'050, 16, 400));
    d_.folder.open();
    sounds_.add_file("Cheer.wav", testkit::write_pcm_wav(1, 22'050, 16, 800));
    std::filesystem::create_directories(d_.user_folder());
    start_desktop();
  }
  // The desktop over the game folder and the user folder, as the program starts it; called again,
  // a new desktop over the same folders, as a restart of the program makes it.
  void start_desktop() {
    if (desktop_) stop_desktop();
    shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
    discovery.user_folder = d_.user_folder();
    desktop_ = shell::DesktopState::new_desktop(std::nullopt, discovery);
    data_source::test_support::open_folder_fields(desktop_->edit_data_source()).asset_store = d_.folder.store;
    desktop_->set_modern_menu(false);
    flow_ = desktop_match::desktop_local_match_flow(std::nullopt, &clock_);
    flow_->state().settings.landscape_path = d_.hotseat.settings.landscape_path;
    flow_->state().settings.tumbet_archive_path = d_.hotseat.settings.tumbet_archive_path;
    flow_->state().seed = d_.hotseat.seed;
    root_ = std::make_unique<OriginalRootFrame>(RootFrameParts{
        .match_host = desktop_match::hosted_match(std::nullopt, flow_->match_end()),
        .local_match = flow_,
    });
    // The page services over the root frame's bank editor, as the program installs them: the leave
    // hands the bank chosen there to the team.
    desktop_->set_page_services(desktop_page_services(flow_, nullptr, root_->modern_teams()->banks));
    desktop_->set_result_handlers(desktop_result_handlers(*desktop_, flow_, nullptr, nullptr,
                                                          root_->modern_teams(), root_->play_terrain_job()));
    harness_ = std::make_unique<ui_testkit::UiHarness>(
        [this](ui::Ui& ui) {
          desktop_->pump_data_job(ui.context());
          root_->frontend_root_frame(*desktop_, ui);
        },
        ui::Vec2{1280.0F, 800.0F});
  }
  void TearDown() override { stop_desktop(); }
  void stop_desktop() {
    harness_.reset();
    desktop_->set_result_handlers(nullptr);
    desktop_->end_match();
    root_.reset();
    desktop_.reset();
    flow_.reset();
  }
  void frame() {
    clock_.advance_frame();
    (void)harness_->frame();
  }
  // Frames until the condition holds, with a short sleep between them for the data worker; bounded
  // in wall-clock time.
  template <typename Condition>
  bool frames_until(Condition condition) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
      if (condition()) return true;
      frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
  }
  // A click on the named control where the last frame drew it, then two frames for what it opens.
  // A control that a scroll area is still moving into view is clicked once it rests.
  [[nodiscard]] bool click(Role role, std::string_view name) {
    std::optional<std::array<double, 4>> bounds;
    for (int i = 0; i < 10; ++i) {
      const ui::AccessNode* node = harness_->find_node(role, name);
      if (node != nullptr && node->bounds.has_value() && node->bounds == bounds) break;
      bounds = node != nullptr ? node->bounds : std::nullopt;
      frame();
    }
    if (!harness_->click_node(role, name)) return false;
    frame();
    frame();
    return true;
  }
  [[nodiscard]] virtual bool by_keys() const { return false; }
  // The menu artwork import's backdrop, which the classic team and bank pages draw over.
  void import_backdrop() {
    ui::ColorImage image;
    image.size = {640, 480};
    image.source_size = {640.0F, 480.0F};
    image.pixels.assign(640U * 480U, ui::Color32::rgba(20, 40, 80, 255));
    root_->import_frontend_bitmap(
        dialog_geometry::kBackdropBitmapId,
        ui::load_ui_texture(harness_->context(), "walk bitmap 227", std::move(image), {}));
  }
  // One key pressed and released, then two frames for what it opens.
  void press(ui::Key key, ui::Modifiers modifiers = {}) {
    harness_->key(key, modifiers);
    frame();
    frame();
  }
  [[nodiscard]] bool focused_on(Role role, std::string_view name) const {
    for (const auto& [id, node] : harness_->tree().nodes)
      if (id == harness_->tree().focus) return node.role == role && node.label == std::string(name);
    return false;
  }
  // The focused node's role and name, for a failure's message.
  [[nodiscard]] std::string focus_name() const {
    for (const auto& [id, node] : harness_->tree().nodes)
      if (id == harness_->tree().focus)
        return std::string(ui::role_name(node.role)) + ":" + node.label.value_or("");
    return "none";
  }
  // Tab until the named control holds the focus, at most a round of a page's controls.
  [[nodiscard]] bool tab_to(Role role, std::string_view name) {
    for (int i = 0; i < 80 && !focused_on(role, name); ++i) press(ui::Key::Tab);
    return focused_on(role, name);
  }
  // The named control pressed: clicked, or by keys reached with Tab and pressed with Enter (a list's
  // row with Space, which selects it).
  [[nodiscard]] bool activate(Role role, std::string_view name) {
    if (!by_keys()) return click(role, name);
    if (!tab_to(role, name)) {
      ADD_FAILURE() << "Tab did not reach " << name << "; the focus is on " << focus_name();
      return false;
    }
    press(role == Role::ListBoxOption ? ui::Key::Space : ui::Key::Enter);
    return true;
  }
  // The named field's text replaced as a person types over it: clicked or reached with Tab, all
  // selected, then typed.
  [[nodiscard]] bool type_into(std::string_view field, const std::string& text) {
    if (by_keys() ? !tab_to(Role::TextInput, field) : !click(Role::TextInput, field)) return false;
    harness_->key(ui::Key::A, ui::Modifiers{.ctrl = true});
    harness_->push(ui::InputEvent::text_event(text));
    frame();
    frame();
    return true;
  }
  [[nodiscard]] bool shows(std::string_view text) const {
    return harness_->find_node(Role::Label, text) != nullptr;
  }
  [[nodiscard]] bool enabled(std::string_view name) const {
    const ui::AccessNode* node = harness_->find_node(Role::Button, name);
    return node != nullptr && !node->disabled;
  }
  [[nodiscard]] bank_editor_storage::BankEditingState& editor() {
    return root_->modern_teams()->banks->editor;
  }
  [[nodiscard]] bool idle() const { return desktop_->data().slot.empty(); }
  // What a failed wait shows: the page, the status lines and the bank editor's status.
  [[nodiscard]] std::string report() {
    return "page " + std::to_string(static_cast<int>(desktop_->page())) + "/" +
           std::to_string(desktop_->shell().sub_page) + " / data: " + desktop_->data().status_line() +
           " / banks: " + editor().status + " / team: " + desktop_->team_editor().team_status;
  }
  // The saved bank library file of the user folder, decoded.
  [[nodiscard]] std::expected<bank_library::BankLibrary, std::string> saved_library_file() const {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(d_.user_folder())) {
      if (entry.path().filename() != "sound-banks-v1.zklib") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                            std::istreambuf_iterator<char>()};
      return bank_codec::decode_bank_library(base::Bytes(bytes));
    }
    return std::unexpected(std::string("no library file"));
  }
  // The saved team library file of the user folder, decoded.
  [[nodiscard]] std::expected<team_library::TeamLibrary, std::string> saved_team_library_file() const {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(d_.user_folder())) {
      if (entry.path().filename() != team_library::kTeamLibraryFileName) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                            std::istreambuf_iterator<char>()};
      return team_library::decode_team_library(base::Bytes(bytes));
    }
    return std::unexpected(std::string("no team library file"));
  }

  hotseat::test::HotseatDesktop d_;
  hotseat::test::FakeClock clock_;
  std::vector<std::uint8_t> catalogue_bytes_;
  // The user's own sound folder, outside the game data.
  testkit::GameFolder sounds_;
  std::unique_ptr<shell::DesktopState> desktop_;
  std::shared_ptr<hotseat::LocalMatchFlow> flow_;
  std::unique_ptr<OriginalRootFrame> root_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
};

class OriginalBankWalk : public OriginalBankDesktop, public ::testing::WithParamInterface<bool> {
 protected:
  [[nodiscard]] bool by_keys() const override { return GetParam(); }
};

TEST_P(OriginalBankWalk, FromTheTitleTheTeamEditorOpensTheSoundBankPageWhoseNewSchemeIsSavedBeforeReturning) {
  for (int i = 0; i < 5; ++i) frame();
  ASSERT_EQ(desktop_->page(), ShellPage::Home);
  ASSERT_TRUE(activate(Role::Button, "Play"));
  ASSERT_TRUE(activate(Role::Button, "Local hotseat setup"));
  ASSERT_TRUE(frames_until([&] {
    return desktop_->page() == ShellPage::Setup && desktop_->team_editor().library_loaded && idle();
  })) << report();
  import_backdrop();

  // The team details dialog of a new team, and its speech bank window.
  ASSERT_TRUE(activate(Role::Button, "Create new team"));
  ASSERT_TRUE(frames_until([&] {
    return desktop_->page() == ShellPage::SetupEditor && shows("Team details dialog");
  })) << report();
  ASSERT_TRUE(activate(Role::Button, "Choose speech bank"));
  team_editor_storage::TeamEditorState& team = shell::testing::arrange_team_editor(*desktop_);
  ASSERT_TRUE(team.options_open && team.options_speech_mode);
  ASSERT_TRUE(frames_until([&] { return editor().library_load_requested && idle(); })) << report();

  // "Open sound banks": the bank editor window with the built-in layout, no user bank yet.
  ASSERT_TRUE(activate(Role::Button, team_form::kOpenSoundBanksButton));
  ASSERT_TRUE(frames_until([&] {
    return desktop_->page() == ShellPage::SetupEditor && desktop_->shell().sub_page == 4 &&
           shows("Sound Configuration") && idle();
  })) << report();
  EXPECT_TRUE(shows("Sound banks"));
  for (const char* name : {"Play", "Stop", "Set\u2026", "Restore", "Delete\u2026"})
    EXPECT_FALSE(enabled(name)) << name << " without a user bank";

  // The bank files window: the catalogue named in its field is loaded.
  ASSERT_TRUE(activate(Role::Button, "Bank library, metadata and sound files"));
  ASSERT_NE(harness_->find_node(Role::Button, "Return to Sound Configuration"), nullptr);
  EXPECT_NE(harness_->find_node(Role::Button, "Assign saved bank and return to team"), nullptr)
      << "opened from the team editor";
  const ui::AccessNode* field = harness_->find_node(Role::TextInput, "Catalogue filename");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->value, std::optional<std::string>("Data/Wav/names.wdb")) << "the default catalogue";
  EXPECT_FALSE(enabled("Save bank as\u2026")) << "no bank and no catalogue yet";
  ASSERT_TRUE(type_into("Catalogue filename", std::string(kCatalogue)));
  EXPECT_EQ(desktop_->speech_catalogue_file(), kCatalogue);
  ASSERT_TRUE(activate(Role::Button, "Load speech cue catalogue"));
  const std::string summary =
      std::string(kCatalogue) + " (" + std::to_string(catalogue_bytes_.size()) + " bytes): 1 speech cues.";
  ASSERT_TRUE(frames_until([&] { return shows(summary) && idle(); })) << report();

  // "Save bank as…" closes the window for the new scheme dialog, which creates "Voices 2" from the
  // catalogue.
  ASSERT_TRUE(activate(Role::Button, "Save bank as\u2026"));
  EXPECT_EQ(harness_->find_node(Role::Button, "Return to Sound Configuration"), nullptr);
  ASSERT_NE(harness_->find_node(Role::Button, "Create scheme"), nullptr);
  ASSERT_TRUE(type_into("New sound-bank scheme name", "Voices 2")) << report();
  ASSERT_TRUE(activate(Role::Button, "Create scheme"));
  EXPECT_EQ(editor().status, bank_editor_storage::kUserSchemeCreated);
  const bank_editor_storage::BankEditingState& banks = editor();
  ASSERT_EQ(banks.library.working_library.banks.size(), 1U);
  EXPECT_EQ(banks.library.working_library.banks[0].name, "Voices 2");
  ASSERT_EQ(banks.selected_user_bank,
            std::optional<std::uint64_t>(banks.library.working_library.banks[0].identity));
  EXPECT_TRUE(enabled("Play")) << "the new bank's phrase";

  // "Set…" opens the user WAV files page: a user sound folder outside the game data is inspected and
  // its WAV replaces the selected sample's sound.
  ASSERT_TRUE(activate(Role::Button, "Set\u2026"));
  ASSERT_TRUE(type_into("User sound folder", sounds_.root())) << report();
  ASSERT_TRUE(activate(Role::Button, "Inspect user sound folder"));
  ASSERT_TRUE(frames_until([&] {
    return idle() && harness_->find_node(Role::ListBoxOption, "Cheer.wav") != nullptr;
  })) << report();
  ASSERT_TRUE(activate(Role::ListBoxOption, "Cheer.wav"));
  EXPECT_EQ(banks.wav_candidate, "Cheer.wav");
  ASSERT_TRUE(activate(Role::Button, "Open selected WAV"));
  ASSERT_TRUE(frames_until([&] { return idle() && banks.job == bank_editor_storage::BankJob::None; }))
      << report();
  EXPECT_FALSE(banks.sound_selection_open);
  const auto user_sound = [](const bank_library::SoundBank& bank) {
    const std::optional<bank_library::SoundSource> sound =
        bank_library::lookup_bank_sound(bank, bank_library::SoundKind::Speech, "Hello.wav");
    return sound.has_value() && std::holds_alternative<bank_library::UserAudio>(*sound);
  };
  EXPECT_TRUE(user_sound(banks.library.working_library.banks[0])) << report();

  // The metadata dialog, from the bank files window, gives the sample a description.
  ASSERT_TRUE(activate(Role::Button, "Bank library, metadata and sound files"));
  ASSERT_TRUE(activate(Role::Button, "Edit bank metadata\u2026"));
  ASSERT_TRUE(type_into("Sample description", "Cheering from the user's folder")) << report();
  ASSERT_TRUE(activate(Role::Button, "Apply metadata"));
  EXPECT_EQ(banks.status, "Metadata applied to the working bank. Save the library to retain it.");
  EXPECT_EQ(banks.library.working_library.banks[0].phrases[0].description, "Cheering from the user's folder");

  // Saved through the bank files window by the real worker into the user's folder.
  ASSERT_TRUE(activate(Role::Button, "Bank library, metadata and sound files"));
  EXPECT_TRUE(shows("Unsaved bank changes"));
  ASSERT_TRUE(activate(Role::Button, "Save sound bank library"));
  ASSERT_TRUE(frames_until([&] {
    return idle() && banks.job == bank_editor_storage::BankJob::None && shows("Saved bank library unchanged");
  })) << report();
  auto saved = saved_library_file();
  ASSERT_TRUE(saved.has_value()) << saved.error();
  ASSERT_EQ(saved->banks.size(), 1U);
  EXPECT_EQ(saved->banks[0].name, "Voices 2");
  ASSERT_EQ(saved->banks[0].phrases.size(), 1U);
  EXPECT_EQ(saved->banks[0].phrases[0].file_name, "Hello.wav");
  EXPECT_EQ(saved->banks[0].phrases[0].description, "Cheering from the user's folder");
  EXPECT_TRUE(user_sound(saved->banks[0]));

  // "Assign saved bank and return to team" leaves the bank editor for the team editor it came from.
  // The button lies below the visible part of the window's scroll area: a screen reader's click, or
  // by keys the focus, which scrolls it into view.
  if (by_keys())
    ASSERT_TRUE(activate(Role::Button, "Assign saved bank and return to team"));
  else
    ASSERT_TRUE(harness_->act_on_node(Role::Button, "Assign saved bank and return to team", ui::kActionClick));
  ASSERT_TRUE(frames_until([&] {
    return desktop_->page() == ShellPage::SetupEditor && desktop_->shell().sub_page == 0 &&
           shows("Team details dialog");
  })) << report();
  EXPECT_FALSE(desktop_->leave_fields().bank.saved_shell.has_value());
  EXPECT_FALSE(shows("Sound Configuration"));

  // The team's draft holds the saved bank's token, "ZKB-" and the bank's identity in 16 hex digits,
  // and saving the team library writes it into the team's record of the user's file.
  const std::string token = user_bank_token_text(saved->banks[0].identity);
  ASSERT_TRUE(team.field_draft.has_value());
  EXPECT_EQ(team.field_draft->speech_bank, token) << report();
  ASSERT_TRUE(team.selected_team.has_value());
  const team_library::LibraryTeamId team_id = *team.selected_team;
  // The speech bank window that led to the bank editor closed with the bank's return: the team
  // details are in front, and the library can be saved at once.
  EXPECT_FALSE(team.options_open);
  EXPECT_EQ(harness_->find_node(Role::Button, team_frontend::kReturnToTeamDetails), nullptr);
  ASSERT_TRUE(activate(Role::Button, team_frontend::kSaveLibraryButton));
  ASSERT_TRUE(frames_until([&] {
    return idle() && team.team_status == team_editor_storage::kTeamLibrarySaved;
  })) << report();
  auto teams = saved_team_library_file();
  ASSERT_TRUE(teams.has_value()) << teams.error();
  const team_library::LibraryTeam* saved_team = team_library::find_library_team(*teams, team_id);
  ASSERT_NE(saved_team, nullptr);
  EXPECT_EQ(team_library::decode_team_fields(saved_team->record).speech_bank, token);
}

// The classic sound bank window's whole life in one walk, from the title over a fresh user folder:
// Library › Sound banks loads the catalogue; the new scheme dialog refuses the bad names, each with
// its sentence under the field and the name kept whole, and nothing is written; "Voices 2" is
// created, given a description and saved; a copy saved as "Voices 3" and then saved as "voices 2"
// asks before replacing (a bank saved under its own name is edited in place, and Save as refuses
// its own name); an edit left by Back asks, and "Discard" leaves the saved library as it was; after
// a restart the page finds both banks, and the team editor's speech bank window assigns "Voices 2"
// by name. Every window and page on the way is left by Escape or Back.
TEST_F(OriginalBankDesktop, TheClassicSoundBankWindowsWholeLifeFromTheTitleToTheTeamAfterARestart) {
  const auto to_sound_banks = [&] {
    ASSERT_TRUE(frames_until([&] { return desktop_->page() == ShellPage::Home && idle(); })) << report();
    import_backdrop();
    ASSERT_TRUE(click(Role::Button, "Library"));
    ASSERT_TRUE(click(Role::Button, "Sound banks"));
    ASSERT_TRUE(frames_until([&] {
      return desktop_->page() == ShellPage::LibraryEditor && shows("Sound Configuration") &&
             editor().library_load_requested && idle();
    })) << report();
  };
  const auto back_home = [&] {
    ASSERT_TRUE(click(Role::Button, "Back"));
    ASSERT_TRUE(frames_until([&] { return desktop_->page() == ShellPage::Library; })) << report();
    press(ui::Key::Escape);
    ASSERT_EQ(desktop_->page(), ShellPage::Home) << report();
  };
  const auto describe = [&](const std::string& text) {
    ASSERT_TRUE(click(Role::Button, "Bank library, metadata and sound files"));
    ASSERT_TRUE(click(Role::Button, "Edit bank metadata\u2026"));
    ASSERT_TRUE(type_into("Sample description", text)) << report();
    ASSERT_TRUE(click(Role::Button, "Apply metadata"));
  };
  const auto save_library = [&] {
    ASSERT_TRUE(click(Role::Button, "Bank library, metadata and sound files"));
    ASSERT_TRUE(click(Role::Button, "Save sound bank library"));
    ASSERT_TRUE(frames_until([&] { return idle() && editor().job == bank_editor_storage::BankJob::None; }))
        << report();
    if (harness_->find_node(Role::Button, "Return to Sound Configuration") != nullptr)
      ASSERT_TRUE(click(Role::Button, "Return to Sound Configuration"));
  };
  const auto save_as = [&](const std::string& name) {
    ASSERT_TRUE(click(Role::Button, "Bank library, metadata and sound files"));
    ASSERT_TRUE(click(Role::Button, "Save bank as\u2026"));
    ASSERT_TRUE(type_into("New sound-bank scheme name", name)) << report();
    ASSERT_TRUE(click(Role::Button, "Create scheme"));
  };
  const auto names = [](const bank_library::BankLibrary& library) {
    std::vector<std::string> out;
    for (const bank_library::SoundBank& bank : library.banks) out.push_back(bank.name);
    return out;
  };
  const auto description = [](const bank_library::BankLibrary& library, std::string_view name) {
    for (const bank_library::SoundBank& bank : library.banks)
      if (bank.name == name && !bank.phrases.empty()) return bank.phrases[0].description;
    return std::string("no such bank");
  };

  // Opened from the title; the catalogue loads through the bank files window.
  for (int i = 0; i < 5; ++i) frame();
  ASSERT_NO_FATAL_FAILURE(to_sound_banks());
  ASSERT_TRUE(click(Role::Button, "Bank library, metadata and sound files"));
  ASSERT_TRUE(type_into("Catalogue filename", std::string(kCatalogue)));
  ASSERT_TRUE(click(Role::Button, "Load speech cue catalogue"));
  const std::string summary =
      std::string(kCatalogue) + " (" + std::to_string(catalogue_bytes_.size()) + " bytes): 1 speech cues.";
  ASSERT_TRUE(frames_until([&] { return shows(summary) && idle(); })) << report();

  // The bad names: each refused with its sentence under the field, the name kept whole, the dialog
  // open and nothing created or written.
  ASSERT_TRUE(click(Role::Button, "Save bank as\u2026"));
  ASSERT_NE(harness_->find_node(Role::Button, "Create scheme"), nullptr) << report();
  const std::string long_name(33, 'L');
  const std::vector<std::pair<std::string, std::string>> bad_names{
      {long_name, std::string(bank_library::kBankNameBytes)},
      {"a/b", std::string(bank_library::kOneBankName)},
      {"con", bank_library::validate_bank_name("con").error()},
      {"Default", std::string(bank_library::kDefaultBankNameReserved)},
  };
  for (const auto& [typed, sentence] : bad_names) {
    SCOPED_TRACE(typed);
    ASSERT_TRUE(type_into("New sound-bank scheme name", typed)) << report();
    const ui::AccessNode* field = harness_->find_node(Role::TextInput, "New sound-bank scheme name");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->value, std::optional<std::string>(typed)) << "the name is not cut";
    ASSERT_TRUE(click(Role::Button, "Create scheme"));
    EXPECT_TRUE(shows(sentence)) << report();
    EXPECT_NE(harness_->find_node(Role::Button, "Create scheme"), nullptr) << "the dialog stays";
    EXPECT_TRUE(editor().library.working_library.banks.empty());
    EXPECT_FALSE(saved_library_file().has_value());
  }
  // Escape closes the dialog, and only that.
  press(ui::Key::Escape);
  EXPECT_EQ(harness_->find_node(Role::Button, "Create scheme"), nullptr);
  ASSERT_EQ(desktop_->page(), ShellPage::LibraryEditor);

  // "Voices 2" created, described and saved into the user's folder.
  ASSERT_NO_FATAL_FAILURE(save_as("Voices 2"));
  ASSERT_EQ(editor().status, bank_editor_storage::kUserSchemeCreated) << report();
  ASSERT_NO_FATAL_FAILURE(describe("First"));
  ASSERT_NO_FATAL_FAILURE(save_library());
  auto saved = saved_library_file();
  ASSERT_TRUE(saved.has_value()) << saved.error() << report();
  EXPECT_EQ(names(*saved), std::vector<std::string>{"Voices 2"});
  EXPECT_EQ(description(*saved, "Voices 2"), "First");

  // Saved as its own name it is refused: the selected bank is edited in place and saved with the
  // library. A copy "Voices 3", changed and saved as "voices 2", asks first; keeping changes nothing.
  ASSERT_NO_FATAL_FAILURE(save_as("VOICES 2"));
  EXPECT_TRUE(shows("Choose a different name for the copied scheme.")) << report();
  press(ui::Key::Escape);
  ASSERT_NO_FATAL_FAILURE(save_as("Voices 3"));
  ASSERT_EQ(names(editor().library.working_library), (std::vector<std::string>{"Voices 2", "Voices 3"}));
  ASSERT_NO_FATAL_FAILURE(describe("Second"));
  ASSERT_NO_FATAL_FAILURE(save_as("voices 2"));
  ASSERT_TRUE(shows("Replace bank Voices 2?")) << report();
  ASSERT_TRUE(click(Role::Button, "Keep existing bank"));
  EXPECT_FALSE(shows("Replace bank Voices 2?"));
  EXPECT_EQ(description(editor().library.working_library, "Voices 2"), "First");
  ASSERT_NO_FATAL_FAILURE(save_as("voices 2"));
  ASSERT_TRUE(shows("Replace bank Voices 2?")) << report();
  ASSERT_TRUE(click(Role::Button, "Replace named bank"));
  EXPECT_EQ(description(editor().library.working_library, "Voices 2"), "Second") << report();
  ASSERT_NO_FATAL_FAILURE(save_library());
  saved = saved_library_file();
  ASSERT_TRUE(saved.has_value()) << saved.error();
  EXPECT_EQ(names(*saved), (std::vector<std::string>{"Voices 2", "Voices 3"}));
  EXPECT_EQ(description(*saved, "Voices 2"), "Second");
  const std::uint64_t voices_2 = saved->banks[0].identity;

  // An edit left by Back asks; Escape leaves the question open, Discard leaves the saved library.
  ASSERT_NO_FATAL_FAILURE(describe("Cancelled"));
  ASSERT_TRUE(click(Role::Button, "Back"));
  ASSERT_TRUE(shows("Unsaved sound bank changes")) << report();
  press(ui::Key::Escape);
  ASSERT_TRUE(shows("Unsaved sound bank changes")) << "the question waits for its answer";
  ASSERT_EQ(desktop_->page(), ShellPage::LibraryEditor);
  ASSERT_TRUE(click(Role::Button, "Discard bank changes and return"));
  ASSERT_TRUE(frames_until([&] { return desktop_->page() == ShellPage::Library; })) << report();
  const auto after_cancel = saved_library_file();
  ASSERT_TRUE(after_cancel.has_value()) << after_cancel.error();
  EXPECT_TRUE(*after_cancel == *saved) << "the saved library is unchanged";
  EXPECT_EQ(description(editor().library.working_library, "Voices 2"), "Second") << "the edit was dropped";
  press(ui::Key::Escape);
  ASSERT_EQ(desktop_->page(), ShellPage::Home) << report();

  // A restart over the same user folder: the page finds both banks.
  start_desktop();
  for (int i = 0; i < 5; ++i) frame();
  ASSERT_NO_FATAL_FAILURE(to_sound_banks());
  ASSERT_TRUE(frames_until([&] { return editor().library.saved_library.banks.size() == 2U && idle(); }))
      << report();
  EXPECT_EQ(names(editor().library.saved_library), (std::vector<std::string>{"Voices 2", "Voices 3"}));
  EXPECT_EQ(description(editor().library.saved_library, "Voices 2"), "Second");
  ASSERT_NO_FATAL_FAILURE(back_home());

  // The team editor's speech bank window offers "Voices 2" by name and assigns it.
  ASSERT_TRUE(click(Role::Button, "Play"));
  ASSERT_TRUE(click(Role::Button, "Local hotseat setup"));
  ASSERT_TRUE(frames_until([&] {
    return desktop_->page() == ShellPage::Setup && desktop_->team_editor().library_loaded && idle();
  })) << report();
  ASSERT_TRUE(click(Role::Button, "Create new team"));
  ASSERT_TRUE(frames_until([&] { return shows("Team details dialog"); })) << report();
  ASSERT_TRUE(click(Role::Button, "Choose speech bank"));
  ASSERT_TRUE(frames_until([&] {
    return idle() && harness_->find_node(Role::ComboBox, team_form::kSpeechBankChooserLabel) != nullptr;
  })) << report();
  ASSERT_TRUE(click(Role::ComboBox, team_form::kSpeechBankChooserLabel));
  ASSERT_TRUE(frames_until([&] { return harness_->find_node(Role::ListBoxOption, "Voices 2") != nullptr; }))
      << report();
  ASSERT_TRUE(click(Role::ListBoxOption, "Voices 2"));
  const ui::AccessNode* chooser = harness_->find_node(Role::ComboBox, team_form::kSpeechBankChooserLabel);
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->value, std::optional<std::string>("Voices 2"));
  ASSERT_TRUE(click(Role::Button, team_form::kAssignSpeechBankButton));
  team_editor_storage::TeamEditorState& team = shell::testing::arrange_team_editor(*desktop_);
  ASSERT_TRUE(team.field_draft.has_value());
  EXPECT_EQ(team.field_draft->speech_bank, user_bank_token_text(voices_2)) << report();
  // Out by Escape, one window at a time, to the Setup, and Back to the title.
  for (int i = 0; i < 4 && desktop_->page() != ShellPage::Setup; ++i) press(ui::Key::Escape);
  ASSERT_EQ(desktop_->page(), ShellPage::Setup) << report();
  ASSERT_TRUE(click(Role::Button, "Back"));
  if (desktop_->page() == ShellPage::Play) ASSERT_TRUE(click(Role::Button, "Back"));
  EXPECT_EQ(desktop_->page(), ShellPage::Home) << report();
}

INSTANTIATE_TEST_SUITE_P(PointerAndKeys, OriginalBankWalk, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("ByKeys") : std::string("ByPointer");
                         });

}  // namespace
}  // namespace zk::frontend_root
