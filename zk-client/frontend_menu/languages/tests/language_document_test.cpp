// The language document: the import's language choice and mission dialogs, the source-root rule,
// the byte form's round trip and each refusal of the decoder, and the dialog records.
#include "zk/frontend_languages/language_document.h"

#include <gtest/gtest.h>

#include "zk/base/bytes.h"
#include "zk/base/sha256.h"
#include "zk/testkit/frontend_writer.h"
#include "zk/testkit/language_writer.h"

namespace zk::frontend_languages {
namespace {

using testkit::ResourceLeafSpec;
using testkit::ResourceSpec;
using testkit::ResourceTypeSpec;

// Only the text of this root matters, since the imports get the executable as bytes. Its 14 bytes
// enter the size check below, and its first byte is patched in the saved-root test.
constexpr std::string_view kRoot = "/games/tumbets";

// Builds an executable with a single string block that has one leaf per language, in the order
// given. Each leaf's text is its own language number.
std::vector<std::uint8_t> string_languages(std::vector<std::uint32_t> languages) {
  testkit::FrontendExeSpec spec;
  ResourceSpec block{std::uint32_t{1}, {}};
  for (const std::uint32_t language : languages) {
    block.languages.push_back(
        ResourceLeafSpec{language, testkit::write_numbered_string_block(1, std::to_string(language)), 0});
  }
  spec.resources.types = {ResourceTypeSpec{std::uint32_t{6}, {block}}};
  // Without languages the executable has no string tables at all, only a bitmap.
  if (languages.empty()) {
    spec.resources.types = {ResourceTypeSpec{
        std::uint32_t{2},
        {ResourceSpec{std::uint32_t{249}, {{2057, testkit::write_indexed_menu_bitmap(4, 4), 0}}}}}};
  }
  return testkit::write_frontend_exe(spec).file.bytes;
}

// Turns an accepted result into a marker text, so a comparison with a refusal sentence fails
// readably instead of asking a successful result for its error.
std::string error_of(const std::expected<LanguageDocument, base::TextError>& result) {
  return result ? std::string("<accepted>") : result.error().message();
}

// ASSERT macros need a void function, so a failed import is recorded with EXPECT and an empty
// document is returned; the calling test goes on but is already marked as failed.
LanguageDocument fixture_document() {
  auto document = import_frontend_language(testkit::language_frontend_exe(), kRoot, false, 0);
  EXPECT_TRUE(document.has_value()) << error_of(document);
  return document ? *std::move(document) : LanguageDocument{};
}

std::vector<std::uint8_t> encoded(const LanguageDocument& document) {
  auto bytes = encode_language_document(document);
  EXPECT_TRUE(bytes.has_value()) << (bytes ? "" : bytes.error().message());
  return bytes ? *std::move(bytes) : std::vector<std::uint8_t>{};
}

// Re-seals a patched file with a fresh closing digest, so that the check behind it is reached.
void reseal(std::vector<std::uint8_t>& bytes) {
  // The last 32 bytes are the SHA-256 of everything before them.
  const std::size_t body = bytes.size() - 32;
  const base::Digest digest = base::sha256(std::span(bytes).first(body));
  std::ranges::copy(digest, bytes.begin() + static_cast<std::ptrdiff_t>(body));
}

// Three cases: 1033 and 1031 without 2057 choose the lower 1031, a present 2057 wins although it
// is the highest number, and an explicit 1031 wins over 2057.
TEST(LanguageImport, AutomaticChoicePrefersUkEnglishElseTheLowest) {
  const auto low = import_frontend_language(string_languages({1033, 1031}), kRoot, false, 0);
  ASSERT_TRUE(low.has_value()) << error_of(low);
  EXPECT_EQ(low->catalog.default_language, 1031);
  // The executable listed 1033 first, so the catalog's languages come out in ascending order and
  // not in resource order.
  EXPECT_EQ(low->catalog.languages, (std::vector<std::uint16_t>{1031, 1033}));
  const auto uk = import_frontend_language(string_languages({1031, 1033, 2057}), kRoot, false, 0);
  ASSERT_TRUE(uk.has_value()) << error_of(uk);
  EXPECT_EQ(uk->catalog.default_language, 2057);
  const auto chosen = import_frontend_language(string_languages({1031, 2057}), kRoot, true, 1031);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->catalog.default_language, 1031);
  EXPECT_TRUE(chosen->use_supplied_labels);
}

// An empty list makes string_languages write a valid executable with just a bitmap, so the refusal
// comes from the absent string languages and not from a malformed file.
TEST(LanguageImport, AnExecutableWithoutStringLanguagesIsRefused) {
  EXPECT_EQ(error_of(import_frontend_language(string_languages({}), kRoot, false, 0)),
            "Supplied frontend has no string languages.");
  // An explicit language that is not offered fails with the string-table reader's own sentence.
  EXPECT_NE(error_of(import_frontend_language(string_languages({1033}), kRoot, true, 1031)), "<accepted>");
}

// One executable is imported twice. The 2057 import keeps 2144, the 1033 import keeps 2142 and
// drops 2144, so the chosen language decides which dialogs enter the document.
TEST(LanguageImport, MissionDialogsOfOtherLanguagesAreLeftOut) {
  const std::vector<std::uint8_t> exe = testkit::language_frontend_exe();
  const LanguageDocument uk = fixture_document();
  EXPECT_EQ(uk.catalog.default_language, 2057);
  ASSERT_EQ(uk.mission_dialogs.size(), 2U);
  EXPECT_TRUE(uk.mission_dialogs.contains(2141));
  EXPECT_TRUE(uk.mission_dialogs.contains(2144));
  EXPECT_EQ(uk.mission_dialogs.at(2141).bytes, testkit::mission_dialog_template_bytes());
  // The digest covers the whole executable, which lets a later restore notice that the file has
  // changed.
  EXPECT_EQ(uk.frontend_digest, base::sha256(exe));
  const auto us = import_frontend_language(exe, kRoot, true, 1033);
  ASSERT_TRUE(us.has_value()) << error_of(us);
  EXPECT_EQ(us->mission_dialogs.size(), 2U);
  EXPECT_TRUE(us->mission_dialogs.contains(2142));
  EXPECT_FALSE(us->mission_dialogs.contains(2144));
}

TEST(LanguageSourceRoot, AbsolutePathsWithoutDotComponentsPass) {
  // Only whole components of "." or ".." are refused; "a..b", ".c" and "x." merely contain dots. A
  // trailing slash is accepted too.
  for (const std::string_view root : {"/", "/games/tumbets", "/games/tumbets/", "/a..b/.c/x."}) {
    EXPECT_TRUE(check_language_source_root(root).has_value()) << root;
  }
  // The slash counts towards the length: 1 + 4,095 is the accepted maximum of 4,096 bytes, and one
  // more byte is refused.
  const std::string longest = "/" + std::string(4095, 'a');
  EXPECT_TRUE(check_language_source_root(longest).has_value());
  const std::string too_long = "/" + std::string(4096, 'a');
  using namespace std::string_view_literals;
  // The sv suffix keeps the bytes behind the embedded NUL. As a plain C string that entry would
  // end at "/games" and be accepted.
  for (const std::string_view root :
       {"games/tumbets"sv, "C:\\Games\\Data"sv, "C:Games"sv, "/games/../etc"sv, "/games/.."sv, "/./games"sv,
        ""sv, "/games\0x"sv, std::string_view(too_long)}) {
    const auto checked = check_language_source_root(root);
    ASSERT_FALSE(checked.has_value()) << root;
    EXPECT_EQ(checked.error().message(), "Language source root is invalid or oversized.");
  }
  // The import applies the same rule to its root, even when the executable itself is good.
  EXPECT_EQ(error_of(import_frontend_language(testkit::language_frontend_exe(), "relative", false, 0)),
            "Language source root is invalid or oversized.");
}

TEST(LanguageDocumentBytes, RoundTripKeepsEveryField) {
  LanguageDocument document = fixture_document();
  // The import turns the labels on, so switching them off here shows that the flag is really
  // stored and not just defaulted by the decoder.
  document.use_supplied_labels = false;
  const std::vector<std::uint8_t> bytes = encoded(document);
  ASSERT_GE(bytes.size(), kMinLanguageDocumentBytes);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "ZKLSEL");
  // Bit 0 of the flags is the labels switch, so a document with dialogs has 7 with labels on and 6
  // = 2 + 4 with them off.
  EXPECT_EQ(bytes[8], 6);  // dialog data in record form, labels off
  const auto decoded = decode_language_document(bytes);
  ASSERT_TRUE(decoded.has_value()) << error_of(decoded);
  EXPECT_EQ(decoded->source_root, kRoot);
  EXPECT_EQ(decoded->catalog, document.catalog);
  EXPECT_EQ(decoded->frontend_digest, document.frontend_digest);
  EXPECT_FALSE(decoded->use_supplied_labels);
  ASSERT_EQ(decoded->mission_dialogs.size(), 2U);
  EXPECT_EQ(decoded->mission_dialogs.at(2144).bytes, document.mission_dialogs.at(2144).bytes);
  // Encoding the decoded document again must give the same bytes, which also covers what the
  // comparisons above do not look at, such as dialog 2141.
  EXPECT_EQ(encoded(*decoded), bytes);
}

