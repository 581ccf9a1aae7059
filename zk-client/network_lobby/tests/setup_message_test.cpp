// The Setup message and its terrain record: every field round-trips, and each defect is refused with
// the sentence the user reads, on the host when it encodes and on the member when it decodes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/base/bytes.h"
#include "zk/network_lobby/setup_message.h"
#include "zk/terrain/terrain_code.h"

namespace zk::network_lobby::setup_message_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

SetupDigest digest_of(std::uint8_t fill) {
  SetupDigest digest;
  digest.fill(fill);
  return digest;
}

TerrainRecord record() {
  TerrainRecord r;
  // The seed is odd to agree with a flag of 1; the request test below shows the low bit following
  // the flag.
  r.shape_seed = 0x12345679;
  r.seed_flag = 1;
  r.request_word_1 = 77;
  // The three percentages differ from one another, so two swapped fields cannot round-trip
  // unnoticed.
  r.percentage_3 = 30;
  r.percentage_1 = 40;
  r.percentage_2 = 50;
  r.request_word_2 = 2;
  r.theme_name = "Data/Level/Fixture";
  r.water_name = "Data/Water/Blue";
  r.theme_digest = digest_of(0xAA);
  return r;
}

// Leaves the four optional blobs and the terrain record absent, which gives the short message
// whose offsets are checked below.
NetworkSetup plain_setup() {
  NetworkSetup setup;
  setup.team_settings = {3, 3, 0, 0, 0, 0, 1, 9, 3};
  setup.team_selection = {0, 1, -1, -1, -1, -1};
  setup.seed = 0xCAFEF00D;
  setup.seed_present = true;
  setup.landscape_path = "Data/Land/Fixture.lnd";
  setup.landscape_digest = digest_of(1);
  // The backslashes are deliberate: the path must come back as written, not rewritten with forward
  // slashes.
  setup.sprite_archive_path = "Data\\Gfx\\Gfx.dir";
  setup.sprite_archive_digest = digest_of(2);
  return setup;
}

NetworkSetup full_setup() {
  NetworkSetup setup = plain_setup();
  // A terrain record is accepted only together with this path, so the ordinary landscape path has
  // to be replaced before the record is added.
  setup.landscape_path = std::string(terrain::kSelectedUserTerrain);
  setup.team_pool = Bytes(2 * 412, 0x21);
  setup.options_file = Bytes{'O', 'P', 'T', 'F', 'I', 'L', 'E', 0};
  setup.weapons_file = Bytes{'W', 'E', 'P', 'F', 'I', 'L', 'E', 0};
  setup.game_configuration = Bytes(3284, 0x47);
  setup.terrain_record = record();
  setup.terrain_record->drawing = Bytes(kTerrainDrawingBytes, 0x0F);
  return setup;
}

Bytes encoded(const NetworkSetup& setup) {
  auto bytes = encode_setup_message(setup);
  // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
  // function that returns bytes. After a failure the caller gets an empty vector.
  EXPECT_TRUE(bytes.has_value()) << bytes.error();
  return bytes.value_or(Bytes{});
}

// A Setup written field by field without the encoder's checks, so that the decoder sees what a
// hostile host could send.
struct RawSetup {
  // The defaults together form a message the decoder accepts, so a test that changes one field
  // knows which field caused the refusal.
  std::uint8_t seed_present = 0;
  std::string landscape = "Data/Land/Fixture.lnd";
  std::string archive = "Data/Gfx/Gfx.dir";
  std::uint8_t blob_tag = 0;
  std::uint8_t terrain_tag = 0;
  Bytes record;

