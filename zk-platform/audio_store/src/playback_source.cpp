// Preparation and the checked and repeated sources. Every sample handed to the mixer has passed the
// format, budget and finiteness checks; a fault ends the source and stays in its cell for the voice
// list to report.
#include "zk/audio_store/playback_source.h"

#include <algorithm>
#include <cmath>

#include "audio_decoder.h"

namespace zk::audio_store {
namespace {

// A fault raised in the cell outranks the caller's own guess: a read fault (1) during opening is
// reported as ReadFailed, and `when_clean` is used when the cell still holds 0.
[[nodiscard]] AudioError error_from_cell(std::uint8_t fault, AudioError when_clean) noexcept {
  return fault == 0 ? when_clean : audio_error_from_fault(fault);
}

}  // namespace

// `rate_` and `channels_` are read through `decoder_`, because the parameter has been moved from
// by then, so `decoder_` must be declared before them. `first_sample` is the sample that
// build_checked_source already took out of this decoder.
CheckedSource::CheckedSource(std::unique_ptr<AudioDecoder> decoder, PlaybackFault fault, float first_sample,
                             std::uint64_t sample_budget) noexcept
    : decoder_(std::move(decoder)),
      fault_(std::move(fault)),
      first_(first_sample),
      sample_budget_(sample_budget),
      rate_(decoder_->sample_rate()),
      channels_(decoder_->channels()) {}

CheckedSource::~CheckedSource() = default;

std::optional<std::uint64_t> CheckedSource::total_frames() const noexcept {
  return decoder_->frames();
}

bool CheckedSource::format_changed() const noexcept {
  return decoder_->channels() != channels_ || decoder_->sample_rate() != rate_;
}

// Yields checked samples and may return fewer than it wrote, so callers must use the returned
// count. A format or read fault drops the whole block, while a budget or finiteness fault keeps
// the samples before it.
std::size_t CheckedSource::pull_samples(std::span<float> out) {
  constexpr auto kFormat = static_cast<std::uint8_t>(PlaybackFaultKind::FormatChanged);
  if (finished_ || out.empty()) return 0;
  if (fault_->value() != 0) {
    finished_ = true;
    return 0;
  }
  if (format_changed()) {
    fault_->raise(kFormat);
    finished_ = true;
    return 0;
  }
  std::size_t count = 0;
  // The sample decoded during preparation goes out first, and one fewer is asked of the decoder.
  // For a 100-sample mono sound and a block of 150, the decoder is asked for 149, gives 99, and
  // `count` becomes 100.
  if (first_) {
    out[0] = *first_;
    first_.reset();
    count = 1;
  }
  const std::size_t wanted = out.size() - count;
  const std::size_t decoded = decoder_->read(out.subspan(count, wanted));
  count += decoded;
  if (decoded < wanted) finished_ = true;  // the natural end, unless a fault says otherwise below
  // The format is compared again after decoding, since this block may straddle the change and mix
  // samples of two layouts.
  if (format_changed()) {
    fault_->raise(kFormat);
    finished_ = true;
    return 0;
  }
  if (fault_->value() != 0) {
    finished_ = true;
    return 0;
  }
  std::size_t yielded = 0;
  for (; yielded < count; ++yielded) {
    // The budget is tested before a sample is accepted, so a source holding exactly its budget
    // ends without a fault and one more sample raises DurationExceeded.
    if (sample_budget_ == 0) {
      fault_->raise(static_cast<std::uint8_t>(PlaybackFaultKind::DurationExceeded));
      finished_ = true;
      break;
    }
    if (!std::isfinite(out[yielded])) {
      fault_->raise(static_cast<std::uint8_t>(PlaybackFaultKind::InvalidSample));
      finished_ = true;
      break;
    }
    --sample_budget_;
  }
  return yielded;
}

// Measures the stream by seeking to its end, then puts it back at byte 0 for the decoder. A
// differing size is LengthChanged; a failed or throwing seek is ReadFailed.
std::expected<void, AudioError> check_declared_length(AudioReader& reader, std::uint64_t length) {
  // A stream that throws cannot be read: it fails like a failed seek.
  try {
    const auto end = reader.seek(SeekOrigin::End, 0);
    if (!end) return std::unexpected(AudioError::ReadFailed);
    if (*end != length) return std::unexpected(AudioError::LengthChanged);
    const auto start = reader.seek(SeekOrigin::Start, 0);
    if (!start || *start != 0) return std::unexpected(AudioError::ReadFailed);
  } catch (...) {
    return std::unexpected(AudioError::ReadFailed);
  }
  return {};
}

// Takes the source by value, so its reader is consumed even when the result is an error. `channel`
// decides the duration limit alone.
std::expected<std::unique_ptr<CheckedSource>, AudioError> build_checked_source(AudioSource source,
                                                                               AudioChannel channel) {
  if (auto checked = check_declared_length(*source.reader, source.length); !checked) {
    return std::unexpected(checked.error());
  }

  auto fault = std::make_shared<PlaybackFaultCell>();
  // The guard and the finished source share one cell, which is how a read fault inside the decoder
  // reaches pull_samples.
  auto guarded = std::make_unique<GuardedAudioReader>(std::move(source.reader), fault, source.length);
  auto decoder = AudioDecoder::open(std::move(guarded), source.format);
  if (!decoder) return std::unexpected(error_from_cell(fault->value(), AudioError::Undecodable));
  // Zero is refused too, because decode_whole_source later takes a remainder by the channel count.
  if (decoder->channels() > kMaxSourceChannels || decoder->channels() == 0) {
    return std::unexpected(AudioError::ChannelCount);
  }
  if (decoder->sample_rate() > kMaxSourceSampleRate || decoder->sample_rate() == 0) {
    return std::unexpected(AudioError::SampleRate);
  }
  // Speech, at 120 seconds, allows 2,646,000 frames at 22,050 Hz; frame 2,646,001 is refused.
  const std::uint64_t limit = duration_limit_seconds(channel);
  // A duration of exactly the limit's seconds plus any fraction exceeds it: compare whole frames.
  if (const auto frames = decoder->frames(); frames && *frames > limit * decoder->sample_rate()) {
    return std::unexpected(AudioError::DurationExceeded);
  }
  float first = 0.0F;
  // One sample is decoded now so that an empty source fails in preparation instead of during
  // playback.
  if (decoder->read(std::span<float>(&first, 1)) != 1) {
    return std::unexpected(error_from_cell(fault->value(), AudioError::NoSamples));
  }
  if (!std::isfinite(first)) return std::unexpected(AudioError::InvalidSamples);
  if (fault->value() != 0) return std::unexpected(audio_error_from_fault(fault->value()));
  // The budget counts samples, not frames: 120 s of stereo at 22,050 Hz gives 5,292,000. It also
  // bounds decoders that report no frame count, and it must be computed before `decoder` is moved
  // away.
  const std::uint64_t budget = limit * decoder->sample_rate() * decoder->channels();
  return std::make_unique<CheckedSource>(std::move(decoder), std::move(fault), first, budget);
}

// Copies from the shared sound without decoding. When a block ends exactly on the last sample,
// `finished_` stays false until the next pull returns 0.
std::size_t DecodedSource::pull_samples(std::span<float> out) {
  if (finished_ || out.empty()) return 0;
  if (fault_->value() != 0) {
    finished_ = true;
    return 0;
  }
  const std::vector<float>& samples = sound_->samples;
  std::size_t count = std::min(out.size(), samples.size() - position_);
  // The samples still within the budget are delivered along with the fault: a budget of 100 and a
  // block of 512 yield 100.
  if (count > sample_budget_) {
    count = static_cast<std::size_t>(sample_budget_);
    fault_->raise(static_cast<std::uint8_t>(PlaybackFaultKind::DurationExceeded));
    finished_ = true;
  }
  std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(position_), count, out.begin());
  position_ += count;
  sample_budget_ -= count;
  if (count < out.size()) finished_ = true;
  return count;
}

