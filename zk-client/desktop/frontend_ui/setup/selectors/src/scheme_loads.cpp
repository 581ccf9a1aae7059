// The scheme file loads on the data-job worker: the job bodies are the scheme editor's supplied-file
// loads, so that the setup, the presets and the editor read and check a scheme file alike.
#include "zk/setup_selectors/scheme_loads.h"

#include <utility>

#include "zk/assets/asset_store.h"
#include "zk/base/crash.h"
#include "zk/scheme_editor_storage/scheme_storage.h"

namespace zk::setup_selectors {
namespace {

using data_source::DataJobContext;

std::optional<std::string> start_load(data_source::DataJobSlot& slot,
                                      std::shared_ptr<const assets::AssetStore> store, std::string path,
                                      bool weapons) {
  ZK_CHECK(store != nullptr, "a scheme load is started only with an open data folder");
  auto body = [store = std::move(store), path = std::move(path), weapons](const DataJobContext& context) {
    return weapons ? scheme_editor_storage::load_weapon_file_job(*store, path, context)
                   : scheme_editor_storage::load_option_file_job(*store, path, context);
  };
  auto started = data_source::data_inspection_job_start(slot, std::move(body));
  if (!started) return std::move(started.error());
  return std::nullopt;
}

}  // namespace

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
