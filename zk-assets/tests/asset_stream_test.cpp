/*
 * Opens files through an index built from a real temporary folder and checks what the stream and
 * the whole-file reader promise about them. Each case writes its files, indexes the folder with
 * build_store, opens or reads by name and, in some cases, alters the file on disk after indexing.
 * The index is the reference throughout: its length bounds reads and seeks, and a file that no
 * longer agrees with it is reported as a changed source. The order of write, index, open and alter
 * therefore decides what each case proves.
 */
#include "zk/assets/asset_stream.h"

#include <gtest/gtest.h>

#include "asset_test_print.h"

#include <string>
#include <vector>

#include "zk/testkit/game_folder.h"

namespace zk::assets {
namespace {

using testkit::GameFolder;

// Indexes the folder as it stands at the call, so files must be written first; later changes on
// disk count as changes to the source. The check is EXPECT because the ASSERT macros return
// without a value and cannot be used in a function that returns a store.
AssetStore build_store(const GameFolder& folder, AssetSourceLimits limits = standard_asset_source_limits()) {
  auto store = build_asset_index(folder.root(), limits);
  EXPECT_TRUE(store) << store.error().debug_string();
  return std::move(*store);
}

// The error expected from a stream whose file no longer matches the index: the asset error wrapped
// as an I/O error of kind InvalidData. Comparing against the whole value covers the kind and the
// path together.
IoError changed(std::string_view path) {
  return asset_error_to_io_error(IoErrorKind::InvalidData, AssetError::source_changed(std::string(path)));
}

// The error expected from a seek outside the indexed length. The path must be spelled as it was on
// disk when indexed, not as the caller typed it.
IoError seek_bound(std::string_view path) {
  return asset_error_to_io_error(
      IoErrorKind::InvalidInput,
      AssetError::io(path, IoErrorKind::InvalidInput, "Stream seek must stay within indexed file length"));
}

// The limit itself is checked, whatever the size of the file: 0 and 268435457 are refused for a
// three-byte file, while 268435456, which is 256 * 1024 * 1024, is still accepted.
TEST(AssetStream, LimitMustLieBetweenOneByteAnd256MiB) {
  GameFolder folder;
  folder.add_file("a.bin", "abc");
  const AssetStore store = build_store(folder);
  EXPECT_EQ(open_asset_stream(store, "a.bin", 0).error(), AssetError::invalid_limits("stream bytes"));
  EXPECT_EQ(open_asset_stream(store, "a.bin", 268435457).error(), AssetError::invalid_limits("stream bytes"));
  EXPECT_TRUE(open_asset_stream(store, "a.bin", 268435456));
}

TEST(AssetStream, FileOfExactlyTheLimitIsAcceptedAndOneByteMoreIsNot) {
  GameFolder folder;
  folder.add_file("a.bin", "abcd");
  const AssetStore store = build_store(folder);
  // Four bytes under a limit of 4 pass, so the limit is inclusive. The upper-case name also shows
  // that lookup ignores letter case.
  EXPECT_TRUE(open_asset_stream(store, "A.BIN", 4));
  const auto refused = open_asset_stream(store, "a.bin", 3);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "Asset \"a.bin\" has 4 bytes, exceeding the 3-byte read limit");
  EXPECT_EQ(open_asset_stream(store, "missing.bin", 3).error(), AssetError::missing("missing.bin"));
}

TEST(AssetStream, ReadsStopAtTheIndexedLength) {
  GameFolder folder;
  folder.add_file("empty.bin", "").add_file("a.bin", std::string(100, 'x') + "0123456789");
  const AssetStore store = build_store(folder);
  // An empty file opens normally, and reading it gives a count of 0, not an error.
  auto empty = open_asset_stream(store, "empty.bin", 16);
  ASSERT_TRUE(empty);
  std::vector<std::uint8_t> buffer(1000);
  EXPECT_EQ(empty->read(buffer), IoResult<std::size_t>(0));

  auto stream = open_asset_stream(store, "a.bin", 1000);
  ASSERT_TRUE(stream);
  // The file has 110 bytes, so from position 100 only 10 remain. The buffer holds 1000, which
  // means the count of 10 has to come from the file's end and not from the buffer; the next read
  // gives 0 and the position rests at 110.
  EXPECT_EQ(stream->seek(StreamSeek::from_start(100)), IoResult<std::uint64_t>(100));
  const auto count = stream->read(buffer);
  ASSERT_TRUE(count);
  EXPECT_EQ(*count, 10u);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 10), "0123456789");
  EXPECT_EQ(stream->read(buffer), IoResult<std::size_t>(0));
  EXPECT_EQ(stream->position(), 110u);
}

