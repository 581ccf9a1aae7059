// The tumbet clamp, the count text, the lobby summary, the formatted-note reader, the setup's team
// rows, the star fan and the painting of bitmap glyphs.
#include "zk/frontend_ui/frontend_helpers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

#include "zk/ui/context.h"
#include "zk/ui/paint.h"

namespace zk::frontend_ui {
namespace {

// Small helpers that share no state: they limit and format counts, build setup data for display,
// read marked lines from a note and add shapes to a mesh or painter. The note reader keeps its
// position in the caller's cursor and is called repeatedly until it returns nothing. The two
// drawing helpers append to what the caller passes in, so earlier content stays valid.
constexpr std::string_view kHeadingMarker = "## ";
constexpr std::string_view kBulletMarker = "- ";

// "00" to "99", so that a count is written two digits at a time.
constexpr std::array<std::array<char, 2>, 100> kTwoDigits = [] {
  std::array<std::array<char, 2>, 100> table{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    table[i] = {static_cast<char>('0' + i / 10), static_cast<char>('0' + i % 10)};
  }
  return table;
}();

}  // namespace

std::uint8_t clamp_tumbet_count(std::uint8_t count, std::uint8_t limit) {
  // Raising a limit of 0 to 1 keeps the clamp's bounds in order, which std::clamp requires. With
  // limit 5, a count of 0 gives 1 and 9 gives 5; with limit 0 every count gives 1.
  const std::uint8_t top = std::max<std::uint8_t>(limit, 1);
  return std::clamp<std::uint8_t>(count, 1, top);
}

SetupSummary copy_setup_summary(const LobbySettingsRecord& record, std::uint8_t teams_allowed) {
  return SetupSummary{.password = record.password,
                      .title = record.title,
                      .teams_per_player = record.teams_per_player,
                      .victories_required = record.victories_required,
                      .teams_allowed = teams_allowed};
}

// Rows follow the order of the slots, and an id repeated there gives a repeated row. If several
// teams share an id, the first one is used.
std::vector<SetupTeamRow> setup_team_rows(std::span<const std::int32_t> slots,
                                          std::span<const SetupTeamEntry> teams,
                                          std::span<const std::uint8_t> tumbets_per_team) {
  std::vector<SetupTeamRow> rows;
  for (const std::int32_t slot : slots) {
    // Counts rows made, not slots read, so skipped slots do not use up the limit.
    if (rows.size() == kMaxSetupTeamRows) break;
    // Must come before the cast, which would turn -1 into 4294967295 and search for that id.
    if (slot < 0) continue;
    const auto id = static_cast<std::uint32_t>(slot);
    const auto entry = std::ranges::find(teams, id, &SetupTeamEntry::id);
    if (entry == teams.end()) continue;
    // The tumbet count goes by row, not by slot: for slots -1, 7, 9 with both teams known, team 7
    // takes entry 0 and team 9 entry 1. Rows beyond the span get 0.
    const std::size_t index = rows.size();
    rows.push_back(
        SetupTeamRow{.name = entry->name,
                     .second_text = entry->second_text,
                     .id = entry->id,
                     .number = entry->number,
                     .tumbets = index < tumbets_per_team.size() ? tumbets_per_team[index] : std::uint8_t{0}});
  }
  return rows;
}

std::string count_text(std::uint8_t count) {
  if (count == 0) return std::string(kNoCountText);
  // For 207 the pair is "07", giving "207"; for 7 it is also "07", but only the second digit is
  // used. A uint8_t ends at 255, so one hundreds digit is enough.
  const std::array<char, 2>& low = kTwoDigits[count % 100];
  if (count >= 100) return {static_cast<char>('0' + count / 100), low[0], low[1]};
  if (count >= 10) return {low[0], low[1]};
  return {low[1]};
}

// Lines without a marker are skipped, and the marker's space counts: "##A" is passed over. For "##
// A\n" the first call returns the heading "A"; the second finds the empty remainder, sets done and
// returns nothing.
std::optional<MarkupLine> next_markup_line(MarkupCursor& cursor) {
  while (!cursor.done) {
    std::string_view line = cursor.rest;
    if (const std::size_t end = line.find('\n'); end != std::string_view::npos) {
      line = line.substr(0, end);
      cursor.rest.remove_prefix(end + 1);
    } else {
      cursor.rest = {};
      cursor.done = true;
    }
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with(kHeadingMarker)) {
      return MarkupLine{MarkupKind::Heading, std::string(line.substr(kHeadingMarker.size()))};
    }
    if (line.starts_with(kBulletMarker)) {
      return MarkupLine{MarkupKind::Bullet, std::string(line.substr(kBulletMarker.size()))};
    }
  }
  return std::nullopt;
}

