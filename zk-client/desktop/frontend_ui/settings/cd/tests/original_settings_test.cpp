// The original-style settings page headless through the UI test kit and the accessibility tree, over
// a stand-in for the installed front-end artwork: its answer without bitmap 227, the page origin in
// short and tall windows, the tabs walked by keys, the three template tabs and the strip of
// additional settings pages.
#include "zk/settings_cd/original_settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shell_arrangement.h"
#include "zk/audio/audio_host.h"
#include "zk/frontend_cd/cd_order.h"
#include "zk/shell/audio_records.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widgets.h"
#include "zk/ui_testkit/harness.h"

namespace zk::settings_cd {
namespace {

using ui::Role;

// The installed front-end artwork and the front-end audio as the page sees them: the bitmaps,
// templates and strings a test gives, the sounds and samples it asked for recorded in order.
class FakeArtwork final : public OriginalSettingsServices {
 public:
  dialog_geometry::FrontendBitmaps bitmaps;
  dialog_geometry::FrontendBitmaps previews;
  // Stays empty in these tests, so the page receives null and has to draw its three tabs without
  // templates.
  std::optional<frontend_menu::DialogTemplates> templates;
  frontend_menu::FrontendStringTables strings;
  std::vector<std::uint8_t> sounds;
  std::vector<std::pair<std::uint16_t, bool>> samples;
  bool ready = true;
  // Stands for a held playback: a successful play sets it, stop clears it, and a test clears it by
  // hand to let a single sample end.
  bool playing = false;
  int stops = 0;
  // When set, every play fails with this text, which the page is expected to quote in its status.
  std::optional<std::string> play_error;

  [[nodiscard]] bool frontend_samples_ready(const shell::DesktopState&) const override { return ready; }
  void note_audio_retry(shell::DesktopState&, ui::WidgetId) override {}
  [[nodiscard]] bool take_audio_retry_confirmation(shell::DesktopState&, const ui::UiContext&,
                                                   bool) override {
    return false;
  }
  void data_and_controls_panel(shell::DesktopState&, ui::Ui&) override {}
  // Hands out the live members by reference, so a bitmap or string added between frames is seen
  // when the page is next drawn.
  [[nodiscard]] const dialog_geometry::FrontendBitmaps& menu_bitmaps() const override { return bitmaps; }
  [[nodiscard]] const dialog_geometry::FrontendBitmaps& video_previews() const override { return previews; }
  [[nodiscard]] const frontend_menu::DialogTemplates* dialog_templates() const override {
    return templates ? &*templates : nullptr;
  }
  [[nodiscard]] const frontend_menu::FrontendStringTables& string_tables() const override { return strings; }
  void request_frontend_sound(shell::DesktopState&, std::uint8_t sound) override { sounds.push_back(sound); }
  [[nodiscard]] std::expected<void, std::string> play_frontend_sample(shell::DesktopState&, std::uint16_t id,
                                                                      bool repeat) override {
    // The request is recorded before the failure is considered, so a refused play leaves a trace
    // too. On failure playing keeps its old value, which is what the page means by the previous
    // playback being retained.
    samples.emplace_back(id, repeat);
    if (play_error) return std::unexpected(*play_error);
    playing = true;
    return {};
  }
  void stop_frontend_samples(shell::DesktopState&) override {
    ++stops;
    playing = false;
  }
  [[nodiscard]] bool sample_playback_held(const shell::DesktopState&) const override { return playing; }
  [[nodiscard]] bool sound_bank_preview_pending(const shell::DesktopState&) const override { return false; }
  // Answers for any number, so a row's name can be worked out from its title: title 3 reads "Title
  // 3".
  [[nodiscard]] std::optional<std::string> cd_track_name(std::uint32_t track) const override {
    return "Title " + std::to_string(track);
  }
};

// Draws the settings page as the whole root and stores its answer on each frame. All three
// references belong to the rig and must outlive the desktop that owns this object.
class SettingsOnly final : public shell::FrontendRoot {
 public:
  SettingsOnly(OriginalSettingsState& state, FakeArtwork& artwork, std::optional<bool>& answer)
      : state_(state), artwork_(artwork), answer_(answer) {}
  void frontend_root_frame(shell::DesktopState& desktop, ui::Ui& root) override {
    answer_ = original_settings_page(desktop, state_, artwork_, root);
  }

