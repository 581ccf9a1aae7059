// Streams and whole-file reads over indexed files. A stream's end is the indexed length, not the
// file's, so a file that grew cannot make a decoder read without bound; every change found on the
// way sets the stream's failed flag for good.
#include "zk/assets/asset_stream.h"

#include <algorithm>
#include <limits>
#include <new>

#include "io_error_at.h"
#include "zk/base/byte_text.h"
#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/base/utf8.h"

namespace zk::assets {

using platform::FileHandle;
using platform::FileSystem;

namespace {

// Reads indexed files in two ways: AssetStream in parts, read_asset_file all at once. Both begin
// with lookup_asset_entry and open_indexed_asset_file and then work on the open handle.
// AssetStream forwards to read_asset_stream and seek_asset_stream, which call recheck before and
// after they touch the file. SeekableSource builds its helpers on read and seek alone, so they
// inherit those checks. position_ must not pass length_, and once failed_ is set no read or seek
// succeeds.
constexpr std::string_view kSeekBound = "Stream seek must stay within indexed file length";
constexpr std::size_t kReadToEndChunk = 65536;

IoError plain_io_error(IoErrorKind kind, std::string detail) {
  return IoError{.kind = kind, .error = std::nullopt, .detail = std::move(detail)};
}

// A stream's operating-system failure keeps the system's category beside the asset error.
auto stream_io_error_at(std::string_view path) noexcept {
  // The mapper holds only a view of `path`, so it must be used while that string lives; the
  // callers here apply it at once.
  return [path](const platform::SystemError& error) {
    return asset_error_to_io_error(error.kind, asset_io_error(path, error));
  };
}

}  // namespace

IoError asset_error_to_io_error(IoErrorKind kind, AssetError error) {
  return IoError{.kind = kind, .error = std::move(error), .detail = {}};
}

// ---- SeekableSource: everything on top of read and seek.

IoResult<std::size_t> SeekableSource::read_vectored(std::span<const std::span<std::uint8_t>> buffers) {
  // Only the first buffer with room is filled, so a caller must look at the count and call again
  // for the rest. With no room anywhere the result is 0, which then does not mean the end.
  for (const auto buffer : buffers) {
    if (!buffer.empty()) return read(buffer);
  }
  return 0;
}

// Appends to `out` and returns only the number of bytes added. With 10 bytes present and 70000 to
// come, full reads add 65536 and 4464, a third read gives 0, and the result is 70000. On an error
// the bytes from earlier rounds stay in `out`.
IoResult<std::size_t> SeekableSource::read_to_end(std::vector<std::uint8_t>& out) {
  const std::size_t start = out.size();
  for (;;) {
    const std::size_t used = out.size();
    out.resize(used + kReadToEndChunk);
    auto count = read(std::span(out).subspan(used));
    // Cutting back to `used` first matters: otherwise the unfilled chunk would stay as zero bytes
    // in front of the next read.
    if (!count && count.error().kind == IoErrorKind::Interrupted) {
      out.resize(used);
      continue;
    }
    if (!count) {
      out.resize(used);
      return std::unexpected(std::move(count.error()));
    }
    out.resize(used + *count);
    if (*count == 0) return out.size() - start;
  }
}

// Collects the bytes apart and appends them only once they are all valid UTF-8, so `out` is
// unchanged on an error, though the stream has moved on.
IoResult<std::size_t> SeekableSource::read_to_string(std::string& out) {
  std::vector<std::uint8_t> bytes;
  const std::size_t count = ZK_TRY(read_to_end(bytes));
  const std::string_view text = base::bytes_text(bytes);
  if (!zk::base::is_utf8(text))
    return std::unexpected(plain_io_error(IoErrorKind::InvalidData, "stream did not contain valid UTF-8"));
  out += text;
  return count;
}

// Loops because one read may return less than asked. If the stream ends early, the bytes already
// read stay in the buffer and are consumed. An empty buffer succeeds without a read.
IoResult<void> SeekableSource::read_exact(std::span<std::uint8_t> buffer) {
  while (!buffer.empty()) {
    auto count = read(buffer);
    if (!count) {
      if (count.error().kind == IoErrorKind::Interrupted) continue;
      return std::unexpected(std::move(count.error()));
    }
    if (*count == 0)
      return std::unexpected(plain_io_error(IoErrorKind::UnexpectedEof, "failed to fill whole buffer"));
    buffer = buffer.subspan(*count);
  }
  return {};
}

IoResult<void> SeekableSource::rewind() {
  ZK_TRY(seek(StreamSeek::from_start(0)));
  return {};
}

// Finds the length by seeking to the end and then goes back to the old position; the second seek
// is skipped when the stream already stood at the end.
IoResult<std::uint64_t> SeekableSource::stream_len() {
  const std::uint64_t position = ZK_TRY(stream_position());
  const std::uint64_t length = ZK_TRY(seek(StreamSeek::from_end(0)));
  if (length != position) ZK_TRY(seek(StreamSeek::from_start(position)));
  return length;
}

IoResult<std::uint64_t> SeekableSource::stream_position() {
  return seek(StreamSeek::from_current(0));
}

IoResult<void> SeekableSource::seek_relative(std::int64_t offset) {
  ZK_TRY(seek(StreamSeek::from_current(offset)));
  return {};
}

// ---- AssetStream.

AssetStream::AssetStream(const FileSystem& file_system, std::string path, std::uint64_t length,
                         FileStamp stamp, FileHandle file) noexcept
    : file_system_(&file_system),
      path_(std::move(path)),
      length_(length),
      stamp_(stamp),
      file_(std::move(file)) {}

IoResult<std::size_t> AssetStream::read(std::span<std::uint8_t> buffer) {
  return read_asset_stream(*this, buffer);
}

IoResult<std::uint64_t> AssetStream::seek(StreamSeek target) {
  return seek_asset_stream(*this, target);
}

// Call this only for a proven change, since nothing in these functions clears failed_ again.
IoError AssetStream::changed() {
  failed_ = true;
  return asset_error_to_io_error(IoErrorKind::InvalidData, AssetError::source_changed(path_));
}

// Compares the open handle's present stamp with the one from the index. A failed metadata query is
// passed on without setting failed_, because it does not prove a change.
IoResult<void> AssetStream::recheck() {
  if (failed_)
    return std::unexpected(
        asset_error_to_io_error(IoErrorKind::InvalidData, AssetError::source_changed(path_)));
  const platform::FileMetadata metadata =
      ZK_TRY_WITH(file_system_->handle_metadata(file_), stream_io_error_at(path_));
  if (metadata.directory || metadata.link || stamp_.directory ||
      !file_stamp_equal(stamp_, file_stamp(metadata))) {
    return std::unexpected(changed());
  }
  return {};
}

std::expected<AssetStream, AssetError> open_asset_stream(const AssetStore& store, std::string_view path,
                                                         std::uint64_t byte_limit) {
  // Zero is refused as well as too much, so the accepted range is 1 to kMaxAssetStreamBytes.
  if (byte_limit == 0 || byte_limit > kMaxAssetStreamBytes) {
    return std::unexpected(AssetError::invalid_limits("stream bytes"));
  }
  const AssetIndexEntry& entry = ZK_TRY(lookup_asset_entry(store, path)).get();
  // The indexed length is enough to refuse a large file, so this comes before anything is opened.
  if (entry.length > byte_limit)
    return std::unexpected(AssetError::file_too_large(entry.path, entry.length, byte_limit));
  OpenAssetFile file = ZK_TRY(open_indexed_asset_file(store, entry.path));
  // The path is walked again after the open, so a name that changed meanwhile is noticed; the
  // handle's own stamp is compared after that.
  ZK_TRY(resolve_native_asset_path(store, entry.path));
  const platform::FileMetadata metadata =
      ZK_TRY_WITH(store.file_system->handle_metadata(file.handle), io_error_at(entry.path));
  if (metadata.directory || metadata.link || !file_stamp_equal(entry.stamp, file_stamp(metadata))) {
    return std::unexpected(AssetError::source_changed(entry.path));
  }
  // The stream keeps a pointer to the store's file system, which must therefore outlive it.
  return AssetStream(*store.file_system, entry.path, entry.length, entry.stamp, std::move(file.handle));
}

IoResult<std::size_t> read_asset_stream(AssetStream& stream, std::span<std::uint8_t> buffer) {
  ZK_TRY(stream.recheck());
  // Guards the subtraction below, which is unsigned and would wrap to a huge count.
  if (stream.position_ > stream.length_) return std::unexpected(stream.changed());
  // Cuts the request at the indexed end: with length 100, position 90 and a buffer of 64, 10 bytes
  // are wanted. At position 100, or with an empty buffer, the result is a plain 0.
  const std::uint64_t wanted = std::min<std::uint64_t>(buffer.size(), stream.length_ - stream.position_);
  if (wanted == 0) return 0;
  auto count = stream.file_system_->read(stream.file_, buffer.first(static_cast<std::size_t>(wanted)));
  std::size_t read = 0;
  if (count) {
    // A broken pipe leaves `read` at 0 and is judged below as an early end. Other errors keep
    // their kind, so read_to_end and read_exact can recognise Interrupted and retry.
    read = *count;
  } else if (count.error().kind != IoErrorKind::BrokenPipe) {
    return std::unexpected(
        asset_error_to_io_error(count.error().kind, asset_io_error(stream.path_, count.error())));
  }
  // Keeps position_ from passing length_.
  ZK_CHECK(read <= wanted, "A file read returned more bytes than were asked for.");
  stream.position_ += read;
  // The second check catches a change made during the read; the count is then withheld, and the
  // buffer's contents must not be used.
  ZK_TRY(stream.recheck());
  // Bytes were still due by the index, so an end here means the file became shorter.
  if (read == 0) return std::unexpected(stream.changed());
  return read;
}

IoResult<std::uint64_t> seek_asset_stream(AssetStream& stream, StreamSeek target) {
  ZK_TRY(stream.recheck());
  const auto out_of_bounds = [&] {
    return std::unexpected(asset_error_to_io_error(
        IoErrorKind::InvalidInput, AssetError::io(stream.path_, IoErrorKind::InvalidInput, kSeekBound)));
  };
  // Adds a signed offset without wrapping and returns nothing if the result would fall below 0 or
  // above the 64-bit range. With base 100 and offset -30, backward is 29 + 1 = 30 and the result
  // is 70.
  const auto offset_from = [](std::uint64_t base, std::int64_t offset) -> std::optional<std::uint64_t> {
    if (offset >= 0) {
      const auto forward = static_cast<std::uint64_t>(offset);
      if (forward > std::numeric_limits<std::uint64_t>::max() - base) return std::nullopt;
      return base + forward;
    }
    // The magnitude of the most negative offset still fits an unsigned 64-bit value.
    const std::uint64_t backward = static_cast<std::uint64_t>(-(offset + 1)) + 1;
    if (backward > base) return std::nullopt;
    return base - backward;
  };
  std::optional<std::uint64_t> wanted;
  switch (target.origin) {
    case StreamSeek::Origin::Start:
      wanted = target.start;
      break;
    case StreamSeek::Origin::End:
      wanted = offset_from(stream.length_, target.offset);
      break;
    case StreamSeek::Origin::Current:
      wanted = offset_from(stream.position_, target.offset);
      break;
  }
  // Standing exactly at the end is allowed: with length 100, 100 passes and 101 fails. A refused
  // target moves nothing and does not set failed_.
  if (!wanted || *wanted > stream.length_) return out_of_bounds();
  const std::uint64_t reported =
      ZK_TRY_WITH(stream.file_system_->seek(stream.file_, *wanted), stream_io_error_at(stream.path_));
  ZK_TRY(stream.recheck());
  if (reported != *wanted) return std::unexpected(stream.changed());
  stream.position_ = *wanted;
  return *wanted;
}

// ---- Whole-file reads.

std::expected<AssetFile, AssetError> read_asset_file(const AssetStore& store, std::string_view path) {
  const AssetIndexEntry& entry = ZK_TRY(lookup_asset_entry(store, path)).get();
  const OpenAssetFile file = ZK_TRY(open_indexed_asset_file(store, entry.path));
  const FileSystem& fs = *store.file_system;

  const std::uint64_t size = file.metadata.size;
  // open_checked has matched this size against the index, so the limit is tested on a confirmed
  // value before memory is reserved.
  if (size > store.limits.file_bytes) {
    return std::unexpected(AssetError::file_too_large(entry.path, size, store.limits.file_bytes));
  }
  std::vector<std::uint8_t> bytes;
  try {
    bytes.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return std::unexpected(AssetError::allocation_failed());
  }
  // Short reads continue where the last one stopped. An end before the buffer is full means the
  // file shrank.
  for (std::size_t filled = 0; filled < bytes.size();) {
    auto count = fs.read(file.handle, std::span(bytes).subspan(filled));
    if (!count) {
      if (count.error().kind == IoErrorKind::Interrupted) continue;
      if (count.error().kind == IoErrorKind::BrokenPipe)
        return std::unexpected(AssetError::source_changed(entry.path));
      return std::unexpected(asset_io_error(entry.path, count.error()));
    }
    if (*count == 0) return std::unexpected(AssetError::source_changed(entry.path));
    filled += *count;
  }
  // One more byte is requested to see whether the file grew past the expected size. Zero bytes or
  // a broken pipe is the wanted answer.
  std::uint8_t extra = 0;
  for (;;) {
    auto count = fs.read(file.handle, std::span(&extra, 1));
    if (!count && count.error().kind == IoErrorKind::Interrupted) continue;
    if (!count && count.error().kind != IoErrorKind::BrokenPipe) {
      return std::unexpected(asset_io_error(entry.path, count.error()));
    }
    if (count && *count != 0) return std::unexpected(AssetError::source_changed(entry.path));
    break;
  }
  // Checked after the last read, so a change made at any time during the reading that shows in the
  // stamp discards the bytes.
  const platform::FileMetadata metadata =
      ZK_TRY_WITH(fs.handle_metadata(file.handle), io_error_at(entry.path));
  if (!file_stamp_equal(entry.stamp, file_stamp(metadata))) {
    return std::unexpected(AssetError::source_changed(entry.path));
  }
  // Finally the path must still lead through unchanged entries, not just the handle.
  ZK_TRY(resolve_native_asset_path(store, entry.path));
  return AssetFile{.path = entry.path, .length = entry.length, .bytes = std::move(bytes)};
}

}  // namespace zk::assets
