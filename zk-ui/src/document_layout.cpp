/*
 * Checks a text job and its paragraphs, then returns a galley for them, taken from the galley
 * cache when the same input was laid out before. Validation comes first and reports the first
 * failure as a TextLayoutError value. The checked input is then written byte by byte into a key,
 * which serves for the cache lookup and later as the galley's identity. On a miss the job is moved
 * into the layout, and the result enters the cache after its coordinates have proved finite.
 */
#include "zk/ui/document_layout.h"

#include <bit>
#include <cmath>
#include <string_view>

#include <fmt/format.h>

#include "zk/ui/font_faces.h"

namespace zk::ui {

namespace {

// The explicit length of 22 keeps the final zero byte; a view built from the literal alone would
// stop before it. It ends the domain text inside the key.
constexpr std::string_view kDocumentDomain{"zk-document-layout-v1\0", 22};

using Error = TextLayoutError;
using LayoutKind = TextLayoutError::Kind;

// In UTF-8 a continuation byte has the top bits 10, so an offset pointing at one lies inside a
// character. For the bytes C3 A9, offsets 0 and 2 pass and offset 1 fails. The end of the text
// counts as a boundary, which also covers empty text.
bool on_boundary(std::string_view text, std::size_t offset) {
  return offset == text.size() ||
         (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0U) != 0x80U);
}

// Writes eight bytes, lowest first, whatever the host's byte order: 258 becomes 02 01 and six
// zeros.
void append_u64(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(static_cast<std::uint8_t>(v >> (8 * i))));
}
// The bit pattern is stored, not the value, so 0.0 and -0.0 give different keys although they
// compare equal.
void append_f32(std::string& out, float v) {
  const auto bits = std::bit_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(static_cast<std::uint8_t>(bits >> (8 * i))));
}

// Both the normal and the first line must start left of the right-hand limit. With width 200 and
// indent_end 20 the limit is 180. A first_line_indent of -40 on an indent_start of 30 gives -10,
// which is accepted, since the first line may hang to the left.
bool paragraph_metrics_valid(const LayoutParagraph& p, float width) {
  for (const float v :
       {p.indent_start, p.indent_end, p.first_line_indent, p.space_before, p.space_after, p.tab_interval}) {
    if (!std::isfinite(v)) return false;
  }
  if (p.indent_start < 0.0F || p.indent_end < 0.0F || p.space_before < 0.0F || p.space_after < 0.0F)
    return false;
  if (!(p.tab_interval > 0.0F)) return false;
  // The inputs are finite, but their sum or difference can still overflow, so the results are
  // tested again below.
  const float available = width - p.indent_end;
  const float first = p.indent_start + p.first_line_indent;
  return std::isfinite(available) && std::isfinite(first) && p.indent_start < available && first < available;
}

// Stops must be positive and strictly rising: 40, 80, 80 fails at the third. An empty list is
// valid.
bool tab_stops_valid(const std::vector<float>& stops) {
  if (stops.size() > kMaxTabStops) return false;
  for (std::size_t i = 0; i < stops.size(); ++i) {
    if (!std::isfinite(stops[i]) || !(stops[i] > 0.0F)) return false;
    if (i > 0 && !(stops[i] > stops[i - 1])) return false;
  }
  return true;
}

