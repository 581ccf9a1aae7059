// The named terrain store of a desktop that keeps no saved terrains.
#include "zk/workshop_terrain_page/named_terrain_store.h"

namespace zk::workshop_terrain_page {
namespace {

// Both start methods refuse without touching the slot, so no job belongs to this store and its
// answer methods can turn down whatever they are given.
class UnavailableNamedTerrainStore final : public NamedTerrainStore {
 public:
  std::expected<void, std::string> start_named_terrain_load(
      data_source::DataJobSlot& /*slot*/, const std::optional<std::string>& /*folder*/) override {
    return std::unexpected(std::string(kNoTerrainStorage));
  }
  std::expected<void, std::string> start_named_terrain_save(data_source::DataJobSlot& /*slot*/,
                                                            const std::optional<std::string>& /*folder*/,
                                                            NamedTerrains /*terrains*/) override {
    return std::unexpected(std::string(kNoTerrainStorage));
  }
  std::optional<std::expected<NamedTerrains, std::string>> named_terrains_loaded(
      const data_source::UserContentLoaded& /*loaded*/) override {
    // Empty optional means the answer belongs to another job; an empty list would claim it as a
    // library holding no terrains.
    return std::nullopt;
  }
  std::optional<std::expected<NamedTerrains, std::string>> named_terrains_saved(
      const data_source::UserContentSaved& /*saved*/) override {
    return std::nullopt;
  }
};

}  // namespace

// Gives callers a real object, so they can use the interface without a null test and receive the
// refusal as an ordinary error.
std::shared_ptr<NamedTerrainStore> unavailable_named_terrain_store() {
  return std::make_shared<UnavailableNamedTerrainStore>();
}

}  // namespace zk::workshop_terrain_page
