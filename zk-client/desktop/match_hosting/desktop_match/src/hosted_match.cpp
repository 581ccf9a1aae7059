// The desktop's match host over the match hosting's frame, drive and replay panel, and the desktop's
// local match flow whose matches it drives.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "zk/controller_input/classic_match_overlay.h"
#include "zk/controller_input/match_weapon_palette.h"
#include "zk/cue_audio_owner/desktop_audio.h"
#include "zk/desktop_match/desktop_match.h"
#include "zk/desktop_match/missions_hosting.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/hotseat/round_end_flow.h"
#include "zk/hotseat/status_page.h"
#include "zk/match_hosting/match_host.h"
#include "zk/match_hosting/replay_hosting.h"
#include "zk/match_hosting/running_match.h"
#include "zk/match_menu_host/desktop_match_menu.h"
#include "zk/match_replays/local_match_replays.h"
#include "zk/mission_progress/mission_progress.h"
#include "zk/mission_start/mission_start.h"
#include "zk/missions/mission_desk.h"
#include "zk/multiplayer_tick/desktop_network_match.h"
#include "zk/runtime/turn_hud.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/team_pool_service.h"
#include "zk/ui/ui.h"
#include "zk/view_assembly/running_match.h"

namespace zk::desktop_match {
namespace {

// The earlier game's sprite archive, which every match of its data draws its tumbets from.
constexpr std::string_view kGameSpriteArchive = "Data/Gfx/Gfx.dir";
constexpr std::string_view kDefaultLandscape = "Data/land.dat";

// The hotseat content is the hotseat status page with its in-match panels, and while a round's
// results show the modern menu is offered the frame as on every other page. The in-match menu is the
// one over the desktop, in the modern look lent for the frame while the desktop's menus are the
// modern ones, else original-style. With the desktop's local match flow a finished round goes to the
// flow's series round end. Over the match, in either view, lie the classic panels: the weapon panel
// that slides in at the bottom right and the chat panel.
struct MatchMenuLookSlot {
  match_menu::ModernMatchLook* look = nullptr;
};

template <class Pages>
class DesktopMatchPages final : public Pages, public MatchMenuLookSlot {
 public:
  using Pages::Pages;
  [[nodiscard]] bool offer_modern_menu(shell::DesktopState& desktop, ui::Ui& root) override {
    return desktop.offer_modern_menu(root);
  }
  void modern_match_menu(shell::DesktopState& desktop, ui::Ui& region,
                         std::span<const runtime::HudTeamRow> teams) override {
    match_menu_host::desktop_match_menu(desktop, region, teams, false, look);
  }
  // The weapon panel lists the weapons of the turn's palette.
  void classic_chat_panel(shell::DesktopState& desktop, ui::Ui& root, const runtime::TurnHud* hud) override {
    std::vector<controller_input::WeaponEntry> weapons;
    if (hud != nullptr) {
      weapons.reserve(hud->weapon_palette.size());
      for (const runtime::HudPaletteEntry& entry : hud->weapon_palette) weapons.push_back({entry.code});
    }
    controller_input::classic_match_overlay(desktop, root, weapons);
  }
};

class HostedMatch final : public match_hosting::MatchHost {
 public:
  template <class Pages>
  HostedMatch(std::optional<std::string> user_data_folder, match_hosting::MatchEndServices* end,
              std::unique_ptr<DesktopMatchPages<Pages>> pages,
              std::shared_ptr<hotseat::LocalMatchFlow> flow = nullptr)
      : folder_(std::move(user_data_folder)), flow_(std::move(flow)), end_(end != nullptr ? end : &own_end_) {
    if constexpr (std::is_same_v<Pages, hotseat::RoundEndMatchPages>) round_end_ = pages.get();
    look_slot_ = pages.get();
    pages_ = std::move(pages);
  }

  void set_landscape_preview(std::optional<ui::TextureId> preview) override {
    if (round_end_ != nullptr) round_end_->set_landscape_preview(preview);
  }

  void lend_match_menu_look(match_menu::ModernMatchLook* look) override { look_slot_->look = look; }

  void drive_match(shell::DesktopState& desktop, const ui::UiContext& context) override {
    if (desktop.match_runtime() != nullptr) match_hosting::drive_running_match(desktop, context, *end_);
  }
  void host_match_frame(shell::DesktopState& desktop, ui::Ui& root) override {
    // The replay panel is bound to the desktop it serves, which owns this host.
    if (!replays_) {
      replays_ = std::make_unique<match_hosting::ReplayHosting>(desktop, folder_);
      pages_->set_replays(replays_.get());
    }
    match_hosting::host_match_frame(desktop, root, *pages_, *replays_);
  }

