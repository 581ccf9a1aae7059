// The modern menu's screens of the program and the Teams screen's side of the desktop.
#include "zk/menu_desk/modern_pages.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "zk/audio/audio_host.h"
#include "zk/audio/voices.h"
#include "zk/audio_store/audio_source.h"
#include "zk/bank_editor_picker/speech_bank_choice.h"
#include "zk/base/windows_1252.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/data_source/data_source_state.h"
#include "zk/desktop_match/missions_hosting.h"
#include "zk/formats/team_record.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_hub/hub.h"
#include "zk/menu_missions/missions_page.h"
#include "zk/menu_teams/team_voice.h"
#include "zk/menu_teams/teams_page.h"
#include "zk/menu_teams_play_link/play_link.h"
#include "zk/mission_progress/mission_progress.h"
#include "zk/mission_start/mission_start.h"
#include "zk/missions/mission_desk.h"
#include "zk/shell/app_model.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/shell/team_pool_service.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_editor_storage/team_library_file.h"
#include "zk/team_setup_desk/modern_teams.h"
#include "zk/team_setup_desk/team_random_names.h"

namespace zk::menu_desk {

using team_setup_desk::draw_team_random_names;
namespace {

namespace play_link = menu_teams_play_link;

// What the play link needs of the desktop: the shell's Setup page with its pool and slots, the
// local match flow's tumbet counts (by listed position) and the Teams screen's library.
class DesktopPlayLink final : public play_link::PlayLinkDesktop {
 public:
  DesktopPlayLink(shell::DesktopState& desktop, ModernTeams& teams, hotseat::LocalMatchFlow& flow)
      : desktop_(desktop), teams_(teams), flow_(flow) {}

  [[nodiscard]] bool shell_on_setup() const override { return desktop_.page() == shell::ShellPage::Setup; }
  // The Play page's teams exist while its request stands.
  [[nodiscard]] play_link::PlayTeamsState* play_teams() override {
    return teams_.link.state == play_link::LinkState::None ? nullptr : &teams_.play;
  }
  [[nodiscard]] std::span<const team_library::LibraryTeam> library_teams() const override {
    return desktop_.team_editor().library_state.current.teams;
  }
  [[nodiscard]] play_link::PlaySetupTeams setup_teams() const override {
    return {.positions = desktop_.shell().pool_slots, .tumbet_counts = flow_.state().settings.tumbet_counts};
  }
  [[nodiscard]] std::expected<void, std::string> apply_team_pool_to_setup(
      const formats::TeamPool& pool,
      const std::array<std::int32_t, play_link::kPlayTeamSlots>& positions) override {
    return desktop_.choose_setup_teams(pools_, pool, positions);
  }
  void store_setup_teams(const play_link::PlaySetupTeams& teams) override {
    flow_.state().settings.tumbet_counts = teams.tumbet_counts;
  }

 private:
  shell::DesktopState& desktop_;
  ModernTeams& teams_;
  hotseat::LocalMatchFlow& flow_;
  shell::LibraryPoolTeams pools_;
};

// What the Teams page asks of the program: the user folder's library file read and written by jobs
// of the data job slot, the menu's sounds.
class DesktopTeams final : public menu_teams::TeamsPageDesktop {
 public:
  DesktopTeams(shell::DesktopState& desktop, ModernTeams& teams,
               std::shared_ptr<hotseat::LocalMatchFlow> flow)
      : desktop_(desktop), teams_(teams), flow_(std::move(flow)) {}

  // The frame the page draws in, for the notices of the play link; none outside the page's frame.
  void lend_frame(menu::MenuFrame* frame) { frame_ = frame; }

  [[nodiscard]] bool data_job_idle() const override { return desktop_.data().slot.empty(); }
  [[nodiscard]] std::string status_line() const override { return desktop_.data().status_line(); }

  void start_library_load(menu_teams::TeamsEditorState& state,
                          team_editor_storage::TeamEditorState& pages) override {
    const std::optional<std::string>& folder = desktop_.user_folder();
    if (!folder) {
      // Without user storage the library lives for the run, seeded with the starter teams.
      state.user_storage = false;
      return;
    }
    // The setup's team operations or a quick game already read the saved library into the one
    // working library: reading it again would drop what they added.
    if (pages.library_loaded) {
      state.ready = true;
      return;
    }
    if (auto started = team_editor_storage::start_team_library_load(desktop_.data_job_slot(), *folder);
        !started) {
      pages.team_status = started.error();
      return;
    }
    menu_teams::mark_teams_load(pages);
  }

  [[nodiscard]] std::expected<void, std::string> start_library_save(
      const team_library::TeamLibraryDocument& library) override {
    const std::optional<std::string>& folder = desktop_.user_folder();
    if (!folder) return std::unexpected(std::string(kNoUserFolder));
    return team_editor_storage::start_team_library_save(desktop_.data_job_slot(), *folder, library);
  }

