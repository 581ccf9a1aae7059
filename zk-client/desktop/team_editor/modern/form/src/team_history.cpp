// The imported team history view.
#include "zk/team_form/team_history.h"

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "zk/team_frontend_files/team_page_resources.h"
#include "zk/team_frontend_files/team_rankings.h"
#include "zk/team_frontend_files/team_statistics.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::team_form {
namespace {

// Used for the two notes below the header. A size above zero replaces the one the label starts
// with; the other rows pass none and keep theirs.
constexpr float kNotePoints = 11.0F;

// Joins four bytes with the lowest first, so the result does not depend on the host's byte order
// or on alignment: 78 56 34 12 gives 0x12345678. The offset plus 3 must lie inside the record.
std::uint32_t record_word(const team_library::TeamRecord& record, std::size_t offset) {
  std::uint32_t word = 0;
  for (std::size_t i = 0; i < 4; ++i) word |= static_cast<std::uint32_t>(record[offset + i]) << (8 * i);
  return word;
}

void line(ui::Ui& ui, std::string_view text, float points = 0.0F) {
  ui::WidgetText label = ui::widget_text_from_str(text);
  if (points > 0.0F) label.size = points;
  (void)ui::ui_label(ui, std::move(label), ui::kWrapAtWidth);
}

}  // namespace

std::vector<std::string> team_history_lines(const team_library::TeamRecord& record) {
  std::vector<std::string> lines;
  for (const std::size_t offset : kHistoryWordOffsets) {
    // One word is printed twice, signed and in hex, so FF FF FF FF reads as -1 (0xFFFFFFFF).
    const std::uint32_t word = record_word(record, offset);
    lines.push_back(
        fmt::format("History +0x{:03X}: {} (0x{:08X})", offset, static_cast<std::int32_t>(word), word));
  }
  lines.push_back(fmt::format("Legacy activity: 0x{:08X}", record_word(record, kLegacyActivityOffset)));
  lines.push_back(fmt::format("Serialized legacy index: 0x{:08X}", record_word(record, kLegacyIndexOffset)));
  return lines;
}

void draw_team_history(ui::Ui& ui, const team_library::LibraryTeam& team,
                       const team_frontend_files::TeamPageResources& resources) {
  team_frontend_files::team_statistics_panel(ui, team, resources);
  const ui::WidgetId header_id = ui::widget_id_from_key(kTeamHistoryKey);
  // The statistics panel is already drawn by now, so a false return leaves out only the intro, the
  // rows and both notes.
  if (!team_frontend_files::team_section_header(ui, header_id, kTeamHistoryTitle)) return;
  line(ui, kTeamHistoryIntro);
  line(ui, kTeamHistoryNamedNote, kNotePoints);
  for (const std::string& text : team_history_lines(team.record)) line(ui, text);
  line(ui, kTeamHistoryIndexNote, kNotePoints);
}

}  // namespace zk::team_form
