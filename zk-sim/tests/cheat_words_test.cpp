// The typed cheat-word recogniser: the marker, the letters, the terminator, the resets and the hash.
#include "zk/sim/cheat_words.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace zk::sim {
namespace {

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::uint32_t hash_of(std::string_view text) {
  return cheat_word_hash(bytes_of(text));
}

// A recogniser that knows seven test words, "**w" followed by the letters "a" ... "g".
CheatWordRecogniser test_recogniser() {
  CheatWordRecogniser r;
  r.words = CheatWordHashes{hash_of("**wa"), hash_of("**wb"), hash_of("**wc"), hash_of("**wd"),
                            hash_of("**we"), hash_of("**wf"), hash_of("**wg")};
  return r;
}

// Feeds the text (a '\b' stands for the terminator) and gives the non-zero results in order.
std::vector<std::uint8_t> type(CheatWordRecogniser& r, std::string_view text) {
  std::vector<std::uint8_t> words;
  for (const char c : text) {
    const std::uint8_t word = push_cheat_byte(r, static_cast<std::uint8_t>(c));
    if (word != 0) words.push_back(word);
  }
  return words;
}

std::string_view buffered(const CheatWordRecogniser& r) {
  return {reinterpret_cast<const char*>(r.buffer.data()), r.length};
}

TEST(CheatWordHash, RotatesByThreeAndAddsEachByte) {
  EXPECT_EQ(hash_of("abc"), 7091u);  // 97, then 776 + 98 = 874, then 6,992 + 99 = 7,091
  EXPECT_EQ(hash_of(""), 0u);
  // The rotation carries the top bits round instead of dropping them.
  const std::uint8_t high[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  std::uint32_t h = 0;
  for (const std::uint8_t b : high) h = ((h << 3) | (h >> 29)) + b;
  EXPECT_EQ(cheat_word_hash(high), h);
}

TEST(CheatWordRecogniser, RecognisesEachWordOfTheTableByItsNumber) {
  CheatWordRecogniser r = test_recogniser();
  for (char letter = 'a'; letter <= 'g'; ++letter) {
    const std::string text = std::string("**w") + letter + '\b';
    EXPECT_EQ(type(r, text), std::vector<std::uint8_t>{static_cast<std::uint8_t>(letter - 'a' + 1)}) << text;
    EXPECT_EQ(r.length, 0u);
  }
  // Several words in one frame come out in order.
  EXPECT_EQ(type(r, "**wc\b**wa\b"), (std::vector<std::uint8_t>{3, 1}));
}

TEST(CheatWordRecogniser, HashesTheMarkerWithTheLetters) {
  CheatWordRecogniser r;
  r.words = CheatWordHashes{hash_of("wa"), hash_of("**wa"), 1, 1, 1, 1, 1};
  EXPECT_EQ(type(r, "**wa\b"), std::vector<std::uint8_t>{2});
}

TEST(CheatWordRecogniser, WithoutATableNothingIsRecognised) {
  CheatWordRecogniser r;
  EXPECT_TRUE(type(r, "**wa\b**abc\b").empty());
  EXPECT_EQ(r.length, 0u);
}

TEST(CheatWordRecogniser, TheFirstMatchingEntryWins) {
  CheatWordRecogniser r;
  r.words = CheatWordHashes{1, 2, hash_of("**x"), 4, hash_of("**x"), 6, 7};
  EXPECT_EQ(type(r, "**x\b"), std::vector<std::uint8_t>{3});
}

TEST(CheatWordRecogniser, TheMarkerArmsTheEntry) {
  CheatWordRecogniser r = test_recogniser();
  EXPECT_FALSE(cheat_entry_armed(r));
  static_cast<void>(push_cheat_byte(r, '*'));
  EXPECT_FALSE(cheat_entry_armed(r));
  static_cast<void>(push_cheat_byte(r, '*'));
  EXPECT_TRUE(cheat_entry_armed(r));
  EXPECT_EQ(buffered(r), "**");
  static_cast<void>(push_cheat_byte(r, 'q'));
  EXPECT_TRUE(cheat_entry_armed(r));
  static_cast<void>(push_cheat_byte(r, kCheatTerminatorByte));
  EXPECT_FALSE(cheat_entry_armed(r));
}

TEST(CheatWordRecogniser, AMarkerAfterLettersDiscardsThem) {
  CheatWordRecogniser r = test_recogniser();
  static_cast<void>(type(r, "abc*"));
  EXPECT_EQ(buffered(r), "abc*");
  EXPECT_FALSE(cheat_entry_armed(r));
  static_cast<void>(type(r, "*"));
  EXPECT_EQ(buffered(r), "**");
  EXPECT_EQ(type(r, "wb\b"), std::vector<std::uint8_t>{2});
}

TEST(CheatWordRecogniser, AThirdStarAfterTheMarkerIsAnOrdinaryByte) {
  CheatWordRecogniser r = test_recogniser();
  static_cast<void>(type(r, "***"));
  EXPECT_EQ(buffered(r), "***");
  EXPECT_TRUE(cheat_entry_armed(r));
  // "***wa" is not "**wa": the third star is part of the hash.
  EXPECT_TRUE(type(r, "wa\b").empty());
  r.words->at(6) = hash_of("***wa");
  EXPECT_EQ(type(r, "***wa\b"), std::vector<std::uint8_t>{7});
}

TEST(CheatWordRecogniser, OtherCharactersClearTheBuffer) {
  for (const char c : {'A', 'Z', '0', '9', ' ', '\n', '{'}) {
    CheatWordRecogniser r = test_recogniser();
    static_cast<void>(type(r, "**w"));
    EXPECT_EQ(push_cheat_byte(r, static_cast<std::uint8_t>(c)), 0) << int{c};
    EXPECT_EQ(r.length, 0u) << int{c};
    // The word typed after the reset needs its marker again.
    EXPECT_TRUE(type(r, "a\b").empty());
  }
}

TEST(CheatWordRecogniser, TheTerminatorOnAnEmptyBufferChangesNothing) {
  CheatWordRecogniser r = test_recogniser();
  const CheatWordRecogniser before = r;
  EXPECT_EQ(push_cheat_byte(r, kCheatTerminatorByte), 0);
  EXPECT_EQ(r, before);
}

TEST(CheatWordRecogniser, AnUnknownWordClearsTheBuffer) {
  CheatWordRecogniser r = test_recogniser();
  EXPECT_TRUE(type(r, "**nothing\b").empty());
  EXPECT_EQ(r.length, 0u);
  EXPECT_EQ(type(r, "**wd\b"), std::vector<std::uint8_t>{4});
}

TEST(CheatWordRecogniser, TheSixtyFourthByteCannotBeStored) {
  const std::string full = "**" + std::string(kCheatWordBuffer - 2, 'x');
  {
    CheatWordRecogniser r = test_recogniser();
    static_cast<void>(type(r, full));
    EXPECT_EQ(r.length, kCheatWordBuffer);
    EXPECT_EQ(push_cheat_byte(r, 'x'), 0);
    EXPECT_EQ(r.length, 0u);
  }
  {
    // An armed full buffer: a star does not restart the marker and cannot be stored.
    CheatWordRecogniser r = test_recogniser();
    static_cast<void>(type(r, full));
    EXPECT_EQ(push_cheat_byte(r, '*'), 0);
    EXPECT_EQ(r.length, 0u);
  }
  {
    // An unarmed full buffer ending in a star: the next star restarts the marker.
    CheatWordRecogniser r = test_recogniser();
    static_cast<void>(type(r, std::string(kCheatWordBuffer - 1, 'x') + "*"));
    EXPECT_EQ(r.length, kCheatWordBuffer);
    EXPECT_EQ(push_cheat_byte(r, '*'), 0);
    EXPECT_EQ(buffered(r), "**");
  }
  {
    // 63 bytes are still a word.
    CheatWordRecogniser r = test_recogniser();
    r.words->at(4) = hash_of(full);
    EXPECT_EQ(type(r, full + "\b"), std::vector<std::uint8_t>{5});
  }
}

TEST(CheatWordRecogniserDeathTest, ALengthBeyondTheBufferIsABrokenInvariant) {
  CheatWordRecogniser r;
  r.length = kCheatWordBuffer + 1;
  EXPECT_DEATH(static_cast<void>(push_cheat_byte(r, 'a')), "cheat-word buffer");
}

}  // namespace
}  // namespace zk::sim
