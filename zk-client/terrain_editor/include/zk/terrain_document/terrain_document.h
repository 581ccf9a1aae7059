// The terrain editor's document: the terrain being edited with bounded undo and redo histories of
// whole terrains, the snapshot that turns a series of brush strokes into one undo entry, the terrain
// as it was installed and the last complete one, and the revision and request identities that make
// late preparation results harmless. Every operation runs on the UI thread; refused operations leave
// the document as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/terrain/generated_terrain.h"
#include "zk/terrain/saved_terrain.h"
#include "zk/terrain/terrain_code.h"
#include "zk/ui/texture.h"

namespace zk::ui {
class UiContext;
}

namespace zk::terrain_document {

using terrain::SavedTerrain;
using terrain::SharedBytes;

// Each history keeps at most 32 terrains and at most 16 MiB of landscape and drawing bytes.
inline constexpr std::size_t kMaxTerrainHistoryEntries = 32;
inline constexpr std::uint64_t kMaxTerrainHistoryBytes = 16'777'216;
inline constexpr std::uint16_t kMaxBrushRadius = 80;
// The mask texture's colours as red, green, blue and alpha bytes.
inline constexpr std::uint8_t kMaskSolid[4] = {240, 240, 240, 255};
inline constexpr std::uint8_t kMaskClear[4] = {20, 20, 20, 255};

// The identity and revision of one preparation request.
struct TerrainRequestTicket {
  std::uint64_t identity = 0;
  std::uint64_t revision = 0;
  friend bool operator==(const TerrainRequestTicket&, const TerrainRequestTicket&) = default;
};

// The code a preparation request was made from.
struct RequestCode {
  TerrainRequestTicket ticket;
  terrain::TerrainCode code;
};

// The texture that shows the drawing and the revision it shows.
struct MaskTexture {
  ui::TextureHandle handle;
  bool shown = false;
  std::uint64_t revision = 0;
};

// The rectangle of drawing pixels, bounds included, that brush strokes changed between two revisions
// of the document: the mask texture showing `from_revision` needs only this part to show
// `to_revision`.
struct DrawingDamage {
  std::uint64_t from_revision = 0;
  std::uint64_t to_revision = 0;
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};

using TerrainHistory = std::deque<SavedTerrain>;

struct TerrainDocument {
  std::optional<TerrainRequestTicket> outstanding_request;
  TerrainHistory undo_history;  // oldest first
  TerrainHistory redo_history;  // oldest first
  std::optional<SavedTerrain> current;
  std::optional<SavedTerrain> baseline;
  std::optional<SavedTerrain> last_complete;
  std::optional<SavedTerrain> pending_snapshot;
  std::optional<RequestCode> code_for_request;
  std::uint64_t revision = 0;
  std::uint64_t request_counter = 0;
  std::optional<MaskTexture> mask_texture;
  // The pending stroke's own drawing, which `current` shows: while nothing else holds it, the next
  // brush application paints into it instead of into a fresh copy.
  std::shared_ptr<std::vector<std::uint8_t>> stroke_drawing;
  std::optional<DrawingDamage> drawing_damage;
};

// The bytes an entry counts against the history budget: its landscape and its drawing.
[[nodiscard]] std::uint64_t terrain_entry_bytes(const SavedTerrain& terrain) noexcept;

// Appends, dropping the oldest entries beyond 32.
void push_terrain_history(TerrainHistory& history, SavedTerrain terrain);
// Drops the oldest undo entries, then the oldest redo entries, while a history exceeds 16 MiB.
void trim_terrain_history(TerrainDocument& document);
// The strokes since the pending snapshot become one undo entry (the redo history is emptied), unless
// they left the terrain as it was.
void commit_pending_snapshot(TerrainDocument& document);
// Makes `terrain` current, the old current becoming an undo entry; an equal value changes nothing.
void install_current_terrain(TerrainDocument& document, SavedTerrain terrain);

[[nodiscard]] std::expected<void, base::TextError> begin_terrain_generation(
    TerrainDocument& document, const terrain::TerrainRequest& request);
void update_terrain_document(TerrainDocument& document, const SavedTerrain& terrain);
[[nodiscard]] std::expected<void, base::TextError> import_terrain_drawing(TerrainDocument& document,
                                                                          const terrain::OneBitPlane& image);
[[nodiscard]] std::expected<TerrainRequestTicket, base::TextError> next_terrain_request_id(
    TerrainDocument& document);
[[nodiscard]] std::expected<SharedBytes, base::TextError> current_landscape_bytes(
    const TerrainDocument& document);

// A finished preparation as it comes back from its job.
struct GeneratedTerrainResult {
  TerrainRequestTicket ticket;
  SharedBytes landscape;
  terrain::TerrainRequest request;
  std::optional<terrain::OneBitPlane> drawing;
  bool remember_type = false;
  std::optional<std::uint8_t> landscape_type;
};

// True when the result was installed; false when it was stale and dropped without a message.
[[nodiscard]] std::expected<bool, base::TextError> accept_generated_terrain(TerrainDocument& document,
                                                                            GeneratedTerrainResult result);

void undo_or_redo_terrain(TerrainDocument& document, bool undo);
void revert_terrain_document(TerrainDocument& document);
void replace_terrain_document(TerrainDocument& document, const std::optional<SavedTerrain>& terrain);
void replace_terrain_drawing(TerrainDocument& document, SavedTerrain terrain);

struct BrushPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// Paints (or erases) a disc of `radius` along the line between the two points, both clamped to the
// drawing. The first application after the snapshot paints into a copy of the drawing, which later
// ones paint over in place while no history, snapshot or other holder shares it; the changed pixels'
// rectangle joins the drawing's damage.
[[nodiscard]] std::expected<void, base::TextError> paint_terrain_brush(TerrainDocument& document,
                                                                       BrushPoint from, BrushPoint to,
                                                                       std::uint16_t radius, bool erase);

// The 1920 × 696 mask image of a drawing, four bytes a pixel.
[[nodiscard]] std::vector<std::uint8_t> terrain_mask_rgba(const SavedTerrain& terrain);

// Registers or refreshes the "terrain-editor-mask" texture; true when the mask is shown. A texture
// that shows the revision the drawing's damage starts from, when the damage reaches the current
// revision, takes only the damaged rectangle; any other change uploads the whole mask.
[[nodiscard]] bool upload_terrain_mask_texture(TerrainDocument& document, const ui::UiContext& context);

// The build request with which the document's terrain is prepared on the data worker: kind 1 with a
// drawing, else 0; the shape seed's lowest bit replaced by the cavern flag; `identity` as its tag.
[[nodiscard]] terrain::TerrainBuildRequest terrain_preparation_request(const terrain::TerrainRequest& request,
                                                                       SharedBytes drawing,
                                                                       std::uint64_t identity);

}  // namespace zk::terrain_document
