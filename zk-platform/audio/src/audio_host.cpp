// The audio host's protocol around the output thread. The two channels between the UI thread and the
// host thread carry one message each and live in one shared link: the ready message (the mixer or an
// error code) is published through an atomic state, and the stop message is an atomic the host thread
// waits on. Each side marks its end gone when it lets go, so that neither waits for a party that left.
#include "zk/audio/audio_host.h"

#include <pthread.h>

#include <algorithm>
#include <string>

#include "zk/audio_store/read_ahead.h"
#include "zk/base/crash.h"

namespace zk::audio {

enum class ReadyState : std::uint8_t { Empty = 0, Mixer = 1, Error = 2, Taken = 3 };
enum class StopState : std::uint8_t { None = 0, Stop = 1, SenderGone = 2 };

struct OutputThreadLink {
  std::shared_ptr<platform::AudioOutput> facility;
  std::shared_ptr<std::atomic<bool>> lost;
  std::shared_ptr<std::atomic<bool>> finished;
  // The ready channel: the payload is written before the state leaves Empty.
  std::atomic<ReadyState> ready{ReadyState::Empty};
  std::shared_ptr<Mixer> mixer;
  std::uint8_t error = 0;
  std::atomic<bool> ready_sender_gone{false};
  std::atomic<bool> ready_receiver_gone{false};
  // The stop channel.
  std::atomic<StopState> stop{StopState::None};
};

// The UI thread's ends of one host thread: the ready channel's receiver, the stop channel's sender
// and the finished flag. Letting go of them tells a thread that still waits that its sender is gone.
struct AudioHost::HostEnds {
  std::shared_ptr<OutputThreadLink> link;
  explicit HostEnds(std::shared_ptr<OutputThreadLink> l) noexcept : link(std::move(l)) {}
  HostEnds(const HostEnds&) = delete;
  HostEnds& operator=(const HostEnds&) = delete;
  ~HostEnds() {
    link->ready_receiver_gone.store(true, std::memory_order_release);
    StopState none = StopState::None;
    if (link->stop.compare_exchange_strong(none, StopState::SenderGone, std::memory_order_acq_rel)) {
      link->stop.notify_all();
    }
    // A message never taken is dropped here, so that the mixer does not outlive the receiver.
    if (link->ready.load(std::memory_order_acquire) == ReadyState::Mixer) link->mixer.reset();
  }
  [[nodiscard]] bool finished() const noexcept { return link->finished->load(std::memory_order_acquire); }
  void send_stop() noexcept {
    StopState none = StopState::None;
    if (link->stop.compare_exchange_strong(none, StopState::Stop, std::memory_order_acq_rel)) {
      link->stop.notify_all();
    }
  }
};

namespace {

using audio_store::kAudioSuccess;

void* output_thread_main(void* argument) {
  std::unique_ptr<std::shared_ptr<OutputThreadLink>> link(
      static_cast<std::shared_ptr<OutputThreadLink>*>(argument));
  static_cast<void>(pthread_setname_np(pthread_self(), std::string(kAudioOutputThreadName).c_str()));
  run_audio_output(std::move(*link));
  return nullptr;
}

}  // namespace

std::string_view audio_output_state_name(AudioOutputState state) noexcept {
  switch (state) {
    case AudioOutputState::Unavailable:
      return "Unavailable";
    case AudioOutputState::Ready:
      return "Ready";
    case AudioOutputState::Suspended:
      return "Suspended";
    case AudioOutputState::Lost:
      return "Lost";
  }
  return "Unavailable";
}

float channel_factor(ChannelLevel level) noexcept {
  if (level.muted != 0) return 0.0F;
  return static_cast<float>(level.volume) / 100.0F;
}

void raise_output_lost(std::atomic<bool>& lost, platform::AudioStreamError error) noexcept {
  if (error == platform::AudioStreamError::kUnderrunOrOverrun) return;
  lost.store(true, std::memory_order_release);
}

void run_audio_output(std::shared_ptr<OutputThreadLink> link) noexcept {
  auto finish = [&] {
    link->facility->release_thread_state();
    link->ready_sender_gone.store(true, std::memory_order_release);
    link->finished->store(true, std::memory_order_release);
  };
  auto fail = [&] {
    if (link->ready.load(std::memory_order_acquire) == ReadyState::Empty) {
      link->error = audio_store::code(AudioError::OutputUnavailable);
      link->ready.store(ReadyState::Error, std::memory_order_release);
    }
    finish();
  };
  platform::AudioOutput& facility = *link->facility;
  const auto config = facility.default_output();
  if (!config || !converts_every_source_format(facility, config->format)) return fail();
  auto mixer = std::make_shared<Mixer>(link->facility, *config);
  std::shared_ptr<std::atomic<bool>> lost = link->lost;
  auto stream = facility.open_output(
      *config, mixer, [lost](platform::AudioStreamError error) { raise_output_lost(*lost, error); });
  if (!stream) return fail();
  if (!(*stream)->start()) {
    stream->reset();
    return fail();
  }
  if (link->stop.load(std::memory_order_acquire) != StopState::None ||
      link->ready_receiver_gone.load(std::memory_order_acquire)) {
    stream->reset();
    return finish();
  }
  link->mixer = std::move(mixer);
  link->ready.store(ReadyState::Mixer, std::memory_order_release);
  if (link->ready_receiver_gone.load(std::memory_order_acquire)) {
    stream->reset();
    return finish();
  }
  link->stop.wait(StopState::None, std::memory_order_acquire);
  // Closing the stream stops all playback; the mixer goes with the last of its holders.
  stream->reset();
  finish();
}

VoiceHandle::VoiceHandle(std::shared_ptr<MixerSink> sink, audio_store::PlaybackFault fault,
                         std::uint32_t sample_rate, std::shared_ptr<audio_store::ReadAhead> ahead) noexcept
    : sink_(std::move(sink)), fault_(std::move(fault)), sample_rate_(sample_rate), ahead_(std::move(ahead)) {}

VoiceHandle& VoiceHandle::operator=(VoiceHandle&& other) noexcept {
  if (this != &other) {
    if (sink_ && !detached_) stop();
    sink_ = std::move(other.sink_);
    fault_ = std::move(other.fault_);
    sample_rate_ = other.sample_rate_;
    ahead_ = std::move(other.ahead_);
    mixer_ = std::move(other.mixer_);
    detached_ = other.detached_;
  }
  return *this;
}

VoiceHandle::~VoiceHandle() {
  if (sink_ && !detached_) stop();
}

void VoiceHandle::set_volume(float volume) noexcept {
  sink_->controls.volume.store(volume, std::memory_order_release);
}
float VoiceHandle::volume() const noexcept {
  return sink_->controls.volume.load(std::memory_order_acquire);
}
void VoiceHandle::set_paused(bool paused) noexcept {
  if (!paused) sink_->released_once = true;
  sink_->controls.paused.exchange(paused, std::memory_order_acq_rel);
}
bool VoiceHandle::paused() const noexcept {
  return sink_->controls.paused.load(std::memory_order_acquire);
}
void VoiceHandle::stop() noexcept {
  sink_->controls.stopped.exchange(true, std::memory_order_acq_rel);
}
bool VoiceHandle::stopped() const noexcept {
  return sink_->controls.stopped.load(std::memory_order_acquire);
}
std::uint32_t VoiceHandle::queued() const noexcept {
  return sink_->controls.queued.load(std::memory_order_acquire);
}
bool VoiceHandle::ended() const noexcept {
  return sink_->controls.ended.load(std::memory_order_acquire);
}

bool VoiceHandle::set_playback_speed(double speed) {
  if (!mixer_) return false;
  if (!mixer_->set_speed(*sink_, speed)) return false;
  sample_rate_ = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(sink_->source_rate * speed + 0.5));
  return true;
}

