// The library's file size and the memory a set of libraries retains.
#include "zk/bank_library/bank_sizes.h"

#include <gtest/gtest.h>

#include <vector>

#include "zk/assets/asset_error.h"
#include "zk/bank_library/bank_library.h"

namespace zk::bank_library {
namespace {

// Checks byte counts worked out by hand against the two size functions. One gives the size of the
// library file, where a shared WAV is written again for each bank. The other gives the memory held
// by a snapshot: it takes a set of buffers already counted and a running total, and returns the
// new total. The same set must be passed from one snapshot to the next, or shared buffers would be
// counted again.
assets::AssetPath size_asset(std::string_view path) {
  return assets::normalize_asset_path(path).value();
}

SoundBank size_bank(std::uint64_t identity, std::string name) {
  SoundBank bank;
  bank.identity = identity;
  bank.name = std::move(name);
  // An empty buffer rather than a null pointer, and a new one for each call, so two banks made
  // here share no catalogue.
  bank.catalogue = std::make_shared<const std::vector<std::uint8_t>>();
  return bank;
}

TEST(BankFileSize, EmptyListAndOneEmptyPhrase) {
  EXPECT_EQ(bank_library_file_size({}), 30u);
  SoundBank bank = size_bank(1, "");
  bank.phrases.push_back(BankPhrase{});
  const std::vector<SoundBank> banks{bank};
  // 30 for the empty file, 18 for a bank without texts and 18 for a phrase without texts.
  EXPECT_EQ(bank_library_file_size(banks), 66u);
}

TEST(BankFileSize, CountsTextsPathsAndSoundData) {
  SoundBank bank = size_bank(1, "Mine");                                              // 18 + 4
  bank.catalogue = std::make_shared<const std::vector<std::uint8_t>>(2, 0);           // + 2
  bank.phrases.push_back(BankPhrase{"Hi", "Hello.WAV", "greet", SoundKind::Speech});  // 18 + 9 + 2 + 5
  bank.phrases.push_back(BankPhrase{"", "Bye.wav", "", SoundKind::Speech});           // 18 + 7
  bank.originals[{SoundKind::Speech, "hello.wav"}] = size_asset("Speech/Hello.wav");  // + 16
  bank.sources[{SoundKind::Speech, "hello.wav"}] = GameFile{size_asset("abc")};       // + 4 + 3
  bank.sources[{SoundKind::Speech, "bye.wav"}] = Removed{};                           // + 0
  const std::vector<SoundBank> banks{bank};
  // In order: the bank with its name and catalogue, the first phrase, its original path, its game
  // file path with 4 bytes in front, and the second phrase. The sum is 136. The map keys add
  // nothing to the file.
  EXPECT_EQ(bank_library_file_size(banks), 30u + 24 + 34 + 16 + 7 + 25);
}

TEST(BankRetainedSize, SharedWavCountsTwiceInTheFileAndOnceInMemory) {
  const SharedBytes wav = std::make_shared<const std::vector<std::uint8_t>>(1000, 7);
  SoundBank a = size_bank(1, "A");
  a.phrases.push_back(BankPhrase{"", "x.wav", "", SoundKind::Speech});
  a.sources[{SoundKind::Speech, "x.wav"}] = UserAudio{wav};
  SoundBank b = a;
  b.identity = 2;
  b.name = "B";
  // The copy shares its pointers with the first bank. A separate catalogue leaves the WAV as the
  // only shared buffer.
  b.catalogue = std::make_shared<const std::vector<std::uint8_t>>();
  const std::vector<SoundBank> banks{a, b};

  // 1046 bytes a bank, so the file takes 30 + 2 * 1046 = 2122 while the first snapshot retains
  // only 1132.
  const std::uint64_t per_bank = 18 + 1 + 18 + 5 + 4 + 1000;
  EXPECT_EQ(bank_library_file_size(banks), 30 + 2 * per_bank);

  std::unordered_set<const void*> seen;
  const std::uint64_t first = bank_snapshot_retained_size(seen, 0, banks);
  // The WAV once, plus each bank's sound key name ("x.wav").
  EXPECT_EQ(first, 30 + 2 * (per_bank - 1000) + 1000 + 2 * 5);
  // A second snapshot sharing the same buffers adds nothing for them.
  const std::uint64_t second = bank_snapshot_retained_size(seen, first, banks);
  // 132 bytes: the fixed parts, names and keys are counted for every snapshot, and only the
  // buffers are skipped.
  EXPECT_EQ(second - first, 30 + 2 * (per_bank - 1000) + 2 * 5);
  // Equal bytes in another buffer count again.
  SoundBank c = a;
  c.sources[{SoundKind::Speech, "x.wav"}] =
      UserAudio{std::make_shared<const std::vector<std::uint8_t>>(1000, 7)};
  const std::vector<SoundBank> copy{c};
  EXPECT_EQ(bank_snapshot_retained_size(seen, 0, copy), 30 + (per_bank - 1000) + 1000 + 5);
  // Even an empty list adds its 30 bytes to the running total of 5.
  EXPECT_EQ(bank_snapshot_retained_size(seen, 5, {}), 35u);
}

TEST(BankRetainedSize, SaturatesInsteadOfWrapping) {
  std::unordered_set<const void*> seen;
  // Adding 30 to this total would wrap around to 26, and a huge library would then look tiny.
  EXPECT_EQ(bank_snapshot_retained_size(seen, UINT64_MAX - 3, {}), UINT64_MAX);
}

}  // namespace
}  // namespace zk::bank_library
