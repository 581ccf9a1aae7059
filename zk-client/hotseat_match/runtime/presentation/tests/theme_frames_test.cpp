// Ordinary and packed sprite frames: colours per column kind, phases, bounds, registration and the
// sentences of their refusals.
#include "zk/presentation/theme_frames.h"

#include <gtest/gtest.h>

#include <vector>

#include "zk/presentation/palette.h"
#include "zk/presentation/palette_prefix.h"
#include "zk/testkit/spr_writer.h"

namespace zk::presentation {
namespace {

using formats::SprProfile;

// The number serves twice: it is the key under which `palette_for_sprite` registers the sprite,
// and it reappears in the expected refusals as lower-case hex, `resource0x2a`. Changing it means
// changing those sentences as well.
constexpr std::uint32_t kSprite = 0x2A;

// A palette whose group 1 holds the sprite's palette, with the sprite registered in `group`.
PresentationPalette palette_for_sprite(const std::vector<std::uint8_t>& sprite, std::uint64_t group = 1) {
  PaletteGroups groups = new_palette_groups();
  // EXPECT rather than ASSERT, because a fatal gtest assertion returns without a value and cannot
  // be used in a function that returns a palette.
  EXPECT_TRUE(register_scene_sprite_palette(groups[0], sprite, 0).has_value());
  // A device colour for the tail columns, in group 3.
  EXPECT_TRUE(formats::palette_index_for(groups[2], formats::colour_key(1, 2, 3)));
  // The groups are moved in, so they can be reached only through `palette.groups` from here on.
  // Later tests resolve slots through that member.
  PresentationPalette palette = build_presentation_colour_table(std::move(groups));
  palette.registrations.push_back({kSprite, group});
  return palette;
}

// One frame of 5 x 1: compact indices 1 and 2 in columns 0 and 1, device slot 249 in column 4.
std::vector<std::uint8_t> five_wide_theme_sprite(std::uint16_t flags = 0) {
  const std::vector<testkit::SprFrameImage> frames = {{0, 0, 5, 1, {1, 2, 0, 0, 249}}};
  return testkit::write_spr(testkit::theme_spr_spec(SprProfile::Theme80, 5, 1, flags, frames));
}

// The palette here has the tail colour but no registration for the sprite. Compact columns must
// therefore take the colours stored in the sprite itself, while column 4 takes its colour from the
// presentation palette.
TEST(OrdinaryThemeFrames, TailColumnsComeFromThePresentationPalette) {
  const std::vector<std::uint8_t> sprite = five_wide_theme_sprite();
  // Built without frames, since just its palette is read, to work out the expected colours.
  const testkit::SprSpec spec =
      testkit::theme_spr_spec(SprProfile::Theme80, 5, 1, 0, std::span<const testkit::SprFrameImage>{});
  PaletteGroups groups = new_palette_groups();
  ASSERT_TRUE(formats::palette_index_for(groups[2], formats::colour_key(1, 2, 3)));
  const PresentationPalette unregistered = build_presentation_colour_table(std::move(groups));

  const auto frames =
      ordinary_theme_frames(sprite, SprProfile::Theme80, &unregistered, kSprite, kAtlasDecodedBytes);
  ASSERT_TRUE(frames.has_value()) << frames.error().message();
  ASSERT_EQ(frames->size(), 1u);
  const ThemeFrame& frame = *(*frames)[0];
  // Compact indices count from one: index 1 reads palette bytes 0 to 2 and index 2 reads bytes 3
  // to 5, each with alpha 255. Index 0 in columns 2 and 3 becomes four zero bytes, fully
  // transparent. Slot 249 in the last column resolves to the group 3 colour 1, 2, 3.
  const std::vector<std::uint8_t> expected = {spec.palette[0],
                                              spec.palette[1],
                                              spec.palette[2],
                                              255,
                                              spec.palette[3],
                                              spec.palette[4],
                                              spec.palette[5],
                                              255,
                                              0,
                                              0,
                                              0,
                                              0,
                                              0,
                                              0,
                                              0,
                                              0,
                                              1,
                                              2,
                                              3,
                                              255};
  EXPECT_EQ(frame.rgba, expected);
  EXPECT_EQ(frame.label, kOrdinaryFrameLabel);
  EXPECT_EQ(frame.width, 5);
  // The identity bytes belong to the sidecar form that `ordinary_palette_frames` returns; this
  // form leaves them unset.
  EXPECT_FALSE(frame.palette_identity.has_value());

  // With no presentation palette the nonzero tail index 249 has nothing to resolve against, so the
  // whole call is refused instead of leaving that pixel blank.
  EXPECT_EQ(
      ordinary_theme_frames(sprite, SprProfile::Theme80, nullptr, kSprite, kAtlasDecodedBytes)
          .error()
          .message(),
      "Ordinary atlas resource0x2a: Selected ordinary theme has an unresolved nonzero global tail color.");
}

// A ping-pong cycle over n frames has 2n - 1 steps, so three frames give 5 and four give 7. A
// phase is the step's share of 65536, rounded up: 65536 / 5 = 13107.2 gives 13108, and 2 * 65536 /
// 5 = 26214.4 gives 26215.
TEST(OrdinaryThemeFrames, PingPongPhases) {
  const std::vector<testkit::SprFrameImage> images = {
      {0, 0, 4, 1, {1, 1, 1, 1}}, {0, 0, 4, 1, {2, 2, 2, 2}}, {0, 0, 4, 1, {3, 3, 3, 3}}};
  const auto sprite = testkit::write_spr(
      testkit::theme_spr_spec(SprProfile::Theme80, 4, 1, formats::kSprFlagPingPong, images));
  const auto frames =
      ordinary_theme_frames(sprite, SprProfile::Theme80, nullptr, kSprite, kAtlasDecodedBytes);
  ASSERT_TRUE(frames.has_value()) << frames.error().message();
  ASSERT_EQ(frames->size(), 3u);
  EXPECT_EQ((*frames)[0]->phase, 0);
  EXPECT_EQ((*frames)[1]->phase, 13108);
  EXPECT_EQ((*frames)[2]->phase, 26215);
  EXPECT_EQ(cycle_length(4, formats::kSprFlagPingPong), 7u);
  EXPECT_EQ(cycle_phase(1, 7), 9363u);
  // The last step of seven: 6 * 65536 / 7 is about 56173.7, which rounds up to 56174 and stays
  // below a full turn of 65536.
  EXPECT_EQ(cycle_phase(6, 7), 56174u);
}

TEST(OrdinaryThemeFrames, OverlapIsRefusedOnlyForUnregisteredSprites) {
  const std::vector<testkit::SprFrameImage> images = {{0, 0, 4, 1, {1, 1, 1, 1}}, {0, 0, 4, 1, {2, 2, 2, 2}}};
  testkit::SprSpec spec = testkit::theme_spr_spec(SprProfile::Theme80, 4, 1, 0, images);
  // Each frame is 4 bytes long, so an offset of 3 makes the first frame's last byte also the
  // second frame's first.
  spec.frames[1].location = spec.frames[0].location + 3;  // shares one byte
  const auto overlapping = testkit::write_spr(spec);
  EXPECT_EQ(
      ordinary_theme_frames(overlapping, SprProfile::Theme80, nullptr, kSprite, kAtlasDecodedBytes)
          .error()
          .message(),
      "Ordinary atlas resource0x2a: Overlapping ordinary theme frames require the original shared palette "
      "context.");
  // The same bytes are accepted once the sprite is registered, because its colours then come from
  // the shared palette that the refusal asks for.
  const PresentationPalette palette = palette_for_sprite(overlapping);
  EXPECT_TRUE(ordinary_theme_frames(overlapping, SprProfile::Theme80, &palette, kSprite, kAtlasDecodedBytes));

  // An offset of 4 is the first one past the previous frame, so this pins the overlap check as
  // exclusive at the end: adjacent frames need no registration.
  spec.frames[1].location = spec.frames[0].location + 4;  // only touches
  EXPECT_TRUE(ordinary_theme_frames(testkit::write_spr(spec), SprProfile::Theme80, nullptr, kSprite,
                                    kAtlasDecodedBytes));
}

TEST(OrdinaryThemeFrames, BoundsAreCheckedBeforeDecoding) {
  const std::vector<testkit::SprFrameImage> images = {{0, 0, 4, 2, std::vector<std::uint8_t>(8, 1)}};
  const auto sprite = testkit::write_spr(testkit::theme_spr_spec(SprProfile::Theme80, 4, 2, 0, images));
  // 4 x 2 pixels at 4 RGBA bytes each need 32 bytes, so a budget of 31 is one byte short.
  EXPECT_EQ(ordinary_theme_frames(sprite, SprProfile::Theme80, nullptr, kSprite, 31).error().message(),
            "Ordinary atlas resource0x2a: Ordinary theme frames exceed the bounded decoded cache.");
  const auto malformed = std::vector<std::uint8_t>{'S', 'P', 'R'};
  // The rest of the sentence is the parser's own reason, so only the fixed beginning is compared.
  EXPECT_TRUE(ordinary_theme_frames(malformed, SprProfile::Theme80, nullptr, kSprite, kAtlasDecodedBytes)
                  .error()
                  .message()
                  .starts_with("Ordinary atlas resource0x2a: invalid or unsupported ordinary theme SPR: "));
}

TEST(OrdinaryPaletteFrames, RegisteredSpritesCarryTheirIdentity) {
  const std::vector<std::uint8_t> sprite = five_wide_theme_sprite();
  const PresentationPalette palette = palette_for_sprite(sprite);
  // The sidecar holds one byte per pixel where the RGBA image holds four, hence a quarter of the
  // decoded budget.
  const auto frames = ordinary_palette_frames(sprite, SprProfile::Theme80, kAtlasDecodedBytes,
                                              kAtlasDecodedBytes / 4, palette, kSprite);
  ASSERT_TRUE(frames.has_value()) << frames.error().message();
  // One group number per pixel: the two compact pixels come from group 1, the transparent pixels
  // give 0, and the tail pixel gives 3, the group that holds its device colour.
  EXPECT_EQ((*frames)[0]->palette_identity, (std::vector<std::uint8_t>{1, 1, 0, 0, 3}));

  // Cleared on a copy, because the intact palette is needed again below. Without a registration
  // there is no group to name, and this refusal comes without the resource prefix.
  PresentationPalette unregistered = palette;
  unregistered.registrations.clear();
  EXPECT_EQ(ordinary_palette_frames(sprite, SprProfile::Theme80, kAtlasDecodedBytes, kAtlasDecodedBytes / 4,
                                    unregistered, kSprite)
                .error()
                .message(),
            "The ordinary palette sidecar requires its actual registered resource group.");
  // Five pixels need five sidecar bytes, so 4 is one short even though the decoded budget is
  // ample. The group is known by now and appears in the message.
  EXPECT_EQ(ordinary_palette_frames(sprite, SprProfile::Theme80, kAtlasDecodedBytes, 4, palette, kSprite)
                .error()
                .message(),
            "Ordinary palette atlas resource0x2a, native group1: Ordinary palette frames exceed the bounded "
            "sidecar "
            "cache.");
}

TEST(OrdinaryThemeFrames, RegisteredSpritesTakeEveryColourFromThePresentationPalette) {
  // Registered: even the compact columns read the presentation palette, so an unbound slot there
  // fails although the sprite's private registry would have the colour.
  const std::vector<std::uint8_t> sprite = five_wide_theme_sprite();
  PresentationPalette palette = palette_for_sprite(sprite);
  const std::vector<std::uint8_t> colours = testkit::spr_spec_for_profile(SprProfile::Theme80).palette;
  // The first three bytes are the colour that compact index 1 selects, so the slot found is one
  // the frame really uses. Picking a colour the frame does not use would leave the decode
  // successful and the test without effect.
  const auto slots = resolve_group_slots(palette.groups, 1, std::span(colours).first(3));
  ASSERT_TRUE(slots.has_value()) << slots.error().message();
  // Only the binding in the colour table is removed; the group still lists the colour. The failure
  // therefore comes from reading the table, not from looking the colour up in its group.
  palette.colour_table[(*slots)[0]].present = 0;
  EXPECT_EQ(
      ordinary_theme_frames(sprite, SprProfile::Theme80, &palette, kSprite, kAtlasDecodedBytes)
          .error()
          .message(),
      "Ordinary atlas resource0x2a: Selected ordinary theme has an unresolved nonzero global tail color.");
  // The same unbound slot in the sidecar form carries the group in its prefix.
  EXPECT_EQ(ordinary_palette_frames(sprite, SprProfile::Theme80, kAtlasDecodedBytes, kAtlasDecodedBytes / 4,
                                    palette, kSprite)
                .error()
                .message(),
            "Ordinary palette atlas resource0x2a, native group1: Selected ordinary theme has an unresolved "
            "nonzero global tail color.");
}

// Three different indices lead to the same stored colour. They must give three equal opaque
// pixels, while index 0 stays transparent whatever the stored palette holds.
TEST(OrdinaryThemeFrames, RepeatedCompactColoursShareOneColour) {
  const std::vector<testkit::SprFrameImage> images = {{0, 0, 4, 1, {1, 2, 3, 0}}};
  testkit::SprSpec spec = testkit::theme_spr_spec(SprProfile::Theme80, 4, 1, 0, images);
  spec.palette.assign(spec.palette.size(), 0);
  // The loop takes whole RGB triples; the bound `i + 3 <= size` keeps the last write inside the
  // palette.
  for (std::size_t i = 0; i + 3 <= spec.palette.size(); i += 3) {
    spec.palette[i] = 90;
    spec.palette[i + 1] = 80;
    spec.palette[i + 2] = 70;
  }
  const auto frames = ordinary_theme_frames(testkit::write_spr(spec), SprProfile::Theme80, nullptr, kSprite,
                                            kAtlasDecodedBytes);
  ASSERT_TRUE(frames.has_value()) << frames.error().message();
  EXPECT_EQ((*frames)[0]->rgba,
            (std::vector<std::uint8_t>{90, 80, 70, 255, 90, 80, 70, 255, 90, 80, 70, 255, 0, 0, 0, 0}));
}

// An entry without area is kept as an empty optional so that positions in the result still match
// frame numbers. The second frame keeps number 1 and phase 1 * 65536 / 2 = 32768, which shows that
// the empty frame still counts towards the cycle.
TEST(OrdinaryThemeFrames, FramesWithoutAreaStayEmptyEntries) {
  const std::vector<testkit::SprFrameImage> images = {{0, 0, 0, 1, {}}, {0, 0, 4, 1, {1, 1, 1, 1}}};
  const auto sprite = testkit::write_spr(testkit::theme_spr_spec(SprProfile::Theme80, 4, 1, 0, images));
  const auto frames =
      ordinary_theme_frames(sprite, SprProfile::Theme80, nullptr, kSprite, kAtlasDecodedBytes);
  ASSERT_TRUE(frames.has_value()) << frames.error().message();
  ASSERT_EQ(frames->size(), 2u);
  EXPECT_FALSE((*frames)[0].has_value());
  ASSERT_TRUE((*frames)[1].has_value());
  EXPECT_EQ((*frames)[1]->geometry.frame, 1u);
  EXPECT_EQ((*frames)[1]->phase, 32768);
}

// Two frames of `width` x 1, the first filled with index 1 and the second with index 2. At width 3
// that makes 6 pixels in total, the basis for the budget numbers in the refusal test.
std::vector<std::uint8_t> packed_sprite(std::uint16_t width) {
  const std::vector<testkit::SprFrameImage> images = {{0, 0, width, 1, std::vector<std::uint8_t>(width, 1)},
                                                      {0, 0, width, 1, std::vector<std::uint8_t>(width, 2)}};
  return testkit::write_spr(testkit::packed_spr_spec(SprProfile::Packed80, width, 1, 0, images, 1));
}

TEST(PackedPaletteFrames, FramesTakeDeviceColoursAndClasses) {
  const std::vector<std::uint8_t> sprite = packed_sprite(3);
  const PresentationPalette palette = palette_for_sprite(sprite, 2);
  const auto frames = packed_palette_frames(sprite, SprProfile::Packed80, kAtlasDecodedBytes,
                                            kAtlasDecodedBytes / 4, palette, kSprite);
  // Registered in group 2, which does not hold the sprite's colours.
  ASSERT_FALSE(frames.has_value());
  // Just the prefix is checked, as it proves that the registered group, 2, was used for the lookup
  // and not group 1, where the colours are.
  EXPECT_TRUE(
      frames.error().message().starts_with("Packed atlas resource0x2a, profilePacked80, native group2: "))
      << frames.error().message();

  const PresentationPalette group1 = palette_for_sprite(sprite, 1);
  const auto ok = packed_palette_frames(sprite, SprProfile::Packed80, kAtlasDecodedBytes,
                                        kAtlasDecodedBytes / 4, group1, kSprite);
  ASSERT_TRUE(ok.has_value()) << ok.error().message();
  ASSERT_EQ(ok->size(), 2u);
  const ThemeFrame& first = *(*ok)[0];
  EXPECT_EQ(first.label, kPackedFrameLabel);
  // Packed frames have no separate tail here: the three pixels are device colours of group 1 and
  // carry that number.
  EXPECT_EQ(first.palette_identity, (std::vector<std::uint8_t>{1, 1, 1}));
  EXPECT_EQ(first.rgba[3], 255);
  EXPECT_EQ((*ok)[1]->phase, 32768);
}

// The cases go through the refusals in turn, each call changing one argument from a call that
// would pass. Resource 7 was never registered, so it stands for a missing group.
TEST(PackedPaletteFrames, Refusals) {
  const std::vector<std::uint8_t> sprite = packed_sprite(3);
  PresentationPalette palette = palette_for_sprite(sprite, 1);
  EXPECT_EQ(
      packed_palette_frames(sprite, SprProfile::Theme80, 1000, 1000, palette, kSprite).error().message(),
      "Packed palette frames require a checked packed sprite profile.");
  EXPECT_EQ(packed_palette_frames(sprite, SprProfile::Packed80, 1000, 1000, palette, 7).error().message(),
            "Packed palette frames require the actual registered resource group.");
  // The budget covers both frames together: 2 * 3 pixels * 4 bytes = 24, so 23 fails by one byte.
  EXPECT_EQ(packed_palette_frames(sprite, SprProfile::Packed80, 23, 1000, palette, kSprite).error().message(),
            "Packed frames exceed the bounded decoded cache.");
  // The sidecar needs 2 * 3 = 6 bytes over both frames, so 5 fails by one.
  EXPECT_EQ(packed_palette_frames(sprite, SprProfile::Packed80, 1000, 5, palette, kSprite).error().message(),
            "Packed palette frames exceed the bounded sidecar cache.");
  // The later registration counts.
  palette.registrations.push_back({kSprite, 2});
  EXPECT_TRUE(packed_palette_frames(sprite, SprProfile::Packed80, 1000, 1000, palette, kSprite)
                  .error()
                  .message()
                  .starts_with("Packed atlas resource0x2a, profilePacked80, native group2: "));
  std::vector<std::uint8_t> trailing = sprite;
  // One byte after the end of the sprite is enough to be refused. The palette still has the group
  // 2 registration that failed above, so the envelope error also shows that the envelope is
  // checked before the colours are looked up.
  trailing.push_back(0);
  EXPECT_TRUE(packed_palette_frames(trailing, SprProfile::Packed80, 1000, 1000, palette, kSprite)
                  .error()
                  .message()
                  .starts_with("invalid or unsupported SPR envelope: "));
}

TEST(PackedPaletteFrames, StoredZeroIsTransparentAndOneFrameHasPhaseZero) {
  const std::vector<testkit::SprFrameImage> images = {{0, 0, 3, 1, {0, 1, 2}}};
  const auto sprite = testkit::write_spr(testkit::packed_spr_spec(SprProfile::Packed80, 3, 1, 0, images, 1));
  const PresentationPalette palette = palette_for_sprite(sprite, 1);
  // Without this check the test could pass for the wrong reason: a transparent pixel might merely
  // mean an unbound slot 0.
  ASSERT_EQ(palette.colour_table[0].present, 1);  // slot 0 is bound black
  const auto frames = packed_palette_frames(sprite, SprProfile::Packed80, kAtlasDecodedBytes,
                                            kAtlasDecodedBytes / 4, palette, kSprite);
  ASSERT_TRUE(frames.has_value()) << frames.error().message();
  ASSERT_EQ(frames->size(), 1u);
  const ThemeFrame& frame = *(*frames)[0];
  EXPECT_EQ(frame.phase, 0);
  EXPECT_EQ(std::vector<std::uint8_t>(frame.rgba.begin(), frame.rgba.begin() + 4),
            (std::vector<std::uint8_t>{0, 0, 0, 0}));
  // Byte 7 is the alpha of the second pixel, the first one with a nonzero index.
  EXPECT_EQ(frame.rgba[7], 255);
  EXPECT_EQ(frame.palette_identity, (std::vector<std::uint8_t>{0, 1, 1}));
}

TEST(PackedPaletteFrames, FramesWithoutAreaCountNothing) {
  const std::vector<testkit::SprFrameImage> images = {{0, 0, 0, 1, {}}, {0, 0, 0, 1, {}}};
  const auto sprite = testkit::write_spr(testkit::packed_spr_spec(SprProfile::Packed80, 4, 1, 0, images, 1));
  const PresentationPalette palette = palette_for_sprite(sprite, 1);
  // Budgets of zero pass: nothing is counted.
  const auto frames = packed_palette_frames(sprite, SprProfile::Packed80, 0, 0, palette, kSprite);
  ASSERT_TRUE(frames.has_value()) << frames.error().message();
  ASSERT_EQ(frames->size(), 2u);
  EXPECT_FALSE((*frames)[0].has_value());
  EXPECT_FALSE((*frames)[1].has_value());
}

TEST(PackedPaletteFrames, UnboundDeviceSlotIsRefused) {
  const std::vector<std::uint8_t> sprite = packed_sprite(3);
  PresentationPalette palette = palette_for_sprite(sprite, 1);
  const std::vector<std::uint8_t> colours = testkit::spr_spec_for_profile(SprProfile::Packed80).palette;
  const auto slots = resolve_group_slots(palette.groups, 1, std::span(colours).first(3));
  ASSERT_TRUE(slots.has_value()) << slots.error().message();
  palette.colour_table[(*slots)[0]].present = 0;
  // Unlike the failed group lookup, this refusal is expected without the resource, profile and
  // group prefix, so callers cannot count on finding it.
  EXPECT_EQ(packed_palette_frames(sprite, SprProfile::Packed80, kAtlasDecodedBytes, kAtlasDecodedBytes / 4,
                                  palette, kSprite)
                .error()
                .message(),
            "A packed frame uses an unresolved nonzero device color.");
}

TEST(PackedPaletteFrames, ErrorTextNamesProfileAndGroup) {
  // The resource is written in hex and the group in decimal. `Packed32` is spelled `ThemePacked32`
  // in the text, so the name shown is not simply the enumerator's.
  EXPECT_EQ(packed_atlas_resource_error(6, SprProfile::Packed80, 1, "text"),
            "Packed atlas resource0x6, profilePacked80, native group1: text");
  EXPECT_EQ(packed_atlas_resource_error(6, SprProfile::Packed32, 3, "x"),
            "Packed atlas resource0x6, profileThemePacked32, native group3: x");
}

// The arguments after the source are stride, width and height. With stride 4 and width 2 the rows
// start at bytes 0 and 4, giving 1, 2 and 5, 6. Zero width, a width above the stride and zero
// height share one refusal.
TEST(PackDeviceRows, Table) {
  const std::vector<std::uint8_t> source = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(*pack_device_rows(source, 4, 4, 2), source);
  EXPECT_EQ(*pack_device_rows(source, 4, 2, 2), (std::vector<std::uint8_t>{1, 2, 5, 6}));
  const std::string dimensions = "Packed frame device rows have invalid dimensions or stride.";
  EXPECT_EQ(pack_device_rows(source, 4, 0, 2).error().message(), dimensions);
  EXPECT_EQ(pack_device_rows(source, 4, 5, 1).error().message(), dimensions);
  EXPECT_EQ(pack_device_rows(source, 4, 4, 0).error().message(), dimensions);
  // Two full rows of 4 need 8 bytes, and the span has 7.
  EXPECT_EQ(pack_device_rows(std::span(source).first(7), 4, 4, 2).error().message(),
            "Packed frame device rows exceed their checked span.");
  // One byte larger than the limit of 2,097,152 pixels, so that the second call fails because of
  // the pixel bound and not because the source is too short.
  const std::vector<std::uint8_t> big(2'097'153, 0);
  EXPECT_TRUE(pack_device_rows(big, 2'097'152, 2'097'152, 1).has_value());
  EXPECT_EQ(pack_device_rows(big, 2'097'153, 2'097'153, 1).error().message(),
            "Packed frame device rows exceed the normal pixel bound.");
}

}  // namespace
}  // namespace zk::presentation
