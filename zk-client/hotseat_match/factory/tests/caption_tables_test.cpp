// The engine's caption tables over the executable's captions.
#include <gtest/gtest.h>

#include "zk/factory/caption_tables.h"
#include "zk/testkit/pe32_writer.h"

namespace zk::factory {
namespace {

// An absent executable is not an error: the call succeeds and holds an empty optional. The
// assertion checks the outer layer for a refusal, the expectation the inner one for a caption.
TEST(MatchCaptionTables, WithoutTheExecutableEveryCaptionIsAbsent) {
  const MatchCaptionTables tables(std::nullopt);
  const auto caption = tables.read_root_captions(5, 3, 0, "Bob");
  ASSERT_TRUE(caption.has_value()) << caption.error().message();
  EXPECT_FALSE(caption->has_value());
}

TEST(MatchCaptionTables, TheSelectorsLowBytePicksTheCaptionAndTheNameIsFilledIn) {
  auto captions = root_captions::parse_original_captions(
      testkit::write_caption_image(testkit::sample_caption_image_spec()).bytes);
  ASSERT_TRUE(captions.has_value()) << captions.error().message();
  const MatchCaptionTables tables(std::move(*captions));
  const auto low = tables.read_root_captions(5, 3, 0x01, "Bob");
  // 0x7F01 and 0x01 share the low byte 0x01 and differ only in the high byte, so equal captions
  // show that the high byte has no say.
  const auto high = tables.read_root_captions(5, 3, 0x7F01, "Bob");
  ASSERT_TRUE(low.has_value() && high.has_value());
  ASSERT_TRUE(low->has_value());
  EXPECT_EQ(**low, **high);
  // With a start position of 0, rfind can match only at the beginning, so a result of 0 means the
  // text starts with "Bob caption".
  EXPECT_EQ(low->value().rfind("Bob caption", 0), 0u) << **low;
  // A kill count outside 1 to 15 is the tables' own refusal.
  const auto refused = tables.read_root_captions(5, 16, 0, "Bob");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "Caption kill count must be in1..=15.");
}

}  // namespace
}  // namespace zk::factory
