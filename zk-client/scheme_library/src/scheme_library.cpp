// The scheme library's records, name rules and file codec. The reader checks what it knows in a fixed
// order (size and magic, version, count, digest, then record by record) and bounds every length
// before it takes memory; the writer checks every record it writes, so every file it makes passes
// the reader.
#include "zk/scheme_library/scheme_library.h"

#include <algorithm>
#include <new>

#include <fmt/format.h>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/base/byte_text.h"
#include "zk/base/debug_text.h"
#include "zk/base/sha256.h"
#include "zk/base/unicode_class.h"
#include "zk/base/utf8.h"
#include "zk/base/windows_1252.h"
#include "zk/formats/option_scheme.h"
#include "zk/formats/weapon_scheme.h"

namespace zk::scheme_library {
namespace {

// Turns records into one checksummed byte image and back, and edits a record list held in memory.
// The same name and payload checks run on both paths: decoding applies them to each record it
// reads, and encoding to each record before a byte is written. Updates build a changed copy of the
// list, run it through the encoder as a check, and only then move it over the caller's list.
// Removal rebuilds the list through that same update. Failures come back as one sentence in the
// error side of the result, so callers keep what they had.
std::unexpected<std::string> refuse(std::string_view sentence) {
  return std::unexpected(std::string(sentence));
}

// The stored byte is one more than the enum value, so the enum must not be cast straight into the
// file.
std::uint8_t kind_byte(SchemeKind kind) { return kind == SchemeKind::Weapons ? 2 : 1; }

std::expected<void, std::string> check_option_payload(base::Bytes bytes) {
  if (bytes.size() > formats::kMaxOptionImportBytes)
    return std::unexpected(
        fmt::format("Option import has {} bytes; limit is {}", bytes.size(), formats::kMaxOptionImportBytes));
  // This length test must precede the signature comparison, which reads a full signature's worth
  // of bytes from the payload without checking where it ends.
  if (bytes.size() < formats::kOptionSignatureBytes)
    return std::unexpected(
        formats::SchemeBytesError::truncated_read({0, formats::kOptionSignatureBytes, bytes.size()}).message());
  if (!std::equal(formats::kOptionSignature.begin(), formats::kOptionSignature.end(), bytes.begin(),
                  [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }))
    return std::unexpected(formats::SchemeBytesError::wrong_signature().message());
  return {};
}

// The image error is wrapped in a WeaponSchemeError so that the text comes from that type's own
// message.
std::expected<void, std::string> check_weapon_payload(base::Bytes bytes) {
  auto checked = formats::check_weapon_scheme_image(bytes);
  if (checked) return {};
  formats::WeaponSchemeError error;
  error.kind = formats::WeaponSchemeError::Kind::Scheme;
  error.scheme = checked.error();
  return std::unexpected(error.message());
}

// Lowest byte first, whatever the host's byte order: 5,344 (0x14E0) is written as E0 14 00 00.
void append_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

std::string reserved_device_name_refusal(std::string_view name) {
  return fmt::format("{} is a name Windows keeps for a device. Choose another name.", name);
}

std::expected<UserCopyName, std::string> check_user_copy_name(std::string_view name) {
  // The byte bound fits the character bound below: a Windows-1252 character takes at most three
  // bytes in UTF-8, and 48 x 3 = 144.
  if (name.empty() || name.size() > kMaxSchemeNameBytes) return refuse(kUserCopyNameRule);
  if (assets::is_reserved_device_name(name)) return std::unexpected(reserved_device_name_refusal(name));
  auto encoded = base::encode_windows_1252(name);
  if (!encoded) return std::unexpected(std::string(kUserCopyEncodingPrefix) + encoded.error().message());
  // Windows-1252 uses one byte per character, so the encoded size is the character count.
  if (encoded->size() > kMaxUserCopyNameChars) return refuse(kUserCopyNameRule);
  // The loop has no increment of its own; next_utf8 moves pos past each character it reads.
  for (std::size_t pos = 0; pos < name.size();) {
    const char32_t c = base::next_utf8(name, pos);
    if (c != U'_' && c != U'-' && !base::is_unicode_alphanumeric(c)) return refuse(kUserCopyNameRule);
  }
  auto path = assets::normalize_asset_path(name);
  if (!path) return std::unexpected(path.error().message());
  // The name returned here is the path's normalised form, which callers that need the typed
  // spelling do not use.
  return UserCopyName{std::move(path->normalised), std::move(path->key)};
}

// The twenty-character limit and the built-in name are enforced only here. Reading, writing and
// updating a library use the wider user-copy rules, so a stored record may have a name this check
// refuses.
std::expected<UserCopyName, std::string> check_scheme_name(std::string_view name) {
  if (!base::is_utf8(name)) return refuse(kSchemeNameRule);
  std::size_t chars = 0;
  // Counts characters, not bytes: "é" takes two bytes but adds one to chars.
  for (std::size_t pos = 0; pos < name.size(); ++chars) (void)base::next_utf8(name, pos);
  if (chars == 0 || chars > kMaxSchemeNameChars) return refuse(kSchemeNameRule);
  // Asked before the user-copy check, because any refusal from that check is replaced below by the
  // general rule and the device sentence would be lost.
  if (assets::is_reserved_device_name(name)) return std::unexpected(reserved_device_name_refusal(name));
  auto checked = check_user_copy_name(name);
  if (!checked) return refuse(kSchemeNameRule);
  // Comparing keys rather than spellings also refuses "default" and "DEFAULT".
  if (checked->key == assets::asset_key_lower_case(kBuiltInSchemeName))
    return refuse(kBuiltInSchemeNameRefusal);
  return checked;
}

std::expected<std::string, std::string> user_copy_name_key(std::string_view name) {
  auto checked = check_user_copy_name(name);
  if (!checked) return std::unexpected(std::move(checked).error());
  return std::move(checked->key);
}

std::expected<void, std::string> check_scheme_payload(SchemeKind kind, base::Bytes payload) {
  return kind == SchemeKind::Weapons ? check_weapon_payload(payload) : check_option_payload(payload);
}

// The name is judged first, so its sentence wins when both parts are bad. The record keeps the
// name as given, not the normalised form, and owns a copy of the payload, so the caller's buffer
// may go away afterwards.
std::expected<SchemeRecord, std::string> validate_scheme_record(std::string_view name, SchemeKind kind,
                                                                base::Bytes payload) {
  if (auto checked = check_user_copy_name(name); !checked) return std::unexpected(std::move(checked).error());
  if (auto checked = check_scheme_payload(kind, payload); !checked)
    return std::unexpected(std::move(checked).error());
  try {
    return SchemeRecord{std::string(name), std::vector<std::uint8_t>(payload.begin(), payload.end()),
                        kind == SchemeKind::Weapons};
  } catch (const std::bad_alloc&) {
    return refuse(kCouldNotRetainOptionBytes);
  }
}

std::expected<SchemeLibrary, std::string> decode_scheme_library(base::Bytes bytes) {
  // The lower bound of 48 bytes (16 of header, 32 of digest) makes the fixed-offset reads at 8 and
  // 12 valid and keeps the body_end subtraction from wrapping.
  if (bytes.size() < kMinSchemeLibraryBytes || bytes.size() > kMaxSchemeLibraryBytes ||
      !std::equal(kSchemeLibraryMagic.begin(), kSchemeLibraryMagic.end(), bytes.begin(),
                  [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }))
    return refuse(kInvalidSchemeLibrary);
  // Tested before the digest, so a file of another version is reported as such and not as damaged.
  if (base::read_u32_le(bytes, 8) != kSchemeLibraryVersion) return refuse(kUnsupportedSchemeLibraryVersion);
  const std::uint32_t count = base::read_u32_le(bytes, 12);
  // Must come before the reserve calls below, which take their size from this number.
  if (count > kMaxSchemeRecords) return refuse(kCountedOversizedLibrary);
  const std::size_t body_end = bytes.size() - kSchemeDigestBytes;
  const base::Digest digest = base::sha256(bytes.first(body_end));
  if (!std::equal(digest.begin(), digest.end(), bytes.begin() + static_cast<std::ptrdiff_t>(body_end)))
    return refuse(kSchemeLibraryChecksum);

  SchemeLibrary library;
  library.reserve(count);
  // Runs parallel to library: keys[i] is the comparison key of library[i], so both must grow
  // together.
  std::vector<std::string> keys;
  keys.reserve(count);
  std::size_t position = kSchemeLibraryHeaderBytes;
  for (std::uint32_t index = 0; index < count; ++index) {
    // Cannot wrap: position never passes body_end, because the header, name and payload of each
    // record are checked against the bytes left before position moves on.
    const std::size_t left = body_end - position;
    if (left < kSchemeRecordHeaderBytes) return refuse(kTruncatedRecordHeader);
    const std::uint8_t kind = bytes[position];
    if (kind != 1 && kind != 2) return refuse(kUnknownSchemeKind);
    if (base::read_u16_le(bytes, position + 2) != 0) return refuse(kUnsupportedRecordFlags);
    const std::size_t name_bytes = bytes[position + 1];
    const std::uint32_t payload_bytes = base::read_u32_le(bytes, position + 4);
    // An empty payload gets past this test and is refused later by the payload check of its kind.
    if (name_bytes == 0 || name_bytes > kMaxSchemeNameBytes || payload_bytes > kMaxSchemePayloadBytes)
      return refuse(kCountedOversizedRecord);
    // Written as a subtraction from what is left, which the header test above keeps from going
    // below zero; the payload test further down relies on this one in the same way.
    if (left - kSchemeRecordHeaderBytes < name_bytes) return refuse(kTruncatedSchemeName);
    const base::Bytes name_view = bytes.subspan(position + kSchemeRecordHeaderBytes, name_bytes);
    if (!base::is_utf8(name_view)) return refuse(kInvalidSchemeNameEncoding);
    if (left - kSchemeRecordHeaderBytes - name_bytes < payload_bytes) return refuse(kTruncatedSchemePayload);
    const std::string_view name = base::bytes_text(name_view);
    const SchemeKind record_kind = kind == 2 ? SchemeKind::Weapons : SchemeKind::Options;
    auto record = validate_scheme_record(
        name, record_kind, bytes.subspan(position + kSchemeRecordHeaderBytes + name_bytes, payload_bytes));
    if (!record) return std::unexpected(std::move(record).error());
    // The name passed the rules, so its key exists.
    std::string key = user_copy_name_key(name).value_or(std::string());
    // An option scheme and a weapon scheme may share a name; only the same kind with the same key
    // is a duplicate.
    for (std::size_t earlier = 0; earlier < library.size(); ++earlier)
      if (library[earlier].is_weapons == record->is_weapons && keys[earlier] == key)
        return refuse(kDuplicateSchemeName);
    library.push_back(std::move(*record));
    keys.push_back(std::move(key));
    // For example, a three-byte name with a seven-byte option payload takes 8 + 3 + 7 = 18 bytes,
    // moving position from 16 to 34.
    position += kSchemeRecordHeaderBytes + name_bytes + payload_bytes;
  }
  // The records must end exactly where the digest begins. An empty library of 48 bytes passes,
  // with position and body_end both 16.
  if (position != body_end) return refuse(kTrailingSchemeData);
  return library;
}

// All records are checked and measured in a first pass, so a bad one is refused before any output
// is built, and the second pass can write without checks.
std::expected<std::vector<std::uint8_t>, std::string> encode_scheme_library(std::span<const SchemeRecord> records) {
  if (records.size() > kMaxSchemeRecords) return refuse(kTooManySchemeRecords);
  std::size_t total = kSchemeLibraryHeaderBytes;
  for (const SchemeRecord& record : records) {
    if (auto checked = check_user_copy_name(record.name); !checked)
      return std::unexpected(std::move(checked).error());
    if (auto checked = check_scheme_payload(record.kind(), record.payload); !checked)
      return std::unexpected(std::move(checked).error());
    // Both lengths are bounded by the checks above (144 and 5,344 bytes), so the sum cannot overflow.
    total += kSchemeRecordHeaderBytes + record.name.size() + record.payload.size();
  }
  // The digest is not yet part of total, so its 32 bytes are taken off the limit here.
  if (total > kMaxSchemeLibraryBytes - kSchemeDigestBytes) return refuse(kSchemeLibraryTooLarge);
  std::vector<std::uint8_t> out;
  out.reserve(total + kSchemeDigestBytes);
  out.insert(out.end(), kSchemeLibraryMagic.begin(), kSchemeLibraryMagic.end());
  append_u32(out, kSchemeLibraryVersion);
  append_u32(out, static_cast<std::uint32_t>(records.size()));
  for (const SchemeRecord& record : records) {
    out.push_back(kind_byte(record.kind()));
    // The cast loses nothing, since the name check has limited the length to 144.
    out.push_back(static_cast<std::uint8_t>(record.name.size()));
    // These two zero bytes are the flags field; the reader refuses any other value.
    out.push_back(0);
    out.push_back(0);
    append_u32(out, static_cast<std::uint32_t>(record.payload.size()));
    out.insert(out.end(), record.name.begin(), record.name.end());
    out.insert(out.end(), record.payload.begin(), record.payload.end());
  }
  // Hashes everything written so far, so it must stay after the last record and before the digest
  // itself is appended.
  const base::Digest digest = base::sha256(out);
  out.insert(out.end(), digest.begin(), digest.end());
  return out;
}

std::expected<void, std::string> upsert_scheme_record(SchemeLibrary& library, SchemeRecord record) {
  SchemeLibrary copy = library;
  // Taken before the loop, because the record may be moved into the list there while its key is
  // still needed for comparison.
  auto key = user_copy_name_key(record.name);
  if (!key) return std::unexpected(std::move(key).error());
  bool replaced = false;
  for (SchemeRecord& existing : copy) {
    if (existing.is_weapons != record.is_weapons) continue;
    auto existing_key = user_copy_name_key(existing.name);
    if (existing_key && *existing_key == *key) {
      // The whole record is replaced, so the new spelling of the name is kept too, for instance
      // "Abc" over "abc".
      existing = std::move(record);
      replaced = true;
      // Stopping here matters: record has been moved from, and a second match would store its
      // emptied remains.
      break;
    }
  }
  if (!replaced) {
    // Only an append is limited, so a library of 128 records still accepts a replacement.
    if (copy.size() >= kMaxSchemeRecords) return refuse(kSchemeLibraryFull);
    copy.push_back(std::move(record));
  }
  // The encoded bytes are dropped; the call serves to check the whole list, so an invalid older
  // record also blocks the update.
  if (auto encoded = encode_scheme_library(copy); !encoded) return std::unexpected(std::move(encoded).error());
  library = std::move(copy);
  return {};
}

std::expected<bool, std::string> remove_scheme_record(SchemeLibrary& library, SchemeKind kind,
                                                      std::string_view name) {
  auto key = user_copy_name_key(name);
  if (!key) return std::unexpected(std::move(key).error());
  SchemeLibrary kept;
  bool left_out = false;
  for (const SchemeRecord& record : library) {
    // Once one record has been left out, later ones are kept without comparing their names.
    if (!left_out && record.kind() == kind &&
        user_copy_name_key(record.name).value_or(std::string()) == *key) {
      left_out = true;
      continue;
    }
    // Each kept record is checked again on the way in, so an invalid one makes the call fail even
    // if the name asked for is not in the library.
    if (auto added = upsert_scheme_record(kept, record); !added)
      return std::unexpected(std::move(added).error());
  }
  if (left_out) library = std::move(kept);
  return left_out;
}

// Call repeatedly with the same position to walk one kind. The record returned is a copy, but
// position points into the library, and a successful update or removal replaces that storage, so
// start again from begin() afterwards.
std::optional<SchemeRecord> next_record_of_kind(SchemeLibrary::const_iterator& position,
                                                SchemeLibrary::const_iterator end, SchemeKind kind) {
  while (position != end) {
    const SchemeRecord& record = *position++;
    if (record.kind() == kind) return record;
  }
  return std::nullopt;
}

std::expected<std::string, std::string> legacy_user_copy_file_name(std::string_view name, SchemeKind kind) {
  if (auto checked = check_user_copy_name(name); !checked) return std::unexpected(std::move(checked).error());
  // Uses the name as typed, so a weapon scheme "Abc" gives "Abc.wep" with its capitals kept.
  return fmt::format("{}.{}", name, kind == SchemeKind::Weapons ? "wep" : "opt");
}

std::expected<std::string, std::string> legacy_user_copy_file_name(const SchemeRecord& record) {
  if (auto checked = check_user_copy_name(record.name); !checked)
    return std::unexpected(std::move(checked).error());
  // Keeps a file name from being given out for a record whose bytes would not be accepted as its
  // kind.
  if (auto checked = check_scheme_payload(record.kind(), record.payload); !checked)
    return std::unexpected(std::move(checked).error());
  return legacy_user_copy_file_name(record.name, record.kind());
}

}  // namespace zk::scheme_library
