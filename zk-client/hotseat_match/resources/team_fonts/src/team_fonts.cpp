// Loading the team fonts from the sprite archive.
#include "zk/team_fonts/team_fonts.h"

#include <fmt/format.h>

#include <utility>

#include "zk/base/crash.h"
#include "zk/formats/dir_archive.h"
#include "zk/formats/owned_dir_archive.h"

namespace zk::team_fonts {
namespace {

using base::TextError;

// A registry starts with 255 free slots. The range is a constant, so a refusal here would be a
// programming error and is checked, not returned.
formats::PaletteRegistry new_team_font_registry() {
  auto registry = formats::palette_registry_with_range(1, 255);
  ZK_CHECK(registry.has_value(), "team font palette range 1 to 255 is valid");
  return *std::move(registry);
}

// The lambda lets the three kinds of failure (missing, too large, refused by the parser) leave
// through one place, where the file name is put in front of the reason.
std::expected<formats::LoadedFontStyle, TextError> load_one(const formats::DirArchive& archive,
                                                            std::string_view file,
                                                            formats::PaletteRegistry& palette) {
  // Names in the archive are compared without regard to ASCII case.
  const formats::DirEntry* entry = formats::find_dir_entry(archive, file);
  auto built = [&]() -> std::expected<formats::LoadedFontStyle, TextError> {
    if (entry == nullptr)
      return std::unexpected(TextError(fmt::format("The sprite archive is missing {}.", file)));
    // Exactly 4194304 bytes still pass; one more is refused before the parser or the palette sees
    // the font.
    if (entry->payload.size() > kMaxTeamFontBytes)
      return std::unexpected(TextError("Font style exceeds four MiB."));
    return formats::team_font_style(entry->payload, palette);
  }();
  if (built) return built;
  return std::unexpected(TextError(
      fmt::format("Original team font palette {} is unavailable: {}", file, built.error().message())));
}

}  // namespace

TeamFonts load_team_fonts(const formats::DirArchive& archive) {
  formats::PaletteRegistry palette = new_team_font_registry();
  // The palette is captured by reference, so the seven calls share it. A font that fails to load
  // leaves its slots to the next: without the red font, blue gets 255 and 254.
  auto entry = [&](std::size_t i) { return load_one(archive, kTeamFontFiles[i], palette); };
  // In entry order: each font's colours take the slots after those of the fonts before it.
  auto e0 = entry(0);
  auto e1 = entry(1);
  auto e2 = entry(2);
  auto e3 = entry(3);
  auto e4 = entry(4);
  auto e5 = entry(5);
  auto e6 = entry(6);
  // The palette goes into the result only now, when the last font has registered its colours.
  return TeamFonts{{std::move(e0), std::move(e1), std::move(e2), std::move(e3), std::move(e4), std::move(e5),
                    std::move(e6)},
                   palette};
}

TeamFonts load_team_fonts(const formats::OwnedDirArchive& archive) {
  const formats::DirArchive view = formats::view_owned_dir_archive(archive);
  return load_team_fonts(view);
}

}  // namespace zk::team_fonts
