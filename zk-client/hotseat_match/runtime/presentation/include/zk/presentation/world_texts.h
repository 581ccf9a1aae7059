// The texts that stand in the world beside what they describe: the health notice above a tumbet,
// its name label in two lines, moving texts such as floating figures, and free font texts, some of
// them anchored to a projectile or world object. Each is drawn in one of the earlier game's palette
// fonts when that font is loaded, and otherwise in the UI's own body font, so that a match without
// the palette fonts still shows every text. Name labels also become accessibility nodes.
//
// Every rule here is a step of the world paint pass; its failures are sentences that end the pass.
// A failure inside a palette-font renderer is not one of them: the UI font draws the text instead.
// The engine's values come through WorldTextEngine and the HUD's renderers through
// OriginalTextRenderer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/presentation/effect_queue.h"
#include "zk/presentation/view_plane.h"
#include "zk/presentation/world_packets.h"
#include "zk/presentation/world_paint.h"
#include "zk/ui/geometry.h"

namespace zk::ui {
class Ui;
struct Painter;
}  // namespace zk::ui

namespace zk::formats {
struct FontStyle;
}  // namespace zk::formats

namespace zk::presentation {

// The palette fonts are the colour indices 9 to 15: 8 + team for teams 1 to 6, and 15 the white one.
inline constexpr std::uint8_t kFirstPaletteFontColour = 9;
inline constexpr std::uint8_t kLastPaletteFontColour = 15;
inline constexpr std::size_t kTumbetsPerTeam = 8;
inline constexpr std::size_t kMovingTextBytes = 16;
// The text caches of the palette fonts are at most this wide and tall.
inline constexpr std::uint32_t kHealthNoticeWidth = 48;
inline constexpr std::uint32_t kLabelNameWidth = 256;
inline constexpr std::uint32_t kLabelHealthWidth = 48;
// The second colour of the text caches, before the fade.
inline constexpr std::uint8_t kTextCacheGrey = 157;

inline constexpr std::string_view kTumbetLabelKey = "normal-original-tumbet-label";
inline constexpr std::string_view kLabelDrawnInPaletteFont =
    "Original raw byte glyphs; world queue key and label position use retained actor state.";
inline constexpr std::string_view kLabelSelectorUnavailable =
    "The admitted original font selector is unavailable.";

// One loaded palette font: its style, its palette of red, green and blue triples and its row height
// value (-1 when the font states none).
struct PaletteFont {
  const formats::FontStyle* style = nullptr;
  std::span<const std::uint8_t> palette{};
  std::int16_t row_height = -1;
};

// What a palette-font text pass hands to the text-cache renderer.
struct TextCacheStyle {
  std::uint32_t max_width = 0;   // 1..4096
  std::uint32_t max_height = 0;  // 1..4096
  bool first_colour_on = true;
  ui::Color32 first_colour{};  // opaque black
  bool second_colour_on = true;
  ui::Color32 second_colour{};        // grey 157, faded
  std::vector<std::uint8_t> palette;  // the font's palette, faded
  friend bool operator==(const TextCacheStyle&, const TextCacheStyle&) = default;
};

// What the texts read of a live actor slot.
struct TextActorFacts {
  std::int32_t team = 0;
  std::int32_t member = 0;               // 1..8
  std::optional<std::int32_t> health{};  // the health record's health, none without a record
  std::int32_t notice_amount = 0;        // the amount of the health notice record
  friend bool operator==(const TextActorFacts&, const TextActorFacts&) = default;
};

// A team's record: its name and its eight tumbet names as Windows-1252 bytes, and its number.
struct TumbetTeamRecord {
  std::span<const std::uint8_t> team_name{};
  std::array<std::span<const std::uint8_t>, kTumbetsPerTeam> tumbet_names{};
  std::uint32_t team_number = 0;
};

// The label texts of one tumbet.
struct TumbetLabelTexts {
  std::string visible_label;
  std::string accessible_text;
  std::string health_text;
  std::string_view font_file;
  friend bool operator==(const TumbetLabelTexts&, const TumbetLabelTexts&) = default;
};

// The engine's values the texts read, and the match's palette fonts. The presentation never changes
// the engine.
class WorldTextEngine {
 public:
  WorldTextEngine() = default;
  WorldTextEngine(const WorldTextEngine&) = delete;
  WorldTextEngine& operator=(const WorldTextEngine&) = delete;
  virtual ~WorldTextEngine() = default;
  // The loaded font of a colour index; null outside 9..15 or for an empty slot.
  [[nodiscard]] virtual const PaletteFont* palette_font(std::uint8_t colour) const = 0;
  // The actor of a live slot; none for a slot of 48 or more or an empty one.
  [[nodiscard]] virtual std::optional<TextActorFacts> actor(std::size_t slot) const = 0;
  // The record whose team number is `team`; the bytes stay valid while the engine is unchanged.
  [[nodiscard]] virtual std::optional<TumbetTeamRecord> team_record(std::int32_t team) const = 0;
  // Whether the match configuration's team table marks the team as computer-controlled.
  [[nodiscard]] virtual bool computer_team(std::int32_t team) const = 0;
  // The identity of the entry in a moving-text cache slot; none for an empty slot.
  [[nodiscard]] virtual std::optional<std::uint64_t> moving_text_identity(std::size_t slot) const = 0;
};

// The HUD's renderers of the palette fonts. Their failures are not errors of the pass: the caller
// draws the text in the UI font instead.
class OriginalTextRenderer {
 public:
  OriginalTextRenderer() = default;
  OriginalTextRenderer(const OriginalTextRenderer&) = delete;
  OriginalTextRenderer& operator=(const OriginalTextRenderer&) = delete;
  virtual ~OriginalTextRenderer() = default;
  // Renders the text into a text-cache texture centred on the point; the rectangle drawn.
  [[nodiscard]] virtual std::expected<ui::Rect, base::TextError> render_original_font_text(
      const ui::Painter& painter, const PaletteFont& font, const TextCacheStyle& style, std::uint8_t colour,
      std::span<const std::uint8_t> text, ui::Vec2 point, float scale) = 0;
  // The rectangle render_original_font_text would draw for the same arguments, with the same
  // failures, without drawing anything.
  [[nodiscard]] virtual std::expected<ui::Rect, base::TextError> original_font_text_rect(
      const ui::Painter& painter, const PaletteFont& font, const TextCacheStyle& style, std::uint8_t colour,
      std::span<const std::uint8_t> text, ui::Vec2 point, float scale) = 0;
  // Lays the bytes out as glyphs of the font and paints one textured quad per glyph at the point,
  // in the given palette.
  [[nodiscard]] virtual std::expected<void, base::TextError> paint_font_glyphs(
      const ui::Painter& painter, const PaletteFont& font, std::span<const std::uint8_t> palette,
      std::span<const std::uint8_t> text, ui::Vec2 point, float scale) = 0;
};

struct WorldTextServices {
  const WorldTextEngine& engine;
  OriginalTextRenderer& renderer;
};

// The texts of tumbet `tumbet` (1..8) of a team record; none when the record's number is not 1..6,
// `team` differs from it, `colour` is not 8 + team or the tumbet number is not 1..8.
[[nodiscard]] std::optional<TumbetLabelTexts> tumbet_label_texts(std::int32_t team, std::uint8_t colour,
                                                                 const TumbetTeamRecord& record,
                                                                 std::int32_t tumbet, std::int32_t health);

// A copy of the tumbet's name bytes, with " (CPU)" for a computer team; none outside 1..8.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> tumbet_display_name(const TumbetTeamRecord& record,
                                                                           std::int32_t tumbet,
                                                                           bool computer);

