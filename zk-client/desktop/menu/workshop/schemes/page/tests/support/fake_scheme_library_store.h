// A stand-in for the saved scheme library's file in tests: the schemes are kept as a text record of
// the user folder ("test-schemes-v1.conf", names and payloads in hexadecimal), read and written by
// jobs of the real data job slot, the write through the record writer (a temporary sibling renamed
// over the old file).
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/scheme_page/scheme_library_store.h"
#include "zk/settings_file/record_storage.h"
#include "zk/testkit/hex_word.h"

namespace zk::scheme_page::testing {

inline constexpr settings_file::RecordKind kTestSchemesRecord{"test-schemes-v1.conf", "pelmora-test-schemes",
                                                              "Test schemes", "record", 16u << 20};

inline std::string encode_test_schemes(const SchemeLibrary& library) {
  std::ostringstream out;
  out << kTestSchemesRecord.tag << "\nversion=1\n";
  for (const scheme_library::SchemeRecord& record : library) {
    out << "scheme " << int{static_cast<std::uint8_t>(record.kind())} << ' ' << testkit::hex_word(record.name)
        << ' '
        << testkit::hex_word(
               std::string_view(reinterpret_cast<const char*>(record.payload.data()), record.payload.size()))
        << "\n";
  }
  return out.str();
}

inline std::expected<SchemeLibrary, std::string> decode_test_schemes(std::string_view text) {
  SchemeLibrary library;
  std::istringstream in{std::string(text)};
  std::string line;
  std::getline(in, line);
  if (line != kTestSchemesRecord.tag) return std::unexpected(std::string("Not a test scheme record."));
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string word, name, payload;
    int kind = 0;
    fields >> word >> kind >> name >> payload;
    if (word != "scheme") continue;
    const std::string bytes = testkit::text_of_hex_word(payload);
    library.push_back(
        {testkit::text_of_hex_word(name), std::vector<std::uint8_t>(bytes.begin(), bytes.end()), kind == 1});
  }
  return library;
}

class FakeSchemeLibraryStore final : public SchemeLibraryStore {
 public:
  struct Outcome {
    std::expected<SchemeLibrary, std::string> result;
  };

  std::expected<void, std::string> start_scheme_library_load(
      data_source::DataJobSlot& slot, const std::optional<std::string>& folder) override {
    if (!folder) return std::unexpected(std::string(kSchemeStorageUnavailable));
    ++loads;
    return data_source::data_inspection_job_start(
        slot, [folder = *folder](const data_source::DataJobContext&) {
          auto outcome = std::make_shared<Outcome>(Outcome{SchemeLibrary{}});
          auto storage = settings_file::open_record_storage(folder, kTestSchemesRecord);
          if (!storage) {
            outcome->result = std::unexpected(std::string(kSchemeStorageUnavailable));
          } else if (auto bytes = settings_file::read_record_file(*storage); !bytes) {
            outcome->result = std::unexpected(bytes.error().message());
          } else if (*bytes) {
            outcome->result = decode_test_schemes(
                std::string_view(reinterpret_cast<const char*>((*bytes)->data()), (*bytes)->size()));
          }
          return data_source::DataJobMessage{data_source::UserContentLoaded{std::move(outcome)}};
        });
  }

  std::expected<void, std::string> start_scheme_library_save(data_source::DataJobSlot& slot,
                                                             const std::optional<std::string>& folder,
                                                             const SchemeLibrary& library) override {
    if (!folder) return std::unexpected(std::string(kSchemeStorageUnavailable));
    ++saves;
    return data_source::data_inspection_job_start(
        slot, [folder = *folder, library](const data_source::DataJobContext& context) {
          auto outcome = std::make_shared<Outcome>(Outcome{library});
          auto storage = settings_file::open_record_storage(folder, kTestSchemesRecord);
          if (!storage) {
            outcome->result = std::unexpected(std::string(kSchemeStorageUnavailable));
          } else if (auto written =
                         settings_file::write_settings_atomically(*storage, encode_test_schemes(library));
                     !written) {
            outcome->result = std::unexpected(written.error().message());
          } else {
            context.mark_committed();
          }
          return data_source::DataJobMessage{data_source::UserContentSaved{std::move(outcome)}};
        });
  }

  std::optional<std::expected<SchemeLibrary, std::string>> scheme_library_loaded(
      const data_source::UserContentLoaded& loaded) override {
    if (!loaded.outcome) return std::nullopt;
    return static_cast<const Outcome*>(loaded.outcome.get())->result;
  }
  std::optional<std::expected<SchemeLibrary, std::string>> scheme_library_saved(
      const data_source::UserContentSaved& saved) override {
    if (!saved.outcome) return std::nullopt;
    return static_cast<const Outcome*>(saved.outcome.get())->result;
  }

  int loads = 0;
  int saves = 0;
};

}  // namespace zk::scheme_page::testing
