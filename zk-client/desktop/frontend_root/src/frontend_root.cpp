// The root frame's steps in their order, the Escape routing and the dispatch table.
#include "zk/frontend_root/frontend_root.h"
#include "zk/desktop_match/desktop_match.h"
#include "zk/desktop_match/missions_hosting.h"
#include "zk/mission_original_page/mission_result_dialog.h"
#include "zk/mission_progress/mission_settlement.h"

#include "desktop_artwork.h"
#include "result_handlers.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "zk/app/app_types.h"
#include "zk/artwork_panel/artwork_panel.h"
#include "zk/bank_editor_desk/bank_window_desk.h"
#include "zk/bank_editor_storage/bank_library_store.h"
#include "zk/cue_audio_owner/desktop_audio.h"
#include "zk/cue_user_banks/user_banks.h"
#include "zk/data_source/data_source_state.h"
#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/frame_bound.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/frontend_settings/comfort_display.h"
#include "zk/frontend_ui/about_state.h"
#include "zk/frontend_ui/central_panel.h"
#include "zk/frontend_ui/client_help.h"
#include "zk/frontend_ui/comfort_style.h"
#include "zk/frontend_ui/credits_page.h"
#include "zk/frontend_ui/demonstration.h"
#include "zk/frontend_ui/exit_confirmation.h"
#include "zk/frontend_ui/home_page.h"
#include "zk/frontend_ui/modal_windows.h"
#include "zk/frontend_ui/page_frame.h"
#include "zk/hotseat/desktop_hosted_setup.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/hotseat/session_setup_rebuild.h"
#include "zk/match_health_bar/match_hud.h"
#include "zk/match_hosting/running_match.h"
#include "zk/menu_desk/modern_pages.h"
#include "zk/menu_online_screen/online_screen.h"
#include "zk/menu_online_screen/online_session.h"
#include "zk/menu_results_screen/results_screen.h"
#include "zk/menu_settings_screen/settings_screen.h"
#include "zk/menu_workshop_screen/workshop_screen.h"
#include "zk/multiplayer/hosting.h"
#include "zk/multiplayer/leave_session.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer/page_transitions.h"
#include "zk/multiplayer_pages/row_list.h"
#include "zk/multiplayer_screen/multiplayer_modals.h"
#include "zk/multiplayer_screen/multiplayer_screen.h"
#include "zk/multiplayer_tick/desktop_network_match.h"
#include "zk/multiplayer_tick/multiplayer_jobs.h"
#include "zk/multiplayer_tick/own_teams.h"
#include "zk/multiplayer_tick/shared_replays.h"
#include "zk/multiplayer_tick/worker_services.h"
#include "zk/net/digest_record.h"
#include "zk/network_host/lobby_actions.h"
#include "zk/network_lobby/network_setup.h"
#include "zk/play_desk/play_screen.h"
#include "zk/play_desk/setup_row.h"
#include "zk/presentation/match_frame.h"
#include "zk/scene_preview_page/scene_preview_page.h"
#include "zk/scheme_editor_storage/scheme_storage.h"
#include "zk/scheme_frontend_desktop/original_scheme_editor.h"
#include "zk/scheme_navigation/scheme_navigation.h"
#include "zk/settings_desk/frontend_samples_row.h"
#include "zk/settings_desk/settings_row.h"
#include "zk/shell/audio_records.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/multiplayer_settings.h"
#include "zk/shell/page_dispatch.h"
#include "zk/shell/terrain_desktop.h"
#include "zk/shell/top_destinations.h"
#include "zk/team_setup_desk/modern_teams.h"
#include "zk/team_setup_desk/setup_team_desk.h"
#include "zk/terrain_editor_jobs/preparation_jobs.h"
#include "zk/terrain_editor_panel/editor_panel.h"
#include "zk/terrain_editor_panel/generation_controls.h"
#include "zk/terrain_editor_panel/terrain_escape.h"
#include "zk/terrain_frontend/original_terrain_page.h"
#include "zk/terrain_frontend/terrain_page_sections.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"
#include "zk/weapon_paint/weapon_panel.h"
#include "zk/workshop_terrain_screen/terrain_workshop_screen.h"

namespace zk::frontend_root {

using play_desk::PlayScreen;
using play_desk::SetupRow;
using team_setup_desk::desktop_team_pages_back;
using team_setup_desk::draw_desktop_team_editor;
using team_setup_desk::draw_desktop_team_library_page;
using team_setup_desk::keep_network_team_library;
namespace {

using shell::DesktopState;
using shell::ShellPage;

constexpr std::string_view kFrameIdentityKey = "original-root-frame-identity";

[[nodiscard]] bool escape_pressed(const ui::InputState& input) {
  return std::ranges::any_of(input.events, [](const ui::InputEvent& event) {
    return event.kind == ui::EventKind::Key && event.key == ui::Key::Escape && event.pressed && !event.repeat;
  });
}

// Every event of the Escape key, presses, repeats and releases alike, leaves the frame's input.
void consume_escape(const ui::UiContext& context) {
  ui::with_input(context, [](ui::InputState& input) {
    std::erase_if(input.events, [](const ui::InputEvent& event) {
      return event.kind == ui::EventKind::Key && event.key == ui::Key::Escape;
    });
  });
}

[[nodiscard]] bool exit_confirmation_open(const DesktopState& desktop) {
  return desktop.home_page().exit.frontend_overlay == frontend_ui::kExitConfirmationOverlay;
}

// A refused transition keeps the page and says why on the desktop's status line.
template <class Result>
void note_refusal(DesktopState& desktop, const Result& result) {
  if (!result) desktop.show_status_line(app::display_app_error(result.error()));
}

[[nodiscard]] bool discard_prompt_open(DesktopState& desktop) {
  const shell::LeavePageFields& leave = desktop.leave_fields();
  return leave.scheme.option_choice_open || leave.scheme.weapon_choice_open || leave.bank.unsaved_choice_open;
}

// The missions' desk of the flow's own services, which the Results screen reads; none for a flow of
// other services.
[[nodiscard]] missions::MissionDesk* flow_mission_desk(hotseat::LocalMatchFlow& flow) {
  const std::optional<desktop_match::FlowMissions> missions = desktop_match::flow_missions(flow);
  return missions ? missions->desk : nullptr;
}

}  // namespace

namespace {

// The mission result dialog over the page while a settled mission's result is to be shown; its
// retry starts the save again.
void draw_mission_result(DesktopState& desktop, hotseat::LocalMatchFlow& flow,
                         const dialog_geometry::FrontendBitmaps& bitmaps, const ui::UiContext& context) {
  mission_progress::MissionState* missions = flow.services().mission_result_state(desktop);
  if (missions == nullptr || !missions->final_mission_result) return;
  const mission_original_page::MissionDialogResources resources{.bitmaps = &bitmaps};
  if (mission_original_page::mission_result_dialog(*missions, resources, context).retry_save)
    flow.services().retry_mission_progress_save(desktop);
}

// The same textures under the same ids.
[[nodiscard]] bool same_bitmaps(const dialog_geometry::FrontendBitmaps& a,
                                const dialog_geometry::FrontendBitmaps& b) {
  return std::ranges::equal(a, b, [](const auto& x, const auto& y) {
    return x.first == y.first && x.second.id() == y.second.id();
  });
}

}  // namespace

namespace {

// The multiplayer pages over the original-style multiplayer screen: the frame's bitmaps, the
// installed artwork's dialog template 198 and multiplayer icons, and the front end's sounds.
class ScreenMultiplayerPages final : public MultiplayerPages {
 public:
  ScreenMultiplayerPages(const dialog_geometry::FrontendBitmaps& bitmaps, FrontendAudio& audio,
                         std::shared_ptr<hotseat::LocalMatchFlow> flow)
      : bitmaps_(bitmaps), audio_(audio), flow_(std::move(flow)) {}

