// What a player sees of the match HUD: the turn clock in its team-coloured box with the round clock,
// six team health rows, the wind indicator, a game announcement and the weapon panel with a delayed
// and an unlimited weapon, drawn over a plain match backdrop at 1280 x 800 by the renderer under Xvfb.
// The artwork is our own: readable palette and team fonts from the test kit's font writer, striped
// wind images and patterned icons. The moments are the turn clock's last seconds with the red digits
// of the blink, the white ones between them, the steady clock of reduce flashing, and the same HUD
// with none of its artwork, where every item draws its readable fallback. Each picture is compared
// with its committed reference in pelmora/tests/data, and the accessibility tree of each moment names
// every clock, row, the wind and every weapon cell.
//
// After a change of the HUD's painters, look at the new pictures and write them as the references with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the tests are skipped.
#include <gtest/gtest.h>

#include <array>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "gl_fixture.h"
#include "picture_check.h"
#include "zk/formats/palette_font.h"
#include "zk/formats/palette_registry.h"
#include "zk/match_health_bar/match_hud.h"
#include "zk/match_ui/announcements.h"
#include "zk/match_ui/palette_text.h"
#include "zk/match_ui_resources/match_ui_resources.h"
#include "zk/render/renderer.h"
#include "zk/testkit/font_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/paint.h"
#include "zk/ui/text_layout.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui_testkit/harness.h"
#include "zk/weapon_paint/weapon_panel.h"

namespace zk::pelmora_hud_image_test {
namespace {

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 800;
constexpr ui::Rect kScreen{{0.0F, 0.0F}, {1280.0F, 800.0F}};
constexpr std::int32_t kOne = 65536;

// A readable font whose ink is `ink` with a dark shadow.
std::shared_ptr<const formats::FontStyle> legible_font(std::array<std::uint8_t, 3> ink) {
  const std::vector<std::uint8_t> bytes =
      testkit::write_font(testkit::legible_font_spec({ink[0], ink[1], ink[2], 24, 24, 40}));
  auto registry = formats::palette_registry_with_range(1, 255);
  EXPECT_TRUE(registry.has_value());
  auto loaded = formats::team_font_style(bytes, *registry);
  EXPECT_TRUE(loaded.has_value()) << (loaded ? "" : loaded.error().message());
  return loaded ? loaded->style : nullptr;
}

// Stripes in the wind's direction: light columns every fourth pixel over a darker blue.
match_ui_resources::ResourceImage wind_image(std::uint8_t digest) {
  match_ui_resources::ResourceImage image;
  image.image.width = 96;
  image.image.height = 13;
  image.image.pixels.resize(96u * 13u * 4u);
  for (std::size_t p = 0; p < 96u * 13u; ++p) {
    const bool light = (p % 96) % 4 < 2;
    image.image.pixels[p * 4] = light ? 230 : 40;
    image.image.pixels[p * 4 + 1] = light ? 230 : 90;
    image.image.pixels[p * 4 + 2] = 255;
    image.image.pixels[p * 4 + 3] = 255;
  }
  image.source_digest[0] = digest;
  return image;
}

// The HUD's artwork: red clock digits for selectors 24 and 26 and red small text for 1, white for
// every other palette font; both wind images.
struct Artwork {
  match_ui_resources::MatchUiResources resources;
  std::array<std::shared_ptr<const formats::FontStyle>, 7> team_owned{};
  match_health_bar::HudTeamFonts team;

