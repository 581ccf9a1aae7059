// Terrain theme archives on arbitrary bytes. The first byte picks the part under test: the object
// index, one object's settings, one picture decoded into a fresh palette, or a whole archive. Every
// input either loads into a theme that passes the theme check or is refused with a sentence.
#include <string_view>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/formats/palette_registry.h"
#include "zk/terrain/theme_archive.h"
#include "zk/testkit/theme_builder.h"

namespace {

enum Mode : std::uint8_t { kIndex = 0, kSettings = 1, kPicture = 2, kArchive = 3, kModeCount = 4 };

std::vector<std::uint8_t> with_mode(Mode mode, std::vector<std::uint8_t> body) {
  body.insert(body.begin(), mode);
  return body;
}

std::vector<std::uint8_t> text(std::string_view value) {
  return {value.begin(), value.end()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zk::terrain;
  if (size == 0) return 0;
  const std::span<const std::uint8_t> body(data + 1, size - 1);
  switch (data[0] % kModeCount) {
    case kIndex: {
      const auto names = parse_theme_index(body);
      if (!names) {
        require(!names.error().message().empty());
        break;
      }
      require(names->size() <= kMaxThemeObjectNames);
      for (const auto& name : *names) require(!name.empty() && name.size() <= kMaxThemeObjectNameBytes);
      break;
    }
    case kSettings: {
      const auto settings = parse_object_settings(body);
      if (!settings) {
        require(!settings.error().message().empty());
        break;
      }
      require(settings->weight >= 0 && settings->direction >= 0 && settings->direction <= 3);
      break;
    }
    case kPicture: {
      auto registry = zk::formats::new_terrain_palette_registry();
      require(registry.has_value());
      std::uint64_t total = 0;
      const auto picture = decode_theme_picture(body, *registry, total);
      if (!picture) {
        require(!picture.error().message().empty());
        break;
      }
      require(picture->pixels.size() == std::size_t{picture->width} * picture->height);
      require(total == picture->pixels.size());
      for (const std::uint8_t pixel : picture->pixels) require(pixel == 0 || registry->slot(pixel).used != 0);
      break;
    }
    default: {
      const auto theme = load_theme_archive_bytes(body);
      if (!theme) {
        require(!theme.error().message().empty());
        break;
      }
      require(check_terrain_theme(*theme).has_value());
      require(theme->objects.size() % 2 == 0);
      for (std::size_t i = 0; i + 1 < theme->objects.size(); i += 2) {
        const ThemeObject& plain = theme->objects[i];
        const ThemeObject& mirror = theme->objects[i + 1];
        require(plain.width == mirror.width && plain.height == mirror.height);
        // The mirror shows every row of the plain picture read right to left.
        const std::size_t width = plain.width;
        require(mirror.pixels.size() == plain.pixels.size());
        for (std::size_t at = 0; at < mirror.pixels.size(); ++at) {
          const std::size_t row = at - at % width;
          require(mirror.pixels[at] == plain.pixels[row + width - 1 - at % width]);
        }
      }
      break;
    }
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  using namespace zk::testkit;
  std::vector<std::vector<std::uint8_t>> seeds;
  seeds.push_back(with_mode(kIndex, text("tree\r\nrock\r\n!\r\n")));
  seeds.push_back(with_mode(kIndex, text("a b c")));
  seeds.push_back(with_mode(kIndex, text("!")));
  seeds.push_back(with_mode(kSettings, text("10 0 0 1 1 3")));
  seeds.push_back(with_mode(kSettings, text("+5\t-0 1 1 0 2 tail")));
  seeds.push_back(with_mode(kSettings, text("-2147483648 0 0 0 0 0")));
  seeds.push_back(with_mode(kPicture, solid_theme_picture(8, 4)));
  const ThemeBuilder fixture = fixture_theme();
  if (const auto* rock = fixture.find("rock.img")) seeds.push_back(with_mode(kPicture, *rock));
  // Small whole archives: the fixture's pictures are large for a fuzzer, so the archive seeds use
  // a smaller texture-free variant as well as one complete theme with tiny objects.
  seeds.push_back(with_mode(kArchive, fixture.build()));
  ThemeBuilder small = fixture;
  small.set("soil.img", solid_theme_picture(2, 2))
      .set("grass.img", solid_theme_picture(130, 1))
      .set("bridge-l.img", solid_theme_picture(1, 1))
      .set("bridge.img", solid_theme_picture(1, 1))
      .set("bridge-r.img", solid_theme_picture(1, 1))
      .set_object_image("tree", solid_theme_picture(3, 2))
      .set_object_image("rock", solid_theme_picture(2, 3));
  seeds.push_back(with_mode(kArchive, small.build()));
  small.remove("text.img");
  seeds.push_back(with_mode(kArchive, small.build()));
  return seeds;
}
