// The loading job checks its cancel flag at its start, between the two reads, before the archive
// is parsed, after the scene is built and just before it answers, so a cancelled job never
// delivers a scene. Every size is checked against the index before a file is read.
#include "zk/scene_preview_jobs/scene_preview_jobs.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <utility>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/assets/asset_stream.h"
#include "zk/data_detection/startup_search.h"
#include "zk/data_source/terrain_job_frame.h"
#include "zk/formats/dir_archive.h"
#include "zk/jobs/source_jobs.h"
#include "zk/scene_preview/airborne_step.h"
#include "zk/scene_preview/scene_preview.h"

namespace zk::scene_preview_jobs {
namespace {

constexpr std::uint64_t kSceneInputLimit = 16'777'216;

data_source::DataJobMessage failed(std::string text) {
  return data_source::Failed{std::move(text)};
}

std::expected<assets::AssetFile, std::string> read_input(const assets::AssetStore& store,
                                                         std::string_view path, std::string_view too_large) {
  const auto entry = assets::lookup_asset_entry(store, path);
  if (!entry) return std::unexpected(entry.error().message());
  if (entry->get().length > kSceneInputLimit) return std::unexpected(std::string(too_large));
  auto file = assets::read_asset_file(store, path);
  if (!file) return std::unexpected(file.error().message());
  if (file->bytes.size() > kSceneInputLimit) return std::unexpected(std::string(too_large));
  return *std::move(file);
}

bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

const formats::DirEntry* find_entry(const formats::DirArchive& archive, std::string_view name) {
  return formats::find_dir_entry(
      archive, base::Bytes(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
}

}  // namespace

std::array<const formats::DirEntry*, 3> find_airborne_sprite_set(std::span<const formats::DirEntry> entries) {
  std::array<const formats::DirEntry*, 3> found{};
  for (std::size_t k = 0; k < kAirborneSpriteNames.size(); ++k) {
    for (const formats::DirEntry& entry : entries) {
      if (entry.name.size() == kAirborneSpriteNames[k].size() && entry.bucket == kAirborneSpriteHashes[k] &&
          same_ignoring_ascii_case(entry.name, kAirborneSpriteNames[k])) {
        found[k] = &entry;
        break;
      }
    }
  }
  return found;
}

std::expected<PreviewIdentity, std::string> make_preview_identity(const base::Digest& landscape,
                                                                  const base::Digest& archive,
                                                                  std::string_view entry) {
  auto normalised = jobs::normalise_entry_name(entry);
  if (!normalised) return std::unexpected(std::move(normalised).error());
  return PreviewIdentity{std::move(*normalised), landscape, archive, 1};
}

data_source::DataJobMessage run_scene_preview_load_job(ScenePreviewLoadRequest request,
                                                       const data_source::DataJobContext& context) {
  if (auto cancelled = data_source::check_job_cancelled(context); !cancelled)
    return failed(cancelled.error());
  if (request.entry.empty() || request.entry.size() > jobs::kMaxSceneEntryBytes)
    return failed(std::string(jobs::kSceneEntryLength));
  // A typed entry is held to the archive's name rules before any file is read.
  if (!jobs::normalise_entry_name(request.entry)) return failed(std::string(jobs::kInvalidEntryName));
  if (request.store == nullptr) return failed("Choose a game-data folder in Settings first.");
  auto landscape = read_input(*request.store, request.landscape_path, kLandscapeTooLarge);
  if (!landscape) return failed(std::move(landscape).error());
  if (auto cancelled = data_source::check_job_cancelled(context); !cancelled)
    return failed(cancelled.error());
  auto archive_file = read_input(*request.store, request.archive_path, kArchiveTooLarge);
  if (!archive_file) return failed(std::move(archive_file).error());
  if (auto cancelled = data_source::check_job_cancelled(context); !cancelled)
    return failed(cancelled.error());
  const auto archive = formats::parse_dir_archive(base::Bytes(archive_file->bytes));
  if (!archive) {
    return failed(
        fmt::format("Could not decode sprite archive {}: {}", archive_file->path, archive.error().message()));
  }
  const formats::DirEntry* entry = find_entry(*archive, request.entry);
  if (entry == nullptr)
    return failed(fmt::format("Sprite entry {} was not found in {}.", request.entry, archive_file->path));

  const formats::DirEntry* footprint = find_entry(*archive, data_detection::kMaskImageEntry);
  const bool walking =
      footprint != nullptr && same_ignoring_ascii_case(request.entry, data_detection::kWalkSpriteEntry);
  std::expected<terrain_source::PreviewScene, scene_preview::ScenePreviewError> scene =
      std::unexpected(scene_preview::ScenePreviewError{});
  if (walking) {
    const std::array<const formats::DirEntry*, 3> airborne = find_airborne_sprite_set(archive->entries());
    std::vector<std::string_view> missing;
    for (std::size_t k = 0; k < airborne.size(); ++k)
      if (airborne[k] == nullptr) missing.push_back(kAirborneSpriteNames[k]);
    if (!missing.empty() && missing.size() != airborne.size()) {
      return failed(fmt::format("Incomplete airborne sprite set in {}. Missing archive entries: {}.",
                                archive_file->path, fmt::join(missing, ", ")));
    }
    if (missing.empty()) {
      // The whole airborne set: the walking scene can fall, its airborne frames after the walk frames.
      scene = scene_preview::prepare_walking_scene(
          base::Bytes(landscape->bytes), entry->payload, footprint->payload,
          {airborne[0]->payload, airborne[1]->payload, airborne[2]->payload}, request.pose[0],
          request.pose[1]);
    } else {
      scene = scene_preview::build_walk_preview_scene(base::Bytes(landscape->bytes), entry->payload,
                                                      footprint->payload, request.pose[0], request.pose[1]);
    }
  } else {
    scene = scene_preview::build_sprite_pose_scene(base::Bytes(landscape->bytes), entry->payload,
                                                   request.pose[0], request.pose[1]);
  }
  if (!scene) {
    return failed(scene_preview::scene_preparation_failure_text(landscape->path, archive_file->path,
                                                                request.entry, scene.error()));
  }
  if (auto cancelled = data_source::check_job_cancelled(context); !cancelled)
    return failed(cancelled.error());

  auto identity =
      make_preview_identity(base::sha256(landscape->bytes), base::sha256(archive_file->bytes), request.entry);
  if (!identity) return failed(std::move(identity).error());
  auto loaded = std::make_shared<LoadedScenePreview>();
  loaded->identity = std::move(*identity);
  const auto* atlas = dynamic_cast<const scene_preview::PreviewSceneAtlas*>(scene->atlas.get());
  auto prepared = std::make_shared<data_source::PreparedWalkScene>();
  prepared->texture_sides = {scene->terrain.layout().width, scene->terrain.layout().height,
                             atlas != nullptr ? atlas->atlas.width : 0u,
                             atlas != nullptr ? atlas->atlas.height : 0u};
  prepared->sprite_name = request.entry;
  loaded->scene = std::move(*scene);
  prepared->frames = std::move(loaded);
  if (auto cancelled = data_source::check_job_cancelled(context); !cancelled)
    return failed(cancelled.error());
  return data_source::WalkScenePrepared{std::move(landscape->path), std::move(archive_file->path),
                                        std::move(prepared)};
}

}  // namespace zk::scene_preview_jobs
