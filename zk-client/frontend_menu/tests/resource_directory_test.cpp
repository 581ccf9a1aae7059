// The front-end resource tree: the checked walk and the direct lookups over trees written by the
// fixture writer, each damaged tree refused in the words of the access that read it.
#include "zk/frontend_menu/resource_directory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zk/frontend_menu/frontend_exe.h"
#include "zk/testkit/frontend_writer.h"

namespace zk::frontend_menu {
namespace {

using testkit::FrontendExe;
using testkit::FrontendExeSpec;
using testkit::ResourceLeafSpec;
using testkit::ResourceSpec;
using testkit::ResourceTreeSpec;
using testkit::ResourceTypeSpec;
using testkit::utf16;

// The checked walk and the direct lookups describe the same damage in different sentences. Keeping
// both here lets a test show which of the two refused.
constexpr std::string_view kMalformed = "Duplicate, cyclic or malformed frontend resource tree.";
constexpr std::string_view kAmbiguous = "Ambiguous or malformed original frontend resource tree.";

ResourceLeafSpec leaf(std::uint32_t language, std::vector<std::uint8_t> payload = {1, 2, 3}) {
  return ResourceLeafSpec{language, std::move(payload), 0};
}

// Builds a type known by number. Tests that need a named type build ResourceTypeSpec directly.
ResourceTypeSpec type_of(std::uint32_t type, std::vector<ResourceSpec> resources) {
  return ResourceTypeSpec{type, std::move(resources)};
}

// An executable and its accepted image; the bytes stay with the fixture.
struct Fixture {
  // exe must stay declared before image: members are built in declaration order, and open() reads
  // the bytes of exe.
  FrontendExe exe;
  FrontendImage image;

