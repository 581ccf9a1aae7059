// In-match captions: a written caption image reads back whole, each refused check gives its own
// sentence, the selection total is bounded exactly, and root captions and status texts format as the
// worked examples say.
#include "zk/root_captions/root_captions.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_store.h"
#include "zk/assets/asset_stream.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/pe32_writer.h"

namespace zk::root_captions {
namespace {

using testkit::CaptionImageSpec;
using testkit::Pe32File;
using testkit::sample_caption_image_spec;
using testkit::write_caption_image;

// Checks the caption reader by writing a PE32 image from a spec, altering the spec or the finished
// bytes, and comparing the parsed texts or the exact refusal sentence. The refusal helpers parse
// and return the error text; an accepted image fails the test and gives an empty string. A change
// to the spec goes through the writer, while a change to the image damages one place and leaves
// the rest as written. Tests that use a game folder put the file in place before they build its
// index. The last tests give parsed captions to the selection code and plain formats to the status
// formatter.
std::string refusal(const std::vector<std::uint8_t>& bytes) {
  const auto captions = parse_original_captions(bytes);
  EXPECT_FALSE(captions.has_value());
  return captions ? std::string() : captions.error().message();
}

// Takes changes the image writer can lay out by itself, such as an overlong text. Damage to
// headers, pointer words or section layout has to be made on the written bytes and goes through
// the overload above.
std::string refusal(const CaptionImageSpec& spec) {
  return refusal(write_caption_image(spec).bytes);
}

// The image rewritten with the virtual range [from, to) left unmapped: the section holding it is
// split in two, so reads stop at `from`.
Pe32File with_hole(const Pe32File& image, std::uint32_t from, std::uint32_t to) {
  // Just the sections are carried over; every other field of the new spec keeps its default. File
  // offsets may therefore differ from those of the source image, so use the result by its virtual
  // addresses.
  testkit::Pe32Spec spec;
  const std::uint32_t base = image.image_base;
  for (const Pe32File::Mapping& m : image.sections) {
    const auto data = [&](std::uint32_t start, std::uint32_t end) {
      // Turns a virtual range into file bytes: the distance from the section's start is added to
      // its raw offset. Both ends must lie inside section m, which the clamping below ensures.
      return std::vector<std::uint8_t>(image.bytes.begin() + m.raw_offset + (start - m.virtual_address),
                                       image.bytes.begin() + m.raw_offset + (end - m.virtual_address));
    };
    const std::uint32_t begin = m.virtual_address;
    const std::uint32_t end = m.virtual_address + m.raw_size;
    // The hole is given in absolute addresses and sections in image-relative ones, so the base
    // comes off first. Clamping lets one pair of tests serve all sections: a section wholly before
    // the hole gets both cuts at its end and survives as "a", one wholly after gets both at its
    // start and survives as "b", and the one around the hole yields both pieces.
    const std::uint32_t cut_from = std::clamp(from - base, begin, end);
    const std::uint32_t cut_to = std::clamp(to - base, begin, end);
    if (cut_from > begin) spec.sections.push_back({"a", begin, data(begin, cut_from), {}, {}});
    if (end > cut_to) spec.sections.push_back({"b", cut_to, data(cut_to, end), {}, {}});
  }
  return testkit::write_pe32(spec);
}

// The selection total the reader charges for a spec: the kill-table index, each table's words, the
// 48 pointer slots and 4 pointer words, and every text with its NUL.
std::size_t selection_total(const CaptionImageSpec& spec) {
  // The fixed part is 60 + 192 + 16 = 268 bytes. The 60 covers the 15 four-byte entries of the
  // kill-table index, the last of which the kill-table test overwrites at 4 * 14.
  std::size_t total = 60 + 4 * 48 + 4 * 4;
  for (const auto& table : spec.tables) {
    // The extra word is the table's terminator, so a table of 10 captions costs 44 bytes before
    // its texts. This sum has to match the reader's own count byte for byte, or the 16 KiB test no
    // longer sits on the limit.
    total += 4 * (table.size() + 1);
    for (const auto& text : table) total += text.size() + 1;
  }
  total += spec.status_name.size() + 1;
  for (const auto& text : spec.weapon_names) total += text.size() + 1;
  for (const auto& text : spec.status_formats) total += text.size() + 1;
  for (const auto& text : spec.status_texts) total += text.size() + 1;
  return total;
}

TEST(OriginalCaptions, WrittenImageReadsBackWhole) {
  const CaptionImageSpec spec = sample_caption_image_spec();
  const auto captions = parse_original_captions(write_caption_image(spec).bytes);
  // The streamed message is evaluated just when the assertion fails. That matters because error()
  // may not be called on a result that holds a value.
  ASSERT_TRUE(captions) << captions.error().message();
  // The size is checked against caption_table_size as well as the spec, so a reader and writer
  // that agreed on a wrong length would still be caught. The streamed k names the table that
  // differs.
  for (std::size_t k = 0; k < kCaptionTableCount; ++k) {
    EXPECT_EQ(captions->caption_tables[k].size(), caption_table_size(k)) << k;
    EXPECT_EQ(captions->caption_tables[k], spec.tables[k]) << k;
  }
  EXPECT_EQ(captions->status_name, "Status");
  // Both sides are copied into vectors so that the comparison is by element, whatever container
  // types the spec and the parsed captions use.
  EXPECT_EQ(
      std::vector<std::string>(captions->status_weapon_names.begin(), captions->status_weapon_names.end()),
      std::vector<std::string>(spec.weapon_names.begin(), spec.weapon_names.end()));
  EXPECT_EQ(std::vector<std::string>(captions->status_formats.begin(), captions->status_formats.end()),
            std::vector<std::string>(spec.status_formats.begin(), spec.status_formats.end()));
  EXPECT_EQ(std::vector<std::string>(captions->status_texts.begin(), captions->status_texts.end()),
            std::vector<std::string>(spec.status_texts.begin(), spec.status_texts.end()));
}

TEST(OriginalCaptions, TableSizesAndContracts) {
  const std::size_t sizes[] = {10, 5, 6, 6, 10, 18, 11, 9, 5, 6, 8, 6, 6, 8, 4, 6, 4, 3, 5, 5, 17};
  for (std::size_t k = 0; k < kCaptionTableCount; ++k) EXPECT_EQ(caption_table_size(k), sizes[k]);
  // A guard on the list above: 158 captions over 21 tables, so with one terminator per table the
  // pointer arrays take 179 words.
  EXPECT_EQ(std::accumulate(std::begin(sizes), std::end(sizes), std::size_t{0}), 158u);
  // One letter per argument in order, s for a text and d for a number. "ds" therefore wants the
  // number first, which is why the status format test sees "%s %d" refused for format 5.
  const char* contracts[] = {"s", "d", "ds", "ss", "sd", "ds", "d"};
  for (std::size_t i = 0; i < kStatusFormatCount; ++i) EXPECT_EQ(status_format_contract(i), contracts[i]);
}

TEST(OriginalCaptions, HeaderRefusalsUseTheirSentences) {
  const Pe32File valid = write_caption_image(sample_caption_image_spec());
  const std::size_t pe = valid.header_offset;
  const std::size_t opt = valid.optional_offset;
  const std::size_t table = valid.section_table_offset;
  // Works on a copy, so patches do not add up and each case starts from the valid image. The
  // offsets are file offsets, unlike the virtual addresses that put_u32 takes in later tests.
  const auto patched = [&](auto patch) {
    Pe32File file = valid;
    patch(file);
    return refusal(file.bytes);
  };
  EXPECT_EQ(refusal(std::vector<std::uint8_t>{'M'}),
            "Original captions require a bounded PE32 x86 data file.");
  EXPECT_EQ(patched([](Pe32File& f) { f.bytes[0] = 'P'; }),
            "Original captions require a bounded PE32 x86 data file.");
  // Three bytes get past the signature check that refused the two cases above, so the failure
  // comes from reading further into the header.
  EXPECT_EQ(refusal(std::vector<std::uint8_t>{'M', 'Z', 0}), "Original caption data is truncated.");
  // Cutting at opt + 30 leaves two of the four bytes of the image base at opt + 28. The DWORD read
  // has its own sentence, distinct from the general truncation one.
  EXPECT_EQ(refusal(std::vector<std::uint8_t>(valid.bytes.begin(),
                                              valid.bytes.begin() + static_cast<std::ptrdiff_t>(opt + 30))),
            "Caption DWORD is truncated.");
  // The machine field is set to a value that does not mean x86, while the signature and the
  // optional header stay valid.
  EXPECT_EQ(patched([&](Pe32File& f) { f.patch_file_u16(pe + 4, 0x1C0); }),
            "Original captions require PE32 x86 sections.");
  // No sections at all, and below a changed optional header size, share one sentence: both are
  // header counts the reader checks together in its wording.
  EXPECT_EQ(patched([&](Pe32File& f) { f.patch_file_u16(pe + 6, 0); }),
            "Unsupported original caption PE headers.");
  EXPECT_EQ(patched([&](Pe32File& f) { f.patch_file_u16(pe + 20, 64); }),
            "Unsupported original caption PE headers.");
  // 0x20B marks the 64-bit PE32+ layout. It shares its sentence with a wrong image base, so the
  // two cases differ in the field patched and not in the text.
  EXPECT_EQ(patched([&](Pe32File& f) { f.patch_file_u16(opt, 0x20B); }),
            "Original caption image base or PE32 profile differs.");
  EXPECT_EQ(patched([&](Pe32File& f) { f.patch_file_u32(opt + 28, 0x10000000); }),
            "Original caption image base or PE32 profile differs.");
  // The declared header size now ends at 0x100, too early to cover the section table.
  EXPECT_EQ(patched([&](Pe32File& f) { f.patch_file_u32(opt + 60, 0x100); }),
            "Original caption section headers are truncated.");
  // Added to an image base of 0x400000 this size ends at 0x100001000, which is 0x1000 past the
  // 32-bit address space.
  EXPECT_EQ(patched([&](Pe32File& f) { f.patch_file_u32(opt + 56, 0xFFC01000); }),
            "Original caption image size is invalid.");
  // Offset 20 in a section row is the raw data pointer. The value stays inside the file, so this
  // is refused for where the section's data begins and not for running past the end.
  EXPECT_EQ(patched([&](Pe32File& f) { f.patch_file_u32(table + 20, 0x100); }),
            "Original caption section range overflows its profile.");
  // The text section's raw size grown to the image end: inside the image, past the file.
  EXPECT_EQ(patched([&](Pe32File& f) {
              // The size is read back from the image instead of being written as a constant, so
              // the case still ends exactly at the image end if the sample grows.
              const std::uint32_t image_size = base::read_u32_le(f.bytes, opt + 56);
              // Row 3 is the fourth section and offset 16 its raw size. The section starts at
              // 0x80000, so subtracting that makes start plus size equal the image size: the range
              // check passes and the file length is what fails.
              f.patch_file_u32(table + 3 * 40 + 16, image_size - 0x80000);
            }),
            "Original caption data is truncated.");
  // The second section moved onto the first one's virtual bytes.
  EXPECT_EQ(patched([&](Pe32File& f) { f.patch_file_u32(table + 40 + 12, 0x709D0 + 0x80); }),
            "Ambiguous original caption section mapping.");
}

TEST(OriginalCaptions, KillTableIndexMustNameTheKillTables) {
  Pe32File file = write_caption_image(sample_caption_image_spec());
  // Entry 14 is the last of the index's 15, so this proves that the comparison runs to the end of
  // the index.
  file.put_u32(0x47F8E0 + 4 * 14, 0x47F728);
  // The hole starts 0x20 bytes into the index, leaving entries 0 to 7 readable and entries 8 to 14
  // unmapped.
  EXPECT_EQ(refusal(file.bytes), "Original caption kill-table mapping differs.");
  // An index that a section end cuts short is refused the same way.
  const Pe32File cut = with_hole(write_caption_image(sample_caption_image_spec()), 0x47F900, 0x47F920);
  EXPECT_EQ(refusal(cut.bytes), "Original caption kill-table mapping differs.");
}

TEST(OriginalCaptions, CaptionTablesAreCheckedWordByWord) {
  const Pe32File valid = write_caption_image(sample_caption_image_spec());
  Pe32File file = valid;
  // Table 1 has five captions, so word 5 is its terminator. The value written is the address of a
  // real text, which shows that a good pointer in that place is refused too.
  file.put_u32(0x47F500 + 4 * 5, 0x480000);  // table 1's terminator
  EXPECT_EQ(refusal(file.bytes), "Original caption table has no expected terminator.");
  // The image is restored before each new patch; otherwise the earlier damage would be met first
  // and hide the case under test.
  file = valid;
  // 0x3FFFFF is one byte below the image base, the closest address that must be refused as
  // preceding the image.
  file.put_u32(0x47F4D0, 0x3FFFFF);
  EXPECT_EQ(refusal(file.bytes), "Caption pointer precedes its image.");
  file = valid;
  // This address is above the image base but below the first section's bytes, so it passes the
  // lower bound and fails at the section lookup.
  file.put_u32(0x47F4D0, 0x470000);
  EXPECT_EQ(refusal(file.bytes), "Caption pointer has no file-backed section.");
  // Table 4's array cut by a section end (the kill-table index lies elsewhere in the section).
  EXPECT_EQ(refusal(with_hole(valid, 0x47F3A0, 0x47F3B0).bytes), "Original caption data is truncated.");
}

TEST(OriginalCaptions, CaptionTextBounds) {
  CaptionImageSpec spec = sample_caption_image_spec();
  // The bound counts the text without its NUL: 128 bytes pass, and 129 leave no NUL within the 129
  // bytes searched.
  spec.tables[3][2] = std::string(128, 'x');  // NUL as the 129th byte
  const auto captions = parse_original_captions(write_caption_image(spec).bytes);
  ASSERT_TRUE(captions) << captions.error().message();
  EXPECT_EQ(captions->caption_tables[3][2].size(), 128u);
  spec.tables[3][2] = std::string(129, 'x');
  EXPECT_EQ(refusal(spec), "Original caption is missing its bounded NUL terminator.");

  // A text that a section end cuts before its NUL.
  const Pe32File valid = write_caption_image(sample_caption_image_spec());
  const std::uint32_t first_text = 0x480000;  // "caption 0.0", the first pooled text
  // The text takes 12 bytes with its NUL. The hole covers bytes 5 to 11, so the section ends after
  // "capti" and the search for the NUL runs out of mapped bytes.
  EXPECT_EQ(refusal(with_hole(valid, first_text + 5, first_text + 12).bytes),
            "Original caption is missing its bounded NUL terminator.");
}

TEST(OriginalCaptions, CaptionTextCheck) {
  // The name flag is the expected answer to whether the text holds a %s placeholder. A null
  // refusal means the text is accepted; for refused texts the flag is not looked at.
  const struct {
    std::string text;
    bool name;
    const char* refusal;
  } cases[] = {
      {"plain", false, nullptr},
      {"%s wins", true, nullptr},
      {"100%% sure", false, nullptr},
      {"%s%%", true, nullptr},
      {"\xE9t\xE9", false, nullptr},  // single-byte letters above 127 are text
      {"", false, nullptr},
      {"tab\there", false, "Original caption contains a nonliteral control byte."},
      {"del\x7F", false, "Original caption contains a nonliteral control byte."},
      {"%d kills", false, "Unsupported original caption format."},
      {"%s and %s", false, "Unsupported original caption format."},
      {"ends %", false, "Unsupported original caption format."},
      {"%S", false, "Unsupported original caption format."},
  };
  for (const auto& c : cases) {
    const auto checked = check_caption_text(c.text);
    if (c.refusal == nullptr) {
      // This tests that a result is present, not the bool inside it. The bool is compared on the
      // next line, so an accepted text without a placeholder passes here as well.
      ASSERT_TRUE(checked) << c.text;
      EXPECT_EQ(*checked, c.name) << c.text;
    } else {
      ASSERT_FALSE(checked) << c.text;
      EXPECT_EQ(checked.error().message(), c.refusal) << c.text;
    }
  }
}

TEST(OriginalCaptions, TwoNamePlaceholdersAreRefusedWhenRead) {
  CaptionImageSpec spec = sample_caption_image_spec();
  // The text check is run on the captions of an image too, and its sentences come through
  // unchanged. The two cases use the last and the first table, so neither end of the list is
  // skipped.
  spec.tables[20][4] = "%s meets %s";
  EXPECT_EQ(refusal(spec), "Unsupported original caption format.");
  spec = sample_caption_image_spec();
  spec.tables[0][0] = "bell\a";
  EXPECT_EQ(refusal(spec), "Original caption contains a nonliteral control byte.");
}

TEST(OriginalCaptions, StatusNameBounds) {
  CaptionImageSpec spec = sample_caption_image_spec();
  // Both the status name and the last of the 48 weapon names sit at exactly 32 bytes without the
  // NUL.
  spec.status_name = std::string(32, 'n');
  spec.weapon_names[47] = std::string(32, 'w');
  const auto captions = parse_original_captions(write_caption_image(spec).bytes);
  ASSERT_TRUE(captions) << captions.error().message();
  EXPECT_EQ(captions->status_weapon_names[47].size(), 32u);
  spec.status_name = std::string(33, 'n');
  EXPECT_EQ(refusal(spec), "Actor status name exceeds its32-byte descriptor bound.");
  // The spec is rebuilt because the overlong status name gives the same sentence; leaving it in
  // would let the weapon name case pass without being tested.
  spec = sample_caption_image_spec();
  spec.weapon_names[3] = std::string(33, 'w');
  EXPECT_EQ(refusal(spec), "Actor status name exceeds its32-byte descriptor bound.");
  // A pointer slot that a section end cuts.
  const Pe32File valid = write_caption_image(sample_caption_image_spec());
  // The two-byte hole starts in the middle of a four-byte word, so the slot begins in one section
  // and its last two bytes have no backing.
  EXPECT_EQ(refusal(with_hole(valid, 0x47F81E, 0x47F820).bytes),
            "Caption range crosses a file-backed section.");
}

TEST(OriginalCaptions, StatusTextsAndFormats) {
  // Each row replaces one text of a fresh sample. Format 0 takes one text and format 5 a number
  // and then a text. An extra or wrong placeholder is a contract mismatch, while too few
  // placeholders is an omission; %% uses no argument. The 128-byte rows show the length bound
  // passing and the next check deciding.
  const struct {
    std::size_t format;  // 7: status text 5 instead of a format
    std::string text;
    const char* refusal;
  } cases[] = {
      {0, "%s %%", nullptr},
      {0, "%d", "Actor status format does not match its original argument contract."},
      {0, "%s%s", "Actor status format does not match its original argument contract."},
      {0, "plain", "Actor status format omits an original argument."},
      {0, "%s%", "Actor status format ends with percent."},
      {0, "%s\n", "Actor status text contains a nonliteral control byte."},
      {5, "%s %d", "Actor status format does not match its original argument contract."},
      {5, "%d", "Actor status format omits an original argument."},
      {5, std::string(128, 'f'), "Actor status format omits an original argument."},
      {5, std::string(129, 'f'), "Actor status text has no bounded NUL terminator."},
      {7, std::string(128, 't'), nullptr},
      {7, std::string(129, 't'), "Actor status text has no bounded NUL terminator."},
      {7, "odd\x1F", "Actor status text contains a nonliteral control byte."},
      {7, "50% off", nullptr},  // status texts are not formats
  };
  for (const auto& c : cases) {
    // Built anew for each row, so a refused text from one row cannot reach the next.
    CaptionImageSpec spec = sample_caption_image_spec();
    (c.format == 7 ? spec.status_texts[5] : spec.status_formats[c.format]) = c.text;
    const auto captions = parse_original_captions(write_caption_image(spec).bytes);
    if (c.refusal == nullptr) {
      EXPECT_TRUE(captions) << c.text << ": " << captions.error().message();
    } else {
      ASSERT_FALSE(captions) << c.text;
      EXPECT_EQ(captions.error().message(), c.refusal) << c.text;
    }
  }
  // A pointer word that leads nowhere.
  Pe32File file = write_caption_image(sample_caption_image_spec());
  // The word is changed in the written image because a spec holds texts and not addresses. Address
  // 0x10 is far below the image base.
  file.put_u32(0x47F2DC, 0x10);
  EXPECT_EQ(refusal(file.bytes), "Caption pointer precedes its image.");
}

TEST(OriginalCaptions, SelectionTotalIsBoundedAtSixteenKiB) {
  CaptionImageSpec spec = sample_caption_image_spec();
  // Grow captions towards 128 bytes until the total is exactly 16 KiB.
  std::size_t total = selection_total(spec);
  for (auto& table : spec.tables) {
    for (auto& text : table) {
      // Takes the smaller of the room in this caption and the room in the total. Once the total is
      // reached the second term is zero, and the remaining captions stay as they were.
      const std::size_t grow = std::min(kMaxCaptionBytes - text.size(), kMaxCaptionSelectionBytes - total);
      text.append(grow, 'g');
      total += grow;
    }
  }
  // Recounts from the finished spec, so a slip in the running total fails here and not as a
  // puzzling refusal below.
  ASSERT_EQ(selection_total(spec), kMaxCaptionSelectionBytes);
  const auto exact = parse_original_captions(write_caption_image(spec).bytes);
  EXPECT_TRUE(exact) << exact.error().message();
  // One byte more, in the last text read.
  spec.status_texts[5] += "x";
  EXPECT_EQ(refusal(spec), "Original caption selection exceeds16KiB.");
}

TEST(OriginalCaptions, SourceIdentityAndLength) {
  const std::vector<std::uint8_t> bytes = write_caption_image(sample_caption_image_spec()).bytes;
  // Path and length are passed separately from the bytes, which lets a case claim a length that
  // the bytes do not have.
  const auto read_of = [&](std::string path, std::uint64_t length) {
    return std::expected<assets::AssetFile, assets::AssetError>(
        assets::AssetFile{std::move(path), length, bytes});
  };
  // Letter case in the file name does not matter, but the next case shows that a folder in front
  // of it does.
  const auto good = original_captions_from_read(read_of("TUMBETS2.exe", bytes.size()));
  ASSERT_TRUE(good) << good.error().message();
  EXPECT_TRUE(good->has_value());
  EXPECT_EQ(original_captions_from_read(read_of("data/tumbets2.exe", bytes.size())).error().message(),
            "Original caption source identity or length changed.");
  EXPECT_EQ(original_captions_from_read(read_of("tumbets2.exe", bytes.size() + 1)).error().message(),
            "Original caption source identity or length changed.");
  // This length also disagrees with the byte count, yet the size sentence is expected: the 16 MiB
  // bound is checked before the length comparison.
  EXPECT_EQ(
      original_captions_from_read(read_of("tumbets2.exe", kMaxCaptionSourceBytes + 1)).error().message(),
      "Original caption source exceeds16MiB.");

  const std::expected<assets::AssetFile, assets::AssetError> missing =
      std::unexpected(assets::AssetError::missing("tumbets2.exe"));
  // A missing executable is a success without captions, whereas a file that changed is an error
  // and keeps the asset layer's own text.
  const auto absent = original_captions_from_read(missing);
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent->has_value());
  const std::expected<assets::AssetFile, assets::AssetError> changed =
      std::unexpected(assets::AssetError::source_changed("tumbets2.exe"));
  EXPECT_EQ(original_captions_from_read(changed).error().message(),
            assets::display_asset_error(changed.error()));
}

// Throws on failure because a fatal gtest assertion cannot be used in a function that returns a
// value. The index describes the folder at the time of the call, so add the files first.
assets::AssetStore store_of(const testkit::GameFolder& folder) {
  auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  if (!store) throw std::runtime_error(store.error().message());
  return *std::move(store);
}

TEST(OriginalCaptions, ReadFromTheGameFolder) {
  testkit::GameFolder folder;
  folder.add_file("readme.txt", "no executable here");
  const auto absent = read_original_captions(store_of(folder));
  ASSERT_TRUE(absent) << absent.error().message();
  EXPECT_FALSE(absent->has_value());

  const std::vector<std::uint8_t> bytes = write_caption_image(sample_caption_image_spec()).bytes;
  folder.add_file("Tumbets2.EXE", bytes);
  // The store is built again so that the index includes the file just added.
  const auto read = read_original_captions(store_of(folder));
  ASSERT_TRUE(read) << read.error().message();
  ASSERT_TRUE(read->has_value());
  EXPECT_EQ((*read)->status_name, "Status");

  // Longer than 16 MiB: refused from the index, before the file is read.
  testkit::GameFolder big;
  big.add_file("tumbets2.exe", bytes);
  // Here truncate lengthens the file to one byte over the bound. Further down it is shortened by
  // that byte to reach the exact limit.
  big.truncate("tumbets2.exe", kMaxCaptionSourceBytes + 1);
  auto limits = assets::standard_asset_source_limits();
  // The index gets a higher limit than the reader, so the oversized file can be indexed and the
  // refusal comes from the caption reader's own bound.
  limits.file_bytes = 32u * 1024 * 1024;
  const auto store = assets::build_asset_index(big.root(), limits);
  ASSERT_TRUE(store) << store.error().message();
  EXPECT_EQ(read_original_captions(*store).error().message(), "Original caption source exceeds16MiB.");
  // Exactly 16 MiB is read (the bytes after the sections are not looked at).
  big.truncate("tumbets2.exe", kMaxCaptionSourceBytes);
  const auto exact = read_original_captions(store_of(big));
  ASSERT_TRUE(exact) << exact.error().message();
  EXPECT_TRUE(exact->has_value());
}

TEST(OriginalCaptions, StoreFailuresGiveTheStoreText) {
  testkit::GameFolder folder;
  folder.add_file("tumbets2.exe", write_caption_image(sample_caption_image_spec()).bytes);
  // The store must exist before the append: the test depends on the index still describing the
  // shorter file.
  const assets::AssetStore store = store_of(folder);
  folder.append("tumbets2.exe", "changed");  // the indexed file is no longer the one on disk
  const auto read = read_original_captions(store);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message(),
            assets::display_asset_error(assets::AssetError::source_changed("tumbets2.exe")));
}

