// The in-match overlay of the earlier game, drawn over the match picture once per frame: the turn
// clock in its team-coloured box at the lower left (with the round clock inside it when the match
// shows round time), the team health rows at the bottom centre and the wind indicator at the lower
// right. Every position is given in the earlier game's 640 x 480 frame, one unit being one UI point,
// and anchored to an edge of the HUD rectangle. Every colour passes through the caller's colour
// transform, so the overlay fades with the match picture.
//
// The HUD keeps nothing of its own between frames: the glyph textures live in the palette fonts'
// cache, the wind textures in the UI memory under their own keys. Nothing fails as a whole: an element
// that cannot be drawn keeps its accessibility node with its failure text and the rest is drawn.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/match_normal/team_roster.h"
#include "zk/ui/geometry.h"

namespace zk::formats {
struct FontStyle;
}  // namespace zk::formats
namespace zk::match_ui_resources {
struct MatchUiResources;
}  // namespace zk::match_ui_resources
namespace zk::ui {
class Ui;
class UiContext;
}  // namespace zk::ui

namespace zk::match_health_bar {

inline constexpr std::size_t kClockOperands = 6;
inline constexpr std::size_t kHudTeamFonts = 7;
inline constexpr std::size_t kHealthRowLimit = 6;
inline constexpr std::int32_t kSlideShown = 65536;

// The widget keys under the region's id.
inline constexpr std::string_view kHudKey = "match-baseline";
inline constexpr std::string_view kTurnClockKey = "turn-clock";
inline constexpr std::string_view kRoundClockKey = "round-clock";
inline constexpr std::string_view kRoundStatusKey = "round-status";
inline constexpr std::string_view kTeamHealthKey = "team-health";
inline constexpr std::string_view kWindKey = "wind";
// The cached wind texture of a direction lives under this key with the direction byte.
inline constexpr std::string_view kWindTextureKey = "round67-original-wind";

// The clock failure texts.
inline constexpr std::string_view kTurnNoOwner = "No accepted attribution owner supplies an original clock.";
inline constexpr std::string_view kRoundNoOwner =
    "No accepted attribution owner supplies an original round clock.";
inline constexpr std::string_view kTurnOperandUnavailable =
    "Original nonzero clock font needs an unavailable committed controller operand.";
inline constexpr std::string_view kRoundOperandUnavailable =
    "Original nonzero round-clock font needs an unavailable committed controller operand.";
inline constexpr std::string_view kTurnFontUnavailable = "The selected original clock font is unavailable.";
inline constexpr std::string_view kRoundFontUnavailable =
    "The selected original round-clock font is unavailable.";
inline constexpr std::string_view kTurnMeasureUnavailable =
    "Original initial clock-cache font is unavailable.";
inline constexpr std::string_view kRoundMeasureUnavailable =
    "Original initial round-clock font15 is unavailable.";
inline constexpr std::string_view kRoundTimerNote =
    "Actual round timer; original signed %02d:%02d bitmap row.";
// The wind failure texts.
inline constexpr std::string_view kWindArtworkUnavailable = "Original wind artwork is unavailable.";
inline constexpr std::string_view kWindCropFailure =
    "Original wind source crop exceeds its prepared extent; no tiling rule is invented.";

// One operand of the clock condition: whether it is available and its value. An operand is true when
// its value is 0, except the fourth, which is true when the low 32 bits of its value are not 0.
struct ClockOperand {
  bool available = false;
  std::uint64_t value = 0;
};

// The engine's observer status as the clocks read it.
struct MatchObserverStatus {
  std::uint32_t owner_flag = 0;
  std::uint32_t owning_team = 0;
  std::uint32_t second_word = 0;
  std::array<ClockOperand, kClockOperands> operands{};
  std::int32_t turn_time = 0;  // milliseconds
};

enum class WindDirection : std::uint8_t { kLeft = 0, kCalm = 1, kRight = 2 };
// "Left", "Calm" or "Right"; any other value reads "Calm".
[[nodiscard]] std::string_view wind_direction_name(WindDirection direction) noexcept;

// The roster of one frame.
struct RosterView {
  std::vector<match_normal::TeamRosterRow> team_rows{};
  bool turn_clock_shown = false;
  std::int32_t turn_time = 0;  // milliseconds
  bool round_clock_shown = false;
  std::uint32_t round_time = 0;  // milliseconds
  MatchObserverStatus status{};
  bool owner_present = false;
  std::uint8_t owning_team = 0;
  bool sudden_death = false;
  WindDirection wind_direction = WindDirection::kCalm;
};

// The presentation's fade: `function` maps a 24-bit colour (red in the low byte) through the fade
// fraction; `key` names the transform, so textures faded with it are rebuilt when it changes; `slide`
// is the overlay's slide fraction (16.16, 0 hidden, 65,536 fully shown).
struct HudColourTransform {
  std::uint32_t (*function)(std::int32_t fade, std::uint32_t rgb) noexcept = nullptr;
  std::int32_t fade = 0;
  std::uint64_t key = 0;
  std::int32_t slide = kSlideShown;
  // The colour through the function (unchanged without one), opaque.
  [[nodiscard]] ui::Color32 apply(std::uint8_t red, std::uint8_t green, std::uint8_t blue) const noexcept;
};
// Darkens each channel c to floor(c x (65,536 - f) / 65,536), f clamped to 0..65,536.
[[nodiscard]] std::uint32_t fade_colour(std::int32_t fade, std::uint32_t rgb) noexcept;

// The presentation's wind: the wind (16.16, negative to the left), its visibility word and its
// animation time word, whose bits 13 to 15 are the stripes' phase.
struct HudWindState {
  std::int32_t wind = 0;
  std::int32_t visibility = 0;
  std::uint32_t animation_time = 0;
};

// The seven team fonts of the match resources, font selectors 9 to 15 at positions 0 to 6, each
// absent or with its failure text.
struct HudTeamFonts {
  std::array<const formats::FontStyle*, kHudTeamFonts> fonts{};
  std::array<std::optional<std::string>, kHudTeamFonts> failures{};
};

// The remaining seconds of a turn clock: (t + 999) / 1000 in 32-bit arithmetic.
[[nodiscard]] std::string turn_clock_text(std::int32_t turn_time);
// The round clock's minutes and seconds, each at least two digits: 59,001 ms reads "01:00".
[[nodiscard]] std::string round_clock_text(std::uint32_t round_time);
// The clock box's top in frame units for the slide fraction: 489 hidden, 429 shown.
[[nodiscard]] std::int32_t clock_top(std::int32_t slide) noexcept;
// The wind indicator's top in frame units: 492 hidden, 460 shown.
[[nodiscard]] std::int32_t wind_top(std::int32_t slide) noexcept;

// The turn clock's font selector, or the failure of its choice.
struct ClockFont {
  std::uint8_t selector = 0;
  std::optional<std::string_view> failure{};
};
[[nodiscard]] ClockFont turn_clock_selector(const MatchObserverStatus& status, std::int32_t turn_time,
                                            bool reduce_flashing) noexcept;
[[nodiscard]] ClockFont round_clock_selector(const MatchObserverStatus& status,
                                             std::uint32_t round_time) noexcept;

// The stripes of the wind bar: none when calm.
struct WindBar {
  WindDirection side = WindDirection::kCalm;
  std::int32_t phase = 0;
  std::int32_t length = 0;
  std::int32_t start = 0;
  std::int32_t half = 0;  // h: the bar's outer end lies at column 75 + h
};
[[nodiscard]] WindBar wind_bar(std::int32_t wind, std::uint32_t animation_time) noexcept;

// The health bar length of a fraction (16.16): (fraction x 100) >> 16; none outside 0..100.
[[nodiscard]] std::optional<std::int32_t> health_bar_length(std::int32_t fraction) noexcept;
// The bar image of a length 0 to 100: (length + 4) x 17 values 0 (none), 1 black, 2 grey, 3 fill.
[[nodiscard]] std::vector<std::uint8_t> health_bar_image(std::int32_t length);

// Paints and describes the overlay. `reduce_flashing` is the player's comfort choice of this frame:
// with it the turn clock keeps its steady font in its last five seconds.
void paint_match_hud(ui::Ui& ui, const ui::Rect& hud, const RosterView& roster,
                     const HudColourTransform& transform, const HudTeamFonts& team_fonts,
                     const HudWindState& wind, const match_ui_resources::MatchUiResources& resources,
                     bool reduce_flashing);

// Releases the wind textures the HUD keeps in the UI memory, at the end of a match.
void release_match_hud_textures(const ui::UiContext& context);

// How many wind textures the HUD registered or refilled so far in this context (uploads), for the
// checks that textures are built once and reused.
[[nodiscard]] std::uint64_t wind_texture_uploads(const ui::UiContext& context);

}  // namespace zk::match_health_bar
