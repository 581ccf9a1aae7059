// The family restore: previews for the retained pictures, the refusals with their sentences, and the
// slot, which holds the new family only when the restore succeeds and its result is handed on.
#include "zk/chooser/family_restore.h"

#include <gtest/gtest.h>

#include "zk/base/bytes.h"
#include "zk/base/sha256.h"
#include "zk/terrain/terrain_cancel.h"
#include "zk/testkit/family_writer.h"

namespace zk::chooser {
namespace {

// Puts the optional picture on the third card and leaves the other four without one, so a test
// that passes a picture finds its preview at previews[2].
std::vector<std::uint8_t> family_file(std::optional<testkit::FamilyPictureSpec> picture = std::nullopt) {
  testkit::FamilyFileSpec spec;
  for (auto& card : spec.cards) card.label = "Card";
  spec.cards[2].picture = std::move(picture);
  return testkit::write_family_file(spec);
}

// The closure owns the bytes and returns a copy, so one reader can be called repeatedly and the
// caller's vector may go away.
FamilyContentReader reader_of(std::vector<std::uint8_t> bytes) {
  return
      [bytes = std::move(bytes)](
          const FamilyContentRequest& request) -> std::expected<std::vector<std::uint8_t>, base::TextError> {
        // Every name but the expected one is refused with this sentence, which lets a test check
        // that a reader's own error reaches the caller unchanged.
        if (request.name != "terrain-family.bin")
          return std::unexpected(base::TextError("User content exceeds its storage limit."));
        return bytes;
      };
}

const FamilyContentRequest kRequest{"terrain-family.bin"};

TEST(FamilyRestore, FiveEmptyChoicesRestoreWithEmptyPreviewSlots) {
  const auto bytes = family_file();
  FamilyPreparationSlot slot;
  terrain::TerrainCancelToken token;
  auto restored = restore_terrain_family(reader_of(bytes), kRequest, slot, token);
  ASSERT_TRUE(restored.has_value()) << restored.error().message();
  EXPECT_EQ(restored->name, "terrain-family.bin");
  EXPECT_EQ(restored->bytes, bytes);
  // Until keep is called the slot write is provisional and is undone when the result is destroyed.
  restored->slot_write.keep();
  const auto prepared = slot.peek();
  ASSERT_NE(prepared, nullptr);
  for (const auto& preview : prepared->previews) EXPECT_FALSE(preview.has_value());
  // The digest covers the complete file as the reader delivered it.
  EXPECT_EQ(prepared->digest, base::sha256(bytes));
}

TEST(FamilyRestore, ThumbnailPictureGetsItsChooserPreview) {
  FamilyPreparationSlot slot;
  terrain::TerrainCancelToken token;
  auto restored = restore_terrain_family(
      reader_of(family_file(testkit::FamilyPictureSpec{1, 160, 58, {0x01}})), kRequest, slot, token);
  ASSERT_TRUE(restored.has_value()) << restored.error().message();
  restored->slot_write.keep();
  // This reference points into the family itself, so it stays valid only while the slot goes on
  // holding that family.
  const auto& preview = slot.peek()->previews[2];
  ASSERT_TRUE(preview.has_value());
  ASSERT_TRUE(preview->image.has_value());
  EXPECT_EQ(preview->image->width, 160u);
  EXPECT_EQ(preview->image->height, 58u);
  EXPECT_EQ(preview->description,
            "Terrain chooser: 160 × 58; flat sky #00a0ff and soil #663c00, retained LSB-first mono rows.");
  // Byte 0x01 paints pixel 0 soil and pixel 1 sky.
  EXPECT_EQ(preview->image->rgba[0], 0x66);
  // Index 4 is the red byte of pixel 1. Sky #00a0ff has red 0x00 and soil #663c00 has red 0x66, so
  // red alone tells the two apart.
  EXPECT_EQ(preview->image->rgba[4], 0x00);
}

TEST(FamilyRestore, RefusalsKeepTheSlot) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* request;
    const char* text;
  };
  std::vector<std::uint8_t> truncated = family_file();
  truncated.resize(truncated.size() - 40);
  testkit::reseal_digest(truncated);
  // Tag 2 is neither 0 (no picture) nor 1 (picture follows), 697 rows is one more than the full
  // height of 696, and the last case fails in the reader before there are any bytes to parse.
  const Case cases[] = {
      {family_file(testkit::FamilyPictureSpec{2, 0, 0, {}}), "terrain-family.bin",
       "Invalid terrain picture tag."},
      {family_file(testkit::FamilyPictureSpec{1, 1920, 697, {}}), "terrain-family.bin",
       "The retained terrain picture has unsupported dimensions."},
      {family_file(), "other.bin", "User content exceeds its storage limit."},
  };
  for (const Case& c : cases) {
    FamilyPreparationSlot slot;
    {
      // An earlier family is kept in the slot first. With an empty slot, a refusal that wrongly
      // cleared it would look the same as one that left it alone.
      FamilySlotWrite earlier(slot, std::make_shared<const PreparedFamily>());
      earlier.keep();
    }
    const auto before = slot.peek();
    terrain::TerrainCancelToken token;
    const auto restored = restore_terrain_family(reader_of(c.bytes), {c.request}, slot, token);
    ASSERT_FALSE(restored.has_value()) << c.text;
    EXPECT_EQ(restored.error().message(), c.text);
    // This compares pointers, so the slot must hold the very same family object, not an equal one.
    EXPECT_EQ(slot.peek(), before);
  }
}