// An error means preparation refused the source. A null sound inside a successful result means it
// is not kept: it is over `max_samples`, faulted while decoding, or does not end on a whole frame.
std::expected<SharedDecodedSound, AudioError> decode_whole_source(AudioSource source, AudioChannel channel,
                                                                  std::uint64_t max_samples) {
  auto checked = build_checked_source(std::move(source), channel);
  if (!checked) return std::unexpected(checked.error());
  CheckedSource& pass = **checked;
  auto sound = std::make_shared<DecodedSound>();
  sound->sample_rate = pass.sample_rate();
  sound->channels = pass.channel_count();
  // A declared length lets the samples be taken in one allocation; it is only a hint, bounded here.
  if (const auto frames = pass.total_frames()) {
    const std::uint64_t expected = *frames * sound->channels;
    if (expected > max_samples) return SharedDecodedSound{};
    sound->samples.reserve(static_cast<std::size_t>(expected));
  }
  constexpr std::size_t kBlock = 4'096;
  std::size_t size = 0;
  while (!pass.finished()) {
    // The vector grows by a block and is cut back to what arrived. The span is taken after the
    // resize, which may move the storage.
    sound->samples.resize(size + kBlock);
    const std::size_t pulled = pass.pull_samples(std::span<float>(sound->samples.data() + size, kBlock));
    size += pulled;
    sound->samples.resize(size);
    // Without a declared length the limit is noticed after a block, so the vector overshoots it by
    // at most 4,096 samples.
    if (size > max_samples) return SharedDecodedSound{};
    if (pulled == 0) break;
  }
  if (pass.fault()->value() != 0 || size == 0 || size % sound->channels != 0) return SharedDecodedSound{};
  sound->samples.shrink_to_fit();
  return SharedDecodedSound(std::move(sound));
}

