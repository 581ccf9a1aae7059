// The column's services over the desktop: each import, inspection and profile job goes into the
// desktop's data-job slot marked as the Setup page's own, with the setup fingerprint attached; the
// answers are what the shell state and the slot hold now.
#include "zk/strike_setup/desktop_strike_setup.h"
#include "zk/assets/asset_error.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <utility>

#include "zk/assets/asset_path.h"
#include "zk/data_source/data_source_state.h"
#include "zk/formats/game_config.h"
#include "zk/jobs/source_jobs.h"
#include "zk/profile_content/profile_content.h"
#include "zk/setup_selectors/scheme_loads.h"
#include "zk/setup_ui/setup_import_sections.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/setup_rules.h"
#include "zk/shell/setup_shell.h"
#include "zk/shell/shell_state.h"
#include "zk/strike_setup/setup_profile_jobs.h"
#include "zk/strike_setup/strike_setup_page.h"
#include "zk/terrain_jobs/terrain_jobs.h"
#include "zk/ui/ui.h"

namespace zk::strike_setup {
namespace {

constexpr float kPercent = 100.0F;
// The largest value of a 16-bit unsigned integer, so that a percentage clamped to it can be cast
// to std::uint16_t.
constexpr float kMaxPercent = 65535.0F;

// What the legacy section lists of the desktop's last inspection: the teams of a session, the
// entries of a server directory, nothing of a result file.
std::optional<setup_ui::LegacyInspectionResult> legacy_result_of(const data_source::LegacyInspection* found) {
  // Null means that nothing has been inspected, which differs from a result with an empty list:
  // the caller then stores no result at all.
  if (found == nullptr) return std::nullopt;
  setup_ui::LegacyInspectionResult result;
  if (const auto* session = std::get_if<data_source::LegacySession>(found)) {
    result.kind = setup_ui::kInspectSession;
    // Set for a session even when its team list is empty, so the two cases below, which leave it
    // false, can be told from a session without teams.
    result.team_list = true;
    for (const data_source::LegacyTeam& team : session->teams) {
      setup_ui::LegacyTeamEntry entry{
          .number = team.number, .name = team.name, .speech_bank = team.speech_bank, .cpu = team.cpu};
      entry.members = team.members;
      result.teams.push_back(std::move(entry));
    }
  } else if (const auto* servers = std::get_if<data_source::LegacyServers>(found)) {
    result.kind = setup_ui::kInspectServerDirectory;
    result.directory = servers->directory;
  } else {
    result.kind = setup_ui::kInspectResult;
  }
  return result;
}

// One object answers both the column and its import sections, so the jobs of both go through the
// same slot and the same ownership marking. It is built anew for each frame and holds references
// to the desktop, the records and the host. Anything that must outlast the frame therefore belongs
// in `records_` or the desktop, not in a member here.
class DesktopStrikeServices final : public StrikeSetupServices, public setup_ui::SetupImportServices {
 public:
  DesktopStrikeServices(shell::DesktopState& desktop, StrikeSetupRecords& records,
                        const StrikeSetupHost& host)
      : desktop_(desktop), records_(records), host_(host) {}

  // The job slot.
  [[nodiscard]] bool data_job_running() const override { return desktop_.data_job_running(); }
  [[nodiscard]] bool game_data_open() const override { return desktop_.asset_store() != nullptr; }
  void take_setup_fingerprint() override {
    data_source::attach_setup_fingerprint(desktop_.data_job_slot(), desktop_.setup_fingerprint());
  }
  void cancel_data_job() override { desktop_.cancel_data_job(); }
  void clear_decoded_preview_cache() override { data_source::clear_preview_cache(desktop_.data_job_slot()); }
  [[nodiscard]] CacheStats decoded_preview_cache_stats() const override {
    const data_source::PreviewCache::Totals totals =
        data_source::preview_cache_totals(desktop_.data_job_slot());
    return {totals.entries, totals.bytes};
  }

  // Called without the emptiness test that the optional callbacks get. The host must supply this
  // one, because calling an empty std::function throws std::bad_function_call.
  [[nodiscard]] std::optional<std::string> open_missions() override { return host_.open_missions(); }

