// The team field rules on arbitrary typed texts. The first byte chooses the field (team name, speech
// bank or one of the eight tumbet names) and whether the team is new; the rest is the text. A refusal
// leaves the document as it was; an accepted text is written so that the record's decoded field gives
// the text back: it resolves to the same bytes, and applying the decoded fields again changes nothing.
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/team_library/team_fields.h"
#include "zk/team_library/team_library_document.h"
#include "zk/testkit/team_writer.h"

namespace {

using namespace zk::team_library;

constexpr std::size_t kFields = 10;

std::string& field(TeamFields& fields, std::size_t which) {
  if (which == 0) return fields.name;
  if (which == 1) return fields.speech_bank;
  return fields.member_names[which - 2];
}

const std::string& field(const TeamFields& fields, std::size_t which) {
  if (which == 0) return fields.name;
  if (which == 1) return fields.speech_bank;
  return fields.member_names[which - 2];
}

// One loaded team whose name is longer than the editors allow, as the earlier game may store it.
TeamLibraryDocument document_with_one_team() {
  zk::testkit::TeamRecordContent content;
  content.name = "An imported name \\ \x81";
  content.speech_bank = "Default";
  for (std::size_t i = 0; i < content.tumbets.size(); ++i)
    content.tumbets[i] = "Tumbet " + std::to_string(i + 1);
  content.control_word = 40;
  const std::vector<std::uint8_t> bytes = zk::testkit::write_team_record(content);
  TeamLibrary library;
  LibraryTeam team{.id = 1};
  std::copy_n(bytes.begin(), team.record.size(), team.record.begin());
  library.teams.push_back(team);
  library.next_team_id = 2;
  return open_team_library_document(library);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t which = data[0] % kFields;
  const bool listed = (data[0] / kFields) % 2 == 1;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  TeamLibraryDocument document = document_with_one_team();
  if (listed) document.new_team_ids.push_back(1);
  const TeamLibraryDocument before = document;
  TeamFields fields = decode_team_fields(document.current.teams[0].record);
  const std::string stored = field(fields, which);
  field(fields, which) = text;

  const auto result = validate_team_fields(document, 1, fields);
  if (!result) {
    require(!result.error().empty());
    require(document == before);
    return 0;
  }
  const TeamFields back = decode_team_fields(document.current.teams[0].record);
  if (text == stored) {
    require(document.current.teams[0].record == before.current.teams[0].record);
  } else {
    const auto typed = resolve_team_field_text(text);
    const auto shown = resolve_team_field_text(field(back, which));
    require(typed.has_value() && shown.has_value() && *typed == *shown);
  }
  require(document.new_team_ids.empty());
  const TeamLibrary written = document.current;
  require(validate_team_fields(document, 1, back).has_value());
  require(document.current == written);
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  std::vector<std::vector<std::uint8_t>> seeds;
  const auto seed = [&seeds](std::uint8_t selector, std::string_view text) {
    std::vector<std::uint8_t> input{selector};
    input.insert(input.end(), text.begin(), text.end());
    seeds.push_back(std::move(input));
  };
  seed(0, "\\x41bc");
  seed(0, "An imported name \\\\ \\x81");
  seed(0, "Seventeen bytes!!");
  seed(1, std::string(32, 'b'));
  seed(1, std::string(33, 'b'));
  seed(2, "a\\\\b");
  seed(3, "\\x4");
  seed(4, "\\xG1");
  seed(5, "\\q");
  seed(6, "trailing\\");
  seed(7, "\\x00");
  seed(8, "\\X41");
  seed(9, "\u20AC\u00E9");
  seed(9, "\u03A9");
  seed(10, "");
  return seeds;
}
