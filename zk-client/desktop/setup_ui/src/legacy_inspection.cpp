// The legacy inspection blocks and the listing of their kept result.

#include "zk/setup_ui/legacy_inspection.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "zk/base/windows_1252.h"
#include "zk/formats/legacy_files.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/captioned_field.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::setup_ui {

namespace {

// Draws three filename fields with their inspect buttons, starts the chosen inspection through the
// services, and turns a kept result into text lines. The section is drawn anew on every call: a
// click only starts a job, and an outcome is listed when the caller passes a result in. The two
// line builders take no Ui, so they can be checked without drawing, and they escape legacy text
// before it is shown.
constexpr std::size_t kLegacyFileNameChars = 4096;

std::string escaped(const std::vector<std::uint8_t>& bytes) {
  return base::escape_legacy_text(base::Bytes(bytes.data(), bytes.size()));
}

struct Block {
  std::string_view label;
  std::string_view button;
  std::uint8_t kind;
  std::string_view progress;
};

// The order must match the names array in legacy_inspection_section, which pairs a block with its
// filename by index alone.
constexpr std::array<Block, 3> kBlocks{{
    {"Session filename", "Inspect session file", kInspectSession, "Inspecting session file\u2026"},
    {"Result filename", "Inspect result file", kInspectResult, "Inspecting result file\u2026"},
    {"Server directory filename", "Inspect server directory", kInspectServerDirectory,
     "Inspecting server directory\u2026"},
}};

// The id comes from the parent's id and the text, so two buttons under one parent need different
// texts. The Ui's own enabled state is put back afterwards, and a disabled parent keeps the button
// disabled whatever is asked.
ui::Response legacy_button(ui::Ui& ui, std::string_view text, bool enabled) {
  const bool was = ui.enabled();
  ui.set_enabled(was && enabled);
  ui::ButtonParams params;
  params.id = ui::widget_id_with_key(ui.id(), text);
  params.text = ui::WidgetText{std::string(text)};
  ui::Response response = ui::ui_button(ui, std::move(params));
  ui.set_enabled(was);
  return response;
}

}  // namespace

// A size that is not a whole number of records, or is over the record limit, gives no lines at
// all. An empty directory gives none either.
std::vector<std::string> server_directory_lines(base::Bytes directory) {
  std::vector<std::string> lines;
  const std::size_t size = directory.size();
  if (size % formats::kDirectoryRecordBytes != 0 ||
      size > formats::kDirectoryRecordBytes * formats::kMaxDirectoryRecords)
    return lines;
  const std::size_t entries = size / formats::kDirectoryRecordBytes;
  for (std::size_t i = 0; i < std::min(entries, kListedServerEntries); ++i) {
    const base::Bytes entry =
        directory.subspan(i * formats::kDirectoryRecordBytes, formats::kDirectoryRecordBytes);
    const std::optional<base::Bytes> first = formats::directory_entry_first_text(entry);
    const std::optional<base::Bytes> second = formats::directory_entry_second_text(entry);
    // An entry with an unterminated text still takes a line, so the numbers keep matching the
    // places in the directory.
    if (first && second) {
      lines.push_back(fmt::format("Server {}: {} \u00B7 {}", i + 1, base::escape_legacy_text(*first),
                                  base::escape_legacy_text(*second)));
    } else {
      lines.push_back(fmt::format("Server {}: retained entry has an unterminated name", i + 1));
    }
  }
  if (entries > kListedServerEntries) lines.emplace_back(kMoreServerEntries);
  return lines;
}

std::vector<std::string> team_list_lines(const std::vector<LegacyTeamEntry>& teams) {
  std::vector<std::string> lines;
  for (const LegacyTeamEntry& team : teams) {
    // The number counts from 0 and is shown from 1; a signed cpu byte of 0xFF shows as -1.
    lines.push_back(fmt::format("Team {}: {} \u00B7 CPU value {} \u00B7 speech bank {}", team.number + 1,
                                escaped(team.name), static_cast<int>(team.cpu), escaped(team.speech_bank)));
    for (const std::vector<std::uint8_t>& member : team.members) {
      if (!member.empty()) lines.push_back(fmt::format("Tumbet: {}", escaped(member)));
    }
  }
  return lines;
}

void legacy_inspection_section(LegacyInspectionFields fields, LegacyInspectionServices& services,
                               ui::Ui& ui) {
  const bool idle = !services.data_job_running();
  const bool can_inspect = idle && services.game_data_open();
  const std::array<std::string*, 3> names{&fields.session_filename, &fields.result_filename,
                                          &fields.server_directory_filename};
  for (std::size_t i = 0; i < kBlocks.size(); ++i) {
    const Block& block = kBlocks[i];
    (void)ui::captioned_text_field(ui, block.label, *names[i],
                                   {.char_limit = kLegacyFileNameChars, .enabled = idle});
    const ui::Response inspect = legacy_button(ui, block.button, can_inspect);
    if (inspect.clicked && can_inspect) {
      if (auto started = services.start_legacy_inspection(*names[i], block.kind); !started) {
        fields.setup_status.show(std::move(started).error());
      } else {
        fields.setup_status.show(std::string(block.progress));
      }
    }
  }
  // The job state is asked anew instead of taken from idle, as a button above may just have
  // started a job. It is asked once more after the click, so that cancel goes out only while a job
  // still runs.
  if (services.data_job_running() && legacy_button(ui, kCancelInspectionLabel, true).clicked &&
      services.data_job_running())
    services.cancel_data_job();
  (void)ui::ui_label(ui, fields.legacy_note);
  if (!fields.result) return;
  std::vector<std::string> lines;
  // team_list decides first: a result with it set is listed as teams whatever its kind, and a
  // session or result file without it lists nothing.
  if (fields.result->kind == kInspectServerDirectory && !fields.result->team_list) {
    lines =
        server_directory_lines(base::Bytes(fields.result->directory.data(), fields.result->directory.size()));
  } else if (fields.result->team_list) {
    lines = team_list_lines(fields.result->teams);
  }
  for (std::string& line : lines) (void)ui::ui_label(ui, std::move(line));
}

}  // namespace zk::setup_ui
