// Reading the speech cue catalogue.
#include "zk/bank_library/speech_cue_catalogue.h"

#include <fmt/format.h>

#include <new>

namespace zk::bank_library {
namespace {

using Error = SpeechCueCatalogueError;

// The limit stays 0 for kinds whose message does not print it.
[[nodiscard]] std::unexpected<Error> scc_fail(Error::Kind kind, std::uint64_t count,
                                              std::uint64_t limit = 0) {
  Error error;
  error.kind = kind;
  error.count = count;
  error.limit = limit;
  return std::unexpected(error);
}

}  // namespace

// What count means depends on the kind: bytes for a large file or failed allocation, a number of
// cues, or the index of the bad cue.
std::string SpeechCueCatalogueError::message() const {
  switch (kind) {
    case Kind::FileTooLarge:
      return fmt::format("Speech cue catalogue has {} bytes; limit is {}", count, limit);
    case Kind::TooManyCues:
      return fmt::format("Speech cue catalogue has {} cues; limit is {}", count, limit);
    case Kind::Unreadable:
      return fmt::format("Could not read speech cue catalogue: {}", metadata.message());
    case Kind::InvalidWavReference:
      return fmt::format("Speech cue {} has an invalid WAV reference: {}", count, asset.message());
    case Kind::AllocationFailed:
      return fmt::format("Could not allocate {} bytes for speech cue metadata", count);
  }
  return {};
}

// Checks the byte size, parses, checks the cue count, then copies each entry with its WAV
// reference normalised. The result is all or nothing: one bad reference rejects the whole
// catalogue.
std::expected<SpeechCueCatalogue, SpeechCueCatalogueError> read_speech_cue_catalogue(
    std::span<const std::uint8_t> bytes) {
  // Comes before parsing, so an oversized input costs no parsing work.
  if (bytes.size() > kCatalogueByteLimit)
    return scc_fail(Error::Kind::FileTooLarge, bytes.size(), kCatalogueByteLimit);
  const auto parsed = formats::parse_bank_names(base::Bytes(bytes.data(), bytes.size()));
  if (!parsed) {
    Error error;
    error.kind = Error::Kind::Unreadable;
    error.metadata = parsed.error();
    return std::unexpected(error);
  }
  // Bounds the reserve below, which is sized by this count.
  if (parsed->entries.size() > kCatalogueCueLimit)
    return scc_fail(Error::Kind::TooManyCues, parsed->entries.size(), kCatalogueCueLimit);
  SpeechCueCatalogue catalogue;
  try {
    catalogue.entries.reserve(parsed->entries.size());
    for (std::size_t i = 0; i < parsed->entries.size(); ++i) {
      const formats::CueMetadataEntry& entry = parsed->entries[i];
      auto wav = assets::normalize_asset_path(entry.wav_filename);
      if (!wav) {
        Error error;
        error.kind = Error::Kind::InvalidWavReference;
        // Counted from zero, so a bad second entry is reported as cue 1.
        error.count = i;
        error.asset = wav.error();
        return std::unexpected(error);
      }
      catalogue.entries.push_back(
          SpeechCueEntry{std::string(entry.name), *std::move(wav), std::string(entry.description)});
    }
    // The raw bytes are kept beside the entries, so the catalogue does not depend on the caller's
    // buffer for them.
    catalogue.source.assign(bytes.begin(), bytes.end());
  } catch (const std::bad_alloc&) {
    // An estimate from the entry structs and the raw bytes; the characters held by the entries'
    // strings are not included.
    return scc_fail(Error::Kind::AllocationFailed,
                    parsed->entries.size() * sizeof(SpeechCueEntry) + bytes.size());
  }
  return catalogue;
}

}  // namespace zk::bank_library