TEST(AssetStream, FileThatGrewIsStillReadOnlyToItsIndexedLengthThenRefused) {
  GameFolder folder;
  folder.add_file("a.bin", "abc");
  const AssetStore store = build_store(folder);
  auto stream = open_asset_stream(store, "a.bin", 1000);
  ASSERT_TRUE(stream);
  // The file grows from 3 to 7 bytes after it was opened. The 10-byte read asks for more than the
  // indexed 3 and comes back as an error, not as a short count of 3.
  folder.append("a.bin", "defg");
  std::vector<std::uint8_t> buffer(10);
  EXPECT_EQ(stream->read(buffer).error(), changed("a.bin"));
}

TEST(AssetStream, TruncationFailsTheStreamForGood) {
  GameFolder folder;
  folder.add_file("a.bin", "abcdef");
  const AssetStore store = build_store(folder);
  auto stream = open_asset_stream(store, "a.bin", 1000);
  ASSERT_TRUE(stream);
  std::vector<std::uint8_t> buffer(2);
  ASSERT_TRUE(stream->read(buffer));
  // Two bytes are already read, so one byte is still left at position 2. The read nevertheless
  // fails instead of returning a count of 1.
  folder.truncate("a.bin", 3);
  EXPECT_EQ(stream->read(buffer).error(), changed("a.bin"));
  EXPECT_TRUE(stream->failed());
  // Setting the length back to the indexed 6 does not revive the stream. The failure is
  // remembered, so even a seek to 0, valid on a healthy stream, repeats the same error.
  folder.truncate("a.bin", 6);
  EXPECT_EQ(stream->read(buffer).error(), changed("a.bin"));
  EXPECT_EQ(stream->seek(StreamSeek::from_start(0)).error(), changed("a.bin"));
  EXPECT_EQ(stream->read(buffer).error().message(),
            "Asset source changed at \"a.bin\"; rebuild the directory index");
}

TEST(AssetStream, SeeksStayWithinTheIndexedLength) {
  GameFolder folder;
  folder.add_file("Data/a.bin", "0123456789");
  const AssetStore store = build_store(folder);
  auto stream = open_asset_stream(store, "data/a.bin", 1000);
  ASSERT_TRUE(stream);
  // The end itself, position 10 of a 10-byte file, is a valid target; one past it is not.
  EXPECT_EQ(stream->seek(StreamSeek::from_end(0)), IoResult<std::uint64_t>(10));
  EXPECT_EQ(stream->seek(StreamSeek::from_end(1)).error(), seek_bound("Data/a.bin"));
  EXPECT_EQ(stream->seek(StreamSeek::from_end(1)).error().message(),
            "Could not read asset path \"Data/a.bin\": Stream seek must stay within indexed file length");
  EXPECT_EQ(stream->seek(StreamSeek::from_start(4)), IoResult<std::uint64_t>(4));
  // From position 4 a step of -5 would land at -1. The two extreme offsets that follow guard the
  // arithmetic: 4 + INT64_MAX does not fit a signed 64-bit value, and INT64_MIN has no positive
  // counterpart.
  EXPECT_EQ(stream->seek(StreamSeek::from_current(-5)).error(), seek_bound("Data/a.bin"));
  EXPECT_EQ(stream->seek(StreamSeek::from_current(INT64_MIN)).error(), seek_bound("Data/a.bin"));
  EXPECT_EQ(stream->seek(StreamSeek::from_start(11)).error(), seek_bound("Data/a.bin"));
  EXPECT_EQ(stream->seek(StreamSeek::from_current(INT64_MAX)).error(), seek_bound("Data/a.bin"));
  // A refused seek leaves the position at 4 and does not mark the stream as failed, unlike a
  // changed source.
  EXPECT_EQ(stream->position(), 4u);
  EXPECT_EQ(stream->seek(StreamSeek::from_current(-4)), IoResult<std::uint64_t>(0));
  EXPECT_FALSE(stream->failed());
}

