// Reading and writing the comfort record, and the comfort setter.
#include "zk/preferences/comfort_record.h"

#include <algorithm>
#include <array>
#include <limits>

#include <fmt/format.h>

#include "record_text.h"
#include "zk/base/try.h"
#include "zk/base/utf8.h"
#include "zk/presentation/match_frame.h"
#include "zk/settings_file/record_lines.h"
#include "zk/settings_file/record_storage.h"

namespace zk::preferences {
namespace {

using presentation::ComfortChoice;
using settings_file::kComfortRecord;

// Turns comfort choices into a short text record and back, and applies changes to them under a
// revision number. One writer, comfort_record_text, sets the layout for both directions: the
// parser reads the lines, then requires that writing the values again gives the same text. The
// table of switches drives the writer, the parser and the setter, so its order is also the order
// of the lines. Text sizes are held to the allowed list when encoding and setting, but not when
// parsing.
constexpr std::string_view kComfortHead = "zk-comfort\nversion=1\n";
constexpr std::array<std::uint16_t, 5> kTextSizes = {100, 125, 150, 175, 200};

[[nodiscard]] std::expected<void, base::TextError> check_text_size(std::uint16_t percent) {
  if (std::ranges::find(kTextSizes, percent) == kTextSizes.end()) {
    return refused("Text size must be 100, 125, 150, 175 or 200 percent.");
  }
  return {};
}

// A switch as the record holds it: anything but 0 is on.
[[nodiscard]] std::uint8_t on(std::uint8_t value) noexcept {
  return value != 0 ? 1 : 0;
}

// The six switches in the record's order, with their line names.
struct Switch {
  std::string_view name;
  std::uint8_t ComfortChoice::*field;
};
// Adding, renaming or moving an entry changes the record's text, so records already saved would no
// longer parse under the same version line.
constexpr std::array<Switch, 6> kSwitches = {{
    {"motion", &ComfortChoice::reduced_motion},
    {"flashing", &ComfortChoice::reduce_flashing},
    {"captions", &ComfortChoice::captions},
    {"smooth", &ComfortChoice::smooth_motion},
    {"follow", &ComfortChoice::follow_action},
    {"contrast", &ComfortChoice::high_contrast},
}};

// The text of the values, whatever their text size.
[[nodiscard]] std::string comfort_record_text(const ComfortChoice& values) {
  std::string text(kComfortHead);
  for (const Switch& s : kSwitches) text += fmt::format("{}={}\n", s.name, on(values.*s.field));
  text += fmt::format("text={}\n", values.text_percent);
  return text;
}

}  // namespace

ComfortChoice default_comfort_choice() noexcept {
  return ComfortChoice{.revision = 1,
                       .text_percent = 100,
                       .reduced_motion = 0,
                       .reduce_flashing = 0,
                       .captions = 0,
                       .smooth_motion = 1,
                       .follow_action = 1,
                       .high_contrast = 0};
}

std::expected<std::string, base::TextError> encode_comfort_preferences(const ComfortChoice& values) {
  ZK_TRY(check_text_size(values.text_percent));
  return comfort_record_text(values);
}

// Returns current with its revision unchanged when nothing differs, otherwise a copy of values
// with the next revision. The revision inside values is ignored. Switches are compared as on or
// off, so a 7 against a stored 1 is no change, and a new choice holds only 0 or 1 in them.
std::expected<ComfortChoice, base::TextError> set_comfort_settings(const ComfortChoice& current,
                                                                   const ComfortChoice& values) {
  ZK_TRY(check_text_size(values.text_percent));
  bool same = values.text_percent == current.text_percent;
  for (const Switch& s : kSwitches) same = same && on(values.*s.field) == on(current.*s.field);
  if (same) return current;
  // Tested after the unchanged case, so setting the same values still succeeds at the highest
  // revision.
  if (current.revision == std::numeric_limits<std::uint64_t>::max()) {
    return refused("Comfort settings revision overflow");
  }
  ComfortChoice next = values;
  for (const Switch& s : kSwitches) next.*s.field = on(values.*s.field);
  next.revision = current.revision + 1;
  return next;
}

std::expected<ComfortChoice, base::TextError> parse_comfort_record(std::string_view text) {
  if (text.size() > kComfortRecord.byte_limit) return refused("Comfort preferences exceed 128 bytes.");
  if (!base::is_utf8(text)) return refused("Comfort preferences are not UTF-8.");
  if (!text.starts_with(kComfortHead)) {
    return refused("Comfort preferences have an invalid version or record layout.");
  }
  std::string_view rest = text.substr(kComfortHead.size());
  ComfortChoice values = default_comfort_choice();
  // The record has no revision line, so a parsed choice carries 0 instead of the default's 1.
  values.revision = 0;
  for (const Switch& s : kSwitches) {
    const std::string_view value = ZK_TRY(settings_file::read_record_line(rest, kComfortRecord, s.name));
    values.*s.field = ZK_TRY(settings_file::parse_choice_flag(value, kComfortRecord)) ? 1 : 0;
  }
  // Any number that fits 16 bits passes here: text=110 is accepted, text=70000 is refused.
  // text=0125 reads as 125 and fails the comparison below, since it is written again as text=125.
  // Anything left in rest after this line fails there too.
  const auto percent =
      parse_decimal<std::uint16_t>(ZK_TRY(settings_file::read_record_line(rest, kComfortRecord, "text")));
  if (!percent) return refused("Comfort preferences hold an invalid text size.");
  values.text_percent = *percent;

  // The layout is compared whatever the text size, so that a size outside the five reaches the
  // setter, whose refusal names it.
  if (comfort_record_text(values) != text)
    return refused("Comfort preferences have a noncanonical record layout.");
  return values;
}

std::expected<std::optional<ComfortChoice>, base::TextError> read_comfort_record(
    const settings_file::RecordStorage& storage) {
  const auto bytes = ZK_TRY(settings_file::read_record_file(storage));
  // An empty optional means there was no record to read, which callers can tell apart from a
  // record that was refused.
  if (!bytes) return std::optional<ComfortChoice>{};
  auto parsed = parse_comfort_record(as_text(*bytes));
  if (!parsed) return std::unexpected(std::move(parsed).error());
  return std::optional(*std::move(parsed));
}

}  // namespace zk::preferences
