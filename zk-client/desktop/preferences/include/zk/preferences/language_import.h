// Starting the import of the earlier game's texts in another language. The request is built by the
// menu resources and run as the desktop's one data job; the language accepted before stays in force
// until the job's result is applied.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "zk/base/text_error.h"

namespace zk::preferences {

// A language import: the target file "language.zklang" in the user configuration folder, the
// game-data folder it reads and the chosen language identifier.
struct LanguageImportRequest {
  std::string target;
  std::string game_data_folder;
  std::uint16_t language = 0;
  friend bool operator==(const LanguageImportRequest&, const LanguageImportRequest&) = default;
};

// What the import uses of the game-data source and the menu resources.
class LanguageImportServices {
 public:
  LanguageImportServices() = default;
  LanguageImportServices(const LanguageImportServices&) = delete;
  LanguageImportServices& operator=(const LanguageImportServices&) = delete;
  virtual ~LanguageImportServices() = default;
  // Builds the request only; no file is touched.
  [[nodiscard]] virtual std::expected<LanguageImportRequest, base::TextError> build_language_import_request(
      const std::string& user_folder, const std::string& game_data_folder, std::uint16_t language) = 0;
  // Starts the data job with the request and its id, holding a shared reference to the opened
  // game-data store for it; refuses while another data job runs.
  [[nodiscard]] virtual std::expected<void, base::TextError> start_language_import_job(
      const LanguageImportRequest& request, std::uint64_t request_id) = 0;
  // The setup fingerprint (a SHA-256 digest) that the job's result is later checked against.
  [[nodiscard]] virtual std::array<std::uint8_t, 32> setup_fingerprint() const = 0;
};

// The desktop's fields that the import reads and sets.
struct LanguageImportState {
  bool game_data_open = false;                  // a game-data store is opened
  std::optional<std::string> game_data_folder;  // its folder path
  std::optional<std::string> user_folder;       // the user configuration folder
  std::uint64_t language_requests = 0;          // language requests of this run
  std::optional<LanguageImportRequest> request;
  bool language_job_pending = false;
  std::array<std::uint8_t, 32> job_fingerprint{};
  std::string language_status;
};

// Starts the import and reports through the language status line.
void start_language_import(LanguageImportState& state, LanguageImportServices& services,
                           std::span<const std::string> protected_folders, std::uint16_t language);

}  // namespace zk::preferences
