// The display size and framing section and the comfort choices section, driven headless through the
// accessibility tree: what they offer, what a choice saves, where the outcome is written and what a
// new desktop state reads back from the user folder.
#include "zk/settings_sections/display_sections.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "zk/frontend_settings/comfort_display.h"
#include "zk/preferences/display_record.h"
#include "zk/presentation/view_controls.h"
#include "zk/settings_file/user_records.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/focus_cue.h"
#include "zk/ui_testkit/harness.h"

namespace zk::settings_sections {
namespace {

namespace fs = std::filesystem;
using frontend_settings::ComfortDisplayState;
using preferences::WorldZoom;
using ui::Role;

// A page that shows one of the sections over a desktop state's choices, in a window of a given
// drawable size.
class SectionPage {
 public:
  enum class Shows { Comfort, DisplayAndComfort };

  // The callback captures `this` and reads `state` and `protected_folders` whenever a frame runs,
  // so a test may change them between frames. It also ties the harness to this object's address: a
  // page must stay where it was built.
  explicit SectionPage(Shows shows = Shows::DisplayAndComfort)
      : harness_(
            [this, shows](ui::Ui& ui) {
              if (shows == Shows::Comfort) {
                comfort_choices_section(state, protected_folders, ui);
              } else {
                display_and_comfort_settings(state, protected_folders, ui);
              }
            },
            {640.0F, 960.0F}) {}

  // Gives the window its size. Automatic sizing is chosen only when no display choice exists yet,
  // so a fixed size applied earlier survives a later resize, which the test of the retained 3x
  // choice relies on.
  void set_window(std::uint32_t width, std::uint32_t height) {
    if (ui::display_choice(context()) == ui::kDisplayNone)
      static_cast<void>(ui::set_display_choice(context(), ui::kDisplayAutomatic));
    ui::update_presentation_scale(context(), width, height);
  }

  // A const reference is enough for the calls made through it here, including those that set the
  // display choice or move the focus.
  [[nodiscard]] const ui::UiContext& context() const { return harness_.context(); }
  ui_testkit::UiHarness& harness() { return harness_; }
  void frame() { (void)harness_.frame(); }

  [[nodiscard]] const ui::AccessNode* node(Role role, std::string_view name) const {
    return harness_.find_node(role, name);
  }
  // Opens the drop-down named `caption` by an accessibility click.
  void open(std::string_view caption) {
    // The click is carried out before the call returns, so the expanded state can be read right
    // after it. A failed ASSERT leaves only this helper; the test itself goes on and reports its
    // own failures too.
    ASSERT_TRUE(harness_.act_on_node(Role::ComboBox, caption, ui::kActionClick)) << caption;
    ASSERT_NE(node(Role::ComboBox, caption), nullptr);
    ASSERT_EQ(node(Role::ComboBox, caption)->expanded, std::optional<bool>(true)) << caption;
  }
  // The list must be open already, since its rows have no nodes while it is closed.
  void choose(std::string_view row) {
    ASSERT_TRUE(harness_.act_on_node(Role::ListBoxOption, row, ui::kActionClick)) << row;
  }
  void click(Role role, std::string_view name) {
    ASSERT_TRUE(harness_.act_on_node(role, name, ui::kActionClick)) << name;
  }
  // The rows of the open list in tree order, with their selected flags.
  [[nodiscard]] std::vector<std::pair<std::string, bool>> rows() const {
    std::vector<std::pair<std::string, bool>> out;
    std::vector<std::pair<double, std::pair<std::string, bool>>> placed;
    // The rows are gathered first and sorted afterwards, because the order in which the nodes are
    // visited need not be the order on the screen.
    for (const auto& [id, n] : harness_.tree().nodes) {
      if (n.role != Role::ListBoxOption) continue;
      // The second bound serves as the sort key. A row without bounds gets 0 and so sorts ahead of
      // rows placed further down.
      const double top = n.bounds ? (*n.bounds)[1] : 0.0;
      placed.push_back({top, {ui_testkit::node_name(n), n.toggled.value_or(false)}});
    }
    std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& entry : placed) out.push_back(std::move(entry.second));
    return out;
  }
  [[nodiscard]] std::string value_of(Role role, std::string_view name) const {
    const ui::AccessNode* found = node(role, name);
    return found != nullptr && found->value ? *found->value : std::string("<none>");
  }
  // False also when the control does not exist, so a test that must know the control is there has
  // to look for its node as well.
  [[nodiscard]] bool toggled(Role role, std::string_view name) const {
    const ui::AccessNode* found = node(role, name);
    return found != nullptr && found->toggled.value_or(false);
  }

