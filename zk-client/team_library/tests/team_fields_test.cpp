// The team fields: decoding a record into its escaped texts, resolving typed escapes into record
// bytes, the byte limits of each field, the controller rules, untouched fields that keep their bytes
// and refusals that leave the document unchanged.
#include <gtest/gtest.h>

#include "team_library_test_records.h"
#include "zk/team_library/team_fields.h"
#include "zk/team_library/team_library_document.h"
#include "zk/testkit/team_writer.h"

namespace zk::team_library {
namespace {

using test::team_record;

// Each char is converted to an unsigned byte, so '\xE9' becomes 0xE9 even where char is signed.
// The view's length decides the end, so a NUL inside the text would be kept.
std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

// Reads up to the first NUL and knows no window end, so the record needs a NUL at or after the
// offset. A window filled to its last byte would run on into the next one.
std::vector<std::uint8_t> window_bytes(const TeamRecord& record, std::size_t offset) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = offset; record[i] != 0; ++i) out.push_back(record[i]);
  return out;
}

// A document over one loaded team, id 1.
TeamLibraryDocument loaded(const TeamRecord& record) {
  TeamLibrary library;
  // Opening the document from a library makes team 1 a loaded team, not a new one, which matters
  // for the controller rules tested below.
  library.teams = {{1, record}};
  library.next_team_id = 2;
  return open_team_library_document(library);
}

// Refers into the document's team vector. Adding a team may reallocate that vector and leave the
// reference dangling, so the tests take it after the edit they check.
const TeamRecord& stored(const TeamLibraryDocument& document) {
  return document.current.teams.front().record;
}

TEST(DecodeTeamFields, ShowsEachWindowEscapedUpToItsNul) {
  testkit::TeamRecordContent content;
  // Three kinds of byte: 0xE9 has a Windows-1252 character and is shown as UTF-8, the backslash is
  // doubled, and 0x81 has no character there and is shown as \x81.
  content.name = "Caf\xE9 \\ \x81";
  content.speech_bank = std::string(36, 'S');  // no NUL in the window: all of it
  content.tumbets[0] = "Al\x01";
  // Twenty letters fill the last member window, bytes 244 to 263, leaving no room for a NUL.
  // Decoding must stop at the window's end and not read on.
  content.tumbets[7] = std::string(20, 'Z');
  content.control_word = 42;
  const std::vector<std::uint8_t> bytes = testkit::write_team_record(content);
  TeamRecord record{};
  std::ranges::copy(bytes, record.begin());
  const TeamFields fields = decode_team_fields(record);
  EXPECT_EQ(fields.name, "Caf\u00E9 \\\\ \\x81");
  EXPECT_EQ(fields.speech_bank, std::string(36, 'S'));
  EXPECT_EQ(fields.member_names[0], "Al\\x01");
  EXPECT_EQ(fields.member_names[1], "");
  EXPECT_EQ(fields.member_names[7], std::string(20, 'Z'));
  EXPECT_EQ(fields.controller, 42);
}

TEST(ResolveTeamFieldText, TurnsTypedEscapesIntoRecordBytes) {
  struct Case {
    std::string_view typed;
    std::vector<std::uint8_t> bytes;
  };
  // An escape takes exactly two hex digits: "\x41bc" is 0x41 followed by the letters b and c,
  // although both are hex digits too. Digits may be in either case. The euro sign is the single
  // byte 0x80 in Windows-1252. A typed \x00 resolves to a zero byte here; refusing it is left to
  // the validation of the fields.
  for (const Case& c : {
           Case{"\\x41bc", bytes_of("Abc")},
           Case{"a\\\\b", bytes_of("a\\b")},
           Case{"\\xe9\\xE9", {0xE9, 0xE9}},
           Case{"\u20AC", {0x80}},
           Case{"\u00E9", {0xE9}},
           Case{"", {}},
           Case{std::string_view("\\x00"), {0x00}},
       }) {
    const auto resolved = resolve_team_field_text(c.typed);
    ASSERT_TRUE(resolved.has_value()) << c.typed << ": " << resolved.error();
    EXPECT_EQ(*resolved, c.bytes) << c.typed;
  }
}