// Returns an optional because that is what select_root_caption takes. Replacement tables keep the
// required sizes, six captions for table 2 and five for table 19, and carry texts that name their
// position.
std::optional<OriginalCaptions> sample_captions() {
  CaptionImageSpec spec = sample_caption_image_spec();
  spec.tables[2] = {"two-0", "two-1", "two-2", "two-3", "two-4", "two-5"};
  spec.tables[19] = {"%s%%", "19-1 %s", "19-2", "19-3", "19-4"};
  spec.tables[1][3] = "kind one";
  auto captions = parse_original_captions(write_caption_image(spec).bytes);
  if (!captions) throw std::runtime_error(captions.error().message());
  return *std::move(captions);
}

TEST(RootCaption, SelectsByKindKillCountAndVariant) {
  // The arguments after the captions are kind, kill count, variant and name. Kind 5 reads table 4
  // + count, so 1 gives table 5 and 15 gives table 19, and kind 6 reads table 20. The variant is
  // reduced by the table's size: variant 6 in the five captions of table 19 gives caption 1, and
  // variant 8 in table 1 gives caption 3.
  const auto captions = sample_captions();
  EXPECT_EQ(*select_root_caption(captions, 2, 0, 200, "x"), "two-2");  // 200 mod 6
  EXPECT_EQ(*select_root_caption(captions, 2, 0, 5, "x"), "two-5");
  EXPECT_EQ(*select_root_caption(captions, 5, 15, 0, "Bob"), "Bob%");  // table 19
  EXPECT_EQ(*select_root_caption(captions, 5, 15, 6, "Ann"), "19-1 Ann");
  EXPECT_EQ(*select_root_caption(captions, 5, 1, 0, "Ann"), "Ann caption 5.0");
  EXPECT_EQ(*select_root_caption(captions, 0, 0, 9, ""), "caption 0.9");
  EXPECT_EQ(*select_root_caption(captions, 4, 0, 0, ""), "caption 4.0");
  EXPECT_EQ(*select_root_caption(captions, 6, 0, 16, "Cy"), "Cy caption 20.16");
  // Kind 1 and every kind not listed read table 1.
  EXPECT_EQ(*select_root_caption(captions, 1, 0, 3, ""), "kind one");
  EXPECT_EQ(*select_root_caption(captions, 7, 0, 3, ""), "kind one");
  EXPECT_EQ(*select_root_caption(captions, 0xFFFFFFFF, 0, 8, ""), "kind one");
}

