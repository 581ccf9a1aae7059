// The lobby's landscape panel, chat panel and invite row: the caption of the Setup's terrain, the
// picture of the Setup check for the view's Setup only (one texture, the one before released), the
// sentence while it is built or why it could not be, the host's way to the Play setup, the chat line
// sent by Enter or Send, and the invite code with Copy code or the sentence without one.
#include "zk/menu_online_lobby/lobby_landscape_chat.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "zk/menu/menu_focus.h"
#include "zk/network_lobby/network_setup.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

#include "lobby_rig_frame.h"

namespace zk::menu_online_lobby {
namespace {

using menu_online::OnlineAction;

// A grey image of 4 by 2, so exactly 8 pixels are filled; change the size and the count together.
// Different shades give the two previews different contents.
[[nodiscard]] std::shared_ptr<const ui::ColorImage> picture(std::uint8_t shade) {
  ui::ColorImage image;
  image.size = {4, 2};
  image.pixels.assign(8, ui::Color32::rgba(shade, shade, shade, 255));
  return std::make_shared<const ui::ColorImage>(std::move(image));
}

// Sets the path and no terrain record, so the caption has to come from the path alone.
[[nodiscard]] std::shared_ptr<const network_lobby::NetworkSetup> setup_at(std::string path) {
  auto setup = std::make_shared<network_lobby::NetworkSetup>();
  setup->landscape_path = std::move(path);
  return setup;
}

// Draws the landscape and chat panels side by side in one frame, with one list for the actions of
// both. The test plays the part of the preview's builder by writing preview, while cache belongs
// to the panel and carries its texture from frame to frame. As the callback captures this, the rig
// must not be moved.
struct PanelsRig {
  PanelsRig()
      : harness(
            [this](ui::Ui& ui) {
              // The chat field needs its focus moved on each frame, so this rig passes one.
              testing::lobby_rig_frame(
                  ui, menu, time, &focus, actions,
                  [&](menu::MenuFrame& frame, std::vector<OnlineAction>& raised) {
                    lobby_landscape_panel(frame, cache, view, ui::Rect{{20.0F, 20.0F}, {420.0F, 300.0F}},
                                          preview, raised);
                    lobby_chat_panel(frame, focus, draft, view, ui::Rect{{460.0F, 20.0F}, {1000.0F, 400.0F}},
                                     raised);
                  });
            },
            ui::Vec2{1280.0F, 800.0F}) {
    view.own_member_id = 2;
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) harness.frame();
  }
  [[nodiscard]] const ui::AccessNode* node(std::string_view key) const {
    return harness.node(ui::widget_id_from_key(key));
  }
  [[nodiscard]] std::string picture_label() const {
    const ui::AccessNode* found = node(kLandscapeKey);
    return found != nullptr ? ui_testkit::node_name(*found) : std::string("<none>");
  }
  bool click(std::string_view key) {
    const ui::AccessNode* found = node(key);
    if (found == nullptr || !found->bounds) return false;
    const auto& b = *found->bounds;
    harness.click_at({static_cast<float>((b[0] + b[2]) / 2.0), static_cast<float>((b[1] + b[3]) / 2.0)});
    harness.frame();
    return true;
  }
  [[nodiscard]] std::vector<OnlineAction> take_actions() { return std::exchange(actions, {}); }