  [[nodiscard]] std::expected<void, std::string> start_setup_record_import(std::string file_name) override {
    // The normalised path is used as a check only and then dropped; the request carries the name
    // as it was typed. A name that fails is refused here, before the job slot is touched.
    if (auto checked = assets::normalize_asset_path(file_name); !checked)
      return std::unexpected(std::string(checked.error().message()));
    const data_source::DataSourceState& data = desktop_.data();
    jobs::SetupRecordRequest request{.path = std::move(file_name), .store = data.asset_store()};
    // The request moves into the callable and from there into the worker, which is why the lambda
    // is mutable and good for a single call. It reads nothing from this object, which may be gone
    // by the time the job runs.
    return owned(data_source::data_inspection_job_start(
        desktop_.data_job_slot(),
        [request = std::move(request)](const data_source::DataJobContext& context) mutable {
          return jobs::setup_import_worker(std::move(request), context);
        }));
  }

  [[nodiscard]] std::expected<void, std::string> start_setup_profile_save() override {
    auto file = desktop_profile_file(desktop_);
    if (!file) return std::unexpected(std::move(file).error());
    // The namespace is spelled out because the member of the same name would otherwise be found
    // first. `profile_content()` gathers the applied setup at this moment, before the job is
    // started.
    return owned(strike_setup::start_setup_profile_save(desktop_.data_job_slot(), *std::move(file),
                                                        profile_content()));
  }
  [[nodiscard]] std::expected<void, std::string> start_setup_profile_restore() override {
    auto file = desktop_profile_file(desktop_);
    if (!file) return std::unexpected(std::move(file).error());
    // The services get their own share of the team service, so it stays alive for the job even if
    // the host lets go of its pointer.
    ProfileRestoreServices services{.teams = host_.teams,
                                    .expected_digest = desktop_.data().tested_release_digest()};
    // A restore has to choose pool teams while it rebuilds the setup, so without the team service
    // it is refused here instead of being started.
    if (services.teams == nullptr) return std::unexpected(std::string(kNoTeamChoice));
    return owned(strike_setup::start_setup_profile_restore(desktop_.data_job_slot(), *std::move(file),
                                                           std::move(services)));
  }

  // The scene preview page loads its own scene when it opens.
  void start_scene_preview_load() override {}
  [[nodiscard]] bool scene_preview_loaded() const override {
    return desktop_.data().derived().walk_scene != nullptr;
  }

  [[nodiscard]] std::string landscape_path() const override {
    return host_.landscape_path ? host_.landscape_path() : std::string();
  }
  [[nodiscard]] std::optional<PreviewedLandscape> previewed_landscape() const override {
    const data_source::FolderDerivedState& derived = desktop_.data().derived();
    if (derived.walk_scene == nullptr) return std::nullopt;
    PreviewedLandscape preview;
    preview.tumbet_sprite = derived.walk_scene->sprite_name.has_value();
    // A path that is unknown or fails normalisation leaves `terrain_key` empty. The preview is
    // still reported then, but with no key to compare with the chosen landscape.
    if (derived.walk_terrain_path) {
      if (auto normalised = assets::normalize_asset_path(*derived.walk_terrain_path))
        preview.terrain_key = std::move(normalised->key);
    }
    return preview;
  }
  [[nodiscard]] const weapons::GameWords* weapon_setting_view() const override {
    const auto& words = desktop_.shell().weapon_consumer_words;
    // There are two layers to pass: the words may not have been worked out yet, or working them
    // out may have given no value. Both are reported as null. Otherwise the pointer leads into the
    // shell state itself, so it must not be kept past a change of that state.
    if (!words || !words->has_value()) return nullptr;
    return &**words;
  }
  [[nodiscard]] std::optional<std::array<formats::WeaponInventory, formats::kSetupTeams>>
  resolved_starting_stock() const override {
    const auto rules = resolved_rules();
    // A failed resolution and an absent rule set both become "no stock"; the sentence of the
    // failure is dropped here.
    if (!rules || !*rules) return std::nullopt;
    return (*rules)->effects.inventory;
  }
  [[nodiscard]] ProfileSaveFacts profile_save_facts() const override {
    const shell::ShellState& shell = desktop_.shell();
    ProfileSaveFacts facts;
    // A refusal is recorded as one of the facts and the gathering goes on, because
    // `check_profile_save` decides which refusal is told first.
    if (auto file = desktop_profile_file(desktop_); !file) facts.storage_refusal = std::move(file).error();
    facts.game_data_folder = desktop_.data().data_folder();
    // An absent scheme or pool leaves its size unset, which is not the same as a size of zero.
    if (shell.options_file) facts.option_scheme_bytes = shell.options_file->size();
    if (shell.team_pool) facts.team_pool_bytes = shell.team_pool->bytes().size();
    facts.weapon_scheme_applied = shell.weapons_file_present != 0;
    facts.game_setup_applied = desktop_.setup_memory().imported_game_setup.has_value();
    return facts;
  }
  [[nodiscard]] bool quick_start_preparing() const override {
    return host_.quick_start_preparing && host_.quick_start_preparing();
  }
  void hotseat_start_status_panel(ui::Ui& ui) override {
    if (host_.hotseat_start_status_panel) host_.hotseat_start_status_panel(ui);
  }
  void setup_import_sections(ui::Ui& ui) override;

