// The desktop's audio under the root frame: the output opened at start and pumped every frame, a
// local match of the fixture game folder heard with its cues and its battle music, following the
// match's pause, a frontend cue loaded on the data worker and played, and the cue of the
// between-rounds page's "Start next round" handed to the desktop's audio when a round has ended.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "fake_audio_output.h"
#include "folder_panel_arrangement.h"
#include "hotseat_fixture.h"
#include "result_handlers.h"
#include "shell_arrangement.h"
#include "zk/action_replay/action_replay_owner.h"
#include "zk/audio/voices.h"
#include "zk/audio_store/audio_source.h"
#include "zk/bank_editor/bank_confirmations.h"
#include "zk/bank_editor_storage/bank_editing_state.h"
#include "zk/bank_preview/speech_preview.h"
#include "zk/cue_audio_owner/desktop_audio.h"
#include "zk/cue_commit/sound_names.h"
#include "zk/cue_present/cue_present.h"
#include "zk/desktop_match/desktop_match.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/frontend_samples/frontend_samples.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/menu_workshop_screen/workshop_screen.h"
#include "zk/runtime/match_runtime.h"
#include "zk/shell/audio_records.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/leave_page.h"
#include "zk/team_setup_desk/modern_teams.h"
#include "zk/testkit/cue_writer.h"
#include "zk/testkit/wav_writer.h"
#include "zk/ui/context.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

using audio::AudioChannel;
using audio::AudioOutputState;
using menu_workshop_screen::ModernBanks;

constexpr engine::CueRequest kWarningBeep{84, 8, 0x10000, 0x10000, 0};

class RootDesktopAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixture's game data with every effect and phrase as a short tone, and the nine CD tracks.
    // Each of the three tones is written once for the suite, and every file of its kind holds a copy.
    static const std::vector<std::uint8_t> effect = testkit::write_tone_wav(1, 22'050, 2'205, 500.0, 0.5F);
    static const std::vector<std::uint8_t> phrase = testkit::write_tone_wav(1, 22'050, 2'205, 900.0, 0.5F);
    static const std::vector<std::uint8_t> music = testkit::write_tone_wav(2, 44'100, 44'100, 110.0, 0.3F);
    testkit::GameFolder& files = d_.folder.folder;
    for (const std::string_view name : cue_commit::effect_wav_names)
      files.add_file(std::string(cue_present::kEffectsFolder) + std::string(name), effect);
    for (const std::string_view name : cue_commit::speech_wav_names)
      files.add_file(std::string(cue_present::kSpeechFolder) + std::string(name), phrase);
    for (int track = 3; track <= 11; ++track)
      files.add_file(fmt::format("Music/Track{:02}.wav", track), music);
    // The speech cue catalogue names the first phrase of the default bank.
    const std::vector<testkit::CueContent> cues = {
        {"First phrase", std::string(cue_commit::speech_wav_names[0]), "The default bank's first phrase"}};
    files.add_file("Data/Wav/names.wdb", testkit::write_cue_list(cues));
    d_.folder.open();
    data_source::test_support::open_folder_fields(d_.desktop->edit_data_source()).asset_store =
        d_.folder.store;

    std::unique_ptr<FrontendAudio> frontend = desktop_frontend_audio(output_);
    audio_ = frontend->desktop_audio();
    ASSERT_NE(audio_, nullptr);
    audio_->desk().music_pattern = "Music/Track{NN}.wav";
    flow_ = desktop_match::desktop_local_match_flow(std::nullopt, &clock_, audio_);
    flow_->state().settings = d_.hotseat.settings;
    flow_->state().seed = d_.hotseat.seed;
    d_.desktop->set_music_step([this] { audio_->step_music(*d_.desktop); });
    d_.desktop->set_result_handlers(desktop_result_handlers(*d_.desktop, flow_, audio_));
    root_ = std::make_unique<OriginalRootFrame>(
        RootFrameParts{.audio = std::move(frontend),
                       .match_host = desktop_match::hosted_match(std::nullopt, flow_),
                       .local_match = flow_});
    make_harness(ui::Vec2{1280.0F, 720.0F});
  }
  void make_harness(ui::Vec2 size) {
    harness_ = std::make_unique<ui_testkit::UiHarness>(
        [this](ui::Ui& ui) {
          // The desktop's draw takes the data jobs' results before its root frame.
          d_.desktop->pump_data_job(ui.context());
          root_->frontend_root_frame(*d_.desktop, ui);
        },
        size);
  }
  void TearDown() override {
    harness_.reset();
    d_.desktop->set_music_step({});
    d_.desktop->set_result_handlers(nullptr);
    d_.desktop->end_match();
    root_.reset();
  }

  void frame() {
    clock_.advance_frame();
    harness_->frame();
  }
  template <typename Condition>
  bool frames_until(Condition condition) {
    for (int i = 0; i < 2'000; ++i) {
      if (condition()) return true;
      frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
  }
  [[nodiscard]] action_replay::ActionReplayOwner* owner() {
    return dynamic_cast<action_replay::ActionReplayOwner*>(d_.desktop->match_runtime());
  }
  [[nodiscard]] bool voice_on(AudioChannel channel) {
    return std::ranges::any_of(std::as_const(audio_->host()).voices(),
                               [&](const audio::AudioVoice& v) { return v.channel == channel; });
  }

  hotseat::test::HotseatDesktop d_;
  hotseat::test::FakeClock clock_;
  std::shared_ptr<audio::testing::FakeAudioOutput> output_ =
      std::make_shared<audio::testing::FakeAudioOutput>();
  cue_audio_owner::DesktopAudio* audio_ = nullptr;
  std::shared_ptr<hotseat::LocalMatchFlow> flow_;
  std::unique_ptr<OriginalRootFrame> root_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
};

