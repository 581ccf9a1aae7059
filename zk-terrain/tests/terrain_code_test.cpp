/*
 * Checks the ways a typed code becomes a shape seed with optional roughness, how such codes are
 * merged into a TerrainRequest and validated, and the two random generators behind them. Four
 * kinds of code appear: canonical hexadecimal, decimal shape codes, and original text as ASCII or
 * Windows-1252. The lowest bit of a seed is tied to the cavern flag, which is why many expected
 * seeds are even. Tests involving random draws replay the same seed in a second stream and compare
 * the final states, so an extra or missing draw fails them.
 */
#include "zk/terrain/terrain_code.h"

#include <gtest/gtest.h>

#include "terrain_fixtures.h"
#include "zk/terrain/terrain_random.h"

namespace zk::terrain {
namespace {

// Messages are compared whole, so any change of wording in the library has to be repeated here.
constexpr const char* kTwelve = "A canonical terrain code contains exactly twelve hexadecimal characters.";
constexpr const char* kHex = "A canonical terrain code contains only hexadecimal characters.";
constexpr const char* kFormat =
    "Enter a decimal shape code (signed 32-bit or 0–4294967295). Other code formats are unsupported.";
constexpr const char* kRange = "Shape code is outside its 32-bit range.";
constexpr const char* kThirtyTwo =
    "Original landscape codes contain at most 32 encoded bytes. Previous terrain retained.";
constexpr const char* kUnrepresentable =
    "This character cannot be represented in Windows-1252. Previous terrain retained.";

TEST(TerrainCode, CanonicalRoundTrip) {
  TerrainRequest request = fixtures::sample_request();
  // Eight digits hold the seed and two each the short and long roughness: 0001E240 is 123456, 32
  // is 50 and 07 is 7.
  EXPECT_EQ(format_terrain_code(request), "0001E2403207");
  for (const char* text : {"0001E2403207", "0001e2403207"}) {
    const auto code = parse_canonical_terrain_code(text);
    ASSERT_TRUE(code);
    EXPECT_EQ(code->shape_seed, 0x0001E240u);
    EXPECT_EQ(code->roughness, (RoughnessPair{50, 7}));
    EXPECT_EQ(code->kind, TerrainCodeKind::Canonical);
    // Provenance keeps the letters as typed, while formatting gives upper case.
    EXPECT_EQ(code->provenance, text);
    request.shape_seed = code->shape_seed;
    EXPECT_EQ(format_terrain_code(request), "0001E2403207");
  }
}

// A roughness byte above 100 is reduced modulo 100, but 100 itself stays. So FF (255) gives 55, 64
// stays 100, C8 (200) gives 0 and 65 (101) gives 1. The seed digits are taken in full.
TEST(TerrainCode, CanonicalReduction) {
  EXPECT_EQ(terrain_code_hex_value("FFFFFFFFFFFF")->shape_seed, 0xFFFFFFFFu);
  EXPECT_EQ(terrain_code_hex_value("FFFFFFFFFFFF")->roughness, (RoughnessPair{55, 55}));
  EXPECT_EQ(terrain_code_hex_value("000000006464")->roughness, (RoughnessPair{100, 100}));
  EXPECT_EQ(terrain_code_hex_value("00000000C865")->roughness, (RoughnessPair{0, 1}));
}

TEST(TerrainCode, CanonicalErrors) {
  for (const char* text : {"0001E240320", "0001E2403207A", ""}) {
    EXPECT_EQ(parse_canonical_terrain_code(text).error().message(), kTwelve) << text;
  }
  EXPECT_EQ(parse_canonical_terrain_code("0001E240320G").error().message(), kHex);
  // The leading space counts as one of the twelve characters, so the length passes and the
  // character check refuses it: canonical codes are not trimmed.
  EXPECT_EQ(parse_canonical_terrain_code(" 001E2403207").error().message(), kHex);
}

// Negative numbers wrap into 32 bits, so -1 and 4294967295 name the same seed. A lone minus is
// reported as a range error, but a plus sign or twelve digits as a format error. Spaces around the
// number are dropped, including the non-breaking U+00A0 and the wide U+3000.
TEST(TerrainCode, ShapeCodes) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> value;
    const char* error;
  };
  const std::vector<Case> cases = {
      {" 42 ", 42u, nullptr},
      {"\u00A042\u3000", 42u, nullptr},
      {"-1", 0xFFFFFFFFu, nullptr},
      {"4294967295", 0xFFFFFFFFu, nullptr},
      {"-2147483648", 0x80000000u, nullptr},
      {"4294967296", std::nullopt, kRange},
      {"-2147483649", std::nullopt, kRange},
      {"-", std::nullopt, kRange},
      {"+5", std::nullopt, kFormat},
      {"12a", std::nullopt, kFormat},
      {"", std::nullopt, kFormat},
      {"123456789012", std::nullopt, kFormat},
      // An overlong two-byte form of a space is no space: it stays, and the text is no number.
      {"42\xC0\xA0", std::nullopt, kFormat},
  };
  for (const Case& c : cases) {
    const auto code = parse_shape_code(c.text);
    if (c.value) {
      ASSERT_TRUE(code) << c.text << ": " << code.error().message();
      EXPECT_EQ(code->shape_seed, *c.value) << c.text;
      // A decimal code says nothing about roughness, so the value stays empty rather than 0.
      EXPECT_FALSE(code->roughness);
      // The untrimmed text is kept, so " 42 " is stored with its spaces.
      EXPECT_EQ(code->provenance, c.text);
    } else {
      ASSERT_FALSE(code) << c.text;
      EXPECT_EQ(code.error().message(), c.error) << c.text;
    }
  }
  // The text is all digits and far out of range, yet the length message comes back, so the length
  // is tested before the number is read.
  EXPECT_EQ(parse_shape_code(std::string(4097, '1')).error().message(),
            "Terrain code provenance exceeds the saved metadata limit. Previous terrain retained.");
}

