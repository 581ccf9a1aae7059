// The match seed record: the "next match seed" kept in the 12-byte file "logic-seed-v1.bin" of the
// user data folder (or in memory when the run has no user data folder), and the seed plan made
// from it. A match started without a typed seed takes its seed from a plan; the plan's next seed is
// stored only once the match has really been prepared, so a failed or cancelled preparation never
// uses up a seed. With nothing stored yet the plan starts from the wall clock.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zk::hotseat {

inline constexpr std::string_view kSeedRecordFileName = "logic-seed-v1.bin";
inline constexpr std::size_t kSeedRecordBytes = 12;
// The magic "ZKSEED" and version 1, checked as one unit.
inline constexpr std::array<std::uint8_t, 8> kSeedRecordHeader{'Z', 'K', 'S', 'E', 'E', 'D', 0x01, 0x00};

inline constexpr std::string_view kSeedClockText = "The system clock cannot resolve a new match seed.";
inline constexpr std::string_view kSeedReadText = "Could not read the saved match seed: ";
inline constexpr std::string_view kSeedLayoutText = "The saved match seed has an invalid version or length.";
inline constexpr std::string_view kSeedDirectoryAbsentText = "The match seed directory is absent.";
inline constexpr std::string_view kSeedDirectoryKindText =
    "The match seed directory must be a regular user directory.";
inline constexpr std::string_view kSeedCreateDirectoryText = "Could not create the match seed directory: ";
inline constexpr std::string_view kSeedStageText = "Could not stage the match seed: ";
inline constexpr std::string_view kSeedNoSlotText = "The match seed has no free temporary storage slot.";
inline constexpr std::string_view kSeedRetainText = "Could not retain the next match seed: ";
inline constexpr std::string_view kSeedInspectText = "Could not inspect the saved match seed: ";
inline constexpr std::string_view kSeedFileKindText = "The saved match seed must be a regular user file.";

// The generator of the seed record: x × 15551 + 1013904223 modulo 2^32.
inline constexpr std::uint32_t kSeedMultiplier = 15551;
inline constexpr std::uint32_t kSeedIncrement = 1013904223;
[[nodiscard]] constexpr std::uint32_t seed_step(std::uint32_t x) noexcept {
  return x * kSeedMultiplier + kSeedIncrement;
}

// The seed of a match and the one to store once it is prepared, with the record they go to (none:
// the in-memory value).
struct SeedPlan {
  std::optional<std::string> record_path;
  std::uint32_t match_seed = 0;
  std::uint32_t next_seed = 0;
  friend bool operator==(const SeedPlan&, const SeedPlan&) = default;
};

// Nanoseconds since 1970-01-01 00:00:00 UTC; negative before it.
using SeedClock = std::function<std::int64_t()>;

// The system clock, as the seed plan reads it.
[[nodiscard]] std::int64_t system_clock_nanoseconds();

// Where the seed lives and what it must stay out of.
struct SeedStore {
  // The user data folder; none: the seed lives in `next_match_seed` for the run only.
  std::optional<std::string> user_folder;
  // The stored seed without a user data folder, and the last value written to the file.
  std::optional<std::uint32_t> next_match_seed;
  SeedClock clock = system_clock_nanoseconds;
};

// The seed a clock reading at `unix_seconds` starts from, before the plan steps it.
[[nodiscard]] constexpr std::uint32_t clock_seed(std::uint64_t unix_seconds) noexcept {
  const std::uint32_t x = static_cast<std::uint32_t>(unix_seconds) * 214013u + 2531011u;
  return ((x >> 16) & 0x7FFFu) * kSeedMultiplier + kSeedIncrement;
}

// The record's bytes for a next seed.
[[nodiscard]] std::array<std::uint8_t, kSeedRecordBytes> encode_seed_record(std::uint32_t next_seed) noexcept;
// The next seed of a record read whole (at most one byte past the record), or the layout's refusal.
[[nodiscard]] std::expected<std::uint32_t, std::string> decode_seed_record(
    std::span<const std::uint8_t> bytes);

// No plan for a typed seed (nothing is read then). Otherwise the clock is read and checked first,
// so a clock before 1970 refuses the plan even when a seed is stored; then the stored seed, or the
// clock's seed when nothing is stored, stepped once for a follow-up round and twice for a new match (its
// match seed one step, its next seed two). `protected_folders` are the canonical game-data folders the user
// folder must stay out of.
[[nodiscard]] std::expected<std::optional<SeedPlan>, std::string> load_match_seed(
    const SeedStore& store, std::span<const std::string> protected_folders, bool explicit_seed,
    bool follow_up);

// Stores the plan's next seed where the plan says, through a temporary sibling of the record that
// replaces it only when complete; the in-memory value follows a successful write.
[[nodiscard]] std::expected<void, std::string> store_next_match_seed(
    SeedStore& store, std::span<const std::string> protected_folders, const SeedPlan& plan);

// True for a plain record file, false when none exists; a folder, a link or any other kind of entry
// is refused.
[[nodiscard]] std::expected<bool, std::string> inspect_saved_seed(const std::string& path);

}  // namespace zk::hotseat