TEST(LanguageDocumentBytes, NoDialogsLeaveTheDialogFlagsClear) {
  LanguageDocument document = fixture_document();
  document.mission_dialogs.clear();
  const std::vector<std::uint8_t> bytes = encoded(document);
  // Only the labels bit is left; both dialog bits go together with the dialogs.
  EXPECT_EQ(bytes[8], 1);
  EXPECT_EQ(base::read_u32_le(bytes, 20), 0U);
  // With an empty dialog part the file is 88 fixed bytes, the root and the length stored at offset
  // 16: here 88 + 14 = 102 bytes plus that length.
  EXPECT_EQ(bytes.size(), 88 + kRoot.size() + base::read_u32_le(bytes, 16));
  ASSERT_TRUE(decode_language_document(bytes).has_value());
}

TEST(LanguageDocumentBytes, EveryChangedByteAfterTheHeaderIsCorrupt) {
  const std::vector<std::uint8_t> bytes = encoded(fixture_document());
  // Samples every seventh byte from offset 24 on. The file is not resealed, so a flipped bit in
  // the body or in the digest itself makes the two disagree. Changes to the header are left to the
  // next test, as they have other sentences.
  for (std::size_t offset = 24; offset < bytes.size(); offset += 7) {
    std::vector<std::uint8_t> changed = bytes;
    changed[offset] ^= 0x20;
    EXPECT_EQ(error_of(decode_language_document(changed)),
              "Language document is truncated, trailing or corrupt.")
        << offset;
  }
  std::vector<std::uint8_t> longer = bytes;
  longer.push_back(0);
  EXPECT_EQ(error_of(decode_language_document(longer)),
            "Language document is truncated, trailing or corrupt.");
}

