// Text layout: paragraphs of a `LayoutJob` broken into rows of positioned glyphs, the per-thread
// cache of galleys keyed by the job's identity bytes, the job's horizontal alignment, the ink extent
// of rows and galley, and the character under a point. `FontTextLayout` is the core's `TextLayout`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/ui/geometry.h"
#include "zk/ui/text.h"

namespace zk::ui {

inline constexpr std::size_t kMaxKeyedTextBytes = 65'536;
inline constexpr std::size_t kMaxKeyedSections = 4'096;
inline constexpr std::size_t kMaxIdentityKeyBytes = 1'048'576;
inline constexpr std::size_t kGalleyCacheMaxEntries = 4'096;
inline constexpr std::size_t kGalleyCacheByteBudget = 8'388'608;

// One paragraph of a layout: its byte range, indents, spacing, tab stops and line alignment.
struct LayoutParagraph {
  std::vector<float> tab_stops{};
  std::size_t byte_start = 0;
  std::size_t byte_end = 0;
  float indent_start = 0.0F;
  float indent_end = 0.0F;
  float first_line_indent = 0.0F;
  float space_before = 0.0F;
  float space_after = 0.0F;
  float tab_interval = 0.0F;
  Align align = Align::Min;
};

// Places the glyphs of the job's paragraphs (which tile the text on character boundaries) into rows,
// fills the caret positions, the rectangle and the ink. The job's own alignment is not applied.
[[nodiscard]] Galley layout_paragraphs(LayoutJob job, std::span<const LayoutParagraph> paragraphs);

// Writes the job's identity bytes after the domain into `out`; false (and `out` empty) when the job
// is too large to key.
[[nodiscard]] bool layout_identity_key(std::string_view domain, const LayoutJob& job, std::string& out);

void update_galley_ink(Galley& galley);

[[nodiscard]] std::shared_ptr<const Galley> layout_job_galley(LayoutJob job);
[[nodiscard]] std::shared_ptr<const Galley> layout_no_wrap(std::string text, const FontId& font,
                                                           Color32 color);
[[nodiscard]] std::shared_ptr<const Galley> layout_wrapped(std::string text, const FontId& font,
                                                           Color32 color, float wrap_width);

[[nodiscard]] std::size_t galley_cursor_at(const Galley& galley, Vec2 point);

// The calling thread's galley cache.
[[nodiscard]] std::shared_ptr<const Galley> galley_cache_lookup(std::string_view key);
void galley_cache_insert(std::shared_ptr<const std::string> key, std::shared_ptr<const Galley> galley);
struct GalleyCacheStats {
  std::size_t entries = 0;
  std::size_t bytes = 0;
};
[[nodiscard]] GalleyCacheStats galley_cache_stats();
// The estimated memory of a galley, as the cache accounts it.
[[nodiscard]] std::size_t galley_size_estimate(const Galley& galley);

// The core's text layout, through the fonts and the galley cache.
class FontTextLayout final : public TextLayout {
 public:
  [[nodiscard]] std::shared_ptr<const Galley> layout_no_wrap(std::string text, const FontId& font,
                                                             Color32 color) override;
};

}  // namespace zk::ui
