// The terrain theme archive builder and the deterministic fixture theme for tests, fuzz seeds and
// benchmarks.
#include "zk/testkit/theme_builder.h"

#include <algorithm>
#include <array>

#include "zk/testkit/dir_writer.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/img_writer.h"

namespace zk::testkit {
namespace {

// Keeps a theme archive in memory as an ordered list of named entries, and draws a small fixed
// theme from arithmetic patterns. The entries_ list holds names and bytes in the order they were
// first set, and positions_ maps a name to its index there; set and remove must keep the two in
// step. build walks the list into a DirWriter, so the order of first setting is the order of
// adding. The picture functions fill a buffer of palette indices and hand it to theme_picture,
// which wraps it as an image.
std::vector<std::uint8_t> text_bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

// Three bytes make a colour. Pixel value 1 names the first triple, and value 0 is kept for clear
// pixels.
constexpr std::array<std::uint8_t, 12> kEarth = {120, 80, 40, 90, 60, 30, 150, 110, 60, 60, 40, 20};
constexpr std::array<std::uint8_t, 9> kGreens = {40, 140, 40, 60, 170, 50, 30, 100, 30};
constexpr std::array<std::uint8_t, 6> kGreys = {128, 128, 128, 96, 96, 96};
// Bark is the second earth colour and leaf the first green, so the tree adds no colour of its own.
constexpr std::array<std::uint8_t, 6> kTreeColours = {90, 60, 30, 40, 140, 40};
constexpr std::array<std::uint8_t, 3> kRockColour = {160, 160, 160};

// Squares of 8 x 8 pixels step through the four earth colours along the diagonals: x = 24, y = 8
// gives 1 + (3 + 1) % 4 = 1, the first colour again.
std::vector<std::uint8_t> texture_picture() {
  std::vector<std::uint8_t> pixels(256 * 256);
  for (std::size_t y = 0; y < 256; ++y) {
    for (std::size_t x = 0; x < 256; ++x)
      pixels[y * 256 + x] = static_cast<std::uint8_t>(1 + (x / 8 + y / 8) % 4);
  }
  return theme_picture(256, 256, kEarth, pixels);
}

// A checkerboard of 4 x 4 squares. The values are just 1 and 2, so the first six palette bytes,
// two colours, are enough.
std::vector<std::uint8_t> soil_picture() {
  std::vector<std::uint8_t> pixels(32 * 32);
  for (std::size_t y = 0; y < 32; ++y) {
    for (std::size_t x = 0; x < 32; ++x)
      pixels[y * 32 + x] = static_cast<std::uint8_t>(1 + (x / 4 + y / 4) % 2);
  }
  return theme_picture(32, 32, std::span(kEarth).first(6), pixels);
}

// Column x is inked from row 0 down to row x % 8, which repeats heights of 1 to 8 pixels; rows 8
// to 15 stay clear.
std::vector<std::uint8_t> grass_picture() {
  constexpr std::size_t kWidth = 160;
  std::vector<std::uint8_t> pixels(kWidth * 16, 0);
  for (std::size_t x = 0; x < kWidth; ++x) {
    for (std::size_t y = 0; y <= x % 8; ++y) pixels[y * kWidth + x] = static_cast<std::uint8_t>(1 + x % 3);
  }
  // Column 128 has one inked pixel, in row 0, since 128 % 8 is 0. The loop gave it 1 + 128 % 3 =
  // 3, and this makes it 2.
  pixels[128] = 2;
  return theme_picture(kWidth, 16, kGreens, pixels);
}

// Both bounds are inclusive and cut into rows 4 to 7 alone. The fixture's middle piece passes 16
// and 16, past the last column 15, so nothing is cleared there.
std::vector<std::uint8_t> bridge_picture(int clear_from, int clear_to) {
  std::vector<std::uint8_t> pixels(16 * 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) {
      std::uint8_t value = y < 2 ? 1 : 2;
      if (y >= 4 && x >= clear_from && x <= clear_to) value = 0;
      pixels[static_cast<std::size_t>(y * 16 + x)] = value;
    }
  }
  return theme_picture(16, 8, kGreys, pixels);
}

std::vector<std::uint8_t> tree_picture() {
  std::vector<std::uint8_t> pixels(24 * 32, 0);
  for (std::size_t y = 0; y < 32; ++y) {
    for (std::size_t x = 0; x < 24; ++x) {
      if (y < 16) {
        // Cuts 3 x 3 squares from the crown's corners: rows 0 to 2 and 13 to 15, in columns 0 to 2
        // and 21 to 23.
        const bool corner = (y < 3 || y > 12) && (x < 3 || x > 20);
        if (!corner) pixels[y * 24 + x] = 2;
      } else if (x >= 10 && x <= 13) {
        pixels[y * 24 + x] = 1;
      }
    }
  }
  return theme_picture(24, 32, kTreeColours, pixels);
}

std::vector<std::uint8_t> rock_picture() {
  std::vector<std::uint8_t> pixels(16 * 12, 1);
  // Clears a 4 x 4 notch in the upper right corner, so the rock is not a full rectangle.
  for (std::size_t y = 0; y < 4; ++y) {
    for (std::size_t x = 12; x < 16; ++x) pixels[y * 16 + x] = 0;
  }
  return theme_picture(16, 12, kRockColour, pixels);
}

}  // namespace