  explicit Artwork(bool present) {
    if (!present) {
      for (std::size_t k = 0; k < resources.fonts.size(); ++k) {
        resources.font_failures[k] = std::string(match_ui_resources::kPaletteFontFiles[k].path) + ": " +
                                     std::string(match_ui_resources::kMissingFont);
      }
      for (std::size_t side = 0; side < 2; ++side) {
        resources.wind_failures[side] = std::string(match_ui_resources::kWindImageFiles[side]) + ": " +
                                        std::string(match_ui_resources::kMissingWind);
      }
      for (std::size_t k = 0; k < team.failures.size(); ++k) team.failures[k] = "team font unavailable";
      return;
    }
    const auto white = legible_font({250, 250, 250});
    const auto red = legible_font({250, 40, 40});
    for (std::size_t k = 0; k < resources.fonts.size(); ++k) {
      const std::uint8_t s = match_ui_resources::kPaletteFontFiles[k].selector;
      resources.fonts[k] = (s == 24 || s == 26 || s == 17) ? red : white;
    }
    resources.wind_images[0] = wind_image(1);
    resources.wind_images[1] = wind_image(2);
    constexpr std::array<std::array<std::uint8_t, 3>, 7> kInk = {{{255, 128, 128},
                                                                  {128, 128, 255},
                                                                  {128, 255, 128},
                                                                  {255, 255, 128},
                                                                  {255, 128, 255},
                                                                  {128, 255, 255},
                                                                  {250, 250, 250}}};
    for (std::size_t k = 0; k < team_owned.size(); ++k) {
      team_owned[k] = legible_font(kInk[k]);
      team.fonts[k] = team_owned[k].get();
    }
  }
};

// The weapon panel's runtime: patterned icons, a delay of 2 for the grenade, and palette texts in
// the HUD's artwork.
class PictureRuntime final : public weapon_paint::WeaponPanelRuntime {
 public:
  PictureRuntime(const Artwork& artwork, bool icons) : artwork_(artwork), icons_(icons) {
    pixels_.resize(32u * 32u * 4u);
  }
  std::optional<weapon_paint::PanelIcon> weapon_icon_variant(std::uint8_t weapon, bool highlighted) override {
    if (!icons_) return std::nullopt;
    for (std::size_t p = 0; p < 32u * 32u; ++p) {
      const std::size_t x = p % 32;
      const std::size_t y = p / 32;
      const bool ring = (x + y) % 8 < 4;
      pixels_[p * 4] = static_cast<std::uint8_t>(weapon * 5);
      pixels_[p * 4 + 1] = ring ? 200 : 90;
      pixels_[p * 4 + 2] = highlighted ? 255 : 140;
      pixels_[p * 4 + 3] = 255;
    }
    owned_.push_back(pixels_);
    weapon_paint::PanelIcon icon{32, 32, owned_.back(), {}};
    icon.source_digest[0] = weapon;
    icon.source_digest[1] = highlighted ? 1 : 0;
    return icon;
  }
  weapon_paint::WeaponDelay weapon_delay(std::uint8_t weapon) override {
    return weapon_paint::WeaponDelay{true, weapon == 5 ? 2 : 0};
  }
  std::expected<ui::Rect, std::string> draw_palette_text(const ui::Painter& painter, std::uint8_t selector,
                                                         std::span<const std::uint8_t> text,
                                                         ui::Vec2 top_left, float scale) override {
    match_ui::PaletteTextFonts fonts;
    fonts.hud = &artwork_.resources;
    fonts.team = artwork_.team.fonts;
    auto drawn = match_ui::prepare_palette_font(fonts, painter, selector, text, top_left, scale);
    if (!drawn) return std::unexpected(drawn.error().message());
    return *drawn;
  }

 private:
  const Artwork& artwork_;
  bool icons_;
  std::vector<std::uint8_t> pixels_;
  std::list<std::vector<std::uint8_t>> owned_;
};

class AnnouncementFontsOf final : public match_ui::AnnouncementFonts {
 public:
  explicit AnnouncementFontsOf(const match_ui_resources::MatchUiResources& resources)
      : resources_(resources) {}
  const formats::FontStyle* palette_font(std::uint8_t selector) const override {
    return match_ui_resources::palette_font(resources_, selector);
  }