// Drops the shared sound and cell so that an idle source does not keep them alive. Call restart
// before pulling again, because pull_samples dereferences both unless `finished_` is set.
void DecodedSource::release_sound() noexcept {
  sound_.reset();
  fault_.reset();
}

// Resets everything pull_samples reads but checks nothing; decoded_source has validated the sound
// and computed the budget.
void DecodedSource::restart(SharedDecodedSound sound, PlaybackFault fault,
                            std::uint64_t sample_budget) noexcept {
  sound_ = std::move(sound);
  fault_ = std::move(fault);
  sample_budget_ = sample_budget;
  position_ = 0;
  finished_ = false;
}

std::unique_ptr<DecodedSource> decoded_source(const SharedDecodedSound& sound, AudioChannel channel) {
  return decoded_source(sound, channel, nullptr, nullptr);
}

// Returns null for a sound it cannot play, and `spare`, held by value, is then destroyed.
// Otherwise a spare is restarted in place of a new allocation.
std::unique_ptr<DecodedSource> decoded_source(const SharedDecodedSound& sound, AudioChannel channel,
                                              PlaybackFault fault, std::unique_ptr<DecodedSource> spare) {
  // The order matters: null is tested before any field, and zero channels before the remainder.
  if (sound == nullptr || sound->channels == 0 || sound->channels > kMaxSourceChannels ||
      sound->sample_rate == 0 || sound->sample_rate > kMaxSourceSampleRate || sound->samples.empty() ||
      sound->samples.size() % sound->channels != 0) {
    return nullptr;
  }
  const std::uint64_t budget = duration_limit_seconds(channel) * sound->sample_rate * sound->channels;
  if (sound->samples.size() > budget) return nullptr;
  if (fault == nullptr) fault = std::make_shared<PlaybackFaultCell>();
  if (spare == nullptr) return std::make_unique<DecodedSource>(sound, std::move(fault), budget);
  spare->restart(sound, std::move(fault), budget);
  return spare;
}

// Proves the source playable by building and discarding a probe, then returns a fresh reader over
// the same shared stream. Music is refused whatever its size.
std::expected<AudioSource, AudioError> open_audio_source(AudioChannel channel, AudioSource source) {
  if (channel == AudioChannel::Music || source.length > kMaxPreparedSourceBytes) {
    return std::unexpected(AudioError::SourceSize);
  }
  auto shared = SharedAudioReader::wrap(std::move(source.reader));
  if (source.length == 0 || source.format == AudioFormat::None)
    return std::unexpected(AudioError::ReadFailed);
  auto probe =
      build_checked_source(AudioSource{shared->open_reader(), source.length, source.format}, channel);
  if (!probe) return std::unexpected(probe.error());
  // The arrow reaches the unique_ptr, so this destroys the probe with its decoder; it does not
  // rewind it.
  probe->reset();
  return AudioSource{shared->open_reader(), source.length, source.format};
}

// Channel and rate refusals become FormatChanged, because the first pass had met those limits.
// Errors without a case, such as LengthChanged, become ReadFailure.
std::uint8_t repeat_fault_from_error(AudioError error) noexcept {
  switch (error) {
    case AudioError::ChannelCount:
    case AudioError::SampleRate:
    case AudioError::FormatChanged:
      return static_cast<std::uint8_t>(PlaybackFaultKind::FormatChanged);
    case AudioError::DurationExceeded:
      return static_cast<std::uint8_t>(PlaybackFaultKind::DurationExceeded);
    case AudioError::DecodingWorkExhausted:
      return static_cast<std::uint8_t>(PlaybackFaultKind::WorkExhausted);
    case AudioError::InvalidSamples:
      return static_cast<std::uint8_t>(PlaybackFaultKind::InvalidSample);
    default:
      return static_cast<std::uint8_t>(PlaybackFaultKind::ReadFailure);
  }
}

