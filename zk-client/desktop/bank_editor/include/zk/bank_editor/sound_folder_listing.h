// The listing of the user's sound folder that the sound bank editor's files page keeps, and the step
// that picks the WAV files out of it: the page collects the names by calling `next_wav_file_name`
// until it yields nothing.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace zk::bank_editor {

// One entry of the listing: its file name and whether it is a subfolder.
struct SoundFolderEntry {
  std::string file_name;
  bool folder = false;
};

// The sound folder's entries in key order.
using SoundFolderListing = std::map<std::string, SoundFolderEntry>;

// A walk over a listing, which must outlive it.
struct SoundFolderCursor {
  explicit SoundFolderCursor(const SoundFolderListing& listing) : at(listing.begin()), end(listing.end()) {}
  SoundFolderListing::const_iterator at;
  SoundFolderListing::const_iterator end;
};

// Advances past the entries it examines and gives a copy of the next WAV file's name, as stored: an
// entry that is not a folder, whose name is not empty and ends in ".wav" in any letter case. None
// once the listing is exhausted, and again on every later call.
[[nodiscard]] std::optional<std::string> next_wav_file_name(SoundFolderCursor& cursor);

}  // namespace zk::bank_editor
