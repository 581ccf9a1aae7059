// Playlists, their requests and the start of a music voice from a game-data file.
#include "zk/playlist/playlist.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <limits>

#include "zk/assets/asset_path.h"
#include "zk/assets/asset_store.h"
#include "zk/assets/asset_stream.h"
#include "zk/audio/voices.h"
#include "zk/base/try.h"

namespace zk::playlist {

namespace {

using audio_store::AudioFormat;
using audio_store::AudioReadError;
using audio_store::AudioReadErrorKind;
using audio_store::AudioReadResult;

// The next serial to hand out, shared by the whole process. A request carries its playlist's
// serial, so requests of two playlists differ even when their sequence, index and track agree.
std::atomic<std::uint64_t> g_music_serial{0};

// Stands in for whatever the stream reports on a failed read or seek; the stream's own error is
// dropped at this boundary.
constexpr AudioReadError kStreamReadError{AudioReadErrorKind::Other, "game-data stream read failed"};

// A game-data stream as the decoder reads it.
class AssetAudioReader final : public audio_store::AudioReader {
 public:
  explicit AssetAudioReader(assets::AssetStream stream) noexcept : stream_(std::move(stream)) {}
  AudioReadResult<std::size_t> read(std::span<std::uint8_t> buffer) override {
    auto n = stream_.read(buffer);
    if (!n) return std::unexpected(kStreamReadError);
    return *n;
  }
  // A seek from the current position is the starting assumption, and the other two origins replace
  // the target. On success the stream's resulting position goes back to the decoder.
  AudioReadResult<std::uint64_t> seek(audio_store::SeekOrigin origin, std::int64_t offset) override {
    assets::StreamSeek target = assets::StreamSeek::from_current(offset);
    if (origin == audio_store::SeekOrigin::Start) {
      // Must come before the cast below: an offset of -1 would turn into
      // 18,446,744,073,709,551,615 as an unsigned position. Negative offsets stay legal for the
      // other two origins, which keep the signed type.
      if (offset < 0)
        return std::unexpected(AudioReadError{AudioReadErrorKind::InvalidInput, "negative seek"});
      target = assets::StreamSeek::from_start(static_cast<std::uint64_t>(offset));
    } else if (origin == audio_store::SeekOrigin::End) {
      target = assets::StreamSeek::from_end(offset);
    }
    auto position = stream_.seek(target);
    if (!position) return std::unexpected(kStreamReadError);
    return *position;
  }

 private:
  assets::AssetStream stream_;
};

[[nodiscard]] bool has_music_extension(std::string_view name) noexcept {
  return audio_store::audio_format_from_extension(name) != AudioFormat::None;
}

// The search resumes behind the inserted text, so a replacement is not itself searched again.
// `from` must not be empty, since an empty text is found at every position and the loop would not
// end.
[[nodiscard]] std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

std::string MusicError::message() const {
  switch (kind) {
    case Kind::TooManyTracks:
      // The limit is spelled out in the sentence, so a change of `kMaxPlaylistTracks` has to be
      // repeated here.
      return fmt::format("Playlist has {} tracks; at most 32 are supported.", value);
    case Kind::IndexOutsideOrder:
      return fmt::format("Original playlist index {} is outside its track array.", value);
    case Kind::SerialExhausted:
      return "Music callback serial is exhausted.";
    case Kind::Audio:
      return std::string(audio_store::message(audio));
  }
  return {};
}

std::string playlist_error_text(const PlaylistError& error) {
  if (const auto* text = std::get_if<std::string>(&error)) return *text;
  return std::get<MusicError>(error).message();
}

std::expected<std::string, std::string> validate_music_pattern(std::string_view pattern,
                                                               std::uint32_t track) {
  if (pattern.find("{NN}") == std::string_view::npos && pattern.find("{N}") == std::string_view::npos) {
    return std::unexpected(std::string(kPatternNumberText));
  }
  // Two digits are a minimum width: track 5 gives "05", while 255 stays "255". "{N}" does not
  // occur inside "{NN}", so the two replacements do not disturb each other and a pattern may hold
  // both.
  std::string name = replace_all(std::string(pattern), "{NN}", fmt::format("{:02}", track));
  name = replace_all(std::move(name), "{N}", fmt::format("{}", track));
  std::string lower = name;
  // Folds only the ASCII capitals, whatever the locale, and leaves other bytes as they are. The
  // copy serves just the extension test below, which therefore accepts ".WAV" as well.
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  });
  if (!lower.ends_with(".flac") && !lower.ends_with(".ogg") && !lower.ends_with(".wav")) {
    return std::unexpected(std::string(kPatternExtensionText));
  }
  // The expansion itself is checked, not its lower-case copy, so the path keeps the user's letter
  // case; a pattern that leaves the game-data folder is refused here like any other bad path.
  auto checked = assets::normalize_asset_path(name);
  if (!checked) return std::unexpected(fmt::format("{}{}.", kPatternPathText, checked.error().message()));
  return std::move(checked->normalised);
}

