// The byte cache and the opening of game-data sounds through it.
#include "zk/cue_present/byte_cache.h"

#include <cstring>
#include <random>

#include "zk/assets/asset_stream.h"
#include "zk/audio_store/playback_source.h"
#include "zk/base/try.h"
#include "zk/playlist/playlist.h"

namespace zk::cue_present {

namespace {

using audio_store::AudioChannel;
using audio_store::AudioError;
using audio_store::AudioSource;

// The static local is drawn once, on first use, and combines two 32-bit draws into 64 bits. A map
// stores its hasher at construction, so the key stays the same for as long as the map holds
// entries.
[[nodiscard]] std::uint64_t process_hash_key() {
  static const std::uint64_t key = [] {
    std::random_device device;
    return (std::uint64_t{device()} << 32) ^ device();
  }();
  return key;
}

[[nodiscard]] AudioChannel channel_of(CueCategory category) noexcept {
  return category == CueCategory::Speech ? AudioChannel::Speech : AudioChannel::Effects;
}

// Consumes the source; on failure the audio error is wrapped so that callers return a single error
// type for audio and file faults alike.
[[nodiscard]] std::expected<AudioSource, CueSourceError> open_for(CueCategory category, AudioSource source) {
  auto opened = audio_store::open_audio_source(channel_of(category), std::move(source));
  if (!opened) return std::unexpected(CueSourceError(opened.error()));
  return std::move(*opened);
}

[[nodiscard]] std::expected<AudioSource, CueSourceError> open_from_bytes(const CachedSound& sound,
                                                                         CueCategory category) {
  auto source = shared_bytes_source(sound.bytes, sound.length);
  if (!source) return std::unexpected(CueSourceError(source.error()));
  // `shared_bytes_source` labels its result WAV, so the format taken from the extension has to be
  // set before the channel opens the source.
  source->format = sound.format;
  return open_for(category, std::move(*source));
}

// Decodes the cached bytes whole for the category's channel and keeps the samples with them. A sound
// that cannot be kept decoded still plays from its bytes through a decoder.
void keep_decoded(CachedSound& sound, CueCategory category) {
  // Decoding consumes its source, so it gets one of its own over the same bytes, apart from the
  // source that is about to be played.
  auto source = shared_bytes_source(sound.bytes, sound.length);
  if (!source) return;
  source->format = sound.format;
  auto decoded = audio_store::decode_whole_source(std::move(*source), channel_of(category),
                                                  audio_store::kMaxDecodedSamples);
  if (decoded) sound.decoded = std::move(*decoded);
}

// The file read past the cache, as a stream of at most 16 MiB.
[[nodiscard]] std::expected<AudioSource, CueSourceError> present_uncached(const assets::AssetStore& store,
                                                                          std::string_view path,
                                                                          CueCategory category) {
  auto source = playlist::open_asset_audio_source(store, path, kCueReadLimit);
  if (!source) return std::unexpected(CueSourceError(std::move(source).error()));
  // The same length bounds that `shared_bytes_source` applies, so an empty file gives the same
  // error whether or not it passes through the cache.
  if (source->length == 0 || source->length > kSharedSourceLimit) {
    return std::unexpected(CueSourceError(AudioError::SourceSize));
  }
  return open_for(category, std::move(*source));
}

// The whole file, read through a stream of at most 16 MiB; its length must be the indexed one.
[[nodiscard]] std::expected<CachedSound, CueSourceError> read_sound(const assets::AssetStore& store,
                                                                    std::string_view path,
                                                                    const assets::AssetIndexEntry& entry) {
  auto stream = assets::open_asset_stream(store, path, kCueReadLimit);
  if (!stream) return std::unexpected(CueSourceError(stream.error().message()));
  std::vector<std::uint8_t> bytes;
  if (auto read = stream->read_to_end(bytes); !read) {
    return std::unexpected(CueSourceError(read.error().message()));
  }
  // The index entry was made earlier, so a different length means the file changed since; its
  // stamp would then no longer describe these bytes.
  if (bytes.size() != entry.length) return std::unexpected(CueSourceError(std::string(kLengthChangedText)));
  // Taken before the bytes are moved: the initialisers below run from left to right, and the
  // vector would already be empty by then.
  const std::uint64_t length = bytes.size();
  return CachedSound{entry.stamp, std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)), length,
                     audio_store::audio_format_from_extension(path), false};
}

// The store's entry of a requested path, remembered for the bound store.
[[nodiscard]] std::expected<RememberedPath*, CueSourceError> remembered_path(SoundByteCache& cache,
                                                                             const assets::AssetStore& store,
                                                                             std::string_view path) {
  // The transparent hash and comparison let a `string_view` be looked up without building a
  // string. The returned pointer survives a rehash but not a clearing of `entries`.
  if (const auto it = cache.entries.find(path); it != cache.entries.end()) return &it->second;
  auto entry = assets::lookup_asset_entry(store, path);
  if (!entry) return std::unexpected(CueSourceError(entry.error().message()));
  if (cache.entries.size() >= kRememberedPathLimit) cache.entries.clear();
  // One less than the current generation, so the first `cached_sound` call sees a difference and
  // searches the map. At generation 0 it wraps to the largest 64-bit value, which still differs.
  RememberedPath remembered{&entry->get(), nullptr, cache.generation - 1};
  return &cache.entries.emplace(std::string(path), remembered).first->second;
}

