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

namespace zk::shell {
class DesktopState;
class TeamPoolService;
}  // namespace zk::shell

namespace zk::quick_start {

inline constexpr std::size_t kSetupSlots = 6;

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
