// The earlier game's starting landscapes as the editor's family: the cards, the thumbnails within
// the display's limit, and the bounds on labels and previews that refuse the whole family.

#include "zk/terrain_editor/starting_family.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zk/chooser/chooser_import.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"

namespace zk::terrain_editor {
namespace {

using Landscapes = std::array<chooser::StartChoice, kFamilyCards>;

// The picture has four bytes per pixel, each 7. Its byte count agrees with its dimensions even at
// width 0, where 0 * 58 * 4 gives an empty buffer, so the width-0 case below is refused for its
// width and not for a wrong length.
terrain::ResourceImage preview(std::uint32_t width, std::uint32_t height) {
  return terrain::ResourceImage{std::vector<std::uint8_t>(std::size_t{width} * height * 4, 7), width, height};
}

// Five landscapes: even ones carry their whole drawing, odd ones a silhouette; all with a small
// preview.
Landscapes landscapes() {
  // The tests change single entries of this set, and each call builds a new one, so a change made
  // in one case never reaches the next.
  Landscapes made;
  for (std::size_t k = 0; k < made.size(); ++k) {
    chooser::StartChoice& choice = made[k];
    const bool whole = k % 2 == 0;
    choice.complete_drawing = whole ? 1 : 0;
    // The flag and the plane must agree: a whole drawing is 1920 x 696, while the silhouette is
    // 160 x 58. At one bit per pixel, 160 pixels take 20 bytes, hence 20 * 58 bytes for the
    // silhouette.
    choice.image = std::make_shared<const terrain::OneBitPlane>(
        whole ? terrain::OneBitPlane{std::vector<std::uint8_t>(terrain::kDrawingBytes, 1), 1920, 696}
              : terrain::OneBitPlane{std::vector<std::uint8_t>(20 * 58, 1), 160, 58});
    choice.theme_directory = "Data/Level/Gulf";
    choice.water_directory = "Data/Water/Blue";
    choice.preview.image = preview(160, 58);
    choice.name = std::make_shared<const std::string>("Land " + std::to_string(k));
    // Seeds run from 100 to 104, so a card that took its request from the wrong landscape shows up
    // in the comparison.
    choice.shape_seed = 100 + static_cast<std::uint32_t>(k);
    choice.decoration_seed = 7;
    choice.roughness_short = 20;
    choice.roughness_long = 30;
    choice.object_amount = 40;
    // Landscape 1 is the only cavern, which gives the cards one odd case to carry through to
    // request, border and preference.
    choice.cavern = k == 1 ? 1 : 0;
  }
  return made;
}

std::expected<TerrainFamily, std::string> build(const Landscapes& made,
                                                const ui::UiContext* context = nullptr) {
  // The rest of the digest stays zero; the 9 in front is the mark by which a test recognises that
  // the digest was passed on.
  std::array<std::uint8_t, 32> digest{};
  digest[0] = 9;
  // The array is copied into shared ownership, but the image pointers inside it still point to the
  // caller's planes. The picture check in the first test relies on that when it compares pointers.
  return build_starting_choice_family(context, "/games/data", digest,
                                      std::make_shared<const Landscapes>(made));
}

TEST(StartingChoiceFamily, FiveCardsWithTheirPicturesLabelsAndThumbnails) {
  // Declared before the family, the context is destroyed after it and so outlives the thumbnails
  // made with it.
  const ui::UiContext context;
  const Landscapes made = landscapes();
  const std::expected<TerrainFamily, std::string> family = build(made, &context);
  ASSERT_TRUE(family.has_value()) << family.error();
  EXPECT_EQ(family->folder_stamp, "/games/data");
  EXPECT_EQ(family->digest[0], 9);
  ASSERT_NE(family->starting_landscapes, nullptr);
  for (std::size_t k = 0; k < kFamilyCards; ++k) {
    SCOPED_TRACE(k);
    const TerrainFamilyCard& card = family->cards[k];
    EXPECT_EQ(*card.label, "Land " + std::to_string(k));
    EXPECT_EQ(card.request.theme, "Data/Level/Gulf");
    // Card 3, for example, must carry seed 103.
    EXPECT_EQ(card.request.shape_seed, 100 + k);
    EXPECT_EQ(card.request.object_amount, 40);
    EXPECT_EQ(card.request.cavern, k == 1 ? 1 : 0);
    // The top border follows the cavern flag: 1 on card 1 and 0 on the other four.
    EXPECT_EQ(card.request.top_border, card.request.cavern);
    // A preference of 2 goes with a cavern and 1 with open terrain.
    EXPECT_EQ(card.preference, k == 1 ? 2 : 1);
    // A silhouette stays the family's picture, but the card is not drawn from it.
    EXPECT_EQ(card.request.drawing_mode, k % 2 == 0 ? 1 : 0);
    // Cards 0, 2 and 4 have a drawing; on 1 and 3 the pointer is null and the drawing mode is 0,
    // so both must change together.
    EXPECT_EQ(card.drawing != nullptr, k % 2 == 0);
    EXPECT_TRUE(card_drawing_consistent(card));
    // This compares pointers: the family shares the landscape's plane, be it a whole drawing or a
    // silhouette, and makes no copy.
    EXPECT_EQ(family->pictures[k], made[k].image);
    EXPECT_TRUE(family->thumbnails[k].has_value());
  }
}

TEST(StartingChoiceFamily, BoundsOnLabelsAndPreviews) {
  struct Case {
    const char* name;
    std::function<void(chooser::StartChoice&)> change;
    // An empty refusal means that the family must be built; otherwise the error must equal this
    // text.
    std::optional<std::string_view> refusal;
  };
  // The cases sit on both sides of each bound: 254 bytes of label pass and 255 do not, a width of
  // 2048 passes and 2049 does not. The last two keep the 160 x 58 dimensions, which need 37120
  // bytes, and supply 37119 and 37121.
  const std::vector<Case> cases = {
      {"label of 254 bytes",
       [](chooser::StartChoice& c) { c.name = std::make_shared<const std::string>(254, 'a'); }, std::nullopt},
      {"label of 255 bytes",
       [](chooser::StartChoice& c) { c.name = std::make_shared<const std::string>(255, 'a'); },
       kOriginalLabelTooLongText},
      {"2048 x 1024 preview", [](chooser::StartChoice& c) { c.preview.image = preview(2048, 1024); },
       std::nullopt},
      {"2049 x 1024 preview", [](chooser::StartChoice& c) { c.preview.image = preview(2049, 1024); },
       kOriginalPreviewDimensionsText},
      {"preview of width 0", [](chooser::StartChoice& c) { c.preview.image = preview(0, 58); },
       kOriginalPreviewDimensionsText},
      {"one byte short", [](chooser::StartChoice& c) { c.preview.image->rgba.pop_back(); },
       kOriginalPreviewDimensionsText},
      {"one byte over", [](chooser::StartChoice& c) { c.preview.image->rgba.push_back(0); },
       kOriginalPreviewDimensionsText},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Landscapes made = landscapes();
    // Only landscape 3 is changed, so a refusal shows that one bad entry among five is enough to
    // lose the whole family.
    test.change(made[3]);
    // No context is passed, so these bounds hold whatever the display's texture limit is.
    const std::expected<TerrainFamily, std::string> family = build(made);
    if (test.refusal) {
      ASSERT_FALSE(family.has_value());
      EXPECT_EQ(family.error(), *test.refusal);
    } else {
      EXPECT_TRUE(family.has_value()) << family.error();
    }
  }
}

TEST(StartingChoiceFamily, APreviewBeyondTheDisplayOrNoneLeavesOnlyItsThumbnailOut) {
  const ui::UiContext context;
  // The limit has to be set before the family is built, because the thumbnails are made during the
  // build.
  ui::with_input(context, [](ui::InputState& input) { input.frame.max_texture_side = 1024.0F; });
  Landscapes made = landscapes();
  // A width of 2048 is within the family's own bound but twice this display's limit, so the family
  // stands and just this thumbnail is left out.
  made[2].preview.image = preview(2048, 512);
  // A missing preview is not an error either, unlike one whose dimensions or byte count are wrong.
  made[4].preview.image.reset();
  const std::expected<TerrainFamily, std::string> family = build(made, &context);
  ASSERT_TRUE(family.has_value()) << family.error();
  EXPECT_FALSE(family->thumbnails[2].has_value());
  EXPECT_FALSE(family->thumbnails[4].has_value());
  EXPECT_TRUE(family->thumbnails[0].has_value());
  // Both cards without a thumbnail keep their labels.
  EXPECT_EQ(*family->cards[2].label, "Land 2");
  EXPECT_EQ(*family->cards[4].label, "Land 4");
}

}  // namespace
}  // namespace zk::terrain_editor
