// The menu artwork bundle built from the fixture executable and read back, and the container's
// refusals on hand-made bundles.
#include "zk/menu_bundle/menu_bundle.h"

#include <gtest/gtest.h>

#include "zk/testkit/menu_bundle_writer.h"
#include "zk/testkit/scheme_writer.h"

namespace zk::menu_bundle {
namespace {

using testkit::append_menu_bundle_record;
using testkit::menu_bundle_with_bitmaps;

// Built once and shared by the tests that need the unmodified executable, as writing it again each
// time would only cost time.
const std::vector<std::uint8_t>& fixture_exe() {
  static const std::vector<std::uint8_t> exe = testkit::write_full_frontend_exe();
  return exe;
}

// Returns a plain word on success, so a bundle accepted by mistake shows up as "accepted" beside
// the expected message.
std::string read_error(const std::vector<std::uint8_t>& bundle) {
  const auto set = read_menu_artwork_bundle(bundle);
  return set ? std::string("accepted") : set.error().message();
}

std::string build_error(const testkit::ResourceTreeSpec& tree) {
  const auto bundle = build_menu_artwork_bundle(testkit::write_full_frontend_exe(tree));
  return bundle ? std::string("built") : bundle.error().message();
}

// Returns a reference so that edits change the caller's tree. ADD_FAILURE marks the test as failed
// but does not stop it, so a valid reference must still be returned; the tree therefore needs at
// least one type.
testkit::ResourceTypeSpec& type_of(testkit::ResourceTreeSpec& tree, const testkit::ResourceName& name) {
  for (auto& type : tree.types) {
    if (type.name == name) return type;
  }
  ADD_FAILURE() << "no such type";
  return tree.types.front();
}

// Removing a number that is not there does nothing and reports nothing, so a mistyped number shows
// only in the outcome of the test.
void remove_resource(testkit::ResourceTreeSpec& tree, const testkit::ResourceName& type,
                     std::uint32_t number) {
  std::erase_if(type_of(tree, type).resources,
                [&](const testkit::ResourceSpec& r) { return r.name == testkit::ResourceName{number}; });
}

// Bitmaps are found by the standard Windows type number 2, whereas the other two types are found
// by name.
const testkit::ResourceName kBitmaps{std::uint32_t{2}};
const testkit::ResourceName kWaves{testkit::utf16("WAVE")};
const testkit::ResourceName kDat{testkit::utf16("DAT")};

TEST(MenuBundle, FixtureExecutableRoundTripsEveryRecord) {
  const auto bundle = build_menu_artwork_bundle(fixture_exe());
  ASSERT_TRUE(bundle) << bundle.error().message();
  EXPECT_LE(bundle->size(), kMaxMenuBundleBytes);
  EXPECT_TRUE(std::equal(kMenuBundleHeader.begin(), kMenuBundleHeader.end(), bundle->begin()));
  const auto set = read_menu_artwork_bundle(*bundle);
  ASSERT_TRUE(set) << set.error().message();
  ASSERT_EQ(set->menu_bitmaps.size(), 22U);
  EXPECT_EQ(set->menu_bitmaps[0].id, 227);
  EXPECT_EQ(set->menu_bitmaps[0].width, 638);
  EXPECT_EQ(set->menu_bitmaps[0].rgba.size(), 638U * 454U * 4U);
  EXPECT_EQ(set->default_weapon_scheme, testkit::write_playable_weapon_scheme());
  std::vector<std::uint16_t> sample_ids;
  for (const auto& [id, bytes] : set->samples) sample_ids.push_back(id);
  // Holds the cycle of four and the click, 322. The comparison depends on the map being walked in
  // ascending key order.
  EXPECT_EQ(sample_ids, (std::vector<std::uint16_t>{322, 2132, 2134, 2135, 2136}));
  ASSERT_TRUE(set->selected_strings);
  EXPECT_EQ(set->selected_strings->at(0), "uk 0");
  // A Windows string block holds 16 strings, and block n starts at (n - 1) * 16, so block 220
  // starts at 219 * 16 = 3504.
  EXPECT_EQ(set->selected_strings->at(3504), "uk 3504") << "block 220 holds 3504 to 3519";
  ASSERT_TRUE(set->readout_units);
  EXPECT_EQ(set->readout_units->at(0), "px");
  EXPECT_EQ(set->readout_units->at(1), "%");
  ASSERT_TRUE(set->dialog_templates);
  EXPECT_EQ(set->dialog_templates->size(), 39U + 4U + 23U + 5U + 3U);
  EXPECT_TRUE(set->credits_background);
  ASSERT_TRUE(set->startup_labels);
  EXPECT_EQ(set->startup_labels->landscape_reserved_code, "LND");
  ASSERT_TRUE(set->startup_labels_bytes);
  EXPECT_EQ(set->startup_labels_bytes->size(), 2004U);
  ASSERT_TRUE(set->random_names);
  EXPECT_EQ(set->random_names->front(), "Boggy");
  EXPECT_EQ(set->cd_titles,
            (std::optional<std::vector<std::string>>{{"Opening Theme", "Battle Hymn", "Caf\xc3\xa9 Tune"}}));
  EXPECT_TRUE(set->editor_icons);
  ASSERT_TRUE(set->results_artwork);
  EXPECT_EQ(set->results_artwork->size(), 5U);
  ASSERT_TRUE(set->multiplayer_artwork);
  EXPECT_EQ(set->multiplayer_artwork->size(), 76U);
  EXPECT_TRUE(set->video_previews);
  EXPECT_TRUE(set->statistics_background);
  EXPECT_TRUE(set->mission_failure_background);
  EXPECT_TRUE(set->mission_button_faces);
  // The bundle reader never fills this field, so it must still be empty after a full read.
  EXPECT_TRUE(set->theme_colours.empty());
}

// Each bundle is broken in one chosen way, and the exact sentence is compared to show which check
// refused it.
TEST(MenuBundle, ContainerRefusals) {
  std::vector<std::uint8_t> oversized = testkit::menu_bundle_header();
  // The header is genuine and the rest is zeros, so only the size limit can give the expected
  // message. Within the limit, the reader would get as far as the first image id.
  oversized.resize(4016925, 0);
  std::vector<std::uint8_t> version_two = menu_bundle_with_bitmaps(22);
  // Changes one byte inside the header, which shows that the header is compared in full and not
  // just by its opening letters.
  version_two[6] = 2;
  std::vector<std::uint8_t> swapped = testkit::menu_bundle_header();
  // Both images are well formed, so the refusal comes from finding 333 where 227 must stand.
  append_menu_bundle_record(swapped, 333, testkit::write_indexed_menu_bitmap(630, 360));
  append_menu_bundle_record(swapped, 227, testkit::write_indexed_menu_bitmap(638, 454));
  std::vector<std::uint8_t> seventeen = menu_bundle_with_bitmaps(17);
  std::vector<std::uint8_t> reordered = menu_bundle_with_bitmaps(22);
  // 0x7FF3 is a tag the preview reader lets through, so the refusal is left to the final test for
  // unread data.
  append_menu_bundle_record(reordered, 0x7FF3, testkit::write_indexed_menu_bitmap(630, 360));
  append_menu_bundle_record(reordered, 0x7FFF, {});
  const std::vector<std::uint8_t> wave = testkit::write_frontend_sample(10);
  std::vector<std::uint8_t> gap = menu_bundle_with_bitmaps(22);
  // The tag 0x8857 is skipped, so the third sample read is 0x8858 in the wrong place. With the
  // lone sample below, the data ends instead, and that gives the truncation message.
  for (const std::uint16_t tag : std::array<std::uint16_t, 3>{0x8854, 0x8856, 0x8858})
    append_menu_bundle_record(gap, tag, wave);
  std::vector<std::uint8_t> lone = menu_bundle_with_bitmaps(22);
  append_menu_bundle_record(lone, 0x8854, wave);
  std::vector<std::uint8_t> short_bitmap = menu_bundle_with_bitmaps(14);
  // After 14 images the next row is 323 at 24 by 24. The id is right and the height is one too
  // many, so the profile check refuses it.
  append_menu_bundle_record(short_bitmap, 323, testkit::write_indexed_menu_bitmap(24, 25));
  std::vector<std::uint8_t> big_scheme = menu_bundle_with_bitmaps(22);
  // All zeros, so the signature is refused before the length is considered. The build test below
  // uses the same length with a valid signature and gets the length error.
  append_menu_bundle_record(big_scheme, 0x0085, std::vector<std::uint8_t>(5345, 0));

  const std::vector<std::pair<std::vector<std::uint8_t>, std::string>> cases = {
      {testkit::menu_bundle_header(), "Truncated original menu resource."},
      {oversized, "Unsupported or oversized original menu artwork bundle."},
      {{'Z', 'K', 'M', 'E', 'N'}, "Unsupported or oversized original menu artwork bundle."},
      {version_two, "Unsupported or oversized original menu artwork bundle."},
      {swapped, "Original menu artwork has missing, duplicate or unordered images."},
      {seventeen, "Truncated original menu resource."},
      {reordered, "Unexpected trailing original menu artwork data."},
      {gap, "Original frontend samples are incomplete or unordered."},
      {lone, "Truncated original menu resource."},
      {short_bitmap, "Menu bitmap 323 does not match its observed indexed DIB profile."},
      {big_scheme, "invalid or unsupported opaque scheme: WrongSignature"},
  };
  for (const auto& [bytes, message] : cases) EXPECT_EQ(read_error(bytes), message) << message;
}

// The 16-image bundle takes the reader's early return. The 22-image one goes through every
// optional lookup, finds nothing and still ends exactly at the bundle's end.
TEST(MenuBundle, ShortAndPlainLayoutsAreAccepted) {
  const auto short_set = read_menu_artwork_bundle(menu_bundle_with_bitmaps(16));
  ASSERT_TRUE(short_set) << short_set.error().message();
  EXPECT_EQ(short_set->menu_bitmaps.size(), 16U);
  const auto plain = read_menu_artwork_bundle(menu_bundle_with_bitmaps(22));
  ASSERT_TRUE(plain) << plain.error().message();
  EXPECT_EQ(plain->menu_bitmaps.size(), 22U);
  EXPECT_FALSE(plain->selected_strings);
  EXPECT_TRUE(plain->samples.empty());
}

TEST(MenuBundle, BuildRefusals) {
  testkit::ResourceTreeSpec no_bitmaps = testkit::full_frontend_resources();
  std::erase_if(no_bitmaps.types, [](const testkit::ResourceTypeSpec& t) { return t.name == kBitmaps; });
  // The 2 is the resource type, not an image id: the lookup itself fails before the builder can
  // name the first bitmap.
  EXPECT_EQ(build_error(no_bitmaps), "Missing original frontend resource 2.");

  testkit::ResourceTreeSpec us_only = testkit::full_frontend_resources();
  for (auto& r : type_of(us_only, kBitmaps).resources) {
    // Gives bitmap 237 the US English language 1033 only. The lookup wants UK English, 2057, so
    // that is the number in the message.
    if (r.name == testkit::ResourceName{std::uint32_t{237}}) r.languages.front().language = 1033;
  }
  EXPECT_EQ(build_error(us_only), "Missing original frontend resource 2057.");

  testkit::ResourceTreeSpec one_sample = testkit::full_frontend_resources();
  // Leaves 2132 as the only member of the cycle, which makes the group incomplete and not absent.
  for (const std::uint32_t n : {2134U, 2135U, 2136U}) remove_resource(one_sample, kWaves, n);
  EXPECT_EQ(build_error(one_sample), "Original frontend sample cycle is incomplete.");

  testkit::ResourceTreeSpec long_scheme = testkit::full_frontend_resources();
  for (auto& r : type_of(long_scheme, kDat).resources) {
    // One added byte makes 5345, so the accepted length is 5344.
    if (r.name == testkit::ResourceName{std::uint32_t{133}}) r.languages.front().payload.push_back(0);
  }
  EXPECT_EQ(build_error(long_scheme),
            "invalid or unsupported opaque scheme: UnsupportedLength { actual: 5345 }");

  testkit::ResourceTreeSpec one_face = testkit::full_frontend_resources();
  remove_resource(one_face, kBitmaps, 239);
  EXPECT_EQ(build_error(one_face), "Original Missions button face group is incomplete.");
}

// Whole groups are removed here, unlike the partial ones above: all four cycle samples and both
// button faces. The build must succeed, and the records after each gap must still be read.
TEST(MenuBundle, OptionalResourcesAbsentBuildWithoutTheirRecords) {
  testkit::ResourceTreeSpec tree = testkit::full_frontend_resources();
  for (const std::uint32_t n : {2132U, 2134U, 2135U, 2136U}) remove_resource(tree, kWaves, n);
  remove_resource(tree, kBitmaps, 238);
  remove_resource(tree, kBitmaps, 239);
  const auto bundle = build_menu_artwork_bundle(testkit::write_full_frontend_exe(tree));
  ASSERT_TRUE(bundle) << bundle.error().message();
  const auto set = read_menu_artwork_bundle(*bundle);
  ASSERT_TRUE(set) << set.error().message();
  EXPECT_EQ(set->samples.size(), 1U) << "the click alone";
  EXPECT_FALSE(set->mission_button_faces);
  EXPECT_TRUE(set->mission_failure_background);
}

}  // namespace
}  // namespace zk::menu_bundle
