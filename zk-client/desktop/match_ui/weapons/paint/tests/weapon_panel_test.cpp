// The weapon panel: its rows, scale and slide, the cells' nodes, clicks, icons and dither, the
// information strip and the captions' readable fallback with the panel diagnostic.
#include "zk/weapon_paint/weapon_panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "panel_fixtures.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui_testkit/harness.h"

namespace zk::weapon_paint {
namespace {

using testing::entry;
using testing::FakePanelRuntime;

// Draws the weapon panel in a UI harness over a fake runtime and checks the shapes, accessibility
// nodes, palette texts, picks, icon uploads and fallback diagnostic that come out. PanelRun keeps
// the view and the runtime between frames: a test changes their fields, calls draw and reads the
// outcome. The layout tests call the row, scale and rectangle functions directly, and the caption
// tests call paint_weapon_caption in harnesses of their own. Recorded texts, results and the
// upload count build up over frames, so a test that cares about one frame clears the texts or
// reads the last result.
constexpr ui::Rect kScreen{{0.0F, 0.0F}, {1280.0F, 800.0F}};

// The harness callback captures this object's address, so a PanelRun must not be moved once draw
// has run. The callback reads the fields at every frame, which is why a change to them shows at
// the next draw.
struct PanelRun {
  WeaponMenuView view;
  FakePanelRuntime runtime;
  bool with_runtime = true;
  std::int32_t progress = kPanelShown;
  // Gets one element per frame, with nullopt for a frame without a pick; back() is the latest
  // frame.
  std::vector<std::optional<std::uint8_t>> results;
  std::unique_ptr<ui_testkit::UiHarness> harness;

