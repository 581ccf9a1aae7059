// The team field rules. A typed text is encoded as Windows-1252 first and its escapes are resolved in
// the encoded bytes, so "\\" and "\xHH" survive the encoding unchanged and every other character is
// its own byte. A field the user did not change is not checked at all: a record read from the
// earlier game may hold a longer name, and keeping it must not refuse the other fields.
#include "zk/team_library/team_fields.h"

#include <fmt/format.h>
#include <algorithm>
#include <utility>
#include <vector>

#include "zk/base/ascii.h"
#include "zk/base/unicode_case.h"
#include "zk/base/windows_1252.h"
#include "zk/team_library/team_library_document.h"

namespace zk::team_library {
namespace {

// Gives 0 to 15, or -1 for any other byte, which the escape check tests for before it uses the
// value.
int hex_digit(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One row of the field table, in checking order.
struct FieldRule {
  std::size_t offset;
  // The most bytes the resolved text may have, without the terminating zero that is stored after
  // it.
  std::size_t limit;
  bool may_be_empty;
};

// Row 0 is the name, row 1 the speech bank and row 2 the first member name. `field_rule` must
// number the rows alike, or a text would be checked and stored as another field.
const std::string& field_text(const TeamFields& fields, std::size_t row) {
  if (row == 0) return fields.name;
  if (row == 1) return fields.speech_bank;
  return fields.member_names[row - 2];
}

FieldRule field_rule(std::size_t row) {
  if (row == 0) return {formats::kTeamNameOffset, kTeamNameLimit, false};
  if (row == 1) return {formats::kTeamSpeechBankOffset, kSpeechBankLimit, true};
  // Row 5, for example, is member slot 3, which starts three slot widths past the first.
  return {formats::kTeamTumbetOffset + (row - 2) * formats::kTeamTumbetBytes, kMemberNameLimit, true};
}

constexpr std::size_t kFieldRows = 2 + formats::kTeamTumbetSlots;

}  // namespace

// Texts come out in the form the editor hands back, so `validate_team_fields` can recognise an
// untouched field by plain equality.
TeamFields decode_team_fields(const TeamRecord& record) {
  const auto view = formats::team_record_from_bytes(record);
  const formats::DecodedTeamRecord decoded = formats::decode_team_record(*view);
  TeamFields fields;
  fields.name = decoded.name;
  fields.speech_bank = decoded.speech_bank;
  fields.member_names = decoded.tumbet_names;
  fields.controller = static_cast<std::int32_t>(decoded.control_word);
  return fields;
}

std::string team_field_limit_text(std::size_t limit) {
  return fmt::format(
      "Names need 1–16 bytes; tumbet names allow 0–16 and speech banks 0–32. NUL is not allowed (field "
      "limit {}).",
      limit);
}

std::expected<std::vector<std::uint8_t>, std::string> resolve_team_field_text(std::string_view text) {
  // Counts the typed bytes before encoding. An escape takes four typed characters for one stored
  // byte, so this limit is separate from the field limits.
  if (text.size() > kTypedFieldLimit) return std::unexpected(std::string(kTeamFieldTooLong));
  auto encoded = base::encode_windows_1252(text);
  if (!encoded)
    return std::unexpected(
        fmt::format("Team fields use Windows-1252 or \\xHH: {}", encoded.error().message()));
  const std::vector<std::uint8_t>& in = *encoded;
  std::vector<std::uint8_t> out;
  out.reserve(kSpeechBankLimit + 1);
  // Escapes are consumed whole from left to right, so two backslashes followed by x41 give a
  // backslash and the letters x41, not a byte escape.
  for (std::size_t i = 0; i < in.size(); ++i) {
    std::uint8_t byte = in[i];
    if (byte == '\\') {
      if (i + 1 < in.size() && in[i + 1] == '\\') {
        i += 1;
      } else if (i + 1 < in.size() && in[i + 1] == 'x') {
        // The length is tested first, so the digits are never read past the end: a text of just
        // \x4 has size 3, and 0 + 3 >= 3 refuses it.
        if (i + 3 >= in.size() || hex_digit(in[i + 2]) < 0 || hex_digit(in[i + 3]) < 0)
          return std::unexpected(std::string(kBadByteEscape));
        // \x9C gives 9 * 16 + 12 = 156. The skip of 3 below, with the loop's own step, moves past
        // the last digit.
        byte = static_cast<std::uint8_t>(hex_digit(in[i + 2]) * 16 + hex_digit(in[i + 3]));
        i += 3;
      } else {
        return std::unexpected(std::string(kBadBackslashEscape));
      }
    }
    out.push_back(byte);
    // Every field gets the speech bank's limit here, since the function does not know which field
    // it resolves. A name's own limit is applied by `validate_team_fields`.
    if (out.size() > kSpeechBankLimit) return std::unexpected(std::string(kTeamFieldTooLong));
  }
  return out;
}

std::expected<void, std::string> validate_team_fields(TeamLibraryDocument& document, LibraryTeamId id,
                                                      const TeamFields& fields) {
  // All edits go to these copies, and the document changes only in the commit at the end. A
  // refusal at any row therefore leaves it untouched, even when earlier rows were already written
  // to the copy.
  TeamLibrary library = document.current;
  std::vector<LibraryTeamId> ids = document.new_team_ids;
  const auto found = std::ranges::find(library.teams, id, &LibraryTeam::id);
  if (found == library.teams.end()) return std::unexpected(std::string(kChooseTeamFirst));
  TeamRecord& record = found->record;
  const TeamFields stored = decode_team_fields(record);

  if (fields.controller != stored.controller) {
    // A team that is no longer new may go from difficulty 20 to 45 but not between 0 and a
    // difficulty. This is tested before the range, so turning a saved human team into 500 reports
    // the fixed kind.
    if (!is_new_team(document, id) && (fields.controller == 0) != (stored.controller == 0))
      return std::unexpected(std::string(kControllerKindFixed));
    if (fields.controller < 0 || fields.controller > kMaxComputerDifficulty)
      return std::unexpected(std::string(kComputerDifficultyRange));
  }

  for (std::size_t row = 0; row < kFieldRows; ++row) {
    const std::string& text = field_text(fields, row);
    // The typed forms are compared, not the bytes, so another spelling of the same byte counts as
    // a change and is checked.
    if (text == field_text(stored, row)) continue;
    auto bytes = resolve_team_field_text(text);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    const FieldRule rule = field_rule(row);
    // The zero byte has to be looked for after resolving, because \x00 only becomes one then;
    // stored, it would end the text early.
    if (bytes->size() > rule.limit || (bytes->empty() && !rule.may_be_empty) ||
        std::ranges::find(*bytes, std::uint8_t{0}) != bytes->end())
      return std::unexpected(team_field_limit_text(rule.limit));
    std::ranges::copy(*bytes, record.begin() + static_cast<std::ptrdiff_t>(rule.offset));
    // The terminator goes right after the text, at `offset + limit` for a text of full length.
    // Bytes behind it keep their old values: Reds over Redskins leaves the final "ins" in the
    // record.
    record[rule.offset + bytes->size()] = 0;
  }

  base::put_u32_le(record, kTeamControllerOffset, static_cast<std::uint32_t>(fields.controller));
  // The team leaves the list of new teams even when no field changed.
  std::erase(ids, id);
  commit_team_change(document, std::move(library), std::move(ids));
  return {};
}

std::expected<void, std::string> check_team_name(const TeamLibrary& library, LibraryTeamId id,
                                                 std::string_view name) {
  // Trimming only decides whether the name is blank; the comparison below uses the name with its
  // spaces.
  if (base::trim_ascii_space(name).empty()) return std::unexpected(std::string(kGiveTeamName));
  const std::string own = base::unicode_lower_case(name);
  for (const LibraryTeam& other : library.teams) {
    // The team itself is skipped, so changing Reds to REDS is not refused as a duplicate.
    if (other.id == id) continue;
    if (base::unicode_lower_case(base::escape_legacy_text(team_name_bytes(other.record))) == own)
      return std::unexpected(std::string(kTeamNameTaken));
  }
  return {};
}

std::expected<void, std::string> commit_team_draft(TeamLibraryDocument& document, LibraryTeamId id,
                                                   const TeamFields& fields) {
  const auto found = std::ranges::find(document.current.teams, id, &LibraryTeam::id);
  // An unchanged name is not compared with the others, so a duplicate already stored does not
  // block other edits. An unknown identity passes through to `validate_team_fields`, which refuses
  // it.
  if (found != document.current.teams.end() && fields.name != decode_team_fields(found->record).name) {
    if (auto named = check_team_name(document.current, id, fields.name); !named) return named;
  }
  return validate_team_fields(document, id, fields);
}

}  // namespace zk::team_library