TEST(ValidateTeamFields, RefusesBadTextsWithTheirSentences) {
  // Names and member names share the sentence with limit 16. It is spelled out once below, and the
  // cases then compare with the function's result.
  const std::string limit16 = team_field_limit_text(16);
  ASSERT_EQ(
      limit16,
      "Names need 1–16 bytes; tumbet names allow 0–16 and speech banks 0–32. NUL is not allowed (field limit "
      "16).");
  const std::string limit32 = team_field_limit_text(32);
  const std::string bad_escape = "Use \\\\ for a backslash or \\xHH for a narrow byte.";
  const std::string bad_byte = "Use \\xHH for an original narrow byte.";
  const std::string too_long = "A team field exceeds 32 Windows-1252 bytes.";
  enum class Field { Name, Bank, Member };
  struct Case {
    Field field;
    std::string typed;
    std::string sentence;
  };
  // A \x without two hex digits gives the byte sentence; any other character after a backslash, a
  // capital X included, or nothing at all gives the escape sentence. Length has two stages: over
  // 32 resolved bytes gives the general sentence in any field, while 17 to 32 bytes in a name give
  // the limit of 16. So 17 letters and 33 letters in the same field are refused with different
  // sentences.
  for (const Case& c : {
           Case{Field::Name, "\\x4", bad_byte},
           Case{Field::Name, "\\xG1", bad_byte},
           Case{Field::Name, "ab\\x", bad_byte},
           Case{Field::Name, "\\q", bad_escape},
           Case{Field::Name, "trailing\\", bad_escape},
           Case{Field::Name, "\\X41", bad_escape},
           Case{Field::Name, "\\x00", limit16},
           Case{Field::Bank, "a\\x00", limit32},
           Case{Field::Member, "\\x00", limit16},
           Case{Field::Name, std::string(17, 'n'), limit16},
           Case{Field::Name, "", limit16},
           Case{Field::Member, std::string(17, 'm'), limit16},
           Case{Field::Bank, std::string(33, 'b'), too_long},
           Case{Field::Name, std::string(33, 'n'), too_long},
           // 48 typed bytes that resolve to 33.
           Case{Field::Bank, std::string(28, 'b') + "\\x41\\x41\\x41\\x41\\x41", too_long},
           Case{Field::Name, std::string(129, 'n'), too_long},
           Case{Field::Name, "\u03A9",
                "Team fields use Windows-1252 or \\xHH: Character '\u03A9' at 0 cannot be represented in "
                "Windows-1252; "
                "previous text retained."},
       }) {
    // Each case gets a fresh document and changes one field of otherwise valid ones, so the
    // sentence can only come from that field.
    TeamLibraryDocument document = loaded(team_record("Alpha"));
    const TeamLibraryDocument before = document;
    TeamFields fields = decode_team_fields(stored(document));
    (c.field == Field::Name   ? fields.name
     : c.field == Field::Bank ? fields.speech_bank
                              : fields.member_names[3]) = c.typed;
    const auto refused = validate_team_fields(document, 1, fields);
    ASSERT_FALSE(refused.has_value()) << c.typed;
    EXPECT_EQ(refused.error(), c.sentence) << c.typed;
    // The comparison covers the histories and the list of new teams as well as the records: a
    // refusal leaves no trace.
    EXPECT_EQ(document, before) << c.typed;
  }
}

