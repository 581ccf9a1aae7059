// The loops under the text-run operations, for callers inside the library that need them without
// building lists: the runs of a text as views into it, and the range rectangles of a galley one by
// one. The public operations (text_runs.h) are built on them, so both give the same results.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "zk/ui/geometry.h"
#include "zk/ui/text.h"
#include "zk/ui/widget_id.h"

namespace zk::ui {

// Calls fn(id, start, piece) for each run of the text in order.
template <class F>
void for_each_text_run(std::string_view text, WidgetId edit, F&& fn) {
  std::uint64_t start = 0;
  std::uint64_t index = 0;
  while (start < text.size()) {
    const std::size_t feed = text.find('\n', start);
    const std::uint64_t end = feed == std::string_view::npos ? text.size() : feed + 1;
    fn(widget_id_with_key_index(edit, "text-run", index++), start, text.substr(start, end - start));
    start = end;
  }
  if (text.empty() || text.back() == '\n')
    fn(widget_id_with_key_index(edit, "text-run", index), text.size(), text.substr(text.size()));
}

// Calls fn(rect) for each rectangle of galley_range_rects(galley, first, end), in order.
template <class F>
void visit_galley_range_rects(const Galley& galley, std::uint64_t first, std::uint64_t end, F&& fn) {
  if (first >= end) return;
  const auto cursor_x = [&](std::uint64_t index) {
    if (galley.caret_positions.empty()) return 0.0F;
    return galley.caret_positions[std::min<std::uint64_t>(index, galley.caret_positions.size() - 1)].x;
  };
  // Rows come in text order, so the rows before the first one that reaches `first` and the rows
  // from the first one that starts at or after `end` add nothing: only the rows in between are
  // visited, which keeps one range's cost to the rows it covers.
  const auto row_begin = std::partition_point(galley.rows.begin(), galley.rows.end(),
                                              [&](const GalleyRow& row) { return row.char_end < first; });
  for (auto it = row_begin; it != galley.rows.end() && it->char_begin < end; ++it) {
    const GalleyRow& row = *it;
    const std::uint64_t lo = std::max<std::uint64_t>(first, row.char_begin);
    const std::uint64_t hi = std::min<std::uint64_t>(end, row.char_end);
    const bool break_selected = row.ends_paragraph && first <= row.char_end && row.char_end < end;
    if (!(lo < hi) && !break_selected) continue;
    const float row_right = row.left + row.width;
    const float left = lo >= row.char_end ? row_right : cursor_x(lo);
    float right = end >= row.char_end ? row_right : cursor_x(end);
    if (break_selected) right += std::max(row.height * 0.25F, 1.0F);
    fn(Rect{{left, row.top}, {std::max(left, right), row.top + row.height}});
  }
}

}  // namespace zk::ui
