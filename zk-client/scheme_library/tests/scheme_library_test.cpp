// The scheme library: files made by the writer and then changed, the user-copy name rules, the
// record checks, the update of the list and its 128-record bound.
#include "zk/scheme_library/scheme_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/sha256.h"
#include "zk/testkit/scheme_writer.h"

namespace zk::scheme_library {
namespace {

// Checks the scheme library's file format, name rules and record updates through their public
// functions. The file tests encode a library to get a good file, change single bytes at fixed
// offsets, and compare the sentence the reader answers with. Because a digest closes the file, a
// change meant for the record checks has to be followed by reseal, while an unsealed change shows
// which checks come before the digest. The remaining tests call the name checks, the record check
// and the update functions directly on libraries held in memory.
std::vector<std::uint8_t> options_image() { return testkit::write_default_option_scheme(); }
std::vector<std::uint8_t> weapons_image() { return testkit::write_playable_weapon_scheme(); }

SchemeRecord record(std::string name, bool weapons) {
  return SchemeRecord{std::move(name), weapons ? weapons_image() : options_image(), weapons};
}

// Gives an empty vector after a failed encode, so the test goes on and fails at its own checks.
// The error is read only when the expectation fails, since gtest evaluates the streamed message
// only then.
std::vector<std::uint8_t> encoded(const SchemeLibrary& library) {
  auto bytes = encode_scheme_library(library);
  EXPECT_TRUE(bytes.has_value()) << bytes.error();
  return bytes.value_or(std::vector<std::uint8_t>{});
}

// The digest put right again after a change, so that the checks behind it are reached.
void reseal(std::vector<std::uint8_t>& file) {
  // The digest covers everything before the last 32 bytes, header included. The file must already
  // have those 32 bytes at its end, because they are overwritten and not appended.
  const base::Digest digest = base::sha256(base::Bytes(file).first(file.size() - kSchemeDigestBytes));
  std::copy(digest.begin(), digest.end(), file.end() - static_cast<std::ptrdiff_t>(kSchemeDigestBytes));
}

// Success is turned into the word "decoded", so one string comparison tells a wrong sentence from
// a file that was unexpectedly accepted.
std::string decode_error(const std::vector<std::uint8_t>& file) {
  auto decoded = decode_scheme_library(file);
  return decoded ? std::string("decoded") : decoded.error();
}

std::string repeat(std::string_view piece, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += piece;
  return out;
}

// 48 characters of two UTF-8 bytes each: the longest name the rules admit (96 bytes). The last two
// are small letters of U+00E0 to U+00FE (without ÷), which keep 900 names distinct.
std::string longest_name(std::size_t index) {
  // Maps n to one of 30 letters. The step past U+00F7 keeps the division sign out: n = 22 gives
  // U+00F6, n = 23 gives U+00F8 and n = 29 gives U+00FE.
  auto letter = [](std::size_t n) {
    char32_t c = U'\u00e0' + static_cast<char32_t>(n % 30);
    if (c >= U'\u00f7') ++c;
    std::string out;
    // Two-byte UTF-8: the lead byte carries the bits above the low six, the second byte the low
    // six. U+00E0 becomes C3 A0.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
    return out;
  };
  // The index is written in base 30, high digit first: 127 gives digits 4 and 7, so U+00E4 and
  // U+00E7. All letters are small, so comparing without case cannot make two of these names equal.
  return repeat("\u00e9", 46) + letter(index / 30) + letter(index);
}

TEST(SchemeLibraryFile, EmptyLibraryIsExactlyTheHeaderAndTheDigest) {
  const std::vector<std::uint8_t> file = encoded({});
  // 16 header bytes (8 of magic, 4 of version, 4 of count) and 32 digest bytes.
  ASSERT_EQ(file.size(), 48u);
  auto decoded = decode_scheme_library(file);
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_TRUE(decoded->empty());
}

TEST(SchemeLibraryFile, RoundTripKeepsOrderKindsAndBytes) {
  // The same name stands in both kinds on purpose: a name has to be unique only within its kind.
  SchemeLibrary library{record("Alpha", false), record("Alpha", true), record("Beta", false)};
  library[2].payload.resize(140, 0);  // the library keeps incomplete option images
  auto decoded = decode_scheme_library(encoded(library));
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_EQ(*decoded, library);
}

TEST(SchemeLibraryFile, FileLengthFollowsTheRecordsAndTheLargestLibraryRoundTrips) {
  // 48 + 128 × (8 + 144 + 5,344) bytes is the largest file the record bounds describe; no name of
  // 144 bytes passes the name rules (every Windows-1252 letter takes at most two UTF-8 bytes), so
  // the largest library that encodes has 96-byte names.
  EXPECT_EQ(kMinSchemeLibraryBytes + kMaxSchemeRecords * (kSchemeRecordHeaderBytes + kMaxSchemeNameBytes +
                                                          kMaxSchemePayloadBytes),
            703'536u);
  SchemeLibrary library;
  // Every record needs its own name, because the reader refuses duplicates within a kind and all
  // 128 are weapon schemes.
  for (std::size_t i = 0; i < kMaxSchemeRecords; ++i) library.push_back(SchemeRecord{longest_name(i), weapons_image(), true});
  const std::vector<std::uint8_t> file = encoded(library);
  EXPECT_EQ(file.size(), 48u + 128u * (8u + 96u + 5344u));
  auto decoded = decode_scheme_library(file);
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_EQ(*decoded, library);
}

// Built by hand byte by byte, as the writer cannot be relied on to produce a name that breaks the
// rules.
TEST(SchemeLibraryFile, ARecordOf144ByteNameIsReadToItsNameRule) {
  // A hand-made file of the largest counted size passes the size, count and digest checks and is
  // refused only by the record's name rule.
  std::vector<std::uint8_t> file(kSchemeLibraryMagic.begin(), kSchemeLibraryMagic.end());
  auto u32 = [&](std::uint32_t v) {
    // Least significant byte first: 5,344 is 0x14E0 and goes out as E0 14 00 00.
    for (int s = 0; s < 32; s += 8) file.push_back(static_cast<std::uint8_t>(v >> s));
  };
  u32(1);
  u32(128);
  for (int i = 0; i < 128; ++i) {
    // The start of a record header: kind 2 for weapons, the name length in one byte, and two flag
    // bytes that must be zero. The four-byte payload length follows.
    file.insert(file.end(), {2, 144, 0, 0});
    u32(5344);
    // Plain letters, so the length is the only thing wrong with the name. All 128 names are equal
    // as well, yet the name rule answers before any duplicate is reported.
    file.insert(file.end(), 144, 'a');
    // Held in a variable because begin and end must come from the same vector; two calls would
    // give iterators into two different ones.
    const auto image = weapons_image();
    file.insert(file.end(), image.begin(), image.end());
  }
  // Makes room for the digest, which reseal then writes over these zero bytes.
  file.resize(file.size() + kSchemeDigestBytes);
  reseal(file);
  EXPECT_EQ(file.size(), 703'536u);
  EXPECT_EQ(decode_error(file), kUserCopyNameRule);
}

TEST(SchemeLibraryFile, ChangedFilesGiveTheirOwnSentence) {
  // The cases rely on this layout: the version is at 8, the count at 12, and the first record
  // starts at 16 with its kind, then name length at 17, flags at 18, payload length at 20 and the
  // name at 24.
  const std::vector<std::uint8_t> good = encoded({record("Alpha", false), record("Gamma", true)});
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> change;
    // False leaves the old digest in place. The expected sentence then also proves that the check
    // comes before the digest comparison.
    bool seal;
    std::string_view sentence;
  };
  // Size, magic, version and count are judged without a valid digest; the size comes before the
  // version, as the case with both wrong shows. The sealed cases reach the records. Count 3 looks
  // for a third header where the data has ended, and count 1 leaves the second record over as
  // trailing data. E1 14 is 5,345, one above the payload bound. FF never occurs in UTF-8, while a
  // dot is valid text that the name rule refuses.
  const std::vector<Case> cases = {
      {"47 bytes", [](auto& f) { f.resize(47); }, false, kInvalidSchemeLibrary},
      {"1,048,577 bytes", [](auto& f) { f.resize(1'048'577, 0); }, false, kInvalidSchemeLibrary},
      {"1,048,577 bytes, wrong version too", [](auto& f) { f.resize(1'048'577, 0); f[8] = 9; }, false,
       kInvalidSchemeLibrary},
      {"magic", [](auto& f) { f[6] = 'X'; }, false, kInvalidSchemeLibrary},
      {"version", [](auto& f) { f[8] = 2; }, false, kUnsupportedSchemeLibraryVersion},
      {"count 129", [](auto& f) { f[12] = 129; }, false, kCountedOversizedLibrary},
      {"count 3", [](auto& f) { f[12] = 3; }, true, kTruncatedRecordHeader},
      {"kind 3", [](auto& f) { f[16] = 3; }, true, kUnknownSchemeKind},
      {"flags", [](auto& f) { f[18] = 1; }, true, kUnsupportedRecordFlags},
      {"name length 0", [](auto& f) { f[17] = 0; }, true, kCountedOversizedRecord},
      {"name length 145", [](auto& f) { f[17] = 145; }, true, kCountedOversizedRecord},
      {"payload 5,345", [](auto& f) { f[20] = 0xE1; f[21] = 0x14; }, true, kCountedOversizedRecord},
      {"name encoding", [](auto& f) { f[24] = 0xFF; }, true, kInvalidSchemeNameEncoding},
      {"name rule", [](auto& f) { f[24] = '.'; }, true, kUserCopyNameRule},
      {"count 1 with two records", [](auto& f) { f[12] = 1; }, true, kTrailingSchemeData},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that changes do not add up.
    std::vector<std::uint8_t> file = good;
    c.change(file);
    if (c.seal) reseal(file);
    EXPECT_EQ(decode_error(file), c.sentence) << c.what;
  }
}

TEST(SchemeLibraryFile, TruncatedNameAndPayloadAreTold) {
  // The last record's lengths made longer than what is left before the digest.
  std::vector<std::uint8_t> one = encoded({record("Alpha", false)});
  std::vector<std::uint8_t> header_only(one.begin(), one.begin() + 16);
  header_only[12] = 1;
  // An options record announcing a 100-byte name and no payload, followed by only two name bytes.
  // 100 is within the bound of 144, so the length itself is accepted and the shortage is what gets
  // reported.
  header_only.insert(header_only.end(), {1, 100, 0, 0, 0, 0, 0, 0, 'A', 'B'});
  header_only.resize(header_only.size() + 32);
  reseal(header_only);
  EXPECT_EQ(decode_error(header_only), kTruncatedSchemeName);
  std::vector<std::uint8_t> payload = one;
  // Byte 20 is the low byte of the payload length. The payload starts at 16 + 8 + 5 = 29, so 200
  // bytes would run to 229, while the digest already begins at 164.
  payload[20] = 200;  // 200 option bytes announced, 135 present
  reseal(payload);
  EXPECT_EQ(decode_error(payload), kTruncatedSchemePayload);
}

TEST(SchemeLibraryFile, CountOneWithoutARecordIsATruncatedHeader) {
  std::vector<std::uint8_t> file = encoded({});
  file[12] = 1;
  reseal(file);
  EXPECT_EQ(decode_error(file), kTruncatedRecordHeader);
}

TEST(SchemeLibraryFile, AnyChangedByteBetweenTheHeaderAndTheDigestFailsTheChecksum) {
  const std::vector<std::uint8_t> good = encoded({record("Alpha", false), record("Beta", true)});
  // The first 16 bytes are left out because their damage has sentences of its own. Nothing is
  // resealed, so the digest must answer before any record is read: the change at 18 sets a flag,
  // which gives the flags sentence only in a resealed file.
  for (std::size_t offset = 16; offset < good.size() - kSchemeDigestBytes; ++offset) {
    std::vector<std::uint8_t> file = good;
    file[offset] ^= 0x01;
    ASSERT_EQ(decode_error(file), kSchemeLibraryChecksum) << offset;
  }
}

TEST(SchemeLibraryFile, DuplicatesAreNamesOfOneKindEqualIgnoringCase) {
  // The writer keeps no duplicates out; the reader refuses them.
  EXPECT_EQ(decode_error(encoded({record("Alpha", false), record("ALPHA", false)})), kDuplicateSchemeName);
  // Case is ignored for accented letters too, so lowering ASCII alone would miss this pair.
  EXPECT_EQ(decode_error(encoded({record("\u00c9t\u00e9", true), record("\u00e9T\u00c9", true)})),
            kDuplicateSchemeName);
  // Equal names of different kinds are no duplicates.
  EXPECT_EQ(decode_error(encoded({record("Alpha", false), record("Alpha", true)})), "decoded");
}

TEST(UserCopyNames, RulesAndTheirSentences) {
  struct Case {
    std::string name;
    std::string sentence;  // empty: accepted
  };
  // The limit counts characters, not bytes: 48 two-byte letters make 96 bytes and pass, while 49
  // plain letters fail. The euro sign exists in Windows-1252 but breaks the name rule; U+0101 has
  // no place in that code page and gets the encoding refusal instead.
  const std::vector<Case> cases = {
      {repeat("\u00e9", 48), ""},
      {"Fast_1-b", ""},
      {"\u00b2\u00bd\u00b5\u00df", ""},
      {std::string(48, 'a'), ""},
      {std::string(49, 'a'), std::string(kUserCopyNameRule)},
      {"", std::string(kUserCopyNameRule)},
      {std::string(145, 'a'), std::string(kUserCopyNameRule)},
      {"two words", std::string(kUserCopyNameRule)},
      {"dot.name", std::string(kUserCopyNameRule)},
      {"euro\u20ac", std::string(kUserCopyNameRule)},
      {"\u0101", std::string(kUserCopyEncodingPrefix)},
  };
  for (const Case& c : cases) {
    auto checked = check_user_copy_name(c.name);
    if (c.sentence.empty()) {
      ASSERT_TRUE(checked.has_value()) << c.name << ": " << checked.error();
      // An accepted name comes back exactly as typed, its case included; lowering is left to the
      // key.
      EXPECT_EQ(checked->name, c.name);
    } else {
      ASSERT_FALSE(checked.has_value()) << c.name;
      // This refusal is compared by its beginning only, so whatever follows the prefix is not
      // fixed here.
      if (c.sentence == kUserCopyEncodingPrefix)
        EXPECT_TRUE(checked.error().starts_with(kUserCopyEncodingPrefix)) << checked.error();
      else
        EXPECT_EQ(checked.error(), c.sentence) << c.name;
    }
  }
}

TEST(UserCopyNames, DeviceNamesGetAPlainSentenceAndKeysAreLowerCase) {
  for (std::string_view device : {"con", "NUL", "com1", "Lpt3"}) {
    auto checked = check_user_copy_name(device);
    ASSERT_FALSE(checked.has_value()) << device;
    EXPECT_EQ(checked.error(), reserved_device_name_refusal(device));
    // The internal name of the error must not show up in text meant for the player.
    EXPECT_EQ(checked.error().find("ReservedWindowsName"), std::string::npos) << checked.error();
  }
  EXPECT_EQ(reserved_device_name_refusal("CON"),
            "CON is a name Windows keeps for a device. Choose another name.");
  // The key lowers the accented capital as well and leaves the underscore alone.
  EXPECT_EQ(user_copy_name_key("\u00c9TAT_Fast"), "\u00e9tat_fast");
}

// The saved-scheme name: one rule and one sentence for both front ends; nothing is cut or trimmed.
TEST(SchemeNames, BadNamesPerCauseGetTheirOneSentence) {
  struct Case {
    std::string name;
    std::string sentence;  // empty: accepted
  };
  const std::string rule(kSchemeNameRule);
  // The bound here is 20 characters, again not bytes: 20 two-byte letters pass. Reserved names are
  // matched whole and in any case, so "Defaults" passes where "DEFAULT" does not. The explicit
  // length 8 keeps the embedded NUL; without it the string would end as "nul" and get the device
  // sentence. Unlike a user-copy name, U+0101 gets the general rule here.
  const std::vector<Case> cases = {
      {"Fast", ""},
      {std::string(20, 'a'), ""},
      {repeat("\u00e9", 20), ""},
      {"Fast_1-b", ""},
      {"Defaults", ""},
      {std::string(21, 'a'), rule},
      {repeat("\u00e9", 21), rule},
      {std::string(48, 'a'), rule},
      {"", rule},
      {" ", rule},
      {" Fast", rule},
      {"two words", rule},
      {"tab\there", rule},
      {std::string("nul\0byte", 8), rule},
      {"bell\x07", rule},
      {"line\nfeed", rule},
      {"del\x7f", rule},
      {"\xC3", rule},
      {"\u0101", rule},
      {"CON", reserved_device_name_refusal("CON")},
      {"nul", reserved_device_name_refusal("nul")},
      {"Com1", reserved_device_name_refusal("Com1")},
      {"LPT9", reserved_device_name_refusal("LPT9")},
      {"Default", std::string(kBuiltInSchemeNameRefusal)},
      {"default", std::string(kBuiltInSchemeNameRefusal)},
      {"DEFAULT", std::string(kBuiltInSchemeNameRefusal)},
  };
  for (const Case& c : cases) {
    auto checked = check_scheme_name(c.name);
    if (c.sentence.empty()) {
      ASSERT_TRUE(checked.has_value()) << c.name << ": " << checked.error();
      EXPECT_EQ(checked->name, c.name);
    } else {
      ASSERT_FALSE(checked.has_value()) << c.name;
      EXPECT_EQ(checked.error(), c.sentence) << c.name;
    }
  }
}

TEST(SchemeRecords, PayloadChecksByKind) {
  std::vector<std::uint8_t> short_weapons = weapons_image();
  // One byte short is enough for a weapon scheme to be refused, whereas an option image of unusual
  // length is kept as it is.
  short_weapons.pop_back();
  auto weapons = validate_scheme_record("W", SchemeKind::Weapons, short_weapons);
  ASSERT_FALSE(weapons.has_value());
  EXPECT_TRUE(weapons.error().starts_with("invalid weapon scheme: ")) << weapons.error();
  std::vector<std::uint8_t> long_options = options_image();
  long_options.resize(140, 0);
  auto options = validate_scheme_record("O", SchemeKind::Options, long_options);
  ASSERT_TRUE(options.has_value()) << options.error();
  EXPECT_EQ(options->payload, long_options);
  EXPECT_FALSE(options->is_weapons);
  // 4,097 is below the 5,344 bytes a record header may announce, so it is the tighter bound for
  // options that answers.
  auto oversized = validate_scheme_record("O", SchemeKind::Options, std::vector<std::uint8_t>(4097, 'O'));
  ASSERT_FALSE(oversized.has_value());
  EXPECT_EQ(oversized.error(), "Option import has 4097 bytes; limit is 4096");
}

TEST(SchemeLibraryUpdate, CaseVariantReplacesInPlaceWithTheNewSpelling) {
  SchemeLibrary library{record("Fast", false), record("Slow", false), record("Fast", true)};
  SchemeRecord replacement = record("fast", false);
  replacement.payload = testkit::write_default_option_scheme(false);
  ASSERT_TRUE(upsert_scheme_record(library, replacement).has_value());
  ASSERT_EQ(library.size(), 3u);
  // The whole record is compared, so the new spelling and the new payload must both have arrived
  // in the old position.
  EXPECT_EQ(library[0], replacement);
  EXPECT_EQ(library[2].name, "Fast");
  // A name new to its kind goes to the end.
  ASSERT_TRUE(upsert_scheme_record(library, record("New", true)).has_value());
  EXPECT_EQ(library.back().name, "New");
}

TEST(SchemeLibraryUpdate, The129thDistinctRecordIsRefusedAndABadRecordChangesNothing) {
  SchemeLibrary library;
  // Even indexes are weapon schemes and odd ones options, so the bound of 128 is shown to count
  // both kinds together.
  for (std::size_t i = 0; i < kMaxSchemeRecords; ++i)
    ASSERT_TRUE(upsert_scheme_record(library, record(longest_name(i), i % 2 == 0)).has_value()) << i;
  const SchemeLibrary before = library;
  auto full = upsert_scheme_record(library, record("Another", false));
  ASSERT_FALSE(full.has_value());
  EXPECT_EQ(full.error(), kSchemeLibraryFull);
  EXPECT_EQ(library, before);
  // A replacement still fits.
  EXPECT_TRUE(upsert_scheme_record(library, record(longest_name(0), true)).has_value());
  auto bad = upsert_scheme_record(library, SchemeRecord{"Bad", std::vector<std::uint8_t>(10, 0), true});
  EXPECT_FALSE(bad.has_value());
  EXPECT_EQ(library.size(), kMaxSchemeRecords);
}

// The workshop's save and delete: a save replaces the same name in any case of its own kind only,
// a delete leaves out that name's record of its kind and keeps the others in order.
TEST(SchemeLibraryUpdate, SaveAndDeleteTouchTheSameNameOfTheirKindOnly) {
  const std::vector<std::uint8_t> short_options = testkit::write_default_option_scheme(false);
  SchemeLibrary library{record("fast", true), record("Fast", false), record("Slow", true)};
  // Replaces "fast" at position 0, the weapon scheme, and must leave the options record "Fast" at
  // position 1 alone.
  ASSERT_TRUE(upsert_scheme_record(library, record("Fast", true)).has_value());
  ASSERT_EQ(library.size(), 3u);
  EXPECT_EQ(library[0].name, "Fast");
  EXPECT_EQ(library[1].payload, options_image());
  ASSERT_TRUE(upsert_scheme_record(library, SchemeRecord{"FAST", short_options, false}).has_value());
  EXPECT_EQ(library[1].payload, short_options);

  // Removal works on a copy, so that library still supplies the expected records.
  SchemeLibrary removed = library;
  auto options_gone = remove_scheme_record(removed, SchemeKind::Options, "fast");
  ASSERT_TRUE(options_gone.has_value()) << options_gone.error();
  EXPECT_TRUE(*options_gone);
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(removed, (SchemeLibrary{library[0], library[2]}));
  auto weapons_gone = remove_scheme_record(removed, SchemeKind::Weapons, "FAST");
  ASSERT_TRUE(weapons_gone.has_value());
  EXPECT_TRUE(*weapons_gone);
  EXPECT_EQ(removed, (SchemeLibrary{library[2]}));

  // A name that is not there, or not a user-copy name at all, leaves the library as it was.
  const SchemeLibrary before = removed;
  // "Slow" exists, but as a weapon scheme. Asking for it under options is no error: the call
  // succeeds and answers false.
  auto absent = remove_scheme_record(removed, SchemeKind::Options, "Slow");
  ASSERT_TRUE(absent.has_value());
  EXPECT_FALSE(*absent);
  // A name that breaks the rules is an error, not a plain "not found".
  auto refused = remove_scheme_record(removed, SchemeKind::Weapons, "two words");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), kUserCopyNameRule);
  EXPECT_EQ(removed, before);
}

TEST(SchemeLibraryUpdate, NextRecordOfKindWalksInLibraryOrder) {
  const SchemeLibrary library{record("A", false), record("B", true), record("C", false)};
  auto position = library.cbegin();
  std::vector<std::string> names;
  // The call moves position past the record it returns, which is what lets the loop go from A over
  // B to C and then end on an empty result.
  while (auto next = next_record_of_kind(position, library.cend(), SchemeKind::Options))
    names.push_back(next->name);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "C"}));
}

TEST(LegacyUserCopies, FileNameIsTheTypedNameAndTheKindsExtension) {
  // The empty fallback turns a refusal into a failed comparison instead of reading a value that is
  // not there.
  EXPECT_EQ(legacy_user_copy_file_name(record("Fast", false)).value_or(""), "Fast.opt");
  EXPECT_EQ(legacy_user_copy_file_name(record("Fast", true)).value_or(""), "Fast.wep");
  // Dots and slashes fail the name rule, so a typed name cannot lead into another folder.
  EXPECT_FALSE(legacy_user_copy_file_name("../x", SchemeKind::Options).has_value());
  // The overload taking a record checks the payload too: the name is fine, but two bytes are no
  // weapon scheme.
  EXPECT_FALSE(legacy_user_copy_file_name(SchemeRecord{"Fast", {1, 2}, true}).has_value());
}

}  // namespace
}  // namespace zk::scheme_library
