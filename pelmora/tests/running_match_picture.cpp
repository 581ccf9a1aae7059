// The running match's picture fixture: how the match is prepared, assembled, run and presented, and
// how a presented frame becomes a picture.
#include "running_match_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "picture_check.h"
#include "preparation_fixture.h"
#include "zk/engine/observation.h"
#include "zk/preparation/match_preparation.h"
#include "zk/presentation/match_frame.h"
#include "zk/presentation/match_presentation.h"
#include "zk/presentation/match_view_services.h"
#include "zk/render/renderer.h"
#include "zk/runtime/match_runtime.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/ui/text_layout.h"
#include "zk/ui_testkit/harness.h"
#include "zk/view_assembly/running_match.h"

namespace zk::pelmora_pictures {
namespace {

namespace rt = runtime;

constexpr rt::Duration kFrame{0, 16'666'667};

// The weapon scheme's words of a weapon's stock and of its delay in turns.
constexpr std::size_t kSchemeAmmoWord = 0;
constexpr std::size_t kSchemeDelayWord = 1;
constexpr std::int32_t kSchemeAmmo = 3;

// The frame's result as a failure's explanation.
std::string frame_failure(const MatchFrameResult& result) {
  // The result is empty before a frame is presented and holds either a frame or an error
  // afterwards. Both levels are tested before error() is read, so an empty result gives "no
  // frame".
  return result && !result->has_value() ? result->error().message() : "no frame";
}

}  // namespace

// Starts from the ordinary hotseat inputs and replaces only the weapon scheme, giving each row a
// stock of 3 and a delay of 0, so that no weapon has to wait for a later turn.
preparation::MatchPreparationInputs stocked_hotseat_inputs(const preparation::test::PreparationFolder& folder,
                                                           std::size_t teams, std::uint8_t members) {
  preparation::MatchPreparationInputs inputs = preparation::test::hotseat_inputs(folder, teams, members);
  testkit::WeaponRows rows = testkit::playable_weapon_rows();
  for (auto& row : rows) {
    row[kSchemeAmmoWord] = kSchemeAmmo;
    row[kSchemeDelayWord] = 0;
  }
  // The rows are written out as a scheme image and the words decoded from that same image, so the
  // two forms held by the setup agree.
  const std::vector<std::uint8_t> image = testkit::write_weapon_scheme(rows);
  EXPECT_TRUE(inputs.setup.weapon_scheme.has_value());
  configuration::SetupWeaponScheme& scheme = *inputs.setup.weapon_scheme;
  std::copy(image.begin(), image.end(), scheme.image.begin());
  auto words = formats::decode_game_weapon_values(formats::frontend_word_table(base::Bytes(image)));
  EXPECT_TRUE(words.has_value());
  // A failed EXPECT does not leave the function, so default words stand in and the inputs can
  // still be returned.
  scheme.words = words.value_or(weapons::GameWords{});
  return inputs;
}

// Maps a world position to picture pixels for a view centred on world pixel (960, 348). With x =
// 1060 * kWorldPixel and y = 348 * kWorldPixel the point lies 100 pixels right of the picture's
// centre, at its middle height. The division drops fractions of a pixel.
std::array<std::int32_t, 2> centred_screen_point(std::int32_t x, std::int32_t y) {
  return {x / kWorldPixel - 960 + static_cast<std::int32_t>(kMatchWidth / 2),
          y / kWorldPixel - 348 + static_cast<std::int32_t>(kMatchHeight / 2)};
}

RunningMatchPictureTest::RunningMatchPictureTest() = default;
RunningMatchPictureTest::~RunningMatchPictureTest() = default;

void RunningMatchPictureTest::start_match(const testkit::MatchDataFixture& data, MatchInputs inputs,
                                          MatchTextLayout texts) {
  render::testing::GlTest::SetUp();
  // A skip in the base SetUp returns only from that call, so it is asked for here before the
  // renderer is created.
  if (IsSkipped()) return;
  auto renderer = render::create_native_renderer(false);
  ASSERT_TRUE(renderer.has_value()) << renderer.error();
  renderer_ = *std::move(renderer);
  target_ = std::make_unique<PictureTarget>(kMatchWidth, kMatchHeight);

  folder_ = std::make_unique<preparation::test::PreparationFolder>(data);
  auto prepared = preparation::prepare_local_match(inputs(*folder_));
  ASSERT_TRUE(prepared.has_value()) << prepared.error();

  // The running match keeps the prepared match and its tick services, takes its engine over and
  // builds its presentation; the clock, the audio and the sounds are the runtime's doubles.
  rt::MatchServices services;
  // The match receives pointers to the fixture's own doubles, which therefore have to outlive it.
  services.clock = &clock_;
  services.audio = &audio_;
  services.sounds = &sounds_;
  auto assembled = view_assembly::assemble_match_runtime(*std::move(prepared), services);
  ASSERT_TRUE(assembled.has_value()) << assembled.error().message();
  match_ = *std::move(assembled);
  match_->restart_presentation_clock(rt::PresentationClockHandle{});
  // The callback runs page() on each harness frame and reads match_, so no frame may be drawn
  // before the match is assembled.
  harness_ = std::make_unique<ui_testkit::UiHarness>([this](ui::Ui& ui) { page(ui); },
                                                     ui::Vec2{float{kMatchWidth}, float{kMatchHeight}});
  if (texts == MatchTextLayout::kWindowFonts)
    ui::set_text_layout(harness_->context(), std::make_shared<ui::FontTextLayout>());
}

// The harness goes first because its callback uses services_, and the services go while the match
// that owns their engine still exists.
void RunningMatchPictureTest::TearDown() {
  harness_.reset();
  services_.reset();
}

engine::MatchEngine& RunningMatchPictureTest::engine() {
  return *match_->state().engine;
}

void RunningMatchPictureTest::step() {
  clock_.advance(kFrame);
  match_->advance(deadline_);
  // Cues and environment audio are taken from the match and dropped, as the pictures need no
  // sound.
  match_->drain_cue_events([](const rt::CueRecord&) {});
  match_->drain_environment_audio([](std::span<const bool>, const rt::EnvironmentAudioRecord&) {});
  ASSERT_FALSE(match_->state().pacing.stop_error.has_value()) << *match_->state().pacing.stop_error;
}

// Lays out a frame without drawing it. Its texture changes still go to the renderer, since a later
// picture may use textures that only this frame's output carried.
void RunningMatchPictureTest::present() {
  const ui::FrameOutput& output = harness_->frame();
  const MatchFrameResult& result = frame_result();
  ASSERT_TRUE(result.has_value() && result->has_value()) << frame_failure(result);
  apply_frame_textures(*renderer_, output);
}

void RunningMatchPictureTest::advance() {
  step();
  // A failed ASSERT inside step() returns only from step(), so the failure is checked before
  // presenting.
  if (HasFatalFailure()) return;
  present();
}

// Lays out one more frame without stepping the match, so the clock double stays where the last
// step left it.
std::vector<std::uint8_t> RunningMatchPictureTest::picture() {
  const ui::FrameOutput& output = harness_->frame();
  const MatchFrameResult& result = frame_result();
  EXPECT_TRUE(result.has_value() && result->has_value()) << frame_failure(result);
  return draw_frame_output(*renderer_, *target_, output, kMatchWidth, kMatchHeight);
}

// Needs a started match, since the services are built on its engine. From the next frame on,
// page() presents through them.
void RunningMatchPictureTest::present_with(const presentation::MatchViewSources& sources) {
  services_ = std::make_unique<presentation::MatchViewServices>(engine(), extras_, sources);
}

// The choice follows the same test as page(), so the result read belongs to the path that drew the
// frame.
const MatchFrameResult& RunningMatchPictureTest::frame_result() const {
  return services_ == nullptr ? match_->last_frame() : own_result_;
}

void RunningMatchPictureTest::page(ui::Ui& ui) {
  if (services_ == nullptr) {
    match_->present_frame(ui);
    return;
  }
  // The runtime's own part of the frame, then the view as the test's services present it, with the
  // outer presentation clock the running match keeps.
  match_->rt::LocalMatchRuntime::present_frame(ui);
  presentation::MatchPresentation& record = match_->view();
  // Copied anew on each frame, so the view presented here keeps the counter and fade level of the
  // running match.
  record.local_clock.counter = match_->state().presentation.outer.counter;
  record.local_clock.outer_fade = match_->state().presentation.outer.level;
  presentation::MatchFrameEngine facts = presentation::match_frame_engine(engine());
  facts.terrain = view_assembly::terrain_colour_inputs(engine(), match_->prepared().resources());
  own_result_ = presentation::present_match_frame(record, ui, facts, engine::observe_match_status(engine()),
                                                  local_runtime_, *services_);
}

}  // namespace zk::pelmora_pictures
