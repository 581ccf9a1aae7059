// The match host's frame: the choice of view, the hotseat content and the immersive view with its
// captions.
#include "zk/match_hosting/match_host.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zk/frontend_settings/comfort_display.h"
#include "zk/frontend_ui/central_panel.h"
#include "zk/match_hosting/replay_hosting.h"
#include "zk/presentation/match_frame.h"
#include "zk/runtime/match_runtime.h"
#include "zk/shell/desktop_state.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/text_layout.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"

namespace zk::match_hosting {
namespace {

constexpr ui::Color32 kCaptionFill = ui::Color32::rgba(0, 0, 0, 200);
constexpr ui::Color32 kCaptionText = ui::Color32::rgba(255, 255, 255, 255);
constexpr std::uint16_t kMinTextPercent = 100;
constexpr std::uint16_t kMaxTextPercent = 200;

// A child of `parent` keyed `key` over `rect`.
ui::Ui keyed_child(ui::Ui& parent, std::string_view key, const ui::Rect& rect) {
  // The child's id is derived from the parent's id and the key, so a child drawn under the same
  // parent and key keeps its id from frame to frame, while the match and results contents, which
  // have different keys, do not share one.
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(parent.id(), key);
  builder.max_rect = rect;
  return ui::ui_new_child(parent, builder);
}

std::string joined(const std::vector<std::string>& texts, std::string_view separator) {
  std::string out;
  for (const std::string& text : texts) {
    // A separator goes in once something has been written, so an empty list gives an empty string
    // and a single text comes back unchanged.
    if (!out.empty()) out += separator;
    out += text;
  }
  return out;
}

// The captions' look, which the turn line shares: a translucent rounded box with the text inside.
void paint_text_box(const ui::Painter& painter, const ui::Rect& rect,
                    const std::shared_ptr<const ui::Galley>& galley) {
  ui::RectShape fill;
  fill.rect = rect;
  fill.corner_radius = {kCaptionCornerRadius, kCaptionCornerRadius, kCaptionCornerRadius,
                        kCaptionCornerRadius};
  fill.fill = kCaptionFill;
  fill.stroke = ui::Stroke{0.0F, ui::Color32{}};
  // The fill is added before the text, because shapes added later are painted on top; swapped, the
  // translucent box would tint the text.
  static_cast<void>(ui::painter_add(painter, ui::Shape{fill}));
  static_cast<void>(ui::painter_galley(
      painter, {rect.min.x + kCaptionTextOffset.x, rect.min.y + kCaptionTextOffset.y}, galley, kCaptionText));
}

void store_immersive_byte(const ui::UiContext& context, bool immersive) {
  // The guard lasts just for this one write and is released on return, before the pages that
  // follow use the context.
  const ui::WidgetMemoryGuard guard(context);
  ui::widget_state_put_byte(guard.memory(), ui::widget_id_from_key(kImmersiveMatchKey), immersive ? 1 : 0);
}

// The per-frame copies that the pages below are given.
struct FrameCopies {
  // Sharing ownership keeps this snapshot alive for the whole frame, even if a page replaces the
  // running match's last snapshot while it draws.
  std::shared_ptr<const runtime::TurnHud> hud;
  bool outcome = false;
  // Copied out of the outcome rather than pointed to, so it stays valid while pages that receive
  // the mutable desktop are drawn.
  std::optional<std::string> outcome_text;
  bool record_failed = false;
};

void hotseat_content(shell::DesktopState& desktop, ui::Ui& root, MatchHostPages& pages,
                     runtime::MatchRuntime& match, const FrameCopies& copies) {
  // The chat panel belongs to a round still being played: it is left out once the outcome is
  // recorded and also when recording it failed.
  if (!copies.outcome && !copies.record_failed) pages.classic_chat_panel(desktop, root, copies.hud.get());
  const std::shared_ptr<const runtime::ActionReplayStatus> replay = match.action_replay_state();
  const bool replay_showing = replay != nullptr && replay->replay_open;
  // An open replay drops the panel background in every case. Otherwise a running round has it, and
  // a recorded outcome has it just for a mission. For example, an ordinary recorded round with no
  // replay open gives true && (false || false), so the page is drawn straight over the root's
  // area.
  const bool background = !replay_showing && (!copies.outcome || pages.mission_in_progress(desktop));
  const StatusPageArgs args{
      .round_record_failed = copies.record_failed,
      .results_present = copies.outcome,
      .hud = copies.hud,
      .outcome_text = copies.outcome_text,
      .content_key = copies.outcome ? kHotseatResultsContentKey : kHotseatMatchContentKey,
  };
  // Both branches below run this same lambda, so the status page gets the same keyed region and
  // arguments with or without a background. It captures by reference and must not outlive this
  // call.
  const auto page = [&](ui::Ui& central) {
    ui::Ui content = keyed_child(central, args.content_key, central.max_rect());
    pages.hotseat_status_page(desktop, content, args);
  };
  if (background) {
    static_cast<void>(frontend_ui::plain_central_panel(std::nullopt, root, page));
    return;
  }
  ui::Ui central = keyed_child(root, kCentralPanelKey, root.max_rect());
  page(central);
}

void immersive_view(shell::DesktopState& desktop, ui::Ui& root, MatchHostPages& pages, ReplayHosting& replays,
                    const FrameCopies& copies) {
  pages.classic_chat_panel(desktop, root, copies.hud.get());
  ui::Ui central = keyed_child(root, kCentralPanelKey, root.max_rect());
  const ui::Rect area = central.max_rect();
  // When the panel has drawn the replay world, the rest is skipped: the live match is not
  // presented, and the turn line, the in-match menu and the captions stay away.
  if (replays.replay_panel(central, area)) return;
  gameplay_view(desktop, central);
  const std::optional<presentation::ComfortChoice> comfort =
      frontend_settings::comfort_choice(central.context());
  // Drawn after the gameplay view so that it lies over the match, and before the captions, which
  // need its bottom edge to find their own place.
  const std::optional<float> turn_line =
      turn_holder_line(central, area, copies.hud.get(), comfort ? &*comfort : nullptr);
  // Before the first snapshot the menu gets an empty span. The rows are borrowed from the
  // snapshot, which the frame's copies keep alive during the call.
  const std::span<const runtime::HudTeamRow> teams =
      copies.hud ? std::span<const runtime::HudTeamRow>(copies.hud->team_rows)
                 : std::span<const runtime::HudTeamRow>();
  pages.modern_match_menu(desktop, central, teams);
  const shell::MatchPageFields& fields = desktop.match_fields();
  // Captions are optional: without a published comfort choice, with captions switched off, or
  // without a running match, the frame ends here. The turn line above does not depend on that
  // switch.
  if (!comfort || comfort->captions == 0 || !fields.running_match) return;
  match_captions(central, captions_area(area, turn_line),
                 caption_texts(fields.running_match->caption_log, pages), &*comfort);
}

}  // namespace

void gameplay_view(shell::DesktopState& desktop, ui::Ui& central) {
  runtime::MatchRuntime* match = desktop.match_runtime();
  if (match == nullptr) return;
  const ui::Rect area = central.max_rect();
  const ui::UiContext& context = central.context();
  const shell::MatchPageFields& fields = desktop.match_fields();
  // The id includes the current match, so a new match gets a gameplay widget of its own instead of
  // inheriting the previous one's focus and state.
  const ui::WidgetId world = ui::widget_id_from_choice(desktop.current_match(), kGameplayWorldKey);
  static_cast<void>(ui::ui_interact(central, area, world, ui::kSenseFocusable));
  if (fields.gameplay_focus_request) {
    const std::optional<ui::WidgetId> focused = ui::focused_widget(context);
    // Focus on the gameplay area itself does not count as a text field, so the arrow-key lock
    // below is still renewed on frames where the match already has the focus.
    const bool text_field_focused = focused && *focused != world && ui::wants_keyboard_input(context);
    if (!text_field_focused && !desktop.match_menu_open())
      ui::set_focus_lock_filter(context, world, ui::kFocusLockVerticalArrows);
  }
  desktop.note_gameplay_world(world);
  // Focus is requested just while nothing wants the keyboard, so typing in a text field is not
  // interrupted when the match input asks for it.
  if (fields.gameplay_focus_request && !ui::wants_keyboard_input(context)) ui::request_focus(context, world);
  ui::describe_widget_node(
      context, world, area,
      ui::ControlInfo{.label = std::string(kGameplayWorldLabel), .kind = ui::kKindImage});
  match->present_frame(central);
}

std::vector<std::string> caption_texts(const shell::CaptionLog& log, const MatchHostPages& pages) {
  std::vector<std::string> texts;
  // Event text comes before sound text, and just the newest entry of each log is considered. If
  // the newest one has no text, older entries are not searched.
  if (!log.events.empty()) {
    std::string event = pages.describe_match_event(log.events.back().event);
    if (!event.empty()) texts.push_back(std::move(event));
  }
  if (!log.sound_captions.empty() && !log.sound_captions.back().text.empty())
    texts.push_back(log.sound_captions.back().text);
  return texts;
}

ui::Rect captions_area(const ui::Rect& area, std::optional<float> turn_line_bottom) {
  // The captions keep their place below the area's top unless the turn line reaches down to it.
  ui::Rect out = area;
  // The caption box starts kCaptionOffset.y below its area, so that offset is taken off again
  // here. With the area's top at 0 and a turn line ending at 40, the new top is 40 + 4 - 40 = 4
  // and the captions start at 44, four points below the line. The lower edge stays put, so the
  // room for the captions shrinks as well.
  if (turn_line_bottom)
    out.min.y = std::max(area.min.y, *turn_line_bottom + kTurnHolderGap - kCaptionOffset.y);
  return out;
}

float caption_text_size(const presentation::ComfortChoice* comfort) {
  if (comfort == nullptr) return kCaptionBaseSize;
  // Holding the percent first bounds the size to 16..32 points: 150 gives 24, 50 is raised to 100
  // and gives 16, and 300 is lowered to 200 and gives 32.
  const std::uint16_t percent = std::clamp(comfort->text_percent, kMinTextPercent, kMaxTextPercent);
  return kCaptionBaseSize * static_cast<float>(percent) / 100.0F;
}

CaptionBox caption_box(const ui::Rect& area, float text_height) {
  // An area 800 wide gives min(776, 760) = 760 and a wrap width of 744; one 300 wide gives 276 and
  // 260.
  const float width = std::clamp(area.width() - kCaptionSideMargin, 1.0F, kCaptionMaxWidth);
  // The cap is applied before the floor of 1, because in an area less than 81 tall the cap falls
  // below 1, and std::clamp requires its bounds in order. A 40-tall text in a 600-tall area gives
  // min(52, 520) = 52.
  const float height =
      std::max(std::min(text_height + kCaptionPadding, area.height() - kCaptionHeightMargin), 1.0F);
  const ui::Vec2 corner{area.min.x + kCaptionOffset.x, area.min.y + kCaptionOffset.y};
  return CaptionBox{.rect = ui::Rect::from_min_size(corner, {width, height}),
                    .wrap_width = std::max(width - kCaptionWrapInset, 1.0F)};
}

void match_captions(ui::Ui& region, const ui::Rect& area, const std::vector<std::string>& texts,
                    const presentation::ComfortChoice* comfort) {
  if (texts.empty()) return;
  const ui::UiContext& context = region.context();
  const ui::FontId font{ui::FontFamily{}, caption_text_size(comfort)};
  // The wrap width does not depend on the text height, so a height of 0 serves to get it. The text
  // is then laid out at that width, and its real height sizes the box in a second call.
  const float wrap = caption_box(area, 0.0F).wrap_width;
  const std::shared_ptr<const ui::Galley> galley =
      ui::layout_wrapped(joined(texts, "\n"), font, kCaptionText, wrap);
  const CaptionBox box = caption_box(area, galley->rect.height());
  const ui::Rect clip = region.clip_rect().intersect(area);
  paint_text_box(ui::make_painter(context, region.layer(), clip), box.rect, galley);
  // In a very small area the offset box can lie wholly outside it, which would leave the
  // intersection inverted; the accessible node needs a proper rectangle.
  const ui::Rect shown = ui::rect_never_inverted(box.rect.intersect(area));
  const ui::WidgetId id = ui::widget_id_from_key(kMatchCaptionsKey);
  static_cast<void>(ui::ui_interact(region, shown, id, ui::kSenseNone));
  ui::describe_widget_node(
      context, id, shown,
      ui::ControlInfo{.value_text = joined(texts, kCaptionValueSeparator), .kind = ui::kKindLabel});
  ui::update_widget_node(context, id,
                         [](ui::AccessNode& node) { node.label = std::string(kMatchCaptionsLabel); });
}

std::optional<float> turn_holder_line(ui::Ui& region, const ui::Rect& area, const runtime::TurnHud* hud,
                                      const presentation::ComfortChoice* comfort) {
  const std::optional<std::string> text = runtime::waiting_turn_text(hud);
  // Returning none, rather than a position, tells captions_area to leave the captions where they
  // are.
  if (!text) return std::nullopt;
  const ui::UiContext& context = region.context();
  // As wide as the text needs, at most as wide as the captions, and centred over the match.
  const CaptionBox widest = caption_box(area, 0.0F);
  const ui::FontId font{ui::FontFamily{}, caption_text_size(comfort)};
  const std::shared_ptr<const ui::Galley> galley =
      ui::layout_wrapped(*text, font, kCaptionText, widest.wrap_width);
  // The upper bound is itself at least 1, so the clamp's bounds stay in order. In an area 800
  // wide, a text 200 wide gets a box of 216, which starts at 400 - 108 = 292.
  const float width = std::clamp(galley->rect.width() + kCaptionWrapInset, 1.0F, widest.rect.width());
  const float height =
      std::max(std::min(galley->rect.height() + kCaptionPadding, area.height() - kCaptionHeightMargin), 1.0F);
  const ui::Rect box =
      ui::Rect::from_min_size({area.center().x - width / 2.0F, area.min.y + kTurnHolderTop}, {width, height});
  paint_text_box(ui::make_painter(context, region.layer(), region.clip_rect().intersect(area)), box, galley);
  const ui::Rect shown = ui::rect_never_inverted(box.intersect(area));
  const ui::WidgetId id = ui::widget_id_from_key(kTurnHolderKey);
  static_cast<void>(ui::ui_interact(region, shown, id, ui::kSenseNone));
  ui::describe_widget_node(context, id, shown, ui::ControlInfo{.label = *text, .kind = ui::kKindLabel});
  // Polite makes a screen reader announce a change of turn once it is idle instead of cutting off
  // what it is saying.
  ui::update_widget_node(context, id, [](ui::AccessNode& node) { node.live = ui::LiveRegion::Polite; });
  return box.max.y;
}

void host_match_frame(shell::DesktopState& desktop, ui::Ui& root, MatchHostPages& pages,
                      ReplayHosting& replays) {
  const ui::UiContext& context = root.context();
  // Finished background results are applied here too, since the match pages take the whole frame.
  if (desktop.data_job_running()) {
    desktop.pump_data_job(context);
    // Asked again because the pump may just have finished the job; a repaint is scheduled only
    // while work remains, so an idle page is not redrawn for it.
    if (desktop.data_job_running())
      ui::request_repaint_after(context, ui::RepaintDelay{0, kDataJobRepaintNanos});
  }
  // Fetched after the pump, so the pointer reflects whatever the applied result did to the
  // desktop.
  runtime::MatchRuntime* match = desktop.match_runtime();
  if (match == nullptr) return;

  const shell::MatchPageFields& fields = desktop.match_fields();
  FrameCopies copies;
  if (fields.running_match) copies.hud = fields.running_match->last_hud_snapshot;
  if (const runtime::RoundOutcome* outcome = shell::round_outcome(fields)) {
    copies.outcome = true;
    copies.outcome_text = outcome->sentence;
  }
  copies.record_failed = fields.round_record_failed;
  // Stored before the modern menu may take the frame, so the byte is up to date on that early
  // return too.
  store_immersive_byte(context, !copies.outcome && fields.immersive_view);
  if (copies.outcome && pages.offer_modern_menu(desktop, root)) return;

  // A round that could not be recorded leaves the immersive view even though it has no outcome, so
  // that the hotseat status page can report the failure.
  const bool immersive = !copies.outcome && fields.immersive_view && !copies.record_failed;
  // The desktop is told of the chosen presentation before either view is drawn.
  desktop.set_match_presentation(immersive, desktop.panels_blocking(), desktop.match_menu_open());
  if (immersive) {
    immersive_view(desktop, root, pages, replays, copies);
  } else {
    hotseat_content(desktop, root, pages, *match, copies);
  }
}

}  // namespace zk::match_hosting
