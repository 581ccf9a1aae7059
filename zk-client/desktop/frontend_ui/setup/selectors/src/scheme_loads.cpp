// The scheme file loads on the data-job worker.
#include "zk/setup_selectors/scheme_loads.h"

#include <expected>
#include <utility>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_store.h"
#include "zk/assets/asset_stream.h"
#include "zk/base/bytes.h"
#include "zk/base/crash.h"
#include "zk/formats/option_scheme.h"
#include "zk/formats/weapon_scheme.h"

namespace zk::setup_selectors {
namespace {

using data_source::DataJobContext;
using data_source::DataJobMessage;
using data_source::Failed;

DataJobMessage cancelled() {
  return Failed{std::string(data_source::kLoadingCancelled)};
}

// The file's bytes when the index gives it at most `limit` bytes; a scheme file is small, and a
// larger one is refused before anything is read.
std::expected<assets::AssetFile, std::string> read_bounded(const assets::AssetStore& store,
                                                           const std::string& path, std::uint64_t limit) {
  const auto entry = assets::lookup_asset_entry(store, path);
  if (!entry) return std::unexpected(entry.error().message());
  if (entry->get().length > limit)
    return std::unexpected(
        assets::AssetError::file_too_large(entry->get().path, entry->get().length, limit).message());
  auto file = assets::read_asset_file(store, path);
  if (!file) return std::unexpected(file.error().message());
  return std::move(*file);
}

std::optional<std::string> start_load(data_source::DataJobSlot& slot,
                                      std::shared_ptr<const assets::AssetStore> store, std::string path,
                                      bool weapons) {
  ZK_CHECK(store != nullptr, "a scheme load is started only with an open data folder");
  auto body = [store = std::move(store), path = std::move(path), weapons](const DataJobContext& context) {
    return weapons ? run_weapon_scheme_load(*store, path, context)
                   : run_option_scheme_load(*store, path, context);
  };
  auto started = data_source::data_inspection_job_start(slot, std::move(body));
  if (!started) return std::move(started.error());
  return std::nullopt;
}

}  // namespace

DataJobMessage run_weapon_scheme_load(const assets::AssetStore& store, const std::string& path,
                                      const DataJobContext& context) {
  if (context.cancelled()) return cancelled();
  auto file = read_bounded(store, path, formats::kWeaponSchemeBytes);
  if (!file) return Failed{std::move(file.error())};
  auto scheme = formats::copy_weapon_scheme(base::Bytes(file->bytes));
  if (!scheme) return Failed{scheme.error().message()};
  if (context.cancelled()) return cancelled();
  return data_source::WeaponsFileRead{file->path, file->length,
                                      std::make_shared<const formats::WeaponScheme>(std::move(*scheme))};
}

DataJobMessage run_option_scheme_load(const assets::AssetStore& store, const std::string& path,
                                      const DataJobContext& context) {
  if (context.cancelled()) return cancelled();
  auto file = read_bounded(store, path, formats::kMaxOptionImportBytes);
  if (!file) return Failed{std::move(file.error())};
  const auto scheme = formats::read_option_scheme(base::Bytes(file->bytes));
  if (!scheme) return Failed{scheme.error().message()};
  if (context.cancelled()) return cancelled();
  return data_source::OptionsFileRead{std::move(file->bytes), file->path, file->length};
}

std::optional<std::string> start_weapon_scheme_inspection(data_source::DataJobSlot& slot,
                                                          std::shared_ptr<const assets::AssetStore> store,
                                                          std::string path) {
  return start_load(slot, std::move(store), std::move(path), true);
}

std::optional<std::string> start_option_scheme_inspection(data_source::DataJobSlot& slot,
                                                          std::shared_ptr<const assets::AssetStore> store,
                                                          std::string path) {
  return start_load(slot, std::move(store), std::move(path), false);
}

}  // namespace zk::setup_selectors
