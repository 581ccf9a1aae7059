// The remembered folder's record: its exact text, the refusals of the encoder and of the strict
// reading, and the writes through the record writer.
#include "zk/data_source/data_folder_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zk/testkit/game_folder.h"

namespace zk::data_source {
namespace {

// Fixes the record byte by byte, so a change to the layout that would make stored records
// unreadable shows here.
TEST(DataFolderRecord, AWindowsFolderIsTheTagVersionAndPathLines) {
  const auto text = encode_data_folder_record("C:\\Games\\Tumbets2");
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "pelmora-data-folder\nversion=1\npath=C:\\Games\\Tumbets2\n");
  // The fixed part has 35 bytes: 20 for the tag line, 10 for the version line and 5 for the path's
  // key, line feeds included. The path adds 17 and the final line feed 1, which makes 53.
  EXPECT_EQ(text->size(), 35U + 17U + 1U);
  EXPECT_EQ(decode_data_folder_record(*text), std::string("C:\\Games\\Tumbets2"));
}

TEST(DataFolderRecord, TheEncoderRefusesWhatCannotBeRemembered) {
  struct Case {
    std::string name;
    std::string path;
    std::string_view refusal;
  };
  // The NUL case passes its length of 10, since a plain literal would end at the NUL and leave the
  // acceptable path /games/a. The long case is a slash and 4,096 letters, one character over the
  // limit.
  const std::vector<Case> cases{
      {"empty", "", kPathNotRememberable},
      {"relative", "Games\\Tumbets2", kPathNotRememberable},
      {"relative on this system", "games/Tumbets2", kPathNotRememberable},
      {"carriage return", "/games/a\rb", kPathNotRememberable},
      {"line feed", "/games/a\nb", kPathNotRememberable},
      {"NUL", std::string("/games/a\0b", 10), kPathNotRememberable},
      {"4,097 characters", "/" + std::string(4096, 'a'), kPathNotRememberable},
      {"not Unicode", "/games/\xFF", kPathNotUnicode},
  };
  for (const Case& c : cases) {
    const auto text = encode_data_folder_record(c.path);
    ASSERT_FALSE(text) << c.name;
    EXPECT_EQ(text.error(), c.refusal) << c.name;
  }
  // Absolute paths of either system are accepted wherever the test runs: rooted paths, network
  // shares, the two device prefixes and a drive letter followed by a forward slash.
  for (const std::string_view accepted : {"/home/player/GOG Games/Tumbets 2", "\\\\server\\share\\Tumbets2",
                                          "\\\\?\\C:\\Games", "\\\\.\\device", "d:/Games"}) {
    EXPECT_TRUE(encode_data_folder_record(accepted)) << accepted;
  }
  // 4,096 characters are remembered and read back.
  const std::string longest = "/" + std::string(4095, 'a');
  const auto text = encode_data_folder_record(longest);
  ASSERT_TRUE(text);
  // Reading back at the limit shows that encoder and decoder count the length alike: one slash and
  // 4,095 letters pass both.
  EXPECT_EQ(decode_data_folder_record(*text), longest);
}

// The refusal names the stage that failed: the layout, the text encoding or the path.
TEST(DataFolderRecord, TheReadingAcceptsOnlyWhatTheEncoderWrites) {
  struct Case {
    std::string name;
    std::string bytes;
    std::string_view refusal;
  };
  // The header reaches up to and including the path's key, so a case needs to append just the path
  // and the final line feed.
  const std::string header(kDataFolderHeader);
  // The position of a carriage return decides the text: in the tag line it breaks the layout,
  // while after an intact header it belongs to the path and is refused there. In the same way a
  // second line counts as a line feed inside the path, and an empty path is a path error because
  // its final line feed is present.
  const std::vector<Case> cases{
      {"CR LF lines", "pelmora-data-folder\r\nversion=1\r\npath=C:\\Games\r\n", kRecordBadLayout},
      {"byte-order mark", "\xEF\xBB\xBF" + header + "C:\\Games\n", kRecordBadLayout},
      {"header only", header, kRecordBadLayout},
      {"version 2", "pelmora-data-folder\nversion=2\npath=C:\\Games\n", kRecordBadLayout},
      {"no final line feed", header + "C:\\Games", kRecordBadLayout},
      {"empty path", header + "\n", kPathNotRememberable},
      {"relative path", header + "Games\\Tumbets2\n", kPathNotRememberable},
      {"carriage return in the path", header + "C:\\Games\r\n", kPathNotRememberable},
      {"a second line", header + "C:\\Games\nmore\n", kPathNotRememberable},
      {"not UTF-8", header + "C:\\\xFF\n", kRecordNotUtf8},
      {"4,097 characters", header + "/" + std::string(4096, 'a') + "\n", kPathNotRememberable},
  };
  for (const Case& c : cases) {
    const auto path = decode_data_folder_record(c.bytes);
    // The check is fatal because error() may not be read from a successful result.
    ASSERT_FALSE(path) << c.name;
    EXPECT_EQ(path.error(), c.refusal) << c.name;
  }
}

TEST(DataFolderRecord, RememberedFoldersAreWrittenThroughTheRecordWriterAndReadBack) {
  testkit::GameFolder user;
  const auto storage = settings_file::open_record_storage(user.root(), settings_file::kDataFolderRecord);
  ASSERT_TRUE(storage);
  // A record that was never written reads as no folder.
  EXPECT_EQ(read_remembered_data_folder(*storage), std::nullopt);
  ASSERT_TRUE(remember_data_folder(*storage, "/games/first"));
  // The second write replaces the first, so one folder is remembered at a time.
  ASSERT_TRUE(remember_data_folder(*storage, "/games/second"));
  EXPECT_EQ(read_remembered_data_folder(*storage), std::string("/games/second"));
  const auto refused = remember_data_folder(*storage, "relative");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kPathNotRememberable);
  // The refusal left the previous record in place.
  EXPECT_EQ(read_remembered_data_folder(*storage), std::string("/games/second"));
  // This goes past the record writer, which would not produce such a version. The reading then
  // gives no folder, the same answer as for a missing record.
  user.add_file("data-folder-v1.conf", "pelmora-data-folder\nversion=2\npath=/games/x\n");
  EXPECT_EQ(read_remembered_data_folder(*storage), std::nullopt);
}

}  // namespace
}  // namespace zk::data_source
