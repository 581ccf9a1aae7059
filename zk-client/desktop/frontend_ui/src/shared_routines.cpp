// The spaced caption and the team audio filter.
#include "zk/frontend_ui/shared_routines.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "zk/menu/menu_text.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"

namespace zk::frontend_ui {

namespace {

// Builds and places a caption in spaced capitals, and separately reduces a batch of audio events
// to what the teams played here should cause. spaced_caption_left_of measures the very string
// spaced_caption_text returns, so the position fits only that text. TeamAudioEventFilter puts
// filter_team_audio_events in front of a sink and passes each batch on, even one left empty.
constexpr std::string_view kHairSpace = "\xE2\x80\x8A";
constexpr float kCaptionScale = 0.72F;
constexpr float kCaptionGap = 0.4F;
constexpr ui::Color32 kCaptionColour = ui::Color32::rgba(107, 58, 18, 255);
constexpr std::uint8_t kTeamPlaysHere = 1;

// Teams count from 1 and 0 means none. With flags {0, 1}, team 2 reads flags[1] and plays here,
// while team 3 is out of range and does not.
bool plays_here(std::span<const std::uint8_t> flags, std::uint32_t team) {
  return team != 0 && team <= flags.size() && flags[team - 1] == kTeamPlaysHere;
}

}  // namespace

std::string spaced_caption_text(std::string_view caption) {
  icu::UnicodeString upper = icu::UnicodeString::fromUTF8(
      icu::StringPiece(caption.data(), static_cast<std::int32_t>(caption.size())));
  // The root locale keeps the capitals independent of the system language; a Turkish locale would
  // turn i into a dotted capital.
  upper.toUpper(icu::Locale::getRoot());
  std::string spaced;
  // Steps by code point, so a surrogate pair stays whole. The last character gets a hair space
  // too.
  for (std::int32_t i = 0; i < upper.length(); i = upper.moveIndex32(i, 1)) {
    std::string character;
    upper.tempSubString(i, upper.moveIndex32(i, 1) - i).toUTF8String(character);
    spaced += character;
    spaced += kHairSpace;
  }
  return spaced;
}

ui::Vec2 spaced_caption_left_of(const ui::Painter& menu_text, float base_size, float y,
                                std::string_view caption, float x) {
  const ui::Vec2 size =
      menu::measure_menu_text(menu_text, spaced_caption_text(caption), kCaptionScale * base_size,
                              menu::menu_style(kCaptionColour, menu::kMenuBodyStyle));
  // With x 200, a measured width of 60 and base size 20, the gap is 8 and the caption starts at
  // 132.
  return {x - size.x - kCaptionGap * base_size, y};
}

EnvironmentAudioBatch filter_team_audio_events(std::span<const std::uint8_t> team_flags,
                                               EnvironmentAudioBatch batch) {
  std::vector<TeamAudioEvent> kept;
  kept.reserve(batch.events.size());
  for (TeamAudioEvent event : batch.events) {
    // Only events with a nonzero flag are dropped for a team not played here; with flag 0 they
    // pass for any team.
    if (event.kind == kFlaggedTeamEvent && event.flag != 0 && !plays_here(team_flags, event.team)) continue;
    if (event.kind == kSilentTeamEvent || event.kind == kAudibleTeamEvent) {
      // These two kinds are kept in any case. An audible event with count 0 or a team from
      // elsewhere turns silent, and a silent one never turns audible.
      const bool audible =
          event.kind == kAudibleTeamEvent && event.count > 0 && plays_here(team_flags, event.team);
      event.kind = audible ? kAudibleTeamEvent : kSilentTeamEvent;
    }
    kept.push_back(event);
  }
  batch.events = std::move(kept);
  return batch;
}

void TeamAudioEventFilter::operator()(EnvironmentAudioBatch batch) const {
  sink_(filter_team_audio_events(team_flags_, std::move(batch)));
}

}  // namespace zk::frontend_ui
