// The automatic demonstration's desktop side: the user's whole state parked at the launch and put
// back at the stop, the demonstration's match started through the local match flow, and the user's
// stored next-match seed written back once that match has started. Also the program's own
// demonstration setup: the shell's launch over the desktop, with the earlier game's landscape file
// adopted as the user's selected terrain on the data worker.
#include "zk/demonstration_desktop/demonstration_desktop.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "zk/data_source/terrain_job_frame.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/frontend_languages/language_document.h"
#include "zk/frontend_ui/demonstration.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/hotseat/match_seed_record.h"
#include "zk/network_lobby/network_setup.h"
#include "zk/platform/record_file.h"
#include "zk/runtime/match_runtime.h"
#include "zk/settings_file/record_storage.h"
#include "zk/settings_file/temporary_file.h"
#include "zk/settings_file/user_folder.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/home_destinations.h"
#include "zk/shell/shell_state.h"
#include "zk/shell/team_pool_service.h"
#include "zk/terrain_adoption/adoption.h"

namespace zk::demonstration_desktop {
namespace {

// The seed record is 12 bytes; anything read past this bound is not the record.
constexpr std::size_t kSeedFileBound = 64;
constexpr std::string_view kDemonstrationDefaultLandscape = "Data/land.dat";
constexpr std::string_view kOnlyFromHome = "the demonstration starts from the home page only";
constexpr std::string_view kSeedNotRestored = "the stored next-match seed could not be put back";

// The demonstration's landscape is the user's selected terrain file that the network setup shares.
static_assert(terrain::kSelectedUserTerrain == terrain::kSelectedUserTerrain);

// What the name of the seed record held at the launch.
struct ParkedSeedFile {
  // Something the demonstration leaves alone: a link (never followed, replaced or removed), a
  // folder, a device, or a file that could not be read.
  bool foreign = false;
  // The record's bytes; none when there was no record.
  std::optional<std::vector<std::uint8_t>> bytes;
};

// What the user had when the demonstration began, with the game data it began on.
struct ParkedState {
  shell::ShellState shell;
  std::string status_line;
  std::string data_status;
  std::string audio_status;
  std::string match_status;
  hotseat::LocalMatchSettings settings;
  bool background_preparation = false;
  bool demonstration_marker = false;
  std::optional<std::uint32_t> next_match_seed;
  // The seed record as it stood.
  ParkedSeedFile seed_file;
  bool seed_stored_back = false;
  std::optional<std::string> data_folder;
  std::shared_ptr<const assets::AssetStore> store;
  std::uint64_t folder_revision = 0;
  // The user's selected terrain as the match preparation takes it; the demonstration adopts its own.
  data_source::UserTerrainSlot user_terrain;
};

std::optional<std::filesystem::path> seed_file_path(const hotseat::SeedStore& store) {
  if (!store.user_folder) return std::nullopt;
  return std::filesystem::path(*store.user_folder) / hotseat::kSeedRecordFileName;
}

// Reads the record through the record reader's calls: the name is looked at without following a
// link, and no more than the bound plus one byte is taken.
ParkedSeedFile read_seed_file(const std::filesystem::path& path) {
  const auto entry = settings_file::inspect_storage_entry(path.string(), false);
  if (!entry || *entry == settings_file::StorageEntry::Refused)
    return {.foreign = true, .bytes = std::nullopt};
  if (*entry == settings_file::StorageEntry::Missing) return {};
  const auto file = platform::open_file_without_links(path.string());
  if (!file) return {.foreign = true, .bytes = std::nullopt};
  const auto info = platform::open_file_entry(*file);
  if (!info || !info->regular) return {.foreign = true, .bytes = std::nullopt};
  auto bytes = settings_file::read_file_to_vec(*file, kSeedFileBound);
  if (!bytes) return {.foreign = true, .bytes = std::nullopt};
  return {.foreign = false, .bytes = std::move(*bytes)};
}

// Refuses a name that holds anything but a plain file, so that a link put there is never written
// through nor replaced.
std::expected<void, std::string> plain_file_or_nothing(const std::string& path) {
  const auto entry = settings_file::inspect_storage_entry(path, false);
  if (!entry) return std::unexpected(entry.error());
  if (*entry == settings_file::StorageEntry::Refused) return std::unexpected(std::string(kSeedNotRestored));
  return {};
}

// Puts the parked record back through the record writer: the bytes go into a temporary sibling that
// is forced to the disk and replaces the file only when whole, so a failed write leaves the file
// that was there. A record that did not exist is removed again (only a plain file: the one that the
// demonstration's match stored); a name that held something else is left alone.
bool restore_seed_file(const std::filesystem::path& path, const ParkedSeedFile& parked) {
  if (parked.foreign) return true;
  const std::string name = path.string();
  const auto entry = settings_file::inspect_storage_entry(name, false);
  if (!entry) return false;
  if (!parked.bytes) {
    if (*entry != settings_file::StorageEntry::Present) return true;
    return platform::remove_file(name).has_value();
  }
  if (*entry == settings_file::StorageEntry::Refused) return false;
  const settings_file::PreReplaceChecks checks{.destination = [&] { return plain_file_or_nothing(name); }};
  return settings_file::save_via_temporary_file(name, *parked.bytes, {}, checks).has_value();
}

class DesktopDemonstration final : public frontend_ui::DemonstrationServices {
 public:
  DesktopDemonstration(shell::DesktopState& desktop, std::shared_ptr<hotseat::LocalMatchFlow> flow,
                       DemonstrationSetup setup)
      : desktop_(desktop), flow_(std::move(flow)), setup_(std::move(setup)) {}

