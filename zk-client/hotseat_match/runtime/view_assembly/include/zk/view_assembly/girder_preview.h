// The girder preview's view of a prepared match: the cells of the match's girder bank, whose pixels
// are slots of the prepared terrain palette, and that palette with the colours the terrain and the
// girders registered in it.
#pragma once

#include <cstddef>
#include <optional>

#include "zk/presentation/rope_lines.h"

namespace zk::resources {
struct MatchResources;
}  // namespace zk::resources
namespace zk::terrain_tools {
struct GirderBank;
}  // namespace zk::terrain_tools

namespace zk::view_assembly {

// Reads the match resources' girder bank and terrain palette; both are borrowed, so the resources
// must outlive it. A match without a girder bank has no cells, and one without a prepared terrain
// palette has no girder palette, so that nothing is previewed.
class BankGirderPreview final : public presentation::GirderPreviewSource {
 public:
  explicit BankGirderPreview(const resources::MatchResources& resources);

  [[nodiscard]] std::optional<presentation::GirderCell> girder_cell(std::size_t index) const override;
  [[nodiscard]] const presentation::GirderPalette* girder_palette() const override;

 private:
  const terrain_tools::GirderBank* bank_ = nullptr;
  std::optional<presentation::GirderPalette> palette_;
};

}  // namespace zk::view_assembly
