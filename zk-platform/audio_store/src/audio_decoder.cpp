// libsndfile behind the checked source. libsndfile recognises the container itself; whatever it
// recognises outside PCM or float WAV, Ogg Vorbis and FLAC is refused as undecodable, so that the
// formats the program accepts do not grow with the library's build.
#include "audio_decoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace zk::audio_store {
namespace {

// Decodes a guarded byte stream into interleaved float samples through libsndfile, which fetches
// its bytes by calling back into the decoder. `open` passes the decoder as the user pointer, so
// the sd_ callbacks find it again and forward to the io_ methods. Those keep a logical position of
// their own and move the reader only when bytes outside the buffer are needed. `read` is the
// caller's side: it asks libsndfile for whole frames and keeps the rest of a split frame for the
// next call.
[[nodiscard]] AudioDecoder& self(void* user) noexcept {
  return *static_cast<AudioDecoder*>(user);
}

sf_count_t sd_length(void* user) {
  return self(user).io_length();
}
sf_count_t sd_seek(sf_count_t offset, int whence, void* user) {
  return self(user).io_seek(offset, whence);
}
sf_count_t sd_read(void* destination, sf_count_t count, void* user) {
  return self(user).io_read(destination, count);
}
// The stream is opened with SFM_READ, so this only fills the write slot of SF_VIRTUAL_IO and
// reports that no bytes were taken.
sf_count_t sd_write(const void*, sf_count_t, void*) {
  return 0;
}
sf_count_t sd_tell(void* user) {
  return self(user).io_tell();
}

// The encoding is judged per container: 32-bit PCM passes in WAV but is refused in FLAC, and an
// Ogg stream passes only with Vorbis inside.
[[nodiscard]] bool accepted_format(int format) noexcept {
  const int major = format & SF_FORMAT_TYPEMASK;
  const int sub = format & SF_FORMAT_SUBMASK;
  const bool pcm = sub == SF_FORMAT_PCM_S8 || sub == SF_FORMAT_PCM_16 || sub == SF_FORMAT_PCM_24;
  switch (major) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
      return pcm || sub == SF_FORMAT_PCM_U8 || sub == SF_FORMAT_PCM_32 || sub == SF_FORMAT_FLOAT ||
             sub == SF_FORMAT_DOUBLE;
    case SF_FORMAT_OGG:
      return sub == SF_FORMAT_VORBIS;
    case SF_FORMAT_FLAC:
      return pcm;
    default:
      return false;
  }
}

}  // namespace

// The buffer gets its full size here, so `io_read`, which is noexcept, never has to allocate.
AudioDecoder::AudioDecoder(std::unique_ptr<GuardedAudioReader> reader) : reader_(std::move(reader)) {
  buffer_.resize(kReadBufferBytes);
}

// The handle is closed before the members are destroyed, so a callback made during the close still
// finds the reader and the buffer.
AudioDecoder::~AudioDecoder() {
  if (file_ != nullptr) sf_close(static_cast<SNDFILE*>(file_));
}

std::unique_ptr<AudioDecoder> AudioDecoder::open(std::unique_ptr<GuardedAudioReader> reader, AudioFormat) {
  // libsndfile probes the container itself, so the format hint only chose the file; a name whose
  // extension disagrees with its content still decodes when the content is an accepted format.
  std::unique_ptr<AudioDecoder> decoder(new AudioDecoder(std::move(reader)));
  SF_VIRTUAL_IO io{sd_length, sd_seek, sd_read, sd_write, sd_tell};
  SF_INFO info{};
  // libsndfile already calls the sd_ functions during this call, so the decoder must own its
  // reader and buffer by now. It also keeps the pointer for later reads, which is why the decoder
  // lives on the heap and is never copied.
  SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, decoder.get());
  if (file == nullptr) return nullptr;
  // Stored before the checks, so that each refusal below closes the handle through the destructor.
  decoder->file_ = file;
  if (!accepted_format(info.format)) return nullptr;
  // Keeps the casts below lossless and gives `read` a channel count it can divide by.
  if (info.channels <= 0 || info.channels > std::numeric_limits<std::uint16_t>::max() ||
      info.samplerate <= 0) {
    return nullptr;
  }
  decoder->channels_ = static_cast<std::uint16_t>(info.channels);
  decoder->rate_ = static_cast<std::uint32_t>(info.samplerate);
  // SF_COUNT_MAX stands for an unknown length; `frames_` then stays empty instead of holding a
  // huge total.
  if (info.frames >= 0 && info.frames != SF_COUNT_MAX)
    decoder->frames_ = static_cast<std::uint64_t>(info.frames);
  return decoder;
}