  [[nodiscard]] Bytes bytes() const {
    base::ByteWriter out;
    // Magic, version 2 and nine zero team settings fill bytes 0 to 14; the six selections of -1,
    // meaning no team, follow from byte 15.
    out.text("ZKSU").u16_le(2).zeros(9);
    for (int i = 0; i < 6; ++i) out.i32_le(-1);
    out.u32_le(5).u8(seed_present);
    out.u16_le(static_cast<std::uint16_t>(landscape.size())).text(landscape).zeros(32);
    out.u16_le(static_cast<std::uint16_t>(archive.size())).text(archive).zeros(32);
    out.u8(blob_tag);
    // Content follows only for tag 1: a length of 3 and three bytes. With tag 2 nothing is added,
    // so the tag alone is the defect.
    if (blob_tag == 1) out.u32_le(3).u8(1).u8(2).u8(3);
    // The three other blobs stay absent. The record is appended whatever the terrain tag says, so
    // a test must set both to describe a record.
    out.u8(0).u8(0).u8(0).u8(terrain_tag).raw(record);
    return std::move(out).take();
  }
};

Bytes record_bytes(const TerrainRecord& r) {
  base::ByteWriter out;
  write_terrain_record(out, r);
  return std::move(out).take();
}

std::string decode_error(const Bytes& bytes) {
  const auto result = decode_setup_message(bytes);
  EXPECT_FALSE(result.has_value());
  // The word stands in for an error when a message is wrongly accepted, since asking a successful
  // result for its error is not allowed.
  return result ? std::string("accepted") : result.error();
}

TEST(SetupMessage, EverySetupRoundTrips) {
  for (const NetworkSetup& setup : {plain_setup(), full_setup()}) {
    const Bytes bytes = encoded(setup);
    const auto back = decode_setup_message(bytes);
    ASSERT_TRUE(back.has_value()) << back.error();
    EXPECT_EQ(*back, setup);
  }
  NetworkSetup no_drawing = full_setup();
  no_drawing.terrain_record->drawing.reset();
  // An empty blob is present, not absent; the comparison below fails if decoding turns it into no
  // blob at all.
  no_drawing.options_file = Bytes{};
  const auto back = decode_setup_message(encoded(no_drawing));
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, no_drawing);
}

TEST(SetupMessage, TheFixedFieldsLieAtTheirOffsets) {
  const Bytes bytes = encoded(plain_setup());
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "ZKSU");
  EXPECT_EQ(base::read_u16_le(bytes, 4), 2);
  // The nine settings follow the 4-byte magic and 2-byte version, so they occupy bytes 6 to 14,
  // and both ends are 3 in the plain setup.
  EXPECT_EQ(bytes[6], 3);
  EXPECT_EQ(bytes[14], 3);
  EXPECT_EQ(base::read_i32_le(bytes, 15), 0);
  // Third selection: 15 + 2 * 4 = 23, the first position without a team.
  EXPECT_EQ(base::read_i32_le(bytes, 23), -1);
  EXPECT_EQ(base::read_u32_le(bytes, 39), 0xCAFEF00Du);
  EXPECT_EQ(bytes[43], 1);
  EXPECT_EQ(base::read_u16_le(bytes, 44), 21);
  // Paths, digests, four absent blobs and the absent terrain.
  EXPECT_EQ(bytes.size(), 44u + 2 + 21 + 32 + 2 + 16 + 32 + 5);
}

