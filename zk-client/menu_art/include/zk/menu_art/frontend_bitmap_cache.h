// The bitmaps of the front-end executable as one build of the menu art asks for them: each id is
// looked up once (UK English, then US English, then whatever language is stored first), decoded
// once, and kept, a failed id included, for the rest of the build.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/menu_art/image_ops.h"

namespace zk::menu_art {

inline constexpr std::uint16_t kBitmapResourceType = 2;
inline constexpr std::uint16_t kLanguageEnglishUk = 2057;
inline constexpr std::uint16_t kLanguageEnglishUs = 1033;

// The resource lookup of the opened executable: (type, number, exact language, LANGID) to the
// payload, nothing, or a sentence. Without an exact language the first stored language is taken.
using FrontendResourceLookup = std::function<std::expected<std::optional<base::Bytes>, base::TextError>(
    std::uint16_t type, std::uint16_t number, bool exact_language, std::uint16_t langid)>;
// A bitmap resource's bytes to an opaque RGBA picture, or absent when the bitmap is refused.
using FrontendBitmapDecoder = std::function<std::optional<MenuArtImage>(base::Bytes)>;

// Bitmap id to its decoded picture, or to absent when it was not found or not decodable. An entry
// never changes once made; the cache lives for one build and is dropped with it.
struct FrontendBitmapCache {
  std::map<std::uint16_t, std::optional<MenuArtImage>> entries;
};

// The bitmap with that id, as a copy the caller owns.
[[nodiscard]] std::optional<MenuArtImage> cached_frontend_bitmap(FrontendBitmapCache& cache,
                                                                 const FrontendResourceLookup& lookup,
                                                                 const FrontendBitmapDecoder& decode,
                                                                 std::uint16_t id);

}  // namespace zk::menu_art
