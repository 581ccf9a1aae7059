// The field lines of the text records. Every record is its tag, "version=N" and then one
// "name=value" line per field in a fixed order, each ended by a line feed; these two rules read a
// field line and a switch value the same way for every record.
#pragma once

#include <expected>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/settings_file/record_storage.h"

namespace zk::settings_file {

// Takes the next line from `rest` (up to its line feed, which is consumed), splits it at its first
// equals sign and returns the text after it when the part before it is `name`. No further line, a
// line without an equals sign or another name gives "{Label} {noun} lack {name}." ("Battle setup
// lacks {name}." for the battle setup); `rest` is then left as it was.
[[nodiscard]] std::expected<std::string_view, base::TextError> read_record_line(std::string_view& rest,
                                                                                const RecordKind& kind,
                                                                                std::string_view name);

// Exactly "0" or "1"; anything else gives "{Label} preferences hold an invalid choice.".
[[nodiscard]] std::expected<bool, base::TextError> parse_choice_flag(std::string_view value,
                                                                     const RecordKind& kind);

}  // namespace zk::settings_file
