// The automatic demonstration's desktop side: the user's whole state parked at the launch and put
// back at the stop, the demonstration's match started through the local match flow, and the user's
// stored next-match seed written back once that match has started.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "zk/frontend_root/frontend_root.h"
#include "zk/frontend_ui/demonstration.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/hotseat/match_seed_record.h"
#include "zk/network_lobby/network_setup.h"
#include "zk/runtime/match_runtime.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"

namespace zk::frontend_root {
namespace {

// The seed record is 12 bytes; anything read past this bound is not the record.
constexpr std::size_t kSeedFileBound = 64;
// stop() selects this landscape when the game data changed while the user's state was parked.
constexpr std::string_view kDemonstrationDefaultLandscape = "Data/land.dat";
constexpr std::string_view kOnlyFromHome = "the demonstration starts from the home page only";
constexpr std::string_view kSeedNotRestored = "the stored next-match seed could not be put back";

// The demonstration's landscape is the user's selected terrain file that the network setup shares.
static_assert(frontend_ui::kSelectedTerrainFile == network_lobby::kSharedTerrainPath);

// What the user had when the demonstration began, with the game data it began on.
struct ParkedState {
  shell::ShellState shell;
  std::string status_line;
  std::string data_status;
  std::string audio_status;
  std::string match_status;
  hotseat::LocalMatchSettings settings;
  // The seed held in memory; seed_file is its counterpart on disk, and both are put back together.
  std::optional<std::uint32_t> next_match_seed;
  // The seed record's bytes, none when there was no record.
  std::optional<std::vector<std::uint8_t>> seed_file;
  bool seed_stored_back = false;
  std::optional<std::string> data_folder;
  // Holding the store keeps it alive while parked, so a later store cannot reuse its address and
  // pass the pointer comparison in same_data().
  std::shared_ptr<const assets::AssetStore> store;
  std::uint64_t folder_revision = 0;
};

// Gives no path when the run has no user folder; the callers then skip the file and handle only
// the seed in memory.
std::optional<std::filesystem::path> seed_file_path(const hotseat::SeedStore& store) {
  if (!store.user_folder) return std::nullopt;
  return std::filesystem::path(*store.user_folder) / hotseat::kSeedRecordFileName;
}

std::optional<std::vector<std::uint8_t>> read_seed_file(const std::filesystem::path& path) {
  // With the error code form, a path that cannot be examined counts as no record instead of
  // throwing.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes(kSeedFileBound + 1);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Asking for 65 bytes ends a shorter read in a failed stream state, but gcount() still holds
  // what arrived: a 12-byte record shrinks the buffer from 65 to 12.
  bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return bytes;
}

// Puts the parked record back through a temporary sibling that replaces the file only when whole;
// a record that did not exist is removed again.
bool restore_seed_file(const std::filesystem::path& path,
                       const std::optional<std::vector<std::uint8_t>>& bytes) {
  std::error_code error;
  if (!bytes) {
    // Removing a file that is already absent sets no error, so it counts as success.
    std::filesystem::remove(path, error);
    return !error;
  }
  std::filesystem::path temporary = path;
  // The suffix keeps the temporary file in the record's own folder, so the rename does not have to
  // cross file systems.
  temporary += ".demonstration-tmp";
  {
    // The inner block closes the stream before the file is renamed.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    // Flushing brings a delayed write error to light while the old record is still untouched. A
    // file that could not be opened ends here too, because the stream is already in a failed
    // state.
    if (!out.flush()) {
      std::filesystem::remove(temporary, error);
      return false;
    }
  }
  std::filesystem::rename(temporary, path, error);
  if (error) std::filesystem::remove(temporary, error);
  return !error;
}

// Holds at most one parked state: launch() fills it, store_saved_seed() reads it and leaves it in
// place, and stop() empties it. The desktop is held by reference and must outlive this object,
// while the match flow is shared.
class DesktopDemonstration final : public frontend_ui::DemonstrationServices {
 public:
  DesktopDemonstration(shell::DesktopState& desktop, std::shared_ptr<hotseat::LocalMatchFlow> flow,
                       DemonstrationSetup setup)
      : desktop_(desktop), flow_(std::move(flow)), setup_(std::move(setup)) {}

  std::expected<std::uint32_t, std::string> clock_seed() override {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // The cast keeps the low 32 bits, so the seed wraps: 4294967296 seconds would give 0, and
    // 4294967301 would give 5.
    return static_cast<std::uint32_t>(seconds);
  }

  std::expected<void, std::string> launch(std::uint32_t seed) override {
    // A second launch while a state is parked would overwrite the user's state with the
    // demonstration's, so it is refused before anything changes.
    if (parked_ || desktop_.page() != shell::ShellPage::Home)
      return std::unexpected(std::string(kOnlyFromHome));
    // Parking comes before the first page change. A failure further down leaves the state parked,
    // so stop() can still undo the steps already taken.
    park();
    shell::ShellState& shell = desktop_.shell();
    auto opened = shell::open_home_destination(shell, shell::kHomePlay);
    // The setup page is opened only if the Play destination opened; the one check below covers
    // both steps.
    if (opened) opened = shell::open_local_hotseat_setup(shell);
    if (!opened) return std::unexpected(app::display_app_error(opened.error()));
    if (!setup_) return std::unexpected(std::string("no demonstration setup is available"));
    return setup_(desktop_, *flow_, seed);
  }

