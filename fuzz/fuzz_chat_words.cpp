// Chat word lists from arbitrary bytes: the parser either refuses the input or returns entries within
// its limits, and censoring with a list never changes a text's count of characters.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/base/debug_text.h"
#include "zk/base/utf8.h"
#include "zk/net/chat.h"
#include "zk/net/chat_words.h"
#include "zk/testkit/chat_word_writer.h"

using namespace zk::net;

namespace {

// Counts decoding steps, not bytes: "\xC3\xA9t\xC3\xA9" has five bytes and gives 3. The loop ends
// only because next_utf8 moves at forward, which must hold for malformed bytes too.
std::size_t characters(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++count) (void)zk::base::next_utf8(text, at);
  return count;
}

void require_censor_keeps_length(std::string_view text, const ChatWordList& list) {
  const std::string censored = censor_chat_text(text, list);
  // The result must be valid UTF-8 even where the text given was arbitrary bytes.
  require(zk::base::is_utf8(censored));
  require(characters(censored) == characters(text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const zk::base::Bytes input(data, size);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Two replacements are longer than their words, "good" for "bad" and "ooo" for "bo", so a plain
  // substitution would change the count.
  static const ChatWordList fixed = {{"bad", "good", true}, {"a", "*", false}, {"bo", "ooo", false}};
  // Runs before parsing, so that bytes refused as a word list are still tried as chat text.
  require_censor_keeps_length(text, fixed);

  const auto list = parse_chat_word_list(input);
  if (!list) return 0;
  require(size <= kMaxChatWordFileBytes && list->size() <= kMaxChatWordEntries);
  for (const ChatWordEntry& entry : *list) {
    require(!entry.word.empty() && entry.word.size() <= kMaxChatWordBytes);
    require(!entry.replacement.empty() && entry.replacement.size() <= kMaxChatWordBytes);
  }
  require_censor_keeps_length(text, *list);
  // Arbitrary bytes seldom contain the words of their own list, so this fixed text offers variants
  // in case and digits, accented letters and a wide space for the seeds' words to meet.
  require_censor_keeps_length("Bad, b@d and BAD 8ad: \xC3\xA9t\xC3\xA9 \xE2\x80\x83 b4d", *list);
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  using zk::testkit::chat_word_file;
  std::vector<std::vector<std::uint8_t>> seeds;
  seeds.push_back({});
  // The last entry goes the other way, with one character standing in for a word of three.
  seeds.push_back(chat_word_file(std::vector<std::string_view>{"bad f good", "darn p ****", "b4d p X"}));
  seeds.push_back(chat_word_file(std::vector<std::string_view>{"  one  f  two  ", "", "three p four"}, true));
  seeds.push_back(chat_word_file(std::vector<std::string_view>{"bad F good"}));
  return seeds;
}
