// The additional settings pages headless through the UI test kit and the accessibility tree, on a
// desktop over a temporary user folder: the pending channel levels with Apply and Cancel, the music
// file pattern with its refusals, its save and its read-back by a new desktop, the byte bound of the
// pattern field, the CD order tools and the Data and controls page.
#include "zk/preferences/menu_record.h"
#include "zk/settings_cd/additional_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "shell_arrangement.h"
#include "zk/settings_cd/music_files.h"
#include "zk/shell/audio_records.h"
#include "zk/shell/desktop_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widgets.h"
#include "zk/ui_testkit/harness.h"

namespace zk::settings_cd {
namespace {

using ui::Role;

// The front-end parts the pages ask for: the samples' completeness and the rest of Data and
// controls, which here only marks that it was drawn.
class FakeSettingsServices final : public AdditionalSettingsServices {
 public:
  // True by default, so whether Retry is offered depends on the output state alone until a test
  // clears this.
  bool samples_ready = true;
  // Counts draws, not visits: the panel is called again on every frame that shows its page, so
  // tests ask for more than zero instead of an exact number.
  int panels = 0;
  [[nodiscard]] bool frontend_samples_ready(const shell::DesktopState&) const override {
    return samples_ready;
  }
  // Keeps the id of the button that asked. An empty optional afterwards proves that no retry was
  // noted at all.
  void note_audio_retry(shell::DesktopState&, ui::WidgetId button) override { retry_button = button; }
  [[nodiscard]] bool take_audio_retry_confirmation(shell::DesktopState&, const ui::UiContext&,
                                                   bool allow) override {
    // The confirmation works like a token: exchange returns it and clears it in one step, so one
    // set flag confirms one retry and the next frame gets false again.
    asked_with_allow = allow;
    return std::exchange(confirm, false);
  }
  std::optional<ui::WidgetId> retry_button;
  std::optional<bool> asked_with_allow;
  bool confirm = false;
  void data_and_controls_panel(shell::DesktopState&, ui::Ui& ui) override {
    ++panels;
    (void)ui::ui_label(ui, ui::widget_text_from_str("data-and-controls-panel"), 0);
  }
};

// A root that draws the body of one additional page, without the tabs or strip around it. It keeps
// references, so the page number and the services must outlive the desktop that owns this root; in
// return a test can change either and see it on the next frame.
class BodyOnly final : public shell::FrontendRoot {
 public:
  BodyOnly(std::uint8_t& page, AdditionalSettingsServices& services) : page_(page), services_(services) {}
  void frontend_root_frame(shell::DesktopState& desktop, ui::Ui& root) override {
    additional_settings_body(page_, desktop, services_, root);
  }

 private:
  std::uint8_t& page_;
  AdditionalSettingsServices& services_;
};

// The member order is part of the design. Members are destroyed in reverse, so the harness goes
// before the desktop it points to, the desktop goes before the page and services its root refers
// to, and the user folder goes last.
struct BodyRig {
  testkit::GameFolder user;
  std::uint8_t page = kMusicOrderPage;
  FakeSettingsServices services;
  std::unique_ptr<shell::DesktopState> desktop;
  // Starts without an app because the desktop does not exist until start() has run in the
  // constructor body.
  ui_testkit::UiHarness harness{nullptr, ui::Vec2{900.0F, 900.0F}};

