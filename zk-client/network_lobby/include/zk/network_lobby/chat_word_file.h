// The chat word list of the user's game data: the earlier game's "Data/Filter.FTR", loaded again
// whenever a network game is hosted, joined or started. The list is optional by nature: any failure
// (no such file, a read error, a file too long or damaged) means the session censors no words, and
// nothing is reported.
#pragma once

#include <optional>
#include <string_view>

#include "zk/net/chat_words.h"

namespace zk::assets {
struct AssetStore;
}

namespace zk::network_lobby {

inline constexpr std::string_view kChatWordFilePath = "Data/Filter.FTR";

// The parsed list, or nothing.
[[nodiscard]] std::optional<net::ChatWordList> load_chat_word_list(const assets::AssetStore& store);

}  // namespace zk::network_lobby