  void stop() override {
    // With nothing parked there is nothing to undo, so a repeated stop leaves the user's current
    // state alone.
    if (!parked_) return;
    // The flow, a preparation under way and a running match are ended first, while the
    // demonstration's state is still in place; the user's state goes back only afterwards.
    flow_->cancel(desktop_);
    if (desktop_.match_preparation()) desktop_.request_preparation_cancel();
    if (desktop_.match_runtime() != nullptr) desktop_.end_match();
    // Emptying the member first marks the demonstration as over, and the local copy can then be
    // moved out piece by piece.
    ParkedState parked = *std::exchange(parked_, std::nullopt);
    const bool same = same_data(parked);
    desktop_.shell() = std::move(parked.shell);
    desktop_.page_fields().status_line = std::move(parked.status_line);
    desktop_.data().status_line = std::move(parked.data_status);
    desktop_.data().audio_status = std::move(parked.audio_status);
    desktop_.set_match_status(std::move(parked.match_status));
    hotseat::HotseatState& hotseat = flow_->state();
    // This also brings back the user's landscape path, which the last step of this method replaces
    // if the data differs.
    hotseat.settings = std::move(parked.settings);
    hotseat.seed.next_match_seed = parked.next_match_seed;
    // A seed stored by a match the demonstration started is taken back as well.
    if (const auto path = seed_file_path(hotseat.seed))
      static_cast<void>(restore_seed_file(*path, parked.seed_file));
    // What depended on other game data does not fit the data now open.
    if (!same) hotseat.settings.landscape_path = std::string(kDemonstrationDefaultLandscape);
  }

  frontend_ui::DemonstrationFacts facts() override {
    // The runtime is null when no match exists; the alarm is then reported as not reached.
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

  // Nothing is polled here: facts() reports no pending terrain reset and gives the landscape as
  // the path in the flow's settings.
  void poll_landscape() override {}

  std::expected<void, std::string> begin_match() override { return flow_->begin(desktop_); }

  // The root frame polls the flow's preparation once per frame before the demonstration's turn.
  void poll_match_preparation() override {}

  // This is the desktop's current match status as it stands, so it is a failure text only after a
  // preparation has failed.
  std::string preparation_failure() override { return desktop_.match_status(); }

  // Puts the user's seed back in memory and on disk without ending the demonstration. The parked
  // copy stays, so stop() can restore both again; with nothing parked the call succeeds and
  // changes nothing.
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
  // This writes the same line that park() saved, so the text lasts only until stop() puts the
  // user's own line back.
  void set_status_line(std::string text) override { desktop_.page_fields().status_line = std::move(text); }

 private:
  // Takes copies, not references, because the launch goes on to change the shell and the settings.
  void park() {
    const hotseat::HotseatState& hotseat = flow_->state();
    ParkedState parked{
        .shell = desktop_.shell(),
        .status_line = desktop_.page_fields().status_line,
        .data_status = desktop_.data().status_line,
        .audio_status = desktop_.data().audio_status,
        .match_status = desktop_.match_status(),
        .settings = hotseat.settings,
        .next_match_seed = hotseat.seed.next_match_seed,
        .seed_file = std::nullopt,
        .seed_stored_back = false,
        .data_folder = desktop_.data().data_folder,
        .store = desktop_.asset_store(),
        .folder_revision = desktop_.data().folder_revision,
    };
    // When a path exists but no record does, the field stays empty, which tells
    // restore_seed_file() to delete whatever record the demonstration leaves.
    if (const auto path = seed_file_path(hotseat.seed)) parked.seed_file = read_seed_file(*path);
    parked_ = std::move(parked);
  }

  // Folder, store and revision must all match; a folder opened again at the same path still counts
  // as different data if its store object or revision changed.
  [[nodiscard]] bool same_data(const ParkedState& parked) const {
    const std::optional<std::string>& folder = desktop_.data().data_folder;
    // Two absent folders count as equal, and checking presence first makes reading both values
    // valid. Paths are compared as normalized text, so games/x/../zk equals games/zk, without
    // looking at the disk or resolving links.
    const bool same_folder = folder.has_value() == parked.data_folder.has_value() &&
                             (!folder || std::filesystem::path(*folder).lexically_normal() ==
                                             std::filesystem::path(*parked.data_folder).lexically_normal());
    // Without an open store the data is never the same, even if none was open at parking either.
    return same_folder && desktop_.asset_store() != nullptr && desktop_.asset_store() == parked.store &&
           desktop_.data().folder_revision == parked.folder_revision;
  }

  shell::DesktopState& desktop_;
  std::shared_ptr<hotseat::LocalMatchFlow> flow_;
  DemonstrationSetup setup_;
  std::optional<ParkedState> parked_;
};

}  // namespace

// An empty setup function is accepted here; launch() then reports that no demonstration setup is
// available.
std::unique_ptr<frontend_ui::DemonstrationServices> desktop_demonstration(
    shell::DesktopState& desktop, std::shared_ptr<hotseat::LocalMatchFlow> flow, DemonstrationSetup setup) {
  return std::make_unique<DesktopDemonstration>(desktop, std::move(flow), std::move(setup));
}

}  // namespace zk::frontend_root
