// The scratch team library, the team record encoding and the teams built in it.
#include "zk/shell/starter_teams.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "zk/base/bytes.h"
#include "zk/base/windows_1252.h"

namespace zk::shell {
namespace {

constexpr std::size_t kStTeamsBuilt = 2;
constexpr std::uint16_t kStFirstTeamName = 178;
constexpr std::uint16_t kStSecondTeamName = 183;
// The table names the first four tumbets of each team; the others are always numbered.
constexpr std::size_t kStNamedMembers = 4;

std::expected<std::vector<std::uint8_t>, std::string> legacy_text(std::string_view text, std::size_t limit,
                                                                  std::string_view too_long) {
  auto bytes = base::encode_windows_1252(text);
  if (!bytes) return std::unexpected(std::string(kTeamTextCharacters));
  if (bytes->size() > limit) return std::unexpected(std::string(too_long));
  return *std::move(bytes);
}

// Copies `text` into its window; the window is longer than any accepted text, so a terminator
// always follows.
void put_window(TeamRecordBytes& record, std::size_t offset, const std::vector<std::uint8_t>& text) {
  std::copy(text.begin(), text.end(), record.begin() + static_cast<std::ptrdiff_t>(offset));
}

class MemoryTeamLibrary final : public ScratchTeamLibrary {
 public:
  std::expected<std::uint64_t, std::string> upsert_team(const TeamFields& team) override {
    const std::uint64_t id = next_id_++;
    teams_[id] = team;
    return id;
  }
  bool contains(std::uint64_t id) const override { return teams_.contains(id); }
  std::expected<void, std::string> validate_team_fields(std::uint64_t id, const TeamFields& fields) override {
    const auto found = teams_.find(id);
    if (found == teams_.end()) return std::unexpected(std::string(kChooseTeamFirst));
    if (found->second.computer != fields.computer) return std::unexpected(std::string(kTeamKindChanged));
    if (auto checked = check_team_fields(fields); !checked) return checked;
    found->second = fields;
    return {};
  }
  std::optional<TeamRecordBytes> team_record(std::uint64_t id) const override {
    const auto found = teams_.find(id);
    if (found == teams_.end()) return std::nullopt;
    auto record = encode_team_record(found->second);
    if (!record) return std::nullopt;
    return *record;
  }

 private:
  std::map<std::uint64_t, TeamFields> teams_;
  std::uint64_t next_id_ = 1;
};

// Adds a new team, looks it up, stores its fields through the check and takes its record.
std::expected<TeamRecordBytes, std::string> build_team(ScratchTeamLibrary& library,
                                                       const TeamFields& fields) {
  TeamFields blank;
  blank.computer = fields.computer;
  auto id = library.upsert_team(blank);
  if (!id) return std::unexpected(std::move(id).error());
  if (!library.contains(*id)) return std::unexpected(std::string(kChooseTeamFirst));
  if (auto stored = library.validate_team_fields(*id, fields); !stored)
    return std::unexpected(stored.error());
  auto record = library.team_record(*id);
  if (!record) return std::unexpected(std::string(kChooseTeamFirst));
  return *record;
}

std::expected<std::vector<std::uint8_t>, std::string> build_teams(ScratchTeamLibrary& library,
                                                                  const std::array<TeamFields, 2>& teams) {
  std::vector<std::uint8_t> records;
  records.reserve(kStTeamsBuilt * formats::kTeamRecordBytes);
  for (const TeamFields& team : teams) {
    auto record = build_team(library, team);
    if (!record) return std::unexpected(std::move(record).error());
    records.insert(records.end(), record->begin(), record->end());
  }
  return records;
}

}  // namespace

std::unique_ptr<ScratchTeamLibrary> scratch_team_library() {
  return std::make_unique<MemoryTeamLibrary>();
}

std::expected<void, std::string> check_team_fields(const TeamFields& fields) {
  auto record = encode_team_record(fields);
  if (!record) return std::unexpected(std::move(record).error());
  return {};
}

std::expected<TeamRecordBytes, std::string> encode_team_record(const TeamFields& fields) {
  auto name = legacy_text(fields.name, kMaxTeamNameBytes, kTeamNameLength);
  if (!name) return std::unexpected(std::move(name).error());
  if (name->empty()) return std::unexpected(std::string(kTeamNameLength));
  auto bank = legacy_text(fields.speech_bank, kMaxSpeechBankBytes, kSpeechBankLength);
  if (!bank) return std::unexpected(std::move(bank).error());
  if (fields.computer && fields.difficulty > kMaxComputerDifficulty)
    return std::unexpected(std::string(kDifficultyRange));
  TeamRecordBytes record{};
  put_window(record, formats::kTeamNameOffset, *name);
  put_window(record, formats::kTeamSpeechBankOffset, *bank);
  for (std::size_t slot = 0; slot < fields.members.size(); ++slot) {
    auto member = legacy_text(fields.members[slot], kMaxMemberNameBytes, kMemberNameLength);
    if (!member) return std::unexpected(std::move(member).error());
    put_window(record, formats::kTeamTumbetOffset + slot * formats::kTeamTumbetBytes, *member);
  }
  // The control byte holds a computer team's difficulty; the match reads its negation, a negative
  // byte, as a computer team of that skill, and 0 as a human team.
  const std::uint8_t control = fields.computer ? fields.difficulty : 0;
  base::put_u32_le(base::MutableBytes(record.data(), record.size()), formats::kTeamControlOffset, control);
  return record;
}

std::expected<std::vector<std::uint8_t>, std::string> build_demonstration_teams(
    ScratchTeamLibrary& library, const FrontendStringLookup& strings) {
  const auto text = [&strings](std::uint16_t id, std::string fallback) {
    std::optional<std::string> found = strings ? strings(id) : std::nullopt;
    return found ? *std::move(found) : std::move(fallback);
  };
  std::array<TeamFields, 2> teams;
  for (std::size_t t = 0; t < teams.size(); ++t) {
    const std::uint16_t first = t == 0 ? kStFirstTeamName : kStSecondTeamName;
    TeamFields& team = teams[t];
    team.name = text(first, fmt::format("Demo CPU {}", t + 1));
    for (std::size_t n = 0; n < team.members.size(); ++n) {
      std::string numbered = fmt::format("Tumbet {}", n + 1);
      team.members[n] = n < kStNamedMembers
                            ? text(static_cast<std::uint16_t>(first + 1 + n), std::move(numbered))
                            : std::move(numbered);
    }
    team.speech_bank = std::string(kDefaultSpeechBank);
    team.computer = true;
    team.difficulty = kMaxComputerDifficulty;
  }
  return build_teams(library, teams);
}

std::expected<std::vector<std::uint8_t>, std::string> build_starter_teams(ScratchTeamLibrary& library) {
  std::array<TeamFields, 2> teams;
  for (std::size_t t = 0; t < teams.size(); ++t) {
    teams[t].name = fmt::format("Player {}", t + 1);
    for (std::size_t n = 0; n < teams[t].members.size(); ++n)
      teams[t].members[n] = fmt::format("Tumbet {}", n + 1);
    teams[t].speech_bank = std::string(kDefaultSpeechBank);
  }
  return build_teams(library, teams);
}

}  // namespace zk::shell
