// Loading the chat word list from the game data.
#include "zk/network_lobby/chat_word_file.h"

#include "zk/assets/asset_store.h"
#include "zk/assets/asset_stream.h"

namespace zk::network_lobby {

std::optional<net::ChatWordList> load_chat_word_list(const assets::AssetStore& store) {
  // The index knows the file's length, so a file the parser would refuse is never read into memory.
  const auto entry = assets::lookup_asset_entry(store, kChatWordFilePath);
  if (!entry || entry->get().length > net::kMaxChatWordFileBytes) return std::nullopt;
  const auto file = assets::read_asset_file(store, kChatWordFilePath);
  if (!file) return std::nullopt;
  auto list = net::parse_chat_word_list(file->bytes);
  if (!list) return std::nullopt;
  return std::move(*list);
}

}  // namespace zk::network_lobby
