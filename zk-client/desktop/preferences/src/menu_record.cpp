// Reading and writing the menu record.
#include "zk/preferences/menu_record.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "record_text.h"
#include "zk/base/try.h"
#include "zk/base/utf8.h"
#include "zk/settings_file/record_lines.h"
#include "zk/settings_file/record_storage.h"
#include "zk/settings_file/user_folder.h"

namespace zk::preferences {
namespace {

using settings_file::kMenuRecord;

// Writes, parses, loads and saves the menu choices as a text record. A fixed block of lines comes
// first, followed by optional lines that appear only when a choice departs from its unwritten
// state. The parser collects the values and encodes them again, and the result must match the text
// apart from unreadable panels lines. Loading and saving wrap this with the folder check and turn
// failures into a status line, so the menu keeps working without storage.
constexpr std::string_view kMenuHead = "pelmora-menu\nversion=1\n";
constexpr std::array<std::uint16_t, 5> kMenuSizes = {90, 100, 110, 125, 150};

}  // namespace

std::expected<std::string, base::TextError> encode_menu_preferences(const MenuPreferences& preferences) {
  if (std::ranges::find(kMenuSizes, preferences.size) == kMenuSizes.end()) {
    return refused("Menu size must be 90, 100, 110, 125 or 150%.");
  }
  const auto flag = [](bool on) { return on ? 1 : 0; };
  std::string text =
      fmt::format("{}size={}\nlive={}\nfullscreen={}\ncensor={}\nrumble={}\nclassic={}\n", kMenuHead,
                  preferences.size, flag(preferences.live), flag(preferences.fullscreen),
                  flag(preferences.censor), flag(preferences.rumble), flag(preferences.classic));
  // The order of these lines is part of the format, since parsing compares against it. A titles
  // value other than Game or System writes no line, and updates is written only when off.
  if (preferences.titles == TitleFont::Game) text += "titles=game\n";
  if (preferences.titles == TitleFont::System) text += "titles=system\n";
  if (!preferences.updates) text += "updates=0\n";
  if (preferences.onboarded) text += "onboarded=1\n";
  if (preferences.panels) text += "panels=1\n";
  return text;
}

std::expected<MenuPreferences, base::TextError> parse_menu_record(std::string_view text) {
  if (text.size() > kMenuRecord.byte_limit) return refused("Menu preferences exceed 128 bytes.");
  if (!base::is_utf8(text)) return refused("Menu preferences are not UTF-8.");
  if (!text.starts_with(kMenuHead))
    return refused("Menu preferences have an invalid version or record layout.");
  std::string_view rest = text.substr(kMenuHead.size());

  MenuPreferences preferences;
  // Only the 16-bit width is checked here. A size such as 105 parses and is refused later, when
  // the encoder finds it missing from kMenuSizes.
  const auto size =
      parse_decimal<std::uint16_t>(ZK_TRY(settings_file::read_record_line(rest, kMenuRecord, "size")));
  if (!size) return refused("Menu preferences hold an invalid menu size.");
  preferences.size = *size;
  const std::pair<std::string_view, bool*> flags[] = {
      {"live", &preferences.live},       {"fullscreen", &preferences.fullscreen},
      {"censor", &preferences.censor},   {"rumble", &preferences.rumble},
      {"classic", &preferences.classic},
  };
  for (const auto& [name, field] : flags) {
    const std::string_view value = ZK_TRY(settings_file::read_record_line(rest, kMenuRecord, name));
    *field = ZK_TRY(settings_file::parse_choice_flag(value, kMenuRecord));
  }
  // The optional lines; their order and uniqueness are left to the canonical comparison. A match
  // view line that cannot be read counts as the default view and is left out of that comparison, so
  // that it costs none of the other choices; the next save writes the line anew.
  std::string compared(text);
  while (!rest.empty()) {
    // Offset of this line within text, which works because rest is a view into the same buffer. It
    // has to be taken before rest moves on to the next line.
    const std::size_t at = static_cast<std::size_t>(rest.data() - text.data());
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const std::size_t equals = line.find('=');
    const std::string_view name = line.substr(0, equals);
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : line.substr(equals + 1);
    // The test for an equals sign matters because without one the whole line becomes the name: a
    // bare "titles" must end as an unknown choice, not as a title with an empty value.
    if (equals != std::string_view::npos && name == "titles") {
      if (value == "game") {
        preferences.titles = TitleFont::Game;
      } else if (value == "system") {
        preferences.titles = TitleFont::System;
      } else {
        return refused("Menu preferences hold an invalid title font.");
      }
    } else if (equals != std::string_view::npos && name == "updates" && value == "0") {
      preferences.updates = false;
    } else if (equals != std::string_view::npos && name == "onboarded" && value == "1") {
      preferences.onboarded = true;
    } else if (equals != std::string_view::npos && name == "panels") {
      if (value == "1") {
        preferences.panels = true;
      } else {
        // The newline counts towards the length only if the line has one: panels=2 takes 9 bytes
        // with it and 8 as an unterminated last line.
        const std::size_t length = line.size() + (end == std::string_view::npos ? 0 : 1);
        // The difference in sizes is what earlier erasures removed, and it shifts the offset from
        // text to compared. With two panels=2 lines at 80 and 89, the first is erased at 80 and
        // the second at 89 - 9, again 80.
        compared.erase(at - (text.size() - compared.size()), length);
      }
    } else {
      return refused("Menu preferences hold an unknown choice.");
    }
  }

  // Repeated or reordered lines show up here, because the encoder writes each choice at most once
  // and in its own order.
  const std::string canonical = ZK_TRY(encode_menu_preferences(preferences));
  if (canonical != compared) return refused("Menu preferences have a noncanonical record layout.");
  return preferences;
}

std::expected<std::optional<MenuPreferences>, base::TextError> read_menu_record(
    const settings_file::RecordStorage& storage) {
  const auto bytes = ZK_TRY(settings_file::read_record_file(storage));
  if (!bytes) return std::optional<MenuPreferences>{};
  auto parsed = parse_menu_record(as_text(*bytes));
  if (!parsed) return std::unexpected(std::move(parsed).error());
  return std::optional(*std::move(parsed));
}

// Returns nothing both when there is no record and when loading fails; only a failure touches
// status_line, so the caller's earlier text survives otherwise.
std::optional<MenuPreferences> load_menu_record(
    const std::expected<settings_file::RecordStorage, base::TextError>& storage,
    std::span<const std::string> protected_folders, std::string& status_line) {
  // The lambda gives ZK_TRY a function to return from, so every failure arrives at the one message
  // below.
  const auto loaded = [&]() -> std::expected<std::optional<MenuPreferences>, base::TextError> {
    if (!storage) return std::unexpected(storage.error());
    ZK_TRY(settings_file::resolve_user_settings_path(protected_folders, storage->directory));
    return read_menu_record(*storage);
  }();
  if (!loaded) {
    status_line = fmt::format("Menu choices not loaded: {}. Defaults retained.", loaded.error().message());
    return std::nullopt;
  }
  return *loaded;
}

void save_menu_preferences(const MenuPreferences& preferences, const settings_file::RecordStorage* storage,
                           std::span<const std::string> protected_folders, std::string& status_line) {
  // The folder check and the encoding both come before the write, so a refused folder or menu size
  // leaves the stored record alone.
  const auto saved = [&]() -> std::expected<void, base::TextError> {
    if (storage == nullptr) return refused("user storage is unavailable");
    ZK_TRY(settings_file::resolve_user_settings_path(protected_folders, storage->directory));
    const std::string text = ZK_TRY(encode_menu_preferences(preferences));
    return settings_file::write_settings_atomically(*storage, text);
  }();
  // A successful save clears the line, including a message left by an earlier failure.
  status_line =
      saved ? std::string() : fmt::format("Applies for this run; not saved: {}.", saved.error().message());
}

}  // namespace zk::preferences