TEST_F(RootDesktopAudio, TheOutputOpensAtStartAndALocalMatchIsHeard) {
  frame();
  ASSERT_TRUE(frames_until([&] { return audio_->host().output_state() == AudioOutputState::Ready; }));
  EXPECT_EQ(d_.desktop->data().audio_status(), "Audio output ready.");

  ASSERT_TRUE(root_->local_match_flow().begin(*d_.desktop).has_value());
  ASSERT_NE(owner(), nullptr);
  ASSERT_NE(audio_->match_audio(), nullptr);
  EXPECT_EQ(owner()->live().state().services.audio, audio_->match_audio());
  EXPECT_NE(owner()->live().state().services.sounds, nullptr);

  frame();
  EXPECT_EQ(audio_->desk().cues.cache.map.size(), cue_commit::kEffectSoundCount)
      << "the match's effects were read when it was installed";
  owner()->queue_audio_cue(kWarningBeep);
  ASSERT_TRUE(frames_until([&] {
    return std::ranges::any_of(audio_->desk().recent, [](const cue_commit::ResolvedCue& cue) {
      return cue.name == std::optional<std::string_view>("WarningBeep.wav");
    });
  })) << d_.desktop->data().audio_status();
  EXPECT_TRUE(voice_on(AudioChannel::Effects));
  // The battle music plays one of the CD's tracks.
  ASSERT_TRUE(frames_until([&] { return voice_on(AudioChannel::Music); }))
      << d_.desktop->data().audio_status();
  ASSERT_TRUE(audio_->desk().current.has_value());
  EXPECT_EQ(audio_->desk().current->order.size(), 8U) << "the ninth title never plays in battles";

  // The match's pause holds its effects; the music plays on.
  owner()->live().state().pacing.requested_pause = true;
  frame();
  EXPECT_TRUE(audio_->host().match_paused());
  for (const audio::AudioVoice& voice : std::as_const(audio_->host()).voices())
    EXPECT_EQ(voice.handle.paused(), voice.channel != AudioChannel::Music);
  owner()->live().state().pacing.requested_pause = false;
  frame();
  EXPECT_FALSE(audio_->host().match_paused());

  root_->local_match_flow().cancel(*d_.desktop);
  frame();
  EXPECT_EQ(d_.desktop->match_runtime(), nullptr);
  EXPECT_TRUE(std::as_const(audio_->host()).voices().empty()) << "the ended match's sounds and music stop";
  EXPECT_FALSE(audio_->desk().current.has_value());
}

TEST_F(RootDesktopAudio, MusicFilesChosenOnTheSettingsPagesAreTheOnesTheMusicPlays) {
  frame();
  EXPECT_EQ(audio_->desk().music_pattern, "Music/Track{NN}.wav") << "no saved pattern keeps the one in force";
  // The Music order tools page puts a pattern in force (this desktop has no user storage).
  ASSERT_TRUE(d_.desktop->apply_music_files("Music/CD{N}.ogg"));
  frame();
  EXPECT_EQ(audio_->desk().music_pattern, "Music/CD{N}.ogg");
}

