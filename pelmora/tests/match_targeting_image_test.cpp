// What a player sees of targeting and of the tumbets' labels in a match: a hotseat match of six
// teams prepared from the fixture game folder (made ready to show its theme) is assembled into its
// running match as the program assembles it and runs until the first turn is taken over. Its match
// view is then presented by the production frame services with what the controls keep beside the
// engine (the chosen targets and the girder variants, which the view reads as the controls' side
// records), drawn by the renderer at 1280 x 720 under Xvfb and read back: the six teams' labels at
// the turn's start, with the tumbets standing apart and standing close together, an Air Strike's
// target with the yellow target cursor, a Girder's target with the preview of the girder it would
// place, and, in the network runtime's normal frame with its targeting panel, the girder previewed
// under the pointer while the target is chosen on the map. Each picture is written to the build's
// test-picture folder and compared with its committed picture in pelmora/tests/data within the
// shared tolerance; a few pixels are also checked where the picture must show what it claims.
//
// After a change of the painters, look at the new pictures and write them as the references with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the tests are skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "picture_check.h"
#include "preparation_fixture.h"
#include "running_match_fixture.h"
#include "running_match_picture.h"
#include "zk/capabilities/mask_capabilities.h"
#include "zk/engine/holder_profiles.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/strike_host.h"
#include "zk/engine/target_cursor.h"
#include "zk/presentation/atlas_palette.h"
#include "zk/presentation/camera_step.h"
#include "zk/presentation/match_presentation.h"
#include "zk/presentation/match_view_services.h"
#include "zk/presentation/target_cursor.h"
#include "zk/presentation/targeting_engine.h"
#include "zk/presentation/targeting_panel.h"
#include "zk/presentation/view_controls.h"
#include "zk/runtime/match_runtime.h"
#include "zk/terrain_tools/girder_bank.h"
#include "zk/ui/accessibility.h"
#include "zk/ui_testkit/harness.h"
#include "zk/view_assembly/girder_preview.h"
#include "zk/view_assembly/running_match.h"

namespace zk::pelmora_targeting_image_test {
namespace {

namespace rt = runtime;
using pelmora_pictures::check_picture;
using pelmora_pictures::colour_at;
using pelmora_pictures::kMatchFrameLimit;
using pelmora_pictures::kMatchHeight;
using pelmora_pictures::kMatchWidth;
using pelmora_pictures::kWorldPixel;
using Rgb = std::array<std::uint8_t, 3>;

constexpr std::size_t kTeams = 6;

// The weapon codes of the Air Strike and of the Girder.
constexpr std::uint8_t kAirStrikeCode = 21;
constexpr std::uint8_t kGirderCode = 27;
// The large girder laid flat: size 1 (large) x 9 + orientation 4.
constexpr std::int32_t kLargeFlatGirder = 13;
// The target cursor's colour.
constexpr Rgb kCursorYellow{255, 255, 0};

// Whether `colour` is drawn within `reach` pixels of a screen point.
bool colour_near(const std::vector<std::uint8_t>& pixels, std::array<std::int32_t, 2> at, std::int32_t reach,
                 const Rgb& colour) {
  for (std::int32_t dy = -reach; dy <= reach; ++dy) {
    for (std::int32_t dx = -reach; dx <= reach; ++dx) {
      const auto seen = colour_at(pixels, kMatchWidth, kMatchHeight, at[0] + dx, at[1] + dy);
      if (seen && pelmora_pictures::colours_near(*seen, colour)) return true;
    }
  }
  return false;
}

// The network runtime's target validation, which accepts every target where it was asked for.
class AcceptingResolver final : public presentation::TargetResolver {
 public:
  [[nodiscard]] std::optional<sim::FixedPair> resolve_target(std::optional<std::string>&, std::int32_t x,
                                                             std::int32_t y, bool, bool) const override {
    return sim::FixedPair{x, y};
  }
};

// The girder bank as the target cursor's controls hold it; only its presence and the cells' sizes are
// read while a girder is previewed.
class HeldGirderBank final : public engine::GirderBank {
 public:
  [[nodiscard]] std::expected<bool, base::TextError> girder_overlaps_plane(std::uint32_t,
                                                                           const sim::BitPlane&,
                                                                           sim::FixedPair) const override {
    return false;
  }
};

// A running match of six teams of one tumbet each, every weapon in stock, whose view is presented
// through the production frame services with the controls' side records the test keeps.
class MatchTargetingImageTest : public pelmora_pictures::RunningMatchPictureTest {
 protected:
  void SetUp() override {
    start_match(
        view_assembly::test::shown_theme_data(),
        [](const preparation::test::PreparationFolder& folder) {
          return pelmora_pictures::stocked_hotseat_inputs(folder, kTeams, 1);
        },
        pelmora_pictures::MatchTextLayout::kWindowFonts);
    if (IsSkipped() || HasFatalFailure()) return;
    girders_ = std::make_unique<view_assembly::BankGirderPreview>(match_->prepared().resources());
    presentation::MatchViewSources view;
    view.scene = match_->prepared().resources().scene.get();
    view.girders = girders_.get();
    view.target_resolver = &resolver_;
    if (const terrain_tools::GirderBank* bank =
            capabilities::match_girder_bank(match_->prepared().resources())) {
      girder_images_.bank = &held_bank_;
      for (std::size_t cell = 0; cell < engine::kGirderImages; ++cell)
        girder_images_.sizes[cell] = {bank->cells[cell].width, bank->cells[cell].height};
    }
    view.targeting.girders = &girder_images_;
    view.targeting.aims = aims_;
    view.targeting.girder_variants = girder_variants_;
    present_with(view);
  }

