// The editable form of a team record and the rules by which typed text goes back into the record.
// Names are shown and typed in one escaped form of the record's Windows-1252 bytes: "\\" for a
// backslash byte, "\xHH" for a byte without a printable character, every other byte as its
// character. Limits count the record bytes, not the characters typed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "zk/team_library/team_library.h"

namespace zk::team_library {

struct TeamLibraryDocument;

inline constexpr std::size_t kTeamNameLimit = 16;
inline constexpr std::size_t kSpeechBankLimit = 32;
inline constexpr std::size_t kMemberNameLimit = 16;
// A typed field longer than this in UTF-8 is refused before it is encoded.
inline constexpr std::size_t kTypedFieldLimit = 128;
inline constexpr std::int32_t kMaxComputerDifficulty = 100;

inline constexpr std::string_view kControllerKindFixed =
    "An existing team's Human/Computer controller kind cannot change.";
inline constexpr std::string_view kComputerDifficultyRange = "Choose a computer difficulty from 1 to 100.";
inline constexpr std::string_view kTeamFieldTooLong = "A team field exceeds 32 Windows-1252 bytes.";
inline constexpr std::string_view kBadBackslashEscape =
    "Use \\\\ for a backslash or \\xHH for a narrow byte.";
inline constexpr std::string_view kBadByteEscape = "Use \\xHH for an original narrow byte.";
inline constexpr std::string_view kGiveTeamName = "Give the team a name.";
inline constexpr std::string_view kTeamNameTaken = "Another team already has this name.";

// The decoded, editable form of one team record; the texts are escaped.
struct TeamFields {
  std::string name;
  std::string speech_bank;
  std::array<std::string, formats::kTeamTumbetSlots> member_names;
  // 0 a human team, 1 to 100 a computer team of that difficulty.
  std::int32_t controller = 0;
  friend bool operator==(const TeamFields&, const TeamFields&) = default;
};

// Each window up to its first NUL (the whole window without one), escaped; the controller word.
[[nodiscard]] TeamFields decode_team_fields(const TeamRecord& record);

// The field-limit sentence naming `limit` (16 or 32).
[[nodiscard]] std::string team_field_limit_text(std::size_t limit);

// The record bytes of one typed field: the text encoded as Windows-1252, then its escapes resolved,
// at most 32 bytes. The limit and emptiness rules of the field are the caller's.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> resolve_team_field_text(
    std::string_view text);

// Checks the fields against team `id` of the current library and writes them into its record as one
// change; the team's identity leaves the new-team list (its controller kind is fixed from then on).
// A field equal to the stored text keeps its record bytes, even when they break the rules; a changed
// field is written with one NUL after it and the bytes after that NUL keep their values. The first
// refusal, in the order team name, speech bank, tumbet names 1 to 8 after the controller, leaves the
// document unchanged.
[[nodiscard]] std::expected<void, std::string> validate_team_fields(TeamLibraryDocument& document,
                                                                    LibraryTeamId id,
                                                                    const TeamFields& fields);

// The one name rule of the team editors: the name, ASCII white space trimmed, is not empty, and no
// other team of `library` than `id` has it (the other names escaped as they are typed, both compared
// after full Unicode lower-casing).
[[nodiscard]] std::expected<void, std::string> check_team_name(const TeamLibrary& library, LibraryTeamId id,
                                                               std::string_view name);

// An editor's commit of the typed fields of team `id`: a name that differs from the stored one must
// pass `check_team_name` (an untouched name is kept, so a library that already holds two teams of
// one name can still be edited), then `validate_team_fields` writes the fields. A refusal leaves
// the document unchanged.
[[nodiscard]] std::expected<void, std::string> commit_team_draft(TeamLibraryDocument& document,
                                                                 LibraryTeamId id, const TeamFields& fields);

}  // namespace zk::team_library
