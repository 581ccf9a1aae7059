// The "Legacy files" section's body: the inspection of a session file, a result file and a server
// directory of the earlier game, each started as a data job, and the listing of the kept result (the
// teams of a team-list result, the first twelve entries of a server directory). Nothing is imported.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/ui/status_line.h"

namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::setup_ui {

inline constexpr std::uint8_t kInspectSession = 0;
inline constexpr std::uint8_t kInspectResult = 1;
inline constexpr std::uint8_t kInspectServerDirectory = 2;
inline constexpr std::size_t kListedServerEntries = 12;
inline constexpr std::string_view kMoreServerEntries = "Showing the first twelve stored entries.";
inline constexpr std::string_view kCancelInspectionLabel = "Cancel legacy inspection";

// One team of a team-list result, its texts as the earlier game's bytes.
struct LegacyTeamEntry {
  std::uint64_t number = 0;
  std::vector<std::uint8_t> name;
  std::vector<std::uint8_t> speech_bank;
  std::int8_t cpu = 0;
  std::array<std::vector<std::uint8_t>, 8> members{};
};

// The kept result of the last inspection.
struct LegacyInspectionResult {
  std::uint8_t kind = kInspectSession;
  std::vector<LegacyTeamEntry> teams{};
  std::vector<std::uint8_t> directory{};
  bool team_list = false;
};

// The lines of a server directory: none unless it is a whole number of 348-byte entries, at most
// 200; then one line per entry up to twelve, and the note when more are stored.
[[nodiscard]] std::vector<std::string> server_directory_lines(base::Bytes directory);

// The lines of a team-list result: per team its line, then one line per non-empty member name.
[[nodiscard]] std::vector<std::string> team_list_lines(const std::vector<LegacyTeamEntry>& teams);

struct LegacyInspectionFields {
  ui::StatusLine setup_status;
  std::string& session_filename;
  std::string& result_filename;
  std::string& server_directory_filename;
  const std::string& legacy_note;
  const std::optional<LegacyInspectionResult>& result;
};

class LegacyInspectionServices {
 public:
  virtual ~LegacyInspectionServices() = default;
  [[nodiscard]] virtual bool data_job_running() const = 0;
  [[nodiscard]] virtual bool game_data_open() const = 0;
  [[nodiscard]] virtual std::expected<void, std::string> start_legacy_inspection(std::string file_name,
                                                                                 std::uint8_t kind) = 0;
  virtual void cancel_data_job() = 0;
};

// Draws the body into the open section's region.
void legacy_inspection_section(LegacyInspectionFields fields, LegacyInspectionServices& services, ui::Ui& ui);

}  // namespace zk::setup_ui
