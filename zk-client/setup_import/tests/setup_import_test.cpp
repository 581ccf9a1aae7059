// The GAME configuration import over blocks made by the GAME writer and then changed.
#include "zk/setup_import/setup_import.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "zk/testkit/game_writer.h"

namespace zk::setup_import {
namespace {

// Builds GAME blocks with chosen paths and seed, and checks what the import returns or which
// sentence it refuses with. Each test starts from block_with, which overwrites both path fields of
// a block from the testkit writer, and some then change single bytes or the length. Refusals go
// through one helper that turns the outcome into text, so the exact wording is part of what is
// tested.
std::vector<std::uint8_t> block_with(std::string_view landscape, std::string_view session, std::uint32_t seed = 0) {
  testkit::GameBlockContent content;
  content.value_3160 = seed;
  std::vector<std::uint8_t> block = testkit::write_game_block(content);
  std::fill(block.begin() + kLandscapePathOffset, block.begin() + kLandscapePathOffset + kLandscapePathBytes, 0);
  // The zeros up to the block's end are the only terminators the paths get, because the copies
  // below add none.
  std::fill(block.begin() + kSessionPathOffset, block.end(), 0);
  // Neither copy checks a length: a landscape text longer than its field would run on into the
  // bytes after it.
  std::memcpy(block.data() + kLandscapePathOffset, landscape.data(), landscape.size());
  std::memcpy(block.data() + kSessionPathOffset, session.data(), session.size());
  return block;
}

// Success becomes the word "imported", so a single string comparison covers both outcomes.
std::string refusal(const std::vector<std::uint8_t>& bytes) {
  auto imported = import_game_configuration(bytes);
  return imported ? std::string("imported") : display_setup_import_error(imported.error());
}

TEST(SetupImport, ReadsTheSeedAndBothPathsAndKeepsTheBlock) {
  const std::vector<std::uint8_t> block = block_with("Data\\Land\\Hills.LND", "Sessions\\Night", 0xDEADBEEF);
  auto imported = import_game_configuration(block);
  ASSERT_TRUE(imported.has_value()) << display_setup_import_error(imported.error());
  EXPECT_EQ(imported->seed, 0xDEADBEEFu);
  // The normalised path keeps its letter case and only turns backslashes into slashes; the key is
  // lower case as well.
  EXPECT_EQ(imported->landscape_path.normalised, "Data/Land/Hills.LND");
  EXPECT_EQ(imported->landscape_path.key, "data/land/hills.lnd");
  EXPECT_EQ(imported->session_path.normalised, "Sessions/Night");
  EXPECT_EQ(imported->block, block);
}

TEST(SetupImport, BlockSizesAreExact) {
  std::vector<std::uint8_t> longer = block_with("a", "b");
  // Even a single zero byte past the end must be refused.
  longer.push_back(0);
  EXPECT_TRUE(refusal(longer).starts_with("Could not import setup: invalid or unsupported GAME configuration: "))
      << refusal(longer);
  EXPECT_NE(refusal(longer).find("TrailingBytes"), std::string::npos) << refusal(longer);
  std::vector<std::uint8_t> shorter = block_with("a", "b");
  shorter.pop_back();
  EXPECT_TRUE(refusal(shorter).starts_with("Could not import setup: ")) << refusal(shorter);
  EXPECT_EQ(refusal(shorter).find("TrailingBytes"), std::string::npos);
}

TEST(SetupImport, PathBoundsTerminatorsAndCharacters) {
  // 48 characters fill bytes 3182 to 3229 and leave no zero inside the field.
  std::vector<std::uint8_t> full = block_with(std::string(48, 'a'), "b");
  EXPECT_EQ(refusal(full), "The setup landscape path has no terminator within its supported bounds");
  std::vector<std::uint8_t> last = block_with(std::string(47, 'a'), "b");  // NUL at 3229
  EXPECT_EQ(last[3229], 0);
  EXPECT_EQ(refusal(last), "imported");
  std::vector<std::uint8_t> session = block_with("a", "Sessions\xE9");
  EXPECT_EQ(refusal(session), "The setup session path uses unsupported non-ASCII characters");
  std::vector<std::uint8_t> no_session_end = block_with("a", std::string(53, 'b'));
  EXPECT_EQ(refusal(no_session_end), "The setup session path has no terminator within its supported bounds");
  // An empty path has its terminator at once, so it is refused by the path check and not by the
  // bounds check.
  const std::string empty = refusal(block_with("", "b"));
  EXPECT_TRUE(empty.starts_with("Could not import setup landscape path: ")) << empty;
  // "con" is a reserved device name on Windows.
  EXPECT_TRUE(refusal(block_with("a", "con")).starts_with("Could not import setup session path: "));
}

TEST(SetupImport, TheByteBetweenThePathsNeverMatters) {
  std::vector<std::uint8_t> block = block_with("Land\\A", "S");
  auto plain = import_game_configuration(block);
  ASSERT_TRUE(plain.has_value());
  // 0xE9 is refused inside a path, as tested above, but must pass here.
  for (int value : {0x00, 0x41, 0xE9, 0xFF}) {
    block[3230] = static_cast<std::uint8_t>(value);
    auto changed = import_game_configuration(block);
    ASSERT_TRUE(changed.has_value()) << value;
    EXPECT_EQ(changed->landscape_path, plain->landscape_path);
    EXPECT_EQ(changed->session_path, plain->session_path);
    EXPECT_EQ(changed->seed, plain->seed);
  }
}

}  // namespace
}  // namespace zk::setup_import