void VoiceHandle::prepare_ahead() {
  if (ahead_) ahead_->fill();
}

AudioHost::AudioHost(std::shared_ptr<platform::AudioOutput> facility)
    : facility_(std::move(facility)), lost_(std::make_shared<std::atomic<bool>>(false)) {
  voices_.reserve(kReservedVoices);
  live_mixer_inputs_.reserve(kMaxMixerSinks);
  spare_cells_.reserve(kMaxMixerSinks);
  held_cells_.reserve(kMaxMixerSinks);
}

AudioHost::~AudioHost() {
  voices_.clear();
  close_audio_output();
}

void AudioHost::set_level(AudioChannel channel, ChannelLevel level) noexcept {
  levels_[static_cast<std::size_t>(channel)] = level;
  const float factor = audio::channel_factor(level);
  for (AudioVoice& voice : voices_) {
    if (voice.channel == channel) voice.handle.set_volume(factor * voice.gain);
  }
}

void AudioHost::remove_original_voices(std::uint64_t slot) noexcept {
  std::erase_if(voices_, [&](AudioVoice& voice) {
    if (voice.original_slot != slot) return false;
    voice.handle.stop();
    return true;
  });
  census_valid_ = false;
}

const VoiceCensus& AudioHost::voice_census() noexcept {
  if (census_valid_) return census_;
  // Counted in registers rather than through the census's array, whose every increment would wait
  // for the one before it.
  std::uint64_t music = 0;
  std::uint64_t effects = 0;
  std::uint64_t speech = 0;
  std::uint64_t slots = 0;
  for (const AudioVoice& voice : voices_) {
    music += voice.channel == AudioChannel::Music ? 1 : 0;
    effects += voice.channel == AudioChannel::Effects ? 1 : 0;
    speech += voice.channel == AudioChannel::Speech ? 1 : 0;
    if (voice.original_slot && *voice.original_slot < 64) slots |= std::uint64_t{1} << *voice.original_slot;
  }
  census_.voices = {music, effects, speech};
  census_.original_slots = slots;
  census_valid_ = true;
  return census_;
}

