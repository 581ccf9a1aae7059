// The one message a background data job sends, and what a poll of its channel gives the result
// pump. `Failed` carries a text; every other variant is a typed result. The records of variants
// that later subsystems apply travel boxed and are opened only by their handlers.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zk/data_detection/game_data_check.h"

namespace zk::assets {
struct AssetStore;
class SeekableSource;
}  // namespace zk::assets

namespace zk::data_source {

inline constexpr std::string_view kLoadingCancelled = "Loading cancelled. Previous resources retained.";
inline constexpr std::string_view kStoppedWithoutResult =
    "Data inspection stopped before returning a result.";

// A record of a later subsystem that the pump routes without opening.
using BoxedRecord = std::shared_ptr<const void>;

struct MissionProgressLoaded {
  BoxedRecord progress;
};
struct MissionPrepared {
  std::uint8_t mission = 0;
  std::uint64_t token = 0;
  BoxedRecord resources;
};
struct MissionProgressSaved {
  BoxedRecord summary;
  // The identity of the progress record that was written, compared with the pending save.
  std::uint64_t record_identity = 0;
};
struct FrontendCueDecoded {
  std::string path;
  BoxedRecord source;
  std::uint64_t token = 0;
  std::uint8_t slot = 0;
};
struct FrontendArtworkImported {
  std::string status;
  BoxedRecord resources;
};
struct FrontendLanguageLoaded {
  BoxedRecord document;  // absent when nothing is saved
  std::uint64_t token = 0;
};
struct AboutDocumentLoaded {
  BoxedRecord document;
  std::uint64_t token = 0;
};
struct TerrainFamilyReady {
  BoxedRecord family;
};
struct TerrainPrepared {
  BoxedRecord preparation;
};
struct TerrainAdopted {
  BoxedRecord terrain;
  // The store the terrain was prepared from and the request it answers.
  std::shared_ptr<const assets::AssetStore> store;
  std::uint64_t request_id = 0;
};
// One imported terrain or the five choices of a start library, with the request's identity and the
// digest of what was imported.
struct TerrainImported {
  BoxedRecord import;
};
struct WaveFolderInspected {
  std::string folder;
  std::shared_ptr<const assets::AssetStore> store;
};
struct BankSampleImported {
  std::string path;
  std::vector<std::uint8_t> bytes;
};
// A change a job made to state it shares with the pages that stands only once its result is taken:
// the message carries it, so dropping the message (a job cancelled after the change, a result the
// pump discards, a page that does not claim it) undoes the change. The page that takes the result
// calls `keep`.
class ResultWrite {
 public:
  virtual ~ResultWrite() = default;
  virtual void keep() noexcept = 0;
};
// A user content file as its loader read it; the pages' content loaders claim it by its name.
struct UserContent {
  std::string name;
  std::vector<std::uint8_t> bytes;
  // What the job changed along with reading the file (the family restore's slot write), or none.
  std::shared_ptr<ResultWrite> write;
};
struct UserContentLoaded {
  BoxedRecord outcome;  // a `UserContent`
};
struct UserContentSaved {
  BoxedRecord outcome;
};
struct SetupProfileSaved {};
struct SetupProfileLoaded {
  BoxedRecord profile;
  BoxedRecord shell_state;
  std::shared_ptr<const assets::AssetStore> store;
  // The sound-bank tool's bytes, read with the store's folder.
  data_detection::BankToolBytes bank_tool;
  std::uint8_t flags = 0;
};
// What the inspection of an earlier-game session, results or servers file found.
// One team a session's GAME block selects, its texts as the earlier game's bytes.
struct LegacyTeam {
  std::uint64_t number = 0;  // the GAME team slot, 0-based
  std::vector<std::uint8_t> name;
  std::vector<std::uint8_t> speech_bank;
  std::int8_t cpu = 0;
  std::array<std::vector<std::uint8_t>, 8> members{};
  friend bool operator==(const LegacyTeam&, const LegacyTeam&) = default;
};
struct LegacySession {
  std::uint32_t seed = 0;
  std::uint64_t stream_bytes = 0;
  // The inspection's own texts, when it has them, stand in for the counts.
  std::optional<std::string> blocks_text;
  std::uint64_t block_count = 0;
  std::optional<std::string> teams_text;
  std::uint64_t team_count = 0;
  // The selected teams, listed by the setup's legacy section; empty when they could not be read.
  std::vector<LegacyTeam> teams;
};
struct LegacyResults {
  std::uint64_t result_bytes = 0;
};
struct LegacyServers {
  std::uint64_t server_entries = 0;
  // The directory's bytes, whole 348-byte entries, at most 200.
  std::vector<std::uint8_t> directory;
};
using LegacyInspection = std::variant<LegacySession, LegacyResults, LegacyServers>;

struct LegacyFileInspected {
  std::string file_name;
  std::shared_ptr<const LegacyInspection> inspection;
};
struct AudioSampleOpened {
  std::string path;
  std::uint64_t length = 0;
  // The player reads the file from this stream while it plays.
  std::shared_ptr<assets::SeekableSource> source;
  std::uint8_t format = 0;
  std::uint8_t channel = 0;
};
struct DataFolderIndexed {
  std::string folder;  // as requested
  std::optional<data_detection::GameDataReport> report;
  std::shared_ptr<const assets::AssetStore> store;
  std::uint64_t file_count = 0;
  // The sound-bank tool's bytes, read with the folder; none without a readable tool.
  data_detection::BankToolBytes bank_tool;
};
struct ResourceRead {
  std::string name;
  std::uint64_t byte_count = 0;
};
struct SpeechCueCatalogueLoaded {
  std::string name;
  std::uint64_t byte_count = 0;
  BoxedRecord catalogue;
  std::uint64_t cue_count = 0;  // the catalogue's own count
};
struct SetupRecordImported {
  std::string name;
  std::uint64_t byte_count = 0;
  BoxedRecord record;
};
struct WeaponsFileRead {
  std::string name;
  std::uint64_t byte_count = 0;
  BoxedRecord scheme;
};
struct OptionsFileRead {
  std::vector<std::uint8_t> bytes;
  std::string name;
  std::uint64_t byte_count = 0;
};
// The earlier game's team file as a retained pool: its whole records, the file's indexed path and
// its indexed length.
struct TeamPoolRead {
  std::vector<std::uint8_t> bytes;
  std::string name;
  std::uint64_t byte_count = 0;
};
// The terrain jobs' name for the same message: the team file job answers with it.
using TeamPoolLoaded = TeamPoolRead;
struct ResourcePreviewReady {
  std::string path;
  BoxedRecord preview;
};
// The scene preview's prepared scene: its four texture sides (the scene image's width and height,
// the atlas's width and height), the tumbet's sprite name when it has one, and its frame data.
struct PreparedWalkScene {
  std::array<std::uint32_t, 4> texture_sides{};
  std::optional<std::string> sprite_name;
  BoxedRecord frames;
};
struct WalkScenePrepared {
  std::string terrain_path;
  std::string source;
  std::shared_ptr<const PreparedWalkScene> scene;
};
struct WalkResourcesReady {
  BoxedRecord resources;
};
struct Failed {
  std::string text;
};
// The settings page's scene check: the terrain as indexed with its width and height, the tumbet
// archive as indexed, the entry as chosen, the entry's frame count and whether the archive holds
// what manual walking needs.
struct SceneResourcesChecked {
  std::string terrain;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string archive;
  std::string entry;
  std::uint16_t frame_count = 0;
  bool manual_walking = false;
  friend bool operator==(const SceneResourcesChecked&, const SceneResourcesChecked&) = default;
};

// In the order of their numbers, 0 to 28, then the imported terrain and the scene check.
using DataJobMessage =
    std::variant<MissionProgressLoaded, MissionPrepared, MissionProgressSaved, FrontendCueDecoded,
                 FrontendArtworkImported, FrontendLanguageLoaded, AboutDocumentLoaded, TerrainFamilyReady,
                 TerrainPrepared, TerrainAdopted, WaveFolderInspected, BankSampleImported, UserContentLoaded,
                 UserContentSaved, SetupProfileSaved, SetupProfileLoaded, LegacyFileInspected,
                 AudioSampleOpened, DataFolderIndexed, ResourceRead, SpeechCueCatalogueLoaded,
                 SetupRecordImported, WeaponsFileRead, OptionsFileRead, TeamPoolRead, ResourcePreviewReady,
                 WalkScenePrepared, WalkResourcesReady, Failed, TerrainImported, SceneResourcesChecked>;

// The outcome of one poll of the job channel.
struct PollIdle {};
struct PollDiscarded {};
using DataJobPoll = std::variant<PollIdle, DataJobMessage, PollDiscarded>;

// The file a user-content load answered with, or none when the message is no such load or holds
// nothing.
[[nodiscard]] std::shared_ptr<const UserContent> loaded_user_content(const UserContentLoaded& loaded);
[[nodiscard]] std::shared_ptr<const UserContent> loaded_user_content(const DataJobMessage& message);

}  // namespace zk::data_source
