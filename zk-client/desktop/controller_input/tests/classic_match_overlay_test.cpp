// The classic in-match overlay drawn headless, read through its accessibility nodes, its paint list
// and what it asked of the match runtime and the desktop: the weapon panel's slide, picks, refusals
// and outside presses, and the chat panel's slide with the world ticks, its history and machine
// rows, the draft typed, sanitised, painted with its caret and sent.
#include "zk/controller_input/classic_match_overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "classic_panel_fakes.h"
#include "zk/controller_input/classic_chat.h"
#include "zk/controller_input/match_weapon_palette.h"
#include "zk/runtime/match_runtime.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::controller_input {
namespace {

using testing::FakeDesktop;
using testing::FakeMatchRuntime;
using testing::weapon_list;
using ui::Rect;
using ui::Role;
using ui::Vec2;

// The 640-pixel chat panel is centred, which leaves (800 - 640) / 2 = 80 pixels on either side.
constexpr Vec2 kScreen{800.0F, 600.0F};
// The chat panel's left edge on an 800-pixel screen.
constexpr float kPanelX = 80.0F;
// The tests recognise the panel's lines, the separator and the caret by this exact fill.
const ui::Color32 kOpaqueWhite = ui::Color32::rgba(255, 255, 255, 255);

// The overlay drawn each frame for a desktop with a fake runtime (or none).
struct OverlayPage {
  FakeMatchRuntime runtime{};
  FakeDesktop desktop{};
  std::vector<WeaponEntry> weapons = weapon_list({1, 5, 6, 45});
  // The drawing function holds a pointer to this page and reads its members afresh on each frame.
  // Tests can therefore change the state between frames, but the page must not be moved.
  ui_testkit::UiHarness harness{[this](ui::Ui& root) { classic_match_overlay(desktop, root, weapons); },
                                kScreen};

  // A test may set this back to null to draw the overlay without a runtime.
  OverlayPage() { desktop.runtime = &runtime; }
  ClassicPanels& panels() { return desktop.state; }

