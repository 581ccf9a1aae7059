// Sizes follow the library file's layout: a 22-byte header and an 8-byte checksum; per bank an id,
// two length-prefixed texts and a sample count; per sample a kind, four length-prefixed texts, a
// sound state byte and the state's data with its length.
#include "zk/workshop_banks/bank_checks.h"

#include <fmt/format.h>

#include <limits>
#include <set>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"

namespace zk::workshop_banks {

namespace {

using bank_editor::BankSoundState;
using bank_editor::OriginalSoundRef;
using bank_editor::SharedBytes;
using bank_editor::UserBank;

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
// The 22-byte header and the 8-byte checksum, counted once a file.
constexpr std::uint64_t kFileFrame = 30;
constexpr std::uint64_t kBankFrame = 18;
// Covers the length fields of all four texts, so a missing original path costs nothing more and a
// present one adds just its characters.
constexpr std::uint64_t kSampleFrame = 18;
constexpr std::uint64_t kStateLength = 4;

std::uint64_t add(std::uint64_t a, std::uint64_t b) {
  // Stops at the largest value instead of wrapping, since a wrapped sum would look like a small
  // size. Comparing with kMax - b keeps the check itself from overflowing.
  return a > kMax - b ? kMax : a + b;
}
std::uint64_t sub(std::uint64_t a, std::uint64_t b) {
  return a < b ? 0 : a - b;
}

// The bytes a sound state carries into the file, or nothing for "none".
std::optional<std::uint64_t> state_data_bytes(const BankSoundState& state) {
  // Only the path goes into the file; the second text of the reference is not counted.
  if (const auto* ref = std::get_if<OriginalSoundRef>(&state)) return ref->first.size();
  // A null buffer counts as 0 bytes, not as nothing, so its length field is still added.
  if (const auto* bytes = std::get_if<SharedBytes>(&state)) return *bytes ? (*bytes)->size() : 0;
  return std::nullopt;
}

// Goes by the samples, not by the maps: a sound that no sample refers to is left out, and one
// shared by two samples is counted for both.
std::uint64_t bank_file_size(const UserBank& bank) {
  std::uint64_t size = kBankFrame + bank.name.size();
  if (bank.retained_names) size = add(size, bank.retained_names->size());
  // One key reused for every sample, so that measuring takes no memory per sample.
  bank_editor::BankSoundKey key;
  for (const bank_editor::BankSample& sample : bank.samples) {
    std::uint64_t s = kSampleFrame + sample.sound_name.size();
    s = add(s, sample.display_name.size());
    s = add(s, sample.description.size());
    key.kind = sample.kind;
    key.name.assign(sample.sound_name);
    // The maps are searched with lower-case names, so a sample "Hello.WAV" finds the key
    // "hello.wav". Its own text was measured before this.
    for (char& c : key.name) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (const auto ref = bank.original_refs.find(key); ref != bank.original_refs.end()) {
      s = add(s, ref->second.first.size());
    }
    if (const auto sound = bank.sounds.find(key); sound != bank.sounds.end()) {
      // A reference to "abc" adds 4 + 3 bytes. For "none" even the length field is absent, so it
      // adds nothing.
      if (const auto data = state_data_bytes(sound->second)) s = add(s, add(kStateLength, *data));
    }
    size = add(size, s);
  }
  return size;
}

bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Upper and lower case lie 32 apart in ASCII, so 'A' (65) becomes 97. Bytes outside A to Z
    // have to match exactly.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool ends_with_wav(std::string_view name) {
  // The length is tested first, because size() - 4 would wrap for a shorter name.
  return name.size() >= 4 && ascii_equal_ignoring_case(name.substr(name.size() - 4), ".wav");
}

std::expected<std::string, std::string> checked_path(std::string_view path) {
  auto checked = assets::normalize_asset_path(path);
  if (!checked) return std::unexpected(checked.error().message());
  return std::move(checked->normalised);
}

}  // namespace

std::uint64_t bank_library_file_size(std::span<const UserBank> banks) {
  std::uint64_t size = 0;
  for (const UserBank& bank : banks) size = add(size, bank_file_size(bank));
  return add(size, kFileFrame);
}

