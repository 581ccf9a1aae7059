// The terrain chooser's Missions tab data: the landscapes of the 45 missions, read by the worker
// "menu-mission-terrains" and taken from its channel once per frame without waiting. At most one
// worker runs per catalogue: a folder change cancels the old one (it stops before its next mission,
// and as soon as a send finds the receiver gone) and the new one starts only once the old has ended.
// A worker that cannot start is reported in the status line as a failed read is.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/chooser/mission_catalogue.h"
#include "zk/ui/texture.h"

namespace zk::assets {
struct AssetStore;
}
namespace zk::chooser {
class StartLibraryServices;
}

namespace zk::terrain_editor {

inline constexpr std::uint8_t kMissionCount = 45;
inline constexpr std::string_view kMissionThreadName = "menu-mission-terrains";
inline constexpr std::string_view kNoMissionData =
    "Choose original data in Settings to see the mission landscapes.";

// The worker's body: reads the missions and hands each outcome to the sender, stopping when a send
// answers false.
using MissionReader = std::function<void(const chooser::MissionCatalogueSender&)>;

// The mission reader of the game data: missions 1 to 45 of the store, read with the start library's
// services; both are shared with the worker for as long as it runs.
[[nodiscard]] MissionReader game_mission_reader(
    std::shared_ptr<const assets::AssetStore> store,
    std::shared_ptr<const chooser::StartLibraryServices> services);

// Starts a body on a named thread; the error is the system's text. Tests give their own.
using ThreadStarter =
    std::function<std::expected<void, std::string>(std::string_view, std::function<void()>)>;

// The named detached thread of the platform helper with its 2 MiB stack.
[[nodiscard]] ThreadStarter platform_thread_starter();

struct MissionChannel;  // shared between the chooser and its worker

// A received mission landscape and the texture made from its preview.
struct ReceivedMissionLandscape {
  chooser::MissionLandscapeEntry entry;
  std::optional<ui::TextureHandle> texture;  // the preview's texture, when it was uploaded
};

struct MissionLandscapeCatalogue {
  enum class Source : std::uint8_t { NoData, Loading };
  Source source = Source::NoData;
  std::uint64_t store_identity = 0;  // Loading: the asset store the landscapes come from
  bool started = false;
  std::shared_ptr<MissionChannel> receiver;     // present while the worker may still send
  std::shared_ptr<MissionChannel> retiring;     // a cancelled worker that has not ended yet
  std::optional<MissionReader> waiting_reader;  // to start once the retiring worker has ended
  std::vector<ReceivedMissionLandscape> landscapes;
  std::optional<std::string> first_failure;
  float scroll = 0.0F;

  MissionLandscapeCatalogue();
  ~MissionLandscapeCatalogue();  // cancels a running worker
  MissionLandscapeCatalogue(MissionLandscapeCatalogue&&) noexcept;
  MissionLandscapeCatalogue& operator=(MissionLandscapeCatalogue&&) noexcept;
};

// Uploads a preview picture as a texture, or nothing.
using MissionPreviewUpload =
    std::function<std::optional<ui::TextureHandle>(const chooser::MissionLandscapeEntry&)>;

// Keeps the catalogue for the open game-data folder (`store_identity`, absent without one): a new
// folder discards the old landscapes, cancels the old worker and starts a new one through `reader`.
void keep_mission_catalogue(MissionLandscapeCatalogue& catalogue, std::optional<std::uint64_t> store_identity,
                            const std::function<MissionReader()>& make_reader, const ThreadStarter& start);

// Takes every queued message; true while the worker may still send (the caller asks for a repaint
// within 50 ms).
bool drain_mission_catalogue(MissionLandscapeCatalogue& catalogue, const MissionPreviewUpload& upload,
                             const ThreadStarter& start);

// The Missions tab's status line when nothing is busy; empty for none.
[[nodiscard]] std::string mission_catalogue_status(const MissionLandscapeCatalogue& catalogue);

// Whether the cancelled worker of an earlier folder is still running.
[[nodiscard]] bool mission_worker_retiring(const MissionLandscapeCatalogue& catalogue);

}  // namespace zk::terrain_editor
