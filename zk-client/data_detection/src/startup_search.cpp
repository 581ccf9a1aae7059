// The startup search over the candidate folders. Each candidate is looked at once, in order; the
// first failure met is its reason, and only a found folder or the end of the list ends the search.
#include "zk/data_detection/startup_search.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "zk/assets/asset_store.h"
#include "zk/assets/asset_stream.h"
#include "zk/base/ascii.h"
#include "zk/base/sha256.h"
#include "zk/base/utf8.h"
#include "zk/formats/dir_archive.h"
#include "zk/platform/record_file.h"

namespace zk::data_detection {
namespace {

// The codes of the pose table's rows, in row order.
constexpr std::array<std::uint16_t, 3> kPoseTableCodes{46, 31, 34};

// Counts each byte that is not a UTF-8 continuation byte (binary 10xxxxxx). The two bytes C3 A9
// therefore count as one character. The result is a true character count only for valid UTF-8,
// which the caller checks first.
std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0U) == 0x80U ? 0 : 1;
  return count;
}

// A failed lookup and an entry that is no folder both give false, so the search reports them with
// the same reason.
bool is_folder_following_links(const std::string& path) {
  const auto entry = platform::file_entry_following_links(path);
  return entry && entry->directory;
}

// A candidate that passed every step, or the reason it was rejected.
using CandidateResult = std::expected<StartupSearchFound, std::string>;

// The caller supplies the sentence for an oversized file, so the landscape and the sprite archive
// each name themselves. A read failure passes on the store's own message.
std::expected<assets::AssetFile, std::string> read_scene_input(const assets::AssetStore& store,
                                                               std::string_view path,
                                                               std::string_view too_large) {
  auto file = assets::read_asset_file(store, path);
  if (!file) return std::unexpected(file.error().message());
  if (file->length > kMaxSceneInputBytes) return std::unexpected(std::string(too_large));
  return *std::move(file);
}

