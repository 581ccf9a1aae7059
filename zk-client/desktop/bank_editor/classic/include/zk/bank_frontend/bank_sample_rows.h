// The rows of the original-style bank editor's samples list, built by the page every frame from the
// selected user bank: one per phrase with its display name, the size of the sound it plays now and
// whether that is a user sound, sorted by name (byte order, stable, so equal names keep the bank's
// phrase order); and the texts a row shows and reads out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zk::assets {
struct AssetStore;
}  // namespace zk::assets

namespace zk::bank_library {
struct SoundBank;
}  // namespace zk::bank_library

namespace zk::bank_frontend {

inline constexpr std::string_view kNoBankSamplesGuidance =
    "Create or choose a user bank through Bank library, metadata and sound files.";

struct BankSampleRow {
  std::string label;
  // The byte count of the sound the phrase plays now; none for a removed sound, a phrase without a
  // sound state, or a game file that the open game data does not hold (or with no game data open).
  std::optional<std::uint64_t> size;
  std::uint64_t phrase_index = 0;
  bool user_sound = false;
  friend bool operator==(const BankSampleRow&, const BankSampleRow&) = default;
};

// The rows of `bank` (none without a bank), sorted by label.
[[nodiscard]] std::vector<BankSampleRow> bank_sample_rows(const bank_library::SoundBank* bank,
                                                          const assets::AssetStore* game_data);

// A size in KiB with "k": ⌊n / 1024⌋, one more when the remainder is 513 bytes or more.
[[nodiscard]] std::string bank_sample_size_text(std::uint64_t bytes);

// The row's accessible description: "User sound" or "Default sound", then ", " and the size text,
// or ", file unavailable" without a size.
[[nodiscard]] std::string bank_sample_description(const BankSampleRow& row);

}  // namespace zk::bank_frontend