// None of the patched files is resealed, yet each gets its specific sentence and not the corrupt
// one. The decoder therefore has to check the header before the digest.
TEST(LanguageDocumentBytes, HeaderRefusalsHaveTheirSentences) {
  const std::vector<std::uint8_t> good = encoded(fixture_document());
  struct Case {
    const char* what;
    std::size_t offset;
    std::uint8_t value;
    const char* sentence;
  };
  // The good file's flags are 7. 0x0F adds an unknown bit, 0x05 keeps the record form without the
  // dialog bit, and 0x01 clears both while the dialog length is still above zero.
  const Case cases[] = {
      {"magic", 0, 'X', "Unsupported, truncated or oversized language document."},
      {"version", 6, 2, "Unsupported, truncated or oversized language document."},
      {"flag bit 3", 8, 0x0F, "Language document has unsupported flags."},
      {"reserved", 10, 1, "Language document has unsupported flags."},
      {"record form alone", 8, 0x05, "Language document has unsupported flags."},
      {"dialog flag clear", 8, 0x01, "Language document has invalid field lengths."},
      {"root over 4096", 13, 0x10, "Language document has invalid field lengths."},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = good;
    // The root length is little-endian at offset 12. Low byte 1 and high byte 0x10 make 0x1001,
    // exactly one over the limit; the low byte of the 14-byte root would have given 4,110.
    if (std::string_view(c.what) == "root over 4096") bytes[12] = 1;  // R = 4,097
    bytes[c.offset] = c.value;
    EXPECT_EQ(error_of(decode_language_document(bytes)), c.sentence) << c.what;
  }
  // One byte less than the 88 fixed bytes.
  EXPECT_EQ(error_of(decode_language_document(std::span(good).first(87))),
            "Unsupported, truncated or oversized language document.");
  // Wrong magic, wrong version and wrong size share one sentence, so the first eight bytes are
  // taken from a good file to leave the size as the only cause.
  std::vector<std::uint8_t> oversized(kMaxLanguageDocumentBytes + 1, 0);
  std::ranges::copy(std::span(good).first(8), oversized.begin());
  EXPECT_EQ(error_of(decode_language_document(oversized)),
            "Unsupported, truncated or oversized language document.");
}