TEST(SetupMessage, PathsAreBoundedAndMustStayInsideTheGameData) {
  NetworkSetup longest = plain_setup();
  // 5 + 251 + 4 = 260 bytes, the longest path allowed.
  longest.landscape_path = "Data/" + std::string(251, 'a') + ".lnd";
  ASSERT_EQ(longest.landscape_path.size(), 260u);
  const auto back = decode_setup_message(encoded(longest));
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, longest);

  NetworkSetup too_long = longest;
  too_long.landscape_path += "x";
  EXPECT_EQ(encode_setup_message(too_long).error(), "Setup asset path is empty or too long.");
  NetworkSetup empty = plain_setup();
  empty.sprite_archive_path.clear();
  EXPECT_EQ(encode_setup_message(empty).error(), "Setup asset path is empty or too long.");

  // A climb out of the folder, an absolute path, a drive path, and Windows device names, which are
  // reserved with or without an extension.
  const std::string outside[] = {"Data/../../secret.lnd", "/etc/landscape.lnd", "C:/Land/Fixture.lnd",
                                 "Data/CON.lnd", "Data/Land/NUL"};
  for (const std::string& path : outside) {
    // The path rule supplies the expected sentence, so the encoder is held to the rule's own
    // wording. The decoder answers the general malformed text for the same path.
    const auto rule = assets::normalize_asset_path(path);
    ASSERT_FALSE(rule.has_value()) << path;
    NetworkSetup setup = plain_setup();
    setup.landscape_path = path;
    EXPECT_EQ(encode_setup_message(setup).error(), rule.error().message()) << path;
    RawSetup raw;
    raw.landscape = path;
    EXPECT_EQ(decode_error(raw.bytes()), kMalformedSetupText) << path;
    // Starts again from the defaults, so that the archive path is now the only bad one.
    raw = RawSetup{};
    raw.archive = path;
    EXPECT_EQ(decode_error(raw.bytes()), kMalformedSetupText) << path;
  }
  RawSetup raw;
  raw.landscape = std::string(261, 'a');
  EXPECT_EQ(decode_error(raw.bytes()), kMalformedSetupText);
  raw.landscape = "";
  EXPECT_EQ(decode_error(raw.bytes()), kMalformedSetupText);
  // The byte 0xFF never occurs in UTF-8 text.
  raw.landscape = "Data/\xFF.lnd";
  EXPECT_EQ(decode_error(raw.bytes()), kMalformedSetupText);
}

TEST(SetupMessage, TheDecoderRefusesEachDefect) {
  // The unchanged message must decode first; otherwise the cases below could be refused for a
  // reason they do not name.
  ASSERT_TRUE(decode_setup_message(RawSetup{}.bytes()).has_value());
  const Bytes valid = RawSetup{}.bytes();
  const auto cut = [&](std::size_t size) { return Bytes(valid.begin(), valid.begin() + size); };
  const auto patched = [&](std::size_t offset, std::uint8_t value) {
    Bytes bytes = valid;
    bytes[offset] = value;
    return bytes;
  };
  RawSetup seed;
  seed.seed_present = 2;
  RawSetup blob;
  blob.blob_tag = 2;
  RawSetup terrain;
  terrain.terrain_tag = 2;
  RawSetup record_elsewhere;
  // The record is well formed; what is wrong is that the landscape path is an ordinary file.
  record_elsewhere.terrain_tag = 1;
  record_elsewhere.record = record_bytes(record());
  RawSetup shared_without_record;
  shared_without_record.landscape = std::string(terrain::kSelectedUserTerrain);
  Bytes trailing = valid;
  trailing.push_back(0);

  // A wrong magic or version gets the version sentence, and everything else the malformed one. Cut
  // at 30 the message ends within the selections (bytes 15 to 38), and cut at 50 within the
  // landscape text, which starts at byte 46.
  const struct {
    const char* name;
    Bytes bytes;
    std::string_view text;
  } cases[] = {
      {"3 bytes", cut(3), kMalformedSetupText},
      {"another magic", patched(3, 'X'), kSetupVersionText},
      {"5 bytes", cut(5), kMalformedSetupText},
      {"version 1", patched(4, 1), kSetupVersionText},
      {"14 bytes", cut(14), kMalformedSetupText},
      {"cut inside the selections", cut(30), kMalformedSetupText},
      {"cut inside a path", cut(50), kMalformedSetupText},
      {"cut before the terrain tag", cut(valid.size() - 1), kMalformedSetupText},
      {"seed present 2", seed.bytes(), kMalformedSetupText},
      {"blob tag 2", blob.bytes(), kMalformedSetupText},
      {"terrain tag 2", terrain.bytes(), kMalformedSetupText},
      {"a byte after the terrain tag", trailing, kMalformedSetupText},
      {"a record under another path", record_elsewhere.bytes(), kMalformedSetupText},
      {"the shared path without a record", shared_without_record.bytes(), kMalformedSetupText},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_error(c.bytes), c.text) << c.name;

  // A blob that announces more than is left is refused before anything is reserved for it.
  RawSetup huge;
  huge.blob_tag = 1;
  Bytes announced = huge.bytes();
  // The valid message ends in five tag bytes, so its size minus 5 is the first blob's tag and the
  // next byte starts that blob's length. The length of 3 becomes almost 4 GiB while three bytes of
  // content remain.
  base::put_u32_le(announced, valid.size() - 5 + 1, 0xFFFFFFF0u);
  EXPECT_EQ(decode_error(announced), kMalformedSetupText);
}

