// The local setup a host starts from when the player never prepared one: the two starter teams,
// the option scheme of the chosen match preset and the supplied weapon file's weapons for it, made
// through the shell's setup transitions on a copy of the shell state, which replaces the desktop's
// only when every step succeeded and rests where the player was.
#pragma once

#include <expected>
#include <string>

#include "zk/hotseat/hotseat_state.h"

namespace zk::shell {
class DesktopState;
class TeamPoolService;
struct ShellState;
}  // namespace zk::shell

namespace zk::hotseat {

// Ready to host as it is: the draft has a team, an option scheme and its weapons.
[[nodiscard]] bool local_setup_ready(const shell::ShellState& shell);

// Without game data kChooseDataBeforeHostingText. Otherwise, on a copy of the shell state moved to
// the local setup: the starter teams when the draft has none (a starter slot without tumbets gets
// the preset's count), the preset's option scheme when it has none, and the preset's weapons from
// "Weapons/Tumbets.wep" when none are chosen (an unreadable file gives "Default weapons could not
// be loaded. {error}", one that is no weapon scheme shell::default_weapons_unavailable_text()). The copy goes
// back to the page the shell was on (Home, Play or the multiplayer pages; the local setup stays
// where it is) and replaces the desktop's; new weapons become the weapon editor's document and the
// setup's weapon description names them. A failure, a navigation refusal included, changes nothing.
[[nodiscard]] std::expected<void, std::string> create_default_local_setup(shell::DesktopState& desktop,
                                                                          LocalMatchSettings& settings,
                                                                          const shell::TeamPoolService& teams);

}  // namespace zk::hotseat