  // Opening takes two flags: one keeps the panel open, the other marks the opening frame and is
  // cleared when that frame is drawn.
  void open_weapon_panel() {
    panels().weapon_panel_open = true;
    panels().panel_activation = true;
  }
  // Sets the tick before the first frame, which merely records it, so the slide starts with the
  // next tick. The activation flag is what gives the draft the keyboard.
  void open_chat_at(std::uint64_t tick) {
    runtime.tick = tick;
    panels().chat_open = true;
    panels().panel_activation = true;
  }
  // Runs frames, one world tick each, until the chat is fully shown.
  void slide_chat_in() {
    // The chat must be open and the tick set, as the loop ends on nothing but a full slide.
    while (panels().chat_slide != kChatSlideShown) {
      *runtime.tick += 1;
      harness.frame();
    }
  }
  [[nodiscard]] ui::WidgetId draft_id() const {
    // The generation is part of the id, so the id is worked out at each call and follows the draft
    // when the generation changes.
    return ui::widget_id_from_key_u32(kClassicChatDraftKey, desktop.state.chat_draft_generation);
  }
  [[nodiscard]] bool draft_focused() const { return ui::focused_widget(harness.context()) == draft_id(); }
};

// Keeps the paint order, on which panel_top relies, and takes no account of clipping.
std::vector<Rect> white_rects(const ui::FrameOutput& output) {
  std::vector<Rect> rects;
  for (const ui::ClippedShape& shape : output.shapes) {
    if (const auto* rect = std::get_if<ui::RectShape>(&shape.shape.value)) {
      if (rect->fill == kOpaqueWhite) rects.push_back(rect->rect);
    }
  }
  return rects;
}

bool has_rect(const ui::FrameOutput& output, const Rect& wanted) {
  const std::vector<Rect> rects = white_rects(output);
  return std::find(rects.begin(), rects.end(), wanted) != rects.end();
}

// The top of the chat panel in the last frame, from its top frame line.
std::optional<float> panel_top(const ui::FrameOutput& output) {
  for (const Rect& r : white_rects(output)) {
    // The bottom frame line has the same size and left edge, so this depends on the top line being
    // painted first.
    if (r.width() == 640.0F && r.height() == 1.0F && r.min.x == kPanelX) return r.min.y;
  }
  return std::nullopt;
}

std::optional<Rect> node_bounds(const ui_testkit::UiHarness& harness, Role role, std::string_view name) {
  const ui::AccessNode* node = harness.find_node(role, name);
  // A missing node and a node without bounds look the same to the caller.
  if (node == nullptr || !node->bounds) return std::nullopt;
  const auto& b = *node->bounds;
  return Rect{{static_cast<float>(b[0]), static_cast<float>(b[1])},
              {static_cast<float>(b[2]), static_cast<float>(b[3])}};
}

// --- The weapon panel ---

TEST(ClassicWeaponPanelTest, OpensSlidInAndAPressOutsideClosesItExceptOnTheFrameItOpened) {
  OverlayPage page;
  page.open_weapon_panel();
  // This press falls on the opening frame. The same press is repeated below, once the activation
  // flag is cleared, and then closes the panel.
  page.harness.click_at({20.0F, 300.0F});
  page.harness.frame();
  EXPECT_TRUE(page.panels().weapon_panel_open) << "the opening frame ignores outside presses";
  EXPECT_FALSE(page.panels().panel_activation);
  EXPECT_EQ(page.runtime.view_options.back(), 1);
  EXPECT_EQ(page.runtime.highlights.back(), true);
  ASSERT_TRUE(page.desktop.painter.seen);
  EXPECT_EQ(page.desktop.painter.seen->slide, 65536);
  // The expected area comes from the same layout function, given the same screen, weapons and
  // slide as the overlay.
  const Rect area = layout_weapon_palette(Rect{{0, 0}, kScreen}, page.weapons, 65536);
  EXPECT_EQ(page.desktop.painter.seen->max_rect, area);
  EXPECT_EQ(page.desktop.painter.seen->layer,
            (ui::LayerId{ui::widget_id_from_key(kClassicWeaponPanelKey), 2}));
  EXPECT_TRUE(page.desktop.painter.seen->enabled);
  // The panel's layer lies over the match view where the palette is.
  EXPECT_FALSE(
      ui::layer_accepts_pointer_now(page.harness.context(), ui::LayerId{ui::WidgetId{7}, 1}, area.center()));

  page.harness.click_at({20.0F, 300.0F});
  page.harness.frame();
  EXPECT_FALSE(page.panels().weapon_panel_open);
  EXPECT_EQ(page.runtime.highlights.back(), false);
  // Closing asks the desktop for one refresh, while the press itself picks no weapon.
  EXPECT_EQ(page.desktop.refreshes, 1);
  EXPECT_TRUE(page.runtime.picks.empty());

  // The view option and the pointer claim are checked after one more frame, drawn with the panel
  // already closed.
  page.harness.frame();
  EXPECT_EQ(page.runtime.view_options.back(), 0);
  EXPECT_TRUE(
      ui::layer_accepts_pointer_now(page.harness.context(), ui::LayerId{ui::WidgetId{7}, 1}, area.center()));
}

TEST(ClassicWeaponPanelTest, APressInsideThePaletteThatPicksNothingKeepsItOpen) {
  OverlayPage page;
  page.open_weapon_panel();
  page.harness.frame();
  const Rect area = layout_weapon_palette(Rect{{0, 0}, kScreen}, page.weapons, 65536);
  // Right of the fake painter's buttons, still on the palette's surface.
  page.harness.click_at({area.max.x - 2.0F, area.min.y + 2.0F});
  page.harness.frame();
  EXPECT_TRUE(page.panels().weapon_panel_open);
  EXPECT_TRUE(page.runtime.picks.empty());
  EXPECT_EQ(page.desktop.refreshes, 0);
}

TEST(ClassicWeaponPanelTest, AnAcceptedPickIsSubmittedAndClosesThePanel) {
  OverlayPage page;
  // A leftover message must not hold the panel open: the accepted pick clears it, and the panel
  // closes on an empty outcome.
  page.desktop.outcome = "An earlier refusal.";
  page.open_weapon_panel();
  page.harness.frame();
  // The results are checked without a further frame, so the click has to run through the overlay
  // by itself.
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Weapon 6"));
  ASSERT_EQ(page.runtime.picks.size(), 1u);
  EXPECT_EQ(page.runtime.picks[0].kind, runtime::GameplayKind::kSelectWeapon);
  EXPECT_EQ(page.runtime.picks[0].byte, 6);
  EXPECT_EQ(page.desktop.outcome, "");
  // The music step goes with handing the pick to the runtime. A refused pick counts too, but one
  // held back by the desktop or made without a runtime does not.
  EXPECT_EQ(page.desktop.music_steps, 1);
  EXPECT_FALSE(page.panels().weapon_panel_open);
  EXPECT_EQ(page.desktop.refreshes, 1);
}

TEST(ClassicWeaponPanelTest, ARefusedPickKeepsThePanelOpenWithTheRefusal) {
  OverlayPage page;
  page.runtime.pick_refusal = "Weapon selection is not available now.";
  page.open_weapon_panel();
  page.harness.frame();
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Weapon 45"));
  // The refused pick did reach the runtime, unlike a pick made while the desktop blocks it.
  EXPECT_EQ(page.runtime.picks.size(), 1u);
  EXPECT_EQ(page.desktop.outcome, "Weapon selection is not available now.");
  EXPECT_TRUE(page.panels().weapon_panel_open);
  EXPECT_EQ(page.desktop.music_steps, 1);
  EXPECT_EQ(page.desktop.refreshes, 0);
}

TEST(ClassicWeaponPanelTest, APickIsNotSubmittedWhileTheDesktopBlocksTheRuntime) {
  OverlayPage page;
  page.desktop.gate_open = false;
  // With the runtime blocked nothing touches the outcome, and since this text is not empty the
  // panel stays open after the click.
  page.desktop.outcome = "Kept.";
  page.open_weapon_panel();
  page.harness.frame();
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Weapon 1"));
  EXPECT_TRUE(page.runtime.picks.empty());
  EXPECT_EQ(page.desktop.outcome, "Kept.");
  EXPECT_EQ(page.desktop.music_steps, 0);
  EXPECT_TRUE(page.panels().weapon_panel_open);
}

TEST(ClassicWeaponPanelTest, WithNoTeamHighlightedThePaletteIsLaidOutFullySlidOut) {
  OverlayPage page;
  // The slide is taken from the runtime's highlight, not from the open flag, so an open panel can
  // still lie off the screen.
  page.runtime.highlight_when_set = 0;
  page.open_weapon_panel();
  page.harness.frame();
  ASSERT_TRUE(page.desktop.painter.seen);
  EXPECT_EQ(page.desktop.painter.seen->slide, 0);
  // A slide of 0 puts the left edge 21 pixels past the right side of the screen, here at 821.
  EXPECT_EQ(page.desktop.painter.seen->max_rect.min.x, kScreen.x + 21.0F);
}

TEST(ClassicWeaponPanelTest, AClosedPanelSlidesOutWithTheFadingHighlightAndTakesNoInput) {
  OverlayPage page;
  // Half of 65536, so the closed panel is caught midway through its slide.
  page.runtime.highlight_when_unset = 32768;
  page.harness.frame();
  ASSERT_TRUE(page.desktop.painter.seen);
  EXPECT_EQ(page.desktop.painter.seen->slide, 32768);
  // The palette is still painted while it leaves, but its buttons are disabled.
  EXPECT_FALSE(page.desktop.painter.seen->enabled);
  EXPECT_EQ(page.runtime.highlights.back(), false);
  // Its layer no longer claims the pointer.
  const Rect area = layout_weapon_palette(Rect{{0, 0}, kScreen}, page.weapons, 32768);
  EXPECT_TRUE(
      ui::layer_accepts_pointer_now(page.harness.context(), ui::LayerId{ui::WidgetId{7}, 1}, area.center()));

  page.runtime.highlight_when_unset = 0;
  // Clears the record of the earlier frame, which would otherwise look like a new drawing.
  page.desktop.painter.seen.reset();
  page.harness.frame();
  EXPECT_FALSE(page.desktop.painter.seen) << "nothing is drawn once the highlight is gone";
}

TEST(ClassicWeaponPanelTest, WithoutARuntimeThePaletteIsFullyShownAndPicksGoNowhere) {
  OverlayPage page;
  page.desktop.runtime = nullptr;
  page.open_weapon_panel();
  page.harness.frame();
  ASSERT_TRUE(page.desktop.painter.seen);
  // With no runtime to give a highlight, the slide falls back to the full 65536.
  EXPECT_EQ(page.desktop.painter.seen->slide, 65536);
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Weapon 5"));
  EXPECT_TRUE(page.runtime.picks.empty());
  EXPECT_EQ(page.desktop.music_steps, 0);
  // The pick left the empty outcome as it was, so the panel closes.
  EXPECT_FALSE(page.panels().weapon_panel_open);
}

TEST(ClassicWeaponPanelTest, TheTeamMarkerFollowsThePointerOverThePalette) {
  OverlayPage page;
  page.open_weapon_panel();
  page.harness.frame();
  const Rect area = layout_weapon_palette(Rect{{0, 0}, kScreen}, page.weapons, 65536);
  page.harness.move_to(area.center());
  page.harness.frame();
  ASSERT_FALSE(page.runtime.markers.empty());
  EXPECT_EQ(page.runtime.markers.back(), area.center());
  // The count is kept because the last marker stays in the list. A pointer outside the palette
  // must add none.
  const std::size_t painted = page.runtime.markers.size();
  page.harness.move_to({10.0F, 10.0F});
  page.harness.frame();
  EXPECT_EQ(page.runtime.markers.size(), painted);
}

// --- The chat panel ---

TEST(ClassicChatPanelTest, InALocalMatchTheChatIsNeverDrawnAndAnOpenChatIsClosed) {
  OverlayPage page;
  // The chat belongs to network matches, so the overlay itself closes one left open here.
  page.runtime.network = false;
  page.open_chat_at(10);
  page.panels().chat_typing = true;
  page.harness.frame();
  EXPECT_FALSE(page.panels().chat_open);
  EXPECT_FALSE(page.panels().chat_typing);
  EXPECT_EQ(page.desktop.refreshes, 1);
  page.harness.frame();
  // The closing and its refresh happen once, on the frame that finds the chat open.
  EXPECT_EQ(page.desktop.refreshes, 1);
  EXPECT_FALSE(panel_top(page.harness.output()));
  EXPECT_EQ(page.harness.find_node(Role::TextInput, kClassicChatDraftLabel), nullptr);
}

TEST(ClassicChatPanelTest, OpeningReachesTheFullSeventySixPixelsInThirteenTicks) {
  OverlayPage page;
  page.open_chat_at(100);
  page.harness.frame();
  EXPECT_EQ(page.panels().chat_last_tick, 100u) << "the first tick seen only records";
  EXPECT_EQ(page.panels().chat_slide, 0);
  // The panel's frame is 75 pixels high, so a top of -76 puts its lower edge at -1, wholly above
  // the screen.
  EXPECT_EQ(panel_top(page.harness.output()), -76.0F);
  int ticks = 0;
  while (page.panels().chat_slide != kChatSlideShown && ticks < 20) {
    *page.runtime.tick += 1;
    page.harness.frame();
    ++ticks;
    // The offset is always an even number of pixels.
    const std::optional<float> top = panel_top(page.harness.output());
    ASSERT_TRUE(top);
    // Adding 76 turns the top into the distance slid so far: a top of -64 would mean 12 pixels.
    EXPECT_EQ(static_cast<int>(*top + 76.0F) % 2, 0);
  }
  EXPECT_EQ(ticks, 13);
  EXPECT_EQ(panel_top(page.harness.output()), 0.0F);

  // No tick, no movement: the match stands still.
  page.panels().chat_open = false;
  page.harness.frame();
  // The panel is told to close, yet it stays in place because the tick is the same as on the frame
  // before.
  EXPECT_EQ(page.panels().chat_slide, kChatSlideShown);
  page.runtime.tick.reset();
  page.harness.frame();
  // A runtime without a tick also leaves the slide alone.
  EXPECT_EQ(page.panels().chat_slide, kChatSlideShown);
}

TEST(ClassicChatPanelTest, AFrameThatSeesAHundredNewTicksRunsOnlySixtyFourSteps) {
  OverlayPage page;
  page.open_chat_at(1000);
  page.harness.frame();
  // The hold loses one per step, so starting above 64 lets the number of steps be read from what
  // remains: 100 - 64 = 36.
  page.panels().caret_hold = 100;
  *page.runtime.tick += 100;
  page.harness.frame();
  EXPECT_EQ(page.panels().caret_hold, 36);
  // The recorded tick jumps to the newest one, so the 36 steps left out are dropped and not made
  // up on later frames.
  EXPECT_EQ(page.panels().chat_last_tick, 1100u);
  EXPECT_EQ(page.panels().chat_slide, kChatSlideShown);

  // Closing slides out again, and the fully hidden, closed panel draws nothing.
  page.panels().chat_open = false;
  *page.runtime.tick += 13;
  // Several steps may run in one frame; these 13 are just enough to hide the panel.
  page.harness.frame();
  EXPECT_EQ(page.panels().chat_slide, 0);
  EXPECT_FALSE(panel_top(page.harness.output()));
}

TEST(ClassicChatPanelTest, TheLastFiveLinesEndAtTheSeparatorOldestFirst) {
  OverlayPage page;
  page.runtime.history = {"one", "two", "three", "four"};
  page.open_chat_at(0);
  page.harness.frame();
  page.slide_chat_in();
  // With four lines the first row starts at y + 13 and the last ends at the separator (y + 61).
  for (std::size_t i = 0; i < 4; ++i) {
    // Rows are 12 pixels high and stacked upward from the separator, so four of them start at 61 -
    // 4 * 12 = 13.
    const std::optional<Rect> bounds = node_bounds(page.harness, Role::Label, page.runtime.history[i]);
    ASSERT_TRUE(bounds) << page.runtime.history[i];
    EXPECT_EQ(bounds->min, (Vec2{kPanelX + 2.0F, 13.0F + 12.0F * static_cast<float>(i)}));
  }
  // With no more than six machines the separator spans the full history width of 520.
  EXPECT_TRUE(has_rect(page.harness.output(), Rect{{kPanelX, 61.0F}, {kPanelX + 520.0F, 62.0F}}));

  page.runtime.history = {"l1", "l2", "l3", "l4", "l5", "l6", "l7"};
  page.harness.frame();
  // Seven lines are two too many, and the oldest two are dropped.
  EXPECT_EQ(page.harness.find_node(Role::Label, "l2"), nullptr);
  const std::optional<Rect> oldest = node_bounds(page.harness, Role::Label, "l3");
  const std::optional<Rect> newest = node_bounds(page.harness, Role::Label, "l7");
  ASSERT_TRUE(oldest && newest);
  // Five rows fill the space from 1 to 61, just under the top frame line, and the newest starts at
  // 1 + 4 * 12 = 49.
  EXPECT_EQ(oldest->min.y, 1.0F);
  EXPECT_EQ(newest->min.y, 49.0F);
}

TEST(ClassicChatPanelTest, TheFrameLinesAndTheMachineColumn) {
  OverlayPage page;
  // Seven is the smallest number of machines that narrows the history.
  page.runtime.machines = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta"};
  page.open_chat_at(0);
  page.harness.frame();
  page.slide_chat_in();
  const ui::FrameOutput& out = page.harness.output();
  const float x = kPanelX;
  EXPECT_TRUE(has_rect(out, Rect{{x, 0}, {x + 640, 1}}));
  EXPECT_TRUE(has_rect(out, Rect{{x, 74}, {x + 640, 75}}));
  EXPECT_TRUE(has_rect(out, Rect{{x, 0}, {x + 1, 75}}));
  EXPECT_TRUE(has_rect(out, Rect{{x + 639, 0}, {x + 640, 75}}));
  // Seven machines narrow the history to 400 pixels.
  EXPECT_TRUE(has_rect(out, Rect{{x, 61}, {x + 400, 62}}));
  for (std::size_t k = 0; k < page.runtime.machines.size(); ++k) {
    const std::optional<Rect> bounds = node_bounds(page.harness, Role::Label, page.runtime.machines[k]);
    ASSERT_TRUE(bounds) << page.runtime.machines[k];
    // The names start 2 pixels right of the separator's end and share the 12-pixel rows of the
    // history, so the seventh stands at 1 + 6 * 12 = 73.
    EXPECT_EQ(bounds->min, (Vec2{x + 402.0F, 1.0F + 12.0F * static_cast<float>(k)}));
  }
}

TEST(ClassicChatPanelTest, ThirtyOneOrMoreMachinesKeepAPositiveHistoryAndDraftWidth) {
  // Thirty machines give 40 without a limit, while 31 is the first count where the limit is
  // needed.
  for (const std::size_t count : {std::size_t{30}, std::size_t{31}, std::size_t{200}}) {
    OverlayPage page;
    for (std::size_t k = 0; k < count; ++k) page.runtime.machines.push_back("m" + std::to_string(k));
    page.open_chat_at(0);
    page.harness.frame();
    page.slide_chat_in();
    const ui::FrameOutput& out = page.harness.output();
    EXPECT_TRUE(has_rect(out, Rect{{kPanelX, 61}, {kPanelX + 40, 62}})) << count;
    for (const Rect& r : white_rects(out)) {
      // A negative width would show up here as a rectangle whose left edge lies past its right
      // edge.
      EXPECT_LE(r.min.x, r.max.x) << count;
      EXPECT_LE(r.min.y, r.max.y) << count;
    }
    const std::optional<Rect> first = node_bounds(page.harness, Role::Label, "m0");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->min.x, kPanelX + 42.0F);
    // The draft can still be typed.
    page.harness.push(ui::InputEvent::text_event("ok"));
    page.harness.frame();
    // Typing must still work when the draft has just 40 pixels of width.
    EXPECT_EQ(page.panels().chat_draft, "ok") << count;
  }
}

