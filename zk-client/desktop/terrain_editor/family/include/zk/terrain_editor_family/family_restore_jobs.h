// The terrain family restored from the user's folder: once a run, the family file is read on the
// data slot, checked by the family reader and its silhouettes painted as previews into a slot the
// worker shares with the editor; the answer makes that family the editor's, with the thumbnails the
// display can show. Without a file, or when the restore cannot start, the earlier game's five
// starting terrains are loaded instead; a file that cannot be used is never saved over in the run.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/profile_content/profile_content.h"
#include "zk/terrain_editor_family/family_file_jobs.h"
#include "zk/terrain_editor_jobs/terrain_desktop.h"

namespace zk::chooser {
class FamilyPreparationSlot;
}
namespace zk::ui {
class UiContext;
}

namespace zk::terrain_editor_family {

inline constexpr std::string_view kRestoringFamilyText = "Restoring the five saved landscape choices…";
inline constexpr std::string_view kFamilyRestoredText =
    "Five saved landscape choices restored. Setup is unchanged until Apply.";
inline constexpr std::string_view kFamilyNotPreparedText =
    "Terrain family was not prepared by its current request.";
inline constexpr std::string_view kFamilyChangedText = "Terrain family changed after preparation.";
inline constexpr std::string_view kFamilyUnavailableText = "Terrain family preparation is unavailable.";
inline constexpr std::string_view kFamilyWrongOperationText =
    "Terrain family completion has the wrong operation.";
inline constexpr std::string_view kRetainedFamilyTexture = "retained-terrain-family-";

// How the restore reads the family file: its bytes, nothing when there is no file, or the sentence.
using FamilyFileReader =
    std::function<std::expected<std::optional<std::vector<std::uint8_t>>, std::string>(
        const profile_content::ProfileContentFile&)>;

// The restore's worker: no file is an answer without bytes (no saved family); a file is checked by
// the family reader and left, with its previews, in the shared slot, which the answer's write holds
// until the editor takes it. Cancelled before the read it answers the cancellation; a worker that
// fails on the way leaves the slot as it was and answers `kFamilyUnavailableText`.
[[nodiscard]] data_source::DataJobMessage family_load_worker(
    const profile_content::ProfileContentFile& file,
    const std::shared_ptr<chooser::FamilyPreparationSlot>& slot, const data_source::DataJobContext& context,
    const FamilyFileReader& read_file = profile_content::read_profile_content);

// Starts the run's one restore of the family file; a later request, or a restore that cannot
// start, loads the starting-terrain library instead.
void start_terrain_family_load(terrain_editor_jobs::TerrainDesktop& desktop, const FamilyStorage& storage);

// A finished restore while the editor waits for it: the restored family (or, without a file, the
// starting-terrain library); false when the answer is not the restore's. Without a UI context the
// thumbnails are not registered.
[[nodiscard]] bool apply_family_load_result(terrain_editor_jobs::TerrainDesktop& desktop,
                                            const ui::UiContext* context,
                                            const data_source::UserContentLoaded& loaded);

}  // namespace zk::terrain_editor_family