 private:
  OriginalSettingsState& state_;
  FakeArtwork& artwork_;
  // An optional around the answer keeps "no frame has run yet" apart from the page answering
  // false.
  std::optional<bool>& answer_;
};

// The state, artwork and answer are declared before the desktop because its root refers to them,
// and the harness comes last so that it is destroyed before the desktop it points to.
struct PageRig {
  OriginalSettingsState state;
  FakeArtwork artwork;
  std::optional<bool> answer;
  std::unique_ptr<shell::DesktopState> desktop;
  ui_testkit::UiHarness harness;

  // Without a user folder the rig has nowhere to save, which suits tests that look at one desktop
  // only. With backdrop false, bitmap 227 is left out and the first frame meets the page's refusal
  // to draw.
  explicit PageRig(ui::Vec2 screen = {1280.0F, 800.0F}, bool backdrop = true,
                   std::optional<std::string> user_folder = std::nullopt)
      : harness(nullptr, screen) {
    shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
    if (user_folder) discovery.user_folder = *user_folder;
    desktop = shell::DesktopState::new_desktop(std::nullopt, discovery);
    desktop->set_frontend_root(std::make_unique<SettingsOnly>(state, artwork, answer));
    desktop->set_modern_menu(false);
    // The page draws only while the shell is on Settings, so this must be set before the first
    // frame. Tests of the way in move the shell back to Home themselves.
    shell::testing::arrange_shell(*desktop).page = shell::ShellPage::Settings;
    // The harness has a context even before it has an app, so the texture can be loaded here and
    // the very first frame already finds it.
    if (backdrop) add_bitmap(227, {636, 454});
    harness.set_app(desktop.get());
    harness.frame();
  }
  // The picture is plain grey, with one colour per pixel: 636 x 454 needs 288744 entries. Adding
  // the same id again replaces the bitmap.
  void add_bitmap(std::uint16_t id, std::array<std::size_t, 2> size) {
    artwork.bitmaps.insert_or_assign(
        id, ui::load_ui_texture(
                harness.context(), "bitmap-" + std::to_string(id),
                ui::color_image_new(
                    size, std::vector<ui::Color32>(size[0] * size[1], ui::Color32::rgba(90, 90, 90, 255))),
                ui::TextureOptions{}));
  }
  [[nodiscard]] const ui::AccessNode* tab(std::string_view name) const {
    return harness.find_node(Role::Tab, name);
  }
};

TEST(OriginalSettingsPage, WithoutBitmap227NothingIsDrawnAndTheRootFrameGetsFalse) {
  PageRig rig({1280.0F, 800.0F}, false);
  // False, not empty: the page ran and declined, which tells the root frame to draw something
  // else.
  EXPECT_EQ(rig.answer, false);
  EXPECT_TRUE(rig.harness.output().shapes.empty());
  EXPECT_EQ(rig.tab("Video options"), nullptr);
  rig.add_bitmap(227, {636, 454});
  // The bitmap is there now, so a second false can only come from the shell being on another page.
  // The two conditions are tested one at a time.
  shell::testing::arrange_shell(*rig.desktop).page = shell::ShellPage::Home;
  rig.harness.frame();
  EXPECT_EQ(rig.answer, false);
  shell::testing::arrange_shell(*rig.desktop).page = shell::ShellPage::Settings;
  rig.harness.frame();
  EXPECT_EQ(rig.answer, true);
  EXPECT_NE(rig.tab("Video options"), nullptr);
}

// The origin is relative to the corner of the content, and the test adds that corner back.
struct OriginCase {
  ui::Vec2 view;
  ui::Vec2 origin;
};

TEST(OriginalSettingsPage, OriginIsCentredButTheStripAlwaysStaysInTheContent) {
  // Vertically the offset is the smaller of half the spare height over 431, rounded down, and the
  // whole spare height over 453, but at least 0. For 460 that is min(14, 7) = 7; for 475 both give
  // 22, the point where centring takes over; for 800 it is min(184, 347) = 184. Horizontally it is
  // half of the width beyond 636, so 700 gives 32.
  constexpr OriginCase kCases[] = {
      {{600.0F, 400.0F}, {0.0F, 0.0F}},    // smaller than the content: offsets 0, scroll bars
      {{640.0F, 440.0F}, {2.0F, 0.0F}},    // between 431 and 453: the page stays at the top
      {{700.0F, 460.0F}, {32.0F, 7.0F}},   // centring would give 14 and push the strip past 460
      {{700.0F, 475.0F}, {32.0F, 22.0F}},  // from 475 on the page is centred
      {{1280.0F, 800.0F}, {322.0F, 184.0F}},
  };
  for (const OriginCase& c : kCases) {
    // The content is never smaller than what the page needs. In a smaller view it reaches past the
    // visible part and scrolls instead of squeezing the page.
    const float height = std::max(c.view.y, kSettingsContentHeight);
    // Starts away from zero on purpose, so that an origin computed without the content's corner
    // fails in every case.
    const ui::Rect content{{10.0F, 20.0F}, {10.0F + std::max(c.view.x, kSettingsPageWidth), 20.0F + height}};
    const ui::Vec2 origin = settings_page_origin(content, c.view);
    EXPECT_EQ(origin, (ui::Vec2{10.0F + c.origin.x, 20.0F + c.origin.y})) << c.view.x << " x " << c.view.y;
    // The strip is the lowest part of the content. In the 460 case it just fits: 27 + 453 = 480,
    // the same as 20 + 460.
    EXPECT_LE(origin.y + kSettingsContentHeight, content.max.y);
  }
}

TEST(OriginalSettingsPage, TheStripOfAdditionalPagesCanBeReachedInAShortWindow) {
  PageRig rig({700.0F, 460.0F});
  const ui::AccessNode* strip_button = rig.harness.find_node(Role::Button, "Data and controls");
  ASSERT_NE(strip_button, nullptr);
  ASSERT_TRUE(strip_button->bounds.has_value());
  // Index 3 is the lower edge. It has to lie inside the window, or the strip would be drawn but
  // out of reach.
  EXPECT_LE((*strip_button->bounds)[3], 460.0);
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Data and controls"));
  EXPECT_EQ(rig.state.page_choice, kDataControlsPage);
}

TEST(OriginalSettingsPage, TabsAreWalkedByKeysWithSound24) {
  PageRig rig;
  // The keys go to the focused widget, so a tab must have the focus before the walk starts.
  ASSERT_TRUE(rig.harness.act_on_node(Role::Tab, "Video options", ui::kActionFocus));
  // Drops whatever was requested up to here, so the comparison below sees the sound of one key
  // press only.
  rig.artwork.sounds.clear();
  rig.harness.key(ui::Key::ArrowRight);
  rig.harness.frame();
  // The arrow selects as it moves; no further key is needed to open the tab.
  EXPECT_EQ(rig.state.page_choice, kAudioOptionsTab);
  EXPECT_EQ(rig.artwork.sounds, std::vector<std::uint8_t>{kSettingsSound});
  EXPECT_NE(rig.harness.find_node(Role::Button, "Play sound effect"), nullptr);
  rig.harness.key(ui::Key::End);
  rig.harness.frame();
  EXPECT_EQ(rig.state.page_choice, kMusicOptionsTab);
  rig.artwork.sounds.clear();
  // The last tab does not wrap round to the first. The sound is requested even so, because it
  // answers the key and not a change of page.
  rig.harness.key(ui::Key::ArrowRight);
  rig.harness.frame();
  EXPECT_EQ(rig.state.page_choice, kMusicOptionsTab);
  EXPECT_EQ(rig.artwork.sounds, std::vector<std::uint8_t>{kSettingsSound});
  rig.harness.key(ui::Key::Home);
  rig.harness.frame();
  EXPECT_EQ(rig.state.page_choice, kVideoOptionsTab);
}

TEST(OriginalSettingsPage, AnEmptyTabStringShowsTheBuiltInText) {
  PageRig rig;
  // String 2130 takes the place of a built-in tab text: the second tab is now found as "Sound" and
  // no longer as "Audio options".
  rig.artwork.strings.base = {{2129, ""}, {2130, "Sound"}};
  rig.harness.frame();
  EXPECT_NE(rig.tab("Video options"), nullptr);
  EXPECT_NE(rig.tab("Sound"), nullptr);
  // A chosen language without string 442 reads the censor option's built-in text.
  rig.artwork.strings.imported = frontend_menu::OriginalStringTable{{2002, "Einfach."}};
  rig.harness.frame();
  EXPECT_NE(rig.harness.find_node(Role::CheckBox, "Censor Messages in multiplayer games."), nullptr);
}

TEST(OriginalSettingsPage, ADetailChoiceIsNeverStored) {
  PageRig rig;
  const ui::AccessNode* full =
      rig.harness.find_node(Role::RadioButton, "Full, including parallax background.");
  ASSERT_NE(full, nullptr);
  // Full detail is shown as the choice from the first frame, before anything was clicked.
  EXPECT_EQ(full->toggled, true);
  rig.artwork.sounds.clear();
  ASSERT_TRUE(rig.harness.click_node(Role::RadioButton, "Simple detail."));
  EXPECT_EQ(rig.artwork.sounds, std::vector<std::uint8_t>{kSettingsSound});
  // The click asked for its sound, but the buttons must be judged on a newly drawn frame, where
  // full detail is marked again.
  rig.harness.frame();
  EXPECT_EQ(rig.harness.find_node(Role::RadioButton, "Full, including parallax background.")->toggled, true);
  EXPECT_EQ(rig.harness.find_node(Role::RadioButton, "Simple detail.")->toggled, false);
}

TEST(OriginalSettingsPage, EnteringOnTheVideoTabFocusesFullDetailOnce) {
  PageRig rig;
  rig.harness.frame();
  const std::optional<ui::WidgetId> full =
      rig.harness.find_node_id(Role::RadioButton, "Full, including parallax background.");
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(ui::focused_widget(rig.harness.context()), full);
  // Entering is a one-time event. Once the focus was placed the flag is cleared, so later frames
  // leave the focus where the user moves it.
  EXPECT_FALSE(rig.state.page_entered);
}

TEST(OriginalSettingsPage, PlayCyclesThroughTheFourSamplesAndLoopTurnsItIntoStop) {
  PageRig rig;
  // Chooses the tab through the state instead of by keys; the page follows it on the next frame.
  rig.state.page_choice = kAudioOptionsTab;
  rig.harness.frame();
  // Five plays for four samples, so the last one has to wrap round to the first.
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(rig.harness.click_node(Role::Button, "Play sound effect")) << i;
    rig.artwork.playing = false;  // a single sample has ended
    rig.harness.frame();
  }
  std::vector<std::uint16_t> ids;
  for (const auto& [id, repeat] : rig.artwork.samples) ids.push_back(id);
  // The ids are not consecutive, so the page must step through a list of samples and cannot simply
  // add one.
  EXPECT_EQ(ids, (std::vector<std::uint16_t>{2132, 2134, 2135, 2136, 2132}));
  EXPECT_EQ(rig.desktop->data().audio_status(), "Playing frontend sample.");

