// The menu texts of the front-end executable: its string-table blocks (resource type 6), each 16
// counted UTF-16 strings, turned into the id-to-text table of one language, with the list of every
// language the executable offers. The result is the language catalogue that the language import
// saves.
#pragma once

#include <cstdint>
#include <expected>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/formats/language_cache.h"
#include "zk/frontend_menu/resource_directory.h"

namespace zk::frontend_menu {

inline constexpr std::uint16_t kMaxStringBlockNumber = 4096;
inline constexpr std::size_t kStringsPerBlock = 16;
inline constexpr std::size_t kMaxStringUnits = 4096;
inline constexpr std::uint64_t kMaxSelectedBlockBytes = 2097152;
inline constexpr std::uint64_t kMaxSelectedTextBytes = 3145728;
inline constexpr std::size_t kMaxStringEntries = 65536;

// Every string-table leaf of every language, in tree order, block numbers checked.
[[nodiscard]] std::expected<std::vector<ListedResource>, TextError> frontend_string_blocks(
    const FrontendImage& image);

// `languages`: every language with a block; `strings`: the texts of `language`; `default_language`:
// the language loaded.
[[nodiscard]] std::expected<formats::FrontendLanguageCatalog, TextError> load_frontend_string_tables(
    base::Bytes executable, std::uint16_t language);

}  // namespace zk::frontend_menu