  // The import sections.
  [[nodiscard]] std::expected<void, std::string> start_team_pool_import(std::string file_name) override {
    const data_source::DataSourceState& data = desktop_.data();
    return owned(terrain_jobs::start_team_file_load(desktop_.data_job_slot(), data.asset_store(),
                                                    std::move(file_name)));
  }
  [[nodiscard]] std::expected<void, std::string> start_option_scheme_import(std::string file_name) override {
    const data_source::DataSourceState& data = desktop_.data();
    return owned_refusal(setup_selectors::start_option_scheme_inspection(
        desktop_.data_job_slot(), data.asset_store(), std::move(file_name)));
  }
  [[nodiscard]] std::expected<void, std::string> start_weapon_scheme_import(std::string file_name) override {
    const data_source::DataSourceState& data = desktop_.data();
    return owned_refusal(setup_selectors::start_weapon_scheme_inspection(
        desktop_.data_job_slot(), data.asset_store(), std::move(file_name)));
  }
  [[nodiscard]] std::expected<std::size_t, std::string> apply_imported_team_pool(
      const setup_ui::TeamSlotEntries& picks) override {
    if (host_.teams == nullptr) return std::unexpected(std::string(shell::kNoTeamPool));
    if (auto applied = desktop_.choose_retained_pool_teams(*host_.teams, picks.entries); !applied)
      return std::unexpected(std::move(applied).error());
    // The count is read from the draft after the choice was applied, so it says how many teams the
    // setup now has, not how many slots were passed in.
    return desktop_.shell().app->setup_draft().teams.size();
  }
  [[nodiscard]] std::optional<std::uint16_t> starting_health() const override {
    const auto rules = resolved_rules();
    if (!rules || !*rules) return std::nullopt;
    // Health is resolved as a list, and its first entry is the one shown as the starting health.
    return (*rules)->effects.health.front();
  }
  // Only a setting that divides by zero is reported; the delay and crate weight lines wait for the
  // weapon configuration's view of them.
  [[nodiscard]] setup_ui::WeaponSettingLine weapon_setting_line(
      std::size_t /*frontend_slot*/) const override {
    const shell::ShellState& shell = desktop_.shell();
    if (shell.weapons_file_present == 0) return {};
    // The decoder is run here for its error alone: the error value is the offset of the offending
    // setting and is passed on as `game_offset`. A scheme that decodes gives the default line, the
    // same as having no scheme.
    const auto decoded = formats::decode_game_weapon_values(shell.weapon_frontend_words);
    if (decoded) return {};
    return {.kind = setup_ui::WeaponSettingLine::Kind::DividesByZero, .game_offset = decoded.error()};
  }
  void set_job_return_focus(std::uint64_t widget) override {
    desktop_.return_focus_after_data_job(ui::WidgetId{widget});
  }
  // The typed name is looked up in the open folder's index by the job, never on the disk directly.
  [[nodiscard]] std::expected<void, std::string> start_legacy_inspection(std::string file_name,
                                                                         std::uint8_t kind) override {
    const data_source::DataSourceState& data = desktop_.data();
    if (data.asset_store() == nullptr) return std::unexpected(std::string(kChooseFolderFirst));
    jobs::LegacyInspectionRequest request{
        .path = std::move(file_name), .store = data.asset_store(), .kind = kind};
    return owned(data_source::data_inspection_job_start(
        desktop_.data_job_slot(),
        [request = std::move(request)](const data_source::DataJobContext& context) mutable {
          return jobs::run_legacy_file_inspection_job(std::move(request), context);
        }));
  }

 private:
  static constexpr std::string_view kNoTeamChoice =
      "Saved setups cannot choose their teams here. Previous setup retained.";