// Returns the running total plus what these banks hold in memory. Pass the same set and the last
// result for the next snapshot, and a buffer shared by both is counted once: a 1000-byte WAV in
// two banks is 2000 bytes in the file but 1000 here.
std::uint64_t bank_snapshot_retained_size(std::unordered_set<const void*>& counted, std::uint64_t total,
                                          std::span<const UserBank> banks) {
  if (banks.empty()) return add(total, kFileFrame);
  // The file size without the shared buffers, which are then added once each.
  std::uint64_t size = bank_library_file_size(banks);
  for (const UserBank& bank : banks) {
    if (bank.retained_names) size = sub(size, bank.retained_names->size());
    for (const auto& [key, state] : bank.sounds) {
      if (const auto* bytes = std::get_if<SharedBytes>(&state); bytes && *bytes) {
        size = sub(size, (*bytes)->size());
      }
    }
  }
  for (const UserBank& bank : banks) {
    // The insert succeeds just the first time an address is seen. Buffers are told apart by
    // address, not by content, so the set is meaningful only while the counted buffers are alive.
    if (bank.retained_names && counted.insert(bank.retained_names.get()).second) {
      size = add(size, bank.retained_names->size());
    }
    for (const auto& [key, state] : bank.sounds) {
      if (const auto* bytes = std::get_if<SharedBytes>(&state);
          bytes && *bytes && counted.insert(bytes->get()).second) {
        size = add(size, (*bytes)->size());
      }
      // Key names are held in memory but have no place in the file, so the file size did not
      // include them.
      size = add(size, key.name.size());
    }
    for (const auto& [key, ref] : bank.original_refs) size = add(size, key.name.size());
  }
  return add(total, size);
}

// Checks the general naming rule first, then the reserved name, then the other banks; the first
// failure decides the message. The id is looked at only when existing_bank is set.
std::expected<void, std::string> validate_bank_entry(std::span<const UserBank> banks, std::string_view name,
                                                     bool existing_bank, std::uint64_t id) {
  if (auto valid = bank_editor::validate_bank_name(name); !valid) return valid;
  if (ascii_equal_ignoring_case(name, "default")) {
    return std::unexpected(std::string(kDefaultBankNameReserved));
  }
  for (const UserBank& bank : banks) {
    // A bank may keep its own name or change its case: "MY VOICES" is accepted for the bank "My
    // voices" itself but refused for another one.
    if (existing_bank && bank.id == id) continue;
    if (ascii_equal_ignoring_case(bank.name, name)) return std::unexpected(std::string(kBankNameTaken));
  }
  return {};
}

// Always gives the path directly in the speech folder, and a bank_path as well when a bank is
// named.
std::expected<BankSoundPaths, std::string> resolve_bank_sound_path(const SpeechCue& cue,
                                                                   std::string_view bank) {
  const std::string_view file = cue.wav_file;
  if (file.empty() || file.find('/') != std::string_view::npos || !ends_with_wav(file)) {
    return std::unexpected(std::string(kSingleWavCue));
  }
  BankSoundPaths paths;
  if (!bank.empty()) {
    auto folder = checked_path(bank);
    if (!folder) return std::unexpected(std::move(folder.error()));
    // Checked after normalising, so that the test sees the form that goes into the path.
    // "English/Extra" is refused here.
    if (folder->find('/') != std::string::npos) return std::unexpected(std::string(kOneBankFolder));
    // The joined path is checked as a whole, because the cue's file name has not been through
    // checked_path yet.
    auto in_bank = checked_path(fmt::format("{}/{}/{}", kSpeechFolder, *folder, file));
    if (!in_bank) return std::unexpected(std::move(in_bank.error()));
    paths.bank_path = std::move(*in_bank);
  }
  auto direct = checked_path(fmt::format("{}/{}", kSpeechFolder, file));
  if (!direct) return std::unexpected(std::move(direct.error()));
  paths.speech_path = std::move(*direct);
  return paths;
}

std::vector<std::string> list_original_speech_banks(std::span<const std::string> paths) {
  // The set drops repeats and sorts the names, which puts the empty name first.
  std::set<std::string> names;
  for (const std::string& path : paths) {
    std::vector<std::string_view> parts;
    std::string_view rest = path;
    while (true) {
      const std::size_t slash = rest.find('/');
      // Without a further slash substr takes all that is left, so the file name becomes the last
      // part before the loop ends.
      parts.push_back(rest.substr(0, slash));
      if (slash == std::string_view::npos) break;
      rest.remove_prefix(slash + 1);
    }
    if (parts.size() < 4 || !ascii_equal_ignoring_case(parts[0], "data") ||
        !ascii_equal_ignoring_case(parts[1], "wav") || !ascii_equal_ignoring_case(parts[2], "speech") ||
        !ends_with_wav(path)) {
      continue;
    }
    // Four parts mean a file directly in the speech folder, which stands for the default bank with
    // the empty name. Five parts name a bank folder, and deeper paths are ignored.
    if (parts.size() == 4) {
      names.insert(std::string());
    } else if (parts.size() == 5 && bank_editor::validate_bank_name(parts[3])) {
      names.insert(std::string(parts[3]));
    }
  }
  return {names.begin(), names.end()};
}

}  // namespace zk::workshop_banks