TEST(ClassicChatPanelTest, TypingALetterFocusesPaintsAndSounds) {
  OverlayPage page;
  page.open_chat_at(0);
  page.harness.frame();
  EXPECT_TRUE(page.draft_focused()) << "the activation frame gives the draft the keyboard";
  EXPECT_EQ(page.runtime.view_options.back(), 1);
  EXPECT_TRUE(page.panels().chat_typing);
  ASSERT_NE(page.harness.find_node(Role::TextInput, kClassicChatDraftLabel), nullptr);
  page.slide_chat_in();
  // Drops the sounds of the opening frames, so that the count below covers this edit alone.
  page.runtime.cues.clear();

  page.harness.push(ui::InputEvent::text_event("h"));
  // The event changes the draft, while the queued code selects the sound. The test has to supply
  // both.
  page.panels().chat_edit_queue = {static_cast<std::uint8_t>(ChatEditCode::kText)};
  page.harness.frame();
  EXPECT_EQ(page.panels().chat_draft, "h");
  // The frame uses up the codes, so the same edit does not sound again on the next one.
  EXPECT_TRUE(page.panels().chat_edit_queue.empty());
  ASSERT_EQ(page.runtime.cues.size(), 1u);
  EXPECT_EQ(page.runtime.cues[0], (engine::CueRequest{131152, 8, 65536, 65536, 0}));
  ASSERT_FALSE(page.runtime.texts.empty());
  const testing::PaletteTextCall& drawn = page.runtime.texts.back();
  // The draft is handed over as single bytes for the palette font, not as UTF-8.
  EXPECT_EQ(drawn.text, (std::vector<std::uint8_t>{'h'}));
  EXPECT_EQ(drawn.kind, 8);
  EXPECT_EQ(drawn.scale, 65536);
  EXPECT_EQ(drawn.x, kPanelX + 2.0F);
  // The text is placed just below the separator, which covers the pixel row at 61.
  EXPECT_EQ(drawn.y, 62.0F);
  // The edit shows the draft to a screen reader but paints none of it itself.
  EXPECT_EQ(ui_testkit::node_name(*page.harness.find_node(Role::TextInput, kClassicChatDraftLabel)),
            kClassicChatDraftLabel);

  // A frame with no codes gives no sound.
  page.harness.frame();
  EXPECT_EQ(page.runtime.cues.size(), 1u);
}

