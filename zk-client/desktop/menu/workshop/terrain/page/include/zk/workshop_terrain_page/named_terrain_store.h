// The seam of the named terrain library's file: loading the user's saved terrains and writing them,
// each as the job of the desktop's data job slot, and telling the answers of those jobs apart from
// the answers of other jobs. The program's store keeps them in the named terrain library file of the
// user's folder.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/terrain/saved_terrain.h"

namespace zk::data_source {
struct DataJobSlot;
struct UserContentLoaded;
struct UserContentSaved;
}  // namespace zk::data_source

namespace zk::workshop_terrain_page {

struct NamedTerrain {
  std::string name;
  terrain::SavedTerrain terrain;
};
using NamedTerrains = std::vector<NamedTerrain>;

class NamedTerrainStore {
 public:
  NamedTerrainStore() = default;
  NamedTerrainStore(const NamedTerrainStore&) = delete;
  NamedTerrainStore& operator=(const NamedTerrainStore&) = delete;
  virtual ~NamedTerrainStore() = default;

  // Starts reading the saved terrains of the user folder; the refusal sentence otherwise.
  [[nodiscard]] virtual std::expected<void, std::string> start_named_terrain_load(
      data_source::DataJobSlot& slot, const std::optional<std::string>& user_folder) = 0;
  // Starts writing `terrains` to the user folder, the old file replaced only once the new one is
  // complete; the refusal sentence otherwise.
  [[nodiscard]] virtual std::expected<void, std::string> start_named_terrain_save(
      data_source::DataJobSlot& slot, const std::optional<std::string>& user_folder,
      NamedTerrains terrains) = 0;
  // The terrains a finished load read or a finished save wrote, or the job's failure; none when the
  // answer is not one of this store's jobs.
  [[nodiscard]] virtual std::optional<std::expected<NamedTerrains, std::string>> named_terrains_loaded(
      const data_source::UserContentLoaded& loaded) = 0;
  [[nodiscard]] virtual std::optional<std::expected<NamedTerrains, std::string>> named_terrains_saved(
      const data_source::UserContentSaved& saved) = 0;
};

}  // namespace zk::workshop_terrain_page
