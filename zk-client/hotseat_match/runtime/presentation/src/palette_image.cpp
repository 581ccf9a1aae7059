// Palette images: building the class-tagged palette of an atlas page, the index planes, and the
// shading of a palette image into the indexed image the texture manager uploads.
#include "zk/presentation/palette_image.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "zk/presentation/palette.h"
#include "zk/ui/index_plane.h"

namespace zk::presentation {

namespace {

// No packed key reaches bit 40, so all ones marks an empty slot of the table.
constexpr std::uint64_t kPiNoKey = ~std::uint64_t{0};
constexpr std::uint16_t kPiUnset = 0xFFFF;
constexpr std::size_t kPiSmallestTable = 64;

// The keys of one palette image in an open-addressing table kept at most half full: it starts
// small, so that the few colours of most artwork stay in the nearest cache, and doubles as keys
// arrive (an image has at most one key per pixel and stops at the entry bound).
class PiKeyTable {
 public:
  PiKeyTable() { resize(kPiSmallestTable); }

  // The value slot of `key`, claimed for it (holding kPiUnset) when the key is new. A slot handed
  // out stays valid until the next call.
  [[nodiscard]] std::uint16_t* find_or_claim(std::uint64_t key) {
    std::size_t at = probe(key);
    if (keys_[at] == kPiNoKey) {
      if (2 * (used_ + 1) > keys_.size()) {
        grow();
        at = probe(key);
      }
      keys_[at] = key;
      ++used_;
    }
    return &values_[at];
  }

 private:
  [[nodiscard]] std::size_t probe(std::uint64_t key) const noexcept {
    std::size_t at = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 32) & mask_;
    while (keys_[at] != key && keys_[at] != kPiNoKey) at = (at + 1) & mask_;
    return at;
  }

  void resize(std::size_t slots) {
    keys_.assign(slots, kPiNoKey);
    values_.assign(slots, kPiUnset);
    mask_ = slots - 1;
  }

  void grow() {
    const std::vector<std::uint64_t> keys = std::move(keys_);
    const std::vector<std::uint16_t> values = std::move(values_);
    resize(2 * keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == kPiNoKey) continue;
      const std::size_t at = probe(keys[i]);
      keys_[at] = keys[i];
      values_[at] = values[i];
    }
  }

  std::vector<std::uint64_t> keys_;
  std::vector<std::uint16_t> values_;
  std::size_t mask_ = 0;
  std::size_t used_ = 0;
};

}  // namespace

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
  // Keys packed into one word and looked up in the open table, with the previous pixel's key
  // remembered: artwork runs of one colour then cost no lookup at all. Entries keep their order of
  // first appearance either way.
  PiKeyTable keys;
  std::vector<std::uint16_t> indices(classes.size());
  auto entries = std::make_shared<std::vector<std::uint8_t>>();
  std::uint64_t last_key = kPiNoKey;
  std::uint16_t last_index = 0;
  std::size_t count = 0;
  for (std::size_t p = 0; p < classes.size(); ++p) {
    const std::uint8_t* px = rgba.data() + 4 * p;
    if (px[3] != 0 && px[3] != 255) {
      return std::unexpected(base::TextError("Palette image requires retained binary source alpha."));
    }
    const std::uint64_t key = std::uint64_t{classes[p]} | std::uint64_t{px[0]} << 8 |
                              std::uint64_t{px[1]} << 16 | std::uint64_t{px[2]} << 24 |
                              std::uint64_t{px[3]} << 32;
    if (key != last_key) {
      std::uint16_t* found = keys.find_or_claim(key);
      if (*found == kPiUnset) {
        if (count == kMaxPaletteImageEntries) {
          return std::unexpected(base::TextError("Palette image exceeds its4096-colour bound."));
        }
        *found = static_cast<std::uint16_t>(count++);
        entries->insert(entries->end(), {classes[p], px[0], px[1], px[2], px[3]});
      }
      last_key = key;
      last_index = *found;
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