TEST(ClassicChatPanelTest, BackspaceThatRemovesACharacterSoundsTheSecondSound) {
  OverlayPage page;
  page.panels().chat_draft = "ab";
  page.open_chat_at(0);
  page.harness.frame();
  page.runtime.cues.clear();
  page.harness.key(ui::Key::Backspace);
  page.panels().chat_edit_queue = {static_cast<std::uint8_t>(ChatEditCode::kBackspace)};
  page.harness.frame();
  // The caret starts at the end of a draft set before opening, so Backspace takes the b.
  EXPECT_EQ(page.panels().chat_draft, "a");
  ASSERT_EQ(page.runtime.cues.size(), 1u);
  // This is the sound for cue 1; cue 0 plays 131152.
  EXPECT_EQ(page.runtime.cues[0].sound, 131153u);
}

TEST(ClassicChatPanelTest, ThePastedDraftKeepsSeventyAllowedCharacters) {
  OverlayPage page;
  page.open_chat_at(0);
  page.harness.frame();
  std::string eighty;
  for (int i = 0; i < 80; ++i) eighty.push_back(static_cast<char>('a' + i % 26));
  page.harness.push(ui::InputEvent::paste_event(eighty));
  page.harness.frame();
  EXPECT_EQ(page.panels().chat_draft, eighty.substr(0, 70));

  // Characters a chat line cannot hold are removed on the frame they arrive.
  page.panels().chat_draft.clear();
  // Gives the edit a frame with the emptied draft before the next paste arrives.
  page.harness.frame();
  page.harness.push(ui::InputEvent::paste_event("x\xE6\x97\xA5y\xE2\x82\xAC"));
  page.harness.frame();
  EXPECT_EQ(page.panels().chat_draft, "xy\xE2\x82\xAC");
  // The euro sign takes three bytes in the draft but is painted as the single byte 0x80.
  EXPECT_EQ(page.runtime.texts.back().text, (std::vector<std::uint8_t>{'x', 'y', 0x80}));
}

