// The preparation of a ready-made local match on the setup page: the two starter teams and the
// preset's option scheme at once, then the supplied weapon file loaded on the data worker and
// installed (adjusted for the preset) when its result arrives. Every change of the setup draft goes
// through the shell's transitions; every failure is a sentence in the quick-start message.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "zk/quick_start/match_presets.h"

namespace zk::shell {
class DesktopState;
class TeamPoolService;
class SetupShell;
}  // namespace zk::shell

namespace zk::quick_start {

inline constexpr std::size_t kSetupSlots = 6;

// The pieces of the default match, for every setup that starts from it (the setup page's preset
// below and a host's default local setup): each changes the setup through the shell's
// transitions on the shell state given, which must be on Setup.
// The preset the desktop's match preset names.
[[nodiscard]] MatchPreset desktop_match_preset(const shell::DesktopState& desktop);
// The two starter teams as the setup's teams, in its first two slots.
[[nodiscard]] std::expected<void, std::string> apply_starter_teams(shell::SetupShell& shell,
                                                                   const shell::TeamPoolService& teams);
// A starter team in a slot without tumbets could never start: it gets the preset's count, and the
// counts the user chose stay.
void give_starter_teams_tumbets(std::array<std::uint8_t, kSetupSlots>& tumbet_counts);
// The preset's option scheme applied.
[[nodiscard]] std::expected<void, std::string> apply_default_options(shell::SetupShell& shell,
                                                                     MatchPreset preset);
// The preset's weapons derived from the loaded supplied weapon file and applied.
[[nodiscard]] std::expected<void, std::string> apply_default_weapons(shell::SetupShell& shell,
                                                                     MatchPreset preset,
                                                                     std::span<const std::uint8_t> loaded);
// Once the desktop's setup holds the preset's weapons: they become the weapon editor's document and
// the setup's weapon description names them.
void keep_default_weapons(shell::DesktopState& desktop, MatchPreset preset);

// The parts of the desktop the preparation changes besides the desktop state: the setup values of
// the hotseat pages (six per-slot tumbet counts and the three setup bytes after them) and the team
// selection the setup uses.
struct DefaultMatchDesktop {
  shell::DesktopState* desktop = nullptr;
  std::array<std::uint8_t, kSetupSlots>* tumbet_counts = nullptr;
  std::array<std::uint8_t*, 3> setup_bytes{};
  const shell::TeamPoolService* teams = nullptr;
};

// Prepares the preset the desktop's match preset names. Without `forced` an option scheme and a
// weapon scheme already in the setup are kept; with it (a preset button) both are replaced and the
// tumbets become 4, 4, 0, 0, 0, 0. Nothing, or the sentence of the failure.
[[nodiscard]] std::expected<void, std::string> prepare_default_match(const DefaultMatchDesktop& desktop,
                                                                     bool forced);

// Each frame on the setup pages: reports a weapon load that ended without its result, and prepares
// the preset when it is due and the job slot is idle.
void poll_default_match(const DefaultMatchDesktop& desktop);

// The result of the supplied weapon file's load, while the preset waits for it: on the setup page the
// preset's weapon scheme is applied and becomes the weapon editor's document; elsewhere the preset
// is prepared again when the setup page is next shown. False when no preset waited for it.
bool install_default_weapons(const DefaultMatchDesktop& desktop, std::span<const std::uint8_t> loaded);

}  // namespace zk::quick_start
