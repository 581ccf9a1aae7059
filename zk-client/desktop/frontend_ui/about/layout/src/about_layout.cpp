// The About layout: the walk that checks the document against its text, the styled job and the plain
// fallback.
#include "zk/about_layout/about_layout.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <expected>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "zk/about_document/about_document.h"
#include "zk/ui/document_layout.h"
#include "zk/ui/font_faces.h"
#include "zk/ui/frontend_font.h"
#include "zk/ui/text.h"
#include "zk/ui/text_layout.h"

namespace zk::about_layout {
namespace {

using about_document::AboutDocument;
using about_document::AboutFont;
using about_document::AboutTextStyle;

// Ink for runs whose colour is automatic, and for the whole text in the plain fallback.
constexpr ui::Color32 kBlack = ui::Color32::rgba(0, 0, 0, 255);

// A stretch of the text with the style and font record it is laid out in.
struct Section {
  // Byte offsets into the document's text, end excluded. Both are equal for an empty run and for
  // the mark of the last paragraph.
  std::size_t start = 0;
  std::size_t end = 0;
  // Points into the document's own font records, so the document must outlive the walk. Null when
  // the document has no records.
  const AboutFont* font = nullptr;
  AboutTextStyle style;
};

// What a successful walk yields: sections that follow one another from byte 0 to the end of the
// text without gaps, and one paragraph format for each paragraph of the document.
struct Walk {
  std::vector<Section> sections;
  std::vector<ui::LayoutParagraph> paragraphs;
};

// A UTF-8 continuation byte has the form 10xxxxxx, so masking with 0xC0 gives 0x80 only inside a
// character. For the bytes C3 A9, offset 1 is refused and offset 0 accepted. Offsets at or past
// the end count as boundaries, so no byte is read there.
[[nodiscard]] bool on_boundary(std::string_view text, std::size_t at) {
  return at == 0 || at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0U) != 0x80U;
}

// The text at `at` is `part`, lying inside the text on character boundaries.
[[nodiscard]] bool text_at(std::string_view text, std::size_t at, std::string_view part) {
  // The offset is checked first so that the subtraction cannot wrap and substr cannot throw;
  // comparing with the remainder also avoids overflow in at + part.size().
  return at <= text.size() && part.size() <= text.size() - at && on_boundary(text, at) &&
         on_boundary(text, at + part.size()) && text.substr(at, part.size()) == part;
}

// The font record of a font number; a document without records takes font 0 with none.
[[nodiscard]] std::optional<const AboutFont*> font_record(const AboutDocument& document, std::uint16_t font) {
  // Two kinds of absence are kept apart: an empty optional is an unknown font number, which fails
  // the walk, while a null pointer inside it is the accepted case of font 0 without records.
  if (document.fonts.empty()) {
    if (font == 0) return static_cast<const AboutFont*>(nullptr);
    return std::nullopt;
  }
  // Records are matched by their index field, not by their position; if two share a number, the
  // first one wins.
  const auto found = std::ranges::find(document.fonts, font, &AboutFont::index);
  if (found == document.fonts.end()) return std::nullopt;
  return &*found;
}

[[nodiscard]] ui::Align alignment(about_document::AboutAlignment value) {
  switch (value) {
    case about_document::AboutAlignment::Centre:
      return ui::Align::Center;
    case about_document::AboutAlignment::Right:
      return ui::Align::Max;
    case about_document::AboutAlignment::Left:
      break;
  }
  return ui::Align::Min;
}

// The byte range of a paragraph includes its separator. For "First line\nSecond" the ranges are 0
// to 11 and 11 to 17. The tab interval comes from the document, everything else from the
// paragraph.
[[nodiscard]] ui::LayoutParagraph paragraph_format(const about_document::AboutParagraphFormat& format,
                                                   std::int32_t default_tab, std::size_t start,
                                                   std::size_t end) {
  ui::LayoutParagraph paragraph;
  paragraph.tab_stops.reserve(format.tab_stops.size());
  for (const std::int32_t stop : format.tab_stops) paragraph.tab_stops.push_back(twips_to_points(stop));
  paragraph.byte_start = start;
  paragraph.byte_end = end;
  paragraph.indent_start = twips_to_points(format.left_indent);
  paragraph.indent_end = twips_to_points(format.right_indent);
  paragraph.first_line_indent = twips_to_points(format.first_line_indent);
  paragraph.space_before = twips_to_points(format.space_before);
  paragraph.space_after = twips_to_points(format.space_after);
  paragraph.tab_interval = twips_to_points(default_tab);
  paragraph.align = alignment(format.alignment);
  return paragraph;
}

// Moves one cursor, p, over the text. Each run, separator and paragraph must match at the cursor
// before it advances, so the offsets stored in the sections are valid for the text. The first
// mismatch ends the walk with its sentence.
[[nodiscard]] std::expected<Walk, std::string> walk_document(const AboutDocument& document) {
  const std::string_view text = document.text;
  if (text.size() > about_document::kMaxAboutTextBytes || document.paragraphs.empty() ||
      document.paragraphs.size() > about_document::kMaxAboutParagraphs) {
    return std::unexpected(std::string(kLayoutBound));
  }
  Walk walk;
  walk.paragraphs.reserve(document.paragraphs.size());
  std::size_t p = 0;
  for (std::size_t i = 0; i < document.paragraphs.size(); ++i) {
    const about_document::AboutParagraph& paragraph = document.paragraphs[i];
    if (!text_at(text, p, paragraph.text)) return std::unexpected(std::string(kParagraphMismatch));
    const std::size_t start = p;
    const std::size_t paragraph_end = p + paragraph.text.size();
    for (const about_document::AboutRun& run : paragraph.runs) {
      // The length is held against the rest of the paragraph because text_at only knows the end of
      // the whole text; without this, a run could reach into the next paragraph. It also keeps p
      // from passing paragraph_end, so the subtraction cannot wrap.
      if (run.text.size() > paragraph_end - p || !text_at(text, p, run.text)) {
        return std::unexpected(std::string(kRunMismatch));
      }
      const std::optional<const AboutFont*> font = font_record(document, run.style.font);
      if (!font) return std::unexpected(std::string(kRunWithoutFont));
      walk.sections.push_back(Section{p, p + run.text.size(), *font, run.style});
      p += run.text.size();
    }
    if (p != paragraph_end) return std::unexpected(std::string(kIncompleteRuns));
    // Looked up here but judged below, so a wrong separator is reported before a missing font
    // record.
    const std::optional<const AboutFont*> mark = font_record(document, paragraph.mark_style.font);
    if (i + 1 < document.paragraphs.size()) {
      if (p >= text.size() || text[p] != '\n') return std::unexpected(std::string(kSeparatorMismatch));
      if (!mark) return std::unexpected(std::string(kSeparatorWithoutFont));
      // The newline is a section of its own in the paragraph's mark style, which may differ from
      // the last run's.
      walk.sections.push_back(Section{p, p + 1, *mark, paragraph.mark_style});
      ++p;
    } else {
      if (!mark) return std::unexpected(std::string(kFinalWithoutFont));
      // The last paragraph has no newline, so its mark becomes an empty section; even a final
      // paragraph without runs thus has a style.
      walk.sections.push_back(Section{p, p, *mark, paragraph.mark_style});
    }
    walk.paragraphs.push_back(paragraph_format(paragraph.format, document.default_tab_twips, start, p));
  }
  if (p != text.size()) return std::unexpected(std::string(kRangesUncovered));
  return walk;
}

[[nodiscard]] bool same_format(const ui::TextFormat& a, const ui::TextFormat& b) {
  return a.font_id == b.font_id && a.color == b.color && a.italics == b.italics &&
         a.underline == b.underline && a.strikethrough == b.strikethrough && a.background == b.background;
}

// Keeps the order in which notes first appear and drops repeats, since many sections can resolve
// to the same font.
void add_note(std::vector<std::string>& notes, std::optional<std::string> note) {
  if (note && std::ranges::find(notes, *note) == notes.end()) notes.push_back(*std::move(note));
}

// Checks the width, walks the document, resolves a font for each section and hands the job to the
// layout. Any failure returns its text, possibly after some notes were already added.
[[nodiscard]] std::expected<std::shared_ptr<const ui::Galley>, std::string> styled_layout(
    const AboutDocument& document, float wrap_width, std::vector<std::string>& notes) {
  if (!std::isfinite(wrap_width) || !(wrap_width > 0.0F))
    return std::unexpected(std::string(kNoViewportWidth));
  auto walk = walk_document(document);
  if (!walk) return std::unexpected(std::move(walk).error());
  ui::LayoutJob job;
  job.text = document.text;
  job.sections.reserve(walk->sections.size());
  for (const Section& section : walk->sections) {
    ui::FrontendFontRequest request;
    // Without a record the name and charset keep the request's defaults, and the resolver decides
    // whether it accepts them.
    if (section.font != nullptr) {
      request.name = section.font->name;
      request.charset = section.font->charset;
    }
    request.size = section.style.size;
    request.bold = section.style.bold;
    request.italic = section.style.italic;
    auto resolved = ui::resolve_frontend_font(request);
    if (!resolved) return std::unexpected(ui::frontend_font_error_display(resolved.error()));
    // Notes are gathered before sections are joined, so a joined section still contributes its
    // own.
    add_note(notes, std::move(resolved->substitution_note));
    const std::string_view part =
        std::string_view(document.text).substr(section.start, section.end - section.start);
    add_note(notes, ui::map_frontend_text(resolved->font_id, part));
    const about_document::AboutColour& colour = section.style.colour;
    const ui::Color32 ink =
        colour.automatic ? kBlack : ui::Color32::rgba(colour.red, colour.green, colour.blue, 255);
    ui::TextFormat format;
    format.font_id = resolved->font_id;
    format.color = ink;
    // Taken from the resolved font, not from the requested style.
    format.italics = resolved->italic;
    if (section.style.underline) format.underline = ui::Stroke{1.0F, ink};
    // A section that continues the previous one in the same format joins it: the text lays out
    // alike, and the layout's bound on sections is met by more documents.
    if (!job.sections.empty() && job.sections.back().byte_end == section.start &&
        same_format(job.sections.back().format, format)) {
      // Runs 0 to 6 and 6 to 10, a newline 10 to 11, a run 11 to 17 and the final mark 17 to 17
      // become one section 0 to 17 when their formats agree.
      job.sections.back().byte_end = section.end;
      continue;
    }
    job.sections.push_back(ui::LayoutSection{0.0F, section.start, section.end, format});
  }
  job.wrap.max_width = wrap_width;
  job.wrap.break_anywhere = false;
  // The paragraph ranges fit the job because its text is an unchanged copy of the document's.
  auto galley = ui::layout_document(std::move(job), walk->paragraphs);
  if (!galley) return std::unexpected(galley.error().message());
  return *std::move(galley);
}

}  // namespace

