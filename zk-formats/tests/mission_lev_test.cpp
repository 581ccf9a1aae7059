/*
 * Exercises two decoders for mission data: gzip-wrapped level payloads and key=value descriptor
 * text. The level tests build a payload, wrap it in deflate data and a gzip member, and compare
 * the decoded payload or the error kind, usually after damaging one part of an otherwise valid
 * file. The descriptor tests start from one valid text with sixteen keys and change it through
 * `replace_line` or by adding to it. Every test builds its own bytes, so no state is shared and
 * the order of the tests doesn't matter.
 */
#include "zk/formats/mission_lev.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zk/base/sha256.h"
#include "zk/testkit/legacy_terrain_writer.h"
#include "zk/testkit/mission_writer.h"

namespace zk::formats {
namespace {

using LevKind = MissionLevError::Kind;
using DescKind = MissionDescriptorError::Kind;

// Builds a level payload with an embedded mask of 167,040 bytes. That makes it larger than 64 KiB,
// which the compatibility checksum test depends on.
std::vector<std::uint8_t> mask_payload() {
  testkit::LevelPayloadSpec spec;
  spec.graphic_flag = 1;
  spec.names[3] = "Forest";
  spec.mask.assign(167040, 0);
  // The pattern i * 31 repeats every 256 bytes, and i >> 9 raises it by one every 512 bytes. The
  // mask is therefore not uniform but still compresses well, as the zlib test requires.
  for (std::size_t i = 0; i < spec.mask.size(); ++i)
    spec.mask[i] = static_cast<std::uint8_t>(i * 31 + (i >> 9));
  return testkit::write_level_payload(spec);
}

// A plain function with the signature the decoder expects for its hash callback;
// `MissionLevKnownFiles` receives it together with the list of digests.
Sha256Digest sha256_of(base::Bytes bytes) {
  return base::sha256(bytes);
}

// Returns the error of a decode that is expected to fail. ASSERT macros can't be used in a
// function that returns a value, so an unexpected success is recorded by EXPECT_FALSE and a
// default error is returned, which avoids calling `error()` on a result that holds a value.
MissionLevError lev_error(base::Bytes bytes, bool allow = false, const MissionLevKnownFiles& known = {}) {
  const auto decoded = decode_mission_lev(bytes, allow, known);
  EXPECT_FALSE(decoded);
  return decoded ? MissionLevError{} : decoded.error();
}

TEST(MissionLev, StoredDeflateDecodes) {
  const auto payload = testkit::write_level_payload({});
  const auto lev = testkit::write_stored_lev(payload);
  const auto decoded = decode_mission_lev(lev, false);
  ASSERT_TRUE(decoded) << decoded.error().message();
  EXPECT_EQ(decoded->payload, payload);
  EXPECT_EQ(decoded->declared_crc, decoded->computed_crc);
  EXPECT_FALSE(decoded->compatibility);
  // A payload written from the default spec carries a seeded thumbnail; setting `graphic_flag` to
  // 1, as other tests do, yields an embedded mask instead.
  EXPECT_TRUE(std::holds_alternative<SeededThumbnail>(validate_mission_payload(*decoded).graphic));
}

TEST(MissionLev, ZlibDeflateDecodes) {
  const auto payload = mask_payload();
  const auto lev = testkit::write_deflated_lev(payload);
  // Stored blocks can only make the data longer, so a smaller file proves that the decoder is
  // given really compressed blocks.
  ASSERT_LT(lev.size(), payload.size());
  const auto decoded = decode_mission_lev(lev, false);
  ASSERT_TRUE(decoded) << decoded.error().message();
  EXPECT_EQ(decoded->payload, payload);
}

TEST(MissionLev, SizeLimits) {
  // A 262,144-byte file is read: a mask payload behind empty stored blocks that fill the file.
  std::vector<std::uint8_t> exact;
  // The filler comes in units of five bytes, so the space left must be a multiple of five.
  // Lengthening the first name by zero to four characters shifts the payload size until one length
  // fits.
  for (std::size_t name = 0; name < 5 && exact.empty(); ++name) {
    testkit::LevelPayloadSpec spec;
    spec.graphic_flag = 1;
    spec.names[0] = std::string(name, 'n');
    const auto payload = testkit::write_level_payload(spec);
    const auto data = testkit::stored_deflate(payload);
    // 18 is the gzip framing: a ten-byte header plus an eight-byte trailer with CRC and size.
    const std::size_t padding = 262144 - 18 - data.size();
    if (padding % 5 != 0) continue;
    std::vector<std::uint8_t> deflate;
    // Each filler is an empty, non-final stored block: a zero header byte, length 0 and its
    // complement 0xFFFF. It ends on a byte boundary and adds no output, so the real data can
    // follow directly and the CRC and size stay those of `payload`.
    for (std::size_t i = 0; i < padding / 5; ++i) deflate.insert(deflate.end(), {0, 0, 0, 0xFF, 0xFF});
    deflate.insert(deflate.end(), data.begin(), data.end());
    exact = testkit::write_gzip_member(deflate, payload);
  }
  // This also fails if no name length fitted, because `exact` is then still empty.
  ASSERT_EQ(exact.size(), 262144u);
  const auto decoded = decode_mission_lev(exact, false);
  ASSERT_TRUE(decoded) << decoded.error().message();
  EXPECT_TRUE(std::holds_alternative<EmbeddedMask>(validate_mission_payload(*decoded).graphic));
  // One byte more is Size before the header is looked at.
  std::vector<std::uint8_t> big(262145, 0);
  EXPECT_EQ(lev_error(big).kind, LevKind::Size);
}

TEST(MissionLev, InvalidFiles) {
  const auto payload = testkit::write_level_payload({});
  const auto deflate = testkit::stored_deflate(payload);
  // Wraps the same valid deflate data each time and overrides only the gzip fields named in
  // `spec`, so each case differs from a good file in one respect.
  auto with_spec = [&](testkit::GzipMemberSpec spec) {
    return testkit::write_gzip_member(deflate, payload, spec);
  };
  auto lev = testkit::write_stored_lev(payload);
  auto wrong_magic = lev;
  // The second magic byte of gzip is 0x8B.
  wrong_magic[1] = 0x8C;
  auto broken_deflate = lev;
  // Deflate data starts at offset 10, right after the fixed header. The bits of 0x07 read as final
  // block (1) and type 3 (11).
  broken_deflate[10] = 0x07;  // reserved block type 3
  std::vector<std::uint8_t> unfinished = deflate;
  // Without the final bit the decoder must look for another block, and the data ends there.
  unfinished[0] = 0;  // the stored block is no longer the final one
  std::vector<std::uint8_t> bad_payload = payload;
  // The CRC is computed over the altered payload, so this file passes all the container checks and
  // is refused only when the payload itself is examined.
  bad_payload[0] = 9;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    LevKind expected;
  };
  // 17 bytes is one less than header and trailer together need. FLG 8 is the gzip flag for a
  // stored file name. An ISIZE of 262145 is refused as Size because it exceeds the limit, whereas
  // one that is merely off by one from the real length is UncompressedSize.
  const std::vector<Case> cases = {
      {"17 bytes", std::vector<std::uint8_t>(lev.begin(), lev.begin() + 17), LevKind::Header},
      {"magic", wrong_magic, LevKind::Header},
      {"FLG 8", with_spec({.flags = 8}), LevKind::UnsupportedHeader},
      {"ISIZE above limit", with_spec({.isize = 262145}), LevKind::Size},
      {"reserved block", broken_deflate, LevKind::Deflate},
      {"garbage before trailer", with_spec({.between = {0x00}}), LevKind::IncompleteOrTrailingDeflate},
      {"unfinished", testkit::write_gzip_member(unfinished, payload), LevKind::IncompleteOrTrailingDeflate},
      {"short ISIZE", with_spec({.isize = static_cast<std::uint32_t>(payload.size() - 1)}),
       LevKind::UncompressedSize},
      {"long ISIZE", with_spec({.isize = static_cast<std::uint32_t>(payload.size() + 1)}),
       LevKind::UncompressedSize},
      {"crc", with_spec({.crc = 1234}), LevKind::CrcMismatch},
      {"payload", testkit::write_stored_lev(bad_payload), LevKind::Payload},
  };
  for (const Case& c : cases) EXPECT_EQ(lev_error(c.bytes).kind, c.expected) << c.name;

