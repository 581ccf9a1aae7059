// The original-style in-match menu: its entry point, its modal window with the main page and the
// confirmation page, and the record updates after drawing.
#include "zk/match_menu/original_match_menu.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::match_menu {
namespace {

using match_normal::kMenuChoiceDraw;
using match_normal::kMenuChoiceNone;
using match_normal::kMenuChoiceQuit;
using match_normal::kMenuChoiceSuddenDeath;
using match_normal::MatchMenuRecord;

// Alpha 160 of 255 covers the screen with about 63 percent black, so the match stays visible
// around the window.
constexpr ui::Color32 kBackdrop = ui::Color32::rgba(0, 0, 0, 160);
constexpr ui::Color32 kBlack = ui::Color32::rgba(0, 0, 0, 255);
constexpr ui::Color32 kWhite = ui::Color32::rgba(255, 255, 255, 255);
// The window's own adjustments of the classic look: a grey outline on every widget state, white
// faces with a darker one for disabled buttons, black text, and a navy and amber accent.
constexpr ui::Color32 kOutline = ui::Color32::rgba(128, 128, 128, 255);
constexpr ui::Color32 kDisabledFace = ui::Color32::rgba(160, 160, 160, 255);
constexpr ui::Color32 kDarkGrey = ui::Color32::rgba(40, 40, 40, 255);
constexpr ui::Color32 kNavy = ui::Color32::rgba(0, 70, 130, 255);
constexpr ui::Color32 kAmber = ui::Color32::rgba(255, 200, 80, 255);

// The ids come from fixed keys alone, so they are the same in each frame, and the remembered size
// and presence belong to the window and not to one match. `modal` has to stay the first member:
// initializers run in declaration order and the others are derived from it.
struct WindowIds {
  ui::WidgetId modal =
      ui::widget_id_with_key(ui::widget_id_from_key(match_normal::kMatchMenuRecordKey), kModalKey);
  ui::WidgetId presence = ui::widget_id_with_key(modal, kModalPresenceKey);
  ui::WidgetId size = ui::widget_id_with_key(modal, kModalSizeKey);
  ui::WidgetId backdrop = ui::widget_id_with_key(modal, "backdrop");
  ui::WidgetId content = ui::widget_id_with_key(modal, "content");
  ui::WidgetId body = ui::widget_id_with_key(modal, "body");
};

// Any value other than sudden death and draw reads as quit. The label is more than text:
// `window_button` derives the button's id from it.
std::string_view choice_label(std::uint8_t kind) {
  switch (kind) {
    case kMenuChoiceSuddenDeath:
      return kSuddenDeathText;
    case kMenuChoiceDraw:
      return kDrawGameText;
    default:
      return kQuitGameText;
  }
}

// Asked only while a confirmation is open; `kMenuChoiceNone` would fall through to the quit
// question.
std::string_view choice_question(std::uint8_t kind) {
  switch (kind) {
    case kMenuChoiceSuddenDeath:
      return kSuddenDeathQuestion;
    case kMenuChoiceDraw:
      return kDrawQuestion;
    default:
      return kQuitQuestion;
  }
}

// Snaps to the nearest whole pixel: 10.3 at scale 1.5 is 15.45 pixels, rounds to 15 and gives
// 10.0. A scale of zero or less leaves the value as it is and avoids the division.
float to_pixels(float value, float scale) {
  return scale > 0.0F ? std::round(value * scale) / scale : value;
}

// Rounds upwards, so a measured size never ends up smaller than its content: 10.3 at scale 1.5 is
// 15.45 pixels, becomes 16 and gives about 10.67.
float up_to_pixels(float value, float scale) {
  return scale > 0.0F ? std::ceil(value * scale) / scale : value;
}

// Records this frame as one in which the window shows; true in the first frame of a showing.
bool note_presence(const ui::UiContext& context, const WindowIds& ids) {
  const std::uint64_t frame = ui::frame_number(context);
  const ui::WidgetMemoryGuard guard(context);
  const auto presence = ui::widget_state_get_pair(guard.memory(), ids.presence);
  // The pair holds the last frame shown and the first frame of the showing. With {20, 18} stored,
  // frame 20 (another pass) and frame 21 both continue the showing and keep 18; frame 25 comes
  // after a gap and starts a new one at 25.
  const bool continues = presence && ((*presence)[0] == frame || (*presence)[0] + 1 == frame);
  const std::uint64_t first = continues ? (*presence)[1] : frame;
  ui::widget_state_put_pair(guard.memory(), ids.presence, {frame, first});
  return first == frame;
}

// Changes the style of the given `ui`, here the window's content. The classic visuals go first,
// because the lines after them replace parts of that look.
void apply_window_style(ui::Ui& ui) {
  frontend_controls::apply_original_visuals(ui);
  ui::Style& style = ui::ui_style_mut(ui);
  const ui::Stroke outline{1.0F, kOutline};
  // The common look for all four states. It has to come before the per-state faces below, which it
  // would otherwise overwrite with white.
  for (ui::WidgetLook* look : {&style.widgets.noninteractive, &style.widgets.inactive, &style.widgets.hovered,
                               &style.widgets.active}) {
    look->bg_stroke = outline;
    look->fg_stroke = ui::Stroke{1.0F, kBlack};
    look->bg_fill = kWhite;
    look->weak_bg_fill = kWhite;
  }
  style.widgets.noninteractive.bg_fill = kDisabledFace;
  style.widgets.noninteractive.weak_bg_fill = kDisabledFace;
  style.widgets.hovered.bg_fill = kAmber;
  style.widgets.hovered.weak_bg_fill = kAmber;
  style.widgets.active.bg_fill = kNavy;
  style.widgets.active.weak_bg_fill = kNavy;
  style.widgets.active.fg_stroke = ui::Stroke{1.0F, kWhite};
  style.selection.bg_fill = kNavy;
  style.selection.stroke = ui::Stroke{1.0F, kWhite};
  style.thin_scroll_track = kDarkGrey;
  style.override_text_color = kBlack;
}

ui::WidgetText heading(std::string_view text) {
  ui::WidgetText out = ui::widget_text_from_str(text);
  out.size = kHeadingSize;
  return out;
}

// What the window's pages did in this frame.
struct PageResult {
  bool any_button = false;
  bool returned = false;
  // Filled only through `confirm_once`, by Yes or by the view switch. It stays empty when a
  // repeated pass reports the same click.
  std::optional<std::uint8_t> confirmed{};
};

// `record` refers to the working copy in `original_match_menu`, so what a page changes here
// reaches the widget memory only with the store at the end of that call. Both references are valid
// only during the call.
struct PageInput {
  const OriginalMenuArgs& args;
  MatchMenuRecord& record;
  std::uint64_t frame = 0;
  ui::WidgetId modal{};
  bool immersive = false;
};

// A second pass of the same frame sees the same activation again; it counts once.
void confirm_once(const PageInput& in, PageResult& result, std::uint8_t kind) {
  MatchMenuRecord& record = in.record;
  // If Yes is taken in frame 50, the guard holds 50 and another pass of frame 50 leaves
  // `confirmed` empty. The guard is part of the stored record and `close_menu` does not touch it,
  // so it outlasts the closing of the window.
  if (record.confirm_guard_present != 0 && record.confirm_guard_frame == in.frame) return;
  record.confirm_guard_present = 1;
  record.confirm_guard_frame = in.frame;
  result.confirmed = kind;
}

// The id depends on the modal and the label, not on the position, so a button keeps its identity
// when lines above it come or go. Two buttons shown together therefore need different labels.
ui::Response window_button(ui::Ui& ui, const PageInput& in, std::string_view label, bool enabled) {
  ui::ButtonParams params;
  params.id = ui::widget_id_with_key(in.modal, label);
  params.text = ui::widget_text_from_str(label);
  const bool was_enabled = ui.enabled();
  // A button can only narrow the surrounding enabled state. The old state is put back afterwards,
  // or everything drawn after a disabled choice would be disabled as well.
  ui.set_enabled(was_enabled && enabled);
  const ui::Response response = ui::ui_button(ui, params);
  ui.set_enabled(was_enabled);
  return response;
}

// Draws the page and turns clicks into changes of the record or of `result`. A clicked choice only
// sets `confirm_kind`; as the page for this pass is already picked, the question appears with the
// next pass.
void main_page(ui::Ui& ui, const PageInput& in, PageResult& result) {
  MatchMenuRecord& record = in.record;
  static_cast<void>(ui::ui_label(ui, heading(kMenuButtonText), 255));
  static_cast<void>(ui::ui_label(ui, std::string(kRoundVictoriesText)));
  // An absent tally and an empty one differ: without a tally the fixed text is shown, while an
  // empty tally gives no rows and no text.
  if (in.args.tally) {
    for (const MenuTally& entry : *in.args.tally) {
      std::string line(menu_team_name(in.args.teams, entry.team_key));
      line += ": ";
      line += std::to_string(entry.wins);
      static_cast<void>(ui::ui_label(ui, std::move(line)));
    }
  } else {
    static_cast<void>(ui::ui_label(ui, ui::widget_text_from_str(kNoTallyText), ui::kWrapAtWidth));
  }
  struct Choice {
    std::uint8_t kind;
    bool enabled;
  };
  const std::array<Choice, 3> choices{{{kMenuChoiceSuddenDeath, in.args.sudden_death_available},
                                       {kMenuChoiceDraw, in.args.draw_available},
                                       {kMenuChoiceQuit, true}}};
  for (const Choice& choice : choices) {
    const ui::Response response = window_button(ui, in, choice_label(choice.kind), choice.enabled);
    frontend_controls::paint_focus_cue(ui, response, kWhite, false);
    // Set when a confirmation was cancelled, to bring the focus back to the choice it came from.
    // The request is cleared even if that choice is now disabled, so it cannot take the focus in
    // some later frame.
    if (record.refocus_choice == choice.kind) {
      if (choice.enabled) ui::request_focus_and_scroll(response);
      record.refocus_choice = kMenuChoiceNone;
    }
    // `enabled` is tested again beside the click, so a confirmation never opens for an unavailable
    // action.
    if (response.clicked && choice.enabled) {
      result.any_button = true;
      record.confirm_kind = choice.kind;
      // Read by `confirmation_page` when it is first drawn, to put the focus on No.
      record.focus_no_request = 1;
    }
  }
  // The match view switches at once and closes the window; nothing of the match changes.
  const ui::Response view = window_button(ui, in, in.immersive ? kPanelsViewText : kFullWindowViewText, true);
  frontend_controls::paint_focus_cue(ui, view, kWhite, false);
  if (view.clicked) {
    result.any_button = true;
    confirm_once(in, result, match_normal::kMenuChoiceSwitchView);
  }
  if (!in.args.sudden_death_available)
    static_cast<void>(ui::ui_label(ui, ui::widget_text_from_str(kSuddenDeathUnavailable), ui::kWrapAtWidth));
  if (!in.args.draw_available)
    static_cast<void>(ui::ui_label(ui, ui::widget_text_from_str(kDrawUnavailable), ui::kWrapAtWidth));
  const ui::Response back = window_button(ui, in, kReturnText, true);
  // A newly opened window ends up with its focus on Return, which leaves the match as it is. After
  // a cancelled confirmation the focus stays with the choice refocused above.
  frontend_controls::claim_dialog_focus(ui, back);
  frontend_controls::paint_focus_cue(ui, back, kWhite, false);
  if (back.clicked) {
    result.any_button = true;
    result.returned = true;
  }
}

void confirmation_page(ui::Ui& ui, const PageInput& in, PageResult& result) {
  MatchMenuRecord& record = in.record;
  // Copied first, because the No branch clears `confirm_kind` and still needs the old value for
  // `refocus_choice`.
  const std::uint8_t kind = record.confirm_kind;
  static_cast<void>(ui::ui_label(ui, heading(choice_question(kind)), ui::kWrapAtWidth));
  if (kind == kMenuChoiceDraw)
    static_cast<void>(ui::ui_label(ui, ui::widget_text_from_str(kDrawExplanation), ui::kWrapAtWidth));
  ui::UiBuilder row_builder;
  row_builder.layout = 0;
  ui::Ui row = ui::ui_new_child(ui, row_builder);
  const ui::Response yes = window_button(row, in, kYesText, true);
  frontend_controls::paint_focus_cue(row, yes, kWhite, false);
  const ui::Response no = window_button(row, in, kNoText, true);
  frontend_controls::paint_focus_cue(row, no, kWhite, false);
  // The row's space in the page, so that the window's frame takes the buttons in.
  const ui::Rect used = row.used_rect();
  static_cast<void>(ui::ui_allocate_space(ui, used.width(), used.height()));
  // Done once per confirmation. Repeating it in each frame would pull the focus back whenever the
  // player moves to Yes.
  if (record.focus_no_request != 0) {
    ui::request_focus_and_scroll(no);
    record.focus_no_request = 0;
  }
  // Yes leaves `confirm_kind` alone; `close_menu` clears it once the confirmed choice has been
  // taken up.
  if (yes.clicked) {
    result.any_button = true;
    confirm_once(in, result, kind);
  } else if (no.clicked) {
    result.any_button = true;
    record.confirm_kind = kMenuChoiceNone;
    record.refocus_choice = kind;
    record.focus_no_request = 0;
  }
}

// The order is left, top, right, bottom; readers of `window_rect` and `cursor_clip` index by it.
std::array<float, 4> from_rect(const ui::Rect& r) {
  return {r.min.x, r.min.y, r.max.x, r.max.y};
}

// The focus is asked for twice: here for the remembered widget, and through `refocus_after_close`
// on the next active pass, when the entry button is drawn enabled again. `return_focus` itself
// stays in the record.
void close_menu(ui::Ui& ui, MatchMenuRecord& record) {
  record.open = 0;
  record.refocus_after_close = 1;
  record.confirm_kind = kMenuChoiceNone;
  if (record.return_focus_present != 0) ui::request_focus(ui.context(), record.return_focus);
}

}  // namespace

