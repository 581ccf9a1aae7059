/*
 * Merges the teams that members offer into the host's Setup, so that one pool, selection and
 * settings block describe the whole match. merge_entered_teams takes the host's selected teams
 * first, appends checked member records up to a limit, then rewrites the Setup around the new
 * pool. Pool, owners and tumbet counts grow in step, so one index means the same team in all
 * three.
 */
#include "zk/network_lobby/entered_teams.h"

#include <algorithm>
#include <array>

#include "zk/formats/team_record.h"
#include "zk/network_lobby/setup_message.h"
#include "zk/team_library/team_pool_selection.h"

namespace zk::network_entered {

namespace {

constexpr std::size_t kNameOffset = 2;
constexpr std::size_t kNameWindowEnd = 68;  // bytes 2 to 67 hold the name and its terminator
constexpr std::size_t kStartingTeamByte = 6;

}  // namespace

// The clamped team count picks the entry: 4 teams give index 2 and so 4 tumbets, while 9 teams
// count as 6 and give 3.
std::uint8_t merged_tumbet_limit(std::size_t teams) noexcept {
  constexpr std::array<std::uint8_t, 5> kLimits = {8, 6, 4, 3, 3};  // 2 (or fewer), 3, 4, 5, 6 teams
  const std::size_t clamped = std::clamp(teams, kMinMergedTeams, kMaxMergedTeams);
  return kLimits[clamped - kMinMergedTeams];
}

std::expected<void, std::string> check_offered_team(std::span<const std::uint8_t> record) {
  if (record.size() != formats::kTeamRecordBytes) return std::unexpected(std::string(kWrongTeamSizeText));
  // The size test has to come first, since the window and name[0] are read without further checks.
  // The 66-byte window needs a nonzero first byte and a zero after it.
  const auto name = record.subspan(kNameOffset, kNameWindowEnd - kNameOffset);
  if (name[0] == 0 || std::find(name.begin(), name.end(), std::uint8_t{0}) == name.end())
    return std::unexpected(std::string(kNamelessTeamText));
  return {};
}

std::expected<MergedTeams, std::string> merge_entered_teams(const network_lobby::NetworkSetup& setup,
                                                            std::span<const MemberOffer> offers,
                                                            std::size_t wanted) {
  const std::size_t limit = std::clamp(wanted, kMinMergedTeams, kMaxMergedTeams);
  std::vector<std::uint8_t> pool;
  std::vector<TeamOwner> owners;
  std::vector<std::uint8_t> tumbets;

  if (setup.team_pool) {
    auto retained = formats::retain_team_pool(base::Bytes(*setup.team_pool));
    if (!retained) return std::unexpected(std::move(retained).error().message());
    auto selected = team_library::select_pool_teams(*retained, setup.team_selection);
    if (!selected) return std::unexpected(std::move(selected.error()));
    for (std::size_t k = 0; k < selected->size(); ++k) {
      const base::Bytes record = (*selected)[k].record.bytes();
      pool.insert(pool.end(), record.begin(), record.end());
      owners.push_back(TeamOwner{TeamOwner::Kind::Host, {}});
      tumbets.push_back(k < network_lobby::kSetupTeamPositions ? setup.team_settings[k] : std::uint8_t{0});
    }
  }
  const std::size_t host_teams = owners.size();
  // Member teams copy the count of the host's first team, or get 1 when there is no such team or
  // its count is 0.
  const std::uint8_t member_tumbets = host_teams == 0 || tumbets[0] == 0 ? std::uint8_t{1} : tumbets[0];

  for (const MemberOffer& offer : offers) {
    for (const auto& record : offer.teams) {
      // The limit holds back member teams only. Records past it are not even checked, while a bad
      // record before it refuses the whole merge.
      if (owners.size() >= limit) break;
      if (auto checked = check_offered_team(record); !checked)
        return std::unexpected(std::move(checked.error()));
      pool.insert(pool.end(), record.begin(), record.end());
      owners.push_back(TeamOwner{TeamOwner::Kind::Member, offer.member});
      tumbets.push_back(member_tumbets);
    }
  }
  if (owners.size() == host_teams) return MergedTeams{setup, std::move(owners), host_teams};

  const std::size_t n = owners.size();
  MergedTeams merged{setup, std::move(owners), n};
  network_lobby::NetworkSetup& out = merged.setup;
  out.team_pool = std::move(pool);
  const std::uint8_t most = merged_tumbet_limit(n);
  for (std::size_t i = 0; i < network_lobby::kSetupTeamPositions; ++i) {
    // The pool was rebuilt in owner order, so the selection is simply 0, 1, 2 and so on.
    out.team_selection[i] = i < n ? static_cast<std::int32_t>(i) : team_library::kEmptySelectionSlot;
    // With 5 teams the limit is 3, so a count of 8 becomes 3, and a count of 0 is raised to 1.
    out.team_settings[i] = i < n ? std::max<std::uint8_t>(1, std::min(tumbets[i], most)) : std::uint8_t{0};
  }
  if (out.team_settings[kStartingTeamByte] >= n) out.team_settings[kStartingTeamByte] = 0;
  // A trial encoding whose bytes are dropped, so that a merge that cannot be encoded is refused
  // here.
  if (auto encoded = network_lobby::encode_setup_message(out); !encoded)
    return std::unexpected(std::move(encoded.error()));
  return merged;
}

}  // namespace zk::network_entered