// Only the FLAC alternative is looked up in the store. The pattern's own name is returned without
// a check that the file exists, so a missing file shows up when the track is started.
std::expected<std::string, std::string> resolve_music_track_file(std::string_view pattern,
                                                                 std::uint32_t track,
                                                                 const assets::AssetStore* store) {
  std::string name = ZK_TRY(validate_music_pattern(pattern, track));
  if (store == nullptr || audio_store::audio_format_from_extension(name) == AudioFormat::Flac) return name;
  // The validated name ends in .ogg or .wav here, so the last dot is the one before the extension:
  // "Music/Track05.ogg" is cut to "Music/Track05" and becomes "Music/Track05.flac".
  const std::size_t dot = name.rfind('.');
  const std::string flac = name.substr(0, dot) + ".flac";
  if (assets::normalize_asset_path(flac) && assets::lookup_asset_entry(*store, flac)) return flac;
  return name;
}

std::optional<std::uint64_t> take_music_serial() noexcept {
  // Relaxed order is enough because the counter guards no other data; only the uniqueness of the
  // number matters.
  std::uint64_t current = g_music_serial.load(std::memory_order_relaxed);
  do {
    // The counter stops at the maximum instead of wrapping to 0, which would hand out used serials
    // again. The test sits inside the loop because a failed exchange reloads `current` with
    // another thread's value.
    if (current == std::numeric_limits<std::uint64_t>::max()) return std::nullopt;
  } while (!g_music_serial.compare_exchange_weak(current, current + 1, std::memory_order_relaxed));
  return current;
}

// The mappings are checked first, then that each track of the order has one, then the order's
// length. `index` is stored unchecked, since `next_music_request` tests it on use, and a null
// store is accepted until a start needs it.
std::expected<MusicTrack, PlaylistError> new_playlist(std::uint64_t session,
                                                      std::shared_ptr<const assets::AssetStore> store,
                                                      std::int32_t enabled, std::vector<std::uint32_t> order,
                                                      std::int32_t index,
                                                      std::vector<MusicMapping> mappings) {
  const auto unchecked = [] { return std::unexpected(PlaylistError(std::string(kUncheckedMappingsText))); };
  if (mappings.size() > kMaxPlaylistTracks) return unchecked();
  for (std::size_t i = 0; i < mappings.size(); ++i) {
    if (!has_music_extension(mappings[i].file)) return unchecked();
    // Compares each mapping with those before it, at most 496 pairs for 32 mappings. Only mappings
    // must be distinct; the order may name the same track repeatedly.
    for (std::size_t j = 0; j < i; ++j) {
      if (mappings[j].track == mappings[i].track) return unchecked();
    }
  }
  for (const std::uint32_t identity : order) {
    if (std::ranges::none_of(mappings, [&](const MusicMapping& m) { return m.track == identity; })) {
      return unchecked();
    }
  }
  // Reached only when every identity is mapped, so 33 entries that include an unmapped track give
  // the mapping sentence and not the count.
  if (order.size() > kMaxPlaylistTracks) {
    return std::unexpected(PlaylistError(
        MusicError{MusicError::Kind::TooManyTracks, static_cast<std::int64_t>(order.size()), {}}));
  }
  // Taken after all checks, so a refused playlist uses up no serial.
  const std::optional<std::uint64_t> serial = take_music_serial();
  if (!serial) return std::unexpected(PlaylistError(MusicError{MusicError::Kind::SerialExhausted, 0, {}}));
  MusicTrack track;
  track.order = std::move(order);
  track.serial = *serial;
  track.enabled = enabled;
  track.index = index;
  track.mappings = std::move(mappings);
  track.store = std::move(store);
  track.session = session;
  return track;
}

