// The desktop's audio over its host: the per-frame pump, the frontend cue loads, the menu sounds and
// the audio of an installed local match.
#include "zk/cue_audio_owner/desktop_audio.h"

#include "zk/frontend_samples/frontend_samples.h"

#include <algorithm>

#include <fmt/format.h>
#include <utility>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/audio/voices.h"
#include "zk/cue_commit/sound_names.h"
#include "zk/cue_present/byte_cache.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_status.h"
#include "zk/frontend_waveform/frontend_cue_job.h"
#include "zk/jobs/source_jobs.h"
#include "zk/playlist/playlist.h"
#include "zk/preparation/match_preparation.h"
#include "zk/runtime/match_runtime.h"
#include "zk/shell/audio_records.h"
#include "zk/shell/desktop_state.h"
#include "zk/ui/context.h"

namespace zk::cue_audio_owner {
namespace {

// The three delays pump passes on when it asks for another frame: the shortest while an output
// opening is pending, a longer one while voices are live, the longest while a lost output waits
// for its next try.
constexpr ui::RepaintDelay kOpeningRepaint{0, 16'000'000};
constexpr ui::RepaintDelay kVoiceRepaint{0, 100'000'000};
constexpr ui::RepaintDelay kRetryRepaint{0, 300'000'000};

// The default order when none is applied: every title, checked.
std::array<std::uint32_t, frontend_cd::kCdOrderWords> every_title() {
  // Words past the ninth stay zero and so carry no checked bit; word 0 is the bit alone and word 8
  // is 8 with the bit set.
  std::array<std::uint32_t, frontend_cd::kCdOrderWords> words{};
  for (std::uint32_t i = 0; i < kOriginalCdTitles; ++i) words[i] = i | frontend_cd::kCheckedBit;
  return words;
}

// Stops every voice not marked persistent, keeping the order of the others.
void stop_transient_voices(audio::AudioHost& host) {
  // Voices are stopped in a first pass and erased in a second, because an erased entry takes its
  // handle with it. Both passes test the same flag, so a kept voice is neither stopped nor
  // removed.
  std::vector<audio::AudioVoice>& voices = host.voices();
  for (audio::AudioVoice& voice : voices) {
    if (!voice.keep) voice.handle.stop();
  }
  std::erase_if(voices, [](const audio::AudioVoice& voice) { return !voice.keep; });
}

}  // namespace

DesktopAudio::DesktopAudio(std::shared_ptr<platform::AudioOutput> facility)
    : host_(std::make_unique<audio::AudioHost>(std::move(facility))) {
  // The desk holds a plain pointer to the host, which stays valid because host_ is never replaced
  // and the class can't be copied.
  desk_.host = host_.get();
}

DesktopAudio::~DesktopAudio() {
  // The voices go before the output closes, so that no sink outlives its host's bookkeeping.
  stop_transient_voices(*host_);
  // The pass above skips voices marked keep; this one goes by channel and so also ends kept voices
  // on the music channel.
  stop_voice_in_slot(*host_, audio::AudioChannel::Music);
  host_->close_audio_output();
}

// Brings the desk in line with the desktop, and is called first by both pump and step_music. The
// costly reset runs only when the runtime pointer differs from the last one bound, so repeated
// calls within a frame just refresh the store, the session, the result flag and the end music
// request.
void DesktopAudio::bind_desk(shell::DesktopState& desktop) {
  desktop_ = &desktop;
  desk_.store = desktop.asset_store();
  runtime::MatchRuntime* runtime = desktop.match_runtime();
  if (runtime != bound_runtime_) {
    // The match that ended takes its sounds and its music with it.
    if (bound_runtime_ != nullptr) {
      // Skipped when no runtime was bound before, so the first match to arrive doesn't cut off
      // sounds already playing.
      stop_transient_voices(*host_);
      desk_.current.reset();
      desk_.shelf.held.reset();
    }
    bound_runtime_ = runtime;
    // The byte cache outlives the cue state, so that the sounds read when the match was attached
    // stay warm for its first cues.
    cue_present::SoundByteCache cache = std::move(desk_.cues.cache);
    cue_present::reset_cue_audio(desk_.cues, *host_);
    desk_.cues.cache = std::move(cache);
    desk_.replay_playing = false;
    desk_.match_paused = false;
    host_->set_match_paused(false);
    // A runtime that arrives after an attach is the attached match; any other (none, or a match
    // whose audio is not the desktop's) presents nothing.
    if (runtime != nullptr && attached_session_) {
      // The attached session is used up here. With session 7 attached, the next non-null runtime
      // binds as 7; when that runtime goes away, the other branch sets the session to 0. A null
      // runtime doesn't use the session up, so an attachment survives a gap between two matches.
      desk_.match_audio = match_audio_.get();
      bound_session_ = *std::exchange(attached_session_, std::nullopt);
    } else {
      desk_.match_audio = nullptr;
      bound_session_ = 0;
    }
  }
  // A runtime without this object's cue audio is withheld from the desk, so the desk never sees a
  // runtime without match audio beside it.
  desk_.runtime = desk_.match_audio != nullptr ? runtime : nullptr;
  desk_.match_session = bound_session_;
  const shell::MatchPageFields& fields = desktop.match_fields();
  desk_.has_match_result = fields.running_match && fields.running_match->round_outcome.has_value();
  // Taking the request clears it on the desktop, so each one reaches the desk once; without a new
  // one desk_.results is left as it was.
  if (const std::optional<shell::EndMusicRequest> request = desktop.take_end_music_request()) {
    desk_.results = cue_music::ResultsMusicRequest{request->session_id, request->track,
                                                   static_cast<std::uint8_t>(request->play ? 1 : 0)};
  }
}

void DesktopAudio::publish_status(shell::DesktopState& desktop) {
  // The exchange empties the desk's sentence as it is shown, so it isn't shown again next frame,
  // and an empty one leaves the current status line alone.
  if (!desk_.status.empty()) desktop.show_audio_status(std::exchange(desk_.status, {}));
}

void DesktopAudio::step_music(shell::DesktopState& desktop) {
  // Binding comes first because the page that just acted may have changed or ended the match.
  bind_desk(desktop);
  cue_music::step_music_playlist(desk_);
  publish_status(desktop);
}

void DesktopAudio::pump(shell::DesktopState& desktop, const ui::UiContext* context, std::uint64_t now_ms) {
  bind_desk(desktop);
  // The program asks for its output once at start; a missing device is a sentence, never a wait.
  if (std::exchange(first_pump_, false)) frame_.open_requested = true;
  // The settings page's "Retry audio device".
  if (desktop.take_audio_retry_request()) frame_.open_requested = true;
  // Only a loss starts the retry cycle. An output that is unavailable from the start has no
  // deadline and is not retried here, while a retry that fails after a loss still has one and
  // keeps the cycle going. Lost at 10,000 ms, the output is due at 13,000, and a pump at that
  // moment moves the deadline to 16,000.
  const audio::AudioOutputState state = host_->output_state();
  if (state == audio::AudioOutputState::Lost ||
      (state == audio::AudioOutputState::Unavailable && retry_deadline_ms_)) {
    if (!retry_deadline_ms_) retry_deadline_ms_ = now_ms + kAudioRetryMs;
    if (now_ms >= *retry_deadline_ms_ && !host_->pending()) {
      // The deadline moves before the need for sound is checked, so a silent desktop repeats the
      // check every three seconds and not on every frame.
      retry_deadline_ms_ = now_ms + kAudioRetryMs;
      // Retried only while a voice or a match needs sound.
      if (!host_->voices().empty() || desktop.match_runtime() != nullptr) {
        if (audio_output_wanted(*host_, true)) {
          frame_.open_requested = true;
          desk_.status = std::string(kOpeningAudioOutput);
        }
      }
    }
    // Without input the window might not draw again, and the deadline is noticed only when pump
    // runs.
    if (context != nullptr) ui::request_repaint_after(*context, kRetryRepaint);
  } else if (!host_->pending()) {
    // While an opening is pending the deadline is kept, so that a failed attempt still counts as
    // part of the retry cycle.
    retry_deadline_ms_.reset();
  }
  // The open requests gathered above travel in frame_ and are handled in this same pump. The
  // number is raised first, so the first pump is frame 1, which the announcement below tests for.
  cue_music::pump_frame_audio(desk_, frame_, ++frame_number_);
  // An opening still under way right after the first request is announced as such.
  if (host_->pending() && desk_.status.empty() && frame_number_ == 1)
    desk_.status = std::string(kOpeningAudioOutput);
  publish_status(desktop);
  follow_menu_store(menu_, desktop.asset_store());
  // The match and results pages start no frontend cue loads: their data jobs are the match's.
  if (desktop.page() != shell::ShellPage::Match && desktop.page() != shell::ShellPage::Results)
    start_frontend_cue(desktop);
  if (context != nullptr) {
    if (host_->pending()) {
      ui::request_repaint_after(*context, kOpeningRepaint);
    } else if (!std::as_const(*host_).voices().empty()) {
      ui::request_repaint_after(*context, kVoiceRepaint);
    }
  }
}

void DesktopAudio::request_frontend_sound(shell::DesktopState& desktop, std::uint8_t id) {
  const data_source::DataSourceState& data = desktop.data();
  // The request records the store, folder revision and page it was made under; start_frontend_cue
  // compares these with the current ones before it loads anything.
  const FrontendCueContext context{.store = data.asset_store(),
                                   .speech_bank = std::nullopt,
                                   .bank_flag = 0,
                                   .desktop_value = data.folder_revision(),
                                   .page = static_cast<std::uint8_t>(desktop.page()),
                                   .sub_page = desktop.shell().sub_page};
  FrontendCueOutcome outcome = cue_audio_owner::request_frontend_sound(frontend_, context, id);
  if (outcome.status) desktop.show_audio_status(*std::move(outcome.status));
  // The slot is shared with other data jobs, so the cancel goes out only when the running job is a
  // frontend cue.
  if (outcome.cancel_load && data.frontend_cue_job()) desktop.cancel_data_job();
}

// Moves at most one request from pending to loading per pump. The finished load is cleared first,
// so a waiting request can start in the same call.
void DesktopAudio::start_frontend_cue(shell::DesktopState& desktop) {
  const data_source::DataSourceState& data = desktop.data();
  // The load ended (played, failed or cancelled) once the pump no longer holds its job.
  if (frontend_.loading && !data.frontend_cue_job()) {
    frontend_.loading.reset();
    frontend_.restart_loading = false;
  }
  if (!frontend_.pending) return;
  const FrontendCueRequest& pending = *frontend_.pending;
  // A request made under another page or folder no longer belongs.
  if (pending.store != data.asset_store() || pending.desktop_value != data.folder_revision() ||
      pending.page != static_cast<std::uint8_t>(desktop.page())) {
    // The request is dropped without a message. A change of sub page alone doesn't drop it, since
    // only store, folder revision and page are compared.
    frontend_.pending.reset();
    return;
  }
  // A busy slot, whatever its job, leaves the request pending, and the next pump tries again.
  if (!data.slot.empty() || frontend_.loading) return;
  // The request leaves pending before the start is attempted, so one that fails to start is
  // reported once and not retried.
  FrontendCueRequest request = *std::exchange(frontend_.pending, std::nullopt);
  // The job gets its own copy of what it needs, because the request itself is kept as the loading
  // record. The index must be below kFrontendSoundCount; index 13, for example, loads
  // KeyClick.wav.
  frontend_waveform::FrontendCueRequest job{.store = request.store,
                                            .slot = request.index,
                                            .token = request.request,
                                            .path = std::string(kFrontendSoundFiles[request.index])};
  auto started = data_source::data_inspection_job_start(
      desktop.data_job_slot(), [job = std::move(job)](const data_source::DataJobContext& context) {
        return frontend_waveform::run_frontend_cue_job(job, context);
      });
  if (!started) {
    desktop.show_audio_status("Frontend cue could not load: " + started.error());
    return;
  }
  data_source::attach_setup_fingerprint(desktop.data_job_slot(), desktop.setup_fingerprint());
  desktop.note_frontend_cue_job(request.request, request.index, {request.page, request.sub_page});
  // Set only after the job has started, so a failed start leaves nothing marked as loading that
  // would block later requests.
  frontend_.loading = std::move(request);
}

std::optional<std::uint8_t> DesktopAudio::play_frontend_cue(data_source::DataSourceState&,
                                                            data_source::FrontendCueDecoded result) {
  // Cleared before anything can fail, so that a cue that can't be played doesn't hold back the
  // next one.
  frontend_.loading.reset();
  // The pointer cast doesn't check the type, so the result must really hold an AudioSource.
  // Constness is removed so that the source can be moved out below, which leaves the shared object
  // moved-from: a result can be played only once.
  auto boxed = std::const_pointer_cast<audio_store::AudioSource>(
      std::static_pointer_cast<const audio_store::AudioSource>(std::move(result.source)));
  if (boxed == nullptr) return audio_store::code(audio_store::AudioError::ReadFailed);
  // The cue replaces the Effects voices of the cues before it, but not the front-end samples that the
  // settings page holds: its own click sound must not end the sample that the click started.
  std::vector<audio::AudioVoice>& voices = host_->voices();
  // The predicate stops each voice just before it is removed, which works because erase_if tests
  // every element exactly once.
  std::erase_if(voices, [](audio::AudioVoice& voice) {
    if (voice.channel != audio::AudioChannel::Effects || frontend_samples::is_sample_voice(voice))
      return false;
    voice.handle.stop();
    return true;
  });
  auto played = audio::play_on_channel(*host_, audio::AudioChannel::Effects, std::move(*boxed), false, false);
  // Here and in play_sample an empty return means the sound plays; a value is the audio error's
  // code.
  if (!played) return audio_store::code(played.error());
  return std::nullopt;
}

std::optional<std::uint8_t> DesktopAudio::play_sample(data_source::DataSourceState&,
                                                      data_source::AudioSampleOpened sample) {
  // The channel number is checked before the cast, so that no value outside the enumeration
  // reaches the host.
  if (sample.channel >= audio_store::kAudioChannelCount)
    return audio_store::code(audio_store::AudioError::ReadFailed);
  // Read before the sample is moved away on the next line.
  const auto channel = static_cast<audio::AudioChannel>(sample.channel);
  std::optional<audio_store::AudioSource> source = jobs::sample_audio_source(std::move(sample));
  if (!source) return audio_store::code(audio_store::AudioError::ReadFailed);
  auto played = audio::play_on_channel(*host_, channel, *std::move(source),
                                       channel == audio::AudioChannel::Music, false);
  if (!played) return audio_store::code(played.error());
  return std::nullopt;
}

void DesktopAudio::speech_preview(data_source::DataSourceState& state,
                                  data_source::AudioSampleOpened sample) {
  // Without a desktop no request can be pending: the result is dropped.
  if (desktop_ != nullptr && &desktop_->data() == &state)
    desktop_->apply_speech_preview_result(std::move(sample));
}

void DesktopAudio::speech_preview_failed(data_source::DataSourceState& state, std::string text) {
  if (desktop_ != nullptr && &desktop_->data() == &state)
    desktop_->apply_speech_preview_result(std::unexpected(std::move(text)));
}

void DesktopAudio::stop_folder_audio(data_source::DataSourceState&) {
  stop_transient_voices(*host_);
  // Needed after the transient pass because music voices may be marked keep. Kept voices on other
  // channels play on.
  stop_voice_in_slot(*host_, audio::AudioChannel::Music);
}

void DesktopAudio::ensure_audio_output(data_source::DataSourceState& state) {
  // Live voices are what makes the output wanted here; with none, neither the request nor the
  // message is made.
  if (!audio_output_wanted(*host_, !host_->voices().empty())) return;
  // Only a flag: the next pump's frame step acts on it.
  frame_.open_requested = true;
  data_source::show_data_status(state, data_source::DataStatusLine::Audio, std::string(kOpeningAudioOutput));
}

bool DesktopAudio::play_menu_sound(std::uint8_t id, std::uint64_t now_ms) {
  return play_cached_sound(menu_, *host_, id, now_ms);
}

void DesktopAudio::play_menu_cues(shell::DesktopState& desktop) {
  // The queue is taken from the desktop whether or not the set can play it, so unplayed cues don't
  // pile up for a later frame.
  std::vector<std::uint8_t> cues = desktop.take_menu_cues();
  cue_audio_owner::play_menu_cues(menu_, *host_, cues);
}

std::expected<void, std::string> DesktopAudio::preview_cd_track(
    const std::shared_ptr<const assets::AssetStore>& store, std::uint8_t track) {
  // The music stops before anything is checked, so a refused preview still leaves the music
  // channel silent.
  stop_voice_in_slot(*host_, audio::AudioChannel::Music);
  auto refused = [&](std::string_view reason) {
    // The track is padded to two digits, so track 3 reads "Track 03 can't play: " followed by the
    // reason.
    return std::unexpected(fmt::format("Track {:02} can't play: {}", track, reason));
  };
  if (store == nullptr) return refused(kNoGameDataFolder);
  auto name = playlist::resolve_music_track_file(desk_.music_pattern, track, store.get());
  if (!name) return refused(name.error());
  auto source = playlist::open_asset_audio_source(*store, *name, playlist::kMaxMusicFileBytes);
  if (!source) return refused(fmt::format("{} could not be opened: {}", *name, source.error()));
  // The length is tested before playing, so an empty or oversized file gives a size message and
  // starts no voice.
  if (source->length == 0 || source->length > playlist::kMaxMusicFileBytes)
    return refused(audio_store::message(audio_store::AudioError::SourceSize));
  if (auto played =
          audio::play_on_channel(*host_, audio::AudioChannel::Music, *std::move(source), true, false);
      !played) {
    return refused(audio_store::message(played.error()));
  }
  return {};
}

void DesktopAudio::attach_local_match(shell::DesktopState& desktop, runtime::LocalMatchRuntime& live,
                                      const preparation::PreparedLocalMatch& prepared,
                                      std::uint64_t session) {
  const std::shared_ptr<const assets::AssetStore>& store = desktop.asset_store();
  // Built before any member changes. On failure no session is attached, so bind_desk later gives
  // the new runtime no match audio.
  auto built = cue_audio::local_match_cue_audio(prepared, store);
  if (!built) {
    desktop.show_audio_status("Match audio is silent: " + built.error());
    return;
  }
  (*built)->restart_presentation(session);
  // The desk, too, still points at the old cue audio until the next bind_desk, so it must outlive
  // this call. At most two are held: the one before the previous match's is destroyed here.
  previous_audio_ = std::move(match_audio_);
  match_audio_ = std::move(*built);
  // The runtime borrows both pointers, so this object has to outlive the match or be replaced in
  // its services first.
  live.state().services.audio = match_audio_.get();
  live.state().services.sounds = &sounds_;
  attached_session_ = session;
  stop_transient_voices(*host_);
  // The match's effects are read now, so that its cues normally read nothing in the frame.
  if (store != nullptr) {
    std::vector<std::string> paths;
    paths.reserve(cue_commit::kEffectSoundCount);
    for (const std::string_view name : cue_commit::effect_wav_names)
      paths.push_back(std::string(cue_present::kEffectsFolder) + std::string(name));
    cue_present::warm_byte_cache(desk_.cues.cache, store, paths);
  }
  install_battle_music(desktop, live, session);
}

void DesktopAudio::install_battle_music(shell::DesktopState& desktop, runtime::LocalMatchRuntime& live,
                                        std::uint64_t session) {
  // The applied CD order; without one every title plays.
  const std::array<std::uint32_t, frontend_cd::kCdOrderWords> words =
      desktop.audio_records().cd.applied.value_or(every_title());
  std::vector<std::uint8_t> order = frontend_cd::cd_order_playlist(words, frontend_.random);
  // An order with no playable track installs no music and shows no message.
  if (order.empty()) return;
  // Keeps the first title track from opening the match: with that track in front of 5 and 7, the
  // order becomes 7, 5, title. Alone in the order, it stays.
  if (order.size() >= 2 && order.front() == frontend_cd::kFirstTitleTrack)
    std::swap(order.front(), order.back());
  const std::shared_ptr<const assets::AssetStore>& store = desktop.asset_store();
  auto silent = [&](std::string_view reason) {
    desktop.show_audio_status(std::string(kGameMusicSilent) + std::string(reason));
  };
  if (store == nullptr) return silent(kNoMusicFolder);
  std::vector<playlist::MusicMapping> mappings;
  std::vector<std::uint32_t> tracks;
  for (const std::uint8_t track : order) {
    // Repeats stay in the track list but are resolved to a file once: order 4, 6, 4 gives three
    // tracks and two mappings.
    tracks.push_back(track);
    if (std::ranges::find(mappings, std::uint32_t{track}, &playlist::MusicMapping::track) != mappings.end())
      continue;
    auto file = playlist::resolve_music_track_file(desk_.music_pattern, track, store.get());
    // One track without a file silences the whole playlist, not just that track.
    if (!file) return silent(file.error());
    mappings.push_back(playlist::MusicMapping{track, std::move(*file)});
  }
  auto made = playlist::new_playlist(session, store, 1, std::move(tracks), 0, std::move(mappings));
  if (!made) return silent(playlist::playlist_error_text(made.error()));
  // Reached only when every step has succeeded, so a failure above leaves the shelf and the
  // match's music as they were.
  cue_music::install_playlist(live, desk_.shelf, std::move(*made));
}

}  // namespace zk::cue_audio_owner