  // Runs until the first turn's owner took over, and `extra` frames more.
  void play_to_first_turn(int extra) {
    for (int frame = 0; frame < kMatchFrameLimit; ++frame) {
      advance();
      if (::testing::Test::HasFatalFailure()) return;
      if (engine().turn.owner_present != 0 && engine().turn.phase == sim::TurnPhase::Active) {
        for (int k = 0; k < extra && !::testing::Test::HasFatalFailure(); ++k) advance();
        return;
      }
    }
    FAIL() << "the first turn never began";
  }

  // The active tumbet's slot.
  [[nodiscard]] std::size_t active_slot() {
    return std::size_t{engine().turn.owner_team - 1u} * 8 + (engine().turn.owner_member - 1u);
  }

  // The controls' chosen targets and girder variants of every actor slot, which the view services
  // read as the controls' side records.
  std::array<engine::StrikeAim, sim::kActorSlots> aims_{};
  std::array<std::int32_t, sim::kActorSlots> girder_variants_{};
  std::unique_ptr<view_assembly::BankGirderPreview> girders_;
  const AcceptingResolver resolver_;
  const HeldGirderBank held_bank_;
  engine::CursorGirderImages girder_images_;
};

// At the start of the first turn every tumbet of the six teams carries its name label. The tumbets
// are moved apart along the flat ground first, one every 240 pixels, so that the labels of the UI
// font (the test's view services are handed no palette fonts) stand side by side instead of over
// each other.
TEST_F(MatchTargetingImageTest, TheLabelsOfSixTeams) {
  play_to_first_turn(10);
  ASSERT_FALSE(HasFatalFailure());
  std::int32_t x = 360;
  for (std::size_t slot = 0; slot < sim::kActorSlots; ++slot) {
    if (!engine().actors[slot].occupied()) continue;
    engine().actors.edit(slot).movement.x = x * kWorldPixel;
    x += 240;
  }
  for (int k = 0; k < 3; ++k) advance();
  ASSERT_FALSE(HasFatalFailure());
  const std::vector<std::uint8_t> pixels = picture();
  ASSERT_FALSE(pixels.empty());
  check_picture("match_six_team_labels.png", kMatchWidth, kMatchHeight, pixels);
  // Each team's label is a node of the tree: its accessible text names the team by its number and
  // its configured name.
  for (std::size_t team = 1; team <= kTeams; ++team) {
    const std::vector<std::uint8_t>& configured = engine().configuration.teams.at(team - 1).name;
    const std::string name =
        "Team " + std::to_string(team) + ": " + std::string(configured.begin(), configured.end()) + ";";
    const bool found =
        std::any_of(harness_->tree().nodes.begin(), harness_->tree().nodes.end(),
                    [&](const auto& entry) { return ui_testkit::node_name(entry.second).starts_with(name); });
    EXPECT_TRUE(found) << name;
  }
}

// The six teams' tumbets stand close together, one every 60 pixels, so that each name label would
// run into its neighbours' and none could be read. The labels are laid out apart: the acting
// tumbet's label stands where it always does, 42 and 25 pixels above the tumbet, and the others
// are moved up into rows of their own, each still over its own tumbet.
TEST_F(MatchTargetingImageTest, TheLabelsOfSixTeamsStandingCloseTogether) {
  play_to_first_turn(10);
  ASSERT_FALSE(HasFatalFailure());
  std::int32_t x = 810;
  for (std::size_t slot = 0; slot < sim::kActorSlots; ++slot) {
    if (!engine().actors[slot].occupied()) continue;
    engine().actors.edit(slot).movement.x = x * kWorldPixel;
    x += 60;
  }
  for (int k = 0; k < 3; ++k) advance();
  ASSERT_FALSE(HasFatalFailure());
  const std::vector<std::uint8_t> pixels = picture();
  ASSERT_FALSE(pixels.empty());
  check_picture("match_six_team_labels_close.png", kMatchWidth, kMatchHeight, pixels);

  // Each tumbet's two label lines are nodes of the same name; no line overlaps another tumbet's.
  struct Line {
    std::string name;
    std::array<double, 4> bounds;
  };
  std::vector<Line> lines;
  for (const auto& [id, node] : harness_->tree().nodes) {
    const std::string name = ui_testkit::node_name(node);
    if (node.role != ui::Role::Label || !name.starts_with("Team ") ||
        name.find("; tumbet ") == std::string::npos || !node.bounds)
      continue;
    lines.push_back(Line{name, *node.bounds});
  }
  ASSERT_EQ(lines.size(), 2 * kTeams);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    for (std::size_t j = i + 1; j < lines.size(); ++j) {
      if (lines[i].name == lines[j].name) continue;
      const std::array<double, 4>& a = lines[i].bounds;
      const std::array<double, 4>& b = lines[j].bounds;
      EXPECT_FALSE(a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3])
          << lines[i].name << " over " << lines[j].name;
    }
  }
  // The acting tumbet's lines are centred on their places over it.
  const sim::MovementRecord& acting = engine().actors[active_slot()].movement;
  const std::vector<std::uint8_t>& team = engine().configuration.teams.at(acting.team - 1u).name;
  const std::string prefix =
      "Team " + std::to_string(acting.team) + ": " + std::string(team.begin(), team.end()) + ";";
  std::vector<double> centres;
  for (const Line& line : lines) {
    if (!line.name.starts_with(prefix)) continue;
    EXPECT_NEAR((line.bounds[0] + line.bounds[2]) / 2.0,
                pelmora_pictures::centred_screen_point(acting.x, acting.y)[0], 1.0);
    centres.push_back((line.bounds[1] + line.bounds[3]) / 2.0);
  }
  ASSERT_EQ(centres.size(), 2u);
  std::sort(centres.begin(), centres.end());
  EXPECT_NEAR(centres[0], pelmora_pictures::centred_screen_point(acting.x, acting.y - 42 * kWorldPixel)[1],
              1.0);
  EXPECT_NEAR(centres[1], pelmora_pictures::centred_screen_point(acting.x, acting.y - 25 * kWorldPixel)[1],
              1.0);
}

