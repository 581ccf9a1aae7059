// The update archive reader. The end record is found by a bounded backwards scan, the central
// directory is walked entry by entry with every field read through a bounds check, and each file's
// declared size joins a running total that is checked before the entry is copied or inflated. No
// CRC-32 is checked: the SHA-256 digest of the whole archive was checked before it got here.
#include "zk/update_archive/update_archive.h"

#include <zlib.h>

#include <array>
#include <limits>
#include <utility>

#include "zk/base/ascii.h"
#include "zk/base/checked.h"
#include "zk/base/try.h"
#include "zk/base/unicode_case.h"
#include "zk/base/utf8.h"

namespace zk::update_archive {
namespace {

constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::uint32_t kDirectorySignature = 0x02014B50;
constexpr std::uint32_t kLocalSignature = 0x04034B50;
constexpr std::uint64_t kDirectoryEntryBytes = 46;
constexpr std::uint64_t kLocalHeaderBytes = 30;
constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflate = 8;
constexpr std::uint16_t kFlagEncrypted = 1;
constexpr std::uint8_t kMadeOnUnix = 3;

std::unexpected<ArchiveFault> fail(ArchiveFault fault) {
  return std::unexpected(fault);
}

// The device names Windows gives every folder, whatever the extension after them ("aux.txt" is the
// device too) and in any case; the superscript digits count as digits there.
constexpr std::array<std::string_view, 6> kReservedStems = {"con", "prn", "aux", "nul", "conin$", "conout$"};
constexpr std::array<std::string_view, 12> kNumberedDigits = {
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};

bool is_reserved_device_name(std::string_view part) {
  // Windows reads the name before the first dot, less its trailing spaces, as the device.
  std::string_view stem = part.substr(0, part.find('.'));
  while (stem.ends_with(' ')) stem.remove_suffix(1);
  for (const std::string_view reserved : kReservedStems) {
    if (base::ascii_equal_ignoring_case(stem, reserved)) return true;
  }
  if (stem.size() < 4) return false;
  const std::string_view head = stem.substr(0, 3);
  if (!base::ascii_equal_ignoring_case(head, "com") && !base::ascii_equal_ignoring_case(head, "lpt"))
    return false;
  for (const std::string_view digit : kNumberedDigits) {
    if (stem.substr(3) == digit) return true;
  }
  return false;
}

// A name that every system the program runs on stores as written and as no other name: no control
// character, none of the characters Windows refuses in a name, no trailing dot or space (which
// Windows drops, so that "zk-client." would be "zk-client"), and no device name.
bool is_portable_name(std::string_view part) {
  for (const char c : part) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
    if (std::string_view("<>\"|?*").find(c) != std::string_view::npos) return false;
  }
  if (part.ends_with('.') || part.ends_with(' ')) return false;
  return !is_reserved_device_name(part);
}

std::expected<std::string_view, ArchiveFault> read_text(base::Bytes bytes, std::uint64_t position,
                                                        std::uint64_t length) {
  if (position > bytes.size() || length > bytes.size() - position) return fail(ArchiveFault::Truncated);
  return std::string_view(reinterpret_cast<const char*>(bytes.data() + position), length);
}

std::expected<std::uint64_t, ArchiveFault> find_end_record(base::Bytes bytes) {
  const std::uint64_t size = bytes.size();
  const std::uint64_t first = size >= kEndRecordBytes ? size - kEndRecordBytes : 0;
  const std::uint64_t last = size >= kEndRecordSearchBytes ? size - kEndRecordSearchBytes : 0;
  for (std::uint64_t position = first + 1; position-- > last;) {
    if (size - position >= 4 && base::read_u32_le(bytes, position) == kEndSignature) return position;
  }
  return fail(ArchiveFault::NoDirectory);
}

struct DirectoryEntry {
  std::uint16_t made_by = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t compressed = 0;
  std::uint32_t uncompressed = 0;
  std::uint16_t name_length = 0;
  std::uint16_t extra_length = 0;
  std::uint16_t comment_length = 0;
  std::uint32_t attributes = 0;
  std::uint32_t local_offset = 0;
};

std::expected<DirectoryEntry, ArchiveFault> read_directory_entry(base::Bytes bytes, std::uint64_t at) {
  if (ZK_TRY(read_archive_u32(bytes, at)) != kDirectorySignature) return fail(ArchiveFault::BadDirectory);
  DirectoryEntry entry;
  entry.made_by = ZK_TRY(read_archive_u16(bytes, at + 4));
  entry.flags = ZK_TRY(read_archive_u16(bytes, at + 8));
  entry.method = ZK_TRY(read_archive_u16(bytes, at + 10));
  entry.compressed = ZK_TRY(read_archive_u32(bytes, at + 20));
  entry.uncompressed = ZK_TRY(read_archive_u32(bytes, at + 24));
  entry.name_length = ZK_TRY(read_archive_u16(bytes, at + 28));
  entry.extra_length = ZK_TRY(read_archive_u16(bytes, at + 30));
  entry.comment_length = ZK_TRY(read_archive_u16(bytes, at + 32));
  entry.attributes = ZK_TRY(read_archive_u32(bytes, at + 38));
  entry.local_offset = ZK_TRY(read_archive_u32(bytes, at + 42));
  return entry;
}

// The entry's data: where the local header says it starts, as long as the directory says.
std::expected<base::Bytes, ArchiveFault> entry_data(base::Bytes bytes, const DirectoryEntry& entry) {
  const std::uint64_t local = entry.local_offset;
  if (ZK_TRY(read_archive_u32(bytes, local)) != kLocalSignature) return fail(ArchiveFault::BadEntry);
  const std::uint16_t name_length = ZK_TRY(read_archive_u16(bytes, local + 26));
  const std::uint16_t extra_length = ZK_TRY(read_archive_u16(bytes, local + 28));
  const std::uint64_t start = local + kLocalHeaderBytes + name_length + extra_length;
  const auto end = base::checked_add<std::uint64_t>(start, entry.compressed);
  if (!end) return fail(ArchiveFault::BadSize);
  if (*end > bytes.size()) return fail(ArchiveFault::Truncated);
  return bytes.subspan(start, entry.compressed);
}

std::uint32_t entry_mode(const DirectoryEntry& entry) {
  if ((entry.made_by >> 8) == kMadeOnUnix && entry.attributes > 0xFFFF)
    return (entry.attributes >> 16) & 0777;
  return kDefaultEntryMode;
}

std::expected<std::vector<ArchiveEntry>, ArchiveFault> read_entries(base::Bytes bytes) {
  const std::uint64_t end_record = ZK_TRY(find_end_record(bytes));
  const std::uint16_t count = ZK_TRY(read_archive_u16(bytes, end_record + 10));
  const std::uint32_t directory = ZK_TRY(read_archive_u32(bytes, end_record + 16));
  if (count > kMaxArchiveEntries) return fail(ArchiveFault::TooManyFiles);

  std::vector<ArchiveEntry> files;
  files.reserve(count);
  ArchiveNames names;
  std::uint64_t total = 0;
  std::uint64_t at = directory;
  for (std::uint16_t i = 0; i < count; ++i) {
    const DirectoryEntry entry = ZK_TRY(read_directory_entry(bytes, at));
    const std::string_view name = ZK_TRY(read_text(bytes, at + kDirectoryEntryBytes, entry.name_length));
    if (!base::is_utf8(name)) return fail(ArchiveFault::NonUtf8Name);
    if ((entry.flags & kFlagEncrypted) != 0) return fail(ArchiveFault::Encrypted);
    at += kDirectoryEntryBytes + entry.name_length + entry.extra_length + entry.comment_length;
    if (name.ends_with('/')) {
      ZK_TRY(check_archive_path(name.substr(0, name.size() - 1)));
      ZK_TRY(names.take(name.substr(0, name.size() - 1), true));
      continue;
    }
    ZK_TRY(check_archive_path(name));
    ZK_TRY(names.take(name, false));
    const base::Bytes data = ZK_TRY(entry_data(bytes, entry));
    total += entry.uncompressed;
    if (total > kMaxArchiveFileBytes) return fail(ArchiveFault::TooLarge);

    ArchiveEntry file{.name = std::string(name), .data = {}, .mode = entry_mode(entry)};
    if (entry.method == kMethodStored) {
      if (data.size() != entry.uncompressed) return fail(ArchiveFault::WrongSize);
      file.data.assign(data.begin(), data.end());
    } else if (entry.method == kMethodDeflate) {
      file.data = ZK_TRY(inflate_entry(data, entry.uncompressed));
      if (file.data.size() != entry.uncompressed) return fail(ArchiveFault::WrongSize);
    } else {
      return fail(ArchiveFault::UnsupportedCompression);
    }
    files.push_back(std::move(file));
  }
  return files;
}

}  // namespace

