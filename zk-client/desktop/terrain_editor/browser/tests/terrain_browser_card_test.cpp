// The terrain browser card: its texts for the type fallback, labels and codes, the thumbnail's size,
// the card drawn only with a family, the choice of a card, and a type change that wins over a card
// chosen in the same frame.

#include "zk/terrain_editor_browser/terrain_browser_card.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor/terrain_family.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/texture.h"
#include "zk/ui_testkit/harness.h"

namespace zk::terrain_editor_browser {
namespace {

using ui::Role;

// Checks the card's text, code and size helpers with tables of cases, then runs the whole card
// inside a UI harness. CardRig joins an editor state, callbacks that record their calls, and a
// harness that draws the card from both. A test calls frame() to draw, act() to queue a click on a
// node found by role and name, and frame() again to let the click take effect, so a frame has to
// be drawn before act() can find anything.
TEST(TerrainBrowserCard, TheTypeFallbackLabelsAndCodesAsShown) {
  for (const auto& [value, text] :
       std::vector<std::pair<std::uint8_t, std::string_view>>{{0, "Random type"},
                                                              {1, "Open terrain"},
                                                              {2, "Cavern terrain"},
                                                              {3, "Open terrain"},
                                                              {255, "Open terrain"}}) {
    EXPECT_EQ(terrain_editor::family_type_text(value), text) << static_cast<int>(value);
  }
  struct LabelCase {
    std::shared_ptr<const std::string> label;
    std::string shown;
  };
  // The accented byte 0xE9 lies above the printable range and the tab, 0x09, below it, so both
  // labels are replaced whole. An empty label and a null pointer have to read the same.
  const LabelCase labels[] = {
      {std::make_shared<const std::string>("\x48\x69"), "Hi"},
      {std::make_shared<const std::string>("Caf\xE9"), std::string(kUnsupportedLabelText)},
      {std::make_shared<const std::string>("Tab\there"), std::string(kUnsupportedLabelText)},
      {std::make_shared<const std::string>(), std::string(kNoLabelText)},
      {nullptr, std::string(kNoLabelText)},
  };
  for (const LabelCase& c : labels) EXPECT_EQ(card_label_text(c.label), c.shown);
  struct CodeCase {
    std::uint32_t seed;
    std::uint8_t kind;
    std::uint32_t code;
  };
  // The largest seed loses its low bit and becomes 4294967294. Seed 7 with kind 1 is cleared to 6
  // and then gets the bit back, so it stays 7.
  for (const CodeCase& c :
       {CodeCase{4294967295U, 0, 4294967294U}, CodeCase{10, 1, 11}, CodeCase{10, 0, 10}, CodeCase{7, 1, 7}}) {
    terrain::TerrainRequest request;
    request.shape_seed = c.seed;
    request.cavern = c.kind;
    EXPECT_EQ(card_code(request), c.code) << c.seed;
  }
  // A width of 500 is capped at 160; a width of 80 gives 80 * 58 / 160 = 29.
  for (const auto& [width, size] : std::vector<std::pair<float, ui::Vec2>>{{500.0F, {160.0F, 58.0F}},
                                                                           {80.0F, {80.0F, 29.0F}},
                                                                           {-5.0F, {0.0F, 0.0F}},
                                                                           {160.0F, {160.0F, 58.0F}}}) {
    const ui::Vec2 shown = card_thumbnail_size(width);
    EXPECT_FLOAT_EQ(shown.x, size.x) << width;
    EXPECT_FLOAT_EQ(shown.y, size.y) << width;
  }
}

// The callbacks and the harness's draw function capture this, so a rig must stay where it was
// built and not be copied or moved. The harness is declared last because its draw function uses
// the members above it.
struct CardRig {
  terrain_editor::TerrainEditorState editor;
  int previews = 0;
  std::vector<std::uint8_t> types;
  std::vector<std::size_t> chosen;
  // The text the type callback hands back; while it is unset the card leaves the editor's status
  // alone.
  std::optional<std::string> type_answer;
  // The callbacks are given by position: previews, type change, card choice, button. The last is
  // left empty so that the card draws its standard button, which the harness can find by name.
  TerrainBrowserServices services{[this] { ++previews; },
                                  [this](std::uint8_t type) {
                                    types.push_back(type);
                                    return type_answer;
                                  },
                                  [this](std::size_t index) { chosen.push_back(index); },
                                  {}};
  ui_testkit::UiHarness harness;