TEST(TerrainCode, OriginalCodes) {
  const auto a = resolve_original_landscape_code("a");
  ASSERT_TRUE(a);
  // The letter a is 0x61, and the lowest bit is cleared.
  EXPECT_EQ(a->shape_seed, 0x60u);
  EXPECT_EQ(a->roughness, (RoughnessPair{50, 50}));
  // The value follows from multiplying by 16 and adding each byte: 0x61, then 0x610 + 0x62 =
  // 0x672, then 0x6720 + 0x63 = 0x6783, and clearing the lowest bit gives 0x6782.
  EXPECT_EQ(resolve_original_landscape_code("abc")->shape_seed, 0x6782u);
  // A canonical code typed as original text keeps its meaning.
  EXPECT_EQ(resolve_original_landscape_code("0001e2403207")->roughness, (RoughnessPair{50, 7}));
  EXPECT_EQ(resolve_original_landscape_code(std::string(33, 'a')).error().message(), kThirtyTwo);
  EXPECT_EQ(
      resolve_original_landscape_code("\xC3\xA9").error().message(),
      "Select Original text (Windows-1252) for supported non-ASCII characters. Previous terrain retained.");
  // The explicit length is needed, since a string built from the literal alone would end at the
  // NUL.
  EXPECT_EQ(resolve_original_landscape_code(std::string("a\0b", 3)).error().message(),
            "Terrain codes cannot contain a NUL byte. Previous terrain retained.");
}

TEST(TerrainCode, Windows1252Codes) {
  const auto e_acute = encode_windows1252_code("\xC3\xA9");  // é
  ASSERT_TRUE(e_acute);
  // Bytes count as signed: 0xE9 is -23, which widens to 0xFFFFFFE9 and becomes 0xFFFFFFE8 once the
  // lowest bit is cleared. Treating it as 233 would give another landscape.
  EXPECT_EQ(e_acute->shape_seed, static_cast<std::uint32_t>(-23) & 0xFFFFFFFEu);
  EXPECT_EQ(e_acute->provenance, "\xC3\xA9");
  EXPECT_EQ(e_acute->kind, TerrainCodeKind::OriginalWindows1252);
  const auto euro = encode_windows1252_code("\xE2\x82\xAC");  // € is 0x80
  ASSERT_TRUE(euro);
  EXPECT_EQ(euro->shape_seed, static_cast<std::uint32_t>(-128) & 0xFFFFFFFEu);
  // U+0081 is refused rather than passed through as byte 0x81, which has no assigned character in
  // Windows-1252.
  EXPECT_EQ(encode_windows1252_code("\xC2\x81").error().message(), kUnrepresentable);  // U+0081
  EXPECT_EQ(encode_windows1252_code("\xCE\xA9").error().message(), kUnrepresentable);  // Ω
  std::string thirty_three;
  // The limit counts encoded bytes, not UTF-8 ones: these 33 letters take 66 bytes in UTF-8 and 33
  // in Windows-1252.
  for (int i = 0; i < 33; ++i) thirty_three += "\xC3\xA9";
  EXPECT_EQ(encode_windows1252_code(thirty_three).error().message(), kThirtyTwo);
  const char* empty =
      "An empty original code requires the frontend random stream. Enter a nonempty code; previous terrain "
      "retained.";
  // Neither function receives a random stream, so both have to refuse an empty code; the next test
  // supplies one.
  EXPECT_EQ(encode_windows1252_code("").error().message(), empty);
  EXPECT_EQ(resolve_original_landscape_code("").error().message(), empty);
}