// The active tumbet takes an Air Strike and its target is chosen 200 pixels to its right: the
// yellow target cursor marks it.
TEST_F(MatchTargetingImageTest, AnAirStrikeTargetWithItsCursor) {
  play_to_first_turn(10);
  ASSERT_FALSE(HasFatalFailure());
  const auto selected =
      match_->submit_gameplay_action(rt::GameplayAction{rt::GameplayKind::kSelectWeapon, kAirStrikeCode});
  ASSERT_TRUE(selected.has_value()) << selected.error().message();
  for (int k = 0; k < 10; ++k) advance();
  ASSERT_FALSE(HasFatalFailure());
  const std::size_t slot = active_slot();
  const sim::MovementRecord& tumbet = engine().actors[slot].movement;
  const std::int32_t x = tumbet.x + 200 * kWorldPixel;
  const std::int32_t y = tumbet.y - 60 * kWorldPixel;
  aims_[slot] = engine::StrikeAim{1, x, y, 1};
  for (int k = 0; k < 3; ++k) advance();
  ASSERT_FALSE(HasFatalFailure());
  const std::vector<std::uint8_t> pixels = picture();
  ASSERT_FALSE(pixels.empty());
  check_picture("match_air_strike_target.png", kMatchWidth, kMatchHeight, pixels);
  // The ring of six points and the cross of ten around the target.
  const std::array<std::int32_t, 2> at = pelmora_pictures::centred_screen_point(x, y);
  EXPECT_TRUE(colour_near(pixels, {at[0] + 10, at[1]}, 1, kCursorYellow));
  EXPECT_TRUE(colour_near(pixels, {at[0], at[1] - 6}, 1, kCursorYellow));
}