TEST(ValidateTeamFields, WritesAcceptedTextsAsRecordBytes) {
  TeamLibraryDocument document = loaded(team_record("Alpha", 0, "Posh"));
  TeamFields fields = decode_team_fields(stored(document));
  // Covers the edges that are still accepted: a bank of 32 bytes, a member name of 16 and an empty
  // member name. The limits count resolved bytes, so the six typed characters of "\x41bc" take
  // three.
  fields.name = "\\x41bc";
  fields.speech_bank = std::string(32, 'b');
  fields.member_names[0] = "a\\\\b";
  fields.member_names[1] = "";
  fields.member_names[2] = "\u20AC";
  fields.member_names[3] = std::string(16, 'm');
  ASSERT_TRUE(validate_team_fields(document, 1, fields).has_value());
  const TeamRecord& record = stored(document);
  // The record holds the name at byte 2, the speech bank at 68 and the members from 104 in steps
  // of 20, so members 0 to 3 are at 104, 124, 144 and 164.
  EXPECT_EQ(window_bytes(record, 2), bytes_of("Abc"));
  EXPECT_EQ(window_bytes(record, 68), bytes_of(std::string(32, 'b')));
  // A bank of 32 bytes ends at byte 99, so byte 100 must be the NUL that closes it.
  EXPECT_EQ(record[68 + 32], 0);
  EXPECT_EQ(window_bytes(record, 104), bytes_of("a\\b"));
  EXPECT_EQ(window_bytes(record, 124), std::vector<std::uint8_t>{});
  EXPECT_EQ(window_bytes(record, 144), std::vector<std::uint8_t>{0x80});
  EXPECT_EQ(window_bytes(record, 164), bytes_of(std::string(16, 'm')));
  // Six changed fields written in one call make one undo entry.
  EXPECT_EQ(document.undo.size(), 1U);
  // The decoded fields give the texts back in their escaped form.
  const TeamFields back = decode_team_fields(record);
  // Decoding does not return the text as typed: "\x41bc" comes back as "Abc", since only bytes
  // that need an escape are shown with one.
  EXPECT_EQ(back.name, "Abc");
  EXPECT_EQ(back.member_names[0], "a\\\\b");
  EXPECT_EQ(back.member_names[2], "\u20AC");
}

TEST(ValidateTeamFields, AnUntouchedLongImportedNameSurvivesOtherEdits) {
  // Twenty bytes exceed the limit of 16 for typed names but fit the window, which reaches from
  // byte 2 to the speech bank at 68. Loaded records may hold such names.
  TeamLibraryDocument document = loaded(team_record("TwentyByteTeamName!!"));
  ASSERT_EQ(window_bytes(stored(document), 2).size(), 20U);
  TeamFields fields = decode_team_fields(stored(document));
  // Member 4 is at 104 + 4 × 20 = 184. Editing it sends the long name through validation too,
  // where an unchanged text must keep its bytes and not be measured.
  fields.member_names[4] = "Renamed";
  ASSERT_TRUE(validate_team_fields(document, 1, fields).has_value());
  EXPECT_EQ(window_bytes(stored(document), 2), bytes_of("TwentyByteTeamName!!"));
  EXPECT_EQ(window_bytes(stored(document), 184), bytes_of("Renamed"));

  // Retyping the same name is accepted; one changed letter brings the limit of 16.
  fields = decode_team_fields(stored(document));
  ASSERT_TRUE(validate_team_fields(document, 1, fields).has_value());
  // Still 20 bytes, with only the last letter changed: the limit applies as soon as the text
  // differs from the stored one.
  fields.name = "TwentyByteTeamName!?";
  EXPECT_EQ(validate_team_fields(document, 1, fields).error(), team_field_limit_text(16));
}

TEST(ValidateTeamFields, AShorterNameKeepsTheBytesAfterItsNul) {
  TeamLibraryDocument document = loaded(team_record("LongerName"));
  TeamFields fields = decode_team_fields(stored(document));
  fields.name = "Ab";
  ASSERT_TRUE(validate_team_fields(document, 1, fields).has_value());
  const TeamRecord& record = stored(document);
  EXPECT_EQ(window_bytes(record, 2), bytes_of("Ab"));
  // "LongerName" filled bytes 2 to 11. "Ab" and its NUL overwrite bytes 2 to 4, so "gerName" must
  // still stand in bytes 5 to 11. Clearing the rest of the window would change bytes that nobody
  // edited.
  EXPECT_EQ(std::string(record.begin() + 5, record.begin() + 12), "gerName");
}

TEST(ValidateTeamFields, TheControllerKindIsFixedOnceATeamIsLoadedOrApplied) {
  TeamLibraryDocument document = loaded(team_record("Alpha"));
  TeamFields fields = decode_team_fields(stored(document));
  // Controller 0 is a human and other values are computers, so going from 0 to 50 changes the kind
  // and not just the difficulty.
  fields.controller = 50;
  EXPECT_EQ(validate_team_fields(document, 1, fields).error(),
            "An existing team's Human/Computer controller kind cannot change.");

  // A team made by upsert_team is listed in new_team_ids, and while it is listed its kind may
  // still change.
  const auto id = upsert_team(document);
  ASSERT_TRUE(id.has_value());
  TeamFields made = decode_team_fields(document.current.teams.back().record);
  made.controller = 50;
  ASSERT_TRUE(validate_team_fields(document, *id, made).has_value());
  EXPECT_EQ(team_controller(document.current.teams.back().record), 50);
  // The accepted write takes the team off the list, and from then on its kind is fixed like that
  // of a loaded team.
  EXPECT_TRUE(document.new_team_ids.empty());
  made.controller = 0;
  EXPECT_EQ(validate_team_fields(document, *id, made).error(), kControllerKindFixed);
}