 private:
  std::optional<std::string> folder_;
  // The local match flow whose state the pages and the end services use, when there is one.
  std::shared_ptr<hotseat::LocalMatchFlow> flow_;
  std::unique_ptr<hotseat::HotseatMatchPages> pages_;
  // The pages when they hold the series round end, which shows the next round's landscape.
  hotseat::RoundEndMatchPages* round_end_ = nullptr;
  // Where the pages' in-match menu finds the look lent for the frame.
  MatchMenuLookSlot* look_slot_ = nullptr;
  match_hosting::MatchEndServices own_end_;
  match_hosting::MatchEndServices* end_;
  std::unique_ptr<match_hosting::ReplayHosting> replays_;
};

// The local match flow's installation: a prepared local match runs behind its action replay owner,
// so that its actions are recorded and its replay panel can show them. Its replays are played on the
// match prepared again from the same inputs, starting from a copy of the live match's sprite atlas
// taken when each replay is asked for. A match without a replay source (a mission) has its replays
// refused with the owner's sentence.
class DesktopHotseatServices final : public hotseat::HotseatServices {
 public:
  DesktopHotseatServices(const runtime::MonotonicClock* clock, cue_audio_owner::DesktopAudio* audio)
      : clock_(clock), audio_(audio) {}

  [[nodiscard]] runtime::MatchServices match_services() override {
    runtime::MatchServices services = HotseatServices::match_services();
    if (clock_ != nullptr) services.clock = clock_;
    return services;
  }
  [[nodiscard]] std::expected<void, std::string> install_match_runtime(
      shell::DesktopState& desktop, const app::MatchSession& session,
      std::unique_ptr<view_assembly::RunningLocalMatch> runtime,
      const match_hosting::MatchInstallContext& context) override {
    if (runtime == nullptr) return {};
    if (audio_ != nullptr)
      audio_->attach_local_match(desktop, *runtime, runtime->prepared(), session.id.value);
    match_hosting::LocalMatchReplays replays;
    replays.source = context.replay_source;
    if (replays.source != nullptr) {
      // The owner keeps the live match and calls this only while it does.
      const view_assembly::RunningLocalMatch* live = runtime.get();
      replays.atlas_copy = [live] { return match_replays::copy_presentation_atlas(*live); };
    }
    match_hosting::install_local_match(desktop, session, std::move(runtime), std::move(replays), context);
    return {};
  }

  // A front-end sound that a control of the round's pages raised plays through the desktop's
  // audio. The request was taken when it was queued, which advances the audio's request counter;
  // without the desktop's audio nothing plays.
  bool request_frontend_sound(shell::DesktopState& desktop, std::uint8_t sound) override {
    if (audio_ == nullptr) return false;
    const std::uint64_t before = audio_->frontend().counter;
    audio_->request_frontend_sound(desktop, sound);
    return audio_->frontend().counter != before;
  }

  void set_network_match(multiplayer_tick::DesktopNetworkMatch* match) { network_match_ = match; }
  [[nodiscard]] bool continue_network_round(shell::DesktopState& desktop) override {
    return network_match_ != nullptr && network_match_->continue_after_round(desktop);
  }

  // The desktop's own team pages: a decided series is credited into its working team library.
  void edit_team_pages(shell::DesktopState& desktop,
                       const std::function<void(team_editor_storage::TeamEditorState&)>& edit) override {
    desktop.edit_team_editor(edit);
  }

  // The missions of this desktop.
  // The mission's run counts for the session it started; a run whose match the shell has left is
  // over, though the desk drops it only at its next call.
  [[nodiscard]] bool mission_running(const shell::DesktopState& desktop) const override {
    const std::optional<app::MatchSession>& session = desktop.shell().app->state().session;
    return missions_.mission_running() && session &&
           session->id.value == missions_.state().mission_run->session_id;
  }
  [[nodiscard]] std::optional<std::string> open_missions_for_team(shell::DesktopState& desktop,
                                                                  base::Bytes record) override {
    return missions_.open_missions_for_team(desktop, record);
  }
  [[nodiscard]] std::optional<std::string> open_missions(shell::DesktopState& desktop) override {
    return missions_.open_missions(desktop, std::nullopt);
  }
  [[nodiscard]] std::optional<shell::EndMusicRequest> settle_mission_result(
      shell::DesktopState& desktop) override {
    missions_.follow_mission_return(desktop);
    missions_.poll_mission_result(desktop);
    return std::nullopt;
  }
  void apply_mission_progress_loaded(data_source::DataSourceState& data,
                                     const data_source::MissionProgressLoaded& loads) override {
    if (loads.progress == nullptr) return;
    missions_.apply_profile_loads(
        data, *std::static_pointer_cast<const missions::MissionProfileLoads>(loads.progress));
  }
  void apply_mission_progress_saved(data_source::DataSourceState& data,
                                    const data_source::MissionProgressSaved& saved) override {
    if (saved.summary == nullptr) return;
    missions_.apply_progress_saved(
        data, *std::static_pointer_cast<const mission_progress::MissionProgress>(saved.summary));
  }
  [[nodiscard]] mission_progress::MissionState* mission_result_state(
      const shell::DesktopState& desktop) override {
    missions_.follow_job_markers(desktop.data());
    return &missions_.state();
  }
  void retry_mission_progress_save(shell::DesktopState& desktop) override {
    missions_.save_won_mission_progress(desktop);
  }
  [[nodiscard]] std::optional<std::string> apply_prepared_mission(
      shell::DesktopState& desktop, hotseat::HotseatState& hotseat,
      const data_source::MissionPrepared& prepared, bool start_now) override {
    missions_.follow_mission_return(desktop);
    return mission_start::apply_prepared_mission({desktop, hotseat, *this, missions_, pools_}, prepared,
                                                 start_now);
  }
  [[nodiscard]] std::optional<std::string> prepare_selected_mission(shell::DesktopState& desktop) override {
    return mission_start::prepare_selected_mission(desktop, missions_);
  }
  [[nodiscard]] std::optional<std::string> start_prepared_mission(shell::DesktopState& desktop,
                                                                  hotseat::HotseatState& hotseat) override {
    missions_.follow_mission_return(desktop);
    auto started = mission_start::start_prepared_mission({desktop, hotseat, *this, missions_, pools_});
    if (!started) return std::move(started).error();
    return std::nullopt;
  }
  [[nodiscard]] missions::MissionDesk& mission_desk() { return missions_; }
  [[nodiscard]] const shell::TeamPoolService& pools() const { return pools_; }
  // The missions page over this desktop's missions.
  void missions_page(shell::DesktopState& desktop, hotseat::HotseatState& hotseat, ui::Ui& ui,
                     const dialog_geometry::FrontendBitmaps& bitmaps) {
    missions_.follow_mission_return(desktop);
    mission_start::draw_missions_page({desktop, hotseat, *this, missions_, pools_}, ui,
                                      mission_original_page::MissionDialogResources{.bitmaps = &bitmaps});
  }

