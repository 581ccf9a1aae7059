// The language job: importing a language of the front-end executable, restoring the saved one at
// start, and switching its labels off, run as the desktop's one background data job. Its one
// message is `FrontendLanguageLoaded` (the document boxed as a `LanguageDocument`, absent when
// nothing is saved) or the failure's sentence.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/profile_content/profile_content.h"

namespace zk::assets {
struct AssetStore;
}  // namespace zk::assets

namespace zk::frontend_languages {

struct LanguageDocument;

inline constexpr std::string_view kFolderNotUnicode = "The selected folder cannot be represented as Unicode.";
inline constexpr std::string_view kNothingSaved =
    "Import a language catalog before changing its saved selection.";
inline constexpr std::string_view kOtherSourceRoot = "Language cache belongs to a different source root.";
inline constexpr std::string_view kFrontendChanged =
    "The supplied frontend changed; reimport its language resources. Accepted text is retained.";
inline constexpr std::string_view kFrontendExeName = "frontend.exe";

enum class LanguageJobKind : std::uint8_t {
  import_automatic,
  import_language,
  restore_saved,
  use_client_text
};

struct LanguageJobRequest {
  std::string source_root;  // the game-data folder as the desktop holds it
  profile_content::ProfileContentFile cache_file;
  std::shared_ptr<const assets::AssetStore> asset_store;
  std::uint64_t request_id = 0;
  LanguageJobKind kind = LanguageJobKind::restore_saved;
  std::uint16_t language = 0;  // import_language only
  // Runs just before the saved file would be replaced (tests raise the cancel flag there).
  std::function<void()> before_replace{};
};

// "language.zklang" in the profile directory within its bound, for a request about `source_root`.
[[nodiscard]] std::expected<profile_content::ProfileContentFile, std::string> language_cache_file(
    profile_content::ProfileStore& profiles, const std::string& profile_directory,
    std::string_view source_root);

// The job body. Once an import or a switch-off has replaced the saved file the job is committed:
// its document is delivered even when a cancel arrives afterwards, so that the accepted language
// and the file agree.
[[nodiscard]] data_source::DataJobMessage run_language_job(const LanguageJobRequest& request,
                                                           const data_source::DataJobContext& context);

// The document of a delivered result, or null when nothing is saved.
[[nodiscard]] const LanguageDocument* loaded_language_document(
    const data_source::FrontendLanguageLoaded& loaded);

}  // namespace zk::frontend_languages
