// The cached lookup of front-end bitmaps: three lookups at most per id and build, one decode.
#include "zk/menu_art/frontend_bitmap_cache.h"

namespace zk::menu_art {

std::optional<MenuArtImage> cached_frontend_bitmap(FrontendBitmapCache& cache,
                                                   const FrontendResourceLookup& lookup,
                                                   const FrontendBitmapDecoder& decode, std::uint16_t id) {
  if (const auto found = cache.entries.find(id); found != cache.entries.end()) return found->second;

  struct Attempt {
    bool exact;
    std::uint16_t langid;
  };
  constexpr Attempt kAttempts[] = {{true, kLanguageEnglishUk}, {true, kLanguageEnglishUs}, {false, 0}};
  std::optional<MenuArtImage> picture;
  for (const Attempt& attempt : kAttempts) {
    // A lookup that fails counts as not found: its sentence is dropped and the next language tried.
    const auto bytes = lookup(kBitmapResourceType, id, attempt.exact, attempt.langid);
    if (!bytes || !bytes->has_value()) continue;
    // The first data found ends the search, decodable or not.
    picture = decode(**bytes);
    break;
  }
  return cache.entries.emplace(id, std::move(picture)).first->second;
}

}  // namespace zk::menu_art
