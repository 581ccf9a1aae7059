// The earlier game's speech cue catalogue ("names.wdb"): for every cue its name, the WAV file a
// speech bank folder holds for it (checked as a relative game-data path) and a description. The
// reader is pure and refuses the whole file at the first fault, with the catalogue's own sentences
// around the cue list reader's errors. A user bank keeps its catalogue's bytes and reads them again
// whenever the bank library file is decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/formats/cue_list.h"

namespace zk::bank_library {

inline constexpr std::size_t kCatalogueByteLimit = 65'536;
inline constexpr std::size_t kCatalogueCueLimit = 256;

struct SpeechCueEntry {
  std::string name;
  assets::AssetPath wav_file;
  std::string description;
  friend bool operator==(const SpeechCueEntry&, const SpeechCueEntry&) = default;
};

struct SpeechCueCatalogue {
  std::vector<std::uint8_t> source;  // the file's bytes, for the bank library to keep and read again
  std::vector<SpeechCueEntry> entries;
};

struct SpeechCueCatalogueError {
  enum class Kind : std::uint8_t {
    FileTooLarge,
    TooManyCues,
    Unreadable,
    InvalidWavReference,
    AllocationFailed
  };
  Kind kind = Kind::Unreadable;
  std::uint64_t count = 0;  // the bytes, the cues, the cue index or the bytes that could not be reserved
  std::uint64_t limit = 0;
  formats::CueMetadataError metadata{};
  assets::AssetError asset{};
  [[nodiscard]] std::string message() const;
};

[[nodiscard]] std::expected<SpeechCueCatalogue, SpeechCueCatalogueError> read_speech_cue_catalogue(
    std::span<const std::uint8_t> bytes);

}  // namespace zk::bank_library
