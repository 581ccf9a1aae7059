// The search's candidates, its start and the per-frame data step.
#include "zk/data_source/startup_search_results.h"

#include "data_source_access.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "zk/base/utf8.h"
#include "zk/data_source/data_status.h"
#include "zk/data_source/folder_panel.h"

namespace zk::data_source {
namespace {

// Lists folders that may hold the game data, starts a search over them and takes its outcome
// during the per-frame step. start_game_data_discovery hands the slot to the search job, and
// poll_data_jobs later empties it through take_search_outcome. A found folder then goes through
// the same pump as an ordinary folder result. The folder revision given at the start is compared
// at the end, so a search overtaken by another folder choice changes nothing.
std::optional<std::string> absolute_variable(const char* name) {
  const char* value = std::getenv(name);
  // An empty variable fails the slash test, as its first character is the terminator, and so
  // counts as unset.
  if (value == nullptr || value[0] != '/' || !base::is_utf8(std::string_view(value))) return std::nullopt;
  return std::string(value);
}

std::string joined(const std::string& folder, std::string_view relative) {
  std::string path = folder;
  if (!path.ends_with('/')) path += '/';
  path += relative;
  return path;
}

// Invalid sequences become U+FFFD, so that the field always holds text.
std::string valid_text(std::string_view bytes) {
  if (base::is_utf8(bytes)) return std::string(bytes);
  std::string text;
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t length = 1;
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead >= 0xF0)
      length = 4;
    else if (lead >= 0xE0)
      length = 3;
    else if (lead >= 0xC0)
      length = 2;
    if (lead < 0x80) {
      text += bytes[i];
      i += 1;
      continue;
    }
    // The length guessed from the lead byte is only tried; is_utf8 decides. When it fails, just
    // one byte is replaced, so a stray 0xC3 before "A" becomes U+FFFD and the "A" survives.
    if (i + length <= bytes.size() && base::is_utf8(bytes.substr(i, length))) {
      text += bytes.substr(i, length);
      i += length;
    } else {
      text += "\xEF\xBF\xBD";
      i += 1;
    }
  }
  return text;
}

constexpr std::array<std::string_view, 4> kHomeFolders{
    "GOG Games/Tumbets 2",
    "Games/Heroic/Tumbets 2",
    ".local/share/Steam/steamapps/common/Tumbets 2",
    ".steam/steam/steamapps/common/Tumbets 2",
};

constexpr std::array<std::string_view, 5> kWineDriveFolders{
    "drive_c/GOG Games/Tumbets 2",
    "drive_c/Program Files (x86)/GOG Galaxy/Games/Tumbets 2",
    "drive_c/Program Files (x86)/Steam/steamapps/common/Tumbets 2",
    "drive_c/Program Files/GOG Galaxy/Games/Tumbets 2",
    "drive_c/Program Files/Tumbets 2",
};

void take_search_outcome(DataSourceState& state, const PumpFrame& frame, ResultHandlers& handlers) {
  auto* searching = std::get_if<SlotSearching>(&state.slot.state);
  if (searching == nullptr) return;
  const bool edited = state.folder_choice_edited();
  const bool refused = state.search_result_refused();
  const std::uint64_t revision = state.folder_revision();
  auto received = searching->receiver.try_receive();
  if (std::holds_alternative<platform::ChannelEmpty>(received)) return;
  const std::uint64_t start_revision = searching->start_revision;
  std::optional<data_detection::StartupSearchOutcome> outcome;
  // A receive that is neither empty nor a message leaves outcome unset, which is reported below as
  // a stop without a result.
  if (auto* message = std::get_if<data_detection::StartupSearchOutcome>(&received))
    outcome = std::move(*message);
  // This destroys the search state that searching points to, so its receiver and start revision
  // must have been read before.
  state.slot.state = SlotEmpty{};
  const bool cancelled = std::exchange(state.slot.cancel_requested, false);
  folder_panel(state).startup_search_pending = false;
  folder_panel(state).path_editable_during_job = false;
  // The slot and panel flags are already reset here, so a dropped outcome still frees the slot for
  // the next job. No sentence is shown.
  if (start_revision != revision || edited || refused || cancelled) return;
  if (!outcome) {
    show_data_status(state, DataStatusLine::General, std::string(kStoppedWithoutResult));
    return;
  }
  if (auto* invalid = std::get_if<data_detection::CandidateListError>(&*outcome)) {
    show_data_status(
        state, DataStatusLine::General,
        fmt::format("Could not check game-data folders: {}. Choose your Tumbets 2 folder to continue.",
                    invalid->debug_string()));
    return;
  }
  if (auto* none = std::get_if<data_detection::StartupSearchNoneUsable>(&*outcome)) {
    show_data_status(state, DataStatusLine::General, none_usable_text(*none));
    return;
  }
  auto& found = std::get<data_detection::StartupSearchFound>(*outcome);
  // The message is built and the folder copied before the pump call below moves the report and
  // hands the result on.
  const std::string required = data_detection::required_files_message(found.report);
  std::string folder = found.folder;
  pump_data_operation_results(state, frame,
                              DataJobPoll{DataJobMessage{DataFolderIndexed{
                                  found.folder, std::move(found.report), std::move(found.store),
                                  found.file_count, std::move(found.bank_tool)}}},
                              handlers);
  folder_panel(state).typed_folder_path = valid_text(folder);
  folder_derived(state).walk_preview_resources = std::move(found.preview);
  // Shown after the pump has applied the folder, so this sentence is the later of the two on the
  // general line.
  show_data_status(state, DataStatusLine::General,
                   fmt::format("Found game data in {}. {}", valid_text(folder), required));
  if (!state.remember_warning().empty()) status_lines(state).status_line += " " + state.remember_warning();
}

}  // namespace

