// The editing half of the text field: the call's order, the state record, keys, typed and pasted
// text, the clipboard (never from a masked field), input-method compositions, accessibility
// requests, the character limit and the write-back to the caller's text. Every offset the field
// keeps lies on a character boundary of its working text, and every text from outside is made
// valid UTF-8 and bounded before it enters.
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "context_state.h"
#include "text_decode.h"
#include "text_edit_internal.h"
#include "zk/base/crash.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/text_layout.h"
#include "zk/ui/text_runs.h"

namespace zk::ui {

namespace {

bool text_edit_is_continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U;
}

// A text from outside as the field takes it in: invalid UTF-8 sequences become U+FFFD, and no more
// than `max_chars` characters are kept.
std::string text_edit_bounded_text(std::string_view text, std::uint64_t max_chars) {
  // No character takes more than four bytes, so nothing past that many bytes can be kept.
  if (max_chars < text.size() / 4) text = text.substr(0, max_chars * 4);
  std::vector<DecodedChar> decoded;
  decode_text(text, decoded);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < decoded.size() && i < max_chars; ++i) {
    const std::size_t begin = decoded[i].byte;
    const std::size_t end = i + 1 < decoded.size() ? decoded[i + 1].byte : text.size();
    // A byte that starts no valid sequence decodes alone; an encoded U+FFFD takes three bytes.
    if (decoded[i].c == kReplacement && end - begin == 1) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(text.substr(begin, end - begin));
    }
  }
  return out;
}

// The most characters one outside text brings in: the field's limit (at least one, so that an edit
// still happens and the limit then cuts it), else the general bound.
std::uint64_t text_edit_outside_bound(const TextEditOptions& options) {
  if (options.char_limit == kNoCharLimit) return kOutsideTextCharBound;
  return std::max<std::uint64_t>(std::min(options.char_limit, kNoCharLimit - 1), 1);
}

struct TextEditSpan {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};

TextEditSpan text_edit_selection(const TextEditState& state) {
  const std::uint64_t cursor = state.cursor.value_or(0);
  if (!state.anchor) return {cursor, cursor};
  return {std::min(*state.anchor, cursor), std::max(*state.anchor, cursor)};
}

void text_edit_replace(std::string& text, TextEditSpan span, std::string_view insert) {
  ZK_CHECK(span.start <= span.end && is_char_boundary(text, span.start) && is_char_boundary(text, span.end),
           "text edits replace whole characters");
  text.replace(span.start, span.end - span.start, insert);
}

// Keeps the cursor within the text and on a boundary; drops an anchor that does not fit.
void text_edit_settle(const std::string& text, TextEditState& state) {
  std::uint64_t cursor = std::min<std::uint64_t>(state.cursor.value_or(0), text.size());
  while (cursor > 0 && cursor < text.size() && text_edit_is_continuation(text[cursor])) --cursor;
  state.cursor = cursor;
  if (state.anchor && (*state.anchor > text.size() || !is_char_boundary(text, *state.anchor))) {
    state.anchor.reset();
  }
}

bool text_edit_has_focus(const TextEditCall& call) {
  return focused_widget(call.ui->context()) == call.id;
}

class TextEditor {
 public:
  TextEditor(TextEditCall& call, TextEditState& state) : call_(call), state_(state) {}

  void apply_accessibility_requests(const std::vector<InputEvent>& events) {
    for (const InputEvent& event : events) {
      if (event.kind != EventKind::AccessibilityAction || event.target != call_.id) continue;
      if (event.action == kActionSetTextSelection && event.data == ActionData::Selection) {
        state_.anchor = run_position(event.selection.anchor);
        state_.cursor = run_position(event.selection.focus);
      } else if (event.action == kActionSetValue && event.data == ActionData::Text && call_.is_mutable) {
        call_.working = text_edit_bounded_text(event.text, text_edit_outside_bound(*call_.options));
        state_.anchor.reset();
        state_.cursor = call_.working.size();
      }
    }
  }

  void apply(const InputEvent& event) {
    switch (event.kind) {
      case EventKind::Copy:
        copy_selection();
        break;
      case EventKind::Cut:
        cut_selection();
        break;
      case EventKind::Text:
      case EventKind::Paste:
        insert_outside_text(event.text);
        break;
      case EventKind::Key:
        if (event.pressed && !state_.preedit) apply_key_counting_change(event);
        break;
      case EventKind::Ime:
        apply_ime(event);
        break;
      default:
        break;
    }
  }

