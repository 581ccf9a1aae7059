// Team pools on arbitrary bytes: a retained pool holds whole records, at most 100, and every
// accessor and the display decoding stay inside each record.
#include <cstdlib>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/formats/team_record.h"
#include "zk/testkit/team_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zk::formats;
  const zk::base::Bytes bytes(data, size);
  (void)team_record_from_bytes(bytes);
  if (auto pool = retain_team_pool(bytes)) {
    require(pool->bytes().size() % kTeamRecordBytes == 0 && pool->record_count() <= kMaxTeamPoolRecords);
  }
  // Walks the raw bytes and not the retained pool, so the accessors also run on input that
  // retain_team_pool refused.
  for (const TeamRecordView record : team_pool_records(bytes)) {
    (void)team_name_text(record);
    (void)team_speech_bank_text(record);
    // Nine slot values for eight member names, so at least one request falls outside the names.
    for (std::size_t slot = 0; slot <= 8; ++slot) (void)team_member_name_text(record, slot);
    (void)team_control_value(record);
    (void)decode_team_record(record);
  }
  std::vector<std::int32_t> indices;
  // The first six bytes at most serve a second time as list indices. The signed cast makes
  // negative ones reachable: 0xFF becomes -1, 0x7F stays 127.
  for (std::size_t i = 0; i < size && i < 6; ++i) indices.push_back(static_cast<std::int8_t>(data[i]));
  (void)first_listed_team_name(bytes, indices);
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  using namespace zk::testkit;
  TeamRecordContent odd;
  odd.name = std::string(66, 'N');
  odd.speech_bank = "Back\\slash";
  odd.control_word = 0xFF;
  return {write_numbered_team_pool(2), write_team_record(odd), std::vector<std::uint8_t>(413, 1)};
}