TEST(RetainedPicture, FieldsAreReadAndBounded) {
  // Tag 0 takes one byte; a full-size field one byte short of its rows is truncated.
  const std::vector<std::uint8_t> none = {0, 0xEE};
  base::ByteReader reader(none);
  const auto empty = terrain::read_retained_picture(reader, false);
  ASSERT_TRUE(empty.has_value());
  // The outer result says that the field was read, the inner one that it holds no picture. The
  // byte 0xEE after the tag must stay unread, hence one byte remaining.
  EXPECT_FALSE(empty->has_value());
  EXPECT_EQ(reader.remaining(), 1u);

  // The sizes are little-endian: 0x80 0x07 is 1920 and 0xB8 0x02 is 696. At one bit per pixel the
  // rows need 240 × 696 = 167040 bytes, and the next line supplies 167039.
  std::vector<std::uint8_t> field = {1, 0x80, 0x07, 0xB8, 0x02};
  field.resize(field.size() + 167039, 0);
  base::ByteReader short_reader(field);
  EXPECT_EQ(terrain::read_retained_picture(short_reader, false).error().message(),
            "The terrain family contains a truncated field.");

  const std::vector<std::uint8_t> thumbnail_header = {1, 160, 0, 58, 0};
  std::vector<std::uint8_t> thumbnail = thumbnail_header;
  // Five header bytes are followed by 160 / 8 × 58 = 1160 bytes of rows, so this field is
  // complete.
  thumbnail.resize(5 + 1160, 0);
  base::ByteReader allowed(thumbnail);
  EXPECT_TRUE(terrain::read_retained_picture(allowed, true).has_value());
  // The same bytes are read again with the flag off, so the flag alone decides whether the
  // thumbnail size is accepted.
  base::ByteReader refused(thumbnail);
  EXPECT_EQ(terrain::read_retained_picture(refused, false).error().message(),
            "The retained terrain picture has unsupported dimensions.");
}

// The slot write comes before the last cancellation check: cancelling there, or dropping a
// successful result unsent, puts the slot back as it was.
TEST(FamilyRestore, CancelledOrDroppedRestoreLeavesTheSlotAsItWas) {
  FamilyPreparationSlot slot;
  {
    FamilySlotWrite earlier(slot, std::make_shared<const PreparedFamily>());
    earlier.keep();
  }
  const auto before = slot.peek();
  const auto bytes = family_file();
  // Each pass cancels at a later poll, and the last reaches the check after the slot write. The
  // bound depends on how often the restore polls: a restore with fewer polls would succeed on the
  // last pass, and one with more would leave its final check untested.
  for (std::uint64_t stop = 0; stop < 3; ++stop) {
    terrain::TerrainCancelToken token;
    token.stop_at_poll = stop;
    const auto restored = restore_terrain_family(reader_of(bytes), kRequest, slot, token);
    ASSERT_FALSE(restored.has_value()) << stop;
    EXPECT_EQ(restored.error().message(), terrain::kLoadCancelledMessage);
    EXPECT_EQ(slot.peek(), before) << stop;
  }
  {
    terrain::TerrainCancelToken token;
    auto restored = restore_terrain_family(reader_of(bytes), kRequest, slot, token);
    ASSERT_TRUE(restored.has_value());
    // While the result is alive the slot already shows the new family, even before keep.
    EXPECT_NE(slot.peek(), before);
  }  // dropped without keep
  EXPECT_EQ(slot.peek(), before);
  terrain::TerrainCancelToken token;
  auto kept = restore_terrain_family(reader_of(bytes), kRequest, slot, token);
  kept->slot_write.keep();
  // Moving a kept result must not undo its write, so the slot still shows the new family
  // afterwards.
  auto moved = std::move(*kept);
  EXPECT_NE(slot.peek(), before);
  // Unlike peek, take hands the family out and leaves the slot empty.
  EXPECT_EQ(slot.take()->digest, base::sha256(bytes));
  EXPECT_EQ(slot.peek(), nullptr);
}

}  // namespace
}  // namespace zk::chooser
