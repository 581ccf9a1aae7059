// The remembered game-data folder's record on arbitrary bytes: a record that is accepted encodes its
// path back to exactly the same bytes; a refused one is refused with one of the record's sentences.
#include <string>
#include <string_view>

#include "fuzz_seeds.h"
#include "zk/base/bytes.h"
#include "zk/data_source/data_folder_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto path = zk::data_source::decode_data_folder_record(bytes);
  if (path) {
    const auto encoded = zk::data_source::encode_data_folder_record(*path);
    require(encoded.has_value() && *encoded == bytes);
  } else {
    const std::string& why = path.error();
    require(why == zk::data_source::kRecordNotUtf8 || why == zk::data_source::kRecordBadLayout ||
            why == zk::data_source::kRecordNoncanonical || why == zk::data_source::kPathNotRememberable ||
            why == zk::data_source::kPathNotUnicode);
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  std::vector<std::vector<std::uint8_t>> seeds;
  for (const std::string_view path : {"C:\\Games\\Tumbets2", "/home/player/GOG Games/Tumbets 2",
                                      "\\\\server\\share", "relative\\path", "/a\rb"}) {
    const auto record = zk::data_source::encode_data_folder_record(path);
    std::string text =
        record ? *record : std::string(zk::data_source::kDataFolderHeader) + std::string(path) + "\n";
    seeds.emplace_back(text.begin(), text.end());
  }
  const std::string_view crlf = "pelmora-data-folder\r\nversion=1\r\npath=C:\\Games\r\n";
  seeds.emplace_back(crlf.begin(), crlf.end());
  return seeds;
}
