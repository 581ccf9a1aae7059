// Palette fonts on arbitrary bytes: a built style stays within its bounds and matches the file, the
// colour usage counts every visible pixel, a refused font leaves the registry as it was, and the
// team font loader keeps a sentence for a font it cannot use.
#include <cstdlib>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/formats/dir_archive.h"
#include "zk/formats/palette_font.h"
#include "zk/formats/palette_registry.h"
#include "zk/team_fonts/team_fonts.h"
#include "zk/testkit/dir_writer.h"
#include "zk/testkit/font_writer.h"

namespace {

using namespace zk::formats;

// Runs one font against a registry the caller owns. An accepted font may add its colours to that
// registry, so the caller hands in a fresh one for each run.
void check_style(zk::base::Bytes input, PaletteRegistry& registry) {
  // Taken before the load, because the refusal branch compares against it to show that no colour
  // of a half-read font stayed behind.
  const std::size_t registered = registry.order().size();
  const auto loaded = team_font_style(input, registry);
  if (!loaded) {
    require(!loaded.error().message().empty());
    require(registry.order().size() == registered);
    return;
  }
  const FontStyle& style = *loaded->style;
  require(input.size() <= kMaxFontFileBytes);
  require(style.source_palette.size() <= kMaxFontPaletteEntries);
  require(style.glyphs.size() <= kMaxFontGlyphs);
  std::uint64_t pixels = 0;
  std::uint64_t visible = 0;
  for (const FontGlyph& glyph : style.glyphs) {
    // Checked ahead of the size test, so that the differences below cannot be negative when cast
    // to an unsigned size. Equal edges are allowed: a glyph from 3 to 3 across and 3 to 8 down has
    // 0 x 5 = 0 pixels.
    require(glyph.left <= glyph.right && glyph.top <= glyph.bottom);
    require(glyph.pixels.size() == static_cast<std::size_t>(glyph.right - glyph.left) *
                                       static_cast<std::size_t>(glyph.bottom - glyph.top));
    pixels += glyph.pixels.size();
    for (const std::uint8_t p : glyph.pixels) {
      // The bound is inclusive because 0 is the invisible pixel and stands apart from the colours:
      // with three palette colours the values 0 to 3 pass.
      require(p <= style.source_palette.size());
      visible += p != 0;
    }
  }
  require(pixels <= kMaxFontGlyphPixels);
  std::uint64_t used = 0;
  for (const FontColourUse& use : loaded->colour_use) {
    // A colour that no pixel uses must be left out of the list, not listed with a zero count.
    require(use.pixels > 0);
    used += use.pixels;
  }
  require(used == visible);
  for (const FontColour& colour : style.source_palette)
    require(find_registered_colour(registry, colour_key(colour.red, colour.green, colour.blue)).has_value());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const zk::base::Bytes input(data, size);
  auto full = palette_registry_with_range(1, 255);
  require(full.has_value());
  check_style(input, *full);
  // A second registry, so colours added by the first run take no room here. Its range of 1 to 3 is
  // far narrower, which lets a font the full range accepts run short of places.
  auto small = palette_registry_with_range(1, 3);
  require(small.has_value());
  check_style(input, *small);

  // The same bytes as the blue team's font file of an archive.
  zk::testkit::DirWriter writer;
  // Only the file at index 1 is in the archive, so the entries at 0 and from 2 upwards must hold
  // no font, whatever the input is.
  writer.add(zk::team_fonts::kTeamFontFiles[1], input);
  const auto bytes = writer.bytes();
  const auto archive = parse_dir_archive(bytes);
  if (archive) {
    const auto fonts = zk::team_fonts::load_team_fonts(*archive);
    require(!fonts.entries[0].has_value());
    for (std::size_t i = 2; i < fonts.entries.size(); ++i) require(!fonts.entries[i].has_value());
    // Entry 1 may go either way; when it fails, its message must begin with the palette sentence.
    if (!fonts.entries[1])
      require(fonts.entries[1].error().message().starts_with("Original team font palette "));
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  using namespace zk::testkit;
  std::vector<std::vector<std::uint8_t>> seeds;
  seeds.push_back(write_font(sample_font_spec({})));
  seeds.push_back(write_font(sample_font_spec({255, 0, 0, 0, 255, 0, 0, 0, 255})));
  FontSpec wide = sample_font_spec({1, 2, 3, 4, 5, 6});
  wide.name = std::string(31, 'w');
  // A glyph of no width with an empty pixel list, followed by one of 4 x 3 = 12 pixels, of which
  // four are 0 and eight count as visible.
  wide.glyphs.push_back(FontGlyphSpec{3, 3, 3, 8, {}});
  wide.glyphs.push_back(FontGlyphSpec{0, 0, 4, 3, {1, 2, 0, 1, 2, 2, 1, 0, 0, 0, 1, 2}});
  wide.trailing = {9, 9};
  seeds.push_back(write_font(wide));
  FontSpec reversed = sample_font_spec({1, 1, 1});
  // The left edge 5 lies beyond the right edge 1, the reversed order that check_style rules out
  // for any accepted glyph.
  reversed.glyphs = {FontGlyphSpec{5, 0, 1, 1, {}}};
  seeds.push_back(write_font(reversed));
  auto cut = write_font(sample_font_spec({7, 7, 7}));
  cut.resize(cut.size() - 3);
  seeds.push_back(cut);
  return seeds;
}
