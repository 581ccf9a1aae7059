// The match audio step.
#include "zk/cue_music/match_audio_step.h"

#include <algorithm>
#include <span>

#include "zk/action_replay/action_replay_owner.h"
#include "zk/audio/voices.h"
#include "zk/original_audio/original_audio.h"

namespace zk::cue_music {

namespace {

using audio::AudioOutputState;
using audio_store::AudioChannel;

// Works on the voices the host holds at the time of the call and passes over the Music channel, so
// a track plays on through a paused match.
void pause_match_voices(audio::AudioHost& host, bool paused) {
  for (audio::AudioVoice& voice : host.voices()) {
    if (voice.channel != AudioChannel::Music) voice.handle.set_paused(paused);
  }
}

// A finished track still counts while its voice is in the host's list, so a caller that asks
// whether music has ended prunes the voices first, as move_to_next_track does.
[[nodiscard]] bool has_music_voice(const audio::AudioHost& host) {
  return std::ranges::any_of(
      host.voices(), [](const audio::AudioVoice& voice) { return voice.channel == AudioChannel::Music; });
}

// Makes the playlist's next request and starts it: whether a music voice started, or the failure.
[[nodiscard]] std::expected<bool, std::string> request_and_start(playlist::MusicTrack& track,
                                                                 audio::AudioHost& host) {
  auto request = playlist::next_music_request(track);
  if (!request) return std::unexpected(request.error().message());
  // An empty request is not a failure: the playlist has nothing to start, and the caller sees
  // false.
  if (!*request) return false;
  return playlist::start_music_request(track, host, **request);
}

// Turns a results request into a one-track playlist and installs it in the runtime's slot instead
// of starting it here; take_new_playlist picks it up later in the same step.
void play_results_music(MatchAudioDesk& desk) {
  // The request is cleared before the checks, so one that comes too early, for example before the
  // match has its result, is dropped and not kept for a later step.
  const ResultsMusicRequest request = std::exchange(desk.results, ResultsMusicRequest{});
  // The runtime is tested here as well because the step calls this before its own null check.
  if (request.mode == kNoResultsMusic || desk.runtime == nullptr || request.session != desk.match_session ||
      !desk.has_match_result || desk.store == nullptr) {
    return;
  }
  auto file = playlist::resolve_music_track_file(desk.music_pattern, request.track, desk.store.get());
  if (!file) {
    desk.status = std::string(kResultsSilentText) + file.error();
    return;
  }
  auto track =
      playlist::new_single_track_playlist(desk.match_session, desk.store, request.track, request.mode, *file);
  if (!track) {
    desk.status = std::string(kResultsSilentText) + playlist::playlist_error_text(track.error());
    return;
  }
  install_playlist(*desk.runtime, desk.shelf, std::move(*track));
}

// Acts on changes only: desk.match_paused remembers the state last followed, so frames that repeat
// it do nothing. A value other than kAudioRunning and kAudioPaused also changes nothing.
void follow_pause(MatchAudioDesk& desk) {
  audio::AudioHost& host = *desk.host;
  const std::uint8_t pause = desk.runtime->audio_pause_state();
  if (pause == kAudioRunning) {
    if (!desk.match_paused) return;
    desk.match_paused = false;
    host.set_match_paused(false);
    // In other output states only the two flags are cleared here and the voice handles stay as
    // they are.
    if (host.output_state() == AudioOutputState::Ready) pause_match_voices(host, false);
  } else if (pause == kAudioPaused && !desk.match_paused) {
    host.set_match_paused(true);
    pause_match_voices(host, true);
    desk.match_paused = true;
  }
}

// The caption log belongs to the running match: a new session or runtime starts it afresh.
void follow_caption_presentation(MatchAudioDesk& desk) {
  bank_library::SoundCaptionLog& log = desk.captions;
  // Both parts are compared, so a new runtime object under the same session number clears the log
  // too.
  if (log.presentation == desk.match_session && log.presentation_object == desk.runtime) return;
  log = bank_library::SoundCaptionLog{};
  log.presentation = desk.match_session;
  log.presentation_object = desk.runtime;
}

// One committed batch, numbered by its step's serial, captioned.
void caption_batch(MatchAudioDesk& desk, std::uint64_t serial,
                   std::span<const cue_commit::ResolvedCue> cues) {
  bank_library::CueCaptionBatch batch;
  // The batch's frame is the step's serial, not the number of the UI frame. The log tells batches
  // apart by it: serial 5 delivered twice is captioned once.
  batch.frame = serial;
  batch.presentation = desk.match_session;
  batch.cues.reserve(cues.size());
  for (const cue_commit::ResolvedCue& cue : cues) batch.cues.push_back(caption_cue(cue));
  batch.committed = batch.cues;
  bank_library::record_sound_captions(desk.captions, desk.runtime, batch);
}

// The log is matched to the running session before the first record is drained, since
// caption_batch writes into it.
void drain_cues(MatchAudioDesk& desk) {
  follow_caption_presentation(desk);
  desk.runtime->drain_environment_audio(
      [&](std::span<const bool>, const runtime::EnvironmentAudioRecord& record) {
        auto cues = cue_commit::decode_committed_cues(record.bytes);
        // Bytes that do not decode skip the whole record, which then reaches neither the recent
        // cues nor the captions.
        if (!cues) return;
        for (cue_commit::ResolvedCue& cue : *cues) {
          // The oldest cue leaves first: with eight held, a ninth pushes out the first.
          if (desk.recent.size() == kRecentCueLimit) desk.recent.pop_front();
          desk.recent.push_back(cue);
        }
        caption_batch(desk, record.serial, *cues);
      });
  cue_present::CuePresentation context{desk.match_session, desk.cues,   desk.notice,
                                       *desk.host,         desk.status, desk.store};
  desk.runtime->drain_cue_events([&](const runtime::CueRecord& record) {
    // Without the match's audio side there is no projection to read the frame through, so the
    // record is passed over.
    if (desk.match_audio == nullptr) return;
    cue_present::present_cue_frame(context, desk.match_audio->frame_of(record));
  });
}

void follow_crowd(MatchAudioDesk& desk) {
  const std::optional<runtime::MusicTimeline> timeline = desk.runtime->music_timeline();
  if (!timeline || desk.store == nullptr || desk.cues.projection == nullptr) return;
  // The stores are compared by pointer, so a second store over the same folder counts as foreign.
  if (desk.cues.projection->store != desk.store) {
    desk.status = std::string(kForeignCrowdText);
    return;
  }
  cue_present::CuePresentation context{desk.match_session, desk.cues,   desk.notice,
                                       *desk.host,         desk.status, desk.store};
  // Each error overwrites the one before it, so the status ends up with the last.
  for (const std::string& error :
       cue_present::set_ambient_level(context, original_audio::kCrowdItems, original_audio::kCrowdGroup,
                                      static_cast<std::int32_t>(timeline->fade))) {
    desk.status = error;
  }
}

// The playlist has left the slot and the shelf before it is checked, so a rejected one is not
// tried again and desk.current stays as it was.
void take_new_playlist(MatchAudioDesk& desk) {
  std::optional<playlist::MusicTrack> track = take_playlist(*desk.runtime, desk.shelf);
  if (!track) return;
  if (track->session != desk.match_session || track->store != desk.store) {
    desk.status = std::string(kForeignPlaylistText);
    return;
  }
  std::expected<bool, std::string> started = request_and_start(*track, *desk.host);
  if (!started) {
    desk.status = std::string(kGameMusicSilentText) + started.error();
    // A playlist that failed to start still becomes the current one, which lets move_to_next_track
    // try again, for instance once the output has opened.
    desk.current = std::move(track);
  } else if (*started) {
    desk.current = std::move(track);
  } else {
    desk.status = std::string(kNoOpenTrackText);
  }
}

void move_to_next_track(MatchAudioDesk& desk, bool output_opened) {
  // Taken even when there is no current playlist, so an old restart cannot act on a playlist that
  // arrives in a later step.
  const bool restart = desk.runtime->take_music_restart();
  if (!desk.current) return;
  playlist::MusicTrack& track = *desk.current;
  // A single track goes on by its own repeat setting and ignores both flags; any other playlist
  // needs a restart or a newly opened output.
  const bool continues =
      track.single != 0 ? track.repeat == 1 && track.playing != 0 : restart || output_opened;
  if (!continues || track.enabled == 0 || track.order.empty() || track.pending) return;
  (void)audio::prune_voices(*desk.host);
  // Ended voices were pruned just above, so a finished track no longer blocks the next one.
  if (desk.host->output_state() != AudioOutputState::Ready || has_music_voice(*desk.host)) return;
  // Wraps at the end: with three tracks index 2 gives (2 + 1) % 3 = 0, and a list of one stays at
  // 0. The test for an empty order above keeps the modulo from dividing by zero.
  track.index = static_cast<std::int32_t>((static_cast<std::size_t>(track.index) + 1) % track.order.size());
  if (auto started = request_and_start(track, *desk.host); !started) desk.status = started.error();
}

}  // namespace

bank_library::CaptionCue caption_cue(const cue_commit::ResolvedCue& cue) {
  bank_library::CaptionCue caption;
  switch (static_cast<cue_commit::CueSourceKind>(cue.source_kind)) {
    case cue_commit::CueSourceKind::Actor:
      caption.source = bank_library::CaptionSource::TeamMember;
      caption.team = static_cast<std::int32_t>(cue.team);
      caption.member = static_cast<std::int32_t>(cue.first);
      break;
    case cue_commit::CueSourceKind::Team:
      caption.source = bank_library::CaptionSource::Team;
      caption.team = static_cast<std::int32_t>(cue.team);
      break;
    // Also takes kind values that have no case above.
    default:
      caption.source = bank_library::CaptionSource::Environment;
      break;
  }
  if (cue.name) caption.sound = std::string(*cue.name);
  caption.value = cue.sound;
  // Only the lowest bit of speech counts: 1 and 3 give 1, 2 gives 0.
  caption.voice = cue.speech & 1U;
  return caption;
}

void install_playlist(runtime::MatchRuntime& runtime, PlaylistShelf& shelf, playlist::MusicTrack track) {
  // Built before the move below, since it reads the serial and session from the track.
  const runtime::MusicTrack slot{kPlaylistSlotTag, track.serial, track.session};
  // The shelf has room for one playlist; a second install before the first is taken replaces it.
  shelf.held = std::move(track);
  runtime.install_music_track(slot);
}

std::optional<playlist::MusicTrack> take_playlist(runtime::MatchRuntime& runtime, PlaylistShelf& shelf) {
  const runtime::MusicTrack slot = runtime.take_music_track();
  // The shelf is tested before its serial is read. On a mismatch the runtime's slot has been taken
  // already, but the shelf keeps its playlist.
  if (slot.tag != kPlaylistSlotTag || !shelf.held || shelf.held->serial != slot.source) return std::nullopt;
  return std::exchange(shelf.held, std::nullopt);
}

void step_music_playlist(MatchAudioDesk& desk) {
  // Without a host nothing is consumed: the results request and the output-opened flag wait for a
  // later step.
  if (desk.host == nullptr) return;
  play_results_music(desk);
  // Cleared on reading, even when no runtime follows, so one opening counts for one step.
  const bool output_opened = std::exchange(desk.output_opened, false);
  if (desk.runtime == nullptr) return;
  desk.cues.banks = desk.banks;
  const std::shared_ptr<const runtime::ActionReplayStatus> replay = desk.runtime->action_replay_state();
  const bool playing = replay != nullptr && replay->replay_open;
  // The opening and the closing of a replay both reset the cue audio, before this step's cues are
  // drained. The reset is given the whole cue state, so the banks are assigned again after it.
  if (playing != desk.replay_playing) {
    desk.replay_playing = playing;
    cue_present::reset_cue_audio(desk.cues, *desk.host);
    desk.cues.banks = desk.banks;
  }
  follow_pause(desk);
  drain_cues(desk);
  follow_crowd(desk);
  // Comes before the move to the next track: a playlist started here has a music voice, which
  // keeps the move from skipping its first track.
  take_new_playlist(desk);
  move_to_next_track(desk, output_opened);
}

void pump_frame_audio(MatchAudioDesk& desk, FrameAudio& frame, std::uint64_t frame_number) {
  // last_frame starts empty, so frame number 0 runs too. Without a host the number is not recorded
  // and a requested opening stays requested.
  if (desk.host == nullptr || frame.last_frame == frame_number) return;
  frame.last_frame = frame_number;
  audio::AudioHost& host = *desk.host;
  if (std::exchange(frame.open_requested, false)) {
    (void)audio::prune_voices(host);
    const AudioOutputState state = host.output_state();
    if (state == AudioOutputState::Ready || state == AudioOutputState::Suspended) {
      desk.status = std::string(kAudioReadyText);
    } else if (!host.pending()) {
      // True means the start is still under way and a later pruning completes it; false means the
      // output can be used at once, so its state is set here.
      std::expected<bool, audio_store::AudioError> started = host.start_audio_output();
      if (!started) {
        host.close_audio_output();
        host.set_output_state(AudioOutputState::Unavailable);
        host.set_last_error(audio_store::code(started.error()));
        desk.status = std::string(audio_store::message(started.error()));
      } else if (*started) {
        host.set_pending(true);
      } else {
        host.set_output_state(host.paused() ? AudioOutputState::Suspended : AudioOutputState::Ready);
        host.set_last_error(audio_store::kAudioSuccess);
        desk.status = std::string(kAudioReadyText);
      }
    }
  }
  // Read after the open request and before the step, so a start that ends during the step or the
  // pruning is noticed in this same call.
  const bool was_pending = host.pending();
  step_music_playlist(desk);
  (void)audio::prune_voices(host);
  if (was_pending && !host.pending()) {
    if (host.last_error() == audio_store::kAudioSuccess) {
      desk.status = std::string(kAudioReadyText);
    } else if (auto error = audio_store::audio_error_from_code(host.last_error())) {
      desk.status = std::string(audio_store::message(*error));
    }
    // Set after the step, which would otherwise have cleared it; the next step then sees it.
    if (host.output_state() == AudioOutputState::Ready) desk.output_opened = true;
  }
}

}  // namespace zk::cue_music
