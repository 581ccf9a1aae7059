// The scheme library file on arbitrary bytes: a library that decodes holds at most 128 records whose
// names and payloads pass the record checks, and encodes again to exactly the input.
#include <vector>

#include "fuzz_seeds.h"
#include "zk/scheme_library/scheme_library.h"
#include "zk/testkit/scheme_writer.h"

// Decodes the input, puts each record through the checks its name and payload must pass, and
// compares the new encoding with the input byte for byte. The decoder therefore has to refuse a
// file that the encoder would write in another way.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zk::scheme_library;
  const zk::base::Bytes bytes(data, size);
  auto library = decode_scheme_library(bytes);
  if (!library) return 0;
  require(library->size() <= kMaxSchemeRecords);
  for (const SchemeRecord& record : *library) {
    require(validate_scheme_record(record.name, record.kind(), record.payload).has_value());
    require(check_user_copy_name(record.name).has_value());
  }
  auto encoded = encode_scheme_library(*library);
  require(encoded.has_value());
  require(*encoded == std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  if (!library->empty()) {
    // Putting the first record back unchanged must neither add a record nor alter or reorder the
    // others.
    SchemeLibrary copy = *library;
    (void)upsert_scheme_record(copy, library->front());
    require(copy == *library);
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  using namespace zk::scheme_library;
  using namespace zk::testkit;
  std::vector<std::vector<std::uint8_t>> seeds;
  seeds.push_back(encode_scheme_library({}).value());
  // The two records share a name and differ in kind.
  const SchemeLibrary one_of_each{SchemeRecord{"Fast", write_default_option_scheme(), false},
                                  SchemeRecord{"Fast", write_playable_weapon_scheme(), true}};
  seeds.push_back(encode_scheme_library(one_of_each).value());
  SchemeLibrary full;
  // Fills the library exactly to its limit with distinct names, s0, s1 and so on, while the scheme
  // alternates between two variants.
  for (std::size_t i = 0; i < kMaxSchemeRecords; ++i)
    full.push_back(SchemeRecord{"s" + std::to_string(i), write_default_option_scheme(i % 2 == 0), false});
  seeds.push_back(encode_scheme_library(full).value());
  return seeds;
}
