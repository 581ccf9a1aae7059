// The bounded read of the sound-bank tool: a stream that refuses a longer file at its opening, read in
// chunks, and kept only when it was read whole and unchanged.
#include "zk/data_detection/bank_tool_file.h"

#include <array>

#include "zk/assets/asset_store.h"
#include "zk/assets/asset_stream.h"

namespace zk::data_detection {
namespace {

constexpr std::size_t kReadChunkBytes = 65'536;

}  // namespace

BankToolBytes read_bank_tool_file(const assets::AssetStore& store) {
  auto stream = assets::open_asset_stream(store, kBankToolPath, kMaxBankToolBytes);
  if (!stream) return nullptr;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(stream->length()));
  std::array<std::uint8_t, kReadChunkBytes> chunk{};
  for (;;) {
    auto read = assets::read_asset_stream(*stream, chunk);
    if (!read) return nullptr;
    if (*read == 0) break;
    if (bytes.size() + *read > kMaxBankToolBytes) return nullptr;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(*read));
  }
  if (bytes.size() != stream->length()) return nullptr;
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

}  // namespace zk::data_detection
