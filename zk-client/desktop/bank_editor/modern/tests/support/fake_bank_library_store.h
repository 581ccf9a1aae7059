// A stand-in for the bank library's file in tests: the banks are kept as a text record of the user
// folder ("test-banks-v1.conf", every text in hexadecimal), read and written by jobs of the real data
// job slot, the write through the record writer (a temporary sibling renamed over the old file).
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/bank_editor_storage/bank_library_store.h"
#include "zk/bank_library/bank_library.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/settings_file/record_storage.h"
#include "zk/testkit/hex_word.h"

namespace zk::banks_page::testing {

// Saving and loading both open the storage with this record, and its tag doubles as the first line
// of the encoded text, so changing the tag makes files written earlier fail to decode.
inline constexpr settings_file::RecordKind kTestBanksRecord{"test-banks-v1.conf", "pelmora-test-banks",
                                                            "Test banks", "record", 64u << 20};

// Bytes travel as one hexadecimal word so that a line can be split at blanks again. A null pointer
// still yields a word, and since the decoder builds a new vector for whatever word it reads, null
// comes back as a non-null pointer.
inline std::string test_bank_bytes_word(const bank_library::SharedBytes& bytes) {
  if (!bytes) return testkit::hex_word("");
  return testkit::hex_word(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

inline bank_library::SharedBytes test_bank_bytes_of_word(const std::string& word) {
  const std::string raw = testkit::text_of_hex_word(word);
  return std::make_shared<const std::vector<std::uint8_t>>(raw.begin(), raw.end());
}

// The record holds just the normalised text of a path, so both parts of the result derive from it.
// Text that fails the check is kept unchanged in both parts instead of failing the decode.
inline assets::AssetPath test_bank_path_of_word(const std::string& word) {
  const std::string path = testkit::text_of_hex_word(word);
  auto checked = assets::normalize_asset_path(path);
  return checked ? *checked : assets::AssetPath{path, path};
}

// Line order carries the ownership: the sample, sound and origin lines name no bank and belong to
// the nearest "bank" line above them. Moving them ahead of it would attach them to the previous
// bank, or drop them for the first.
inline std::string encode_test_banks(const bank_library::BankLibrary& list) {
  std::ostringstream out;
  out << kTestBanksRecord.tag << "\nversion=1\nnext " << list.next_bank_identity << "\n";
  for (const bank_library::SoundBank& bank : list.banks) {
    out << "bank " << bank.identity << ' ' << testkit::hex_word(bank.name) << ' '
        << test_bank_bytes_word(bank.catalogue) << "\n";
    for (const bank_library::BankPhrase& s : bank.phrases) {
      // The outer int matters: a std::uint8_t streams as a character, so kind 1 would come out as
      // the raw byte 1 instead of the digit "1" that the decoder extracts as a number.
      out << "sample " << int{static_cast<std::uint8_t>(s.kind)} << ' ' << testkit::hex_word(s.display_name)
          << ' ' << testkit::hex_word(s.file_name) << ' ' << testkit::hex_word(s.description) << "\n";
    }
    for (const auto& [key, sound] : bank.sources) {
      out << "sound " << int{static_cast<std::uint8_t>(key.kind)} << ' ' << testkit::hex_word(key.name)
          << ' ';
      if (const auto* file = std::get_if<bank_library::GameFile>(&sound)) {
        out << "file " << testkit::hex_word(file->path.normalised);
      } else if (const auto* audio = std::get_if<bank_library::UserAudio>(&sound)) {
        out << "wav " << test_bank_bytes_word(audio->bytes);
      } else {
        out << "none";
      }
      out << "\n";
    }
    for (const auto& [key, path] : bank.originals) {
      out << "origin " << int{static_cast<std::uint8_t>(key.kind)} << ' ' << testkit::hex_word(key.name)
          << ' ' << testkit::hex_word(path.normalised) << "\n";
    }
  }
  return out.str();
}

inline std::expected<bank_library::BankLibrary, std::string> decode_test_banks(std::string_view text) {
  bank_library::BankLibrary list;
  std::istringstream in{std::string(text)};
  std::string line;
  std::getline(in, line);
  if (line != kTestBanksRecord.tag) return std::unexpected(std::string("Not a test bank record."));
  // Steps over the version line; its content has no effect on decoding.
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string word;
    fields >> word;
    if (word == "next") {
      fields >> list.next_bank_identity;
    } else if (word == "bank") {
      bank_library::SoundBank bank;
      std::string name, catalogue;
      fields >> bank.identity >> name >> catalogue;
      bank.name = testkit::text_of_hex_word(name);
      bank.catalogue = test_bank_bytes_of_word(catalogue);
      list.banks.push_back(std::move(bank));
    } else if (!list.banks.empty()) {
      // Taken anew for each line, because a later push_back may move the banks. Detail lines that
      // come before the first bank are skipped.
      bank_library::SoundBank& bank = list.banks.back();
      int number = 0;
      std::string a, b, c;
      // The three detail kinds share their first fields; a fourth is read just where it exists.
      // For "sound 1 NAME file PATH", number is 1, a is NAME, b is "file" and c then takes PATH.
      fields >> number >> a >> b;
      const auto kind = static_cast<bank_library::SoundKind>(number);
      if (word == "sample") {
        fields >> c;
        // The kind comes first on the line but last in the phrase, after display name, file name
        // and description.
        bank.phrases.push_back(
            {testkit::text_of_hex_word(a), testkit::text_of_hex_word(b), testkit::text_of_hex_word(c), kind});
      } else if (word == "sound") {
        const bank_library::SoundKey key{kind, testkit::text_of_hex_word(a)};
        if (b == "file") {
          fields >> c;
          // Assignment through the key means that a repeated sound line replaces the earlier one.
          bank.sources[key] = bank_library::GameFile{test_bank_path_of_word(c)};
        } else if (b == "wav") {
          fields >> c;
          bank.sources[key] = bank_library::UserAudio{test_bank_bytes_of_word(c)};
        } else {
          bank.sources[key] = bank_library::Removed{};
        }
      } else if (word == "origin") {
        bank.originals[{kind, testkit::text_of_hex_word(a)}] = test_bank_path_of_word(b);
      }
    }
  }
  return list;
}

using bank_editor_storage::BankLibraryStore;
using bank_editor_storage::kUserStorageUnavailable;

// A start method refuses at once or hands a job to the slot; failures inside the job travel in its
// message, and the matching bank_library_loaded or bank_library_saved unpacks them.
class FakeBankLibraryStore final : public BankLibraryStore {
 public:
  // The messages carry this behind a pointer that the readers cast back with static_cast, which
  // has no run-time check, so a message passed to them must come from this store's jobs.
  struct Outcome {
    std::expected<bank_library::BankLibrary, std::string> result;
  };

  std::expected<void, std::string> start_bank_library_load(
      data_source::DataJobSlot& slot, const std::optional<std::string>& folder) override {
    if (!folder) return std::unexpected(std::string(kUserStorageUnavailable));
    // Counted before the slot is asked, so a start the slot refuses still counts, while a call
    // without a folder does not.
    ++loads;
    return data_source::data_inspection_job_start(
        slot, [folder = *folder](const data_source::DataJobContext&) {
          // Starts as an empty library, which stays the successful result when the read succeeds
          // but yields no content.
          auto outcome = std::make_shared<Outcome>(Outcome{bank_library::BankLibrary{}});
          auto storage = settings_file::open_record_storage(folder, kTestBanksRecord);
          if (!storage) {
            outcome->result = std::unexpected(std::string(kUserStorageUnavailable));
          } else if (auto bytes = settings_file::read_record_file(*storage); !bytes) {
            outcome->result = std::unexpected(bytes.error().message());
          } else if (*bytes) {
            outcome->result = decode_test_banks(
                std::string_view(reinterpret_cast<const char*>((*bytes)->data()), (*bytes)->size()));
          }
          return data_source::DataJobMessage{data_source::UserContentLoaded{std::move(outcome)}};
        });
  }

  std::expected<void, std::string> start_bank_library_save(data_source::DataJobSlot& slot,
                                                           const std::optional<std::string>& folder,
                                                           const bank_library::BankLibrary& banks) override {
    if (!folder) return std::unexpected(std::string(kUserStorageUnavailable));
    ++saves;
    // Folder and banks are captured by value, so the caller may change or destroy its own while
    // the job is pending.
    return data_source::data_inspection_job_start(slot, [folder = *folder,
                                                         banks](const data_source::DataJobContext& context) {
      // A successful save reports the banks it was given, without reading the file back.
      auto outcome = std::make_shared<Outcome>(Outcome{banks});
      auto storage = settings_file::open_record_storage(folder, kTestBanksRecord);
      if (!storage) {
        outcome->result = std::unexpected(std::string(kUserStorageUnavailable));
      } else if (auto written = settings_file::write_settings_atomically(*storage, encode_test_banks(banks));
                 !written) {
        outcome->result = std::unexpected(written.error().message());
      } else {
        // Reached after the write has succeeded; a failed open or write leaves the job unmarked.
        context.mark_committed();
      }
      return data_source::DataJobMessage{data_source::UserContentSaved{std::move(outcome)}};
    });
  }

  std::optional<std::expected<bank_library::BankLibrary, std::string>> bank_library_loaded(
      const data_source::UserContentLoaded& loaded) override {
    // An empty optional means the message carries no outcome; a failed load is instead an optional
    // holding the error text.
    if (!loaded.outcome) return std::nullopt;
    return static_cast<const Outcome*>(loaded.outcome.get())->result;
  }
  std::optional<std::expected<bank_library::BankLibrary, std::string>> bank_library_saved(
      const data_source::UserContentSaved& saved) override {
    if (!saved.outcome) return std::nullopt;
    return static_cast<const Outcome*>(saved.outcome.get())->result;
  }

  int loads = 0;
  int saves = 0;
};

}  // namespace zk::banks_page::testing
