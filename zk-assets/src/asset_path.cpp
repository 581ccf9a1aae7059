// The path rules of the game-data folder, applied to the text alone: Windows file-name rules so
// that no accepted path climbs out of its folder or names a device, and Windows-1252 so that every
// accepted name can be written back into the earlier game's files.
#include "zk/assets/asset_path.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "zk/assets/asset_error.h"
#include "zk/base/ascii.h"
#include "zk/base/byte_text.h"
#include "zk/base/crash.h"
#include "zk/base/debug_text.h"
#include "zk/base/unicode_case.h"
#include "zk/base/windows_1252.h"

namespace zk::assets {
namespace {

using zk::base::ascii_equal_ignoring_case;
using zk::base::ascii_lower;

// Lets normalize_asset_path skip the Windows-1252 check for plain names. The cast matters where
// char is signed: a byte such as 0xC3 would be negative there and pass as ASCII.
bool ascii_only(std::string_view text) noexcept {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Control characters, DEL and the range up to 0x9F are refused along with the punctuation. Slashes
// are not listed because the path has been split at them before a component gets here.
bool invalid_windows_character(char32_t c) noexcept {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  switch (c) {
    case U'<':
    case U'>':
    case U':':
    case U'"':
    case U'|':
    case U'?':
    case U'*':
      return true;
    default:
      return false;
  }
}

// Only the part before the first dot counts, without its trailing spaces, so "nul .txt" is reduced
// to "nul" and refused. "com1.txt" is refused as well, while "com0" and "com10" pass: 0 is outside
// 1 to 9, and five bytes qualify only with one of the two-byte endings below.
bool reserved_device_name(std::string_view component) {
  std::string_view stem = component.substr(0, component.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  if (stem.size() == 3) {
    for (const std::string_view name : {"aux", "con", "nul", "prn"}) {
      if (ascii_equal_ignoring_case(stem, name)) return true;
    }
  }
  // Lower-casing keeps the byte length of Windows-1252 text, so only stems of four or five bytes
  // can name a numbered device.
  if (stem.size() != 4 && stem.size() != 5) return false;
  const std::string lower = asset_key_lower_case(stem);
  const std::string_view view(lower);
  if (!view.starts_with("com") && !view.starts_with("lpt")) return false;
  if (view.size() == 4) return view[3] >= '1' && view[3] <= '9';
  if (view.size() == 5)
    return view.ends_with("\xC2\xB9") || view.ends_with("\xC2\xB2") || view.ends_with("\xC2\xB3");
  return false;
}

// Rules 6b to 6g for one component.
std::optional<AssetPathProblem> component_problem(std::string_view component) {
  // Comes before the trailing-dot rule, which would otherwise report "." and ".." as aliases.
  // "..." is no traversal and does end up there.
  if (component == "." || component == "..") return AssetPathProblem::Traversal;
  // Must precede the calls to back() below, which are undefined on an empty string. "a//b" and
  // "a/" both produce an empty component.
  if (component.empty()) return AssetPathProblem::EmptyComponent;
  if (component.size() > kMaxAssetComponentBytes) return AssetPathProblem::TooLong;
  for (std::size_t pos = 0; pos < component.size();) {
    if (invalid_windows_character(zk::base::next_utf8(component, pos)))
      return AssetPathProblem::InvalidWindowsCharacter;
  }
  // Windows drops trailing dots and spaces, so "a.txt." would open a.txt under a second key. Since
  // this is tested first, "nul." is reported as an alias, not as a reserved name.
  if (component.back() == '.' || component.back() == ' ') return AssetPathProblem::TrailingWindowsAlias;
  if (reserved_device_name(component)) return AssetPathProblem::ReservedWindowsName;
  return std::nullopt;
}

}  // namespace

// Indexed by the enumerator's value, so the order must follow the declaration of AssetPathProblem.
std::string_view asset_path_problem_name(AssetPathProblem problem) noexcept {
  static constexpr std::array<std::string_view, 10> kNames = {"Empty",
                                                              "Absolute",
                                                              "TooLong",
                                                              "TooDeep",
                                                              "UnsupportedEncoding",
                                                              "EmptyComponent",
                                                              "Traversal",
                                                              "InvalidWindowsCharacter",
                                                              "TrailingWindowsAlias",
                                                              "ReservedWindowsName"};
  const auto index = static_cast<std::size_t>(problem);
  return index < kNames.size() ? kNames[index] : "Empty";
}

bool is_reserved_device_name(std::string_view component) {
  return reserved_device_name(component);
}

// Lowers letters beyond ASCII too, so É and é give the same key. Keys of the index and of
// normalised paths must come from this one function, or lookups and the collision test would miss
// matches.
std::string asset_key_lower_case(std::string_view text) {
  return zk::base::unicode_lower_case(text);
}

// Counts characters, not bytes, so a cut never splits a UTF-8 sequence: two characters of "aéb"
// are three bytes. A shorter text is returned whole.
std::string truncate_to_chars(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t chars = 0; chars < count && pos < text.size(); ++chars)
    (void)zk::base::next_utf8(text, pos);
  return std::string(text.substr(0, pos));
}

std::string asset_path_excerpt(std::string_view text) {
  return truncate_to_chars(text, kMaxExcerptChars);
}

// Decodes and re-encodes each character instead of slicing the input, since the index walk passes
// names that failed the UTF-8 test.
std::string lossy_path_excerpt(std::string_view bytes) {
  std::string out;
  std::size_t pos = 0;
  for (std::size_t chars = 0; chars < kMaxExcerptChars && pos < bytes.size(); ++chars) {
    zk::base::append_utf8(out, zk::base::next_utf8(bytes, pos));
  }
  return out;
}

std::string lossy_path_excerpt(std::span<const std::uint8_t> bytes) {
  return lossy_path_excerpt(base::bytes_text(bytes));
}

// Turns Data\LEVEL\A.dir into the normalised Data/LEVEL/A.dir and the key data/level/a.dir. The
// first problem found decides the error, so the order of the checks is part of the result.
std::expected<AssetPath, AssetError> normalize_asset_path(std::string_view path) {
  const auto refuse = [&](AssetPathProblem problem) {
    return std::unexpected(AssetError::invalid_path(asset_path_excerpt(path), problem));
  };
  if (path.empty()) return refuse(AssetPathProblem::Empty);
  if (path.size() > kMaxAssetPathBytes) return refuse(AssetPathProblem::TooLong);
  // Only the verdict of the encoding matters; it also proves the text is valid UTF-8.
  if (!ascii_only(path) && !zk::base::encode_windows_1252(path))
    return refuse(AssetPathProblem::UnsupportedEncoding);
  // Without this test a leading slash would be reported as an empty component. A drive path such
  // as C:\x passes here and is refused for its colon.
  if (path.front() == '/' || path.front() == '\\') return refuse(AssetPathProblem::Absolute);

  std::string normalised(path);
  for (char& c : normalised) {
    if (c == '\\') c = '/';
  }
  std::size_t count = 0;
  std::size_t start = 0;
  for (;;) {
    // When no slash is left, find returns npos, the largest size_t, and min turns it into the end
    // of the text.
    const std::size_t end = std::min(normalised.find('/', start), normalised.size());
    // Counted before the component is examined, so the first one past the limit gives TooDeep
    // whatever it contains.
    if (++count > kMaxAssetPathComponents) return refuse(AssetPathProblem::TooDeep);
    if (const auto problem = component_problem(std::string_view(normalised).substr(start, end - start))) {
      return refuse(*problem);
    }
    if (end == normalised.size()) break;
    start = end + 1;
  }
  AssetPath out;
  // The key has to be made before the next line moves the text away.
  out.key = asset_key_lower_case(normalised);
  out.normalised = std::move(normalised);
  return out;
}

}  // namespace zk::assets
