// Cue metadata lists: layout, limits, tags, texts and WAV file name rules.
#include "zk/formats/cue_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zk/testkit/cue_writer.h"

namespace zk::formats {
namespace {

using testkit::CueContent;
using testkit::write_cue_list;

std::vector<CueContent> three_cues() {
  return {{"Hello", "HELLO.WAV", "a greeting"}, {"Bye", "bye.wav", ""}, {"", "x y.wav", "spaces"}};
}

TEST(CueList, ParsesEntriesInFileOrder) {
  const auto bytes = write_cue_list(three_cues(), 0xDEADBEEF);
  auto parsed = parse_bank_names(bytes);
  ASSERT_TRUE(parsed.has_value()) << parsed.error().message();
  ASSERT_EQ(parsed->entries.size(), 3u);
  EXPECT_EQ(parsed->entries[0].name, "Hello");
  EXPECT_EQ(parsed->entries[0].wav_filename, "HELLO.WAV");
  EXPECT_EQ(parsed->entries[0].description, "a greeting");
  EXPECT_EQ(parsed->entries[2].wav_filename, "x y.wav");
  EXPECT_EQ(parsed->bytes.size(), bytes.size());
  // The names are views into the caller's buffer, which must outlive the result. The second record
  // starts at 14 + 6 + 10 + 11 = 41; its two-byte tag and one length byte put the text at 44.
  EXPECT_EQ(static_cast<const void*>(parsed->entries[1].name.data()),
            static_cast<const void*>(bytes.data() + 44));
}

TEST(CueList, EmptyListAndTrailerBoundary) {
  // A count of zero is still followed by a four-byte trailer, so six bytes is the shortest list.
  // Five leave three bytes at offset 2, and seven leave one byte over.
  const std::vector<std::uint8_t> six = {0, 0, 1, 2, 3, 4};
  EXPECT_TRUE(parse_bank_names(six)->entries.empty());
  const std::vector<std::uint8_t> five = {0, 0, 1, 2, 3};
  EXPECT_EQ(
      parse_bank_names(five).error().message(),
      "invalid or unsupported cue metadata: Truncated(Truncated { offset: 2, requested: 4, remaining: 3 })");
  const std::vector<std::uint8_t> seven = {0, 0, 1, 2, 3, 4, 5};
  EXPECT_EQ(parse_bank_names(seven).error().message(),
            "invalid or unsupported cue metadata: TrailingBytes(1)");
}

TEST(CueList, InvalidListsEachHaveTheirError) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::string debug;
  };
  auto repeated_tag = write_cue_list(three_cues());
  // The second record starts after the first one: count 2, tag 2, schema 2, class 2 + 6, texts.
  const std::size_t second = 2 + 2 + 2 + 2 + 6 + (1 + 5) + (1 + 9) + (1 + 10);
  repeated_tag[second] = 0xFF;
  repeated_tag[second + 1] = 0xFF;
  auto schema = write_cue_list(three_cues());
  // Bytes 4, 6 and 8 to 13 of the first record hold the schema, the class name length and the
  // class name. Each case spoils one of them, so the refusal can come from that field alone.
  schema[4] = 2;
  auto class_length = write_cue_list(three_cues());
  class_length[6] = 7;
  auto upper_class = write_cue_list(three_cues());
  std::copy_n(std::string_view("SAMPLE").begin(), 6, upper_class.begin() + 8);
  auto first_tag = write_cue_list(three_cues());
  first_tag[2] = 0x01;
  first_tag[3] = 0x80;
  auto long_description = write_cue_list(std::vector<CueContent>{{"a", "a.wav", ""}});
  // This is the length byte of the description: 14 bytes up to the texts, 2 for the name, 6 for
  // the file name. The value 255 is refused as a length and not reported as truncation, although
  // far fewer bytes follow.
  long_description[14 + 2 + 6] = 255;
  auto accented = write_cue_list(std::vector<CueContent>{{"Caf\xE9", "a.wav", ""}});
  // The count read from these zeros would be 0, so the size limit has to be checked before the
  // trailing bytes are.
  std::vector<std::uint8_t> big(65537, 0);
  // The count is 0x0101 = 257. It is refused before any record is read, or the missing records
  // would show up as truncation.
  std::vector<std::uint8_t> many = {0x01, 0x01, 0, 0, 0, 0};
  auto cut = write_cue_list(three_cues());
  // The length byte of "Hello" is at 14 and its text starts at 15, which leaves 3 of the 5 bytes.
  cut.resize(18);
  const std::vector<Case> cases = {
      {{}, "Truncated(Truncated { offset: 0, requested: 2, remaining: 0 })"},
      {big, "LimitExceeded(\"file bytes\")"},
      {many, "LimitExceeded(\"cue count\")"},
      {repeated_tag, "UnsupportedObjectTag { cue: 1, tag: 65535 }"},
      {first_tag, "UnsupportedObjectTag { cue: 0, tag: 32769 }"},
      {schema, "UnsupportedSchema(2)"},
      {class_length, "UnsupportedClassLength(7)"},
      {upper_class, "UnsupportedClass"},
      {long_description, "UnsupportedStringLength { cue: 0, field: Description }"},
      {accented, "NonAsciiString { cue: 0, field: Name }"},
      {write_cue_list(std::vector<CueContent>{{"ok", "", ""}}), "InvalidWavFilename { cue: 0 }"},
      {cut, "Truncated(Truncated { offset: 15, requested: 5, remaining: 3 })"},
  };
  for (const Case& c : cases) {
    auto parsed = parse_bank_names(c.bytes);
    ASSERT_FALSE(parsed.has_value()) << c.debug;
    EXPECT_EQ(parsed.error().message(), "invalid or unsupported cue metadata: " + c.debug);
  }
}

TEST(CueList, WavFileNameRules) {
  // Device names are matched without regard to case on the part before the dot, and a blank before
  // that dot does not hide them, as "nul .wav" shows. The match covers the whole part, so console
  // and lpt10 pass below.
  for (const char* bad : {"", "name.", "name ", "a\\b.wav", "a/b.wav", "a:b", "a*b", "a?b", "a|b", "a\"b",
                          "a<b", "a>b", "CON.wav", "lpt1.wav", "Aux", "nul .wav", "com9.x", "tab\there"})
    EXPECT_FALSE(is_valid_cue_wav_filename(bad)) << bad;
  for (const char* good : {"com0.wav", "console.wav", "lpt10.wav", "a.b.c", "x y.wav", "~!@#$%^&()"})
    EXPECT_TRUE(is_valid_cue_wav_filename(good)) << good;
  const auto fourth_bad = write_cue_list(std::vector<CueContent>{
      {"a", "a.wav", ""}, {"b", "b.wav", ""}, {"c", "c.wav", ""}, {"d", "CON.wav", ""}});
  EXPECT_EQ(parse_bank_names(fourth_bad).error().message(),
            "invalid or unsupported cue metadata: InvalidWavFilename { cue: 3 }");
}

}  // namespace
}  // namespace zk::formats
