// The desktop's side of the front-end language: the accepted document, the requests started from
// the installed game-data folder (the restore once at start, the imports and the switch-off), the
// acceptance of a delivered result, and the label lookup the front end makes.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "zk/data_source/data_job_message.h"
#include "zk/frontend_languages/language_job.h"

namespace zk::data_source {
struct DataSourceState;
}  // namespace zk::data_source

namespace zk::frontend_languages {

struct LanguageDocument;

struct DesktopLanguage {
  // The accepted document; stays in force until a later result replaces it.
  std::shared_ptr<const LanguageDocument> accepted;
  bool restore_started = false;
  std::uint64_t last_request_id = 0;
};

// Starts a language job on the installed folder and records it as the data source's language job.
// Refused without an installed folder, with an unusable root or while another data job runs.
[[nodiscard]] std::expected<void, std::string> start_language_request(
    data_source::DataSourceState& data, DesktopLanguage& language, profile_content::ProfileStore& profiles,
    const std::string& profile_directory, LanguageJobKind kind, std::uint16_t langid = 0);

// Called once a frame: the first frame with an installed folder and a free job slot starts the
// restore of the saved language; later frames do nothing.
void restore_language_at_start(data_source::DataSourceState& data, DesktopLanguage& language,
                               profile_content::ProfileStore& profiles, const std::string& profile_directory);

// Takes the delivered document; a result without one (nothing saved) keeps what is accepted.
void accept_language_result(DesktopLanguage& language, const data_source::FrontendLanguageLoaded& loaded);

// The supplied label of `id` while the accepted document's labels are in use and hold it, else the
// client's own text.
[[nodiscard]] std::string_view frontend_label(const DesktopLanguage& language, std::uint16_t id,
                                              std::string_view client_text);

}  // namespace zk::frontend_languages
