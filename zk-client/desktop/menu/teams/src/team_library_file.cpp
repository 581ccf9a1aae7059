// The team library file and its save job. The file is checked whole before anything of it is
// used: its size against the count, the magic, the version, the digest of the entries and the ids.
// The save writes through the record writer, so a failed or killed save leaves the old file.
#include "zk/menu_teams/team_library_file.h"

#include <fmt/format.h>
#include <algorithm>
#include <set>

#include "zk/base/sha256.h"
#include "zk/data_source/data_job.h"
#include "zk/settings_file/record_storage.h"

namespace zk::menu_teams {
namespace {

constexpr std::string_view kMagic{"ZKTEAMS\0", 8};
constexpr std::uint32_t kVersion = 1;
constexpr settings_file::RecordKind kTeamLibraryRecord{kTeamLibraryFileName, "ZKTEAMS", "Team", "library",
                                                       kTeamLibraryFileBytes};

void put_u64(std::vector<std::uint8_t>& out, std::uint64_t value) {
  for (int shift = 0; shift < 64; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::uint64_t read_u64(base::Bytes bytes, std::size_t offset) {
  return static_cast<std::uint64_t>(base::read_u32_le(bytes, offset)) |
         (static_cast<std::uint64_t>(base::read_u32_le(bytes, offset + 4)) << 32);
}

}  // namespace

std::vector<std::uint8_t> encode_team_library(const std::vector<TeamEntry>& entries,
                                              std::uint64_t next_team_id) {
  std::vector<std::uint8_t> body;
  body.reserve(entries.size() * kTeamLibraryEntryBytes);
  for (const TeamEntry& entry : entries) {
    put_u64(body, entry.team_id);
    body.insert(body.end(), entry.record.begin(), entry.record.end());
  }
  std::vector<std::uint8_t> out(kMagic.begin(), kMagic.end());
  for (const std::uint32_t word : {kVersion, static_cast<std::uint32_t>(entries.size())})
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(word >> shift));
  put_u64(out, next_team_id);
  const base::Digest digest = base::sha256(body);
  out.insert(out.end(), digest.begin(), digest.end());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::expected<TeamLibrary, std::string> decode_team_library(base::Bytes bytes) {
  const auto refuse = [] { return std::unexpected(std::string(kDamagedTeamLibrary)); };
  if (bytes.size() < kTeamLibraryHeaderBytes || bytes.size() > kTeamLibraryFileBytes) return refuse();
  if (!std::ranges::equal(bytes.first(kMagic.size()), kMagic, {}, {},
                          [](char c) { return static_cast<std::uint8_t>(c); }))
    return refuse();
  if (base::read_u32_le(bytes, 8) != kVersion) return refuse();
  const std::uint32_t count = base::read_u32_le(bytes, 12);
  if (count > kMaxLibraryTeams || bytes.size() != kTeamLibraryHeaderBytes + count * kTeamLibraryEntryBytes)
    return refuse();
  const std::uint64_t next = read_u64(bytes, 16);
  const base::Bytes body = bytes.subspan(kTeamLibraryHeaderBytes);
  const base::Digest digest = base::sha256(body);
  if (!std::ranges::equal(digest, bytes.subspan(24, 32))) return refuse();
  std::vector<TeamEntry> entries;
  std::set<std::uint64_t> ids;
  for (std::size_t i = 0; i < count; ++i) {
    TeamEntry entry;
    entry.team_id = read_u64(body, i * kTeamLibraryEntryBytes);
    std::copy_n(body.begin() + static_cast<std::ptrdiff_t>(i * kTeamLibraryEntryBytes + 8),
                formats::kTeamRecordBytes, entry.record.begin());
    if (entry.team_id == 0 || entry.team_id >= next || !ids.insert(entry.team_id).second) return refuse();
    entries.push_back(entry);
  }
  TeamLibrary library = loaded_team_library(std::move(entries));
  library.next_team_id = next;
  library.saved_next_team_id = next;
  return library;
}

std::expected<TeamLibrary, std::string> load_team_library_file(std::string_view folder) {
  auto storage = settings_file::open_record_storage(folder, kTeamLibraryRecord);
  if (!storage) return std::unexpected(storage.error().message());
  auto bytes = settings_file::read_record_file(*storage);
  if (!bytes) return std::unexpected(bytes.error().message());
  if (!bytes->has_value()) return TeamLibrary{};
  return decode_team_library(**bytes);
}

std::expected<TeamLibrary, std::string> save_team_library_file(std::string_view folder,
                                                               const TeamLibrary& library) {
  auto storage = settings_file::open_record_storage(folder, kTeamLibraryRecord);
  if (!storage) return std::unexpected(storage.error().message());
  const std::vector<std::uint8_t> bytes = encode_team_library(library.entries, library.next_team_id);
  if (auto written = settings_file::write_settings_atomically(*storage, bytes); !written)
    return std::unexpected(written.error().message());
  TeamLibrary saved = library;
  keep_team_library(saved);
  return saved;
}

std::expected<void, std::string> start_team_library_save(data_source::DataJobSlot& slot, std::string folder,
                                                         const TeamLibrary& library) {
  return data_source::data_inspection_job_start(
      slot, [folder = std::move(folder), library](const data_source::DataJobContext& context) {
        auto outcome = std::make_shared<TeamLibrarySaveOutcome>();
        if (context.cancelled()) {
          outcome->result = std::unexpected(std::string("Team library save cancelled."));
        } else {
          outcome->result = save_team_library_file(folder, library);
          // Once the file is replaced the desktop must hear of it, even when asked to cancel.
          if (outcome->result) context.mark_committed();
        }
        return data_source::DataJobMessage{data_source::UserContentSaved{std::move(outcome)}};
      });
}

std::expected<void, std::string> start_team_library_load(data_source::DataJobSlot& slot, std::string folder) {
  return data_source::data_inspection_job_start(
      slot, [folder = std::move(folder)](const data_source::DataJobContext& context) {
        auto outcome = std::make_shared<TeamLibraryLoadOutcome>();
        outcome->result = context.cancelled() ? std::expected<TeamLibrary, std::string>(std::unexpected(
                                                    std::string("Team library load cancelled.")))
                                              : load_team_library_file(folder);
        return data_source::DataJobMessage{data_source::UserContentLoaded{std::move(outcome)}};
      });
}

std::optional<std::expected<TeamLibrary, std::string>> team_library_load_result(
    const data_source::DataJobMessage& message) {
  if (const auto* failed = std::get_if<data_source::Failed>(&message))
    return std::expected<TeamLibrary, std::string>(std::unexpected(failed->text));
  const auto* loaded = std::get_if<data_source::UserContentLoaded>(&message);
  if (loaded == nullptr || !loaded->outcome) return std::nullopt;
  return static_cast<const TeamLibraryLoadOutcome*>(loaded->outcome.get())->result;
}

std::optional<std::expected<TeamLibrary, std::string>> team_library_save_result(
    const data_source::DataJobMessage& message) {
  if (const auto* failed = std::get_if<data_source::Failed>(&message))
    return std::expected<TeamLibrary, std::string>(std::unexpected(failed->text));
  const auto* saved = std::get_if<data_source::UserContentSaved>(&message);
  if (saved == nullptr || !saved->outcome) return std::nullopt;
  return static_cast<const TeamLibrarySaveOutcome*>(saved->outcome.get())->result;
}

}  // namespace zk::menu_teams
