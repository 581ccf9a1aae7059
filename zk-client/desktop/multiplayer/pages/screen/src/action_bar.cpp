// The in-game action bar below the game lobby and the between-round page, and the page message the
// status line shows under the status text.
#include <utility>
#include <variant>

#include "screen_tabs.h"
#include "zk/frontend_controls/classic_controls.h"
#include "zk/frontend_controls/original_buttons.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer_lobby/game_lobby_page.h"
#include "zk/multiplayer_pages/page_parts.h"
#include "zk/multiplayer_screen/multiplayer_screen.h"
#include "zk/multiplayer_screen/screen_actions.h"
#include "zk/multiplayer_tick/own_teams.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"

namespace zk::multiplayer_screen {

namespace {

// Offsets from the page origin, in the units of the 636 x 431 page: everything in the bar lies
// between y 340 and 360.
constexpr float kBarTop = 340.0F;
constexpr float kBarHeight = 20.0F;

// A member may be ready once the check of the host's Setup it holds has passed.
[[nodiscard]] bool setup_check_passed(const multiplayer::MultiplayerState& state) {
  // Null for any lobby other than a member's, so the function answers false there; the host's
  // readiness does not depend on it.
  const auto* member = std::get_if<network_host::MemberLobby>(&state.game.lobby);
  if (member == nullptr || !state.setup_check_result) return false;
  // The digest ties the result to one Setup. When the member's lobby holds a new digest, a pass
  // for the previous Setup no longer counts, and Ready stays locked until a result with the new
  // digest arrives.
  return state.setup_check_result->outcome == multiplayer::SetupCheckResult::Outcome::Passed &&
         state.setup_check_result->digest == member->setup_digest;
}

[[nodiscard]] bool bar_button(ui::Ui& ui, ui::Vec2 origin, float x, float width, std::string_view label,
                              bool enabled, std::string_view hint) {
  const ui::Response response =
      frontend_controls::original_push_button_id(ui, at(origin, x, kBarTop, width, kBarHeight),
                                                 kLobbyActionKey, label, std::string(label), enabled, false);
  multiplayer_pages::offer_multiplayer_hint(ui, response, hint);
  // The second test of `enabled` keeps a greyed button from reporting a press, whatever the
  // activation check returns.
  return frontend_controls::is_activated(ui, response) && enabled;
}

}  // namespace

// Draws the bar from left to right and only collects what was pressed; the record stays untouched
// until the caller applies the returned actions.
ActionBarFrame in_game_action_bar(const MultiplayerScreenDesk& desk, ui::Ui& ui, ui::Vec2 origin,
                                  const multiplayer_lobby::InGamePageSummary& summary,
                                  std::optional<std::string> setup_check) {
  const multiplayer::MultiplayerState& state = desk.state;
  std::optional<std::string> message;
  // The host's message is the start blocker or nothing. A member's check sentence wins over the
  // spectator hint, which is asked for only when there is no such sentence.
  if (summary.is_host) {
    message = summary.start_blocker;
  } else {
    message = std::move(setup_check);
    if (!message) message = multiplayer_tick::spectator_hint(state);
  }
  const bool may_be_ready = summary.is_host || setup_check_passed(state);

  std::optional<bool> ready;
  {
    ui::UiBuilder builder;
    builder.id = ui::widget_id_from_key(kReadyKey);
    builder.max_rect = at(origin, 16.0F, kBarTop, 80.0F, kBarHeight);
    // While a start is under way nobody can change their readiness, the host included.
    builder.disabled = summary.starting || !may_be_ready;
    ui::Ui region = ui::ui_new_child(ui, builder);
    frontend_controls::apply_original_visuals(region);
    const ui::Response toggle = frontend_controls::original_toggle_button(
        region, *builder.max_rect, "multiplayer-ready-toggle", "Ready", summary.local_ready);
    // Holds the readiness wanted, not the fact of a press: pressing while ready gives false, and
    // no press leaves it empty. The two must stay distinct, because false withdraws readiness.
    if (frontend_controls::is_activated(region, toggle) && !builder.disabled) ready = !summary.local_ready;
  }

  // Left edge of the next button, just right of Ready, which ends at 96. With Cancel changes (100
  // to 210) Apply Setup starts at 216 and the replay button at 322; without Cancel changes they
  // start at 100 and 206.
  float next = 100.0F;
  bool cancel = false;
  bool apply = false;
  if (summary.is_host) {
    const bool changed = desk.network != nullptr && desk.network->room_setup_changed();
    if (changed) {
      // Drawn for any reported change but enabled only with a room settings draft, so a change
      // without a draft shows it greyed.
      cancel = bar_button(ui, origin, next, 110.0F, "Cancel changes",
                          !summary.starting && state.room_settings_draft.has_value(), kCancelChangesHint);
      next = 216.0F;
    }
    if (state.between_round_page) {
      // Unlike Cancel changes, this button keeps its place between rounds and is merely greyed
      // when nothing changed.
      apply =
          bar_button(ui, origin, next, 100.0F, "Apply Setup", changed && !summary.starting, kApplySetupHint);
      next += 106.0F;
    }
  }
  // The short circuit means the button is not drawn at all without a kept replay. It sits outside
  // the host branch, so members get it too.
  const bool save = state.shared_replay.kept.has_value() &&
                    bar_button(ui, origin, next, 130.0F, "Save shared replay", true, kSaveReplayHint);

  ScreenActions actions;
  if (cancel) actions.emplace_back(CancelRoomChanges{});
  if (apply) actions.emplace_back(ApplyRoomSetup{});
  if (save) actions.emplace_back(SaveSharedReplay{});
  // Added every frame, even with nothing pressed, and last, so that a cancel or apply of the same
  // frame is carried out before the hand-over.
  actions.emplace_back(HandToLobby{ready});
  return ActionBarFrame{.message = std::move(message), .actions = std::move(actions)};
}

}  // namespace zk::multiplayer_screen
