// Sizes follow the library file's layout: a 22-byte header and an 8-byte checksum; per bank an
// identity, two counted fields and a phrase count (18 bytes beside the field contents); per phrase a
// kind, four counted fields and a source code (18 bytes), and a source's data with its count.
#include "zk/bank_library/bank_sizes.h"

#include <limits>

#include "zk/bank_library/bank_library.h"
#include "zk/base/ascii.h"

namespace zk::bank_library {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kFileFrame = 30;
constexpr std::uint64_t kBankFrame = 18;
constexpr std::uint64_t kPhraseFrame = 18;
constexpr std::uint64_t kSourceCount = 4;

std::uint64_t add(std::uint64_t a, std::uint64_t b) noexcept {
  return a > kMax - b ? kMax : a + b;
}
std::uint64_t sub(std::uint64_t a, std::uint64_t b) noexcept {
  return a < b ? 0 : a - b;
}

std::uint64_t bytes_of(const SharedBytes& bytes) noexcept {
  return bytes ? bytes->size() : 0;
}

// The bytes a source carries into the file with its count, or nothing for Removed.
std::uint64_t source_bytes(const SoundSource& source) noexcept {
  if (const auto* file = std::get_if<GameFile>(&source))
    return add(kSourceCount, file->path.normalised.size());
  if (const auto* audio = std::get_if<UserAudio>(&source)) return add(kSourceCount, bytes_of(audio->bytes));
  return 0;
}

std::uint64_t bank_file_size(const SoundBank& bank) {
  std::uint64_t size = add(kBankFrame + bank.name.size(), bytes_of(bank.catalogue));
  // One key reused for every phrase, so that measuring takes no memory per phrase.
  SoundKey key;
  for (const BankPhrase& phrase : bank.phrases) {
    std::uint64_t s = kPhraseFrame + phrase.file_name.size();
    s = add(s, phrase.display_name.size());
    s = add(s, phrase.description.size());
    key.kind = phrase.kind;
    key.name.assign(phrase.file_name);
    for (char& c : key.name) c = base::ascii_lower(c);
    if (const auto original = bank.originals.find(key); original != bank.originals.end())
      s = add(s, original->second.normalised.size());
    if (const auto source = bank.sources.find(key); source != bank.sources.end())
      s = add(s, source_bytes(source->second));
    size = add(size, s);
  }
  return size;
}

}  // namespace

std::uint64_t bank_library_file_size(std::span<const SoundBank> banks) noexcept {
  std::uint64_t size = kFileFrame;
  for (const SoundBank& bank : banks) size = add(size, bank_file_size(bank));
  return size;
}

std::uint64_t bank_snapshot_retained_size(std::unordered_set<const void*>& seen, std::uint64_t total,
                                          std::span<const SoundBank> banks) {
  // The file size without the shared buffers, which are then added once each.
  std::uint64_t size = bank_library_file_size(banks);
  for (const SoundBank& bank : banks) {
    size = sub(size, bytes_of(bank.catalogue));
    for (const auto& [key, source] : bank.sources) {
      if (const auto* audio = std::get_if<UserAudio>(&source)) size = sub(size, bytes_of(audio->bytes));
    }
  }
  for (const SoundBank& bank : banks) {
    if (bank.catalogue && seen.insert(bank.catalogue.get()).second) size = add(size, bank.catalogue->size());
    for (const auto& [key, source] : bank.sources) {
      if (const auto* audio = std::get_if<UserAudio>(&source);
          audio && audio->bytes && seen.insert(audio->bytes.get()).second)
        size = add(size, audio->bytes->size());
      size = add(size, key.name.size());
    }
    for (const auto& [key, path] : bank.originals) size = add(size, key.name.size());
  }
  return add(total, size);
}

}  // namespace zk::bank_library