TEST(SetupMessage, TheEncoderRefusesARecordItsMembersWouldRefuse) {
  // Record and path must agree in both directions: a record under an ordinary path, and below it
  // the shared path without a record, give the same sentence.
  NetworkSetup elsewhere = plain_setup();
  elsewhere.terrain_record = record();
  EXPECT_EQ(encode_setup_message(elsewhere).error(), kTerrainRecordMismatchText);
  NetworkSetup missing = plain_setup();
  missing.landscape_path = std::string(terrain::kSelectedUserTerrain);
  EXPECT_EQ(encode_setup_message(missing).error(), kTerrainRecordMismatchText);
  NetworkSetup amount = full_setup();
  amount.terrain_record->percentage_1 = 101;
  // The amount is judged by the terrain rules on the derived request, and the encoder passes their
  // text on unchanged. The terrain reader puts its own sentence in front of the same text.
  const auto rule = terrain::validate_terrain_request(terrain_request_of(*amount.terrain_record));
  ASSERT_FALSE(rule.has_value());
  EXPECT_EQ(encode_setup_message(amount).error(), rule.error().message());
  NetworkSetup flag = full_setup();
  // The flag may be 0 or 1. A 2 is refused as a malformed record, not by the request's rules.
  flag.terrain_record->seed_flag = 2;
  EXPECT_EQ(encode_setup_message(flag).error(), kMalformedTerrainText);
}

TEST(SetupMessage, TheLimitIsOneMebibyteBothWays) {
  NetworkSetup setup = plain_setup();
  // Present but empty, so that the blob's length field is already in the measured size. Each byte
  // added to the pool then lengthens the message by exactly one; measured with the pool absent,
  // the size would be too small.
  setup.team_pool = Bytes{};
  const std::size_t base_size = encoded(setup).size();
  setup.team_pool = Bytes(kMaxSetupMessageBytes - base_size, 0x33);
  const Bytes largest = encoded(setup);
  ASSERT_EQ(largest.size(), kMaxSetupMessageBytes);
  const auto back = decode_setup_message(largest);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, setup);

  // One byte over the limit, the smallest Setup that must be refused.
  setup.team_pool->push_back(0);
  EXPECT_EQ(encode_setup_message(setup).error(), "The Setup is too large to share.");
  setup.team_pool = Bytes(4 * kMaxSetupMessageBytes, 0);
  EXPECT_EQ(encode_setup_message(setup).error(), "The Setup is too large to share.");
  Bytes one_more = largest;
  one_more.push_back(0);
  EXPECT_EQ(decode_error(one_more), kMalformedSetupText);
}

