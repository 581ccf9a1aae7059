// The template stream of the artwork bundle: the groups taken from the executable and the order the
// reader demands.
#include "zk/frontend_templates/template_stream.h"

#include <gtest/gtest.h>

#include <functional>

#include "zk/formats/pe32.h"
#include "zk/testkit/dialog_template_writer.h"
#include "zk/testkit/frontend_writer.h"
#include "zk/testkit/menu_bundle_writer.h"

namespace zk::frontend_templates {
namespace {

// Enough for groups other than the weapon one, as the accepted terrain stream below shows.
std::vector<std::uint8_t> plain_template() {
  testkit::DialogTemplateSpec spec;
  spec.caption = u"Plain";
  return testkit::write_dialog_template(spec).bytes;
}

// The argument replaces only the id of the leading record, whose content stays that of dialog 200.
// With 4900 the stream therefore lacks 200 and holds 4900 twice.
std::vector<std::uint8_t> weapon_entries(std::uint16_t first = 200) {
  std::vector<std::uint8_t> stream;
  testkit::append_menu_bundle_record(
      stream, first, testkit::write_dialog_template(testkit::frontend_weapon_dialog_spec(200)).bytes);
  for (std::uint16_t id = 4900; id <= 4937; ++id)
    testkit::append_menu_bundle_record(
        stream, id, testkit::write_dialog_template(testkit::frontend_weapon_dialog_spec(id)).bytes);
  return stream;
}

// Records are appended in the order given, without sorting, so a caller can write a group out of
// order on purpose.
void add_group(std::vector<std::uint8_t>& stream, std::initializer_list<std::uint16_t> ids) {
  for (const std::uint16_t id : ids) testkit::append_menu_bundle_record(stream, id, plain_template());
}

// Takes the bare sequence of records, without the outer six-byte header that the importer puts in
// front of it.
std::string stream_error(const std::vector<std::uint8_t>& stream) {
  const auto map = read_template_stream(stream);
  return map ? std::string("accepted") : map.error().message();
}

// Gives the message of whichever stage refuses first, opening the image or importing. The byte
// count is stored only once the image has opened.
std::string import_error(const testkit::ResourceTreeSpec& tree, std::size_t* record_bytes = nullptr) {
  const std::vector<std::uint8_t> exe = testkit::write_full_frontend_exe(tree);
  const auto image = formats::open_frontend_image(exe);
  if (!image) return image.error().message();
  std::vector<std::uint8_t> bundle;
  const auto done = import_frontend_templates(*image, bundle);
  if (record_bytes != nullptr) *record_bytes = bundle.size();
  return done ? std::string("imported") : done.error().message();
}

// Returns a reference into the tree, so that erasing through it changes the caller's spec. Type 5
// is the dialog type of Windows resources.
testkit::ResourceTypeSpec& dialogs(testkit::ResourceTreeSpec& tree) {
  for (auto& type : tree.types) {
    if (type.name == testkit::ResourceName{std::uint32_t{5}}) return type;
  }
  return tree.types.front();
}

// Resources for which the predicate is false are removed. The names must be numeric, because
// std::get throws on a variant that holds a text.
void keep_dialogs(testkit::ResourceTreeSpec& tree, const std::function<bool(std::uint32_t)>& keep) {
  std::erase_if(dialogs(tree).resources,
                [&](const testkit::ResourceSpec& r) { return !keep(std::get<std::uint32_t>(r.name)); });
}

TEST(TemplateStream, FixtureGroupsRoundTrip) {
  const testkit::ResourceTreeSpec tree = testkit::full_frontend_resources();
  const std::vector<std::uint8_t> exe = testkit::write_full_frontend_exe(tree);
  const auto image = formats::open_frontend_image(exe);
  ASSERT_TRUE(image);
  std::vector<std::uint8_t> bundle;
  ASSERT_TRUE(import_frontend_templates(*image, bundle));
  // The six bytes cut off below are the outer record's header, and subspan needs them to be there.
  ASSERT_GT(bundle.size(), 6U);
  EXPECT_EQ(base::read_u16_le(bundle, 0), kTemplateStreamTag);
  const auto map = read_template_stream(base::Bytes(bundle).subspan(6));
  ASSERT_TRUE(map) << map.error().message();
  EXPECT_EQ(map->size(), 74U);
  EXPECT_TRUE(map->contains(2141) && map->contains(149) && map->contains(4938));
}

TEST(TemplateStream, ImportGroupPresence) {
  testkit::ResourceTreeSpec none = testkit::full_frontend_resources();
  keep_dialogs(none, [](std::uint32_t) { return false; });
  // Starts at 1 so that the zero expected below can only come from the import having reported an
  // empty bundle.
  std::size_t bytes = 1;
  EXPECT_EQ(import_error(none, &bytes), "imported");
  EXPECT_EQ(bytes, 0U) << "no templates, no record";

  testkit::ResourceTreeSpec only_149 = testkit::full_frontend_resources();
  keep_dialogs(only_149, [](std::uint32_t id) { return id == 149; });
  EXPECT_EQ(import_error(only_149), "Original frontend template group is incomplete.");

  testkit::ResourceTreeSpec no_4917 = testkit::full_frontend_resources();
  keep_dialogs(no_4917, [](std::uint32_t id) { return id != 4917; });
  EXPECT_EQ(import_error(no_4917), "Original frontend template group is incomplete.");

  // The mission group is all or nothing: one missing member is refused with a sentence of its own,
  // while leaving out the whole range 2141 to 2145 imports.
  testkit::ResourceTreeSpec no_2144 = testkit::full_frontend_resources();
  keep_dialogs(no_2144, [](std::uint32_t id) { return id != 2144; });
  EXPECT_EQ(import_error(no_2144), "Original mission template group is incomplete.");

  testkit::ResourceTreeSpec no_missions = testkit::full_frontend_resources();
  keep_dialogs(no_missions, [](std::uint32_t id) { return id < 2141 || id > 2145; });
  EXPECT_EQ(import_error(no_missions), "imported");
}

TEST(TemplateStream, ReadOrderAndBounds) {
  std::vector<std::uint8_t> terrain_only = weapon_entries();
  add_group(terrain_only, {139, 140, 143, 145, 288});
  // Compare with the gap below. Beginning with 2142, these records are not taken for a mission
  // group and count as trailing; beginning with 2141, the gap stream is taken for one and then
  // found to lack 2144.
  std::vector<std::uint8_t> mission_swapped = weapon_entries();
  add_group(mission_swapped, {2142, 2141, 2144, 2145});
  // Both groups are complete and ordered in themselves; only their sequence is wrong, since the
  // mission group may not follow the layout group.
  std::vector<std::uint8_t> layout_then_mission = weapon_entries();
  add_group(layout_then_mission, {102, 154, 155, 194, 195, 198, 203, 205, 206, 207, 208, 209,
                                  221, 222, 243, 245, 246, 295, 297, 302, 327, 402, 4938});
  add_group(layout_then_mission, {2141, 2142, 2144, 2145});
  std::vector<std::uint8_t> mission_gap = weapon_entries();
  add_group(mission_gap, {2141, 2142, 2145});
  std::vector<std::uint8_t> cut = weapon_entries();
  // One byte less leaves the last record shorter than its header declares.
  cut.pop_back();

  EXPECT_EQ(stream_error(weapon_entries()), "accepted");
  EXPECT_EQ(stream_error(terrain_only), "accepted");
  EXPECT_EQ(stream_error(weapon_entries(4900)), "Frontend templates are incomplete, duplicate or unordered.");
  EXPECT_EQ(stream_error(mission_swapped), "Unexpected trailing frontend template group.");
  EXPECT_EQ(stream_error(layout_then_mission), "Unexpected trailing frontend template group.");
  EXPECT_EQ(stream_error(mission_gap), "Mission templates are incomplete, duplicate or unordered.");
  EXPECT_EQ(stream_error(cut), "Truncated original menu resource.");
  EXPECT_EQ(stream_error({0}), "Truncated original menu resource.");
  // The size is tested before any record is looked at, so zeros will do as content. At 131072 they
  // must fail for some other reason, which puts the limit at exactly that value.
  EXPECT_EQ(stream_error(std::vector<std::uint8_t>(131073, 0)), "Frontend template group exceeds its bound.");
  EXPECT_NE(stream_error(std::vector<std::uint8_t>(131072, 0)), "Frontend template group exceeds its bound.")
      << "exactly the bound passes the size test";
}

// A plain template of `controls` static controls titled with `title_units` letters and a caption of
// `caption_units` letters.
std::vector<std::uint8_t> sized_template(std::size_t controls, std::size_t title_units,
                                         std::size_t caption_units) {
  testkit::DialogTemplateSpec spec;
  spec.caption = std::u16string(caption_units, u'c');
  for (std::size_t i = 0; i < controls; ++i) {
    testkit::DialogControlSpec control;
    // Distinct ids keep the parser from refusing the template for a duplicate.
    control.id = static_cast<std::uint32_t>(1000 + i);
    control.title = testkit::template_text(std::string(title_units, 't'));
    spec.controls.push_back(control);
  }
  return testkit::write_dialog_template(spec).bytes;
}

TEST(TemplateStream, AStreamOfExactlyTheBoundIsRead) {
  constexpr std::array<std::uint16_t, 23> kLayout = {102, 154, 155, 194, 195, 198, 203, 205,
                                                     206, 207, 208, 209, 221, 222, 243, 245,
                                                     246, 295, 297, 302, 327, 402, 4938};
  std::vector<std::uint8_t> stream = weapon_entries();
  // Twenty-two equal templates fill most of what the weapon templates leave; the last one fills the
  // rest exactly.
  const std::size_t share = (kMaxTemplateStreamBytes - stream.size() - 6 * kLayout.size() - 4000) / 22;
  std::vector<std::uint8_t> big;
  for (std::size_t controls = 0; controls < 128; ++controls) {
    std::vector<std::uint8_t> candidate = sized_template(controls, 120, 100);
    // Sizes grow with the number of controls, so the first candidate over the share ends the
    // search and the one before it, the largest that fits, is kept.
    if (candidate.size() > share) break;
    big = std::move(candidate);
  }
  ASSERT_FALSE(big.empty());
  // Stops one short of the end, leaving id 4938 for the template that fills the remainder.
  for (std::size_t i = 0; i + 1 < kLayout.size(); ++i)
    testkit::append_menu_bundle_record(stream, kLayout[i], big);
  // Keeps the unsigned subtraction below from wrapping round. The 6 is the header of the record
  // still to be added.
  ASSERT_LT(stream.size() + 6, kMaxTemplateStreamBytes);
  const std::size_t needed = kMaxTemplateStreamBytes - stream.size() - 6;
  std::optional<std::vector<std::uint8_t>> last;
  // Adding a control changes the size in large steps and a longer caption in small ones, so the
  // pair is searched until one template has exactly the needed size. Both loops stop as soon as it
  // is found.
  for (std::size_t controls = 0; controls <= 40 && !last; ++controls) {
    for (std::size_t caption = 0; caption < 128 && !last; ++caption) {
      std::vector<std::uint8_t> candidate = sized_template(controls, 100, caption);
      if (candidate.size() == needed) last = std::move(candidate);
    }
  }
  ASSERT_TRUE(last) << "no template of " << needed << " bytes";
  testkit::append_menu_bundle_record(stream, kLayout.back(), *last);
  // Confirms the arithmetic above before the reader is asked, so a wrong header size shows up here
  // and not as a refusal.
  ASSERT_EQ(stream.size(), kMaxTemplateStreamBytes);
  EXPECT_EQ(stream_error(stream), "accepted");
  // The same stream with one byte more must be refused for its size, not for the stray byte after
  // the last record.
  stream.push_back(0);
  EXPECT_EQ(stream_error(stream), "Frontend template group exceeds its bound.");
}

}  // namespace
}  // namespace zk::frontend_templates
