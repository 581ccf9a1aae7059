// The adoption job and its cancellable reader.
#include "zk/terrain_adoption/adoption.h"

#include <utility>

#include "zk/assets/asset_path.h"
#include "zk/assets/asset_store.h"
#include "zk/base/bytes.h"
#include "zk/base/crash.h"
#include "zk/data_source/load_cancelled.h"
#include "zk/data_source/terrain_job_frame.h"
#include "zk/preparation/match_preparation.h"

namespace zk::terrain_adoption {

// Carries a landscape held in memory through to a boxed result on a data job.
// `start_terrain_adoption` puts the work on the slot; there `adopt_terrain_job` checks size and
// paths, calls the preparation and packs the resources with the request into a `TerrainAdopted`
// message. The preparation reads game data through a reader that turns a set job flag into an
// interrupted I/O error naming the path. The reader's copy of the context shares its flag with the
// job's, so a cancel is seen by both at their next check.
std::expected<void, assets::AssetError> check_adoption_cancelled(const data_source::DataJobContext& context,
                                                                 std::string_view path) {
  if (!context.cancelled()) return {};
  return std::unexpected(
      assets::AssetError::io(path, platform::IoErrorKind::Interrupted, data_source::kLoadingCancelled));
}

CancellableAssetReader::CancellableAssetReader(std::shared_ptr<const assets::AssetStore> store,
                                               data_source::DataJobContext context)
    : store_(std::move(store)), context_(std::move(context)) {
  ZK_CHECK(store_ != nullptr, "an adoption reads an opened folder");
}

std::expected<assets::AssetFile, assets::AssetError> CancellableAssetReader::read_file(
    std::string_view path) {
  // One read at a time: the reader's state belongs to the read in progress.
  ZK_CHECK(!reading_, "the adoption reader is used by one read at a time");
  reading_ = true;
  // The destructor clears `reading_` on each return below, failed and cancelled reads included. A
  // flag left set would trip the check above on the next read.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{reading_};
  if (auto cancelled = check_adoption_cancelled(context_, path); !cancelled)
    return std::unexpected(std::move(cancelled).error());
  auto file = assets::read_asset_file(*store_, path);
  if (!file) return file;
  // A cancel that arrives during the read drops the file just read, so the caller gets the
  // interruption and does not go on working with the bytes. A read that failed by itself has
  // already returned its own error.
  if (auto cancelled = check_adoption_cancelled(context_, path); !cancelled)
    return std::unexpected(std::move(cancelled).error());
  return file;
}

// Neither looks at the job's flag nor touches `reading_`. A failed lookup gives no stamp, and its
// error is dropped.
std::optional<assets::FileStamp> CancellableAssetReader::file_stamp(std::string_view path) {
  const auto entry = assets::lookup_asset_entry(*store_, path);
  if (!entry) return std::nullopt;
  return entry->get().stamp;
}

MatchResourcePreparation match_resource_preparation(std::shared_ptr<const assets::AssetStore> store) {
  return [store = std::move(store)](std::shared_ptr<preparation_reads::AssetFileReader> reader,
                                    const resources::MatchResourceRequest& request, base::Bytes landscape) {
    return preparation::prepare_match_resources(store, std::move(reader), request, landscape);
  };
}

std::shared_ptr<preparation_reads::AssetFileReader> cancellable_asset_reader(
    std::shared_ptr<const assets::AssetStore> store, const data_source::DataJobContext& context) {
  return std::make_shared<CancellableAssetReader>(std::move(store), context);
}

std::expected<data_source::DataJobMessage, std::string> adopt_terrain_job(
    std::shared_ptr<const assets::AssetStore> store, AdoptionRequest request,
    const data_source::DataJobContext& context, const MatchResourcePreparation& prepare) {
  ZK_CHECK(store != nullptr && request.landscape != nullptr, "an adoption has its folder and its landscape");
  if (auto cancelled = data_source::check_load_cancelled(context); !cancelled)
    return std::unexpected(std::move(cancelled).error());
  // The limit is inclusive: 16,777,216 bytes pass and 16,777,217 are refused. An empty landscape
  // passes too and is left to the preparation.
  if (request.landscape->size() > kAdoptionLandscapeLimit)
    return std::unexpected(std::string(kAdoptionTooLarge));
  // Both paths follow the game-data path rules ("..", rooted and overlong paths are refused) before
  // anything is read; they travel on as given.
  for (const std::string* path : {&request.landscape_path, &request.archive_path}) {
    if (auto checked = assets::normalize_asset_path(*path); !checked)
      return std::unexpected(checked.error().message());
  }
  if (auto cancelled = data_source::check_load_cancelled(context); !cancelled)
    return std::unexpected(std::move(cancelled).error());
  // The reader gets a copy of the pointer because `store` itself is moved into the message at the
  // end.
  auto reader = cancellable_asset_reader(store, context);
  const resources::MatchResourceRequest archives{request.landscape_path, request.archive_path};
  auto prepared = prepare(reader, archives, base::Bytes(*request.landscape));
  if (!prepared) return std::unexpected(std::move(prepared).error());
  // Catches a cancel set after the preparation's last read, which the reader could not notice; the
  // finished resources are then dropped.
  if (auto cancelled = data_source::check_load_cancelled(context); !cancelled)
    return std::unexpected(std::move(cancelled).error());
  // Taken before `request` is moved into the result, so the message is not filled from a
  // moved-from object.
  const std::uint64_t request_id = request.request_id;
  auto adopted = std::make_shared<AdoptedTerrain>(AdoptedTerrain{
      std::move(request), std::make_shared<const resources::MatchResources>(std::move(*prepared))});
  return data_source::TerrainAdopted{
      .terrain = std::move(adopted), .store = std::move(store), .request_id = request_id};
}

std::expected<void, std::string> start_terrain_adoption(data_source::DataJobSlot& slot,
                                                        std::shared_ptr<const assets::AssetStore> store,
                                                        AdoptionRequest request) {
  ZK_CHECK(store != nullptr, "a landscape is adopted only with an open data folder");
  // Built before the capture below moves `store` away; afterwards the preparation would be given a
  // null pointer.
  MatchResourcePreparation prepare = match_resource_preparation(store);
  return data_source::start_terrain_data_job(
      slot, [store = std::move(store), request = std::move(request),
             prepare = std::move(prepare)](const data_source::DataJobContext& context) {
        // Captures are const in this lambda, so the job receives copies. The landscape's bytes are
        // shared through their pointer, not duplicated.
        return adopt_terrain_job(store, request, context, prepare);
      });
}

}  // namespace zk::terrain_adoption
