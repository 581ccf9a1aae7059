// Random team and tumbet names drawn from the list that the front-end resource import supplied, and
// two small checks that the results and video resources share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zk::terrain {
struct FrontendRandom;
}  // namespace zk::terrain

namespace zk::random_names {

inline constexpr std::size_t kTeamMemberSlots = 8;
inline constexpr std::string_view kRandomNamesMissing =
    "Original random names are missing. Reimport frontend resources in Settings; your names are retained.";

// The names of the team being edited, as the team pages hold them.
struct TeamNamesRecord {
  std::string team_name;
  std::array<std::optional<std::string>, kTeamMemberSlots> member_names{};
  friend bool operator==(const TeamNamesRecord&, const TeamNamesRecord&) = default;
};

// `names` is the desktop's imported list (absent until the import supplied it; each name 1 to 16
// bytes of legacy text) and `random` the desktop's shared UI random stream. With `one_member`, one draw names
// `member_slot` (0 to 7); otherwise nine draws name the team and then slots 0 to 7. On success the record is
// replaced by its updated copy and the stream advanced; on failure neither changes. A slot outside 0 to 7 is
// a caller's broken invariant.
[[nodiscard]] std::expected<void, std::string> original_random_names(
    const std::optional<std::vector<std::string>>& names, terrain::FrontendRandom& random,
    TeamNamesRecord& record, bool one_member, std::size_t member_slot);

// The index a drawn number v picks in a list of n names: v itself below n, else v modulo n.
[[nodiscard]] std::size_t random_name_index(std::uint32_t drawn, std::size_t count) noexcept;

// True when any listed slot (0 to 4) of the five-slot results bitmap table is empty; stops at the
// first one.
template <typename Slot>
[[nodiscard]] bool any_missing_results_bitmap(std::span<const std::size_t> slots,
                                              const std::array<std::optional<Slot>, 5>& table) {
  for (const std::size_t slot : slots) {
    if (slot >= table.size() || !table[slot].has_value()) return true;
  }
  return false;
}

// "Original video preview {id}: {detail}".
[[nodiscard]] std::string format_video_preview_error(std::uint16_t bitmap_id, std::string detail);

}  // namespace zk::random_names
