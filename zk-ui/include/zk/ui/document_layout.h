// Rich documents laid out with explicit paragraphs (indents, spacing, alignment, tab stops): every
// number and range is checked against fixed limits before any layout work, and the result shares
// the per-thread galley cache under its own key domain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

#include "zk/ui/text.h"
#include "zk/ui/text_layout.h"

namespace zk::ui {

inline constexpr std::size_t kMaxDocumentParagraphs = 2'048;
inline constexpr std::size_t kMaxTabStops = 64;

struct TextLayoutError {
  enum class Kind : std::uint8_t {
    TextLimit,
    ParagraphLimit,
    InvalidWidth,
    InvalidParagraphRange,
    InvalidParagraphMetrics,
    InvalidTabStops,
    InvalidSection,
    IdentityLimit,
    NonfiniteGeometry,
  };
  Kind kind = Kind::TextLimit;
  std::size_t index = 0;  // the paragraph or section, for the kinds that name one

  // "Invalid document layout: " and the variant, e.g. "InvalidTabStops { paragraph: 3 }".
  [[nodiscard]] std::string message() const;
  friend bool operator==(const TextLayoutError&, const TextLayoutError&) = default;
};

[[nodiscard]] std::expected<std::shared_ptr<const Galley>, TextLayoutError> layout_document(
    LayoutJob job, std::span<const LayoutParagraph> paragraphs);

}  // namespace zk::ui
