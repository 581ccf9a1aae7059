// A whole session on the scheme editor page by keys and clicks through the UI test kit, over the
// real data job worker, a temporary user folder and a game-data folder of supplied schemes: load a
// supplied option scheme, edit three words, undo and redo, save a user copy, reload the library,
// find the copy among the saved presets, visit the weapons kind and come back, apply and leave.
#include <gtest/gtest.h>

#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "scheme_page_rig.h"
#include "zk/base/bytes.h"
#include "zk/formats/option_scheme.h"
#include "zk/scheme_editor_modern/scheme_editor_page.h"
#include "zk/scheme_library/scheme_library.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui_testkit/harness.h"

namespace zk::scheme_editor_modern {
namespace {

using test::node_labelled;
using test::PageRig;
using test::type_into;
using ui::Role;

std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SchemeEditorWalk, ALoadedSchemeIsEditedSavedAsAUserCopyAndApplied) {
  testkit::GameFolder folder;
  folder.add_file("options/a.opt", testkit::write_default_option_scheme())
      .add_file("weapons/x.wep", testkit::write_playable_weapon_scheme());
  PageRig rig;
  int leaves = 0;
  rig.storage.leave_current_page = [&] { ++leaves; };
  rig.open_game_data(folder);
  SchemeKind kind = SchemeKind::Options;
  ui_testkit::UiHarness harness([&](ui::Ui& ui) { scheme_editor_page(rig.desk, ui, kind); },
                                ui::Vec2{1600.0F, 2400.0F});
  harness.frame();

  // The file name typed into its field, then loaded.
  const auto field = harness.find_node_id(Role::Label, "Option scheme filename");
  ASSERT_TRUE(field);
  std::optional<ui::WidgetId> name_field;
  for (const auto& [id, node] : harness.tree().nodes) {
    if (node.role == Role::TextInput && !node.labelled_by.empty() && field &&
        node.labelled_by.front() == *field)
      name_field = id;
  }
  ASSERT_TRUE(name_field);
  harness.push(ui::InputEvent::accessibility_action(*name_field, ui::kActionFocus));
  harness.frame();
  harness.push(ui::InputEvent::text_event("options/a.opt"));
  harness.frame();
  ASSERT_EQ(rig.state.option_file_name, "options/a.opt");
  ASSERT_TRUE(harness.click_node(Role::Button, "Load option scheme"));
  rig.finish_job();
  harness.frame();
  ASSERT_TRUE(rig.documents.options);

  // Three words changed by keys, the last undone and redone.
  auto entry = [&](int word) {
    const auto id = node_labelled(harness, "OPT word " + std::to_string(word) + " ", true);
    EXPECT_TRUE(id);
    return id.value_or(ui::WidgetId{});
  };
  // A value within each word's range other than its default.
  auto other_value = [](std::size_t word) {
    const formats::OptionWordRange& range = formats::option_word_range_table()[word];
    const std::int32_t fallback = formats::option_word_default(word);
    return std::to_string(fallback == range.minimum ? range.minimum + 1 : range.minimum);
  };
  for (const int word : {0, 1, 2})
    type_into(harness, entry(word), other_value(static_cast<std::size_t>(word)));
  const std::vector<std::uint8_t> edited = rig.documents.options->working;
  ASSERT_EQ(rig.documents.options->undo.size(), 3U);
  ASSERT_TRUE(harness.click_node(Role::Button, "Undo"));
  EXPECT_NE(rig.documents.options->working, edited);
  ASSERT_TRUE(harness.click_node(Role::Button, "Redo"));
  ASSERT_EQ(rig.documents.options->working, edited);

  // Saved as "Fast" (the library is read first, then written), then reloaded.
  rig.state.user_copy_name = "Fast";
  harness.frame();
  ASSERT_TRUE(harness.click_node(Role::Button, "Save user scheme copy"));
  for (int i = 0; i < 3 && !rig.slot.empty(); ++i) {
    rig.finish_job();
    harness.frame();
  }
  ASSERT_TRUE(harness.click_node(Role::Button, "Reload saved scheme library"));
  rig.finish_job();
  harness.frame();
  ASSERT_TRUE(harness.click_node(Role::Button, "Saved user presets"));
  harness.frame();
  EXPECT_NE(harness.find_node(Role::Button, "Use preset Fast"), nullptr) << rig.status;

  // The weapons kind lists no option copy; back on the options kind the draft is as it was.
  kind = SchemeKind::Weapons;
  rig.storage.sub_page = scheme_editor_storage::kWeaponsSubPage;
  harness.frames(2);
  EXPECT_EQ(harness.find_node(Role::Button, "Use preset Fast"), nullptr);
  kind = SchemeKind::Options;
  rig.storage.sub_page = scheme_editor_storage::kOptionsSubPage;
  harness.frames(2);
  EXPECT_EQ(rig.documents.options->working, edited);

  ASSERT_TRUE(harness.click_node(Role::Button, "Apply option changes"));
  EXPECT_EQ(leaves, 1);
  const auto library = scheme_library::decode_scheme_library(
      read_file(rig.user.root / std::string(scheme_library::kSchemeLibraryFileName)));
  ASSERT_TRUE(library) << library.error();
  ASSERT_EQ(library->size(), 1U);
  EXPECT_EQ(library->front().name, "Fast");
  EXPECT_EQ(library->front().payload, edited);
}

TEST(SchemeEditorWalk, FromTheSetupPageApplyPutsTheEditedBytesIntoTheSetupDraft) {
  PageRig rig;
  rig.storage.shell_page = scheme_editor_storage::kSetupEditorPage;
  std::vector<std::vector<std::uint8_t>> drafts;
  rig.storage.apply_options_to_setup = [&](base::Bytes bytes) -> std::expected<void, std::string> {
    drafts.emplace_back(bytes.begin(), bytes.end());
    return {};
  };
  ui_testkit::UiHarness harness([&](ui::Ui& ui) { scheme_editor_page(rig.desk, ui, SchemeKind::Options); },
                                ui::Vec2{1600.0F, 2400.0F});
  harness.frame();
  ASSERT_TRUE(harness.click_node(Role::Button, "New frontend default options"));
  harness.frame();
  const auto round_time = node_labelled(harness, "OPT word 0 ", true);
  ASSERT_TRUE(round_time);
  type_into(harness, *round_time, "12");
  const std::vector<std::uint8_t> edited = rig.documents.options->working;
  ASSERT_EQ(base::read_i32_le(edited, 7), 12);
  ASSERT_TRUE(harness.click_node(Role::Button, "Apply option changes"));
  ASSERT_EQ(drafts.size(), 1U);
  EXPECT_EQ(drafts.front(), edited);
  // The draft took the bytes: the document is committed with them.
  EXPECT_EQ(rig.documents.options->original, edited);
}

}  // namespace
}  // namespace zk::scheme_editor_modern