void AudioHost::set_paused(bool paused) noexcept {
  paused_ = paused;
  for (AudioVoice& voice : voices_) {
    const bool release = voice.channel == AudioChannel::Music || !match_paused_;
    if (paused) {
      voice.handle.set_paused(true);
    } else if (release) {
      voice.handle.set_paused(false);
    }
  }
  if (output_state_ == AudioOutputState::Ready && paused) output_state_ = AudioOutputState::Suspended;
  if (output_state_ == AudioOutputState::Suspended && !paused) output_state_ = AudioOutputState::Ready;
}

std::expected<bool, AudioError> AudioHost::start_audio_output() {
  if (closing_host_) {
    if (!closing_host_->finished()) return std::unexpected(AudioError::RequestsFinishing);
    closing_host_.reset();
  }
  const bool host_finished = host_ && host_->finished();
  if (mixer_ && !lost_->load(std::memory_order_acquire) && !host_finished) return false;
  if (host_) return true;
  live_mixer_inputs_.clear();
  lost_ = std::make_shared<std::atomic<bool>>(false);

  auto link = std::make_shared<OutputThreadLink>();
  link->facility = facility_;
  link->lost = lost_;
  link->finished = std::make_shared<std::atomic<bool>>(false);
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return std::unexpected(AudioError::OutputUnavailable);
  static_cast<void>(pthread_attr_setstacksize(&attributes, kAudioOutputThreadStack));
  static_cast<void>(pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED));
  auto* argument = new std::shared_ptr<OutputThreadLink>(link);
  pthread_t thread{};
  const int created = pthread_create(&thread, &attributes, output_thread_main, argument);
  pthread_attr_destroy(&attributes);
  if (created != 0) {
    delete argument;
    return std::unexpected(AudioError::OutputUnavailable);
  }
  host_ = std::make_unique<HostEnds>(std::move(link));
  return true;
}

std::uint8_t AudioHost::poll_audio_output() {
  if (!host_) return kPollNothingYet;
  OutputThreadLink& link = *host_->link;
  const ReadyState state = link.ready.load(std::memory_order_acquire);
  switch (state) {
    case ReadyState::Empty:
    case ReadyState::Taken:
      // A thread that ended without a message leaves a disconnected channel.
      if (link.ready_sender_gone.load(std::memory_order_acquire) &&
          link.ready.load(std::memory_order_acquire) == state) {
        return audio_store::code(AudioError::OutputUnavailable);
      }
      return kPollNothingYet;
    case ReadyState::Mixer:
      mixer_ = std::move(link.mixer);
      link.ready.store(ReadyState::Taken, std::memory_order_release);
      return kPollReceived;
    case ReadyState::Error:
      link.ready.store(ReadyState::Taken, std::memory_order_release);
      return link.error;
  }
  return kPollNothingYet;
}

void AudioHost::close_audio_output() {
  mixer_.reset();
  if (host_) {
    host_->send_stop();
    closing_host_ = std::move(host_);
  }
  if (closing_host_ && closing_host_->finished()) closing_host_.reset();
  live_mixer_inputs_.clear();
}

bool AudioHost::audio_output_lost() const noexcept {
  if (lost_->load(std::memory_order_acquire)) return true;
  return mixer_ && host_ && host_->finished();
}