TEST(TerrainRecordWire, TheReaderRefusesEachDefectWithItsSentence) {
  const TerrainRecord valid = record();
  const Bytes bytes = record_bytes(valid);
  // revision 0, seed 4, flag 8, word 9, percentages 13..15, word 16, theme name at 20.
  const auto read = [](const Bytes& b) {
    base::ByteReader in(b);
    return read_terrain_record(in);
  };
  const auto patched = [&](std::size_t offset, std::uint8_t value) {
    Bytes b = bytes;
    b[offset] = value;
    return b;
  };
  {
    const auto back = read(bytes);
    ASSERT_TRUE(back.has_value()) << back.error();
    EXPECT_EQ(*back, valid);
    // Another generator revision is read; the rebuild refuses it.
    const auto other = read(patched(0, 2));
    // Only the revision changed, and reading must still succeed, so a caller has to compare the
    // revision itself before building the terrain.
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(other->generator_revision, 2u);
  }
  TerrainRecord amount = valid;
  amount.percentage_1 = 101;
  const auto rule = terrain::validate_terrain_request(terrain_request_of(amount));
  ASSERT_FALSE(rule.has_value());
  TerrainRecord drawn = valid;
  drawn.drawing = Bytes(kTerrainDrawingBytes, 1);
  // With a drawing present the record ends in its bytes, so dropping one leaves the drawing a byte
  // short.
  Bytes cut_drawing = record_bytes(drawn);
  cut_drawing.pop_back();
  Bytes bad_name = bytes;
  // Byte 20 holds the name's length, so this spoils the first letter and leaves the length right.
  bad_name[21] = 0xFF;
  // Bad content gets the terrain sentence, while bytes that run out get the Setup sentence.
  // Without a drawing the last byte is the drawing tag, and six bytes end halfway through the seed
  // at 4 to 7.
  const struct {
    const char* name;
    Bytes bytes;
    std::string text;
  } cases[] = {
      {"seed flag 2", patched(8, 2), std::string(kMalformedTerrainText)},
      {"drawing tag 2", patched(bytes.size() - 1, 2), std::string(kMalformedTerrainText)},
      {"a theme name not UTF-8", bad_name, std::string(kMalformedTerrainText)},
      {"an amount of 101", record_bytes(amount),
       std::string(kMalformedTerrainText) + " " + rule.error().message()},
      {"an end inside the drawing", cut_drawing, std::string(kMalformedSetupText)},
      {"an end inside the seed", Bytes(bytes.begin(), bytes.begin() + 6), std::string(kMalformedSetupText)},
  };
  for (const auto& c : cases) {
    const auto result = read(c.bytes);
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(result.error(), c.text) << c.name;
  }
  EXPECT_EQ(rule.error().message().empty(), false);
}

TEST(TerrainRecordWire, TheRecordStandsForItsRequest) {
  const terrain::TerrainRequest request = terrain_request_of(record());
  EXPECT_EQ(request.shape_seed, 0x12345679u);
  EXPECT_EQ(request.cavern, 1);
  EXPECT_EQ(request.decoration_seed, 77u);
  EXPECT_EQ(request.top_border, 2u);
  // The percentages do not map in numeric order: 1 is the object amount, 2 the short roughness and
  // 3 the long one. Their distinct values 40, 50 and 30 catch a mix-up.
  EXPECT_EQ(request.object_amount, 40);
  EXPECT_EQ(request.roughness_short, 50);
  EXPECT_EQ(request.roughness_long, 30);
  EXPECT_EQ(request.theme, "Data/Level/Fixture");
  EXPECT_EQ(request.water, "Data/Water/Blue");
  TerrainRecord open = record();
  open.seed_flag = 0;
  // With the flag at 0 the seed's low bit is cleared: 0x12345679 becomes 0x12345678.
  EXPECT_EQ(terrain_request_of(open).shape_seed, 0x12345678u);

  // A name longer than 255 bytes is cut on a whole character.
  TerrainRecord long_name = record();
  // 254 letters and a two-byte character make 256 bytes. A cut at 255 would split that character
  // and leave text the reader refuses as not UTF-8, so the whole character goes and the length
  // byte reads 254.
  long_name.theme_name = std::string(254, 'a') + "\xC3\xA9";
  const Bytes bytes = record_bytes(long_name);
  EXPECT_EQ(bytes[20], 254);
}

}  // namespace
}  // namespace zk::network_lobby::setup_message_test
