// Front-end string tables on arbitrary bytes: the input is read as a whole executable and, wrapped
// by our writer, as one string-table block; every load either refuses with a sentence or gives a
// table within its bounds whose language is among those listed.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/frontend_menu/string_tables.h"
#include "zk/testkit/frontend_writer.h"

namespace {

namespace fm = zk::frontend_menu;

void check_load(zk::base::Bytes executable, std::uint16_t language) {
  const auto loaded = fm::load_frontend_string_tables(executable, language);
  if (!loaded) {
    require(!loaded.error().message().empty());
    return;
  }
  require(loaded->default_language == language);
  require(std::ranges::binary_search(loaded->languages, language));
  require(std::ranges::adjacent_find(loaded->languages, std::ranges::greater_equal()) ==
          loaded->languages.end());
  require(loaded->strings.size() <= fm::kMaxStringEntries);
  std::size_t bytes = 0;
  for (const auto& [id, text] : loaded->strings) {
    bytes += text.size();
    require(text.find('\0') == std::string::npos);
  }
  require(bytes <= fm::kMaxSelectedTextBytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const zk::base::Bytes input(data, size);
  check_load(input, 2057);
  check_load(input, 1033);
  // The input as the payload of block `n` (its first two bytes), beside a valid block.
  if (size < 2 || size > 65536) return 0;
  const auto number = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
  zk::testkit::FrontendExeSpec spec;
  spec.resources.types = {
      {std::uint32_t{6},
       {{std::uint32_t{number}, {{2057, std::vector<std::uint8_t>(data + 2, data + size), 0}}},
        {std::uint32_t{4096}, {{1033, zk::testkit::write_numbered_string_block(4096, "x"), 0}}}}}};
  const auto exe = zk::testkit::write_frontend_exe(spec);
  check_load(exe.file.bytes, 2057);
  check_load(exe.file.bytes, 1033);
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  using namespace zk::testkit;
  std::vector<std::vector<std::uint8_t>> seeds;
  FrontendExeSpec spec;
  spec.resources.types = {
      {std::uint32_t{6},
       {{std::uint32_t{1},
         {{2057, write_numbered_string_block(1, "uk"), 0}, {1033, write_numbered_string_block(1, "us"), 0}}},
        {std::uint32_t{4096}, {{2057, write_numbered_string_block(4096, "last"), 0}}}}}};
  seeds.push_back(write_frontend_exe(spec).file.bytes);
  // Block payloads behind their two-byte number.
  for (const std::uint16_t number : {std::uint16_t{1}, std::uint16_t{300}}) {
    std::vector<std::uint8_t> seed = {static_cast<std::uint8_t>(number),
                                      static_cast<std::uint8_t>(number >> 8)};
    std::array<std::u16string, 16> strings;
    strings[0] = u"caf\u00E9";
    strings[5] = std::u16string(1, char16_t{0xD83D}) + std::u16string(1, char16_t{0xDE00});
    const auto block = write_string_block(strings);
    seed.insert(seed.end(), block.begin(), block.end());
    seeds.push_back(seed);
  }
  return seeds;
}