  // The game data's speech banks ("Default" for the speech folder's own) and the user's saved banks
  // by their tokens, in byte order: the one list every team editor offers.
  [[nodiscard]] std::span<const std::string> voice_choices() const override {
    voices_ = bank_editor_picker::speech_bank_choices(teams_.banks->editor, desktop_.asset_store().get());
    return voices_;
  }

  // The spoken preview: the bank's sound (else the speech folder's own) from the opened game data,
  // alone on the audio host's Speech channel. Only single checked names under the speech folder are
  // read; a missing or unplayable sample stays silent, as a preview may.
  void preview_team_voice(std::string_view bank, std::string_view sound) override {
    const std::shared_ptr<const assets::AssetStore>& store = desktop_.asset_store();
    if (store == nullptr) return;
    std::optional<std::vector<std::uint8_t>> bytes = user_bank_voice(desktop_, *teams_.banks, bank, sound);
    if (!bytes) bytes = menu_teams::read_team_voice_sample(*store, bank, sound);
    if (!bytes) return;
    const std::uint64_t length = bytes->size();
    audio_store::AudioSource source{
        .reader = std::make_unique<audio_store::MemoryAudioReader>(std::move(*bytes)),
        .length = length,
        .format = audio_store::audio_format_from_extension(sound)};
    static_cast<void>(audio::play_on_channel(desktop_.audio_host(), audio::AudioChannel::Speech,
                                             std::move(source), true, false));
  }

  [[nodiscard]] std::expected<void, std::string> random_names(team_library::TeamFields& team, bool one,
                                                              std::size_t index) override {
    return draw_team_random_names(desktop_, team, one, index);
  }

  // After a kept change the Play page's teams are rebuilt from the library: an edited team shows its
  // new record, a deleted one leaves the battle, a new team asked for joins it.
  void sync_play_teams() override {
    if (flow_ == nullptr) return;
    DesktopPlayLink link(desktop_, teams_, *flow_);
    const play_link::PlayLinkOutcome outcome = play_link::link_play_teams(link);
    if (outcome.result == play_link::PlayLinkResult::Refused)
      refuse(std::string(play_link::kPlayTeamsNotUpdated), outcome.text);
  }

  // A new visit answers the Play page's request: the battle's teams are found in the library (those
  // found are linked to their library teams), and the team to edit, or a new team, is selected. A
  // visit that does not come from the Setup page drops the request.
  void visit_started(menu_teams::TeamsEditorState& state,
                     team_editor_storage::TeamEditorState& pages) override {
    play_link::TeamEditorLink& link = teams_.link;
    if (desktop_.page() != shell::ShellPage::Setup) {
      link.state = play_link::LinkState::None;
      return;
    }
    if (link.state == play_link::LinkState::None || link.request == play_link::LinkRequest::Handled) return;
    const std::optional<std::string> refused = play_link::answer_link_request(link, state, pages);
    play_link::PlayTeamsState& play = teams_.play;
    for (std::size_t i = 0; i < link.found.size() && i < play.slots.size(); ++i)
      if (link.found[i].first) play.slots[i] = {true, link.found[i].second};
    if (link.state == play_link::LinkState::Edited)
      play.slot_request = std::pair{link.edited_index, link.edited_team_id};
    if (link.selected_is_new) play.team_to_add = link.selected_team_id;
    if (refused) refuse(std::string(play_link::kCantOpenTeam), *refused);
  }

  void play_cached_sound(std::uint8_t code) override { desktop_.hub_desktop().play_cached_sound(code); }

 private:
  static constexpr std::string_view kNoUserFolder =
      "No user data folder is available; teams are kept for this run.";

  // A refusal of the link: cue 6 and the notice.
  void refuse(std::string title, std::string message) {
    if (frame_ == nullptr) return;
    frame_->cues.push_back(menu::kCueRefused);
    menu::show_menu_notice(frame_->motion, frame_->notice, std::move(title), std::move(message));
  }

  shell::DesktopState& desktop_;
  ModernTeams& teams_;
  std::shared_ptr<hotseat::LocalMatchFlow> flow_;
  menu::MenuFrame* frame_ = nullptr;
  mutable std::vector<std::string> voices_{"Default"};
};

// What the Missions page asks of the program: the missions' desk of the desktop's local match flow,
// its preparation and start, and the data job slot's mission job.
class DesktopMissions final : public menu_missions::MissionsPageDesktop {
 public:
  DesktopMissions(shell::DesktopState& desktop, std::shared_ptr<hotseat::LocalMatchFlow> flow,
                  desktop_match::FlowMissions missions)
      : desktop_(desktop), flow_(std::move(flow)), desk_(*missions.desk), pools_(*missions.pools) {}