// Takes the first team with the key, should there be several. The result is a view and not a copy;
// `main_page` copies it into its own string at once.
std::string_view menu_team_name(std::span<const MenuTeam> teams, std::uint64_t key) {
  const auto found = std::ranges::find(teams, key, &MenuTeam::key);
  return found != teams.end() ? found->name : kTeamNameUnavailable;
}

// The minimum wins on a narrow screen, even if the screen less the inset is smaller than that.
// `std::clamp` needs `kBodyMinWidth` to be no greater than `kBodyMaxWidth`.
float menu_body_width(float screen_width) {
  return std::clamp(screen_width - kBodyWidthInset, kBodyMinWidth, kBodyMaxWidth);
}

// Runs once per pass. It loads the match's record, works on a local copy and stores it on both
// ways out: early when the menu is closed, or after the window has been drawn. The returned choice
// is `kMenuChoiceNone` except in the pass that confirms one, and the caller carries it out, since
// nothing here acts on the match.
MatchMenuOutcome original_match_menu(ui::Ui& ui, const OriginalMenuArgs& args) {
  const ui::UiContext& context = ui.context();
  MatchMenuRecord record = match_normal::match_menu_state(context, args.match);
  // The cue and the cursor are results of one pass. Clearing them before anything else keeps an
  // early return from storing the previous frame's values again.
  record.pending_cue_present = 0;
  record.cursor_layer_order = match_normal::kNoCursorLayer;

  // 1. A suppressed menu is closed and forgets its requests; an open confirmation whose action is no
  // longer available goes back to the main page.
  if (!args.active) {
    // The whole record is replaced, the open flag included, so the early return below is taken and
    // no window is drawn.
    record = match_normal::default_match_menu_record(args.match);
  } else if ((record.confirm_kind == kMenuChoiceSuddenDeath && !args.sudden_death_available) ||
             (record.confirm_kind == kMenuChoiceDraw && !args.draw_available)) {
    // The main page finds this choice disabled and drops the request without moving the focus. A
    // quit confirmation is not tested here and stays open whatever becomes available or not.
    record.refocus_choice = record.confirm_kind;
    record.confirm_kind = kMenuChoiceNone;
    record.focus_no_request = 0;
  }

  // 2. The entry point: the page's button, or the world view when the match fills the window.
  bool immersive = false;
  {
    const ui::WidgetMemoryGuard guard(context);
    immersive =
        ui::widget_state_get_byte(guard.memory(), ui::widget_id_from_key(kImmersiveMatchKey)).value_or(0) !=
        0;
  }
  // The world view is the place to return to when there is no page button; otherwise the button's
  // own id replaces it below.
  ui::WidgetId return_focus = ui::widget_id_from_choice(args.match, kGameplayWorldKey);
  bool button_clicked = false;
  if (!immersive) {
    ui::ButtonParams params;
    params.id = ui::widget_id_with_key(ui.id(), kMenuButtonKey);
    params.text = ui::widget_text_from_str(kMenuButtonText);
    const bool was_enabled = ui.enabled();
    ui.set_enabled(was_enabled && args.active && record.open == 0);
    const ui::Response button = ui::ui_button(ui, params);
    frontend_controls::paint_focus_cue(ui, button, kBlack, true);
    ui.set_enabled(was_enabled);
    return_focus = button.id;
    button_clicked = button.clicked && args.active && record.open == 0 && was_enabled;
  }
  // Uses this frame's `return_focus`, not the stored one, because the view may have switched while
  // the menu closed and the entry point is then a different widget.
  if (args.active && record.refocus_after_close != 0) {
    ui::request_focus(context, return_focus);
    record.refocus_after_close = 0;
  }
  if (args.active && record.open == 0) {
    // The key press is consumed, not just read. Step 5 looks for Escape in the same pass, and
    // would otherwise close the window with the press that opened it.
    const bool escape = ui::with_input(context, [](ui::InputState& input) {
      return ui::consume_key(input, ui::Modifiers{}, ui::Key::Escape) > 0;
    });
    if (escape || button_clicked) {
      record.open = 1;
      record.return_focus_present = 1;
      record.return_focus = return_focus;
    }
  }
  if (record.open == 0) {
    match_normal::store_match_menu_record(context, record);
    return MatchMenuOutcome{args.match, kMenuChoiceNone};
  }

  // 3. The window on its modal layer over a dimmed screen.
  const std::uint8_t confirm_at_start = record.confirm_kind;
  const WindowIds ids;
  const bool first_frame = note_presence(context, ids);
  const ui::LayerId layer{ids.modal, kMenuLayerOrder};
  ui::set_modal_layer(context, layer);
  const ui::Rect screen = ui::screen_rect(context);
  const float scale = ui::display_scale(context);
  // The size measured in the previous showing or frame; the defaults serve until there is one. The
  // position therefore follows a change of page one frame late.
  ui::Vec2 size{kDefaultWindowWidth, kDefaultWindowHeight};
  {
    const ui::WidgetMemoryGuard guard(context);
    if (const auto stored = ui::widget_state_get_vec2(guard.memory(), ids.size)) size = *stored;
  }
  // Keeps the margin on both sides and never goes below 1, even on a screen smaller than its
  // margins.
  size.x = std::max(std::min(size.x, screen.width() - 2.0F * kScreenMargin), 1.0F);
  size.y = std::max(std::min(size.y, screen.height() - 2.0F * kScreenMargin), 1.0F);
  // Centred, then snapped: a width of 401 on a screen of 640 gives 119.5, which becomes 120 at
  // scale 1.
  const ui::Vec2 top_left{to_pixels(screen.min.x + (screen.width() - size.x) / 2.0F, scale),
                          to_pixels(screen.min.y + (screen.height() - size.y) / 2.0F, scale)};
  const ui::Rect window = ui::Rect::from_min_size(top_left, size);

  const ui::Painter backdrop_painter = ui::make_painter(context, layer, screen);
  static_cast<void>(ui::painter_rect_filled(backdrop_painter, screen, kBackdrop));
  // Covers the whole screen, the window's area included, so step 5 counts its clicks only when the
  // pointer is not inside the frame.
  const ui::Response backdrop = ui::context_interact(context, screen, screen, ids.backdrop,
                                                     ui::Sense{ui::Sense::kClick}, true, layer, {});
  // The frame has to be painted beneath the content, but its size is known only after the content
  // is laid out. This empty shape holds its place in the order until `painter_set` fills it.
  const std::size_t frame_slot = ui::painter_add(backdrop_painter, ui::Shape{ui::NoopShape{}});
  const ui::Response body_response =
      ui::context_interact(context, window, screen, ids.body, ui::kSenseNone, true, layer, {});

  const float body_width = menu_body_width(screen.width());
  ui::UiBuilder builder;
  builder.id = ids.content;
  builder.layer = layer;
  // The bottom is the lower of the remembered height and the screen's end less its margins, so a
  // page taller than the last one has room to be laid out and measured.
  builder.max_rect =
      ui::Rect{{top_left.x + kContentMargin, top_left.y + kContentMargin},
               {top_left.x + kContentMargin + body_width,
                std::max(top_left.y + size.y, screen.max.y - 2.0F * kScreenMargin) - kContentMargin}};
  ui::Ui content = ui::ui_new(context, ids.content, builder);
  apply_window_style(content);

  ui::ScrollArea scroll;
  scroll.id_salt = ui::widget_id_from_key(kBodyKey).value;
  scroll.max_width = body_width;
  scroll.max_height = std::max(screen.height() - kBodyHeightInset, 1.0F);
  scroll.auto_shrink_x = false;
  const PageInput in{args, record, ui::frame_number(context), ids.modal, immersive};
  const PageResult result = ui::scroll_area_show(content, scroll, [&](ui::Ui& inner) {
                              // A space without height but with the full width, so that a page of
                              // short lines is measured as wide as any other and the window keeps
                              // its width.
                              static_cast<void>(ui::ui_allocate_space(inner, body_width, 0.0F));
                              PageResult page;
                              if (record.confirm_kind == kMenuChoiceNone) {
                                main_page(inner, in, page);
                              } else {
                                confirmation_page(inner, in, page);
                              }
                              return page;
                            }).inner;

  // 4. The window remembers its measured size and paints its frame behind the content.
  const ui::Rect used = content.used_rect();
  const ui::Rect frame{{used.min.x - kContentMargin, used.min.y - kContentMargin},
                       {used.max.x + kContentMargin, used.max.y + kContentMargin}};
  {
    // Stored for the next frame's centring. The smallest size applies before rounding up, so 331.2
    // at scale 1 is kept as 332.
    const ui::Vec2 measured{
        up_to_pixels(std::max(used.width() + 2.0F * kContentMargin, kSmallestWindowWidth), scale),
        up_to_pixels(std::max(used.height() + 2.0F * kContentMargin, kSmallestWindowHeight), scale)};
    const ui::WidgetMemoryGuard guard(context);
    ui::widget_state_put_vec2(guard.memory(), ids.size, measured);
  }
  ui::painter_set(context, frame_slot,
                  ui::Shape{ui::RectShape{frame,
                                          {},
                                          content.style().window_fill,
                                          content.style().widgets.noninteractive.bg_stroke,
                                          ui::StrokeKind::Inside}});
  ui::set_layer_rect(context, layer, frame);

  // 5. Escape, or a press outside the window after its first frame, asks the window to close.
  const bool escape = ui::with_input(context, [](ui::InputState& input) {
    return ui::consume_key(input, ui::Modifiers{}, ui::Key::Escape) > 0;
  });
  struct PointerFacts {
    std::optional<ui::Vec2> pointer;
    bool primary_pressed = false;
  };
  const PointerFacts pointer = ui::with_input(context, [](ui::InputState& input) {
    // Bit 0 of `buttons_pressed` is the primary button.
    return PointerFacts{input.pointer, (input.buttons_pressed & 1U) != 0};
  });
  const bool inside = pointer.pointer && frame.contains(*pointer.pointer);
  // The click on the entry button that opens the window lies outside it, so the first frame of a
  // showing ignores such presses. Without a pointer position `inside` is false.
  const bool outside_press = pointer.primary_pressed && !inside && !first_frame;
  const bool close_request = escape || outside_press || (backdrop.clicked && !first_frame && !inside);
  if (close_request) {
    const ui::WidgetMemoryGuard guard(context);
    // Forgetting the presence ends the showing. If the request only cancels a confirmation, the
    // next frame counts as a first frame again.
    static_cast<void>(guard.memory().take_value<std::array<std::uint64_t, 2>>(ids.presence));
  }

  // 6. What the menu's per-frame work needs: the window, the pointer sprite's place, the click.
  record.window_rect_present = 1;
  record.window_rect = from_rect(frame);
  // The sprite's place is recorded only over the window; elsewhere the layer order says that there
  // is none.
  if (pointer.pointer && screen.contains(*pointer.pointer) && inside) {
    record.cursor_clip = from_rect(screen);
    record.cursor_x = pointer.pointer->x;
    record.cursor_y = pointer.pointer->y;
    record.cursor_widget = body_response.id;
    record.cursor_layer_id = layer.id;
    record.cursor_layer_order = layer.order;
  } else {
    record.cursor_layer_order = match_normal::kNoCursorLayer;
  }
  // The record holds one cue at a time, and a button's click goes before the plain press on the
  // window when both fall in one frame.
  if (result.any_button) {
    record.pending_cue_present = 1;
    record.pending_cue_sound = match_normal::kMenuButtonClickSound;
  } else if (pointer.primary_pressed && inside) {
    record.pending_cue_present = 1;
    record.pending_cue_sound = match_normal::kMenuWindowClickSound;
  } else {
    record.pending_cue_present = 0;
  }

  // 7. Closing; a close request over a confirmation only cancels the confirmation.
  std::uint8_t choice = kMenuChoiceNone;
  // A confirmed choice comes first, so Yes together with Escape still gives the choice. Return and
  // a close request over the main page close without one.
  if (result.confirmed) {
    choice = *result.confirmed;
    close_menu(ui, record);
  } else if (result.returned || (close_request && confirm_at_start == kMenuChoiceNone)) {
    close_menu(ui, record);
  } else if (close_request) {
    // Only reached with a confirmation open at the start of the pass, so this is a real choice
    // whose button gets the focus back.
    record.refocus_choice = confirm_at_start;
    record.confirm_kind = kMenuChoiceNone;
    record.focus_no_request = 0;
  }
  match_normal::store_match_menu_record(context, record);
  return MatchMenuOutcome{args.match, choice};
}

}  // namespace zk::match_menu
