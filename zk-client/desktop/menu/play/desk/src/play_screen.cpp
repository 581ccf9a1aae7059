// The Play screen's desktop side: the setup lent to the page and its services.
#include "zk/play_desk/play_screen.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zk/app/app_types.h"
#include "zk/assets/asset_store.h"
#include "zk/data_source/data_job_message.h"
#include "zk/data_source/data_source_state.h"
#include "zk/data_source/user_terrain.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/menu/menu_prompts.h"
#include "zk/menu_play/play_page.h"
#include "zk/network_lobby/network_setup.h"
#include "zk/play_desk/setup_row.h"
#include "zk/setup_modern/modern_scheme_picker.h"
#include "zk/setup_selectors/scheme_selectors.h"
#include "zk/shell/audio_records.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_pages.h"
#include "zk/shell/shell_state.h"
#include "zk/shell/team_pool_service.h"
#include "zk/team_import/team_import.h"
#include "zk/team_library/team_library.h"
#include "zk/team_setup_desk/modern_teams.h"
#include "zk/team_setup_desk/setup_team_desk.h"
#include "zk/terrain/generated_terrain.h"
#include "zk/terrain/landscape_thumbnail.h"
#include "zk/terrain/terrain_pipeline.h"
#include "zk/terrain_editor/terrain_themes.h"
#include "zk/terrain_jobs/terrain_jobs.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/workshop_terrain_screen/terrain_workshop_screen.h"

namespace zk::play_desk {

using team_setup_desk::edit_desktop_setup_team;
using team_setup_desk::finish_pending_setup_team_edit;
using team_setup_desk::open_desktop_setup_team_editor;
using team_setup_desk::request_team_editor;
using team_setup_desk::setup_credit_notice;

struct PlayScreen::Fields {
  menu_play::PlayPageState page;
  setup_modern::SchemePickerLists scheme_lists;
};

namespace {

// The Teams screen over the Play screen: the request is left in the Teams screen's records and the
// screen is pushed, to open on a new team or on the pool's team. Without those records (a desktop
// without the modern Teams screen) the setup's team opens in the shell's team editor, as the Teams
// column's "Team editor" button always opens it.
class DesktopTeamEditor final : public menu_play::PlayTeamEditorRequest {
 public:
  DesktopTeamEditor(shell::DesktopState& desktop, hotseat::LocalMatchFlow& flow, ModernTeams* teams,
                    menu::MenuState& menu)
      : desktop_(desktop), flow_(flow), teams_(teams), menu_(menu) {}

  std::optional<std::string> open_team_editor_from_setup(std::uint8_t mode,
                                                         std::uint64_t pool_index) override {
    if (teams_ == nullptr) {
      std::optional<std::uint32_t> index;
      if (mode != 0) index = static_cast<std::uint32_t>(std::min<std::uint64_t>(pool_index, UINT32_MAX));
      if (auto opened = edit_desktop_setup_team(desktop_, index); !opened) return std::move(opened).error();
      return std::nullopt;
    }
    const shell::ShellState& shell = desktop_.shell();
    request_team_editor(*teams_, shell.team_pool ? &*shell.team_pool : nullptr, shell.pool_slots,
                        flow_.state().settings.tumbet_counts, mode, pool_index);
    menu_.events.push_back(
        {menu::MenuRootEventKind::Push, static_cast<std::uint8_t>(menu::MenuScreen::Teams)});
    return std::nullopt;
  }
  // The Setup team editor over the shell's editor page: the menus give way to the shell's page
  // dispatch there, which draws the team editor with its match slots.
  std::optional<std::string> open_setup_team_editor() override {
    if (auto opened = open_desktop_setup_team_editor(desktop_); !opened) return std::move(opened).error();
    return std::nullopt;
  }

 private:
  shell::DesktopState& desktop_;
  hotseat::LocalMatchFlow& flow_;
  ModernTeams* teams_;
  menu::MenuState& menu_;
};

class DesktopPlayServices final : public menu_play::PlayServices {
 public:
  DesktopPlayServices(shell::DesktopState& desktop, hotseat::LocalMatchFlow& flow, SetupRow& setup_row,
                      PlayScreen::Fields& fields, play_landscape::PlayTerrainJob& terrain, ModernTeams* teams,
                      menu::MenuState& menu)
      : desktop_(desktop),
        flow_(flow),
        setup_row_(setup_row),
        fields_(fields),
        terrain_(terrain),
        picker_(setup_modern::desktop_scheme_picker(desktop)),
        editor_(desktop, flow, teams, menu),
        modern_teams_(teams),
        menu_(menu) {}