  // A started job is the Setup page's: the pump applies its result there only.
  std::expected<void, std::string> owned(std::expected<void, std::string> started) {
    // Marked only after a successful start. A refused start passes through unchanged, so whatever
    // operation the desktop already has keeps its owner.
    if (started) desktop_.own_data_operation(data_source::PageRef{data_source::kPageSetup, 0});
    return started;
  }
  // For the starters that answer the other way round: a value in the optional is the refusal's
  // sentence and an empty one means the job has started. The empty braces below make a successful
  // std::expected, which `owned` then marks.
  std::expected<void, std::string> owned_refusal(std::optional<std::string> refused) {
    if (refused) return std::unexpected(std::move(*refused));
    return owned({});
  }

  // There are three outcomes: an error sentence, success without rules, and success with rules.
  // Callers must test both layers before they read the rules; a host without a team service gives
  // the middle one.
  [[nodiscard]] std::expected<std::optional<shell::SetupRules>, std::string> resolved_rules() const {
    if (host_.teams == nullptr) return std::optional<shell::SetupRules>{};
    // On the setup page the rules are those a new match starts with; the carry-over applies only
    // on the match and results pages of a running series.
    const shell::SeriesInventoryCarryOver carry;
    return shell::resolve_setup_rules(desktop_.shell(), false, *host_.teams, carry);
  }

  // A copy of the applied setup as the profile keeps it.
  [[nodiscard]] SetupProfileContent profile_content() const {
    const shell::ShellState& shell = desktop_.shell();
    const setup_memory::SetupMemoryFields& memory = desktop_.setup_memory();
    SetupProfileContent content;
    content.profile.game_data_folder = desktop_.data().data_folder().value_or(std::string());
    // Copies all the remembered file names first; the assignments after it replace some of them
    // with what the column and the host hold now, so they must stay below this line.
    content.profile.files = memory.files;
    content.profile.files.scene_terrain_file = landscape_path();
    content.profile.files.setup_record_file = memory.files.setup_record_file;
    content.profile.files.team_pool_file = records_.team_pool_filename;
    content.profile.files.option_scheme_file = records_.option_scheme_filename;
    content.profile.files.weapon_scheme_file = records_.weapon_scheme_filename;
    content.profile.preview_image_slot = static_cast<std::uint8_t>(memory.preview_image_slot);
    // Rounded, because the cast below would cut the fraction off: a factor of 1.375 gives 137.5
    // and is kept as 138, not 137. Halves go away from zero.
    const float percent = std::round(memory.text_size_factor * kPercent);
    // The finite test comes before the clamp because std::clamp lets a NaN through, and casting a
    // NaN or an out-of-range float to an integer is undefined. A factor that is not finite is kept
    // as 100 percent, a negative one as 0, and a factor of 700 (70000 percent) as 65535.
    content.profile.text_size_percent = static_cast<std::uint16_t>(
        std::clamp(std::isfinite(percent) ? percent : kPercent, 0.0F, kMaxPercent));
    // The seed field as typed: the draft's explicit seed is what it says.
    if (!shell.seed_error) content.stored.seed_text = shell.seed_text;
    content.stored.setup_notes = shell.setup_notes;
    if (shell.team_pool)
      content.stored.team_pool.emplace(shell.team_pool->bytes().begin(), shell.team_pool->bytes().end());
    content.stored.options_file = shell.options_file;
    // The presence flag decides, not the size of the buffer; without the flag the stored weapon
    // scheme stays absent.
    if (shell.weapons_file_present != 0) content.stored.weapons_file = shell.weapons_file;
    content.stored.game_configuration = memory.imported_game_setup;
    content.stored.pool_slots = shell.pool_slots;
    // The GAME block is held in both halves of the content. Taking the second from the first keeps
    // the two equal, so this line must follow the assignment to `stored`.
    content.profile.game_record = content.stored.game_configuration;
    // Without the callback the content keeps its own default: eight zero bytes and a grenade fuse
    // of 3.
    if (host_.hotseat_setup) content.hotseat_setup = host_.hotseat_setup();
    return content;
  }

