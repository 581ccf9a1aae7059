// The client help dialog and the credits page as a player sees them. Help over a data folder that
// holds the fixture About document and no manual; the credits page with the fixture document
// accepted and laid out in its white box, a stand-in for the credits background (front-end bitmap
// 249, which the artwork bundle supplies) and no menu backdrop. Both are drawn with the program's
// font layout, rendered at 800 x 600 under Xvfb and read back; they are written to the build's
// test-picture folder for a person to look at and compared with their committed pictures in
// pelmora/tests/data, and a few pixels are checked too.
// After a change of the pages' painting, look at the new pictures and write them as the references
// with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "folder_panel_arrangement.h"
#include "gl_fixture.h"
#include "picture_check.h"
#include "zk/about_document/about_document.h"
#include "zk/assets/asset_store.h"
#include "zk/data_source/data_source_state.h"
#include "zk/frontend_ui/about_state.h"
#include "zk/frontend_ui/client_help.h"
#include "zk/frontend_ui/credits_page.h"
#include "zk/frontend_ui/home_changes.h"
#include "zk/frontend_ui/home_state.h"
#include "zk/testkit/about_writer.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/context.h"
#include "zk/ui/texture.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_about_pages_image_test {
namespace {

namespace fu = frontend_ui;

constexpr std::uint32_t kWidth = 800;
constexpr std::uint32_t kHeight = 600;
using Rgb = std::array<std::uint8_t, 3>;

// The credits background's stand-in: 630 x 360 pixels of a dusky blue with lighter diagonal bands,
// so that its place and its clipping by the text box show.
ui::TextureHandle credits_background(const ui::UiContext& context) {
  ui::ColorImage image;
  image.size = {630, 360};
  image.source_size = {630.0F, 360.0F};
  image.pixels.resize(630 * 360);
  for (std::uint64_t y = 0; y < 360; ++y) {
    for (std::uint64_t x = 0; x < 630; ++x) {
      const bool band = ((x + y) / 24) % 2 == 0;
      image.pixels[y * 630 + x] =
          band ? ui::Color32::rgba(40, 60, 120, 255) : ui::Color32::rgba(70, 96, 160, 255);
    }
  }
  return ui::load_ui_texture(context, "credits background stand-in", std::move(image), {});
}

class AboutPagesImageTest : public pelmora_pictures::PictureTest {
 protected:
  AboutPagesImageTest() : pelmora_pictures::PictureTest(kWidth, kHeight) {}

  void SetUp() override {
    pelmora_pictures::PictureTest::SetUp();
    if (!surface_ready()) return;
    folder_.add_file(about_document::kAboutDocumentPath, testkit::fixture_about_rtf());
    auto store = assets::build_asset_index(folder_.root(), assets::standard_asset_source_limits());
    ASSERT_TRUE(store.has_value());
    data_source::test_support::open_folder_fields(data_).data_folder = folder_.root();
    data_source::test_support::open_folder_fields(data_).asset_store =
        std::make_shared<const assets::AssetStore>(*std::move(store));
    harness_ = picture_harness([this](ui::Ui& root) { draw(root); });
  }

  void draw(ui::Ui& root) {
    const fu::AboutDesktop desktop{.about = about_, .home = home_, .data = data_};
    if (home_.help_open) {
      fu::apply_home_changes(home_, fu::client_help_dialog(desktop, root.context()));
      return;
    }
    fu::apply_home_changes(home_, fu::show_supplied_about_dialog(
                                      desktop, fu::CreditsResources{.bitmaps = &bitmaps_}, root.context()));
  }

  void accept_fixture_document() {
    const std::string rtf = testkit::fixture_about_rtf();
    const std::atomic<bool> cancel{false};
    auto document = about_document::build_about_document(
        base::Bytes(reinterpret_cast<const std::uint8_t*>(rtf.data()), rtf.size()), cancel);
    ASSERT_TRUE(document.has_value());
    about_.about_document = std::make_shared<const about_document::AboutDocument>(*std::move(document));
    about_.about_document_serial = 1;
    about_.document_status = std::string(fu::kAboutLoaded);
  }

  // Frames until the dialog has taken its measured size, their textures handed to the renderer.
  void settle_frames() {
    for (int i = 0; i < 3; ++i) pelmora_pictures::apply_frame_textures(*renderer_, harness_->frame());
  }
  [[nodiscard]] std::vector<std::uint8_t> picture() { return draw_output(harness_->frame()); }
  [[nodiscard]] static std::optional<Rgb> at(const std::vector<std::uint8_t>& pixels, std::int32_t x,
                                             std::int32_t y) {
    return pelmora_pictures::colour_at(pixels, kWidth, kHeight, x, y);
  }

  testkit::GameFolder folder_;
  fu::AboutFields about_;
  fu::HomePageState home_;
  data_source::DataSourceState data_;
  dialog_geometry::FrontendBitmaps bitmaps_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
};

TEST_F(AboutPagesImageTest, TheClientHelpDialog) {
  home_.help_open = true;
  settle_frames();
  const std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("about_client_help.png", kWidth, kHeight, pixels);
  // The backdrop over a black screen stays black beside the dialog.
  EXPECT_EQ(at(pixels, 4, 4), (Rgb{0, 0, 0}));
}

TEST_F(AboutPagesImageTest, TheCreditsPageWithTheFixtureDocument) {
  bitmaps_.insert_or_assign(fu::kCreditsBackgroundBitmapId, credits_background(harness_->context()));
  accept_fixture_document();
  home_.about_document_open = true;
  settle_frames();
  const std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("about_credits_page.png", kWidth, kHeight, pixels);
  std::optional<fu::CreditsGeometry> g;
  harness_->set_page([&](ui::Ui& root) { g = fu::credits_geometry(root, {}); });
  harness_->frame();
  ASSERT_TRUE(g.has_value());
  const auto x = static_cast<std::int32_t>(g->text_rect.max.x) - 12;
  const auto y = static_cast<std::int32_t>(g->text_rect.max.y) - 6;
  EXPECT_EQ(at(pixels, x, y), (Rgb{255, 255, 255})) << "the white text box";
  const auto bx = static_cast<std::int32_t>(g->origin.x) + 4;
  const auto by = static_cast<std::int32_t>(g->origin.y) + 10;
  const std::optional<Rgb> background = at(pixels, bx, by);
  ASSERT_TRUE(background.has_value());
  EXPECT_GT((*background)[2], 100) << "the credits background beside the box";
  const auto band_y = static_cast<std::int32_t>(g->origin.y + g->content_height) + 1;
  EXPECT_EQ(at(pixels, bx, band_y), (Rgb{0, 0, 0})) << "the black band under the pictures";
}

}  // namespace
}  // namespace zk::pelmora_about_pages_image_test
