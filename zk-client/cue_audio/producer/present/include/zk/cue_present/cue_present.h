// The presentation of a running match's cues on the UI thread. Each display frame the desktop hands
// the match's cue frames, oldest first, to `present_cue_frame`: it checks that the frame belongs to
// the current match and game data, releases the retained sounds that ended or lost their owner,
// resolves every record and environment request to a sound of the game data (or of a user sound
// bank), opens it through the byte cache and starts it on the original audio model. Every failure is
// a sentence on the status line; nothing here stops the match.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/audio/audio_host.h"
#include "zk/cue_commit/cue_commit.h"
#include "zk/cue_present/byte_cache.h"
#include "zk/original_audio/original_audio.h"

namespace zk::cue_present {

using cue_commit::CueFrame;
using cue_commit::CueRecord;
using cue_commit::ProducerWords;
using cue_projection::CueProjection;

inline constexpr std::size_t kRetainedHandleLimit = 256;
inline constexpr std::size_t kSpeechKeyLimit = 360;
inline constexpr std::size_t kSpeechKeyBytes = 64;
inline constexpr std::uint16_t kFirstSpeechSample = 87;
inline constexpr std::string_view kEffectsFolder = "Data/Wav/Effects/";
inline constexpr std::string_view kSpeechFolder = "Data/Wav/Speech/";

inline constexpr std::string_view kForeignCommitText =
    "The audio commit belongs to a different session or game data.";
inline constexpr std::string_view kForeignOwnerText =
    "The audio commit belongs to a different movement owner.";

// The user's sound-bank library as the presentation asks it for a sound (the bank library's own
// rules decide); none means the bank lacks the sound.
class UserBankLibrary {
 public:
  UserBankLibrary() = default;
  UserBankLibrary(const UserBankLibrary&) = delete;
  UserBankLibrary& operator=(const UserBankLibrary&) = delete;
  virtual ~UserBankLibrary() = default;

  [[nodiscard]] virtual std::expected<std::optional<audio_store::AudioSource>, std::string>
  prepare_cue_source(const assets::AssetStore& store, CueCategory category, std::string_view bank,
                     std::string_view sound) const = 0;
};

struct RetainedCueHandle {
  std::uint64_t producer_tag = 0;  // 0 a tumbet identity, 1 a producer
  ProducerWords producer{};
  std::uint32_t team = 0;
  std::uint32_t member = 0;
  std::uint32_t handle = 0;  // 1 to 32
  std::uint8_t looping = 0;
  std::uint8_t held = 0;
  std::uint8_t has_producer = 0;
  friend bool operator==(const RetainedCueHandle&, const RetainedCueHandle&) = default;
};

struct SpeechRegistration {
  std::vector<std::uint8_t> key;  // Windows-1252
  std::uint16_t sample = 0;
};

struct CueAudioState {
  original_audio::OriginalAudioModel model = original_audio::new_original_audio_model();
  std::vector<SpeechRegistration> speech;
  std::vector<RetainedCueHandle> retained;
  SoundByteCache cache;
  original_audio::AmbientItems ambient{};
  std::shared_ptr<const UserBankLibrary> banks;
  bool presented = false;
  std::uint64_t presented_step = 0;
  std::shared_ptr<const CueProjection> projection;
};

// What a record resolves to before a file is chosen.
struct CueSourceDescriptor {
  std::string bank;
  std::uint32_t team = 0;
  std::uint32_t member = 0;
  std::uint32_t sound = 0;
  bool speech = false;
};

struct PresentedCue {
  std::uint64_t producer_tag = 0;
  ProducerWords producer{};
  std::string bank;
  std::string path;
  std::uint32_t team = 0;
  std::uint32_t member = 0;
  std::uint32_t sound = 0;
  std::uint32_t handle = 0;  // 0 when started without one
  std::uint16_t sample = 0;
  bool speech = false;
  friend bool operator==(const PresentedCue&, const PresentedCue&) = default;
};

// A presented cue, or the sentence of its failure.
using CuePresentationOutcome = std::expected<PresentedCue, std::string>;

// The desktop's cue notice record: the current cue error and the latest speech.
struct CueNotice {
  std::optional<std::string> error;
  std::optional<PresentedCue> latest_speech;
};

// An opened sound with the sample number it plays under.
struct ResolvedCueSource {
  audio_store::AudioSource source;
  std::uint16_t sample = 0;
  audio_store::AudioChannel channel = audio_store::AudioChannel::Effects;
  std::string path;
};

[[nodiscard]] CueAudioState new_cue_audio_state();
void silence_cue_channels(CueAudioState& state, audio::AudioHost& host);
void reset_cue_audio(CueAudioState& state, audio::AudioHost& host);
[[nodiscard]] RetainedCueHandle take_retained_handle(std::vector<RetainedCueHandle>& retained,
                                                     std::size_t index);

// The sample index of a speech key, registering a new one.
[[nodiscard]] std::expected<std::uint16_t, std::string> register_speech_source(CueAudioState& state,
                                                                               std::string_view key);

[[nodiscard]] std::expected<std::string, std::string> resolve_cue_speech_bank(
    const CueProjection& projection, const cue_commit::CommonCue& cue);

[[nodiscard]] std::expected<ResolvedCueSource, std::string> resolve_original_cue(
    CueAudioState& state, const std::shared_ptr<const assets::AssetStore>& store, std::uint32_t sound,
    bool speech, std::string_view bank);

[[nodiscard]] CuePresentationOutcome start_original_cue(CueAudioState& state, audio::AudioHost& host,
                                                        const CueSourceDescriptor& source, std::int32_t group,
                                                        std::int32_t volume, std::int32_t pitch,
                                                        std::optional<ProducerWords> producer, bool held);

// The presentation context of one frame.
struct CuePresentation {
  std::uint64_t session = 0;
  CueAudioState& state;
  CueNotice& notice;
  audio::AudioHost& host;
  std::string& status;
  std::shared_ptr<const assets::AssetStore> store;
};

[[nodiscard]] CuePresentationOutcome present_environment_request(CuePresentation& context,
                                                                 const engine::CueRequest& request);

// A cursor over a frame's records; `present_next_cue_record` answers the next record that produced
// an outcome, none when the records are exhausted.
struct CueRecordCursor {
  std::size_t next = 0;
};
[[nodiscard]] std::optional<CuePresentationOutcome> present_next_cue_record(CueRecordCursor& cursor,
                                                                            CueAudioState& state,
                                                                            audio::AudioHost& host,
                                                                            const CueFrame& frame);

void present_cue_frame(CuePresentation& context, const CueFrame& frame);

// Sets an ambient layer (the nuke items with group 10, the crowd items with group 9) to a level,
// starting its parts through the environment path; the failures' sentences, in order.
[[nodiscard]] std::vector<std::string> set_ambient_level(CuePresentation& context,
                                                         std::array<std::size_t, 2> items, std::int32_t group,
                                                         std::int32_t level);

// The game-data paths of every effect, for warming the byte cache while a match is prepared.
[[nodiscard]] std::vector<std::string> match_sound_paths();

}  // namespace zk::cue_present
