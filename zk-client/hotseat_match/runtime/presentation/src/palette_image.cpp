// Palette images: building the class-tagged palette of an atlas page, the index planes, and the
// shading of a palette image into the indexed image the texture manager uploads.
#include "zk/presentation/palette_image.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "zk/presentation/palette.h"
#include "zk/ui/index_plane.h"

namespace zk::presentation {

PaletteImage share_indexed_palette_image(std::shared_ptr<const ui::IndexPlane> plane,
                                         std::vector<std::uint8_t> entries) {
  return PaletteImage{std::move(plane),
                      std::make_shared<const std::vector<std::uint8_t>>(std::move(entries))};
}

std::expected<PaletteImage, base::TextError> build_atlas_palette_image(base::Bytes rgba, base::Bytes classes,
                                                                       std::uint64_t width,
                                                                       std::uint64_t height) {
  if (rgba.size() > kMaxPaletteImageRgbaBytes || rgba.size() != 4 * classes.size()) {
    return std::unexpected(base::TextError("Palette image exceeds its checked pixel extent."));
  }
  // Keys packed into one word and looked up by hash, with the previous pixel's key remembered:
  // artwork runs of one colour then cost no lookup at all. Entries keep their order of first
  // appearance either way.
  std::unordered_map<std::uint64_t, std::uint16_t> keys;
  std::vector<std::uint16_t> indices(classes.size());
  auto entries = std::make_shared<std::vector<std::uint8_t>>();
  std::uint64_t last_key = ~std::uint64_t{0};
  std::uint16_t last_index = 0;
  for (std::size_t p = 0; p < classes.size(); ++p) {
    const base::Bytes px = rgba.subspan(4 * p, 4);
    if (px[3] != 0 && px[3] != 255) {
      return std::unexpected(base::TextError("Palette image requires retained binary source alpha."));
    }
    const std::uint64_t key = std::uint64_t{classes[p]} | std::uint64_t{px[0]} << 8 |
                              std::uint64_t{px[1]} << 16 | std::uint64_t{px[2]} << 24 |
                              std::uint64_t{px[3]} << 32;
    if (key != last_key) {
      auto found = keys.find(key);
      if (found == keys.end()) {
        if (keys.size() == kMaxPaletteImageEntries) {
          return std::unexpected(base::TextError("Palette image exceeds its4096-colour bound."));
        }
        found = keys.emplace(key, static_cast<std::uint16_t>(keys.size())).first;
        entries->insert(entries->end(), {classes[p], px[0], px[1], px[2], px[3]});
      }
      last_key = key;
      last_index = found->second;
    }
    indices[p] = last_index;
  }
  auto plane = ui::index_plane_from_u16({width, height}, indices);
  if (!plane) return std::unexpected(plane.error());
  return PaletteImage{*std::move(plane), std::move(entries)};
}

std::expected<std::shared_ptr<const ui::IndexedImage>, base::TextError> shade_palette_image(
    const PaletteImage& image, std::int64_t darken, std::int64_t brighten) {
  const std::vector<std::uint32_t> colours = shade_palette_entries(*image.entries, darken, brighten);
  if (colours.empty() || image.plane->largest_index >= colours.size()) {
    return std::unexpected(base::TextError("Indexed image palette does not cover its checked indices."));
  }
  std::vector<ui::Color32> palette;
  palette.reserve(colours.size());
  for (std::uint32_t colour : colours) palette.push_back(ui::Color32{colour});
  return ui::indexed_image_new(image.plane, std::move(palette));
}

}  // namespace zk::presentation
