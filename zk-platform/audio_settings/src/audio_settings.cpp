// Decoding, loading and the replacement protocol of the audio settings record.
#include "zk/audio_settings/audio_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "zk/settings_file/temporary_sibling.h"

namespace zk::audio_settings {
namespace {

using Record = AudioSettingsRecordError;
using Store = AudioSettingsStoreError;

// The read limit: one byte more than a record, so that a longer file is told apart.
constexpr std::size_t kReadLimit = kAudioSettingsRecordBytes + 1;
// Volumes run from 0 to 100 inclusive. decode_audio_settings refuses 101 and above, and the text
// for VolumeOutOfRange spells out the same bound, so the two change together.
constexpr std::uint8_t kMaxVolume = 100;
// The version byte directly follows the four signature bytes, and the channel pairs start one byte
// after it, at offset 5.
constexpr std::size_t kVersionOffset = 4;

// Takes the error number as an argument, so errno is read at the failing call, before the string
// work in here could change it.
[[nodiscard]] Store io_error(AudioSettingsOperation operation, int error) {
  Store store;
  store.kind = Store::Kind::InputOutput;
  store.operation = operation;
  store.system_error = std::strerror(error);
  return store;
}

// Declared ahead because replacement_error uses it before its definition.
[[nodiscard]] Store simple(Store::Kind kind);

// The failure of a step of the record writer as this record's own error.
[[nodiscard]] Store replacement_error(const settings_file::ReplaceFailure& failure) {
  switch (failure.step) {
    case settings_file::ReplaceStep::CreateTemporary:
      return io_error(AudioSettingsOperation::CreateTemporary, failure.error_number);
    case settings_file::ReplaceStep::NoFreeSlot:
      return simple(Store::Kind::TemporaryNamesExhausted);
    case settings_file::ReplaceStep::Write:
      return io_error(AudioSettingsOperation::WriteTemporary, failure.error_number);
    case settings_file::ReplaceStep::Sync:
      return io_error(AudioSettingsOperation::SyncTemporary, failure.error_number);
    case settings_file::ReplaceStep::Replace:
      return io_error(AudioSettingsOperation::Replace, failure.error_number);
  }
  return simple(Store::Kind::TemporaryNamesExhausted);
}

// For kinds that need no detail: the record, operation and system text keep their defaults, and
// message() does not read them for these kinds.
[[nodiscard]] Store simple(Store::Kind kind) {
  Store store;
  store.kind = kind;
  return store;
}

// Wraps a decoding failure so that its offending byte or length survives into the text
// Store::message() builds.
[[nodiscard]] Store record_error(Record record) {
  Store store;
  store.kind = Store::Kind::Record;
  store.record = record;
  return store;
}

// Owns one file descriptor and closes it on every return path. It may hold the negative result of
// a failed open, so callers test get() before using it.
class Descriptor {
 public:
  explicit Descriptor(int fd) noexcept : fd_(fd) {}
  // Two copies would both close the same number, and by then the second close could hit an
  // unrelated file that had been given it.
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] int get() const noexcept { return fd_; }
  [[nodiscard]] int release() noexcept { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Reads up to the limit; an error number on failure.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, int> read_limited(int fd) {
  std::vector<std::uint8_t> bytes(kReadLimit);
  std::size_t filled = 0;
  // A single read may deliver fewer bytes than asked for, so the loop goes on until the limit or
  // the end of the file. A file of 500 bytes stops at 12, so the length error then reports 12
  // received, not 500.
  while (filled < kReadLimit) {
    const ssize_t got = ::read(fd, bytes.data() + filled, kReadLimit - filled);
    if (got < 0) {
      // A signal interrupted the call before any data arrived; nothing is lost by asking again.
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}

// Opens for reading without following a final link and without blocking on a device or pipe.
[[nodiscard]] int open_for_reading(const std::string& path) noexcept {
  return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

// The path's own metadata: none when it does not exist. Anything but a regular file (a folder, a
// link, a device or pipe) is refused: reading a pipe could wait forever.
[[nodiscard]] std::expected<bool, Store> inspect_path(const std::string& path) {
  struct stat info {};
  // lstat describes a final link itself instead of its target, so a link fails the regular file
  // test below even when it points to a good record.
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return false;
    return std::unexpected(io_error(AudioSettingsOperation::Inspect, errno));
  }
  if (!S_ISREG(info.st_mode)) return std::unexpected(simple(Store::Kind::NotRegularFile));
  return true;
}

// Whether an existing record may be replaced: anything that is not a record of a later version.
[[nodiscard]] std::expected<void, Store> inspect_audio_settings_file(const std::string& path) {
  Descriptor fd(open_for_reading(path));
  // Also the ordinary case of a first save, when there is no file yet.
  if (fd.get() < 0) return {};
  const auto bytes = read_limited(fd.get());
  // Five bytes are enough to judge the version. The full length is not required, because a later
  // version may use a record of another size.
  if (!bytes || bytes->size() <= kVersionOffset) return {};
  if (!std::equal(kAudioSettingsSignature.begin(), kAudioSettingsSignature.end(), bytes->begin())) return {};
  const std::uint8_t version = (*bytes)[kVersionOffset];
  // 2 is the first version after kAudioSettingsVersion. When that constant is raised this bound
  // must rise with it, or saving would refuse the records this code writes. Version 0 passes here,
  // though decoding refuses it.
  if (version >= 2)
    return std::unexpected(record_error(Record{Record::Kind::UnsupportedVersion, 0, 0, version}));
  return {};
}

[[nodiscard]] std::string parent_folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

std::string Record::message() const {
  switch (kind) {
    case Kind::WrongLength:
      return fmt::format("audio settings require {} bytes, received {}", expected, received);
    case Kind::BadSignature:
      return "invalid audio settings record signature";
    case Kind::UnsupportedVersion:
      return fmt::format("unsupported audio settings version {}", byte);
    case Kind::VolumeOutOfRange:
      return fmt::format("audio volume {} is outside 0..=100", byte);
    case Kind::BadMuteFlag:
      return fmt::format("invalid audio mute flags {}", byte);
  }
  // Reached only by a value outside the enumerators; the switch has no default.
  return {};
}

std::string_view operation_name(AudioSettingsOperation operation) noexcept {
  switch (operation) {
    case AudioSettingsOperation::Inspect:
      return "Inspect";
    case AudioSettingsOperation::Read:
      return "Read";
    case AudioSettingsOperation::CreateTemporary:
      return "CreateTemporary";
    case AudioSettingsOperation::WriteTemporary:
      return "WriteTemporary";
    case AudioSettingsOperation::SyncTemporary:
      return "SyncTemporary";
    case AudioSettingsOperation::Replace:
      return "Replace";
  }
  return {};
}

std::string Store::message() const {
  switch (kind) {
    case Kind::Record:
      return "invalid saved audio settings: " + record.message();
    case Kind::InvalidPath:
      return "audio settings require an absolute file path without parent traversal";
    case Kind::NotRegularFile:
      return "audio settings path is not a regular file";
    case Kind::TemporaryNamesExhausted:
      return "audio settings temporary name attempts exhausted";
    case Kind::InputOutput:
      return fmt::format("audio settings {} failed: {}", operation_name(operation), system_error);
  }
  return {};
}

// Checks the text alone and never touches the disk; the accepted path comes back unchanged, not
// normalised.
std::expected<std::string, Store> check_audio_settings_path(std::string_view path) {
  if (path.empty() || path.front() != '/' || path.back() == '/') {
    return std::unexpected(simple(Store::Kind::InvalidPath));
  }
  std::size_t start = 1;
  std::string_view last;
  // Walks the components between slashes. For "/data/x" (7 characters) start goes 1, 6, 8: "data",
  // then "x", where find gives npos and min turns it into 7, and 8 ends the loop.
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view component = path.substr(start, end - start);
    if (component == "..") return std::unexpected(simple(Store::Kind::InvalidPath));
    // Doubled slashes give empty components, which are skipped, so "/a//b" is accepted.
    if (!component.empty()) last = component;
    start = end + 1;
  }
  // A "." in the middle is harmless, but as the last component it names a folder: "/a/./b" passes,
  // "/a/." does not.
  if (last.empty() || last == ".") return std::unexpected(simple(Store::Kind::InvalidPath));
  return std::string(path);
}

std::expected<AudioSettings, Record> decode_audio_settings(std::span<const std::uint8_t> bytes) {
  // Must come first: the fixed offsets read below are in range only for a record of exactly 11
  // bytes.
  if (bytes.size() != kAudioSettingsRecordBytes) {
    return std::unexpected(Record{Record::Kind::WrongLength, kAudioSettingsRecordBytes, bytes.size(), 0});
  }
  if (!std::equal(kAudioSettingsSignature.begin(), kAudioSettingsSignature.end(), bytes.begin())) {
    return std::unexpected(Record{Record::Kind::BadSignature, 0, 0, 0});
  }
  if (bytes[kVersionOffset] != kAudioSettingsVersion) {
    return std::unexpected(Record{Record::Kind::UnsupportedVersion, 0, 0, bytes[kVersionOffset]});
  }
  AudioSettings settings;
  for (std::size_t channel = 0; channel < audio_store::kAudioChannelCount; ++channel) {
    // Each channel takes two bytes, volume then flag: channel 0 at 5 and 6, channel 1 at 7 and 8,
    // channel 2 at 9 and 10, the end of the record.
    const std::uint8_t volume = bytes[5 + 2 * channel];
    const std::uint8_t muted = bytes[6 + 2 * channel];
    // Each channel's flag is tested before its volume.
    if (muted > 1) return std::unexpected(Record{Record::Kind::BadMuteFlag, 0, 0, muted});
    if (volume > kMaxVolume) return std::unexpected(Record{Record::Kind::VolumeOutOfRange, 0, 0, volume});
    settings.levels[channel] = ChannelLevel{muted, volume};
  }
  return settings;
}

// Writes the levels as they stand, without a range check. The caller must keep volumes within 100
// and flags at 0 or 1, or decode_audio_settings will refuse the saved record.
std::array<std::uint8_t, kAudioSettingsRecordBytes> encode_audio_settings(const AudioSettings& settings) {
  std::array<std::uint8_t, kAudioSettingsRecordBytes> bytes{};
  std::copy(kAudioSettingsSignature.begin(), kAudioSettingsSignature.end(), bytes.begin());
  bytes[kVersionOffset] = kAudioSettingsVersion;
  for (std::size_t channel = 0; channel < audio_store::kAudioChannelCount; ++channel) {
    bytes[5 + 2 * channel] = settings.levels[channel].volume;
    bytes[6 + 2 * channel] = settings.levels[channel].muted;
  }
  return bytes;
}

std::expected<AudioSettings, Store> load_audio_settings(std::string_view path_text,
                                                        const AudioSettings& defaults) {
  // The system calls need a terminated string, which a string_view does not promise.
  const std::string path(path_text);
  const auto exists = inspect_path(path);
  if (!exists) return std::unexpected(exists.error());
  // Only a missing file yields the defaults. A damaged or unsupported record is an error, so the
  // caller can tell the two apart.
  if (!*exists) return defaults;
  Descriptor fd(open_for_reading(path));
  if (fd.get() < 0) return std::unexpected(io_error(AudioSettingsOperation::Read, errno));
  struct stat info {};
  // The path may have come to name something else since inspect_path looked at it; fstat tests the
  // very file that was opened.
  if (::fstat(fd.get(), &info) != 0) return std::unexpected(io_error(AudioSettingsOperation::Inspect, errno));
  if (!S_ISREG(info.st_mode)) return std::unexpected(simple(Store::Kind::NotRegularFile));
  const auto bytes = read_limited(fd.get());
  if (!bytes) return std::unexpected(io_error(AudioSettingsOperation::Read, bytes.error()));
  auto decoded = decode_audio_settings(*bytes);
  if (!decoded) return std::unexpected(record_error(decoded.error()));
  return *decoded;
}

std::expected<void, Store> save_audio_settings(std::string_view path_text, const AudioSettings& settings) {
  const std::string path(path_text);
  if (const auto exists = inspect_path(path); !exists) return std::unexpected(exists.error());
  // Tested before a temporary file is created, so a refused save leaves the folder untouched. A
  // damaged record does not block saving, though loading it fails.
  if (auto refused = inspect_audio_settings_file(path); !refused) return refused;
  const std::string folder = parent_folder(path);
  if (folder.empty()) return std::unexpected(simple(Store::Kind::InvalidPath));

  auto temporary = settings_file::TemporarySibling::create(path);
  if (!temporary) return std::unexpected(replacement_error(temporary.error()));
  const auto bytes = encode_audio_settings(settings);
  // The bytes must be on the disk before commit puts them at the path; in the other order, a crash
  // could leave an incomplete record there.
  if (auto written = temporary->write_and_sync(bytes); !written)
    return std::unexpected(replacement_error(written.error()));
  // Another writer may have put a later record in place meanwhile.
  if (auto refused = inspect_audio_settings_file(path); !refused) return refused;
  // Until this step the previous record stays in place, so a failure in any step above leaves it
  // as it was.
  if (auto committed = temporary->commit(path); !committed)
    return std::unexpected(replacement_error(committed.error()));
  return {};
}

}  // namespace zk::audio_settings