// The active tumbet takes the Girder and its target is chosen 150 pixels to its right and 50 above:
// the girder it would place is previewed there, centred on the target, in the girder's own colours.
TEST_F(MatchTargetingImageTest, AGirderPreview) {
  play_to_first_turn(10);
  ASSERT_FALSE(HasFatalFailure());
  const auto selected =
      match_->submit_gameplay_action(rt::GameplayAction{rt::GameplayKind::kSelectWeapon, kGirderCode});
  ASSERT_TRUE(selected.has_value()) << selected.error().message();
  for (int k = 0; k < 10; ++k) advance();
  ASSERT_FALSE(HasFatalFailure());
  const std::size_t slot = active_slot();
  const sim::MovementRecord& tumbet = engine().actors[slot].movement;
  const std::int32_t x = tumbet.x + 150 * kWorldPixel;
  const std::int32_t y = tumbet.y - 50 * kWorldPixel;
  aims_[slot] = engine::StrikeAim{1, x, y, 0};
  girder_variants_[slot] = kLargeFlatGirder;
  for (int k = 0; k < 3; ++k) advance();
  ASSERT_FALSE(HasFatalFailure());
  const std::vector<std::uint8_t> pixels = picture();
  ASSERT_FALSE(pixels.empty());
  check_picture("match_girder_preview.png", kMatchWidth, kMatchHeight, pixels);
  // The girder's centre pixel is drawn in one of the girder palette's colours.
  const std::optional<presentation::GirderCell> cell = girders_->girder_cell(kLargeFlatGirder);
  ASSERT_TRUE(cell.has_value());
  const presentation::GirderPalette* palette = girders_->girder_palette();
  ASSERT_NE(palette, nullptr);
  const std::size_t centre =
      std::size_t(cell->height / 2) * std::size_t(cell->width) + std::size_t(cell->width / 2);
  const std::uint8_t index = cell->pixels[centre];
  ASSERT_NE(index, 0);
  const presentation::GirderColour& colour = (*palette)[index];
  const std::array<std::int32_t, 2> at = pelmora_pictures::centred_screen_point(x, y);
  EXPECT_TRUE(colour_near(pixels, at, 0, Rgb{colour.red, colour.green, colour.blue}));
}