  BodyRig() { start(); }
  // Also serves as a restart: the folder, page, services and harness stay while the desktop is
  // replaced, so what a test reads afterwards came through the user folder. The old desktop is
  // destroyed by the assignment, so set_app must follow before any frame runs.
  void start() {
    shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
    discovery.user_folder = user.root();
    desktop = shell::DesktopState::new_desktop(std::nullopt, discovery);
    desktop->set_frontend_root(std::make_unique<BodyOnly>(page, services));
    // Gives every start the same menu state, so the first click on "Modern menus" turns it on and
    // the second turns it off.
    desktop->set_modern_menu(false);
    harness.set_app(desktop.get());
    harness.frame();
  }
  // Reads in binary so the bytes compare exactly. A file that was never written yields an empty
  // string, just like an empty one, which is how a refused save is checked.
  [[nodiscard]] std::string music_file() const {
    std::ifstream in(std::filesystem::path(user.root()) / "music-files-v1.txt", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Appends to the text already in the field instead of replacing it, since End puts the caret
  // behind the last character. The assertion only leaves this helper, so a test goes on even when
  // the field was not found.
  void type_pattern(std::string_view text) {
    ASSERT_TRUE(harness.act_on_node(Role::TextInput, "Game music file pattern", ui::kActionFocus));
    harness.key(ui::Key::End);
    harness.push(ui::InputEvent{.kind = ui::EventKind::Text, .text = std::string(text)});
    harness.frame();
  }
};

TEST(AdditionalSettings, APatternWithoutPlaceholderKeepsThePreviousMusicFiles) {
  BodyRig rig;
  rig.type_pattern("x");  // "music/Track{NN}.oggx"
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Apply music files"));
  rig.harness.frame();
  EXPECT_EQ(rig.desktop->audio_records().music_status,
            "Music files must be .flac, .ogg or .wav. The previous music files are retained.");
  // No pattern had been chosen before, so keeping the previous files means the record still holds
  // none.
  EXPECT_FALSE(rig.desktop->audio_records().music_pattern.has_value());
  EXPECT_TRUE(rig.music_file().empty());
  // The typed text stays in the field after the refusal.
  const ui::AccessNode* field = rig.harness.find_node(Role::TextInput, "Game music file pattern");
  ASSERT_NE(field, nullptr);
  // The field shows a draft that is separate from the record: the record is still empty while the
  // draft keeps the refused text for correction.
  EXPECT_EQ(field->value, "music/Track{NN}.oggx");

  // This name has an accepted extension but no track placeholder, so it gets past the first
  // refusal and meets the second.
  const bool applied =
      shell::apply_music_files(shell::testing::arrange_audio_records(*rig.desktop), {}, "Music/Song.ogg");
  EXPECT_FALSE(applied);
  EXPECT_EQ(rig.desktop->audio_records().music_status,
            "The music file pattern needs {NN} or {N} for the track number. The previous music files are "
            "retained.");
  // Extension and placeholder are both acceptable here, which leaves the step to the parent folder
  // as the reason for refusal. Only the start of the message is compared.
  EXPECT_FALSE(
      shell::apply_music_files(shell::testing::arrange_audio_records(*rig.desktop), {}, "../{NN}.ogg"));
  EXPECT_TRUE(rig.desktop->audio_records().music_status.starts_with("Invalid music file path: "));
}

TEST(AdditionalSettings, DefaultMusicFilesAreSavedAndReadBackByANewDesktop) {
  BodyRig rig;
  // Changes the draft first. Without this the field would already show the default, and the later
  // check could not tell whether the button had reset it.
  rig.type_pattern("z");
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Default music files"));
  rig.harness.frame();
  EXPECT_EQ(rig.desktop->audio_records().music_status, "Music files saved.");
  // The file holds the bare pattern, with no line end or header.
  EXPECT_EQ(rig.music_file(), "music/Track{NN}.ogg");
  EXPECT_EQ(rig.harness.find_node(Role::TextInput, "Game music file pattern")->value, "music/Track{NN}.ogg");

  // The backslash, the upper-case extension and the short placeholder are all accepted and come
  // back unchanged after the restart; nothing is normalised on the way.
  ASSERT_TRUE(
      shell::apply_music_files(shell::testing::arrange_audio_records(*rig.desktop), {}, "Music\\CD{N}.FLAC"));
  rig.start();
  EXPECT_EQ(rig.desktop->audio_records().music_pattern, "Music\\CD{N}.FLAC");
  EXPECT_EQ(music_pattern_in_force(rig.desktop->audio_records()), "Music\\CD{N}.FLAC");
}

TEST(AdditionalSettings, WithoutUserStorageThePatternAppliesForTheRun) {
  shell::DesktopAudioRecords records;
  // Success here means that the pattern is in force, not that it was written. Records without
  // storage still take it, and the status tells the user the difference.
  ASSERT_TRUE(shell::apply_music_files(records, {}, "T{N}.wav"));
  EXPECT_EQ(records.music_status, "Music files apply for this run; user storage is unavailable.");
  EXPECT_EQ(records.music_pattern, "T{N}.wav");
}

// Builds text of two bytes per character, so the result is 2 * count bytes long: typed_e(118)
// gives 236.
std::string typed_e(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "\xC3\xA9";
  return text;
}

TEST(AdditionalSettings, ThePatternFieldHoldsNoMoreBytesThanItsFile) {
  std::string text(254, 'a');
  // The buffer edits the given string in place, which is why the checks below read text. The limit
  // is inclusive: 254 + 2 = 256 bytes is still taken.
  ByteBoundedTextBuffer buffer(text, shell::kMusicFilesLimit);
  buffer.replace_with(std::string(254, 'a') + "\xC3\xA9");  // 256 bytes: accepted
  EXPECT_EQ(text.size(), 256U);
  buffer.replace_with(text + "\xC3\xA9");  // 258 bytes: refused, the text stays
  EXPECT_EQ(text.size(), 256U);

  // Through the field: typing a non-ASCII pattern stops at 256 bytes although it is well under 256
  // characters, so its save can never fail for its length.
  BodyRig rig;
  ASSERT_TRUE(rig.harness.act_on_node(Role::TextInput, "Game music file pattern", ui::kActionFocus));
  rig.harness.key(ui::Key::End);
  // More attempts than can fit: (256 - 19) / 2 leaves room for 118 characters, so the last 12 are
  // refused. Each has its own event and frame, so each is accepted or refused by itself.
  for (int i = 0; i < 130; ++i) {
    rig.harness.push(ui::InputEvent{.kind = ui::EventKind::Text, .text = "\xC3\xA9"});
    rig.harness.frame();
  }
  const ui::AccessNode* field = rig.harness.find_node(Role::TextInput, "Game music file pattern");
  ASSERT_NE(field, nullptr);
  // 19 bytes of the default pattern and 118 two-byte characters: the 119th would pass 256 bytes.
  EXPECT_EQ(field->value->size(), 19U + 2U * 118U);
  // The field ends at 255 bytes. The one free byte is left unused, because a character is taken
  // whole or not at all.
  EXPECT_EQ(field->value, "music/Track{NN}.ogg" + typed_e(118));
}

TEST(AdditionalSettings, ChannelLevelsArePendingUntilAppliedAndCancelRestoresAll) {
  BodyRig rig;
  rig.page = kAudioLevelsPage;
  rig.harness.frame();
  // A copy, not a reference, so it still holds the starting levels after the Apply further down.
  const audio_settings::AudioSettings applied = rig.desktop->audio_records().applied;
  ASSERT_TRUE(rig.harness.act_on_node(Role::Slider, "Effects volume", ui::kActionDecrement));
  rig.harness.frame();
  // A reference into the desktop's records, so it follows later edits; it must not be used after
  // rig.start() replaces the desktop. Index 0 is music, 1 effects and 2 speech.
  const audio_settings::AudioSettings& pending = rig.desktop->audio_records().preferences.staged;
  EXPECT_LT(pending.levels[1].volume, applied.levels[1].volume);
  EXPECT_EQ(pending.levels[0], applied.levels[0]);
  EXPECT_EQ(pending.levels[2], applied.levels[2]);
  EXPECT_EQ(rig.desktop->audio_records().applied, applied);

  ASSERT_TRUE(rig.harness.click_node(Role::CheckBox, "Mute Speech"));
  ASSERT_TRUE(rig.harness.click_node(Role::CheckBox, "Mute Music"));
  EXPECT_EQ(rig.desktop->audio_records().preferences.staged.levels[2].muted, 1);
  EXPECT_EQ(rig.desktop->audio_records().preferences.staged.levels[0].muted, 1);
  // Cancel has three changes to undo at this point, the lowered effects volume and two mutes.
  // Comparing the whole record catches one that is left behind.
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Cancel audio changes"));
  EXPECT_EQ(rig.desktop->audio_records().preferences.staged, applied);

  ASSERT_TRUE(rig.harness.click_node(Role::CheckBox, "Mute Effects"));
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Apply audio settings"));
  // Apply has to reach three places: the applied record, the running audio host and the file. The
  // restart then proves that the file alone is enough to restore the mute.
  EXPECT_EQ(rig.desktop->audio_records().applied.levels[1].muted, 1);
  EXPECT_EQ(rig.desktop->audio_host().level(audio::AudioChannel::Effects).muted, 1);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(rig.user.root()) / "audio-settings.bin"));
  rig.start();
  EXPECT_EQ(rig.desktop->audio_records().applied.levels[1].muted, 1);
}

TEST(AdditionalSettings, RetryIsOfferedOnlyWithCompleteSamplesAndNoOpenOutput) {
  BodyRig rig;
  rig.page = kAudioLevelsPage;
  // The tree describes the last frame drawn, so each change of state below needs a frame before
  // the button is looked up.
  rig.desktop->audio_host().set_output_state(audio::AudioOutputState::Ready);
  rig.harness.frame();
  EXPECT_EQ(rig.harness.find_node(Role::Button, "Retry audio device"), nullptr);
  rig.desktop->audio_host().set_output_state(audio::AudioOutputState::Lost);
  rig.harness.frame();
  EXPECT_NE(rig.harness.find_node(Role::Button, "Retry audio device"), nullptr);
  // The output is still lost, so incomplete samples are the only reason left for the button to go
  // away.
  rig.services.samples_ready = false;
  rig.harness.frame();
  EXPECT_EQ(rig.harness.find_node(Role::Button, "Retry audio device"), nullptr);
}

TEST(AdditionalSettings, TheAudioDevicePageConfirmsARetryOnceItsTokenIsTaken) {
  BodyRig rig;
  rig.page = kAudioLevelsPage;
  // Clears the status first, so that the text found later can only come from the confirmation.
  rig.desktop->show_audio_status(std::string());
  rig.harness.frame();
  // The comparison also fails when the page never asked, because an empty optional does not equal
  // true.
  EXPECT_EQ(rig.services.asked_with_allow, true) << "the page can act on its own retry";
  EXPECT_TRUE(rig.desktop->data().audio_status().empty()) << "nothing to confirm yet";
  rig.services.confirm = true;
  rig.harness.frame();
  EXPECT_EQ(rig.desktop->data().audio_status(), "Audio output ready.");
  // Without a data folder the retry button asks for nothing.
  rig.desktop->audio_host().set_output_state(audio::AudioOutputState::Lost);
  rig.harness.frame();
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Retry audio device"));
  rig.harness.frame();
  // Both routes stay quiet: the services were not told of a button and the desktop holds no
  // request.
  EXPECT_FALSE(rig.services.retry_button.has_value());
  EXPECT_FALSE(rig.desktop->take_audio_retry_request());
}

TEST(AdditionalSettings, WithoutACdOrderOnlyDefaultCdCanBeEnabled) {
  BodyRig rig;
  shell::testing::arrange_audio_records(*rig.desktop).cd.order.reset();
  rig.harness.frame();
  for (std::string_view name :
       {"Move up", "Move down", "Shuffle CD", "Apply CD order", "Cancel CD changes"}) {
    const ui::AccessNode* node = rig.harness.find_node(Role::Button, name);
    ASSERT_NE(node, nullptr) << name;
    // The unusable buttons stay in the tree as disabled nodes, so the page keeps its layout and a
    // reader can still find them.
    EXPECT_TRUE(node->disabled) << name;
  }
  const ui::AccessNode* default_cd = rig.harness.find_node(Role::Button, "Default CD");
  ASSERT_NE(default_cd, nullptr);
  EXPECT_FALSE(default_cd->disabled);
  // The way out of the missing order: the click creates one for the other tools to work on.
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Default CD"));
  EXPECT_TRUE(rig.desktop->audio_records().cd.order.has_value());
}

TEST(AdditionalSettings, PageSevenShowsDataAndControls) {
  BodyRig rig;
  // The bare number pins the page's position in the numbering, which a named constant would hide.
  rig.page = 7;
  rig.harness.frame();
  EXPECT_NE(rig.harness.find_node(Role::CheckBox, "Modern menus"), nullptr);
  EXPECT_GT(rig.services.panels, 0);
  ASSERT_TRUE(rig.harness.click_node(Role::CheckBox, "Modern menus"));
  EXPECT_TRUE(rig.desktop->menu().modern);
}

// The display page ends with the match view: off, matches are shown on their status page; the choice
// is kept in the menu record for the next start.
TEST(AdditionalSettings, TheDisplayPageSwitchesMatchesToTheirStatusPageAndKeepsTheChoice) {
  BodyRig rig;
  rig.page = kDisplayPage;
  rig.harness.frame();
  const ui::AccessNode* toggle = rig.harness.find_node(Role::CheckBox, "Full-window battles");
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->toggled, std::optional<bool>(true));
  EXPECT_TRUE(rig.desktop->match_fields().immersive_view);
  ASSERT_TRUE(rig.harness.act_on_node(Role::CheckBox, "Full-window battles", ui::kActionClick));
  rig.harness.frame();
  // The two flags are opposites: immersive_view is the live state and panels is the stored choice,
  // so switching the box off clears the first and sets the second.
  EXPECT_FALSE(rig.desktop->match_fields().immersive_view);
  EXPECT_TRUE(rig.desktop->menu_preferences().panels);
  rig.start();
  EXPECT_FALSE(rig.desktop->match_fields().immersive_view);
  EXPECT_TRUE(rig.desktop->menu_preferences().panels);
}

TEST(AdditionalSettings, TheModernMenusChoiceIsKeptInTheMenuRecord) {
  BodyRig rig;
  rig.page = kDataControlsPage;
  rig.harness.frame();
  // Two clicks are needed, since the rig starts with modern menus off: the first turns them on,
  // the second makes the classic choice that is recorded.
  ASSERT_TRUE(rig.harness.click_node(Role::CheckBox, "Modern menus"));
  rig.harness.frame();
  ASSERT_TRUE(rig.harness.click_node(Role::CheckBox, "Modern menus"));
  EXPECT_FALSE(rig.desktop->menu().modern);
  EXPECT_TRUE(rig.desktop->menu_preferences().classic);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(rig.user.root()) / "menu-v1.conf"));
  // A new desktop over the same user folder starts on the original-style pages.
  rig.start();
  EXPECT_TRUE(rig.desktop->menu_preferences().classic);
}

}  // namespace
}  // namespace zk::settings_cd
