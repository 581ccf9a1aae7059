// The in-match captions: the short texts of the root HUD (commentary, kill messages by the number
// of tumbets killed, the name of the tumbet whose turn begins) and the status lines of a tumbet. The
// program does not store them; they are read at match preparation out of the earlier game's main
// executable, as data only, from the fixed addresses of the one build the program supports. Every
// address, count, length and placeholder is checked, so that another build, a damaged file or a
// changed text is refused rather than shown. Without the executable the match has no captions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"

namespace zk::assets {
struct AssetStore;
struct AssetFile;
struct AssetError;
}  // namespace zk::assets

namespace zk::root_captions {

inline constexpr std::string_view kCaptionExecutable = "tumbets2.exe";
inline constexpr std::uint32_t kCaptionImageBase = 0x400000;
inline constexpr std::uint64_t kMaxCaptionSourceBytes = 16u * 1024 * 1024;
// Every byte taken from the executable (pointers and texts with their NULs) counts against this.
inline constexpr std::size_t kMaxCaptionSelectionBytes = 16u * 1024;
inline constexpr std::size_t kMaxCaptionBytes = 128;
inline constexpr std::size_t kMaxStatusNameBytes = 32;
inline constexpr std::size_t kMaxStatusTextBytes = 128;
inline constexpr std::size_t kMaxCaptionNameBytes = 128;

inline constexpr std::size_t kCaptionTableCount = 21;
inline constexpr std::size_t kKillTableCount = 15;
inline constexpr std::size_t kStatusWeaponNameCount = 48;
inline constexpr std::size_t kStatusFormatCount = 7;
inline constexpr std::size_t kStatusTextCount = 6;

// Texts are byte strings in the earlier game's single-byte encoding, without their NUL.
struct OriginalCaptions {
  // Table k holds caption_table_size(k) texts of at most 128 bytes.
  std::array<std::vector<std::string>, kCaptionTableCount> caption_tables;
  std::string status_name;  // at most 32 bytes
  // Picked by a weapon index below 48 for the status line; at most 32 bytes each.
  std::array<std::string, kStatusWeaponNameCount> status_weapon_names;
  // In reading order, with the placeholder contracts of status_format_contract().
  std::array<std::string, kStatusFormatCount> status_formats;
  // In reading order: the two texts at fixed addresses, then the four read through pointer words.
  std::array<std::string, kStatusTextCount> status_texts;
  friend bool operator==(const OriginalCaptions&, const OriginalCaptions&) = default;
};

// The number of texts of caption table k (0 to 20).
[[nodiscard]] std::size_t caption_table_size(std::size_t table) noexcept;
// The placeholders of status format i in order: 's' for a text, 'd' for a number.
[[nodiscard]] std::string_view status_format_contract(std::size_t format) noexcept;

// Reads the captions out of the executable in the store. A missing executable gives absent captions;
// any other store failure gives the store's error text; a refused file gives the failing check's
// sentence. The file's indexed length is checked before it is read.
[[nodiscard]] std::expected<std::optional<OriginalCaptions>, base::TextError> read_original_captions(
    const assets::AssetStore& store);

// The same from a whole-file read already made (by the preparation's read cache): a missing file
// gives absent captions, any other read failure the store's error text.
[[nodiscard]] std::expected<std::optional<OriginalCaptions>, base::TextError> original_captions_from_read(
    const std::expected<assets::AssetFile, assets::AssetError>& read);

// The checks and reads on the executable's bytes alone (at most 16 MiB).
[[nodiscard]] std::expected<OriginalCaptions, base::TextError> parse_original_captions(
    base::Bytes executable);

// The check every caption text passes: no control byte, "%%" for a percent sign and at most one
// "%s". Gives whether the text holds "%s".
[[nodiscard]] std::expected<bool, base::TextError> check_caption_text(std::string_view text);

// The root caption of a kind (0 to 6; any other kind reads like kind 1): kind 5 takes a kill count 1
// to 15, the variant picks a caption modulo the table's size, and "%s" is replaced by the name (up
// to its first NUL). Nothing when the captions are absent.
[[nodiscard]] std::expected<std::optional<std::string>, base::TextError> select_root_caption(
    const std::optional<OriginalCaptions>& captions, std::uint32_t kind, std::uint32_t kill_count,
    std::uint8_t variant, std::string_view name);

// One argument of a status text: a text (bytes) or a signed number.
using StatusCaptionArgument = std::variant<std::string_view, std::int32_t>;

// Formats `format` with the arguments ("%s" a text, "%d" a number in signed decimal, "%%" a percent
// sign) and appends the result to `out`, which is left unchanged on failure.
[[nodiscard]] std::expected<void, base::TextError> format_actor_status_caption(
    std::string_view format, std::span<const StatusCaptionArgument> arguments, std::string& out);

}  // namespace zk::root_captions
