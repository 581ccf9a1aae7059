// The startup search for the game-data folder: a list of at most 16 candidate folders, checked in
// order, and the first that can be indexed and yields the home screen's walking preview is chosen.
// Every rejected candidate keeps one reason. The scene itself is built only to prove that it can
// be, through the scene services the caller hands in, and is released before the search returns.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/data_detection/game_data_check.h"

namespace zk::assets {
struct AssetStore;
}

namespace zk::data_detection {

inline constexpr std::size_t kMaxStartupCandidates = 16;
inline constexpr std::size_t kMaxCandidateChars = 4096;
inline constexpr std::size_t kMaxCandidateReasonChars = 512;
inline constexpr std::uint64_t kMaxSceneInputBytes = 16'777'216;
inline constexpr std::size_t kMaxSpriteEntryBytes = 255;

inline constexpr std::string_view kFolderNotPresent = "Folder not present.";
inline constexpr std::string_view kSearchCancelled = "Loading cancelled. Previous resources retained.";
inline constexpr std::string_view kWalkSpriteEntry = "data\\spr\\wwalk.spr";
inline constexpr std::string_view kMaskImageEntry = "data\\img\\masks.img";
// The airborne set in the order the scene takes it.
inline constexpr std::array<std::string_view, 3> kAirborneEntries{
    "data\\spr\\wflydn.spr", "data\\spr\\wland1.spr", "data\\spr\\wland2.spr"};
// How many frame rows the row rule spreads the seed over.
inline constexpr std::uint32_t kSeedFrameRows = 15;

// What the search needs to build the home screen's walking preview.
struct StartupSceneRequest {
  std::string landscape_path{kLandscapePath};
  std::string sprite_archive_path{kGraphicsArchivePath};
  std::string sprite_entry{kWalkSpriteEntry};
  std::uint16_t scene_x = 0;
  std::uint16_t scene_y = 0;
};

// What the search reads of a built scene: its value, its pose code and pose table (rows for codes
// 46, 31 and 34), its frame table, its seed and its default pose.
struct StartupSceneRecord {
  float scene_value = 0.0F;
  std::optional<std::uint16_t> pose_code;
  std::optional<std::array<std::uint16_t, 3>> pose_table;
  std::optional<std::vector<std::uint16_t>> frame_table;
  std::uint16_t seed = 0;
  std::uint16_t default_pose = 0;
};

// The scene builders of the previews. Failures are the scene error's own sentence.
class StartupSceneServices {
 public:
  StartupSceneServices() = default;
  StartupSceneServices(const StartupSceneServices&) = delete;
  StartupSceneServices& operator=(const StartupSceneServices&) = delete;
  virtual ~StartupSceneServices() = default;

  [[nodiscard]] virtual std::expected<StartupSceneRecord, std::string> build_walk_preview_scene(
      base::Bytes landscape, base::Bytes walk_sprite, base::Bytes mask_image, std::uint16_t x,
      std::uint16_t y) const = 0;
  // The walking scene with the airborne set (wflydn, wland1, wland2).
  [[nodiscard]] virtual std::expected<StartupSceneRecord, std::string> prepare_walking_scene(
      base::Bytes landscape, base::Bytes walk_sprite, base::Bytes mask_image,
      const std::array<base::Bytes, 3>& airborne, std::uint16_t x, std::uint16_t y) const = 0;
  [[nodiscard]] virtual std::expected<StartupSceneRecord, std::string> build_sprite_scene(
      base::Bytes landscape, base::Bytes sprite, std::uint16_t x, std::uint16_t y) const = 0;
  // The archive error's sentence on failure.
  [[nodiscard]] virtual std::expected<void, std::string> load_preview_theme(
      const std::array<std::uint8_t, 32>& landscape_digest,
      const std::array<std::uint8_t, 32>& archive_digest, std::string_view entry_name) const = 0;
};

// The scene services of the program: the landscape is loaded into terrain planes and the walking
// frames are prepared from the walk sprite and the footprint image; the frame table holds one row
// per walk frame.
[[nodiscard]] const StartupSceneServices& walk_frame_scene_services();

struct StartupPreview {
  std::string landscape_path;
  std::uint64_t landscape_length = 0;
  std::string sprite_archive_path;
  std::uint64_t sprite_archive_length = 0;
  std::string sprite_entry;
  float scene_value = 0.0F;
  std::uint16_t pose_value = 0;
  bool pose_flag = false;
  friend bool operator==(const StartupPreview&, const StartupPreview&) = default;
};

struct CandidateListError {
  enum class Kind : std::uint8_t {
    TooManyCandidates,
    EmptyRoot,
    NonUnicodeRoot,
    EmbeddedNulRoot,
    RootTooLong
  };
  Kind kind = Kind::TooManyCandidates;
  std::size_t count = 0;  // TooManyCandidates
  std::size_t index = 0;  // the others: the offending candidate, counted from 0
  // "TooManyCandidates { count: 17 }", "EmptyRoot { index: 3 }".
  [[nodiscard]] std::string debug_string() const;
  friend bool operator==(const CandidateListError&, const CandidateListError&) = default;
};

struct CandidateFailure {
  std::string path;
  std::string reason;  // at most 512 characters
  friend bool operator==(const CandidateFailure&, const CandidateFailure&) = default;
};

struct StartupSearchFound {
  std::string folder;
  StartupPreview preview;
  GameDataReport report;
  std::shared_ptr<const assets::AssetStore> store;
  std::uint64_t file_count = 0;
  // The sound-bank tool's bytes, read with the folder; none without a readable tool.
  BankToolBytes bank_tool;
};

struct StartupSearchNoneUsable {
  std::vector<CandidateFailure> failures;
};

using StartupSearchOutcome = std::variant<StartupSearchFound, StartupSearchNoneUsable, CandidateListError>;

// Checks the list as a whole, before any disk access: at most 16 candidates, each valid UTF-8,
// non-empty, free of NUL and at most 4,096 characters. Exact duplicates are dropped.
[[nodiscard]] std::expected<std::vector<std::string>, CandidateListError> accept_candidate_list(
    std::span<const std::string> candidates);

// The search. `cancel` is read at the start of each candidate, after its indexing and before it is
// returned as found.
[[nodiscard]] StartupSearchOutcome search_startup_data_folder(std::span<const std::string> candidates,
                                                              const std::atomic<bool>& cancel,
                                                              const StartupSceneRequest& request,
                                                              const StartupSceneServices& services,
                                                              std::string_view expected_digest = {});

// The preview pose value and its flag from a built scene; the frame-table rule fails with a reason
// when the table holds fewer rows than the seed selects.
struct PreviewPose {
  std::uint16_t value = 0;
  bool flag = false;
  friend bool operator==(const PreviewPose&, const PreviewPose&) = default;
};
[[nodiscard]] std::expected<PreviewPose, std::string> preview_pose(const StartupSceneRecord& scene);

// A text cut to its first `characters` Unicode scalar values.
[[nodiscard]] std::string cut_to_characters(std::string text, std::size_t characters);

}  // namespace zk::data_detection