  std::expected<std::uint32_t, std::string> clock_seed() override {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return static_cast<std::uint32_t>(seconds);
  }

  std::expected<void, std::string> launch(std::uint32_t seed) override {
    if (parked_ || desktop_.page() != shell::ShellPage::Home)
      return std::unexpected(std::string(kOnlyFromHome));
    park();
    // The demonstration prepares its matches on the worker, and they are marked as its own.
    hotseat::HotseatState& hotseat = flow_->state();
    hotseat.background_preparation = true;
    hotseat.demonstration_marker = true;
    if (!setup_) return std::unexpected(std::string("no demonstration setup is available"));
    return setup_(desktop_, *flow_, seed);
  }

  void stop() override {
    if (!parked_) return;
    flow_->cancel(desktop_);
    if (desktop_.match_preparation()) desktop_.request_preparation_cancel();
    if (desktop_.match_runtime() != nullptr) desktop_.end_match();
    ParkedState parked = *std::exchange(parked_, std::nullopt);
    const bool same = same_data(parked);
    desktop_.return_to_shell(std::move(parked.shell));
    desktop_.show_status_line(std::move(parked.status_line));
    desktop_.show_data_status(std::move(parked.data_status));
    desktop_.show_audio_status(std::move(parked.audio_status));
    desktop_.set_match_status(std::move(parked.match_status));
    hotseat::HotseatState& hotseat = flow_->state();
    hotseat.settings = std::move(parked.settings);
    hotseat.background_preparation = parked.background_preparation;
    hotseat.demonstration_marker = parked.demonstration_marker;
    hotseat.seed.next_match_seed = parked.next_match_seed;
    // A seed stored by a match the demonstration started is taken back as well.
    if (const auto path = seed_file_path(hotseat.seed))
      static_cast<void>(restore_seed_file(*path, parked.seed_file));
    // What depended on other game data does not fit the data now open.
    if (same) {
      desktop_.restore_user_terrain(std::move(parked.user_terrain));
    } else {
      hotseat.settings.landscape_path = std::string(kDemonstrationDefaultLandscape);
    }
  }

  frontend_ui::DemonstrationFacts facts() override {
    const runtime::MatchRuntime* runtime = desktop_.match_runtime();
    return frontend_ui::DemonstrationFacts{
        .same_data = parked_ && same_data(*parked_),
        .shell_page = static_cast<std::uint8_t>(desktop_.page()),
        .runtime_exists = runtime != nullptr,
        .alarm_reached = runtime != nullptr && runtime->time_alarm_reached(),
        .data_job_running = desktop_.data_job_running(),
        .terrain_reset_pending = false,
        .preparation_exists =
            flow_->state().preparation.has_value() || desktop_.match_preparation().has_value(),
        .landscape_file = flow_->state().settings.landscape_path,
    };
  }

