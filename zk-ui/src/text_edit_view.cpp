// The presentation half of the text field: its size and the layout of its text, the interaction
// and the pointer, the displayed text with an input-method composition, sideways scrolling of a
// single-line field and scroll-into-view of a multi-line one, painting, and the accessibility node
// with one text-run node per line. A masked field lays out, paints and describes its mask only.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "text_edit_internal.h"
#include "text_runs_internal.h"
#include "zk/base/crash.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/font_faces.h"
#include "zk/ui/paint.h"
#include "zk/ui/text_layout.h"
#include "zk/ui/text_runs.h"

namespace zk::ui {

namespace {

// With this as the wrap width no position is ever past the limit, so rows end only where the text
// has a newline.
constexpr float kTextEditUnbounded = std::numeric_limits<float>::infinity();
constexpr float kTextEditHintAlpha = 0.65F;
constexpr float kTextEditMarkedAlpha = 0.35F;
// Both constants are the same character and must stay so: the code point is looked up in the font,
// and the UTF-8 form, three bytes long, is what gets laid out.
constexpr char32_t kTextEditBullet = 0x2022;
constexpr std::string_view kTextEditBulletText = "\u2022";

// Scales the alpha and rounds it to the nearest step: 255 at 0.65 gives 165.75, which becomes 166.
// The clamp comes before the conversion because a float outside the range of the integer type may
// not be converted.
Color32 text_edit_with_alpha(Color32 color, float factor) {
  const float alpha = std::floor(static_cast<float>(color.a()) * factor + 0.5F);
  const auto a = static_cast<std::uint8_t>(std::clamp(alpha, 0.0F, 255.0F));
  return Color32::rgba(color.r(), color.g(), color.b(), a);
}

// Must place a galley exactly where text_edit_present paints it, or a click would land beside the
// glyph under the pointer. Ink that hangs 3 points left of the galley's origin moves the text 3
// points right here, as it does there.
Vec2 text_edit_hit_origin(const TextEditCall& call, const Galley& galley, float scroll_offset) {
  return {call.inner.min.x + std::max(0.0F, -text_edit_left_edge(galley)) - scroll_offset, call.inner.min.y};
}

// The order of the tests is the precedence: a pressed field looks active even while hovered, and a
// focused one keeps the hovered look after the pointer has left.
const WidgetLook& text_edit_look(const Style& style, const Response& response, bool focused) {
  if (!response.interactive) return style.widgets.noninteractive;
  if (response.pressed) return style.widgets.active;
  if (response.hovered || focused) return style.widgets.hovered;
  return style.widgets.inactive;
}

std::array<std::uint8_t, 4> text_edit_corners(std::uint8_t radius) {
  return {radius, radius, radius, radius};
}

// The UTF-8 length of each character of a run: every byte that starts a character opens one, and
// continuation bytes lengthen the last (bytes before the first start belong to none). A run of
// plain ASCII, the usual case, is all ones.
std::vector<std::uint8_t> text_edit_char_lengths(std::string_view text) {
  if (std::none_of(text.begin(), text.end(),
                   [](char c) { return (static_cast<unsigned char>(c) & 0x80U) != 0; })) {
    return std::vector<std::uint8_t>(text.size(), 1);
  }
  std::vector<std::uint8_t> lengths;
  lengths.reserve(text.size());
  for (const char c : text) {
    // A continuation byte has 10 as its top two bits. A one-byte, a two-byte and a three-byte
    // character in a row therefore give 1, 2, 3.
    if ((static_cast<unsigned char>(c) & 0xC0U) != 0x80U) {
      // The limit of 255 keeps a malformed run of continuation bytes from wrapping the count back
      // to 0.
      lengths.push_back(1);
    } else if (!lengths.empty() && lengths.back() < 255) {
      ++lengths.back();
    }
  }
  return lengths;
}

}  // namespace

// Negative when a glyph's ink starts left of the text origin. Callers turn that into a shift to
// the right so that the overhang is not clipped.
float text_edit_left_edge(const Galley& galley) {
  return std::min(galley.rect.min.x, galley.ink_rect.min.x);
}

// For a text rectangle from 0 to 100 with ink from -2 to 101 this is 103, so overhang on both
// sides counts.
float text_edit_galley_width(const Galley& galley) {
  return std::max(galley.rect.max.x, galley.ink_rect.max.x) - text_edit_left_edge(galley);
}

float text_edit_empty_row_height(const Galley& galley) {
  return galley.rows.empty() ? galley.max_row_height : galley.rows.back().height;
}

// The row is found from the caret's height, not from the character index. At a soft wrap one index
// is both the end of a row and the start of the next, and the stored position decides which of the
// two is meant.
TextEditCaret text_edit_caret(const Galley& galley, std::uint64_t char_index) {
  TextEditCaret caret;
  if (!galley.caret_positions.empty()) {
    caret.pos =
        galley.caret_positions[std::min<std::uint64_t>(char_index, galley.caret_positions.size() - 1)];
  }
  if (galley.rows.empty()) {
    caret.height = text_edit_empty_row_height(galley);
    return caret;
  }
  // Starting from the first row leaves a valid row even if no top lies at or above the caret. Rows
  // run downwards, so the last match is the nearest one.
  const GalleyRow* row = &galley.rows.front();
  for (const GalleyRow& candidate : galley.rows) {
    if (candidate.top <= caret.pos.y) row = &candidate;
  }
  caret.height = row->height;
  return caret;
}

// Falls back to an asterisk when the font has no outline face or the face has no glyph for the
// bullet. Both results view string literals, so the call may keep the view without owning it.
std::string_view masked_field_mask(const FontId& font) {
  const std::shared_ptr<const OutlineFace> face = face_for_font(font, false);
  if (face && glyph_for_char(font, *face, kTextEditBullet) != 0) return kTextEditBulletText;
  return "*";
}

// Counts characters, not bytes, so that index n of the mask stands for index n of the text. A
// newline is masked like the rest, which leaves the masked form on one line.
std::string text_edit_masked(const TextEditCall& call, std::string_view text) {
  const std::uint64_t chars = count_chars(text);
  std::string masked;
  masked.reserve(chars * call.mask.size());
  for (std::uint64_t i = 0; i < chars; ++i) masked.append(call.mask);
  return masked;
}

// With a three-byte mask, the offset after two characters becomes 6, however many bytes those two
// characters take in the text. An offset past the end maps to the end of the mask.
std::uint64_t text_edit_shown_offset(const TextEditCall& call, std::string_view text, std::uint64_t byte) {
  if (call.mask.empty()) return byte;
  return count_chars(text.substr(0, std::min<std::uint64_t>(byte, text.size()))) * call.mask.size();
}

std::shared_ptr<const Galley> text_edit_layout(const TextEditCall& call, const std::string& text,
                                               float wrap_width) {
  // A masked field never lays its own text out, so that no galley, paint list or cache holds it.
  const std::string masked = call.mask.empty() ? std::string{} : text_edit_masked(call, text);
  const std::string& laid = call.mask.empty() ? text : masked;
  // The layouter sees a read-only buffer over a local copy, so it cannot edit the field from here.
  // For a masked field that copy is the mask. A null galley from it is not an error and falls
  // through to the standard layout.
  if (call.options->layouter) {
    const std::string copy = laid;
    const ReadOnlyTextBuffer view(copy);
    if (std::shared_ptr<const Galley> galley = call.options->layouter(*call.ui, view, wrap_width))
      return galley;
  }
  return layout_wrapped(laid, call.font, call.text_color, wrap_width);
}

// Fills the call in an order that matters: masking settles whether the field is multi-line, that
// settles the wrap width, the layout settles the size, and only then can space be allocated and
// the interaction read. The options must hold a text buffer.
void text_edit_begin(Ui& ui, TextEditOptions& options, TextEditCall& call) {
  call.ui = &ui;
  call.options = &options;
  call.buffer = options.text;
  call.is_mutable = options.text->is_mutable();
  const Style& style = ui.style();
  const UiContext& context = ui.context();

  const float desired = options.desired_width.value_or(style.text_edit_width);
  // Goes negative once the cursor has passed the right edge of the area, hence the clamp to 0 and
  // then to a width of at least 1. With 150 points left, a desired width of 280 becomes 150.
  const float available = ui.max_rect().max.x - ui.cursor().x;
  float width = std::max(1.0F, std::min(desired, std::max(0.0F, available)));
  // The layout area can be wider than the screen, and wrapped text would then run out of sight.
  if (options.multiline) width = std::max(1.0F, std::min(width, screen_rect(context).width()));

  call.font = style.override_font ? *style.override_font : resolve_font_id(style, "body");
  call.text_color = style.override_text_color.value_or(style.block.text_color);
  if (options.masked) {
    // Written back into the caller's options, and ahead of the layout, because the wrap width, the
    // height and the later steps all read this flag.
    options.multiline = false;
    call.mask = masked_field_mask(call.font);
  }
  call.margin = options.draw_frame ? style.button_padding : Vec2{};
  // One letter laid out in the field's font gives the row height, so that an empty field is as
  // tall as a filled one.
  call.row_height = layout_no_wrap("M", call.font, call.text_color)->rect.height();
  const float inner_wrap_width = std::max(1.0F, width - 2.0F * call.margin.x);

  // The initial text is kept unchanged beside the working copy. Comparing the two later tells
  // whether the galley made here can be used again, and accessibility reports the initial text as
  // the previous value.
  call.initial = std::string(options.text->as_str());
  call.working = call.initial;
  call.g_wrap_width = (options.layouter || options.multiline) ? inner_wrap_width : kTextEditUnbounded;
  call.g = text_edit_layout(call, call.initial, call.g_wrap_width);

  // Zero desired rows count as one.
  const auto rows = static_cast<float>(std::max<std::uint64_t>(options.desired_rows, 1));
  float content_height = rows * call.row_height;
  if (options.multiline) {
    // A multi-line field grows with its content: five rows of 16 points need 80, even if four
    // desired rows ask for 64. It also widens for a word too long to wrap. A single-line field
    // keeps its size and scrolls instead.
    content_height = std::max(call.g->rect.height(), content_height);
    width = std::max(width, 2.0F * call.margin.x + text_edit_galley_width(*call.g));
  }
  const float height = std::max(content_height + 2.0F * call.margin.y, style.interact_size.y);

  // Taken before the branch, so the field takes an automatic id from the ui whether or not the
  // caller names one.
  const WidgetId auto_id = ui_take_auto_id(ui);
  if (options.id) {
    call.id = options.salt_id_with_parent ? widget_id_with_index(ui.id(), options.id->value) : *options.id;
  } else {
    call.id = auto_id;
  }
  call.rect = ui_allocate_space(ui, width, height);
  call.inner = Rect{call.rect.min + call.margin, call.rect.max - call.margin};

  // A field that is not interactive can still take the focus, but senses no clicks or drags.
  const Sense sense = options.interactive ? kSenseClickDragFocusable : kSenseFocusable;
  call.response = ui_interact(ui, call.rect, call.id, sense);
  // Under the pointer an interactive field keeps Tab rather than have it move the focus away.
  if (options.interactive) (void)set_focus_lock_if_hovered(call.response, kFocusLockTab);
}

// A press sets anchor and cursor to the same place, a drag moves the cursor alone, and the span
// between them is the selection. Without a pointer position nothing changes.
void text_edit_pointer(TextEditCall& call, TextEditState& state) {
  const Response& response = call.response;
  if (!response.hover_pos) return;
  const Vec2 pointer = *response.hover_pos;
  const Vec2 origin = text_edit_hit_origin(call, *call.g, state.scroll_offset);
  const auto at_pointer = [&] {
    // The galley answers with a character index, which is then turned into a byte offset of the
    // working text. This also holds for a masked field, whose galley has one mask character for
    // each character of the text.
    return char_index_to_byte(call.working, galley_cursor_at(*call.g, pointer - origin));
  };
  const bool went_down =
      with_input(call.ui->context(), [](InputState& input) { return input.buttons_pressed != 0; });
  // Both tests are needed: the anchor is placed only when a button goes down, so that a press
  // still held during a drag does not pull the anchor along with the pointer.
  if (response.pressed && went_down) {
    // The composition is displayed at the cursor, so it is dropped before the press moves the
    // cursor elsewhere.
    state.preedit.reset();
    request_focus_and_scroll(response);
    state.cursor = at_pointer();
    state.anchor = state.cursor;
  }
  if (response.dragged) state.cursor = at_pointer();
  // A press at 4 dragged to 9 leaves anchor 4 and cursor 9, and a click reported on release must
  // keep that selection. Only a click without a range clears the anchor.
  if (response.clicked && (!state.anchor || *state.anchor == *state.cursor)) {
    request_focus_and_scroll(response);
    state.cursor = at_pointer();
    state.anchor.reset();
  }
}

// Works with two galleys: d is what is painted, including a composition, and f is the working text
// alone, which accessibility describes. The state must already have a cursor.
TextEditPresented text_edit_present(TextEditCall& call, TextEditState& state) {
  Ui& ui = *call.ui;
  const Style& style = ui.style();
  const TextEditOptions& options = *call.options;
  const UiContext& context = ui.context();
  const bool focused = focused_widget(context) == call.id;
  const std::uint64_t cursor = *state.cursor;

  // The displayed text: the working text with the composition in place of the selection.
  std::string composed;
  const std::string* displayed = &call.working;
  std::uint64_t displayed_cursor = cursor;
  std::uint64_t composition_start = 0;
  std::uint64_t composition_end = 0;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> marked;
  std::uint64_t selection_start = cursor;
  std::uint64_t selection_end = cursor;
  if (state.anchor) {
    selection_start = std::min(*state.anchor, cursor);
    selection_end = std::max(*state.anchor, cursor);
  }
  if (state.preedit) {
    const Preedit& preedit = *state.preedit;
    composed = call.working;
    // The composition goes into a copy, so abandoning it leaves the working text as it was. With
    // "abcd", bytes 1 to 3 selected and "xyz" composed, the display is "axyzd", the composition
    // covers 1 to 4 and the caret stands at 4.
    composed.replace(selection_start, selection_end - selection_start, preedit.text);
    displayed = &composed;
    composition_start = selection_start;
    composition_end = selection_start + preedit.text.size();
    displayed_cursor = composition_end;
    if (preedit.cursor_range) {
      // The input method gives its range in characters of the composition, while everything here
      // is in bytes of the displayed text. The caret then follows the end of that range, not the
      // end of the composition.
      marked = std::pair{composition_start + char_index_to_byte(preedit.text, preedit.cursor_range->first),
                         composition_start + char_index_to_byte(preedit.text, preedit.cursor_range->second)};
      displayed_cursor = marked->second;
    }
  }
  const float display_wrap_width =
      (options.layouter || options.multiline) ? std::max(0.0F, call.inner.width()) : kTextEditUnbounded;
  // Text that has not changed since the call began uses the galley laid out then; only edited or
  // composed text costs another layout.
  const std::shared_ptr<const Galley> d =
      *displayed == call.initial ? call.g : text_edit_layout(call, *displayed, display_wrap_width);
  std::shared_ptr<const Galley> f = d;
  if (call.working != *displayed) {
    f = call.working == call.initial ? call.g : text_edit_layout(call, call.working, display_wrap_width);
  }
  // The caret is looked up by character count, which is the same in the text and in its mask, so
  // no masked offset is needed here.
  const TextEditCaret caret =
      text_edit_caret(*d, count_chars(std::string_view(*displayed).substr(0, displayed_cursor)));

  // Scrolling.
  const float lead = std::max(0.0F, -text_edit_left_edge(*d));
  Vec2 origin{0.0F, call.inner.min.y};
  if (!options.multiline) {
    const float w = call.inner.width();
    const float visible = std::max(1.0F, w - lead);
    const float cx = caret.pos.x;
    float s = state.scroll_offset;
    // Once the text fits again, after a deletion for instance, the offset returns to 0 so that its
    // start does not stay out of view.
    if (text_edit_galley_width(*d) <= w - 2.0F) s = 0.0F;
    const float a = std::min(cx, s);
    // Moves the text no further than the caret requires and keeps 2 points free at the right for
    // the caret. In 100 visible points a caret at 150 scrolls to 52 and appears at 98; if it then
    // goes back to 30, the offset becomes 30 and the caret sits at the left edge.
    s = cx - a > visible - 2.0F ? std::max(0.0F, cx - visible + 2.0F) : a;
    state.scroll_offset = s;
    origin.x = call.inner.min.x + lead - s;
  } else {
    origin.x = call.inner.min.x + lead - state.scroll_offset;
    // Asked for only when a key moved the caret or the focus arrived. Doing it whenever the field
    // is focused would drag the view back while the user scrolls elsewhere.
    if (call.response.interactive && focused && (call.selection_changed || call.response.gained_focus)) {
      Rect target{origin + caret.pos, origin + caret.pos + Vec2{0.0F, caret.height}};
      scroll_rect_into_view(context, target, kAlignNone, ui.scroll_chain());
    }
  }

  // Frame and focus ring.
  if (options.draw_frame) {
    const WidgetLook& look = text_edit_look(style, call.response, focused);
    RectShape frame;
    frame.rect = call.rect;
    frame.corner_radius = text_edit_corners(look.corner_radius);
    frame.fill = look.bg_fill;
    frame.stroke = look.bg_stroke;
    (void)painter_add(ui.painter(), Shape{frame});
    if (focused) {
      RectShape ring;
      // One point inside the frame and without a fill, so the ring covers neither the frame's
      // outline nor its background.
      ring.rect = Rect{call.rect.min + Vec2{1.0F, 1.0F}, call.rect.max - Vec2{1.0F, 1.0F}};
      ring.corner_radius = frame.corner_radius;
      ring.fill = kTransparent;
      ring.stroke = style.selection.stroke;
      (void)painter_add(ui.painter(), Shape{ring});
    }
  }

  // Clipping to the inner area keeps sideways scrolled text off the margin and the frame, and the
  // ui's own clip still applies.
  const Painter text_painter = make_painter(context, ui.layer(), call.inner.intersect(ui.clip_rect()));
  // The ranges are offsets into the displayed text; the galley of a masked field holds its mask.
  const auto in_galley = [&](std::uint64_t byte) { return text_edit_shown_offset(call, *displayed, byte); };
  // During a composition the selected text has been replaced on display, so its range would mark
  // the wrong characters.
  const bool paints_selection = !state.preedit && focused && selection_start != selection_end;
  // Painted ahead of the text, so the highlight lies behind the glyphs.
  if (paints_selection) {
    paint_text_range(text_painter, *d, in_galley(selection_start), in_galley(selection_end), origin,
                     style.selection.bg_fill, false, {});
  }
  if (state.preedit) {
    paint_text_range(text_painter, *d, in_galley(composition_start), in_galley(composition_end), origin,
                     std::nullopt, true, Stroke{1.0F, call.text_color});
    if (marked) {
      paint_text_range(text_painter, *d, in_galley(marked->first), in_galley(marked->second), origin,
                       text_edit_with_alpha(style.selection.bg_fill, kTextEditMarkedAlpha), true,
                       Stroke{2.0F, call.text_color});
    }
  }
  // The displayed text is tested, not the working text, so a composition in an otherwise empty
  // field already hides the hint.
  if (displayed->empty() && !options.hint_text.empty()) {
    const Color32 hint_color = text_edit_with_alpha(call.text_color, kTextEditHintAlpha);
    std::shared_ptr<const Galley> hint = layout_no_wrap(options.hint_text, call.font, hint_color);
    const Vec2 at{call.inner.min.x + std::max(0.0F, -text_edit_left_edge(*hint)), call.inner.min.y};
    (void)painter_add(text_painter, Shape{TextShape{std::nullopt, std::move(hint), at, hint_color}});
  } else {
    TextShape text{std::nullopt, d, origin, call.text_color};
    if (paints_selection) {
      const std::string_view shown(*displayed);
      // These ends are character indices, unlike the byte offsets of the range painting above, so
      // they fit a masked galley without conversion.
      text.selected_chars = std::array<std::uint64_t, 2>{count_chars(shown.substr(0, selection_start)),
                                                         count_chars(shown.substr(0, selection_end))};
      text.selected_color = style.selection.stroke.color;
    }
    (void)painter_add(text_painter, Shape{std::move(text)});
  }
  // A read-only field can be focused and have a selection, but shows no caret.
  if (focused && call.is_mutable) {
    const Vec2 top = origin + caret.pos;
    const Color32 caret_color = call.options->cursor_color.value_or(call.text_color);
    (void)painter_add(text_painter, Shape{LineSegmentShape{{top, top + Vec2{0.0F, caret.height}},
                                                           Stroke{1.0F, caret_color}}});
  }
  // The runs are cut from the working text, so they need the galley without the composition, at
  // the origin that scrolling arrived at.
  return TextEditPresented{std::move(f), origin};
}

// Needs the galley and origin from text_edit_present. The field's own node is completed last,
// because its children and selection are known only after the pass over the runs.
void text_edit_describe(const TextEditCall& call, const TextEditState& state,
                        const TextEditPresented& shown) {
  const UiContext& context = call.ui->context();
  const TextEditOptions& options = *call.options;
  ControlInfo info;
  if (!options.hint_text.empty()) info.label = options.hint_text;
  if (call.mask.empty()) {
    info.value_text = std::string(call.buffer->as_str());
    info.previous_value_text = call.initial;
  } else {
    // A fixed value stands for both the current and the previous text, so neither the content nor
    // a change of it is reported here.
    info.value_text = std::string(kMaskedFieldValue);
    info.previous_value_text = std::string(kMaskedFieldValue);
  }
  info.enabled = call.response.interactive;
  info.kind = kKindTextInput;
  describe_widget_node(context, call.id, call.rect, std::move(info));

  // The selection's ends are found in the same pass over the runs: each end belongs to the last run
  // that starts at or before it (as byte_to_run_position finds it).
  ZK_CHECK(is_char_boundary(call.working, *state.cursor) &&
               is_char_boundary(call.working, state.anchor.value_or(*state.cursor)),
           "text run positions start on a character boundary");
  // A masked field's runs hold its mask, with the selection's ends on the same characters.
  const std::string masked = call.mask.empty() ? std::string{} : text_edit_masked(call, call.working);
  const std::string& runs_text = call.mask.empty() ? call.working : masked;
  const std::uint64_t cursor = text_edit_shown_offset(call, call.working, *state.cursor);
  const std::uint64_t anchor =
      text_edit_shown_offset(call, call.working, state.anchor.value_or(*state.cursor));
  // Remembers where a run starts and its text, so that the selection's ends can be counted within
  // their runs after the loop. The view points into the text being visited, which outlives it.
  struct RunAt {
    WidgetId id{};
    std::uint64_t start = 0;
    std::string_view piece{};
  };
  RunAt anchor_run;
  RunAt cursor_run;
  // The runs are visited as views into the working text, and each run's bounds come from the rows
  // it covers only, so that all runs together cost one pass over the text and the rows.
  const Galley& f = *shown.f;
  std::vector<WidgetId> children;
  children.reserve(static_cast<std::size_t>(std::count(runs_text.begin(), runs_text.end(), '\n')) + 1);
  std::uint64_t chars_before = 0;
  for_each_text_run(runs_text, call.id, [&](WidgetId run, std::uint64_t start, std::string_view piece) {
    std::vector<std::uint8_t> lengths = text_edit_char_lengths(piece);
    // Read now because the list is moved into the node below.
    const std::uint64_t run_chars = lengths.size();
    Rect bounds = kEmptyInkRect;
    visit_galley_range_rects(f, chars_before, chars_before + run_chars, [&](const Rect& r) {
      bounds.min.x = std::min(bounds.min.x, r.min.x);
      bounds.min.y = std::min(bounds.min.y, r.min.y);
      bounds.max.x = std::max(bounds.max.x, r.max.x);
      bounds.max.y = std::max(bounds.max.y, r.max.y);
    });
    // No rectangle was visited, as for a run without characters. The run then gets a box of no
    // width at its caret, so that it still has a place on screen.
    if (bounds.min.x > bounds.max.x) {
      const Vec2 at = text_edit_caret(f, chars_before).pos;
      bounds = Rect{at, at + Vec2{0.0F, text_edit_empty_row_height(f)}};
    }
    // Galley coordinates become screen coordinates, which is how the field's own rectangle is
    // given.
    bounds = Rect{bounds.min + shown.origin, bounds.max + shown.origin};
    update_widget_node(context, run, [&](AccessNode& node) {
      node.role = Role::TextRun;
      node.value = std::string(piece);
      node.character_lengths = std::move(lengths);
      node.bounds = std::array<double, 4>{bounds.min.x, bounds.min.y, bounds.max.x, bounds.max.y};
      node.text_direction = 0;
    });
    chars_before += run_chars;
    children.push_back(run);
    // Runs come in order, so a later match replaces an earlier one. With runs starting at 0 and 6,
    // offset 6 ends up at character 0 of the second run, not at the end of the first.
    if (start <= anchor) anchor_run = RunAt{run, start, piece};
    if (start <= cursor) cursor_run = RunAt{run, start, piece};
  });
  const auto position = [](const RunAt& at, std::uint64_t byte) {
    return TextRunPosition{
        at.id, count_chars(at.piece.substr(0, std::min<std::uint64_t>(byte - at.start, at.piece.size())))};
  };
  // Without an anchor both ends are the cursor, which describes a plain caret.
  const TextSelection selection{position(anchor_run, anchor), position(cursor_run, cursor)};
  const bool multiline = options.multiline;
  const bool is_mutable = call.is_mutable;
  update_widget_node(context, call.id, [&](AccessNode& node) {
    node.role = multiline ? Role::MultilineTextInput : Role::TextInput;
    node.children = std::move(children);
    node.text_selection = selection;
    // Selecting is offered on a read-only field too, while setting the value depends on the buffer
    // being mutable.
    node.action_set_text_selection = true;
    node.action_set_value = is_mutable;
    node.read_only = !is_mutable;
  });
}

}  // namespace zk::ui
