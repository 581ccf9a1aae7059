// The team slot drop-downs: the pool's labels with their placeholders, and choosing a record or no
// team for one slot without touching the others.
#include "zk/setup_ui/team_slots.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "zk/formats/team_record.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::setup_ui {
namespace {

using ui::Role;

// Whole team records with the given 66-byte name fields.
formats::TeamPool pool_of(const std::vector<std::vector<std::uint8_t>>& names) {
  // Builds the pool as back-to-back records of kTeamRecordBytes, zeroed except for the name field,
  // so an empty name vector leaves its field all zero. The copy has no bound of its own: a name
  // passed in must fit in kTeamNameBytes.
  std::vector<std::uint8_t> bytes;
  for (const std::vector<std::uint8_t>& name : names) {
    std::vector<std::uint8_t> record(formats::kTeamRecordBytes, 0);
    std::copy(name.begin(), name.end(), record.begin() + formats::kTeamNameOffset);
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  // The result is dereferenced without a test, so the joined records must form a pool that
  // retain_team_pool accepts.
  return *formats::retain_team_pool(bytes);
}

std::vector<std::uint8_t> text(std::string_view s) {
  return {s.begin(), s.end()};
}

TEST(PoolTeamLabels, NamesAndPlaceholders) {
  // This name fills its field to the last byte and leaves no zero to end it, which is the case
  // that must give the invalid-name label.
  std::vector<std::uint8_t> full(formats::kTeamNameBytes, 'x');
  const formats::TeamPool pool = pool_of({text("Red Army"), {}, full, {0xE9, 'l', 'a', 'n'}});
  const std::vector<std::string> labels = pool_team_labels(pool);
  ASSERT_EQ(labels.size(), 4U);
  EXPECT_EQ(labels[0], "Red Army");
  // Placeholders number the teams from one: the record at index 1 is "Team 2".
  EXPECT_EQ(labels[1], "Team 2 (empty name)");
  EXPECT_EQ(labels[2], "Team 3 (invalid name)");
  // The single byte 0xE9 has to come out as the character U+00E9 in UTF-8, not be copied through
  // as it stands.
  EXPECT_EQ(labels[3], "\u00E9lan");
}

TEST(SetupTeamDropdown, ChoosingARecordOrNoTeamWritesOnlyItsSlot) {
  const std::vector<std::string> labels = {"Red Army", "Blue Fleet"};
  TeamSlotEntries state;
  ui_testkit::UiHarness harness([&](ui::Ui& ui) {
    for (std::size_t slot = 0; slot < kTeamSlots; ++slot) setup_team_dropdown(ui, slot, labels, state);
  });
  (void)harness.frame();
  int anchors = 0;
  for (const auto& [id, node] : harness.tree().nodes) {
    if (node.role != Role::ComboBox) continue;
    ++anchors;
    EXPECT_EQ(node.value, std::optional<std::string>("No team"));
    EXPECT_EQ(node.labelled_by.size(), 1U);
  }
  EXPECT_EQ(anchors, 6);
  // Open the third slot's list through its anchor and choose the second record.
  std::optional<ui::WidgetId> third;
  // All six boxes show the same value at this point, so the third is found through the label node
  // its labelled_by points to.
  for (const auto& [id, node] : harness.tree().nodes) {
    if (node.role != Role::ComboBox) continue;
    for (const auto& [label_id, label] : harness.tree().nodes)
      if (node.labelled_by.front() == label_id && ui_testkit::node_name(label) == "Team slot 3") third = id;
  }
  ASSERT_TRUE(third.has_value());
  harness.push(ui::InputEvent::accessibility_action(*third, ui::kActionClick));
  (void)harness.frame();
  ASSERT_TRUE(harness.act_on_node(Role::ListBoxOption, "Blue Fleet", ui::kActionClick));
  // Entries are zero-based label indices and -1 means no team: "Blue Fleet" is index 1, stored at
  // index 2 for the third slot.
  EXPECT_EQ(state.entries, (std::array<std::int32_t, 6>{-1, -1, 1, -1, -1, -1}));
  harness.push(ui::InputEvent::accessibility_action(*third, ui::kActionClick));
  (void)harness.frame();
  ASSERT_TRUE(harness.act_on_node(Role::ListBoxOption, "No team", ui::kActionClick));
  EXPECT_EQ(state.entries[2], -1);
}

}  // namespace
}  // namespace zk::setup_ui
