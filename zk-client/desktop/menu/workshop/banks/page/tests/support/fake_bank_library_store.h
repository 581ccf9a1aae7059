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

#include "zk/bank_editor/bank_library.h"
#include "zk/banks_page/bank_library_store.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/settings_file/record_storage.h"
#include "zk/testkit/hex_word.h"

namespace zk::banks_page::testing {

// The second text is the tag that opens the record. Encoding writes it as the first line and
// decoding accepts nothing else there.
inline constexpr settings_file::RecordKind kTestBanksRecord{"test-banks-v1.conf", "pelmora-test-banks",
                                                            "Test banks", "record", 64u << 20};

// Writes one item a line, led by a word that names its kind. Sample, sound and origin lines belong
// to the bank line above them, so their order carries meaning.
inline std::string encode_test_banks(const bank_editor::BankList& list) {
  std::ostringstream out;
  out << kTestBanksRecord.tag << "\nversion=1\nnext " << list.next_id << "\n";
  for (const bank_editor::UserBank& bank : list.banks) {
    // Texts become hexadecimal words because decoding splits at blanks, and a name may hold blanks
    // itself. A null retained_names is written like an empty one, and decoding makes a non-null
    // pointer of both.
    out << "bank " << bank.id << ' ' << testkit::hex_word(bank.name) << ' '
        << testkit::hex_word(bank.retained_names ? *bank.retained_names : std::string()) << "\n";
    for (const bank_editor::BankSample& s : bank.samples) {
      // The kind is a byte, which a stream would write as a character; as an int it comes out in
      // digits.
      out << "sample " << int{s.kind} << ' ' << testkit::hex_word(s.display_name) << ' '
          << testkit::hex_word(s.sound_name) << ' ' << testkit::hex_word(s.description) << "\n";
    }
    for (const auto& [key, sound] : bank.sounds) {
      out << "sound " << int{key.kind} << ' ' << testkit::hex_word(key.name) << ' ';
      // The word after the key tells decoding which alternative follows: "ref" with two texts,
      // "wav" with the bytes, or "none" with nothing.
      if (const auto* ref = std::get_if<bank_editor::OriginalSoundRef>(&sound)) {
        out << "ref " << testkit::hex_word(ref->first) << ' ' << testkit::hex_word(ref->second);
      } else if (const auto* bytes = std::get_if<bank_editor::SharedBytes>(&sound)) {
        out << "wav "
            << testkit::hex_word(
                   std::string_view(reinterpret_cast<const char*>((*bytes)->data()), (*bytes)->size()));
      } else {
        out << "none";
      }
      out << "\n";
    }
    // The originals have lines of their own, since a sound replaced by a WAV no longer names the
    // game file it can be restored to.
    for (const auto& [key, ref] : bank.original_refs) {
      out << "origin " << int{key.kind} << ' ' << testkit::hex_word(key.name) << ' '
          << testkit::hex_word(ref.first) << ' ' << testkit::hex_word(ref.second) << "\n";
    }
  }
  return out.str();
}

// Reads the lines back by their leading word and skips words it does not know. A wrong first line
// is the one thing it refuses.
inline std::expected<bank_editor::BankList, std::string> decode_test_banks(std::string_view text) {
  bank_editor::BankList list;
  std::istringstream in{std::string(text)};
  std::string line;
  std::getline(in, line);
  if (line != kTestBanksRecord.tag) return std::unexpected(std::string("Not a test bank record."));
  // Steps over the version line, so that the loop starts at "next".
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string word;
    fields >> word;
    if (word == "next") {
      fields >> list.next_id;
    } else if (word == "bank") {
      bank_editor::UserBank bank;
      std::string name, retained;
      fields >> bank.id >> name >> retained;
      bank.name = testkit::text_of_hex_word(name);
      bank.retained_names = std::make_shared<const std::string>(testkit::text_of_hex_word(retained));
      // The bank joins the list as soon as its own line is read, because the lines that follow
      // fill the last bank of the list.
      list.banks.push_back(std::move(bank));
    } else if (!list.banks.empty()) {
      // Reached only when a bank line has been read, so back() has an element. Earlier sample,
      // sound or origin lines are passed over.
      bank_editor::UserBank& bank = list.banks.back();
      int kind = 0;
      std::string a, b, c;
      // These three fields are common to the lines below a bank. The second word differs: a sample
      // has its sound name there, an origin its path, and a sound the plain word "ref", "wav" or
      // "none", which is not hexadecimal.
      fields >> kind >> a >> b;
      if (word == "sample") {
        fields >> c;
        // The kind comes first in the line but last in the sample; the three texts keep their
        // order.
        bank.samples.push_back({testkit::text_of_hex_word(a), testkit::text_of_hex_word(b),
                                testkit::text_of_hex_word(c), static_cast<std::uint8_t>(kind)});
      } else if (word == "sound") {
        const bank_editor::BankSoundKey key{static_cast<std::uint8_t>(kind), testkit::text_of_hex_word(a)};
        if (b == "ref") {
          std::string first, second;
          fields >> first >> second;
          bank.sounds[key] = bank_editor::OriginalSoundRef{testkit::text_of_hex_word(first),
                                                           testkit::text_of_hex_word(second)};
        } else if (b == "wav") {
          std::string bytes;
          fields >> bytes;
          const std::string raw = testkit::text_of_hex_word(bytes);
          // The decoded text serves as a byte container with a known length, so zero bytes in a
          // WAV survive.
          bank.sounds[key] = std::make_shared<const std::vector<std::uint8_t>>(raw.begin(), raw.end());
        } else {
          bank.sounds[key] = std::monostate{};
        }
      } else if (word == "origin") {
        fields >> c;
        bank.original_refs[{static_cast<std::uint8_t>(kind), testkit::text_of_hex_word(a)}] = {
            testkit::text_of_hex_word(b), testkit::text_of_hex_word(c)};
      }
    }
  }
  return list;
}

