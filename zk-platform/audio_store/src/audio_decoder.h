// The platform decoder behind the checked source: libsndfile over a guarded reader, limited to PCM or
// float WAV, Ogg Vorbis and FLAC. Private to the sources of this library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "zk/audio_store/audio_source.h"

namespace zk::audio_store {

class AudioDecoder {
 public:
  // Opens a decoder on the reader; none when the stream is not one of the accepted formats or cannot
  // be decoded (the reader's fault cell tells whether reading failed).
  [[nodiscard]] static std::unique_ptr<AudioDecoder> open(std::unique_ptr<GuardedAudioReader> reader,
                                                          AudioFormat hint);
  ~AudioDecoder();
  AudioDecoder(const AudioDecoder&) = delete;
  AudioDecoder& operator=(const AudioDecoder&) = delete;

  [[nodiscard]] std::uint16_t channels() const noexcept { return channels_; }
  [[nodiscard]] std::uint32_t sample_rate() const noexcept { return rate_; }
  [[nodiscard]] std::optional<std::uint64_t> frames() const noexcept { return frames_; }
  // Decodes up to `out.size()` interleaved samples; fewer means the stream ended or failed.
  [[nodiscard]] std::size_t read(std::span<float> out) noexcept;

  // The virtual-stream callbacks of libsndfile, over a 32 KiB read buffer in front of the guard.
  [[nodiscard]] std::int64_t io_length() const noexcept;
  [[nodiscard]] std::int64_t io_seek(std::int64_t offset, int whence) noexcept;
  [[nodiscard]] std::int64_t io_read(void* destination, std::int64_t count) noexcept;
  [[nodiscard]] std::int64_t io_tell() const noexcept { return static_cast<std::int64_t>(position_); }

 private:
  explicit AudioDecoder(std::unique_ptr<GuardedAudioReader> reader);
  [[nodiscard]] bool move_reader_to(std::uint64_t target) noexcept;

  static constexpr std::size_t kReadBufferBytes = 32'768;
  std::unique_ptr<GuardedAudioReader> reader_;
  void* file_ = nullptr;  // SNDFILE*
  std::vector<std::uint8_t> buffer_;
  std::uint64_t buffer_start_ = 0;
  std::size_t buffer_length_ = 0;
  std::uint64_t position_ = 0;  // the decoder's position in the stream
  std::uint16_t channels_ = 0;
  std::uint32_t rate_ = 0;
  std::optional<std::uint64_t> frames_;
  // The rest of a frame that a single-sample read left over: libsndfile reads whole frames only.
  std::array<float, 8> carry_{};
  std::size_t carry_begin_ = 0;
  std::size_t carry_end_ = 0;
};

}  // namespace zk::audio_store
