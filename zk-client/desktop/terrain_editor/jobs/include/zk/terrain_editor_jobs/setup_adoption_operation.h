// The editor block's side of an adopted terrain: the data source's currency checks see the block
// through an adoption view, and the accepted result goes through `accept_adopted_terrain`, the
// refresh of the text fields and the appearance upload.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "zk/data_source/adopted_terrain.h"
#include "zk/terrain_editor_jobs/setup_adoption.h"
#include "zk/terrain_editor_jobs/terrain_desktop.h"

namespace zk::ui {
class UiContext;
}

namespace zk::terrain_editor_jobs {

// The editor's adoption operation over one desktop view. The adopted terrain's prepared resources
// are handed to `install` (the Setup's installation of its user terrain); the appearance record,
// when one is given, is a `terrain_editor::TerrainPreview`.
class SetupTerrainAdoption final : public data_source::TerrainEditorAdoption {
 public:
  SetupTerrainAdoption(TerrainDesktop& desktop, const ui::UiContext* context, AdoptionInstall install,
                       std::string& setup_terrain_notice);
  [[nodiscard]] std::expected<void, std::string> adopt(data_source::TerrainEditorAdoptionState& editor,
                                                       data_source::TerrainAdopted& result) override;
  void refresh_fields(data_source::TerrainEditorAdoptionState& editor) override;
  [[nodiscard]] std::optional<std::string> upload_appearance(const ui::UiContext* context,
                                                             data_source::BoxedRecord appearance) override;

 private:
  TerrainDesktop& desktop_;
  const ui::UiContext* context_;
  AdoptionInstall install_;
  std::string& setup_terrain_notice_;
};

// Whether the editor waits for an adoption's result.
[[nodiscard]] bool adoption_pending(const TerrainDesktop& desktop);

// The adoption view of the editor block: its kind 5 job as the pending request, its document as
// the current and shown one, and the Setup case while a regeneration is pending on the Setup.
[[nodiscard]] data_source::TerrainEditorAdoptionState adoption_view(const TerrainDesktop& desktop);

// Applies an adoption's result to the editor block; a result that no longer answers the block's
// job is dropped without a word, a refusal's sentence becomes `editor_status` (and the status line
// on the Setup), and the block's job, document and the stream stay as they were.
void apply_setup_adoption(TerrainDesktop& desktop, const ui::UiContext* context,
                          data_source::TerrainAdopted result, const AdoptionInstall& install,
                          std::string& setup_terrain_notice);

}  // namespace zk::terrain_editor_jobs
