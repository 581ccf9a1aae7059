// Cost of censoring one received chat line: a 240-byte line of words against a full word list of
// 1,024 entries (every fourth a whole-word entry), with a few of the entries found in the line, as a
// machine does for every line it receives while the user asks for censoring. Goal: at most 150 µs.
#include <benchmark/benchmark.h>

#include <string>

#include "zk/net/chat.h"
#include "zk/net/chat_words.h"

namespace bench_chat_censor {
namespace {

using namespace zk::net;

// A deterministic word of 3 to 8 letters.
std::string word_of(std::uint32_t n) {
  std::uint32_t state = n * 2654435761u + 12345u;
  std::string word;
  const std::size_t length = 3 + n % 6;
  for (std::size_t i = 0; i < length; ++i) {
    state = state * 1664525u + 1013904223u;
    word += static_cast<char>('a' + (state >> 24) % 26);
  }
  return word;
}

ChatWordList full_list() {
  ChatWordList list;
  for (std::uint32_t n = 0; n < kMaxChatWordEntries; ++n)
    list.push_back(ChatWordEntry{word_of(n), "####", n % 4 == 0});
  return list;
}

// Words of the list mixed with others, in capitals and with look-alike digits now and then.
std::string full_line(const ChatWordList& list) {
  std::string line;
  for (std::uint32_t n = 0; line.size() < kMaxChatTextBytes; ++n) {
    std::string word = n % 5 == 0 ? list[(n * 97) % list.size()].word : word_of(5000 + n);
    if (n % 3 == 0) word[0] = static_cast<char>(word[0] - 'a' + 'A');
    if (n % 7 == 0 && word.find('o') != std::string::npos) word[word.find('o')] = '0';
    line += word;
    line += ' ';
  }
  line.resize(kMaxChatTextBytes);
  return line;
}

void BM_CensorFullLine(benchmark::State& state) {
  const ChatWordList list = full_list();
  const std::string line = full_line(list);
  for (auto _ : state) {
    std::string censored = censor_chat_text(line, list);
    benchmark::DoNotOptimize(censored);
  }
}
BENCHMARK(BM_CensorFullLine)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_chat_censor