std::string_view archive_fault_reason(ArchiveFault fault) noexcept {
  switch (fault) {
    case ArchiveFault::NoDirectory:
      return "no zip directory";
    case ArchiveFault::Truncated:
      return "a truncated zip";
    case ArchiveFault::TooManyFiles:
      return "too many files";
    case ArchiveFault::BadDirectory:
      return "a bad zip directory";
    case ArchiveFault::NonUtf8Name:
      return "a non-UTF-8 name";
    case ArchiveFault::Encrypted:
      return "an encrypted file";
    case ArchiveFault::UnsafePath:
      return "an unsafe path";
    case ArchiveFault::BadEntry:
      return "a bad zip entry";
    case ArchiveFault::BadSize:
      return "a bad size";
    case ArchiveFault::TooLarge:
      return "too large";
    case ArchiveFault::UnsupportedCompression:
      return "an unsupported compression";
    case ArchiveFault::WrongSize:
      return "a file of the wrong size";
    case ArchiveFault::BadCompression:
      return "bad compression";
    case ArchiveFault::RepeatedName:
      return "a repeated name";
  }
  return "a bad zip directory";
}

std::string ArchiveError::message() const {
  std::string out = "The downloaded archive is malformed: ";
  out += archive_fault_reason(fault);
  out += '.';
  return out;
}