// The order of the steps decides which reason a candidate with several faults gets: presence,
// index, request, landscape, archive, entry, scene, theme, pose. The required-file report is made
// only after all of these have passed, and its problems do not reject the folder.
CandidateResult try_candidate(const std::string& candidate, const std::atomic<bool>& cancel,
                              const StartupSceneRequest& request, const StartupSceneServices& services,
                              std::string_view expected_digest) {
  // Relaxed order is enough because only the flag's own value matters; no other data is handed
  // over through it.
  const auto cancelled = [&cancel] { return cancel.load(std::memory_order_relaxed); };
  if (cancelled()) return std::unexpected(std::string(kSearchCancelled));
  if (!is_folder_following_links(candidate)) return std::unexpected(std::string(kFolderNotPresent));
  auto indexed = assets::build_asset_index(candidate, assets::standard_asset_source_limits());
  if (!indexed) return std::unexpected(indexed.error().message());
  std::uint64_t file_count = 0;
  for (const auto& [key, entry] : indexed->index) file_count += entry.stamp.directory ? 0 : 1;
  if (cancelled()) return std::unexpected(std::string(kSearchCancelled));

  // Tested after the index is built, so an absent folder is reported as absent even when the entry
  // name is also unusable.
  if (request.sprite_entry.empty() || request.sprite_entry.size() > kMaxSpriteEntryBytes)
    return std::unexpected(std::string("Choose a sprite archive entry with 1 through 255 bytes."));
  auto landscape =
      read_scene_input(*indexed, request.landscape_path, "Landscape exceeds the scene input limit.");
  if (!landscape) return std::unexpected(landscape.error());
  auto archive_file = read_scene_input(*indexed, request.sprite_archive_path,
                                       "Sprite archive exceeds the scene input limit.");
  if (!archive_file) return std::unexpected(archive_file.error());
  const auto archive = formats::parse_dir_archive(base::Bytes(archive_file->bytes));
  if (!archive) {
    return std::unexpected(
        fmt::format("Could not decode sprite archive {}: {}", archive_file->path, archive.error().message()));
  }
  const formats::DirEntry* sprite = formats::find_dir_entry(*archive, std::string_view(request.sprite_entry));
  if (sprite == nullptr) {
    return std::unexpected(
        fmt::format("Sprite entry {} was not found in {}.", request.sprite_entry, archive_file->path));
  }

  const base::Bytes landscape_bytes(landscape->bytes);
  // Starts as a failure only because the type needs some value; each branch below either assigns
  // the scene or returns.
  std::expected<StartupSceneRecord, std::string> scene = std::unexpected(std::string());
  const formats::DirEntry* masks = formats::find_dir_entry(*archive, kMaskImageEntry);
  // The walking builders need the mask image as well as the walk sprite. If the archive has no
  // masks, or another entry was asked for, the plain sprite builder is used.
  if (base::ascii_equal_ignoring_case(request.sprite_entry, kWalkSpriteEntry) && masks != nullptr) {
    // The number of absent entries selects the path: all three absent gives the walk preview, none
    // absent gives the walking scene, and one or two absent reject the candidate. The missing
    // names keep the order of kAirborneEntries.
    std::array<const formats::DirEntry*, 3> airborne{};
    std::vector<std::string_view> missing;
    for (std::size_t i = 0; i < kAirborneEntries.size(); ++i) {
      airborne[i] = formats::find_dir_entry(*archive, kAirborneEntries[i]);
      if (airborne[i] == nullptr) missing.push_back(kAirborneEntries[i]);
    }
    if (missing.size() == kAirborneEntries.size()) {
      scene = services.build_walk_preview_scene(landscape_bytes, sprite->payload, masks->payload,
                                                request.scene_x, request.scene_y);
    } else if (missing.empty()) {
      // An empty missing list means that all three pointers were found, so they can be
      // dereferenced here.
      scene =
          services.prepare_walking_scene(landscape_bytes, sprite->payload, masks->payload,
                                         {airborne[0]->payload, airborne[1]->payload, airborne[2]->payload},
                                         request.scene_x, request.scene_y);
    } else {
      return std::unexpected(fmt::format("Incomplete airborne sprite set in {}. Missing archive entries: {}.",
                                         archive_file->path, fmt::join(missing, ", ")));
    }
  } else {
    scene = services.build_sprite_scene(landscape_bytes, sprite->payload, request.scene_x, request.scene_y);
  }
  if (!scene) {
    return std::unexpected(fmt::format("Could not prepare terrain {} and tumbet {} from {}: {}",
                                       landscape->path, request.sprite_entry, archive_file->path,
                                       scene.error()));
  }

  // Runs after the scene was built, so a scene failure is reported ahead of a theme failure.
  const auto theme = services.load_preview_theme(base::sha256(landscape->bytes),
                                                 base::sha256(archive_file->bytes), request.sprite_entry);
  if (!theme) return std::unexpected(fmt::format("invalid or unsupported DIR archive: {}", theme.error()));
  // Must run while the scene still holds its tables, which are released further down.
  const auto pose = preview_pose(*scene);
  if (!pose) return std::unexpected(pose.error());

  StartupSearchFound found;
  found.preview = StartupPreview{
      .landscape_path = landscape->path,
      .landscape_length = landscape->length,
      .sprite_archive_path = archive_file->path,
      .sprite_archive_length = archive_file->length,
      .sprite_entry = request.sprite_entry,
      .scene_value = scene->scene_value,
      .pose_value = pose->value,
      .pose_flag = pose->flag,
  };
  // The scene and the file bytes go here; only the preview's values are kept.
  scene = std::unexpected(std::string());
  // Catches a cancel raised while the scene was being built: the candidate is rejected although
  // every step passed. The flag is not looked at again after this point.
  if (cancelled()) return std::unexpected(std::string(kSearchCancelled));
  found.folder = candidate;
  // Reads the required files through the index again, so it must come before the index is moved
  // into the shared store below.
  found.report = check_game_data_identity(*indexed, expected_digest);
  found.file_count = file_count;
  found.bank_tool = read_bank_tool_file(*indexed);
  found.store = std::make_shared<const assets::AssetStore>(*std::move(indexed));
  return found;
}

}  // namespace

// Only TooManyCandidates prints count; the other kinds print the index of the refused path.
// Doubled braces in the format strings come out as single ones.
std::string CandidateListError::debug_string() const {
  switch (kind) {
    case Kind::TooManyCandidates:
      return fmt::format("TooManyCandidates {{ count: {} }}", count);
    case Kind::EmptyRoot:
      return fmt::format("EmptyRoot {{ index: {} }}", index);
    case Kind::NonUnicodeRoot:
      return fmt::format("NonUnicodeRoot {{ index: {} }}", index);
    case Kind::EmbeddedNulRoot:
      return fmt::format("EmbeddedNulRoot {{ index: {} }}", index);
    case Kind::RootTooLong:
      break;
  }
  return fmt::format("RootTooLong {{ index: {} }}", index);
}