  bool multiplayer_pages(DesktopState& desktop, ui::Ui& panel) override {
    multiplayer::MultiplayerState& state = desktop.own_multiplayer_state();
    shown_state_ = &state;
    // A game is hosted from the local match flow's setup unless the desktop was given another.
    if (desktop.hosted_setup() == nullptr && flow_)
      desktop.set_hosted_setup(std::make_shared<hotseat::DesktopHostedSetup>(desktop, *flow_));
    const data_source::InstalledArtwork& artwork = desktop.data().artwork();
    status_icons_ = icon_strips(artwork.multiplayer_small_cells);
    member_icons_ = icon_strips(artwork.multiplayer_row_cells);
    const multiplayer_pages::MultiplayerIcons icons{status_icons_, member_icons_, &artwork.menu_textures};
    // The nation drop-down shows the flags of the imported flag strips: entry n is nation n.
    flag_table_ = multiplayer_pages::nation_flag_table(icon_strips(artwork.multiplayer_tall_cells),
                                                       &artwork.menu_textures);
    // The network pages' texts follow the front-end strings of the installed artwork.
    if (artwork.selected_strings) {
      if (strings_.base != *artwork.selected_strings) strings_.base = *artwork.selected_strings;
    } else if (!strings_.base.empty()) {
      strings_.base.clear();
    }
    const frontend_menu::DialogTemplate* page_template = nullptr;
    if (artwork.dialog_templates) {
      const auto found = artwork.dialog_templates->find(kMultiplayerTemplate);
      if (found != artwork.dialog_templates->end()) page_template = &found->second;
    }
    // A member's check of the host's Setup runs over the game data open now.
    const multiplayer_tick::SetupCheckService setup_check = multiplayer_tick::setup_check_service(desktop);
    multiplayer_screen::MultiplayerScreenDesk desk{
        .state = state,
        .bitmaps = &bitmaps_,
        .page_template = page_template,
        .icons = &icons,
        .request_sound = [this,
                          &desktop](std::uint8_t sound) { audio_.request_frontend_sound(desktop, sound); },
        .save_connection = [&desktop](std::uint8_t mode) { desktop.store_connection(mode); },
        .leave_page = [&desktop] { desktop.request_leave_page(); },
        .leave_game = [&desktop,
                       &state] { multiplayer::leave_network_game(state, desktop.multiplayer_desktop()); },
        .save_settings = [&desktop](std::string_view name,
                                    std::uint8_t nation) -> std::optional<std::string> {
          desktop.store_player(std::string(name), nation);
          const std::string& status = desktop.multiplayer_settings().status;
          if (status.starts_with(menu_online_screen::kSettingsNotSavedText)) return status;
          return std::nullopt;
        },
        .flags = multiplayer::NationFlags{flag_table_},
        .host_game = [&desktop, &state](bool private_game) -> std::optional<std::string> {
          multiplayer::HostedSetupDesktop* hosted = desktop.hosted_setup();
          if (hosted == nullptr) return std::string(menu_online_screen::kNoLocalSetupText);
          return multiplayer_tick::start_hosting(state, desktop.multiplayer_desktop(), *hosted, private_game,
                                                 std::nullopt);
        },
        .verify_replay = [&desktop] { multiplayer_tick::verify_shared_replay(desktop); },
        .join_address = [&desktop, &state](std::string_view address) -> std::optional<std::string> {
          return multiplayer::join_game_by_address(state, desktop.multiplayer_desktop(), address);
        },
        .save_servers = [&desktop] { (void)desktop.save_servers(); },
        .apply_lobby_actions =
            [&desktop, &state](const network_host::LobbyActions& actions,
                               network_host::LobbyPageFields& fields) {
              network_host::apply_lobby_actions(state.game, desktop.multiplayer_desktop(), actions, fields);
            },
        .room_setup_changed = [&desktop] { return desktop.multiplayer_desktop().room_setup_changed(); },
        .check_setup =
            [&desktop, &state](const net::DigestRecord& digest, const network_lobby::NetworkSetup& setup) {
              const multiplayer_tick::SetupCheckService service =
                  multiplayer_tick::setup_check_service(desktop);
              multiplayer_tick::ensure_setup_check(state, digest, setup, service ? &service : nullptr);
            },
        .asset_store = desktop.data().asset_store(),
        .network = &desktop.multiplayer_desktop(),
        .hosted = desktop.hosted_setup(),
        .team_pool = multiplayer_tick::own_team_pool(state, desktop.shell().team_pool),
        .dialog_templates = artwork.dialog_templates ? &*artwork.dialog_templates : nullptr,
        .strings = &strings_,
        .copy_text = [&desktop](std::string text) { desktop.queue_clipboard_text(std::move(text)); },
        .setup_check = setup_check ? &setup_check : nullptr,
        .save_replay = [&desktop] { multiplayer_tick::save_network_replay(desktop); },
    };
    multiplayer_screen::multiplayer_central_panel(desk, state, panel);
    return true;
  }
  void leave_network_session(DesktopState& desktop) override {
    multiplayer::leave_network_session(desktop.own_multiplayer_state());
  }
  // The rename, connecting and waiting modals take Escape themselves: the rename closes, the others
  // leave the game with their own sentence.
  [[nodiscard]] bool handles_escape() const override {
    return shown_state_ != nullptr &&
           multiplayer_screen::multiplayer_modal(*shown_state_) != multiplayer_screen::MultiplayerModal::None;
  }

