// The match's committed events and sounds as text: the one-line description of each committed
// match event, and the captions panel that shows the newest event and the newest sound as live
// labels, each over a collapsible list of the recent ones. The panel only reads the running match's
// caption log; it never plays audio or changes the match.
#pragma once

#include <string>
#include <string_view>

#include "zk/shell/match_page_fields.h"

namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::hotseat_panels {

inline constexpr std::string_view kMatchDescriptionsKey = "committed-match-descriptions";
inline constexpr std::string_view kSoundDescriptionsKey = "committed-sound-descriptions";
inline constexpr std::string_view kRecentEventsTitle = "Recent match events";
inline constexpr std::string_view kRecentSoundsTitle = "Recent sound descriptions";
inline constexpr std::string_view kLatestEventLabel = "Latest match event";
inline constexpr std::string_view kLatestSoundLabel = "Latest sound description";
inline constexpr std::string_view kLatestEventDescription =
    "A text fallback from committed match state; it does not select speech or advance gameplay.";
inline constexpr std::string_view kMappedSoundDescription =
    "A description of the committed sound cue, not a transcription of spoken words.";

// The one-line text of a committed match event.
[[nodiscard]] std::string describe_match_event(const shell::CommittedMatchEvent& event);

// The accessible description of the log's newest sound caption: whether it was matched to a sound
// file, the log's environment note and, for a world cue, its appearance.
[[nodiscard]] std::string sound_caption_description(const shell::CaptionLog& log,
                                                    const shell::CommittedSoundCaption& caption);

// Draws the captions of `log` into `region`; nothing for an empty log.
void match_captions_panel(const shell::CaptionLog& log, ui::Ui& region);

}  // namespace zk::hotseat_panels
