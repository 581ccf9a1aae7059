/*
 * Exercises decoding and encoding of a terrain family, a binary record of five cards with optional
 * pictures that ends in a digest. The decoding tests let the test kit serialise a spec, often
 * sample_spec() with one detail changed, and compare decoded values or the exact error text. The
 * encoding tests first decode such bytes, then expect encode_terrain_family() to return the same
 * bytes or to refuse a family altered in memory. Bytes patched by hand need reseal_digest() when
 * the test is about something other than the checksum. The last tests cover card counts and
 * request comparison without a file.
 */
#include "zk/terrain/family_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zk/testkit/family_writer.h"

namespace zk::terrain {
namespace {

// Gives the cards distinguishable values: border and kind alternate 0, 1, and preference runs 0,
// 1, 2, 0, 1. Card 1 therefore has shape seed 1001 and border, kind and preference 1. Other tests
// rely on these values and on which cards carry pictures.
testkit::FamilyFileSpec sample_spec() {
  testkit::FamilyFileSpec spec;
  for (std::size_t i = 0; i < spec.cards.size(); ++i) {
    testkit::FamilyCardSpec& card = spec.cards[i];
    card.shape_seed = 1000 + static_cast<std::uint32_t>(i);
    card.decoration_seed = 7;
    card.border = static_cast<std::uint32_t>(i % 2);
    card.kind = static_cast<std::uint8_t>(i % 2);
    card.object_amount = 30;
    card.roughness_short = 50;
    card.roughness_long = 60;
    card.preference = static_cast<std::uint8_t>(i % 3);
    card.label = "Card " + std::to_string(i);
  }
  // The list holds just the leading bytes of the plane. One byte is given here, yet the decoded
  // drawing has 1920 / 8 × 696 = 167040 bytes.
  spec.cards[1].drawing = testkit::FamilyPictureSpec{1, 1920, 696, {0xAB}};
  spec.cards[2].picture = testkit::FamilyPictureSpec{1, 160, 58, {0x01, 0x02}};
  // A full-size silhouette next to the 160 × 58 one on card 2: the picture slot takes both sizes,
  // while the drawing slot refuses the small one.
  spec.cards[3].picture = testkit::FamilyPictureSpec{1, 1920, 696, {}};
  return spec;
}

std::string error_of(const testkit::FamilyFileSpec& spec) {
  const auto family = decode_terrain_family(testkit::write_family_file(spec));
  EXPECT_FALSE(family);
  // An unexpected success yields an empty string instead of reading an error that does not exist,
  // so the caller's text comparison fails as well.
  return family ? std::string() : family.error().message();
}

TEST(FamilyFile, DecodesFiveCards) {
  const auto bytes = testkit::write_family_file(sample_spec());
  const auto family = decode_terrain_family(bytes);
  ASSERT_TRUE(family) << family.error().message();
  const FamilyCard& card = family->cards[1];
  EXPECT_EQ(card.request.shape_seed, 1001u);
  EXPECT_EQ(card.request.decoration_seed, 7u);
  EXPECT_EQ(card.request.top_border, 1u);
  EXPECT_EQ(card.request.cavern, 1);
  EXPECT_EQ(card.request.object_amount, 30);
  EXPECT_EQ(card.request.roughness_short, 50);
  EXPECT_EQ(card.request.roughness_long, 60);
  EXPECT_EQ(card.request.drawing_mode, 1);
  EXPECT_EQ(card.preference, 1);
  EXPECT_EQ(*card.label, "Card 1");
  ASSERT_TRUE(card.drawing);
  EXPECT_EQ(card.drawing->bytes[0], 0xAB);
  // The spec has no drawing mode to set. The decoder gives 1 to card 1, which has a drawing, and 0
  // to card 0, which has none.
  EXPECT_EQ(family->cards[0].request.drawing_mode, 0);
  EXPECT_FALSE(family->pictures[0]);
  ASSERT_TRUE(family->pictures[2]);
  EXPECT_EQ(family->pictures[2]->width, 160);
  EXPECT_EQ(family->pictures[2]->bytes[1], 0x02);
  EXPECT_EQ(family->pictures[3]->height, 696);
  const auto drawing = request_drawing_image(card);
  ASSERT_TRUE(drawing);
  EXPECT_EQ(drawing->bytes.size(), 167040u);
  EXPECT_FALSE(request_drawing_image(family->cards[0]));
}

TEST(FamilyFile, SizeLimitsComeFirst) {
  const char* refused = "The terrain family is truncated or oversized.";
  EXPECT_EQ(decode_terrain_family(std::vector<std::uint8_t>(43, 0)).error().message(), refused);
  // One byte above 2 MiB (2097152).
  EXPECT_EQ(decode_terrain_family(std::vector<std::uint8_t>(2097153, 0)).error().message(), refused);
  // 44 bytes are the 12-byte header plus the 32-byte digest with no card between them. That passes
  // the size check, so the zero-filled digest is what gets refused.
  EXPECT_EQ(decode_terrain_family(std::vector<std::uint8_t>(44, 0)).error().message(),
            "The terrain family checksum is invalid.");
}

TEST(FamilyFile, ChecksumAndVersion) {
  auto bytes = testkit::write_family_file(sample_spec());
  // The digest comes last, so this flips a bit of the stored digest and leaves the content as it
  // was.
  bytes.back() ^= 1;
  EXPECT_EQ(decode_terrain_family(bytes).error().message(), "The terrain family checksum is invalid.");
  testkit::FamilyFileSpec version = sample_spec();
  version.version = 2;
  EXPECT_EQ(error_of(version), "The terrain family version is unsupported; saved data was retained.");
  auto magic = testkit::write_family_file(sample_spec());
  magic[2] = 'X';
  // The magic was changed after the digest was computed. Without resealing, the file would also
  // have a wrong checksum and the test would not isolate the magic.
  testkit::reseal_digest(magic);
  EXPECT_EQ(decode_terrain_family(magic).error().message(),
            "The terrain family version is unsupported; saved data was retained.");
}

TEST(FamilyFile, LabelOf254IsAccepted) {
  testkit::FamilyFileSpec spec = sample_spec();
  // The longest accepted label; a length byte of 255 is refused below.
  spec.cards[4].label = std::string(254, 'L');
  const auto family = decode_terrain_family(testkit::write_family_file(spec));
  ASSERT_TRUE(family) << family.error().message();
  EXPECT_EQ(family->cards[4].label->size(), 254u);
}

TEST(FamilyFile, InvalidCards) {
  struct Case {
    const char* name;
    testkit::FamilyFileSpec spec;
    std::string expected;
  };
  std::vector<Case> cases;
  // Each case starts from a fresh sample_spec(), so changes never add up. The parameter is auto
  // because every lambda has its own type.
  const auto add = [&](const char* name, auto change, std::string expected) {
    testkit::FamilyFileSpec spec = sample_spec();
    change(spec);
    cases.push_back({name, std::move(spec), std::move(expected)});
  };
  add(
      "preference 3", [](auto& s) { s.cards[0].preference = 3; }, "Invalid terrain family preference.");
  add(
      "kind 2", [](auto& s) { s.cards[2].kind = 2; }, "Invalid terrain family kind.");
  // 0xFF occurs in no valid UTF-8 text, and the 0xC3 in the next case is a lead byte without its
  // continuation byte.
  add(
      "theme text", [](auto& s) { s.cards[0].theme = "Data/\xFF"; }, "Invalid terrain theme text.");
  add(
      "water text", [](auto& s) { s.cards[0].water = "\xC3"; }, "Invalid terrain water text.");
  // Card 0 has plenty of data after it, so 255 bytes can be read and the length itself is refused.
  // The same length on the last card gives a truncated field instead.
  add(
      "label 255", [](auto& s) { s.cards[0].label_length_override = 255; },
      "Invalid terrain family label length.");
  add(
      "picture tag",
      [](auto& s) {
        s.cards[0].picture = testkit::FamilyPictureSpec{2, 0, 0, {}};
      },
      "Invalid terrain picture tag.");
  add(
      "thumbnail drawing",
      [](auto& s) {
        s.cards[0].drawing = testkit::FamilyPictureSpec{1, 160, 58, {}};
      },
      "The retained terrain picture has unsupported dimensions.");
  add(
      "odd picture",
      [](auto& s) {
        s.cards[0].picture = testkit::FamilyPictureSpec{1, 160, 59, {}};
      },
      "The retained terrain picture has unsupported dimensions.");
  add(
      "percent", [](auto& s) { s.cards[3].roughness_long = 101; },
      "Terrain amount and roughness must be between 0 and 100.");
  // Valid text but not a valid asset path, so the message comes from the path check rather than
  // the text check.
  add(
      "theme path", [](auto& s) { s.cards[3].theme = "a/../b"; }, "Invalid asset path \"a/../b\": Traversal");
  add(
      "trailing", [](auto& s) { s.trailing = {0}; }, "The terrain family contains trailing bytes.");
  for (const Case& c : cases) EXPECT_EQ(error_of(c.spec), c.expected) << c.name;

  // A file cut inside the fifth card.
  auto bytes = testkit::write_family_file(sample_spec());
  // Removes the 8 bytes just before the digest: the 6 of "Card 4" and its two picture tags. The
  // label's length byte stays and promises bytes that are gone.
  bytes.erase(bytes.end() - 40, bytes.end() - 32);
  testkit::reseal_digest(bytes);
  EXPECT_EQ(decode_terrain_family(bytes).error().message(), "The terrain family contains a truncated field.");
}

TEST(FamilyFile, ALabelLengthOf255WithTooFewBytesIsATruncatedField) {
  // The last card's length byte says 255, and only its 8 label bytes and two picture tags follow.
  testkit::FamilyFileSpec spec = sample_spec();
  spec.cards[4].label = "Card 4xx";
  spec.cards[4].label_length_override = 255;
  EXPECT_EQ(error_of(spec), "The terrain family contains a truncated field.");
}

TEST(FamilyFileWriter, FiveCardsWithoutPicturesAreTheHeaderFiveShortRecordsAndTheDigest) {
  testkit::FamilyFileSpec spec;
  // An empty label still takes its length byte, which is the 1 before the 0 in the sum below.
  for (testkit::FamilyCardSpec& card : spec.cards) card.label = "";
  const auto family = decode_terrain_family(testkit::write_family_file(spec));
  ASSERT_TRUE(family) << family.error().message();
  const auto bytes = encode_terrain_family(*family);
  ASSERT_TRUE(bytes) << bytes.error().message();
  std::size_t records = 0;
  // Per card: 12 bytes for the two seeds and the border, 5 single-byte values, a length byte
  // before each of theme, water and label, and one tag for each of the two absent pictures.
  for (const FamilyCard& card : family->cards)
    records += 12 + 5 + 1 + card.request.theme.size() + 1 + card.request.water.size() + 1 + 0 + 2;
  EXPECT_EQ(bytes->size(), 12 + records + 32);
  EXPECT_EQ(*bytes, testkit::write_family_file(spec));
  const auto again = decode_terrain_family(*bytes);
  ASSERT_TRUE(again) << again.error().message();
  for (const FamilyCard& card : again->cards) EXPECT_EQ(card.request.drawing_mode, 0);
}

// The sample has a drawing, a small and a full-size silhouette, and cards with neither. Comparing
// whole files also covers the padding of the planes and the digest.
TEST(FamilyFileWriter, WritesWhatTheTestKitsWriterWritesForEveryPictureKind) {
  const std::vector<std::uint8_t> written = testkit::write_family_file(sample_spec());
  const auto family = decode_terrain_family(written);
  ASSERT_TRUE(family) << family.error().message();
  const auto bytes = encode_terrain_family(*family);
  ASSERT_TRUE(bytes) << bytes.error().message();
  EXPECT_EQ(*bytes, written);
}

TEST(FamilyFileWriter, RefusesWhatTheReaderWouldRefuse) {
  const auto family = decode_terrain_family(testkit::write_family_file(sample_spec()));
  ASSERT_TRUE(family) << family.error().message();
  // The byte count is separate from the dimensions so that a case can make the two disagree.
  const auto plane = [](std::uint16_t width, std::uint16_t height, std::size_t bytes) {
    return OneBitPlane{std::vector<std::uint8_t>(bytes, 0), width, height};
  };
  struct Case {
    const char* name;
    // std::function lets lambdas with and without captures share one table. Those that capture
    // plane by reference need it to outlive the table.
    std::function<void(TerrainFamily&)> change;
    std::string expected;
  };
  const std::vector<Case> cases{
      {"drawn without a drawing", [](TerrainFamily& f) { f.cards[1].drawing.reset(); },
       "The retained terrain card is inconsistent."},
      {"a drawing without the flag", [](TerrainFamily& f) { f.cards[1].request.drawing_mode = 0; },
       "The retained terrain card is inconsistent."},
      {"a label of 255 bytes",
       [](TerrainFamily& f) { f.cards[0].label = std::make_shared<const std::string>(255, 'L'); },
       "The retained terrain card is inconsistent."},
      {"preference 3", [](TerrainFamily& f) { f.cards[4].preference = 3; },
       "The retained terrain card is inconsistent."},
      {"a thumbnail drawing",
       [&](TerrainFamily& f) {
         // 20 × 58 bytes match 160 × 58 pixels, so the dimensions alone cause the refusal.
         f.cards[1].drawing = std::make_shared<const OneBitPlane>(plane(160, 58, 20 * 58));
       },
       "The retained terrain picture has unsupported dimensions."},
      {"a short drawing",
       [&](TerrainFamily& f) {
         // One byte fewer than the 167040 that 1920 × 696 needs, with valid dimensions.
         f.cards[1].drawing = std::make_shared<const OneBitPlane>(plane(1920, 696, 167039));
       },
       "The retained terrain picture is truncated."},
      {"an odd silhouette", [&](TerrainFamily& f) { f.pictures[0] = plane(160, 59, 20 * 59); },
       "The retained terrain picture has unsupported dimensions."},
      {"a short silhouette", [&](TerrainFamily& f) { f.pictures[0] = plane(160, 58, 20 * 58 - 1); },
       "The retained terrain picture is truncated."},
      {"a request the check refuses", [](TerrainFamily& f) { f.cards[3].request.roughness_long = 101; },
       "Terrain amount and roughness must be between 0 and 100."},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // The copy keeps cases independent. Labels and drawings are held by shared pointers to const
    // data, so a case replaces the pointer in its copy and leaves the decoded family intact.
    TerrainFamily changed = *family;
    test.change(changed);
    const auto bytes = encode_terrain_family(changed);
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error().message(), test.expected);
  }
}

TEST(FamilyCards, TakeExactlyFive) {
  std::vector<FamilyCard> cards(4);
  EXPECT_EQ(take_family_cards(cards).error().message(), "Invalid family card count.");
  // The mark on the last card shows that a full set of five arrives with its positions kept.
  cards.resize(5);
  cards[4].preference = 2;
  const auto taken = take_family_cards(cards);
  ASSERT_TRUE(taken);
  EXPECT_EQ((*taken)[4].preference, 2);
}

TEST(FamilyCards, SameTerrainParameters) {
  TerrainRequest a;
  a.theme = "T";
  a.water = "W";
  TerrainRequest b = a;
  EXPECT_TRUE(same_terrain_parameters(a, b));
  b.drawing_mode = 1;
  EXPECT_FALSE(same_terrain_parameters(a, b));
  // Restores equality first, so that the decoration seed is the one difference left.
  b = a;
  b.decoration_seed = 1;
  EXPECT_FALSE(same_terrain_parameters(a, b));
}

}  // namespace
}  // namespace zk::terrain
