/*
 * Drives the workshop cards, page and prompts through a headless UI harness, with a fake shell
 * that records the requests it gets. Page runs a draw callback once per frame and keeps the focus
 * state and that frame's cues for the checks. Tests send a key or click, run a frame to have it
 * handled, then read the results. Layout, ordering and text helpers are tested directly, without a
 * frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "zk/menu/menu_art.h"
#include "zk/menu/menu_focus.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"
#include "zk/workshop/workshop_cards.h"
#include "zk/workshop/workshop_page.h"
#include "zk/workshop/workshop_prompts.h"

namespace zk::workshop {
namespace {

using ui::Key;
using ui::Rect;

constexpr float kUnit = 16.0F;

// Hosts one draw callback in the harness and carries the menu state from frame to frame, so focus
// moved in one frame is still there in the next.
class Page {
 public:
  using Draw = std::function<void(menu::MenuFrame&)>;
  // The harness callback captures this, so a Page has to stay at its address while the harness can
  // call it. harness_ is declared last, which means draw_ and state_ exist before it is built and
  // outlive it.
  explicit Page(Draw draw, ui::Vec2 size = {1280, 800})
      : draw_(std::move(draw)), harness_([this](ui::Ui& ui) { run(ui); }, size) {}
  void frames(int count) {
    for (int i = 0; i < count; ++i) harness_.frame();
  }
  ui_testkit::UiHarness& harness() { return harness_; }
  menu::MenuUiState& state() { return state_; }
  std::vector<std::uint8_t> cues;
  // Left null, the frames are drawn without artwork.
  const menu::MenuArtTextures* art = nullptr;

 private:
  void run(ui::Ui& ui) {
    // Cues are emptied first, so after a frame the public copy holds that frame's cues alone. A
    // test must read them before running another frame.
    state_.cues.clear();
    // Constant clock arguments keep the results independent of real time.
    menu::update_menu_motion_clock(state_.motion, 1.0, 1.0F / 60.0F, true, false);
    menu::begin_menu_input_frame(state_, ui.context());
    menu::MenuFrame frame{ui, state_.focus, state_.motion, state_.cues, state_.notice, kUnit, art};
    draw_(frame);
    // Puts the layer back to 0 after drawing, so a layer raised by a prompt does not carry over
    // into the next frame.
    state_.focus.layer = 0;
    cues = state_.cues;
  }
  Draw draw_;
  menu::MenuUiState state_;
  ui_testkit::UiHarness harness_;
};

TEST(WorkshopCards, DrawingOrderPutsTheFocusedCardLast) {
  using Order = std::array<std::size_t, 4>;
  EXPECT_EQ(workshop_card_order(std::nullopt), (Order{0, 1, 2, 3}));
  // The focused card moves to the end and the others keep their order; with card 3 focused the
  // order equals the one without focus.
  EXPECT_EQ(workshop_card_order(1), (Order{0, 2, 3, 1}));
  EXPECT_EQ(workshop_card_order(0), (Order{1, 2, 3, 0}));
  EXPECT_EQ(workshop_card_order(3), (Order{0, 1, 2, 3}));
}

TEST(WorkshopCards, LayoutAndAMissingPicture) {
  const Rect area{{0, 100}, {1280, 700}};
  std::array<std::optional<float>, 4> ratios{0.5F, std::nullopt, 1.0F, 2.0F};
  const WorkshopCardLayout layout = workshop_card_layout(area, 1280, kUnit, ratios);
  // Two margins of 51.2 and three gaps of 25.6 leave 1100.8, so each of the four cards is 275.2
  // wide.
  const float w = (1280 - 2 * 0.04F * 1280 - 3 * 0.02F * 1280) / 4;
  EXPECT_FLOAT_EQ(layout.card_width, w);
  // A ratio is height over width: the picture is 198.144 wide, so 0.5 gives a height of 99.072.
  // The missing ratio on the next card counts as 1, a square.
  EXPECT_FLOAT_EQ(layout.picture_height[0], 0.72F * w * 0.5F);
  EXPECT_FLOAT_EQ(layout.picture_height[1], 0.72F * w);
  EXPECT_FLOAT_EQ(layout.cards[1].min.x, 0.04F * 1280 + w + 0.02F * 1280);
  // Card 1 takes its height from its own picture, 198.144 + 131.2 = 329.344, even though card 3
  // has a larger ratio. It is centred in the area, at (100 + 700) / 2 = 400.
  EXPECT_FLOAT_EQ(layout.cards[1].height(), 0.72F * w + 8.2F * kUnit);
  EXPECT_FLOAT_EQ(layout.cards[1].center().y, 400.0F);
}

TEST(WorkshopCards, TheTableOfTools) {
  EXPECT_EQ(kWorkshopTools[0].title, "Terrain");
  EXPECT_EQ(kWorkshopTools[1].summary, "Ammo · Delay · Power");
  EXPECT_EQ(kWorkshopTools[3].kind, EditorKind::SoundBanks);
  EXPECT_EQ(kWorkshopTools[2].focused_picture, "278");
}

TEST(WorkshopCards, CardsWithoutArtworkAreStillUsable) {
  std::optional<std::size_t> activated;
  Page page([&](menu::MenuFrame& f) {
    // Overwritten in every frame, so the activation has to be read right after the frame that
    // handled Enter.
    activated = workshop_tool_cards(f, Rect{{0, 100}, {1280, 700}}, WorkshopCardsClock{});
  });
  page.frames(2);
  ASSERT_EQ(page.state().focus.focused, workshop_tool_id(0));
  page.harness().key(Key::ArrowRight);
  page.frames(1);
  EXPECT_EQ(page.state().focus.focused, workshop_tool_id(1));
  page.harness().key(Key::Enter);
  page.frames(1);
  EXPECT_EQ(activated, 1u);
}

// The shell as the workshop sees it, recording what it was asked.
class FakeShell final : public WorkshopShell {
 public:
  std::uint8_t page = kHomePage;
  std::uint8_t sub_page = 0;
  bool editor_opens = true;
  bool has_document = false;
  bool idle = true;
  bool defaults_available = true;
  std::vector<std::string> calls;
  // Stays empty unless reset_scheme_page is called, which keeps "not asked" apart from "asked
  // without preselection".
  std::optional<bool> preselected;

  std::uint8_t shell_page() const override { return page; }
  std::uint8_t shell_sub_page() const override { return sub_page; }
  void enter_library_from_workshop() override {
    page = kLibraryPage;
    calls.push_back("library");
  }
  void open_editor_page(EditorKind kind) override {
    calls.push_back("editor");
    // A refused opening is still recorded but leaves the page unchanged, and the page is how a
    // caller can tell that the editor did not open.
    if (editor_opens) {
      page = kLibraryEditorPage;
      sub_page = static_cast<std::uint8_t>(kind);
    }
  }
  void leave_current_page() override {
    calls.push_back("leave");
    page = kHomePage;
  }
  bool scheme_document_exists(EditorKind) const override { return has_document; }
  bool data_job_idle() const override { return idle; }
  std::expected<void, std::string> load_original_scheme_defaults(EditorKind) override {
    // Recorded before the failure is returned, so a failed load also counts as an attempt.
    calls.push_back("defaults");
    if (!defaults_available)
      return std::unexpected(std::string("Original weapon defaults have not been imported yet."));
    return {};
  }
  void clear_status_line() override { calls.push_back("status"); }
  void open_terrain_page(double) override { calls.push_back("terrain"); }
  void reset_bank_page() override { calls.push_back("banks"); }
  void reset_scheme_page(EditorKind, bool preselect) override { preselected = preselect; }
  void draw_scheme_frame(menu::MenuFrame&, const Rect&, EditorKind kind) override {
    calls.push_back(kind == EditorKind::Options ? "draw options" : "draw weapons");
  }
  void draw_banks_page(menu::MenuFrame&, const Rect&) override { calls.push_back("draw banks"); }
};

struct OpenCase {
  std::size_t card;
  bool has_document;
  bool defaults;
  std::optional<bool> preselect;
  const char* tool_call;
};

TEST(WorkshopPage, OpeningEachTool) {
  const OpenCase cases[] = {
      {0, false, true, std::nullopt, "terrain"}, {1, false, true, true, "defaults"},
      {1, false, false, false, "defaults"},  // never imported: nothing preselected
      {2, true, true, false, "status"},      // second opening: no reload, no preselection
      {3, false, true, std::nullopt, "banks"},
  };
  for (const OpenCase& c : cases) {
    FakeShell shell;
    shell.has_document = c.has_document;
    shell.defaults_available = c.defaults;
    WorkshopPageState state;
    Page page([&](menu::MenuFrame& f) { workshop_page(shell, state, f, Rect{{0, 100}, {1280, 700}}, {}); });
    page.frames(2);
    // Focus starts on card 0, so card n needs n presses, each with its own frame.
    for (std::size_t i = 0; i < c.card; ++i) {
      page.harness().key(Key::ArrowRight);
      page.frames(1);
    }
    page.harness().key(Key::Enter);
    page.frames(1);
    EXPECT_TRUE(state.tool_open) << c.card;
    EXPECT_EQ(shell.page, kLibraryEditorPage);
    // Preselection is true only where the defaults were loaded during this opening; a failed load
    // or an existing document gives false, and tools without a scheme leave it empty.
    EXPECT_EQ(shell.preselected, c.preselect) << c.card;
    EXPECT_NE(std::find(shell.calls.begin(), shell.calls.end(), c.tool_call), shell.calls.end()) << c.card;
    const bool loaded_defaults =
        std::find(shell.calls.begin(), shell.calls.end(), "defaults") != shell.calls.end();
    EXPECT_EQ(loaded_defaults, (c.card == 1 || c.card == 2) && !c.has_document) << c.card;
    EXPECT_EQ(page.cues.back(), 7);
  }
}

TEST(WorkshopPage, AnOpenToolIsDrawnOverTheCards) {
  FakeShell shell;
  shell.page = kLibraryEditorPage;
  shell.sub_page = 2;
  // Starts with the tool already open, so no opening call is recorded.
  WorkshopPageState state{true, 0.0};
  Page page([&](menu::MenuFrame& f) { workshop_page(shell, state, f, Rect{{0, 100}, {1280, 700}}, {}); });
  page.frames(1);
  EXPECT_EQ(shell.calls.back(), "draw weapons");
  // Behind the tool the cards are seen but disabled, and a click on one opens nothing.
  for (std::size_t i = 0; i < kWorkshopToolCount; ++i) {
    const ui::AccessNode* card = page.harness().node(workshop_tool_id(i));
    ASSERT_NE(card, nullptr) << i;
    EXPECT_TRUE(card->disabled) << i;
  }
  // The bounds hold left, top, right and bottom, so the averages give the card's centre.
  const auto& b = *page.harness().node(workshop_tool_id(1))->bounds;
  page.harness().click_at({static_cast<float>((b[0] + b[2]) / 2.0), static_cast<float>((b[1] + b[3]) / 2.0)});
  page.frames(2);
  EXPECT_EQ(std::count(shell.calls.begin(), shell.calls.end(), "editor"), 0);
  EXPECT_EQ(shell.calls.back(), "draw weapons");
  // Changing the sub-page alone switches the drawn tool in the next frame.
  shell.sub_page = 4;
  page.frames(1);
  EXPECT_EQ(shell.calls.back(), "draw banks");
}

TEST(WorkshopPage, AnEditorThatDoesNotOpenReturnsHomeWithARefusal) {
  FakeShell shell;
  shell.editor_opens = false;
  WorkshopPageState state;
  Page page([&](menu::MenuFrame& f) { workshop_page(shell, state, f, Rect{{0, 100}, {1280, 700}}, {}); });
  page.frames(2);
  page.harness().key(Key::Enter);
  page.frames(1);
  EXPECT_FALSE(state.tool_open);
  // In the fake only leave_current_page sets the home page, so a library page entered on the way
  // must have been left again.
  EXPECT_EQ(shell.page, kHomePage);
  EXPECT_EQ(page.cues.back(), menu::kCueRefused);
}

TEST(WorkshopPage, ACardAwayFromHomeIsRefused) {
  FakeShell shell;
  shell.page = 1;
  WorkshopPageState state;
  Page page([&](menu::MenuFrame& f) { workshop_page(shell, state, f, Rect{{0, 100}, {1280, 700}}, {}); });
  page.frames(2);
  page.harness().key(Key::Enter);
  page.frames(1);
  // The const queries record nothing, so an empty list still allows the page to have asked where
  // the shell stands.
  EXPECT_TRUE(shell.calls.empty());
  EXPECT_EQ(page.cues.back(), menu::kCueRefused);
}

TEST(WorkshopPrompts, ButtonRows) {
  const Rect narrow{{0, 0}, {300, 200}};
  PromptRow row = prompt_button_row(narrow, 3, kUnit);
  // Three buttons share 300 - 25.6, about 91.5 each, and fill the width from the left edge.
  EXPECT_FLOAT_EQ(row.button_width, (300 - 2 * 0.8F * kUnit) / 3);
  EXPECT_FLOAT_EQ(row.left, 0.0F);
  const Rect wide{{100, 0}, {1100, 200}};
  row = prompt_button_row(wide, 3, kUnit);
  // In a wide area the width stops at 11 units, 176. The row then takes 553.6 of 1000 and is
  // centred, starting at 323.2.
  EXPECT_FLOAT_EQ(row.button_width, 11 * kUnit);
  EXPECT_FLOAT_EQ(row.left, 100 + (1000 - (3 * 11 * kUnit + 2 * 0.8F * kUnit)) / 2);
  EXPECT_FLOAT_EQ(row.top, 200 - 3 * kUnit);
  EXPECT_FLOAT_EQ(row.height, 2.8F * kUnit);
}

TEST(WorkshopPrompts, DeletionTexts) {
  EXPECT_EQ(delete_prompt_title("bank"), "Delete bank?");
  EXPECT_EQ(delete_prompt_message("bank", "banks", "My bank voices"),
            "Delete the saved bank My bank voices? The game's own banks are not affected.");
}

TEST(WorkshopPrompts, BackChoosesTheDefaultWithCueTwo) {
  const std::array<PromptButton, 3> buttons{PromptButton{"Save", 0}, PromptButton{"Discard", 2},
                                            PromptButton{"Keep editing", 2}};
  std::optional<std::size_t> chosen;
  const ui::WidgetId base = ui::widget_id_from_key("prompt");
  const ui::WidgetId behind = ui::widget_id_from_key("behind");
  // The prompt stays off at first so that the item behind it gets the focus, which the prompt must
  // then take over.
  bool prompt = false;
  Page page([&](menu::MenuFrame& f) {
    (void)menu::menu_focus_item(f, behind, Rect{{10, 10}, {100, 40}}, menu::MenuItemKind::Plain, true);
    if (prompt) chosen = menu_choice_prompt(f, base, "Unsaved changes", "Save them?", buttons, 2);
  });
  page.frames(2);
  ASSERT_EQ(page.state().focus.focused, behind);
  prompt = true;
  page.frames(1);
  // The last argument, 2, names the default button: it gets the focus at once, and Escape chooses
  // it later.
  EXPECT_EQ(page.state().focus.focused, ui::widget_id_with_index(base, 2));
  EXPECT_FALSE(chosen);
  page.harness().key(Key::Escape);
  page.frames(1);
  EXPECT_EQ(chosen, 2u);
  // Comparing the whole list also proves that the frame raised no second cue.
  EXPECT_EQ(page.cues, (std::vector<std::uint8_t>{menu::kCueBack}));
}

TEST(WorkshopPrompts, DeletePromptAnswers) {
  std::uint8_t answer = kNoChoiceYet;
  Page page([&](menu::MenuFrame& f) {
    answer = confirm_delete_prompt(f, ui::widget_id_from_key("delete"), "scheme", "schemes", "Fast");
  });
  page.frames(2);
  EXPECT_EQ(answer, kNoChoiceYet);
  page.harness().key(Key::Enter);  // the default: Keep it
  page.frames(1);
  EXPECT_EQ(answer, kKeepChosen);
  // The callback goes on drawing the prompt after an answer, so focus is still on Keep and one
  // step left reaches Delete.
  page.harness().key(Key::ArrowLeft);
  page.frames(1);
  page.harness().key(Key::Enter);
  page.frames(1);
  EXPECT_EQ(answer, kDeleteChosen);
}

}  // namespace
}  // namespace zk::workshop
