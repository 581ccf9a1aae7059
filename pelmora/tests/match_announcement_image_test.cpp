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
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gl_fixture.h"
#include "picture_check.h"
#include "preparation_fixture.h"
#include "running_match_fixture.h"
#include "runtime_test_support.h"
#include "world_texts_doubles.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/observation.h"
#include "zk/engine/team_bars.h"
#include "zk/formats/palette_font.h"
#include "zk/preparation/match_preparation.h"
#include "zk/presentation/announcements.h"
#include "zk/presentation/match_frame.h"
#include "zk/presentation/match_presentation.h"
#include "zk/presentation/match_view_services.h"
#include "zk/presentation/world_entity_sprites.h"
#include "zk/presentation/world_texts.h"
#include "zk/render/renderer.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/repaint_deadline.h"
#include "zk/team_fonts/team_fonts.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/text_layout.h"
#include "zk/ui_testkit/harness.h"
#include "zk/view_assembly/running_match.h"

namespace zk::pelmora_announcement_image_test {
namespace {

namespace rt = runtime;
using pelmora_pictures::check_picture;
using pelmora_pictures::colour_at;
using pelmora_pictures::PictureTarget;
using Rgb = std::array<std::uint8_t, 3>;

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 720;
constexpr rt::Duration kFrame{0, 16'666'667};
constexpr int kFrameLimit = 3'000;
constexpr std::string_view kGetReady = " : get ready";
// The box's border and the legible fonts' ink.
constexpr Rgb kBorderGrey{157, 157, 157};
constexpr Rgb kInk{250, 10, 10};

// A running match whose own view services present every frame.
class MatchAnnouncementImageTest : public render::testing::GlTest {
 protected:
  void SetUp() override {
    render::testing::GlTest::SetUp();
    if (IsSkipped()) return;
    auto renderer = render::NativeRenderer::create(false);
    ASSERT_TRUE(renderer.has_value()) << renderer.error();
    renderer_ = *std::move(renderer);
    target_ = std::make_unique<PictureTarget>(kWidth, kHeight);

    folder_ =
        std::make_unique<preparation::test::PreparationFolder>(view_assembly::test::legible_theme_data());
    auto prepared = preparation::prepare_hotseat_match(preparation::test::hotseat_inputs(*folder_));
    ASSERT_TRUE(prepared.has_value()) << prepared.error();
    rt::MatchServices services;
    services.clock = &clock_;
    services.audio = &audio_;
    services.sounds = &sounds_;
    auto assembled = view_assembly::assemble_running_match(*std::move(prepared), services);
    ASSERT_TRUE(assembled.has_value()) << assembled.error().message();
    match_ = *std::move(assembled);
    match_->restart_presentation_clock(rt::PresentationClockHandle{});
    harness_ = std::make_unique<ui_testkit::UiHarness>([this](ui::Ui& ui) { page(ui); },
                                                       ui::Vec2{float{kWidth}, float{kHeight}});
    ui::set_text_layout(harness_->context(), std::make_shared<ui::FontTextLayout>());
  }

  [[nodiscard]] engine::MatchEngine& engine() { return *match_->state().engine; }

  // From the next frame on the match view is presented by view services of the test's own, with the
  // prepared match's team fonts and HUD palette fonts, whose announcements are those of `values`.
  void present_with(const presentation::AnnouncementServices& values) {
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
    services_ = std::make_unique<presentation::MatchViewServices>(engine(), extras_, view);
  }

  // One 60 Hz frame of the runtime, then the match view's frame; its texture changes reach the
  // renderer.
  void advance() {
    clock_.advance(kFrame);
    match_->advance(deadline_);
    match_->drain_cue_events([](const rt::CueRecord&) {});
    match_->drain_environment_audio([](std::span<const bool>, const rt::EnvironmentAudioRecord&) {});
    ASSERT_FALSE(match_->state().pacing.stop_error.has_value()) << *match_->state().pacing.stop_error;
    const ui::FrameOutput& output = harness_->frame();
    const auto& result = match_->last_frame();
    ASSERT_TRUE(result.has_value() && result->has_value())
        << (result && !result->has_value() ? result->error().message() : "no frame");
    pelmora_pictures::apply_frame_textures(*renderer_, output);
  }

