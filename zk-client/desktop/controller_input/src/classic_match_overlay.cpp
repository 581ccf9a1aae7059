// The classic in-match overlay: the weapon panel over the match weapon palette and the network
// chat panel, in the order the frame draws them.
#include "zk/controller_input/classic_match_overlay.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "zk/base/windows_1252.h"
#include "zk/controller_input/classic_chat.h"
#include "zk/controller_input/classic_layout.h"
#include "zk/controller_input/match_weapon_palette.h"
#include "zk/engine/blast_sparks.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/paint_requests.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui/widget_text.h"

namespace zk::controller_input {

namespace {

// Draws two panels that slide with the match and turns what the player does in them into runtime
// calls. Each frame the weapon panel runs first: it follows the runtime's highlight level, submits
// a picked action and closes on success or on a press outside. The chat panel then advances its
// slide by world ticks, lets an invisible text edit change the draft, cleans the result, plays a
// typing sound, paints the draft in the palette font and sends it on Enter. Both work on the
// desktop's ClassicPanels, whose panel_activation flag is shared, so the order of the two matters.
constexpr std::uint8_t kClassicPopupOrder = 2;
constexpr float kChatPanelWidth = 640.0F;
constexpr std::int64_t kChatPanelHeight = 76;
constexpr std::size_t kChatHistoryRows = 5;
constexpr float kChatRowHeight = 12.0F;
constexpr float kChatTextSize = 11.0F;
constexpr std::uint8_t kChatPaletteTextKind = 8;
constexpr std::int32_t kChatPaletteScale = 65536;
constexpr std::uint32_t kChatCueKind = 8;
constexpr std::int32_t kChatCueVolume = 65536;
constexpr std::int32_t kChatCuePitch = 65536;
// Tested against the world tick, this gives 16 ticks off and 16 on: ticks 0 to 15 are dark, 16 to
// 31 lit.
constexpr std::uint64_t kChatBlinkBit = 16;
constexpr ui::Color32 kClassicWhite = ui::Color32::rgba(255, 255, 255, 255);

// The rectangle that removes a layer's rectangle.
constexpr ui::Rect kClassicNoLayerRect{
    {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()},
    {-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}};

// Drawing and closing both name the layer through this function, so the rectangle removed on
// closing is the one set while open.
ui::LayerId classic_weapon_layer() {
  return ui::LayerId{ui::widget_id_from_key(kClassicWeaponPanelKey), kClassicPopupOrder};
}

ui::LayerId classic_chat_layer() {
  return ui::LayerId{ui::widget_id_from_key(kClassicChatPanelKey), kClassicPopupOrder};
}

// The open flag is already false when refresh_gameplay_input runs. Turning the highlight off
// doesn't end the drawing: as long as the runtime reports a level above 0, later frames still
// paint the panel sliding out.
void classic_close_weapon_panel(ClassicOverlayDesktop& desktop, runtime::MatchRuntime* runtime,
                                const ui::UiContext& context) {
  desktop.panels().weapon_panel_open = false;
  if (runtime != nullptr) runtime->set_team_highlight(false);
  ui::set_layer_rect(context, classic_weapon_layer(), kClassicNoLayerRect);
  desktop.refresh_gameplay_input();
}

void classic_weapon_panel(ClassicOverlayDesktop& desktop, ui::Ui& ui, std::span<const WeaponEntry> weapons,
                          runtime::MatchRuntime* runtime) {
  ClassicPanels& panels = desktop.panels();
  const ui::UiContext& context = ui.context();
  const bool open = panels.weapon_panel_open;

  std::uint32_t level = 0;
  if (runtime != nullptr) {
    // The highlight request goes out before the level is read, and the level then serves as the
    // slide position. Without a runtime there is no fade: an open panel is fully shown and a
    // closed one is gone at once.
    runtime->set_team_highlight(open);
    level = runtime->team_highlight_level();
  }
  // A closed panel is still drawn while the highlight fades, sliding out with it.
  std::int32_t slide = 0;
  if (open) {
    slide = runtime != nullptr ? static_cast<std::int32_t>(level) : kPaletteFullyShown;
  } else if (runtime != nullptr && level != 0) {
    slide = static_cast<std::int32_t>(level);
  } else {
    // Returning here leaves panel_activation untouched, so the chat panel, which runs next, can
    // still use it to take the focus.
    return;
  }

  const ui::Rect screen = ui::screen_rect(context);
  const ui::Rect area = layout_weapon_palette(screen, weapons, slide);
  const ui::LayerId layer = classic_weapon_layer();
  // A panel sliding out is painted but has no layer rectangle and is disabled below, so its
  // palette can't be used any more.
  ui::set_layer_rect(context, layer, open ? area : kClassicNoLayerRect);
  ui::UiBuilder builder;
  builder.layer = layer;
  builder.max_rect = area;
  builder.disabled = !(ui.enabled() && open);
  ui::Ui panel = ui::ui_new(context, layer.id, builder);

  const ui::WidgetId surface_id = ui::widget_id_with_key(layer.id, "surface");
  // Covers the whole area without sensing clicks; it only tells whether the pointer is over the
  // panel, which decides both the team marker and what counts as an outside press.
  const ui::Response surface = ui::ui_interact(panel, area, surface_id, ui::kSenseNone);

  const std::optional<runtime::GameplayAction> pick =
      match_weapon_palette(panel, weapons, runtime, slide, desktop.weapon_panel_painter());

  bool outside_press = false;
  if (open) {
    const auto [pointer, pressed] = ui::with_input(context, [](ui::InputState& input) {
      return std::pair{input.pointer, input.buttons_pressed != 0};
    });
    if (surface.hovered && pointer && runtime != nullptr) {
      // The marker's message, if any, is dropped: a missing marker never stops the frame.
      ui::Painter marker_painter = ui::layer_painter(context, layer);
      runtime::PaintReport report;
      runtime->paint_team_marker(marker_painter, runtime::TeamMarkerRequest{pointer->x, pointer->y, &report});
    }
    if (panels.panel_activation) {
      // The press that opened the panel is not a press outside it.
      panels.panel_activation = false;
    } else {
      outside_press = pressed && !surface.hovered;
    }
  } else {
    panels.panel_activation = false;
  }

  if (pick && runtime != nullptr && desktop.runtime_input_open()) {
    const std::expected<void, base::TextError> outcome = runtime->submit_gameplay_action(*pick);
    // An empty string records success. The closing test below reads it, so it must be written
    // first.
    desktop.last_gameplay_outcome() = outcome ? std::string() : outcome.error().message();
    desktop.step_music_playlist();
  }
  // A refused pick keeps the panel open with the refusal in the outcome.
  if (open && ((pick && desktop.last_gameplay_outcome().empty()) || outside_press)) {
    classic_close_weapon_panel(desktop, runtime, context);
  }
}

// Ties the slide and the caret hold to world ticks instead of frames, so a paused tick freezes
// them. The first tick seen, or one lower than the last, only sets the starting point and moves
// nothing.
void classic_chat_ticks(ClassicPanels& panels, runtime::MatchRuntime& runtime) {
  const std::optional<std::uint64_t> tick = runtime.world_tick();
  if (!tick) return;
  if (panels.chat_last_tick && *panels.chat_last_tick < *tick) {
    // Ticks above the cap are dropped, not carried over, because the last tick is set to the
    // current one afterwards. A long stall therefore can't cause a long loop.
    const std::uint64_t steps = std::min(*tick - *panels.chat_last_tick, kChatTicksPerFrame);
    const std::int32_t target = panels.chat_open ? kChatSlideShown : 0;
    for (std::uint64_t i = 0; i < steps; ++i) {
      panels.caret_hold = std::max(panels.caret_hold - 1, 0);
      panels.chat_slide = chat_slide_step(panels.chat_slide, target);
    }
  }
  panels.chat_last_tick = *tick;
}

void classic_fill(const ui::Painter& painter, float x0, float y0, float x1, float y1) {
  (void)ui::painter_rect_filled(painter, ui::Rect{{x0, y0}, {x1, y1}}, kClassicWhite);
}

// Paints one part of the draft in the palette font and answers its width in whole pixels.
float classic_paint_draft_part(runtime::MatchRuntime& runtime, const ui::Painter& painter,
                               std::string_view part, float x, float y) {
  if (part.empty()) return 0.0F;
  const auto bytes = base::encode_windows_1252(part);
  if (!bytes || bytes->empty()) return 0.0F;
  runtime::PaintReport report;
  runtime.draw_palette_text(
      runtime::PaletteTextRequest{*bytes, kChatPaletteTextKind, kChatPaletteScale, x, y, &painter, &report});
  // A part that wasn't painted, or came back with a message, counts as zero wide, so the text or
  // caret after it starts at this part's own x.
  if (!report.painted || !report.message.empty()) return 0.0F;
  return std::round(report.width);
}

// Only looks at the events and leaves them in place for other readers of the frame's input.
bool classic_enter_pressed(const ui::UiContext& context) {
  return ui::with_input(context, [](ui::InputState& input) {
    return std::any_of(input.events.begin(), input.events.end(), [](const ui::InputEvent& e) {
      return e.kind == ui::EventKind::Key && e.pressed && e.key == ui::Key::Enter;
    });
  });
}

// Whether the text holds only white space: the spaces a chat line can hold are the space and the
// no-break space.
bool classic_blank(std::string_view text) {
  // The draft is UTF-8 at this point, so the no-break space is two bytes. It can occur there
  // because chat_char_allowed accepts U+00A0.
  constexpr std::string_view kNoBreakSpace = "\xC2\xA0";
  while (!text.empty()) {
    if (text.front() == ' ') {
      text.remove_prefix(1);
    } else if (text.starts_with(kNoBreakSpace)) {
      text.remove_prefix(kNoBreakSpace.size());
    } else {
      return false;
    }
  }
  // An empty text ends here as well, which keeps Enter in an empty draft from sending anything.
  return true;
}

// The order of the steps carries the result: ticks before the position, the edit before cleaning,
// cleaning before the sound and the painting, and sending last. Everything after the edit relies
// on the cleaned draft.
void classic_chat_panel(ClassicOverlayDesktop& desktop, ui::Ui& ui) {
  ClassicPanels& panels = desktop.panels();
  runtime::MatchRuntime* runtime = desktop.match_runtime();
  if (runtime == nullptr || !runtime->is_network_match()) {
    // Outside a network match the chat closes at once, without sliding out, and input is refreshed
    // only if it had been open.
    if (panels.chat_open) {
      panels.chat_open = false;
      panels.chat_typing = false;
      desktop.refresh_gameplay_input();
    }
    return;
  }

  classic_chat_ticks(panels, *runtime);
  // An even number of pixels, 0 to 76.
  const auto offset = static_cast<float>(
      ((static_cast<std::int64_t>(panels.chat_slide) * kChatPanelHeight) >> 16) & ~std::int64_t{1});
  // A chat that has just opened may still be at offset 0; it is processed anyway so that its edit
  // exists and can take the focus. For the offset itself, a slide of 6553 gives 7, made even as 6.
  if (offset == 0.0F && !panels.chat_open) return;

  const std::vector<std::string> history = runtime->chat_history();
  const std::vector<std::string> machines = runtime->chat_machines();
  const auto width = static_cast<float>(chat_history_width(machines.size()));

  const ui::UiContext& context = ui.context();
  const ui::Rect screen = ui::screen_rect(context);
  const float x = screen.center().x - kChatPanelWidth / 2.0F;
  // At offset 76 the panel's top meets the screen's top; at offset 6 it sits 70 pixels above it.
  const float y = screen.min.y + offset - static_cast<float>(kChatPanelHeight);
  const ui::Rect rect{{x, y}, {x + kChatPanelWidth, y + static_cast<float>(kChatPanelHeight)}};
  const ui::LayerId layer = classic_chat_layer();
  ui::set_layer_rect(context, layer, rect);
  ui::UiBuilder builder;
  builder.layer = layer;
  builder.max_rect = rect;
  ui::Ui panel = ui::ui_new(context, layer.id, builder);
  const ui::Painter& painter = panel.painter();

  // The frame lines, with no background fill.
  classic_fill(painter, x, y, x + 640.0F, y + 1.0F);
  classic_fill(painter, x, y + 74.0F, x + 640.0F, y + 75.0F);
  classic_fill(painter, x, y, x + 1.0F, y + 75.0F);
  classic_fill(painter, x + 639.0F, y, x + 640.0F, y + 75.0F);
  // The separator spans only the history column, with the draft below it; the machine column to
  // the right stays undivided.
  classic_fill(painter, x, y + 61.0F, x + width, y + 62.0F);

  // The last lines, oldest first; the newest ends at the separator. The runtime's lines carry no
  // kind, so they take the default colour of kind 0.
  const std::size_t shown = std::min(kChatHistoryRows, history.size());
  for (std::size_t i = 0; i < shown; ++i) {
    // With two lines the tops are y + 37 and y + 49; with five the first is at y + 1. The newest
    // line thus keeps its place however few there are.
    const float top = y + 61.0F - kChatRowHeight * static_cast<float>(shown - i);
    ui::WidgetText text = ui::widget_text_from_string(history[history.size() - shown + i]);
    text.size = kChatTextSize;
    text.color = chat_line_color(0);
    (void)put_widget_at(panel, ui::Rect{{x + 2.0F, top}, {x + width - 2.0F, top + kChatRowHeight}},
                        std::move(text));
  }
  for (std::size_t k = 0; k < machines.size(); ++k) {
    const float top = y + 1.0F + kChatRowHeight * static_cast<float>(k);
    ui::WidgetText text = ui::widget_text_from_string(machines[k]);
    text.size = kChatTextSize;
    (void)put_widget_at(panel, ui::Rect{{x + width + 2.0F, top}, {x + 638.0F, top + kChatRowHeight}},
                        std::move(text));
  }

  // Must be copied before the edit runs, as the edit changes chat_draft in place. The caret hold
  // and the typing sound both come from comparing against it.
  const std::string before = panels.chat_draft;
  // Taking the flag clears it, so the edit asks for focus once per activation and not on each
  // frame.
  const bool activation = std::exchange(panels.panel_activation, false);
  // Read before an edit can renew the hold, so a change made in this frame keeps the caret lit
  // from the next one on.
  const std::int32_t hold_at_draw = panels.caret_hold;
  bool focused = false;
  bool send = false;
  std::optional<std::size_t> caret;
  if (panels.chat_open) {
    const ui::Rect edit_rect{{x + 2.0F, y + 62.0F}, {x + width - 2.0F, y + 74.0F}};
    ui::UiBuilder edit_builder;
    edit_builder.max_rect = edit_rect;
    ui::Ui edit_region = ui::ui_new_child(panel, edit_builder);
    // The edit paints nothing of its own text: what the user sees of the draft is the palette font
    // text painted below. The style change stays in the edit's own region.
    ui::Style& style = ui::ui_style_mut(edit_region);
    style.override_text_color = ui::kTransparent;
    style.selection.bg_fill = ui::kTransparent;
    style.selection.stroke.color = ui::kTransparent;

    // The generation is part of the id, so a new generation makes a different widget, and state
    // stored under the old id, such as the cursor, no longer applies.
    const ui::WidgetId edit_id =
        ui::widget_id_from_key_u32(kClassicChatDraftKey, panels.chat_draft_generation);
    ui::StringTextBuffer buffer(panels.chat_draft);
    ui::TextEditOptions options;
    options.text = &buffer;
    options.id = edit_id;
    options.hint_text = std::string(kClassicChatDraftLabel);
    options.desired_width = edit_rect.width();
    options.char_limit = kChatDraftLimit;
    options.draw_frame = false;
    const ui::Response edit = ui::text_edit_show(edit_region, std::move(options));
    if (activation) ui::request_focus_and_scroll(edit);
    focused = ui::focused_widget(context) == edit_id;
    send = focused && classic_enter_pressed(context);
    if (const std::optional<std::uint64_t> cursor = ui::text_edit_cursor_get(context, edit_id)) {
      const std::string_view draft = panels.chat_draft;
      // The cursor is a byte offset and is kept as a character count: in "aéb" offset 3 becomes 2.
      // The split below turns it back into bytes of the cleaned draft.
      caret = chat_char_count(draft.substr(0, std::min<std::uint64_t>(*cursor, draft.size())));
    }
  }

  // Cleaning comes before the comparison, so typing a refused character leaves the draft equal to
  // its earlier copy: no sound is played and the caret hold isn't renewed.
  const std::string sanitized = sanitize_chat_text(panels.chat_draft);
  if (sanitized != panels.chat_draft) panels.chat_draft = sanitized;
  if (panels.chat_draft != before) panels.caret_hold = kChatCaretHold;

  // The queue is emptied even while a closed panel slides out, so codes handled there can't sound
  // in a later frame.
  const std::vector<std::uint8_t> codes = std::exchange(panels.chat_edit_queue, {});
  const std::size_t now_chars = chat_char_count(panels.chat_draft);
  const std::size_t before_chars = chat_char_count(before);
  const std::uint8_t cue = chat_typing_cue(codes, now_chars > before_chars, now_chars < before_chars);
  if (cue != kChatNoSound) {
    // The cue is an offset of 0 or 1 from kChatTypingSound; kChatNoSound has to be ruled out first
    // or it would be added as well.
    runtime->queue_audio_cue(
        engine::CueRequest{kChatTypingSound + cue, kChatCueKind, kChatCueVolume, kChatCuePitch, 0});
  }
  // A closed chat never reaches the focus test, so this also clears the typing state while the
  // panel slides out.
  panels.chat_typing = focused;

  // The draft split at the caret (all of it before the caret when there is none), in the palette font.
  const std::string_view draft = panels.chat_draft;
  std::size_t split = draft.size();
  if (caret) {
    split = 0;
    for (std::size_t chars = 0; split < draft.size() && chars < *caret; ++chars) {
      // Steps over one lead byte, then over its continuation bytes, so the draft is never cut
      // inside a character. If cleaning shortened the draft, the walk stops at its end.
      ++split;
      while (split < draft.size() && (static_cast<unsigned char>(draft[split]) & 0xC0U) == 0x80U) ++split;
    }
  }
  // Painting the first part is also what measures it; the second part and the caret are both
  // placed from this width.
  const float text_width =
      classic_paint_draft_part(*runtime, painter, draft.substr(0, split), x + 2.0F, y + 62.0F);
  (void)classic_paint_draft_part(*runtime, painter, draft.substr(split), x + 2.0F + text_width, y + 62.0F);

  const bool blink_on = panels.chat_last_tick && (*panels.chat_last_tick & kChatBlinkBit) != 0;
  if (focused && (hold_at_draw > 0 || blink_on)) {
    classic_fill(painter, x + 2.0F + text_width, y + 63.0F, x + 3.0F + text_width, y + 73.0F);
    classic_fill(painter, x + 3.0F + text_width, y + 63.0F, x + 4.0F + text_width, y + 73.0F);
  }

  if (send && !classic_blank(panels.chat_draft)) {
    // The line goes out as typed, spaces included; the chat stays open.
    const std::string line = std::exchange(panels.chat_draft, {});
    const std::expected<void, base::TextError> sent = runtime->send_chat(line);
    if (!sent) desktop.set_controls_status(sent.error().message());
  }
}

}  // namespace

// The view option is worked out before either panel runs, so a panel that closes during this frame
// still counts as open until the next one.
void classic_match_overlay(ClassicOverlayDesktop& desktop, ui::Ui& ui, std::span<const WeaponEntry> weapons) {
  ClassicPanels& panels = desktop.panels();
  runtime::MatchRuntime* runtime = desktop.match_runtime();
  if (runtime != nullptr) runtime->set_view_option(panels.chat_open || panels.weapon_panel_open ? 1 : 0);
  classic_weapon_panel(desktop, ui, weapons, runtime);
  classic_chat_panel(desktop, ui);
}

}  // namespace zk::controller_input