TEST(ValidateTeamFields, AChangedDifficultyStaysWithinOneToAHundred) {
  struct Case {
    std::int32_t stored;
    std::int32_t typed;
    bool accepted;
  };
  // The range of 1 to 100 applies only to a changed value: a stored 200 may stay 200 or drop to
  // 100, but 50 may not become 101. A value of -1 is not 0, so it remains a computer and meets the
  // range rule, not the kind rule.
  for (const Case& c : {Case{50, 75, true}, Case{50, 100, true}, Case{50, 1, true}, Case{50, 101, false},
                        Case{50, -1, false}, Case{200, 200, true}, Case{200, 100, true}}) {
    TeamLibraryDocument document = loaded(team_record("Bots", c.stored));
    const TeamLibraryDocument before = document;
    TeamFields fields = decode_team_fields(stored(document));
    fields.controller = c.typed;
    // A second edit goes along with the controller. It makes the 200 to 200 case a real change,
    // and in the refused cases it must be dropped together with the controller.
    fields.member_names[0] = "Edited";
    const auto result = validate_team_fields(document, 1, fields);
    EXPECT_EQ(result.has_value(), c.accepted) << c.stored << " to " << c.typed;
    if (c.accepted) {
      EXPECT_EQ(team_controller(stored(document)), c.typed);
    } else {
      EXPECT_EQ(result.error(), kComputerDifficultyRange);
      EXPECT_EQ(document, before);
    }
  }
  // A new team may also go negative only to be refused by the range, not by the kind.
  TeamLibraryDocument document = open_team_library_document(TeamLibrary{});
  const auto id = upsert_team(document);
  TeamFields fields = decode_team_fields(new_team_record());
  fields.controller = -1;
  EXPECT_EQ(validate_team_fields(document, *id, fields).error(), kComputerDifficultyRange);
}

TEST(ValidateTeamFields, EqualFieldsAddNoUndoEntryUnlessTheTeamWasListedAsNew) {
  TeamLibraryDocument document = loaded(team_record("Alpha"));
  // Writing back what is already stored succeeds but records nothing, so undo never steps through
  // an entry without effect.
  ASSERT_TRUE(validate_team_fields(document, 1, decode_team_fields(stored(document))).has_value());
  EXPECT_TRUE(document.undo.empty());

  const auto id = upsert_team(document);
  ASSERT_TRUE(id.has_value());
  ASSERT_EQ(document.undo.size(), 1U);
  // The fields equal those of the new team, yet the write takes it off the list of new teams. That
  // is a change to the document, so it gets the second undo entry after the one from upsert_team.
  ASSERT_TRUE(validate_team_fields(document, *id, decode_team_fields(new_team_record())).has_value());
  EXPECT_EQ(document.undo.size(), 2U);
  EXPECT_TRUE(document.new_team_ids.empty());
}

TEST(ValidateTeamFields, AnAbsentTeamAndTheCheckingOrder) {
  TeamLibraryDocument document = loaded(team_record("Alpha"));
  const TeamLibraryDocument before = document;
  // The team is looked up before any field is checked; 7 is not in the library, although the
  // fields themselves are valid.
  EXPECT_EQ(validate_team_fields(document, 7, decode_team_fields(stored(document))).error(),
            kChooseTeamFirst);
  TeamFields fields = decode_team_fields(stored(document));
  // Three rules are broken at once: 101 changes the kind from human, lies outside the range, and
  // the name is empty. The kind must be reported first.
  fields.controller = 101;
  fields.name = "";
  EXPECT_EQ(validate_team_fields(document, 1, fields).error(), kControllerKindFixed);
  // With the controller restored, the empty name and the bad bank remain, and the name is reported
  // before the bank.
  fields.controller = 0;
  fields.speech_bank = "\\q";
  EXPECT_EQ(validate_team_fields(document, 1, fields).error(), team_field_limit_text(16));
  // With the name mended, bank and member are both bad in different ways, so the sentence shows
  // that the bank is checked before the members.
  fields.name = "Fine";
  fields.member_names[7] = "\\x4";
  EXPECT_EQ(validate_team_fields(document, 1, fields).error(), kBadBackslashEscape);
  EXPECT_EQ(document, before);
}