  explicit Fixture(ResourceTreeSpec tree) : exe(write(std::move(tree))), image(open()) {}
  static FrontendExe write(ResourceTreeSpec tree) {
    FrontendExeSpec spec;
    spec.resources = std::move(tree);
    return testkit::write_frontend_exe(spec);
  }
  FrontendImage open() {
    auto opened = formats::open_frontend_image(exe.file.bytes);
    // A patch must leave the executable acceptable to open_frontend_image, since a refusal there
    // throws and ends the test before the tree is looked at.
    if (!opened) throw std::runtime_error(opened.error().message());
    return *opened;
  }
  // Patches the tree in the file and takes the image again.
  void patch_u32(std::uint32_t tree_offset, std::uint32_t value) {
    // Offsets are counted from the start of the resource tree, as the writer reports them, and
    // resource_offset moves them to their place in the file.
    base::put_u32_le(exe.file.bytes, exe.resource_offset + tree_offset, value);
    // The image is taken anew from this fixture's own bytes. That matters for a copied Fixture
    // too, whose image was taken over from the source before the patch.
    image = open();
  }
  void patch_u16(std::uint32_t tree_offset, std::uint16_t value) {
    base::put_u16_le(exe.file.bytes, exe.resource_offset + tree_offset, value);
    image = open();
  }
};

// Returns the walk's sentence, or "listed" on success, so accepted and refused trees can be
// compared in the same way.
std::string walk_refusal(const FrontendImage& image, std::uint16_t type) {
  const auto listed = list_frontend_resources(image, ResourceKey::id(type));
  return listed ? std::string("listed") : listed.error().message();
}

std::string payload_text(base::Bytes bytes) {
  return std::string(bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> text_bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

TEST(FrontendResourceWalk, ListsEveryLeafOfOneTypeInTreeOrder) {
  // Resources and languages are deliberately out of numerical order: 3 before 1, and 2057 before
  // 1033. A walk that sorted its results would fail the checks on positions.
  Fixture f(ResourceTreeSpec{
      {type_of(6, {{std::uint32_t{3}, {leaf(2057, text_bytes("a")), leaf(1033, text_bytes("b"))}},
                   {std::uint32_t{1}, {leaf(1031, text_bytes("c"))}}}),
       type_of(2, {{std::uint32_t{9}, {leaf(2057)}}})}});
  const auto listed = list_frontend_resources(f.image, ResourceKey::id(6));
  ASSERT_TRUE(listed) << listed.error().message();
  ASSERT_EQ(listed->size(), 3u);
  EXPECT_EQ((*listed)[0].id, 3);
  EXPECT_EQ((*listed)[0].language, 2057);
  EXPECT_EQ(payload_text((*listed)[0].payload), "a");
  EXPECT_EQ((*listed)[1].language, 1033);
  EXPECT_EQ((*listed)[2].id, 1);
  EXPECT_EQ(payload_text((*listed)[2].payload), "c");
  // The languages, unlike the leaves, come back in ascending order.
  EXPECT_EQ(frontend_languages(*listed), (std::vector<std::uint16_t>{1031, 1033, 2057}));
  // A type the root does not hold is an empty list.
  const auto absent = list_frontend_resources(f.image, ResourceKey::id(14));
  ASSERT_TRUE(absent);
  EXPECT_TRUE(absent->empty());
}

TEST(FrontendResourceWalk, EntryBoundsInBothKinds) {
  // 4096 entries is the last accepted count. At 4097 the walk and the direct lookup both refuse,
  // each in its own words, even though the lookup wants number 1, the first entry.
  for (const std::size_t count : {std::size_t{4096}, std::size_t{4097}}) {
    std::vector<ResourceSpec> resources;
    for (std::uint32_t i = 0; i < count; ++i) resources.push_back({i + 1, {leaf(2057, {})}});
    Fixture f(ResourceTreeSpec{{type_of(5, std::move(resources))}});
    const auto listed = list_frontend_resources(f.image, ResourceKey::id(5));
    const auto found = find_resource_path(f.image, 5, 1, true, 2057);
    if (count == 4096) {
      ASSERT_TRUE(listed) << listed.error().message();
      EXPECT_EQ(listed->size(), 4096u);
      EXPECT_TRUE(found && found->has_value());
    } else {
      EXPECT_EQ(listed.error().message(), "Frontend resource directory exceeds its entry bound.");
      EXPECT_EQ(found.error().message(), "Original frontend resource table exceeds its entry bound.");
    }
  }
}

TEST(FrontendResourceWalk, DuplicateNumberInBothKinds) {
  Fixture f(ResourceTreeSpec{
      {type_of(5, {{std::uint32_t{149}, {leaf(2057)}}, {std::uint32_t{149}, {leaf(2057)}}})}});
  EXPECT_EQ(walk_refusal(f.image, 5), kMalformed);
  // The direct lookup refuses the tree only when the number asked for is the repeated one. Asking
  // for 150 in the same tree gives a plain empty result, while the walk refuses the type as a
  // whole.
  EXPECT_EQ(find_resource_path(f.image, 5, 149, true, 2057).error().message(), kAmbiguous);
  const auto other = find_resource_path(f.image, 5, 150, true, 2057);
  ASSERT_TRUE(other);
  EXPECT_FALSE(other->has_value());
}

TEST(FrontendResourceWalk, NamesAreCheckedByTheWalkOnly) {
  struct Case {
    std::u16string name;
    std::string_view walk;  // empty: listed
  };
  const std::vector<Case> cases = {
      {std::u16string(256, u'N'), ""},
      {std::u16string(257, u'N'), "Frontend resource name exceeds its bound."},
      {std::u16string(1, char16_t{0xD800}), "Frontend resource name contains invalid UTF16."},
      {std::u16string(1, char16_t{0xDC00}) + u"A", "Frontend resource name contains invalid UTF16."},
      {u"A" + std::u16string(1, u'\0'), "Frontend resource name has an embedded terminator."},
      {u"", "Frontend resource name exceeds its bound."},
  };
  for (const Case& c : cases) {
    // The odd name belongs to a sibling of type 2 in the root. Walking type 2 still reports it,
    // because the walk checks the names of the directories it reads and not just the entry it
    // follows.
    Fixture f(ResourceTreeSpec{{ResourceTypeSpec{c.name, {{std::uint32_t{1}, {leaf(2057)}}}},
                                type_of(2, {{std::uint32_t{7}, {leaf(2057)}}})}});
    EXPECT_EQ(walk_refusal(f.image, 2), c.walk.empty() ? "listed" : std::string(c.walk)) << c.name.size();
    // Numbered direct lookups still work.
    const auto bitmap = find_menu_bitmap(f.image, 7);
    ASSERT_TRUE(bitmap) << bitmap.error().message();
    EXPECT_TRUE(bitmap->has_value());
    // The named lookup accepts names of up to 256 units, the empty name included.
    const auto named = find_named_type_resource(f.image, testkit::utf16le_bytes(c.name), 1);
    if (c.name.size() > 256) {
      EXPECT_EQ(named.error().message(), "Original resource name exceeds its bound.");
    } else {
      ASSERT_TRUE(named) << named.error().message();
      EXPECT_TRUE(named->has_value());
    }
  }
}

TEST(FrontendResourceWalk, StructuralFaults) {
  // A name after a number breaks the named-first partition; a number within the named part is
  // invalid.
  Fixture order(
      ResourceTreeSpec{{type_of(2, {{std::uint32_t{1}, {leaf(2057)}}, {utf16("X"), {leaf(2057)}}})}});
  EXPECT_EQ(walk_refusal(order.image, 2), "Invalid frontend resource ID or LANGID.");
  // Changing the counts to 0 named and 2 numbered puts the number in its right place and leaves
  // "X" among the numbers. The other half of the partition rule is then the one broken.
  order.patch_u16(order.exe.tree.type_directories[0] + 12, 0);
  order.patch_u16(order.exe.tree.type_directories[0] + 14, 2);
  EXPECT_EQ(walk_refusal(order.image, 2), "Malformed named frontend resource partition.");
  Fixture named_count(ResourceTreeSpec{{type_of(2, {{std::uint32_t{1}, {leaf(2057)}}})}});
  // The sole entry is a number, but the header now declares it named.
  named_count.patch_u16(named_count.exe.tree.type_directories[0] + 12, 1);
  named_count.patch_u16(named_count.exe.tree.type_directories[0] + 14, 0);
  EXPECT_EQ(walk_refusal(named_count.image, 2), "Invalid frontend resource ID or LANGID.");
  // 0x10000 is the first value that does not fit the 16 bits of a resource number.
  Fixture big(ResourceTreeSpec{{type_of(2, {{std::uint32_t{0x10000}, {leaf(2057)}}})}});
  EXPECT_EQ(walk_refusal(big.image, 2), "Invalid frontend resource ID or LANGID.");
  // A named resource under a type, and a named language.
  Fixture named_resource(ResourceTreeSpec{{type_of(2, {{utf16("R"), {leaf(2057)}}})}});
  EXPECT_EQ(walk_refusal(named_resource.image, 2), "Expected numbered frontend resource IDs.");
  // A resource without languages is damage to the walk, but the direct lookup for the first
  // language simply finds nothing.
  Fixture no_languages(ResourceTreeSpec{{type_of(2, {{std::uint32_t{4}, {}}})}});
  EXPECT_EQ(walk_refusal(no_languages.image, 2), "Frontend resource has no language leaves.");
  const auto first = find_resource_path(no_languages.image, 2, 4, false, 0);
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->has_value());

  // A sound tree from which the cases below are copied, one fault each. Directory entries start 16
  // bytes after the directory and hold the number first and the child word four bytes later.
  Fixture f(ResourceTreeSpec{{type_of(2, {{std::uint32_t{4}, {leaf(2057)}}})}});
  const std::uint32_t type_dir = f.exe.tree.type_directories[0];
  const std::uint32_t language_dir = f.exe.tree.language_directories[0][0];
  // A child pointing at the root, or at its own directory.
  Fixture to_root = f;
  // The high bit marks a directory and the remaining offset 0 is the root, so the walk would go
  // round for ever if it followed this link.
  to_root.patch_u32(type_dir + 16 + 4, 0x80000000U);
  EXPECT_EQ(walk_refusal(to_root.image, 2), kMalformed);
  Fixture to_self = f;
  to_self.patch_u32(type_dir + 16 + 4, 0x80000000U | type_dir);
  EXPECT_EQ(walk_refusal(to_self.image, 2), kMalformed);
  // A data leaf where a subdirectory belongs, and a subdirectory under a language.
  Fixture leaf_in_type = f;
  // Without the high bit the child word points to a leaf, one level too early. Both kinds of
  // access must refuse it instead of reading the leaf as a directory.
  leaf_in_type.patch_u32(type_dir + 16 + 4, f.exe.tree.leaves[0][0][0]);
  EXPECT_EQ(walk_refusal(leaf_in_type.image, 2), kMalformed);
  EXPECT_EQ(find_resource_path(leaf_in_type.image, 2, 4, true, 2057).error().message(), kAmbiguous);
  Fixture directory_leaf = f;
  directory_leaf.patch_u32(language_dir + 16 + 4, 0x80000000U | type_dir);
  EXPECT_EQ(walk_refusal(directory_leaf.image, 2), kMalformed);
  EXPECT_EQ(find_resource_path(directory_leaf.image, 2, 4, false, 0).error().message(), kAmbiguous);
  // A cycle met as an ancestor.
  WalkTotals totals;
  const std::array<std::uint32_t, 1> ancestors = {type_dir};
  EXPECT_EQ(read_resource_directory(f.image.resources, type_dir, true, ancestors, totals).error().message(),
            "Cyclic frontend resource directory.");
  // Headers and tables that leave the resources.
  Fixture cut = f;
  // 200 entries of eight bytes need 1600 bytes, far more than this small tree has after the
  // directory.
  cut.patch_u16(type_dir + 14, 200);
  EXPECT_EQ(walk_refusal(cut.image, 2), "Truncated original menu resource.");
  EXPECT_EQ(find_menu_bitmap(cut.image, 4).error().message(), "Truncated original menu resource.");
}

TEST(FrontendResourceWalk, LeavesAndPayloads) {
  Fixture f(ResourceTreeSpec{{type_of(2, {{std::uint32_t{4}, {leaf(2057)}}})}});
  // A leaf holds the payload's address at offset 0, its size at 4 and the reserved word at 12; the
  // cases below patch these words.
  const std::uint32_t leaf_at = f.exe.tree.leaves[0][0][0];
  // A nonzero reserved word is refused by the walk and served by every direct lookup.
  Fixture reserved = f;
  reserved.patch_u32(leaf_at + 12, 1);
  EXPECT_EQ(walk_refusal(reserved.image, 2), "Frontend resource leaf has a nonzero reserved word.");
  EXPECT_TRUE(find_menu_bitmap(reserved.image, 4).value().has_value());
  EXPECT_TRUE(find_resource_path(reserved.image, 2, 4, false, 0).value().has_value());
  // A payload whose address equals the directory's starts at offset 0 of the resources.
  Fixture at_start = f;
  // The lowest valid address is the directory's own. Comparing the pointers proves that the
  // payload is a view into the resources and that the address was turned into offset 0.
  at_start.patch_u32(leaf_at, at_start.image.resource_rva);
  const auto listed = list_frontend_resources(at_start.image, ResourceKey::id(2));
  ASSERT_TRUE(listed);
  EXPECT_EQ((*listed)[0].payload.data(), at_start.image.resources.data());
  // Below the directory, each lookup in its own words.
  Fixture below = f;
  // One byte below the base, where subtracting the base would wrap to a huge offset. The lookups
  // must therefore compare before they subtract.
  below.patch_u32(leaf_at, below.image.resource_rva - 1);
  EXPECT_EQ(walk_refusal(below.image, 2), "Frontend resource precedes its resource section.");
  EXPECT_EQ(find_menu_bitmap(below.image, 4).error().message(), "Menu bitmap precedes resources.");
  EXPECT_EQ(find_resource_path(below.image, 2, 4, true, 2057).error().message(),
            "Frontend resource precedes its resource section.");
  // Past the end of the resources.
  Fixture past = f;
  // The size now equals the whole resource area while the payload starts further in, so its end
  // lies beyond the area.
  past.patch_u32(leaf_at + 4, static_cast<std::uint32_t>(past.image.resources.size()));
  EXPECT_EQ(walk_refusal(past.image, 2), "Truncated original menu resource.");
  EXPECT_EQ(find_menu_bitmap(past.image, 4).error().message(), "Truncated original menu resource.");
}

TEST(FrontendResourceWalk, PayloadTotalBound) {
  for (const std::uint32_t extra : {0U, 1U}) {
    // The resources hold 4 MiB of payload; two more leaves cover the same bytes again, so that the
    // listed payloads add up to 8 MiB (plus `extra`).
    std::vector<ResourceSpec> resources;
    // The one leaf with stored bytes, 4194304 of them. The other two start empty and are
    // redirected to it by the patches.
    resources.push_back({std::uint32_t{1}, {leaf(2057, std::vector<std::uint8_t>(4194304))}});
    resources.push_back({std::uint32_t{2}, {leaf(2057, {})}});
    resources.push_back({std::uint32_t{3}, {leaf(2057, {})}});
    Fixture f(ResourceTreeSpec{{type_of(2, std::move(resources))}});
    const std::uint32_t shared = f.image.resource_rva + f.exe.tree.payloads[0][0][0];
    f.patch_u32(f.exe.tree.leaves[0][1][0], shared);
    // The sizes add up to 4194304 + 4190208 + 4096 = 8388608, the bound, plus extra. Each leaf on
    // its own lies inside the resources, so the total is the only thing that can fail. Bytes
    // shared by several leaves count once per leaf.
    f.patch_u32(f.exe.tree.leaves[0][1][0] + 4, 4194304 - 4096 + extra);
    f.patch_u32(f.exe.tree.leaves[0][2][0], shared);
    f.patch_u32(f.exe.tree.leaves[0][2][0] + 4, 4096);
    EXPECT_EQ(walk_refusal(f.image, 2),
              extra == 0 ? "listed" : "Frontend resource payloads exceed their total bound.");
  }
}

TEST(FrontendResourceLookup, LanguagesOfBitmapsAndDialogs) {
  Fixture f(ResourceTreeSpec{
      {type_of(2, {{std::uint32_t{231}, {leaf(1033, text_bytes("us"))}},
                   {std::uint32_t{232}, {leaf(1031, text_bytes("de")), leaf(2057, text_bytes("uk"))}}}),
       type_of(5,
               {{std::uint32_t{149}, {leaf(1033)}}, {std::uint32_t{102}, {leaf(2057, text_bytes("d"))}}})}});
  // Bitmap 231 exists, but only in language 1033, which is an error. A number that is not there at
  // all, like 999, gives an empty result instead.
  EXPECT_EQ(find_menu_bitmap(f.image, 231).error().message(), "Missing original frontend resource 2057.");
  EXPECT_FALSE(find_menu_bitmap(f.image, 999).value().has_value());
  EXPECT_EQ(payload_text(**find_menu_bitmap(f.image, 232)), "uk");
  // Without exact language the first stored language is taken, whatever it is.
  EXPECT_EQ(payload_text(**find_resource_path(f.image, 2, 232, false, 2057)), "de");
  EXPECT_EQ(payload_text(**find_resource_path(f.image, 2, 232, true, 2057)), "uk");
  // With the exact flag a missing language is an empty result here, as is a missing type, where
  // find_menu_bitmap reports an error.
  EXPECT_FALSE(find_resource_path(f.image, 2, 232, true, 3082).value().has_value());
  EXPECT_FALSE(find_resource_path(f.image, 3, 232, true, 2057).value().has_value());

  // The dialog lookup also treats a known number in the wrong language as an error, but names both
  // number and language. An unknown number stays empty.
  EXPECT_EQ(find_frontend_dialog(f.image, 149, 2057).error().message(),
            "Missing frontend resource 149 language 2057.");
  EXPECT_EQ(payload_text(**find_frontend_dialog(f.image, 102, 2057)), "d");
  EXPECT_FALSE(find_frontend_dialog(f.image, 103, 2057).value().has_value());

  Fixture no_bitmaps(ResourceTreeSpec{{type_of(5, {{std::uint32_t{102}, {leaf(2057)}}})}});
  // With no bitmap type in the root the message carries the type, 2, where the earlier case
  // carried the language.
  EXPECT_EQ(find_menu_bitmap(no_bitmaps.image, 231).error().message(),
            "Missing original frontend resource 2.");
}

TEST(FrontendResourceLookup, DialogListsGiveTheFirstFailureInListOrder) {
  Fixture none(ResourceTreeSpec{{type_of(2, {{std::uint32_t{1}, {leaf(2057)}}})}});
  // A missing dialog type is no error: each of the 23 positions comes back empty, so a result
  // keeps its place in the list.
  const auto empty = lookup_frontend_dialogs(none.image, kMainDialogList);
  ASSERT_TRUE(empty);
  ASSERT_EQ(empty->size(), 23u);
  for (const auto& payload : *empty) EXPECT_FALSE(payload.has_value());

  // The fifth number (195) stored only in 1033, the ninth (206) twice.
  std::vector<ResourceSpec> dialogs = {{std::uint32_t{102}, {leaf(2057, text_bytes("102"))}},
                                       {std::uint32_t{195}, {leaf(1033)}},
                                       {std::uint32_t{206}, {leaf(2057)}},
                                       {std::uint32_t{206}, {leaf(2057)}}};
  Fixture f(ResourceTreeSpec{{type_of(5, dialogs)}});
  // Both faults are in the main list, and the one at the fifth place is reported before the repeat
  // at the ninth.
  EXPECT_EQ(lookup_frontend_dialogs(f.image, kMainDialogList).error().message(),
            "Missing original frontend resource 2057.");
  // This list succeeds on the same damaged tree, so a lookup judges the numbers it was asked for
  // and not the whole type.
  const auto third = lookup_frontend_dialogs(f.image, kThirdDialogList);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->size(), 5u);
  // Removing 195 uncovers the repeated 206 as the first failure; dropping the last entry then
  // leaves 206 once and the list valid.
  dialogs.erase(dialogs.begin() + 1);
  Fixture ninth(ResourceTreeSpec{{type_of(5, dialogs)}});
  EXPECT_EQ(lookup_frontend_dialogs(ninth.image, kMainDialogList).error().message(), kAmbiguous);
  dialogs.pop_back();
  Fixture good(ResourceTreeSpec{{type_of(5, dialogs)}});
  const auto found = lookup_frontend_dialogs(good.image, kMainDialogList);
  ASSERT_TRUE(found);
  EXPECT_EQ(payload_text(*(*found)[0]), "102");
  // Index 8 is the ninth number, 206, and index 1 is one the tree does not hold. Results are
  // matched by position, not packed together.
  EXPECT_TRUE((*found)[8].has_value());
  EXPECT_FALSE((*found)[1].has_value());
  // A payload below the resources, in the dialog lookup's words.
  good.patch_u32(good.exe.tree.leaves[0][0][0], good.image.resource_rva - 4);
  EXPECT_EQ(lookup_frontend_dialogs(good.image, kSecondDialogList).value().size(), 3u);
  EXPECT_EQ(lookup_frontend_dialogs(good.image, kMainDialogList).error().message(),
            "Frontend dialog precedes resources.");
}

TEST(FrontendResourceLookup, NamedTypes) {
  Fixture f(ResourceTreeSpec{
      {ResourceTypeSpec{utf16("DAT"), {{std::uint32_t{133}, {leaf(2057, text_bytes("scheme"))}}}},
       ResourceTypeSpec{utf16("dat"), {{std::uint32_t{133}, {leaf(2057, text_bytes("lower"))}}}},
       ResourceTypeSpec{utf16("WAVE"), {{std::uint32_t{322}, {leaf(1033)}}}},
       type_of(2, {{std::uint32_t{1}, {leaf(2057)}}})}});
  // "DAT" and "dat" are two different types, since names are compared exactly. The lower-case one
  // neither answers nor makes the lookup ambiguous.
  EXPECT_EQ(payload_text(**find_named_type_resource(f.image, kDatTypeName, 133)), "scheme");
  EXPECT_FALSE(find_named_type_resource(f.image, kDatTypeName, 298).value().has_value());
  EXPECT_FALSE(find_named_type_resource(f.image, kNamesTypeName, 224).value().has_value());
  // A resource present only in another language is an error, whereas a missing number or a missing
  // type name above is an empty result.
  EXPECT_EQ(find_named_type_resource(f.image, kWaveTypeName, 322).error().message(),
            "Missing original frontend resource 2057.");
  const std::uint32_t leaf_at = f.exe.tree.leaves[0][0][0];
  Fixture below = f;
  below.patch_u32(leaf_at, below.image.resource_rva - 1);
  EXPECT_EQ(find_named_type_resource(below.image, kDatTypeName, 133).error().message(),
            "Default scheme precedes resources.");

  Fixture twice(ResourceTreeSpec{{ResourceTypeSpec{utf16("DAT"), {{std::uint32_t{133}, {leaf(2057)}}}},
                                  ResourceTypeSpec{utf16("DAT"), {{std::uint32_t{133}, {leaf(2057)}}}}}});
  EXPECT_EQ(find_named_type_resource(twice.image, kDatTypeName, 133).error().message(),
            "Ambiguous original default scheme resource.");
  Fixture unnamed = f;
  // Offset 16 is the name word of the root's first entry. Without the high bit it is a number,
  // which cannot stand in the named part.
  unnamed.patch_u32(16, 5);
  EXPECT_EQ(find_named_type_resource(unnamed.image, kDatTypeName, 133).error().message(),
            "Malformed original named resource.");
  Fixture many = f;
  // The count of named entries at offset 12 is raised one past the bound. The bound must be tested
  // before the table is read, or the tree's end would be met first.
  many.patch_u16(12, 4097);
  EXPECT_EQ(find_named_type_resource(many.image, kDatTypeName, 133).error().message(),
            "Original resource names exceed their bound.");
  Fixture leaf_child = f;
  // The child word of the first root entry loses its high bit and points straight at a leaf, so
  // the type has no directory to search. The sentence is the same as for a repeated type.
  leaf_child.patch_u32(16 + 4, f.exe.tree.leaves[0][0][0]);
  EXPECT_EQ(find_named_type_resource(leaf_child.image, kDatTypeName, 133).error().message(),
            "Ambiguous original default scheme resource.");
}

TEST(FrontendExecutablePresence, OnlyAFileAtTheRootCounts) {
  // The cases cover letter case, a directory of the same name, a file in a subfolder, a longer
  // name and a name in which another letter stands for the dot.
  struct Case {
    std::string path;
    bool directory;
    bool expected;
  };
  const std::vector<Case> cases = {{"frontend.exe", false, true},       {"FRONTEND.EXE", false, true},
                                   {"FrontEnd.Exe", false, true},       {"frontend.exe", true, false},
                                   {"Data/frontend.exe", false, false}, {"frontend.exe2", false, false},
                                   {"frontendXexe", false, false}};
  for (const Case& c : cases) {
    assets::AssetStore store;
    assets::AssetIndexEntry entry;
    entry.path = c.path;
    entry.stamp.directory = c.directory;
    // The path serves as key and as entry content alike, as written, so the lookup itself has to
    // ignore letter case.
    store.index.emplace(c.path, entry);
    EXPECT_EQ(index_has_frontend_exe(store), c.expected) << c.path;
  }
  EXPECT_FALSE(index_has_frontend_exe(assets::AssetStore{}));
}

}  // namespace
}  // namespace zk::frontend_menu