TEST(RootCaption, KillCountMustBeOneToFifteen) {
  const auto captions = sample_captions();
  // Values on both sides of the range plus a large one. Zero would otherwise lead to table 4 and
  // 16 to table 20, both of which belong to other kinds.
  for (const std::uint32_t count : {0u, 16u, 255u})
    EXPECT_EQ(select_root_caption(captions, 5, count, 0, "x").error().message(),
              "Caption kill count must be in1..=15.");
  // Other kinds ignore the count.
  EXPECT_TRUE(select_root_caption(captions, 3, 0, 0, "x").has_value());
}

TEST(RootCaption, NameIsTakenToItsNulAndBounded) {
  const auto captions = sample_captions();
  using namespace std::string_literals;
  // The s suffix keeps the bytes after the NUL in the string; a plain literal would end at "Bob"
  // and test nothing.
  EXPECT_EQ(*select_root_caption(captions, 5, 15, 0, "Bob\0junk"s), "Bob%");
  // The first star opens the result and the second the optional caption. The output has 129 bytes,
  // so the 128-byte bound applies to the name and not to the finished caption.
  EXPECT_EQ(**select_root_caption(captions, 5, 15, 0, std::string(128, 'n')), std::string(128, 'n') + "%");
  EXPECT_EQ(select_root_caption(captions, 5, 15, 0, std::string(129, 'n')).error().message(),
            "Caption name exceeds its128-byte host bound.");
  // The name is cut at its NUL before it is measured: 128 bytes plus a tail pass, though the whole
  // string is longer than the bound.
  EXPECT_TRUE(select_root_caption(captions, 5, 15, 0, std::string(128, 'n') + "\0tail"s).has_value());
  // A caption without a placeholder ignores the name, however long.
  EXPECT_EQ(*select_root_caption(captions, 2, 0, 0, std::string(300, 'n')), "two-0");
}

