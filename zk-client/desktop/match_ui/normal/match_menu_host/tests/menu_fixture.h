// A desktop with the match hosting tests' real running match, whose frames run as the program runs
// them: the desktop's own input handling first (the in-match dispatch and the match's input), then
// the match's drive and the match host, whose in-match menu is this library's.
//
// Test doubles declared here: `MenuHostPages` (the pages the match host hands over to; its in-match
// menu is the real one, the other pages draw nothing).
#pragma once

#include <gtest/gtest.h>

#include <span>

#include "hosted_match_fixture.h"
#include "zk/match_hosting/match_host.h"
#include "zk/match_hosting/running_match.h"
#include "zk/match_menu_host/desktop_match_menu.h"
#include "zk/shell/desktop_state.h"
#include "zk/ui/context.h"

namespace zk::match_menu_host::test {

class MenuHostPages final : public match_hosting::MatchHostPages {
 public:
  void modern_match_menu(shell::DesktopState& desktop, ui::Ui& region,
                         std::span<const runtime::HudTeamRow> teams) override {
    if (menu_shown) desktop_match_menu(desktop, region, teams, false, modern);
  }
  bool menu_shown = true;
  // The modern look the menu is drawn in when the desktop selects it; none keeps the original look.
  match_menu::ModernMatchLook* modern = nullptr;
};

class MenuDesktopTest : public match_hosting::test::HostedMatchTest {
 protected:
  // The frame runs the desktop's input handling before the pass, as the native window does.
  class App final : public ui::DesktopApp {
   public:
    explicit App(MenuDesktopTest& test) : test_(test) {}
    void handle_input(const ui::UiContext& context, ui::FrameInput& input) override {
      test_.desktop_->handle_input(context, input);
    }
    void update(const ui::UiContext&, const ui::FrameEnvironment&) override {}
    void draw(ui::Ui& root, const ui::FrameEnvironment&) override { test_.page(root); }

   private:
    MenuDesktopTest& test_;
  };

  void SetUp() override {
    HostedMatchTest::SetUp();
    harness_->set_app(&app_);
  }
  void TearDown() override {
    harness_->set_app(nullptr);
    HostedMatchTest::TearDown();
  }

  void page(ui::Ui& ui) override {
    if (drive_pending_) {
      drive_pending_ = false;
      match_hosting::drive_running_match(*desktop_, ui.context(), end_services_);
    }
    match_hosting::host_match_frame(*desktop_, ui, menu_pages_, *replays_);
  }

  MenuHostPages menu_pages_;
  App app_{*this};
};

}  // namespace zk::match_menu_host::test
