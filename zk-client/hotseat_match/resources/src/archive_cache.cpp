// The parse-once cache of the preparation's DIR archives.
#include "zk/resources/archive_cache.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"

namespace zk::resources {
namespace {

// Turns an archive path and its bytes into one shared parsed archive, or an error text, and
// remembers either outcome under the normalised path. A repeat call with the same bytes is
// answered from the stored outcome, failures included, without parsing again. Other bytes under a
// known path are parsed afresh and replace the entry. The entry count and charged bytes bound the
// cache; a refusal for lack of room stores nothing.
base::TextError full() {
  return base::TextError(kArchiveCacheFull);
}

// Clamps to zero, because the unsigned subtraction would otherwise wrap to a huge allowance.
std::uint64_t remaining(const MatchArchiveCache& cache) noexcept {
  return cache.charged_bytes() > kMaxArchiveCacheBytes ? 0 : kMaxArchiveCacheBytes - cache.charged_bytes();
}

// Compares the whole content, so a hit never rests on path or length alone.
bool same_bytes(const CachedArchive& entry, base::Bytes bytes) noexcept {
  return entry.bytes != nullptr && entry.length == bytes.size() && entry.bytes->size() == bytes.size() &&
         std::equal(entry.bytes->begin(), entry.bytes->end(), bytes.begin());
}

}  // namespace

std::expected<SharedDirArchive, base::TextError> load_cached_dir_archive(MatchArchiveCache& cache,
                                                                         std::string_view path,
                                                                         base::Bytes bytes) {
  const auto normalised = assets::normalize_asset_path(path);
  if (!normalised) return std::unexpected(base::TextError(assets::display_asset_error(normalised.error())));
  const std::string& key = normalised->normalised;

  const auto found = cache.entries_.find(key);
  if (found != cache.entries_.end() && same_bytes(found->second, bytes)) {
    if (const auto* archive = std::get_if<SharedDirArchive>(&found->second.outcome)) return *archive;
    return std::unexpected(
        base::TextError(std::get<formats::DirArchiveError>(found->second.outcome).message()));
  }

  // Checked before the copy and the parse, so oversized input costs neither.
  if (cache.entries_.size() >= kMaxCachedArchives || bytes.size() > remaining(cache)) {
    return std::unexpected(full());
  }

  auto shared = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
  ++cache.parses_;
  auto parsed = formats::parse_shared_dir_archive(shared);
  if (!parsed) {
    // The length was checked against the budget above.
    cache.charged_ += bytes.size();
    cache.entries_.insert_or_assign(key, CachedArchive{std::move(shared), bytes.size(), parsed.error()});
    return std::unexpected(base::TextError(parsed.error().message()));
  }
  // The entry count is known only after parsing, hence this second budget check.
  const std::uint64_t charge = kArchiveEntrySlotCharge * parsed->entries().size() + bytes.size();
  if (charge > remaining(cache)) return std::unexpected(full());
  cache.charged_ += charge;
  auto archive = std::make_shared<const formats::OwnedDirArchive>(std::move(*parsed));
  cache.entries_.insert_or_assign(key, CachedArchive{std::move(shared), bytes.size(), archive});
  return archive;
}

}  // namespace zk::resources
