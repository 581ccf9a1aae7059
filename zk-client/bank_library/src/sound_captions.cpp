// The caption of each cue and the two rings of the log.
#include "zk/bank_library/sound_captions.h"

#include <fmt/format.h>

#include "zk/assets/asset_path.h"

namespace zk::bank_library {
namespace {

// Turns a batch of sound cues into log entries: committed records go to one ring, readable
// captions to another, and each drops its oldest entry when full. A caption joins the cue's
// source, a voice or sound label and the spaced-out sound name, then is cut to the length limit.
// Batches must arrive with rising frame numbers and match the log's presentation and object, or
// they change nothing.
constexpr std::uint32_t kTumbetEffectKind = 23;
constexpr std::uint32_t kLandingCodes[] = {663, 664};
constexpr std::uint32_t kSkidCode = 665;

bool is_lower(char c) noexcept {
  return c >= 'a' && c <= 'z';
}
bool is_upper_or_digit(char c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string source_text(const CaptionCue& cue) {
  switch (cue.source) {
    case CaptionSource::TeamMember:
      return fmt::format("Team {} tumbet {}", cue.team, cue.member);
    case CaptionSource::Team:
      return fmt::format("Team {}", cue.team);
    case CaptionSource::World:
      return "World";
    case CaptionSource::Environment:
    case CaptionSource::EndOfList:
      break;
  }
  return "Environment";
}

// Searches from the back, so the last matching effect wins: codes 663 then 665 give the skid note.
// Other codes of the same kind are passed over.
std::optional<std::string_view> effect_note_of(const std::vector<CaptionEffect>& effects) {
  for (auto it = effects.rbegin(); it != effects.rend(); ++it) {
    if (it->kind != kTumbetEffectKind) continue;
    if (it->code == kLandingCodes[0] || it->code == kLandingCodes[1]) return kLandingEffectNote;
    if (it->code == kSkidCode) return kSkidEffectNote;
  }
  return std::nullopt;
}

}  // namespace

// Puts a space where a lower-case letter meets a capital or digit: "BigJump2.wav" becomes "Big
// Jump 2", while "TNT" stays whole. The suffix match is case-sensitive, so ".WAV" is kept.
std::string describe_sound_name(std::string_view name) {
  if (name.ends_with(".wav")) name.remove_suffix(4);
  std::string out;
  out.reserve(name.size() + name.size() / 2);
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (i > 0 && is_upper_or_digit(name[i]) && is_lower(name[i - 1])) out.push_back(' ');
    out.push_back(name[i]);
  }
  return out;
}

void record_sound_captions(SoundCaptionLog& log, const void* presentation_object,
                           const CueCaptionBatch& batch) {
  if (batch.presentation != log.presentation || presentation_object != log.presentation_object) return;
  // An equal frame is refused too, so recording the same batch twice adds nothing.
  if (log.last_frame && *log.last_frame >= batch.frame) return;
  for (const CaptionCue& record : batch.committed) {
    if (log.recent_records.size() == kMaxRecentCueRecords) log.recent_records.pop_front();
    log.recent_records.emplace_back(batch.frame, record);
  }
  // Replaced on each accepted batch, so one without a matching effect clears the earlier note.
  log.effect_note = effect_note_of(batch.effects);
  log.last_frame = batch.frame;
  for (const CaptionCue& cue : batch.cues) {
    // Ends the loop, so cues after the marker are ignored; the committed records above have no
    // such stop.
    if (cue.source == CaptionSource::EndOfList) break;
    if (log.captions.size() == kMaxSoundCaptions) log.captions.pop_front();
    const std::string kind = (cue.voice & 1) != 0 ? "Voice" : "Sound";
    const std::string description =
        cue.sound ? describe_sound_name(*cue.sound) : std::string("Undescribed sound");
    SoundCaption caption;
    caption.text = assets::truncate_to_chars(
        fmt::format("{} \u00b7 {}: {}", source_text(cue), kind, description), kMaxCaptionChars);
    if (cue.source == CaptionSource::World) caption.world_position = cue.world;
    caption.frame = batch.frame;
    caption.value = cue.value;
    caption.described = cue.sound.has_value();
    log.captions.push_back(std::move(caption));
  }
}

}  // namespace zk::bank_library
