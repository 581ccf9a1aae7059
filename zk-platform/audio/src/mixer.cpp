// Sink slots change hands through one atomic state each: the UI thread fills a free slot and marks
// it attached, the callback mixes attached slots and marks one dropped when its sound ended or was
// stopped, and the UI thread frees dropped slots. The callback never frees, allocates or locks.
#include "zk/audio/mixer.h"

#include <algorithm>
#include <typeinfo>

namespace zk::audio {
namespace {

using audio_store::AudioError;

// Frames pulled from a source per round; the pulled buffer holds this many frames of the source.
constexpr std::size_t kPullFrames = 1'024;
constexpr std::size_t kMinConvertedFrames = 4'096;
constexpr std::array<std::uint32_t, 2> kCheckedRates = {100, 192'000};

}  // namespace

MixerSink::~MixerSink() {
  controls.queued.store(0, std::memory_order_release);
  controls.ended.store(true, std::memory_order_release);
  if (done) done->store(true, std::memory_order_release);
}

Mixer::Mixer(std::shared_ptr<platform::AudioOutput> facility, platform::AudioDeviceConfig config)
    : facility_(std::move(facility)), config_(config) {
  const std::size_t frames = std::max<std::size_t>(config.buffer_frames, kMinConvertedFrames);
  converted_.resize(frames * config.format.channels);
  spare_sinks_.reserve(kMaxMixerSinks);
  spare_decoded_.reserve(kMaxMixerSinks);
  held_sinks_.reserve(kMaxMixerSinks);
}

Mixer::~Mixer() = default;

std::expected<std::shared_ptr<MixerSink>, AudioError> Mixer::attach(
    std::unique_ptr<audio_store::PlaybackSource> source, MixerInputFlag done) {
  reclaim();
  std::size_t slot = kMaxMixerSinks;
  for (std::size_t i = 0; i < kMaxMixerSinks; ++i) {
    if (states_[i].load(std::memory_order_acquire) == SlotState::Free) {
      slot = i;
      break;
    }
  }
  if (slot == kMaxMixerSinks) return std::unexpected(AudioError::RequestsFinishing);
  std::shared_ptr<MixerSink> sink;
  if (!spare_sinks_.empty()) {
    sink = std::move(spare_sinks_.back());
    spare_sinks_.pop_back();
  } else {
    sink = std::make_shared<MixerSink>();
  }
  sink->source_rate = source->sample_rate();
  sink->source_channels = source->channel_count();
  sink->converter_input = {sink->source_rate, sink->source_channels};
  sink->converter = take_converter(sink->converter_input);
  if (!sink->converter) {
    keep_spare_sink(std::move(sink));
    return std::unexpected(AudioError::OutputUnavailable);
  }
  if (sink->pulled.capacity() == 0 && !spare_pulled_.empty()) {
    sink->pulled = std::move(spare_pulled_.back());
    spare_pulled_.pop_back();
  }
  // The buffer's old contents never reach the output: every round overwrites what it mixes.
  sink->pulled.resize(kPullFrames * sink->source_channels);
  sink->source = std::move(source);
  sink->done = std::move(done);
  sink->controls.queued.store(1, std::memory_order_relaxed);
  owned_[slot] = sink;
  sinks_[slot] = sink.get();
  states_[slot].store(SlotState::Attached, std::memory_order_release);
  return sink;
}

bool Mixer::set_speed(MixerSink& sink, double speed) {
  if (sink.released_once || !(speed > 0.0)) return false;
  const double rate = static_cast<double>(sink.source_rate) * speed;
  if (rate < 1.0 || rate > 4'294'967'295.0) return false;
  const platform::AudioFormatSpec input{static_cast<std::uint32_t>(rate + 0.5), sink.source_channels};
  auto converter = take_converter(input);
  if (!converter) return false;
  // The callback has not touched a sink that was never released, so the swap needs no handshake.
  pool_converter(sink.converter_input, std::move(sink.converter));
  sink.converter = std::move(converter);
  sink.converter_input = input;
  return true;
}

std::unique_ptr<platform::AudioConverter> Mixer::take_converter(platform::AudioFormatSpec input) {
  for (auto it = pool_.rbegin(); it != pool_.rend(); ++it) {
    if (it->input != input) continue;
    std::unique_ptr<platform::AudioConverter> converter = std::move(it->converter);
    pool_.erase(std::next(it).base());
    return converter;
  }
  auto made = facility_->make_converter(input, config_.format);
  if (!made) return nullptr;
  return std::move(*made);
}

void Mixer::pool_converter(platform::AudioFormatSpec input,
                           std::unique_ptr<platform::AudioConverter> converter) {
  // A converter that cannot be emptied would hand the end of one sound to the next: it is released.
  if (converter == nullptr || !converter->reset()) return;
  if (pool_.size() >= kConverterPoolSize) pool_.erase(pool_.begin());
  pool_.push_back(PooledConverter{input, std::move(converter)});
}

void Mixer::reclaim() {
  for (std::size_t i = 0; i < held_sinks_.size();) {
    if (held_sinks_[i].use_count() != 1) {
      ++i;
      continue;
    }
    keep_spare_sink(std::move(held_sinks_[i]));
    held_sinks_[i] = std::move(held_sinks_.back());
    held_sinks_.pop_back();
  }
  for (std::size_t i = 0; i < kMaxMixerSinks; ++i) {
    if (states_[i].load(std::memory_order_acquire) != SlotState::Dropped) continue;
    // The callback marked the slot dropped after its last use of the sink, so its converter is free.
    MixerSink& sink = *owned_[i];
    pool_converter(sink.converter_input, std::move(sink.converter));
    sinks_[i] = nullptr;
    // A sink no handle holds any more is emptied and kept; the others are kept once their last
    // handle is gone (a sound that ended while its voice was kept), or go with that handle.
    if (owned_[i].use_count() == 1) {
      keep_spare_sink(std::move(owned_[i]));
    } else if (held_sinks_.size() < kMaxMixerSinks) {
      held_sinks_.push_back(std::move(owned_[i]));
    } else {
      if (spare_pulled_.size() < kConverterPoolSize) spare_pulled_.push_back(std::move(sink.pulled));
      owned_[i].reset();
    }
    states_[i].store(SlotState::Free, std::memory_order_release);
  }
}

void Mixer::keep_spare_sink(std::shared_ptr<MixerSink> sink) {
  MixerSink& s = *sink;
  // What the sink's destructor would tell its holders, before its parts are let go.
  s.controls.queued.store(0, std::memory_order_release);
  s.controls.ended.store(true, std::memory_order_release);
  if (s.done) s.done->store(true, std::memory_order_release);
  s.done.reset();
  if (s.converter) pool_converter(s.converter_input, std::move(s.converter));
  // The decoded-sample source is final, so its type is compared rather than searched for.
  const audio_store::PlaybackSource* source = s.source.get();
  if (source != nullptr && typeid(*source) == typeid(audio_store::DecodedSource) &&
      spare_decoded_.size() < kMaxMixerSinks) {
    auto* decoded = static_cast<audio_store::DecodedSource*>(s.source.release());
    decoded->release_sound();
    spare_decoded_.emplace_back(decoded);
  }
  s.source.reset();
  if (spare_sinks_.size() >= kMaxMixerSinks) return;
  s.controls.paused.store(true, std::memory_order_relaxed);
  s.controls.stopped.store(false, std::memory_order_relaxed);
  s.controls.volume.store(1.0F, std::memory_order_relaxed);
  s.controls.ended.store(false, std::memory_order_relaxed);
  s.converter_input = {};
  s.source_rate = 0;
  s.source_channels = 0;
  s.source_done = false;
  s.released_once = false;
  spare_sinks_.push_back(std::move(sink));
}

std::unique_ptr<audio_store::DecodedSource> Mixer::take_spare_decoded_source() noexcept {
  if (spare_decoded_.empty()) return nullptr;
  std::unique_ptr<audio_store::DecodedSource> source = std::move(spare_decoded_.back());
  spare_decoded_.pop_back();
  return source;
}

std::size_t Mixer::attached_sinks() const noexcept {
  return static_cast<std::size_t>(std::count_if(states_.begin(), states_.end(), [](const auto& state) {
    return state.load(std::memory_order_acquire) == SlotState::Attached;
  }));
}

void Mixer::drop(std::size_t slot) noexcept {
  MixerSink& sink = *sinks_[slot];
  sink.controls.queued.store(0, std::memory_order_release);
  sink.controls.ended.store(true, std::memory_order_release);
  if (sink.done) sink.done->store(true, std::memory_order_release);
  states_[slot].store(SlotState::Dropped, std::memory_order_release);
}

bool Mixer::mix_sink(MixerSink& sink, std::span<float> out) noexcept {
  const float volume = sink.controls.volume.load(std::memory_order_relaxed);
  std::size_t produced = 0;
  while (produced < out.size()) {
    if (sink.converter->available() == 0) {
      if (sink.source_done) break;
      std::size_t pulled = sink.source->pull_samples(sink.pulled);
      if (pulled < sink.pulled.size() && sink.source->finished()) sink.source_done = true;
      pulled -= pulled % sink.source_channels;  // a fault may end a source inside a frame
      if (pulled > 0 && !sink.converter->put(std::span<const float>(sink.pulled.data(), pulled))) {
        sink.source_done = true;
      }
      if (sink.source_done) sink.converter->flush();
      if (pulled == 0 && !sink.source_done) break;  // a looping sound waits for its next pass
      continue;
    }
    const std::size_t want = std::min(out.size() - produced, converted_.size());
    const std::size_t got = sink.converter->take(std::span<float>(converted_.data(), want));
    if (got == 0) break;
    for (std::size_t k = 0; k < got; ++k) out[produced + k] += converted_[k] * volume;
    produced += got;
  }
  return sink.source_done && sink.converter->available() == 0;
}

void Mixer::render(std::span<float> interleaved) noexcept {
  std::fill(interleaved.begin(), interleaved.end(), 0.0F);
  for (std::size_t i = 0; i < kMaxMixerSinks; ++i) {
    if (states_[i].load(std::memory_order_acquire) != SlotState::Attached) continue;
    MixerSink& sink = *sinks_[i];
    if (sink.controls.stopped.load(std::memory_order_acquire)) {
      drop(i);
      continue;
    }
    if (sink.controls.paused.load(std::memory_order_acquire)) continue;
    if (mix_sink(sink, interleaved)) drop(i);
  }
  renders_.fetch_add(1, std::memory_order_release);
}

bool converts_every_source_format(platform::AudioOutput& facility, platform::AudioFormatSpec device) {
  for (std::uint16_t channels = 1; channels <= audio_store::kMaxSourceChannels; ++channels) {
    for (const std::uint32_t rate : kCheckedRates) {
      if (!facility.make_converter({rate, channels}, device)) return false;
    }
  }
  return true;
}

}  // namespace zk::audio
