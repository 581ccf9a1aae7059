// The fixture of the running match's image tests: a hotseat match prepared from the fixture game
// folder is assembled into its running match as the program assembles it and runs behind the local
// runtime with the runtime's doubles for the clock, the audio and the sounds. A UI harness presents
// its match view at 1280 x 720 after every step, as the program does, so that the frames' texture
// changes reach the renderer; a picture is a frame drawn by the renderer into an offscreen target
// under Xvfb and read back. The match view is the running match's own frame until a test hands it
// view sources of its own; from then on it is presented by view services built from them, with the
// outer presentation clock the running match keeps.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

#include "gl_fixture.h"
#include "runtime_test_support.h"
#include "zk/base/text_error.h"
#include "zk/presentation/targeting_state.h"
#include "zk/presentation/world_entity_sprites.h"
#include "zk/runtime/repaint_deadline.h"

namespace zk::preparation {
struct MatchPreparationInputs;
namespace test {
struct PreparationFolder;
}  // namespace test
}  // namespace zk::preparation
namespace zk::presentation {
class MatchViewServices;
struct MatchViewSources;
}  // namespace zk::presentation
namespace zk::render {
class NativeRenderer;
}  // namespace zk::render
namespace zk::testkit {
struct MatchDataFixture;
}  // namespace zk::testkit
namespace zk::ui {
class Ui;
}  // namespace zk::ui
namespace zk::ui_testkit {
class UiHarness;
}  // namespace zk::ui_testkit
namespace zk::view_assembly {
class RunningLocalMatch;
}  // namespace zk::view_assembly

namespace zk::pelmora_pictures {

class PictureTarget;

// The size the running match is presented and drawn at.
inline constexpr std::uint32_t kMatchWidth = 1280;
inline constexpr std::uint32_t kMatchHeight = 720;
// How many 60 Hz frames a test runs at most before it gives up on what it waits for.
inline constexpr int kMatchFrameLimit = 3'000;
// One pixel of the world in 16.16.
inline constexpr std::int32_t kWorldPixel = 1 << 16;

// The fixture's hotseat setup of `teams` teams of `members` tumbets each, with a weapon scheme whose
// every weapon is in stock from the first turn on, so that the first turn can use any of them.
[[nodiscard]] preparation::MatchPreparationInputs stocked_hotseat_inputs(
    const preparation::test::PreparationFolder& folder, std::size_t teams = 2, std::uint8_t members = 3);

// Where a 16.16 world position is drawn while the view looks at the world's centre, pixel (960, 348),
// at zoom 1.
[[nodiscard]] std::array<std::int32_t, 2> centred_screen_point(std::int32_t x, std::int32_t y);

// The setup of a match over the fixture's game folder.
using MatchInputs = preparation::MatchPreparationInputs (*)(const preparation::test::PreparationFolder&);
// What a frame of the match view gave: the chosen target, or the sentence that ended the frame; none
// before the first frame.
using MatchFrameResult = std::optional<std::expected<presentation::ChosenTarget, base::TextError>>;

// How the harness lays out the match view's texts.
enum class MatchTextLayout : std::uint8_t {
  // The harness's own fixed-advance layout.
  kHarness,
  // The window's own font layout, as the program draws its texts.
  kWindowFonts,
};

// The renderer, the picture target, the prepared and assembled match and the harness that presents
// it. A test's SetUp calls start_match; its match view is then presented on every advance.
class RunningMatchPictureTest : public render::testing::GlTest {
 protected:
  RunningMatchPictureTest();
  ~RunningMatchPictureTest() override;

  // Makes the renderer and the picture target, then prepares the match from a game folder of
  // `data` with the setup `inputs` gives for it and assembles it into its running match. Without a
  // display the test is skipped; a failure is reported as the test's fatal failure.
  void start_match(const testkit::MatchDataFixture& data, MatchInputs inputs, MatchTextLayout texts);
  // The harness and the view services go first: they read the side records a test keeps.
  void TearDown() override;

  [[nodiscard]] engine::MatchEngine& engine();

  // One 60 Hz frame of the runtime, without presenting it.
  void step();
  // Presents a frame between the pictures, as the program presents one after every step: its
  // texture changes reach the renderer, so a later picture draws the textures as they were changed
  // since they were made.
  void present();
  // One 60 Hz frame of the runtime, then the match view's frame.
  void advance();
  // Presents the match view into a paint list, draws it and reads it back.
  [[nodiscard]] std::vector<std::uint8_t> picture();

  // From the next frame on, the match view is presented by view services built from `sources`.
  void present_with(const presentation::MatchViewSources& sources);
  // The result of the match view's last frame: the running match's own, or that of the test's view
  // services once they present it.
  [[nodiscard]] const MatchFrameResult& frame_result() const;

  // In the order they depend on each other: the running match reads its services, the view services
  // read the running match, the page reads both, and the GL objects go while the display's context
  // is still current.
  std::unique_ptr<preparation::test::PreparationFolder> folder_;
  runtime::testing::FakeClock clock_;
  runtime::testing::RecordingAudio audio_;
  runtime::testing::EverySound sounds_;
  runtime::RepaintDeadline deadline_;
  std::unique_ptr<view_assembly::RunningLocalMatch> match_;
  const presentation::WorldEntityExtras extras_;
  std::unique_ptr<presentation::MatchViewServices> services_;
  MatchFrameResult own_result_;
  // Whether the test's view services present the local runtime's frame; clear, the network
  // runtime's normal frame with its target choice.
  bool local_runtime_ = true;
  std::unique_ptr<render::NativeRenderer> renderer_;
  std::unique_ptr<PictureTarget> target_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;

 private:
  // The running match's own frame, or the frame of the test's view services.
  void page(ui::Ui& ui);
};

}  // namespace zk::pelmora_pictures