TEST(TerrainCode, BlankCodeFromTheStream) {
  FrontendRandom stream{0};
  const auto code = parse_terrain_code_of_kind(TerrainCodeKind::OriginalAscii, "", stream);
  ASSERT_TRUE(code);
  // The first output from state 0 is 2531011 >> 16 = 38, and it becomes the seed. The next two
  // outputs modulo 100 become the roughness.
  EXPECT_EQ(code->shape_seed, 38u);
  EXPECT_TRUE(code->provenance.empty());
  FrontendRandom expected{0};
  (void)expected.next();
  const std::uint32_t r2 = expected.next();
  const std::uint32_t r3 = expected.next();
  EXPECT_EQ(code->roughness,
            (RoughnessPair{static_cast<std::uint8_t>(r2 % 100), static_cast<std::uint8_t>(r3 % 100)}));
  EXPECT_EQ(stream.state, expected.state);

  FrontendRandom untouched{5};
  EXPECT_EQ(parse_terrain_code_of_kind(TerrainCodeKind::Canonical, "", untouched).error().message(), kTwelve);
  EXPECT_EQ(parse_terrain_code_of_kind(TerrainCodeKind::ShapeCode, "", untouched).error().message(), kFormat);
  EXPECT_EQ(parse_terrain_code_of_kind(TerrainCodeKind::ShapeCode, "7", untouched)->shape_seed, 7u);
  // Only the blank original code draws from the stream; failed and successful reads of the other
  // kinds leave it alone.
  EXPECT_EQ(untouched.state, 5u);
}

// Accepts only what a blank code can produce. The stream yields at most 32767 and the seed must be
// even, so 32766 is the largest that passes, while 31 and 32768 fail. Roughness is a remainder
// modulo 100, so 100 is refused here although a canonical code may hold it. The kind must be one
// of the original ones.
TEST(TerrainCode, CheckedBlankCode) {
  const char* refused = "Invalid resolved blank landscape code. Previous terrain retained.";
  EXPECT_TRUE(checked_blank_landscape_code(TerrainCodeKind::OriginalAscii, 32766, {99, 0}));
  EXPECT_EQ(checked_blank_landscape_code(TerrainCodeKind::OriginalAscii, 31, {1, 1}).error().message(),
            refused);
  EXPECT_EQ(
      checked_blank_landscape_code(TerrainCodeKind::OriginalWindows1252, 32768, {1, 1}).error().message(),
      refused);
  EXPECT_EQ(checked_blank_landscape_code(TerrainCodeKind::OriginalAscii, 2, {100, 1}).error().message(),
            refused);
  EXPECT_EQ(checked_blank_landscape_code(TerrainCodeKind::Canonical, 2, {1, 1}).error().message(), refused);
}

TEST(TerrainRequestValidation, ChecksInOrder) {
  TerrainRequest request = fixtures::sample_request();
  EXPECT_TRUE(validate_terrain_request(request));
  TerrainRequest amount = request;
  amount.object_amount = 101;
  // This request is wrong in two ways, so the message shows which check runs first.
  amount.theme.clear();  // the percentages are looked at first
  EXPECT_EQ(validate_terrain_request(amount).error().message(),
            "Terrain amount and roughness must be between 0 and 100.");
  TerrainRequest long_theme = request;
  long_theme.theme = std::string(256, 'a');
  EXPECT_EQ(validate_terrain_request(long_theme).error().message(),
            "Choose a theme and water directory of at most 255 bytes.");
  TerrainRequest empty_water = request;
  empty_water.water.clear();
  EXPECT_EQ(validate_terrain_request(empty_water).error().message(),
            "Choose a theme and water directory of at most 255 bytes.");
  TerrainRequest traversal = request;
  // The length is fine here, so the error comes from the path check.
  traversal.theme = "Data/../x";
  EXPECT_EQ(validate_terrain_request(traversal).error().message(),
            "Invalid asset path \"Data/../x\": Traversal");
}

