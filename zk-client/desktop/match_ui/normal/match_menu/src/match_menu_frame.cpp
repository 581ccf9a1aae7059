// The in-match menu's frame: the look, then the work both looks share after drawing.
#include "zk/match_menu/match_menu_frame.h"

#include <cmath>
#include <utility>

#include "zk/match_normal/match_menu_record.h"
#include "zk/runtime/match_runtime.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"

namespace zk::match_menu {
namespace {

using match_normal::kMenuChoiceDraw;
using match_normal::kMenuChoiceNone;
using match_normal::kMenuChoiceQuit;
using match_normal::kMenuChoiceSuddenDeath;
using match_normal::MatchMenuRecord;

engine::CueRequest menu_cue(std::uint32_t sound) {
  return engine::CueRequest{
      .sound = sound, .kind = kMenuCueKind, .volume = kUnitVolume, .pitch = kUnitVolume, .word = 0};
}

// The earlier game's pointer over the open window, clipped to the screen and the window's clip.
void paint_pointer(MatchMenuHost& host, runtime::MatchRuntime& runtime, const ui::UiContext& context,
                   std::uint64_t match) {
  const MatchMenuRecord record = match_normal::match_menu_state(context, match);
  if (record.open == 0 || record.cursor_layer_order == match_normal::kNoCursorLayer) return;
  const ui::Rect clip = ui::screen_rect(context).intersect(ui::Rect{
      {record.cursor_clip[0], record.cursor_clip[1]}, {record.cursor_clip[2], record.cursor_clip[3]}});
  ui::Painter painter = ui::make_painter(
      context, ui::LayerId{record.cursor_layer_id, record.cursor_layer_order}, ui::rect_never_inverted(clip));
  const runtime::PointerSpriteRequest request{.x = static_cast<std::int32_t>(std::lround(record.cursor_x)),
                                              .y = static_cast<std::int32_t>(std::lround(record.cursor_y)),
                                              .scale = kUnitVolume,
                                              .flags = 0};
  // The runtime paints the pointer or nothing; it reports no failure through this operation, so the
  // status line keeps its text and the window keeps the keys the pointer's focus lock names.
  runtime.paint_pointer_sprite(painter, request);
  ui::set_focus_lock_filter(context, record.cursor_widget, kPointerFocusLock);
  static_cast<void>(host);
}

// Pauses the match when the menu opened in this frame and resumes it when it closed; a refusal
// closes the menu again and, on opening, plays the refusal cue.
void follow_open_flag(MatchMenuHost& host, runtime::MatchRuntime& runtime, const ui::UiContext& context,
                      std::uint64_t match, bool open_at_entry) {
  MatchMenuRecord record = match_normal::match_menu_state(context, match);
  const bool open = record.open != 0;
  if (open == open_at_entry) return;
  const std::expected<void, base::TextError> done = runtime.set_match_menu_open(open);
  if (done) return;
  if (host.current_match() == match) {
    record.open = 0;
    record.refocus_after_close = 1;
    record.confirm_kind = kMenuChoiceNone;
    match_normal::store_match_menu_record(context, record);
  }
  host.set_status_line(done.error().message());
  if (open) runtime.queue_audio_cue(menu_cue(kRefusalSound));
}

void send_click_sound(MatchMenuHost& host, runtime::MatchRuntime& runtime, const ui::UiContext& context,
                      std::uint64_t match) {
  if (host.current_match() != match) return;
  MatchMenuRecord record = match_normal::match_menu_state(context, match);
  if ((record.pending_cue_present & 1U) == 0) return;
  record.pending_cue_present = 0;
  match_normal::store_match_menu_record(context, record);
  runtime.queue_audio_cue(menu_cue(record.pending_cue_sound));
}

void carry_out(MatchMenuHost& host, std::uint64_t match, std::uint8_t choice) {
  if (choice == kMenuChoiceNone) return;
  // A choice belongs to the match it was made for: when the match ended or another one started in
  // this frame, it is dropped.
  runtime::MatchRuntime* runtime = host.match_runtime();
  if (runtime == nullptr || host.current_match() != match) return;
  if (choice == kMenuChoiceQuit) {
    host.leave_current_page();
    return;
  }
  if (choice == match_normal::kMenuChoiceSwitchView) {
    host.switch_match_view();
    return;
  }
  if (!host.on_match_page() || host.round_over()) return;
  const runtime::GameplayAction action{.kind = choice == kMenuChoiceSuddenDeath
                                                   ? runtime::GameplayKind::kSuddenDeath
                                                   : runtime::GameplayKind::kDraw,
                                       .byte = 0,
                                       .value = 0,
                                       .target = {}};
  const std::expected<void, base::TextError> done = runtime->submit_gameplay_action(action);
  host.set_status_line(done ? std::string() : done.error().message());
  host.step_music_playlist();
}

}  // namespace

void modern_match_menu(MatchMenuHost& host, ui::Ui& ui, std::span<const MenuTeam> teams, bool suppressed) {
  runtime::MatchRuntime* runtime = host.match_runtime();
  const std::optional<std::uint64_t> current = host.current_match();
  if (runtime == nullptr || !current) return;
  const std::uint64_t match = *current;
  const ui::UiContext& context = ui.context();
  const bool open_at_entry = match_normal::match_menu_state(context, match).open != 0;

  const std::optional<std::vector<MenuTally>> tally = host.series_tally();
  const bool draw_available = runtime->draw_available();
  const bool sudden_death_available = runtime->sudden_death_available();
  MatchMenuOutcome outcome{.match = match, .choice = kMenuChoiceNone};
  if (ModernMatchLook* look = host.modern_look(); look != nullptr) {
    ModernLookArgs modern;
    modern.match = match;
    modern.suppressed = suppressed;
    modern.draw_available = draw_available;
    modern.sudden_death_available = sudden_death_available;
    if (tally) modern.tally = std::span<const MenuTally>(*tally);
    modern.teams = teams;
    modern.network_match = runtime->is_network_match();
    outcome.choice = look->frame(ui, modern);
  } else {
    OriginalMenuArgs args;
    args.match = match;
    args.active = !suppressed;
    args.draw_available = draw_available;
    args.sudden_death_available = sudden_death_available;
    if (tally) args.tally = std::span<const MenuTally>(*tally);
    args.teams = teams;
    outcome = original_match_menu(ui, args);
  }

  paint_pointer(host, *runtime, context, match);
  follow_open_flag(host, *runtime, context, match, open_at_entry);
  send_click_sound(host, *runtime, context, match);
  carry_out(host, outcome.match, outcome.choice);
}

}  // namespace zk::match_menu
