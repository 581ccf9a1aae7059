// The preset schemes and their texts.
#include "zk/quick_start/match_presets.h"

#include "zk/configuration/configuration_setup.h"

namespace zk::quick_start {
namespace {

// Builds the option and weapon images of the two presets and supplies their texts, without
// touching any setup state. The ordinary preset passes the defaults and the loaded file through,
// while the preview preset makes its own options and rewrites two words in the weapon rows.
constexpr std::size_t kQsStockWord = 0;
constexpr std::size_t kQsDelayWord = 1;

}  // namespace

// The ordinary branch cannot fail; an error can come only from building the preview scheme with
// its starting health of 100.
std::expected<formats::OptionScheme, std::string> default_match_option_scheme(MatchPreset preset) {
  if (preset == MatchPreset::kOrdinary) return formats::default_option_scheme();
  return configuration::quick_start_option_scheme(kPreviewStartingHealth);
}

std::expected<formats::WeaponImage, std::string> default_match_weapon_scheme(
    MatchPreset preset, std::span<const std::uint8_t> loaded) {
  // Parsing comes before the preset is looked at, so a malformed file is refused for the ordinary
  // preset too, although that one changes nothing in it.
  const auto scheme = formats::copy_weapon_scheme(base::Bytes(loaded.data(), loaded.size()));
  if (!scheme) return std::unexpected(scheme.error().message());
  // The edits below work on a separate image, and the caller's bytes stay as loaded.
  formats::WeaponImage image = scheme->image();
  if (preset == MatchPreset::kOrdinary) return image;
  for (std::size_t row = 0; row < formats::kWeaponRowCount; ++row) {
    const bool stocked = row == kBazookaRow || row == kGrenadeRow;
    // Every row's stock is written, but a delay only in the two stocked rows. From a file with
    // stock 5 and delay 2 throughout, rows 0 and 2 become 10 and 0, and the others become 0 and 2.
    formats::set_weapon_word(image, row, kQsStockWord, stocked ? kPreviewStock : 0);
    if (stocked) formats::set_weapon_word(image, row, kQsDelayWord, 0);
  }
  return image;
}

std::string_view options_description(MatchPreset preset) noexcept {
  return preset == MatchPreset::kOrdinary
             ? "Recovered frontend defaults: complete rules, including wind, hazards, manual selection and "
               "between-turn pause."
             : "Preview preset: 100 health, 60-second turns, calm wind, no starting hazards.";
}

std::string_view weapons_description(MatchPreset preset) noexcept {
  return preset == MatchPreset::kOrdinary
             ? "Supplied Tumbets weapon scheme: all stocks, delays and weapon settings retained."
             : "Preview weapons: unlimited bazooka and grenade, ready immediately.";
}

std::string_view ready_message(MatchPreset preset) noexcept {
  return preset == MatchPreset::kOrdinary
             ? "Ordinary hotseat setup ready. Start validates the complete selected schemes; a diagnostic "
               "retains them unchanged."
             : "Preview preset ready: two human teams, bazooka and grenade.";
}

std::string weapons_not_loaded(std::string_view status) {
  return std::string("Default weapons could not be loaded. ") + std::string(status);
}

}  // namespace zk::quick_start
