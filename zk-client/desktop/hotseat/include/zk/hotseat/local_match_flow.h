// The local match flow as one object for the desktop's owner to keep: its state and the services of
// the neighbouring libraries, with the calls the pages and the frame make. The front end's root keeps
// one per desktop, calls `poll` once per frame before the match host's drive (to which it hands
// `match_end`), and hands `begin` to the setup page's start.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <utility>

#include "zk/hotseat/hotseat_state.h"
#include "zk/hotseat/match_end.h"

namespace zk::shell {
class DesktopState;
}  // namespace zk::shell

namespace zk::ui {
class UiContext;
}  // namespace zk::ui

namespace zk::hotseat {

// The user's sound bank library as the start panel waits for it: a bank job that ended without its
// answer is settled, the saved library counts as ready once its load has answered (or could not
// start), and its load is started once per run. The front end that keeps the library provides it.
class StartBankLibrary {
 public:
  StartBankLibrary() = default;
  StartBankLibrary(const StartBankLibrary&) = delete;
  StartBankLibrary& operator=(const StartBankLibrary&) = delete;
  virtual ~StartBankLibrary() = default;
  virtual void settle(shell::DesktopState& desktop) = 0;
  [[nodiscard]] virtual bool ready(const shell::DesktopState& desktop) const = 0;
  [[nodiscard]] virtual bool load_requested(const shell::DesktopState& desktop) const = 0;
  virtual void start_load(shell::DesktopState& desktop) = 0;
};

class LocalMatchFlow {
 public:
  // Over the base forms of `HotseatServices`, as the flow's own tests run it.
  LocalMatchFlow();
  explicit LocalMatchFlow(std::unique_ptr<HotseatServices> services);
  // The match-end answers refer to the flow's own state, so the flow stays where it was made.
  LocalMatchFlow(const LocalMatchFlow&) = delete;
  LocalMatchFlow& operator=(const LocalMatchFlow&) = delete;

  [[nodiscard]] HotseatState& state() noexcept { return state_; }
  [[nodiscard]] const HotseatState& state() const noexcept { return state_; }
  [[nodiscard]] HotseatServices& services() noexcept { return *services_; }

  // The local setup's start.
  [[nodiscard]] std::expected<void, std::string> begin(shell::DesktopState& desktop);
  // The results page's next round or same-seed rematch.
  [[nodiscard]] std::expected<void, std::string> next_round(shell::DesktopState& desktop, bool same_seed);
  // Once per frame: collects a finished preparation.
  void poll(shell::DesktopState& desktop, const ui::UiContext* context);
  // Asks a running preparation to stop and ends the running match.
  void cancel(shell::DesktopState& desktop);
  // What the match host's frame drive reports the end of a match to.
  [[nodiscard]] match_hosting::MatchEndServices& match_end() noexcept { return match_end_; }
  // The user's bank library; without one it counts as ready and is never loaded.
  void set_bank_library(std::shared_ptr<StartBankLibrary> library) { bank_library_ = std::move(library); }
  [[nodiscard]] StartBankLibrary* bank_library() const noexcept { return bank_library_.get(); }

 private:
  HotseatState state_;
  std::unique_ptr<HotseatServices> services_;
  HotseatMatchEnd match_end_{state_, *services_};
  std::shared_ptr<StartBankLibrary> bank_library_;
};

}  // namespace zk::hotseat
