// The modern menu's Play screen over the desktop: while the shell stands on its Setup page, the
// menu root draws the full-window Play page there instead of the original-style page. The screen
// lends the page the setup (the shell's slots, pool and schemes, the local match flow's tumbets
// and wins) for the frame, carries its changes back, and answers the page's requests with the
// desktop's real services: the roster's slot change, the option scheme, the scheme rows' loads, the
// terrain job, the start through the local match flow or the missions, and the Teams screen pushed
// over the page for a new team or a team of the battle.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/menu/menu_root.h"
#include "zk/play_landscape/play_terrain_job.h"

namespace zk::assets {
struct AssetStore;
}  // namespace zk::assets

namespace zk::data_source {
struct DataSourceState;
struct TerrainPrepared;
}  // namespace zk::data_source

namespace zk::hotseat {
class LocalMatchFlow;
}  // namespace zk::hotseat

namespace zk::shell {
class DesktopState;
}  // namespace zk::shell

namespace zk::team_setup_desk {
struct ModernTeams;
}  // namespace zk::team_setup_desk

namespace zk::play_desk {

class SetupRow;
using team_setup_desk::ModernTeams;

class PlayScreen final : public menu::MenuScreenPages {
 public:
  PlayScreen();
  explicit PlayScreen(std::shared_ptr<play_landscape::PlayTerrainJob> terrain);
  PlayScreen(const PlayScreen&) = delete;
  PlayScreen& operator=(const PlayScreen&) = delete;
  ~PlayScreen() override;

  // The desktop and its parts that this frame's page works on; they must outlive the frame. The
  // Teams screen's records take the page's requests to edit a team; without them the page is told
  // that the team editor is not available.
  void lend(shell::DesktopState& desktop, hotseat::LocalMatchFlow& flow, SetupRow& setup,
            ModernTeams* teams = nullptr);

  bool screen_page(menu::MenuState& state, menu::MenuFrame& frame, const ui::Rect& content,
                   menu::MenuScreen screen) override;
  // The hub draws the root's dialogs.
  void modal(menu::MenuState& /*state*/, menu::MenuFrame& /*frame*/, const ui::Rect& /*screen*/,
             menu::HubModal /*modal*/) override {}

  // The terrain record the result handlers share.
  [[nodiscard]] const std::shared_ptr<play_landscape::PlayTerrainJob>& terrain_job() const {
    return terrain_;
  }

  struct Fields;

 private:
  std::unique_ptr<Fields> fields_;
  std::shared_ptr<play_landscape::PlayTerrainJob> terrain_;
  shell::DesktopState* desktop_ = nullptr;
  hotseat::LocalMatchFlow* flow_ = nullptr;
  SetupRow* setup_ = nullptr;
  ModernTeams* teams_ = nullptr;
};

}  // namespace zk::play_desk
