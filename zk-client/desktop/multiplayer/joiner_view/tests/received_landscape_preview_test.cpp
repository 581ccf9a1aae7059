// The received landscape preview's box over a state set here as the Setup check leaves it: the
// picture of the check becomes the box's texture once and is shown inset by 3 points only for the
// Setup it was made for; without a Setup nothing is checked or shown; another game-data store
// discards the picture, the texture, the running check and its outcome; and the view's refresh
// drops the preview of a Setup that changed.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/joiner_view/host_setup_panels.h"
#include "zk/multiplayer/host_setup_view.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/net/digest_record.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_lobby/network_setup.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::joiner_view::preview_test {
namespace {

using network_lobby::NetworkSetup;

// The two pairs are corners, not a position and a size: the box runs from (40, 50) to (200, 120)
// and is 160 by 70 points.
constexpr ui::Rect kBox{{40.0F, 50.0F}, {200.0F, 120.0F}};

struct PaintedImage {
  ui::TextureId texture;
  ui::Rect rect;
  ui::Rect uv;
};

// Collects the painted rectangles that are four-vertex meshes, in paint order. Meshes with another
// vertex count and shapes of other kinds are passed over.
std::vector<PaintedImage> images(const ui::FrameOutput& output) {
  std::vector<PaintedImage> found;
  for (const ui::ClippedShape& shape : output.shapes) {
    const auto* mesh = std::get_if<ui::MeshShape>(&shape.shape.value);
    if (mesh == nullptr || !mesh->mesh || mesh->mesh->vertices.size() != 4) continue;
    // Vertices 0 and 2 are taken as opposite corners of the quad, so they give the minimum and
    // maximum of both the rectangle and the texture coordinates.
    const auto& v = mesh->mesh->vertices;
    found.push_back({mesh->mesh->texture, {v[0].pos, v[2].pos}, {v[0].uv, v[2].uv}});
  }
  return found;
}

// Only the first byte is set, which is enough to make the digests of two Setups differ.
net::DigestRecord digest_of(std::uint8_t first) {
  net::DigestRecord digest{};
  digest.bytes[0] = first;
  return digest;
}

std::shared_ptr<const ui::ColorImage> picture(std::uint64_t width, std::uint64_t height) {
  // The pixel list has exactly width * height entries of one colour. The tests tell pictures apart
  // by their digest, size and texture, not by their content.
  return std::make_shared<const ui::ColorImage>(
      ui::color_image_new({width, height}, std::vector<ui::Color32>(width * height, ui::Color32::rgba(9, 90, 30, 255))));
}

// The box drawn alone at kBox with the Setup and digest set here, over the store set here.
struct PreviewBox {
  multiplayer::MultiplayerState state = multiplayer::new_multiplayer_state();
  std::shared_ptr<const assets::AssetStore> store = std::make_shared<const assets::AssetStore>();
  std::optional<NetworkSetup> setup;
  net::DigestRecord digest = digest_of(7);
  std::vector<net::DigestRecord> checked;
  // The callback captures `this`, so a PreviewBox must stay where it was built and not be copied
  // or moved. The harness is declared last, so the members its callback uses are built before it
  // and destroyed after it.
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
    // This runs before the drawing, so a changed store has already discarded the old preview when
    // the box decides in the same frame what to show and whether to ask for a check.
    multiplayer::follow_preview_asset_store(state, store);
    HostSetupDesk desk{state};
    // The check is only recorded, never run. The tests put its picture or its outcome into the
    // state by hand.
    desk.check_setup = [this](const net::DigestRecord& given, const NetworkSetup&) { checked.push_back(given); };
    HostSetupViewActions actions;
    // Drawing leaves its changes in `actions`, and the next line applies them to the state. A
    // texture made in this frame is therefore in the state when frame() returns.
    draw_received_landscape_preview(desk, ui, kBox, setup ? &*setup : nullptr, digest, actions);
    apply_host_setup_view_actions(state, actions);
  }};
  const ui::FrameOutput& frame() {
    // Clearing first makes `checked` hold the requests of the latest frame alone, so its size says
    // whether that one frame asked.
    checked.clear();
    return harness.frame();
  }
  [[nodiscard]] std::vector<PaintedImage> shown() const {
    std::vector<PaintedImage> found;
    // Matching the texture id leaves out images that belong to something else. Without a held
    // texture the result is empty, whatever was painted.
    for (const PaintedImage& image : images(harness.output()))
      if (state.preview_texture && image.texture == state.preview_texture->id()) found.push_back(image);
    return found;
  }
};

