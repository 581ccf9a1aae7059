// The record name scan and the classification of a buffer by its leading magic.
#include "zk/formats/byte_reader.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "zk/testkit/text_bytes.h"

namespace zk::formats {
namespace {

using testkit::bytes_of;

// The scan begins at byte 8, behind the four-byte magic and a four-byte field, and its result
// counts from there.
TEST(RecordName, ScansAtMostTheAllowedLength) {
  std::vector<std::uint8_t> header = bytes_of("IMG\x1A");
  header.insert(header.end(), {0, 0, 0, 0});
  std::vector<std::uint8_t> unterminated = header;
  unterminated.insert(unterminated.end(), 128, 'x');
  EXPECT_EQ(find_record_name_end(unterminated, 127), std::nullopt);

  std::vector<std::uint8_t> longest = unterminated;
  // Byte 135 is the last of the 136, so a name of 127 bytes has its zero in the 128th position
  // scanned. Stopping one byte sooner would refuse the longest name.
  longest[8 + 127] = 0;
  EXPECT_EQ(find_record_name_end(longest, 127), 127u);

  std::vector<std::uint8_t> empty = unterminated;
  empty[8] = 0;
  EXPECT_EQ(find_record_name_end(empty, 127), 0u);
}

TEST(FormatMagic, Classifies) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    FormatMagic expected;
  };
  std::vector<std::uint8_t> dir = bytes_of("DIR\x1A");
  dir.resize(22);
  std::vector<std::uint8_t> wep = bytes_of("GAME");
  wep.resize(16);
  // WEPFILE ends up at bytes 16 to 22, behind GAME and zero padding, so the leading four bytes
  // alone do not show this kind.
  for (char c : std::string_view("WEPFILE")) wep.push_back(static_cast<std::uint8_t>(c));
  // The Unknown rows are near misses: OPTFILE without its last letter, gzip with a method byte
  // other than 8, and no bytes.
  const Case cases[] = {
      {dir, FormatMagic::Dir},
      {wep, FormatMagic::WepFile},
      {bytes_of("SPR\x1A"), FormatMagic::Spr},
      {bytes_of("IMG\x1A"), FormatMagic::Img},
      {bytes_of("LND\x1A"), FormatMagic::Lnd},
      {bytes_of("STAT"), FormatMagic::Stat},
      {bytes_of("OPTFILE"), FormatMagic::OptFile},
      {bytes_of("OPTFIL"), FormatMagic::Unknown},
      {{0x1F, 0x8B, 0x08}, FormatMagic::Gzip},
      {{0x1F, 0x8B, 0x09}, FormatMagic::Unknown},
      {{}, FormatMagic::Unknown},
  };
  for (const auto& c : cases) EXPECT_EQ(classify_format_magic(c.bytes), c.expected);
}

}  // namespace
}  // namespace zk::formats