std::expected<VoiceHandle, AudioError> AudioHost::play_source(AudioChannel channel, AudioSource source,
                                                              bool repeat) {
  last_start_reused_cells_ = false;
  if (audio_output_lost()) return std::unexpected(AudioError::OutputLost);
  if (!mixer_) return std::unexpected(AudioError::OutputUnavailable);
  // Sinks the mixer let go of are reclaimed first, so that their cells are free to be kept below.
  mixer_->reclaim();
  auto keep_spare = [&](std::shared_ptr<SinkCells>&& cells) {
    // A cell that recorded a fault keeps it for good and is never handed out again.
    if (cells->fault.value() == 0 && spare_cells_.size() < kMaxMixerSinks)
      spare_cells_.push_back(std::move(cells));
  };
  for (std::size_t i = 0; i < held_cells_.size();) {
    if (held_cells_[i].use_count() != 1) {
      ++i;
      continue;
    }
    keep_spare(std::move(held_cells_[i]));
    held_cells_[i] = std::move(held_cells_.back());
    held_cells_.pop_back();
  }
  std::size_t live = 0;
  for (std::shared_ptr<SinkCells>& cells : live_mixer_inputs_) {
    if (!cells->released.load(std::memory_order_acquire)) {
      if (&live_mixer_inputs_[live] != &cells) live_mixer_inputs_[live] = std::move(cells);
      ++live;
      continue;
    }
    // Only the UI thread copies these pointers, so a count of one means nothing else holds the
    // block; one still held is looked at again at later starts.
    if (cells.use_count() == 1) {
      keep_spare(std::move(cells));
    } else if (held_cells_.size() < kMaxMixerSinks) {
      held_cells_.push_back(std::move(cells));
    }
  }
  live_mixer_inputs_.resize(live);
  if (live_mixer_inputs_.size() >= kMaxMixerSinks) return std::unexpected(AudioError::RequestsFinishing);
  std::shared_ptr<SinkCells> cells;
  if (!spare_cells_.empty()) {
    cells = std::move(spare_cells_.back());
    spare_cells_.pop_back();
    cells->released.store(false, std::memory_order_relaxed);
    last_start_reused_cells_ = true;
  } else {
    cells = std::make_shared<SinkCells>();
  }
  live_mixer_inputs_.push_back(cells);
  // The host's copy keeps the cells alive, so the sink can take this one.
  MixerInputFlag flag(cells, &cells->released);
  std::atomic<bool>& released = cells->released;
  auto fail = [&](AudioError error) {
    released.store(true, std::memory_order_release);
    return std::unexpected(error);
  };

  std::unique_ptr<audio_store::PlaybackSource> playable;
  audio_store::PlaybackFault fault;
  std::shared_ptr<audio_store::ReadAhead> ahead;
  std::uint32_t rate = 0;
  // A sound whose bytes were decoded ahead of time plays from its samples: no decoder is opened,
  // and the stream is still held to its declared length.
  std::unique_ptr<audio_store::DecodedSource> decoded;
  if (!repeat && source.decoded != nullptr) {
    decoded =
        audio_store::decoded_source(source.decoded, channel, audio_store::PlaybackFault(cells, &cells->fault),
                                    mixer_->take_spare_decoded_source());
  }
  if (decoded) {
    if (auto checked = audio_store::check_declared_length(*source.reader, source.length); !checked) {
      return fail(checked.error());
    }
    fault = decoded->fault();
    rate = decoded->sample_rate();
    playable = std::move(decoded);
  } else {
    // Every other sound is decoded while it plays: on this thread, ahead of the mixer, which only
    // copies what is ready. Its faults reach the voice's cell when the mixer reaches them.
    std::unique_ptr<audio_store::PlaybackSource> inner;
    audio_store::PlaybackFault inner_fault;
    std::shared_ptr<audio_store::RepeatedPasses> passes;
    if (!repeat) {
      auto checked = audio_store::build_checked_source(std::move(source), channel);
      if (!checked) return fail(checked.error());
      inner_fault = (*checked)->fault();
      inner = std::move(*checked);
    } else {
      if (source.length < 1 || source.length > audio_store::kMaxRepeatedSourceBytes ||
          source.format == audio_store::AudioFormat::None) {
        return fail(AudioError::ReadFailed);
      }
      auto shared = audio_store::SharedAudioReader::wrap(std::move(source.reader));
      auto checked = audio_store::build_checked_source(
          AudioSource{shared->open_reader(), source.length, source.format}, channel);
      if (!checked) return fail(checked.error());
      passes = std::make_shared<audio_store::RepeatedPasses>(std::move(shared), source.length, source.format,
                                                             channel);
      auto looped = std::make_unique<audio_store::RepeatedSource>(std::move(*checked), passes);
      inner_fault = looped->fault();
      inner = std::move(looped);
    }
    rate = inner->sample_rate();
    fault = audio_store::PlaybackFault(cells, &cells->fault);
    ahead = std::make_shared<audio_store::ReadAhead>(std::move(inner), std::move(inner_fault), fault,
                                                     std::move(passes));
    ahead->fill();
    playable = std::make_unique<audio_store::ReadAheadSource>(ahead);
  }
  auto sink = mixer_->attach(std::move(playable), std::move(flag));
  if (!sink) return fail(sink.error());
  VoiceHandle handle(std::move(*sink), std::move(fault), rate, std::move(ahead));
  handle.mixer_ = mixer_;
  return handle;
}

}  // namespace zk::audio
