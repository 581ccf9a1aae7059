// Validating parse of cue metadata lists.
#include "zk/formats/cue_list.h"

#include <algorithm>
#include <new>

#include <fmt/format.h>

#include "zk/base/ascii.h"
#include "zk/base/byte_text.h"
#include "zk/base/debug_text.h"
#include "zk/base/try.h"

namespace zk::formats {
namespace {

// Reads a counted list of cues, each an object tag followed by three length-prefixed strings, and
// accepts one exact layout only. A single reader moves forward through the bytes, so the fields
// must be read in file order. The first cue also carries the schema and class name, which later
// cues merely refer to. The first failure ends the parse with an error that names its kind and,
// where useful, the cue and field, and no partial list is returned.
constexpr std::uint16_t kNewClassTag = 0xFFFF;
constexpr std::uint16_t kClassReferenceTag = 0x8001;
constexpr std::uint16_t kCueSchema = 1;
constexpr std::string_view kCueClass = "Sample";
constexpr std::size_t kTrailerBytes = 4;

// Sets the kind alone; callers fill in the fields that debug_string prints for that kind.
CueMetadataError cue_error_of(CueMetadataError::Kind kind) {
  CueMetadataError error;
  error.kind = kind;
  return error;
}

// The reader's Truncated offsets are relative to the whole file because the reader walks it all.
CueMetadataError cue_truncated_error(base::Truncated record) {
  CueMetadataError error = cue_error_of(CueMetadataError::Kind::Truncated);
  error.truncated = record;
  return error;
}

// Compares the whole stem, ignoring case. The numbered devices need exactly one digit from 1 to 9,
// so "COM1" matches while "com0" and "com10" do not.
bool is_device_stem(std::string_view stem) {
  for (const std::string_view device : {"aux", "con", "nul", "prn"})
    if (base::ascii_equal_ignoring_case(stem, device)) return true;
  if (stem.size() == 4 && (base::ascii_equal_ignoring_case(stem.substr(0, 3), "com") ||
                           base::ascii_equal_ignoring_case(stem.substr(0, 3), "lpt")))
    return stem[3] >= '1' && stem[3] <= '9';
  return false;
}

}  // namespace

std::string_view cue_text_field_name(CueTextField field) noexcept {
  switch (field) {
    case CueTextField::Name:
      return "Name";
    case CueTextField::WavFilename:
      return "WavFilename";
    case CueTextField::Description:
      return "Description";
  }
  // Reached only by a value outside the enumerators, which yields an empty name.
  return {};
}

std::string CueMetadataError::debug_string() const {
  switch (kind) {
    case Kind::Truncated:
      return fmt::format("Truncated({})", truncated.debug_string());
    case Kind::LimitExceeded:
      return fmt::format("LimitExceeded({})", zk::base::quoted(label));
    case Kind::UnsupportedObjectTag:
      return fmt::format("UnsupportedObjectTag {{ cue: {}, tag: {} }}", cue, value);
    case Kind::UnsupportedSchema:
      return fmt::format("UnsupportedSchema({})", value);
    case Kind::UnsupportedClassLength:
      return fmt::format("UnsupportedClassLength({})", value);
    case Kind::UnsupportedClass:
      return "UnsupportedClass";
    case Kind::UnsupportedStringLength:
      return fmt::format("UnsupportedStringLength {{ cue: {}, field: {} }}", cue, cue_text_field_name(field));
    case Kind::NonAsciiString:
      return fmt::format("NonAsciiString {{ cue: {}, field: {} }}", cue, cue_text_field_name(field));
    case Kind::InvalidWavFilename:
      return fmt::format("InvalidWavFilename {{ cue: {} }}", cue);
    case Kind::TrailingBytes:
      return fmt::format("TrailingBytes({})", count);
    case Kind::AllocationFailed:
      return "AllocationFailed";
  }
  return {};
}

std::string CueMetadataError::message() const {
  return fmt::format("invalid or unsupported cue metadata: {}", debug_string());
}

// Accepts a name only if it can be a plain Windows file name: no path separators, wildcards or
// reserved device names.
bool is_valid_cue_wav_filename(std::string_view name) noexcept {
  if (name.empty()) return false;
  for (const char c : name) {
    // Bytes from 0x80 up are refused whether char is signed or not: they are negative in the first
    // case and above 0x7E in the second.
    if (c < 0x20 || c > 0x7E) return false;
    if (std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) return false;
  }
  if (name.back() == ' ' || name.back() == '.') return false;
  // The stem ends at the first dot, not the last, and loses its trailing spaces, so "con.tar.wav"
  // and "con .wav" both reduce to "con" and are refused. A name without a dot is its own stem.
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  return !is_device_stem(stem);
}

// Consumes one length byte and then that many text bytes. The returned view points into the
// reader's bytes, so those must outlive it. Zero length gives an empty string, which only the WAV
// file name check later refuses.
std::expected<std::string_view, CueMetadataError> read_bank_name_entry(base::ByteReader& reader,
                                                                       std::size_t cue, CueTextField field) {
  auto length = ZK_TRY_WITH(reader.read_u8(), cue_truncated_error);
  // 255 is not accepted as a length, so the longest string is 254 bytes.
  if (length == 255) {
    CueMetadataError error = cue_error_of(CueMetadataError::Kind::UnsupportedStringLength);
    error.cue = cue;
    error.field = field;
    return std::unexpected(error);
  }
  auto text = ZK_TRY_WITH(reader.take(length), cue_truncated_error);
  if (std::any_of(text.begin(), text.end(), [](std::uint8_t b) { return b >= 0x80; })) {
    CueMetadataError error = cue_error_of(CueMetadataError::Kind::NonAsciiString);
    error.cue = cue;
    error.field = field;
    return std::unexpected(error);
  }
  return base::bytes_text(text);
}

std::expected<CueMetadata, CueMetadataError> parse_bank_names(base::Bytes bytes) {
  if (bytes.size() > kMaxCueFileBytes) {
    CueMetadataError error = cue_error_of(CueMetadataError::Kind::LimitExceeded);
    error.label = "file bytes";
    return std::unexpected(error);
  }
  base::ByteReader reader(bytes);
  auto count = ZK_TRY_WITH(reader.read_u16_le(), cue_truncated_error);
  // Checked before the reserve below, so a count read from the file cannot request more than
  // kMaxCueCount entries.
  if (count > kMaxCueCount) {
    CueMetadataError error = cue_error_of(CueMetadataError::Kind::LimitExceeded);
    error.label = "cue count";
    return std::unexpected(error);
  }
  CueMetadata metadata;
  metadata.bytes = bytes;
  try {
    // Reserving the full count here keeps the push_back calls in the loop from reallocating
    // outside this try block.
    metadata.entries.reserve(count);
  } catch (const std::bad_alloc&) {
    return std::unexpected(cue_error_of(CueMetadataError::Kind::AllocationFailed));
  }
  for (std::size_t cue = 0; cue < count; ++cue) {
    auto tag = ZK_TRY_WITH(reader.read_u16_le(), cue_truncated_error);
    // Cue 0 must introduce the class and every later cue must refer back to it; a second class
    // introduction is refused.
    const std::uint16_t wanted = cue == 0 ? kNewClassTag : kClassReferenceTag;
    if (tag != wanted) {
      CueMetadataError error = cue_error_of(CueMetadataError::Kind::UnsupportedObjectTag);
      error.cue = cue;
      error.value = tag;
      return std::unexpected(error);
    }
    if (cue == 0) {
      auto schema = ZK_TRY_WITH(reader.read_u16_le(), cue_truncated_error);
      if (schema != kCueSchema) {
        CueMetadataError error = cue_error_of(CueMetadataError::Kind::UnsupportedSchema);
        error.value = schema;
        return std::unexpected(error);
      }
      auto class_length = ZK_TRY_WITH(reader.read_u16_le(), cue_truncated_error);
      // The length must match before the name is read, so the comparison below always covers
      // equally long ranges.
      if (class_length != kCueClass.size()) {
        CueMetadataError error = cue_error_of(CueMetadataError::Kind::UnsupportedClassLength);
        error.value = class_length;
        return std::unexpected(error);
      }
      auto class_name = ZK_TRY_WITH(reader.take(kCueClass.size()), cue_truncated_error);
      if (!std::equal(kCueClass.begin(), kCueClass.end(), class_name.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }))
        return std::unexpected(cue_error_of(CueMetadataError::Kind::UnsupportedClass));
    }
    auto name = ZK_TRY(read_bank_name_entry(reader, cue, CueTextField::Name));
    auto wav = ZK_TRY(read_bank_name_entry(reader, cue, CueTextField::WavFilename));
    auto description = ZK_TRY(read_bank_name_entry(reader, cue, CueTextField::Description));
    // Runs after all three strings are read, so a truncated description is reported ahead of a bad
    // WAV file name in the same cue.
    if (!is_valid_cue_wav_filename(wav)) {
      CueMetadataError error = cue_error_of(CueMetadataError::Kind::InvalidWavFilename);
      error.cue = cue;
      return std::unexpected(error);
    }
    metadata.entries.push_back({name, wav, description});
  }
  // Exactly four bytes must follow the last cue; their values are not examined. With 3 left the
  // result is Truncated, with 6 left it is TrailingBytes(2). A list of zero cues is therefore
  // valid only at 2 + 4 = 6 bytes.
  if (reader.remaining() < kTrailerBytes)
    return std::unexpected(cue_truncated_error({reader.position(), kTrailerBytes, reader.remaining()}));
  if (reader.remaining() > kTrailerBytes) {
    CueMetadataError error = cue_error_of(CueMetadataError::Kind::TrailingBytes);
    error.count = reader.remaining() - kTrailerBytes;
    return std::unexpected(error);
  }
  return metadata;
}

}  // namespace zk::formats
