/*
 * Walks small listings built in memory with a cursor until it yields nothing, and compares the
 * names that come out. The cases cover the extension check, the order, the skipped entries and the
 * calls after the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zk/bank_editor/sound_folder_listing.h"

namespace zk::bank_editor {
namespace {

std::vector<std::string> wav_names(const SoundFolderListing& listing) {
  // The cursor holds the position of the walk, so the same one goes into each call.
  SoundFolderCursor cursor(listing);
  std::vector<std::string> names;
  while (auto name = next_wav_file_name(cursor)) names.push_back(*name);
  return names;
}

SoundFolderListing listing_of(std::initializer_list<SoundFolderEntry> entries) {
  SoundFolderListing listing;
  // Entries are keyed by file name, so the walk follows key order, not the order written: ".wav"
  // is given sixth in the first test and comes out first.
  for (const SoundFolderEntry& entry : entries) listing.emplace(entry.file_name, entry);
  return listing;
}

TEST(SoundFolderListingTest, OnlyWavFilesAreNamedInListingOrderWithTheirCase) {
  const SoundFolderListing listing =
      listing_of({{"Hello.WAV"}, {"b.wav"}, {"wav"}, {"a.wave"}, {"x.wav.bak"}, {".wav"}, {"c.Wav"}});
  EXPECT_EQ(wav_names(listing), (std::vector<std::string>{".wav", "Hello.WAV", "b.wav", "c.Wav"}));
}

TEST(SoundFolderListingTest, FoldersAndEmptyNamesAreSkipped) {
  SoundFolderListing listing = listing_of({{"Drums.wav", true}, {"kick.wav"}});
  // listing_of would key this entry by its empty name; adding it directly gives it a key of its
  // own.
  listing.emplace("~empty", SoundFolderEntry{"", false});
  EXPECT_EQ(wav_names(listing), std::vector<std::string>{"kick.wav"});
}

TEST(SoundFolderListingTest, AnExhaustedWalkKeepsYieldingNothing) {
  const SoundFolderListing listing = listing_of({{"a.wav"}});
  SoundFolderCursor cursor(listing);
  EXPECT_EQ(next_wav_file_name(cursor), "a.wav");
  EXPECT_EQ(next_wav_file_name(cursor), std::nullopt);
  EXPECT_EQ(next_wav_file_name(cursor), std::nullopt);
  const SoundFolderListing empty;
  SoundFolderCursor none(empty);
  EXPECT_EQ(next_wav_file_name(none), std::nullopt);
}

}  // namespace
}  // namespace zk::bank_editor
