// Editor icons: icon face headers, colour face selection in icon groups, transparency of faces and
// of the setup team strip, and the editor icon section written from an executable and read back.
#include "zk/editor_icons/editor_icons.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zk/testkit/frontend_writer.h"

namespace zk::editor_icons {
namespace {

using testkit::IconFaceSpec;
using testkit::IconGroupEntrySpec;
using testkit::ResourceLeafSpec;
using testkit::ResourceSpec;
using testkit::ResourceTreeSpec;
using testkit::ResourceTypeSpec;

// Builds small executables and loose payloads with the testkit writers, damages one thing at a
// time, and compares the exact message that comes back. The helpers lead into one another:
// `with_group` makes matching groups and icon leaves, `with_icons` puts them into the sample
// resource tree and opens the result, and `import_outcome` runs the import on it. Tests of the
// header, face and strip call the decoders directly, while the section tests write a section first
// and then read or corrupt it.
constexpr std::string_view kLength = "Frontend icon has truncated/trailing pixels, mask or image length.";

// Turns success into a fixed word so that accepted and refused cases compare as strings, and a
// failed check shows the message that was returned.
template <class T>
std::string outcome(const std::expected<T, TextError>& result) {
  return result ? std::string("accepted") : result.error().message();
}

ResourceSpec resource(std::uint32_t number, std::vector<std::uint8_t> payload) {
  return ResourceSpec{number, {ResourceLeafSpec{2057, std::move(payload), 0}}};
}

// The sample executable with its icon groups and icons replaced by `groups` and `icons`.
struct Exe {
  // Kept beside the image opened from its bytes, so the bytes last as long as the image is in use.
  testkit::FrontendExe exe;
  formats::FrontendImage image;
};
// Replaces the contents of the types the sample tree already has; it adds no type. Types 14, 3 and
// 2 are the Windows numbers for icon groups, icons and bitmaps.
Exe with_icons(std::vector<ResourceSpec> groups, std::vector<ResourceSpec> icons, bool strip = true) {
  ResourceTreeSpec tree = testkit::sample_frontend_resources();
  for (ResourceTypeSpec& type : tree.types) {
    const auto* number = std::get_if<std::uint32_t>(&type.name);
    if (number && *number == 14) type.resources = groups;
    if (number && *number == 3) type.resources = icons;
    // std::get throws on a name that is not a number, so this relies on the sample's bitmaps being
    // numbered.
    if (number && *number == 2 && !strip)
      std::erase_if(type.resources,
                    [](const ResourceSpec& r) { return std::get<std::uint32_t>(r.name) == 244; });
  }
  testkit::FrontendExeSpec spec;
  spec.resources = std::move(tree);
  Exe out{testkit::write_frontend_exe(spec), {}};
  // Opened from the bytes already stored in `out`, not from a temporary; value() throws if the
  // sample itself does not open.
  out.image = formats::open_frontend_image(out.exe.file.bytes).value();
  return out;
}

// Groups 143, 145, 147 with the faces the sample writes, group `changed` with `faces` instead.
Exe with_group(std::uint16_t changed, const std::vector<IconFaceSpec>& faces) {
  std::vector<ResourceSpec> groups;
  std::vector<ResourceSpec> icons;
  // Leaf numbers run on across the groups, so no two groups share one. With two faces for group
  // 143, it gets leaves 1 and 2, 145 gets 3 and 147 gets 4.
  std::uint16_t next = 1;
  for (const EditorIconSlot& slot : kEditorIconSlots) {
    // When `changed` is 0 no slot matches, which gives three valid groups.
    std::vector<IconFaceSpec> chosen =
        slot.number == changed
            ? faces
            : std::vector<IconFaceSpec>{testkit::sample_icon_face(slot.width, slot.height, 4)};
    std::vector<IconGroupEntrySpec> entries;
    for (const IconFaceSpec& face : chosen) {
      // Entry and leaf are made from the same face and number, so they agree and a refusal must
      // come from the faces passed in.
      entries.push_back(testkit::icon_group_entry(face, next));
      icons.push_back(resource(next, testkit::write_icon_face(face)));
      ++next;
    }
    groups.push_back(resource(slot.number, testkit::write_icon_group(entries)));
  }
  return with_icons(std::move(groups), std::move(icons));
}

// The output is thrown away; tests that care about the written bytes call the import themselves.
std::string import_outcome(const Exe& exe) {
  std::vector<std::uint8_t> out;
  const auto imported = import_editor_icons(exe.image, out);
  return imported ? std::string("accepted") : imported.error().message();
}

TEST(FrontendIconHeader, SizesOfASixteenColourFace) {
  const std::vector<std::uint8_t> face = testkit::write_icon_face(testkit::sample_icon_face(16, 16, 4));
  // 40 header, 64 palette, 128 colour and 64 mask bytes.
  ASSERT_EQ(face.size(), 296u);
  EXPECT_EQ(parse_icon_header(face).value(), (IconHeader{16, 16, 4, 16}));
  // Doubling the width doubles the colour rows to 256 bytes, but the mask row still fits one
  // 32-bit word: 40 + 64 + 256 + 64.
  EXPECT_EQ(testkit::write_icon_face(testkit::sample_icon_face(32, 16, 4)).size(), 424u);
  std::vector<std::uint8_t> longer = face;
  // One byte too many is as wrong as one too few.
  longer.push_back(0);
  EXPECT_EQ(outcome(parse_icon_header(longer)), kLength);
  std::vector<std::uint8_t> no_image_size = face;
  // DIBs in general may leave the image length at 0 when uncompressed; this check wants the real
  // 128.
  base::put_u32_le(no_image_size, 20, 0);
  EXPECT_EQ(outcome(parse_icon_header(no_image_size)), kLength);

  // Patches a fresh copy on each call, so the changes do not add up. `width` is the size of the
  // field in bytes, 2 or 4, not a picture width.
  const auto patched = [&](std::size_t at, std::uint32_t value, int width) {
    std::vector<std::uint8_t> bytes = face;
    if (width == 2)
      base::put_u16_le(bytes, at, static_cast<std::uint16_t>(value));
    else
      base::put_u32_le(bytes, at, value);
    return outcome(parse_icon_header(bytes));
  };
  const std::string dib = "Frontend icon requires an uncompressed indexed40-byte DIB.";
  const std::string dimensions = "Frontend icon dimensions or indexed depth are unsupported.";
  // Header size, planes and compression each have to be refused with the DIB message, before the
  // dimensions are looked at.
  EXPECT_EQ(patched(0, 12, 4), dib);
  EXPECT_EQ(patched(12, 2, 2), dib);
  EXPECT_EQ(patched(16, 1, 4), dib);
  // 0 and 33 lie just outside the widths 1 to 32. For the height, 31 fails as odd and 66 as 33
  // rows.
  EXPECT_EQ(patched(4, 0, 4), dimensions);
  EXPECT_EQ(patched(4, 33, 4), dimensions);
  EXPECT_EQ(patched(8, 31, 4), dimensions);
  EXPECT_EQ(patched(8, 66, 4), dimensions);
  // This is -32 when read as signed, a top-down face.
  EXPECT_EQ(patched(8, 0xFFFFFFE0U, 4), dimensions);
  EXPECT_EQ(patched(14, 8, 2), dimensions);
  // Eight colours do not fill a 4-bit palette, while 16 given outright means the same as the 0
  // shorthand.
  EXPECT_EQ(patched(32, 8, 4), "Frontend icon palette is incomplete.");
  EXPECT_EQ(patched(32, 16, 4), "accepted");
  // Three bytes end inside the header size field. Thirteen hold a valid header size but end inside
  // the planes field, which takes bytes 12 and 13.
  EXPECT_EQ(outcome(parse_icon_header(std::vector<std::uint8_t>(face.begin(), face.begin() + 3))),
            "Truncated original menu resource.");
  EXPECT_EQ(outcome(parse_icon_header(std::vector<std::uint8_t>(face.begin(), face.begin() + 13))),
            "Truncated original menu resource.");
  const std::vector<std::uint8_t> mono = testkit::write_icon_face(testkit::sample_icon_face(16, 16, 1));
  // Two palette entries instead of 16; the header check takes 1-bit faces because a group may
  // carry one beside its colour face.
  EXPECT_EQ(parse_icon_header(mono).value(), (IconHeader{16, 16, 1, 2}));
}

TEST(FrontendIconFace, MaskedPixels) {
  IconFaceSpec spec = testkit::sample_icon_face(16, 16, 4);
  const auto decoded = decode_frontend_icon(143, 16, 16, testkit::write_icon_face(spec));
  ASSERT_TRUE(decoded) << decoded.error().message();
  // The top-left pixel is masked over black entry 0: fully transparent. Pixel (1, 0) has index 1.
  EXPECT_EQ(std::vector<std::uint8_t>(decoded->rgba.begin(), decoded->rgba.begin() + 8),
            (std::vector<std::uint8_t>{0, 0, 0, 0, spec.palette[1].red, spec.palette[1].green,
                                       spec.palette[1].blue, 255}));
  // The payload is valid in itself; it is the caller's expected width, and in the next case the
  // depth, that it fails to meet.
  EXPECT_EQ(outcome(decode_frontend_icon(143, 32, 16, testkit::write_icon_face(spec))),
            "Frontend icon does not match its selected colour face.");
  EXPECT_EQ(outcome(decode_frontend_icon(143, 16, 16,
                                         testkit::write_icon_face(testkit::sample_icon_face(16, 16, 1)))),
            "Frontend icon does not match its selected colour face.");
  IconFaceSpec grey = spec;
  // One nonzero component is enough: the masked top-left pixel uses entry 0, which then no longer
  // leaves the background unchanged.
  grey.palette[0] = {1, 0, 0};
  EXPECT_EQ(outcome(decode_frontend_icon(143, 16, 16, testkit::write_icon_face(grey))),
            "Frontend icon transparent index uses destination-XOR colour.");
  IconFaceSpec xor_pixel = spec;
  // Masks a pixel whose index is not 0, which the decoder refuses whatever its colour.
  xor_pixel.mask[1] = 1;
  EXPECT_EQ(outcome(decode_frontend_icon(143, 16, 16, testkit::write_icon_face(xor_pixel))),
            "Frontend icon uses unsupported destination-XOR pixels.");
}

TEST(FrontendSetupStrip, MagentaIsTransparent) {
  std::vector<std::uint8_t> strip = testkit::write_setup_team_strip();
  ASSERT_EQ(strip.size(), kSetupTeamStripBytes);
  const auto decoded = decode_setup_team_strip(strip);
  ASSERT_TRUE(decoded) << decoded.error().message();
  EXPECT_EQ(decoded->id, 244);
  // Pixels of index 15 (x from 150) are magenta, so transparent; index 14 is opaque.
  const auto alpha = [&](const DecodedMenuBitmap& b, std::size_t x, std::size_t y) {
    // Alpha is the fourth byte of a pixel: (155, 3) is at (3 * 160 + 155) * 4 + 3 = 2543.
    return b.rgba[(y * 160 + x) * 4 + 3];
  };
  EXPECT_EQ(alpha(*decoded, 155, 3), 0);
  EXPECT_EQ(alpha(*decoded, 145, 3), 255);
  // (254, 0, 255) is not the key.
  strip[40 + 15 * 4 + 2] = 254;
  // The patched byte is 40 + 60 + 2 = 102, the red of palette entry 15. The key has to match
  // exactly, so a difference of one makes the same pixel opaque.
  EXPECT_EQ(alpha(decode_setup_team_strip(strip).value(), 155, 3), 255);
  std::vector<std::uint8_t> top_down = testkit::write_setup_team_strip();
  // The pixel data is unchanged; the negative height alone makes the strip top-down and is
  // refused.
  base::put_u32_le(top_down, 8, static_cast<std::uint32_t>(-16));
  EXPECT_EQ(outcome(decode_setup_team_strip(top_down)),
            "Setup team icons require their complete160x16 indexed strip.");
  std::vector<std::uint8_t> colours = testkit::write_setup_team_strip();
  // 0 and 16 both stand for the full palette; 15 is refused although the payload still has its
  // right length.
  base::put_u32_le(colours, 32, 0);
  EXPECT_TRUE(decode_setup_team_strip(colours));
  base::put_u32_le(colours, 32, 15);
  EXPECT_EQ(outcome(decode_setup_team_strip(colours)),
            "Setup team icons require their complete160x16 indexed strip.");
}

TEST(FrontendEditorIcons, SectionRoundTrip) {
  // 0 names no slot, so the three groups keep their sample faces.
  const Exe exe = with_group(0, {});
  // Earlier content shows that the import appends: the section starts at offset 3, with the tag at
  // 3 and the length at 5.
  std::vector<std::uint8_t> out = {9, 9, 9};
  ASSERT_TRUE(import_editor_icons(exe.image, out)) << import_outcome(exe);
  ASSERT_EQ(out.size(), 3 + kEditorIconSectionBytes);
  EXPECT_EQ(base::read_u16_le(out, 3), kEditorIconGroupTag);
  EXPECT_EQ(base::read_u32_le(out, 5), kEditorIconBodyBytes);
  std::size_t position = 3;
  const auto read = read_editor_icon_group(out, position);
  ASSERT_TRUE(read) << read.error().message();
  ASSERT_TRUE(read->has_value());
  // 3 + 2430 = 2433, the end of the output, so a following read would start right after the
  // section.
  EXPECT_EQ(position, out.size());
  const auto& pictures = **read;
  EXPECT_EQ(pictures[0].id, 143);
  EXPECT_EQ(pictures[1].width, 32);
  EXPECT_EQ(pictures[2].id, 147);
  EXPECT_EQ(pictures[3].id, 244);
  // The strip keeps its full size when decoded, 10240 bytes of RGBA from 1280 bytes of pixels.
  EXPECT_EQ(pictures[3].rgba.size(), 160u * 16 * 4);
  // At the end: no section, no error.
  const auto at_end = read_editor_icon_group(out, position);
  ASSERT_TRUE(at_end);
  EXPECT_FALSE(at_end->has_value());
  // Another tag: no section, the position unchanged.
  std::size_t start = 0;
  // The bytes at 0 are the filler 9, 9, which read as 0x0909 and not as the section's tag.
  const auto other = read_editor_icon_group(out, start);
  ASSERT_TRUE(other);
  EXPECT_FALSE(other->has_value());
  EXPECT_EQ(start, 0u);
}

TEST(FrontendEditorIcons, SectionFaults) {
  const Exe exe = with_group(0, {});
  std::vector<std::uint8_t> good;
  ASSERT_TRUE(import_editor_icons(exe.image, good));
  // Tells three outcomes apart: a section read, no section found, or the error text. The bytes are
  // taken by value, so the callers' vectors stay as they were.
  const auto read = [](std::vector<std::uint8_t> bytes) {
    std::size_t position = 0;
    const auto result = read_editor_icon_group(bytes, position);
    return result ? std::string(result->has_value() ? "read" : "none") : result.error().message();
  };
  std::vector<std::uint8_t> swapped = good;
  // Records 143, 147, 145: 147's record (302 bytes) moved before 145's (430 bytes).
  const std::size_t r145 = 6 + 302;
  // Offsets count from the section start, so the 6 header bytes come first: 145 starts at 308 and
  // 147 at 738.
  const std::size_t r147 = r145 + 430;
  std::vector<std::uint8_t> rec145(good.begin() + r145, good.begin() + r147);
  std::vector<std::uint8_t> rec147(good.begin() + r147, good.begin() + r147 + 302);
  // 147 goes to 308 and 145 to 610, ending at 1040 where the strip starts, so the order is the one
  // thing wrong.
  std::copy(rec147.begin(), rec147.end(), swapped.begin() + r145);
  std::copy(rec145.begin(), rec145.end(), swapped.begin() + r145 + 302);
  EXPECT_EQ(read(swapped), "Frontend editor icon group is incomplete, duplicated or unordered.");
  std::vector<std::uint8_t> length = good;
  // One more than the fixed length, refused before the body is looked at.
  base::put_u32_le(length, 2, 2425);
  EXPECT_EQ(read(length), "Frontend editor icon group exceeds its exact wire profile.");
  // Tag and length are intact here, but 2423 bytes remain where the body needs 2424.
  EXPECT_EQ(read(std::vector<std::uint8_t>(good.begin(), good.end() - 1)),
            "Truncated original menu resource.");
  EXPECT_EQ(read(std::vector<std::uint8_t>(good.begin(), good.begin() + 1)),
            "Truncated original menu resource.");
  std::vector<std::uint8_t> strip_number = good;
  // The strip's record starts at 6 + 302 + 430 + 302 = 1040, with its number first and its length
  // two bytes on.
  base::put_u16_le(strip_number, 6 + 302 + 430 + 302, 245);
  EXPECT_EQ(read(strip_number), "Frontend editor icons have no final setup strip.");
  std::vector<std::uint8_t> short_strip = good;
  // 1383 bytes still lie inside the body, so the range can be taken and the refusal comes from the
  // strip decoder's exact size, ahead of the check for trailing bytes.
  base::put_u32_le(short_strip, 6 + 302 + 430 + 302 + 2, 1383);
  EXPECT_EQ(read(short_strip), "Setup team icons require their complete160x16 indexed strip.");
}

TEST(FrontendEditorIcons, GroupSelection) {
  const IconFaceSpec mono = testkit::sample_icon_face(16, 16, 1);
  const IconFaceSpec colour = testkit::sample_icon_face(16, 16, 4);
  // The 1-bit face has the right size but the wrong depth, so it is passed over and the colour
  // face is chosen.
  EXPECT_EQ(import_outcome(with_group(143, {mono, colour})), "accepted");
  EXPECT_EQ(import_outcome(with_group(143, {colour, colour})),
            "Frontend icon group has ambiguous colour faces.");
  EXPECT_EQ(import_outcome(with_group(143, {mono})),
            "Frontend icon 143 has no supported selected colour face.");
  // The 16x16 colour face is sound, but slot 145 asks for 32x16.
  EXPECT_EQ(import_outcome(with_group(145, {colour})),
            "Frontend icon 145 has no supported selected colour face.");
  // The count is judged before any face is, so this gives the count message although the two
  // colour faces would also be ambiguous. An empty group fails the same check.
  EXPECT_EQ(import_outcome(with_group(143, {mono, colour, colour})),
            "Frontend icon group is malformed or exceeds two faces.");
  EXPECT_EQ(import_outcome(with_group(143, {})), "Frontend icon group is malformed or exceeds two faces.");
  IconFaceSpec grey = colour;
  grey.palette[0] = {9, 9, 9};
  // The group and its headers agree; the fault shows up only in the pixels, which proves that the
  // import decodes the face it selects.
  EXPECT_EQ(import_outcome(with_group(147, {mono, grey})),
            "Frontend icon transparent index uses destination-XOR colour.");
}

TEST(FrontendEditorIcons, GroupEntryFaults) {
  // `change` edits the entries of group 143 after its leaf has been written, so entry and leaf can
  // disagree, which `with_group` cannot produce. `reserved` reaches that group's header alone.
  const auto group_with = [&](auto&& change, std::uint16_t reserved = 0) {
    std::vector<ResourceSpec> groups;
    std::vector<ResourceSpec> icons;
    std::uint16_t next = 1;
    for (const EditorIconSlot& slot : kEditorIconSlots) {
      const IconFaceSpec face = testkit::sample_icon_face(slot.width, slot.height, 4);
      std::vector<IconGroupEntrySpec> entries = {testkit::icon_group_entry(face, next)};
      icons.push_back(resource(next, testkit::write_icon_face(face)));
      if (slot.number == 143) change(entries);
      groups.push_back(
          resource(slot.number, testkit::write_icon_group(entries, slot.number == 143 ? reserved : 0)));
      ++next;
    }
    return import_outcome(with_icons(std::move(groups), std::move(icons)));
  };
  const std::string disagree = "Frontend icon group and leaf disagree.";
  // Control case: with no change the import succeeds, so the refusals below come from the single
  // edit made.
  EXPECT_EQ(group_with([](auto&) {}), "accepted");
  EXPECT_EQ(group_with([](auto&) {}, 1), "Frontend icon group is malformed or exceeds two faces.");
  EXPECT_EQ(group_with([](auto& e) { e[0].reserved = 1; }),
            "Frontend icon group repeats a leaf or reserved entry.");
  // Both entries name leaf 1. The repeat is found before the second entry's altered depth is
  // compared with the leaf.
  EXPECT_EQ(group_with([](auto& e) {
              e.push_back(e[0]);
              e[1].bit_count = 1;
            }),
            "Frontend icon group repeats a leaf or reserved entry.");
  // The leaves are numbered 1 to 3, so 40 leads nowhere.
  EXPECT_EQ(group_with([](auto& e) { e[0].icon_number = 40; }), "Frontend icon group has a missing leaf.");
  EXPECT_EQ(group_with([](auto& e) { e[0].width = 32; }), disagree);
  EXPECT_EQ(group_with([](auto& e) { e[0].height = 8; }), disagree);
  // The leaf's palette has 16 entries, and the entry has to say so.
  EXPECT_EQ(group_with([](auto& e) { e[0].colour_count = 0; }), disagree);
  EXPECT_EQ(group_with([](auto& e) { e[0].planes = 0; }), disagree);
  EXPECT_EQ(group_with([](auto& e) { e[0].bit_count = 1; }), disagree);
  // The face is 296 bytes long, so the entry's length is short by one.
  EXPECT_EQ(group_with([](auto& e) { e[0].byte_count = 295; }), disagree);
}

TEST(FrontendEditorIcons, PresenceOfTheFourPictures) {
  // None of the four: nothing written, no error.
  const Exe none = with_icons({}, {}, false);
  std::vector<std::uint8_t> out;
  ASSERT_TRUE(import_editor_icons(none.image, out));
  EXPECT_TRUE(out.empty());
  // The strip alone makes one picture of four, the case opposite to the one below.
  EXPECT_EQ(import_outcome(with_icons({}, {}, true)),
            "Frontend editor icons require the complete selected group and setup strip.");
  // The icons without the strip.
  ResourceTreeSpec tree = testkit::sample_frontend_resources();
  for (ResourceTypeSpec& type : tree.types) {
    const auto* number = std::get_if<std::uint32_t>(&type.name);
    // Here the sample's own icon groups stay, and 244 is the one picture removed.
    if (number && *number == 2)
      std::erase_if(type.resources,
                    [](const ResourceSpec& r) { return std::get<std::uint32_t>(r.name) == 244; });
  }
  testkit::FrontendExeSpec spec;
  spec.resources = tree;
  // A named variable, so the bytes outlive the image opened from them.
  const testkit::FrontendExe written = testkit::write_frontend_exe(spec);
  const auto image = formats::open_frontend_image(written.file.bytes).value();
  std::vector<std::uint8_t> partial;
  EXPECT_EQ(import_editor_icons(image, partial).error().message(),
            "Frontend editor icons require the complete selected group and setup strip.");
  // The import's bound: an output already too full for the section.
  const Exe full = with_group(0, {});
  // One byte over the limit is refused and exactly at the limit is accepted. With the section
  // added, the largest result is 4014494 + 2430 = 4016924 bytes.
  std::vector<std::uint8_t> large(kMaxImportBytesBeforeEditorIcons + 1, 0);
  EXPECT_EQ(import_editor_icons(full.image, large).error().message(),
            "Frontend editor icons exceed their exact wire budget.");
  std::vector<std::uint8_t> fits(kMaxImportBytesBeforeEditorIcons, 0);
  EXPECT_TRUE(import_editor_icons(full.image, fits));
}

}  // namespace
}  // namespace zk::editor_icons
