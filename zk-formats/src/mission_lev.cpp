// Mission landscapes (gzip members inflated with zlib, bounded before any memory is taken) and
// mission descriptors (a line-oriented text of 16 keys).
#include "zk/formats/mission_lev.h"

#include <algorithm>

#include <fmt/format.h>
#include <zlib.h>

#include "zk/base/ascii.h"
#include "zk/base/byte_text.h"
#include "zk/base/crash.h"
#include "zk/base/debug_text.h"

namespace zk::formats {
namespace {

using LevKind = MissionLevError::Kind;

std::unexpected<MissionLevError> lev_fail(LevKind kind) {
  MissionLevError error;
  error.kind = kind;
  return std::unexpected(error);
}

std::unexpected<MissionLevError> crc_mismatch(std::uint32_t declared, std::uint32_t computed) {
  MissionLevError error;
  error.kind = LevKind::CrcMismatch;
  error.declared = declared;
  error.computed = computed;
  return std::unexpected(error);
}

// Continues a running checksum, so feeding two pieces in turn gives the CRC of both joined
// together.
std::uint32_t crc32_update(std::uint32_t crc, base::Bytes bytes) {
  // zlib takes lengths as uInt; every buffer here is at most 256 KiB.
  return static_cast<std::uint32_t>(::crc32(crc, bytes.data(), static_cast<uInt>(bytes.size())));
}

// Calling zlib's crc32 with a null buffer returns its start value.
std::uint32_t plain_crc(base::Bytes bytes) {
  return crc32_update(static_cast<std::uint32_t>(::crc32(0, nullptr, 0)), bytes);
}

// Deflate means that zlib could not start or rejected the data; Incomplete that the stream ended
// early or left input unread; Overflow that the output filled up before the stream ended.
enum class InflateOutcome : std::uint8_t { Done, Deflate, Incomplete, Overflow };

// Inflates the raw deflate data into `out`, which is one byte larger than the declared size, so that
// an oversized stream shows itself by filling the buffer.
InflateOutcome inflate_raw(base::Bytes input, std::vector<std::uint8_t>& out, std::size_t& produced) {
  z_stream stream{};
  // Negative window bits select raw deflate with no wrapper, so zlib checks neither checksum nor
  // size. The caller does both from the gzip trailer.
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return InflateOutcome::Deflate;
  // zlib declares the input pointer without const but does not write through it.
  stream.next_in = const_cast<Bytef*>(input.data());
  stream.avail_in = static_cast<uInt>(input.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  // Input and output are both complete in memory, so a single call with Z_FINISH either reaches
  // the end of the stream or shows that it cannot.
  const int result = inflate(&stream, Z_FINISH);
  produced = out.size() - stream.avail_out;
  const std::size_t consumed = input.size() - stream.avail_in;
  inflateEnd(&stream);
  // A stream that ends before its input does counts as Incomplete, which refuses extra bytes
  // between the deflate data and the trailer.
  if (result == Z_STREAM_END)
    return consumed == input.size() ? InflateOutcome::Done : InflateOutcome::Incomplete;
  if (result == Z_BUF_ERROR || result == Z_OK) {
    return stream.avail_out == 0 ? InflateOutcome::Overflow : InflateOutcome::Incomplete;
  }
  return InflateOutcome::Deflate;
}

// With no digests or no hash function nothing is known, and the compatibility checksum can then
// never be accepted.
bool is_known_file(base::Bytes bytes, const MissionLevKnownFiles& known) {
  if (known.digests.empty() || known.sha256 == nullptr) return false;
  const Sha256Digest digest = known.sha256(bytes);
  return std::find(known.digests.begin(), known.digests.end(), digest) != known.digests.end();
}

}  // namespace

std::string MissionLevError::debug_string() const {
  switch (kind) {
    case LevKind::Size:
      return "Size";
    case LevKind::Header:
      return "Header";
    case LevKind::UnsupportedHeader:
      return "UnsupportedHeader";
    case LevKind::Deflate:
      return "Deflate";
    case LevKind::IncompleteOrTrailingDeflate:
      return "IncompleteOrTrailingDeflate";
    case LevKind::UncompressedSize:
      return "UncompressedSize";
    case LevKind::CrcMismatch:
      return fmt::format("CrcMismatch {{ declared: {}, computed: {} }}", declared, computed);
    case LevKind::Payload:
      return fmt::format("Payload({})", payload.debug_string());
  }
  return "Unknown";
}

std::string MissionLevError::message() const {
  return fmt::format("invalid or unsupported mission LEV: {}", debug_string());
}

// Checksums the payload with a stretch left out. The head length keeps only bits 12 to 15 of the
// size, while the tail starts at the last 4 KiB boundary. For 0x12345 bytes that is the first
// 0x2000 and then 0x12000 to the end. Below 0x10000 bytes both values are equal, nothing is
// skipped and the result is the ordinary CRC.
std::uint32_t mission_lev_compatibility_crc(base::Bytes payload) noexcept {
  const std::size_t length = payload.size();
  const std::size_t head = length & 0xF000u;
  const std::size_t tail_start = length & ~static_cast<std::size_t>(0xFFF);
  std::uint32_t crc = plain_crc(payload.first(std::min(head, length)));
  crc = crc32_update(crc, payload.subspan(std::min(tail_start, length)));
  return crc;
}

// Unpacks one gzip member by hand: a ten-byte header, raw deflate data, then the CRC and the size
// in the last eight bytes. Both sizes are bounded before the buffer is allocated, and the payload
// is returned only after size, checksum and level parse have all passed.
std::expected<MissionLev, MissionLevError> decode_mission_lev(base::Bytes bytes, bool allow_compatibility,
                                                              const MissionLevKnownFiles& known) {
  if (bytes.size() > kMaxMissionLevBytes) return lev_fail(LevKind::Size);
  // The length test must come first, since it covers the header bytes indexed here and the trailer
  // reads below. 1F 8B marks gzip and method 8 is deflate.
  if (bytes.size() < kMinMissionLevBytes || bytes[0] != 0x1F || bytes[1] != 0x8B || bytes[2] != 8) {
    return lev_fail(LevKind::Header);
  }
  // Any flag could add optional header fields such as a file name. Requiring zero is what lets the
  // data start at the fixed offset 10.
  if (bytes[3] != 0) return lev_fail(LevKind::UnsupportedHeader);
  const std::uint32_t declared_size = base::read_u32_le(bytes, bytes.size() - 4);
  if (declared_size > kMaxMissionLevBytes) return lev_fail(LevKind::Size);
  const std::uint32_t declared_crc = base::read_u32_le(bytes, bytes.size() - 8);

  // A declared size of 1000 gets 1001 bytes, so a longer stream fills the buffer instead of
  // looking like an exact fit.
  std::vector<std::uint8_t> payload(static_cast<std::size_t>(declared_size) + 1, 0);
  std::size_t produced = 0;
  switch (inflate_raw(bytes.subspan(10, bytes.size() - kMinMissionLevBytes), payload, produced)) {
    case InflateOutcome::Deflate:
      return lev_fail(LevKind::Deflate);
    case InflateOutcome::Incomplete:
      return lev_fail(LevKind::IncompleteOrTrailingDeflate);
    case InflateOutcome::Overflow:
      return lev_fail(LevKind::UncompressedSize);
    case InflateOutcome::Done:
      break;
  }
  // Done only says that the stream ended cleanly. It may still have given too few bytes, or have
  // ended exactly on the spare one.
  if (produced != declared_size) return lev_fail(LevKind::UncompressedSize);
  // Drops the spare byte, which would otherwise enter the checksum and the level parse.
  payload.resize(produced);

  const std::uint32_t computed_crc = plain_crc(payload);
  bool compatibility = false;
  if (computed_crc != declared_crc) {
    // A wrong CRC is forgiven only if the caller allows it, the compatibility checksum matches and
    // the file's digest is listed. The hash comes last, so it is computed only once the other two
    // hold.
    if (!allow_compatibility || mission_lev_compatibility_crc(payload) != declared_crc ||
        !is_known_file(bytes, known)) {
      return crc_mismatch(declared_crc, computed_crc);
    }
    compatibility = true;
  }
  // Parsed here to prove that the payload is one valid level; the result holds the bytes and not
  // the record, which validate_mission_payload builds again when needed.
  const auto record = read_level_payload(payload);
  if (!record) {
    MissionLevError error;
    error.kind = LevKind::Payload;
    error.payload = record.error();
    return std::unexpected(error);
  }
  // Only full drawn landscapes were ever stored with the compatibility checksum.
  if (compatibility && !std::holds_alternative<EmbeddedMask>(record->graphic)) {
    return crc_mismatch(declared_crc, computed_crc);
  }
  return MissionLev{std::move(payload), declared_crc, computed_crc, compatibility};
}

// Expects a payload accepted by decode_mission_lev and unchanged since then. That function ran the
// same parse, so a failure here is a broken precondition and not bad input.
LegacyTerrainRecord validate_mission_payload(const MissionLev& lev) noexcept {
  const auto record = read_level_payload(lev.payload);
  ZK_CHECK(record.has_value(), "accepted mission LEV holds one level payload");
  return *record;
}

namespace {

using DescKind = MissionDescriptorError::Kind;

std::unexpected<MissionDescriptorError> desc_fail(DescKind kind, std::string_view key = {}) {
  return std::unexpected(MissionDescriptorError{kind, key});
}

std::string_view trim_end(std::string_view text) {
  while (!text.empty() && base::is_ascii_space(text.back())) text.remove_suffix(1);
  return text;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The value as the earlier game reads it: at most two leading blanks skipped, then the digits among
// the next three characters.
std::uint32_t legacy_value(std::string_view value) {
  // The window is fixed, so extra blanks use up digits: four blanks and then 25 skips two, looks
  // at two blanks and the 2, and gives 2.
  std::size_t position = 0;
  for (int skipped = 0; skipped < 2 && position < value.size(); ++skipped) {
    const char c = value[position];
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
    ++position;
  }
  std::uint32_t result = 0;
  for (std::size_t i = 0; i < 3 && position + i < value.size(); ++i) {
    const char c = value[position + i];
    // Other characters in the window are passed over without ending the number. At most three
    // digits are taken, so 1234 gives 123 and the result stays below 1000.
    if (is_digit(c)) result = result * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return result;
}

}  // namespace

std::string MissionDescriptorError::debug_string() const {
  switch (kind) {
    case DescKind::Size:
      return "Size";
    case DescKind::Encoding:
      return "Encoding";
    case DescKind::MissingField:
      return fmt::format("MissingField({})", zk::base::quoted(key));
    case DescKind::DuplicateField:
      return fmt::format("DuplicateField({})", zk::base::quoted(key));
    case DescKind::InvalidField:
      return fmt::format("InvalidField({})", zk::base::quoted(key));
    case DescKind::UnknownRecord:
      return "UnknownRecord";
  }
  return "Unknown";
}

std::string MissionDescriptorError::message() const {
  return fmt::format("unsupported mission descriptor: {}", debug_string());
}

// Reads key=value lines in any order and needs every key exactly once. Blank lines and whole-line
// comments are skipped; anything else that is not a known key stops the parse at the first fault.
std::expected<MissionDescriptor, MissionDescriptorError> parse_mission_option_text(base::Bytes bytes) {
  if (bytes.empty() || bytes.size() > kMaxMissionDescriptorBytes) return desc_fail(DescKind::Size);
  for (const std::uint8_t b : bytes) {
    // Allows printable ASCII with tab, line feed and carriage return, tested for the whole input
    // before any line is split. Byte 127 passes as well.
    if (b >= 128 || (b < 32 && b != '\t' && b != '\n' && b != '\r')) return desc_fail(DescKind::Encoding);
  }
  const std::string_view text = base::bytes_text(bytes);
  MissionDescriptor descriptor;
  descriptor.text = text;
  std::array<bool, kMissionDescriptorKeys> seen{};

  std::size_t start = 0;
  // Equality is allowed so that a last line without a newline, or the empty piece after a final
  // newline, gets its turn. After that start is size + 1 and the loop ends.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (end < text.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = base::trim_ascii_space(line);
    if (line.empty()) continue;
    if (line.size() >= 2 && line.starts_with("*/") && line.ends_with("/*")) continue;

    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return desc_fail(DescKind::UnknownRecord);
    // The key is compared as it stands, case included. A blank between the key and the equals sign
    // makes it unknown.
    const std::string_view key = line.substr(0, equals);
    const auto found = std::find(kMissionDescriptorKeyNames.begin(), kMissionDescriptorKeyNames.end(), key);
    if (found == kMissionDescriptorKeyNames.end()) return desc_fail(DescKind::UnknownRecord);
    const auto index = static_cast<std::size_t>(found - kMissionDescriptorKeyNames.begin());
    // A repeated key is refused even when both values agree. Errors take the key from the name
    // table and not from the input line.
    if (seen[index]) return desc_fail(DescKind::DuplicateField, *found);
    seen[index] = true;

    const std::string_view value = line.substr(equals + 1);
    std::string_view number = value;
    if (const std::size_t comment = value.find("*\\"); comment != std::string_view::npos) {
      number = value.substr(0, comment);
      const std::string_view after = trim_end(value.substr(comment + 2));
      if (after.size() < 2 || !after.ends_with("\\*")) return desc_fail(DescKind::InvalidField, *found);
    }
    number = base::trim_ascii_space(number);
    // The number as a whole must be digits, which rules out signs and empty values.
    if (number.empty() || !std::all_of(number.begin(), number.end(), is_digit)) {
      return desc_fail(DescKind::InvalidField, *found);
    }
    // Takes the untrimmed value on purpose, because the older reading rule counts leading blanks.
    // A number of four digits passes the test above and is stored as its first three.
    descriptor.values[index] = legacy_value(value);
  }
  // Reports the first missing key in table order, whatever order the file used.
  for (std::size_t i = 0; i < kMissionDescriptorKeys; ++i) {
    if (!seen[i]) return desc_fail(DescKind::MissingField, kMissionDescriptorKeyNames[i]);
  }
  return descriptor;
}

}  // namespace zk::formats
