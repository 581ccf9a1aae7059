// The weapon panel over a match runtime: the menu view from the turn record, the runtime's icons,
// delays and palette texts, and the pick as a weapon selection.
#include "zk/weapon_paint/match_weapon_panel.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "zk/runtime/match_runtime.h"
#include "zk/runtime/paint_requests.h"
#include "zk/runtime/turn_hud.h"
#include "zk/runtime/weapon_icon.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui_testkit/harness.h"

namespace zk::weapon_paint {
namespace {

// Checks the way from a turn record to the weapon menu view, and from a click in the drawn palette
// to a gameplay action. The fake runtime copies its public hud into each snapshot and answers
// icons and delays from fixed rules, so a test fills the hud before it draws. One test calls
// weapon_menu_view directly; the other runs match_weapon_palette in a UI harness and reads the
// accessibility nodes, the upload count and the returned pick.
class TurnRuntime final : public runtime::MatchRuntime {
 public:
  std::shared_ptr<const runtime::TurnHud> hud_snapshot() const override {
    return std::make_shared<runtime::TurnHud>(hud);
  }
  std::shared_ptr<const runtime::WeaponIcon> weapon_icon_variant(std::size_t slot, bool) const override {
    auto icon = std::make_shared<runtime::WeaponIcon>();
    icon->width = 32;
    icon->height = 32;
    icon->rgba = pixels;
    // All icons share the same pixels, so the digest is what tells the slots apart when uploads
    // are counted.
    icon->source_digest[0] = static_cast<std::uint8_t>(slot);
    return icon;
  }
  std::optional<std::int32_t> weapon_delay(std::size_t slot) const override {
    return slot == 6 ? std::optional<std::int32_t>(1) : std::optional<std::int32_t>(0);
  }
  // The outcome goes back through the request's report; the check that no diagnostic is set relies
  // on painted being true here.
  void draw_palette_text(const runtime::PaletteTextRequest& request) override {
    selectors.push_back(request.kind);
    request.report->painted = true;
    request.report->width = 10.0F;
  }
  runtime::TurnHud hud;
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(32 * 32 * 4, 90);
  mutable std::vector<std::uint8_t> selectors;
};

TEST(MatchWeaponPanel, TheMenuViewFollowsTheTurnRecord) {
  runtime::TurnHud hud;
  hud.weapon_palette = {{"Bazooka", -1, true, 1}, {"Cluster", 2, false, 6}};
  hud.weapon_selected = true;
  hud.weapon_code = 6;
  hud.paused = true;
  // Weapon 9 has no palette entry, so its name must come from hud_weapon_name and it must be
  // unavailable.
  const std::vector<controller_input::WeaponEntry> weapons{{1}, {6}, {9}};
  const WeaponMenuView view = weapon_menu_view(weapons, &hud);
  ASSERT_EQ(view.entries.size(), 3u);
  EXPECT_EQ(view.entries[0].name, "Bazooka");
  EXPECT_EQ(view.entries[0].stock_kind, 1);
  EXPECT_EQ(view.entries[0].stock_count, -1);
  EXPECT_TRUE(view.entries[0].available);
  EXPECT_FALSE(view.entries[1].available);
  EXPECT_EQ(view.entries[2].name, runtime::hud_weapon_name(9));
  EXPECT_FALSE(view.entries[2].available);
  EXPECT_TRUE(view.has_selection);
  EXPECT_EQ(view.selected_weapon, 6);
  EXPECT_TRUE(view.paused);
  EXPECT_FALSE(weapon_menu_view(weapons, nullptr).has_selection);
}

TEST(MatchWeaponPanel, APickBecomesAWeaponSelection) {
  TurnRuntime runtime;
  runtime.hud.weapon_palette = {{"Bazooka", -1, true, 1}, {"Cluster", 2, true, 6}};
  MatchWeaponPanelPainter painter;
  // Each frame overwrites the pick, so after the click it holds what the latest frame returned.
  std::optional<runtime::GameplayAction> pick;
  const std::vector<controller_input::WeaponEntry> weapons{{1}, {6}};
  ui_testkit::UiHarness harness(
      [&](ui::Ui& host) {
        pick = controller_input::match_weapon_palette(host, weapons, &runtime,
                                                      controller_input::kPaletteFullyShown, painter);
      },
      ui::Vec2{1280.0F, 800.0F});
  harness.frame();
  const ui::AccessNode* cluster = harness.find_node(ui::Role::Button, "Cluster");
  ASSERT_NE(cluster, nullptr);
  // The stock 2 comes from the hud's palette entry, the delay 1 from weapon_delay, which gives it
  // to slot 6 alone.
  EXPECT_EQ(cluster->description, "Stock: 2 \u00b7 Delay: 1") << "the runtime's delay is the turns left";
  EXPECT_EQ(weapon_palette_diagnostic(harness.context()), std::nullopt) << "every caption was drawn";
  EXPECT_EQ(weapon_icon_uploads(harness.context()), 2u);
  ASSERT_TRUE(harness.act_on_node(ui::Role::Button, "Bazooka", ui::kActionClick));
  ASSERT_TRUE(pick.has_value());
  EXPECT_EQ(pick->kind, runtime::GameplayKind::kSelectWeapon);
  EXPECT_EQ(pick->byte, 1);
}

}  // namespace
}  // namespace zk::weapon_paint
