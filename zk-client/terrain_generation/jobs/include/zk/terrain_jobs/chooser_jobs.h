// The terrain chooser's background work as jobs: the mission preparation, the chooser imports from
// the game data and from a folder the user picked, and the family restore on the data-job slot, and
// the mission landscape catalogue on a thread of its own. Each data job answers once through the
// terrain jobs' frame; a job cancelled at any of its check points answers "Loading cancelled.
// Previous resources retained." and leaves no part of its result behind.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "zk/chooser/chooser_import.h"
#include "zk/chooser/family_restore.h"
#include "zk/chooser/mission_catalogue.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/start_library/mission_job.h"

namespace zk::assets {
struct AssetStore;
}

namespace zk::chooser {
class StartLibraryServices;
}

namespace zk::terrain_jobs {

// The mission catalogue's thread, named within the system's 15 bytes.
inline constexpr std::string_view kMissionCatalogueThreadName = "zk-catalogue";

// Mission `mission` prepared on the slot for request `request`: `MissionPrepared`.
[[nodiscard]] std::expected<void, std::string> start_mission_preparation(
    data_source::DataJobSlot& slot, std::shared_ptr<const assets::AssetStore> store, std::uint64_t request,
    std::uint8_t mission, start_library::DescriptorProfileCheck profile_check);

// The import over the game data: `TerrainImported` boxing the `chooser::ChooserImport`, or the
// import's sentence.
[[nodiscard]] std::expected<data_source::DataJobMessage, std::string> import_game_data_terrain_job(
    const assets::AssetStore& store, const chooser::ChooserImportRequest& request,
    const chooser::StartLibraryServices& services, const data_source::DataJobContext& context);

// The import over a picked folder, indexed under its bounds before any file is read; the index is
// released when the job ends.
[[nodiscard]] std::expected<data_source::DataJobMessage, std::string> import_folder_terrain_job(
    std::string_view folder, const chooser::ChooserImportRequest& request,
    const chooser::StartLibraryServices& services, const data_source::DataJobContext& context);

// The two imports on the slot, with the start library over the game data.
[[nodiscard]] std::expected<void, std::string> start_game_data_import(
    data_source::DataJobSlot& slot, std::shared_ptr<const assets::AssetStore> store,
    chooser::ChooserImportRequest request);
[[nodiscard]] std::expected<void, std::string> start_folder_import(data_source::DataJobSlot& slot,
                                                                   std::string folder,
                                                                   chooser::ChooserImportRequest request);

// The whole frame of the family restore: `UserContentLoaded` boxing the file as
// `data_source::UserContent`, with the prepared family written into `family_slot`. The message
// carries that write unkept: the page that takes the result keeps it, and a message dropped anywhere
// else (cancelled at the last look at the flag, discarded by the pump, claimed by no page) puts the
// slot back as it was. Any other ending leaves the slot as it was too.
[[nodiscard]] data_source::DataJobMessage restore_terrain_family_job(
    const chooser::FamilyContentReader& read, const chooser::FamilyContentRequest& request,
    chooser::FamilyPreparationSlot& family_slot, const data_source::DataJobContext& context);

[[nodiscard]] std::expected<void, std::string> start_family_restore(
    data_source::DataJobSlot& slot, chooser::FamilyContentReader read, chooser::FamilyContentRequest request,
    std::shared_ptr<chooser::FamilyPreparationSlot> family_slot);

// Runs the catalogue to its end (or until the page stops listening).
void run_mission_catalogue_job(const chooser::MissionCatalogueSender& send, const assets::AssetStore& store,
                               const chooser::StartLibraryServices& services);

// The catalogue on a thread of its own, with the start library over the game data; the starter's
// refusal when no thread can be made.
[[nodiscard]] std::expected<void, std::string> start_mission_catalogue_job(
    const data_source::ThreadStarter& start_thread, chooser::MissionCatalogueSender send,
    std::shared_ptr<const assets::AssetStore> store);

}  // namespace zk::terrain_jobs
