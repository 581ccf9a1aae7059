// The last battle setup's record text: the writer checks the value and lays out the twelve lines, the
// reader takes the lines back in their fixed order and then asks the writer for the same text.
#include "zk/battle_setup/battle_setup.h"

#include <charconv>
#include <limits>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/base/byte_text.h"
#include "zk/base/try.h"
#include "zk/base/utf8.h"
#include "zk/settings_file/record_lines.h"

namespace zk::battle_setup {
namespace {

// Both lines are matched as one prefix, so a different version and a carriage return before the
// line feed fail alike with kSetupBadLayout.
constexpr std::string_view kBsHeader = "pelmora-play-setup\nversion=1\n";
// Two digits per byte: 8,192 bytes make 16,384 digits.
constexpr std::size_t kBsMaxHexDigits = kMaxSchemeBytes * 2;
// Serves both directions, as an index table in bs_hex and a search string in bs_unhex. Upper-case
// digits are not found in it, so they are refused as a bad scheme.
constexpr std::string_view kBsHexDigits = "0123456789abcdef";

[[nodiscard]] std::unexpected<base::TextError> bs_fail(std::string_view sentence) {
  return std::unexpected(base::TextError(sentence));
}

// Digits with at most one leading plus sign, within the type's range; leading zeros and the sign are
// read here and refused later by the canonical comparison.
template <class T>
[[nodiscard]] std::optional<T> bs_unsigned(std::string_view text) {
  // Only one sign is removed: "+" alone becomes empty and "++3" still holds a sign, so both are
  // refused.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Catches values too large for T, such as 256 for a std::uint8_t.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The pieces of a value split at every comma; an empty value is one empty piece.
[[nodiscard]] std::vector<std::string_view> bs_split(std::string_view value) {
  // The pieces are views into the caller's text, which must outlive them.
  std::vector<std::string_view> pieces;
  while (true) {
    const std::size_t comma = value.find(',');
    // Without a further comma the count is npos and the piece runs to the end. "3,,7" gives "3",
    // "" and "7", so a missing number is seen as an empty piece.
    pieces.push_back(value.substr(0, comma));
    if (comma == std::string_view::npos) return pieces;
    value.remove_prefix(comma + 1);
  }
}

// The next field line of `rest`, read as every text record reads its fields.
[[nodiscard]] std::expected<std::string_view, base::TextError> bs_field(std::string_view& rest,
                                                                        std::string_view key) {
  // `rest` is moved past the line that was read, so fields must be asked for in the order in which
  // the writer lays them out.
  return settings_file::read_record_line(rest, settings_file::kBattleSetupRecord, key);
}

[[nodiscard]] std::string bs_hex(std::span<const std::uint8_t> bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) {
    text.push_back(kBsHexDigits[b >> 4]);
    text.push_back(kBsHexDigits[b & 0x0F]);
  }
  return text;
}

[[nodiscard]] std::expected<std::vector<std::uint8_t>, base::TextError> bs_unhex(std::string_view text) {
  // The even length is what lets the loop read text[i + 1], and the upper bound limits the
  // reservation below.
  if (text.size() % 2 != 0 || text.size() > kBsMaxHexDigits) return bs_fail(kSetupBadScheme);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const std::size_t high = kBsHexDigits.find(text[i]);
    const std::size_t low = kBsHexDigits.find(text[i + 1]);
    if (high == std::string_view::npos || low == std::string_view::npos) return bs_fail(kSetupBadScheme);
    // For "4f" this is 4 << 4 | 15 = 79.
    bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  return bytes;
}

// Appends two lines, first the file name and then the hex digits. An absent scheme still gets
// both, empty, because the reader expects each line to be there.
[[nodiscard]] std::expected<void, base::TextError> bs_write_scheme(std::string& text, std::string_view name,
                                                                   const std::optional<SetupScheme>& scheme) {
  if (!scheme) {
    text += fmt::format("{0}-file=\n{0}=\n", name);
    return {};
  }
  // An empty scheme is refused because its line would look the same as that of no scheme.
  if (scheme->bytes.empty() || scheme->bytes.size() > kMaxSchemeBytes) return bs_fail(kSetupBadScheme);
  // A name that is present but empty fails here too; written out, it could not be told from no
  // name.
  if (scheme->file_name) ZK_TRY(validate_setup_file_name(*scheme->file_name));
  text += fmt::format("{0}-file={1}\n{0}={2}\n", name, scheme->file_name.value_or(std::string()),
                      bs_hex(scheme->bytes));
  return {};
}

// Checks the digits but not the file name, which is validated when decode_battle_setup encodes the
// result again.
[[nodiscard]] std::expected<std::optional<SetupScheme>, base::TextError> bs_read_scheme(
    std::string_view& rest, std::string_view name) {
  const std::string file_key = fmt::format("{}-file", name);
  const std::string_view file = ZK_TRY(bs_field(rest, file_key));
  const std::string_view hex = ZK_TRY(bs_field(rest, name));
  std::vector<std::uint8_t> bytes = ZK_TRY(bs_unhex(hex));
  // A file name beside an empty value is dropped here. The text written again then has an empty
  // file line, and the comparison refuses the record.
  if (bytes.empty()) return std::optional<SetupScheme>();
  SetupScheme scheme{std::move(bytes)};
  if (!file.empty()) scheme.file_name = std::string(file);
  return std::optional<SetupScheme>(std::move(scheme));
}

}  // namespace

std::expected<void, base::TextError> validate_setup_file_name(std::string_view name) {
  // A name takes up the rest of one record line, so a line feed inside it would begin a new line.
  if (name.empty() || name.size() > kMaxSetupFileNameBytes ||
      name.find_first_of("\n\r,") != std::string_view::npos || !assets::normalize_asset_path(name)) {
    return bs_fail(kSetupBadFileName);
  }
  return {};
}

// The dash keeps "none" apart from a stored 0.
std::string format_optional_count(std::optional<std::uint8_t> value) {
  return value ? fmt::format("{}", *value) : std::string("-");
}

// Also the second half of decoding: decode_battle_setup passes its result through here, so the
// limits below bind files that are read as well as setups that are saved. Tightening one makes
// existing records unreadable.
std::expected<std::string, base::TextError> encode_battle_setup(const BattleSetup& setup) {
  // One flag gathers the team, win and tumbet limits, so ten wins and a team id of 0 give the same
  // sentence.
  bool teams_valid = setup.teams.size() <= kMaxSetupTeams && setup.wins >= kMinWins && setup.wins <= kMaxWins;
  for (const TeamId team : setup.teams) teams_valid = teams_valid && team != 0;
  for (const std::uint8_t count : setup.tumbets_per_team)
    teams_valid = teams_valid && count <= kMaxTumbetsPerTeam;
  if (!teams_valid) return bs_fail(kSetupBadTeamChoice);

  std::string text(kBsHeader);
  text += fmt::format("teams={}\n", fmt::join(setup.teams, ","));
  text += fmt::format("tumbets={}\n", fmt::join(setup.tumbets_per_team, ","));
  text += fmt::format("wins={}\n", setup.wins);
  ZK_TRY(bs_write_scheme(text, "options", setup.options));
  ZK_TRY(bs_write_scheme(text, "weapons", setup.weapons));

  if (const std::optional<terrain::TerrainRequest>& t = setup.terrain) {
    // Runs before the name checks, so an empty theme is reported with this check's sentence and
    // not as a bad file name.
    ZK_TRY(terrain::validate_terrain_request(*t));
    ZK_TRY(validate_setup_file_name(t->theme));
    ZK_TRY(validate_setup_file_name(t->water));
    // The record has no field for drawing_mode, so a value other than 0 would be lost.
    if (t->drawing_mode != 0 || (setup.top_border && *setup.top_border > kMaxTopBorder))
      return bs_fail(kSetupBadLandscape);
    // The seventh value is the object code from the request's top_border, the eighth the setup's
    // own top_border: "4294967295,cavern,12,100,40,60,99,2" holds code 99 and border 2.
    text += fmt::format("terrain={},{},{},{},{},{},{},{}\nterrain-theme={}\nterrain-water={}\n",
                        t->shape_seed, t->cavern != 0 ? "cavern" : "open", t->decoration_seed,
                        t->object_amount, t->roughness_short, t->roughness_long, t->top_border,
                        format_optional_count(setup.top_border), t->theme, t->water);
  } else {
    text += "terrain=\nterrain-theme=\nterrain-water=\n";
  }
  // Valid parts can still be too large together: two schemes of 8,192 bytes need 32,768 digits,
  // which is the whole limit before any other line.
  if (text.size() > kBattleSetupByteLimit) return bs_fail(kSetupTooLarge);
  return text;
}

std::expected<BattleSetup, base::TextError> decode_battle_setup(std::span<const std::uint8_t> bytes) {
  return decode_battle_setup(base::bytes_text(bytes));
}

// The parsing below checks shape and integer width; ranges, names and spelling are left to the
// encoding at the end. So "wins=two" is a bad win count, while "wins=10" parses and is refused as
// a team choice.
std::expected<BattleSetup, base::TextError> decode_battle_setup(std::string_view text) {
  if (text.size() > kBattleSetupByteLimit) return bs_fail(kSetupTooLarge);
  if (!base::is_utf8(text)) return bs_fail(kSetupNotUtf8);
  if (!text.starts_with(kBsHeader)) return bs_fail(kSetupBadLayout);
  std::string_view rest = text.substr(kBsHeader.size());
  BattleSetup setup;

  const std::string_view teams = ZK_TRY(bs_field(rest, "teams"));
  // Splitting an empty value gives one empty piece, which would be refused as a bad team instead
  // of meaning no teams.
  if (!teams.empty()) {
    const std::vector<std::string_view> pieces = bs_split(teams);
    // More than six ids parse, and the writer then refuses them as a team choice.
    for (const std::string_view piece : pieces) {
      const std::optional<TeamId> id = bs_unsigned<TeamId>(piece);
      if (!id) return bs_fail(kSetupBadTeam);
      setup.teams.push_back(*id);
    }
  }

  const std::vector<std::string_view> tumbets = bs_split(ZK_TRY(bs_field(rest, "tumbets")));
  // Exactly six pieces are needed before the loop indexes them.
  if (tumbets.size() != kMaxSetupTeams) return bs_fail(kSetupBadTumbets);
  for (std::size_t i = 0; i < kMaxSetupTeams; ++i) {
    const std::optional<std::uint8_t> count = bs_unsigned<std::uint8_t>(tumbets[i]);
    if (!count) return bs_fail(kSetupBadTumbets);
    setup.tumbets_per_team[i] = *count;
  }

  const std::optional<std::uint8_t> wins = bs_unsigned<std::uint8_t>(ZK_TRY(bs_field(rest, "wins")));
  if (!wins) return bs_fail(kSetupBadWins);
  setup.wins = *wins;

  setup.options = ZK_TRY(bs_read_scheme(rest, "options"));
  setup.weapons = ZK_TRY(bs_read_scheme(rest, "weapons"));

  // All three lines are read even without a terrain. A theme left beside an empty terrain is not
  // kept, so the comparison at the end refuses it.
  const std::string_view landscape = ZK_TRY(bs_field(rest, "terrain"));
  const std::string_view theme = ZK_TRY(bs_field(rest, "terrain-theme"));
  const std::string_view water = ZK_TRY(bs_field(rest, "terrain-water"));
  if (!landscape.empty()) {
    const std::vector<std::string_view> f = bs_split(landscape);
    // The count is tested first, because f[1] and the later places exist only when it holds.
    if (f.size() != 8 || (f[1] != "open" && f[1] != "cavern")) return bs_fail(kSetupBadLandscape);
    const auto shape = bs_unsigned<std::uint32_t>(f[0]);
    const auto decoration = bs_unsigned<std::uint32_t>(f[2]);
    const auto amount = bs_unsigned<std::uint8_t>(f[3]);
    const auto first = bs_unsigned<std::uint8_t>(f[4]);
    const auto second = bs_unsigned<std::uint8_t>(f[5]);
    const auto object_code = bs_unsigned<std::uint32_t>(f[6]);
    // The 0 for a dash is a placeholder that lets the shared check below pass; top_border then
    // stays unset.
    const auto border = f[7] == "-" ? std::optional<std::uint8_t>(0) : bs_unsigned<std::uint8_t>(f[7]);
    if (!shape || !decoration || !amount || !first || !second || !object_code || !border)
      return bs_fail(kSetupBadLandscape);
    terrain::TerrainRequest request;
    request.theme = std::string(theme);
    request.water = std::string(water);
    request.shape_seed = *shape;
    request.decoration_seed = *decoration;
    request.top_border = *object_code;
    request.roughness_short = *first;
    request.roughness_long = *second;
    request.cavern = f[1] == "cavern" ? 1 : 0;
    request.object_amount = *amount;
    setup.terrain = std::move(request);
    if (f[7] != "-") setup.top_border = *border;
  }

  const std::string written = ZK_TRY(encode_battle_setup(setup));
  // "wins=02" parses as 2 and is written as "wins=2", so it is refused here. This comparison also
  // catches text after the last line, since `rest` is not checked for being empty.
  if (written != text) return bs_fail(kSetupNoncanonical);
  return setup;
}

}  // namespace zk::battle_setup
