// The local match flow as one object for the desktop's owner to keep: its state and the services of
// the neighbouring items, with the three calls the pages and the frame make. The front end's root
// keeps one per desktop, calls `poll` once per frame and hands `begin` to the setup page's start.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "zk/hotseat/hotseat_state.h"

namespace zk::shell {
class DesktopState;
}  // namespace zk::shell

namespace zk::ui {
class UiContext;
}  // namespace zk::ui

namespace zk::hotseat {

class LocalMatchFlow {
 public:
  // The stand-in services of the neighbouring items, until they exist.
  LocalMatchFlow();
  explicit LocalMatchFlow(std::unique_ptr<HotseatServices> services);

  [[nodiscard]] HotseatState& state() noexcept { return state_; }
  [[nodiscard]] const HotseatState& state() const noexcept { return state_; }
  [[nodiscard]] HotseatServices& services() noexcept { return *services_; }

  // The local setup's start.
  [[nodiscard]] std::expected<void, std::string> begin(shell::DesktopState& desktop);
  // The results page's next round or same-seed rematch.
  [[nodiscard]] std::expected<void, std::string> next_round(shell::DesktopState& desktop, bool same_seed);
  // Once per frame: collects a finished preparation.
  void poll(shell::DesktopState& desktop, const ui::UiContext* context);
  void cancel(shell::DesktopState& desktop);

 private:
  HotseatState state_;
  std::unique_ptr<HotseatServices> services_;
};

}  // namespace zk::hotseat