 private:
  static constexpr std::uint16_t kMultiplayerTemplate = 198;

  [[nodiscard]] static std::vector<multiplayer_pages::IconStrip> icon_strips(
      const std::vector<data_source::ArtworkCell>& cells) {
    std::vector<multiplayer_pages::IconStrip> strips;
    strips.reserve(cells.size());
    for (const data_source::ArtworkCell& cell : cells)
      strips.push_back({cell.bitmap, cell.x, cell.width, cell.height, cell.strip_width});
    return strips;
  }

  const dialog_geometry::FrontendBitmaps& bitmaps_;
  FrontendAudio& audio_;
  std::shared_ptr<hotseat::LocalMatchFlow> flow_;
  std::vector<multiplayer_pages::IconStrip> status_icons_;
  std::vector<multiplayer_pages::IconStrip> member_icons_;
  std::vector<std::optional<multiplayer::NationFlagImage>> flag_table_;
  frontend_menu::FrontendStringTables strings_;
  // The state the screen last drew, which Escape's routing asks about before the next frame.
  const multiplayer::MultiplayerState* shown_state_ = nullptr;
};

}  // namespace

struct OriginalRootFrame::Records {
  // The menu bitmaps the pages draw: the installed artwork's once an import is installed, else the
  // ones handed to the frame itself. Empty until then: every page draws its fallback.
  dialog_geometry::FrontendBitmaps bitmaps;
  dialog_geometry::FrontendBitmaps handed;
  // The artwork upkeep's record of the folder its resources belong to.
  frontend_ui::ArtworkFields artwork;
  // The front-end samples the settings page plays, their playback and the audio retry token.
  frontend_samples::FrontendSampleFields samples;
  frontend_ui::WeaponEditorFocus weapon_focus;
  // The front-end texts of the team library page, kept between frames.
  frontend_menu::FrontendStringTables team_page_texts;
  // The front-end texts of the terrain page, kept between frames.
  frontend_menu::FrontendStringTables terrain_page_texts;
  // The original-style bank editor window's tool resources, kept for the run.
  bank_frontend::BankWindowRecord bank_window;
  SetupRow setup;
  settings_desk::SettingsRow settings;
  PlayScreen play;
  menu_settings_screen::SettingsScreen settings_screen;
  menu_results_screen::ResultsScreen results;
  menu_online_screen::OnlineScreen online;
  scheme_frontend_desktop::OriginalSchemeEditor schemes;
  // The supplied About document and its load, shared with the result handlers that accept it.
  std::shared_ptr<frontend_ui::AboutFields> about = std::make_shared<frontend_ui::AboutFields>();
  std::shared_ptr<ModernTeams> teams = std::make_shared<ModernTeams>();
  // The network game's match: its start, the end reason it shares and the shared replay it leaves.
  multiplayer_tick::DesktopNetworkMatch network_match;
};

OriginalRootFrame::OriginalRootFrame(RootFrameParts parts)
    : parts_(std::move(parts)), records_(std::make_unique<Records>()) {
  if (!parts_.audio) parts_.audio = std::make_unique<FrontendAudio>();
  if (!parts_.match_host) parts_.match_host = std::make_unique<match_hosting::MatchHost>();
  if (!parts_.local_match) parts_.local_match = desktop_match::desktop_local_match_flow(std::nullopt);
  if (!parts_.multiplayer)
    parts_.multiplayer =
        std::make_unique<ScreenMultiplayerPages>(records_->bitmaps, *parts_.audio, parts_.local_match);
  desktop_match::attach_network_match(*parts_.local_match, &records_->network_match);
  records_->setup.use_terrain_job(records_->play.terrain_job());
  records_->setup.use_workshop_selections(records_->teams->banks->schemes.for_setup);
}

OriginalRootFrame::~OriginalRootFrame() {
  // The flow may outlive this frame; its results no longer reach this frame's network match.
  if (parts_.local_match) desktop_match::attach_network_match(*parts_.local_match, nullptr);
}

const std::shared_ptr<frontend_ui::AboutFields>& OriginalRootFrame::about_fields() const {
  return records_->about;
}

const std::shared_ptr<ModernTeams>& OriginalRootFrame::modern_teams() const {
  return records_->teams;
}

menu_workshop_screen::WorkshopSchemeSelections& OriginalRootFrame::workshop_selections() {
  return *records_->teams->banks->schemes.for_setup;
}

void OriginalRootFrame::use_scene_preview(std::shared_ptr<const scene_preview_page::ScenePreviewView> view) {
  records_->setup.use_scene_preview(std::move(view));
}

const std::shared_ptr<play_landscape::PlayTerrainJob>& OriginalRootFrame::play_terrain_job() const {
  return records_->play.terrain_job();
}

frontend_ui::AboutDesktop OriginalRootFrame::about_desktop(DesktopState& desktop) {
  return frontend_ui::AboutDesktop{.about = *records_->about,
                                   .home = desktop.home_page(),
                                   .data = {desktop.data(), desktop.data_job_slot(),
                                            [&desktop](bool running) {
                                              if (running) {
                                                desktop.note_about_job_started();
                                              } else {
                                                desktop.end_about_job();
                                              }
                                            }},
                                   .texts = nullptr,
                                   .setup_fingerprint = [&desktop] { return desktop.setup_fingerprint(); }};
}

void OriginalRootFrame::import_frontend_bitmap(std::uint16_t id, ui::TextureHandle texture) {
  records_->handed.insert_or_assign(id, texture);
  records_->bitmaps.insert_or_assign(id, std::move(texture));
}

void OriginalRootFrame::take_installed_bitmaps(const DesktopState& desktop) {
  const dialog_geometry::FrontendBitmaps& installed = desktop.data().artwork().menu_textures;
  const dialog_geometry::FrontendBitmaps& wanted = installed.empty() ? records_->handed : installed;
  if (!same_bitmaps(records_->bitmaps, wanted)) records_->bitmaps = wanted;
}

void OriginalRootFrame::frontend_root_frame(DesktopState& desktop, ui::Ui& root) {
  const ui::UiContext& context = root.context();
  // The display and comfort choices take effect before anything is drawn; the flashing choice
  // reaches the match painting of this frame.
  frontend_settings::display_choice(desktop.comfort_display().display, context);
  frontend_ui::apply_comfort_to_style(context, desktop.comfort_display());
  presentation::publish_frame_flashing_choice(desktop.comfort_display().comfort.reduce_flashing);
  // A second pass of the same frame must not pump the audio again.
  const bool first_pass =
      frontend_controls::first_call_this_frame(context, ui::widget_id_from_key(kFrameIdentityKey));
  if (first_pass) {
    parts_.audio->pump_frontend_audio(desktop, context);
    // A preparation that finished installs its match first, so that the match is driven from the
    // frame it was installed in, and only once.
    parts_.local_match->poll(desktop, &context);
    // Then the network game's share of the multiplayer tick: its lobby traffic, its start, its
    // running match installed as the desktop's, and its end.
    keep_network_team_library(desktop);
    (void)records_->network_match.frame(desktop);
    // The sounds the tick asked for (a player heard on the local network, an own team entered).
    for (const std::uint8_t sound :
         std::exchange(desktop.own_multiplayer_state().frontend_sound_requests, {}))
      parts_.audio->request_frontend_sound(desktop, sound);
    // The setup's landscape preview is refreshed before any page draws it; a series' next round is
    // played on the setup's landscape, whose preview the between-rounds page shows.
    play_landscape::PlayTerrainJob& terrain = *records_->play.terrain_job();
    settle_play_terrain(terrain, desktop.data_job_running());
    upload_play_terrain_preview(terrain, context);
    parts_.match_host->set_landscape_preview(setup_landscape_preview(
        terrain, parts_.local_match->state().settings.landscape_path, desktop.data()));
    parts_.match_host->drive_match(desktop, context);
    release_ended_match_textures(desktop, context);
    // A regeneration of the Setup's landscape whose data operation ended without an applied result
    // is concluded here: the Setup keeps its landscape and the status line says what ended it.
    if (desktop.page() == ShellPage::Setup) {
      terrain_editor_jobs::TerrainDesktop view = shell::terrain_desktop_of(desktop);
      terrain_editor_jobs::conclude_setup_regeneration(view);
    }
  }
  take_installed_bitmaps(desktop);
  desktop.set_setup_dialog_present(dialog_geometry::frontend_bitmap_248(records_->bitmaps) != nullptr);
  if (demonstration_turn(desktop, root, first_pass)) return;
  desktop.take_shell_exit_request();
  // A load whose job ended without a document is no longer pending.
  frontend_ui::settle_about_loading(about_desktop(desktop));
  const ShellPage page = desktop.page();
  if (page == ShellPage::Match || page == ShellPage::Results) {
    // The modern Results screen stands for the results while the modern menu draws; its mission
    // card then takes the place of the mission result dialog. The in-match menu's modern cards are
    // made of the Settings screen's rows.
    records_->results.lend(desktop, *parts_.local_match, flow_mission_desk(*parts_.local_match));
    desktop.set_results_screen(&records_->results);
    records_->settings_screen.lend(desktop, parts_.local_match.get(), parts_.audio->desktop_audio(), context);
    parts_.match_host->lend_match_menu_look(&records_->settings_screen.match_menu_cards());
    parts_.match_host->host_match_frame(desktop, root);
    parts_.match_host->lend_match_menu_look(nullptr);
    if (desktop.modern_menu_shown()) {
      parts_.audio->play_menu_sounds(desktop);
    } else {
      draw_mission_result(desktop, *parts_.local_match, records_->bitmaps, context);
    }
    draw_exit_confirmation(desktop, context);
    return;
  }
  if (desktop.take_graphics_device_lost()) graphics_notice_ = kGraphicsNotice;
  frontend_upkeep(desktop, context);

  // While the exit confirmation is open the modern menu is not offered the frame and Escape is
  // left to the confirmation; the page is still drawn underneath.
  if (!exit_confirmation_open(desktop)) {
    // The Play screen stands for the Setup page while the modern menu draws.
    records_->play.lend(desktop, *parts_.local_match, records_->setup, records_->teams.get());
    desktop.set_play_screen(&records_->play);
    // The Online screen stands for the Multiplayer page while the modern menu draws, and between
    // the rounds of a network series the Results screen shows the rounds panel there.
    records_->online.lend(desktop);
    desktop.set_online_screen(&records_->online);
    if (page == ShellPage::Multiplayer) {
      records_->results.lend(desktop, *parts_.local_match, flow_mission_desk(*parts_.local_match));
      desktop.set_results_screen(&records_->results);
    }
    records_->settings_screen.lend(desktop, parts_.local_match.get(), parts_.audio->desktop_audio(), context);
    desktop.set_settings_screen(&records_->settings_screen);
    if (desktop.offer_modern_menu(root)) {
      parts_.audio->play_menu_sounds(desktop);
      draw_exit_confirmation(desktop, context);
      return;
    }
    if (!exit_confirmation_open(desktop)) route_escape(desktop, context);
  }
  dispatch_page(desktop, root);
  draw_mission_result(desktop, *parts_.local_match, records_->bitmaps, context);
  draw_exit_confirmation(desktop, context);
}

namespace {

[[nodiscard]] double input_time(const ui::UiContext& context) {
  return ui::with_input(context, [](const ui::InputState& input) { return input.time; });
}

[[nodiscard]] ui::RepaintDelay repaint_delay(double seconds) {
  const double whole = std::floor(std::max(seconds, 0.0));
  return ui::RepaintDelay{static_cast<std::uint64_t>(whole),
                          static_cast<std::uint32_t>(std::min((seconds - whole) * 1e9, 999'999'999.0))};
}

}  // namespace

void OriginalRootFrame::clear_demonstration_idle_clock() {
  demonstration_.idle_since.reset();
}

bool OriginalRootFrame::demonstration_running() const {
  return frontend_ui::demonstration_running(demonstration_);
}

void OriginalRootFrame::end_demonstration(DesktopState& /*desktop*/, const ui::UiContext& context) {
  if (!parts_.demonstration || !frontend_ui::demonstration_running(demonstration_)) return;
  frontend_ui::stop_demonstration(demonstration_, *parts_.demonstration, input_time(context));
}

bool OriginalRootFrame::demonstration_turn(DesktopState& desktop, ui::Ui& root, bool first_pass) {
  if (!parts_.demonstration) return false;
  const ui::UiContext& context = root.context();
  if (first_pass) {
    const auto [now, focused] = ui::with_input(context, [](const ui::InputState& input) {
      return std::pair{input.time, input.focused};
    });
    const bool preparing = desktop.match_preparation().has_value() || parts_.local_match->state().preparation;
    const frontend_ui::IdleConditions idle{
        .on_home = desktop.page() == ShellPage::Home,
        .window_focused = focused,
        .no_data_job = !desktop.data_job_running(),
        .no_match = !preparing && desktop.match_runtime() == nullptr,
        .game_data_open = desktop.asset_store() != nullptr,
        .artwork_imported = !records_->bitmaps.empty(),
        .no_home_window = desktop.home_page().exit.frontend_overlay == frontend_ui::kNoFrontendOverlay,
        .no_credits_or_help = true,
        .no_folder_dialog = !desktop.folder_picker_open(),
    };
    const frontend_ui::DemonstrationOutcome outcome =
        frontend_ui::demonstration_frame(demonstration_, *parts_.demonstration, idle, now);
    if (outcome.repaint_after) ui::request_repaint_after(context, repaint_delay(*outcome.repaint_after));
    demonstration_turn_ = static_cast<std::uint8_t>(outcome.turn);
  }
  const auto turn = static_cast<frontend_ui::DemonstrationTurn>(demonstration_turn_);
  if (turn == frontend_ui::DemonstrationTurn::Overlay) frontend_ui::demonstration_overlay(root);
  return turn != frontend_ui::DemonstrationTurn::Continue;
}

void OriginalRootFrame::frontend_upkeep(DesktopState& desktop, const ui::UiContext& context) {
  records_->setup.note_page(desktop);
  // The samples are the installed set's, which belongs to the open folder (a folder change drops it,
  // a result of another folder is refused).
  frontend_samples::FrontendSampleFields& samples = records_->samples;
  if (samples.samples != desktop.data().artwork().samples) {
    samples.samples = desktop.data().artwork().samples;
    samples.samples_root = desktop.asset_store();
  }
  // A sample left playing off the Audio options tab, or from another folder, stops with its message;
  // one that ended is let go.
  frontend_samples::frontend_sample_housekeeping(
      settings_desk::sample_desktop(desktop, samples, records_->settings.page_choice()));
  // The menu artwork follows the open folder: a finished import is installed, the next one started.
  keep_menu_artwork(records_->artwork, desktop, *records_->about, samples, context);
  take_installed_bitmaps(desktop);
}

void OriginalRootFrame::release_ended_match_textures(const DesktopState& desktop,
                                                     const ui::UiContext& context) {
  const std::optional<std::uint64_t> match = desktop.current_match();
  if (textured_match_.has_value() && textured_match_ != match) {
    match_health_bar::release_match_hud_textures(context);
    weapon_paint::release_weapon_icon_textures(context);
  }
  textured_match_ = match;
}

void OriginalRootFrame::route_escape(DesktopState& desktop, const ui::UiContext& context) {
  const ShellPage page = desktop.page();
  // An open root-frame window takes Escape itself when it is drawn after the page; neither the
  // frame nor the page may act on the same press first.
  const bool setup_window = page == ShellPage::Setup && records_->setup.window_open();
  if (frontend_ui::root_window_open(setup_window, desktop.home_page().exit.frontend_overlay)) return;
  const auto [pressed, focused] = ui::with_input(context, [](const ui::InputState& input) {
    return std::pair{escape_pressed(input), input.focused};
  });
  const bool original_pages = records_->bitmaps.contains(dialog_geometry::kBackdropBitmapId);
  const bool drop_down_page = page == ShellPage::Home || page == ShellPage::Setup ||
                              page == ShellPage::Settings || page == ShellPage::SetupEditor ||
                              page == ShellPage::LibraryEditor;
  // An open drop-down of an original-style page is closed first and gives the focus back to the
  // control that opened it.
  if (drop_down_page && original_pages && ui::is_popup_open(context)) {
    if (pressed && focused) {
      const std::optional<ui::WidgetId> open = ui::open_popup_id(context);
      const std::optional<ui::WidgetId> anchor = frontend_controls::popup_anchor(context);
      ui::close_popup(context);
      if (anchor && open && *anchor == *open) ui::request_focus(context, *anchor);
    }
    consume_escape(context);
    return;
  }
  if (!pressed) return;
  if (page == ShellPage::Multiplayer) {
    if (parts_.multiplayer->handles_escape()) return;
    parts_.multiplayer->leave_network_session(desktop);
    multiplayer_status_ = kConnectionCancelled;
    // The multiplayer screen's status line says it too.
    multiplayer::show_status_line(desktop.own_multiplayer_state(), std::string(kConnectionCancelled));
    multiplayer_refresh_ = true;
    consume_escape(context);
    return;
  }
  if (discard_prompt_open(desktop)) {
    consume_escape(context);
    return;
  }
  // Escape on Home never leaves it.
  if (page == ShellPage::Home) return;
  // The team pages close their innermost window before anything else takes the press.
  if (desktop_team_pages_back(desktop)) {
    consume_escape(context);
    return;
  }
  // The scheme editor's dialogs close one per press, innermost first, before the page is left.
  {
    scheme_editor_storage::SchemeStorageDesk desk = desktop.scheme_storage_desk();
    if (scheme_navigation::close_scheme_modal_on_escape(desk)) {
      consume_escape(context);
      return;
    }
  }
  // The original-style terrain page closes its topmost window or dialog first; the files panel
  // closes without taking the press from the page.
  if (!desktop.menu().modern &&
      terrain_editor_panel::handle_terrain_escape(desktop, context, [this, &desktop](std::uint8_t cue) {
        parts_.audio->request_frontend_sound(desktop, cue);
      }))
    return;
  // The bank editor window closes its topmost dialog, one per press, before the page is left.
  if (bank_editor_desk::desktop_bank_editor_back(desktop, records_->teams->banks.get())) {
    consume_escape(context);
    return;
  }
  if (page == ShellPage::Setup) {
    // The setup page's own layers: the options window is already the window's, so Escape here
    // leaves the page, past the play page it was reached through.
    // Back on the page runs the same routine.
    if (records_->setup.leave_page(desktop,
                                   dialog_geometry::frontend_bitmap_248(records_->bitmaps) != nullptr)) {
      consume_escape(context);
      return;
    }
  }
  consume_escape(context);
  desktop.request_leave_page();
}

terrain_frontend::TerrainPageResources OriginalRootFrame::terrain_page_resources(DesktopState& desktop) {
  // The page's texts follow the front-end strings of the installed artwork.
  frontend_menu::FrontendStringTables& texts = records_->terrain_page_texts;
  const data_source::InstalledArtwork& artwork = desktop.data().artwork();
  if (artwork.selected_strings) {
    if (texts.base != *artwork.selected_strings) texts.base = *artwork.selected_strings;
  } else if (!texts.base.empty()) {
    texts.base.clear();
  }
  return {
      .strings = &texts,
      .templates = artwork.dialog_templates ? &*artwork.dialog_templates : nullptr,
      .bitmaps = &records_->bitmaps,
      .frontend_sound = [this,
                         &desktop](std::uint8_t cue) { parts_.audio->request_frontend_sound(desktop, cue); },
      .setup_terrain_path = parts_.local_match->state().settings.landscape_path,
      .setup_terrain_resource = parts_.local_match->state().settings.tumbet_archive_path,
      .match_preparing = parts_.local_match->state().preparation.has_value(),
      .generation_controls =
          [&desktop](ui::Ui& ui) { terrain_editor_panel::draw_terrain_generation_controls(desktop, ui); }};
}

bool OriginalRootFrame::draw_terrain_page(DesktopState& desktop, ui::Ui& root) {
  const terrain_frontend::TerrainPageResources resources = terrain_page_resources(desktop);
  return terrain_frontend::original_terrain_page(desktop, root, resources,
                                                 terrain_frontend::terrain_page_sections(desktop, resources));
}

void OriginalRootFrame::dispatch_page(DesktopState& desktop, ui::Ui& root) {
  const ShellPage page = desktop.page();
  // The local setup page draws its own fallback while the setup dialog's artwork is not imported,
  // so it takes the setup page with or without it; when its upkeep left the page, the rows after
  // Home decide what is drawn.
  if (page == ShellPage::Setup &&
      records_->setup.draw(desktop, root, *parts_.local_match, *parts_.audio, records_->bitmaps)) {
    return;
  }
  if (page == ShellPage::Home) {
    home_branch(desktop, root);
    return;
  }
  if (records_->schemes.draw(desktop, root, *parts_.audio, records_->bitmaps,
                             parts_.local_match->state().preparation.has_value()))
    return;
  // With the classic menus the team editor pages are the original-style team library page, and the
  // sound bank pages the original-style bank editor window, once the backdrop is imported. The
  // modern menus import the same artwork, and keep their own team editor and bank editor screen,
  // which the shell's page draws.
  const bool classic = !desktop.menu().modern;
  if ((classic && draw_desktop_team_library_page(desktop, root, records_->bitmaps, records_->team_page_texts,
                                                 records_->teams->banks.get())) ||
      (classic && draw_terrain_page(desktop, root)) ||
      (classic &&
       bank_editor_desk::draw_desktop_bank_editor_window(
           desktop, root, records_->bitmaps, records_->teams->banks.get(), records_->bank_window)) ||
      (page == ShellPage::Settings && parts_.settings_stand_in && parts_.settings_stand_in(desktop, root)) ||
      records_->settings.draw(desktop, root, *parts_.audio, records_->bitmaps, records_->samples)) {
    return;
  }
  if (page == ShellPage::Multiplayer) {
    static_cast<void>(frontend_ui::plain_central_panel(std::nullopt, root, [&](ui::Ui& panel) {
      if (!parts_.multiplayer->multiplayer_pages(desktop, panel)) framed_page(desktop, panel);
    }));
    return;
  }
  // The pages without an original-style form fill the window; the others sit over the menu
  // backdrop when it can be placed.
  bool framed = false;
  if (page != ShellPage::SetupPreview && page != ShellPage::LibraryViewer) {
    if (std::optional<ui::Ui> panel = frontend_ui::bitmap_central_panel(records_->bitmaps, root)) {
      framed_page(desktop, *panel);
      framed = true;
    }
  }
  if (!framed)
    static_cast<void>(frontend_ui::plain_central_panel(std::nullopt, root,
                                                       [&](ui::Ui& panel) { framed_page(desktop, panel); }));
  // The shell's scheme editor page asks its unapplied-changes questions here, above the page.
  scheme_frontend_desktop::OriginalSchemeEditor::draw_back_choices(desktop, root.context());
}

void OriginalRootFrame::home_branch(DesktopState& desktop, ui::Ui& root) {
  // The help and credits dialogs stand in place of the home page while they are open; closing the
  // credits dialog opened from help goes back to help. Every change of the home page's record goes
  // back to the desktop as soon as the part of the frame that made it returns.
  const frontend_ui::HomePageState& home = desktop.home_page();
  frontend_ui::AboutFields& about = *records_->about;
  if (home.help_requested) desktop.apply_home_changes({{.kind = frontend_ui::HomeChangeKind::ShowHelp}});
  if (about.credits_opened_from_help && !home.about_document_open) {
    desktop.apply_home_changes({{.kind = frontend_ui::HomeChangeKind::ReturnToHelp}});
    about.credits_opened_from_help = false;
    about.help_notes_focus_request = true;
  }
  if (home.help_open) {
    desktop.apply_home_changes(frontend_ui::client_help_dialog(about_desktop(desktop), root.context()));
    return;
  }
  if (home.about_document_open) {
    const frontend_ui::CreditsResources credits{.bitmaps = &records_->bitmaps};
    desktop.apply_home_changes(
        frontend_ui::show_supplied_about_dialog(about_desktop(desktop), credits, root.context()));
    return;
  }
  const dialog_geometry::FrontendBitmaps& bitmaps = records_->bitmaps;
  const frontend_ui::HomeResources resources{.bitmaps = &bitmaps};
  const frontend_ui::HomeFrameFacts facts{
      .game_data_open = desktop.asset_store() != nullptr,
      .local_setup_artwork = dialog_geometry::frontend_bitmap_248(bitmaps) != nullptr,
      .about_document_loaded = records_->about->about_document != nullptr,
      .artwork_status = desktop.data().menu_art_status(),
  };
  const frontend_ui::HomeRequest request = frontend_ui::home_page_frame(home, resources, facts, root);
  desktop.apply_home_changes(request.changes);
  // An entry's information window shows while the front-end modal byte names the entry; it works on
  // copies of the record's two bytes, and its closing comes back to the desktop as a change.
  const std::uint8_t shown = home.exit.frontend_overlay;
  std::uint8_t overlay = shown;
  std::uint8_t focus_request = home.exit.home_focus_request;
  static_cast<void>(frontend_ui::home_information_window(root.context(), overlay, focus_request, false));
  if (overlay != shown)
    desktop.apply_home_changes({{.kind = frontend_ui::HomeChangeKind::CloseInformation, .item = shown}});
  if (request.sound) parts_.audio->request_frontend_sound(desktop, static_cast<std::uint8_t>(*request.sound));
  if (request.destination) {
    const auto opened = desktop.open_home_destination_page(static_cast<std::uint8_t>(*request.destination));
    note_refusal(desktop, opened);
    // Play goes on to the local setup in the same frame when its original page can be drawn.
    if (opened && request.open_local_setup) note_refusal(desktop, desktop.open_local_setup_page());
  }
  // The quick choices report their own refusals on the status line.
  if (request.quick_preset) {
    shell::open_quick_setup(desktop, *request.quick_preset);
    // Every quick game starts from the default match, which the setup page prepares; the games
    // against the computer choose their own teams.
    if (desktop.page() == ShellPage::Setup) records_->setup.request_default_match();
  }
  if (request.start_about_document_load) frontend_ui::start_about_loading(about_desktop(desktop));
}

void OriginalRootFrame::framed_page(DesktopState& desktop, ui::Ui& region) {
  const ShellPage page = desktop.page();
  const frontend_ui::PageFrameFacts facts{
      .shell_page = static_cast<std::uint8_t>(page),
      .sub_page = desktop.shell().sub_page,
      .graphics_notice = graphics_notice_,
      .game_data_open = desktop.asset_store() != nullptr,
      .discard_prompt_open = discard_prompt_open(desktop),
      .weapon_edit_open = false,
  };
  const frontend_ui::PageFrameContent content{
      .page_content =
          [&](ui::Ui& body, bool home_without_data) {
            // Without a multiplayer page the frame still says why it holds nothing else.
            if (page == ShellPage::Multiplayer) {
              const std::string_view status = multiplayer_status_.empty()
                                                  ? kNetworkPlayUnavailable
                                                  : std::string_view(multiplayer_status_);
              ui::ui_label(body, ui::widget_text_from_str(status), ui::kWrapAtWidth);
            }
            // The missions page of the local match flow stands for the shell's mission menu.
            if (page == ShellPage::Play && desktop.page_fields().missions_open &&
                desktop_match::draw_flow_missions_page(desktop, *parts_.local_match, body, records_->bitmaps))
              return;
            const ui::Vec2 start = body.cursor();
            shell::draw_shell_page(desktop, home_without_data, body);
            // A page that drew nothing says so.
            if (page != ShellPage::Home && page != ShellPage::Multiplayer && body.cursor() == start)
              ui::ui_label(body, ui::widget_text_from_str(kPageNotAvailable), ui::kWrapAtWidth);
          },
      .scene_preview = [&](ui::Ui& body) { desktop.page_services().scene_preview_window(desktop, body); },
  };
  const frontend_ui::PageFrameOutcome outcome = frontend_ui::draw_page_frame(
      facts, frontend_ui::PageFrameFields{desktop.home_page().exit, records_->weapon_focus}, content, region);
  desktop.apply_home_changes(outcome.home_changes);
  // Every first button, Cancel of the editor page included, leaves through the guarded leave.
  if (outcome.guarded_leave) desktop.request_leave_page();
}

void OriginalRootFrame::draw_exit_confirmation(DesktopState& desktop, const ui::UiContext& context) {
  if (!exit_confirmation_open(desktop)) return;
  const frontend_ui::ExitConfirmationResources resources{.bitmaps = &records_->bitmaps};
  const frontend_ui::ExitFrameFacts facts{.on_home = desktop.page() == ShellPage::Home,
                                          .save_running = match_hosting::data_job_is_save(desktop.data())};
  const frontend_ui::ExitModalOutcome outcome =
      frontend_ui::exit_confirmation_modal(desktop.home_page().exit, resources, facts, context);
  if (outcome.change) desktop.apply_home_changes({*outcome.change});
  if (outcome.sound) parts_.audio->request_frontend_sound(desktop, *outcome.sound);
  if (outcome.cancel_data_operation) desktop.cancel_data_job();
}

namespace {

// The shell's own pages over the front end's panels: the artwork import panel on the Home and
// Settings pages.
class FrontendPageServices final : public shell::ShellPageServices {
 public:
  void frontend_artwork_import_panel(DesktopState& desktop, ui::Ui& ui) override {
    desktop.apply_artwork_panel_action(artwork_panel::frontend_artwork_import_panel(desktop.data(), ui));
  }
  // The terrain editor panel on the terrain editor sub-page where the original-style page does not
  // draw.
  void terrain_editor_page(DesktopState& desktop, ui::Ui& ui) override {
    terrain_editor_panel::draw_terrain_editor_panel(desktop, ui);
  }
  // The team editor pages: the original-style team library page with the classic menus once its
  // backdrop is imported, else the modern team editor.
  void team_editor_page(DesktopState& desktop, ui::Ui& ui) override {
    if (!desktop.menu().modern &&
        draw_desktop_team_library_page(desktop, ui, desktop.data().artwork().menu_textures, team_page_texts_,
                                       nullptr))
      return;
    draw_desktop_team_editor(desktop, ui, team_page_texts_, nullptr);
  }

