// The user's saved schemes: named records holding the exact bytes of an option or a weapon scheme,
// the rules that user-copy names obey (shared by the library and by single legacy copies), the
// library file "schemes-v1.zkschemes" with its reader and writer, and the update of the record list.
//
// The file, all integers little-endian and without padding: the magic "ZKSCHMS" and a NUL byte,
// version 1 (u32), the record count (u32, at most 128), the records back to back and the SHA-256
// digest of everything before it. A record: kind (1 options, 2 weapons), name length N (1 to 144),
// flags (u16, 0), payload length P (u32, at most 5,344), the UTF-8 name and the payload. A file holds
// 48 to 1,048,576 bytes. Every refusal is one sentence; a refused file never replaces a library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"

namespace zk::scheme_library {

// One byte in memory: 0 options, 1 weapons (the file stores 1 and 2).
enum class SchemeKind : std::uint8_t { Options = 0, Weapons = 1 };

inline constexpr std::string_view kSchemeLibraryFileName = "schemes-v1.zkschemes";
inline constexpr std::string_view kSchemeLibraryMagic{"ZKSCHMS\0", 8};
inline constexpr std::uint32_t kSchemeLibraryVersion = 1;
inline constexpr std::size_t kMaxSchemeRecords = 128;
inline constexpr std::size_t kMaxSchemeNameBytes = 144;
inline constexpr std::size_t kMaxUserCopyNameChars = 48;
inline constexpr std::size_t kMaxSchemePayloadBytes = 5344;
inline constexpr std::size_t kSchemeLibraryHeaderBytes = 16;
inline constexpr std::size_t kSchemeRecordHeaderBytes = 8;
inline constexpr std::size_t kSchemeDigestBytes = 32;
inline constexpr std::size_t kMinSchemeLibraryBytes = kSchemeLibraryHeaderBytes + kSchemeDigestBytes;
inline constexpr std::size_t kMaxSchemeLibraryBytes = 1'048'576;
// A legacy user copy holds one scheme's bytes and nothing else.
inline constexpr std::size_t kMaxLegacyUserCopyBytes = kMaxSchemePayloadBytes;

inline constexpr std::string_view kUserCopyNameRule =
    "Use 1–48 Windows-1252 letters, digits, underscores or hyphens for a user-copy name.";
// The one rule of a saved scheme's name, the same in both front ends: 1 to 20 characters, each a
// letter, a digit, "_" or "-" (so that the name also makes a legacy user copy's file name), neither
// a device name nor the name of the built-in scheme.
inline constexpr std::size_t kMaxSchemeNameChars = 20;
inline constexpr std::string_view kSchemeNameRule =
    "Enter a scheme name of one to twenty letters, digits, underscores or hyphens.";
// The entry every scheme picker offers before the saved schemes.
inline constexpr std::string_view kBuiltInSchemeName = "Default";
inline constexpr std::string_view kBuiltInSchemeNameRefusal =
    "Default is the built-in scheme. Choose another name.";
// Characters a name field takes before the rule is asked, so that a name too long stays visible
// and is refused rather than cut while typing.
inline constexpr std::size_t kSchemeNameFieldChars = 64;
inline constexpr std::string_view kUserCopyEncodingPrefix = "User-copy names use Windows-1252: ";
inline constexpr std::string_view kInvalidSchemeLibrary =
    "Invalid or oversized native scheme library; previous schemes retained.";
inline constexpr std::string_view kUnsupportedSchemeLibraryVersion = "Unsupported native scheme library version";
inline constexpr std::string_view kCountedOversizedLibrary = "Counted oversized scheme library";
inline constexpr std::string_view kSchemeLibraryChecksum = "Scheme library checksum failed";
inline constexpr std::string_view kTruncatedRecordHeader = "Truncated scheme record header";
inline constexpr std::string_view kUnknownSchemeKind = "Unknown native scheme kind";
inline constexpr std::string_view kUnsupportedRecordFlags = "Unsupported scheme record flags";
inline constexpr std::string_view kCountedOversizedRecord = "Counted oversized scheme record";
inline constexpr std::string_view kTruncatedSchemeName = "Truncated scheme name";
inline constexpr std::string_view kInvalidSchemeNameEncoding = "Invalid scheme name encoding";
inline constexpr std::string_view kTruncatedSchemePayload = "Truncated scheme payload";
inline constexpr std::string_view kDuplicateSchemeName = "Duplicate scheme name";
inline constexpr std::string_view kTrailingSchemeData = "Trailing native scheme data";
inline constexpr std::string_view kTooManySchemeRecords = "Too many scheme records";
inline constexpr std::string_view kSchemeLibraryTooLarge = "Scheme library exceeds 1 MiB";
inline constexpr std::string_view kSchemeLibraryFull = "Scheme library is full (128 user copies).";
inline constexpr std::string_view kCouldNotRetainOptionBytes = "Could not retain option bytes";

struct SchemeRecord {
  std::string name;
  std::vector<std::uint8_t> payload;
  bool is_weapons = false;
  [[nodiscard]] SchemeKind kind() const noexcept { return is_weapons ? SchemeKind::Weapons : SchemeKind::Options; }
  friend bool operator==(const SchemeRecord&, const SchemeRecord&) = default;
};

// At most 128 records in file order; a new record is appended, a replaced one keeps its place.
using SchemeLibrary = std::vector<SchemeRecord>;

// A name that passed the user-copy rules and the key it is compared by (full Unicode lower case).
struct UserCopyName {
  std::string name;
  std::string key;
  friend bool operator==(const UserCopyName&, const UserCopyName&) = default;
};

// 1 to 144 UTF-8 bytes, representable in Windows-1252 in 1 to 48 characters, each alphanumeric by
// the Unicode definition or "_" or "-", and acceptable as a relative game-data path (no device name).
[[nodiscard]] std::expected<UserCopyName, std::string> check_user_copy_name(std::string_view name);
[[nodiscard]] std::expected<std::string, std::string> user_copy_name_key(std::string_view name);

// The sentence for a name the system keeps for a device: "CON is a name Windows keeps for a
// device. Choose another name.".
[[nodiscard]] std::string reserved_device_name_refusal(std::string_view name);

// The saved-scheme name rule above, checked on the name as given (callers that trim do so first):
// the name with its key, or one sentence: `kSchemeNameRule`, the device-name sentence or
// `kBuiltInSchemeNameRefusal`.
[[nodiscard]] std::expected<UserCopyName, std::string> check_scheme_name(std::string_view name);

// The payload check of a kind: options an image of 7 to 4,096 bytes with "OPTFILE" (its length and
// words are not checked), weapons a complete 5,344-byte image with its "WEPFILE" signature. The
// refusals are the option and weapon scheme errors' sentences.
[[nodiscard]] std::expected<void, std::string> check_scheme_payload(SchemeKind kind, base::Bytes payload);

// The name and payload checked, and copied into a record.
[[nodiscard]] std::expected<SchemeRecord, std::string> validate_scheme_record(std::string_view name,
                                                                              SchemeKind kind,
                                                                              base::Bytes payload);

[[nodiscard]] std::expected<SchemeLibrary, std::string> decode_scheme_library(base::Bytes bytes);
// Checks every name and payload; duplicates are kept out by `upsert_scheme_record`, not here.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> encode_scheme_library(
    std::span<const SchemeRecord> records);

