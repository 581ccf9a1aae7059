// The sounds that pages ask for outside a match. The original-style front end and the editors
// request a frontend cue by a small id: the request waits on the desktop until the data worker has
// loaded its file, and then plays on the effects channel. The modern menu plays its own sound set
// from memory: the cues its frame queued on the effects channel, once each per frame, and its other
// feedback sounds at most one per 600 ms. Beside them, the desktop's operations that own audio
// around these paths: stopping a channel's voices, discarding an abandoned preparation's audio and
// asking for the audio output.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/audio/audio_host.h"
#include "zk/cue_audio/menu_sounds.h"

namespace zk::assets {
struct AssetStore;
}
namespace zk::cue_present {
struct CueAudioState;
}

namespace zk::cue_audio_owner {

inline constexpr std::string_view kFrontendCueUnavailable =
    "Frontend cue unavailable: choose an original data folder.";
inline constexpr std::string_view kFrontendRequestLimit = "Frontend audio request limit reached.";
inline constexpr std::string_view kOpeningAudioOutput = "Opening audio output\u2026";
inline constexpr std::uint64_t kMenuSoundThrottleMs = 600;
inline constexpr std::size_t kFrontendSoundCount = 28;

// The game-data file of each frontend sound index; the file is also what the status line shows.
inline constexpr std::array<std::string_view, kFrontendSoundCount> kFrontendSoundFiles = {
    "Data/Wav/Speech/YesSir.wav",
    "Data/Wav/Effects/OhDear.wav",
    "Data/Wav/Speech/ByeBye.wav",
    "Data/Wav/Effects/Laugh.wav",
    "Data/Wav/Speech/Hello.wav",
    "Data/Wav/Speech/Nooo.wav",
    "Data/Wav/Effects/TeamDrop.wav",
    "Data/Wav/Effects/TumbetImpact.wav",
    "Data/Wav/Effects/CowMoo.wav",
    "Data/Wav/Effects/OldWoman.wav",
    "Data/Wav/Effects/PigeonCoo.wav",
    "Data/Wav/Effects/SnotPlop.wav",
    "Data/Wav/Effects/SuddenDeath.wav",
    "Data/Wav/Effects/KeyClick.wav",
    "Data/Wav/Effects/Communicator.wav",
    "Data/Wav/Effects/Teleport.wav",
    "Data/Wav/Effects/SheepBaa.wav",
    "Data/Wav/Effects/CrossImpact.wav",
    "Data/Wav/Effects/CrateImpact.wav",
    "Data/Wav/Effects/TumbetDiePart3.wav",
    "Data/Wav/Effects/BlowTorch.wav",
    "Data/Wav/Speech/OhDear.wav",
    "Data/Wav/Speech/Laugh.wav",
    "Data/Wav/Effects/ShotgunReload.wav",
    "Data/Wav/Effects/ShotgunFire.wav",
    "Data/Wav/Effects/Ricochet.wav",
    "Data/Wav/Effects/FirePunchImpact.wav",
    "Data/Wav/Effects/Explosion3.wav"};

// The sound index of a frontend cue id, none for an id without one. Ids 20 and 28 pick at random
// and advance the frontend random state once; every other id leaves it as it is.
[[nodiscard]] std::optional<std::uint8_t> frontend_sound_index(std::uint8_t id, std::uint32_t& random);

// A frontend cue request as it waits for its load: what it was asked under, so that a result that
// no longer answers it is not played.
struct FrontendCueRequest {
  std::optional<std::string> speech_bank;
  std::uint8_t bank_flag = 0;
  std::shared_ptr<const assets::AssetStore> store;
  std::uint64_t desktop_value = 0;
  std::uint64_t request = 0;
  std::uint32_t zero = 0;
  std::uint8_t page = 0;
  std::uint8_t sub_page = 0;
  std::uint8_t index = 0;
};

// The desktop's frontend cue state: the frontend random state shared with the CD order's shuffles,
// the request counter and the request that waits for its load.
struct FrontendCues {
  std::uint32_t random = 0;
  std::uint64_t counter = 0;
  std::optional<FrontendCueRequest> pending;
  std::optional<FrontendCueRequest> loading;
  bool restart_loading = false;
};

// What a request is made under.
struct FrontendCueContext {
  std::shared_ptr<const assets::AssetStore> store;
  std::optional<std::string> speech_bank;
  std::uint8_t bank_flag = 0;
  std::uint64_t desktop_value = 0;
  std::uint8_t page = 0;
  std::uint8_t sub_page = 0;
};

struct FrontendCueOutcome {
  std::optional<std::string> status;
  // A load runs and must be cancelled, so that it restarts with the new request.
  bool cancel_load = false;
};

// Queues a frontend cue; a new request replaces the pending one.
[[nodiscard]] FrontendCueOutcome request_frontend_sound(FrontendCues& cues, const FrontendCueContext& context,
                                                        std::uint8_t id);

// The modern menu's sounds: the worker's channel until its set arrives, the set and the store it
// was made for, and the throttle.
struct MenuSoundState {
  std::shared_ptr<cue_audio::MenuSoundChannel> channel;
  std::optional<std::uint64_t> last_start_ms;
  std::optional<cue_audio::MenuSoundSet> set;
  bool suppress = false;
  std::shared_ptr<const assets::AssetStore> store;
};

// A store other than the set's empties the set and starts a new worker for it.
void follow_menu_store(MenuSoundState& state, const std::shared_ptr<const assets::AssetStore>& store);

// Plays one sound of the set on the speech channel; true when a voice started. Menu sounds fail
// silently.
bool play_cached_sound(MenuSoundState& state, audio::AudioHost& host, std::uint8_t id, std::uint64_t now_ms);

// Plays the menu frame's queued cues, each code once at its first place in `cues`, from the set on
// the effects channel beside the sounds already playing there; the queue is left empty. A code the
// set has no sound for, a switched-off or missing set and a refused voice stay silent.
void play_menu_cues(MenuSoundState& state, audio::AudioHost& host, std::vector<std::uint8_t>& cues);

// Stops every live voice of `channel` and removes it, keeping the order of the others.
void stop_voice_in_slot(audio::AudioHost& host, audio::AudioChannel channel);

// A cancelled match preparation's audio: its cue audio state silenced and replaced, and with a
// pending music result the music voices stopped.
void discard_prepared_audio(audio::AudioHost& host, cue_present::CueAudioState& prepared, bool pending_music);

// Whether the audio output should be asked for now: wanted, not open, not held paused by the
// user's pause of all audio, and not every channel muted.
[[nodiscard]] bool audio_output_wanted(const audio::AudioHost& host, bool wanted);

}  // namespace zk::cue_audio_owner