TEST(AssetStream, SeekableSourceOperationsBuildOnReadAndSeek) {
  GameFolder folder;
  folder.add_file("a.txt", "hello world");
  const AssetStore store = build_store(folder);
  auto stream = open_asset_stream(store, "a.txt", 1000);
  ASSERT_TRUE(stream);
  // The calls go through the base interface, so its derived operations are tested on top of the
  // stream's own read and seek.
  SeekableSource& source = *stream;
  EXPECT_EQ(source.stream_len(), IoResult<std::uint64_t>(11));
  EXPECT_EQ(source.stream_position(), IoResult<std::uint64_t>(0));
  std::vector<std::uint8_t> five(5);
  ASSERT_TRUE(source.read_exact(five));
  EXPECT_EQ(std::string(five.begin(), five.end()), "hello");
  // Five bytes are consumed, and the step of 1 skips the space at position 5, leaving "world" from
  // position 6.
  ASSERT_TRUE(source.seek_relative(1));
  std::string rest;
  EXPECT_EQ(source.read_to_string(rest), IoResult<std::size_t>(5));
  EXPECT_EQ(rest, "world");
  ASSERT_TRUE(source.rewind());
  std::vector<std::uint8_t> all;
  EXPECT_EQ(source.read_to_end(all), IoResult<std::size_t>(11));
  std::vector<std::uint8_t> more(1);
  // At the end a plain read gives 0, but read_exact must fill its buffer and so reports
  // UnexpectedEof.
  const auto eof = source.read_exact(more);
  ASSERT_FALSE(eof);
  EXPECT_EQ(eof.error().kind, IoErrorKind::UnexpectedEof);
  EXPECT_FALSE(source.is_read_vectored());
}

TEST(AssetFileRead, ReadsTheWholeFile) {
  GameFolder folder;
  folder.add_file("Data/Gfx/Gfx.dir", "0123456789");
  const AssetStore store = build_store(folder);
  const auto file = read_asset_file(store, "data/gfx/GFX.dir");
  ASSERT_TRUE(file) << file.error().debug_string();
  EXPECT_EQ(file->path, "Data/Gfx/Gfx.dir");
  EXPECT_EQ(file->length, 10u);
  EXPECT_EQ(std::string(file->bytes.begin(), file->bytes.end()), "0123456789");
}

TEST(AssetFileRead, FileBytesLimitIsInclusive) {
  GameFolder folder;
  folder.add_file("ten.bin", "0123456789").add_file("eleven.bin", "0123456789A");
  AssetSourceLimits limits = standard_asset_source_limits();
  // The limit has to be set before indexing, because read_asset_file takes no limit of its own.
  // The eleven-byte file does not stop the index from being built; it is refused only when read.
  limits.file_bytes = 10;
  const AssetStore store = build_store(folder, limits);
  EXPECT_TRUE(read_asset_file(store, "ten.bin"));
  EXPECT_EQ(read_asset_file(store, "eleven.bin").error(), AssetError::file_too_large("eleven.bin", 11, 10));
}

TEST(AssetFileRead, AppendedOrRetimedFileIsSourceChanged) {
  GameFolder folder;
  folder.add_file("a.bin", "abc").add_file("b.bin", "abc");
  const AssetStore store = build_store(folder);
  folder.append("a.bin", "d");
  EXPECT_EQ(read_asset_file(store, "a.bin").error(), AssetError::source_changed("a.bin"));
  // The contents and length stay the same here, so the modification time alone is enough to count
  // as a change.
  folder.set_modified("b.bin", 1234567890, 1);
  EXPECT_EQ(read_asset_file(store, "b.bin").error(), AssetError::source_changed("b.bin"));
}

}  // namespace
}  // namespace zk::assets