TEST(RootCaption, AbsentCaptionsGiveNothing) {
  const std::optional<OriginalCaptions> none;
  // Kind 5 with count 0 would be refused if captions were present, so this also shows that absence
  // is decided before the kill count is checked.
  for (const std::uint32_t kind : {0u, 5u, 6u}) {
    const auto caption = select_root_caption(none, kind, 0, 0, "x");
    ASSERT_TRUE(caption);
    EXPECT_FALSE(caption->has_value());
  }
}

TEST(StatusCaption, FormatsTextsAndNumbers) {
  // The starting text shows that the formatter appends to the output and does not replace it.
  std::string out = "> ";
  const std::vector<StatusCaptionArgument> args = {std::string_view("Bob"), std::int32_t{-25}};
  ASSERT_TRUE(format_actor_status_caption("%s has %d%% left", args, out));
  EXPECT_EQ(out, "> Bob has -25% left");
  std::string min;
  // Written as a subtraction because 2147483648 does not fit a 32-bit int before the minus sign is
  // applied.
  const std::vector<StatusCaptionArgument> lowest = {std::int32_t{-2147483647 - 1}};
  ASSERT_TRUE(format_actor_status_caption("%d", lowest, min));
  EXPECT_EQ(min, "-2147483648");
}

TEST(StatusCaption, RefusalsLeaveTheOutputUnchanged) {
  const std::vector<StatusCaptionArgument> text = {std::string_view("t")};
  const std::vector<StatusCaptionArgument> number = {std::int32_t{1}};
  const std::vector<StatusCaptionArgument> none;
  // An unknown placeholder such as %x is reported as an argument mismatch. The "%d%" row fails
  // after its number has been formatted, which makes it the one that proves partial output is
  // discarded.
  const struct {
    const char* format;
    const std::vector<StatusCaptionArgument>* args;
    const char* refusal;
  } cases[] = {
      {"%d", &text, "Actor status formatting argument differs from its contract."},
      {"%s", &none, "Actor status formatting argument differs from its contract."},
      {"%s", &number, "Actor status formatting argument differs from its contract."},
      {"%x", &number, "Actor status formatting argument differs from its contract."},
      {"abc", &number, "Actor status formatting did not consume its arguments."},
      {"", &none, "Actor status formatting did not consume its arguments."},
      {"%d%", &number, "Actor status format ends with percent."},
  };
  for (const auto& c : cases) {
    std::string out = "kept";
    const auto formatted = format_actor_status_caption(c.format, *c.args, out);
    ASSERT_FALSE(formatted) << c.format;
    EXPECT_EQ(formatted.error().message(), c.refusal) << c.format;
    EXPECT_EQ(out, "kept") << c.format;
  }
}

}  // namespace
}  // namespace zk::root_captions