// Cuts at the first byte of the character after the limit, so a multi-byte character is never
// split. With a limit of 512, a text of 600 two-byte characters is cut at byte 1024. A text within
// the limit is returned unchanged.
std::string cut_to_characters(std::string text, std::size_t characters) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0U) == 0x80U) continue;
    if (seen == characters) {
      text.resize(i);
      break;
    }
    ++seen;
  }
  return text;
}

// One bad path refuses the whole list, and the error names the first one met. The size limit
// applies to the list as given, before duplicates are dropped.
std::expected<std::vector<std::string>, CandidateListError> accept_candidate_list(
    std::span<const std::string> candidates) {
  using Kind = CandidateListError::Kind;
  if (candidates.size() > kMaxStartupCandidates)
    return std::unexpected(CandidateListError{.kind = Kind::TooManyCandidates, .count = candidates.size()});
  std::vector<std::string> accepted;
  for (std::size_t index = 0; index < candidates.size(); ++index) {
    const std::string& candidate = candidates[index];
    const auto refuse = [index](Kind kind) {
      return std::unexpected(CandidateListError{.kind = kind, .index = index});
    };
    // Comes first because character_count below depends on valid UTF-8.
    if (!base::is_utf8(std::string_view(candidate))) return refuse(Kind::NonUnicodeRoot);
    if (candidate.empty()) return refuse(Kind::EmptyRoot);
    if (candidate.find('\0') != std::string::npos) return refuse(Kind::EmbeddedNulRoot);
    if (character_count(candidate) > kMaxCandidateChars) return refuse(Kind::RootTooLong);
    // Duplicates are found by exact text and the first position is kept; "/a" and "/a/" remain two
    // candidates. The linear search is cheap because the list is already limited in size.
    if (std::ranges::find(accepted, candidate) == accepted.end()) accepted.push_back(candidate);
  }
  return accepted;
}

// Takes the first source that applies: the pose table if the code has a row, then the frame table,
// then the default pose. With a pose table the flag still tells whether a frame table exists,
// though the value does not come from it.
std::expected<PreviewPose, std::string> preview_pose(const StartupSceneRecord& scene) {
  if (scene.pose_code && scene.pose_table) {
    const auto row = std::ranges::find(kPoseTableCodes, *scene.pose_code);
    if (row != kPoseTableCodes.end()) {
      const auto index = static_cast<std::size_t>(row - kPoseTableCodes.begin());
      return PreviewPose{(*scene.pose_table)[index], scene.frame_table.has_value()};
    }
  }
  if (scene.frame_table) {
    // Scales the 16-bit seed to a row number without a division. Seed 0x3000 is 12288, times 15 is
    // 184320, and shifted right by 16 bits gives row 2.
    const std::uint32_t row = (static_cast<std::uint32_t>(scene.seed) * kSeedFrameRows) >> 16U;
    // The rule spreads the seed over fifteen rows; a shorter table would be read past its end.
    if (row >= scene.frame_table->size()) {
      return std::unexpected(
          fmt::format("The walking preview's frame table holds {} rows, but its seed selects row {}.",
                      scene.frame_table->size(), row));
    }
    return PreviewPose{(*scene.frame_table)[row], true};
  }
  return PreviewPose{scene.default_pose, false};
}

// A refused list is returned before any folder is looked at. A found folder discards the failures
// gathered before it, and an empty list gives a result with no failures. Cancellation has no
// outcome of its own: it appears as the reason of the current candidate and of those after it.
StartupSearchOutcome search_startup_data_folder(std::span<const std::string> candidates,
                                                const std::atomic<bool>& cancel,
                                                const StartupSceneRequest& request,
                                                const StartupSceneServices& services,
                                                std::string_view expected_digest) {
  auto accepted = accept_candidate_list(candidates);
  if (!accepted) return accepted.error();
  StartupSearchNoneUsable none;
  for (const std::string& candidate : *accepted) {
    CandidateResult result = try_candidate(candidate, cancel, request, services, expected_digest);
    if (result) return *std::move(result);
    none.failures.push_back(
        {candidate, cut_to_characters(std::move(result.error()), kMaxCandidateReasonChars)});
  }
  return none;
}

}  // namespace zk::data_detection