  [[nodiscard]] bool data_job_busy() const override { return !desktop_.data().slot.empty(); }
  [[nodiscard]] bool mission_job_running() const override {
    const auto& job = desktop_.data().mission_job();
    return job && job->kind != data_source::MissionJob::Kind::ProgressSave;
  }
  [[nodiscard]] std::optional<std::uint8_t> preparing_mission() const override {
    const auto& job = desktop_.data().mission_job();
    if (!job || job->kind != data_source::MissionJob::Kind::Preparation) return std::nullopt;
    return job->mission;
  }
  [[nodiscard]] bool teams_and_progress_loaded() const override { return desk_.library_loaded(); }
  [[nodiscard]] bool shell_on_play() const override { return desktop_.page() == shell::ShellPage::Play; }
  [[nodiscard]] bool prepared_for(std::uint8_t mission) const override {
    const mission_setup::PreparedMissionSources* prepared = desk_.prepared_mission();
    return prepared != nullptr && prepared->mission.value() == mission &&
           prepared->game_data == desktop_.asset_store();
  }
  [[nodiscard]] bool progress_save_pending() const override {
    const auto& job = desktop_.data().mission_job();
    return desk_.state().pending_mission_outcome.has_value() ||
           (job && job->kind == data_source::MissionJob::Kind::ProgressSave);
  }
  [[nodiscard]] bool mission_team_set() const override { return desk_.human_team().has_value(); }
  [[nodiscard]] std::uint8_t selected_mission() const override { return desk_.selected_mission(); }
  void change_selected_mission(std::uint8_t mission) override {
    // The page selects only missions of its map; any other number changes nothing.
    const auto checked = mission_progress::original_mission_number(mission);
    if (!checked) return;
    desk_.select_mission(*checked);
    desk_.drop_prepared_mission();
    desktop_.start_mission_when_prepared(false);
  }
  void set_start_when_prepared(bool start) override { desktop_.start_mission_when_prepared(start); }
  [[nodiscard]] std::expected<void, std::string> continue_mission_flow() override {
    if (std::optional<std::string> refused = mission_start::prepare_selected_mission(desktop_, desk_))
      return std::unexpected(std::move(*refused));
    return {};
  }
  [[nodiscard]] std::expected<void, std::string> start_prepared_mission() override {
    desk_.follow_mission_return(desktop_);
    return mission_start::start_prepared_mission(
        {desktop_, flow_->state(), flow_->services(), desk_, pools_});
  }
  [[nodiscard]] std::uint64_t completed_missions() const override {
    return desk_.state().mission_progress.completed;
  }
  [[nodiscard]] std::uint8_t current_mission() const override {
    return desk_.state().mission_progress.next.value();
  }
  [[nodiscard]] std::vector<menu_missions::MissionTeamChoice> human_teams() const override {
    std::vector<menu_missions::MissionTeamChoice> teams;
    for (const team_library::LibraryTeam& team : desk_.team_library().current.teams) {
      if (team_library::team_controller(team.record) != 0) continue;
      teams.push_back({team.id, base::escape_legacy_text(team_library::team_name_bytes(team.record))});
    }
    return teams;
  }
  [[nodiscard]] std::optional<std::uint64_t> mission_team() const override { return desk_.human_team(); }
  void set_mission_team(std::uint64_t team_id) override { desk_.choose_human_team(team_id); }
  [[nodiscard]] std::shared_ptr<const assets::AssetStore> asset_store() const override {
    return desktop_.asset_store();
  }
  // The prepared mission keeps its landscape's bytes only: the card shows its placeholder.
  [[nodiscard]] const menu_missions::PreviewImage* prepared_preview(std::uint8_t /*mission*/) const override {
    return nullptr;
  }
  [[nodiscard]] std::string take_status_message() override { return desktop_.take_mission_status(); }
  [[nodiscard]] bool mission_flow_active() const override { return desktop_.page_fields().missions_open; }
  [[nodiscard]] bool shell_at_home() const override { return desktop_.page() == shell::ShellPage::Home; }
  void open_play_from_home() override {
    if (auto opened = desktop_.open_home_destination_page(shell::kHomePlay); !opened)
      desktop_.show_status_line(shell::app_error_text(opened.error()));
  }
  void start_profile_loads() override { desk_.start_profile_loads(desktop_); }
  // Back leaves the missions through the shell's leave, which cancels their jobs and puts the
  // ordinary setup back.
  // The modern screen's Back goes to the hub: leaving the mission flow puts the shell back on the
  // page the missions opened from, which is left too when it is the Play page.
  void leave_mission_flow() override {
    desktop_.leave_current_page();
    if (desktop_.page() == shell::ShellPage::Play && !desktop_.page_fields().missions_open)
      desktop_.leave_current_page();
  }
  void play_cached_sound(std::uint8_t code) override { desktop_.hub_desktop().play_cached_sound(code); }

