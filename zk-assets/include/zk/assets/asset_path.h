// Relative game-data paths: the one rule set that decides whether a path is acceptable, its two
// working forms (normalised and lower-case key), and the excerpts that error messages quote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace zk::assets {

struct AssetError;

// Longest accepted path, longest component (both in UTF-8 bytes) and most components.
inline constexpr std::size_t kMaxAssetPathBytes = 4096;
inline constexpr std::size_t kMaxAssetComponentBytes = 255;
inline constexpr std::size_t kMaxAssetPathComponents = 32;
// Characters (Unicode scalar values) kept of a path or message quoted inside an error.
inline constexpr std::size_t kMaxExcerptChars = 160;

// Why a path was refused; the printed form is the enumerator's name.
enum class AssetPathProblem : std::uint8_t {
  Empty,
  Absolute,
  TooLong,
  TooDeep,
  UnsupportedEncoding,
  EmptyComponent,
  Traversal,
  InvalidWindowsCharacter,
  TrailingWindowsAlias,
  ReservedWindowsName,
};

[[nodiscard]] std::string_view asset_path_problem_name(AssetPathProblem problem) noexcept;

// A checked relative game-data path.
struct AssetPath {
  std::string normalised;  // the input with backslashes turned into "/"; nothing else changed
  std::string key;         // full Unicode lower case of `normalised`
  friend bool operator==(const AssetPath&, const AssetPath&) = default;
};

// Checks `path` and gives its two forms, or InvalidPath naming the first rule it breaks.
[[nodiscard]] std::expected<AssetPath, AssetError> normalize_asset_path(std::string_view path);

// Whether one path component names a device that Windows keeps for itself ("con", "nul.txt",
// "COM1" and the like, letter case ignored): the rule `normalize_asset_path` refuses as
// ReservedWindowsName, offered alone so that name checks can say it in a plain sentence.
[[nodiscard]] bool is_reserved_device_name(std::string_view component);

// The full Unicode lower-case form of UTF-8 text (root locale, final sigma included): the one
// mapping every index key and every case-insensitive name comparison of the store uses. Invalid
// UTF-8 sequences become U+FFFD.
[[nodiscard]] std::string asset_key_lower_case(std::string_view text);

// The first `count` characters of UTF-8 text, cut at a character boundary; an invalid byte counts
// as one character and is kept as it is.
[[nodiscard]] std::string truncate_to_chars(std::string_view text, std::size_t count);

// The first 160 characters of a text.
[[nodiscard]] std::string asset_path_excerpt(std::string_view text);

// Bytes decoded as UTF-8 with U+FFFD for each invalid sequence, then cut to 160 characters.
[[nodiscard]] std::string lossy_path_excerpt(std::span<const std::uint8_t> bytes);
[[nodiscard]] std::string lossy_path_excerpt(std::string_view bytes);

}  // namespace zk::assets
