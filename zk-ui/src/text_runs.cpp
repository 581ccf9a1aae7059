// Text runs and position conversions of the text edit. Offsets are bytes of UTF-8 text; a walk
// forward by one character moves to the next byte that is not a continuation byte, so a walk
// always ends on a character boundary even over bytes that are not valid UTF-8.
#include "zk/ui/text_runs.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "text_runs_internal.h"
#include "zk/base/crash.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"

namespace zk::ui {

namespace {

bool text_runs_is_continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U;
}

// How many of the eight bytes of a word start characters (are no 10xxxxxx continuation bytes):
// each such byte leaves its top bit set, and the bits are summed by one multiplication.
std::uint64_t text_runs_starts_in_word(std::uint64_t word) {
  const std::uint64_t tops = ((~word | (word << 1U)) & 0x8080808080808080ULL) >> 7U;
  return (tops * 0x0101010101010101ULL) >> 56U;
}

// The offset after walking `count` characters forward from `from`, stopping at `limit`: the
// `count`-th character start after `from`, found by counting the bytes that start characters,
// eight at a time while the count stays short of the target.
std::uint64_t text_runs_walk(std::string_view text, std::uint64_t from, std::uint64_t count,
                             std::uint64_t limit) {
  if (count == 0 || from >= limit) return std::min(from, limit);
  std::uint64_t seen = 0;
  std::uint64_t at = from + 1;
  while (at + 8 <= limit) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + at, sizeof word);
    const std::uint64_t starts = text_runs_starts_in_word(word);
    if (seen + starts >= count) break;
    seen += starts;
    at += 8;
  }
  for (; at < limit; ++at) {
    if (!text_runs_is_continuation(text[at]) && ++seen == count) return at;
  }
  return limit;
}

WidgetId text_run_id(WidgetId edit, std::uint64_t index) {
  return widget_id_with_key_index(edit, "text-run", index);
}

}  // namespace

bool is_char_boundary(std::string_view text, std::uint64_t at) {
  if (at == text.size()) return true;
  return at < text.size() && !text_runs_is_continuation(text[at]);
}

std::uint64_t count_chars(std::string_view text) {
  std::uint64_t count = 0;
  std::size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + at, sizeof word);
    count += text_runs_starts_in_word(word);
  }
  for (; at < text.size(); ++at) count += text_runs_is_continuation(text[at]) ? 0 : 1;
  return count;
}

std::vector<TextRun> build_text_runs(std::string_view text, WidgetId edit) {
  std::vector<TextRun> runs;
  for_each_text_run(text, edit, [&](WidgetId id, std::uint64_t start, std::string_view piece) {
    runs.push_back(TextRun{id, start, std::string(piece)});
  });
  return runs;
}

std::uint64_t run_position_to_byte(std::string_view text, WidgetId edit, WidgetId run,
                                   std::uint64_t char_index) {
  // The runs are visited in place rather than built as strings: the ids and spans are all that
  // the conversion reads.
  std::uint64_t start = 0;
  std::uint64_t index = 0;
  bool last_seen = false;
  while (!last_seen) {
    std::uint64_t end = text.size();
    if (start < text.size()) {
      const std::size_t feed = text.find('\n', start);
      if (feed != std::string_view::npos) end = feed + 1;
    }
    // The empty run after a final line feed (or of an empty text) closes the list.
    last_seen = end == text.size() && (start < text.size() ? text.back() != '\n' : true);
    if (text_run_id(edit, index) == run) return text_runs_walk(text, start, char_index, end);
    if (start == text.size()) break;
    start = end;
    ++index;
  }
  return text_runs_walk(text, 0, char_index, text.size());
}

TextRunPosition byte_to_run_position(std::string_view text, WidgetId edit, std::uint64_t byte) {
  ZK_CHECK(byte > text.size() || is_char_boundary(text, byte),
           "text run positions start on a character boundary");
  const std::uint64_t clamped = std::min<std::uint64_t>(byte, text.size());
  const std::string_view before = text.substr(0, clamped);
  const auto index = static_cast<std::uint64_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t feed = before.rfind('\n');
  const std::uint64_t start = feed == std::string_view::npos ? 0 : feed + 1;
  return TextRunPosition{text_run_id(edit, index), count_chars(text.substr(start, clamped - start))};
}

std::uint64_t char_index_to_byte(std::string_view text, std::uint64_t char_index) {
  return text_runs_walk(text, 0, char_index, text.size());
}

std::optional<std::uint64_t> previous_line_break(std::string_view text, std::uint64_t byte) {
  const std::size_t feed = text.substr(0, std::min<std::uint64_t>(byte, text.size())).rfind('\n');
  if (feed == std::string_view::npos) return std::nullopt;
  return feed;
}

std::optional<std::uint64_t> next_line_break(std::string_view text) {
  const std::size_t feed = text.find('\n');
  if (feed == std::string_view::npos) return std::nullopt;
  return feed;
}

std::string strip_line_breaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c != '\n' && c != '\r') out.push_back(c);
  }
  return out;
}

std::vector<Rect> galley_range_rects(const Galley& galley, std::uint64_t first, std::uint64_t end) {
  std::vector<Rect> rects;
  visit_galley_range_rects(galley, first, end, [&](const Rect& rect) { rects.push_back(rect); });
  return rects;
}

void paint_text_range(const Painter& painter, const Galley& galley, std::uint64_t first, std::uint64_t end,
                      Vec2 origin, std::optional<Color32> fill, bool underline, Stroke stroke) {
  const std::string_view text = galley.job ? std::string_view(galley.job->text) : std::string_view();
  ZK_CHECK(is_char_boundary(text, first) && is_char_boundary(text, end),
           "painted text ranges lie on character boundaries of the galley's text");
  if (!fill && !underline) return;
  const std::uint64_t a = count_chars(text.substr(0, first));
  const std::uint64_t e = count_chars(text.substr(0, end));
  for (const Rect& r : galley_range_rects(galley, a, e)) {
    const Rect moved{r.min + origin, r.max + origin};
    if (fill) {
      RectShape shape;
      shape.rect = moved;
      shape.fill = *fill;
      (void)painter_add(painter, Shape{shape});
    }
    if (underline) {
      const float y = moved.max.y - 1.0F;
      (void)painter_add(painter,
                        Shape{LineSegmentShape{{Vec2{moved.min.x, y}, Vec2{moved.max.x, y}}, stroke}});
    }
  }
}

bool is_frontend_charset(bool parse_succeeded, std::uint8_t charset) {
  if (!parse_succeeded) return false;
  switch (charset) {
    case 0:
    case 2:
    case 161:
    case 162:
    case 186:
    case 204:
    case 238:
      return true;
    default:
      return false;
  }
}

}  // namespace zk::ui
