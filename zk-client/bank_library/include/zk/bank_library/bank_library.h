// The user's sound banks in memory. A user bank mirrors one of the earlier game's speech banks: it
// keeps that bank's phrase list and its speech catalogue ("names.wdb", byte for byte), and says for
// every phrase which sound plays: a WAV of the game data, a WAV of the user's own held in memory, or
// none. Effects phrases let a bank override effect sounds. Catalogue bytes and user audio are shared
// immutable buffers, so that copies of a library (the working copy, undo snapshots, the published
// copy that playback reads) never copy them.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zk/assets/asset_path.h"

namespace zk::bank_library {

// A library that can be stored holds at most 64 banks of at most 256 phrases each.
inline constexpr std::size_t kMaxBanks = 64;
inline constexpr std::size_t kMaxPhrases = 256;

using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

enum class SoundKind : std::uint8_t { Speech = 0, Effects = 1 };

// "Speech" or "Effects".
[[nodiscard]] std::string_view sound_kind_name(SoundKind kind) noexcept;

// A phrase's key in its bank's maps: its kind and its file name with ASCII letters lowered. Speech
// keys order before Effects keys, then by the folded name's bytes.
struct SoundKey {
  SoundKind kind = SoundKind::Speech;
  std::string name;
  friend auto operator<=>(const SoundKey&, const SoundKey&) = default;
  friend bool operator==(const SoundKey&, const SoundKey&) = default;
};

// The phrase plays nothing; it does not fall back to its imported sound.
struct Removed {
  friend bool operator==(const Removed&, const Removed&) = default;
};
// The phrase plays this WAV of the game data.
struct GameFile {
  assets::AssetPath path;
  friend bool operator==(const GameFile&, const GameFile&) = default;
};
// The phrase plays a WAV of the user's own, held in memory. Never null in a library; equal when the
// bytes are equal, shared or not.
struct UserAudio {
  SharedBytes bytes;
  friend bool operator==(const UserAudio& a, const UserAudio& b) noexcept;
};

// A phrase's sound state.
using SoundSource = std::variant<Removed, GameFile, UserAudio>;

struct BankPhrase {
  std::string display_name;
  std::string file_name;  // one safe WAV file name
  std::string description;
  SoundKind kind = SoundKind::Speech;
  friend bool operator==(const BankPhrase&, const BankPhrase&) = default;
};

struct SoundBank {
  std::uint64_t identity = 0;
  std::string name;
  std::vector<BankPhrase> phrases;
  std::map<SoundKey, SoundSource> sources;
  // The game-data WAV each phrase was imported from; a replaced or removed sound leaves it, so that
  // the imported sound can be restored.
  std::map<SoundKey, assets::AssetPath> originals;
  // The retained speech catalogue; never null in a library (an empty bank of no catalogue holds the
  // empty catalogue file).
  SharedBytes catalogue;
  // Fields compared in order; catalogue and user audio by their bytes.
  friend bool operator==(const SoundBank& a, const SoundBank& b) noexcept;
};

struct BankLibrary {
  std::vector<SoundBank> banks;
  std::uint64_t next_bank_identity = 1;  // never 0
  friend bool operator==(const BankLibrary&, const BankLibrary&) = default;
};

// A copy of the name with the ASCII letters A to Z lowered, every other byte unchanged.
[[nodiscard]] std::string fold_sound_name(std::string_view name);

[[nodiscard]] SoundKey phrase_sound_key(const BankPhrase& phrase);

// The sound state of the phrase of that kind and name (ASCII case ignored, other characters exact).
[[nodiscard]] std::optional<SoundSource> lookup_bank_sound(const SoundBank& bank, SoundKind kind,
                                                           std::string_view name);
// The same search among the imported sounds.
[[nodiscard]] std::optional<assets::AssetPath> find_original_sound(const SoundBank& bank, SoundKind kind,
                                                                   std::string_view name);

struct PhraseKey {
  SoundKind kind = SoundKind::Speech;
  std::string_view file_name;
};
// The position of the first phrase of that kind whose file name equals the given one ignoring ASCII
// case; none without a key or a match.
[[nodiscard]] std::optional<std::size_t> find_phrase_index(std::optional<PhraseKey> key,
                                                           std::span<const BankPhrase> phrases);

// The bank of that identity, if the library holds it.
[[nodiscard]] const SoundBank* find_bank(const BankLibrary& library, std::uint64_t identity) noexcept;
[[nodiscard]] SoundBank* find_bank(BankLibrary& library, std::uint64_t identity) noexcept;

// The one name of a user bank outside the library: "ZKB-" and the identity as sixteen upper-case
// hexadecimal digits, zero-padded. Team records store it in their speech-bank field.
[[nodiscard]] std::string user_bank_token(std::uint64_t identity);
// The identity a user bank token names, or nothing when the text is not a token.
[[nodiscard]] std::optional<std::uint64_t> parse_user_bank_token(std::string_view token);
// The bank a token names, if the library holds it.
[[nodiscard]] const SoundBank* find_bank_by_token(const BankLibrary& library, std::string_view token);

}  // namespace zk::bank_library