// The cached sound under a remembered path's entry, looked up again only after the map changed.
[[nodiscard]] CachedSound* cached_sound(SoundByteCache& cache, RememberedPath& remembered) {
  // The remembered pointer may dangle once an entry is erased, so it is trusted only while the
  // generations match. A miss is remembered too, as null, until the map changes.
  if (remembered.generation != cache.generation) {
    const auto it = cache.map.find(remembered.entry->path);
    remembered.sound = it != cache.map.end() ? &it->second : nullptr;
    remembered.generation = cache.generation;
  }
  return remembered.sound;
}

// `key` must not refer to a string inside the map or the order, since both erasures would destroy
// it while it is in use; `present_cue` passes the path held by the store's index.
void forget_cached(SoundByteCache& cache, const std::string& key) {
  if (auto it = cache.map.find(key); it != cache.map.end()) {
    // The subtraction is capped at the total, because an unsigned value going below zero would
    // wrap and make the cache look full.
    cache.total -= std::min(cache.total, cached_bytes(it->second));
    cache.map.erase(it);
    ++cache.generation;
  }
  std::erase(cache.order, key);
}

}  // namespace

std::string cue_source_error_text(const CueSourceError& error) {
  if (const auto* code = std::get_if<AudioError>(&error)) return std::string(audio_store::message(*code));
  return std::get<std::string>(error);
}

std::size_t SeededPathHash::operator()(std::string_view path) const noexcept {
  // Eight bytes at a time, each word folded in by a multiplication and a shift, started from the
  // process key and the length: every cue hashes its path, and a byte at a time cost several times
  // more for the paths of the game data.
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;
  constexpr std::size_t kWord = sizeof(std::uint64_t);
  // The length is mixed in because the tail is padded with zeros: "a" and "a" followed by a zero
  // byte give the same tail word and differ only here.
  std::uint64_t h = key ^ (static_cast<std::uint64_t>(path.size()) * kMultiplier);
  std::size_t at = 0;
  // A path of 20 bytes takes two rounds and leaves four bytes for the tail. `memcpy` is used
  // because the characters need not be aligned for a 64-bit read.
  for (; path.size() - at >= kWord; at += kWord) {
    std::uint64_t word = 0;
    std::memcpy(&word, path.data() + at, kWord);
    h = (h ^ word) * kMultiplier;
    h ^= h >> 29;
  }
  std::uint64_t tail = 0;
  if (at < path.size()) std::memcpy(&tail, path.data() + at, path.size() - at);
  h = (h ^ tail) * kMultiplier;
  // Multiplication carries differences towards the high bits; this folds them back into the low
  // ones, which is also all that a 32-bit `size_t` would keep.
  h ^= h >> 32;
  return static_cast<std::size_t>(h);
}

// The bucket count is given only to reach the constructor that takes a hasher; a default one would
// leave the key at 0.
SoundByteCache::SoundByteCache()
    : map(0, SeededPathHash{process_hash_key()}), entries(0, SeededPathHash{process_hash_key()}) {}

void clear_byte_cache(SoundByteCache& cache) {
  cache.order.clear();
  cache.map.clear();
  cache.total = 0;
  cache.entries.clear();
  ++cache.generation;
}

void bind_byte_cache(SoundByteCache& cache, const std::shared_ptr<const assets::AssetStore>& store) {
  // The address alone is not enough, since a new store may be allocated where an expired one was.
  // A null store never returns here: it clears the cache and leaves it unbound.
  if (store != nullptr && !cache.store.expired() && cache.bound_store == store.get()) return;
  clear_byte_cache(cache);
  cache.store = store;
  cache.bound_store = store.get();
}

std::uint64_t cached_bytes(const CachedSound& sound) noexcept {
  // Capacity, not size, is the memory actually held: room for 1,000,000 four-byte floats adds
  // 4,000,000 to the file's length. The result must stay the same while an entry is in the map,
  // because it is added on entry and subtracted on removal.
  const std::uint64_t decoded = sound.decoded != nullptr ? sound.decoded->samples.capacity() * sizeof(float) : 0;
  return sound.length + decoded;
}