 private:
  multiplayer_tick::DesktopNetworkMatch* network_match_ = nullptr;
  const runtime::MonotonicClock* clock_;
  cue_audio_owner::DesktopAudio* audio_;
  missions::MissionDesk missions_{missions::in_memory_team_library(), missions::shell_starter_teams()};
  shell::LibraryPoolTeams pools_;
};

}  // namespace

std::optional<FlowMissions> flow_missions(hotseat::LocalMatchFlow& flow) {
  auto* services = dynamic_cast<DesktopHotseatServices*>(&flow.services());
  if (services == nullptr) return std::nullopt;
  return FlowMissions{&services->mission_desk(), &services->pools()};
}

bool draw_flow_missions_page(shell::DesktopState& desktop, hotseat::LocalMatchFlow& flow, ui::Ui& ui,
                             const dialog_geometry::FrontendBitmaps& bitmaps) {
  auto* services = dynamic_cast<DesktopHotseatServices*>(&flow.services());
  if (services == nullptr) return false;
  services->missions_page(desktop, flow.state(), ui, bitmaps);
  return true;
}

std::unique_ptr<match_hosting::MatchHost> hosted_match(std::optional<std::string> user_data_folder) {
  return std::make_unique<HostedMatch>(std::move(user_data_folder), nullptr,
                                       std::make_unique<DesktopMatchPages<hotseat::HotseatMatchPages>>());
}

std::unique_ptr<match_hosting::MatchHost> hosted_match(std::optional<std::string> user_data_folder,
                                                       match_hosting::MatchEndServices& end) {
  return std::make_unique<HostedMatch>(std::move(user_data_folder), &end,
                                       std::make_unique<DesktopMatchPages<hotseat::HotseatMatchPages>>());
}

std::unique_ptr<match_hosting::MatchHost> hosted_match(std::optional<std::string> user_data_folder,
                                                       const std::shared_ptr<hotseat::LocalMatchFlow>& flow) {
  return std::make_unique<HostedMatch>(
      std::move(user_data_folder), &flow->match_end(),
      std::make_unique<DesktopMatchPages<hotseat::RoundEndMatchPages>>(flow->state(), flow->services()),
      flow);
}

void attach_network_match(hotseat::LocalMatchFlow& flow, multiplayer_tick::DesktopNetworkMatch* match) {
  if (auto* services = dynamic_cast<DesktopHotseatServices*>(&flow.services()))
    services->set_network_match(match);
}

std::shared_ptr<hotseat::LocalMatchFlow> desktop_local_match_flow(std::optional<std::string> user_data_folder,
                                                                  const platform::MonotonicClock* clock,
                                                                  cue_audio_owner::DesktopAudio* audio) {
  auto flow =
      std::make_shared<hotseat::LocalMatchFlow>(std::make_unique<DesktopHotseatServices>(clock, audio));
  flow->state().seed.user_folder = std::move(user_data_folder);
  flow->state().settings.tumbet_archive_path = std::string(kGameSpriteArchive);
  // The earlier game's current landscape until the user chooses another.
  flow->state().settings.landscape_path = std::string(kDefaultLandscape);
  return flow;
}

}  // namespace zk::desktop_match
