// The earlier game's speech cue catalogue: for every cue its name, the WAV file a speech bank folder
// holds for it (checked as a relative game-data path) and a description. The reader is pure and
// refuses the whole file at the first fault; the load runs as a data job and hands the catalogue to
// the result pump, which installs it only while the sound bank page is shown.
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
#include "zk/data_source/folder_panel.h"
#include "zk/formats/cue_list.h"

namespace zk::bank_preview {

inline constexpr std::size_t kCatalogueByteLimit = 65'536;
inline constexpr std::size_t kCatalogueCueLimit = 256;
inline constexpr std::string_view kDefaultCatalogue = "Data/Wav/names.wdb";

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

// The job body of a catalogue load of `name` (a game-data path): the file read whole through the
// store and then read as a catalogue, or the failure's sentence; a cancelled job keeps nothing.
[[nodiscard]] data_source::StoreJobBody speech_cue_catalogue_job(std::string name);

}  // namespace zk::bank_preview
