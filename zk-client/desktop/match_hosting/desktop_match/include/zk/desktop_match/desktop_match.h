// The desktop's own match: the match host that the root frame drives and hands the match and
// results pages to, and the local match flow that the setup pages start matches through.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "zk/match_hosting/desktop_match_host.h"

namespace zk::cue_audio_owner {
class DesktopAudio;
}  // namespace zk::cue_audio_owner
namespace zk::hotseat {
class LocalMatchFlow;
}  // namespace zk::hotseat
namespace zk::match_hosting {
class MatchEndServices;
}  // namespace zk::match_hosting
namespace zk::multiplayer_tick {
class DesktopNetworkMatch;
}  // namespace zk::multiplayer_tick
namespace zk::platform {
class MonotonicClock;
}  // namespace zk::platform

namespace zk::desktop_match {

// The desktop's match host: the running match driven each frame and drawn with its immersive view,
// its results and its replay panel, whose saved replays live under the user data folder.
[[nodiscard]] std::unique_ptr<match_hosting::MatchHost> hosted_match(
    std::optional<std::string> user_data_folder);
// The same, reporting the end of each match to `end` (the local match flow's), which must outlive
// the host.
[[nodiscard]] std::unique_ptr<match_hosting::MatchHost> hosted_match(
    std::optional<std::string> user_data_folder, match_hosting::MatchEndServices& end);
// The same over the desktop's local match flow: the host reports each match's end to the flow and
// hands a finished round to the flow's series round end. The host keeps the flow alive.
[[nodiscard]] std::unique_ptr<match_hosting::MatchHost> hosted_match(
    std::optional<std::string> user_data_folder, const std::shared_ptr<hotseat::LocalMatchFlow>& flow);

// The local match flow of a desktop whose user data folder is `user_data_folder`: its seed record
// lives there, and its prepared matches are installed behind their action replay owner. The matches
// run on `clock` when one is given (it must outlive them), else on the system's steady clock.
// With `audio`, which must outlive the flow's matches, every installed match gets its cue audio and
// battle music from it.
[[nodiscard]] std::shared_ptr<hotseat::LocalMatchFlow> desktop_local_match_flow(
    std::optional<std::string> user_data_folder, const platform::MonotonicClock* clock = nullptr,
    cue_audio_owner::DesktopAudio* audio = nullptr);

// The network match whose finished rounds the flow's results lead back to the game's lobby; none
// detaches it. A flow that is not the desktop's own ignores it.
void attach_network_match(hotseat::LocalMatchFlow& flow, multiplayer_tick::DesktopNetworkMatch* match);

}  // namespace zk::desktop_match