 private:
  const match_ui_resources::MatchUiResources& resources_;
};

match_health_bar::RosterView roster(std::int32_t turn_ms, std::int32_t wind) {
  match_health_bar::RosterView view;
  view.turn_clock_shown = true;
  view.turn_time = turn_ms;
  view.round_clock_shown = true;
  view.round_time = 754'000;
  view.status.owner_flag = 1;
  view.status.owning_team = 3;
  for (match_health_bar::ClockOperand& operand : view.status.operands) operand = {true, 0};
  view.status.operands[3].value = 3;
  view.owner_present = true;
  view.owning_team = 3;
  view.wind_direction =
      wind < 0 ? match_health_bar::WindDirection::kLeft : match_health_bar::WindDirection::kRight;
  const std::array<const char*, 6> names = {"RED ROCKETS", "BLUE BOMBERS", "GREEN GRUNTS",
                                            "YELLOW YAKS", "PURPLE PACK",  "CYAN CREW"};
  const std::array<std::int32_t, 6> health = {600, 420, 300, 150, 75, 0};
  for (std::uint8_t t = 1; t <= 6; ++t) {
    match_normal::TeamRosterRow row;
    row.name = names[t - 1];
    row.raw_name.assign(row.name.begin(), row.name.end());
    row.team_key = 0x1000u + t;
    row.y = (static_cast<std::int32_t>(t) - 7) * kOne;
    row.total_health = health[t - 1];
    row.health_fraction = health[t - 1] * kOne / 600;
    row.palette_index = static_cast<std::uint8_t>(t + 8);
    view.team_rows.push_back(std::move(row));
  }
  return view;
}

weapon_paint::WeaponMenuView weapon_menu() {
  weapon_paint::WeaponMenuView menu;
  menu.entries = {{"BAZOOKA", 1, -1, true, 1},  {"HOMING MISSILE", 1, 2, true, 2},
                  {"GRENADE", 1, 5, true, 5},   {"CLUSTER BOMB", 1, 3, true, 6},
                  {"SHOTGUN", 1, -1, true, 9},  {"AIR STRIKE", 1, 1, true, 21},
                  {"TELEPORT", 1, 2, true, 32}, {"SKIP GO", 1, -1, true, 45}};
  menu.has_selection = true;
  menu.selected_weapon = 5;
  return menu;
}

struct Moment {
  const char* picture;
  std::int32_t turn_ms;
  bool reduce_flashing;
  std::int32_t wind;
  bool artwork;
};

class MatchHudImageTest : public render::testing::GlTest {
 protected:
  void draw(const Moment& moment) {
    const Artwork artwork(moment.artwork);
    PictureRuntime runtime(artwork, moment.artwork);
    const AnnouncementFontsOf announcement_fonts(artwork.resources);
    const match_health_bar::RosterView view = roster(moment.turn_ms, moment.wind);
    const match_health_bar::HudColourTransform transform{&match_health_bar::fade_colour, 0, 0, kOne};
    const match_health_bar::HudWindState wind{moment.wind, 100, 5u << 13};
    const weapon_paint::WeaponMenuView menu = weapon_menu();
    ui_testkit::UiHarness harness(
        [&](ui::Ui& root) {
          match_ui::clear_announcement_diagnostic(root.context());
          ui::UiBuilder builder;
          builder.id = ui::widget_id_from_key("match-view");
          ui::Ui ui = ui::ui_new_child(root, builder);
          // The match picture the HUD is drawn over.
          static_cast<void>(
              ui::painter_rect_filled(ui.painter(), kScreen, ui::Color32::rgba(70, 96, 150, 255)));
          static_cast<void>(ui::painter_rect_filled(ui.painter(), ui::Rect{{0.0F, 560.0F}, {1280.0F, 800.0F}},
                                                    ui::Color32::rgba(110, 80, 40, 255)));
          match_ui::AnnouncementSpec spec;
          spec.text = "SUDDEN DEATH IN 30 SECONDS";
          spec.widget_key = "original-queued-announcement";
          spec.fallback_accessible_text = "Game announcement";
          spec.y = -200 * kOne;
          spec.cache_width = 640;
          spec.selector = 23;
          static_cast<void>(match_ui::paint_announcement(ui, kScreen, static_cast<std::int32_t>(kWidth), spec,
                                                         announcement_fonts, 0));
          match_health_bar::paint_match_hud(ui, kScreen, view, transform, artwork.team, wind,
                                            artwork.resources, moment.reduce_flashing);
          {
            const ui::WidgetMemoryGuard guard(root.context());
            ui::widget_state_put_text(guard.memory(),
                                      ui::widget_id_from_key(weapon_paint::kPanelDiagnosticKey), "");
          }
          ui::UiBuilder panel_builder;
          panel_builder.id = ui::widget_id_with_key(ui.id(), "match-weapon-palette");
          ui::Ui panel = ui::ui_new_child(ui, panel_builder);
          ui::ui_set_clip_rect(panel, kScreen);
          static_cast<void>(weapon_paint::weapon_panel_paint(panel, kScreen, menu, &runtime, kOne));
        },
        {static_cast<float>(kWidth), static_cast<float>(kHeight)});
    ui::set_text_layout(harness.context(), std::make_shared<ui::FontTextLayout>());
    const ui::FrameOutput& output = harness.frame();
    tree_ = harness.tree();
    auto renderer = render::create_native_renderer(false);
    ASSERT_TRUE(renderer.has_value()) << renderer.error();
    const pelmora_pictures::PictureTarget target(kWidth, kHeight);
    const std::vector<std::uint8_t> pixels =
        pelmora_pictures::draw_frame_output(**renderer, target, output, kWidth, kHeight);
    pelmora_pictures::check_picture(moment.picture, kWidth, kHeight, pixels);
  }

