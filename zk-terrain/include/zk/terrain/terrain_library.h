// The named terrain library ("ZKTLIB"): up to 64 terrains kept under names the user chose, each a
// whole terrain-v1 record, in one file checked by a SHA-256 digest. The reader checks every record
// with the terrain record's own reader and keeps its bytes; the entries are sorted by name, letter
// case ignored. The writer checks what the reader checks, so that it never writes a file the reader
// would refuse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zk/base/text_error.h"

namespace zk::terrain {

inline constexpr std::size_t kMinTerrainLibraryBytes = 46;
inline constexpr std::size_t kMaxTerrainLibraryBytes = 33'554'432;
inline constexpr std::size_t kMaxLibraryTerrains = 64;
inline constexpr std::size_t kMaxLibraryNameBytes = 32;
inline constexpr std::uint32_t kTerrainLibraryVersion = 1;

// One entry: its name and the bytes of its terrain-v1 record, digest included.
struct LibraryEntry {
  std::string name;
  std::shared_ptr<const std::vector<std::uint8_t>> record;
};

// The one rule of a terrain's name in both front ends and its sentence: 1 to 32 bytes, an ASCII
// letter or digit first, then ASCII letters, digits and spaces.
inline constexpr std::string_view kLibraryNameRule =
    "Use 1–32 letters or digits; spaces may follow the first character.";
// Characters a name field takes before the rule is asked, so that a name too long stays visible
// and is refused rather than cut while typing.
inline constexpr std::size_t kLibraryNameFieldChars = 64;
[[nodiscard]] bool is_valid_library_name(std::string_view name) noexcept;
// The rule with its sentence: nothing, or `kLibraryNameRule`.
[[nodiscard]] std::expected<void, std::string> check_library_name(std::string_view name);
// A name as the user typed it in a field that drops the spaces around it: the name without them
// when it then passes the rule, else the rule's sentence.
[[nodiscard]] std::expected<std::string, std::string> check_typed_library_name(std::string_view typed);
// Whether two names are the same with ASCII letter case ignored, and its negation.
[[nodiscard]] bool library_has_name(std::string_view a, std::string_view b) noexcept;
[[nodiscard]] bool library_lacks_name(std::string_view a, std::string_view b) noexcept;

// Saving a terrain under a name, the same steps on every terrain page: the name passes the rule
// (`check_library_name`); a name the library already holds (ASCII case ignored) asks the user first
// (`library_save_step`), and "Keep" leaves the library as it is; then `put_library_entry` writes the
// entry into the list that is written back. The steps work on any list of entries with a `name`: the
// file's entries, or a page's decoded terrains.
inline constexpr std::string_view kLibraryFullText = "The user terrain library contains 64 terrains.";

enum class LibrarySaveStep : std::uint8_t { Write, AskReplace };

template <class Entry>
[[nodiscard]] const Entry* library_entry_named(std::span<const Entry> entries, std::string_view name) {
  for (const Entry& entry : entries)
    if (library_has_name(entry.name, name)) return &entry;
  return nullptr;
}

template <class Entry>
[[nodiscard]] LibrarySaveStep library_save_step(std::span<const Entry> entries, std::string_view name) {
  return library_entry_named(entries, name) != nullptr ? LibrarySaveStep::AskReplace : LibrarySaveStep::Write;
}

// Puts `entry` into the list: it replaces the entry of the same name (ASCII case ignored), which
// takes the name as newly typed, or is appended while the list holds fewer than 64. Refused with
// the rule's sentence or `kLibraryFullText`, the list unchanged. The caller sorts before writing.
template <class Entry>
[[nodiscard]] std::expected<void, std::string> put_library_entry(std::vector<Entry>& entries, Entry entry) {
  if (std::expected<void, std::string> checked = check_library_name(entry.name); !checked) return checked;
  for (Entry& held : entries) {
    if (library_has_name(held.name, entry.name)) {
      held = std::move(entry);
      return {};
    }
  }
  if (entries.size() >= kMaxLibraryTerrains) return std::unexpected(std::string(kLibraryFullText));
  entries.push_back(std::move(entry));
  return {};
}

// Sorts the entries by their names in ASCII lower case, compared as bytes; equal names keep their
// order.
void sort_library_entries(std::vector<LibraryEntry>& entries);

[[nodiscard]] std::expected<std::vector<LibraryEntry>, base::TextError> decode_terrain_library(
    std::span<const std::uint8_t> bytes);
[[nodiscard]] std::expected<std::vector<std::uint8_t>, base::TextError> encode_terrain_library(
    std::span<const LibraryEntry> entries);

}  // namespace zk::terrain