void cache_sound_bytes(SoundByteCache& cache, const std::string& path, CachedSound sound) {
  if (sound.length > kByteCacheBudget) return;
  // A 10,000,000-byte file with 30,000,000 bytes of samples exceeds the budget, so only the file
  // is kept. After these two checks the entry fits an empty cache, which the eviction loop relies
  // on.
  if (cached_bytes(sound) > kByteCacheBudget) sound.decoded.reset();
  const std::uint64_t n = cached_bytes(sound);
  ++cache.generation;
  // An older entry of the same path leaves first, so its bytes are not counted twice and the path
  // stands in the order once, now as the newest.
  if (auto it = cache.map.find(path); it != cache.map.end()) {
    cache.total -= std::min(cache.total, cached_bytes(it->second));
    cache.map.erase(it);
    std::erase(cache.order, path);
  }
  // With a total of 30,000,000 and 5,000,000 to add, evicting an oldest entry of 2,000,000 leaves
  // 33,000,000, which fits. Age counts from caching, not from last use, as a hit does not reorder
  // anything.
  while (cache.total + n > kByteCacheBudget) {
    // With no path left to evict, the remaining total cannot be worked off, so map and total are
    // reset together and the loop ends.
    if (cache.order.empty()) {
      cache.map.clear();
      cache.total = 0;
      break;
    }
    // Moved out before the pop, because a reference to the front would dangle after it.
    const std::string oldest = std::move(cache.order.front());
    cache.order.pop_front();
    if (auto it = cache.map.find(oldest); it != cache.map.end()) {
      cache.total -= std::min(cache.total, cached_bytes(it->second));
      cache.map.erase(it);
    }
  }
  cache.order.push_back(path);
  cache.map.emplace(path, std::move(sound));
  cache.total += n;
}

std::expected<AudioSource, AudioError> shared_bytes_source(SharedBytes bytes, std::uint64_t length) {
  // The null test has to come first, as the last comparison reads through the pointer.
  if (bytes == nullptr || length == 0 || length > kSharedSourceLimit || length != bytes->size()) {
    return std::unexpected(AudioError::SourceSize);
  }
  return AudioSource{std::make_unique<audio_store::MemoryAudioReader>(std::move(bytes)), length,
                     audio_store::AudioFormat::Wav};
}

std::expected<AudioSource, CueSourceError> present_cue(SoundByteCache& cache,
                                                       const std::shared_ptr<const assets::AssetStore>& store,
                                                       std::string_view path, CueCategory category) {
  if (store == nullptr) return std::unexpected(CueSourceError(AudioError::OutputUnavailable));
  const bool gone = cache.store.expired();
  // The cache is never rebound here. If its store is gone the entries are freed; if another live
  // store asks, they stay for the bound one. Either way this cue reads its file directly.
  if (gone || cache.bound_store != store.get()) {
    if (gone) clear_byte_cache(cache);
    return present_uncached(*store, path, category);
  }
  // The reference stays valid to the end of the function, since neither `forget_cached` nor
  // `cache_sound_bytes` touches `entries`.
  RememberedPath& remembered = *ZK_TRY(remembered_path(cache, *store, path));
  const assets::AssetIndexEntry& indexed = *remembered.entry;
  // Sounds are cached under the index's own path, so two spellings that resolve to one entry share
  // one cached sound.
  const std::string& key = indexed.path;
  if (CachedSound* cached = cached_sound(cache, remembered); cached != nullptr) {
    if (cached->identity == indexed.stamp) {
      if (!cached->probed) {
        AudioSource probed = ZK_TRY(open_from_bytes(*cached, category));
        // Set only after the open succeeded, so a sound that fails is probed again at its next
        // cue.
        cached->probed = true;
        return probed;
      }
      auto source = shared_bytes_source(cached->bytes, cached->length);
      if (!source) return std::unexpected(CueSourceError(source.error()));
      source->format = cached->format;
      source->decoded = cached->decoded;
      return std::move(*source);
    }
    forget_cached(cache, key);
  }
  CachedSound sound = ZK_TRY(read_sound(*store, path, indexed));
  // Opened before it is cached, so a file that cannot be played never takes up budget.
  AudioSource source = ZK_TRY(open_from_bytes(sound, category));
  sound.probed = true;
  keep_decoded(sound, category);
  // Shared with the source before `sound` is moved away; this cue therefore has the samples even
  // if the cache drops them or declines the file.
  source.decoded = sound.decoded;
  cache_sound_bytes(cache, key, std::move(sound));
  return source;
}

void warm_byte_cache(SoundByteCache& cache, const std::shared_ptr<const assets::AssetStore>& store,
                     std::span<const std::string> paths) {
  // Binding comes before the null check, so warming with no store still empties and unbinds the
  // cache.
  bind_byte_cache(cache, store);
  if (store == nullptr) return;
  for (const std::string& path : paths) {
    // Looked up directly instead of through `remembered_path`, so a long list does not fill the
    // memory of paths that cues asked for.
    auto entry = assets::lookup_asset_entry(*store, path);
    if (!entry || cache.map.contains(entry->get().path)) continue;
    auto sound = read_sound(*store, path, entry->get());
    // The opened source is discarded at once; opening it is the probe that lets the flag below be
    // set. Sounds are cached in list order, so when the list exceeds the budget the earlier ones
    // are evicted first.
    if (!sound || !open_from_bytes(*sound, CueCategory::Effects)) continue;
    sound->probed = true;
    keep_decoded(*sound, CueCategory::Effects);
    cache_sound_bytes(cache, entry->get().path, std::move(*sound));
  }
}

}  // namespace zk::cue_present
