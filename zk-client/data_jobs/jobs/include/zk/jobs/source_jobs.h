// The job bodies that read one file of the open game data and turn it into the job's one message:
// the resource preview (answered from the shared preview cache when the same bytes, entry and
// option were decoded before) and the audio sample. Entry names are normalised before they are
// looked up, and paths go through the store, which checks and looks them up in its index; nothing
// outside the folder is ever named.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/data_source/resource_preview.h"

namespace zk::audio_store {
struct AudioSource;
}  // namespace zk::audio_store

namespace zk::assets {
struct AssetStore;
}

namespace zk::jobs {

inline constexpr std::size_t kMaxEntryNameBytes = 255;
inline constexpr std::uint32_t kPreviewKeyVersion = 1;
inline constexpr std::uint64_t kPreviewBaseCost = 168;
inline constexpr std::uint64_t kEffectsSampleLimit = 16'777'216;
inline constexpr std::uint64_t kMusicSampleLimit = 268'435'456;
inline constexpr std::string_view kInvalidEntryName = "invalid or unsupported DIR archive: InvalidName";
inline constexpr std::string_view kUnsupportedSample =
    "Choose a WAV, OGG or FLAC file under the selected data folder.";
inline constexpr std::string_view kSampleSizeRefusal =
    "Audio source exceeds the supported byte limit or is empty.";

// Lower-cases ASCII letters; refuses an empty or overlong name, bytes outside printable ASCII, "*",
// ":" and "?", and empty, "." or ".." components between "/" and "\" separators. The error is
// `kInvalidEntryName`.
[[nodiscard]] std::expected<std::string, std::string> normalise_entry_name(std::string_view name);

[[nodiscard]] std::expected<data_source::PreviewKey, std::string> make_preview_key(
    const std::optional<std::string>& entry, const std::array<std::uint8_t, 32>& digest,
    std::uint64_t decode_option);

using data_source::PreviewImage;
using data_source::ResourcePreview;

// 168 bytes and the lengths of the image's pixels and palette, the description, the entries and the
// extra buffer.
[[nodiscard]] std::uint64_t preview_cost(const ResourcePreview& preview);
// Puts a copy into the cache; a preview that alone costs more than the cache holds is not kept.
void insert_preview(data_source::PreviewCache& cache, const ResourcePreview& preview);

struct ResourcePreviewRequest {
  std::string path;
  std::optional<std::string> entry;
  std::shared_ptr<const assets::AssetStore> store;
  std::uint64_t decode_option = 0;
};

// Sends `ResourcePreviewReady` with a boxed `ResourcePreview`, or `Failed`.
[[nodiscard]] data_source::DataJobMessage run_resource_preview_job(
    ResourcePreviewRequest request, const data_source::DataJobContext& context);

// The format from the extension, the stream within 16 MiB (256 MiB on channel 0, Music) and a
// length of 1 byte to 256 MiB.
[[nodiscard]] std::expected<data_source::AudioSampleOpened, std::string> open_audio_sample(
    const assets::AssetStore& store, std::string_view path, std::uint8_t channel);

// The opened file as the player reads it: its stream, declared length and format. An opened file
// without a stream gives none.
[[nodiscard]] std::optional<audio_store::AudioSource> sample_audio_source(
    data_source::AudioSampleOpened sample);

struct AudioSampleRequest {
  std::string path;
  std::shared_ptr<const assets::AssetStore> store;
  std::uint8_t channel = 0;
};

[[nodiscard]] data_source::DataJobMessage run_audio_sample_job(AudioSampleRequest request,
                                                               const data_source::DataJobContext& context);

// The settings page's file-access check: one game-data file read whole when the index gives it at
// most 16 MiB, answered with its indexed name and byte count.
inline constexpr std::uint64_t kResourceReadLimit = 16'777'216;
struct ResourceReadRequest {
  std::string path;
  std::shared_ptr<const assets::AssetStore> store;
};

[[nodiscard]] data_source::DataJobMessage run_resource_read_job(ResourceReadRequest request,
                                                                const data_source::DataJobContext& context);

struct SetupRecordRequest {
  std::string path;
  std::shared_ptr<const assets::AssetStore> store;
};

// The earlier game's setup configuration, checked as its 3,284-byte block; the record sent is a
// boxed copy of that block, which the setup's import reads.
struct SetupRecord {
  std::vector<std::uint8_t> block;
};

[[nodiscard]] data_source::DataJobMessage setup_import_worker(
    SetupRecordRequest request, const data_source::DataJobContext& context);

// The limits of the scene preview's jobs: each file read within 16 MiB, the entry 1 to 255 bytes.
inline constexpr std::uint64_t kSceneInputLimit = 16'777'216;
inline constexpr std::size_t kMaxSceneEntryBytes = 255;
inline constexpr std::string_view kSceneEntryLength =
    "Choose a sprite archive entry with 1 through 255 bytes.";

// The setup's inspection of a file the earlier game left in the game-data folder, without importing
// anything: kind 0 a saved session, 1 a result (statistics) file, 2 a server directory. The typed
// name is looked up in the store's index only, so a name that climbs out of the folder, starts at
// the root or leads through a link is refused; a file over the inspection limit (4 MiB) is refused
// before it is read.
inline constexpr std::uint8_t kLegacyKinds = 3;
inline constexpr std::string_view kUnknownLegacyKind =
    "Choose a session file, a result file or a server directory.";
struct LegacyInspectionRequest {
  std::string path;
  std::shared_ptr<const assets::AssetStore> store;
  std::uint8_t kind = 0;
};

// Sends `LegacyFileInspected` with the indexed name and what the inspection found, or `Failed`.
[[nodiscard]] data_source::DataJobMessage run_legacy_file_inspection_job(
    LegacyInspectionRequest request, const data_source::DataJobContext& context);

}  // namespace zk::jobs
