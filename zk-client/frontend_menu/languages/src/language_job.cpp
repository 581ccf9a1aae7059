// The job follows one order for every kind: cancel and Unicode checks, the kind's own read, the
// source-root comparison, then either the executable check of a restore or the save of an import
// or switch-off, and a last cancel check that a committed save no longer heeds.
#include "zk/frontend_languages/language_job.h"

#include <algorithm>
#include <span>
#include <string>

#include "zk/assets/asset_stream.h"
#include "zk/base/crash.h"
#include "zk/base/sha256.h"
#include "zk/base/utf8.h"
#include "zk/frontend_languages/language_document.h"
#include "zk/frontend_menu/frontend_exe.h"
#include "zk/profile_content/profile_content.h"

namespace zk::frontend_languages {
namespace {

using data_source::DataJobMessage;
using data_source::Failed;

// Carries one language request through to its single message. Imports build a document from the
// executable, while a restore or a switch-off reads the saved one; the paths then meet in one
// local document whose source root must equal the request's. A restore writes nothing and only
// compares the executable's digest, whereas the other kinds encode the document, replace the saved
// file and mark the job committed. The small helpers wrap each outcome as a message.
DataJobMessage failed(std::string text) {
  return Failed{std::move(text)};
}
DataJobMessage failed(std::string_view text) {
  return Failed{std::string(text)};
}
DataJobMessage cancelled() {
  return failed(data_source::kLoadingCancelled);
}

// An absent document becomes a null pointer, which accept_language_result takes as "keep the
// current one". The box loses its type in the message, so it must hold a LanguageDocument for the
// casts back to be valid.
DataJobMessage loaded(std::optional<LanguageDocument> document, std::uint64_t request_id) {
  return data_source::FrontendLanguageLoaded{
      document ? std::make_shared<const LanguageDocument>(*std::move(document)) : nullptr, request_id};
}

// A missing file sets `nothing_saved` and also returns an error, whose text is empty unless the
// document is `required`. Test the flag before using the text.
std::expected<LanguageDocument, std::string> read_saved(const LanguageJobRequest& request, bool required,
                                                        bool& nothing_saved) {
  auto saved = profile_content::read_profile_content(request.cache_file);
  if (!saved) return std::unexpected(std::move(saved).error());
  if (!saved->has_value()) {
    nothing_saved = true;
    if (required) return std::unexpected(std::string(kNothingSaved));
    return std::unexpected(std::string());
  }
  // Moves the file's bytes into the decoder, so no second copy of the buffer is made.
  auto document = decode_owned_language_document(**std::move(saved));
  if (!document) return std::unexpected(std::move(document).error().message());
  return *std::move(document);
}

}  // namespace

std::expected<profile_content::ProfileContentFile, std::string> language_cache_file(
    profile_content::ProfileStore& profiles, const std::string& profile_directory,
    std::string_view source_root) {
  if (!base::is_utf8(source_root)) return std::unexpected(std::string(kSourceRootNotUtf8));
  if (auto checked = check_language_source_root(source_root); !checked)
    return std::unexpected(checked.error().message());
  // The imported language is user content, so its file must stay out of the folder it came from.
  const std::string game_data_root(source_root);
  return profiles.profile_content_file(profile_directory, std::span(&game_data_root, 1),
                                       kLanguageDocumentName, kMaxLanguageDocumentBytes);
}

const LanguageDocument* loaded_language_document(const data_source::FrontendLanguageLoaded& loaded) {
  // A null document stays null through the cast. The pointer is borrowed from `loaded` and must
  // not outlive the document it shares.
  return static_cast<const LanguageDocument*>(loaded.document.get());
}

DataJobMessage run_language_job(const LanguageJobRequest& request,
                                const data_source::DataJobContext& context) {
  // start_language_request already refuses a missing store, so a null here is a programming error
  // and not a failure to report.
  ZK_CHECK(request.asset_store != nullptr, "the language job is started with the open game-data folder");
  if (context.cancelled()) return cancelled();
  if (!base::is_utf8(request.source_root)) return failed(kFolderNotUnicode);
  if (context.cancelled()) return cancelled();

  LanguageDocument document;
  switch (request.kind) {
    case LanguageJobKind::import_automatic:
    case LanguageJobKind::import_language: {
      auto executable = assets::read_asset_file(*request.asset_store, kFrontendExeName);
      if (!executable) return failed(executable.error().message());
      if (context.cancelled()) return cancelled();
      auto imported =
          import_frontend_language(executable->bytes, request.source_root,
                                   request.kind == LanguageJobKind::import_language, request.language);
      // Nothing below needs the executable, so its bytes are let go before the document is encoded
      // and saved.
      executable->bytes = {};
      if (!imported) return failed(std::move(imported).error().message());
      document = *std::move(imported);
      break;
    }
    case LanguageJobKind::restore_saved:
    case LanguageJobKind::use_client_text: {
      const bool switch_off = request.kind == LanguageJobKind::use_client_text;
      bool nothing_saved = false;
      auto saved = read_saved(request, switch_off, nothing_saved);
      // For a restore, having no saved file is an ordinary result; a switch-off has nothing to
      // change then and fails with its own sentence.
      if (!saved && nothing_saved && !switch_off) {
        if (context.cancelled()) return cancelled();
        return loaded(std::nullopt, request.request_id);
      }
      if (!saved) return failed(std::move(saved).error());
      document = *std::move(saved);
      // Only the flag changes; the catalogue and dialogs are saved again with it.
      if (switch_off) document.use_supplied_labels = false;
      break;
    }
  }

  if (auto checked = check_language_source_root(request.source_root); !checked) {
    return failed(checked.error().message());
  }
  // The comparison is by exact text, so "/games/a" and "/games/a/" count as different folders. An
  // import copies the request's root, so only a saved document can fail here.
  if (document.source_root != request.source_root) return failed(kOtherSourceRoot);

  if (request.kind == LanguageJobKind::restore_saved) {
    // If the folder's index has no executable there is nothing to compare, and the saved document
    // is accepted on its source root alone.
    if (frontend_menu::index_has_frontend_exe(*request.asset_store)) {
      auto executable = assets::read_asset_file(*request.asset_store, kFrontendExeName);
      if (!executable) return failed(executable.error().message());
      if (context.cancelled()) return cancelled();
      if (!std::ranges::equal(base::sha256(executable->bytes), document.frontend_digest)) {
        return failed(kFrontendChanged);
      }
    }
  } else {
    auto encoded = encode_language_document(document);
    if (!encoded) return failed(std::move(encoded).error().message());
    // No cancel check of the job's own stands between the switch and this call; the writer
    // receives the flag itself.
    auto saved = profile_content::write_profile_content_cancellable(request.cache_file, *encoded,
                                                                    *context.cancel, request.before_replace);
    if (!saved) return failed(std::move(saved).error());
    // The file now holds this document: from here on the result is delivered whatever happens.
    context.mark_committed();
    return loaded(std::move(document), request.request_id);
  }
  // Only a restore gets this far. It has changed no file, so a late cancel can still discard its
  // document.
  if (context.cancelled()) return cancelled();
  return loaded(std::move(document), request.request_id);
}

}  // namespace zk::frontend_languages