// The editors' name rule: blank names and the name of another team, in any letter case and written
// as the other team's record shows it, are refused with their sentences; the team's own name is not
// "another team's".
TEST(CheckTeamName, BlankAndTakenNamesAreRefusedWithTheirSentences) {
  TeamLibrary library;
  // The second name is stored as the single byte 0xE9, while the cases below type UTF-8. The two
  // can only match if the record is decoded before the comparison.
  library.teams = {{1, team_record("Alpha")}, {2, team_record("Caf\xE9")}};
  library.next_team_id = 3;
  struct Case {
    LibraryTeamId id;
    std::string_view name;
    std::string_view refusal;  // empty: accepted
  };
  // Letter case is ignored beyond ASCII as well: a typed capital É matches the stored é. Spaces
  // and tabs alone count as blank. Team 1 may keep "Alpha" because its own entry is skipped, and
  // id 3, which is not in the library, may still ask whether "Beta" is free.
  for (const Case& c : {
           Case{2, "", kGiveTeamName},
           Case{2, "  \t", kGiveTeamName},
           Case{2, "Alpha", kTeamNameTaken},
           Case{2, "aLPHA", kTeamNameTaken},
           Case{1, "CAF\u00C9", kTeamNameTaken},
           Case{1, "Alpha", ""},
           Case{1, "Alpha ", ""},
           Case{3, "Beta", ""},
       }) {
    SCOPED_TRACE(std::string(c.name));
    const auto checked = check_team_name(library, c.id, c.name);
    if (c.refusal.empty()) {
      EXPECT_TRUE(checked.has_value()) << checked.error();
    } else {
      ASSERT_FALSE(checked.has_value());
      EXPECT_EQ(checked.error(), c.refusal);
    }
  }
}

// Committing a typed draft: a changed name that another team has is refused and nothing changes; an
// untouched name that two teams share still lets the team's other fields be written.
TEST(CommitTeamDraft, AChangedNameMustBeFreeAndAnUntouchedOneIsKept) {
  TeamLibrary library;
  // Teams 2 and 3 share a name from the start, as a loaded library may. The name rule must not
  // lock such teams against other edits.
  library.teams = {{1, team_record("Alpha")}, {2, team_record("Beta")}, {3, team_record("Beta")}};
  library.next_team_id = 4;
  TeamLibraryDocument document = open_team_library_document(library);
  const TeamLibraryDocument before = document;
  TeamFields fields = decode_team_fields(document.current.teams[0].record);
  // Differs from "Beta" only in letter case, which is enough to count as taken.
  fields.name = "beta";
  EXPECT_EQ(commit_team_draft(document, 1, fields).error(), kTeamNameTaken);
  fields.name = " ";
  EXPECT_EQ(commit_team_draft(document, 1, fields).error(), kGiveTeamName);
  EXPECT_EQ(document, before);

  // The same draft is used again after two refusals; once its name is free it is accepted.
  fields.name = "Gamma";
  ASSERT_TRUE(commit_team_draft(document, 1, fields).has_value());
  EXPECT_EQ(decode_team_fields(document.current.teams[0].record).name, "Gamma");

  TeamFields shared = decode_team_fields(document.current.teams[2].record);
  // Only a member changes. The name still equals the stored "Beta", so the check that would find
  // team 2 is not applied.
  shared.member_names[0] = "Scout";
  ASSERT_TRUE(commit_team_draft(document, 3, shared).has_value());
  EXPECT_EQ(decode_team_fields(document.current.teams[2].record).member_names[0], "Scout");
  // Id 9 does not exist, and the missing team is reported, not the shared name that the draft
  // carries.
  EXPECT_EQ(commit_team_draft(document, 9, shared).error(), kChooseTeamFirst);
}

}  // namespace
}  // namespace zk::team_library
