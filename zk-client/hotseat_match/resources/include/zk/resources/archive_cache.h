// The parsed DIR archives of one match preparation, keyed by normalised path, so that an archive
// that several loaders ask for is parsed once however often it is requested. A request carries the
// path as its caller named it and the file's bytes as the caller read them; an entry answers only
// a request with the same bytes. Failed parses are kept like successful ones. The cache holds at
// most 256 archives and is charged for their bytes and entry slots, up to 64 MiB; charges are never
// given back.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/formats/dir_archive.h"
#include "zk/formats/owned_dir_archive.h"

namespace zk::resources {

inline constexpr std::size_t kMaxCachedArchives = 256;
inline constexpr std::uint64_t kMaxArchiveCacheBytes = 67'108'864;
// The charge of one entry slot of a parsed archive's entry list.
inline constexpr std::uint64_t kArchiveEntrySlotCharge = 80;
inline constexpr std::string_view kArchiveCacheFull =
    "Parsed match archives exceed the bounded preparation cache.";

using SharedDirArchive = std::shared_ptr<const formats::OwnedDirArchive>;

struct CachedArchive {
  formats::SharedBytes bytes;  // never changed
  std::uint64_t length = 0;
  std::variant<SharedDirArchive, formats::DirArchiveError> outcome;
};

class MatchArchiveCache {
 public:
  [[nodiscard]] const std::map<std::string, CachedArchive, std::less<>>& entries() const noexcept {
    return entries_;
  }
  [[nodiscard]] std::uint64_t charged_bytes() const noexcept { return charged_; }
  // Parses performed; a request served from the cache does not count.
  [[nodiscard]] std::uint64_t parses() const noexcept { return parses_; }
  // Drops the parsed archives (the initial world is complete); the counters stay.
  void clear() noexcept { entries_.clear(); }

 private:
  friend std::expected<SharedDirArchive, base::TextError> load_cached_dir_archive(MatchArchiveCache& cache,
                                                                                  std::string_view path,
                                                                                  base::Bytes bytes);
  std::map<std::string, CachedArchive, std::less<>> entries_;
  std::uint64_t charged_ = 0;
  std::uint64_t parses_ = 0;
};

// The parsed archive of `bytes` read from `path`: from the cache when it holds the same bytes for the
// path, else parsed now and stored (replacing an older entry for the path). A path the asset rules
// refuse gives the asset error's text, a parse failure the DIR archive error's text (cached too), a
// full cache the bounded-cache sentence; the cache is left as it was on every refusal.
[[nodiscard]] std::expected<SharedDirArchive, base::TextError> load_cached_dir_archive(
    MatchArchiveCache& cache, std::string_view path, base::Bytes bytes);

}  // namespace zk::resources
