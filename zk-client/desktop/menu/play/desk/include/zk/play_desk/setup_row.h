// The root frame's row for the local setup page: the original-style setup page in its frame over a
// black window, with the desktop's fields it reads and changes and the services it reaches. The
// page itself keeps nothing between frames; what it needs kept beside the desktop (its focus
// requests, the scheme selectors' records, the terrain box's flags) lives in this row.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "zk/dialog_geometry/dialog_geometry.h"

namespace zk::hotseat {
class LocalMatchFlow;
}  // namespace zk::hotseat
namespace zk::scene_preview_page {
struct ScenePreviewView;
}  // namespace zk::scene_preview_page
namespace zk::shell {
class DesktopState;
}  // namespace zk::shell

namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::play_landscape {
struct PlayTerrainJob;
}  // namespace zk::play_landscape

namespace zk::menu_workshop_screen {
struct WorkshopSchemeSelections;
}  // namespace zk::menu_workshop_screen

namespace zk::cue_audio_owner {
class FrontendAudio;
}  // namespace zk::cue_audio_owner

namespace zk::play_desk {

using cue_audio_owner::FrontendAudio;

class SetupRow {
 public:
  SetupRow();
  SetupRow(const SetupRow&) = delete;
  SetupRow& operator=(const SetupRow&) = delete;
  ~SetupRow();

  // The setup's upkeep of the frame (the last battle setup restored once per run, the requests other
  // pages left, the default match prepared when due), then the page over the whole of `root`. False,
  // drawing nothing, when the upkeep left the setup page.
  bool draw(shell::DesktopState& desktop, ui::Ui& root, hotseat::LocalMatchFlow& flow, FrontendAudio& audio,
            const dialog_geometry::FrontendBitmaps& bitmaps);

  // The setup's entry steps of every frame that the full-window Play page draws in place of the
  // page: the same upkeep (outside the root frame's dispatch, so the options window stays closed),
  // and the game data's team file asked for when the setup has no pool. True once the setup is ready
  // to start from (the restoration has run).
  bool enter_play_setup(shell::DesktopState& desktop, hotseat::LocalMatchFlow& flow);

  // The setup memory step once more, as the setup is left for the Missions or a start: the battle
  // setup is stored when it differs from the remembered one (on the setup page, once restored), and
  // a failed save says why on the status line.
  void remember_battle_setup(shell::DesktopState& desktop, hotseat::LocalMatchFlow& flow);

  // The setup's landscape preparation, which the Play screen shares: a restored landscape is prepared
  // through it.
  void use_terrain_job(std::shared_ptr<play_landscape::PlayTerrainJob> job) { terrain_job_ = std::move(job); }
  // The scene preview page's view, whose anchor the setup's own scene load places the tumbet at;
  // without one the load takes a new view's anchor.
  void use_scene_preview(std::shared_ptr<const scene_preview_page::ScenePreviewView> view) {
    scene_preview_ = std::move(view);
  }
  // The schemes the Workshop chose for the setup, selected by the upkeep.
  void use_workshop_selections(std::shared_ptr<menu_workshop_screen::WorkshopSchemeSelections> selections) {
    workshop_selections_ = std::move(selections);
  }

  // A quick start of two players opened the page: while it stays on the setup page, the page
  // prepares the default match each frame (the starter teams, the preset's schemes). Any other way
  // in keeps the game data's own teams.
  void request_default_match() { default_match_wanted_ = true; }
  // Once per frame: leaving the setup page ends the quick start's preparation.
  void note_page(const shell::DesktopState& desktop);

  // The setup page's Back and Escape: the options window closes first, else the page is left past
  // the Play page it was reached through (`original_setup_page`: the page is drawn in its original
  // form). True when it acted; without the original page it leaves nothing and answers false.
  bool leave_page(shell::DesktopState& desktop, bool original_setup_page);

  // The "More setup options" window is open over the page: Escape is the window's alone.
  [[nodiscard]] bool window_open() const;

  // What the row keeps between frames.
  struct Fields;

 private:
  void more_options_window(shell::DesktopState& desktop, ui::Ui& root, hotseat::LocalMatchFlow& flow,
                           FrontendAudio& audio);
  // The setup page's upkeep of one frame; its answer is the upkeep's (`kNotOnSetupPage` once the
  // page is left).
  std::uint8_t setup_upkeep(shell::DesktopState& desktop, hotseat::LocalMatchFlow& flow,
                            bool from_root_frame);

  std::unique_ptr<Fields> fields_;
  std::shared_ptr<menu_workshop_screen::WorkshopSchemeSelections> workshop_selections_;
  std::shared_ptr<play_landscape::PlayTerrainJob> terrain_job_;
  std::shared_ptr<const scene_preview_page::ScenePreviewView> scene_preview_;
  bool default_match_wanted_ = false;
};

}  // namespace zk::play_desk
