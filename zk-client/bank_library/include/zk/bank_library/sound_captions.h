// The written log of the sounds a match presentation played, for players who cannot hear them: each
// cue of a committed batch becomes one caption of source, kind and description ("Team 2 tumbet 3 ·
// Voice: Cursor Select"), the last eight kept, together with the last eight committed records and a
// note on the latest landing or skid effect. The log belongs to one presentation and ignores the
// batches of any other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zk::bank_library {

inline constexpr std::size_t kMaxSoundCaptions = 8;
inline constexpr std::size_t kMaxRecentCueRecords = 8;
inline constexpr std::size_t kMaxCaptionChars = 160;

inline constexpr std::string_view kLandingEffectNote = " A tumbet landing impact effect was committed.";
inline constexpr std::string_view kSkidEffectNote = " A tumbet skid effect was committed.";

struct CaptionWorldPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const CaptionWorldPosition&, const CaptionWorldPosition&) = default;
};

enum class CaptionSource : std::uint8_t { TeamMember, Team, World, Environment, EndOfList };

// One cue record of a batch as the audio delivers it.
struct CaptionCue {
  CaptionSource source = CaptionSource::Environment;
  std::int32_t team = 0;         // TeamMember, Team
  std::int32_t member = 0;       // TeamMember
  CaptionWorldPosition world{};  // World
  std::optional<std::string> sound{};
  std::uint32_t value = 0;
  std::uint8_t voice = 0;  // lowest bit
  friend bool operator==(const CaptionCue&, const CaptionCue&) = default;
};

struct CaptionEffect {
  std::uint32_t kind = 0;
  std::uint32_t code = 0;
};

struct CueCaptionBatch {
  std::uint64_t frame = 0;
  std::uint64_t presentation = 0;
  std::vector<CaptionCue> cues;
  std::vector<CaptionEffect> effects;
  std::vector<CaptionCue> committed;
};

struct SoundCaption {
  std::optional<CaptionWorldPosition> world_position;
  std::string text;  // at most 160 characters
  std::uint64_t frame = 0;
  std::uint32_t value = 0;
  bool described = false;
  friend bool operator==(const SoundCaption&, const SoundCaption&) = default;
};

struct SoundCaptionLog {
  std::uint64_t presentation = 0;
  // The live presentation the log belongs to, told apart by identity.
  const void* presentation_object = nullptr;
  std::optional<std::uint64_t> last_frame;
  std::deque<SoundCaption> captions;  // oldest first
  std::deque<std::pair<std::uint64_t, CaptionCue>> recent_records;
  std::optional<std::string_view> effect_note;
};

// The description of a cue's sound name: without a final ".wav", with a space before each capital or
// digit that follows a lower-case letter.
[[nodiscard]] std::string describe_sound_name(std::string_view name);

// Captions one committed batch of the presentation `presentation_object`; a batch of another
// presentation, or of a frame not after the last captioned one, changes nothing.
void record_sound_captions(SoundCaptionLog& log, const void* presentation_object,
                           const CueCaptionBatch& batch);

}  // namespace zk::bank_library
