// The startup search for the game-data folder as the desktop runs it: the candidate folders of this
// system (the remembered folder first), the start of the search in the job slot, and the per-frame
// data step that takes its outcome, installs a found folder like an inspected one or says why none
// was usable, and then polls the running job for the result pump.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zk/data_detection/startup_search.h"
#include "zk/data_source/data_source_state.h"
#include "zk/data_source/result_pump.h"

namespace zk::data_source {

// Where the usual installations are looked for; an unset or relative value skips its candidates.
struct DiscoveryEnvironment {
  std::optional<std::string> current_folder;
  std::optional<std::string> home;
  std::optional<std::string> wine_prefix;  // WINEPREFIX; $HOME/.wine when unset
};

// The process's own values.
[[nodiscard]] DiscoveryEnvironment discovery_environment();

// The candidates in order: the current folder's "game" and "Tumbets2"; under the home folder the
// store clients' folders ("GOG Games/Tumbets 2", the Heroic launcher's "Games/Heroic/Tumbets 2", the
// two Steam library roots); then in the Wine prefix's drive_c the Windows store folders ("GOG
// Games", "Program Files (x86)/GOG Galaxy/Games", "Program Files (x86)/Steam/steamapps/common",
// "Program Files/GOG Galaxy/Games", "Program Files"). The remembered folder, when given, goes
// first and every candidate naming the same folder is removed; the list keeps at most 16.
[[nodiscard]] std::vector<std::string> discovery_candidates(const DiscoveryEnvironment& environment,
                                                            const std::optional<std::string>& remembered);

inline constexpr std::size_t kMaxDiscoveryRoots = 64;

// Starts the search over the candidates (the desktop's start without a command-line folder): the
// data status says it is looking, or why it could not start. An empty list starts nothing.
void start_game_data_discovery(DataSourceState& state, std::vector<std::string> candidates,
                               data_detection::StartupSceneRequest request,
                               const data_detection::StartupSceneServices& services);

// The sentence for a search that found nothing usable, naming the first candidate that exists.
[[nodiscard]] std::string none_usable_text(const data_detection::StartupSearchNoneUsable& none);

// The per-frame data step. `fingerprint` is the current setup's, when the front end has one.
void poll_data_jobs(DataSourceState& state, const PumpFrame& frame,
                    const std::optional<std::array<std::uint8_t, 32>>& fingerprint,
                    ResultHandlers& handlers = dropping_result_handlers());

}  // namespace zk::data_source
