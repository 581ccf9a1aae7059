/*
 * Serves repeated whole-file reads from memory. A path is normalised, looked up in the map and
 * handed to the reader only on a miss; the bytes or the missing-file error are then stored under
 * the normalised path. The byte total must change together with the map, because the bound check
 * relies on it. Nothing here locks, so calls on one cache must not overlap.
 */
#include "zk/preparation_reads/preparation_reads.h"

#include <utility>

#include "zk/assets/asset_path.h"
#include "zk/assets/asset_store.h"
#include "zk/base/crash.h"

namespace zk::preparation_reads {

StoreFileReader::StoreFileReader(std::shared_ptr<const assets::AssetStore> store) : store_(std::move(store)) {
  ZK_CHECK(store_ != nullptr, "a preparation read cache needs an opened asset store");
}

std::optional<assets::FileStamp> AssetFileReader::file_stamp(std::string_view) {
  return std::nullopt;
}

std::expected<assets::AssetFile, assets::AssetError> StoreFileReader::read_file(std::string_view path) {
  return assets::read_asset_file(*store_, path);
}

std::optional<assets::FileStamp> StoreFileReader::file_stamp(std::string_view path) {
  const auto entry = assets::lookup_asset_entry(*store_, path);
  // A failed lookup gives the same empty stamp as a reader without an index.
  if (!entry) return std::nullopt;
  return entry->get().stamp;
}

assets::AssetError clone_asset_error(const assets::AssetError& error) {
  return error;
}
assets::AssetFile clone_asset_file(const assets::AssetFile& file) {
  return file;
}

PreparationReads::PreparationReads(std::shared_ptr<AssetFileReader> reader) : reader_(std::move(reader)) {
  ZK_CHECK(reader_ != nullptr, "a preparation read cache needs a reader");
}

PreparationReads::PreparationReads(std::shared_ptr<AssetFileReader> reader,
                                   std::map<std::string, CachedRead> entries)
    : PreparationReads(std::move(reader)) {
  ZK_CHECK(entries.size() <= kMaxCachedReads, "cached preparation reads beyond the entry bound");
  std::uint64_t total = 0;
  for (const auto& [path, cached] : entries) {
    if (const auto* cached_file = std::get_if<CachedFile>(&cached)) {
      total += cached_file->file.bytes.size();
      ZK_CHECK(total <= kMaxCachedBytes, "cached preparation reads beyond the byte bound");
    }
  }
  // Moved only after the loop, which still reads the parameter.
  entries_ = std::move(entries);
  total_bytes_ = total;
}

std::map<std::string, CachedRead> PreparationReads::take_entries() noexcept {
  // Reset with the map, or later reads would be charged for bytes no longer held.
  total_bytes_ = 0;
  return std::exchange(entries_, {});
}

std::expected<assets::AssetFile, assets::AssetError> PreparationReads::read(std::string_view path) {
  const auto normalised = assets::normalize_asset_path(path);
  if (!normalised) return std::unexpected(normalised.error());
  const std::string& key = normalised->normalised;

  // The lookup comes before the bound checks, so a full cache still answers for paths it knows.
  if (const auto found = entries_.find(key); found != entries_.end()) {
    if (const auto* cached = std::get_if<CachedFile>(&found->second)) return clone_asset_file(cached->file);
    return std::unexpected(clone_asset_error(std::get<assets::AssetError>(found->second)));
  }

  auto read = reader_->read_file(key);
  const auto limit_error = [&] { return assets::AssetError::index_limit(kCacheLimitName, key); };
  if (!read) {
    // Any other failure leaves no entry, so the next call for this path asks the reader again.
    if (read.error().cause != assets::AssetError::Cause::Missing)
      return std::unexpected(std::move(read.error()));
    // A missing file adds no bytes but takes one of the 256 entries; with all taken, a newly
    // missing path reports the limit instead.
    if (entries_.size() >= kMaxCachedReads) return std::unexpected(limit_error());
    entries_.insert_or_assign(key, clone_asset_error(read.error()));
    return std::unexpected(std::move(read.error()));
  }

  const std::uint64_t length = read->bytes.size();
  // The total never exceeds the bound, so the unsigned subtraction cannot wrap. With 60 MiB held,
  // a 4 MiB file still fits and a larger one is refused.
  if (length > kMaxCachedBytes - total_bytes_ || entries_.size() >= kMaxCachedReads) {
    return std::unexpected(limit_error());
  }
  total_bytes_ += length;
  // The store re-checks the file against its index entry while it reads it, so the entry's stamp is
  // the identity of exactly these bytes.
  entries_.insert_or_assign(key, CachedFile{clone_asset_file(*read), reader_->file_stamp(key)});
  // The map holds its own copy, so the original can be moved out.
  return std::move(*read);
}

std::expected<assets::AssetFile, assets::AssetError> read_through_preparation_cache(PreparationReads& reads,
                                                                                    std::string_view path) {
  return reads.read(path);
}

}  // namespace zk::preparation_reads
