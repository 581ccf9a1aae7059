// The comfort and display choices: publication in UI memory, the window's UI size, the largest
// fitting size, the saves through the records, their status lines and the start-up load.
#include "zk/frontend_settings/comfort_display.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "zk/preferences/comfort_record.h"
#include "zk/presentation/view_controls.h"
#include "zk/ui/context.h"
#include "zk/ui/ui_context.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"

namespace zk::frontend_settings {
namespace {

namespace fs = std::filesystem;
using preferences::WorldZoom;
using presentation::ComfortChoice;
using presentation::DisplayChoice;

// Covers both sides of the whole multiples as well as the lower and upper bounds.
TEST(NativeDisplayState, TheLargestWholeSizeThatFitsTheDrawable) {
  struct Case {
    std::uint32_t width, height;
    std::uint8_t fits;
  };
  // 1279x960 fits twice in height but once in width, so it gives 1, and one more pixel of width
  // gives 2. 639x479 divides to 0 both ways and is raised to 1. The largest values check the clamp
  // to 255 before narrowing.
  const Case cases[] = {
      {1280, 800, 1},
      {1920, 1080, 2},
      {2560, 1440, 3},
      {639, 479, 1},
      {0, 1080, 1},
      {1920, 0, 1},
      {640, 480, 1},
      {1279, 960, 1},
      {1280, 960, 2},
      {3840, 2160, 4},
      {std::numeric_limits<std::uint32_t>::max(), std::numeric_limits<std::uint32_t>::max(), 255},
  };
  // The size is added to the message because a failure in the loop would not otherwise tell which
  // case it came from.
  for (const Case& c : cases)
    EXPECT_EQ(native_display_state(c.width, c.height), c.fits) << c.width << "x" << c.height;
}

// Takes one context through several window sizes, so each answer must come from the latest
// reported size and not from an earlier one.
TEST(NativeDisplayState, TheWindowOfTheContextGivesItsDrawableSize) {
  const ui::UiContext context;
  EXPECT_EQ(native_display_state(context), 1) << "no size reported yet";
  ASSERT_TRUE(ui::set_display_choice(context, ui::kDisplayAutomatic));
  ui::update_presentation_scale(context, 2560, 1440);
  // 2560 / 640 is 4 but 1440 / 480 is 3, so the height decides.
  EXPECT_EQ(native_display_state(context), 3);
  // A whole size larger than fits leaves the scale at what fits; the window's size still counts.
  ASSERT_TRUE(ui::set_display_choice(context, ui::display_choice_fixed(4)));
  ui::update_presentation_scale(context, 1920, 1080);
  EXPECT_EQ(native_display_state(context), 2);
  ui::update_presentation_scale(context, 1280, 800);
  EXPECT_EQ(native_display_state(context), 1);
  // A width of zero after valid sizes must fall back to 1 rather than keep the previous answer.
  ui::update_presentation_scale(context, 0, 800);
  EXPECT_EQ(native_display_state(context), 1);
}

// Checks rounding and both bounds, including scales that cannot be converted directly to an
// integer.
TEST(TextPercent, TheLiveScaleGivesABoundedPercent) {
  struct Case {
    float scale;
    std::uint16_t percent;
  };
  // 1.995F and 1.994F lie on either side of the rounding step, near 199.5 and 199.4, so they give
  // 200 and 199. The last three cases must be bounded before the integer cast.
  const Case cases[] = {
      {1.12F, 112},
      {0.5F, 100},
      {3.0F, 200},
      {1.0F, 100},
      {1.01F, 101},
      {1.995F, 200},
      {1.994F, 199},
      {1.25F, 125},
      {-2.0F, 100},
      {std::numeric_limits<float>::infinity(), 200},
      {std::numeric_limits<float>::quiet_NaN(), 100},
  };
  for (const Case& c : cases) EXPECT_EQ(text_percent_of_scale(c.scale), c.percent) << c.scale;
}

// Follows one context from nothing published, through the defaults, to a changed state.
TEST(ComfortPublication, TheDefaultsArePublishedWithTheTextOfTheLiveScale) {
  const ui::UiContext context;
  EXPECT_EQ(comfort_choice(context), std::nullopt);
  EXPECT_FALSE(high_contrast_chosen(context));
  ComfortDisplayState state;
  publish_comfort_choice(context, state);
  const std::optional<ComfortChoice> published = comfort_choice(context);
  ASSERT_TRUE(published);
  EXPECT_EQ(published->revision, 1u);
  EXPECT_EQ(published->text_percent, 100);
  EXPECT_EQ(published->smooth_motion, 1);
  EXPECT_EQ(published->follow_action, 1);
  // These four switches are expected to be off, so one sum of zero covers them all.
  EXPECT_EQ(
      published->reduced_motion + published->reduce_flashing + published->captions + published->high_contrast,
      0);
  EXPECT_TRUE(published->stored());

  // Still false with a choice present, which separates an unset switch from the missing entry
  // checked above.
  EXPECT_FALSE(high_contrast_chosen(context));
  // Changing the state alone reaches no reader; the second publish_comfort_choice below is what
  // makes both changes visible.
  state.comfort.high_contrast = 1;
  state.text_scale = 1.12F;
  publish_comfort_choice(context, state);
  EXPECT_TRUE(high_contrast_chosen(context));
  EXPECT_EQ(comfort_choice(context)->text_percent, 112);
  // The stored record keeps its own text size; only the published copy follows the live scale.
  EXPECT_EQ(state.comfort.text_percent, 100);
}

// The entry is put under the very key that comfort_choice reads, so only the type differs.
TEST(ComfortPublication, AnEntryOfAnotherTypeReadsAsAbsent) {
  const ui::UiContext context;
  {
    // The block ends this guard's life before comfort_choice takes its own guard on the same
    // context.
    const ui::WidgetMemoryGuard guard(context);
    guard.memory().put(ui::widget_id_from_key(kComfortChoiceKey), std::uint32_t{7});
  }
  EXPECT_EQ(comfort_choice(context), std::nullopt);
}

// Saving changes only the state; each display_choice call then carries it to the window and to the
// published copy.
TEST(DisplayPublication, TheChoiceSetsTheWindowsUiSizeAndIsPublished) {
  const ui::UiContext context;
  // A new context starts with kDisplayNone, which differs from the automatic mode, so the first
  // display_choice call has a change to send.
  EXPECT_EQ(ui::display_choice(context), ui::kDisplayNone);
  ComfortDisplayState state;
  display_choice(state.display, context);
  EXPECT_EQ(ui::display_choice(context), ui::kDisplayAutomatic);
  const std::optional<DisplayChoice> published = presentation::read_display_choice(context);
  ASSERT_TRUE(published);
  EXPECT_TRUE(published->stored());
  EXPECT_EQ(published->revision, 1u);

  // The empty folder list protects nothing and the state has no record, so this commits in memory
  // and moves the revision from 1 to 2.
  ASSERT_TRUE(save_display_preferences(state, {}, true, 3, WorldZoom::Wide));
  display_choice(state.display, context);
  EXPECT_EQ(ui::display_choice(context), ui::display_choice_fixed(3));
  EXPECT_EQ(presentation::read_display_choice(context)->index, 2);
  EXPECT_EQ(presentation::read_display_choice(context)->revision, 2u);
  // Repeats the call with an unchanged choice, as happens on every frame, and expects the window
  // mode to hold.
  display_choice(state.display, context);
  EXPECT_EQ(ui::display_choice(context), ui::display_choice_fixed(3));

  // Auto after a factor: the window goes back to Auto, the factor byte stays in the record.
  ASSERT_TRUE(save_display_preferences(state, {}, false, 0, WorldZoom::Wide));
  display_choice(state.display, context);
  EXPECT_EQ(ui::display_choice(context), ui::kDisplayAutomatic);
  // The save above passed factor 0 with the automatic mode, yet the earlier 3 is still there.
  EXPECT_EQ(preferences::display_values(*presentation::read_display_choice(context)).ui_factor, 3);
}

// The note depends on both the stored size and the window, so the same choice is tried against
// several fitting sizes.
TEST(DisplayNote, AStoredSizeLargerThanTheWindowFitsIsRetainedAndSaysSo) {
  ComfortDisplayState state;
  ASSERT_TRUE(save_display_preferences(state, {}, true, 3, WorldZoom::Original));
  // 1920x1080 fits 2, which is less than the stored 3; 2560x1440 below fits exactly 3 and needs no
  // note.
  EXPECT_EQ(retained_ui_size_note(state.display, native_display_state(1920, 1080)),
            "Saved 3x choice retained; this window fits up to 2x.");
  EXPECT_EQ(retained_ui_size_note(state.display, native_display_state(2560, 1440)), std::nullopt);
  // A fitting size of 0 is treated as 1, so the text never offers 0x.
  EXPECT_EQ(retained_ui_size_note(state.display, 0), "Saved 3x choice retained; this window fits up to 1x.");
  ASSERT_TRUE(save_display_preferences(state, {}, false, 0, WorldZoom::Original));
  // The factor 3 is still stored here, but the automatic mode means no whole size is being held
  // back.
  EXPECT_EQ(retained_ui_size_note(state.display, 1), std::nullopt);
}

// Gives each test its own temporary folder and a state whose two records point into it. The
// pelmora folder below the root is left for a save or put to create, so tests can check that a
// refused save left nothing behind.
class UserFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel runs apart, and the counter keeps the tests within one run
    // apart.
    root_ = fs::temp_directory_path() / fmt::format("zk-frontend-settings-{}-{}", ::getpid(), counter_++);
    // Process ids are reused, so a folder left by an interrupted run may carry the same name.
    fs::remove_all(root_);
    fs::create_directories(root_);
    storages_ = settings_file::open_user_record_storages((root_ / "pelmora").string());
    // Loading is skipped on purpose: the state has its records but still holds the defaults at
    // revision 1.
    state_.display_record = *storages_.display;
    state_.comfort_record = *storages_.comfort;
  }
  void TearDown() override { fs::remove_all(root_); }
  // Reads in binary mode so that line ends are compared exactly as written. A file that cannot be
  // opened gives an empty string.
  [[nodiscard]] static std::string text_of(const settings_file::RecordStorage& storage) {
    std::ifstream in(storage.path(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Writes raw text past the encoder, which lets a test store records that a save would not
  // produce. The folder has to be made first because std::ofstream does not create it.
  static void put(const settings_file::RecordStorage& storage, std::string_view text) {
    fs::create_directories(storage.directory);
    std::ofstream(storage.path(), std::ios::binary) << text;
  }

  fs::path root_;
  settings_file::UserRecordStorages storages_;
  ComfortDisplayState state_;
  // Static because a new fixture object is built for each test; an ordinary member would start at
  // 0 every time.
  static inline int counter_ = 0;
};

// The refusal comes from the setter, before any write, so neither the state nor the disk may show
// a trace of the edit.
TEST_F(UserFolder, ASwitchWithATextScaleOutsideTheFiveSizesIsRefusedAndNothingChanges) {
  state_.text_scale = 1.12F;
  // The copy takes 112 from the live scale, although the stored choice still says 100; this is
  // what makes switching high contrast fail.
  ComfortChoice edited = comfort_working_copy(state_);
  EXPECT_EQ(edited.text_percent, 112);
  edited.high_contrast = 1;
  const auto saved = save_comfort_preferences(state_, {}, edited);
  EXPECT_EQ(
      comfort_save_status(saved, state_),
      "Comfort choices not applied: Text size must be 100, 125, 150, 175 or 200 percent.. Current choices "
      "retained.");
  EXPECT_EQ(state_.comfort.high_contrast, 0);
  EXPECT_EQ(state_.comfort.revision, 1u);
  EXPECT_EQ(state_.text_scale, 1.12F);
  // No file may exist, since the setter is called before write_record.
  EXPECT_FALSE(fs::exists(state_.comfort_record->path()));

  // Choosing one of the five sizes saves normally.
  edited.text_percent = 150;
  // edited still has high contrast on from the refused attempt, so this save carries both changes
  // and the file shows contrast=1 with text=150.
  const auto chosen = save_comfort_preferences(state_, {}, edited);
  EXPECT_EQ(comfort_save_status(chosen, state_), "Comfort choices saved.");
  EXPECT_EQ(state_.text_scale, 1.5F);
  // Two fields changed in one save, and the revision rises by one.
  EXPECT_EQ(state_.comfort.revision, 2u);
  EXPECT_EQ(
      text_of(*state_.comfort_record),
      "zk-comfort\nversion=1\nmotion=0\nflashing=0\ncaptions=0\nsmooth=1\nfollow=1\ncontrast=1\ntext=150\n");
}

// The revision counts changes of the choice, not saves, while the file is written on every save
// that has a record.
TEST_F(UserFolder, SavingTheSameChoicesAgainKeepsTheRevisionAndRewritesTheFile) {
  ASSERT_TRUE(save_display_preferences(state_, {}, true, 2, WorldZoom::More));
  // The empty braces stand for a successful result, so the text depends on the record alone.
  EXPECT_EQ(display_save_status({}, state_), "Display choices saved.");
  // With the file removed, its presence after the next save proves that the unchanged choice was
  // written again.
  fs::remove(state_.display_record->path());
  ASSERT_TRUE(save_display_preferences(state_, {}, true, 2, WorldZoom::More));
  // The first save moved the revision from 1 to 2 and the identical second one left it there.
  EXPECT_EQ(state_.display.revision, 2u);
  EXPECT_EQ(text_of(*state_.display_record), "zk-display\nversion=1\nui=2\nworld=more\n");

  ComfortChoice edited = comfort_working_copy(state_);
  edited.captions = 1;
  ASSERT_TRUE(save_comfort_preferences(state_, {}, edited));
  fs::remove(state_.comfort_record->path());
  ASSERT_TRUE(save_comfort_preferences(state_, {}, edited));
  EXPECT_EQ(state_.comfort.revision, 2u);
  EXPECT_TRUE(fs::exists(state_.comfort_record->path()));

  // Auto after a factor writes "auto" and keeps the factor byte in memory.
  ASSERT_TRUE(save_display_preferences(state_, {}, false, 0, WorldZoom::More));
  EXPECT_EQ(text_of(*state_.display_record), "zk-display\nversion=1\nui=auto\nworld=more\n");
  // The file no longer mentions the size 2, so after this save it survives in memory alone.
  EXPECT_EQ(preferences::display_values(state_.display).ui_factor, 2);
}

// The root itself is declared protected, and the records lie in a folder below it, so both saves
// must be refused.
TEST_F(UserFolder, AFolderInsideTheGameDataFolderRefusesEverySaveAndKeepsTheChoices) {
  const std::string guarded[] = {root_.string()};
  const auto display = save_display_preferences(state_, guarded, true, 2, WorldZoom::Wide);
  EXPECT_EQ(
      display_save_status(display, state_),
      "Display choices not applied: User settings must be outside the original game-data folder. Current "
      "choices retained.");
  ComfortChoice edited = comfort_working_copy(state_);
  edited.reduced_motion = 1;
  const auto comfort = save_comfort_preferences(state_, guarded, edited);
  // The message is read from the error directly here, without the wording that comfort_save_status
  // puts around it.
  EXPECT_EQ(comfort.error().message(), "User settings must be outside the original game-data folder");
  EXPECT_EQ(state_.display.revision, 1u);
  EXPECT_EQ(state_.comfort.revision, 1u);
  EXPECT_EQ(state_.comfort.reduced_motion, 0);
  // Not even the folder may have been created, because the path check runs before the write.
  EXPECT_FALSE(fs::exists(root_ / "pelmora"));
}

// Uses a state of its own instead of the fixture's, because the fixture fills in both records.
TEST_F(UserFolder, WithoutARecordPathASaveCommitsInMemoryForThisRun) {
  ComfortDisplayState state;
  ASSERT_TRUE(save_display_preferences(state, {}, false, 0, WorldZoom::Wide));
  EXPECT_EQ(display_save_status({}, state), "Display choices apply for this run.");
  ComfortChoice edited = comfort_working_copy(state);
  edited.high_contrast = 1;
  const auto saved = save_comfort_preferences(state, {}, edited);
  EXPECT_EQ(comfort_save_status(saved, state), "Comfort choices apply for this run.");
  EXPECT_EQ(state.comfort.high_contrast, 1);
  EXPECT_EQ(state.display.index, 2);
}

// Saves through one state and loads into a fresh one from the same storages, so the values can
// only have come from the files.
TEST_F(UserFolder, ANewDesktopReadsTheSavedChoicesBack) {
  ASSERT_TRUE(save_display_preferences(state_, {}, true, 2, WorldZoom::Wide));
  ComfortChoice edited = comfort_working_copy(state_);
  edited.high_contrast = 1;
  edited.text_percent = 175;
  ASSERT_TRUE(save_comfort_preferences(state_, {}, edited));

  ComfortDisplayState next;
  load_display_and_comfort(next, storages_.display, storages_.comfort, {});
  // The comfort load also succeeded, but it writes no message of its own and leaves the display
  // text in place.
  EXPECT_EQ(next.display_status_line, "Saved display choices loaded.");
  EXPECT_EQ(preferences::display_values(next.display),
            (preferences::DisplayValues{true, 2, WorldZoom::Wide}));
  // Loaded values that differ from the defaults count as one change.
  EXPECT_EQ(next.display.revision, 2u);
  EXPECT_EQ(next.comfort.revision, 2u);
  EXPECT_EQ(next.comfort.high_contrast, 1);
  EXPECT_EQ(next.comfort.text_percent, 175);
  // The live scale is derived from the loaded 175 percent; without that the next publication would
  // go back to 100.
  EXPECT_EQ(next.text_scale, 1.75F);
  // Loading also hands over the records, so later saves of the new state go to the same files.
  EXPECT_EQ(next.display_record->path(), storages_.display->path());
  EXPECT_EQ(next.comfort_record->path(), storages_.comfort->path());
}

// Goes through three failures in turn: an incomplete record, a value the setter refuses, and
// storages that could not be opened.
TEST_F(UserFolder, AFailedLoadKeepsTheChoicesAndTheSharedLineShowsTheLaterMessage) {
  // The display record is valid, so its success message is set first and then replaced by the
  // comfort failure.
  put(*storages_.display, "zk-display\nversion=1\nui=1\nworld=more\n");
  put(*storages_.comfort, "zk-comfort\nversion=1\nmotion=0\n");
  ComfortDisplayState next;
  load_display_and_comfort(next, storages_.display, storages_.comfort, {});
  EXPECT_EQ(next.display_status_line,
            "Comfort choices not loaded: Comfort preferences lack flashing.. Defaults retained.");
  // The display choice was loaded although the shared line reports the comfort failure, which
  // shows that the two loads are independent.
  EXPECT_EQ(next.display.index, 1);
  EXPECT_EQ(next.comfort.revision, 1u);

  // A stored text size outside the five reaches the setter, whose text stands on the line.
  put(*storages_.comfort,
      "zk-comfort\nversion=1\nmotion=0\nflashing=0\ncaptions=0\nsmooth=1\nfollow=1\ncontrast=0\ntext=110\n");
  load_display_and_comfort(next, storages_.display, storages_.comfort, {});
  EXPECT_EQ(next.display_status_line, "Text size must be 100, 125, 150, 175 or 200 percent.");

  // One error serves for both storages, so neither record can be opened and the line ends with the
  // message of the comfort part, which runs last.
  const auto none =
      std::unexpected(base::TextError("No absolute user application-data directory is available"));
  ComfortDisplayState unavailable;
  load_display_and_comfort(unavailable, settings_file::OpenedStorage(none),
                           settings_file::OpenedStorage(none), {});
  EXPECT_EQ(unavailable.display_status_line,
            "Comfort choices not loaded: No absolute user application-data directory is available. Defaults "
            "retained.");
  // Without records, later saves on this state would apply in memory for this run.
  EXPECT_FALSE(unavailable.display_record);
  EXPECT_FALSE(unavailable.comfort_record);
  EXPECT_EQ(unavailable.display.revision, 1u);
}

}  // namespace
}  // namespace zk::frontend_settings