  // The running match's own frame, or the frame of the test's view services with the outer
  // presentation clock the running match keeps.
  void page(ui::Ui& ui) {
    if (services_ == nullptr) {
      match_->present_frame(ui);
      return;
    }
    match_->rt::LocalMatchRuntime::present_frame(ui);
    presentation::MatchPresentation& record = match_->view();
    record.local_clock.counter = match_->state().presentation.outer.counter;
    record.local_clock.outer_fade = match_->state().presentation.outer.level;
    presentation::MatchFrameEngine facts = presentation::match_frame_engine(engine());
    facts.terrain = view_assembly::terrain_colour_inputs(engine(), match_->prepared().resources());
    own_result_ = presentation::present_match_frame(record, ui, facts, engine::observe_match_status(engine()),
                                                    true, *services_);
  }

  // Presents the match view into a paint list, draws it and reads it back.
  [[nodiscard]] std::vector<std::uint8_t> picture() {
    const ui::FrameOutput& output = harness_->frame();
    return pelmora_pictures::draw_frame_output(*renderer_, *target_, output, kWidth, kHeight);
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
        const auto seen = colour_at(pixels, kWidth, kHeight, x, y);
        if (seen && pelmora_pictures::colours_near(*seen, colour)) return true;
      }
    }
    return false;
  }

  std::unique_ptr<preparation::test::PreparationFolder> folder_;
  rt::testing::FakeClock clock_;
  rt::testing::RecordingAudio audio_;
  rt::testing::EverySound sounds_;
  rt::RepaintDeadline deadline_;
  std::unique_ptr<view_assembly::RunningLocalMatch> match_;
  // The test's own view services read the running match and the fonts.
  std::array<std::vector<std::uint8_t>, team_fonts::kTeamFontCount> palettes_;
  std::array<std::optional<presentation::PaletteFont>, team_fonts::kTeamFontCount> fonts_;
  const presentation::WorldEntityExtras extras_;
  std::unique_ptr<presentation::MatchViewServices> services_;
  std::optional<std::expected<presentation::ChosenTarget, base::TextError>> own_result_;
  std::unique_ptr<render::NativeRenderer> renderer_;
  std::unique_ptr<PictureTarget> target_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
};

// A second into the countdown the banner names the team about to act and the seconds left; its box
// is centred on the match, 64 points below its top.
TEST_F(MatchAnnouncementImageTest, ThePreActionBanner) {
  const auto banner = [](const std::string& name) { return name.ends_with(kGetReady); };
  int shown = -1;
  for (int frame = 0; frame < kFrameLimit; ++frame) {
    advance();
    ASSERT_FALSE(HasFatalFailure());
    if (shown < 0 && node(banner) != nullptr) shown = frame;
    if (shown >= 0 && frame >= shown + 60) break;
  }
  ASSERT_GE(shown, 0) << "no pre-action banner";
  const std::vector<std::uint8_t> pixels = picture();
  ASSERT_FALSE(pixels.empty());
  check_picture("match_pre_action_banner.png", kWidth, kHeight, pixels);
  const ui::AccessNode* label = node(banner);
  ASSERT_NE(label, nullptr);
  ASSERT_TRUE(label->bounds.has_value());
  const auto& b = *label->bounds;
  EXPECT_NEAR((b[0] + b[2]) / 2.0, kWidth / 2.0, 1.0);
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
  for (int frame = 0; frame < kFrameLimit && !(counted_down && node(banner) == nullptr); ++frame) {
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
  present_with(values);
  engine().announcements = engine::AnnouncementQueue{1, 0, 2, 0, 0x10000};
  const std::vector<std::uint8_t> pixels = picture();
  ASSERT_FALSE(pixels.empty());
  ASSERT_TRUE(own_result_.has_value() && own_result_->has_value())
      << (own_result_ && !own_result_->has_value() ? own_result_->error().message() : "no frame");
  check_picture("match_game_announcement.png", kWidth, kHeight, pixels);
  const ui::AccessNode* label = node([&](const std::string& name) { return name == kText; });
  ASSERT_NE(label, nullptr);
  ASSERT_TRUE(label->bounds.has_value());
  const auto& b = *label->bounds;
  EXPECT_NEAR((b[0] + b[2]) / 2.0, kWidth / 2.0, 1.0);
  EXPECT_NEAR((b[1] + b[3]) / 2.0, 10.0, 1.0);
  EXPECT_TRUE(drawn_inside(pixels, *label, kBorderGrey));
  EXPECT_TRUE(drawn_inside(pixels, *label, kInk));
}

}  // namespace
}  // namespace zk::pelmora_announcement_image_test
