// The changes that the home page, its help and credits windows, the exit confirmation and the page
// frame make to the home page's record. Each of them reads the record and returns the changes of its
// frame in the order they happened; the record's owner applies them at once with
// `apply_home_changes`, so that what is drawn later in the same frame sees them.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "zk/ui/widget_id.h"

namespace zk::frontend_ui {

struct HomePageState;

enum class HomeChangeKind : std::uint8_t {
  // The one-shot focus request and the destination that was left were taken: both become 255.
  TakeFocusRequest,
  // Entry `item` was chosen: it is the entry chosen last, and a destination's entry sets whether Play
  // was chosen on the home page.
  ChooseEntry,
  // The credits window with the supplied About document opens in place of the page.
  OpenCredits,
  // Help was asked for, with `focus` the widget to give the focus back to when it closes.
  RequestHelp,
  // The help dialog that was asked for is shown from this frame.
  ShowHelp,
  // The credits window opened from help has closed: help is shown again and no entry takes the focus.
  ReturnToHelp,
  // Help's supplied notes: the help dialog gives way to the credits window.
  HelpToCredits,
  // The help dialog closed: the Help entry takes the focus and the saved focus is dropped.
  CloseHelp,
  // The credits window closed: the Credits entry takes the focus.
  CloseCredits,
  // The information window of entry `item` closed: the entry takes the focus.
  CloseInformation,
  // The exit confirmation opens with `focus` to give back; nothing while it is open already.
  OpenExitConfirmation,
  // Yes was pressed: the window closes at UI-clock time `time`.
  AcceptExit,
  // The confirmation was refused and closes; `item`, unless 255, is the entry that takes the focus.
  RefuseExit,
  // The closing period ended and the confirmation ends with the window.
  EndExit,
};

struct HomeChange {
  HomeChangeKind kind = HomeChangeKind::TakeFocusRequest;
  std::uint8_t item = 255;
  std::optional<ui::WidgetId> focus{};
  double time = 0.0;
};

using HomeChanges = std::vector<HomeChange>;

// Applies one change, and a frame's changes in their order.
void apply_home_change(HomePageState& state, const HomeChange& change);
void apply_home_changes(HomePageState& state, const HomeChanges& changes);

}  // namespace zk::frontend_ui
