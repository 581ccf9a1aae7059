// Applying an adopted terrain: the terrain editor's adoption result is taken only while everything
// it was prepared from is still current (the view, the pending request, the prepared terrain, the
// document, the terrain request, the folder and the store), handed to the editor's adoption
// operation, and on success made the editor's current terrain.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "zk/data_source/data_job_message.h"
#include "zk/data_source/data_source_state.h"
#include "zk/terrain/terrain_code.h"

namespace zk::ui {
class UiContext;
}

namespace zk::data_source {

// The terrain editor's pending job request.
struct PendingTerrainRequest {
  enum class Kind : std::uint8_t { None, Adoption, Other };
  Kind kind = Kind::None;
  std::shared_ptr<const assets::AssetStore> store;
  std::uint64_t document = 0;
  std::optional<std::string> folder;
  terrain::TerrainRequest request;
  std::optional<std::uint32_t> value;
  std::uint64_t request_id = 0;
};

// What applying an adopted terrain reads and changes of the terrain editor and the setup.
struct TerrainEditorAdoptionState {
  PendingTerrainRequest pending;
  std::uint8_t preparation_state = 0;  // 1: a prepared terrain is held
  std::shared_ptr<const assets::AssetStore> prepared_from;
  std::uint64_t current_document = 0;
  std::uint64_t shown_document = 0;
  std::optional<terrain::TerrainRequest> editor_request;
  std::optional<std::string> pending_text;
  BoxedRecord prepared_terrain;
  BoxedRecord current_terrain;
  BoxedRecord prepared_appearance;
  std::optional<terrain::TerrainRequest> current_request;
  std::optional<std::string> current_folder;
  std::uint32_t selection_value = 0;
  std::string status;
  bool setup_apply_terrain = false;
  std::uint8_t focus_return = 0;
  std::uint8_t setup_terrain_focus_return = 0;
  bool job_marker = false;
};

// The editor's side: its adoption operation (the failure's sentence), which may take the prepared
// terrain over from the result, the refresh of its text fields and the appearance texture's upload
// (the upload's sentence when it fails).
class TerrainEditorAdoption {
 public:
  TerrainEditorAdoption() = default;
  TerrainEditorAdoption(const TerrainEditorAdoption&) = delete;
  TerrainEditorAdoption& operator=(const TerrainEditorAdoption&) = delete;
  virtual ~TerrainEditorAdoption() = default;
  [[nodiscard]] virtual std::expected<void, std::string> adopt(TerrainEditorAdoptionState& editor,
                                                               TerrainAdopted& result) = 0;
  virtual void refresh_fields(TerrainEditorAdoptionState& editor) = 0;
  [[nodiscard]] virtual std::optional<std::string> upload_appearance(const ui::UiContext* context,
                                                                     BoxedRecord appearance) = 0;
};

void apply_adopted_terrain(DataSourceState& state, TerrainEditorAdoptionState& editor, PageRef page,
                           const ui::UiContext* context, TerrainAdopted result,
                           TerrainEditorAdoption& operation);

}  // namespace zk::data_source