  std::expected<void, std::string> apply_team_slots(const menu_play::TeamSlots& slots) override {
    return desktop_.choose_retained_pool_teams(teams_, slots);
  }
  std::expected<void, std::string> apply_option_scheme(std::vector<std::uint8_t> bytes) override {
    return desktop_.choose_setup_options(base::Bytes(bytes));
  }
  void scheme_row(menu::MenuFrame& frame, const ui::Rect& rect, std::uint8_t kind) override {
    setup_modern::modern_scheme_picker(frame, rect, kind, fields_.scheme_lists, *picker_);
  }
  std::vector<std::string> terrain_themes() override {
    return terrain_editor::list_terrain_themes(desktop_.asset_store().get(),
                                               desktop_.data().derived().additional_themes_shown);
  }
  std::vector<std::string> water_folders() override {
    return terrain_editor::list_water_folders(desktop_.asset_store().get());
  }
  std::expected<std::uint32_t, std::string> clock_seconds() override {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(seconds.count());
  }
  std::expected<void, std::string> submit_terrain(const play_terrain::TerrainPlan& plan,
                                                  std::uint32_t random_state,
                                                  std::string_view status) override {
    if (auto started = start_setup_landscape(desktop_, terrain_, plan.request, plan.mode, status); !started)
      return started;
    desktop_.keep_frontend_random(random_state);
    return {};
  }
  // The shell's terrain editor stacked on the setup. Where the menu shows its own terrain tool for
  // it, the tool opens on the terrain chooser.
  bool open_terrain_workshop() override {
    if (!desktop_.open_editor_page(app::EditorKind::Terrain)) return false;
    if (modern_teams_ != nullptr && modern_teams_->banks->terrain != nullptr)
      workshop_terrain_page::open_terrain_page(modern_teams_->banks->terrain->page, menu_.clock);
    return true;
  }
  std::expected<void, std::string> start_play_setup(const menu_play::PlaySetup& setup) override {
    hotseat::LocalMatchSettings& settings = flow_.state().settings;
    settings.tumbet_counts = setup.tumbets;
    settings.victories_required = setup.wins_needed;
    // The setup memory step once more: the remembered setup holds what starts (its library teams,
    // schemes, tumbets and wins) even though the page is left before the next upkeep.
    setup_row_.remember_battle_setup(desktop_, flow_);
    const std::vector<menu_play::PlayTeamRow> rows = menu_play::selected_play_teams(setup);
    if (rows.size() == 1 && rows[0].team.control == 0 && setup.team_pool != nullptr) {
      // The one human team's record, copied from the pool; an index the pool no longer holds is
      // refused with its sentence.
      const std::array<std::int32_t, 1> index{
          static_cast<std::int32_t>(std::min<std::uint64_t>(rows[0].team.pool_index, INT32_MAX))};
      std::string error;
      const std::optional<team_library::TeamRecord> record =
          team_import::selected_pool_records(setup.team_pool->bytes(), index, error).next();
      if (!record) return std::unexpected(std::move(error));
      if (auto refused = flow_.services().open_missions_for_team(desktop_, base::Bytes(*record)))
        return std::unexpected(std::move(*refused));
      return {};
    }
    return flow_.begin(desktop_);
  }
  void leave_play_page() override {
    // The guarded leave, which asks before unapplied edits are dropped; the shell's Play page in
    // between goes too, so that the user lands on the page before it.
    desktop_.request_leave_page();
    if (desktop_.page() == shell::ShellPage::Play) desktop_.leave_current_page();
  }
  // The chosen theme turns the menu's diorama to its scene. The ground strip and the blast on the
  // Play page wait for the diorama to report where it stands.
  void show_diorama_theme(std::string_view theme_folder) override {
    desktop_.show_menu_diorama_theme(theme_folder);
  }
  std::optional<ui::Rect> diorama_ground_strip() override { return std::nullopt; }
  void blast_diorama(ui::Vec2 /*at*/, float /*radius*/) override {}
  std::uint32_t next_diorama_random() override { return 0; }
  std::string theme_display_name(std::string_view theme_folder) override {
    return menu_play::theme_label(desktop_.menu(), theme_folder);
  }
  void play_menu_sound(std::uint8_t sound) override { desktop_.queue_menu_sound(sound); }
  menu_play::PlayTeamEditorRequest& team_editor() override { return editor_; }