// The text-cache height bound: one more than the white font's row height value, 9 when it states
// none, 1 without the white font.
[[nodiscard]] std::uint32_t text_cache_height_bound(const WorldTextEngine& engine);

// The UI fallback: the text on one line in the region's body font and `colour`, centred on the
// point. The rectangle it takes (empty when no text layout is installed).
ui::Rect paint_centred_text(const ui::Painter& painter, const ui::Ui& ui, std::string text,
                            ui::Color32 colour, ui::Vec2 point);

// The rectangle paint_centred_text would take for the text in the region's text colour, without
// painting it.
[[nodiscard]] ui::Rect centred_text_rect(const ui::Ui& ui, std::string text, ui::Vec2 point);

// How a name label was drawn: its rectangle, the node's texts and whether a palette font drew it.
struct TumbetLabelDrawn {
  ui::Rect rect{};
  std::string accessible_text;
  std::string_view description;
  bool palette_font = false;
};

[[nodiscard]] std::expected<void, base::TextError> paint_health_notice(const WorldPaintFrame& frame,
                                                                       const HealthNoticePacket& notice,
                                                                       const EntityView& view,
                                                                       const WorldTextServices& services);
// Where the label line would be drawn before the labels' layout moves it, and its tumbet's team;
// the same failures as drawing it. Nothing is painted or registered.
[[nodiscard]] std::expected<TumbetLabelPlace, base::TextError> place_tumbet_label(
    const WorldPaintFrame& frame, const TumbetLabelPacket& label, const EntityView& view,
    const WorldTextServices& services);
// Draws the label line, moved by its slot's shift in the frame, and registers its accessibility
// node.
[[nodiscard]] std::expected<TumbetLabelDrawn, base::TextError> paint_tumbet_label_line(
    const WorldPaintFrame& frame, const TumbetLabelPacket& label, const EntityView& view,
    const WorldTextServices& services);
[[nodiscard]] std::expected<void, base::TextError> paint_tumbet_label(const WorldPaintFrame& frame,
                                                                      const TumbetLabelPacket& label,
                                                                      const EntityView& view,
                                                                      const WorldTextServices& services);
[[nodiscard]] std::expected<void, base::TextError> paint_moving_text(const WorldPaintFrame& frame,
                                                                     const MovingTextPacket& text,
                                                                     const EntityView& view,
                                                                     const WorldTextServices& services);
[[nodiscard]] std::expected<void, base::TextError> paint_font_text(const WorldPaintFrame& frame,
                                                                   const WorldPacketSource& source,
                                                                   const FontTextPacket& text,
                                                                   const EntityView& view,
                                                                   const WorldTextServices& services);
// Like a font text, first anchored to its common-entity source's movement.
[[nodiscard]] std::expected<void, base::TextError> paint_anchored_font_text(
    const WorldPaintFrame& frame, const WorldPacketSource& source, const AnchoredFontTextPacket& text,
    const EntityView& view, const WorldTextServices& services);

}  // namespace zk::presentation
