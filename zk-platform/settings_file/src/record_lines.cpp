// Reading the field lines of a text record.
#include "zk/settings_file/record_lines.h"

#include <fmt/format.h>

namespace zk::settings_file {

// Takes a text record apart one "name=value" line at a time, in the order the caller asks for the
// names. A matching line is cut from the front of the remaining text; a mismatch leaves that text
// as it was. With "a=1\nb=2", asking for "a" returns "1" and leaves "b=2", whereas asking for "b"
// first is an error.
std::expected<std::string_view, base::TextError> read_record_line(std::string_view& rest,
                                                                  const RecordKind& kind,
                                                                  std::string_view name) {
  const auto lacking = [&] {
    if (kind.file_name == kBattleSetupRecord.file_name) {
      return std::unexpected(base::TextError(fmt::format("{} lacks {}.", kind.label, name)));
    }
    return std::unexpected(base::TextError(fmt::format("{} {} lack {}.", kind.label, kind.noun, name)));
  };
  if (rest.empty()) return lacking();
  const std::size_t end = rest.find('\n');
  const std::string_view line = rest.substr(0, end);
  const std::size_t equals = line.find('=');
  // Only the first equals sign splits the line, so a value may itself contain one.
  if (equals == std::string_view::npos || line.substr(0, equals) != name) return lacking();
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return line.substr(equals + 1);
}

std::expected<bool, base::TextError> parse_choice_flag(std::string_view value, const RecordKind& kind) {
  if (value == "0") return false;
  if (value == "1") return true;
  return std::unexpected(base::TextError(fmt::format("{} preferences hold an invalid choice.", kind.label)));
}

}  // namespace zk::settings_file