TEST(TerrainRandomDescriptor, MultiplierZeroAndModes) {
  const TerrainRequest template_request = fixtures::sample_request();
  FrontendRandom stream{1234};
  // A multiplier of 0 wipes out each product, which leaves only the cavern bit in the seed, hence
  // 1.
  const TerrainRequest zero = random_terrain_descriptor(template_request, 0, LandscapeMode::Cavern, stream);
  EXPECT_EQ(zero.roughness_short, 0);
  EXPECT_EQ(zero.roughness_long, 0);
  EXPECT_EQ(zero.shape_seed, 1u);
  EXPECT_EQ(zero.cavern, 1);
  EXPECT_EQ(zero.theme, template_request.theme);
  EXPECT_EQ(zero.object_amount, template_request.object_amount);

  FrontendRandom replay{1234};
  const std::uint32_t r1 = replay.next();
  const std::uint32_t r2 = replay.next();
  const std::uint32_t r3 = replay.next();
  const std::uint32_t r4 = replay.next();
  // The second draw is used without the multiplier, so it survives even when that is 0.
  EXPECT_EQ(zero.decoration_seed, r2);
  EXPECT_EQ(stream.state, replay.state);

  FrontendRandom open{1234};
  const TerrainRequest request =
      random_terrain_descriptor(template_request, 1700000000u, LandscapeMode::Open, open);
  EXPECT_EQ(request.shape_seed, (r1 * 1700000000u) & 0xFFFFFFFEu);
  // The product wraps at 32 bits before the remainder is taken. With a draw of 3 it would be
  // 5100000000 - 4294967296 = 805032704, giving 4 rather than 0.
  EXPECT_EQ(request.roughness_short, (r3 * 1700000000u) % 100);
  EXPECT_EQ(request.roughness_long, (r4 * 1700000000u) % 100);

  FrontendRandom random{1234};
  const TerrainRequest mixed = random_terrain_descriptor(template_request, 3, LandscapeMode::Random, random);
  (void)replay.next();
  // A fixed mode takes four draws and Random a fifth, so the replay stream is advanced once more
  // before this comparison.
  EXPECT_EQ(random.state, replay.state);
  // Bit 16 of the state is the lowest bit of the drawn number, so an even fifth draw means a
  // cavern.
  EXPECT_EQ(mixed.cavern, (replay.state & 0x10000u) == 0 ? 1 : 0);
  EXPECT_EQ(mixed.shape_seed & 1u, mixed.cavern);
}

TEST(TerrainCodeDraftsTest, ReadsEachKind) {
  const TerrainRequest current = fixtures::sample_request();
  // The draft holds the current request, the code, its kind, the decoration seed as text and an
  // optional blank code. 1001 is odd, so it turns the cavern on.
  const auto shape = parse_terrain_code({current, "1001", TerrainCodeKind::ShapeCode, "9", nullptr});
  ASSERT_TRUE(shape);
  EXPECT_EQ(shape->shape_seed, 1001u);
  EXPECT_EQ(shape->cavern, 1);
  EXPECT_EQ(shape->decoration_seed, 9u);
  const auto canonical =
      parse_terrain_code({current, "FFFFFFFF0102", TerrainCodeKind::Canonical, "0", nullptr});
  ASSERT_TRUE(canonical);
  EXPECT_EQ(canonical->roughness_short, 1);
  EXPECT_EQ(canonical->roughness_long, 2);
  const auto original = parse_terrain_code({current, "abc", TerrainCodeKind::OriginalAscii, "0", nullptr});
  EXPECT_EQ(original->shape_seed, 0x6782u);
  EXPECT_EQ(parse_terrain_code({current, "x", TerrainCodeKind::Canonical, "0", nullptr}).error().message(),
            kTwelve);
  // The decoration seed is read by the same rules as a decimal code and gives the same message.
  EXPECT_EQ(parse_terrain_code({current, "1", TerrainCodeKind::ShapeCode, "seed", nullptr}).error().message(),
            kFormat);
  TerrainRequest bad_theme = current;
  bad_theme.theme = "";
  EXPECT_EQ(parse_terrain_code({bad_theme, "1", TerrainCodeKind::ShapeCode, "1", nullptr}).error().message(),
            "Choose a theme and water directory of at most 255 bytes.");
}

