// Reading and writing the display record, and the display setter.
#include "zk/preferences/display_record.h"

#include <array>
#include <limits>

#include <fmt/format.h>

#include "record_text.h"
#include "zk/base/try.h"
#include "zk/base/utf8.h"
#include "zk/presentation/view_controls.h"
#include "zk/settings_file/record_storage.h"

namespace zk::preferences {
namespace {

using presentation::DisplayChoice;

// Moves the display choice between three forms: a DisplayChoice with a revision, plain
// DisplayValues, and the text record. The setter unpacks the current choice, compares it with the
// request and packs a new one with the next revision. The parser splits the text around the world
// line, then encodes the result again and accepts only an exact match, so the encoder alone
// defines the layout and the lowest UI factor.
constexpr std::string_view kDisplayHead = "zk-display\nversion=1\nui=";
constexpr std::string_view kWorldLine = "\nworld=";
// The position of a name is the numeric value of its WorldZoom, both when writing and when
// parsing, so this order must follow the enumeration.
constexpr std::array<std::string_view, 3> kWorldNames = {"original", "more", "wide"};

constexpr std::string_view kZeroFactor = "UI size must be Auto or an integer from 1x to 255x.";

}  // namespace

DisplayChoice default_display_choice() noexcept {
  return make_display_choice(1, DisplayValues{});
}

// An index beyond the table falls back to 0, and only a stored flag of exactly 1 means a whole UI
// size. Narrowing word to 8 bits loses nothing for choices packed by make_display_choice, which
// stores an 8-bit factor there.
DisplayValues display_values(const DisplayChoice& choice) noexcept {
  const std::uint8_t world = choice.index < kWorldNames.size() ? choice.index : 0;
  return DisplayValues{choice.stored_flag == 1, static_cast<std::uint8_t>(choice.word),
                       static_cast<WorldZoom>(world)};
}

DisplayChoice make_display_choice(std::uint64_t revision, const DisplayValues& values) noexcept {
  DisplayChoice choice;
  choice.word = values.ui_factor;
  choice.index = static_cast<std::uint8_t>(values.world);
  choice.stored_flag = values.ui_integer ? 1 : 0;
  choice.revision = revision;
  return choice;
}

// With Auto the factor is not written at all, so it does not survive a save and a reload. A factor
// of 0 is refused only for a whole size.
std::expected<std::string, base::TextError> encode_display_scale(bool ui_integer, std::uint8_t ui_factor,
                                                                 WorldZoom world) {
  if (ui_integer && ui_factor == 0) return refused(kZeroFactor);
  const std::string ui = ui_integer ? fmt::format("{}", ui_factor) : std::string("auto");
  return fmt::format("{}{}{}{}\n", kDisplayHead, ui, kWorldLine,
                     kWorldNames.at(static_cast<std::size_t>(world)));
}

std::expected<DisplayChoice, base::TextError> set_display_scale(const DisplayChoice& current, bool ui_integer,
                                                                std::uint8_t ui_factor, WorldZoom world) {
  if (ui_integer && ui_factor == 0) return refused(kZeroFactor);
  const DisplayValues now = display_values(current);
  // The factor counts only when a whole size is asked for. If Auto is in force with a kept factor
  // of 3, asking for Auto with factor 0 changes nothing and returns current.
  const bool same =
      now.ui_integer == ui_integer && now.world == world && (!ui_integer || now.ui_factor == ui_factor);
  if (same) return current;
  if (current.revision == std::numeric_limits<std::uint64_t>::max()) {
    return refused("Display settings revision overflow");
  }
  // Choosing Auto keeps the factor last chosen, so that the next switch to a whole size offers it.
  const std::uint8_t factor = ui_integer ? ui_factor : now.ui_factor;
  return make_display_choice(current.revision + 1, DisplayValues{ui_integer, factor, world});
}

std::expected<DisplayValues, base::TextError> parse_display_record(std::string_view text) {
  if (text.size() > settings_file::kDisplayRecord.byte_limit)
    return refused("Display preferences exceed 96 bytes.");
  if (!base::is_utf8(text)) return refused("Display preferences are not UTF-8.");
  if (!text.starts_with(kDisplayHead)) {
    return refused("Display preferences have an invalid version or record layout.");
  }
  const std::string_view rest = text.substr(kDisplayHead.size());
  // For ui=2 and world=wide, rest is "2", a newline, "world=wide" and a newline. The split is at
  // 1, which leaves "2" before it and "wide" with its newline after it.
  const std::size_t split = rest.find(kWorldLine);
  if (split == std::string_view::npos) return refused("Display preferences have an invalid record layout.");

  DisplayValues values;
  const std::string_view ui = rest.substr(0, split);
  if (ui != "auto") {
    // 256 does not fit 8 bits and is refused here. 0 passes and is refused by the encoder below,
    // while 02 becomes 2 and fails the final comparison.
    const auto factor = parse_decimal<std::uint8_t>(ui);
    if (!factor) return refused("Invalid display UI size.");
    values.ui_integer = true;
    values.ui_factor = *factor;
  }
  const std::string_view world = rest.substr(split + kWorldLine.size());
  bool known = false;
  for (std::size_t i = 0; i < kWorldNames.size(); ++i) {
    // The length must be the name plus one newline, so a missing line end, a second world line or
    // trailing text matches no name.
    if (world.size() == kWorldNames[i].size() + 1 && world.starts_with(kWorldNames[i]) &&
        world.back() == '\n') {
      values.world = static_cast<WorldZoom>(i);
      known = true;
    }
  }
  if (!known) return refused("Invalid display world zoom or record layout.");

  const std::string canonical =
      ZK_TRY(encode_display_scale(values.ui_integer, values.ui_factor, values.world));
  if (canonical != text) return refused("Display preferences have a noncanonical record layout.");
  return values;
}

std::expected<std::optional<DisplayValues>, base::TextError> read_display_record(
    const settings_file::RecordStorage& storage) {
  const auto bytes = ZK_TRY(settings_file::read_record_file(storage));
  if (!bytes) return std::optional<DisplayValues>{};
  auto parsed = parse_display_record(as_text(*bytes));
  if (!parsed) return std::unexpected(std::move(parsed).error());
  return std::optional(*std::move(parsed));
}

}  // namespace zk::preferences
