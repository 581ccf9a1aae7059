// The music playlists of a match: an order of track identities with the game-data file of each, the
// request that names the track to start next, and its start on the `Music` channel. A playlist is
// made by the match setup (the battle music) or by the results-music request (one track), travels
// through the match runtime and is started by the desktop's match audio step.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zk/audio/audio_host.h"
#include "zk/audio_store/audio_source.h"

namespace zk::assets {
struct AssetStore;
class AssetStream;
}  // namespace zk::assets

namespace zk::playlist {

inline constexpr std::size_t kMaxPlaylistTracks = 32;
inline constexpr std::uint64_t kMaxMusicFileBytes = 268'435'456;

inline constexpr std::string_view kUncheckedMappingsText =
    "Music needs distinct full track identities mapped to checked WAV/OGG files.";
inline constexpr std::string_view kNoMappingText = "Music track has no checked asset mapping.";
inline constexpr std::string_view kUncheckedFormatText =
    "Music must reference a checked WAV, OGG or FLAC file.";
inline constexpr std::string_view kMusicSizeText =
    "Audio source exceeds the supported byte limit or is empty.";
inline constexpr std::string_view kPatternNumberText =
    "The music file pattern needs {NN} or {N} for the track number.";
inline constexpr std::string_view kPatternExtensionText = "Music files must be .flac, .ogg or .wav.";
// Followed by the path error's sentence and a full stop.
inline constexpr std::string_view kPatternPathText = "Invalid music file path: ";

struct MusicRequest {
  std::uint64_t serial = 0;
  std::uint64_t sequence = 0;
  std::int32_t index = 0;
  std::uint32_t track = 0;
  friend bool operator==(const MusicRequest&, const MusicRequest&) = default;
};

struct MusicMapping {
  std::uint32_t track = 0;
  std::string file;  // game-data name
  friend bool operator==(const MusicMapping&, const MusicMapping&) = default;
};

struct MusicTrack {
  bool sequence_open = true;
  std::uint64_t sequence = 0;
  std::optional<MusicRequest> pending{};
  std::vector<std::uint32_t> order{};
  std::uint64_t serial = 0;
  std::int32_t enabled = 1;
  std::int32_t index = 0;
  std::vector<MusicMapping> mappings{};
  std::shared_ptr<const assets::AssetStore> store{};
  std::uint64_t session = 0;
  std::uint8_t single = 0;
  std::uint8_t repeat = 1;
  std::uint8_t playing = 0;
};

struct MusicError {
  enum class Kind : std::uint8_t { TooManyTracks, IndexOutsideOrder, SerialExhausted, Audio };
  Kind kind = Kind::TooManyTracks;
  std::int64_t value = 0;  // the track count or the index
  audio_store::AudioError audio = audio_store::AudioError::OutputUnavailable;
  [[nodiscard]] std::string message() const;
  friend bool operator==(const MusicError&, const MusicError&) = default;
};

// A playlist refusal: a fixed sentence or a music error.
using PlaylistError = std::variant<std::string, MusicError>;
[[nodiscard]] std::string playlist_error_text(const PlaylistError& error);

// The file name a music file pattern gives for a track: "{NN}" the two-digit number, "{N}" the plain
// one; the name must end in .flac, .ogg or .wav and be a valid game-data path, and comes back in
// its normalised form (backslashes turned into "/", letter case kept).
[[nodiscard]] std::expected<std::string, std::string> validate_music_pattern(std::string_view pattern,
                                                                             std::uint32_t track);

// The pattern's file for a track, preferring a FLAC file of the same name when the store holds one.
[[nodiscard]] std::expected<std::string, std::string> resolve_music_track_file(
    std::string_view pattern, std::uint32_t track, const assets::AssetStore* store);

// Takes the next value of the process-wide music serial; none once it is exhausted.
[[nodiscard]] std::optional<std::uint64_t> take_music_serial() noexcept;

[[nodiscard]] std::expected<MusicTrack, PlaylistError> new_playlist(
    std::uint64_t session, std::shared_ptr<const assets::AssetStore> store, std::int32_t enabled,
    std::vector<std::uint32_t> order, std::int32_t index, std::vector<MusicMapping> mappings);
[[nodiscard]] std::expected<MusicTrack, PlaylistError> new_single_track_playlist(
    std::uint64_t session, std::shared_ptr<const assets::AssetStore> store, std::uint32_t track,
    std::uint8_t repeat, std::string file);

[[nodiscard]] std::expected<std::optional<MusicRequest>, MusicError> next_music_request(MusicTrack& track);

// Starts the pending request's file as the one music voice; false when the request is not the
// pending one.
[[nodiscard]] std::expected<bool, std::string> start_music_request(MusicTrack& track, audio::AudioHost& host,
                                                                   const MusicRequest& request);

// A game-data file opened as a stream of at most `limit` bytes, as a playback source of its format.
[[nodiscard]] std::expected<audio_store::AudioSource, std::string> open_asset_audio_source(
    const assets::AssetStore& store, std::string_view path, std::uint64_t limit);

}  // namespace zk::playlist
