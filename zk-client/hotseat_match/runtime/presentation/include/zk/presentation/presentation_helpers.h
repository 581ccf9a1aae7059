// Small operations the frame presentation calls once per frame: choices read from the UI context,
// values derived from the engine for the HUD and the targeting steps, the check of the viewport
// scale, the camera shake, the pruning of the world paint's per-object caches and two failure
// texts. None keeps state of its own.
//
// The engine facts they read are handed over as named views (PresentationEngineFacts): the frame
// presentation fills them from the engine state once per frame, so these rules read the bytes,
// words and flags they name and stay independent of how the engine stores them.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/formats/palette_font.h"
#include "zk/presentation/camera_step.h"
#include "zk/presentation/view_plane.h"
#include "zk/ui/geometry.h"

namespace zk::ui {
class UiContext;
}  // namespace zk::ui

namespace zk::presentation {

inline constexpr std::string_view kLabelDetailKey = "classic129-label-detail";
inline constexpr std::size_t kPresentationTeams = 6;
// The palette font slots of the colour indices 9 to 15.
inline constexpr std::size_t kPaletteFontSlots = 7;
inline constexpr std::string_view kOuterCounterUnavailable =
    "Original outer presentation counter unavailable: ";
inline constexpr std::string_view kNetworkOuterAdmission =
    "the network controller's outer-visit admission is outside the ordinary offline profile";
inline constexpr std::string_view kDrawQueueUnavailable = "Original draw queue unavailable: ";

// One entry of a per-object cache of the world paint: the identity of an engine task and one word
// of whatever the cache remembers for it.
struct ObjectCacheEntry {
  std::uint64_t identity = 0;
  std::uint64_t value = 0;
  friend bool operator==(const ObjectCacheEntry&, const ObjectCacheEntry&) = default;
};
using ObjectCache = std::vector<ObjectCacheEntry>;

// What the helpers read of one common entity task.
struct CommonTaskFacts {
  bool free = true;  // occupancy state 2
  std::uint8_t task_flag = 0;
  std::uint64_t weapon_index = 0;
  std::uint64_t identity = 0;
  friend bool operator==(const CommonTaskFacts&, const CommonTaskFacts&) = default;
};

// What the marker anchor reads of one actor slot.
struct ActorAimFacts {
  bool occupied = false;
  std::uint32_t movement_mode = 0;
  std::uint8_t aiming = 0;                     // 1 = aiming
  std::uint32_t current_aim = 0;               // the current aim word
  std::uint32_t committed_aim_first_word = 0;  // non-zero while the engine holds a committed aim
  friend bool operator==(const ActorAimFacts&, const ActorAimFacts&) = default;
};

// The engine state these helpers read.
struct PresentationEngineFacts {
  std::span<const CommonTaskFacts> tasks{};
  // The weapon identifier byte of each weapon record, by weapon index.
  std::span<const std::uint8_t> weapon_ids{};
  // The colour number of each team (1 to 7 for the colour indices 9 to 15), team 1 first.
  std::span<const std::uint8_t> team_colours{};
  // Slot c - 1 holds the colour use list of the font of colour index c + 8; none when empty.
  std::array<std::optional<std::span<const formats::FontColourUse>>, kPaletteFontSlots> palette_fonts{};
  // The 48 actor slots; a slot past the span's end counts as empty.
  std::span<const ActorAimFacts> actors{};
  std::uint8_t turn_running = 0;  // 1 = running
  // The team table's computer-controlled flags; without a table every team is human.
  std::optional<std::array<std::uint8_t, kPresentationTeams>> computer_teams{};
};

// A record the match runtime keeps up to date: its failure, the outer presentation counter and the
// outer fade.
struct OuterPresentationClock {
  std::optional<std::string> failure{};
  std::uint32_t counter = 0;
  std::int32_t outer_fade = 0;  // 16.16
  friend bool operator==(const OuterPresentationClock&, const OuterPresentationClock&) = default;
};

// Keeps, in order, the entries of both caches whose identity belongs to a live task that either has
// its task flag set or fires one of the weapons 1 to 8, 33, 37, 38 and 48; without any task both end
// empty.
void prune_object_caches(ObjectCache& first, ObjectCache& second, const PresentationEngineFacts& engine);

// The stored label detail byte; none when nothing is stored.
[[nodiscard]] std::optional<std::uint8_t> label_detail_choice(const ui::UiContext& context);
// The pointer's latest position in the context's input state.
[[nodiscard]] std::optional<ui::Vec2> pointer_position(const ui::UiContext& context);

// For teams 1 to 6: 1 + red << 8 + green << 16 + blue << 24 of the one colour the team's font uses;
// 0 for a missing team, a colour number outside 1..7, an empty font slot or a font of any other
// number of colours.
[[nodiscard]] std::array<std::uint32_t, kPresentationTeams> team_colour_words(
    const PresentationEngineFacts& engine);

// Where the plane puts the world origin, in 16.16; (0, 0) without a plane.
[[nodiscard]] std::expected<sim::FixedPair, base::TextError> project_view_plane_option(
    const std::optional<ViewPlane>& plane);

// The current aim word of team t's member m while a human actor aims in a running turn with a
// committed aim or a preview aim flag; `preview_aim_flags` holds the control preview's flag per
// slot (empty without a preview).
[[nodiscard]] std::optional<std::uint32_t> actor_marker_anchor(
    const PresentationEngineFacts& engine, std::span<const std::int32_t> preview_aim_flags, std::uint8_t team,
    std::uint8_t member);

// "Original draw queue unavailable: {error}".
[[nodiscard]] base::TextError draw_queue_error(base::TextError error);

// The counter of the network display clock when `network_display` is 1, else of the local clock,
// or the clock's failure.
[[nodiscard]] std::expected<std::uint32_t, base::TextError> outer_presentation_counter(
    const OuterPresentationClock& local, const std::optional<OuterPresentationClock>& network,
    std::uint8_t network_display);

// The viewport width, height and display scale when every derived quantity the frame forms from them
// stays normal and finite; nothing otherwise.
[[nodiscard]] std::optional<std::array<double, 3>> checked_presentation_scale(double a, double b,
                                                                              double c) noexcept;

// The camera with its centre swung sideways by up to 8 x a / 65536 world pixels as the frame counter t
// runs; the copy unchanged when the shake is disabled or a is 0.
[[nodiscard]] CameraView camera_shake_view(const CameraView& camera, std::int32_t amplitude,
                                           std::int32_t time, bool shake_disabled) noexcept;

}  // namespace zk::presentation