TEST(LanguageDocumentBytes, ASavedRootMustStillBeAValidRoot) {
  LanguageDocument document = fixture_document();
  std::vector<std::uint8_t> bytes = encoded(document);
  bytes[kLanguageDocumentHeaderBytes] = 'g';  // "/games..." becomes "games..."
  // Without a fresh digest the decoder would answer that the document is corrupt and never reach
  // the root.
  reseal(bytes);
  EXPECT_EQ(error_of(decode_language_document(bytes)), "Language source root is invalid or oversized.");
  // 0xFF cannot occur in UTF-8. The patched root is not absolute either, so the sentence also
  // shows that the encoding is checked before the path rule.
  bytes[kLanguageDocumentHeaderBytes] = 0xFF;
  reseal(bytes);
  EXPECT_EQ(error_of(decode_language_document(bytes)), "Language source root is not UTF8.");
}

TEST(LanguageDialogs, RecordRefusalsAndTheSingleForm) {
  const std::vector<std::uint8_t> dialog = testkit::mission_dialog_template_bytes();
  // Writes one record: a 16-bit id, a 32-bit length and that many bytes. Lengths beyond the
  // template are filled with zeros, so the stated length always matches the data and only the
  // value under test is wrong.
  const auto record = [&](std::uint16_t id, std::uint32_t length) {
    base::ByteWriter out;
    out.u16_le(id).u32_le(length);
    for (std::uint32_t i = 0; i < length; ++i) out.u8(i < dialog.size() ? dialog[i] : 0);
    return std::move(out).take();
  };
  const auto joined = [](std::vector<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
  };
  const auto size = static_cast<std::uint32_t>(dialog.size());
  // In order: descending ids, the same id twice, an empty dialog, a dialog over the length limit,
  // and an id that is not supported.
  const std::vector<std::vector<std::uint8_t>> refused = {
      joined({record(2142, size), record(2141, size)}), joined({record(2144, size), record(2144, size)}),
      record(2141, 0), record(2141, 8193), record(2143, size)};
  for (const auto& data : refused) {
    const auto result = decode_language_dialogs(data, true);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(),
              "Language dialog records are unsupported, duplicate, unordered or oversized.");
  }
  std::vector<std::uint8_t> cut = record(2141, size);
  cut.resize(cut.size() - 1);
  EXPECT_EQ(decode_language_dialogs(cut, true).error().message(), "Language dialog record is truncated.");
  // Five bytes do not even hold the 6-byte record header, so the cut falls inside the length
  // field.
  EXPECT_EQ(decode_language_dialogs(std::span(cut).first(5), true).error().message(),
            "Language dialog record is truncated.");
  // Without the record form the whole input is one dialog, and it is filed under 2141.
  const auto single = decode_language_dialogs(dialog, false);
  ASSERT_TRUE(single.has_value());
  ASSERT_EQ(single->size(), 1U);
  EXPECT_EQ(single->begin()->first, 2141);
  // Ids have to ascend but need not follow each other directly.
  const auto two = decode_language_dialogs(joined({record(2141, size), record(2145, size)}), true);
  ASSERT_TRUE(two.has_value());
  EXPECT_EQ(two->size(), 2U);
}

TEST(LanguageDocumentBytes, TheEncoderRefusesWhatTheDecoderWould) {
  LanguageDocument document = fixture_document();
  // The dialog's bytes are valid, so the unsupported id is the only reason for the refusal.
  document.mission_dialogs[2143] = document.mission_dialogs.at(2141);
  EXPECT_EQ(encode_language_document(document).error().message(),
            "Language document has an unsupported mission dialog.");
  // Starts from a fresh document, since the added dialog would otherwise still be there beside the
  // bad root.
  document = fixture_document();
  document.source_root = "relative";
  EXPECT_EQ(encode_language_document(document).error().message(),
            "Language source root is invalid or oversized.");
}

}  // namespace
}  // namespace zk::frontend_languages
