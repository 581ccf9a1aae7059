// Positions in an edited text and their conversions. The text edit keeps byte offsets into its
// UTF-8 text; laid-out text (`Galley`) counts characters; the accessibility tree addresses a point
// as a character index inside a text run, one run per line. These operations convert between the
// three, find line breaks for Home and End, and paint a character range of a galley (selections
// and input-method compositions). None of them keeps state between calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/ui/geometry.h"
#include "zk/ui/text_position.h"
#include "zk/ui/widget_id.h"

namespace zk::ui {

struct Galley;
struct Painter;

// One line of an edited text as the accessibility tree sees it: the line with the line feed that
// ends it (the last run has none). Its id depends only on the edit and the run's place.
struct TextRun {
  WidgetId id{};
  std::uint64_t start = 0;
  std::string text{};
  friend bool operator==(const TextRun&, const TextRun&) = default;
};

// Whether the byte at `at` starts a character (or `at` is the end): never a continuation byte.
[[nodiscard]] bool is_char_boundary(std::string_view text, std::uint64_t at);
// The number of characters in the text: its bytes that are not continuation bytes.
[[nodiscard]] std::uint64_t count_chars(std::string_view text);

// The runs of the text in text order; never empty, the first at 0, the last empty exactly when the
// text is empty or ends with a line feed.
[[nodiscard]] std::vector<TextRun> build_text_runs(std::string_view text, WidgetId edit);
// The byte offset of character `char_index` of the run (clamped to the run's end); a run id that
// is no run's id counts the characters over the whole text.
[[nodiscard]] std::uint64_t run_position_to_byte(std::string_view text, WidgetId edit, WidgetId run,
                                                 std::uint64_t char_index);
// The run and character index of a byte offset on a character boundary; past the text, the end of
// the last run.
[[nodiscard]] TextRunPosition byte_to_run_position(std::string_view text, WidgetId edit, std::uint64_t byte);
// The byte offset after `char_index` characters, at most the text's length.
[[nodiscard]] std::uint64_t char_index_to_byte(std::string_view text, std::uint64_t char_index);
// The offset of the last line feed strictly before `byte`.
[[nodiscard]] std::optional<std::uint64_t> previous_line_break(std::string_view text, std::uint64_t byte);
// The offset of the first line feed of the text.
[[nodiscard]] std::optional<std::uint64_t> next_line_break(std::string_view text);
// The text without its line feeds and carriage returns.
[[nodiscard]] std::string strip_line_breaks(std::string_view text);

// Rectangles in the galley's coordinates covering characters [first, end); a selected line break
// adds a box of a quarter row height (at least 1) at its row's end.
[[nodiscard]] std::vector<Rect> galley_range_rects(const Galley& galley, std::uint64_t first,
                                                   std::uint64_t end);

// Paints the galley's byte range [first, end) of its own text at `origin`: each rectangle of the
// range filled (with a fill colour) and underlined 1 px above its bottom (with the flag), the fill
// first. Both offsets must be character boundaries within the galley's text.
void paint_text_range(const Painter& painter, const Galley& galley, std::uint64_t first, std::uint64_t end,
                      Vec2 origin, std::optional<Color32> fill, bool underline, Stroke stroke);

// Whether a parsed front-end font name's character set is one the front end supports: ANSI,
// symbol, Greek, Turkish, Baltic, Russian or Eastern European.
[[nodiscard]] bool is_frontend_charset(bool parse_succeeded, std::uint8_t charset);

}  // namespace zk::ui
