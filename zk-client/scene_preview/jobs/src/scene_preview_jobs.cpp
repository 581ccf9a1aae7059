// The scene preview's two jobs share every step up to the prepared scene and differ only in their
// answer. Each checks its cancel flag at its start, between the two reads, before the archive is
// parsed, after the scene is built and just before it answers, so a cancelled job never delivers a
// scene or a summary. Every size is checked against the index before a file is read.
#include "zk/scene_preview_jobs/scene_preview_jobs.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <utility>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/assets/asset_stream.h"
#include "zk/data_detection/startup_search.h"
#include "zk/data_source/load_cancelled.h"
#include "zk/data_source/terrain_job_frame.h"
#include "zk/formats/dir_archive.h"
#include "zk/formats/spr.h"
#include "zk/jobs/source_jobs.h"
#include "zk/scene_batch/scene_batch.h"
#include "zk/scene_preview/airborne_step.h"
#include "zk/scene_preview/scene_preview.h"

#include "zk/base/ascii.h"
#include "zk/base/byte_text.h"

namespace zk::scene_preview_jobs {
namespace {

data_source::DataJobMessage failed(std::string text) {
  return data_source::Failed{std::move(text)};
}

std::expected<assets::AssetFile, std::string> read_input(const assets::AssetStore& store,
                                                         std::string_view path, std::string_view too_large) {
  const auto entry = assets::lookup_asset_entry(store, path);
  if (!entry) return std::unexpected(entry.error().message());
  if (entry->get().length > jobs::kSceneInputLimit) return std::unexpected(std::string(too_large));
  auto file = assets::read_asset_file(store, path);
  if (!file) return std::unexpected(file.error().message());
  if (file->bytes.size() > jobs::kSceneInputLimit) return std::unexpected(std::string(too_large));
  return *std::move(file);
}

const formats::DirEntry* find_entry(const formats::DirArchive& archive, std::string_view name) {
  return formats::find_dir_entry(archive, base::text_bytes(name));
}

}  // namespace

std::array<const formats::DirEntry*, 3> find_airborne_sprite_set(std::span<const formats::DirEntry> entries) {
  std::array<const formats::DirEntry*, 3> found{};
  for (std::size_t k = 0; k < kAirborneSpriteNames.size(); ++k) {
    for (const formats::DirEntry& entry : entries) {
      if (entry.name.size() == kAirborneSpriteNames[k].size() && entry.bucket == kAirborneSpriteHashes[k] &&
          base::ascii_equal_ignoring_case(entry.name, kAirborneSpriteNames[k])) {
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

namespace {

// What both jobs make of their input before they answer: the two files as read, the prepared scene,
// its identity, and the frame counts of the sprites the scene can display (the entry first, then
// the three airborne sprites when the scene holds them).
struct PreparedPreviewScene {
  assets::AssetFile landscape;
  assets::AssetFile archive;
  terrain_source::PreviewScene scene;
  PreviewIdentity identity;
  std::array<std::uint16_t, 4> frame_counts{};
};

// A sprite's frame count as its metadata gives it; 0 when the bytes do not read, which cannot
// happen for a sprite the scene was just built from.
std::uint16_t sprite_frame_count(base::Bytes sprite) {
  const auto envelope = formats::read_spr_envelope(sprite);
  if (!envelope) return 0;
  const auto metadata = formats::parse_spr_metadata(*envelope, formats::SprProfile::Packed80);
  return metadata ? metadata->frame_count : 0;
}

// The steps the loading job and the summary job share, up to the identity of the scene; every
// failure is the one text the job sends.
std::expected<PreparedPreviewScene, std::string> prepare_preview_scene(
    const ScenePreviewLoadRequest& request, const data_source::DataJobContext& context) {
  if (auto cancelled = data_source::check_load_cancelled(context); !cancelled)
    return std::unexpected(cancelled.error());
  if (request.entry.empty() || request.entry.size() > jobs::kMaxSceneEntryBytes)
    return std::unexpected(std::string(jobs::kSceneEntryLength));
  // A typed entry is held to the archive's name rules before any file is read.
  if (!jobs::normalise_entry_name(request.entry))
    return std::unexpected(std::string(jobs::kInvalidEntryName));
  if (request.store == nullptr)
    return std::unexpected(std::string("Choose a game-data folder in Settings first."));
  auto landscape = read_input(*request.store, request.landscape_path, kLandscapeTooLarge);
  if (!landscape) return std::unexpected(std::move(landscape).error());
  if (auto cancelled = data_source::check_load_cancelled(context); !cancelled)
    return std::unexpected(cancelled.error());
  auto archive_file = read_input(*request.store, request.archive_path, kArchiveTooLarge);
  if (!archive_file) return std::unexpected(std::move(archive_file).error());
  if (auto cancelled = data_source::check_load_cancelled(context); !cancelled)
    return std::unexpected(cancelled.error());
  const auto archive = formats::parse_dir_archive(base::Bytes(archive_file->bytes));
  if (!archive) {
    return std::unexpected(
        fmt::format("Could not decode sprite archive {}: {}", archive_file->path, archive.error().message()));
  }
  const formats::DirEntry* entry = find_entry(*archive, request.entry);
  if (entry == nullptr) {
    return std::unexpected(
        fmt::format("Sprite entry {} was not found in {}.", request.entry, archive_file->path));
  }

  std::array<std::uint16_t, 4> frame_counts{};
  frame_counts[0] = sprite_frame_count(entry->payload);
  const formats::DirEntry* footprint = find_entry(*archive, data_detection::kMaskImageEntry);
  const bool walking = footprint != nullptr &&
                       base::ascii_equal_ignoring_case(request.entry, data_detection::kWalkSpriteEntry);
  std::expected<terrain_source::PreviewScene, scene_preview::ScenePreviewError> scene =
      std::unexpected(scene_preview::ScenePreviewError{});
  if (walking) {
    const std::array<const formats::DirEntry*, 3> airborne = find_airborne_sprite_set(archive->entries());
    std::vector<std::string_view> missing;
    for (std::size_t k = 0; k < airborne.size(); ++k)
      if (airborne[k] == nullptr) missing.push_back(kAirborneSpriteNames[k]);
    if (!missing.empty() && missing.size() != airborne.size()) {
      return std::unexpected(fmt::format("Incomplete airborne sprite set in {}. Missing archive entries: {}.",
                                         archive_file->path, fmt::join(missing, ", ")));
    }
    if (missing.empty()) {
      // The whole airborne set: the walking scene can fall, its airborne frames after the walk frames.
      scene = scene_preview::prepare_walking_scene(
          base::Bytes(landscape->bytes), entry->payload, footprint->payload,
          {airborne[0]->payload, airborne[1]->payload, airborne[2]->payload}, request.pose[0],
          request.pose[1]);
      for (std::size_t k = 0; k < airborne.size(); ++k)
        frame_counts[k + 1] = sprite_frame_count(airborne[k]->payload);
    } else {
      scene = scene_preview::build_walk_preview_scene(base::Bytes(landscape->bytes), entry->payload,
                                                      footprint->payload, request.pose[0], request.pose[1]);
    }
  } else {
    scene = scene_preview::build_sprite_pose_scene(base::Bytes(landscape->bytes), entry->payload,
                                                   request.pose[0], request.pose[1]);
  }
  if (!scene) {
    return std::unexpected(scene_preview::scene_preparation_failure_text(landscape->path, archive_file->path,
                                                                         request.entry, scene.error()));
  }
  if (auto cancelled = data_source::check_load_cancelled(context); !cancelled)
    return std::unexpected(cancelled.error());

  auto identity =
      make_preview_identity(base::sha256(landscape->bytes), base::sha256(archive_file->bytes), request.entry);
  if (!identity) return std::unexpected(std::move(identity).error());
  return PreparedPreviewScene{*std::move(landscape), *std::move(archive_file), *std::move(scene),
                              *std::move(identity), frame_counts};
}

// The frame count of the sprite whose frame the scene shows: the airborne sprite of an active fall
// when the scene holds the airborne frames, else the entry (the walk sprite of a walking scene).
std::uint16_t displayed_frame_count(const PreparedPreviewScene& prepared) {
  const terrain_source::PreviewScene& scene = prepared.scene;
  const auto* atlas = dynamic_cast<const scene_preview::PreviewSceneAtlas*>(scene.atlas.get());
  if (scene.airborne && atlas != nullptr && atlas->airborne_frames == scene_batch::kAirborneSprites.size()) {
    for (std::size_t k = 0; k < scene_batch::kAirborneSprites.size(); ++k)
      if (scene.airborne_sprite == scene_batch::kAirborneSprites[k]) return prepared.frame_counts[k + 1];
  }
  return prepared.frame_counts[0];
}

}  // namespace

data_source::DataJobMessage run_scene_preview_load_job(ScenePreviewLoadRequest request,
                                                       const data_source::DataJobContext& context) {
  auto prepared = prepare_preview_scene(request, context);
  if (!prepared) return failed(std::move(prepared).error());
  auto loaded = std::make_shared<LoadedScenePreview>();
  loaded->identity = std::move(prepared->identity);
  const auto* atlas = dynamic_cast<const scene_preview::PreviewSceneAtlas*>(prepared->scene.atlas.get());
  auto scene = std::make_shared<data_source::PreparedWalkScene>();
  scene->texture_sides = {prepared->scene.terrain.layout().width, prepared->scene.terrain.layout().height,
                          atlas != nullptr ? atlas->atlas.width : 0u,
                          atlas != nullptr ? atlas->atlas.height : 0u};
  scene->sprite_name = request.entry;
  loaded->scene = std::move(prepared->scene);
  scene->frames = std::move(loaded);
  if (auto cancelled = data_source::check_load_cancelled(context); !cancelled)
    return failed(cancelled.error());
  return data_source::WalkScenePrepared{std::move(prepared->landscape.path),
                                        std::move(prepared->archive.path), std::move(scene)};
}

data_source::DataJobMessage run_scene_preview_summary_job(ScenePreviewLoadRequest request,
                                                          const data_source::DataJobContext& context) {
  auto prepared = prepare_preview_scene(request, context);
  if (!prepared) return failed(std::move(prepared).error());
  const auto* atlas = dynamic_cast<const scene_preview::PreviewSceneAtlas*>(prepared->scene.atlas.get());
  data_source::SceneResourcesChecked summary{
      .terrain = std::move(prepared->landscape.path),
      .width = prepared->scene.terrain.layout().width,
      .height = prepared->scene.terrain.layout().height,
      .archive = std::move(prepared->archive.path),
      .entry = std::move(request.entry),
      .frame_count = displayed_frame_count(*prepared),
      .manual_walking = prepared->scene.walker.has_value() && atlas != nullptr && atlas->walk_frames != 0};
  // The scene itself is dropped here; a job cancelled meanwhile answers with the cancellation.
  if (auto cancelled = data_source::check_load_cancelled(context); !cancelled)
    return failed(cancelled.error());
  return summary;
}

}  // namespace zk::scene_preview_jobs