std::expected<MusicTrack, PlaylistError> new_single_track_playlist(
    std::uint64_t session, std::shared_ptr<const assets::AssetStore> store, std::uint32_t track,
    std::uint8_t repeat, std::string file) {
  std::vector<MusicMapping> mappings;
  mappings.push_back(MusicMapping{track, std::move(file)});
  // The braces make an order of one element, the track itself, and index 0 points at it. The file
  // goes through the same extension check as those of a longer playlist.
  MusicTrack made = ZK_TRY(new_playlist(session, std::move(store), 1, {track}, 0, std::move(mappings)));
  made.single = 1;
  made.repeat = repeat;
  return made;
}

// Hands out at most one request at a time: the new one stays in `pending` until
// `start_music_request` takes it. The index is not advanced here, so without a change from outside
// the next request names the same place in the order.
std::expected<std::optional<MusicRequest>, MusicError> next_music_request(MusicTrack& track) {
  // Having nothing to start is not an error. This comes before the index check, so a disabled
  // playlist with a bad index stays quiet.
  if (track.enabled == 0 || track.order.empty() || track.pending) return std::optional<MusicRequest>{};
  // The sign is tested before the cast, which would turn a negative index into a huge one.
  if (track.index < 0 || static_cast<std::size_t>(track.index) >= track.order.size()) {
    return std::unexpected(MusicError{MusicError::Kind::IndexOutsideOrder, track.index, {}});
  }
  // Adding 1 to the maximum would wrap to 0 and repeat old sequence numbers. Clearing
  // `sequence_open` makes the refusal last, even if `sequence` is lowered afterwards.
  if (!track.sequence_open || track.sequence == std::numeric_limits<std::uint64_t>::max()) {
    track.sequence_open = false;
    return std::unexpected(MusicError{MusicError::Kind::SerialExhausted, 0, {}});
  }
  // Raised before use, so a new playlist's first request has sequence 1.
  track.sequence += 1;
  const MusicRequest request{track.serial, track.sequence, track.index,
                             track.order[static_cast<std::size_t>(track.index)]};
  track.pending = request;
  return std::optional<MusicRequest>(request);
}

std::expected<audio_store::AudioSource, std::string> open_asset_audio_source(const assets::AssetStore& store,
                                                                             std::string_view path,
                                                                             std::uint64_t limit) {
  std::expected<assets::AssetStream, assets::AssetError> stream =
      assets::open_asset_stream(store, path, limit);
  if (!stream) return std::unexpected(stream.error().message());
  // Read while the stream is still whole: the braces below are evaluated left to right, and the
  // first element moves the stream away.
  const std::uint64_t length = stream->length();
  return audio_store::AudioSource{std::make_unique<AssetAudioReader>(std::move(*stream)), length,
                                  audio_store::audio_format_from_extension(path)};
}

std::expected<bool, std::string> start_music_request(MusicTrack& track, audio::AudioHost& host,
                                                     const MusicRequest& request) {
  // The whole request is compared, so one that was replaced or already started is turned away with
  // the playlist unchanged.
  if (!track.pending || *track.pending != request) return false;
  // The request is used up before anything can fail. After an error `next_music_request` can
  // therefore issue a new one, and `playing` stays 0 until the voice has really started.
  track.pending.reset();
  track.playing = 0;
  const auto mapping =
      std::ranges::find_if(track.mappings, [&](const MusicMapping& m) { return m.track == request.track; });
  if (mapping == track.mappings.end()) return std::unexpected(std::string(kNoMappingText));
  // `new_playlist` checked this too, but the mappings are open fields and may have changed since.
  if (audio_store::audio_format_from_extension(mapping->file) == AudioFormat::None) {
    return std::unexpected(std::string(kUncheckedFormatText));
  }
  if (track.store == nullptr) return std::unexpected(std::string(kNoMappingText));
  audio_store::AudioSource source =
      ZK_TRY(open_asset_audio_source(*track.store, mapping->file, kMaxMusicFileBytes));
  if (source.length == 0 || source.length > kMaxMusicFileBytes) {
    return std::unexpected(std::string(kMusicSizeText));
  }
  if (auto played =
          audio::play_on_channel(host, audio_store::AudioChannel::Music, std::move(source), true, false);
      !played) {
    // Wrapped in a music error only to get the audio error's text, as this function reports plain
    // strings.
    return std::unexpected(MusicError{MusicError::Kind::Audio, 0, played.error()}.message());
  }
  track.playing = 1;
  return true;
}

}  // namespace zk::playlist