RepeatedPasses::~RepeatedPasses() {
  delete next_.exchange(nullptr);
  delete retired_.exchange(nullptr);
}

// Frees the replaced pass, then builds at most one pass ahead. A failure is kept, so no further
// pass is built after it.
void RepeatedPasses::prepare_ahead() {
  delete retired_.exchange(nullptr, std::memory_order_acq_rel);
  if (!loops() || next_.load(std::memory_order_acquire) != nullptr ||
      failure_.load(std::memory_order_acquire) != kAudioSuccess) {
    return;
  }
  auto pass = build_checked_source(AudioSource{shared_->open_reader(), length_, format_}, channel_);
  if (!pass) {
    failure_.store(code(pass.error()), std::memory_order_release);
    return;
  }
  // A plain store loses nothing, as `next_` was seen null above and take_next can merely empty it.
  // This relies on one thread at a time calling prepare_ahead.
  next_.store(pass->release(), std::memory_order_release);
}

std::unique_ptr<CheckedSource> RepeatedPasses::take_next() noexcept {
  // A pass is handed out only while the retired slot is free, so that the pass it replaces always
  // finds room there and is never released on the mixer's thread.
  if (retired_.load(std::memory_order_acquire) != nullptr) return nullptr;
  return std::unique_ptr<CheckedSource>(next_.exchange(nullptr, std::memory_order_acq_rel));
}

std::optional<AudioError> RepeatedPasses::failure() const noexcept {
  return audio_error_from_code(failure_.load(std::memory_order_acquire));
}

void RepeatedPasses::retire(std::unique_ptr<CheckedSource> pass) noexcept {
  delete retired_.exchange(pass.release(), std::memory_order_acq_rel);
}

// `fault_` is the first pass's cell and stays the reported one for the whole loop; later passes
// raise in their own cells. `first` must not be null.
RepeatedSource::RepeatedSource(std::unique_ptr<CheckedSource> first,
                               std::shared_ptr<RepeatedPasses> passes) noexcept
    : current_(std::move(first)),
      passes_(std::move(passes)),
      fault_(current_->fault()),
      rate_(current_->sample_rate()),
      channels_(current_->channel_count()) {}

void RepeatedSource::end_with(std::uint8_t fault) noexcept {
  if (fault != 0) fault_->raise(fault);
  finished_ = true;
}

// Fills one block across passes: with 100-sample passes, a block of 150 takes 100 from the first
// and 50 from the second. Samples written before a fault are still returned.
std::size_t RepeatedSource::pull_samples(std::span<float> out) {
  std::size_t written = 0;
  while (!finished_ && written < out.size()) {
    if (fault_->value() != 0) {
      end_with(0);
      break;
    }
    written += current_->pull_samples(out.subspan(written));
    if (!current_->finished()) continue;
    const std::uint8_t fault = current_->fault()->value();
    if (fault != 0) {
      // Faults up to DurationExceeded (4) pass unchanged, and higher values become InvalidSample
      // (5).
      end_with(fault <= static_cast<std::uint8_t>(PlaybackFaultKind::DurationExceeded)
                   ? fault
                   : static_cast<std::uint8_t>(PlaybackFaultKind::InvalidSample));
      break;
    }
    if (!passes_->loops()) {
      end_with(0);
      break;
    }
    // Null leaves the finished pass in `current_`; the next pull gets 0 from it and asks again.
    auto next = passes_->take_next();
    if (!next) {
      // No pass is ready yet: the sound resumes from the next pull once the UI thread prepared one.
      if (const auto failure = passes_->failure()) end_with(repeat_fault_from_error(*failure));
      break;
    }
    if (next->sample_rate() != rate_ || next->channel_count() != channels_) {
      // The refused pass goes to the retired slot too, so prepare_ahead frees it rather than this
      // thread.
      passes_->retire(std::move(next));
      end_with(static_cast<std::uint8_t>(PlaybackFaultKind::FormatChanged));
      break;
    }
    passes_->retire(std::move(current_));
    current_ = std::move(next);
  }
  return written;
}

}  // namespace zk::audio_store