  // Creates the harness on the first call. The helpers below dereference it, so draw must come
  // before any of them.
  const ui::FrameOutput& draw() {
    if (!harness) {
      harness = std::make_unique<ui_testkit::UiHarness>(
          [this](ui::Ui& root) {
            {
              // The inner block ends the guard before the panel is painted, since painting works
              // with the same context's memory.
              const ui::WidgetMemoryGuard guard(root.context());
              // The diagnostic lives in the context and keeps its first reason, so without this
              // reset a fallback from an earlier frame would still be reported.
              ui::widget_state_put_text(guard.memory(), ui::widget_id_from_key(kPanelDiagnosticKey), "");
            }
            ui::UiBuilder builder;
            // The cells' ids are hashed from this id; the click test recomputes one from the same
            // key, so both must change together.
            builder.id = ui::widget_id_from_key("match-weapon-palette");
            ui::Ui region = ui::ui_new_child(root, builder);
            ui::ui_set_clip_rect(region, kScreen);
            results.push_back(
                weapon_panel_paint(region, kScreen, view, with_runtime ? &runtime : nullptr, progress));
          },
          ui::Vec2{1280.0F, 800.0F});
    }
    return harness->frame();
  }
  [[nodiscard]] const ui::AccessNode* cell(std::string_view name) const {
    return harness->find_node(ui::Role::Button, name);
  }
  [[nodiscard]] std::optional<std::string> diagnostic() const {
    return weapon_palette_diagnostic(harness->context());
  }
  // Four vertices make one square, so a mesh of 1152 vertices counts as 288. It reads the
  // harness's latest output only.
  [[nodiscard]] std::size_t dither_squares() const {
    std::size_t squares = 0;
    for (const ui::ClippedShape& shape : harness->output().shapes) {
      const auto* mesh = std::get_if<ui::MeshShape>(&shape.shape.value);
      // The dither is the one mesh of many quads; a single quad is some other solid shape.
      if (mesh != nullptr && mesh->mesh->vertices.size() > 4) squares += mesh->mesh->vertices.size() / 4;
    }
    return squares;
  }
};

TEST(WeaponPanelRows, FunctionKeyRowsTakeTheFirstFourEntries) {
  const std::vector<WeaponMenuEntry> five{entry(1, "a"), entry(2, "b"), entry(3, "c"), entry(4, "d"),
                                          entry(1, "e")};
  // All five ids belong to row 1, but a row holds four cells, so index 4 is left out.
  EXPECT_EQ(panel_rows(five), (std::vector<PanelRow>{{1, {0, 1, 2, 3}}}));
  const std::vector<WeaponMenuEntry> two{entry(45, "x"), entry(5, "y"), entry(0, "none"), entry(49, "none")};
  // Four ids share a row: 5 falls in row 2 and 45 in row 12. The braces hold indexes into the
  // input, and rows come out by number, not input order. Ids 0 and 49 lie outside 1 to 48 and get
  // no row.
  EXPECT_EQ(panel_rows(two), (std::vector<PanelRow>{{2, {1}}, {12, {0}}}));
}

TEST(WeaponPanelRows, ScaleAndPlacement) {
  EXPECT_EQ(panel_scale(kScreen, 12), 1.0F);
  // Here the width is the tighter limit. 169 is the panel's 151 plus 18, twice the 9 left free at
  // the right edge (1280 - 1271).
  EXPECT_EQ(panel_scale(ui::Rect{{0.0F, 0.0F}, {120.0F, 300.0F}}, 12), 120.0F / 169.0F);
  // An empty area still gives a scale above zero.
  EXPECT_EQ(panel_scale(ui::Rect{}, 3), std::numeric_limits<float>::min());
  const ui::Rect empty = panel_rect(kScreen, 0, kPanelShown);
  EXPECT_EQ(empty.width(), 151.0F);
  EXPECT_EQ(empty.height(), 22.0F);
  EXPECT_EQ(empty.max, (ui::Vec2{1271.0F, 778.0F}));
  // Each row adds 29 to the empty height: 22 + 2 * 29 = 80.
  EXPECT_EQ(panel_rect(kScreen, 2, kPanelShown).height(), 80.0F);
  // At progress 0 the panel is wholly off the screen, its left edge 21 past the right side; fully
  // shown, that edge is at 1271 - 151 = 1120.
  EXPECT_EQ(panel_rect(kScreen, 2, 0).min.x, 1280.0F + 21.0F);
}

TEST(WeaponPanel, AnEmptyMenuShowsTheFrameOnly) {
  PanelRun run;
  run.view.has_selection = true;
  // No entry has this id, so the selection gives the strip nothing to name.
  run.view.selected_weapon = 60;
  const ui::FrameOutput& out = run.draw();
  // The box, its outline and the four short lines; no cell, label or strip.
  EXPECT_EQ(out.shapes.size(), 6u);
  EXPECT_TRUE(run.runtime.texts.empty());
  EXPECT_EQ(run.results.back(), std::nullopt);
}

TEST(WeaponPanel, TheStripShowsASelectedWeaponWithoutARow) {
  PanelRun run;
  // Id 60 has no row, but the strip looks the selection up among the entries, not among the cells.
  run.view.entries = {entry(60, "Outside")};
  run.view.has_selection = true;
  run.view.selected_weapon = 60;
  run.draw();
  ASSERT_FALSE(run.runtime.texts.empty());
  EXPECT_EQ(run.runtime.texts.back(), (std::pair<std::uint8_t, std::string>{15, "Outside"}));
}

// The description's parts keep a fixed order: stock, delay, selected, paused, unavailable. A stock
// of -1 reads as unlimited, while 0 stays a number.
TEST(WeaponPanel, CellsDescribeStockDelaySelectionAndPause) {
  PanelRun run;
  run.view.entries = {entry(1, "Bazooka", 0), entry(2, "Homing", -1), entry(3, "Mortar", 4, false)};
  run.view.has_selection = true;
  run.view.selected_weapon = 2;
  run.view.paused = true;
  run.runtime.delays[3] = 2;
  run.draw();
  const ui::AccessNode* bazooka = run.cell("Bazooka");
  ASSERT_NE(bazooka, nullptr);
  EXPECT_EQ(bazooka->description, "Stock: 0 \u00b7 Delay: 0 \u00b7 Paused");
  EXPECT_TRUE(bazooka->disabled) << "a paused match takes no pick";
  const ui::AccessNode* homing = run.cell("Homing");
  ASSERT_NE(homing, nullptr);
  EXPECT_EQ(homing->description, "Stock: unlimited \u00b7 Delay: 0 \u00b7 Selected \u00b7 Paused");
  EXPECT_EQ(homing->selected, true);
  const ui::AccessNode* mortar = run.cell("Mortar");
  ASSERT_NE(mortar, nullptr);
  EXPECT_EQ(mortar->description, "Stock: 4 \u00b7 Delay: 2 \u00b7 Paused \u00b7 Unavailable");
}

TEST(WeaponPanel, ADelayedWeaponIsDitheredAndNamedWithItsDelay) {
  PanelRun run;
  run.view.entries = {entry(5, "Grenade", 3)};
  run.view.has_selection = true;
  run.view.selected_weapon = 5;
  run.runtime.delays[5] = 2;
  run.draw();
  EXPECT_EQ(run.dither_squares(), 288u);
  const auto& texts = run.runtime.texts;
  EXPECT_NE(std::ranges::find(texts, std::pair<std::uint8_t, std::string>{9, "Grenade(2)"}), texts.end());
  // While the weapon is delayed, the strip gives the delay after the name and leaves the stock
  // out.
  EXPECT_EQ(std::ranges::count_if(texts, [](const auto& t) { return t.second == "x3"; }), 0);
  EXPECT_EQ(run.cell("Grenade")->description, "Stock: 3 \u00b7 Delay: 2 \u00b7 Selected");

  // The delay is asked for again at each frame, so zero removes the dither and brings the stock
  // caption back at the next draw.
  run.runtime.delays[5] = 0;
  run.runtime.texts.clear();
  run.draw();
  EXPECT_EQ(run.dither_squares(), 0u);
  EXPECT_NE(std::ranges::find(run.runtime.texts, std::pair<std::uint8_t, std::string>{15, "x3"}),
            run.runtime.texts.end());
  EXPECT_NE(std::ranges::find(run.runtime.texts, std::pair<std::uint8_t, std::string>{8, "F2"}),
            run.runtime.texts.end());
}

TEST(WeaponPanel, HoveringAnEmptySlotHidesTheStrip) {
  PanelRun run;
  run.view.entries = {entry(1, "Bazooka")};
  run.view.has_selection = true;
  run.view.selected_weapon = 1;
  run.draw();
  EXPECT_NE(std::ranges::find(run.runtime.texts, std::pair<std::uint8_t, std::string>{15, "Bazooka"}),
            run.runtime.texts.end());
  // The second cell of row F1 is empty: the panel starts at (1120, 727), the cell at unit x 65.
  run.harness->move_to({1120.0F + 70.0F, 727.0F + 10.0F});
  // The first frame has already recorded the name; left in place, it would spoil the count below.
  run.runtime.texts.clear();
  run.draw();
  EXPECT_EQ(std::ranges::count_if(run.runtime.texts, [](const auto& t) { return t.second == "Bazooka"; }), 0);
  // The row label changes selector with the hover: 7 here, 8 for the row without a pointer in the
  // delay test.
  EXPECT_NE(std::ranges::find(run.runtime.texts, std::pair<std::uint8_t, std::string>{7, "F1"}),
            run.runtime.texts.end())
      << "the row label shows the hover";
}

TEST(WeaponPanel, AClickPicksAnAvailableWeaponAndOnlyTheFirstOfAFrame) {
  PanelRun run;
  run.view.entries = {entry(1, "Bazooka"), entry(6, "Cluster"), entry(7, "Banana", 1, false)};
  run.draw();
  ASSERT_TRUE(run.harness->click_node(ui::Role::Button, "Cluster"));
  EXPECT_EQ(run.results.back(), 6);
  ASSERT_TRUE(run.harness->act_on_node(ui::Role::Button, "Banana", ui::kActionClick));
  EXPECT_EQ(run.results.back(), std::nullopt) << "an unavailable weapon is not picked";

  const std::optional<ui::WidgetId> bazooka = run.harness->find_node_id(ui::Role::Button, "Bazooka");
  const std::optional<ui::WidgetId> cluster = run.harness->find_node_id(ui::Role::Button, "Cluster");
  ASSERT_TRUE(bazooka && cluster);
  // A cell's id depends on the region, the cell key and the weapon's id, not on its name or its
  // place in the list.
  EXPECT_EQ(
      *bazooka,
      ui::IdHasher().id(ui::widget_id_from_key("match-weapon-palette")).key(kWeaponCellKey).u8(1).finish());
  // Cluster's action is queued first, yet Bazooka wins because row 1 is handled before row 2.
  run.harness->push(ui::InputEvent::accessibility_action(*cluster, ui::kActionClick));
  run.harness->push(ui::InputEvent::accessibility_action(*bazooka, ui::kActionClick));
  run.draw();
  EXPECT_EQ(run.results.back(), 1) << "row and column order decide";
}

TEST(WeaponPanel, IconsAreUploadedOncePerWeaponAndVariant) {
  PanelRun run;
  run.view = testing::full_menu();
  for (int i = 0; i < 100; ++i) run.draw();
  // One upload for each of the 48 weapons; the other 99 frames reuse them.
  EXPECT_EQ(weapon_icon_uploads(run.harness->context()), 48u);
  run.runtime.artwork = 2;  // a new match with other artwork
  run.draw();
  // The pixels are unchanged and only the digest differs, so icons are recognised by digest. The
  // count adds up: 48 + 48 = 96.
  EXPECT_EQ(weapon_icon_uploads(run.harness->context()), 96u);
  EXPECT_EQ(run.diagnostic(), std::nullopt);
}

TEST(WeaponPanel, AMissingOrSmallIconFallsBackToAQuestionMark) {
  PanelRun run;
  run.view.entries = {entry(1, "Bazooka"), entry(2, "Homing")};
  // The fake runtime only checks whether the key is present; the mapped value has no effect.
  run.runtime.missing_icons[1] = true;
  run.draw();
  EXPECT_EQ(run.cell("Bazooka")->description,
            "Stock: unlimited \u00b7 Delay: 0 \u00b7 Original LO icon or its native 4,4 crop unavailable; "
            "readable fallback.");
  EXPECT_EQ(
      run.diagnostic(),
      "Weapon palette uses a readable modern fallback: Original icon unavailable; '?' is a modern fallback.");
  // A side of 27 is too small for the crop that starts at 4,4. Homing's digest is the same as in
  // the frame before, so the size has to be checked even for an icon that was already uploaded.
  run.runtime.icon_side = 27;
  run.draw();
  EXPECT_TRUE(run.cell("Homing")->description->ends_with("readable fallback."));
}

TEST(WeaponPanel, WithoutARuntimeEveryCaptionFallsBack) {
  PanelRun run;
  run.with_runtime = false;
  run.view.entries = {entry(1, "Bazooka")};
  run.view.has_selection = true;
  run.view.selected_weapon = 1;
  run.draw();
  // With no runtime the delay is unknown, so its part is left out instead of reading 0.
  EXPECT_EQ(run.cell("Bazooka")->description,
            "Stock: unlimited \u00b7 Selected \u00b7 Original LO icon or its native 4,4 crop unavailable; "
            "readable fallback.");
  // The captions fall back as well, but the icon's reason comes first in the frame and is the one
  // kept.
  EXPECT_EQ(
      run.diagnostic(),
      "Weapon palette uses a readable modern fallback: Original icon unavailable; '?' is a modern fallback.");
}

TEST(WeaponCaption, ReasonsAndTheFirstFallbackOfTheFrame) {
  struct Case {
    std::string caption;
    std::uint64_t kind;
    bool runtime;
    std::optional<std::string> refusal;
    // Empty means that no diagnostic is expected, except in the encoding case, which the loop
    // checks on its own.
    std::string diagnostic;
  };
  const std::string prefix(kDiagnosticPrefix);
  // The explicit length 5 keeps the zero byte and the letters after it; without it the string
  // would end at "Na". That byte gives the same reason as a text of 513 or 2049 characters. An
  // unknown delay is reported even though the runtime could draw the name.
  const std::vector<Case> cases = {
      {"Name", caption_kind(CaptionKind::kUnknownDelay), true, std::nullopt,
       prefix + std::string(kCaptionDelayUnknown)},
      {std::string("Na\0me", 5), caption_kind(CaptionKind::kStock), true, std::nullopt,
       prefix + std::string(kCaptionTooLong)},
      {std::string(2049, 'a'), caption_kind(CaptionKind::kStock), true, std::nullopt,
       prefix + std::string(kCaptionTooLong)},
      {std::string(513, 'a'), caption_kind(CaptionKind::kStock), true, std::nullopt,
       prefix + std::string(kCaptionTooLong)},
      {"\u4e2d", caption_kind(CaptionKind::kStock), true, std::nullopt, ""},
      {"x3", caption_kind(CaptionKind::kStock), false, std::nullopt, prefix + std::string(kCaptionNoRuntime)},
      {"F1", caption_kind(CaptionKind::kRowLabel), true, "font gone", prefix + "font gone"},
      {"Name", caption_kind(CaptionKind::kKnownDelay, 3), true, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption.substr(0, 8));
    // Each case has its own runtime and harness, because a diagnostic kept from one case would
    // hide that of the next.
    FakePanelRuntime runtime;
    runtime.refusal = c.refusal;
    std::optional<std::string> seen;
    ui_testkit::UiHarness harness([&](ui::Ui& ui) {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.caption.data());
      paint_weapon_caption(c.runtime ? &runtime : nullptr, ui.painter(),
                           ui::Rect{{10.0F, 10.0F}, {60.0F, 26.0F}}, std::span(bytes, c.caption.size()),
                           c.kind, 1.0F);
      seen = weapon_palette_diagnostic(ui.context());
    });
    harness.frame();
    // Only the prefix is compared, as the rest of the message is not fixed by this test.
    if (c.caption == "\u4e2d") {
      ASSERT_TRUE(seen.has_value());
      EXPECT_TRUE(seen->starts_with(prefix + std::string(kCaptionEncodingPrefix)));
    } else if (c.diagnostic.empty()) {
      EXPECT_EQ(seen, std::nullopt);
    } else {
      EXPECT_EQ(seen, c.diagnostic);
    }
  }
  FakePanelRuntime runtime;
  ui_testkit::UiHarness harness([&](ui::Ui& ui) {
    // An empty name is still drawn when the delay is known: the suffix alone gives "(3)", with
    // selector 9 as for "Grenade(2)".
    paint_weapon_caption(&runtime, ui.painter(), ui::Rect{{0.0F, 0.0F}, {40.0F, 16.0F}}, {},
                         caption_kind(CaptionKind::kKnownDelay, 3), 1.0F);
  });
  harness.frame();
  EXPECT_EQ(runtime.texts.back(), (std::pair<std::uint8_t, std::string>{9, "(3)"}));
}

TEST(WeaponCaption, TheDiagnosticKeepsTheFirstFallbackCutTo320Characters) {
  FakePanelRuntime runtime;
  runtime.refusal = std::string(400, 'z');
  std::optional<std::string> seen;
  ui_testkit::UiHarness harness([&](ui::Ui& ui) {
    const std::array<std::uint8_t, 2> text{'F', '1'};
    paint_weapon_caption(&runtime, ui.painter(), ui::Rect{{0.0F, 0.0F}, {40.0F, 16.0F}}, text,
                         caption_kind(CaptionKind::kRowLabel), 1.0F);
    // This caption falls back for another reason, the unknown delay, which must not replace the
    // refusal recorded just before.
    paint_weapon_caption(&runtime, ui.painter(), ui::Rect{{0.0F, 0.0F}, {40.0F, 16.0F}}, text,
                         caption_kind(CaptionKind::kUnknownDelay), 1.0F);
    seen = weapon_palette_diagnostic(ui.context());
  });
  harness.frame();
  ASSERT_TRUE(seen.has_value());
  // The limit covers the prefix too, so fewer than 320 of the 400 letters remain.
  EXPECT_EQ(seen->size(), 320u);
  EXPECT_TRUE(seen->starts_with(std::string(kDiagnosticPrefix) + "zzz"));
}

}  // namespace
}  // namespace zk::weapon_paint
