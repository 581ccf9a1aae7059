// The language document's envelope: a fixed 56-byte header, the source root, the catalogue in its
// own byte form, the mission dialog records and a closing SHA-256 over everything before it. The
// decoder checks the header, then the lengths against the file, then the digest, before it reads
// any field, so that a damaged file is refused with one sentence and nothing of it is used.
#include "zk/frontend_languages/language_document.h"

#include <algorithm>

#include "zk/base/sha256.h"
#include "zk/base/utf8.h"
#include "zk/formats/pe32.h"
#include "zk/frontend_menu/resource_directory.h"
#include "zk/frontend_menu/string_tables.h"
#include "zk/frontend_templates/dialog_template.h"

namespace zk::frontend_languages {
namespace {

using base::TextError;

// Makes, writes and reads the language document. An import picks a language, collects its
// catalogue and mission dialogs, and then runs the encoder as a trial. The encoder and the decoder
// must agree on the header layout, the flag bits and the record form, so a change to one needs the
// matching change in the other. Import, encoder and decoder each parse the dialog templates, so
// bytes that do not parse are refused on every path.
constexpr std::array<std::uint8_t, 8> kMagic{'Z', 'K', 'L', 'S', 'E', 'L', 0x01, 0x00};
constexpr std::uint8_t kFlagSuppliedLabels = 1;
constexpr std::uint8_t kFlagDialogData = 2;
// Has meaning only together with the dialog-data bit. The encoder sets both or neither, giving 7
// or 1 with labels on; the decoder also takes 3, a single bare template.
constexpr std::uint8_t kFlagRecordForm = 4;
constexpr std::uint16_t kDialogResourceType = 5;
// A 2-byte id and a 4-byte length, followed by the template bytes.
constexpr std::size_t kDialogRecordHeaderBytes = 6;

[[nodiscard]] bool is_mission_dialog(std::uint16_t id) noexcept {
  return std::ranges::find(kMissionDialogIds, id) != kMissionDialogIds.end();
}

[[nodiscard]] std::unexpected<TextError> fail(std::string_view sentence) {
  return std::unexpected(TextError(sentence));
}

// Whether the chosen language has a dialog resource with this id.
[[nodiscard]] bool dialog_offered(std::span<const frontend_menu::ListedResource> dialogs, std::uint16_t id,
                                  std::uint16_t language) {
  return std::ranges::any_of(dialogs, [&](const frontend_menu::ListedResource& resource) {
    return resource.id == id && resource.language == language;
  });
}

}  // namespace

std::expected<void, TextError> check_language_source_root(std::string_view root) {
  if (root.empty() || root.size() > kMaxLanguageSourceRootBytes ||
      root.find('\0') != std::string_view::npos || root.front() != '/') {
    return fail(kSourceRootInvalid);
  }
  std::size_t start = 1;
  while (start <= root.size()) {
    // On the last component find returns npos, which min turns into the length of the root. For
    // "/a/.." the components are "a" and then "..", which is refused. Empty components pass, so
    // "/" and "/a//b" are accepted, and so is a name such as "..b".
    const std::size_t end = std::min(root.find('/', start), root.size());
    const std::string_view component = root.substr(start, end - start);
    if (component == "." || component == "..") return fail(kSourceRootInvalid);
    start = end + 1;
  }
  return {};
}

std::expected<LanguageDocument, TextError> import_frontend_language(base::Bytes executable,
                                                                    std::string_view source_root,
                                                                    bool explicit_language,
                                                                    std::uint16_t language) {
  if (auto checked = check_language_source_root(source_root); !checked)
    return std::unexpected(checked.error());
  auto image = formats::open_frontend_image(executable);
  if (!image) return std::unexpected(std::move(image).error());
  auto blocks = frontend_menu::frontend_string_blocks(*image);
  if (!blocks) return std::unexpected(std::move(blocks).error());
  const std::vector<std::uint16_t> offered = frontend_menu::frontend_languages(*blocks);
  std::uint16_t chosen = language;
  if (!explicit_language) {
    if (offered.empty()) return fail(kNoStringLanguages);
    // Both the binary search and front() rely on the offered list being in ascending order. With
    // 1031 and 2057 offered the choice is 2057; with 1031 and 1036 it is 1031.
    chosen = std::ranges::binary_search(offered, kPreferredLanguage) ? kPreferredLanguage : offered.front();
  }
  auto catalog = frontend_menu::load_frontend_string_tables(executable, chosen);
  if (!catalog) return std::unexpected(std::move(catalog).error());

  LanguageDocument document;
  document.catalog = *std::move(catalog);
  auto dialogs =
      frontend_menu::list_frontend_resources(*image, frontend_menu::ResourceKey::id(kDialogResourceType));
  if (!dialogs) return std::unexpected(std::move(dialogs).error());
  for (const std::uint16_t id : kMissionDialogIds) {
    // A dialog the chosen language lacks is left out without an error, so a document may hold none
    // of the four.
    if (!dialog_offered(*dialogs, id, chosen)) continue;
    auto bytes = frontend_menu::find_frontend_dialog(*image, id, chosen);
    if (!bytes) return std::unexpected(std::move(bytes).error());
    if (!bytes->has_value()) continue;
    auto parsed = frontend_templates::parse_dialog_template(**bytes);
    if (!parsed) return std::unexpected(std::move(parsed).error());
    // The bytes are copied so that the document owns them: the job lets go of the executable's
    // buffer right after the import.
    document.mission_dialogs.emplace(
        id, MissionDialog{std::vector<std::uint8_t>((*bytes)->begin(), (*bytes)->end()), *std::move(parsed)});
  }
  document.source_root = std::string(source_root);
  document.frontend_digest = base::sha256(executable);
  document.use_supplied_labels = true;
  // A document the cache file cannot hold is refused now, with the encoder's sentence.
  if (auto encoded = encode_language_document(document); !encoded) return std::unexpected(encoded.error());
  return document;
}

std::expected<std::vector<std::uint8_t>, TextError> encode_language_document(
    const LanguageDocument& document) {
  if (auto checked = check_language_source_root(document.source_root); !checked) {
    return std::unexpected(checked.error());
  }
  auto catalog = formats::encode_frontend_language_cache(document.catalog);
  if (!catalog) return std::unexpected(std::move(catalog).error());
  base::ByteWriter dialogs;
  // The map yields ids in ascending order, which is the order the decoder insists on.
  for (const auto& [id, dialog] : document.mission_dialogs) {
    if (!is_mission_dialog(id)) return fail(kUnsupportedMissionDialog);
    if (dialog.bytes.empty() || dialog.bytes.size() > kMaxLanguageDialogTemplateBytes) {
      return fail(kDialogRecordsInvalid);
    }
    if (auto parsed = frontend_templates::parse_dialog_template(dialog.bytes); !parsed) {
      return std::unexpected(std::move(parsed).error());
    }
    dialogs.u16_le(id).u32_le(static_cast<std::uint32_t>(dialog.bytes.size())).raw(dialog.bytes);
    // Four records at the template limit take 4 * (6 + 8192) = 32792 bytes, exactly the bound, so
    // raising the template limit or adding a dialog id means raising this bound too.
    if (dialogs.size() > kMaxLanguageDialogRecordsBytes) return fail(kDialogGroupBound);
  }
  const std::size_t root = document.source_root.size();
  // The minimum of 88 is the 56-byte header plus the 32-byte closing digest. A 10-byte root, a
  // 1000-byte catalogue and one 200-byte template (206 with its record header) give 88 + 10 + 1000
  // + 206 = 1304.
  const std::size_t total = kMinLanguageDocumentBytes + root + catalog->size() + dialogs.size();
  if (catalog->size() > kMaxLanguageCatalogBytes || total > kMaxLanguageDocumentBytes) {
    return fail(kDocumentTooLarge);
  }
  std::uint8_t flags = document.use_supplied_labels ? kFlagSuppliedLabels : 0;
  if (dialogs.size() != 0) flags |= kFlagDialogData | kFlagRecordForm;
  base::ByteWriter out(total);
  // Header offsets, which the decoder reads by number: magic at 0, flags at 8, three zero bytes at
  // 9, the lengths of root, catalogue and dialogs at 12, 16 and 20, and the executable's digest at
  // 24 to 55.
  out.raw(kMagic).u8(flags).zeros(3);
  out.u32_le(static_cast<std::uint32_t>(root))
      .u32_le(static_cast<std::uint32_t>(catalog->size()))
      .u32_le(static_cast<std::uint32_t>(dialogs.size()));
  out.raw(document.frontend_digest).text(document.source_root).raw(*catalog).raw(dialogs.bytes());
  // Taken after all other fields are written and before the digest itself is appended, so it
  // covers the header as well.
  const base::Digest digest = base::sha256(out.bytes());
  out.raw(digest);
  return std::move(out).take();
}

std::expected<LanguageDocument, TextError> decode_language_document(base::Bytes bytes) {
  // The minimum size covers the whole header, so the fixed offsets read below lie inside the
  // buffer. The size is tested before first() for the same reason.
  if (bytes.size() < kMinLanguageDocumentBytes || bytes.size() > kMaxLanguageDocumentBytes ||
      !std::ranges::equal(bytes.first(kMagic.size()), kMagic)) {
    return fail(kDocumentUnsupported);
  }
  const std::uint8_t flags = bytes[8];
  // Accepts the flag values 0, 1, 2, 3, 6 and 7; 4 and 5 claim records without dialog data.
  if (flags > 7 || bytes[9] != 0 || bytes[10] != 0 || bytes[11] != 0 ||
      ((flags & kFlagRecordForm) != 0 && (flags & kFlagDialogData) == 0)) {
    return fail(kDocumentFlags);
  }
  const std::size_t root = base::read_u32_le(bytes, 12);
  const std::size_t catalog = base::read_u32_le(bytes, 16);
  const std::size_t dialogs = base::read_u32_le(bytes, 20);
  const bool record_form = (flags & kFlagRecordForm) != 0;
  const std::size_t dialog_bound =
      record_form ? kMaxLanguageDialogRecordsBytes : kMaxLanguageDialogTemplateBytes;
  // The dialog-data flag and a nonzero dialog length must come together: the flag with length 0 is
  // refused, and so is a length of 200 without the flag.
  if (root > kMaxLanguageSourceRootBytes || catalog > kMaxLanguageCatalogBytes || dialogs > dialog_bound ||
      ((flags & kFlagDialogData) != 0) != (dialogs != 0)) {
    return fail(kDocumentLengths);
  }
  // Each length is bounded above, so the sum cannot overflow.
  const std::size_t body = kLanguageDocumentHeaderBytes + root + catalog + dialogs;
  // The size must match exactly, so trailing bytes are refused too: lengths 10, 1000 and 206 make
  // a body of 1272 and need a file of 1304. The size test comes first, so subspan(body) is taken
  // only when exactly the 32 digest bytes follow.
  if (bytes.size() != body + 32 ||
      !std::ranges::equal(base::sha256(bytes.first(body)), bytes.subspan(body))) {
    return fail(kDocumentCorrupt);
  }
  const base::Bytes root_bytes = bytes.subspan(kLanguageDocumentHeaderBytes, root);
  if (!base::is_utf8(root_bytes)) return fail(kSourceRootNotUtf8);
  LanguageDocument document;
  document.source_root.assign(root_bytes.begin(), root_bytes.end());
  if (auto checked = check_language_source_root(document.source_root); !checked) {
    return std::unexpected(checked.error());
  }
  auto decoded =
      formats::decode_frontend_language_cache(bytes.subspan(kLanguageDocumentHeaderBytes + root, catalog));
  if (!decoded) return std::unexpected(std::move(decoded).error());
  document.catalog = *std::move(decoded);
  auto missions = decode_language_dialogs(
      bytes.subspan(kLanguageDocumentHeaderBytes + root + catalog, dialogs), record_form);
  if (!missions) return std::unexpected(std::move(missions).error());
  document.mission_dialogs = *std::move(missions);
  std::ranges::copy(bytes.subspan(24, 32), document.frontend_digest.begin());
  document.use_supplied_labels = (flags & kFlagSuppliedLabels) != 0;
  return document;
}

std::expected<LanguageDocument, TextError> decode_owned_language_document(std::vector<std::uint8_t> bytes) {
  // A by-value parameter may live until the end of the caller's full expression, whereas this
  // local is destroyed when the function returns.
  const std::vector<std::uint8_t> owned = std::move(bytes);
  return decode_language_document(owned);
}

std::expected<std::map<std::uint16_t, MissionDialog>, TextError> decode_language_dialogs(base::Bytes data,
                                                                                         bool record_form) {
  std::map<std::uint16_t, MissionDialog> dialogs;
  if (data.empty()) return dialogs;
  // The bare form has no id or length: the whole slice is one template, already held to 8192 bytes
  // when the call comes from the document decoder.
  if (!record_form) {
    auto parsed = frontend_templates::parse_dialog_template(data);
    if (!parsed) return std::unexpected(std::move(parsed).error());
    dialogs.emplace(kMissionDialogIds.front(),
                    MissionDialog{std::vector<std::uint8_t>(data.begin(), data.end()), *std::move(parsed)});
    return dialogs;
  }
  base::ByteReader reader(data);
  std::optional<std::uint16_t> previous;
  while (reader.remaining() > 0) {
    // With six bytes known to be left, the two reads below cannot run short, so their results are
    // dereferenced without a test.
    if (reader.remaining() < kDialogRecordHeaderBytes) return fail(kDialogRecordTruncated);
    const std::uint16_t id = *reader.read_u16_le();
    const std::uint32_t length = *reader.read_u32_le();
    // Ids must rise strictly, which rules out duplicates as well as disorder: 2141 then 2144
    // passes, while 2141 twice or 2144 then 2142 is refused. The first record has no predecessor
    // to compare with.
    if (!is_mission_dialog(id) || (previous && id <= *previous) || length == 0 ||
        length > kMaxLanguageDialogTemplateBytes) {
      return fail(kDialogRecordsInvalid);
    }
    // Catches a length within the limit that still exceeds the data, such as 200 with 150 bytes
    // left.
    auto payload = reader.take(length);
    if (!payload) return fail(kDialogRecordTruncated);
    auto parsed = frontend_templates::parse_dialog_template(*payload);
    if (!parsed) return std::unexpected(std::move(parsed).error());
    dialogs.emplace(
        id, MissionDialog{std::vector<std::uint8_t>(payload->begin(), payload->end()), *std::move(parsed)});
    previous = id;
  }
  return dialogs;
}

}  // namespace zk::frontend_languages
