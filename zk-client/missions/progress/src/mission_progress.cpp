// The mission progress codec: the checks of the reader in their fixed order, and the one writer.
#include "zk/mission_progress/mission_progress.h"

#include <algorithm>
#include <bit>
#include <span>

#include "zk/base/crash.h"
#include "zk/base/sha256.h"

namespace zk::mission_progress {
namespace {

// Translates the progress record to and from its fixed 112-byte layout, with one set of offsets
// serving both directions. Decoding works from the outside in: length and magic first, then the
// digest, then the reserved bytes, and only after that the fields and their agreement with the
// receipt. Encoding fills a zeroed buffer and computes the digest last, over the finished first 80
// bytes. Mission numbers read from the file pass through the checked constructor, so a decoded
// record cannot hold one outside 1 to 45.
constexpr std::size_t kCompletedOffset = 8;
constexpr std::size_t kGenerationOffset = 16;
constexpr std::size_t kNextOffset = 24;
constexpr std::size_t kReceiptFlagOffset = 25;
constexpr std::size_t kReceiptMissionOffset = 26;
constexpr std::size_t kReservedOffset = 27;
constexpr std::size_t kReservedBytes = 5;
constexpr std::size_t kIdentityOffset = 32;
constexpr std::size_t kSessionOffset = 64;
constexpr std::size_t kResultOffset = 72;

// Takes the lowest byte first whatever the machine's byte order. The caller must already know that
// offset + 8 lies within the bytes, since nothing is checked here.
[[nodiscard]] std::uint64_t read_u64_le(base::Bytes bytes, std::size_t offset) noexcept {
  std::uint64_t value = 0;
  // The byte is widened to 64 bits before the shift; as a plain int, shifts of 32 and more would
  // be undefined.
  for (std::size_t i = 0; i < 8; ++i) value |= std::uint64_t{bytes[offset + i]} << (8 * i);
  return value;
}

void put_u64_le(std::span<std::uint8_t> bytes, std::size_t offset, std::uint64_t value) noexcept {
  for (std::size_t i = 0; i < 8; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

[[nodiscard]] bool all_zero(base::Bytes bytes) noexcept {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

}  // namespace

std::expected<OriginalMissionNumber, std::string> original_mission_number(std::uint64_t value) {
  // The range is tested on the full 64-bit value, before the cast: 257 would otherwise narrow to 1
  // and pass as a mission.
  if (value < 1 || value > kMissionCount) return std::unexpected(std::string(kMissionNumberText));
  return OriginalMissionNumber(static_cast<std::uint8_t>(value));
}

OriginalMissionNumber bounded_next_mission(const std::expected<OriginalMissionNumber, std::string>& checked) {
  // The has_value test comes first, so a refused number is never dereferenced. Mission 1 fails as
  // well, because it is never the successor of a mission below 45.
  ZK_CHECK(checked.has_value() && checked->value() >= 2, "bounded next mission");
  return *checked;
}

std::string_view MissionProgressError::message() const noexcept {
  switch (kind) {
    case Kind::Corrupt:
      return kProgressCorruptText;
    case Kind::UnsupportedFields:
      return kProgressUnsupportedText;
    case Kind::MissionNumber:
      return kMissionNumberText;
    case Kind::MissingReceipt:
      return kProgressMissingReceiptText;
    case Kind::DisagreeingReceipt:
      return kProgressDisagreeingText;
  }
  // Reached only when kind holds a value outside the enumerators.
  return kProgressCorruptText;
}

std::expected<MissionProgress, MissionProgressError> decode_mission_progress(base::Bytes bytes) {
  using Kind = MissionProgressError::Kind;
  const auto refuse = [](Kind kind) { return std::unexpected(MissionProgressError{kind}); };
  // The size test must stay first: it makes the magic comparison and each fixed offset below stay
  // within the bytes.
  if (bytes.size() != kMissionProgressBytes ||
      !std::equal(kMissionProgressMagic.begin(), kMissionProgressMagic.end(), bytes.begin())) {
    return refuse(Kind::Corrupt);
  }
  const base::Digest digest = base::sha256(bytes.first(kSealedBytes));
  if (!std::equal(digest.begin(), digest.end(), bytes.begin() + kSealedBytes)) return refuse(Kind::Corrupt);
  if (!all_zero(bytes.subspan(kReservedOffset, kReservedBytes))) return refuse(Kind::Corrupt);

  MissionProgress progress;
  progress.completed = read_u64_le(bytes, kCompletedOffset);
  progress.generation = read_u64_le(bytes, kGenerationOffset);
  const std::uint8_t receipt_flag = bytes[kReceiptFlagOffset];
  // Completing all 45 missions gives bits 0 to 44, which pass; bit 45 alone is enough to refuse
  // the file.
  if ((progress.completed & kUnusedMissionBits) != 0 || receipt_flag > 1)
    return refuse(Kind::UnsupportedFields);
  const auto next = original_mission_number(bytes[kNextOffset]);
  if (!next) return refuse(Kind::MissionNumber);
  progress.next = *next;

  if (receipt_flag == 0) {
    // Without a receipt everything but the next mission must be zero. Bytes 32 to 79 cover the
    // identity, session id and result id in one sweep.
    if (bytes[kReceiptMissionOffset] != 0 ||
        !all_zero(bytes.subspan(kIdentityOffset, kSealedBytes - kIdentityOffset)) ||
        progress.generation != 0 || progress.completed != 0) {
      return refuse(Kind::MissingReceipt);
    }
    return progress;
  }
  const auto mission = original_mission_number(bytes[kReceiptMissionOffset]);
  if (!mission) return refuse(Kind::MissionNumber);
  MissionReceipt receipt;
  std::copy_n(bytes.begin() + kIdentityOffset, receipt.mission_identity.size(),
              receipt.mission_identity.begin());
  receipt.session_id = read_u64_le(bytes, kSessionOffset);
  receipt.result_id = read_u64_le(bytes, kResultOffset);
  receipt.mission = *mission;
  // A receipt for mission 3 needs bit 2: with completed = 1, 1 & 4 is 0 and the file is refused.
  if (progress.generation == 0 || (progress.completed & mission->bit()) == 0) {
    return refuse(Kind::DisagreeingReceipt);
  }
  progress.receipt = receipt;
  return progress;
}

std::array<std::uint8_t, kMissionProgressBytes> encode_mission_progress(const MissionProgress& progress) {
  // Zero filling matters: the reserved bytes and the fields of an absent receipt are not written
  // below, and the decoder demands zeros there.
  std::array<std::uint8_t, kMissionProgressBytes> bytes{};
  std::copy(kMissionProgressMagic.begin(), kMissionProgressMagic.end(), bytes.begin());
  put_u64_le(bytes, kCompletedOffset, progress.completed);
  put_u64_le(bytes, kGenerationOffset, progress.generation);
  bytes[kNextOffset] = progress.next.value();
  if (progress.receipt) {
    const MissionReceipt& receipt = *progress.receipt;
    bytes[kReceiptFlagOffset] = 1;
    bytes[kReceiptMissionOffset] = receipt.mission.value();
    std::copy(receipt.mission_identity.begin(), receipt.mission_identity.end(),
              bytes.begin() + kIdentityOffset);
    put_u64_le(bytes, kSessionOffset, receipt.session_id);
    put_u64_le(bytes, kResultOffset, receipt.result_id);
  }
  // Any field written after this point would leave a digest that the decoder refuses.
  const base::Digest digest = base::sha256(std::span<const std::uint8_t>(bytes).first(kSealedBytes));
  std::copy(digest.begin(), digest.end(), bytes.begin() + kSealedBytes);
  return bytes;
}

std::uint8_t completed_count(const MissionProgress& progress) noexcept {
  return static_cast<std::uint8_t>(std::popcount(progress.completed));
}

}  // namespace zk::mission_progress