TEST(ReceivedLandscapePreview, ThePassedChecksPictureIsShownInsetByThreePoints) {
  PreviewBox box;
  box.setup = NetworkSetup{};
  box.frame();
  ASSERT_EQ(box.checked.size(), 1U) << "the Setup is checked";
  EXPECT_EQ(box.checked[0], box.digest);
  EXPECT_FALSE(box.state.preview_texture.has_value()) << "while the check runs the box is black";

  // The picture is filed under the same digest the box shows, which is the condition for turning
  // it into a texture.
  box.state.received_terrain_preview = {box.digest, picture(120, 44)};
  box.frame();
  ASSERT_TRUE(box.state.preview_texture.has_value());
  EXPECT_EQ(box.state.preview_texture_key, box.digest);
  EXPECT_EQ(ui::texture_meta(box.harness.context(), box.state.preview_texture->id()),
            (std::array<std::uint64_t, 2>{120, 44}));
  const std::vector<PaintedImage> shown = box.shown();
  ASSERT_EQ(shown.size(), 1U);
  // The box runs from (40, 50) to (200, 120), and 3 points off each side give 43 and 53 for the
  // minimum and 197 and 117 for the maximum.
  EXPECT_EQ(shown[0].rect.min, (ui::Vec2{43.0F, 53.0F}));
  EXPECT_EQ(shown[0].rect.max, (ui::Vec2{197.0F, 117.0F}));
  // The full texture range is used, so the 120 by 44 picture is stretched over the 154 by 64
  // points inside the inset and is neither cropped nor kept in proportion.
  EXPECT_EQ(shown[0].uv.min, (ui::Vec2{0.0F, 0.0F}));
  EXPECT_EQ(shown[0].uv.max, (ui::Vec2{1.0F, 1.0F}));
  const ui::AccessNode* node = box.harness.find_node(ui::Role::Image, "Host landscape preview");
  ASSERT_NE(node, nullptr);

  // The texture is made once: the next frames show the same one.
  const ui::TextureId made = box.state.preview_texture->id();
  // Two more frames run with the picture still in the state. An id that changed here would mean
  // that the texture is uploaded again in each frame.
  box.frame();
  box.frame();
  EXPECT_EQ(box.state.preview_texture->id(), made);
  EXPECT_EQ(box.shown().size(), 1U);
}

TEST(ReceivedLandscapePreview, APictureOfAnotherSetupIsNotShown) {
  PreviewBox box;
  box.setup = NetworkSetup{};
  // The box shows the Setup of digest 7, so a picture of digest 8 must neither become a texture
  // nor be painted.
  box.state.received_terrain_preview = {digest_of(8), picture(4, 4)};
  box.frame();
  EXPECT_FALSE(box.state.preview_texture.has_value());
  EXPECT_TRUE(images(box.harness.output()).empty());

  // The held texture belongs to digest 7; a Setup of digest 9 shows the black box until its own
  // picture arrives, which then replaces the texture.
  box.state.received_terrain_preview = {digest_of(7), picture(4, 4)};
  box.frame();
  ASSERT_TRUE(box.state.preview_texture.has_value());
  const ui::TextureId first = box.state.preview_texture->id();
  // Only the digest changes here; the state still holds the picture of digest 7. Showing it would
  // present the landscape of another Setup as this one's.
  box.digest = digest_of(9);
  box.frame();
  EXPECT_TRUE(box.shown().empty());
  ASSERT_EQ(box.checked.size(), 1U);
  EXPECT_EQ(box.checked[0], digest_of(9));
  box.state.received_terrain_preview = {digest_of(9), picture(6, 2)};
  box.frame();
  ASSERT_TRUE(box.state.preview_texture.has_value());
  // A new id, together with the new key below, shows that the texture was made again from the
  // second picture and not merely relabelled.
  EXPECT_NE(box.state.preview_texture->id(), first);
  EXPECT_EQ(box.state.preview_texture_key, digest_of(9));
  EXPECT_EQ(box.shown().size(), 1U);
}

TEST(ReceivedLandscapePreview, WithoutASetupTheBoxIsBlackAndNothingIsChecked) {
  PreviewBox box;
  box.frame();  // the first frame records the store the preview belongs to
  // Digest and picture match, so the missing Setup is the only thing that keeps the box black.
  box.state.received_terrain_preview = {box.digest, picture(4, 4)};
  box.frame();
  EXPECT_TRUE(box.checked.empty());
  EXPECT_FALSE(box.state.preview_texture.has_value());
  EXPECT_TRUE(images(box.harness.output()).empty());
  // The image node exists for accessibility even while the box is black, so a screen reader finds
  // the preview in either case.
  EXPECT_NE(box.harness.find_node(ui::Role::Image, "Host landscape preview"), nullptr);

  // A texture already held is not shown without a Setup either.
  box.setup = NetworkSetup{};
  box.frame();
  ASSERT_TRUE(box.state.preview_texture.has_value());
  // Resetting the optional makes the drawing callback pass a null Setup from the next frame on,
  // while the state still holds the texture made before.
  box.setup.reset();
  box.frame();
  EXPECT_TRUE(box.shown().empty());
}

