// The match audio step, run on the UI thread every frame (and again right after a page acted on
// the match): the results-music request, the match's pause, the runtime's committed cue batches and
// cue frames handed to the cue presentation, the crowd layer, the playlists the runtime hands out
// and the move to the next track.
//
// The runtime only holds a small music slot; a playlist travels through it by its serial, and the
// playlist itself waits on the desktop's playlist shelf until the runtime hands the slot back.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zk/audio/audio_host.h"
#include "zk/bank_library/sound_captions.h"
#include "zk/cue_commit/cue_commit.h"
#include "zk/cue_present/cue_present.h"
#include "zk/playlist/playlist.h"
#include "zk/runtime/match_runtime.h"

namespace zk::cue_music {

inline constexpr std::uint8_t kNoResultsMusic = 2;
inline constexpr std::uint8_t kAudioRunning = 0;
inline constexpr std::uint8_t kAudioPaused = 1;
inline constexpr std::size_t kRecentCueLimit = 8;
inline constexpr std::uint32_t kPlaylistSlotTag = 0;

inline constexpr std::string_view kResultsSilentText = "Results music is silent: ";
inline constexpr std::string_view kGameMusicSilentText = "Game music track is silent: ";
inline constexpr std::string_view kNoOpenTrackText = "The supplied playlist has no open current track.";
inline constexpr std::string_view kForeignPlaylistText =
    "The playlist belongs to a different session or game data.";
inline constexpr std::string_view kForeignCrowdText =
    "The crowd observation belongs to another match resource source.";

struct ResultsMusicRequest {
  std::uint64_t session = 0;
  std::uint8_t track = 0;
  std::uint8_t mode = kNoResultsMusic;  // 2 means no request
};

// The playlist the runtime's music slot names, kept until the runtime hands the slot back.
struct PlaylistShelf {
  std::optional<playlist::MusicTrack> held;
};

// Installs a playlist into the runtime: the shelf keeps it and the runtime's slot names its serial.
void install_playlist(runtime::MatchRuntime& runtime, PlaylistShelf& shelf, playlist::MusicTrack track);
// The playlist the runtime hands out, if its slot names the shelved one.
[[nodiscard]] std::optional<playlist::MusicTrack> take_playlist(runtime::MatchRuntime& runtime,
                                                                PlaylistShelf& shelf);

// The fields of the desktop that the step reads and changes.
struct MatchAudioDesk {
  audio::AudioHost* host = nullptr;
  cue_present::CueAudioState cues = cue_present::new_cue_audio_state();
  cue_present::CueNotice notice{};
  std::string status;
  runtime::MatchRuntime* runtime = nullptr;
  // The running match's audio side, through whose projection its cue frames are read.
  const cue_commit::OriginalMatchCueAudio* match_audio = nullptr;
  std::optional<playlist::MusicTrack> current;
  ResultsMusicRequest results{};
  bool output_opened = false;
  bool replay_playing = false;
  bool match_paused = false;
  std::string music_pattern = "Music/Track{NN}.ogg";
  std::shared_ptr<const assets::AssetStore> store;
  std::uint64_t match_session = 0;
  bool has_match_result = false;
  std::deque<cue_commit::ResolvedCue> recent;
  // Written captions of the running match's last sounds; it follows the match session and runtime.
  bank_library::SoundCaptionLog captions;
  std::shared_ptr<const cue_present::UserBankLibrary> banks;
  PlaylistShelf shelf;
};

void step_music_playlist(MatchAudioDesk& desk);

// A committed cue as the caption log reads it: an actor's cue is its team member's, a team's cue
// the team's, and a producer's cue or an environment request the environment's (neither carries a
// world position).
[[nodiscard]] bank_library::CaptionCue caption_cue(const cue_commit::ResolvedCue& cue);

inline constexpr std::string_view kAudioReadyText = "Audio output ready.";

// The audio duty of the frame owner (the original-style root frame), run once per frame number
// however many UI passes draw that frame: a requested opening of the output, the match audio step
// and the pruning after it; a start that finishes here is reported and, when the output is then
// `Ready`, sets the output-opened flag that the next step reads.
struct FrameAudio {
  std::optional<std::uint64_t> last_frame;
  bool open_requested = false;
};
void pump_frame_audio(MatchAudioDesk& desk, FrameAudio& frame, std::uint64_t frame_number);

}  // namespace zk::cue_music
