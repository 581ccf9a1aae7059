// The samples list's rows from the bank's sound states.
#include "zk/bank_frontend/bank_sample_rows.h"

#include <fmt/format.h>

#include <algorithm>
#include <variant>

#include "zk/assets/asset_store.h"
#include "zk/bank_library/bank_library.h"

namespace zk::bank_frontend {

// Builds one row for each phrase, then sorts by label. The result no longer follows the bank's
// order, so callers must use a row's phrase_index, not its position, to reach the phrase. No bank
// gives no rows.
std::vector<BankSampleRow> bank_sample_rows(const bank_library::SoundBank* bank,
                                            const assets::AssetStore* game_data) {
  std::vector<BankSampleRow> rows;
  if (bank == nullptr) return rows;
  rows.reserve(bank->phrases.size());
  for (std::size_t i = 0; i < bank->phrases.size(); ++i) {
    const bank_library::BankPhrase& phrase = bank->phrases[i];
    BankSampleRow row{
        .label = phrase.display_name, .size = std::nullopt, .phrase_index = i, .user_sound = false};
    const std::optional<bank_library::SoundSource> source =
        bank_library::lookup_bank_sound(*bank, phrase.kind, phrase.file_name);
    // With no source the row keeps its defaults and reads as a default sound without a size.
    if (source) {
      if (const auto* user = std::get_if<bank_library::UserAudio>(&*source)) {
        row.user_sound = true;
        // User audio without bytes counts as size 0, so it shows "0k" and is not described as
        // unavailable.
        row.size = user->bytes != nullptr ? user->bytes->size() : 0;
      } else if (const auto* file = std::get_if<bank_library::GameFile>(&*source); file && game_data) {
        // A lookup that fails only leaves the size out.
        if (auto entry = assets::lookup_asset_entry(*game_data, file->path.normalised))
          row.size = entry->get().length;
      }
    }
    rows.push_back(std::move(row));
  }
  // Labels compare by character code, so "Zap" comes before "apple". The stable sort keeps equal
  // labels in bank order, which stops them from changing places between calls.
  std::ranges::stable_sort(rows,
                           [](const BankSampleRow& a, const BankSampleRow& b) { return a.label < b.label; });
  return rows;
}

// Rounds to the nearest 1024 bytes, with an exact half going down: 1536 gives "1k", 1537 gives
// "2k" and 512 gives "0k". Rounding from the remainder avoids adding to the byte count, which
// could overflow.
std::string bank_sample_size_text(std::uint64_t bytes) {
  return fmt::format("{}k", bytes / 1024 + (bytes % 1024 >= 513 ? 1 : 0));
}

// A missing size is what marks the file as unavailable, so a size of 0 still reads as a size.
std::string bank_sample_description(const BankSampleRow& row) {
  const char* kind = row.user_sound ? "User sound" : "Default sound";
  if (!row.size) return fmt::format("{}, file unavailable", kind);
  return fmt::format("{}, {}", kind, bank_sample_size_text(*row.size));
}

}  // namespace zk::bank_frontend
