// Builds terrain theme archives ("Level.dir") for tests, fuzz seeds and benchmarks: a small but
// complete fixture theme that the theme loader accepts, and knobs that replace, break or remove any
// of its parts. The archive is made in memory or written into a temporary game-data folder.
//
// `fixture_theme()` is deterministic (the same bytes on every run and computer). It holds, in this
// entry order:
//   text.img      256 × 256, 8-bit, palette of 4 earth colours; pixel (x, y) = 1 + ((x / 8 + y / 8) % 4)
//   soil.img      32 × 32, 8-bit, palette of 2 colours (the first two earth colours); a checkerboard
//                 of 4 × 4 squares of values 1 and 2
//   grass.img     160 × 16, 8-bit, palette of 3 greens; column c holds non-zero pixels in rows
//                 0 ..= c % 8 (value 1 + c % 3) and is 0 below; column 128 row 0 is value 2
//   bridge-l.img, bridge.img, bridge-r.img
//                 16 × 8 each, 8-bit, palette of 2 greys; rows 0-1 value 1, rows 2-7 value 2 (bridge-l
//                 and bridge-r leave columns 0-3 and 12-15 of rows 4-7 clear, respectively)
//   index.txt     "tree\r\nrock\r\n!\r\n"
//   tree.inf      "10 0 0 1 1 3"   (weight 10, behind, terrain plane, reserves cells, rests downward)
//   tree.img      24 × 32, 8-bit, palette of 2 colours (bark, leaf); a trunk in columns 10-13 of rows
//                 16-31 (value 1) under a crown filling rows 0-15 except the corners (value 2)
//   rock.inf      "5 1 1 0 0 0"    (weight 5, in front, second plane, rests to the left)
//   rock.img      16 × 12, 8-bit, palette of 1 grey; a block with its top-right 4 × 4 corner clear
// The pictures share some colours, so the loaded theme palette holds 10 distinct colours; the
// loaded theme has four objects: tree, mirrored tree, rock, mirrored rock (direction 1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zk::testkit {

class GameFolder;

// Where `write_theme_folder` puts the fixture theme by default.
inline constexpr std::string_view kFixtureThemeFolder = "Data/Level/Fixture";

class ThemeBuilder {
 public:
  struct Entry {
    std::string name;
    std::vector<std::uint8_t> bytes;
  };

  // An empty archive (no entries); see `fixture_theme()` for a complete one.
  ThemeBuilder() = default;

  // Replaces the bytes of entry `name`, or appends it when absent.
  ThemeBuilder& set(std::string_view name, std::vector<std::uint8_t> bytes);
  ThemeBuilder& set(std::string_view name, std::string_view text);
  // Removes entry `name` (compared exactly); nothing when absent.
  ThemeBuilder& remove(std::string_view name);

  // Knobs for the parts of a theme.
  ThemeBuilder& set_index(std::string_view text) { return set("index.txt", text); }
  ThemeBuilder& set_settings(std::string_view object, std::string_view text);
  ThemeBuilder& set_object_image(std::string_view object, std::vector<std::uint8_t> img);
  // Adds an object: its settings and picture entries, and its name to index.txt before the "!".
  ThemeBuilder& add_object(std::string_view object, std::string_view settings, std::vector<std::uint8_t> img);

  [[nodiscard]] const std::vector<Entry>& entries() const noexcept { return entries_; }
  [[nodiscard]] const std::vector<std::uint8_t>* find(std::string_view name) const noexcept;

  // The DIR archive holding the entries in order.
  [[nodiscard]] std::vector<std::uint8_t> build() const;
  // Writes the archive as "{folder}/Level.dir" into `game`.
  void write_theme_folder(GameFolder& game, std::string_view folder = kFixtureThemeFolder) const;

 private:
  std::vector<Entry> entries_;
  // The position of each entry by name, so that a builder of thousands of entries fills quickly.
  std::map<std::string, std::size_t, std::less<>> positions_;
};

// The complete fixture theme described above.
[[nodiscard]] ThemeBuilder fixture_theme();
// Its archive bytes.
[[nodiscard]] std::vector<std::uint8_t> fixture_theme_archive();

// An 8-bit IMG record with a palette: `palette` holds RGB triples, `pixels` width × height values.
[[nodiscard]] std::vector<std::uint8_t> theme_picture(std::uint16_t width, std::uint16_t height,
                                                      std::span<const std::uint8_t> palette,
                                                      std::span<const std::uint8_t> pixels);
// A filled width × height 8-bit picture of value 1 with a one-colour palette of `grey`.
[[nodiscard]] std::vector<std::uint8_t> solid_theme_picture(std::uint16_t width, std::uint16_t height,
                                                            std::uint8_t grey = 128);

}  // namespace zk::testkit
