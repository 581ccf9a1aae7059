// Small routines the front-end pages share: the clamp of a team's tumbet count, the text of a small
// count, the summary of a lobby's settings that the multiplayer pages compare, the reader of the
// short formatted notes the hub's dialogs show, the rows of the setup's teams, a star-shaped mesh
// and the painting of bitmap-font glyphs through a glyph atlas.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/ui/geometry.h"
#include "zk/ui/texture.h"

namespace zk::ui {
struct Galley;
struct Mesh;
struct Painter;
}  // namespace zk::ui

namespace zk::frontend_ui {

// The count clamped to 1..`limit` (0 becomes 1); the limit, from the table of tumbets by team count,
// is at least 1.
[[nodiscard]] std::uint8_t clamp_tumbet_count(std::uint8_t count, std::uint8_t limit);

// A lobby's settings as the multiplayer pages hold them: the room password and the game title (each
// optional bytes), the teams per player and the victories required.
struct LobbySettingsRecord {
  std::optional<std::vector<std::uint8_t>> password;
  std::optional<std::vector<std::uint8_t>> title;
  std::uint8_t teams_per_player = 0;
  std::uint8_t victories_required = 0;
};

// The copy that a page compares with the one it last announced to notice a change.
struct SetupSummary {
  std::optional<std::vector<std::uint8_t>> password;
  std::optional<std::vector<std::uint8_t>> title;
  std::uint8_t teams_per_player = 0;
  std::uint8_t victories_required = 0;
  std::uint8_t teams_allowed = 0;
  friend bool operator==(const SetupSummary&, const SetupSummary&) = default;
};

[[nodiscard]] SetupSummary copy_setup_summary(const LobbySettingsRecord& record, std::uint8_t teams_allowed);

// A team of the setup's team list: its name and second text (bytes), its id and its number value.
struct SetupTeamEntry {
  std::string name;
  std::string second_text;
  std::uint32_t id = 0;
  std::uint32_t number = 0;
};

// A row of the setup's teams: copies of the entry's texts, its id and number, and the tumbets of the
// slot.
struct SetupTeamRow {
  std::string name;
  std::string second_text;
  std::uint32_t id = 0;
  std::uint32_t number = 0;
  std::uint8_t tumbets = 0;
  friend bool operator==(const SetupTeamRow&, const SetupTeamRow&) = default;
};

inline constexpr std::size_t kMaxSetupTeamRows = 6;

// The setup's team slots in order: a negative slot, or an id without a team entry (the first entry
// with the id counts), yields nothing; every other slot yields a row whose tumbets are the next
// value of `tumbets_per_team` (the counter advances only for yielded rows). At most six rows.
[[nodiscard]] std::vector<SetupTeamRow> setup_team_rows(std::span<const std::int32_t> slots,
                                                        std::span<const SetupTeamEntry> teams,
                                                        std::span<const std::uint8_t> tumbets_per_team);

// Shown for a count of 0.
inline constexpr std::string_view kNoCountText = "\xE2\x80\x94";

// The decimal text of a count without leading zeros; 0 gives the dash.
[[nodiscard]] std::string count_text(std::uint8_t count);

// A line of formatted notes: a "## " heading or a "- " bullet, with the text after its marker.
enum class MarkupKind : std::uint8_t { Heading, Bullet };
struct MarkupLine {
  MarkupKind kind = MarkupKind::Heading;
  std::string text;
  friend bool operator==(const MarkupLine&, const MarkupLine&) = default;
};

// A walk over the lines of a text, which must outlive it. Lines end at a line feed; a carriage
// return before it is dropped.
struct MarkupCursor {
  explicit MarkupCursor(std::string_view text) : rest(text) {}
  std::string_view rest;
  bool done = false;
};

// The next heading or bullet line; other lines are skipped. None at the end of the text.
[[nodiscard]] std::optional<MarkupLine> next_markup_line(MarkupCursor& cursor);

// Appends a star fan: the centre and 2·`points` rim vertices, the first straight above the centre
// (y grows downwards), alternating radius `radius` and `ratio`·`radius`, all with texture
// coordinate (0, 0) and `colour`; then one triangle from the centre to each pair of consecutive
// rim vertices, the last closing back to the first. A ratio of 1 gives a regular polygon.
void add_star_fan(ui::Mesh& mesh, ui::Vec2 centre, float radius, float ratio, std::uint32_t points,
                  ui::Color32 colour);

// A bitmap font's glyphs in one texture: the texture rectangle (in uv) of each glyph index.
struct GlyphAtlas {
  ui::TextureId texture{};
  std::vector<ui::Rect> glyph_uvs;
};

// One laid-out glyph: its index in the atlas and its offset and size before the run's scale.
struct PlacedGlyph {
  std::size_t glyph = 0;
  ui::Vec2 offset{};
  ui::Vec2 size{};
};

// A laid-out run of glyphs with its scale, and the same text laid out as a galley, which is painted
// when no atlas is at hand.
struct BitmapGlyphRun {
  std::vector<PlacedGlyph> glyphs;
  float scale = 1.0F;
  std::shared_ptr<const ui::Galley> text;
};

// Paints the run at `position`. With an atlas the position is snapped to physical pixels (by the
// display scale when it is a positive finite number, else 1) and each glyph inside the atlas
// becomes one textured quad of one mesh shape; without one the run's galley is added as a text
// shape. Gives the index of the added shape.
std::size_t paint_bitmap_glyphs(const GlyphAtlas* atlas, const BitmapGlyphRun& run,
                                const ui::Painter& painter, ui::Vec2 position, ui::Color32 colour);

}  // namespace zk::frontend_ui
