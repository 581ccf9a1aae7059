// The team library file codec. The frame is checked in a fixed order before anything is taken: the
// size and magic, the version, the count against the size, the checksum, the header values and the
// identities; record bytes are copied as they are (their fields are checked only when edited).
//
// Builds before the current layout wrote version 1 files of their own: the same 24-byte head, then
// the SHA-256 of the team entries at offset 24 and the entries from offset 56, with no trailing
// checksum. Such a file has the size of a first-layout file, so it is told apart by its digest and
// read as a first-layout library; the next save writes it in the current layout.
#include "zk/team_library/team_library.h"

#include <algorithm>
#include <limits>

#include "zk/base/sha256.h"

namespace zk::team_library {
namespace {

constexpr std::array<std::uint8_t, 8> kMagic = {'Z', 'K', 'T', 'E', 'A', 'M', 'S', 0};
constexpr std::size_t kFirstLayoutHeaderBytes = 24;
constexpr std::size_t kEarlyDigestOffset = 24;
constexpr std::size_t kEarlyEntriesOffset = 56;

std::uint64_t read_u64_le(base::Bytes bytes, std::size_t offset) noexcept {
  return static_cast<std::uint64_t>(base::read_u32_le(bytes, offset)) |
         (static_cast<std::uint64_t>(base::read_u32_le(bytes, offset + 4)) << 32);
}

void put_u64_le(base::ByteWriter& out, std::uint64_t value) {
  out.u32_le(static_cast<std::uint32_t>(value)).u32_le(static_cast<std::uint32_t>(value >> 32));
}

std::unexpected<std::string> refuse(std::string_view sentence) {
  return std::unexpected(std::string(sentence));
}

// The entries of an early build's version 1 file, when its digest at offset 24 covers them.
bool is_early_layout(base::Bytes bytes) {
  const base::Digest digest = base::sha256(bytes.subspan(kEarlyEntriesOffset));
  return std::ranges::equal(digest, bytes.subspan(kEarlyDigestOffset, digest.size()));
}

// Reads `count` entries from `offset`, each identity nonzero, below `next` and not seen before.
std::expected<std::vector<LibraryTeam>, std::string> read_entries(base::Bytes bytes, std::size_t offset,
                                                                  std::size_t count, LibraryTeamId next) {
  std::vector<LibraryTeam> teams;
  teams.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = offset + i * kTeamLibraryEntryBytes;
    LibraryTeam team;
    team.id = read_u64_le(bytes, at);
    if (team.id == 0 || team.id >= next || std::ranges::find(teams, team.id, &LibraryTeam::id) != teams.end())
      return refuse(kInvalidTeamIdentity);
    std::ranges::copy(bytes.subspan(at + 8, formats::kTeamRecordBytes), team.record.begin());
    teams.push_back(team);
  }
  return teams;
}

}  // namespace

std::expected<TeamLibrary, std::string> decode_team_library(base::Bytes bytes) {
  if (bytes.size() < kTeamLibraryMinimumBytes || bytes.size() > kTeamLibraryFileBytes ||
      !std::ranges::equal(bytes.first(kMagic.size()), kMagic))
    return refuse(kInvalidTeamLibrary);
  const std::uint32_t version = base::read_u32_le(bytes, 8);
  if (version != 1 && version != kTeamLibraryVersion) return refuse(kUnsupportedTeamLibraryVersion);
  const std::size_t header = version == 1 ? kFirstLayoutHeaderBytes : kTeamLibraryHeaderBytes;
  const std::uint32_t count = base::read_u32_le(bytes, 12);
  // The count is at most 100 here, so the size below cannot overflow.
  if (count > kMaxLibraryTeams ||
      bytes.size() != header + count * kTeamLibraryEntryBytes + kTeamLibraryChecksumBytes)
    return refuse(kTruncatedTeamLibrary);

  std::size_t entries_offset = header;
  if (version == 1 && is_early_layout(bytes)) {
    entries_offset = kEarlyEntriesOffset;
  } else {
    const base::Digest checksum = base::sha256(bytes.first(bytes.size() - kTeamLibraryChecksumBytes));
    if (!std::ranges::equal(checksum, bytes.last(kTeamLibraryChecksumBytes)))
      return refuse(kTeamLibraryChecksumFailed);
  }

  TeamLibrary library;
  library.next_team_id = read_u64_le(bytes, 16);
  if (library.next_team_id == 0) return refuse(kInvalidNextTeamIdentity);
  if (version == kTeamLibraryVersion) {
    library.next_competition_id = read_u64_le(bytes, 24);
    if (library.next_competition_id == 0) return refuse(kInvalidCompetitionSequence);
    std::ranges::copy(bytes.subspan(32, library.credit_digest.size()), library.credit_digest.begin());
  }
  auto teams = read_entries(bytes, entries_offset, count, library.next_team_id);
  if (!teams) return std::unexpected(std::move(teams.error()));
  library.teams = std::move(*teams);
  return library;
}

std::vector<std::uint8_t> encode_team_library(const TeamLibrary& library) {
  base::ByteWriter out(kTeamLibraryHeaderBytes + library.teams.size() * kTeamLibraryEntryBytes +
                       kTeamLibraryChecksumBytes);
  out.raw(kMagic).u32_le(kTeamLibraryVersion).u32_le(static_cast<std::uint32_t>(library.teams.size()));
  put_u64_le(out, library.next_team_id);
  put_u64_le(out, library.next_competition_id);
  out.raw(library.credit_digest);
  for (const LibraryTeam& team : library.teams) {
    put_u64_le(out, team.id);
    out.raw(team.record);
  }
  const base::Digest checksum = base::sha256(out.bytes());
  out.raw(checksum);
  return std::move(out).take();
}

std::expected<LibraryTeamId, std::string> append_library_team(TeamLibrary& library,
                                                              const TeamRecord& record) {
  if (library.teams.size() >= kMaxLibraryTeams) return refuse(kLibraryFull);
  if (library.next_team_id == std::numeric_limits<LibraryTeamId>::max()) return refuse(kIdentityExhausted);
  const LibraryTeamId id = library.next_team_id++;
  library.teams.push_back({id, record});
  return id;
}

std::vector<std::uint8_t> concatenate_team_records(const TeamLibrary& library) {
  std::vector<std::uint8_t> records;
  records.reserve(library.teams.size() * formats::kTeamRecordBytes);
  for (const LibraryTeam& team : library.teams) records.insert(records.end(), team.record.begin(), team.record.end());
  return records;
}

const LibraryTeam* find_library_team(const TeamLibrary& library, LibraryTeamId id) noexcept {
  const auto found = std::ranges::find(library.teams, id, &LibraryTeam::id);
  return found == library.teams.end() ? nullptr : &*found;
}

base::Bytes team_name_bytes(const TeamRecord& record) noexcept {
  const base::Bytes window = base::Bytes(record).subspan(formats::kTeamNameOffset, formats::kTeamNameBytes);
  const auto nul = std::ranges::find(window, std::uint8_t{0});
  return window.first(static_cast<std::size_t>(nul - window.begin()));
}

std::int32_t team_controller(const TeamRecord& record) noexcept {
  return base::read_i32_le(record, kTeamControllerOffset);
}

std::int32_t team_statistic(const TeamRecord& record, std::size_t offset) noexcept {
  return base::read_i32_le(record, offset);
}

}  // namespace zk::team_library
