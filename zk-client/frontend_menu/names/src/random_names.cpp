// The draws take the desktop's cosmetic stream, never a simulation generator, and work on copies so
// that a refusal leaves the caller's record and the stream as they were.
#include "zk/random_names/random_names.h"

#include <fmt/format.h>

#include "zk/base/byte_text.h"
#include "zk/base/crash.h"
#include "zk/base/windows_1252.h"
#include "zk/terrain/terrain_code.h"

namespace zk::random_names {
namespace {

// Each name costs one step of the stream: the drawn number becomes a list index, and the stored
// bytes are escaped into text. The request checks the slot and the list first, which gives this
// helper the non-empty list it needs. It then draws on copies and assigns both back together at
// the end.
std::string draw_name(const std::vector<std::string>& names, terrain::FrontendRandom& random) {
  const std::string& picked = names[random_name_index(random.next(), names.size())];
  return base::escape_legacy_text(base::text_bytes(picked));
}

}  // namespace

std::size_t random_name_index(std::uint32_t drawn, std::size_t count) noexcept {
  // The count must not be 0, or the remainder would divide by zero. A draw of 38 from 3 names
  // gives 2.
  return drawn < count ? drawn : drawn % count;
}

std::expected<void, std::string> original_random_names(const std::optional<std::vector<std::string>>& names,
                                                       terrain::FrontendRandom& random,
                                                       TeamNamesRecord& record, bool one_member,
                                                       std::size_t member_slot) {
  if (one_member) {
    // This comes before the list test, so a bad slot stops the program even when no list was
    // imported. Without `one_member` the slot is ignored.
    ZK_CHECK(member_slot < kTeamMemberSlots, "the team pages name a member slot from 0 to 7");
  }
  if (!names || names->empty()) return std::unexpected(std::string(kRandomNamesMissing));
  TeamNamesRecord updated = record;
  terrain::FrontendRandom advanced = random;
  if (one_member) {
    updated.member_names[member_slot] = draw_name(*names, advanced);
  } else {
    updated.team_name = draw_name(*names, advanced);
    // The team's draw comes before these; another order would give different names for the same
    // stream state.
    for (auto& member : updated.member_names) member = draw_name(*names, advanced);
  }
  random = advanced;
  record = std::move(updated);
  return {};
}

std::string format_video_preview_error(std::uint16_t bitmap_id, std::string detail) {
  return fmt::format("Original video preview {}: {}", bitmap_id, std::move(detail));
}

}  // namespace zk::random_names
