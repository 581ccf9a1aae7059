// The reader of the stored chat word list.
#include "zk/net/chat_words.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

#include "zk/base/ascii.h"

namespace zk::net {
namespace {

constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kSpace = 32;
// Stored bytes from here up are 17 above the bytes they stand for.
constexpr std::uint8_t kFirstShiftedByte = 33;
constexpr std::uint8_t kShift = 17;

// The line's bytes as they stand for text: carriage returns dropped, the shifted bytes restored.
std::string decode_line(base::Bytes line) {
  std::string decoded;
  decoded.reserve(line.size());
  for (const std::uint8_t byte : line) {
    if (byte == kCarriageReturn) continue;
    decoded += static_cast<char>(byte >= kFirstShiftedByte ? byte - kShift : byte);
  }
  return decoded;
}

// The words of a decoded line: runs of spaces are one separator, the ends give no empty words. Stops
// counting past four words, which is already a bad line.
std::vector<std::string_view> split_words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size() && words.size() < 4) {
    if (line[at] == static_cast<char>(kSpace)) {
      ++at;
      continue;
    }
    const std::size_t end = std::min(line.find(static_cast<char>(kSpace), at), line.size());
    words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

bool is_word(std::string_view word) {
  return !word.empty() && word.size() <= kMaxChatWordBytes;
}

}  // namespace

std::string ChatWordListError::message() const {
  switch (kind) {
    case Kind::TooLong:
      return fmt::format("the word list is longer than {} bytes", kMaxChatWordFileBytes);
    case Kind::BadLine:
      return fmt::format("line {} of the word list is not a word entry", line);
    case Kind::TooManyEntries:
      return fmt::format("line {} of the word list is past its {} entries", line, kMaxChatWordEntries);
  }
  return "the word list is damaged";
}

std::expected<ChatWordList, ChatWordListError> parse_chat_word_list(base::Bytes bytes) {
  using Kind = ChatWordListError::Kind;
  if (bytes.size() > kMaxChatWordFileBytes) return std::unexpected(ChatWordListError{Kind::TooLong, 0});
  ChatWordList list;
  std::size_t line_number = 0;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = start;
    while (end < bytes.size() && bytes[end] != kLineFeed) ++end;
    ++line_number;
    const std::string line = decode_line(bytes.subspan(start, end - start));
    start = end + 1;

    const std::vector<std::string_view> words = split_words(line);
    if (words.empty()) continue;
    if (words.size() != 3 || !is_word(words[0]) || !is_word(words[2]) || (words[1] != "f" && words[1] != "p"))
      return std::unexpected(ChatWordListError{Kind::BadLine, line_number});
    if (list.size() == kMaxChatWordEntries)
      return std::unexpected(ChatWordListError{Kind::TooManyEntries, line_number});

    ChatWordEntry entry{std::string(words[0]), std::string(words[2]), words[1] == "f"};
    entry.word = base::ascii_lowered(entry.word);
    list.push_back(std::move(entry));
  }
  return list;
}

}  // namespace zk::net
