// Reading indexed game-data files: whole-file reads for files up to the store's read limit, and
// seekable streams that never read past the indexed length and re-check before and after every
// read and seek that the file on disk is still the one that was indexed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_store.h"
#include "zk/platform/file_system.h"

namespace zk::assets {

// Largest byte limit a caller may open a stream with (256 MiB).
inline constexpr std::uint64_t kMaxAssetStreamBytes = 268435456;

// An I/O failure of a stream: its category and, when the store detected it, the asset error whose
// message is the text shown to the user.
struct IoError {
  IoErrorKind kind = IoErrorKind::Other;
  std::optional<AssetError> error;
  std::string detail;  // the text when there is no asset error

  [[nodiscard]] std::string message() const { return error ? error->message() : detail; }
  friend bool operator==(const IoError&, const IoError&) = default;
};

template <typename T>
using IoResult = std::expected<T, IoError>;

[[nodiscard]] IoError asset_error_to_io_error(IoErrorKind kind, AssetError error);

// Where a seek goes: an offset from the start, or a signed offset from the end or the position.
struct StreamSeek {
  enum class Origin : std::uint8_t { Start, End, Current };
  Origin origin = Origin::Start;
  std::uint64_t start = 0;  // Start
  std::int64_t offset = 0;  // End, Current

  [[nodiscard]] static constexpr StreamSeek from_start(std::uint64_t offset) noexcept {
    return StreamSeek{Origin::Start, offset, 0};
  }
  [[nodiscard]] static constexpr StreamSeek from_end(std::int64_t offset) noexcept {
    return StreamSeek{Origin::End, 0, offset};
  }
  [[nodiscard]] static constexpr StreamSeek from_current(std::int64_t offset) noexcept {
    return StreamSeek{Origin::Current, 0, offset};
  }
};

// The reader that decoders take. Implementations provide `read` and `seek`; the rest is built on
// those two.
class SeekableSource {
 public:
  virtual ~SeekableSource() = default;

  // At most `buffer.size()` bytes; 0 at the end.
  [[nodiscard]] virtual IoResult<std::size_t> read(std::span<std::uint8_t> buffer) = 0;
  [[nodiscard]] virtual IoResult<std::uint64_t> seek(StreamSeek target) = 0;

  // Reads into the first non-empty buffer.
  [[nodiscard]] IoResult<std::size_t> read_vectored(std::span<const std::span<std::uint8_t>> buffers);
  [[nodiscard]] bool is_read_vectored() const noexcept { return false; }
  // Appends everything up to the end; returns the count appended.
  [[nodiscard]] IoResult<std::size_t> read_to_end(std::vector<std::uint8_t>& out);
  // As read_to_end, but the bytes must be UTF-8 (InvalidData otherwise; `out` is then unchanged).
  [[nodiscard]] IoResult<std::size_t> read_to_string(std::string& out);
  // Fills the buffer completely, retrying interrupted reads; UnexpectedEof when the source ends first.
  [[nodiscard]] IoResult<void> read_exact(std::span<std::uint8_t> buffer);
  [[nodiscard]] IoResult<void> rewind();
  // The length, by seeking to the end and back.
  [[nodiscard]] IoResult<std::uint64_t> stream_len();
  [[nodiscard]] IoResult<std::uint64_t> stream_position();
  [[nodiscard]] IoResult<void> seek_relative(std::int64_t offset);
};

class AssetStream final : public SeekableSource {
 public:
  AssetStream(AssetStream&&) noexcept = default;
  AssetStream& operator=(AssetStream&&) noexcept = default;

  [[nodiscard]] IoResult<std::size_t> read(std::span<std::uint8_t> buffer) override;
  [[nodiscard]] IoResult<std::uint64_t> seek(StreamSeek target) override;

  [[nodiscard]] const std::string& path() const noexcept { return path_; }
  [[nodiscard]] std::uint64_t length() const noexcept { return length_; }
  [[nodiscard]] std::uint64_t position() const noexcept { return position_; }
  [[nodiscard]] bool failed() const noexcept { return failed_; }

 private:
  friend std::expected<AssetStream, AssetError> open_asset_stream(const AssetStore&, std::string_view,
                                                                  std::uint64_t);
  friend IoResult<std::size_t> read_asset_stream(AssetStream&, std::span<std::uint8_t>);
  friend IoResult<std::uint64_t> seek_asset_stream(AssetStream&, StreamSeek);

  AssetStream(const platform::FileSystem& file_system, std::string path, std::uint64_t length,
              FileStamp stamp, platform::FileHandle file) noexcept;
  IoResult<void> recheck();
  IoError changed();

  const platform::FileSystem* file_system_;
  std::string path_;
  std::uint64_t length_;
  FileStamp stamp_;
  platform::FileHandle file_;
  std::uint64_t position_ = 0;
  bool failed_ = false;
};

// Opens a stream on an indexed file of at most `byte_limit` bytes (1 ..= 256 MiB).
[[nodiscard]] std::expected<AssetStream, AssetError> open_asset_stream(const AssetStore& store,
                                                                       std::string_view path,
                                                                       std::uint64_t byte_limit);
[[nodiscard]] IoResult<std::size_t> read_asset_stream(AssetStream& stream, std::span<std::uint8_t> buffer);
[[nodiscard]] IoResult<std::uint64_t> seek_asset_stream(AssetStream& stream, StreamSeek target);

struct AssetFile {
  std::string path;  // the entry's path
  std::uint64_t length = 0;
  std::vector<std::uint8_t> bytes;
};

// The whole file, of at most the store's "file bytes" limit; no partial data on failure.
[[nodiscard]] std::expected<AssetFile, AssetError> read_asset_file(const AssetStore& store,
                                                                   std::string_view path);

}  // namespace zk::assets
