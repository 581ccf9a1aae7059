// The strike statuses over the applied setup and the profile save's checks.

#include "zk/strike_setup/strike_availability.h"

#include <fmt/format.h>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/base/utf8.h"
#include "zk/weapons/strike_dispatch.h"

namespace zk::strike_setup {

// Matches the setup's landscape path to the previewed one by key: terrain_key is compared with the
// normalised key, not with the raw path. A path that does not normalise counts as not previewed.
bool landscape_previewed(std::string_view landscape_path, const std::optional<PreviewedLandscape>& preview) {
  if (!preview || !preview->tumbet_sprite || !preview->terrain_key) return false;
  const auto normalised = assets::normalize_asset_path(landscape_path);
  if (!normalised) return false;
  return normalised->key == *preview->terrain_key;
}

// The order of the checks picks the reason shown: missing weapon words hide a roof problem, and a
// roof problem hides missing stock.
std::string_view strike_status(const StrikeInputs& inputs, std::uint8_t slot) {
  if (inputs.words == nullptr) return kStrikeUnsupported;
  const auto dispatch = weapons::configure_strike_dispatch(*inputs.words, slot);
  if (!dispatch) return kStrikeUnsupported;
  if (inputs.roof && dispatch->descriptor4c == 0) return kStrikeNotOnLandscape;
  if (inputs.stock == nullptr || inputs.teams.empty()) return kStrikeStockNotPrepared;
  // One selected team with stock for the slot is enough. A team or slot outside the table is
  // skipped, so it counts as no stock.
  for (const std::uint8_t team : inputs.teams) {
    if (team < inputs.stock->size() && slot < (*inputs.stock)[team].size() &&
        (*inputs.stock)[team][slot] != 0)
      return kStrikeAvailable;
  }
  return kStrikeNoStock;
}

std::vector<std::string> strike_lines(const StrikeInputs& inputs) {
  std::vector<std::string> lines;
  lines.reserve(kStrikeRows);
  for (const StrikeRow& row : kStrikeRowsTable)
    lines.push_back(fmt::format("{}: {}", row.name, strike_status(inputs, row.slot)));
  return lines;
}

std::vector<std::uint8_t> selected_team_numbers(std::span<const std::int32_t> slots) {
  std::vector<std::uint8_t> teams;
  for (const std::int32_t slot : slots) {
    // An empty slot of -1 is dropped, so {2, 0, -1, -1, -1, -1} gives {2, 0} in the same order.
    if (slot >= 0 && slot <= 5) teams.push_back(static_cast<std::uint8_t>(slot));
  }
  return teams;
}

std::uint64_t applied_content_bytes(const ProfileSaveFacts& facts) {
  std::uint64_t total = facts.option_scheme_bytes.value_or(0) + facts.team_pool_bytes.value_or(0);
  if (facts.weapon_scheme_applied) total += kWeaponImageBytes;
  if (facts.game_setup_applied) total += kGameBlockBytes;
  return total;
}

std::expected<void, std::string> check_profile_save(const ProfileSaveFacts& facts) {
  if (facts.storage_refusal) return std::unexpected(*facts.storage_refusal);
  if (!facts.game_data_folder) return std::unexpected(std::string(kChooseFolderBeforeProfile));
  // Content of exactly the limit passes and one byte more is refused. The folder's presence is
  // checked before this because the UTF-8 test below dereferences it.
  if (applied_content_bytes(facts) > kProfileContentLimit)
    return std::unexpected(std::string(kProfileTooLarge));
  if (!base::is_utf8(*facts.game_data_folder)) return std::unexpected(std::string(kFolderNotUtf8));
  return {};
}

}  // namespace zk::strike_setup
