// What a player sees of the classic tumbet labels and the match status panels, drawn by the renderer
// under Xvfb at 640 x 360 over a plain match backdrop. Four teams stand on the ground: the first in
// a red team font of one ink colour (a white badge), the second in a yellow one (a black badge), the
// third in a cyan font with its shadow colour (no badge; two ink swatches under the ordinary-font
// label), the fourth without its team font (the ordinary-font label). The pictures are the labels
// in each of the three detail modes (name and health, health only, none) and the status panels
// while fire burns, with "Reduce fire effects" chosen. The fonts are our own, from the test kit's
// font writer. Each picture is compared with its committed reference in pelmora/tests/data.
//
// After a deliberate change of the labels' or the panels' look, look at the new pictures and write
// them as the references with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
//       --gtest_filter='MatchLabelsImageTest.*'
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the tests are skipped.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gl_fixture.h"
#include "picture_check.h"
#include "zk/formats/palette_font.h"
#include "zk/formats/palette_registry.h"
#include "zk/match_normal/match_status_panels.h"
#include "zk/match_ui/classic_labels.h"
#include "zk/render/renderer.h"
#include "zk/testkit/font_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/paint.h"
#include "zk/ui/text_layout.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_labels_image_test {
namespace {

constexpr std::uint32_t kWidth = 640;
constexpr std::uint32_t kHeight = 360;
constexpr ui::Rect kScreen{{0.0F, 0.0F}, {640.0F, 360.0F}};

std::vector<std::uint8_t> text_bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

struct LoadedFont {
  std::shared_ptr<const formats::FontStyle> style;
  std::vector<formats::FontColourUse> ink;
};

LoadedFont team_font(std::vector<std::uint8_t> palette) {
  const std::vector<std::uint8_t> bytes = testkit::write_font(testkit::legible_font_spec(std::move(palette)));
  auto registry = formats::palette_registry_with_range(1, 255);
  EXPECT_TRUE(registry.has_value());
  auto loaded = formats::team_font_style(bytes, *registry);
  EXPECT_TRUE(loaded.has_value());
  return loaded ? LoadedFont{loaded->style, loaded->colour_use} : LoadedFont{};
}

struct Match {
  Match() {
    const std::array<std::string, 4> names{"Red Rockets", "Yellow Jackets", "Cyan Crew", "Grey Ghosts"};
    for (std::uint8_t t = 1; t <= 4; ++t) {
      match_ui::LabelTeamRecord record;
      record.team_number = t;
      record.name = text_bytes(names[t - 1u]);
      record.members[0] = text_bytes("Ada");
      record.members[1] = text_bytes("Bex");
      teams.push_back(std::move(record));
    }
    fonts[0] = team_font({200, 30, 30});
    fonts[1] = team_font({240, 220, 40});
    fonts[2] = team_font({60, 220, 230, 20, 60, 70});
    for (std::size_t k = 0; k < 3; ++k)
      resources.fonts[k] = match_ui::LabelTeamFont{fonts[k].ink, fonts[k].style.get(), "data\\fnt\\team.fnt"};
    resources.font_failures[3] = "data\\fnt\\stdyel1.fnt: the font file is missing";
    resources.teams = teams;
    resources.computer[1] = true;
  }
  std::array<LoadedFont, 3> fonts{};
  std::vector<match_ui::LabelTeamRecord> teams;
  match_ui::ClassicLabelResources resources;
};

void backdrop(const ui::Painter& painter) {
  (void)ui::painter_rect_filled(painter, kScreen, ui::Color32::rgba(70, 96, 150, 255));
  (void)ui::painter_rect_filled(painter, ui::Rect{{0.0F, 250.0F}, {640.0F, 360.0F}},
                                ui::Color32::rgba(110, 80, 40, 255));
}

class MatchLabelsImageTest : public render::testing::GlTest {
 protected:
  void draw(const char* picture, ui_testkit::Page page,
            const std::function<void(const ui::UiContext&)>& before) {
    harness_ = std::make_unique<ui_testkit::UiHarness>(
        std::move(page), ui::Vec2{static_cast<float>(kWidth), static_cast<float>(kHeight)});
    ui_testkit::UiHarness& harness = *harness_;
    ui::set_text_layout(harness.context(), std::make_shared<ui::FontTextLayout>());
    before(harness.context());
    auto renderer = render::create_native_renderer(false);
    ASSERT_TRUE(renderer.has_value()) << renderer.error();
    const pelmora_pictures::PictureTarget target(kWidth, kHeight);
    // Every frame is drawn, so that the renderer holds the textures each frame uploaded; the picture
    // is of the last frame, after the panels were laid out and clicked.
    (void)pelmora_pictures::draw_frame_output(**renderer, target, harness.frame(), kWidth, kHeight);
    after_first(harness);
    (void)pelmora_pictures::draw_frame_output(**renderer, target, harness.output(), kWidth, kHeight);
    const std::vector<std::uint8_t> pixels =
        pelmora_pictures::draw_frame_output(**renderer, target, harness.frame(), kWidth, kHeight);
    pelmora_pictures::check_picture(picture, kWidth, kHeight, pixels);
  }
  void labels(const char* picture, int presses) {
    const Match match;
    draw(
        picture,
        [&](ui::Ui& ui) {
          backdrop(ui.painter());
          std::size_t index = 0;
          for (std::uint8_t t = 1; t <= 4; ++t) {
            for (std::uint8_t m = 1; m <= 2; ++m) {
              const float x =
                  30.0F + 130.0F * static_cast<float>(t - 1u) + 60.0F * static_cast<float>(m - 1u);
              const float y = m == 1 ? 226.0F : 150.0F;
              const ui::Rect tumbet{{x, y}, {x + 16.0F, y + 24.0F}};
              (void)ui::painter_rect_filled(ui.painter(), tumbet, ui::Color32::rgba(40, 220, 60, 255));
              match_ui::draw_classic_label(ui, ui.painter(), match.resources,
                                           match_ui::LabelActor{t, m, 100 - 35 * (m - 1)}, index++, tumbet);
            }
          }
        },
        [&](const ui::UiContext& context) {
          for (int press = 0; press < presses; ++press) match_ui::cycle_label_detail_mode(context);
        });
  }
  std::function<void(ui_testkit::UiHarness&)> after_first = [](ui_testkit::UiHarness&) {};
  [[nodiscard]] const ui::AccessNode* named(std::string_view label) const {
    return harness_->find_node(ui::Role::Label, label);
  }
  std::unique_ptr<ui_testkit::UiHarness> harness_;
};

TEST_F(MatchLabelsImageTest, NameAndHealthInTheTeamFonts) {
  labels("match_labels_name_and_health.png", 0);
  const ui::AccessNode* red = named("Team 1: Red Rockets; tumbet 1: Ada; health 100");
  ASSERT_NE(red, nullptr);
  EXPECT_TRUE(red->description.value_or("").ends_with(std::string(match_ui::kLabelPrepared)));
  const ui::AccessNode* grey = named("Team 4: Grey Ghosts; tumbet 2: Bex; health 65");
  ASSERT_NE(grey, nullptr);
  EXPECT_EQ(grey->description, "data\\fnt\\stdyel1.fnt: the font file is missing; " +
                                   std::string(match_ui::kLabelSourceUnavailable));
}

TEST_F(MatchLabelsImageTest, HealthOnlyInTheOrdinaryFont) {
  labels("match_labels_health_only.png", 1);
  EXPECT_NE(named("Team 3: Cyan Crew; tumbet 1: Ada; health 100"), nullptr);
}

TEST_F(MatchLabelsImageTest, NoLabels) {
  labels("match_labels_none.png", 2);
  EXPECT_EQ(named("Team 3: Cyan Crew; tumbet 1: Ada; health 100"), nullptr);
}

TEST_F(MatchLabelsImageTest, TheStatusPanelsWhileFireBurns) {
  const std::vector<match_normal::StatusObject> objects{
      {match_normal::kMortarWeaponSlot, false, match_normal::FirePhase::None, true},
      {0, true, match_normal::FirePhase::Zero, true}};
  const std::vector<match_normal::StatusProjectile> projectiles{
      {true, 0, true}, {true, 0, true}, {true, 1, false}};
  std::optional<match_normal::FirePresentation> answer;
  after_first = [](ui_testkit::UiHarness& harness) {
    ASSERT_TRUE(harness.click_node(ui::Role::CheckBox, match_normal::kReduceFireEffects));
  };
  draw(
      "match_status_panels_fire.png",
      [&](ui::Ui& root) {
        backdrop(root.painter());
        ui::UiBuilder builder;
        builder.id = ui::widget_id_from_key("match-view");
        builder.max_rect = ui::Rect{{8.0F, 8.0F}, {632.0F, 352.0F}};
        builder.layout = 1;
        ui::Ui ui = ui::ui_new_child(root, builder);
        answer = match_normal::match_status_panels(ui, {projectiles, objects, 4, 23});
      },
      [](const ui::UiContext&) {});
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->reduce_fire_effects);
  EXPECT_FALSE(answer->reduce_fire_animation);
  EXPECT_NE(named("Projectiles in flight: 3 \u00B7 Mortar impact children in flight: 2"), nullptr);
  EXPECT_NE(named("Live fire hazards: 4 \u00B7 Decorative sparks: 23"), nullptr);
}

}  // namespace
}  // namespace zk::pelmora_labels_image_test