  // Both members come before `harness_`, so they exist before the callback that uses them is set
  // up and are destroyed after it.
  ComfortDisplayState state;
  std::vector<std::string> protected_folders;

 private:
  ui_testkit::UiHarness harness_;
};

// A page whose choices are saved into a temporary user folder.
class UserFolderPage : public ::testing::Test {
 protected:
  // Removes the folder before creating it, since an earlier run with the same process id may have
  // left one behind. The records live in a subfolder, which lets a test protect `root_` and
  // thereby cover the place where the records are saved.
  void SetUp() override {
    root_ = fs::temp_directory_path() / fmt::format("zk-settings-sections-{}-{}", ::getpid(), counter_++);
    fs::remove_all(root_);
    fs::create_directories(root_);
    storages_ = settings_file::open_user_record_storages((root_ / "pelmora").string());
    // Both storages are optional, and the two lines below dereference them.
    ASSERT_TRUE(storages_.display && storages_.comfort);
    // With its records set the page reports choices as saved; a page without them reports that
    // they apply for this run.
    page_.state.display_record = *storages_.display;
    page_.state.comfort_record = *storages_.comfort;
  }
  void TearDown() override { fs::remove_all(root_); }
  // Reads the whole file as raw bytes. The empty braces stand for the end-of-stream iterator, and
  // a file that cannot be opened gives an empty string.
  [[nodiscard]] static std::string text_of(const settings_file::RecordStorage& storage) {
    std::ifstream in(storage.path(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path root_;
  settings_file::UserRecordStorages storages_;
  SectionPage page_;
  // Static because GoogleTest builds a new fixture object for each test; an ordinary member would
  // start at 0 each time and repeat the folder name.
  static inline int counter_ = 0;
};

constexpr std::string_view kContrast = "High contrast controls";

// Follows two changes from click to file and back. The revision counts them: 1 at the start, 2
// after the switch, 3 after the text size.
TEST_F(UserFolderPage, AComfortSwitchIsSavedAtOnceAndANewStateReadsItBack) {
  page_.frame();
  EXPECT_FALSE(page_.toggled(Role::CheckBox, kContrast));
  // Smooth motion is on by default, so the row below that reads it back checks that an untouched
  // choice survives the save.
  EXPECT_TRUE(page_.toggled(Role::CheckBox, "Smooth motion"));
  EXPECT_NE(page_.node(Role::Label, "Comfort and accessibility"), nullptr);
  page_.click(Role::CheckBox, kContrast);
  EXPECT_EQ(page_.state.display_status_line, "Comfort choices saved.");
  EXPECT_EQ(page_.state.comfort.high_contrast, 1);
  EXPECT_EQ(page_.state.comfort.revision, 2u);
  page_.frame();
  EXPECT_TRUE(page_.toggled(Role::CheckBox, kContrast));

  page_.open(kTextSizeCaption);
  page_.choose("150%");
  // The record keeps the size in percent and the state as a factor, so 150% must arrive as 1.5.
  EXPECT_EQ(page_.state.text_scale, 1.5F);
  EXPECT_EQ(page_.state.comfort.revision, 3u);
  page_.frame();
  EXPECT_EQ(page_.value_of(Role::ComboBox, kTextSizeCaption), "150%");

  // A separate state with the same storages, so what it holds can only have come from the files.
  ComfortDisplayState next;
  frontend_settings::load_display_and_comfort(next, storages_.display, storages_.comfort, {});
  EXPECT_EQ(next.comfort.high_contrast, 1);
  EXPECT_EQ(next.comfort.text_percent, 150);
  EXPECT_EQ(next.comfort.smooth_motion, 1);
  EXPECT_EQ(next.comfort.reduced_motion, 0);
  EXPECT_EQ(next.text_scale, 1.5F);
  // A loaded record that differs from the defaults counts as one change from them.
  EXPECT_EQ(next.comfort.revision, 2u);
}

// No records are set on this page, so the choice changes the state in memory and the status
// sentence says how far it reaches.
TEST(ComfortSection, WithoutASettingsFolderTheChoiceAppliesForThisRun) {
  SectionPage page(SectionPage::Shows::Comfort);
  page.frame();
  page.click(Role::CheckBox, "Reduced motion (no camera shake or glide)");
  EXPECT_EQ(page.state.display_status_line, "Comfort choices apply for this run.");
  EXPECT_EQ(page.state.comfort.reduced_motion, 1);
  EXPECT_EQ(page.state.comfort.revision, 2u);
}

// Guards the table that pairs labels with fields: a label tied to the wrong member would compile
// and show only here.
TEST(ComfortSection, EachSwitchEditsItsOwnField) {
  struct Case {
    std::string_view label;
    std::uint8_t presentation::ComfortChoice::*field;
    std::uint8_t after;
  };
  const Case cases[] = {
      {"Reduced motion (no camera shake or glide)", &presentation::ComfortChoice::reduced_motion, 1},
      {"Reduce flashing (steady clock, banners and mines; no whiteouts)",
       &presentation::ComfortChoice::reduce_flashing, 1},
      {"Show sound and match captions during play", &presentation::ComfortChoice::captions, 1},
      {"Smooth motion", &presentation::ComfortChoice::smooth_motion, 0},
      {"Follow action with the camera", &presentation::ComfortChoice::follow_action, 0},
      {kContrast, &presentation::ComfortChoice::high_contrast, 1},
  };
  for (const Case& c : cases) {
    // A fresh page for each row, so earlier clicks do not add up and the defaults are the starting
    // point. Smooth motion and the camera switch start on, which is why a click takes them to 0.
    SectionPage page(SectionPage::Shows::Comfort);
    page.frame();
    const presentation::ComfortChoice before = page.state.comfort;
    page.click(Role::CheckBox, c.label);
    EXPECT_EQ(page.state.comfort.*c.field, c.after) << c.label;
    // Only that field changed.
    presentation::ComfortChoice expected = before;
    // The expected record is the old one with one field and the revision changed, so an edit that
    // spilled into another field would fail the comparison.
    expected.*c.field = c.after;
    expected.revision = before.revision + 1;
    const presentation::ComfortChoice& got = page.state.comfort;
    EXPECT_EQ(
        std::tie(got.revision, got.text_percent, got.reduced_motion, got.reduce_flashing, got.captions,
                 got.smooth_motion, got.follow_action, got.high_contrast),
        std::tie(expected.revision, expected.text_percent, expected.reduced_motion, expected.reduce_flashing,
                 expected.captions, expected.smooth_motion, expected.follow_action, expected.high_contrast))
        << c.label;
  }
}

// The text placed on the status line beforehand works as a marker: a save, even one that changed
// nothing, would have overwritten it and raised the revision.
TEST(ComfortSection, ChoosingTheSelectedTextSizeSavesNothing) {
  SectionPage page(SectionPage::Shows::Comfort);
  page.state.display_status_line = "Earlier outcome.";
  page.frame();
  page.open(kTextSizeCaption);
  EXPECT_EQ(page.rows(),
            (std::vector<std::pair<std::string, bool>>{
                {"100%", true}, {"125%", false}, {"150%", false}, {"175%", false}, {"200%", false}}));
  page.choose("100%");
  page.frame();
  EXPECT_EQ(page.state.display_status_line, "Earlier outcome.");
  EXPECT_EQ(page.state.comfort.revision, 1u);
  EXPECT_EQ(page.node(Role::ListBoxOption, "100%"), nullptr) << "the row click closed the list";
}

// A save covers the whole comfort record, so a text size that is not on offer blocks a change to
// an unrelated switch as well.
TEST_F(UserFolderPage, ATextScaleOutsideTheFiveSizesRefusesASwitchUntilASizeIsChosen) {
  // A factor of 1.12 becomes 112 percent, which is shown but is not among the five sizes.
  page_.state.text_scale = 1.12F;
  page_.frame();
  EXPECT_EQ(page_.value_of(Role::ComboBox, kTextSizeCaption), "112%");
  page_.click(Role::CheckBox, kContrast);
  EXPECT_EQ(page_.state.display_status_line,
            "Comfort choices not applied: Text size must be 100, 125, 150, 175 or 200 percent.. Current "
            "choices retained.");
  EXPECT_EQ(page_.state.comfort.high_contrast, 0);
  EXPECT_EQ(page_.state.text_scale, 1.12F);
  // The refusal comes before the record is written, so no file has appeared.
  EXPECT_FALSE(fs::exists(page_.state.comfort_record->path()));
  page_.frame();
  EXPECT_FALSE(page_.toggled(Role::CheckBox, kContrast)) << "the switch shows the stored choice again";

  page_.open(kTextSizeCaption);
  for (const auto& [row, selected] : page_.rows()) EXPECT_FALSE(selected) << row;
  // The new size replaces the 112 in the working copy, which makes the record acceptable again.
  // The earlier click on the switch is not part of this save, because that frame's copy is gone.
  page_.choose("125%");
  EXPECT_EQ(page_.state.display_status_line, "Comfort choices saved.");
  EXPECT_EQ(page_.state.text_scale, 1.25F);
}

TEST_F(UserFolderPage, AComfortSaveIntoTheGameDataFolderIsRefusedAndSaysSo) {
  // The user folder lies below `root_`, so protecting `root_` covers the record's place too. The
  // page reads this list at the next frame.
  page_.protected_folders = {root_.string()};
  page_.frame();
  page_.click(Role::CheckBox, kContrast);
  EXPECT_TRUE(page_.state.display_status_line.starts_with("Comfort choices not applied: "))
      << page_.state.display_status_line;
  EXPECT_TRUE(page_.state.display_status_line.ends_with(". Current choices retained."));
  EXPECT_EQ(page_.state.comfort.high_contrast, 0);
  EXPECT_EQ(page_.state.comfort.revision, 1u);
}

// The number of whole sizes follows the window: 2560 by 1440 offers up to 3x, while 1280 by 800
// and even 320 by 200 offer 1x. Auto comes first and starts selected.
TEST(DisplaySection, TheUiSizeListHoldsAutoAndTheSizesThatFit) {
  struct Case {
    std::uint32_t width, height;
    std::vector<std::pair<std::string, bool>> rows;
  };
  const Case cases[] = {
      {1280, 800, {{std::string(kAutoUiSize), true}, {"1x", false}}},
      {2560, 1440, {{std::string(kAutoUiSize), true}, {"1x", false}, {"2x", false}, {"3x", false}}},
      {320, 200, {{std::string(kAutoUiSize), true}, {"1x", false}}},
  };
  for (const Case& c : cases) {
    SectionPage page;
    page.set_window(c.width, c.height);
    page.frame();
    EXPECT_EQ(page.value_of(Role::ComboBox, kUiSizeCaption), kAutoUiSize);
    page.open(kUiSizeCaption);
    EXPECT_EQ(page.rows(), c.rows) << c.width << "x" << c.height;
  }
}

// No window size is set here, and the list still holds 1x besides Auto.
TEST(DisplaySection, BeforeTheWindowHasASizeOnlyOneWholeSizeIsOffered) {
  SectionPage page;
  page.frame();
  page.open(kUiSizeCaption);
  EXPECT_EQ(page.rows(),
            (std::vector<std::pair<std::string, bool>>{{std::string(kAutoUiSize), true}, {"1x", false}}));
}

// Covers a saved size that a smaller window can no longer show. It must stay stored and visible
// until the user picks another, rather than being cut down to what fits.
TEST_F(UserFolderPage, AStoredSizeLargerThanTheWindowFitsIsRetainedUntilAnotherIsChosen) {
  ASSERT_TRUE(frontend_settings::save_display_preferences(page_.state, {}, true, 3, WorldZoom::Original));
  page_.set_window(2560, 1440);
  // The save above was called directly and changes the state and its record; the section's own row
  // would have applied the choice to the window, so the test does it here.
  frontend_settings::display_choice(page_.state.display, page_.context());
  // The fixed 3x choice stays in place, because `set_window` replaces a missing choice only.
  page_.set_window(1920, 1080);
  page_.frame();
  const std::string note = "Saved 3x choice retained; this window fits up to 2x.";
  EXPECT_EQ(page_.value_of(Role::ComboBox, kUiSizeCaption), "3x");
  EXPECT_NE(page_.node(Role::Label, note), nullptr);
  page_.open(kUiSizeCaption);
  // No row is selected: the stored 3x lies beyond the last row, and Auto is off.
  EXPECT_EQ(page_.rows(), (std::vector<std::pair<std::string, bool>>{
                              {std::string(kAutoUiSize), false}, {"1x", false}, {"2x", false}}));
  page_.choose("2x");
  EXPECT_EQ(page_.state.display_status_line, "Display choices saved.");
  // The window's choice and the stored one are checked separately, since the row saves first and
  // applies afterwards.
  EXPECT_EQ(ui::display_choice(page_.context()), ui::display_choice_fixed(2));
  EXPECT_EQ(preferences::display_values(page_.state.display),
            (preferences::DisplayValues{true, 2, WorldZoom::Original}));
  page_.frame();
  EXPECT_EQ(page_.node(Role::Label, note), nullptr);
  EXPECT_EQ(page_.value_of(Role::ComboBox, kUiSizeCaption), "2x");
}

// The row ignores a click on Auto while Auto is in use, so no values are returned and nothing is
// saved. The marker text and revision 1 both show it.
TEST(DisplaySection, ChoosingAutoWhenAutoIsChosenChangesNothing) {
  SectionPage page;
  page.state.display_status_line = "Earlier outcome.";
  page.set_window(1920, 1080);
  page.frame();
  page.open(kUiSizeCaption);
  page.choose(kAutoUiSize);
  page.frame();
  EXPECT_EQ(page.state.display_status_line, "Earlier outcome.");
  EXPECT_EQ(page.state.display.revision, 1u);
}

// Going to 2x and then to Auto makes two changes, so the revision ends at 3. The values keep the
// factor 2 with the whole-size flag off, while the window itself goes back to automatic sizing.
TEST(DisplaySection, AutoAfterAWholeSizeKeepsTheFactorInMemory) {
  SectionPage page;
  page.set_window(1920, 1080);
  page.frame();
  page.open(kUiSizeCaption);
  page.choose("2x");
  EXPECT_EQ(page.state.display_status_line, "Display choices apply for this run.");
  page.open(kUiSizeCaption);
  page.choose(kAutoUiSize);
  EXPECT_EQ(preferences::display_values(page.state.display),
            (preferences::DisplayValues{false, 2, WorldZoom::Original}));
  EXPECT_EQ(ui::display_choice(page.context()), ui::kDisplayAutomatic);
  EXPECT_EQ(page.state.display.revision, 3u);
}

// Follows one click to the four places it must reach: the status line, the file, the choice
// published in the window's context and a newly loaded state.
TEST_F(UserFolderPage, WideLandscapeIsWrittenPublishedAndShownOnTheDisplayLine) {
  page_.set_window(1280, 800);
  page_.frame();
  EXPECT_TRUE(page_.toggled(Role::RadioButton, "Original framing"));
  EXPECT_FALSE(page_.toggled(Role::RadioButton, "Wide landscape"));
  page_.click(Role::RadioButton, "Wide landscape");
  EXPECT_EQ(page_.state.display_status_line, "Display choices saved.");
  EXPECT_NE(text_of(*page_.state.display_record).find("wide"), std::string::npos)
      << text_of(*page_.state.display_record);
  const std::optional<presentation::DisplayChoice> published =
      presentation::read_display_choice(page_.context());
  ASSERT_TRUE(published);
  EXPECT_EQ(preferences::display_values(*published).world, WorldZoom::Wide);
  // One change from the starting revision 1, so the published copy is the saved one and not the
  // default.
  EXPECT_EQ(published->revision, 2u);
  page_.frame();
  EXPECT_TRUE(page_.toggled(Role::RadioButton, "Wide landscape"));
  EXPECT_FALSE(page_.toggled(Role::RadioButton, "Original framing"));

  ComfortDisplayState next;
  frontend_settings::load_display_and_comfort(next, storages_.display, storages_.comfort, {});
  EXPECT_EQ(preferences::display_values(next.display).world, WorldZoom::Wide);
}

// The world zoom needs no window size, so this page never sets one.
TEST(DisplaySection, WithoutASettingsFolderEveryChangeAppliesForThisRun) {
  SectionPage page;
  page.frame();
  page.click(Role::RadioButton, "Show more landscape");
  EXPECT_EQ(page.state.display_status_line, "Display choices apply for this run.");
  EXPECT_EQ(preferences::display_values(page.state.display).world, WorldZoom::More);
}

// A refused save must stop before the window is touched. The stored revision stays 1, the window
// stays automatic and the next frame shows Auto again.
TEST_F(UserFolderPage, ARefusedDisplaySaveKeepsTheChoicesAndTheWindowsSize) {
  page_.protected_folders = {root_.string()};
  page_.set_window(1920, 1080);
  page_.frame();
  page_.open(kUiSizeCaption);
  page_.choose("2x");
  EXPECT_TRUE(page_.state.display_status_line.starts_with("Display choices not applied: "))
      << page_.state.display_status_line;
  EXPECT_TRUE(page_.state.display_status_line.ends_with(". Current choices retained."));
  EXPECT_EQ(ui::display_choice(page_.context()), ui::kDisplayAutomatic);
  EXPECT_EQ(page_.state.display.revision, 1u);
  page_.frame();
  EXPECT_EQ(page_.value_of(Role::ComboBox, kUiSizeCaption), kAutoUiSize);
}

// Moves through the list of Auto, 1x, 2x and 3x by keyboard alone. A key is followed by a frame
// before the focus is read, because the input takes effect when a frame runs.
TEST(DisplaySection, TheUiSizeListFollowsTheKeysAndEscapeClosesIt) {
  SectionPage page;
  page.set_window(2560, 1440);
  page.frame();
  page.open(kUiSizeCaption);
  page.frame();
  const auto focused_row = [&]() -> std::string {
    const std::optional<ui::WidgetId> focus = ui::focused_widget(page.context());
    const ui::AccessNode* n = focus ? page.harness().node(*focus) : nullptr;
    return n == nullptr ? std::string("<none>") : ui_testkit::node_name(*n);
  };
  EXPECT_EQ(focused_row(), kAutoUiSize) << "the list opens on the selected row";
  page.harness().key(ui::Key::ArrowDown);
  page.frame();
  EXPECT_EQ(focused_row(), "1x");
  page.harness().key(ui::Key::End);
  page.frame();
  EXPECT_EQ(focused_row(), "3x");
  page.harness().key(ui::Key::ArrowDown);
  page.frame();
  EXPECT_EQ(focused_row(), "3x") << "the focus stops at the last row";
  page.harness().key(ui::Key::Home);
  page.frame();
  EXPECT_EQ(focused_row(), kAutoUiSize);
  page.harness().key(ui::Key::Escape);
  page.frame();
  page.frame();
  EXPECT_EQ(page.node(Role::ComboBox, kUiSizeCaption)->expanded, std::optional<bool>(false));
  // Moving the focus over the rows and closing with Escape chooses nothing, so the revision has
  // not moved.
  EXPECT_EQ(page.state.display.revision, 1u);
}

using ui_testkit::cue_squares_inside;

// The four controls stand for the four places where the sections paint a cue: the switches, the
// two drop-downs and the framing labels. A missing paint call would fail its own row.
TEST(DisplaySection, TheFocusedControlShowsTheBlackDottedCue) {
  struct Case {
    Role role;
    std::string_view name;
  };
  const Case cases[] = {
      {Role::CheckBox, kContrast},
      {Role::ComboBox, kTextSizeCaption},
      {Role::ComboBox, kUiSizeCaption},
      {Role::RadioButton, "Show more landscape"},
  };
  for (const Case& c : cases) {
    SectionPage page;
    page.frame();
    const std::optional<ui::WidgetId> id = page.harness().find_node_id(c.role, c.name);
    ASSERT_TRUE(id) << c.name;
    // The count without focus must be 0, so the squares found later come from the cue and not from
    // the control's usual drawing.
    EXPECT_EQ(cue_squares_inside(page.harness().output(), page.node(c.role, c.name)), 0) << c.name;
    // The focus is asked for between frames, so the cue can appear only in the next one drawn.
    ui::request_focus(page.context(), *id);
    page.frame();
    EXPECT_GT(cue_squares_inside(page.harness().output(), page.node(c.role, c.name)), 4) << c.name;
  }
}

}  // namespace
}  // namespace zk::settings_sections
