// The desktop's shared replays: the network session's reading of the Setup a replay carries, over
// shares of the shell's setup rebuild that a proof's worker keeps for as long as it runs, and the
// Options tab's "Verify replay" with the answer of its background proof. The proof plays the
// replay again on its worker; the desktop only starts it and, once a frame, takes its answer, so
// no frame waits on the file or on the match.
#pragma once

#include <memory>

namespace zk::network_replay {
class SharedReplaySetupSource;
}
namespace zk::network_start {
class SessionSetupRebuild;
}
namespace zk::shell {
class DesktopState;
}

namespace zk::multiplayer_tick {

// The Setup decoder and match builder of the network session, with its own terrain regeneration;
// none without a rebuild.
[[nodiscard]] std::shared_ptr<const network_replay::SharedReplaySetupSource> shared_replay_source(
    std::shared_ptr<const network_start::SessionSetupRebuild> rebuild);

// The multiplayer state's shared replay record brought up to date with the desktop: the typed
// replay path, the open game data (none while no folder is open) and the user data folder.
void sync_shared_replay_desktop(shell::DesktopState& desktop);

// "Verify replay": the file at `replay_path_text` is read and its proof started on a worker; the
// refusal, or "Checking the shared replay…", replaces the multiplayer status text at once.
// Without the shell's setup rebuild it says "This program cannot prepare a network match.".
void verify_shared_replay(shell::DesktopState& desktop);

// "Save shared replay": the kept replay of the last network match is written to the replays folder;
// its sentence replaces the multiplayer status text. Without the shell's setup rebuild it says "This
// program cannot prepare a network match.".
void save_network_replay(shell::DesktopState& desktop);

// Once a frame: when the running proof has answered, its sentence replaces the multiplayer status
// text and the proof's job goes.
void poll_shared_replay(shell::DesktopState& desktop);

}  // namespace zk::multiplayer_tick
