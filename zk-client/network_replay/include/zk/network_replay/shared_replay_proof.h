// The proof of a shared replay on this computer: its setup builds the match again from the game
// data at hand, the built match must have the file's identity, and the recorded inputs replayed tick
// by tick for exactly the recorded number of ticks must end in the recorded final digest. The setup
// record belongs to the network session; what this proof needs of it (the files it names, and the
// match it builds) comes through `SharedReplaySetupSource`.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/replay/shared_replay.h"

namespace zk::assets {
struct AssetStore;
}
namespace zk::preparation {
class PreparedLocalMatch;
}
namespace zk::runtime {
class LocalMatchRuntime;
}

namespace zk::network_replay {

// "this is not a valid shared replay (its setup names a file outside the game-data folder and your
// libraries: {path})" is the refusal of a setup path that would leave its folder.
inline constexpr std::string_view kOutsideFolderDetail =
    "its setup names a file outside the game-data folder and your libraries: {}";

// A built match behind a runtime that is stepped directly, with everything it runs on.
class SharedReplayMatch {
 public:
  SharedReplayMatch() = default;
  SharedReplayMatch(const SharedReplayMatch&) = delete;
  SharedReplayMatch& operator=(const SharedReplayMatch&) = delete;
  virtual ~SharedReplayMatch() = default;

  [[nodiscard]] virtual runtime::LocalMatchRuntime& runtime() noexcept = 0;
};

// A prepared local match behind a runtime with no clock, presentation or audio: the engine moves into
// the runtime, the tick services stay with the prepared match whose resources they read.
[[nodiscard]] std::unique_ptr<SharedReplayMatch> match_for_prepared(preparation::PreparedLocalMatch prepared);

// The game data at hand: the open game-data folder with its store, and the user's library folders
// (team and scheme libraries) that a setup may name files in.
struct SharedReplayGameData {
  std::string folder;
  std::shared_ptr<const assets::AssetStore> store;
  std::vector<std::string> libraries;
};

// A file a setup names: a path relative to the game-data folder, or to one of the user's libraries.
struct SetupFile {
  enum class Root : std::uint8_t { kGameData, kLibrary };
  Root root = Root::kGameData;
  std::string path;
};

// The network session's reading of a setup record.
class SharedReplaySetupSource {
 public:
  SharedReplaySetupSource() = default;
  SharedReplaySetupSource(const SharedReplaySetupSource&) = delete;
  SharedReplaySetupSource& operator=(const SharedReplaySetupSource&) = delete;
  virtual ~SharedReplaySetupSource() = default;

  // The files the setup names, or the setup decoder's text.
  [[nodiscard]] virtual std::expected<std::vector<SetupFile>, std::string> decode_setup(
      std::span<const std::uint8_t> setup) const = 0;
  // Prepares and builds the match the setup describes, or the preparation's text. Called only with a
  // setup whose files all passed `check_setup_file`; it may run on a worker thread.
  [[nodiscard]] virtual std::expected<std::unique_ptr<SharedReplayMatch>, std::string> build_match(
      std::span<const std::uint8_t> setup, const SharedReplayGameData& data) const = 0;
};

// The setup check of the shared replay file's decoder, over the source's setup decoder.
[[nodiscard]] replay::SetupMessageCheck setup_message_check(const SharedReplaySetupSource& source);

// Success when the file's path stays inside its folder: a relative path by the game-data path
// rules, which for a library file also must not leave the library through a link; otherwise the
// sentence with the path.
[[nodiscard]] std::expected<void, std::string> check_setup_file(const SetupFile& file,
                                                                const SharedReplayGameData& data);

struct ReproducedReplay {
  std::uint64_t ticks = 0;
  std::uint64_t inputs = 0;
  friend bool operator==(const ReproducedReplay&, const ReproducedReplay&) = default;
};

// What the check proved: the replay reproduced, with its ticks and inputs; or why not: kind 0 for a
// setup that does not decode or names a file outside its folder, kind 2 for a match that cannot be
// prepared or assembled here, kind 3 for a built match of another configuration, kind 4 with the
// tick at which it diverged.
using ReproductionOutcome = std::expected<ReproducedReplay, replay::SharedReplayError>;

// Plays the replay again on this computer's game data, synchronously on the caller's thread; the
// match built for it is gone when it returns. `progress` follows the tick reached; `cancel` stops
// the replay between two ticks, which answers nothing.
[[nodiscard]] std::optional<ReproductionOutcome> reproduce_shared_replay(
    const replay::SharedReplay& shared, const SharedReplaySetupSource& source,
    const SharedReplayGameData& data, std::atomic<std::uint64_t>* progress = nullptr,
    const std::atomic<bool>* cancel = nullptr);

}  // namespace zk::network_replay
