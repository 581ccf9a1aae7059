// Reading and writing the multiplayer settings record.
#include "zk/shell/multiplayer_settings.h"

#include <charconv>

#include <fmt/format.h>

#include "zk/base/byte_text.h"
#include "zk/base/try.h"
#include "zk/base/utf8.h"
#include "zk/frontend_languages/desktop_language.h"
#include "zk/menu_hub/hub.h"
#include "zk/settings_file/record_lines.h"
#include "zk/settings_file/user_folder.h"

namespace zk::shell {
namespace {

using settings_file::kMultiplayerRecord;

// The encoder writes this head and the parser requires it as a prefix, so changing a byte here
// makes records already on disk fail to load.
constexpr std::string_view kMultiplayerHead = "zk-multiplayer\nversion=1\n";
// The parser does not apply this limit. The save path refuses a larger value, while the load path
// replaces it with 0.
constexpr std::uint8_t kLastNation = 49;
constexpr std::uint8_t kLastConnection = 2;

[[nodiscard]] std::unexpected<base::TextError> ms_refused(std::string_view text) {
  return std::unexpected(base::TextError(text));
}

// Digits only, at least one, within 0..255; the spelling is checked by the canonical comparison.
[[nodiscard]] std::optional<std::uint8_t> ms_byte(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint8_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Dereferences state.storage, so the caller must have checked that it is set. The range checks,
// the folder check and the encoding all come before the write, so a refusal at any of them leaves
// the stored record untouched.
[[nodiscard]] std::expected<void, base::TextError> ms_write(const MultiplayerSettingsState& state,
                                                            std::span<const std::string> protected_folders) {
  if (state.settings.nation > kLastNation) return ms_refused("The multiplayer Nation is outside 1 to 49.");
  // The reader accepts 0 to 2 only: a record it would refuse is never written.
  if (state.settings.connection > kLastConnection)
    return ms_refused("The multiplayer connection is outside 0 to 2.");
  ZK_TRY(settings_file::resolve_user_settings_path(protected_folders, state.storage->directory));
  const std::string text = ZK_TRY(encode_multiplayer_settings(state.settings));
  return settings_file::write_settings_atomically(*state.storage, text);
}

}  // namespace

// Checks the name only, not the two numeric ranges. The parser depends on this: a nation of 50 to
// 255 must still encode there, so that loading can repair it instead of refusing the whole record.
std::expected<std::string, base::TextError> encode_multiplayer_settings(const MultiplayerSettings& settings) {
  if (menu_hub::canonical_player_name(settings.name) != settings.name)
    return ms_refused("The multiplayer player name is not canonical.");
  return fmt::format("{}name={}\nconnection={}\nnation={}\n", kMultiplayerHead, settings.name,
                     settings.connection, settings.nation);
}

std::expected<MultiplayerSettings, base::TextError> parse_multiplayer_settings(
    std::span<const std::uint8_t> bytes) {
  // The size is tested first, so an oversized input is refused before any of it is scanned or
  // copied.
  if (bytes.size() > kMultiplayerRecord.byte_limit)
    return ms_refused("Multiplayer settings exceed 192 bytes.");
  if (!base::is_utf8(bytes)) return ms_refused("Multiplayer settings are not UTF-8.");
  const std::string_view text = base::bytes_text(bytes);
  if (!text.starts_with(kMultiplayerHead))
    return ms_refused("Multiplayer settings have an invalid version or record layout.");
  std::string_view rest = text.substr(kMultiplayerHead.size());
  MultiplayerSettings settings;
  // The lines are read in the order in which the encoder writes them. The name is copied into a
  // string because the text is only a view of the caller's bytes.
  settings.name = std::string(ZK_TRY(settings_file::read_record_line(rest, kMultiplayerRecord, "name")));
  const std::string_view connection =
      ZK_TRY(settings_file::read_record_line(rest, kMultiplayerRecord, "connection"));
  const std::string_view nation = ZK_TRY(settings_file::read_record_line(rest, kMultiplayerRecord, "nation"));
  if (connection.size() != 1 || connection[0] < '0' || connection[0] > '2')
    return ms_refused("Multiplayer settings hold an invalid connection.");
  settings.connection = static_cast<std::uint8_t>(connection[0] - '0');
  const std::optional<std::uint8_t> code = ms_byte(nation);
  if (!code) return ms_refused("Multiplayer settings hold an invalid Nation.");
  settings.nation = *code;
  // Encoding the parsed values again and comparing the whole text catches what the field checks
  // let through: "nation=007" comes back as "nation=7", and extra bytes after the last line also
  // make the texts differ.
  const std::string canonical = ZK_TRY(encode_multiplayer_settings(settings));
  if (canonical != text) return ms_refused("Multiplayer settings have a noncanonical record layout.");
  return settings;
}

void load_multiplayer_settings(MultiplayerSettingsState& state, const settings_file::OpenedStorage& storage,
                               std::span<const std::string> protected_folders) {
  // Clearing everything first means a failed load cannot leave the previous settings or storage in
  // place.
  state.storage.reset();
  state.settings = {};
  state.status.clear();
  const auto not_loaded = [&](std::string_view reason) {
    state.settings = {};
    state.status = fmt::format("Multiplayer settings not loaded: {}", reason);
  };
  if (!storage) return not_loaded(storage.error().message());
  if (auto allowed = settings_file::resolve_user_settings_path(protected_folders, storage->directory);
      !allowed)
    return not_loaded(allowed.error().message());
  // Set only once the folder is accepted, so after an earlier failure later saves do nothing. A
  // read or parse failure below keeps the storage, and a later save can then replace the record.
  state.storage = *storage;
  const auto bytes = settings_file::read_record_file(*storage);
  if (!bytes) return not_loaded(bytes.error().message());
  // The outer result tells of a failed read, the inner optional of an absent record; only absence
  // leads to writing defaults.
  if (!*bytes) {
    // The first run writes the defaults once.
    save_multiplayer_settings(state, protected_folders);
    return;
  }
  auto parsed = parse_multiplayer_settings(**bytes);
  if (!parsed) return not_loaded(parsed.error().message());
  state.settings = *std::move(parsed);
  // A stored nation of 50, for example, becomes 0 and is written back, while the name and
  // connection are kept.
  if (state.settings.nation > kLastNation) {
    state.settings.nation = 0;
    save_multiplayer_settings(state, protected_folders);
  }
}

void save_multiplayer_settings(MultiplayerSettingsState& state,
                               std::span<const std::string> protected_folders) {
  // Returning before the status is touched keeps the load failure message visible.
  if (!state.storage) return;
  // The status tells of the latest save: a save that succeeds after one that failed clears it.
  if (auto written = ms_write(state, protected_folders); !written) {
    state.status = fmt::format("Multiplayer settings not saved: {}", written.error().message());
  } else {
    state.status.clear();
  }
}

// Nation 2 gives id 393 and nation 49 gives 440. An imported label wins over the base table, and
// an empty string in either counts as not found.
std::optional<std::string> frontend_nation_string(
    const frontend_languages::DesktopLanguage& language,
    const std::optional<frontend_menu::OriginalStringTable>& base, std::uint8_t nation) {
  // Nation 0 is "none" at 392; the nations from 2 on follow nation 1 past it.
  const auto id = static_cast<std::uint16_t>(nation == 0 ? 392 : nation == 1 ? 391 : 391 + nation);
  if (const std::string_view imported = frontend_languages::frontend_label(language, id, {});
      !imported.empty())
    return std::string(imported);
  if (base) {
    const auto found = base->find(id);
    if (found != base->end() && !found->second.empty()) return found->second;
  }
  return std::nullopt;
}

}  // namespace zk::shell
