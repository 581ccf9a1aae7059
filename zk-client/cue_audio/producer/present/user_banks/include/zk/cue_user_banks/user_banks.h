// The user bank library of a match presentation: a cue whose speech bank is a user bank's token plays
// that bank's phrase, its game-data WAV or the user's own WAV, read from the shared, read-only copy
// of the saved bank library; a removed phrase is refused with its sentence; a bank or phrase the
// library does not hold is left to the game data.
#pragma once

#include <memory>

#include "zk/bank_library/bank_library.h"
#include "zk/cue_present/cue_present.h"

namespace zk::cue_user_banks {

class LibraryUserBanks final : public cue_present::UserBankLibrary {
 public:
  explicit LibraryUserBanks(std::shared_ptr<const bank_library::BankLibrary> library) noexcept
      : library_(std::move(library)) {}

  [[nodiscard]] std::expected<std::optional<audio_store::AudioSource>, std::string> prepare_cue_source(
      const assets::AssetStore& store, cue_present::CueCategory category, std::string_view bank,
      std::string_view sound) const override;

 private:
  std::shared_ptr<const bank_library::BankLibrary> library_;
};

// The presentation's user banks over a published library; none without one.
[[nodiscard]] std::shared_ptr<const cue_present::UserBankLibrary> user_bank_library(
    std::shared_ptr<const bank_library::BankLibrary> library);

}  // namespace zk::cue_user_banks
