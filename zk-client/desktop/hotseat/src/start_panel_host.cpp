// The start panel's fields and services over the desktop and the local match flow.
#include "zk/hotseat/start_panel_host.h"

#include <algorithm>
#include <expected>
#include <functional>
#include <string>
#include <utility>

#include "zk/configuration/configuration_setup.h"
#include "zk/data_source/data_source_state.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/hotseat_panels/start_panel.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"

namespace zk::hotseat {
namespace {

// Adapter between the start panel and the desktop with its match flow. It keeps only references
// and is built anew in each draw, so nothing may hold on to it after the panel returns.
class DesktopStartServices final : public hotseat_panels::StartPanelServices {
 public:
  DesktopStartServices(shell::DesktopState& desktop, LocalMatchFlow& flow,
                       const std::function<void(std::uint8_t)>& control_sound)
      : desktop_(desktop), flow_(flow), control_sound_(control_sound) {}

  [[nodiscard]] bool request_control_sound(std::uint8_t sound) override {
    // An empty callback is reported as false, so the panel can tell that no sound was requested.
    if (!control_sound_) return false;
    control_sound_(sound);
    return true;
  }
  [[nodiscard]] std::expected<void, std::string> apply_quick_start_rules(std::uint16_t health) override {
    auto scheme = configuration::quick_start_option_scheme(health);
    // Building the scheme and choosing it can each fail; both errors reach the panel through the
    // same result, and the desktop's options are not touched if building fails.
    if (!scheme) return std::unexpected(std::move(scheme.error()));
    return desktop_.choose_setup_options(scheme->bytes());
  }
  // The user's bank library of the front end; without one it counts as settled.
  void finish_bank_editing() override {
    if (StartBankLibrary* banks = flow_.bank_library()) banks->settle(desktop_);
  }
  [[nodiscard]] bool bank_library_ready() const override {
    const StartBankLibrary* banks = flow_.bank_library();
    // Without a library this answers true while bank_library_load_requested answers false, so
    // nothing waits for a load that cannot happen.
    return banks == nullptr || banks->ready(desktop_);
  }
  [[nodiscard]] bool bank_library_load_requested() const override {
    const StartBankLibrary* banks = flow_.bank_library();
    return banks != nullptr && banks->load_requested(desktop_);
  }
  void start_bank_library_load() override {
    if (StartBankLibrary* banks = flow_.bank_library()) banks->start_load(desktop_);
  }
  [[nodiscard]] std::expected<void, std::string> begin_hotseat_match() override {
    return flow_.begin(desktop_);
  }
  void show_status_line(std::string sentence) override { desktop_.show_status_line(std::move(sentence)); }
  void dismiss_preparation_cancel_notice() override { desktop_.dismiss_preparation_cancel_notice(); }

 private:
  shell::DesktopState& desktop_;
  LocalMatchFlow& flow_;
  // Refers to the caller's function object instead of copying it, so a temporary passed to the
  // constructor would dangle; draw passes the panel's own member.
  const std::function<void(std::uint8_t)>& control_sound_;
};

}  // namespace

void HotseatStartPanel::draw(shell::DesktopState& desktop, ui::Ui& region) {
  LocalMatchSettings& settings = flow_.state().settings;
  // The values are matched by position, so their order here has to follow the declaration of
  // StartPanelFields.
  hotseat_panels::StartPanelFields fields{settings.victories_required,
                                          settings.tumbet_counts,
                                          settings.starting_team,
                                          settings.initial_grenade_fuse,
                                          desktop.page_fields().status_line,
                                          desktop.option_scheme_note_view(),
                                          desktop.match_fields().preparation_cancel_notice};
  // A preparation counts as running if either the flow's state or the desktop holds one; testing
  // only one of them would miss the other.
  const hotseat_panels::StartPanelFacts facts{
      .team_count = desktop.shell().app->setup_draft().teams.size(),
      .data_job_running = desktop.data_job_running(),
      .preparation_running = flow_.state().preparation.has_value() || desktop.match_preparation().has_value(),
      .engine_unavailable = false,
  };
  DesktopStartServices services(desktop, flow_, control_sound_);
  hotseat_panels::hotseat_start_status_panel(region, fields, facts, services);
}

}  // namespace zk::hotseat