TEST(ClassicChatPanelTest, TheDraftIsSplitAtTheCaretAndTheCaretDrawnAfterTheFirstPart) {
  OverlayPage page;
  page.panels().chat_draft = "abc";
  page.open_chat_at(0);
  page.harness.frame();
  page.slide_chat_in();
  // End and two steps left put the caret after the a, whatever its place before.
  page.harness.key(ui::Key::End);
  page.harness.key(ui::Key::ArrowLeft);
  page.harness.key(ui::Key::ArrowLeft);
  page.harness.frame();
  page.runtime.texts.clear();
  // The slide has brought the tick to 13, where bit 4 is clear, so without a hold the caret would
  // be in its hidden phase.
  page.panels().caret_hold = 5;
  page.harness.frame();
  ASSERT_EQ(page.runtime.texts.size(), 2u);
  EXPECT_EQ(page.runtime.texts[0].text, (std::vector<std::uint8_t>{'a'}));
  EXPECT_EQ(page.runtime.texts[0].x, kPanelX + 2.0F);
  // "a" is 6.5 pixels wide, rounded half away from zero to 7.
  EXPECT_EQ(page.runtime.texts[1].text, (std::vector<std::uint8_t>{'b', 'c'}));
  // The second part starts where the first ends: 2 pixels of margin plus the rounded width of 7.
  EXPECT_EQ(page.runtime.texts[1].x, kPanelX + 9.0F);
  // The caret shows as two touching columns, each one pixel wide, and the first lies at the same x
  // as the second part of the text.
  EXPECT_TRUE(has_rect(page.harness.output(), Rect{{kPanelX + 9.0F, 63.0F}, {kPanelX + 10.0F, 73.0F}}));
  EXPECT_TRUE(has_rect(page.harness.output(), Rect{{kPanelX + 10.0F, 63.0F}, {kPanelX + 11.0F, 73.0F}}));
}

