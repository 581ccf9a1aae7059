// The classic tumbet labels: a tumbet's name and health above it in its team's palette font (two
// lines of palette glyphs) on a small badge of a contrasting colour when the team font has a single
// ink colour, or, when the glyphs cannot be drawn, the same texts in the UI's ordinary font with
// the reason in the label's accessibility description. A per-user detail mode kept in the UI
// memory chooses name and health, health only, or no label.
//
// Nothing fails outward: a failure of the palette path becomes the status of the label's diagnostic
// and the ordinary font draws the label instead. A label without a known health, a team record or
// a detail record is not drawn at all.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/formats/palette_font.h"
#include "zk/ui/geometry.h"

namespace zk::ui {
class Ui;
class UiContext;
struct Painter;
}  // namespace zk::ui

namespace zk::match_ui {

struct GlyphRun;

inline constexpr std::string_view kLabelDetailKey = "classic129-label-detail";
inline constexpr std::string_view kTumbetLabelKey = "prepared-tumbet-label";
// Detail modes: name and health, health only, and from 2 on no label.
inline constexpr std::uint8_t kLabelNameAndHealth = 0;
inline constexpr std::uint8_t kLabelHealthOnly = 1;
inline constexpr std::uint8_t kLabelHidden = 2;
inline constexpr std::size_t kLabelTeams = 6;
inline constexpr std::size_t kLabelMembers = 8;
inline constexpr std::size_t kLabelTeamFonts = 7;

inline constexpr std::string_view kLabelSourceUnavailable = "Original raw label/font source is unavailable.";
inline constexpr std::string_view kLabelHeightUnsupported =
    "Original font height is outside the supported label presentation.";
inline constexpr std::string_view kLabelPrepared =
    "Prepared original byte glyphs; host label anchor/badge remains a presentation fallback.";
inline constexpr std::string_view kLabelPaletteUnavailable = "Original team font palette is unavailable.";

// One team of the match as its labels read it: its number (1 to 6), its name and up to eight
// member names, all as the earlier game's bytes.
struct LabelTeamRecord {
  std::uint8_t team_number = 0;
  std::vector<std::uint8_t> name{};
  std::array<std::vector<std::uint8_t>, kLabelMembers> members{};
};

// A prepared team font: the ink colours its glyphs draw in (pixel counts with colours, in the order
// the match resources keep them), the font, and the path of the file it was read from.
struct LabelTeamFont {
  std::vector<formats::FontColourUse> ink{};
  const formats::FontStyle* font = nullptr;
  std::optional<std::string> path{};
};

// What the labels read of the match resources. The team records and fonts are borrowed.
struct ClassicLabelResources {
  std::span<const LabelTeamRecord> teams{};
  // By team number - 1.
  std::array<bool, kLabelTeams> computer{};
  // By font selector - 9; each absent when the font could not be prepared, with the failure text
  // recorded for it beside.
  std::array<std::optional<LabelTeamFont>, kLabelTeamFonts> fonts{};
  std::array<std::optional<std::string>, kLabelTeamFonts> font_failures{};
};

struct LabelActor {
  std::uint8_t team = 0;    // 1 to 6
  std::uint8_t member = 0;  // 1 to 8
  std::optional<std::int32_t> health{};
};

// The texts of one tumbet's label.
struct TumbetLabelDetail {
  std::string display_text{};
  std::string health_text{};
  std::string accessibility_text{};
  std::optional<std::string> font_path{};
  std::uint8_t selector = 0;
  friend bool operator==(const TumbetLabelDetail&, const TumbetLabelDetail&) = default;
};

// The detail mode stored under "classic129-label-detail"; absent reads 0.
[[nodiscard]] std::uint8_t label_detail_mode(const ui::UiContext& context);
// What the match control that cycles the mode does: absent becomes 1, otherwise (value + 1) mod 3.
void cycle_label_detail_mode(const ui::UiContext& context);

// The label texts of a member, or none unless the record's number equals the team (1 to 6), the
// selector is team + 8 and the member is 1 to 8.
[[nodiscard]] std::optional<TumbetLabelDetail> tumbet_label_detail(std::uint8_t team, std::uint8_t selector,
                                                                   const LabelTeamRecord& record,
                                                                   std::uint8_t member, std::int32_t health,
                                                                   std::optional<std::string> font_path);
// The member's name bytes, with " (CPU)" after them for a computer-controlled team; none unless the
// member is 1 to 8.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> raw_member_label(const LabelTeamRecord& record,
                                                                        std::uint8_t member, bool computer);

// The run's bounds at scale 1 centred on the point: the line box and every glyph rectangle.
[[nodiscard]] ui::Rect glyph_run_bounds(const GlyphRun& run, ui::Vec2 centre);
// White or black, whichever contrasts more with the team colour.
[[nodiscard]] ui::Color32 label_contrast_colour(ui::Color32 team);

// What the actor's label would cover above its screen rectangle if it were drawn now: the label
// with its badge and ink swatches. Nothing is painted or registered; none when no label would be
// drawn. A frame that draws several labels lays them out from these, and draws a label that must
// move by handing draw_classic_label the actor's rectangle moved as far.
[[nodiscard]] std::optional<ui::Rect> classic_label_extent(const ui::Ui& ui,
                                                           const ClassicLabelResources& resources,
                                                           const LabelActor& actor,
                                                           const ui::Rect& actor_rect);

// Draws the actor's label above its screen rectangle into the world painter and registers one
// accessibility node keyed by the label index under the Ui's id.
void draw_classic_label(ui::Ui& ui, const ui::Painter& world, const ClassicLabelResources& resources,
                        const LabelActor& actor, std::size_t label_index, const ui::Rect& actor_rect);

}  // namespace zk::match_ui
