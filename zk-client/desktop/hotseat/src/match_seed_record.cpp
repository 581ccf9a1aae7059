// The seed plan and the seed record file. The record goes through the settings library's
// temporary sibling, which clears the unheld leftovers of interrupted writes before it looks for a
// free slot, so a run that was killed while storing never blocks the seed for good.
#include "zk/hotseat/match_seed_record.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <vector>

#include "zk/platform/record_file.h"
#include "zk/settings_file/record_storage.h"
#include "zk/settings_file/temporary_sibling.h"
#include "zk/settings_file/user_folder.h"

namespace zk::hotseat {
namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

std::string system_text(int error_number) {
  return std::error_code(error_number, std::generic_category()).message();
}

std::expected<void, std::string> check_outside_game_data(std::span<const std::string> protected_folders,
                                                         const std::string& path) {
  if (auto checked = settings_file::resolve_user_settings_path(protected_folders, path); !checked)
    return std::unexpected(checked.error().message());
  return {};
}

std::string record_path_in(const std::string& folder) {
  return (std::filesystem::path(folder) / kSeedRecordFileName).string();
}

// The stored seed of the record file, none when there is no file.
std::expected<std::optional<std::uint32_t>, std::string> read_stored_seed(const std::string& path) {
  auto present = inspect_saved_seed(path);
  if (!present) return std::unexpected(std::move(present).error());
  if (!*present) return std::nullopt;
  const auto file = platform::open_file_without_links(path);
  if (!file) return std::unexpected(std::string(kSeedReadText) + system_text(file.error()));
  // One byte past the record tells a longer file from a whole one.
  auto bytes = settings_file::read_file_to_vec(*file, kSeedRecordBytes);
  if (!bytes) return std::unexpected(std::string(kSeedReadText) + bytes.error());
  auto seed = decode_seed_record(*bytes);
  if (!seed) return std::unexpected(std::move(seed).error());
  return *seed;
}

}  // namespace

std::array<std::uint8_t, kSeedRecordBytes> encode_seed_record(std::uint32_t next_seed) noexcept {
  std::array<std::uint8_t, kSeedRecordBytes> bytes{};
  std::copy(kSeedRecordHeader.begin(), kSeedRecordHeader.end(), bytes.begin());
  for (std::size_t i = 0; i < 4; ++i) bytes[8 + i] = static_cast<std::uint8_t>(next_seed >> (8 * i));
  return bytes;
}

std::expected<std::uint32_t, std::string> decode_seed_record(std::span<const std::uint8_t> bytes) {
  // The magic and the version are checked as one unit with the length: every other layout is
  // refused with the same sentence.
  if (bytes.size() != kSeedRecordBytes ||
      !std::equal(kSeedRecordHeader.begin(), kSeedRecordHeader.end(), bytes.begin()))
    return std::unexpected(std::string(kSeedLayoutText));
  return static_cast<std::uint32_t>(bytes[8]) | (static_cast<std::uint32_t>(bytes[9]) << 8) |
         (static_cast<std::uint32_t>(bytes[10]) << 16) | (static_cast<std::uint32_t>(bytes[11]) << 24);
}

std::int64_t system_clock_nanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::expected<std::optional<SeedPlan>, std::string> load_match_seed(
    const SeedStore& store, std::span<const std::string> protected_folders, bool explicit_seed,
    bool follow_up) {
  if (explicit_seed) return std::nullopt;
  // The clock is read and checked before anything stored is looked at: a clock set before 1970
  // refuses every unseeded match alike, whether or not a seed is already stored.
  const std::int64_t now = store.clock();
  if (now < 0) return std::unexpected(std::string(kSeedClockText));
  SeedPlan plan;
  std::optional<std::uint32_t> stored;
  if (!store.user_folder) {
    stored = store.next_match_seed;
  } else {
    if (auto checked = check_outside_game_data(protected_folders, *store.user_folder); !checked)
      return std::unexpected(std::move(checked).error());
    plan.record_path = record_path_in(*store.user_folder);
    auto read = read_stored_seed(*plan.record_path);
    if (!read) return std::unexpected(std::move(read).error());
    stored = *read;
  }
  const std::uint32_t base =
      stored ? *stored : clock_seed(static_cast<std::uint64_t>(now / kNanosecondsPerSecond));
  if (follow_up) {
    plan.match_seed = base;
    plan.next_seed = seed_step(base);
  } else {
    plan.match_seed = seed_step(base);
    plan.next_seed = seed_step(plan.match_seed);
  }
  return plan;
}

std::expected<void, std::string> store_next_match_seed(SeedStore& store,
                                                       std::span<const std::string> protected_folders,
                                                       const SeedPlan& plan) {
  if (!plan.record_path) {
    store.next_match_seed = plan.next_seed;
    return {};
  }
  const std::string& path = *plan.record_path;
  if (auto checked = check_outside_game_data(protected_folders, path); !checked)
    return std::unexpected(std::move(checked).error());
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) return std::unexpected(std::string(kSeedDirectoryAbsentText));
  struct stat info {};
  if (::lstat(folder.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
    return std::unexpected(std::string(kSeedDirectoryKindText));
  std::error_code created;
  std::filesystem::create_directories(folder, created);
  if (created) return std::unexpected(std::string(kSeedCreateDirectoryText) + created.message());
  if (auto present = inspect_saved_seed(path); !present) return std::unexpected(std::move(present).error());

  auto staged = settings_file::TemporarySibling::create(path);
  if (!staged) {
    if (staged.error().step == settings_file::ReplaceStep::NoFreeSlot)
      return std::unexpected(std::string(kSeedNoSlotText));
    return std::unexpected(std::string(kSeedStageText) + staged.error().system_text());
  }
  // A failed write or rename leaves the temporary behind only until `staged` goes, which removes it.
  const std::array<std::uint8_t, kSeedRecordBytes> bytes = encode_seed_record(plan.next_seed);
  if (auto written = staged->write_and_sync(bytes); !written)
    return std::unexpected(std::string(kSeedRetainText) + written.error().system_text());
  if (auto committed = staged->commit(path); !committed)
    return std::unexpected(std::string(kSeedRetainText) + committed.error().system_text());
  store.next_match_seed = plan.next_seed;
  return {};
}

std::expected<bool, std::string> inspect_saved_seed(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return false;
    return std::unexpected(std::string(kSeedInspectText) + system_text(errno));
  }
  // Only a plain file is read: a link could lead anywhere, and a pipe or a device could block the
  // frame that reads it.
  if (!S_ISREG(info.st_mode)) return std::unexpected(std::string(kSeedFileKindText));
  return true;
}

}  // namespace zk::hotseat
