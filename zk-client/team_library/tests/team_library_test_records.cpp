// Team records written by the test kit's team writer and libraries made of them.
#include "team_library_test_records.h"

#include <algorithm>

#include "zk/testkit/team_writer.h"

namespace zk::team_library::test {

TeamRecord team_record(const std::string& name, std::int32_t controller, const std::string& speech_bank) {
  testkit::TeamRecordContent content;
  content.name = name;
  content.speech_bank = speech_bank;
  for (std::size_t i = 0; i < content.tumbets.size(); ++i) content.tumbets[i] = "T" + std::to_string(i + 1);
  // The cast keeps the bits of a negative controller, so -1 is stored as 0xFFFFFFFF.
  content.control_word = static_cast<std::uint32_t>(controller);
  const std::vector<std::uint8_t> bytes = testkit::write_team_record(content);
  TeamRecord record{};
  // Copies exactly the record's size, so the writer must return at least that many bytes.
  std::copy_n(bytes.begin(), record.size(), record.begin());
  return record;
}

TeamLibrary numbered_library(std::size_t count) {
  TeamLibrary library;
  for (std::size_t i = 0; i < count; ++i)
    library.teams.push_back({i + 1, team_record("Team " + std::to_string(i + 1))});
  // Ids start at 1, so numbered_library(2) holds ids 1 and 2 and gives 3 next.
  library.next_team_id = count + 1;
  return library;
}

}  // namespace zk::team_library::test
