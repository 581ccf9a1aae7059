// The running match and its results as the desktop's root frame reaches them: the root drives the
// match once per frame and hands it the match and results pages, without knowing how they are drawn.
#pragma once

#include <optional>

#include "zk/ui/texture.h"

namespace zk::match_menu {
class ModernMatchLook;
}  // namespace zk::match_menu
namespace zk::shell {
class DesktopState;
}  // namespace zk::shell
namespace zk::ui {
class Ui;
class UiContext;
}  // namespace zk::ui

namespace zk::match_hosting {

// The running match and its results on the match and results pages. The base form neither drives
// nor draws anything.
class MatchHost {
 public:
  MatchHost() = default;
  MatchHost(const MatchHost&) = delete;
  MatchHost& operator=(const MatchHost&) = delete;
  virtual ~MatchHost() = default;

  // Runs once per (UI context, frame number), on every page: the running match decides itself
  // whether it advances.
  virtual void drive_match(shell::DesktopState& /*desktop*/, const ui::UiContext& /*context*/) {}
  virtual void host_match_frame(shell::DesktopState& /*desktop*/, ui::Ui& /*root*/) {}
  // The preview of the landscape the next round of a series is played on, none without one; the
  // between-rounds page shows it.
  virtual void set_landscape_preview(std::optional<ui::TextureId> /*preview*/) {}
  // The in-match menu's modern look, lent for the frame (none keeps the original-style menu); the
  // menu draws it while the desktop's menus are the modern ones.
  virtual void lend_match_menu_look(match_menu::ModernMatchLook* /*look*/) {}
};

}  // namespace zk::match_hosting
