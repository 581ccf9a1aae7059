// Saving the last battle setup ("play-setup-v1.conf"). The setup and its canonical record text
// belong to the modern menu's play pages; this side checks the folder and writes the text through
// the record writer.
#pragma once

#include <expected>
#include <span>
#include <string>

#include "zk/base/text_error.h"

namespace zk::settings_file {
struct RecordStorage;
}  // namespace zk::settings_file

namespace zk::preferences {

// The last battle setup as the play pages keep it.
class LastBattleSetup {
 public:
  LastBattleSetup() = default;
  LastBattleSetup(const LastBattleSetup&) = delete;
  LastBattleSetup& operator=(const LastBattleSetup&) = delete;
  virtual ~LastBattleSetup() = default;
  // The canonical record text (tag "pelmora-play-setup", version 1), or why the setup cannot be
  // written.
  [[nodiscard]] virtual std::expected<std::string, base::TextError> encode_play_setup() const = 0;
};

// A run without battle setup storage fails with "user storage is unavailable"; otherwise the first
// failure of the folder check, the encoding or the write.
[[nodiscard]] std::expected<void, base::TextError> save_last_battle_setup(
    const settings_file::RecordStorage* storage, std::span<const std::string> protected_folders,
    const LastBattleSetup& setup);

}  // namespace zk::preferences
