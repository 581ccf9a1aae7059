// The language document: one language of the front-end executable's menu texts with its mission
// dialog templates, as imported from the executable and saved as the user content file
// "language.zklang". The catalogue inside it keeps its own "ZKLANG" byte form; this file adds the
// envelope that ties it to a game-data folder and to the executable's exact bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/formats/language_cache.h"
#include "zk/frontend_menu/menu_resources.h"

namespace zk::frontend_languages {

inline constexpr std::string_view kLanguageDocumentName = "language.zklang";
inline constexpr std::size_t kLanguageDocumentHeaderBytes = 56;
inline constexpr std::size_t kMinLanguageDocumentBytes = 88;
inline constexpr std::size_t kMaxLanguageDocumentBytes = 4259840;
inline constexpr std::size_t kMaxLanguageSourceRootBytes = 4096;
inline constexpr std::size_t kMaxLanguageCatalogBytes = 4194304;
inline constexpr std::size_t kMaxLanguageDialogRecordsBytes = 32792;
inline constexpr std::size_t kMaxLanguageDialogTemplateBytes = 8192;
inline constexpr std::uint16_t kPreferredLanguage = 2057;
inline constexpr std::array<std::uint16_t, 4> kMissionDialogIds{2141, 2142, 2144, 2145};

inline constexpr std::string_view kSourceRootNotUtf8 = "Language source root is not UTF8.";
inline constexpr std::string_view kSourceRootInvalid = "Language source root is invalid or oversized.";
inline constexpr std::string_view kNoStringLanguages = "Supplied frontend has no string languages.";
inline constexpr std::string_view kDocumentUnsupported =
    "Unsupported, truncated or oversized language document.";
inline constexpr std::string_view kDocumentFlags = "Language document has unsupported flags.";
inline constexpr std::string_view kDocumentLengths = "Language document has invalid field lengths.";
inline constexpr std::string_view kDocumentCorrupt = "Language document is truncated, trailing or corrupt.";
inline constexpr std::string_view kUnsupportedMissionDialog =
    "Language document has an unsupported mission dialog.";
inline constexpr std::string_view kDialogGroupBound = "Language dialog group exceeds its bound.";
inline constexpr std::string_view kDocumentTooLarge = "Language document exceeds its bounded cache size.";
inline constexpr std::string_view kDialogRecordTruncated = "Language dialog record is truncated.";
inline constexpr std::string_view kDialogRecordsInvalid =
    "Language dialog records are unsupported, duplicate, unordered or oversized.";

// A mission dialog as the executable stores it and as the pages read it.
struct MissionDialog {
  std::vector<std::uint8_t> bytes;
  frontend_menu::DialogTemplate parsed;
};

struct LanguageDocument {
  std::string source_root;  // UTF-8, satisfies the source-root rule
  formats::FrontendLanguageCatalog catalog;
  std::array<std::uint8_t, 32> frontend_digest{};
  std::map<std::uint16_t, MissionDialog> mission_dialogs;  // keys from kMissionDialogIds only
  bool use_supplied_labels = true;
};

// The game-data folder a document may belong to: 1 to 4,096 bytes without NUL, an absolute path
// ("/" first), and no "." or ".." component.
[[nodiscard]] std::expected<void, base::TextError> check_language_source_root(std::string_view root);

// One language of the executable: `explicit_language` takes `language`, otherwise 2057 when offered,
// else the lowest offered language.
[[nodiscard]] std::expected<LanguageDocument, base::TextError> import_frontend_language(
    base::Bytes executable, std::string_view source_root, bool explicit_language, std::uint16_t language);

[[nodiscard]] std::expected<std::vector<std::uint8_t>, base::TextError> encode_language_document(
    const LanguageDocument& document);
[[nodiscard]] std::expected<LanguageDocument, base::TextError> decode_language_document(base::Bytes bytes);
// The same on a buffer the decoder owns and releases before it returns.
[[nodiscard]] std::expected<LanguageDocument, base::TextError> decode_owned_language_document(
    std::vector<std::uint8_t> bytes);
// The dialog data of a document: records, or with `record_form` false one template taken as 2141.
[[nodiscard]] std::expected<std::map<std::uint16_t, MissionDialog>, base::TextError> decode_language_dialogs(
    base::Bytes data, bool record_form);

}  // namespace zk::frontend_languages