// Fills `out` from the carried samples, then with whole frames decoded in place, then from one
// more frame read into `carry_`. With stereo, an empty carry and room for 5 samples, `whole` is 4;
// the next frame goes to `carry_`, its first sample fills the last place and its second opens the
// next call.
std::size_t AudioDecoder::read(std::span<float> out) noexcept {
  std::size_t written = 0;
  while (written < out.size() && carry_begin_ < carry_end_) out[written++] = carry_[carry_begin_++];
  if (written == out.size() || channels_ == 0) return written;
  auto* file = static_cast<SNDFILE*>(file_);
  const std::size_t whole = (out.size() - written) / channels_ * channels_;
  if (whole > 0) {
    const sf_count_t got = sf_read_float(file, out.data() + written, static_cast<sf_count_t>(whole));
    written += got > 0 ? static_cast<std::size_t>(got) : 0;
    // A short count is the end or a failure, so no further frame is tried.
    if (got < static_cast<sf_count_t>(whole)) return written;
  }
  // A frame with more channels than `carry_` has places would overrun it; such a source gets whole
  // frames only.
  if (written < out.size() && channels_ <= carry_.size()) {
    const sf_count_t got = sf_read_float(file, carry_.data(), channels_);
    carry_begin_ = 0;
    carry_end_ = got > 0 ? static_cast<std::size_t>(got) : 0;
    while (written < out.size() && carry_begin_ < carry_end_) out[written++] = carry_[carry_begin_++];
  }
  return written;
}

std::int64_t AudioDecoder::io_length() const noexcept {
  return static_cast<std::int64_t>(reader_->length());
}

std::int64_t AudioDecoder::io_seek(std::int64_t offset, int whence) noexcept {
  std::int64_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<std::int64_t>(position_);
  if (whence == SEEK_END) base = static_cast<std::int64_t>(reader_->length());
  std::int64_t target = 0;
  // The end itself is a valid target. A sum past the signed maximum wraps to a negative target, so
  // the guard is handed -1, which it refuses.
  if (__builtin_add_overflow(base, offset, &target) || target < 0 ||
      static_cast<std::uint64_t>(target) > reader_->length()) {
    // The guard records the fault and refuses; the decoder sees a failed seek.
    static_cast<void>(reader_->seek(SeekOrigin::Start, target < 0 ? -1 : target));
    return -1;
  }
  position_ = static_cast<std::uint64_t>(target);
  return target;
}

// Skipping a needless seek matters because each one costs the guard an operation; sequential
// refills cost only their read.
bool AudioDecoder::move_reader_to(std::uint64_t target) noexcept {
  if (reader_->position() == target) return true;
  return reader_->seek(SeekOrigin::Start, static_cast<std::int64_t>(target)).has_value();
}

std::int64_t AudioDecoder::io_read(void* destination, std::int64_t count) noexcept {
  if (count <= 0) return 0;
  auto* out = static_cast<std::uint8_t*>(destination);
  std::size_t wanted = static_cast<std::size_t>(count);
  std::size_t done = 0;
  while (done < wanted) {
    // With bytes 0 to 32,767 buffered, position 32,760 and 20 bytes wanted, this copies 8, the
    // refill below loads from 32,768, and the next round copies the other 12.
    if (position_ >= buffer_start_ && position_ < buffer_start_ + buffer_length_) {
      const auto offset = static_cast<std::size_t>(position_ - buffer_start_);
      const std::size_t take = std::min(wanted - done, buffer_length_ - offset);
      std::memcpy(out + done, buffer_.data() + offset, take);
      done += take;
      position_ += take;
      continue;
    }
    if (!move_reader_to(position_)) break;
    const std::size_t rest = wanted - done;
    if (rest >= kReadBufferBytes) {
      // A large read goes straight to the caller's memory.
      auto got = reader_->read(std::span<std::uint8_t>(out + done, rest));
      if (!got || *got == 0) break;
      done += *got;
      position_ += *got;
      continue;
    }
    // The refill moves neither `position_` nor `done`; the next round finds the position inside
    // the new window and copies from it.
    auto got = reader_->read(std::span<std::uint8_t>(buffer_.data(), buffer_.size()));
    if (!got || *got == 0) break;
    buffer_start_ = position_;
    buffer_length_ = *got;
  }
  return static_cast<std::int64_t>(done);
}

}  // namespace zk::audio_store