 private:
  shell::DesktopState& desktop_;
  std::shared_ptr<hotseat::LocalMatchFlow> flow_;
  missions::MissionDesk& desk_;
  const shell::TeamPoolService& pools_;
};

// The hub with its dialogs, and the screens of the program beside it.
class ModernMenuPages final : public menu::MenuScreenPages {
 public:
  ModernMenuPages(shell::DesktopState& desktop, std::shared_ptr<ModernTeams> teams,
                  std::shared_ptr<hotseat::LocalMatchFlow> flow)
      : desktop_(desktop),
        hub_(desktop.hub_desktop()),
        teams_(std::move(teams)),
        teams_desktop_(desktop, *teams_, flow) {
    if (!desktop.user_folder()) teams_->editor.user_storage = false;
    if (flow) {
      if (std::optional<desktop_match::FlowMissions> found = desktop_match::flow_missions(*flow))
        missions_desktop_ = std::make_unique<DesktopMissions>(desktop, std::move(flow), *found);
    }
  }

  bool screen_page(menu::MenuState& state, menu::MenuFrame& frame, const ui::Rect& content,
                   menu::MenuScreen screen) override {
    switch (screen) {
      case menu::MenuScreen::Teams: {
        teams_desktop_.lend_frame(&frame);
        bool leave = false;
        desktop_.edit_team_editor([&](team_editor_storage::TeamEditorState& pages) {
          leave = menu_teams::menu_teams_page(teams_desktop_, teams_->editor, pages, teams_->page, frame,
                                              content, state.transition_start);
        });
        teams_desktop_.lend_frame(nullptr);
        // The voice choices offer the saved banks: they are read once the page's own jobs are done.
        load_saved_banks(desktop_, *teams_->banks);
        // Confirm edits the focused team; on the team the form already shows it has nothing to do,
        // so the footer does not offer it there.
        const std::optional<std::uint64_t>& selected = desktop_.team_editor().selected_team;
        if (teams_->page.overlay == menu_teams::TeamsOverlay::None && selected &&
            frame.focus.focused == ui::widget_id_from_key_index(menu_teams::kTeamsRosterKey, *selected))
          state.page_prompts = std::vector<menu::MenuPromptEntry>{{menu::MenuAction::Extra, "Randomise"},
                                                                  {menu::MenuAction::Back, "Back"}};
        if (leave && !frame.focus.actions.back) state.events.push_back({menu::MenuRootEventKind::Back, 0});
        return true;
      }
      case menu::MenuScreen::Missions:
        if (!missions_desktop_) return hub_.screen_page(state, frame, content, screen);
        // Back left the mission flow through the shell; the menu goes back to the hub with it.
        if (menu_missions::menu_missions_frame(*missions_desktop_, missions_, frame, content))
          state.events.push_back({menu::MenuRootEventKind::Back, 0});
        return true;
      case menu::MenuScreen::Workshop:
        workshop_screen(desktop_, *teams_->banks, state, frame, content);
        return true;
      case menu::MenuScreen::Terrain:
        if (teams_->banks->terrain == nullptr) return hub_.screen_page(state, frame, content, screen);
        terrain_tool_screen(desktop_, *teams_->banks, state, frame, content);
        return true;
      // The desktop's Play screen draws the Play page; the hub answers for it elsewhere.
      case menu::MenuScreen::Play:
      default:
        return hub_.screen_page(state, frame, content, screen);
    }
  }

  void modal(menu::MenuState& state, menu::MenuFrame& frame, const ui::Rect& screen,
             menu::HubModal modal) override {
    hub_.modal(state, frame, screen, modal);
  }
  bool leave_shell_page() override {
    desktop_.leave_current_page();
    return desktop_.page() == shell::ShellPage::Home;
  }

 private:
  shell::DesktopState& desktop_;
  menu_hub::HubPages hub_;
  std::shared_ptr<ModernTeams> teams_;
  DesktopTeams teams_desktop_;
  // Only over a local match flow of the desktop's own services.
  std::unique_ptr<DesktopMissions> missions_desktop_;
  menu_missions::MissionsPageView missions_;
};

}  // namespace

std::unique_ptr<menu::MenuScreenPages> modern_menu_pages(shell::DesktopState& desktop,
                                                         std::shared_ptr<ModernTeams> teams,
                                                         std::shared_ptr<hotseat::LocalMatchFlow> flow) {
  return std::make_unique<ModernMenuPages>(desktop, std::move(teams), std::move(flow));
}

}  // namespace zk::menu_desk
