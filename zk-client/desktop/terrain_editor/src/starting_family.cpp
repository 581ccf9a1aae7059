// The starting landscapes' family and cards.

#include "zk/terrain_editor/starting_family.h"

#include <string>
#include <utility>

#include "zk/chooser/chooser_import.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/texture.h"

namespace zk::terrain_editor {

// Copies the landscape's settings into a request. The picture and the label are taken over from
// the landscape's own members, so a card without a complete drawing still has its seeds, roughness
// and folders.
TerrainFamilyCard starting_choice_card(const chooser::StartChoice& landscape) {
  TerrainFamilyCard card;
  terrain::TerrainRequest& request = card.request;
  request.theme = landscape.theme_directory;
  request.water = landscape.water_directory;
  request.shape_seed = landscape.shape_seed;
  request.decoration_seed = landscape.decoration_seed;
  // The border follows the cavern value here; the landscape has no separate setting that is read
  // for it.
  request.top_border = landscape.cavern;
  request.roughness_short = landscape.roughness_short;
  request.roughness_long = landscape.roughness_long;
  request.cavern = landscape.cavern;
  request.object_amount = landscape.object_amount;
  // Both the mark and the image are needed. This keeps the rule that `card_drawing_consistent`
  // tests: drawing mode 0 goes with no drawing, and mode 1 with a drawing.
  const bool whole = landscape.complete_drawing != 0 && landscape.image != nullptr;
  request.drawing_mode = whole ? 1 : 0;
  if (whole) card.drawing = landscape.image;
  card.label = landscape.name;
  // The earlier game's starting landscapes are open or cavern landscapes as they were made.
  card.preference =
      static_cast<std::uint8_t>(landscape.cavern != 0 ? TerrainFamilyType::Cavern : TerrainFamilyType::Open);
  return card;
}

// One bad label or preview refuses the whole family, and thumbnails loaded for earlier cards go
// away with the local `family`. A null `context` still runs the checks but loads no thumbnails.
std::expected<TerrainFamily, std::string> build_starting_choice_family(
    const ui::UiContext* context, std::optional<std::string> folder_stamp,
    const std::array<std::uint8_t, 32>& digest, StartingLandscapes landscapes) {
  if (landscapes == nullptr) return std::unexpected(std::string(kOriginalPreviewDimensionsText));
  TerrainFamily family;
  for (std::size_t k = 0; k < kFamilyCards; ++k) {
    const chooser::StartChoice& landscape = (*landscapes)[k];
    if (landscape.name != nullptr && landscape.name->size() > kMaxOriginalLabelBytes)
      return std::unexpected(std::string(kOriginalLabelTooLongText));
    const std::optional<terrain::ResourceImage>& preview = landscape.preview.image;
    if (!preview) continue;
    // The sides are widened to 64 bits before they are multiplied. With each side at most 0xFFFF,
    // neither the pixel count nor four times that count can overflow.
    const std::uint64_t width = preview->width;
    const std::uint64_t height = preview->height;
    if (width == 0 || height == 0 || width > 0xFFFFU || height > 0xFFFFU ||
        width * height > kMaxOriginalPreviewPixels || preview->rgba.size() != 4 * width * height)
      return std::unexpected(std::string(kOriginalPreviewDimensionsText));
    if (context == nullptr) continue;
    const std::optional<float> side =
        ui::with_input(*context, [](ui::InputState& input) { return input.frame.max_texture_side; });
    // A preview larger than the texture limit costs only its thumbnail; the card is still built in
    // the loop below. An unknown limit does not hold the upload back.
    if (side && (static_cast<float>(width) > *side || static_cast<float>(height) > *side)) continue;
    family.thumbnails[k] =
        ui::load_ui_texture(*context, std::string(kStartingTextureName) + std::to_string(k),
                            ui::color_image_from_rgba({width, height}, preview->rgba), {});
  }
  // This second loop also reaches the cards whose thumbnail was skipped. `pictures` receives the
  // image even when the landscape is not marked as a complete drawing, so it can be set where the
  // card's `drawing` is null.
  for (std::size_t k = 0; k < kFamilyCards; ++k) {
    family.cards[k] = starting_choice_card((*landscapes)[k]);
    family.pictures[k] = (*landscapes)[k].image;
  }
  family.folder_stamp = std::move(folder_stamp);
  family.digest = digest;
  // The move comes last because both loops read the landscapes through this pointer.
  family.starting_landscapes = std::move(landscapes);
  return family;
}

}  // namespace zk::terrain_editor