std::string plain_fallback_note(std::string_view reason) {
  return fmt::format("Document formatting unavailable: {} Plain text retained.", reason);
}

std::shared_ptr<const ui::Galley> about_layout(const AboutDocument& document, std::string& note,
                                               float wrap_width) {
  std::vector<std::string> notes;
  auto styled = styled_layout(document, wrap_width, notes);
  if (styled) {
    note.clear();
    for (const std::string& each : notes) {
      if (!note.empty()) note.push_back(' ');
      note += each;
    }
    return *std::move(styled);
  }
  // Notes collected before the failure are dropped, as they describe fonts the plain text does not
  // use.
  note = plain_fallback_note(styled.error());
  const ui::FontId plain{ui::FontFamily{}, kPlainAboutTextSize};
  // A width that cannot wrap lays the text out on its own lines only.
  const float width =
      std::isfinite(wrap_width) && wrap_width > 0.0F ? wrap_width : std::numeric_limits<float>::infinity();
  return ui::layout_wrapped(document.text, plain, kBlack, width);
}

std::shared_ptr<const ui::Galley> about_layout_kept(const std::shared_ptr<const AboutDocument>& document,
                                                    std::string& note, float wrap_width) {
  struct Kept {
    // Weak, so keeping a layout does not keep its document alive.
    std::weak_ptr<const AboutDocument> document;
    const AboutDocument* identity = nullptr;
    float width = 0.0F;
    std::shared_ptr<const ui::Galley> galley;
    std::string note;
  };
  // One entry per thread, so no locking is needed; alternating between two documents or widths
  // lays out every time.
  thread_local Kept kept;
  // An address can be reused after a document is freed, so the pointer alone is not enough: lock()
  // gives null for a dead document and the comparison fails. Widths are compared by bits so that a
  // NaN matches itself instead of causing a new layout on every call.
  const bool same = kept.galley != nullptr && kept.identity == document.get() &&
                    kept.document.lock() == document &&
                    std::bit_cast<std::uint32_t>(kept.width) == std::bit_cast<std::uint32_t>(wrap_width);
  if (!same) {
    // Reached with a dereference, so the handle must not be null. A fallback result is kept too,
    // so a failing document is not tried again at the same width.
    kept.galley = about_layout(*document, kept.note, wrap_width);
    kept.document = document;
    kept.identity = document.get();
    kept.width = wrap_width;
  }
  note = kept.note;
  return kept.galley;
}

}  // namespace zk::about_layout
