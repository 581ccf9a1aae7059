// The frontend cue requests, the menu sounds and the desktop's audio upkeep around them.
#include "zk/cue_audio_owner/frontend_sounds.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "zk/audio/voices.h"
#include "zk/cue_present/byte_cache.h"
#include "zk/cue_present/cue_present.h"
#include "zk/frontend_cd/cd_order.h"

namespace zk::cue_audio_owner {
namespace {

// The sound index of each plain id; 255 marks the random ids and the end of the table.
constexpr std::uint8_t kRandom = 255;
constexpr std::array<std::uint8_t, 29> kIdIndex = {0,       1,  2,  3,  4,  18, 18, 5,  18,     6,
                                                   7,       8,  9,  10, 11, 12, 13, 14, 15,     5,
                                                   kRandom, 18, 18, 16, 17, 18, 19, 20, kRandom};
constexpr std::array<std::uint8_t, 4> kId20Variants = {21, 22, 2, 5};

// The worker's set, once it has arrived.
void take_arrived_menu_sounds(MenuSoundState& state) {
  if (!state.channel) return;
  if (std::optional<cue_audio::MenuSoundSet> arrived = state.channel->try_take()) {
    state.set = std::move(*arrived);
    state.channel.reset();
  }
}

}  // namespace

std::optional<std::uint8_t> frontend_sound_index(std::uint8_t id, std::uint32_t& random) {
  if (id >= kIdIndex.size()) return std::nullopt;
  if (kIdIndex[id] != kRandom) return kIdIndex[id];
  random = frontend_cd::random_step(random);
  const std::uint32_t r = frontend_cd::random_value(random);
  if (id == 20) return kId20Variants[r & 3];
  return static_cast<std::uint8_t>(23 + r % 5);
}

FrontendCueOutcome request_frontend_sound(FrontendCues& cues, const FrontendCueContext& context,
                                          std::uint8_t id) {
  // An id without a sound leaves everything, the random state included, as it was.
  const std::optional<std::uint8_t> index = frontend_sound_index(id, cues.random);
  if (!index) return {};
  if (context.store == nullptr) return {std::string(kFrontendCueUnavailable), false};
  if (cues.counter == std::numeric_limits<std::uint64_t>::max())
    return {std::string(kFrontendRequestLimit), false};
  ++cues.counter;
  cues.pending = FrontendCueRequest{.speech_bank = context.speech_bank,
                                    .bank_flag = context.bank_flag,
                                    .store = context.store,
                                    .desktop_value = context.desktop_value,
                                    .request = cues.counter,
                                    .zero = 0,
                                    .page = context.page,
                                    .sub_page = context.sub_page,
                                    .index = *index};
  FrontendCueOutcome outcome;
  if (cues.loading) {
    cues.restart_loading = true;
    outcome.cancel_load = true;
  }
  return outcome;
}

void follow_menu_store(MenuSoundState& state, const std::shared_ptr<const assets::AssetStore>& store) {
  if (store == state.store) return;
  state.store = store;
  state.set.reset();
  state.channel.reset();
  if (store == nullptr) return;
  auto channel = std::make_shared<cue_audio::MenuSoundChannel>();
  // A worker that cannot start leaves the menu without its sounds, which fail silently.
  if (cue_audio::start_menu_sound_worker(store, channel)) state.channel = std::move(channel);
}

bool play_cached_sound(MenuSoundState& state, audio::AudioHost& host, std::uint8_t id, std::uint64_t now_ms) {
  take_arrived_menu_sounds(state);
  if (state.suppress) return false;
  if (state.last_start_ms && now_ms - *state.last_start_ms < kMenuSoundThrottleMs) return false;
  if (!state.set) return false;
  const auto found = state.set->effects.find(id);
  if (found == state.set->effects.end()) return false;
  state.last_start_ms = now_ms;
  const cue_audio::SharedSound& bytes = found->second;
  auto source = cue_present::shared_bytes_source(bytes, bytes->size());
  if (!source) return false;
  return audio::play_on_channel(host, audio::AudioChannel::Speech, std::move(*source), false, false)
      .has_value();
}

void play_menu_cues(MenuSoundState& state, audio::AudioHost& host, std::vector<std::uint8_t>& cues) {
  const std::vector<std::uint8_t> queue = std::exchange(cues, {});
  std::array<bool, 256> handled{};
  for (const std::uint8_t code : queue) {
    if (std::exchange(handled[code], true)) continue;
    // The set is taken as soon as its worker is done, so the first cues after it are heard.
    take_arrived_menu_sounds(state);
    if (state.suppress || !state.set || state.set->effects.empty()) continue;
    const auto found = state.set->effects.find(code);
    if (found == state.set->effects.end() || found->second == nullptr) continue;
    // An empty sound or one over the source limit yields no source and plays nothing.
    auto source = cue_present::shared_bytes_source(found->second, found->second->size());
    if (!source) continue;
    static_cast<void>(
        audio::play_on_channel(host, audio::AudioChannel::Effects, std::move(*source), false, false));
  }
}

void stop_voice_in_slot(audio::AudioHost& host, audio::AudioChannel channel) {
  const bool any = std::ranges::any_of(
      std::as_const(host).voices(), [&](const audio::AudioVoice& voice) { return voice.channel == channel; });
  if (!any) return;
  std::vector<audio::AudioVoice>& voices = host.voices();
  for (audio::AudioVoice& voice : voices) {
    if (voice.channel == channel) voice.handle.stop();
  }
  std::erase_if(voices, [&](const audio::AudioVoice& voice) { return voice.channel == channel; });
}

void discard_prepared_audio(audio::AudioHost& host, cue_present::CueAudioState& prepared,
                            bool pending_music) {
  cue_present::reset_cue_audio(prepared, host);
  if (pending_music) stop_voice_in_slot(host, audio::AudioChannel::Music);
}

bool audio_output_wanted(const audio::AudioHost& host, bool wanted) {
  if (!wanted || host.pending()) return false;
  const audio::AudioOutputState state = host.output_state();
  if (state == audio::AudioOutputState::Ready || state == audio::AudioOutputState::Suspended) return false;
  // The user's pause of all audio holds the voices paused; nothing is opened for them.
  if (host.paused()) return false;
  return !std::ranges::all_of(host.levels(),
                              [](const audio::ChannelLevel& level) { return level.muted != 0; });
}

}  // namespace zk::cue_audio_owner
