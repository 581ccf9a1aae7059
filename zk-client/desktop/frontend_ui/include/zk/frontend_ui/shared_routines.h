// Small routines that live with the front end but serve other parts of the program: the placement
// of a letter-spaced caption left of a point on the results pages, and the per-team filter a
// network match applies to the environment-audio events it drains.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/ui/geometry.h"
#include "zk/ui/ui_context.h"

namespace zk::ui {
struct Painter;
}

namespace zk::frontend_ui {

// The caption in full Unicode capitals with a hair space (U+200A) after every character.
[[nodiscard]] std::string spaced_caption_text(std::string_view caption);

// The point at which the spaced caption is drawn so that it ends 0.4 base sizes left of `x`: measured
// in the menu's body face at 0.72 of the base size.
[[nodiscard]] ui::Vec2 spaced_caption_left_of(const ui::Painter& menu_text, float base_size, float y,
                                              std::string_view caption, float x);

// One environment-audio event as the filter sees it: its kind; a kind-12 event carries the flag and
// the team, a kind-0 or kind-1 event the count and the team (teams count from 1).
struct TeamAudioEvent {
  std::int32_t kind = 0;
  std::uint8_t flag = 0;
  std::int32_t count = 0;
  std::uint32_t team = 0;
  friend bool operator==(const TeamAudioEvent&, const TeamAudioEvent&) = default;
};

inline constexpr std::int32_t kSilentTeamEvent = 0;
inline constexpr std::int32_t kAudibleTeamEvent = 1;
inline constexpr std::int32_t kFlaggedTeamEvent = 12;

// One drained batch: the two lists of the match's audio output, the shared handle and the 64-bit
// value go through unchanged.
struct EnvironmentAudioBatch {
  std::vector<std::vector<std::uint8_t>> first_output{};
  std::vector<std::vector<std::uint8_t>> second_output{};
  std::vector<TeamAudioEvent> events{};
  std::shared_ptr<const void> shared{};
  std::uint64_t value = 0;
};

// `team_flags`: one byte per team, 1 when the team's events play on this machine.
[[nodiscard]] EnvironmentAudioBatch filter_team_audio_events(std::span<const std::uint8_t> team_flags,
                                                             EnvironmentAudioBatch batch);

// The filter the network runtime makes once with its flags and sink, and calls for each batch.
class TeamAudioEventFilter {
 public:
  TeamAudioEventFilter(std::vector<std::uint8_t> team_flags, std::function<void(EnvironmentAudioBatch)> sink)
      : team_flags_(std::move(team_flags)), sink_(std::move(sink)) {}
  void operator()(EnvironmentAudioBatch batch) const;

 private:
  std::vector<std::uint8_t> team_flags_;
  std::function<void(EnvironmentAudioBatch)> sink_;
};

}  // namespace zk::frontend_ui
