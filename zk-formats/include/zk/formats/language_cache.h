// The front-end language catalogue imported from the earlier game's string tables, its limits, the
// byte form of the cache file "language.zklang" with its encoder and strict decoder, and the short
// unit labels (readout units) that some front-end controls carry.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"

namespace zk::formats {

inline constexpr std::size_t kMaxLanguageCount = 65536;
inline constexpr std::size_t kMaxLanguageStringCount = 65536;
inline constexpr std::size_t kMaxLanguageUtf16Total = 2097152;
inline constexpr std::size_t kMaxLanguageUtf8Total = 3145728;
inline constexpr std::size_t kMaxLanguageCacheBytes = 4194304;
inline constexpr std::size_t kMaxLanguageRecordTextBytes = 12288;
inline constexpr std::size_t kLanguageCacheHeaderBytes = 18;

struct FrontendLanguageCatalog {
  std::vector<std::uint16_t> languages;  // strictly ascending
  std::uint16_t default_language = 0;
  std::map<std::uint16_t, std::string> strings;

  friend bool operator==(const FrontendLanguageCatalog&, const FrontendLanguageCatalog&) = default;
};

// The encoded size of a valid catalogue, or the refusal.
[[nodiscard]] std::expected<std::size_t, base::TextError> validate_frontend_language_catalog(
    const FrontendLanguageCatalog& catalog);
[[nodiscard]] std::expected<std::vector<std::uint8_t>, base::TextError> encode_frontend_language_cache(
    const FrontendLanguageCatalog& catalog);
[[nodiscard]] std::expected<FrontendLanguageCatalog, base::TextError> decode_frontend_language_cache(
    base::Bytes bytes);

[[nodiscard]] std::expected<std::string, base::TextError> decode_readout_unit(
    std::span<const std::uint8_t, 4> bytes);

}  // namespace zk::formats
