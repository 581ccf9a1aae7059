// The text field: a single-line or multi-line editor over one text of the caller, shown by one call
// of `text_edit_show` per frame. The caller keeps only its text (behind a `TextBuffer`); the field
// keeps its cursor, selection, horizontal scroll and input-method composition in the context's
// widget memory under its id and "edit-state" (`TextEditState`, widget_memory.h), and describes
// itself to the accessibility tree with one text-run node per line.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zk/ui/geometry.h"
#include "zk/ui/widget_id.h"

namespace zk::ui {

class Ui;
class UiContext;
struct FontId;
struct Galley;
struct Response;

// How a text field reaches the text it edits.
class TextBuffer {
 public:
  TextBuffer() = default;
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;
  virtual ~TextBuffer() = default;
  [[nodiscard]] virtual std::string_view as_str() const = 0;
  [[nodiscard]] virtual bool is_mutable() const = 0;
  virtual void replace_with(std::string_view text) = 0;
};

// An owned string of the caller, always editable.
class StringTextBuffer final : public TextBuffer {
 public:
  explicit StringTextBuffer(std::string& text) : text_(text) {}
  [[nodiscard]] std::string_view as_str() const override { return text_; }
  [[nodiscard]] bool is_mutable() const override { return true; }
  void replace_with(std::string_view text) override { text_.assign(text); }

 private:
  std::string& text_;
};

// A text that is shown and selected but never written.
class ReadOnlyTextBuffer final : public TextBuffer {
 public:
  explicit ReadOnlyTextBuffer(std::string_view text) : text_(text) {}
  [[nodiscard]] std::string_view as_str() const override { return text_; }
  [[nodiscard]] bool is_mutable() const override { return false; }
  void replace_with(std::string_view /*text*/) override {}

 private:
  std::string_view text_;
};

// Lays the field's text out in place of the default layout: the region, the text and a wrap width.
using TextEditLayouter = std::function<std::shared_ptr<const Galley>(const Ui&, const TextBuffer&, float)>;

inline constexpr std::uint64_t kNoCharLimit = std::numeric_limits<std::uint64_t>::max();
// The most characters one text from outside (typed, pasted, composed, set through the
// accessibility tree) brings into a field without a character limit of its own.
inline constexpr std::uint64_t kOutsideTextCharBound = 4'096;

struct TextEditOptions {
  // The caller's text; required.
  TextBuffer* text = nullptr;
  // Absent: the region's next automatic id.
  std::optional<WidgetId> id{};
  // With an explicit id: salt it with the region's id, so equal keys under different parents differ.
  bool salt_id_with_parent = false;
  // Shown in the empty field; when not empty also the label of its accessibility node.
  std::string hint_text{};
  // Absent: the style's text-edit width.
  std::optional<float> desired_width{};
  // Rows of height the field reserves; 0 counts as 1.
  std::uint64_t desired_rows = 1;
  // Most characters the text keeps after an edit; kNoCharLimit for none, 0 empties it on any edit.
  std::uint64_t char_limit = kNoCharLimit;
  TextEditLayouter layouter{};
  bool multiline = false;
  // A password field, always one line: it lays out and draws one mask character per character of
  // its text (`masked_field_mask`), caret, selection and pointer follow those glyphs, its
  // accessibility node says only that it is a password field (`kMaskedFieldValue`, its text runs
  // the mask characters), and copy and cut take nothing from it. Typing and pasting are as usual.
  bool masked = false;
  bool draw_frame = true;
  // False: the field may hold the focus, but no key, text, pointer or accessibility request
  // reaches it.
  bool interactive = true;
  // The text cursor's colour; absent: the text's.
  std::optional<Color32> cursor_color{};
};

// The accessibility value of a masked field, whatever it holds.
inline constexpr std::string_view kMaskedFieldValue = "Password field";

// The character a masked field draws in place of each of its characters in the font: the bullet
// U+2022 when the font's face maps it, else "*".
[[nodiscard]] std::string_view masked_field_mask(const FontId& font);

// Shows the field and applies this frame's input to it; the response's changed flag is set when
// the call wrote a new text into the buffer.
Response text_edit_show(Ui& ui, TextEditOptions options);

// Forgets the caret, selection and composition of the field `id`, so that its next frame starts with
// the caret at the end of its text: for a field whose text the caller replaced by another record's.
void forget_text_edit_state(const UiContext& context, WidgetId id);

// The level clamped to 0..255 and truncated, in all four channels.
[[nodiscard]] Color32 grey_level_color(float level);

}  // namespace zk::ui
