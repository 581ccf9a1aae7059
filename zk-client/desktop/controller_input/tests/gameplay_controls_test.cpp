// The gameplay control bindings: the presets, the saved text read back, every refusal of a saved
// file by its sentence, the conflict check, the assignments, and the store's load, apply and save.
#include "zk/controller_input/gameplay_controls.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "zk/controller_input/controls_store.h"
#include "zk/ui/input.h"

namespace zk::controller_input {
namespace {

using ui::Key;

// The control records store keys as bytes, so expected keys go through this cast before they are
// compared.
constexpr std::uint8_t key(Key k) {
  return static_cast<std::uint8_t>(k);
}

// Converting char to uint8_t wraps modulo 256, so "\xff" becomes 255 whether char is signed or
// not. The invalid-text case depends on that.
std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

// Success comes back as the word "read", so an accepted text can sit in the same table as the
// refused ones.
std::string read_refusal(std::string_view text) {
  const auto read = read_gameplay_controls(bytes_of(text));
  return read ? std::string("read") : read.error().message();
}

// The modern preset's saved text with one line replaced (line numbers from 0).
std::string with_line(std::size_t line, std::string_view replacement) {
  // Each call starts from a freshly written preset, so replacements never add up between cases.
  std::string text = write_gameplay_controls(modern_preset());
  std::size_t start = 0;
  // Every step lands just past the next newline. The line must exist: past the last newline find
  // gives npos, and adding 1 wraps the start back to 0.
  for (std::size_t i = 0; i < line; ++i) start = text.find('\n', start) + 1;
  const std::size_t end = text.find('\n', start);
  // The newline at `end` stays, so the number of lines is unchanged unless the replacement brings
  // its own.
  return text.replace(start, end - start, replacement);
}

TEST(GameplayControlsText, TheModernPresetIsWrittenAndReadBack) {
  const std::string text = write_gameplay_controls(modern_preset());
  EXPECT_TRUE(text.starts_with("zk-gameplay-controls\nversion=5\nclassic=1\nmouse_play=1,1,1\n"));
  // Control records hold key, mouse button, controller button and second key, in that order. The
  // newlines around the searched text make it match a whole line, not part of one.
  EXPECT_NE(text.find("\nArrowLeft,None,Left,A\n"), std::string::npos);
  // "None:West" saves a controller button that is remembered but not in use, so a later read can
  // restore both facts.
  EXPECT_NE(text.find("\nMinus,None,None:West,None\n"), std::string::npos);
  // Shortcut records have three fields, as they carry no second key.
  EXPECT_NE(text.find("\nF1,None,None\n"), std::string::npos);
  const auto read = read_gameplay_controls(bytes_of(text));
  ASSERT_TRUE(read.has_value()) << read.error().message();
  EXPECT_EQ(*read, modern_preset());
  const auto classic = read_gameplay_controls(bytes_of(write_gameplay_controls(classic_preset())));
  ASSERT_TRUE(classic.has_value()) << classic.error().message();
  EXPECT_EQ(*classic, classic_preset());
}

// Each bad text differs from a good file in one respect where possible, so the sentence shows
// which check answered. When several checks could object, the expected sentence also fixes their
// order.
TEST(GameplayControlsText, RefusedFilesGiveTheirSentences) {
  const std::string good = write_gameplay_controls(modern_preset());
  std::string crlf;
  // Both branches build a std::string because the conditional needs one common type. The first
  // line then ends in a carriage return, which already fails the format check.
  for (const char c : good) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  struct Case {
    // This owns its text because with_line returns a temporary, which a view would outlive. The
    // sentences are literals, so a view is enough for them.
    std::string text;
    std::string_view sentence;
  };
  const std::vector<Case> cases = {
      {"", "Saved controls have an unsupported format/version."},
      {crlf, "Saved controls have an unsupported format/version."},
      {with_line(1, "version=6"), "Saved controls have an unsupported format/version."},
      {good.substr(0, good.size() - 1), "Saved controls have trailing or missing data."},
      {good + "\n", "Saved controls have trailing or missing data."},
      {with_line(2, "classic=2"), "Saved classic preset marker is invalid."},
      {with_line(3, "mouse=1,1,1"), "Saved mouse play settings are missing."},
      {with_line(3, "mouse_play=1,2,1"), "Saved mouse play setting is invalid."},
      {with_line(3, "mouse_play=1,1"), "Saved mouse play settings are invalid."},
      {with_line(4, "ArrowLeft,None,Left"), "Saved control record is invalid."},
      {with_line(4, "arrowleft,None,Left,A"), "Saved key is not canonical."},
      {with_line(4, "Nokey,None,Left,A"), "Saved key is unknown."},
      {with_line(4, "ArrowLeft,None,Left,a"), "Saved second key is not canonical."},
      {with_line(4, "ArrowLeft,None,Left,Nokey"), "Saved second key is not canonical."},
      {with_line(4, "ArrowLeft,Side,Left,A"), "Saved mouse button is unknown."},
      {with_line(4, "ArrowLeft,None,None,A"), "Saved controller button is unknown."},
      {with_line(4, "Tab,None,Left,A"), "Escape, Tab and Enter are reserved for navigation."},
      {with_line(4, "Enter,None,Left,A"), "Escape, Tab and Enter are reserved for navigation."},
      {with_line(5, "ArrowLeft,None,Right,D"), "That input is assigned to another action."},
      {with_line(4, "F1,None,Left,A"), "That input is assigned to a classic shortcut."},
      // A key of both a control and a shortcut is refused at the control.
      {with_line(18, "Q,None,None"), "That input is assigned to a classic shortcut."},
      {with_line(18, "Escape,None,None"), "Escape and controller Select remain navigation/cancel controls."},
      {with_line(18, "Tab,None,None"), "Tab is reserved for navigation or selecting a tumbet."},
      {with_line(18, "1,None,Select"), "Escape and controller Select remain navigation/cancel controls."},
      {with_line(18, "1,Extra1,None"), "read"},
      {with_line(18, "1,Secondary,None"), "That input is assigned to another shortcut."},
      {with_line(18, "1,None"), "Saved shortcut record is invalid."},
      {with_line(18, "one,None,None"), "Saved shortcut key is not canonical."},
      {with_line(18, "1,Side,None"), "Saved shortcut mouse button is unknown."},
      {with_line(18, "1,None,None:South"), "Saved shortcut controller button is unknown."},
      {"\xff\xfe", "Saved controls are not valid text."},
  };
  for (const Case& c : cases) EXPECT_EQ(read_refusal(c.text), c.sentence) << c.text;
}

TEST(GameplayControlsText, TheSizeLimitIsFourThousandAndNinetySixBytes) {
  // 4,096 bytes pass the size check and meet the format check; 4,097 are refused for their size.
  const std::vector<std::uint8_t> exact(kControlsFileLimit, 'x');
  EXPECT_EQ(read_gameplay_controls(exact).error().message(),
            "Saved controls have an unsupported format/version.");
  // The bytes are the same as in the case above, so only the extra length can change the answer.
  const std::vector<std::uint8_t> over(kControlsFileLimit + 1, 'x');
  EXPECT_EQ(read_gameplay_controls(over).error().message(), "Saved controls exceed the size limit.");
}

// Whatever an old file has no line for must come from the reading base, and a key the file claims
// must be taken away from the base control that held it.
TEST(GameplayControlsText, OlderVersionsKeepTheReadingBase) {
  // Version 1: twelve control lines of three fields, no classic, mouse-play or shortcut lines.
  std::string v1 = "zk-gameplay-controls\nversion=1\n";
  const GameplayControls base = reading_base();
  for (std::size_t i = 0; i < 12; ++i) {
    // Control 0 gets Minus instead of its base key, which forces control 12 to move. The expected
    // replacement is ArrowDown, unless control 5 already reads back as ArrowDown; then it is
    // ArrowLeft.
    const std::uint8_t k = i == 0 ? key(Key::Minus) : base.key[i];
    v1 += std::string(ui::key_name(static_cast<Key>(k))) + ",None," +
          std::string(controller_button_name(base.pad[i])) + "\n";
  }
  const auto read = read_gameplay_controls(bytes_of(v1));
  ASSERT_TRUE(read.has_value()) << read.error().message();
  // Minus went to Walk left: Low bounce moves to the first free key in key order.
  EXPECT_EQ(read->key[12], key(Key::ArrowDown) == read->key[5] ? key(Key::ArrowLeft) : key(Key::ArrowDown));
  // Only controls 0 to 11 have records in this text, so this key was filled in by the reader.
  EXPECT_EQ(read->key[13], key(Key::Plus));
  EXPECT_EQ(read->classic, 0);
  // Version 1 accepts no "None:" prefix; version 2 does.
  std::string prefixed = v1;
  // Only the first record naming South is changed. One must exist, since replace throws
  // std::out_of_range when given npos.
  prefixed.replace(prefixed.find(",South"), 6, ",None:South");
  EXPECT_EQ(read_refusal(prefixed), "Saved controller button is unknown.");
}

TEST(GameplayControlsText, AnUnboundControllerButtonAndTheFixedShortcut) {
  const auto unbound = read_gameplay_controls(bytes_of(with_line(6, "W,None,None:South,None")));
  ASSERT_TRUE(unbound.has_value()) << unbound.error().message();
  EXPECT_EQ(unbound->pad_bound[2], 0);
  EXPECT_EQ(unbound->pad[2], 2);
  // A file that binds shortcut 25 loads with it cleared.
  const auto fixed = read_gameplay_controls(bytes_of(with_line(43, "End,None,None")));
  ASSERT_TRUE(fixed.has_value()) << fixed.error().message();
  EXPECT_EQ(fixed->shortcut_key[25], kNoInput);
}

TEST(GameplayControlsLookups, ControlsAndShortcutsByInput) {
  const GameplayControls c = modern_preset();
  EXPECT_EQ(control_for_input(c, InputDevice::kKeyboard, key(Key::Space)), 9);
  // A is the second key of control 0, so the lookup has to search both key columns.
  EXPECT_EQ(control_for_input(c, InputDevice::kKeyboard, key(Key::A)), 0);
  EXPECT_EQ(control_for_input(c, InputDevice::kMouse, 0), 9);
  // West is remembered on the bounce controls but not in use.
  EXPECT_EQ(control_for_input(c, InputDevice::kController, 7), std::nullopt);
  EXPECT_EQ(shortcut_for_input(c, InputDevice::kKeyboard, key(Key::F12)), 16);
  EXPECT_EQ(shortcut_for_input(c, InputDevice::kMouse, 1), 21);
  // No value means no conflict. The bounce controls remember West without using it, so a
  // remembered button must not count as taken.
  EXPECT_EQ(check_binding_conflicts(c), std::nullopt);
  EXPECT_EQ(check_binding_conflicts(classic_preset()), std::nullopt);
}

// An assignment returns the refusal sentence, or no value once it has changed the record.
TEST(GameplayControlsLookups, AssignmentsRefuseReservedAndTakenInputs) {
  GameplayControls c = modern_preset();
  EXPECT_EQ(assign_control_input(c, 9, InputDevice::kController, kControllerSelect),
            "Controller Select is reserved for canceling capture.");
  EXPECT_EQ(assign_control_input(c, 9, InputDevice::kKeyboard, key(Key::Enter)),
            "Escape, Tab and Enter are reserved for navigation.");
  EXPECT_EQ(assign_control_input(c, 9, InputDevice::kKeyboard, key(Key::Q)),
            "That input is assigned to another action.");
  EXPECT_EQ(assign_control_input(c, 9, InputDevice::kKeyboard, key(Key::F1)),
            "That input is assigned to a classic shortcut.");
  // One comparison after all four refusals shows that none of them left a partial change behind.
  EXPECT_EQ(c, modern_preset());
  // Enter is Jump's to take once no shortcut holds it.
  c.shortcut_key[18] = kNoInput;
  EXPECT_EQ(assign_control_input(c, 2, InputDevice::kKeyboard, key(Key::Enter)), std::nullopt);
  EXPECT_EQ(c.key[2], key(Key::Enter));
  // Button 7 is West, until now only remembered here. Assigning it must also set the bound flag,
  // or lookups would go on ignoring it.
  EXPECT_EQ(assign_control_input(c, 12, InputDevice::kController, 7), std::nullopt);
  EXPECT_EQ(c.pad_bound[12], 1);
  EXPECT_EQ(assign_second_key(c, 9, key(Key::Z)), std::nullopt);
  EXPECT_EQ(c.second_key[9], key(Key::Z));
}

// Each test gets a folder named after itself, so tests of this fixture do not see each other's
// saved files.
class ControlsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() /
             ("zk-controls-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // An interrupted earlier run may have left files here, and the tests for a missing file and
    // for the file count need an empty folder.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    store.settings_folder = folder;
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  void write_file(std::string_view text) {
    // Binary mode keeps newlines untranslated on Windows. The temporary stream closes at the end
    // of the statement, so the file is complete before a load reads it.
    std::ofstream(folder / kControlsFileName, std::ios::binary) << text;
  }
  std::filesystem::path folder;
  GameplayControlsPage store;
};

// Having no saved file is the normal first run, not a failure, hence the empty status.
TEST_F(ControlsStoreTest, AMissingFileLeavesTheModernPresetSilently) {
  load_gameplay_controls(store);
  EXPECT_EQ(store.applied, modern_preset());
  EXPECT_TRUE(store.status.empty());
}

TEST_F(ControlsStoreTest, ARefusedFileKeepsTheControlsInForce) {
  // An empty file still exists, so it is read and refused with a status, unlike a missing one.
  write_file("");
  load_gameplay_controls(store);
  EXPECT_EQ(store.status,
            "Default game controls retained: Saved controls have an unsupported format/version.");
  EXPECT_EQ(store.applied, modern_preset());
  EXPECT_EQ(store.working, modern_preset());
}

TEST_F(ControlsStoreTest, AppliedControlsAreSavedAndRestoredOnTheNextRun) {
  store.working = classic_preset();
  ASSERT_TRUE(apply_gameplay_controls(store).has_value());
  EXPECT_EQ(store.status, "Game controls saved.");
  // The input mapper reads this flag on its next call, ends held controls with a cancel and clears
  // it.
  EXPECT_TRUE(store.applied_flag);
  // No temporary file is left beside the saved one.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++files;
  EXPECT_EQ(files, 1u);
  // A second page sharing nothing but the folder plays the next run, so its controls can only have
  // come from the file.
  GameplayControlsPage next;
  next.settings_folder = folder;
  load_gameplay_controls(next);
  EXPECT_EQ(next.status, "Saved game controls restored.");
  EXPECT_EQ(next.applied, classic_preset());
  // Loading happens once per run.
  write_file("");
  load_gameplay_controls(next);
  EXPECT_EQ(next.applied, classic_preset());
}

TEST_F(ControlsStoreTest, AConflictingWorkingRecordIsDropped) {
  // Control 9 takes the key of control 0, which the conflict check refuses before anything is
  // applied or written.
  store.working.key[9] = store.working.key[0];
  const auto applied = apply_gameplay_controls(store);
  ASSERT_FALSE(applied.has_value());
  EXPECT_EQ(applied.error().message(), "That input is assigned to another action.");
  // The edit is discarded, leaving the page on the controls in force.
  EXPECT_EQ(store.working, store.applied);
  EXPECT_FALSE(std::filesystem::exists(folder / kControlsFileName));
}

// An error from apply does not always mean the controls were rejected. A conflict leaves the
// applied set alone, but a failed save comes after the change, so the new controls stay in force
// and only the status reports the loss.
TEST(ControlsStore, WithoutASettingsFolderTheControlsApplyForTheRun) {
  GameplayControlsPage store;
  store.working = classic_preset();
  const auto applied = apply_gameplay_controls(store);
  ASSERT_FALSE(applied.has_value());
  EXPECT_EQ(store.applied, classic_preset());
  EXPECT_EQ(
      store.status,
      "Game controls applied for this run. Save failed: Control storage unavailable; applied for this run.");
}

}  // namespace
}  // namespace zk::controller_input
