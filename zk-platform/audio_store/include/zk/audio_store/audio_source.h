// What callers hand to the audio host: a readable and seekable byte stream with its declared length
// and format kind, and the readers that guard such a stream. A `SharedAudioReader` lets several
// decoders read one stream in turn, each through a reader of its own position; a
// `GuardedAudioReader` holds its decoder to the declared length and to fixed work budgets and
// records what went wrong in the voice's shared `PlaybackFault` cell.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

namespace zk::audio_store {

enum class AudioChannel : std::uint8_t { Music = 0, Effects = 1, Speech = 2 };
inline constexpr std::size_t kAudioChannelCount = 3;

enum class AudioFormat : std::uint8_t { Wav = 0, Ogg = 1, Flac = 2, None = 255 };

// The format kind of a file name: the text after its last dot, compared without regard to ASCII
// case; no dot, nothing after it, or another extension gives None.
[[nodiscard]] AudioFormat audio_format_from_extension(std::string_view name) noexcept;

// The decoder's format hint of a kind ("wav", "ogg", "flac"; empty for None).
[[nodiscard]] std::string_view audio_format_hint(AudioFormat format) noexcept;

enum class AudioReadErrorKind : std::uint8_t { Other, UnexpectedEof, InvalidInput, Interrupted, Unsupported };

// A stream failure with a fixed text; the texts go to the decoder, never to the user.
struct AudioReadError {
  AudioReadErrorKind kind = AudioReadErrorKind::Other;
  std::string_view text;
  friend bool operator==(const AudioReadError&, const AudioReadError&) = default;
};

template <typename T>
using AudioReadResult = std::expected<T, AudioReadError>;

enum class SeekOrigin : std::uint8_t { Start, End, Current };

// A readable and seekable stream of bytes.
class AudioReader {
 public:
  AudioReader() = default;
  AudioReader(const AudioReader&) = delete;
  AudioReader& operator=(const AudioReader&) = delete;
  virtual ~AudioReader() = default;
  // Reads at most `buffer.size()` bytes; 0 means the end of the stream.
  [[nodiscard]] virtual AudioReadResult<std::size_t> read(std::span<std::uint8_t> buffer) = 0;
  // Moves to `offset` from `origin` and returns the new position from the start.
  [[nodiscard]] virtual AudioReadResult<std::uint64_t> seek(SeekOrigin origin, std::int64_t offset) = 0;
};

// A stream over bytes in memory, shared so that a byte cache can hand out readers without copying.
class MemoryAudioReader final : public AudioReader {
 public:
  explicit MemoryAudioReader(std::shared_ptr<const std::vector<std::uint8_t>> bytes) noexcept
      : bytes_(std::move(bytes)) {}
  explicit MemoryAudioReader(std::vector<std::uint8_t> bytes)
      : bytes_(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))) {}
  [[nodiscard]] AudioReadResult<std::size_t> read(std::span<std::uint8_t> buffer) override;
  [[nodiscard]] AudioReadResult<std::uint64_t> seek(SeekOrigin origin, std::int64_t offset) override;

  // A byte cache makes one of these for every sound it starts: their memory comes from a short
  // free list of the allocating thread instead of the heap.
  [[nodiscard]] static void* operator new(std::size_t size);
  static void operator delete(void* memory, std::size_t size) noexcept;

 private:
  std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
  std::uint64_t position_ = 0;
};

// A sound decoded whole ahead of time through a checked source: every sample passed the format,
// budget and finiteness checks of the channel it was decoded for, so playing it needs no decoder.
struct DecodedSound {
  std::vector<float> samples;  // interleaved
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
};
using SharedDecodedSound = std::shared_ptr<const DecodedSound>;

struct AudioSource {
  std::unique_ptr<AudioReader> reader;
  std::uint64_t length = 0;  // the declared length in bytes
  AudioFormat format = AudioFormat::None;
  // The reader's bytes already decoded, when a cache holds them; the audio host then plays these
  // samples instead of opening a decoder. Only whoever decoded the reader's own bytes sets it.
  SharedDecodedSound decoded{};
};

