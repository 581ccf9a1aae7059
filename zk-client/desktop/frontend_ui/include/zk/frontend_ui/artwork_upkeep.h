// The menu artwork and the other front-end resources kept in step with the selected game-data
// folder, every frame on the front-end pages: what was imported for a previous folder is dropped, an
// import result made for a previous folder is refused, a fresh result is applied when the user is
// not in the middle of a click, and the import starts by itself on the home and settings pages once
// per folder (with nothing to import, the status is the home page's `kArtworkNotImported`). The
// import itself runs on the data worker and belongs to the menu resources' item; it
// is reached through `ArtworkServices`.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zk::assets {
struct AssetStore;
}  // namespace zk::assets

namespace zk::frontend_ui {

inline constexpr std::string_view kArtworkBundlePath = "Data/Frontend/frontend-menu-2057.zkui";
inline constexpr std::string_view kArtworkCacheFile = "frontend-menu-2057.zkui";
inline constexpr std::string_view kAboutFolderChanged =
    "The selected data folder changed. Load its supplied About document.";
inline constexpr std::string_view kArtworkResultStale =
    "Artwork result belongs to a previous data-folder selection. Previously accepted resources are retained. "
    "Retry from Settings.";
inline constexpr std::string_view kLoadingArtwork = "Loading original menu artwork…";
inline constexpr double kArtworkRepaint = 0.05;
inline constexpr double kDataJobRepaint = 0.1;

using ArtworkStore = std::shared_ptr<const assets::AssetStore>;

// The game-data folder an import was made for.
struct ArtworkOrigin {
  std::optional<std::string> folder{};
  ArtworkStore store{};
  std::uint64_t identity = 0;
};

// A finished import not yet applied; its resources are the import's own.
struct ArtworkResult {
  ArtworkOrigin origin{};
  std::shared_ptr<const void> resources{};
};

struct ArtworkFields {
  // The store the front-end resources were last accepted for (none counts as a store).
  ArtworkStore resources_folder{};
  bool resources_folder_known = false;
  bool import_attempted = false;
  std::optional<ArtworkOrigin> job{};
  std::optional<ArtworkResult> result{};
  std::string status{};
};

// The import's item and the resources it fills.
class ArtworkServices {
 public:
  ArtworkServices() = default;
  ArtworkServices(const ArtworkServices&) = delete;
  ArtworkServices& operator=(const ArtworkServices&) = delete;
  virtual ~ArtworkServices() = default;

  // A folder change: the samples stop, the About document is dropped with `about_status`, every
  // imported resource is discarded and the CD order is read again.
  virtual void folder_changed(std::string_view about_status) = 0;
  virtual void apply_import(ArtworkResult result) = 0;
  // The cached import document of the user content folder could be described.
  [[nodiscard]] virtual bool cache_described() = 0;
  // The open store's index holds the bundle or the earlier game's front-end executable.
  [[nodiscard]] virtual bool source_in_game_data() = 0;
  [[nodiscard]] virtual std::expected<void, std::string> start_import() = 0;
};

// The frame's facts.
struct ArtworkFrame {
  ArtworkOrigin current{};
  std::uint8_t shell_page = 0;
  bool data_job_running = false;
  // A widget is dragged or held, a pointer button is down, or a button event arrived this frame.
  bool pointer_interaction = false;
};

struct ArtworkOutcome {
  std::optional<double> repaint_after{};
  bool immediate_repaint = false;
};

// The two folder paths are the same folder: both absent, or equal component by component.
[[nodiscard]] bool artwork_folders_equal(const std::optional<std::string>& a,
                                         const std::optional<std::string>& b);

// Whether a file of the index (relative paths, files only) is the bundle or the executable, ASCII
// case ignored.
[[nodiscard]] bool artwork_source_in(std::span<const std::string> files, std::string_view executable_name);

ArtworkOutcome menu_artwork_upkeep(ArtworkFields& fields, const ArtworkFrame& frame,
                                   ArtworkServices& services);

}  // namespace zk::frontend_ui