TEST_F(RootDesktopAudio, AFrontendCueIsLoadedOnTheWorkerAndPlaysOnTheEffectsChannel) {
  ASSERT_TRUE(frames_until([&] { return audio_->host().output_state() == AudioOutputState::Ready; }));
  // Id 16 asks for sound 13, the key click.
  audio_->request_frontend_sound(*d_.desktop, 16);
  ASSERT_TRUE(frames_until([&] {
    return d_.desktop->data().audio_status().starts_with("Playing frontend cue: ");
  })) << d_.desktop->data().audio_status();
  EXPECT_EQ(d_.desktop->data().audio_status(), "Playing frontend cue: Data/Wav/Effects/KeyClick.wav");
  EXPECT_TRUE(voice_on(AudioChannel::Effects));
  EXPECT_FALSE(audio_->frontend().loading.has_value());
}

// "Start next round" on the between-rounds page raises its control cue, and the round-end flow
// hands it to the desktop's audio, which queues the request under the Results page.
TEST_F(RootDesktopAudio, StartNextRoundOnTheBetweenRoundsPageQueuesItsCueOnTheDesktopsAudio) {
  ASSERT_TRUE(frames_until([&] { return audio_->host().output_state() == AudioOutputState::Ready; }));
  d_.desktop->set_modern_menu(false);
  // A long series, so that the first round does not decide it.
  flow_->state().settings.victories_required = 9;
  ASSERT_TRUE(root_->local_match_flow().begin(*d_.desktop).has_value());
  // The team in turn gives up until the round is recorded; the match moves only with the frames.
  for (int i = 0; i < 20'000 && d_.desktop->page() == shell::ShellPage::Match; ++i) {
    if (i % 30 == 29 && d_.desktop->match_runtime() != nullptr) {
      (void)d_.desktop->match_runtime()->submit_gameplay_action(
          runtime::GameplayAction{runtime::GameplayKind::kSurrender, 0, 0, {}});
    }
    frame();
  }
  ASSERT_EQ(d_.desktop->page(), shell::ShellPage::Results) << d_.desktop->page_fields().status_line;
  frame();
  const std::uint64_t requests = audio_->frontend().counter;
  ASSERT_TRUE(harness_->click_node(ui::Role::Button, "Start next round"));
  EXPECT_EQ(audio_->frontend().counter, requests + 1) << d_.desktop->data().audio_status();
  const std::optional<cue_audio_owner::FrontendCueRequest>& pending = audio_->frontend().pending;
  ASSERT_TRUE(pending.has_value());
  EXPECT_EQ(pending->page, static_cast<std::uint8_t>(shell::ShellPage::Results));
  // The button's sound picks one of the five variants of its id.
  EXPECT_GE(pending->index, 23);
  EXPECT_LE(pending->index, 27);
}

TEST_F(RootDesktopAudio, ASpeechCueOfAMissingBankFallsBackOnceAndPlaysOnTheSpeechChannel) {
  d_.desktop->attach_audio_host(audio_->host(), audio_->frontend().random);
  ASSERT_TRUE(frames_until([&] { return audio_->host().output_state() == AudioOutputState::Ready; }));
  shell::testing::arrange_shell(*d_.desktop).page = shell::ShellPage::LibraryEditor;
  shell::testing::arrange_shell(*d_.desktop).sub_page = data_source::kSubPageSoundBanks;
  frame();
  ASSERT_TRUE(harness_->click_node(ui::Role::Button, "Load speech cue catalogue"));
  ASSERT_TRUE(frames_until([&] {
    return d_.desktop->data().status_line() == "Speech cue catalogue loaded.";
  })) << d_.desktop->data().status_line();
  EXPECT_EQ(
      d_.desktop->data().derived().speech_catalogue_summary,
      fmt::format("Data/Wav/names.wdb ({} bytes): 1 speech cues.",
                  testkit::write_cue_list(std::vector<testkit::CueContent>{
                                              {"First phrase", std::string(cue_commit::speech_wav_names[0]),
                                               "The default bank's first phrase"}})
                      .size()));

  // A bank folder without the cue: its read fails, the default bank's file is read and played.
  data_source::test_support::folder_derived(d_.desktop->edit_data_source()).source_bank_folder = "Missing";
  frame();
  ASSERT_TRUE(harness_->click_node(ui::Role::Button, "Preview speech cue"));
  const std::string played = fmt::format("Playing {}{} on Speech (default bank fallback).",
                                         cue_present::kSpeechFolder, cue_commit::speech_wav_names[0]);
  ASSERT_TRUE(frames_until([&] { return d_.desktop->data().status_line() == played; }))
      << d_.desktop->data().status_line();
  EXPECT_TRUE(voice_on(AudioChannel::Speech));
  EXPECT_TRUE(d_.desktop->speech_preview().playing);
  EXPECT_FALSE(d_.desktop->speech_preview().pending.has_value());
  EXPECT_FALSE(d_.desktop->data().speech_preview_request());

  // Stop silences the Speech channel and says so.
  ASSERT_TRUE(harness_->click_node(ui::Role::Button, "Stop speech preview"));
  frame();
  EXPECT_EQ(d_.desktop->data().status_line(), "Speech preview stopped.");
  EXPECT_FALSE(voice_on(AudioChannel::Speech));

  // Leaving the page while a read runs cancels it and drops the request: its answer plays nothing.
  data_source::test_support::folder_derived(d_.desktop->edit_data_source()).source_bank_folder.clear();
  frame();
  ASSERT_TRUE(harness_->click_node(ui::Role::Button, "Preview speech cue"));
  ASSERT_TRUE(d_.desktop->speech_preview().pending.has_value());
  d_.desktop->leave_current_page();
  EXPECT_NE(d_.desktop->page(), shell::ShellPage::LibraryEditor);
  EXPECT_FALSE(d_.desktop->speech_preview().pending.has_value());
  EXPECT_FALSE(d_.desktop->data().speech_preview_request());
  ASSERT_TRUE(frames_until([&] { return !d_.desktop->data_job_running(); }));
  frame();
  EXPECT_FALSE(d_.desktop->speech_preview().playing);
  EXPECT_FALSE(voice_on(AudioChannel::Speech));
}

