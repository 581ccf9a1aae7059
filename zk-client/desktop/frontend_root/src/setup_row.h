// The root frame's row for the local setup page: the original-style setup page in its frame over a
// black window, with the desktop's fields it reads and changes and the services it reaches. The
// page itself keeps nothing between frames; what it needs kept beside the desktop (its focus
// requests, the scheme selectors' records, the terrain box's flags) lives in this row.
#pragma once

#include <memory>

#include "zk/dialog_geometry/dialog_geometry.h"

namespace zk::hotseat {
class LocalMatchFlow;
}  // namespace zk::hotseat
namespace zk::hotseat {
struct LocalMatchSettings;
}  // namespace zk::hotseat
namespace zk::shell {
class DesktopState;
}  // namespace zk::shell

namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::frontend_root {

class FrontendAudio;

class SetupRow {
 public:
  SetupRow();
  SetupRow(const SetupRow&) = delete;
  SetupRow& operator=(const SetupRow&) = delete;
  ~SetupRow();

  // Draws the page over the whole of `root` for one frame.
  void draw(shell::DesktopState& desktop, ui::Ui& root, hotseat::LocalMatchFlow& flow, FrontendAudio& audio,
            const dialog_geometry::FrontendBitmaps& bitmaps);

  // The setup's entry steps of every frame that the full-window Play page draws in place of the
  // page: the last battle setup restored once, and the game data's team file asked for when the
  // setup has no pool. True once the setup is ready to start from (the restoration has run).
  bool enter_play_setup(shell::DesktopState& desktop, hotseat::LocalMatchFlow& flow);

  // The "More setup options" window is open over the page: Escape is the window's alone.
  [[nodiscard]] bool window_open() const;

  // What the row keeps between frames.
  struct Fields;

 private:
  void more_options_window(shell::DesktopState& desktop, ui::Ui& root, hotseat::LocalMatchFlow& flow);
  // Restores the last battle setup in the first setup frame of the run.
  void restore_last_battle_setup(shell::DesktopState& desktop, hotseat::LocalMatchSettings& settings);

  std::unique_ptr<Fields> fields_;
};

}  // namespace zk::frontend_root