// Finite input can still overflow while positions are added up, so the finished layout is checked
// as well.
bool geometry_finite(const Galley& g) {
  for (const float v : {g.rect.min.x, g.rect.min.y, g.rect.max.x, g.rect.max.y}) {
    if (!std::isfinite(v)) return false;
  }
  for (const Vec2& c : g.caret_positions) {
    if (!std::isfinite(c.x) || !std::isfinite(c.y)) return false;
  }
  for (const Glyph& glyph : g.glyphs) {
    if (!std::isfinite(glyph.x) || !std::isfinite(glyph.baseline) || !std::isfinite(glyph.advance) ||
        !std::isfinite(glyph.box_height)) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string TextLayoutError::message() const {
  // Indexed by the numeric value of kind, so the order here must follow the enumeration.
  static constexpr std::string_view kNames[] = {"TextLimit",
                                                "ParagraphLimit",
                                                "InvalidWidth",
                                                "InvalidParagraphRange",
                                                "InvalidParagraphMetrics",
                                                "InvalidTabStops",
                                                "InvalidSection",
                                                "IdentityLimit",
                                                "NonfiniteGeometry"};
  const std::string_view name = kNames[static_cast<std::size_t>(kind)];
  switch (kind) {
    case LayoutKind::InvalidParagraphRange:
    case LayoutKind::InvalidParagraphMetrics:
    case LayoutKind::InvalidTabStops:
      return fmt::format("Invalid document layout: {} {{ paragraph: {} }}", name, index);
    case LayoutKind::InvalidSection:
      return fmt::format("Invalid document layout: {} {{ section: {} }}", name, index);
    default:
      return fmt::format("Invalid document layout: {}", name);
  }
}

std::expected<std::shared_ptr<const Galley>, TextLayoutError> layout_document(
    LayoutJob job, std::span<const LayoutParagraph> paragraphs) {
  const std::string_view text = job.text;
  if (text.size() > kMaxKeyedTextBytes) return std::unexpected(Error{LayoutKind::TextLimit});
  if (paragraphs.size() > kMaxDocumentParagraphs) return std::unexpected(Error{LayoutKind::ParagraphLimit});
  const float width = job.wrap.max_width;
  if (!std::isfinite(width) || !(width > 0.0F)) return std::unexpected(Error{LayoutKind::InvalidWidth});
  // The paragraphs must cover the text in order, without gap or overlap. For ten bytes, 0-4, 4-4,
  // 4-10 passes, while 0-4, 5-10 fails at index 1.
  std::size_t previous_end = 0;
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    const LayoutParagraph& p = paragraphs[i];
    if (p.byte_start != previous_end || p.byte_end < p.byte_start || p.byte_end > text.size() ||
        !on_boundary(text, p.byte_start) || !on_boundary(text, p.byte_end)) {
      return std::unexpected(Error{LayoutKind::InvalidParagraphRange, i});
    }
    if (!paragraph_metrics_valid(p, width)) return std::unexpected(Error{LayoutKind::InvalidParagraphMetrics, i});
    if (!tab_stops_valid(p.tab_stops)) return std::unexpected(Error{LayoutKind::InvalidTabStops, i});
    previous_end = p.byte_end;
  }
  // An uncovered tail is reported with the index one past the last paragraph.
  if (previous_end != text.size())
    return std::unexpected(Error{LayoutKind::InvalidParagraphRange, paragraphs.size()});
  if (job.sections.size() > kMaxKeyedSections) return std::unexpected(Error{LayoutKind::IdentityLimit});
  for (std::size_t i = 0; i < job.sections.size(); ++i) {
    const LayoutSection& s = job.sections[i];
    FontId font = s.format.font_id;
    // The row height is measured with a cleaned size: 0.5 counts as 1, and a NaN becomes the
    // default size. The section itself is not changed.
    font.size = std::isfinite(font.size) ? std::max(font.size, 1.0F) : kDefaultTextSize;
    if (s.byte_start > s.byte_end || s.byte_end > text.size() || !on_boundary(text, s.byte_start) ||
        !on_boundary(text, s.byte_end) || !std::isfinite(s.leading_space) ||
        !std::isfinite(font_row_height(font, s.format.italics).height)) {
      return std::unexpected(Error{LayoutKind::InvalidSection, i});
    }
  }

  std::string key;
  if (!layout_identity_key(kDocumentDomain, job, key)) return std::unexpected(Error{LayoutKind::IdentityLimit});
  // Counts are written ahead of the lists, so the bytes of one list cannot be read as part of what
  // follows.
  append_u64(key, paragraphs.size());
  for (const LayoutParagraph& p : paragraphs) {
    append_u64(key, p.byte_start);
    append_u64(key, p.byte_end);
    key.push_back(static_cast<char>(p.align));
    for (const float v :
         {p.indent_start, p.indent_end, p.first_line_indent, p.space_before, p.space_after, p.tab_interval}) {
      append_f32(key, v);
    }
    append_u64(key, p.tab_stops.size());
    for (const float stop : p.tab_stops) append_f32(key, stop);
    if (key.size() > kMaxIdentityKeyBytes) return std::unexpected(Error{LayoutKind::IdentityLimit});
  }
  if (auto hit = galley_cache_lookup(key)) return hit;

  auto identity = std::make_shared<const std::string>(std::move(key));
  // The job is moved from here, so `text`, a view of its characters, must not be used after this
  // line.
  auto galley = std::make_shared<Galley>(layout_paragraphs(std::move(job), paragraphs));
  if (!geometry_finite(*galley)) return std::unexpected(Error{LayoutKind::NonfiniteGeometry});
  // The identity is set while the galley is still mutable; the cache and the callers get it as
  // const.
  galley->identity = identity;
  std::shared_ptr<const Galley> shared = std::move(galley);
  galley_cache_insert(std::move(identity), shared);
  return shared;
}

}  // namespace zk::ui
