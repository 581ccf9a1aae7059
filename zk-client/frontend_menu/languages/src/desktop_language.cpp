// Requests carry the folder's path, its store and its revision, so that the result pump can tell a
// result of a previous folder from a current one.
#include "zk/frontend_languages/desktop_language.h"

#include "zk/data_source/data_job.h"
#include "zk/data_source/data_source_state.h"
#include "zk/data_source/data_status.h"
#include "zk/data_source/folder_panel.h"
#include "zk/data_source/pending_operations.h"
#include "zk/frontend_languages/language_document.h"

namespace zk::frontend_languages {

// Starts language jobs in the data source's job slot and keeps the delivered document for label
// lookup. The start-up restore goes through the same request function as a direct call: it builds
// the request, hands it to the slot, and only when the slot has taken it records the id in both
// the language state and the data source. A delivered result replaces the accepted document, from
// which labels are then read, with the client's own text as the fallback.
std::expected<void, std::string> start_language_request(data_source::DataSourceState& data,
                                                        DesktopLanguage& language,
                                                        profile_content::ProfileStore& profiles,
                                                        const std::string& profile_directory,
                                                        LanguageJobKind kind, std::uint16_t langid) {
  if (!data.data_folder() || data.asset_store() == nullptr) {
    return std::unexpected(std::string(data_source::kNoFolderSelected));
  }
  auto file = language_cache_file(profiles, profile_directory, *data.data_folder());
  if (!file) return std::unexpected(std::move(file).error());
  // The new id is stored only after the slot has taken the job, so a refused start uses up no
  // number: with 4 stored, a refusal leaves 4 and the next attempt is 5 again.
  const std::uint64_t request_id = language.last_request_id + 1;
  LanguageJobRequest request{
      *data.data_folder(), *std::move(file), data.asset_store(), request_id, kind, langid};
  auto started = data_source::data_inspection_job_start(
      data.slot, [request = std::move(request)](const data_source::DataJobContext& context) {
        return run_language_job(request, context);
      });
  if (!started) return started;
  language.last_request_id = request_id;
  data_source::mark_language_job(data, request_id);
  return {};
}

void restore_language_at_start(data_source::DataSourceState& data, DesktopLanguage& language,
                               profile_content::ProfileStore& profiles,
                               const std::string& profile_directory) {
  if (language.restore_started || !data.data_folder() || data.asset_store() == nullptr || !data.slot.empty())
    return;
  // Set before the attempt, so that a refused restore is shown once and not tried again on each
  // frame.
  language.restore_started = true;
  auto started =
      start_language_request(data, language, profiles, profile_directory, LanguageJobKind::restore_saved);
  if (!started)
    data_source::show_data_status(data, data_source::DataStatusLine::Language, std::move(started).error());
}

void accept_language_result(DesktopLanguage& language, const data_source::FrontendLanguageLoaded& loaded) {
  if (loaded.document == nullptr) return;
  // The cast is unchecked; it relies on the job having boxed a LanguageDocument.
  language.accepted = std::static_pointer_cast<const LanguageDocument>(loaded.document);
}

std::string_view frontend_label(const DesktopLanguage& language, std::uint16_t id,
                                std::string_view client_text) {
  if (language.accepted == nullptr || !language.accepted->use_supplied_labels) return client_text;
  const auto found = language.accepted->catalog.strings.find(id);
  // The view points into the accepted document, so do not keep it past the next accepted result.
  return found != language.accepted->catalog.strings.end() ? std::string_view(found->second) : client_text;
}

}  // namespace zk::frontend_languages