  shell::DesktopState& desktop_;
  StrikeSetupRecords& records_;
  const StrikeSetupHost& host_;
  // Gives the import sections a fixed-size image to point at. It is a member so that the pointer
  // stays valid for the whole drawing call, and it is filled again in each frame that has an
  // applied scheme.
  std::array<std::uint8_t, setup_ui::kWeaponImageBytes> weapon_image_{};
};

void DesktopStrikeServices::setup_import_sections(ui::Ui& ui) {
  const shell::ShellState& shell = desktop_.shell();
  const data_source::DataSourceState& data = desktop_.data();
  // Compared by address, so the lists are rebuilt when the desktop holds another inspection and
  // not in each frame. A null inspection counts as a change too and clears the shown result.
  if (records_.legacy_source != data.legacy_inspection()) {
    records_.legacy_source = data.legacy_inspection();
    records_.legacy_result = legacy_result_of(data.legacy_inspection().get());
  }
  // Picks index the pool they were made for; a new pool starts with no team picked.
  const void* pool = shell.team_pool ? static_cast<const void*>(&*shell.team_pool) : nullptr;
  if (records_.picked_pool != pool) {
    records_.team_picks.entries = shell.pool_slots;
    records_.picked_pool = pool;
  }
  // The size must match exactly before the copy, since the target is a fixed array. A buffer of
  // another size is shown as no applied scheme.
  const bool weapons = shell.weapons_file_present != 0 && shell.weapons_file.size() == weapon_image_.size();
  if (weapons) std::copy(shell.weapons_file.begin(), shell.weapons_file.end(), weapon_image_.begin());
  static const std::string kNoNote;
  setup_ui::SetupImportFields fields{
      .setup_status = desktop_.data_status_view(),
      .team_pool_filename = records_.team_pool_filename,
      .option_scheme_filename = records_.option_scheme_filename,
      .weapon_scheme_filename = records_.weapon_scheme_filename,
      .team_pool_note = data.team_pool_caption(),
      .option_scheme_note = data.option_scheme_caption(),
      .weapon_scheme_note = data.derived().weapon_scheme_caption,
      .team_pool = shell.team_pool ? &*shell.team_pool : nullptr,
      .team_picks = records_.team_picks,
      .option_summary = std::nullopt,
      .applied_weapon_scheme = weapons ? &weapon_image_ : nullptr,
      .weapon_edits_pending = false,
      .chosen_weapon_slot = records_.chosen_weapon_slot,
      .legacy = {.setup_status = desktop_.data_status_view(),
                 .session_filename = records_.session_filename,
                 .result_filename = records_.result_filename,
                 .server_directory_filename = records_.server_directory_filename,
                 .legacy_note = data.legacy_summary(),
                 .result = records_.legacy_result},
  };
  // Passes this object as the services, so a button in these sections comes back to the import
  // methods above. The namespace is needed here, as the plain name would mean this member.
  setup_ui::setup_import_sections(std::move(fields), *this, ui);
}

}  // namespace

std::expected<profile_content::ProfileContentFile, std::string> desktop_profile_file(
    const shell::DesktopState& desktop) {
  // The location is worked out afresh on each call, so a save, a restore and the save's checks
  // each go by the user folder and protected folders of that moment. The store is handed over by
  // pointer and lives until this function returns.
  profile_content::ProfileFolderStore profiles;
  setup_memory::SetupProfileDesktop profile{
      .user_config_folder = desktop.user_folder(),
      .protected_folders = desktop.data_protected_folders(),
      .profiles = &profiles,
  };
  return setup_memory::setup_profile_file(profile);
}

void desktop_strike_setup_page(shell::DesktopState& desktop, StrikeSetupRecords& records,
                               const StrikeSetupHost& host, ui::Ui& ui) {
  // The page edits this copy through a reference, and the last statement of this function hands it
  // back to the desktop. Without that step, text typed into the field would be gone in the next
  // frame.
  std::string record_file = desktop.setup_memory().files.setup_record_file;
  // The control that started a job this frame; the data source record takes it as the focus target.
  std::optional<ui::WidgetId> job_return_focus;
  StrikeSetupFields fields{
      .setup_status = desktop.data_status_view(),
      .setup_record_filename = record_file,
      .focus_preview_button = records.focus_preview_button,
      .job_return_focus = job_return_focus,
  };
  // An empty status means there is no note to show, so the optional stays unset instead of holding
  // an empty text.
  if (!desktop.setup_memory().game_record_status.empty())
    fields.game_setup_note = desktop.setup_memory().game_record_status;
  DesktopStrikeServices services(desktop, records, host);
  shell::DesktopSetupShell setup_shell(desktop);
  strike_setup_page(setup_shell, fields, services, ui);
  // Passed on only when the page named a control in this frame; otherwise an earlier target is
  // left as it is. The import sections do not use this variable: they report theirs through
  // `set_job_return_focus`.
  if (job_return_focus) desktop.return_focus_after_data_job(*job_return_focus);
  desktop.keep_setup_record_file(std::move(record_file));
}

}  // namespace zk::strike_setup
