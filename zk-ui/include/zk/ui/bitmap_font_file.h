// Windows bitmap font files (.fon): an NE executable whose FONT resources hold raster faces in the
// Windows 3.0 format. The reader finds the one resource that is exactly the expected face at its
// expected size, decodes its 224 glyphs into pixel arrays, and the loader registers the face in the
// bitmap face registry once per known face.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "zk/ui/bitmap_font.h"

namespace zk::ui {

// A .fon file is read whole, and never more than this.
inline constexpr std::size_t kMaxBitmapFontFileBytes = 262'144;
inline constexpr std::size_t kMaxNeTypeEntries = 64;
inline constexpr std::size_t kMaxNeResources = 256;
inline constexpr std::uint16_t kNeFontResourceType = 0x8008;

// What one known raster face must be.
struct BitmapFaceSpec {
  std::string_view face_name;  // as stored in the font, including its terminating NUL
  std::string_view file_name;  // in the Windows font folder
  std::uint64_t ascent = 0;
  std::uint64_t pixel_height = 0;
  std::uint64_t max_width = 0;
  std::uint16_t points = 0;
  std::uint16_t internal_leading = 0;
  std::uint16_t weight = 0;
  std::uint16_t avg_width = 0;
  friend bool operator==(const BitmapFaceSpec&, const BitmapFaceSpec&) = default;
};

inline constexpr BitmapFaceSpec kSystemBitmapSpec{
    std::string_view("System\0", 7), "vgasys.fon", 13, 16, 15, 10, 3, 700, 7};
inline constexpr BitmapFaceSpec kMsSansSerifBitmapSpec{
    std::string_view("MS Sans Serif\0", 14), "sserife.fon", 11, 13, 11, 8, 2, 400, 5};

// The face of the file's single FONT resource that matches the face description, with a copy of the
// file as its bytes; none when the file is not a well-formed NE executable, or no resource or more
// than one matches.
[[nodiscard]] std::optional<BitmapFace> parse_bitmap_font_file(std::span<const std::uint8_t> file,
                                                               const BitmapFaceSpec& spec);

// The bytes of a regular file of at most kMaxBitmapFontFileBytes; none for a link, a folder, a
// longer file or a failed read.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> read_bitmap_font_file(
    const std::filesystem::path& path);

// Reads, checks and registers the face in one file; the registry index, or none.
[[nodiscard]] std::optional<std::size_t> load_bitmap_face_file(const std::filesystem::path& path,
                                                               const BitmapFaceSpec& spec);

// The process's face of a known face description from the Windows font folder, loaded once per
// description.
[[nodiscard]] std::optional<std::size_t> load_bitmap_face(const BitmapFaceSpec& spec);

}  // namespace zk::ui