TEST(ClassicChatPanelTest, AFailedPaletteTextPaintsTheRestAtTheLeftEdge) {
  OverlayPage page;
  // The fake now reports a failure for the painted text, so there is no width by which to move the
  // second part. It is still painted.
  page.runtime.palette_text_message = "Original palette font unavailable.";
  page.panels().chat_draft = "abc";
  page.open_chat_at(0);
  page.harness.frame();
  page.harness.key(ui::Key::End);
  page.harness.key(ui::Key::ArrowLeft);
  page.harness.frame();
  page.runtime.texts.clear();
  page.harness.frame();
  ASSERT_EQ(page.runtime.texts.size(), 2u);
  EXPECT_EQ(page.runtime.texts[1].x, kPanelX + 2.0F);
}

TEST(ClassicChatPanelTest, TheCaretIsSolidForTwentyFiveTicksAfterAChangeThenBlinks) {
  OverlayPage page;
  page.open_chat_at(0);
  page.harness.frame();
  page.slide_chat_in();
  // The slide took ticks 1 to 13; the next change comes at tick 14.
  page.harness.push(ui::InputEvent::text_event("a"));
  page.harness.frame();
  // The key arrives while the tick stands at 13, and the hold is still whole because no step has
  // run since.
  EXPECT_EQ(page.panels().caret_hold, 25);
  // The caret stands after the typed a, which moves it 7 pixels from the margin.
  const Rect caret{{kPanelX + 2.0F + 7.0F, 63.0F}, {kPanelX + 3.0F + 7.0F, 73.0F}};
  std::vector<std::pair<std::uint64_t, bool>> seen;
  // The loop covers ticks 14 to 53. The hold is down to 1 at tick 37 and gone at 38; bit 4 is then
  // clear up to 47 and set again from 48.
  for (int i = 0; i < 40; ++i) {
    *page.runtime.tick += 1;
    page.harness.frame();
    seen.emplace_back(*page.runtime.tick, has_rect(page.harness.output(), caret));
  }
  for (const auto& [tick, shown] : seen) {
    // Ticks 14 to 37 fall within the 25 ticks of the hold; after it the caret blinks with bit 4.
    const bool held = tick < 38;
    const bool blink = (tick & 16) != 0;
    EXPECT_EQ(shown, held || blink) << "tick " << tick;
  }
  // Makes sure the run reached a hidden phase, as a caret that never blinked could otherwise go
  // unnoticed.
  const bool some_hidden = std::any_of(seen.begin(), seen.end(), [](const auto& s) { return !s.second; });
  EXPECT_TRUE(some_hidden);
}

