// The menu artwork bundle: the header "ZKMENU" 0x01 0x00, then the records of the front-end
// resources in one fixed order (22 menu bitmaps, or 16 in the short layout, then the optional
// records), at most 4,016,924 bytes. `build_menu_artwork_bundle` writes it from the bytes of the
// front-end executable and `read_menu_artwork_bundle` checks and decodes it into the set the
// desktop installs. Both are pure functions of their input.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/frontend_menu/envelopes.h"
#include "zk/frontend_menu/menu_resources.h"

namespace zk::menu_bundle {

using frontend_menu::DecodedMenuBitmap;
using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

inline constexpr std::array<std::uint8_t, 8> kMenuBundleHeader = {'Z', 'K', 'M', 'E', 'N', 'U', 0x01, 0x00};
inline constexpr std::size_t kMaxMenuBundleBytes = 4016924;
inline constexpr std::size_t kShortLayoutBitmaps = 16;
inline constexpr std::uint16_t kDefaultWeaponSchemeTag = 0x0085;
inline constexpr std::uint16_t kDefaultWeaponSchemeNumber = 133;
inline constexpr std::array<std::uint16_t, 4> kFrontendSampleNumbers = {2132, 2134, 2135, 2136};
inline constexpr std::uint16_t kMultiplayerClickNumber = 322;
inline constexpr std::uint16_t kStatisticsBackgroundTag = 0x7FF3;
inline constexpr std::uint16_t kMissionFailureBackgroundTag = 0x7FF2;
inline constexpr std::uint16_t kMissionButtonFacesTag = 0x7FF1;

struct MenuBitmapEntry {
  std::uint16_t id = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};
[[nodiscard]] const std::array<MenuBitmapEntry, 22>& menu_bitmap_table() noexcept;

struct StartupLabels {
  std::string landscape_reserved_code;
};

// The decoded bundle. Everything but the menu bitmaps and the two maps may be absent.
struct FrontendResourceSet {
  std::vector<DecodedMenuBitmap> menu_bitmaps;
  std::optional<std::vector<std::uint8_t>> default_weapon_scheme;
  std::map<std::uint16_t, SharedBytes> samples;
  std::optional<frontend_menu::OriginalStringTable> selected_strings;
  std::optional<std::array<std::string, 2>> readout_units;
  std::optional<frontend_menu::DialogTemplates> dialog_templates;
  std::optional<DecodedMenuBitmap> credits_background;
  std::optional<StartupLabels> startup_labels;
  SharedBytes startup_labels_bytes;
  std::optional<std::vector<std::string>> random_names;
  std::optional<std::vector<std::string>> cd_titles;
  std::optional<std::array<DecodedMenuBitmap, 4>> editor_icons;
  std::optional<std::vector<DecodedMenuBitmap>> results_artwork;
  std::optional<std::vector<DecodedMenuBitmap>> multiplayer_artwork;
  std::optional<std::array<DecodedMenuBitmap, 6>> video_previews;
  std::optional<DecodedMenuBitmap> statistics_background;
  std::optional<DecodedMenuBitmap> mission_failure_background;
  std::optional<std::array<DecodedMenuBitmap, 2>> mission_button_faces;
  std::map<std::string, std::array<std::uint8_t, 3>> theme_colours;
};

[[nodiscard]] std::expected<std::vector<std::uint8_t>, base::TextError> build_menu_artwork_bundle(
    base::Bytes executable);
[[nodiscard]] std::expected<FrontendResourceSet, base::TextError> read_menu_artwork_bundle(
    base::Bytes bundle);

}  // namespace zk::menu_bundle