 private:
  [[nodiscard]] std::uint64_t cursor() const { return *state_.cursor; }

  // The byte offset in the working text of a position in the field's text runs, which hold the
  // mask of a masked field.
  [[nodiscard]] std::uint64_t run_position(const TextRunPosition& at) const {
    if (call_.mask.empty()) return run_position_to_byte(call_.working, call_.id, at.run_id, at.char_index);
    const std::string masked = text_edit_masked(call_, call_.working);
    const std::uint64_t byte = run_position_to_byte(masked, call_.id, at.run_id, at.char_index);
    return char_index_to_byte(call_.working, byte / call_.mask.size());
  }

  // A masked field gives nothing to the clipboard, and so cuts nothing either: a cut that only
  // deleted would lose the text the user meant to move.
  void copy_selection() {
    if (!call_.mask.empty()) return;
    const TextEditSpan span = text_edit_selection(state_);
    if (span.start == span.end) return;
    copy_text_to_clipboard(call_.ui->context(), call_.working.substr(span.start, span.end - span.start));
  }

  void cut_selection() {
    if (!call_.mask.empty()) return;
    copy_selection();
    if (!call_.is_mutable) return;
    const TextEditSpan span = text_edit_selection(state_);
    text_edit_replace(call_.working, span, {});
    state_.cursor = span.start;
    state_.anchor.reset();
  }

  void insert_outside_text(std::string_view text) {
    if (!call_.is_mutable) return;
    std::string piece = text_edit_bounded_text(text, text_edit_outside_bound(*call_.options));
    if (!call_.options->multiline) piece = strip_line_breaks(piece);
    replace_selection(piece);
  }

  void replace_selection(std::string_view piece) {
    const TextEditSpan span = text_edit_selection(state_);
    text_edit_replace(call_.working, span, piece);
    state_.cursor = span.start + piece.size();
    state_.anchor.reset();
  }

  void apply_ime(const InputEvent& event) {
    switch (event.ime) {
      case ImeKind::Start:
      case ImeKind::End:
        state_.preedit.reset();
        break;
      case ImeKind::Preedit: {
        if (!call_.is_mutable) break;
        std::string text = text_edit_bounded_text(event.text, text_edit_outside_bound(*call_.options));
        if (text.empty()) {
          state_.preedit.reset();
          break;
        }
        Preedit preedit{std::move(text), std::nullopt};
        if (event.ime_cursor_range) {
          const std::uint64_t n = count_chars(preedit.text);
          const auto [a, b] = *event.ime_cursor_range;
          preedit.cursor_range = std::pair{std::min({a, b, n}), std::min(std::max(a, b), n)};
        }
        state_.preedit = std::move(preedit);
        break;
      }
      case ImeKind::Commit:
        if (!call_.is_mutable) break;
        state_.preedit.reset();
        insert_outside_text(event.text);
        break;
    }
  }

  void apply_key_counting_change(const InputEvent& event) {
    const std::uint64_t cursor_before = cursor();
    const std::optional<std::uint64_t> anchor_before = state_.anchor;
    apply_key(event.key, event.modifiers);
    if (cursor() != cursor_before || state_.anchor != anchor_before) call_.selection_changed = true;
  }