std::expected<std::vector<ArchiveEntry>, ArchiveError> read_update_archive(base::Bytes archive) {
  auto entries = read_entries(archive);
  if (!entries) return std::unexpected(ArchiveError{entries.error()});
  return std::move(*entries);
}

std::expected<void, ArchiveFault> check_archive_path(std::string_view name) {
  if (name.empty() || name.front() == '/') return fail(ArchiveFault::UnsafePath);
  if (name.find_first_of("\\:") != std::string_view::npos) return fail(ArchiveFault::UnsafePath);
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = name.find('/', start);
    const std::string_view part =
        name.substr(start, slash == std::string_view::npos ? name.npos : slash - start);
    if (part.empty() || part == "." || part == "..") return fail(ArchiveFault::UnsafePath);
    if (!is_portable_name(part)) return fail(ArchiveFault::UnsafePath);
    if (slash == std::string_view::npos) return {};
    start = slash + 1;
  }
}

std::string archive_name_key(std::string_view name) {
  return base::unicode_lower_case(name);
}

std::expected<void, ArchiveFault> ArchiveNames::take(std::string_view name, bool folder) {
  const std::string key = archive_name_key(name);
  if (files_.contains(key) || (!folder && folders_.contains(key))) return fail(ArchiveFault::RepeatedName);
  for (std::size_t slash = key.find('/'); slash != std::string::npos; slash = key.find('/', slash + 1)) {
    const std::string above = key.substr(0, slash);
    if (files_.contains(above)) return fail(ArchiveFault::RepeatedName);
    folders_.insert(above);
  }
  // A folder named twice makes no difference; a file named twice would overwrite itself.
  (folder ? folders_ : files_).insert(key);
  return {};
}

std::expected<void, ArchiveFault> check_archive_names(std::span<const ArchiveEntry> entries) {
  ArchiveNames names;
  for (const ArchiveEntry& entry : entries) {
    ZK_TRY(check_archive_path(entry.name));
    ZK_TRY(names.take(entry.name, false));
  }
  return {};
}

std::expected<std::uint16_t, ArchiveFault> read_archive_u16(base::Bytes bytes, std::uint64_t position) {
  if (position > bytes.size() || bytes.size() - position < 2) return fail(ArchiveFault::Truncated);
  return base::read_u16_le(bytes, position);
}

std::expected<std::uint32_t, ArchiveFault> read_archive_u32(base::Bytes bytes, std::uint64_t position) {
  if (position > bytes.size() || bytes.size() - position < 4) return fail(ArchiveFault::Truncated);
  return base::read_u32_le(bytes, position);
}

std::expected<std::vector<std::uint8_t>, ArchiveFault> inflate_entry(base::Bytes compressed,
                                                                     std::uint32_t declared_size) {
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return fail(ArchiveFault::BadCompression);
  struct End {
    z_stream* stream;
    ~End() { inflateEnd(stream); }
  } end{&stream};

  std::vector<std::uint8_t> out(declared_size);
  // One byte past the limit is room enough to tell an entry that inflates to more than it declared.
  std::array<std::uint8_t, 1> spill{};
  stream.next_in = const_cast<Bytef*>(compressed.data());
  std::size_t input_left = compressed.size();
  std::size_t produced = 0;
  while (true) {
    const bool full = produced == out.size();
    stream.next_out = full ? spill.data() : out.data() + produced;
    // zlib counts in 32-bit units; the input is fed in parts no larger than that.
    const auto input_part =
        static_cast<uInt>(std::min<std::size_t>(input_left, std::numeric_limits<uInt>::max()));
    stream.avail_in = input_part;
    stream.avail_out = full ? 1U : static_cast<uInt>(out.size() - produced);
    const uInt before_out = stream.avail_out;
    const int status = inflate(&stream, Z_NO_FLUSH);
    input_left -= input_part - stream.avail_in;
    const uInt wrote = before_out - stream.avail_out;
    if (full && wrote > 0) return fail(ArchiveFault::TooLarge);
    if (!full) produced += wrote;
    if (status == Z_STREAM_END) break;
    // No progress was possible: the input ended before the stream did. The shorter output is the
    // caller's to refuse by its size.
    if (status == Z_BUF_ERROR) break;
    if (status != Z_OK) return fail(ArchiveFault::BadCompression);
  }
  out.resize(produced);
  return out;
}

std::string update_archive_asset_name(std::string_view version) {
  // Set by the build for the system it targets.
  constexpr std::string_view kPlatform = ZK_RELEASE_PLATFORM;
  std::string name = "pelmora-";
  name += version;
  name += '-';
  name += kPlatform;
  name += ".zip";
  return name;
}

}  // namespace zk::update_archive
