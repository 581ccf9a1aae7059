// Validating parse of cue metadata lists.
#include "zk/formats/cue_list.h"

#include <algorithm>
#include <new>

#include <fmt/format.h>

#include "zk/base/debug_text.h"

namespace zk::formats {
namespace {

constexpr std::uint16_t kNewClassTag = 0xFFFF;
constexpr std::uint16_t kClassReferenceTag = 0x8001;
constexpr std::uint16_t kCueSchema = 1;
constexpr std::string_view kCueClass = "Sample";
constexpr std::size_t kTrailerBytes = 4;

CueMetadataError error_of(CueMetadataError::Kind kind) {
  CueMetadataError error;
  error.kind = kind;
  return error;
}

CueMetadataError truncated_error(Truncated record) {
  CueMetadataError error = error_of(CueMetadataError::Kind::Truncated);
  error.truncated = record;
  return error;
}

// The reader's Truncated offsets are relative to the whole file because the reader walks it all.
template <typename T>
std::expected<T, CueMetadataError> lift(std::expected<T, Truncated> value) {
  if (!value) return std::unexpected(truncated_error(value.error()));
  return *value;
}

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

bool is_device_stem(std::string_view stem) {
  for (const std::string_view device : {"aux", "con", "nul", "prn"})
    if (equals_ignoring_case(stem, device)) return true;
  if (stem.size() == 4 &&
      (equals_ignoring_case(stem.substr(0, 3), "com") || equals_ignoring_case(stem.substr(0, 3), "lpt")))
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

bool is_valid_cue_wav_filename(std::string_view name) noexcept {
  if (name.empty()) return false;
  for (const char c : name) {
    if (c < 0x20 || c > 0x7E) return false;
    if (std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) return false;
  }
  if (name.back() == ' ' || name.back() == '.') return false;
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  return !is_device_stem(stem);
}

std::expected<std::string_view, CueMetadataError> read_bank_name_entry(ByteReader& reader, std::size_t cue,
                                                                       CueTextField field) {
  auto length = lift(reader.read_u8());
  if (!length) return std::unexpected(length.error());
  if (*length == 255) {
    CueMetadataError error = error_of(CueMetadataError::Kind::UnsupportedStringLength);
    error.cue = cue;
    error.field = field;
    return std::unexpected(error);
  }
  auto text = lift(reader.take(*length));
  if (!text) return std::unexpected(text.error());
  if (std::any_of(text->begin(), text->end(), [](std::uint8_t b) { return b >= 0x80; })) {
    CueMetadataError error = error_of(CueMetadataError::Kind::NonAsciiString);
    error.cue = cue;
    error.field = field;
    return std::unexpected(error);
  }
  return std::string_view(reinterpret_cast<const char*>(text->data()), text->size());
}

std::expected<CueMetadata, CueMetadataError> parse_bank_names(Bytes bytes) {
  if (bytes.size() > kMaxCueFileBytes) {
    CueMetadataError error = error_of(CueMetadataError::Kind::LimitExceeded);
    error.label = "file bytes";
    return std::unexpected(error);
  }
  ByteReader reader(bytes);
  auto count = lift(reader.read_u16_le());
  if (!count) return std::unexpected(count.error());
  if (*count > kMaxCueCount) {
    CueMetadataError error = error_of(CueMetadataError::Kind::LimitExceeded);
    error.label = "cue count";
    return std::unexpected(error);
  }
  CueMetadata metadata;
  metadata.bytes = bytes;
  try {
    metadata.entries.reserve(*count);
  } catch (const std::bad_alloc&) {
    return std::unexpected(error_of(CueMetadataError::Kind::AllocationFailed));
  }
  for (std::size_t cue = 0; cue < *count; ++cue) {
    auto tag = lift(reader.read_u16_le());
    if (!tag) return std::unexpected(tag.error());
    const std::uint16_t wanted = cue == 0 ? kNewClassTag : kClassReferenceTag;
    if (*tag != wanted) {
      CueMetadataError error = error_of(CueMetadataError::Kind::UnsupportedObjectTag);
      error.cue = cue;
      error.value = *tag;
      return std::unexpected(error);
    }
    if (cue == 0) {
      auto schema = lift(reader.read_u16_le());
      if (!schema) return std::unexpected(schema.error());
      if (*schema != kCueSchema) {
        CueMetadataError error = error_of(CueMetadataError::Kind::UnsupportedSchema);
        error.value = *schema;
        return std::unexpected(error);
      }
      auto class_length = lift(reader.read_u16_le());
      if (!class_length) return std::unexpected(class_length.error());
      if (*class_length != kCueClass.size()) {
        CueMetadataError error = error_of(CueMetadataError::Kind::UnsupportedClassLength);
        error.value = *class_length;
        return std::unexpected(error);
      }
      auto class_name = lift(reader.take(kCueClass.size()));
      if (!class_name) return std::unexpected(class_name.error());
      if (!std::equal(kCueClass.begin(), kCueClass.end(), class_name->begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }))
        return std::unexpected(error_of(CueMetadataError::Kind::UnsupportedClass));
    }
    auto name = read_bank_name_entry(reader, cue, CueTextField::Name);
    if (!name) return std::unexpected(name.error());
    auto wav = read_bank_name_entry(reader, cue, CueTextField::WavFilename);
    if (!wav) return std::unexpected(wav.error());
    auto description = read_bank_name_entry(reader, cue, CueTextField::Description);
    if (!description) return std::unexpected(description.error());
    if (!is_valid_cue_wav_filename(*wav)) {
      CueMetadataError error = error_of(CueMetadataError::Kind::InvalidWavFilename);
      error.cue = cue;
      return std::unexpected(error);
    }
    metadata.entries.push_back({*name, *wav, *description});
  }
  if (reader.remaining() < kTrailerBytes)
    return std::unexpected(truncated_error({reader.position(), kTrailerBytes, reader.remaining()}));
  if (reader.remaining() > kTrailerBytes) {
    CueMetadataError error = error_of(CueMetadataError::Kind::TrailingBytes);
    error.count = reader.remaining() - kTrailerBytes;
    return std::unexpected(error);
  }
  return metadata;
}

}  // namespace zk::formats