  void apply_key(Key key, Modifiers modifiers) {
    const bool command = modifiers.ctrl || modifiers.command;
    const bool multiline = call_.options->multiline;
    const std::uint64_t length = call_.working.size();
    switch (key) {
      case Key::A:
        if (command) {
          state_.anchor = 0;
          state_.cursor = length;
        }
        return;
      case Key::C:
        if (command) copy_selection();
        return;
      case Key::X:
        if (command) cut_selection();
        return;
      case Key::ArrowLeft:
        move(modifiers, text_edit_previous_boundary(call_.working, cursor()));
        return;
      case Key::ArrowRight:
        move(modifiers, text_edit_next_boundary(call_.working, cursor()));
        return;
      case Key::ArrowUp:
        move(modifiers, multiline ? vertical_target(Vertical::Up) : 0);
        return;
      case Key::ArrowDown:
        move(modifiers, multiline ? vertical_target(Vertical::Down) : length);
        return;
      case Key::Home:
        if (command) {
          move(modifiers, 0);
        } else {
          const std::optional<std::uint64_t> feed = previous_line_break(call_.working, cursor());
          move(modifiers, feed ? *feed + 1 : 0);
        }
        return;
      case Key::End:
        if (command) {
          move(modifiers, length);
        } else {
          const std::optional<std::uint64_t> feed =
              next_line_break(std::string_view(call_.working).substr(cursor()));
          move(modifiers, feed ? cursor() + *feed : length);
        }
        return;
      case Key::PageUp:
        if (multiline) move(modifiers, vertical_target(Vertical::PageUp));
        return;
      case Key::PageDown:
        if (multiline) move(modifiers, vertical_target(Vertical::PageDown));
        return;
      case Key::Backspace:
        delete_around(true);
        return;
      case Key::Delete:
        delete_around(false);
        return;
      case Key::Enter:
        if (multiline && call_.is_mutable) replace_selection("\n");
        return;
      default:
        return;
    }
  }

  // The anchor is noted before the cursor moves and kept only while shift is held.
  void move(Modifiers modifiers, std::uint64_t target) {
    if (modifiers.shift && !state_.anchor) state_.anchor = cursor();
    state_.cursor = target;
    if (!modifiers.shift) state_.anchor.reset();
  }

  void delete_around(bool backwards) {
    if (!call_.is_mutable) return;
    TextEditSpan span = text_edit_selection(state_);
    if (span.start == span.end) {
      if (backwards) {
        span.start = text_edit_previous_boundary(call_.working, cursor());
      } else {
        span.end = text_edit_next_boundary(call_.working, cursor());
      }
    }
    text_edit_replace(call_.working, span, {});
    state_.cursor = span.start;
    state_.anchor.reset();
  }

  enum class Vertical : std::uint8_t { Up, Down, PageUp, PageDown };

  // The galley of the current working text: the initial one while the text is unchanged.
  const Galley& working_galley() {
    if (call_.working == call_.initial) return *call_.g;
    if (!moved_galley_ || moved_text_ != call_.working) {
      moved_text_ = call_.working;
      moved_galley_ = text_edit_layout(call_, moved_text_, call_.g_wrap_width);
    }
    return *moved_galley_;
  }

  // The visible height of the innermost vertically scrolling area, else of the region's clip.
  [[nodiscard]] float page_height() const {
    const ScrollChain& chain = call_.ui->scroll_chain();
    for (auto entry = chain.rbegin(); entry != chain.rend(); ++entry) {
      if (entry->scrolls_vertically) {
        return std::max(1.0F, rect_never_inverted(entry->viewport.intersect(call_.ui->clip_rect())).height());
      }
    }
    return std::max(1.0F, call_.ui->clip_rect().height());
  }

  std::uint64_t vertical_target(Vertical direction) {
    const Galley& galley = working_galley();
    const std::uint64_t index = count_chars(std::string_view(call_.working).substr(0, cursor()));
    const TextEditCaret caret = text_edit_caret(galley, index);
    const float bottom = caret.pos.y + caret.height;
    Vec2 target = caret.pos;
    switch (direction) {
      case Vertical::Up:
        if (caret.pos.y <= 0.0F) return 0;
        target.y = caret.pos.y - 0.5F;
        break;
      case Vertical::Down:
        if (bottom >= galley.rect.height()) return call_.working.size();
        target.y = bottom + 0.5F;
        break;
      case Vertical::PageUp:
        target.y = caret.pos.y + 0.5F * (bottom - caret.pos.y) - page_height();
        break;
      case Vertical::PageDown:
        target.y = caret.pos.y + 0.5F * (bottom - caret.pos.y) + page_height();
        break;
    }
    return char_index_to_byte(call_.working, galley_cursor_at(galley, target));
  }

  TextEditCall& call_;
  TextEditState& state_;
  std::string moved_text_;
  std::shared_ptr<const Galley> moved_galley_;
};

