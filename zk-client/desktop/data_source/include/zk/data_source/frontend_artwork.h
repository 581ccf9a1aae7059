// The front-end artwork as the desktop holds it once an import was accepted: the front-end
// resources of the imported set, its pictures as UI textures, and the cells cut out of the
// multiplayer strips; and the acceptance of an import result, which waits while a pointer
// interaction is in progress so that controls never change under a pressed button.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/menu_bundle/menu_bundle.h"
#include "zk/ui/texture.h"

namespace zk::ui {
class UiContext;
}

namespace zk::data_source {

struct DataSourceState;
struct FrontendArtworkImported;
struct JobContextStamp;

inline constexpr std::string_view kStaleArtwork =
    "Artwork result belongs to a previous data-folder selection. Previously accepted resources are retained. "
    "Retry from Settings.";
inline constexpr std::string_view kArtworkWaitsForPointer =
    "Original frontend resources are ready. Finish the current pointer interaction to apply them.";

// A full-height slice of a horizontal strip: the bitmap, the left edge, the size and the strip's width.
struct ArtworkCell {
  std::uint16_t bitmap = 0;
  std::uint16_t x = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint16_t strip_width = 0;
  friend bool operator==(const ArtworkCell&, const ArtworkCell&) = default;
};

struct MultiplayerCells {
  std::vector<ArtworkCell> small;
  std::vector<ArtworkCell> row;
  std::vector<ArtworkCell> tall;
};

// The three cell lists of the multiplayer artwork, each whole or empty.
[[nodiscard]] MultiplayerCells cut_multiplayer_cells(
    const std::vector<menu_bundle::DecodedMenuBitmap>* artwork);

// Pixels registered as textures in one frame at most: a full set is uploaded over a few frames, the
// pages painting without art until the last, so that no frame takes the whole upload.
inline constexpr std::uint64_t kArtworkUploadPixelsPerFrame = 1'000'000;

// The textures of an installed set still being registered, in map order.
struct ArtworkTextureUpload {
  enum class Map : std::uint8_t { Menu, Icon, VideoPreview };
  std::shared_ptr<const menu_bundle::FrontendResourceSet> set;
  std::vector<std::pair<Map, const menu_bundle::DecodedMenuBitmap*>> pending;
  std::size_t next = 0;
  std::map<std::uint16_t, ui::TextureHandle> menu_textures;
  std::map<std::uint16_t, ui::TextureHandle> icon_textures;
  std::map<std::uint16_t, ui::TextureHandle> video_preview_textures;
};

// What an installed import brought, as the pages read it; only the operations of this header write it.
struct InstalledArtwork {
  std::optional<frontend_menu::OriginalStringTable> selected_strings;
  std::optional<frontend_menu::DialogTemplates> dialog_templates;
  std::optional<std::vector<std::uint8_t>> default_weapon_scheme;
  std::map<std::uint16_t, menu_bundle::SharedBytes> samples;
  std::optional<std::array<std::string, 2>> readout_units;
  std::optional<menu_bundle::StartupLabels> startup_labels;
  menu_bundle::SharedBytes startup_labels_bytes;
  std::optional<std::vector<std::string>> random_names;
  std::vector<std::string> cd_titles;
  std::map<std::string, std::array<std::uint8_t, 3>> theme_colours;
  std::map<std::uint16_t, ui::TextureHandle> menu_textures;
  std::map<std::uint16_t, ui::TextureHandle> icon_textures;
  std::map<std::uint16_t, ui::TextureHandle> video_preview_textures;
  std::vector<ArtworkCell> multiplayer_small_cells;
  std::vector<ArtworkCell> multiplayer_row_cells;
  std::vector<ArtworkCell> multiplayer_tall_cells;
  std::optional<ArtworkTextureUpload> upload;
};

// What the front end does around an installation: the saved CD order against the new titles, and
// the home focus of a first installation.
class ArtworkInstallHooks {
 public:
  ArtworkInstallHooks() = default;
  ArtworkInstallHooks(const ArtworkInstallHooks&) = delete;
  ArtworkInstallHooks& operator=(const ArtworkInstallHooks&) = delete;
  virtual ~ArtworkInstallHooks() = default;
  virtual void reload_cd_order(DataSourceState&, const std::vector<std::string>& /*titles*/) {}
  virtual void first_installation(DataSourceState&) {}
};

[[nodiscard]] ArtworkInstallHooks& no_artwork_install_hooks();

[[nodiscard]] bool pointer_interaction_active(const ui::UiContext& context);
// The stamp still names the open folder, the current revision and the very store.
[[nodiscard]] bool artwork_stamp_current(const JobContextStamp& stamp, const DataSourceState& state);

void accept_frontend_artwork(DataSourceState& state, const ui::UiContext& context,
                             FrontendArtworkImported result,
                             ArtworkInstallHooks& hooks = no_artwork_install_hooks());
// The same without a frame's context: an accepted set waits for the next frame's
// `settle_pending_artwork`, as it does while the pointer is busy.
void accept_frontend_artwork(DataSourceState& state, const ui::UiContext* context,
                             FrontendArtworkImported result,
                             ArtworkInstallHooks& hooks = no_artwork_install_hooks());
// Replaces the resources and cells at once and starts the texture upload (its first frame runs
// here); the texture maps stay empty until the upload's last frame fills them whole.
void install_frontend_artwork(DataSourceState& state, const ui::UiContext& context,
                              std::shared_ptr<const menu_bundle::FrontendResourceSet> set, std::string status,
                              ArtworkInstallHooks& hooks = no_artwork_install_hooks());
// One frame of the texture upload; true while textures remain.
bool continue_artwork_upload(DataSourceState& state, const ui::UiContext& context);
// The root frame's step: a texture upload in progress goes on; a waiting set is dropped when stale,
// kept with a repaint within 50 ms while the pointer is busy, otherwise installed.
void settle_pending_artwork(DataSourceState& state, const ui::UiContext& context,
                            ArtworkInstallHooks& hooks = no_artwork_install_hooks());
// Drops the installed artwork, its textures and cells (a folder change).
void clear_frontend_artwork(DataSourceState& state);

}  // namespace zk::data_source