// In the network runtime's normal frame the active tumbet takes the Girder and its player chooses
// the target on the map: while the pointer is over the landscape, the girder it would place there is
// previewed under the pointer, with the team's arrow beside it.
TEST_F(MatchTargetingImageTest, AGirderPreviewAtThePointer) {
  play_to_first_turn(10);
  ASSERT_FALSE(HasFatalFailure());
  local_runtime_ = false;
  match_->view().local_targeting_allowed = true;
  const auto selected =
      match_->submit_gameplay_action(rt::GameplayAction{rt::GameplayKind::kSelectWeapon, kGirderCode});
  ASSERT_TRUE(selected.has_value()) << selected.error().message();
  const std::size_t slot = active_slot();
  girder_variants_[slot] = kLargeFlatGirder;
  for (int k = 0; k < 10; ++k) advance();
  ASSERT_FALSE(HasFatalFailure());
  const auto centre = [](const ui::AccessNode& node) {
    const auto& b = *node.bounds;
    return ui::Vec2{static_cast<float>((b[0] + b[2]) * 0.5), static_cast<float>((b[1] + b[3]) * 0.5)};
  };
  const ui::AccessNode* toggle = nullptr;
  for (const auto& [id, node] : harness_->tree().nodes) {
    if (node.role != ui::Role::Label && ui_testkit::node_name(node) == presentation::kChooseOnMapText)
      toggle = &node;
  }
  ASSERT_NE(toggle, nullptr);
  harness_->click_at(centre(*toggle));
  for (int k = 0; k < 2; ++k) advance();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(match_->view().targeting.choose_on_map);
  ASSERT_TRUE(match_->view().targeting.awaiting_target);

  // The pointer over the world point 150 pixels right of the tumbet and 150 above it, clear of the
  // HUD's team rows at the bottom of the match.
  const std::optional<ui::WidgetId> viewport_id =
      harness_->find_node_id(ui::Role::Image, presentation::kMatchCameraLabel);
  ASSERT_TRUE(viewport_id.has_value());
  const ui::AccessNode* viewport = harness_->node(*viewport_id);
  ASSERT_NE(viewport, nullptr);
  const presentation::CameraView& camera = *match_->view().camera;
  const presentation::CameraTransform view = presentation::camera_view_transform(camera);
  const double scale = presentation::camera_scale(camera);
  const auto bounds = *viewport->bounds;
  const sim::MovementRecord& tumbet = engine().actors[slot].movement;
  const double wx = tumbet.x / double{kWorldPixel} + 150.0;
  const double wy = tumbet.y / double{kWorldPixel} - 150.0;
  const auto screen = [&](double x, double y) {
    return std::array<std::int32_t, 2>{static_cast<std::int32_t>(bounds[0] + view.origin_x + x * scale),
                                       static_cast<std::int32_t>(bounds[1] + view.origin_y + y * scale)};
  };
  const std::array<std::int32_t, 2> pointer = screen(wx, wy);
  harness_->move_to({static_cast<float>(pointer[0]) + 0.5F, static_cast<float>(pointer[1]) + 0.5F});
  for (int k = 0; k < 3; ++k) advance();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(match_->view().hover_target_present);
  const std::vector<std::uint8_t> pixels = picture();
  ASSERT_FALSE(pixels.empty());
  check_picture("match_girder_preview_at_pointer.png", kMatchWidth, kMatchHeight, pixels);

  // The girder is drawn centred on the hover point in the girder palette's colour.
  const sim::FixedPair hover = match_->view().hover_target;
  const std::optional<presentation::GirderCell> cell = girders_->girder_cell(kLargeFlatGirder);
  ASSERT_TRUE(cell.has_value());
  const std::uint8_t index =
      cell->pixels[std::size_t(cell->height / 2) * std::size_t(cell->width) + std::size_t(cell->width / 2)];
  const presentation::GirderColour& colour = (*girders_->girder_palette())[index];
  EXPECT_TRUE(colour_near(pixels, screen(hover.x / double{kWorldPixel}, hover.y / double{kWorldPixel}), 1,
                          Rgb{colour.red, colour.green, colour.blue}));
}

}  // namespace
}  // namespace zk::pelmora_targeting_image_test
