// The video preview record: the preview profile and the records that may follow it.
#include "zk/menu_bundle/video_previews.h"

#include <gtest/gtest.h>

#include "zk/formats/pe32.h"
#include "zk/frontend_menu/bundle_record.h"
#include "zk/testkit/menu_bundle_writer.h"

namespace zk::menu_bundle {
namespace {

// Checks the bitmap profile of a preview, what may stand after the preview record, and the import
// from an executable image. The preview and previews_record helpers build the expected bytes from
// the testkit writers, and the import test compares against that same record. Reading has three
// outcomes, which preview_read_error turns into strings: an error message, "previews" or "absent".
std::vector<std::uint8_t> preview(std::uint16_t id) {
  return testkit::write_indexed_menu_bitmap(id == kWideVideoPreview ? 321 : 320, 240);
}

std::vector<std::uint8_t> previews_record() {
  std::vector<std::uint8_t> payload;
  for (const std::uint16_t id : kVideoPreviewIds)
    testkit::append_menu_bundle_record(payload, id, preview(id));
  std::vector<std::uint8_t> bundle;
  frontend_menu::append_bundle_record(bundle, kVideoPreviewTag, payload);
  return bundle;
}

std::string preview_read_error(const std::vector<std::uint8_t>& bundle) {
  std::size_t position = 0;
  const auto previews = read_video_previews(bundle, position);
  if (!previews) return previews.error().message();
  return *previews ? "previews" : "absent";
}

TEST(VideoPreviews, PreviewProfile) {
  EXPECT_TRUE(check_video_preview(283, preview(283)));
  // The same 320-pixel bitmap that suits other previews is refused here, because 283 is the wide
  // one and needs 321 pixels.
  EXPECT_EQ(check_video_preview(283, testkit::write_indexed_menu_bitmap(320, 240)).error().message(),
            "Original video preview 283 does not match its complete bottom-up 256-colour DIB profile.");
  std::vector<std::uint8_t> used = preview(275);
  // Offset 32 of a DIB header is the low byte of its colours-used count, so even a count of 1
  // breaks the profile.
  used[32] = 1;
  EXPECT_EQ(check_video_preview(275, used).error().message(),
            "Original video preview 275 does not match its complete bottom-up 256-colour DIB profile.");
  // The bitmap itself is valid for 275, so it is the resource number that is refused.
  EXPECT_EQ(check_video_preview(276, preview(275)).error().message(),
            "Unsupported original video preview resource 276.");
}

TEST(VideoPreviews, FollowingRecords) {
  EXPECT_EQ(preview_read_error(previews_record()), "previews");
  std::vector<std::uint8_t> then_statistics = previews_record();
  // An empty record with tag 0x7FF3 may follow the previews, while 0x7FF8 below may not, so
  // acceptance depends on the tag of the next record.
  frontend_menu::append_bundle_record(then_statistics, 0x7FF3, std::vector<std::uint8_t>{});
  EXPECT_EQ(preview_read_error(then_statistics), "previews");
  std::vector<std::uint8_t> then_titles = previews_record();
  frontend_menu::append_bundle_record(then_titles, 0x7FF8, std::vector<std::uint8_t>{});
  EXPECT_EQ(preview_read_error(then_titles),
            "Original video previews contain duplicate or trailing records.");
  std::vector<std::uint8_t> statistics;
  // A known record in first place means the previews are absent, which is no error; the unknown
  // tag 0x1234 below is one.
  frontend_menu::append_bundle_record(statistics, 0x7FF2, std::vector<std::uint8_t>{});
  EXPECT_EQ(preview_read_error(statistics), "absent");
  std::vector<std::uint8_t> unknown;
  frontend_menu::append_bundle_record(unknown, 0x1234, std::vector<std::uint8_t>{});
  EXPECT_EQ(preview_read_error(unknown), "Unsupported trailing original frontend resource record.");
}

TEST(VideoPreviews, ImportedFromTheFixture) {
  const std::vector<std::uint8_t> exe = testkit::write_full_frontend_exe();
  const auto image = formats::open_frontend_image(exe);
  ASSERT_TRUE(image);
  std::vector<std::uint8_t> bundle;
  ASSERT_TRUE(import_video_previews(*image, bundle));
  // Comparing whole bundles also fixes the tag, the framing and the order of the previews.
  EXPECT_EQ(bundle, previews_record());
}

}  // namespace
}  // namespace zk::menu_bundle