TEST_F(RootDesktopAudio, LeavingTheBankEditorStopsItsPreviewAndAsksBeforeDroppingUnsavedChanges) {
  d_.desktop->attach_audio_host(audio_->host(), audio_->frontend().random);
  ASSERT_TRUE(frames_until([&] { return audio_->host().output_state() == AudioOutputState::Ready; }));
  // The desktop's pages with the bank editor over the root frame's editor state, as the program has.
  d_.desktop->set_page_services(desktop_page_services(flow_, nullptr, root_->modern_teams()->banks));
  ModernBanks& banks = *root_->modern_teams()->banks;
  bank_editor_storage::BankEditingState& editor = banks.editor;
  const auto open_editor = [&] {
    shell::testing::arrange_shell(*d_.desktop).page = shell::ShellPage::LibraryEditor;
    shell::testing::arrange_shell(*d_.desktop).sub_page = data_source::kSubPageSoundBanks;
    frame();
    ASSERT_TRUE(frames_until([&] { return d_.desktop->data().slot.empty(); }));
  };
  const auto play_preview = [&] {
    const auto tone = std::make_shared<const std::vector<std::uint8_t>>(
        testkit::write_tone_wav(1, 22'050, 22'050 * 30, 500.0, 0.5F));
    audio_store::AudioSource source{.reader = std::make_unique<audio_store::MemoryAudioReader>(tone),
                                    .length = tone->size(),
                                    .format = audio_store::AudioFormat::Wav};
    ASSERT_TRUE(
        audio::play_on_channel(audio_->host(), AudioChannel::Effects, std::move(source), false, false));
    editor.preview_channel = static_cast<std::uint8_t>(AudioChannel::Effects);
  };

  // Without unsaved changes the page is left at once, and the editor's preview stops with it.
  open_editor();
  play_preview();
  d_.desktop->leave_current_page();
  EXPECT_NE(d_.desktop->page(), shell::ShellPage::LibraryEditor);
  EXPECT_FALSE(voice_on(AudioChannel::Effects));
  EXPECT_EQ(editor.preview_channel, bank_editor_storage::kNoPreviewChannel);
  EXPECT_FALSE(editor.unsaved_return_open);

  // With an edit not yet applied the page stays, the preview stops and the editor's confirmation opens.
  open_editor();
  play_preview();
  editor.drafts_dirty = true;
  d_.desktop->leave_current_page();
  EXPECT_EQ(d_.desktop->page(), shell::ShellPage::LibraryEditor);
  EXPECT_FALSE(voice_on(AudioChannel::Effects));
  EXPECT_TRUE(editor.unsaved_return_open);
  EXPECT_TRUE(editor.prompt_focus_pending);
  // The shell keeps no mark of its own that would outlive the confirmation.
  EXPECT_FALSE(d_.desktop->leave_fields().bank.unsaved_choice_open);
  frame();
  ASSERT_NE(harness_->find_node(ui::Role::Button, bank_editor::kDiscardAndReturn), nullptr);
  // Leaving again while it shows keeps it and the page.
  d_.desktop->leave_current_page();
  EXPECT_EQ(d_.desktop->page(), shell::ShellPage::LibraryEditor);
  EXPECT_TRUE(editor.unsaved_return_open);
  EXPECT_TRUE(editor.drafts_dirty);

  // "Discard bank changes and return" drops the edit and leaves without asking again.
  ASSERT_TRUE(harness_->act_on_node(ui::Role::Button, bank_editor::kDiscardAndReturn, ui::kActionClick));
  frame();
  EXPECT_NE(d_.desktop->page(), shell::ShellPage::LibraryEditor);
  EXPECT_FALSE(editor.unsaved_return_open);
  EXPECT_FALSE(bank_editor_storage::bank_library_dirty(editor));
}

