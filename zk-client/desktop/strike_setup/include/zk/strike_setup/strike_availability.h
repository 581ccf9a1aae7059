// Whether each of the eight strikes from the air can be used with the applied setup on the
// previewed landscape, and why not; and the checks a setup profile save makes before its job starts.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/formats/option_scheme.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::strike_setup {

inline constexpr std::size_t kStrikeRows = 8;

struct StrikeRow {
  std::uint8_t slot = 0;
  std::string_view name;
};

// The strikes in the order the section lists them: their GAME weapon slots and short names.
inline constexpr std::array<StrikeRow, kStrikeRows> kStrikeRowsTable{{{21, "Air Strike"},
                                                                      {22, "Homing Strike"},
                                                                      {23, "Napalm Strike"},
                                                                      {24, "Mail Strike"},
                                                                      {36, "MB Bomb"},
                                                                      {39, "Sheep Strike"},
                                                                      {40, "Carpet Bomb"},
                                                                      {44, "Donkey"}}};

inline constexpr std::string_view kStrikeUnsupported = "unsupported selected settings";
inline constexpr std::string_view kStrikeNotOnLandscape = "unavailable on this landscape";
inline constexpr std::string_view kStrikeStockNotPrepared = "stock not prepared";
inline constexpr std::string_view kStrikeAvailable = "available";
inline constexpr std::string_view kStrikeNoStock = "no stock";

inline constexpr std::string_view kLoadPreviewFirst =
    "Strike availability: load the selected terrain preview to check this landscape.";
inline constexpr std::string_view kImportWeaponsFirst =
    "Strike availability: import a weapon scheme to check available strikes.";

// What the loaded scene preview says of its landscape.
struct PreviewedLandscape {
  // The preview was made with a resolved tumbet sprite.
  bool tumbet_sprite = false;
  // The lookup key of the terrain path the preview was made from, when its source is known.
  std::optional<std::string> terrain_key{};
  bool roof = false;
};

// The landscape chosen in the setup is the one the loaded preview shows: the preview holds its
// tumbet sprite and was made from the same normalised path (compared by lookup key). A path that
// fails normalisation is no landscape.
[[nodiscard]] bool landscape_previewed(std::string_view landscape_path,
                                       const std::optional<PreviewedLandscape>& preview);

struct StrikeInputs {
  // The projected words of the applied weapon scheme.
  const weapons::GameWords* words = nullptr;
  bool roof = false;
  // The starting stock of the resolved rules; none when it is not prepared.
  const std::array<formats::WeaponInventory, formats::kSetupTeams>* stock = nullptr;
  // The team numbers 0 to 5 the setup's selection slots hold, in slot order.
  std::vector<std::uint8_t> teams{};
};

// The status word of one strike, decided in the order: dispatch, landscape, stock prepared, stock.
[[nodiscard]] std::string_view strike_status(const StrikeInputs& inputs, std::uint8_t slot);

// The eight lines "{name}: {status}".
[[nodiscard]] std::vector<std::string> strike_lines(const StrikeInputs& inputs);

// The selection slots' team numbers: the slots holding 0 to 5, in slot order.
[[nodiscard]] std::vector<std::uint8_t> selected_team_numbers(std::span<const std::int32_t> slots);

inline constexpr std::uint64_t kProfileContentLimit = 1'048'576;
inline constexpr std::uint64_t kWeaponImageBytes = 5'344;
inline constexpr std::uint64_t kGameBlockBytes = 3'284;
inline constexpr std::string_view kChooseFolderBeforeProfile =
    "Choose a data folder before saving a setup profile.";
inline constexpr std::string_view kProfileTooLarge = "Applied content exceeds the one-MiB profile limit.";
inline constexpr std::string_view kFolderNotUtf8 = "Data folder is not a supported UTF-8 path.";

struct ProfileSaveFacts {
  // The profile file's refusal, when there is no user storage.
  std::optional<std::string> storage_refusal{};
  std::optional<std::string> game_data_folder{};
  std::optional<std::uint64_t> option_scheme_bytes{};
  std::optional<std::uint64_t> team_pool_bytes{};
  bool weapon_scheme_applied = false;
  bool game_setup_applied = false;
};

// The applied content a profile holds: the option scheme and team pool bytes, the weapon scheme
// image and the GAME block.
[[nodiscard]] std::uint64_t applied_content_bytes(const ProfileSaveFacts& facts);

// The checks before a save, in order; the first refusal's sentence.
[[nodiscard]] std::expected<void, std::string> check_profile_save(const ProfileSaveFacts& facts);

}  // namespace zk::strike_setup