  CardRig()
      : harness([this](ui::Ui& ui) { terrain_browser_card(editor, ui, services); }, {640.0F, 2400.0F}) {}
  void with_family() {
    terrain_editor::TerrainFamily family;
    for (std::size_t i = 0; i < family.cards.size(); ++i) {
      family.cards[i].request = terrain_editor::initial_request_draft();
      // Seeds run from 100 to 104. The low bit is not shown as it stands: with the draft's even
      // cavern value, the second card's seed 101 reads as code 100, while the third card's 102
      // stays 102.
      family.cards[i].request.shape_seed = 100 + static_cast<std::uint32_t>(i);
      family.cards[i].label = std::make_shared<const std::string>("Hill");
    }
    // Only the first card's preference feeds the drop-down, so this is the value that a type
    // change is compared with.
    family.cards[0].preference = 1;
    ui::ColorImage image;
    image.size = {160, 58};
    image.source_size = {160.0F, 58.0F};
    image.pixels.assign(160U * 58U, ui::Color32::rgba(200, 100, 50, 255));
    // Only the first card gets a picture, which leaves the other four to show the text for a
    // missing thumbnail.
    family.thumbnails[0] = ui::load_ui_texture(harness.context(), "thumbnail 0", std::move(image), {});
    editor.terrain_family = std::move(family);
  }
  // The failed assertion only leaves this helper and not the test that called it. The click is
  // queued and acts in the next frame.
  void act(Role role, std::string_view name) {
    const std::optional<ui::WidgetId> id = harness.find_node_id(role, name);
    ASSERT_TRUE(id.has_value()) << name;
    harness.push(ui::InputEvent::accessibility_action(*id, ui::kActionClick));
  }
};

TEST(TerrainBrowserCard, WithoutAFamilyOnlyThePreviewsAreBuilt) {
  CardRig rig;
  rig.harness.frame();
  EXPECT_EQ(rig.previews, 1);
  EXPECT_EQ(rig.harness.find_node(Role::Label, "Current terrain and 4 variations"), nullptr);
  EXPECT_EQ(rig.harness.find_node(Role::ComboBox, "Landscape type"), nullptr);
  EXPECT_EQ(rig.harness.find_node(Role::Button, "Choose original terrain 1"), nullptr);
}

TEST(TerrainBrowserCard, FiveCardsShowTheirChoicesAndAButtonPreparesOne) {
  CardRig rig;
  rig.with_family();
  rig.harness.frame();
  EXPECT_NE(rig.harness.find_node(Role::Label, "Current terrain and 4 variations"), nullptr);
  const ui::AccessNode* type = rig.harness.find_node(Role::ComboBox, "Landscape type");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->value, std::optional<std::string>("Open terrain"));
  for (int i = 1; i <= 5; ++i) {
    EXPECT_NE(rig.harness.find_node(Role::Label, "Original terrain " + std::to_string(i)), nullptr) << i;
    EXPECT_NE(rig.harness.find_node(Role::Button, "Choose original terrain " + std::to_string(i)), nullptr)
        << i;
  }
  EXPECT_NE(rig.harness.find_node(Role::Label, "Code 102 \u00B7 decoration seed 0"), nullptr);
  EXPECT_NE(rig.harness.find_node(Role::Label, std::string(kNoThumbnailText)), nullptr) << "cards 2 to 5";
  rig.act(Role::Button, "Choose original terrain 3");
  rig.harness.frame();
  // The buttons count from 1 and the callback from 0, so button 3 reports index 2.
  EXPECT_EQ(rig.chosen, std::vector<std::size_t>{2});
  EXPECT_TRUE(rig.types.empty());
}

TEST(TerrainBrowserCard, ATypeChangeWinsOverACardChosenInTheSameFrame) {
  CardRig rig;
  rig.with_family();
  rig.type_answer = "Finish the terrain operation before changing its type.";
  rig.harness.frame();
  // The rows of the list exist only once it is open, so opening it takes a frame of its own before
  // an option can be clicked.
  rig.act(Role::ComboBox, "Landscape type");
  rig.harness.frame();
  ASSERT_NE(rig.harness.find_node(Role::ListBoxOption, "Cavern terrain"), nullptr) << "the list is open";
  rig.act(Role::ListBoxOption, "Cavern terrain");
  // Both clicks are queued before a single frame, which makes the card see a type change and a
  // chosen card together.
  rig.act(Role::Button, "Choose original terrain 2");
  rig.harness.frame();
  EXPECT_EQ(rig.types, std::vector<std::uint8_t>{2});
  EXPECT_TRUE(rig.chosen.empty());
  EXPECT_EQ(rig.editor.editor_status, *rig.type_answer);
  // The rig's callback only records the type, so a changed preference here could come only from
  // the card itself.
  EXPECT_EQ(rig.editor.terrain_family->cards[0].preference, 1) << "the card never writes the fallback";
}

}  // namespace
}  // namespace zk::terrain_editor_browser