// Replaces the first record of the same kind and name key in place, or appends; the library
// changes only when the whole updated list encodes.
[[nodiscard]] std::expected<void, std::string> upsert_scheme_record(SchemeLibrary& library, SchemeRecord record);
// Leaves out the record of `kind` whose name key equals `name`'s, the others kept in order through
// `upsert_scheme_record`; whether one was left out. The library changes only when one was and the
// rest encodes.
[[nodiscard]] std::expected<bool, std::string> remove_scheme_record(SchemeLibrary& library, SchemeKind kind,
                                                                    std::string_view name);

// The next record of `kind` from `position` on (which then stands after it), or none at the end.
[[nodiscard]] std::optional<SchemeRecord> next_record_of_kind(SchemeLibrary::const_iterator& position,
                                                              SchemeLibrary::const_iterator end, SchemeKind kind);

// The file name of a record's legacy user copy: the name as typed, "." and "opt" or "wep"; the name
// and the payload are checked first.
[[nodiscard]] std::expected<std::string, std::string> legacy_user_copy_file_name(const SchemeRecord& record);
// "<name>.opt" or "<name>.wep" for a name that passes the user-copy rules.
[[nodiscard]] std::expected<std::string, std::string> legacy_user_copy_file_name(std::string_view name,
                                                                                 SchemeKind kind);

}  // namespace zk::scheme_library