// The jobs hand their result over as a shared Outcome inside the slot's message, and the two
// reading methods below turn it back into a list or an error. Loading and saving use the same
// Outcome type.
class FakeBankLibraryStore final : public BankLibraryStore {
 public:
  struct Outcome {
    std::expected<bank_editor::BankList, std::string> result;
  };

  std::expected<void, std::string> start_bank_library_load(
      data_source::DataJobSlot& slot, const std::optional<std::string>& folder) override {
    // Without a folder the refusal comes at once: no job starts and the counter stays as it is.
    if (!folder) return std::unexpected(std::string(kUserStorageUnavailable));
    // Counted before the slot is asked, so a start that the slot turns down counts too.
    ++loads;
    return data_source::data_inspection_job_start(
        slot, [folder = *folder](const data_source::DataJobContext&) {
          // The empty list is the starting answer and remains so when the read succeeds without
          // any bytes, so a folder with no record loads as a library without banks.
          auto outcome = std::make_shared<Outcome>(Outcome{bank_editor::BankList{}});
          auto storage = settings_file::open_record_storage(folder, kTestBanksRecord);
          if (!storage) {
            // A folder that cannot be opened gives the page's general message, while a failed read
            // passes on its own error text.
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
                                                           const bank_editor::BankList& banks) override {
    if (!folder) return std::unexpected(std::string(kUserStorageUnavailable));
    ++saves;
    // The job owns copies of the folder and the banks, so edits made while it runs do not reach
    // the file.
    return data_source::data_inspection_job_start(slot, [folder = *folder,
                                                         banks](const data_source::DataJobContext& context) {
      // Filled with the banks being written, so that a successful save reports exactly that list.
      // A failure below replaces it with an error.
      auto outcome = std::make_shared<Outcome>(Outcome{banks});
      auto storage = settings_file::open_record_storage(folder, kTestBanksRecord);
      if (!storage) {
        outcome->result = std::unexpected(std::string(kUserStorageUnavailable));
      } else if (auto written = settings_file::write_settings_atomically(*storage, encode_test_banks(banks));
                 !written) {
        outcome->result = std::unexpected(written.error().message());
      } else {
        // Marked only once the write has succeeded; the failing branches leave the job
        // uncommitted.
        context.mark_committed();
      }
      return data_source::DataJobMessage{data_source::UserContentSaved{std::move(outcome)}};
    });
  }

  std::optional<std::expected<bank_editor::BankList, std::string>> bank_library_loaded(
      const data_source::UserContentLoaded& loaded) override {
    // No outcome gives nullopt, which differs from an outcome that holds an error.
    if (!loaded.outcome) return std::nullopt;
    // The message does not carry the type, so the cast holds only for messages made by this
    // store's jobs.
    return static_cast<const Outcome*>(loaded.outcome.get())->result;
  }
  std::optional<std::expected<bank_editor::BankList, std::string>> bank_library_saved(
      const data_source::UserContentSaved& saved) override {
    if (!saved.outcome) return std::nullopt;
    return static_cast<const Outcome*>(saved.outcome.get())->result;
  }

  // Count the jobs asked for with a folder, so that a test can tell whether a load or save was
  // requested again.
  int loads = 0;
  int saves = 0;
};

}  // namespace zk::banks_page::testing
