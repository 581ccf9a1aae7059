// The chat word list: the earlier game's censoring list, one entry a line, read from its stored form.
// A stored byte of 33 or more stands for the byte 17 below it (bytes below 33, the space among them,
// stand for themselves); a line holds the word, the kind letter ("f" for a whole word, "p" for part
// of one) and the replacement, separated by spaces. A single bad line spoils the whole list, which
// the caller then treats as no list at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "zk/base/bytes.h"

namespace zk::net {

inline constexpr std::size_t kMaxChatWordFileBytes = 65'536;
inline constexpr std::size_t kMaxChatWordEntries = 1'024;
inline constexpr std::size_t kMaxChatWordBytes = 29;

// One line of the list.
struct ChatWordEntry {
  std::string word;         // 1..29 bytes, ASCII capitals folded to lower case
  std::string replacement;  // 1..29 bytes, as stored
  bool whole_word = false;  // kind "f"; "p" is a part-word entry
  friend bool operator==(const ChatWordEntry&, const ChatWordEntry&) = default;
};

// At most 1,024 entries, in file order.
using ChatWordList = std::vector<ChatWordEntry>;

// Why a stored list was refused.
struct ChatWordListError {
  enum class Kind : std::uint8_t { TooLong, BadLine, TooManyEntries };
  Kind kind = Kind::TooLong;
  std::size_t line = 0;  // 1-based; BadLine and TooManyEntries

  // "the word list is longer than 65536 bytes", "line 3 of the word list is not a word entry",
  // "line 1025 of the word list is past its 1024 entries".
  [[nodiscard]] std::string message() const;
  friend bool operator==(const ChatWordListError&, const ChatWordListError&) = default;
};

// The list from the file's bytes (at most 65,536); an empty input is an empty list.
[[nodiscard]] std::expected<ChatWordList, ChatWordListError> parse_chat_word_list(base::Bytes bytes);

}  // namespace zk::net