  void poll_landscape() override {}

  std::expected<void, std::string> begin_match() override { return flow_->begin(desktop_); }

  // The root frame polls the flow's preparation once per frame before the demonstration's turn.
  void poll_match_preparation() override {}

  // The flow's poll leaves a failed preparation's reason on the status line.
  std::string preparation_failure() override { return desktop_.page_fields().status_line; }

  std::expected<void, std::string> store_saved_seed() override {
    if (!parked_) return {};
    hotseat::SeedStore& seed = flow_->state().seed;
    seed.next_match_seed = parked_->next_match_seed;
    if (const auto path = seed_file_path(seed); path && !restore_seed_file(*path, parked_->seed_file))
      return std::unexpected(std::string(kSeedNotRestored));
    parked_->seed_stored_back = true;
    return {};
  }

  std::string status_line() override { return desktop_.page_fields().status_line; }
  void set_status_line(std::string text) override { desktop_.show_status_line(std::move(text)); }

 private:
  void park() {
    const hotseat::HotseatState& hotseat = flow_->state();
    ParkedState parked{
        .shell = desktop_.shell(),
        .status_line = desktop_.page_fields().status_line,
        .data_status = desktop_.data().status_line(),
        .audio_status = desktop_.data().audio_status(),
        .match_status = desktop_.match_status(),
        .settings = hotseat.settings,
        .background_preparation = hotseat.background_preparation,
        .demonstration_marker = hotseat.demonstration_marker,
        .next_match_seed = hotseat.seed.next_match_seed,
        .seed_file = {},
        .seed_stored_back = false,
        .data_folder = desktop_.data().data_folder(),
        .store = desktop_.asset_store(),
        .folder_revision = desktop_.data().folder_revision(),
        .user_terrain = desktop_.data().user_terrain(),
    };
    if (const auto path = seed_file_path(hotseat.seed)) parked.seed_file = read_seed_file(*path);
    parked_ = std::move(parked);
  }

  [[nodiscard]] bool same_data(const ParkedState& parked) const {
    const std::optional<std::string>& folder = desktop_.data().data_folder();
    const bool same_folder = folder.has_value() == parked.data_folder.has_value() &&
                             (!folder || std::filesystem::path(*folder).lexically_normal() ==
                                             std::filesystem::path(*parked.data_folder).lexically_normal());
    return same_folder && desktop_.asset_store() != nullptr && desktop_.asset_store() == parked.store &&
           desktop_.data().folder_revision() == parked.folder_revision;
  }

  shell::DesktopState& desktop_;
  std::shared_ptr<hotseat::LocalMatchFlow> flow_;
  DemonstrationSetup setup_;
  std::optional<ParkedState> parked_;
};

// The weapon file the demonstration plays with: the supplied scheme of the game data.
constexpr std::string_view kDemonstrationWeapons = "Weapons/Tumbets.wep";
constexpr std::array<std::uint8_t, hotseat::kSetupTeamSlots> kDemonstrationTumbets = {4, 4, 0, 0, 0, 0};

// The shell's launch over the desktop and its local match flow.
class ProgramLaunch final : public shell::DemonstrationLaunchServices {
 public:
  ProgramLaunch(shell::DesktopState& desktop, hotseat::LocalMatchFlow& flow)
      : desktop_(desktop), flow_(flow) {}