// The confirmation's buttons answer the pointer as they answer the accessibility action. Its first
// frame shows it at the default size and asks for the next frame at once, which places it by the
// size it measured; the program draws that frame without waiting for input, and so does this test
// (a click aimed at the first frame's default placement would miss buttons that the next frame has
// moved). A click on "Continue bank editing" keeps the page and its edit, a click on "Discard bank
// changes and return" leaves it.
TEST_F(RootDesktopAudio, TheUnsavedBankChangesConfirmationAnswersAPointerClick) {
  d_.desktop->set_page_services(desktop_page_services(flow_, nullptr, root_->modern_teams()->banks));
  bank_editor_storage::BankEditingState& editor = root_->modern_teams()->banks->editor;
  shell::testing::arrange_shell(*d_.desktop).page = shell::ShellPage::LibraryEditor;
  shell::testing::arrange_shell(*d_.desktop).sub_page = data_source::kSubPageSoundBanks;
  frame();
  ASSERT_TRUE(frames_until([&] { return d_.desktop->data().slot.empty(); }));
  // Frames as the program draws them: the next one at once while the last asked for it.
  const auto asks_at_once = [&] {
    const auto root = harness_->output().viewport_outputs.find(0);
    return root != harness_->output().viewport_outputs.end() &&
           root->second.repaint_delay == ui::RepaintDelay{};
  };
  const auto settle = [&] {
    for (int i = 0; i < 8 && asks_at_once(); ++i) frame();
    EXPECT_FALSE(asks_at_once());
  };
  const auto button_bounds = [&](std::string_view name) {
    const ui::AccessNode* node = harness_->find_node(ui::Role::Button, name);
    EXPECT_NE(node, nullptr) << name;
    return node != nullptr && node->bounds ? std::optional(*node->bounds) : std::nullopt;
  };
  editor.drafts_dirty = true;
  editor.chosen_bank_for_team = "ZKB-0000000000000001";
  // Escape is the classic front end's back request; the frame that takes it shows the confirmation.
  harness_->key(ui::Key::Escape);
  frame();
  ASSERT_TRUE(editor.unsaved_return_open);
  const std::optional<std::array<double, 4>> first = button_bounds(bank_editor::kContinueEditing);
  EXPECT_TRUE(asks_at_once()) << "the first frame is placed by the default size";
  settle();
  const std::optional<std::array<double, 4>> placed = button_bounds(bank_editor::kContinueEditing);
  EXPECT_NE(first, placed) << "the next frame is placed by the measured size";
  ASSERT_TRUE(harness_->click_node(ui::Role::Button, bank_editor::kContinueEditing));
  EXPECT_FALSE(editor.unsaved_return_open);
  EXPECT_FALSE(editor.chosen_bank_for_team);
  EXPECT_TRUE(editor.drafts_dirty);
  frame();
  EXPECT_EQ(harness_->find_node(ui::Role::Button, bank_editor::kContinueEditing), nullptr);
  EXPECT_EQ(d_.desktop->page(), shell::ShellPage::LibraryEditor);

  // Opened again, it starts at the size it measured before and takes a click in its first frame.
  harness_->key(ui::Key::Escape);
  frame();
  ASSERT_TRUE(editor.unsaved_return_open);
  EXPECT_EQ(button_bounds(bank_editor::kContinueEditing), placed);
  ASSERT_TRUE(harness_->click_node(ui::Role::Button, bank_editor::kDiscardAndReturn));
  settle();
  EXPECT_NE(d_.desktop->page(), shell::ShellPage::LibraryEditor);
  EXPECT_FALSE(editor.unsaved_return_open);
  EXPECT_FALSE(bank_editor_storage::bank_library_dirty(editor));
}