// Setting a name again replaces its bytes and keeps its place in the list; a new name goes to the
// end.
ThemeBuilder& ThemeBuilder::set(std::string_view name, std::vector<std::uint8_t> bytes) {
  if (const auto it = positions_.find(name); it != positions_.end()) {
    entries_[it->second].bytes = std::move(bytes);
  } else {
    // The size is read before the push, when it equals the index the new entry is about to get.
    positions_.emplace(std::string(name), entries_.size());
    entries_.push_back(Entry{std::string(name), std::move(bytes)});
  }
  return *this;
}

ThemeBuilder& ThemeBuilder::set(std::string_view name, std::string_view text) {
  return set(name, text_bytes(text));
}

// An unknown name changes nothing.
ThemeBuilder& ThemeBuilder::remove(std::string_view name) {
  const auto it = positions_.find(name);
  if (it == positions_.end()) return *this;
  // Copied out first, because erasing the map entry makes the iterator unusable.
  const std::size_t removed = it->second;
  positions_.erase(it);
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(removed));
  // Entries behind the gap have moved down by one. With positions 0, 1 and 2, removing 1 turns 2
  // into 1; without this step the map would lead to the wrong entry.
  for (auto& [entry_name, position] : positions_) {
    if (position > removed) --position;
  }
  return *this;
}

ThemeBuilder& ThemeBuilder::set_settings(std::string_view object, std::string_view text) {
  return set(std::string(object) + ".inf", text);
}

ThemeBuilder& ThemeBuilder::set_object_image(std::string_view object, std::vector<std::uint8_t> img) {
  return set(std::string(object) + ".img", std::move(img));
}

ThemeBuilder& ThemeBuilder::add_object(std::string_view object, std::string_view settings,
                                       std::vector<std::uint8_t> img) {
  std::string index;
  // The text is copied, since find returns a pointer into the builder and the index is replaced
  // below. With no index yet, it starts empty.
  if (const auto* current = find("index.txt")) index.assign(current->begin(), current->end());
  // The new line goes before the first "!": adding "bush" to "tree, rock, !" gives "tree, rock,
  // bush, !", a line each. Without a "!" it goes at the end.
  const auto bang = index.find('!');
  const std::string line = std::string(object) + "\r\n";
  if (bang == std::string::npos) {
    index += line;
  } else {
    index.insert(bang, line);
  }
  set_index(index);
  set_settings(object, settings);
  return set_object_image(object, std::move(img));
}

// The pointer leads into entries_, so adding or removing an entry can leave it dangling. Null
// means the name is not set.
const std::vector<std::uint8_t>* ThemeBuilder::find(std::string_view name) const noexcept {
  const auto it = positions_.find(name);
  return it != positions_.end() ? &entries_[it->second].bytes : nullptr;
}

std::vector<std::uint8_t> ThemeBuilder::build() const {
  DirWriter writer;
  for (const auto& entry : entries_) writer.add(entry.name, entry.bytes);
  return writer.bytes();
}

void ThemeBuilder::write_theme_folder(GameFolder& game, std::string_view folder) const {
  game.add_file(std::string(folder) + "/Level.dir", build());
}

ThemeBuilder fixture_theme() {
  ThemeBuilder theme;
  theme.set("text.img", texture_picture());
  theme.set("soil.img", soil_picture());
  theme.set("grass.img", grass_picture());
  theme.set("bridge-l.img", bridge_picture(0, 3));
  theme.set("bridge.img", bridge_picture(16, 16));
  theme.set("bridge-r.img", bridge_picture(12, 15));
  theme.set_index("tree\r\nrock\r\n!\r\n");
  theme.set_settings("tree", "10 0 0 1 1 3");
  theme.set_object_image("tree", tree_picture());
  theme.set_settings("rock", "5 1 1 0 0 0");
  theme.set_object_image("rock", rock_picture());
  return theme;
}

std::vector<std::uint8_t> fixture_theme_archive() {
  return fixture_theme().build();
}

std::vector<std::uint8_t> theme_picture(std::uint16_t width, std::uint16_t height,
                                        std::span<const std::uint8_t> palette,
                                        std::span<const std::uint8_t> pixels) {
  ImgSpec spec;
  spec.eight_bits = true;
  spec.has_palette = true;
  spec.palette.assign(palette.begin(), palette.end());
  spec.width = width;
  spec.height = height;
  spec.pixels.assign(pixels.begin(), pixels.end());
  return write_img(spec);
}

// Every pixel has value 1, the palette's only colour.
std::vector<std::uint8_t> solid_theme_picture(std::uint16_t width, std::uint16_t height, std::uint8_t grey) {
  const std::array<std::uint8_t, 3> colour = {grey, grey, grey};
  // Widened before multiplying: two 16-bit sides would be multiplied as int, which 65535 x 65535
  // overflows.
  const std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height, 1);
  return theme_picture(width, height, colour, pixels);
}

}  // namespace zk::testkit