  menu_online::LobbyPageView view{};
  LandscapePreviewCache cache{};
  LandscapePreview preview{};
  menu_online::OnlineFieldFocus focus{};
  std::string draft{};
  menu::MenuUiState menu{};
  double time = 10.0;
  std::vector<OnlineAction> actions{};
  ui_testkit::UiHarness harness;
};

TEST(LobbyLandscape, TheCaptionSaysWhereTheTerrainComesFrom) {
  struct Case {
    std::shared_ptr<const network_lobby::NetworkSetup> setup;
    LandscapeCaption caption;
  };
  auto editor = std::make_shared<network_lobby::NetworkSetup>();
  editor->landscape_path = "user-terrain";
  editor->terrain_record = network_lobby::TerrainRecord{};
  // The folder before the backslash is dropped in the caption: "Data\\Forest" becomes "Forest
  // theme".
  editor->terrain_record->theme_name = "Data\\Forest";
  editor->terrain_record->water_name = "Lagoon";
  // A copy of the whole Setup, so clearing its water leaves the editor case as it was. With a
  // theme but no water the terrain record doesn't make an editor caption, and the file name
  // "Island.lev" is used.
  auto theme_only = std::make_shared<network_lobby::NetworkSetup>(*editor);
  theme_only->terrain_record->water_name.clear();
  theme_only->landscape_path = "Data/Level/Island.lev";
  // LAND.DAT is recognised in either case and with either slash, and its path is then shown as it
  // was written. Other files show only the part after the last slash.
  const std::vector<Case> cases{
      {nullptr, {"Waiting for the host's Setup", std::nullopt}},
      {setup_at("Data/Level/LAND.DAT"), {"Current landscape", "Data/Level/LAND.DAT"}},
      {setup_at("Data\\Level\\land.dat"), {"Current landscape", "Data\\Level\\land.dat"}},
      {setup_at("Data/Level/Castle.lev"), {"Castle.lev", std::nullopt}},
      {setup_at("Plain.lev"), {"Plain.lev", std::nullopt}},
      {editor, {"Terrain editor landscape", "Forest theme \u00B7 Lagoon water"}},
      {theme_only, {"Island.lev", std::nullopt}},
      // A host's control characters never reach the layout.
      {setup_at("Data/Level/Ca\x01st\x7Fle.lev"), {"Castle.lev", std::nullopt}},
  };
  for (const Case& c : cases) EXPECT_EQ(landscape_caption(c.setup.get()), c.caption);
}

TEST(LobbyLandscape, OnlyTheCheckedPictureOfTheViewsSetupIsShownInOneTexture) {
  PanelsRig rig;
  rig.frames(1);
  EXPECT_EQ(rig.picture_label(), "Waiting for the host's Setup");
  rig.view.setup = setup_at("Data/Level/LAND.DAT");
  // The digest ties a preview to one Setup. While it is pending without an image, the panel shows
  // the building sentence and makes no texture.
  rig.preview.digest = net::DigestRecord{{1}};
  rig.preview.pending = true;
  rig.frames(1);
  EXPECT_EQ(rig.picture_label(), "Building the landscape\u2026");
  EXPECT_FALSE(rig.cache.texture.has_value());

  rig.preview.image = picture(10);
  rig.preview.pending = false;
  rig.frames(2);
  ASSERT_TRUE(rig.cache.texture.has_value());
  EXPECT_EQ(rig.cache.shown_digest, net::DigestRecord{{1}});
  EXPECT_EQ(rig.picture_label(), "Current landscape, Data/Level/LAND.DAT");
  // This second handle keeps the first texture alive after the cache lets go, so its id can be
  // compared and its owners counted.
  const ui::TextureHandle first = *rig.cache.texture;

  // A new Setup: the picture of the one before is not shown while the new one is built.
  rig.preview = LandscapePreview{net::DigestRecord{{2}}, nullptr, std::nullopt, true};
  rig.frames(1);
  EXPECT_EQ(rig.picture_label(), "Building the landscape\u2026");
  // The preview is still marked pending here; the image alone is enough for the texture to be
  // made, within one frame.
  rig.preview.image = picture(20);
  rig.frames(1);
  ASSERT_TRUE(rig.cache.texture.has_value());
  EXPECT_EQ(rig.cache.shown_digest, net::DigestRecord{{2}});
  // The new digest must get a new texture, not the old one under a new label.
  EXPECT_NE(rig.cache.texture->id(), first.id());
  // A count of 1 means that only the test's own handle is left.
  EXPECT_EQ(first.use_count(), 1) << "the texture before was released by the cache";
}

TEST(LobbyLandscape, APreviewThatCouldNotBeBuiltSaysWhyAndAMissingDigestIsStillBuilding) {
  PanelsRig rig;
  rig.view.setup = setup_at("Data/Level/LAND.DAT");
  rig.preview.digest = net::DigestRecord{{3}};
  // With a digest, no image and a failure text, the label gives the reason after a fixed opening.
  rig.preview.failure = "The landscape file is not in your game data.";
  rig.frames(1);
  EXPECT_EQ(rig.picture_label(),
            "The landscape preview could not be built: The landscape file is not in your game data.");
  EXPECT_FALSE(rig.cache.texture.has_value());
  // A Setup that could not be encoded has no digest: nothing is checked and nothing is claimed.
  rig.preview = LandscapePreview{};
  // An empty preview is neither pending nor failed, yet it reads as still building, so the panel
  // can't rely on the pending flag alone.
  rig.frames(1);
  EXPECT_EQ(rig.picture_label(), "Building the landscape\u2026");
}

TEST(LobbyLandscape, TheHostsPlaySetupButtonUnlessLocked) {
  PanelsRig rig;
  rig.frames(1);
  EXPECT_EQ(rig.node(kEditSetupKey), nullptr) << "a joiner has no way to the host's Play setup";
  rig.view.is_host = true;
  rig.view.own_member_id = 1;
  rig.frames(1);
  // The same rig now belongs to the host, so the button appears without anything else being
  // rebuilt.
  ASSERT_TRUE(rig.click(kEditSetupKey));
  EXPECT_EQ(rig.take_actions(), (std::vector<OnlineAction>{menu_online::OpenPlaySetup{}}));
  rig.view.locked = true;
  rig.frames(1);
  // A lock disables the host's button but keeps it drawn, unlike for a joiner, who has none. The
  // null check comes first because the next line reads the node.
  ASSERT_NE(rig.node(kEditSetupKey), nullptr);
  EXPECT_TRUE(rig.node(kEditSetupKey)->disabled);
}

TEST(LobbyChat, EnterInTheFieldAndSendBothSendTheLine) {
  PanelsRig rig;
  rig.frames(1);
  // The click puts the focus in the field, which the Enter key below depends on.
  ASSERT_TRUE(rig.click(kLobbyChatKey));
  rig.harness.push(ui::InputEvent::set_value_text(ui::widget_id_from_key(kLobbyChatKey), "Hello there"));
  rig.harness.frame();
  // The typed line lands in the rig's draft. SendChat is expected without any text, so this is
  // where the text itself is checked.
  EXPECT_EQ(rig.draft, "Hello there");
  rig.harness.key(ui::Key::Enter);
  rig.harness.frame();
  EXPECT_EQ(rig.take_actions(), (std::vector<OnlineAction>{menu_online::SendChat{}}));
  // The first SendChat was taken out of the list above, so this one can only come from the button.
  ASSERT_TRUE(rig.click(kLobbySendKey));
  EXPECT_EQ(rig.take_actions(), (std::vector<OnlineAction>{menu_online::SendChat{}}));
}

TEST(LobbyInvite, TheCodeWithCopyCodeElseWhyThereIsNone) {
  struct Case {
    bool host;
    bool local;
    std::optional<std::string_view> text;
  };
  // A local network game gives its sentence to host and joiner alike. Otherwise only the host is
  // told that a code will come, and a joiner gets no text at all.
  for (const Case& c : std::vector<Case>{{true, false, "The invite code appears once the game is listed."},
                                         {false, false, std::nullopt},
                                         {true, true, "Local network game"},
                                         {false, true, "Local network game"}}) {
    menu_online::LobbyPageView view;
    view.is_host = c.host;
    view.local_network = c.local;
    EXPECT_EQ(invite_row_text(view), c.text);
  }
  // The rig is a joiner's, so Copy code is offered to joiners too, as soon as there is a code.
  PanelsRig rig;
  rig.frames(1);
  EXPECT_EQ(rig.node(kLobbyCopyKey), nullptr);
  // A long code, to check that the action carries it whole, however much of it the row has room to
  // show.
  rig.view.invite_code = "PLUM-7Q4K-A-VERY-LONG-CODE-NAME";
  rig.frames(1);
  ASSERT_TRUE(rig.click(kLobbyCopyKey));
  EXPECT_EQ(rig.take_actions(),
            (std::vector<OnlineAction>{menu_online::CopyInviteCode{"PLUM-7Q4K-A-VERY-LONG-CODE-NAME"}}));
}

}  // namespace
}  // namespace zk::menu_online_lobby
