// The byte cache of match sounds: game-data files read whole once (at most 16 MiB each) and kept,
// oldest evicted first, within a 32 MiB budget, bound weakly to the asset store they came from so
// that a replaced store is never kept alive by the cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/audio_store/audio_error.h"
#include "zk/audio_store/audio_source.h"

namespace zk::cue_present {

inline constexpr std::uint64_t kByteCacheBudget = 33'554'432;
inline constexpr std::uint64_t kCueReadLimit = 16'777'216;
inline constexpr std::uint64_t kSharedSourceLimit = 268'435'456;
inline constexpr std::string_view kLengthChangedText =
    "The audio file length changed. Inspect your data folder again.";

// Category 1 effects, 2 speech.
enum class CueCategory : std::uint8_t { Effects = 1, Speech = 2 };

// Why a sound did not open: its audio error or a sentence.
using CueSourceError = std::variant<audio_store::AudioError, std::string>;
[[nodiscard]] std::string cue_source_error_text(const CueSourceError& error);

using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// A hash of paths keyed once per process, so that outside file names cannot aim at one bucket.
struct SeededPathHash {
  using is_transparent = void;
  std::uint64_t key = 0;
  [[nodiscard]] std::size_t operator()(std::string_view path) const noexcept;
};

struct CachedSound {
  assets::FileStamp identity{};
  SharedBytes bytes{};
  std::uint64_t length = 0;
  audio_store::AudioFormat format = audio_store::AudioFormat::None;  // by the file's extension
  // Set once the bytes passed the playback probe: the bytes never change while they are cached, so
  // a later cue of the same file plays them without probing them again.
  bool probed = false;
  // The bytes decoded whole when they were cached, so that a cue of the file starts without opening
  // a decoder; none for a sound too long to keep decoded or one whose decoding faulted.
  audio_store::SharedDecodedSound decoded{};
};

// What an entry counts against the budget: the file's bytes and the decoded samples kept with them.
[[nodiscard]] std::uint64_t cached_bytes(const CachedSound& sound) noexcept;

// Paths remembered with their index entry before the memory is cleared and filled afresh.
inline constexpr std::size_t kRememberedPathLimit = 1'024;

// What the cache remembers of a path a cue asked for: the bound store's index entry, and the cached
// sound found under that entry's path while the map was at `generation` (none when it held none).
struct RememberedPath {
  const assets::AssetIndexEntry* entry = nullptr;
  CachedSound* sound = nullptr;
  std::uint64_t generation = 0;
};

struct SoundByteCache {
  SoundByteCache();
  std::deque<std::string> order;
  std::unordered_map<std::string, CachedSound, SeededPathHash> map;
  std::weak_ptr<const assets::AssetStore> store;
  // The bound store's address, compared while `store` has not expired: a live store at that address
  // is the bound one, so a cue tells its store apart without taking a reference to it.
  const assets::AssetStore* bound_store = nullptr;
  std::uint64_t total = 0;
  // The bound store's index entry of each path a cue asked for, as the cue wrote it: the store never
  // changes, so a path is checked and lower-cased once instead of at every cue. Emptied with the
  // cache, so it never outlives the binding to the store whose entries it points into.
  std::unordered_map<std::string, RememberedPath, SeededPathHash, std::equal_to<>> entries;
  // Counts the changes of `map`: a remembered sound is used only while the map has not changed since
  // it was found, so that a cue of a cached sound looks up its path once rather than twice.
  std::uint64_t generation = 0;
};

// Empties the map, the order and the total; the binding to the store stays.
void clear_byte_cache(SoundByteCache& cache);

// Binds the cache to a store: a cache bound elsewhere is cleared first.
void bind_byte_cache(SoundByteCache& cache, const std::shared_ptr<const assets::AssetStore>& store);

// Caches a sound under `path`, evicting the oldest paths while the budget would be exceeded; a file
// larger than the budget is never cached, and decoded samples that would not fit with it are dropped.
void cache_sound_bytes(SoundByteCache& cache, const std::string& path, CachedSound sound);

// Shared bytes as a seekable in-memory source; a length of 0 or above 256 MiB gives error 14. Its
// format kind is WAV, the kind of every game-data sound; a caller that knows better sets it.
[[nodiscard]] std::expected<audio_store::AudioSource, audio_store::AudioError> shared_bytes_source(
    SharedBytes bytes, std::uint64_t length);

// Opens a game-data sound through the cache, prepared for its category's channel.
[[nodiscard]] std::expected<audio_store::AudioSource, CueSourceError> present_cue(
    SoundByteCache& cache, const std::shared_ptr<const assets::AssetStore>& store, std::string_view path,
    CueCategory category);

// Reads the sounds into the cache ahead of need, so that a cue of the frame normally reads nothing.
// Files that do not open are skipped: their cue reports them when it is presented.
void warm_byte_cache(SoundByteCache& cache, const std::shared_ptr<const assets::AssetStore>& store,
                     std::span<const std::string> paths);

}  // namespace zk::cue_present
