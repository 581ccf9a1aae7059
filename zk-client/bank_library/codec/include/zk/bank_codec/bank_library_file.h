// The bank library file: every user bank in one file of at most 32 MiB, little-endian, fields as a
// 32-bit byte count and the bytes, ending in a 64-bit FNV-1a checksum over everything before it.
// `decode_bank_library` refuses anything that breaks the format or an invariant of the bank model,
// with the one sentence of its check; `serialize_bank_library` decodes what it wrote before it gives
// it back, so that no file can be written that the reader would refuse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "zk/assets/asset_path.h"
#include "zk/bank_library/bank_library.h"
#include "zk/base/bytes.h"

namespace zk::bank_codec {

inline constexpr std::string_view kBankLibraryFileName = "sound-banks-v1.zklib";
// "ZKBANKS" and a zero byte.
inline constexpr std::string_view kBankLibraryMagic{"ZKBANKS\0", 8};
inline constexpr std::uint32_t kBankLibraryVersion = 1;
inline constexpr std::size_t kMinBankLibraryFileBytes = 30;
inline constexpr std::size_t kMaxBankLibraryFileBytes = 33'554'432;
// Field limits of the file.
inline constexpr std::size_t kMaxSavedBankNameBytes = 96;
inline constexpr std::size_t kMaxSavedCatalogueBytes = 65'536;
inline constexpr std::size_t kMaxSavedPathBytes = 1'024;
inline constexpr std::size_t kMaxSavedUserWavBytes = 16'777'216;

inline constexpr std::string_view kLibraryTooLarge = "The bank library exceeds 32 MiB.";

// Appends one field (its 32-bit count, then its bytes), or refuses when the buffer with the field and
// the checksum would pass 32 MiB.
[[nodiscard]] std::expected<void, std::string> put_bank_field(std::vector<std::uint8_t>& buffer,
                                                              base::Bytes bytes);

// The file's bytes of a library, or the first reason it cannot be stored.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> serialize_bank_library(
    const bank_library::BankLibrary& library);

// The library a file holds, or the sentence of the first check it fails; nothing of a refused file
// remains.
[[nodiscard]] std::expected<bank_library::BankLibrary, std::string> decode_bank_library(base::Bytes bytes);

// A stored original or game-data path of a phrase, normalised and checked to lie in its kind's
// namespace: "data/wav/effects/" and the file name, or "data/wav/speech/", at most one bank folder,
// and the file name (letter case aside).
[[nodiscard]] std::expected<assets::AssetPath, std::string> check_saved_sound_path(
    std::string_view path, bank_library::SoundKind kind, std::string_view file_name);

}  // namespace zk::bank_codec