 private:
  frontend_menu::FrontendStringTables team_page_texts_;
};

}  // namespace

void install_frontend_root(DesktopState& desktop, RootFrameParts parts) {
  desktop.set_page_services(std::make_unique<FrontendPageServices>());
  // A network match is prepared from the host's Setup through the shell's rebuild of its draft.
  desktop.set_session_setup_rebuild(std::make_shared<const hotseat::ShellSessionSetupRebuild>());
  if (!parts.match_host || !parts.local_match) {
    // The desktop's own user data folder, found from the process's environment when it was made:
    // the match seed and the saved replays live there beside the other user records.
    const std::optional<std::string>& folder = desktop.user_folder();
    cue_audio_owner::DesktopAudio* audio = parts.audio ? parts.audio->desktop_audio() : nullptr;
    if (!parts.local_match)
      parts.local_match = desktop_match::desktop_local_match_flow(folder, nullptr, audio);
    if (!parts.match_host) parts.match_host = desktop_match::hosted_match(folder, parts.local_match);
  }
  cue_audio_owner::DesktopAudio* audio = parts.audio ? parts.audio->desktop_audio() : nullptr;
  if (audio != nullptr) {
    // The levels, the music files and the CD order loaded at start go to the program's audio.
    desktop.attach_audio_host(audio->host(), audio->frontend().random);
    if (const auto& pattern = desktop.audio_records().music_pattern) audio->desk().music_pattern = *pattern;
    desktop.set_music_step([audio, &desktop] { audio->step_music(desktop); });
  }
  std::shared_ptr<hotseat::LocalMatchFlow> flow = parts.local_match;
  // A hosted network game offers the local setup, which the flow's settings complete.
  desktop.set_hosted_setup(std::make_shared<hotseat::DesktopHostedSetup>(desktop, flow));
  auto scene_preview = std::make_shared<scene_preview_page::ScenePreviewView>();
  std::shared_ptr<bank_editor_storage::BankLibraryStore> bank_library = std::move(parts.bank_library);
  std::shared_ptr<scheme_page::SchemeLibraryStore> scheme_library = std::move(parts.scheme_library);
  std::shared_ptr<workshop_terrain_screen::ModernTerrain> terrain = std::move(parts.terrain);
  auto root = std::make_unique<OriginalRootFrame>(std::move(parts));
  root->use_scene_preview(scene_preview);
  std::shared_ptr<frontend_ui::AboutFields> about = root->about_fields();
  std::shared_ptr<ModernTeams> teams = root->modern_teams();
  desktop.set_page_services(desktop_page_services(flow, scene_preview, teams->banks));
  // The start panel waits for the user's bank library, which the bank editor keeps.
  if (flow) flow->set_bank_library(start_bank_library(teams->banks));
  // The user's banks are kept in their content folder, out of the opened game-data folder.
  teams->banks->store =
      bank_library ? std::move(bank_library) : bank_editor_storage::file_bank_library_store([&desktop] {
        std::vector<std::string> roots;
        if (desktop.data().data_folder()) roots.push_back(*desktop.data().data_folder());
        return roots;
      });
  // Every library that was loaded or saved becomes the user banks of the matches' cue audio.
  if (audio != nullptr) {
    teams->banks->publish = [audio](bank_editor_storage::SharedBankLibrary library) {
      audio->desk().banks = cue_user_banks::user_bank_library(std::move(library));
    };
  }
  if (scheme_library) teams->banks->schemes.store = std::move(scheme_library);
  std::shared_ptr<play_landscape::PlayTerrainJob> play_terrain = root->play_terrain_job();
  if (terrain == nullptr) terrain = std::make_shared<workshop_terrain_screen::ModernTerrain>();
  teams->banks->terrain = std::move(terrain);
  teams->banks->terrain->play = play_terrain;
  teams->banks->terrain->flow = flow;
  desktop.set_menu_pages(menu_desk::modern_menu_pages(desktop, teams, flow));
  desktop.set_frontend_root(std::move(root));
  desktop.set_result_handlers(desktop_result_handlers(desktop, std::move(flow), audio, std::move(about),
                                                      std::move(teams), std::move(play_terrain),
                                                      std::move(scene_preview)));
}

}  // namespace zk::frontend_root