// The shared one-byte fault cell of a playing voice (values of `PlaybackFaultKind`). Written on the
// thread that decodes, read on the UI thread; once nonzero it keeps its first fault.
class PlaybackFaultCell {
 public:
  [[nodiscard]] std::uint8_t value() const noexcept { return value_.load(std::memory_order_acquire); }
  void raise(std::uint8_t fault) noexcept {
    std::uint8_t expected = 0;
    value_.compare_exchange_strong(expected, fault, std::memory_order_acq_rel);
  }

 private:
  std::atomic<std::uint8_t> value_{0};
};
using PlaybackFault = std::shared_ptr<PlaybackFaultCell>;

// One stream behind a lock, read by several readers that each keep their own position.
class SharedAudioReader : public std::enable_shared_from_this<SharedAudioReader> {
 public:
  [[nodiscard]] static std::shared_ptr<SharedAudioReader> wrap(std::unique_ptr<AudioReader> inner);
  // A new reader of the shared stream, at its start.
  [[nodiscard]] std::unique_ptr<AudioReader> open_reader();

  // Reads at `position` of the stream under the lock; a read whose holder of the lock threw leaves
  // the reader poisoned, and every later read and seek fails with "Audio reader poisoned".
  [[nodiscard]] AudioReadResult<std::size_t> read_at(std::uint64_t position, std::span<std::uint8_t> buffer);
  [[nodiscard]] AudioReadResult<std::uint64_t> seek_under_lock(SeekOrigin origin, std::int64_t offset);
  [[nodiscard]] bool poisoned() const noexcept { return poisoned_.load(std::memory_order_acquire); }

 private:
  explicit SharedAudioReader(std::unique_ptr<AudioReader> inner) noexcept : inner_(std::move(inner)) {}
  std::mutex lock_;
  std::unique_ptr<AudioReader> inner_;
  std::atomic<bool> poisoned_{false};
};

// The work budgets of one decoder's reader.
inline constexpr std::uint64_t kReadBudgetSlack = 32'768;
inline constexpr std::uint64_t kReadBudgetCeiling = 536'870'912;
inline constexpr std::uint64_t kOperationBudget = 1'000'000;

// The read budget of a declared length: four times the length plus 32 KiB, at most 512 MiB.
[[nodiscard]] std::uint64_t read_budget(std::uint64_t length) noexcept;

// The reader a decoder reads through, held to the declared length and the budgets above. It belongs
// to one decoder, which reads it on one thread.
class GuardedAudioReader final : public AudioReader {
 public:
  GuardedAudioReader(std::unique_ptr<AudioReader> inner, PlaybackFault fault, std::uint64_t length) noexcept;
  [[nodiscard]] AudioReadResult<std::size_t> read(std::span<std::uint8_t> buffer) override;
  [[nodiscard]] AudioReadResult<std::uint64_t> seek(SeekOrigin origin, std::int64_t offset) override;

  [[nodiscard]] std::uint64_t position() const noexcept { return position_; }
  [[nodiscard]] std::uint64_t length() const noexcept { return length_; }
  [[nodiscard]] std::uint64_t remaining_read_budget() const noexcept { return read_budget_; }
  [[nodiscard]] std::uint64_t remaining_operations() const noexcept { return operations_; }
  // Set for good when the inner stream threw: every later read and seek fails with
  // "Audio reader poisoned".
  [[nodiscard]] bool poisoned() const noexcept { return poisoned_; }

 private:
  [[nodiscard]] AudioReadError fail(std::uint8_t fault, AudioReadErrorKind kind,
                                    std::string_view text) noexcept;
  [[nodiscard]] AudioReadError poison() noexcept;
  std::unique_ptr<AudioReader> inner_;
  PlaybackFault fault_;
  std::uint64_t length_;
  std::uint64_t position_ = 0;
  std::uint64_t read_budget_;
  std::uint64_t operations_ = kOperationBudget;
  bool poisoned_ = false;  // only its one decoder reads through it
};

}  // namespace zk::audio_store
