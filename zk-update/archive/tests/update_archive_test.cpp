// The update archive reader over archives made by the test zip writer: what a release build's
// archive holds reads back with its names, bytes and modes, and each malformed archive is refused
// with its own reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "zk/testkit/zip_writer.h"
#include "zk/update_archive/update_archive.h"

namespace zk::update_archive {
namespace {

using testkit::kZipDeflate;
using testkit::kZipMadeOnUnix;
using testkit::kZipMadeOnWindows;
using testkit::kZipStored;
using testkit::ZipWriter;
using testkit::ZipWriterEntry;

// The view ends at the first zero byte of a literal, so the text given here must hold none. Bytes
// such as 0xFF pass through unchanged.
std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

// Folds both outcomes into one string, so a single comparison covers acceptance and refusal.
// "read" cannot be mistaken for a refusal, because each refusal begins with the fixed sentence of
// ArchiveError::message.
std::string message_of(const std::vector<std::uint8_t>& archive) {
  const auto read = read_update_archive(archive);
  return read ? std::string("read") : read.error().message();
}

// Spells the sentence out again instead of calling ArchiveError::message, so that a change to the
// user-visible wording fails these tests.
std::string malformed(std::string_view reason) {
  return "The downloaded archive is malformed: " + std::string(reason) + ".";
}

// The folder comes first in the archive and must leave no gap in the result: the three files take
// indexes 0 to 2.
TEST(UpdateArchive, ReadsStoredAndDeflatedFilesInDirectoryOrderWithoutFolders) {
  const std::string text(5000, 'z');
  const auto archive = ZipWriter()
                           .add_directory("docs/")
                           .add_file("zk-client", "program bytes")
                           .add_file("docs/readme.txt", text, kZipDeflate)
                           .add_file("empty", "", kZipDeflate)
                           .bytes();
  const auto read = read_update_archive(archive);
  ASSERT_TRUE(read) << read.error().message();
  ASSERT_EQ(read->size(), 3U);
  EXPECT_EQ((*read)[0].name, "zk-client");
  EXPECT_EQ((*read)[0].data, bytes_of("program bytes"));
  EXPECT_EQ((*read)[1].name, "docs/readme.txt");
  EXPECT_EQ((*read)[1].data, bytes_of(text));
  // An empty deflated entry declares size 0, so inflate_entry starts with its output already full.
  // zlib is then handed the one spill byte and has to reach the end of the stream without writing
  // it.
  EXPECT_EQ((*read)[2].name, "empty");
  EXPECT_TRUE((*read)[2].data.empty());
}

// The mode comes from the upper 16 bits of the attributes, and only if the entry was made on Unix
// and those bits are not all zero. Otherwise it is 0644.
TEST(UpdateArchive, TakesUnixPermissionBitsOnlyFromArchivesMadeOnUnix) {
  struct Case {
    std::uint16_t made_by;
    std::uint32_t attributes;
    std::uint32_t mode;
  };
  // 0xFFFF is the largest value whose upper half is still zero, so it gives the default just as
  // 0x20 does. In the last case the set-user-ID bit is masked off: 04755 & 0777 is 0755.
  for (const Case c : {Case{kZipMadeOnUnix, testkit::zip_unix_attributes(0755), 0755},
                       Case{kZipMadeOnWindows, testkit::zip_unix_attributes(0755), 0644},
                       Case{kZipMadeOnUnix, 0x20, 0644}, Case{kZipMadeOnUnix, 0xFFFF, 0644},
                       Case{kZipMadeOnUnix, testkit::zip_unix_attributes(04755), 0755}}) {
    const auto archive =
        ZipWriter()
            .add(
                {.name = "a", .data = {1}, .version_made_by = c.made_by, .external_attributes = c.attributes})
            .bytes();
    const auto read = read_update_archive(archive);
    ASSERT_TRUE(read);
    // The attributes are printed in octal so that a failure can be compared with the modes above.
    EXPECT_EQ((*read)[0].mode, c.mode) << std::oct << c.attributes;
  }
}

// With a count of zero the entry loop never runs, so the directory offset is read but not
// followed. An empty list is a success, not NoDirectory.
TEST(UpdateArchive, AnArchiveWithoutEntriesIsAnEmptyList) {
  const auto read = read_update_archive(ZipWriter().bytes());
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->empty());
}

TEST(UpdateArchive, FindsTheEndRecordBehindTheLongestCommentAndNoFurther) {
  // The record starts 22 + 65,535 = 65,557 bytes before the end, which is the last position the
  // backwards scan still looks at.
  EXPECT_EQ(message_of(ZipWriter().add_file("a", "1").comment(65'535).bytes()), "read");
  // One byte more behind the comment puts the record 65,558 bytes before the end.
  EXPECT_EQ(message_of(ZipWriter().add_file("a", "1").comment(65'535).trailing(1).bytes()),
            malformed("no zip directory"));
  // Position 0 is visited even for an empty archive. The test for four remaining bytes has to stop
  // the signature read there, and again for the three bytes below.
  EXPECT_EQ(message_of({}), malformed("no zip directory"));
  EXPECT_EQ(message_of(bytes_of("PK\x05")), malformed("no zip directory"));
}

TEST(UpdateArchive, ReadsSixtyFourEntriesAndRefusesSixtyFiveBeforeReadingAny) {
  ZipWriter most;
  // Folders count towards the limit although they are not returned: 63 files and one folder make
  // 64 entries, of which 63 come back.
  for (int i = 0; i < 63; ++i) most.add_file("f" + std::to_string(i), "x");
  most.add_directory("d/");
  const auto read = read_update_archive(most.bytes());
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->size(), 63U);

  // Every entry's directory signature is broken: reading any of them would give another reason.
  ZipWriter over;
  for (int i = 0; i < 65; ++i) over.add({.name = "f" + std::to_string(i), .break_directory_signature = true});
  EXPECT_EQ(message_of(over.bytes()), malformed("too many files"));
}

TEST(UpdateArchive, RefusesUnsafePathsOfFilesAndFolders) {
  // The trailing slash alone makes an entry a folder, so "dir//" and "/" take the folder path even
  // through add_file. One slash is removed before the check: "dir//" becomes "dir/", whose last
  // component is empty, and "/" becomes the empty name.
  for (const char* name : {"a/../b", "./a", "a//b", "/a", "a\\b", "C:x", "", "..", "a/.", "dir//", "/"}) {
    EXPECT_EQ(message_of(ZipWriter().add_file(name, "1").bytes()), malformed("an unsafe path")) << name;
  }
  const auto read = read_update_archive(ZipWriter().add_directory("dir/").add_file("a/b.txt", "1").bytes());
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), 1U);
  EXPECT_EQ((*read)[0].name, "a/b.txt");
}

// Names Windows would store as another name or as a device: each is refused, in a file's name and
// in a folder's, and their harmless neighbours read.
TEST(UpdateArchive, RefusesNamesWindowsWouldAlias) {
  // The device is looked for in the part before the first dot, less trailing spaces: "Nul.tar.gz"
  // gives "Nul" and "con .txt" gives "con". The superscript one in "com\xC2\xB9" is two bytes long
  // and is compared as a whole. The rules hold for each component, so "docs./a" fails on its
  // folder.
  for (const std::string name : {"CON",
                                 "NUL",
                                 "COM1",
                                 "aux.txt",
                                 "x.",
                                 "zk-client.",
                                 "zk-client ",
                                 "a\nb",
                                 "a\tb",
                                 "a\x7F",
                                 "prn",
                                 "Nul.tar.gz",
                                 "con .txt",
                                 "LPT9",
                                 "com\xC2\xB9",
                                 "CONOUT$",
                                 "docs/CON/readme.txt",
                                 "docs./a",
                                 "a<b",
                                 "a>b",
                                 "a\"b",
                                 "a|b",
                                 "a?b",
                                 "a*b"}) {
    EXPECT_EQ(message_of(ZipWriter().add_file(name, "1").bytes()), malformed("an unsafe path")) << name;
    EXPECT_EQ(message_of(ZipWriter().add_directory(name + "/").bytes()), malformed("an unsafe path")) << name;
  }
  // Each name comes close to a rule without meeting it. "com10" leaves "10" after the head, which
  // is no single digit; "lpt" has no digit at all; "nul1" is neither "nul" nor a numbered device.
  // A leading dot, as in ".hidden", is allowed.
  for (const std::string name :
       {"CONSOLE", "com10", "lpt", "auxiliary.txt", "con-x", "a.b", ".hidden", "nul1"}) {
    EXPECT_EQ(message_of(ZipWriter().add_file(name, "1").bytes()), "read") << name;
  }
}

// Two entries that a file system without case keeps under one name would overwrite each other: the
// second is refused, as is a file where another entry needs a folder.
TEST(UpdateArchive, RefusesRepeatedNamesInAnyCase) {
  // Both orders of a file and a folder conflict are here. In "a" then "A/b", the second name finds
  // a file where it needs a folder; in "a/b" then "a", the folder was recorded while the first
  // name was taken. The last pair differs only in the case of a non-ASCII letter, so lowering
  // ASCII alone would miss it.
  const std::vector<std::vector<std::string>> refused = {{"zk-client", "ZK-CLIENT"},
                                                         {"a", "a"},
                                                         {"dir/x", "DIR/X"},
                                                         {"README.txt", "readme.TXT"},
                                                         {"a", "A/b"},
                                                         {"a/b", "a"},
                                                         {"Pelmora.app/Contents/x", "pelmora.app/contents/X"},
                                                         {"a/", "A"},
                                                         {"\xC3\x84", "\xC3\xA4"}};
  for (const auto& names : refused) {
    ZipWriter writer;
    for (const std::string& name : names) {
      if (name.ends_with('/')) {
        writer.add_directory(name);
      } else {
        writer.add_file(name, "1");
      }
    }
    EXPECT_EQ(message_of(writer.bytes()), malformed("a repeated name")) << names[0] << " " << names[1];
  }
  // A folder may be named again, and one file's folder may hold another.
  const auto read = read_update_archive(ZipWriter()
                                            .add_directory("docs/")
                                            .add_file("docs/a", "1")
                                            .add_directory("DOCS/")
                                            .add_file("docs/b", "2")
                                            .bytes());
  // "DOCS/" has the same key as the folder already held, and a folder is compared with files only,
  // so it is accepted and adds nothing.
  ASSERT_TRUE(read);
  EXPECT_EQ(read->size(), 2U);
  // The install steps check entries no reader read by the same rules.
  const std::vector<ArchiveEntry> twice = {{.name = "a/b", .data = {}}, {.name = "A/B", .data = {}}};
  EXPECT_EQ(check_archive_names(twice).error(), ArchiveFault::RepeatedName);
  const std::vector<ArchiveEntry> device = {{.name = "a/aux.txt", .data = {}}};
  // The path check comes before the name is taken, so the reason is the device name in the second
  // component.
  EXPECT_EQ(check_archive_names(device).error(), ArchiveFault::UnsafePath);
  const std::vector<ArchiveEntry> plain = {{.name = "a/b", .data = {}}, {.name = "a/c", .data = {}}};
  EXPECT_TRUE(check_archive_names(plain));
}

TEST(UpdateArchive, CheckArchivePathAcceptsOnlyPlainRelativePaths) {
  struct Case {
    std::string_view name;
    bool safe;
  };
  // "..." is refused for its trailing dot, not as a parent folder. "a/" fails here because its
  // last component is empty; the reader strips a folder's slash before it calls this function.
  for (const Case c : {Case{"a/b.txt", true}, Case{"a", true}, Case{"...", false}, Case{"a b/.c", true},
                       Case{"a/", false}, Case{"a/../b", false}, Case{"./a", false}, Case{"a//b", false},
                       Case{"/a", false}, Case{"a\\b", false}, Case{"C:x", false}, Case{"", false}}) {
    const auto checked = check_archive_path(c.name);
    EXPECT_EQ(checked.has_value(), c.safe) << c.name;
    if (!checked) {
      EXPECT_EQ(checked.error(), ArchiveFault::UnsafePath);
    }
  }
}

TEST(UpdateArchive, RefusesEachMalformedEntryWithItsReason) {
  // The low three bits of the first byte are all set, which in raw deflate announces a last block
  // of the reserved type, so zlib reports a data error at once.
  std::vector<std::uint8_t> corrupt = {0xFF, 0xFF, 0xFF, 0xFF};
  // Nine bytes let the declared sizes 8 and 10 fall one to each side of the real length.
  const std::string nine = "123456789";
  struct Case {
    const char* what;
    ZipWriterEntry entry;
    std::string_view reason;
  };
  // Each entry has to pass the checks that come before the one it aims at. With size 8 the ninth
  // byte lands in the spill and gives "too large"; with size 10 the stream ends at nine bytes and
  // the size comparison refuses it. Flags 9 still has bit 1 set, so the other bit does not hide
  // the encryption. The entry declared at 536,870,913 bytes is stored and also has the wrong size,
  // but the running total is checked first.
  const std::vector<Case> cases = {
      {"stored sizes differ",
       {.name = "a", .data = bytes_of("1234"), .declared_size = 5},
       "a file of the wrong size"},
      {"deflate one byte over",
       {.name = "a", .data = bytes_of(nine), .method = kZipDeflate, .declared_size = 8},
       "too large"},
      {"deflate short",
       {.name = "a", .data = bytes_of(nine), .method = kZipDeflate, .declared_size = 10},
       "a file of the wrong size"},
      {"deflate corrupt",
       {.name = "a", .data = bytes_of(nine), .method = kZipDeflate, .payload = corrupt},
       "bad compression"},
      {"method 12", {.name = "a", .data = bytes_of(nine), .method = 12}, "an unsupported compression"},
      {"encrypted stored", {.name = "a", .data = bytes_of(nine), .flags = 1}, "an encrypted file"},
      {"encrypted deflate",
       {.name = "a", .data = bytes_of(nine), .method = kZipDeflate, .flags = 9},
       "an encrypted file"},
      {"non-UTF-8 name", {.name = "caf\xE9", .data = bytes_of(nine)}, "a non-UTF-8 name"},
      {"local signature",
       {.name = "a", .data = bytes_of(nine), .break_local_signature = true},
       "a bad zip entry"},
      {"directory signature",
       {.name = "a", .data = bytes_of(nine), .break_directory_signature = true},
       "a bad zip directory"},
      {"local header past the end",
       {.name = "a", .data = bytes_of(nine), .local_offset = 1'000'000},
       "a truncated zip"},
      {"declared past 512 MiB",
       {.name = "a", .data = bytes_of(nine), .declared_size = 536'870'913},
       "too large"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(message_of(ZipWriter().add(c.entry).bytes()), malformed(c.reason)) << c.what;
  }
}

TEST(UpdateArchive, CountsTheDeclaredSizesOfAllFilesTogether) {
  // Each entry alone is within the limit; the two together pass it before the second is inflated.
  const auto over =
      ZipWriter()
          .add({.name = "b", .data = bytes_of("x"), .method = kZipDeflate, .declared_size = 1})
          .add({.name = "c", .data = bytes_of("x"), .method = kZipDeflate, .declared_size = 536'870'912})
          .bytes();
  // The total goes from 1 to 536,870,913, one past the limit. Inflating the second entry first
  // would allocate its whole declared size and then report a wrong size instead.
  EXPECT_EQ(message_of(over), malformed("too large"));
}

TEST(UpdateArchive, RefusesADirectoryThatRunsPastTheEnd) {
  // No comment is written, so the end record is exactly the last 22 bytes and its fields can be
  // found from the end of the archive.
  auto archive = ZipWriter().add_file("a", "1").bytes();
  // The directory offset field of the end record (16 bytes into it) points past the archive.
  zk::base::put_u32_le(archive, archive.size() - 22 + 16, 0xFFFFFFF0U);
  EXPECT_EQ(message_of(archive), malformed("a truncated zip"));
  // An end record cut after its entry count.
  const auto whole = ZipWriter().bytes();
  // Without entries the end record starts at byte 0. Twelve bytes keep its signature and the count
  // at bytes 10 and 11, but not the directory offset at byte 16, so that read is the one that
  // fails.
  std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + 12);
  EXPECT_EQ(message_of(cut), malformed("a truncated zip"));
}

TEST(UpdateArchive, ReadsLittleEndianFieldsWithinTheBytesOnly) {
  const std::vector<std::uint8_t> bytes = {0x34, 0x12, 0x78, 0x56};
  EXPECT_EQ(read_archive_u16(bytes, 0), 0x1234);
  EXPECT_EQ(read_archive_u16(bytes, 2), 0x5678);
  EXPECT_EQ(read_archive_u16(bytes, 3), std::unexpected(ArchiveFault::Truncated));
  // The largest position must be refused by comparing it with the size; adding the field width to
  // it would wrap round to 1 and seem to be in range.
  EXPECT_EQ(read_archive_u16(bytes, ~std::uint64_t{0}), std::unexpected(ArchiveFault::Truncated));
  EXPECT_EQ(read_archive_u32(bytes, 0), 0x56781234U);
  EXPECT_EQ(read_archive_u32(bytes, 1), std::unexpected(ArchiveFault::Truncated));
}

TEST(UpdateArchive, InflatesWithinTheDeclaredSize) {
  const std::vector<std::uint8_t> data(100'000, 7);
  const auto stream = testkit::raw_deflate(data);
  EXPECT_EQ(inflate_entry(stream, 100'000), data);
  // The output fills at 99,999 bytes and the one byte left over goes to the spill. With a declared
  // size of 0 the very first byte does.
  EXPECT_EQ(inflate_entry(stream, 99'999), std::unexpected(ArchiveFault::TooLarge));
  EXPECT_EQ(inflate_entry(stream, 0), std::unexpected(ArchiveFault::TooLarge));
  // A stream cut in half is no error at this level: zlib can make no more progress and the bytes
  // produced so far are returned. Callers must compare the size themselves, as read_entries does.
  const auto short_output = inflate_entry(std::span(stream).first(stream.size() / 2), 100'000);
  ASSERT_TRUE(short_output);
  EXPECT_LT(short_output->size(), data.size());
  EXPECT_EQ(inflate_entry(bytes_of("\xFF\xFF\xFF"), 10), std::unexpected(ArchiveFault::BadCompression));
}

TEST(UpdateArchive, NamesThePortableAssetOfThisPlatform) {
  // The standard library's path separator tells which system the test runs on, apart from how the
  // build chose the name.
  const bool on_windows = std::filesystem::path::preferred_separator == L'\\';
  // The expected names are written out in full, so the test also fixes the order of the parts and
  // the hyphens between them.
  EXPECT_EQ(update_archive_asset_name("0.2.4"),
            on_windows ? "pelmora-0.2.4-windows-x86_64.zip" : "pelmora-0.2.4-linux-x86_64.zip");
}

}  // namespace
}  // namespace zk::update_archive