bool text_edit_is_removed_key(Key key, bool multiline) {
  switch (key) {
    case Key::ArrowDown:
    case Key::ArrowLeft:
    case Key::ArrowRight:
    case Key::ArrowUp:
    case Key::Backspace:
    case Key::Delete:
    case Key::Home:
    case Key::End:
      return true;
    case Key::PageUp:
    case Key::PageDown:
      return multiline;
    default:
      return false;
  }
}

}  // namespace

std::uint64_t text_edit_previous_boundary(std::string_view text, std::uint64_t at) {
  at = std::min<std::uint64_t>(at, text.size());
  if (at == 0) return 0;
  --at;
  while (at > 0 && text_edit_is_continuation(text[at])) --at;
  return at;
}

std::uint64_t text_edit_next_boundary(std::string_view text, std::uint64_t at) {
  if (at >= text.size()) return text.size();
  ++at;
  while (at < text.size() && text_edit_is_continuation(text[at])) ++at;
  return at;
}

Color32 grey_level_color(float level) {
  const float clamped = std::isnan(level) ? 0.0F : std::clamp(level, 0.0F, 255.0F);
  const auto v = static_cast<std::uint8_t>(clamped);
  return Color32::rgba(v, v, v, v);
}

void forget_text_edit_state(const UiContext& context, WidgetId id) {
  WidgetMemoryGuard guard(context);
  (void)guard.memory().take_value<TextEditState>(widget_id_with_key(id, "edit-state"));
}

Response text_edit_show(Ui& ui, TextEditOptions options) {
  ZK_CHECK(options.text != nullptr, "a text field is given the text it edits");
  TextEditCall call;
  // Step 1 and 2: size, layout, allocation and interaction.
  text_edit_begin(ui, options, call);
  const UiContext& context = ui.context();

  // Load the state and settle it against the working text.
  const WidgetId state_key = widget_id_with_key(call.id, "edit-state");
  TextEditState state;
  {
    WidgetMemoryGuard guard(context);
    state = guard.memory().get<TextEditState>(state_key).value_or(TextEditState{});
  }
  const std::uint64_t length = call.working.size();
  if (!state.cursor) state.cursor = (!options.multiline || call.is_mutable) ? length : 0;
  if (state.select_all_requested) {
    state.preedit.reset();
    state.anchor = 0;
    state.cursor = length;
  }
  text_edit_settle(call.working, state);

  // A composition lives only while the field has the focus, takes input and the window allows it.
  const bool composition_allowed =
      with_input(context, [](InputState& input) { return input.composition_allowed; });
  const bool takes_input = call.response.interactive && options.interactive;
  if (!(text_edit_has_focus(call) && takes_input && call.is_mutable && composition_allowed))
    state.preedit.reset();

  text_edit_pointer(call, state);

  TextEditor editor(call, state);
  if (takes_input) {
    const std::vector<InputEvent> events =
        with_input(context, [](InputState& input) { return input.events; });
    editor.apply_accessibility_requests(events);
    text_edit_settle(call.working, state);
    if (text_edit_has_focus(call)) {
      {
        ContextState& shared = context.state();
        std::lock_guard lock(shared.frame_lock);
        shared.frame.text_input_owner = call.id;
      }
      for (const InputEvent& event : events) editor.apply(event);
      const bool multiline = options.multiline;
      with_input(context, [multiline](InputState& input) {
        std::erase_if(input.events, [multiline](const InputEvent& event) {
          return event.kind == EventKind::Key && event.pressed &&
                 text_edit_is_removed_key(event.key, multiline);
        });
      });
    }
  }

  // Finish the text: strip and cut only what this call edited.
  if (call.working != call.initial) {
    if (!options.multiline) call.working = strip_line_breaks(call.working);
    if (options.char_limit != kNoCharLimit) {
      call.working.resize(char_index_to_byte(call.working, options.char_limit));
    }
  }
  text_edit_settle(call.working, state);
  if (call.working != call.initial && call.is_mutable) {
    call.buffer->replace_with(call.working);
    call.response.changed = true;
  }

  const TextEditPresented shown = text_edit_present(call, state);

  state.select_all_requested = false;
  {
    WidgetMemoryGuard guard(context);
    guard.memory().put(state_key, state);
  }
  text_edit_describe(call, state, shown);
  return call.response;
}

}  // namespace zk::ui
