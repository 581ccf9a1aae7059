// The chooser's jobs over the chooser operations and the start library.
#include "zk/terrain_jobs/chooser_jobs.h"

#include <optional>
#include <utility>

#include "zk/assets/asset_store.h"
#include "zk/base/crash.h"
#include "zk/data_source/terrain_job_frame.h"
#include "zk/start_library/game_start_library.h"
#include "zk/terrain/terrain_cancel.h"

namespace zk::terrain_jobs {
namespace {

// The family restore's slot write as the message carries it.
class FamilyWrite final : public data_source::ResultWrite {
 public:
  explicit FamilyWrite(chooser::FamilySlotWrite write) : write_(std::move(write)) {}
  // No destructor is needed here: an instance dropped before this call destroys its unkept write_
  // member, which puts the slot back. After this call the family stays in the slot even once the
  // message is gone.
  void keep() noexcept override { write_.keep(); }

 private:
  chooser::FamilySlotWrite write_;
};

// One const library serves the imports and the catalogue thread alike. It is built on the first
// call, and the language runs that initialisation once even when two threads arrive together, so
// callers need no lock to obtain it.
const chooser::StartLibraryServices& game_start_library() {
  static const start_library::GameStartLibrary library;
  return library;
}

// The context holds the flag alive for as long as the job runs.
void attach_job_flag(terrain::TerrainCancelToken& token, const data_source::DataJobContext& context) {
  // The token borrows a raw pointer and owns nothing, so it must not outlive the context. The job
  // bodies here keep it as a local for that reason.
  token.job_flag = context.cancel.get();
}

// Both imports end here, so their answers have the same form. The result comes by value so that
// the import can be moved into its shared box instead of copied; an error is reduced to its
// sentence.
std::expected<data_source::DataJobMessage, std::string> imported(
    std::expected<chooser::ChooserImport, base::TextError> result) {
  if (!result) return std::unexpected(std::move(result).error().message());
  return data_source::TerrainImported{.import =
                                          std::make_shared<const chooser::ChooserImport>(std::move(*result))};
}

}  // namespace

std::expected<void, std::string> start_mission_preparation(
    data_source::DataJobSlot& slot, std::shared_ptr<const assets::AssetStore> store, std::uint64_t request,
    std::uint8_t mission, start_library::DescriptorProfileCheck profile_check) {
  ZK_CHECK(store != nullptr && profile_check != nullptr, "a mission is prepared from an opened folder");
  // The closure owns all its inputs because it may run after this function has returned. Its
  // shared pointer keeps the store open even if the page lets go of its own handle meanwhile.
  return data_source::start_terrain_data_job(
      slot, [store = std::move(store), request, mission,
             profile_check = std::move(profile_check)](const data_source::DataJobContext& context) {
        return start_library::prepare_original_mission(store, request, mission, context, profile_check);
      });
}

// Runs on the calling thread and returns its answer instead of sending it. The library is a
// parameter, so the body does not depend on the shared one that start_game_data_import passes.
std::expected<data_source::DataJobMessage, std::string> import_game_data_terrain_job(
    const assets::AssetStore& store, const chooser::ChooserImportRequest& request,
    const chooser::StartLibraryServices& services, const data_source::DataJobContext& context) {
  terrain::TerrainCancelToken token;
  attach_job_flag(token, context);
  return imported(chooser::import_chooser_terrain(store, request, token, services));
}

std::expected<data_source::DataJobMessage, std::string> import_folder_terrain_job(
    std::string_view folder, const chooser::ChooserImportRequest& request,
    const chooser::StartLibraryServices& services, const data_source::DataJobContext& context) {
  terrain::TerrainCancelToken token;
  attach_job_flag(token, context);
  return imported(chooser::import_folder_chooser_terrain(folder, request, token, services));
}

std::expected<void, std::string> start_game_data_import(data_source::DataJobSlot& slot,
                                                        std::shared_ptr<const assets::AssetStore> store,
                                                        chooser::ChooserImportRequest request) {
  ZK_CHECK(store != nullptr, "the game data's terrain is imported only from an open data folder");
  return data_source::start_terrain_data_job(slot, [store = std::move(store), request = std::move(request)](
                                                       const data_source::DataJobContext& context) {
    return import_game_data_terrain_job(*store, request, game_start_library(), context);
  });
}

// The returned error tells only that the job could not start. A folder that cannot be imported is
// reported later, as the job's answer.
std::expected<void, std::string> start_folder_import(data_source::DataJobSlot& slot, std::string folder,
                                                     chooser::ChooserImportRequest request) {
  return data_source::start_terrain_data_job(slot, [folder = std::move(folder), request = std::move(request)](
                                                       const data_source::DataJobContext& context) {
    return import_folder_terrain_job(folder, request, game_start_library(), context);
  });
}

data_source::DataJobMessage restore_terrain_family_job(const chooser::FamilyContentReader& read,
                                                       const chooser::FamilyContentRequest& request,
                                                       chooser::FamilyPreparationSlot& family_slot,
                                                       const data_source::DataJobContext& context) {
  // The slot write travels in the message, unkept: wherever the message is dropped instead of taken
  // (the frame's or the worker's last look at the flag, the pump's discard of a cancelled job), the
  // slot goes back as it was.
  return data_source::run_terrain_job_frame(
      context,
      [&](const data_source::DataJobContext& job) -> std::expected<data_source::DataJobMessage, std::string> {
        // The token is made from the context the frame hands in, inside the frame, so the restore
        // watches the flag of the job that will answer.
        terrain::TerrainCancelToken token;
        attach_job_flag(token, job);
        auto restored = chooser::restore_terrain_family(read, request, family_slot, token);
        if (!restored) return std::unexpected(std::move(restored).error().message());
        // The name, bytes and slot write are moved out of `restored`, which is not used again. The
        // outcome box is const, yet its write points to a non-const FamilyWrite, so the page
        // holding the box can still call keep() through it.
        return data_source::UserContentLoaded{
            .outcome = std::make_shared<const data_source::UserContent>(data_source::UserContent{
                .name = std::move(restored->name),
                .bytes = std::move(restored->bytes),
                .write = std::make_shared<FamilyWrite>(std::move(restored->slot_write))})};
      });
}

std::expected<void, std::string> start_family_restore(
    data_source::DataJobSlot& slot, chooser::FamilyContentReader read, chooser::FamilyContentRequest request,
    std::shared_ptr<chooser::FamilyPreparationSlot> family_slot) {
  ZK_CHECK(read != nullptr && family_slot != nullptr, "a family is restored into the pages' shared slot");
  // restore_terrain_family_job runs the frame itself and returns a finished message, so it is
  // started through data_inspection_job_start. The other jobs return an expected and go through
  // start_terrain_data_job.
  return data_source::data_inspection_job_start(
      slot, [read = std::move(read), request = std::move(request),
             family_slot = std::move(family_slot)](const data_source::DataJobContext& context) {
        // The closure's shared pointer keeps the slot alive while the restore writes to it. Its
        // constness does not reach the slot, so a non-mutable lambda can pass it on for writing.
        return restore_terrain_family_job(read, request, *family_slot, context);
      });
}

// Blocks the calling thread until the catalogue ends. The three arguments are plain references, so
// the caller must keep them alive for that long.
void run_mission_catalogue_job(const chooser::MissionCatalogueSender& send, const assets::AssetStore& store,
                               const chooser::StartLibraryServices& services) {
  chooser::catalogue_mission_landscapes(send, store, services);
}

// This takes no data-job slot, so the catalogue can run beside a data job and does not make the
// slot busy. It has no cancel flag either: the sender is its way of learning that the page has
// gone.
std::expected<void, std::string> start_mission_catalogue_job(
    const data_source::ThreadStarter& start_thread, chooser::MissionCatalogueSender send,
    std::shared_ptr<const assets::AssetStore> store) {
  ZK_CHECK(store != nullptr && send != nullptr, "the catalogue reads an open data folder");
  // The thread library takes a copyable function: the inputs are shared with it and let go when the
  // catalogue ends.
  auto inputs =
      std::make_shared<std::pair<chooser::MissionCatalogueSender, std::shared_ptr<const assets::AssetStore>>>(
          std::move(send), std::move(store));
  return start_thread(kMissionCatalogueThreadName, [inputs]() mutable {
    run_mission_catalogue_job(inputs->first, *inputs->second, game_start_library());
    // This must come last, as the call above still uses both inputs. Without it the store and the
    // sender would live as long as the starter kept the function object; `mutable` is there to
    // allow the reset.
    inputs.reset();
  });
}

}  // namespace zk::terrain_jobs