  // A CRC mismatch carries both values, the one from the trailer and the one computed from the
  // payload.
  const auto mismatch = lev_error(with_spec({.crc = 1234}));
  EXPECT_EQ(mismatch.declared, 1234u);
  EXPECT_EQ(mismatch.computed, testkit::crc32_of(payload));
  EXPECT_EQ(lev_error(with_spec({.flags = 8})).message(),
            "invalid or unsupported mission LEV: UnsupportedHeader");
  EXPECT_EQ(lev_error(testkit::write_stored_lev(bad_payload)).message(),
            "invalid or unsupported mission LEV: Payload(UnsupportedMode(9))");
}

TEST(MissionLev, CompatibilityChecksum) {
  std::vector<std::uint8_t> payload = mask_payload();
  // The two checksums differ only for payloads above 64 KiB. With a smaller one, the file built
  // below would simply have a correct CRC and never reach the compatibility rule.
  ASSERT_GT(payload.size(), 65536u);
  const std::uint32_t compatible = mission_lev_compatibility_crc(payload);
  ASSERT_NE(compatible, testkit::crc32_of(payload));
  const auto lev = testkit::write_gzip_member(testkit::stored_deflate(payload), payload, {.crc = compatible});
  // The digest covers the whole file including its gzip framing, not the payload.
  const std::vector<Sha256Digest> known = {sha256_of(lev)};
  const std::vector<Sha256Digest> unknown = {Sha256Digest{}};

  // Acceptance needs three things together: the switch is on, the file's digest is in the list,
  // and the trailer holds the compatibility checksum.
  const auto accepted = decode_mission_lev(lev, true, {known, sha256_of});
  ASSERT_TRUE(accepted) << accepted.error().message();
  EXPECT_TRUE(accepted->compatibility);
  EXPECT_EQ(accepted->declared_crc, compatible);

  // Taking away one condition at a time (switch off, digest not listed, no list or hash function)
  // gives the same ordinary mismatch, with the standard CRC as the computed value.
  const MissionLevError expected{LevKind::CrcMismatch, compatible, testkit::crc32_of(payload), {}};
  EXPECT_EQ(lev_error(lev, false, {known, sha256_of}), expected);
  EXPECT_EQ(lev_error(lev, true, {unknown, sha256_of}), expected);
  EXPECT_EQ(lev_error(lev, true, {}), expected);

  // A seeded thumbnail is never accepted through the rule.
  const auto thumbnail = testkit::write_level_payload({});
  // For a payload this small the compatibility checksum equals the standard CRC, so one bit is
  // flipped; otherwise the file would be valid and decode normally.
  const auto small = testkit::write_gzip_member(testkit::stored_deflate(thumbnail), thumbnail,
                                                {.crc = mission_lev_compatibility_crc(thumbnail) ^ 1});
  EXPECT_EQ(lev_error(small, true, {std::vector<Sha256Digest>{sha256_of(small)}, sha256_of}).kind,
            LevKind::CrcMismatch);
}

TEST(MissionLev, CompatibilityChecksumEqualsCrcBelow64KiB) {
  const auto payload = testkit::write_level_payload({});
  EXPECT_EQ(mission_lev_compatibility_crc(payload), testkit::crc32_of(payload));
}

// Gives the key at index i the value i + 1. The edits below rely on this: `mine_count=3` is at
// index 2 and `Oildrums=16` is the last key.
std::array<std::uint32_t, 16> sample_values() {
  std::array<std::uint32_t, 16> values{};
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::uint32_t>(i + 1);
  return values;
}

// Passes pointer and length, not a C string, so a zero byte inside the text reaches the parser.
std::expected<MissionDescriptor, MissionDescriptorError> parse_text(const std::string& text) {
  return parse_mission_option_text(
      base::Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Replaces the first occurrence of `from`, which needn't be a whole line; the newline after it
// stays. If `from` is missing, the expectation fails and `replace` then throws for the invalid
// position, so a mistyped line can't go unnoticed.
std::string replace_line(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos);
  return text.replace(at, from.size(), to);
}

TEST(MissionDescriptor, ReadsSixteenKeys) {
  const std::string text = testkit::mission_descriptor_text(sample_values());
  const auto descriptor = parse_text(text);
  ASSERT_TRUE(descriptor) << descriptor.error().message();
  EXPECT_EQ(descriptor->values, sample_values());
  EXPECT_EQ(descriptor->text.size(), text.size());
}

TEST(MissionDescriptor, ValueForms) {
  const std::string base = testkit::mission_descriptor_text(sample_values());
  struct Case {
    const char* name;
    std::string line;
    std::uint32_t value;
  };
  // Blanks and tabs between the equals sign and the digits are skipped, and a closed comment after
  // the number is ignored. The doubled backslashes are C++ escapes for single ones.
  const std::vector<Case> cases = {
      {"plain", "mine_count=5", 5},
      {"blank after equals", "mine_count= 5", 5},
      {"comment", "mine_count=4 *\\ four mines \\*", 4},
      {"three digits", "mine_count=123", 123},
      {"tab and digits", "mine_count=\t42", 42},
  };
  for (const Case& c : cases) {
    const auto descriptor = parse_text(replace_line(base, "mine_count=3", c.line));
    ASSERT_TRUE(descriptor) << c.name << ": " << descriptor.error().message();
    EXPECT_EQ(descriptor->values[2], c.value) << c.name;
  }
  // Three kinds of line are skipped without an error: one wrapped in comment marks, an empty one
  // and one holding only blanks.
  const auto with_skipped = parse_text("*/ a comment line /*\n\n" + base + "   \n");
  EXPECT_TRUE(with_skipped);
}

TEST(MissionDescriptor, InvalidTexts) {
  const std::string base = testkit::mission_descriptor_text(sample_values());
  // Removes the record but leaves its newline. The empty line is skipped, so the only fault left
  // is the missing key.
  const auto without = [&](const std::string& line) { return replace_line(base, line, ""); };
  struct Case {
    const char* name;
    std::string text;
    MissionDescriptorError expected;
  };
  // The 1024-byte text is padded with newlines, which are harmless in themselves, so only its size
  // can be the cause. The zero byte is added through `std::string(1, '\0')` because a "\0" literal
  // would append nothing. Names must match exactly: a blank before the equals sign or a different
  // case makes the record unknown, while a known name with a bad value is an invalid field.
  const std::vector<Case> cases = {
      {"empty", "", {DescKind::Size, {}}},
      {"1024 bytes", base + std::string(1024 - base.size(), '\n'), {DescKind::Size, {}}},
      {"high byte", base + "\xE9", {DescKind::Encoding, {}}},
      {"zero byte", base + std::string(1, '\0'), {DescKind::Encoding, {}}},
      {"blank before equals",
       replace_line(base, "round_time=1", "round_time =1"),
       {DescKind::UnknownRecord, {}}},
      {"case", replace_line(base, "round_time=1", "Round_time=1"), {DescKind::UnknownRecord, {}}},
      {"no equals", base + "hello\n", {DescKind::UnknownRecord, {}}},
      {"missing Oildrums", without("Oildrums=16"), {DescKind::MissingField, "Oildrums"}},
      {"duplicate", base + "mine_count=2\n", {DescKind::DuplicateField, "mine_count"}},
      {"letters", replace_line(base, "turn_time=2", "turn_time=abc"), {DescKind::InvalidField, "turn_time"}},
      {"empty value", replace_line(base, "turn_time=2", "turn_time="), {DescKind::InvalidField, "turn_time"}},
      {"open comment",
       replace_line(base, "mine_count=3", "mine_count=4 *\\ four"),
       {DescKind::InvalidField, "mine_count"}},
  };
  for (const Case& c : cases) {
    const auto result = parse_text(c.text);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), c.expected) << c.name << ": " << result.error().debug_string();
  }
  EXPECT_EQ(parse_text(without("Oildrums=16")).error().message(),
            "unsupported mission descriptor: MissingField(\"Oildrums\")");
}

}  // namespace
}  // namespace zk::formats
