// The chat word list read from a game-data folder; every failure is no list.
#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/network_lobby/chat_word_file.h"
#include "zk/testkit/chat_word_writer.h"
#include "zk/testkit/game_folder.h"

namespace zk::network_lobby {
namespace {

// Adds a landscape, then indexes the folder, so a test must write its files before calling this. A
// failed index also returns no list; the EXPECT keeps that from passing as the refusal a test is
// waiting for.
std::optional<net::ChatWordList> load_from(testkit::GameFolder& folder) {
  folder.add_file("Data/Land/Fixture.lnd", "a landscape");
  auto built = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  EXPECT_TRUE(built.has_value());
  if (!built) return std::nullopt;
  return load_chat_word_list(*built);
}

TEST(ChatWordFile, TheListIsReadFromTheGameData) {
  testkit::GameFolder folder;
  // The letter case of the file on disk does not matter.
  folder.add_file("Data/FILTER.ftr",
                  testkit::chat_word_file(std::vector<std::string_view>{"bad f good"}, true));
  const auto list = load_from(folder);
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(*list, (net::ChatWordList{{"bad", "good", true}}));
}

// An empty file and an absent one are different results: a list without entries here, no list at
// all in the next test.
TEST(ChatWordFile, AnEmptyFileIsAnEmptyList) {
  testkit::GameFolder folder;
  folder.add_file(kChatWordFilePath, "");
  const auto list = load_from(folder);
  ASSERT_TRUE(list.has_value());
  EXPECT_TRUE(list->empty());
}

TEST(ChatWordFile, TheFixtureFolderWithoutTheFileGivesNoList) {
  testkit::GameFolder folder;
  folder.add_match_data(testkit::match_data_fixture());
  // Indexes the fixture directly instead of through load_from, so nothing is added to it.
  auto built = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  ASSERT_TRUE(built.has_value());
  EXPECT_FALSE(load_chat_word_list(*built).has_value());
}

TEST(ChatWordFile, AFileOfTheLimitIsReadAndOneByteMoreGivesNoList) {
  std::vector<std::uint8_t> bytes = testkit::chat_word_file(std::vector<std::string_view>{"bad p ***"});
  // Pads the file to exactly the limit with line ends, which add no entries, so the list still has
  // one.
  bytes.resize(net::kMaxChatWordFileBytes, '\n');
  {
    testkit::GameFolder folder;
    folder.add_file(kChatWordFilePath, bytes);
    const auto list = load_from(folder);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(list->size(), 1u);
  }
  // The same contents with one more line end, so only the length can cause the refusal.
  bytes.push_back('\n');
  testkit::GameFolder folder;
  folder.add_file(kChatWordFilePath, bytes);
  EXPECT_FALSE(load_from(folder).has_value());
}

TEST(ChatWordFile, ADamagedFileGivesNoList) {
  testkit::GameFolder folder;
  // The first entry has the form that loads in the first test. Adding the second loses the whole
  // list, not just that entry.
  folder.add_file(kChatWordFilePath,
                  testkit::chat_word_file(std::vector<std::string_view>{"bad f good", "bad F good"}));
  EXPECT_FALSE(load_from(folder).has_value());
}

}  // namespace
}  // namespace zk::network_lobby