  [[nodiscard]] const ui::AccessNode* named(std::string_view prefix) const {
    for (const auto& [id, node] : tree_.nodes) {
      if (node.label && node.label->starts_with(prefix)) return &node;
    }
    return nullptr;
  }
  // Every clock, row, the wind and every weapon cell has its node.
  void expect_every_node() const {
    EXPECT_NE(named("Turn time remaining: "), nullptr);
    EXPECT_NE(named("Round time remaining: 754000 milliseconds"), nullptr);
    for (int n = 1; n <= 6; ++n) EXPECT_NE(named("Team " + std::to_string(n) + ": "), nullptr) << n;
    EXPECT_NE(named("Wind: "), nullptr);
    for (const weapon_paint::WeaponMenuEntry& entry : weapon_menu().entries) {
      const ui::AccessNode* cell = named(entry.name);
      ASSERT_NE(cell, nullptr) << entry.name;
      EXPECT_EQ(cell->role, ui::Role::Button);
    }
  }

  ui::TreeUpdate tree_;
};

TEST_F(MatchHudImageTest, TheTurnClockBlinksRedInItsLastSeconds) {
  draw({"match_hud_blink_red.png", 4'999, false, -1'784, true});
  expect_every_node();
  EXPECT_EQ(named("Turn time remaining: ")->value, "5");
  EXPECT_EQ(named("Wind: ")->label, "Wind: Left");
  EXPECT_EQ(named("GRENADE")->description, "Stock: 5 \u00b7 Delay: 2 \u00b7 Selected");
  EXPECT_EQ(named("BAZOOKA")->description, "Stock: unlimited \u00b7 Delay: 0");
}

TEST_F(MatchHudImageTest, BetweenTheBlinksTheDigitsAreWhite) {
  draw({"match_hud_blink_white.png", 4'500, false, 20'000, true});
  expect_every_node();
  EXPECT_EQ(named("Wind: ")->label, "Wind: Right");
}

TEST_F(MatchHudImageTest, ReduceFlashingKeepsTheClockSteady) {
  draw({"match_hud_steady.png", 4'999, true, 20'000, true});
  expect_every_node();
}

TEST_F(MatchHudImageTest, WithoutArtworkEveryItemDrawsItsFallback) {
  draw({"match_hud_fallbacks.png", 4'999, false, -20'000, false});
  expect_every_node();
  const ui::AccessNode* turn = named("Turn time remaining: ");
  EXPECT_EQ(turn->value, "5");
  EXPECT_EQ(turn->description, "data\\fnt\\lnumred1.fnt: missing original clock font");
  EXPECT_EQ(named("Round time remaining: ")->value, "12:34");
  EXPECT_TRUE(named("Wind: ")->description->ends_with("data\\img\\windl.img: missing original wind artwork"));
  EXPECT_TRUE(named("BAZOOKA")->description->ends_with("readable fallback."));
}

}  // namespace
}  // namespace zk::pelmora_hud_image_test