  std::optional<std::string> frontend_string(std::uint16_t id) override {
    const std::shared_ptr<const frontend_languages::LanguageDocument>& accepted =
        desktop_.language().accepted;
    if (accepted == nullptr) return std::nullopt;
    const auto found = accepted->catalog.strings.find(id);
    if (found == accepted->catalog.strings.end()) return std::nullopt;
    return found->second;
  }
  const shell::TeamPoolService& team_pool_service() override { return teams_; }
  // The scheme is a few kilobytes, read whole from the opened folder within the scheme's own size.
  std::optional<std::vector<std::uint8_t>> demonstration_weapons() override {
    const std::shared_ptr<const assets::AssetStore>& store = desktop_.asset_store();
    if (store == nullptr) return std::nullopt;
    const auto entry = assets::lookup_asset_entry(*store, kDemonstrationWeapons);
    if (!entry || entry->get().length != formats::kWeaponSchemeBytes) return std::nullopt;
    auto file = assets::read_asset_file(*store, kDemonstrationWeapons);
    if (!file) return std::nullopt;
    return std::move(file->bytes);
  }
  std::expected<std::optional<std::uint32_t>, std::string> load_match_seed(bool draft_has_seed) override {
    std::vector<std::string> opened;
    if (const std::string folder = desktop_.data_folder(); !folder.empty()) opened.push_back(folder);
    const std::vector<std::string> guarded = settings_file::protected_game_data_folders(opened);
    auto plan = hotseat::load_match_seed(flow_.state().seed, guarded, draft_has_seed, false);
    if (!plan) return std::unexpected(std::move(plan).error());
    if (!*plan) return std::optional<std::uint32_t>{};
    return std::optional<std::uint32_t>{(*plan)->match_seed};
  }
  bool game_data_open() override { return desktop_.asset_store() != nullptr; }
  void install_demonstration_values(std::uint32_t /*shape_seed*/) override {
    // The terrain editor keeps no state of its own in this desktop yet, so the shape seed has no
    // editor to go to; the landscape below is the earlier game's own.
    hotseat::LocalMatchSettings& settings = flow_.state().settings;
    settings.landscape_path = std::string(shell::kDemonstrationLandscapeFile);
    settings.tumbet_counts = kDemonstrationTumbets;
    settings.starting_team = 0;
  }
  // The setup's landscape file is read on the data worker and adopted as the user's selected
  // terrain; the result handlers then make it the setup's landscape.
  std::expected<void, std::string> prepare_last_landscape(std::uint32_t /*landscape_choice*/) override {
    const data_source::DataSourceState& data = desktop_.data();
    std::shared_ptr<const assets::AssetStore> store = data.asset_store();
    if (store == nullptr) return std::unexpected(std::string(shell::kChooseOriginalData));
    const hotseat::LocalMatchSettings& settings = flow_.state().settings;
    terrain_adoption::AdoptionRequest request{
        .landscape_path = std::string(terrain::kSelectedUserTerrain),
        .archive_path = settings.tumbet_archive_path,
        .landscape = nullptr,
        .request_id = 0,
    };
    std::string source = settings.landscape_path;
    terrain_adoption::MatchResourcePreparation prepare = terrain_adoption::match_resource_preparation(store);
    return data_source::start_terrain_data_job(
        desktop_.data_job_slot(),
        [store = std::move(store), request = std::move(request), source = std::move(source),
         prepare = std::move(prepare)](const data_source::DataJobContext& context) mutable
        -> std::expected<data_source::DataJobMessage, std::string> {
          terrain_adoption::CancellableAssetReader reader(store, context);
          auto file = reader.read_file(source);
          if (!file) return std::unexpected(file.error().message());
          request.landscape = std::make_shared<const std::vector<std::uint8_t>>(std::move(file->bytes));
          return terrain_adoption::adopt_terrain_job(store, std::move(request), context, prepare);
        });
  }

 private:
  shell::DesktopState& desktop_;
  hotseat::LocalMatchFlow& flow_;
  shell::LibraryPoolTeams teams_;
};

}  // namespace

DemonstrationSetup program_demonstration_setup() {
  return [](shell::DesktopState& desktop, hotseat::LocalMatchFlow& flow,
            std::uint32_t seed) -> std::expected<void, std::string> {
    ProgramLaunch launch(desktop, flow);
    return desktop.launch_demonstration_setup(launch, seed);
  };
}

std::unique_ptr<frontend_ui::DemonstrationServices> desktop_demonstration(
    shell::DesktopState& desktop, std::shared_ptr<hotseat::LocalMatchFlow> flow, DemonstrationSetup setup) {
  return std::make_unique<DesktopDemonstration>(desktop, std::move(flow), std::move(setup));
}

}  // namespace zk::demonstration_desktop