// A speech cue catalogue load started by the bank editor page's browser is the page's own until it
// ends, so that the page's cancel may stop it.
TEST_F(RootDesktopAudio, TheBankEditorPageOwnsTheCatalogueLoadItsBrowserStarts) {
  d_.desktop->set_page_services(desktop_page_services(flow_, nullptr, root_->modern_teams()->banks));
  bank_editor_storage::BankEditingState& editor = root_->modern_teams()->banks->editor;
  shell::testing::arrange_shell(*d_.desktop).page = shell::ShellPage::LibraryEditor;
  shell::testing::arrange_shell(*d_.desktop).sub_page = data_source::kSubPageSoundBanks;
  frame();
  ASSERT_TRUE(frames_until([&] { return d_.desktop->data().slot.empty(); }));
  EXPECT_FALSE(editor.catalogue_load_page);
  ASSERT_TRUE(harness_->act_on_node(ui::Role::Button, "Load speech cue catalogue", ui::kActionClick));
  // The load's answer is taken in a later frame: its job still holds the slot.
  ASSERT_FALSE(d_.desktop->data().slot.empty());
  const bank_editor_storage::BankPage shown{static_cast<std::uint8_t>(shell::ShellPage::LibraryEditor),
                                            data_source::kSubPageSoundBanks};
  EXPECT_EQ(editor.catalogue_load_page, shown);
  ASSERT_TRUE(frames_until([&] { return d_.desktop->data().slot.empty(); }));
  frame();
  EXPECT_NE(d_.desktop->data().derived().speech_cue_catalogue, nullptr);
  EXPECT_FALSE(editor.catalogue_load_page) << "an ended load is no page's";
}

// The shell's leave protocol sees the editor's job and confirmations, and what it decides comes back
// to the editor: a save to finish first, a load given up, a closed replace confirmation, its status.
TEST(BankLeaveFields, TheEditorsJobAndConfirmationsGoToTheLeaveAndComeBack) {
  using bank_editor_storage::BankJob;
  using shell::BankRequest;
  const struct {
    BankJob job;
    BankRequest request;
  } jobs[] = {{BankJob::None, BankRequest::None},
              {BankJob::LibrarySave, BankRequest::RunningSave},
              {BankJob::LibraryLoad, BankRequest::KindZero},
              {BankJob::PreviewBankSound, BankRequest::Queued},
              {BankJob::ImportUserWav, BankRequest::Queued}};
  for (const auto& c : jobs) {
    ModernBanks banks;
    banks.editor.job = c.job;
    shell::BankLeaveFields fields;
    read_bank_leave_fields(banks, fields);
    EXPECT_EQ(fields.pending_request, c.request) << static_cast<int>(c.job);
    EXPECT_FALSE(fields.replace_confirmation_open);
    EXPECT_FALSE(fields.unsaved_choice_open);
  }

  // A save running: the leave waits for it and says so in the editor's status line.
  ModernBanks saving;
  saving.editor.job = BankJob::LibrarySave;
  shell::BankLeaveFields fields;
  read_bank_leave_fields(saving, fields);
  fields.leave_after_save = true;
  fields.status = std::string(shell::kFinishingBankSave);
  take_bank_leave_fields(saving, fields);
  EXPECT_TRUE(saving.editor.return_after_save);
  EXPECT_EQ(saving.editor.job, BankJob::LibrarySave);
  EXPECT_EQ(saving.editor.status, shell::kFinishingBankSave);
  EXPECT_FALSE(fields.leave_after_save);
  EXPECT_TRUE(fields.status.empty());

  // A load given up: the job ends and the saved library counts as settled.
  ModernBanks loading;
  loading.editor.job = BankJob::LibraryLoad;
  loading.editor.job_context.emplace();
  const std::string status_before = loading.editor.status;
  read_bank_leave_fields(loading, fields);
  fields.kind_zero = true;
  fields.pending_request = BankRequest::None;
  take_bank_leave_fields(loading, fields);
  EXPECT_EQ(loading.editor.job, BankJob::None);
  EXPECT_FALSE(loading.editor.job_context.has_value());
  EXPECT_TRUE(loading.editor.library_settled);
  EXPECT_EQ(loading.editor.status, status_before);

  // The replace confirmation: open for the leave, closed by it.
  ModernBanks replacing;
  replacing.editor.overwrite = bank_editor_storage::BankOverwrite{1, 2, "Other"};
  read_bank_leave_fields(replacing, fields);
  EXPECT_TRUE(fields.replace_confirmation_open);
  fields.replace_confirmation_open = false;
  take_bank_leave_fields(replacing, fields);
  EXPECT_FALSE(replacing.editor.overwrite.has_value());
  EXPECT_TRUE(replacing.editor.overwrite_prompt_closed);
}

