// The ready-made local matches of the setup page. `MatchPreset` 0 is the ordinary defaults (the
// earlier front end's own option scheme and the supplied weapon file as it is), 1 the preview preset
// (a short, calm match in which only the bazooka and the grenade are stocked). The builders return
// the scheme images; the texts say what each preset holds.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "zk/formats/option_scheme.h"
#include "zk/formats/weapon_scheme.h"

namespace zk::quick_start {

enum class MatchPreset : std::uint8_t { kOrdinary = 0, kPreview = 1 };

// The supplied weapon file a preset starts from, relative to the game-data folder.
inline constexpr std::string_view kDefaultWeaponsFile = "Weapons/Tumbets.wep";
inline constexpr std::uint32_t kPreviewStartingHealth = 100;
// The preview preset stocks these rows (weapons 1 and 5) with this many and no delay.
inline constexpr std::size_t kBazookaRow = 0;
inline constexpr std::size_t kGrenadeRow = 2;
inline constexpr std::int32_t kPreviewStock = 10;

inline constexpr std::string_view kChooseFolderFirst =
    "Choose your game-data folder in Settings; the default match will then be prepared automatically.";

[[nodiscard]] std::expected<formats::OptionScheme, std::string> default_match_option_scheme(
    MatchPreset preset);
// The loaded file must be a weapon scheme; the preview preset changes only the stock and delay words.
[[nodiscard]] std::expected<formats::WeaponImage, std::string> default_match_weapon_scheme(
    MatchPreset preset, std::span<const std::uint8_t> loaded);

[[nodiscard]] std::string_view options_description(MatchPreset preset) noexcept;
[[nodiscard]] std::string_view weapons_description(MatchPreset preset) noexcept;
[[nodiscard]] std::string_view ready_message(MatchPreset preset) noexcept;
// "Default weapons could not be loaded. {}" with the desktop's status line.
[[nodiscard]] std::string weapons_not_loaded(std::string_view status);

}  // namespace zk::quick_start