void add_star_fan(ui::Mesh& mesh, ui::Vec2 centre, float radius, float ratio, std::uint32_t points,
                  ui::Color32 colour) {
  // Indices are offset by the vertices already present, so several stars can share one mesh.
  const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
  mesh.vertices.push_back(ui::Vertex{centre, {0.0F, 0.0F}, colour});
  const std::uint32_t rim = 2 * points;
  for (std::uint32_t j = 0; j < rim; ++j) {
    // Starts at minus a quarter turn, straight up where y grows downwards, and alternates outer
    // tips with inner corners. Five points give ten rim vertices 36 degrees apart.
    const double angle = std::numbers::pi / static_cast<double>(points) * j - std::numbers::pi / 2.0;
    const float r = j % 2 == 0 ? radius : ratio * radius;
    mesh.vertices.push_back(ui::Vertex{{centre.x + r * static_cast<float>(std::cos(angle)),
                                        centre.y + r * static_cast<float>(std::sin(angle))},
                                       {0.0F, 0.0F},
                                       colour});
  }
  for (std::uint32_t j = 1; j < rim; ++j) {
    mesh.indices.insert(mesh.indices.end(), {base, base + j, base + j + 1});
  }
  // Closes the fan from the last rim vertex to the first. With zero points there is no rim, and
  // the test avoids indices to vertices that do not exist.
  if (rim > 0) mesh.indices.insert(mesh.indices.end(), {base, base + rim, base + 1});
}

std::size_t paint_bitmap_glyphs(const GlyphAtlas* atlas, const BitmapGlyphRun& run,
                                const ui::Painter& painter, ui::Vec2 position, ui::Color32 colour) {
  if (atlas == nullptr) {
    return ui::painter_add(
        painter, ui::Shape{ui::TextShape{.galley = run.text, .pos = position, .fallback_color = colour}});
  }
  float scale = ui::display_scale(painter.context);
  // The scale is a divisor below, so zero, negative or non-finite values are replaced by 1.
  if (!std::isfinite(scale) || scale <= 0.0F) scale = 1.0F;
  // Only the run's origin is rounded to whole pixels, so the glyphs keep their relative spacing.
  // At scale 1.5, x = 10.3 becomes 15.45, rounds to 15 and returns as 10.0.
  const ui::Vec2 snapped{std::round(position.x * scale) / scale, std::round(position.y * scale) / scale};
  auto mesh = std::make_shared<ui::Mesh>();
  mesh->texture = atlas->texture;
  for (const PlacedGlyph& glyph : run.glyphs) {
    // A glyph without an entry in the atlas is left out, which keeps the lookup below in range;
    // the others keep their places.
    if (glyph.glyph >= atlas->glyph_uvs.size()) continue;
    const ui::Vec2 min{snapped.x + glyph.offset.x * run.scale, snapped.y + glyph.offset.y * run.scale};
    const ui::Vec2 size{glyph.size.x * run.scale, glyph.size.y * run.scale};
    ui::mesh_add_rect_with_uv(*mesh, ui::Rect::from_min_size(min, size), atlas->glyph_uvs[glyph.glyph],
                              colour);
  }
  return ui::painter_add(painter, ui::Shape{ui::MeshShape{std::move(mesh)}});
}

}  // namespace zk::frontend_ui
