// Outline font faces: a parsed TrueType/OpenType face together with the bytes it was parsed from,
// read from an installed font file or from bytes in memory. The font parser stays behind this
// interface; every measure is in the face's unscaled font units.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace zk::ui {

// A font file is read whole, and never more than this.
inline constexpr std::uint64_t kMaxFontFileBytes = 16'777'216;

struct FaceMetrics {
  float ascent = 0.0F;   // above the baseline, positive
  float descent = 0.0F;  // below the baseline, negative
  float line_gap = 0.0F;
  std::optional<std::uint16_t> units_per_em{};
};

// A glyph's outline bounding box.
struct GlyphBox {
  float x_min = 0.0F;
  float y_min = 0.0F;
  float x_max = 0.0F;
  float y_max = 0.0F;
};

// A glyph outline as closed contours of line, quadratic and cubic segments, y pointing up.
struct OutlinePoint {
  float x = 0.0F;
  float y = 0.0F;
};
enum class OutlineVerb : std::uint8_t { Move = 0, Line = 1, Quad = 2, Cubic = 3 };
struct OutlineCommand {
  OutlineVerb verb = OutlineVerb::Move;
  OutlinePoint p1{};  // Move and Line: the point; Quad: the control point; Cubic: first control
  OutlinePoint p2{};  // Quad: the end point; Cubic: second control
  OutlinePoint p3{};  // Cubic: the end point
};

// Shared by reference count and safe to use from several threads: the parser's face is not, so a
// query that goes to it takes the face's own lock. Glyph ids of Latin-1 characters, advances, boxes
// and kerning pairs are cached after their first query and read from the cache without the lock.
class OutlineFace {
 public:
  struct Impl;
  explicit OutlineFace(std::unique_ptr<Impl> impl);
  OutlineFace(const OutlineFace&) = delete;
  OutlineFace& operator=(const OutlineFace&) = delete;
  ~OutlineFace();

  [[nodiscard]] const FaceMetrics& metrics() const;
  [[nodiscard]] std::size_t glyph_count() const;
  // 0 when the face does not map the character.
  [[nodiscard]] std::uint32_t glyph_id(char32_t character) const;
  [[nodiscard]] float advance(std::uint32_t glyph) const;
  [[nodiscard]] float kerning(std::uint32_t left, std::uint32_t right) const;
  // None for a glyph without an outline (a space) or an id outside the face.
  [[nodiscard]] std::optional<GlyphBox> glyph_box(std::uint32_t glyph) const;
  [[nodiscard]] std::vector<OutlineCommand> glyph_outline(std::uint32_t glyph) const;
  [[nodiscard]] std::span<const std::uint8_t> bytes() const;

 private:
  std::unique_ptr<Impl> impl_;
};

// Face 0 of the bytes, or none when the parser rejects them or the face cannot be measured (no
// scalable outlines, or an ascent not above the descent).
[[nodiscard]] std::shared_ptr<const OutlineFace> outline_face_from_bytes(std::vector<std::uint8_t> bytes);

// A regular file of at most kMaxFontFileBytes, parsed as above; a symbolic link, a folder, a longer
// file or a failed read give none. Never reports an error.
[[nodiscard]] std::shared_ptr<const OutlineFace> read_font_file(const std::filesystem::path& path);

}  // namespace zk::ui