// An empty draft would normally be refused, as no stream is at hand. It is accepted when the
// stored blank code has the selected kind and its seed and roughness match the current request;
// the decoration seed is still taken from the draft.
TEST(TerrainCodeDraftsTest, EmptyDraftKeepsMatchingBlankCode) {
  TerrainRequest current = fixtures::sample_request();
  current.shape_seed = 38;
  current.roughness_short = 10;
  current.roughness_long = 20;
  const TerrainCode blank{"", 38, RoughnessPair{10, 20}, TerrainCodeKind::OriginalAscii};
  const auto kept = parse_terrain_code({current, "", TerrainCodeKind::OriginalAscii, "5", &blank});
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->shape_seed, 38u);
  EXPECT_EQ(kept->decoration_seed, 5u);
  // Another kind selected: the empty draft is read and refused.
  EXPECT_FALSE(parse_terrain_code({current, "", TerrainCodeKind::OriginalWindows1252, "5", &blank}));
}

TEST(TerrainCodeAgreement, DecimalAndOtherKinds) {
  TerrainRequest request = fixtures::sample_request();
  const TerrainCode decimal{"1001", 1001, std::nullopt, TerrainCodeKind::ShapeCode};
  // Seeds 1000 and 1001 both agree with code 1001 while cavern is 1, since the flag supplies the
  // lowest bit. With cavern 0 the code no longer fits, even at seed 1001.
  request.shape_seed = 1000;
  request.cavern = 1;
  EXPECT_TRUE(terrain_code_agrees(decimal, request));
  request.shape_seed = 1001;
  EXPECT_TRUE(terrain_code_agrees(decimal, request));
  request.cavern = 0;
  EXPECT_FALSE(terrain_code_agrees(decimal, request));
  // 0x3E9 is 1001. Here the seed is compared as it stands, so cavern 0 does not matter, but the
  // roughness must match too.
  const TerrainCode canonical{"000003E93207", 1001, RoughnessPair{50, 7}, TerrainCodeKind::Canonical};
  EXPECT_TRUE(terrain_code_agrees(canonical, request));
  request.roughness_long = 8;
  EXPECT_FALSE(terrain_code_agrees(canonical, request));
}

// step2 and step3 jump ahead in one go and have to equal repeated single steps, including where
// the state wraps.
TEST(TerrainRandomStream, StepForms) {
  EXPECT_EQ(TerrainRandom::step(0), 1013904223u);
  EXPECT_EQ(TerrainRandom::step(TerrainRandom::step(0)), 1196435762u);
  EXPECT_EQ(TerrainRandom::step2(0), 1196435762u);
  for (const std::uint32_t s : {0u, 1u, 0xDEADBEEFu, 0xFFFFFFFFu, 123456789u}) {
    EXPECT_EQ(TerrainRandom::step2(s), TerrainRandom::step(TerrainRandom::step(s)));
    EXPECT_EQ(TerrainRandom::step3(s), TerrainRandom::step(TerrainRandom::step(TerrainRandom::step(s))));
  }
  // The low 16 bits of the next state depend only on the low 16 bits of the current one, because
  // carries move upward. That allows a check of all 65536 inputs, and ASSERT stops at the first
  // mismatch instead of reporting thousands.
  for (std::uint32_t low = 0; low < 65536; ++low) {
    ASSERT_EQ(TerrainRandom::step16(static_cast<std::uint16_t>(low)), TerrainRandom::step(low) & 0xFFFFu);
  }
  // Both draws advance the state first and then return half of the new one: 15470 from the high
  // half, 62303 from the low half.
  TerrainRandom high{0};
  EXPECT_EQ(high.draw_high(), 1013904223u >> 16);
  TerrainRandom low{0};
  EXPECT_EQ(low.draw_low(), 1013904223u & 0xFFFFu);
  EXPECT_EQ(low.state, 1013904223u);
}

TEST(FrontendRandomStream, Step) {
  FrontendRandom stream{0};
  // The state moves first, then bits 16 to 30 of the new state are returned, so results lie in 0
  // to 32767.
  EXPECT_EQ(stream.next(), (2531011u >> 16) & 0x7FFFu);
  EXPECT_EQ(stream.state, 2531011u);
}

}  // namespace
}  // namespace zk::terrain