  ASSERT_TRUE(rig.harness.click_node(Role::CheckBox, "Loop samples"));
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Play sound effect"));
  // After five plays the cycle stands at the second sample, hence 2134. The flag is true because
  // the loop box was ticked before the click.
  EXPECT_EQ(rig.artwork.samples.back(), (std::pair<std::uint16_t, bool>{2134, true}));
  rig.artwork.ready = false;  // Stop stays enabled even when the samples stop being ready
  rig.harness.frame();
  // Nothing cleared playing after the looped sample began, so the button is now found under its
  // other name.
  const ui::AccessNode* stop = rig.harness.find_node(Role::Button, "Stop samples");
  ASSERT_NE(stop, nullptr);
  EXPECT_FALSE(stop->disabled);
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Stop samples"));
  EXPECT_EQ(rig.desktop->data().audio_status(), "Frontend samples stopped.");
  // Stopping also forgets the playback in the page's own state, not just in the audio behind it.
  EXPECT_FALSE(rig.state.sample_playback.has_value());
}

TEST(OriginalSettingsPage, AFailedPlayKeepsThePlaybackAndStillAdvances) {
  PageRig rig;
  rig.state.page_choice = kAudioOptionsTab;
  // Set before the click, so that the very first play is refused.
  rig.artwork.play_error = "Audio output is unavailable";
  rig.harness.frame();
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Play sound effect"));
  EXPECT_EQ(rig.desktop->data().audio_status(),
            "Frontend sample could not play: Audio output is unavailable. Previous playback retained.");
  // The index moves from 0 to 1 despite the failure, so the next click tries the second sample and
  // does not repeat the failed one.
  EXPECT_EQ(rig.state.next_sample_index, 1U);
}

TEST(OriginalSettingsPage, CdRowsFlipOnADoubleClickAndNeverExceedNine) {
  PageRig rig;
  // A reference into the desktop's records: changes made here are drawn on the next frame, and the
  // effect of a click can be read back without asking again.
  frontend_cd::CdOrderDesk& cd = shell::testing::arrange_audio_records(*rig.desktop).cd;
  // The title count and the order have to describe the same disc, so both are set for nine titles.
  cd.title_count = 9;
  cd.order = frontend_cd::default_cd_order(9).value();
  rig.state.page_choice = kMusicOptionsTab;
  rig.harness.frame();
  const std::size_t rows = cd.order->rows.size();
  EXPECT_LE(rows, 9U);
  ASSERT_GE(rows, 1U);
  // A row's word carries more than the title number, so it is masked before it is compared with
  // the name on screen.
  const std::string first =
      "CD row 1: Title " + std::to_string(cd.order->rows[0].word & frontend_cd::kTitleMask);
  const bool before = cd.order->rows[0].checked;
  ASSERT_TRUE(rig.harness.click_node(Role::Button, first));
  // One click selects the row and leaves its check mark alone.
  EXPECT_EQ(cd.order->selected, 0U);
  EXPECT_EQ(cd.order->rows[0].checked, before);
  // The second click follows at once on the same row, so the pair counts as a double click and
  // flips the mark.
  ASSERT_TRUE(rig.harness.click_node(Role::Button, first));
  EXPECT_EQ(cd.order->rows[0].checked, !before);
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Deselect all"));
  // Every row ends unchecked, whatever the double click left behind.
  for (const frontend_cd::CdOrderRow& row : cd.order->rows) EXPECT_FALSE(row.checked);
}

TEST(OriginalSettingsPage, ClicksOnDifferentRowsOnlyMoveTheSelectionAndAThirdClickStartsAgain) {
  PageRig rig;
  frontend_cd::CdOrderDesk& cd = shell::testing::arrange_audio_records(*rig.desktop).cd;
  cd.title_count = 9;
  cd.order = frontend_cd::default_cd_order(9).value();
  rig.state.page_choice = kMusicOptionsTab;
  rig.harness.frame();
  // Builds the name from the current rows at each call. The index counts from 0 and the name from
  // 1, so row_name(1) starts with "CD row 2".
  const auto row_name = [&](std::size_t i) {
    return "CD row " + std::to_string(i + 1) + ": Title " +
           std::to_string(cd.order->rows[i].word & frontend_cd::kTitleMask);
  };
  // A copy to compare with; cd.order itself changes with the clicks.
  const std::vector<frontend_cd::CdOrderRow> before = cd.order->rows;
  ASSERT_TRUE(rig.harness.click_node(Role::Button, row_name(0)));
  // As quick as a double click, but on another row, so it must count as a first click there.
  // Otherwise moving fast through the list would flip marks.
  ASSERT_TRUE(rig.harness.click_node(Role::Button, row_name(1)));
  EXPECT_EQ(cd.order->selected, 1U);
  EXPECT_EQ(cd.order->rows, before);
  // Two quick clicks on row 2 flip it; a third quick click only starts a new double click.
  ASSERT_TRUE(rig.harness.click_node(Role::Button, row_name(1)));
  EXPECT_EQ(cd.order->rows[1].checked, !before[1].checked);
  ASSERT_TRUE(rig.harness.click_node(Role::Button, row_name(1)));
  // The third click does not pair up with the second. If it did, the mark would flip back and
  // equal its old value again.
  EXPECT_EQ(cd.order->rows[1].checked, !before[1].checked);
}

TEST(OriginalSettingsPage, WithoutACdOrderTheListIsUnavailableAndTheButtonsDisabled) {
  PageRig rig;
  // Removes the order explicitly, so the test does not depend on what a new desktop starts with.
  shell::testing::arrange_audio_records(*rig.desktop).cd.order.reset();
  rig.state.page_choice = kMusicOptionsTab;
  rig.harness.frame();
  for (std::string_view name : {"Select all", "Deselect all"}) {
    const ui::AccessNode* node = rig.harness.find_node(Role::Button, name);
    ASSERT_NE(node, nullptr) << name;
    EXPECT_TRUE(node->disabled) << name;
  }
  // The note takes the place of the rows, so the user learns why the two buttons cannot be used.
  EXPECT_NE(rig.harness.find_node(Role::Label, kMusicTracksNote), nullptr);
}

TEST(OriginalSettingsPage, TheAudioTabAsksToImportTheSamplesWhileTheyAreIncomplete) {
  PageRig rig;
  rig.state.page_choice = kAudioOptionsTab;
  rig.artwork.ready = false;
  rig.harness.frame();
  // The button stays visible but disabled, and the label checked next names the step that is
  // missing.
  EXPECT_TRUE(rig.harness.find_node(Role::Button, "Play sound effect")->disabled);
  EXPECT_NE(rig.harness.find_node(Role::Label, kImportSamplesFirst), nullptr);
}

TEST(OriginalSettingsPage, AnAdditionalPageLeavesNoTabSelected) {
  PageRig rig;
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Music order tools"));
  rig.harness.frame();
  EXPECT_EQ(rig.state.page_choice, kMusicOrderPage);
  for (std::string_view name : {"Video options", "Audio options", "Music options"}) {
    ASSERT_NE(rig.tab(name), nullptr);
    // Written as "not true" because a tab may report either false or no selection at all; both
    // mean that it is not chosen.
    EXPECT_NE(rig.tab(name)->selected, true) << name;
  }
  // The tabs remain while the additional page's body is drawn within the same settings page.
  EXPECT_NE(rig.harness.find_node(Role::Button, "Apply music files"), nullptr);
  EXPECT_EQ(rig.harness.find_node(Role::Button, "Music order tools")->description,
            "Additional setting, not part of the original game.");
}

// End to end on a user folder: the Settings entry opens the page, the tabs are walked by keys, the
// audio levels are applied and then a further change cancelled, the CD order is reordered and saved,
// the music files are saved, and a new desktop on the same folder reads them all back.
TEST(OriginalSettingsPage, EndToEndFromTheSettingsEntryThroughEveryRecord) {
  testkit::GameFolder user;
  // The folder is declared before both rigs, so it is still there when the second one reads it and
  // is removed only after both are gone.
  PageRig rig({1280.0F, 800.0F}, true, user.root());
  // The rig starts on Settings. Going back to Home first makes the entry itself do the opening.
  shell::testing::arrange_shell(*rig.desktop).page = shell::ShellPage::Home;
  ASSERT_TRUE(rig.desktop->open_home_destination_page(shell::kHomeSettings));
  rig.harness.frame();
  ASSERT_EQ(rig.answer, true);

  ASSERT_TRUE(rig.harness.act_on_node(Role::Tab, "Video options", ui::kActionFocus));
  rig.artwork.sounds.clear();
  // Two steps lead from video over audio to music, with one sound for each.
  for (int i = 0; i < 2; ++i) {
    rig.harness.key(ui::Key::ArrowRight);
    rig.harness.frame();
  }
  EXPECT_EQ(rig.state.page_choice, kMusicOptionsTab);
  EXPECT_EQ(rig.artwork.sounds, (std::vector<std::uint8_t>{kSettingsSound, kSettingsSound}));

  // The strip is drawn below the page: the chosen page's body shows from the next frame on.
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Audio levels and device"));
  rig.harness.frame();
  ASSERT_TRUE(rig.harness.act_on_node(Role::Slider, "Music volume", ui::kActionDecrement));
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Apply audio settings"));
  // A copy of the applied level. It serves as the yardstick for the host, for Cancel and for the
  // second desktop at the end.
  const audio::ChannelLevel music = rig.desktop->audio_records().applied.levels[0];
  EXPECT_LT(music.volume, 100);
  EXPECT_EQ(rig.desktop->audio_host().level(audio::AudioChannel::Music), music);
  // This second step goes no further than the staged levels, which gives Cancel something to undo
  // without touching what was applied.
  ASSERT_TRUE(rig.harness.act_on_node(Role::Slider, "Music volume", ui::kActionDecrement));
  EXPECT_NE(rig.desktop->audio_records().preferences.staged.levels[0], music);
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Cancel audio changes"));
  EXPECT_EQ(rig.desktop->audio_records().preferences.staged.levels[0], music);

  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Music order tools"));
  rig.harness.frame();
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Default CD"));
  frontend_cd::CdOrderDesk& cd = shell::testing::arrange_audio_records(*rig.desktop).cd;
  ASSERT_TRUE(cd.order.has_value());
  // The move tools act on the selected row, so row 0 is chosen here to make the outcome certain.
  cd.order->selected = 0;
  const std::uint32_t first = cd.order->rows[0].word;
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Move down"));
  // Moving down swaps the row with the next one: the word from index 0 is now at index 1.
  EXPECT_EQ(cd.order->rows[1].word, first);
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Apply CD order"));
  EXPECT_EQ(cd.status, "CD order saved.");
  // Copied after the save, so it holds the rearranged rows and not the default order.
  const std::vector<frontend_cd::CdOrderRow> saved_rows = cd.order->rows;
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Default music files"));
  EXPECT_EQ(rig.desktop->audio_records().music_status, "Music files saved.");

  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Back"));
  EXPECT_EQ(rig.desktop->page(), shell::ShellPage::Home);

  // The first desktop is still alive here, so the records must have been written when they were
  // applied, not when a desktop closes.
  PageRig again({1280.0F, 800.0F}, true, user.root());
  EXPECT_EQ(again.desktop->audio_records().applied.levels[0], music);
  // Choosing the default stores it as an explicit pattern, so the record holds a value here
  // instead of being empty.
  EXPECT_EQ(again.desktop->audio_records().music_pattern, "music/Track{NN}.ogg");
  ASSERT_TRUE(again.desktop->audio_records().cd.order.has_value());
  EXPECT_EQ(again.desktop->audio_records().cd.order->rows, saved_rows);
}

}  // namespace
}  // namespace zk::settings_cd
