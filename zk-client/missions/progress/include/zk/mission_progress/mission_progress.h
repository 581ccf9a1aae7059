// The mission progress record and its file "missions-v1.zkprogress": which of the 45 original
// missions are completed, the mission the last win unlocked, and the receipt of that win. The file
// is 112 bytes sealed by the SHA-256 of its first 80; the decoder refuses anything else whole.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"

namespace zk::mission_progress {

inline constexpr std::uint8_t kMissionCount = 45;
inline constexpr std::uint8_t kMissionsPerTrack = 15;
inline constexpr std::size_t kMissionProgressBytes = 112;
inline constexpr std::size_t kSealedBytes = 80;
inline constexpr std::string_view kMissionProgressFileName = "missions-v1.zkprogress";
inline constexpr std::string_view kMissionProgressMagic = "ZKMIS001";
// Bits 45 to 63 of the completed set.
inline constexpr std::uint64_t kUnusedMissionBits = ~((std::uint64_t{1} << kMissionCount) - 1);

inline constexpr std::string_view kMissionNumberText = "Select an original mission from 1 through 45.";

// One of the 45 original missions, 1 to 45. A default value is mission 1; any other is built by
// `original_mission_number`, which refuses numbers outside the range.
class OriginalMissionNumber {
 public:
  constexpr OriginalMissionNumber() = default;
  [[nodiscard]] constexpr std::uint8_t value() const noexcept { return value_; }
  // Bit value() - 1 of a completed set.
  [[nodiscard]] constexpr std::uint64_t bit() const noexcept { return std::uint64_t{1} << (value_ - 1u); }
  friend constexpr bool operator==(OriginalMissionNumber, OriginalMissionNumber) = default;

 private:
  friend std::expected<OriginalMissionNumber, std::string> original_mission_number(std::uint64_t value);
  explicit constexpr OriginalMissionNumber(std::uint8_t value) noexcept : value_(value) {}
  std::uint8_t value_ = 1;
};

// The checked constructor; refuses everything outside 1 to 45 with kMissionNumberText.
[[nodiscard]] std::expected<OriginalMissionNumber, std::string> original_mission_number(std::uint64_t value);

// Unwraps a next mission number that the caller computed as 2 to 45; anything else is a bug.
[[nodiscard]] OriginalMissionNumber bounded_next_mission(
    const std::expected<OriginalMissionNumber, std::string>& checked);

using MissionIdentity = std::array<std::uint8_t, 32>;

// The terminal receipt of the last won mission.
struct MissionReceipt {
  MissionIdentity mission_identity{};
  std::uint64_t session_id = 0;
  std::uint64_t result_id = 0;
  OriginalMissionNumber mission;
  friend bool operator==(const MissionReceipt&, const MissionReceipt&) = default;
};

// The progress; a default value is the initial progress used when no file exists.
struct MissionProgress {
  std::optional<MissionReceipt> receipt;
  std::uint64_t completed = 0;  // bit k: mission k + 1 is completed
  std::uint64_t generation = 0;
  OriginalMissionNumber next;
  [[nodiscard]] bool is_completed(OriginalMissionNumber mission) const noexcept {
    return (completed & mission.bit()) != 0;
  }
  friend bool operator==(const MissionProgress&, const MissionProgress&) = default;
};

struct MissionProgressError {
  enum class Kind : std::uint8_t {
    Corrupt,             // length, magic, digest or reserved bytes
    UnsupportedFields,   // completed bits above 44, receipt flag above 1
    MissionNumber,       // the next mission or the receipt's mission outside 1 to 45
    MissingReceipt,      // receipt fields or progress without a receipt
    DisagreeingReceipt,  // a receipt with generation 0 or a mission outside the completed set
  };
  Kind kind = Kind::Corrupt;
  [[nodiscard]] std::string_view message() const noexcept;
  friend bool operator==(const MissionProgressError&, const MissionProgressError&) = default;
};

inline constexpr std::string_view kProgressCorruptText =
    "Saved mission progress is incomplete or corrupt; previous selection retained.";
inline constexpr std::string_view kProgressUnsupportedText = "Saved mission progress has unsupported fields.";
inline constexpr std::string_view kProgressMissingReceiptText =
    "Saved mission progress is missing its terminal receipt.";
inline constexpr std::string_view kProgressDisagreeingText =
    "Saved mission progress disagrees with its terminal receipt.";

// Reads the file's bytes; the first failed check decides the error.
[[nodiscard]] std::expected<MissionProgress, MissionProgressError> decode_mission_progress(base::Bytes bytes);

// The 112 bytes of the file.
[[nodiscard]] std::array<std::uint8_t, kMissionProgressBytes> encode_mission_progress(
    const MissionProgress& progress);

// The number of completed missions in the whole set.
[[nodiscard]] std::uint8_t completed_count(const MissionProgress& progress) noexcept;

}  // namespace zk::mission_progress