DiscoveryEnvironment discovery_environment() {
  DiscoveryEnvironment environment;
  std::error_code error;
  // The error_code form does not throw when the current folder has been removed; the field is then
  // left unset.
  const std::filesystem::path current = std::filesystem::current_path(error);
  if (!error && current.is_absolute() && base::is_utf8(std::string_view(current.native())))
    environment.current_folder = current.native();
  environment.home = absolute_variable("HOME");
  environment.wine_prefix = absolute_variable("WINEPREFIX");
  return environment;
}

// Order is priority: the remembered folder, then the current folder, home and the Wine drive. With
// all of them set and no duplicates that makes 1 + 2 + 4 + 5 = 12 entries before the limit.
std::vector<std::string> discovery_candidates(const DiscoveryEnvironment& environment,
                                              const std::optional<std::string>& remembered) {
  std::vector<std::string> candidates;
  if (environment.current_folder) {
    candidates.push_back(joined(*environment.current_folder, "game"));
    candidates.push_back(joined(*environment.current_folder, "Tumbets2"));
  }
  if (environment.home) {
    for (const std::string_view folder : kHomeFolders)
      candidates.push_back(joined(*environment.home, folder));
  }
  std::optional<std::string> prefix = environment.wine_prefix;
  // A set WINEPREFIX replaces the default ".wine" under home; the two are not both searched.
  if (!prefix && environment.home) prefix = joined(*environment.home, ".wine");
  if (prefix) {
    for (const std::string_view folder : kWineDriveFolders) candidates.push_back(joined(*prefix, folder));
  }
  if (remembered) {
    // Copies of the remembered folder are removed first, including ones spelled with a trailing
    // slash, so that it is not searched twice.
    std::erase_if(candidates, [&remembered](const std::string& candidate) {
      return same_folder(candidate, *remembered);
    });
    candidates.insert(candidates.begin(), *remembered);
  }
  // Cutting comes last and takes from the end, so the remembered folder at the front is not the
  // one given up.
  if (candidates.size() > data_detection::kMaxStartupCandidates)
    candidates.resize(data_detection::kMaxStartupCandidates);
  return candidates;
}

void start_game_data_discovery(DataSourceState& state, std::vector<std::string> candidates,
                               data_detection::StartupSceneRequest request,
                               const data_detection::StartupSceneServices& services) {
  if (candidates.empty()) return;
  if (!state.slot.empty()) {
    show_data_status(state, DataStatusLine::General, std::string(kDataJobBusy));
    return;
  }
  if (candidates.size() > kMaxDiscoveryRoots) {
    show_data_status(state, DataStatusLine::General, "Data discovery exceeds the 64-root limit.");
    return;
  }
  auto started = startup_data_search_job(state.slot, std::move(candidates), std::move(request), services,
                                         state.folder_revision(), state.tested_release_digest());
  if (!started) {
    show_data_status(state, DataStatusLine::General, std::move(started.error()));
    return;
  }
  // Set only once the job has started; a refused start would otherwise leave the panel waiting for
  // an outcome that never comes.
  folder_panel(state).startup_search_pending = true;
  folder_panel(state).path_editable_during_job = true;
  show_data_status(state, DataStatusLine::General, std::string(kLookingForFolder));
}

std::string none_usable_text(const data_detection::StartupSearchNoneUsable& none) {
  // Finds the first folder that failed for a reason other than being absent, as that one is worth
  // naming to the player. If every candidate was merely absent, the general sentence is used.
  const auto present =
      std::ranges::find_if(none.failures, [](const data_detection::CandidateFailure& failure) {
        return failure.reason != data_detection::kFolderNotPresent;
      });
  if (present == none.failures.end())
    return "No game-data folder found in the usual locations. Choose your Tumbets 2 folder to continue.";
  return fmt::format("No usable game-data folder found. {}: {} Choose your Tumbets 2 folder to continue.",
                     valid_text(present->path), present->reason);
}

void poll_data_jobs(DataSourceState& state, const PumpFrame& frame,
                    const std::optional<std::array<std::uint8_t, 32>>& fingerprint,
                    ResultHandlers& handlers) {
  // The search outcome is taken before the ordinary poll, because it may empty the slot that the
  // steps below look at.
  take_search_outcome(state, frame, handlers);
  if (fingerprint) cancel_if_setup_changed(state.slot, *fingerprint);
  DataJobPoll poll = poll_data_job(state.slot);
  // The fingerprint belongs to the job that just ended and must not be compared on behalf of the
  // next one.
  if (!std::holds_alternative<PollIdle>(poll)) state.slot.fingerprint.reset();
  pump_data_operation_results(state, frame, std::move(poll), handlers);
}

}  // namespace zk::data_source