TEST_F(RootDesktopAudio, TheSettingsPagePreviewsAFilePausesResumesAndStopsEveryVoice) {
  d_.desktop->attach_audio_host(audio_->host(), audio_->frontend().random);
  // The audio block stands below the game controls: the window is tall enough for the column.
  make_harness(ui::Vec2{1280.0F, 4000.0F});
  ASSERT_TRUE(frames_until([&] { return audio_->host().output_state() == AudioOutputState::Ready; }));
  shell::testing::arrange_shell(*d_.desktop).page = shell::ShellPage::Settings;
  frame();
  EXPECT_TRUE(harness_->find_node(ui::Role::Label, "Output: Ready") != nullptr);
  shell::AudioPreviewFields& preview = shell::testing::arrange_audio_records(*d_.desktop).preview;

  // Names of 4,097 characters are refused; 4,096 two-byte characters are a name like any other.
  preview.file_name = std::string(4'097, 'a');
  ASSERT_TRUE(harness_->click_node(ui::Role::Button, "Preview audio"));
  EXPECT_EQ(preview.status, "Enter a relative WAV or OGG filename with 1 through 4096 characters.");
  preview.file_name.clear();
  for (int i = 0; i < 4'096; ++i) preview.file_name += "\u00e9";
  ASSERT_TRUE(harness_->click_node(ui::Role::Button, "Preview audio"));
  EXPECT_EQ(preview.status, "Opening audio\u2026");
  ASSERT_TRUE(frames_until([&] { return !d_.desktop->data_job_running() && !preview.running; }));

  // An effect on the Effects channel, then a phrase on Speech beside it.
  const std::string effect =
      std::string(cue_present::kEffectsFolder) + std::string(cue_commit::effect_wav_names[0]);
  preview.file_name = effect;
  frame();
  ASSERT_TRUE(harness_->click_node(ui::Role::Button, "Preview audio"));
  ASSERT_TRUE(frames_until([&] {
    return d_.desktop->data().audio_status() == "Playing " + effect + " on Effects.";
  })) << d_.desktop->data().audio_status();
  EXPECT_TRUE(voice_on(AudioChannel::Effects));
  preview.file_name = std::string(cue_present::kSpeechFolder) + std::string(cue_commit::speech_wav_names[0]);
  ASSERT_TRUE(harness_->click_node(ui::Role::RadioButton, "Speech"));
  ASSERT_TRUE(harness_->click_node(ui::Role::Button, "Preview audio"));
  ASSERT_TRUE(frames_until([&] { return voice_on(AudioChannel::Speech); }))
      << d_.desktop->data().audio_status();
  ASSERT_TRUE(audio_->preview_cd_track(d_.folder.store, 3).has_value());
  EXPECT_TRUE(voice_on(AudioChannel::Music));

  ASSERT_TRUE(harness_->click_node(ui::Role::Button, "Pause audio"));
  frame();
  EXPECT_EQ(audio_->host().output_state(), AudioOutputState::Suspended);
  EXPECT_TRUE(harness_->find_node(ui::Role::Label, "Output: Suspended") != nullptr);
  // While a match holds its audio paused, Resume releases only the music.
  audio_->host().set_match_paused(true);
  ASSERT_TRUE(harness_->click_node(ui::Role::Button, "Resume audio"));
  EXPECT_EQ(audio_->host().output_state(), AudioOutputState::Ready);
  for (const audio::AudioVoice& voice : std::as_const(audio_->host()).voices())
    EXPECT_EQ(voice.handle.paused(), voice.channel != AudioChannel::Music);
  audio_->host().set_match_paused(false);

  ASSERT_TRUE(harness_->click_node(ui::Role::Button, "Stop all audio"));
  EXPECT_TRUE(std::as_const(audio_->host()).voices().empty());
}

TEST_F(RootDesktopAudio, AMissingDeviceIsASentenceAndTheFrameGoesOn) {
  output_->has_device = false;
  // The line starts with what the start-up load of the levels said; the device's sentence follows.
  ASSERT_TRUE(frames_until([&] {
    return d_.desktop->data().audio_status().starts_with("Audio output") && !audio_->host().pending();
  }));
  EXPECT_EQ(d_.desktop->data().audio_status(), "Audio output is unavailable. Check your device and retry.");
  EXPECT_EQ(audio_->host().output_state(), AudioOutputState::Unavailable);
  audio_->request_frontend_sound(*d_.desktop, 16);
  ASSERT_TRUE(
      frames_until([&] { return d_.desktop->data().audio_status().starts_with("Frontend cue could not"); }));
}

TEST_F(RootDesktopAudio, LeavingTheAudioOptionsTabOrTheSettingsPageStopsOnlyTheSamplesVoices) {
  d_.desktop->attach_audio_host(audio_->host(), audio_->frontend().random);
  d_.desktop->set_modern_menu(false);
  ASSERT_TRUE(frames_until([&] { return audio_->host().output_state() == AudioOutputState::Ready; }));
  // The original-style settings page over the menu backdrop, with the four samples of the folder.
  root_->import_frontend_bitmap(
      227, ui::load_ui_texture(
               harness_->context(), "menu-backdrop",
               ui::color_image_new({2, 2}, std::vector<ui::Color32>(4, ui::Color32::rgba(0, 0, 0, 255))),
               ui::TextureOptions{}));
  // One tone, written once, in a buffer of each sample's own.
  const std::vector<std::uint8_t> sample_tone = testkit::write_tone_wav(1, 22'050, 22'050 * 30, 300.0, 0.5F);
  for (const std::uint16_t id : frontend_samples::kRequiredSampleIds)
    data_source::test_support::installed_artwork(d_.desktop->edit_data_source()).samples[id] =
        std::make_shared<const std::vector<std::uint8_t>>(sample_tone);
  // An effect cue of its own plays beside the samples all along.
  const auto effect = std::make_shared<const std::vector<std::uint8_t>>(
      testkit::write_tone_wav(1, 22'050, 22'050 * 30, 500.0, 0.5F));
  audio_store::AudioSource source{.reader = std::make_unique<audio_store::MemoryAudioReader>(effect),
                                  .length = effect->size(),
                                  .format = audio_store::AudioFormat::Wav};
  ASSERT_TRUE(audio::play_on_channel(audio_->host(), AudioChannel::Effects, std::move(source), false, false));
  const auto effect_cues = [&] {
    return std::ranges::count_if(std::as_const(audio_->host()).voices(), [](const audio::AudioVoice& v) {
      return v.channel == AudioChannel::Effects && !frontend_samples::is_sample_voice(v);
    });
  };
  const auto sample_voices = [&] {
    return std::ranges::count_if(std::as_const(audio_->host()).voices(), frontend_samples::is_sample_voice);
  };
  // The pages' click sounds load on the data worker and say so on the same line: they finish first.
  const auto settle = [&] {
    ASSERT_TRUE(frames_until([&] {
      return !d_.desktop->data_job_running() && !d_.desktop->data().audio_status().starts_with("Opening");
    }));
    frame();
    d_.desktop->show_audio_status(std::string());
  };
  const auto repeat_a_sample = [&] {
    ASSERT_TRUE(harness_->click_node(ui::Role::Tab, "Audio options"));
    frame();
    if (harness_->find_node(ui::Role::CheckBox, "Loop samples")->toggled != true)
      ASSERT_TRUE(harness_->click_node(ui::Role::CheckBox, "Loop samples"));
    frame();
    ASSERT_TRUE(harness_->click_node(ui::Role::Button, "Play sound effect"));
    frame();
    ASSERT_NE(harness_->find_node(ui::Role::Button, "Stop samples"), nullptr);
    // The clicks' own sounds, which replace the cues on the Effects channel, leave the sample be.
    settle();
    ASSERT_EQ(sample_voices(), 1);
  };

  shell::testing::arrange_shell(*d_.desktop).page = shell::ShellPage::Settings;
  frame();
  repeat_a_sample();
  const auto other_effects = effect_cues();
  ASSERT_GE(other_effects, 1);
  ASSERT_TRUE(harness_->click_node(ui::Role::Tab, "Video options"));
  EXPECT_EQ(d_.desktop->data().audio_status(), "Frontend samples stopped.");
  EXPECT_EQ(sample_voices(), 0);
  EXPECT_EQ(effect_cues(), other_effects) << "the other effect cues play on";

  // The same when the settings page itself is left: the root frame's upkeep stops the samples.
  repeat_a_sample();
  shell::testing::arrange_shell(*d_.desktop).page = shell::ShellPage::Home;
  frame();
  EXPECT_EQ(d_.desktop->data().audio_status(), "Frontend samples stopped.");
  EXPECT_EQ(sample_voices(), 0);
  EXPECT_GE(effect_cues(), 1);

  // And when another game-data folder is opened while a sample repeats; the samples of the previous
  // folder are then no longer ready.
  shell::testing::arrange_shell(*d_.desktop).page = shell::ShellPage::Settings;
  frame();
  repeat_a_sample();
  d_.folder.open();
  data_source::test_support::open_folder_fields(d_.desktop->edit_data_source()).asset_store = d_.folder.store;
  frame();
  EXPECT_EQ(d_.desktop->data().audio_status(), "Frontend samples stopped.");
  EXPECT_EQ(sample_voices(), 0);
  EXPECT_GE(effect_cues(), 1);
  frame();
  const ui::AccessNode* play = harness_->find_node(ui::Role::Button, "Play sound effect");
  ASSERT_NE(play, nullptr);
  EXPECT_TRUE(play->disabled);
}

}  // namespace
}  // namespace zk::frontend_root
