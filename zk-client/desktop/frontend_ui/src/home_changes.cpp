// The home page's record as its changes leave it.
#include "zk/frontend_ui/home_changes.h"

#include "zk/frontend_ui/home_state.h"

namespace zk::frontend_ui {
namespace {

// Records the item whatever its value, then updates play_from_home for the four entries that
// decide it. Other items leave the flag as it was, so Play followed by Credits still has it true,
// while Play followed by Library clears it.
void choose_entry(HomePageState& state, std::uint8_t item) {
  state.home_last_item = item;
  switch (item) {
    case static_cast<std::uint8_t>(HomeAction::Play):
      state.play_from_home = true;
      break;
    case static_cast<std::uint8_t>(HomeAction::Multiplayer):
    case static_cast<std::uint8_t>(HomeAction::Settings):
    case static_cast<std::uint8_t>(HomeAction::Library):
      state.play_from_home = false;
      break;
    default:
      break;
  }
}

}  // namespace

// Each kind writes just the fields it concerns and reads only the parts of the change that it
// uses: item, focus or time.
void apply_home_change(HomePageState& state, const HomeChange& change) {
  ExitConfirmationState& exit = state.exit;
  switch (change.kind) {
    case HomeChangeKind::TakeFocusRequest:
      // Both fields go together. home_focus_request() falls back to the return destination when no
      // entry is requested, so clearing one alone would ask for focus again in the next frame.
      exit.home_focus_request = kNoHomeFocusRequest;
      state.home_return_destination = kNoHomeDestination;
      break;
    case HomeChangeKind::ChooseEntry:
      choose_entry(state, change.item);
      break;
    case HomeChangeKind::OpenCredits:
      state.about_document_open = true;
      break;
    case HomeChangeKind::RequestHelp:
      state.help_requested = true;
      state.help_saved_focus = change.focus;
      break;
    case HomeChangeKind::ShowHelp:
      state.help_requested = false;
      state.help_open = true;
      break;
    case HomeChangeKind::ReturnToHelp:
      state.help_open = true;
      exit.home_focus_request = kNoHomeItem;
      break;
    case HomeChangeKind::HelpToCredits:
      state.help_open = false;
      state.about_document_open = true;
      break;
    case HomeChangeKind::CloseHelp:
      state.help_open = false;
      exit.home_focus_request = static_cast<std::uint8_t>(HomeAction::Help);
      state.help_saved_focus.reset();
      break;
    case HomeChangeKind::CloseCredits:
      state.about_document_open = false;
      exit.home_focus_request = static_cast<std::uint8_t>(HomeAction::Credits);
      break;
    case HomeChangeKind::CloseInformation:
      exit.frontend_overlay = kNoFrontendOverlay;
      exit.home_focus_request = change.item;
      break;
    case HomeChangeKind::OpenExitConfirmation:
      // A repeated request while the confirmation is open must not replace the focus saved by the
      // first one, nor reset a running deadline.
      if (exit.frontend_overlay == kExitConfirmationOverlay) break;
      exit.exit_saved_focus = change.focus;
      exit.exit_close_deadline.reset();
      exit.frontend_overlay = kExitConfirmationOverlay;
      break;
    case HomeChangeKind::AcceptExit:
      exit.exit_close_deadline = change.time;
      break;
    case HomeChangeKind::RefuseExit:
      exit.frontend_overlay = kNoFrontendOverlay;
      // The "no request" value here means keep the pending request, not clear it.
      if (change.item != kNoHomeFocusRequest) exit.home_focus_request = change.item;
      exit.exit_saved_focus.reset();
      break;
    case HomeChangeKind::EndExit:
      exit.exit_close_deadline.reset();
      exit.frontend_overlay = kNoFrontendOverlay;
      exit.exit_saved_focus.reset();
      break;
  }
}

void apply_home_changes(HomePageState& state, const HomeChanges& changes) {
  // Changes apply in list order, so a later one can overwrite what an earlier one set.
  for (const HomeChange& change : changes) apply_home_change(state, change);
}

}  // namespace zk::frontend_ui