 private:
  shell::DesktopState& desktop_;
  hotseat::LocalMatchFlow& flow_;
  SetupRow& setup_row_;
  PlayScreen::Fields& fields_;
  play_landscape::PlayTerrainJob& terrain_;
  std::unique_ptr<setup_modern::SchemePickerDesktop> picker_;
  shell::LibraryPoolTeams teams_;
  DesktopTeamEditor editor_;
  ModernTeams* modern_teams_;
  menu::MenuState& menu_;
};

}  // namespace

PlayScreen::PlayScreen() : PlayScreen(std::make_shared<play_landscape::PlayTerrainJob>()) {}
PlayScreen::PlayScreen(std::shared_ptr<play_landscape::PlayTerrainJob> terrain)
    : fields_(std::make_unique<Fields>()), terrain_(std::move(terrain)) {}
PlayScreen::~PlayScreen() = default;

void PlayScreen::lend(shell::DesktopState& desktop, hotseat::LocalMatchFlow& flow, SetupRow& setup,
                      ModernTeams* teams) {
  desktop_ = &desktop;
  flow_ = &flow;
  setup_ = &setup;
  teams_ = teams;
}

bool PlayScreen::screen_page(menu::MenuState& state, menu::MenuFrame& frame, const ui::Rect& content,
                             menu::MenuScreen screen) {
  if (screen != menu::MenuScreen::Play || desktop_ == nullptr || flow_ == nullptr || setup_ == nullptr)
    return false;
  shell::DesktopState& desktop = *desktop_;
  hotseat::LocalMatchFlow& flow = *flow_;
  Fields& f = *fields_;
  const bool ready = setup_->enter_play_setup(desktop, flow);
  // The team editor asked for before the library was read opens once the load has ended.
  if (finish_pending_setup_team_edit(desktop) && desktop.page() != shell::ShellPage::Setup) return true;
  hotseat::LocalMatchSettings& settings = flow.state().settings;
  const shell::ShellState& shell = desktop.shell();
  play_landscape::PlayTerrainJob& terrain = *terrain_;
  settle_play_terrain(terrain, desktop.data_job_running());
  upload_play_terrain_preview(terrain, frame.ui.context());
  // A scheme load started from a scheme row ends, once the data operation is idle, with the
  // operation's final status in place of its "Loading…" line, as on the original-style setup page.
  desktop.settle_scheme_load_status(desktop.page() == shell::ShellPage::Setup);

  menu_play::PlaySetup setup;
  setup.team_pool = shell.team_pool ? &*shell.team_pool : nullptr;
  setup.slots = shell.pool_slots;
  setup.tumbets = settings.tumbet_counts;
  setup.wins_needed = settings.victories_required;
  setup.option_scheme = shell.options_file;
  const app::SetupDraft draft = shell.app->setup_draft();
  setup.options_label =
      setup_selectors::scheme_choice_label(desktop.setup_schemes().option_record, draft.options);
  setup.weapons_label =
      setup_selectors::scheme_choice_label(desktop.setup_schemes().weapon_record, draft.weapons);
  setup.status_line = desktop.page_fields().status_line;
  setup.credit_notice = setup_credit_notice(desktop);
  setup.job_running = desktop.data_job_running();
  if (desktop.take_editor_focus_request(static_cast<std::uint8_t>(app::EditorKind::Teams)))
    setup.focus_team_editor = true;
  setup.job_progress = desktop.data().status_line();
  setup.game_data_open = desktop.asset_store() != nullptr;
  setup.on_setup_page = desktop.page() == shell::ShellPage::Setup;
  setup.setup_data_ready = ready;
  setup.preparation_idle = !flow.state().preparation.has_value();
  setup.match_pending = flow.state().preparation.has_value();
  setup.match_running = desktop.match_runtime() != nullptr;
  // The prepared landscape the setup uses: its request is the base of the next change and its
  // preview is shown, for as long as the setup names it.
  const play_terrain::SavedTerrainSelection* current =
      setup_terrain_selection(terrain, settings.landscape_path, desktop.data());
  const std::optional<play_terrain::SavedTerrainSelection> saved =
      current != nullptr ? std::optional(*current) : std::nullopt;
  const std::optional<std::string>& folder = desktop.data().data_folder();
  setup.terrain =
      play_terrain::selected_play_terrain({.on_setup_page = setup.on_setup_page,
                                           .terrain_pending = terrain.pending,
                                           .requested = terrain.requested ? &*terrain.requested : nullptr,
                                           .landscape_path = settings.landscape_path,
                                           .saved = &saved,
                                           .current_folder = &folder});
  if (current != nullptr) {
    setup.current_request = current->request;
    setup.stored_mode = terrain.saved_mode;
  }
  setup.preview = setup_landscape_preview(terrain, settings.landscape_path, desktop.data());
  setup.frontend_random = desktop.audio_records().frontend_random;

  const std::string status_before = setup.status_line;
  DesktopPlayServices services(desktop, flow, *setup_, f, terrain, teams_, state);
  menu_play::PlayContext play{
      f.page, setup, services, state.clock, state.modal != menu::kNoModal, state.reduced_motion};
  std::vector<menu::MenuPromptEntry> prompts;
  menu_play::menu_play_page(play, frame, content, prompts);
  state.page_prompts = std::move(prompts);

  // What the page changed that the setup keeps: the tumbets and the wins (the slots and the option
  // scheme went through the shell's own steps).
  settings.tumbet_counts = setup.tumbets;
  settings.victories_required = setup.wins_needed;
  // A sentence the page left on the status line; the services write theirs there themselves.
  if (setup.status_line != status_before) desktop.show_status_line(setup.status_line);
  return true;
}

}  // namespace zk::play_desk
