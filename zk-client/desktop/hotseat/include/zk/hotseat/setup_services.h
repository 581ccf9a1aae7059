// The setup as match preparation reads it, made from the shell's state and the local match
// settings, and the production services the configuration asks for the setup's teams and rules.
// The services hold their own copy of the shell state, so a worker thread may ask them while the
// user goes on editing the setup.
#pragma once

#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "zk/configuration/configuration_setup.h"
#include "zk/hotseat/hotseat_state.h"
#include "zk/shell/setup_rules.h"
#include "zk/shell/shell_state.h"

namespace zk::hotseat {

// The pool records the selection slots name, in slot order, as the team library's selection checks
// and picks them; empty slots are skipped and the first refused slot gives its sentence.
[[nodiscard]] std::expected<std::vector<configuration::SelectedPoolTeam>, std::string> select_pool_records(
    const formats::TeamPool& pool, std::span<const std::int32_t, configuration::kMaxTeams> selection);

// The shell's rules of `shell` (the team's own stock, not unlimited), with the team count of the
// same selection the configuration makes and the given carry-over.
[[nodiscard]] configuration::SetupRulesResult resolve_shell_setup_rules(
    const shell::ShellState& shell, const shell::InventoryCarryOver& carry);

class ShellSetupServices final : public configuration::SetupServices {
 public:
  ShellSetupServices(shell::ShellState shell, std::shared_ptr<const shell::InventoryCarryOver> carry);
  ~ShellSetupServices() override;

  [[nodiscard]] std::expected<std::vector<configuration::SelectedPoolTeam>, std::string> select_pool_teams(
      const formats::TeamPool& pool,
      std::span<const std::int32_t, configuration::kMaxTeams> selection) const override;
  // The shell's rules of the copied setup (the team's own stock, not unlimited).
  [[nodiscard]] configuration::SetupRulesResult resolve_setup_rules() const override;

 private:
  shell::ShellState shell_;
  std::shared_ptr<const shell::InventoryCarryOver> carry_;
};

// The configuration's view of the shell's setup with the local match settings.
[[nodiscard]] configuration::ConfigurationSetup configuration_setup(const shell::ShellState& shell,
                                                                    const LocalMatchSettings& settings);

}  // namespace zk::hotseat
