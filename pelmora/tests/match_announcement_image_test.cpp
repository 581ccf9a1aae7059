// What a player sees of the texts the earlier game puts over the match: a hotseat match prepared from
// the fixture game folder (made ready to show its theme, with team fonts that can be read) is
// assembled into its running match as the program assembles it and runs. Before the first turn the
// pre-action banner counts down for the team about to act, in a box near the top of the match (the
// root HUD's caption that names the tumbet whose turn it is is the HUD's to paint, and the HUD is not
// drawn yet). Once the turn goes on, the match view is presented by view services of the test's own
// that are handed a game announcement in place of the engine's queue, which holds none: a literal
// text shown three quarters slid in, in its team's font, in a box at the very top. Each moment's frame
// is drawn by the renderer at 1280 x 720 under Xvfb and read back, written to the build's test-picture
// folder and compared with its committed picture in pelmora/tests/data within the shared tolerance; the
// boxes are also checked where the texts must stand.
//
// After a change of the painters, look at the new pictures and write them as the references with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the tests are skipped.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "picture_check.h"
#include "preparation_fixture.h"
#include "running_match_fixture.h"
#include "running_match_picture.h"
#include "world_texts_doubles.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/team_bars.h"
#include "zk/formats/palette_font.h"
#include "zk/presentation/announcements.h"
#include "zk/presentation/match_presentation.h"
#include "zk/presentation/match_view_services.h"
#include "zk/presentation/world_texts.h"
#include "zk/team_fonts/team_fonts.h"
#include "zk/ui/accessibility.h"
#include "zk/ui_testkit/harness.h"
#include "zk/view_assembly/running_match.h"

namespace zk::pelmora_announcement_image_test {
namespace {

using pelmora_pictures::check_picture;
using pelmora_pictures::colour_at;
using pelmora_pictures::kMatchFrameLimit;
using pelmora_pictures::kMatchHeight;
using pelmora_pictures::kMatchWidth;
using Rgb = std::array<std::uint8_t, 3>;

constexpr std::string_view kGetReady = " : get ready";
// The box's border and the legible fonts' ink.
constexpr Rgb kBorderGrey{157, 157, 157};
constexpr Rgb kInk{250, 10, 10};

// The fixture's match with team fonts that can be read, presented by the running match's own frame
// until the test hands it view services of its own.
class MatchAnnouncementImageTest : public pelmora_pictures::RunningMatchPictureTest {
 protected:
  void SetUp() override {
    start_match(
        view_assembly::test::legible_theme_data(),
        [](const preparation::test::PreparationFolder& folder) {
          return preparation::test::hotseat_inputs(folder);
        },
        pelmora_pictures::MatchTextLayout::kWindowFonts);
  }

  // From the next frame on the match view is presented by view services of the test's own, with the
  // prepared match's team fonts and HUD palette fonts, whose announcements are those of `values`.
  void present_with_announcements(const presentation::AnnouncementServices& values) {
    if (const team_fonts::TeamFonts* loaded = match_->prepared().team_fonts()) {
      for (std::size_t k = 0; k < fonts_.size(); ++k) {
        const auto& entry = loaded->entries[k];
        if (!entry || entry->style == nullptr) continue;
        for (const formats::FontColour& c : entry->style->source_palette)
          palettes_[k].insert(palettes_[k].end(), {c.red, c.green, c.blue});
        fonts_[k] = presentation::PaletteFont{entry->style.get(), palettes_[k], entry->style->font_height};
      }
    }
    presentation::MatchViewSources view;
    view.scene = match_->prepared().resources().scene.get();
    for (std::size_t k = 0; k < fonts_.size(); ++k) view.palette_fonts[k] = fonts_[k] ? &*fonts_[k] : nullptr;
    view.ui_resources = match_->prepared().match_ui_resources().get();
    view.announcements = &values;
    present_with(view);
  }

  // The node of the last frame whose name satisfies `wanted`.
  template <class Wanted>
  [[nodiscard]] const ui::AccessNode* node(Wanted wanted) const {
    for (const auto& [id, entry] : harness_->tree().nodes) {
      if (wanted(ui_testkit::node_name(entry))) return &entry;
    }
    return nullptr;
  }

  // Whether `colour` is drawn anywhere inside a node's bounds.
  [[nodiscard]] static bool drawn_inside(const std::vector<std::uint8_t>& pixels, const ui::AccessNode& at,
                                         const Rgb& colour) {
    const auto& b = *at.bounds;
    for (auto y = static_cast<std::int32_t>(b[1]); y < static_cast<std::int32_t>(b[3]); ++y) {
      for (auto x = static_cast<std::int32_t>(b[0]); x < static_cast<std::int32_t>(b[2]); ++x) {
        const auto seen = colour_at(pixels, kMatchWidth, kMatchHeight, x, y);
        if (seen && pelmora_pictures::colours_near(*seen, colour)) return true;
      }
    }
    return false;
  }

