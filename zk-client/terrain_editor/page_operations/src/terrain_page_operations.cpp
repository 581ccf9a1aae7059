// The preparation of a terrain from the document and the starting-terrain library's checks.
#include "zk/terrain_page_operations/terrain_page_operations.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "zk/terrain/saved_terrain.h"
#include "zk/terrain_jobs/terrain_jobs.h"

namespace zk::terrain_page_operations {
namespace {

// Copies the text, because the error side of these results owns its string; the returned value
// converts to whichever expected type the caller returns.
[[nodiscard]] std::unexpected<std::string> refuse(std::string_view text) {
  return std::unexpected(std::string(text));
}

// The ticket and the code made for it are dropped together, so neither is left describing a
// request that is gone. The request counter is not wound back, so a spent identity is not handed
// out again.
void forget_request(terrain_document::TerrainDocument& document) {
  document.outstanding_request.reset();
  document.code_for_request.reset();
}

}  // namespace

std::expected<std::string, std::string> prepare_document_terrain(terrain_document::TerrainDocument& document,
                                                                 const PreparationPlace& place,
                                                                 TerrainToPrepare terrain) {
  // The checks that need no identity come first, so a busy slot or missing game data leaves the
  // request counter alone.
  if (!place.slot.empty()) return refuse(kJobRunningText);
  if (place.store == nullptr) return refuse(kNoGameDataText);
  // This changes the by-value copy, not the caller's request. It has to precede the validation and
  // the build request, which both read the border; a mission's border stays as given.
  if (terrain.kind == PreparedTerrainKind::OriginalStart) terrain.request.top_border = terrain.request.cavern;
  auto ticket = terrain_document::next_terrain_request_id(document);
  // No ticket was issued on this path, so there is nothing of this call to forget. From here on,
  // each failure must call forget_request before it returns.
  if (!ticket) return std::unexpected(std::move(ticket).error().message());
  if (auto valid = terrain::validate_terrain_request(terrain.request); !valid) {
    forget_request(document);
    return std::unexpected(std::move(valid).error().message());
  }
  // The identity travels with the build, which lets the finished result be matched with the
  // outstanding request.
  terrain::TerrainBuildRequest build =
      terrain_document::terrain_preparation_request(terrain.request, terrain.drawing, ticket->identity);
  if (auto started = terrain_jobs::start_terrain_preparation(place.slot, place.store, std::move(build));
      !started) {
    forget_request(document);
    return std::unexpected(std::move(started).error());
  }
  // Attached after the start has succeeded, so a refused start leaves the slot without a
  // fingerprint.
  data_source::attach_setup_fingerprint(place.slot, place.setup_fingerprint);
  if (terrain.kind == PreparedTerrainKind::Mission) {
    return fmt::format("Preparing mission {}'s terrain… Previous Setup retained until Apply.",
                       terrain.number);
  }
  return fmt::format("Preparing original terrain {}… Previous Setup retained until Apply.", terrain.number);
}

bool same_game_data_folder(const std::optional<std::filesystem::path>& a,
                           const std::optional<std::filesystem::path>& b) {
  // Two unset folders count as different, so a library without a folder matches nothing.
  if (!a || !b) return false;
  // Iterating a path skips repeated separators: "/games//earlier" equals "/games/earlier". The
  // comparison is of text alone and does not consult the disk, so a "." component or another
  // letter case makes a difference.
  return std::ranges::equal(*a, *b);
}

std::expected<std::string, std::string> choose_starting_terrain(
    terrain_document::TerrainDocument& document, const PreparationPlace& place,
    const StartingTerrainLibrary* library, const std::optional<std::filesystem::path>& current_folder,
    std::optional<std::size_t> choice) {
  if (library == nullptr) return refuse(kNoLibraryText);
  if (!same_game_data_folder(library->folder, current_folder)) return refuse(kOtherFolderText);
  // The choice counts from 0 and the sentence from 1: with five terrains, 2 is announced as
  // terrain 3 and 5 is refused. The emptiness test must stand before the value is read.
  if (!choice || *choice >= library->terrains.size()) return refuse(kNoChoiceText);
  const StartingTerrain& chosen = library->terrains[*choice];
  return prepare_document_terrain(
      document, place,
      TerrainToPrepare{chosen.request, chosen.drawing, PreparedTerrainKind::OriginalStart,
                       static_cast<std::uint32_t>(*choice + 1)});
}

bool starting_library_needs_reload(const StartingTerrainLibrary* library,
                                   const std::array<std::uint8_t, 32>& current_identity,
                                   const std::optional<std::filesystem::path>& current_folder) {
  // The null test comes first because the other two conditions read through the pointer.
  return library == nullptr || library->identity != current_identity ||
         !same_game_data_folder(library->folder, current_folder);
}

std::expected<void, std::string> apply_terrain_drafts(terrain_document::TerrainDocument& document,
                                                      const TerrainDrafts& drafts) {
  if (!document.current) return refuse(kNoTerrainText);
  // This reference and the pointer taken from it below look into the document, so they are good
  // just until replace_terrain_drawing installs the new terrain.
  const terrain_document::SavedTerrain& current = *document.current;
  const terrain::TerrainCodeDrafts code{
      .current = current.request,
      .code = drafts.code,
      .kind = drafts.kind,
      .decoration = drafts.decoration,
      .source_code = current.source_code ? &*current.source_code : nullptr,
  };
  auto request = terrain::parse_terrain_code(code);
  // The parse checks the request it makes.
  if (!request) return std::unexpected(std::move(request).error().message());
  std::expected<terrain_document::SavedTerrain, base::TextError> built = [&] {
    // An imported landscape takes precedence over the page's drawing. Otherwise the drawing's
    // bytes are copied into a plane of their own, so the shared bytes in the document are not
    // touched.
    if (drafts.imported_landscape != nullptr)
      return terrain::import_lnd_into_request(*request, drafts.imported_landscape);
    terrain::OneBitPlane drawing{
        .bytes = current.drawing != nullptr ? *current.drawing : std::vector<std::uint8_t>{},
        .width = terrain::kDrawingWidth,
        .height = terrain::kDrawingHeight};
    return terrain::import_editor_drawing(*request, drawing);
  }();
  if (!built) return std::unexpected(std::move(built).error().message());
  // The first change to the document, made once everything that can fail has succeeded; this is
  // what keeps a refusal free of effects. Forgetting the request afterwards leaves a preparation
  // still under way with no outstanding ticket to match.
  terrain_document::replace_terrain_drawing(document, *std::move(built));
  forget_request(document);
  return {};
}

}  // namespace zk::terrain_page_operations