TEST(ReceivedLandscapePreview, AnotherGameDataFolderDiscardsThePictureAndTheCheck) {
  PreviewBox box;
  box.setup = NetworkSetup{};
  box.frame();
  box.state.received_terrain_preview = {box.digest, picture(4, 4)};
  box.frame();
  ASSERT_TRUE(box.state.preview_texture.has_value());
  box.state.setup_check_result =
      multiplayer::SetupCheckResult{box.digest, multiplayer::SetupCheckResult::Outcome::Passed, {}};

  struct Case {
    const char* name;
    std::shared_ptr<const assets::AssetStore> store;
  };
  // Another folder, no folder, and the first folder opened again (a new store).
  for (Case& c : std::vector<Case>{{"another", std::make_shared<const assets::AssetStore>()},
                                    {"none", nullptr},
                                    {"opened again", std::make_shared<const assets::AssetStore>()}}) {
    SCOPED_TRACE(c.name);
    // Each pass discards the picture and the outcome, so both are set again here; otherwise the
    // later cases would find nothing to discard and pass without testing anything.
    box.state.received_terrain_preview = {box.digest, picture(4, 4)};
    box.state.setup_check_result =
        multiplayer::SetupCheckResult{box.digest, multiplayer::SetupCheckResult::Outcome::Passed, {}};
    // The case list was built while the first store was still held, and it keeps its own stores
    // alive for the whole loop. No store can therefore take the address of an earlier one and be
    // mistaken for it.
    box.store = c.store;
    // A single frame has to do both: discard what belonged to the earlier store and ask for the
    // check again.
    box.frame();
    EXPECT_EQ(box.state.received_terrain_preview.image, nullptr);
    EXPECT_FALSE(box.state.preview_texture.has_value());
    EXPECT_FALSE(box.state.setup_check_result.has_value()) << "the outcome is forgotten";
    EXPECT_FALSE(box.state.setup_check_job.has_value());
    EXPECT_TRUE(box.shown().empty());
    EXPECT_EQ(box.checked.size(), 1U) << "the Setup is checked again";
  }

  // The same store again changes nothing.
  box.state.received_terrain_preview = {box.digest, picture(4, 4)};
  // The store is still the one of the last case, so this frame may use the picture just set
  // instead of discarding it.
  box.frame();
  ASSERT_TRUE(box.state.preview_texture.has_value());
  box.frame();
  EXPECT_TRUE(box.state.preview_texture.has_value());
  EXPECT_NE(box.state.received_terrain_preview.image, nullptr);
}

TEST(ReceivedLandscapePreview, TheRefreshDropsThePreviewOfAChangedSetupAndKeepsTheSameOne) {
  multiplayer::MultiplayerState state = multiplayer::new_multiplayer_state();
  state.game.lobby = network_host::make_member_lobby(nullptr, "Ann");
  state.game.online = network_host::OnlineState::LobbyOpen;
  // This reference points into the variant, so it stays valid only as long as the lobby is not
  // assigned again. The test changes the member lobby's fields and never replaces it.
  auto& member = std::get<network_host::MemberLobby>(state.game.lobby);
  member.view = net::LobbyView{};
  NetworkSetup setup;
  setup.seed = 3;
  member.setup = setup;
  member.setup_digest = digest_of(3);
  // The first refresh takes in the Setup of seed 3 before any preview is held, so the refresh
  // after hold_preview sees an unchanged Setup.
  multiplayer::refresh_host_setup_view(state);
  // Sets the picture and the key directly in the state. No frame is drawn in this test, so no
  // texture is ever made.
  const auto hold_preview = [&] {
    state.received_terrain_preview = {digest_of(3), picture(2, 2)};
    state.preview_texture_key = digest_of(3);
  };

  hold_preview();
  multiplayer::refresh_host_setup_view(state);
  EXPECT_NE(state.received_terrain_preview.image, nullptr) << "the same Setup keeps its picture";

  // Seed and digest change together, as they do when the host shares another Setup.
  member.setup->seed = 4;
  member.setup_digest = digest_of(4);
  multiplayer::refresh_host_setup_view(state);
  EXPECT_EQ(state.received_terrain_preview.image, nullptr);
  EXPECT_FALSE(state.preview_texture.has_value());

  // The refresh above dropped the preview, so it is set again to give the last part something to
  // drop.
  hold_preview();
  // The local pointer keeps the store alive until the end of the test. The expired() check below
  // can therefore only hold because the refresh cleared the record, not because the store itself
  // was destroyed.
  const auto store = std::make_shared<const assets::AssetStore>();
  state.preview_asset_store = store;
  // Without a view the member has no lobby to show, and the refresh then forgets the picture, its
  // key and the store they belonged to.
  member.view.reset();
  multiplayer::refresh_host_setup_view(state);
  EXPECT_EQ(state.received_terrain_preview.image, nullptr);
  EXPECT_EQ(state.preview_texture_key, net::DigestRecord{});
  EXPECT_TRUE(state.preview_asset_store.expired());
}

}  // namespace
}  // namespace zk::joiner_view::preview_test
