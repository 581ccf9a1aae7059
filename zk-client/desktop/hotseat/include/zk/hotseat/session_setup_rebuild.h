// The setup draft a network match is prepared from on every machine: the host's Setup rebuilt by
// the shell as a session setup on a fresh shell state of its own, with the production services the
// configuration asks for the draft's teams and rules. Nothing here reads or changes the desktop's
// own setup, so the recovery worker may rebuild a draft while the user plays on.
#pragma once

#include <expected>
#include <string>

#include "zk/hotseat/hotseat_state.h"
#include "zk/shell/shell_state.h"
#include "zk/network_start/network_match_start.h"

namespace zk::hotseat {

// The local match settings a host's Setup stands for: its landscape and sprite archive, its
// tumbets per team, its starting team and its grenade fuse.
[[nodiscard]] LocalMatchSettings network_match_settings(const network_lobby::NetworkSetup& setup);

// The shell state a host's Setup makes on a fresh shell of its own, on Setup: its team pool, options,
// weapons, GAME configuration, team selection and seed; or the sentence of the step that refused it.
// A network match starts the shell's match from it.
[[nodiscard]] std::expected<shell::ShellState, std::string> network_match_shell(
    const network_lobby::NetworkSetup& setup);

class ShellSessionSetupRebuild final : public network_start::SessionSetupRebuild {
 public:
  // The team pool, options, weapons, GAME configuration, team selection and seed of the Setup go
  // through the shell's session-setup rebuild; its refusal is the answer. A seed the Setup carries is
  // the draft's fixed seed.
  [[nodiscard]] std::expected<network_start::SessionSetupDraft, std::string> rebuild_session_setup(
      const network_lobby::NetworkSetup& setup) const override;
};

}  // namespace zk::hotseat
