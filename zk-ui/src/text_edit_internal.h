// What the two halves of one `text_edit_show` call share: the editing half (text_edit.cpp: state,
// keys, text, clipboard, input method, accessibility requests, write-back) and the presentation
// half (text_edit_view.cpp: size and layout, pointer, displayed text, scrolling, painting and the
// accessibility node with its text runs).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "zk/ui/geometry.h"
#include "zk/ui/text.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_memory.h"

namespace zk::ui {

struct TextEditCall {
  Ui* ui = nullptr;
  TextEditOptions* options = nullptr;
  TextBuffer* buffer = nullptr;
  bool is_mutable = false;
  WidgetId id{};
  Rect rect{};
  Rect inner{};
  Response response{};
  FontId font{};
  Color32 text_color{};
  Vec2 margin{};
  float row_height = 0.0F;
  // The wrap width of the initial layout: the inner wrap width multi-line, unbounded single-line.
  float g_wrap_width = 0.0F;
  std::string initial{};
  std::string working{};
  std::shared_ptr<const Galley> g{};
  // The mask character of a masked field; empty when the field shows its text.
  std::string_view mask{};
  // A key event moved the cursor or changed the anchor in this call.
  bool selection_changed = false;
};

// The result of the presentation steps that the accessibility node reads.
struct TextEditPresented {
  std::shared_ptr<const Galley> f{};
  Vec2 origin{};
};

// Steps of the presentation half, in the order the call runs them.
void text_edit_begin(Ui& ui, TextEditOptions& options, TextEditCall& call);
void text_edit_pointer(TextEditCall& call, TextEditState& state);
[[nodiscard]] TextEditPresented text_edit_present(TextEditCall& call, TextEditState& state);
void text_edit_describe(const TextEditCall& call, const TextEditState& state, const TextEditPresented& shown);

// Lays a text of the field out at a wrap width: the caller's layouter, else wrapped in the field's
// font and text colour.
[[nodiscard]] std::shared_ptr<const Galley> text_edit_layout(const TextEditCall& call,
                                                             const std::string& text, float wrap_width);
// What a masked field lays out for a text: the mask once per character of it.
[[nodiscard]] std::string text_edit_masked(const TextEditCall& call, std::string_view text);
// A byte offset on a character boundary of a text, moved to the same character of its masked form
// (unchanged when the field shows its text).
[[nodiscard]] std::uint64_t text_edit_shown_offset(const TextEditCall& call, std::string_view text,
                                                   std::uint64_t byte);

// Cursor geometry in a galley: the caret of a character index (the last one past the end, the
// origin with none) and the height of its row.
struct TextEditCaret {
  Vec2 pos{};
  float height = 0.0F;
};
[[nodiscard]] TextEditCaret text_edit_caret(const Galley& galley, std::uint64_t char_index);
// The height of an empty row of the galley.
[[nodiscard]] float text_edit_empty_row_height(const Galley& galley);
// The left edge of a galley (text rectangle or glyphs, whichever is further left) and its width.
[[nodiscard]] float text_edit_left_edge(const Galley& galley);
[[nodiscard]] float text_edit_galley_width(const Galley& galley);

// The offset of the character boundary one character before `at` (0 stays 0), and after it.
[[nodiscard]] std::uint64_t text_edit_previous_boundary(std::string_view text, std::uint64_t at);
[[nodiscard]] std::uint64_t text_edit_next_boundary(std::string_view text, std::uint64_t at);

}  // namespace zk::ui