TEST(ClassicChatPanelTest, EnterSendsTheLineAsTypedAndTheChatStaysOpen) {
  OverlayPage page;
  page.open_chat_at(0);
  page.harness.frame();
  // The outer spaces are there to show that sending does not trim the line.
  page.harness.push(ui::InputEvent::text_event(" hi "));
  page.harness.frame();
  page.harness.key(ui::Key::Enter);
  page.panels().chat_edit_queue = {static_cast<std::uint8_t>(ChatEditCode::kEnter)};
  // Typing the line may have sounded already, so the list is emptied before the frame that sends.
  page.runtime.cues.clear();
  page.harness.frame();
  EXPECT_EQ(page.runtime.sent, (std::vector<std::string>{" hi "}));
  EXPECT_EQ(page.panels().chat_draft, "");
  EXPECT_TRUE(page.panels().chat_open);
  ASSERT_EQ(page.runtime.cues.size(), 1u);
  // Sending shortens the draft, but the code is Enter and not Backspace, so the first sound plays.
  EXPECT_EQ(page.runtime.cues[0].sound, 131152u);
  EXPECT_EQ(page.desktop.status, "");
}

TEST(ClassicChatPanelTest, ADraftOfSpacesOnlyIsNotSentAndStays) {
  OverlayPage page;
  page.open_chat_at(0);
  page.harness.frame();
  // The last character is a no-break space. A line may hold it, yet it counts as blank when
  // deciding whether there is something to send.
  page.harness.push(ui::InputEvent::text_event("   \xC2\xA0"));
  page.harness.frame();
  page.harness.key(ui::Key::Enter);
  page.harness.frame();
  EXPECT_TRUE(page.runtime.sent.empty());
  EXPECT_EQ(page.panels().chat_draft, "   \xC2\xA0");
}

