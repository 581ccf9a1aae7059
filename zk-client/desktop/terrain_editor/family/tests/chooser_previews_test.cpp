// The family's missing thumbnails: painted for every card with a silhouette and no texture, only for
// the open game-data folder's family, never over a texture the card has, and only where the display
// can take the picture.
#include "zk/terrain_editor_family/chooser_previews.h"
#include "folder_panel_arrangement.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zk/data_source/data_source_state.h"
#include "zk/terrain/terrain_math.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_jobs/terrain_desktop.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/texture.h"

namespace zk::terrain_editor_family {
namespace {

using terrain_editor::SharedFamilyPicture;
using terrain_editor::TerrainFamilyPicture;

// Makes a one-bit silhouette whose upper half is set and lower half clear, so a preview has both
// kinds of pixel to paint.
SharedFamilyPicture picture(std::uint16_t width, std::uint16_t height) {
  // Rows are padded to whole bytes: 160 pixels take (160 + 7) / 8 = 20 bytes, and 161 would take
  // 21.
  const std::size_t row = (std::size_t{width} + 7U) / 8U;
  std::vector<std::uint8_t> bits(row * height, 0);
  // For 160 x 58 there are 20 * 58 = 1160 bytes, of which the first 580 are set, exactly 29 rows.
  // An odd height would split its middle row.
  for (std::size_t i = 0; i < bits.size() / 2; ++i) bits[i] = 0xFF;  // the upper half solid
  return std::make_shared<const TerrainFamilyPicture>(TerrainFamilyPicture{std::move(bits), width, height});
}

// The tests change editor and data directly and see the effect through desktop, which is bound to
// these same objects. They are declared first so that they exist when desktop is initialised.
struct PreviewRig {
  terrain_editor::TerrainEditorState editor;
  data_source::DataSourceState data;
  std::uint32_t random = 1;
  terrain_editor_jobs::TerrainDesktop desktop{editor,
                                              data,
                                              random,
                                              terrain_editor_jobs::kLibraryEditorPage,
                                              terrain_editor_jobs::kTerrainSubPage,
                                              false,
                                              "data/land.dat",
                                              {}};
  ui::UiContext context;

  // Starts with the family stamped for the open folder and silhouettes on cards 0 and 2 only, so
  // the remaining cards show what happens without one.
  PreviewRig() {
    data_source::test_support::open_folder_fields(data).data_folder = "/games/pelmora-data";
    terrain_editor::TerrainFamily family;
    family.folder_stamp = data.data_folder();
    family.pictures[0] = picture(terrain::kDrawingWidth, terrain::kDrawingHeight);
    family.pictures[2] =
        picture(terrain_editor::kFamilyThumbnailWidth, terrain_editor::kFamilyThumbnailHeight);
    editor.terrain_family = std::move(family);
  }
  // Sets the limit that build_chooser_previews reads from the context's input on each call, so a
  // test can change displays between calls.
  void largest_texture_side(float side) {
    ui::with_input(context, [side](ui::InputState& input) { input.frame.max_texture_side = side; });
  }
  [[nodiscard]] const terrain_editor::FamilyThumbnails& thumbnails() const {
    return editor.terrain_family->thumbnails;
  }
};

TEST(BuildChooserPreviews, EveryCardWithASilhouetteAndNoTextureGetsItsThumbnail) {
  PreviewRig rig;
  // A 1 x 1 texture stands for a thumbnail the card already has; its id shows afterwards whether
  // it was replaced.
  ui::TextureHandle kept =
      ui::load_ui_texture(rig.context, "kept", ui::color_image_new({1, 1}, {ui::Color32{}}), {});
  // Card 3 gets a silhouette as well, so only its existing texture can be the reason it is
  // skipped.
  rig.editor.terrain_family->pictures[3] =
      picture(terrain_editor::kFamilyThumbnailWidth, terrain_editor::kFamilyThumbnailHeight);
  rig.editor.terrain_family->thumbnails[3] = kept;
  build_chooser_previews(rig.desktop, rig.context);
  const terrain_editor::FamilyThumbnails& thumbnails = rig.thumbnails();
  ASSERT_TRUE(thumbnails[0].has_value());
  // Having a handle is not enough: the context must also know the texture, which the non-zero
  // metadata shows.
  EXPECT_NE(ui::texture_meta(rig.context, thumbnails[0]->id()), (std::array<std::uint64_t, 2>{0, 0}));
  ASSERT_TRUE(thumbnails[2].has_value());
  EXPECT_FALSE(thumbnails[1].has_value()) << "no silhouette, no thumbnail";
  EXPECT_FALSE(thumbnails[4].has_value());
  ASSERT_TRUE(thumbnails[3].has_value());
  EXPECT_EQ(thumbnails[3]->id(), kept.id()) << "a card's own texture stays";
}

TEST(BuildChooserPreviews, AFamilyOfAnotherFolderOrNoneIsLeftAlone) {
  PreviewRig rig;
  // Only the stamp changes; the silhouettes remain paintable, so empty thumbnails can come only
  // from the folder check.
  rig.editor.terrain_family->folder_stamp = "/games/other";
  build_chooser_previews(rig.desktop, rig.context);
  for (const std::optional<ui::TextureHandle>& thumbnail : rig.thumbnails())
    EXPECT_FALSE(thumbnail.has_value());
  // With no family at all the call must return before dereferencing it, and must not create one.
  rig.editor.terrain_family.reset();
  build_chooser_previews(rig.desktop, rig.context);
  EXPECT_FALSE(rig.editor.terrain_family.has_value());
}

TEST(BuildChooserPreviews, ASilhouetteWiderThanTheDisplayWaitsForOneThatFits) {
  PreviewRig rig;
  // One pixel short for card 0: 1920 <= 1919 fails, and the card is skipped before it is recorded
  // as tried, which lets the later call paint it.
  rig.largest_texture_side(1919.0F);
  build_chooser_previews(rig.desktop, rig.context);
  EXPECT_FALSE(rig.thumbnails()[0].has_value()) << "1920 pixels wide on a display of 1919";
  EXPECT_TRUE(rig.thumbnails()[2].has_value()) << "the 160 x 58 thumbnail fits";
  const ui::TextureId painted = rig.thumbnails()[2]->id();
  // The limit is inclusive, so 1920 <= 1920 now lets card 0 through.
  rig.largest_texture_side(1920.0F);
  build_chooser_previews(rig.desktop, rig.context);
  EXPECT_TRUE(rig.thumbnails()[0].has_value());
  // The second call skips card 2 because its thumbnail is set; painting it again could have given
  // it another id.
  EXPECT_EQ(rig.thumbnails()[2]->id(), painted) << "painted once";
}

}  // namespace
}  // namespace zk::terrain_editor_family