  // The view services read the fonts.
  std::array<std::vector<std::uint8_t>, team_fonts::kTeamFontCount> palettes_;
  std::array<std::optional<presentation::PaletteFont>, team_fonts::kTeamFontCount> fonts_;
};

// A second into the countdown the banner names the team about to act and the seconds left; its box
// is centred on the match, 64 points below its top.
TEST_F(MatchAnnouncementImageTest, ThePreActionBanner) {
  const auto banner = [](const std::string& name) { return name.ends_with(kGetReady); };
  int shown = -1;
  for (int frame = 0; frame < kMatchFrameLimit; ++frame) {
    advance();
    ASSERT_FALSE(HasFatalFailure());
    if (shown < 0 && node(banner) != nullptr) shown = frame;
    if (shown >= 0 && frame >= shown + 60) break;
  }
  ASSERT_GE(shown, 0) << "no pre-action banner";
  const std::vector<std::uint8_t> pixels = picture();
  ASSERT_FALSE(pixels.empty());
  check_picture("match_pre_action_banner.png", kMatchWidth, kMatchHeight, pixels);
  const ui::AccessNode* label = node(banner);
  ASSERT_NE(label, nullptr);
  ASSERT_TRUE(label->bounds.has_value());
  const auto& b = *label->bounds;
  EXPECT_NEAR((b[0] + b[2]) / 2.0, kMatchWidth / 2.0, 1.0);
  EXPECT_NEAR((b[1] + b[3]) / 2.0, 64.0, 1.0);
  EXPECT_TRUE(drawn_inside(pixels, *label, kBorderGrey));
  EXPECT_TRUE(drawn_inside(pixels, *label, kInk));
}

// When the countdown is over and the first turn goes on, a game announcement handed over in place of
// the engine's queue (a literal text in slot 0 in the third team's font, slid three quarters in) is
// painted while the engine's queue runs one: its box stands at the top of the match, 18 points below
// the hidden place above it.
TEST_F(MatchAnnouncementImageTest, TheGameAnnouncement) {
  constexpr std::string_view kText = "THE GAME ANNOUNCEMENT";
  const auto banner = [](const std::string& name) { return name.ends_with(kGetReady); };
  bool counted_down = false;
  for (int frame = 0; frame < kMatchFrameLimit && !(counted_down && node(banner) == nullptr); ++frame) {
    advance();
    ASSERT_FALSE(HasFatalFailure());
    counted_down = counted_down || node(banner) != nullptr;
  }
  ASSERT_TRUE(counted_down) << "no pre-action banner";
  ASSERT_EQ(node(banner), nullptr) << "the countdown never ended";
  ASSERT_NE(engine().turn.owner_present, 0);
  for (int k = 0; k < 10; ++k) advance();
  ASSERT_FALSE(HasFatalFailure());

  presentation::test::AnnouncementServicesDouble values;
  presentation::AnnouncementRecord& record = values.queue.slots[0];
  record.scope_tag = presentation::kAnnouncementForEverybody;
  record.form = presentation::kLiteralAnnouncementForm;
  record.selector = 19;
  std::copy(kText.begin(), kText.end(), record.literal_text.begin());
  values.queue.shown = 1;
  values.queue.slide = 0xC000;
  present_with_announcements(values);
  engine().announcements = engine::AnnouncementQueue{1, 0, 2, 0, 0x10000};
  const std::vector<std::uint8_t> pixels = picture();
  ASSERT_FALSE(pixels.empty());
  const auto& own = frame_result();
  ASSERT_TRUE(own.has_value() && own->has_value())
      << (own && !own->has_value() ? own->error().message() : "no frame");
  check_picture("match_game_announcement.png", kMatchWidth, kMatchHeight, pixels);
  const ui::AccessNode* label = node([&](const std::string& name) { return name == kText; });
  ASSERT_NE(label, nullptr);
  ASSERT_TRUE(label->bounds.has_value());
  const auto& b = *label->bounds;
  EXPECT_NEAR((b[0] + b[2]) / 2.0, kMatchWidth / 2.0, 1.0);
  EXPECT_NEAR((b[1] + b[3]) / 2.0, 10.0, 1.0);
  EXPECT_TRUE(drawn_inside(pixels, *label, kBorderGrey));
  EXPECT_TRUE(drawn_inside(pixels, *label, kInk));
}

}  // namespace
}  // namespace zk::pelmora_announcement_image_test