TEST(ClassicChatPanelTest, ARefusedSendPutsItsMessageInTheControlsStatusWithTheDraftEmptied) {
  OverlayPage page;
  page.runtime.chat_refusal = "Chat is unavailable until the match starts.";
  page.open_chat_at(0);
  page.harness.frame();
  page.harness.push(ui::InputEvent::text_event("gg"));
  page.harness.frame();
  page.harness.key(ui::Key::Enter);
  page.harness.frame();
  // The line was offered to the runtime before the refusal came back.
  EXPECT_EQ(page.runtime.sent, (std::vector<std::string>{"gg"}));
  // The draft is emptied whatever the answer, so a refused line has to be typed again.
  EXPECT_EQ(page.panels().chat_draft, "");
  EXPECT_EQ(page.desktop.status, "Chat is unavailable until the match starts.");
}

TEST(ClassicChatPanelTest, EnterWithoutTheKeyboardSendsNothing) {
  OverlayPage page;
  page.panels().chat_draft = "later";
  page.open_chat_at(0);
  // Opening the chat set this flag. Taking it back leaves the panel open with a draft that never
  // received the keyboard.
  page.panels().panel_activation = false;
  page.harness.frame();
  EXPECT_FALSE(page.draft_focused());
  EXPECT_FALSE(page.panels().chat_typing);
  page.harness.key(ui::Key::Enter);
  page.harness.frame();
  EXPECT_TRUE(page.runtime.sent.empty());
  // An Enter pressed elsewhere must neither send the waiting draft nor change it.
  EXPECT_EQ(page.panels().chat_draft, "later");
}

TEST(ClassicChatPanelTest, TheDraftSurvivesClosingAndReopening) {
  OverlayPage page;
  page.open_chat_at(0);
  page.harness.frame();
  page.slide_chat_in();
  page.harness.push(ui::InputEvent::text_event("wait"));
  page.harness.frame();
  // While it slides out the panel shows no edit and the draft no longer has the keyboard.
  page.panels().chat_open = false;
  *page.runtime.tick += 1;
  // One tick starts the slide out and leaves the panel partly visible.
  page.harness.frame();
  EXPECT_TRUE(panel_top(page.harness.output()));
  EXPECT_EQ(page.harness.find_node(Role::TextInput, kClassicChatDraftLabel), nullptr);
  EXPECT_FALSE(page.panels().chat_typing);
  *page.runtime.tick += 12;
  // Together with the single tick above this makes 13, the full slide, so the panel is gone.
  page.harness.frame();
  EXPECT_FALSE(panel_top(page.harness.output()));
  page.open_chat_at(*page.runtime.tick);
  page.harness.frame();
  // The text lives in the panel state, not in the edit widget, and so outlasts the frames on which
  // no edit is drawn.
  EXPECT_EQ(page.panels().chat_draft, "wait");
  EXPECT_TRUE(page.draft_focused());
}

}  // namespace
}  // namespace zk::controller_input
